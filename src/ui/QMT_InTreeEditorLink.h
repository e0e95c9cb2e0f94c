#pragma once
// In-place editing of command values in the parameter tree: the edit link that the tree
// creates when a cell is edited, which asks the node's command for its editor, and the two
// editors a command may create there (a drag-to-change numeric edit and a colour dialog).
// Every changed value goes to the command, and one editing session is recorded as one undo
// step of the command's project. Main thread only.

#include "project/CommandList_Manager_Types.h"
#include "ui/QMT_Components.h"

#include <QColorDialog>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QTreeWidgetItem>

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

class QKeyEvent;
class TCustomCommand;

// A node of the parameter tree is its tree item, which holds the node's record; clearing the
// tree frees the records with the items.
struct TVirtualNode : public QTreeWidgetItem {
  TVirtualTreeNodeData_Command_InTreeEditor Data;
  // The display text is asked from the node's command whenever the cell is painted.
  QVariant data(int Column, int Role) const override;
};

// The tree view an edit link works in; the command parameter tree implements it.
class IInTreeEditorTree {
 public:
  virtual ~IInTreeEditorTree() = default;
  // The widget the editors are placed on (the tree's viewport).
  virtual QWidget* EditorParent() = 0;
  // The node's record; nullptr when it has none.
  virtual TVirtualTreeNodeData_Command_InTreeEditor* GetNodeData(TVirtualNode* Node) = 0;
  // The cell in EditorParent's coordinates.
  virtual QRect GetDisplayRect(TVirtualNode* Node, int32_t Column) = 0;
  // nullptr where there is none.
  virtual TVirtualNode* NodeParent(TVirtualNode* Node) = 0;
  virtual TVirtualNode* GetNextSibling(TVirtualNode* Node) = 0;
  virtual TVirtualNode* GetPreviousSibling(TVirtualNode* Node) = 0;
  virtual void InvalidateNode(TVirtualNode* Node) = 0;
  // Confirm or cancel the running edit; the tree then calls the link's EndEdit or CancelEdit
  // and releases the link.
  virtual void EndEditNode() = 0;
  virtual void CancelEditNode() = 0;
};

// The tree's contract with an edit link: prepared for one cell, then begun, then ended or
// cancelled; the tree frees the link afterwards.
class TInTreeEditorEditLink {
 public:
  virtual ~TInTreeEditorEditLink() = default;
  // Editing starts only when this answers true.
  virtual bool PrepareEdit(IInTreeEditorTree* Tree, TVirtualNode* Node, int32_t Column) = 0;
  virtual bool BeginEdit() = 0;
  virtual bool EndEdit() = 0;
  virtual bool CancelEdit() = 0;
  virtual QRect GetBounds() const = 0;
  virtual void SetBounds(const QRect& R) = 0;
};

// An edit link that shows one editor control over the cell. It owns every editor created for
// it (also those never shown) and frees them with itself.
class TQMTBasePropertyEditLink : public TInTreeEditorEditLink {
 public:
  TQMTBasePropertyEditLink() = default;
  ~TQMTBasePropertyEditLink() override;
  TQMTBasePropertyEditLink(const TQMTBasePropertyEditLink&) = delete;
  TQMTBasePropertyEditLink& operator=(const TQMTBasePropertyEditLink&) = delete;

  bool PrepareEdit(IInTreeEditorTree* Tree, TVirtualNode* Node, int32_t Column) override;
  // Places the control over the cell, shows it and gives it the focus.
  bool BeginEdit() override;
  // Hide the control and give the focus back to the tree.
  bool EndEdit() override;
  bool CancelEdit() override;
  QRect GetBounds() const override;
  void SetBounds(const QRect& R) override;
  // Keys of the editor: Escape cancels, Return confirms; true when the key was used.
  virtual bool EditKeyDown(QKeyEvent* Event);

  IInTreeEditorTree* Tree() const { return FTree; }
  TVirtualNode* Node() const { return FNode; }
  int32_t Column() const { return FColumn; }
  QWidget* EditControl() const { return FEdit; }
  bool Editing() const { return FEditing; }
  // The link frees Control with itself unless it is gone before.
  void AdoptControl(QWidget* Control);

 protected:
  void SetEditControl(QWidget* Control);

  IInTreeEditorTree* FTree = nullptr;
  TVirtualNode* FNode = nullptr;
  int32_t FColumn = -1;
  QPointer<QWidget> FEdit;
  bool FEditing = false;

 private:
  std::vector<QPointer<QWidget>> FOwnedControls;
};

// The parameter tree's edit link: the node's command makes the editor.
class TQMTCommand_InTreeEditorLink : public TQMTBasePropertyEditLink {
 public:
  using TApplyChange =
      std::function<void(TCustomCommand* Command, TVirtualTreeNodeData_Command_InTreeEditor* NodeData)>;

  // Only for a column of 0 or more and a node record with a command below the first level;
  // the command's InTreeEditor_InitEditorLink decides and makes the editor.
  bool PrepareEdit(IInTreeEditorTree* Tree, TVirtualNode* Node, int32_t Column) override;
  TVirtualTreeNodeData_Command_InTreeEditor* NodeData() const;

  // One change of an editor's value: the undo step before it (when BeforeRecorded is still
  // false, which it then becomes), Apply with the node's command, the undo step after it.
  // Nothing when the node has no record with a command.
  void CommitChange(bool& BeforeRecorded, const TApplyChange& Apply);
  // "<command name>[<the node's cell text for column -1>]".
  QString UndoDescription() const;
};

class TQMT_InTreeEditorLink_TMouseUpDownEdit : public TMouseUpDownEdit {
  Q_OBJECT
 public:
  // Hidden on the link's tree until the edit begins; owned by the link.
  explicit TQMT_InTreeEditorLink_TMouseUpDownEdit(TQMTCommand_InTreeEditorLink* AEditorLink);
  TQMTCommand_InTreeEditorLink* GetEditorLink() const { return FEditorLink; }

 protected:
  void keyPressEvent(QKeyEvent* Event) override;

 private:
  void TextChanged();
  TQMTCommand_InTreeEditorLink* FEditorLink;
  bool FUndoBeforeRecorded = false;
};

// Colour components 0..1: red, green, blue, alpha.
using TColorValue4 = std::array<float, 4>;

class TQMT_InTreeEditorLink_TColorDialog : public QColorDialog {
  Q_OBJECT
 public:
  // Owned by the link; shows AColor, alpha included.
  TQMT_InTreeEditorLink_TColorDialog(TQMTCommand_InTreeEditorLink* AEditorLink, const TColorValue4& AColor);
  TQMTCommand_InTreeEditorLink* GetEditorLink() const { return FEditorLink; }
  // The colour the command takes on each change: the dialog's current colour.
  const TColorValue4& ColorValue() const { return FColorValue; }
  // The modal dialog. Every colour picked goes to the command at once; Cancel gives the
  // command its starting colour back, exactly. True on OK.
  bool Execute();

 private:
  void ColorChanged(const QColor& Color);
  void Apply();
  TQMTCommand_InTreeEditorLink* FEditorLink;
  TColorValue4 FColorValue;
  TColorValue4 FStartColor;
  bool FUndoBeforeRecorded = false;
};
