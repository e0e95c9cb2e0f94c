/*
 * Steps the export dialogs take around a run: they borrow the engine's screen and mixer states,
 * build shared controls, follow the timeline's area and wait until the Screen can deliver frames.
 * The engine is reached only through IExportRunEngine, and the timeline's time texts come from
 * GlobalMediaManager while there is one. Take has to come before GiveBack, as GiveBack returns
 * what Take saved. The area functions read the timeline back after writing to it, so the edits
 * show what it accepted.
 */
#include "export/Export_DialogShared.h"

#include "core/Globale_Definitionen_Clock.h"
#include "core/Globale_Definitionen_Log.h"
#include "core/Global_StartupManager_State.h"
#include "export/Export_RunEngine.h"
#include "export/Export_toAudioVideoFile_Formats.h"
#include "playback/GlobalMedia_Manager.h"
#include "ui/Form_ORVDialog.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QFile>
#include <QFileInfo>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <chrono>
#include <thread>

void TExportDialogTakeOver::Take(IExportRunEngine& Engine, QSize OutputClient) {
  // A second Take would save the export's own states (no kept aspect ratio, output enabled) as the
  // ones to give back.
  if (FTakenOver) return;
  FTakenOver = true;
  Merker_AudioChannelMixingMode = Engine.ChannelModeOfPlayer0();
  Merker_VSyncON = Engine.VSync();
  // Read before the back buffer call, as each state is saved before the export changes it. Vsync,
  // stretch and channel mode are only saved here, not changed.
  mStretchOutput = Engine.StretchOutput();
  Engine.SetIndependentBackbuffer(true, OutputClient.width(), OutputClient.height());
  mKeepWindowAspectRatio = Engine.KeepAspectRatio();
  Engine.SetKeepAspectRatio(false);
  mScreenEnabled = Engine.VisualEnabled();
  Engine.SetVisualEnabled(true);
  // Cleared at the start, so GiveBack ends frame stepping only if the flag was set after this
  // Take.
  Merker_WaitFor_UpdatedAndWaiting_Event_SET = false;
}

void TExportDialogTakeOver::GiveBack(IExportRunEngine& Engine, bool StopTransport) {
  if (!FTakenOver) return;
  // Reset first: another GiveBack does nothing, and a later Take saves afresh.
  FTakenOver = false;
  Engine.SetIndependentBackbuffer(false, 0, 0);
  Engine.SetStretchOutput(mStretchOutput);
  Engine.SetKeepAspectRatio(mKeepWindowAspectRatio);
  Engine.SetVisualEnabled(mScreenEnabled);
  if (StopTransport) Engine.SetTransportStatus(msStopped);
  // While the program closes, renderer and mixer may already be going.
  if (ProgramNotRunning.load()) return;
  // Vsync and the channel mode follow the project settings, so the saved values are applied last.
  Engine.ActivateProjectSettings();
  if (Merker_WaitFor_UpdatedAndWaiting_Event_SET) {
    Merker_WaitFor_UpdatedAndWaiting_Event_SET = false;
    Engine.SetFrameStepping(false);
  }
  Engine.SetVSync(Merker_VSyncON);
  Engine.RestoreMixer(Merker_AudioChannelMixingMode);
}

void ShowExportStepProgress(QProgressBar* Bar, QLabel* Label, float Progress, int32_t Count, const QString& Tail) {
  // The bar needs a range of 0 to 1000: 0.4567 sets it to 457, and the label shows 45.7%. Only the
  // bar's value is clamped. Tail is appended after the arg calls, so a "%1" inside it stays plain
  // text.
  Bar->setValue(int(std::lround(std::clamp(Progress, 0.0f, 1.0f) * 1000)));
  Label->setText(QStringLiteral("  %1%       Frame: %2").arg(100.0 * Progress, 0, 'f', 1).arg(Count) + Tail);
}

QSize ExportVideoSizeChoice(const QString& Text, QSize Fallback, bool Align, int AlignItem) {
  const QSize size = ParseVideoSize(Text, Fallback);
  // Item 2 gives 1 << 3 = 8. A combo without a selection reports -1, which gives 1, so no rounding
  // takes place.
  return Align ? AlignVideoSize(size, AlignItem < 0 ? 1 : 1 << (AlignItem + 1)) : size;
}

