/*
 * Shows and applies the project settings in one reusable, non-modal window. A holder created on
 * first use keeps the remembered tab positions and creates the form at its first Execute. The
 * form's Execute takes a working copy of the given settings and fills the pages from them; it runs
 * again when the dialog regains focus or, from idle time, when another project becomes active.
 * ApplySettings goes the other way: it validates, writes the pages into the settings, activates
 * them and then updates the project. Settings file access happens under the global settings lock.
 */
#include "main_window/ProjektSettingsDialog.h"

#include "core/Globale_Definitionen_Log.h"
#include "core/Globale_Definitionen_Settings.h"
#include "explorer/ProjectInformation.h"
#include "main_window/MehrspurEditor_Projekte.h"
#include "platform/Win32_Types.h"
#include "playback/GlobalMedia_Manager.h"
#include "playback/GlobalMedia_Manager_Interfaces.h"
#include "playback/GlobalMedia_Manager_Settings.h"
#include "project/CommandList_Manager_Store.h"
#include "project/MehrSpurProjekt.h"
#include "timeline/MehrSpur_Component.h"
#include "ui/ORVDialogMessage.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTabWidget>
#include <QVBoxLayout>

#include <mutex>

namespace {

const QString kSection = QStringLiteral("CFG_ProjectSettingsDialog");

// A function-local static, so the slot exists from its first use and FreeProjektSettingsDialog can
// empty it.
std::unique_ptr<TProjektSettingsDialog>& HolderSlot() {
  static std::unique_ptr<TProjektSettingsDialog> holder;
  return holder;
}

// Gives 0, the first tab, when there is no settings file or the key is missing.
int32_t ReadIndex(const QString& Key) {
  std::scoped_lock lock(GlobalSettingsLock());
  TQMTIniFile* ini = GetGlobalSettingsFile();
  return ini ? ini->ReadInteger(kSection, Key, 0) : 0;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// holder

TProjektSettingsDialog::TProjektSettingsDialog() {
  // Read once per holder; from then on the values in memory count, and WriteIndices stores them.
  Index_SettingsPage = ReadIndex(QStringLiteral("Index_SettingsPage"));
  Index_DefaultsPage = ReadIndex(QStringLiteral("Index_DefaultsPage"));
  Index_InformationPage = ReadIndex(QStringLiteral("Index_InformationPage"));
  Index_ScreenPage = ReadIndex(QStringLiteral("Index_ScreenPage"));
}

// The form may already be gone together with its owner window; the pointer is then null and the
// delete does nothing.
TProjektSettingsDialog::~TProjektSettingsDialog() { delete Form_ProjektSettingsDialog.data(); }

void TProjektSettingsDialog::WriteIndices() const {
  std::scoped_lock lock(GlobalSettingsLock());
  TQMTIniFile* ini = GetGlobalSettingsFile();
  // Without a settings file the positions last only as long as the holder.
  if (!ini) return;
  ini->WriteInteger(kSection, QStringLiteral("Index_SettingsPage"), Index_SettingsPage);
  ini->WriteInteger(kSection, QStringLiteral("Index_DefaultsPage"), Index_DefaultsPage);
  ini->WriteInteger(kSection, QStringLiteral("Index_InformationPage"), Index_InformationPage);
  ini->WriteInteger(kSection, QStringLiteral("Index_ScreenPage"), Index_ScreenPage);
}

// The window is only shown, not waited for, so the caller gets control back before the user has
// set anything. The result is false in either case and does not tell whether settings were
// applied.
bool TProjektSettingsDialog::Execute(TProjektSettingsClass* S, const QString& FrontPage, QWidget* Owner) {
  if (!S) return false;
  if (!Form_ProjektSettingsDialog) {
    // Owner matters only when the form is created; later calls reuse the form with its first
    // owner.
    if (!Owner) Owner = QApplication::activeWindow();
    Form_ProjektSettingsDialog = new TForm_ProjektSettingsDialog(this, Owner);
  }
  Form_ProjektSettingsDialog->Execute(S, FrontPage);
  return false;
}

TProjektSettingsDialog* ProjektSettingsDialog() {
  auto& holder = HolderSlot();
  // Also creates a new holder after FreeProjektSettingsDialog, which then reads the positions from
  // the settings file again.
  if (!holder) holder = std::make_unique<TProjektSettingsDialog>();
  return holder.get();
}

// Destroys the form too, through the holder's destructor.
void FreeProjektSettingsDialog() { HolderSlot().reset(); }

TProjektSettingsClass* ActiveTimelineProjektSettings() {
  TMehrspurEditorProjekte* tabs = TMehrspurEditorProjekte::Current();
  TMehrSpurControl* timeline = tabs ? tabs->AssignedMehrSpurControl() : nullptr;
  // Null without an active timeline, and also when its settings object is of another class.
  return timeline ? dynamic_cast<TProjektSettingsClass*>(timeline->FProjektSettings.get()) : nullptr;
}

// ---------------------------------------------------------------------------------------
// the form

TForm_ProjektSettingsDialog::TForm_ProjektSettingsDialog(TProjektSettingsDialog* Holder, QWidget* AOwner)
    : TFormORVDialog(AOwner), AssignedProjektSettingsDialog(Holder),
      FIProjectSettings(std::make_unique<TProjektSettingsClass>()) {
  setObjectName(QStringLiteral("Form_ProjektSettingsDialog"));
  setWindowFlag(Qt::Tool, true);
  SetStayOnTop(true);
  setMinimumSize(445, 505);
  auto* v = new QVBoxLayout(this);
  PageControl_Main = new QTabWidget(this);
  PageControl_Main->setObjectName(QStringLiteral("PageControl_Main"));
  v->addWidget(PageControl_Main, 1);
  // Index_SettingsPage remembers a tab by position, so adding or moving a page in this sequence
  // changes which tab a stored number opens.
  BuildScreenPage();
  BuildClockPage();
  BuildSoundPage();
  BuildDefaultsPage();
  auto* net = new QWidget;
  net->setObjectName(QStringLiteral("TabSheet_ORVNET"));
  {
    auto* l = new QVBoxLayout(net);
    auto* box = new QGroupBox(QStringLiteral("ORV-NET Client"), net);
    auto* bl = new QHBoxLayout(box);
    CheckBox_DownloadOnlyLocalHeads = new QCheckBox(QStringLiteral("Download only files used in local head(s)"), box);
    auto* def = new QPushButton(QStringLiteral("Def."), box);
    // Puts the box back to unchecked and touches nothing else.
    connect(def, &QPushButton::clicked, this, [this] { CheckBox_DownloadOnlyLocalHeads->setChecked(false); });
    bl->addWidget(CheckBox_DownloadOnlyLocalHeads);
    bl->addWidget(def);
    l->addWidget(box);
    l->addStretch(1);
  }
  PageControl_Main->addTab(net, QStringLiteral("ORV-NET"));
  BuildHiddenPages();
  auto* info = new QWidget;
  info->setObjectName(QStringLiteral("TabSheet_Information"));
  {
    auto* l = new QVBoxLayout(info);
    Frame_ProjectInformation = new TFrame_ProjectInformation(info);
    l->addWidget(Frame_ProjectInformation);
  }
  PageControl_Main->addTab(info, QStringLiteral("Information"));

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(new TFrame_TransparencyControl(this), 1);
  Button_Set = new QPushButton(QStringLiteral("Set"), this);
  Button_OK = new QPushButton(QStringLiteral("OK"), this);
  Button_OK->setDefault(true);
  buttons->addWidget(Button_Set);
  buttons->addWidget(Button_OK);
  v->addLayout(buttons);
  connect(Button_Set, &QPushButton::clicked, this, [this] { ApplySettings(); });
  // The dialog stays open when the settings were refused, so the entry can be corrected.
  connect(Button_OK, &QPushButton::clicked, this, [this] {
    if (ApplySettings()) close();
  });
  // Coming back to the dialog reloads it from the active timeline's settings.
  OnRefocus = [this](QObject*) { DialogRefocused(); };
  resize(520, 600);
}

TForm_ProjektSettingsDialog::~TForm_ProjektSettingsDialog() = default;

void TForm_ProjektSettingsDialog::showEvent(QShowEvent* Event) {
  TFormORVDialog::showEvent(Event);
  // Every showing starts on OK rather than in whichever field had the focus before.
  Button_OK->setFocus();
}

void TForm_ProjektSettingsDialog::Execute(TProjektSettingsClass* S, const QString& FrontPage) {
  TGlobalMediaManager* gmm = GlobalMediaManager.load();
  TProjektSettingsDialog* holder = AssignedProjektSettingsDialog;
  const bool firstShow = !FShownOnce;
  FShownOnce = true;
  // Stays false while the pages are being filled and turns true once they hold the values of S.
  Executing = false;
  FAssignedProjektSettings = S;
  // The working copy is what ApplySettings later compares with S and takes the length and the
  // hidden records from.
  FIProjectSettings->CopyDataFrom(*S);
  TMehrspurEditorProjekte* tabs = TMehrspurEditorProjekte::Current();
  FIMehrSpurProject = tabs ? tabs->ActiveProjekt() : nullptr;
  // The output devices are switched off while the dialog loads, and the last line restores the
  // state saved here. A return added in between would leave them off.
  mOutputDevicesEnabled = gmm ? gmm->OutputDevicesEnabled() : false;
  if (gmm) gmm->SetOutputDevicesEnabled(false);

  // A reload without FrontPage keeps the tabs the user is on; the stored positions are used at the
  // first showing or when a page is asked for.
  if (firstShow || !FrontPage.isEmpty()) {
    // The stored number may not fit the present tabs: with 7 tabs, 9 becomes 6 and -1 becomes 0.
    PageControl_Main->setCurrentIndex(std::clamp(holder->Index_SettingsPage, 0, PageControl_Main->count() - 1));
    // FrontPage needs to be only a part of the caption, in matching case: "Inform" finds
    // "Information". The loop does not stop at a hit, so the last matching tab wins.
    if (!FrontPage.isEmpty())
      for (int i = 0; i < PageControl_Main->count(); ++i)
        if (PageControl_Main->isTabVisible(i) && PageControl_Main->tabText(i).contains(FrontPage))
          PageControl_Main->setCurrentIndex(i);
    if (Frame_ProjectInformation->PageControl)
      Frame_ProjectInformation->PageControl->setCurrentIndex(holder->Index_InformationPage);
    PageControl_Screen->setCurrentIndex(holder->Index_ScreenPage);
  }
  // Looked up by page and not by number, so the right tabs are hidden wherever they stand.
  PageControl_Main->setTabVisible(PageControl_Main->indexOf(TabSheet_DAVE), false);
  PageControl_Main->setTabVisible(PageControl_Main->indexOf(TabSheet_DMX), false);
  const QString file = FIMehrSpurProject ? QFileInfo(FIMehrSpurProject->GetProjektDateiName()).fileName() : QString();
  setWindowTitle(QStringLiteral("Project settings [") + file + QLatin1Char(']'));

  // The project's own length replaces the copied one, because ApplySettings writes the working
  // copy's length back.
  if (FIMehrSpurProject) FIProjectSettings->ProjectLength = FIMehrSpurProject->ProjektLength();
  // Without the media manager there is no time format, and the plain number is shown.
  Edit_ProjectLength->setText(gmm ? gmm->PositionToTimeStr(S->ProjectLength, false) : QString::number(S->ProjectLength));

  FillScreenPage(*S);
  FillClockPage(*S);
  FillSoundPage(*S);
  FillDefaultsPage(*S);
  // Missing device settings show as an unchecked box.
  CheckBox_DownloadOnlyLocalHeads->setChecked(S->LumaVISOManagerSettings().GlobalDeviceSettings &&
                                              S->LumaVISOManagerSettings().GlobalDeviceSettings->FDownloadOnlyFilesUsedInLocalHeads);
  if (FIMehrSpurProject) Frame_ProjectInformation->Fill(FIMehrSpurProject);
  Executing = true;
  // A reload finds the window already visible and only brings it to the front.
  if (!isVisible()) show();
  raise();
  activateWindow();
  if (gmm) gmm->SetOutputDevicesEnabled(mOutputDevicesEnabled);
}

void TForm_ProjektSettingsDialog::DialogRefocused() {
  // The empty page name keeps the current tab. With no active timeline settings the dialog keeps
  // its present content.
  if (TProjektSettingsClass* S = ActiveTimelineProjektSettings()) Execute(S, {});
}

void TForm_ProjektSettingsDialog::IdleAction(QObject* Sender, int64_t IdleTime) {
  TFormORVDialog::IdleAction(Sender, IdleTime);
  // Limits the project check to once per 100 units of IdleTime: after a check at 250 the next one
  // comes at 351 or later.
  if (isVisible() && IdleTime > FNextCompareSettingsTime) {
    FNextCompareSettingsTime = IdleTime + 100;
    TMehrspurEditorProjekte* tabs = TMehrspurEditorProjekte::Current();
    TMehrSpurProjekt* active = tabs ? tabs->ActiveProjekt() : nullptr;
    // Reloads only while another window is active, so what the user is typing here is not
    // replaced, and only if the active project has really changed.
    if (!isActiveWindow() && active != FIMehrSpurProject) DialogRefocused();
  }
  const int32_t aa = CheckBox_AntialiasingProjectControlled->isChecked() ? 1 : 0;
  // The caption is set only on a change, not at every idle call.
  if (aa != FEnhancedTag) {
    FEnhancedTag = aa;
    PageControl_Screen->setTabText(PageControl_Screen->indexOf(TabSheet_Enhanced),
                                   aa ? QStringLiteral("Enhanced (AA)") : QStringLiteral("Enhanced"));
  }
}

bool TForm_ProjektSettingsDialog::ApplySettings() {
  TProjektSettingsClass* S = FAssignedProjektSettings;
  // False here or for a bad sample rate means that nothing was applied; OK then leaves the dialog
  // open.
  if (!S) return false;
  // Every parsed field is read before anything is written, so a bad one leaves S untouched.
  bool rateOk = false;
  // Surrounding blanks are accepted, so " 44100 " gives 44100; "44.1" and an empty field fail.
  const int32_t rate = Edit_SampleRate->text().trimmed().toInt(&rateOk);
  if (!rateOk) {
    const QString text = QStringLiteral("Samplerate: '") + Edit_SampleRate->text() +
                         QStringLiteral("' is not a whole number -> settings not applied");
    LogEntry(QStringLiteral("ProjectSettings: ") + text);
    TORVDialogWithTimeOut::MessageBox(text, QStringLiteral("Project settings"), MB_OK | MB_ICONERROR, 0);
    return false;
  }
  TGlobalMediaManager* gmm = GlobalMediaManager.load();
  // The mixer is stopped before S changes and is activated below.
  if (gmm && gmm->WaveMixer()) gmm->WaveMixer()->SetStatus(msStopped);
  // Has to be taken before the first write to S, as S would no longer hold the old values
  // afterwards. It decides below whether the project becomes dirty.
  const bool same = FIProjectSettings->SameDataAs(S);
  // Kept apart from S, whose length can be replaced when it is read back from the engines.
  const int64_t length = FIProjectSettings->ProjectLength;
  S->ProjectLength = length;
  WriteClockPage(*S);
  WriteSoundPage(*S, rate);
  // The hidden D-AVE and DMX records go back as the working copy holds them.
  S->PCOMManagerSettings = FIProjectSettings->PCOMManagerSettings;
  S->DMXManagerSettings = FIProjectSettings->DMXManagerSettings;
  WriteScreenPage(*S);
  WriteDefaultsPage(*S);
  // Reading back, the title refresh and the track display depend on Activate returning true. The
  // dirty flag, the length and the tab positions are handled either way.
  if (S->Activate(false)) {
    S->CopyFromGMM(true);
    if (FIMehrSpurProject) {
      if (TCommandListmanager* store = FIMehrSpurProject->CommandListManager()) store->NeedsDisplayTitel = true;
    }
    if (S->FMehrSpurControl) S->FMehrSpurControl->TracksDisplaySettings();
  }
  // A changed setting is the project's to save, also when the engines already ran with it.
  if (!same && FIMehrSpurProject) FIMehrSpurProject->SetFileDirty(true);
  // Reading back from the engines takes the project's old length; the edited one wins, within
  // what the project allows (its commands plus a minute); the project hands it back to S.
  if (FIMehrSpurProject && length != FIMehrSpurProject->ProjektLength()) FIMehrSpurProject->SetProjektLength(length);
  // The positions are remembered by Set and OK alike, but not when the dialog is closed without
  // applying.
  TProjektSettingsDialog* holder = AssignedProjektSettingsDialog;
  holder->Index_SettingsPage = PageControl_Main->currentIndex();
  holder->Index_ScreenPage = PageControl_Screen->currentIndex();
  if (Frame_ProjectInformation->PageControl)
    holder->Index_InformationPage = Frame_ProjectInformation->PageControl->currentIndex();
  holder->WriteIndices();
  return true;
}
