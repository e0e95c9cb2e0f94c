// The form classes: bounds kept in the global settings file, the shadow switch, visual
// styles, the tabbed editor, tool windows that hide instead of closing, dialogs.

#include "common/TestEnv.h"
#include "UITestSupport.h"
#include "core/Globale_Definitionen_Settings.h"
#include "core/Globale_Definitionen_Setup.h"
#include "ui/Form_Editor.h"
#include "ui/Form_ORV.h"
#include "ui/Form_ORVDialog.h"
#include "ui/ORV_VisualStyles.h"

#include <gtest/gtest.h>

#include <malloc.h>

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

class SettingsFileTest : public testing::Test {
 protected:
  void SetUp() override {
    CloseGlobalSettings();
    fDir = lvtest::NewTempDir(QStringLiteral("uisettings"));
    SetGlobalSettingsFolder(fDir + QLatin1Char('/'), QStringLiteral("lumaVISO_test"));
  }
  void TearDown() override {
    CloseGlobalSettings();
    SetGlobalSettingsFolder(QString(), QString());
  }
  QByteArray FileText() {
    CloseGlobalSettings();  // writes the file
    return lvtest::ReadFile(fDir + QStringLiteral("/lumaVISO_test.INI"));
  }
  QString fDir;
};

TEST_F(SettingsFileTest, BoundsAreSavedAndRestoredPerForm) {
  // Guards against a form that forgets where the operator put it, or takes another form's
  // bounds.
  {
    TFormORVBaseClass form;
    form.setObjectName(QStringLiteral("Form_Test"));
    form.setGeometry(QRect(40, 50, 300, 200));
    form.SaveBounds();
    TFormORVBaseClass other;
    other.setObjectName(QStringLiteral("Form_Other"));
    other.setGeometry(QRect(10, 10, 120, 90));
    other.SaveBounds();
  }
  EXPECT_TRUE(FileText().contains("[Window Bounds]"));  // really in the file, not only in memory
  TFormORVBaseClass again;
  again.setObjectName(QStringLiteral("Form_Test"));
  EXPECT_TRUE(again.RestoreBounds());
  EXPECT_EQ(again.geometry(), QRect(40, 50, 300, 200));
  TFormORVBaseClass unknown;
  unknown.setObjectName(QStringLiteral("Form_Never_Saved"));
  const QRect before = unknown.geometry();
  EXPECT_FALSE(unknown.RestoreBounds());
  EXPECT_EQ(unknown.geometry(), before);
}

TEST_F(SettingsFileTest, BoundsOffEveryScreenAreNotApplied) {
  // Guards against a window restored where no monitor shows it (a monitor was removed).
  lvtest::TLogCapture log;
  GlobalSettings_WriteRect(QStringLiteral("Window Bounds"), QStringLiteral("Form_Lost"), QRect(50000, 50000, 300, 200));
  TFormORVBaseClass form;
  form.setObjectName(QStringLiteral("Form_Lost"));
  form.setGeometry(QRect(10, 10, 100, 100));
  EXPECT_FALSE(form.RestoreBounds());
  EXPECT_EQ(form.geometry(), QRect(10, 10, 100, 100));
  EXPECT_TRUE(log.Has(QStringLiteral("Saved bounds of [Form_Lost] lie off every screen -> ignored")));
}

TEST_F(SettingsFileTest, ShadowSwitchIsStoredAndAppliedToAllForms) {
  // Guards against a shadow switch that is lost at the next start.
  TFormORVBaseClass form;
  SetShowFormWindowShadows(!ShowFormWindowShadows());
  SetShowFormWindowShadows(false);
  EXPECT_FALSE(ShowFormWindowShadows());
  EXPECT_FALSE(form.ShadowActive());
  EXPECT_TRUE(FileText().contains("ShowORVFormWindowShadows=0"));
  SetShowFormWindowShadows(true);
  SetShadowAlpha(0x1FF);  // the low byte is kept
  EXPECT_EQ(ShadowAlpha(), 0xFF);
  SetShadowAlpha(100);
}

