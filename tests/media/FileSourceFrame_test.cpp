// The "Codecs" page over a real inspection: what ran is shown against what is preferred, and a
// choice or the Reset button changes exactly the preference it names.

#include "common/GstPipeline.h"
#include "common/TestEnv.h"
#include "core/Globale_Definitionen_Setup.h"
#include "media/QMT_DSFilterConfiguration_FileSource_Frame.h"
#include "media/QMT_ElementSettings_Dialog.h"
#include "media/RunningCatalogue.h"
#include "media/VideoReloads.h"
#include "media/QMT_StreamingMEDIA_BaseClasses_RenderGraph.h"
#include "media_types/QMT_GStreamer_Owners.h"
#include "media_types/QMT_StreamingMEDIA_BaseClasses_DataObject.h"
#include "media_types/QMT_StreamingMEDIA_BaseClasses_Informator.h"
#include "playback/GlobalMedia_Manager_Interfaces.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QTimer>

#include <gst/gst.h>

using namespace lvtest;

namespace {

// The frame's "S" buttons in the order it lays them out: source, splitter, video decoder,
// additional filter, audio decoder, the audio list that only shows what ran.
QList<QPushButton*> SettingsButtons(QWidget& Frame) {
  QList<QPushButton*> buttons;
  for (QPushButton* b : Frame.findChildren<QPushButton*>(QString(), Qt::FindChildrenRecursively))
    if (b->text() == QLatin1String("S")) buttons << b;
  return buttons;
}

class FileSourceFrame : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    EnsureGStreamer();
    const gstown::TGstObject<GstElementFactory> enc(gstown::Adopt, gst_element_factory_find("vp8enc"));
    const gstown::TGstObject<GstElementFactory> aenc(gstown::Adopt, gst_element_factory_find("vorbisenc"));
    if (!enc || !aenc) return;
    File() = NewTempDir(QStringLiteral("codecs")) + QStringLiteral("/clip.webm");
    if (!RunPipeline(QStringLiteral("videotestsrc num-buffers=10 ! video/x-raw,width=64,height=48,framerate=25/1 ! "
                                    "vp8enc deadline=1 ! webmmux name=m ! filesink location=") +
                     File() + QStringLiteral(" audiotestsrc num-buffers=20 ! audioconvert ! vorbisenc ! m.")))
      File().clear();
  }
  static QString& File() {
    static QString f;
    return f;
  }
  void SetUp() override {
    if (File().isEmpty()) GTEST_SKIP() << "an encoder element is absent";
    InstallMediaTypesHooks(nullptr, &Builder);
    Data.SetSourceName(File());
    Data.SetStreamAudio(true);
    Data.SetStreamVideo(true);
  }
  void TearDown() override { RemoveMediaTypesHooks(); }
  static int Row(QComboBox* C, const QString& Prefix) {
    for (int i = 0; i < C->count(); ++i)
      if (C->itemText(i).startsWith(Prefix)) return i;
    return -1;
  }
  static void Choose(QComboBox* C, int Row) {
    ASSERT_GE(Row, 0);
    C->setCurrentIndex(Row);
    emit C->activated(Row);
  }
  TQMT_MediaInformator& Inf() { return *Data.MediaInformator(); }

  TQMT_RenderGraphBuilder Builder;
  TQMT_StreamingMediaDataObject Data;
  TFrame_QMT_DSFilterConfiguration_FileSource Frame;
};

TEST_F(FileSourceFrame, ASplitterUsedAsPreferredIsShownSelectedAndItsResetLineClearsIt) {
  Inf().Preferred_Splitter()->SetFilterName(QStringLiteral("Matroska demuxer"));
  Frame.SetAssigned_StreamingMediaData(&Data);
  ASSERT_TRUE(Frame.isEnabled());
  QComboBox* splitters = Frame.ComboBox_StreamingMediaFile_FilterSource_Second;
  EXPECT_EQ(splitters->currentText(), QStringLiteral("- Used (=Pref): Matroska demuxer"));
  EXPECT_EQ(Frame.ComboBox_StreamingMediaFile_FilterVideo->currentText(), QStringLiteral("- Used: On2 VP8 Decoder"));
  Choose(splitters, Row(splitters, QStringLiteral("    (Reset Preferred filter)")));
  EXPECT_TRUE(Inf().Preferred_Splitter()->FilterName().isEmpty());
  // Rebuilt at once: the demuxer still runs, now by rank.
  EXPECT_EQ(splitters->currentText(), QStringLiteral("- Used: Matroska demuxer"));
}

