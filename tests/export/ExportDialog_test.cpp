// The export dialog's settings and presets: first use, a preset written with its keys in order
// and read back (video size kept), a listed preset from a subfolder loads that file (once the
// top-level file of the same name was loaded), a name with a dot is kept (once cut at the dot),
// unknown stored texts, a missing preset leaving the dialog as it was, and the audio shortcuts.

#include "core/Globale_Definitionen_Settings.h"
#include "core/Globale_Definitionen_Setup.h"
#include "ExportMemoryEngine.h"
#include "common/TestEnv.h"
#include "export/Export_toAudioVideoFile_DLG.h"
#include "ui/ORVDialogMessage.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>

#include <memory>

namespace {

// Each test runs against its own temporary folder. The settings location, export folder and
// presets folder are globals shared by the whole process, so SetUp saves the last two and TearDown
// puts them back, while the settings location is reset to empty strings. Without that, a later
// test would read and write in this test's folder.
class ExportDialog : public testing::Test {
 protected:
  void SetUp() override {
    // Settings still open from earlier code are closed before the location changes; the dialogs
    // below then work with the new folder.
    CloseGlobalSettings();
    FDir = lvtest::NewTempDir(QStringLiteral("export"));
    SetGlobalSettingsFolder(FDir + QLatin1Char('/'), QStringLiteral("lumaVISO_test"));
    FExportBefore = ExportFolder;
    FPresetsBefore = AudioVideoExportPresetsFolder;
    ExportFolder = FDir + QStringLiteral("/Export");
    // This path ends in a slash because file names are appended to it directly. ExportFolder has
    // none, since the expected default name brings its own slash.
    AudioVideoExportPresetsFolder = FDir + QStringLiteral("/Presets/");
    QDir().mkpath(AudioVideoExportPresetsFolder);
  }
  void TearDown() override {
    CloseGlobalSettings();
    SetGlobalSettingsFolder(QString(), QString());
    ExportFolder = FExportBefore;
    AudioVideoExportPresetsFolder = FPresetsBefore;
  }
  // Preset files are UTF-16 text.
  static QString FileText(const QString& File) {
    const QByteArray b = lvtest::ReadFile(File);
    // The byte count is halved because the length is given in 16-bit units: 200 bytes are 100
    // units. An odd last byte would be dropped.
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(b.constData()), b.size() / 2);
  }
  static bool SetFileText(const QString& File, const QString& Text) {
    // The text goes out in the machine's own byte order, and no byte order mark is added here.
    return lvtest::WriteFile(File, QByteArray(reinterpret_cast<const char*>(Text.utf16()), Text.size() * 2));
  }
  // Returns the key names in file order, from the export section's header to the end of the file.
  // A later section does not stop it, so extra keys there would also show up in a comparison.
  static QStringList KeysInFile(const QString& File) {
    QStringList keys;
    bool inSection = false;
    for (const QString& line : FileText(File).split(QLatin1Char('\n'))) {
      inSection = inSection || line.contains(QStringLiteral("[Export_AudioVideoFile]"));
      const int eq = int(line.indexOf(QLatin1Char('=')));
      // The header line has no equals sign and so gives no key. An equals sign at position 0 is
      // skipped too, as there is no name before it.
      if (inSection && eq > 0) keys << line.left(eq).trimmed();
    }
    return keys;
  }
  QString FDir, FExportBefore, FPresetsBefore;
};

