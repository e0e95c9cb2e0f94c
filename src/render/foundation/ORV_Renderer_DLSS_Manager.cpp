/*
 * Drives NGX DLSS through the function pointers of the renderer tools library and keeps the
 * instances that hold its features. DLSS_Init has to succeed first; an instance is then made by
 * Instance_Create, learns the render sizes of each quality mode in DLSS_QueryOptimalSettings,
 * builds its feature in DLSS_CreateFeature and is run by DLSS_EvaluateFeature. Instances share the
 * manager's lock, which must be recursive because deleting an instance under the lock enters
 * Reset, which takes it again. A std::exception from a library call is caught here and becomes a
 * hint or an error code.
 */
#include "render/foundation/ORV_Renderer_DLSS_Manager.h"

#include "core/Globale_Definitionen_Text.h"
#include "render/foundation/ORV_Renderer_Tools.h"
#include "render/foundation/QMT_Renderer_Types_Log.h"

#include <cmath>
#include <exception>
#include <vector>

namespace E = ORV_Renderer_Tools_Entry;

namespace {
// Indexed by the quality value itself, so the order must match TNVSDK_NGX_PerfQuality_Value: 2
// gives "Max Quality".
const char* const kPerfQualityNames[5] = {"Max Performance", "Balanced", "Max Quality", "Ultra Performance",
                                          "Ultra Quality"};
QString Size(uint32_t W, uint32_t H) { return QString::number(W) + QLatin1Char('x') + QString::number(H); }
}  // namespace

QString PerfQualityValueName(int32_t Value) {
  return (Value >= 0 && Value < 5) ? QString::fromLatin1(kPerfQualityNames[Value]) : QStringLiteral("?");
}

// ---------------- manager ----------------

TORV_Renderer_DLSS_Manager::~TORV_Renderer_DLSS_Manager() {
  std::scoped_lock lock(FAccessCS);
  FreeAllInstances();
}

void TORV_Renderer_DLSS_Manager::SetLastHint(const QString& Text) {
  FLastHintStr = Text;
  RendererLog(Text, false, QStringLiteral("ORV DLSS Manager"));
}

// The availability flag decides the answer before the result code is looked at, so DLSS_Init sets
// the flag first and only then asks for the text. An empty string means that the library function
// is not bound, did not return 1 or threw.
QString TORV_Renderer_DLSS_Manager::NVSDK_NGX_ErrorMessage(NVSDK_NGX_Result Result) {
  if (!FnvSDK_NGX_Available)
    return QStringLiteral("DLSS not available (ngxResult: ") + QString::number(uint32_t(Result)) + QLatin1Char(')');
  if (!E::ORV_Renderer_Tools_nvSDK_NGX_Result_ToMessage) return QString();
  try {
    std::vector<char16_t> buffer(500, u'\0');  // 1000 bytes, zero-filled
    char16_t* p = buffer.data();
    if (E::ORV_Renderer_Tools_nvSDK_NGX_Result_ToMessage(Result, &p) == 1) {
      // Forces a terminator into the last element, since fromUtf16 without a length reads up to
      // the first zero; at most 499 units of text remain.
      buffer.back() = u'\0';
      return QString::fromUtf16(buffer.data());
    }
  } catch (const std::exception& e) {
    RendererLog(QStringLiteral("NVSDK_NGX_ErrorMessage exception: ") + QString::fromUtf8(e.what()), false,
                QStringLiteral("ORV DLSS Manager"));
  }
  return QString();
}

