// The wave editor window: sheets per file, the zoom, scroll and area commands (with the two Area
// menu entries that ran the wrong action or none), drops, closing a file still in use, the tab
// title, the free-space panel, the stored settings and the order the player takes them in, and
// the drag payload.

#include "WaveEditorTestSupport.h"
#include "audio/WaveEditor_Hook.h"
#include "audio/Waveplayer.h"
#include "audio_tracks/Form_WaveEditor.h"
#include "audio_tracks/WaveEditControl.h"
#include "audio_tracks/WaveEditor_Drag.h"
#include "common/TestEnv.h"
#include "core/Globale_Definitionen_Settings.h"
#include "core/Globale_Definitionen_Setup.h"
#include "ui/QMT_Components.h"
#include "ui/UI_TextRoutines.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QAction>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include <limits>

namespace {

using wavetest::SquareWav;

// Runs the wave editor window on square waves written to a temporary folder and reads the outcome
// from the view control of the active sheet. Set-up points the global settings at that folder
// before the form is built, and tear-down destroys the form before it closes them. Open writes a
// file and shows it in a sheet, and Trigger runs an action found by its text. Positions, areas and
// visible ranges are all counted in samples. The later tests cover the stored settings, the order
// in which a player takes them, and the drag payload with its decoder.
class WaveEditorWindow : public testing::Test {
 protected:
  void SetUp() override {
    CloseGlobalSettings();
    SetGlobalSettingsFolder(Dir + QLatin1Char('/'), QStringLiteral("wave_editor_test"));
    Form = std::make_unique<TFormWaveEditor>();
    Form->FormCreate(Form.get());
    Form->resize(800, 300);
  }
  void TearDown() override {
    // The form goes first, so anything it does with the settings while it is destroyed still meets
    // the test's folder.
    Form.reset();
    CloseGlobalSettings();
    SetGlobalSettingsFolder(QString(), QString());
  }
  QString Wav(const QString& Name, int32_t Frames, int32_t Channels = 1) {
    return SquareWav(Dir + QLatin1Char('/') + Name, Frames, Channels, 0.5, 0.5);
  }
  // The new sheet becomes the active one, so the control returned belongs to the file just opened.
  // The result can be null, which is why callers check it before use.
  TWaveEditControl* Open(const QString& Name, int32_t Frames) {
    Form->Sheet_Open(Wav(Name, Frames));
    return Form->AssignedWaveEditControl();
  }
  // A failed assertion leaves only this helper; the calling test runs on and fails again at its
  // own checks.
  void Trigger(const QString& Text) {
    QAction* a = Form->FindAction(Text);
    ASSERT_NE(a, nullptr) << Text.toStdString();
    a->trigger();
  }
  QString Dir = lvtest::NewTempDir(QStringLiteral("waveeditor"));
  std::unique_ptr<TFormWaveEditor> Form;
};

TEST_F(WaveEditorWindow, OpeningAnOpenFileActivatesItsTab) {
  const QString a = Wav(QStringLiteral("a.wav"), 1000), b = Wav(QStringLiteral("b.wav"), 1000);
  ASSERT_NE(Form->Sheet_Open(a), nullptr);
  ASSERT_NE(Form->Sheet_Open(b), nullptr);
  // Null here means that no new sheet was made, not that the call had no effect: a becomes the
  // active file again although b was opened last.
  EXPECT_EQ(Form->Sheet_Open(a), nullptr);
  EXPECT_EQ(Form->SheetCount(), 2);
  EXPECT_EQ(Form->AssignedWaveEditControl()->DateiName(), a);
  // Unlike Sheet_Open, this gives back the wave file even when its sheet is already open.
  TWaveDatei* shown = Form->ShowWaveDatei(b);
  EXPECT_EQ(shown, Form->AssignedWaveEditControl()->WaveDatei());
  EXPECT_EQ(Form->SheetCount(), 2);
}

TEST_F(WaveEditorWindow, ScrollToEndOnAShortFilePutsTheLocatorAtTheLength) {
  TWaveEditControl* c = Open(QStringLiteral("short.wav"), 500);
  ASSERT_NE(c, nullptr);
  Form->Zoom_Samples(100);
  Trigger(QStringLiteral("Scroll to end"));
  EXPECT_EQ(c->Locator(), 500);
  // With 100 samples in view of a file of 500, the last full view starts at 500 - 100 = 400.
  EXPECT_EQ(c->SamplePos_links(), 400);
  Trigger(QStringLiteral("Scroll to start"));
  EXPECT_EQ(c->Locator(), 0);
  EXPECT_EQ(c->SamplePos_links(), 0);
}

// The toolbar buttons and the Area menu entries of the same meaning; "Start to locator" and
// "Mark all" of the menu ran "Area-end to Locator" and nothing.
struct TAreaCase {
  const char* Name;
  const char* Action;
  int32_t Start, Stop;  // before; no area when equal
  int32_t WantStart, WantStop;
  // Tells apart entries with the same text: "Mark all" exists both on the toolbar and in the Area
  // menu, and both are tested.
  bool InAreaMenu = false;
};
// Takes the window from the base fixture and adds the table values, so the helpers Open and
// Trigger can be used here too.
class WaveEditorAreas : public WaveEditorWindow, public testing::WithParamInterface<TAreaCase> {};

TEST_P(WaveEditorAreas, MarkTheArea) {
  TWaveEditControl* c = Open(QStringLiteral("area.wav"), 1000);
  ASSERT_NE(c, nullptr);
  c->SetLocator(300);
  // The stop is set first: a new control has no area, and a start of 100 set before the stop would
  // for a moment lie behind it.
  c->SetMarkedSampleStop(GetParam().Stop);
  c->SetMarkedSampleStart(GetParam().Start);
  if (GetParam().InAreaMenu) {
    // The entry of the menu's Area submenu, not the toolbar button of the same text.
    auto* area = Form->PopupMenu_WaveEditor->findChild<QMenu*>(QStringLiteral("MI_Area"));
    ASSERT_NE(area, nullptr);
    QAction* entry = nullptr;
    // An entry that is not found leaves the pointer null, which the assertion below reports.
    for (QAction* a : area->actions())
      if (a->text() == QString::fromLatin1(GetParam().Action)) entry = a;
    ASSERT_NE(entry, nullptr);
    entry->trigger();
  } else {
    Trigger(QString::fromLatin1(GetParam().Action));
  }
  EXPECT_EQ(c->MarkedSampleStart(), GetParam().WantStart);
  EXPECT_EQ(c->MarkedSampleStop(), GetParam().WantStop);
}

// The locator stands at 300 in a file of 1000 samples. Without an area the missing border comes
// from the file: a new start gives 300 to 1000, a new end 0 to 300. With the area 100 to 800 only
// the named border moves. Unmarking does not go back to 0 but leaves both borders at the old
// start, 100.
INSTANTIATE_TEST_SUITE_P(
    Actions, WaveEditorAreas,
    testing::Values(TAreaCase{"StartToLocatorWithoutAreaMarksToTheEnd", "Area-start to Locator", 0, 0, 300, 1000},
                    TAreaCase{"EndToLocatorWithoutAreaMarksFromZero", "Area-end to Locator", 0, 0, 0, 300},
                    TAreaCase{"MenuStartToLocatorMovesTheStart", "Start to locator", 100, 800, 300, 800, true},
                    TAreaCase{"MenuEndToLocatorMovesTheEnd", "End to locator", 100, 800, 100, 300, true},
                    TAreaCase{"MenuMarkAllMarksTheFile", "Mark all", 100, 200, 0, 1000, true},
                    TAreaCase{"ToolbarMarkAllMarksTheFile", "Mark all", 100, 200, 0, 1000},
                    TAreaCase{"UnmarkLeavesNoArea", "unmark area", 100, 800, 100, 100}),
    [](const auto& I) { return std::string(I.param.Name); });

TEST_F(WaveEditorWindow, ZoomInKeepsAVisibleLocatorInTheMiddle) {
  TWaveEditControl* c = Open(QStringLiteral("zoom.wav"), 10000);
  ASSERT_NE(c, nullptr);
  Form->Zoom_Samples(1000);
  c->SetSamplePos_links(2000);
  // The view covers 2000 to 3000, so the locator at 2300 is visible. Zooming in cuts the range
  // from 1000 to 800, and half of that before the locator puts the left edge at 1900.
  c->SetLocator(2300);
  Trigger(QStringLiteral("Zoom IN (<)"));
  EXPECT_EQ(c->SampleBereich(), 800);
  EXPECT_EQ(c->SamplePos_links(), 2300 - 400);
  Trigger(QStringLiteral("Display all"));
  EXPECT_EQ(c->SampleBereich(), 10000);
}

// The winding keys of the active window. Fault guarded: they sat on hidden menu entries, which
// take no shortcut, so the keys did nothing.
struct TWindKeyCase {
  const char* Name;
  Qt::Key Key;
  Qt::KeyboardModifiers Mods;
  // The position after one key press, starting from 88200, which is two seconds at 44100 Hz.
  int32_t WantLocator;
};

class WaveEditorWindKeys : public WaveEditorWindow, public testing::WithParamInterface<TWindKeyCase> {};

TEST_P(WaveEditorWindKeys, MoveTheLocator) {
  const TWindKeyCase k = GetParam();
  // Five seconds of sound leave room on both sides of the two-second start, so no key runs into an
  // end of the file.
  TWaveEditControl* c = Open(QStringLiteral("keys.wav"), 44100 * 5);
  ASSERT_NE(c, nullptr);
  c->SetLocator(88200);
  Form->show();
  Form->activateWindow();
  // Shortcuts are delivered to the active window only, so the key must not be sent before the
  // window has become active.
  ASSERT_TRUE(QTest::qWaitForWindowActive(Form.get()));
  QTest::keyClick(Form.get(), k.Key, k.Mods);
  EXPECT_EQ(c->Locator(), k.WantLocator);
}

// The steps are 1 s, 100 ms and 1 ms. At 44100 Hz one millisecond is 44.1 samples, and the
// fraction is dropped, so the locator moves by 44.
INSTANTIATE_TEST_SUITE_P(
    Keys, WaveEditorWindKeys,
    testing::Values(TWindKeyCase{"right_1s", Qt::Key_Right, Qt::NoModifier, 88200 + 44100},
                    TWindKeyCase{"left_1s", Qt::Key_Left, Qt::NoModifier, 88200 - 44100},
                    TWindKeyCase{"ctrl_left_100ms", Qt::Key_Left, Qt::ControlModifier, 88200 - 4410},
                    TWindKeyCase{"shift_right_1ms", Qt::Key_Right, Qt::ShiftModifier, 88200 + 44}),
    [](const testing::TestParamInfo<TWindKeyCase>& I) { return std::string(I.param.Name); });

TEST_F(WaveEditorWindow, AWaveDroppedWithATextFileOpensNeither) {
  const QString a = Wav(QStringLiteral("drop.wav"), 1000);
  const QString text = Dir + QStringLiteral("/notes.txt");
  ASSERT_TRUE(lvtest::WriteFile(text, "notes"));
  // One file of the wrong kind turns down the whole drop. The second call shows that the same wave
  // file is accepted on its own.
  Form->ProcessDroppedFiles({a, text}, QPoint());
  EXPECT_EQ(Form->SheetCount(), 0);
  Form->ProcessDroppedFiles({a}, QPoint());
  EXPECT_EQ(Form->SheetCount(), 1);
}

TEST_F(WaveEditorWindow, AFileStillInUseKeepsItsSheetAndTheLastCloseDisablesAllButTheMenu) {
  TWaveEditControl* c = Open(QStringLiteral("used.wav"), 1000);
  ASSERT_NE(c, nullptr);
  int user = 0;
  // The address of the local stands for a user of the file. The same address has to be handed back
  // below, or the sheet could not be closed.
  c->WaveDatei()->AddReference(&user);
  EXPECT_FALSE(Form->Close_ActiveSheet());
  EXPECT_EQ(Form->SheetCount(), 1);
  EXPECT_TRUE(Form->SpeedButton_Darstellungsmethode_umschalten->isEnabled());
  c->WaveDatei()->RemoveReference(&user);
  EXPECT_TRUE(Form->Close_ActiveSheet());
  EXPECT_EQ(Form->SheetCount(), 0);
  // Only the direct children are looked at. With no sheet left, the menu button is the one control
  // that stays usable.
  for (QWidget* w : Form->Panel_Oben->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    EXPECT_EQ(w->isEnabled(), w == Form->SpeedButton_Menu) << w->objectName().toStdString();
  EXPECT_FALSE(Form->Panel_Unten->isEnabled());
}

TEST_F(WaveEditorWindow, TheDisplayMethodButtonShowsTheMethodAndSetsItOnEverySheet) {
  TWaveEditControl* first = Open(QStringLiteral("bars.wav"), 1000);
  TWaveEditControl* second = Open(QStringLiteral("lines.wav"), 1000);
  ASSERT_TRUE(first && second);
  QToolButton* button = Form->SpeedButton_Darstellungsmethode_umschalten;
  // Icons cannot be compared directly, so both states are drawn at the same size and compared as
  // images.
  const QImage before = button->icon().pixmap(16, 16).toImage();
  ASSERT_FALSE(before.isNull());
  const TWaveDarstellung was = second->WaveDarstellung();
  button->click();
  EXPECT_NE(second->WaveDarstellung(), was);
  // The button was pressed while the second sheet was active, so the first one must have been
  // changed along with it.
  EXPECT_EQ(first->WaveDarstellung(), second->WaveDarstellung()) << "every sheet takes the method";
  EXPECT_NE(button->icon().pixmap(16, 16).toImage(), before) << "the glyph follows the method";
  // A second click leads back to the first method, and the glyph has to return with it.
  button->click();
  EXPECT_EQ(button->icon().pixmap(16, 16).toImage(), before);
}

TEST_F(WaveEditorWindow, TheTabTitleShowsTheRateAndAReadOnlyFile) {
  Open(QStringLiteral("title.wav"), 1000);
  EXPECT_TRUE(Form->PageControl_Dateien->tabText(0).endsWith(QStringLiteral(" (44100 Hz)")))
      << Form->PageControl_Dateien->tabText(0).toStdString();
  const QString locked = Wav(QStringLiteral("locked.wav"), 1000);
  // The rights are taken away before the file is opened, so the sheet meets a file it can only
  // read.
  QFile::setPermissions(locked, QFileDevice::ReadOwner);
  ASSERT_NE(Form->Sheet_Open(locked), nullptr);
  EXPECT_TRUE(Form->PageControl_Dateien->tabText(1).endsWith(QStringLiteral(" (44100 Hz) ReadOnly!")))
      << Form->PageControl_Dateien->tabText(1).toStdString();
}

TEST_F(WaveEditorWindow, FreeDiskSpaceShowsUnknownAndTurnsRedWhenFull) {
  Open(QStringLiteral("disk.wav"), 1000);
  // The largest 64-bit value stands for an unknown amount. It is shown as question marks and must
  // not turn the panel red, which is kept for a full disk.
  Form->FreeSamplesQuery = [](TWaveDatei*) { return std::numeric_limits<int64_t>::max(); };
  Form->Update_InfoPanels();
  EXPECT_EQ(Form->Panel_FreeDiskSpace->text(), QStringLiteral("? ? ?"));
  EXPECT_NE(Form->Panel_FreeDiskSpace->palette().color(QPalette::Window), QColor(255, 0, 0));
  Form->FreeSamplesQuery = [](TWaveDatei*) { return int64_t(0); };
  // The query is only a function the form asks, so replacing it changes nothing on screen until
  // the panels are updated.
  Form->Update_InfoPanels();
  EXPECT_EQ(Form->Panel_FreeDiskSpace->palette().color(QPalette::Window), QColor(255, 0, 0));
  EXPECT_FALSE(Form->Panel_FileSize->text().isEmpty());
}

TEST_F(WaveEditorWindow, TheHookOpensASheetAndMarksTheStretchOfAReference) {
  // Guards against a hook that opens the file but marks another sheet's area.
  const QString a = Wav(QStringLiteral("hook_a.wav"), 2000), b = Wav(QStringLiteral("hook_b.wav"), 2000);
  // The hook is global and outlives the form. It is cleared at the end of this test, before the
  // tear-down destroys the form it points to.
  SetWaveEditorHook(Form.get());
  EXPECT_TRUE(ShowWaveFileInEditor(a));
  EXPECT_TRUE(ShowWaveFileInEditor(b));
  EXPECT_EQ(Form->SheetCount(), 2);
  Form->MarkArea(a, 100, 400);  // not the active sheet: nothing
  // The control is the one of b, the file shown last. The call for a must therefore leave it
  // without an area.
  TWaveEditControl* c = Form->AssignedWaveEditControl();
  EXPECT_FALSE(c->HasArea());
  Form->MarkArea(b, 100, 400);
  EXPECT_EQ(c->MarkedSampleStart(), 100);
  EXPECT_EQ(c->MarkedSampleStop(), 400);
  // Marking an area also moves the locator to its start.
  EXPECT_EQ(c->Locator(), 100);
  EXPECT_EQ(Form->Edit_AreaEnd->text(), SamplesToStr(400, 44100, TimeFormat, false));
  EXPECT_FALSE(ShowWaveFileInEditor(Dir + QStringLiteral("/missing.wav")));
  SetWaveEditorHook(nullptr);
}

TEST_F(WaveEditorWindow, TimeEditsSetTheLocatorAndADoubleClickCyclesTheFormat) {
  TWaveEditControl* c = Open(QStringLiteral("edits.wav"), 88200);
  ASSERT_NE(c, nullptr);
  // TimeFormat is a global value that the double click changes, so it is kept here and put back at
  // the end.
  const int saved = TimeFormat;
  TimeFormat = 1;
  c->SetLocator(44100);
  EXPECT_EQ(Form->Edit_Locator->text(), QStringLiteral("0:00:01.000"));
  Form->Edit_Locator->setText(QStringLiteral("0:00:01.500"));
  // The handler is called directly, in place of a real change of focus. 1.5 s at 44100 Hz gives
  // sample 66150.
  Form->Edit_Locator->OnExit(Form->Edit_Locator);
  EXPECT_EQ(c->Locator(), 66150);
  Form->Edit_Locator->setText(QStringLiteral("no time"));
  Form->Edit_Locator->OnExit(Form->Edit_Locator);
  EXPECT_EQ(c->Locator(), 66150);  // ignored
  // While the show plays, a typed locator is ignored and the edit shows the real one again.
  bool playing = true;
  // The flag is captured by reference, so the test can stop the show later without setting the
  // function again.
  Form->TimelinePlaying = [&playing] { return playing; };
  Form->Edit_Locator->setText(QStringLiteral("0:00:00.500"));
  Form->Edit_Locator->OnExit(Form->Edit_Locator);
  EXPECT_EQ(c->Locator(), 66150);
  // 66150 samples are 1.5 s, so the typed half second has been replaced by the true position.
  EXPECT_EQ(Form->Edit_Locator->text(), QStringLiteral("0:00:01.500"));
  playing = false;
  Form->Edit_Locator->setText(QStringLiteral("0:00:00.500"));
  Form->Edit_Locator->OnExit(Form->Edit_Locator);
  // The same text that was ignored during the show now counts: 0.5 * 44100 = 22050.
  EXPECT_EQ(c->Locator(), 22050);
  Form->Edit_Locator->OnDblClick(Form->Edit_Locator);
  EXPECT_EQ(TimeFormat, 2);
  EXPECT_EQ(Form->Edit_Locator->text(), SamplesToStr(22050, 44100, 2, false));
  TimeFormat = saved;
}

// Guards against a window, floating or in the Tools page, narrowed until the drag panel (and
// the toolbar's last buttons) fall off its right edge.
TEST_F(WaveEditorWindow, TheWindowIsNeverNarrowerThanTheDragPanelsRightEdge) {
  Form->show();
  // This asks for far less than the toolbar needs; the window's minimum width has to prevail.
  Form->resize(40, 300);
  // Pending layout and resize events have to run before the positions are measured.
  QCoreApplication::processEvents();
  QWidget* panel = Form->PanelDisableGray_BeginWaveDragging;
  // The point at the panel's full width, mapped into the form, is its right edge however deeply
  // the panel is nested.
  const int right = panel->mapTo(Form.get(), QPoint(panel->width(), 0)).x();
  // Were the edge at 40 or less, the requested width would be enough and the next check would
  // prove nothing.
  EXPECT_GT(right, 40);
  EXPECT_GE(Form->width(), right);
  EXPECT_GE(Form->minimumSizeHint().width(), right);
}

TEST_F(WaveEditorWindow, AMissingMixerProgramIsLoggedAndNothingStarts) {
  // The recorder has to run before the call, or the message would not be caught.
  lvtest::StartLogRecorder();
  Form->Settings.MixerProgram = Dir + QStringLiteral("/no-such-mixer");
  EXPECT_FALSE(Form->CallMixer());
  EXPECT_TRUE(lvtest::Logged(QStringLiteral("Mixer program could not be started [") + Dir + QStringLiteral("/no-such-mixer]")));
}

// ---- settings ---------------------------------------------------------------------------------

struct TKeyCase {
  const char* Key;
  int Default;
};

TEST_F(WaveEditorWindow, SettingsKeysRoundTripWithTheirDefaults) {
  const TKeyCase keys[] = {{"ScrollMode", 0},
                           {"PlayMode", 0},
                           {"WavePlayer_BlockAnzahl", 3},
                           {"WavePlayer_BlockSize", 88200},
                           {"WavePlayer_BlockSizeMS", 500},
                           {"WavePlayer_DevID", -1},
                           {"WaveRecorder_BlockAnzahl", 20},
                           {"WaveRecorder_BlockSize", 44100},
                           {"WaveRecorder_BlockSizeMS", 100},
                           {"WaveRecorder_DevID", -1},
                           {"Panel_LocatorAndArea_Width", 286}};
  // The settings folder is new for this test, so reading must fall back on the defaults.
  EXPECT_EQ(TWaveEditorSettings::Read(), TWaveEditorSettings());
  TWaveEditorSettings().Write();
  // The fallback -12345 is none of the defaults, so a key that was not written or has another name
  // shows up here.
  for (const TKeyCase& k : keys)
    EXPECT_EQ(GlobalSettings_ReadInteger(QStringLiteral("FormWaveEditor"), QString::fromLatin1(k.Key), -12345), k.Default) << k.Key;
  // The fallback is the opposite of the default for the same reason.
  EXPECT_TRUE(GlobalSettings_ReadBool(QStringLiteral("FormWaveEditor"), QStringLiteral("Panel_VerticalZoom_Visible"), false));
  TWaveEditorSettings changed;
  changed.WAV_FileName = QStringLiteral("/show/sound.wav");
  changed.ScrollMode = 2;
  // The values are block count, block size in bytes, block length in milliseconds and device, in
  // that order.
  changed.Player = {6, 12000, 0, 1};
  changed.Recorder.BlockSizeMS = 250;
  changed.VerticalZoomVisible = false;
  changed.Write();
  EXPECT_EQ(TWaveEditorSettings::Read(), changed);
}

TEST_F(WaveEditorWindow, AStoredByteSizeSurvivesAStoredLengthOfZero) {
  // Guards against the byte size applied before the length, which then resets it.
  TWaveplayer player;
  // A length of 0 means that no length is set, so the 12000 bytes have to remain in force.
  ApplyWaveDeviceSettings(player, {6, 12000, 0, -1});
  EXPECT_EQ(player.BlockAnzahl(), 6);
  EXPECT_EQ(player.BlockSize(), 12000);
  ApplyWaveDeviceSettings(player, {3, 12000, 500, -1});
  EXPECT_EQ(player.BlockSizeMS(), 500);
  // 500 ms at 44100 Hz with 4 bytes per frame make 88200 bytes, which replace the stored 12000.
  EXPECT_EQ(player.BlockSize(), 500 * 44100 * 4 / 1000);  // the length decides
}

// ---- the drag payload -------------------------------------------------------------------------

TEST_F(WaveEditorWindow, TheDragPanelCarriesTheFileItsAreaAndRate) {
  // Without an open sheet there is nothing to drag, and the answer is null.
  EXPECT_EQ(Form->WaveDragMimeData(), nullptr);
  TWaveEditControl* c = Open(QStringLiteral("drag.wav"), 44100);
  c->SetMarkedSampleStop(22050);
  c->SetMarkedSampleStart(4410);
  // The caller owns the returned data, so the test has to delete it.
  std::unique_ptr<QMimeData> mime(Form->WaveDragMimeData());
  ASSERT_NE(mime, nullptr);
  TWaveEditorDragData d;
  QString error;
  ASSERT_TRUE(DecodeWaveEditorDrag(mime->data(QString::fromLatin1(kWaveEditorDragMimeType)), d, error))
      << error.toStdString();
  EXPECT_EQ(d.FileName, c->DateiName());
  EXPECT_EQ(d.AreaStart, 4410);
  EXPECT_EQ(d.AreaStop, 22050);
  EXPECT_EQ(d.SampleRate, 44100);
  // The file is also offered as an ordinary URL, which receivers that do not know the special
  // format can read.
  ASSERT_EQ(mime->urls().size(), 1);
  EXPECT_EQ(mime->urls()[0].toLocalFile(), c->DateiName());
}

struct TPayloadCase {
  const char* Name;
  QByteArray Payload;
};
class WaveEditorPayload : public testing::TestWithParam<TPayloadCase> {};

TEST_P(WaveEditorPayload, IsRefusedWithAReason) {
  TWaveEditorDragData d;
  // The name is filled in beforehand, so the last check can show that a refused payload leaves the
  // target as it was.
  d.FileName = QStringLiteral("untouched");
  QString error;
  EXPECT_FALSE(DecodeWaveEditorDrag(GetParam().Payload, d, error));
  EXPECT_FALSE(error.isEmpty());
  EXPECT_EQ(d.FileName, QStringLiteral("untouched"));
}

// A valid payload has four lines: file name, area start, area stop and sample rate. Each case
// breaks one rule, apart from the empty one. "Overflow" holds a stop of twenty digits, more than
// 64 bits can take, and "Blank" has a space before the start, which is refused rather than
// skipped.
INSTANTIATE_TEST_SUITE_P(Malformed, WaveEditorPayload,
                         testing::Values(TPayloadCase{"Empty", ""}, TPayloadCase{"ThreeLines", "a.wav\n0\n10"},
                                         TPayloadCase{"NoName", "\n0\n10\n44100"},
                                         TPayloadCase{"ControlCharacter", "a\x01.wav\n0\n10\n44100"},
                                         TPayloadCase{"Negative", "a.wav\n-5\n10\n44100"},
                                         TPayloadCase{"Reversed", "a.wav\n20\n10\n44100"},
                                         TPayloadCase{"Overflow", "a.wav\n0\n99999999999999999999\n44100"},
                                         TPayloadCase{"RateZero", "a.wav\n0\n10\n0"},
                                         TPayloadCase{"BadUtf8", "a\xff.wav\n0\n10\n44100"},
                                         TPayloadCase{"Blank", "a.wav\n 0\n10\n44100"}),
                         [](const auto& I) { return std::string(I.param.Name); });

}  // namespace
