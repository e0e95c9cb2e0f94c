#include "remote/Form_QMT_LAN_Adapter.h"

#include "core/Global_StartupManager_State.h"
#include "core/Globale_Definitionen_Log.h"
#include "core/Globale_Definitionen_Setup.h"
#include "core/Globale_Definitionen_System.h"
#include "playback/GlobalMedia_Manager.h"
#include "playback/GlobalMedia_Manager_Interfaces.h"
#include "remote/QMT_LAN_Adapter_Device_Frame.h"
#include "remote/QMT_LAN_Adapter_InputsPreset_Frame.h"
#include "remote/QMT_LAN_Adapter_Manager.h"
#include "remote/QMT_RemoteCommands_Manager.h"
#include "remote/RemoteHeaderLayout.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <exception>

namespace {

const QString kLogTag = QStringLiteral("ORV-NET adapter");
constexpr int kMinContentHeight = 550;
constexpr int kMinContentWidth = 275;

void Log(const QString& Text) { LogEntry(Text, true, false, kLogTag); }

}  // namespace

TFormORV_LAN_Adapter_Manager::TFormORV_LAN_Adapter_Manager(QWidget* AOwner) : TFormORVToolsWindow(AOwner) {
  Log(QStringLiteral("Creating ORV-NET Adapter window..."));
  setObjectName(QStringLiteral("FormORV_LAN_Adapter_Manager"));
  setWindowTitle(QStringLiteral("ORV-NET Adapter"));
  auto* outer = new QVBoxLayout(this);
  Panel_BaseContent = new QWidget(this);
  Panel_BaseContent->setEnabled(false);
  outer->addWidget(Panel_BaseContent, 1);
  auto* base = new QVBoxLayout(Panel_BaseContent);
  base->setContentsMargins(0, 0, 0, 0);

  Panel_Bar = new QWidget(Panel_BaseContent);
  Panel_Bar->setToolTip(QStringLiteral("Right click to open popup-menu to add/remove adapter..."));
  auto* bar = new QHBoxLayout(Panel_Bar);
  auto* idLabel = new QLabel(QStringLiteral("ID input:"), Panel_Bar);
  idLabel->setToolTip(QStringLiteral("Current input ID string..."));
  Label_IDString = new QLabel(QStringLiteral("Welcome :)"), Panel_Bar);
  Label_IDString->setToolTip(idLabel->toolTip());
  CheckBox_BlockWhilePlaying = new QCheckBox(QStringLiteral("Block while playing"), Panel_Bar);
  CheckBox_BlockWhilePlaying->setToolTip(QStringLiteral("Do not execute remote-commands while playing..."));
  SpinEdit_TimeOut = new QSpinBox(Panel_Bar);
  SpinEdit_TimeOut->setRange(0, 60);
  SpinEdit_TimeOut->setToolTip(
      QStringLiteral("Timeout (in seconds) for reset input string (0 = never delete input string)"));
  CheckBox_ShowIDs = new QCheckBox(QStringLiteral("Show IDs on screen"), Panel_Bar);
  CheckBox_ShowIDs->setToolTip(QStringLiteral("Show 'ID: 0815' on the screen during input"));
  bar->addWidget(idLabel);
  bar->addWidget(Label_IDString, 1);
  bar->addWidget(CheckBox_BlockWhilePlaying);
  bar->addWidget(new QLabel(QStringLiteral("timeout"), Panel_Bar));
  bar->addWidget(SpinEdit_TimeOut);
  bar->addWidget(CheckBox_ShowIDs);
  base->addWidget(Panel_Bar);

  ScrollBox_Contents = new QScrollArea(Panel_BaseContent);
  ScrollBox_Contents->setWidgetResizable(true);
  Panel_Contents = new QWidget;
  Panel_Contents->setMinimumSize(kMinContentWidth, kMinContentHeight);
  auto* contents = new QVBoxLayout(Panel_Contents);
  contents->setContentsMargins(0, 0, 0, 0);
  PageControl_Adapters = new QTabWidget(Panel_Contents);
  contents->addWidget(PageControl_Adapters);
  ScrollBox_Contents->setWidget(Panel_Contents);
  base->addWidget(ScrollBox_Contents, 1);

  Frame_ORV_LAN_Adapter_Device = new TFrame_ORV_LAN_Adapter_Device(PageControl_Adapters);
  Frame_ORV_LAN_Adapter_Device->setObjectName(QStringLiteral("Frame_ORV_LAN_Adapter_Device"));
  PageControl_Adapters->addTab(Frame_ORV_LAN_Adapter_Device, QStringLiteral("Main-adapter[0]"));
  NET_Adapter_Frames = {Frame_ORV_LAN_Adapter_Device};

  PopupMenu_Adapters = new QMenu(this);
  PopupMenu_Adapters->addAction(QStringLiteral("Add adapter"), this, &TFormORV_LAN_Adapter_Manager::MI_AddAdapterClick);
  PopupMenu_Adapters->addAction(QStringLiteral("Remove adapter"), this,
                                &TFormORV_LAN_Adapter_Manager::MI_RemoveAdapterClick);
  Panel_Bar->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(Panel_Bar, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& At) { PopupMenu_Adapters->popup(Panel_Bar->mapToGlobal(At)); });
  connect(PageControl_Adapters, &QTabWidget::currentChanged, this, [this] { FNeedsUpdateAllItemsOnActiveFrame = true; });
  connect(CheckBox_BlockWhilePlaying, &QCheckBox::clicked, this,
          &TFormORV_LAN_Adapter_Manager::CheckBox_BlockWhilePlayingClick);
  connect(CheckBox_ShowIDs, &QCheckBox::clicked, this, &TFormORV_LAN_Adapter_Manager::CheckBox_ShowIDsClick);
  connect(SpinEdit_TimeOut, &QSpinBox::valueChanged, this, [this] {
    if (SpinEdit_TimeOut->hasFocus()) SpinEdit_TimeOutChange();
  });
  Log(QStringLiteral("Creating ORV-NET Adapter window OK"));
}

