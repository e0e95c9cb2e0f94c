// The load-object editor's media, text and mesh controls and how the dialog shows an object:
// the frame steps set one frame exactly, negative fades mean "always visible", the stereo
// downmix routes centre and LFE to both sides, and the mesh boxes keep their partners apart
// with a single refresh.

#include "CommandEditorsTestSupport.h"

#include "common/TestEnv.h"
#include "core/Globale_Definitionen_Setup.h"
#include "core/Globale_Definitionen_Text.h"
#include "media/FakeFactories.h"
#include "media/QMT_StreamingMEDIA_BaseClasses_DevEnum.h"
#include "media/QMT_StreamingMEDIA_BaseClasses_Manager.h"
#include "media/VideoReloads.h"
#include "editors/LumaVISO_LoadObjectCommandEditor.h"
#include "media/QMT_DSFilterConfiguration_FileSource_Frame.h"
#include "media/QMT_DSFilterConfiguration_Frame.h"
#include "media/QMT_DirectShowFilterConfigurator_Dialog.h"
#include "media/QMT_ElementSettings_Dialog.h"
#include "media_types/QMT_StreamingMEDIA_BaseClasses_DataObject.h"
#include "media_types/QMT_StreamingMEDIA_BaseClasses_StreamInfos.h"
#include "playback/GlobalMedia_Manager.h"
#include "playback/GlobalMedia_Manager_Settings.h"
#include "ui/QMT_Components.h"

#include <QCheckBox>
#include <QApplication>
#include <QComboBox>
#include <QFontDatabase>
#include <QFontDialog>
#include <QGroupBox>
#include <QRawFont>
#include <QTimer>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTabWidget>

