// The PJLink window: remote texts reach the connected clients named in brackets (or all of
// them), the client count creates and frees pages (freed clients keep their last settings),
// and page and window captions show names and connection states.

#include "DevicesFixture.h"
#include "devices/Devices_Install.h"
#include "devices/Form_ORV_PJLink_Client.h"
#include "devices/Frame_ORV_PJLink_Client.h"

#include <array>

using namespace devtest;

namespace {

// A window with up to four fake projectors, one for each connected client. W is null until Make
// has run, so a test that uses W calls Make first.
class PJLinkWindow : public DevicesFixture {
 protected:
  // Count clients, the first Connected of them enabled towards their own fake projector.
  void Make(int Count, int Connected) {
    // The settings are written before the window is constructed, since that is where it gets its
    // client count and addresses.
    GlobalSettings_WriteInteger(QStringLiteral("PJLinkClient_GlobalSettings"), QStringLiteral("ClientsCount"), Count);
    for (int i = 0; i < Connected; ++i) {
      // The first client's section has no number: client 0 uses "Frame_ORV_PJLinkClient_Settings",
      // client 3 "Frame_ORV_PJLinkClient3_Settings".
      const QString section = i == 0 ? QStringLiteral("Frame_ORV_PJLinkClient_Settings")
                                     : QStringLiteral("Frame_ORV_PJLinkClient") + QString::number(i) + QStringLiteral("_Settings");
      GlobalSettings_WriteString(section, QStringLiteral("Host"), QStringLiteral("127.0.0.1"));
      GlobalSettings_WriteInteger(section, QStringLiteral("Port"), P[i].Port());
      GlobalSettings_WriteBool(section, QStringLiteral("Enabled"), true);
    }
    W = std::make_unique<TFormORVPJLinkClient>();
    W->SetManager(M.get());
    // The window's clock stands still at 1000. Tests move the idle time by hand, as an offset from
    // Idle.
    W->SetClock([] { return int64_t(1000); });
    Idle = GetGlobalMSecClock() - 10;
    W->IdleAction(nullptr, Idle);
    for (int i = 0; i < Connected; ++i) ASSERT_TRUE(P[i].WaitForClient());
    // A projector can see the connection before the client reports itself active. Waiting for both
    // matters because remote texts go to connected clients only.
    ASSERT_TRUE(Until([&] {
      for (int i = 0; i < Connected; ++i)
        if (!W->GetAdapter(i)->Active()) return false;
      return true;
    }));
  }
  void TearDown() override {
    // The window was given a pointer to the manager, so it goes before the base class tears down.
    W.reset();
    DevicesFixture::TearDown();
  }
  // What each projector got while the event loop ran a moment.
  std::array<QByteArray, 4> Received() {
    // Every projector gets its 100 ms before the first result is copied, so bytes that arrive late
    // for projector 0 are still counted. An empty entry means silence during that time.
    for (auto& p : P) p.Quiet(100);
    std::array<QByteArray, 4> out;
    for (int i = 0; i < 4; ++i) out[i] = P[i].Got;
    return out;
  }
  std::array<TFakeProjector, 4> P;
  std::unique_ptr<TFormORVPJLinkClient> W;
  int64_t Idle = 0;
};

// Client numbers start at 0, so [1,3] means the second and the fourth projector.
TEST_F(PJLinkWindow, AddressListReachesOnlyTheNamedConnectedClients) {
  Make(4, 4);
  W->SendData(QStringLiteral(".PJLINK_POWER_ON[1,3]"));
  EXPECT_EQ(Received(), (std::array<QByteArray, 4>{"", "%1POWR 1\r", "", "%1POWR 1\r"}));
}

TEST_F(PJLinkWindow, RawLineForClientZeroOnly) {
  Make(4, 4);
  W->SendData(QStringLiteral("%1AVMT 30[0]"));
  EXPECT_EQ(Received(), (std::array<QByteArray, 4>{"%1AVMT 30\r", "", "", ""}));
}

TEST_F(PJLinkWindow, NoListOrAnEmptyOneReachesEveryConnectedClient) {
  Make(3, 2);  // client 2 is neither enabled nor connected, and queues nothing
  W->SendData(QStringLiteral(".PJLINK_MUTE_AV[]"));
  EXPECT_EQ(Received(), (std::array<QByteArray, 4>{"%1AVMT 31\r", "%1AVMT 31\r", "", ""}));
  EXPECT_FALSE(W->GetAdapter(2)->WaitingForAnswer());
}

// A list naming no existing client must not fall back to all clients, as an empty list does.
TEST_F(PJLinkWindow, UnknownClientNumberSendsNothing) {
  Make(3, 3);
  W->SendData(QStringLiteral(".PJLINK_POWER_ON[7]"));
  EXPECT_EQ(Received(), (std::array<QByteArray, 4>{"", "", "", ""}));
}

TEST_F(PJLinkWindow, ClientCountFreesTheLastClientsWithoutSavingThem) {
  Make(4, 0);
  ASSERT_EQ(W->AdaptersCount(), 4);
  EXPECT_EQ(W->GetAdapter(3)->SettingsSection(), QStringLiteral("Frame_ORV_PJLinkClient3_Settings"));
  EXPECT_EQ(W->GetAdapter(3)->AddressStr(), QStringLiteral("3"));
  W->SetAdaptersCount(2);
  EXPECT_EQ(W->AdaptersCount(), 2);
  EXPECT_EQ(W->GetAdapter(2), nullptr);
  // The default comes back because client 3 never had a Port entry: freeing it wrote nothing.
  EXPECT_EQ(GlobalSettings_ReadString(QStringLiteral("Frame_ORV_PJLinkClient3_Settings"), QStringLiteral("Port"), QStringLiteral("unsaved")),
            QStringLiteral("unsaved"));
  // A count of 0 is raised to 1, so the window keeps its first client.
  W->SetAdaptersCount(0);
  EXPECT_EQ(W->AdaptersCount(), 1);
  W->FormWillBeClosed();
  // Make stored 4, so reading 1 shows that the reduced count was written by the time the window
  // closed.
  EXPECT_EQ(GlobalSettings_ReadInteger(QStringLiteral("PJLinkClient_GlobalSettings"), QStringLiteral("ClientsCount"), 0), 1);
}

TEST_F(PJLinkWindow, CaptionsShowStatesAndTheProjectorName) {
  Make(2, 1);
  // This is written after the window was made. Page 1 still shows no state below, so a running
  // client does not pick up the stored flag by itself.
  GlobalSettings_WriteBool(QStringLiteral("Frame_ORV_PJLinkClient1_Settings"), QStringLiteral("Enabled"), true);
  W->IdleAction(nullptr, Idle + 1);
  EXPECT_EQ(W->PageCaption(0), QStringLiteral("Main-client[0] (ON)"));
  EXPECT_EQ(W->PageCaption(1), QStringLiteral("Client[1]"));
  EXPECT_EQ(W->windowTitle(), QStringLiteral("PJLink Client (ON)"));
  // Enabled towards nothing: the window reports it connecting.
  W->GetAdapter(1)->SetClientEnabled(true);
  W->IdleAction(nullptr, Idle + 600);
  // Client 0 is still ON here: one connecting client is enough to change the window title.
  EXPECT_EQ(W->windowTitle(), QStringLiteral("PJLink Client (Connecting)"));
  EXPECT_EQ(W->PageCaption(1), QStringLiteral("Client[1] (Connecting)"));
  P[0].Send("PJLINK 0\r");
  ASSERT_TRUE(Until([&] { return W->GetAdapter(0)->PJLink_Connected(); }));
  W->IdleAction(nullptr, Idle + 1200);
  // The power query is sent once the greeting has arrived and an idle call follows it.
  ASSERT_EQ(P[0].NextLine(), QByteArray("%1POWR ?\r"));
  P[0].Send("%1NAME=Stage left\r");
  ASSERT_TRUE(Until([&] { return !W->GetAdapter(0)->PJLinkName().isEmpty(); }));
  W->IdleAction(nullptr, Idle + 1800);
  // The name replaces "Main-client"; the number and the state stay.
  EXPECT_EQ(W->PageCaption(0), QStringLiteral("Stage left[0] (ON)"));
}

TEST_F(PJLinkWindow, ProgramRoutingReachesTheWindowItMade) {
  PJLinkClient_SendData(QStringLiteral(".PJLINK_POWER_ON"));  // no window yet: nothing
  TFormORVToolsWindow* w = CreateDevicesToolWindows(nullptr);
  EXPECT_EQ(static_cast<TFormORVToolsWindow*>(PJLinkClientWindow()), w);
  EXPECT_EQ(CountIn(CapturedLog(), QStringLiteral("Created PJLink Client")), 1);
  delete w;
  // Deleting the window also clears the program's pointer to it, so later texts are not routed to
  // freed memory.
  EXPECT_EQ(PJLinkClientWindow(), nullptr);
}

}  // namespace