TEST_F(FileSourceFrame, AUsedLineClearsThePreferenceTheSecondAudioListChangesNothing) {
  Inf().Preferred_Codec_Audio()->SetFilterName(QStringLiteral("Vorbis audio decoder"));
  Frame.SetAssigned_StreamingMediaData(&Data);
  QComboBox* second = Frame.ComboBox_StreamingMediaFile_FilterAudio_Second;
  Choose(second, 0);
  EXPECT_EQ(Inf().Preferred_Codec_Audio()->FilterName(), QStringLiteral("Vorbis audio decoder"));
  QComboBox* audio = Frame.ComboBox_StreamingMediaFile_FilterAudio;
  EXPECT_EQ(audio->currentText(), QStringLiteral("- Used (=Pref): Vorbis audio decoder"));
  Choose(audio, Row(audio, QStringLiteral("    (Reset Preferred filter)")));
  EXPECT_TRUE(Inf().Preferred_Codec_Audio()->FilterName().isEmpty());
  Choose(Frame.ComboBox_StreamingMediaFile_FilterVideo, Row(Frame.ComboBox_StreamingMediaFile_FilterVideo, QStringLiteral("- Used: ")));
  EXPECT_TRUE(Inf().Preferred_Codec_Video()->FilterName().isEmpty());
}

// A numbered line of the second video list names its filter after the number: choosing it must
// store the filter, and the rebuild runs it after the decoder.
TEST_F(FileSourceFrame, TheSecondVideoListOffersTheConvertersAndAChosenOneRuns) {
  const TRunningCatalogue catalogue;
  ASSERT_TRUE(GlobalStreamingMediaObjectsManager());
  Frame.SetAssigned_StreamingMediaData(&Data);
  QComboBox* second = Frame.ComboBox_StreamingMediaFile_FilterVideo_Second;
  const int32_t index = GlobalStreamingMediaObjectsManager()->IndexOfFilterName_DSFilters(
      QStringLiteral("Video colorspace converter"));
  ASSERT_GE(index, 0);
  const QString line = QString::number(index) + QStringLiteral(".  Video colorspace converter");
  const int row = Row(second, line);
  ASSERT_GE(row, 0);
  EXPECT_EQ(second->itemData(row).toInt(), index);
  EXPECT_LT(Row(second, QString()), row);  // "None" or the used line first
  Choose(second, row);
  EXPECT_EQ(Inf().Preferred_Additional_VideoFilter()->FilterName(), QStringLiteral("Video colorspace converter"));
  EXPECT_EQ(Inf().Preferred_Additional_VideoFilter()->FilterIndex(), index);
  ASSERT_GE(Inf().UsedFiltersCount_Video(), 2);
  EXPECT_EQ(Inf().UsedFilters_Video(1)->Name, QStringLiteral("Video colorspace converter"));
  EXPECT_EQ(second->currentText(), QStringLiteral("- Used: Video colorspace converter"));
}

// Each list's "S" opens the page of the filter its line names; OK on a video one reloads the
// players of the description's video decoder, on an audio one reloads nothing.
TEST_F(FileSourceFrame, EachListsSOpensItsFiltersPageAndOnlyPictureSettingsReload) {
  const TRunningCatalogue catalogue;
  const QString oldConfig = ConfigurationFolder;
  ConfigurationFolder = NewTempDir(QStringLiteral("pages")) + QLatin1Char('/');
  TVideoReloads video;
  SetGMMVideoObjectsManagerHook(&video);
  Frame.SetAssigned_StreamingMediaData(&Data);
  const QList<QPushButton*> buttons = SettingsButtons(Frame);
  ASSERT_EQ(buttons.size(), 6);
  EXPECT_TRUE(buttons[2]->isEnabled()) << Frame.ComboBox_StreamingMediaFile_FilterVideo->currentText().toStdString();
  EXPECT_FALSE(buttons[3]->isEnabled()) << "\"None\" names no filter";
  EXPECT_TRUE(buttons[4]->isEnabled()) << Frame.ComboBox_StreamingMediaFile_FilterAudio->currentText().toStdString();
  const auto answer = [](bool Ok) {
    QTimer::singleShot(0, [Ok] {
      for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* p = qobject_cast<TForm_ElementSettingsPage*>(w); p && p->isVisible()) {
          // Some value away from its default, so OK has something to keep.
          for (const auto& r : p->Rows())
            if (auto* c = qobject_cast<QCheckBox*>(r.Editor)) {
              c->setChecked(!c->isChecked());
              break;
            }
          (Ok ? p->Button_OK : p->Button_CANCEL)->click();
        }
    });
  };
  answer(false);
  buttons[2]->click();
  answer(true);
  buttons[4]->click();
  EXPECT_TRUE(video.Reloads.isEmpty()) << "Cancel or an audio decoder reloaded players";
  answer(true);
  buttons[2]->click();
  EXPECT_EQ(video.Reloads, QStringList{QStringLiteral("On2 VP8 Decoder")});
  EXPECT_FALSE(StoredElementSettings(QStringLiteral("vp8dec")).empty());
  EXPECT_FALSE(StoredElementSettings(QStringLiteral("vorbisdec")).empty());
  SetGMMVideoObjectsManagerHook(nullptr);
  ConfigurationFolder = oldConfig;
}