namespace {

using namespace edtest;

// Looks a page up by its index in the tab widget, so it answers whether the tab is offered, even
// while another tab is the current one. A page that is not in Tabs has index -1 and counts as not
// shown.
bool TabShown(QTabWidget* Tabs, QWidget* Page) { return Tabs->isTabVisible(Tabs->indexOf(Page)); }

// The tests change the form's edit copy (the New_... fields) and read it back. The command itself
// is looked at after TransferToCommands, so a check on Media() and a check on the command are two
// different statements.
class LoadObjectEditorMedia : public EditorStore {
 protected:
  TLumaVISOObjectLoadObjectCommandEditor* Editor() { return ObjectLoadObjectCommandEditor(); }
  TForm_LumaVISOObjectLoadObjectCommandEditor* Form() { return Editor()->Form(); }
  // The refresh is called by hand after Execute, so the checks see a filled form without waiting
  // for the event loop. A failed ASSERT in here leaves this helper, not the calling test.
  void Open(TLumaVISOObjectLoadObjectCommand* C) {
    ASSERT_TRUE(Editor()->Execute(C));
    Form()->Alles_Anzeigen(nullptr);
  }
  // Dereferences the form's copy, so it may be used only once the form holds one, that is after
  // Open. The command's own object is StreamingMediaDataObject().
  TQMT_StreamingMediaDataObject& Media() { return *Form()->New_StreamingMediaData; }
  // A video stream of the edit copy at Fps, Width x Height.
  void AddVideoStream(double Fps, int32_t Width, int32_t Height) {
    // The stream has to be filled before it is handed over, as s is empty after the move. Source
    // index 0 then selects it, provided the copy had no stream before.
    auto s = std::make_unique<TQMT_MediaStreamInfos>(0, nullptr);
    s->FStoredData.FIsVideo = true;
    s->FStoredData.FFramerateFPS = Fps;
    s->FStoredData.FVideoRect = {0, 0, Width, Height};
    Media().MediaInformator()->AddStreamInfos(std::move(s));
    Media().SetVideoSourceIndex(0);
  }
  void Close() { QTest::mouseClick(Form()->scButton_OK, Qt::LeftButton); }
};

TEST_F(LoadObjectEditorMedia, ShowsTheObjectAsItIs) {
  // Set changes the command before the editor opens and Check reads the form afterwards, so a row
  // describes one complete trip from command to display.
  struct Case {
    const char* Name;
    int32_t Address;
    std::function<void(TLumaVISOObjectLoadObjectCommand*)> Set;
    std::function<void(LoadObjectEditorMedia&, TForm_LumaVISOObjectLoadObjectCommandEditor*)> Check;
  };
  const Case cases[] = {
      {"video with two video masks", 1,
       [](TLumaVISOObjectLoadObjectCommand* c) {
         c->StreamingMediaDataObject()->SetSourceName(QStringLiteral("clip.mp4"));
         c->StreamingMediaDataObject()->SetStreamVideo(true);
         // Slot 0 is the image and slots 1 and 2 are the masks. With the three of them playing,
         // the caption must read "(Image, M[1], M[2])".
         for (int32_t s = 0; s < 3; ++s) c->SetVideoPlayback(s, true);
       },
       [](LoadObjectEditorMedia&, TForm_LumaVISOObjectLoadObjectCommandEditor* f) {
         // The source's part of the caption is asked from the copy instead of being spelled out,
         // so this row fixes just the suffix that the slots add.
         const QString name = f->New_StreamingMediaData->SourceName_Description(true);
         EXPECT_EQ(f->Label_VideoStreamSettings->text(), name + QStringLiteral(" (Image, M[1], M[2])"));
         EXPECT_TRUE(f->Label_VideoStreamSettings->toolTip().endsWith(
             QStringLiteral(" Image texture\n Mask[1] texture\n Mask[2] texture")))
             << f->Label_VideoStreamSettings->toolTip().toStdString();
         EXPECT_EQ(f->PageControl_Editor->tabText(f->PageControl_Editor->indexOf(f->TabSheet_StreamingMediaSettings)),
                   QStringLiteral("streamingMEDIA (V)"));
         EXPECT_EQ(f->PageControl_Textures->tabText(0), QStringLiteral("Image[0] (V)"));
       }},
      {"texture from relative 0", 10, [](TLumaVISOObjectLoadObjectCommand*) {},
       [](LoadObjectEditorMedia&, TForm_LumaVISOObjectLoadObjectCommandEditor* f) {
         // Nothing was set on this command, so its relative address is still 0, which means no
         // source and not "this track itself".
         EXPECT_EQ(f->Label_ImageTex_FromAnotherObject->text(), QStringLiteral("= none"));
       }},
      {"texture from +2 level 1", 10,
       [](TLumaVISOObjectLoadObjectCommand* c) {
         // The address is relative to the command's own track: 10 + 2 gives track[12] in the
         // caption, and texture level 1 is shown as "Mask".
         c->Slot(0)->TextureFromAnotherObject_Address = 2;
         c->Slot(0)->TextureFromAnotherObject_TextureLevel = 1;
       },
       [](LoadObjectEditorMedia&, TForm_LumaVISOObjectLoadObjectCommandEditor* f) {
         EXPECT_EQ(f->Label_ImageTex_FromAnotherObject->text(), QStringLiteral("= track[12].Tex[1] Mask"));
       }},
      {"3D model", 2, [](TLumaVISOObjectLoadObjectCommand* c) { c->SetLayoutType(lvlt3DModel); },
       [](LoadObjectEditorMedia&, TForm_LumaVISOObjectLoadObjectCommandEditor* f) {
         // The mesh page depends on the layout type. The picture row below checks the other side,
         // that the page is hidden for a command that is not a 3D model.
         EXPECT_TRUE(TabShown(f->PageControl_Editor, f->TabSheet_MeshProcessing));
         EXPECT_EQ(f->PageControl_Editor->tabText(f->PageControl_Editor->indexOf(f->TabSheet_ObjectParameters)),
                   QStringLiteral("Type (3D-Model)"));
       }},
      {"picture the cache cannot use", 3,
       [](TLumaVISOObjectLoadObjectCommand* c) { c->Slot(0)->ImageInfos.RGBFileName = QStringLiteral("gone.png"); },
       [](LoadObjectEditorMedia&, TForm_LumaVISOObjectLoadObjectCommandEditor* f) {
         EXPECT_FALSE(TabShown(f->PageControl_Editor, f->TabSheet_MeshProcessing));
         // Without a usable picture the size is 0x0, and the ratio must still be printed as a
         // plain 0.0000, although there is no height to divide by.
         EXPECT_EQ(f->Label_ImageOriginal_Infos->text(), QStringLiteral("Size: (0x0)  Aspect ratio: 0.0000"));
         EXPECT_EQ(f->PageControl_Textures->tabText(0), QStringLiteral("Image[0] (I)"));
         // isVisibleTo asks whether the control would appear if the form were shown, so the answer
         // does not depend on the window being on screen.
         EXPECT_FALSE(f->PageControl_streamingMEDIA_Settings->isVisibleTo(f));
       }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.Name);
    auto* c = Object(k.Address, Sec, Sec);
    // The change must come before Open, because the form is filled from the command at that point.
    Edit([&] { k.Set(c); });
    Open(c);
    k.Check(*this, Form());
    Close();
  }
}

// TagGuardedRebuilds is compared before and after a refresh. The counter must stand still when
// nothing relevant changed and move when the source type does.
TEST_F(LoadObjectEditorMedia, ARefreshThatFindsNothingNewRebuildsNothing) {
  auto* c = Object(1, Sec, Sec);
  Edit([&] { c->StreamingMediaDataObject()->SetStreamVideo(true); });
  Open(c);
  TForm_LumaVISOObjectLoadObjectCommandEditor* f = Form();
  // A technique of three passes, as the shader manager reports it.
  f->ShaderTechniquePasses = 3;
  // The tag of -1 makes the next refresh rebuild the shader lists with the pass count set above.
  // Three passes then show as two render targets, one fewer than the passes.
  f->ShaderListsTag = -1;
  f->Alles_Anzeigen(nullptr);
  EXPECT_EQ(f->PageControl_ShaderSettings->tabText(f->PageControl_ShaderSettings->indexOf(f->TabSheet_ShaderRendertargets)),
            QStringLiteral("Rendertargets (2)"));
  EXPECT_EQ(f->CheckBox_SRT_Enable->text(), QStringLiteral("Enabled (2)"));
  EXPECT_TRUE(f->CheckBox_SRT_Enable->isChecked());
  AddVideoStream(25, 640, 480);
  // Taken after the shader lists have settled and after the stream was added, so the next refresh
  // has nothing new for the guarded lists and the number must stay the same.
  const int32_t rebuilds = f->TagGuardedRebuilds;
  f->Alles_Anzeigen(nullptr);
  EXPECT_EQ(f->TagGuardedRebuilds, rebuilds);
  // The stream lists are refilled all the same: the new stream is listed.
  EXPECT_EQ(f->ComboBox_VideoStreamID->count(), 1);
  // A new source type rebuilds the source pages, then nothing more.
  Media().SetSourceType(smstCaptureDevice);
  // This refresh meets the changed source type and has to rebuild. The one after it meets the same
  // type again and must not.
  f->Alles_Anzeigen(nullptr);
  const int32_t rebuilt = f->TagGuardedRebuilds;
  // Greater-than is enough, as the test does not fix how many guarded lists a new source type
  // touches.
  EXPECT_GT(rebuilt, rebuilds);
  f->Alles_Anzeigen(nullptr);
  EXPECT_EQ(f->TagGuardedRebuilds, rebuilt);
  EXPECT_TRUE(TabShown(f->PageControl_streamingMEDIA_Settings, f->TabSheet_streamingMEDIA_CaptureDevice));
  Close();
}

// At 25 frames per second a frame lasts 1000 / 25 = 40 ms. The offset is held in 100 ns units,
// 10000 to the millisecond, so one frame is 40 * 10000.
TEST_F(LoadObjectEditorMedia, FrameStepsSetOneFrameWhateverTheOffsetWas) {
  auto* c = Object(1, Sec, Sec);
  Open(c);
  AddVideoStream(25, 1920, 1080);
  // 123 ms is no multiple of a frame. A button that subtracted a frame would give 83 ms here, so
  // the expected -40 ms shows that the old value is replaced.
  Media().Loop_DurationOffset = 123 * 10000;
  Form()->SpeedButton_streamingMEDIA_LiveStream_DurationOffset_ToMinusOneFrame->click();
  EXPECT_EQ(Media().Loop_DurationOffset, -40 * 10000);
  // Pressed twice on purpose: if the steps added up, the offset would go from -40 over 0 to 40 ms
  // with two clicks, so this pair checks the sign and the replacement from the first click on.
  Form()->SpeedButton_streamingMEDIA_LiveStream_DurationOffset_ToPlusOneFrame->click();
  Form()->SpeedButton_streamingMEDIA_LiveStream_DurationOffset_ToPlusOneFrame->click();
  EXPECT_EQ(Media().Loop_DurationOffset, 40 * 10000);
  Close();
}

TEST_F(LoadObjectEditorMedia, VideoBoxKeepsTheSlotsInStep) {
  auto* c = Object(1, Sec, Sec);
  // The masks play while slot 0 does not, so the first click has two slots to clear.
  Edit([&] {
    c->StreamingMediaDataObject()->SetStreamVideo(true);
    c->SetVideoPlayback(1, true);
    c->SetVideoPlayback(2, true);
  });
  Open(c);
  // The box starts ticked because the stream is on, so this click turns it off. The stream flag
  // and the flag of every slot must go together.
  Form()->CheckBox_StreamingMedia_PlayVideo->click();
  EXPECT_FALSE(Media().StreamVideo());
  for (const auto& s : Form()->New_ImageData) EXPECT_FALSE(s.VideoPlayback);
  // Again on: slot 0 becomes the video as no slot plays one.
  Form()->CheckBox_StreamingMedia_PlayVideo->click();
  EXPECT_TRUE(Media().StreamVideo());
  // The masks that played before are not brought back. The slot flags were cleared by the click
  // before, so slot 0 takes over.
  EXPECT_TRUE(Form()->New_ImageData[0].VideoPlayback);
  EXPECT_FALSE(Form()->New_ImageData[1].VideoPlayback);
  // With a mask already playing video, ticking leaves slot 0 alone.
  Form()->CheckBox_StreamingMedia_PlayVideo->click();
  // Set while the box is off, so the next click finds a slot that already plays. Slot 0 must then
  // stay as it is.
  Form()->New_ImageData[2].VideoPlayback = true;
  Form()->CheckBox_StreamingMedia_PlayVideo->click();
  EXPECT_FALSE(Form()->New_ImageData[0].VideoPlayback);
  Close();
}

// Factor(i, o) is the share of input i that goes to output o, over 11 inputs and 11 outputs. The
// downmix uses outputs 0 and 1 alone.
TEST_F(LoadObjectEditorMedia, MixerPresetsRouteEveryInput) {
  auto* c = Object(1, Sec, Sec);
  Open(c);
  Form()->SpeedButton_AudioChannelMixer_DownMix_Stereo_Default->click();
  // The share of each input on output 0. Input 4 goes fully to the left and input 5 not at all,
  // while inputs 2 and 3 appear on both sides at 0.8.
  const float left[11] = {1, 0, 0.8f, 0.8f, 1, 0, 1, 0, 1, 0, 1};
  for (int32_t i = 0; i < 11; ++i) {
    SCOPED_TRACE(i);
    EXPECT_FLOAT_EQ(Media().AudioChannelMixer_Factor(i, 0), left[i]);
    // For most inputs the right side is the complement of the left: input 4 gives 1 - 1 = 0, input
    // 5 gives 1 - 0 = 1. Inputs 2 and 3 are the exception, as the complement of 0.8 would be 0.2
    // and not the 0.8 they need.
    EXPECT_FLOAT_EQ(Media().AudioChannelMixer_Factor(i, 1), i == 2 || i == 3 ? 0.8f : 1.0f - left[i]);
    // The outputs beyond the stereo pair must be silent, otherwise a part of the sound would still
    // leave through the other channels.
    for (int32_t o = 2; o < 11; ++o) EXPECT_EQ(Media().AudioChannelMixer_Factor(i, o), 0.0f);
  }
  Form()->SpeedButton_AudioChannelMixer_OneToOne->click();
  // Checks the complete matrix and not just its diagonal, so that factors left over from the
  // downmix, such as the 0.8 of input 2 on output 0, are noticed.
  for (int32_t i = 0; i < 11; ++i)
    for (int32_t o = 0; o < 11; ++o) EXPECT_EQ(Media().AudioChannelMixer_Factor(i, o), i == o ? 1.0f : 0.0f);
  Close();
}

TEST_F(LoadObjectEditorMedia, TheChannelGridFollowsTheStreamAndTheMixer) {
  auto* c = Object(1, Sec, Sec);
  Open(c);
  auto s = std::make_unique<TQMT_MediaStreamInfos>(0, nullptr);
  s->FStoredData.FIsAudio = true;
  // Six channels make seven grid rows, because row 0 is the header. The columns count the same
  // way: one header and two outputs make three.
  s->FStoredData.FAudioChannelCount = 6;
  Media().MediaInformator()->AddStreamInfos(std::move(s));
  Media().SetAudioSourceIndex(0);
  // Factor (2, 1) is found in cell (3, 2), since the header row and the header column shift both
  // indexes by one.
  Media().SetAudioChannelMixer_Factor(2, 1, 0.5f);
  Form()->Alles_Anzeigen(nullptr);
  QTableWidget* g = Form()->StringGrid_AudioChannelMixer;
  EXPECT_EQ(g->rowCount(), 7);
  EXPECT_EQ(g->columnCount(), 3);
  // The expected text goes through the same formatting function, so the check is about the value
  // and the chosen number of digits and not about a spelled-out string.
  EXPECT_EQ(g->item(3, 2)->text(), FloatToStrFixed(0.5f, true, 5, true));
  // A cell that is no number keeps the factor; a number is taken.
  g->item(3, 2)->setText(QStringLiteral("abc"));
  // Setting an item's text raises the table's change signal just as an edit by hand does, so the
  // mixer has already answered when this line runs.
  EXPECT_FLOAT_EQ(Media().AudioChannelMixer_Factor(2, 1), 0.5f);
  g->item(3, 2)->setText(QStringLiteral("0.25"));
  EXPECT_FLOAT_EQ(Media().AudioChannelMixer_Factor(2, 1), 0.25f);
  EXPECT_EQ(Form()->StringGrid_WaveplayerAssignment->item(0, 0)->text(), QStringLiteral("[A]-Main"));
  Close();
}

TEST_F(LoadObjectEditorMedia, ProjectSettingsRuleTheMultibufferWhileChosen) {
  TGlobalMediaManager transport(true, false);
  // The form gets the project's settings through this global pointer, so it has to be set before
  // the editor opens.
  GlobalMediaManager = &transport;
  TLumaVISO_GlobalDeviceSettings* g = transport.ProjectSettings->LumaVISOManagerSettings().GlobalDeviceSettings;
  ASSERT_NE(g, nullptr);
  g->FVideo_Multibuffer_EnabledByDefault = false;
  // Lengths are stored in 100 ns units and shown in milliseconds: 700 * 10000 must appear as 700
  // in the spin box, and the offset below as 40.
  g->FVideo_Multibuffer_TotalLength = 700 * 10000;
  g->FVideo_Multibuffer_PositionOffset = 40 * 10000;
  auto* c = Object(1, Sec, Sec);
  Edit([&] {
    c->StreamingMediaDataObject()->SetStreamVideo(true);
    // Starting with the command's own settings leaves the controls enabled, so the click below is
    // what hands them over to the project.
    c->StreamingMediaDataObject()->VideoMultibufferEngine_UseProjectSettings = false;
  });
  Open(c);
  TForm_LumaVISOObjectLoadObjectCommandEditor* f = Form();
  EXPECT_TRUE(f->SpinEdit_VideoMultibufferEngine_BufferTotalLength->isEnabled());
  f->CheckBox_streamingMEDIA_Multibuffer_UseProjectSettings->click();
  f->Alles_Anzeigen(nullptr);
  // While the project rules, the controls are locked but show the project's values, so the
  // operator sees what is in force and not the command's stored numbers.
  EXPECT_FALSE(f->SpinEdit_VideoMultibufferEngine_BufferTotalLength->isEnabled());
  EXPECT_FALSE(f->CheckBox_streamingMEDIA_Multibuffer_Enable->isEnabled());
  EXPECT_EQ(f->SpinEdit_VideoMultibufferEngine_BufferTotalLength->value(), 700);
  EXPECT_EQ(f->SpinEdit_VideoMultibufferEngine_BufferStepOffset->value(), 40);
  EXPECT_FALSE(f->CheckBox_streamingMEDIA_Multibuffer_Enable->isChecked());
  Close();
  // The transport lives on this test's stack. The global pointer is cleared after the dialog has
  // closed and before the object is destroyed, so that no later test reaches a dead manager.
  GlobalMediaManager = nullptr;
}

TEST_F(LoadObjectEditorMedia, PlaybackTimesClampAndTheDurationIsTakenWithoutFocus) {
  auto* c = Object(1, Sec, Sec);
  Open(c);
  struct Case {
    TMouseUpDownEdit* Edit;
    const char* Text;
    // A pointer to member lets each row name the field it checks. It is read as Media().*k.Field,
    // and Want is in the field's 100 ns units, not in the milliseconds of the text.
    int64_t TQMT_StreamingMediaDataObject::*Field;
    int64_t Want;
  };
  TForm_LumaVISOObjectLoadObjectCommandEditor* f = Form();
  // A negative fade is stored as -1 ms, whatever its size: "-5000" becomes -10000 units and not
  // -50000000. A delay has no negative meaning, so "-300" becomes 0, and so does a text that is no
  // number.
  const Case cases[] = {
      {f->MouseUpDownEdit_streamingMEDIA_LiveStream_Fade_IN, "-5000", &TQMT_StreamingMediaDataObject::LiveStreamFadeInTime,
       -10000},
      {f->MouseUpDownEdit_streamingMEDIA_LiveStream_Fade_OUT, "2500", &TQMT_StreamingMediaDataObject::LiveStreamFadeOutTime,
       2500 * 10000},
      {f->MouseUpDownEdit_streamingMEDIA_LiveStream_Delay, "-300", &TQMT_StreamingMediaDataObject::LiveStreamDelayTime, 0},
      {f->MouseUpDownEdit_streamingMEDIA_LiveStream_Delay, "no time", &TQMT_StreamingMediaDataObject::LiveStreamDelayTime, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.Text);
    k.Edit->setText(QString::fromLatin1(k.Text));
    // Setting a text does not leave the field, so the exit handler that parses and stores it is
    // called directly.
    k.Edit->OnExit(k.Edit);
    EXPECT_EQ(Media().*k.Field, k.Want);
  }
  // The end lies at 60 s, so the 12 s used below are a position inside the range.
  Media().SetEndPosMS(60000);
  f->MouseUpDownEdit_StreamingMedia_PlayFromPosition_MAX->setText(QStringLiteral("00:00:12.000"));
  // The position field must not have the focus here. The value then cannot come from a later exit
  // of that field, so the double-click has to store it as well as show it.
  ASSERT_FALSE(f->MouseUpDownEdit_StreamingMedia_PlayfromPosition->hasFocus());
  f->MouseUpDownEdit_StreamingMedia_PlayFromPosition_MAX->OnDblClick(f->MouseUpDownEdit_StreamingMedia_PlayFromPosition_MAX);
  EXPECT_EQ(f->MouseUpDownEdit_StreamingMedia_PlayfromPosition->text(), QStringLiteral("00:00:12.000"));
  // 00:00:12.000 is 12 s and is stored as 12000, as this field counts milliseconds and not 100 ns
  // units.
  EXPECT_EQ(Media().PlayFromPosMS(), 12000);
  Close();
}

TEST_F(LoadObjectEditorMedia, MeshBoxesKeepTheirPartnersApartWithOneRefresh) {
  auto* c = Object(1, Sec, Sec);
  Edit([&] { c->SetLayoutType(lvlt3DModel); });
  Open(c);
  TForm_LumaVISOObjectLoadObjectCommandEditor* f = Form();
  // Looks the boxes up by object name. findChild gives null for a name that does not match
  // exactly, and the click on the result would then fail.
  const auto box = [f](const char* Name) { return f->findChild<QCheckBox*>(QString::fromLatin1(Name)); };
  box("CheckBox_MeshPostProcessing_Options_Dont_Orthogonalize")->click();
  box("CheckBox_MeshPostProcessing_Options_Orthogonalize_From_V")->click();
  f->New_Mesh_PostProcessing_Compute |= 1u << 3;  // both set, as a stored command may hold them
  f->Alles_Anzeigen(nullptr);
  // Read after a refresh, so that the count below belongs to one click alone.
  const int32_t before = f->RefreshRequests;
  box("CheckBox_MeshPostProcessing_Options_Orthogonalize_From_U")->click();
  // 0x38 covers bits 3, 4 and 5, the group of choices that exclude one another. After the click
  // just bit 5 (0x20) may remain, although two of the others were set before.
  EXPECT_EQ(f->New_Mesh_PostProcessing_Compute & 0x38u, 1u << 5);
  // Unticking two partners must not ask for a refresh each. The one click leads to one request.
  EXPECT_EQ(f->RefreshRequests - before, 1);
  box("CheckBox_MeshPostProcessing_OptimizeMesh_StripeReOrder")->click();
  box("CheckBox_MeshPostProcessing_OptimizeMesh_VertexCache")->click();
  // The mask covers bits 26 and 27. The second click sets bit 26 and has to clear bit 27 that the
  // first one had set, in the stored value and on the box itself.
  EXPECT_EQ(f->New_Mesh_PostProcessing_Optimize & (3u << 26), 1u << 26);
  EXPECT_FALSE(box("CheckBox_MeshPostProcessing_OptimizeMesh_StripeReOrder")->isChecked());
  f->CheckBox_MeshProcessing_Enable->click();
  f->Alles_Anzeigen(nullptr);
  EXPECT_EQ(f->PageControl_Editor->tabText(f->PageControl_Editor->indexOf(f->TabSheet_MeshProcessing)),
            QStringLiteral("Mesh Processing (ON)"));
  Editor()->TransferToCommands();
  // The command gets the cleaned-up group, with bit 5 alone, and not the contradictory state that
  // was put in above.
  EXPECT_EQ(c->FMesh_PostProcessing_Compute & 0x38u, 1u << 5);
  EXPECT_TRUE(c->FMesh_PostProcessing_Enable_Tangents_BiTangents);
  Close();
}

TEST_F(LoadObjectEditorMedia, NumberEditsFallBackAsEachOneShould) {
  auto* c = Object(1, Sec, Sec);
  Edit([&] {
    c->SetLayoutType(lvltText);
    c->FSurfaceFont3DDepth = 0.5f;
  });
  Open(c);
  TForm_LumaVISOObjectLoadObjectCommandEditor* f = Form();
  // Focus can be tested only in a window that is shown and active. Activation happens
  // asynchronously, hence the wait.
  f->show();
  f->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(f));
  // Gives the field the focus, fills it and then calls its exit handler, the order in which an
  // operator would go through it.
  const auto leave = [f](TMouseUpDownEdit* E, const char* Text) {
    E->setFocus();
    E->setText(QString::fromLatin1(Text));
    E->OnExit(E);
  };
  // A threshold falls back to its default, the depth keeps its value.
  f->New_Mesh_PostProcessing_NormalEdgeThreshold = 0.3f;
  // The threshold was set to 0.3 just before, so -1.01 can come only from the fallback and not
  // from an untouched field.
  leave(f->MeshNumberEdits[2], "abc");
  EXPECT_FLOAT_EQ(f->New_Mesh_PostProcessing_NormalEdgeThreshold, -1.01f);
  leave(f->MouseUpDownEdit_Text_3DDepth, "abc");
  // The same bad text as above, but here the old 0.5 must survive, as this field has no default to
  // fall back to.
  EXPECT_FLOAT_EQ(f->New_SurfaceFont3DDepth, 0.5f);
  leave(f->MouseUpDownEdit_Text_3DDepth, "0.25");
  EXPECT_FLOAT_EQ(f->New_SurfaceFont3DDepth, 0.25f);