TEST_F(SettingsFileTest, ColoursAndStyleAreWrittenUnderTheirKeys) {
  // Guards against colours or the style name stored under other keys than the themes read.
  SetORVColor(TThemeColor::clLocator, 255);
  SaveStyleAndColorSettings();
  const QByteArray text = FileText();
  EXPECT_TRUE(text.contains("clLocator=255"));
  EXPECT_TRUE(text.contains("CmdColor_UnSelected="));
  EXPECT_TRUE(text.contains("Application_Style="));
  SetORVColor(TThemeColor::clLocator, 8421376);
  EXPECT_EQ(ColorToRGBValue(255), 255);  // an RGB value stays as it is
  EXPECT_GE(ColorToRGBValue(-16777203), 0);  // a system colour becomes RGB
}

TEST(VisualStyles, MissingStyleFallsBackAndIsLogged) {
  // Guards against an unknown style name leaving the program without a style.
  ASSERT_TRUE(ActivateStyle(QStringLiteral("Carbon")));  // whatever an earlier test left
  lvtest::TLogCapture log;
  ASSERT_TRUE(ActivateStyle(QStringLiteral("glow")));
  EXPECT_EQ(ApplicationStyleName(), QStringLiteral("Glow"));
  EXPECT_TRUE(log.Has(QStringLiteral("Styles: Activate [Glow]: OK")));
  EXPECT_TRUE(ActivateStyle(QStringLiteral("No Such Style")));
  EXPECT_TRUE(log.Has(QStringLiteral("Styles: Stylename [No Such Style] not found -> adjusted to [Glow]")));
  EXPECT_TRUE(log.Has(QStringLiteral("Styles: Activate [Glow]: OK (unchanged)")));
  ASSERT_TRUE(ActivateStyle(QStringLiteral("Carbon")));
  EXPECT_EQ(ApplicationStyleName(), QStringLiteral("Carbon"));
  EXPECT_FALSE(IsStyleChanging());
  RequestStyleChange(QStringLiteral("Glow"));
  EXPECT_TRUE(ProcessRequestedStyleChange());
  EXPECT_EQ(ApplicationStyleName(), QStringLiteral("Glow"));
  EXPECT_FALSE(ProcessRequestedStyleChange());
}

TEST(VisualStyles, RepaintingUnderABuiltInStyleFindsTheCachedPixmapsAgain) {
  // A sheet rule colouring every widget gave the Qt style a new palette with every paint, so its
  // cached pixmaps got new keys each time: each second's repaint of the main window's tool
  // buttons added entries while a show played, and its memory grew for minutes.
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer's allocator is not malloc's: its heap figures stay zero";
#endif
  ASSERT_TRUE(ActivateStyle(QStringLiteral("Carbon")));
  QToolButton button;
  button.setText(QStringLiteral("Start"));
  button.setCheckable(true);
  button.resize(80, 28);
  QImage target(button.size(), QImage::Format_ARGB32_Premultiplied);
  for (int i = 0; i < 100; ++i) button.render(&target);
  const size_t before = mallinfo2().uordblks;
  for (int i = 0; i < 4000; ++i) {
    button.setChecked(i % 2 == 0);
    button.render(&target);
  }
  const ptrdiff_t grown = ptrdiff_t(mallinfo2().uordblks) - ptrdiff_t(before);
  EXPECT_LT(grown, 128 * 1024);
  ASSERT_TRUE(ActivateStyle(QStringLiteral("Glow")));
}

