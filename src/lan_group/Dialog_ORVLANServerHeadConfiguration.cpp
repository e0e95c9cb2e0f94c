/*
 * Keeps a column of spin boxes in step with the head list of a client record. A user's edit is
 * written to the record, the record's multihead configuration is forced, and Rebuild then reads
 * everything back from the record. FInit_Rekursion is set while Rebuild fills the controls, so
 * their valueChanged signals are not taken for edits.
 */
#include "lan_group/Dialog_ORVLANServerHeadConfiguration.h"

#include "lan_group/ORVLANServerClientsListItem.h"

#include <QFormLayout>
#include <QLabel>
#include <QSpinBox>
#include <QVBoxLayout>

TDialog_ORVLANServerHeadConfiguration::TDialog_ORVLANServerHeadConfiguration(TORVLANServerClientsListItem* Record,
                                                                             QWidget* AOwner)
    : QDialog(AOwner), FRecord(Record) {
  setWindowTitle(QStringLiteral("Head configuration"));
  auto* layout = new QVBoxLayout(this);
  Label_ModeDescription = new QLabel(this);
  SpinEdit_NumHeads = new QSpinBox(this);
  SpinEdit_NumHeads->setRange(0, TORVLANServerClientsListItem::kMaxHeads);
  layout->addWidget(Label_ModeDescription);
  layout->addWidget(SpinEdit_NumHeads);
  FHeadsList = new QVBoxLayout();
  layout->addLayout(FHeadsList);
  connect(SpinEdit_NumHeads, &QSpinBox::valueChanged, this, [this](int v) { NumHeadsChanged(v); });
  Rebuild();
}

void TDialog_ORVLANServerHeadConfiguration::NumHeadsChanged(int Value) {
  if (FInit_Rekursion || !FRecord || Value == int(FHeadItems.size())) return;
  FRecord->SetHeadsCount(Value);
  FRecord->ForceMultiheadConfiguration();
  Rebuild();
}

void TDialog_ORVLANServerHeadConfiguration::Rebuild() {
  if (FInit_Rekursion) return;
  FInit_Rekursion = true;
  const int count = FRecord ? FRecord->GetHeadsCount() : 0;
  // Rows leave from the back, so the index captured by each remaining row's handler still equals
  // its position in FHeadItems.
  while (int(FHeadItems.size()) > count) {
    QSpinBox* item = FHeadItems.back();
    FHeadItems.pop_back();
    // Deleting the row also deletes its layout and spin box, which is why the pointer is popped
    // from FHeadItems first.
    delete item->parentWidget();  // the item's row
  }
  while (int(FHeadItems.size()) < count) {
    const int index = int(FHeadItems.size());
    auto* row = new QWidget(this);
    auto* form = new QFormLayout(row);
    auto* spin = new QSpinBox(row);
    spin->setRange(0, TORVLANServerClientsListItem::kMaxHeads - 1);
    form->addRow(QStringLiteral("Client-head [") + QString::number(index) + u']', spin);
    FHeadsList->addWidget(row);
    connect(spin, &QSpinBox::valueChanged, this, [this, index](int v) {
      // The record may hold fewer heads by now, so the index is checked before GetHeadsNr reads
      // with it.
      if (FInit_Rekursion || !FRecord || index >= FRecord->GetHeadsCount() || v == FRecord->GetHeadsNr(index)) return;
      FRecord->SetHeadsNr(index, v);
      FRecord->ForceMultiheadConfiguration();
      Rebuild();
    });
    FHeadItems.push_back(spin);
  }
  // Without a record count is 0, so this loop does not reach a null FRecord.
  for (int i = 0; i < count; ++i) FHeadItems[size_t(i)]->setValue(FRecord->GetHeadsNr(i));
  Label_ModeDescription->setText(FRecord ? FRecord->GetHeadsModeDescr(false) : QStringLiteral("?"));
  SpinEdit_NumHeads->setValue(count);
  FInit_Rekursion = false;
}
