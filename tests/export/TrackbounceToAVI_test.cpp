// The older export dialog: its settings (first use, clamps, the closing order), the techniques and
// their endings, the encoder lists (made-up and real registries), encoder preparation, the audio
// format, and GO writing the area through the chain of the chosen technique.

#include "ExportMedia.h"
#include "ExportMemoryEngine.h"

#include "common/TestEnv.h"
#include "core/Globale_Definitionen_Settings.h"
#include "core/Globale_Definitionen_Setup.h"
#include "core/Globale_Definitionen_System.h"
#include "core/Global_StartupManager_State.h"
#include "media_types/QMT_GStreamer_Owners.h"
#include "export/Export_DialogShared.h"
#include "export/Export_TrackbounceToAVI_DLG.h"
#include "export/Export_toAudioVideoFile_DLG.h"
#include "media/QMT_ElementSettings.h"
#include "media/QMT_ElementSettings_Dialog.h"
#include "playback/Global_StartupManager.h"
#include "ui/ORVDialogMessage.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QGroupBox>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <stdexcept>
#include <memory>

namespace {

using namespace exporttest;

// Describes an element by hand, so the list rules can be tested without the plug-in being
// installed. Makeable is set to 1 because an encoder with 0 is kept out of the technique lists.
TDSFactoryInfo Fake(const char* Name, const char* Long, const char* Klass) {
  TDSFactoryInfo f;
  f.Name = QLatin1String(Name);
  f.LongName = QLatin1String(Long);
  f.Klass = QLatin1String(Klass);
  f.Makeable = 1;
  return f;
}

// A fake whose caps are Caps: a muxer's sink caps, an encoder's src caps.
TDSFactoryInfo FakeWithCaps(const char* Name, const char* Long, const char* Klass, const char* Caps) {
  // The lists read these caps through GStreamer, which the program has started by then.
  EnsureGStreamer();
  // The class decides which side gets Caps: "Codec/Muxer" contains "Muxer", so they become the
  // sink caps, while an encoder's class sends them to the source caps.
  TDSFactoryInfo f = Fake(Name, Long, Klass);
  (f.Klass.contains(QLatin1String("Muxer")) ? f.SinkCaps : f.SrcCaps) = QLatin1String(Caps);
  return f;
}

// A small registry of real elements, so the dialog's own pipeline can make them.
std::vector<TDSFactoryInfo> SmallRegistry() {
  // The order of the entries is not the order of the lists, which are sorted by text. twopadmux is
  // listed although it cannot be made, and the cases of the configure buttons rely on that.
  TDSFactoryInfo lame = Fake("lamemp3enc", "L.A.M.E. mp3 encoder (MP3)", "Codec/Encoder/Audio");
  lame.OffersMP3 = true;
  TDSFactoryInfo x264 = Fake("x264enc", "x264 H.264 Encoder", "Codec/Encoder/Video");
  TDSFactoryInfo mux = Fake("avmux_dvd", "libav MPEG-2 PS (DVD VOB) muxer", "Codec/Muxer");
  TDSFactoryInfo sink = Fake("filesink", "File Sink", "Sink/File");
  sink.WritableLocation = true;
  // A muxer that takes exactly two streams as they come, and a writer that muxes itself.
  TDSFactoryInfo twoPads = Fake("twopadmux", "Two Pad Muxer", "Codec/Muxer");
  // Two fixed sink pads mark a muxer that takes the streams as they come, and the dialog then
  // leaves the encoders no place. The three templates are these two pads and the output.
  twoPads.AlwaysSinkPads = 2;
  twoPads.PadTemplates = 3;
  TDSFactoryInfo muxingSink = Fake("muxingsink", "Muxing File Sink", "Sink/File");
  muxingSink.WritableLocation = true;
  // The second template is what sets this writer apart from filesink above: once it is chosen, the
  // muxer list is disabled along with the encoders.
  muxingSink.PadTemplates = 2;
  return {lame, x264, mux, sink, twoPads, muxingSink};
}

// Asks GStreamer's installed registry, not the made-up one the fixture sets, so an element can be
// listed in the dialog while Have denies it.
bool Have(const char* Factory) { return gstown::HasFactory(Factory); }

// Chooses by the factory name kept in the item's data. A missing name gives index -1, which clears
// the selection and fails the check. The ASSERT leaves just this helper, so a test that must not
// go on wraps the call in ASSERT_NO_FATAL_FAILURE. Choosing the entry that is already current
// emits no change signal.
void Select(QComboBox* Combo, const char* Factory) {
  Combo->setCurrentIndex(Combo->findData(QLatin1String(Factory)));
  ASSERT_GE(Combo->currentIndex(), 0) << Factory;
}

// The settings folder, ExportFolder and LogsFolder are global. SetUp points them into a temporary
// folder and TearDown puts them back, or a test would write into the user's folders and influence
// the tests after it.
class TrackbounceToAVI : public testing::Test {
 protected:
  void SetUp() override {
    // Closed before the folder changes, so that what is read and written from here on belongs to
    // the new folder.
    CloseGlobalSettings();
    FDir = lvtest::NewTempDir(QStringLiteral("legacyexport"));
    SetGlobalSettingsFolder(FDir + QLatin1Char('/'), QStringLiteral("lumaVISO_test"));
    FExportBefore = ExportFolder;
    ExportFolder = FDir + QStringLiteral("/Export");
    FLogsBefore = LogsFolder;
    // The graph's log is written here as well; WritesTheArea reads it back from this folder.
    LogsFolder = FDir;
    // Has to be in place before a form opens, because the lists are built from it then. Tests that
    // want this machine's encoders pass nullptr.
    SetDSExportFactorySource(&SmallRegistry);
    // Says the program is the active one, whatever window has the focus on the test machine.
    SetApplicationActiveHook([] { return true; });
  }
  void TearDown() override {
    // The hooks of several tests capture locals of the test body by reference. Those are gone by
    // now, so the hook is removed before the form is destroyed and could still show something.
    TORVDialogWithTimeOut::SetShownHook(nullptr);
    // Destroyed while the made-up registry and the test's folders still hold, because the form
    // does work even at its end, such as giving the timeline its area back.
    Form.reset();
    SetApplicationActiveHook(nullptr);
    SetDSExportFactorySource(nullptr);
    CloseGlobalSettings();
    SetGlobalSettingsFolder(QString(), QString());
    ExportFolder = FExportBefore;
    LogsFolder = FLogsBefore;
  }
  // The form owns the engine and Engine just borrows it, so the pointer is dangling as soon as the
  // form is gone. On a second call the new form is built before the old one is destroyed; a test
  // that needs the other order resets Form first.
  void Open() {
    auto engine = std::make_unique<TMemoryExportEngine>();
    Engine = engine.get();
    Form = std::make_unique<TForm_TrackbounceToAVI_DLG>(&Dialog, std::move(engine));
  }
  // The technique comes first: the click fills the codec list with the MP3 encoders, and the
  // choice is made from that list.
  void OpenWithLame() {
    Open();
    Form->Button_Teqnique[int(TDSExportTechnique::MP3)]->click();
    Select(Form->ComboBox_DS_AudioCodec, "lamemp3enc");
  }
  // Puts a value into the section the dialog reads when it opens, so it has to be called before
  // Open().
  static void Write(const char* Key, const QString& Value) {
    GlobalSettings_WriteString(QStringLiteral("AVI_Trackbouncing"), QLatin1String(Key), Value);
  }
  // Returns the keys of the dialog's section in the order they stand in the file. The settings are
  // closed first so that the file on disk is complete.
  QStringList KeysInSettings() const {
    CloseGlobalSettings();
    QStringList keys;
    // Looks through the files of the folder without knowing the settings file's name. A log adds
    // nothing, since no line of it opens the wanted section.
    for (const QFileInfo& f : QDir(FDir).entryInfoList(QDir::Files)) {
      const QByteArray b = lvtest::ReadFile(f.filePath());
      // The text may be UTF-16 or UTF-8. A leading FF FE mark tells UTF-16, and so does a zero as
      // the second byte, as a Latin letter has it in little-endian UTF-16 without a mark. The size
      // is halved because fromUtf16 counts units of two bytes.
      QString text = b.startsWith("\xFF\xFE") || (b.size() > 1 && b[1] == 0)
                         ? QString::fromUtf16(reinterpret_cast<const char16_t*>(b.constData()), b.size() / 2)
                         : QString::fromUtf8(b);
      bool in = false;
      for (const QString& line : text.split(QLatin1Char('\n'))) {
        // A section line switches the collecting on or off, so keys of the same name in other
        // sections do not count.
        if (line.trimmed().startsWith(QLatin1Char('['))) in = line.contains(QStringLiteral("[AVI_Trackbouncing]"));
        const int eq = int(line.indexOf(QLatin1Char('=')));
        // Greater than 0 drops lines without an equals sign (-1) and lines with nothing before it
        // (0).
        if (in && eq > 0) keys << line.left(eq).trimmed();
      }
    }
    return keys;
  }
  QString FDir, FExportBefore, FLogsBefore;
  // The choices the dialog remembers. They belong to the fixture and outlive a form, so a second
  // opening sees them even without the file; a test of the file has to clear them in between.
  TTrackbounceToAVIDialog Dialog;
  TMemoryExportEngine* Engine = nullptr;
  std::unique_ptr<TForm_TrackbounceToAVI_DLG> Form;
};

TEST_F(TrackbounceToAVI, FirstOpeningDefaults) {
  Open();
  EXPECT_EQ(Form->windowTitle(), QStringLiteral("Audio / Video export..."));
  EXPECT_EQ(Form->Technique(), TDSExportTechnique::AVI20);
  // The buttons are indexed by the number of the technique, so button 1 is the one of AVI20.
  EXPECT_TRUE(Form->Button_Teqnique[1]->isChecked());
  EXPECT_EQ(Form->ComboBox_SizeAlignValue->currentText(), QStringLiteral("16"));
  EXPECT_DOUBLE_EQ(Form->VideoFPS, 30.0);
  EXPECT_TRUE(Form->CheckBox_IncludeVideo->isChecked());
  EXPECT_TRUE(Form->CheckBox_IncludeAudio->isChecked());
  EXPECT_EQ(Form->Edit_AVI_Filename->text(), ExportFolder + QStringLiteral("/untitled lumaVISO Video.avi"));
  QStringList presets;
  for (int i = 0; i < Form->ComboBox_AudioBufferSize_Presets->count(); ++i) presets << Form->ComboBox_AudioBufferSize_Presets->itemText(i);
  // Sorted as text and not by size, which puts 1000 before 200 and 96 last.
  EXPECT_EQ(presets, (QStringList{"100", "1000", "200", "2000", "500", "96"}));
  // The first video entry is "none": nothing to configure.
  EXPECT_FALSE(Form->Button_ConfigureVideoEncoder->isEnabled());
}

// The compression quality row: percent from highest to lowest, then the encoder's default.
TEST_F(TrackbounceToAVI, TheQualityPresetsRunFromHighestToTheEncodersDefault) {
  Open();
  QComboBox* presets = Form->Combobox_AMVideoCompression_Quality_Presets;
  QStringList items;
  for (int i = 0; i < presets->count(); ++i) items << presets->itemText(i);
  EXPECT_EQ(items, (QStringList{"100", "90", "80", "70", "60", "50", "40", "30", "20", "10", "0", "-1"}));
  EXPECT_EQ(presets->toolTip(), QStringLiteral("Encoding quality: 0 = lowest, 100 = highest, -1 = encoders default"));
  EXPECT_EQ(Form->MouseUpDownEdit_AMVideoCompression_Quality->toolTip(), QStringLiteral("Encoding quality: 0 = lowest 100 = highest"));
  // Entry 1 reads 90 and entry 11 is the last, -1. The signal is emitted by hand because activated
  // stands for a user's pick and setCurrentIndex does not send it.
  for (const int at : {1, 11}) {
    emit presets->activated(at);
    EXPECT_EQ(Form->MouseUpDownEdit_AMVideoCompression_Quality->text(), items[at]);
  }
}

// The key-frame row, the "D" buttons and the hints of the codec lists read as the operator is told.
TEST_F(TrackbounceToAVI, TheKeyframeRowAndTheDefaultButtonsSpeakOfTheChosenEncoder) {
  if (!Have("x264enc")) GTEST_SKIP() << "x264enc missing: run scripts/install-deps.sh";
  Open();
  QComboBox* keys = Form->ComboBox_AMVideoCompression_KeyframeInterval_Presets;
  QStringList items;
  for (int i = 0; i < keys->count(); ++i) items << keys->itemText(i);
  EXPECT_EQ(items, (QStringList{"300", "200", "100", "90", "80", "70", "60", "50", "40", "30", "20", "10", "0", "-1"}));
  QStringList labels;
  for (QLabel* l : Form->Panel_AMVideoCompression->findChildren<QLabel*>()) labels << l->text();
  EXPECT_EQ(labels, (QStringList{"Quality (%)", "Keyframe interval"}));
  EXPECT_EQ(Form->ComboBox_DS_AudioCodec->toolTip(), QStringLiteral("Select the audio-codec to use"));
  EXPECT_EQ(Form->ComboBox_DS_VideoCodec->toolTip(), QStringLiteral("Select the video-codec to use"));
  EXPECT_EQ(Form->ComboBox_DS_AudioStreamConfig->toolTip(), QStringLiteral("Adjust the audio output-stream configuration"));
  EXPECT_EQ(Form->ComboBox_DS_VideoStreamConfig->toolTip(), QStringLiteral("Adjust the video output-stream configuration"));
  QPushButton* quality = Form->Button_AMVideoCompression_Default_Quality;
  QPushButton* rate = Form->Button_AMVideoCompression_Default_Keyframerate;
  ASSERT_TRUE(quality && rate);
  EXPECT_EQ(quality->text(), QStringLiteral("D"));
  EXPECT_EQ(rate->toolTip(), QStringLiteral("Default keyframe interval"));

  // x264 rates by its bit rate and places its own key frames: both defaults read -1.
  Form->show();
  Select(Form->ComboBox_DS_VideoCodec, "x264enc");
  // isVisible is true for a control just while its window is shown, hence the show() above. Tests
  // that leave the form hidden ask isVisibleTo instead.
  ASSERT_TRUE(Form->Panel_AMVideoCompression->isVisible());
  // Both fields are moved away from -1 first, so that the clicks have something to change.
  Form->MouseUpDownEdit_AMVideoCompression_Quality->setText(QStringLiteral("50"));
  Form->MouseUpDownEdit_AMVideoCompression_KeyframeInterval->setText(QStringLiteral("50"));
  quality->click();
  rate->click();
  EXPECT_EQ(Form->MouseUpDownEdit_AMVideoCompression_Quality->text(), QStringLiteral("-1"));
  EXPECT_EQ(Form->MouseUpDownEdit_AMVideoCompression_KeyframeInterval->text(), QStringLiteral("-1"));
}

// The list build tells what it examines, scan by scan, and ends each scan; the dialog keeps the end.
TEST_F(TrackbounceToAVI, TheListBuildShowsWhatItScans) {
  QStringList seen;
  TDSExportLists l;
  BuildDSExportLists(SmallRegistry(), l, {}, [&](int I, int N, const QString& Name) {
    seen << (I < 0 ? QStringLiteral("done") : QStringLiteral("%1 / %2: %3").arg(I).arg(N).arg(Name));
  });
  // The four scans are file writers, muxers, audio encoders and video encoders. The numbers are
  // places in the list sorted by long name without regard to case: File Sink is 0 although
  // SmallRegistry has it fourth, and x264 comes last with 5.
  EXPECT_EQ(seen, (QStringList{"0 / 6: File Sink", "3 / 6: Muxing File Sink", "done", "2 / 6: libav MPEG-2 PS (DVD VOB) muxer",
                               "4 / 6: Two Pad Muxer", "done", "1 / 6: L.A.M.E. mp3 encoder (MP3)", "done",
                               "5 / 6: x264 H.264 Encoder", "done"}));
  Open();
  QStringList shown;
  for (int i = 0; i < Form->ListBox_EscapeInfo->count(); ++i) shown << Form->ListBox_EscapeInfo->item(i)->text();
  // The dialog keeps two lines of its own scan, the start and the end, and not one for each
  // element.
  EXPECT_EQ(shown, (QStringList{"Initializing elements...", "Scanning done"}));
}

// The run writes MPEG-2 with mpeg2enc whatever its "format" says: its page does not offer it.
TEST(TrackbouncePages, Mpeg2encOffersNoFormatTheRunOverwrites) {
  if (!Have("mpeg2enc")) GTEST_SKIP() << "mpeg2enc missing: run scripts/install-deps.sh";
  // The element is made but put into no pipeline; reading its properties needs no more than that.
  const gstown::TElement e = gstown::MakeElement("mpeg2enc");
  QStringList names;
  for (const TElementProperty& p : ListElementSettingsProperties(e.get())) names << p.Name;
  EXPECT_FALSE(names.contains(QStringLiteral("format")));
  // Guards the check above, which an empty list would pass as well.
  EXPECT_TRUE(names.contains(QStringLiteral("quantisation")));
}

// A key and a value as a settings file may hold them, and a check on the form that opens with
// them. Check is a function because the rows look at different controls.
struct TStoredCase {
  const char* Name;
  const char* Key;
  const char* Value;
  std::function<void(TForm_TrackbounceToAVI_DLG&)> Check;
  friend void PrintTo(const TStoredCase& c, std::ostream* os) { *os << c.Name; }
};

class TrackbounceStored : public TrackbounceToAVI, public testing::WithParamInterface<TStoredCase> {};

TEST_P(TrackbounceStored, ShowsTheStoredValue) {
  Write(GetParam().Key, QLatin1String(GetParam().Value));
  Open();
  GetParam().Check(*Form);
}

// The frame rate is held between 0.01 and 100: a stored 500 shows as 100.00 and a stored 0 as
// 0.01, since at a rate of 0 a frame would have no length. A size written with a capital X is
// taken and shown with a small one.
INSTANTIATE_TEST_SUITE_P(
    Settings, TrackbounceStored,
    testing::Values(
        TStoredCase{"Technique9IsWav", "Teqnique", "9",
                    [](TForm_TrackbounceToAVI_DLG& F) {
                      EXPECT_EQ(F.Technique(), TDSExportTechnique::WAV);
                      // The file name has to follow the technique that was loaded, not keep the
                      // .avi of the first opening.
                      EXPECT_TRUE(F.Edit_AVI_Filename->text().endsWith(QStringLiteral(".wav")));
                    }},
        TStoredCase{"Fps500", "FPS", "500",
                    [](TForm_TrackbounceToAVI_DLG& F) { EXPECT_EQ(F.MouseUpDownEdit_Framerate->text(), QStringLiteral("100.00")); }},
        TStoredCase{"Fps0", "FPS", "0",
                    [](TForm_TrackbounceToAVI_DLG& F) { EXPECT_EQ(F.MouseUpDownEdit_Framerate->text(), QStringLiteral("0.01")); }},
        TStoredCase{"SizeInCapitals", "VideoSize", "1024X768",
                    [](TForm_TrackbounceToAVI_DLG& F) { EXPECT_EQ(F.ComboBox_VideoSize->currentText(), QStringLiteral("1024x768")); }},
        TStoredCase{"SizeWithoutX", "VideoSize", "big",
                    [](TForm_TrackbounceToAVI_DLG& F) {
                      // A text without an x gives no width and height, so the dialog falls back to
                      // the size of the output's client area. That depends on the machine and is
                      // asked for here instead of being written down.
                      const QSize c = TForm_Export_toAudioVideoFile_DLG::OutputClientSize();
                      EXPECT_EQ(F.ComboBox_VideoSize->currentText(), QStringLiteral("%1x%2").arg(c.width()).arg(c.height()));
                    }}),
    [](const auto& I) { return std::string(I.param.Name); });

TEST_F(TrackbounceToAVI, ClosingWritesEveryKeyInOrderAndGivesTheStretchModeBack) {
  Open();
  // The value from before the click is kept, because closing has to give back this one and not the
  // changed one.
  const bool stretch = Engine->Stretch;
  Form->CheckBox_StretchToExtents->click();
  EXPECT_NE(Engine->Stretch, stretch);
  // A playing transport at 3 s makes the way the dialog closes visible: it seeks to 0 and then
  // back to 3 s.
  Engine->Transport = msPlaying;
  Engine->SetTransportPosition(3 * Sec);
  Form->close();
  EXPECT_EQ(Engine->Stretch, stretch);
  // The transport goes on where it was, seeked away and back.
  EXPECT_EQ(Engine->Transport, msPlaying);
  // The list is read from its end, since earlier seeks are not what is tested. Without enough
  // entries, size() - 2 would wrap around and index far outside.
  ASSERT_GE(Engine->TransportPositions.size(), 3u);
  EXPECT_EQ(Engine->TransportPositions[Engine->TransportPositions.size() - 2], 0);
  EXPECT_EQ(Engine->TransportPositions.back(), 3 * Sec);
  // Compared in order and number, so a new key has to be added here at the place where it is
  // written. The names are the stored format: a renamed key would lose its value from existing
  // settings files.
  const QStringList golden{
      "FileName", "Teqnique", "SourceSurfaceFormat", "Audio_Used_DS_Codec", "Video_Used_DS_Codec", "Audio_Used_ASF_Codec",
      "Video_Used_ASF_Codec", "Video_Used_AVI_Codec", "Video_Used_MPG_Codec", "Audio_Used_AVI_Codec", "Audio_Used_MPG_Codec",
      "Audio_Used_MP3_Codec", "Audio_Used_WAV_Codec", "FormatIndex_DSAudioAVIFilters", "FormatIndex_DSAudioMPGFilters",
      "FormatIndex_DSAudioMP3Filters", "FormatIndex_DSAudioWAVFilters", "FormatIndex_DSVideoAVIFilters",
      "FormatIndex_DSVideoMPGFilters", "Video_Used_ASF_Quality", "Video_Used_ASF_Bitrate", "AMVideoCompression_Quality",
      "AMVideoCompression_KeyframeInterval", "FileSinkIndex", "MuxerIndex", "AudioStreamConfigIndex", "VideoStreamConfigIndex",
      "Video_Included", "VideoSize", "VideoAlignSize", "VideoAlignValue_Index", "FPS", "VideoCompressOptions_fccHandler",
      "VideoCompressOptions_dwKeyFrameEvery", "VideoCompressOptions_dwQuality", "VideoCompressOptions_dwBytesPerSecond",
      "VideoCompressOptions_dwFlags", "VideoCompressOptions_dwInterleaveEvery", "Audio_Included", "AudioCompressor_PresetName",
      "Audio_Samplerate", "Audio_BuffersizeMS", "Audio_ChannelDownMixingMode", "Audio_ChannelMixingMode", "Audio_SampleFormat",
      "Audio_AdjustSettings", "ElementSettings"};
  EXPECT_EQ(KeysInSettings(), golden);
}

TEST_F(TrackbounceToAVI, Mp3DisablesVideoAndKeepsTheAviChoices) {
  Open();
  // Row 0 is the none item, so row 1 is the first real encoder.
  Form->ComboBox_DS_AudioCodec->setCurrentIndex(1);
  const int aviAudio = Dialog.ItemIndex_DSAudioAVIFilters;
  EXPECT_EQ(aviAudio, 1);
  Form->Button_Teqnique[int(TDSExportTechnique::MP3)]->click();
  EXPECT_FALSE(Form->CheckBox_IncludeVideo->isEnabled());
  EXPECT_EQ(Form->CheckBox_IncludeVideo->property("Tag").toInt(), 0);
  EXPECT_FALSE(Form->Panel_DS_Video_Codec->isVisibleTo(Form.get()));
  EXPECT_FALSE(Form->Choices().IncludeVideo);
  Form->Button_Teqnique[int(TDSExportTechnique::AVI20)]->click();
  // The codec list was refilled twice in between. The row comes back from the index kept for AVI,
  // not from what the MP3 list had selected.
  EXPECT_EQ(Form->ComboBox_DS_AudioCodec->currentIndex(), aviAudio);
  EXPECT_TRUE(Form->Choices().IncludeVideo);
}

TEST_F(TrackbounceToAVI, EveryTechniqueGivesItsEnding) {
  // The techniques and the endings they write; the two AVI techniques share one.
  const std::pair<TDSExportTechnique, const char*> endings[] = {
      {TDSExportTechnique::AVI10, ".avi"}, {TDSExportTechnique::AVI20, ".avi"}, {TDSExportTechnique::WMV, ".wmv"},
      {TDSExportTechnique::WMA, ".wma"},   {TDSExportTechnique::MPG, ".mpg"},   {TDSExportTechnique::MP3, ".mp3"},
      {TDSExportTechnique::WAV, ".wav"}};
  for (const auto& [t, e] : endings) {
    // An existing ending is replaced and a missing one added. The dot in the folder name a.b must
    // not be taken for the start of an ending, or "/a.b/show" would lose its file name.
    EXPECT_EQ(SetFileExtensionForTechnique(QStringLiteral("/a.b/show.old"), t), QStringLiteral("/a.b/show") + QLatin1String(e));
    EXPECT_EQ(SetFileExtensionForTechnique(QStringLiteral("/a.b/show"), t), QStringLiteral("/a.b/show") + QLatin1String(e));
  }
  // The browse dialog offers the technique's kind first, then the catalogue's media kinds.
  EXPECT_EQ(DSExportBrowseFilter(TDSExportTechnique::WAV, {QStringLiteral("Sound (*.wav *.mp3)")}),
            QStringLiteral("WAV-files (*.WAV *.wav);;Sound (*.wav *.mp3)"));
  Open();
  // The techniques for sound alone: Choices() has to leave the video out, although the box was
  // ticked when the form opened.
  for (TDSExportTechnique t : {TDSExportTechnique::WAV, TDSExportTechnique::MP3, TDSExportTechnique::WMA}) {
    Form->Button_Teqnique[int(t)]->click();
    EXPECT_FALSE(Form->Choices().IncludeVideo);
  }
}

// The audio shortcuts apply at once: "Stereo downmix" sets the format and shows down while it
// holds, "User matrix" picked by hand opens its editor, the project button shows the mixer's
// format and opens its settings; a double click on the file name shows it in the explorer.
TEST_F(TrackbounceToAVI, AudioShortcutsAndTheFileNameActAtOnce) {
  Open();
  QPushButton* stereo = Form->SpeedButton_Audio_SetStereoDownmixing;
  EXPECT_EQ(Form->SpeedButton_Audio_ProjectSettings_Infos->text(), Engine->FormatDescription);
  // 0xFFFE is the tag of the extensible format and 1 the tag of plain PCM, so the tag shows
  // whether the project's own format or the shortcut's is in use.
  EXPECT_EQ(Form->WaveFormatEx_Used.Format.wFormatTag, 0xFFFE);  // the project's own
  stereo->click();
  EXPECT_TRUE(stereo->isChecked());
  EXPECT_TRUE(Form->CheckBox_AdjustAudioSettings->isChecked());
  EXPECT_EQ(Form->ComboBox_Audio_ChannelMixingMode->currentIndex(), 2);
  EXPECT_EQ(Form->WaveFormatEx_Used.Format.wFormatTag, 1);
  EXPECT_EQ(Form->WaveFormatEx_Used.Format.nChannels, 2);
  EXPECT_EQ(Form->WaveFormatEx_Used.Format.wBitsPerSample, 16);
  // Another sample format chosen by hand means that the shortcut's format no longer holds, so its
  // button has to come up again.
  Form->ComboBox_Audio_SampleFormat->setCurrentIndex(0);
  EXPECT_FALSE(stereo->isChecked());

  // A row set by the program must not open the matrix editor. Just the activated signal below,
  // which Qt sends for a user's pick, may do that, so the count goes from 0 to 1 there.
  Form->ComboBox_Audio_ChannelMixingMode->setCurrentIndex(0);
  EXPECT_EQ(Engine->UserMatrixEdits, 0);
  emit Form->ComboBox_Audio_ChannelMixingMode->activated(1);
  EXPECT_EQ(Engine->UserMatrixEdits, 1);
  Form->SpeedButton_Audio_ProjectSettings_Infos->click();
  EXPECT_EQ(Engine->ProjectSoundEdits, 1);

  // sendEvent delivers the event before it returns, so the event may live on the stack and the
  // result can be checked right after.
  QMouseEvent twice(QEvent::MouseButtonDblClick, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(Form->Edit_AVI_Filename, &twice);
  EXPECT_EQ(Engine->Explored, QStringList{Form->Edit_AVI_Filename->text()});
}

TEST_F(TrackbounceToAVI, TheAreaFollowsTheTimelineAndClosingGivesItsAreaBack) {
  Open();  // the timeline's area: 0 to 2 s
  EXPECT_EQ(Form->Position_Stop, 2 * Sec);
  int64_t start = -1, stop = -1;
  // Set after the form has opened, so start and stop hold what the dialog sends from now on, the
  // last call winning.
  Engine->OnArea = [&](int64_t Start, int64_t Stop) { start = Start, stop = Stop; };
  // No area set: the whole project, and the edits show it.
  Engine->AreaStart = Engine->AreaStop = Sec;
  // Kept from before the update, because the edit has to show another text once the area has
  // become the whole project.
  const QString shownStop = Form->MouseUpDownEdit_Area_To->text();
  Form->UpdateAreaFromTimeline();
  EXPECT_EQ(Form->Position_Start, 0);
  EXPECT_EQ(Form->Position_Stop, Engine->Length);
  EXPECT_NE(Form->MouseUpDownEdit_Area_To->text(), shownStop);
  // Destroying the form gives back the area found at its opening, 0 to 2 s, although the timeline
  // was changed to an empty area in the meantime.
  Form.reset();
  EXPECT_EQ(start, 0);
  EXPECT_EQ(stop, 2 * Sec);
}

TEST_F(TrackbounceToAVI, TheMuxerAndWriterDecideWhetherEncodersHaveAPlace) {
  Open();
  Form->Button_Teqnique[int(TDSExportTechnique::MPG)]->click();
  EXPECT_TRUE(Form->GroupBox_MPG_FileSinkFilter->isVisibleTo(Form.get()));
  // The writer is chosen before the muxer because it can take the muxer's place altogether, as the
  // end of this test shows with muxingsink.
  Select(Form->ComboBox_FileSinkFilterlist, "filesink");
  Select(Form->ComboBox_MuxerList, "avmux_dvd");
  EXPECT_TRUE(Form->ComboBox_DS_AudioCodec->isEnabled());
  EXPECT_TRUE(Form->ComboBox_DS_VideoCodec->isEnabled());
  Select(Form->ComboBox_MuxerList, "twopadmux");
  EXPECT_FALSE(Form->ComboBox_DS_AudioCodec->isEnabled());
  EXPECT_FALSE(Form->ComboBox_DS_VideoCodec->isEnabled());
  // The none item has no factory name, so Select cannot find it and its text is looked up instead.
  // Without a muxer the encoders have their place again.
  Form->ComboBox_MuxerList->setCurrentIndex(Form->ComboBox_MuxerList->findText(kDSNoneItem));
  EXPECT_TRUE(Form->ComboBox_DS_AudioCodec->isEnabled());
  Select(Form->ComboBox_FileSinkFilterlist, "muxingsink");
  EXPECT_FALSE(Form->ComboBox_MuxerList->isEnabled());
  EXPECT_FALSE(Form->ComboBox_DS_VideoCodec->isEnabled());
}

// MPEG encoders and two muxers: one takes MPEG-1 and MPEG-2 video and layers 2 and 3, the other
// (as the DVD muxer) MPEG-2 video and layer 2 alone.
std::vector<TDSFactoryInfo> MpegRegistry() {
  TDSFactoryInfo sink = Fake("filesink", "File Sink", "Sink/File");
  sink.WritableLocation = true;
  return {FakeWithCaps("mpeg1enc", "MPEG-1 Video Encoder", "Codec/Encoder/Video", "video/mpeg, mpegversion=1, systemstream=false"),
          FakeWithCaps("mpeg2enc", "MPEG-2 Video Encoder", "Codec/Encoder/Video", "video/mpeg, mpegversion=2, systemstream=false"),
          FakeWithCaps("mp2enc", "MPEG Layer 2 Audio Encoder", "Codec/Encoder/Audio", "audio/mpeg, mpegversion=1, layer=2"),
          FakeWithCaps("mp3enc", "MPEG Layer 3 Audio Encoder", "Codec/Encoder/Audio", "audio/mpeg, mpegversion=1, layer=3"),
          FakeWithCaps("psmux", "Program Stream Muxer", "Codec/Muxer",
                       "video/mpeg, mpegversion={ 1, 2 }, systemstream=false; audio/mpeg, mpegversion=1, layer={ 2, 3 }"),
          FakeWithCaps("dvdmux", "DVD Muxer", "Codec/Muxer",
                       "video/mpeg, mpegversion=2, systemstream=false; audio/mpeg, mpegversion=1, layer=2"),
          sink};
}

// The fault: the MPG lists offered every MPEG encoder whatever the muxer took, and the DVD muxer
// chosen by default stopped an MPEG-1 run at its first frame ("not-negotiated").
TEST_F(TrackbounceToAVI, TheMpgEncoderListsHoldWhatTheChosenMuxerTakes) {
  // Has to replace the fixture's registry before Open(), which builds the lists.
  SetDSExportFactorySource(&MpegRegistry);
  Open();
  Form->Button_Teqnique[int(TDSExportTechnique::MPG)]->click();
  QComboBox* video = Form->ComboBox_DS_VideoCodec;
  QComboBox* audio = Form->ComboBox_DS_AudioCodec;
  // Tells whether a list holds the encoder at all, whichever row is chosen.
  const auto offered = [](QComboBox* C, const char* Factory) { return C->findData(QLatin1String(Factory)) >= 0; };
  ASSERT_NO_FATAL_FAILURE(Select(Form->ComboBox_MuxerList, "psmux"));
  ASSERT_NO_FATAL_FAILURE(Select(video, "mpeg1enc"));
  ASSERT_NO_FATAL_FAILURE(Select(audio, "mp3enc"));

  // The DVD muxer: what it cannot take is gone, and those choices fall back to none.
  ASSERT_NO_FATAL_FAILURE(Select(Form->ComboBox_MuxerList, "dvdmux"));
  EXPECT_FALSE(offered(video, "mpeg1enc"));
  EXPECT_TRUE(offered(video, "mpeg2enc"));
  EXPECT_FALSE(offered(audio, "mp3enc"));
  EXPECT_TRUE(offered(audio, "mp2enc"));
  // The two none items read differently in this technique: for video it stands for uncompressed
  // frames, for audio for the sound as it is mixed.
  EXPECT_EQ(video->currentText(), kDSNoneUncompressed);
  EXPECT_EQ(audio->currentText(), kDSNoneUnchanged);
  // The remembered index has to fall back with the selection. An old index would point at another
  // encoder in the shortened list, or past its end.
  EXPECT_EQ(Dialog.ItemIndex_DSVideoMPGFilters, 0);

  // Back to the program stream muxer: everything again, and a choice it takes stays chosen.
  ASSERT_NO_FATAL_FAILURE(Select(video, "mpeg2enc"));
  ASSERT_NO_FATAL_FAILURE(Select(Form->ComboBox_MuxerList, "psmux"));
  EXPECT_TRUE(offered(video, "mpeg1enc"));
  EXPECT_TRUE(offered(audio, "mp3enc"));
  EXPECT_EQ(video->currentData().toString(), QStringLiteral("mpeg2enc"));
  // With the DVD muxer mpeg2enc stands in row 1; with the other muxer the MPEG-1 encoder comes
  // before it and it moves to row 2. The choice is kept by element, so the remembered index has to
  // be written anew.
  EXPECT_EQ(Dialog.ItemIndex_DSVideoMPGFilters, video->currentIndex());
}

TEST_F(TrackbounceToAVI, PickingAnEncoderLinksItToTheSourceInTheDialogsOwnGraph) {
  if (!Have("lamemp3enc")) GTEST_SKIP() << "lamemp3enc missing: run scripts/install-deps.sh";
  OpenWithLame();
  // The new file name of the technique switch emptied the graph; the operator picks again.
  Form->ComboBox_DS_AudioCodecChange();
  // Read from the dialog's graph itself, so the test sees what was really linked and not just what
  // the lists show.
  const QStringList elements = Form->Graph().ElementList();
  EXPECT_TRUE(elements.contains(QStringLiteral("Audio Encoder=lamemp3enc"))) << elements.join(QLatin1Char(' ')).toStdString();
  EXPECT_TRUE(elements.contains(QStringLiteral("ORV lumaVISO Sourcefilter=bin")));
  // The elements are linked but at rest; picking an encoder must not start anything.
  EXPECT_EQ(GST_STATE(Form->Graph().Pipeline()), GST_STATE_NULL);
  // gst_element_get_static_pad hands over a reference of its own. Adopt takes it without adding
  // another, so it is released once when the holder goes.
  const gstown::TPad in(gstown::Adopt, gst_element_get_static_pad(Form->Graph().AudioEncoderElement(), "sink"));
  ASSERT_TRUE(in);
  EXPECT_TRUE(gst_pad_is_linked(in.get()));
  EXPECT_TRUE(Form->Informations().join(QString()).contains(QStringLiteral("\r\nConnect audio codec[")));
  // The configurations are the linked encoder's output for the delivered rate.
  ASSERT_GE(Form->ComboBox_DS_AudioStreamConfig->count(), 2);
  // Row 0 of the configurations is the none item, so the first real one is row 1.
  EXPECT_TRUE(Form->ComboBox_DS_AudioStreamConfig->itemText(1).startsWith(QStringLiteral("audio/mpeg")));
  // A technique without these encoders takes them out.
  Form->Button_Teqnique[int(TDSExportTechnique::WMA)]->click();
  EXPECT_FALSE(Form->Graph().ElementList().join(QString()).contains(QStringLiteral("lamemp3enc")));
}

TEST_F(TrackbounceToAVI, ATechniqueSwitchSelectsTheRememberedConfiguration) {
  if (!Have("lamemp3enc")) GTEST_SKIP() << "lamemp3enc missing: run scripts/install-deps.sh";
  OpenWithLame();
  ASSERT_GE(Form->ComboBox_DS_AudioStreamConfig->count(), 2);
  // Row 1 is a real configuration and differs from the row 0 a newly filled list could fall back
  // to.
  Form->ComboBox_DS_AudioStreamConfig->setCurrentIndex(1);
  Form->Button_Teqnique[int(TDSExportTechnique::AVI20)]->click();
  // Going away and back fills the codec list and the configuration list again. The remembered
  // configuration has a meaning just for the encoder it belongs to, so the encoder is checked
  // first.
  Form->Button_Teqnique[int(TDSExportTechnique::MP3)]->click();
  EXPECT_EQ(Form->ComboBox_DS_AudioCodec->currentData().toString(), QStringLiteral("lamemp3enc"));
  EXPECT_EQ(Form->ComboBox_DS_AudioStreamConfig->currentIndex(), 1);
}

// ---- lists

struct TListCase {
  const char* Name;
  std::vector<TDSFactoryInfo> Factories;
  // The text as listed. An element whose class says it is an encoder gets a leading blank; one
  // known as an encoder by its name alone gets "DS: " in front.
  const char* Text;
  // Pointers to members of TDSExportLists: they name the lists in which the text must and must not
  // stand before a lists object exists.
  std::vector<TDSFilterList TDSExportLists::*> In, NotIn;
  friend void PrintTo(const TListCase& c, std::ostream* os) { *os << c.Name; }
};

class TrackbounceLists : public testing::TestWithParam<TListCase> {};

TEST_P(TrackbounceLists, ListsTheElementWhereItBelongs) {
  TDSExportLists l;
  BuildDSExportLists(GetParam().Factories, l);
  const QString text = QLatin1String(GetParam().Text);
  for (auto m : GetParam().In) EXPECT_TRUE((l.*m).ContainsText(text)) << (l.*m).Texts().join(QLatin1Char('|')).toStdString();
  for (auto m : GetParam().NotIn) EXPECT_FALSE((l.*m).ContainsText(text));
}

// Offers both formats, which gives the WAV list two reasons to take it; PcmAndMp3IsListedOnceInWav
// checks that it is entered once.
TDSFactoryInfo PcmAndMp3() {
  TDSFactoryInfo f = Fake("pcmmp3", "Both Audio Encoder", "Codec/Encoder/Audio");
  f.OffersPCM = f.OffersMP3 = true;
  return f;
}
TDSFactoryInfo FileWriterEncoder() {
  TDSFactoryInfo f = Fake("writer", "Disk Writer Encoder", "Sink/File");
  // Marks an element that writes files itself. That outweighs the word "Encoder" in its name and
  // keeps it out of the encoder lists.
  f.WritableLocation = true;
  return f;
}

INSTANTIATE_TEST_SUITE_P(
    Registry, TrackbounceLists,
    testing::Values(
        TListCase{"GeneralAudioEncoder", {Fake("foo", "Foo Audio Encoder", "Filter/Effect")}, "DS: Foo Audio Encoder",
                  {&TDSExportLists::DSAudio}, {&TDSExportLists::DSVideo}},
        TListCase{"VideoEncoderIsNoAudioEncoder", {Fake("foov", "Foo Video Encoder", "Filter/Effect")}, "DS: Foo Video Encoder",
                  {&TDSExportLists::DSVideo}, {&TDSExportLists::DSAudio}},
        TListCase{"Lame", {Fake("lame", "Lame Audio Encoder", "Codec/Encoder/Audio")}, " Lame Audio Encoder",
                  {&TDSExportLists::DSAudio, &TDSExportLists::DSAudioMPG, &TDSExportLists::DSAudioWAV, &TDSExportLists::DSAudioMP3},
                  {}},
        TListCase{"FileWriterIsNoEncoder", {FileWriterEncoder()}, "DS: Disk Writer Encoder", {},
                  {&TDSExportLists::DSAudio, &TDSExportLists::DSVideo}},
        TListCase{"PcmAndMp3", {PcmAndMp3()}, " Both Audio Encoder",
                  {&TDSExportLists::DSAudioWAV, &TDSExportLists::DSAudioMP3, &TDSExportLists::DSAudioMPG}, {&TDSExportLists::DSVideo}}),
    [](const auto& I) { return std::string(I.param.Name); });

TEST(TrackbounceListsOnce, PcmAndMp3IsListedOnceInWav) {
  TDSExportLists l;
  BuildDSExportLists({PcmAndMp3()}, l);
  EXPECT_EQ(l.DSAudioWAV.Count(), 2);  // the none item and the encoder
  TDSFactoryInfo lame = Fake("lame", "Lame Audio Encoder", "Codec/Encoder/Audio");
  // In the registry, but without a way to make it.
  lame.Makeable = 0;
  // Built into the same object on purpose: the first build left an entry in the MP3 list, so a
  // count of 0 also shows that a build starts from empty lists.
  BuildDSExportLists({lame}, l);
  EXPECT_EQ(l.DSAudioMP3.Count(), 0) << "an encoder that cannot be made goes into no technique list";
}

// The fault: every list began with "- none -", which sorts after the blank-led encoder names, so
// a first use (index 0) picked an encoder the container could not take.
TEST(TrackbounceListsNone, EachListHasItsNoneItemFirstAndMp3HasNone) {
  // The names below begin with an A or with small letters so that they sort near the front, where
  // a none item that was merely sorted in would lose its place.
  TDSExportLists l;
  TDSFactoryInfo av1 = Fake("av1enc", "AV1 Encoder", "Codec/Encoder/Video");
  TDSFactoryInfo aac = Fake("aacenc", "AAC audio encoder", "Codec/Encoder/Audio");
  aac.OffersPCM = aac.OffersAAC = aac.OffersMP3 = true;
  TDSFactoryInfo mpeg = Fake("mpegenc", "mpeg video encoder", "Codec/Encoder/Video");
  TDSFactoryInfo sink = Fake("filesink", "A File Sink", "Sink/File");
  sink.WritableLocation = true;
  TDSFactoryInfo mux = Fake("amux", "A multiplexer", "Codec/Muxer");
  BuildDSExportLists({av1, aac, mpeg, sink, mux}, l);
  // DSAudioMP3 is left out of this table and checked at the end: an MP3 file cannot do without its
  // encoder, so its list begins with a real one.
  const std::pair<TDSFilterList TDSExportLists::*, QString> firsts[] = {
      {&TDSExportLists::FileSinks, kDSNoneItem},          {&TDSExportLists::Muxers, kDSNoneItem},
      {&TDSExportLists::DSAudio, kDSNoneUncompressed},    {&TDSExportLists::DSVideo, kDSNoneUncompressed},
      {&TDSExportLists::DSVideoMPG, kDSNoneUncompressed}, {&TDSExportLists::DSAudioMPG, kDSNoneUnchanged},
      {&TDSExportLists::DSAudioWAV, kDSNoneUnchanged}};
  for (const auto& [list, none] : firsts) {
    const TDSFilterList& f = l.*list;
    ASSERT_GE(f.Count(), 2) << none.toStdString();
    EXPECT_EQ(f.Items()[0].Text, none) << f.Texts().join(QLatin1Char('|')).toStdString();
    // The none item stands for no element, so its factory name is empty, while the row after it
    // has to name one.
    EXPECT_TRUE(f.FactoryAt(0).isEmpty());
    EXPECT_FALSE(f.FactoryAt(1).isEmpty());
  }
  ASSERT_EQ(l.DSAudioMP3.Count(), 1);
  EXPECT_EQ(l.DSAudioMP3.FactoryAt(0), QStringLiteral("aacenc"));
}

// The AVI muxer's sink caps decide which encoders the AVI (2.0) lists offer; the MPG list keeps
// its own rules.
TEST(TrackbounceListsAvi, OnlyEncodersTheAviMuxerTakesAreOffered) {
  const TDSFactoryInfo avimux = FakeWithCaps("avimux", "Avi muxer", "Codec/Muxer",
                                             "video/x-h264, stream-format=byte-stream; audio/mpeg, mpegversion=1; video/x-raw");
  // Can deliver two stream formats, one of which the muxer takes. That one common form is enough
  // for the encoder to be listed.
  const TDSFactoryInfo h264 =
      FakeWithCaps("h264enc", "H264 Encoder", "Codec/Encoder/Video", "video/x-h264, stream-format={ avc, byte-stream }");
  const TDSFactoryInfo prores = FakeWithCaps("prores", "Prores Encoder", "Codec/Encoder/Video", "video/x-prores");
  TDSFactoryInfo mp3 = FakeWithCaps("mp3enc", "Mp3 Audio Encoder", "Codec/Encoder/Audio", "audio/mpeg, mpegversion=1, layer=3");
  mp3.OffersMP3 = true;
  const TDSFactoryInfo opus = FakeWithCaps("opus", "Opus Audio Encoder", "Codec/Encoder/Audio", "audio/x-opus");
  TDSExportLists l;
  BuildDSExportLists({avimux, h264, prores, mp3, opus}, l);
  EXPECT_EQ(l.DSVideo.Texts(), (QStringList{kDSNoneUncompressed, " H264 Encoder"}));
  EXPECT_EQ(l.DSAudio.Texts(), (QStringList{kDSNoneUncompressed, " Mp3 Audio Encoder"}));
  // Left out of the AVI list, the encoder is not offered again by its name.
  EXPECT_TRUE(l.DSVideoMPG.ContainsText(QStringLiteral(" H264 Encoder")));
  EXPECT_FALSE(l.DSVideo.ContainsText(QStringLiteral("DS: Prores Encoder")));
  EXPECT_TRUE(l.DSAudioMP3.ContainsText(QStringLiteral(" Mp3 Audio Encoder")));
}

TEST(TrackbounceListsReal, TheAviListsHoldWhatTheAviMuxerTakes) {
  if (!Have("avimux")) GTEST_SKIP() << "avimux missing: run scripts/install-deps.sh";
  TDSExportLists l;
  BuildDSExportLists(DSExportRegistryFactories(), l);
  const gstown::TElementFactory avimux(gstown::Adopt, gst_element_factory_find("avimux"));
  ASSERT_TRUE(avimux);
  // Answers from GStreamer's own templates, independently of the list code, so the test does not
  // compare the rules with themselves. A name without a factory counts as not taken.
  auto takes = [&](const QString& Factory) {
    const gstown::TElementFactory f(gstown::Adopt, gst_element_factory_find(Factory.toUtf8().constData()));
    if (!f) return false;
    bool ok = false;
    // One source template is enough, and the loop ends with the first that fits. Sink templates
    // are passed over, since they tell what the encoder reads and not what it writes.
    for (const GList* t = gst_element_factory_get_static_pad_templates(f.get()); t && !ok; t = t->next) {
      auto* pt = static_cast<GstStaticPadTemplate*>(t->data);
      if (pt->direction != GST_PAD_SRC) continue;
      // gst_static_caps_get returns a new reference, so Adopt has to take it over or the caps
      // would stay behind.
      const gstown::TCaps caps(gstown::Adopt, gst_static_caps_get(&pt->static_caps));
      ok = gst_element_factory_can_sink_any_caps(avimux.get(), caps.get());
    }
    return ok;
  };
  // Starts at 1 because row 0 is the none item, which has no factory to ask about.
  for (const TDSFilterList* list : {&l.DSVideo, &l.DSAudio})
    for (int i = 1; i < list->Count(); ++i) EXPECT_TRUE(takes(list->FactoryAt(i))) << list->FactoryAt(i).toStdString();
  // Video encoders whose output the AVI muxer does not accept. A name that is not installed passes
  // too, since it is not in the list either.
  for (const char* refused : {"avenc_prores", "avenc_dnxhd", "avenc_cinepak", "avenc_utvideo"})
    EXPECT_FALSE(std::any_of(l.DSVideo.Items().begin(), l.DSVideo.Items().end(),
                             [&](const auto& I) { return I.Factory == QLatin1String(refused); }))
        << refused;
}

// This machine's MPEG muxers: the DVD muxer takes MPEG-2 video and layer 2, the MPEG-1 system
// muxer MPEG-1 video and layer 3 too.
TEST(TrackbounceListsReal, TheMpgListsFollowTheMuxersCaps) {
  for (const char* f : {"avmux_dvd", "avmux_mpeg", "avenc_mpeg1video", "avenc_mpeg2video", "avenc_mp2", "lamemp3enc"})
    if (!Have(f)) GTEST_SKIP() << f << " missing: run scripts/install-deps.sh";
  // The muxer's caps decide here, whether or not these encoders start with this library.
  std::vector<TDSFactoryInfo> factories = DSExportRegistryFactories();
  for (TDSFactoryInfo& f : factories) f.Encodes = 1;
  TDSExportLists l;
  BuildDSExportLists(factories, l);
  const auto holds = [](const TDSFilterList& List, const char* Factory) {
    return std::any_of(List.Items().begin(), List.Items().end(), [&](const auto& I) { return I.Factory == QLatin1String(Factory); });
  };
  // The last argument chooses the side: true compares the encoders with the muxer's video caps,
  // false with its audio caps.
  const TDSFilterList dvdVideo = DSListForMuxer(l, l.DSVideoMPG, QStringLiteral("avmux_dvd"), true);
  const TDSFilterList dvdAudio = DSListForMuxer(l, l.DSAudioMPG, QStringLiteral("avmux_dvd"), false);
  EXPECT_FALSE(holds(dvdVideo, "avenc_mpeg1video"));
  EXPECT_TRUE(holds(dvdVideo, "avenc_mpeg2video"));
  EXPECT_FALSE(holds(dvdAudio, "lamemp3enc"));
  EXPECT_TRUE(holds(dvdAudio, "avenc_mp2"));
  // Filtering by the muxer must not take the none item away or move it from the first row.
  EXPECT_EQ(dvdVideo.Items().front().Text, kDSNoneUncompressed);
  EXPECT_TRUE(holds(DSListForMuxer(l, l.DSVideoMPG, QStringLiteral("avmux_mpeg"), true), "avenc_mpeg1video"));
  EXPECT_TRUE(holds(DSListForMuxer(l, l.DSAudioMPG, QStringLiteral("avmux_mpeg"), false), "lamemp3enc"));
  // No muxer: the whole list.
  EXPECT_EQ(DSListForMuxer(l, l.DSVideoMPG, QString(), true).Count(), l.DSVideoMPG.Count());
}

// An MPEG video entry is offered only when its element encodes a frame here: a decoder that calls
// itself an encoder (or an encoder that refuses every stream) would stop each run at its start.
struct TTrialCase {
  // A real factory name and whether it may be offered once it has been tried.
  const char* Factory;
  bool Offered;
};
class TrackbounceEncoderTrial : public testing::TestWithParam<TTrialCase> {};
TEST_P(TrackbounceEncoderTrial, OnlyAnEncoderThatEncodesAFrameIsOffered) {
  const TTrialCase& c = GetParam();
  for (const char* f : {c.Factory, "videotestsrc", "videoconvert"})
    if (!Have(f)) GTEST_SKIP() << f << " missing: run scripts/install-deps.sh";
  // Built by hand so that the long name and the class both claim an MPEG-2 encoder, whatever the
  // element really is. Encodes stays unset, unlike in the test of the muxers' caps, so the list
  // build has to find out by itself.
  TDSFactoryInfo f;
  f.Name = QLatin1String(c.Factory);
  f.LongName = QStringLiteral("MPEG-2 video encoder (%1)").arg(f.Name);
  f.Klass = QStringLiteral("Codec/Encoder/Video");
  f.OffersMPEGVideo = true;
  TDSExportLists l;
  BuildDSExportLists({f}, l);
  EXPECT_EQ(l.DSVideoMPG.ContainsText(QLatin1Char(' ') + f.LongName), c.Offered);
}
// x264enc encodes a frame and is listed under the claimed name; avdec_mpeg2video is a decoder and
// has to be left out despite that name.
INSTANTIATE_TEST_SUITE_P(Factories, TrackbounceEncoderTrial,
                         testing::Values(TTrialCase{"x264enc", true}, TTrialCase{"avdec_mpeg2video", false}),
                         [](const testing::TestParamInfo<TTrialCase>& I) { return std::string(I.param.Factory); });

TEST(TrackbounceListsReal, TheRegistryGivesTheKnownElements) {
  TDSExportLists l;
  BuildDSExportLists(DSExportRegistryFactories(), l);
  auto has = [](const TDSFilterList& L, const char* Factory) {
    return std::any_of(L.Items().begin(), L.Items().end(), [&](const auto& I) { return I.Factory == QLatin1String(Factory); });
  };
  for (const char* f : {"lamemp3enc", "x264enc", "mpegpsmux", "avmux_dvd"})
    if (!Have(f)) GTEST_SKIP() << f << " missing: run scripts/install-deps.sh";
  EXPECT_TRUE(has(l.DSAudioMP3, "lamemp3enc"));
  EXPECT_TRUE(has(l.DSVideoMPG, "x264enc"));
  EXPECT_TRUE(has(l.Muxers, "avmux_dvd"));
  // Its files end early in the readers here.
  EXPECT_FALSE(has(l.Muxers, "mpegpsmux"));
  EXPECT_TRUE(has(l.FileSinks, "filesink"));
  EXPECT_FALSE(has(l.DSAudio, "filesink"));
}

// ---- audio format

TWAVEFORMATEXTENSIBLE SixChannels() {
  TWAVEFORMATEXTENSIBLE f{};
  // In order: tag, channels, rate, bytes a second, bytes a block, bits, extra size. Six channels
  // of 4 bytes make a block of 24, and 48000 x 24 gives 1'152'000 bytes a second. The 22 is the
  // size of the part that follows the basic header.
  f.Format = {0xFFFE, 6, 48000, 48000 * 24, 24, 32, 22};
  f.wValidBitsPerSample = 32;
  // Six bits set, one speaker for each of the six channels.
  f.dwChannelMask = 0x3F;
  f.SubFormat = KSDATAFORMAT_SUBTYPE_IEEE_FLOAT;
  return f;
}

TEST(TrackbounceWindowsMedia, TheAsfEncodersStandInForTheCodecFormats) {
  for (const char* f : {"avenc_wmav2", "avenc_wmv2"})
    if (!Have(f)) GTEST_SKIP() << f << " missing: run scripts/install-deps.sh";
  TDSFilterList l;
  // The arguments are video or not, channels and rate. With false the list gets the audio
  // encoders.
  ListWMCodecFormats(false, 2, 48000, l);
  ASSERT_GE(l.Count(), 2);
  // The first row is a blank text without a factory, so a first opening has chosen no codec.
  EXPECT_EQ(l.Items()[0].Text, QStringLiteral(" "));
  EXPECT_TRUE(l.Items()[0].Factory.isEmpty());
  const auto wma2 = std::find_if(l.Items().begin(), l.Items().end(), [](const auto& i) { return i.Factory == "avenc_wmav2"; });
  ASSERT_NE(wma2, l.Items().end());
  EXPECT_TRUE(wma2->Text.contains(QStringLiteral(" @ 48.000Hz (2)"))) << wma2->Text.toStdString();
  // The Windows Media audio encoders take at most two channels.
  ListWMCodecFormats(false, 6, 48000, l);
  // Just the blank row is left. As the same object held entries before, this also shows that a
  // call fills the list anew and does not add to it.
  EXPECT_EQ(l.Count(), 1);
  // The same six channels do not hinder the video list, which has to end with a real encoder.
  ListWMCodecFormats(true, 6, 48000, l);
  EXPECT_NE(l.FactoryAt(l.Count() - 1), QString());
}

TEST(TrackbounceAudioFormat, SetChoosesChannelsBitsAndRate) {
  const TWAVEFORMATEXTENSIBLE p = SixChannels();
  // With the first switch false, the other arguments must not matter: the project's format comes
  // back byte for byte, with its channel mask and sub-format.
  const TWAVEFORMATEXTENSIBLE same = DSExportAudioFormat(p, false, true, true, 44100);
  EXPECT_EQ(std::memcmp(&same, &p, sizeof(p)), 0);
  // The switches here are adjust, stereo and 16 bit, followed by the rate. Six float channels at
  // 48000 Hz become plain 16-bit stereo at 44100 Hz.
  const TWAVEFORMATEXTENSIBLE s = DSExportAudioFormat(p, true, true, true, 44100);
  EXPECT_EQ(s.Format.wFormatTag, 1);
  EXPECT_EQ(s.Format.nChannels, 2);
  EXPECT_EQ(s.Format.wBitsPerSample, 16);
  EXPECT_EQ(s.Format.nSamplesPerSec, 44100u);
  EXPECT_EQ(s.Format.cbSize, 0);
  // Two channels of 2 bytes each: the derived sizes have to be worked out again and not carried
  // over from the 24 bytes of the project's format.
  EXPECT_EQ(s.Format.nBlockAlign, 4);
  EXPECT_EQ(DSExportAudioFormat(p, true, true, false, 44100).Format.wFormatTag, 0xFFFE) << "32-bit float stays extensible";
  EXPECT_EQ(DSExportAudioFormat(p, true, true, true, 96000).Format.wFormatTag, 0xFFFE) << "96 kHz stays extensible";
}

// Each "C" stands for the element chosen in the list beside it: enabled when that element can be
// made, offers a setting and has a place in the chain.
struct TConfigCase {
  const char* Name;
  TDSExportTechnique Technique;
  // List and Button are pointers to members of the form, because the rows are made before a form
  // exists.
  QComboBox* TForm_TrackbounceToAVI_DLG::*List;
  const char* Factory;  // "": the list's none item
  QPushButton* TForm_TrackbounceToAVI_DLG::*Button;
  bool Enabled;
  friend void PrintTo(const TConfigCase& c, std::ostream* os) { *os << c.Name; }
};

class TrackbounceConfig : public TrackbounceToAVI, public testing::WithParamInterface<TConfigCase> {};

TEST_P(TrackbounceConfig, EnabledForAnElementWithSettingsInPlace) {
  const TConfigCase& c = GetParam();
  Open();
  Form->Button_Teqnique[int(c.Technique)]->click();
  // unique_ptr has no ->* operator, so the form is dereferenced first.
  QComboBox* list = (*Form).*c.List;
  if (*c.Factory) {
    ASSERT_NO_FATAL_FAILURE(Select(list, c.Factory));
  } else {
    // Row 0 is chosen by its index, as the none item has no factory name that Select could look
    // for.
    list->setCurrentIndex(0);
  }
  EXPECT_EQ(((*Form).*c.Button)->isEnabled(), c.Enabled);
}

using F = TForm_TrackbounceToAVI_DLG;
INSTANTIATE_TEST_SUITE_P(
    Lists, TrackbounceConfig,
    testing::Values(TConfigCase{"VideoEncoder", TDSExportTechnique::AVI20, &F::ComboBox_DS_VideoCodec, "x264enc", &F::Button_ConfigureVideoEncoder, true},
                    TConfigCase{"NoVideoEncoder", TDSExportTechnique::AVI20, &F::ComboBox_DS_VideoCodec, "", &F::Button_ConfigureVideoEncoder, false},
                    TConfigCase{"AudioEncoder", TDSExportTechnique::MP3, &F::ComboBox_DS_AudioCodec, "lamemp3enc", &F::Button_ConfigureAudioEncoder, true},
                    TConfigCase{"Muxer", TDSExportTechnique::MPG, &F::ComboBox_MuxerList, "avmux_dvd", &F::Button_Config_Muxer, true},
                    TConfigCase{"FileSink", TDSExportTechnique::MPG, &F::ComboBox_FileSinkFilterlist, "filesink", &F::Button_Config_FileSink, true},
                    // Listed but not installed: no element, no page.
                    TConfigCase{"MuxerThatCannotBeMade", TDSExportTechnique::MPG, &F::ComboBox_MuxerList, "twopadmux", &F::Button_Config_Muxer, false},
                    // A muxer taking the streams as they are leaves the encoders no place.
                    TConfigCase{"EncoderWithoutPlace", TDSExportTechnique::MPG, &F::ComboBox_MuxerList, "twopadmux", &F::Button_ConfigureVideoEncoder, false}),
    [](const auto& I) { return std::string(I.param.Name); });

TEST_F(TrackbounceToAVI, TheFourConfigureButtonsHaveTheirHints) {
  Open();
  EXPECT_EQ(Form->Button_Config_Muxer->toolTip(), QStringLiteral("Configure muxer filter..."));
  EXPECT_EQ(Form->Button_Config_FileSink->toolTip(), QStringLiteral("Configure file sink filter..."));
  EXPECT_EQ(Form->Button_ConfigureAudioEncoder->toolTip(), QStringLiteral("Configure audio encoder..."));
  EXPECT_EQ(Form->Button_ConfigureVideoEncoder->toolTip(), QStringLiteral("Configure video encoder..."));
  for (QPushButton* b : {Form->Button_Config_Muxer, Form->Button_Config_FileSink, Form->Button_ConfigureAudioEncoder,
                         Form->Button_ConfigureVideoEncoder})
    EXPECT_EQ(b->text(), QStringLiteral("C"));
}

// The page shown next, answered once it shows: Edit changes it, then OK (or CANCEL); Title gets
// its title.
void AnswerPage(bool Ok, std::function<void(TForm_ElementSettingsPage&)> Edit, QString* Title = nullptr) {
  // The page waits for its answer inside the call that opens it, so the answer has to be arranged
  // beforehand. A timer looks every 10 ms for a visible page. The lambda copies its arguments, but
  // Title is a pointer and has to live until the page has been answered.
  auto* poll = new QTimer;
  QObject::connect(poll, &QTimer::timeout, [=] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* p = qobject_cast<TForm_ElementSettingsPage*>(w); p && p->isVisible()) {
        // Stopped before the click: closing the page lets the caller go on and open the next one,
        // which this timer must not answer as well.
        poll->stop();
        // deleteLater and not delete, because this code runs inside the timer's own signal.
        poll->deleteLater();
        if (Title) *Title = p->windowTitle();
        if (Edit) Edit(*p);
        (Ok ? p->Button_OK : p->Button_CANCEL)->click();
        return;
      }
  });
  poll->start(10);
}