TEST(VisualStyles, StyleFilesAreCheckedOneByOne) {
  // Guards against a broken style file being installed or stopping the others.
  lvtest::TLogCapture log;
  const QString old = ThemesFolder;
  ThemesFolder = lvtest::NewTempDir(QStringLiteral("themes")) + QLatin1Char('/');
  // Registered styles live as long as the process: fresh names for every run.
  static int run = 0;
  const QString ocean = QStringLiteral("a_Ocean%1").arg(++run), broken = QStringLiteral("b_Broken%1").arg(run);
  ASSERT_TRUE(lvtest::WriteFile(ThemesFolder + ocean + QStringLiteral(".vsf"), "QWidget { background: #003355; }"));
  ASSERT_TRUE(lvtest::WriteFile(ThemesFolder + broken + QStringLiteral(".vsf"), "QWidget { background: red;"));
  ASSERT_TRUE(lvtest::WriteFile(ThemesFolder + QStringLiteral("Glow.vsf"), "QWidget { color: red; }"));
  InitializeVisualStyles();
  ThemesFolder = old;
  EXPECT_TRUE(log.Has(QStringLiteral("Initializing Styles...")));
  const QStringList lines = log.Texts(QStringLiteral("Styles"));
  auto has = [&](const QString& Start, const QString& End) {
    for (const QString& l : lines)
      if (l.startsWith(Start) && l.endsWith(End)) return true;
    return false;
  };
  EXPECT_TRUE(has(QStringLiteral("Styles... checking style 1: ("), QStringLiteral("Glow.vsf)...VALID but already installed -> ignoring")));
  EXPECT_TRUE(has(QStringLiteral("Styles... checking style 2: ("), ocean + QStringLiteral(".vsf)...VALID")));
  EXPECT_TRUE(has(QStringLiteral("Styles... checking style 3: ("), broken + QStringLiteral(".vsf)...INVALID -> ignoring")));
  EXPECT_TRUE(RegisteredStyleNames().contains(ocean));
  EXPECT_FALSE(RegisteredStyleNames().contains(broken));
}

class EditorTest : public testing::Test {
 protected:
  TForm_Editor editor;
};

TEST_F(EditorTest, OpensSelectsAndRenamesByDocumentName) {
  // Guards against a document opened twice, a wrong tab selected or a rename onto another
  // open document.
  ASSERT_NE(editor.Sheet_Open(QStringLiteral("/p/Show.A.orv")), nullptr);
  ASSERT_NE(editor.Sheet_Open(QStringLiteral("/p/Other.orv")), nullptr);
  EXPECT_EQ(editor.Sheet_Open(QStringLiteral("/P/show.a.ORV")), nullptr);  // exists: activated instead
  EXPECT_EQ(editor.ActiveSheet()->FileName(), QStringLiteral("/p/Show.A.orv"));
  EXPECT_EQ(editor.SheetCount(), 2);
  EXPECT_TRUE(editor.IsSheet_Open(QStringLiteral("/p/OTHER.orv")));
  EXPECT_TRUE(editor.SelectDatei(QStringLiteral("/p/other.orv")));
  EXPECT_EQ(editor.ActiveSheet()->FileName(), QStringLiteral("/p/Other.orv"));
  EXPECT_FALSE(editor.SelectDatei(QStringLiteral("/p/none.orv")));
  EXPECT_FALSE(editor.Rename_Sheet(QStringLiteral("/p/Other.orv"), QStringLiteral("/p/show.a.orv")));
  EXPECT_FALSE(editor.Rename_Sheet(QStringLiteral("/p/none.orv"), QStringLiteral("/p/x.orv")));
  EXPECT_TRUE(editor.Rename_Sheet(QStringLiteral("/p/Other.orv"), QStringLiteral("/p/Renamed.orv")));
  EXPECT_TRUE(editor.IsSheet_Open(QStringLiteral("/p/Renamed.orv")));
}

TEST_F(EditorTest, TitleShowsTheDocumentAndTheSuffix) {
  // Guards against a tab caption with folder or extension, or a hint without the full name.
  editor.FModifyTitelEvent = [](QObject*, QString& Suffix) { Suffix = QStringLiteral("*"); };
  editor.Sheet_Open(QStringLiteral("/p/Show.A.orv"));
  EXPECT_EQ(editor.PageControl_Dateien->tabText(0), QStringLiteral("Show *"));
  EXPECT_EQ(editor.PageControl_Dateien->toolTip(), QStringLiteral("Active: [/p/Show.A.orv] *"));
}

