// The editors of the D-AVE fade, flash and transport commands (offscreen): the brightness text is
// held to 0..100 and "50 %" stores 50, a flash's period cannot be shown longer than the flash,
// and the transport's new-tray choice and step limits reach the command.

#include "common/EditorFixture.h"
#include "devices/PCOM_CommandEditors.h"
#include "devices/PCOM_Commands.h"
#include "devices/PCom_Manager.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QListWidget>
#include <QTableWidget>
#include <QSpinBox>
#include <QToolButton>

namespace {

// Opens each editor on a command with Execute, works its widgets as a user would, and reads the
// outcome from the command. Fade and transport edits reach the command as they are made, while the
// RS232 and IR editors hand theirs over in TransferToCommands. The last tests follow which editor
// a command class is given while the shared device editors exist and after they are freed. Times
// count in kSec, 10,000,000 to the second.
constexpr int64_t kSec = 10'000'000;

class PCOMEditors : public lvtest::EditorFixture {
 protected:
  void SetUp() override {
    InstallPCOMCommandClasses();
    EditorFixture::SetUp();
  }
};

TEST_F(PCOMEditors, BrightnessTextIsHeldAndStored) {
  auto* c = Make<TPCOMLampCommand>(0, kSec, kSec);
  c->SetEndHelligkeit(30);
  TPCOMFadeCommandEditor editor;
  ASSERT_TRUE(editor.Execute(c));
  auto* form = dynamic_cast<TForm_PCOMFadeCommandEditor*>(editor.EditorForm);
  ASSERT_NE(form, nullptr);
  // Called by hand so that the widgets show the command's values before they are read.
  form->Alles_Anzeigen(nullptr);
  EXPECT_EQ(form->Edit_Brightness->text(), QStringLiteral("30%"));
  // The blank before the percent sign is accepted, and the number alone is stored.
  Type(form->Edit_Brightness, QStringLiteral("50 %"));
  EXPECT_EQ(c->EndHelligkeit(), 50);
  EXPECT_TRUE(Undo.Before.join('|').contains(QStringLiteral("Brightness[50]"))) << Undo.Before.join('|').toStdString();
  // A number above the range is held at 100, and the box is rewritten to show what was stored.
  Type(form->Edit_Brightness, QStringLiteral("140"));
  EXPECT_EQ(form->Edit_Brightness->text(), QStringLiteral("100%"));
  EXPECT_EQ(c->EndHelligkeit(), 100);
  Type(form->Edit_Brightness, QStringLiteral("bright"));
  EXPECT_EQ(c->EndHelligkeit(), 100) << "an unreadable text keeps the value";
  // A curve that names no file is taken back; an empty one is taken.
  Type(form->Edit_Curve, QStringLiteral("/no/such/curve.CRV"));
  EXPECT_TRUE(form->Edit_Curve->text().isEmpty());
}

TEST_F(PCOMEditors, FlashPeriodIsShownWithinItsDuration) {
  auto* c = Make<TPCOMFlashCommand>(0, kSec, 2 * kSec);
  // The command keeps a period of 5 s although it lasts only 2 s, so the form has to shorten what
  // it shows.
  c->SetPeriod(5 * kSec);
  ASSERT_EQ(c->Dauer(), 2 * kSec);
  TPCOMFlashCommandEditor editor;
  ASSERT_TRUE(editor.Execute(c));
  auto* form = dynamic_cast<TForm_PCOMFlashCommandEditor*>(editor.EditorForm);
  ASSERT_NE(form, nullptr);
  form->Alles_Anzeigen(nullptr);
  EXPECT_EQ(form->Period, 2 * kSec);
  EXPECT_EQ(form->Edit_Period->text(), form->PositionToTimeStr(2 * kSec));
  // A flash is kept in the fades' list, so the editor must look for its command there; otherwise
  // filling the form would close it.
  EXPECT_TRUE(CustomCommandEditor_IsExecuting()) << "the flash in the fade list was taken for deleted";
}

TEST_F(PCOMEditors, NewTrayAndStepLimitsReachTheTransport) {
  auto* c = Make<TPCOMTransportCommand>(0, kSec, 0);
  c->SetSlideNr(12);
  TPCOMTransportCommandEditor editor;
  ASSERT_TRUE(editor.Execute(c));
  auto* form = dynamic_cast<TForm_PCOMTransportCommandEditor*>(editor.EditorForm);
  ASSERT_NE(form, nullptr);
  form->Alles_Anzeigen(nullptr);
  // The new tray is a slide number of its own, so the number box is set to it and locked.
  form->SpeedButton_NewTray->click();
  EXPECT_EQ(form->SpinEdit_SlideNr->value(), PCOMNewTraySlide);
  EXPECT_FALSE(form->SpinEdit_SlideNr->isEnabled());
  EXPECT_EQ(c->SlideNr(), PCOMNewTraySlide);
  form->SpeedButton_Absolute->click();
  // Back in absolute mode the new-tray number is no slide, so the box falls to 250, the highest
  // one.
  EXPECT_EQ(form->SpinEdit_SlideNr->value(), 250);
  EXPECT_TRUE(form->SpinEdit_SlideNr->isEnabled());
  form->SpeedButton_Relative->click();
  form->SpinEdit_SlideSteps->setValue(120);
  // setValue does not send editingFinished, so it is sent by hand; the 120 steps are then held at
  // 100.
  emit form->SpinEdit_SlideSteps->editingFinished();
  EXPECT_EQ(form->SpinEdit_SlideSteps->value(), 100);
  EXPECT_TRUE(c->IsRelativeTransport());
  EXPECT_EQ(c->SlideSteps(), 100);
}

TEST_F(PCOMEditors, RS232GridFillsItsRowsAndADelayAloneIsSaved) {
  auto* c = Make<TPCOMRS232Command>(0, kSec, 0);
  c->RS232Data = QByteArray(30, 'x');
  c->RS232Delay = 1;
  TPCOMRS232CommandEditor editor;
  ASSERT_TRUE(editor.Execute(c));
  auto* form = dynamic_cast<TForm_PCOMRS232CommandEditor*>(editor.EditorForm);
  ASSERT_NE(form, nullptr);
  QTableWidget* g = form->StringGrid_RS2332Data;
  // One column for the row titles and one for each of the 30 bytes.
  EXPECT_EQ(g->columnCount(), 31);
  EXPECT_EQ(form->SpinEdit_RS232Delay->value(), 3) << "the range raises what it shows";
  // The box shows 3 only because its range starts there. Handing that over would change a command
  // the user did not touch.
  editor.TransferToCommands();
  EXPECT_EQ(c->RS232Delay, 1) << "untouched: the command's delay stays";
  form->SpinEdit_RS232Delay->setValue(9);
  editor.TransferToCommands();
  EXPECT_EQ(c->RS232Delay, 9);
  EXPECT_EQ(c->RS232Data.size(), 30) << "a delay change alone keeps the data";
  EXPECT_TRUE(Undo.Before.join('|').contains(QStringLiteral("RS232-Delay[9]"))) << Undo.Before.join('|').toStdString();
  struct Case {
    int Row;
    const char* Typed;
    const char* Int;
    const char* Hex;
  } const cases[] = {{1, "AB", "65", "41"}, {2, "300", "255", "FF"}, {3, "1G", "0", "00"}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.Typed);
    g->item(k.Row, 1)->setText(QString::fromLatin1(k.Typed));
    EXPECT_EQ(g->item(2, 1)->text(), QString::fromLatin1(k.Int));
    EXPECT_EQ(g->item(3, 1)->text(), QString::fromLatin1(k.Hex));
  }
  editor.TransferToCommands();
  // Column 1 is byte 0, and the last case left it at 0.
  EXPECT_EQ(uint8_t(c->RS232Data[0]), 0);
}

