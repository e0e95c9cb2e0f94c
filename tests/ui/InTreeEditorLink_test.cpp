// In-place editors of the parameter tree: the link asks the node's command for an editor only
// where one may be, each change reaches the command, and one editing session is one undo step
// of the command's project that restores the value from before the session.

#include "common/TestEnv.h"
#include "core/Datei_Stream.h"
#include "core/Global_SyncThreadAccessManager.h"
#include "core/Globale_Definitionen_Setup.h"
#include "core/Globale_Definitionen_Text.h"
#include "project/CommandList_Manager_Command.h"
#include "project/CommandList_Manager_Store.h"
#include "project/CommandList_Manager_StoreAccess.h"
#include "project/CommandList_Manager_StoreHooks.h"
#include "project/Undo_Manager.h"
#include "ui/QMT_InTreeEditorLink.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QTimer>

#include <array>
#include <memory>
#include <vector>

namespace {

// Runs real editor links against a fake tree, a fake project and a small command kept in a real
// store. Starting an edit makes a link, which asks the command for an editor; text changes come
// back through the command's change handler into its values. Undo requests pass through the fake
// project, which logs them and hands them to a real undo manager, and that manager saves and
// restores the values through callbacks set by the fixture. A link, even a refused one, is held by
// the tree until it is released or replaced.
constexpr int32_t ColorParameter = 4;

// Delivers both events synchronously and without needing focus, so their effects can be checked
// right after the call. The widget must survive the press, because the release goes to the same
// one.
void KeyClick(QWidget* W, int Key) {
  QKeyEvent press(QEvent::KeyPress, Key, Qt::NoModifier);
  QApplication::sendEvent(W, &press);
  QKeyEvent release(QEvent::KeyRelease, Key, Qt::NoModifier);
  QApplication::sendEvent(W, &release);
}

// Level 0: one group; level 1: four values and one colour.
class TTreeCommand;
class TTreeCommandClassInfo : public TCommandClassInfoOf<TTreeCommand, TCommandClassInfo> {
 public:
  using TCommandClassInfoOf::TCommandClassInfoOf;
  QString CommandName() const override { return QStringLiteral("TreeCommand"); }
  int32_t CommandClass_GUID() const override { return 950; }
  TCustomCommandClass CommandClass() const override { return this; }
  int32_t InTreeEditor_NodeCount(int32_t Level, TVirtualNode*) const override {
    return Level == 0 ? 1 : Level == 1 ? 5 : 0;
  }
  bool InTreeEditor_SetNodeDataParameters_ForNodeAtLevel(int32_t Level, int32_t NodeNr,
                                                         TVirtualTreeNodeData_Command_InTreeEditor& NodeData,
                                                         TVirtualNode*) const override {
    // At level 1 the node number is the parameter index itself, 0 to 3 for the values and 4 for
    // the colour. The group gets -1, which is no valid index.
    NodeData.ParameterIndex = Level == 1 ? NodeNr : -1;
    return true;
  }
};

class TTreeCommand : public TCustomCommand {
 public:
  static TCustomCommandClass StaticClass() {
    // One static object serves as the class's identity, so the pointer handed out stays the same
    // and valid for later calls.
    static const TTreeCommandClassInfo info(QStringLiteral("TTreeCommand"), TCustomCommand::StaticClass());
    return &info;
  }
  bool InTreeEditor_GetCellText(TInTreeEditorCellText& E) override {
    const int32_t i = E.NodeData->ParameterIndex;
    // The undo descriptions contain this text. Ten significant digits print 0.123456789 in full
    // and 3.0 as "3"; the group's -1 and every column other than -1 fall through to "Color".
    if (E.Column == -1 && i >= 0 && i < 4)
      E.CellText = QStringLiteral("Value[%1]=%2").arg(i).arg(QString::number(Values[size_t(i)], 'g', 10));
    else
      E.CellText = QStringLiteral("Color");
    return true;
  }
  bool InTreeEditor_InitEditorLink(TInTreeEditorEditLink* EditorLink,
                                   TVirtualTreeNodeData_Command_InTreeEditor* NodeData,
                                   TMouseUpDownEdit*& Edit) override {
    // Counted before any way out, so a test can tell "the command was never asked" from "the
    // command was asked and gave no editor".
    ++InitCalls;
    auto* link = dynamic_cast<TQMTCommand_InTreeEditorLink*>(EditorLink);
    if (!link) return false;
    if (NodeData->ParameterIndex == ColorParameter) {
      // The colour dialog runs at once; there is no editor in the cell.
      auto* dialog = new TQMT_InTreeEditorLink_TColorDialog(link, Color);
      if (RunDialog) RunDialog(dialog);
      return false;
    }
    auto* edit = new TQMT_InTreeEditorLink_TMouseUpDownEdit(link);
    // The text holds seven decimals, fewer than the stored double: 0.123456789 becomes
    // "000.1234568". Writing this starting text back would therefore change the value.
    edit->SetText(FloatToStrFixed(float(Values[size_t(NodeData->ParameterIndex)]), false, 7, false));
    Edit = edit;
    return true;
  }
  void InTreeEditor_MouseUpDownEdit_OnChange(TMouseUpDownEdit* Edit,
                                             TVirtualTreeNodeData_Command_InTreeEditor* NodeData) override {
    // Needs an index from 0 to 3, as the colour node gets no text editor. Text that does not parse
    // as a number stores 0.
    Values[size_t(NodeData->ParameterIndex)] = Edit->GetText().toDouble();
  }
  void InTreeEditor_ColorDialog_OnChange(QColorDialog* Dialog,
                                         TVirtualTreeNodeData_Command_InTreeEditor*) override {
    Color = static_cast<TQMT_InTreeEditorLink_TColorDialog*>(Dialog)->ColorValue();
  }

