// The control track acting on a fake transport as the play position passes its commands:
// once each, also when the position jumps over them; the searches, the jump-here command,
// the web list and the settings.

#include "TimelineCommands_TestSupport.h"

#include "common/TestEnv.h"
#include "core/Datei_SectionItem.h"
#include "core/Datei_Stream.h"
#include "project/CommandList_Manager_StoreAccess.h"
#include "timeline/Control_Manager.h"
#include "timeline/Form_Comments.h"

#include <QTextBrowser>

using namespace tltest;

namespace {

// Stands in for the player: the fields are the state the manager reads, and every action it takes
// is appended to Calls as text, so a test can compare both the actions and their order.
struct FakeTransport : IControlManagerTransport {
  // Not owned; the fixture points it at its store, and a test that swaps the store must set it
  // again.
  TCommandListmanager* Store = nullptr;
  int64_t Play = 0;
  bool Stopped = false;
  bool NextStopped = false;
  bool GotoSync = false;
  QStringList Calls;
  TCommandListmanager* CommandListManager() override { return Store; }
  int64_t GetPlayPosition() override { return Play; }
  bool IsStopped() override { return Stopped; }
  bool NextStartIsStopped() override { return NextStopped; }
  void Pause() override { Calls << QStringLiteral("pause"); }
  void Stop() override {
    Stopped = true;
    Calls << QStringLiteral("stop");
  }
  // Moves the position as a real jump would, so later fallbacks to the play position see it. The
  // text shows whole seconds, cut off by the integer division.
  void JumpTo(int64_t Position) override {
    Play = Position;
    Calls << QStringLiteral("jump %1").arg(Position / Sec);
  }
  bool Goto_SyncToVideoEnd() override { return GotoSync; }
  // The three flags are written as digits without gaps: "flags 100 -1 -1" means wait only, with
  // both numbers at -1.
  void SetJumpHereFlags(bool Wait, bool Sync, bool GotoSyncFlag, int32_t P1, int32_t P2) override {
    Calls << QStringLiteral("flags %1%2%3 %4 %5").arg(Wait).arg(Sync).arg(GotoSyncFlag).arg(P1).arg(P2);
  }
  // Remote commands are recorded bare, without a prefix, so they read like ".A" among the other
  // calls.
  void ExecuteRemoteCommand(const QString& Command) override { Calls << Command; }
  void RequestStartPlaying() override { Calls << QStringLiteral("start playing"); }
};

class ControlTrack : public StoreFixture {
 protected:
  // The base set-up comes first, because it provides the store that the transport hands to the
  // manager.
  void SetUp() override {
    StoreFixture::SetUp();
    Transport.Store = Store.get();
    Manager = std::make_unique<TControlManager>(&Transport);
  }
  void TearDown() override {
    // The manager goes before the base fixture is torn down, since it reaches the store through
    // the transport.
    Manager.reset();
    StoreFixture::TearDown();
  }
  // The setters are used instead of writing the fields, so the command is changed the way an
  // editor would change it.
  TControlCommand* Cmd(int64_t Start, TControlCommandAction Action, const QString& ID = QString(),
                       const QString& Remote = QString(), int32_t Channel = 0) {
    auto* c = Make<TControlCommand>(0, Start, 0, Channel);
    c->SetControlAction(Action);
    c->SetID(ID);
    c->SetRemoteCommand(Remote);
    return c;
  }
  // Plays from From to To in steps of Step, as the idle steps would.
  void Play(int64_t From, int64_t To, int64_t Step) {
    // Each window ends where the next begins, and the last one is cut at To. A command exactly on
    // such a seam is therefore offered to two calls and must run in one of them only.
    for (int64_t p = From; p < To; p += Step) Manager->ExecControlEventAtPos(p, std::min(p + Step, To));
  }
  FakeTransport Transport;
  std::unique_ptr<TControlManager> Manager;
};

// Commands passed between idle steps run once each, whatever the step size.
struct StepCase {
  const char* name;
  int64_t step;
};
// Combines the fixture with a step size, so each size runs as a test of its own with a fresh
// store.
class ControlTrackSteps : public ControlTrack, public testing::WithParamInterface<StepCase> {};

// With steps of one second all three commands lie on a seam between two windows; with the
// ten-second step a single call has to run all three in time order. An action of ccaNone does not
// end a step, so the later ones still get their turn.
TEST_P(ControlTrackSteps, EachPassedCommandRunsOnce) {
  Cmd(2 * Sec, ccaNone, QString(), QStringLiteral(".A"));
  Cmd(3 * Sec, ccaNone, QString(), QStringLiteral(".B"));
  Cmd(7 * Sec, ccaNone, QString(), QStringLiteral(".C"));
  Play(0, 10 * Sec, GetParam().step);
  EXPECT_EQ(Transport.Calls, (QStringList{".A", ".B", ".C"})) << GetParam().name;
}

// A position unit is a ten-thousandth of a millisecond, so 10'000 is 1 ms. The case names contain
// spaces and are printed in the failure message instead of serving as test names.
INSTANTIATE_TEST_SUITE_P(Steps, ControlTrackSteps,
                         testing::Values(StepCase{"1 ms idle steps", 10'000},
                                         StepCase{"one step per second", Sec},
                                         StepCase{"a stall jumps over all of them", 10 * Sec}));

// The start of a window is excluded and its end included. The command at 2 s runs in the window
// from 1 to 2, but not in the one from 2 to 3; otherwise playback could never leave a pause point.
TEST_F(ControlTrack, ACommandAtTheStartPositionDoesNotFireAgain) {
  Cmd(2 * Sec, ccaPause, QString(), QStringLiteral(".A"));
  EXPECT_TRUE(Manager->ExecControlEventAtPos(Sec, 2 * Sec));
  Transport.Calls.clear();
  EXPECT_FALSE(Manager->ExecControlEventAtPos(2 * Sec, 3 * Sec)) << "resuming from the pause point";
  EXPECT_FALSE(Manager->ExecControlEventAtPos(3 * Sec, Sec)) << "backwards is no play direction";
  EXPECT_TRUE(Transport.Calls.isEmpty());
}

TEST_F(ControlTrack, PauseStopsAtTheCommandAndEndsTheStep) {
  Cmd(2 * Sec, ccaPause);
  Cmd(3 * Sec, ccaNone, QString(), QStringLiteral(".after"));
  EXPECT_TRUE(Manager->ExecControlEventAtPos(0, 5 * Sec));
  // The step was to reach 5 s, so after pausing the transport is set back to 2 s, exactly on the
  // command.
  EXPECT_EQ(Transport.Calls, (QStringList{"pause", "jump 2"})) << "the later command waits for the next pass";
}

TEST_F(ControlTrack, StopStopsPlayback) {
  Cmd(2 * Sec, ccaStop);
  EXPECT_TRUE(Manager->ExecControlEventAtPos(0, 5 * Sec));
  // Unlike a pause, a stop is not followed by a jump to the command.
  EXPECT_EQ(Transport.Calls, QStringList{"stop"});
}

// Seen from the goto at 10 s, the targets lie 80 s ahead and 9 s behind, so the nearer one wins
// although it means jumping back.
TEST_F(ControlTrack, GotoJumpsToTheNearestCommandWithTheIDAndRunsItsJumpHereCommand) {
  TControlCommand* far = Cmd(90 * Sec, ccaNone, QStringLiteral("5"));
  far->SetOnJumpHereExecuteCommand(QStringLiteral(".far"));
  TControlCommand* near = Cmd(Sec, ccaNone, QStringLiteral("5"));
  near->SetOnJumpHereExecuteCommand(QStringLiteral(".near"));
  // Comes back as the first number of the flags call; the second address is left alone and shows
  // its default of -1.
  near->FPlayerAddress1 = 3;
  TControlCommand* go = Cmd(10 * Sec, ccaGoto);
  go->SetGotoID(QStringLiteral("5"));
  EXPECT_TRUE(Manager->ExecControlEventAtPos(9 * Sec, 11 * Sec));
  // The order matters: the position moves first, then the flags are handed over, and the target's
  // own command runs last.
  EXPECT_EQ(Transport.Calls, (QStringList{"jump 1", "flags 000 3 -1", ".near"}));
  EXPECT_EQ(Transport.Play, Sec);
}

TEST_F(ControlTrack, AJumpTargetThatWaitsForLoadingAsksToStartPlayingAgain) {
  TControlCommand* target = Cmd(Sec, ccaNone, QStringLiteral("7"));
  // Makes the first flag digit 1, and the manager then also asks to start playing.
  target->FContinue_WaitForReady = true;
  TControlCommand* go = Cmd(10 * Sec, ccaGoto);
  go->SetGotoID(QStringLiteral("7"));
  EXPECT_TRUE(Manager->ExecControlEventAtPos(9 * Sec, 11 * Sec));
  EXPECT_EQ(Transport.Calls, (QStringList{"jump 1", "flags 100 -1 -1", "start playing"}));

  // Not while the transport is about to stop.
  Transport.Calls.clear();
  Transport.NextStopped = true;
  // The window is given explicitly, so the same goto is passed again even though the transport now
  // stands at 1 s.
  EXPECT_TRUE(Manager->ExecControlEventAtPos(9 * Sec, 11 * Sec));
  EXPECT_FALSE(Transport.Calls.contains(QStringLiteral("start playing")));
}

TEST_F(ControlTrack, EachActionHasItsOwnGlyphInTheImageList) {
  // Fatal on a mismatch, because the loop below indexes the list with every action value.
  ASSERT_EQ(Manager->ImageList().size(), size_t(ccaCount));
  for (int32_t a = 0; a < ccaCount; ++a) {
    const QImage& glyph = Manager->ImageList()[a];
    EXPECT_EQ(glyph.size(), QSize(16, 16));
    // The action value is the index into the list, so a new action needs its picture at the
    // matching place.
    EXPECT_EQ(glyph, TControlManager::ActionImage(static_cast<TControlCommandAction>(a)));
    EXPECT_EQ(glyph.pixelColor(0, 0).alpha(), 0);  // corners stay transparent
    int drawn = 0;
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) drawn += glyph.pixelColor(x, y).alpha() > 0 ? 1 : 0;
    EXPECT_GT(drawn, 30) << a;  // a glyph, not an empty picture
    // Comparing with the smaller indexes only covers each pair once.
    for (int32_t b = 0; b < a; ++b) EXPECT_NE(glyph, Manager->ImageList()[b]) << a << " vs " << b;
  }
  // A value outside the enumeration gets the picture of ccaNone instead of failing.
  EXPECT_EQ(TControlManager::ActionImage(static_cast<TControlCommandAction>(99)), TControlManager::ActionImage(ccaNone));
}

TEST_F(ControlTrack, AGotoWithoutTargetIsLoggedAndPlaybackGoesOn) {
  TControlCommand* go = Cmd(10 * Sec, ccaGoto);
  go->SetGotoID(QStringLiteral("404"));
  TLogCapture log;
  // False tells the caller that playback was neither paused nor moved; the transport must not be
  // touched at all.
  EXPECT_FALSE(Manager->ExecControlEventAtPos(9 * Sec, 11 * Sec));
  EXPECT_TRUE(Transport.Calls.isEmpty());
  EXPECT_TRUE(log.Contains(QStringLiteral("goto target ID[404] not found")));
}

TEST_F(ControlTrack, ContinuePlaybackSkipsOneActionAndDisabledSkipsAll) {
  Cmd(2 * Sec, ccaPause, QString(), QStringLiteral(".A"));
  Cmd(4 * Sec, ccaPause);
  // The flag suppresses one action, not the whole command. The remote command .A still runs at 2
  // s, its pause is left out, and the pause at 4 s works again within the same call.
  Manager->SetIgnoreActionNextRun(true);
  EXPECT_TRUE(Manager->ExecControlEventAtPos(0, 5 * Sec));
  EXPECT_EQ(Transport.Calls, (QStringList{".A", "pause", "jump 4"}));
  // The manager clears the flag itself once it has been used up.
  EXPECT_FALSE(Manager->IgnoreActionNextRun());

  Transport.Calls.clear();
  // When disabled, the remote commands are held back as well, not just the actions.
  Manager->SetEnabled(false);
  EXPECT_FALSE(Manager->ExecControlEventAtPos(0, 5 * Sec));
  EXPECT_TRUE(Transport.Calls.isEmpty());
}

// ---- searches ----------------------------------------------------------------------------

TEST_F(ControlTrack, NextAndPreviousByPositionChannelAndID) {
  // The IDs run 1, 3, 2 along the time line, so a search by ID and one by position give different
  // answers. The command at 4 s is on channel 1.
  Cmd(2 * Sec, ccaNone, QStringLiteral("1"));
  Cmd(4 * Sec, ccaNone, QStringLiteral("3"), QString(), 1);
  Cmd(6 * Sec, ccaNone, QStringLiteral("2"));
  EXPECT_EQ(Manager->GetNextPosition(2 * Sec), 4 * Sec);
  EXPECT_TRUE(Manager->FLastPositionFound);
  // With channel 0 given, the command at 4 s on channel 1 is passed over.
  EXPECT_EQ(Manager->GetNextPosition(2 * Sec, 0), 6 * Sec);
  EXPECT_EQ(Manager->GetPrevPosition(6 * Sec), 4 * Sec);
  // When nothing lies before the position, the position itself comes back. Only FLastPositionFound
  // tells this apart from a hit.
  EXPECT_EQ(Manager->GetPrevPosition(2 * Sec), 2 * Sec);
  EXPECT_FALSE(Manager->FLastPositionFound);
  EXPECT_EQ(Manager->GetNextPosition(6 * Sec), 6 * Sec);

  EXPECT_EQ(Manager->GetNextPositionByID(2 * Sec), 6 * Sec) << "ID 1 in force, next is 2";
  EXPECT_EQ(Manager->GetNextPositionByID(6 * Sec), 4 * Sec) << "ID 2 in force, next is 3";
  EXPECT_EQ(Manager->GetPrevPositionByID(4 * Sec), 6 * Sec) << "ID 3 in force, previous is 2";
  EXPECT_EQ(Manager->PositionOfCommandNo(0), 2 * Sec);
  // Set to a place without a command, so that the fallback to the play position is recognisable in
  // the checks below.
  Transport.Play = 7 * Sec;
  // Command numbers start at 0; a number past the end gives the play position.
  EXPECT_EQ(Manager->PositionOfCommandNo(9), 7 * Sec);
  // Blanks around the ID are ignored. An ID that does not exist, such as 12.5, gives the play
  // position as well.
  EXPECT_EQ(Manager->PositionOfCommandWithID(QStringLiteral(" 3 ")), 4 * Sec);
  EXPECT_EQ(Manager->PositionOfCommandWithID(QStringLiteral("12.5")), 7 * Sec);
}

TEST_F(ControlTrack, JumpHereRunsOnlyWhilePlaybackGoesOnAndForgetsADeletedCommand) {
  TControlCommand* c = Cmd(4 * Sec, ccaNone, QStringLiteral("7"));
  c->SetOnJumpHereExecuteCommand(QStringLiteral(".here"));
  // The command's own flag is off and the transport's is on, so the 1 in the third digit below can
  // come only from the transport.
  c->FGoto_SyncToVideoEnd = false;
  Transport.GotoSync = true;
  Transport.Stopped = Transport.NextStopped = true;
  // Called for its side effect: the search remembers the command it found, and the calls below act
  // on that one.
  Manager->PositionOfCommandWithID(QStringLiteral("7"));
  // While playback is stopping the flags are still handed over, but the command is not run and
  // stays remembered, so the later call works without a new search.
  EXPECT_FALSE(Manager->LastCommandFound_Execute_OnJumpHereExecuteCommand());
  EXPECT_EQ(Transport.Calls, QStringList{"flags 001 -1 -1"}) << "the goto flag is or-ed with the transport's";

  Transport.Calls.clear();
  Transport.NextStopped = false;
  EXPECT_TRUE(Manager->LastCommandFound_Execute_OnJumpHereExecuteCommand());
  // Just the last entry is compared, since the flags call comes before it.
  EXPECT_EQ(Transport.Calls.last(), QStringLiteral(".here"));
  EXPECT_FALSE(Manager->LastCommandFound_Execute_OnJumpHereExecuteCommand()) << "forgotten after running";

  Manager->PositionOfCommandWithID(QStringLiteral("7"));
  {
    // The command is deleted while edit access to the store is held, and the access ends with the
    // block, before the manager is used again.
    TStoreAccess edit(Store.get(), true);
    ASSERT_TRUE(edit.Held());
    delete c;
  }
  Transport.Calls.clear();
  // The manager must have let go of the deleted command: it neither reads its flags nor runs its
  // text.
  EXPECT_FALSE(Manager->LastCommandFound_Execute_OnJumpHereExecuteCommand());
  EXPECT_TRUE(Transport.Calls.isEmpty());
}

// ---- the web list, the change tag and the stored forms ------------------------------------

TEST_F(ControlTrack, CommandListForTheWebIsEscapedAndFiltersComments) {
  TControlCommand* a = Cmd(2 * Sec, ccaPause, QStringLiteral("1"));
  // Holds markup and an ampersand, so an unescaped comment would show up as a real tag in the
  // list.
  a->SetComment(QStringLiteral("<b>Act 1</b> & more"));
  Cmd(3 * Sec, ccaNone, QString(), QString(), 2);
  const QString all = Manager->GetControlCommandsStringList(false);
  EXPECT_TRUE(all.startsWith(QStringLiteral("<ControlCommandsList><tr class=\"ctccl0\"")));
  EXPECT_TRUE(all.endsWith(QStringLiteral("</ControlCommandsList>")));
  EXPECT_TRUE(all.contains(QStringLiteral("&lt;b&gt;Act 1&lt;/b&gt; &amp; more")));
  EXPECT_FALSE(all.contains(QStringLiteral("<b>")));
  // The number in the class name is the channel, so this finds the command on channel 2. It has no
  // comment, and the filtered list below drops it.
  EXPECT_TRUE(all.contains(QStringLiteral("ctccl2")));
  EXPECT_FALSE(Manager->GetControlCommandsStringList(true).contains(QStringLiteral("ctccl2")));

  const int32_t tag = Manager->GetLastChangedTag();
  a->SetID(QStringLiteral("2"));
  // Editing a command must move the tag, as a reader of the list can tell from it that the list
  // has to be fetched again. Only the difference counts, not the value.
  EXPECT_NE(Manager->GetLastChangedTag(), tag);
}

TEST_F(ControlTrack, SettingsAndCommandsSurviveTheProjectFile) {
  const QString path = lvtest::NewTempDir(QStringLiteral("ctl")) + QStringLiteral("/p.txt");
  // The remote command holds a line break, which has to survive both the line-based project file
  // and the binary stream.
  TControlCommand* a = Cmd(2 * Sec, ccaGoto, QStringLiteral("1.5"), QStringLiteral(".START\n.STOP"));
  a->SetGotoID(QStringLiteral("9"));
  a->FContinue_WaitForReady = true;
  a->FPlayerAddress2 = 12;
  // A missing setting reads as enabled, so only a stored "disabled" proves that the value was
  // really written and read.
  Manager->SetEnabled(false);
  {
    TSectionItemDatei d;
    d.SetDateiName(path);
    ASSERT_TRUE(d.PrepareWriting());
    Manager->SaveValues(d);
    a->WriteData(d, QStringLiteral("Cmd"));
    // Ends writing before the same file is opened for reading by another object.
    d.ResetMode();
  }
  TControlManager other(&Transport);
  // A blank command that gets its values only from LoadData, in the same order in which they were
  // written: manager first, then command.
  auto* b = Make<TControlCommand>(0, 0, 0);
  TSectionItemDatei d;
  d.SetDateiName(path);
  ASSERT_TRUE(d.PrepareReading());
  d.Version_Merker = 5.80;
  other.LoadValues(d);
  b->LoadData(d, QStringLiteral("Cmd"));
  d.ResetMode();
  EXPECT_FALSE(other.Enabled());
  EXPECT_EQ(b->FControlAction, ccaGoto);
  EXPECT_EQ(b->FID, QStringLiteral("1.5"));
  EXPECT_EQ(b->FGotoID, QStringLiteral("9"));
  EXPECT_EQ(b->FRemoteCommand, QStringLiteral(".START\n.STOP"));
  EXPECT_TRUE(b->FContinue_WaitForReady);
  EXPECT_EQ(b->FPlayerAddress2, 12);

  const QString binary = lvtest::NewTempDir(QStringLiteral("ctlb")) + QStringLiteral("/c.bin");
  {
    // The inner block ends the writing stream's life before the file is opened again for reading.
    TQMTFileStream f(binary, fmCreate);
    a->BinaryWriteData(f);
  }
  auto* c = Make<TControlCommand>(0, 0, 0);
  TQMTFileStream f(binary, fmOpenRead);
  c->BinaryReadData(f);
  EXPECT_EQ(c->FGotoID, QStringLiteral("9"));
  EXPECT_EQ(c->FRemoteCommand, QStringLiteral(".START\n.STOP"));
  EXPECT_EQ(c->FPlayerAddress2, 12);
}

TEST_F(ControlTrack, MissingSettingsReadAsEnabled) {
  const QString path = lvtest::NewTempDir(QStringLiteral("ctl2")) + QStringLiteral("/p.txt");
  {
    TSectionItemDatei d;
    d.SetDateiName(path);
    ASSERT_TRUE(d.PrepareWriting());
    // An unrelated entry gives a readable file that holds nothing about the control manager.
    d.WriteString(QStringLiteral("Other"), QStringLiteral("X"), QStringLiteral("1"));
    d.ResetMode();
  }
  // Switched off first, so the final check can pass only if loading itself turns the manager on.
  Manager->SetEnabled(false);
  TSectionItemDatei d;
  d.SetDateiName(path);
  ASSERT_TRUE(d.PrepareReading());
  Manager->LoadValues(d);
  d.ResetMode();
  EXPECT_TRUE(Manager->Enabled());
}

TEST_F(ControlTrack, WebControlStateColourKeepsItsHexText) {
  auto* s = Make<TORVWebControlStateCommand>(0, 0, 0);
  EXPECT_EQ(s->FControlStateColorHEXStr, QStringLiteral("1FFFFFFF"));
  s->SetControlStateColor(0x00FF8000);
  // The text always has eight digits: the leading zeros stay, and the letters are upper case.
  EXPECT_EQ(s->FControlStateColorHEXStr, QStringLiteral("00FF8000"));
  // Taken after the colour was set, so that edit does not count in the comparisons below.
  const int32_t tag = ListOf(TORVWebControlStateCommand::StaticClass(), 0)->LastChangedTag();
  s->SetControlStateID(QStringLiteral(""));
  EXPECT_EQ(ListOf(TORVWebControlStateCommand::StaticClass(), 0)->LastChangedTag(), tag)
      << "same value: no change";
  s->SetControlStateID(QStringLiteral("Door"));
  EXPECT_NE(ListOf(TORVWebControlStateCommand::StaticClass(), 0)->LastChangedTag(), tag);
  EXPECT_TRUE(TORVWebControlStateCommand::StaticClass()->Dauer_IsFixed());
  EXPECT_EQ(TORVWebControlStateCommand::StaticClass()->CommandName(), QStringLiteral("ControlState-command"));
}

// The commander shows the control list and follows its changes; a project activated later is
// shown at once when asked, whatever its list's change count. Hidden, it builds nothing until
// it shows.
TEST_F(ControlTrack, CommanderShowsTheListOfTheActivatedProject) {
  Cmd(2 * Sec, ccaNone)->SetComment(QStringLiteral("first cue"));
  TFormComments form;
  // Attaching the manager to a hidden form fills nothing in; neither does the idle step below.
  form.SetControlManager(Manager.get());
  const auto shown = [&](const char* Text) { return form.CommandList->toPlainText().contains(Text); };
  EXPECT_FALSE(shown("first cue"));
  form.IdleAction(&form, 0);
  EXPECT_FALSE(shown("first cue"));
  // Showing the form builds the list at once, without waiting for an idle step.
  form.show();
  EXPECT_TRUE(shown("first cue"));
  Cmd(4 * Sec, ccaNone)->SetComment(QStringLiteral("second cue"));
  // A change in the list is picked up by the next idle step once the form is visible.
  form.IdleAction(&form, 0);
  EXPECT_TRUE(shown("second cue"));
  // Keeps the first project alive while the second is shown, as its commands are still in use
  // until the form has been rebuilt. Moving it out leaves Store empty, so the new store has to be
  // set before Cmd adds to it.
  const std::unique_ptr<TCommandListmanager> firstProject = std::move(Store);
  Store = std::make_unique<TCommandListmanager>(nullptr, nullptr);
  Cmd(1 * Sec, ccaNone)->SetComment(QStringLiteral("other show"));
  // Until this line the manager still sees the first project.
  Transport.Store = Store.get();
  // The change count of the new list may equal the one last shown, so waiting for a difference
  // could leave the old text standing; this call rebuilds regardless.
  form.ForceUpdateCommandList();
  EXPECT_TRUE(shown("other show"));
  EXPECT_FALSE(shown("first cue"));
  // Detaching empties the view, and the form no longer refers to the manager when the local
  // objects are destroyed.
  form.SetControlManager(nullptr);
  EXPECT_TRUE(form.CommandList->toPlainText().isEmpty());
}

}  // namespace