  f->MouseUpDownEdit_Text_Deviation->setFocus();
  // Set away from the default of 0.001, so that the double-click has something to reset.
  f->New_SurfaceFontDeviation = 0.2f;
  f->MouseUpDownEdit_Text_Deviation->OnDblClick(f->MouseUpDownEdit_Text_Deviation);
  EXPECT_FLOAT_EQ(f->New_SurfaceFontDeviation, 0.001f);
  // The double-click gives the focus away here, while the epsilon field below keeps it. The two
  // behave differently, and both are checked.
  EXPECT_FALSE(f->MouseUpDownEdit_Text_Deviation->hasFocus());

  TMouseUpDownEdit* epsilon = f->MeshNumberEdits[4];
  epsilon->setFocus();
  f->New_Mesh_PostProcessing_AdjacencyEpsilon = 0.5f;
  epsilon->OnDblClick(epsilon);
  EXPECT_EQ(f->New_Mesh_PostProcessing_AdjacencyEpsilon, 0.0f);
  // The text has to follow the reset at once, as no refresh is called between the double-click and
  // this check.
  EXPECT_EQ(epsilon->text(), FloatToStrFixed(0.0f, false, 7, false));
  EXPECT_TRUE(epsilon->hasFocus());

  // Spacings keep their value for a text that is no number; the boxes store their states.
  f->New_SurfaceFont_LineSpacing = 1.5f;
  leave(f->TextSpacingEdits[1], "abc");
  EXPECT_FLOAT_EQ(f->New_SurfaceFont_LineSpacing, 1.5f);
  leave(f->TextSpacingEdits[1], "2.25");
  EXPECT_FLOAT_EQ(f->New_SurfaceFont_LineSpacing, 2.25f);
  f->CheckBox_Text_NOT_CharactersOnly->click();
  // The box is worded the other way round from the field it stores, so ticked means false.
  // Comparing with the box's state makes the check independent of how it started.
  EXPECT_EQ(f->New_SurfaceFontCharactersOnly, !f->CheckBox_Text_NOT_CharactersOnly->isChecked());
  f->CheckBox_Font_Parser_Enabled->click();
  EXPECT_EQ(f->New_SurfaceFont_ParserEnabled, f->CheckBox_Font_Parser_Enabled->isChecked());
  // activated is the signal of a choice made by the user, and changing the current index from code
  // does not raise it. The tests therefore emit it themselves.
  emit f->ComboBox_ThreeDeeModel_Options_TexCalctype[2]->activated(3);
  EXPECT_EQ(f->New_ThreeDeeModelTexCalcOp[2], 3);

