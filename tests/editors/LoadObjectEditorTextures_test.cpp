// The load-object editor's picture controls: the maximum size steps along whole texture fields
// (one step above the picture meaning no limit), the readout shows fields and vertexes, each
// picture slot holds one kind at a time, and "RTarget" falls back to the screen's ratio where
// there is no render target to measure (a stored height of 0 once divided by zero).

#include "CommandEditorsTestSupport.h"
#include "common/GstPipeline.h"
#include "common/LogCapture.h"

#include "core/Globale_Definitionen_Text.h"
#include "editors/CommandEditors_Hooks.h"
#include "editors/LumaVISO_LoadObjectCommandEditor.h"
#include "editors/LumaVISO_ModifierLoadObjectCommandEditor.h"
#include "media_types/QMT_StreamingMEDIA_BaseClasses_DataObject.h"
#include "ui/QMT_Components.h"
#include "render/shaders/QMT_D3D12_Shader_Manager.h"
#include "render/foundation/QMT_Renderer_Types_Log.h"
#include "visual/LumaVISO_PictureFiles.h"
#include "visual_tracks/LumaVISO_ModifierLoadObjectCommand.h"
#include "visual_tracks/LumaVISO_ObjectSetParametersCommand.h"

#include <QApplication>
#include <QCheckBox>
#include <QDeadlineTimer>
#include <QFileDialog>
#include <QTimer>

#include <future>
#include <string_view>
#include <thread>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>

namespace {

using namespace edtest;

// Shared fixture for driving the load-object editor's form directly. A test changes the form's
// New_ working copy or its controls, redraws with Show where the display matters, and then reads
// the copy, the controls or the command. Helpers such as Object, Edit, Tick and UndoOwner are not
// declared here but come in through EditorStore and edtest.
class LoadObjectTextures : public EditorStore {
 protected:
  TLumaVISOObjectLoadObjectCommandEditor* Editor() { return ObjectLoadObjectCommandEditor(); }
  TForm_LumaVISOObjectLoadObjectCommandEditor* Form() { return Editor()->Form(); }
  // The fatal assertion ends just this helper, as GoogleTest returns from the function it stands
  // in. The calling test runs on to its next statement even when Execute refused the command.
  void Open(TLumaVISOObjectLoadObjectCommand* C) { ASSERT_TRUE(Editor()->Execute(C)); }
  // Brings the controls in line with the New_ copy. Tests that write the copy behind the form's
  // back call this before they look at a control, and set control texts of their own after it,
  // since the redraw works from the copy.
  void Show() {
    Form()->Force_Alles_Anzeigen();
    Form()->Alles_Anzeigen(nullptr);
  }
  // What the user touches has the focus.
  static void GiveFocus(QWidget* B) {
    // Its pages are brought to the front, as the user's own click needs them.
    for (QWidget* w = B; w != nullptr; w = w->parentWidget())
      if (auto* tabs = qobject_cast<QTabWidget*>(w->parentWidget() ? w->parentWidget()->parentWidget() : nullptr);
          tabs != nullptr && tabs->indexOf(w) >= 0)
        tabs->setCurrentWidget(w);
    // The loop above looks two parents up because a QTabWidget keeps its pages in an inner stacked
    // widget. Nested tab widgets are handled on the way to the top. The window must be active
    // before setFocus, because hasFocus is true just for the focus widget of the active window,
    // and activation can arrive late from the window system.
    B->window()->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(B->window()));
    B->setFocus();
    ASSERT_TRUE(B->hasFocus()) << B->objectName().toStdString();
  }
  // QAbstractButton::click does not move the focus, and the form's kind boxes ignore a click on a
  // box without it. So a click meant as the user's has to set the focus first; a bare click()
  // stands for a change made by the program.
  static void UserClick(QAbstractButton* B) {
    GiveFocus(B);
    B->click();
  }
};

// Each row sets the kind of slot 0, the texture-size row and a start text, makes one step and
// compares the text the step wrote back. The last part repeats two steps through the height's spin
// button, to show that the button reaches the same stepping.
TEST_F(LoadObjectTextures, MaximumSizeStepsAlongWholeTextureFields) {
  struct Case {
    const char* Name;
    // Index into ComboBox_ImageTextureFieldSize. Row 9 has an effective field size of 510, row 0
    // is the source-size entry, which has no such grid and steps by 4.
    int32_t Row;  // texture-size row
    int32_t Kind;  // 0 picture, 1 video, 2 render target
    int32_t From;
    bool Up;
    int32_t Want;
  };
  // With a picture of 1000 and fields of 510, 100 steps up to the first whole field, 510. The next
  // would be 1020, which is above 1000, so the edit gets 65535 for no limit. Downwards 65535
  // returns to 510, and 510 ends at 1, not 0. Videos and render targets ignore the grid: the rows
  // expect single steps within 1 and 16384.
  const Case cases[] = {
      {"up onto the grid", 9, 0, 100, true, 510},
      {"up past the picture: no limit", 9, 0, 510, true, 65535},
      {"down from no limit: the picture's size, then the grid", 9, 0, 65535, false, 510},
      {"down below the first field", 9, 0, 510, false, 1},
      {"Source steps by 4", 0, 0, 100, true, 104},
      {"video by one", 9, 1, 100, true, 101},
      {"video not above 16384", 9, 1, 16384, true, 16384},
      {"render target not below 1", 9, 2, 1, false, 1},
  };
  Open(Object(1, Sec, Sec));
  TForm_LumaVISOObjectLoadObjectCommandEditor* f = Form();
  for (const Case& k : cases) {
    SCOPED_TRACE(k.Name);
    // Both flags are written for each row, so the kind of the row before cannot carry over. With
    // neither set the slot is a plain picture.
    f->New_ImageData[0].VideoPlayback = k.Kind == 1;
    f->New_ImageData[0].RenderTarget = k.Kind == 2;
    Show();
    // The row and the text are set after the redraw, which would otherwise be free to replace them
    // with the values of the copy.
    f->ComboBox_ImageTextureFieldSize->setCurrentIndex(k.Row);
    f->MouseUpDownEdit_MaxImageWidth->setText(QString::number(k.From));
    // The last argument is the picture's size along the edited direction. It decides where the
    // grid ends and no limit begins; the edit itself is both input and output.
    f->StepMaxImageSize(f->MouseUpDownEdit_MaxImageWidth, k.Up, 1000);
    EXPECT_EQ(f->MouseUpDownEdit_MaxImageWidth->text(), QString::number(k.Want));
  }
  // The spin buttons step with the picture's own size.
  f->New_ImageData[0].VideoPlayback = f->New_ImageData[0].RenderTarget = false;
  Show();
  f->ComboBox_ImageTextureFieldSize->setCurrentIndex(9);
  // The spin button has no size argument, so it measures against Image_OriginalHeight. With 1000
  // there, two clicks lead from 100 over 510 to 65535, the same path as the first two rows above.
  f->Image_OriginalHeight = 1000;
  f->MouseUpDownEdit_MaxImageHeight->setText(QStringLiteral("100"));
  f->SpinButton_MaxImageHeight_Up->click();
  EXPECT_EQ(f->MouseUpDownEdit_MaxImageHeight->text(), QStringLiteral("510"));
  f->SpinButton_MaxImageHeight_Up->click();
  EXPECT_EQ(f->MouseUpDownEdit_MaxImageHeight->text(), QStringLiteral("65535"));
}

// Covers the ways in which a text can leave the maximum-width edit: a step, the exit handler, a
// transfer and the edit's own SetText. A text that is not wholly an integer, such as "12a", must
// not be read as 12 by any of those tried here.
TEST_F(LoadObjectTextures, TextFieldsThatAreNoIntegerKeepTheOldValue) {
  auto* c = Object(1, Sec, Sec);
  // Stored in the command before the editor opens, so the form starts out with 1234 and that is
  // the value to fall back to.
  Edit([&] { c->FMaxImageWidth = 1234; });
  const int32_t EditedMaxWidth = 1234;
  Open(c);
  TForm_LumaVISOObjectLoadObjectCommandEditor* f = Form();
  f->MouseUpDownEdit_MaxImageWidth->setText(QStringLiteral("12a"));
  // A step needs a number to start from. With "12a" it does nothing, and the text stays as typed
  // until the edit is left.
  f->StepMaxImageSize(f->MouseUpDownEdit_MaxImageWidth, true, 1000);
  EXPECT_EQ(f->MouseUpDownEdit_MaxImageWidth->text(), QStringLiteral("12a"));
  // Leaving it shows the stored size again.
  ASSERT_TRUE(f->MouseUpDownEdit_MaxImageWidth->OnExit);
  // The exit handler is called directly with the edit as its sender, so this part does not depend
  // on window activation or on a real change of focus.
  f->MouseUpDownEdit_MaxImageWidth->OnExit(f->MouseUpDownEdit_MaxImageWidth);
  EXPECT_EQ(f->MouseUpDownEdit_MaxImageWidth->text(), QString::number(EditedMaxWidth));
  // A transfer that finds no integer keeps the stored size as well.
  f->MouseUpDownEdit_MaxImageWidth->clearFocus();
  f->MouseUpDownEdit_MaxImageWidth->setText(QStringLiteral("9x"));
  // The size's selection box is ticked so that the field is meant for the transfer. The command
  // still holding 1234 then shows that "9x" was turned down.
  Tick(f->CheckBox_Selected_MaximageSize, true);
  Editor()->TransferToCommands();
  EXPECT_EQ(c->FMaxImageWidth, EditedMaxWidth);
  // SetText with a capital S is a different method from the setText used above. It limits the
  // value, so 70000 comes back as 65535, the top of the range.
  f->MouseUpDownEdit_MaxImageWidth->SetText(QStringLiteral("70000"));
  EXPECT_EQ(f->MouseUpDownEdit_MaxImageWidth->text(), QStringLiteral("65535"));
  // A video's edits hold its texture size; a text that is no number leaves it.
  f->New_ImageData[0].VideoPlayback = true;
  f->New_ImageData[0].ImageTextureSizeX = 640;
  f->MouseUpDownEdit_MaxImageWidth->SetText(QStringLiteral("x"));
  EXPECT_EQ(f->New_ImageData[0].ImageTextureSizeX, 640);
  f->MouseUpDownEdit_MaxImageWidth->SetText(QStringLiteral("720"));
  EXPECT_EQ(f->New_ImageData[0].ImageTextureSizeX, 720);
}

