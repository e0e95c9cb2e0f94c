#pragma once
// TFormORV_LAN_Adapter_Manager ("ORV-NET Adapter"): the tool window of the network I/O
// adapters, one page per adapter of the adapter manager, plus a bar with the remote-command
// settings that matter for adapter input. It adds and removes adapters, keeps the pages in step
// with the manager, runs their idle steps, shows connection states in the captions, keeps the
// pages' column layouts in files and tells the main loop whether an adapter delivers time code.
// Main thread only.

#include "ui/Form_ORV.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

class QCheckBox;
class QLabel;
class QMenu;
class QScrollArea;
class QSpinBox;
class QTabWidget;
class QWheelEvent;
class QWidget;
class TFrame_ORV_LAN_Adapter_Device;
class TQMT_LAN_Adapter_Manager;

class TFormORV_LAN_Adapter_Manager : public TFormORVToolsWindow {
  Q_OBJECT
 public:
  static constexpr int64_t CaptionRefreshMS = 500;
  static constexpr int64_t TimecodeDeliveryMS = 10000;

  explicit TFormORV_LAN_Adapter_Manager(QWidget* AOwner = nullptr);
  ~TFormORV_LAN_Adapter_Manager() override;

  // nullptr: the program's manager (made at the first idle step).
  void SetManager(TQMT_LAN_Adapter_Manager* Manager) { FManager = Manager; }
  TQMT_LAN_Adapter_Manager* Manager() const;

  void IdleAction(QObject* Sender, int64_t IdleTime) override;
  void FormWillBeClosed() override;
  bool IsActuallyTimecodeReading(int64_t IdleTime) const;
  // The first page's enabled state.
  bool Enabled() const;
  void SetEnabled(bool Value);

  void MI_AddAdapterClick();
  void MI_RemoveAdapterClick();
  void SyncAdapterPages();
  void CheckBox_BlockWhilePlayingClick();
  void CheckBox_ShowIDsClick();
  void SpinEdit_TimeOutChange();

  bool Initialized() const { return FInitialized; }
  int32_t PagesCount() const { return int32_t(NET_Adapter_Frames.size()); }
  TFrame_ORV_LAN_Adapter_Device* Page(int32_t Index) const;
  // The idle step of one page; tests replace it to show that one failing page stops no other.
  std::function<void(TFrame_ORV_LAN_Adapter_Device* Page, int64_t IdleTime)> PageIdleStep;

  QWidget* Panel_BaseContent = nullptr;
  QScrollArea* ScrollBox_Contents = nullptr;
  QWidget* Panel_Contents = nullptr;
  QTabWidget* PageControl_Adapters = nullptr;
  QWidget* Panel_Bar = nullptr;
  QMenu* PopupMenu_Adapters = nullptr;
  QLabel* Label_IDString = nullptr;
  QCheckBox* CheckBox_BlockWhilePlaying = nullptr;
  QSpinBox* SpinEdit_TimeOut = nullptr;
  QCheckBox* CheckBox_ShowIDs = nullptr;
  TFrame_ORV_LAN_Adapter_Device* Frame_ORV_LAN_Adapter_Device = nullptr;

 protected:
  void wheelEvent(QWheelEvent* Event) override;

 private:
  void Initialize();
  void UpdateCaptions();
  void UpdateBar();
  void LoadLayout(TFrame_ORV_LAN_Adapter_Device* Page, const QString& FileName);
  void SaveLayout(TFrame_ORV_LAN_Adapter_Device* Page, const QString& FileName);
  static QString LayoutFileName(int32_t Index);

  std::vector<TFrame_ORV_LAN_Adapter_Device*> NET_Adapter_Frames;
  bool FNeedsUpdateAllItemsOnActiveFrame = false;
  int64_t NextCaptionUpdateTime = 0;
  bool FInitialized = false;
  QString ColumnsFileName;
  TQMT_LAN_Adapter_Manager* FManager = nullptr;
};