TExportAudioButtons MakeExportAudioButtons(QWidget* Parent) {
  TExportAudioButtons b;
  b.SpeedButton_Audio_ProjectSettings_Infos = new QPushButton(Parent);
  b.SpeedButton_Audio_ProjectSettings_Infos->setObjectName(QStringLiteral("SpeedButton_Audio_ProjectSettings_Infos"));
  b.SpeedButton_Audio_ProjectSettings_Infos->setToolTip(QStringLiteral("Audio settings of active project, click to edit..."));
  b.SpeedButton_Audio_SetStereoDownmixing = new QPushButton(QStringLiteral("Stereo downmix"), Parent);
  b.SpeedButton_Audio_SetStereoDownmixing->setObjectName(QStringLiteral("SpeedButton_Audio_SetStereoDownmixing"));
  b.SpeedButton_Audio_SetStereoDownmixing->setToolTip(
      QStringLiteral("Set sampleformat to: 2 channels, int16, Stereo downmixing (compatible to most encoders)"));
  // Qt flips a checkable button on every click, whatever the combos hold; ExportStereoDownmixSet
  // tells whether the combination is really set.
  b.SpeedButton_Audio_SetStereoDownmixing->setCheckable(true);
  return b;
}

bool ExportStereoDownmixSet(const QCheckBox* Adjust, const QComboBox* SampleFormat, const QComboBox* ChannelDownMix,
                            const QComboBox* ChannelMixing) {
  // The indexes depend on the order in which the combos are filled and must match those
  // SelectExportStereoDownmix sets.
  return Adjust->isChecked() && SampleFormat->currentIndex() == 1 && ChannelDownMix->currentIndex() == 1 &&
         ChannelMixing->currentIndex() == 2;
}

void SelectExportStereoDownmix(QCheckBox* Adjust, QComboBox* SampleFormat, QComboBox* ChannelDownMix, QComboBox* ChannelMixing) {
  // The combos must be filled already. Each call that changes something emits its signal at once,
  // so connected slots can see a half-set combination until the last call.
  Adjust->setChecked(true);
  SampleFormat->setCurrentIndex(1);
  ChannelDownMix->setCurrentIndex(1);
  ChannelMixing->setCurrentIndex(2);
}

void StartExportDialogIdle(TFormORVDialog* Form) {
  // The form owns the timer and is the connection's context, so the calls end with the form. Call
  // this once per form, since each call adds another timer.
  auto* idle = new QTimer(Form);
  QObject::connect(idle, &QTimer::timeout, Form, [Form] { Form->IdleAction(Form, 0); });
  idle->start(100);
}

bool ExportProgramClosing() { return ProgramNotRunning.load() || ProgramClosing.load(); }

bool WaitForExportScreen(IExportRunEngine& Engine, QLabel* Label, const std::function<void()>& Pump,
                         const std::function<bool()>& EscapeHeld) {
  const QString tag = QStringLiteral("Audio/Video export dialog");
  bool waited = false;
  QString shown;  // what the log last said it waits for
  const int64_t deadline = GetGlobalMSecClock() + 60000;
  // The pumped idle step gets the first second to initialise the Screen before the wait does it
  // itself.
  int64_t nextInit = GetGlobalMSecClock() + 1000;
  // A close of the program accepted meanwhile ends the wait: GO then ends before the file.
  for (QString busy; !ExportProgramClosing() && Engine.VisualEnabled() && !(busy = Engine.ScreenBusy()).isEmpty() &&
                     !EscapeHeld();) {
    // The idle step may not come round while this waits inside a handler: after a second the
    // wait initialises the Screen itself, at most once a second (a failing device retries later).
    if (busy == QLatin1String("init") && GetGlobalMSecClock() >= nextInit) {
      // Set before the call, so the second counts from the start of the attempt.
      nextInit = GetGlobalMSecClock() + 1000;
      Engine.InitializeScreen();
      // Back to the loop's condition: a Screen that is ready now ends the wait without another
      // sleep.
      continue;
    }
    if (GetGlobalMSecClock() > deadline) {
      LogEntry(QStringLiteral("Screen not ready after 60 s (") + busy + QStringLiteral("): exporting anyway"), true, false, tag);
      break;
    }
    // The loop turns up to about 100 times a second, so only a changed reason is logged.
    if (busy != shown) LogEntry(QStringLiteral("Waiting for the Screen (") + busy + QStringLiteral(")..."), true, false, tag);
    shown = busy;
    waited = true;
    Label->setText(busy == QLatin1String("init") ? QStringLiteral("Screen: inititializing...")
                                                 : QStringLiteral("Screen: loading objects..."));
    // The sleep keeps the loop from using a whole core; Pump then lets the caller handle what has
    // come in meanwhile.
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    Pump();
  }
  Label->setText(QStringLiteral("Screen: ready..."));
  return waited;
}

