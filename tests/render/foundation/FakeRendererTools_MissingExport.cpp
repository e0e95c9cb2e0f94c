// A renderer tools library of the right name that lacks its last export
// (ORV_Renderer_Tools_nvSDK_NGX_DLSS_Evaluate); it counts the unload calls it receives.

#include <cstdint>

// Every function here is a stub with C linkage and default visibility, so a loader can find it by
// its plain name. None of them touches its arguments, so output pointers keep whatever the caller
// put there; the one piece of state is the unload counter, raised by the unload stub and read
// through a getter of its own.
#define EXPORT extern "C" __attribute__((visibility("default")))

namespace {
int32_t g_UnloadCalls = 0;
}

// Not part of the ORV_ set; a test looks it up by name and has to call it while the library is
// still loaded.
EXPORT int32_t FakeRendererTools_UnloadCalls() { return g_UnloadCalls; }
EXPORT int32_t ORV_Renderer_Tools_Init() { return 0; }
EXPORT int32_t ORV_Renderer_Tools_Unload() {
  ++g_UnloadCalls;
  return 0;
}
// No DXGI format has 99 bytes per pixel, so an answer from this library is easy to recognise.
EXPORT uint32_t ORV_Renderer_Tools_DXGIFormatToBytesPerPixel(uint32_t) { return 99; }
EXPORT int32_t ORV_Renderer_Tools_3DModel_LoadFromFile(const char*, void**) { return 0; }
EXPORT int32_t ORV_Renderer_Tools_3DModel_Release(void**) { return 0; }
EXPORT int32_t ORV_Renderer_Tools_DXCompile(const void*, uint32_t, const char16_t*, const char16_t*, const char16_t*,
                                            int32_t, int32_t, void**, void**) {
  return 0;
}
// From here on the stubs return 1.
EXPORT int32_t ORV_Renderer_Tools_nvSDK_NGX_Result_ToMessage(int32_t, char16_t**) { return 1; }
EXPORT int32_t ORV_Renderer_Tools_nvSDK_NGX_Init(void*, const char16_t*) { return 1; }
EXPORT int32_t ORV_Renderer_Tools_nvSDK_NGX_Release() { return 1; }
EXPORT int32_t ORV_Renderer_Tools_nvSDK_NGX_Release_Paramter(void**) { return 1; }
EXPORT int32_t ORV_Renderer_Tools_nvSDK_NGX_Release_Feature(void**) { return 1; }
EXPORT int32_t ORV_Renderer_Tools_nvSDK_NGX_DLSS_QueryOptimalSettings(void**, uint32_t, uint32_t, int32_t, uint32_t*,
                                                                      uint32_t*, uint32_t*, uint32_t*, uint32_t*,
                                                                      uint32_t*, float*) {
  return 1;
}
EXPORT int32_t ORV_Renderer_Tools_nvSDK_NGX_DLSS_InitializeDLSSFeature(void*, void**, void**, uint32_t, uint32_t,
                                                                       uint32_t, uint32_t, int32_t, bool, float, bool,
                                                                       bool, int32_t) {
  return 1;
}
