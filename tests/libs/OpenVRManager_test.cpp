// Guards the OpenVR manager library: without a headset it must answer the "no headset" error
// and leave the size outputs alone; with a runtime its life cycle, submissions, events and
// camera set-up must follow the documented order; and its matrix conversion and inversion must
// give the values worked out by hand.

#include "libs/openvr_manager/ORV_OpenVR_Manager_Exports.h"
#include "libs/openvr_manager/OpenVR_Matrix.h"
#include "libs/openvr_manager/OpenVR_Standin.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <deque>
#include <vector>

#ifndef LV_PROGRAM_LIBS_DIR
#error "LV_PROGRAM_LIBS_DIR must name the folder of the built libraries"
#endif

namespace {

// An unrotated pose; the translation stands in the fourth column of the three rows.
vr::HmdMatrix34_t Transform(float tx, float ty, float tz) {
  return {{{1, 0, 0, tx}, {0, 1, 0, ty}, {0, 0, 1, tz}}};
}

// Plays the runtime's system side: it hands out fixed values, feeds events from a queue the test
// fills, and records what the library asked for.
class FakeSystem : public vr::IVRSystem {
 public:
  void GetRecommendedRenderTargetSize(uint32_t* w, uint32_t* h) override {
    *w = 1512;
    *h = 1680;
  }
  vr::HmdMatrix44_t GetProjectionMatrix(vr::EVREye eye, float nearClip, float farClip) override {
    LastNear = nearClip;
    LastFar = farClip;
    vr::HmdMatrix44_t m{};
    // The eyes get different x scales, so a test notices when left and right are mixed up.
    m.m[0][0] = eye == vr::Eye_Left ? 1.0f : 1.5f;
    m.m[1][1] = 2.0f;
    m.m[2][2] = -farClip / (farClip - nearClip);
    m.m[2][3] = -1.0f;
    m.m[3][2] = -1.0f;
    return m;
  }
  vr::HmdMatrix34_t GetEyeToHeadTransform(vr::EVREye eye) override {
    // The eyes sit 0.032 to either side of the head's centre; the library has to invert this
    // transform to get from head to eye.
    return Transform(eye == vr::Eye_Left ? -0.032f : 0.032f, 0, 0);
  }
  void ResetSeatedZeroPose() override { ++Resets; }
  bool PollNextEvent(vr::VREvent_t* e, uint32_t size) override {
    // The library must pass the size of the event record it was built with, 64 bytes.
    EXPECT_EQ(size, 64u);
    if (Events.empty()) return false;
    *e = vr::VREvent_t{};
    e->eventType = Events.front();
    Events.pop_front();
    return true;
  }
  void AcknowledgeQuit_Exiting() override { ++Acks; }

  std::deque<uint32_t> Events;
  int Acks = 0, Resets = 0;
  float LastNear = 0, LastFar = 0;
};

// Plays the compositor and counts the calls, so tests can check their order and number. It also
// checks the arguments of each submission.
class FakeCompositor : public vr::IVRCompositor {
 public:
  void SetTrackingSpace(vr::ETrackingUniverseOrigin o) override { Origin = o; }
  vr::EVRCompositorError WaitGetPoses(vr::TrackedDevicePose_t* poses, uint32_t count, vr::TrackedDevicePose_t*,
                                      uint32_t) override {
    EXPECT_EQ(count, 64u);
    ++Waits;
    // Only entry 0 is filled, because the headset is tracked device 0. The other entries stay as
    // the caller left them.
    poses[0] = vr::TrackedDevicePose_t{};
    poses[0].mDeviceToAbsoluteTracking = HeadPose;
    poses[0].bPoseIsValid = HeadValid;
    return 0;
  }
  vr::EVRCompositorError Submit(vr::EVREye eye, const vr::Texture_t* t, const vr::VRTextureBounds_t* bounds,
                                vr::EVRSubmitFlags) override {
    // Recorded before the result is chosen, so a refused submission appears in the list too.
    Submitted.push_back(eye);
    EXPECT_EQ(t->eType, vr::TextureType_DirectX12);
    EXPECT_EQ(t->eColorSpace, vr::ColorSpace_Gamma);
    EXPECT_EQ(bounds, nullptr);
    return eye == vr::Eye_Left ? LeftError : 0;
  }
  void PostPresentHandoff() override { ++Handoffs; }

