// One frame of 300 light devices after a reset, 10,000 fade commands in all, next to its floor:
// a plain loop that finds the same commands with IndexOfLastCommandInPosition (lists fetched
// beforehand) and copies their values. The devices add the class and list lookups, the fades
// from the previous commands and their status bookkeeping.

#include "BenchFloor.h"
#include "core/Global_StartupManager_State.h"
#include "core/Global_SyncThreadAccessManager.h"
#include "playback/GlobalMedia_Manager.h"
#include "project/CommandList_Manager_List.h"
#include "project/CommandList_Manager_Registry.h"
#include "project/CommandList_Manager_Store.h"
#include "project/CommandList_Manager_StoreAccess.h"
#include "render/foundation/QMT_Renderer_Types_Antialiasing.h"
#include "render/foundation/QMT_Renderer_Types_Defaults.h"
#include "timeline/CustomSubTrack_Commands.h"
#include "visual/Custom_Device.h"
#include "visual/LumaVISO_DeviceCommandValues.h"
#include "visual/LumaVISO_DuzevDevice.h"
#include "visual/LumaVISO_Manager.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

constexpr int32_t Devices = 300;
constexpr int64_t Sec = 10'000'000;

QString SlotName(int32_t ID) {
  for (TCustomCommandClass c : RegisteredCommandClasses())
    if (c->CommandClass_GUID() == ID) return c->ClassName();
  return QString();
}

// The object track's classes: their commands make an address used (for the frame below).
TSpurControlClass ObjectTrack() { return NamedClassIdentity(QStringLiteral("TLumaVISOObjectSpurControl")); }

template <int ID, int N>
class TFade;
template <int ID, int N>
class TFadeInfo : public TFadeValuesCommandClassInfoOf<TFade<ID, N>, TCustomSubTrackFadeValuesCommandClassInfo> {
 public:
  using TFadeValuesCommandClassInfoOf<TFade<ID, N>, TCustomSubTrackFadeValuesCommandClassInfo>::TFadeValuesCommandClassInfoOf;
  int32_t CommandClass_GUID() const override { return ID; }
  int32_t MAXAddress() const override { return 299; }
  TSpurControlClass SpurControlClass() const override { return ObjectTrack(); }
  TCustomCommandClass CommandClass() const override { return this; }
};
template <int ID, int N>
class TFade : public TCustomSubTrackFadeValuesCommand {
 public:
  static TCustomCommandClass StaticClass() {
    static const TFadeInfo<ID, N> info(SlotName(ID), TCustomSubTrackFadeValuesCommand::StaticClass());
    return &info;
  }
  int32_t Num_Values() const override { return N; }
  float MinValue(int32_t) const override { return -1e7f; }
  float MaxValue(int32_t) const override { return 1e7f; }
};

TCommandListmanager* g_Store = nullptr;
TCommandListmanager* TheStore() { return g_Store; }

template <class T>
void Place(TCommandListmanager& Store, int32_t Address, int64_t Start, float Value) {
  T* c = TCustomCommand::CreateCommand<T>(&Store);
  c->SetAddress(Address);
  c->SetStartZeit(Start);
  c->SetDauer(Sec);
  for (int32_t i = 0; i < c->Num_Values(); ++i) c->SetValue(i, Value + float(i));
}