namespace {
// Position is in 100 ns units. Without a media manager it becomes seconds with three decimals:
// 12500000 gives "1.250".
QString AreaText(int64_t Position) {
  if (TGlobalMediaManager* t = GlobalMediaManager.load()) return t->PositionToTimeStr(Position, false);
  return QString::number(double(Position) / 1e7, 'f', 3);
}
}  // namespace

TExportAreaBox MakeExportAreaBox(QWidget* Parent) {
  TExportAreaBox b;
  b.GroupBox_Area = new QGroupBox(QStringLiteral("Area"), Parent);
  b.GroupBox_Area->setObjectName(QStringLiteral("GroupBox_Area"));
  auto* row = new QHBoxLayout(b.GroupBox_Area);
  // Adds a label and its edit to the row, so the order of the calls is the order on screen. The
  // group box owns the widgets; the struct only points to them.
  auto edit = [&](const char* Name, const char* Label) {
    auto* e = new QLineEdit(b.GroupBox_Area);
    e->setObjectName(QLatin1String(Name));
    row->addWidget(new QLabel(QLatin1String(Label), b.GroupBox_Area));
    row->addWidget(e);
    return e;
  };
  b.MouseUpDownEdit_Area_From = edit("MouseUpDownEdit_Area_From", "From:");
  b.MouseUpDownEdit_Area_To = edit("MouseUpDownEdit_Area_To", "To:");
  b.MouseUpDownEdit_Area_Length = edit("MouseUpDownEdit_Area_Length", "Length:");
  b.CheckBox_RestoreAreaAfterwards = new QCheckBox(QStringLiteral("Restore"), b.GroupBox_Area);
  b.CheckBox_RestoreAreaAfterwards->setObjectName(QStringLiteral("CheckBox_RestoreAreaAfterwards"));
  b.CheckBox_RestoreAreaAfterwards->setChecked(true);
  b.CheckBox_RestoreAreaAfterwards->setToolTip(
      QStringLiteral("Checked: Restore original area after closing (Keep \"export\" area if unchecked)..."));
  row->addWidget(b.CheckBox_RestoreAreaAfterwards);
  return b;
}

void ExportAreaEdited(IExportRunEngine& Engine, const TExportAreaBox& Box, QLineEdit* Edit) {
  TGlobalMediaManager* t = GlobalMediaManager.load();
  // Without a media manager the position is 0, as for an unreadable text.
  const int64_t position = t ? t->TimeStrToPosition(Edit->text(), false) : 0;
  int64_t start = 0, stop = 0;
  if (Edit == Box.MouseUpDownEdit_Area_From) {
    Engine.SetTimelineAreaStart(position);
  } else if (Edit == Box.MouseUpDownEdit_Area_To) {
    Engine.SetTimelineAreaStop(position);
    // Read back, so Length follows the stop the timeline really has.
    Engine.TimelineArea(start, stop);
    Box.MouseUpDownEdit_Area_Length->setText(AreaText(stop - start));
  } else {
    // Here position is a duration, so the start is needed first: start 20000000 (2 s) and length
    // 50000000 (5 s) set the stop to 70000000 (7 s).
    Engine.TimelineArea(start, stop);
    Engine.SetTimelineAreaStop(position + start);
    Engine.TimelineArea(start, stop);
    Box.MouseUpDownEdit_Area_To->setText(AreaText(stop));
  }
}