TFormORV_LAN_Adapter_Manager::~TFormORV_LAN_Adapter_Manager() = default;

TQMT_LAN_Adapter_Manager* TFormORV_LAN_Adapter_Manager::Manager() const {
  return FManager ? FManager : GlobalLANAdapterManager;
}

TFrame_ORV_LAN_Adapter_Device* TFormORV_LAN_Adapter_Manager::Page(int32_t Index) const {
  return Index >= 0 && Index < PagesCount() ? NET_Adapter_Frames[size_t(Index)] : nullptr;
}

QString TFormORV_LAN_Adapter_Manager::LayoutFileName(int32_t Index) {
  return Index == 0 ? ConfigurationFolder + QStringLiteral("ORV_NET_Adapter_Header.cfg")
                    : ConfigurationFolder + QStringLiteral("ORV_NET_Adapter_Header") + QString::number(Index + 1) +
                          QStringLiteral(".cfg");
}

void TFormORV_LAN_Adapter_Manager::LoadLayout(TFrame_ORV_LAN_Adapter_Device* Page, const QString& FileName) {
  QTreeWidget* list = Page->Frame_LAN_Adapter_InputsPreset->VirtualStringTree_InputsPreset;
  const QByteArray defaults = list->header()->saveState();
  QString error;
  if (!LoadHeaderLayout(list, FileName, error)) {
    Log(error);
    list->header()->restoreState(defaults);
  }
}

void TFormORV_LAN_Adapter_Manager::SaveLayout(TFrame_ORV_LAN_Adapter_Device* Page, const QString& FileName) {
  QString error;
  if (!SaveHeaderLayout(Page->Frame_LAN_Adapter_InputsPreset->VirtualStringTree_InputsPreset, FileName, error)) Log(error);
}

