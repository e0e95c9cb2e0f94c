#pragma once
// The "Head configuration" dialog of one client record: how many heads of the server's preset
// the client shows and which head each of them is. Every change asks the record to send its head
// configuration again. Main thread.

#include <QDialog>

#include <vector>

class QLabel;
class QSpinBox;
class QVBoxLayout;
class TORVLANServerClientsListItem;

class TDialog_ORVLANServerHeadConfiguration : public QDialog {
  Q_OBJECT
 public:
  explicit TDialog_ORVLANServerHeadConfiguration(TORVLANServerClientsListItem* Record, QWidget* AOwner = nullptr);

  QSpinBox* SpinEdit_NumHeads = nullptr;
  QLabel* Label_ModeDescription = nullptr;
  // One spin edit per head index, in index order.
  const std::vector<QSpinBox*>& HeadItems() const { return FHeadItems; }

 private:
  void Rebuild();
  void NumHeadsChanged(int Value);

  TORVLANServerClientsListItem* FRecord;
  QVBoxLayout* FHeadsList = nullptr;
  std::vector<QSpinBox*> FHeadItems;
  bool FInit_Rekursion = false;
};
