// Guards the renderer tools library's exports: the built library must carry all fifteen under
// their plain names, the initialised flag and format sizes must answer as documented, NGX
// results must read as their names, and the DLSS exports must keep their own logic (one NGX
// initialisation per device, clamped sharpness, output-size fallback, the feature flag word)
// while answering "not available" on this machine.

#include "libs/renderer_tools/NGX_SDK_Standin.h"
#include "libs/renderer_tools/ORV_Renderer_Tools_Exports.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <map>
#include <string>

#ifndef LV_PROGRAM_LIBS_DIR
#error "LV_PROGRAM_LIBS_DIR must name the folder of the built libraries"
#endif

// The fake SDK's parameter block.
struct NVSDK_NGX_Parameter {
  // One map of doubles serves every setter and getter. A double holds each 32-bit integer and each
  // float exactly, so no value changes on its way through the block.
  std::map<std::string, double> Values;
  // GetPtr hands this out under whatever name is asked for. Null stands for an NGX that offers no
  // optimal-settings callback.
  void* Callback = nullptr;
};
struct NVSDK_NGX_Handle {};

namespace {

// These strings go to dlsym as they stand, so each must match the exported symbol letter for
// letter, "Paramter" included.
const char* const kExports[] = {
    "ORV_Renderer_Tools_Init", "ORV_Renderer_Tools_Unload", "ORV_Renderer_Tools_DXGIFormatToBytesPerPixel",
    "ORV_Renderer_Tools_LoadTexture_FromFile", "ORV_Renderer_Tools_3DModel_LoadFromFile",
    "ORV_Renderer_Tools_3DModel_Release", "ORV_Renderer_Tools_DXCompile",
    "ORV_Renderer_Tools_nvSDK_NGX_Result_ToMessage", "ORV_Renderer_Tools_nvSDK_NGX_Init",
    "ORV_Renderer_Tools_nvSDK_NGX_Release", "ORV_Renderer_Tools_nvSDK_NGX_Release_Paramter",
    "ORV_Renderer_Tools_nvSDK_NGX_Release_Feature", "ORV_Renderer_Tools_nvSDK_NGX_DLSS_QueryOptimalSettings",
    "ORV_Renderer_Tools_nvSDK_NGX_DLSS_InitializeDLSSFeature", "ORV_Renderer_Tools_nvSDK_NGX_DLSS_Evaluate"};

class BuiltLibrary : public testing::Test {
 protected:
  void SetUp() override {
    // RTLD_NOW resolves every function the library needs at load time, so an unresolved one fails
    // here with dlerror's text and not later in some call. LV_PROGRAM_LIBS_DIR must be a string
    // literal, since it is joined to the file name by the preprocessor's literal concatenation.
    handle = dlopen(LV_PROGRAM_LIBS_DIR "/libORV_Renderer_Tools.so", RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << dlerror();
  }
  // GoogleTest runs TearDown even when the assertion in SetUp failed, so the handle may still be
  // null here.
  void TearDown() override {
    if (handle) dlclose(handle);
  }
  // Nothing checks T against the real function: the caller must give the exact signature. A
  // missing name comes back as null and has to be tested before the call.
  template <typename T>
  T Get(const char* name) {
    return reinterpret_cast<T>(dlsym(handle, name));
  }
  void* handle = nullptr;
};

// Returns the text written for a result. The buffer starts zeroed, so an export that writes
// nothing yields an empty string, and its 100 units hold the longest text of 61 plus the
// terminator.
std::u16string Message(NVSDK_NGX_Result r) {
  char16_t buffer[100] = {};
  // The export takes the address of a pointer to the buffer. Returning buffer instead of p means
  // that the text must have landed in the caller's own memory.
  char16_t* p = buffer;
  EXPECT_EQ(ORV_Renderer_Tools_nvSDK_NGX_Result_ToMessage(r, &p), 1);
  return buffer;
}

// ---- a fake NGX SDK with call counts ----
struct FakeNGX {
  // All state is static because the SDK table holds plain function pointers with no object to
  // carry it. It therefore outlives each test, and NGXLogic::SetUp has to reset it.
  static inline int Inits = 0, Shutdowns = 0, Creates = 0;
  static inline NVSDK_NGX_Result CallbackResult = NVSDK_NGX_Result_Success;
  // SetUp leaves this value alone, so a test that depends on the sharpness sets it first.
  static inline float CallbackSharpness = 0;
  static inline NVSDK_NGX_Parameter Block;
  static inline int32_t CreateFlags = -1;

