/*
 * Holds the runtime table that the inline OpenVR functions call through; by default its entries
 * report no headset, no interface and a failed initialisation, until InstallRuntime swaps the
 * table.
 */
#include "libs/openvr_manager/OpenVR_Standin.h"

namespace vr {

namespace {

bool NoHmd() { return false; }
uint32_t NoInit(EVRInitError* Error, EVRApplicationType, const char*) {
  if (Error) *Error = VRInitError_Init_InstallationNotFound;
  return 0;
}
bool NoVersion(const char*) { return false; }
void* NoInterface(const char*, EVRInitError* Error) {
  if (Error) *Error = VRInitError_Init_InstallationNotFound;
  return nullptr;
}
void NoShutdown() {}

const TOpenVRRuntime kNoRuntime{NoHmd, NoInit, NoVersion, NoInterface, NoShutdown};
const TOpenVRRuntime* g_Runtime = &kNoRuntime;

}  // namespace

const TOpenVRRuntime& Runtime() { return *g_Runtime; }

// The table is kept by pointer, so it must outlive its use.
void InstallRuntime(const TOpenVRRuntime* R) { g_Runtime = R ? R : &kNoRuntime; }

}  // namespace vr
