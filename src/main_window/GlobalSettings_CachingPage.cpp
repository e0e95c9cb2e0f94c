// The Caching page of the global settings dialog: one cache frame per cache, bound when its
// page shows; a page refreshes its list on the first show after each opening only. The last
// sub-page chooses the drives on which waveform overview data is made by itself.

#include "main_window/GlobalSettingsDLG.h"

#include "audio/QMT_AudioGraphicData.h"
#include "explorer/CachedFileInfos_Manager.h"
#include "main_window/CacheFileManager_Frame.h"
#include "main_window/SettingsDialog_Controls.h"
#include "playback/GlobalMedia_Manager.h"
#include "render/objects/QMT_Bitmap.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include <QTabWidget>
#include <QTreeView>
#include <QVBoxLayout>

void TForm_GlobalSettingsDLG::BuildCachingPage() {
  TabSheet_FileCaching = new QWidget;
  TabSheet_FileCaching->setObjectName(QStringLiteral("TabSheet_FileCaching"));
  auto* v = new QVBoxLayout(TabSheet_FileCaching);
  PageControl_Caching = new QTabWidget(TabSheet_FileCaching);
  v->addWidget(PageControl_Caching);
  const char* captions[3] = {"File informations", "Screen textures", "Audio graphicdata"};
  for (int i = 0; i < 3; ++i) {
    auto* page = new QWidget;
    auto* l = new QVBoxLayout(page);
    Frame_Cache[i] = new TFrame_CacheFileManager(page);
    l->addWidget(Frame_Cache[i]);
    PageControl_Caching->addTab(page, QString::fromLatin1(captions[i]));
  }
  TabSheet_AudioGraphicDataSources = new QWidget;
  TabSheet_AudioGraphicDataSources->setObjectName(QStringLiteral("TabSheet_AudioGraphicDataSources"));
  {
    auto* l = new QVBoxLayout(TabSheet_AudioGraphicDataSources);
    l->addWidget(new QLabel(QStringLiteral("Auto create audio graphic data for checked drives"), TabSheet_AudioGraphicDataSources));
    CheckListBox_AudioGraphicDataSources = new QListWidget(TabSheet_AudioGraphicDataSources);
    CheckListBox_AudioGraphicDataSources->setToolTip(
        QStringLiteral("If a used audio-file ist stored an a selected drive, automatically start to create audi graphic data for it..."));
    l->addWidget(CheckListBox_AudioGraphicDataSources);
    auto* buttons = new QHBoxLayout;
    Button_AudioGraphicDataSources_ScanDrives = new QPushButton(QStringLiteral("Update drives list"), TabSheet_AudioGraphicDataSources);
    Button_AudioGraphicDataSources_Default = new QPushButton(QStringLiteral("Default"), TabSheet_AudioGraphicDataSources);
    buttons->addWidget(Button_AudioGraphicDataSources_ScanDrives);
    buttons->addWidget(Button_AudioGraphicDataSources_Default);
    buttons->addStretch(1);
    l->addLayout(buttons);
  }
  PageControl_Caching->addTab(TabSheet_AudioGraphicDataSources, QStringLiteral("Audio graphicdata Sources"));
  connect(CheckListBox_AudioGraphicDataSources, &QListWidget::itemChanged, this, [this] {
    if (FFillingDrives) return;
    if (TGlobalMediaManager* m = GlobalMediaManager.load()) m->AudioGraphicData_CheckListBoxToDrivesList(CheckListBox_AudioGraphicDataSources);
  });
  connect(Button_AudioGraphicDataSources_ScanDrives, &QPushButton::clicked, this, [this] {
    if (TGlobalMediaManager* m = GlobalMediaManager.load()) m->DrivesList_Update();
    FillAudioGraphicDataSources();
  });
  connect(Button_AudioGraphicDataSources_Default, &QPushButton::clicked, this, [this] {
    if (TGlobalMediaManager* m = GlobalMediaManager.load()) m->AudioGraphicData_AllowedDrive_SetToDefault();
    FillAudioGraphicDataSources();
  });
  Frame_Cache[0]->ListModel->SetHeaderText(3, QStringLiteral("Size (source)"));
  Frame_Cache[1]->ListModel->SetHeaderText(3, QStringLiteral("Size (source)"));
  Frame_Cache[0]->VirtualStringTree_CachedFiles->setColumnWidth(5, 30);
  connect(PageControl_Caching, &QTabWidget::currentChanged, this, [this] { CachingPageShown(); });
  connect(PageControl, &QTabWidget::currentChanged, this, [this] { CachingPageShown(); });
  PageControl->addTab(TabSheet_FileCaching, QStringLiteral("Caching"));
}

void TForm_GlobalSettingsDLG::FillAudioGraphicDataSources() {
  TGlobalMediaManager* m = GlobalMediaManager.load();
  if (!m) return;
  settingsdialog::TFlagScope guard(FFillingDrives);
  m->AudioGraphicData_DrivesListToCheckListBox(CheckListBox_AudioGraphicDataSources);
}

void TForm_GlobalSettingsDLG::CachingPageShown() {
  if (!isVisible() || PageControl->currentWidget() != TabSheet_FileCaching) return;
  const int i = PageControl_Caching->currentIndex();
  if (i < 0 || i > 2) return;
  TQMT_AudioGraphicDataStreamReaderManager* waves = GlobalAudioGraphicDataStreamReaderManager();
  TCachedFileAccessManager* const managers[3] = {CachedFileInfosWithThumbsManager, TextureCacheManager(),
                                                 waves ? waves->CacheManager() : nullptr};
  TCachedFileAccessManager* manager = managers[i];
  setWindowOpacity(1.0);
  Frame_Cache[i]->AssignManager(manager, Refresh_Cache[i]);
  Refresh_Cache[i] = false;
}