  // Starts as standing, so that finding it seated after Init proves the library set it.
  vr::ETrackingUniverseOrigin Origin = vr::TrackingUniverseStanding;
  vr::HmdMatrix34_t HeadPose = Transform(0, 0, 0);
  bool HeadValid = true;
  int Waits = 0, Handoffs = 0;
  vr::EVRCompositorError LeftError = 0;
  std::vector<vr::EVREye> Submitted;
};

// The runtime table holds plain function pointers, so these functions and the state behind them
// must be static. That state outlives a test, which is why the fixture's SetUp resets it each
// time.
struct FakeRuntime {
  static inline bool HmdPresent = true;
  static inline bool VersionValid = true;
  static inline bool HasCompositor = true;
  static inline int Shutdowns = 0;
  static inline FakeSystem* System = nullptr;
  static inline FakeCompositor* Compositor = nullptr;

  static bool IsHmdPresent() { return HmdPresent; }
  static uint32_t Init(vr::EVRInitError* e, vr::EVRApplicationType type, const char*) {
    *e = type == vr::VRApplication_Scene ? vr::VRInitError_None : vr::VRInitError_Unknown;
    return 1;
  }
  static bool IsVersionValid(const char* v) { return VersionValid && std::string(v) == "IVRSystem_021"; }
  static void* GetInterface(const char* v, vr::EVRInitError*) {
    // The cast to the interface comes before the conversion to void*, because the receiver can
    // only turn the pointer back into that interface type.
    if (std::string(v) == "IVRSystem_021") return static_cast<vr::IVRSystem*>(System);
    if (std::string(v) == "IVRCompositor_024" && HasCompositor) return static_cast<vr::IVRCompositor*>(Compositor);
    return nullptr;
  }
  static void Shutdown() { ++Shutdowns; }
  static constexpr vr::TOpenVRRuntime Runtime{IsHmdPresent, Init, IsVersionValid, GetInterface, Shutdown};
};

class OpenVRWithRuntime : public testing::Test {
 protected:
  void SetUp() override {
    FakeRuntime::HmdPresent = true;
    FakeRuntime::VersionValid = true;
    FakeRuntime::HasCompositor = true;
    FakeRuntime::Shutdowns = 0;
    FakeRuntime::System = &system;
    FakeRuntime::Compositor = &compositor;
    vr::InstallRuntime(&FakeRuntime::Runtime);
  }
  void TearDown() override {
    // Unloading comes first, while the runtime is still installed and the fakes it points to are
    // alive; otherwise the library's state would carry over into the next test.
    ORV_OpenVR_Unload();
    vr::InstallRuntime(nullptr);
  }
  bool Init(uint32_t& w, uint32_t& h) { return ORV_OpenVR_Init(&errorVariable, &w, &h); }

  FakeSystem system;
  FakeCompositor compositor;
  // Init points this at the library's error variable, so it must not be read before the first
  // Init.
  int32_t* errorVariable = nullptr;
};

// Lets tests write matrices row by row, although the storage runs column by column.
TORV_VRMatrix FromRows(const float rows[4][4]) {
  TORV_VRMatrix m{};
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) m.at(r, c) = rows[r][c];
  return m;
}

void ExpectMatrix(const TORV_VRMatrix& m, const float rows[4][4], float tolerance = 1e-5f) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(m.at(r, c), rows[r][c], tolerance) << "row " << r << " col " << c;
}

}  // namespace