TEST_F(EditorTest, TheTitleFollowsTheActiveDocumentAndLosesItWithTheLastTab) {
  // Guards against a title that names a closed document, "[Modified]" and all.
  editor.setWindowTitle(QStringLiteral("lumaVISO server"));
  editor.FModifyTitelEvent = [](QObject*, QString& Suffix) { Suffix = QStringLiteral("[Modified]"); };
  editor.Sheet_Open(QStringLiteral("/p/First.orv"));
  editor.Sheet_Open(QStringLiteral("/p/Second.orv"));
  EXPECT_EQ(editor.windowTitle(), QStringLiteral("Active: [/p/Second.orv] [Modified]"));
  ASSERT_TRUE(editor.Close_ActiveSheet());
  EXPECT_EQ(editor.windowTitle(), QStringLiteral("Active: [/p/First.orv] [Modified]"));
  ASSERT_TRUE(editor.Close_ActiveSheet());
  EXPECT_EQ(editor.windowTitle(), QStringLiteral("lumaVISO server"));
  EXPECT_TRUE(editor.PageControl_Dateien->toolTip().isEmpty());
  editor.Sheet_Open(QStringLiteral("/p/Third.orv"));
  EXPECT_EQ(editor.windowTitle(), QStringLiteral("Active: [/p/Third.orv] [Modified]"));
}

TEST_F(EditorTest, ClosingAsksTheDocument) {
  // Guards against closing a document that refused (unsaved changes lost).
  TDateiSheet* a = editor.Sheet_Open(QStringLiteral("a.orv"));
  TDateiSheet* b = editor.Sheet_Open(QStringLiteral("b.orv"));
  editor.Sheet_Open(QStringLiteral("c.orv"));
  bool allowB = false;
  b->OnCloseQuery = [&](TDateiSheet*) { return allowB; };
  bool canClose = true;
  editor.FormCloseQuery(&editor, canClose);
  EXPECT_FALSE(canClose);
  EXPECT_TRUE(editor.Close_ActiveSheet());  // c
  EXPECT_EQ(editor.ActiveSheet(), b);       // the last visible tab
  EXPECT_FALSE(editor.Close_ActiveSheet());
  EXPECT_FALSE(editor.Close_AllSheets());
  EXPECT_EQ(editor.SheetCount(), 2);
  allowB = true;
  editor.Sheet_Close(QStringLiteral("A.ORV"));
  EXPECT_FALSE(editor.IsSheet_Open(QStringLiteral("a.orv")));
  (void)a;
  EXPECT_TRUE(editor.Close_AllSheets());
  EXPECT_EQ(editor.SheetCount(), 0);
  EXPECT_EQ(editor.GetActiveControl<QLabel>(), nullptr);
}

TEST_F(EditorTest, ActiveControlIsTheLastOfItsClassOnTheActiveTab) {
  // Guards against a control of another tab being returned.
  TDateiSheet* a = editor.Sheet_Open(QStringLiteral("a"));
  new QLabel(a);
  auto* last = new QLabel(a);
  TDateiSheet* b = editor.Sheet_Open(QStringLiteral("b"));
  new QPushButton(b);
  EXPECT_EQ(editor.GetActiveControl<QLabel>(), nullptr);
  editor.SelectDatei(QStringLiteral("a"));
  EXPECT_EQ(editor.GetActiveControl<QLabel>(), last);
}

// A form that refuses tab changes while it plays, and records what it was asked.
class TPlayingEditor : public TForm_Editor {
 public:
  bool Playing = false;
  QStringList Asked;  // the active document at each question
  int Connected = 0;
  void PageControl_DateienChanging(QObject*, bool& AllowChange) override {
    Asked << ActiveSheet()->FileName();
    AllowChange = !Playing;
  }
  void Verbinde() override { ++Connected; }
};

