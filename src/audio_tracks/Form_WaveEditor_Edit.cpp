// The wave editor's edit commands: copy and cut into the clipboard file, the three pastes at the
// locator, silence and delete of the area. They change the file on disk without undo, so every
// question's count-down answers No or Cancel.
#include "audio/WaveDatei.h"
#include "audio_tracks/Form_WaveEditor.h"
#include "audio_tracks/WaveEdit_Dialogs.h"
#include "audio_tracks/WaveEditControl.h"
#include "core/Globale_Definitionen_Text.h"
#include "platform/Win32_Types.h"
#include "ui/ORVDialogMessage.h"

#include <QFileInfo>

#include <limits>

namespace {

constexpr int32_t kQuestionMs = 20000;

// The end is the largest int32, so the redraw reaches the file's end whatever length the edit has
// left it with.
void RedrawAll(TWaveEditControl* C) { C->Neuzeichnen(0, std::numeric_limits<int32_t>::max()); }

}  // namespace

// Checks only that a clipboard file exists. Whether its format fits is decided in Paste.
bool TFormWaveEditor::CanPaste() {
  TWaveEditControl* c = AssignedWaveEditControl();
  return c && c->WaveDatei() && FileExistsEx(GetWaveClipboardFileName());
}

// Returns false without touching a file when no wave file is open or no area is marked. Otherwise
// the result is that of the file operation.
bool TFormWaveEditor::CopyOrCut(bool Cut) {
  TWaveEditControl* c = AssignedWaveEditControl();
  TWaveDatei* d = c ? c->WaveDatei() : nullptr;
  if (!d || !c->HasArea()) return false;
  const QString clip = GetWaveClipboardFileName();
  const QString edited = c->DateiName();
  // The copy replaces the clipboard file: a sheet showing it goes and comes back.
  const bool wasOpen = IsSheet_Open(clip);
  if (wasOpen) {
    HaltDevices();
    Sheet_Close(clip);
    Verbinde();
    // The closed sheet may have owned the control and file held so far, so both are fetched again.
    // The area limits are read only after this, from the control that is really edited.
    c = AssignedWaveEditControl();
    d = c ? c->WaveDatei() : nullptr;
    if (!d) return false;
  }
  HaltDevices();
  const int32_t s = c->MarkedSampleStart(), e = c->MarkedSampleStop();
  const bool ok = Cut ? d->MoveSamplesToNewFile(s, e, clip) : d->CopySamplesToNewFile(s, e, clip);
  // A plain copy leaves the edited file as it was, so only a cut needs the redraw.
  if (Cut && ok) RedrawAll(c);
  if (wasOpen) {
    Sheet_Open(clip);
    // Reopening the clipboard's sheet must not leave it selected: the edited file is selected
    // again before Verbinde runs.
    SelectDatei(edited);
    Verbinde();
  } else {
    Verbinde();
  }
  Enable_Controls();
  return ok;
}

void TFormWaveEditor::Menu_CopyClick() { CopyOrCut(false); }

void TFormWaveEditor::Menu_CutClick() { CopyOrCut(true); }

// Kind is 0 for insert, 1 for overwrite and 2 for mix in. It also indexes kTexts, so no other
// value may be passed. Returns the count reported by the file operation, or 0 when the format
// differs or the question is not answered with Yes.
int32_t TFormWaveEditor::Paste(int32_t Kind) {
  TWaveEditControl* c = AssignedWaveEditControl();
  TWaveDatei* d = c ? c->WaveDatei() : nullptr;
  const QString clip = GetWaveClipboardFileName();
  if (!d || !d->HasSameWaveFormat(clip)) return 0;
  static const char* const kTexts[] = {"Pasting clipboard-data to locator position.",
                                       "Overwriting wave-data at locator position with clipboard-data.",
                                       "Mixing in clipboard-data at locator position."};
  const int32_t answer =
      TORVDialogWithTimeOut::MessageBox(QString::fromLatin1(kTexts[Kind]), QStringLiteral("Are you sure ?"),
                                        MB_YESNO | MB_ICONQUESTION, kQuestionMs, true);
  if (answer != IDYES) return 0;
  HaltDevices();
  const int32_t l = c->Locator();
  // The old area is collapsed onto the locator first. After the paste its end moves on by the
  // pasted count, so the new material is marked: locator 1000 and 500 samples give the area 1000
  // to 1500.
  c->SetMarkedSampleStart(l);
  c->SetMarkedSampleStop(l);
  const int32_t n = Kind == 0 ? d->InsertWaveFile(l, clip) : Kind == 1 ? d->ReplaceByWaveFile(l, clip)
                                                                       : d->MixInWaveFile(l, clip);
  // The sum is made in 64 bits and limited: 2147483000 + 1000 would exceed the int32 maximum of
  // 2147483647 and turn negative.
  c->SetMarkedSampleStop(int32_t(std::min<int64_t>(int64_t(l) + n, std::numeric_limits<int32_t>::max())));
  if (Kind == 0) c->Neuzeichnen(0, c->FileLength());
  else RedrawAll(c);
  c->SetSamplePos_links(c->SamplePos_links() + 1);
  c->SetSampleBereich(c->SampleBereich() + 1);
  Verbinde();
  return n;
}

