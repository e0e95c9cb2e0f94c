// The command parameter tree: the command builds the nodes and answers every cell live; a
// click on a value cell edits it in place through the command's editor, and the session ends
// as one undo step of the command's project; rebuilding keeps the operator's place.

#include "core/Global_SyncThreadAccessManager.h"
#include "core/Globale_Definitionen_Text.h"
#include "editors/Frame_ORV_CommandViewerEditor.h"
#include "project/CommandList_Manager_Store.h"
#include "project/CommandList_Manager_StoreAccess.h"
#include "project/CommandList_Manager_StoreHooks.h"

#include <gtest/gtest.h>

#include <QTest>

#include <array>
#include <memory>
#include <vector>

namespace {

// Level 0: two groups; level 1: two values in each.
class TParamCommand;
class TParamCommandClassInfo : public TCommandClassInfoOf<TParamCommand, TCommandClassInfo> {
 public:
  using TCommandClassInfoOf::TCommandClassInfoOf;
  QString CommandName() const override { return QStringLiteral("ParamCommand"); }
  int32_t CommandClass_GUID() const override { return 951; }
  TCustomCommandClass CommandClass() const override { return this; }
  // Levels 0 and 1 get two nodes under each parent, which makes two groups and four values; the 0
  // at level 2 ends the tree.
  int32_t InTreeEditor_NodeCount(int32_t Level, TVirtualNode*) const override { return Level < 2 ? 2 : 0; }
  // Numbers the values through all groups, so that ParameterIndex can index Values directly. The
  // second value of the second group gets 2 * 1 + 1 = 3.
  bool InTreeEditor_SetNodeDataParameters_ForNodeAtLevel(int32_t Level, int32_t NodeNr,
                                                         TVirtualTreeNodeData_Command_InTreeEditor& NodeData,
                                                         TVirtualNode* ParentNode) const override {
    if (Level == 0) NodeData.ParameterArrayIndex = NodeNr;
    if (Level == 1 && ParentNode) {
      // Reads the group's number from the parent, so a group's data must be filled before its
      // children are set up.
      NodeData.ParameterArrayIndex = ParentNode->Data.ParameterArrayIndex;
      NodeData.ParameterIndex = 2 * NodeData.ParameterArrayIndex + NodeNr;
    }
    return true;
  }
};

class TParamCommand : public TCustomCommand {
 public:
  static TCustomCommandClass StaticClass() {
    static const TParamCommandClassInfo info(QStringLiteral("TParamCommand"), TCustomCommand::StaticClass());
    return &info;
  }
  // Nothing is kept in the node: the text is made from Values at each call, so a changed value
  // shows without a rebuild. The root has level -1. Column -1, which is no column of the tree,
  // gets the value too.
  bool InTreeEditor_GetCellText(TInTreeEditorCellText& E) override {
    const TVirtualTreeNodeData_Command_InTreeEditor& d = *E.NodeData;
    if (d.Level == -1)
      E.CellText = E.Column == 0 ? QStringLiteral("Params") : QString();
    else if (d.Level == 0)
      E.CellText = E.Column == 0 ? QStringLiteral("Group[%1]").arg(d.ParameterArrayIndex) : QString();
    else if (E.Column == 1 || E.Column == -1)
      E.CellText = QString::number(Values[size_t(d.ParameterIndex)]);
    else
      E.CellText = E.Column == 0 ? QStringLiteral("Value") : QString();
    return true;
  }
  // Returning false means that this cell has no editor, and Edit is then left untouched. The level
  // is not checked here, so ParameterIndex must already be a valid index into Values.
  bool InTreeEditor_InitEditorLink(TInTreeEditorEditLink* EditorLink,
                                   TVirtualTreeNodeData_Command_InTreeEditor* NodeData,
                                   TMouseUpDownEdit*& Edit) override {
    // The cast gives null for another kind of link, which is then refused like a wrong column.
    auto* link = dynamic_cast<TQMTCommand_InTreeEditorLink*>(EditorLink);
    if (!link || link->Column() != 1) return false;  // one value per node, in column 1
    auto* edit = new TQMT_InTreeEditorLink_TMouseUpDownEdit(link);
    edit->SetText(FloatToStrFixed(float(Values[size_t(NodeData->ParameterIndex)]), false, 7, false));
    Edit = edit;
    return true;
  }
  void InTreeEditor_MouseUpDownEdit_OnChange(TMouseUpDownEdit* Edit,
                                             TVirtualTreeNodeData_Command_InTreeEditor* NodeData) override {
    Values[size_t(NodeData->ParameterIndex)] = Edit->GetText().toDouble();
    // The static cast holds because InTreeEditor_InitEditorLink makes no other type of editor.
    auto* link = static_cast<TQMT_InTreeEditorLink_TMouseUpDownEdit*>(Edit)->GetEditorLink();
    // Asks for a repaint from the group node above the value; a link without a tree skips it.
    if (link->Tree()) link->Tree()->InvalidateNode(link->Tree()->NodeParent(link->Node()));
  }
  // Indexed by ParameterIndex: group 0 shows 1 and 2, group 1 shows 3 and 4.
  std::array<double, 4> Values{1.0, 2.0, 3.0, 4.0};
};

// Stands in for the project and keeps the steps in the order they come, each with its text and
// whether it was taken before the action.
class TUndoRecorder : public ICommandListManagerOwner {
 public:
  void Undo_Merken(const QString& Description, bool IsBeforeAction, bool, bool) override {
    Steps.push_back({Description, IsBeforeAction});
  }
  std::vector<std::pair<QString, bool>> Steps;
};

class CommandViewerEditorTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { CreateGlobalSyncThreadAccessManager(); }
  void SetUp() override {
    Store = std::make_unique<TCommandListmanager>(nullptr, &Project);
    {
      TStoreAccess edit(Store.get(), true);
      ASSERT_TRUE(edit.Held());
      Command = TCustomCommand::CreateCommand<TParamCommand>(Store.get());
    }
    Frame = std::make_unique<TFrame_ORV_CommandViewerEditor>();
    Frame->resize(640, 400);
    Frame->show();
    Frame->Initialize(Command);
  }
  void TearDown() override {
    // The frame goes while its command still exists; a frame that outlived the store would be left
    // with a dangling pointer.
    Frame.reset();
    Store.reset();
  }
  // The path lists child positions from the top: {0, 1, 1} is the root, its second group and that
  // group's second value, which is Values[3].
  TVirtualNode* Node(const QList<int>& Path) { return Frame->NodeAtPath(Path); }
  // N needs a parent, so the root cannot be clicked this way. The parent is expanded first because
  // a hidden row has an empty rectangle and the click would miss it.
  void Click(TVirtualNode* N, int Column) {
    TVirtualStringTree* tree = Frame->VirtualStringTree1;
    N->parent()->setExpanded(true);
    const QRect r = tree->visualRect(tree->indexFromItem(N, Column));
    // visualRect is in viewport coordinates, so the click goes to the viewport and not to the tree
    // widget.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, r.center());
  }