bool TORV_Renderer_DLSS_Manager::DLSS_Init(ID3D12Device* InDevice, const QString& InApplicationDataPath) {
  std::scoped_lock lock(FAccessCS);
  if (FnvSDK_NGX_Available && FnvSDK_NGX_mDevice == InDevice) return true;
  if (!E::ORV_Renderer_Tools_nvSDK_NGX_Init) {
    FnvSDK_NGX_Available = false;
    SetLastHint(QStringLiteral("Init: FAILED: Function nvSDK_NGX_DLSS_Init() not assigned"));
    return false;
  }
  try {
    // Ends the session of another device before a new one starts. It also clears the flag, so a
    // failed init below leaves NGX unavailable.
    DLSS_Release();
    const NVSDK_NGX_Result r =
        E::ORV_Renderer_Tools_nvSDK_NGX_Init(InDevice, reinterpret_cast<const char16_t*>(InApplicationDataPath.utf16()));
    if (r == NVSDK_NGX_Result_Success) {
      FnvSDK_NGX_mDevice = InDevice;
      FnvSDK_NGX_Available = true;
    }
    SetLastHint(QStringLiteral("Init: ") + NVSDK_NGX_ErrorMessage(r));
  } catch (const std::exception& e) {
    FnvSDK_NGX_Available = false;
    SetLastHint(QStringLiteral("Init exception: ") + QString::fromUtf8(e.what()));
  }
  return FnvSDK_NGX_Available;
}

void TORV_Renderer_DLSS_Manager::DLSS_Release() {
  if (!FnvSDK_NGX_Available) return;
  try {
    if (E::ORV_Renderer_Tools_nvSDK_NGX_Release) {
      const NVSDK_NGX_Result r = E::ORV_Renderer_Tools_nvSDK_NGX_Release();
      SetLastHint(QStringLiteral("Release: ") + NVSDK_NGX_ErrorMessage(r));
    }
  } catch (const std::exception& e) {
    SetLastHint(QStringLiteral("Release exception: ") + QString::fromUtf8(e.what()));
  }
  // Done even when the library call fails. The hint above is built first, because the library's
  // text needs the flag still set.
  FnvSDK_NGX_Available = false;
  FnvSDK_NGX_mDevice = nullptr;
}

// Only answers true when the caller's pointer is already set, so that pointer must start as
// nullptr. The ID is the text of a counter that only goes up: the first instance gets "0", and
// freeing one does not pass its ID on.
bool TORV_Renderer_DLSS_Manager::Instance_Create(TORV_Renderer_DLSS_Instance*& DLSS_Instance,
                                                 const QString& InstanceName) {
  std::scoped_lock lock(FAccessCS);
  if (DLSS_Instance) return true;
  auto* instance = new TORV_Renderer_DLSS_Instance(this);
  instance->FInstanceID = QString::number(FActualInstanceID);
  instance->FInstanceName =
      QStringLiteral("DLSS_Instance[ID:") + instance->FInstanceID + QStringLiteral(" Name:") + InstanceName + QLatin1Char(']');
  FInstances.emplace(instance->FInstanceID, instance);
  ++FActualInstanceID;
  FDLSS_Active = true;
  DLSS_Instance = instance;
  return true;
}

// Deletes the object even when the list does not hold it; the answer only tells whether it was
// listed. A nullptr gives false.
bool TORV_Renderer_DLSS_Manager::Instance_FreeAndNil(TORV_Renderer_DLSS_Instance*& DLSS_Instance) {
  if (!DLSS_Instance) return false;
  std::scoped_lock lock(FAccessCS);
  bool found = false;
  const auto it = FInstances.find(DLSS_Instance->FInstanceID);
  // Only this very object leaves the list; another one under the same ID stays.
  if (it != FInstances.end() && it->second == DLSS_Instance) {
    FInstances.erase(it);
    found = true;
  }
  TORV_Renderer_DLSS_Instance* instance = DLSS_Instance;
  DLSS_Instance = nullptr;
  delete instance;
  FDLSS_Active = !FInstances.empty();
  return found;
}

// An unknown ID leaves the caller's pointer as it was. The lock covers only the lookup: the object
// still belongs to the manager and may be freed afterwards unless the caller holds Enter.
bool TORV_Renderer_DLSS_Manager::GetInstanceByID(TORV_Renderer_DLSS_Instance*& DLSS_Instance,
                                                 const QString& InstanceID) {
  std::scoped_lock lock(FAccessCS);
  const auto it = FInstances.find(InstanceID);
  if (it == FInstances.end()) return false;
  DLSS_Instance = it->second;
  return true;
}

