// Guards the DLSS manager and its instances: NGX initialisation once per device, the
// "not available" path that answers E_NOINTERFACE silently, the render-size fitting of a
// created feature, the evaluation's substitutions, the instance list (IDs sorted as text) and
// the exact log lines. The library's entry points are fakes here.

#include "common/LogCapture.h"
#include "render/foundation/ORV_Renderer_DLSS_Manager.h"
#include "render/foundation/ORV_Renderer_Tools.h"
#include "render/foundation/QMT_Renderer_Types_Log.h"

#include "core/Globale_Definitionen_Log.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <optional>
#include <string>

namespace E = ORV_Renderer_Tools_Entry;

namespace {

// The capture of the running test; its fixture starts it.
std::optional<lvtest::TLogCapture> g_Log;
// The texture records of a level log their wrappers' end under their own tag.
bool IsWrapperLine(const QString& Text) { return Text.startsWith(QStringLiteral("TQMT_Renderer_D3D12_Resource(")); }
// Wrapper records are dropped while the order of the rest is kept, so positions such as Lines()[1]
// count only the manager's own lines and do not shift when a texture wrapper ends.
QStringList Lines() {
  QStringList out;
  for (const QString& text : g_Log->Texts())
    if (!IsWrapperLine(text)) out << text;
  return out;
}

// The entry points are plain function pointers, so the fakes have no object to keep state in and
// record it in static members. SetUp resets the counters and the two results, but CreatedWidth,
// CreatedHeight and the Eval fields keep their values across tests. Read those only after a call
// made in the same test.
struct Fake {
  static inline int Inits = 0, Releases = 0, ParamReleases = 0, FeatureReleases = 0, Creates = 0;
  static inline NVSDK_NGX_Result InitResult = NVSDK_NGX_Result_Success;
  static inline NVSDK_NGX_Result QueryResult = NVSDK_NGX_Result_Success;
  static inline uint32_t CreatedWidth = 0, CreatedHeight = 0;
  static inline float EvalSharpness = 0, EvalMVX = 0, EvalMVY = 0;
  static inline uint32_t EvalWidth = 0, EvalHeight = 0;
  // Counts the queries that arrived with a null parameter pointer, which shows whether an instance
  // keeps its block from one mode query to the next.
  static inline int Blocks = 0;