  static NVSDK_NGX_Result Init(const char*, int32_t, const char*, const char16_t*, ID3D12Device*, const void*,
                               uint32_t version) {
    ++Inits;
    // Only the expected API version succeeds, so an export passing another one fails the tests
    // that need a successful Init.
    return version == NVSDK_NGX_Version_API ? NVSDK_NGX_Result_Success : NVSDK_NGX_Result_Fail;
  }
  static NVSDK_NGX_Result Shutdown() {
    ++Shutdowns;
    return NVSDK_NGX_Result_Success;
  }
  // Every caller gets the same static block. That lets a test read what the exports wrote, and it
  // is why Destroy has nothing to free.
  static NVSDK_NGX_Result Capability(NVSDK_NGX_Parameter** p) {
    *p = &Block;
    return NVSDK_NGX_Result_Success;
  }
  static NVSDK_NGX_Result Destroy(NVSDK_NGX_Parameter*) { return NVSDK_NGX_Result_Success; }
  static NVSDK_NGX_Result Release(NVSDK_NGX_Handle*) { return NVSDK_NGX_Result_Success; }
  static NVSDK_NGX_Result Create(ID3D12GraphicsCommandList*, int32_t feature, NVSDK_NGX_Parameter* p,
                                 NVSDK_NGX_Handle**) {
    ++Creates;
    // The flag word is captured at the moment of creation, so the export must set it before this
    // call. A block without the entry reads as 0.
    CreateFlags = int32_t(p->Values["DLSS.Feature.Create.Flags"]);
    return feature == NVSDK_NGX_Feature_SuperSampling ? NVSDK_NGX_Result_Success : NVSDK_NGX_Result_Fail;
  }
  static NVSDK_NGX_Result Evaluate(ID3D12GraphicsCommandList*, const NVSDK_NGX_Handle*, const NVSDK_NGX_Parameter*,
                                   void*) {
    return NVSDK_NGX_Result_Success;
  }
  static void SetUI(NVSDK_NGX_Parameter* p, const char* n, uint32_t v) { p->Values[n] = v; }
  static void SetI(NVSDK_NGX_Parameter* p, const char* n, int32_t v) { p->Values[n] = v; }
  static void SetF(NVSDK_NGX_Parameter* p, const char* n, float v) { p->Values[n] = v; }
  static void SetRes(NVSDK_NGX_Parameter*, const char*, ID3D12Resource*) {}
  static NVSDK_NGX_Result GetUI(NVSDK_NGX_Parameter* p, const char* n, uint32_t* v) {
    // The name is looked up with count first, because operator[] would insert a 0 and turn a
    // missing value into a success. On failure *v keeps its old content, which the fallback to the
    // optimal size depends on.
    if (!p->Values.count(n)) return NVSDK_NGX_Result_Fail;
    *v = uint32_t(p->Values[n]);
    return NVSDK_NGX_Result_Success;
  }
  static NVSDK_NGX_Result GetF(NVSDK_NGX_Parameter* p, const char* n, float* v) {
    if (!p->Values.count(n)) return NVSDK_NGX_Result_Fail;
    *v = float(p->Values[n]);
    return NVSDK_NGX_Result_Success;
  }
  // Answers success even when the callback is null, so the export has to check the pointer as well
  // as the result.
  static NVSDK_NGX_Result GetPtr(NVSDK_NGX_Parameter* p, const char*, void** v) {
    *v = p->Callback;
    return NVSDK_NGX_Result_Success;
  }
  // Stands in for the callback that computes the render size: a 1920x1080 target gives 960x540. Of
  // the dynamic limits only the maximum width is written, so lookups of the others fail and
  // exercise the fallback.
  static NVSDK_NGX_Result OptimalSettings(NVSDK_NGX_Parameter* p) {
    p->Values["OutWidth"] = p->Values["Width"] / 2;
    p->Values["OutHeight"] = p->Values["Height"] / 2;
    p->Values["DLSS.Get.Dynamic.Max.Render.Width"] = p->Values["Width"];
    p->Values["Sharpness"] = CallbackSharpness;
    // The values above are written even when this is a failure, so the tests can tell whether the
    // export ignores them in that case.
    return CallbackResult;
  }
  // The entries are positional and must follow the member order of TNGX_SDK. The table is static,
  // so the pointer given to NGX_SDK_Install stays valid between tests.
  static constexpr TNGX_SDK Sdk{Init, Shutdown, Capability, Destroy, Release, Create, Evaluate,
                                SetUI, SetI, SetF, SetRes, GetUI, GetF, GetPtr};
};

class NGXLogic : public testing::Test {
 protected:
  void SetUp() override {
    FakeNGX::Inits = FakeNGX::Shutdowns = FakeNGX::Creates = 0;
    // Replacing the whole block also clears its callback, so the callback must be set after this
    // line.
    FakeNGX::Block = NVSDK_NGX_Parameter{};
    FakeNGX::Block.Callback = reinterpret_cast<void*>(&FakeNGX::OptimalSettings);
    FakeNGX::CallbackResult = NVSDK_NGX_Result_Success;
    NGX_ResetLibraryState();
    NGX_SDK_Install(&FakeNGX::Sdk);
  }
  // Removes both the initialised device and the fake. NGXOnThisMachine resets the library state
  // but installs no SDK of its own, so a fake left behind would change its answers.
  void TearDown() override {
    NGX_ResetLibraryState();
    NGX_SDK_Install(nullptr);
  }
};

// Makes a distinct device address from a small number. No object lies behind it, so it may be
// compared but never dereferenced; n must not be 0, which would be a null device.
ID3D12Device* Device(uintptr_t n) { return reinterpret_cast<ID3D12Device*>(n); }

}  // namespace

TEST_F(BuiltLibrary, CarriesEveryExportUnderItsPlainName) {
  // EXPECT instead of ASSERT lets one run name every missing export.
  for (const char* name : kExports) EXPECT_NE(dlsym(handle, name), nullptr) << name;
  // The statically linked compiler stays inside the library.
  EXPECT_EQ(dlsym(handle, "shaderc_compiler_initialize"), nullptr);
}

// Init answers the flag's state from before the call, hence 0 and then 1. Unload clears it, so the
// next Init answers 0 again.
TEST_F(BuiltLibrary, InitialisedFlagAnswersZeroThenOneAndResetsOnUnload) {
  auto init = Get<int32_t (*)()>("ORV_Renderer_Tools_Init");
  auto unload = Get<int32_t (*)()>("ORV_Renderer_Tools_Unload");
  ASSERT_TRUE(init && unload);
  EXPECT_EQ(init(), 0);
  EXPECT_EQ(init(), 1);
  EXPECT_EQ(unload(), 0);
  EXPECT_EQ(init(), 0);
  // Clears the flag once more, since dlclose does not promise to unmap the library and reset its
  // data.
  unload();
}

struct BppCase {
  uint32_t format, bytes;
};
class BytesPerPixel : public testing::TestWithParam<BppCase> {};
// The division drops the remainder: an answer of 3 covers 24 to 31 bits, and 0 covers anything
// below eight bits. A 0 therefore does not by itself mean an unknown format.
TEST_P(BytesPerPixel, IsTheBitTableDividedByEightRoundedDown) {
  EXPECT_EQ(ORV_Renderer_Tools_DXGIFormatToBytesPerPixel(GetParam().format), GetParam().bytes);
}
INSTANTIATE_TEST_SUITE_P(Formats, BytesPerPixel,
                         testing::Values(BppCase{28, 4}, BppCase{2, 16}, BppCase{6, 12}, BppCase{10, 8},
                                         BppCase{71, 0}, BppCase{98, 1}, BppCase{103, 1}, BppCase{104, 3},
                                         BppCase{66, 0}, BppCase{189, 4}, BppCase{190, 1}, BppCase{0, 0},
                                         BppCase{191, 0}));

TEST(NGXResultText, NamesTheResultAndItsSignedNumber) {
  EXPECT_EQ(Message(1), u"NVSDK_NGX_Result_Success[1]");
  // The number is printed as a signed 32-bit value: 0xBAD00007 is 3134193671 unsigned, and
  // subtracting 4294967296 gives -1160773625.
  EXPECT_EQ(Message(int32_t(0xBAD00007)), u"NVSDK_NGX_Result_FAIL_NotInitialized[-1160773625]");
  EXPECT_EQ(Message(int32_t(0xBAD00001)), u"NVSDK_NGX_Result_FAIL_FeatureNotSupported[-1160773631]");
  EXPECT_EQ(Message(int32_t(0xBAD00010)), u"NVSDK_NGX_Result_FAIL_UnsupportedParameter[-1160773616]");
  EXPECT_EQ(Message(5), u"unknown NVSDK_NGX_Result value[5]");
  EXPECT_EQ(Message(int32_t(0xBAD0000F)).size(), 61u);  // the longest text
}

TEST(NGXOnThisMachine, AnswersNotAvailableWithoutTouchingTheCaller) {
  NGX_ResetLibraryState();
  EXPECT_EQ(ORV_Renderer_Tools_nvSDK_NGX_Init(Device(1), u"/tmp"), NVSDK_NGX_Result_FAIL_FeatureNotSupported);
  EXPECT_EQ(ORV_Renderer_Tools_nvSDK_NGX_Release(), NVSDK_NGX_Result_FAIL_NotInitialized);
  NVSDK_NGX_Parameter* params = nullptr;
  NVSDK_NGX_Handle* feature = nullptr;
  // The sevens and the 0.5 are marks. Without initialisation the query must return before it
  // writes any output, unlike a failing callback, which still fills in the output size.
  uint32_t w[6] = {7, 7, 7, 7, 7, 7};
  float sharpness = 0.5f;
  EXPECT_EQ(ORV_Renderer_Tools_nvSDK_NGX_DLSS_QueryOptimalSettings(&params, 1920, 1080, 1, &w[0], &w[1], &w[2], &w[3],
                                                                   &w[4], &w[5], &sharpness),
            NVSDK_NGX_Result_FAIL_NotInitialized);
  for (uint32_t v : w) EXPECT_EQ(v, 7u);
  EXPECT_FLOAT_EQ(sharpness, 0.5f);
  EXPECT_EQ(ORV_Renderer_Tools_nvSDK_NGX_DLSS_InitializeDLSSFeature(nullptr, &feature, &params, 1, 1, 2, 2, 0, false,
                                                                    1.0f, false, false, 0),
            NVSDK_NGX_Result_FAIL_NotInitialized);
  EXPECT_EQ(ORV_Renderer_Tools_nvSDK_NGX_DLSS_Evaluate(nullptr, &feature, &params, nullptr, nullptr, nullptr, nullptr,
                                                       nullptr, 1, 1, false, 0, 0, 0, 1, 1),
            NVSDK_NGX_Result_FAIL_NotInitialized);
  // Releasing a null block or feature counts as success even though NGX was never initialised, so
  // cleanup code can call both without checking.
  EXPECT_EQ(ORV_Renderer_Tools_nvSDK_NGX_Release_Paramter(&params), NVSDK_NGX_Result_Success);
  EXPECT_EQ(ORV_Renderer_Tools_nvSDK_NGX_Release_Feature(&feature), NVSDK_NGX_Result_Success);
}

// A repeated call for the same device succeeds without reaching the SDK. Another device shuts the
// old one down first, which gives one shutdown and two initialisations.
TEST_F(NGXLogic, InitialisesOncePerDeviceAndShutsDownForAnother) {
  EXPECT_EQ(ORV_Renderer_Tools_nvSDK_NGX_Init(Device(1), u"/app"), NVSDK_NGX_Result_Success);
  EXPECT_EQ(ORV_Renderer_Tools_nvSDK_NGX_Init(Device(1), u"/app"), NVSDK_NGX_Result_Success);
  EXPECT_EQ(FakeNGX::Inits, 1);
  EXPECT_EQ(ORV_Renderer_Tools_nvSDK_NGX_Init(Device(2), u"/app"), NVSDK_NGX_Result_Success);
  EXPECT_EQ(FakeNGX::Shutdowns, 1);
  EXPECT_EQ(FakeNGX::Inits, 2);
  EXPECT_EQ(ORV_Renderer_Tools_nvSDK_NGX_Release(), NVSDK_NGX_Result_Success);
  EXPECT_EQ(ORV_Renderer_Tools_nvSDK_NGX_Release(), NVSDK_NGX_Result_FAIL_NotInitialized);
}

TEST_F(NGXLogic, OptimalSettingsClampSharpnessAndFallBackToTheOutputSize) {
  NVSDK_NGX_Parameter* params = nullptr;
  uint32_t opt[2], max[2], min[2];
  // Starts outside the valid range, so leaving it untouched would fail the test. The callback's
  // 1.5 must come back as 1.0.
  float sharpness = 5.0f;
  FakeNGX::CallbackSharpness = 1.5f;
  ASSERT_EQ(ORV_Renderer_Tools_nvSDK_NGX_DLSS_QueryOptimalSettings(&params, 1920, 1080, 2, &opt[0], &opt[1], &max[0],
                                                                   &max[1], &min[0], &min[1], &sharpness),
            NVSDK_NGX_Result_Success);
  EXPECT_EQ(params, &FakeNGX::Block);  // the block stays with the caller
  EXPECT_EQ(opt[0], 960u);
  EXPECT_EQ(opt[1], 540u);
  EXPECT_EQ(max[0], 1920u);  // read from the block
  EXPECT_EQ(max[1], 540u);   // not in the block: the optimal size stays
  EXPECT_EQ(min[0], 960u);
  EXPECT_FLOAT_EQ(sharpness, 1.0f);
  EXPECT_EQ(FakeNGX::Block.Values["PerfQualityValue"], 2);

  // The callback now fails but still writes half sizes. The export must answer 1280x720 and not
  // 640x360, and set the sharpness to 0.
  FakeNGX::CallbackResult = NVSDK_NGX_Result_FAIL_InvalidParameter;
  sharpness = 5.0f;
  EXPECT_EQ(ORV_Renderer_Tools_nvSDK_NGX_DLSS_QueryOptimalSettings(&params, 1280, 720, 0, &opt[0], &opt[1], &max[0],
                                                                   &max[1], &min[0], &min[1], &sharpness),
            NVSDK_NGX_Result_FAIL_InvalidParameter);
  EXPECT_EQ(opt[0], 1280u);
  EXPECT_EQ(max[0], 1280u);
  EXPECT_EQ(min[1], 720u);
  EXPECT_FLOAT_EQ(sharpness, 0.0f);

  FakeNGX::Block.Callback = nullptr;  // an NGX without the callback is out of date
  EXPECT_EQ(ORV_Renderer_Tools_nvSDK_NGX_DLSS_QueryOptimalSettings(&params, 800, 600, 0, &opt[0], &opt[1], &max[0],
                                                                   &max[1], &min[0], &min[1], &sharpness),
            NVSDK_NGX_Result_FAIL_OutOfDate);
  EXPECT_EQ(opt[0], 800u);
}

TEST_F(NGXLogic, FeatureFlagWordFollowsTheSwitches) {
  NVSDK_NGX_Parameter* params = &FakeNGX::Block;
  NVSDK_NGX_Handle* feature = nullptr;
  EXPECT_EQ(ORV_Renderer_Tools_nvSDK_NGX_DLSS_InitializeDLSSFeature(nullptr, &feature, &params, 960, 540, 1920, 1080, 1,
                                                                    true, 1.0f, true, true, 1),
            NVSDK_NGX_Result_FAIL_NotInitialized);
  // The installed fake alone is not enough: without a successful Init the SDK's create function
  // must not be reached.
  EXPECT_EQ(FakeNGX::Creates, 0);
  ASSERT_EQ(ORV_Renderer_Tools_nvSDK_NGX_Init(Device(1), u"/app"), NVSDK_NGX_Result_Success);
  ASSERT_EQ(ORV_Renderer_Tools_nvSDK_NGX_DLSS_InitializeDLSSFeature(nullptr, &feature, &params, 960, 540, 1920, 1080,
                                                                    1, true, 1.0f, true, true, 1),
            NVSDK_NGX_Result_Success);
  // The word is 107. Four arguments differ between this call and the next, and the bits 1, 8, 32
  // and 64 come and go with them, while 2 is set in both.
  EXPECT_EQ(FakeNGX::CreateFlags, 1 | 2 | 8 | 32 | 64);
  // Here Width is the render size and OutWidth the output size, the reverse of the
  // optimal-settings query, where Width holds the output size.
  EXPECT_EQ(FakeNGX::Block.Values["Width"], 960);
  EXPECT_EQ(FakeNGX::Block.Values["OutWidth"], 1920);
  // Reuses the block that still holds 107, so the export must write the flag word afresh and not
  // add to the old one.
  ASSERT_EQ(ORV_Renderer_Tools_nvSDK_NGX_DLSS_InitializeDLSSFeature(nullptr, &feature, &params, 960, 540, 1920, 1080,
                                                                    0, false, 1.0f, false, false, 1),
            NVSDK_NGX_Result_Success);
  EXPECT_EQ(FakeNGX::CreateFlags, 2);  // motion vectors at render size, never jittered
}
