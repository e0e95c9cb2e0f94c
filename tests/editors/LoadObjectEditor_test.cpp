// The load-object editor: an open and OK without an edit leaves every project section as it
// was (the copy once forced a 3D mesh on 2D-texture texts and cut long preloads to 32 bits);
// each group reaches the selected commands under its own undo name, an edited relative 0 never
// becomes a link to the edited object, and a missing picture asks nothing inside the transfer.

#include "CommandEditorsTestSupport.h"

#include "editors/LumaVISO_LoadObjectCommandEditor.h"
#include "visual_tracks/LumaVISO_ModifierLoadObjectCommand.h"
#include "media_types/QMT_StreamingMEDIA_BaseClasses_DataObject.h"
#include "core/Datei_SectionItem.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include "ui/QMT_Components.h"
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QSpinBox>
#include <QTabWidget>

namespace {

using namespace edtest;

// Answers each lookup of a missing file with false and counts it. A test can then show that a
// transfer never asked, rather than that it asked and was refused.
struct TQuestionCounter final : IVisualTracksPictureFiles {
  int32_t Questions = 0;
  bool ResolveMissingFile(QString&) override {
    ++Questions;
    return false;
  }
};

// Stands in for the device layer. Every address counts as having a device, and Shown is reported
// as the loaded command whatever address is asked for. ForceUpdate is logged as "address:reload",
// so "2:1" means address 2 with a reload and "2:0" address 2 without one.
struct TDeviceRecorder final : IVisualTracksObjectDevices {
  const TCustomCommand* Shown = nullptr;
  QStringList Updates;
  bool HasDevice(int32_t) override { return true; }
  const TCustomCommand* ActualLoadObjectCommand(int32_t) override { return Shown; }
  void ForceUpdate(int32_t A, bool Reload) override { Updates << QStringLiteral("%1:%2").arg(A).arg(Reload); }
};

class LoadObjectEditor : public EditorStore {
 protected:
  TLumaVISOObjectLoadObjectCommandEditor* Editor() { return ObjectLoadObjectCommandEditor(); }
  TForm_LumaVISOObjectLoadObjectCommandEditor* Form() { return Editor()->Form(); }
  // ASSERT_TRUE returns only from this helper. After a failed Execute the calling test is marked
  // failed but still runs its next lines.
  void Open(TLumaVISOObjectLoadObjectCommand* C) { ASSERT_TRUE(Editor()->Execute(C)); }
  // Writes the command as a project section and returns the raw bytes, so two calls can be
  // compared for any difference in what is stored. The counter gives each call its own file name,
  // and a later call does not write over an earlier one.
  QByteArray Section(TLumaVISOObjectLoadObjectCommand* C) {
    const QString path = Write([&](TSectionItemDatei& d) { C->WriteData(d, QStringLiteral("Cmd")); },
                               QStringLiteral("s%1.txt").arg(++FFiles));
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return f.readAll();
  }
  // Joins the recorded undo names with "|". Tests look for a name with contains(), so a match may
  // also be just a part of one longer step name.
  QString Steps() const { return UndoOwner.Steps.join(QLatin1Char('|')); }
  int32_t FFiles = 0;
};

TEST_F(LoadObjectEditor, OpenAndOkWithoutAnEditChangesNoSection) {
  struct Kind {
    const char* Name;
    std::function<void(TLumaVISOObjectLoadObjectCommand*)> Set;
  };
  // Each row puts the command into a state that the form has to carry through its own copy
  // unchanged. "picture" changes nothing and covers the command as created.
  const Kind kinds[] = {
      {"picture", [](TLumaVISOObjectLoadObjectCommand*) {}},
      {"video", [](TLumaVISOObjectLoadObjectCommand* c) { c->SetVideoPlayback(0, true); }},
      {"2D text",
       [](TLumaVISOObjectLoadObjectCommand* c) {
         c->SetLayoutType(lvltText);
         c->FSurfaceFontType = sft2DTexture;
         c->FSurfaceFont_Text = QStringLiteral("Hello");
       }},
      {"300 s preload", [](TLumaVISOObjectLoadObjectCommand* c) { c->SetPreloadTime(300 * Sec); }},
      {"touch from outside", [](TLumaVISOObjectLoadObjectCommand* c) { c->FImageTouchFromOutside = true; }},
  };
  int32_t address = 1;
  for (const Kind& k : kinds) {
    SCOPED_TRACE(k.Name);
    TLumaVISOObjectLoadObjectCommand* c = Object(address++, 400 * Sec, 10 * Sec);
    // The state is set before the first Section call, so it belongs to the expected bytes, and any
    // later difference comes from the editor.
    Edit([&] { k.Set(c); });
    const QByteArray before = Section(c);
    UndoOwner.Steps.clear();
    Open(c);
    // The transfer runs twice, once directly and once through OK. The direct call must report
    // false, meaning nothing changed, and after both the section must be byte for byte the same
    // with no undo step recorded.
    EXPECT_FALSE(Editor()->TransferToCommands());
    QTest::mouseClick(Form()->scButton_OK, Qt::LeftButton);
    EXPECT_EQ(Section(c), before);
    EXPECT_TRUE(UndoOwner.Steps.isEmpty()) << Steps().toStdString();
  }
}

TEST_F(LoadObjectEditor, EveryBoxTickedOverEqualCommandsChangesNothing) {
  auto* a = Object(2, Sec, Sec);
  auto* b = Object(3, Sec, Sec);
  Select({a, b});
  UndoOwner.Steps.clear();
  Open(a);
  // Boxes are found by their name prefix, so a new all-selected box is covered as soon as it
  // follows the naming. Those ending in _Absolute are skipped, while the _Relative box of the
  // texture address is ticked.
  for (QCheckBox* box : Form()->findChildren<QCheckBox*>())
    if (box->objectName().startsWith(QStringLiteral("CheckBox_Selected_")) && !box->objectName().endsWith(QStringLiteral("_Absolute")))
      Tick(box, true);
  // A ticked box only allows a group to reach the selection. With equal commands there is no value
  // to change, so the transfer must report false.
  EXPECT_FALSE(Editor()->TransferToCommands()) << Steps().toStdString();
  QTest::mouseClick(Form()->scButton_OK, Qt::LeftButton);
}

TEST_F(LoadObjectEditor, TextureFromAnotherObjectKeepsTheTargetOrTheOffset) {
  struct Case {
    bool Absolute;
    int32_t Edited, OtherBefore;
    int32_t WantEdited, WantOther;
    const char* Step;
  };
  // The edited object sits at address 5 and the other at 8. Absolute keeps the target: 5 + 2 = 7,
  // which from 8 is offset -1. Relative copies the offset 2, so the other one points to 10. In the
  // last row plain arithmetic would give 5 + 0 - 8 = -3, a link to the edited object itself, and 0
  // is expected instead.
  const Case cases[] = {
      {true, 2, 0, 2, -1, "Image.Texture from another Object: Address-Abs[-1][0]"},
      {false, 2, 0, 2, 2, "Image.Texture from another Object: Address-Rel[2][0]"},
      // An edited 0 means "none" for everybody.
      {true, 0, 1, 0, 0, "Image.Texture from another Object: Address-Abs[0][0]"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.Step);
    auto* a = Object(5, Sec, Sec);
    auto* b = Object(8, Sec, Sec);
    // The edited command holds its value already, so the step is named by the other's change.
    Edit([&] {
      a->Slot(0)->TextureFromAnotherObject_Address = k.Edited;
      b->Slot(0)->TextureFromAnotherObject_Address = k.OtherBefore;
    });
    Select({a, b});
    UndoOwner.Steps.clear();
    Open(a);
    // Exactly one of the two boxes is ticked per row, as each gives the same edited number a
    // different meaning for the other command.
    Tick(k.Absolute ? Form()->CheckBox_Selected_ImageTex_FromAnotherObject_Absolute
                    : Form()->CheckBox_Selected_ImageTex_FromAnotherObject_Relative,
         true);
    Form()->SpinEdit_ImageTex_FromAnotherObject_Address->setValue(k.Edited);
    Editor()->TransferToCommands();
    EXPECT_EQ(a->Slot(0)->TextureFromAnotherObject_Address, k.WantEdited);
    EXPECT_EQ(b->Slot(0)->TextureFromAnotherObject_Address, k.WantOther);
    // The first bracket of the step name holds the offset the other command receives, not the
    // edited one: -1 in the first row, though 2 was edited. A row whose other command needs no
    // change would have no such step to look for.
    if (k.OtherBefore != k.WantOther) EXPECT_TRUE(Steps().contains(QString::fromLatin1(k.Step))) << Steps().toStdString();
    QTest::mouseClick(Form()->scButton_OK, Qt::LeftButton);
    // Drops this row's selection, so that the next row starts with its own pair only.
    Edit([&] { Store->UnSelectAll(); });
  }
}

TEST_F(LoadObjectEditor, GroupsNameTheirStepsAndReachOnlyLoadObjects) {
  auto* a = Object(2, Sec, Sec);
  auto* b = Object(3, Sec, Sec);
  // The flag starts as true so that the single click on the scaling box below has to turn it off.
  // A transfer that ignored the click would leave it true.
  Edit([&] { a->FImageTouchFromOutside = true; });
  Select({a, b});
  Open(a);
  Tick(Form()->CheckBox_Selected_ImageScaling, true);
  Tick(Form()->CheckBox_Selected_MultiheadVisibility, true);
  Form()->CheckBox_lumaVISO_ScaleNewObjects_BIG->click();
  // Some values are set straight in the form's New_ fields instead of through a control. The
  // transfer reads these fields, so this stands for an edit already taken over by the form.
  Form()->New_MultiheadVisibility = mvLeftEye;
  Form()->New_SurfaceFont_TextSourceFileNameURL = QStringLiteral("http://abc");  // 10 characters
  Form()->CheckBox_Stereo3D_SwapEye_Mask1->setChecked(true);
  Form()->New_ShaderMaskCount = 3;
  // Setting New_ShaderMaskCount alone does not bring the mask pages in line with it; this call has
  // to follow each change of the count.
  Form()->Adjust_ShaderMasks_PagesCount();
  EXPECT_TRUE(Editor()->TransferToCommands());
  // One step per edit, named by its first change.
  EXPECT_TRUE(Steps().contains(QStringLiteral("MultiheadVisibility[Left eye]"))) << Steps().toStdString();
  EXPECT_EQ(a->FSurfaceFont_TextSourceFileNameURL, QStringLiteral("http://abc"));
  EXPECT_TRUE(a->GetStereo3DSwappedEyes(1));
  EXPECT_FALSE(a->FImageTouchFromOutside);
  EXPECT_EQ(b->FMultiheadVisibility, mvLeftEye);
  EXPECT_EQ(a->GetShaderMaskCount(), 3);
  // The edited command takes every edit, with or without a ticked box. The other takes only ticked
  // groups: it got the left-eye visibility above, but keeps its 0 masks.
  EXPECT_EQ(b->GetShaderMaskCount(), 0) << "its box is not ticked";
  // The editor stays open for a second transfer, now with a text just one character longer (11
  // instead of 10). It must be seen as a new value compared with what the first transfer wrote.
  Form()->New_SurfaceFont_TextSourceFileNameURL = QStringLiteral("http://abcd");
  Editor()->TransferToCommands();
  EXPECT_EQ(a->FSurfaceFont_TextSourceFileNameURL, QStringLiteral("http://abcd"));
}

TEST_F(LoadObjectEditor, ACommandOfAnotherClassGetsOnlyTheBaseFields) {
  auto* a = Object(2, Sec, Sec);
  // The selection mixes two command classes. The comment belongs to both, while the scaling flag
  // is checked only on the load-object command, so the transfer has to sort out per group which
  // commands can take it.
  auto* m = Make<TLumaVISOModifierLoadObjectCommand>(4, Sec, Sec);
  Select({a, m});
  Open(a);
  Tick(Form()->CheckBox_Selected_Comment, true);
  Tick(Form()->CheckBox_Selected_ImageScaling, true);
  Form()->Comment = QStringLiteral("both");
  Form()->CheckBox_lumaVISO_ScaleNewObjects_BIG->click();
  EXPECT_TRUE(Editor()->TransferToCommands());
  EXPECT_EQ(m->Comment(), QStringLiteral("both"));
  EXPECT_TRUE(a->FImageTouchFromOutside);
  QTest::mouseClick(Form()->scButton_OK, Qt::LeftButton);
}

TEST_F(LoadObjectEditor, BaseAspectRatioWithinToleranceOrNoNumberWritesNothing) {
  struct Case {
    const char* Text;
    float Want;
  };
  // The stored ratio is 1.0. An input of 1.00005 is off by 0.00005 and is dropped, 1.0002 is off
  // by 0.0002 and is written, so the tolerance lies between the two. Text that is no number leaves
  // the stored ratio alone.
  const Case cases[] = {{"1.00005", 1.0f}, {"1.0002", 1.0002f}, {"abc", 1.0f}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.Text);
    auto* a = Object(2, Sec, Sec);
    Edit([&] { a->SetImageWorldAspectRatio(1.0f); });
    Open(a);
    Form()->MouseUpDownEdit_ImageWorldAspectRatio->setText(QString::fromLatin1(k.Text));
    Editor()->TransferToCommands();
    EXPECT_FLOAT_EQ(a->FImageWorldAspectRatio, k.Want);
    QTest::mouseClick(Form()->scButton_OK, Qt::LeftButton);
  }
}

