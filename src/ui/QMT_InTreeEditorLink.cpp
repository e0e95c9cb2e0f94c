/*
 * Puts an editor over a cell of the parameter tree and passes each changed value straight to the
 * node's command. PrepareEdit stores the cell and lets the command make its editor, BeginEdit
 * places and shows it, and EndEdit or CancelEdit hides it. The numeric edit and the colour dialog
 * both commit through CommitChange. Each of them holds the flag that tells it whether the undo
 * step has been opened, so a run of changes in one editor stays one step.
 */
#include "ui/QMT_InTreeEditorLink.h"

#include "core/ScopeExit.h"
#include "project/CommandList_Manager_Command.h"
#include "project/CommandList_Manager_Store.h"
#include "project/CommandList_Manager_StoreHooks.h"
#include "project/Undo_Step.h"

#include <QKeyEvent>

#include <algorithm>

// ---- the tree's node ----

QVariant TVirtualNode::data(int Column, int Role) const {
  if (Role != Qt::DisplayRole) return QTreeWidgetItem::data(Column, Role);
  if (!Data.Command) return QStringLiteral("??");
  TInTreeEditorCellText cell;
  // data() is const while the request takes a mutable record pointer, hence the cast.
  cell.NodeData = const_cast<TVirtualTreeNodeData_Command_InTreeEditor*>(&Data);
  cell.Column = Column;
  Data.Command->InTreeEditor_GetCellText(cell);
  return cell.CellText;
}

// ---- the base link ----

TQMTBasePropertyEditLink::~TQMTBasePropertyEditLink() {
  // A control already destroyed, for instance with its parent widget, has left a null QPointer,
  // and deleting null does nothing.
  for (QPointer<QWidget>& c : FOwnedControls) delete c.data();
}

void TQMTBasePropertyEditLink::AdoptControl(QWidget* Control) {
  if (!Control) return;
  // The numeric edit arrives twice, from its own constructor and from SetEditControl, but gets one
  // entry.
  for (const QPointer<QWidget>& c : FOwnedControls)
    if (c == Control) return;
  FOwnedControls.emplace_back(Control);
}

void TQMTBasePropertyEditLink::SetEditControl(QWidget* Control) {
  FEdit = Control;
  AdoptControl(Control);
}

bool TQMTBasePropertyEditLink::PrepareEdit(IInTreeEditorTree* Tree, TVirtualNode* Node, int32_t Column) {
  FTree = Tree;
  FNode = Node;
  FColumn = Column;
  // Stays false while the command fills in the editor, so TextChanged ignores the starting text.
  FEditing = false;
  return true;
}

bool TQMTBasePropertyEditLink::BeginEdit() {
  if (!FEdit) return false;
  if (FTree) SetBounds(FTree->GetDisplayRect(FNode, FColumn));
  FEditing = true;
  FEdit->show();
  FEdit->raise();
  FEdit->setFocus(Qt::OtherFocusReason);
  return true;
}

bool TQMTBasePropertyEditLink::EndEdit() {
  // Cleared before hiding, so a text change set off by the loss of focus is not committed.
  FEditing = false;
  if (FEdit) {
    // Read before hide(), which takes the focus away. If the focus was already elsewhere, it is
    // left there.
    const bool hadFocus = FEdit->hasFocus();
    FEdit->hide();
    if (hadFocus && FTree && FTree->EditorParent()) FTree->EditorParent()->setFocus(Qt::OtherFocusReason);
  }
  return true;
}

// Nothing is rolled back here: the values went to the command as they changed.
bool TQMTBasePropertyEditLink::CancelEdit() { return EndEdit(); }

QRect TQMTBasePropertyEditLink::GetBounds() const { return FEdit ? FEdit->geometry() : QRect(); }

void TQMTBasePropertyEditLink::SetBounds(const QRect& R) {
  // An empty or null rectangle leaves the control where it was.
  if (FEdit && R.isValid()) FEdit->setGeometry(R);
}

bool TQMTBasePropertyEditLink::EditKeyDown(QKeyEvent* Event) {
  if (!FTree || !Event) return false;
  // Ending or cancelling makes the tree release the link, and the link frees its editor. After
  // either call only a constant may be returned, with no member touched.
  switch (Event->key()) {
    case Qt::Key_Escape:
      FTree->CancelEditNode();
      return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      FTree->EndEditNode();
      return true;
    default:
      return false;
  }
}

// ---- the command link ----

bool TQMTCommand_InTreeEditorLink::PrepareEdit(IInTreeEditorTree* Tree, TVirtualNode* Node, int32_t Column) {
  // Must run first, since NodeData() reads the tree and node stored here.
  TQMTBasePropertyEditLink::PrepareEdit(Tree, Node, Column);
  TVirtualTreeNodeData_Command_InTreeEditor* record = NodeData();
  if (Column < 0 || !record || record->Level <= 0 || !record->Command) return false;
  TMouseUpDownEdit* edit = nullptr;
  // An editor made before a refusal is still freed with the link if it was adopted.
  if (!record->Command->InTreeEditor_InitEditorLink(this, record, edit) || !edit) return false;
  SetEditControl(edit);
  return true;
}

TVirtualTreeNodeData_Command_InTreeEditor* TQMTCommand_InTreeEditorLink::NodeData() const {
  return FTree ? FTree->GetNodeData(FNode) : nullptr;
}

QString TQMTCommand_InTreeEditorLink::UndoDescription() const {
  TVirtualTreeNodeData_Command_InTreeEditor* record = NodeData();
  if (!record || !record->Command) return QString();
  TInTreeEditorCellText cell;
  cell.NodeData = record;
  cell.Column = -1;
  record->Command->InTreeEditor_GetCellText(cell);
  // A command named "Move" whose cell text is "X" gives "Move[X]".
  return record->Command->ClassType()->CommandName() + QLatin1Char('[') + cell.CellText + QLatin1Char(']');
}