void TFormORV_LAN_Adapter_Manager::SyncAdapterPages() {
  TQMT_LAN_Adapter_Manager* m = Manager();
  if (!m) return;
  const int32_t n = std::max<int32_t>(1, m->AdaptersCount());
  if (n == PagesCount()) return;
  while (PagesCount() > n) {
    const int32_t last = PagesCount() - 1;
    TFrame_ORV_LAN_Adapter_Device* page = NET_Adapter_Frames[size_t(last)];
    NET_Adapter_Frames.pop_back();
    PageControl_Adapters->removeTab(last);
    delete page->parentWidget();
  }
  while (PagesCount() < n) {
    const int32_t index = PagesCount();
    const QString number = QString::number(index + 1);
    auto* sheet = new QWidget;
    sheet->setObjectName(QStringLiteral("Tabsheet_Adapter_") + number);
    auto* layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* page = new TFrame_ORV_LAN_Adapter_Device(sheet);
    page->setObjectName(QStringLiteral("Frame_ORV_LAN_Adapter_Device") + number);
    layout->addWidget(page);
    PageControl_Adapters->addTab(sheet, QStringLiteral("Adapter[") + number + QLatin1Char(']'));
    NET_Adapter_Frames.push_back(page);
    page->SetAssigned_LAN_AdapterDevice(m->GetAdapter(index));
    LoadLayout(page, LayoutFileName(index));
  }
}

void TFormORV_LAN_Adapter_Manager::MI_AddAdapterClick() {
  TQMT_LAN_Adapter_Manager* m = Manager();
  if (!m) return;
  m->AddAdapter();
  m->SaveINISettings();
  SyncAdapterPages();
}

void TFormORV_LAN_Adapter_Manager::MI_RemoveAdapterClick() {
  TQMT_LAN_Adapter_Manager* m = Manager();
  if (!m || m->AdaptersCount() <= 1) return;
  if (TFrame_ORV_LAN_Adapter_Device* last = Page(PagesCount() - 1); last && last->UpdatingDriver()) {
    Log(QStringLiteral("Remove adapter: a driver update is running on its page"));
    return;
  }
  // The page goes first, so no page is left bound to a freed adapter.
  if (PagesCount() > 1 && PagesCount() >= m->AdaptersCount()) {
    const int32_t last = PagesCount() - 1;
    TFrame_ORV_LAN_Adapter_Device* page = NET_Adapter_Frames[size_t(last)];
    NET_Adapter_Frames.pop_back();
    page->Frame_LAN_Adapter_InputsPreset->SaveCurrentPresetIfModified();
    PageControl_Adapters->removeTab(last);
    delete page->parentWidget();
  }
  m->RemoveAdapter();
  m->SaveINISettings();
  SyncAdapterPages();
}

void TFormORV_LAN_Adapter_Manager::CheckBox_BlockWhilePlayingClick() {
  TQMT_LAN_Adapter_Manager* m = Manager();
  if (TQMT_RemoteCommands_Manager* c = m ? m->Commands() : nullptr)
    c->SetBlockRemoteCommandsIfPlaying(CheckBox_BlockWhilePlaying->isChecked());
}

void TFormORV_LAN_Adapter_Manager::CheckBox_ShowIDsClick() {
  TQMT_LAN_Adapter_Manager* m = Manager();
  if (TQMT_RemoteCommands_Manager* c = m ? m->Commands() : nullptr) c->SetHideIDString(!CheckBox_ShowIDs->isChecked());
}

void TFormORV_LAN_Adapter_Manager::SpinEdit_TimeOutChange() {
  TQMT_LAN_Adapter_Manager* m = Manager();
  if (TQMT_RemoteCommands_Manager* c = m ? m->Commands() : nullptr)
    c->SetParameterString_DeleteTimeOut(SpinEdit_TimeOut->value() * 1000);
}

bool TFormORV_LAN_Adapter_Manager::IsActuallyTimecodeReading(int64_t IdleTime) const {
  TGlobalMediaManager* gmm = GlobalMediaManager.load();
  const TFrame_ORV_LAN_Adapter_Device* first = Frame_ORV_LAN_Adapter_Device;
  if (!gmm || !first->CheckBox_Connected->isChecked()) return false;
  if (!first->CheckBox_ReadTimecode->isChecked() && !first->CheckBox_FreeRead->isChecked()) return false;
  return IdleTime - gmm->TimeCodeThisEventTime() < TimecodeDeliveryMS;
}