TEST_F(LoadObjectEditor, LongPreloadAndNegativeFadeInSurviveTheCopy) {
  auto* a = Object(2, 400 * Sec, Sec, 300 * Sec);
  // The product is -50000000, yet both the form's copy and the command after the transfer are
  // expected to hold -10000. A negative fade-in is thus checked by its settled value, not by the
  // number assigned here.
  Edit([&] { a->StreamingMediaDataObject()->LiveStreamFadeInTime = -5000 * 10000; });
  Open(a);
  EXPECT_EQ(Form()->New_PreloadTime, a->GetPreloadTime());
  EXPECT_EQ(Form()->New_StreamingMediaData->LiveStreamFadeInTime, -10000);
  Editor()->TransferToCommands();
  EXPECT_EQ(a->StreamingMediaDataObject()->LiveStreamFadeInTime, -10000);
  // The preload time has to come back at its full width. If any step of the copy narrowed it, this
  // comparison would show it even though nobody edited the time.
  EXPECT_EQ(a->GetPreloadTime(), 300 * Sec);
}

TEST_F(LoadObjectEditor, AMissingPictureAsksNothingAndStaysStored) {
  TQuestionCounter files;
  // The counter is installed before the editor opens, so questions asked while opening are counted
  // as well as those asked during the transfer.
  SetVisualTracksPictureFiles(&files);
  auto* a = Object(2, Sec, Sec);
  Open(a);
  // The test never creates x.png. The name must still be stored as typed, and the undo step shows
  // only the file name without its folder.
  Form()->New_ImageData[0].ImageInfos.RGBFileName = Dir + QStringLiteral("/x.png");
  EXPECT_TRUE(Editor()->TransferToCommands());
  EXPECT_EQ(a->GetImageFile(0), Dir + QStringLiteral("/x.png"));
  EXPECT_EQ(files.Questions, 0);
  EXPECT_TRUE(Steps().contains(QStringLiteral("Image-Source[x.png]"))) << Steps().toStdString();
  QTest::mouseClick(Form()->scButton_OK, Qt::LeftButton);
  // The counter lives on this test's stack while the registered pointer outlasts it, so it has to
  // be taken back before the test returns. An early return added above would leave a dangling
  // pointer for the tests that follow.
  SetVisualTracksPictureFiles(nullptr);
}

