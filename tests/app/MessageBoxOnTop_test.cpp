// The program's message box stands above the stay-on-top dialog that asked it and takes the
// keyboard, with no window manager and under twm: "Project settings..." from the Project menu,
// page Sound, "44k1" typed into "Hz", "Set"; the box that says the rate is no whole number is
// above the dialog in the X server's stacking order, its text reads on the screen and Return
// answers it. Fault guarded: the dialog raised itself over the box at its next idle step, so
// the operator saw a dialog that no longer answered.

#include "ProgramTestSupport.h"
#include "ScreenMenuSupport.h"
#include "WindowStackSupport.h"
#include "XvfbInput.h"
#include "XvfbSupport.h"
#include "main_window/Form_MehrspurEditor.h"
#include "main_window/ProjektSettingsDialog.h"
#include "platform/Win32_Types.h"
#include "ui/ORVDialogMessage.h"
#include "ui/ORV_VisualStyles.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>
#include <QComboBox>
#include <QCoreApplication>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QThread>

namespace {

constexpr unsigned long kReturn = 0xff0d;
const QString kBoxTitle = QStringLiteral("Project settings");
const QString kDialogTitle = QStringLiteral("Project settings [");
const QString kText = QStringLiteral("Samplerate: '44k1' is not a whole number -> settings not applied");

// Where the operator's clicks go, as the program lays its windows out (built in the test).
struct TPlaces {
  QPoint ProjectTitle;     // in the main window
  QPoint SettingsEntry;    // in the open Project menu
  QPoint SoundTab, HzEdit, SetButton;  // in the dialog of the size the program shows
  // The dialog as drawn on the Sound page, and in it the Hz and Presets labels: what the
  // screen shows once that page is up where the clicks go.
  QImage SoundPage;
  QRect RateLabels;
};

// The look the program starts with, for as long as it lives (the buttons' sizes follow it);
// the test's own look comes back afterwards.
class TProgramLook {
 public:
  // Another style first: a name left behind without its look would make this a change of nothing.
  TProgramLook() {
    ActivateStyle(QStringLiteral("Glow"));
    ActivateStyle(QStringLiteral("Carbon"));
  }
  ~TProgramLook() {
    if (!FBefore.isEmpty()) {
      ActivateStyle(FBefore);
      return;
    }
    // Another style first, so that the next activation of this one is not taken as unchanged.
    ActivateStyle(QStringLiteral("Glow"));
    QApplication::setStyle(QStyleFactory::create(FQtStyle));
    QApplication::setPalette(FPalette);
    qApp->setStyleSheet(FSheet);
  }