// OK on the reader's or the splitter's page reloads the players of the description's video
// decoder; a sound file has none, so its pages reload no player of the show.
TEST_F(FileSourceFrame, SourcePagesReloadOnlyThePlayersOfTheVideoDecoder) {
  const TRunningCatalogue catalogue;
  const QString oldConfig = ConfigurationFolder;
  ConfigurationFolder = NewTempDir(QStringLiteral("pages")) + QLatin1Char('/');
  const QString wave = NewTempDir(QStringLiteral("sound")) + QStringLiteral("/tone.ogg");
  ASSERT_TRUE(RunPipeline(QStringLiteral("audiotestsrc num-buffers=20 ! audioconvert ! vorbisenc ! oggmux ! filesink location=") + wave));
  TVideoReloads video;
  SetGMMVideoObjectsManagerHook(&video);
  const struct {
    QString File;
    bool Video;
    QStringList Reloads;
  } cases[] = {{File(), true, {QStringLiteral("On2 VP8 Decoder")}}, {wave, false, {}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.File.toStdString());
    TQMT_StreamingMediaDataObject data;
    data.SetSourceName(c.File);
    data.SetStreamAudio(true);
    data.SetStreamVideo(c.Video);
    TFrame_QMT_DSFilterConfiguration_FileSource frame;
    frame.SetAssigned_StreamingMediaData(&data);
    ASSERT_TRUE(frame.isEnabled());
    const QList<QPushButton*> buttons = SettingsButtons(frame);
    ASSERT_EQ(buttons.size(), 6);
    QPushButton* source = buttons[0]->isEnabled() ? buttons[0] : buttons[1]->isEnabled() ? buttons[1] : nullptr;
    ASSERT_TRUE(source) << frame.ComboBox_StreamingMediaFile_FilterSource->currentText().toStdString();
    QTimer::singleShot(0, [] {
      for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* p = qobject_cast<TForm_ElementSettingsPage*>(w); p && p->isVisible()) p->Button_OK->click();
    });
    video.Reloads.clear();
    source->click();
    EXPECT_EQ(video.Reloads, c.Reloads);
  }
  SetGMMVideoObjectsManagerHook(nullptr);
  ConfigurationFolder = oldConfig;
}

TEST_F(FileSourceFrame, ResetClearsTheFivePreferencesAndRebuilds) {
  Frame.SetAssigned_StreamingMediaData(&Data);
  Inf().Preferred_Splitter()->SetFilterName(QStringLiteral("Matroska demuxer"));
  Inf().Preferred_Codec_Audio()->SetFilterName(QStringLiteral("Vorbis audio decoder"));
  Inf().Preferred_Additional_VideoFilter()->SetFilterName(QStringLiteral("Colorspace converter"));
  Frame.Button_ResetFilterConfig->click();
  for (TQMT_DShowFilterConfiguration* c : {Inf().Preferred_Source(), Inf().Preferred_Splitter(), Inf().Preferred_Codec_Video(),
                                           Inf().Preferred_Additional_VideoFilter(), Inf().Preferred_Codec_Audio()})
    EXPECT_TRUE(c->FilterName().isEmpty());
  EXPECT_EQ(Inf().UsedFiltersCount_Source(), 2);  // inspected again
  EXPECT_EQ(Frame.ComboBox_StreamingMediaFile_FilterAudio->currentText(), QStringLiteral("- Used: Vorbis audio decoder"));
}

// The editor's pages are as tall as its tallest: on such a page the lists stay together at its
// top, each row below the last, and the buttons right under them. Fault shown: the rows spread
// over the whole height, the lower ones far below the editor's view.
TEST_F(FileSourceFrame, OnATallPageTheRowsStayTogetherAtTheTop) {
  Frame.SetAssigned_StreamingMediaData(&Data);
  Frame.resize(500, 2000);
  Frame.show();
  QCoreApplication::processEvents();
  int bottom = 0;
  for (QWidget* w : std::initializer_list<QWidget*>{
           Frame.ComboBox_StreamingMediaFile_FilterSource, Frame.ComboBox_StreamingMediaFile_FilterSource_Second,
           Frame.ComboBox_StreamingMediaFile_FilterVideo, Frame.ComboBox_StreamingMediaFile_FilterVideo_Second,
           Frame.ComboBox_StreamingMediaFile_FilterAudio, Frame.ComboBox_StreamingMediaFile_FilterAudio_Second,
           Frame.Button_ResetFilterConfig}) {
    const QRect r(w->mapTo(&Frame, QPoint()), w->size());
    EXPECT_GE(r.top(), bottom) << w->metaObject()->className();
    EXPECT_LE(r.top() - bottom, 3 * w->height()) << "a gap above " << w->metaObject()->className() << " at " << r.top();
    bottom = r.bottom();
  }
  EXPECT_LT(bottom, Frame.height() / 2);
}

TEST_F(FileSourceFrame, ACaptureOrEmptySourceDisablesTheFrame) {
  TQMT_StreamingMediaDataObject empty;
  Frame.SetAssigned_StreamingMediaData(&empty);
  EXPECT_FALSE(Frame.isEnabled());
}

}  // namespace