TEST(EditorTabChange, ARefusedChangeKeepsTheTabAndConnectsNothing) {
  // Guards against the operator switching projects while the show plays.
  TPlayingEditor editor;
  editor.resize(400, 300);
  editor.show();
  editor.Sheet_Open(QStringLiteral("a"));
  editor.Sheet_Open(QStringLiteral("b"));
  editor.SelectDatei(QStringLiteral("a"));
  QTabBar* bar = editor.PageControl_Dateien->tabBar();
  const int connected = editor.Connected;
  editor.Playing = true;
  QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(1).center());
  QTest::keyClick(editor.PageControl_Dateien, Qt::Key_Tab, Qt::ControlModifier);
  EXPECT_EQ(editor.ActiveSheet()->FileName(), QStringLiteral("a"));
  EXPECT_EQ(editor.Connected, connected);
  EXPECT_EQ(editor.Asked, QStringList({"a", "a"}));
  QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(0).center());  // the tab in force: no question
  EXPECT_EQ(editor.Asked.size(), 2);
  editor.Playing = false;
  QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(1).center());
  EXPECT_EQ(editor.ActiveSheet()->FileName(), QStringLiteral("b"));
  EXPECT_EQ(editor.Connected, connected + 1);
}

// Records the files a form receives.
class TDropForm : public TFormORV {
 public:
  QStringList Dropped;
  void ProcessDroppedFiles(const QStringList& FileNames, const QPoint&) override { Dropped << FileNames; }
};

TEST(FileDrop, EitherMechanismDeliversTheFiles) {
  // Guards against the basic drop flag making every window refuse files: it only chooses how
  // they arrive.
  TDropForm form;
  form.SetAcceptDroppedFiles(true);
  QMimeData mime;
  mime.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/show.orv"))});
  for (const bool basic : {false, true}) {
    SetBasicFileDropEnabled(basic);
    EXPECT_EQ(form.DropMechanism(), basic ? fdmFileDrop : fdmOLEDrop);
    form.Dropped.clear();
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&form, &enter);
    EXPECT_TRUE(enter.isAccepted()) << basic;
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&form, &drop);
    EXPECT_EQ(form.Dropped, QStringList({"/tmp/show.orv"})) << basic;
  }
  form.SetAcceptDroppedFiles(false);
  EXPECT_FALSE(form.acceptDrops());
  EXPECT_EQ(form.DropMechanism(), fdmNone);
}

TEST(ToolWindow, CloseHidesItExceptAtShutdown) {
  // Guards against a tool window destroyed by its close box, or one that cannot close at
  // shutdown.
  uitest::FakeHost host;
  TFormORV window;
  window.show();
  window.close();
  EXPECT_FALSE(window.isVisible());
  EXPECT_TRUE(window.FIsHiddenByWindowManager);
  bool canClose = true;
  ProgramNotRunning = true;
  window.FormCloseQuery(&window, canClose);
  EXPECT_TRUE(canClose);
  ProgramNotRunning = false;
  ProgramClosing = true;
  window.FIsHiddenByWindowManager = false;
  window.show();
  window.FormCloseQuery(&window, canClose);
  EXPECT_FALSE(canClose);
  EXPECT_TRUE(window.isVisible());  // not running: refused, but left as it is
  EXPECT_FALSE(window.FIsHiddenByWindowManager);
}

TEST(ToolWindow, MonitorRectIsTheDesktopWithoutARenderer) {
  // Guards against windows fitted into one monitor while the whole desktop is allowed.
  uitest::FakeHost host;
  TFormORV window;
  window.setGeometry(QRect(20, 20, 200, 100));
  window.show();
  QRect r = window.geometry();
  window.CalcMonitorRect(r, true, false);
  QRect desktop;
  for (QScreen* s : QGuiApplication::screens()) desktop = desktop.united(s->geometry());
  EXPECT_EQ(r, desktop);
  host.Renderer = true;
  r = window.geometry();
  window.CalcMonitorRect(r, true, false);
  EXPECT_EQ(r, QGuiApplication::screenAt(window.geometry().center())->availableGeometry().translated(-10, -10));
}

