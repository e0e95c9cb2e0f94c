// The fade-masks command's configurations and its tree in the command viewer: indexes, cell
// texts and editing a value in place.

#include "VisualTracksTestSupport.h"

#include "common/LogCapture.h"
#include "ui/QMT_InTreeEditorLink.h"
#include "visual/LumaVISO_DeviceCommandValues.h"
#include "visual_tracks/LumaVISO_FadeMasksCommand.h"
#include "visual_tracks/LumaVISO_ObjectValueCommands.h"

using namespace vttest;

namespace {

// An edit link on no tree, at a given column.
class TColumnLink : public TQMTCommand_InTreeEditorLink {
 public:
  explicit TColumnLink(int32_t Column) { FColumn = Column; }
};

class FadeMasks : public VisualStore {
 protected:
  // The class is looked up by its number in the list of object value classes. If it is not in that
  // list the result is null and the tests cannot go on.
  TCustomSubTrackFadeValuesCommand* NewMasks() {
    for (TCustomCommandClass c : LumaVISOObjectValueClasses())
      if (c->CommandClass_GUID() == devclass::ObjectFadeMasks)
        return static_cast<TCustomSubTrackFadeValuesCommand*>(c->Create(Store.get()));
    return nullptr;
  }
  // Builds the node of one value group. A configuration has twelve values, split into groups of 2,
  // 2, 1, 3 and 4, so group 1 of configuration 2 starts at 12 * 2 + 2 = 26 and holds two. Config
  // is not checked, which lets the tests pass 10 to get a node beyond the last configuration.
  static TVirtualTreeNodeData_Command_InTreeEditor Group(TCustomCommand* C, int32_t Config, int32_t Group) {
    static const int32_t first[5] = {0, 2, 4, 5, 8}, count[5] = {2, 2, 1, 3, 4};
    return {C, 1, Group, Config, 12 * Config + first[Group], count[Group]};
  }
  // D is taken by value and NodeData points at this copy, so the pointer is good only during the
  // call; the text is returned as its own string.
  static QString Cell(TCustomCommand* C, TVirtualTreeNodeData_Command_InTreeEditor D, int32_t Column) {
    TInTreeEditorCellText e;
    e.NodeData = &D;
    e.Column = Column;
    EXPECT_TRUE(C->InTreeEditor_GetCellText(e));
    return e.CellText;
  }
};

TEST_F(FadeMasks, ConfigurationsAndTheirIndexes) {
  TCustomSubTrackFadeValuesCommand* m = NewMasks();
  // Index 39 is 12 * 3 + 3, the second scaling value of configuration 3; 119 is the last value of
  // configuration 9.
  EXPECT_EQ(m->Value_Names(39), QStringLiteral("Scaling.y.3"));
  EXPECT_EQ(m->Value_Names(119), QStringLiteral("BorderColor.a.9"));
  EXPECT_EQ(m->DefaultValue(120), 0.0f);
  EXPECT_EQ(m->DefaultValue(-1), 0.0f);
  EXPECT_EQ(GetMaskConfigValueIndex(9), 108);
  EXPECT_EQ(GetMaskConfigValueIndex(10), -1);
  EXPECT_EQ(GetMaskConfig(m, 10), nullptr);
  EXPECT_EQ(GetMaskConfig(m, -1), nullptr);
  float* c1 = GetMaskConfig(m, 1);
  ASSERT_NE(c1, nullptr);
  EXPECT_EQ(c1[2], 1.0f);
  // Slot 4 of configuration 1 is value 12 + 4 = 16 of the command.
  c1[4] = 30.0f;
  EXPECT_EQ(m->GetValue(16), 30.0f) << "the pointer writes into the command's values";
  EXPECT_EQ(m->ClassType()->InTreeEditor_NodeCount(0, nullptr), 10);
  EXPECT_EQ(m->ClassType()->InTreeEditor_NodeCount(1, nullptr), 5);
  EXPECT_EQ(m->ClassType()->InTreeEditor_NodeCount(2, nullptr), 0);
  // The node starts with a parameter index of 0 and a count of 3, so the check shows that both are
  // replaced. A node at level 0 stands for a whole configuration and owns no single value.
  TVirtualTreeNodeData_Command_InTreeEditor level0{m, 0, 7, 0, 0, 3};
  m->ClassType()->InTreeEditor_SetNodeDataParameters_ForNodeAtLevel(0, 7, level0, nullptr);
  EXPECT_EQ(level0.ParameterArrayIndex, 7);
  EXPECT_EQ(level0.ParameterIndex, -1);
  EXPECT_EQ(level0.ParameterCount, 0);
}

TEST_F(FadeMasks, CellTextsSummariseWhatDiffers) {
  TCustomSubTrackFadeValuesCommand* m = NewMasks();
  m->SetValue(12 * 2 + 4, 45.5f);  // mask 2: rotation only
  TVirtualTreeNodeData_Command_InTreeEditor root{m, -1, 0, 0, -2, 0};
  EXPECT_EQ(Cell(m, root, 0), QStringLiteral("Masks"));
  // The summary names only groups that differ from their defaults, here the rotation.
  // Configuration 0 is called "Image" and, unchanged, has no summary.
  EXPECT_EQ(Cell(m, {m, 0, 2, 2, -1, 0}, 0), QStringLiteral("Mask[2]  Rot(45.5)"));
  EXPECT_EQ(Cell(m, {m, 0, 0, 0, -1, 0}, 0), QStringLiteral("Image"));
  EXPECT_EQ(Cell(m, {m, 0, 0, 0, -1, 0}, 1), QString());
  EXPECT_EQ(Cell(m, {m, 0, 10, 10, -1, 0}, 0), QStringLiteral("PAI out of range(10)"));
  EXPECT_EQ(Cell(m, Group(m, 10, 0), 1), QStringLiteral("PAI out of range(10)"));
  EXPECT_EQ(Cell(m, Group(m, 2, 1), 0), QStringLiteral("Scaling"));
  // Column 0 holds the group's name and the values start at column 1. Scaling has two, so column 3
  // is empty. Column -1 asks for the whole group as one text.
  EXPECT_EQ(Cell(m, Group(m, 2, 1), 2), QStringLiteral("1.0000000"));
  EXPECT_EQ(Cell(m, Group(m, 2, 1), 3), QString());
  EXPECT_EQ(Cell(m, Group(m, 2, 4), -1), QStringLiteral("Mask[2].BorderColor(0.0, 0.0, 0.0, 0.0)"));
}

TEST_F(FadeMasks, EditingStoresTheNumberAndKeepsTheValueForText) {
  TCustomSubTrackFadeValuesCommand* m = NewMasks();
  TVirtualTreeNodeData_Command_InTreeEditor d = Group(m, 3, 0);  // Position of mask 3
  // Column 2 is the second value of the group, which starts at 12 * 3 = 36, so the edit works on
  // value 37.
  TColumnLink link(2);
  TMouseUpDownEdit* edit = nullptr;
  ASSERT_TRUE(m->InTreeEditor_InitEditorLink(&link, &d, edit));
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(edit->GetText(), QStringLiteral("000.0000000"));
  edit->SetText(QStringLiteral("-2.25"));
  m->InTreeEditor_MouseUpDownEdit_OnChange(edit, &d);
  EXPECT_EQ(m->GetValue(37), -2.25f) << "Position.y.3";
  // Capturing starts after the valid edit, so the expected message can come only from the text
  // "abc".
  lvtest::TLogCapture log;
  edit->SetText(QStringLiteral("abc"));
  m->InTreeEditor_MouseUpDownEdit_OnChange(edit, &d);
  EXPECT_EQ(m->GetValue(37), -2.25f) << "no number: the value stays";
  bool logged = false;
  for (const auto& l : log.Lines()) logged = logged || l.Text.contains(QStringLiteral("\"abc\" is no number"));
  EXPECT_TRUE(logged);
  TColumnLink beyond(3);
  TMouseUpDownEdit* none = nullptr;
  EXPECT_FALSE(m->InTreeEditor_InitEditorLink(&beyond, &d, none)) << "the position group has two values";
  TVirtualTreeNodeData_Command_InTreeEditor far = Group(m, 10, 0);
  edit->SetText(QStringLiteral("1"));
  // There is no configuration 10 to write to, so the message takes the place of the typed number
  // in the edit.
  m->InTreeEditor_MouseUpDownEdit_OnChange(edit, &far);
  EXPECT_EQ(edit->GetText(), QStringLiteral("PAI out of range(10)"));
}

}  // namespace
