// The general pages of the global settings dialog: Search-path, Editor / Tools, System, the
// hidden D-AVE page and Presenter.

#include "main_window/GlobalSettingsDLG.h"
#include "main_window/SettingsDialog_Controls.h"

#include "core/Globale_Definitionen_Clock.h"
#include "core/Globale_Definitionen_Log.h"
#include "core/Globale_Definitionen_Setup.h"
#include "core/Globale_Definitionen_Text.h"
#include "core/SearchPath_Manager.h"
#include "main_window/Form_MehrspurEditor.h"
#include "playback/GlobalMedia_Manager.h"

#include <QAction>
#include <QCheckBox>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include <functional>

namespace {

// A double click on a spin edit sets its default.
class TDoubleClickDefault : public QObject {
 public:
  TDoubleClickDefault(QSpinBox* Box, int Default) : QObject(Box), FBox(Box), FDefault(Default) {}
  bool eventFilter(QObject* Watched, QEvent* Event) override {
    if (Event->type() == QEvent::MouseButtonDblClick) FBox->setValue(FDefault);
    return QObject::eventFilter(Watched, Event);
  }

 private:
  QSpinBox* FBox;
  int FDefault;
};

using settingsdialog::Spin;

QWidget* NewPage(QTabWidget* Control, const QString& Name, const QString& Caption) {
  auto* page = new QWidget;
  page->setObjectName(Name);
  new QVBoxLayout(page);
  Control->addTab(page, Caption);
  return page;
}

}  // namespace