TEST(ToolWindow, UndockDragWaitsASecondAfterTheLast) {
  // Guards against a tool window torn out of its dock by the click that docked it.
  TFormORVToolsWindow tool;
  TFormORVToolsWindow::SetEarliestUndockDragFromNow();
  EXPECT_FALSE(tool.StartUndockDrag());
}

TEST(Dialogs, BringTabSheetToFrontFindsNestedPages) {
  // Guards against a page inside a hidden outer page being "activated" without showing.
  TFormORVDialog dialog;
  auto* outer = new QTabWidget(&dialog);
  outer->addTab(new QWidget, QStringLiteral("General"));
  auto* holder = new QWidget;
  outer->addTab(holder, QStringLiteral("&Output"));
  auto* inner = new QTabWidget(holder);
  inner->addTab(new QWidget, QStringLiteral("Screens"));
  auto* page = new QWidget;
  page->setObjectName(QStringLiteral("TabSheet_Audio"));
  inner->addTab(page, QStringLiteral("Sound"));
  EXPECT_TRUE(dialog.BringTabSheetToFront(QStringLiteral("SOUND")));
  EXPECT_EQ(outer->currentIndex(), 1);
  EXPECT_EQ(inner->currentIndex(), 1);
  outer->setCurrentIndex(0);
  inner->setCurrentIndex(0);
  EXPECT_TRUE(dialog.BringTabSheetToFront(QStringLiteral("tabsheet_audio")));
  EXPECT_EQ(outer->currentIndex(), 1);
  EXPECT_TRUE(dialog.BringTabSheetToFront(QStringLiteral("output")));  // '&' is no part of the caption
  inner->setTabVisible(1, false);
  EXPECT_FALSE(dialog.BringTabSheetToFront(QStringLiteral("Sound")));
}

TEST(Dialogs, CloseOnlyHidesAndRegistersTheDialog) {
  // Guards against a dialog freed by its close box while its owner still uses it.
  TFormORVDialog dialog;
  EXPECT_TRUE(ORVDialogsList().contains(&dialog));
  EXPECT_FALSE(ORVFormsList().contains(&dialog));
  dialog.show();
  EXPECT_TRUE(IsModalLoopActive());  // a showing dialog counts
  dialog.close();
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_FALSE(IsModalLoopActive());
  dialog.SetDisableStayOnTopUpdate(true);
  dialog.SetDisableStayOnTopUpdate(true);
  dialog.SetDisableStayOnTopUpdate(false);
  EXPECT_TRUE(dialog.DisableStayOnTopUpdate());
  dialog.SetDisableStayOnTopUpdate(false);
  dialog.SetDisableStayOnTopUpdate(false);  // unbalanced: stays at zero
  EXPECT_FALSE(dialog.DisableStayOnTopUpdate());
}

TEST(Dialogs, StandardDialogAnswersOkAndCancel) {
  // Guards against the OK button of the standard dialog answering anything but 1.
  for (const bool ok : {true, false}) {
    TForm_DododizeDLG dialog;
    QTimer::singleShot(0, &dialog, [&] { (ok ? dialog.Button_OK : dialog.Button_CANCEL)->click(); });
    EXPECT_EQ(dialog.ShowModal(), ok ? mrOk : mrCancel);
    EXPECT_FALSE(dialog.isVisible());
  }
  EXPECT_FALSE(IsModalLoopActive());
}

TEST(Dialogs, TransparencyFollowsTheTransport) {
  // Guards against showing dialogs keeping an old opacity.
  uitest::FakeHost host;
  TFormORVDialog dialog;
  dialog.show();
  host.Transparency = 128;
  UpdateDialogTransparency();
  EXPECT_NEAR(dialog.windowOpacity(), 128 / 255.0, 0.01);
  dialog.hide();
}

}  // namespace