// The temporary folder holds no settings yet, so what the constructor shows here are its fallback
// values.
TEST_F(ExportDialog, FirstUseDefaults) {
  TForm_Export_toAudioVideoFile_DLG d;
  EXPECT_EQ(d.Edit_Filename->text(), ExportFolder + QStringLiteral("/untitled lumaVISO Video.mp4"));
  EXPECT_EQ(d.ComboBox_AudioCodec->currentText(), QStringLiteral("PCM Pulse Code Modulated"));
  EXPECT_EQ(d.ComboBox_VideoCodec->currentText(), QStringLiteral("NV12"));
  EXPECT_EQ(d.ComboBox_SourceFormat->currentIndex(), 0);
  EXPECT_EQ(d.FVideoSourceSurfaceFormat, 87);
  EXPECT_EQ(d.ComboBox_SizeAlignValue->currentText(), QStringLiteral("16"));
  // The rate is checked twice, as the number the dialog calculates with and as the two-decimal
  // text the operator sees.
  EXPECT_DOUBLE_EQ(d.VideoFPS, 30.0);
  EXPECT_EQ(d.MouseUpDownEdit_Framerate->text(), QStringLiteral("30.00"));
  EXPECT_EQ(d.scCheckBox_Video_Flip->checkState(), Qt::Checked);
  EXPECT_EQ(d.scCheckBox_MF_LowLatency->checkState(), Qt::Unchecked);
}

TEST_F(ExportDialog, SettingsComeBackAtTheNextOpening) {
  {
    // The inner scope destroys this dialog before the next one is built, so the values checked
    // below can only have come through the stored settings. The form is never closed here, hence
    // the direct call to WriteSettings.
    TForm_Export_toAudioVideoFile_DLG d;
    d.Edit_Filename->setText(FDir + QStringLiteral("/show.avi"));
    d.ComboBox_VideoCodec->setCurrentIndex(1);
    // The third state is used on purpose: storing the box as a plain yes or no would lose it.
    d.scCheckBox_MF_LowLatency->setCheckState(Qt::PartiallyChecked);
    d.MouseUpDownEdit_Framerate->setText(QStringLiteral("23.976"));
    d.WriteSettings();
  }
  TForm_Export_toAudioVideoFile_DLG d;
  EXPECT_EQ(d.Edit_Filename->text(), FDir + QStringLiteral("/show.avi"));
  EXPECT_EQ(d.ComboBox_VideoCodec->currentText(), QStringLiteral("YUY2"));
  EXPECT_EQ(d.scCheckBox_MF_LowLatency->checkState(), Qt::PartiallyChecked);
  // The field comes back rounded to two decimals: 23.976 is shown as 23.98.
  EXPECT_EQ(d.MouseUpDownEdit_Framerate->text(), QStringLiteral("23.98"));
}