bool TORV_Renderer_DLSS_Manager::GetInstanceByIndx(TORV_Renderer_DLSS_Instance*& DLSS_Instance, int32_t Index) {
  std::scoped_lock lock(FAccessCS);
  // Every list position is reachable, the last one included.
  if (Index < 0 || size_t(Index) >= FInstances.size()) return false;
  // Steps through the map from its start, so an index follows the sorted ID text and can shift
  // when an instance is added or removed: with IDs "1" and "2", adding "10" moves "2" from index 1
  // to 2.
  DLSS_Instance = std::next(FInstances.begin(), Index)->second;
  return true;
}

int32_t TORV_Renderer_DLSS_Manager::InstanceCount() {
  std::scoped_lock lock(FAccessCS);
  return int32_t(FInstances.size());
}

QStringList TORV_Renderer_DLSS_Manager::InstanceIDs() {
  std::scoped_lock lock(FAccessCS);
  QStringList ids;
  for (const auto& item : FInstances) ids << item.first;
  return ids;
}

void TORV_Renderer_DLSS_Manager::FreeAllInstances() {
  std::scoped_lock lock(FAccessCS);
  std::map<QString, TORV_Renderer_DLSS_Instance*> instances;
  // The list is emptied first, so it holds no pointer to a deleted object while the destructors
  // run.
  instances.swap(FInstances);
  for (auto& item : instances) delete item.second;
  FDLSS_Active = false;
}

// ---------------- instance ----------------

TORV_Renderer_DLSS_Instance::TORV_Renderer_DLSS_Instance(TORV_Renderer_DLSS_Manager* Manager)
    : FAssigned_DLSS_Manager(Manager) {
  Reset(false, false);
}

TORV_Renderer_DLSS_Instance::~TORV_Renderer_DLSS_Instance() {
  Reset(true, true);
  FAssigned_DLSS_Manager = nullptr;
}

void TORV_Renderer_DLSS_Instance::Log(const QString& Text) {
  if (FAssigned_DLSS_Manager) FAssigned_DLSS_Manager->SetLastHint(Text);
}

// Without a manager the lock object stays empty and nothing is locked. The input size, the quality
// value and the other settings of the last DLSS_CreateFeature are kept; the zeroed output size
// makes a new DLSS_QueryOptimalSettings necessary before the next feature.
void TORV_Renderer_DLSS_Instance::Reset(bool DoReleaseParams, bool DoReleaseFeature) {
  std::unique_lock<std::recursive_mutex> lock;
  if (FAssigned_DLSS_Manager) lock = std::unique_lock(FAssigned_DLSS_Manager->FAccessCS);
  FOutputWidth = 0;
  FOutputHeight = 0;
  for (auto& record : FPerfQualitySettings) record = TORV_Renderer_DLSS_PerfQualitySettings{};
  if (DoReleaseParams && FpNGX_Params) {
    try {
      if (E::ORV_Renderer_Tools_nvSDK_NGX_Release_Paramter) E::ORV_Renderer_Tools_nvSDK_NGX_Release_Paramter(&FpNGX_Params);
    } catch (const std::exception& e) {
      Log(FInstanceName + QStringLiteral(".Reset exception: ") + QString::fromUtf8(e.what()));
    }
    // Cleared even if the release function is unbound or throws, so a second Reset cannot release
    // the same block twice.
    FpNGX_Params = nullptr;
  }
  if (DoReleaseFeature && FpNGX_Feature) {
    try {
      if (E::ORV_Renderer_Tools_nvSDK_NGX_Release_Feature) E::ORV_Renderer_Tools_nvSDK_NGX_Release_Feature(&FpNGX_Feature);
    } catch (const std::exception& e) {
      Log(FInstanceName + QStringLiteral(".Reset exception: ") + QString::fromUtf8(e.what()));
    }
    FpNGX_Feature = nullptr;
  }
}

