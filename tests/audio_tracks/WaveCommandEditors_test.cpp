// The editors of the wave commands (offscreen): decibel text, linked bars, the channel grid that
// keeps the volumes, the downmix, the undo texts of a new file and the pages a source shows.
#include "audio/AudioFixture.h"
#include "audio_tracks/AudioTracks_Hooks.h"
#include "audio_tracks/WaveCommand_Editors.h"
#include "audio_tracks/WaveTrack_Commands.h"
#include "common/EditorFixture.h"
#include "common/TestEnv.h"
#include "media/QMT_DSFilterConfiguration_FileSource_Frame.h"
#include "media_types/QMT_StreamingMEDIA_BaseClasses_DataObject.h"
#include "media_types/QMT_StreamingMEDIA_BaseClasses_Informator.h"
#include "project/CommandList_Manager_StoreAccess.h"
#include "project/CommandList_Manager_StoreHooks.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QSlider>
#include <QTabWidget>
#include <QTableWidget>

namespace lvtest {
namespace {

// Drives the wave command editors without a visible window and checks that the form's fields, its
// controls and the edited command agree. A test makes a command in the fixture's store, runs
// Execute on an editor, casts EditorForm to the concrete form and then changes its controls from
// code. The volume tests find each change in the command at once. The wave reference tests look at
// the form's own copy, New_StreamingMediaData, and call TransferToCommands before they check the
// command. Undo.Before gathers the undo texts, which are searched for the name of the changed
// part.
constexpr int64_t kSec = 10'000'000;

class WaveEditors : public EditorFixture {
 protected:
  void SetUp() override {
    // Registration comes first, so the wave command classes are already known while the base
    // fixture sets up.
    RegisterWaveCommandClasses();
    EditorFixture::SetUp();
  }
  // The file has to be written before this is called. The store access lives until the return, so
  // the new name and the update that follows it both happen while it is held. The check is an
  // EXPECT because an ASSERT cannot be used in a function that returns a value.
  TWaveReferenceCommand* Ref(const QString& File) {
    auto* c = Make<TWaveReferenceCommand>(0, kSec, 4 * kSec);
    TStoreAccess edit(Store.get(), true);
    EXPECT_TRUE(edit.Held());
    c->SetWaveDateiName(File);
    c->StreamingMediaDataObject()->CheckForUpdate();
    return c;
  }
  QString Dir = NewTempDir(QStringLiteral("waveedit"));
};

TEST_F(WaveEditors, DecibelTextSetsOneChannelAndIsShownAgain) {
  auto* p = Make<TWaveVolumeCommand>(0, kSec, 0);
  p->SetVolumeL(1024);
  p->SetVolumeR(1024);
  TVolumeCommandEditor editor;
  ASSERT_TRUE(editor.Execute(p));
  auto* form = dynamic_cast<TForm_VolumeCommandEditor*>(editor.EditorForm);
  ASSERT_NE(form, nullptr);
  // 1024 is full volume, 0 dB. For -6 dB the factor is 10^(-6/20) = 0.5012, and 1024 * 0.5012
  // gives 513. Text that is no number counts as silence, not as an error, so "loud" ends at 0 and
  // is shown as -inf.
  struct Case {
    const char* Text;
    int32_t Volume;
    const char* Shown;
  } const cases[] = {{"-6", 513, "-6.00 dB"}, {"-6 dB", 513, "-6.00 dB"}, {"loud", 0, "-inf. dB"}, {"0", 1024, "0.00 dB"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Text);
    Type(form->Edit_VolumeL, QString::fromLatin1(c.Text));
    EXPECT_EQ(form->VolumeL, c.Volume);
    EXPECT_EQ(form->Edit_VolumeL->text(), QString::fromLatin1(c.Shown));
    // The link box is not ticked in this test, so the right channel has to stay where it was.
    EXPECT_EQ(form->VolumeR, 1024);
    EXPECT_EQ(p->VolumeL(), c.Volume);
  }
  EXPECT_TRUE(Undo.Before.join('|').contains(QStringLiteral("Volume-L"))) << Undo.Before.join('|').toStdString();
}

TEST_F(WaveEditors, LinkedBarsMoveTheOtherChannelByTheSameDifference) {
  auto* p = Make<TWaveVolumeCommand>(0, kSec, 0);
  p->SetVolumeL(1024);
  p->SetVolumeR(800);
  TVolumeCommandEditor editor;
  ASSERT_TRUE(editor.Execute(p));
  auto* form = dynamic_cast<TForm_VolumeCommandEditor*>(editor.EditorForm);
  form->Alles_Anzeigen(nullptr);
  form->CheckBox_VolumeLR->setChecked(true);
  // The left bar goes from 1024 to 900, a step of -124, and the right one follows from 800 to 676.
  // The difference is carried over, not the ratio.
  form->TrackBar_VolumeL->setValue(900);
  EXPECT_EQ(form->VolumeL, 900);
  EXPECT_EQ(form->VolumeR, 676);
  EXPECT_EQ(form->TrackBar_VolumeR->value(), 676);
  EXPECT_EQ(p->VolumeR(), 676);
  // The link is still on, so one step on the left channel also lifts the right one, from 676 to
  // 677.
  form->SpinVolume(true, 1);
  EXPECT_EQ(form->VolumeL, 901);
  EXPECT_EQ(form->VolumeR, 677);
}

TEST_F(WaveEditors, TheChannelGridAndTheVolumesStayTogether) {
  const QString file = WriteWav(Dir + QStringLiteral("/grid.wav"), Sine(8000, 2, 5.0, 440), wk16);
  TWaveReferenceCommand* c = Ref(file);
  TWaveReferenceCommandEditor editor;
  ASSERT_TRUE(editor.Execute(c));
  auto* form = dynamic_cast<TForm_WaveReferenceCommandEditor*>(editor.EditorForm);
  ASSERT_NE(form, nullptr);
  form->Alles_Anzeigen(nullptr);
  QTableWidget* g = form->StringGrid_AudioChannelMixer;
  // Row 0 and column 0 are ordinary cells that hold the headings, so two input channels need three
  // rows and channel n sits at index n.
  ASSERT_GE(g->rowCount(), 3);
  EXPECT_EQ(g->item(0, 0)->text(), QStringLiteral("In \\ Out"));
  EXPECT_EQ(g->item(0, 1)->text(), QStringLiteral("1 Left"));
  EXPECT_EQ(g->item(2, 0)->text(), QStringLiteral("2 Right"));
  // Setting the cell text works like typing: 0.5 * 1024 gives 512. The bar below goes the other
  // way, 256 / 1024 = 0.25.
  g->item(1, 1)->setText(QStringLiteral("0.5"));
  EXPECT_EQ(form->VolumeL, 512);
  form->TrackBar_VolumeL->setValue(256);
  EXPECT_EQ(g->item(1, 1)->text(), QStringLiteral("0.25"));
  g->item(2, 2)->setText(QStringLiteral("half"));  // unreadable: the old factor stays
  EXPECT_EQ(form->VolumeR, 1024);
  editor.TransferToCommands();
  EXPECT_EQ(c->VolumeL(), 256);
  // The mixer counts channels from 0 and the grid from 1, so factor (0, 0) is the cell (1, 1)
  // changed above.
  EXPECT_FLOAT_EQ(c->StreamingMediaDataObject()->AudioChannelMixer_Factor(0, 0), 0.25f);
  EXPECT_FLOAT_EQ(c->StreamingMediaDataObject()->AudioChannelMixer_Factor(1, 1), 1.0f);
}

TEST_F(WaveEditors, StereoDownmixOfSixChannels) {
  const QString file = WriteWav(Dir + QStringLiteral("/six.wav"), Sine(8000, 6, 1.0, 440), wk16);
  TWaveReferenceCommand* c = Ref(file);
  TWaveReferenceCommandEditor editor;
  ASSERT_TRUE(editor.Execute(c));
  auto* form = dynamic_cast<TForm_WaveReferenceCommandEditor*>(editor.EditorForm);
  form->StereoDownmix();
  TQMT_StreamingMediaDataObject* d = form->New_StreamingMediaData.get();
  ASSERT_NE(d, nullptr);
  // One row for each input, with its factors for left and right. Inputs 3 and 4 go to both sides
  // at 0.8, while 5 and 6 go to one side each at full level.
  const float expected[6][2] = {{1, 0}, {0, 1}, {0.8f, 0.8f}, {0.8f, 0.8f}, {1, 0}, {0, 1}};
  for (int32_t i = 0; i < 6; ++i)
    for (int32_t o = 0; o < 2; ++o) EXPECT_FLOAT_EQ(d->AudioChannelMixer_Factor(i, o), expected[i][o]) << i << "->" << o;
  // Six input rows and the heading row.
  EXPECT_EQ(form->StringGrid_AudioChannelMixer->rowCount(), 7);
  editor.TransferToCommands();
  EXPECT_FLOAT_EQ(c->StreamingMediaDataObject()->AudioChannelMixer_Factor(4, 0), 1.0f);
  EXPECT_TRUE(Undo.Before.join('|').contains(QStringLiteral("AudioChannelMixer[..]")));
}

TEST_F(WaveEditors, TheCodecsPageShowsTheCopyAndItsPreferencesReachTheCommand) {
  const QString file = WriteWav(Dir + QStringLiteral("/codecs.wav"), Sine(8000, 2, 1.0, 440), wk16);
  TWaveReferenceCommand* c = Ref(file);
  TWaveReferenceCommandEditor editor;
  ASSERT_TRUE(editor.Execute(c));
  auto* form = dynamic_cast<TForm_WaveReferenceCommandEditor*>(editor.EditorForm);
  ASSERT_NE(form, nullptr);
  form->Alles_Anzeigen(nullptr);
  EXPECT_EQ(form->PageControl_Editor->tabText(form->PageControl_Editor->indexOf(form->TabSheet_Codecs)),
            QStringLiteral("Codecs"));
  // The page has to hold the form's copy and not the command's own object, or a choice made there
  // would change the command before the transfer.
  EXPECT_EQ(form->Frame_Codecs->Assigned_StreamingMediaData(), form->New_StreamingMediaData.get());
  EXPECT_TRUE(form->Frame_Codecs->isEnabled());
  TQMT_MediaInformator* copy = form->New_StreamingMediaData->MediaInformator();
  copy->Preferred_Splitter()->SetFilterName(QStringLiteral("WAV audio demuxer"));
  editor.TransferToCommands();
  EXPECT_EQ(c->StreamingMediaDataObject()->MediaInformator()->Preferred_Splitter()->FilterName(),
            QStringLiteral("WAV audio demuxer"));
  EXPECT_TRUE(Undo.Before.join('|').contains(QStringLiteral("Codecs[")));
}

TEST_F(WaveEditors, SourceUndoTextsAndTheWavePage) {
  EXPECT_EQ(WaveEditorSourceText(QStringLiteral("abcdef.wav")), QStringLiteral("Source[abcdef.wav]"));
  // A name of 10 characters is shown whole. This one has 12, so its first 7 are kept and three
  // dots bring it back to 10.
  EXPECT_EQ(WaveEditorSourceText(QStringLiteral("abcdefgh.wav")), QStringLiteral("Source[abcdefg...]"));
  const QString wav = WriteWav(Dir + QStringLiteral("/page.wav"), Sine(8000, 1, 1.0, 440), wk16);
  const QString mp4 = Dir + QStringLiteral("/page.mp4");
  // Both files hold the same bytes, so only the file name can make the difference in the pages.
  QFile::copy(wav, mp4);
  for (const QString& f : {wav, mp4}) {
    SCOPED_TRACE(f.toStdString());
    TWaveReferenceCommand* c = Ref(f);
    TWaveReferenceCommandEditor editor;
    ASSERT_TRUE(editor.Execute(c));
    auto* form = dynamic_cast<TForm_WaveReferenceCommandEditor*>(editor.EditorForm);
    const int page = form->PageControl_Editor->indexOf(form->TabSheet_Parameters);
    EXPECT_EQ(form->PageControl_Editor->tabText(page), QStringLiteral("WAVE-file"));
    EXPECT_EQ(form->PageControl_Editor->isTabVisible(page), f == wav);
    CustomCommandEditor_CloseActive();
  }
}

}  // namespace
}  // namespace lvtest

namespace lvtest {
namespace {

TEST_F(WaveEditors, TheProgramWideEditorsOpenForTheirCommandsOnly) {
  // The program-wide editors exist only between this call and RemoveAudioTracksHooks, after which
  // the accessor answers null.
  InstallAudioTracksHooks();
  ASSERT_NE(WaveReferenceCommandEditor(), nullptr);
  auto* p = Make<TWaveVolumeCommand>(0, kSec, 0);
  EXPECT_TRUE(EditWaveCommand(p));
  EXPECT_EQ(VolumeCommandEditor()->EditorForm->FCommand, p);
  EXPECT_FALSE(EditWaveCommand(p)) << "one editor at a time";
  CustomCommandEditor_CloseActive();
  // The open editor was closed just before, so this refusal is due to the null command and not to
  // the rule of one editor at a time.
  EXPECT_FALSE(EditWaveCommand(nullptr));
  RemoveAudioTracksHooks();
  EXPECT_EQ(VolumeCommandEditor(), nullptr);
  EXPECT_FALSE(EditWaveCommand(p));
}

}  // namespace
}  // namespace lvtest