TEST_F(LoadObjectEditor, ListsAndMaskPages) {
  auto* a = Object(2, Sec, Sec);
  Edit([&] {
    a->SetShaderMaskCount(8);
    a->Slot(0)->RenderTarget_TextureFormat = 87;
  });
  Open(a);
  EXPECT_EQ(Form()->New_ShaderMaskCount, 8);
  // Three fixed pages come before the masks: 3 + 8 = 11 here, and 3 + 2 = 5 after the count is
  // lowered. Mask tabs are numbered by page index, so the last of 8 masks reads "Mask[10]". This
  // is an ASSERT because tab 10 is read next.
  ASSERT_EQ(Form()->PageControl_Textures->count(), 11);
  EXPECT_EQ(Form()->PageControl_Textures->tabText(10), QStringLiteral("Mask[10]"));
  EXPECT_EQ(Form()->PageControl_Textures->currentIndex(), 10);
  Form()->New_ShaderMaskCount = 2;
  Form()->Adjust_ShaderMasks_PagesCount();
  EXPECT_EQ(Form()->PageControl_Textures->count(), 5);
  EXPECT_EQ(Form()->ComboBox_Image_Rendertarget_Format->count(), 15);
  // The stored number is a format value, not a list row: 87 is found at row 2, and 0 maps to row
  // 0, the entry marked as default.
  EXPECT_EQ(RenderTargetFormatToItem(87), 2);
  EXPECT_EQ(RenderTargetFormatToItem(0), 0);
  EXPECT_TRUE(Form()->ComboBox_Image_Rendertarget_Format->itemText(0).endsWith(QStringLiteral(" (default)")));
  // A size without a row of its own, here the non-square 512 x 256, gives -1 rather than the
  // nearest row.
  EXPECT_EQ(TextureSizeRowOf(512, 256), -1);
  EXPECT_EQ(TextureSizeRowOf(512, 512), 9);
  // The stored count includes the base level, so the text shows one less: 5 reads "4 mipmaps" and
  // 2 reads "1 mipmap" in the singular. 0 and 1 have texts of their own.
  EXPECT_EQ(MipmapCountText(0), QStringLiteral("ALL / Automatic"));
  EXPECT_EQ(MipmapCountText(1), QStringLiteral("OFF / No mipmaps"));
  EXPECT_EQ(MipmapCountText(2), QStringLiteral("1 mipmap"));
  EXPECT_EQ(MipmapCountText(5), QStringLiteral("4 mipmaps"));
  ASSERT_EQ(Form()->FShaderSubtrackAssignmentSingleTrackSettings_Frames.size(), 20u);
  EXPECT_EQ(Form()->FShaderSubtrackAssignmentSingleTrackSettings_Frames[19]->GroupBox->title(), QStringLiteral("Channel[19]"));
  EXPECT_EQ(Form()->ComboBox_BasicForm->count(), 18);
  QStringList pages;
  for (int32_t i = 0; i < Form()->PageControl_Editor->count(); ++i) pages << Form()->PageControl_Editor->tabText(i);
  EXPECT_EQ(pages, (QStringList{"Comment", "Basics", "Type (Image)", "Textures", "Shader", "streamingMEDIA", "Mesh Processing",
                                "3D-Stereo"}));
  EXPECT_EQ(Form()->windowTitle(), QStringLiteral("Edit [Object: Load-object #0 at address 2]"));
  EXPECT_EQ(Form()->SpinEdit_QuadersPerTexturefieldX->maximum(), 500);
  // The minimum is negative because the address is an offset that may point to an object at a
  // lower address.
  EXPECT_EQ(Form()->SpinEdit_ImageTex_FromAnotherObject_Address->minimum(), -300);
  EXPECT_EQ(Form()->SpinEdit_streaminMEDIA_Loop_NumLoops->maximum(), 1000000);
  EXPECT_EQ(Form()->SpinEdit_VideoMultibufferEngine_BufferTotalLength->singleStep(), 100);
}

