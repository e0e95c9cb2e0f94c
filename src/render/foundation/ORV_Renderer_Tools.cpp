/*
 * Opens the renderer tools library at run time and publishes its functions as global pointers that
 * the renderer calls. ORV_Renderer_Tools_Dll_Load finds the folder, opens the file and binds the
 * exports by name; it must succeed before the pointers are used, and ORV_Renderer_Tools_Dll_Unload
 * resets them. The open handle and the flag for a complete load are separate, because a library
 * can be open with an export not found.
 */
#include "render/foundation/ORV_Renderer_Tools.h"

#include "render/foundation/QMT_Renderer_Types_Log.h"
#include "render/foundation/QMT_Renderer_UnitRoutines.h"

#include <dlfcn.h>

#include <QDir>
#include <QFileInfo>

#include <exception>
#include <filesystem>
#include <system_error>

namespace ORV_Renderer_Tools_Entry {
// A pointer added here also needs a line in BindAll and in ClearEntryPoints: without the first it
// stays nullptr, without the second it would outlive the closed library.
TORV_Renderer_Tools_Init ORV_Renderer_Tools_Init = nullptr;
TORV_Renderer_Tools_Unload ORV_Renderer_Tools_Unload = nullptr;
TORV_Renderer_Tools_DXGIFormatToBytesPerPixel ORV_Renderer_Tools_DXGIFormatToBytesPerPixel = nullptr;
TORV_Renderer_Tools_3DModel_LoadFromFile ORV_Renderer_Tools_3DModel_LoadFromFile = nullptr;
TORV_Renderer_Tools_3DModel_Release ORV_Renderer_Tools_3DModel_Release = nullptr;
TORV_Renderer_Tools_DXCompile ORV_Renderer_Tools_DXCompile = nullptr;
TORV_Renderer_Tools_nvSDK_NGX_Result_ToMessage ORV_Renderer_Tools_nvSDK_NGX_Result_ToMessage = nullptr;
TORV_Renderer_Tools_nvSDK_NGX_Init ORV_Renderer_Tools_nvSDK_NGX_Init = nullptr;
TORV_Renderer_Tools_nvSDK_NGX_Release ORV_Renderer_Tools_nvSDK_NGX_Release = nullptr;
TORV_Renderer_Tools_nvSDK_NGX_Release_Paramter ORV_Renderer_Tools_nvSDK_NGX_Release_Paramter = nullptr;
TORV_Renderer_Tools_nvSDK_NGX_Release_Feature ORV_Renderer_Tools_nvSDK_NGX_Release_Feature = nullptr;
TORV_Renderer_Tools_nvSDK_NGX_DLSS_QueryOptimalSettings ORV_Renderer_Tools_nvSDK_NGX_DLSS_QueryOptimalSettings = nullptr;
TORV_Renderer_Tools_nvSDK_NGX_DLSS_InitializeDLSSFeature ORV_Renderer_Tools_nvSDK_NGX_DLSS_InitializeDLSSFeature = nullptr;
TORV_Renderer_Tools_nvSDK_NGX_DLSS_Evaluate ORV_Renderer_Tools_nvSDK_NGX_DLSS_Evaluate = nullptr;
}  // namespace ORV_Renderer_Tools_Entry