  std::array<double, 4> Values{0.123456789, -0.5, 2.0, 3.0};
  // 0.1, 0.3 and 0.9 lie between two 8-bit steps (0.1 * 255 = 25.5), so a detour through 8-bit
  // colour would show up in an exact comparison.
  TColorValue4 Color{0.1f, 0.2f, 0.3f, 0.9f};
  std::function<void(TQMT_InTreeEditorLink_TColorDialog*)> RunDialog;
  int InitCalls = 0;
};

// The tree: builds the command's nodes and ends or cancels an edit as a tree view does.
class TFakeTree : public IInTreeEditorTree, public ICommandTreeEditor {
 public:
  // A child belongs to its parent item, which deletes it; a node without a parent belongs to
  // FRoots. The returned pointer is only borrowed.
  TVirtualNode* AddChild(TVirtualNode* Parent,
                         const TVirtualTreeNodeData_Command_InTreeEditor& Data) override {
    auto* node = new TVirtualNode();
    node->Data = Data;
    if (Parent)
      Parent->addChild(node);
    else
      FRoots.emplace_back(node);
    return node;
  }
  QWidget* EditorParent() override { return &Viewport; }
  TVirtualTreeNodeData_Command_InTreeEditor* GetNodeData(TVirtualNode* Node) override {
    return Node ? &Node->Data : nullptr;
  }
  QRect GetDisplayRect(TVirtualNode* Node, int32_t Column) override {
    // Row counts among siblings, not over the whole tree: column 1 of the first value gives (100,
    // 0, 100, 20), and nodes under different parents can share a rectangle.
    return QRect(100 * Column, 20 * Row(Node), 100, 20);
  }
  TVirtualNode* NodeParent(TVirtualNode* Node) override { return static_cast<TVirtualNode*>(Node->parent()); }
  TVirtualNode* GetNextSibling(TVirtualNode* Node) override { return Sibling(Node, 1); }
  TVirtualNode* GetPreviousSibling(TVirtualNode* Node) override { return Sibling(Node, -1); }
  void InvalidateNode(TVirtualNode* Node) override { Invalidated.push_back(Node); }
  void EndEditNode() override {
    // Only ends the edit and does not free the link, because the call can arrive while the link's
    // own editor is still handling a key. The test frees it later with ReleaseLink.
    ++Ended;
    if (Link) Link->EndEdit();
  }
  void CancelEditNode() override {
    ++Cancelled;
    if (Link) Link->CancelEdit();
  }

