#pragma once
// TFrame_Multihead_HeadList_Editor: one head editor per head of the edited preset, stacked in a
// scrolling column. It follows the owner's preset variable (the address is kept, not the value),
// so a rebuild always binds to the object the owner edits now. UI thread only.

#include <QFrame>

#include <cstdint>
#include <functional>
#include <vector>

class QScrollArea;
class QWheelEvent;
class TFrame_Multihead_HeadPreset_Editor;
class TQMT_MultiAdapterPresentationConfiguration_Preset;

class TFrame_Multihead_HeadList_Editor : public QFrame {
 public:
  explicit TFrame_Multihead_HeadList_Editor(QWidget* AOwner = nullptr);
  ~TFrame_Multihead_HeadList_Editor() override;

  // Rebuilds: frees surplus editors, creates missing ones, binds editor i to head i.
  void SetAssigned_SingleAdapterPresentationConfiguration(TQMT_MultiAdapterPresentationConfiguration_Preset** Value);
  bool Changed() const;
  void SetChanged(bool Value);
  bool ChangedDynamic() const;
  void SetChangedDynamic(bool Value);
  // Set once before any editor exists; editors made later report to it.
  std::function<void(QObject* Sender)> OnChanged;
  // Lays the column out when a resize asked for it.
  void IdleAction(uint32_t IdleTime);
  void FrameResize() { FCheckConstraints = true; }
  bool FrameMouseWheel(QWheelEvent* Event);

  int32_t HeadsCount() const { return int32_t(FHeadsList.size()); }
  TFrame_Multihead_HeadPreset_Editor* Head(int32_t Index) const { return FHeadsList.at(size_t(Index)); }
  QScrollArea* ScrollBox_Contents = nullptr;
  QWidget* Panel_Heads = nullptr;

 protected:
  void resizeEvent(QResizeEvent* Event) override;
  void wheelEvent(QWheelEvent* Event) override;

 private:
  std::vector<TFrame_Multihead_HeadPreset_Editor*> FHeadsList;
  TQMT_MultiAdapterPresentationConfiguration_Preset** FAssigned = nullptr;
  bool FRekursion = false;
  bool FCheckConstraints = false;
};