  // Builds a name plus the code as a signed number in brackets: 1 gives
  // NVSDK_NGX_Result_Success[1], and 0xBAD00001 gives NGX_FAIL[-1160773631]. The log expectations
  // below contain these texts literally, so a change here must be made there too.
  static int32_t ToMessage(NVSDK_NGX_Result r, char16_t** buffer) {
    const std::string s = (r == 1 ? std::string("NVSDK_NGX_Result_Success") : std::string("NGX_FAIL")) + "[" +
                          std::to_string(r) + "]";
    for (size_t i = 0; i < s.size(); ++i) (*buffer)[i] = char16_t(s[i]);
    return 1;
  }
  // The result comes from InitResult, so a test can turn NGX off by setting that field before it
  // calls DLSS_Init.
  static NVSDK_NGX_Result Init(ID3D12Device*, const char16_t*) {
    ++Inits;
    return InitResult;
  }
  static NVSDK_NGX_Result Release() {
    ++Releases;
    return NVSDK_NGX_Result_Success;
  }
  // Clears the caller's pointer, so a query made after a release would be given a new block and
  // raise Blocks again.
  static NVSDK_NGX_Result ReleaseParams(NVSDK_NGX_Parameter** p) {
    ++ParamReleases;
    *p = nullptr;
    return 1;
  }
  // Leaves the caller's handle untouched; a test can see the release only in the counter.
  static NVSDK_NGX_Result ReleaseFeature(NVSDK_NGX_Handle**) {
    ++FeatureReleases;
    return 1;
  }
  // Mode 0 (Max Performance): optimal 1280x720, min 960x540, max 1920x1080; mode 4 refused.
  static NVSDK_NGX_Result Query(NVSDK_NGX_Parameter** p, uint32_t w, uint32_t h, int32_t q, uint32_t* ow, uint32_t* oh,
                                uint32_t* mxw, uint32_t* mxh, uint32_t* mnw, uint32_t* mnh, float* s) {
    // The block is a made-up address that no fake dereferences. A caller that passes the same
    // pointer again skips this branch, so five mode queries from one instance leave Blocks at 1.
    if (!*p) {
      *p = reinterpret_cast<NVSDK_NGX_Parameter*>(0x1000);
      ++Blocks;
    }
    // A refusal still fills the outputs: all sizes become the requested output size and the
    // sharpness becomes 0. A failure forced through QueryResult is returned ahead of mode 4's own
    // code.
    if (QueryResult != 1 || q == 4) {
      *ow = *mxw = *mnw = w;
      *oh = *mxh = *mnh = h;
      *s = 0;
      return QueryResult != 1 ? QueryResult : int32_t(0xBAD00001);
    }
    // Minimum, optimum and maximum are the same 640x360, so there is no range to scale within. The
    // instance must report this mode as Allowed but not as Allowed_Dynamic.
    if (q == 3) {  // allowed without dynamic range
      *ow = *mxw = *mnw = 640;
      *oh = *mxh = *mnh = 360;
      *s = 0.5f;
      return 1;
    }
    // The call succeeds although the mode is unusable, so the caller must judge it by the zero
    // size and not by the result code.
    if (q == 2) {  // not available: zero optimal size
      *ow = *oh = *mxw = *mxh = *mnw = *mnh = 0;
      *s = 0;
      return 1;
    }
    *ow = 1280;
    *oh = 720;
    *mnw = 960;
    *mnh = 540;
    *mxw = 1920;
    *mxh = 1080;
    *s = 0.25f;
    return 1;
  }
  // Records the render size that arrives here, which is the size after the instance has fitted it.
  // The output size, mode and flags are ignored.
  static NVSDK_NGX_Result Create(ID3D12GraphicsCommandList*, NVSDK_NGX_Handle** f, NVSDK_NGX_Parameter**, uint32_t rw,
                                 uint32_t rh, uint32_t, uint32_t, int32_t, bool, float, bool, bool, int32_t) {
    ++Creates;
    *f = reinterpret_cast<NVSDK_NGX_Handle*>(0x2000);
    CreatedWidth = rw;
    CreatedHeight = rh;
    return 1;
  }
  // Keeps the values as the library would receive them, so the tests can compare them with what
  // was passed to DLSS_EvaluateFeature and see which were replaced.
  static NVSDK_NGX_Result Evaluate(ID3D12GraphicsCommandList*, NVSDK_NGX_Handle**, NVSDK_NGX_Parameter**,
                                   ID3D12Resource*, ID3D12Resource*, ID3D12Resource*, ID3D12Resource*, ID3D12Resource*,
                                   uint32_t w, uint32_t h, bool, float s, float, float, float mvx, float mvy) {
    EvalWidth = w;
    EvalHeight = h;
    EvalSharpness = s;
    EvalMVX = mvx;
    EvalMVY = mvy;
    return 1;
  }
};

// Makes devices that differ only in their address. The fakes ignore the device argument, so no
// real D3D12 device is needed.
ID3D12Device* Device(uintptr_t n) { return reinterpret_cast<ID3D12Device*>(n); }

// Each test runs against the fakes and a fresh log capture. The entry pointers and the Fake fields
// are global state, so these tests cannot run side by side in one process.
class DLSSManager : public testing::Test {
 protected:
  void SetUp() override {
    g_Log.emplace();
    // Checks the tag of every line as it arrives, including lines that a test does not look at
    // itself. Wrapper lines carry their own tag and are let through.
    g_Log->SetOnLine([](const lvtest::TLogLine& Line) {
      if (!IsWrapperLine(Line.Text)) {
        EXPECT_EQ(Line.Tag, QStringLiteral("ORV DLSS Manager"));
      }
    });
    Fake::Inits = Fake::Releases = Fake::ParamReleases = Fake::FeatureReleases = Fake::Creates = Fake::Blocks = 0;
    Fake::InitResult = Fake::QueryResult = NVSDK_NGX_Result_Success;
    // The fakes must be in place before a test calls DLSS_Init; with a null Init pointer the
    // manager reports the function as not assigned.
    E::ORV_Renderer_Tools_nvSDK_NGX_Result_ToMessage = &Fake::ToMessage;
    E::ORV_Renderer_Tools_nvSDK_NGX_Init = &Fake::Init;
    E::ORV_Renderer_Tools_nvSDK_NGX_Release = &Fake::Release;
    E::ORV_Renderer_Tools_nvSDK_NGX_Release_Paramter = &Fake::ReleaseParams;
    E::ORV_Renderer_Tools_nvSDK_NGX_Release_Feature = &Fake::ReleaseFeature;
    E::ORV_Renderer_Tools_nvSDK_NGX_DLSS_QueryOptimalSettings = &Fake::Query;
    E::ORV_Renderer_Tools_nvSDK_NGX_DLSS_InitializeDLSSFeature = &Fake::Create;
    E::ORV_Renderer_Tools_nvSDK_NGX_DLSS_Evaluate = &Fake::Evaluate;
  }
  void TearDown() override {
    // A manager declared in a test body is destroyed before TearDown runs, so its closing release
    // calls can still reach the fakes. Clearing the pointers afterwards keeps the fakes out of
    // later tests.
    E::ORV_Renderer_Tools_nvSDK_NGX_Result_ToMessage = nullptr;
    E::ORV_Renderer_Tools_nvSDK_NGX_Init = nullptr;
    E::ORV_Renderer_Tools_nvSDK_NGX_Release = nullptr;
    E::ORV_Renderer_Tools_nvSDK_NGX_Release_Paramter = nullptr;
    E::ORV_Renderer_Tools_nvSDK_NGX_Release_Feature = nullptr;
    E::ORV_Renderer_Tools_nvSDK_NGX_DLSS_QueryOptimalSettings = nullptr;
    E::ORV_Renderer_Tools_nvSDK_NGX_DLSS_InitializeDLSSFeature = nullptr;
    E::ORV_Renderer_Tools_nvSDK_NGX_DLSS_Evaluate = nullptr;
    g_Log.reset();
  }
  // A manager with NGX available and one queried instance.
  TORV_Renderer_DLSS_Instance* Queried(TORV_Renderer_DLSS_Manager& m) {
    // Leaves six lines in the log: the Init line at index 0, then one line per mode at indexes 1
    // to 5. The instance stays in the manager's list and is not freed here.
    EXPECT_TRUE(m.DLSS_Init(Device(1), QStringLiteral("/app")));
    TORV_Renderer_DLSS_Instance* i = nullptr;
    m.Instance_Create(i, QStringLiteral("Head0"));
    EXPECT_EQ(i->DLSS_QueryOptimalSettings(1920, 1080), S_OK);
    return i;
  }
};

}  // namespace

