// The D-AVE and DMX tracks on a real timeline, offscreen: the header follows the device's class
// and state, header actions are refused while playing, the insert modes make the commands and
// undo steps of their table, and the DMX command's limits follow the device's byte size (a drag
// used to stop at 255 whatever the size).

#include "timeline/MehrSpurTestSupport.h"
#include "common/TrackRender.h"
#include "DeviceTrackSupport.h"
#include "devices/DMX_Commands.h"
#include "devices/DMX_Device.h"
#include "devices/DMX_SpurControl.h"
#include "devices/DeviceTrack_Menus.h"
#include "devices/PCOMDeviceSettings_DLG.h"
#include "devices/FlashCommandCurveSelector_DLG.h"
#include "devices/PCOM_Commands.h"
#include "devices/PCOM_SpurControl.h"
#include "devices/PCom_Manager.h"
#include "devices/RS232_Manager.h"
#include "core/Globale_Definitionen_Settings.h"
#include "common/TestEnv.h"
#include "devices/SelectPCOMAddress_DLG.h"
#include "project/CommandList_Manager_Hooks.h"
#include "project/Curve_Manager.h"
#include "ui/QMT_Components.h"
#include "ui/SchiebeRegler_Component.h"

#include <QApplication>
#include <QCheckBox>
#include <QCursor>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QListWidget>
#include <QToolButton>

#include <map>
#include <stdexcept>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