void TQMTCommand_InTreeEditorLink::CommitChange(bool& BeforeRecorded, const TApplyChange& Apply) {
  TVirtualTreeNodeData_Command_InTreeEditor* record = NodeData();
  if (!record || !record->Command) return;
  TCustomCommand* command = record->Command;
  TCommandListmanager* store = command->ParentCommandListManager();
  // The after snapshot names the cell as the change left it; a throw from the change still ends
  // the step.
  if (!BeforeRecorded) {
    // Set before Apply runs, so a change that Apply itself sets off takes the branch below and
    // opens no second step.
    BeforeRecorded = true;
    // Takes the description before the change. The scope exit is declared after the step and so
    // runs before the step is destroyed, in time to hand it the new description.
    TUndoStep step(store, UndoDescription());
    TScopeExit named([&] { step.SetAfterDescription(UndoDescription()); });
    if (Apply) Apply(command, record);
    return;
  }
  // A later change of the same edit records the step's after snapshot again: it stays one step.
  TScopeExit after([&] { RecordUndoAfter(store, UndoDescription()); });
  if (Apply) Apply(command, record);
}

// ---- the numeric edit ----

TQMT_InTreeEditorLink_TMouseUpDownEdit::TQMT_InTreeEditorLink_TMouseUpDownEdit(
    TQMTCommand_InTreeEditorLink* AEditorLink)
    : TMouseUpDownEdit(AEditorLink && AEditorLink->Tree() ? AEditorLink->Tree()->EditorParent() : nullptr),
      FEditorLink(AEditorLink) {
  setObjectName(QStringLiteral("InTreeEditorLink_MouseUpDownEdit"));
  hide();
  if (FEditorLink) FEditorLink->AdoptControl(this);
  OnChange = [this](QObject*) { TextChanged(); };
}

void TQMT_InTreeEditorLink_TMouseUpDownEdit::TextChanged() {
  // The command sets the starting text before the edit begins; that is no change of the value
  // and must neither round the value to the text nor record an undo step.
  if (!FEditorLink || !FEditorLink->Editing()) return;
  FEditorLink->CommitChange(FUndoBeforeRecorded, [this](TCustomCommand* Command,
                                                        TVirtualTreeNodeData_Command_InTreeEditor* NodeData) {
    Command->InTreeEditor_MouseUpDownEdit_OnChange(this, NodeData);
  });
}

void TQMT_InTreeEditorLink_TMouseUpDownEdit::keyPressEvent(QKeyEvent* Event) {
  // A key the link has used must not reach the base edit, as the link may be gone by then.
  if (FEditorLink && FEditorLink->EditKeyDown(Event)) return;
  TMouseUpDownEdit::keyPressEvent(Event);
}

// ---- the colour dialog ----

namespace {
QColor ToQColor(const TColorValue4& C) {
  // Limits only what the dialog shows: 1.5 appears as 1.0, while FColorValue keeps 1.5 until a
  // colour is picked.
  const auto c01 = [](float V) { return std::clamp(double(V), 0.0, 1.0); };
  return QColor::fromRgbF(float(c01(C[0])), float(c01(C[1])), float(c01(C[2])), float(c01(C[3])));
}
}  // namespace

TQMT_InTreeEditorLink_TColorDialog::TQMT_InTreeEditorLink_TColorDialog(
    TQMTCommand_InTreeEditorLink* AEditorLink, const TColorValue4& AColor)
    : QColorDialog(AEditorLink && AEditorLink->Tree() ? AEditorLink->Tree()->EditorParent() : nullptr),
      FEditorLink(AEditorLink),
      FColorValue(AColor),
      FStartColor(AColor) {
  setObjectName(QStringLiteral("InTreeEditorLink_ColorDialog"));
  setOption(QColorDialog::ShowAlphaChannel);
  setOption(QColorDialog::DontUseNativeDialog);
  setCurrentColor(ToQColor(AColor));
  if (FEditorLink) FEditorLink->AdoptControl(this);
  // Connected after the starting colour, which is no change.
  connect(this, &QColorDialog::currentColorChanged, this, [this](const QColor& C) { ColorChanged(C); });
}

void TQMT_InTreeEditorLink_TColorDialog::ColorChanged(const QColor& Color) {
  // Stored before Apply, because the command is handed this dialog and reads the colour from it.
  FColorValue = {float(Color.redF()), float(Color.greenF()), float(Color.blueF()), float(Color.alphaF())};
  Apply();
}

// Unlike TextChanged, this does not ask Editing(), so the dialog can commit without BeginEdit
// having been called.
void TQMT_InTreeEditorLink_TColorDialog::Apply() {
  if (!FEditorLink) return;
  FEditorLink->CommitChange(FUndoBeforeRecorded, [this](TCustomCommand* Command,
                                                        TVirtualTreeNodeData_Command_InTreeEditor* NodeData) {
    Command->InTreeEditor_ColorDialog_OnChange(this, NodeData);
  });
}

bool TQMT_InTreeEditorLink_TColorDialog::Execute() {
  const bool ok = exec() == QDialog::Accepted;
  // The flag is already set here, so restoring the colour updates the after snapshot of the same
  // undo step. The comparison is exact, and so is the value put back: through QColor, 0.25 would
  // become 16384/65535, about 0.250004.
  if (!ok && FUndoBeforeRecorded && FColorValue != FStartColor) {
    FColorValue = FStartColor;  // not through QColor, which would round the components
    Apply();
  }
  return ok;
}