// A picture of 2000x1000 limited to 1000x1000 keeps its ratio and becomes 1000x500. Fields of 510
// need two across and one down. Each field has 2x3 quads of six vertexes, so 2 * 6 * 6 gives the
// 72 in the readout.
TEST_F(LoadObjectTextures, TheReadoutShowsTheScaledSizeFieldsAndVertexes) {
  Open(Object(1, Sec, Sec));
  TForm_LumaVISOObjectLoadObjectCommandEditor* f = Form();
  f->Image_OriginalWidth = 2000;
  f->Image_OriginalHeight = 1000;
  f->MouseUpDownEdit_MaxImageWidth->setText(QStringLiteral("1000"));
  f->MouseUpDownEdit_MaxImageHeight->setText(QStringLiteral("1000"));
  f->ComboBox_ImageTextureFieldSize->setCurrentIndex(9);
  f->SpinEdit_QuadersPerTexturefieldX->setValue(2);
  f->SpinEdit_QuadersPerTexturefieldY->setValue(3);
  f->ShowTextureFieldInfos();
  // The total comes first, then columns by rows: "2 2x1" is two fields, two across and one down.
  EXPECT_EQ(f->Label_NumTextureFields->text(), QStringLiteral("2 2x1"));
  EXPECT_EQ(f->Label_ImageActualInfos->text(), QStringLiteral("(1000x500),  2,  72"));
  EXPECT_EQ(f->Label_ImageVertexes->text(), QStringLiteral("72 vertexes"));
  EXPECT_TRUE(f->Label_NumTextureFields->toolTip().endsWith(QStringLiteral("\n  Effective texture-field-size: 510")))
      << f->Label_NumTextureFields->toolTip().toStdString();
  EXPECT_EQ(f->MouseUpDownEdit_MaxImageWidth->toolTip(),
            QStringLiteral("New image size: (1000x500) pixels\n  ->2 texture-fields"));
  // A render target shows its own size in one field.
  f->New_ImageData[0].RenderTarget = true;
  // For a render target ImageInfos.MaxWidth and MaxHeight are its size, not a limit on a loaded
  // picture. The edits still say 1000x1000 and the field size is still 510, yet neither cuts
  // 1920x1080 into parts.
  f->New_ImageData[0].ImageInfos.MaxWidth = 1920;
  f->New_ImageData[0].ImageInfos.MaxHeight = 1080;
  f->ShowTextureFieldInfos();
  EXPECT_EQ(f->Label_NumTextureFields->text(), QStringLiteral("1 1x1"));
  EXPECT_TRUE(f->Label_ImageActualInfos->text().startsWith(QStringLiteral("(1920x1080)")));
}

// Choosing row 1 must leave row 2 both in the list and in the copy. The activated signal is
// emitted by hand because Qt sends it for a user's choice and not for setCurrentIndex. The blank
// in front of " 4 x 4" belongs to the item's text.
TEST_F(LoadObjectTextures, TheTwoByTwoSizeBecomesFourByFour) {
  Open(Object(1, Sec, Sec));
  emit Form()->ComboBox_ImageTextureFieldSize->activated(1);
  EXPECT_EQ(Form()->ComboBox_ImageTextureFieldSize->currentText(), QStringLiteral(" 4 x 4"));
  EXPECT_EQ(Form()->New_ImageData[0].ImageTextureSize_Index, 2);
}

// VideoPlayback and RenderTarget exclude each other, and a plain picture is a slot with both off.
// The rows click one kind box each and check that the slot ends with just that kind, for the
// picture's own boxes and for the boxes the two masks share.
TEST_F(LoadObjectTextures, KindBoxesKeepOneKindPerSlot) {
  struct Case {
    const char* Name;
    int32_t Stage;  // the mask page shown (1 or 2), or 0 for the picture's boxes
    int32_t Box;    // 0 image, 1 video, 2 render target
    bool Video, RenderTarget;  // the slot's kind before
    bool WantVideo, WantRenderTarget;
  };
  // The first row starts with RenderTarget set, so its click on the video box has to clear one
  // flag as well as set the other. The image box has no flag of its own; choosing it clears both,
  // as the third and fourth rows show.
  const Case cases[] = {
      {"picture becomes a video", 0, 1, false, true, true, false},
      {"video becomes a render target", 0, 2, true, false, false, true},
      {"render target becomes a plain picture", 0, 0, false, true, false, false},
      {"mask 1: video becomes a plain picture", 1, 0, true, false, false, false},
      {"mask 2: picture becomes a render target", 2, 2, false, false, false, true},
  };
  auto* c = Object(1, Sec, Sec);
  Open(c);
  TForm_LumaVISOObjectLoadObjectCommandEditor* f = Form();
  for (const Case& k : cases) {
    SCOPED_TRACE(k.Name);
    // The page index equals the slot number: 0 is the picture, 1 and 2 are the masks. The page has
    // to be turned first, because the mask boxes act on the slot of the page shown.
    f->PageControl_Textures->setCurrentIndex(k.Stage);
    const int32_t slot = k.Stage;
    TLumaVISOObjectLoadObject_ImageSlot& s = f->New_ImageData[size_t(slot)];
    s.VideoPlayback = k.Video;
    s.RenderTarget = k.RenderTarget;
    Show();
    // Row 0 holds the picture's boxes, row 1 the one set that both masks share. The columns follow
    // Case::Box: image, video, render target.
    QCheckBox* boxes[2][3] = {
        {f->CheckBox_ImageIsImage, f->CheckBox_ImageIsVideo, f->CheckBox_ImageIsRendertarget},
        {f->CheckBox_MaskfileIsImage, f->CheckBox_MaskfileIsVideo, f->CheckBox_MaskIsRendertarget}};
    QCheckBox* box = boxes[slot == 0 ? 0 : 1][k.Box];
    // Without the focus (a click that did not come from the user) nothing changes.
    f->setFocus();
    // click() flips the box's check mark by itself even without the focus, so the slot is what
    // gets compared here, not the mark.
    box->click();
    EXPECT_EQ(s.VideoPlayback, k.Video);
    UserClick(box);
    EXPECT_EQ(s.VideoPlayback, k.WantVideo);
    EXPECT_EQ(s.RenderTarget, k.WantRenderTarget);
    Show();
    // Read after a redraw, so the marks come from the slot's flags and not from the clicks before.
    // Exactly the chosen box of the three may be ticked.
    for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(boxes[slot == 0 ? 0 : 1][i]->isChecked(), i == k.Box) << i;
  }
  // A video slot switches the stream video on, and off when no slot plays one.
  ASSERT_NE(f->New_StreamingMediaData, nullptr);
  f->PageControl_Textures->setCurrentIndex(0);
  // Empties all slots, among them the mask slots the rows above left behind. A slot still playing
  // video would keep the stream video on and spoil the check for switching it off.
  f->New_ImageData = {};
  f->New_StreamingMediaData->SetStreamVideo(false);
  Show();
  UserClick(f->CheckBox_ImageIsVideo);
  EXPECT_TRUE(f->New_StreamingMediaData->StreamVideo());
  // Slot 0 is the one slot playing a video at this point. Taking it away leaves none, which is the
  // condition for the stream video to go off.
  f->SetImageSlotVideoPlayback(0, false, true);
  EXPECT_FALSE(f->New_StreamingMediaData->StreamVideo());
  // A slot outside 0..2 changes none.
  f->SetImageSlotRenderTarget(3, true, true);
  f->SetImageSlotIsImage(-1, true, true);
  EXPECT_FALSE(f->New_ImageData[0].RenderTarget || f->New_ImageData[1].RenderTarget || f->New_ImageData[2].RenderTarget);
}

// Follows one change from a shared mask box through the copy to the command and into the name of
// the undo step. Page 2 is used, so a mix-up between the two masks would show as slot 2 staying
// unchanged.
TEST_F(LoadObjectTextures, TheMaskKindReachesTheCommandUnderItsOwnName) {
  auto* c = Object(1, Sec, Sec);
  Open(c);
  TForm_LumaVISOObjectLoadObjectCommandEditor* f = Form();
  f->PageControl_Textures->setCurrentIndex(2);
  Show();
  UserClick(f->CheckBox_MaskfileIsVideo);
  // Cleared just before the transfer, so the step names searched below can come from this transfer
  // alone. The same pattern is used wherever the tests look for a step's name.
  UndoOwner.Steps.clear();
  EXPECT_TRUE(Editor()->TransferToCommands());
  EXPECT_TRUE(c->Slot(2)->VideoPlayback);
  // The mask's video switched the stream video on, and the command plays it.
  EXPECT_TRUE(UndoOwner.Steps.join(QLatin1Char('|')).contains(QStringLiteral("StreamVideo[ON]")))
      << UndoOwner.Steps.join(QLatin1Char('|')).toStdString();
}

// One set of mask controls serves both mask pages. On a page change it moves to the new page,
// MaskStage follows, and the selection boxes are cleared, so a tick made for mask 1 does not count
// for mask 2.
TEST_F(LoadObjectTextures, ChangingTheMaskPageUnticksTheMaskBoxesAndMovesItsControls) {
  Open(Object(1, Sec, Sec));
  TForm_LumaVISOObjectLoadObjectCommandEditor* f = Form();
  // Turned to page 1 before ticking, so that going to page 2 is a real change. Qt sends no
  // currentChanged when the index stays the same.
  f->PageControl_Textures->setCurrentIndex(1);
  QCheckBox* boxes[] = {f->CheckBox_Selected_MaskFile,          f->CheckBox_Selected_MaskAspectRatio,
                        f->CheckBox_Selected_MaskCompressed,    f->CheckBox_Selected_MaskAlphaSourcefile,
                        f->CheckBox_Selected_MaskAlphaChannel,  f->CheckBox_Selected_MaskTexture,
                        f->CheckBox_Selected_MaskMipmapCount};
  for (QCheckBox* b : boxes) Tick(b, true);
  f->PageControl_Textures->setCurrentIndex(2);
  for (QCheckBox* b : boxes) EXPECT_FALSE(b->isChecked()) << b->objectName().toStdString();
  EXPECT_EQ(f->MaskStage, 2);
  // isAncestorOf looks at the widget tree, so this proves that the edit was really moved into the
  // page, not merely that MaskStage changed.
  EXPECT_TRUE(f->TabSheet_LoadImage_Mask_2->isAncestorOf(f->Edit_Maskfile));
  f->PageControl_Textures->setCurrentIndex(1);
  EXPECT_EQ(f->MaskStage, 1);
  EXPECT_TRUE(f->TabSheet_LoadImage_Mask_1->isAncestorOf(f->Edit_Maskfile));
}

// The button takes the ratio of the render target the object draws into, when that target can be
// found and measured, and the screen's ratio otherwise. Finding it needs a set-parameters command,
// a relative device other than 0, texture level 0 and a target height other than 0.
TEST_F(LoadObjectTextures, RTargetTakesTheTargetsRatioOrTheScreens) {
  // No renderer in this fixture: the screen's ratio is the default 16:9.
  const QString screen = FloatToStrFixed(16.0 / 9.0, false, 7, false);
  struct Case {
    const char* Name;
    bool SetParameters;
    int32_t RelativeDevice, Level;
    uint32_t TargetHeight;
    QString Want;
  };
  // Each of the first four rows breaks one condition and leaves the others as they are in the last
  // row. That one meets them all: 1000 wide by 500 high gives 2.0.
  const Case cases[] = {
      {"no set-parameters command", false, 2, 0, 500, screen},
      {"relative device 0", true, 0, 0, 500, screen},
      {"texture level 1", true, 2, 1, 500, screen},
      {"target height 0", true, 2, 0, 0, screen},
      {"a render target", true, 2, 0, 500, FloatToStrFixed(2.0, false, 7, false)},
  };
  // Each row gets addresses of its own, ten apart: the first uses 10 for the object and 12 for its
  // target, the second 20 and 22. Objects of earlier rows stay out of the way.
  int32_t address = 10;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.Name);
    const int32_t a = address;
    address += 10;
    auto* c = Object(a, 10 * Sec, 10 * Sec);
    // The target stands two addresses above the object, which matches the relative device 2 in the
    // rows. A row with relative device 0 points at no other object.
    auto* target = Object(a + 2, 5 * Sec, 20 * Sec);
    Edit([&] {
      target->SetRenderTarget(0, true);
      target->Slot(0)->ImageInfos.MaxWidth = 1000;
      target->Slot(0)->ImageInfos.MaxHeight = k.TargetHeight;
    });
    if (k.SetParameters) {
      auto* s = Make<TLumaVISOObjectSetParametersCommand>(a, 11 * Sec, Sec);
      Edit([&] {
        s->FSetParametersStatus.Rendertarget_RelativeDevice = k.RelativeDevice;
        s->FSetParametersStatus.Rendertarget_TextureLevel = k.Level;
      });
    }
    Open(c);
    // Neither 16:9 nor 2.0 is written as "1", so a button that did nothing cannot pass for one
    // that worked.
    Form()->MouseUpDownEdit_ImageWorldAspectRatio->setText(QStringLiteral("1"));
    Form()->Button_ImageWorldAspectRatio_To_Rendertarget->click();
    EXPECT_EQ(Form()->MouseUpDownEdit_ImageWorldAspectRatio->text(), k.Want);
    Form()->Button_ImageWorldAspectRatio_To_ScreenAR->click();
    EXPECT_EQ(Form()->MouseUpDownEdit_ImageWorldAspectRatio->text(), screen);
    // Ends the editing of this row's object, so the next Open starts from the next object.
    CustomCommandEditor_CloseActive();
  }
}

}  // namespace

