/*
 * Shows a command's parameters as a four-column tree and runs at most one in-place edit in it.
 * Initialize empties the tree and lets the command fill it again through AddChild; the cell
 * delegate then asks the node's command to take part in the painting of its cells. A click goes to
 * EditNode, which ends the edit in progress, creates a new link and lets it prepare and begin.
 * Finished links wait in FReleasedLinks until the event loop runs again. Items are cast to
 * TVirtualNode without a check, so nothing else may be added to the tree.
 */
#include "editors/Frame_ORV_CommandViewerEditor.h"

#include "core/Datei_SectionItem.h"

#include <QHeaderView>
#include <QApplication>
#include <QPainter>
#include <QStyle>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>

TVirtualStringTree::TVirtualStringTree(QWidget* Parent) : QTreeWidget(Parent) {
  // Makes one scroll bar step one pixel, which wheelEvent relies on when it subtracts the wheel's
  // delta directly.
  setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
}

void TVirtualStringTree::wheelEvent(QWheelEvent* Event) {
  // Turning the wheel away from the user gives a positive delta and must move towards the top:
  // from 300, a delta of 120 leads to 180. setValue clamps at both ends.
  verticalScrollBar()->setValue(verticalScrollBar()->value() - Event->angleDelta().y());
  Event->accept();
}

// Lets the node's command paint around the default cell painting; the cells never get a
// Qt editor of their own, editing runs through the edit links.
class TFrame_ORV_CommandViewerEditor::TCellDelegate : public QStyledItemDelegate {
 public:
  TCellDelegate(TFrame_ORV_CommandViewerEditor* Frame) : QStyledItemDelegate(Frame), FFrame(Frame) {}
  void paint(QPainter* Painter, const QStyleOptionViewItem& Option, const QModelIndex& Index) const override {
    auto* node = static_cast<TVirtualNode*>(FFrame->VirtualStringTree1->itemFromIndex(Index));
    TCustomCommand* command = node ? node->Data.Command : nullptr;
    if (command == nullptr) {
      QStyledItemDelegate::paint(Painter, Option, Index);
      return;
    }
    const QRect r = Option.rect;
    // QRect::right() is the last pixel inside, while TRect ends one past it: left 10 and width 80
    // give right() 89 and Right 90.
    const TRect cell{r.left(), r.top(), r.right() + 1, r.bottom() + 1};
    TRect content = cell;
    command->InTreeEditor_BeforeCellPaint(Painter, node, Index.column(), content);
    QStyleOptionViewItem opt(Option);
    initStyleOption(&opt, Index);
    // The background spans the whole cell; the content goes where the command put it.
    const QString text = opt.text;
    QStyleOptionViewItem background(opt);
    background.text.clear();
    background.icon = QIcon();
    // With text, icon and display flag gone, the style draws only the background and selection;
    // the text was saved above because it is drawn separately.
    background.features &= ~QStyleOptionViewItem::HasDisplay;
    QStyle* style = opt.widget ? opt.widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &background, Painter, opt.widget);
    bool defaultDraw = true;
    const int32_t h = cell.Bottom - cell.Top;
    // The hook gets the cell moved left by its own height, width unchanged: a cell from 100 to 180
    // that is 20 high arrives as 80 to 160. It can clear defaultDraw to suppress the text drawing
    // below.
    command->InTreeEditor_PaintText(Painter, node, Index.column(), text,
                                    TRect{cell.Left - h, cell.Top, cell.Right - h, cell.Bottom}, defaultDraw);
    if (defaultDraw && !text.isEmpty()) {
      QStyleOptionViewItem label(opt);
      label.rect = QRect(content.Left, content.Top, content.Right - content.Left, content.Bottom - content.Top);
      label.backgroundBrush = Qt::NoBrush;
      // The selection is already painted across the cell. Its text colour is therefore moved into
      // the Text role, the one the pen below reads.
      label.state &= ~QStyle::State_Selected;
      label.palette.setColor(QPalette::Text, opt.state.testFlag(QStyle::State_Selected)
                                                 ? opt.palette.color(QPalette::HighlightedText)
                                                 : opt.palette.color(QPalette::Text));
      const QRect textRect = style->subElementRect(QStyle::SE_ItemViewItemText, &label, opt.widget);
      Painter->save();
      Painter->setPen(label.palette.color(QPalette::Text));
      Painter->setFont(opt.font);
      Painter->drawText(textRect, int(opt.displayAlignment) | Qt::TextSingleLine,
                        opt.fontMetrics.elidedText(text, opt.textElideMode, textRect.width()));
      Painter->restore();
    }
    command->InTreeEditor_AfterCellPaint(Painter, node, Index.column(), cell);
  }
  QWidget* createEditor(QWidget*, const QStyleOptionViewItem&, const QModelIndex&) const override {
    return nullptr;
  }

 private:
  TFrame_ORV_CommandViewerEditor* FFrame;
};