// S_OK means that the loop ran to its end, not that a mode is usable: a failed query only marks
// its own record, so callers have to look at Allowed. An exception ends the loop and leaves the
// later records zeroed.
HRESULT TORV_Renderer_DLSS_Instance::DLSS_QueryOptimalSettings(uint32_t OutputWidth, uint32_t OutputHeight) {
  TORV_Renderer_DLSS_Manager* manager = FAssigned_DLSS_Manager;
  if (!manager || !manager->FnvSDK_NGX_Available || !E::ORV_Renderer_Tools_nvSDK_NGX_DLSS_QueryOptimalSettings)
    return E_NOINTERFACE;
  std::scoped_lock lock(manager->FAccessCS);
  // The old feature belongs to the previous output size and is dropped, while the parameter block
  // is kept for the queries. This has to come before the size is stored, because Reset zeroes it.
  Reset(false, true);
  FOutputWidth = OutputWidth;
  FOutputHeight = OutputHeight;
  for (int32_t q = 0; q < 5; ++q) {
    const QString prefix = FInstanceName + QStringLiteral(".DLSS_QueryOptimalSettings(") +
                           Size(OutputWidth, OutputHeight) + QStringLiteral(" @") + PerfQualityValueName(q);
    TORV_Renderer_DLSS_PerfQualitySettings& r = FPerfQualitySettings[q];
    try {
      const NVSDK_NGX_Result result = E::ORV_Renderer_Tools_nvSDK_NGX_DLSS_QueryOptimalSettings(
          &FpNGX_Params, OutputWidth, OutputHeight, q, &r.RenderOptimalWidth, &r.RenderOptimalHeight,
          &r.RenderMaxWidth, &r.RenderMaxHeight, &r.RenderMinWidth, &r.RenderMinHeight, &r.Sharpness);
      if (result == NVSDK_NGX_Result_Success) {
        r.Allowed = r.RenderOptimalWidth != 0 && r.RenderOptimalHeight != 0;
        // Dynamic sizes need a real range: minimum and maximum both 1280x720 give false, a minimum
        // of 960x540 with that maximum gives true.
        r.Allowed_Dynamic =
            r.Allowed && !(r.RenderMaxWidth == r.RenderMinWidth && r.RenderMaxHeight == r.RenderMinHeight);
        if (r.Allowed)
          Log(prefix + QStringLiteral("): OK ->") + QStringLiteral(" Optimum[") +
              Size(r.RenderOptimalWidth, r.RenderOptimalHeight) + QLatin1Char(']') + QStringLiteral(" Min[") +
              Size(r.RenderMinWidth, r.RenderMinHeight) + QLatin1Char(']') + QStringLiteral(" Max[") +
              Size(r.RenderMaxWidth, r.RenderMaxHeight) + QLatin1Char(']') + QStringLiteral(" Sharpness[") +
              FloatToStrFixed(r.Sharpness, true, 3, true) + QLatin1Char(']'));
        else
          Log(prefix + QStringLiteral("): Not available"));
      } else {
        r.Allowed = false;
        r.Allowed_Dynamic = false;
        Log(prefix + QStringLiteral("): ") + manager->NVSDK_NGX_ErrorMessage(result));
      }
    } catch (const std::exception& e) {
      Log(prefix + QStringLiteral(") exception: ") + QString::fromUtf8(e.what()));
      return E_UNEXPECTED;
    }
  }
  return S_OK;
}

