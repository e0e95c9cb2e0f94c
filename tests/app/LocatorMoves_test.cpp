// The operator moves the play position with the mouse and the keys: the real program under Xvfb
// with a one-minute show, the position read back on the web remote's "Playposition_long"
// channel. A click on the timeline ruler, a press held there and a drag along it jump the
// transport, paused and playing; a time typed into the locator field jumps there, a vertical
// drag over its seconds digit steps it and Space in it plays and pauses. Faults guarded: the
// ruler moved only the red line (the show stayed at 0:00:00.000), and the locator field took no
// input at all.

#include "../remote/WebRemoteClient.h"
#include "ProgramTestSupport.h"
#include "RulerSupport.h"
#include "ScreenMenuSupport.h"
#include "XvfbInput.h"
#include "XvfbSupport.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QThread>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <optional>
#include <vector>

namespace {

constexpr int64_t Sec = 10'000'000;
constexpr unsigned long kXK_Space = 0x20, kXK_Return = 0xFF0D;
// With a project open the main window is titled by it.
const QString kMain = QStringLiteral("Active: [");

using apptest::FindRuler;
using apptest::TRuler;

// The locator field's text: right of the area fields (their times are fuchsia) and the
// "Locator:" label, in the rows of the area times; its characters as runs of light columns.
struct TTimeText {
  int Top = -1, Bottom = -1;
  std::vector<std::pair<int, int>> Chars;  // first and last column
};

std::optional<TTimeText> FindLocatorText(const QImage& S) {
  TTimeText t;
  int right = -1;
  for (int y = 0; y < S.height(); ++y)
    for (int x = 0; x < S.width(); ++x) {
      const QRgb p = S.pixel(x, y);
      if (qRed(p) > 180 && qGreen(p) < 90 && qBlue(p) > 180) {
        if (t.Top < 0) t.Top = y;
        t.Bottom = y;
        right = std::max(right, x);
      }
    }
  if (right < 0) return std::nullopt;
  const auto lightColumn = [&](int X) {
    for (int y = t.Top; y <= t.Bottom; ++y)
      if (qGray(S.pixel(X, y)) > 140) return true;
    return false;
  };
  // Words are runs of characters less than 6 pixels apart: the label, then the time.
  std::vector<std::vector<std::pair<int, int>>> words;
  int gap = 1000;
  for (int x = right + 1; x < S.width(); ++x) {
    if (!lightColumn(x)) {
      ++gap;
      continue;
    }
    if (gap >= 6) words.emplace_back();
    if (gap > 0) words.back().push_back({x, x});
    words.back().back().second = x;
    gap = 0;
  }
  if (words.size() < 2) return std::nullopt;
  t.Chars = words[1];
  return t;
}

// "H:MM:SS.mmm" in 100 ns units.
std::optional<int64_t> ParseTime(const QString& Text) {
  static const QRegularExpression re(QStringLiteral("^(\\d+):(\\d\\d):(\\d\\d)\\.(\\d\\d\\d)$"));
  const QRegularExpressionMatch m = re.match(Text.trimmed());
  if (!m.hasMatch()) return std::nullopt;
  return ((m.captured(1).toLongLong() * 60 + m.captured(2).toLongLong()) * 60 + m.captured(3).toLongLong()) * Sec +
         m.captured(4).toLongLong() * 10'000;
}

class LocatorMoves : public apptest::TXvfbProgram {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(TXvfbProgram::SetUp());
    if (IsSkipped()) return;
    WebPort = FreePort();
    ASSERT_NE(WebPort, 0);
    apptest::WriteProgramSettings(Home, [this] {
      const QString web = QStringLiteral("HTTP Server");
      GlobalSettings_WriteBool(web, QStringLiteral("Enabled"), true);
      GlobalSettings_WriteString(web, QStringLiteral("Port"), QString::number(WebPort));
      GlobalSettings_WriteString(web, QStringLiteral("BindAddress"), QStringLiteral("127.0.0.1"));
    });
    Show = apptest::WriteMinuteShow(Home);
    ASSERT_FALSE(Show.isEmpty());
  }
  void Start() {
    ASSERT_NO_FATAL_FAILURE(StartProgram({Show}));
    ASSERT_TRUE(apptest::WaitForText(LogFile(), QStringLiteral("OpenProject: ") + Show + QStringLiteral("...OK")));
    X.emplace(ProgramVariable("DISPLAY"), ProgramVariable("XAUTHORITY"));
    ASSERT_TRUE(*X) << "no XTest connection to the program's X server";
    apptest::MoveLANWindowsBelowMenuBar(*X);
    ASSERT_TRUE(apptest::WaitUntil([&] { return X->MappedWindowRect(kMain).isValid(); }, 30000)) << "no main window: " << X->MappedTitles().join(QStringLiteral(" | ")).toStdString();
    // The web server starts at its window's first check.
    QDeadlineTimer deadline(60000);
    bool connected = false;
    while (!connected && !deadline.hasExpired()) {
      Web.emplace();
      connected = Web->Connect(WebPort).empty();
      if (!connected) QThread::msleep(100);
    }
    ASSERT_TRUE(connected) << "the web remote never listened";
    ASSERT_TRUE(Web->Send(R"({"jsonrpc":"2.0","method":"sgc@subscribe","params":{"channel":"Playposition_long"}})"));
    ASSERT_TRUE(Web->Send(R"({"jsonrpc":"2.0","method":"sgc@subscribe","params":{"channel":"PlaybackStatus"}})"));
  }
  // Before the X server goes: Xlib ends a process whose server went away.
  void Stop() {
    X->Disconnect();
    Web.reset();
    Terminate();
  }
  void TearDown() override {
    if (X) X->Disconnect();
    Web.reset();
    TXvfbProgram::TearDown();
  }
  // The play position the web remote reported last (none before its first change).
  std::optional<int64_t> Position() {
    Web->Pump(20);
    for (; !Web->Received.empty(); Web->Received.pop_front()) {
      const QJsonObject params = QJsonDocument::fromJson(QByteArray::fromStdString(Web->Received.front()))
                                     .object()
                                     .value(QStringLiteral("params"))
                                     .toObject();
      const QString channel = params.value(QStringLiteral("channel")).toString();
      const QString message = params.value(QStringLiteral("message")).toString();
      if (channel == QStringLiteral("Playposition_long"))
        if (const std::optional<int64_t> p = ParseTime(message)) Last = p;
      if (channel == QStringLiteral("PlaybackStatus")) Status = message;
    }
    return Last;
  }
  // Keys typed as a US keyboard gives them (':' with Shift).
  void Type(const char* Text) {
    for (const char* c = Text; *c; ++c) {
      if (*c == ':') X->Key(';', false, true);
      else X->Press(static_cast<unsigned long>(*c));
    }
  }
  // Waits until the reported position lies within Tolerance of Target.
  bool ReachesPosition(int64_t Target, int64_t Tolerance, int TimeoutMs = 20000) {
    QDeadlineTimer deadline(TimeoutMs);
    while (!deadline.hasExpired()) {
      if (const std::optional<int64_t> p = Position(); p && std::llabs(*p - Target) <= Tolerance) return true;
      QThread::msleep(20);
    }
    return false;
  }
  std::string Reported() {
    const std::optional<int64_t> p = Position();
    return p ? std::to_string(double(*p) / Sec) + " s" : std::string("nothing");
  }
  bool ReachesStatus(const QString& Name) {
    return apptest::WaitUntil([&] { return Position(), Status == Name; }, 20000);
  }
  // The screen with the pointer parked on the empty project area below the track (no hint
  // there), once nothing moves.
  QImage QuietShot() {
    X->MoveTo(20, 300);
    return apptest::StillShot([this] { return Shot(); }, QRect(0, 0, Shot().width(), Shot().height()));
  }
  // The pointer moved pixel by pixel along row Y, as a hand drags.
  void Move(int FromX, int ToX, int Y) {
    for (int x = FromX; x != ToX; x += ToX > FromX ? 1 : -1) {
      X->MoveTo(x, Y);
      QThread::msleep(2);
    }
    X->MoveTo(ToX, Y);
  }
  uint16_t WebPort = 0;
  QString Show;
  std::optional<apptest::TXvfbInput> X;
  std::optional<webtest::TWsClient> Web;
  std::optional<int64_t> Last;
  QString Status;
};