TEST_F(DLSSManager, InitOncePerDeviceAndLogsTheLibraryText) {
  TORV_Renderer_DLSS_Manager m;
  EXPECT_TRUE(m.DLSS_Init(Device(1), QStringLiteral("/app")));
  // The same device again answers true without a second library call, so the counter stays at 1
  // and no line is added.
  EXPECT_TRUE(m.DLSS_Init(Device(1), QStringLiteral("/app")));
  EXPECT_EQ(Fake::Inits, 1);
  EXPECT_EQ(Lines(), QStringList{QStringLiteral("Init: NVSDK_NGX_Result_Success[1]")});
  // Changing the device has to close the old NGX session before opening the new one, which is why
  // the Release line stands at index 1, directly after the first Init line.
  EXPECT_TRUE(m.DLSS_Init(Device(2), QStringLiteral("/app")));  // another device: release first
  EXPECT_EQ(Fake::Releases, 1);
  EXPECT_EQ(Lines()[1], QStringLiteral("Release: NVSDK_NGX_Result_Success[1]"));
  m.DLSS_Release();
  EXPECT_FALSE(m.Nv_DLSS_Available());
}

TEST_F(DLSSManager, WithoutNGXEveryStepAnswersNoInterfaceSilently) {
  // The code does not fit a positive int32_t, so it is stored as a negative number. The manager's
  // line below prints the same bits as unsigned, 3134193665.
  Fake::InitResult = int32_t(0xBAD00001);
  TORV_Renderer_DLSS_Manager m;
  EXPECT_FALSE(m.DLSS_Init(Device(1), QStringLiteral("/app")));
  EXPECT_EQ(Lines(), QStringList{QStringLiteral("Init: DLSS not available (ngxResult: 3134193665)")});
  TORV_Renderer_DLSS_Instance* i = nullptr;
  // Creating an instance does not depend on NGX; it is the calls on the instance that answer
  // E_NOINTERFACE.
  EXPECT_TRUE(m.Instance_Create(i, QStringLiteral("x")));
  EXPECT_EQ(i->DLSS_QueryOptimalSettings(1920, 1080), E_NOINTERFACE);
  EXPECT_EQ(i->DLSS_CreateFeature(nullptr, 0, 1.0f, 0, false, 1.0f, false, false), E_NOINTERFACE);
  EXPECT_EQ(i->DLSS_EvaluateFeature(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0, false, 0, 0, 0, 0, 0),
            E_NOINTERFACE);
  // The Init line is still the only one, so none of the three refused calls wrote to the log.
  EXPECT_EQ(Lines().size(), 1);
  EXPECT_TRUE(m.Instance_FreeAndNil(i));

  // A missing entry point is a different case from a failing one and has its own line. The device
  // is the same as before, so this also shows that a failed Init is not remembered as done and is
  // tried again.
  E::ORV_Renderer_Tools_nvSDK_NGX_Init = nullptr;
  EXPECT_FALSE(m.DLSS_Init(Device(1), QStringLiteral("/app")));
  EXPECT_EQ(Lines().last(), QStringLiteral("Init: FAILED: Function nvSDK_NGX_DLSS_Init() not assigned"));
}

