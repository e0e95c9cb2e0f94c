// The object device evaluates the interactivity-settings commands of its address every frame:
// the limits reach its live-input values, its web entry and the web commands, and a web refresh
// on another thread never deadlocks with the frames.

#include "OneAddressDevices.h"
#include "VisualTracksTestSupport.h"

#include "visual/Custom_Device.h"
#include "visual/LumaVISO_MaskCoordsDevice.h"
#include "visual/LumaVISO_ObjectDevice.h"
#include "visual/QMT_InteractivityManagementClasses.h"
#include "visual_tracks/LumaVISO_InteractivityCommands.h"
#include "visual_tracks/LumaVISO_WebCommands.h"
#include "project/CommandList_Manager_StoreAccess.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <mutex>
#include <thread>

using namespace vttest;

namespace {

using TIA = TLumaVISOInteractivitySettingsCommand;

// The hook takes a plain function, which cannot carry a fixture pointer, so the current store is
// passed through this variable. SetUp fills it and TearDown clears it.
TCommandListmanager* gStore = nullptr;
TCommandListmanager* TheStore() { return gStore; }

// A web commands store with a real lock, recording what is published.
class TWebRecorder final : public IVisualTracksWebCommands {
 public:
  struct TEntry {
    QString ID, Commands, Comment;
  };
  // Depth is changed only while the lock is held, so it needs no protection of its own. The mutex
  // is recursive, so a nested entry on one thread would not block but would show as a depth of 2
  // when something is published.
  void Access_Enter() override {
    Lock.lock();
    ++Depth;
  }
  void Access_Leave() override {
    --Depth;
    Lock.unlock();
  }
  int32_t AddOrUpdateCommandsForObjectByID(const QString& ID, const QString& C, const QString& Comment) override {
    EXPECT_EQ(Depth, 1) << "published outside the store's access";
    Published.push_back({ID, C, Comment});
    // The result grows with every publication and starts at 101, so it differs for each one and
    // can never be mistaken for the 0 a device holds after its reset.
    return int32_t(Published.size()) + 100;
  }
  std::recursive_mutex Lock;
  int Depth = 0;
  std::vector<TEntry> Published;
};

// The live-input values of the address's devices.
class TValuesOf final : public IInteractivityValueLookup {
 public:
  explicit TValuesOf(TOneAddress& D) : FD(D) {}
  // Kinds for the object come from the object device and kinds for masks from the mask device.
  // Another address or an unlisted kind gives null, so settings cannot reach a device by accident.
  TQMT_InteractivityValueClass* FindInteractivityValue(TQMT_InteractivityValueClassType Kind, int32_t A) override {
    if (A != FD.Address) return nullptr;
    TLumaVISO_ObjectDevice& o = FD.Object;
    switch (Kind) {
      case ivct_Object_RGB: return &o.InteractivityValue_RGB();
      case ivct_Object_A: return &o.InteractivityValue_A();
      case ivct_Object_Position: return &o.InteractivityValue_Position();
      case ivct_Object_Rotation: return &o.InteractivityValue_Rotation();
      case ivct_Object_Scaling: return &o.InteractivityValue_Scaling();
      case ivct_Shader: return &o.InteractivityValue_Shader();
      case ivct_Mask_Position: return &FD.Masks.InteractivityValue_Position();
      case ivct_Mask_Rotation: return &FD.Masks.InteractivityValue_Rotation();
      case ivct_Mask_Scaling: return &FD.Masks.InteractivityValue_Scaling();
      default: return nullptr;
    }
  }

