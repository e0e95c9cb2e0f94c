/*
 * Runs the modeless dialog for the global settings and writes its pages back. A single holder,
 * made on first use, outlives the form: Execute creates or refreshes the form from the stored
 * settings, and SetData writes it back. Set and OK call SetData directly, while other pending
 * changes wait for the idle step, which runs only for a visible form and holds back while the
 * renderer initialises. The flags for executing, setting and idling keep these paths from
 * re-entering themselves. Hooks installed at the end let other parts open the search path page and
 * ask about drives.
 */
#include "main_window/GlobalSettingsDLG.h"

#include "main_window/GlobalSettings_AppearancePage.h"
#include "main_window/GlobalSettings_AssociationsPage.h"
#include "multihead/QMT_Multihead_Editor_Frame.h"

#include "core/Global_StartupManager_State.h"
#include "core/Globale_Definitionen_Log.h"
#include "core/Globale_Definitionen_Settings.h"
#include "core/CachedFile_Manager.h"
#include "explorer/FileNotFound_DLG.h"
#include "main_window/ProjektSettingsDialog.h"
#include "main_window/SettingsDialog_Controls.h"
#include "playback/GlobalMedia_Manager_Interfaces.h"
#include "visual/LumaVISO_Manager.h"

#include <QApplication>
#include <QPushButton>
#include <QScrollArea>
#include <QDir>
#include <QShowEvent>
#include <QStorageInfo>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include <exception>
#include <utility>
#include <memory>