TEST_F(DLSSManager, QueryFillsTheFiveModesAndLogsEach) {
  TORV_Renderer_DLSS_Manager m;
  TORV_Renderer_DLSS_Instance* i = Queried(m);
  EXPECT_EQ(Fake::Blocks, 1);  // one capability block, kept by the instance
  // Mode 0 ranges from 960x540 to 1920x1080, and this spread between minimum and maximum makes it
  // usable with dynamic resolution.
  const auto& perf = i->GetPerfQualitySettings(0);
  EXPECT_TRUE(perf.Allowed);
  EXPECT_TRUE(perf.Allowed_Dynamic);
  EXPECT_FALSE(i->GetPerfQualitySettings(2).Allowed);
  EXPECT_TRUE(i->GetPerfQualitySettings(3).Allowed);
  EXPECT_FALSE(i->GetPerfQualitySettings(3).Allowed_Dynamic);
  EXPECT_FALSE(i->GetPerfQualitySettings(4).Allowed);
  const QString p = QStringLiteral("DLSS_Instance[ID:0 Name:Head0].DLSS_QueryOptimalSettings(1920x1080 @");
  EXPECT_EQ(Lines()[1], p + QStringLiteral("Max Performance): OK -> Optimum[1280x720] Min[960x540] Max[1920x1080] "
                                           "Sharpness[0.25]"));
  EXPECT_EQ(Lines()[3], p + QStringLiteral("Max Quality): Not available"));
  EXPECT_EQ(Lines()[4], p + QStringLiteral("Ultra Performance): OK -> Optimum[640x360] Min[640x360] Max[640x360] "
                                           "Sharpness[0.5]"));
  // Here the number comes from the library's own text, which is signed, unlike the unsigned number
  // in the line of a failed Init.
  EXPECT_EQ(Lines()[5], p + QStringLiteral("Ultra Quality): NGX_FAIL[-1160773631]"));
  EXPECT_EQ(m.Instance_FreeAndNil(i), true);
  // Freeing the instance gives its one parameter block back exactly once.
  EXPECT_EQ(Fake::ParamReleases, 1);
}

