/*
 * Bridges the renderer to a headset library opened at run time with dlopen. Init_VR loads the
 * module, resolves its entry points into the process-wide g_VR and runs the library's init, which
 * hands back a pointer to a status value; the manager is active while that value is 0. Event, size
 * and matrix updates check this first, then forward to the library and keep the results here. A
 * frame resets UpdateEyeViewMatrixes, fetches through it, then calls SubmitEyes, which measures
 * the time since the fetch. After an unload neither the table nor the status pointer may be used,
 * as both came from the module.
 */
#include "multihead/QMT_ORV_OpenVR_Manager.h"

#include "render/foundation/ORV_Renderer_Tools.h"
#include "render/foundation/QMT_Renderer_Types_Log.h"
#include "render/foundation/QMT_Renderer_UnitRoutines.h"

#include <QDir>
#include <QFile>

#include <dlfcn.h>

#include <chrono>
#include <exception>

const char* const kOpenVRManagerLibraryFile = "libORV_OpenVR_Manager.so";

namespace {

using TInit = bool (*)(int32_t**, uint32_t*, uint32_t*);
using TUnload = bool (*)();
using TSubmitEyes = uint32_t (*)(ID3D12Resource*, ID3D12Resource*, ID3D12CommandQueue*);
using TSubmitEye = uint32_t (*)(ID3D12Resource*, ID3D12CommandQueue*);
using TProcessMessages = bool (*)();
using TProcessMessage = bool (*)(uint32_t*);
using TUpdateWantedSize = bool (*)(uint32_t*, uint32_t*);
using TProjection = bool (*)(float*, float*, float, float);
using TEyeToHead = bool (*)(float*, float*);
using TEyeView = bool (*)(float*, float*, float);
using TReset = bool (*)();

// One binding per process, written only inside Init_VR, Release_VR and the destructor.
struct TBinding {
  bool Loaded = false;
  void* Module = nullptr;
  TInit Init = nullptr;
  TUnload Unload = nullptr;
  TSubmitEyes SubmitEyes = nullptr;
  TSubmitEye SubmitEye_Left = nullptr, SubmitEye_Right = nullptr;
  TProcessMessages ProcessMessages = nullptr;
  TProcessMessage ProcessMessage = nullptr;
  TUpdateWantedSize UpdateWantedSize = nullptr;
  TProjection GetEyeProjectionMatrixes = nullptr;
  TEyeToHead GetEyeToHeadMatrixes = nullptr;
  TEyeView GetEyeViewMatrixes = nullptr;
  TReset ResetEyeMatrixes = nullptr;
  // Loaded is set after the last entry point is resolved, so true means the whole table can be
  // called, not just Init.
  bool Bound() const { return Loaded && Module && Init; }
};
TBinding g_VR;

const QString kTag = QStringLiteral("ORV OpenVR Manager");

// The steady clock does not follow changes to the system time; only the difference of two results
// has a meaning.
int64_t MikroSeconds() {
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// T fixes the signature the address is called with. dlsym cannot check it, so the aliases above
// must match the library's exports.
template <class T>
bool Bind(T& Entry, const char* Name, QString& Text) {
  Entry = reinterpret_cast<T>(dlsym(g_VR.Module, Name));
  if (Entry) return true;
  Text = QStringLiteral("GetProcAddress[") + QString::fromLatin1(Name) + QStringLiteral("] failed");
  return false;
}

// After a failed bind Module stays set while Loaded stays false, so the next call skips dlopen and
// resolves the names again.
bool Dll_Load(const QString& File, QString& Text) {
  Text = QStringLiteral("OK");
  if (g_VR.Loaded) return true;
  try {
    MaskFPUExceptions();
    // RTLD_NOW makes unresolved symbols fail here instead of at a later call; RTLD_LOCAL keeps the
    // library's symbols out of lookups by modules loaded later. The temporary from encodeName
    // lives until dlopen returns.
    if (!g_VR.Module) g_VR.Module = dlopen(QFile::encodeName(File).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!g_VR.Module) {
      // Reading dlerror clears it and it may return null, so it is read once and kept.
      const char* error = dlerror();
      Text = QStringLiteral("LoadLibrary(ORV_OpenVR_Manager.dll) failed: ") + QString::fromLocal8Bit(error ? error : "unknown error");
      return false;
    }
    // In the library's order; the first missing one ends binding and leaves the module loaded.
    if (!Bind(g_VR.Init, "ORV_OpenVR_Init", Text) || !Bind(g_VR.Unload, "ORV_OpenVR_Unload", Text) ||
        !Bind(g_VR.SubmitEyes, "ORV_OpenVR_CompositorSubmitEyes", Text) ||
        !Bind(g_VR.SubmitEye_Left, "ORV_OpenVR_CompositorSubmitEye_Left", Text) ||
        !Bind(g_VR.SubmitEye_Right, "ORV_OpenVR_CompositorSubmitEye_Right", Text) ||
        !Bind(g_VR.ProcessMessages, "ORV_OpenVR_ProcessMessages", Text) ||
        !Bind(g_VR.ProcessMessage, "ORV_OpenVR_ProcessMessage", Text) ||
        !Bind(g_VR.UpdateWantedSize, "ORV_OpenVR_UpdateWantedSize", Text) ||
        !Bind(g_VR.GetEyeProjectionMatrixes, "ORV_OpenVR_GetEyeProjectionMatrixes", Text) ||
        !Bind(g_VR.GetEyeToHeadMatrixes, "ORV_OpenVR_GetEyeToHeadMatrixes", Text) ||
        !Bind(g_VR.GetEyeViewMatrixes, "ORV_OpenVR_GetEyeViewMatrixes", Text) ||
        !Bind(g_VR.ResetEyeMatrixes, "ORV_OpenVR_ResetEyeMatrixes", Text))
      return false;
    g_VR.Loaded = true;
    return true;
  } catch (const std::exception& e) {
    Text = QStringLiteral("ORV_OpenVR_Dll_Load exception: ") + QString::fromUtf8(e.what());
    RendererLog(Text, false, QStringLiteral("Global"));
    return false;
  }
}

// Also handles a half-bound module: with Loaded false the library's own unload is skipped and
// dlclose still runs.
void Dll_Unload() {
  if (!g_VR.Module) return;
  try {
    // This has to come before dlclose, while the library's code is still mapped.
    if (g_VR.Loaded && g_VR.Unload) g_VR.Unload();
  } catch (const std::exception& e) {
    RendererLog(QStringLiteral("ORV_OpenVR_Dll_Unload exception: ") + QString::fromUtf8(e.what()), false, QStringLiteral("Global"));
  }
  dlclose(g_VR.Module);
  // The old addresses may be unmapped now. The empty table turns Bound() false for every manager
  // in the process.
  g_VR = TBinding{};
}

// Hands a matrix to the library as a plain float pointer, so the result is written in place.
float* M(TD3DXMatrix& Matrix) { return &Matrix.m[0][0]; }

}  // namespace

// Opens nothing yet. The default path is made absolute because dlopen treats a name with a slash
// as a path and does not search the library folders for it.
TORV_OpenVR_Manager::TORV_OpenVR_Manager(const QString& LibraryFile)
    : FLibraryFile(LibraryFile.isEmpty()
                       ? QDir(RendererToolsLibraryFolder()).absoluteFilePath(QString::fromLatin1(kOpenVRManagerLibraryFile))
                       : LibraryFile),
      FLastHintStr(QStringLiteral("Created")) {}

TORV_OpenVR_Manager::~TORV_OpenVR_Manager() {
  std::scoped_lock lock(FAccessCS);
  Dll_Unload();
}

// Takes no lock itself: Init_VR calls it with FAccessCS held, which also covers the copy made in
// LastHintStr.
void TORV_OpenVR_Manager::Hint(const QString& Text) {
  FLastHintStr = Text;
  RendererLog(Text, false, kTag);
}

QString TORV_OpenVR_Manager::LastHintStr() {
  std::scoped_lock lock(FAccessCS);
  return FLastHintStr;
}

// Without a bound library or a status pointer the answer is 1, the same code that makes
// ProcessMessages unload.
uint32_t TORV_OpenVR_Manager::GetORV_OpenVR_InitError() {
  std::scoped_lock lock(FAccessCS);
  return g_VR.Bound() && FORV_OpenVR_InitError ? uint32_t(*FORV_OpenVR_InitError) : 1u;
}

// The caller holds FAccessCS. g_VR is shared, so an unload by another manager ends this one's
// activity too, and the pointer is dropped before it can be read.
bool TORV_OpenVR_Manager::ActiveLocked() {
  const bool bound = g_VR.Bound();
  if (!bound) FORV_OpenVR_InitError = nullptr;  // stale after an unload
  return bound && FORV_OpenVR_InitError && *FORV_OpenVR_InitError == 0;
}

bool TORV_OpenVR_Manager::Active() {
  std::scoped_lock lock(FAccessCS);
  return ActiveLocked();
}

// While active, a repeated call returns true without a second init. A failed load leaves
// FOpenVRQuited as it was; a failed library init sets it.
bool TORV_OpenVR_Manager::Init_VR() {
  std::scoped_lock lock(FAccessCS);
  if (ActiveLocked()) return true;
  QString text;
  if (!Dll_Load(FLibraryFile, text)) {
    Hint(QStringLiteral("ORV OpenVR Manager: Loading ORV_OpenVR_DLL error: ") + text);
    return false;
  }
  Hint(QStringLiteral("ORV OpenVR Manager loaded."));
  // Cleared first, so an Init that sets no pointer is reported as code 1 and not with an earlier
  // status.
  FORV_OpenVR_InitError = nullptr;
  const bool ok = g_VR.Init(&FORV_OpenVR_InitError, &ORV_OpenVR_WantedWidth, &ORV_OpenVR_WantedHeight);
  // Built before the failure path unloads the module, because the status is read through the
  // library's pointer.
  const QString code = QString::number(FORV_OpenVR_InitError ? *FORV_OpenVR_InitError : 1);
  if (ok) {
    Hint(QStringLiteral("ORV OpenVR Manager: Initialing OpenVR OK (") + code + QLatin1Char(')'));
    FUpdateEyeViewMatrixes_CalledForThisFrame = false;
    // Gives the camera usable projection and eye-to-head matrices at once, with near 0.1 and far
    // 100, until a caller passes its own planes.
    UpdateEyeProjectionMatrixesLocked(0.1f, 100.0f);
    return true;
  }
  Hint(QStringLiteral("ORV OpenVR Manager: Initialing OpenVR FAILED (") + code + QLatin1Char(')'));
  Dll_Unload();
  FORV_OpenVR_InitError = nullptr;
  // Not again on every frame: the renderer clears this when it re-checks VR.
  FOpenVRQuited = true;
  return false;
}

int32_t TORV_OpenVR_Manager::Release_VR(bool SetQuited) {
  std::scoped_lock lock(FAccessCS);
  Dll_Unload();
  FORV_OpenVR_InitError = nullptr;
  // False does not clear an earlier true; that takes SetOpenVRQuited(false).
  if (SetQuited) FOpenVRQuited = true;
  return 1;
}

bool TORV_OpenVR_Manager::OpenVRQuited() {
  std::scoped_lock lock(FAccessCS);
  return FOpenVRQuited;
}

void TORV_OpenVR_Manager::SetOpenVRQuited(bool Value) {
  std::scoped_lock lock(FAccessCS);
  FOpenVRQuited = Value;
}

bool TORV_OpenVR_Manager::ProcessMessage(uint32_t& EventType) {
  std::scoped_lock lock(FAccessCS);
  if (!ActiveLocked()) return false;
  return g_VR.ProcessMessage(&EventType);
}

bool TORV_OpenVR_Manager::ProcessMessages() {
  std::scoped_lock lock(FAccessCS);
  if (!ActiveLocked()) return false;
  // Status 1 after the events are handled ends the session. It is read before the unload, and the
  // pointer is dropped right after.
  if (g_VR.ProcessMessages() && FORV_OpenVR_InitError && *FORV_OpenVR_InitError == 1) {
    Dll_Unload();
    FORV_OpenVR_InitError = nullptr;
  }
  return false;
}

bool TORV_OpenVR_Manager::UpdateWantedSize(uint32_t CompareToWidth, uint32_t CompareToHeight) {
  std::scoped_lock lock(FAccessCS);
  if (!ActiveLocked()) return false;
  uint32_t w = 0, h = 0;
  if (!g_VR.UpdateWantedSize(&w, &h)) return false;
  // With 1000x1000 stored and 1200x1200 reported, the result is true and 1200x1200 is stored. It
  // stays true on later calls until the caller also passes 1200x1200.
  const bool differs = w != ORV_OpenVR_WantedWidth || h != ORV_OpenVR_WantedHeight || CompareToWidth != ORV_OpenVR_WantedWidth ||
                       CompareToHeight != ORV_OpenVR_WantedHeight;
  if (!differs) return false;
  ORV_OpenVR_WantedWidth = w;
  ORV_OpenVR_WantedHeight = h;
  return true;
}

bool TORV_OpenVR_Manager::UpdateEyeProjectionMatrixesLocked(float NearPlane, float FarPlane) {
  g_VR.GetEyeToHeadMatrixes(M(ORV_OpenVR_EyeToHeadMatrix_LeftEye), M(ORV_OpenVR_EyeToHeadMatrix_RightEye));
  return g_VR.GetEyeProjectionMatrixes(M(ORV_OpenVR_ProjectionMatrix_LeftEye), M(ORV_OpenVR_ProjectionMatrix_RightEye),
                                       NearPlane, FarPlane);
}

bool TORV_OpenVR_Manager::UpdateEyeProjectionMatrixes(float NearPlane, float FarPlane) {
  std::scoped_lock lock(FAccessCS);
  if (!ActiveLocked()) return false;
  return UpdateEyeProjectionMatrixesLocked(NearPlane, FarPlane);
}

bool TORV_OpenVR_Manager::UpdateEyeViewMatrixes(bool Reset, const float* fPredictedSecondsToPhotonsFromNow) {
  std::scoped_lock lock(FAccessCS);
  if (!ActiveLocked()) return false;
  if (Reset) {
    FUpdateEyeViewMatrixes_CalledForThisFrame = false;
    FMikroSeconds_UpdateEyeMatrixes_Reset = MikroSeconds();
    return false;
  }
  // Later calls in the same frame keep the matrices already fetched, so both eyes and all passes
  // share one head pose.
  if (FUpdateEyeViewMatrixes_CalledForThisFrame) return true;
  FUpdateEyeViewMatrixes_CalledForThisFrame = true;
  FMikroSeconds_UpdateEyeMatrixes = MikroSeconds();
  return g_VR.GetEyeViewMatrixes(M(ORV_OpenVR_ViewMatrix_LeftEye), M(ORV_OpenVR_ViewMatrix_RightEye),
                                 fPredictedSecondsToPhotonsFromNow ? *fPredictedSecondsToPhotonsFromNow : 0.0f);
}

bool TORV_OpenVR_Manager::ResetEyeViewMatrixes() {
  std::scoped_lock lock(FAccessCS);
  return g_VR.Loaded && g_VR.ResetEyeMatrixes && g_VR.ResetEyeMatrixes();
}

uint32_t TORV_OpenVR_Manager::SubmitEyes(ID3D12Resource* pLeftEyeTexture, ID3D12Resource* pRightEyeTexture,
                                         ID3D12CommandQueue* pCommandQueue) {
  std::scoped_lock lock(FAccessCS);
  // Checks for a loaded library, not for status 0; 1 is returned when there is nothing to submit
  // to.
  if (!g_VR.Loaded || !g_VR.SubmitEyes) return 1;
  const uint32_t result = g_VR.SubmitEyes(pLeftEyeTexture, pRightEyeTexture, pCommandQueue);
  FMikroSeconds_Submit = MikroSeconds();
  // Subtracted as 64-bit integers first, since a float cannot hold a full microsecond count
  // exactly; 11000 microseconds become 0.011.
  FSeconds_FromUpdateEyeMatrixes_ToSubmit = float(FMikroSeconds_Submit - FMikroSeconds_UpdateEyeMatrixes) / 1e6f;
  return result;
}