namespace {

using namespace edtest;

// Adds helpers for the list that assigns the object's 20 shader tracks to shader variables.
// Described builds the input, Channels reads the assignment from the form's copy and Run builds
// the expected numbers.
class LoadObjectShaderChannels : public LoadObjectTextures {
 protected:
  // Turns pairs of variable number and text into the descriptions a parsed technique would supply.
  // Names are made by ShaderVariableName from the number, so the items agree with the names the
  // form's lists use.
  static TQMT_ShaderVarDescriptionsOfTechnique Described(std::initializer_list<std::pair<int32_t, const char*>> Vars) {
    TQMT_ShaderVarDescriptionsOfTechnique d;
    for (const auto& [id, text] : Vars) {
      TQMT_ShaderVarDescr v;
      v.Name = ShaderVariableName(id);
      v.VarID = TQMT_ShaderVarID(id);
      v.Description = QString::fromLatin1(text);
      d.Items.push_back(v);
    }
    return d;
  }
  // The target variable of each track, in track order. The calculation type is left out; tests
  // that care about it read the copy themselves.
  std::vector<int32_t> Channels() {
    std::vector<int32_t> ids;
    for (const TQMT_ShaderTrackToShaderVar_Assigner& a : Form()->New_ShaderSetParametersStatus.ShaderTrackAssignedToShaderVar)
      ids.push_back(a.DestVarID);
    return ids;
  }
  // Count numbers upwards from First, held at 49, the last of the 50 variables. Run(48, 4) gives
  // 48, 49, 49, 49.
  static std::vector<int32_t> Run(int32_t First, int32_t Count) {
    std::vector<int32_t> ids;
    for (int32_t i = 0; i < Count; ++i) ids.push_back(std::min(First + i, 49));
    return ids;
  }
};

// The described variables take the first tracks in ascending order. The remaining tracks continue
// from the number after the last described one, held at 49 once they reach it. Without usable
// descriptions the tracks get 1 to 20.
TEST_F(LoadObjectShaderChannels, AutoAssignGivesDescribedVariablesTheFirstChannels) {
  struct Case {
    const char* Name;
    bool Parsed;
    TQMT_ShaderVarDescriptionsOfTechnique Descr;
    std::vector<int32_t> Want;
  };
  // Variable 3 is the one described, as a dash counts as no description. The 19 remaining tracks
  // continue with 4 to 22, so 7 turns up again as an ordinary number of that run.
  std::vector<int32_t> brightness = {3};
  const std::vector<int32_t> after = Run(4, 19);
  brightness.insert(brightness.end(), after.begin(), after.end());
  // After 10 and 49 there is no higher variable, so the other 18 tracks all stay on 49. Several
  // tracks sharing one variable is therefore an allowed result.
  std::vector<int32_t> high = {10, 49};
  const std::vector<int32_t> rest(18, 49);
  high.insert(high.end(), rest.begin(), rest.end());
  const Case cases[] = {
      {"SV[3] described, SV[7] a dash", true, Described({{3, "Brightness"}, {7, "-"}}), brightness},
      {"described up to SV[49]", true, Described({{10, "a"}, {49, "b"}}), high},
      {"no descriptions", true, Described({}), Run(1, 20)},
      {"parsing failed", false, Described({{3, "Brightness"}}), Run(1, 20)},
  };
  Open(Object(1, Sec, Sec));
  TForm_LumaVISOObjectLoadObjectCommandEditor* f = Form();
  for (const Case& k : cases) {
    SCOPED_TRACE(k.Name);
    // The first argument says whether parsing worked. When it is false the descriptions are
    // ignored, which the last row shows by passing one and still expecting 1 to 20.
    f->FillShaderSubtrackAssignmentFrom(k.Parsed, k.Descr, true);
    EXPECT_EQ(Channels(), k.Want);
  }
  f->FillShaderSubtrackAssignmentFrom(true, Described({{3, "Brightness"}, {7, "-"}}), false);
  // Frame 19 belongs to the last of the 20 tracks, so filled texts here show that the filling
  // reached the end of the frames.
  QComboBox* types = f->FShaderSubtrackAssignmentSingleTrackSettings_Frames[19]->ComboBox_Type;
  // Fatal because the item texts below are read by variable number, which makes sense just when
  // the list has all 50. The dash is shown in the list although the assignment treats it as no
  // description.
  ASSERT_EQ(types->count(), 50);
  EXPECT_EQ(types->itemText(3), QStringLiteral("SV[3] Brightness"));
  EXPECT_EQ(types->itemText(7), QStringLiteral("SV[7] -"));
  EXPECT_EQ(types->itemText(8), QStringLiteral("SV[8]"));
}

TEST_F(LoadObjectShaderChannels, ChoosingATechniqueReassignsAllChannels) {
  Open(Object(1, Sec, Sec));
  TForm_LumaVISOObjectLoadObjectCommandEditor* f = Form();
  // All tracks start on variable 30 with multiplication, values that the new assignment does not
  // produce. Any track the technique change left out would still show them.
  for (TQMT_ShaderTrackToShaderVar_Assigner& a : f->New_ShaderSetParametersStatus.ShaderTrackAssignedToShaderVar)
    a = {TQMT_ShaderVarID(30), svctMultiplicate};
  // Without a shader manager the list gets no techniques from a file, so an entry is added by hand
  // to have one to choose. The signal carries its index, the last in the list.
  f->ComboBox_ShaderTechniqueToUse->addItem(QStringLiteral("Other"));
  emit f->ComboBox_ShaderTechniqueToUse->activated(f->ComboBox_ShaderTechniqueToUse->count() - 1);
  Show();
  // The fixture has no shader manager: nothing parses, so SV[1]..SV[20] added.
  EXPECT_EQ(Channels(), Run(1, 20));
  EXPECT_EQ(f->New_ShaderSetParametersStatus.ShaderTrackAssignedToShaderVar[0].DestVarCalcType, svctAdd);
  // Track 5 is the sixth and got SV[6]. The item index equals the variable number because the list
  // begins with SV[0].
  EXPECT_EQ(f->FShaderSubtrackAssignmentSingleTrackSettings_Frames[5]->ComboBox_Type->currentIndex(), 6);
  // A channel's own list writes its variable.
  emit f->FShaderSubtrackAssignmentSingleTrackSettings_Frames[2]->ComboBox_Type->activated(40);
  EXPECT_EQ(f->New_ShaderSetParametersStatus.ShaderTrackAssignedToShaderVar[2].DestVarID, 40);
}

// The fit button copies the size of the picture slot's render target into the shader's
// render-target data. In the second half the height is 0, which counts as no size at all, and the
// old 800 must give way to 0 instead of staying.
TEST_F(LoadObjectShaderChannels, SizeToTargetTakesTheRenderTargetsSize) {
  Open(Object(1, Sec, Sec));
  TForm_LumaVISOObjectLoadObjectCommandEditor* f = Form();
  f->New_ImageData[0].RenderTarget = true;
  f->New_ImageData[0].ImageInfos.MaxWidth = 800;
  f->New_ImageData[0].ImageInfos.MaxHeight = 600;
  f->Button_SRT_FitSize->click();
  EXPECT_EQ(f->New_ShaderRendertargetData.SizeX, 800);
  EXPECT_EQ(f->New_ShaderRendertargetData.SizeY, 600);
  // Without a size of its own nor a picture nor a renderer there is nothing to take.
  f->New_ImageData[0].ImageInfos.MaxHeight = 0;
  f->Button_SRT_FitSize->click();
  EXPECT_EQ(f->New_ShaderRendertargetData.SizeX, 0);
}

TEST_F(LoadObjectShaderChannels, TheShadowMapSizeListSetsWidthAndHeightEqual) {
  Open(Object(1, Sec, Sec));
  TForm_LumaVISOObjectLoadObjectCommandEditor* f = Form();
  // Two different start values, so that equal values afterwards prove that both were written. The
  // list acts on a user's choice, hence the focus before the signal; item 10 is the entry for
  // 1024.
  f->New_ShaderDuzevShadowMap_Data.SizeX = 100;
  f->New_ShaderDuzevShadowMap_Data.SizeY = 200;
  GiveFocus(f->ComboBox_ShaderlightShadowmap_Size);
  emit f->ComboBox_ShaderlightShadowmap_Size->activated(10);
  EXPECT_EQ(f->New_ShaderDuzevShadowMap_Data.SizeX, 1024);
  EXPECT_EQ(f->New_ShaderDuzevShadowMap_Data.SizeY, 1024);
}

}  // namespace

