// The editors of the D-AVE fade, flash and transport commands (offscreen): the brightness text is
// held to 0..100 and "50 %" stores 50, a flash's period cannot be shown longer than the flash,
// and the transport's new-tray choice and step limits reach the command.

#include "common/StoreFixture.h"
#include "devices/PCOM_CommandEditors.h"
#include "devices/PCOM_Commands.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QSpinBox>
#include <QToolButton>

namespace {

constexpr int64_t kSec = 10'000'000;

struct TEditUndo : ICommandListManagerOwner {
  QStringList Before;
  void Undo_Merken(const QString& D, bool IsBefore, bool, bool) override {
    if (IsBefore) Before << D;
  }
};

class PCOMEditors : public lvtest::StoreFixture {
 protected:
  void SetUp() override {
    InstallPCOMCommandClasses();
    StoreFixture::SetUp();
  }
  void TearDown() override {
    CustomCommandEditor_CloseActive();
    StoreFixture::TearDown();
  }
  ICommandListManagerOwner* Owner() override { return &Undo; }
  static void Type(QLineEdit* Edit, const QString& Text) {
    Edit->setText(Text);
    emit Edit->editingFinished();
  }
  TEditUndo Undo;
};

TEST_F(PCOMEditors, BrightnessTextIsHeldAndStored) {
  auto* c = Make<TPCOMLampCommand>(0, kSec, kSec);
  c->SetEndHelligkeit(30);
  TPCOMFadeCommandEditor editor;
  ASSERT_TRUE(editor.Execute(c));
  auto* form = dynamic_cast<TForm_PCOMFadeCommandEditor*>(editor.EditorForm);
  ASSERT_NE(form, nullptr);
  form->Alles_Anzeigen(nullptr);
  EXPECT_EQ(form->Edit_Brightness->text(), QStringLiteral("30%"));
  Type(form->Edit_Brightness, QStringLiteral("50 %"));
  EXPECT_EQ(c->EndHelligkeit(), 50);
  EXPECT_TRUE(Undo.Before.join('|').contains(QStringLiteral("Brightness[50]"))) << Undo.Before.join('|').toStdString();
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
  c->SetPeriod(5 * kSec);
  ASSERT_EQ(c->Dauer(), 2 * kSec);
  TPCOMFlashCommandEditor editor;
  ASSERT_TRUE(editor.Execute(c));
  auto* form = dynamic_cast<TForm_PCOMFlashCommandEditor*>(editor.EditorForm);
  ASSERT_NE(form, nullptr);
  form->Alles_Anzeigen(nullptr);
  EXPECT_EQ(form->Period, 2 * kSec);
  EXPECT_EQ(form->Edit_Period->text(), form->PositionToTimeStr(2 * kSec));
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
  form->SpeedButton_NewTray->click();
  EXPECT_EQ(form->SpinEdit_SlideNr->value(), PCOMNewTraySlide);
  EXPECT_FALSE(form->SpinEdit_SlideNr->isEnabled());
  EXPECT_EQ(c->SlideNr(), PCOMNewTraySlide);
  form->SpeedButton_Absolute->click();
  EXPECT_EQ(form->SpinEdit_SlideNr->value(), 250);
  EXPECT_TRUE(form->SpinEdit_SlideNr->isEnabled());
  form->SpeedButton_Relative->click();
  form->SpinEdit_SlideSteps->setValue(120);
  emit form->SpinEdit_SlideSteps->editingFinished();
  EXPECT_EQ(form->SpinEdit_SlideSteps->value(), 100);
  EXPECT_TRUE(c->IsRelativeTransport());
  EXPECT_EQ(c->SlideSteps(), 100);
}

TEST(PCOMEditorDispatch, FlashBeforeFadeAndNoneForOthers) {
  InstallPCOMCommandClasses();
  std::unique_ptr<TCustomCommand> flash(TCustomCommand::CreateCommand<TPCOMFlashCommand>(nullptr));
  std::unique_ptr<TCustomCommand> fade(TCustomCommand::CreateCommand<TPCOMLampCommand>(nullptr));
  std::unique_ptr<TCustomCommand> shutter(TCustomCommand::CreateCommand<TPCOMShutterCommand>(nullptr));
  EXPECT_NE(dynamic_cast<TPCOMFlashCommandEditor*>(DeviceCommandEditorFor(flash.get())), nullptr);
  EXPECT_EQ(dynamic_cast<TPCOMFlashCommandEditor*>(DeviceCommandEditorFor(fade.get())), nullptr);
  EXPECT_NE(DeviceCommandEditorFor(fade.get()), nullptr);
  EXPECT_EQ(DeviceCommandEditorFor(shutter.get()), nullptr);
}

}  // namespace
