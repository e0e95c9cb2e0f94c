/*
 * Answers an image object's questions from plain public members, so a test sets up a scene by
 * filling maps and flags. An engine hands itself to SetImageObjectEngine on construction, and
 * later calls look up their number in the matching map. Work given to it runs on the caller or on
 * real threads, with counters that tell the two apart. The stereo half works separately: a manager
 * owns one preset and returns it as both the current and the rendered one.
 */
#pragma once
// A visual engine double for image objects: devices by number and a worker pool that runs a
// given number of real threads and waits for all of them.

#include "render/objects/QMT_D3D_Image.h"
#include "render/objects/QMT_Object_Drawer.h"

#include <array>
#include <atomic>
#include <map>
#include <thread>
#include <vector>

namespace lvtest {

class TFakeImageEngine : public IQMT_ImageObjectEngine {
 public:
  TFakeImageEngine() { SetImageObjectEngine(this); }
  // Passes null whichever engine was set last, so of two engines with overlapping lifetimes the
  // first one destroyed withdraws the other as well.
  ~TFakeImageEngine() override { SetImageObjectEngine(nullptr); }

  bool ProgramIsShuttingDown() override { return ShuttingDown; }
  bool DefaultRendertargetSizeOfBackbuffer() override { return DefaultRTOfBackbuffer; }
  void SetObjectDeviceNeedsUpdate(int32_t Address) override { NeedsUpdate.push_back(Address); }
  TLumaVISO_CompleteObjectDeviceStatus* ObjectDeviceStatus(int32_t A) override { return Find(Objects, A); }
  TLumaVISO_CompleteModifierDeviceStatus* ModifierDeviceStatus(int32_t N) override {
    return Find(Modifiers, N);
  }
  TQMT_ImagePixels ModifierImage(int32_t N) override {
    auto it = ModifierImages.find(N);
    return it == ModifierImages.end() ? TQMT_ImagePixels{} : TQMT_ImagePixels::Of(&it->second);
  }
  TLumaVISO_CompleteDuzevDeviceStatus* LightDeviceStatus(int32_t N) override { return Find(Lights, N); }
  // An entry in Lights is enough to count as enabled, whatever its status holds.
  bool LightDeviceEnabled(int32_t N) override { return Lights.count(N) != 0; }
  const TLumaVISO_FogDeviceStatus* FogDeviceStatus(int32_t N) override { return Find(Fogs, N); }
  const TLumaVISO_MaskCoordsDeviceStatus* MaskCoordsDeviceStatus(int32_t N) override { return Find(MaskCoords, N); }
  const TLumaVISO_CompleteSceneDeviceStatus* ObjectDeviceSceneStatus(int32_t A) override {
    return Find(ObjectScenes, A);
  }
  bool CurvilinearProjection() override { return Curvilinear; }
  int32_t PoolThreadsInUse() override { return Threads; }
  // Worker gets no index or range: with Threads = 4 it is called four times at once, so the calls
  // must share out the work among themselves. Each thread holds its own copy of the function
  // object.
  void RunOnPool(const std::function<void()>& Initializer, const std::function<void()>& Worker,
                 bool Parallel) override {
    // Runs once on the calling thread before any worker starts, so workers can rely on what it set
    // up.
    Initializer();
    ++Runs;
    if (!Parallel || Threads <= 1) {
      Worker();
      return;
    }
    ++ParallelRuns;
    std::vector<std::thread> pool;
    for (int32_t i = 0; i < Threads; ++i) pool.emplace_back(Worker);
    // Destroying a joinable std::thread ends the program, and the join also keeps what Worker
    // refers to alive until the last call is done.
    for (std::thread& t : pool) t.join();
  }

  bool ShuttingDown = false, DefaultRTOfBackbuffer = false;
  int32_t Threads = 1;
  // Three calls, one of them on several threads, leave 3 and 1 here.
  std::atomic<int32_t> Runs{0}, ParallelRuns{0};
  std::vector<int32_t> NeedsUpdate;
  std::map<int32_t, TLumaVISO_CompleteObjectDeviceStatus> Objects;
  std::map<int32_t, TLumaVISO_CompleteModifierDeviceStatus> Modifiers;
  std::map<int32_t, QImage> ModifierImages;
  std::map<int32_t, TLumaVISO_CompleteDuzevDeviceStatus> Lights;
  std::map<int32_t, TLumaVISO_FogDeviceStatus> Fogs;
  std::map<int32_t, TLumaVISO_MaskCoordsDeviceStatus> MaskCoords;
  std::map<int32_t, TLumaVISO_CompleteSceneDeviceStatus> ObjectScenes;
  bool Curvilinear = false;

 private:
  // Uses find because operator[] would insert a missing key. The pointer stays valid while other
  // entries are added, until its own entry is erased.
  template <typename M>
  static typename M::mapped_type* Find(M& Map, int32_t K) {
    auto it = Map.find(K);
    return it == Map.end() ? nullptr : &it->second;
  }
};

// Two heads of a stereo preset, the right one with its own offsets.
class TFakePreset : public TQMT_MultiAdapterPresentationConfiguration_PresetView {
 public:
  TFakePreset() {
    Heads[0].EyeType = etStereo3DLeftEye;
    Heads[1].EyeType = etStereo3DRightEye;
    // Must come before the right head's own zoom, which it would otherwise reset to {1, 1}.
    for (auto& h : Heads) h.Offset_ViewZoom = {1, 1};
    Heads[1].Offset_ViewZoom = {2, 3};
    Heads[1].Offset_ViewPlanePosition = {0.25f, -0.5f};
    Heads[1].Offset_CamPosition = {10, 0, 0};
    Heads[1].Offset_CamViewingAngle = 4;
  }
  void ObjectCS_Enter() override {}
  void ObjectCS_Leave() override {}
  int32_t GetAdaptersCount() override { return 2; }
  // Indexes 0 and 1 give a head, while -1 or 2 gives null.
  TQMT_SingleAdapterPresentationConfiguration* GetAdapterConfig(int32_t i) override {
    return i >= 0 && i < 2 ? &Heads[size_t(i)] : nullptr;
  }
  bool Update_Preset() override { return true; }
  void SetSoftedgeCorrectionOffset(float) override {}
  void SetSoftedgeCorrectionOffsetY(float) override {}
  void SetSoftedgeCorrectionOffsetCenterBrightness(int32_t) override {}
  bool CheckFor_RendererReInit_BecauseMultiheadSettingsChanged() override { return false; }
  std::array<TQMT_SingleAdapterPresentationConfiguration, 2> Heads;
};
class TFakeStereoManager : public TQMT_MultiAdapterPresentationConfiguration_Preset_ManagerView {
 public:
  TQMT_MultiAdapterPresentationConfiguration_PresetView* CurrentPreset() override { return &Preset; }
  TQMT_MultiAdapterPresentationConfiguration_PresetView* CurrentPreset_Rendered() override { return &Preset; }
  void IncLastChangeTAG() override {}
  TFakePreset Preset;
};

}  // namespace lvtest
