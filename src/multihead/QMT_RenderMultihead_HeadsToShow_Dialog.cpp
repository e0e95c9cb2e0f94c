/*
 * Shows a modal form with a count spin box and one row per head, then writes the rows to the
 * preset manager. The count drives everything: a change to it adds or deletes rows at the end, and
 * new rows take their start value from the manager. Edits stay in the rows until Execute sees OK
 * and calls ApplyToManager, so a cancelled dialog leaves the manager's list alone.
 */
#include "multihead/QMT_RenderMultihead_HeadsToShow_Dialog.h"

#include "multihead/QMT_MultiheadPresentationPreset_Manager.h"

#include "core/Global_StartupManager_State.h"

#include <QApplication>
#include <QCursor>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

TFrame_RenderMultihead_SelectHeadToShow::TFrame_RenderMultihead_SelectHeadToShow(QWidget* AOwner) : QFrame(AOwner) {
  setObjectName(QStringLiteral("Frame_RenderMultihead_SelectHeadToShow"));
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(0, 0, 0, 0);
  GroupBox_Head = new QGroupBox(this);
  v->addWidget(GroupBox_Head);
  auto* h = new QHBoxLayout(GroupBox_Head);
  h->addWidget(new QLabel(QStringLiteral("assigned to local-head:"), GroupBox_Head));
  SpinEdit_AssignedHead = new QSpinBox(GroupBox_Head);
  SpinEdit_AssignedHead->setRange(0, 100);
  h->addWidget(SpinEdit_AssignedHead);
  // SetHeadIndex stores FIndex before it moves the spin box, so the comparison stops the echo and
  // EvChange reports user edits. A value outside 0..100 is the exception: 150 is clamped to 100 by
  // the spin box, which then writes 100 back to FIndex.
  connect(SpinEdit_AssignedHead, &QSpinBox::valueChanged, this, [this](int v) {
    if (v == FIndex) return;
    FIndex = v;
    if (EvChange) EvChange(this);
  });
  UpdateToControls();
}

void TFrame_RenderMultihead_SelectHeadToShow::SetHeadIndex(int32_t Value) {
  FIndex = Value;
  UpdateToControls();
}

void TFrame_RenderMultihead_SelectHeadToShow::UpdateToControls() {
  GroupBox_Head->setTitle(QStringLiteral("Client-head [") + QString::number(FNumber) + QLatin1Char(']'));
  SpinEdit_AssignedHead->setValue(FIndex);
}

TForm_RenderMultihead_HeadsToShow::TForm_RenderMultihead_HeadsToShow(QWidget* AOwner) : QDialog(AOwner) {
  setObjectName(QStringLiteral("Form_RenderMultihead_HeadsToShow"));
  setWindowTitle(QStringLiteral("Select heads to show"));
  auto* v = new QVBoxLayout(this);
  auto* top = new QHBoxLayout;
  top->addWidget(new QLabel(QStringLiteral("Number of heads (0 = ALL)"), this));
  SpinEdit_NumHeads = new QSpinBox(this);
  SpinEdit_NumHeads->setObjectName(QStringLiteral("SpinEdit_NumHeads"));
  SpinEdit_NumHeads->setRange(0, 100);
  top->addWidget(SpinEdit_NumHeads);
  v->addLayout(top);
  ScrollBox_Heads = new QScrollArea(this);
  ScrollBox_Heads->setWidgetResizable(true);
  // Created without a parent because setWidget below takes ownership.
  Panel_Heads = new QWidget;
  auto* rows = new QVBoxLayout(Panel_Heads);
  rows->setContentsMargins(0, 0, 0, 0);
  // The stretch stays the last item and pushes the rows to the top.
  rows->addStretch(1);
  ScrollBox_Heads->setWidget(Panel_Heads);
  v->addWidget(ScrollBox_Heads, 1);
  Button_OK = new QPushButton(QStringLiteral("OK"), this);
  Button_OK->setObjectName(QStringLiteral("Button_OK"));
  Button_OK->setDefault(true);
  v->addWidget(Button_OK);
  connect(Button_OK, &QPushButton::clicked, this, &QDialog::accept);
  connect(SpinEdit_NumHeads, &QSpinBox::valueChanged, this, [this] { SpinEdit_NumHeadsChange(); });
  resize(300, 320);
}

