#pragma once
// What both export dialogs share: the screen and mixer states they change while open (saved
// when a dialog opens or takes a new engine, given back when it closes), the video size rule and
// the two audio buttons with the idle step behind them.

#include "export/Export_Run.h"
#include "ui/Form_ORVDialog.h"

#include <QSize>
#include <QString>

#include <cstdint>
#include <functional>

class IExportRunEngine;
class QComboBox;
class QLabel;
class QCheckBox;
class QGroupBox;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QWidget;
class TFormORVDialog;

struct TExportDialogTakeOver {
  // Saves wave player 0's channel mode, the stretch mode, the kept aspect ratio and whether the
  // output is enabled; then an independent back buffer of the output window's size, no kept
  // aspect ratio, the output enabled. A second call before GiveBack does nothing.
  void Take(IExportRunEngine& Engine, QSize OutputClient);
  // The saved states again and the timeline's project settings activated; with StopTransport the
  // transport stops. Unless the program is closing, frame stepping left on by a run ends, vsync is
  // as it was and the mixer takes the project's settings and the saved mode.
  void GiveBack(IExportRunEngine& Engine, bool StopTransport);
  bool TakenOver() const { return FTakenOver; }

  bool mStretchOutput = false, mKeepWindowAspectRatio = false, mScreenEnabled = false, Merker_VSyncON = true;
  int32_t Merker_AudioChannelMixingMode = 0;
  bool Merker_WaitFor_UpdatedAndWaiting_Event_SET = false;

 private:
  bool FTakenOver = false;
};

// The size the video size combo asks for: parsed (Fallback when unreadable) and, with Align,
// raised to the multiple the alignment item names (item 0: 2, 1: 4, ... 4: 32).
QSize ExportVideoSizeChoice(const QString& Text, QSize Fallback, bool Align, int AlignItem);

// The buttons beside the audio switches: the project's audio format (a click opens its settings)
// and "Stereo downmix", down while its combination is set.
struct TExportAudioButtons {
  QPushButton* SpeedButton_Audio_ProjectSettings_Infos = nullptr;
  QPushButton* SpeedButton_Audio_SetStereoDownmixing = nullptr;
};
TExportAudioButtons MakeExportAudioButtons(QWidget* Parent);
// "Set" ticked, int16 (item 1), Stereo (item 1) and the stereo downmix (item 2).
bool ExportStereoDownmixSet(const QCheckBox* Adjust, const QComboBox* SampleFormat, const QComboBox* ChannelDownMix,
                            const QComboBox* ChannelMixing);
// Ticks "Set" and selects int16, Stereo and the stereo downmix.
void SelectExportStereoDownmix(QCheckBox* Adjust, QComboBox* SampleFormat, QComboBox* ChannelDownMix, QComboBox* ChannelMixing);
// No main window calls the export dialogs' idle step, so a timer of the form does, every 100 ms.
void StartExportDialogIdle(TFormORVDialog* Form);

// The program's close was accepted (or it is shutting down): a GO ends at its next check.
bool ExportProgramClosing();

// Before the first frame the screen must have loaded what the area's start shows. Waits while
// the output is enabled and the screen is busy, showing what it waits for in Label (and in the
// log as it changes), pumping with Pump; a minute at most (then a log line), until Escape is held, or until
// the program closes. True when it waited at all.
bool WaitForExportScreen(IExportRunEngine& Engine, QLabel* Label, const std::function<void()>& Pump,
                         const std::function<bool()>& EscapeHeld);

// The settings scroll when the screen is smaller than they are, the dialog's buttons below them
// staying in view: the widget the settings go into, inside Panel.
QWidget* MakeExportScrollingSettings(QWidget* Panel);
// The dialog at most as big as the free area of its screen, and inside it.
void FitExportDialogToScreen(QWidget* Form);

// A stream's progress after a run's step: the bar in thousandths, the label "  n%       Frame: c"
// followed by Tail.
void ShowExportStepProgress(QProgressBar* Bar, QLabel* Label, float Progress, int32_t Count, const QString& Tail);

// Removes a file the run could not end (no reader opens a half-written container): logged, and
// the text for the information list returned; empty when there was no file.
QString RemoveIncompleteExportFile(const QString& FileName);

// The export area's group: From, To and Length (time texts) and the Restore box.
struct TExportAreaBox {
  QGroupBox* GroupBox_Area = nullptr;
  QLineEdit* MouseUpDownEdit_Area_From = nullptr;
  QLineEdit* MouseUpDownEdit_Area_To = nullptr;
  QLineEdit* MouseUpDownEdit_Area_Length = nullptr;
  QCheckBox* CheckBox_RestoreAreaAfterwards = nullptr;
};
TExportAreaBox MakeExportAreaBox(QWidget* Parent);
// Typing into an area edit moves the timeline's area at once (To and Length keep each other in
// step); the dialog's own area follows at its next refresh. An unreadable text counts as 0.
void ExportAreaEdited(IExportRunEngine& Engine, const TExportAreaBox& Box, QLineEdit* Edit);
// Unless an area edit has the focus: Start, Stop and Duration (100 ns) take the timeline's area,
// the whole project when none is set, and the edits show it.
void UpdateExportAreaFromTimeline(IExportRunEngine* Engine, const TExportAreaBox& Box, int64_t& Start, int64_t& Stop,
                                  int64_t& Duration);
// Closing with Restore ticked: the timeline gets back the area the dialog found at opening.
void RestoreExportArea(IExportRunEngine& Engine, const TExportAreaBox& Box, int64_t Start, int64_t Stop);

// What both dialogs answer their run alike: the break check, a dismissed form, the action label,
// the information list and the preview switch (TForm is the dialog, instantiated where its
// widgets are known).
template <class TForm>
class TExportDialogRunHost : public IExportRunHost {
 public:
  explicit TExportDialogRunHost(TForm& Form) : F(Form) {}
  bool BreakRequested() override {
    F.CheckUserBreak();
    return F.UserBreak;
  }
  bool Dismissed() override { return F.ModalResult() != mrNone; }
  void Action(const QString& Text) override { F.Label_CurrentAction->setText(Text); }
  void AddToInformation(const QString& Text) override { F.AddToInformations(Text, false); }
  bool Preview() override { return F.CheckBox_Preview->isChecked(); }

 protected:
  TForm& F;
};
