// The parameter tree's cell painting as a command shapes it: a command that draws a cell itself
// and clears DefaultDraw must find no tree text under its drawing, and a content rectangle it
// moves must leave its room (for a swatch) free of text.

#include "core/Datei_SectionItem.h"
#include "core/Global_SyncThreadAccessManager.h"
#include "editors/Frame_ORV_CommandViewerEditor.h"
#include "project/CommandList_Manager_Store.h"
#include "project/CommandList_Manager_StoreAccess.h"
#include "project/CommandList_Manager_StoreHooks.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <memory>

namespace {

// One root node and two children; the first child draws its own column 0, the second moves its
// content 40 px right.
class TPaintCommand;
class TPaintCommandClassInfo : public TCommandClassInfoOf<TPaintCommand, TCommandClassInfo> {
 public:
  using TCommandClassInfoOf::TCommandClassInfoOf;
  QString CommandName() const override { return QStringLiteral("PaintCommand"); }
  int32_t CommandClass_GUID() const override { return 953; }
  TCustomCommandClass CommandClass() const override { return this; }
  // The root stands above level 0. Level 0 gets two nodes, NodeNr 0 and 1, and the 0 for deeper
  // levels ends the tree there.
  int32_t InTreeEditor_NodeCount(int32_t Level, TVirtualNode*) const override { return Level == 0 ? 2 : 0; }
};

class TPaintCommand : public TCustomCommand {
 public:
  static TCustomCommandClass StaticClass() {
    // Made at the first call and kept until the program ends, so the same address stands for the
    // class on every call.
    static const TPaintCommandClassInfo info(QStringLiteral("TPaintCommand"), TCustomCommand::StaticClass());
    return &info;
  }
  // Width of the room in pixels; the paint hook and the rectangles measured in the test must use
  // the same value.
  static constexpr int kSwatch = 40;
  bool InTreeEditor_GetCellText(TInTreeEditorCellText& E) override {
    // A long run of wide letters, so that text drawn in the wrong place surely covers some of the
    // counted pixels.
    E.CellText = E.Column == 0 ? QStringLiteral("WWWWWWWWWW") : QString();
    return true;
  }
  // Draws nothing itself on purpose: text pixels found in this cell could then only come from the
  // tree.
  void InTreeEditor_PaintText(QPainter*, TVirtualNode* Node, int32_t Column, const QString& Text,
                              const TRect& CellRect, bool& DefaultDraw) override {
    if (Column != 0 || Node->Data.Level != 0 || Node->Data.NodeNr != 0) return;
    SeenText = Text;
    SeenRect = CellRect;
    DefaultDraw = false;
  }
  void InTreeEditor_BeforeCellPaint(QPainter*, TVirtualNode* Node, int32_t Column, TRect& ContentRect) override {
    if (Column != 0 || Node->Data.Level != 0 || Node->Data.NodeNr != 1) return;
    // Noted before the shift, so the test can compare it with the cell's own left edge.
    SeenContent = ContentRect;
    // Only the left edge moves; the right edge stays, so the content gets 40 px narrower.
    ContentRect.Left += kSwatch;
  }
  QString SeenText;
  TRect SeenRect, SeenContent;
};

class CommandViewerCellPaint : public testing::Test {
 protected:
  static void SetUpTestSuite() { CreateGlobalSyncThreadAccessManager(); }
  void SetUp() override {
    Store = std::make_unique<TCommandListmanager>(nullptr, nullptr);
    {
      // The block ends the store access before the frame is built. Without access the assertion
      // leaves SetUp and no command is made.
      TStoreAccess edit(Store.get(), true);
      ASSERT_TRUE(edit.Held());
      Command = TCustomCommand::CreateCommand<TPaintCommand>(Store.get());
    }
    Frame = std::make_unique<TFrame_ORV_CommandViewerEditor>();
    Frame->resize(640, 300);
    Frame->show();
    Frame->Initialize(Command);
  }
  void TearDown() override {
    // The frame was initialised with a command of the store, so it goes first.
    Frame.reset();
    Store.reset();
  }
  // Pixels of the tree's text colour inside R of the tree's viewport image.
  static int TextPixels(const QImage& Image, const QRect& R, QColor Background) {
    // Counts lighter and darker pixels alike. With a background lightness of 255, a pixel of 194
    // counts (difference 61) and one of 195 does not (60), which leaves out faint shades.
    int n = 0;
    // bottom() and right() of a QRect are still inside it, hence <=. An empty rectangle runs no
    // step and gives 0.
    for (int y = R.top(); y <= R.bottom(); ++y)
      for (int x = R.left(); x <= R.right(); ++x) {
        const QColor c = Image.pixelColor(x, y);
        if (std::abs(c.lightness() - Background.lightness()) > 60) ++n;
      }
    return n;
  }
  std::unique_ptr<TCommandListmanager> Store;
  TPaintCommand* Command = nullptr;
  std::unique_ptr<TFrame_ORV_CommandViewerEditor> Frame;
};

TEST_F(CommandViewerCellPaint, ACellDrawnByItsCommandShowsNoTreeTextAndAMovedContentLeavesItsRoom) {
  TVirtualStringTree* tree = Frame->VirtualStringTree1;
  QTreeWidgetItem* root = tree->topLevelItem(0);
  ASSERT_NE(root, nullptr);
  ASSERT_EQ(root->childCount(), 2);
  // Grabbing paints the viewport and so runs the command's paint hooks; the Seen fields may only
  // be read after this line.
  const QImage image = tree->viewport()->grab().toImage();
  // Sampled near the lower right corner, which the three rows of the tree do not reach.
  const QColor background = image.pixelColor(tree->viewport()->width() - 2, tree->viewport()->height() - 2);
  const QRect own = tree->visualRect(tree->indexFromItem(root->child(0), 0));
  const QRect moved = tree->visualRect(tree->indexFromItem(root->child(1), 0));
  // An empty rectangle would count 0 text pixels and let the check below pass without looking at
  // anything.
  ASSERT_FALSE(own.isEmpty());

  EXPECT_EQ(Command->SeenText, QStringLiteral("WWWWWWWWWW"));
  // For a cell at left 40 and 20 high, the command is given left 20. The next check shows that the
  // width stays, so the right edge moves along.
  EXPECT_EQ(Command->SeenRect.Left, own.left() - own.height()) << "the rectangle moved left by its own height";
  EXPECT_EQ(Command->SeenRect.Right - Command->SeenRect.Left, own.width());
  EXPECT_EQ(TextPixels(image, own.adjusted(2, 2, -2, -2), background), 0) << "DefaultDraw cleared: no text";

  EXPECT_EQ(Command->SeenContent.Left, moved.left());
  // Keeps 2 px off each side: 36 px wide, from offset 2 to offset 37 of the 40 px room.
  const QRect room(moved.left() + 2, moved.top() + 2, TPaintCommand::kSwatch - 4, moved.height() - 4);
  EXPECT_EQ(TextPixels(image, room, background), 0) << "the swatch's room holds no text";
  const QRect rest(moved.left() + TPaintCommand::kSwatch, moved.top() + 2, 80, moved.height() - 4);
  // The counter-check: it proves that text is painted and that the pixel count sees it, without
  // which the zeros above would also hold for a blank image.
  EXPECT_GT(TextPixels(image, rest, background), 0) << "the text stands right of the room";
}

}  // namespace