  // The hidden type list always gives a 3D mesh; typing in the memo flags no refresh.
  f->New_SurfaceFontType = sft2DTexture;
  emit f->ComboBox_Text_Type->activated(0);
  // Row 0 was chosen while the field held sft2DTexture, so the mesh type here shows that the
  // handler has overwritten it.
  EXPECT_EQ(f->New_SurfaceFontType, sft3DMesh);
  const int32_t before = f->RefreshRequests;
  // Clears a refresh still pending from the steps above, otherwise the check after the typing
  // could not tell who asked for it.
  f->FNeeds_Alles_Anzeigen = false;
  f->Memo_Text_Content->setFocus();
  QTest::keyClicks(f->Memo_Text_Content, QStringLiteral("Hi"));
  // Only the end of the text is compared, as the memo may already have had content before the
  // typing.
  EXPECT_TRUE(f->New_SurfaceFont_Text.endsWith(QStringLiteral("Hi")));
  EXPECT_EQ(f->RefreshRequests, before);
  EXPECT_FALSE(f->FNeeds_Alles_Anzeigen);
  Close();
}

TEST_F(LoadObjectEditorMedia, TheFontDialogsOkStoresTheFontAndTheCharactersAreCounted) {
  const QStringList families = QFontDatabase::families();
  ASSERT_FALSE(families.isEmpty());
  auto* c = Object(1, Sec, Sec);
  Edit([&] { c->SetLayoutType(lvltText); });
  Open(c);
  TForm_LumaVISOObjectLoadObjectCommandEditor* f = Form();
  QFont chosen(families.first());
  chosen.setPointSize(24);
  chosen.setBold(true);
  // The click below blocks in the font dialog's own event loop. The timer is therefore started
  // first and fires inside that loop, where it finds the open dialog and answers it.
  QTimer::singleShot(0, [&] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* d = qobject_cast<QFontDialog*>(w); d != nullptr && d->isVisible()) {
        d->setCurrentFont(chosen);
        // The family may offer no bold face, for instance. Reading the font back makes the
        // expectations below follow what the dialog really holds, not what was asked for.
        chosen = d->currentFont();  // what the family offers
        d->accept();
      }
  });
  f->Button_Text_Font->click();
  EXPECT_EQ(f->New_SurfaceFontName, chosen.family());
  EXPECT_EQ(f->New_SurfaceFontHeight, 24);
  EXPECT_EQ(f->New_SurfaceFontStyle, chosen.bold() ? fsBold : 0);
  EXPECT_EQ(f->New_SurfaceFontPitch, chosen.fixedPitch() ? fpFixed : fpVariable);
  f->Alles_Anzeigen(nullptr);
  // The caption counts the font's characters and their runs.
  QFont system(chosen.family());
  system.setPixelSize(24);
  const QRawFont raw = QRawFont::fromFont(system);
  int32_t glyphs = 0, runs = 0;
  bool inRun = false;
  // Goes through the code points 1 to 0xFFFF and leaves out the surrogates 0xD800 to 0xDFFF, which
  // are no characters of their own.
  for (uint u = 1; u < 0x10000; ++u) {
    const bool has = (u < 0xD800 || u > 0xDFFF) && raw.supportsCharacter(u);
    glyphs += has ? 1 : 0;
    // A run is counted at its first character. If a font had 0x41, 0x42 and 0x44, this would give
    // three glyphs in two runs.
    runs += has && !inRun ? 1 : 0;
    inRun = has;
  }
  // Without this check, a font for which nothing is found would let the caption comparison pass on
  // two zeros.
  EXPECT_GT(glyphs, 0);
  EXPECT_EQ(f->GroupBox_Text_Characters->title(), LoadObjectFontCharactersCaption(glyphs, runs));
  EXPECT_EQ(f->Memo_Text_Content->font().family(), chosen.family());
  Editor()->TransferToCommands();
  EXPECT_EQ(c->FSurfaceFontName, chosen.family());
  Close();
}

