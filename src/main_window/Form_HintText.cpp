/*
 * Shows a hint text beside the mouse cursor in a window that takes neither focus nor mouse input:
 * first its opening paragraph, then the full text once the cursor has rested. SetHintText stores
 * the wanted text and marks it as new; UpdateHintWindow lays it out, either at once or on a later
 * IdleAction. What is wanted and what is on screen are kept apart, and ApplyVisibility brings them
 * together at the end of a pass. Surroundings such as clock, cursor and monitor are reached
 * through the functions in FEnv, so SetEnvironment has to run before any of this. The idle times
 * passed in must come from the same clock as FEnv.Clock, since the two are compared.
 */
#include "main_window/Form_HintText.h"

#include "core/Globale_Definitionen_Clock.h"
#include "core/Globale_Definitionen_Log.h"
#include "main_window/MainWindow_CoreHooks.h"
#include "ui/UIFoundation_Hooks.h"

#include <QApplication>
#include <QCursor>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

namespace {

const QString kLogTag = QStringLiteral("ORV Hint window");
// Times in milliseconds: how long the cursor must rest before the full text, how long a text
// stays, and the least gap between two idle passes.
constexpr int64_t kFullTextDelayMs = 2000;
constexpr int64_t kHideAfterMs = 60000;
constexpr int64_t kUpdateEveryMs = 500;

// An empty text still gives one empty line, so TextSize has a height for it.
QStringList Lines(const QString& Text) { return Text.split(QLatin1Char('\n')); }

}  // namespace

TFormHintText::TFormHintText(QWidget* Owner)
    : TFormORVBaseClass(Owner, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                                   Qt::WindowTransparentForInput | Qt::WindowDoesNotAcceptFocus) {
  setObjectName(QStringLiteral("FormHintText"));
  // Never shown (no frame), but the window's name tells it from the program's other windows.
  setWindowTitle(QStringLiteral("FormHintText"));
  setAttribute(Qt::WA_ShowWithoutActivating);
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setFocusPolicy(Qt::NoFocus);
  // The window is disabled, so its text would be drawn in the palette's Disabled colour; that is
  // why that colour is set to the tooltip text colour below.
  setEnabled(false);
  setAutoFillBackground(true);
  QPalette p = palette();
  p.setColor(QPalette::Window, p.color(QPalette::ToolTipBase));
  p.setColor(QPalette::WindowText, p.color(QPalette::ToolTipText));
  p.setColor(QPalette::Disabled, QPalette::WindowText, p.color(QPalette::ToolTipText));
  setPalette(p);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* panel = new QWidget(this);
  panel->setObjectName(QStringLiteral("Panel_Base"));
  layout->addWidget(panel);
  auto* inner = new QVBoxLayout(panel);
  inner->setContentsMargins(3, 1, 3, 1);
  Memo_HintText = new QLabel(panel);
  Memo_HintText->setObjectName(QStringLiteral("Memo_HintText"));
  Memo_HintText->setTextFormat(Qt::PlainText);
  Memo_HintText->setWordWrap(false);
  Memo_HintText->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  // Under the program's style sheet a label takes the style's text colour, light on the dark
  // styles, which left the hint unreadable on its light base.
  Memo_HintText->setStyleSheet(QStringLiteral("color: %1;").arg(p.color(QPalette::ToolTipText).name()));
  inner->addWidget(Memo_HintText);
  const TThemeShadow shadow = MainWindowHintShadow().GetShadow();
  SetOwnShadowSettings(true, shadow.Alpha, shadow.Rounding, shadow.Width);
  SetShowWindowShadow(shadow.Enabled);
  // Fills in the defaults, so the other methods can call each FEnv function without testing it.
  SetEnvironment({});
}

TFormHintText::~TFormHintText() = default;

// Replaces the whole environment; a function left empty gets its default. The default engine check
// answers false, so until a real one is installed only direct updates show a hint.
void TFormHintText::SetEnvironment(TEnvironment Environment) {
  FEnv = std::move(Environment);
  if (!FEnv.EngineInitialized) FEnv.EngineInitialized = [] { return false; };
  if (!FEnv.ApplicationMinimized)
    FEnv.ApplicationMinimized = [] {
      // Screen only hides the main window: no hint over a show; an open menu is not covered.
      if (QApplication::activePopupWidget()) return true;
      QWidget* main = UIFoundationHost().MainWindow();
      return main ? main->isMinimized() || !main->isVisible()
                  : QGuiApplication::applicationState() == Qt::ApplicationHidden;
    };
  if (!FEnv.CursorPos) FEnv.CursorPos = [] { return QCursor::pos(); };
  if (!FEnv.MouseButtonHeld)
    FEnv.MouseButtonHeld = [] { return bool(QGuiApplication::mouseButtons() & (Qt::LeftButton | Qt::RightButton)); };
  if (!FEnv.MonitorAt)
    FEnv.MonitorAt = [](QPoint At) {
      QScreen* s = QGuiApplication::screenAt(At);
      // A point in a gap between screens belongs to none, so the primary screen stands in, and a
      // fixed rectangle does if there is no screen at all.
      if (!s) s = QGuiApplication::primaryScreen();
      return s ? s->geometry() : QRect(0, 0, 1024, 768);
    };
  if (!FEnv.Transparency) FEnv.Transparency = [] { return 255; };
  if (!FEnv.Clock) FEnv.Clock = [] { return GetGlobalMSecClock(); };
  // Both positions start equal, so the first idle step does not take the cursor's place as a
  // movement.
  FActualCursorPos = FLastCursorPos = FEnv.CursorPos();
}