// Needs a DLSS_QueryOptimalSettings call first, because the output size and the limits come from
// it. InputScaling scales the optimal size of the mode, and the result is fitted into the mode's
// range before NGX sees it.
HRESULT TORV_Renderer_DLSS_Instance::DLSS_CreateFeature(ID3D12GraphicsCommandList* CommandList,
                                                        int32_t PerfQualityValue, float InputScaling,
                                                        int32_t ContentIsHDR, bool DepthInverted, float DepthScale,
                                                        bool EnableSharpening, bool EnableAutoExposure) {
  TORV_Renderer_DLSS_Manager* manager = FAssigned_DLSS_Manager;
  if (!manager || !manager->FnvSDK_NGX_Available || !E::ORV_Renderer_Tools_nvSDK_NGX_DLSS_InitializeDLSSFeature)
    return E_NOINTERFACE;
  std::scoped_lock lock(manager->FAccessCS);
  const QString prefix = FInstanceName + QStringLiteral(".DLSS_CreateFeature(") + Size(FOutputWidth, FOutputHeight) +
                         QStringLiteral(" @") + PerfQualityValueName(PerfQualityValue);
  // A quality value outside the five records would index past them.
  if (PerfQualityValue < 0 || PerfQualityValue > 4) {
    Log(prefix + QStringLiteral(") error: Mode not available"));
    return E_INVALIDARG;
  }
  FPerfQualityValue = PerfQualityValue;
  const TORV_Renderer_DLSS_PerfQualitySettings& r = FPerfQualitySettings[PerfQualityValue];
  try {
    if (FOutputWidth == 0 || FOutputHeight == 0) {
      Log(prefix + QStringLiteral(") error: No output size set (DLSS_QueryOptimalSettings() not called)"));
      return E_INVALIDARG;
    }
    // A mode the query did not offer still has zero sizes; stopping here also keeps the division
    // for FInputScaling away from zero.
    if (r.RenderOptimalWidth == 0 || r.RenderOptimalHeight == 0 || r.RenderMaxWidth == 0 ||
        r.RenderMaxHeight == 0 || r.RenderMinWidth == 0 || r.RenderMinHeight == 0) {
      Log(prefix + QStringLiteral(") error: Mode not available"));
      return E_INVALIDARG;
    }
    // With an optimum of 1000, a range of 500 to 1500 and a scaling of 0.25, the product 250 is
    // raised to 500.
    auto fit = [InputScaling](uint32_t optimal, uint32_t minimum, uint32_t maximum) {
      int64_t v = int64_t(std::trunc(double(optimal) * double(InputScaling)));
      if (v < int64_t(minimum)) v = minimum;
      if (v > int64_t(maximum)) v = maximum;  // the maximum wins
      return uint32_t(v);
    };
    FInputWidth = fit(r.RenderOptimalWidth, r.RenderMinWidth, r.RenderMaxWidth);
    FInputHeight = fit(r.RenderOptimalHeight, r.RenderMinHeight, r.RenderMaxHeight);
    // Stores the scaling really reached, taken from the width alone: in that example 500 / 1000 =
    // 0.5, not the requested 0.25.
    FInputScaling = float(double(FInputWidth) / double(r.RenderOptimalWidth));
    FContentIsHDR = ContentIsHDR;
    FDepthInverted = DepthInverted;
    FDepthScale = DepthScale;
    FEnableSharpening = EnableSharpening;
    FEnableAutoExposure = EnableAutoExposure;
    const NVSDK_NGX_Result result = E::ORV_Renderer_Tools_nvSDK_NGX_DLSS_InitializeDLSSFeature(
        CommandList, &FpNGX_Feature, &FpNGX_Params, FInputWidth, FInputHeight, FOutputWidth, FOutputHeight,
        ContentIsHDR, DepthInverted, DepthScale, EnableSharpening, EnableAutoExposure, PerfQualityValue);
    Log(prefix + QStringLiteral("): ") + manager->NVSDK_NGX_ErrorMessage(result));
    return result == NVSDK_NGX_Result_Success ? S_OK : E_FAIL;
  } catch (const std::exception& e) {
    Log(prefix + QStringLiteral(") exception: ") + QString::fromUtf8(e.what()));
    return E_UNEXPECTED;
  }
}

