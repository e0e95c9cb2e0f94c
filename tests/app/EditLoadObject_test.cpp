// The operator edits a picture object as a user does: the real program under Xvfb opens a
// generated project with one load-object command on an object track, "Unlock" from the Modes
// menu allows editing, and a double click on the command opens its own editor ("Edit [Object:
// Load-object #0 at address 1]"), not the base editor it opened before; "Touch from outside"
// unticked and OK reach the command, which "Save" writes to the project.

#include "ProgramTestSupport.h"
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

namespace {

constexpr int64_t Sec = 10'000'000;

QRect Changed(const QImage& A, const QImage& B, QRect Area) {
  QRect box;
  if (A.size() != B.size()) return box;
  Area = Area.intersected(A.rect());
  for (int y = Area.top(); y <= Area.bottom(); ++y) {
    const auto* a = reinterpret_cast<const QRgb*>(A.constScanLine(y));
    const auto* b = reinterpret_cast<const QRgb*>(B.constScanLine(y));
    for (int x = Area.left(); x <= Area.right(); ++x)
      if (a[x] != b[x]) box |= QRect(x, y, 1, 1);
  }
  return box;
}

// The centre of the first text line of an open menu (rows of its left column holding light pixels).
int FirstTextLine(const QImage& Screen, QRect Popup) {
  int start = -1;
  for (int y = Popup.top(); y <= Popup.bottom(); ++y) {
    bool light = false;
    for (int x = Popup.left() + 4; x < Popup.left() + 120 && x <= Popup.right() && !light; ++x)
      light = qGray(Screen.pixel(x, y)) > 100;
    if (light && start < 0) start = y;
    if (!light && start >= 0) return (start + y - 1) / 2;
  }
  return -1;
}

// Where the program's menu bar puts the title of the Modes menu.
int ModesTitleX() {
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

// Where a control of the load-object editor lies in a dialog of Size: the same form, made in
// this process with the same fonts, laid out at that size (so no offset depends on a font).
// Prepare chooses the pages; Pick names the control, or a tab by index.
QPoint EditorPoint(QSize Size, const std::function<void(TForm_LumaVISOObjectLoadObjectCommandEditor*)>& Prepare,
                   const std::function<QPoint(TForm_LumaVISOObjectLoadObjectCommandEditor*)>& Pick) {
  // The form keeps its pages in the settings: a folder of its own, closed again, so the next
  // test's settings go where that test writes them.
  CloseGlobalSettings();
  SetGlobalSettingsFolder(lvtest::NewTempDir(QStringLiteral("editorpoint")) + QLatin1Char('/'), QStringLiteral("lumaVISO_test"));
  QPoint p;
  {
    TForm_LumaVISOObjectLoadObjectCommandEditor form;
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
QPoint CentreOf(QWidget* W, QWidget* Form) { return W->mapTo(Form, W->rect().center()); }
// How many Tab presses lead from From to To along the form's focus chain (laid out as
// EditorPoint does): what the keyboard reaches does not depend on the program's style.
template <class TFrom, class TTo, class TOwnerFrom, class TOwnerTo>
int TabsBetween(QSize Size, const std::function<void(TForm_LumaVISOObjectLoadObjectCommandEditor*)>& Prepare,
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
QPoint ControlPoint(QSize Size, const std::function<void(TForm_LumaVISOObjectLoadObjectCommandEditor*)>& Prepare,
                    TControl* TOwner::*Control) {
  return EditorPoint(Size, Prepare, [Control](TForm_LumaVISOObjectLoadObjectCommandEditor* F) { return CentreOf(F->*Control, F); });
}
QPoint TabCentre(QTabWidget* Tabs, QWidget* Page, QWidget* Form) {
  return Tabs->tabBar()->mapTo(Form, Tabs->tabBar()->tabRect(Tabs->indexOf(Page)).center());
}

class EditLoadObject : public apptest::TXvfbProgram {
 protected:
  // An error the program logged that the test did not foresee fails it.
  void TearDown() override {
    if (!Home.isEmpty() && QFile::exists(LogFile())) {
      const QStringList errors = apptest::UnexpectedErrorLines(apptest::ReadUtf16(LogFile()), ExpectedErrors);
      EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
    }
    apptest::TXvfbProgram::TearDown();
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
  QString WriteShow(const QString& Name, const QString& Keys, int64_t Start = 1 * Sec, const QString& Sections = {},
                    bool Visible = false, int64_t Duration = 3000 * Sec) {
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
  void StartAndOpenEditor(const QString& Show, std::unique_ptr<apptest::TXvfbInput>& Input, QRect& Dialog) {
    int titleX = 0;
    ASSERT_NO_FATAL_FAILURE(Start(Show, Input, titleX));
    ASSERT_NO_FATAL_FAILURE(OpenEditor(*Input, titleX, Dialog));
  }
  // The program on Show, the X input connected; TitleX: where the Modes menu's title lies.
  void Start(const QString& Show, std::unique_ptr<apptest::TXvfbInput>& Input, int& TitleX) {
    const int titleX = ModesTitleX();
    TitleX = titleX;
    ASSERT_GT(titleX, 0) << "the main window has no Modes menu";
    ASSERT_NO_FATAL_FAILURE(StartProgram({Show}));
    ASSERT_TRUE(apptest::WaitForText(LogFile(), QStringLiteral("OpenProject: ") + Show + QStringLiteral("...OK")));
    ASSERT_NE(ProgramPid(), 0);
    Input = std::make_unique<apptest::TXvfbInput>(ProgramVariable("DISPLAY"), ProgramVariable("XAUTHORITY"));
    ASSERT_TRUE(*Input) << "no XTest connection to the program's X server";
    // The tracks read off the screen as a wide screen shows them.
    ASSERT_TRUE(apptest::WideMainWindow(*Input, QStringLiteral("Active: ["), Display)) << "the main window kept its width";
    Input->MoveWindow(QStringLiteral("ORV-NET Server"), 0, 960);
    Input->MoveWindow(QStringLiteral("ORV-NET Client"), 0, 960);
  }
  // OK closes the editor (then Closed runs), "Save" writes the project, and the project comes to
  // hold Wanted.
  void OkSaveAndExpect(apptest::TXvfbInput& Input, QPoint Ok, const QRect& Dialog, const QString& Show, const QString& Wanted,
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
  void SaveAndExpect(apptest::TXvfbInput& Input, const QString& Show, const std::function<bool(const QString&)>& Holds,
                     const QString& Wanted) {
    EXPECT_TRUE(Save(Input, Show, Holds)) << "the project does not hold " << Wanted.toStdString();
    Input.Disconnect();
    ::kill(ProgramPid(), SIGTERM);
    EXPECT_TRUE(P.waitForFinished(90000));
  }
  // "Save", and whether the project's text comes to pass Holds.
  // A click a busy program lost is given again every 15 s (saving twice does no harm).
  bool Save(apptest::TXvfbInput& Input, const QString& Show, const std::function<bool(const QString&)>& Holds) {
    // The command's own line (the project's new-object settings have a key ending alike).
    const auto stored = [&] {
      const QByteArray bytes = lvtest::ReadFile(Show);
      const QString text = bytes.contains('\0') ? apptest::ReadUtf16(Show) : QString::fromUtf8(bytes);
      return QStringLiteral("\n") + text;
    };
    QDeadlineTimer saved(60000);
    while (!Holds(stored()) && !saved.hasExpired()) {
      Input.Click(172, 32);
      QDeadlineTimer again(15000);
      while (!Holds(stored()) && !again.hasExpired()) QThread::msleep(200);
    }
    return Holds(stored());
  }
  // "Unlock" from the Modes menu, then a double click on the command's block: its editor
  // opens (Dialog: where it lies, once it stands still).
  void OpenEditor(apptest::TXvfbInput& input, int titleX, QRect& Dialog) {
    ASSERT_NO_FATAL_FAILURE(Unlock(input, titleX));
    ASSERT_NO_FATAL_FAILURE(OpenUnlockedEditor(input, Dialog));
  }
  void OpenUnlockedEditor(apptest::TXvfbInput& input, QRect& Dialog) {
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
    apptest::WaitUntil(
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
  void Unlock(apptest::TXvfbInput& input, int titleX) {
    // Unlock: the first entry of the Modes menu.
    const QRect area(0, 20, 760, 600);
    const QImage before = StillShot(QRect(0, 0, 760, 640));
    int line = -1;
    QRect popup;
    for (int attempt = 0; attempt < 3 && line < 0; ++attempt) {
      input.MoveTo(titleX, 8);
      QThread::msleep(300);
      input.Click(titleX, 8);
      const QImage menu = StillShot(area);
      popup = Changed(before, menu, area);
      if (!popup.isEmpty()) line = FirstTextLine(menu, popup);
    }
    ASSERT_GE(line, 0) << "the Modes menu did not open";
    // The open menu has the keyboard: Down and Return choose its first entry. (A click at the
    // entry's place missed it where the track's own picture came up while the menu opened.)
    input.Press(0xff54);  // Down
    input.Press(0xff0d);  // Return
    StillShot(QRect(0, 0, 760, 640));
  }
  QImage StillShot(QRect Area) {
    QDeadlineTimer deadline(30000);
    QImage last = Shot();
    int still = 0;
    while (still < 5 && !deadline.hasExpired()) {
      QThread::msleep(100);
      const QImage now = Shot();
      still = Changed(last, now, Area).isEmpty() ? still + 1 : 0;
      last = now;
    }
    return last;
  }
};

TEST(ProgramLogScan, FindsTheErrorLinesATestDidNotExpect) {
  const QString log = QStringLiteral(
      "12:00:01 OpenProject: a.ORV...OK\r\n"
      "12:00:02 TQMT_D3D_Image.Load(x.png) exception: no file\r\n"
      "12:00:03 Loading done: FAILED\r\n"
      "12:00:04 Shader (ERROR) fx.hlsl\r\n"
      "12:00:05 the render thread starts\r\n");
  EXPECT_EQ(apptest::UnexpectedErrorLines(log).size(), 3);
  const QStringList left = apptest::UnexpectedErrorLines(log, {QStringLiteral("x.png"), QStringLiteral("Shader (ERROR)")});
  EXPECT_EQ(left, QStringList{QStringLiteral("12:00:03 Loading done: FAILED")});
}

TEST_F(EditLoadObject, ADoubleClickOnThePictureOpensTheLoadObjectEditor) {
  const QString picture = Picture(QStringLiteral("red"), qRgb(255, 0, 0));
  const QString show =
      WriteShow(QStringLiteral("Picture"), QStringLiteral("ImageFile=%1\r\nImageTouchFromOutside=1\r\n").arg(picture));
  std::unique_ptr<apptest::TXvfbInput> input;
  QRect dialog;
  ASSERT_NO_FATAL_FAILURE(StartAndOpenEditor(show, input, dialog));
  // The dialog opens on its "Basics" page at the top of the screen (no window manager moves
  // it): "Touch from outside" is unticked, OK transfers, and "Save" writes the project.
  const auto basics = [](TForm_LumaVISOObjectLoadObjectCommandEditor* F) {
    F->PageControl_Editor->setCurrentWidget(F->TabSheet_Basic);
  };
  // "Touch from outside" is reached from the heads list by the keyboard; Space toggles it.
  using F = TForm_LumaVISOObjectLoadObjectCommandEditor;
  const QPoint heads = ControlPoint(dialog.size(), basics, &F::Edit_HeadsToLoadList);
  const int tabs = TabsBetween(dialog.size(), basics, &F::Edit_HeadsToLoadList, &F::CheckBox_lumaVISO_ScaleNewObjects_BIG);
  ASSERT_GT(tabs, 0);
  const QString title = QStringLiteral("Edit [Object: Load-object #0 at address 1]");
  const auto toggleTouch = [&] {
    input->Click(dialog.left() + heads.x(), dialog.top() + heads.y());
    input->FocusWindow(title);
    for (int i = 0; i < tabs; ++i) input->Press(0xff09);  // Tab
    input->Press(0x20);                                    // Space
  };
  const QPoint ok = ControlPoint(dialog.size(), basics, &TForm_LumaVISOObjectLoadObjectCommandEditor::scButton_OK);
  const QPoint cancel = ControlPoint(dialog.size(), basics, &TForm_LumaVISOObjectLoadObjectCommandEditor::scButton_Cancel);
  toggleTouch();
  StillShot(dialog);
  // A second edit ticks the box again (auto update sends it at once); Cancel takes it back.
  const auto closeWith = [&](QPoint Button) {
    input->Click(dialog.left() + Button.x(), dialog.top() + Button.y());
    EXPECT_TRUE(apptest::WaitUntil([&] { return input->MappedWindowRect(title).isEmpty(); }, 20000))
        << "the editor did not close";
  };
  closeWith(ok);
  ASSERT_NO_FATAL_FAILURE(OpenUnlockedEditor(*input, dialog));
  toggleTouch();
  StillShot(dialog);
  const auto holds = [](const char* Value) {
    return [Value](const QString& Text) { return Text.contains(QStringLiteral("\nImageTouchFromOutside=") + QLatin1String(Value)); };
  };
  EXPECT_TRUE(Save(*input, show, holds("1"))) << "the second edit's tick did not reach the command";
  closeWith(cancel);
  SaveAndExpect(*input, show, holds("0"), QStringLiteral("ImageTouchFromOutside=0 again after Cancel"));
}

// A picture dragged from a file manager onto the open editor's picture edit replaces the red
// picture; after OK the Screen window shows the new one at the object's centre.
TEST_F(EditLoadObject, APictureDroppedOnThePictureEditIsShownAfterOk) {
  const QString red = Picture(QStringLiteral("red"), qRgb(255, 0, 0)), blue = Picture(QStringLiteral("blue"), qRgb(0, 0, 255));
  // From 0 s: the locator's frame shows the object.
  const QString show = WriteShow(QStringLiteral("Dropped"), QStringLiteral("ImageFile=%1\r\n").arg(red), 0, {}, true);
  std::unique_ptr<apptest::TXvfbInput> input;
  QRect dialog;
  ASSERT_NO_FATAL_FAILURE(StartAndOpenEditor(show, input, dialog));
  const QRect screen = input->MappedWindowRect(QStringLiteral("Screen"));
  ASSERT_FALSE(screen.isEmpty()) << "no Screen window; mapped: " << input->MappedTitles().join(QStringLiteral(", ")).toStdString();

  // The Screen window's middle, where the object stands.
  const auto centre = [&] {
    const QImage shot = Shot();
    const QPoint c = screen.center();
    return shot.rect().contains(c) ? shot.pixel(c) : QRgb(0);
  };
  const auto isRed = [](QRgb P) { return qRed(P) > 200 && qBlue(P) < 60 && qGreen(P) < 60; };
  const auto isBlue = [](QRgb P) { return qBlue(P) > 200 && qRed(P) < 60 && qGreen(P) < 60; };
  ASSERT_TRUE(apptest::WaitUntil([&] { return isRed(centre()); }, 30000))
      << "the red picture is not on the Screen window: " << std::hex << centre();

  // The tabs before "Textures" as the program captions them for a picture.
  const auto captions = [](TForm_LumaVISOObjectLoadObjectCommandEditor* F) {
    F->PageControl_Editor->setTabText(F->PageControl_Editor->indexOf(F->TabSheet_ObjectParameters), QStringLiteral("Type (Image)"));
  };
  const QPoint tab = EditorPoint(dialog.size(), captions, [](TForm_LumaVISOObjectLoadObjectCommandEditor* F) {
    return TabCentre(F->PageControl_Editor, F->TabSheet_Textures, F);
  });
  const auto textures = [captions](TForm_LumaVISOObjectLoadObjectCommandEditor* F) {
    captions(F);
    F->PageControl_Editor->setCurrentWidget(F->TabSheet_Textures);
    F->PageControl_Textures->setCurrentIndex(0);
  };
  const QPoint edit = ControlPoint(dialog.size(), textures, &TForm_LumaVISOObjectLoadObjectCommandEditor::Edit_Imagefile);
  const QPoint ok = ControlPoint(dialog.size(), textures, &TForm_LumaVISOObjectLoadObjectCommandEditor::scButton_OK);
  input->Click(dialog.left() + tab.x(), dialog.top() + tab.y());
  StillShot(dialog);
  const QString title = QStringLiteral("Edit [Object: Load-object #0 at address 1]");
  QString why;
  const bool taken = input->DropFiles(title, dialog.left() + edit.x(), dialog.top() + edit.y(), {blue}, &why);
  if (!taken && qEnvironmentVariableIsSet("LV_TEST_SHOTS"))
    Shot().save(qEnvironmentVariable("LV_TEST_SHOTS") + QStringLiteral("/drop%1_%2.png").arg(edit.x()).arg(edit.y()));
  ASSERT_TRUE(taken)
      << "the picture edit did not take the drop: " << why.toStdString();
  StillShot(dialog);
  OkSaveAndExpect(*input, ok, dialog, show, QStringLiteral("ImageFile=") + blue, [&] {
    EXPECT_TRUE(apptest::WaitUntil([&] { return isBlue(centre()); }, 30000))
        << "the Screen window's centre is " << std::hex << centre();
  });
}

// A picture dropped from a file manager onto the track's free part becomes a new command that
// starts from the project's settings for new pictures: its maximum size and "Touch from
// outside" (both unlike the built-in defaults).
TEST_F(EditLoadObject, ADroppedPictureStartsFromTheProjectsNewPictureSettings) {
  const QString red = Picture(QStringLiteral("red"), qRgb(255, 0, 0)), green = Picture(QStringLiteral("green"), qRgb(0, 255, 0));
  const QString show = WriteShow(QStringLiteral("NewPicture"), QStringLiteral("ImageFile=%1\r\n").arg(red), 0,
                                 QStringLiteral("[LumaVISO_GlobalDevice_0]\r\nName=Global\r\nEnabled=1\r\n"
                                                "NewImageMAX_Width=1000\r\nNewImageMAX_Height=700\r\n"
                                                "NewImageTouchFromOutside=1\r\n\r\n"),
                                 false, Sec);
  std::unique_ptr<apptest::TXvfbInput> input;
  int titleX = 0;
  ASSERT_NO_FATAL_FAILURE(Start(show, input, titleX));
  ASSERT_NO_FATAL_FAILURE(Unlock(*input, titleX));
  // Right of the short command, on the same track.
  QPoint end;
  ASSERT_NO_FATAL_FAILURE(FindShortBlockEnd(end));
  QString why;
  ASSERT_TRUE(input->DropFiles(QStringLiteral("Active: ["), end.x() + 120, end.y(), {green}, &why))
      << "the track did not take the drop: " << why.toStdString()
      << "; mapped: " << input->MappedTitles().join(QStringLiteral(", ")).toStdString();
  StillShot(QRect(0, 0, 760, 640));
  // The new command's section.
  const auto dropped = [&](const QString& Text) {
    for (const QString& section : Text.split(QStringLiteral("\n[")))
      if (section.contains(QStringLiteral("\nImageFile=") + green)) return section;
    return QString();
  };
  SaveAndExpect(
      *input, show,
      [&](const QString& Text) {
        const QString s = dropped(Text);
        return s.contains(QStringLiteral("\nMaxImageWidth=1000")) && s.contains(QStringLiteral("\nMaxImageHeight=700")) &&
               s.contains(QStringLiteral("\nImageTouchFromOutside=1"));
      },
      QStringLiteral("a command of ") + green + QStringLiteral(" with the project's new-picture settings"));
}

// "Hello" typed into an empty text object reaches the command, and the Screen window then
// shows its letters at the object's centre.
TEST_F(EditLoadObject, TextTypedIntoATextObjectReachesTheCommandAndIsDrawn) {
  const QString show =
      WriteShow(QStringLiteral("Text"), QStringLiteral("LayoutType=2\r\nSurfaceFont_Text=\r\n"), 0, {}, true);
  std::unique_ptr<apptest::TXvfbInput> input;
  QRect dialog;
  ASSERT_NO_FATAL_FAILURE(StartAndOpenEditor(show, input, dialog));
  const QRect screen = input->MappedWindowRect(QStringLiteral("Screen"));
  ASSERT_FALSE(screen.isEmpty()) << "no Screen window; mapped: " << input->MappedTitles().join(QStringLiteral(", ")).toStdString();
  // Pixels unlike the window's corner (its background) in a box around its middle.
  const auto inked = [&] {
    const QImage shot = Shot();
    const QRect box = QRect(screen.center() - QPoint(screen.width() / 8, screen.height() / 8),
                            QSize(screen.width() / 4, screen.height() / 4)).intersected(shot.rect());
    if (box.isEmpty()) return 0;
    const QRgb background = shot.pixel(screen.topLeft() + QPoint(4, 4));
    int n = 0;
    for (int y = box.top(); y <= box.bottom(); ++y)
      for (int x = box.left(); x <= box.right(); ++x)
        if (shot.pixel(x, y) != background) ++n;
    return n;
  };
  EXPECT_EQ(inked(), 0) << "the empty text object is drawn";

  // "Type" shows the text's own page; the content takes the typed text, OK transfers it.
  const auto typePage = [](TForm_LumaVISOObjectLoadObjectCommandEditor* F) {
    F->PageControl_Editor->setCurrentWidget(F->TabSheet_ObjectParameters);
    F->PageControl_LayoutType->setCurrentIndex(1);
  };
  const QPoint tab = EditorPoint(dialog.size(), [](auto*) {}, [](TForm_LumaVISOObjectLoadObjectCommandEditor* F) {
    return TabCentre(F->PageControl_Editor, F->TabSheet_ObjectParameters, F);
  });
  // The content lies below the dialog's visible part: the font size edit is clicked, and Tab
  // goes on to the content as often as the same form's focus chain says.
  const QPoint size = ControlPoint(dialog.size(), typePage, &TForm_LumaVISOObjectLoadObjectCommandEditor::SpinEdit_Text_FontHeight);
  const int tabs = TabsBetween(dialog.size(), typePage, &TForm_LumaVISOObjectLoadObjectCommandEditor::SpinEdit_Text_FontHeight,
                               &TForm_LumaVISOObjectLoadObjectCommandEditor::Memo_Text_Content);
  ASSERT_GT(tabs, 0);
  const QPoint ok = ControlPoint(dialog.size(), typePage, &TForm_LumaVISOObjectLoadObjectCommandEditor::scButton_OK);
  input->Click(dialog.left() + tab.x(), dialog.top() + tab.y());
  StillShot(dialog);
  input->Click(dialog.left() + size.x(), dialog.top() + size.y());
  input->FocusWindow(QStringLiteral("Edit [Object: Load-object #0 at address 1]"));
  for (int i = 0; i < tabs; ++i) input->Press(0xff09);  // Tab
  input->Key(0x0048, false, true);                       // H
  for (unsigned long k : {0x0065ul, 0x006cul, 0x006cul, 0x006ful}) input->Press(k);
  StillShot(dialog);
  OkSaveAndExpect(*input, ok, dialog, show, QStringLiteral("SurfaceFont_Text=Hello"), [&] {
    EXPECT_TRUE(apptest::WaitUntil([&] { return inked() > 20; }, 30000)) << "no letters at the Screen window's centre";
  });
}

// A picture object with a basic form or a mipmap count other than the defaults still loads
// and draws: the Screen window's centre, where the object stands, shows the red picture.
struct TPictureFormCase {
  const char* Name;
  const char* Keys;
};
class PictureFormDraws : public EditLoadObject, public testing::WithParamInterface<TPictureFormCase> {};

TEST_P(PictureFormDraws, ThePictureIsOnTheScreen) {
  // The first load may be overtaken by the address's reset as the output comes up; the next load
  // shows the picture, which the case checks on the screen.
  ExpectedErrors << QStringLiteral("FAILED (aborted)");
  const QString red = Picture(QStringLiteral("red"), qRgb(255, 0, 0));
  const QString show = WriteShow(QStringLiteral("Form"),
                                 QStringLiteral("ImageFile=%1\r\n").arg(red) + QString::fromLatin1(GetParam().Keys), 0, {}, true);
  ASSERT_NO_FATAL_FAILURE(StartProgram({show}));
  ASSERT_TRUE(apptest::WaitForText(LogFile(), QStringLiteral("OpenProject: ") + show + QStringLiteral("...OK")));
  apptest::TXvfbInput input(ProgramVariable("DISPLAY"), ProgramVariable("XAUTHORITY"));
  ASSERT_TRUE(input) << "no XTest connection to the program's X server";
  // The tracks read off the screen as a wide screen shows them.
  ASSERT_TRUE(apptest::WideMainWindow(input, QStringLiteral("Active: ["), Display)) << "the main window kept its width";
  QRect screen;
  apptest::WaitUntil([&] { return !(screen = input.MappedWindowRect(QStringLiteral("Screen"))).isEmpty(); }, 30000);
  ASSERT_FALSE(screen.isEmpty()) << "no Screen window; mapped: " << input.MappedTitles().join(QStringLiteral(", ")).toStdString();
  const auto centre = [&] {
    const QImage shot = Shot();
    const QPoint c = screen.center();
    return shot.rect().contains(c) ? shot.pixel(c) : QRgb(0);
  };
  const auto isRed = [](QRgb P) { return qRed(P) > 200 && qBlue(P) < 60 && qGreen(P) < 60; };
  EXPECT_TRUE(apptest::WaitUntil([&] { return isRed(centre()); }, 30000))
      << "the Screen window's centre is " << std::hex << centre();
  input.Disconnect();
  ::kill(ProgramPid(), SIGTERM);
  EXPECT_TRUE(P.waitForFinished(90000));
}

const TPictureFormCase kPictureForms[] = {
    {"BallFormInSubQuads", "ImageForm=8\r\nNumSubQuadratsPerTextureX=3\r\nNumSubQuadratsPerTextureY=2\r\n"},
    {"FiveMipmaps", "ImageMipmapCount=5\r\n"},
};
INSTANTIATE_TEST_SUITE_P(Forms, PictureFormDraws, testing::ValuesIn(kPictureForms),
                         [](const testing::TestParamInfo<TPictureFormCase>& I) { return std::string(I.param.Name); });

}  // namespace
