/*
 * Keeps one process-wide pointer to a table of NGX functions and hands that table out by
 * reference. The pointer starts at a constant table whose entries fail or do nothing, and
 * installing null puts it back there, so it is never null.
 */
#include "libs/renderer_tools/NGX_SDK_Standin.h"

namespace {

NVSDK_NGX_Result NoInit(const char*, int32_t, const char*, const char16_t*, ID3D12Device*, const void*,
                        uint32_t) {
  return NVSDK_NGX_Result_FAIL_FeatureNotSupported;
}
NVSDK_NGX_Result NotInitialized0() { return NVSDK_NGX_Result_FAIL_NotInitialized; }
// Clears the caller's pointer as well as failing, so a stale value cannot pass for a parameter
// block.
NVSDK_NGX_Result NoParams(NVSDK_NGX_Parameter** Params) {
  if (Params) *Params = nullptr;
  return NVSDK_NGX_Result_FAIL_NotInitialized;
}
NVSDK_NGX_Result NoDestroy(NVSDK_NGX_Parameter*) { return NVSDK_NGX_Result_FAIL_NotInitialized; }
NVSDK_NGX_Result NoRelease(NVSDK_NGX_Handle*) { return NVSDK_NGX_Result_FAIL_NotInitialized; }
NVSDK_NGX_Result NoCreate(ID3D12GraphicsCommandList*, int32_t, NVSDK_NGX_Parameter*, NVSDK_NGX_Handle**) {
  return NVSDK_NGX_Result_FAIL_NotInitialized;
}
NVSDK_NGX_Result NoEvaluate(ID3D12GraphicsCommandList*, const NVSDK_NGX_Handle*,
                            const NVSDK_NGX_Parameter*, void*) {
  return NVSDK_NGX_Result_FAIL_NotInitialized;
}
void NoSetUI(NVSDK_NGX_Parameter*, const char*, uint32_t) {}
void NoSetI(NVSDK_NGX_Parameter*, const char*, int32_t) {}
void NoSetF(NVSDK_NGX_Parameter*, const char*, float) {}
void NoSetRes(NVSDK_NGX_Parameter*, const char*, ID3D12Resource*) {}
// Leaves the output untouched, unlike NoGetPtr, so a caller must test the result before reading
// the value.
NVSDK_NGX_Result NoGetUI(NVSDK_NGX_Parameter*, const char*, uint32_t*) {
  return NVSDK_NGX_Result_FAIL_NotInitialized;
}
NVSDK_NGX_Result NoGetF(NVSDK_NGX_Parameter*, const char*, float*) {
  return NVSDK_NGX_Result_FAIL_NotInitialized;
}
NVSDK_NGX_Result NoGetPtr(NVSDK_NGX_Parameter*, const char*, void** Value) {
  if (Value) *Value = nullptr;
  return NVSDK_NGX_Result_FAIL_NotInitialized;
}

// Entries match TNGX_SDK by position; a member appended there without an entry here would still
// compile and be null.
const TNGX_SDK kNoNGX{NoInit,  NotInitialized0, NoParams, NoDestroy, NoRelease, NoCreate, NoEvaluate,
                      NoSetUI, NoSetI,          NoSetF,   NoSetRes,  NoGetUI,   NoGetF,   NoGetPtr};

const TNGX_SDK* g_Sdk = &kNoNGX;

}  // namespace

const TNGX_SDK& NGX_SDK() { return *g_Sdk; }

// Stores the address, not a copy, so the table must outlive its use.
void NGX_SDK_Install(const TNGX_SDK* Sdk) { g_Sdk = Sdk ? Sdk : &kNoNGX; }
