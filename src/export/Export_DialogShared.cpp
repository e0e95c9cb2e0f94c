#include "export/Export_DialogShared.h"

#include "core/Globale_Definitionen_Clock.h"
#include "core/Globale_Definitionen_Log.h"
#include "core/Global_StartupManager_State.h"
#include "export/Export_RunEngine.h"
#include "export/Export_toAudioVideoFile_Formats.h"
#include "ui/Form_ORVDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <chrono>
#include <thread>

void TExportDialogTakeOver::Take(IExportRunEngine& Engine, QSize OutputClient) {
  if (FTakenOver) return;
  FTakenOver = true;
  Merker_AudioChannelMixingMode = Engine.ChannelModeOfPlayer0();
  mStretchOutput = Engine.StretchOutput();
  Engine.SetIndependentBackbuffer(true, OutputClient.width(), OutputClient.height());
  mKeepWindowAspectRatio = Engine.KeepAspectRatio();
  Engine.SetKeepAspectRatio(false);
  mScreenEnabled = Engine.VisualEnabled();
  Engine.SetVisualEnabled(true);
  Merker_WaitFor_UpdatedAndWaiting_Event_SET = false;
}

void TExportDialogTakeOver::GiveBack(IExportRunEngine& Engine, bool StopTransport) {
  if (!FTakenOver) return;
  FTakenOver = false;
  Engine.SetIndependentBackbuffer(false, 0, 0);
  Engine.SetStretchOutput(mStretchOutput);
  Engine.SetKeepAspectRatio(mKeepWindowAspectRatio);
  Engine.SetVisualEnabled(mScreenEnabled);
  if (StopTransport) Engine.SetTransportStatus(msStopped);
  // While the program closes, renderer and mixer may already be going.
  if (ProgramNotRunning.load()) return;
  if (Merker_WaitFor_UpdatedAndWaiting_Event_SET) {
    Merker_WaitFor_UpdatedAndWaiting_Event_SET = false;
    Engine.SetFrameStepping(false);
  }
  Engine.RestoreMixer(Merker_AudioChannelMixingMode);
}

QSize ExportVideoSizeChoice(const QString& Text, QSize Fallback, bool Align, int AlignItem) {
  const QSize size = ParseVideoSize(Text, Fallback);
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
  b.SpeedButton_Audio_SetStereoDownmixing->setCheckable(true);
  return b;
}

bool ExportStereoDownmixSet(const QCheckBox* Adjust, const QComboBox* SampleFormat, const QComboBox* ChannelDownMix,
                            const QComboBox* ChannelMixing) {
  return Adjust->isChecked() && SampleFormat->currentIndex() == 1 && ChannelDownMix->currentIndex() == 1 &&
         ChannelMixing->currentIndex() == 2;
}

void SelectExportStereoDownmix(QCheckBox* Adjust, QComboBox* SampleFormat, QComboBox* ChannelDownMix, QComboBox* ChannelMixing) {
  Adjust->setChecked(true);
  SampleFormat->setCurrentIndex(1);
  ChannelDownMix->setCurrentIndex(1);
  ChannelMixing->setCurrentIndex(2);
}

void StartExportDialogIdle(TFormORVDialog* Form) {
  auto* idle = new QTimer(Form);
  QObject::connect(idle, &QTimer::timeout, Form, [Form] { Form->IdleAction(Form, 0); });
  idle->start(100);
}

bool WaitForExportScreen(IExportRunEngine& Engine, QLabel* Label, const std::function<void()>& Pump,
                         const std::function<bool()>& EscapeHeld) {
  bool waited = false;
  const int64_t deadline = GetGlobalMSecClock() + 60000;
  for (QString busy; Engine.VisualEnabled() && !(busy = Engine.ScreenBusy()).isEmpty() && !EscapeHeld();) {
    if (GetGlobalMSecClock() > deadline) {
      LogEntry(QStringLiteral("Screen not ready after 60 s (") + busy + QStringLiteral("): exporting anyway"), true, false,
               QStringLiteral("Audio/Video export dialog"));
      break;
    }
    waited = true;
    Label->setText(busy == QLatin1String("init") ? QStringLiteral("Screen: inititializing...")
                                                 : QStringLiteral("Screen: loading objects..."));
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    Pump();
  }
  Label->setText(QStringLiteral("Screen: ready..."));
  return waited;
}
