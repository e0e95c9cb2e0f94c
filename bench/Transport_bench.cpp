// The transport's hot paths: reading the play position (the render thread once per frame, the
// mixer once per block, any thread) and one idle step of the main thread with 300 devices of
// each kind behind the visual engine.

#include "BenchFloor.h"
#include "BenchRunner.h"

#include "playback/GlobalMedia_Manager.h"
#include "playback/GlobalMedia_Manager_Interfaces.h"

#include <benchmark/benchmark.h>

#include <array>
#include <memory>

namespace {

// Stands in for the wave mixer with no sound device behind it: positions read as 0, the rate as
// 1.0 and the volume as 100 whatever is set. Only the status and the settings are stored and given
// back.
struct BenchMixer : IGMM_WaveMixer {
  TWaveMixerSettings S;
  TMediaStatus St = msStopped;
  bool PlaybackRate_Set_OK() const override { return false; }
  int64_t PlayPosition() override { return 0; }
  void SetPlayPosition(int64_t) override {}
  int64_t UpdatePlayposition() override { return 0; }
  void SetStatus(TMediaStatus V) override { St = V; }
  // The set and the wanted status both come from St, so a status change takes effect at once and
  // the transport never finds this mixer with one still pending.
  TMediaStatus Status_Set() const override { return St; }
  TMediaStatus Status_Wanted() const override { return St; }
  void SetPlaybackRate(double) override {}
  double PlaybackRate() const override { return 1.0; }
  void ReleaseSoundDevices() override {}
  void CheckInitialize() override {}
  void IdleAction(int64_t) override {}
  void CalcGetPlayPositionFrequency() override {}
  void ForceStreamsUpdate() override {}
  const TWaveMixerSettings& Settings() const override { return S; }
  void SetSettings(const TWaveMixerSettings& V) override { S = V; }
  void SaveValues(TSectionItemDatei&) override {}
  void LoadValues(TSectionItemDatei&) override {}
  int32_t Volume() const override { return 100; }
  void SetVolume(int32_t) override {}
};

// A device that takes its state from the play position, as the visual devices do each pass.
struct BenchDevice : IGMM_ObjectDevice, IGMM_ModifierDevice {
  // The last position handed over by an update of either role. BM_IdleStep_300Devices presets it
  // to -1 to tell a device that was reached from one that was not.
  int64_t Seen = 0;
  void Reset_StatusCalledForThisFrame() override {}
  void SetNeedsUpdate_Device(bool) override {}
  void SetNeedsUpdate_Object(bool) override {}
  void Update_Device(int64_t P) override { Seen = P; }
  void Reset_Status(bool) override {}
  void Reset_Actuals(bool) override {}
  void SetNeedsUpdate_SetParameters(bool) override {}
  void SetNeedsUpdate_CompleteStatus(bool) override {}
  void Update_Object(int64_t P) override { Seen = P; }
  void Update_DeviceBasics(int64_t P) override { Seen = P; }
  void Update_Image(int64_t P, bool) override { Seen = P; }
  IGMM_LoadObjectCommand* Actual_LoadObjectCommand() override { return nullptr; }
  void Update_ModifierImageFile(int64_t P, bool) override { Seen = P; }
  IGMM_LoadObjectCommand* Actual_ModifierLoadImageCommand() override { return nullptr; }
};

// A scene device must implement both Update_Device overloads; they record the position alike and
// the flag is ignored.
struct BenchScene : IGMM_SceneDevice {
  int64_t Seen = 0;
  void Reset_StatusCalledForThisFrame() override {}
  void SetNeedsUpdate_Device(bool) override {}
  void SetNeedsUpdate_Object(bool) override {}
  void Update_Device(int64_t P) override { Seen = P; }
  void Update_Device(int64_t P, bool) override { Seen = P; }
};

// The visual engine reduced to its devices. Objects are what the idle step updates and the
// benchmark checks. Others stand behind the mask, modifier, Duzev and fog getters together, so
// updates made through those never touch the Seen values under test.
struct BenchVisual : IGMM_LumaVISOManager {
  // Null until BenchTransport's constructor sets it. IdleAction uses it without a check, so no
  // idle step may run before that.
  TGlobalMediaManager* Transport = nullptr;
  std::array<BenchDevice, LumaVISO_NumAddresses> Objects, Others;
  std::array<BenchScene, LumaVISO_NumAddresses> Scenes;
  void SetPlayPosition(int64_t) override {}
  void SetStatus(TMediaStatus) override {}
  // Each pass every object device reads the position and updates.
  void IdleAction(QObject*, int64_t) override {
    // Read once per pass, not once per device: the clock runs on during the loop, and the
    // benchmark's check expects all object devices to hold the same position.
    const int64_t p = Transport->GetPlayPosition();
    for (BenchDevice& d : Objects) d.Update_Device(p);
  }
  void Finished_Initialization() override {}
  void Before_ShutDown() override {}
  bool BeginGlobalFreezeScreenIfEnabled() override { return false; }
  void GetSettings(TLumaVISOManagerSettings&) override {}
  void SetSettings(const TLumaVISOManagerSettings&) override {}
  void SaveValues(TSectionItemDatei&) override {}
  void LoadValues(TSectionItemDatei&) override {}
  bool FullScreen() const override { return false; }
  // A is used as an index without a range check here and in the getters below, so it must lie
  // between 0 and LumaVISO_NumAddresses - 1.
  IGMM_ObjectDevice* GetLumaVISO_ObjectDevice(int32_t A) override { return &Objects[size_t(A)]; }
  // BenchDevice has two device interfaces as bases; the cast fixes the one through which the
  // IGMM_Device is reached.
  IGMM_Device* GetLumaVISO_MaskCoordsDevice(int32_t A) override { return static_cast<IGMM_ObjectDevice*>(&Others[size_t(A)]); }
  IGMM_ModifierDevice* GetLumaVISO_ModifierDevice(int32_t A) override { return &Others[size_t(A)]; }
  IGMM_SceneDevice* GetLumaVISO_SceneDevice(int32_t A) override { return &Scenes[size_t(A)]; }
  IGMM_Device* GetLumaVISO_DuzevDevice(int32_t A) override { return static_cast<IGMM_ObjectDevice*>(&Others[size_t(A)]); }
  IGMM_Device* GetLumaVISO_FogDevice(int32_t A) override { return static_cast<IGMM_ObjectDevice*>(&Others[size_t(A)]); }
  IGMM_ObjectDevice* Actually_Selected_ObjectDevice() override { return nullptr; }
};

// Supplies the transport's parts. Only the mixer and the visual engine exist; the other managers
// are null, so their work is not in the measured times.
struct BenchFactory : IGMM_SubManagerFactory {
  BenchVisual* Visual = nullptr;
  IGMM_AudioEngineManager* CreateAudioEngineManager() override { return nullptr; }
  IGMM_WaveMixer* CreateWaveMixer(IGMM_AudioEngineManager*) override { return new BenchMixer(); }
  IGMM_PComManager* CreatePComManager(std::function<void()>) override { return nullptr; }
  IGMM_ControlManager* CreateControlManager() override { return nullptr; }
  IGMM_DMXManager* CreateDMXManager() override { return nullptr; }
  // Keeps a second pointer to the engine it returns, through which BenchTransport and the
  // benchmarks reach the devices. Another call would redirect Visual to the newer engine.
  IGMM_LumaVISOManager* CreateLumaVISOManager() override { return Visual = new BenchVisual(); }
  IGMM_CaptureInputCommandsManager* CreateCaptureInputCommandsManager() override { return nullptr; }
  bool LumaVISOManager_CheckSystemSettings(QString&) override { return true; }
};

struct BenchStore : IGMM_CommandListManager {
  void IdleAction(int64_t) override {}
  // Entering succeeds at once without taking a lock or writing to the counter passed in, so no
  // waiting for the command store enters the timings.
  bool Enter_CS_CommandListManager(bool, int32_t&, uint32_t) override { return true; }
  void Leave_CS_CommandListManager(bool, int32_t&) override {}
  int32_t GetSelectedCommandsCount() override { return 0; }
  bool GetSelectedCommand(int32_t, int32_t&, IGMM_SpurControlClass*&) override { return false; }
};

struct BenchProject : IGMM_MehrSpurProjekt {
  BenchStore Store;
  // In the units of Timeline_bench.cpp, where a second is 10,000,000, this is 3,600 seconds, or
  // one hour.
  int64_t ProjektLength() const override { return 36'000'000'000; }
  void SetProjektLength(int64_t) override {}
  bool FileDirty() const override { return false; }
  void SetFileDirty(bool) override {}
  QString ProjektDateiName() const override { return QString(); }
  bool IsLoadingCommands() const override { return false; }
  IGMM_CommandListManager* CommandListManager() override { return &Store; }
};

// Holds the project by value, and the project its store, so the pointers handed out stay valid as
// long as this control lives.
struct BenchControl : IGMM_MehrSpurControl {
  BenchProject Project;
  IGMM_MehrSpurProjekt* MehrSpurProjekt() override { return &Project; }
  int64_t Locator() const override { return 0; }
  void SetLocator(int64_t) override {}
  int32_t SpurBearbeitungsModus() const override { return 0; }
  void SetSpurBearbeitungsModus(int32_t) override {}
  TCustomProjektSettingsClass* ProjektSettings() override { return nullptr; }
  void SetMerker_Actually_Selected_ObjectDevice(IGMM_ObjectDevice*) override {}
};

// A playing transport on the PC clock with its devices; the timer loop is not started.
struct BenchTransport {
  // The order matters. The factory is registered before the transport is built, because
  // Factory.Visual is filled during that construction and dereferenced right after it. Playing
  // starts last, when the clock source is chosen and the project is attached.
  BenchTransport() {
    SetGMMSubManagerFactory(&Factory);
    ProgramNotRunning = false;
    ProgramStarted = true;
    Transport = std::make_unique<TGlobalMediaManager>(true, false);
    GlobalMediaManager = Transport.get();
    Factory.Visual->Transport = Transport.get();
    Transport->SetSyncMode(SyncTo_PCClock);
    Transport->AssignMehrSpurControl(&Control);
    Transport->SetStatus(msPlaying);
  }
  // The transport goes first, while the factory, the control and the global pointer it may still
  // use are in place; only then are the global references cleared.
  ~BenchTransport() {
    Transport.reset();
    GlobalMediaManager = nullptr;
    SetGMMSubManagerFactory(nullptr);
  }
  // Factory and Control are declared before Transport, so they are built before it and outlive it.
  BenchFactory Factory;
  BenchControl Control;
  std::unique_ptr<TGlobalMediaManager> Transport;
};

BenchTransport* g_Bench = nullptr;

void BM_CS_GetPlayPosition(benchmark::State& State) {
  if (State.thread_index() == 0 && !g_Bench) g_Bench = new BenchTransport();
  // Readers share the position lock, as the render, mixer and main threads do.
  const int64_t before = g_Bench->Transport->GetPlayPosition();
  // DoNotOptimize keeps the compiler from dropping a read whose result is otherwise unused.
  for (auto _ : State) benchmark::DoNotOptimize(g_Bench->Transport->GetPlayPosition());
  // A playing transport's position never goes back.
  const int64_t later = g_Bench->Transport->GetPlayPosition();
  // Each thread compares its own two readings. Equal values pass, since a short run may end before
  // the position moves on.
  CheckWork(State, g_Bench->Transport->Status() == msPlaying && before >= 0 && later >= before,
            "the playing transport's position went back");
  State.SetItemsProcessed(State.iterations());
}
// Real time is used so that waiting for the lock counts: a blocked thread uses hardly any CPU
// time, and the four-thread run would otherwise look cheaper than it is.
BENCHMARK(BM_CS_GetPlayPosition)->Threads(1)->Threads(4)->UseRealTime();

void BM_IdleStep_300Devices(benchmark::State& State) {
  BenchTransport bench;
  int64_t idleTime = 0;
  // Positions start at 0, so -1 can only mean that no update arrived. If one device kept -1 while
  // the others held 5000, the check below would fail.
  for (BenchDevice& d : bench.Factory.Visual->Objects) d.Seen = -1;
  // The idle time rises by one per step (1, 2, 3 and so on), so no two steps carry the same time.
  for (auto _ : State) bench.Transport->IdleAction(nullptr, ++idleTime);
  // The step reached every object device with one position.
  bool reached = true;
  for (const BenchDevice& d : bench.Factory.Visual->Objects)
    reached = reached && d.Seen >= 0 && d.Seen == bench.Factory.Visual->Objects[0].Seen;
  CheckWork(State, reached, "an idle step did not reach every device");
  State.SetItemsProcessed(State.iterations());
}
BENCHMARK(BM_IdleStep_300Devices);

// Measures switching device updates off and on again; one item is the pair. Each switch-on follows
// a switch-off, so it is a real change of the setting. The check looks at the final flag only, not
// at what the devices received.
void BM_DeviceRefresh_300Addresses(benchmark::State& State) {
  BenchTransport bench;
  for (auto _ : State) {
    bench.Transport->SetUpdateDevices(false);
    bench.Transport->SetUpdateDevices(true);
  }
  CheckWork(State, bench.Transport->UpdateDevices(), "the devices were left without updates");
  State.SetItemsProcessed(State.iterations());
}
BENCHMARK(BM_DeviceRefresh_300Addresses);

}  // namespace

// No QApplication is created, unlike in Timeline_bench.cpp: the control is a plain stub instead of
// a widget, and the benchmarks call IdleAction directly rather than through an event loop.
int main(int argc, char** argv) { return RunBenchmarks(argc, argv); }