TEST(OpenVRBuiltLibrary, WithoutHeadsetInitFailsWith208AndWritesNoSize) {
  // Works on the built shared library and looks its exports up by name, so a missing or renamed
  // export fails here. The signatures are repeated by hand and must match the library's.
  void* handle = dlopen(LV_PROGRAM_LIBS_DIR "/libORV_OpenVR_Manager.so", RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(handle, nullptr) << dlerror();
  auto init = reinterpret_cast<bool (*)(int32_t**, uint32_t*, uint32_t*)>(dlsym(handle, "ORV_OpenVR_Init"));
  auto unload = reinterpret_cast<bool (*)()>(dlsym(handle, "ORV_OpenVR_Unload"));
  auto views = reinterpret_cast<bool (*)(float*, float*, float)>(dlsym(handle, "ORV_OpenVR_GetEyeViewMatrixes"));
  auto submit = reinterpret_cast<uint32_t (*)(void*, void*, void*)>(dlsym(handle, "ORV_OpenVR_CompositorSubmitEyes"));
  auto* error = static_cast<int32_t*>(dlsym(handle, "VRSystem_Error_Initialization"));
  auto* adapter = static_cast<int32_t*>(dlsym(handle, "VRSystem_D3D9AdapterIndex"));
  ASSERT_TRUE(init && unload && views && submit && error && adapter);
  // Before Init the error variable reads 1 and the adapter index -1.
  EXPECT_EQ(*error, 1);
  EXPECT_EQ(*adapter, -1);
  float left[16], right[16];
  EXPECT_FALSE(views(left, right, 0.0f));  // no state record before any initialisation
  int32_t* errorAddress = nullptr;
  // Arbitrary marks that show whether a failed Init wrote to the sizes.
  uint32_t w = 77, h = 88;
  EXPECT_FALSE(init(&errorAddress, &w, &h));
  EXPECT_EQ(errorAddress, error);
  EXPECT_EQ(*error, 208);
  EXPECT_EQ(w, 77u);
  EXPECT_EQ(h, 88u);
  // After a failed initialisation the getters answer true with identity (element 10 negated).
  ASSERT_TRUE(views(left, right, 0.0f));
  // In a 4x4 matrix stored flat, the diagonal lies at 0, 5, 10 and 15, the multiples of 5.
  for (int i = 0; i < 16; ++i) EXPECT_EQ(left[i], i == 10 ? -1.0f : (i % 5 == 0 ? 1.0f : 0.0f)) << i;
  EXPECT_EQ(submit(nullptr, nullptr, nullptr), 0xFFFFFFFFu);
  EXPECT_TRUE(unload());
  // Unloading again with nothing loaded also answers true.
  EXPECT_TRUE(unload());
  dlclose(handle);
}

TEST_F(OpenVRWithRuntime, InitSetsUpOnceAndUnloadStartsAgain) {
  uint32_t w = 0, h = 0;
  ASSERT_TRUE(Init(w, h));
  EXPECT_EQ(*errorVariable, 0);
  EXPECT_EQ(w, 1512u);
  EXPECT_EQ(h, 1680u);
  EXPECT_EQ(compositor.Origin, vr::TrackingUniverseSeated);
  // Init itself waits for poses once; the count shows below whether a second Init did the set-up
  // again.
  EXPECT_EQ(compositor.Waits, 1);
  uint32_t w2 = 5, h2 = 5;
  EXPECT_TRUE(Init(w2, h2));  // already initialised: true at once, no sizes
  EXPECT_EQ(w2, 5u);
  EXPECT_EQ(compositor.Waits, 1);
  EXPECT_TRUE(ORV_OpenVR_Unload());
  EXPECT_EQ(FakeRuntime::Shutdowns, 1);
  // Unload puts the error variable back to its starting value, 1.
  EXPECT_EQ(VRSystem_Error_Initialization, 1);
  ASSERT_TRUE(Init(w2, h2));
  EXPECT_EQ(w2, 1512u);
  EXPECT_EQ(compositor.Waits, 2);
}

TEST_F(OpenVRWithRuntime, InitFailuresKeepTheirCodes) {
  uint32_t w = 0, h = 0;
  FakeRuntime::VersionValid = false;
  EXPECT_FALSE(Init(w, h));
  // The interface version is checked after the runtime has started, so this failure has to shut it
  // down again, yet keeps 105 readable.
  EXPECT_EQ(*errorVariable, 105);
  EXPECT_EQ(FakeRuntime::Shutdowns, 1);
  FakeRuntime::VersionValid = true;
  // A missing compositor goes through the full unload instead. That resets the error code and
  // drops the state record, which is why the getter below answers false.
  FakeRuntime::HasCompositor = false;
  EXPECT_FALSE(Init(w, h));
  EXPECT_EQ(*errorVariable, 1);  // unloaded again
  float m[16];
  EXPECT_FALSE(ORV_OpenVR_GetEyeToHeadMatrixes(m, m));
}

TEST_F(OpenVRWithRuntime, NearAndFarOfAProjectionQueryStayForLaterSetUps) {
  uint32_t w = 0, h = 0;
  FakeRuntime::HmdPresent = false;
  EXPECT_FALSE(Init(w, h));  // leaves the state record
  float left[16], right[16];
  // Works without a headset, because the failed Init left the record in which the two distances
  // are kept.
  ASSERT_TRUE(ORV_OpenVR_GetEyeProjectionMatrixes(left, right, 0.1f, 1000.0f));
  FakeRuntime::HmdPresent = true;
  ASSERT_TRUE(Init(w, h));  // its camera set-up uses the stored distances
  EXPECT_FLOAT_EQ(system.LastNear, 0.1f);
  EXPECT_FLOAT_EQ(system.LastFar, 1000.0f);
  ASSERT_TRUE(ORV_OpenVR_GetEyeProjectionMatrixes(left, right, 0.1f, 1000.0f));
  // Left eye: projection x head-to-eye; the eye sits 0.032 left, so its inverse moves +0.032.
  // Stored element (0,3) = P(0,0) * 0.032; handed out unchanged (row 0 is not negated).
  EXPECT_NEAR(left[12], 1.0f * 0.032f, 1e-6f);
  EXPECT_NEAR(right[12], 1.5f * -0.032f, 1e-6f);
  EXPECT_FLOAT_EQ(left[0], 1.0f);
  EXPECT_FLOAT_EQ(right[0], 1.5f);
}

TEST_F(OpenVRWithRuntime, ViewMatricesAreTheInvertedHeadPoseForBothEyes) {
  uint32_t w = 0, h = 0;
  ASSERT_TRUE(Init(w, h));
  // Changed after Init, so the new pose can only arrive if the view getter fetches poses itself.
  compositor.HeadPose = Transform(1, 2, 3);
  float left[16], right[16];
  ASSERT_TRUE(ORV_OpenVR_GetEyeViewMatrixes(left, right, 0.011f));
  for (int i = 0; i < 16; ++i) EXPECT_EQ(left[i], right[i]) << i;
  // T negates row 2: R = diag(1, 1, -1), t = (1, 2, -3); the inverse has row 2 (0, 0, -1, -3)
  // and translation (-1, -2); the hand-out negates row 2 again.
  EXPECT_FLOAT_EQ(left[12], -1.0f);
  EXPECT_FLOAT_EQ(left[13], -2.0f);
  EXPECT_FLOAT_EQ(left[14], 3.0f);
  EXPECT_FLOAT_EQ(left[10], 1.0f);
  compositor.HeadValid = false;
  compositor.HeadPose = Transform(9, 9, 9);
  ASSERT_TRUE(ORV_OpenVR_GetEyeViewMatrixes(left, right, 0));
  EXPECT_FLOAT_EQ(left[12], -1.0f);  // an invalid pose keeps the previous view
}

TEST_F(OpenVRWithRuntime, FailedLeftSubmissionStopsBeforeTheRightEye) {
  uint32_t w = 0, h = 0;
  ASSERT_TRUE(Init(w, h));
  EXPECT_EQ(ORV_OpenVR_CompositorSubmitEyes(nullptr, nullptr, nullptr), 0u);
  EXPECT_EQ(compositor.Submitted, (std::vector<vr::EVREye>{vr::Eye_Left, vr::Eye_Right}));
  // The handoff comes once per pair, after both eyes, not once for each eye.
  EXPECT_EQ(compositor.Handoffs, 1);
  compositor.Submitted.clear();
  compositor.LeftError = 105;
  EXPECT_EQ(ORV_OpenVR_CompositorSubmitEyes(nullptr, nullptr, nullptr), 105u);
  EXPECT_EQ(compositor.Submitted, std::vector<vr::EVREye>{vr::Eye_Left});
  // Still 1: a failed left eye also skips the handoff.
  EXPECT_EQ(compositor.Handoffs, 1);
  compositor.LeftError = 0;
  // Submitting a single eye does no handoff either.
  EXPECT_EQ(ORV_OpenVR_CompositorSubmitEye_Right(nullptr, nullptr), 0u);
  EXPECT_EQ(compositor.Handoffs, 1);
  ORV_OpenVR_Unload();
  // Without a loaded compositor the answer is all bits set, which keeps it apart from the
  // compositor's own codes.
  EXPECT_EQ(ORV_OpenVR_CompositorSubmitEye_Left(nullptr, nullptr), 0xFFFFFFFFu);
}

TEST_F(OpenVRWithRuntime, QuitEventsAreAcknowledgedByBothEventExports) {
  uint32_t w = 0, h = 0;
  ASSERT_TRUE(Init(w, h));
  // One ordinary event and two quit requests, 700 and 704, so two acknowledgements are expected.
  system.Events = {100, 700, 704};
  // One call empties the whole queue and answers true because it found events; the next call finds
  // none and answers false.
  EXPECT_TRUE(ORV_OpenVR_ProcessMessages());
  EXPECT_EQ(system.Acks, 2);
  EXPECT_FALSE(ORV_OpenVR_ProcessMessages());
  system.Events = {700};
  uint32_t type = 9;
  // This export takes a single event and reports its type. The 9 shows that an empty queue writes
  // 0 and does not leave the old value.
  EXPECT_TRUE(ORV_OpenVR_ProcessMessage(&type));
  EXPECT_EQ(type, 700u);
  EXPECT_EQ(system.Acks, 3);
  EXPECT_FALSE(ORV_OpenVR_ProcessMessage(&type));
  EXPECT_EQ(type, 0u);
  EXPECT_TRUE(ORV_OpenVR_ResetEyeMatrixes());
  EXPECT_EQ(system.Resets, 1);
  EXPECT_TRUE(ORV_OpenVR_UpdateWantedSize(&w, &h));
}

TEST(OpenVRMatrix, ConversionNegatesTheThirdRowAndProductsFollowTheLayout) {
  vr::HmdMatrix34_t m{{{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}}};
  const TORV_VRMatrix t = VRMatrix_FromHmd34(m);
  const float want[4][4] = {{1, 2, 3, 4}, {5, 6, 7, 8}, {-9, -10, -11, -12}, {0, 0, 0, 1}};
  ExpectMatrix(t, want);
  // Row 2, column 3 is index 4 * 3 + 2 = 14, the negated 12.
  EXPECT_EQ(t.m[4 * 3 + 2], -12.0f);  // element (2, 3) lies at index 4c + r
  const float a[4][4] = {{1, 2, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
  const float b[4][4] = {{1, 0, 0, 5}, {0, 1, 0, 6}, {0, 0, 1, 7}, {0, 0, 0, 1}};
  // Element (0, 3) is 1 * 5 + 2 * 6 = 17; with the factors exchanged it would be 5, so the order
  // of the product is tested too.
  const float ab[4][4] = {{1, 2, 0, 17}, {0, 1, 0, 6}, {0, 0, 1, 7}, {0, 0, 0, 1}};
  ExpectMatrix(VRMatrix_Multiply(FromRows(a), FromRows(b)), ab);
}

TEST(OpenVRMatrix, AffineInversionByHand) {
  // Scale x by 2 and translate (2, 3, 4): inverse scales by 0.5 and translates (-1, -3, -4).
  const float m[4][4] = {{2, 0, 0, 2}, {0, 1, 0, 3}, {0, 0, 1, 4}, {0, 0, 0, 1}};
  TORV_VRMatrix t = FromRows(m);
  // The last row is 0, 0, 0, 1, so the affine way applies: the 3x3 part is inverted and the
  // translation is sent through it and negated, x = -(0.5 * 2) = -1.
  VRMatrix_Invert(t);
  const float want[4][4] = {{0.5f, 0, 0, -1}, {0, 1, 0, -3}, {0, 0, 1, -4}, {0, 0, 0, 1}};
  ExpectMatrix(t, want);
  // A singular 3x3 part becomes the identity and the translation is just negated.
  const float singular[4][4] = {{1, 2, 3, 5}, {2, 4, 6, 6}, {0, 0, 0, 7}, {0, 0, 0, 1}};
  TORV_VRMatrix s = FromRows(singular);
  VRMatrix_InvertAffine(s);
  const float wantS[4][4] = {{1, 0, 0, -5}, {0, 1, 0, -6}, {0, 0, 1, -7}, {0, 0, 0, 1}};
  ExpectMatrix(s, wantS);
}

TEST(OpenVRMatrix, GeneralInversionByHandAndSingularFallback) {
  // The lower right block 1, 1, 1, 2 has determinant 1 and the inverse 2, -1, -1, 1; the other two
  // diagonal elements just become 1/2 and 1/4.
  const float m[4][4] = {{2, 0, 0, 0}, {0, 4, 0, 0}, {0, 0, 1, 1}, {0, 0, 1, 2}};
  TORV_VRMatrix t = FromRows(m);
  VRMatrix_Invert(t);  // last row is not 0, 0, 0, 1
  const float want[4][4] = {{0.5f, 0, 0, 0}, {0, 0.25f, 0, 0}, {0, 0, 2, -1}, {0, 0, -1, 1}};
  ExpectMatrix(t, want);
  TORV_VRMatrix product = VRMatrix_Multiply(FromRows(m), t);
  const float identity[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
  ExpectMatrix(product, identity);
  // Two equal rows make the determinant zero. Unlike the affine fallback, which keeps the negated
  // translation, the whole matrix becomes the identity.
  const float singular[4][4] = {{1, 1, 0, 0}, {1, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 2, 0}};
  TORV_VRMatrix s = FromRows(singular);
  VRMatrix_InvertGeneral(s);
  ExpectMatrix(s, identity);
}
