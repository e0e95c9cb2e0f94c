// The older generation's curve import as the operator runs it under Xvfb: the curve editor's menu
// "Import Caldrix1 curves", "browse..." to the folder of "ORV.BLE" and "ORV.BLI", Return, "Create it"
// for each of the 27 new curves (the first after "Select another file..." opened the curve
// editor's file dialog and "Cancel" closed it); the files stand beside the project, hold the
// imported values, and the curve editor, empty before, shows a curve. The same import again,
// "browse..." to a second empty folder: that folder is asked for and gets its own 27 files, though
// the first folder (the project's, searched for moved media) holds namesakes.

#include "ProgramTestSupport.h"
#include "ScreenMenuSupport.h"
#include "XvfbInput.h"
#include "XvfbSupport.h"
#include "common/TestEnv.h"
#include "core/Globale_Definitionen_Settings.h"
#include "editors/Form_CurveEditor.h"
#include "explorer/FileNotFound_DLG.h"
#include "main_window/Form_ORVToolsContainer.h"
#include "main_window/CX1_CurveImport.h"
#include "project/Curve_Manager.h"
#include "ui/ORV_VisualStyles.h"
#include "ui/QMT_Components.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QStyle>
#include <QStyleFactory>
#include <QTabWidget>
#include <QThread>

#include <algorithm>
#include <vector>