TEST_F(ExportDialog, PresetWritesItsKeysInOrderAndLoadsBackButTheSize) {
  TForm_Export_toAudioVideoFile_DLG d;
  d.ComboBox_VideoCodec->setCurrentIndex(6);  // H264
  d.ComboBox_AudioCodec->setCurrentIndex(7);  // AAC
  d.ComboBox_SourceFormat->setCurrentIndex(3);
  d.MouseUpDownEdit_Framerate->setText(QStringLiteral("25"));
  d.ComboBox_VideoSize->setEditText(QStringLiteral("1280 x 720"));
  // The preset's name becomes the file name with the ending appended after the whole of it, so
  // "Show 1.5" must keep its ".5" both on disk and in the list.
  d.Preset_Save(QStringLiteral("Show 1.5"));
  const QString file = AudioVideoExportPresetsFolder + QStringLiteral("Show 1.5.ORV_AVExport_Preset");
  ASSERT_TRUE(QFile::exists(file));
  const QStringList want{"FileExtension", "MF_LowLatency", "Audio_Included", "Audio_BuffersizeMS", "Audio_Samplerate",
                         "Audio_ChannelDownMixingMode", "Audio_ChannelMixingMode", "Audio_SampleFormat",
                         "Audio_AdjustSettings", "Audio_MF_MT_FIXED_SIZE_SAMPLES", "Audio_Bitrate", "Audio_Codec",
                         "Audio_Used_CodecConfig", "Video_Included", "VideoSize", "VideoAlignSize",
                         "VideoAlignValue_Index", "FPS", "Video_Bitrate", "Video_Codec", "VideoSourceSurfaceFormat",
                         "Video_Flip", "Video_MF_MT_FIXED_SIZE_SAMPLES", "Video_MF_MT_ALL_SAMPLES_INDEPENDENT",
                         "Video_D3D_Manager", "Video_VRAM_Transfer", "Video_D3D_optional", "Video_Processing",
                         "Video_EnhancedProcessing", "Video_HardwareTransforms", "Video_DXVA_disable"};
  // Guards the expected list itself: a name dropped or added while editing it is caught here,
  // before the file is compared.
  ASSERT_EQ(want.size(), 31);
  // Joining the names compares their order as well as their presence, and a failure prints both
  // complete lists.
  EXPECT_EQ(KeysInFile(file).join(QLatin1Char(',')).toStdString(), want.join(QLatin1Char(',')).toStdString());

  // Every control checked after loading is first moved to another value. Otherwise a load that did
  // nothing would still pass.
  d.ComboBox_VideoCodec->setCurrentIndex(0);
  d.ComboBox_AudioCodec->setCurrentIndex(0);
  d.ComboBox_SourceFormat->setCurrentIndex(0);
  d.MouseUpDownEdit_Framerate->setText(QStringLiteral("60"));
  d.ComboBox_VideoSize->setEditText(QStringLiteral("1024 x 768"));
  // Presets_Load only fills the list from the folder; the values are read by Preset_Load further
  // down.
  d.Presets_Load();
  ASSERT_EQ(d.ComboBox_Presets->count(), 1);
  EXPECT_EQ(d.ComboBox_Presets->itemText(0), QStringLiteral("Show 1.5"));
  d.Preset_Load(QStringLiteral("Show 1.5"));
  EXPECT_EQ(d.ComboBox_VideoCodec->currentText(), QStringLiteral("H264"));
  EXPECT_EQ(d.ComboBox_AudioCodec->currentText(), QStringLiteral("AAC"));
  EXPECT_EQ(d.FVideoSourceSurfaceFormat, 103);
  EXPECT_DOUBLE_EQ(d.VideoFPS, 25.0);
  // The file does contain a VideoSize key with 1280 x 720, yet loading leaves the size typed since
  // then.
  EXPECT_EQ(d.ComboBox_VideoSize->currentText(), QStringLiteral("1024 x 768"));
}

TEST_F(ExportDialog, ListedPresetFromASubfolderLoadsThatFile) {
  TForm_Export_toAudioVideoFile_DLG d;
  d.ComboBox_VideoCodec->setCurrentIndex(4);  // WMV2
  d.Preset_Save(QStringLiteral("wmv"));
  QDir().mkpath(AudioVideoExportPresetsFolder + QStringLiteral("sub"));
  // The file is moved, not copied, so the top level holds no preset of this name and a load that
  // looked there would find nothing.
  ASSERT_TRUE(QFile::rename(AudioVideoExportPresetsFolder + QStringLiteral("wmv.ORV_AVExport_Preset"),
                            AudioVideoExportPresetsFolder + QStringLiteral("sub/wmv.ORV_AVExport_Preset")));
  d.ComboBox_VideoCodec->setCurrentIndex(0);
  d.Presets_Load();
  ASSERT_EQ(d.ComboBox_Presets->count(), 1);
  // Calling the signal stands in for the operator's pick, because Qt does not emit activated when
  // the index is set from code.
  d.ComboBox_Presets->activated(0);
  EXPECT_EQ(d.ComboBox_VideoCodec->currentText(), QStringLiteral("Windows Media Video2"));
  // After the load the list goes back to showing no entry.
  EXPECT_EQ(d.ComboBox_Presets->currentIndex(), -1);
}