 private:
  TOneAddress& FD;
};

class ObjectDeviceInteractivity : public VisualStore {
 protected:
  void SetUp() override {
    VisualStore::SetUp();
    InstallVisualTracksHooks();
    gStore = Store.get();
    SetVisualDevicesCommandStore(&TheStore);
    SetVisualTracksWebCommands(&Web);
  }
  // The devices a test declares in its body are already destroyed here, so the hooks pointing to
  // them are cleared first. The command store hook goes before the store itself.
  void TearDown() override {
    SetVisualTracksWebCommands(nullptr);
    SetInteractivityValueLookup(nullptr);
    SetVisualTracksObjectDevices(nullptr);
    SetVisualDevicesCommandStore(nullptr);
    gStore = nullptr;
    VisualStore::TearDown();
  }
  // Only references and pointers are stored, so both arguments must live until the last frame of
  // the test has run.
  void Wire(TOneAddress& D, TCommandsSide& C) {
    Values = std::make_unique<TValuesOf>(D);
    SetInteractivityValueLookup(Values.get());
    SetVisualTracksObjectDevices(&C);
  }
  // One frame of the address at Position, as the engine's frame preparation runs it.
  void Frame(TOneAddress& D, int64_t Position) {
    // Update_Object is preceded by this request for a complete update, and Reset_Status closes the
    // frame. Keeping that order lets each call stand for one whole frame.
    D.Object.NeedsUpdate_CompleteStatus = true;
    {
      // The shared store access covers just the evaluation of the commands and is given back
      // before the status is reset.
      TStoreAccess read(Store.get(), false);
      ASSERT_TRUE(read.Held());
      D.Object.Update_Object(Position);
    }
    D.Object.Reset_Status(false);
  }
  // The server call fills five outputs; the others are needed only as places to write to.
  QString WebCommandsOf(TLumaVISO_ObjectDevice& O) {
    bool inList = false;
    QString id, media, commands, comment;
    O.ORV_WEB_Server_GetData(inList, id, media, commands, comment);
    return commands;
  }
  TWebRecorder Web;
  std::unique_ptr<TValuesOf> Values;
};

// The positions run from before the command, at 1 s, into its span of 2 to 6 s, so each frame
// shows a different stage of the evaluation.
TEST_F(ObjectDeviceInteractivity, EachFrameTurnsTheCommandIntoLimitsAndPublishesOnlyChanges) {
  Object(3, 0, 20 * Sec);
  auto* ia = Make<TIA>(3, 2 * Sec, 4 * Sec);
  Edit([&] {
    ia->GetDataSet(1)->SetLimit_Max(0, 0.25f);  // alpha
    ia->GetDataSet(4)->SetSpeed(7.0f);          // rotation
    ia->GetDataSet(7)->SetSpeed(2.0f);          // mask rotation
    ia->GetDataSet(4)->SetCalculationType(ivcalcType_Linear);
    ia->SetComment(QStringLiteral("stage left"));
  });
  TOneAddress devices(3);
  TCommandsSide side(devices);
  Wire(devices, side);

  Frame(devices, Sec);
  Frame(devices, Sec);
  // The loop accepts any number of publications, even none, but each one made before the command
  // starts must name this object and carry no markup.
  for (const TWebRecorder::TEntry& e : Web.Published) {
    EXPECT_EQ(e.ID, QStringLiteral("D[3]"));
    EXPECT_EQ(e.Commands, QString()) << "before the command: empty markup";
  }

  Frame(devices, 3 * Sec);
  ASSERT_GE(Web.Published.size(), 2u);
  // Only the alpha limit appears in the markup. The speeds and the calculation type were changed
  // too, but they reach the devices' values and are not published.
  const QString markup = QStringLiteral("<Command Type='IA_Object_A'><Channel='0' Limit_Min='0' Limit_Max='0.25'></Command>");
  EXPECT_EQ(Web.Published.back().Commands, markup);
  EXPECT_EQ(Web.Published.back().Comment, QStringLiteral("stage left"));
  // The tag is the number returned by the latest publication: after two of them it is 102. An
  // older tag would mean that the device missed the last result.
  EXPECT_EQ(devices.Object.Actual_InteractivityLimitsWebCommandsTag(), int32_t(Web.Published.size()) + 100);
  EXPECT_EQ(WebCommandsOf(devices.Object), markup) << "the device's web entry holds the markup";
  // In these values index 5 shows the maximum set for channel 0 and index 3 the speed. The mask's
  // speed of 2 must arrive at the mask device and not overwrite the object's 7.
  EXPECT_FLOAT_EQ(devices.Object.InteractivityValue_A().AValue(5), 0.25f);
  EXPECT_FLOAT_EQ(devices.Object.InteractivityValue_Rotation().AValue(3), 7.0f);
  EXPECT_EQ(devices.Object.InteractivityValue_Rotation().CalculationType(), ivcalcType_Linear);
  EXPECT_FLOAT_EQ(devices.Masks.InteractivityValue_Rotation().AValue(3), 2.0f);
  EXPECT_EQ(Web.Depth, 0);

  // Later frames within the same command publish nothing more.
  const size_t published = Web.Published.size();
  Frame(devices, 4 * Sec);
  Frame(devices, 5 * Sec);
  EXPECT_EQ(Web.Published.size(), published);

  // Forgetting the address's commands makes the next frame publish again.
  devices.Object.Reset_Actuals(false);
  // A tag of 0 means that nothing is known to be published. The next frame uses the same position
  // as the last one, so only this reset can cause the new publication.
  EXPECT_EQ(devices.Object.Actual_InteractivityLimitsWebCommandsTag(), 0);
  Frame(devices, 5 * Sec);
  EXPECT_GT(Web.Published.size(), published);
}

TEST_F(ObjectDeviceInteractivity, WithoutTheCommandsFolderTheValuesKeepTheirSettings) {
  Object(3, 0, 20 * Sec);
  auto* ia = Make<TIA>(3, 0, 4 * Sec);
  Edit([&] { ia->GetDataSet(1)->SetLimit_Max(0, 0.25f); });
  TOneAddress devices(3);
  TCommandsSide side(devices);
  Wire(devices, side);
  // The value is read after wiring and before the frame, so the comparison below does not depend
  // on what the default is.
  const float before = devices.Object.InteractivityValue_A().AValue(5);
  SetVisualInteractivityLimits(nullptr);
  Frame(devices, Sec);
  EXPECT_TRUE(Web.Published.empty());
  EXPECT_FLOAT_EQ(devices.Object.InteractivityValue_A().AValue(5), before);
  // The null set above is global to the process, so the regular hooks are put back for whatever
  // runs next.
  InstallVisualTracksHooks();
}

// The web server's refresh takes the web commands' lock and then the engine's used-devices lock;
// the frames take the used-devices lock only to list the devices, never while publishing.
TEST_F(ObjectDeviceInteractivity, AWebRefreshOnAnotherThreadNeverDeadlocksWithTheFrames) {
  Object(3, 0, 200 * Sec);
  for (int64_t s = 0; s < 200; s += 2) {
    auto* ia = Make<TIA>(3, s * Sec, Sec);
    // The limits run from 0.01 at 0 s to 1.0 at 198 s in 100 commands, all different. Equal
    // neighbours could be taken for no change and would weaken the count at the end.
    Edit([&] { ia->GetDataSet(1)->SetLimit_Max(0, float(s) / 200.0f + 0.01f); });
  }
  TOneAddress devices(3);
  TCommandsSide side(devices);
  Wire(devices, side);
  // This mutex plays the engine's used-devices lock, so the test can reproduce the order in which
  // the two threads take their locks.
  std::recursive_mutex usedDevices;
  std::atomic<bool> stop{false};
  std::atomic<int32_t> refreshes{0};
  auto refresh = std::async(std::launch::async, [&] {
    while (!stop.load()) {
      // The refresh holds the web lock while it waits for the used-devices lock. A frame that
      // published while holding the latter would take them in the opposite order, and both threads
      // would wait forever.
      Web.Access_Enter();
      {
        std::lock_guard used(usedDevices);
        WebCommandsOf(devices.Object);
      }
      Web.Access_Leave();
      refreshes.fetch_add(1);
      std::this_thread::yield();
    }
  });
  auto frames = std::async(std::launch::async, [&] {
    // The frames start once the refresh runs, so the two overlap however the threads are scheduled.
    while (refreshes.load() == 0) std::this_thread::yield();
    for (int64_t s = 0; s < 200; ++s) {
      { std::lock_guard used(usedDevices); }
      // Half a second into each second, frames fall alternately inside a command and into the gap
      // behind it: 0.5 s is in the first command, 1.5 s in no command.
      Frame(devices, s * Sec + Sec / 2);
    }
  });
  const bool finished = frames.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
  // The flag must be set before waiting for the refresh, whose loop ends on nothing else.
  stop = true;
  if (!finished || refresh.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
    std::fprintf(stderr, "object device frames and the web refresh deadlocked\n");
    // A future from std::async waits for its thread when destroyed, so returning from a deadlocked
    // test would hang the whole run. Aborting ends it with the message above.
    std::abort();
  }
  EXPECT_GT(refreshes.load(), 0);
  EXPECT_GE(Web.Published.size(), 99u) << "every command publishes its limits once";
}

}  // namespace