// Two test cameras stand for the capture devices; none is at hand on a build machine.
class LoadObjectEditorCapture : public LoadObjectEditorMedia {
 protected:
  void SetUp() override {
    LoadObjectEditorMedia::SetUp();
    FOldConfig = ConfigurationFolder;
    // The manager gets an empty configuration folder of its own, so settings on the machine
    // neither influence the test nor are changed by it.
    ConfigurationFolder = lvtest::NewTempDir(QStringLiteral("capture"));
    // The provider has to be in place before the manager starts below, so that the test cameras
    // are what it finds.
    SetCaptureDeviceProvider([] {
      std::vector<gstown::TGstObject<GstDevice>> d;
      // The formats are separated by a semicolon. This camera has two and the next one has one,
      // which decides the lengths of the configuration lists in the tests.
      d.push_back(lvtest::FakeCamera("Desk Camera",
                                     "video/x-raw,format=NV12,width=640,height=480,framerate=30/1;"
                                     "video/x-raw,format=YUY2,width=1280,height=720,framerate=25/1",
                                     "/dev/video-test0"));
      d.push_back(lvtest::FakeCamera("Hall Camera", "video/x-raw,format=YUY2,width=320,height=240,framerate=15/1",
                                     "/dev/video-test1"));
      return d;
    });
    StreamingMediaObjectsManager_StartUp();
  }
  void TearDown() override {
    // Undone in reverse: the manager stops first, while its provider and folder are still there,
    // and the base class comes last.
    StreamingMediaObjectsManager_ShutDown();
    SetCaptureDeviceProvider(nullptr);
    ConfigurationFolder = FOldConfig;
    LoadObjectEditorMedia::TearDown();
  }
  QString FOldConfig;
};