TEST_F(ExportDialog, UnknownStoredTextsAndMissingPreset) {
  TForm_Export_toAudioVideoFile_DLG d;
  d.ComboBox_SourceFormat->setCurrentIndex(2);
  d.Preset_Save(QStringLiteral("odd"));
  const QString file = AudioVideoExportPresetsFolder + QStringLiteral("odd.ORV_AVExport_Preset");
  QString text = FileText(file);
  // Replacing text that is not there silently does nothing, so this makes sure that the codec line
  // really gets changed.
  ASSERT_TRUE(text.contains(QStringLiteral("Video_Codec=NV12")));
  text.replace(QStringLiteral("Video_Codec=NV12"), QStringLiteral("Video_Codec=Cinepak"));
  text.replace(QStringLiteral("VideoSourceSurfaceFormat=RGB10A2UN"), QStringLiteral("VideoSourceSurfaceFormat=R8"));
  ASSERT_TRUE(SetFileText(file, text));
  d.Preset_Load(QStringLiteral("odd"));
  // The two controls treat an unknown text differently: the codec list ends up with no selection,
  // while the source format goes from item 2 to item 0.
  EXPECT_EQ(d.ComboBox_VideoCodec->currentIndex(), -1);
  EXPECT_EQ(d.ComboBox_SourceFormat->currentIndex(), 0);

  // The codec is set to a known item first, so that the last check can tell an untouched dialog
  // from one that was cleared or reset.
  d.ComboBox_VideoCodec->setCurrentIndex(6);
  d.Preset_Load(QStringLiteral("x"));
  // The message of the failed load is expected at the head of the list, ahead of anything logged
  // earlier.
  EXPECT_EQ(d.Informations().first(), QStringLiteral("\r\nLoading Preset[x] error: IniFile.PrepareReading failed..."));
  EXPECT_EQ(d.ComboBox_VideoCodec->currentText(), QStringLiteral("H264"));
}

TEST_F(ExportDialog, SizeAlignsAndFallsBackToTheOutputWindow) {
  TForm_Export_toAudioVideoFile_DLG d;
  d.ComboBox_VideoSize->setEditText(QStringLiteral("1366 x 768"));
  d.AssignVideoSize();
  // Sizes are rounded up to a multiple of 16: 1366 / 16 is 85.4, so the width becomes 86 * 16 =
  // 1376, while 768 is 48 * 16 already and stays.
  EXPECT_EQ(QSize(d.FVideoWidth, d.FVideoHeight), QSize(1376, 768));
  // The first item turns the alignment off, so the same 1366 passes unchanged. The size is typed
  // again to give both calls the same input.
  d.ComboBox_SizeAlignValue->setCurrentIndex(0);
  d.ComboBox_VideoSize->setEditText(QStringLiteral("1366 x 768"));
  d.AssignVideoSize();
  EXPECT_EQ(QSize(d.FVideoWidth, d.FVideoHeight), QSize(1366, 768));
  // A text that holds no numbers makes the size follow the output window.
  d.ComboBox_VideoSize->setEditText(QStringLiteral("actual"));
  d.AssignVideoSize();
  EXPECT_EQ(QSize(d.FVideoWidth, d.FVideoHeight), TForm_Export_toAudioVideoFile_DLG::OutputClientSize());
}

// The dialog object opens one form; a second Execute while it is open does nothing, and closing
// the form (which writes the settings and frees it) lets the next Execute open a fresh one.
TEST_F(ExportDialog, ExecuteOpensOneFormAtATime) {
  TExport_toAudioVideoFile_Dialog dialog;
  ASSERT_TRUE(dialog.Execute());
  TForm_Export_toAudioVideoFile_DLG* form = dialog.Form_Export_toAudioVideoFile_DLG;
  ASSERT_NE(form, nullptr);
  EXPECT_TRUE(form->isVisible());
  // The refused call must also leave the pointer alone, so the form that is already open stays
  // reachable.
  EXPECT_FALSE(dialog.Execute());
  EXPECT_EQ(dialog.Form_Export_toAudioVideoFile_DLG, form);
  // This value serves as a marker: it can reach the second form only if closing the first one
  // stored it.
  form->MouseUpDownEdit_Video_Bitrate->setText(QStringLiteral("2000000"));
  form->close();
  EXPECT_EQ(dialog.Form_Export_toAudioVideoFile_DLG, nullptr);
  // The pointer is cleared at once on closing, but a deferred deletion waits for an event loop,
  // which this test does not run. Delivering those events by hand completes it before the next
  // form opens.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_TRUE(dialog.Execute());
  EXPECT_EQ(dialog.Form_Export_toAudioVideoFile_DLG->MouseUpDownEdit_Video_Bitrate->text(), QStringLiteral("2000000"));
}

