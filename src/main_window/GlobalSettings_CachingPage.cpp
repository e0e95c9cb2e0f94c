// The Caching page of the global settings dialog: one cache frame per cache, bound when its
// page shows; a page refreshes its list on the first show after each opening only.

#include "main_window/GlobalSettingsDLG.h"

#include "explorer/CachedFileInfos_Manager.h"
#include "main_window/CacheFileManager_Frame.h"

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
  // The texture and waveform overview caches bind here once their owners offer them.
  Frame_Cache[0]->ListModel->SetHeaderText(3, QStringLiteral("Size (source)"));
  Frame_Cache[1]->ListModel->SetHeaderText(3, QStringLiteral("Size (source)"));
  Frame_Cache[0]->VirtualStringTree_CachedFiles->setColumnWidth(5, 30);
  connect(PageControl_Caching, &QTabWidget::currentChanged, this, [this] { CachingPageShown(); });
  connect(PageControl, &QTabWidget::currentChanged, this, [this] { CachingPageShown(); });
  PageControl->addTab(TabSheet_FileCaching, QStringLiteral("Caching"));
}

void TForm_GlobalSettingsDLG::CachingPageShown() {
  if (!isVisible() || PageControl->currentWidget() != TabSheet_FileCaching) return;
  const int i = PageControl_Caching->currentIndex();
  if (i < 0 || i > 2) return;
  TCachedFileAccessManager* manager = i == 0 ? CachedFileInfosWithThumbsManager : nullptr;
  setWindowOpacity(1.0);
  Frame_Cache[i]->AssignManager(manager, Refresh_Cache[i]);
  Refresh_Cache[i] = false;
}
