// A stand-in headset library for the binding tests. Built twice: ORV_STUB_NO_RESET leaves out the
// last export; otherwise a session starts with a fixed size and matrices, and the test queues
// events through ORVStub_QueueEvent. Counters let the test see how often it was called.

#include <cstdint>
#include <deque>

#define STUB_EXPORT extern "C" __attribute__((visibility("default")))

namespace {
int32_t g_Error = 1;
std::deque<uint32_t> g_Events;
int g_ViewFetches = 0;
uint32_t g_Width = 1200, g_Height = 1080;

void Fill(float* M, float Base) {
  for (int i = 0; i < 16; ++i) M[i] = Base + float(i);
}
}  // namespace

STUB_EXPORT bool ORV_OpenVR_Init(int32_t** Error, uint32_t* W, uint32_t* H) {
  g_Error = 0;
  *Error = &g_Error;
  *W = g_Width;
  *H = g_Height;
  return true;
}
STUB_EXPORT bool ORV_OpenVR_Unload() {
  g_Error = 1;
  return true;
}
STUB_EXPORT uint32_t ORV_OpenVR_CompositorSubmitEyes(void*, void*, void*) { return 0; }
STUB_EXPORT uint32_t ORV_OpenVR_CompositorSubmitEye_Left(void*, void*) { return 0; }
STUB_EXPORT uint32_t ORV_OpenVR_CompositorSubmitEye_Right(void*, void*) { return 0; }
STUB_EXPORT bool ORV_OpenVR_ProcessMessages() { return false; }
STUB_EXPORT bool ORV_OpenVR_ProcessMessage(uint32_t* Type) {
  if (g_Events.empty()) return false;
  *Type = g_Events.front();
  g_Events.pop_front();
  return true;
}
STUB_EXPORT bool ORV_OpenVR_UpdateWantedSize(uint32_t* W, uint32_t* H) {
  *W = g_Width;
  *H = g_Height;
  return true;
}
STUB_EXPORT bool ORV_OpenVR_GetEyeProjectionMatrixes(float* L, float* R, float, float) {
  Fill(L, 100);
  Fill(R, 200);
  return true;
}
STUB_EXPORT bool ORV_OpenVR_GetEyeToHeadMatrixes(float* L, float* R) {
  Fill(L, 300);
  Fill(R, 400);
  return true;
}
STUB_EXPORT bool ORV_OpenVR_GetEyeViewMatrixes(float* L, float* R, float) {
  ++g_ViewFetches;
  Fill(L, 500);
  Fill(R, 600);
  return true;
}
#if !defined(ORV_STUB_NO_RESET)
STUB_EXPORT bool ORV_OpenVR_ResetEyeMatrixes() { return true; }
#endif

STUB_EXPORT void ORVStub_QueueEvent(uint32_t Type) { g_Events.push_back(Type); }
STUB_EXPORT int ORVStub_ViewFetches() { return g_ViewFetches; }
