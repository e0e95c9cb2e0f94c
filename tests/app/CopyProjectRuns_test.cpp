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
  QString FindCopy() const {
    QDirIterator it(Home, {QStringLiteral("Copy of Picture*")}, QDir::Files, QDirIterator::Subdirectories);
    return it.hasNext() ? it.next() : QString();
  }
};

TEST_F(CopyProjectRuns, TheProjectMenuCopiesTheShowAndTheCopyOpens) {
  const TMenuPlace menu = CopyEntryPlace();
  ASSERT_FALSE(menu.Entry.isNull()) << "the Project menu has no copy entry";
  const QPoint button = CopyButtonPlace();
  QImage red(32, 32, QImage::Format_RGB32);
  red.fill(qRgb(255, 0, 0));
  const QString picture = Home + QStringLiteral("/media/red.png");
  QDir().mkpath(Home + QStringLiteral("/media"));
  ASSERT_TRUE(red.save(picture));
  const QString show = apptest::WritePictureShow(Home + QStringLiteral("/Picture.ORV_Project_lumaVISO_dedovodedada"), picture);
  ASSERT_FALSE(show.isEmpty());
  ASSERT_NO_FATAL_FAILURE(StartProgram({show}));
  ASSERT_TRUE(apptest::WaitForText(LogFile(), QStringLiteral("OpenProject: ") + show + QStringLiteral("...OK")));
  const pid_t program = ProgramPid();
  ASSERT_NE(program, 0);
  apptest::TXvfbInput input(ProgramVariable("DISPLAY"), ProgramVariable("XAUTHORITY"));
  ASSERT_TRUE(input) << "no XTest connection to the program's X server";
  QThread::msleep(1000);
  apptest::MoveLANWindowsBelowMenuBar(input);
  QThread::msleep(300);

  const QString title = QStringLiteral("Export: Copy project...");
  bool opened = false;
  for (int attempt = 0; attempt < 3 && !opened; ++attempt) {
    input.MoveTo(menu.Title.x(), menu.Title.y());
    QThread::msleep(300);
    input.Click(menu.Title.x(), menu.Title.y());
    QThread::msleep(700);
    input.MoveTo(menu.Entry.x(), menu.Entry.y());
    QThread::msleep(300);
    input.Click(menu.Entry.x(), menu.Entry.y());
    QDeadlineTimer deadline(15000);
    while (!opened && !deadline.hasExpired()) {
      opened = !input.MappedWindowRect(title).isEmpty();
      if (!opened) QThread::msleep(200);
    }
  }
  ASSERT_TRUE(opened) << "no window titled " << title.toStdString();
  // The tree is filled at once; "Copy files..." copies to the default name.
  QThread::msleep(1000);
  const QRect dialog = input.MappedWindowRect(title);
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

}  // namespace