TEST_F(PCOMEditors, IRListShowsTheDescriptionsAndTakesTheChoice) {
  TPComManager manager{[] { return int64_t(0); }};
  // The list takes its descriptions from the registered manager, so this is done before the editor
  // opens.
  SetPCOMCommandsManager(&manager);
  manager.GetPCOMDevive(0)->SetIRCommandDescription(3, QStringLiteral("Power"));
  auto* c = Make<TPCOMIRCommand>(0, kSec, 0);
  TPCOMIRCommandEditor editor;
  ASSERT_TRUE(editor.Execute(c));
  auto* form = dynamic_cast<TForm_PCOMIRCommandEditor*>(editor.EditorForm);
  ASSERT_NE(form, nullptr);
  // Rows count from 0 and match the command IDs, so row 7 below stores ID 7. An ID without a
  // description shows a question mark.
  ASSERT_EQ(form->ListBox_IRCommands->count(), 64);
  EXPECT_EQ(form->ListBox_IRCommands->item(3)->text(), QStringLiteral("3  Power"));
  EXPECT_EQ(form->ListBox_IRCommands->item(4)->text(), QStringLiteral("4  ( ? )"));
  form->ListBox_IRCommands->setCurrentRow(7);
  editor.TransferToCommands();
  EXPECT_EQ(c->IR_Command_ID, 7);
  // The manager is a local object, so the editor is closed and the manager unregistered before it
  // goes.
  CustomCommandEditor_CloseActive();
  SetPCOMCommandsManager(nullptr);
}

