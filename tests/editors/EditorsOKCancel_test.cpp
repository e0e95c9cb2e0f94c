// Every editor's OK keeps what the dialog wrote, and Cancel after a second opening takes the
// second edit back through the undo history, so the command is as OK left it (the undo
// snapshots must carry each editor's fields).

#include "CommandEditorsTestSupport.h"

#include "editors/LumaVISO_ModifierLoadObjectCommandEditor.h"
#include "editors/LumaVISO_ObjectSetParametersCommandEditor.h"
#include "editors/LumaVISO_SetModeCommandEditors.h"
#include "visual_tracks/LumaVISO_LightFogModeCommands.h"
#include "visual_tracks/LumaVISO_ObjectSetParametersCommand.h"

#include <QCheckBox>
#include <QComboBox>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>

#include <functional>

namespace {

using namespace edtest;

// One row of the test table. Change and Read have to mirror each other: after Change(form, n) and
// a transfer, Read must return n, whatever offset the field itself needs.
struct Case {
  const char* Name;
  std::function<TCustomCommand*(EditorStore&)> Make;
  // Called from inside the running test, so building the table creates no editor.
  std::function<TCustomCommandEditor*()> Editor;
  // Sets the edited field to Value in the open form.
  std::function<void(TForm_CustomCommandEditor*, int)> Change;
  std::function<int(TCustomCommand*)> Read;
};

class OKCancel : public EditorStore, public testing::WithParamInterface<Case> {
 public:
  // Public because the table's lambdas are not members and reach it by casting the store to
  // OKCancel. The command starts at one second, with a length of 0 unless the row gives one.
  template <class T>
  T* MakeAt(int32_t Address, int64_t Dauer = 0) {
    return Make<T>(Address, Sec, Dauer);
  }
  // Looks the command up afresh by class and address. A list that holds two commands, or none,
  // gives null, so a duplicate left behind by the undo fails the test as a lost command does.
  TCustomCommand* Current(TCustomCommandClass Class, int32_t Address) {
    TCommandList* list = ListOf(Class, Address);
    return list != nullptr && list->CommandCount() == 1 ? list->GetCommand(0) : nullptr;
  }
};

TEST_P(OKCancel, OKKeepsTheEditCancelTakesTheNextBack) {
  const Case& c = GetParam();
  TCustomCommand* cmd = c.Make(*this);
  // Class and address are taken before the first edit, because from the first OK on the test finds
  // the command through Current and no longer uses cmd.
  const TCustomCommandClass cls = cmd->ClassType();
  const int32_t address = cmd->Address();
  TCustomCommandEditor* e = c.Editor();
  ASSERT_TRUE(e->Execute(cmd));
  c.Change(e->EditorForm, 2);
  QTest::mouseClick(e->EditorForm->scButton_OK, Qt::LeftButton);
  ASSERT_NE(Current(cls, address), nullptr);
  EXPECT_EQ(c.Read(Current(cls, address)), 2);

  ASSERT_TRUE(e->Execute(Current(cls, address)));
  // The second value differs from the first, so a Cancel that takes nothing back would leave 1
  // instead of 2. The explicit transfer puts the edit into the command while the form is still
  // open; without it Cancel would have nothing to revert.
  c.Change(e->EditorForm, 1);
  e->TransferToCommands();
  EXPECT_EQ(c.Read(Current(cls, address)), 1);
  QTest::mouseClick(e->EditorForm->scButton_Cancel, Qt::LeftButton);
  EXPECT_FALSE(CustomCommandEditor_IsExecuting());
  ASSERT_NE(Current(cls, address), nullptr);
  EXPECT_EQ(c.Read(Current(cls, address)), 2);
}

INSTANTIATE_TEST_SUITE_P(
    Editors, OKCancel,
    testing::Values(
        Case{"SetParametersDrawOrder",
             [](EditorStore& S) { return static_cast<OKCancel&>(S).MakeAt<TLumaVISOObjectSetParametersCommand>(5); },
             [] { return ObjectSetParametersCommandEditor(); },
             [](TForm_CustomCommandEditor* F, int V) {
               // The offset of 5 is taken off again in Read: Change with 2 sets the spin box to 7,
               // and Read gives 7 - 5 = 2.
               static_cast<TForm_LumaVISOObjectSetParametersCommandEditor*>(F)->SpinEdit_DrawOrder->setValue(V + 5);
             },
             [](TCustomCommand* C) {
               return static_cast<TLumaVISOObjectSetParametersCommand*>(C)->FSetParametersStatus.DrawOrder - 5;
             }},
        Case{"LightType",
             [](EditorStore& S) { return static_cast<OKCancel&>(S).MakeAt<TLumaVISODuzevSetParametersCommand>(3); },
             [] { return DuzevSetModeCommandEditor(); },
             [](TForm_CustomCommandEditor* F, int V) {
               // Rows count from 0, so the test values 2 and 1 choose rows 1 and 0; Read adds the
               // 1 back to the stored type.
               static_cast<TForm_LumaVISODuzevSetModeCommandEditor*>(F)->ListBox_DuzevType->setCurrentRow(V - 1);
             },
             [](TCustomCommand* C) { return int(static_cast<TLumaVISODuzevSetParametersCommand*>(C)->FDuzevType) + 1; }},
        Case{"FogType",
             [](EditorStore& S) { return static_cast<OKCancel&>(S).MakeAt<TLumaVISOFogSetParametersCommand>(3); },
             [] { return FogSetModeCommandEditor(); },
             [](TForm_CustomCommandEditor* F, int V) {
               // Here the row is the stored type itself, so no offset is needed on either side.
               static_cast<TForm_LumaVISOFogSetModeCommandEditor*>(F)->ListBox_FogType->setCurrentRow(V);
             },
             [](TCustomCommand* C) { return int(static_cast<TLumaVISOFogSetParametersCommand*>(C)->FFogType); }},
        Case{"ModifierAddressingY",
             [](EditorStore& S) {
               auto& s = static_cast<OKCancel&>(S);
               return static_cast<TCustomCommand*>(s.MakeAt<TLumaVISOModifierLoadObjectCommand>(7, Sec));
             },
             [] { return ModifierLoadObjectCommandEditor(); },
             [](TForm_CustomCommandEditor* F, int V) {
               static_cast<TForm_LumaVISOModifierLoadObjectCommandEditor*>(F)->ComboBox_ModifierImageAddressingY->setCurrentIndex(V);
             },
             [](TCustomCommand* C) {
               // Index 1 is the axis that the Y combo box writes.
               return int(static_cast<TLumaVISOModifierLoadObjectCommand*>(C)->GetImageAddressing(1));
             }}),
    [](const testing::TestParamInfo<Case>& I) { return std::string(I.param.Name); });

}  // namespace