TEST_F(LoadObjectEditor, TheAudioStreamAloneIsWrittenAndPushedWithoutAReload) {
  TDeviceRecorder devices;
  auto* a = Object(2, Sec, Sec);
  Edit([&] { a->StreamingMediaDataObject()->SetAudioSourceIndex(0); });
  // The recorder reports the edited command as the one on show, which is the condition for the
  // change to be pushed to the device.
  devices.Shown = a;
  SetVisualTracksObjectDevices(&devices);
  Open(a);
  // The tag serves as the form's mark for changed media. It is set to 0 here so that the check
  // after the transfer can tell whether the audio change alone raised it.
  Form()->ComboBox_streaminMedia_SourceType->setProperty("tag", 0);
  Form()->New_StreamingMediaData->SetAudioSourceIndex(1);
  EXPECT_TRUE(Editor()->TransferToCommands());
  EXPECT_EQ(a->StreamingMediaDataObject()->AudioSourceIndex(), 1);
  EXPECT_TRUE(Steps().contains(QStringLiteral("AudioSourceIndex[1]"))) << Steps().toStdString();
  EXPECT_FALSE(devices.Updates.isEmpty());
  // An update must arrive, but not as "2:1", since that would be a reload at address 2 for a mere
  // change of the audio stream.
  EXPECT_FALSE(devices.Updates.contains(QStringLiteral("2:1"))) << devices.Updates.join(QLatin1Char(',')).toStdString();
  EXPECT_EQ(Form()->ComboBox_streaminMedia_SourceType->property("tag").toInt(), 0) << "media is not marked changed";
  EXPECT_EQ(Form()->New_StreamingMediaData->AudioSourceIndex(), 1) << "the copy is refreshed";
  QTest::mouseClick(Form()->scButton_OK, Qt::LeftButton);
  SetVisualTracksObjectDevices(nullptr);
}