 private:
  const QString FBefore = ApplicationStyleName(), FQtStyle = QApplication::style()->name(), FSheet = qApp->styleSheet();
  const QPalette FPalette = QApplication::palette();
};

TPlaces PlacesFor(QSize DialogSize) {
  TPlaces p;
  apptest::WithBuiltMainWindow([&](TFormMehrspurEditor& Window) {
    const TProgramLook look;
    QMenu* project = Window.findChild<QMenu*>(QStringLiteral("MI_Project"));
    if (!project) return;
    p.ProjectTitle = Window.MainMenu->mapTo(&Window, Window.MainMenu->actionGeometry(project->menuAction()).center());
    for (QAction* a : project->actions())
      if (a->objectName() == QStringLiteral("Action_Project_ProjectSettings")) p.SettingsEntry = project->actionGeometry(a).center();
    TForm_ProjektSettingsDialog dialog(nullptr, nullptr);
    // Sized once shown: the show restores the dialog's saved bounds.
    dialog.show();
    QCoreApplication::processEvents();
    dialog.resize(DialogSize);
    QCoreApplication::processEvents();
    QTabWidget* pages = dialog.PageControl_Main;
    for (int i = 0; i < pages->count(); ++i)
      if (pages->tabText(i) == QStringLiteral("Sound")) {
        p.SoundTab = pages->tabBar()->mapTo(&dialog, pages->tabBar()->tabRect(i).center());
        pages->setCurrentIndex(i);
      }
    QCoreApplication::processEvents();
    p.HzEdit = dialog.Edit_SampleRate->mapTo(&dialog, dialog.Edit_SampleRate->rect().center());
    p.SetButton = dialog.Button_Set->mapTo(&dialog, dialog.Button_Set->rect().center());
    const auto inDialog = [&](const QWidget* W) { return W ? QRect(W->mapTo(&dialog, QPoint(0, 0)), W->size()) : QRect(); };
    if (auto* form = qobject_cast<QFormLayout*>(dialog.Edit_SampleRate->parentWidget()->layout()))
      p.RateLabels = inDialog(form->labelForField(dialog.Edit_SampleRate)) |
                     inDialog(form->labelForField(dialog.ComboBox_SampleRatePresets));
    p.SoundPage = dialog.grab().toImage();
  });
  return p;
}

// The box as it draws itself at Size, in its own coordinates, and its text's rectangle.
QImage DrawnText(QSize Size, QRect& TextRect) {
  const TProgramLook look;
  TORVDialogWithTimeOut box(nullptr, kBoxTitle, kText, MB_OK | MB_ICONERROR, 0, false, false);
  box.resize(Size);
  box.show();
  QCoreApplication::processEvents();
  const QLabel* label = box.findChild<QLabel*>(QStringLiteral("Label_Text"));
  TextRect = label ? QRect(label->mapTo(&box, QPoint(0, 0)), label->size()) : QRect();
  const QImage image = box.grab().toImage();
  box.hide();
  return image;
}

// How far the text pixels (light on the program's dark look) of A and B within Rect (each at its
// own origin) agree: common over either; 0 when neither has any.
double TextAgreement(const QImage& A, QPoint AOrigin, const QImage& B, QPoint BOrigin, QRect Rect) {
  int both = 0, either = 0;
  for (int y = Rect.top(); y <= Rect.bottom(); ++y)
    for (int x = Rect.left(); x <= Rect.right(); ++x) {
      const QPoint a = AOrigin + QPoint(x, y), b = BOrigin + QPoint(x, y);
      const bool da = A.rect().contains(a) && qGray(A.pixel(a)) > 150;
      const bool db = B.rect().contains(b) && qGray(B.pixel(b)) > 150;
      both += da && db;
      either += da || db;
    }
  return either ? double(both) / either : 0.0;
}

class MessageBoxOnTop : public apptest::TStackedProgram, public testing::WithParamInterface<bool> {};

TEST_P(MessageBoxOnTop, BoxOfAStayOnTopDialogStandsAboveItAndTakesTheKeyboard) {
  const bool withManager = GetParam();
  if (withManager && apptest::TTwm::Program().isEmpty()) GTEST_SKIP() << "twm is not installed (Debian package twm)";
  ASSERT_NO_FATAL_FAILURE(StartMinuteShow());
  apptest::TXvfbInput& input = *Input;
  apptest::TXWindowStack& stack = *Stack;
  const QString main = QStringLiteral("Active: [");
  ASSERT_TRUE(apptest::WaitUntil([&] { return stack.StackIndex(main, true) >= 0; }, 60000)) << stack.Describe().toStdString();
  apptest::TTwm twm;
  if (withManager) {
    ASSERT_TRUE(twm.Start(Home, XDisplay, XAuthority));
    ASSERT_TRUE(apptest::WaitUntil([&] { return stack.Framed(main, true); }, 30000))
        << "twm framed no main window: " << stack.Describe().toStdString();
  }
  apptest::MoveLANWindowsBelowMenuBar(input);

  const TPlaces menu = PlacesFor(QSize(520, 600));
  ASSERT_FALSE(menu.ProjectTitle.isNull() || menu.SettingsEntry.isNull()) << "the Project menu has no Project settings...";
  const QPoint title = stack.Area(main, true).topLeft() + menu.ProjectTitle;
  input.Click(title.x(), title.y());
  QRect popup;
  ASSERT_TRUE(apptest::WaitUntil(
      [&] {
        for (const QRect& r : input.MappedPopupRects())
          if (r.left() <= title.x() && r.right() >= title.x() && r.top() > title.y() && r.height() > 40) popup = r;
        return !popup.isEmpty();
      },
      30000))
      << "the Project menu did not open; " << stack.Describe().toStdString();
  input.Click(popup.left() + menu.SettingsEntry.x(), popup.top() + menu.SettingsEntry.y());
  QRect dialog;
  ASSERT_TRUE(apptest::WaitUntil([&] { return !(dialog = stack.Area(kDialogTitle, true)).isEmpty(); }, 60000))
      << "Project settings... opened no dialog; " << stack.Describe().toStdString();
  // twm frames the dialog after it is mapped, and the frame moves it: every place in it is taken
  // where it stands framed.
  if (withManager) {
    ASSERT_TRUE(apptest::WaitUntil([&] { return stack.Framed(kDialogTitle, true); }, 30000))
        << "twm framed no settings dialog: " << stack.Describe().toStdString();
    dialog = stack.Area(kDialogTitle, true);
  }
  const TPlaces places = PlacesFor(dialog.size());

  // The keyboard goes to the dialog as a window manager gives it: twm to the window under the
  // pointer, without one the test.
  input.MoveTo(dialog.left() + places.HzEdit.x(), dialog.top() + places.HzEdit.y());
  if (!withManager) stack.Focus(kDialogTitle, true);
  ASSERT_TRUE(apptest::WaitUntil([&] { return stack.FocusedTitle().startsWith(kDialogTitle); }, 30000))
      << stack.Describe().toStdString();
  ASSERT_FALSE(places.RateLabels.isEmpty());
  dialog = stack.Area(kDialogTitle, true);
  input.Click(dialog.left() + places.SoundTab.x(), dialog.top() + places.SoundTab.y());
  // The next clicks go to the Sound page as the screen shows it, where the dialog stands then.
  ASSERT_TRUE(apptest::WaitUntil(
      [&] {
        dialog = stack.Area(kDialogTitle, true);
        return !dialog.isEmpty() &&
               TextAgreement(Shot(), dialog.topLeft(), places.SoundPage, QPoint(0, 0), places.RateLabels) > 0.6;
      },
      30000))
      << "the Sound tab brought no Sound page up; " << stack.Describe().toStdString();
  input.Click(dialog.left() + places.HzEdit.x(), dialog.top() + places.HzEdit.y());
  input.Key('a', true);
  for (unsigned long key : {0x34ul, 0x34ul, 0x6bul, 0x31ul}) input.Press(key);  // "44k1"
  input.Click(dialog.left() + places.SetButton.x(), dialog.top() + places.SetButton.y());
  ASSERT_TRUE(apptest::WaitForText(LogFile(), QStringLiteral("Messagebox [Project settings - ") + kText, 60000))
      << "the dialog stood at " << dialog.x() << "," << dialog.y() << " " << dialog.width() << "x" << dialog.height()
      << " when clicked; " << stack.Describe().toStdString();
  ASSERT_TRUE(apptest::WaitUntil([&] { return stack.StackIndex(kBoxTitle) >= 0; }, 30000))
      << "no box on the screen; " << stack.Describe().toStdString();
  ASSERT_TRUE(apptest::WaitUntil([&] { return stack.FocusedTitle() == kBoxTitle; }, 30000))
      << "the box never had the keyboard; " << stack.Describe().toStdString();
  // Over this span the dialog's idle steps run (the dialog used to raise itself over the box).
  QThread::msleep(1500);
  EXPECT_GT(stack.StackIndex(kBoxTitle), stack.StackIndex(kDialogTitle, true)) << stack.Describe().toStdString();
  EXPECT_EQ(stack.FocusedTitle(), kBoxTitle) << stack.Describe().toStdString();
  const QRect box = stack.Area(kBoxTitle);
  QRect textRect;
  const QImage drawn = DrawnText(box.size(), textRect);
  ASSERT_FALSE(textRect.isEmpty());
  const QImage screen = Shot();
  const double agreement = TextAgreement(screen, box.topLeft(), drawn, QPoint(0, 0), textRect);
  EXPECT_GT(agreement, 0.6) << "the box's text does not read on the screen (text pixels agree " << agreement << ")";

  // Return answers the box: the keyboard is the box's.
  input.Press(kReturn);
  EXPECT_TRUE(apptest::WaitForText(LogFile(), QStringLiteral("Messagebox [Project settings - ") + kText +
                                                  QStringLiteral("] -> OK"), 30000));
  input.Disconnect();
  stack.Disconnect();
  Terminate();
}

INSTANTIATE_TEST_SUITE_P(Managers, MessageBoxOnTop, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& I) { return I.param ? "Twm" : "NoWindowManager"; });

}  // namespace