TEST_F(LoadObjectEditorCapture, TheSameDeviceKeepsItsConfigurationAnotherResetsIt) {
  ASSERT_NE(GlobalStreamingMediaObjectsManager(), nullptr);
  auto* c = Object(1, Sec, Sec);
  Edit([&] { c->StreamingMediaDataObject()->SetStreamVideo(true); });
  Open(c);
  TForm_LumaVISOObjectLoadObjectCommandEditor* f = Form();
  // Row 1 of the engine list is Media Foundation and row 1 of the source types is the capture
  // device. Both are needed before the device list of that engine is filled.
  emit f->ComboBox_streamingMEDIA_Video_Engine->activated(1);
  emit f->ComboBox_streaminMedia_SourceType->activated(1);
  f->Alles_Anzeigen(nullptr);
  QComboBox* devices = f->ComboBox_MediaFoundation_CaptureDevice;
  QComboBox* configs = f->ComboBox_MediaFoundation_CaptureDevice_Configuration;
  ASSERT_EQ(devices->count(), 2);
  emit devices->activated(0);
  f->Alles_Anzeigen(nullptr);
  // One row for the default configuration and one for each of the two formats of the first camera.
  // The second camera has one format, so its list must have two rows.
  ASSERT_EQ(configs->count(), 3);
  EXPECT_EQ(configs->itemText(0), QStringLiteral("Default configuration"));
  emit configs->activated(2);
  // Asks the copy for its settings at each use instead of keeping a pointer over the changes of
  // device.
  const auto stored = [&] { return Media().MediaFoundation_VideoCaptureSettings(); };
  // The stored index is the row in the list: 0 stands for the default configuration, so 2 is the
  // second format.
  EXPECT_EQ(stored()->StreamConfig.ArrayIndex, 2);
  f->Alles_Anzeigen(nullptr);
  EXPECT_EQ(configs->currentIndex(), 2);
  // The same device again: its configuration stays.
  emit devices->activated(0);
  f->Alles_Anzeigen(nullptr);
  // Choosing a device resets its configuration only if the device differs from the stored one.
  // Otherwise a mere reselection would lose the operator's format.
  EXPECT_EQ(stored()->StreamConfig.ArrayIndex, 2);
  EXPECT_EQ(configs->currentIndex(), 2);
  // Another device: reset and listed anew.
  emit devices->activated(1);
  f->Alles_Anzeigen(nullptr);
  EXPECT_EQ(Media().SourceName(), QStringLiteral("Hall Camera"));
  EXPECT_EQ(configs->count(), 2);
  EXPECT_EQ(configs->currentIndex(), 0);
  // A device that is gone keeps its settings and says so.
  Media().SetSourceName(QStringLiteral("Gone Camera"));
  stored()->sSymbolicLink = QStringLiteral("/dev/video-gone");
  // The source type itself is unchanged, so a plain refresh would not list the devices again. The
  // tag of -1 forces it.
  f->SetSourceTypeTag(-1);
  f->Alles_Anzeigen(nullptr);
  // No row may be selected: picking some other camera in its place would show the operator a
  // device the command does not use. The placeholder names the missing one.
  EXPECT_EQ(devices->currentIndex(), -1);
  EXPECT_EQ(devices->placeholderText(), QStringLiteral("DEVICE NOT FOUND: Gone Camera"));
  EXPECT_EQ(stored()->sSymbolicLink, QStringLiteral("/dev/video-gone"));
  Close();
}

// The engine decides which capture pages a capture source shows; the other engine's filter
// frames get their categories from the source-type choice.
TEST_F(LoadObjectEditorCapture, TheEngineChoosesTheCapturePagesAndTheFramesTheirCategories) {
  auto* c = Object(1, Sec, Sec);
  Edit([&] { c->StreamingMediaDataObject()->SetStreamVideo(true); });
  Open(c);
  TForm_LumaVISOObjectLoadObjectCommandEditor* f = Form();
  QTabWidget* tabs = f->PageControl_streamingMEDIA_Settings;
  QWidget* filePages[] = {tabs->findChild<QWidget*>(QStringLiteral("TabSheet_streamingMEDIA_File")),
                          f->TabSheet_streamingMEDIA_Codecs,
                          tabs->findChild<QWidget*>(QStringLiteral("TabSheet_streamingMEDIA_Playback"))};
  QWidget* dsPages[] = {f->TabSheet_streamingMEDIA_CaptureDevice, f->TabSheet_streamingMEDIA_Crossbar,
                        f->TabSheet_streamingMEDIA_GraphSettings};
  // The filter list's page serves a file as well, without the capture filter frame.
  QWidget* filters = f->TabSheet_streamingMEDIA_AdditionalFilter;
  // The frame must work on the edit copy, so that its changes reach the command through the
  // transfer like the others.
  EXPECT_EQ(f->Frame_QMT_DSFilterConfiguration_FileSource->Assigned_StreamingMediaData(), &Media());
  for (QWidget* p : filePages) EXPECT_TRUE(TabShown(tabs, p));
  for (QWidget* p : dsPages) EXPECT_FALSE(TabShown(tabs, p));
  EXPECT_TRUE(TabShown(tabs, filters));
  EXPECT_FALSE(f->Frame_QMT_DSFilterConfiguration_AdditionalVideoFilter->isVisibleTo(filters));
  EXPECT_FALSE(TabShown(tabs, f->TabSheet_streamingMEDIA_Capture));
  // A hidden page keeps its place and its caption, so the text can be read although the tab is not
  // shown.
  EXPECT_EQ(tabs->tabText(tabs->indexOf(f->TabSheet_streamingMEDIA_Capture)), QStringLiteral("Capture device (MF)"));

  emit f->ComboBox_streaminMedia_SourceType->activated(1);
  f->Alles_Anzeigen(nullptr);
  for (QWidget* p : filePages) EXPECT_FALSE(TabShown(tabs, p));
  for (QWidget* p : dsPages) EXPECT_TRUE(TabShown(tabs, p));
  EXPECT_TRUE(TabShown(tabs, filters));
  EXPECT_TRUE(f->Frame_QMT_DSFilterConfiguration_AdditionalVideoFilter->isVisibleTo(filters));
  EXPECT_FALSE(TabShown(tabs, f->TabSheet_streamingMEDIA_Capture));
  // Ties each filter configuration to the frame that shows it and to the category the choice of
  // source type must have given it.
  const struct {
    TQMT_DShowFilterConfiguration* Config;
    TFrame_QMT_DSFilterConfiguration* Frame;
    TGUID Category;
  } frames[] = {
      {Media().CaptureDeviceConfig(), f->Frame_QMT_DSFilterConfiguration_CaptureDevice,
       MediaCategories::CLSID_VideoInputDeviceCategory},
      {Media().CrossbarConfig(), f->Frame_QMT_DSFilterConfiguration_Crossbar, MediaCategories::AM_KSCATEGORY_CROSSBAR},
      {Media().AdditionalVideoFilterConfig(), f->Frame_QMT_DSFilterConfiguration_AdditionalVideoFilter,
       MediaCategories::CLSID_LegacyAmFilterCategory},
  };
  for (const auto& k : frames) {
    EXPECT_TRUE(k.Config->CategoryCLSID() == k.Category);
    // An index of -1 would mean an unknown category. It is asserted here because the next line
    // uses it to look up the name.
    ASSERT_GE(k.Config->CategoryIndex(), 0);
    EXPECT_EQ(k.Config->CategoryName(), TSysDevEnum::CategoryName(k.Config->CategoryIndex()));
    EXPECT_EQ(k.Frame->Assigned_Configuration(), k.Config);
  }
  // The test cameras in the capture frame; no crossbar exists here.
  EXPECT_EQ(f->Frame_QMT_DSFilterConfiguration_CaptureDevice->ComboBox_Filter->count(), 2);
  EXPECT_EQ(f->Frame_QMT_DSFilterConfiguration_Crossbar->ComboBox_Filter->count(), 0);
  // No additional filter has been chosen yet, so there is nothing whose page the button could
  // open.
  EXPECT_FALSE(f->Button_ConfigDialog_AdditionalVideoFilter->isEnabled());

  // With the other engine the source stays a capture device, but the three pages and the filter
  // list must give way to the single capture page of that engine.
  emit f->ComboBox_streamingMEDIA_Video_Engine->activated(1);
  f->Alles_Anzeigen(nullptr);
  for (QWidget* p : dsPages) EXPECT_FALSE(TabShown(tabs, p));
  EXPECT_FALSE(TabShown(tabs, filters));
  EXPECT_TRUE(TabShown(tabs, f->TabSheet_streamingMEDIA_Capture));
  EXPECT_EQ(f->ComboBox_MediaFoundation_CaptureDevice->count(), 2);
  Close();
}