TEST_F(LoadObjectEditor, AdditionalMasksReachOnlyTheMasksASelectedCommandHas) {
  // Without the count, the other command keeps its 1 mask and only mask 0 takes the value 5. With
  // it, the command grows to 3 masks and all of them must hold 5, so the new masks have to exist
  // before the per-mask values are copied.
  for (const bool countToo : {false, true}) {
    SCOPED_TRACE(countToo ? "with the count" : "masks only");
    auto* a = Object(2, Sec, Sec);
    auto* b = Object(3, Sec, Sec);
    Edit([&] {
      a->SetShaderMaskCount(3);
      b->SetShaderMaskCount(1);
      for (int32_t i = 0; i < 3; ++i) a->GetShaderMasksPTR(i)->ImageMipmapCount = 5;
    });
    Select({a, b});
    Open(a);
    for (const auto& f : Form()->ShaderMaskEditorFrames) Tick(f->CheckBox_Selected_MaskMipmapCount, true);
    // The box is set in both turns, also to unticked, so that the first turn does not depend on
    // the state the form was left in.
    Tick(Form()->CheckBox_Selected_ShaderMasksCount, countToo);
    Editor()->TransferToCommands();
    ASSERT_EQ(b->GetShaderMaskCount(), countToo ? 3 : 1);
    for (int32_t i = 0; i < b->GetShaderMaskCount(); ++i) EXPECT_EQ(b->GetShaderMasksPTR(i)->ImageMipmapCount, 5) << i;
    QTest::mouseClick(Form()->scButton_OK, Qt::LeftButton);
    Edit([&] { Store->UnSelectAll(); });
  }
}