QString TFormHintText::ActualHintText() const {
  std::scoped_lock lock(FTextLock);
  return Actual_HintText;
}

void TFormHintText::SetHintText(const QString& NextText, bool DirectUpdate) {
  {
    std::scoped_lock lock(FTextLock);
    // Repeating the same text changes nothing, so a caller may set it again and again without
    // restarting the delay. A direct update skips this and starts over with the first paragraph.
    // The lock ends with this block because UpdateHintWindow takes it itself.
    if (!DirectUpdate && (!FEnv.EngineInitialized() || NextText == Next_HintText)) return;
    Next_HintText = NextText;
    RebuilItemsNeeded = true;
  }
  // A held button (a drag, an open menu) gets no idle step soon; an empty text hides at once.
  if (DirectUpdate || FEnv.MouseButtonHeld() || NextText.isEmpty()) UpdateHintWindow(FEnv.Clock(), true);
}

void TFormHintText::IdleAction(QObject* Sender, int64_t IdleTime) {
  TFormORVBaseClass::IdleAction(Sender, IdleTime);
  FLastCursorPos = FActualCursorPos;
  FActualCursorPos = FEnv.CursorPos();
  if (FActualCursorPos != FLastCursorPos) {
    // While the full text is pending, a movement only postpones it: due at 12000, a move at 11000
    // shifts it to 13000. Once it has been shown, a movement clears the hint.
    if (NextUpdateHintTextFullTime > 0)
      NextUpdateHintTextFullTime = IdleTime + kFullTextDelayMs;
    else
      SetHintText(QString(), false);
  }
  UpdateHintWindow(IdleTime, false);
}

// Turns the space after a full stop into a line break once the line has more than 100 characters,
// that space included. With sentences of 60 characters the first space is the 61st and stays, the
// second is the 122nd and breaks. A long line without a full stop and space is left whole.
QString TFormHintText::WrapLongSentences(const QString& Text) {
  QString out;
  out.reserve(Text.size() + Text.size() / 100 + 1);
  qsizetype lineStart = 0;
  for (qsizetype i = 0; i < Text.size(); ++i) {
    const QChar c = Text[i];
    out += c;
    if (c == QLatin1Char('\n')) {
      lineStart = out.size();
      continue;
    }
    if (c == QLatin1Char(' ') && i > 0 && Text[i - 1] == QLatin1Char('.') && out.size() - lineStart > 100) {
      out[out.size() - 1] = QLatin1Char('\n');
      lineStart = out.size();
    }
  }
  return out;
}

// "A\n\nB" gives "A"; without a blank line the whole text comes back. Carriage returns go first,
// or a blank line written with them would not be found.
QString TFormHintText::FirstParagraph(const QString& Text) {
  QString t = Text;
  t.remove(QLatin1Char('\r'));
  const qsizetype at = t.indexOf(QStringLiteral("\n\n"));
  return at < 0 ? t : t.left(at);
}

QPoint TFormHintText::PlaceBesideCursor(QPoint Cursor, QSize Size, const QRect& Monitor) {
  // Right and below by 32 pixels if it fits. On a 1920 x 1080 monitor with the cursor at 1800,
  // 1000, a hint of 300 x 100 moves left to x = 1620 and above the cursor to y = 884.
  // QRect::right() and bottom() name the last pixel, hence the + 1.
  int x = Cursor.x() + 32;
  int y = Cursor.y() + 32;
  if (x + Size.width() > Monitor.right() + 1) x = std::max(Monitor.left(), Monitor.right() + 1 - Size.width());
  if (y + Size.height() > Monitor.bottom() + 1) {
    y = Cursor.y() - 16 - Size.height();
    if (y + Size.height() > Monitor.bottom() + 1) y = Monitor.bottom() + 1 - 16 - Size.height();
    y = std::max(y, Monitor.top());
  }
  return {x, y};
}

