#pragma once
// The load-object editor as the program tests drive it: a project with one object track
// written to a file, the program started on it under Xvfb, editing unlocked from the Modes
// menu, the editor opened by a double click on the command's block, its controls found where
// the same form made in the test lays them out, OK, and "Save", waited on until the project file holds
// what the test expects.

#include "ProgramTestSupport.h"
#include "ScreenMenuSupport.h"
#include "XvfbInput.h"
#include "XvfbSupport.h"
#include "common/TestEnv.h"
#include "core/Globale_Definitionen_Settings.h"
#include "editors/LumaVISO_LoadObjectCommandEditor.h"
#include "main_window/Form_MehrspurEditor.h"
#include "playback/GlobalMedia_Manager.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QThread>

#include <algorithm>
#include <csignal>
#include <functional>
#include <memory>
#include <tuple>
#include <utility>
#include <vector>

namespace apptest {

constexpr int64_t kSecond = 10'000'000;

// Where the program's menu bar puts the title of the Modes menu.
inline int ModesTitleX() {
  CloseGlobalSettings();
  SetGlobalSettingsFolder(lvtest::NewTempDir(QStringLiteral("modesmenu")) + QLatin1Char('/'), QStringLiteral("lumaVISO_test"));
  GlobalMediaManager = new TGlobalMediaManager(true, false);
  int x = -1;
  {
    TFormMehrspurEditor window;
    if (QMenu* modes = window.findChild<QMenu*>(QStringLiteral("MI_Modes"))) {
      window.show();
      x = window.MainMenu->actionGeometry(modes->menuAction()).center().x();
    }
  }
  FreeGlobalMediaManager();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  CloseGlobalSettings();
  SetGlobalSettingsFolder(QString(), QString());
  return x;
}

// Where a control of a form of class TForm lies in a window of Size: the same form, made in
// this process with the same fonts, laid out at that size (so no offset depends on a font).
// Prepare chooses the pages; Pick names the control, or a tab by index.
template <class TForm>
QPoint FormPoint(QSize Size, const std::function<void(TForm*)>& Prepare, const std::function<QPoint(TForm*)>& Pick) {
  // The form keeps its pages in the settings: a folder of its own, closed again, so the next
  // test's settings go where that test writes them.
  CloseGlobalSettings();
  SetGlobalSettingsFolder(lvtest::NewTempDir(QStringLiteral("editorpoint")) + QLatin1Char('/'), QStringLiteral("lumaVISO_test"));
  QPoint p;
  {
    TForm form;
    form.resize(Size);
    form.show();
    Prepare(&form);
    QCoreApplication::processEvents();
    p = Pick(&form);
    form.hide();
  }
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  CloseGlobalSettings();
  SetGlobalSettingsFolder(QString(), QString());
  return p;
}
inline QPoint EditorPoint(QSize Size, const std::function<void(TForm_LumaVISOObjectLoadObjectCommandEditor*)>& Prepare,
                          const std::function<QPoint(TForm_LumaVISOObjectLoadObjectCommandEditor*)>& Pick) {
  return FormPoint<TForm_LumaVISOObjectLoadObjectCommandEditor>(Size, Prepare, Pick);
}
inline QPoint CentreOf(QWidget* W, QWidget* Form) { return W->mapTo(Form, W->rect().center()); }
// How many Tab presses lead from From to To along the form's focus chain (laid out as
// EditorPoint does): what the keyboard reaches does not depend on the program's style.
template <class TFrom, class TTo, class TOwnerFrom, class TOwnerTo>
inline int TabsBetween(QSize Size, const std::function<void(TForm_LumaVISOObjectLoadObjectCommandEditor*)>& Prepare,
                TFrom* TOwnerFrom::*From, TTo* TOwnerTo::*To) {
  int tabs = 0;
  EditorPoint(Size, Prepare, [&](TForm_LumaVISOObjectLoadObjectCommandEditor* F) {
    QWidget* w = F->*From;
    for (int guard = 0; guard < 400 && w != F->*To; ++guard) {
      w = w->nextInFocusChain();
      if ((w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(F) && w->isEnabled() && w->focusProxy() == nullptr) ++tabs;
    }
    if (w != F->*To) tabs = -1;
    return QPoint();
  });
  return tabs;
}
// The centre of one of the form's controls, laid out as EditorPoint does.
template <class TControl, class TOwner>
inline QPoint ControlPoint(QSize Size, const std::function<void(TForm_LumaVISOObjectLoadObjectCommandEditor*)>& Prepare,
                    TControl* TOwner::*Control) {
  return EditorPoint(Size, Prepare, [Control](TForm_LumaVISOObjectLoadObjectCommandEditor* F) { return CentreOf(F->*Control, F); });
}
inline QPoint TabCentre(QTabWidget* Tabs, QWidget* Page, QWidget* Form) {
  return Tabs->tabBar()->mapTo(Form, Tabs->tabBar()->tabRect(Tabs->indexOf(Page)).center());
}

class TLoadObjectEditorProgram : public TXvfbProgram {
 protected:
  // An error the program logged that the test did not foresee fails it.
  void TearDown() override {
    if (!Home.isEmpty() && QFile::exists(LogFile())) {
      const QStringList errors = UnexpectedErrorLines(ReadUtf16(LogFile()), ExpectedErrors);
      EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
    }
    TXvfbProgram::TearDown();
  }
  // Log lines of a case that are part of what it shows, not errors.
  QStringList ExpectedErrors;

  // One tall object track on address 1 whose load-object command (Keys) covers the whole
  // visible view.
  // A 64 x 64 picture of one colour in the home folder: its file name.
  QString Picture(const QString& Name, QRgb Colour) {
    QImage picture(64, 64, QImage::Format_RGB32);
    picture.fill(Colour);
    const QString file = Home + QLatin1Char('/') + Name + QStringLiteral(".png");
    EXPECT_TRUE(picture.save(file));
    return file;
  }
  // Sections: more of the project (before its command). Visible: the object is white and
  // opaque from Start on (colour and alpha commands), so the Screen window shows its picture.
  QString WriteShow(const QString& Name, const QString& Keys, int64_t Start = 1 * kSecond, const QString& Sections = {},
                    bool Visible = false, int64_t Duration = 3000 * kSecond) {
    QString text =
        QStringLiteral(
            "[ORV Caldrix 2 Multitrack Project]\r\nFiletype=lumaVISO server-Project \r\nVersion=5.80\r\n\r\n"
            "[Global_Settings]\r\nLength=6000000000\r\nTrackCount=1\r\n\r\n"
            "[TrackInfos_0]\r\nType=TLumaVISOObjectSpurControl\r\nAddress=1\r\nHeight=225\r\nEnabled=1\r\n"
            "Name=object\r\n\r\n%4"
            "[Project_Globals]\r\nCommandCount=%5\r\n\r\n"
            "[Command_0]\r\nType=13\r\nCommandGUID=1\r\nAddress=1\r\nStartTime=%1\r\nDuration=%2\r\n%3\r\n")
            .arg(Start)
            .arg(Duration)
            .arg(Keys, Sections)
            .arg(Visible ? 3 : 1);
    if (Visible)
      for (auto [n, type, value] : {std::tuple{1, 14, "Red=1.0\r\nGreen=1.0\r\nBlue=1.0"}, std::tuple{2, 17, "Alpha=1.0"}})
        text += QStringLiteral("[Command_%1]\r\nType=%2\r\nCommandGUID=%3\r\nAddress=1\r\nStartTime=%4\r\nDuration=0\r\n"
                               "Interpolation=0\r\n%5\r\n\r\n")
                    .arg(n)
                    .arg(type)
                    .arg(n + 1)
                    .arg(Start)
                    .arg(QString::fromLatin1(value));
    const QString show = Home + QLatin1Char('/') + Name + QStringLiteral(".ORV_Project_lumaVISO_dedovodedada");
    EXPECT_TRUE(lvtest::WriteFile(show, text.toUtf8()));
    return show;
  }
  // The program on Show, the X input connected, the editor of its command open (Dialog).
  void StartAndOpenEditor(const QString& Show, std::unique_ptr<TXvfbInput>& Input, QRect& Dialog) {
    int titleX = 0;
    ASSERT_NO_FATAL_FAILURE(Start(Show, Input, titleX));
    ASSERT_NO_FATAL_FAILURE(OpenEditor(*Input, titleX, Dialog));
  }
  // The program on Show, the X input connected; TitleX: where the Modes menu's title lies.
  void Start(const QString& Show, std::unique_ptr<TXvfbInput>& Input, int& TitleX) {
    const int titleX = ModesTitleX();
    TitleX = titleX;
    ASSERT_GT(titleX, 0) << "the main window has no Modes menu";
    ASSERT_NO_FATAL_FAILURE(StartProgram({Show}));
    ASSERT_TRUE(WaitForText(LogFile(), QStringLiteral("OpenProject: ") + Show + QStringLiteral("...OK")));
    ASSERT_NE(ProgramPid(), 0);
    Input = std::make_unique<TXvfbInput>(ProgramVariable("DISPLAY"), ProgramVariable("XAUTHORITY"));
    ASSERT_TRUE(*Input) << "no XTest connection to the program's X server";
    // The tracks read off the screen as a wide screen shows them.
    ASSERT_TRUE(WideMainWindow(*Input, QStringLiteral("Active: ["), Display)) << "the main window kept its width";
    Input->MoveWindow(QStringLiteral("ORV-NET Server"), 0, 960);
    Input->MoveWindow(QStringLiteral("ORV-NET Client"), 0, 960);
  }
  // OK closes the editor (then Closed runs), "Save" writes the project, and the project comes to
  // hold Wanted.
  void OkSaveAndExpect(TXvfbInput& Input, QPoint Ok, const QRect& Dialog, const QString& Show, const QString& Wanted,
                       const std::function<void()>& Closed = {}) {
    const QString title = QStringLiteral("Edit [Object: Load-object #0 at address 1]");
    Input.Click(Dialog.left() + Ok.x(), Dialog.top() + Ok.y());
    QDeadlineTimer closed(20000);
    while (!Input.MappedWindowRect(title).isEmpty() && !closed.hasExpired()) QThread::msleep(100);
    EXPECT_TRUE(Input.MappedWindowRect(title).isEmpty()) << "OK did not close the editor";
    if (Closed) Closed();
    SaveAndExpect(Input, Show, [&](const QString& Text) { return Text.contains(QStringLiteral("\n") + Wanted); }, Wanted);
  }
  // "Save" writes the project, whose text (from a line start on) comes to pass Holds; then the
  // program ends.
  void SaveAndExpect(TXvfbInput& Input, const QString& Show, const std::function<bool(const QString&)>& Holds,
                     const QString& Wanted) {
    EXPECT_TRUE(Save(Input, Show, Holds)) << "the project does not hold " << Wanted.toStdString();
    Input.Disconnect();
    ::kill(ProgramPid(), SIGTERM);
    EXPECT_TRUE(P.waitForFinished(90000));
  }
  // "Save" clicked once, and whether the project's text comes to pass Holds.
  bool Save(TXvfbInput& Input, const QString& Show, const std::function<bool(const QString&)>& Holds) {
    // The command's own line (the project's new-object settings have a key ending alike).
    const auto stored = [&] {
      return QStringLiteral("\n") + ReadStoredText(Show);
    };
    Input.Click(172, 32);
    return WaitUntil([&] { return Holds(stored()); }, 60000);
  }
  // "Unlock" from the Modes menu, then a double click on the command's block: its editor
  // opens (Dialog: where it lies, once it stands still).
  void OpenEditor(TXvfbInput& input, int titleX, QRect& Dialog) {
    ASSERT_NO_FATAL_FAILURE(Unlock(input, titleX));
    ASSERT_NO_FATAL_FAILURE(OpenUnlockedEditor(input, Dialog));
  }
  void OpenUnlockedEditor(TXvfbInput& input, QRect& Dialog) {
    QPoint bar;
    ASSERT_NO_FATAL_FAILURE(FindBlock(bar));
    const int x = bar.x(), y = bar.y();
    const QString title = QStringLiteral("Edit [Object: Load-object #0 at address 1]");
    input.MoveTo(x, y);
    QThread::msleep(200);
    input.DoubleClick(x, y);
    // One double click opens the editor; a loaded host may take its time to show it.
    bool opened = false;
    QDeadlineTimer deadline(60000);
    while (!opened && !deadline.hasExpired()) {
      opened = !input.MappedWindowRect(title).isEmpty();
      if (!opened) QThread::msleep(200);
    }
    if (!opened && qEnvironmentVariableIsSet("LV_TEST_SHOTS"))
      Shot().save(qEnvironmentVariable("LV_TEST_SHOTS") + QStringLiteral("/noeditor%1.png").arg(x));
    ASSERT_TRUE(opened) << "no window titled " << title.toStdString();
    Dialog = input.MappedWindowRect(title);
    StillShot(Dialog);
  }
  // The command's block is the bar across the right part of the track (teal, red while it is
  // selected): a point on it at seven eighths of the screen's width. A loaded host may paint
  // the timeline late.
  void FindBlock(QPoint& At) {
    QImage screen;
    int y = -1;
    WaitUntil(
        [&] {
          screen = Shot();
          const int x = screen.width() * 7 / 8;
          const auto block = [&](int Y) {
            const QRgb p = screen.pixel(x, Y);
            return (qGreen(p) > qRed(p) + 40 && qBlue(p) > qRed(p) + 40) ||
                   (qRed(p) > qGreen(p) + 80 && qRed(p) > qBlue(p) + 80);
          };
          for (int row = 90; row < std::min(screen.height(), 400) && y < 0; ++row)
            if (block(row)) y = row + 2;
          return y > 0;
        },
        10000);
    const int x = screen.width() * 7 / 8;
    if (y < 0 && qEnvironmentVariableIsSet("LV_TEST_SHOTS")) screen.save(qEnvironmentVariable("LV_TEST_SHOTS") + QStringLiteral("/block.png"));
    ASSERT_GT(y, 0) << "the load-object command is not on the screen";
    At = QPoint(x, y);
  }
  // A short command at the view's start: the end of its teal bar right of the track headers
  // (160 px, the timeline's own: the project gives none).
  void FindShortBlockEnd(QPoint& End) {
    const QImage screen = Shot();
    const auto teal = [&](int X, int Y) {
      const QRgb p = screen.pixel(X, Y);
      return qGreen(p) > qRed(p) + 40 && qBlue(p) > qRed(p) + 40;
    };
    for (int row = 90; row < std::min(screen.height(), 400); ++row)
      for (int x = 170; x < screen.width() - 40; ++x) {
        int end = x;
        while (end < screen.width() - 40 && teal(end, row)) ++end;
        if (end - x >= 8) {
          End = QPoint(end, row + 2);
          return;
        }
        x = end;
      }
    if (qEnvironmentVariableIsSet("LV_TEST_SHOTS")) screen.save(qEnvironmentVariable("LV_TEST_SHOTS") + QStringLiteral("/short.png"));
    FAIL() << "the short load-object command is not on the screen";
  }
  // The program on Show, unlocked for editing, with End just right of its short command.
  void StartUnlockedAtShortBlock(const QString& Show, std::unique_ptr<TXvfbInput>& Input, QPoint& End) {
    int titleX = 0;
    ASSERT_NO_FATAL_FAILURE(Start(Show, Input, titleX));
    ASSERT_NO_FATAL_FAILURE(Unlock(*Input, titleX));
    ASSERT_NO_FATAL_FAILURE(FindShortBlockEnd(End));
  }
  void Unlock(TXvfbInput& input, int titleX) {
    ASSERT_TRUE(UnlockEditingThroughModes(input, titleX));
    StillShot(QRect(0, 0, 760, 640));
  }
  QImage StillShot(QRect Area) { return apptest::StillShot([this] { return Shot(); }, Area); }
};

}  // namespace apptest
