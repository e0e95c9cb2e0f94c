// The operator copies a show with its files as a user does: the real program under Xvfb opens
// a generated project with a picture, the Project menu's "Copy project..." opens the copy
// dialog, "Copy files..." copies the project to its default name ("Copy of ..." in the
// projects folder) with the picture below it, and the copy opens with the same track. Fault
// guarded: the entry stood disabled and nothing could copy a project with its files.

#include "ProgramTestSupport.h"
#include "ScreenMenuSupport.h"
#include "XvfbInput.h"
#include "XvfbSupport.h"
#include "common/TestEnv.h"
#include "core/Globale_Definitionen_Settings.h"
#include "export/Export_CopyProject_DLG.h"
#include "main_window/Form_MehrspurEditor.h"
#include "playback/GlobalMedia_Manager.h"
#include "project/Curve_Manager.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDirIterator>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QThread>

#include <csignal>

namespace {

// Where the Project menu's title and its "Copy project..." entry stand, as the program lays
// them out: the title's centre in the menu bar and the entry's centre inside the open menu.
struct TMenuPlace {
  QPoint Title, Entry;  // Entry: on the screen, the menu opening below the title's left edge
};
TMenuPlace CopyEntryPlace() {
  CloseGlobalSettings();
  SetGlobalSettingsFolder(lvtest::NewTempDir(QStringLiteral("projectmenu")) + QLatin1Char('/'), QStringLiteral("lumaVISO_test"));
  GlobalMediaManager = new TGlobalMediaManager(true, false);
  TMenuPlace place;
  {
    TFormMehrspurEditor window;
    QMenu* project = window.findChild<QMenu*>(QStringLiteral("MI_Project"));
    QAction* copy = window.findChild<QAction*>(QStringLiteral("Action_Project_Export_CopyProject"));
    if (project != nullptr && copy != nullptr) {
      window.show();
      const QRect title = window.MainMenu->actionGeometry(project->menuAction());
      const QPoint below = window.MainMenu->mapTo(&window, title.bottomLeft());
      place.Title = window.MainMenu->mapTo(&window, title.center());
      place.Entry = QPoint(below.x() + 40, below.y() + 1 + project->actionGeometry(copy).center().y());
    }
  }
  FreeGlobalMediaManager();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  CloseGlobalSettings();
  SetGlobalSettingsFolder(QString(), QString());
  return place;
}

// The "Copy files..." button's centre inside the dialog.
QPoint CopyButtonPlace() {
  TForm_Export_CopyProject form;
  form.show();
  QCoreApplication::processEvents();
  return form.Button_OK->mapTo(&form, form.Button_OK->rect().center());
}

class CopyProjectRuns : public apptest::TXvfbProgram {
 protected:
  // The Project menu opened and its "Copy project..." clicked; the dialog's rectangle, empty
  // (with what was shown instead) when it never came.
  QRect OpenCopyDialog(apptest::TXvfbInput& Input, const TMenuPlace& Menu) {
    const QString title = QStringLiteral("Export: Copy project...");
    QString why;
    if (apptest::OpenMenuBarMenu(Input, Menu.Title.x(), &why).isEmpty()) {
      ADD_FAILURE() << why.toStdString();
      return QRect();
    }
    Input.Click(Menu.Entry.x(), Menu.Entry.y());
    const QRect dialog = apptest::WaitForWindow(Input, title, 30000);
    if (dialog.isEmpty())
      ADD_FAILURE() << "the entry opened no copy dialog; shown: " << Input.MappedTitles().join(QStringLiteral(" | ")).toStdString();
    return dialog;
  }
  // A generated show with one picture, the program started on it and its menus drawn.
  QString StartOnPictureShow() {
    QImage red(32, 32, QImage::Format_RGB32);
    red.fill(qRgb(255, 0, 0));
    const QString picture = Home + QStringLiteral("/media/red.png");
    QDir().mkpath(Home + QStringLiteral("/media"));
    if (!red.save(picture)) return {};
    const QString show = apptest::WritePictureShow(Home + QStringLiteral("/Picture.ORV_Project_lumaVISO_dedovodedada"), picture);
    if (show.isEmpty()) return {};
    StartProgram({show});
    if (!apptest::WaitForText(LogFile(), QStringLiteral("OpenProject: ") + show + QStringLiteral("...OK"))) return {};
    return show;
  }
  QString FindCopy() const {
    QDirIterator it(Home, {QStringLiteral("Copy of Picture*")}, QDir::Files, QDirIterator::Subdirectories);
    return it.hasNext() ? it.next() : QString();
  }
};

TEST_F(CopyProjectRuns, TheProjectMenuCopiesTheShowAndTheCopyOpens) {
  const TMenuPlace menu = CopyEntryPlace();
  ASSERT_FALSE(menu.Entry.isNull()) << "the Project menu has no copy entry";
  const QPoint button = CopyButtonPlace();
  const QString show = StartOnPictureShow();
  ASSERT_FALSE(show.isEmpty()) << "the show did not open";
  const QString picture = Home + QStringLiteral("/media/red.png");
  const pid_t program = ProgramPid();
  ASSERT_NE(program, 0);
  apptest::TXvfbInput input(ProgramVariable("DISPLAY"), ProgramVariable("XAUTHORITY"));
  ASSERT_TRUE(input) << "no XTest connection to the program's X server";
  // The tree is filled before the dialog maps; "Copy files..." copies to the default name.
  const QRect dialog = OpenCopyDialog(input, menu);
  ASSERT_FALSE(dialog.isEmpty()) << "no copy dialog";
  input.Click(dialog.left() + button.x(), dialog.top() + button.y());
  QDeadlineTimer copied(30000);
  QString copy;
  while ((copy = FindCopy()).isEmpty() && !copied.hasExpired()) QThread::msleep(200);
  ASSERT_FALSE(copy.isEmpty()) << "no copy of the project below the home folder";
  const QString root = QFileInfo(copy).path();
  EXPECT_TRUE(QFileInfo::exists(root + picture)) << "the picture is not below " << root.toStdString();
  EXPECT_TRUE(apptest::WaitForText(LogFile(), QStringLiteral("Copy project finished: OK")));
  input.Disconnect();
  ::kill(program, SIGTERM);
  EXPECT_TRUE(P.waitForFinished(90000));

  // The copy opens with the same track.
  const QByteArray original = lvtest::ReadFile(show), duplicate = lvtest::ReadFile(copy);
  EXPECT_EQ(duplicate, original) << "the project file is copied as it is";
  ASSERT_NO_FATAL_FAILURE(StartProgram({copy}));
  EXPECT_TRUE(apptest::WaitForText(LogFile(), QStringLiteral("OpenProject: ") + copy + QStringLiteral("...OK")));
  Terminate();
}

// A show whose D-AVE track holds a fade shaped by a curve file: "Copy files..." copies the curve
// with the show. Fault guarded: only a flash's curves were used files, so a fade's was left behind.
TEST_F(CopyProjectRuns, TheCopyTakesAFadesCurveFile) {
  const TMenuPlace menu = CopyEntryPlace();
  ASSERT_FALSE(menu.Entry.isNull()) << "the Project menu has no copy entry";
  const QPoint button = CopyButtonPlace();
  QDir().mkpath(Home + QStringLiteral("/media"));
  const QString curve = Home + QStringLiteral("/media/rise.CRV");
  {
    TGlobalCurveManager list;
    auto* c = new TCurve(&list, curve);
    c->BuildLinear(0, 100, CurveValueOne, 0);
  }
  ASSERT_TRUE(QFileInfo::exists(curve));
  constexpr int64_t Sec = 10'000'000;
  apptest::TShowText text(1);
  text.Track(0, 0, QStringLiteral("slides"), QStringLiteral("TPCOMSpurControl"));
  text.Command(5, 0, 1 * Sec, 2 * Sec, QStringLiteral("DestBrightness=100\r\nCurve=") + curve + QStringLiteral("\r\n"));
  const QString show = text.Write(Home + QStringLiteral("/Lamp.ORV_Project_lumaVISO_dedovodedada"));
  ASSERT_FALSE(show.isEmpty());
  ASSERT_NO_FATAL_FAILURE(StartProgram({show}));
  ASSERT_TRUE(apptest::WaitForText(LogFile(), QStringLiteral("OpenProject: ") + show + QStringLiteral("...OK")));
  const pid_t program = ProgramPid();
  ASSERT_NE(program, 0);
  apptest::TXvfbInput input(ProgramVariable("DISPLAY"), ProgramVariable("XAUTHORITY"));
  ASSERT_TRUE(input) << "no XTest connection to the program's X server";
  const QRect dialog = OpenCopyDialog(input, menu);
  ASSERT_FALSE(dialog.isEmpty()) << "no copy dialog";
  input.Click(dialog.left() + button.x(), dialog.top() + button.y());
  ASSERT_TRUE(apptest::WaitForText(LogFile(), QStringLiteral("Copy project finished: OK")));
  QDirIterator it(Home, {QStringLiteral("Copy of Lamp*")}, QDir::Files, QDirIterator::Subdirectories);
  ASSERT_TRUE(it.hasNext()) << "no copy of the project below the home folder";
  const QString root = QFileInfo(it.next()).path();
  EXPECT_TRUE(QFileInfo::exists(root + curve)) << "the curve is not below " << root.toStdString();
  input.Disconnect();
  ::kill(program, SIGTERM);
  EXPECT_TRUE(P.waitForFinished(90000));
  // The curve list goes before the curve editor's panels: a panel holding the freed curve
  // crashed the program's end.
  EXPECT_EQ(P.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(P.exitCode(), 0);
}

// The operator's session ends (SIGTERM) while the copy dialog runs its own loop: the program
// still shuts down in its order and ends cleanly. Fault guarded: the shutdown ran inside the
// dialog's loop and returned into freed windows (heap corruption, exit 134).
TEST_F(CopyProjectRuns, TerminationWhileTheDialogIsOpenEndsCleanly) {
  const TMenuPlace menu = CopyEntryPlace();
  ASSERT_FALSE(menu.Entry.isNull()) << "the Project menu has no copy entry";
  ASSERT_FALSE(StartOnPictureShow().isEmpty()) << "the show did not open";
  const pid_t program = ProgramPid();
  ASSERT_NE(program, 0);
  {
    apptest::TXvfbInput input(ProgramVariable("DISPLAY"), ProgramVariable("XAUTHORITY"));
    ASSERT_TRUE(input) << "no XTest connection to the program's X server";
    ASSERT_FALSE(OpenCopyDialog(input, menu).isEmpty()) << "no copy dialog";
    input.Disconnect();
  }
  ::kill(program, SIGTERM);
  ASSERT_TRUE(P.waitForFinished(90000)) << "the program did not end";
  EXPECT_EQ(P.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(P.exitCode(), 0);
  EXPECT_TRUE(apptest::ReadUtf16(LogFile()).contains(QStringLiteral("Last entry - EXIT")));
}

}  // namespace
