/*
 * Builds the log window, keeps two of its settings and copies the memory log into a read-only text
 * view. The regular path starts in IdleAction, which calls UpdateLogView; a row of conditions
 * there must hold before the text is copied. The spin box owns the line limit: its valueChanged
 * signal passes a new value on to the memory log. The settings are read in the constructor and
 * written in FormWillBeClosed.
 */
#include "main_window/Form_Infos.h"

#include "core/Form_Info_LogFile.h"
#include "core/Globale_Definitionen_Clock.h"
#include "core/Globale_Definitionen_Log.h"
#include "core/Globale_Definitionen_Settings.h"
#include "platform/HookSlot.h"
#include "core/Globale_Definitionen_Formats.h"
#include "core/Globale_Definitionen_Setup.h"
#include "main_window/Form_MehrspurEditor.h"
#include "main_window/MainWindow_HelpAndLock.h"

#include <QAction>
#include <QCheckBox>
#include <QCursor>
#include <QEvent>
#include <QUrl>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSpinBox>
#include <QTextCursor>
#include <QVBoxLayout>

#include <exception>

namespace {

const QString kSection = QStringLiteral("Log");
// Least time between two refreshes: after one at 10000 ms, a call at 10499 is refused and one at
// 10500 passes.
constexpr int64_t kRefreshMs = 500;
constexpr int32_t kDefaultMaxEntries = 100;

THookSlot<void (*)(bool)> g_LogInputOutput{"LogInputOutputHook"};

}  // namespace

void TFormInfos::SetLogInputOutputHook(void (*Hook)(bool On)) { g_LogInputOutput.Set(Hook); }

// An empty Clock is replaced here by the program clock, so UpdateLogView can call FClock without
// testing it.
TFormInfos::TFormInfos(QWidget* AOwner, std::function<int64_t()> Clock)
    : TFormORVToolsWindow(AOwner), FClock(Clock ? std::move(Clock) : std::function<int64_t()>(&GetGlobalMSecClock)) {
  setObjectName(QStringLiteral("FormInfos"));
  setWindowTitle(QStringLiteral("Log"));
  setProperty("Tag", kTag);
  FUsesWindowManager = true;
  auto* layout = new QVBoxLayout(this);
  auto* panel = new QWidget(this);
  panel->setObjectName(QStringLiteral("Panel_Oben"));
  panel->setToolTip(QStringLiteral("Logfile location: ") + LogFileName());
  auto* top = new QHBoxLayout(panel);
  top->setContentsMargins(0, 0, 0, 0);
  CheckBox_LiveUpdate = new QCheckBox(QStringLiteral("Live update:"), panel);
  CheckBox_LiveUpdate->setToolTip(QStringLiteral("Show incoming messages..."));
  SpinEdit_MaxEntries = new QSpinBox(panel);
  // The range comes before any value is set: a new QSpinBox ends at 99 and would cut the default
  // of 100. A stored 50 becomes 100, a stored 20000 becomes 10000.
  SpinEdit_MaxEntries->setRange(100, 10000);
  SpinEdit_MaxEntries->setSingleStep(100);
  SpinEdit_MaxEntries->setToolTip(QStringLiteral(
      "Set the maximum number of entries stored in the list (double-click resets to default values)"));
  Panel_UpdateInfo = new QLabel(QStringLiteral("[0]"), panel);
  Panel_UpdateInfo->setToolTip(QStringLiteral("Number of log entries"));
  // A double click on the count's field brings the defaults back.
  SpinEdit_MaxEntries->installEventFilter(this);
  // The text field inside the spin box receives the mouse events over the number itself, so it
  // needs the filter as well.
  if (QLineEdit* field = SpinEdit_MaxEntries->findChild<QLineEdit*>()) field->installEventFilter(this);
  Label_MaxEntries = new QLabel(QStringLiteral("Max: ") + QString::number(SpinEdit_MaxEntries->maximum()), panel);
  CheckBox_Log_InputOutput = new QCheckBox(QStringLiteral("Log data in- / output"), panel);
  Panel_StartupTime = new QLabel(QLatin1Char('[') + DateTimeToStrProgram(ProgramStartDateTime) + QLatin1Char(']'), panel);
  Panel_StartupTime->setToolTip(QStringLiteral("Program start"));
  top->addWidget(CheckBox_LiveUpdate);
  top->addWidget(SpinEdit_MaxEntries);
  top->addWidget(Label_MaxEntries);
  top->addWidget(Panel_UpdateInfo);
  top->addWidget(CheckBox_Log_InputOutput);
  top->addStretch();
  top->addWidget(Panel_StartupTime);
  layout->addWidget(panel);
  RichEdit_Log = new QPlainTextEdit(this);
  RichEdit_Log->setReadOnly(true);
  RichEdit_Log->setLineWrapMode(QPlainTextEdit::NoWrap);
  RichEdit_Log->setContextMenuPolicy(Qt::ActionsContextMenu);
  auto* explorer = new QAction(QStringLiteral("Show log file in explorer"), RichEdit_Log);
  // The main window is looked up at the click and not captured, because there may be none at that
  // moment.
  connect(explorer, &QAction::triggered, this, [] {
    if (TFormMehrspurEditor* main = FormMehrspurEditor()) main->ShowFileInExplorer(LogFileName());
  });
  RichEdit_Log->addAction(explorer);
  auto* open = new QAction(QStringLiteral("Open log file..."), RichEdit_Log);
  open->setToolTip(QStringLiteral("Open log in external editor..."));
  connect(open, &QAction::triggered, this, [] {
    const QString file = LogFileName();
    if (file.isEmpty() || !MainWindowDesktop().OpenUrl(QUrl::fromLocalFile(file)))
      LogEntry(QStringLiteral("Could not open the log file [") + file + QLatin1Char(']'), true, false,
               QStringLiteral("Global"));
  });
  RichEdit_Log->addAction(open);
  auto* line = new QAction(RichEdit_Log);
  line->setSeparator(true);
  RichEdit_Log->addAction(line);
  auto* clear = new QAction(QStringLiteral("Clear messages"), RichEdit_Log);
  connect(clear, &QAction::triggered, this, [this] { ClearMessages(); });
  RichEdit_Log->addAction(clear);
  layout->addWidget(RichEdit_Log);
  CheckBox_LiveUpdate->setChecked(GlobalSettings_ReadBool(kSection, QStringLiteral("LiveUpdate"), true));
  SpinEdit_MaxEntries->setValue(GlobalSettings_ReadInteger(kSection, QStringLiteral("NumMaxEntries"), kDefaultMaxEntries));
  // Set by hand, since the signal is connected only on the next line. Reading the value back from
  // the spin box applies its range to the stored number.
  SetMemoryLogLineLimit(SpinEdit_MaxEntries->value());
  connect(SpinEdit_MaxEntries, &QSpinBox::valueChanged, this, [](int V) { SetMemoryLogLineLimit(V); });
  connect(CheckBox_Log_InputOutput, &QCheckBox::toggled, this, [](bool On) {
    if (auto hook = g_LogInputOutput.Installed()) hook(On);
  });
  resize(640, 360);
}

