#pragma once
// Binding of the renderer tools library: loaded once per run by absolute path from the
// program's folder, its fourteen exports resolved into process-wide entry points. Load and
// unload run on the main thread while no other thread uses the library; the entry points are
// read afterwards from any thread without a lock.

#include "libs/renderer_tools/ORV_Renderer_Tools_Exports.h"

#include <QString>

#include <cstdint>

namespace ORV_Renderer_Tools_Entry {
extern TORV_Renderer_Tools_Init ORV_Renderer_Tools_Init;
extern TORV_Renderer_Tools_Unload ORV_Renderer_Tools_Unload;
extern TORV_Renderer_Tools_DXGIFormatToBytesPerPixel ORV_Renderer_Tools_DXGIFormatToBytesPerPixel;
extern TORV_Renderer_Tools_3DModel_LoadFromFile ORV_Renderer_Tools_3DModel_LoadFromFile;
extern TORV_Renderer_Tools_3DModel_Release ORV_Renderer_Tools_3DModel_Release;
extern TORV_Renderer_Tools_DXCompile ORV_Renderer_Tools_DXCompile;
extern TORV_Renderer_Tools_nvSDK_NGX_Result_ToMessage ORV_Renderer_Tools_nvSDK_NGX_Result_ToMessage;
extern TORV_Renderer_Tools_nvSDK_NGX_Init ORV_Renderer_Tools_nvSDK_NGX_Init;
extern TORV_Renderer_Tools_nvSDK_NGX_Release ORV_Renderer_Tools_nvSDK_NGX_Release;
extern TORV_Renderer_Tools_nvSDK_NGX_Release_Paramter ORV_Renderer_Tools_nvSDK_NGX_Release_Paramter;
extern TORV_Renderer_Tools_nvSDK_NGX_Release_Feature ORV_Renderer_Tools_nvSDK_NGX_Release_Feature;
extern TORV_Renderer_Tools_nvSDK_NGX_DLSS_QueryOptimalSettings ORV_Renderer_Tools_nvSDK_NGX_DLSS_QueryOptimalSettings;
extern TORV_Renderer_Tools_nvSDK_NGX_DLSS_InitializeDLSSFeature ORV_Renderer_Tools_nvSDK_NGX_DLSS_InitializeDLSSFeature;
extern TORV_Renderer_Tools_nvSDK_NGX_DLSS_Evaluate ORV_Renderer_Tools_nvSDK_NGX_DLSS_Evaluate;
}  // namespace ORV_Renderer_Tools_Entry

// The library's file name in the program's folder.
inline constexpr const char* kRendererToolsLibraryFile = "libORV_Renderer_Tools.so";

// The folder the library is loaded from; empty (the default) is the program file's folder.
void SetRendererToolsLibraryFolder(const QString& Folder);
QString RendererToolsLibraryFolder();

// True when the library is loaded and all fourteen entry points are set; ResultText says why not.
bool ORV_Renderer_Tools_Dll_Load(QString& ResultText);
bool IsRendererToolsLoaded();
void ORV_Renderer_Tools_Dll_Unload();
// The export's answer while the library is bound, else 0 (every format unknown).
uint32_t RendererTools_DXGIFormatToBytesPerPixel(uint32_t Format);
// Looks Name up in the loaded library; false with "GetProcAddress[<Name>] failed" when missing.
bool RendererTools_BindExport(QString& ResultText, void*& EntryPoint, const char* Name);

// Where a program file finds its own libraries: the folder of the running program file.
QString ProgramFileFolder();