namespace {

using namespace edtest;

// The render target's size is the default, the screen's or the manual one, one at a time; a
// picture slot keeps its flags; the transfer writes flags and manual size under one name.
TEST_F(LoadObjectTextures, TheRenderTargetSizeBoxesKeepOneChoiceAndTheTransferWritesThem) {
  // Two flags hold three choices: default size, screen size, and manual size when both are off.
  // The rows click each box on slot 0, and the second part carries a manual size through the
  // transfer into the command.
  auto* c = Object(1, Sec, Sec);
  Open(c);
  TForm_LumaVISOObjectLoadObjectCommandEditor* f = Form();
  struct Case {
    const char* Name;
    bool RenderTarget;
    QCheckBox* Box;
    bool Default, Backbuffer;
  };
  // The rows keep pointers to the form's boxes, so the table is built after the editor is open.
  const Case cases[] = {
      {"screen size", true, f->CheckBox_ImageRendertarget_SizeOfBackbuffer, false, true},
      {"default size", true, f->CheckBox_ImageRendertarget_DefaultSize, true, false},
      {"manual size", true, f->CheckBox_ImageRendertarget_ManualSize, false, false},
      {"a picture slot keeps its flags", false, f->CheckBox_ImageRendertarget_SizeOfBackbuffer, true, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.Name);
    TLumaVISOObjectLoadObject_ImageSlot& s0 = f->New_ImageData[0];
    // Each row starts with the default size chosen. In the second row the click therefore lands on
    // a box that is already ticked, and the choice must stay: one of the three has to be in force.
    s0.RenderTarget = k.RenderTarget;
    s0.RenderTarget_DefaultSize = true;
    s0.RenderTarget_BackbufferSize = false;
    Show();
    UserClick(k.Box);
    Show();
    EXPECT_EQ(s0.RenderTarget_DefaultSize, k.Default);
    EXPECT_EQ(s0.RenderTarget_BackbufferSize, k.Backbuffer);
    // The display ticks exactly the one choice.
    EXPECT_EQ(f->CheckBox_ImageRendertarget_DefaultSize->isChecked(), k.Default);
    EXPECT_EQ(f->CheckBox_ImageRendertarget_SizeOfBackbuffer->isChecked(), k.Backbuffer);
    // There is no flag for the manual size. It is the choice left over when neither of the other
    // two is set.
    EXPECT_EQ(f->CheckBox_ImageRendertarget_ManualSize->isChecked(), !k.Default && !k.Backbuffer);
  }
  // Manual 640 x 0x: the width is taken, a height that is no integer keeps the old one.
  f->New_ImageData[0].RenderTarget = true;
  // The same height goes into the copy and the command. After the transfer 200 is then the old
  // value on either side, and a different number could just come from reading "0x" as a height.
  f->New_ImageData[0].ImageTextureSizeY = 200;
  c->FImageData[0].ImageTextureSizeY = 200;
  UserClick(f->CheckBox_ImageRendertarget_ManualSize);
  Show();
  // Takes the focus off the controls before the texts are set, so the transfer meets edits that
  // nobody is typing in.
  f->setFocus();
  f->MouseUpDownEdit_ImageRendertarget_ManualSize_X->setText(QStringLiteral("640"));
  f->MouseUpDownEdit_ImageRendertarget_ManualSize_Y->setText(QStringLiteral("0x"));
  UndoOwner.Steps.clear();
  EXPECT_TRUE(Editor()->TransferToCommands());
  const TLumaVISOObjectLoadObject_ImageSlot* s = c->Slot(0);
  EXPECT_TRUE(s->RenderTarget);
  EXPECT_FALSE(s->RenderTarget_DefaultSize);
  EXPECT_FALSE(s->RenderTarget_BackbufferSize);
  EXPECT_EQ(s->ImageTextureSizeX, 640);
  EXPECT_EQ(s->ImageTextureSizeY, 200);
  EXPECT_TRUE(UndoOwner.Steps.join(QLatin1Char('|')).contains(QStringLiteral("Rendertarget[0].Size[..]")))
      << UndoOwner.Steps.join(QLatin1Char('|')).toStdString();
  UndoOwner.Steps.clear();
  // The transfer returns true when it changed something. The copy and the command now agree, so
  // the second one must report false; "0x" still standing in the height edit must not count as a
  // change.
  EXPECT_FALSE(Editor()->TransferToCommands()) << "nothing new";
}

// The motion-blur and depth-buffer formats of the picture's and the mask's render target: the
// user's choice reaches the copy, the display shows it, the transfer writes it under its name.
TEST_F(LoadObjectTextures, RenderTargetMotionBlurAndDepthFormatsReachTheCommand) {
  // Each row goes the whole way for one format list: the user's choice into the copy, the copy
  // into the command with its undo name, and the copy back into the list.
  auto* c = Object(1, Sec, Sec);
  Open(c);
  TForm_LumaVISOObjectLoadObjectCommandEditor* f = Form();
  struct Case {
    const char* Name;
    QComboBox* Combo;
    int32_t Slot, Item;
    bool Depth;
    // The format number kept in the slot, which is not the item's index. Item 2 of the motion-blur
    // list stores 87, for instance, and item 1 of the depth list stores 40.
    uint32_t Want;
    const char* Undo;
  };
  const Case cases[] = {
      {"picture motion blur", f->ComboBox_Image_Rendertarget_MotionBlur, 0, 2, false, 87, "Rendertarget[0].MotionBlurFormat[..]"},
      {"picture depth", f->ComboBox_Image_Rendertarget_DepthBuffer, 0, 1, true, 40, "Rendertarget[0].DepthbufferFormat[..]"},
      {"mask depth", f->ComboBox_Mask_Rendertarget_DepthBuffer, 1, 4, true, 55, "Rendertarget[1].DepthbufferFormat[..]"},
      {"mask motion blur", f->ComboBox_Mask_Rendertarget_MotionBlur, 1, 3, false, 24, "Rendertarget[1].MotionBlurFormat[..]"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.Name);
    f->PageControl_Textures->setCurrentIndex(k.Slot);
    GiveFocus(k.Combo);
    // setCurrentIndex alone does not send activated, the signal of a user's choice. Setting the
    // index and then emitting the signal gives the handler the same picture as a real selection.
    k.Combo->setCurrentIndex(k.Item);
    emit k.Combo->activated(k.Item);
    const TLumaVISOObjectLoadObject_ImageSlot& e = f->New_ImageData[size_t(k.Slot)];
    EXPECT_EQ(k.Depth ? e.RenderTarget_DepthBufferFormat : e.RenderTarget_MotionBlurTextureFormat, k.Want);
    f->setFocus();
    UndoOwner.Steps.clear();
    EXPECT_TRUE(Editor()->TransferToCommands());
    const TLumaVISOObjectLoadObject_ImageSlot* s = c->Slot(k.Slot);
    EXPECT_EQ(k.Depth ? s->RenderTarget_DepthBufferFormat : s->RenderTarget_MotionBlurTextureFormat, k.Want);
    EXPECT_TRUE(UndoOwner.Steps.join(QLatin1Char('|')).contains(QString::fromLatin1(k.Undo)))
        << UndoOwner.Steps.join(QLatin1Char('|')).toStdString();
    // The display shows the copy's format again.
    k.Combo->setCurrentIndex(0);
    Show();
    EXPECT_EQ(k.Combo->currentIndex(), k.Item);
  }
}

// Each of the four format boxes carries its own field to the other selected commands, and only
// that one: a motion-blur box leaves the depth format alone and the other way round.
TEST_F(LoadObjectTextures, EachRenderTargetFormatBoxReachesOnlyItsField) {
  // Two commands are selected, the first is edited, and one selection box is ticked. The second
  // command must receive the field of that box and keep 0 in the others.
  struct Case {
    const char* Name;
    // A pointer to member and not to a widget, because the table is built before the editor is
    // open. Each row applies it to the form it gets after Open.
    QCheckBox* TForm_LumaVISOObjectLoadObjectCommandEditor::*Box;
    int32_t Slot;
    bool Depth;
    const char* Undo;
  };
  using F = TForm_LumaVISOObjectLoadObjectCommandEditor;
  const Case cases[] = {
      {"picture motion blur", &F::CheckBox_Selected_Image_Rendertarget_MotionBlur, 0, false,
       "Rendertarget[0].MotionBlurFormat[..]"},
      {"picture depth", &F::CheckBox_Selected_Image_Rendertarget_Depth_Buffer, 0, true, "Rendertarget[0].DepthbufferFormat[..]"},
      {"mask motion blur", &F::CheckBox_Selected_Mask_Rendertarget_MotionBlur, 1, false, "Rendertarget[1].MotionBlurFormat[..]"},
      {"mask depth", &F::CheckBox_Selected_Mask_Rendertarget_Depth_Buffer, 1, true, "Rendertarget[1].DepthbufferFormat[..]"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.Name);
    auto* a = Object(2, Sec, Sec);
    auto* b = Object(3, Sec, Sec);
    // The edited command holds the formats already, so the step is named by the other's change.
    Edit([&] {
      a->Slot(k.Slot)->RenderTarget_MotionBlurTextureFormat = 24;
      a->Slot(k.Slot)->RenderTarget_DepthBufferFormat = 55;
    });
    // Both commands are selected before the editor opens on the first, so the second is among
    // those the ticked fields go to.
    Select({a, b});
    Open(a);
    TForm_LumaVISOObjectLoadObjectCommandEditor* f = Form();
    f->PageControl_Textures->setCurrentIndex(k.Slot);
    Tick(f->*k.Box, true);
    UndoOwner.Steps.clear();
    EXPECT_TRUE(Editor()->TransferToCommands());
    const TLumaVISOObjectLoadObject_ImageSlot* other = b->Slot(k.Slot);
    // With a depth box ticked the second command gets 55 and its motion-blur format stays 0; with
    // a motion-blur box it gets 24 and its depth format stays 0. The edited command keeps both
    // numbers in each case.
    EXPECT_EQ(other->RenderTarget_MotionBlurTextureFormat, k.Depth ? 0u : 24u);
    EXPECT_EQ(other->RenderTarget_DepthBufferFormat, k.Depth ? 55u : 0u);
    EXPECT_EQ(other->RenderTarget_TextureFormat, 0u) << "the format box is not ticked";
    EXPECT_EQ(a->Slot(k.Slot)->RenderTarget_MotionBlurTextureFormat, 24u);
    EXPECT_EQ(a->Slot(k.Slot)->RenderTarget_DepthBufferFormat, 55u);
    EXPECT_TRUE(UndoOwner.Steps.join(QLatin1Char('|')).contains(QString::fromLatin1(k.Undo)))
        << UndoOwner.Steps.join(QLatin1Char('|')).toStdString();
    QTest::mouseClick(f->scButton_OK, Qt::LeftButton);
    // The next row makes two new commands and selects them. Clearing the selection keeps this
    // row's pair from receiving its values too.
    Edit([&] { Store->UnSelectAll(); });
  }
}

// The shared mask page edits slot MaskStage: size, mipmaps, alpha, antialiasing, aspect ratio;
// each value reaches the command with the next transfer, and nothing reaches the other mask.
TEST_F(LoadObjectTextures, TheMaskPageEditsItsOwnSlotAndTheTransferWritesIt) {
  // Runs a list of user actions on mask page 2. After each, the value must be in slot 2 of the
  // copy, then in slot 2 of the command, and it must not hold for slot 1.
  auto* c = Object(1, Sec, Sec);
  Open(c);
  TForm_LumaVISOObjectLoadObjectCommandEditor* f = Form();
  using TSlot = TLumaVISOObjectLoadObject_ImageSlot;
  struct Case {
    const char* Name;
    std::function<void()> Edit;
    // One test for three places: it is asked of the copy's slot, the command's slot and, with the
    // opposite expectation, the other mask's slot. So it has to be false for a slot with untouched
    // values.
    std::function<bool(const TSlot&)> Holds;
  };
  const auto pick = [f](QComboBox* Combo, int I) {
    GiveFocus(Combo);
    Combo->setCurrentIndex(I);
    emit Combo->activated(I);
  };
  // Real key strokes replace the selected old text, so the edit sees typing and not a text set by
  // the program. The handlers look at the focus, which is why it is given first.
  const auto type = [f](QLineEdit* Edit, const char* Text) {
    GiveFocus(Edit);
    Edit->selectAll();
    QTest::keyClicks(Edit, QString::fromLatin1(Text));
    f->setFocus();  // leaving it runs its exit handler
  };
  // The rows build on one another and keep their order: "3x" expects the 320 typed one row
  // earlier, and the text file expects the alpha picture of the row before it. Comparing the ratio
  // with == is sound because 2.5 has an exact float value.
  const Case cases[] = {
      {"size row", [&] { pick(f->ComboBox_MaskSize, 3); }, [](const TSlot& S) { return S.ImageTextureSize_Index == 3; }},
      {"size X", [&] { type(f->MouseUpDownEdit_MaskSize_X, "320"); }, [](const TSlot& S) { return S.ImageTextureSizeX == 320; }},
      {"a size that is no integer keeps the old one", [&] { type(f->MouseUpDownEdit_MaskSize_X, "3x"); },
       [](const TSlot& S) { return S.ImageTextureSizeX == 320; }},
      {"mipmaps",
       [&] {
         // Changing the value sends valueChanged at once. The focus has to be there before, so
         // that the change counts as the user's.
         GiveFocus(f->SpinEdit_MaskMipmapCount);
         f->SpinEdit_MaskMipmapCount->setValue(4);
       },
       [](const TSlot& S) { return S.ImageMipmapCount == 4; }},
      {"alpha method", [&] { pick(f->ComboBox_MaskAlphaCalcMethod, 5); },
       [](const TSlot& S) { return S.ImageInfos.ImageAlphaCalcMethod == TAlphaCalcMethod(5); }},
      {"alpha zero beside zero", [&] { UserClick(f->CheckBox_MaskAlphaZeroIfNeighborPixelZero); },
       [](const TSlot& S) { return S.ImageInfos.ImageAlphaZeroIfNeighborPixelZero; }},
      {"alpha modulated with the colours", [&] { UserClick(f->CheckBox_MaskAlphafileModulateWithRGB); },
       [](const TSlot& S) { return S.ImageInfos.ModulateAlphaImageWithRGB; }},
      {"alpha file", [&] { type(f->Edit_MaskAlphafile, "/m/alpha.png"); },
       [](const TSlot& S) { return S.ImageInfos.AlphaFileName == QStringLiteral("/m/alpha.png"); }},
      {"a text file is no alpha picture", [&] { type(f->Edit_MaskAlphafile, "/m/alpha.txt"); },
       [](const TSlot& S) { return S.ImageInfos.AlphaFileName == QStringLiteral("/m/alpha.png"); }},
      {"antialiasing", [&] { pick(f->ComboBox_Mask_AntiAliasingType, 1); },
       [](const TSlot& S) { return S.RenderTarget_AntialiasingType == 1; }},
      {"user ratio", [&] { UserClick(f->RadioGroup_MaskAspectRatio[4]); },
       [](const TSlot& S) { return S.ImageAspectRatioType == 4; }},
      {"ratio value", [&] { type(f->MouseUpDownEdit_MaskAspectRatio, "2.5"); },
       [](const TSlot& S) { return S.ImageAspectRatio == 2.5f; }},
  };
  f->PageControl_Textures->setCurrentIndex(2);
  ASSERT_EQ(f->MaskStage, 2);
  for (const Case& k : cases) {
    SCOPED_TRACE(k.Name);
    Show();
    k.Edit();
    EXPECT_TRUE(k.Holds(f->New_ImageData[2]));
    // The result is not checked here, because the rows with refused input leave nothing new to
    // transfer.
    Editor()->TransferToCommands();
    EXPECT_TRUE(k.Holds(*c->Slot(2)));
    EXPECT_FALSE(k.Holds(*c->Slot(1)));
  }
  EXPECT_EQ(f->Label_MaskMipmapInfos->text(), QStringLiteral("3 mipmaps"));
  // The picture-size flag of a mask render target is its own mask's.
  UserClick(f->CheckBox_MaskTextureHasImageTexSize);
  // Mask 1 and mask 2 have separate flags behind one box. Asking for both shows that the box of
  // page 2 set its own and left the other.
  Editor()->TransferToCommands();
  EXPECT_TRUE(c->GetMaskRenderTargetHasImageTexSize(2));
  EXPECT_FALSE(c->GetMaskRenderTargetHasImageTexSize(1));
}

// Adds the picture-file manager, whose dialog the browse buttons use, and helpers that answer a
// file dialog and type into a name edit.
class LoadObjectFiles : public LoadObjectTextures {
 protected:
  // Pictures are chosen in the picture-file manager's dialog.
  void SetUp() override {
    // The base is set up first and torn down last, with the manager living in between. TearDown
    // frees it before the store and the editor of the base go away.
    LoadObjectTextures::SetUp();
    CreateGlobalImageDateiManager();
  }
  void TearDown() override {
    FreeGlobalImageDateiManager();
    LoadObjectTextures::TearDown();
  }
  // The modal file dialog, answered as the user would: Chosen selected, then Open (or Cancel
  // for an empty name). Check sees the dialog first.
  static void AnswerFileDialog(const QString& Chosen, std::function<void(QFileDialog*)> Check = {}) {
    // Has to be called before the click that opens the dialog. The click does not return while the
    // dialog is open, but the dialog's own event loop runs this timer, and the answer is given
    // from there.
    QTimer::singleShot(0, [Chosen, Check] {
      auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(d, nullptr);
      if (Check) Check(d);
      if (Chosen.isEmpty()) {
        // Queued, so that this callback has returned before the dialog closes. The accept further
        // down is queued for the same reason.
        QMetaObject::invokeMethod(d, "reject", Qt::QueuedConnection);
        return;
      }
      // The last filter is chosen before the name, so that names outside the picture types, such
      // as notes.txt, can be selected too.
      d->selectNameFilter(d->nameFilters().constLast());
      d->selectFile(Chosen);
      QMetaObject::invokeMethod(d, "accept", Qt::QueuedConnection);
    });
  }
  // The user types Text into Edit and leaves it (or presses Enter).
  static void Type(QLineEdit* Edit, const QString& Text, bool Enter = false) {
    GiveFocus(Edit);
    Edit->selectAll();
    // keyClicks with an empty string sends no key at all and would leave the old text. The
    // selected text is deleted with the Delete key instead.
    if (Text.isEmpty())
      QTest::keyClick(Edit, Qt::Key_Delete);
    else
      QTest::keyClicks(Edit, Text);
    if (Enter)
      QTest::keyClick(Edit, Qt::Key_Return);
    else
      emit Edit->editingFinished();
  }
};

// A typed name is stored when it is empty or has an ending of the edit's kind. Whether the file
// exists does not matter, as /nowhere/x.png shows. A refused name leaves the stored one alone.
TEST_F(LoadObjectFiles, EachFileEditStoresOnlyNamesOfItsKind) {
  auto* c = Object(1, Sec, Sec);
  Open(c);
  TForm_LumaVISOObjectLoadObjectCommandEditor* f = Form();
  struct Case {
    const char* Name;
    QLineEdit* Edit;
    std::function<QString()> Stored;
    QString Before, Typed, Want;
    // Set for the edits that must put the stored name back after a refusal, the Z-picture's and
    // the 3D model's. For the picture and mask rows the text left in the edit is not checked.
    bool ShowsStoredAgain;
  };
  auto picture = [f] { return f->New_ImageData[0].ImageInfos.RGBFileName; };
  auto z = [f] { return f->New_ZImageFileName; };
  auto model = [f] { return f->New_ThreeDeeModelFile; };
  // Looks up MaskStage when called and not when the table is built, so it reads the slot of the
  // mask page in force.
  auto mask = [f] { return f->New_ImageData[size_t(f->MaskStage)].ImageInfos.RGBFileName; };
  const Case cases[] = {
      {"picture cleared", f->Edit_Imagefile, picture, "a.png", "", "", false},
      {"picture: a text file stores nothing", f->Edit_Imagefile, picture, "a.png", "notes.txt", "a.png", false},
      {"picture: a missing png is stored", f->Edit_Imagefile, picture, "a.png", "/nowhere/x.png", "/nowhere/x.png", false},
      {"Z-picture refused", f->Edit_ZImagefile, z, "z.png", "z.obj", "z.png", true},
      {"Z-picture cleared", f->Edit_ZImagefile, z, "z.png", "", "", false},
      {"3D model refused", f->Edit_3DModel_File, model, "m.obj", "m.png", "m.obj", true},
      {"3D model cleared", f->Edit_3DModel_File, model, "m.obj", "", "", false},
      {"mask refused", f->Edit_Maskfile, mask, "k.png", "k.wav", "k.png", false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.Name);
    // Before also selects the field it belongs to: "z.png" fills the Z-picture name and empties
    // the other three. Each row thus starts with a single stored name and nothing left over from
    // the row before.
    f->New_ImageData[0].ImageInfos.RGBFileName = k.Before == "a.png" ? k.Before : QString();
    f->New_ZImageFileName = k.Before == "z.png" ? k.Before : QString();
    f->New_ThreeDeeModelFile = k.Before == "m.obj" ? k.Before : QString();
    f->New_ImageData[size_t(f->MaskStage)].ImageInfos.RGBFileName = k.Before == "k.png" ? k.Before : QString();
    Show();
    Type(k.Edit, k.Typed);
    EXPECT_EQ(k.Stored(), k.Want);
    if (k.ShowsStoredAgain) EXPECT_EQ(k.Edit->text(), k.Before);
  }
}

TEST_F(LoadObjectFiles, EnterInTheMaskEditAppliesAtOnceAndADropRunsTheExitHandler) {
  Open(Object(1, Sec, Sec));
  TForm_LumaVISOObjectLoadObjectCommandEditor* f = Form();
  f->PageControl_Textures->setCurrentIndex(1);
  Type(f->Edit_Maskfile, QStringLiteral("m1.png"), true);
  // The focus is still in the edit, so the name was applied by the Enter key and not by leaving
  // the edit.
  EXPECT_TRUE(f->Edit_Maskfile->hasFocus());
  EXPECT_EQ(f->New_ImageData[1].ImageInfos.RGBFileName, QStringLiteral("m1.png"));
  // A drop of existing files writes the first one and applies it.
  const QString dropped = Dir + QStringLiteral("/drop.png"), second = Dir + QStringLiteral("/second.png");
  // The names dropped are those of files that exist. Opening for writing creates them empty, and
  // each QFile closes its file at the end of its turn.
  for (const QString& n : {dropped, second}) {
    QFile file(n);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  }
  f->setFocus();
  // Two files are dropped on an edit that holds one name; the first is taken. The copy is checked,
  // not the edit's text, to show that the drop also ran the edit's exit handler.
  EXPECT_TRUE(f->DragDropEvent_Files(f->Edit_Imagefile, {dropped, second}));
  EXPECT_EQ(f->New_ImageData[0].ImageInfos.RGBFileName, dropped);
}

TEST_F(LoadObjectFiles, TheMaskBrowseRefusesANonPictureThePictureBrowseStoresAnyName) {
  Open(Object(1, Sec, Sec));
  TForm_LumaVISOObjectLoadObjectCommandEditor* f = Form();
  const QString text = Dir + QStringLiteral("/notes.txt"), png = Dir + QStringLiteral("/m.png");
  for (const QString& n : {text, png}) {
    QFile file(n);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  }
  struct Case {
    const char* Name;
    QPushButton* Button;
    QString Chosen;
    std::function<QString()> Stored;
    QString Want;
  };
  auto picture = [f] { return f->New_ImageData[0].ImageInfos.RGBFileName; };
  auto mask = [f] { return f->New_ImageData[1].ImageInfos.RGBFileName; };
  // The refusal comes first because it expects the mask's name to be still empty. After the second
  // row the slot holds the png, so the order matters.
  const Case cases[] = {
      {"mask refuses a text file", f->Button_BrowseMaskFile, text, mask, QString()},
      {"mask takes a picture", f->Button_BrowseMaskFile, png, mask, png},
      {"the picture takes any name", f->Button_BrowseImagefile, text, picture, text},
  };
  // Page 1 makes slot 1 the one behind the mask's browse button, which is the slot the mask lambda
  // reads.
  f->PageControl_Textures->setCurrentIndex(1);
  for (const Case& k : cases) {
    SCOPED_TRACE(k.Name);
    AnswerFileDialog(k.Chosen, [f](QFileDialog* D) {
      // Checked while the dialog is open and once more after the click returned: the form holds
      // back its stay-on-top updates for the time of the dialog and must release them afterwards,
      // whether the file was taken or refused.
      EXPECT_TRUE(f->DisableStayOnTopUpdate());
      // The picture types of the file-type table.
      EXPECT_TRUE(D->nameFilters().join(QLatin1Char(' ')).contains(QStringLiteral("*.png")));
    });
    k.Button->click();
    EXPECT_EQ(k.Stored(), k.Want);
    EXPECT_FALSE(f->DisableStayOnTopUpdate());
  }
}

// The modifier editor and this one pick pictures in the one dialog of the picture-file manager;
// without a manager there is no dialog and nothing changes.
TEST_F(LoadObjectFiles, BothEditorsPickPicturesInThePictureFileManagersOneDialog) {
  const QString png = Dir + QStringLiteral("/one.png"), other = Dir + QStringLiteral("/two.png");
  for (const QString& n : {png, other}) {
    QFile file(n);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  }
  // Remembered so that the manager can be asked again later: getting the same pointer back means
  // that the two editors shared one dialog object.
  TQMTOpenPictureDialog* dialog = GlobalImageDateiManager.load()->OpenDialog_ImageFile();
  Open(Object(1, Sec, Sec));
  TForm_LumaVISOObjectLoadObjectCommandEditor* f = Form();
  AnswerFileDialog(png);
  f->Button_BrowseImagefile->click();
  EXPECT_EQ(f->New_ImageData[0].ImageInfos.RGBFileName, png);
  EXPECT_EQ(dialog->FileName, png);
  CustomCommandEditor_CloseActive();

  auto* m = Make<TLumaVISOModifierLoadObjectCommand>(7, Sec, Sec);
  ASSERT_TRUE(ModifierLoadObjectCommandEditor()->Execute(m));
  auto* mf = ModifierLoadObjectCommandEditor()->Form();
  // Preset with the modifier's own picture.
  mf->FileNameModifierImage = other;
  // The check runs before the answer, so it sees the dialog as the modifier editor opened it:
  // preset with two.png, its own picture, and not with the one.png that the load-object editor
  // chose last.
  AnswerFileDialog(png, [other](QFileDialog* D) { EXPECT_EQ(D->selectedFiles().value(0), other); });
  mf->Button_BrowseModifierImagefile0->click();
  EXPECT_EQ(mf->FileNameModifierImage, png);
  EXPECT_EQ(GlobalImageDateiManager.load()->OpenDialog_ImageFile(), dialog);
  // Neither form may have a child object with the dialog's name, which would mean a second dialog
  // beside the manager's.
  for (QWidget* form : {static_cast<QWidget*>(f), static_cast<QWidget*>(mf)})
    EXPECT_EQ(form->findChild<QObject*>(QStringLiteral("OpenDialog_ImageFile")), nullptr);

  FreeGlobalImageDateiManager();
  mf->Button_BrowseModifierImagefile0->click();  // no dialog to wait for
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  EXPECT_EQ(mf->FileNameModifierImage, png);
  // TearDown frees the manager, so one is put back after this test has freed its own.
  CreateGlobalImageDateiManager();
}

// The 3D-model, shader and media buttons open the main window's dialogs; the choice goes
// through the 3D model's type test, reloads the shader lists, or names the media source.
struct TFakeOpenDialogs final : ICommandEditorsOpenDialogs {
  QString Chosen;  // empty: Cancel
  // The name handed in on the last call, which is the one the dialog would start with. Tests
  // compare it with the name stored before the click.
  QString Asked;
  TForm_LumaVISOObjectLoadObjectCommandEditor* Form = nullptr;
  bool SuspendedWhileOpen = false;
  // Common to the three kinds of dialog. It notes the preset name and whether the form has
  // suspended its stay-on-top updates at that moment. For Cancel it returns false and leaves Name
  // as it was; otherwise it overwrites Name and returns true.
  bool Answer(QString& Name) {
    Asked = Name;
    SuspendedWhileOpen = Form->DisableStayOnTopUpdate();
    if (Chosen.isEmpty()) return false;
    Name = Chosen;
    return true;
  }
  bool Open3DModelFile(QString& Name) override { return Answer(Name); }
  bool OpenShaderFile(QString& Name) override { return Answer(Name); }
  bool OpenStreamingMediaFile(QString& Name) override { return Answer(Name); }
};

TEST_F(LoadObjectFiles, TheModelShaderAndMediaButtonsTakeTheMainWindowsChoice) {
  Open(Object(1, Sec, Sec));
  TForm_LumaVISOObjectLoadObjectCommandEditor* f = Form();
  ASSERT_NE(f->New_StreamingMediaData, nullptr);
  TFakeOpenDialogs dialogs;
  dialogs.Form = f;
  // Only the address is handed over, so the local object has to be taken out again before it goes
  // out of scope. The call with nullptr at the end of the test does that.
  SetCommandEditorsOpenDialogs(&dialogs);
  auto model = [f] { return f->New_ThreeDeeModelFile; };
  auto shader = [f] { return f->New_ShaderFile; };
  auto media = [f] { return f->New_StreamingMediaData->SourceName(); };
  struct Case {
    const char* Name;
    QPushButton* Button;
    std::function<QString()> Stored;
    QString Before, Chosen, Want;
  };
  const Case cases[] = {
      {"a model is taken", f->Button_Browse_3DModel_File, model, "/m/old.obj", "/m/new.3ds", "/m/new.3ds"},
      {"a picture is no model", f->Button_Browse_3DModel_File, model, "/m/old.obj", "/m/new.png", "/m/old.obj"},
      {"model Cancel", f->Button_Browse_3DModel_File, model, "/m/old.obj", "", "/m/old.obj"},
      {"a shader is taken", f->Button_ShaderFile, shader, "/s/old.orvfx", "/s/new.orvfx", "/s/new.orvfx"},
      {"shader Cancel", f->Button_ShaderFile, shader, "/s/old.orvfx", "", "/s/old.orvfx"},
      {"a media source is named", f->Button_StreamingMediaSource_File_Browse, media, "/v/old.mp4", "/v/new.avi",
       "/v/new.avi"},
      {"media Cancel", f->Button_StreamingMediaSource_File_Browse, media, "/v/old.mp4", "", "/v/old.mp4"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.Name);
    f->New_ThreeDeeModelFile = QStringLiteral("/m/old.obj");
    f->New_ShaderFile = QStringLiteral("/s/old.orvfx");
    f->New_StreamingMediaData->SetSourceName(QStringLiteral("/v/old.mp4"));
    Show();
    // Three marks with values that differ from their reset values. A choice that really changes a
    // name must reset its mark, so the lists are read again; Cancel must leave 5, 1 and 3
    // standing.
    f->FmShaderChangedTAG = 5;
    f->ShaderListsTag = 1;
    f->SetSourceTypeTag(3);
    dialogs.Chosen = k.Chosen;
    k.Button->click();
    EXPECT_EQ(dialogs.Asked, k.Before);
    EXPECT_TRUE(dialogs.SuspendedWhileOpen);
    EXPECT_FALSE(f->DisableStayOnTopUpdate());
    EXPECT_EQ(k.Stored(), k.Want);
    // False for Cancel and also for the picture offered as a model. What counts is whether the
    // stored name changed, not whether the dialog returned a file.
    const bool changed = k.Want != k.Before;
    if (k.Button == f->Button_Browse_3DModel_File) EXPECT_EQ(f->Edit_3DModel_File->text(), k.Want);
    if (k.Button == f->Button_ShaderFile) {
      EXPECT_EQ(f->FmShaderChangedTAG, changed ? TForm_LumaVISOObjectLoadObjectCommandEditor::kShaderStatusStale : 5);
      EXPECT_EQ(f->ShaderListsTag, changed ? -1 : 1);
    }
    if (k.Button == f->Button_StreamingMediaSource_File_Browse) EXPECT_EQ(f->SourceTypeTag(), changed ? -1 : 3);
  }
  SetCommandEditorsOpenDialogs(nullptr);
}

// Names are compared without regard to case. The same name in other letters keeps the old
// spelling, the source index 2 and the cleared flag. A different name is stored, sets the flag and
// puts the index back to -1.
TEST_F(LoadObjectFiles, TheMediaNameInOtherCaseDoesNothingANewOneResetsTheFilterData) {
  Open(Object(1, Sec, Sec));
  TForm_LumaVISOObjectLoadObjectCommandEditor* f = Form();
  ASSERT_NE(f->New_StreamingMediaData, nullptr);
  f->New_StreamingMediaData->SetSourceName(QStringLiteral("/media/Clip.mp4"));
  f->New_StreamingMediaData->SetSourceIndex(2);
  f->StreamingMediaFile_UpdateConfig = false;
  Show();
  Type(f->Edit_StreamingMedia_File, QStringLiteral("/media/clip.MP4"));
  EXPECT_FALSE(f->StreamingMediaFile_UpdateConfig);
  EXPECT_EQ(f->New_StreamingMediaData->SourceName(), QStringLiteral("/media/Clip.mp4"));
  EXPECT_EQ(f->New_StreamingMediaData->SourceIndex(), 2);
  Type(f->Edit_StreamingMedia_File, QStringLiteral("/media/other.mp4"));
  EXPECT_TRUE(f->StreamingMediaFile_UpdateConfig);
  EXPECT_EQ(f->New_StreamingMediaData->SourceName(), QStringLiteral("/media/other.mp4"));
  EXPECT_EQ(f->New_StreamingMediaData->SourceIndex(), -1);
  // A clip that exists is inspected at once: the stream list names its video.
  const QString clip = Dir + QStringLiteral("/clip.webm");
  // Makes a real clip of ten frames, 64x48, for the part that inspects a file. If the pipeline
  // cannot run, the test is reported as skipped at this point; the checks above have run by then.
  if (!lvtest::RunPipeline(QStringLiteral("videotestsrc num-buffers=10 ! video/x-raw,width=64,height=48,framerate=25/1 ! "
                                          "vp8enc deadline=1 ! webmmux ! filesink location=") +
                           clip))
    GTEST_SKIP() << "no VP8 encoder to make the clip with";
  f->New_StreamingMediaData->SetVideoSourceIndex(0);
  Type(f->Edit_StreamingMedia_File, clip);
  QStringList video;
  f->New_StreamingMediaData->PopulateStringsWithVideoStreamInfos(video);
  ASSERT_EQ(video.size(), 1) << video.join(QLatin1Char('|')).toStdString();
  TQMT_MediaStreamInfos* infos = f->New_StreamingMediaData->VideoSourceStreamInfos();
  ASSERT_NE(infos, nullptr);
  // The rectangle is given by its edges, so the width is Right minus Left: the 64 the clip was
  // made with.
  EXPECT_EQ(infos->VideoRect().Right - infos->VideoRect().Left, 64);
}

// "A" writes a video's own size into the maximum-size edits; a picture keeps them. The picture's
// compression box reaches the command under its own name.
TEST_F(LoadObjectFiles, TheAButtonTakesTheVideosSizeAndCompressionReachesTheCommand) {
  auto* c = Object(1, Sec, Sec);
  Open(c);
  TForm_LumaVISOObjectLoadObjectCommandEditor* f = Form();
  UserClick(f->CheckBox_ImageTexture_Compressed);
  EXPECT_TRUE(f->New_ImageData[0].UseTextureCompression);
  UndoOwner.Steps.clear();
  EXPECT_TRUE(Editor()->TransferToCommands());
  EXPECT_TRUE(c->Slot(0)->UseTextureCompression);
  EXPECT_TRUE(UndoOwner.Steps.join(QLatin1Char('|')).contains(QStringLiteral("ImageUseCompression[..]")));

  const QString clip = Dir + QStringLiteral("/a.webm");
  if (!lvtest::RunPipeline(QStringLiteral("videotestsrc num-buffers=10 ! video/x-raw,width=64,height=48,framerate=25/1 ! "
                                          "vp8enc deadline=1 ! webmmux ! filesink location=") +
                           clip))
    GTEST_SKIP() << "no VP8 encoder to make the clip with";
  f->New_StreamingMediaData->SetVideoSourceIndex(0);
  Type(f->Edit_StreamingMedia_File, clip);
  struct Case {
    const char* Name;
    bool Video;
    const char* Want;
  };
  // The picture row comes first and must leave 100 in the edit. The video row runs last, so the 48
  // checked after the loop is the height it wrote.
  for (const Case& k : {Case{"a picture keeps the edits", false, "100"}, Case{"a video takes its size", true, "64"}}) {
    SCOPED_TRACE(k.Name);
    f->New_ImageData[0].VideoPlayback = k.Video;
    f->MouseUpDownEdit_MaxImageWidth->setText(QStringLiteral("100"));
    // click() does not move the focus itself. If the edit has lost it afterwards, the button's
    // handler took it away, and the edit cannot write its old text back over the new size.
    GiveFocus(f->MouseUpDownEdit_MaxImageWidth);
    f->SpeedButton_SetImageSize->click();
    EXPECT_EQ(f->MouseUpDownEdit_MaxImageWidth->text(), QString::fromLatin1(k.Want));
    EXPECT_FALSE(f->MouseUpDownEdit_MaxImageWidth->hasFocus()) << "the edit is left";
  }
  EXPECT_EQ(f->MouseUpDownEdit_MaxImageHeight->text(), QStringLiteral("48"));
}

}  // namespace