// Sets a hint only on failure, unlike the other steps. The output resource comes before the input
// here, while the library function takes them the other way round.
HRESULT TORV_Renderer_DLSS_Instance::DLSS_EvaluateFeature(
    ID3D12GraphicsCommandList* CommandList, ID3D12Resource* OutputColorResource, ID3D12Resource* InputColorResource,
    ID3D12Resource* motionVectorsResource, ID3D12Resource* depthResource, ID3D12Resource* exposureResource,
    uint32_t inWidth, uint32_t inHeight, bool bResetAccumulation, float flSharpness, float jitterOffset_X,
    float jitterOffset_Y, float mVScale_X, float mVScale_Y) {
  TORV_Renderer_DLSS_Manager* manager = FAssigned_DLSS_Manager;
  if (!manager || !manager->FnvSDK_NGX_Available || !E::ORV_Renderer_Tools_nvSDK_NGX_DLSS_Evaluate)
    return E_NOINTERFACE;
  std::scoped_lock lock(manager->FAccessCS);
  const QString prefix = FInstanceName + QStringLiteral(".DLSS_EvaluateFeature(") +
                         Size(FOutputWidth, FOutputHeight) + QStringLiteral(" @") +
                         PerfQualityValueName(FPerfQualityValue);
  try {
    // A sharpness outside -1 to 1 asks for the value NGX reported for the current mode: 2.0 is
    // replaced, 0.5 is passed on.
    if (flSharpness < -1.0f || flSharpness > 1.0f) flSharpness = GetPerfQualitySettingsCurrent().Sharpness;
    if (inWidth == 0) inWidth = FInputWidth;
    if (inHeight == 0) inHeight = FInputHeight;
    // Only a pair of zeros becomes 1 and 1; a single zero is passed on unchanged.
    if (mVScale_X == 0.0f && mVScale_Y == 0.0f) mVScale_X = mVScale_Y = 1.0f;
    const NVSDK_NGX_Result result = E::ORV_Renderer_Tools_nvSDK_NGX_DLSS_Evaluate(
        CommandList, &FpNGX_Feature, &FpNGX_Params, InputColorResource, OutputColorResource, motionVectorsResource,
        depthResource, exposureResource, inWidth, inHeight, bResetAccumulation, flSharpness, jitterOffset_X,
        jitterOffset_Y, mVScale_X, mVScale_Y);
    if (result == NVSDK_NGX_Result_Success) return S_OK;
    Log(prefix + QStringLiteral("): ") + manager->NVSDK_NGX_ErrorMessage(result));
    return E_FAIL;
  } catch (const std::exception& e) {
    Log(prefix + QStringLiteral(") exception: ") + QString::fromUtf8(e.what()));
    return E_UNEXPECTED;
  }
}

// ---------------- texture level ----------------

TQMT_DLSS_TexLevelData::~TQMT_DLSS_TexLevelData() {
  // The manager has to be alive here, since its own destructor deletes the listed instances.
  // Instance_FreeAndNil takes the instance off the list as well; an instance without a manager is
  // deleted directly.
  if (FDLSS_Instance) {
    if (TORV_Renderer_DLSS_Manager* manager = FDLSS_Instance->Manager()) manager->Instance_FreeAndNil(FDLSS_Instance);
    else delete FDLSS_Instance;
  }
  FDLSS_Instance = nullptr;
  FDLSS_InputTexture.Release();
  FDLSS_MotionVectorsTexture.Release();
  FDLSS_ExposureTexture.Release();
  FDLSS_InputSurface.Release();
  FDLSS_MotionVectorsSurface.Release();
  FDLSS_ExposureSurface.Release();
  FDLSS_pOutputSurface = nullptr;
  FDLSS_OutputTexture_Resource = nullptr;
  FDLSS_pDepthbuffer = nullptr;
}