void TFormWaveEditor::Menu_InsertClick() { Paste(0); }

void TFormWaveEditor::Menu_PasteMergeIn_OverwriteOldSamplesClick() { Paste(1); }

void TFormWaveEditor::Menu_PasteMixInClick() { Paste(2); }

void TFormWaveEditor::Menu_AreaSilentClick() {
  TWaveEditControl* c = AssignedWaveEditControl();
  TWaveDatei* d = c ? c->WaveDatei() : nullptr;
  if (!d || !c->HasArea()) return;
  if (TORVDialogWithTimeOut::MessageBox(QStringLiteral("Overwriting WAVE data in marked area with silence"),
                                        QStringLiteral("Are you sure?"), MB_OKCANCEL | MB_ICONEXCLAMATION, kQuestionMs,
                                        true) != IDOK)
    return;
  HaltDevices();
  // The view is redrawn only when the file reports success.
  if (d->SilentSamples(c->MarkedSampleStart(), c->MarkedSampleStop())) {
    RedrawAll(c);
    c->update();
  }
  // Runs after a failed operation too: in these commands each HaltDevices is followed by a
  // Verbinde.
  Verbinde();
}

void TFormWaveEditor::Menu_AreaDeleteClick() {
  TWaveEditControl* c = AssignedWaveEditControl();
  TWaveDatei* d = c ? c->WaveDatei() : nullptr;
  if (!d || !c->HasArea()) return;
  if (TORVDialogWithTimeOut::MessageBox(QStringLiteral("Deleting WAVE data in marked area"),
                                        QStringLiteral("Are you sure?"), MB_OKCANCEL | MB_ICONEXCLAMATION, kQuestionMs,
                                        true) != IDOK)
    return;
  HaltDevices();
  const int32_t s = c->MarkedSampleStart();
  if (d->DeleteSamples(s, c->MarkedSampleStop())) {
    // The deleted samples are gone, so the area collapses to its start and the locator goes to the
    // seam. The start was saved in s before the file changed.
    c->SetMarkedSampleStop(s);
    c->SetLocator(s);
    c->SetSampleBereich(c->SampleBereich() + 1);
    RedrawAll(c);
    c->update();
  }
  Verbinde();
}

void TFormWaveEditor::Menu_AreaNormalizeClick() {
  TWaveEditControl* c = AssignedWaveEditControl();
  TWaveDatei* d = c ? c->WaveDatei() : nullptr;
  if (!d || !c->HasArea()) return;
  TNormalizeSettingsDialog& settings = NormalizeSettingsDialog();
  // No further question follows: leaving the settings dialog without accepting it is the way to
  // keep the file unchanged.
  if (!settings.Execute()) return;
  HaltDevices();
  int32_t pos = c->Locator();
  d->NormalizeSamples(c->MarkedSampleStart(), c->MarkedSampleStop(), settings.SelectedValue, settings.MaxValueSelected,
                      pos);
  // The locator is set from pos after the call, so it follows any change NormalizeSamples makes to
  // that variable.
  c->SetLocator(pos);
  RedrawAll(c);
  Verbinde();
}

void TFormWaveEditor::Menu_AreaFadeClick() {
  TWaveEditControl* c = AssignedWaveEditControl();
  TWaveDatei* d = c ? c->WaveDatei() : nullptr;
  if (!d || !c->HasArea()) return;
  TFadeSettingsDialog& settings = FadeSettingsDialog();
  // As with normalizing, the dialog itself is the confirmation, and devices are halted only once
  // it is accepted.
  if (!settings.Execute()) return;
  HaltDevices();
  d->FadeSamples(c->MarkedSampleStart(), c->MarkedSampleStop(), settings.FromPromille, settings.ToPromille);
  RedrawAll(c);
  Verbinde();
}