namespace {

using namespace edtest;

// The page choice outlives the closing of the editor. The first opening shows the first pages,
// then three pages are turned, OK closes the editor, and the second opening on the same command
// must come back to them.
TEST_F(LoadObjectTextures, TheFirstOpeningShowsBasicsTheSecondThePagesUsedLast) {
  auto* c = Object(1, Sec, Sec);
  Open(c);
  TForm_LumaVISOObjectLoadObjectCommandEditor* f = Form();
  EXPECT_EQ(f->PageControl_Editor->currentWidget(), f->TabSheet_Basic);
  EXPECT_EQ(f->PageControl_Textures->currentIndex(), 0);
  EXPECT_EQ(f->PageControl_ShaderSettings->currentIndex(), 0);
  EXPECT_EQ(f->PageControl_streamingMEDIA_Settings->currentIndex(), 0);
  f->PageControl_Editor->setCurrentWidget(f->TabSheet_Textures);
  f->PageControl_Textures->setCurrentIndex(2);
  f->PageControl_ShaderSettings->setCurrentIndex(1);
  QTest::mouseClick(f->scButton_OK, Qt::LeftButton);
  Open(c);
  EXPECT_EQ(f->PageControl_Editor->currentWidget(), f->TabSheet_Textures);
  EXPECT_EQ(f->PageControl_Textures->currentIndex(), 2);
  // The shared mask controls follow the remembered mask page.
  EXPECT_EQ(f->MaskStage, 2);
  EXPECT_TRUE(f->TabSheet_LoadImage_Mask_2->isAncestorOf(f->Edit_Maskfile));
  EXPECT_EQ(f->PageControl_ShaderSettings->currentIndex(), 1);
}

}  // namespace