TEST(PCOMEditorDispatch, FlashBeforeFadeAndNoneForOthers) {
  InstallPCOMCommandClasses();
  CreateDeviceCommandEditors();
  std::unique_ptr<TCustomCommand> flash(TCustomCommand::CreateCommand<TPCOMFlashCommand>(nullptr));
  std::unique_ptr<TCustomCommand> fade(TCustomCommand::CreateCommand<TPCOMLampCommand>(nullptr));
  std::unique_ptr<TCustomCommand> shutter(TCustomCommand::CreateCommand<TPCOMShutterCommand>(nullptr));
  EXPECT_NE(dynamic_cast<TPCOMFlashCommandEditor*>(DeviceCommandEditorFor(flash.get())), nullptr);
  // A missing editor would also pass this check, so the next line makes sure that the fade has
  // one.
  EXPECT_EQ(dynamic_cast<TPCOMFlashCommandEditor*>(DeviceCommandEditorFor(fade.get())), nullptr);
  EXPECT_NE(DeviceCommandEditorFor(fade.get()), nullptr);
  EXPECT_EQ(DeviceCommandEditorFor(shutter.get()), nullptr);
  FreeDeviceCommandEditors();
  EXPECT_EQ(DeviceCommandEditorFor(fade.get()), nullptr);
}

// A double click looks the editor up in the table: the rows that waited on the base editor
// take the device editors, and lose them with the editors.
TEST(PCOMEditorDispatch, TheDoubleClicksTableOpensTheDeviceEditors) {
  InstallPCOMCommandClasses();
  // The table is shared by the whole program, so rows left by other tests are cleared first.
  ClearCommandEditorRows();
  TCustomCommandEditor base;
  for (const char* n : {"TPCOMFlashCommand", "TPCOMLampCommand", "TPCOMTransportCommand"})
    SetCommandEditorForClass(QString::fromLatin1(n), &base, true);
  CreateDeviceCommandEditors();
  // Needs the editors made just before, since it puts them into the rows that hold the base
  // editor.
  RegisterDeviceCommandEditors();
  std::unique_ptr<TCustomCommand> flash(TCustomCommand::CreateCommand<TPCOMFlashCommand>(nullptr));
  std::unique_ptr<TCustomCommand> fade(TCustomCommand::CreateCommand<TPCOMLampCommand>(nullptr));
  EXPECT_EQ(CommandEditorFor(flash.get()), DeviceCommandEditorFor(flash.get()));
  EXPECT_EQ(CommandEditorFor(fade.get()), DeviceCommandEditorFor(fade.get()));
  // The two differ, so neither lookup can have been answered by the shared base editor.
  EXPECT_NE(CommandEditorFor(flash.get()), CommandEditorFor(fade.get()));
  // Freeing the editors also empties their rows, so the lookup gives null and not a pointer to a
  // freed editor.
  FreeDeviceCommandEditors();
  EXPECT_EQ(CommandEditorFor(fade.get()), nullptr);
  // The base editor is a local object, so no row may point to it once the test ends.
  ClearCommandEditorRows();
}

}  // namespace
