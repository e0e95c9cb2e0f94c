// What the core and the command store ask of the main window in the running program: the splash
// of the start-up, the ESC poll of long folder operations, the modifier keys of a drag, the
// missing-file dialog's "cancel all" answers and the hint window's shadow.

#include "MainWindowFixture.h"
#include "common/LogCapture.h"
#include "common/TestEnv.h"
#include "core/Global_StartupManager_State.h"
#include "core/Datei_SectionItem.h"
#include "core/Globale_Definitionen_Settings.h"
#include "core/SearchPath_Manager.h"
#include "explorer/FileNotFound_DLG.h"
#include "main_window/AboutCaldrix2_DLG.h"
#include "main_window/Form_MehrspurEditor.h"
#include "main_window/MainWindow_CoreHooks.h"
#include "project/CommandList_Manager_StoreHooks.h"

#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTest>

namespace {

class MainWindowCoreHooks : public lvtest::TWiredMainWindowTest {
 protected:
  static void Key(QWidget* W, QEvent::Type Type, Qt::Key K, const QString& Text = QString()) {
    QCoreApplication::postEvent(W, new QKeyEvent(Type, K, Qt::NoModifier, Text));
  }
};

// The core set-up made the program's splash and the start-up's end closed it; a splash stays
// through keys and clicks until then; the about box closes on a key.
TEST_F(MainWindowCoreHooks, TheSplashShowsTheStartUpAndClosesOnlyAfterIt) {
  ASSERT_NE(AboutCaldrix2Dialog(), nullptr) << "the core set-up's splash hook made no splash";
  TAboutCaldrix2Dialog about;
  about.NoModalShow(-1, -1);
  TForm_AboutDialog_Caldrix2* f = about.Form();
  ASSERT_NE(f, nullptr);
  EXPECT_TRUE(about.IsActuallyShowing());
  EXPECT_EQ(f->Label_Version->text(), QStringLiteral("Version: 5.80"));
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^Compilation date: \\d\\d\\.\\d\\d\\.\\d\\d  \\d\\d:\\d\\d$"))
                  .match(f->Label_Compilation->text())
                  .hasMatch())
      << f->Label_Compilation->text().toStdString();
  about.UpdateHintText(QStringLiteral("Creating forms..."));
  EXPECT_EQ(f->Label_HintText->text(), QStringLiteral("Creating forms..."));
  QTest::keyClick(f, Qt::Key_Escape);
  QTest::mouseClick(f, Qt::LeftButton, Qt::NoModifier, QPoint(40, 40));
  EXPECT_TRUE(about.IsActuallyShowing()) << "closed during the start-up";
  about.StartupFinished();
  EXPECT_FALSE(about.IsActuallyShowing());
  EXPECT_TRUE(f->Label_HintText->text().isEmpty());
  about.UpdateHintText(QStringLiteral("late"));
  EXPECT_TRUE(f->Label_HintText->text().isEmpty()) << "a hidden window takes no status text";

  // The program's about box: any key closes it through the main window's key filter.
  TAboutCaldrix2Dialog* program = AboutCaldrix2Dialog();
  ASSERT_TRUE(program->EngineInitialized()) << "the start-up's end reached no splash";
  EXPECT_FALSE(program->IsActuallyShowing());
  bool shownModal = false;
  program->ShowModal = [&](TForm_AboutDialog_Caldrix2& F) {
    // Runs in the dialog's own loop, which starts once exec has shown it.
    QTimer::singleShot(0, &F, [&] {
      shownModal = F.isVisible() && F.isModal();
      QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
      QApplication::sendEvent(&F, &esc);
    });
    return F.exec();
  };
  EXPECT_TRUE(program->Execute());
  EXPECT_TRUE(shownModal);
  EXPECT_FALSE(program->IsActuallyShowing());
  program->ShowModal = [](TForm_AboutDialog_Caldrix2& F) { return F.exec(); };
}

// A long folder operation on the main thread sees ESC while it runs, and the input that came
// meanwhile reaches its widget afterwards, in order.
TEST_F(MainWindowCoreHooks, ALongFolderOperationSeesEscapeAndLosesNoInput) {
  auto* edit = new QLineEdit(Window);
  edit->show();
  edit->setFocus();
  QApplication::processEvents();
  EXPECT_FALSE(SearchEscapeKeyDown());
  Key(edit, QEvent::KeyPress, Qt::Key_A, QStringLiteral("a"));
  Key(edit, QEvent::KeyRelease, Qt::Key_A, QStringLiteral("a"));
  EXPECT_FALSE(SearchEscapeKeyDown());
  EXPECT_TRUE(edit->text().isEmpty()) << "input reached a widget during the operation";
  Key(edit, QEvent::KeyPress, Qt::Key_Escape);
  EXPECT_TRUE(SearchEscapeKeyDown());
  EXPECT_TRUE(SearchEscapeKeyDown()) << "held down until released";
  Key(edit, QEvent::KeyRelease, Qt::Key_Escape);
  EXPECT_FALSE(SearchEscapeKeyDown());
  QApplication::processEvents();
  EXPECT_EQ(edit->text(), QStringLiteral("a"));
}