TEST_F(LoadObjectEditor, MaskFrameActionsChangeTheRecordAsTheUserMeantIt) {
  auto* a = Object(2, Sec, Sec);
  Edit([&] { a->SetShaderMaskCount(1); });
  Open(a);
  TFrame_SingleShaderMaskEditor* f = Form()->ShaderMaskEditorFrames.at(0).get();
  // This is a reference into the form's vector, not a copy. It shows what the frame writes, and it
  // must not be used after the clear() further down.
  TLumaVISOObjectLoadObject_ShaderMask_ImageData& m = Form()->New_ShaderMasks.at(0);
  f->CheckBox_MaskIsVideo->click();
  // The image click has to undo the video click before it: picture, video and render target
  // exclude each other in the record.
  f->CheckBox_MaskIsImage->click();
  EXPECT_FALSE(m.VideoPlayback);
  EXPECT_FALSE(m.RenderTarget);
  f->CheckBox_MaskIsCubemap->click();  // not focused: not the user's click
  EXPECT_FALSE(m.Cubemap);
  m.ImageInfos.RGBFileName = QStringLiteral("old.png");
  f->Edit_Maskfile->setText(QStringLiteral("notes.txt"));
  // setText does not emit editingFinished, so the signal is sent by hand to run the check of the
  // entered name. "notes.txt" is no picture, and the record keeps "old.png".
  emit f->Edit_Maskfile->editingFinished();
  EXPECT_EQ(m.ImageInfos.RGBFileName, QStringLiteral("old.png"));
  lvtest::TLogCapture log;
  // With the list emptied, the frame has no record left to edit. The next click must be caught by
  // the frame's own check and logged exactly once, instead of reaching into the empty list.
  Form()->New_ShaderMasks.clear();
  f->CheckBox_MaskIsImage->click();
  EXPECT_EQ(log.All().count(QStringLiteral("Frame_SingleShaderMaskEditor3.Check_Assigned_ShaderMask_ImageData FAILED")), 1)
      << log.All().toStdString();
}

}  // namespace

namespace {

// Controls against their captions and hints; every all-selected box has no caption and says what
// it does.
TEST_F(LoadObjectEditor, ControlsCarryTheirCaptionsAndHints) {
  Open(Object(1, Sec, Sec));
  struct Case {
    const char* Name;
    const char* Caption;  // nullptr: not checked
    const char* Hint;     // nullptr: not checked
  };
  // An empty caption and nullptr differ here: "" demands that the control has no text, nullptr
  // skips the check.
  const Case cases[] = {
      {"GroupBox_CommentColor", "Color", "Color shown in vertical scrollbar if this command is actually loaded"},
      {"GroupBox_MultiheadVisibility", "Visibility",
       "Multihead visibility: Defines on which head(s) this object will be drawn in Multihead-mode"},
      {"GroupBox_PreloadTime", "Preload-time", nullptr},
      {"GroupBox_ZImage", "Z-image", "The Z-image modifies the Z-coordinates of the basic-form."},
      {"Label_ImageActualInfos", nullptr, "Actual image-infos: SIZE, TEXTURES (texture-fields), VERTEXES (sum of all points)"},
      {"CheckBox_ImageBordered", "Enabled", "Border this image (1 pixel black)"},
      {"CheckBox_Text_NOT_CharactersOnly", "Full alphabet", "Load all characters, not only the content (longer loading)..."},
      {"CheckBox_streamingMEDIA_DUDEVOEnabled", "ORV-NET enabled", "Allows to control this live-video by ORV-NET"},
      {"Button_AudioGraphicData_CreateOrRefresh", "(Re)Create audio graphic data",
       "Create (or recreate) audio graphic data, no matter if this file is not on the list of allowed drives..."},
      {"Edit_Imagefile", nullptr, "Change file by dragging from explorer. Show file in explorer by double-clicking here..."},
      {"Edit_3DModel_File", nullptr, "Change file by dragging from explorer. Show file in explorer by double-clicking here..."},
      {"CheckBox_Selected_ImageTex_FromAnotherObject_Relative", "", "Set relative address for all selected commands"},
      {"CheckBox_Selected_ImageTex_FromAnotherObject_Absolute", "", "Set absolute destination address for all selected commands"},
      {"CheckBox_Selected_Image_Rendertarget_MotionBlur", "", "Change this parameter for all selected commands"},
      {"CheckBox_Selected_Mask_Rendertarget_Depth_Buffer", "", "Change this parameter for all selected commands"},
  };
  // QAbstractButton covers check boxes and push buttons alike. Other widgets, such as line edits,
  // yield an empty string, so their rows leave the caption unchecked.
  const auto caption = [](QWidget* W) -> QString {
    if (auto* g = qobject_cast<QGroupBox*>(W)) return g->title();
    if (auto* b = qobject_cast<QAbstractButton*>(W)) return b->text();
    if (auto* l = qobject_cast<QLabel*>(W)) return l->text();
    return {};
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.Name);
    QWidget* w = Form()->findChild<QWidget*>(QString::fromLatin1(k.Name));
    ASSERT_NE(w, nullptr);
    if (k.Caption) EXPECT_EQ(caption(w), QString::fromUtf8(k.Caption));
    if (k.Hint) EXPECT_EQ(w->toolTip(), QString::fromUtf8(k.Hint));
  }
  // Goes beyond the table and covers each box with the prefix, including those added later without
  // a row above.
  for (QCheckBox* box : Form()->findChildren<QCheckBox*>())
    if (box->objectName().startsWith(QStringLiteral("CheckBox_Selected_"))) {
      EXPECT_TRUE(box->text().isEmpty()) << box->objectName().toStdString();
      EXPECT_FALSE(box->toolTip().isEmpty()) << box->objectName().toStdString();
    }
}

}  // namespace