void UpdateThreeHundredLights(benchmark::State& State) {
  CreateGlobalSyncThreadAccessManager();
  CommandClassRegistry_InstallClass(TFade<devclass::DuzevFadeColor, 3>::StaticClass());
  CommandClassRegistry_InstallClass(TFade<devclass::DuzevFadePosition, 3>::StaticClass());
  CommandClassRegistry_InstallClass(TFade<devclass::DuzevFadeRotation, 3>::StaticClass());
  CommandClassRegistry_InstallClass(TFade<devclass::DuzevFadeParameters, 27>::StaticClass());
  TCommandListmanager store(nullptr, nullptr);
  {
    const TStoreAccess access(&store, true);
    // 300 addresses x 4 classes x 8 commands = 9,600, plus 400 more on the first 100 addresses.
    for (int32_t a = 0; a < Devices; ++a)
      for (int k = 0; k < (a < 100 ? 9 : 8); ++k) {
        const int64_t at = int64_t(k) * 2 * Sec;
        Place<TFade<devclass::DuzevFadeColor, 3>>(store, a, at, float(k));
        Place<TFade<devclass::DuzevFadePosition, 3>>(store, a, at, float(k));
        Place<TFade<devclass::DuzevFadeRotation, 3>>(store, a, at, float(k));
        Place<TFade<devclass::DuzevFadeParameters, 27>>(store, a, at, float(k));
      }
  }
  g_Store = &store;
  SetVisualDevicesCommandStore(&TheStore);

  std::vector<TDevice_CustomSettings> records(Devices);
  std::vector<TDeviceFrameCounter> counters(Devices);
  std::vector<std::unique_ptr<TLumaVISO_DuzevDevice>> lights;
  for (int32_t a = 0; a < Devices; ++a)
    lights.push_back(std::make_unique<TLumaVISO_DuzevDevice>(a, &records[size_t(a)], &counters[size_t(a)]));

  std::vector<TCommandList*> lists;
  for (int32_t a = 0; a < Devices; ++a)
    for (int32_t id : {devclass::DuzevFadeColor, devclass::DuzevFadePosition, devclass::DuzevFadeRotation,
                       devclass::DuzevFadeParameters})
      lists.push_back(DeviceCommandList(&store, id, a));
  std::vector<float> copied(lists.size() * 27);

  const int64_t position = 7 * Sec + Sec / 2;  // inside the fade of the fourth commands
  {
    const TStoreAccess access(&store, false);
    RunAgainstFloor(
        State,
        [&] {
          for (auto& l : lights) {
            l->Reset_Status();
            l->Reset_Actuals(true);
            benchmark::DoNotOptimize(l->Update_Device(position));
          }
        },
        [&] {
          for (size_t i = 0; i < lists.size(); ++i) {
            auto* c = static_cast<TCustomSubTrackFadeValuesCommand*>(
                lists[i]->GetCommand(lists[i]->IndexOfLastCommandInPosition(position, -1)));
            for (int32_t v = 0; v < c->Num_Values(); ++v) copied[i * 27 + size_t(v)] = c->GetValue(v);
          }
          benchmark::DoNotOptimize(copied.data());
        });
  }
  // Each light stands at its position command's values, as the floor copied them.
  bool same = true;
  for (int32_t a = 0; a < Devices; ++a) {
    const auto& p = lights[size_t(a)]->Status.S.Position;
    const float* c = &copied[(size_t(a) * 4 + 1) * 27];
    same = same && p.x == c[0] && p.y == c[1] && p.z == c[2] && c[0] == 3.0f;
  }
  CheckWork(State, same, "a light does not stand at its commands' values");
  lights.clear();
  SetVisualDevicesCommandStore(nullptr);
  g_Store = nullptr;
  CommandClassRegistry_Init();
}
BENCHMARK(UpdateThreeHundredLights)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

// ---- One prepared frame of the visual engine (300 used addresses, about 10,000 stand-in
// commands) with four frame workers, next to its floor: the same device updates of the same
// devices in a plain loop on one thread. The frame adds the locks, the used list, the draw list,
// its order and the hand-over between the threads.