  // Declared before Store, which is given its address: members are destroyed in reverse order, so
  // the recorder outlives the store.
  TUndoRecorder Project;
  std::unique_ptr<TCommandListmanager> Store;
  TParamCommand* Command = nullptr;
  std::unique_ptr<TFrame_ORV_CommandViewerEditor> Frame;
};

TEST_F(CommandViewerEditorTest, CommandBuildsTheNodesAndAnswersEveryCellLive) {
  TVirtualStringTree* tree = Frame->VirtualStringTree1;
  ASSERT_EQ(tree->topLevelItemCount(), 1);
  EXPECT_TRUE(tree->topLevelItem(0)->isExpanded());
  EXPECT_EQ(tree->topLevelItem(0)->text(0), QStringLiteral("Params"));
  ASSERT_NE(Node({0, 1, 1}), nullptr);
  EXPECT_EQ(Node({0, 1})->text(0), QStringLiteral("Group[1]"));
  EXPECT_EQ(Node({0, 1, 1})->Data.ParameterIndex, 3);
  // QString::number writes 4.0 without decimals.
  EXPECT_EQ(Node({0, 1, 1})->text(1), QStringLiteral("4"));
  Command->Values[3] = 7.5;  // no rebuild: the cell asks the command
  EXPECT_EQ(Node({0, 1, 1})->text(1), QStringLiteral("7.5"));

  // Without a command the tree is emptied, so node pointers taken earlier must not be used any
  // more.
  Frame->Initialize(nullptr);
  EXPECT_EQ(tree->topLevelItemCount(), 0);
}