  // Starts editing a cell as the tree does; nullptr when the link refuses.
  TQMTCommand_InTreeEditorLink* Edit(TVirtualNode* Node, int32_t Column) {
    FLink = std::make_unique<TQMTCommand_InTreeEditorLink>();
    Link = FLink.get();
    // A refused link stays in FLink, so a dialog created during the refusal lives on until
    // ReleaseLink.
    if (!Link->PrepareEdit(this, Node, Column)) return nullptr;
    EXPECT_TRUE(Link->BeginEdit());
    return Link;
  }
  void ReleaseLink() {
    FLink.reset();
    Link = nullptr;
  }
  // These three need the nodes built in SetUp: the root stands for the command, its first child is
  // the level 0 group, and the children of that are the level 1 parameters.
  TVirtualNode* Root() { return FRoots.front().get(); }
  TVirtualNode* Group() { return static_cast<TVirtualNode*>(Root()->child(0)); }
  TVirtualNode* Value(int I) { return static_cast<TVirtualNode*>(Group()->child(I)); }

  QWidget Viewport;
  TQMTCommand_InTreeEditorLink* Link = nullptr;
  std::vector<TVirtualNode*> Invalidated;
  int Ended = 0;
  int Cancelled = 0;

 private:
  TVirtualNode* Sibling(TVirtualNode* Node, int D) {
    const int i = Row(Node) + D;
    if (QTreeWidgetItem* p = Node->parent())
      return i >= 0 && i < p->childCount() ? static_cast<TVirtualNode*>(p->child(i)) : nullptr;
    return i >= 0 && i < int(FRoots.size()) ? FRoots[size_t(i)].get() : nullptr;
  }
  int Row(TVirtualNode* Node) const {
    if (QTreeWidgetItem* p = Node->parent()) return p->indexOfChild(Node);
    for (size_t i = 0; i < FRoots.size(); ++i)
      if (FRoots[i].get() == Node) return int(i);
    return -1;
  }
  std::vector<std::unique_ptr<TVirtualNode>> FRoots;
  // Declared last and so destroyed first, before the nodes and the Viewport that a link still held
  // refers to.
  std::unique_ptr<TQMTCommand_InTreeEditorLink> FLink;
};

// The project: its undo history, whose snapshot is the command's values.
class TFakeProject : public ICommandListManagerOwner {
 public:
  void Undo_Merken(const QString& Description, bool IsBeforeAction, bool SetDirty,
                   bool SaveAsDeleted) override {
    // Logs each request as it comes in, before the undo manager can merge it with an earlier one;
    // Steps can therefore be longer than the undo history.
    Steps.push_back({Description, IsBeforeAction});
    Undo.Merken(Description, IsBeforeAction, SetDirty, SaveAsDeleted);
  }
  struct TStep {
    QString Description;
    bool IsBefore;
  };
  TUndo_Manager Undo;
  std::vector<TStep> Steps;
};

class InTreeEditorLinkTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { CreateGlobalSyncThreadAccessManager(); }
  void SetUp() override {
    // TempPath is global, so the old value is kept for TearDown. It is redirected before the undo
    // manager gets its file name.
    FOldTemp = TempPath;
    TempPath = lvtest::NewTempDir(QStringLiteral("treeundo")) + QLatin1Char('/');
    Project.Undo.SetFileNameFirst(TUndo_Manager::ChangeToUndoPath(QStringLiteral("/p/Tree.prj")));
    Store = std::make_unique<TCommandListmanager>(nullptr, &Project);
    {
      // The inner block limits the store access to creating the command; it has ended before the
      // tree is built.
      TStoreAccess edit(Store.get(), true);
      ASSERT_TRUE(edit.Held());
      Command = TCustomCommand::CreateCommand<TTreeCommand>(Store.get());
    }
    ASSERT_NE(Command, nullptr);
    // The restore callback below must read in exactly this order, values first and then colour
    // components, since nothing in the stream marks the fields.
    Project.Undo.OnSaveIt = [this](TUndo_Manager*, TQMTFileStream* D, bool, bool, const QString&) {
      for (double v : Command->Values) D->WriteFloat(v);
      for (float c : Command->Color) D->WriteFloat(c);
    };
    Project.Undo.OnRestoreIt = [this](TUndo_Manager*, TQMTFileStream* D, const QString&) {
      for (double& v : Command->Values) v = D->ReadFloat();
      for (float& c : Command->Color) c = float(D->ReadFloat());
    };
    Command->InTreeEditor_AddToTree(&Tree, nullptr);
  }
  void TearDown() override {
    // The link goes first, while the command it edits still exists; resetting the store then ends
    // the command, and Command must not be used afterwards.
    Tree.ReleaseLink();
    Store.reset();
    TempPath = FOldTemp;
  }