void UpdateExportAreaFromTimeline(IExportRunEngine* Engine, const TExportAreaBox& Box, int64_t& Start, int64_t& Stop,
                                  int64_t& Duration) {
  // Writing the texts now would overwrite what is being typed; Start, Stop and Duration also keep
  // their values until the focus leaves.
  if (Box.MouseUpDownEdit_Area_From->hasFocus() || Box.MouseUpDownEdit_Area_To->hasFocus() ||
      Box.MouseUpDownEdit_Area_Length->hasFocus())
    return;
  int64_t start = 0, stop = 0;
  if (Engine) Engine->TimelineArea(start, stop);
  // Also true without an engine, where both are still 0; the area then stays 0 to 0.
  if (start >= stop) {
    // No area set: the whole project.
    start = 0;
    stop = Engine ? Engine->ProjectLength() : 0;
  }
  // An unchanged area leaves the texts alone. The check for an empty From lets the first call fill
  // the edits even when the area equals the caller's initial values.
  if (start == Start && stop == Stop && !Box.MouseUpDownEdit_Area_From->text().isEmpty()) return;
  Start = start;
  Stop = stop;
  Duration = stop - start;
  Box.MouseUpDownEdit_Area_From->setText(AreaText(Start));
  Box.MouseUpDownEdit_Area_To->setText(AreaText(Stop));
  Box.MouseUpDownEdit_Area_Length->setText(AreaText(Duration));
}

void RestoreExportArea(IExportRunEngine& Engine, const TExportAreaBox& Box, int64_t Start, int64_t Stop) {
  if (!Box.CheckBox_RestoreAreaAfterwards->isChecked()) return;
  int64_t start = 0, stop = 0;
  Engine.TimelineArea(start, stop);
  // Only an edge that differs is written. Start and Stop are taken as given: values from
  // UpdateExportAreaFromTimeline would turn an unset area into one spanning the whole project.
  if (start != Start) Engine.SetTimelineAreaStart(Start);
  if (stop != Stop) Engine.SetTimelineAreaStop(Stop);
}

QString RemoveIncompleteExportFile(const QString& FileName) {
  if (FileName.isEmpty() || !QFileInfo::exists(FileName)) return QString();
  // A failed removal is reported too, so the caller has a text to show in both cases.
  const QString text = (QFile::remove(FileName) ? QStringLiteral("Incomplete file removed: ")
                                                : QStringLiteral("Incomplete file could not be removed: ")) +
                       FileName;
  LogEntry(text);
  return text;
}

QWidget* MakeExportScrollingSettings(QWidget* Panel) {
  // Panel must not have a layout yet, as Qt does not install a second one.
  auto* layout = new QVBoxLayout(Panel);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* scroll = new QScrollArea(Panel);
  // FitExportDialogToScreen finds the scroll area by this name; without a match it uses the form's
  // plain size hint.
  scroll->setObjectName(QStringLiteral("ScrollBox_Settings"));
  // Lets the inner widget grow with the scroll area instead of keeping its own size.
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  auto* inner = new QWidget(scroll);
  inner->setObjectName(QStringLiteral("Panel_Settings"));
  scroll->setWidget(inner);
  layout->addWidget(scroll);
  return inner;
}

void FitExportDialogToScreen(QWidget* Form) {
  QScreen* screen = Form->screen() ? Form->screen() : QGuiApplication::primaryScreen();
  if (!screen) return;
  const QRect area = screen->availableGeometry();
  // The settings' full size where it fits; the window manager's frame comes on top.
  auto* scroll = Form->findChild<QScrollArea*>(QStringLiteral("ScrollBox_Settings"));
  QSize want = Form->sizeHint();
  if (scroll && scroll->widget()) {
    // A scroll area's size hint is capped, so the form's hint can be too small for the settings.
    // With inner 900 x 1100 and shown 500 x 400, the form asks for 400 x 700 more.
    const QSize inner = scroll->widget()->sizeHint(), shown = scroll->sizeHint();
    want += QSize(std::max(0, inner.width() - shown.width()), std::max(0, inner.height() - shown.height()));
  }
  constexpr int kFrameWidth = 16, kFrameHeight = 48;
  // An area of 1920 x 1040 allows 1904 x 992; the floor of 200 keeps the limit positive on a tiny
  // screen.
  const QSize most(std::max(200, area.width() - kFrameWidth), std::max(200, area.height() - kFrameHeight));
  // The minimum hint is bounded as well, so it cannot push the form beyond the limit again.
  const QSize size = want.boundedTo(most).expandedTo(Form->minimumSizeHint().boundedTo(most));
  Form->resize(size);
  QPoint at = Form->pos();
  // With left 0, right 1919 and a width of 900, x may reach 1003. The inner max keeps the upper
  // bound from falling below the lower one, which std::clamp does not allow.
  at.setX(std::clamp(at.x(), area.left(), std::max(area.left(), area.right() - size.width() - kFrameWidth)));
  at.setY(std::clamp(at.y(), area.top(), std::max(area.top(), area.bottom() - size.height() - kFrameHeight)));
  Form->move(at);
}
