#pragma once
// The command parameter tree: a generic tree view for commands with more values than a form
// shows. The command builds the nodes; for every cell the tree asks the node's command for
// its text, its painting and its in-place editor. The tree knows no command class and records
// no undo step itself (its edit links do). Main thread only.

#include "project/CommandList_Manager_Command.h"
#include "ui/QMT_InTreeEditorLink.h"

#include <QList>
#include <QTreeWidget>
#include <QWidget>

#include <memory>
#include <vector>

// The tree control; the wheel moves the view by the wheel's delta in pixels.
class TVirtualStringTree : public QTreeWidget {
  Q_OBJECT
 public:
  explicit TVirtualStringTree(QWidget* Parent = nullptr);
  using QTreeWidget::indexFromItem;
  using QTreeWidget::itemFromIndex;

 protected:
  void wheelEvent(QWheelEvent* Event) override;
};

class TFrame_ORV_CommandViewerEditor : public QWidget, public IInTreeEditorTree, public ICommandTreeEditor {
  Q_OBJECT
 public:
  explicit TFrame_ORV_CommandViewerEditor(QWidget* AOwner = nullptr);
  ~TFrame_ORV_CommandViewerEditor() override;

  // Rebuilds the tree for aCommand (nullptr: an empty tree); the node selected before is
  // selected again when the new tree has one at its place.
  void Initialize(TCustomCommand* aCommand);
  // Starts editing a cell, as a click on it does; false when the cell has no editor.
  bool EditNode(TVirtualNode* Node, int32_t Column);
  // The running edit's link; nullptr when nothing is edited.
  TQMTCommand_InTreeEditorLink* EditLink() const { return FEditLink.get(); }
  // The node at a chain of sibling indexes from the top level down; nullptr when none.
  TVirtualNode* NodeAtPath(const QList<int>& Path) const;

  TVirtualStringTree* VirtualStringTree1 = nullptr;

  // ---- the tree, as the edit links and the commands see it ----
  QWidget* EditorParent() override;
  TVirtualTreeNodeData_Command_InTreeEditor* GetNodeData(TVirtualNode* Node) override;
  QRect GetDisplayRect(TVirtualNode* Node, int32_t Column) override;
  TVirtualNode* NodeParent(TVirtualNode* Node) override;
  TVirtualNode* GetNextSibling(TVirtualNode* Node) override;
  TVirtualNode* GetPreviousSibling(TVirtualNode* Node) override;
  void InvalidateNode(TVirtualNode* Node) override;
  void EndEditNode() override;
  void CancelEditNode() override;
  TVirtualNode* AddChild(TVirtualNode* Parent,
                         const TVirtualTreeNodeData_Command_InTreeEditor& Data) override;

 private:
  class TCellDelegate;
  void VirtualStringTree1Clicked(QTreeWidgetItem* Item, int Column);
  // The link goes later: it owns the editor whose key handler may be running now.
  void ReleaseEditLink();

  std::unique_ptr<TQMTCommand_InTreeEditorLink> FEditLink;
  std::vector<std::unique_ptr<TQMTCommand_InTreeEditorLink>> FReleasedLinks;
};
