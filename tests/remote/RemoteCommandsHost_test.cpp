// The installed host on a real transport whose control manager is the timeline's, over a
// store of control commands: the ID jump, the position steps and the run state.

#include "project/CommandList_Manager_Command.h"
#include "project/CommandList_Manager_Store.h"
#include "project/CommandList_Manager_StoreAccess.h"
#include "core/Global_SyncThreadAccessManager.h"
#include "playback/GlobalMedia_Fakes.h"
#include "playback/GlobalMedia_Manager_ProjectAdapter.h"
#include "playback/GlobalMedia_Manager_TimelineAdapter.h"
#include "remote/QMT_RemoteCommands_Manager.h"

using namespace gmmtest;

namespace {

// Runs remote commands through the installed host against a real transport and a real store of
// control commands. The store is reached through an adapter that the fake project hands out, and
// the transport gets its control manager from TimelineFactory. A command such as the ID jump
// therefore searches the store and moves the transport's play position, which the tests read back.
// Positions count ten million units to the second.
constexpr int64_t Sec = 10'000'000;

struct TimelineFactory : FakeFactory {
  IGMM_ControlManager* CreateControlManager() override { return new TGMMControlManager(); }
};

struct StoreProject : FakeProject {
  TGMMCommandListManagerAdapter* Adapter = nullptr;
  IGMM_CommandListManager* CommandListManager() override { return Adapter; }
};

// The path from transport to store: the bound control returns Shown, and Shown returns the adapter
// over the store. Adapter must be set before the control is assigned.
struct StoreControl : FakeControl {
  StoreProject Shown;
  IGMM_MehrSpurProjekt* MehrSpurProjekt() override { return &Shown; }
};

class RemoteHost : public GlobalMediaTest {
 protected:
  void SetUp() override {
    CreateGlobalSyncThreadAccessManager();
    Store = std::make_unique<TCommandListmanager>(nullptr, nullptr);
    Adapter = std::make_unique<TGMMCommandListManagerAdapter>(Store.get());
    Bound.Shown.Adapter = Adapter.get();
    GlobalMediaTest::Build(false);
    // Made anew so that its control manager is the timeline's.
    T.reset();
    // The factory has to be in place before the manager is constructed, or its control manager
    // would come from the earlier factory.
    SetGMMSubManagerFactory(&Timeline);
    T = std::make_unique<TGlobalMediaManager>(true, false);
    GlobalMediaManager = T.get();
    T->SetSyncMode(SyncTo_PCClock);
    T->AssignMehrSpurControl(&Bound);
    InstallRemoteHooks();
    M = std::make_unique<TQMT_RemoteCommands_Manager>();
  }
  void TearDown() override {
    // Taken down against the order of building: the command manager before the hooks, the
    // transport before the adapter, and the adapter before the store it points to.
    M.reset();
    RemoveRemoteHooks();
    TearDownTransport();
    Adapter.reset();
    Store.reset();
    g_Log.reset();
  }
  void Control(int64_t Start, const QString& ID) {
    // Access to the store is held until the function returns, which covers both creating the
    // command and filling it in.
    TStoreAccess edit(Store.get(), true);
    ASSERT_TRUE(edit.Held());
    auto* c = TCustomCommand::CreateCommand<TControlCommand>(Store.get());
    c->SetAddress(0);
    c->SetStartZeit(Start);
    c->SetID(ID);
  }
  bool Run(const QString& Text) { return M->ExecuteCommand(Text, nullptr, false, false); }

  TimelineFactory Timeline;
  std::unique_ptr<TCommandListmanager> Store;
  std::unique_ptr<TGMMCommandListManagerAdapter> Adapter;
  StoreControl Bound;
  std::unique_ptr<TQMT_RemoteCommands_Manager> M;
};

TEST_F(RemoteHost, GotoInputIDJumpsToThatControlCommand) {
  Control(5 * Sec, QStringLiteral("3"));
  Control(20 * Sec, QStringLiteral("12"));
  M->SetParameterString(QStringLiteral("12"));
  // The text ends at '=', so the ID comes from the parameter string, which is emptied by the use.
  EXPECT_TRUE(Run(QStringLiteral(".GOTO_CONTROLCOMMAND_ID=")));
  EXPECT_EQ(T->GetPlayPosition(), 20 * Sec);
  EXPECT_EQ(M->ParameterString(), QString());

  // An unknown ID empties the string and leaves the position.
  M->SetParameterString(QStringLiteral("99"));
  EXPECT_TRUE(Run(QStringLiteral(".GOTO_CONTROLCOMMAND_ID=")));
  EXPECT_EQ(T->GetPlayPosition(), 20 * Sec);
  EXPECT_EQ(M->ParameterString(), QString());
}

TEST_F(RemoteHost, StepsThePositionBySeconds) {
  T->SetPlayPosition(10 * Sec);
  EXPECT_TRUE(Run(QStringLiteral(".FAST_FORWARDS")));
  EXPECT_EQ(T->GetPlayPosition(), 11 * Sec);
  // Half a second minus a one-second step would be negative; the position stops at 0.
  T->SetPlayPosition(Sec / 2);
  EXPECT_TRUE(Run(QStringLiteral(".FAST_BACKWARDS")));
  EXPECT_EQ(T->GetPlayPosition(), 0);
}

TEST_F(RemoteHost, ReadsTheRunState) {
  EXPECT_NE(RemoteCommandsHost().ControlTrack(), nullptr);
  // With this flag set .START is refused and the transport stays stopped.
  ProgramNotRunning = true;
  EXPECT_FALSE(Run(QStringLiteral(".START")));
  EXPECT_EQ(T->Status(), msStopped);
  ProgramNotRunning = false;
  EXPECT_TRUE(Run(QStringLiteral(".START")));
  EXPECT_EQ(T->Status(), msPlaying);
}

TEST_F(RemoteHost, NoTimelineControlManagerNoTrack) {
  // The global pointer is cleared along with the transport, so the host has no control track to
  // offer and the ID jump is refused.
  T.reset();
  GlobalMediaManager = nullptr;
  EXPECT_EQ(RemoteCommandsHost().ControlTrack(), nullptr);
  M->SetParameterString(QStringLiteral("12"));
  EXPECT_FALSE(Run(QStringLiteral(".GOTO_CONTROLCOMMAND_ID=")));
}

}  // namespace