TFrame_ORV_CommandViewerEditor::TFrame_ORV_CommandViewerEditor(QWidget* AOwner) : QWidget(AOwner) {
  setObjectName(QStringLiteral("Frame_ORV_CommandViewerEditor"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  VirtualStringTree1 = new TVirtualStringTree(this);
  VirtualStringTree1->setObjectName(QStringLiteral("VirtualStringTree1"));
  layout->addWidget(VirtualStringTree1);
  VirtualStringTree1->setColumnCount(4);
  VirtualStringTree1->setHeaderLabels({QString(), QString(), QString(), QString()});
  QHeaderView* header = VirtualStringTree1->header();
  header->setSectionsMovable(true);
  header->setStretchLastSection(false);
  header->setSectionResizeMode(0, QHeaderView::Stretch);
  const int widths[] = {383, 83, 70, 77};
  for (int c = 0; c < 4; ++c) VirtualStringTree1->setColumnWidth(c, widths[c]);
  VirtualStringTree1->setSelectionBehavior(QAbstractItemView::SelectItems);
  VirtualStringTree1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  VirtualStringTree1->setExpandsOnDoubleClick(true);
  // A view does not own its delegate; the frame, passed as parent, deletes it.
  VirtualStringTree1->setItemDelegate(new TCellDelegate(this));
  connect(VirtualStringTree1, &QTreeWidget::itemClicked, this,
          [this](QTreeWidgetItem* Item, int Column) { VirtualStringTree1Clicked(Item, Column); });
}

TFrame_ORV_CommandViewerEditor::~TFrame_ORV_CommandViewerEditor() {
  FEditLink.reset();
  FReleasedLinks.clear();
}

void TFrame_ORV_CommandViewerEditor::ReleaseEditLink() {
  if (!FEditLink) return;
  FReleasedLinks.push_back(std::move(FEditLink));
  // Several links may be waiting when the first timer fires; it clears them all and later timers
  // find an empty list. With the frame as context, the timer does not fire after the frame is
  // gone.
  QTimer::singleShot(0, this, [this] { FReleasedLinks.clear(); });
}

// {0, 2} means the third child of the first top-level node. An empty path gives nullptr, as does
// an index past the end on any level.
TVirtualNode* TFrame_ORV_CommandViewerEditor::NodeAtPath(const QList<int>& Path) const {
  QTreeWidgetItem* item = nullptr;
  for (int i : Path) {
    QTreeWidgetItem* next = nullptr;
    if (!item)
      next = i < VirtualStringTree1->topLevelItemCount() ? VirtualStringTree1->topLevelItem(i) : nullptr;
    else
      next = i < item->childCount() ? item->child(i) : nullptr;
    if (!next) return nullptr;
    item = next;
  }
  return static_cast<TVirtualNode*>(item);
}

void TFrame_ORV_CommandViewerEditor::Initialize(TCustomCommand* aCommand) {
  VirtualStringTree1->setUpdatesEnabled(false);
  // The path is built from the current item upwards, and before clear(), which deletes the items.
  // Indexes survive the rebuild where pointers would not.
  QList<int> path;
  for (QTreeWidgetItem* item = VirtualStringTree1->currentItem(); item; item = item->parent())
    path.prepend(item->parent() ? item->parent()->indexOfChild(item)
                                : VirtualStringTree1->indexOfTopLevelItem(item));
  CancelEditNode();  // the link must not outlive the node it edits
  VirtualStringTree1->clear();
  if (aCommand) aCommand->InTreeEditor_AddToTree(this, nullptr);
  if (QTreeWidgetItem* first = VirtualStringTree1->topLevelItem(0)) first->setExpanded(true);
  if (TVirtualNode* again = path.isEmpty() ? nullptr : NodeAtPath(path)) {
    VirtualStringTree1->setCurrentItem(again);
    again->setExpanded(true);
    VirtualStringTree1->scrollToItem(again);
  }
  VirtualStringTree1->setUpdatesEnabled(true);
}

// Data is copied into the node, and the tree owns the node from here on. The returned pointer is
// valid only until the next Initialize clears the tree.
TVirtualNode* TFrame_ORV_CommandViewerEditor::AddChild(
    TVirtualNode* Parent, const TVirtualTreeNodeData_Command_InTreeEditor& Data) {
  auto* node = new TVirtualNode;
  node->Data = Data;
  if (Parent)
    Parent->addChild(node);
  else
    VirtualStringTree1->addTopLevelItem(node);
  return node;
}

void TFrame_ORV_CommandViewerEditor::VirtualStringTree1Clicked(QTreeWidgetItem* Item, int Column) {
  EditNode(static_cast<TVirtualNode*>(Item), Column);
}

bool TFrame_ORV_CommandViewerEditor::EditNode(TVirtualNode* Node, int32_t Column) {
  // Column 0 holds the captions; neither the root nor the first level of groups is edited.
  if (!Node || Column <= 0 || Column >= VirtualStringTree1->columnCount()) return false;
  if (!Node->Data.Command || Node->Data.Level <= 0) return false;
  // The refusals above come first, so a click on a caption leaves a running edit open. From here
  // on the old edit is over, even if the new one fails to start.
  EndEditNode();
  FEditLink = std::make_unique<TQMTCommand_InTreeEditorLink>();
  if (!FEditLink->PrepareEdit(this, Node, Column) || !FEditLink->BeginEdit()) {
    ReleaseEditLink();
    return false;
  }
  return true;
}

QWidget* TFrame_ORV_CommandViewerEditor::EditorParent() { return VirtualStringTree1->viewport(); }

TVirtualTreeNodeData_Command_InTreeEditor* TFrame_ORV_CommandViewerEditor::GetNodeData(TVirtualNode* Node) {
  return Node ? &Node->Data : nullptr;
}

// The result is in viewport coordinates, matching the widget EditorParent returns. A node under a
// collapsed parent gives an empty rectangle.
QRect TFrame_ORV_CommandViewerEditor::GetDisplayRect(TVirtualNode* Node, int32_t Column) {
  if (!Node) return QRect();
  return VirtualStringTree1->visualItemRect(Node).intersected(
      VirtualStringTree1->visualRect(VirtualStringTree1->indexFromItem(Node, Column)));
}

TVirtualNode* TFrame_ORV_CommandViewerEditor::NodeParent(TVirtualNode* Node) {
  return Node ? static_cast<TVirtualNode*>(Node->parent()) : nullptr;
}

TVirtualNode* TFrame_ORV_CommandViewerEditor::GetNextSibling(TVirtualNode* Node) {
  if (!Node) return nullptr;
  QTreeWidgetItem* parent = Node->parent();
  const int i = parent ? parent->indexOfChild(Node) : VirtualStringTree1->indexOfTopLevelItem(Node);
  // The last sibling needs no check, since Qt returns nullptr for an index past the end.
  QTreeWidgetItem* next = parent ? parent->child(i + 1) : VirtualStringTree1->topLevelItem(i + 1);
  return static_cast<TVirtualNode*>(next);
}

TVirtualNode* TFrame_ORV_CommandViewerEditor::GetPreviousSibling(TVirtualNode* Node) {
  if (!Node) return nullptr;
  QTreeWidgetItem* parent = Node->parent();
  const int i = parent ? parent->indexOfChild(Node) : VirtualStringTree1->indexOfTopLevelItem(Node);
  if (i <= 0) return nullptr;
  return static_cast<TVirtualNode*>(parent ? parent->child(i - 1) : VirtualStringTree1->topLevelItem(i - 1));
}

void TFrame_ORV_CommandViewerEditor::InvalidateNode(TVirtualNode* Node) {
  if (Node) VirtualStringTree1->viewport()->update(VirtualStringTree1->visualItemRect(Node));
}

void TFrame_ORV_CommandViewerEditor::EndEditNode() {
  if (!FEditLink) return;
  // The link stays in FEditLink while it finishes, so EditLink() still returns it during this
  // call.
  FEditLink->EndEdit();
  ReleaseEditLink();
}

void TFrame_ORV_CommandViewerEditor::CancelEditNode() {
  if (!FEditLink) return;
  FEditLink->CancelEdit();
  ReleaseEditLink();
}