// Widest line and line count, plus fixed slack and the panel margins: a widest line of 200 pixels
// gives 200 + 10 + 6 = 216. Capping at the monitor's size lets PlaceBesideCursor fit the result.
QSize TFormHintText::TextSize(const QString& Text, const QRect& Monitor) const {
  const QFontMetrics fm(Memo_HintText->font());
  int widest = 0;
  const QStringList lines = Lines(Text);
  for (const QString& line : lines) widest = std::max(widest, fm.horizontalAdvance(line));
  const int lineHeight = fm.boundingRect(QLatin1Char('|')).height();
  const QMargins m = Memo_HintText->parentWidget()->layout()->contentsMargins();
  const int w = widest + 10 + m.left() + m.right();
  const int h = int(lines.size()) * std::max(lineHeight, fm.height()) + 5 + m.top() + m.bottom();
  return {std::min(w, Monitor.width()), std::min(h, Monitor.height())};
}

void TFormHintText::UpdateHintWindow(int64_t IdleTime, bool DirectUpdate) {
  // Direct updates skip the waiting time, and the engine check below as well.
  if (!DirectUpdate && IdleTime < NextIdleTime) return;
  try {
    if (!DirectUpdate && !FEnv.EngineInitialized()) {
      FWindowVisible_Soll = false;
    } else if (!QCoreApplication::instance() || FEnv.ApplicationMinimized()) {
      // RebuilItemsNeeded stays set when hiding here, so a text set meanwhile is laid out by the
      // first pass that gets through.
      FWindowVisible_Soll = false;
    } else {
      std::unique_lock lock(FTextLock);
      const bool newText = RebuilItemsNeeded;
      if (newText || (NextUpdateHintTextFullTime > 0 && IdleTime >= NextUpdateHintTextFullTime)) {
        QString text = Next_HintText;
        text.remove(QLatin1Char('\r'));
        // A text the first pass cut has a blank line and so at least three lines, which brings it
        // in here for its second, full showing.
        if (newText || text.size() > 150 || Lines(text).size() >= 3) {
          text = WrapLongSentences(text);
          if (newText) text = FirstParagraph(text);
          NextUpdateHintTextFullTime = newText ? IdleTime + kFullTextDelayMs : 0;
        } else {
          NextUpdateHintTextFullTime = 0;
        }
        Actual_HintText = text;
        RebuilItemsNeeded = false;
        // Released before the widgets are touched; the local copy is used from here on, so a new
        // text can be set meanwhile.
        lock.unlock();
        Memo_HintText->setText(text);
        // The window's name carries what it shows, for desktop tools (and the program tests)
        // to read; without a frame nobody sees the name itself.
        setWindowTitle(text.isEmpty() ? objectName() : objectName() + QStringLiteral(": ") + text);
        // Counted anew for the full text too, so that gets its own 60 seconds.
        Next_HideTime = IdleTime + kHideAfterMs;
        const QPoint cursor = FEnv.CursorPos();
        const QRect monitor = FEnv.MonitorAt(cursor);
        const QSize size = TextSize(text, monitor);
        const QRect wanted(PlaceBesideCursor(cursor, size, monitor), size);
        if (wanted != geometry()) setGeometry(wanted);
        FWindowVisible_Soll = !text.isEmpty() || StayVisible;
      }
    }
    if (Next_HideTime > 0 && IdleTime >= Next_HideTime) {
      FWindowVisible_Soll = false;
      Next_HideTime = 0;
    }
    ApplyVisibility();
  } catch (const std::exception& e) {
    LogEntry(QStringLiteral("TFormHintText.IdleAction exception: ") + QString::fromUtf8(e.what()), true, false, kLogTag);
  }
  // Set after a failed pass as well, so an error is not repeated and logged on each idle step.
  NextIdleTime = FEnv.Clock() + kUpdateEveryMs;
}

// Soll is the wanted state, Ist the one last applied here; show and hide run only when they
// differ. While visible, each pass also renews opacity and raises the window above others. A
// transparency of 51 gives an opacity of 0.2, and values outside 0 to 255 are clamped.
void TFormHintText::ApplyVisibility() {
  if (FWindowVisible_Soll != FWindowVisible_Ist) {
    if (FWindowVisible_Soll) {
      FFirstHint = false;
      show();
    } else {
      hide();
    }
    FWindowVisible_Ist = FWindowVisible_Soll;
  }
  if (!FWindowVisible_Ist) return;
  const int alpha = std::clamp(FEnv.Transparency(), 0, 255);
  const qreal opacity = alpha < 255 ? alpha / 255.0 : 1.0;
  if (!qFuzzyCompare(windowOpacity(), opacity)) setWindowOpacity(opacity);
  raise();
}