TEST_F(CommandViewerEditorTest, ClickOnAValueEditsItInPlaceAsOneUndoStep) {
  TVirtualNode* value = Node({0, 0, 1});
  Click(value, 1);
  TQMTCommand_InTreeEditorLink* link = Frame->EditLink();
  ASSERT_NE(link, nullptr);
  QWidget* edit = link->EditControl();
  ASSERT_NE(edit, nullptr);
  EXPECT_TRUE(edit->isVisible());
  EXPECT_EQ(edit->parentWidget(), Frame->VirtualStringTree1->viewport());
  EXPECT_EQ(edit->geometry(),
            Frame->VirtualStringTree1->visualRect(Frame->VirtualStringTree1->indexFromItem(value, 1)));
  EXPECT_TRUE(Project.Steps.empty());  // opening the editor is no change

  // The editor in the cell is the one made by the command's InTreeEditor_InitEditorLink, which
  // derives from TMouseUpDownEdit.
  auto* numeric = static_cast<TMouseUpDownEdit*>(edit);
  // Two changes in one session: both reach the command at once, as the value 6 shows before Return
  // is pressed, but they must not become two undo steps.
  numeric->SetText(QStringLiteral("005.2500000"));
  numeric->SetText(QStringLiteral("006.0000000"));
  EXPECT_EQ(Command->Values[1], 6.0);
  QTest::keyClick(edit, Qt::Key_Return);
  EXPECT_EQ(Frame->EditLink(), nullptr);
  // The first record carries the old value 2 and is marked as before the action; the last carries
  // the final 6 and is marked as after it. The 5.25 in between does not appear in either.
  ASSERT_EQ(Project.Steps.size(), 3u);
  EXPECT_EQ(Project.Steps[0], std::make_pair(QStringLiteral("ParamCommand[2]"), true));
  EXPECT_EQ(Project.Steps[2], std::make_pair(QStringLiteral("ParamCommand[6]"), false));
  QTest::qWait(0);  // the released link and its editor go from the event loop
}

TEST_F(CommandViewerEditorTest, CaptionsAndGroupsAreNotEdited) {
  struct Case {
    const char* What;
    QList<int> Path;
    int Column;
  };
  // The root and the group are asked for column 1, where a value would be editable, so it is their
  // level that rules them out. The last two rows use a real value node, whose command accepts
  // column 1 only.
  const Case cases[] = {{"root", {0}, 1},
                        {"group", {0, 1}, 1},
                        {"caption column", {0, 1, 0}, 0},
                        {"column without editor", {0, 1, 0}, 2}};
  for (const Case& c : cases) {
    ASSERT_NE(Node(c.Path), nullptr) << c.What;
    // Calls EditNode directly, so a refusal cannot be mistaken for a click that missed its cell.
    EXPECT_FALSE(Frame->EditNode(Node(c.Path), c.Column)) << c.What;
    EXPECT_EQ(Frame->EditLink(), nullptr) << c.What;
  }
}

TEST_F(CommandViewerEditorTest, RebuildKeepsTheSelectedPlaceAndEndsTheEdit) {
  TVirtualNode* value = Node({0, 1, 1});
  Frame->VirtualStringTree1->setCurrentItem(value);
  // Leaves an edit open on purpose, so that the rebuild meets a running session.
  ASSERT_TRUE(Frame->EditNode(value, 1));
  Frame->Initialize(Command);
  EXPECT_EQ(Frame->EditLink(), nullptr);
  // The rebuild replaces the nodes, so the old pointer is not used again and the place is looked
  // up by its path.
  TVirtualNode* again = Node({0, 1, 1});
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(Frame->VirtualStringTree1->currentItem(), again);
  EXPECT_TRUE(again->isExpanded() || again->childCount() == 0);
  // Lets the event loop delete the released link and editor before TearDown takes the frame away.
  QTest::qWait(0);
}

}  // namespace