// The additional filter's "S" opens the chosen filter's page titled with its name, not with
// its numbered list entry; OK there, with no video decoder used yet, reloads no player.
TEST_F(LoadObjectEditorCapture, TheAdditionalFiltersPageIsTitledWithItsNameAndReloadsNoOtherPlayer) {
  lvtest::TVideoReloads videos;
  SetGMMVideoObjectsManagerHook(&videos);
  auto* c = Object(1, Sec, Sec);
  Edit([&] { c->StreamingMediaDataObject()->SetStreamVideo(true); });
  Open(c);
  TForm_LumaVISOObjectLoadObjectCommandEditor* f = Form();
  emit f->ComboBox_streaminMedia_SourceType->activated(1);
  f->Alles_Anzeigen(nullptr);
  QComboBox* list = f->Frame_QMT_DSFilterConfiguration_AdditionalVideoFilter->ComboBox_Filter;
  int row = -1;
  // The list numbers its entries and the number depends on the installed elements, so the row is
  // found by the end of its text. The loop stops at the first match.
  for (int i = 0; i < list->count() && row < 0; ++i)
    if (list->itemText(i).endsWith(QLatin1String(".  Video colorspace converter"))) row = i;
  ASSERT_GE(row, 0);
  // Setting the index does not raise activated, so the signal follows by hand. The index is set
  // first so that the handler finds the new row selected.
  list->setCurrentIndex(row);
  emit list->activated(row);
  ASSERT_TRUE(f->Button_ConfigDialog_AdditionalVideoFilter->isEnabled());
  QString title;
  QTimer::singleShot(0, [&] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* p = qobject_cast<TForm_ElementSettingsPage*>(w); p && p->isVisible()) {
        // The title is read before OK closes the page, and it is checked after the click below has
        // returned.
        title = p->windowTitle();
        p->Button_OK->click();
      }
  });
  f->Button_ConfigDialog_AdditionalVideoFilter->click();
  EXPECT_EQ(title, QStringLiteral("Video colorspace converter"));
  EXPECT_TRUE(videos.Reloads.isEmpty()) << "reloaded: \"" << videos.Reloads.join(u'|').toStdString() << '"';
  // The hook points to a local object, so it has to be removed before the test ends.
  SetGMMVideoObjectsManagerHook(nullptr);
  Close();
}

// The capture and codec groups of the transfer: the edited command always, another selected
// command only with the frame's own box ticked; each change names its step.
TEST_F(LoadObjectEditorCapture, FilterChoicesReachTheCommandsTheirBoxesName) {
  const QString steps = QStringLiteral("|");
  // The sources are of their kind already: the step is named by the group under test.
  struct Case {
    const char* Name;
    bool Capture;  // a capture source, else a media file
    bool MF;       // through Media Foundation
    std::function<void(TForm_LumaVISOObjectLoadObjectCommandEditor*)> Edit;
    // Gives the "for all selected" box that belongs to the group changed by Edit.
    std::function<QAbstractButton*(TForm_LumaVISOObjectLoadObjectCommandEditor*)> Box;
    // Tells whether the second object holds the choice made in the form. It has to be false for a
    // command that did not get the choice, as the unticked run relies on that.
    std::function<bool(TQMT_StreamingMediaDataObject*, TQMT_StreamingMediaDataObject*)> Same;
    const char* Step;
  };
  const Case cases[] = {
      {"capture device", true, false,
       [](TForm_LumaVISOObjectLoadObjectCommandEditor* F) {
         QComboBox* list = F->Frame_QMT_DSFilterConfiguration_CaptureDevice->ComboBox_Filter;
         ASSERT_EQ(list->count(), 2);
         list->setCurrentIndex(1);
         emit list->activated(1);
       },
       [](auto* F) { return F->Frame_QMT_DSFilterConfiguration_CaptureDevice->CheckBox_Selected_Configuration; },
       [](TQMT_StreamingMediaDataObject* Copy, TQMT_StreamingMediaDataObject* M) {
         // The name must not be empty, because two configurations without a filter would otherwise
         // count as equal and as transferred.
         return M->CaptureDeviceConfig()->SameDataAs(Copy->CaptureDeviceConfig()) && M->SourceType() == smstCaptureDevice &&
                M->SourceName() == Copy->CaptureDeviceConfig()->FilterName() && !M->SourceName().isEmpty();
       },
       "CaptureDeviceConfig[..]"},
      {"additional filter", true, false,
       [](TForm_LumaVISOObjectLoadObjectCommandEditor* F) {
         F->New_StreamingMediaData->AdditionalVideoFilterConfig()->SetFilterName(QStringLiteral("videoflip"));
       },
       [](auto* F) { return F->Frame_QMT_DSFilterConfiguration_AdditionalVideoFilter->CheckBox_Selected_Configuration; },
       [](TQMT_StreamingMediaDataObject* Copy, TQMT_StreamingMediaDataObject* M) {
         return M->AdditionalVideoFilterConfig()->SameDataAs(Copy->AdditionalVideoFilterConfig());
       },
       "AdditionalVideoCodec[..]"},
      {"reference clock", true, false, [](auto* F) { F->CheckBox_UseReferenceClock->click(); },
       [](auto* F) { return F->CheckBox_Selected_UseRefClock; },
       [](TQMT_StreamingMediaDataObject*, TQMT_StreamingMediaDataObject* M) { return M->MediaInformator()->UseRefClock(); },
       "streamingMEDIA-UseRefColock[ON]"},
      {"preferred video codec", false, false,
       [](TForm_LumaVISOObjectLoadObjectCommandEditor* F) {
         F->New_StreamingMediaData->MediaInformator()->Preferred_Codec_Video()->SetFilterName(QStringLiteral("avdec_h264"));
       },
       [](auto* F) { return F->Frame_QMT_DSFilterConfiguration_FileSource->CheckBox_Selected_StreamingMediaFile_FiltersSource; },
       [](TQMT_StreamingMediaDataObject*, TQMT_StreamingMediaDataObject* M) {
         return M->MediaInformator()->Preferred_Codec_Video()->FilterName() == QStringLiteral("avdec_h264");
       },
       "PreferredCodec[..]"},
      {"Media Foundation device", true, true,
       [](TForm_LumaVISOObjectLoadObjectCommandEditor* F) {
         F->Alles_Anzeigen(nullptr);
         ASSERT_EQ(F->ComboBox_MediaFoundation_CaptureDevice->count(), 2);
         emit F->ComboBox_MediaFoundation_CaptureDevice->activated(1);
       },
       [](auto* F) { return F->CheckBox_Selected_CaptureDevice_MediaFoundation; },
       [](TQMT_StreamingMediaDataObject* Copy, TQMT_StreamingMediaDataObject* M) {
         return M->SourceName() == QStringLiteral("Hall Camera") &&
                SameDevicePropertiesStored(*M->MediaFoundation_VideoCaptureSettings(),
                                           *Copy->MediaFoundation_VideoCaptureSettings());
       },
       "SourceName, Index[Hall Camera, 1]"},
  };
  // Every run takes two new addresses, 20 over the five cases with two states each, so no command
  // carries settings over from an earlier run.
  int32_t address = 1;
  for (const Case& k : cases) {
    for (const bool ticked : {false, true}) {
      SCOPED_TRACE(std::string(k.Name) + (ticked ? " ticked" : " unticked"));
      auto* a = Object(address++, Sec, Sec);
      auto* b = Object(address++, Sec, Sec);
      Edit([&] {
        for (auto* x : {a, b}) {
          x->StreamingMediaDataObject()->SetStreamVideo(true);
          x->StreamingMediaDataObject()->SetVideoUseMediaFoundationEngine(k.MF);
          if (k.Capture)
            x->StreamingMediaDataObject()->SetSourceType(smstCaptureDevice);
          else
            x->StreamingMediaDataObject()->SetSourceName(QStringLiteral("clip.webm"));
        }
      });
      // Both commands are selected but the editor is opened on the first, which is why the box
      // decides about the second alone.
      Select({a, b});
      // Preparing the commands may have left steps of its own. They are removed so that the text
      // searched below comes from the transfer.
      UndoOwner.Steps.clear();
      Open(a);
      TForm_LumaVISOObjectLoadObjectCommandEditor* f = Form();
      // An ASSERT inside the case's function would leave just that function. This wrapper ends the
      // test as well, before a wrong state is transferred.
      ASSERT_NO_FATAL_FAILURE(k.Edit(f));
      Tick(k.Box(f), ticked);
      EXPECT_TRUE(Editor()->TransferToCommands());
      TQMT_StreamingMediaDataObject* copy = f->New_StreamingMediaData.get();
      EXPECT_TRUE(k.Same(copy, a->StreamingMediaDataObject()));
      // The edited command must have the choice in both runs, the other one exactly when the box
      // was ticked.
      EXPECT_EQ(k.Same(copy, b->StreamingMediaDataObject()), ticked);
      EXPECT_TRUE(UndoOwner.Steps.join(steps).contains(QString::fromLatin1(k.Step))) << UndoOwner.Steps.join(steps).toStdString();
      Close();
      // Takes this pair out of the selection, otherwise the next transfer would reach these
      // commands too.
      Edit([&] { Store->UnSelectAll(); });
    }
  }
}

