// The object fade-parameters editor. Colours are kept in steps of 1/255, so a typed 0.31 must
// reach the command as 79/255; only the values that differ from the record are written, and a
// centre with its box ticked reaches every selected command as one undo step.

#include "CommandEditorsTestSupport.h"

#include "editors/LumaVISO_ObjectFadeParametersCommandEditor.h"
#include "project/CommandList_Manager_Registry.h"
#include "timeline/CustomSubTrack_Commands.h"
#include "ui/QMT_Components.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>

namespace {

using namespace edtest;
using TForm = TForm_LumaVISOObjectFadeParametersCommandEditor;

class FadeParametersEditor : public EditorStore {
 protected:
  // The class is looked up by its registered name, so the cast holds only while that name belongs
  // to a class derived from TCustomSubTrackFadeValuesCommand. Creation, address, start and length
  // share one Edit.
  TCustomSubTrackFadeValuesCommand* MakeFade(int32_t Address, int64_t Start) {
    TCustomCommandClass cls = nullptr;
    for (TCustomCommandClass c : RegisteredCommandClasses())
      if (c->ClassName() == QLatin1String("TLumaVISOObjectFadeParametersCommand")) cls = c;
    EXPECT_NE(cls, nullptr);
    TCustomSubTrackFadeValuesCommand* c = nullptr;
    Edit([&] {
      c = static_cast<TCustomSubTrackFadeValuesCommand*>(cls->Create(Store.get()));
      c->SetAddress(Address);
      c->SetStartZeit(Start);
      c->SetDauer(Sec);
    });
    return c;
  }
  TLumaVISOObjectFadeParametersCommandEditor* Editor() { return ObjectFadeParametersCommandEditor(); }
  TForm* Form() { return Editor()->Form(); }
  // Confirms first that the command maps to this editor, since Form() reads this editor's form.
  // The ASSERT macros need a void function, so Open returns nothing.
  void Open(TCustomCommand* C) {
    ASSERT_EQ(CommandEditorFor(C), Editor());
    ASSERT_TRUE(Editor()->Execute(C));
  }
};

TEST_F(FadeParametersEditor, ARedOf031IsStoredAs79Of255) {
  auto* c = MakeFade(1, Sec);
  Open(c);
  Form()->ValueEdit[0]->SetText(QStringLiteral("0.31"));
  // 0.31 * 255 = 79.05, which rounds to 79. The form's own status already holds the rounded value
  // before any transfer, so form, command and colour panel agree.
  EXPECT_FLOAT_EQ(TForm::Field(Form()->FadeParametersStatus, 0), 79.0f / 255.0f);
  EXPECT_TRUE(Editor()->TransferToCommands());
  EXPECT_FLOAT_EQ(c->GetValue(0), 79.0f / 255.0f);
  EXPECT_EQ(Form()->QMTPanel_Diffuse_RGB->Color().red(), 79);
}

TEST_F(FadeParametersEditor, TheDiffuseDefaultShowsOnesAndWritesFourValues) {
  auto* c = MakeFade(1, Sec);
  // Values 0 to 3 start away from the default of 1, so the transfer has something to write. Value
  // 12 gets 5 as a witness that the colour button leaves the rest of the record alone.
  Edit([&] {
    for (int i = 0; i < 4; ++i) c->SetValue(i, 0.2f);
    c->SetValue(12, 5.0f);
  });
  Open(c);
  QTest::mouseClick(Form()->Button_Default_DiffuseColor, Qt::LeftButton);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(Form()->ValueEdit[size_t(i)]->text(), QStringLiteral("1.000")) << i;
  // The button changes only the form; the command keeps 0.2 until TransferToCommands runs.
  EXPECT_EQ(c->GetValue(0), 0.2f) << "not before the transfer";
  EXPECT_TRUE(Editor()->TransferToCommands());
  for (int i = 0; i < 4; ++i) EXPECT_EQ(c->GetValue(i), 1.0f) << i;
  EXPECT_EQ(c->GetValue(12), 5.0f) << "the power was not touched";
}

TEST_F(FadeParametersEditor, ATickedCentreReachesEverySelectedCommandInOneStep) {
  auto* c = MakeFade(1, Sec);
  auto* other = MakeFade(2, Sec);
  // Gives the second command a colour of its own, so a transfer that copied more than the ticked
  // centre would overwrite 0.5.
  Edit([&] { other->SetValue(0, 0.5f); });
  Select({c, other});
  Open(c);
  Tick(Form()->CheckBox_Selected_Centerpoint, true);
  Form()->ValueEdit[14]->SetText(QStringLiteral("0.25"));
  Form()->ValueEdit[16]->SetText(QStringLiteral("-1"));
  EXPECT_TRUE(Editor()->TransferToCommands());
  for (auto* x : {c, other}) {
    EXPECT_EQ(x->GetValue(14), 0.25f);
    EXPECT_EQ(x->GetValue(16), -1.0f);
  }
  EXPECT_EQ(other->GetValue(0), 0.5f) << "its colour stays";
  // Two commands each receive two values, yet a single entry may result, so one undo takes back
  // the whole transfer.
  ASSERT_EQ(After().size(), 1) << After().join('|').toStdString();
  EXPECT_TRUE(After()[0].contains(QStringLiteral(": Centerpoint.x [+"))) << After()[0].toStdString();
}

TEST_F(FadeParametersEditor, AStoredStageOutsideTheRangeOpensClamped) {
  struct Case {
    int32_t Stored, Want;
  };
  auto* c = MakeFade(1, Sec);
  // The stage is kept in the editor between openings, so it can be out of range when the form
  // loads it. 5 is cut to 2, -1 is raised to 0 and 1 passes unchanged.
  for (const Case k : {Case{5, 2}, Case{-1, 0}, Case{1, 1}}) {
    Editor()->mTexStage = k.Stored;
    Open(c);
    EXPECT_EQ(Form()->TexStage, k.Want) << k.Stored;
    EXPECT_EQ(Form()->ComboBox_TexStageNr->currentIndex(), k.Want);
    EXPECT_EQ(Form()->ComboBox_TexStageNr->itemText(1), QStringLiteral("Mask 1"));
    // Closes the dialog so that the next pass opens it anew and reads the stage just stored.
    QTest::mouseClick(Form()->scButton_OK, Qt::LeftButton);
  }
}

}  // namespace
