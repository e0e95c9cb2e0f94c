// The "D-AVE-device settings" dialog (offscreen, on a real timeline): it refuses a device the
// manager does not have or a missing timeline, opens the IR page on the asked command, keeps
// edits in the form until "ASSIGN", reads its texts as the operator types them, puts a type's
// defaults in, holds the IR grid's cells to their ranges and keeps what an ".IRC" file holds.

#include "timeline/MehrSpurTestSupport.h"
#include "common/TestEnv.h"
#include "devices/PCOMDeviceSettings_DLG.h"
#include "devices/PCOM_Commands.h"
#include "devices/PCom_Manager.h"
#include "ui/QMT_Components.h"
#include <QGroupBox>
#include "core/Datei_SectionItem.h"

#include <QCheckBox>
#include <QLabel>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QLineEdit>
#include <QTimer>

#include <tuple>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>

namespace {

using namespace mstest;

// Every test gets a manager of its own, since gtest builds a new fixture object per test, so
// settings assigned in one test cannot show up in the next. The dialog is reached through
// PCOMDeviceSettingsDLG(), which belongs to no fixture; what a test hangs on it has to be taken
// off again in TearDown.
class PCOMDeviceSettings : public TimelineTest {
 protected:
  void SetUp() override {
    TimelineTest::SetUp();
    SetPCOMCommandsManager(&Manager);
  }
  void TearDown() override {
    // The stored function captures locals of the test body by reference, so it must not be kept
    // once the test is over.
    PCOMDeviceSettingsDLG().RunModal = nullptr;
    // Manager is a member and dies with the fixture, after TearDown. The registered pointer is
    // cleared before that, or it would dangle.
    SetPCOMCommandsManager(nullptr);
    TimelineTest::TearDown();
  }
  // Runs the dialog on Page with Act on the form.
  bool Run(int32_t DevNr, QWidget* Control, int32_t Page, const std::function<void(TForm_PCOMDeviceSettingsDLG&)>& Act) {
    // Act takes the place of the modal loop, which would otherwise wait for an operator. A false
    // from Execute therefore has two meanings: the dialog was refused and Act did not run, or it
    // ran and was closed with Cancel.
    PCOMDeviceSettingsDLG().RunModal = Act;
    return PCOMDeviceSettingsDLG().Execute(DevNr, Control, Page);
  }
  // QLineEdit emits textEdited only for input by the user, not for setText. The helper emits it by
  // hand so that the form takes the text for an operator's edit.
  static void Type(QLineEdit* E, const QString& T) {
    E->setText(T);
    emit E->textEdited(T);
  }
  TPCOMDevice* Dev() { return Manager.GetPCOMDevive(0); }
  TPComManager Manager{[] { return int64_t(0); }};
};

// The dialog (954 px high before) fits the screen's free area, its pages scrolling, and EXIT
// stands inside it.
TEST_F(PCOMDeviceSettings, FitsTheScreenWithExitInReach) {
  // Built directly instead of through Execute, so the form can be shown and measured without a
  // modal run.
  TForm_PCOMDeviceSettingsDLG form(&Manager, nullptr);
  form.show();
  // Layout and resize events are delivered here; sizes read earlier could still be those from
  // before the layout.
  QCoreApplication::processEvents();
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  EXPECT_LE(form.height(), area.height()) << "screen " << area.height() << " px high";
  EXPECT_LE(form.width(), area.width());
  // The button may sit in nested widgets, so its corner is mapped to the form's own coordinates,
  // the ones form.rect() uses.
  const QRect exit(form.Button_Exit->mapTo(&form, QPoint(0, 0)), form.Button_Exit->size());
  EXPECT_TRUE(form.rect().contains(exit)) << "EXIT at " << exit.top() << ".." << exit.bottom() << " of " << form.height();
  EXPECT_TRUE(form.Button_Exit->isVisible());
  auto* scroll = form.findChild<QScrollArea*>();
  ASSERT_NE(scroll, nullptr);
  // The scroll bar's maximum plus the viewport height is the content height that can be reached: a
  // maximum of 300 with a viewport of 500 reaches 800 px.
  EXPECT_GE(scroll->verticalScrollBar()->maximum() + scroll->viewport()->height(), scroll->widget()->minimumSizeHint().height())
      << "part of the pages cannot be reached";
  // 120 px are allowed for what stands around the pages. With 768 px free the viewport needs 648
  // px, or less if the pages themselves want less: pages of 500 px need only 500.
  EXPECT_GE(scroll->viewport()->height(), std::min(area.height() - 120, scroll->widget()->sizeHint().height()))
      << "the pages get less room than the screen has";
}

TEST_F(PCOMDeviceSettings, RefusesAMissingDeviceOrTimelineAndOpensTheIRCommand) {
  bool shown = false;
  const auto mark = [&](TForm_PCOMDeviceSettingsDLG&) { shown = true; };
  // The manager has only device 0 here, so number 1 is refused even with a valid timeline.
  EXPECT_FALSE(Run(1, Timeline.get(), 0, mark));
  QWidget other;
  // The reverse case: the device exists, but the control passed in is a plain widget and not a
  // timeline.
  EXPECT_FALSE(Run(0, &other, 0, mark));
  EXPECT_FALSE(shown);
  PCOMDeviceSettingsDLG().Initial_IRCommandNo = 5;
  int command = -1;
  // "EXIT" closes with Cancel, so the dialog answers false although it was shown.
  EXPECT_FALSE(Run(0, Timeline.get(), 3, [&](TForm_PCOMDeviceSettingsDLG& F) {
    command = F.SpinEdit_IRAdapter_CommandNo->value();
    EXPECT_EQ(F.Edit_DevType->text(), QStringLiteral("no device found"));
    F.Button_Exit->click();
    EXPECT_EQ(F.result(), QDialog::Rejected);
  }));
  EXPECT_EQ(command, 5);
  // The preset command number counts for one opening only; it is back at 0 afterwards, so a later
  // opening does not inherit the 5.
  EXPECT_EQ(PCOMDeviceSettingsDLG().Initial_IRCommandNo, 0);
}

TEST_F(PCOMDeviceSettings, EditsWaitForAssignAndTextsReadAsTyped) {
  // A known starting time, so that the 1500 expected below can only come from the typed text.
  Dev()->SetTransportTimeMS(1000);
  Run(0, Timeline.get(), 0, [&](TForm_PCOMDeviceSettingsDLG& F) {
    EXPECT_FALSE(F.Button_UpdateActualDevice->isEnabled());
    EXPECT_TRUE(F.Button_Exit->isEnabled());
    Type(F.MouseUpDownEdit_Output, QStringLiteral("75%"));
    EXPECT_TRUE(F.Button_UpdateActualDevice->isEnabled());
    EXPECT_TRUE(F.Button_DiscardChanges->isEnabled());
    EXPECT_FALSE(F.Button_Exit->isEnabled());
    // Nor does Escape leave with the edit; the window has no close button.
    F.show();
    // QDialog turns Escape into reject(). The form is shown first because isVisible() would be
    // false on a form that was not shown, whatever reject() did.
    F.reject();
    EXPECT_TRUE(F.isVisible());
    EXPECT_FALSE(F.windowFlags().testFlag(Qt::WindowCloseButtonHint));
    EXPECT_TRUE(F.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(Dev()->Output(), 100) << "not before ASSIGN";
    // Typed while the output edit is still waiting, so one click has to assign both. The text is
    // in seconds and the device keeps milliseconds: 1.50s becomes 1500.
    Type(F.MouseUpDownEdit_TransportTime, QStringLiteral("1.50s"));
    F.Button_UpdateActualDevice->click();
    EXPECT_EQ(Dev()->Output(), 75);
    EXPECT_EQ(Dev()->TransportTimeMS(), 1500);
    EXPECT_FALSE(F.Button_UpdateActualDevice->isEnabled());
    Type(F.MouseUpDownEdit_TransportTime, QStringLiteral("soon"));
    F.Button_UpdateActualDevice->click();
    EXPECT_EQ(Dev()->TransportTimeMS(), 1500) << "an unreadable time keeps the old";
    F.reject();
    EXPECT_FALSE(F.isVisible()) << "assigned, Escape leaves";
  });
}

TEST_F(PCOMDeviceSettings, DefaultsOfTypeZeroFillTheForm) {
  Run(0, Timeline.get(), 0, [&](TForm_PCOMDeviceSettingsDLG& F) {
    // Unchecked beforehand, so that the check expected below must come from the defaults and not
    // from the device's own setting.
    F.CheckBox_RandomAccess->setChecked(false);
    F.Button_SetDefaultValues->click();
    EXPECT_EQ(F.MouseUpDownEdit_TransportTime->text(), QStringLiteral("0.80s"));
    EXPECT_EQ(F.MouseUpDownEdit_TraySize->text(), QStringLiteral("80"));
    EXPECT_EQ(F.MouseUpDownEdit_RandomOffset->text(), QStringLiteral("0.10s"));
    EXPECT_EQ(F.MouseUpDownEdit_AfterglowDuration->text(), QStringLiteral("0.80s"));
    EXPECT_EQ(F.MouseUpDownEdit_Output->text(), QStringLiteral("100%"));
    EXPECT_TRUE(F.CheckBox_RandomAccess->isChecked());
    EXPECT_TRUE(F.CheckBox_RoundTray->isChecked());
    EXPECT_TRUE(F.Button_UpdateActualDevice->isEnabled()) << "put in, not assigned";
  });
}

TEST_F(PCOMDeviceSettings, LoadValuesReadsTheDevicesFromAProjectFileAfterAYes) {
  const QString file = lvtest::NewTempDir(QStringLiteral("loadvalues")) + QStringLiteral("/show.ORV_Project");
  {
    // A second manager writes the project file, with values that differ from those of the
    // fixture's manager; finding them there later proves that they came from the file.
    TPComManager other([] { return int64_t(0); });
    other.GetPCOMDevive(0)->SetTransportTimeMS(2300);
    other.SetvPCOMAddressForDevNr(0, 5);
    TSectionItemDatei f;
    f.SetDateiName(file);
    // Writing mode is set around SaveValues only, and the file is back to idle before the dialog
    // gets to read it.
    f.SetMode(pdmWriting);
    other.SaveValues(&f);
    f.SetMode(pdmIdle);
  }
  Run(0, Timeline.get(), 0, [&](TForm_PCOMDeviceSettingsDLG& F) {
    int chosen = 0;
    // The two hooks stand in for the file dialog and the yes/no question. The counter shows the
    // order: the question comes first, and a No ends the action before a file is chosen.
    F.ChooseProjectFile = [&] {
      ++chosen;
      return file;
    };
    F.ConfirmLoadValues = [] { return false; };
    F.Button_LoadValues->click();
    EXPECT_EQ(chosen, 0) << "No: no file is asked for";
    EXPECT_EQ(Dev()->TransportTimeMS(), 1000);
    F.ConfirmLoadValues = [] { return true; };
    F.Button_LoadValues->click();
    EXPECT_EQ(Dev()->TransportTimeMS(), 2300);
    EXPECT_EQ(Manager.GetvPCOMAddressForDevNr(0), 5);
    // Loading changes the manager directly, without ASSIGN, and the form has to be filled again to
    // match: 2300 ms reads 2.30s.
    EXPECT_EQ(F.MouseUpDownEdit_TransportTime->text(), QStringLiteral("2.30s"));
  });
}

TEST_F(PCOMDeviceSettings, IRGridHoldsItsCellsAndAFileKeepsTheCommand) {
  const QString file = lvtest::NewTempDir(QStringLiteral("ircdlg")) + QStringLiteral("/cmd.IRC");
  Run(0, Timeline.get(), 3, [&](TForm_PCOMDeviceSettingsDLG& F) {
    QTableWidget* g = F.StringGrid_IRData;
    // An empty command still has two columns, the last of them spare. Filling the spare one at
    // column 1 makes it a parameter and appends a new spare, hence three columns below.
    ASSERT_EQ(g->columnCount(), 2);
    g->setItem(2, 1, new QTableWidgetItem(QStringLiteral("200")));
    EXPECT_EQ(g->item(2, 1)->text(), QStringLiteral("127"));
    EXPECT_EQ(g->columnCount(), 3) << "typing into the spare column adds one";
    // Row 1 holds a single bit, so 5 is cut to 1, while row 2 holds seven bits and ends at 127.
    g->setItem(1, 1, new QTableWidgetItem(QStringLiteral("5")));
    EXPECT_EQ(g->item(1, 1)->text(), QStringLiteral("1"));
    F.SpinEdit_IRAdapter_Modulation->setValue(88);
    // The period is 88 x 300 ns = 26.4 us, and its reciprocal is 37878.8 Hz.
    EXPECT_EQ(F.Label_ModulationInfo->text(), QStringLiteral("* 300ns  (= 37878.8Hz)"));
    F.Edit_IRAdapter_CommandDescription->setText(QStringLiteral("Power"));
    ASSERT_TRUE(F.SaveIRCommand(file));
    // Grid and description are changed after saving, so the checks below pass only if loading
    // really puts the file's contents back.
    g->item(2, 1)->setText(QStringLiteral("3"));
    F.Edit_IRAdapter_CommandDescription->clear();
    ASSERT_TRUE(F.LoadIRCommand(file));
    EXPECT_EQ(F.IR_Modulation, 88);
    // Three columns but one parameter: the spare column is not counted.
    ASSERT_EQ(F.IR_ParametersCount, 1);
    // Row 1 gives the top bit and row 2 the lower seven, so 1 and 127 make 0x80 | 127 = 255.
    EXPECT_EQ(F.IR_Parameters[0], 0x80 | 127);
    EXPECT_EQ(g->item(2, 1)->text(), QStringLiteral("127"));
    EXPECT_EQ(F.Edit_IRAdapter_CommandDescription->text(), QStringLiteral("Power"));
  });
}

// The pages and groups a scanned type offers: the driver download, the special Ektapro
// commands, the IR adapter's page.
struct TTypePages {
  TPCOMDevTyp Type;
  bool Driver, Special, IR;
};
// Inherits the fixture's manager and Run helper; each parameter set runs as a test of its own with
// a fresh manager.
class PCOMDeviceSettingsPages : public PCOMDeviceSettings, public testing::WithParamInterface<TTypePages> {};

TEST_P(PCOMDeviceSettingsPages, FollowTheScannedType) {
  const TTypePages c = GetParam();
  // The type is set before the dialog opens, as a scan would have left it, because the pages are
  // checked without any further refresh.
  Manager.SetDevTypeForVPCOMAddress(0, c.Type);
  Run(0, Timeline.get(), 0, [&](TForm_PCOMDeviceSettingsDLG& F) {
    QTabWidget* pages = F.PageControl_Main;
    // A hidden tab keeps its index in a QTabWidget, so indexOf stays valid for pages that are not
    // offered.
    EXPECT_EQ(pages->isTabVisible(pages->indexOf(F.TabSheet_DriverDownload)), c.Driver);
    EXPECT_EQ(pages->isTabVisible(pages->indexOf(F.TabSheet_IRAdapter)), c.IR);
    // isHidden() tells whether the group itself was hidden. isVisible() would also be false when a
    // parent is not on screen.
    EXPECT_EQ(!F.Groupbox_EktaproSpecialFunctions->isHidden(), c.Special);
    EXPECT_EQ(pages->currentIndex(), 0);
  });
}

// Type 0 offers none of the three extras; the other types offer exactly one each.
INSTANTIATE_TEST_SUITE_P(Types, PCOMDeviceSettingsPages,
                         testing::Values(TTypePages{0, false, false, false}, TTypePages{8, true, false, false},
                                         TTypePages{18, true, false, false}, TTypePages{3, false, true, false},
                                         TTypePages{22, false, true, false}, TTypePages{38, false, false, true}));

TEST_F(PCOMDeviceSettings, InfoPageShowsOnlyWhatTheStatusReported) {
  Run(0, Timeline.get(), 1, [&](TForm_PCOMDeviceSettingsDLG& F) {
    for (QGroupBox* g : {F.GroupBox_SystemReturn_OK, F.GroupBox_GetTrayPosition, F.GroupBox_GetKeys, F.GroupBox_GetSystemStatus,
                         F.GroupBox_GetSystemReport})
      EXPECT_TRUE(g->isHidden()) << g->title().toStdString();
    EXPECT_EQ(F.Edit_DevType->text(), QStringLiteral("no device found"));
    EXPECT_EQ(F.Edit_DevType->toolTip(), QStringLiteral("Scanned device type and additional information:"));
    // A report, as a scan would leave it.
    TPComInfos_StatusRequest& r = Manager.Last_StatusRequest;
    r.srSystemReturn_OK = true;
    r.srDeviceType = 3;
    r.srVersionStr = QStringLiteral("V1.2\r\nB");
    r.srPowerFrequency = 50;
    r.srTraySize = 80;
    r.srLowLamp = true;
    r.srGetTrayPosition_OK = true;
    r.srTrayPosition = 12;
    r.srGetSystemStatus_OK = true;
    r.srLamp1OK = true;
    // Filling the report does not notify the form, so it is asked to display the device again.
    F.DisplayActualDeviceSettings();
    const QString name = QString::fromLatin1(PCOMDeviceInfos[3].Name);
    // The one-line field drops the line break inside the version text, giving V1.2B, while the
    // tooltip keeps it.
    EXPECT_EQ(F.Edit_DevType->text(), name + QStringLiteral("  V1.2B"));
    EXPECT_EQ(F.Edit_DevType->toolTip(),
              QStringLiteral("Scanned device type and additional information:\r\n") + name + QStringLiteral("  V1.2\r\nB"));
    EXPECT_FALSE(F.GroupBox_SystemReturn_OK->isHidden());
    EXPECT_EQ(F.Label_PowerFrequency->text(), QStringLiteral("Power frequency: 50"));
    EXPECT_EQ(F.Label_TraySize->text(), QStringLiteral("TraySize: 80"));
    EXPECT_TRUE(F.CheckBox_SystemReturn[2]->isChecked()) << "LowLamp";
    EXPECT_FALSE(F.GroupBox_GetTrayPosition->isHidden());
    EXPECT_EQ(F.Label_TrayPosition->text(), QStringLiteral("TrayPosition: 12"));
    // A group can be shown with single values left out: the tray position was reported, the
    // transport duration was not.
    EXPECT_TRUE(F.Label_TransportDuration->isHidden()) << "no duration was reported";
    EXPECT_TRUE(F.GroupBox_GetKeys->isHidden());
    // The lamps are reported as OK: a defect is checked when one is not.
    EXPECT_TRUE(F.CheckBox_SystemStatus[8]->isChecked()) << "Lamp2 defect";
    EXPECT_FALSE(F.CheckBox_SystemStatus[9]->isChecked()) << "Lamp1 defect";
  });
}

TEST_F(PCOMDeviceSettings, DownloadAndSpecialCommandsAnswerAtOnceWithoutABus) {
  // Type 8 is one that offers the driver page; page 2 could not be the current one if it were
  // hidden.
  Manager.SetDevTypeForVPCOMAddress(0, 8);
  Run(0, Timeline.get(), 2, [&](TForm_PCOMDeviceSettingsDLG& F) {
    EXPECT_EQ(F.PageControl_Main->currentWidget(), F.TabSheet_DriverDownload);
    F.Button_Download->click();
    // The error is expected right after the click, with no events processed in between, so the
    // download must not wait for an answer that cannot come.
    EXPECT_EQ(F.Label_DownloadInfo->text(), QStringLiteral("ERROR while downloading"));
    Type(F.MouseUpDownEdit_Output, QStringLiteral("75%"));
    // Reset sends nothing and shows the device again: the edit is undone.
    F.SpeedButton_ResetSystemClick();
    EXPECT_EQ(F.MouseUpDownEdit_Output->text(), QStringLiteral("100%"));
    EXPECT_FALSE(F.Button_UpdateActualDevice->isEnabled());
  });
}

TEST_F(PCOMDeviceSettings, SelectorStepsTheNumberAndTheAddressWithinTheirRanges) {
  // Device 0 is moved to address 5, shown as A5, which leaves its neighbour A6 without a device.
  Manager.SetvPCOMAddressForDevNr(0, 5);
  Run(0, Timeline.get(), 0, [&](TForm_PCOMDeviceSettingsDLG& F) {
    EXPECT_EQ(F.MouseUpDownEdit_MasterVPComAddress->text(), QStringLiteral("A5"));
    // One device: the number stays at 0 either way.
    F.IncDecTMouseUpDownEditValue(true);
    EXPECT_EQ(F.MouseUpDownEdit_DevNo->text(), QStringLiteral("0"));
    F.IncDecTMouseUpDownEditValue(false);
    EXPECT_EQ(F.MouseUpDownEdit_DevNo->text(), QStringLiteral("0"));
    // An address with no device hides the settings; stepping back to A5 finds the device again.
    F.DisplayPrevNextVPComAddress(true);
    EXPECT_EQ(F.MouseUpDownEdit_MasterVPComAddress->text(), QStringLiteral("A6"));
    EXPECT_TRUE(F.Panel_DeviceSettings->isHidden());
    F.DisplayPrevNextVPComAddress(false);
    EXPECT_FALSE(F.Panel_DeviceSettings->isHidden());
    EXPECT_EQ(F.MouseUpDownEdit_DevNo->text(), QStringLiteral("0"));
  });
  // The address steps stop at A0 and A31; a text that is no address stays.
  QLineEdit edit;
  // Each entry is the text before, the direction (true is up) and the text after. The function
  // needs only a line edit, so no dialog is opened for it.
  const std::tuple<const char*, bool, const char*> steps[] = {
      {"A0", false, "A0"}, {"A30", true, "A31"}, {"A31", true, "A31"}, {"A7", false, "A6"}, {"x", true, "x"}};
  for (const auto& [from, up, to] : steps) {
    edit.setText(QString::fromLatin1(from));
    TForm_PCOMDeviceSettingsDLG::IncDecVPComAddress(&edit, up);
    EXPECT_EQ(edit.text(), QString::fromLatin1(to)) << from;
  }
}

TEST_F(PCOMDeviceSettings, IRButtonsLoadAndSaveThroughTheChosenFileAndTestFollowsTheAdapter) {
  Manager.SetDevTypeForVPCOMAddress(0, 38);
  const QString file = lvtest::NewTempDir(QStringLiteral("irc")) + QStringLiteral("/Power.IRC");
  Run(0, Timeline.get(), 3, [&](TForm_PCOMDeviceSettingsDLG& F) {
    EXPECT_FALSE(F.Panel_IRCommandButtons->isHidden()) << "an IR adapter offers its buttons";
    // Records the flag of every file request, so the order of saving and loading can be checked at
    // the end.
    std::vector<bool> asked;
    F.ChooseIRCommandFile = [&](bool Save) {
      asked.push_back(Save);
      return file;
    };
    F.IR_Modulation = 88;
    F.IR_ParametersCount = 2;
    F.IR_Parameters[0] = 0x85;
    F.IR_Parameters[1] = 0x10;
    // The fields were set behind the form's back; this brings grid and controls in line with them
    // before the command is saved.
    F.DisplayIRData();
    F.Edit_IRAdapter_CommandDescription->setText(QStringLiteral("Power"));
    F.Button_IRAdapter_Command_SaveClick();
    EXPECT_EQ(IRCommandFileName(), file);
    // Reading through the adapter gets nothing back but offers "Test..."; a change withdraws it.
    F.IRAdapterProcess(1);
    EXPECT_TRUE(F.Button_IRAdapter_Command_Test->isEnabled());
    // Besides withdrawing the test button, this makes the form differ from the file, so the 88
    // expected after loading proves that the file was read.
    F.SpinEdit_IRAdapter_Modulation->setValue(90);
    EXPECT_FALSE(F.Button_IRAdapter_Command_Test->isEnabled());
    F.IRAdapterProcess(2);
    EXPECT_TRUE(F.Button_IRAdapter_Command_Test->isEnabled());
    F.Button_IRAdapter_Command_LoadClick();
    // A loaded command has not been through the adapter, so the test offered by the step before is
    // withdrawn again.
    EXPECT_FALSE(F.Button_IRAdapter_Command_Test->isEnabled());
    EXPECT_EQ(asked, (std::vector<bool>{true, false}));
    EXPECT_EQ(F.SpinEdit_IRAdapter_Modulation->value(), 88) << "the saved command is back";
    EXPECT_EQ(F.IR_ParametersCount, 2);
    EXPECT_EQ(F.IR_Parameters[0], 0x85);
    // Choosing another command reads it from the adapter once the number rests.
    F.SpinEdit_IRAdapter_CommandNo->setValue(7);
    // The new number only starts the timer; nothing is read yet, which is why the test button is
    // still disabled on the next line.
    EXPECT_TRUE(F.Timer_Update->isActive());
    EXPECT_FALSE(F.Button_IRAdapter_Command_Test->isEnabled());
    // The timer fires only while events are processed, so the loop pumps them until the button is
    // enabled. The limit of ten seconds keeps a failure from hanging the run, and the check after
    // the loop tells success from running out of time.
    QDeadlineTimer deadline(10000);
    while (!F.Button_IRAdapter_Command_Test->isEnabled() && !deadline.hasExpired())
      QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_TRUE(F.Button_IRAdapter_Command_Test->isEnabled());
  });
  // The file name is kept outside the form and the fixture, so it is emptied here to keep this
  // test's temporary path out of later tests.
  IRCommandFileName().clear();
}

}  // namespace