// The overwrite question once answered Yes when its count-down ended, so an unattended export
// replaced the file; now the count-down answers No and the file stays.
TEST_F(ExportDialog, AnExistingFileStaysUnlessTheUserSaysYes) {
  TForm_Export_toAudioVideoFile_DLG d;
  const QString file = FDir + QStringLiteral("/show.mp4");
  ASSERT_TRUE(lvtest::WriteFile(file, "old"));
  d.Edit_Filename->setText(file);
  d.ComboBox_VideoCodec->setCurrentIndex(6);  // H264
  int32_t timedOut = 0;
  // The hook takes the user's place once the box is shown. It notes the answer the box would give
  // on time-out, then advances the count-down by all the time left, so the test does not wait in
  // real time. It captures a local variable by reference and must be replaced before this test
  // returns.
  TORVDialogWithTimeOut::SetShownHook([&](TORVDialogWithTimeOut* Box) {
    timedOut = Box->TimeOutAnswer();
    Box->AdvanceCountDown(Box->RemainingMS());
  });
  EXPECT_FALSE(d.PrepareOutputFile());
  EXPECT_EQ(timedOut, IDNO);
  EXPECT_EQ(lvtest::ReadFile(file), QByteArray("old"));
  TORVDialogWithTimeOut::SetShownHook([](TORVDialogWithTimeOut* Box) { Box->Press(IDYES); });
  EXPECT_TRUE(d.PrepareOutputFile());
  // After a Yes the old file is already gone when PrepareOutputFile returns, before anything new
  // has been written.
  EXPECT_FALSE(QFile::exists(file));
  // The hook is static and outlives this dialog; left in place, it would answer Yes to boxes shown
  // in later tests.
  TORVDialogWithTimeOut::SetShownHook(nullptr);
}

TEST_F(ExportDialog, TheOutputFileGetsTheChosenOrTheFittingEnding) {
  TForm_Export_toAudioVideoFile_DLG d;
  struct TRow {
    const char* Name;
    const char* Ending;
    int Video;  // item of ComboBox_VideoCodec
    bool IncludeVideo;
    const char* Want;
  };
  // With " Auto" a fitting ending stays whatever its case (.MP4), and an unfitting one is replaced
  // by one for the codec: .mkv becomes .avi with item 1 and .mp4 with item 9. A chosen ending wins
  // over the name's own, PCM without video gives .wav, and a name without an ending is left as it
  // is.
  const TRow rows[] = {
      {"/show.MP4", " Auto", 6, true, "/show.MP4"},  {"/show.mp", " Auto", 6, true, "/show.mp4"},
      {"/show.mkv", " Auto", 1, true, "/show.avi"},  {"/show.mkv", " Auto", 9, true, "/show.mp4"},
      {"/show.mp4", ".mkv", 6, true, "/show.mkv"},   {"/show.mp4", " Auto", 6, false, "/show.wav"},
      {"/show", " Auto", 6, true, "/show"},
  };
  for (const TRow& r : rows) {
    // PrepareOutputFile writes its result back into this field, so each row has to set the name
    // afresh.
    d.Edit_Filename->setText(FDir + QLatin1String(r.Name));
    d.ComboBox_FileExtension->setEditText(QLatin1String(r.Ending));
    d.ComboBox_VideoCodec->setCurrentIndex(r.Video);
    d.ComboBox_AudioCodec->setCurrentIndex(0);  // PCM
    d.CheckBox_IncludeVideo->setChecked(r.IncludeVideo);
    EXPECT_TRUE(d.PrepareOutputFile());
    EXPECT_EQ(d.Edit_Filename->text().toStdString(), (FDir + QLatin1String(r.Want)).toStdString()) << r.Name;
  }
}