// Finds the row by the property's name. An editor of another kind gives a null pointer and fails
// here, not with a crash in setValue.
void SetBitrate(TForm_ElementSettingsPage& P, int Kbit) {
  auto* box = qobject_cast<QSpinBox*>(P.Row(QStringLiteral("bitrate"))->Editor);
  ASSERT_TRUE(box);
  box->setValue(Kbit);
}

// Reads the value from the encoder linked in the graph, not from the stored settings, so it proves
// that they arrived. Without an encoder the result is 0. The variable is a guint because
// g_object_get writes through the pointer in the property's own type.
int EncoderBitrate(TForm_TrackbounceToAVI_DLG& F) {
  guint kbit = 0;
  if (GstElement* e = F.Graph().VideoEncoderElement()) g_object_get(e, "bitrate", &kbit, nullptr);
  return int(kbit);
}

TEST_F(TrackbounceToAVI, ThePagesValuesAreKeptWithTheSettingsAndReachTheEncoder) {
  if (!Have("x264enc")) GTEST_SKIP() << "x264enc missing: run scripts/install-deps.sh";
  Open();
  Select(Form->ComboBox_DS_VideoCodec, "x264enc");
  QString title;
  // The page is cancelled after its value was changed, so the 999 must show up nowhere.
  AnswerPage(false, [](TForm_ElementSettingsPage& P) { SetBitrate(P, 999); }, &title);
  EXPECT_FALSE(Form->ShowPropertyPage_VideoCodec());
  EXPECT_EQ(title, QStringLiteral("Video Encoder"));
  EXPECT_TRUE(Dialog.ElementSettings.empty()) << "Cancel kept something";
  AnswerPage(true, [](TForm_ElementSettingsPage& P) { SetBitrate(P, 400); });
  Form->Button_ConfigureVideoEncoder->click();
  // The settings are kept as text under the name of the factory, and just what was changed on the
  // page is in them.
  const TElementSettings set{{"bitrate", "400"}};
  EXPECT_EQ(Dialog.ElementSettings, (TDSElementSettings{{"x264enc", set}}));
  EXPECT_EQ(Form->Choices().VideoEncoderSettings, set);
  // The encoder the dialog linked is made again with them.
  EXPECT_EQ(EncoderBitrate(*Form), 400);

  // Closed and opened again: read back from the settings file.
  Form->close();
  // Emptied so that the values found after the second opening can have come from the file alone.
  Dialog.ElementSettings.clear();
  Open();
  EXPECT_EQ(Dialog.ElementSettings, (TDSElementSettings{{"x264enc", set}}));
  EXPECT_EQ(Form->ComboBox_DS_VideoCodec->currentData().toString(), QStringLiteral("x264enc"));
  EXPECT_EQ(EncoderBitrate(*Form), 400);

  // A double click on the list opens the same page; its Defaults leave nothing to keep.
  AnswerPage(true, [](TForm_ElementSettingsPage& P) { P.Button_Defaults->click(); });
  // The event needs a position inside the control and the same point on the screen, which
  // mapToGlobal works out.
  const QPoint at = Form->ComboBox_DS_VideoCodec->rect().center();
  QMouseEvent twice(QEvent::MouseButtonDblClick, at, Form->ComboBox_DS_VideoCodec->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QApplication::sendEvent(Form->ComboBox_DS_VideoCodec, &twice);
  // Runs what the double click may have left in the event queue, so the page has been answered
  // before the results are checked.
  QApplication::processEvents();
  EXPECT_TRUE(Dialog.ElementSettings.empty());
  EXPECT_TRUE(Form->Choices().VideoEncoderSettings.empty());
  // The default of x264enc in kbit/s: with the settings gone, the encoder has to be made again
  // without the 400.
  EXPECT_EQ(EncoderBitrate(*Form), 2048);
}

// A double click on "WMV" makes the ASF writer for the file name and opens its page.
TEST_F(TrackbounceToAVI, ADoubleClickOnWmvOpensTheAsfWritersPage) {
  for (const char* f : {"avmux_asf", "avenc_wmav2", "avenc_wmv2"})
    if (!Have(f)) GTEST_SKIP() << f << " missing: run scripts/install-deps.sh";
  Open();
  QPushButton* wmv = Form->Button_Teqnique[int(TDSExportTechnique::WMV)];
  // A plain click chooses the technique first, as the first half of a real double click would.
  wmv->click();
  const auto doubleClick = [&] {
    const QPoint at = wmv->rect().center();
    QMouseEvent twice(QEvent::MouseButtonDblClick, at, wmv->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(wmv, &twice);
  };
  QString title;
  AnswerPage(true, [](TForm_ElementSettingsPage&) {}, &title);
  doubleClick();
  // The page may open later from the event queue, so events are run until its title is there. The
  // limit of 20 s turns a page that does not come into a failed check instead of a test that
  // hangs.
  for (QDeadlineTimer d(20000); title.isEmpty() && !d.hasExpired();) QApplication::processEvents(QEventLoop::AllEvents, 50);
  EXPECT_EQ(title, QStringLiteral("ASF writer"));
  EXPECT_TRUE(Form->Informations().join(QString()).contains(QStringLiteral("\r\nSetting output filename: OK")))
      << Form->Informations().join(QString()).toStdString();
  EXPECT_EQ(Form->Technique(), TDSExportTechnique::WMV);

}

TEST_F(TrackbounceToAVI, ANewSampleRateRelistsTheConfigurations) {
  if (!Have("lamemp3enc")) GTEST_SKIP() << "lamemp3enc missing: run scripts/install-deps.sh";
  OpenWithLame();
  Form->CheckBox_AdjustAudioSettings->setChecked(true);
  Form->MouseUpDownEdit_Audio_Samplerate->setText(QStringLiteral("44100"));
  // Row 1 is the first real configuration. Its text holds the encoder's output caps and with them
  // the rate, so a list that was not renewed would still read 44100 after the change to 32000.
  const QString at44 = Form->ComboBox_DS_AudioStreamConfig->itemText(1);
  EXPECT_TRUE(at44.contains(QStringLiteral("44100"))) << at44.toStdString();
  Form->MouseUpDownEdit_Audio_Samplerate->setText(QStringLiteral("32000"));
  EXPECT_TRUE(Form->ComboBox_DS_AudioStreamConfig->itemText(1).contains(QStringLiteral("32000")));
  EXPECT_EQ(Form->ComboBox_DS_AudioStreamConfig->itemText(0), QStringLiteral("- None -"));
}

// ---- runs

struct TRunCase {
  const char* Name;
  TDSExportTechnique Technique;
  bool Video;
  double Seconds;
  // Two seconds at 25 a second give 51 frames and not 50, since the frame at 0 and the one at the
  // end of the area are both written. The video then lasts 51 / 25 = 2.04 s, while the sound ends
  // at 2.0.
  int Frames;
  friend void PrintTo(const TRunCase& c, std::ostream* os) { *os << c.Name; }
};

class TrackbounceRunBase : public TrackbounceToAVI {
 protected:
  // The order matters: the click on the technique fills the codec lists and changes the ending of
  // the file name, so name and encoder are set after it. The encoder also comes after the name,
  // because a new name empties the dialog's graph.
  void Prepare(TDSExportTechnique T, const QString& File) {
    Open();
    Form->Button_Teqnique[int(T)]->click();
    Form->ComboBox_VideoSize->setEditText(QStringLiteral("320x240"));
    Form->MouseUpDownEdit_Framerate->setText(QStringLiteral("25"));
    Form->Edit_AVI_Filename->setText(File);
    if (T == TDSExportTechnique::MP3) Select(Form->ComboBox_DS_AudioCodec, "lamemp3enc");
    Form->AssignVideoSize();
  }
  QString Last() const { return Form->Informations().isEmpty() ? QString() : Form->Informations().first(); }
};

class TrackbounceRun : public TrackbounceRunBase, public testing::WithParamInterface<TRunCase> {};

TEST_P(TrackbounceRun, WritesTheArea) {
  const TRunCase& c = GetParam();
  for (const char* f : {"avimux", "lamemp3enc"})
    if (!Have(f)) GTEST_SKIP() << f << " missing: run scripts/install-deps.sh";
  const QString file = FDir + QStringLiteral("/run") +
                       (c.Technique == TDSExportTechnique::MP3 ? QStringLiteral(".mp3") : QStringLiteral(".avi"));
  Prepare(c.Technique, file);
  // Without the preview the screen shows none of the frames; afterwards it shows again.
  Form->CheckBox_Preview->setChecked(false);
  int presented = 0;
  // Counts the frames read while the engine still presents to the screen; with the preview off
  // there must be none.
  Engine->OnFrame = [&](int) { presented += Engine->Presenting ? 1 : 0; };
  Form->Button_OKClick();
  EXPECT_TRUE(Form->Informations().join(QString()).contains(QStringLiteral("\r\n FINISHED OK")))
      << Form->Informations().join(QLatin1Char('|')).toStdString();
  EXPECT_EQ(presented, 0);
  EXPECT_TRUE(Engine->Presenting);
  // The MP3 row is judged by its decoded sound, so it asks for the audio to be looked at; the AVI
  // row needs the frames and the length of the video.
  const TReadBack r = ReadBack(file, !c.Video);
  if (c.Video) EXPECT_EQ(r.Frames, c.Frames);
  // The graph's own log has the pipeline's way to playing and back.
  const QString graphLog = QString::fromUtf8(
      lvtest::ReadFile(FDir + QLatin1Char('/') + ProgramName + QStringLiteral("_AVExport_DSFiltergraph_log.txt")));
  // The file name holds the program's name, and the log lies in the test's folder because SetUp
  // moved LogsFolder there.
  EXPECT_TRUE(graphLog.contains(QStringLiteral("State: PAUSED -> PLAYING"))) << graphLog.toStdString();
  // The main window's time display follows every frame; its hint shows the status.
  EXPECT_EQ(Engine->Locators.size(), size_t(c.Frames));
  EXPECT_FALSE(Engine->Hints.isEmpty());
  // A plain MP3 states no length: a reader's estimate from its first frames can be missing on a
  // busy machine, so the decoded span is its length.
  EXPECT_NEAR(c.Video ? r.VideoSeconds : r.AudioSeconds, c.Seconds, 0.05);
  EXPECT_FALSE(Form->IsProcessing);
}

INSTANTIATE_TEST_SUITE_P(Techniques, TrackbounceRun,
                         testing::Values(TRunCase{"Avi20", TDSExportTechnique::AVI20, true, 2.04, 51},
                                         TRunCase{"Mp3", TDSExportTechnique::MP3, false, 2.0, 0}),
                         [](const auto& I) { return std::string(I.param.Name); });

TEST_F(TrackbounceRun, AnEmptyAreaWritesNothing) {
  const QString file = FDir + QStringLiteral("/empty.wav");
  Prepare(TDSExportTechnique::WAV, file);
  // No area on the timeline of an empty project.
  Engine->AreaStop = Engine->AreaStart;
  // An area without length means the whole project, so the project has to be empty too before
  // there is really nothing to write.
  Engine->Length = 0;
  Form->Button_OKClick();
  EXPECT_FALSE(QFile::exists(file));
  // Doing nothing is reported neither as a finished run nor, below, as a break by the user.
  EXPECT_FALSE(Form->Informations().join(QString()).contains(QStringLiteral("FINISHED OK")));
  EXPECT_FALSE(Form->Informations().join(QString()).contains(QStringLiteral("User-break!")));
}

TEST_F(TrackbounceRun, NoToTheOverwriteQuestionLeavesTheFile) {
  const QString file = FDir + QStringLiteral("/kept.wav");
  ASSERT_TRUE(lvtest::WriteFile(file, QByteArray("precious")));
  Prepare(TDSExportTechnique::WAV, file);
  QString asked;
  // The hook runs as soon as the box shows and presses the button inside GO's own call. The title
  // is kept as proof that the question was asked.
  TORVDialogWithTimeOut::SetShownHook([&](TORVDialogWithTimeOut* Box) {
    asked = Box->windowTitle();
    Box->Press(IDNO);
  });
  Form->Button_OKClick();
  EXPECT_EQ(asked, QStringLiteral("Warning..."));
  EXPECT_EQ(lvtest::ReadFile(file), QByteArray("precious"));
}

// The overwrite question of an existing file: only a Yes replaces it; the count-down running out
// answers No, as nobody may be at the desk.
TEST_F(TrackbounceRun, OnlyAYesOverwritesAnExistingFile) {
  struct Case {
    const char* Name;
    std::function<void(TORVDialogWithTimeOut*)> Answer;
    bool Replaced;
  };
  // The count-down is moved one millisecond past what is left, so the time-out comes without
  // waiting for it.
  const Case cases[] = {
      {"the count-down ends", [](TORVDialogWithTimeOut* B) { B->AdvanceCountDown(B->RemainingMS() + 1); }, false},
      {"Yes", [](TORVDialogWithTimeOut* B) { B->Press(IDYES); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // Each case has a file of its own, its blanks turned into underscores, so the result of one
    // case cannot decide the other.
    const QString file = FDir + QStringLiteral("/kept_") + QString::fromLatin1(c.Name).replace(QLatin1Char(' '), QLatin1Char('_')) +
                         QStringLiteral(".wav");
    ASSERT_TRUE(lvtest::WriteFile(file, QByteArray("precious")));
    Prepare(TDSExportTechnique::WAV, file);
    int asked = 0;
    bool byTimeOut = false;
    TORVDialogWithTimeOut::SetShownHook([&](TORVDialogWithTimeOut* Box) {
      // Another box that may come up is answered No and not counted; asked is about the overwrite
      // question alone.
      if (Box->windowTitle() != QStringLiteral("Warning...")) {
        Box->Press(IDNO);
        return;
      }
      ++asked;
      c.Answer(Box);
      // Read after the answer, since only then is it known whether the count-down or a button gave
      // it.
      byTimeOut = Box->AnsweredByTimeOut();
    });
    Form->Button_OKClick();
    // The hook refers to variables of this turn of the loop and has to go before they do.
    TORVDialogWithTimeOut::SetShownHook(nullptr);
    EXPECT_EQ(asked, 1);
    // In these two cases the file is kept exactly where the time-out answered, so one flag is the
    // opposite of the other.
    EXPECT_EQ(byTimeOut, !c.Replaced);
    EXPECT_EQ(lvtest::ReadFile(file) != QByteArray("precious"), c.Replaced);
    EXPECT_EQ(Form->Informations().join(QString()).contains(QStringLiteral("FINISHED OK")), c.Replaced)
        << Form->Informations().join(QLatin1Char('|')).toStdString();
  }
}

// The program closing during a run ends it at the next frame, without a question, and leaves the
// screen and mixer alone: they go with the program.
TEST_F(TrackbounceRun, AClosingProgramEndsTheRunWithoutAQuestion) {
  if (!Have("avimux")) GTEST_SKIP() << "avimux missing: run scripts/install-deps.sh";
  const QString file = FDir + QStringLiteral("/closing.avi");
  Prepare(TDSExportTechnique::AVI20, file);
  int questions = 0;
  TORVDialogWithTimeOut::SetShownHook([&](TORVDialogWithTimeOut* Box) {
    ++questions;
    Box->Press(IDNO);
  });
  // exchange hands back the old value while it sets the new one. The flag is global and is
  // restored right after the run, before the checks can end the test.
  const bool notRunningBefore = ProgramNotRunning.exchange(false);
  Engine->OnFrame = [&](int Reads) {
    // The program closes while frame 5 is being read, in the middle of a run that would otherwise
    // go on for 51 frames.
    if (Reads == 5) ProgramNotRunning = true;
  };
  Form->Button_OKClick();
  ProgramNotRunning = notRunningBefore;
  EXPECT_EQ(questions, 0);
  // At least the four frames before the close are delivered; the one under way and the next may
  // still follow.
  EXPECT_GE(Form->FramesDelivered, 4);
  EXPECT_LE(Form->FramesDelivered, 6) << "the run ends at the frame after the close";
  EXPECT_FALSE(Form->IsProcessing);
  EXPECT_FALSE(Engine->SoundOnline) << "the closing program frees the mixer itself";
  EXPECT_FALSE(Form->Informations().join(QString()).contains(QStringLiteral("FINISHED OK")));
}

// The screen loads objects for its first five looks.
struct TLoadingScreen final : TMemoryExportEngine {
  // Looks counts the questions whether the screen is busy, and ReadsWhileLoading what had been
  // read by then.
  int Looks = 0, ReadsWhileLoading = 0;
  QString ScreenBusy() override {
    if (++Looks > 5) return QString();
    // Adds the number of frames read so far at each look. The sum stays 0 just if no frame was
    // read before the screen was ready.
    ReadsWhileLoading += Reads;
    return QStringLiteral("load");
  }
};

TEST_F(TrackbounceRun, TheFirstFrameWaitsForTheScreenAtTheAreasStart) {
  if (!Have("avimux")) GTEST_SKIP() << "avimux missing: run scripts/install-deps.sh";
  // The form is put together here because Open() would give it the plain engine. The fixture's
  // Engine is not set this way, so the test goes through e.
  auto engine = std::make_unique<TLoadingScreen>();
  TLoadingScreen* e = engine.get();
  e->Visual = true;
  e->AreaStart = Sec, e->AreaStop = 2 * Sec;
  Form = std::make_unique<TForm_TrackbounceToAVI_DLG>(&Dialog, std::move(engine));
  Form->Button_Teqnique[int(TDSExportTechnique::AVI20)]->click();
  Form->ComboBox_VideoSize->setEditText(QStringLiteral("320x240"));
  Form->MouseUpDownEdit_Framerate->setText(QStringLiteral("25"));
  Form->Edit_AVI_Filename->setText(FDir + QStringLiteral("/waited.avi"));
  Form->Button_OKClick();
  EXPECT_TRUE(Form->Informations().join(QString()).contains(QStringLiteral("\r\n FINISHED OK")))
      << Form->Informations().join(QLatin1Char('|')).toStdString();
  // More than the five busy looks: GO asked until the screen said it was ready and did not give up
  // before.
  EXPECT_GT(e->Looks, 5);
  EXPECT_EQ(e->ReadsWhileLoading, 0);
  ASSERT_FALSE(e->VisualPositions.empty());
  // The screen is put at the area's start, 1 s, before the wait, so that it loads the objects the
  // first frame shows and not those at 0.
  EXPECT_EQ(e->VisualPositions.front(), Sec);
  // One second at 25 a second with both end frames: 26.
  EXPECT_EQ(Form->FramesDelivered, 26);
}

// The program's close accepted while GO waits for the Screen: the wait ends at once and GO with
// it, before the file (no overwrite question, a file of that name stays as it was, no graph).
TEST_F(TrackbounceRun, ACloseDuringTheScreenWaitEndsGoBeforeTheFile) {
  auto engine = std::make_unique<TLoadingScreenEngine>();
  TLoadingScreenEngine* e = engine.get();
  e->Visual = true;
  Form = std::make_unique<TForm_TrackbounceToAVI_DLG>(&Dialog, std::move(engine));
  Form->Button_Teqnique[int(TDSExportTechnique::AVI20)]->click();
  Form->ComboBox_VideoSize->setEditText(QStringLiteral("320x240"));
  Form->MouseUpDownEdit_Framerate->setText(QStringLiteral("25"));
  const QString file = FDir + QStringLiteral("/kept.avi");
  // The file exists beforehand, so a GO that came as far as the file would have to ask the
  // overwrite question.
  ASSERT_TRUE(lvtest::WriteFile(file, "an earlier export"));
  Form->Edit_AVI_Filename->setText(file);
  int questions = 0;
  TORVDialogWithTimeOut::SetShownHook([&](TORVDialogWithTimeOut* Box) {
    ++questions;
    // Answered Yes on purpose: a question that came after all would then cost the file, and the
    // check of its content would show it too.
    Box->Press(IDYES);
  });
  bool putOff = false;
  e->OnLook = [&](int Look) {
    // The close comes at the third look, when the wait is already going on.
    if (Look != 3) return;
    ProgramClosing = true;
    // Taken at the very moment of the close, while GO is still inside its handler; the main window
    // has to see a run as active then.
    putOff = OfflineRunActive();
  };
  Form->Button_OKClick();
  // The flag is global and would stop the runs of the following tests.
  ProgramClosing = false;
  EXPECT_FALSE(Form->IsProcessing);
  // One more look may already be on its way when the close arrives, hence 4 and not 3.
  EXPECT_LE(e->Looks, 4) << "the wait went on after the close";
  EXPECT_EQ(e->Reads, 0);
  EXPECT_EQ(questions, 0);
  EXPECT_EQ(lvtest::ReadFile(file), QByteArray("an earlier export"));
  EXPECT_TRUE(putOff) << "the main window's close would have gone on inside GO";
}

// A screen that stays initialising until someone runs its initialisation: the idle step that
// would do it does not come round while GO waits inside its handler (seen: GO waited its whole
// 60 s time-out now and then).
struct TInitialisingScreen final : TMemoryExportEngine {
  // Serves as counter and as state: the screen stays busy until InitializeScreen has run once.
  int Initialisations = 0;
  QString ScreenBusy() override { return Initialisations ? QString() : QStringLiteral("init"); }
  void InitializeScreen() override { ++Initialisations; }
};

TEST(ExportScreenWait, AScreenLeftInitialisingIsInitialisedByTheWaitItself) {
  // The wait is tested by itself, without a dialog; it needs an engine and a label for its
  // messages. The last function says that nobody wants to stop.
  TInitialisingScreen e;
  e.Visual = true;
  QLabel label;
  EXPECT_TRUE(WaitForExportScreen(e, &label, [] {}, [] { return false; }));
  // Exactly once: a wait that started the initialisation again at each look would be caught as
  // well.
  EXPECT_EQ(e.Initialisations, 1) << "the wait did not initialise the screen (it ran into its time-out)";
  EXPECT_EQ(label.text(), QStringLiteral("Screen: ready..."));
}

// The WAV technique writes what its header says, the whole area: PCM on first use (the none item
// first), the encoder's stream when one is chosen. The fault: first use put MP3 into the WAV and
// readers found 0.7 s in it.
struct TWavCase {
  const char* Name;
  const char* Encoder;  // empty: the list's first item
  bool Mp3;
  friend void PrintTo(const TWavCase& c, std::ostream* os) { *os << c.Name; }
};

class TrackbounceWav : public TrackbounceRunBase, public testing::WithParamInterface<TWavCase> {};

TEST_P(TrackbounceWav, WritesWhatItsHeaderSaysTheWholeArea) {
  const TWavCase& c = GetParam();
  if (*c.Encoder && !Have(c.Encoder)) GTEST_SKIP() << c.Encoder << " missing: run scripts/install-deps.sh";
  const QString file = FDir + QStringLiteral("/area.wav");
  Prepare(TDSExportTechnique::WAV, file);
  // With no encoder named, the test leaves the list as it opened and checks that it stands on the
  // none item, which is what a first use writes.
  if (*c.Encoder) Select(Form->ComboBox_DS_AudioCodec, c.Encoder);
  else EXPECT_EQ(Form->ComboBox_DS_AudioCodec->currentText(), kDSNoneUnchanged);
  Form->Button_OKClick();
  const QString all = Form->Informations().join(QLatin1Char('|'));
  ASSERT_TRUE(all.contains(QStringLiteral("\r\n FINISHED OK"))) << all.toStdString();
  const TReadBack r = ReadBack(file, true);
  // Compares two truths, so it holds both ways: MPEG audio where an encoder was chosen, anything
  // but that where none was.
  EXPECT_EQ(r.AudioCaps == QStringLiteral("audio/mpeg"), c.Mp3) << r.AudioCaps.toStdString();
  // Seconds is the length the file states and AudioSeconds the length of the decoded sound. Both
  // are checked because a file can announce the whole area and hold just a part of it.
  EXPECT_NEAR(r.Seconds, 2.0, 0.05);
  EXPECT_NEAR(r.AudioSeconds, 2.0, 0.05);
  // Sample-exact PCM: the tone's own pitch, and no gap or repeat between the blocks.
  EXPECT_NEAR(r.ToneHz, 440.0, c.Mp3 ? 1.0 : 0.1);
  if (!c.Mp3) EXPECT_EQ(r.ToneJumps, 0);
}

INSTANTIATE_TEST_SUITE_P(Encoders, TrackbounceWav,
                         testing::Values(TWavCase{"FirstUse", "", false}, TWavCase{"Mp3Chosen", "lamemp3enc", true}),
                         [](const auto& I) { return std::string(I.param.Name); });

// A break answered Yes ends the streams as well: the file reads back with the frames written up
// to the break. The fault: the chain was stopped without its end, and the AVI had no index.
struct TBreakCase {
  // One chain per row. An empty encoder name leaves the none item chosen, and the availability
  // check passes over it.
  const char* Name;
  TDSExportTechnique Technique;
  const char* Ending;
  const char* VideoEncoder;  // empty: none
  const char* AudioEncoder;
  friend void PrintTo(const TBreakCase& c, std::ostream* os) { *os << c.Name; }
};

class TrackbounceBreak : public TrackbounceRunBase, public testing::WithParamInterface<TBreakCase> {
 protected:
  // Sends the key to the application object, so no window needs the focus for it.
  static void Key(QEvent::Type Type) {
    QKeyEvent e(Type, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(qApp, &e);
  }
  void TearDown() override {
    // The key state outlasts the test. An Escape still held down would break off the run of the
    // next one.
    Key(QEvent::KeyRelease);
    TrackbounceRunBase::TearDown();
  }
};

TEST_P(TrackbounceBreak, EscapeAnsweredYesLeavesAReadableFile) {
  const TBreakCase& c = GetParam();
  // The test for the first character passes over empty names, which stand for no encoder.
  for (const char* f : {"avimux", "avmux_dvd", c.VideoEncoder, c.AudioEncoder})
    if (*f && !Have(f)) GTEST_SKIP() << f << " missing: run scripts/install-deps.sh";
  const QString file = FDir + QStringLiteral("/broken") + QLatin1String(c.Ending);
  // Before Prepare, which opens the form and reads the encoders for its lists.
  SetDSExportFactorySource(nullptr);  // the machine's encoders
  Prepare(c.Technique, file);
  if (c.Technique == TDSExportTechnique::MPG) {
    Select(Form->ComboBox_FileSinkFilterlist, "filesink");
    Select(Form->ComboBox_MuxerList, "avmux_dvd");
  }
  if (*c.VideoEncoder) Select(Form->ComboBox_DS_VideoCodec, c.VideoEncoder);
  if (*c.AudioEncoder) Select(Form->ComboBox_DS_AudioCodec, c.AudioEncoder);
  // Keeps track of the pressed keys, so that the run can ask for Escape between its frames; it has
  // to be in place before the key is sent.
  InstallAsyncKeyStateTracker();
  TORVDialogWithTimeOut::SetShownHook([](TORVDialogWithTimeOut* Box) {
    // Released before the answer, as a user would have done by then; the run must not find the key
    // still pressed when it goes on to end the file.
    Key(QEvent::KeyRelease);
    Box->Press(IDYES);
  });
  Engine->OnFrame = [](int Frame) {
    // Pressed while frame 10 is read, far enough into the run that there is something to read
    // back.
    if (Frame == 10) Key(QEvent::KeyPress);
  };
  Form->Button_OKClick();
  const QString all = Form->Informations().join(QLatin1Char('|'));
  EXPECT_TRUE(all.contains(QStringLiteral("\r\n User-break!"))) << all.toStdString();
  const TReadBack r = ReadBack(file);
  // The frames up to the key have to be in the file, and fewer than 20 show that the run really
  // stopped and did not go on to its 51.
  EXPECT_GT(r.Frames, 9);
  EXPECT_LT(r.Frames, 20);
}

INSTANTIATE_TEST_SUITE_P(Chains, TrackbounceBreak,
                         testing::Values(TBreakCase{"AviUncompressed", TDSExportTechnique::AVI20, ".avi", "", ""},
                                         TBreakCase{"AviX264", TDSExportTechnique::AVI20, ".avi", "x264enc", ""},
                                         TBreakCase{"AviMpeg4Mp3", TDSExportTechnique::AVI20, ".avi", "avenc_mpeg4", "lamemp3enc"}),
                         [](const auto& I) { return std::string(I.param.Name); });

// The renderer finishes a few frames, then none: every later wait answers no.
struct THeldEngine final : TMemoryExportEngine {
  // Also the upper limit for the frames the test finds in the file.
  static constexpr int kFramesBeforeStall = 5;
  int Waits = 0;
  bool WaitForRendererUpdated(uint32_t Ms) override {
    // The count goes up first. From the sixth call on the comparison fails and the base class is
    // no longer asked, so the answer no comes at once.
    return ++Waits <= kFramesBeforeStall && TMemoryExportEngine::WaitForRendererUpdated(Ms);
  }
};

TEST_F(TrackbounceRun, AFrameHeldBackPastTheDeadlineEndsWithABreak) {
  Form = std::make_unique<TForm_TrackbounceToAVI_DLG>(&Dialog, std::make_unique<THeldEngine>());
  Form->Button_Teqnique[int(TDSExportTechnique::AVI20)]->click();
  Form->Edit_AVI_Filename->setText(FDir + QStringLiteral("/held.avi"));
  // Shortened to 300 ms so that the test does not have to sit through the normal deadline.
  Form->FrameDeadlineMS = 300;
  Form->Button_OKClick();
  EXPECT_TRUE(Form->Informations().join(QString()).contains(QStringLiteral("\r\n User-break!")))
      << Form->Informations().join(QLatin1Char('|')).toStdString();
  // The frames before the stall and their sound are in the file, ended.
  const QString file = FDir + QStringLiteral("/held.avi");
  ASSERT_TRUE(QFile::exists(file)) << Form->Informations().join(QLatin1Char('|')).toStdString();
  // Being readable at all is part of the check: the streams have to be ended properly although the
  // run was broken off.
  const TReadBack r = ReadBack(file);
  EXPECT_GT(r.AudioChannels, 0);
  EXPECT_GE(r.Frames, 1);
  EXPECT_LE(r.Frames, THeldEngine::kFramesBeforeStall);
}

TEST_F(TrackbounceRun, AFileThatCannotBeDeletedEndsTheRunWithItsMessage) {
  // A folder of that name: it exists, and removing it as a file fails even for root.
  const QString file = FDir + QStringLiteral("/busy.wav");
  // The inner folder keeps the outer one from being empty, so removing it as an empty folder fails
  // too.
  ASSERT_TRUE(QDir().mkpath(file + QStringLiteral("/inside")));
  Prepare(TDSExportTechnique::WAV, file);
  QStringList asked;
  TORVDialogWithTimeOut::SetShownHook([&](TORVDialogWithTimeOut* Box) {
    QString text;
    // The message stands in labels of the box, so their texts are put together before one is
    // looked for in them.
    for (const QLabel* l : Box->findChildren<QLabel*>()) text += l->text();
    asked << text;
    // The first box is the overwrite question and gets Yes, so that the run goes on to the
    // deletion. The second reports its failure and has just to be confirmed.
    Box->Press(asked.size() == 1 ? IDYES : IDOK);
  });
  Form->Button_OKClick();
  ASSERT_EQ(asked.size(), 2);
  EXPECT_TRUE(asked[1].contains(QStringLiteral(" could not be deleted - select another filename or manually delete...")))
      << asked[1].toStdString();
  EXPECT_FALSE(Form->Informations().join(QString()).contains(QStringLiteral("FINISHED OK")));
}

// The mixer fails while the run asks it for a block.
struct TThrowingMixer final : TMemoryExportEngine {
  // Thrown from the first call on. The run has to catch it, report its text and end like a break,
  // since GO is called from a button's handler where nobody else would catch it.
  bool FillBlock(void*, int32_t, bool, int32_t&, int32_t&) override { throw std::runtime_error("mixer gone"); }
};

TEST_F(TrackbounceRun, AnExceptionInTheAudioStepEndsWithABreak) {
  Form = std::make_unique<TForm_TrackbounceToAVI_DLG>(&Dialog, std::make_unique<TThrowingMixer>());
  Form->Button_Teqnique[int(TDSExportTechnique::WAV)]->click();
  Form->Edit_AVI_Filename->setText(FDir + QStringLiteral("/thrown.wav"));
  Form->Button_OKClick();
  const QString all = Form->Informations().join(QLatin1Char('|'));
  EXPECT_TRUE(all.contains(QStringLiteral("Exception: mixer gone"))) << all.toStdString();
  EXPECT_TRUE(all.contains(QStringLiteral("\r\n User-break!")));
  EXPECT_FALSE(all.contains(QStringLiteral("FINISHED OK")));
}

// The chain refuses one audio block (a failed pin, as a streaming error leaves it).
struct TRefusingOnce final : TMemoryExportEngine {
  // Set by the test after the form exists, because it reaches into the form's graph.
  std::function<void()> OnThirdBlock;
  int Blocks = 0;
  bool FillBlock(void* Data, int32_t Bytes, bool Restart, int32_t& Frames, int32_t& BytesOut) override {
    // Called before the block is filled, so the pin already has its failure when this third block
    // is to be delivered.
    if (++Blocks == 3 && OnThirdBlock) OnThirdBlock();
    return TMemoryExportEngine::FillBlock(Data, Bytes, Restart, Frames, BytesOut);
  }
};

TEST_F(TrackbounceRun, ARefusedBlockAnsweredNoIsDeliveredAgain) {
  // The fault: going on after a refusal skipped that block's sound, so the audio came out one
  // block short and drifted against the video.
  auto engine = std::make_unique<TRefusingOnce>();
  TRefusingOnce* e = engine.get();
  Form = std::make_unique<TForm_TrackbounceToAVI_DLG>(&Dialog, std::move(engine));
  // Sets the failure on the pin of the source, where the run finds it as it would after a
  // streaming error. The form is looked up when the block comes, not when the lambda is made.
  e->OnThirdBlock = [this] { Form->Graph().Source()->AudioPin().SetLastResult(E_FAIL); };
  Form->Button_Teqnique[int(TDSExportTechnique::WAV)]->click();
  const QString file = FDir + QStringLiteral("/refused.wav");
  Form->Edit_AVI_Filename->setText(file);
  QStringList asked;
  TORVDialogWithTimeOut::SetShownHook([&](TORVDialogWithTimeOut* Box) {
    QString text;
    for (const QLabel* l : Box->findChildren<QLabel*>()) text += l->text();
    asked << text;
    // No means not to stop: the run has to go on and offer the same block again.
    Box->Press(IDNO);
  });
  Form->Button_OKClick();
  // One question for one refusal: the second delivery of the block has to succeed without another.
  ASSERT_EQ(asked.size(), 1);
  EXPECT_TRUE(asked[0].startsWith(QStringLiteral("Deliver audio data failed: "))) << asked[0].toStdString();
  const QString all = Form->Informations().join(QLatin1Char('|'));
  EXPECT_TRUE(all.contains(QStringLiteral("\r\n FINISHED OK"))) << all.toStdString();
  // Every block was mixed once: the refused one went again from its buffer.
  EXPECT_EQ(e->Blocks, Form->BlocksDelivered);
  EXPECT_NEAR(ReadBack(file, true).Seconds, 2.0, 0.02);
}

TEST_F(TrackbounceRun, TheChosenStreamConfigurationHoldsTheEncodersOutput) {
  if (!Have("lamemp3enc")) GTEST_SKIP() << "lamemp3enc missing: run scripts/install-deps.sh";
  const QString file = FDir + QStringLiteral("/configured.mp3");
  Prepare(TDSExportTechnique::MP3, file);
  ASSERT_GE(Form->ComboBox_DS_AudioStreamConfig->count(), 2);
  Form->ComboBox_DS_AudioStreamConfig->setCurrentIndex(1);
  Form->Button_OKClick();
  const QString all = Form->Informations().join(QLatin1Char('|'));
  // The line in the log is needed as proof, because the MP3 would be written without the chosen
  // configuration as well.
  EXPECT_TRUE(all.contains(QStringLiteral("Set audio stream config[audio/mpeg"))) << all.toStdString();
  EXPECT_TRUE(all.contains(QStringLiteral("\r\n FINISHED OK"))) << all.toStdString();
  EXPECT_NEAR(ReadBack(file, true).AudioSeconds, 2.0, 0.05);
}

TEST_F(TrackbounceRun, AWmvWithoutSoundCarriesASilentAudioStream) {
  for (const char* f : {"avenc_wmv2", "avmux_asf"})
    if (!Have(f)) GTEST_SKIP() << f << " missing: run scripts/install-deps.sh";
  const QString file = FDir + QStringLiteral("/silent.wmv");
  Prepare(TDSExportTechnique::WMV, file);
  // Not the writer's default video encoder: the chosen one writes the file.
  if (Have("avenc_wmv1")) Select(Form->ComboBox_ASF_Video_Codec, "avenc_wmv1");
  Form->CheckBox_IncludeAudio->setChecked(false);
  Form->Button_OKClick();
  EXPECT_TRUE(Form->Informations().join(QString()).contains(QStringLiteral("\r\n FINISHED OK")))
      << Form->Informations().join(QLatin1Char('|')).toStdString();
  const TReadBack r = ReadBack(file, true);
  EXPECT_GT(r.AudioChannels, 0);
  // The silent stream has to last as long as the area, not merely exist.
  EXPECT_NEAR(r.AudioSeconds, 2.0, 0.1);
}

// Whether GStreamer alone writes a readable AVI through the encoder on this machine (some libav
// encoders refuse these sizes or rates, or fail here altogether): the export cannot do better.
bool RunsToTheEnd(const QString& Description) {
  // Runs a pipeline given as text and tells whether it came to its end. A text that cannot be
  // parsed, an error and a time-out of 20 s all count as no.
  gstown::TError err;
  // gst_parse_launch returns a floating reference; Sink makes it the holder's own.
  const gstown::TElement p(gstown::Sink, gst_parse_launch(Description.toUtf8().constData(), err.out()));
  if (!p) return false;
  gst_element_set_state(p.get(), GST_STATE_PLAYING);
  const gstown::TBus bus(gstown::Adopt, gst_element_get_bus(p.get()));
  const gstown::TMessage m = gstown::TBusDrain().WaitFor(bus.get(), GST_MESSAGE_EOS, 20 * GST_SECOND);
  // The wait can end without a message, so m is tested before its type is read.
  const bool eos = m && GST_MESSAGE_TYPE(m.get()) == GST_MESSAGE_EOS;
  // A pipeline has to be at rest before it is released. This also closes the file, which the next
  // step then reads.
  gst_element_set_state(p.get(), GST_STATE_NULL);
  return eos;
}

// Three steps, and the first that fails ends the chain: write ten buffers, decode the file, and
// for video find at least one frame in it. The converters in front of the encoder let it choose
// the format it takes.
bool EncodesToAviHere(const QString& Factory, bool Video, const QString& Dir) {
  const QString file = Dir + QStringLiteral("/probe_") + Factory + QStringLiteral(".avi");
  const QString source = Video ? QStringLiteral("videotestsrc num-buffers=10 ! video/x-raw,format=BGRA,width=320,height=240,framerate=25/1 ! "
                                                "videoconvert")
                               : QStringLiteral("audiotestsrc num-buffers=10 ! audioconvert ! audioresample");
  return RunsToTheEnd(source + QStringLiteral(" ! %1 ! avimux ! filesink location=\"%2\"").arg(Factory, file)) &&
         RunsToTheEnd(QStringLiteral("filesrc location=\"%1\" ! decodebin ! %2 ! fakesink")
                          .arg(file, Video ? QStringLiteral("videoconvert") : QStringLiteral("audioconvert"))) &&
         (!Video || ReadBack(file).Frames > 0);
}

// Every encoder the AVI (2.0) lists offer from this machine's registry writes a file that reads
// back with its stream. The fault: the libav encoders stamp from 1000 h, and the AVI muxer waited
// for the other stream until the run gave up at about a second.
TEST_F(TrackbounceRun, EveryOfferedAviEncoderWritesItsStream) {
  if (!Have("avimux")) GTEST_SKIP() << "avimux missing: run scripts/install-deps.sh";
  SetDSExportFactorySource(nullptr);
  Engine = nullptr;
  Open();  // two seconds: more than the source's queue holds while a muxer waits
  Form->Button_Teqnique[int(TDSExportTechnique::AVI20)]->click();
  Form->ComboBox_VideoSize->setEditText(QStringLiteral("320x240"));
  Form->MouseUpDownEdit_Framerate->setText(QStringLiteral("25"));
  Form->AssignVideoSize();
  // Yes to whatever is asked, so that no box can hold up the long loop.
  TORVDialogWithTimeOut::SetShownHook([](TORVDialogWithTimeOut* Box) { Box->Press(IDYES); });
  QComboBox* lists[] = {Form->ComboBox_DS_VideoCodec, Form->ComboBox_DS_AudioCodec};
  // The loop below uses row 0 of each list as "no encoder", which these two checks make sure of.
  ASSERT_EQ(lists[0]->itemText(0), kDSNoneUncompressed);
  ASSERT_EQ(lists[1]->itemText(0), kDSNoneUncompressed);
  int written = 0;
  QStringList skipped;
  for (int which = 0; which < 2; ++which) {
    for (int i = 0; i < lists[which]->count(); ++i) {
      // One list goes through its rows while the other stays on none, so a failure belongs to one
      // encoder.
      lists[0]->setCurrentIndex(which == 0 ? i : 0);
      lists[1]->setCurrentIndex(which == 1 ? i : 0);
      if (which == 1 && i == 0) continue;  // both none: the first round had it
      const QString factory = lists[which]->itemData(i).toString();
      SCOPED_TRACE(factory.isEmpty() ? std::string("none") : factory.toStdString());
      // An encoder that GStreamer alone cannot use for an AVI is noted and passed over, since its
      // failure would say nothing about the export.
      if (!factory.isEmpty() && !EncodesToAviHere(factory, which == 0, FDir)) {
        skipped << factory;
        continue;
      }
      // A name for each list and row, so no overwrite question comes and a file left by an earlier
      // turn cannot be read by mistake.
      const QString file = FDir + QStringLiteral("/each%1_%2.avi").arg(which).arg(i);
      Form->Edit_AVI_Filename->setText(file);
      // Empties the log, or the FINISHED OK of an earlier turn would count for this one.
      Form->AddToInformations(QString(), true);
      Form->Button_OKClick();
      const QString all = Form->Informations().join(QLatin1Char('|'));
      EXPECT_TRUE(all.contains(QStringLiteral("\r\n FINISHED OK"))) << all.toStdString();
      const TReadBack r = ReadBack(file);
      EXPECT_EQ(r.Frames, 51);
      EXPECT_GT(r.AudioChannels, 0);
      // Raw video is expected exactly where no encoder was chosen, so an encoder that was silently
      // left out is noticed.
      if (which == 0) EXPECT_EQ(r.VideoCaps == QStringLiteral("video/x-raw"), factory.isEmpty()) << r.VideoCaps.toStdString();
      else EXPECT_NE(r.AudioCaps, QStringLiteral("audio/x-raw"));
      ++written;
    }
  }
  // Keeps the test from passing on a machine where nearly everything was skipped.
  EXPECT_GT(written, 2);
  if (!skipped.isEmpty()) std::printf("Not written here, GStreamer alone fails with them: %s\n", qPrintable(skipped.join(QLatin1Char(' '))));
}

// DV takes only its own frame sizes: GO at another says so before anything starts and writes
// nothing; at 720x576 it writes the area.
TEST_F(TrackbounceRun, AnEncoderOfFixedSizesIsRefusedAtAnotherSizeWithItsReason) {
  for (const char* f : {"avimux", "avenc_dvvideo"})
    if (!Have(f)) GTEST_SKIP() << f << " missing: run scripts/install-deps.sh";
  SetDSExportFactorySource(nullptr);
  Engine = nullptr;
  const QString file = FDir + QStringLiteral("/dv.avi");
  Prepare(TDSExportTechnique::AVI20, file);
  ASSERT_NO_FATAL_FAILURE(Select(Form->ComboBox_DS_VideoCodec, "avenc_dvvideo"));
  // The first GO runs at the 320x240 set by Prepare, a size DV does not have.
  Form->Button_OKClick();
  const QString refused = Form->Informations().join(QLatin1Char('|'));
  EXPECT_TRUE(refused.contains(QStringLiteral("The video encoder [avenc_dvvideo] takes no frames of 320x240"))) << refused.toStdString();
  // The refusal has to come before the graph starts, and that is also why no file is left behind.
  EXPECT_FALSE(refused.contains(QStringLiteral("Starting DirectShow graph"))) << refused.toStdString();
  EXPECT_FALSE(QFile::exists(file));
  // The same form goes on with another size: a refusal must leave it ready for the next GO. The
  // log is emptied so that the texts of the first try do not count.
  Form->ComboBox_VideoSize->setEditText(QStringLiteral("720x576"));
  Form->AssignVideoSize();
  Form->AddToInformations(QString(), true);
  Form->Button_OKClick();
  const QString all = Form->Informations().join(QLatin1Char('|'));
  EXPECT_TRUE(all.contains(QStringLiteral("\r\n FINISHED OK"))) << all.toStdString();
  const TReadBack r = ReadBack(file);
  EXPECT_EQ(r.VideoWidth, 720);
  EXPECT_EQ(r.VideoHeight, 576);
  EXPECT_EQ(r.Frames, 51);
}

// The operator's answers to the AVI (1.0) choosers: full frames, the mixed format.
struct TFullFrames final : IAVI10Choosers {
  bool ChooseVideoCompressor(QString& Compressor) override {
    Compressor = QLatin1String(kAVI10FullFrames);
    return true;
  }
  // Leaves the format as it was offered and agrees, so the mixed format itself is written.
  bool ChooseAudioFormat(const TWAVEFORMATEXTENSIBLE&, QByteArray&) override { return true; }
};

TEST_F(TrackbounceRun, AnAvi10RunWritesThroughTheChosenCompressor) {
  const QString file = FDir + QStringLiteral("/first.avi");
  Prepare(TDSExportTechnique::AVI10, file);
  TFullFrames answers;
  // The form keeps just the pointer, so the object has to be there for as long as the form may ask
  // it.
  Form->AVI10Choosers = &answers;
  Form->CheckBox_AdjustAudioSettings->setChecked(true);
  Form->ComboBox_Audio_SampleFormat->setCurrentIndex(1);
  Form->MouseUpDownEdit_Audio_Samplerate->setText(QStringLiteral("48000"));
  Form->Button_OKClick();
  EXPECT_TRUE(Form->Informations().join(QString()).contains(QStringLiteral("\r\n FINISHED OK")))
      << Form->Informations().join(QLatin1Char('|')).toStdString();
  const TReadBack r = ReadBack(file);
  // Two seconds with both end frames are 51. Each full frame takes 320 x 240 x 4 = 307'200 bytes,
  // so the picture alone comes to 15'667'200, and the size limit below leaves little more than the
  // room for the sound.
  EXPECT_EQ(r.Frames, 51);
  EXPECT_GT(r.AudioChannels, 0);
  // 51 full frames of 320 x 240 x 4 and 2 s of sound, nothing in between.
  EXPECT_LT(QFileInfo(file).size(), 17'000'000);
}

// Answers with a set compressor and the last audio format offered, and keeps what it was offered.
struct TAnswering final : IAVI10Choosers {
  // Compressor is the answer to give; the other two record what the dialog offered and are read
  // after the run.
  QString Compressor, OfferedCompressor, OfferedFormat;
  bool ChooseVideoCompressor(QString& C) override {
    // C brings the offer in and takes the answer out, so the offer has to be kept before it is
    // overwritten.
    OfferedCompressor = C;
    C = Compressor;
    return true;
  }
  bool ChooseAudioFormat(const TWAVEFORMATEXTENSIBLE& Mixed, QByteArray& Format) override {
    OfferedFormat = AVI10_AudioFormatName(Format);
    // The last format of the list, because the first could be the one offered anyway and would not
    // show that a choice was remembered.
    Format = AVI10_AudioFormats(Mixed).back();
    return true;
  }
};

TEST_F(TrackbounceRun, TheAvi10ChoicesAreOfferedFirstAtTheNextOpening) {
  if (!Have("avenc_mjpeg")) GTEST_SKIP() << "avenc_mjpeg missing: run scripts/install-deps.sh";
  Prepare(TDSExportTechnique::AVI10, FDir + QStringLiteral("/remembered.avi"));
  TAnswering first;
  first.Compressor = QStringLiteral("avenc_mjpeg");
  Form->AVI10Choosers = &first;
  Form->Button_OKClick();
  ASSERT_TRUE(Form->Informations().join(QString()).contains(QStringLiteral("\r\n FINISHED OK")))
      << Form->Informations().join(QLatin1Char('|')).toStdString();
  EXPECT_EQ(first.OfferedCompressor, QLatin1String(kAVI10FullFrames));
  // Worked out from the mixer's format in the same way as the answer, so the name is that of the
  // format really chosen.
  const QString chosenFormat = AVI10_AudioFormatName(AVI10_AudioFormats(Engine->MixerFormat()).back());
  // Guards the test itself: if this format had been offered from the start, finding it at the next
  // opening would prove nothing.
  EXPECT_NE(first.OfferedFormat, chosenFormat);
  // Closing stores the choices. The form is then destroyed before the next one is built, so the
  // two do not overlap.
  Form->close();
  Form.reset();

  Prepare(TDSExportTechnique::AVI10, FDir + QStringLiteral("/again.avi"));
  TAnswering second;
  second.Compressor = QLatin1String(kAVI10FullFrames);
  Form->AVI10Choosers = &second;
  Form->Button_OKClick();
  // The compressor and the format chosen in the first run are now what the second one offers
  // first. The answer given this time differs, so the offer cannot be mistaken for it.
  EXPECT_EQ(second.OfferedCompressor, QStringLiteral("avenc_mjpeg"));
  EXPECT_EQ(second.OfferedFormat, chosenFormat);
  // Full frames chosen: no compressor, so the stored options go back to zero.
  EXPECT_EQ(Form->AVIVideoStreamOptions.fccHandler, 0u);
}

}  // namespace