TForm_RenderMultihead_HeadsToShow::~TForm_RenderMultihead_HeadsToShow() = default;  // rows are children

void TForm_RenderMultihead_HeadsToShow::SetPresetManager(TQMT_MultiAdapterPresentationConfiguration_Preset_Manager* Value) {
  FPresetManager = Value;
  const int32_t count = Value ? Value->CurrentHeadsToShowCount() : 0;
  // setValue emits no signal when the value is unchanged, so the row update is then called
  // directly; otherwise the signal runs it.
  if (SpinEdit_NumHeads->value() == count) SpinEdit_NumHeadsChange();
  else SpinEdit_NumHeads->setValue(count);
}

// Also the slot of the count spin box, whose range keeps the cast to size_t from seeing a negative
// value.
void TForm_RenderMultihead_HeadsToShow::SpinEdit_NumHeadsChange() {
  const size_t n = size_t(SpinEdit_NumHeads->value());
  if (n == FHeadsToShow.size()) return;
  while (FHeadsToShow.size() > n) {
    // Deleting the widget also takes it out of the panel and its layout. Its edit is lost: growing
    // again reads the manager's value.
    delete FHeadsToShow.back();
    FHeadsToShow.pop_back();
  }
  auto* rows = static_cast<QVBoxLayout*>(Panel_Heads->layout());
  const int32_t known = FPresetManager ? FPresetManager->CurrentHeadsToShowCount() : 0;
  while (FHeadsToShow.size() < n) {
    const int32_t i = int32_t(FHeadsToShow.size());
    auto* row = new TFrame_RenderMultihead_SelectHeadToShow(Panel_Heads);
    row->setObjectName(row->objectName() + QString::number(i));
    row->EvChange = nullptr;
    // The number goes in first, because SetHeadNumber stores it without a redraw and SetHeadIndex
    // then refreshes the title.
    row->SetHeadNumber(i);
    // With manager entries 3 and 1 and a count of 4, the rows start as 3, 1, 2, 3. Without a
    // manager known is 0, so the pointer is not touched.
    row->SetHeadIndex(i < known ? FPresetManager->GetCurrentHeadToShow(i) : i);
    // One before the end, which puts the row above the stretch.
    rows->insertWidget(rows->count() - 1, row);
    row->setVisible(true);
    FHeadsToShow.push_back(row);
  }
}

void TForm_RenderMultihead_HeadsToShow::ApplyToManager() {
  if (!FPresetManager) return;
  // The count is set before the entries, and the change tag moves last, when the list is complete.
  // No rows means count 0, shown as ALL in the form.
  FPresetManager->SetCurrentHeadsToShowCount(int32_t(FHeadsToShow.size()));
  for (size_t i = 0; i < FHeadsToShow.size(); ++i)
    FPresetManager->SetCurrentHeadToShow(int32_t(i), FHeadsToShow[i]->HeadIndex());
  FPresetManager->IncLastChangeTAG();
}

bool TRenderMultihead_HeadsToShow_Dialog::Execute(TQMT_MultiAdapterPresentationConfiguration_Preset_Manager* PresetManager) {
  if (!PresetManager) return false;
  // The owner may go while the dialog waits (the program closing under it), taking the form
  // with it: then nothing is applied and nothing freed twice.
  QPointer<TForm_RenderMultihead_HeadsToShow> form = new TForm_RenderMultihead_HeadsToShow(QApplication::activeWindow());
  const QPoint cursor = QCursor::pos();
  // Centred on the cursor but not above the top edge: a form 320 high with the cursor at y 100
  // would start at -60 and is placed at 0.
  form->move(cursor.x() - form->width() / 2, std::max(cursor.y() - form->height() / 2, 0));
  form->SetPresetManager(PresetManager);
  // exec has to be evaluated first, since the form may be gone and the program closing by the time
  // it returns.
  const bool ok = form->exec() == QDialog::Accepted && form && !ProgramClosing.load();
  if (ok) form->ApplyToManager();
  delete form.data();
  return ok;
}