TEST_F(ExportDialog, WriterStreamsFollowTheControls) {
  TForm_Export_toAudioVideoFile_DLG d;
  d.MouseUpDownEdit_Framerate->setText(QStringLiteral("23.976"));
  // Texts that are not numbers check the fallbacks: the video bitrate becomes 800000 and the audio
  // bitrate 0.
  d.MouseUpDownEdit_Video_Bitrate->setText(QStringLiteral("fast"));
  d.MouseUpDownEdit_Audio_Bitrate->setText(QStringLiteral("loud"));
  d.ComboBox_VideoCodec->setCurrentIndex(-1);
  const TExportVideoStream v = d.VideoStreamChoice();
  // The rate is passed on as hundredths and the rest is cut off, not rounded: 23.976 * 100 =
  // 2397.6 gives 2397 / 100, although the field would show 23.98 after reopening.
  EXPECT_EQ(v.FpsNumerator, 2397u);
  EXPECT_EQ(v.FpsDenominator, 100u);
  EXPECT_EQ(v.Bitrate, 800000);
  EXPECT_EQ(v.Subtype, QStringLiteral("YUY2"));
  EXPECT_EQ(d.AudioStreamChoice(2, 48000, 16).Bitrate, 0);

  // A format without an encoder here fails at AddStream, and the step shows in the list.
  d.ComboBox_VideoCodec->setCurrentIndex(5);  // WMV3
  TExport_SinkWriter w(FDir + QStringLiteral("/a.wmv"));
  const HRESULT hr = w.AddStream_Video(d.VideoStreamChoice());
  // hrCheck hands the result on, negative meaning failure, and puts the failed step's text at the
  // head of the list.
  EXPECT_LT(d.hrCheck(hr, w.LastStepText(), QStringLiteral("Video")), 0);
  EXPECT_TRUE(d.Informations().first().startsWith(
      QStringLiteral("\r\n sinkWriter.AddStream(mediaTypeOut_V, streamIndex_V): FAILED: ")))
      << d.Informations().first().toStdString();
}

// The configuration list shows what the chosen encoder takes, with its byte rate and bit depth,
// and the entry chosen there is the one the writer is asked for.
TEST_F(ExportDialog, TheChosenAudioConfigurationGoesToTheWriter) {
  if (!ExportHasAudioEncoder(QStringLiteral("AAC"))) GTEST_SKIP() << "no AAC encoder: run scripts/install-deps.sh";
  TForm_Export_toAudioVideoFile_DLG d;
  // The codec list has the same order as ExportAudioFormats(), so the format's position there
  // serves as the item index.
  for (size_t i = 0; i < ExportAudioFormats().size(); ++i)
    if (qstrcmp(ExportAudioFormats()[i].Name, "AAC") == 0) {
      d.ComboBox_AudioCodec->setCurrentIndex(int(i));
      emit d.ComboBox_AudioCodec->activated(int(i));  // as the operator's pick
    }
  ASSERT_GE(d.ComboBox_AudioOutputMediatypes->count(), 2);
  const QString first = d.ComboBox_AudioOutputMediatypes->itemText(0);
  EXPECT_TRUE(first.startsWith(QStringLiteral("0: AAC [2 c,  48000 hz,  "))) << first.toStdString();
  EXPECT_TRUE(first.endsWith(QStringLiteral(" b/s,  16 bit]"))) << first.toStdString();
  const int mono = d.ComboBox_AudioOutputMediatypes->findText(QStringLiteral("AAC [1 c,  44100 hz"), Qt::MatchContains);
  ASSERT_GE(mono, 0);
  d.ComboBox_AudioOutputMediatypes->setCurrentIndex(mono);
  // The arguments describe the incoming sound, stereo at 48000 Hz. The output must nevertheless
  // follow the chosen entry, mono at 44100 Hz.
  const TExportAudioStream a = d.AudioStreamChoice(2, 48000, 16);
  EXPECT_EQ(a.OutChannels, 1);
  EXPECT_EQ(a.OutSamplesPerSec, 44100);
}