void TForm_GlobalSettingsDLG::BuildGeneralPages() {
  // Search-path
  TabSheet_SearchPath = NewPage(PageControl, QStringLiteral("TabSheet_SearchPath"), QStringLiteral("Search-path"));
  {
    auto* l = static_cast<QVBoxLayout*>(TabSheet_SearchPath->layout());
    l->addWidget(new QLabel(QStringLiteral("List of directorys in which to search for files:"), TabSheet_SearchPath));
    Memo_SearchPath = new QPlainTextEdit(TabSheet_SearchPath);
    Memo_SearchPath->setLineWrapMode(QPlainTextEdit::NoWrap);
    l->addWidget(Memo_SearchPath, 1);
    Button_AddDirectory = new QPushButton(QStringLiteral("Add directory..."), TabSheet_SearchPath);
    l->addWidget(Button_AddDirectory, 0, Qt::AlignLeft);
    connect(Button_AddDirectory, &QPushButton::clicked, this, [this] {
      QFileDialog dialog(this, QStringLiteral("Select any directory to add to search-path"), ProjectsFolder,
                         QStringLiteral("Any file (*)"));
      dialog.selectFile(QStringLiteral("- not important -"));
      SetDisableStayOnTopUpdate(true);
      const bool chosen = dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty();
      SetDisableStayOnTopUpdate(false);
      if (chosen) Memo_SearchPath->appendPlainText(QFileInfo(dialog.selectedFiles().first()).absolutePath());
    });
  }

  // Editor / Tools
  TabSheet_EditorSettings_UndoBackup =
      NewPage(PageControl, QStringLiteral("TabSheet_EditorSettings_UndoBackup"), QStringLiteral("Editor / Tools"));
  {
    auto* l = static_cast<QVBoxLayout*>(TabSheet_EditorSettings_UndoBackup->layout());
    auto* undo = new QGroupBox(QStringLiteral("Edit Undo"), TabSheet_EditorSettings_UndoBackup);
    undo->setToolTip(QStringLiteral("How many undo-steps are stored (You need to re-open projects to let changes take effect)"));
    auto* uf = new QFormLayout(undo);
    SpinEdit_MaxUndo = Spin(undo, 0, 1'073'741'821, 10);
    SpinEdit_MaxUndo->setEnabled(false);
    uf->addRow(QStringLiteral("number of undo-steps to store"), SpinEdit_MaxUndo);
    l->addWidget(undo);
    auto* backup = new QGroupBox(QStringLiteral("Project backups"), TabSheet_EditorSettings_UndoBackup);
    backup->setToolTip(QStringLiteral("How many backup files are stored (You need to re-open projects to let changes take effect)"));
    auto* bf = new QFormLayout(backup);
    SpinEdit_MaxVersions = Spin(backup, 0, 9);
    bf->addRow(QStringLiteral("number of backup-versions to save (2 = default)"), SpinEdit_MaxVersions);
    l->addWidget(backup);
    CheckBox_LockToolsAtStartup = new QCheckBox(QStringLiteral("LOCKed tools-editors at startup"), TabSheet_EditorSettings_UndoBackup);
    CheckBox_LockToolsAtStartup->setToolTip(QStringLiteral(
        "Locks Editors like ORV-NET Client/Server at startup, user must unlock them before changing their settings..."));
    l->addWidget(CheckBox_LockToolsAtStartup);
    auto* units = new QGroupBox(QStringLiteral("Used TIME units"), TabSheet_EditorSettings_UndoBackup);
    auto* ul = new QVBoxLayout(units);
    const char* names[3] = {"Samples", "H:MM:SS.MS (Default)", "Milliseconds"};
    for (int i = 0; i < 3; ++i) {
      Radio_TimeUnits[i] = new QRadioButton(QString::fromLatin1(names[i]), units);
      ul->addWidget(Radio_TimeUnits[i]);
    }
    l->addWidget(units);
    l->addStretch(1);
  }

  // D-AVE: never shown; its values wait for the projector manager.
  TabSheet_PCOMSettings = NewPage(PageControl, QStringLiteral("TabSheet_PCOMSettings"), QStringLiteral("D-AVE"));
  {
    auto* f = new QFormLayout;
    Edit_AutoStandbyDelay = new QLineEdit(TabSheet_PCOMSettings);
    Edit_DeviceScanInterval = new QLineEdit(TabSheet_PCOMSettings);
    f->addRow(QStringLiteral("Delay for automatic STANDBY"), Edit_AutoStandbyDelay);
    f->addRow(QStringLiteral("Delay for automatic DEVICE-SCANNING"), Edit_DeviceScanInterval);
    static_cast<QVBoxLayout*>(TabSheet_PCOMSettings->layout())->addLayout(f);
  }

  // System
  TabSheet_System = NewPage(PageControl, QStringLiteral("TabSheet_System"), QStringLiteral("System"));
  {
    auto* l = static_cast<QVBoxLayout*>(TabSheet_System->layout());
    auto* play = new QGroupBox(QStringLiteral("Playposition update frequency"), TabSheet_System);
    play->setToolTip(QStringLiteral("Playposition (Sound-device!) update frequency in milliseconds (double-click to set to default)"));
    auto* pf = new QFormLayout(play);
    SpinEdit_UpdatePlaybackFreq = Spin(play, 0, 500);
    SpinEdit_UpdatePlaybackFreq->installEventFilter(new TDoubleClickDefault(SpinEdit_UpdatePlaybackFreq, 5));
    pf->addRow(SpinEdit_UpdatePlaybackFreq, new QLabel(QStringLiteral("ms"), play));
    l->addWidget(play);
    auto* proc = new QGroupBox(QStringLiteral("Processing update frequency"), TabSheet_System);
    proc->setToolTip(QStringLiteral("Processing update frequency in milliseconds (double-click to set to default)"));
    auto* rf = new QFormLayout(proc);
    SpinEdit_ProcessingFreq = Spin(proc, 0, 1000);
    SpinEdit_ProcessingFreq->installEventFilter(new TDoubleClickDefault(SpinEdit_ProcessingFreq, 2));
    rf->addRow(SpinEdit_ProcessingFreq, new QLabel(QStringLiteral("ms"), proc));
    l->addWidget(proc);
    auto* clock = new QGroupBox(QStringLiteral("Master Speedrate adjustment (PC-clock)"), TabSheet_System);
    auto* cf = new QFormLayout(clock);
    Edit_ClockSpeedRate = new QLineEdit(clock);
    cf->addRow(QStringLiteral("factor"), Edit_ClockSpeedRate);
    l->addWidget(clock);
    l->addStretch(1);
  }

  // Presenter
  TabSheet_EditorSettings_Presenter =
      NewPage(PageControl, QStringLiteral("TabSheet_EditorSettings_Presenter"), QStringLiteral("Presenter"));
  {
    auto* l = static_cast<QVBoxLayout*>(TabSheet_EditorSettings_Presenter->layout());
    auto* box = new QGroupBox(QStringLiteral("Presenter mode (support for Powerpoint compatible input devices)"),
                              TabSheet_EditorSettings_Presenter);
    auto* bl = new QVBoxLayout(box);
    CheckBox_PresenterMode = new QCheckBox(QStringLiteral("Presenter mode"), box);
    CheckBox_PresenterMode->setToolTip(QStringLiteral("Support for (logitech) presenter devices (uses F5/ESC for Start/Stop...)"));
    CheckBox_PresenterAlwaysToggle = new QCheckBox(QStringLiteral("Alway toggle start/pause"), box);
    bl->addWidget(CheckBox_PresenterMode);
    bl->addWidget(CheckBox_PresenterAlwaysToggle);
    l->addWidget(box);
    l->addStretch(1);
  }
}

void TForm_GlobalSettingsDLG::FillGeneralPages(bool First) {
  TGlobalMediaManager* gmm = GlobalMediaManager.load();
  if (TimeFormat >= 0 && TimeFormat < 3) Radio_TimeUnits[TimeFormat]->setChecked(true);
  if (SearchPathManager) Memo_SearchPath->setPlainText(SearchPathManager->SearchPath());
  if (First) {
    if (gmm) {
      SpinEdit_MaxUndo->setValue(gmm->GlobalSettings.MaxUndo);
      SpinEdit_MaxVersions->setValue(gmm->GlobalSettings.MaxVersions);
    }
    CheckBox_LockToolsAtStartup->setChecked(Lock_ToolsWindows_AtStartup);
    if (TFormMehrspurEditor* main = FormMehrspurEditor()) {
      CheckBox_PresenterMode->setChecked(main->PresenterMode());
      if (main->Action_Mode_PresenterModeAlwaysToggleESCF5)
        CheckBox_PresenterAlwaysToggle->setChecked(main->Action_Mode_PresenterModeAlwaysToggleESCF5->isChecked());
    }
  }
  if (gmm) {
    SpinEdit_UpdatePlaybackFreq->setValue(gmm->UpdatePlayback_FreqeqncyMS());
    SpinEdit_ProcessingFreq->setValue(gmm->QueueIdleAction_FreqeqncyMS());
  }
  // Seven decimals stay within the clock's own tolerance, so an unedited text changes nothing.
  Edit_ClockSpeedRate->setText(QString::number(GetRealtimeClockSpeedRate(), 'f', 7));
}

void TForm_GlobalSettingsDLG::WriteGeneralPages_BeforeAudio() {
  TGlobalMediaManager* gmm = GlobalMediaManager.load();
  Lock_ToolsWindows_AtStartup = CheckBox_LockToolsAtStartup->isChecked();
  if (TFormMehrspurEditor* main = FormMehrspurEditor()) {
    if (main->PresenterMode() != CheckBox_PresenterMode->isChecked()) main->SetPresenterMode(CheckBox_PresenterMode->isChecked());
    main->SetPresenterModeAlwaysToggleESCF5(CheckBox_PresenterAlwaysToggle->isChecked());
  }
  for (int i = 0; i < 3; ++i)
    if (Radio_TimeUnits[i]->isChecked()) TimeFormat = i;
  if (SearchPathManager) SearchPathManager->SetSearchPath(Memo_SearchPath->toPlainText());
  if (gmm) {
    gmm->GlobalSettings.MaxUndo = SpinEdit_MaxUndo->value();
    gmm->GlobalSettings.MaxVersions = SpinEdit_MaxVersions->value();
  }
}

void TForm_GlobalSettingsDLG::WriteGeneralPages_System() {
  TGlobalMediaManager* gmm = GlobalMediaManager.load();
  if (gmm) {
    gmm->SetUpdatePlayback_FreqeqncyMS(SpinEdit_UpdatePlaybackFreq->value());
    gmm->SetQueueIdleAction_FreqeqncyMS(SpinEdit_ProcessingFreq->value());
  }
  bool ok = false;
  const double rate = Edit_ClockSpeedRate->text().trimmed().toDouble(&ok);
  // The clock ignores a difference within float precision itself.
  SetRealtimeClockSpeedRate(ok && rate > 0 ? rate : GetRealtimeClockSpeedRate());
}