namespace {

using namespace mstest;

// Fake transport: a test sets Playing to make the tracks believe that playback runs, and Store
// hands them the project's commands.
struct TPlayingTransport : ITransportHook {
  bool Playing = false;
  TCommandListmanager* Store = nullptr;
  bool IsPlaying() override { return Playing; }
  TCommandListmanager* CommandListManager() override { return Store; }
};

// Supplies the insert-values mode to the timeline; it stays at ivDefault unless a test changes it.
struct TInsertValuesServices : TFakeServices {
  TInsertValuesMode Mode = ivDefault;
  TInsertValuesMode InsertValuesMode() override { return Mode; }
};

class DeviceTracks : public TimelineTest {
 protected:
  void SetUp() override {
    TimelineTest::SetUp();
    // The hooks, the command classes, both device managers and the track classes must be in place
    // before the tracks are made, because CreateAndAddTrack below finds its classes by name.
    SetTimelineServicesHook(&Values);
    Transport.Store = &Project->Store;
    SetTransportHook(&Transport);
    InstallPCOMCommandClasses();
    InstallDMXCommandClasses();
    SetPCOMCommandsManager(&PCOM);
    SetDMXCommandsManager(&DMX);
    RegisterDeviceTrackClasses();
    auto* p = Timeline->CreateAndAddTrack(-1, QStringLiteral("TPCOMSpurControl"), QString(), nullptr, false, true);
    auto* d = Timeline->CreateAndAddTrack(-1, QStringLiteral("TDMXSpurControl"), QString(), nullptr, false, true);
    // The casts prove that each name produced the expected track class. The pointers are not owned
    // here; the timeline holds the tracks.
    Pcom = dynamic_cast<TPCOMSpurControl*>(p);
    Dmx = dynamic_cast<TDMXSpurControl*>(d);
    ASSERT_NE(Pcom, nullptr);
    ASSERT_NE(Dmx, nullptr);
    // A fixed height of 60 px gives the tests that aim at a row or a curve a known scale.
    Pcom->resize(Pcom->width(), 60);
    Dmx->resize(Dmx->width(), 60);
  }
  void TearDown() override {
    // The hooks and managers are members of this fixture, so the global pointers to them are
    // cleared before it is destroyed.
    SetTransportHook(nullptr);
    SetPCOMCommandsManager(nullptr);
    SetDMXCommandsManager(nullptr);
    TimelineTest::TearDown();
    // The curve manager goes after the base TearDown, because the store gives its curves back
    // while it is being destroyed.
    SetSubTrackCurveManager(nullptr);
    Curves.reset();
  }
  TPCOMDevice* Dev() { return PCOM.GetPCOMDevive(0); }
  // Store access is taken and given back inside NewCommand, so a test holds none when it goes on
  // to click or open menus.
  template <class T>
  T* New(int64_t Start, int64_t Dauer) {
    return devtrack::NewCommand<T>(&Project->Store, Start, Dauer);
  }
  // Collects the commands of class T on address 0 in list order. A missing list gives an empty
  // vector. The cast skips other classes in the same list, but lets classes derived from T
  // through, so asking for lamp commands also finds flashes.
  template <class T>
  std::vector<T*> All() {
    std::vector<T*> out;
    TCommandListmanager* s = &Project->Store;
    if (TCommandList* l = s->GetCommandList(T::StaticClass()->CommandClass(), 0, false))
      for (int32_t i = 0; i < l->CommandCount(); ++i)
        if (auto* c = dynamic_cast<T*>(l->GetCommand(i))) out.push_back(c);
    return out;
  }
  // Press and release at one point halfway up the track, with no move between them, so the insert
  // is not shaped by a drag. The mode stays set afterwards.
  void ClickIn(TCustomSpurControl* Track, TSBMModus Mode, int64_t At) {
    Timeline->SetSpurBearbeitungsModus(Mode);
    const QPoint p(X(At), Track->height() / 2);
    Press(Track, p);
    Release(Track, p);
  }
  std::unique_ptr<TGlobalCurveManager> Curves;
  TPlayingTransport Transport;
  TInsertValuesServices Values;
  // The manager's clock stands still at 0, so nothing in these tests depends on elapsed time.
  TPComManager PCOM{[] { return int64_t(0); }};
  TDMXManager DMX;
  TPCOMSpurControl* Pcom = nullptr;
  TDMXSpurControl* Dmx = nullptr;
};

// Guards against the insert-mode lookup missing device tracks: as the pointer goes from track to
// track without a button held, the track under it is found.
TEST_F(DeviceTracks, TheTrackUnderTheMouseIsTheDeviceTrack) {
  Timeline->show();
  // The D-AVE track comes twice, so the pointer also returns to a track it has left; a lookup that
  // kept its last answer would fail there.
  for (TCustomSpurControl* track : {static_cast<TCustomSpurControl*>(Pcom), static_cast<TCustomSpurControl*>(Dmx),
                                    static_cast<TCustomSpurControl*>(Pcom)}) {
    const QPoint p(X(5 * Sec), track->height() / 2);
    // FindTrackAtMouse takes no position. Both the real cursor and a hand-made move event are
    // therefore put on the track before it is asked.
    QCursor::setPos(track->mapToGlobal(p));
    QMouseEvent hover(QEvent::MouseMove, p, track->mapToGlobal(p), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(track, &hover);
    EXPECT_EQ(Timeline->FindTrackAtMouse(), track) << (track == Pcom ? "D-AVE" : "DMX");
  }
}

TEST_F(DeviceTracks, ProjectorHeaderShowsAddressFieldsAndSlider) {
  EXPECT_EQ(Pcom->PCOMAddressField->text(), QStringLiteral("A0"));
  EXPECT_EQ(Pcom->PCOMAddressField->toolTip(),
            QStringLiteral("Assigned D-AVE address for this device: A0  --> COM-OFF"));
  ASSERT_NE(Pcom->MaxBrightnessField, nullptr);
  ASSERT_NE(Pcom->SlideNrField, nullptr);
  ASSERT_NE(Pcom->BrightnessRegler, nullptr);
  EXPECT_EQ(Pcom->MaxBrightnessField->text(), QStringLiteral("100%"));
  EXPECT_NE(Pcom->MaxBrightnessField->palette().color(QPalette::Base), QColor(Qt::red));
  // Changing the device does not by itself redraw the header in this test; DisplaySettings carries
  // the new output over to the field.
  Dev()->SetOutput(99);
  Pcom->DisplaySettings();
  EXPECT_EQ(Pcom->MaxBrightnessField->text(), QStringLiteral("99%"));
  EXPECT_EQ(Pcom->MaxBrightnessField->palette().color(QPalette::Base), QColor(Qt::red)) << "below 100%";

  // New tray reads as slide 0, in bold italic.
  Dev()->SetIsActually_SlideNr(PCOMNewTraySlide);
  // The flag marks the device's state as due for display, and DisplayStatus then brings it into
  // the header. The other status checks here raise it in the same way.
  Dev()->SetNeedsDisplayDevState(true);
  Pcom->DisplayStatus();
  EXPECT_EQ(Pcom->SlideNrField->text(), QStringLiteral("0"));
  EXPECT_TRUE(Pcom->SlideNrField->font().italic());
  EXPECT_TRUE(Pcom->SlideNrField->font().bold());
  // An ordinary slide number has to take the new-tray font away again, not just change the text.
  Dev()->SetIsActually_SlideNr(12);
  Dev()->SetNeedsDisplayDevState(true);
  Pcom->DisplayStatus();
  EXPECT_EQ(Pcom->SlideNrField->text(), QStringLiteral("12"));
  EXPECT_FALSE(Pcom->SlideNrField->font().italic());
}

// The header's controls depend on the device class: those that do not belong to it are freed and
// their pointers set to null. Code that uses such a pointer must check it after a class change.
TEST_F(DeviceTracks, SwitchingToARelayAdapterFreesTheProjectorControls) {
  Dev()->SetPCOMDeviceClass(PCOMDeviceClass_Relais_Adapter);
  Dev()->SetIsActually_RelaisClosed(2, true);
  Dev()->SetNeedsDisplayDevState(true);
  Pcom->DisplayStatus();
  EXPECT_EQ(Pcom->MaxBrightnessField, nullptr);
  EXPECT_EQ(Pcom->SlideNrField, nullptr);
  EXPECT_EQ(Pcom->BrightnessRegler, nullptr);
  // Relay 2 alone was closed, so exactly that box may be ticked; this catches an index off by one.
  for (int i = 0; i < 4; ++i) {
    ASSERT_NE(Pcom->RelaisField[i], nullptr) << i;
    EXPECT_EQ(Pcom->RelaisField[i]->isChecked(), i == 2) << i;
  }
  EXPECT_EQ(Pcom->TrackSymbolName, QStringLiteral("IC_TRACK_PCOMDEVICE_RELAIS_ADAPTER"));
  Dev()->SetPCOMDeviceClass(PCOMDeviceClass_Projector);
  // No flag is raised here: the change of class alone must make DisplayStatus rebuild the header.
  Pcom->DisplayStatus();
  EXPECT_EQ(Pcom->RelaisField[0], nullptr);
  EXPECT_NE(Pcom->BrightnessRegler, nullptr);
}

TEST_F(DeviceTracks, EnableGlyphFollowsThePortTheDeviceAndGlobalStandby) {
  // Without a usable port an enabled device says so, naming the port.
  Dev()->SetNeedsDisplayDevState(true);
  Pcom->DisplayStatus();
  EXPECT_EQ(Pcom->EnabledGlyph, QStringLiteral("BM_BUTTON_COM_ERROR"));
  EXPECT_EQ(Pcom->EnabledButton->toolTip(), QStringLiteral("Device is enabled, but the selected COM-port is not OK (COM-OFF)"));
  // The block's port open on a pty (COM3 in settings of the test's own).
  const QString folder = lvtest::NewTempDir(QStringLiteral("settings")) + QLatin1Char('/');
  SetGlobalSettingsFolder(folder, QStringLiteral("lumaVISO_test"));
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  // The COM3 entry is written before the port is enabled, because enabling it is what looks up and
  // opens the path.
  GlobalSettings_WriteString(QStringLiteral("RS232_Ports"), QStringLiteral("COM3"), QString::fromLocal8Bit(ptsname(master)));
  TRS232Manager* port = PCOM.GetRS232Manager(0);
  port->SetComNr(3);
  port->SetEnabled(true);
  EXPECT_TRUE(port->Enabled());
  Dev()->SetNeedsDisplayDevState(true);
  Pcom->DisplayStatus();
  EXPECT_EQ(Pcom->EnabledGlyph, QStringLiteral("BM_BUTTON_ENABLED"));
  Pcom->Enable_Track(false);
  EXPECT_FALSE(Dev()->GetEnabled());
  // Enable_Track brings the glyph up to date itself; no DisplayStatus call is needed in between.
  EXPECT_EQ(Pcom->EnabledGlyph, QStringLiteral("BM_BUTTON_DISABLED"));
  // The device is still disabled at this point, so the glyph below shows that global standby takes
  // precedence over the disabled state.
  PCOM.SetGlobalStandbyMode(true);
  Dev()->SetNeedsDisplayDevState(true);
  Pcom->DisplayStatus();
  EXPECT_EQ(Pcom->EnabledGlyph, QStringLiteral("BM_BUTTON_GLOBALSTANDBY"));
  // The port is closed before the other end of its pseudo-terminal. After that the test's settings
  // are closed and the folder is reset, so that later tests do not see this COM3 entry.
  port->SetEnabled(false);
  ::close(master);
  CloseGlobalSettings();
  SetGlobalSettingsFolder(QString(), QString());
}

TEST_F(DeviceTracks, ATrackNameBecomesTheDevicesName) {
  Pcom->SetTrackName(QStringLiteral("left projector"));
  EXPECT_EQ(Dev()->GetDevName(), QStringLiteral("left projector"));
  EXPECT_EQ(Pcom->TrackNameField->text(), QStringLiteral("left projector"));
  Dmx->SetTrackName(QStringLiteral("dimmer"));
  EXPECT_EQ(DMX.GetDMXDevive(0)->GetDevName(), QStringLiteral("dimmer"));
  EXPECT_EQ(Dmx->TrackNameField->text(), QStringLiteral("dimmer"));
  // The DMX header's first row: address, the enable button just right of it, then the name
  // with the rest of the row.
  Dmx->HeaderPanel->resize(200, 60);
  Dmx->ArrangeHeaderSymbols();
  const QRect address = Dmx->AddressField->geometry(), enabled = Dmx->EnabledButton->geometry(),
              name = Dmx->TrackNameField->geometry();
  // QRect::right() is left + width - 1, so the + 1 means that the two fields touch without a gap.
  // For the same reason the name must end at 199 in a header 200 px wide.
  EXPECT_EQ(enabled.left(), address.right() + 1);
  EXPECT_EQ(name.left(), enabled.right() + 1);
  EXPECT_EQ(name.right(), 199);
  EXPECT_GE(name.width(), 120) << "the name has no room";
  EXPECT_EQ(name.top(), address.top());
  EXPECT_FALSE(Dmx->TrackNameField->isHidden());
}

// Runs the same click and the same kind of text entry twice. While playing, the output stays at
// 100; once stopped, the click lowers it by one to 99 and the text is taken.
TEST_F(DeviceTracks, HeaderActionsDoNothingWhilePlaying) {
  Transport.Playing = true;
  Pcom->MaxBrightnessFieldMouseUpDown(false);
  Pcom->MaxBrightnessField->setText(QStringLiteral("40"));
  Pcom->MaxBrightnessFieldExit();
  EXPECT_EQ(Dev()->Output(), 100);
  Transport.Playing = false;
  Pcom->MaxBrightnessFieldMouseUpDown(false);
  EXPECT_EQ(Dev()->Output(), 99);
  // The percent sign that the field itself displays is accepted in typed text too.
  Pcom->MaxBrightnessField->setText(QStringLiteral("75%"));
  Pcom->MaxBrightnessFieldExit();
  EXPECT_EQ(Dev()->Output(), 75);
}

TEST_F(DeviceTracks, AddressSelectionListsSixteenAndTakesTheChoice) {
  std::vector<QString> listed;
  // RunModal takes the place of the modal loop, so the test can read the list, pick a row and
  // accept by returning true.
  SelectPCOMAddressDLG().RunModal = [&](QDialog& Form, QListWidget& List) {
    EXPECT_EQ(Form.windowTitle(), QStringLiteral("Select D-AVE address"));
    for (int i = 0; i < List.count(); ++i) listed.push_back(List.item(i)->text());
    EXPECT_EQ(List.currentRow(), 0) << "A20 is not listed: the first entry";
    List.setCurrentRow(7);
    return true;
  };
  QToolButton b;
  // A20 has the form of an address but lies past the sixteen entries A0 to A15. The dialog still
  // opens, on its first row, and choosing row 7 both returns 7 and rewrites the caption.
  b.setText(QStringLiteral("A20"));
  EXPECT_EQ(SelectPCOMAddressDLG().Execute(&b), 7);
  EXPECT_EQ(b.text(), QStringLiteral("A7"));
  ASSERT_EQ(listed.size(), 16u);
  EXPECT_EQ(listed.back(), QStringLiteral("A15"));
  listed.clear();
  b.setText(QStringLiteral("--"));
  EXPECT_EQ(SelectPCOMAddressDLG().Execute(&b), 0);
  EXPECT_TRUE(listed.empty()) << "no list for a caption that is not an address";
  // The dialog object is shared between tests and the lambda refers to local variables, so it must
  // be removed before this test returns.
  SelectPCOMAddressDLG().RunModal = nullptr;
}

// The insert looks at the fade before it. After one that ends lit at 80 it makes a fade to 0 and a
// relative transport of one slide, which starts the moment the fade ends, so the slide changes in
// the dark.
TEST_F(DeviceTracks, FadeInsertAfterALitFadeMakesAFadeToZeroWithItsTransport) {
  auto* lit = New<TPCOMLampCommand>(0, Sec);
  lit->SetEndHelligkeit(80);
  ClickIn(Pcom, SBM_InsertPCOMFadeCommandsWithTransport, 3 * Sec);
  const auto fades = All<TPCOMLampCommand>();
  ASSERT_EQ(fades.size(), 2u);
  EXPECT_EQ(fades[1]->EndHelligkeit(), 0);
  const auto transports = All<TPCOMTransportCommand>();
  ASSERT_EQ(transports.size(), 1u);
  EXPECT_TRUE(transports[0]->IsRelativeTransport());
  EXPECT_EQ(transports[0]->SlideSteps(), 1);
  // Start plus duration of the fade: the transport follows without gap or overlap.
  EXPECT_EQ(transports[0]->StartZeit(), fades[1]->StartZeit() + fades[1]->Dauer());
  EXPECT_TRUE(Project->Steps.contains(
      QStringLiteral("before:D-AVE track: Created (Grouped) new fade with transport commands")));
  EXPECT_TRUE(Project->Steps.contains(
      QStringLiteral("after:D-AVE track: Created (Grouped) new fade with transport commands")));

  // After the dark fade: a fade to 100 and no transport.
  ClickIn(Pcom, SBM_InsertPCOMFadeCommandsWithTransport, 6 * Sec);
  EXPECT_EQ(All<TPCOMLampCommand>().back()->EndHelligkeit(), 100);
  EXPECT_EQ(All<TPCOMTransportCommand>().size(), 1u);
}

// The press creates the command, and the same held button then drags its end, so brightness and
// duration are set in one gesture.
TEST_F(DeviceTracks, DraggingAfterAFadeInsertShapesItsEndAndDuration) {
  Timeline->SetSpurBearbeitungsModus(SBM_InsertPCOMFadeCommands);
  const int h = Pcom->height();
  Press(Pcom, QPoint(X(3 * Sec), h / 2));
  auto* fade = dynamic_cast<TPCOMLampCommand*>(Project->Store.ActualCommand());
  ASSERT_NE(fade, nullptr);
  EXPECT_EQ(fade->EndHelligkeit(), 100) << "nothing lit before it";
  // Down to the middle row and on to 6 s: half brightness, ending there.
  const QPoint to(X(6 * Sec), (h - 2) - (h - 3) / 2);
  // At a height of 60 the target row is 58 - 28 = 30. A move to halfway along comes first, so the
  // drag arrives in more than one step.
  Move(Pcom, QPoint((X(3 * Sec) + to.x()) / 2, to.y()));
  Move(Pcom, to);
  Release(Pcom, to);
  EXPECT_NEAR(fade->EndHelligkeit(), 50, 2);
  // The end may be off by two pixels of time plus the command raster, since the pointer position
  // and the command's end are both rounded.
  EXPECT_NEAR(double(fade->StartZeit() + fade->Dauer()), double(6 * Sec), Pcom->SamplesPerPixel() * 2 + PCOMCommandRaster);
  EXPECT_EQ(Pcom->GetMehrSpurModus(), msmIdle);
}

struct InsertCase {
  TSBMModus Mode;
  const char* Undo;
  int64_t Dauer;  // -1: the class fixes it
};
class DeviceTrackInsert : public DeviceTracks, public testing::WithParamInterface<InsertCase> {};

// One click per insert mode at 2 s must leave a current command near that time and record the
// table's undo text.
TEST_P(DeviceTrackInsert, MakesOneCommandWithItsUndoText) {
  const InsertCase& k = GetParam();
  // Relay, RS232 and IR commands each need a device of the matching class; the other modes run on
  // the device as SetUp left it.
  if (k.Mode == SBM_InsertPCOMRelaisCommands) Dev()->SetPCOMDeviceClass(PCOMDeviceClass_Relais_Adapter);
  if (k.Mode == SBM_InsertPCOMRS232Commands) Dev()->SetPCOMDeviceClass(PCOMDeviceClass_RS232_MIDI_Adapter);
  if (k.Mode == SBM_InsertPCOMIRCommands) Dev()->SetPCOMDeviceClass(PCOMDeviceClass_IR_Adapter);
  ClickIn(Pcom, k.Mode, 2 * Sec);
  TCustomCommand* c = Project->Store.ActualCommand();
  ASSERT_NE(c, nullptr);
  EXPECT_NEAR(double(c->StartZeit()), double(2 * Sec), Pcom->SamplesPerPixel() + double(PCOMCommandRaster));
  if (k.Dauer >= 0) {
    EXPECT_EQ(c->Dauer(), k.Dauer);
  }
  EXPECT_TRUE(Project->Steps.contains(QStringLiteral("after:") + QString::fromLatin1(k.Undo))) << Project->Steps.join('|').toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Modes, DeviceTrackInsert,
    testing::Values(InsertCase{SBM_InsertPCOMShutterCommands, "D-AVE track: Created (Grouped) new shutter commands", Sec},
                    InsertCase{SBM_InsertPCOMStandbyCommands, "D-AVE track: Created (Grouped) new standby commands", Sec},
                    InsertCase{SBM_InsertPCOMTransportCommands, "D-AVE track: Created (Grouped) new transport commands", -1},
                    InsertCase{SBM_InsertPCOMFlashCommands, "D-AVE track: Created (Grouped) new flash commands", -1},
                    InsertCase{SBM_InsertPCOMRelaisCommands, "D-AVE track: Created (Grouped) new relay commands", 0},
                    InsertCase{SBM_InsertPCOMRS232Commands, "D-AVE track: Created (Grouped) new RS232 commands", -1},
                    InsertCase{SBM_InsertPCOMIRCommands, "D-AVE track: Created (Grouped) new IR commands", -1}));

// The fade runs from 0 to 20% between 2 s and 4 s, so at 3 s its curve stands at about 10%. Row 2
// is far above that and the second row from the bottom is below it.
TEST_F(DeviceTracks, UnselectedFadeIsNotHitAboveItsCurve) {
  auto* f = New<TPCOMLampCommand>(2 * Sec, 2 * Sec);
  f->SetEndHelligkeit(20);
  const int x = X(3 * Sec);
  EXPECT_FALSE(f->IsPosInCommand(Pcom, QPoint(x, 2), nullptr, false)) << "above the curve";
  EXPECT_TRUE(f->IsPosInCommand(Pcom, QPoint(x, Pcom->height() - 2), nullptr, false));
  f->SetSelected(true);
  EXPECT_TRUE(f->IsPosInCommand(Pcom, QPoint(x, 2), nullptr, false)) << "selected: anywhere in its time";
}

TEST_F(DeviceTracks, ShutterAndStandbyArePaintedOnTheTrack) {
  // The empty track is rendered first as the reference, so the columns can be compared without
  // knowing how the commands are drawn.
  const QImage empty = lvtest::RenderTrack(Pcom);
  New<TPCOMShutterCommand>(2 * Sec, Sec);
  New<TPCOMStandbyCommand>(5 * Sec, Sec);
  const QImage img = lvtest::RenderTrack(Pcom);
  auto differs = [&](int x) {
    for (int y = 0; y < img.height(); ++y)
      if (img.pixel(x, y) != empty.pixel(x, y)) return true;
    return false;
  };
  EXPECT_TRUE(differs(X(2 * Sec + Sec / 2)));
  EXPECT_TRUE(differs(X(5 * Sec + Sec / 2)));
  // The shutter ends at 3 s and the standby starts at 5 s, so the column at 4 s must still match
  // the empty track.
  EXPECT_FALSE(differs(X(4 * Sec))) << "nothing between them";
}

TEST_F(DeviceTracks, CurveSelectorKeepsItsChoicesAndItsButtonsGoRound) {
  TFlashCommandCurveSelectorDLG& dlg = FlashCommandCurveSelectorDLG();
  dlg.SelectFadeCurve = true;
  dlg.SelectFlashUpCurve = false;
  dlg.SelectFlashDownCurve = false;
  std::vector<bool> seen;
  // The test works the real buttons of the form by their object names, in place of the modal loop.
  dlg.RunModal = [&](QDialog& Form) {
    auto* invert = Form.findChild<QPushButton*>(QStringLiteral("Button_Invert"));
    auto* next = Form.findChild<QPushButton*>(QStringLiteral("Button_Next"));
    auto state = [&] {
      std::vector<bool> v;
      for (const char* n : {"CheckBox_FadeCurve", "CheckBox_FlashUpCurve", "CheckBox_FlashDownCurve"})
        v.push_back(Form.findChild<QCheckBox*>(QString::fromLatin1(n))->isChecked());
      return v;
    };
    // From fade alone, Next moves the tick to flash-up, then to flash-down, then back, so three
    // clicks give the start again. Invert flips all three boxes: true, false, false becomes false,
    // true, true.
    const std::vector<bool> start = state();
    next->click();
    seen = state();
    next->click();
    next->click();
    EXPECT_EQ(state(), start) << "three turns";
    invert->click();
    EXPECT_EQ(state(), (std::vector<bool>{false, true, true}));
    invert->click();
    EXPECT_EQ(state(), start) << "inverted twice";
    return false;
  };
  // A false from RunModal counts as a cancel and comes back from Execute as 2.
  EXPECT_EQ(dlg.Execute(QStringLiteral("Select curves to set")), 2);
  EXPECT_EQ(seen, (std::vector<bool>{false, true, false})) << "fade's choice moves to flash-up";
  EXPECT_TRUE(dlg.SelectFadeCurve);
  EXPECT_FALSE(dlg.SelectFlashUpCurve);
  dlg.RunModal = nullptr;
}

TEST_F(DeviceTracks, DroppedCurveOnAFlashAsksAndOnAFadeRecordsAStep) {
  // The store releases its curves when it goes: the manager outlives it (TearDown).
  Curves = std::make_unique<TGlobalCurveManager>();
  TGlobalCurveManager& curves = *Curves;
  SetSubTrackCurveManager(&curves);
  const QString file = lvtest::NewTempDir(QStringLiteral("crv")) + QStringLiteral("/bend.CRV");
  // An empty file is enough here for Get_Curve to return a curve; the test needs its name, not its
  // shape.
  ASSERT_TRUE(lvtest::WriteFile(file, QByteArray()));
  ASSERT_NE(curves.Get_Curve(file), nullptr);
  auto* flash = New<TPCOMFlashCommand>(Sec, Sec);
  auto* fade = New<TPCOMLampCommand>(4 * Sec, Sec);
  QMimeData drag;
  // The drag carries the curve's file path as UTF-8 under the track's own MIME type.
  drag.setData(QStringLiteral("application/x-lumaviso-curve"), file.toUtf8());
  // Three rows from the bottom, because an unselected fade is not hit above its curve.
  const int y = Pcom->height() - 3;
  int asked = 0;
  FlashCommandCurveSelectorDLG().RunModal = [&](QDialog&) {
    ++asked;
    return false;
  };
  EXPECT_TRUE(Pcom->DragOverEvent(nullptr, &drag, X(Sec + Sec / 2), y));
  // The drop counts as handled even though the question is cancelled. Dragging over the flash asks
  // nothing: the count below is 1 after both calls.
  EXPECT_TRUE(Pcom->DragDropEvent(nullptr, &drag, X(Sec + Sec / 2), y));
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(flash->CurveName().isEmpty()) << "cancelled: nothing set";
  EXPECT_TRUE(Project->Steps.isEmpty()) << "cancelled: no undo step";
  // A fade has a single curve, so this drop sets it without a question and records its undo step
  // at once.
  EXPECT_TRUE(Pcom->DragDropEvent(nullptr, &drag, X(4 * Sec + Sec / 2), y));
  EXPECT_FALSE(fade->CurveName().isEmpty());
  EXPECT_EQ(Project->Steps, (QStringList{QStringLiteral("before:Dropped curve over D-AVE command"),
                                         QStringLiteral("after:Dropped curve over D-AVE command")}));
  FlashCommandCurveSelectorDLG().RunModal = nullptr;
}

TEST_F(DeviceTracks, DMXValuesFollowTheByteSize) {
  auto* c = New<TDMXFadeValueCommand>(Sec, Sec);
  // With one byte per value the range is 0..255, so 300 is held at 255. With two bytes below,
  // 70000 is held at 65535.
  c->SetValue(0, 300);
  EXPECT_EQ(c->GetValue(0), 255.0f);
  DMX.GetDMXDevive(0)->SetSettings(TDMXDeviceSettings{DMXDeviceClass_FADER, 2, false});
  c->SetValue(0, 70000);
  EXPECT_EQ(c->GetValue(0), 65535.0f);
  c->SetValue(0, -3);
  EXPECT_EQ(c->GetValue(0), 0.0f);
  // A coarse step is 10 units of the top byte: 10 * 256 = 2560 for two bytes. From 65000 the same
  // step would reach 67560, so it stops at 65535.
  EXPECT_EQ(c->Add_Value(0, 1, 0), 2560.0f) << "one 2-byte step of 2560";
  EXPECT_EQ(c->Add_Value(65000, 1, 0), 65535.0f) << "held at the 2-byte limit";
  // With one command selected, a drag ending within a step of the default lands on it.
  DMX.GetDMXDevive(0)->SetSettings(TDMXDeviceSettings{});
  // The device is back at one byte, where a step is 10. 17 - 10 = 7 lies within one step of the
  // default 0 and lands on it; 27 - 10 = 17 does not and stays.
  Project->Store.Select(c);
  EXPECT_EQ(c->Add_Value(17, -1, 0), 0.0f);
  EXPECT_EQ(c->Add_Value(27, -1, 0), 17.0f);
}

// The drag step follows the vertical fine mode and the project's factor; X-fine (horizontal)
// must not change it.
struct TDMXDragCase {
  const char* Name;
  bool XFine;
  double YFineMultiplier;  // 1 while Y-fine is off
  int32_t ByteSize;
  float From;
  int32_t Steps;
  float Want;
};

// A main window whose two fine modes can be set independently, so a case can switch X-fine on and
// still expect the coarse step.
struct TFineModesWindow : mstest::TFakeMainWindow {
  bool XFine = false;
  double YFine = 1.0;
  bool Action_Modes_SwapXFineMode() override { return XFine; }
  double YFine_StepMultiplier() override { return YFine; }
};

class DeviceTracksDMXDrag : public DeviceTracks, public testing::WithParamInterface<TDMXDragCase> {
 protected:
  void TearDown() override {
    // Fine is a member of this fixture, so the base fixture's window is hooked up again before the
    // rest is torn down.
    SetMainWindowHook(&MainWindow);
    DeviceTracks::TearDown();
  }
  TFineModesWindow Fine;
};

TEST_P(DeviceTracksDMXDrag, StepsByTenScaledByTheYFineFactor) {
  const TDMXDragCase& k = GetParam();
  Fine.XFine = k.XFine;
  Fine.YFine = k.YFineMultiplier;
  SetMainWindowHook(&Fine);
  DMX.GetDMXDevive(0)->SetSettings(TDMXDeviceSettings{DMXDeviceClass_FADER, uint8_t(k.ByteSize), false});
  // The test does not select the command, so the landing on the default value, which needs a
  // selected one, plays no part.
  auto* c = New<TDMXFadeValueCommand>(Sec, Sec);
  EXPECT_EQ(c->Add_Value(k.From, k.Steps, 0), k.Want);
}

// Want is From + Steps * 10 * YFineMultiplier * 256^(ByteSize - 1), held within the byte size. For
// two bytes and a factor of 0.1, 1000 - 256 gives 744; for three bytes, 16700000 + 655360 passes
// the limit and gives 16777215.
INSTANTIATE_TEST_SUITE_P(
    Modes, DeviceTracksDMXDrag,
    testing::Values(TDMXDragCase{"Coarse", false, 1.0, 1, 100, 1, 110},
                    TDMXDragCase{"XFineLeavesTheCoarseStep", true, 1.0, 1, 100, 1, 110},
                    TDMXDragCase{"YFineAtTheDefaultFactorStepsByOne", false, 0.1, 1, 100, 1, 101},
                    TDMXDragCase{"YFineTakesTheProjectsFactor", true, 0.5, 1, 100, -2, 90},
                    TDMXDragCase{"YFineOnATwoByteDeviceStepsBy256", false, 0.1, 2, 0, 1, 256},
                    TDMXDragCase{"TwoByteDragDownKeepsTheValuePast255", false, 0.1, 2, 1000, -1, 744},
                    TDMXDragCase{"TwoByteCoarseDragUp", false, 1.0, 2, 1000, 1, 3560},
                    TDMXDragCase{"ThreeByteCoarseStep", false, 1.0, 3, 0, 1, 655360},
                    TDMXDragCase{"ThreeByteHeldAtItsLimit", false, 1.0, 3, 16700000, 1, 16777215},
                    TDMXDragCase{"FourByteFineStep", false, 0.1, 4, 0, 1, 16777216},
                    TDMXDragCase{"OneByteHeldAt255", false, 1.0, 1, 250, 1, 255}),
    [](const testing::TestParamInfo<TDMXDragCase>& i) { return std::string(i.param.Name); });

TEST_F(DeviceTracks, DMXClickInsertsAGroupedCommandAndTheHeaderShowsTheValue) {
  ClickIn(Dmx, SBM_InsertDMXCommands_Single, 3 * Sec);
  const auto made = All<TDMXFadeValueCommand>();
  ASSERT_EQ(made.size(), 1u);
  // The start is compared exactly, by putting the clicked pixel through the track's own
  // conversion.
  EXPECT_EQ(made[0]->StartZeit(), Dmx->PixelToPosition(X(3 * Sec)));
  EXPECT_TRUE(Project->Steps.contains(QStringLiteral("after:DMX track: Created (Grouped) new fade-value commands")));

  // Halfway up a fade from 0 to 255 the device takes 127.5, shown rounded.
  made[0]->SetStartZeit(0);
  // The inserted command becomes a point at 0 s, which leaves the value at 0 until the next fade
  // begins at 2 s.
  made[0]->SetDauer(0);
  auto* up = New<TDMXFadeValueCommand>(2 * Sec, 2 * Sec);
  up->SetValue(0, 255);
  // At 3 s the fade from 2 s to 4 s is half done: 127.5, which half-to-even rounding shows as 128.
  // CalcValueAtPos leaves its result in the device, and the header reads it from there.
  DMX.GetDMXDevive(0)->CalcValueAtPos(3 * Sec);
  EXPECT_EQ(Dmx->HeaderValueText(), QStringLiteral("Value: 128"));
}

// "Value: " stands inside the header at every track height, clear of the name field (it used
// to be drawn below the default height).
class DeviceTracksDMXHeader : public DeviceTracks, public testing::WithParamInterface<int> {};

TEST_P(DeviceTracksDMXHeader, ValueTextStandsInsideTheHeader) {
  // Four bytes per value allow numbers of up to ten digits, which puts the most pressure on the
  // header's width.
  DMX.GetDMXDevive(0)->SetSettings(TDMXDeviceSettings{DMXDeviceClass_FADER, 4, false});
  ASSERT_NE(Dmx->FSpurPanel, nullptr);
  // The height is set on the panel first and the children are then laid out for the current width,
  // so the rectangles read below belong to the height under test.
  Dmx->FSpurPanel->Setze_Height(GetParam());
  Dmx->FSpurPanel->LayoutChildren(Dmx->HeaderPanel->width());
  const QRect value = Dmx->HeaderValueRect();
  const QRect header = Dmx->HeaderPanel->rect();
  EXPECT_TRUE(header.contains(value)) << "header " << header.height() << " px, text from " << value.top() << " to "
                                      << value.bottom() << ", " << value.left() << " to " << value.right();
  EXPECT_GE(value.height(), QFontMetrics(TDMXSpurControl::HeaderValueFont()).height()) << "the line is cut";
  // The name field may give way when the header is too low; if it is shown, the value text must
  // not touch it.
  EXPECT_TRUE(Dmx->TrackNameField->isHidden() || !value.intersects(Dmx->TrackNameField->geometry()));
  EXPECT_FALSE(value.intersects(Dmx->EnabledButton->geometry()))
      << "button " << Dmx->EnabledButton->geometry().right() << ", text from " << value.left() << ", header "
      << header.width();
}

INSTANTIATE_TEST_SUITE_P(Heights, DeviceTracksDMXHeader, testing::Values(16, 36, 50, 100));

// A focus-capable projector type shows the focus button; held, each step of its loop sends
// focus forward, stop or backward as the pointer lies left of, on or right of where it was
// pressed (and puts the pointer back); the release stops the focus.
TEST_F(DeviceTracks, FocusButtonDrivesTheFocusByThePointer) {
  EXPECT_EQ(Pcom->ControlFocusButton, nullptr) << "a generic projector has no focus";
  // Changing the device type is not enough on its own: DisplaySettings below creates the focus
  // button.
  PCOM.SetDevTypeForVPCOMAddress(0, TPCOMDevTyp(1));
  Pcom->DisplaySettings();
  ASSERT_NE(Pcom->ControlFocusButton, nullptr);
  QLabel* button = Pcom->ControlFocusButton;
  const QPoint at = button->mapToGlobal(button->rect().center());
  QMouseEvent press(QEvent::MouseButtonPress, button->rect().center(), at, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(button, &press);
  ASSERT_EQ(Pcom->FocusOrigin(), at);
  // The offsets count from the point of the press, not from the previous step, so -5 and then -9
  // both send code 8, and returning to 0 sends the stop code 16.
  const struct {
    int Dx;
    int32_t Code;  // the command asked for
    const char* Caption;
  } steps[] = {{-5, 8, "<<"}, {-9, 8, "<<"}, {0, 16, "<>"}, {7, 12, ">>"}};
  for (const auto& k : steps) {
    Pcom->FocusStep(at + QPoint(k.Dx, 0));
    EXPECT_EQ(PCOM.LastCommandCode(), k.Code) << k.Dx;
    EXPECT_EQ(button->text(), QString::fromLatin1(k.Caption)) << k.Dx;
  }
  QMouseEvent release(QEvent::MouseButtonRelease, button->rect().center(), at, Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  QCoreApplication::sendEvent(button, &release);
  // The last step sent code 12, so a 16 here must come from the release.
  EXPECT_EQ(PCOM.LastCommandCode(), 16) << "released: focus stop";
  EXPECT_EQ(button->text(), QStringLiteral("<>"));
  EXPECT_TRUE(Pcom->FocusOrigin().isNull());
  // An override cursor left behind would change the pointer for the whole application.
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

// ---- the device tracks' popup menus ----

// Records what the wrapped hook was asked.
struct TRecordingMenus : ITrackMenusHook {
  // The counters show how often the device menus passed a request on instead of handling it.
  int32_t TrackPopups = 0;
  int32_t Edits = 0;
  void TrackPopupMenu(TCustomSpurControl*, TCustomCommand*, const QPoint&) override { ++TrackPopups; }
  void EditCommand(TCustomSpurControl*, TCustomCommand*) override { ++Edits; }
};

// Builds the device menus over a fake main window: MainActions holds just the actions a test adds,
// and a name that is not there gives null, as if the main window had no such action.
class DeviceTrackMenus : public DeviceTracks {
 protected:
  void SetUp() override {
    DeviceTracks::SetUp();
    Menus = std::make_unique<TDeviceTrackMenus>(
        nullptr,
        [this](const QString& Name) -> QAction* {
          auto it = MainActions.find(Name);
          return it != MainActions.end() ? it->second.get() : nullptr;
        },
        [this] { return Timeline.get(); });
    Menus->Inner = &Inner;
  }
  void TearDown() override {
    // The menus go first, since their lambdas reach into this fixture and its timeline.
    Menus.reset();
    PCOMDeviceSettingsDLG().RunModal = nullptr;
    DeviceTracks::TearDown();
  }
  // Finds an item by its exact caption. A missing one is reported by name, which says more than
  // the null pointer that follows.
  static QAction* Item(QMenu* Menu, const QString& Caption) {
    for (QAction* a : Menu->actions())
      if (a->text() == Caption) return a;
    ADD_FAILURE() << "no item " << Caption.toStdString();
    return nullptr;
  }
  // A main-window action that counts its runs.
  int32_t* AddMain(const QString& Name) {
    auto a = std::make_unique<QAction>(Name);
    // The counter lives in a std::map, whose elements stay where they are when others are added,
    // so the returned pointer holds while more actions are registered.
    auto* count = &Runs[Name];
    QObject::connect(a.get(), &QAction::triggered, [count] { ++*count; });
    MainActions[Name] = std::move(a);
    return count;
  }
  TRecordingMenus Inner;
  std::map<QString, std::unique_ptr<QAction>> MainActions;
  std::map<QString, int32_t> Runs;
  std::unique_ptr<TDeviceTrackMenus> Menus;
};

TEST_F(DeviceTrackMenus, TrackPopupOffersTheInsertModesAndChecksTheActiveOne) {
  QMenu* m = Menus->MenuFor(Pcom, nullptr);
  ASSERT_EQ(m, Menus->PopupMenu_ProjektorSpur);
  EXPECT_EQ(m->actions().first()->text(), QStringLiteral("- D-AVE-track -"));
  // The table of insert modes serves both track kinds; the DMX mode is left out because it belongs
  // to the DMX track's popup.
  for (const TDeviceInsertModeAction& a : DeviceInsertModeActions())
    if (a.Mode != SBM_InsertDMXCommands_Single) EXPECT_NE(Item(m, QString::fromLatin1(a.Caption)), nullptr);
  // Without the main window's action the item sets the mode itself; a second click leaves it.
  Item(m, QStringLiteral("Insert flash commands"))->trigger();
  EXPECT_EQ(Timeline->SpurBearbeitungsModus(), SBM_InsertPCOMFlashCommands);
  // MenuFor refreshes the ticks and enabled states, so it is called again after each change before
  // the items are read.
  Menus->MenuFor(Pcom, nullptr);
  EXPECT_TRUE(Item(m, QStringLiteral("Insert flash commands"))->isChecked());
  EXPECT_FALSE(Item(m, QStringLiteral("Normal editing"))->isChecked());
  Item(m, QStringLiteral("Insert flash commands"))->trigger();
  EXPECT_EQ(Timeline->SpurBearbeitungsModus(), SBM_Normal);
  // With the main action the item runs it (the action keeps the last-insert button).
  int32_t* runs = AddMain(QStringLiteral("Action_EditMode_DMX_InsertSingleCommand"));
  QMenu* dmx = Menus->MenuFor(Dmx, nullptr);
  ASSERT_EQ(dmx, Menus->PopupMenu_DMXSpur);
  Item(dmx, QStringLiteral("Insert DMX command"))->trigger();
  EXPECT_EQ(*runs, 1);
  // The registered action just counts and sets no mode, so SBM_Normal proves that the item did not
  // set the mode as well.
  EXPECT_EQ(Timeline->SpurBearbeitungsModus(), SBM_Normal);
}

TEST_F(DeviceTrackMenus, EachCommandClassOpensItsMenuAndOthersGoToTheWrappedHook) {
  auto* flash = New<TPCOMFlashCommand>(0, 10 * Sec);
  // One command of each D-AVE class with the menu it must open. Relay, RS232 and IR commands share
  // one menu.
  const std::pair<TCustomCommand*, QMenu*> table[] = {
      {flash, Menus->PopupMenu_PCOMDeviceFlashCommand},
      {New<TPCOMLampCommand>(0, Sec), Menus->PopupMenu_PCOMDeviceLampCommand},
      {New<TPCOMTransportCommand>(0, Sec), Menus->PopupMenu_PCOMDeviceTransportCommand},
      {New<TPCOMShutterCommand>(0, Sec), Menus->PopupMenu_PCOMDeviceShutterCommand},
      {New<TPCOMStandbyCommand>(0, Sec), Menus->PopupMenu_PCOMDeviceStandbyCommand},
      {New<TPCOMRelaisCommand>(0, Sec), Menus->PopupMenu_PCOMDeviceRelaisCommand},
      {New<TPCOMRS232Command>(0, Sec), Menus->PopupMenu_PCOMDeviceRelaisCommand},
      {New<TPCOMIRCommand>(0, Sec), Menus->PopupMenu_PCOMDeviceRelaisCommand},
  };
  for (const auto& [command, menu] : table) {
    EXPECT_EQ(Menus->MenuFor(Pcom, command), menu);
    // The first item is a title taken from the command itself, so the shared menu must be retitled
    // each time it opens.
    EXPECT_EQ(menu->actions().first()->text(), QStringLiteral("- ") + command->CommandDescription(false) + QStringLiteral(" -"));
  }
  // "Edit..." needs the current command selected and goes to the wrapped hook's editors.
  Project->Store.SetActualCommand(flash);
  Menus->MenuFor(Pcom, flash);
  // The flash is the current command but is not selected, and that alone keeps "Edit..." disabled.
  EXPECT_FALSE(Item(Menus->PopupMenu_PCOMDeviceFlashCommand, QStringLiteral("Edit..."))->isEnabled());
  flash->SetSelected(true);
  Menus->MenuFor(Pcom, flash);
  QAction* edit = Item(Menus->PopupMenu_PCOMDeviceFlashCommand, QStringLiteral("Edit..."));
  ASSERT_TRUE(edit->isEnabled());
  edit->trigger();
  EXPECT_EQ(Inner.Edits, 1);
  // A DMX command keeps the main window's command menu.
  auto* value = New<TDMXFadeValueCommand>(0, Sec);
  // Null means that the device menus have nothing for this command. TrackPopupMenu below then
  // hands the request to the wrapped hook.
  EXPECT_EQ(Menus->MenuFor(Dmx, value), nullptr);
  Menus->TrackPopupMenu(Dmx, value, QPoint());
  EXPECT_EQ(Inner.TrackPopups, 1);
}

TEST_F(DeviceTrackMenus, ClipboardItemsRunTheMainActionsAndCutOnlyCopiesWhereItShould) {
  int32_t* cut = AddMain(QStringLiteral("Action_Edit_Cut"));
  int32_t* copy = AddMain(QStringLiteral("Action_Edit_Copy"));
  auto* shutter = New<TPCOMShutterCommand>(0, Sec);
  Menus->MenuFor(Pcom, shutter);
  Item(Menus->PopupMenu_PCOMDeviceShutterCommand, QStringLiteral("Cut"))->trigger();
  // In a command's own popup "Cut" runs the copy action and leaves the cut action alone; in the
  // track popup, further down, the same caption really cuts.
  EXPECT_EQ(*cut, 0);
  EXPECT_EQ(*copy, 1);
  Menus->MenuFor(Pcom, nullptr);
  Item(Menus->PopupMenu_ProjektorSpur, QStringLiteral("Cut"))->trigger();
  EXPECT_EQ(*cut, 1);
  // A missing or disabled main action leaves its item disabled.
  MainActions[QStringLiteral("Action_Edit_Copy")]->setEnabled(false);
  Menus->MenuFor(Pcom, nullptr);
  EXPECT_FALSE(Item(Menus->PopupMenu_ProjektorSpur, QStringLiteral("Copy"))->isEnabled());
  // "Paste" is disabled for the other reason: its main action was never added.
  EXPECT_FALSE(Item(Menus->PopupMenu_ProjektorSpur, QStringLiteral("Paste"))->isEnabled());
}

TEST_F(DeviceTrackMenus, SelectedTransportsBecomeRelativeOrAbsolute) {
  auto* a = New<TPCOMTransportCommand>(0, Sec);
  auto* b = New<TPCOMTransportCommand>(5 * Sec, Sec);
  auto* unselected = New<TPCOMTransportCommand>(9 * Sec, Sec);
  // Allows a and b to be selected at the same time.
  Project->Store.MultiSelect = true;
  a->SetSelected(true);
  b->SetSelected(true);
  // The menu is opened for a alone, but its items work on the whole selection, so b must change
  // too and the unselected transport must not.
  Menus->MenuFor(Pcom, a);
  Item(Menus->PopupMenu_PCOMDeviceTransportCommand, QStringLiteral("Selected transports are relative"))->trigger();
  EXPECT_TRUE(a->IsRelativeTransport());
  EXPECT_TRUE(b->IsRelativeTransport());
  EXPECT_FALSE(unselected->IsRelativeTransport());
  Item(Menus->PopupMenu_PCOMDeviceTransportCommand, QStringLiteral("Selected transports are absolute"))->trigger();
  EXPECT_FALSE(a->IsRelativeTransport());
}

TEST_F(DeviceTrackMenus, HeaderSettingsOpenForTheHeadersDeviceAndNotWhilePlaying) {
  QString shownDevice;
  // Notes the device number that the form shows in place of running it; an empty text later means
  // that no form appeared.
  PCOMDeviceSettingsDLG().RunModal = [&](TForm_PCOMDeviceSettingsDLG& Form) { shownDevice = Form.MouseUpDownEdit_DevNo->text(); };
  QMenu* header = Menus->HeaderMenuFor(Pcom);
  ASSERT_EQ(header, Menus->PopupMenu_HeaderPanel_PCOMDeviceSpur);
  EXPECT_EQ(header->actions().first()->text(), QStringLiteral("- D-AVE-track-header -"));
  Item(header, QStringLiteral("device settings..."))->trigger();
  EXPECT_EQ(shownDevice, QStringLiteral("0"));
  // A device the manager does not hold opens nothing; playing refuses.
  shownDevice.clear();
  // Valid device numbers end at PCOMDeviceCount - 1, so this is the first one out of range.
  EXPECT_FALSE(Menus->CallDeviceSettings(PCOMDeviceCount));
  Transport.Playing = true;
  EXPECT_FALSE(Menus->CallDeviceSettings(-1));
  EXPECT_TRUE(shownDevice.isEmpty());
  Transport.Playing = false;
  // A paused transport is stopped before the dialog shows.
  int stops = 0;
  Menus->StopTransport = [&] {
    ++stops;
    return 0;
  };
  EXPECT_TRUE(Menus->CallDeviceSettings(-1));
  EXPECT_EQ(shownDevice, QStringLiteral("0"));
  // One dialog, one stop: the refused calls above were made before this counter was installed.
  EXPECT_EQ(stops, 1);
  Menus->StopTransport = nullptr;
  // "Add / Remove tracks..." follows its main action; the own-class select reaches DMX tracks only.
  EXPECT_FALSE(Item(Menus->HeaderMenuFor(Pcom), QStringLiteral("Add / Remove tracks..."))->isEnabled());
  AddMain(QStringLiteral("Action_Tracks_Configure"));
  QMenu* dmxHeader = Menus->HeaderMenuFor(Dmx);
  ASSERT_EQ(dmxHeader, Menus->PopupMenu_HeaderPanel_DMXSpur);
  EXPECT_TRUE(Item(dmxHeader, QStringLiteral("Add / Remove tracks..."))->isEnabled());
  Item(dmxHeader, QStringLiteral("(un)select all DMX-tracks"))->trigger();
  // The D-AVE track in the same timeline must stay unselected, which shows that the selection went
  // by track class.
  EXPECT_TRUE(Dmx->GetTrackSelected());
  EXPECT_FALSE(Pcom->GetTrackSelected());
}

// Records the curves the menus show in the editor.
struct TRecordingCurveHooks : ICurveManagerHooks {
  std::vector<TCurve*> Opened;
  void EditorOpenSheet(TCurve* Curve) override { Opened.push_back(Curve); }
};

class DeviceTrackCurveMenus : public DeviceTrackMenus {
 protected:
  void SetUp() override {
    DeviceTrackMenus::SetUp();
    // Curves is the member of the base fixture, so its TearDown frees the manager at the right
    // moment, after the store.
    Curves = std::make_unique<TGlobalCurveManager>();
    SetSubTrackCurveManager(Curves.get());
    const QString dir = lvtest::NewTempDir(QStringLiteral("crv"));
    for (const char* name : {"/fade.CRV", "/up.CRV", "/down.CRV"}) {
      const QString file = dir + QString::fromLatin1(name);
      ASSERT_TRUE(lvtest::WriteFile(file, QByteArray()));
      ASSERT_NE(Curves->Get_Curve(file), nullptr);
      Files.push_back(file);
    }
    // Installed after the curves are loaded, so that loading them leaves no entries in the record.
    SetCurveManagerHooks(&Opened);
  }
  void TearDown() override {
    // Opened is a member of this fixture, so the hook is withdrawn before the commands and curves
    // are taken down.
    SetCurveManagerHooks(nullptr);
    FlashCommandCurveSelectorDLG().RunModal = nullptr;
    DeviceTrackMenus::TearDown();
  }
  // A flash with a different file in each of its three curve slots, so mixed-up slots show in a
  // comparison.
  TPCOMFlashCommand* NamedFlash(int64_t Start) {
    auto* f = New<TPCOMFlashCommand>(Start, Sec);
    f->SetCurveName(Files[0]);
    f->SetFlashUpCurveName(Files[1]);
    f->SetFlashDownCurveName(Files[2]);
    return f;
  }
  std::vector<QString> Files;
  TRecordingCurveHooks Opened;
};

TEST_F(DeviceTrackCurveMenus, CurveItemsFollowTheNamesAndShowTheirCurveWithTheEditorInFront) {
  int32_t* activated = AddMain(QStringLiteral("Action_ShortCut_ActivateCurveEditor"));
  auto* plain = New<TPCOMLampCommand>(0, Sec);
  QMenu* lamp = Menus->PopupMenu_PCOMDeviceLampCommand;
  Menus->MenuFor(Pcom, plain);
  // Without a curve name there is nothing to show or remove, so both items are off. They come on
  // after the name is set and the menu is opened again.
  EXPECT_FALSE(Item(lamp, QStringLiteral("Show in curve-editor"))->isEnabled());
  EXPECT_FALSE(Item(lamp, QStringLiteral("Remove curve (all selected)"))->isEnabled());
  plain->SetCurveName(Files[0]);
  Project->Store.SetActualCommand(plain);
  Menus->MenuFor(Pcom, plain);
  ASSERT_TRUE(Item(lamp, QStringLiteral("Show in curve-editor"))->isEnabled());
  EXPECT_TRUE(Item(lamp, QStringLiteral("Remove curve (all selected)"))->isEnabled());
  Opened.Opened.clear();  // naming a curve opened its sheet already
  Item(lamp, QStringLiteral("Show in curve-editor"))->trigger();
  EXPECT_EQ(*activated, 1);
  // The editor must receive the very curve object that the command holds, hence the comparison of
  // pointers.
  EXPECT_EQ(Opened.Opened, (std::vector<TCurve*>{plain->Curve()}));

  // A flash with only its flash-up curve: that item alone, and it opens that curve.
  auto* flash = New<TPCOMFlashCommand>(5 * Sec, Sec);
  flash->SetFlashUpCurveName(Files[1]);
  Project->Store.SetActualCommand(flash);
  QMenu* menu = Menus->MenuFor(Pcom, flash);
  QMenu* show = Item(menu, QStringLiteral("Show in curve-editor"))->menu();
  ASSERT_NE(show, nullptr);
  const std::pair<const char*, bool> items[] = {{"fade-curve", false}, {"flash-up-curve", true}, {"flash-down-curve", false}};
  // A flash has three curves, so its "Show in curve-editor" is a submenu whose entries are enabled
  // one by one. The remove item needs just one named curve.
  for (const auto& [caption, enabled] : items) EXPECT_EQ(Item(show, QString::fromLatin1(caption))->isEnabled(), enabled) << caption;
  EXPECT_TRUE(Item(menu, QStringLiteral("Remove curves (all selected)"))->isEnabled());
  Item(show, QStringLiteral("flash-up-curve"))->trigger();
  EXPECT_EQ(Opened.Opened.back(), flash->FlashUpCurve());
  // A curve the command does not name opens nothing.
  Opened.Opened.clear();
  Item(show, QStringLiteral("flash-down-curve"))->trigger();
  EXPECT_TRUE(Opened.Opened.empty());
}

// Remove curves: fades always lose theirs; flashes lose the curves picked in the selector, asked
// once, with one undo step around the change (also when cancelled); fades alone record none.
struct TRemoveCase {
  // Whether two selected flashes join the selected fade; without them there is no question to
  // answer.
  bool WithFlashes;
  bool Confirm;
  bool Fade, Up, Down;  // the selector's choice
};
class DeviceTrackRemoveCurves : public DeviceTrackCurveMenus, public testing::WithParamInterface<TRemoveCase> {};

TEST_P(DeviceTrackRemoveCurves, RemovesWhatWasChosen) {
  const TRemoveCase c = GetParam();
  // Needed so that the fade and both flashes can be selected together.
  Project->Store.MultiSelect = true;
  auto* fade = New<TPCOMLampCommand>(0, Sec);
  fade->SetCurveName(Files[0]);
  fade->SetSelected(true);
  std::vector<TPCOMFlashCommand*> flashes;
  if (c.WithFlashes)
    for (int64_t at : {5 * Sec, 9 * Sec}) {
      flashes.push_back(NamedFlash(at));
      flashes.back()->SetSelected(true);
    }
  // Lies outside the selection and must keep its curves in each case.
  auto* unselected = NamedFlash(20 * Sec);
  TFlashCommandCurveSelectorDLG& dlg = FlashCommandCurveSelectorDLG();
  dlg.SelectFadeCurve = c.Fade;
  dlg.SelectFlashUpCurve = c.Up;
  dlg.SelectFlashDownCurve = c.Down;
  int asked = 0;
  dlg.RunModal = [&](QDialog&) {
    ++asked;
    return c.Confirm;
  };
  // The fade is the clicked command, so the fade menu opens, whose caption says "curve" in the
  // singular; the action still covers the selected flashes.
  Project->Store.SetActualCommand(fade);
  Item(Menus->MenuFor(Pcom, fade), QStringLiteral("Remove curve (all selected)"))->trigger();
  EXPECT_TRUE(fade->CurveName().isEmpty());
  // Two flashes are selected, yet a single question has to cover both.
  EXPECT_EQ(asked, c.WithFlashes ? 1 : 0);
  for (TPCOMFlashCommand* f : flashes) {
    // A flash loses a curve under two conditions: the question was confirmed and that curve was
    // ticked. The fade above lost its curve even when the question was cancelled.
    EXPECT_EQ(f->CurveName().isEmpty(), c.Confirm && c.Fade);
    EXPECT_EQ(f->FlashUpCurveName().isEmpty(), c.Confirm && c.Up);
    EXPECT_EQ(f->FlashDownCurveName().isEmpty(), c.Confirm && c.Down);
  }
  EXPECT_FALSE(unselected->CurveName().isEmpty() || unselected->FlashUpCurveName().isEmpty());
  const QString step = QStringLiteral("Removed curves from selected commands");
  const QStringList steps = c.WithFlashes ? QStringList{QStringLiteral("before:") + step, QStringLiteral("after:") + step}
                                          : QStringList{};
  EXPECT_EQ(Project->Steps, steps);
}

// In order: a fade alone; flash-up alone chosen; fade and flash-down chosen; and all three chosen
// but cancelled, where the flashes keep everything.
INSTANTIATE_TEST_SUITE_P(Choices, DeviceTrackRemoveCurves,
                         testing::Values(TRemoveCase{false, true, true, true, true}, TRemoveCase{true, true, false, true, false},
                                         TRemoveCase{true, true, true, false, true}, TRemoveCase{true, false, true, true, true}));

// The curve question failing (here the dialog throws) leaves no undo step open: the step begun
// before the question is recorded on the way out, so the next edit's step is its own. Fault
// guarded: the before snapshot stayed pending.
TEST_F(DeviceTrackCurveMenus, AFailingCurveQuestionLeavesNoStepOpen) {
  Project->Store.MultiSelect = true;
  auto* flash = NamedFlash(5 * Sec);
  flash->SetSelected(true);
  FlashCommandCurveSelectorDLG().RunModal = [](QDialog&) -> bool { throw std::runtime_error("no screen"); };
  // Called directly and not through a menu item, so the exception travels straight to the test and
  // not through Qt's signal delivery.
  EXPECT_THROW(Menus->RemoveCurvesOfSelected(), std::runtime_error);
  const QString step = QStringLiteral("Removed curves from selected commands");
  EXPECT_EQ(Project->Steps, (QStringList{QStringLiteral("before:") + step, QStringLiteral("after:") + step}));
  // The question failed before an answer, so the flash keeps its curve although the step was
  // recorded.
  EXPECT_EQ(flash->FlashUpCurveName(), Files[1]);
}

// A fade's curve is one of the project's used files, as a flash's curves are (it used to be left
// out: a LAN client was refused it and "Copy project..." left it behind).
TEST_F(DeviceTrackCurveMenus, FadeCurvesAreUsedFiles) {
  auto* plain = New<TPCOMLampCommand>(0, Sec);
  auto* fade = New<TPCOMLampCommand>(2 * Sec, Sec);
  fade->SetCurveName(Files[0]);
  auto* flash = NamedFlash(5 * Sec);
  QStringList names;
  // A fade without a curve answers false and leaves the list as it was, so a caller can collect
  // the names of many commands in one list.
  EXPECT_FALSE(plain->UsedFileNamesToStringList(names));
  EXPECT_TRUE(names.isEmpty());
  EXPECT_TRUE(fade->UsedFileNamesToStringList(names));
  EXPECT_EQ(names, QStringList{Files[0]});
  names.clear();
  EXPECT_TRUE(flash->UsedFileNamesToStringList(names));
  // A flash lists its files in a fixed order: fade curve, flash-up, flash-down.
  EXPECT_EQ(names, (QStringList{Files[0], Files[1], Files[2]}));
  // The used-files list is not asked for until it has been recalculated from the commands. The
  // comparison ignores case, so only the path has to match, not its spelling.
  Project->Store.RecalcCommandsWithUsedFilesList();
  const QStringList used = Project->Store.UsedFilesList();
  for (const QString& f : Files) EXPECT_TRUE(used.contains(f, Qt::CaseInsensitive)) << f.toStdString();
}

// Taking another lamp command's data takes its curve, never its end brightness; lamp commands
// at one place sort by their end brightness; the fade's texts while its end is dragged.
TEST_F(DeviceTrackCurveMenus, LampReferenceSortAndDragTexts) {
  auto* source = New<TPCOMLampCommand>(0, Sec);
  source->SetCurveName(Files[0]);
  source->SetEndHelligkeit(80);
  auto* target = New<TPCOMLampCommand>(3 * Sec, Sec);
  target->SetEndHelligkeit(40);
  target->LoadReferenceDataFromCommand(source, false);
  EXPECT_EQ(target->CurveName(), source->CurveName());
  EXPECT_EQ(target->EndHelligkeit(), 40);

  auto* shutter = New<TPCOMShutterCommand>(6 * Sec, Sec);
  const struct {
    TCustomCommand* Other;
    int32_t Want;
  } sorts[] = {{source, -1}, {target, 0}, {NamedFlash(8 * Sec), 1}, {shutter, 0}};
  // The flash counts as a lamp command here. With its end at 10 the four results are 40 against
  // 80: -1, against itself: 0, against 10: 1, and against a shutter, which has no brightness to
  // compare: 0.
  static_cast<TPCOMLampCommand*>(sorts[2].Other)->SetEndHelligkeit(10);
  for (const auto& k : sorts) EXPECT_EQ(target->SortCompareWith(k.Other), k.Want) << k.Other->ClassType()->CommandName().toStdString();

  // The text changes with the drag: both values when the end moves freely, brightness alone for a
  // vertical drag. Each of them ends the line itself.
  const QString both = target->GetModeDescription(msmPCMoveEndHelligkeitAndDauer, GmdlSet(gmdlFirst));
  EXPECT_TRUE(both.contains(QStringLiteral("Duration and Brightness: ")) && both.endsWith(QStringLiteral(", 40%\r\n")))
      << both.toStdString();
  EXPECT_TRUE(target->GetModeDescription(msmPCMoveEndHelligkeit, GmdlSet(gmdlFirst)).endsWith(QStringLiteral("Brightness: 40%\r\n")));
  // The middle part starts its lines with a break instead, and names the curve that the target
  // took from the source above.
  const QString middle = target->GetModeDescription(msmMoveCommand, GmdlSet(gmdlMiddle));
  EXPECT_TRUE(middle.contains(QStringLiteral("\r\nBrightness: 40%  ")) &&
              middle.contains(QStringLiteral("\r\nFade-curve: ") + Files[0] + QStringLiteral("  ")))
      << middle.toStdString();
  EXPECT_TRUE(target->GetModeDescription(msmIdle, GmdlSet(gmdlFirst)).isEmpty());
}

// A lamp command repaints from the previous lamp command's start to the next one's end (to the
// end of the timeline after the last).
TEST_F(DeviceTrackCurveMenus, LampRefreshCoversItsNeighbours) {
  auto* first = New<TPCOMLampCommand>(1 * Sec, Sec);
  auto* middle = New<TPCOMLampCommand>(4 * Sec, 2 * Sec);
  auto* last = New<TPCOMLampCommand>(9 * Sec, Sec);
  std::vector<std::pair<int64_t, int64_t>> asked;
  // The store's own callback is kept and put back at the end, because the replacement writes to a
  // local list.
  const TRePaintAreaEvent kept = Project->Store.OnRePaintAreaInTracks;
  Project->Store.OnRePaintAreaInTracks = [&](int64_t A, int64_t B, TSpurControlClass, int32_t, TCustomCommandClass) {
    asked.emplace_back(A, B);
  };
  // The middle command reaches from 1 s, where the first one starts, to 10 s, where the last one
  // ends. The first has no predecessor and begins at its own start; the last has no successor and
  // runs to CommandPositionMAX.
  const struct {
    TPCOMLampCommand* Command;
    int64_t From, To;
  } cases[] = {{first, 1 * Sec, 6 * Sec}, {middle, 1 * Sec, 10 * Sec}, {last, 4 * Sec, CommandPositionMAX}};
  for (const auto& k : cases) {
    asked.clear();
    k.Command->Refresh();
    // One refresh must ask for one area, not for one per neighbour.
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], std::make_pair(k.From, k.To)) << k.Command->StartZeit();
  }
  Project->Store.OnRePaintAreaInTracks = kept;
}

// The zoom block of the fade menus works on the current command, here from 30 s to 40 s.
struct TZoomCase {
  const char* Item;
  int64_t Centre;  // where the view's middle ends up
  int64_t Range;   // the view's width afterwards; 0: as it was
};
// A range of -1 in a case marks the fit, which is checked by bounds and not by an exact centre and
// width.
class DeviceTrackZoom : public DeviceTrackMenus, public testing::WithParamInterface<TZoomCase> {};

TEST_P(DeviceTrackZoom, ViewFollowsTheCommand) {
  const TZoomCase c = GetParam();
  auto* fade = New<TPCOMLampCommand>(30 * Sec, 10 * Sec);
  // The view starts at 0 to 20 s, with the command wholly outside it, so each item has to move the
  // view.
  Timeline->SetPositionBereich(0, 20 * Sec);
  // Read back from the timeline, so the scroll cases compare with the width that is really in use.
  const int64_t range = Timeline->Bereich();
  Project->Store.SetActualCommand(fade);
  Item(Menus->MenuFor(Pcom, fade), QString::fromLatin1(c.Item))->trigger();
  const int64_t expectedRange = c.Range == 0 ? range : c.Range;
  if (c.Range < 0) {
    // Fit: the whole command with a margin on each side.
    EXPECT_LE(Timeline->Position(), 30 * Sec);
    EXPECT_GE(Timeline->Position() + Timeline->Bereich(), 40 * Sec);
    // The command lasts 10 s and both its ends must be visible, so the width lands between 10 s
    // and the old 20 s.
    EXPECT_LT(Timeline->Bereich(), 20 * Sec);
  } else {
    EXPECT_EQ(Timeline->Bereich(), expectedRange);
    EXPECT_NEAR(double(Timeline->Position() + Timeline->Bereich() / 2), double(c.Centre), double(Sec) / 100);
  }
}

// Zooming makes the view as wide as the command and centres it on the chosen end: "Zoom to start"
// shows 25 s to 35 s. Scrolling moves the middle and keeps the width.
INSTANTIATE_TEST_SUITE_P(Items, DeviceTrackZoom,
                         testing::Values(TZoomCase{"Fit to window", 35 * Sec, -1}, TZoomCase{"Zoom to start", 30 * Sec, 10 * Sec},
                                         TZoomCase{"Zoom to end", 40 * Sec, 10 * Sec}, TZoomCase{"Scroll to start", 30 * Sec, 0},
                                         TZoomCase{"Scroll to end", 40 * Sec, 0}));

TEST_F(DeviceTrackMenus, AreaSubmenuOfBothTracksRunsTheAreaActions) {
  int32_t* all = AddMain(QStringLiteral("Action_Area_EntireProject"));
  int32_t* create = AddMain(QStringLiteral("Action_Area_CreateWithTheMouse"));
  // Each track's popup must reach the same two main actions, which is why both counters end at 2.
  for (TCustomSpurControl* track : std::initializer_list<TCustomSpurControl*>{Pcom, Dmx}) {
    QMenu* area = Item(Menus->MenuFor(track, nullptr), QStringLiteral("Area"))->menu();
    ASSERT_NE(area, nullptr);
    Item(area, QStringLiteral("Mark all"))->trigger();
    Item(area, QStringLiteral("Create new..."))->trigger();
  }
  EXPECT_EQ(*all, 2);
  EXPECT_EQ(*create, 2);
  // The tick of "Create new..." follows the timeline's mode, not the earlier click: the registered
  // action just counts.
  Timeline->SetSpurBearbeitungsModus(SBM_MarkArea);
  EXPECT_TRUE(Item(Item(Menus->MenuFor(Pcom, nullptr), QStringLiteral("Area"))->menu(), QStringLiteral("Create new..."))->isChecked());
}

TEST_F(DeviceTrackMenus, StandbyKeysToggleGlobalStandbyOnceASecond) {
  int64_t now = 5000;
  Menus->ClockMS = [&] { return now; };
  // The transport is stopped around each switch and gets its status back.
  std::vector<int32_t> transport;
  // Writes -1 for a stop and returns 3 as the status before it. RestoreTransport must be given the
  // same 3, so a complete switch adds the pair -1, 3.
  Menus->StopTransport = [&] {
    transport.push_back(-1);
    return int32_t(3);
  };
  Menus->RestoreTransport = [&](int32_t Status) { transport.push_back(Status); };
  // F10: on, with the magazines to 0.
  EXPECT_TRUE(Menus->PCOM_ToggleStandby(true));
  EXPECT_TRUE(PCOM.GlobalStandbyMode());
  EXPECT_EQ(PCOM.StandbySlideNr, 0);
  // A repeat within the second changes nothing.
  now += 999;
  EXPECT_FALSE(Menus->PCOM_ToggleStandby(false));
  EXPECT_TRUE(PCOM.GlobalStandbyMode());
  // F9 a second later: off again; switching off keeps the slide number chosen when it came on.
  now += 1;
  EXPECT_TRUE(Menus->PCOM_ToggleStandby(false));
  EXPECT_FALSE(PCOM.GlobalStandbyMode());
  EXPECT_EQ(PCOM.StandbySlideNr, 0);
  now += 1000;
  // Switched on without the magazines to 0, the slide number becomes -1 and the 0 from the first
  // switch does not linger.
  EXPECT_TRUE(Menus->PCOM_ToggleStandby(false));
  EXPECT_TRUE(PCOM.GlobalStandbyMode());
  EXPECT_EQ(PCOM.StandbySlideNr, -1);
  EXPECT_EQ(transport, (std::vector<int32_t>{-1, 3, -1, 3, -1, 3})) << "an ignored repeat leaves the transport alone";
}

}  // namespace