namespace {

namespace E = ORV_Renderer_Tools_Entry;

void* g_Module = nullptr;
// Becomes true only after all fourteen exports were bound; after a failed bind g_Module is set
// while this stays false.
bool g_Loaded = false;
QString g_LibraryFolder;

// Looks the address up as void* so that one untyped function serves every pointer type; on failure
// EntryPoint becomes nullptr.
template <typename T>
bool Bind(QString& ResultText, T& EntryPoint, const char* Name) {
  void* address = nullptr;
  const bool found = RendererTools_BindExport(ResultText, address, Name);
  EntryPoint = reinterpret_cast<T>(address);
  return found;
}

// The chain stops at the first missing export, so ResultText names that one, and the pointers
// after it are not touched.
bool BindAll(QString& ResultText) {
  return Bind(ResultText, E::ORV_Renderer_Tools_Init, "ORV_Renderer_Tools_Init") &&
         Bind(ResultText, E::ORV_Renderer_Tools_Unload, "ORV_Renderer_Tools_Unload") &&
         Bind(ResultText, E::ORV_Renderer_Tools_DXGIFormatToBytesPerPixel,
              "ORV_Renderer_Tools_DXGIFormatToBytesPerPixel") &&
         Bind(ResultText, E::ORV_Renderer_Tools_3DModel_LoadFromFile, "ORV_Renderer_Tools_3DModel_LoadFromFile") &&
         Bind(ResultText, E::ORV_Renderer_Tools_3DModel_Release, "ORV_Renderer_Tools_3DModel_Release") &&
         Bind(ResultText, E::ORV_Renderer_Tools_DXCompile, "ORV_Renderer_Tools_DXCompile") &&
         Bind(ResultText, E::ORV_Renderer_Tools_nvSDK_NGX_Result_ToMessage,
              "ORV_Renderer_Tools_nvSDK_NGX_Result_ToMessage") &&
         Bind(ResultText, E::ORV_Renderer_Tools_nvSDK_NGX_Init, "ORV_Renderer_Tools_nvSDK_NGX_Init") &&
         Bind(ResultText, E::ORV_Renderer_Tools_nvSDK_NGX_Release, "ORV_Renderer_Tools_nvSDK_NGX_Release") &&
         Bind(ResultText, E::ORV_Renderer_Tools_nvSDK_NGX_Release_Paramter,
              "ORV_Renderer_Tools_nvSDK_NGX_Release_Paramter") &&
         Bind(ResultText, E::ORV_Renderer_Tools_nvSDK_NGX_Release_Feature,
              "ORV_Renderer_Tools_nvSDK_NGX_Release_Feature") &&
         Bind(ResultText, E::ORV_Renderer_Tools_nvSDK_NGX_DLSS_QueryOptimalSettings,
              "ORV_Renderer_Tools_nvSDK_NGX_DLSS_QueryOptimalSettings") &&
         Bind(ResultText, E::ORV_Renderer_Tools_nvSDK_NGX_DLSS_InitializeDLSSFeature,
              "ORV_Renderer_Tools_nvSDK_NGX_DLSS_InitializeDLSSFeature") &&
         Bind(ResultText, E::ORV_Renderer_Tools_nvSDK_NGX_DLSS_Evaluate,
              "ORV_Renderer_Tools_nvSDK_NGX_DLSS_Evaluate");
}

void ClearEntryPoints() {
  E::ORV_Renderer_Tools_Init = nullptr;
  E::ORV_Renderer_Tools_Unload = nullptr;
  E::ORV_Renderer_Tools_DXGIFormatToBytesPerPixel = nullptr;
  E::ORV_Renderer_Tools_3DModel_LoadFromFile = nullptr;
  E::ORV_Renderer_Tools_3DModel_Release = nullptr;
  E::ORV_Renderer_Tools_DXCompile = nullptr;
  E::ORV_Renderer_Tools_nvSDK_NGX_Result_ToMessage = nullptr;
  E::ORV_Renderer_Tools_nvSDK_NGX_Init = nullptr;
  E::ORV_Renderer_Tools_nvSDK_NGX_Release = nullptr;
  E::ORV_Renderer_Tools_nvSDK_NGX_Release_Paramter = nullptr;
  E::ORV_Renderer_Tools_nvSDK_NGX_Release_Feature = nullptr;
  E::ORV_Renderer_Tools_nvSDK_NGX_DLSS_QueryOptimalSettings = nullptr;
  E::ORV_Renderer_Tools_nvSDK_NGX_DLSS_InitializeDLSSFeature = nullptr;
  E::ORV_Renderer_Tools_nvSDK_NGX_DLSS_Evaluate = nullptr;
}

}  // namespace