namespace {

const QString kSection = QStringLiteral("GlobalSettingsDialog");

// A static inside the function is built at first use, so no other static object can meet it
// unbuilt. FreeGlobalSettingsDLG empties the slot, and a later call to GlobalSettingsDLG fills it
// anew.
std::unique_ptr<TGlobalSettingsDLG>& HolderSlot() {
  static std::unique_ptr<TGlobalSettingsDLG> holder;
  return holder;
}

void DialogLog(const QString& Text) { LogEntry(Text, true, false, QStringLiteral("Global settings dialog")); }

using settingsdialog::TFlagScope;

// Accepts null, so the result of a failed findChild can be passed straight in.
QTabWidget* InnerPageControl(QWidget* Page) { return Page ? Page->findChild<QTabWidget*>() : nullptr; }

// "ActivePage" counts the pages in this order, whatever order the tabs show: stored files of
// other installations count so.
const char* const kStoredPageOrder[] = {
    "TabSheet_FileAssociations", "TabSheet_SearchPath", "TabSheet_FileCaching", "TabSheet_EditorSettings_UndoBackup",
    "TabSheet_LumaVISOSettings", "TabSheet_Sound",      "TabSheet_PCOMSettings", "TabSheet_DirectShow_Settings",
    "TabSheet_System",           "TabSheet_EditorSettings_Appearance",          "TabSheet_EditorSettings_Presenter"};

// The pages with page controls of their own whose shown page is kept: the key, the page's name.
const std::pair<QString, QString> kStoredInnerPages[] = {
    {QStringLiteral("lumaVISO_Settings_ActivePage"), QStringLiteral("TabSheet_LumaVISOSettings")},
    {QStringLiteral("Caching_ActivePage"), QStringLiteral("TabSheet_FileCaching")}};

// The stored index of the page shown, -1 for a page outside the list.
int StoredPageIndex(const QTabWidget* Pages) {
  // The page is matched by object name, not by its tab. The Sound page is stored as 5, though it
  // is tab 6 when all the pages are present.
  const QWidget* page = Pages->currentWidget();
  for (int i = 0; page && i < int(std::size(kStoredPageOrder)); ++i)
    if (page->objectName() == QLatin1String(kStoredPageOrder[i])) return i;
  return -1;
}

// The tab index of the page stored as Index, -1 when there is none.
int TabOfStoredPage(const QTabWidget* Pages, int Index) {
  // The stored number comes from a settings file and may lie outside the list, so it is checked
  // before it is used as an index.
  if (Index < 0 || Index >= int(std::size(kStoredPageOrder))) return -1;
  for (int tab = 0; tab < Pages->count(); ++tab)
    if (Pages->widget(tab)->objectName() == QLatin1String(kStoredPageOrder[Index])) return tab;
  return -1;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// the form

TForm_GlobalSettingsDLG::TForm_GlobalSettingsDLG(TGlobalSettingsDLG* Holder, QWidget* AOwner)
    : TForm_DododizeDLG(AOwner), Assigned_GlobalSettingsDLG(Holder) {
  setObjectName(QStringLiteral("Form_GlobalSettingsDLG"));
  setWindowTitle(QStringLiteral("Global settings"));
  setWindowFlag(Qt::Tool, true);
  SetStayOnTop(true);
  setMinimumSize(470, 547);
  resize(470, 657);
  auto* v = new QVBoxLayout(Panel_All_Settings);
  v->setContentsMargins(0, 0, 0, 0);
  auto* scroll = new QScrollArea(Panel_All_Settings);
  scroll->setWidgetResizable(true);
  PageControl = new QTabWidget;
  PageControl->setObjectName(QStringLiteral("PageControl"));
  scroll->setWidget(PageControl);
  v->addWidget(scroll);
  // The build methods add their tabs in whatever order they run; the loop below puts them in the
  // final order by object name.
  BuildGeneralPages();
  BuildCachingPage();
  BuildSoundPage();
  BuildScreenPage();
  BuildFiltersPage();
  BuildAppearancePage();
  BuildAssociationsPage();
  // The pages in the order the operator knows them.
  const char* order[] = {"TabSheet_FileAssociations", "TabSheet_SearchPath", "TabSheet_DirectShow_Settings", "TabSheet_FileCaching", "TabSheet_EditorSettings_UndoBackup",
                         "TabSheet_LumaVISOSettings", "TabSheet_Sound", "TabSheet_PCOMSettings", "TabSheet_System",
                         "TabSheet_EditorSettings_Presenter", "TabSheet_EditorSettings_Appearance"};
  // The tabs left of "to" are already settled, so the search starts at "to". Moving a tab in the
  // bar takes its page along.
  for (int to = 0; to < int(std::size(order)); ++to)
    for (int from = to; from < PageControl->count(); ++from)
      if (PageControl->widget(from)->objectName() == QLatin1String(order[to])) PageControl->tabBar()->moveTab(from, to);

  Panel_CANCEL->hide();
  Button_Set = new QPushButton(QStringLiteral("Set"), Panel_BottomButtons);
  Button_Set->setObjectName(QStringLiteral("Button_Set"));
  Button_Set->setToolTip(QStringLiteral("Activate changed values without leaving dialog"));
  // The cast relies on the button panel having a box layout; position 2 counts the items already
  // in it.
  static_cast<QBoxLayout*>(Panel_BottomButtons->layout())->insertWidget(2, Button_Set);
  connect(Button_Set, &QPushButton::clicked, this, [this] { Assigned_GlobalSettingsDLG->SetData(true); });
  connect(Button_OK, &QPushButton::clicked, this, [this] {
    // An edited unused-filter list waits for an apply (a rescan per keystroke would be slow):
    // OK gives it one.
    TGlobalSettingsDLG* h = Assigned_GlobalSettingsDLG;
    // With nothing pending OK only closes. A change the idle step has not yet taken must be
    // written now, because SettingsDialogs_IdleAction passes over a form that is no longer
    // visible.
    if (h->NeedsSetData() || h->UnusedFiltersChanged) h->SetData(true, true);
    close();
  });
  // On a visible form Execute reads the values again but leaves size, active page and association
  // tree alone.
  OnRefocus = [this](QObject*) { Assigned_GlobalSettingsDLG->Execute(); };
}

TForm_GlobalSettingsDLG::~TForm_GlobalSettingsDLG() = default;

void TForm_GlobalSettingsDLG::BuildAppearancePage() {
  TabSheet_EditorSettings_Appearance = new TGlobalSettingsAppearancePage(PageControl);
  PageControl->addTab(TabSheet_EditorSettings_Appearance, QStringLiteral("Theme / Appearance"));
}

void TForm_GlobalSettingsDLG::BuildAssociationsPage() {
  TabSheet_FileAssociations = new TGlobalSettingsAssociationsPage(PageControl);
  PageControl->addTab(TabSheet_FileAssociations, QStringLiteral("Associations"));
}

void TForm_GlobalSettingsDLG::showEvent(QShowEvent* Event) {
  TForm_DododizeDLG::showEvent(Event);
  Button_OK->setFocus();
}

void TForm_GlobalSettingsDLG::IdleAction(QObject* Sender, int64_t IdleTime) {
  // A nested idle call returns at once; the guard holds the flag across the early returns below.
  if (FInIdle) return;
  TFlagScope guard(FInIdle);
  TForm_DododizeDLG::IdleAction(Sender, IdleTime);
  // A negative time would wrap in the unsigned cast, -1 becoming 4294967295, so it is raised to 0
  // first.
  if (isVisible() && Frame_MultiheadEditor1) Frame_MultiheadEditor1->IdleAction(uint32_t(std::max<int64_t>(IdleTime, 0)));
  if (isVisible() && FNeedsUpdate_UpdateAudioDevicesList) {
    // Cleared before the refresh, so a request raised during it stays for the next idle step.
    FNeedsUpdate_UpdateAudioDevicesList = false;
    Button_RefreshAudioDevices->setFocus();
    DisplaySoundDevices(false);
  }
  // A re-initialising renderer would be asked to re-initialise again: pending changes wait.
  TLumaVISOManager* m = GlobalLumaVISOManager.load();
  TQMT_D3D_Renderer* r = m ? m->Renderer() : nullptr;
  // Only this idle path waits; Set and OK call SetData without this test. Without a renderer there
  // is nothing to wait for and the changes are applied.
  if (r && (r->GetRenderer_Initializing() || (m->Enabled() && r->FNeedsTo_Initialize.load()))) return;
  Assigned_GlobalSettingsDLG->SetData(false);
  // The device list follows the applied settings, so it waits while a change is still pending. It
  // is redrawn on either request flag or when the renderer has moved to another adapter; only the
  // display flag asks for a new enumeration.
  if (r && !Assigned_GlobalSettingsDLG->NeedsSetData() &&
      (FNeeds_DisplayLumaVISODevices || FNeeds_CheckLumaVISODevices || r->FDXGI_AdapterIndex_Device != FLastAdapterIndex)) {
    const bool enumerate = FNeeds_DisplayLumaVISODevices;
    FNeeds_DisplayLumaVISODevices = FNeeds_CheckLumaVISODevices = false;
    try {
      DisplayLumaVISODevices(enumerate);
    } catch (const std::exception& E) {
      DialogLog(QStringLiteral("Global settings dialog: Reading Screen settings exception: ") + QString::fromUtf8(E.what()));
    }
    // Updated after a failed display too, so an exception is not repeated at every idle step for
    // the same adapter.
    FLastAdapterIndex = r->FDXGI_AdapterIndex_Device;
  }
}

// ---------------------------------------------------------------------------------------
// holder

TGlobalSettingsDLG::TGlobalSettingsDLG() = default;
// The form may already have been deleted by its owner; the guarded pointer is then null and the
// delete does nothing.
TGlobalSettingsDLG::~TGlobalSettingsDLG() { delete Form_GlobalSettingsDLG.data(); }

// Opens the dialog or refreshes the one already open, without waiting for it to close; the result
// is false on every path. A non-empty name selects that page and takes precedence over the stored
// one.
bool TGlobalSettingsDLG::Execute(const QString& Name_TabSheetToShow, bool FirstStart, QWidget* Owner) {
  if (FExecuting || ProgramNotRunning.load() || ProgramClosing.load()) return false;
  // Activating the window at the end may bring the call back through OnRefocus; the flag makes
  // such a nested call return at once.
  TFlagScope guard(FExecuting);
  FSelectName_Rekursion = false;
  ForceNeedsSetData();
  // True at the first call and again whenever an owner has deleted the form along with itself.
  if (!Form_GlobalSettingsDLG) {
    if (!Owner) Owner = QApplication::activeWindow();
    Form_GlobalSettingsDLG = new TForm_GlobalSettingsDLG(this, Owner);
  }
  TForm_GlobalSettingsDLG* f = Form_GlobalSettingsDLG;
  for (bool& refresh : f->Refresh_Cache) refresh = true;
  // Taken before the form is shown. It separates a fresh opening, which restores size and pages,
  // from a refresh of an open dialog.
  const bool showing = f->isVisible();
  try {
    if (!showing) {
      if (FirstStart) f->setWindowTitle(f->windowTitle() + QStringLiteral("  -> First start, please check all settings..."));
      f->resize(GlobalSettings_ReadInteger(kSection, QStringLiteral("Width"), f->width()),
                GlobalSettings_ReadInteger(kSection, QStringLiteral("Height"), f->height()));
    }
    // Hidden before the stored page is restored: a stored 6 names this page, fails the visibility
    // test below and leaves the current page in place.
    f->PageControl->setTabVisible(f->PageControl->indexOf(f->TabSheet_PCOMSettings), false);
    try {
      if (!Name_TabSheetToShow.isEmpty()) {
        f->BringTabSheetToFront(Name_TabSheetToShow);
      } else if (!showing) {
        const int page = TabOfStoredPage(f->PageControl, GlobalSettings_ReadInteger(kSection, QStringLiteral("ActivePage"), 0));
        if (page >= 0 && f->PageControl->isTabVisible(page))
          f->PageControl->setCurrentIndex(page);
        for (const auto& [key, name] : kStoredInnerPages)
          if (QTabWidget* inner = InnerPageControl(f->PageControl->findChild<QWidget*>(name))) {
            // A missing key falls back to the page already shown, and an index beyond the pages
            // present is ignored.
            const int at = GlobalSettings_ReadInteger(kSection, key, inner->currentIndex());
            if (at >= 0 && at < inner->count()) inner->setCurrentIndex(at);
          }
      }
    } catch (const std::exception& E) {
      DialogLog(QStringLiteral("Global settings dialog: Restore Tabsheets exception: ") + QString::fromUtf8(E.what()));
    }
    if (!showing) f->TabSheet_FileAssociations->BuildTree(OpenableFileTypes);
    f->FillGeneralPages(!showing);
    f->DisplayFilters(false);
    // Filling the list is no edit by the operator, so the flag is reset after DisplayFilters.
    UnusedFiltersChanged = false;
    f->FillSoundPage();
    // Caught on its own, so a failure in reading the screen settings does not keep the colour
    // management and data source pages from being filled.
    try {
      f->FillScreenPages();
    } catch (const std::exception& E) {
      DialogLog(QStringLiteral("Global settings dialog: Reading Screen settings exception: ") + QString::fromUtf8(E.what()));
    }
    f->DisplayColorManagement();
    f->FillAudioGraphicDataSources();
  } catch (const std::exception& E) {
    DialogLog(QStringLiteral("Global settings dialog: Read settings exception: ") + QString::fromUtf8(E.what()));
  }
  if (!showing) f->show();
  f->CachingPageShown();
  f->raise();
  f->activateWindow();
  return false;
}

// Writes the pages back if a change is pending or Force is set. Without a form nothing is written,
// though Force leaves the request pending. A call from within a running pass returns without
// starting another.
void TGlobalSettingsDLG::SetData(bool Force, bool BelongsToOK) {
  if (Force) FNeedsSetData = true;
  TForm_GlobalSettingsDLG* f = Form_GlobalSettingsDLG;
  if (!FNeedsSetData || FSettingData || !f) return;
  // The destructor resets both flags on normal exit and after an exception. A failing pass is
  // therefore not repeated at every idle step, and changes flagged by the writing itself do not
  // start another pass.
  struct TDone {
    TGlobalSettingsDLG& H;
    ~TDone() {
      H.FNeedsSetData = false;
      H.FSettingData = false;
    }
  } done{*this};
  FSettingData = true;
  try {
    f->WriteGeneralPages_BeforeAudio();
    f->TabSheet_FileAssociations->ApplyAssociations();
    if (UnusedFiltersChanged) {
      // Cleared before the rescan, so a rescan that throws is not tried again until the list is
      // edited once more.
      UnusedFiltersChanged = false;
      f->DisplayFilters(true, BelongsToOK);
    }
    f->BindDevicesToLists();
    f->WriteScreenPages_BeforeSystem(BelongsToOK);
    f->WriteGeneralPages_System();
    f->WriteScreenPages_AfterSystem();
    // Without the Screen or Caching page the stored index is written back unchanged.
    GlobalSettings_WriteInteger(kSection, QStringLiteral("Width"), f->width());
    GlobalSettings_WriteInteger(kSection, QStringLiteral("Height"), f->height());
    const int page = StoredPageIndex(f->PageControl);
    // A page outside kStoredPageOrder gives -1, which must not reach the file; the number already
    // stored is written again instead.
    GlobalSettings_WriteInteger(kSection, QStringLiteral("ActivePage"),
                                page >= 0 ? page : GlobalSettings_ReadInteger(kSection, QStringLiteral("ActivePage"), 0));
    for (const auto& [key, name] : kStoredInnerPages) {
      QTabWidget* inner = InnerPageControl(f->PageControl->findChild<QWidget*>(name));
      GlobalSettings_WriteInteger(kSection, key, inner ? inner->currentIndex() : GlobalSettings_ReadInteger(kSection, key, 0));
    }
    // Counts only passes that got this far; one ended by an exception is not included.
    ++FAppliedCount;
  } catch (const std::exception& E) {
    DialogLog(QStringLiteral("Global settings dialog: Set settings exception: ") + QString::fromUtf8(E.what()));
  }
}

TGlobalSettingsDLG* GlobalSettingsDLG() {
  auto& holder = HolderSlot();
  if (!holder) holder = std::make_unique<TGlobalSettingsDLG>();
  return holder.get();
}

void FreeGlobalSettingsDLG() { HolderSlot().reset(); }

namespace {

// Drive type and description of a mount root for the caches and the waveform data sources.
class TMountDriveInfo final : public IGMM_DriveInfo {
 public:
  int32_t GetDriveType(const QString& DriveRoot) override {
    const QStorageInfo info(DriveRoot);
    // QStorageInfo describes the volume that contains a path. For /mnt/usb with nothing mounted
    // there it reports the root /, which differs from the path asked for, so the drive counts as
    // absent. cleanPath makes /mnt/usb/ and /mnt/usb equal.
    if (!info.isValid() || !info.isReady() || QDir::cleanPath(info.rootPath()) != QDir::cleanPath(DriveRoot))
      return DRIVE_NO_ROOT_DIR;
    const QByteArray fs = info.fileSystemType().toLower();
    if (fs == "iso9660" || fs == "udf") return DRIVE_CDROM;
    if (fs == "tmpfs" || fs == "ramfs") return DRIVE_RAMDISK;
    // The prefix test takes in nfs4 as well as nfs.
    if (fs.startsWith("nfs") || fs == "cifs" || fs == "smb3" || fs.startsWith("fuse.sshfs")) return DRIVE_REMOTE;
    // The fallback for every other file system, so a plugged-in stick with an ordinary one counts
    // as fixed.
    return DRIVE_FIXED;
  }
  QString GetDriveDescription(const QString& DriveRoot, bool WithName) override {
    if (DriveRoot.isEmpty()) return {};
    const QStorageInfo info(DriveRoot);
    if (GetDriveType(DriveRoot) == DRIVE_NO_ROOT_DIR) return DriveRoot + QStringLiteral(" [not existing]");
    const QString kind = GetDriveType(DriveRoot) == DRIVE_CDROM ? QStringLiteral("CD drive")
                                                                : QString::fromLatin1(info.fileSystemType());
    // displayName falls back to the root path when a volume has no name, and that would only
    // repeat the path. An ext4 volume named Data at /mnt/data gives "/mnt/data [ext4] Data".
    const QString name = WithName && !info.displayName().isEmpty() && info.displayName() != info.rootPath()
                             ? QLatin1Char(' ') + info.displayName()
                             : QString();
    return DriveRoot + QStringLiteral(" [") + kind + QLatin1Char(']') + name;
  }
};
// The hook keeps a pointer to this object, so it has static lifetime and is not tied to a dialog.
TMountDriveInfo g_MountDriveInfo;

}  // namespace

void InstallSettingsDialogsHooks() {
  SetGMMDriveInfoHook(&g_MountDriveInfo);
  SetEditSearchPathHook([] { GlobalSettingsDLG()->Execute(QStringLiteral("TabSheet_SearchPath")); });
}

void RemoveSettingsDialogsHooks() {
  // The hooks go first: a search path request arriving after the dialogs are freed would create
  // the holder again.
  SetEditSearchPathHook(nullptr);
  SetGMMDriveInfoHook(nullptr);
  FreeGlobalSettingsDLG();
  FreeProjektSettingsDialog();
}

// Has to be called regularly while a dialog is open, since changes made without Set or OK are
// applied only from here. The form pointers are null until a dialog has been opened, which the
// conditions allow for.
void SettingsDialogs_IdleAction(int64_t IdleTime) {
  if (TForm_ProjektSettingsDialog* p = ProjektSettingsDialog()->Form_ProjektSettingsDialog; p && p->isVisible())
    p->IdleAction(p, IdleTime);
  if (TForm_GlobalSettingsDLG* g = GlobalSettingsDLG()->Form_GlobalSettingsDLG; g && g->isVisible())
    g->IdleAction(g, IdleTime);
}
