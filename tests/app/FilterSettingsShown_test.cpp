// The operator changes a filter's settings from the Codecs page: the real program under Xvfb
// opens a project whose video of a red clip wants the picture balance filter after its decoder;
// the editor's page is scrolled by the wheel until the "S" beside that filter shows, its
// settings page opens, saturation 0 typed and OK turn the played picture grey on the Screen
// window, and the next start of the program, with the same home, plays it grey again. Faults
// guarded: a setting taken on the page never reached the graph, or was gone after a restart;
// the Codecs rows spread over a page as tall as the editor's tallest, the "S" far below the
// view; the settings page too short for its few rows.

#include "LoadObjectEditorSupport.h"
#include "common/GstPipeline.h"
#include "media/QMT_DSFilterConfiguration_FileSource_Frame.h"
#include "media/QMT_ElementSettings_Dialog.h"
#include "media_types/QMT_GStreamer_Owners.h"
#include "ui/ORV_VisualStyles.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDirIterator>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QStyleFactory>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <memory>

namespace {

using apptest::kSecond;
using F = TForm_LumaVISOObjectLoadObjectCommandEditor;

constexpr unsigned long kEnd = 0xff57, kBackSpace = 0xff08, kTab = 0xff09, kZero = 0x30;
constexpr int kPicture = 1500;  // pixels of the picture that make it count as shown

// Grey pixels of Area (red, green and blue within a few steps, neither black nor white) in Now
// that differ from Before.
int NewGreyPixels(const QImage& Now, const QImage& Before, QRect Area) {
  int n = 0;
  Area = Area.intersected(Now.rect()).intersected(Before.rect());
  for (int y = Area.top(); y <= Area.bottom(); ++y) {
    const auto* now = reinterpret_cast<const QRgb*>(Now.constScanLine(y));
    const auto* was = reinterpret_cast<const QRgb*>(Before.constScanLine(y));
    for (int x = Area.left(); x <= Area.right(); ++x) {
      const int r = qRed(now[x]), g = qGreen(now[x]), b = qBlue(now[x]);
      n += now[x] != was[x] && std::max({r, g, b}) - std::min({r, g, b}) <= 12 && r >= 30 && r <= 200;
    }
  }
  return n;
}
// Plain red pixels of Area in Now.
int RedPixels(const QImage& Now, QRect Area) {
  int n = 0;
  Area = Area.intersected(Now.rect());
  for (int y = Area.top(); y <= Area.bottom(); ++y) {
    const auto* now = reinterpret_cast<const QRgb*>(Now.constScanLine(y));
    for (int x = Area.left(); x <= Area.right(); ++x)
      n += qRed(now[x]) >= 150 && 4 * qGreen(now[x]) < qRed(now[x]) && 4 * qBlue(now[x]) < qRed(now[x]);
  }
  return n;
}

// How far from the place the test's layout gives it a control may stand on the screen.
constexpr int kReach = 12;

// Whether two colours differ as a drawn line differs from what it frames.
bool Differ(QRgb A, QRgb B) {
  return std::abs(qRed(A) - qRed(B)) + std::abs(qGreen(A) - qGreen(B)) + std::abs(qBlue(A) - qBlue(B)) > 60;
}
// A control's face as the screen shows it near At (a button, or a spin box's text left of its
// arrows): walking out from a point of the face (within Reach of At) meets the frame's line
// colour above, below and left, drawn along those whole sides but the corners. The face whose
// centre lies nearest At; empty when none stands within twice Reach.
QRect ControlFaceNear(const QImage& Screen, QPoint At, int Reach) {
  const QRect inside = Screen.rect().adjusted(1, 1, -1, -1);
  const auto off = [&](const QRect& R) { return (R.center() - At).manhattanLength(); };
  QRect best;
  for (int y = At.y() - Reach; y <= At.y() + Reach; y += 2)
    for (int x = At.x() - Reach; x <= At.x() + Reach; x += 2) {
      if (!inside.contains(x, y)) continue;
      const QRgb face = Screen.pixel(x, y);
      const auto walk = [&](int Dx, int Dy) {
        QPoint p(x, y);
        while (inside.contains(p) && !Differ(Screen.pixel(p), face) && std::abs(p.x() - x) + std::abs(p.y() - y) < 200)
          p += QPoint(Dx, Dy);
        return p;
      };
      const QPoint up = walk(0, -1), down = walk(0, 1), left = walk(-1, 0), right = walk(1, 0);
      const QRect frame(QPoint(left.x(), up.y()), QPoint(right.x(), down.y()));
      if (frame.width() < 12 || frame.height() < 12 || frame.height() > 60 || !inside.contains(frame)) continue;
      const QRgb line = Screen.pixel(up);
      bool drawn = true;
      for (int fx = frame.left() + 3; drawn && fx <= frame.right() - 3; ++fx)
        drawn = !Differ(Screen.pixel(fx, frame.top()), line) && !Differ(Screen.pixel(fx, frame.bottom()), line);
      for (int fy = frame.top() + 3; drawn && fy <= frame.bottom() - 3; ++fy) drawn = !Differ(Screen.pixel(frame.left(), fy), line);
      if (drawn && (best.isEmpty() || off(frame) < off(best))) best = frame;
    }
  return !best.isEmpty() && off(best) <= 2 * Reach ? best : QRect();
}

// Whether a field's value stands drawn in Field: light letters inside its face.
bool ValueDrawnIn(const QImage& Screen, QRect Field) {
  int light = 0;
  Field = Field.adjusted(3, 3, -3, -3).intersected(Screen.rect());
  for (int y = Field.top(); y <= Field.bottom(); ++y)
    for (int x = Field.left(); x <= Field.right(); ++x) light += qGray(Screen.pixel(x, y)) > 150;
  return light >= 10;
}

class FilterSettingsShown : public apptest::TLoadObjectEditorProgram {
 protected:
  // The forms this test lays out take the program's own style (a fresh home starts with
  // "Carbon"), so their controls stand where the program draws them.
  void SetUp() override {
    apptest::TLoadObjectEditorProgram::SetUp();
    FStyle = QApplication::style()->name();
    FSheet = qApp->styleSheet();
    FPalette = QApplication::palette();
    ActivateStyle(QStringLiteral("Glow"));  // a name left behind without its look changes nothing
    ASSERT_TRUE(ActivateStyle(QStringLiteral("Carbon")));
  }
  void TearDown() override {
    QApplication::setStyle(QStyleFactory::create(FStyle));
    QApplication::setPalette(FPalette);
    qApp->setStyleSheet(FSheet);
    apptest::TLoadObjectEditorProgram::TearDown();
  }
  // The editor's tabs as the program shows them for this video when it opens (its first page in
  // front, so its tab bar unscrolled).
  static void TabsAsOpened(F* Form) {
    QTabWidget* main = Form->PageControl_Editor;
    main->setTabText(main->indexOf(Form->TabSheet_ObjectParameters), QStringLiteral("Type (Image)"));
    main->setTabText(main->indexOf(Form->TabSheet_ShaderRendering), QStringLiteral("Shader (default)"));
    main->setTabText(main->indexOf(Form->TabSheet_StreamingMediaSettings), QStringLiteral("streamingMEDIA (V)"));
    QTabWidget* media = Form->PageControl_streamingMEDIA_Settings;
    for (QWidget* hidden : {Form->TabSheet_streamingMEDIA_Audio, Form->TabSheet_streamingMEDIA_Capture,
                            Form->TabSheet_streamingMEDIA_CaptureDevice, Form->TabSheet_streamingMEDIA_Crossbar,
                            Form->TabSheet_streamingMEDIA_GraphSettings})
      media->setTabVisible(media->indexOf(hidden), false);
    Form->Frame_QMT_DSFilterConfiguration_FileSource->Panel_AudioDecoders->setVisible(false);
  }
  static void StreamingPage(F* Form) {
    TabsAsOpened(Form);
    Form->PageControl_Editor->setCurrentWidget(Form->TabSheet_StreamingMediaSettings);
  }
  // "streamingMEDIA", then "Codecs" in front.
  static void CodecsPage(F* Form) {
    StreamingPage(Form);
    Form->PageControl_streamingMEDIA_Settings->setCurrentWidget(Form->TabSheet_streamingMEDIA_Codecs);
  }
  // The middle of the part of Page's tab the bar shows (a bar too narrow for its tabs covers its
  // right end with its scroll buttons).
  static QPoint ShownTabCentre(QTabWidget* Tabs, QWidget* Page, QWidget* Form) {
    QTabBar* bar = Tabs->tabBar();
    QRect tab = bar->tabRect(Tabs->indexOf(Page));
    for (QToolButton* b : bar->findChildren<QToolButton*>())
      if (b->isVisible()) tab.setRight(std::min(tab.right(), b->x() - 1));
    return bar->mapTo(Form, tab.center());
  }
  // The "S" beside the list of the filter after the video decoder.
  static QPoint AdditionalFilterSettingsButton(F* Form) {
    TFrame_QMT_DSFilterConfiguration_FileSource* frame = Form->Frame_QMT_DSFilterConfiguration_FileSource;
    const QPoint list = apptest::CentreOf(frame->ComboBox_StreamingMediaFile_FilterVideo_Second, Form);
    for (QPushButton* b : frame->findChildren<QPushButton*>())
      if (b->text() == QStringLiteral("S") && apptest::CentreOf(b, Form).y() == list.y()) return apptest::CentreOf(b, Form);
    return {};
  }
  // Where the wheel scrolls the editor's page (its scroll bar), how many notches bring the "S"
  // to the view's middle, and where that "S" then lies.
  struct TScrollToButton {
    QPoint Bar, Button;
    int Notches = 0;
  };
  static TScrollToButton ScrollToSettingsButton(QSize Size) {
    TScrollToButton out;
    apptest::EditorPoint(Size, CodecsPage, [&](F* Form) {
      QScrollArea* page = Form->ScrollBox_Content;
      QScrollBar* bar = page->verticalScrollBar();
      // The bar stands at the window's right edge, whose place the test's style may widen.
      out.Bar = apptest::CentreOf(bar, Form) + QPoint(Size.width() - Form->width(), 0);
      const QPoint view = apptest::CentreOf(page->viewport(), Form);
      const int notch = bar->singleStep() * QApplication::wheelScrollLines();
      out.Notches = std::max(0, int(std::lround(double(AdditionalFilterSettingsButton(Form).y() - view.y()) / notch)));
      bar->setValue(out.Notches * notch);
      QCoreApplication::processEvents();
      out.Button = AdditionalFilterSettingsButton(Form);
      return QPoint();
    });
    return out;
  }
  // The tool bar's Start and Pause buttons in a main window at the screen's corner.
  struct TTransport {
    QRect Start, Pause;
  };
  static TTransport TransportButtons() {
    TTransport t;
    apptest::WithBuiltMainWindow([&](TFormMehrspurEditor& Window) {
      for (QToolButton* b : Window.findChildren<QToolButton*>()) {
        const QRect r(b->mapTo(&Window, QPoint()), b->size());
        if (b->defaultAction() == Window.Action_Playback_Start) t.Start = r;
        if (b->defaultAction() == Window.Action_Playback_Pause) t.Pause = r;
      }
    });
    return t;
  }
  // "Start", then the Screen window comes to show the picture grey; false says what it showed.
  testing::AssertionResult StartsGrey(const QImage& Before) {
    const TTransport transport = TransportButtons();
    if (transport.Start.isEmpty() || transport.Pause.isEmpty())
      return testing::AssertionFailure() << "the main window has no Start or Pause button";
    const QRect screen = Input->MappedWindowRect(QStringLiteral("Screen"));
    if (screen.isEmpty()) return testing::AssertionFailure() << "no Screen window";
    // Start takes a click once the project stands open and paused, which the tool bar shows
    // by drawing Pause checked, its face unlike Start's.
    const auto face = [](const QImage& S, const QRect& B) { return S.pixel(B.left() + 4, B.center().y()); };
    if (!apptest::WaitUntil([&] { const QImage s = Shot(); return Differ(face(s, transport.Start), face(s, transport.Pause)); }, 30000))
      return testing::AssertionFailure() << "the tool bar never showed the show paused";
    Input->Click(transport.Start.center().x(), transport.Start.center().y());
    if (!apptest::WaitForText(LogFile(), QStringLiteral("Set playback status[Playing]...done"), 30000)) {
      if (qEnvironmentVariableIsSet("LV_TEST_SHOTS")) Shot().save(qEnvironmentVariable("LV_TEST_SHOTS") + QStringLiteral("/nostart.png"));
      return testing::AssertionFailure() << "Start did not start the show";
    }
    int grey = 0, red = 0;
    QDeadlineTimer deadline(60000);
    while (grey < kPicture && !deadline.hasExpired()) {
      const QImage now = Shot();
      grey = std::max(grey, NewGreyPixels(now, Before, screen));
      red = std::max(red, RedPixels(now, screen));
      if (grey < kPicture) QThread::msleep(100);
    }
    if (grey >= kPicture) return testing::AssertionSuccess();
    if (qEnvironmentVariableIsSet("LV_TEST_SHOTS")) Shot().save(qEnvironmentVariable("LV_TEST_SHOTS") + QStringLiteral("/notgrey.png"));
    return testing::AssertionFailure() << "the picture never came grey on the Screen window (most grey pixels: " << grey
                                       << ", red: " << red << ")";
  }
  // Waits until the screen, standing still, shows What near Expected (Shown: where its face lies
  // on a screen, empty while it is not there), and clicks that face's middle once.
  testing::AssertionResult ClickWhenShown(QPoint Expected, QRect Window, const char* What,
                                          const std::function<QRect(const QImage&)>& Shown) {
    QRect face;
    const bool shown = apptest::WaitUntil(
        [&] {
          const QRect first = Shown(Shot());
          return !first.isEmpty() && (face = Shown(StillShot(Window))) == first;
        },
        30000);
    if (!shown) {
      if (qEnvironmentVariableIsSet("LV_TEST_SHOTS"))
        Shot().save(qEnvironmentVariable("LV_TEST_SHOTS") + QStringLiteral("/no%1.png").arg(QString::fromLatin1(What).remove(QLatin1Char(' '))));
      return testing::AssertionFailure() << "the screen shows no " << What << " near (" << Expected.x() << ", " << Expected.y() << ")";
    }
    Input->Click(face.center().x(), face.center().y());
    return testing::AssertionSuccess();
  }
  testing::AssertionResult ClickButton(QPoint Expected, QRect Window, const char* What) {
    return ClickWhenShown(Expected, Window, What, [&](const QImage& S) { return ControlFaceNear(S, Expected, kReach); });
  }
  std::unique_ptr<apptest::TXvfbInput> Input;
  QString FStyle, FSheet;
  QPalette FPalette;
};

TEST_F(FilterSettingsShown, SaturationZeroOnTheCodecsPageTurnsThePictureGreyAndHoldsAfterARestart) {
  EnsureGStreamer();
  if (!gstown::HasFactory("videobalance")) GTEST_SKIP() << "no videobalance element";
  const QString clip = Home + QStringLiteral("/red.webm");
  if (!lvtest::RunPipeline(QStringLiteral("videotestsrc num-buffers=1500 pattern=solid-color foreground-color=0xffff0000 ! "
                                          "video/x-raw,width=160,height=120,framerate=25/1 ! "
                                          "vp8enc deadline=1 ! webmmux ! filesink location=") +
                           clip))
    GTEST_SKIP() << "no VP8 encoder";
  ExpectedErrors << QStringLiteral("Render-Audio: No audio stream found");
  const QString show = WriteShow(
      QStringLiteral("Balanced"),
      QStringLiteral("StreamVideo=1\r\nStreamAudio=0\r\nVideoPlayback_0=1\r\nSMOD_SourceFile=%1\r\n"
                     "Preferred_Additional_VideoFilter_DSFC_CategoryIndex_=0\r\n"
                     "Preferred_Additional_VideoFilter_DSFC_CategoryName_=DirectShow Filters\r\n"
                     "Preferred_Additional_VideoFilter_DSFC_FilterName_=Video balance\r\n")
          .arg(clip),
      kSecond, {}, true);
  QRect editor;
  ASSERT_NO_FATAL_FAILURE(StartAndOpenEditor(show, Input, editor));
  const QImage before = Shot();

  // "streamingMEDIA", "Codecs", then the "S" beside the wanted filter.
  const QPoint mediaTab = apptest::EditorPoint(editor.size(), TabsAsOpened, [](F* Form) {
    return ShownTabCentre(Form->PageControl_Editor, Form->TabSheet_StreamingMediaSettings, Form);
  });
  const QPoint codecsTab = apptest::EditorPoint(editor.size(), StreamingPage, [](F* Form) {
    return ShownTabCentre(Form->PageControl_streamingMEDIA_Settings, Form->TabSheet_streamingMEDIA_Codecs, Form);
  });
  const QPoint ok = apptest::ControlPoint(editor.size(), CodecsPage, &F::scButton_OK);
  Input->Click(editor.left() + mediaTab.x(), editor.top() + mediaTab.y());
  StillShot(editor);
  Input->Click(editor.left() + codecsTab.x(), editor.top() + codecsTab.y());
  StillShot(editor);
  // The "S" lies below the editor's view: the wheel over the page's scroll bar brings it to the
  // view's middle.
  const TScrollToButton scroll = ScrollToSettingsButton(editor.size());
  ASSERT_FALSE(scroll.Button.isNull()) << "the Codecs page has no S beside the filter after the decoder";
  Input->MoveTo(editor.left() + scroll.Bar.x(), editor.top() + scroll.Bar.y());
  for (int i = 0; i < scroll.Notches; ++i) Input->Wheel(false);
  const QString title = QStringLiteral("Video balance");
  ASSERT_TRUE(ClickButton(editor.topLeft() + scroll.Button, editor, "S beside the filter"))
      << "after " << scroll.Notches << " notches of the wheel";
  QRect page;
  const bool opened = apptest::WaitUntil([&] { return !(page = Input->MappedWindowRect(title)).isEmpty(); }, 30000);
  if (!opened && qEnvironmentVariableIsSet("LV_TEST_SHOTS"))
    Shot().save(qEnvironmentVariable("LV_TEST_SHOTS") + QStringLiteral("/nosettingspage.png"));
  ASSERT_TRUE(opened)
      << "\"S\" opened no settings page; mapped: " << Input->MappedTitles().join(QStringLiteral(", ")).toStdString();
  StillShot(page);

  // Where the page lays out its saturation and OK at that size.
  QRect saturation;
  QPoint pageOk;
  {
    gstown::TElement balance(gstown::Sink, gst_element_factory_make("videobalance", nullptr));
    ASSERT_TRUE(balance);
    TForm_ElementSettingsPage laid(balance.get(), title, {});
    laid.resize(page.size());
    laid.show();
    QCoreApplication::processEvents();
    TForm_ElementSettingsPage::TRow* row = laid.Row(QStringLiteral("saturation"));
    ASSERT_NE(row, nullptr);
    // The value's part of the field, left of its arrows.
    saturation = QRect(page.topLeft() + row->Editor->mapTo(&laid, QPoint()), QSize(row->Editor->width() * 2 / 3, row->Editor->height()));
    pageOk = apptest::CentreOf(laid.Button_OK, &laid);
    laid.hide();
  }
  ASSERT_TRUE(apptest::FocusGoesTo(*Input, title));
  // The field's frame hardly stands out from the page: its value drawn in its place shows it.
  ASSERT_TRUE(ClickWhenShown(saturation.center(), page, "saturation field", [&](const QImage& S) {
    return ValueDrawnIn(S, saturation) ? saturation : QRect();
  }));
  Input->Press(kEnd);
  for (int i = 0; i < 12; ++i) Input->Press(kBackSpace);
  Input->Press(kZero);
  Input->Press(kTab);
  ASSERT_TRUE(ClickButton(page.topLeft() + pageOk, page, "OK of the settings page"));
  ASSERT_TRUE(apptest::WaitUntil([&] { return Input->MappedWindowRect(title).isEmpty(); }, 20000))
      << "OK did not close the settings page";

  const QString editorTitle = QStringLiteral("Edit [Object: Load-object #0 at address 1]");
  Input->Click(editor.left() + ok.x(), editor.top() + ok.y());
  ASSERT_TRUE(apptest::WaitUntil([&] { return Input->MappedWindowRect(editorTitle).isEmpty(); }, 20000))
      << "OK did not close the editor";
  EXPECT_TRUE(StartsGrey(before));
  Input->Disconnect();
  ASSERT_NO_FATAL_FAILURE(Terminate());
  // The computer's settings file holds the value, in the element's section.
  QString stored;
  for (QDirIterator it(Home, {QStringLiteral("ElementSettings.ini")}, QDir::Files, QDirIterator::Subdirectories); it.hasNext();)
    stored += QString::fromUtf8(lvtest::ReadFile(it.next()));
  EXPECT_TRUE(stored.contains(QStringLiteral("[videobalance]")) && stored.contains(QStringLiteral("saturation=0")))
      << "the settings file holds: " << stored.toStdString();

  // The next start, the same home: the computer's settings still hold saturation 0. (The first
  // run's log moves aside, so its lines answer no wait of the second.)
  ASSERT_TRUE(QFile::rename(LogFile(), LogFile() + QStringLiteral(".first")));
  int titleX = 0;
  ASSERT_NO_FATAL_FAILURE(Start(show, Input, titleX));
  ASSERT_TRUE(apptest::WaitForText(LogFile(), QStringLiteral("[ORV lumaVISO manager]: Initializing Screen OK")));
  EXPECT_TRUE(StartsGrey(Shot()));
  Input->Disconnect();
  ::kill(ProgramPid(), SIGTERM);
  EXPECT_TRUE(P.waitForFinished(90000));
}

}  // namespace