namespace {

// X keysyms.
constexpr unsigned long kF7 = 0xffc4, kReturn = 0xff0d;

// Where the operator clicks, inside each window (built here as the program builds them).
struct TPlaces {
  QPoint Menu, Browse, BrowseDest, CreateIt, SelectAnother;
  QRect SourceEdit, DestEdit;  // the import dialog's path fields
  QPoint CancelFromBottomRight;  // the file dialog's "Cancel", from its window's bottom-right corner
};

TPlaces FormPlaces(const QString& AskedFile) {
  CloseGlobalSettings();
  SetGlobalSettingsFolder(lvtest::NewTempDir(QStringLiteral("curveforms")) + QLatin1Char('/'), QStringLiteral("lumaVISO_test"));
  const auto centre = [](QWidget* W, QWidget* Form) { return W->mapTo(Form, W->rect().center()); };
  // In the look the program starts with: its buttons' sizes follow it. The test's own look
  // comes back afterwards.
  const QString before = ApplicationStyleName(), qtStyle = QApplication::style()->name(), sheet = qApp->styleSheet();
  const QPalette palette = QApplication::palette();
  ActivateStyle(QStringLiteral("Glow"));  // a name left behind without its look changes nothing
  ActivateStyle(QStringLiteral("Carbon"));
  TPlaces p;
  {
    // The curve editor is a page of "Tools".
    TFormORVToolsContainer tools;
    auto* editor = new TFormCurveEditor(nullptr);
    tools.DockWindow(editor);
    tools.resize(900, 600);
    tools.show();
    tools.PageControl_ToolsWindow->setCurrentWidget(tools.PageControl_ToolsWindow->widget(0));
    QCoreApplication::processEvents();
    p.Menu = centre(editor->SpeedButton_Menu, &tools);
    tools.UndockWindow(editor, QRect(0, 0, 400, 300));
    delete editor;
  }
  {
    TForm_CX1_CurveImport_DLG dialog;
    dialog.show();
    QCoreApplication::processEvents();
    p.Browse = centre(dialog.Button_BrowseSource, &dialog);
    p.BrowseDest = centre(dialog.Button_BrowseDest, &dialog);
    const auto area = [&](QWidget* W) { return QRect(W->mapTo(&dialog, QPoint(0, 0)), W->size()); };
    p.SourceEdit = area(dialog.Edit_SourcePath);
    p.DestEdit = area(dialog.Edit_DestPath);
  }
  {
    TFileNotFoundDLG holder;
    TForm_FileNotFoundDLG form(holder);
    form.Label_FileName->setText(AskedFile);
    form.Edit_FileName->setText(AskedFile);
    form.show();
    QCoreApplication::processEvents();
    p.CreateIt = centre(form.Button_CreateIt, &form);
    p.SelectAnother = centre(form.Button_SelectAnotherFile, &form);
  }
  {
    TQMTOpenDialog own;
    QFileDialog open;
    own.SetUp(open);
    open.show();
    QCoreApplication::processEvents();
    if (auto* box = open.findChild<QDialogButtonBox*>())
      if (QPushButton* cancel = box->button(QDialogButtonBox::Cancel)) {
        const QPoint c = centre(cancel, &open);
        p.CancelFromBottomRight = QPoint(open.width() - c.x(), open.height() - c.y());
      }
  }
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  if (!before.isEmpty()) {
    ActivateStyle(before);
  } else {
    // Another style first: the program's style name left behind would make the next test's
    // activation of it a change of nothing, and that test would lay out in the plain look.
    ActivateStyle(QStringLiteral("Glow"));
    QApplication::setStyle(QStyleFactory::create(qtStyle));
    QApplication::setPalette(palette);
    qApp->setStyleSheet(sheet);
  }
  CloseGlobalSettings();
  SetGlobalSettingsFolder(QString(), QString());
  return p;
}

// A source file of the older system: header, nine 256-byte blocks, trailer.
QByteArray SourceFile(const std::function<uint8_t(int Block, int Byte)>& Value) {
  QByteArray all(int(CX1CurveFileSize), '\0');
  for (int n = 0; n < CX1CurveCount; ++n)
    for (int b = 0; b < 256; ++b) all[int(CX1CurveHeaderSize) + n * 256 + b] = char(Value(n + 1, b));
  return all;
}

// The last flash curve's down half: full and half by turns (byte 128 gives one minus 2^30).
uint8_t LastFlashDownByte(int P) { return P % 2 == 0 ? 0 : 128; }

// Columns of Image holding the curve editor's yellow area.
int YellowColumns(const QImage& Image) {
  int columns = 0;
  for (int x = 0; x < Image.width(); ++x) {
    bool yellow = false;
    for (int y = 0; y < Image.height() && !yellow; ++y) yellow = Image.pixel(x, y) == qRgb(255, 255, 0);
    columns += yellow;
  }
  return columns;
}

// Keysyms of a path's characters (letters, digits, '/', '.', '-', '_').
void Type(apptest::TXvfbInput& X, const QString& Text) {
  for (const QChar c : Text) {
    const char a = c.toLatin1();
    if (a >= 'A' && a <= 'Z') X.Key(static_cast<unsigned long>(a - 'A' + 'a'), false, true);
    else if (a == '_') X.Key(0x2d, false, true);
    else X.Key(static_cast<unsigned long>(a), false);
    QThread::msleep(10);
  }
}

template <class F>
bool WaitFor(F&& Done, int TimeoutMs = 20000) {
  QDeadlineTimer deadline(TimeoutMs);
  while (!Done()) {
    if (deadline.hasExpired()) return false;
    QThread::msleep(100);
  }
  return true;
}

class CurveImportRuns : public apptest::TXvfbProgram {};

TEST_F(CurveImportRuns, TheCurveEditorsMenuImportsTheOlderCurvesAndShowsThem) {
  const QString source = Home + QStringLiteral("/cx1");
  ASSERT_TRUE(lvtest::WriteFile(source + QStringLiteral("/ORV.BLE"),
                                SourceFile([](int N, int B) { return uint8_t(N * 16 + B / 16); })));
  ASSERT_TRUE(lvtest::WriteFile(source + QStringLiteral("/ORV.BLI"), SourceFile([](int N, int B) {
                                  return N == 9 && B >= 128 ? LastFlashDownByte(B - 128) : uint8_t(B);
                                })));
  QImage red(16, 16, QImage::Format_RGB32);
  red.fill(qRgb(255, 0, 0));
  ASSERT_TRUE(red.save(Home + QStringLiteral("/red.png")));
  // The new curves land beside the open project.
  const QString folder = Home + QStringLiteral("/show/");
  const QString show =
      apptest::WritePictureShow(folder + QStringLiteral("Curves.ORV_Project_lumaVISO_dedovodedada"), Home + QStringLiteral("/red.png"));
  ASSERT_FALSE(show.isEmpty());
  const QString second = Home + QStringLiteral("/other/");
  ASSERT_TRUE(QDir().mkpath(second));
  const auto curvesIn = [](const QString& Folder) {
    QStringList names;
    for (const char* kind : {"Fade", "FlashUp", "FlashDown"})
      for (int n = 1; n <= CX1CurveCount; ++n) names << Folder + QString::fromLatin1(kind) + QString::number(n) + QStringLiteral(".CRV");
    return names;
  };
  const QStringList curves = curvesIn(folder), secondCurves = curvesIn(second);
  const TPlaces places = FormPlaces(curves.back());

  ASSERT_NO_FATAL_FAILURE(StartProgram({show}));
  ASSERT_TRUE(apptest::WaitForText(LogFile(), QStringLiteral("OpenProject: ") + show + QStringLiteral("...OK")));
  const apptest::TNoLeakCheck quiet;
  apptest::TXvfbInput input(ProgramVariable("DISPLAY"), ProgramVariable("XAUTHORITY"));
  ASSERT_TRUE(input) << "no XTest connection to the program's X server";

  // Ctrl+F7 brings the curve editor's page of "Tools" forward and gives it the keyboard; its
  // menu button opens the menu.
  const QString editorTitle = QStringLiteral("Tools");
  ASSERT_TRUE(apptest::FocusGoesTo(input, QStringLiteral("Active: [")));
  input.Key(kF7, true);
  QRect editor;
  ASSERT_TRUE(WaitFor([&] {
    return !(editor = input.MappedWindowRect(editorTitle)).isEmpty() && input.FocusedTitle().startsWith(editorTitle);
  })) << "Ctrl+F7 brought no curve editor forward; focus on [" << input.FocusedTitle().toStdString()
      << "]; mapped: " << input.MappedTitles().join(QStringLiteral(", ")).toStdString();
  const QString importTitle = QStringLiteral("Import Caldrix1 fade and blink curves");
  // The menu is read from the screen: its last text line is the import (a key may not reach a
  // menu without a window manager).
  const QImage still = apptest::StillShot([this] { return Shot(); }, editor);
  ASSERT_EQ(YellowColumns(still.copy(editor)), 0) << "the curve editor shows a curve before the import";
  const QPoint menuButton = editor.topLeft() + places.Menu;
  QRect dialog;
  const auto openImport = [&] {
    input.Click(menuButton.x(), menuButton.y());
    // The menu's own window, at the button; its entries once all are drawn.
    QRect popup;
    ASSERT_TRUE(WaitFor([&] {
      for (const QRect& r : input.MappedPopupRects())
        if (r.height() > 40 && (r.topLeft() - menuButton).manhattanLength() < 200) popup = r;
      return !popup.isEmpty();
    })) << "the menu button opened no menu";
    std::vector<int> lines;
    ASSERT_TRUE(WaitFor([&] { return (lines = apptest::TextLines(Shot(), popup)).size() >= 6; }))
        << "the menu shows " << lines.size() << " lines";
    input.Click(popup.left() + 40, lines.back());
    dialog = apptest::WaitForWindow(input, importTitle, 30000);
    ASSERT_FALSE(dialog.isEmpty()) << "the import dialog did not open";
  };
  // A "browse..." button of the import dialog: the path typed into its file dialog, then shown in
  // the button's field, which the program fills once the file dialog's own run has ended: the
  // next key waits for that, not for the file dialog's window alone.
  const auto browse = [&](QPoint Button, QRect Field, const QString& PickTitle, const QString& Path) {
    Field.translate(dialog.topLeft());
    const QImage before = Shot().copy(Field);
    input.Click(dialog.x() + Button.x(), dialog.y() + Button.y());
    ASSERT_FALSE(apptest::WaitForWindow(input, PickTitle, 30000).isEmpty()) << "browse... opened no file dialog";
    ASSERT_TRUE(apptest::FocusGoesTo(input, PickTitle));
    Type(input, Path);
    input.Press(kReturn);
    ASSERT_TRUE(WaitFor([&] { return input.MappedWindowRect(PickTitle).isEmpty(); })) << "the file dialog stayed";
    ASSERT_TRUE(WaitFor([&] { return Shot().copy(Field) != before; })) << "the field does not show the chosen path";
  };
  // Return presses the default OK.
  const auto startImport = [&] {
    ASSERT_TRUE(apptest::FocusGoesTo(input, importTitle));
    input.Press(kReturn);
    ASSERT_TRUE(WaitFor([&] { return input.MappedWindowRect(importTitle).isEmpty(); }, 30000))
        << "Return did not close the import dialog";
  };
  // Each missing curve is asked for once, in the order of the files, and made by "Create it".
  const QString askTitle = QStringLiteral("File not found");
  const auto createEach = [&](const QStringList& Names, bool TryAnotherFirst) {
    for (const QString& curve : Names) {
      ASSERT_TRUE(apptest::WaitForText(LogFile(), QStringLiteral("Execute for: ") + curve, 30000))
          << "not asked for " << curve.toStdString();
      QRect ask = apptest::WaitForWindow(input, askTitle, 30000);
      ASSERT_FALSE(ask.isEmpty()) << "no question for " << curve.toStdString();
      if (TryAnotherFirst && curve == Names.front()) {
        // "Select another file..." opens the curve editor's own file dialog; "Cancel" returns here.
        const QString openTitle = QStringLiteral("Open a curve...");
        input.Click(ask.x() + places.SelectAnother.x(), ask.y() + places.SelectAnother.y());
        const QRect open = apptest::WaitForWindow(input, openTitle, 30000);
        ASSERT_FALSE(open.isEmpty()) << "\"Select another file...\" opened no file dialog";
        input.Click(open.x() + open.width() - places.CancelFromBottomRight.x(),
                    open.y() + open.height() - places.CancelFromBottomRight.y());
        ASSERT_TRUE(WaitFor([&] { return input.MappedWindowRect(openTitle).isEmpty(); }, 30000))
            << "the file dialog stayed";
        ask = apptest::WaitForWindow(input, askTitle, 30000);
        ASSERT_FALSE(ask.isEmpty()) << "the question went with the file dialog";
      }
      input.Click(ask.x() + places.CreateIt.x(), ask.y() + places.CreateIt.y());
      ASSERT_TRUE(apptest::WaitForText(LogFile(), QStringLiteral("Create file: ") + curve, 30000))
          << "\"Create it\" was not taken for " << curve.toStdString();
    }
    ASSERT_TRUE(WaitFor([&] { return input.MappedWindowRect(askTitle).isEmpty(); }));
  };

  ASSERT_NO_FATAL_FAILURE(openImport());
  // The screen is 1280 x 1024.
  EXPECT_LE((dialog.center() - QPoint(640, 512)).manhattanLength(), 4) << "the dialog is not centred on the screen";
  ASSERT_NO_FATAL_FAILURE(
      browse(places.Browse, places.SourceEdit, QStringLiteral("Select source path where is ORV.BLE and ORV.BLI"), source + QStringLiteral("/ORV.BLE")));
  ASSERT_NO_FATAL_FAILURE(startImport());
  ASSERT_NO_FATAL_FAILURE(createEach(curves, true));

  // The curve editor, empty before, shows the last curve now: its yellow area.
  editor = input.MappedWindowRect(editorTitle);
  ASSERT_FALSE(editor.isEmpty());
  int yellow = 0;
  EXPECT_TRUE(WaitFor([&] { return (yellow = YellowColumns(Shot().copy(editor))) > 100; }))
      << "the curve editor shows no curve (" << yellow << " yellow columns)";

  // Again, with other fade values, into the second folder: a file name typed there picks it.
  ASSERT_TRUE(lvtest::WriteFile(source + QStringLiteral("/ORV.BLE"), SourceFile([](int, int) { return uint8_t(3); })));
  ASSERT_NO_FATAL_FAILURE(openImport());
  ASSERT_NO_FATAL_FAILURE(browse(places.BrowseDest, places.DestEdit, QStringLiteral("Select destination path for imported curves"),
                                 second + QStringLiteral("pick.CRV")));
  ASSERT_NO_FATAL_FAILURE(startImport());
  ASSERT_NO_FATAL_FAILURE(createEach(secondCurves, false));

  input.Disconnect();
  Terminate();
  EXPECT_FALSE(apptest::ReadUtf16(LogFile()).contains(QStringLiteral("Searching OK for [") + second));
  for (const QString& curve : curves + secondCurves) EXPECT_TRUE(QFileInfo::exists(curve)) << curve.toStdString();
  // The files hold the imported values: each folder its own run's fades.
  TGlobalCurveManager list;
  auto* fade = new TCurve(&list, curves.front());
  EXPECT_EQ(fade->GetValueAtPosition(255), TImportCX1Curves::FadeValue(16 + 15));
  auto* down = new TCurve(&list, curves.back());
  EXPECT_EQ(down->GetValueAtPosition(0), CurveValueOne);
  EXPECT_EQ(down->GetValueAtPosition(127), CurveValueOne - (1 << 30));
  EXPECT_EQ(down->GetValueAtPosition(126), CurveValueOne);
  auto* secondFade = new TCurve(&list, secondCurves.front());
  EXPECT_EQ(secondFade->GetValueAtPosition(255), TImportCX1Curves::FadeValue(3));
  auto* secondDown = new TCurve(&list, secondCurves.back());
  EXPECT_EQ(secondDown->GetValueAtPosition(127), CurveValueOne - (1 << 30));
}

}  // namespace
