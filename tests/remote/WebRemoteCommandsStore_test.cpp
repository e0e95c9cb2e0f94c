// The web commands the interactivity commands publish into: the open web server window's store,
// nothing while no window is open.

#include "core/Global_StartupManager_State.h"
#include "remote/Form_ORV_HTTP_Server.h"
#include "remote/WebRemoteCommandsStore.h"
#include "remote/WebRemoteTexts.h"
#include "visual/QMT_InteractivityManagementClasses.h"
#include "visual/QMT_InteractivityManagementClasses_Dataset.h"
#include "visual_tracks/LumaVISO_InteractivityCommands.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

namespace {

class WebRemoteCommandsStore : public testing::Test {
 protected:
  void SetUp() override { FNotRunningBefore = ProgramNotRunning.exchange(false); }
  void TearDown() override {
    SetWebRemoteCommandsManager(nullptr);
    ProgramNotRunning = FNotRunningBefore;
  }
  bool FNotRunningBefore = true;
};

TEST_F(WebRemoteCommandsStore, PublishesIntoTheManagerAndAnswersItsTag) {
  IVisualTracksWebCommands& store = ::WebRemoteCommandsStore();
  store.Access_Enter();
  EXPECT_EQ(store.AddOrUpdateCommandsForObjectByID(QStringLiteral("D[3]"), QStringLiteral("<Command/>"), QString()), 0)
      << "no window: nothing to publish into";
  store.Access_Leave();

  std::atomic<int32_t> tag{40};
  TORVWebCommands_Manager manager(&tag);
  SetWebRemoteCommandsManager(&manager);
  // The interactivity command's own markup, its description holding ' and &.
  TQMT_InteractivityCommandSettingsDataset alpha(ivct_Object_A, DefaultInteractivityValue(ivct_Object_A));
  alpha.SetLimit_Max(0, 0.5f);
  alpha.SetDatasetDescription(QStringLiteral("Tom's R&D"));
  const QString markup = TLumaVISOInteractivitySettingsCommand::DatasetMarkup(alpha);
  store.Access_Enter();
  const int32_t got = store.AddOrUpdateCommandsForObjectByID(QStringLiteral("D[3]"), markup, QStringLiteral("it's <b>"));
  store.Access_Leave();
  EXPECT_EQ(got, 41);
  // Escaped once: "&#39;" and "&amp;", never "&amp;#39;"; the markup's own "<" and "'" as built.
  EXPECT_EQ(manager.WebCommands(),
            QStringLiteral("<ORVWebCommands_Dynamic><ORVWebObject Nr='0'><ID='D[3]'><MediaType=''>"
                           "<Command Type='IA_Object_A'><Description='Tom&#39;s R&amp;D'>"
                           "<Channel='0' Limit_Min='0' Limit_Max='0.5'></Command>"
                           "<Comment_Object=''><Comment_IA='it&#39;s &lt;b&gt;'></ORVWebObject></ORVWebCommands_Dynamic>"));
}

TEST_F(WebRemoteCommandsStore, AWindowGoingAwayWaitsForAPublishingPass) {
  std::atomic<int32_t> tag{0};
  auto manager = std::make_unique<TORVWebCommands_Manager>(&tag);
  SetWebRemoteCommandsManager(manager.get());
  IVisualTracksWebCommands& store = ::WebRemoteCommandsStore();
  store.Access_Enter();
  std::atomic<bool> gone{false};
  std::thread closing([&] {
    SetWebRemoteCommandsManager(nullptr);
    gone = true;
  });
  // The pass still publishes into the manager it entered.
  EXPECT_EQ(store.AddOrUpdateCommandsForObjectByID(QStringLiteral("D[1]"), QStringLiteral("x"), QString()), 1);
  EXPECT_FALSE(gone.load());
  store.Access_Leave();
  closing.join();
  EXPECT_TRUE(gone.load());
  manager.reset();
  store.Access_Enter();
  EXPECT_EQ(store.AddOrUpdateCommandsForObjectByID(QStringLiteral("D[1]"), QStringLiteral("x"), QString()), 0);
  store.Access_Leave();
}

TEST_F(WebRemoteCommandsStore, TheWebServerWindowIsTheStoreWhileItLives) {
  auto w = std::make_unique<TFormORV_HTTP_Server>();
  IVisualTracksWebCommands& store = ::WebRemoteCommandsStore();
  store.Access_Enter();
  EXPECT_GT(store.AddOrUpdateCommandsForObjectByID(QStringLiteral("D[7]"), QStringLiteral("m"), QString()), 0);
  store.Access_Leave();
  EXPECT_TRUE(w->WebCommandsManager().WebCommands().contains(QStringLiteral("D[7]")));
  // An edit of limits makes the clients fetch again: the window's change tag moves on.
  const int32_t tag = w->WebCommandsManager().ChangedTag();
  store.ForceUpdate();
  EXPECT_EQ(w->WebCommandsManager().ChangedTag(), tag + 1);
  // The last window opened is the store; an older one closing leaves it in place.
  auto second = std::make_unique<TFormORV_HTTP_Server>();
  w.reset();
  store.Access_Enter();
  EXPECT_GT(store.AddOrUpdateCommandsForObjectByID(QStringLiteral("D[8]"), QStringLiteral("m"), QString()), 0);
  store.Access_Leave();
  EXPECT_TRUE(second->WebCommandsManager().WebCommands().contains(QStringLiteral("D[8]")));
  second.reset();
  store.ForceUpdate();  // no window: nothing to tell
  store.Access_Enter();
  EXPECT_EQ(store.AddOrUpdateCommandsForObjectByID(QStringLiteral("D[7]"), QStringLiteral("m"), QString()), 0);
  store.Access_Leave();
}

}  // namespace