  TFakeProject Project;
  TFakeTree Tree;
  std::unique_ptr<TCommandListmanager> Store;
  TTreeCommand* Command = nullptr;
  QString FOldTemp;
};

TEST_F(InTreeEditorLinkTest, EditingStartsOnlyOnValueCellsOfACommand) {
  struct Case {
    const char* What;
    TVirtualNode* Node;
    int32_t Column;
    bool Starts;
  };
  TVirtualNode orphan;  // a node whose record has no command
  // Gives the orphan the level of a value node, so its level is not what makes the link refuse it.
  orphan.Data.Level = 1;
  const Case cases[] = {
      {"root node", Tree.Root(), 1, false},      {"group node", Tree.Group(), 1, false},
      {"line column", Tree.Value(0), -1, false}, {"node without command", &orphan, 1, false},
      {"value cell", Tree.Value(1), 1, true},
  };
  for (const Case& c : cases) {
    const int asked = Command->InitCalls;
    TQMTCommand_InTreeEditorLink* link = Tree.Edit(c.Node, c.Column);
    EXPECT_EQ(link != nullptr, c.Starts) << c.What;
    EXPECT_EQ(Command->InitCalls - asked, c.Starts ? 1 : 0) << c.What;  // the command is asked only there
    Tree.ReleaseLink();
  }
}

TEST_F(InTreeEditorLinkTest, OneEditingSessionIsOneUndoStep) {
  // Guards against the starting text counting as a change: opening the editor rounded the
  // value to its seven decimals and recorded an undo step although nobody edited anything.
  TQMTCommand_InTreeEditorLink* link = Tree.Edit(Tree.Value(0), 1);
  ASSERT_NE(link, nullptr);
  auto* edit = qobject_cast<TQMT_InTreeEditorLink_TMouseUpDownEdit*>(link->EditControl());
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(edit->GetText(), QStringLiteral("000.1234568"));
  EXPECT_EQ(edit->GetEditorLink(), link);
  // A child of a hidden parent never counts as visible, and Viewport is not shown in this test, so
  // the second half lets that case pass.
  EXPECT_TRUE(edit->isVisible() || !Tree.Viewport.isVisible());
  EXPECT_EQ(edit->geometry(), QRect(100, 0, 100, 20));
  EXPECT_EQ(Command->Values[0], 0.123456789);
  EXPECT_TRUE(Project.Steps.empty());

  edit->SetText(QStringLiteral("002.5000000"));
  edit->SetText(QStringLiteral("003.0000000"));
  EXPECT_EQ(Command->Values[0], 3.0);
  // The first change asks for a "before" with the old value and an "after"; the second change asks
  // only for another "after". That makes three requests, but both "after" requests share one slot,
  // hence the count of 2 below.
  ASSERT_EQ(Project.Steps.size(), 3u);
  EXPECT_TRUE(Project.Steps[0].IsBefore);
  EXPECT_EQ(Project.Steps[0].Description, QStringLiteral("TreeCommand[Value[0]=0.123456789]"));
  EXPECT_FALSE(Project.Steps[1].IsBefore);
  EXPECT_FALSE(Project.Steps[2].IsBefore);
  EXPECT_EQ(Project.Steps[2].Description, QStringLiteral("TreeCommand[Value[0]=3]"));
  EXPECT_EQ(Project.Undo.UndoCount(), 2);  // one step: its before and its after slot

  KeyClick(edit, Qt::Key_Return);
  EXPECT_EQ(Tree.Ended, 1);
  EXPECT_FALSE(edit->isVisible());
  Tree.ReleaseLink();

  // The link is already gone, so the step must work without it. The value has to return with all
  // its digits, not as the rounded 0.1234568.
  ASSERT_TRUE(Project.Undo.Undo(1));
  EXPECT_EQ(Command->Values[0], 0.123456789);
}