TEST_F(DLSSManager, CreateFitsTheRenderSizeBetweenMinimumAndMaximum) {
  TORV_Renderer_DLSS_Manager m;
  ASSERT_TRUE(m.DLSS_Init(Device(1), QStringLiteral("/app")));
  TORV_Renderer_DLSS_Instance* fresh = nullptr;
  m.Instance_Create(fresh, QStringLiteral("Fresh"));
  // Without a query the instance knows no output size, so the call is refused and its line shows
  // 0x0.
  EXPECT_EQ(fresh->DLSS_CreateFeature(nullptr, 0, 1.0f, 0, false, 1.0f, false, false), E_INVALIDARG);
  EXPECT_EQ(Lines().last(), QStringLiteral("DLSS_Instance[ID:0 Name:Fresh].DLSS_CreateFeature(0x0 @Max Performance) "
                                           "error: No output size set (DLSS_QueryOptimalSettings() not called)"));
  TORV_Renderer_DLSS_Instance* i = nullptr;
  m.Instance_Create(i, QStringLiteral("Head0"));
  ASSERT_EQ(i->DLSS_QueryOptimalSettings(1920, 1080), S_OK);
  // The scaling applies to the optimal size, not to the output size: 0.5 of 1280x720 is 640x360,
  // which lies below the minimum of 960x540.
  ASSERT_EQ(i->DLSS_CreateFeature(nullptr, 0, 0.5f, 1, true, 1.0f, true, false), S_OK);
  EXPECT_EQ(Fake::CreatedWidth, 960u);  // 640 raised to the minimum
  EXPECT_EQ(Fake::CreatedHeight, 540u);
  // Reports the scaling that took effect and not the 0.5 asked for: 960 / 1280 = 0.75.
  EXPECT_FLOAT_EQ(i->InputScaling(), 0.75f);
  EXPECT_TRUE(Lines().last().endsWith(QStringLiteral("DLSS_CreateFeature(1920x1080 @Max Performance): "
                                                     "NVSDK_NGX_Result_Success[1]")));
  // 2.0 times 1280x720 is 2560x1440, above the maximum of 1920x1080. The instance already has a
  // feature at this point, and creating another must work without a new query.
  ASSERT_EQ(i->DLSS_CreateFeature(nullptr, 0, 2.0f, 1, true, 1.0f, true, false), S_OK);
  EXPECT_EQ(Fake::CreatedWidth, 1920u);  // 2560 lowered to the maximum
  EXPECT_EQ(Fake::CreatedHeight, 1080u);
  // Mode 2 was answered with a zero optimal size, so it is refused even though the library call
  // for it had succeeded.
  EXPECT_EQ(i->DLSS_CreateFeature(nullptr, 2, 1.0f, 1, true, 1.0f, true, false), E_INVALIDARG);
  EXPECT_TRUE(Lines().last().endsWith(QStringLiteral("@Max Quality) error: Mode not available")));
  // The modes run from 0 to 4; a value outside them has to be refused like an unavailable mode.
  EXPECT_EQ(i->DLSS_CreateFeature(nullptr, 7, 1.0f, 1, true, 1.0f, true, false), E_INVALIDARG);

  // A new query drops the feature.
  const int released = Fake::FeatureReleases;
  // The earlier creations may have released features as well, so the check compares with the count
  // taken just before this query.
  ASSERT_EQ(i->DLSS_QueryOptimalSettings(1280, 720), S_OK);
  EXPECT_EQ(Fake::FeatureReleases, released + 1);
}

TEST_F(DLSSManager, EvaluateSubstitutesSharpnessScalesAndInputSize) {
  TORV_Renderer_DLSS_Manager m;
  TORV_Renderer_DLSS_Instance* i = Queried(m);
  // Scaling 1.0 gives the optimal 1280x720 as the input size, which the evaluation falls back to
  // below.
  ASSERT_EQ(i->DLSS_CreateFeature(nullptr, 0, 1.0f, 0, false, 1.0f, true, false), S_OK);
  const int lines = int(Lines().size());
  // Passes zero for the input size and for both motion vector scales, and a sharpness of 2.0. What
  // arrives is 1280x720, 1.0 for both scales, and the 0.25 that the query reported for this mode.
  EXPECT_EQ(i->DLSS_EvaluateFeature(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0, false, 2.0f, 0, 0, 0, 0),
            S_OK);
  EXPECT_FLOAT_EQ(Fake::EvalSharpness, 0.25f);
  EXPECT_FLOAT_EQ(Fake::EvalMVX, 1.0f);
  EXPECT_FLOAT_EQ(Fake::EvalMVY, 1.0f);
  EXPECT_EQ(Fake::EvalWidth, 1280u);
  EXPECT_EQ(Fake::EvalHeight, 720u);
  EXPECT_EQ(int(Lines().size()), lines);  // a successful evaluation writes no line
  // Shows the limits of the substitution. A sharpness of -0.5 and a size of 100 pass unchanged,
  // and a horizontal scale of 0 stays 0 because the vertical one is 2.0; the scales are replaced
  // when both are zero.
  EXPECT_EQ(i->DLSS_EvaluateFeature(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 100, 50, false, -0.5f, 0, 0,
                                    0, 2.0f),
            S_OK);
  EXPECT_FLOAT_EQ(Fake::EvalSharpness, -0.5f);
  EXPECT_FLOAT_EQ(Fake::EvalMVX, 0.0f);
  EXPECT_EQ(Fake::EvalWidth, 100u);
}