TEST_F(LocatorMoves, AClickAHoldAndADragOnTheRulerJumpTheShowPausedAndPlaying) {
  ASSERT_NO_FATAL_FAILURE(Start());
  std::optional<TRuler> ruler;
  ASSERT_TRUE(apptest::WaitUntil([&] { return (ruler = FindRuler(QuietShot())).has_value(); }, 60000))
      << "no ruler with the locator and two time marks on the screen";
  const int y = ruler->Bottom - 4;
  // The first mark right of the locator at 0 stands at a round time: it gives the scale.
  X->Click(ruler->Marks[0], y);
  ASSERT_TRUE(apptest::WaitUntil([&] { return Position().value_or(0) > 0; }, 20000))
      << "a click on the ruler left the show at " << Reported();
  // Marks stand at round times: 1, 2 or 5 times a power of ten seconds.
  const int64_t first = *Position();
  int64_t mark = 0;
  for (int64_t decade = Sec / 10; decade <= 1000 * Sec && mark == 0; decade *= 10)
    for (int64_t m : {decade, 2 * decade, 5 * decade})
      if (mark == 0 && std::llabs(first - m) * 10 <= m) mark = m;
  ASSERT_NE(mark, 0) << "the first time mark right of 0 stands at " << Reported() << ", no round time";
  // The scale over the whole visible ruler: the last mark stands at Marks.size() times the first.
  const double pixelTime = double(mark) * double(ruler->Marks.size()) / (ruler->Marks.back() - ruler->LocatorX);
  EXPECT_LE(double(std::llabs(first - mark)), 1.5 * pixelTime) << "a click on the mark at " << mark / double(Sec) << " s";
  EXPECT_NEAR(pixelTime * (ruler->Marks[1] - ruler->Marks[0]), double(mark), 2 * pixelTime)
      << "the marks are not evenly spaced in time";
  ASSERT_GE(double(ruler->Marks.back() - ruler->LocatorX) * pixelTime, 20.0 * Sec - pixelTime)
      << "the ruler shows less than 20 s";
  const auto xOf = [&](int64_t T) { return ruler->LocatorX + int(std::lround(double(T) / pixelTime)); };
  const int64_t onePixel = int64_t(std::ceil(pixelTime));

  X->Click(xOf(15 * Sec), y);
  EXPECT_TRUE(ReachesPosition(15 * Sec, onePixel)) << "a click at 15 s left the show at " << Reported();
  ASSERT_TRUE(X->FocusWindow(kMain));
  X->MoveTo(xOf(15 * Sec), y + 200);
  X->Press(kXK_Space);
  // Played from there: past 16 s, never back before 15 s.
  QDeadlineTimer played(20000);
  bool beyond = false;
  while (!beyond && !played.hasExpired()) {
    const std::optional<int64_t> p = Position();
    ASSERT_TRUE(p && *p >= 15 * Sec - onePixel) << "played from " << Reported();
    beyond = *p > 16 * Sec;
    QThread::msleep(20);
  }
  EXPECT_TRUE(beyond) << "Space did not play on from 15 s: " << Reported();
  // Playing, a click back to 5 s jumps there and the show runs on from there.
  X->Click(xOf(5 * Sec), y);
  EXPECT_TRUE(apptest::WaitUntil([&] { return Position().value_or(0) < 6 * Sec; }, 20000))
      << "a click while playing left the show at " << Reported();
  EXPECT_GE(Position().value_or(0), 5 * Sec - onePixel) << Reported();
  EXPECT_TRUE(apptest::WaitUntil([&] { return Position().value_or(0) > 6 * Sec; }, 20000)) << Reported();
  ASSERT_TRUE(X->FocusWindow(kMain));
  X->Press(kXK_Space);
  ASSERT_TRUE(ReachesStatus(QStringLiteral("Paused"))) << "Space did not pause: " << Status.toStdString();

  // A press held at 10 s is there before the release; held on after a move to 15 s, it stays
  // there; a drag from 10 s to 20 s ends at 20 s.
  X->MoveTo(xOf(10 * Sec), y);
  X->LeftButton(true);
  EXPECT_TRUE(ReachesPosition(10 * Sec, onePixel)) << "a press held on the ruler at 10 s left the show at " << Reported();
  Move(xOf(10 * Sec), xOf(15 * Sec), y);
  EXPECT_TRUE(ReachesPosition(15 * Sec, onePixel)) << "a drag held at 15 s left the show at " << Reported();
  X->LeftButton(false);
  X->MoveTo(xOf(10 * Sec), y);
  X->LeftButton(true);
  Move(xOf(10 * Sec), xOf(20 * Sec), y);
  X->LeftButton(false);
  EXPECT_TRUE(ReachesPosition(20 * Sec, onePixel)) << "a drag from 10 s to 20 s ended at " << Reported();
  ASSERT_NO_FATAL_FAILURE(Stop());
}