// The store's drag reads the modifiers of the input being handled; AltGr (Ctrl+Alt) is no Alt.
struct TModifierCase {
  Qt::KeyboardModifiers Held;
  bool Shift, Ctrl, Alt;
};
class StoreModifierKeys : public MainWindowCoreHooks, public testing::WithParamInterface<TModifierCase> {};
TEST_P(StoreModifierKeys, AreThoseOfTheInputBeingHandled) {
  const TModifierCase& c = GetParam();
  QTest::mouseClick(Window, Qt::LeftButton, c.Held, QPoint(30, 30));
  IStoreMainWindowHook& keys = StoreMainWindowHook();
  EXPECT_EQ(keys.ShiftDown(), c.Shift);
  EXPECT_EQ(keys.CtrlDown(), c.Ctrl);
  EXPECT_EQ(keys.AltDown(), c.Alt);
}
INSTANTIATE_TEST_SUITE_P(
    Cases, StoreModifierKeys,
    testing::Values(TModifierCase{Qt::NoModifier, false, false, false}, TModifierCase{Qt::ShiftModifier, true, false, false},
                    TModifierCase{Qt::ControlModifier, false, true, false}, TModifierCase{Qt::AltModifier, false, false, true},
                    TModifierCase{Qt::ControlModifier | Qt::AltModifier, false, true, false},
                    TModifierCase{Qt::AltModifier | Qt::GroupSwitchModifier, false, false, false}));

// A project file that starts reading or writing forgets the "cancel all" answers of the missing-
// file dialog, so the next project asks again.
TEST_F(MainWindowCoreHooks, AFileThatStartsReadingForgetsTheCancelAllAnswers) {
  TFileNotFoundDLG* d = FileNotFoundDLG();
  ASSERT_NE(d, nullptr);
  d->SetCanceled_All(true);
  ASSERT_TRUE(d->Canceled_All());
  const QString name = lvtest::NewTempDir(QStringLiteral("cancelall")) + QStringLiteral("/p.ini");
  ASSERT_TRUE(lvtest::WriteFile(name, QByteArray("[Section]\r\nKey=1\r\n")));
  TSectionItemDatei f;
  f.SetDateiName(name);
  f.SetMode(pdmReading);
  EXPECT_FALSE(d->Canceled_All());
  f.SetMode(pdmIdle);
}

// The hint window's shadow comes from "FormHintText" (each value held to 0..255), the theme
// manager's values stay, and the removal writes them back.
TEST_F(MainWindowCoreHooks, TheHintWindowsShadowIsReadClampedAndWrittenBack) {
  const QString s = QStringLiteral("FormHintText");
  RemoveMainWindowCoreHooks();
  GlobalSettings_WriteBool(s, QStringLiteral("HintShadow"), false);
  GlobalSettings_WriteInteger(s, QStringLiteral("Shadow_Alpha"), 300);
  GlobalSettings_WriteInteger(s, QStringLiteral("Shadow_Rounding"), -4);
  GlobalSettings_WriteInteger(s, QStringLiteral("Shadow_Width"), 12);
  InstallMainWindowCoreHooks();
  EXPECT_EQ(MainWindowHintShadow().GetShadow(), (TThemeShadow{false, 255, 0, 12}));
  MainWindowHintShadow().SetShadow(TThemeShadow{true, 7, 900, 11});
  EXPECT_EQ(MainWindowHintShadow().GetShadow(), (TThemeShadow{true, 7, 255, 11}));
  RemoveMainWindowCoreHooks();
  EXPECT_EQ(GlobalSettings_ReadInteger(s, QStringLiteral("Shadow_Alpha"), 0), 7);
  EXPECT_EQ(GlobalSettings_ReadInteger(s, QStringLiteral("Shadow_Rounding"), 0), 255);
  EXPECT_EQ(GlobalSettings_ReadInteger(s, QStringLiteral("Shadow_Width"), 0), 11);
  InstallMainWindowCoreHooks();
}

// The shadow is read when the hint window first asks, from the settings the program has set up
// by then; a shadow never asked for writes nothing back.
TEST_F(MainWindowCoreHooks, TheHintWindowsShadowIsReadWhenFirstAskedAndNotWrittenUnread) {
  const QString s = QStringLiteral("FormHintText");
  RemoveMainWindowCoreHooks();
  InstallMainWindowCoreHooks();
  GlobalSettings_WriteInteger(s, QStringLiteral("Shadow_Width"), 33);  // after the install
  RemoveMainWindowCoreHooks();
  EXPECT_EQ(GlobalSettings_ReadInteger(s, QStringLiteral("Shadow_Width"), 0), 33);
  InstallMainWindowCoreHooks();
  GlobalSettings_WriteInteger(s, QStringLiteral("Shadow_Width"), 44);
  EXPECT_EQ(MainWindowHintShadow().GetShadow().Width, 44);
}

// Guards against the splash fading over a full-screen show on its monitor: there it goes at
// once, elsewhere it fades over several steps.
TEST_F(MainWindowCoreHooks, TheSplashGoesAtOnceOverAFullScreenOutputOnItsMonitor) {
  for (const bool covers : {true, false}) {
    TAboutCaldrix2Dialog about;
    about.CoversFullScreenOutput = [covers](const QWidget*) { return covers; };
    about.NoModalShow(-1, -1);
    TForm_AboutDialog_Caldrix2* f = about.Form();
    ASSERT_NE(f, nullptr);
    f->FormAlphaValue = 255;
    f->FadeOut();
    EXPECT_EQ(f->isVisible(), !covers) << "covers " << covers;
    if (!covers) EXPECT_TRUE(QTest::qWaitFor([f] { return !f->isVisible(); }, 10000));
  }
}

}  // namespace