TEST_F(DLSSManager, InstanceListKeepsIDsInTextOrder) {
  TORV_Renderer_DLSS_Manager m;
  // Eleven instances are the fewest that reach a two-digit ID, and only then does text order
  // differ from number order: "10" sorts between "1" and "2".
  TORV_Renderer_DLSS_Instance* instances[11] = {};
  for (auto& i : instances) EXPECT_TRUE(m.Instance_Create(i, QStringLiteral("n")));
  EXPECT_TRUE(m.DLSS_Active());
  EXPECT_EQ(m.InstanceIDs(), (QStringList{"0", "1", "10", "2", "3", "4", "5", "6", "7", "8", "9"}));
  TORV_Renderer_DLSS_Instance* same = instances[0];
  EXPECT_TRUE(m.Instance_Create(same, QStringLiteral("other")));  // holds one already: unchanged
  EXPECT_EQ(same, instances[0]);
  // The name is still "n", so the second call neither replaced nor renamed the instance.
  EXPECT_EQ(same->InstanceName(), QStringLiteral("DLSS_Instance[ID:0 Name:n]"));
  TORV_Renderer_DLSS_Instance* found = nullptr;
  EXPECT_TRUE(m.GetInstanceByID(found, QStringLiteral("10")));
  EXPECT_EQ(found, instances[10]);
  EXPECT_FALSE(m.GetInstanceByID(found, QStringLiteral("11")));
  EXPECT_TRUE(m.GetInstanceByIndx(found, 10));  // the last position is reachable
  // A position is not an ID: position 10 holds ID "9" because "10" took position 2.
  EXPECT_EQ(found, instances[9]);
  EXPECT_FALSE(m.GetInstanceByIndx(found, 11));
  EXPECT_FALSE(m.GetInstanceByIndx(found, -1));

  auto* stranger = new TORV_Renderer_DLSS_Instance(&m);  // never listed
  // The answer is false because the manager does not list this instance, yet the caller's pointer
  // is still cleared and the count of 11 is unchanged.
  EXPECT_FALSE(m.Instance_FreeAndNil(stranger));
  EXPECT_EQ(stranger, nullptr);
  EXPECT_EQ(m.InstanceCount(), 11);
  for (auto& i : instances) EXPECT_TRUE(m.Instance_FreeAndNil(i));
  EXPECT_FALSE(m.DLSS_Active());
  TORV_Renderer_DLSS_Instance* none = nullptr;
  EXPECT_FALSE(m.Instance_FreeAndNil(none));
}

TEST_F(DLSSManager, TexLevelDataHandsItsInstanceBackToTheManager) {
  TORV_Renderer_DLSS_Manager m;
  TQMT_Renderer_DepthStencilSurface depth;  // not owned by the level
  // The counter covers the wrappers of the whole process, so only differences are meaningful. It
  // is read after depth was made, which puts depth's own wrapper into the starting value.
  const int32_t before = QMT_Renderer_D3D12_Resource_COUNTER.load();
  {
    // Lives in an inner block so that its destructor runs before the checks below, while the
    // manager and depth still exist.
    TQMT_DLSS_TexLevelData level;
    m.Instance_Create(level.FDLSS_Instance, QStringLiteral("Level"));
    EXPECT_EQ(m.InstanceCount(), 1);
    // Three owned texture records with wrappers, three owned surfaces (each holds one).
    CheckInit_D3D12_Resource(level.FDLSS_InputTexture.Texture12);
    CheckInit_D3D12_Resource(level.FDLSS_MotionVectorsTexture.Texture12);
    CheckInit_D3D12_Resource(level.FDLSS_ExposureTexture.Texture12);
    level.FDLSS_pDepthbuffer = &depth;
    // Three textures and three surfaces make six. The borrowed depth buffer adds nothing, as it
    // was counted before.
    EXPECT_EQ(QMT_Renderer_D3D12_Resource_COUNTER.load(), before + 6);
  }
  EXPECT_EQ(QMT_Renderer_D3D12_Resource_COUNTER.load(), before);
  // The level pointed at this buffer without owning it, so its surface must survive the level's
  // end.
  EXPECT_TRUE(bool(depth.DepthSurface.Surface12));
  // The level's destructor has to take the instance out of the manager's list, so a manager must
  // outlive the levels that use it.
  EXPECT_EQ(m.InstanceCount(), 0);
  EXPECT_FALSE(m.DLSS_Active());
}

TEST(DLSSNames, QualityValuesReadAsTheirDisplayNames) {
  EXPECT_EQ(PerfQualityValueName(0), QStringLiteral("Max Performance"));
  EXPECT_EQ(PerfQualityValueName(4), QStringLiteral("Ultra Quality"));
  // 5 is the first value after the five modes and gives a placeholder text instead of reading past
  // the names.
  EXPECT_EQ(PerfQualityValueName(5), QStringLiteral("?"));
}