void TFormORV_LAN_Adapter_Manager::Initialize() {
  TQMT_LAN_Adapter_Manager* m = Manager();
  FInitialized = true;
  Frame_ORV_LAN_Adapter_Device->SetAssigned_LAN_AdapterDevice(m->GetAdapter(0));
  ColumnsFileName = LayoutFileName(0);
  LoadLayout(Frame_ORV_LAN_Adapter_Device, ColumnsFileName);
  SyncAdapterPages();
  if (TQMT_RemoteCommands_Manager* c = m->Commands()) {
    CheckBox_BlockWhilePlaying->setChecked(c->BlockRemoteCommandsIfPlaying());
    CheckBox_ShowIDs->setChecked(!c->HideIDString());
  }
}

void TFormORV_LAN_Adapter_Manager::UpdateCaptions() {
  bool anyConnecting = false, anyOn = false;
  for (int32_t i = 0; i < PagesCount(); ++i) {
    TFrame_ORV_LAN_Adapter_Device* p = NET_Adapter_Frames[size_t(i)];
    QString caption = i == 0 ? QStringLiteral("Main-adapter[0]") : QStringLiteral("Adapter[") + QString::number(i) + QLatin1Char(']');
    if (p->CheckBox_Enabled->isChecked()) {
      const bool on = p->CheckBox_Connected->isChecked();
      caption += on ? QStringLiteral(" (ON)") : QStringLiteral(" (Connecting)");
      (on ? anyOn : anyConnecting) = true;
    }
    if (PageControl_Adapters->tabText(i) != caption) PageControl_Adapters->setTabText(i, caption);
  }
  QString title = QStringLiteral("ORV-NET Adapter");
  if (Lock_ToolsWindows) title += QStringLiteral("°");
  if (anyConnecting) title += QStringLiteral(" (Connecting)");
  else if (anyOn) title += QStringLiteral(" (ON)");
  if (windowTitle() != title) setWindowTitle(title);
}

void TFormORV_LAN_Adapter_Manager::UpdateBar() {
  TQMT_LAN_Adapter_Manager* m = Manager();
  TQMT_RemoteCommands_Manager* c = m ? m->Commands() : nullptr;
  if (!c || !isVisible()) return;
  if (!SpinEdit_TimeOut->hasFocus()) {
    const QSignalBlocker block(SpinEdit_TimeOut);
    SpinEdit_TimeOut->setValue(c->ParameterString_DeleteTimeOut() / 1000);
  }
  if (!CheckBox_ShowIDs->hasFocus()) CheckBox_ShowIDs->setChecked(!c->HideIDString());
  if (!CheckBox_BlockWhilePlaying->hasFocus()) CheckBox_BlockWhilePlaying->setChecked(c->BlockRemoteCommandsIfPlaying());
  if (QString::compare(c->ParameterString(), Label_IDString->text(), Qt::CaseInsensitive) != 0)
    Label_IDString->setText(c->ParameterString());
}

bool TFormORV_LAN_Adapter_Manager::Enabled() const {
  return Frame_ORV_LAN_Adapter_Device && Frame_ORV_LAN_Adapter_Device->isEnabled();
}

void TFormORV_LAN_Adapter_Manager::SetEnabled(bool Value) {
  if (Frame_ORV_LAN_Adapter_Device) Frame_ORV_LAN_Adapter_Device->setEnabled(Value);
}

// A wheel no control took scrolls the contents: plain vertically, with Shift sideways; a focused
// list keeps the wheel to itself.
void TFormORV_LAN_Adapter_Manager::wheelEvent(QWheelEvent* Event) {
  Event->ignore();
  if (!ScrollBox_Contents || IsListControlFocused()) return;
  const Qt::KeyboardModifiers mods = Event->modifiers();
  QScrollBar* bar = mods == Qt::NoModifier     ? ScrollBox_Contents->verticalScrollBar()
                    : mods == Qt::ShiftModifier ? ScrollBox_Contents->horizontalScrollBar()
                                                : nullptr;
  if (!bar || !bar->isVisible()) return;
  // Shift may come as a sideways turn.
  const QPoint angle = Event->angleDelta();
  const int delta = angle.y() != 0 ? angle.y() : angle.x();
  const int before = bar->value();
  bar->setValue(before - delta / 3);
  Event->setAccepted(bar->value() != before);
}

