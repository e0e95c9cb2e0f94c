// The two shader commands: keys, older files, the variable lookup and the tree texts.

#include "VisualTracksTestSupport.h"

#include "editors/Frame_ORV_CommandViewerEditor.h"
#include "project/CommandList_Manager_Store.h"
#include "ui/QMT_InTreeEditorLink.h"
#include "visual_tracks/LumaVISO_ShaderCommands.h"

#include <QImage>
#include <QPainter>

namespace {

using vttest::Sec;

class ShaderCommands : public vttest::VisualStore {
 protected:
  static QString Effect() { return QStringLiteral(LV_VT_FIXTURES_DIR "/glow.orvfx"); }
  // The object covers 0 to 10 s at its address. The tests put their commands at 1 s on the same
  // address, so the lookup by address and time finds this object's effect.
  TLumaVISOObjectLoadObjectCommand* GlowObject(int32_t Address) {
    auto* o = Object(Address, 0, 10 * Sec);
    Edit([&] {
      o->SetShaderFile(Effect());
      o->SetShaderTechniqueToUse(QStringLiteral("Glow"));
      // Channel 3 is multiplied into shader variable 7. Tests that create a command on channel 3
      // rely on this pair of numbers.
      o->SetShaderTrackAssignment(3, {7, svctMultiplicate});
    });
    return o;
  }
};

TEST_F(ShaderCommands, FadeAllValuesKeysAndOlderFiles) {
  auto* c = Make<TLumaVISOShaderFadeAllValuesCommand>(1, 0, Sec);
  // 200 values are 50 variables of four components each, which is also the node count the tree
  // test expects at its top level.
  EXPECT_EQ(c->Num_Values(), 200);
  EXPECT_TRUE(c->AllValuesAreDefault());
  // The command still holds nothing but defaults here, so the check below shows that default
  // values are written out too instead of being skipped.
  const QString path = Write([&](TSectionItemDatei& d) { c->WriteData(d, QStringLiteral("C")); });
  Read(path, 5.80, [&](TSectionItemDatei& d) {
    for (int i : {0, 5, 199})
      EXPECT_NE(d.ReadString(QStringLiteral("C"), QStringLiteral("SV[%1]").arg(i), QStringLiteral("none")),
                QStringLiteral("none"))
          << i;
    // The last valid index is 199, so a key with index 200 would mean that the writer ran one too
    // far.
    EXPECT_EQ(d.ReadString(QStringLiteral("C"), QStringLiteral("SV[200]"), QStringLiteral("none")),
              QStringLiteral("none"));
  });
  // An older file names its values differently. The single key written here has to arrive at value
  // 10, which is variable 2, component 2, since 4 * 2 + 2 = 10.
  const QString old = Write(
      [&](TSectionItemDatei& d) { d.WriteFloat(QStringLiteral("C"), QStringLiteral("fShaderVarB[0]"), 0.5); },
      QStringLiteral("old.txt"));
  auto* o = Make<TLumaVISOShaderFadeAllValuesCommand>(1, 2 * Sec, Sec);
  Read(old, 5.0, [&](TSectionItemDatei& d) { o->LoadData(d, QStringLiteral("C")); });
  // The flat index and the variable with its component must give the same number, as they are two
  // views of one array.
  EXPECT_FLOAT_EQ(o->GetValue(10), 0.5f);
  EXPECT_FLOAT_EQ(o->GetShaderVariable(2).f[2], 0.5f);
  EXPECT_FALSE(o->AllValuesAreDefault());
}

TEST_F(ShaderCommands, AChannelAssignedByMultiplicationDescribesItsVariable) {
  GlowObject(2);
  // Address 2 and channel 3 match the assignment made in GlowObject, so the command resolves to
  // variable 7 although it does not name that variable itself.
  auto* v = Make<TLumaVISOShaderFadeValueCommand>(2, 1 * Sec, Sec, 3);
  ASSERT_TRUE(v->FindShaderTechniqueDescriptionData());
  EXPECT_EQ(v->Assigner().DestVarID, 7);
  const QString d = v->GetModeDescription(static_cast<TMehrSpurmodus>(1), GmdlSet(gmdlFirst));
  EXPECT_TRUE(d.startsWith(QStringLiteral("SV[7]"))) << d.toStdString();
  EXPECT_TRUE(d.contains(QStringLiteral(" Glow colour *\r\n"))) << d.toStdString();
  // Value 0 of a colour variable is named after its colour component, followed by the variable's
  // description.
  EXPECT_EQ(v->Used_Value_Names(0), QStringLiteral("R Glow colour"));
  EXPECT_TRUE(v->Simulated());

  // No object exists at address 9, so the lookup fails and the names fall back to the plain
  // numbered form.
  auto* lone = Make<TLumaVISOShaderFadeValueCommand>(9, 1 * Sec, Sec);
  EXPECT_FALSE(lone->FindShaderTechniqueDescriptionData());
  for (int i = 0; i < 4; ++i) EXPECT_EQ(lone->Used_Value_Names(i), QStringLiteral("Parameter[%1]").arg(i));
}

TEST_F(ShaderCommands, SetValueReachesOnlyTheFourValuesAndClamps) {
  auto* v = Make<TLumaVISOShaderFadeValueCommand>(1, 0, Sec);
  // Valid indexes are 0 to 3. Index 5 must be ignored, and the loop makes sure that it did not
  // spill into one of the four values.
  v->SetValue(5, 7.0f);
  for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(v->GetValue(i), 0.0f);
  // This number still fits a float, whose maximum is about 3.4028e38, but it lies above the
  // command's own limit of 3.4e38 and is cut to that.
  v->SetValue(2, 3.402e38f);
  EXPECT_FLOAT_EQ(v->GetValue(2), 3.4e38f);
}

TEST_F(ShaderCommands, TheTreeMarksAVariableThatIsNotDefault) {
  GlowObject(4);
  auto* c = Make<TLumaVISOShaderFadeAllValuesCommand>(4, 1 * Sec, Sec);
  QStringList presets;
  // Fills the shared description table from the object that the command refers to, and the preset
  // names along with it. The node texts and child counts below depend on that table, so this has
  // to come first.
  LoadShaderVarDescriptionsOfReferencedObject(c, &presets);
  EXPECT_EQ(presets, QStringList({QStringLiteral("Warm"), QStringLiteral("Cold")}));
  EXPECT_EQ(LumaVISOShaderVarDescriptions().SVDescr(7).Description, QStringLiteral("Glow colour"));
  EXPECT_FALSE(c->VariableNodeText(7).startsWith(QStringLiteral("! ")));
  // Any value other than the default will do. The mark at the start of the text must appear
  // through this change alone.
  c->SetShaderVariable(7, TQMT_Value4(1, 0, 0, 1));
  EXPECT_TRUE(c->VariableNodeText(7).startsWith(QStringLiteral("! [7]")));
  EXPECT_TRUE(c->VariableNodeText(7).contains(QStringLiteral("Glow colour")));
  // Colour variables get the values and a swatch as children, vectors the values only.
  TCustomCommandClass cls = c->ClassType();
  TVirtualTreeNodeData_Command_InTreeEditor n;
  EXPECT_EQ(cls->InTreeEditor_NodeCount(0, nullptr), 50);
  // The child count at level 1 is asked without naming a variable, so it answers for the node
  // whose data was set last. Each count below therefore needs its own call of this method directly
  // before it.
  cls->InTreeEditor_SetNodeDataParameters_ForNodeAtLevel(0, 7, n, nullptr);
  EXPECT_EQ(cls->InTreeEditor_NodeCount(1, nullptr), 2);
  cls->InTreeEditor_SetNodeDataParameters_ForNodeAtLevel(0, 2, n, nullptr);
  EXPECT_EQ(cls->InTreeEditor_NodeCount(1, nullptr), 1);
  cls->InTreeEditor_SetNodeDataParameters_ForNodeAtLevel(0, 9, n, nullptr);
  EXPECT_EQ(cls->InTreeEditor_NodeCount(1, nullptr), 0);
}

// ---- the tree's swatches and editors ----

// One variable's node with its two children, as the parameter tree holds them.
struct TVariableNodes : IInTreeEditorTree {
  TVirtualNode Parent, Values, Swatch;
  QList<TVirtualNode*> Invalidated;
  TVariableNodes(TCustomCommand* C, int32_t Variable) {
    Parent.Data = {C, 0, Variable, Variable, Variable, 4};
    Values.Data = {C, 1, 0, Variable, Variable, 4};
    Swatch.Data = {C, 1, 1, Variable, Variable, 1};
    Parent.addChild(&Values);
    Parent.addChild(&Swatch);
  }
  ~TVariableNodes() override {
    // The children are members of this struct, so the parent gives them up here and takes no part
    // in their destruction.
    Parent.takeChildren();
  }
  QWidget* EditorParent() override { return nullptr; }
  TVirtualTreeNodeData_Command_InTreeEditor* GetNodeData(TVirtualNode* N) override { return N ? &N->Data : nullptr; }
  QRect GetDisplayRect(TVirtualNode*, int32_t) override { return QRect(0, 0, 80, 20); }
  TVirtualNode* NodeParent(TVirtualNode* N) override { return N == &Parent ? nullptr : &Parent; }
  TVirtualNode* GetNextSibling(TVirtualNode* N) override { return N == &Values ? &Swatch : nullptr; }
  TVirtualNode* GetPreviousSibling(TVirtualNode* N) override { return N == &Swatch ? &Values : nullptr; }
  // Nothing is repainted. The nodes are collected so that a test can check which ones an edit
  // marked.
  void InvalidateNode(TVirtualNode* N) override { Invalidated << N; }
  void EndEditNode() override {}
  void CancelEditNode() override {}
};

class TCellLink : public TQMTCommand_InTreeEditorLink {
 public:
  // Sets the inherited fields directly, so a test can address a cell without a shown tree starting
  // the edit.
  TCellLink(IInTreeEditorTree* T, TVirtualNode* N, int32_t Column) {
    FTree = T;
    FNode = N;
    FColumn = Column;
  }
};

TEST_F(ShaderCommands, ColourVariablesShowTheirColourAsSwatches) {
  GlowObject(4);
  auto* c = Make<TLumaVISOShaderFadeAllValuesCommand>(4, 1 * Sec, Sec);
  LoadShaderVarDescriptionsOfReferencedObject(c, nullptr);
  c->SetShaderVariable(7, TQMT_Value4(1.0f, 0.5f, 2.0f, 1.0f));  // blue beyond 1 is clamped
  c->SetShaderVariable(2, TQMT_Value4(1.0f, 0.0f, 0.0f, 1.0f));  // a vector: no swatch
  // Components are cut to whole numbers, not rounded: 0.5 * 255 = 127.5 becomes 127. The 2.0 is
  // limited to 1 first and gives 255.
  EXPECT_EQ(c->SwatchColor(7), QColor(255, 127, 255));
  TVariableNodes colour(c, 7), vector(c, 2);
  TRect cell{0, 0, 200, 20};
  // Follows the order of a tree painting a cell: before, own content, after. Every call starts
  // with a fresh white image, so a pixel can only come from the node being painted.
  auto paint = [&](TVirtualNode* N) {
    QImage img(200, 20, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    c->InTreeEditor_BeforeCellPaint(&p, N, 0, cell);
    // The line is drawn at x = 0, so the column where it turns up tells how far the step before
    // moved the painter: 24 for a colour variable with a 20 px high cell, 0 for a vector.
    p.fillRect(0, 0, 1, 20, Qt::black);  // the tree's own painting of the cell's left edge
    c->InTreeEditor_AfterCellPaint(&p, N, 0, cell);
    return img;
  };
  EXPECT_EQ(paint(&colour.Parent).pixel(10, 10), QColor(255, 127, 255).rgb()) << "a square in front of the text";
  EXPECT_EQ(paint(&colour.Parent).pixel(24, 10), qRgb(0, 0, 0)) << "the content starts the cell height + 4 px right";
  EXPECT_EQ(paint(&colour.Parent).pixel(100, 10), qRgb(255, 255, 255)) << "the node's text stays free";
  EXPECT_EQ(paint(&colour.Swatch).pixel(100, 10), QColor(255, 127, 255).rgb()) << "the child covers its placeholder";
  EXPECT_EQ(paint(&colour.Values).pixel(100, 10), qRgb(255, 255, 255));
  EXPECT_EQ(paint(&colour.Values).pixel(24, 10), qRgb(0, 0, 0)) << "the values child moves right too";
  EXPECT_EQ(paint(&vector.Parent).pixel(0, 10), qRgb(0, 0, 0)) << "other variables keep their place";
  EXPECT_EQ(paint(&vector.Parent).pixel(10, 10), qRgb(255, 255, 255));
}

// In the real parameter tree the colour variable's swatch sits at the start of its cell, and the
// node's text begins right of it.
TEST_F(ShaderCommands, TheTreeDrawsTheSwatchInFrontOfTheVariablesText) {
  GlowObject(4);
  auto* c = Make<TLumaVISOShaderFadeAllValuesCommand>(4, 1 * Sec, Sec);
  LoadShaderVarDescriptionsOfReferencedObject(c, nullptr);
  c->SetShaderVariable(7, TQMT_Value4(0.0f, 0.0f, 1.0f, 1.0f));
  TFrame_ORV_CommandViewerEditor frame;
  frame.resize(700, 400);
  frame.Initialize(c);
  // The path leads through the first top-level node to its child 7. The check of the array index
  // below confirms that this is variable 7 and not merely the seventh row.
  TVirtualNode* node = frame.NodeAtPath({0, 7});
  ASSERT_NE(node, nullptr);
  ASSERT_EQ(node->Data.ParameterArrayIndex, 7);
  TVirtualStringTree* tree = frame.VirtualStringTree1;
  // The grab below contains just what the viewport shows, so the row has to be expanded and
  // scrolled into view first.
  tree->expandAll();
  tree->scrollToItem(node);
  const QImage img = tree->viewport()->grab().toImage();
  // The rectangle is in viewport coordinates, which are the pixel positions of the grabbed image
  // at a device pixel ratio of 1.
  const QRect cell = tree->visualRect(tree->indexFromItem(node, 0));
  ASSERT_TRUE(cell.isValid());
  const int y = cell.center().y();
  const int h = cell.height();
  const QRgb blue = QColor(0, 0, 255).rgb();
  EXPECT_EQ(img.pixel(cell.left() + h / 2, y), blue) << "the swatch is the first thing in the cell";
  // The first text pixel: neither the row's background nor the swatch nor its outline.
  const QRgb background = img.pixel(cell.left() + h + 2, cell.top() + 1);
  int textX = -1;
  // Goes column by column from the swatch's right edge, so the first differing pixel is the
  // leftmost one of the text. Two rows at the top and bottom are left out to keep the cell's
  // border from counting as text.
  for (int x = cell.left() + h; x < cell.right() && textX < 0; ++x)
    for (int yy = cell.top() + 2; yy < cell.bottom() - 1 && textX < 0; ++yy)
      if (img.pixel(x, yy) != background) textX = x;
  ASSERT_GE(textX, 0) << "the node's text is drawn";
  EXPECT_GE(textX, cell.left() + h + 4) << "the text starts right of the swatch";
  // An upper limit as well: with a 20 px high cell the text has to start between 24 and 43 px from
  // the cell's left edge, so a doubled indent would be noticed.
  EXPECT_LT(textX, cell.left() + h + 24);
  for (int x = cell.right() - h; x < cell.right(); ++x) EXPECT_NE(img.pixel(x, y), blue) << "no swatch at the cell's end";
}

TEST_F(ShaderCommands, TreeEditorsStoreValuesAndColours) {
  GlowObject(4);
  auto* c = Make<TLumaVISOShaderFadeAllValuesCommand>(4, 1 * Sec, Sec);
  LoadShaderVarDescriptionsOfReferencedObject(c, nullptr);
  c->SetShaderVariable(2, TQMT_Value4(0.25f, 0.0f, 0.0f, 0.0f));
  TVariableNodes nodes(c, 2);
  // Column 2 of the values child stands for component z. The text expected below is zero although
  // x is 0.25, which shows that the column picks the component.
  TCellLink link(&nodes, &nodes.Values, 2);
  TMouseUpDownEdit* edit = nullptr;
  ASSERT_TRUE(c->InTreeEditor_InitEditorLink(&link, &nodes.Values.Data, edit));
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(edit->GetText(), QStringLiteral("0.0000000"));
  edit->SetText(QStringLiteral("12.5"));
  c->InTreeEditor_MouseUpDownEdit_OnChange(edit, &nodes.Values.Data);
  EXPECT_EQ(c->GetShaderVariable(2).z, 12.5f);
  EXPECT_EQ(c->GetShaderVariable(2).x, 0.25f) << "only its own component";
  // The edit takes place in the child's cell, but the variable's own node has to be marked for
  // painting as well.
  EXPECT_TRUE(nodes.Invalidated.contains(&nodes.Parent));
  edit->SetText(QStringLiteral("12,"));
  c->InTreeEditor_MouseUpDownEdit_OnChange(edit, &nodes.Values.Data);
  EXPECT_EQ(c->GetShaderVariable(2).z, 12.5f) << "no number, no change";
  // Columns 0 to 3 cover the four components, so column 4 has nothing to edit and must not produce
  // an editor.
  TCellLink beyond(&nodes, &nodes.Values, 4);
  TMouseUpDownEdit* none = nullptr;
  EXPECT_FALSE(c->InTreeEditor_InitEditorLink(&beyond, &nodes.Values.Data, none));

  // The colour child opens the dialog; each colour picked goes to the variable.
  TVariableNodes colour(c, 7);
  TCellLink swatch(&colour, &colour.Swatch, 0);
  int ran = 0;
  // The dialog runner is shared by the whole program. It is saved here and put back right after
  // the call, and since the replacement captures a local counter it must not remain installed
  // beyond this test.
  auto old = TLumaVISOShaderFadeAllValuesCommand::ExecuteColorDialog();
  TLumaVISOShaderFadeAllValuesCommand::ExecuteColorDialog() = [&](TQMT_InTreeEditorLink_TColorDialog* D) {
    ++ran;
    // Setting the current colour takes the place of a user's pick. The command has to store it
    // through the dialog's own notification, as the test does not write the variable itself.
    D->setCurrentColor(QColor::fromRgbF(0.0f, 1.0f, 0.0f, 0.5f));
  };
  TMouseUpDownEdit* noEdit = nullptr;
  EXPECT_FALSE(c->InTreeEditor_InitEditorLink(&swatch, &colour.Swatch.Data, noEdit)) << "no cell editor stays";
  TLumaVISOShaderFadeAllValuesCommand::ExecuteColorDialog() = old;
  EXPECT_EQ(ran, 1);
  const TQMT_Value4 v = c->GetShaderVariable(7);
  EXPECT_FLOAT_EQ(v.g, 1.0f);
  // The dialog may hold alpha in 8 bits, where 0.5 turns into 127/255 or 128/255, so a difference
  // of one step is allowed.
  EXPECT_NEAR(v.a, 0.5f, 1.0f / 255);
  EXPECT_TRUE(colour.Invalidated.contains(&colour.Values)) << "the values above the swatch are repainted";
}

}  // namespace