TEST_F(LocatorMoves, TheLocatorFieldTakesATypedTimeADragOnItsSecondsAndSpace) {
  ASSERT_NO_FATAL_FAILURE(Start());
  std::optional<TTimeText> text;
  ASSERT_TRUE(apptest::WaitUntil([&] { return (text = FindLocatorText(QuietShot())) && text->Chars.size() == 11; }, 60000))
      << "no locator field showing \"0:00:00.000\" beside the area fields ("
      << (text ? text->Chars.size() : 0) << " characters)";
  const int y = (text->Top + text->Bottom) / 2;
  // Into the field at its hours, everything selected, a new time typed and confirmed.
  ASSERT_TRUE(X->FocusWindow(kMain));
  X->Click(text->Chars[0].first, y);
  X->Key('a', true);
  Type("0:00:30.000");
  X->Press(kXK_Return);
  EXPECT_TRUE(ReachesPosition(30 * Sec, 0)) << "typing 0:00:30.000 and Enter left the show at " << Reported();

  // Pressed right of the seconds' last digit and dragged up three steps of 5 pixels: 33 s.
  const int seconds = text->Chars[6].second + 1;
  X->MoveTo(seconds, y);
  X->LeftButton(true);
  for (int up = 1; up <= 17; ++up) {
    X->MoveTo(seconds, y - up);
    QThread::msleep(5);
  }
  X->LeftButton(false);
  EXPECT_TRUE(ReachesPosition(33 * Sec, 0)) << "a drag up over the seconds left the show at " << Reported();

  // Space in the field plays and pauses.
  X->Press(kXK_Space);
  EXPECT_TRUE(ReachesStatus(QStringLiteral("Playing"))) << "Space in the locator field: " << Status.toStdString();
  // Half a second on: well past the guard against a bouncing key.
  EXPECT_TRUE(apptest::WaitUntil([&] { return Position().value_or(0) > 33 * Sec + Sec / 2; }, 20000)) << Reported();
  X->Press(kXK_Space);
  EXPECT_TRUE(ReachesStatus(QStringLiteral("Paused"))) << "Space again in the locator field: " << Status.toStdString();
  ASSERT_NO_FATAL_FAILURE(Stop());
}

}  // namespace