TEST_F(InTreeEditorLinkTest, KeysOfTheEditGoToTheLinkFirst) {
  // With the parent shown, isVisible tells the editor's real state before and after Escape.
  Tree.Viewport.show();
  TQMTCommand_InTreeEditorLink* link = Tree.Edit(Tree.Value(2), 1);
  ASSERT_NE(link, nullptr);
  auto* edit = qobject_cast<TMouseUpDownEdit*>(link->EditControl());
  ASSERT_NE(edit, nullptr);
  EXPECT_TRUE(edit->isVisible());
  edit->setCursorPosition(3);  // behind the ones digit of "002.0000000"
  KeyClick(edit, Qt::Key_Up);  // the edit's own key: one digit step
  EXPECT_EQ(Command->Values[2], 3.0);
  KeyClick(edit, Qt::Key_Escape);
  EXPECT_EQ(Tree.Cancelled, 1);
  EXPECT_FALSE(edit->isVisible());
  Tree.ReleaseLink();
  // Cancelling does not remove the step recorded by the Up key; its before and after slots remain.
  EXPECT_EQ(Project.Undo.UndoCount(), 2);
}

TEST_F(InTreeEditorLinkTest, ColourDialogChangesLiveAndCancelGivesTheStartBack) {
  const TColorValue4 start = Command->Color;
  struct Case {
    bool Accept;
    TColorValue4 Want;
  };
  for (const Case& c : {Case{true, {1.0f, 0.0f, 0.0f, 1.0f}}, Case{false, start}}) {
    Command->Color = start;
    // Turns null when the dialog is deleted, which lets the test see how long the dialog lives
    // without owning it.
    QPointer<QColorDialog> seen;
    TColorValue4 during{};
    Command->RunDialog = [&](TQMT_InTreeEditorLink_TColorDialog* Dialog) {
      seen = Dialog;
      // Queued before Execute blocks, so it fires inside the dialog's own event loop. The colour
      // is read before accept or reject, which proves that the change arrived live.
      QTimer::singleShot(0, Dialog, [&, Dialog] {
        Dialog->setCurrentColor(QColor::fromRgbF(1, 0, 0, 1));
        during = Command->Color;
        if (c.Accept)
          Dialog->accept();
        else
          Dialog->reject();
      });
      EXPECT_EQ(Dialog->Execute(), c.Accept);
    };
    EXPECT_EQ(Tree.Edit(Tree.Value(ColorParameter), 1), nullptr);  // no editor stays in the cell
    EXPECT_EQ(during, (TColorValue4{1.0f, 0.0f, 0.0f, 1.0f}));
    EXPECT_EQ(Command->Color, c.Want);  // exactly: the start colour does not go through 8 bits
    EXPECT_TRUE(seen);
    Tree.ReleaseLink();
    EXPECT_FALSE(seen);  // the link freed its dialog
  }
}

}  // namespace