// "Add..." puts the filter dialog's choice on the edit copy's list, which the page shows; a
// cancelled dialog adds nothing. The list has no all-selected box: the transfer gives it to
// the edited command only.
TEST_F(LoadObjectEditorMedia, AddPutsTheDialogsChoiceOnTheListForTheEditedCommand) {
  // The same category, index 0, is chosen in the dialog below, so the position found in this list
  // can be used as the row there.
  const TSysDevEnum all(TSysDevEnum::CategoryGUID(0));
  const int32_t flipper = all.IndexOfFactory("videoflip");
  // A negative index means that the element is not installed. The test is then skipped, as the
  // dialog would have no such entry to choose.
  if (flipper < 0) GTEST_SKIP() << "no videoflip element";
  auto* a = Object(1, Sec, Sec);
  auto* b = Object(2, Sec, Sec);
  Edit([&] {
    for (auto* x : {a, b}) {
      x->StreamingMediaDataObject()->SetStreamVideo(true);
      x->StreamingMediaDataObject()->SetSourceName(QStringLiteral("clip.webm"));
    }
  });
  Select({a, b});
  UndoOwner.Steps.clear();
  Open(a);
  TForm_LumaVISOObjectLoadObjectCommandEditor* f = Form();
  // Queues the answer to a dialog that is not open yet. It must be called before the click,
  // because the click returns only when the dialog has ended.
  const auto answer = [](int Result, int32_t Filter) {
    QTimer::singleShot(0, [Result, Filter] {
      TForm_DododizeDLG_DSFilterConfigurator* d = TForm_DododizeDLG_DSFilterConfigurator::Shared();
      // The category comes before the filter, since the filter's row counts within the list of
      // that category.
      d->ComboBox_Category->setCurrentIndex(0);
      d->ComboBox_Filter->setCurrentIndex(Filter);
      d->SetModalResult(Result);
    });
  };
  answer(mrOk, flipper);
  f->Button_AddFilterConfiguration->click();
  ASSERT_EQ(Media().FilterConfigurationCount(), 1);
  // The element is looked up by its factory name "videoflip", but the configuration carries the
  // name that is shown to the operator.
  EXPECT_EQ(Media().FilterConfiguration(0)->FilterName(), QStringLiteral("Video flipper"));
  // A filter row is chosen here too, so it is the cancelled result alone that keeps the list at
  // one entry.
  answer(mrCancel, 0);
  f->Button_AddFilterConfiguration->click();
  EXPECT_EQ(Media().FilterConfigurationCount(), 1);
  f->Alles_Anzeigen(nullptr);
  ASSERT_EQ(f->ListBox_FilterConfigurations->count(), 1);
  EXPECT_EQ(f->ListBox_FilterConfigurations->item(0)->text(), QStringLiteral("Video flipper"));

  EXPECT_TRUE(Editor()->TransferToCommands());
  ASSERT_EQ(a->StreamingMediaDataObject()->FilterConfigurationCount(), 1);
  EXPECT_EQ(a->StreamingMediaDataObject()->FilterConfiguration(0)->FilterName(), QStringLiteral("Video flipper"));
  // The second command is selected as well and still gets nothing, as no box offers this list to
  // the selection.
  EXPECT_EQ(b->StreamingMediaDataObject()->FilterConfigurationCount(), 0);
  EXPECT_TRUE(UndoOwner.Steps.join(QLatin1Char('|')).contains(QStringLiteral("FilterConfigurations[1]")))
      << UndoOwner.Steps.join(QLatin1Char('|')).toStdString();
  Close();
  // The dialog is shared and would outlive this test, so it is released here.
  TForm_DododizeDLG_DSFilterConfigurator::FreeShared();
}

TEST_F(LoadObjectEditorCapture, EngineAndSourceTypeReachTheSelectedCommandsWithTheirBox) {
  for (const bool ticked : {false, true}) {
    SCOPED_TRACE(ticked ? "ticked" : "unticked");
    // The ticked run uses addresses 3 and 4, so its second command cannot already have the values
    // from the run before.
    auto* a = Object(ticked ? 3 : 1, Sec, Sec);
    auto* b = Object(ticked ? 4 : 2, Sec, Sec);
    Edit([&] {
      for (auto* x : {a, b}) x->StreamingMediaDataObject()->SetStreamVideo(true);
    });
    Select({a, b});
    UndoOwner.Steps.clear();
    Open(a);
    TForm_LumaVISOObjectLoadObjectCommandEditor* f = Form();
    emit f->ComboBox_streamingMEDIA_Video_Engine->activated(1);
    emit f->ComboBox_streaminMedia_SourceType->activated(1);
    Tick(f->CheckBox_Selected_streamingMEDIA_Video_Engine, ticked);
    Tick(f->CheckBox_Selected_streamingType, ticked);
    EXPECT_TRUE(Editor()->TransferToCommands());
    EXPECT_TRUE(UndoOwner.Steps.join(QLatin1Char('|')).contains(QStringLiteral("Video Engine")))
        << UndoOwner.Steps.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(a->StreamingMediaDataObject()->VideoUseMediaFoundationEngine());
    EXPECT_EQ(a->StreamingMediaDataObject()->SourceType(), smstCaptureDevice);
    EXPECT_EQ(b->StreamingMediaDataObject()->VideoUseMediaFoundationEngine(), ticked);
    // Without the box the second command stays a file source, which is the type it had before the
    // editor opened.
    EXPECT_EQ(b->StreamingMediaDataObject()->SourceType(), ticked ? smstCaptureDevice : smstFileNameURL);
    Close();
    Edit([&] { Store->UnSelectAll(); });
  }
}

}  // namespace