namespace engine_bench {

constexpr int64_t Sec = 10'000'000;

class TLoad;
class TLoadInfo : public TCommandClassInfoOf<TLoad, TCommandClassInfo> {
 public:
  using TCommandClassInfoOf<TLoad, TCommandClassInfo>::TCommandClassInfoOf;
  int32_t CommandClass_GUID() const override { return devclass::ObjectLoadObject; }
  int32_t MAXAddress() const override { return 299; }
  TSpurControlClass SpurControlClass() const override { return ObjectTrack(); }
  TCustomCommandClass CommandClass() const override { return this; }
};
// A text object: something to show without a picture.
class TLoad : public TCustomCommand, public ILumaVISOObjectLoadObject {
 public:
  static TCustomCommandClass StaticClass() {
    static const TLoadInfo info(SlotName(devclass::ObjectLoadObject), TCustomCommand::StaticClass());
    return &info;
  }
  int64_t PreloadTime() const override { return 0; }
  const std::vector<int32_t>& LoadOnHeadsList() const override { return Heads; }
  std::vector<int32_t> Heads;
  TQMT_MultiheadVisibility MultiheadVisibility() const override { return mvBothEyes; }
  TLumaVISOObjectLayoutType LayoutType() const override { return lvltText; }
  QString ThreeDeeModelFile() const override { return QString(); }
  QString SurfaceFont_Text() const override { return QStringLiteral("text"); }
  QString SurfaceFont_TextSourceFileNameURL() const override { return QString(); }
  void GetTextAndModelValues(TQMT_D3D_ImageValues&) const override {}
  void GetPictureValues(TQMT_D3D_ImageValues&) const override {}
  TLoadObjectStatistics* LoadStatistics() const override { return nullptr; }
  bool HasVideoStream() const override { return false; }
  bool HasAudioStream() const override { return false; }
  TQMT_Bitmap* GetImage(int32_t) const override { return nullptr; }
  bool GetVideoPlayback(int32_t) const override { return false; }
  bool GetRenderTarget(int32_t) const override { return false; }
  int32_t GetRenderTarget_AntialiasingType(int32_t) const override { return 0; }
  int32_t GetTextureFromAnotherObject_Address(int32_t) const override { return 0; }
  int32_t GetImageTextureSize_Index(int32_t) const override { return 0; }
  int32_t GetImageAspectRatioType(int32_t) const override { return 2; }
  float GetImageAspectRatio(int32_t) const override { return 1; }
  float ImageWorldAspectRatio() const override { return 1; }
  float VideoAspectRatio() const override { return 0; }
  QString ShaderFile() const override { return QString(); }
  QString ShaderTechniqueToUse() const override { return QString(); }
  TQMT_ShaderSetParametersStatus ShaderSetParametersStatus() const override { return {}; }
};

TCommandListmanager* g_EngineStore = nullptr;
TCommandListmanager* TheEngineStore() { return g_EngineStore; }

template <class T>
void PlaceFor(TCommandListmanager& Store, int32_t Address, int64_t Start, int64_t Dauer, float Value) {
  T* c = TCustomCommand::CreateCommand<T>(&Store);
  c->SetAddress(Address);
  c->SetStartZeit(Start);
  c->SetDauer(Dauer);
  if constexpr (std::is_base_of_v<TCustomSubTrackFadeValuesCommand, T>)
    for (int32_t i = 0; i < c->Num_Values(); ++i) c->SetValue(i, Value + float(i));
}

// 300 load commands and 300 x 4 x 8 fades (2 s apart, 1 s long), plus 100 x 4 more with
// ExtraForFirstHundred: 10,300 commands. The default status records stay zero here: the timing
// does not depend on their values.
void PlaceThreeHundredObjects(TCommandListmanager& Store, bool ExtraForFirstHundred) {
  using TColour = TFade<devclass::ObjectFadeColorRGB, 3>;
  using TAlpha = TFade<devclass::ObjectFadeColorA, 1>;
  using TPosition = TFade<devclass::ObjectFadePosition, 3>;
  using TScale = TFade<devclass::ObjectFadeScale, 3>;
  for (TCustomCommandClass c : {TLoad::StaticClass(), TColour::StaticClass(), TAlpha::StaticClass(),
                                TPosition::StaticClass(), TScale::StaticClass()})
    CommandClassRegistry_InstallClass(c);
  {
    const TStoreAccess access(&Store, true);
    for (int32_t a = 0; a < 300; ++a) {
      PlaceFor<TLoad>(Store, a, 0, 100 * Sec, 0);
      for (int k = 0; k < (ExtraForFirstHundred && a < 100 ? 9 : 8); ++k) {
        const int64_t at = int64_t(k) * 2 * Sec;
        PlaceFor<TColour>(Store, a, at, Sec, float(k));
        PlaceFor<TAlpha>(Store, a, at, Sec, float(k));
        PlaceFor<TPosition>(Store, a, at, Sec, float(k));
        PlaceFor<TScale>(Store, a, at, Sec, float(k));
      }
    }
  }
}

// A frame as timed, once more, after the floor's loop at the same position: every used object
// stands where the loop put it.
bool FrameMatchesTheLoop(TLumaVISOManager& M, const std::vector<int32_t>& Used) {
  const auto where = [&] {
    std::vector<float> v;
    for (int32_t a : Used) {
      const auto& s = M.ObjectDevice(a)->Status.S;
      v.insert(v.end(), {s.Pos.x, s.Pos.y, s.Pos.z, s.Scale.x, s.Scale.y, s.Scale.z});
    }
    return v;
  };
  const std::vector<float> loop = where();
  // Set off first, so that a frame that placed nothing cannot match.
  for (int32_t a : Used) {
    auto& s = M.ObjectDevice(a)->Status.S;
    s.Pos.x = s.Scale.x = -12345.0f;
  }
  M.DoPrepareScene();
  M.DoFinishedRendering();
  const std::vector<float> frame = where();
  return Used.size() == 300 && loop == frame;
}

void PreparedFrameAgainstOneThreadLoop(benchmark::State& State) {
  ProgramNotRunning = false;
  CreateGlobalSyncThreadAccessManager();
  if (QMT_Renderer_AntialiasingModes.empty()) BuildAntialiasingModes();
  TCommandListmanager store(nullptr, nullptr);
  PlaceThreeHundredObjects(store, true);
  g_EngineStore = &store;
  SetVisualDevicesCommandStore(&TheEngineStore);
  auto transport = std::make_unique<TGlobalMediaManager>(true, false);
  GlobalMediaManager = transport.get();
  auto m = std::make_unique<TLumaVISOManager>();
  m->SetUseMultithreading(true);
  m->SetUseMultithreading_nCoresNOTtoUse(TLumaVISOManager::NumCores() - 4);
  // The first frame takes the used list and resets every address.
  m->DoPrepareScene();
  m->DoFinishedRendering();
  const std::vector<int32_t> used = m->UsedAddresses();
  const int64_t at = m->PlayPosition();  // the frame's position (0 while the output is off)
  RunAgainstFloor(
      State,
      [&] {
        m->DoPrepareScene();
        m->DoFinishedRendering();
      },
      [&] {
        for (int32_t a : used) m->ObjectDevice(a)->Update_Object(at);
        for (int32_t a : used) m->ObjectDevice(a)->Update_DeviceBasics(at);
        for (int32_t a : used) m->ObjectDevice(a)->Update_WorldMatrix(at);
        for (int32_t a : used) m->ObjectDevice(a)->Update_Scene(at, true, false);
        for (int32_t a : used) m->ObjectDevice(a)->Update_Device(at);
        for (int32_t a : used) m->ObjectDevice(a)->Reset_Status(false);
      });
  State.counters["used"] = double(used.size());
  CheckWork(State, FrameMatchesTheLoop(*m, used), "the frame does not place the 300 objects as the loop does");
  m.reset();
  GlobalMediaManager = nullptr;
  transport.reset();
  SetVisualDevicesCommandStore(nullptr);
  g_EngineStore = nullptr;
}

BENCHMARK(PreparedFrameAgainstOneThreadLoop)->UseManualTime()->Unit(benchmark::kMillisecond);

// The render thread hands every frame's position to the engine through the renderer's pointer;
// floor: a bare 64-bit atomic store. 1,000 hand-overs per iteration.
void PlayPositionHandOverAgainstAtomicStore(benchmark::State& State) {
  ProgramNotRunning = false;
  auto m = std::make_unique<TLumaVISOManager>();
  m->SettingsPTR()->Enabled = true;  // the output on, without a device: only the store is measured
  IQMT_RendererVisualEngine* engine = m->Renderer()->FVisualEngine.load();
  std::atomic<int64_t> bare{0};
  int64_t p = 0, handed = 0;
  constexpr int kN = 1000;
  RunAgainstFloor(
      State, [&] { for (int i = 0; i < kN; ++i) engine->SetPlayPosition(p += 400'000); },
      [&] { for (int i = 0; i < kN; ++i) bare.store(p += 400'000); },
      [&] { handed += m->PlayPosition() == p - kN * 400'000LL && bare.load() == p; });
  benchmark::DoNotOptimize(bare.load());
  CheckWork(State, handed == int64_t(State.iterations()), "the engine did not take the last position handed over");
  State.counters["handovers"] = benchmark::Counter(double(State.iterations()) * kN, benchmark::Counter::kIsRate);
  m->SettingsPTR()->Enabled = false;
  m.reset();
}

BENCHMARK(PlayPositionHandOverAgainstAtomicStore)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The same 300 objects while the show plays: every frame 40 ms later, handed over as the render
// thread does, through 16 s of fades; floor: the one-thread loop at the same moving position.
void PlayingFrameAgainstOneThreadLoop(benchmark::State& State) {
  ProgramNotRunning = false;
  CreateGlobalSyncThreadAccessManager();
  if (QMT_Renderer_AntialiasingModes.empty()) BuildAntialiasingModes();
  TCommandListmanager store(nullptr, nullptr);
  PlaceThreeHundredObjects(store, false);
  g_EngineStore = &store;
  SetVisualDevicesCommandStore(&TheEngineStore);
  auto transport = std::make_unique<TGlobalMediaManager>(true, false);
  GlobalMediaManager = transport.get();
  auto m = std::make_unique<TLumaVISOManager>();
  m->SettingsPTR()->Enabled = true;  // takes the positions; no device is made
  m->SetUseMultithreading(true);
  m->SetUseMultithreading_nCoresNOTtoUse(TLumaVISOManager::NumCores() - 4);
  IQMT_RendererVisualEngine* engine = m->Renderer()->FVisualEngine.load();
  m->DoPrepareScene();
  m->DoFinishedRendering();
  const std::vector<int32_t> used = m->UsedAddresses();
  constexpr int64_t kFrame = 400'000;  // 40 ms
  int64_t enginePos = 0, loopPos = 0;
  auto next = [&](int64_t& P) { return P = (P + kFrame) % (16 * Sec); };
  RunAgainstFloor(
      State,
      [&] {
        engine->SetPlayPosition(next(enginePos));
        m->DoPrepareScene();
        m->DoFinishedRendering();
      },
      [&] {
        const int64_t at = next(loopPos);
        for (int32_t a : used) m->ObjectDevice(a)->Update_Object(at);
        for (int32_t a : used) m->ObjectDevice(a)->Update_DeviceBasics(at);
        for (int32_t a : used) m->ObjectDevice(a)->Update_WorldMatrix(at);
        for (int32_t a : used) m->ObjectDevice(a)->Update_Scene(at, true, false);
        for (int32_t a : used) m->ObjectDevice(a)->Update_Device(at);
        for (int32_t a : used) m->ObjectDevice(a)->Reset_Status(false);
      });
  State.counters["used"] = double(used.size());
  State.counters["position_moved"] = double(m->PlayPosition() != 0);
  CheckWork(State, m->PlayPosition() != 0, "the played frames took no position");
  CheckWork(State, FrameMatchesTheLoop(*m, used), "the frame does not place the 300 objects as the loop does");
  m->SettingsPTR()->Enabled = false;
  m.reset();
  GlobalMediaManager = nullptr;
  transport.reset();
  SetVisualDevicesCommandStore(nullptr);
  g_EngineStore = nullptr;
}

BENCHMARK(PlayingFrameAgainstOneThreadLoop)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace engine_bench