// The audio shortcuts: "Stereo downmix" sets its combination and shows down only while it
// holds; "User matrix" picked by hand opens its editor, set by a preset it does not; the project
// button shows the mixer's format and opens the project's sound settings.
TEST_F(ExportDialog, AudioShortcutsSetAndShowTheirChoices) {
  TForm_Export_toAudioVideoFile_DLG d;
  auto engine = std::make_unique<exporttest::TMemoryExportEngine>();
  exporttest::TMemoryExportEngine* e = engine.get();
  // Ownership moves to the dialog here. The plain pointer kept above is only for reading the
  // engine's counters and is valid as long as the dialog keeps that engine.
  d.SetRunEngine(std::move(engine));
  QPushButton* stereo = d.SpeedButton_Audio_SetStereoDownmixing;
  EXPECT_EQ(d.SpeedButton_Audio_ProjectSettings_Infos->text(), e->FormatDescription);
  EXPECT_FALSE(stereo->isChecked());

  for (int click = 0; click < 2; ++click) {  // a second click keeps the combination
    // A click on a checkable button normally toggles it, so the second round shows that the dialog
    // presses it down again while the combination holds.
    stereo->click();
    EXPECT_TRUE(d.CheckBox_AdjustAudioSettings->isChecked());
    EXPECT_EQ(d.ComboBox_Audio_SampleFormat->currentIndex(), 1);
    EXPECT_EQ(d.ComboBox_Audio_ChannelDownMixingMode->currentIndex(), 1);
    EXPECT_EQ(d.ComboBox_Audio_ChannelMixingMode->currentIndex(), 2);
    EXPECT_TRUE(stereo->isChecked()) << click;
  }
  // Changing a single part of the combination releases the button, and restoring that part presses
  // it again, without another click.
  d.ComboBox_Audio_SampleFormat->setCurrentIndex(0);
  EXPECT_FALSE(stereo->isChecked());
  d.ComboBox_Audio_SampleFormat->setCurrentIndex(1);
  EXPECT_TRUE(stereo->isChecked());

  // A mode picked by hand: the button follows at the next idle step; "User matrix" opens its editor.
  d.ComboBox_Audio_ChannelMixingMode->setCurrentIndex(1);
  emit d.ComboBox_Audio_ChannelMixingMode->activated(1);
  // The idle step is called directly because no event loop runs here to trigger it.
  d.IdleAction(&d, 0);
  EXPECT_FALSE(stereo->isChecked());
  EXPECT_EQ(e->UserMatrixEdits, 1);
  d.Preset_Save(QStringLiteral("matrix"));
  d.ComboBox_Audio_ChannelMixingMode->setCurrentIndex(0);
  // The preset holds mode 1, so loading it changes the control back from 0. The editor count
  // staying at 1 shows that only the operator's own pick opens the editor.
  d.Preset_Load(QStringLiteral("matrix"));
  EXPECT_EQ(d.ComboBox_Audio_ChannelMixingMode->currentIndex(), 1);
  EXPECT_EQ(e->UserMatrixEdits, 1);

  d.SpeedButton_Audio_ProjectSettings_Infos->click();
  EXPECT_EQ(e->ProjectSoundEdits, 1);
}

}  // namespace