namespace {

// The blend models: their count is out of sight, and the transfer writes the count, then blend
// file 0 only to a command that still has a blend file.
TEST_F(LoadObjectEditor, BlendModelsAreHiddenAndWrittenOnlyWhereACommandHasThem) {
  struct Case {
    const char* Name;
    QStringList Before;  // the edited command's blend files
    int32_t Count;       // the count box's value at OK
    const char* Blend0;  // the blend[0] edit's text at OK
    QStringList Want;
    const char* Step;  // the step named, or none
  };
  // A changed count empties the list and does not trim it: from two files with count 1 nothing
  // remains, not even b0.obj. The name "n.obj" is then not written either, because no blend file
  // is left to take it. With the count kept at 2, only entry 0 is replaced and b1.obj stays.
  const Case cases[] = {
      {"nothing edited", {QStringLiteral("b0.obj")}, 1, "b0.obj", {QStringLiteral("b0.obj")}, nullptr},
      {"no blend file takes no name", {}, 0, "x.obj", {}, nullptr},
      {"a new name for blend 0", {QStringLiteral("b0.obj"), QStringLiteral("b1.obj")}, 2, "/m/n.obj",
       {QStringLiteral("/m/n.obj"), QStringLiteral("b1.obj")}, "3D-Model.Blend[0].Source[n.obj]"},
      {"another count empties the list", {QStringLiteral("b0.obj"), QStringLiteral("b1.obj")}, 1, "n.obj", {},
       "3D-Model.BlendCount[1]"},
      {"a count from none", {}, 2, "n.obj", {}, "3D-Model.BlendCount[2]"},
  };
  int32_t address = 1;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.Name);
    auto* c = Object(address++, Sec, Sec);
    Edit([&] {
      for (int32_t i = 0; i < k.Before.size(); ++i) c->SetThreeDeeModelFile_Blend(i, k.Before[i]);
    });
    Open(c);
    auto* blendModels = Form()->findChild<QGroupBox*>(QStringLiteral("GroupBox_BlendModels"));
    ASSERT_NE(blendModels, nullptr);
    EXPECT_EQ(blendModels->title(), QStringLiteral("Blend models"));
    // isHidden tells whether the widget itself was hidden. isVisible would also be false just
    // because a parent is not shown, and would prove less.
    EXPECT_TRUE(blendModels->isHidden());
    EXPECT_TRUE(blendModels->isAncestorOf(Form()->SpinEdit_3DModel_Blend_Count));
    auto* blend0 = Form()->findChild<QGroupBox*>(QStringLiteral("GroupBox_3DModel_Blend_0"));
    ASSERT_NE(blend0, nullptr);
    EXPECT_EQ(blend0->title(), QStringLiteral("Blend model[0]"));
    // Shown only while there is a blend file to name.
    EXPECT_EQ(blend0->isHidden(), k.Before.empty());
    EXPECT_EQ(Form()->SpinEdit_3DModel_Blend_Count->value(), k.Before.size());
    UndoOwner.Steps.clear();
    Form()->SpinEdit_3DModel_Blend_Count->setValue(k.Count);
    Form()->Edit_3DModel_Blend_0->setText(QString::fromLatin1(k.Blend0));
    Editor()->TransferToCommands();
    QStringList got;
    for (int32_t i = 0; i < c->GetThreeDeeModelFile_Blend_Count(); ++i) got << c->GetThreeDeeModelFile_Blend(i);
    EXPECT_EQ(got, k.Want) << got.join(' ').toStdString();
    // A row without a step forbids the common start of both names, so neither a count step nor a
    // source step may appear.
    if (k.Step != nullptr)
      EXPECT_TRUE(Steps().contains(QString::fromLatin1(k.Step))) << Steps().toStdString();
    else
      EXPECT_FALSE(Steps().contains(QStringLiteral("3D-Model.Blend"))) << Steps().toStdString();
    QTest::mouseClick(Form()->scButton_OK, Qt::LeftButton);
  }
}