void TFormORV_LAN_Adapter_Manager::IdleAction(QObject* Sender, int64_t IdleTime) {
  try {
    TFormORVToolsWindow::IdleAction(Sender, IdleTime);
    Panel_BaseContent->setEnabled(!Lock_ToolsWindows);
    if (ProgramNotRunning.load() || IsClosing()) return;
    if (!FInitialized) {
      if (!Manager()) return;  // made at the first idle step of the adapter manager
      Initialize();
    }
    if (FNeedsUpdateAllItemsOnActiveFrame) {
      FNeedsUpdateAllItemsOnActiveFrame = false;
      if (auto* active = PageControl_Adapters->currentWidget()) {
        auto* page = qobject_cast<TFrame_ORV_LAN_Adapter_Device*>(active);
        if (!page) page = active->findChild<TFrame_ORV_LAN_Adapter_Device*>();
        if (page) page->UpdateAllItems();
      }
    }
    auto step = [&](TFrame_ORV_LAN_Adapter_Device* Page) {
      if (PageIdleStep) PageIdleStep(Page, IdleTime);
      else Page->IdleAction(this, IdleTime);
    };
    // The first page's failure ends the step; the others are guarded one by one.
    step(Frame_ORV_LAN_Adapter_Device);
    for (int32_t i = 1; i < PagesCount(); ++i) {
      try {
        step(NET_Adapter_Frames[size_t(i)]);
      } catch (const std::exception& e) {
        Log(QStringLiteral("NET_Adapter_Frames[") + QString::number(i) + QStringLiteral("].IdleAction() ERROR:") +
            QString::fromUtf8(e.what()));
      }
    }
    if (IdleTime >= NextCaptionUpdateTime) {
      NextCaptionUpdateTime = IdleTime + CaptionRefreshMS;
      UpdateCaptions();
      UpdateBar();
    }
  } catch (const std::exception& e) {
    Log(QStringLiteral("TFormORV_LAN_Adapter_Manager.IdleAction exception: ") + QString::fromUtf8(e.what()));
  }
}

void TFormORV_LAN_Adapter_Manager::FormWillBeClosed() {
  TFormORVToolsWindow::FormWillBeClosed();
  std::vector<TFrame_ORV_LAN_Adapter_Device*> pages;
  pages.swap(NET_Adapter_Frames);
  if (!FInitialized) return;
  try {
    Frame_ORV_LAN_Adapter_Device->Frame_LAN_Adapter_InputsPreset->SaveCurrentPresetIfModified();
    SaveLayout(Frame_ORV_LAN_Adapter_Device, ColumnsFileName);
  } catch (const std::exception& e) {
    Log(QString::fromUtf8(e.what()));
  }
  for (int32_t i = 1; i < PageControl_Adapters->count(); ++i) {
    try {
      auto* page = PageControl_Adapters->widget(i)->findChild<TFrame_ORV_LAN_Adapter_Device*>(
          QStringLiteral("Frame_ORV_LAN_Adapter_Device") + QString::number(i + 1));
      if (!page) continue;
      page->Frame_LAN_Adapter_InputsPreset->SaveCurrentPresetIfModified();
      SaveLayout(page, LayoutFileName(i));
    } catch (const std::exception& e) {
      Log(QString::fromUtf8(e.what()));
    }
  }
  while (PageControl_Adapters->count() > 1) {
    QWidget* sheet = PageControl_Adapters->widget(PageControl_Adapters->count() - 1);
    PageControl_Adapters->removeTab(PageControl_Adapters->count() - 1);
    delete sheet;
  }
  // The first page stays in the layout but lets go of its adapter.
  Frame_ORV_LAN_Adapter_Device->SetAssigned_LAN_AdapterDevice(nullptr);
  NET_Adapter_Frames = {Frame_ORV_LAN_Adapter_Device};
  FInitialized = false;
}