// The mouse buttons on the locator field: a left press while playing pauses; a right press while
// the left is held plays when paused and pauses when playing.
TEST_F(LocatorMoves, TheLocatorFieldsButtonsPauseAndToggleThePlayback) {
  ASSERT_NO_FATAL_FAILURE(Start());
  std::optional<TTimeText> text;
  ASSERT_TRUE(apptest::WaitUntil([&] { return (text = FindLocatorText(QuietShot())) && text->Chars.size() == 11; }, 60000))
      << "no locator field showing \"0:00:00.000\" beside the area fields";
  const QPoint field(text->Chars[0].first, (text->Top + text->Bottom) / 2);
  ASSERT_TRUE(X->FocusWindow(kMain));
  X->Click(field.x(), field.y());
  X->Press(kXK_Space);
  ASSERT_TRUE(ReachesStatus(QStringLiteral("Playing"))) << "Space in the locator field: " << Status.toStdString();
  // Each toggle waits until the show ran on half a second: past the guard against a bouncing key.
  const auto runOn = [&] {
    const int64_t from = Position().value_or(0);
    return apptest::WaitUntil([&] { return Position().value_or(0) > from + Sec / 2; }, 20000);
  };
  ASSERT_TRUE(runOn()) << Reported();
  X->MoveTo(field.x(), field.y());
  X->LeftButton(true);
  EXPECT_TRUE(ReachesStatus(QStringLiteral("Paused"))) << "a left press while playing: " << Status.toStdString();
  X->RightClick(field.x(), field.y());
  EXPECT_TRUE(ReachesStatus(QStringLiteral("Playing"))) << "a right press, the left held, paused: " << Status.toStdString();
  ASSERT_TRUE(runOn()) << Reported();
  X->RightClick(field.x(), field.y());
  EXPECT_TRUE(ReachesStatus(QStringLiteral("Paused"))) << "a right press, the left held, playing: " << Status.toStdString();
  X->LeftButton(false);
  ASSERT_NO_FATAL_FAILURE(Stop());
}