namespace {

using namespace edtest;

TEST(LoadObjectShaderStatus, EachCompileStateHasItsLineAndCaption) {
  struct Case {
    // A result code in the HRESULT sense: E_PENDING while compiling, other negative values for
    // failure, 0 or above for success. That is why 1 is expected to read "OK" just like 0.
    int32_t Result, ParserErrors;
    bool Default;
    Qt::GlobalColor Colour;
    const char* Text;
    const char* Caption;
  };
  // Parser errors turn a successful result into an error, as the third row shows with result 0 and
  // two errors. Default changes just the caption of the two good rows, between "default" and
  // "user".
  const Case cases[] = {
      {E_PENDING, 0, false, Qt::yellow, "Pending / Compiling...", "Shader (Pending..)"},
      {-5, 0, false, Qt::red, "ERROR: Compilation failed", "Shader (ERROR)"},
      {0, 2, false, Qt::red, "ERROR: Parsing failed", "Shader (ERROR)"},
      {0, 0, true, Qt::darkGreen, "OK", "Shader (default)"},
      {1, 0, false, Qt::darkGreen, "OK", "Shader (user)"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.Text);
    const TLoadObjectShaderStatus s = LoadObjectShaderTechniqueStatus(k.Result, k.ParserErrors, k.Default);
    EXPECT_EQ(s.Colour, k.Colour);
    EXPECT_EQ(s.Text, QString::fromLatin1(k.Text));
    EXPECT_EQ(s.Caption, QString::fromLatin1(k.Caption));
  }
}

TEST(LoadObjectShaderStatus, TheVariablesMemoShowsBaseValuesAndDefines) {
  TQMT_ShaderVarDescriptionsOfTechnique d;
  const auto var = [&](const char* Name, const char* WithDefine, TQMT_ShaderVarType Type) {
    TQMT_ShaderVarDescr v;
    v.Name = QString::fromLatin1(Name);
    v.NameWithDefine = QString::fromLatin1(WithDefine);
    v.Description = QStringLiteral("d");
    v.VarType = Type;
    d.Items.push_back(v);
  };
  var("SV[1]", "SV[1]", svtVector);
  var("SV[2]", "Tint", svtColor);
  var("SV[3]", "sv[3]", svtVector);
  // One base value per variable, found by its index. Components equal to 0 are left out, so (0.5,
  // 0, 0, 1) shows X and W alone and an all-zero value shows no Base part. Colours use the letters
  // R, G, B and A instead of X, Y, Z and W.
  const TQMT_Value4 bases[] = {{0.5f, 0, 0, 1}, {1, 1, 1, 1}, {0, 0, 0, 0}};
  const QString text = LoadObjectShaderVariablesText(d, [&](int32_t I) { return bases[I]; });
  // A define is listed when it differs from the variable's own name by more than case: "Tint"
  // appears, "sv[3]" for SV[3] does not.
  EXPECT_EQ(text, QStringLiteral("SV[1]: d  [Base: X:0.5 W:1.0]\n"
                                 "SV[2]: d  [Base: R:1.0 G:1.0 B:1.0 A:1.0]\n"
                                 "SV[3]: d\n"
                                 "\n"
                                 "SV defines:\n"
                                 "SV[2] = Tint"));
}

// The status memo lists every pass with its functions' compile results; a pass whose data do not
// match its functions says so instead.
TEST(LoadObjectShaderStatus, TheStatusMemoListsEachPassWithItsFunctionsResults) {
  TQMT_D3D12_ShaderData vs, ps;
  vs.ShaderCompilationResult = 0;
  ps.ShaderCompilationResult = E_FAIL;
  ps.ShaderCompilationMessage = QStringLiteral("line 3: unknown type");
  // Takes the kind first for readable calls; the settings struct is filled in its own order of
  // target, name and kind.
  const auto fn = [](TQMT_D3D12_ShaderFunctionType Kind, const char* Target, const char* Name) {
    return TQMT_D3D12_Shader_Technique_Pass_ShaderFunctionSettings{QString::fromLatin1(Target), QString::fromLatin1(Name), Kind};
  };
  TLoadObjectShaderPassView first;
  first.Data.PassNr = 0;
  first.Data.PassName = QStringLiteral("Main");
  first.Data.ShaderPassFunctions = {fn(sft_VertexShader, "vs_6_0", "VSMain"), fn(sft_NULL, "", ""),
                                    fn(sft_PixelShader, "ps_6_0", "PSMain"), fn(sft_GeometryShader, "gs_6_0", "GSMain")};
  // Runs parallel to the functions of the pass: entry i is the result of function i. The pointers
  // refer to the local vs and ps, which outlive the call.
  first.ShaderData = {&vs, &vs, &ps, nullptr};  // the empty kind and the missing data are left out
  TLoadObjectShaderPassView second;
  second.Data.PassNr = 1;
  second.Data.PassName = QStringLiteral("Blur");
  second.Data.ShaderPassFunctions = {fn(sft_PixelShader, "ps_6_0", "PSBlur")};
  // Each pass ends with an empty entry. The second pass has one function but no data, so the
  // counts 0 and 1 differ and a single error entry stands in place of its functions. The message
  // follows its result only for the failed pixel shader.
  const QStringList want = {QStringLiteral("Pass[0]: Main"),
                            QStringLiteral("  sft_VertexShader = vs_6_0  VSMain"),
                            QStringLiteral("    OK"),
                            QStringLiteral("  sft_PixelShader = ps_6_0  PSMain"),
                            QStringLiteral("    ") + HResultToText(int32_t(E_FAIL)),
                            QStringLiteral("    Message: line 3: unknown type"),
                            QString(),
                            QStringLiteral("Pass[1]: Blur"),
                            QStringLiteral("  ERROR: PassShaderDataCount(0) <> ShaderFunctionsCount(1)"),
                            QString()};
  EXPECT_EQ(LoadObjectShaderPassLines({first, second}), want);
  EXPECT_TRUE(LoadObjectShaderPassLines({}).isEmpty());
}

// For tests with a live shader manager. Each test makes its own in Manager, which other code then
// finds through ProcessShaderManager.
class LoadObjectShaderPage : public LoadObjectTextures {
 protected:
  void TearDown() override {
    // The editor is closed while the manager still exists, then the manager goes, then the base.
    // In another order an open form could still ask a manager that is gone.
    CustomCommandEditor_CloseActive();
    Manager.reset();
    LoadObjectTextures::TearDown();
  }
  std::unique_ptr<TQMT_D3D12_Shader_Manager> Manager;
};

TEST_F(LoadObjectShaderPage, AnEmptyFileNameShowsNotFoundAndTheCounterIsCheckedEvery500ms) {
  // A manager without a device: its counter and lock are all this needs.
  Manager = std::make_unique<TQMT_D3D12_Shader_Manager>(nullptr);
  // Constructing the manager is enough to make it the process's manager. The form looks it up
  // there, so nothing has to be handed to it.
  ASSERT_EQ(ProcessShaderManager(), Manager.get());
  Open(Object(1, Sec, Sec));
  TForm_LumaVISOObjectLoadObjectCommandEditor* f = Form();
  f->New_ShaderFile.clear();
  f->ComboBox_ShaderTechniqueToUse->addItem(QStringLiteral("stale"));
  f->FormActivate(f);  // coming back to the dialog forces the next check
  // The second argument is the time in milliseconds, so the test sets the clock itself and need
  // not wait. This first check at 1000 is the one the later times are measured from.
  f->IdleAction(nullptr, 1000);
  EXPECT_EQ(f->Label_EffectAction->text(), QStringLiteral("ERROR"));
  EXPECT_EQ(f->PageControl_Editor->tabText(f->PageControl_Editor->indexOf(f->TabSheet_ShaderRendering)),
            QStringLiteral("Shader (Error!)"));
  EXPECT_EQ(f->Memo_EffectErrorMessage->toPlainText(), QStringLiteral("\n NOT FOUND!"));
  EXPECT_EQ(f->ComboBox_ShaderTechniqueToUse->count(), 0);
  EXPECT_EQ(f->FmShaderChangedTAG, Manager->ChangedTAG());
  // A counter change shows at the first check 500 ms after the last one, not before.
  f->Label_EffectAction->setText(QStringLiteral("seen"));
  Manager->IncChangedTAG();
  // 1400 is 400 ms after the last check, too early although the counter has moved. 1501 is past
  // the 500 ms and shows the change. At 3000 the time has also passed, but the counter stands
  // still and the marker stays.
  f->IdleAction(nullptr, 1400);
  EXPECT_EQ(f->Label_EffectAction->text(), QStringLiteral("seen"));
  f->IdleAction(nullptr, 1501);
  EXPECT_EQ(f->Label_EffectAction->text(), QStringLiteral("ERROR"));
  // The lists of an unchanged counter are left alone.
  f->Label_EffectAction->setText(QStringLiteral("seen"));
  f->IdleAction(nullptr, 3000);
  EXPECT_EQ(f->Label_EffectAction->text(), QStringLiteral("seen"));
}

// The page takes the manager's lock as a reader, as every caller but the manager itself does:
// another reader holding it (a draw, another editor) never makes the page wait out its 10 s.
TEST_F(LoadObjectShaderPage, AnotherReaderOfTheManagersLockDoesNotHoldThePageBack) {
  Manager = std::make_unique<TQMT_D3D12_Shader_Manager>(nullptr);
  Open(Object(1, Sec, Sec));
  TForm_LumaVISOObjectLoadObjectCommandEditor* f = Form();
  f->New_ShaderFile.clear();
  // held reports that the other thread has its lock, done tells it to let go. Together they make
  // sure that the redraw happens while the lock is held, without relying on timing.
  std::promise<void> held, done;
  bool locked = false;
  std::thread reader([&] {
    locked = Manager->Lock(0xFFFFFFFF);
    held.set_value();
    done.get_future().wait();
    if (locked) Manager->Unlock();
  });
  held.get_future().wait();
  EXPECT_TRUE(locked) << "the reader got no lock";
  lvtest::TLogCapture log;
  // Without a moved counter the redraw would have no reason to ask the manager, and the test would
  // pass without touching the lock.
  Manager->IncChangedTAG();
  Show();
  done.set_value();
  reader.join();
  EXPECT_FALSE(log.Contains(QStringLiteral("the shader manager stayed locked"))) << log.Texts().join(QLatin1Char('|')).toStdString();
  EXPECT_EQ(f->FmShaderChangedTAG, Manager->ChangedTAG());
}

// A writer holding the manager's lock past the page's wait (a long compile): the page logs that
// the manager stayed locked, shows no file list and goes on to the file's techniques once the
// writer is gone; with the lock free the list shows the file again.
TEST_F(LoadObjectShaderPage, AWriterHoldingTheManagersLockPastTheWaitLeavesTheListEmptyAndLogged) {
  Manager = std::make_unique<TQMT_D3D12_Shader_Manager>(nullptr);
  const QString fx = Dir + QStringLiteral("/held.orvfx");
  {
    QFile file(fx);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("technique First\n pass A\n  PixelShader = compile ps_6_0 PSMain();\n}\n");
  }
  Open(Object(1, Sec, Sec));
  TForm_LumaVISOObjectLoadObjectCommandEditor* f = Form();
  f->New_ShaderFile = fx;
  f->New_ShaderTechnique.clear();
  f->UpdateShaderData();  // the manager lists the file from now on
  const QString stayed = QStringLiteral("the shader manager stayed locked");
  // Created before the writer starts, because the writer itself watches this log to learn when the
  // page has given up.
  lvtest::TLogCapture log;
  std::promise<void> held;
  bool locked = false, released = false;
  // The writer lets go once the page gave up on it (the page then waits for the file without limit).
  std::thread writer([&] {
    locked = Manager->LockForWriting(0xFFFFFFFF);
    held.set_value();
    // The condition also stores its result in released. The loop ends when the message has
    // appeared or after 60 seconds, so a page that never logs it makes the test fail instead of
    // hang.
    for (QDeadlineTimer d(60000); !(released = log.Contains(stayed)) && !d.hasExpired();)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (locked) Manager->UnlockFromWriting();
  });
  held.get_future().wait();
  // Runs while the writer has the lock. The attempt for the file list times out and logs, which
  // releases the writer, and the later step for the techniques can then go through.
  f->UpdateShaderData();
  // The plain bools are written by the writer thread, so they may be read here only after the
  // join.
  writer.join();
  EXPECT_TRUE(locked) << "the writer got no lock";
  EXPECT_TRUE(released) << "the page never gave up on the lock; the log: " << log.Texts().join(QLatin1Char('|')).toStdString();
  EXPECT_EQ(log.Count(stayed), 1);
  // The list has no entries, but its edit field still shows the wanted file name. The user's
  // choice is not lost when the list cannot be filled.
  EXPECT_EQ(f->ComboBox_Shaderfile->count(), 0);
  EXPECT_EQ(f->ComboBox_Shaderfile->currentText(), fx);
  ASSERT_EQ(f->ComboBox_ShaderTechniqueToUse->count(), 1);
  EXPECT_EQ(f->New_ShaderTechnique, QStringLiteral("First"));

  f->UpdateShaderData();
  ASSERT_EQ(f->ComboBox_Shaderfile->count(), 1);
  EXPECT_TRUE(f->ComboBox_Shaderfile->itemText(0).endsWith(QStringLiteral("held.orvfx"))) << f->ComboBox_Shaderfile->itemText(0).toStdString();
  // Still one message in all: the second update found the lock free and added none.
  EXPECT_EQ(log.Count(stayed), 1);
}

// The display reads the shader state again when the counter moved or the lists do not show the
// edit copy, and leaves it alone otherwise.
TEST_F(LoadObjectShaderPage, TheDisplayShowsTheShaderWhenTheCounterMovedOrTheListsDiffer) {
  Manager = std::make_unique<TQMT_D3D12_Shader_Manager>(nullptr);
  Open(Object(1, Sec, Sec));
  TForm_LumaVISOObjectLoadObjectCommandEditor* f = Form();
  f->New_ShaderFile.clear();
  f->New_ShaderTechnique.clear();
  // Brings counter and lists into step first. The row "nothing changed" needs this, as it expects
  // the redraw to leave the label alone.
  Show();
  ASSERT_EQ(f->FmShaderChangedTAG, Manager->ChangedTAG());
  struct Case {
    const char* Name;
    std::function<void()> Change;
    bool Shown;
  };
  const Case cases[] = {
      {"nothing changed", [] {}, false},
      {"the counter moved", [&] { Manager->IncChangedTAG(); }, true},
      {"the file list shows another name",
       [f] {
         // Signals are blocked so that the list shows another text while the edit copy stays as it
         // was. With signals on, a handler could carry the text into the copy and the two would
         // agree again.
         const QSignalBlocker block(f->ComboBox_Shaderfile);
         f->ComboBox_Shaderfile->setEditText(QStringLiteral("/other.orvfx"));
       },
       true},
      {"the technique list shows another name",
       [f] {
         const QSignalBlocker block(f->ComboBox_ShaderTechniqueToUse);
         f->ComboBox_ShaderTechniqueToUse->setEditText(QStringLiteral("Other"));
       },
       true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.Name);
    f->Label_EffectAction->setText(QStringLiteral("seen"));
    k.Change();
    Show();
    // The file name is empty, so a state that was read again shows as "ERROR", while "seen" means
    // it was left alone. Each redraw also restores the lists, which puts the next row back at a
    // clean start.
    EXPECT_EQ(f->Label_EffectAction->text(), k.Shown ? QStringLiteral("ERROR") : QStringLiteral("seen"));
    EXPECT_EQ(f->FmShaderChangedTAG, Manager->ChangedTAG());
    EXPECT_EQ(f->ComboBox_Shaderfile->currentText(), QString());
    EXPECT_EQ(f->ComboBox_ShaderTechniqueToUse->currentText(), QString());
  }
}

// The file has two techniques, First and Second. A stored name that is not among them is replaced
// by the first, while one that differs just in case is kept with its own spelling.
TEST_F(LoadObjectShaderPage, ATechniqueTheFileLacksBecomesItsFirstAndAPendingCompileShows) {
  Manager = std::make_unique<TQMT_D3D12_Shader_Manager>(nullptr);
  const QString fx = Dir + QStringLiteral("/two.orvfx");
  {
    QFile file(fx);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The inner scope closes the file before the editor reads it, so the text is on disk and not
    // in the QFile's buffer.
    file.write("technique First\n pass A\n  PixelShader = compile ps_6_0 PSMain();\n}\n"
               "technique Second\n pass A\n  PixelShader = compile ps_6_0 PSMain();\n}\n");
  }
  Open(Object(1, Sec, Sec));
  TForm_LumaVISOObjectLoadObjectCommandEditor* f = Form();
  f->New_ShaderFile = fx;
  struct Case {
    const char* Technique;
    const char* Want;
  };
  // The list's look-up ignores case: "second" is kept as it stands.
  for (const Case& k : {Case{"nope", "First"}, Case{"second", "second"}}) {
    SCOPED_TRACE(k.Technique);
    f->New_ShaderTechnique = QString::fromLatin1(k.Technique);
    f->UpdateShaderData();
    ASSERT_EQ(f->ComboBox_ShaderTechniqueToUse->count(), 2);
    EXPECT_EQ(f->ComboBox_ShaderTechniqueToUse->itemText(1), QStringLiteral("Second"));
    EXPECT_EQ(f->New_ShaderTechnique, QString::fromLatin1(k.Want));
    // Compared as a string_view because both sides are C strings, and a bare == would compare
    // their addresses. The pending state is checked for this row alone.
    if (k.Technique == std::string_view("nope")) {
      // A manager without a device never compiles: the technique stays pending, the dialog
      // waits its bounded time and shows so.
      EXPECT_EQ(f->Label_EffectAction->text(), QStringLiteral("Pending / Compiling..."));
      EXPECT_EQ(f->PageControl_Editor->tabText(f->PageControl_Editor->indexOf(f->TabSheet_ShaderRendering)),
                QStringLiteral("Shader (Pending..)"));
    }
  }
}

}  // namespace