void TFormInfos::SetMaxEntries(int32_t Value) { SpinEdit_MaxEntries->setValue(Value); }

void TFormInfos::SetDefaultValues() {
  SpinEdit_MaxEntries->setValue(kDefaultMaxEntries);
  // The spin box emits no signal when it already stands at 100, so the limit is also set directly.
  SetMemoryLogLineLimit(kDefaultMaxEntries);
  CheckBox_LiveUpdate->setChecked(true);
}

// The parent test catches the spin box's inner text field. The event still goes to the base class,
// so the double click keeps its normal effect in the field.
bool TFormInfos::eventFilter(QObject* Watched, QEvent* Event) {
  if (Event->type() == QEvent::MouseButtonDblClick &&
      (Watched == SpinEdit_MaxEntries || Watched->parent() == SpinEdit_MaxEntries))
    SetDefaultValues();
  return TFormORVToolsWindow::eventFilter(Watched, Event);
}

bool TFormInfos::CanBeSeen() const {
  // When the window floats, window() is this widget itself; when docked it is the outermost
  // container, which is why that one is tested below.
  if (!isVisible() || window()->isMinimized()) return false;
  // Docked, the container holds it: a hidden or minimised container shows nothing.
  const QWidget* top = window();
  return top->isVisible() && !top->isMinimized();
}

bool TFormInfos::UpdateLogView() {
  // FLastRefresh starts at half the smallest int64, so the first call passes the interval test
  // without the subtraction overflowing. A focused view is left alone, otherwise new text would
  // wipe a selection being made in it.
  if (!MemoryLogChanged() || FClock() - FLastRefresh < kRefreshMs || !CanBeSeen() || !CheckBox_LiveUpdate->isChecked() ||
      RichEdit_Log->hasFocus())
    return false;
  const QString text = CopyMemoryLog();
  // An empty log leaves the view, the count and FLastRefresh untouched, so the first line after a
  // clear is not held back by this call.
  if (text.isEmpty()) return false;
  // The reader's place stays while the mouse rests over the window; the count still moves on.
  if (!rect().contains(mapFromGlobal(QCursor::pos()))) {
    RichEdit_Log->setPlainText(text);
    // The caret goes to the end without asking for it to be shown: the scroll bar counts lines,
    // so its maximum is the last page without laying out the whole text.
    QTextCursor end(RichEdit_Log->document());
    end.movePosition(QTextCursor::End);
    RichEdit_Log->setTextCursor(end);
    RichEdit_Log->verticalScrollBar()->setValue(RichEdit_Log->verticalScrollBar()->maximum());
  }
  Panel_UpdateInfo->setText(QLatin1Char('[') + QString::number(MemoryLogLineCount()) + QLatin1Char(']'));
  // Taken after the work, so the interval runs from the end of a refresh, including one that moved
  // only the count.
  FLastRefresh = FClock();
  return true;
}

void TFormInfos::ClearMessages() {
  ClearMemoryLog();
  // The view keeps its text until the next line arrives.
}

void TFormInfos::IdleAction(QObject* Sender, int64_t IdleTime) {
  TFormORVToolsWindow::IdleAction(Sender, IdleTime);
  // An exception from the refresh ends here as a log line instead of leaving the idle step.
  try {
    UpdateLogView();
  } catch (const std::exception& e) {
    LogEntry(QStringLiteral("TFormInfos.IdleAction exception: ") + QString::fromUtf8(e.what()), true, false,
             QStringLiteral("Global"));
  }
}

void TFormInfos::FormWillBeClosed() {
  TFormORVToolsWindow::FormWillBeClosed();
  // The input/output logging box is not stored; it starts unchecked in a new window.
  GlobalSettings_WriteBool(kSection, QStringLiteral("LiveUpdate"), CheckBox_LiveUpdate->isChecked());
  GlobalSettings_WriteInteger(kSection, QStringLiteral("NumMaxEntries"), SpinEdit_MaxEntries->value());
}