// Reads the Linux link to the running program, so the answer does not depend on the working
// directory: /opt/app/bin/viewer gives /opt/app/bin. An unreadable link gives an empty string.
QString ProgramFileFolder() {
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return QString();
  return QString::fromStdString(exe.parent_path().string());
}

// Takes effect at the next dlopen, so it has to be called before the load; an empty Folder returns
// to the program's folder.
void SetRendererToolsLibraryFolder(const QString& Folder) { g_LibraryFolder = Folder; }

QString RendererToolsLibraryFolder() {
  return g_LibraryFolder.isEmpty() ? ProgramFileFolder() : g_LibraryFolder;
}

// With no library open it reports the same failure as for a missing name, and EntryPoint is
// nullptr.
bool RendererTools_BindExport(QString& ResultText, void*& EntryPoint, const char* Name) {
  EntryPoint = g_Module ? dlsym(g_Module, Name) : nullptr;
  if (EntryPoint) return true;
  ResultText = QStringLiteral("GetProcAddress[") + QString::fromLatin1(Name) + QStringLiteral("] failed");
  return false;
}

bool ORV_Renderer_Tools_Dll_Load(QString& ResultText) {
  ResultText = QStringLiteral("OK");
  if (g_Loaded) return true;
  try {
    MaskFPUExceptions();
    // Our own library: by absolute path from the program's folder, never the default search.
    const QString path = QDir(RendererToolsLibraryFolder()).absoluteFilePath(QString::fromLatin1(kRendererToolsLibraryFile));
    // A handle left from an earlier failed bind is used again instead of opened twice. RTLD_NOW
    // makes unresolved symbols fail here rather than at a later call, and RTLD_LOCAL keeps the
    // library's symbols from being used by libraries loaded afterwards.
    if (!g_Module) g_Module = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!g_Module) {
      // dlerror may return nullptr, and the text must be fetched before another dl call replaces
      // it.
      const char* error = dlerror();
      ResultText = QStringLiteral("LoadLibrary(ORV_Renderer_Tools.dll) failed: ") +
                   QString::fromLocal8Bit(error ? error : "unknown error");
      RendererLog(ResultText);
      return false;
    }
    QString bindText;
    if (!BindAll(bindText)) {
      ResultText = QStringLiteral("LoadLibrary(ORV_Renderer_Tools.dll).") + bindText;
      RendererLog(ResultText);
      return false;
    }
    ResultText = QStringLiteral("LoadLibrary(ORV_Renderer_Tools.dll) succeeded");
    RendererLog(ResultText);
    g_Loaded = true;
    return true;
  } catch (const std::exception& e) {
    RendererLog(QStringLiteral("ORV_Renderer_Tools_Dll_Load exception: ") + QString::fromUtf8(e.what()));
    return false;
  }
}

bool IsRendererToolsLoaded() {
  return g_Loaded && g_Module && ORV_Renderer_Tools_Entry::ORV_Renderer_Tools_Init;
}

void ORV_Renderer_Tools_Dll_Unload() {
  if (!g_Module) return;
  try {
    // The library's own cleanup has to run while it is still mapped, and the pointers are cleared
    // before dlclose because their targets may go away with it.
    if (ORV_Renderer_Tools_Entry::ORV_Renderer_Tools_Unload) ORV_Renderer_Tools_Entry::ORV_Renderer_Tools_Unload();
    ClearEntryPoints();
    dlclose(g_Module);
  } catch (const std::exception& e) {
    RendererLog(QStringLiteral("ORV_Renderer_Tools_Dll_Unload exception: ") + QString::fromUtf8(e.what()));
  }
  g_Loaded = false;
  g_Module = nullptr;
}

// Answers 0 while the library is not loaded, so callers must not divide by the result unchecked.
// The flag is tested too, because the pointer may be set after an incomplete bind.
uint32_t RendererTools_DXGIFormatToBytesPerPixel(uint32_t Format) {
  const auto bytesPerPixel = ORV_Renderer_Tools_Entry::ORV_Renderer_Tools_DXGIFormatToBytesPerPixel;
  return (g_Loaded && bytesPerPixel) ? bytesPerPixel(Format) : 0;
}