// The count reaches a selected command through its box, which the edited command's count needs not.
TEST_F(LoadObjectEditor, BlendCountReachesASelectedCommandOnlyThroughItsBox) {
  auto* a = Object(2, Sec, Sec);
  auto* b = Object(3, Sec, Sec);
  Edit([&] { b->SetThreeDeeModelFile_Blend(0, QStringLiteral("b0.obj")); });
  Select({a, b});
  // The unticked turn has to come first: the ticked one empties the second command's list, and its
  // one file would be missing for the other check.
  for (const bool ticked : {false, true}) {
    SCOPED_TRACE(ticked);
    Open(a);
    Tick(Form()->CheckBox_Selected_3DModel_Blend_Count, ticked);
    Form()->SpinEdit_3DModel_Blend_Count->setValue(2);
    Editor()->TransferToCommands();
    // Ticked, the count 2 differs from the 1 file stored there, and the change of count empties
    // the list, hence 0 and not 2.
    EXPECT_EQ(b->GetThreeDeeModelFile_Blend_Count(), ticked ? 0 : 1);
    QTest::mouseClick(Form()->scButton_OK, Qt::LeftButton);
  }
}


// A stored basic form the list does not offer leaves the list without a selection: its box then
// writes nothing, to the edited command or the selected ones, while a listed form reaches both.
TEST_F(LoadObjectEditor, ABasicFormTheListLacksIsNeverWritten) {
  auto* a = Object(2, Sec, Sec);
  auto* b = Object(3, Sec, Sec);
  Select({a, b});
  Open(a);
  int32_t unlisted = -1, listed = -1;
  // The list has 18 entries, so at least 6 of these 24 numbers have no item. The first of them
  // becomes the unlisted form. The listed one must not be 0, because the second command starts at
  // 0 and its change would not show.
  for (int32_t i = 0; i < 24; ++i) {
    if (Form()->ComboBox_BasicForm->findData(i) < 0) {
      if (unlisted < 0) unlisted = i;
    } else if (i != 0 && listed < 0) {
      listed = i;
    }
  }
  QTest::mouseClick(Form()->scButton_OK, Qt::LeftButton);
  ASSERT_GE(unlisted, 0);
  ASSERT_GE(listed, 0);
  Edit([&] {
    a->SetImageForm(unlisted);
    b->SetImageForm(0);
  });
  Open(a);
  // No item carries the stored form, so nothing is selected. This -1 must be taken as "no choice"
  // and not written as a form, even with the box ticked.
  EXPECT_EQ(Form()->ComboBox_BasicForm->currentIndex(), -1);
  Tick(Form()->CheckBox_Selected_Appearance, true);
  UndoOwner.Steps.clear();
  EXPECT_FALSE(Editor()->TransferToCommands()) << Steps().toStdString();
  EXPECT_EQ(int32_t(a->ImageForm()), unlisted);
  EXPECT_EQ(int32_t(b->ImageForm()), 0);
  // Now a real choice exists, and the box that wrote nothing before carries it to both commands.
  // The index is looked up by the item's data, since row and form number need not agree.
  Form()->ComboBox_BasicForm->setCurrentIndex(Form()->ComboBox_BasicForm->findData(listed));
  EXPECT_TRUE(Editor()->TransferToCommands());
  EXPECT_TRUE(Steps().contains(QStringLiteral("Form[..]"))) << Steps().toStdString();
  EXPECT_EQ(int32_t(a->ImageForm()), listed);
  EXPECT_EQ(int32_t(b->ImageForm()), listed);
  QTest::mouseClick(Form()->scButton_OK, Qt::LeftButton);
}

}  // namespace
