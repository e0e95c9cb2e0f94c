// The operator chooses the video format in the audio/video export dialog, and the video encoder in
// the older one: the real program under Xvfb with a picture show, the dialog opened from the
// Project menu holding an earlier choice; a click opens the list, the keys choose the entry, Return
// presses GO, and the file reads back in that format, the area's length long, its first and last
// frames as the Screen window showed them. The list's place
// comes from the same dialog laid out in this process at the program's window size.

#include "ExportShowSupport.h"
#include "ProgramTestSupport.h"
#include "ScreenMenuSupport.h"
#include "XvfbInput.h"
#include "XvfbSupport.h"
#include "../audio/AudioFixture.h"
#include "common/TestEnv.h"
#include "core/Globale_Definitionen_Settings.h"
#include "export/ExportMedia.h"
#include "export/Export_SinkWriter.h"
#include "export/Export_TrackbounceToAVI_DLG.h"
#include "export/Export_TrackbounceToAVI_Lists.h"
#include "export/Export_toAudioVideoFile_DLG.h"
#include "export/Export_toAudioVideoFile_Formats.h"
#include "media_types/QMT_GStreamer_Owners.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QScrollArea>
#include <QScrollBar>
#include <QPushButton>
#include <QThread>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <span>

namespace {

constexpr unsigned long kHome = 0xff50, kDown = 0xff54, kReturn = 0xff0d;
const QString kDialog = QStringLiteral("Audio / Video export...");

struct TChoiceCase {
  const char* Name;
  const char* Format;  // chosen in the dialog
  const char* Stored;  // the earlier choice the dialog opens with
  const char* Caps;    // what the file's video stream reads back as
  friend void PrintTo(const TChoiceCase& c, std::ostream* os) { *os << c.Name; }
};

// The item of the format Name in a format list (the video formats unless told).
int FormatIndex(const char* Name, std::span<const TMFSubMTFormatsArrayElement> Formats = ExportVideoFormats()) {
  for (size_t i = 0; i < Formats.size(); ++i)
    if (qstrcmp(Formats[i].Name, Name) == 0) return int(i);
  return -1;
}

// The centre of the widget Member of the dialog Make builds (TForm: its form class) laid out at
// Size.
template <class TForm, class TWidget>
QPoint WidgetCentre(QSize Size, const std::function<std::unique_ptr<TForm>()>& Make, TWidget* TForm::*Member,
                    const std::function<void(TForm&)>& Prepare = {}, const std::function<void(TForm&)>& Inspect = {}) {
  return apptest::DialogWidgetRect<TForm>(Size, Make, [Member](TForm& F) -> QWidget* { return F.*Member; }, Prepare, Inspect)
      .center();
}

template <class TForm>
QPoint ListCentre(QSize Size, const std::function<std::unique_ptr<TForm>()>& Make, QComboBox* TForm::*List,
                  const std::function<void(TForm&)>& Prepare = {}) {
  return WidgetCentre<TForm, QComboBox>(Size, Make, List, Prepare);
}

// The dialog has the keyboard: the X server gives it the focus, and what it is sent from then on
// goes to the dialog's own widgets.
bool FocusDialog(apptest::TXvfbInput& Input) {
  if (!Input.FocusWindow(kDialog)) return false;
  return apptest::WaitUntil([&] { return Input.FocusedTitle().startsWith(kDialog); }, 20000);
}

// In the dialog at Dialog: a click opens the list at List, Home and Down step to item Index,
// Return takes it. Log: the program's log, for the failure's message.
void Choose(apptest::TXvfbInput& Input, const QRect& Dialog, QPoint List, int Index, const QString& Log) {
  const QPoint at = Dialog.topLeft() + List;
  // The open list lies over the list's box (a tool tip or a hint window does not).
  const auto listOpen = [&] {
    for (const QRect& r : Input.MappedPopupRects())
      if (r.contains(at)) return true;
    return false;
  };
  ASSERT_TRUE(FocusDialog(Input)) << "the dialog never had the keyboard; it went to "" << Input.FocusedTitle().toStdString() << """;
  ASSERT_FALSE(listOpen()) << "a list lies open over " << at.x() << "," << at.y() << " before the click";
  Input.Click(at.x(), at.y());
  ASSERT_TRUE(apptest::WaitUntil(listOpen, 20000))
      << "a click at " << at.x() << "," << at.y() << " opened no list; the log ends: "
      << apptest::ReadUtf16(Log).right(600).toStdString();
  Input.Press(kHome);
  for (int i = 0; i < Index; ++i) Input.Press(kDown);
  Input.Press(kReturn);
  ASSERT_TRUE(apptest::WaitUntil([&] { return !listOpen(); }, 10000)) << "the list stayed open";
}

// The same, then Return again presses GO: the closed list leaves Return to the dialog, whose
// default button is GO.
void ChooseAndGo(apptest::TXvfbInput& Input, const QRect& Dialog, QPoint List, int Index, const QString& Log) {
  ASSERT_NO_FATAL_FAILURE(Choose(Input, Dialog, List, Index, Log));
  Input.Press(kReturn);
}

// File reads back as a 320 x 240 video of the given media type: the area's two seconds (its last
// frame at 2 s included), its first and last frames as Shown.
void ExpectWritten(const QString& File, const char* Caps, const apptest::TShownEnds& Shown) {
  const exporttest::TReadBack r = exporttest::ReadBack(File);
  EXPECT_EQ(r.VideoCaps, QLatin1String(Caps));
  EXPECT_EQ(r.VideoWidth, 320);
  EXPECT_EQ(r.VideoHeight, 240);
  EXPECT_NEAR(r.VideoSeconds, 2.04, 0.041);
  apptest::ExpectFramesAsShown(r, Shown);
}

// The program on the turning picture show with an export dialog open.
class TDialogProgram : public apptest::TXvfbProgram {
 protected:
  // Reads what the Screen window shows at the area's ends, then opens the Project menu's entry
  // Ups steps up from its end; Dialog: where the dialog lies.
  void OpenDialog(int Ups, QRect& Dialog, const QString& Tone = {}, const apptest::TShowMixer& Mixer = {}) {
    const QString show = apptest::WriteRedBlueShow(Home, 1.0, Tone, 2, true, Mixer);
    ASSERT_NO_FATAL_FAILURE(StartProgram({show}));
    ASSERT_TRUE(apptest::WaitForText(LogFile(), QStringLiteral("OpenProject: ") + show + QStringLiteral("...OK")));
    ASSERT_TRUE(apptest::WaitForText(LogFile(), QStringLiteral("Initializing Screen OK")));
    X.emplace(ProgramVariable("DISPLAY"), ProgramVariable("XAUTHORITY"));
    ASSERT_TRUE(*X) << "no XTest connection to the program's X server";
    ASSERT_NO_FATAL_FAILURE(apptest::ReadShownEnds(*X, [this] { return Shot(); }, Shown));
    ASSERT_TRUE(apptest::OpenProjectMenuEntryFromEnd(*X, Ups, kDialog)) << "the export dialog did not open";
    ASSERT_TRUE(apptest::WaitForText(LogFile(), QStringLiteral("Ready..."), 60000));
    Dialog = X->MappedWindowRect(kDialog);
    ASSERT_FALSE(Dialog.isEmpty()) << "no export dialog on the screen";
  }
  // GO's run to its end, then the program closed.
  void Finish() {
    ASSERT_TRUE(apptest::WaitForText(LogFile(), QStringLiteral("FINISHED OK"), 120000)) << "GO wrote no file";
    // GO waits for the Screen only while it gets ready, never into its time-out.
    EXPECT_FALSE(apptest::ReadUtf16(LogFile()).contains(QStringLiteral("Screen not ready after"))) << "GO waited for the Screen";
    X->Disconnect();
    Terminate();
  }
  // Before the X server goes: Xlib ends a process whose server went away.
  void TearDown() override {
    if (X) X->Disconnect();
    TXvfbProgram::TearDown();
  }
  std::optional<apptest::TXvfbInput> X;
  apptest::TShownEnds Shown;
};

class ExportChosenInDialog : public TDialogProgram, public testing::WithParamInterface<TChoiceCase> {};

TEST_P(ExportChosenInDialog, TheFormatChosenThereIsWritten) {
  const TChoiceCase& c = GetParam();
  if (!ExportHasVideoEncoder(QLatin1String(c.Format)))
    GTEST_SKIP() << c.Format << " has no encoder on this machine: run scripts/install-deps.sh";
  const int index = FormatIndex(c.Format);
  ASSERT_GE(index, 0) << c.Format << " is not in the dialog's list";
  const QString out = Home + QStringLiteral("/Chosen.mp4");
  apptest::WriteExportSettings(Home, out, QLatin1String(ExportVideoFormats()[size_t(FormatIndex(c.Stored))].Description));
  QRect dialog;
  ASSERT_NO_FATAL_FAILURE(OpenDialog(3, dialog));
  const QPoint list = ListCentre<TForm_Export_toAudioVideoFile_DLG>(
      dialog.size(), [] { return std::make_unique<TForm_Export_toAudioVideoFile_DLG>(); },
      &TForm_Export_toAudioVideoFile_DLG::ComboBox_VideoCodec);
  ASSERT_NO_FATAL_FAILURE(ChooseAndGo(*X, dialog, list, index, LogFile()));
  ASSERT_NO_FATAL_FAILURE(Finish());

  // The ending follows the format where it must.
  const QStringList written = QDir(Home).entryList({QStringLiteral("Chosen.*")}, QDir::Files);
  ASSERT_EQ(written.size(), 1) << written.join(QStringLiteral(", ")).toStdString();
  ExpectWritten(Home + QLatin1Char('/') + written[0], c.Caps, Shown);
}

INSTANTIATE_TEST_SUITE_P(Formats, ExportChosenInDialog,
                         testing::Values(TChoiceCase{"H264OverYuy2", "H264", "YUY2", "video/x-h264"},
                                         TChoiceCase{"H265OverH264", "H265", "H264", "video/x-h265"},
                                         TChoiceCase{"Yuy2OverH264", "YUY2", "H264", "video/x-raw"}),
                         [](const auto& I) { return std::string(I.param.Name); });

// The audio format and its configuration chosen in the dialog by mouse and keys, over an earlier
// choice, for a project of its own rate, channels and sample format with a 440 Hz tone: the file
// holds the configuration chosen (entry 0: the project's mix itself) with the tone's frequency
// and no jump, as long as the area.
struct TAudioChoiceCase {
  const char* Name;
  apptest::TShowMixer Mixer;
  const char* Video;   // stored
  const char* Stored;  // the audio format the dialog opens with
  const char* Format;  // chosen in the dialog
  TExportAudioConfiguration Entry;  // chosen in the dialog; Channels 0: entry 0
  TExportAudioConfiguration Want;
  bool Pcm;
  friend void PrintTo(const TAudioChoiceCase& c, std::ostream* os) { *os << c.Name; }
};

int AudioFormatIndex(const char* Name) { return FormatIndex(Name, ExportAudioFormats()); }

class ExportAudioChosenInDialog : public TDialogProgram, public testing::WithParamInterface<TAudioChoiceCase> {};

TEST_P(ExportAudioChosenInDialog, TheConfigurationChosenThereIsWritten) {
  const TAudioChoiceCase& c = GetParam();
  const QString format = QLatin1String(c.Format);
  ASSERT_TRUE(ExportHasAudioEncoder(format) && ExportHasVideoEncoder(QLatin1String(c.Video)))
      << "an encoder is missing: run scripts/install-deps.sh";
  // The dialog's list for this project's mix, as the program makes it.
  const bool floatMix = c.Mixer.BitsPerSampleFormat == 0;
  const int bits[] = {32, 32, 24, 16};
  const std::vector<TExportAudioConfiguration> entries = ExportAudioConfigurations(
      format, {c.Mixer.Channels, c.Mixer.SampleRate, bits[c.Mixer.BitsPerSampleFormat], floatMix});
  int entry = 0;
  if (c.Entry.Channels > 0)
    entry = int(std::find(entries.begin() + 1, entries.end(), c.Entry) - entries.begin());
  ASSERT_LT(entry, int(entries.size())) << "the configuration is not in the list";
  // Raw video and sound in an AVI, coded ones in an MP4.
  const QString out = Home + (c.Pcm ? QStringLiteral("/Chosen.avi") : QStringLiteral("/Chosen.mp4"));
  apptest::WriteExportSettings(Home, out, QLatin1String(ExportVideoFormats()[size_t(FormatIndex(c.Video))].Description),
                               QLatin1String(ExportAudioFormats()[size_t(AudioFormatIndex(c.Stored))].Description));
  const QString tone = lvtest::WriteWav(Home + QStringLiteral("/tone.wav"),
                                        lvtest::Sine(c.Mixer.SampleRate, 2, 3.0, 440.0, 0.4), lvtest::wk16);
  QRect dialog;
  ASSERT_NO_FATAL_FAILURE(OpenDialog(3, dialog, tone, c.Mixer));
  auto centre = [&](QComboBox* TForm_Export_toAudioVideoFile_DLG::*List) {
    return ListCentre<TForm_Export_toAudioVideoFile_DLG>(
        dialog.size(), [] { return std::make_unique<TForm_Export_toAudioVideoFile_DLG>(); }, List);
  };
  const QPoint codec = centre(&TForm_Export_toAudioVideoFile_DLG::ComboBox_AudioCodec);
  const QPoint configuration = centre(&TForm_Export_toAudioVideoFile_DLG::ComboBox_AudioOutputMediatypes);
  ASSERT_NO_FATAL_FAILURE(Choose(*X, dialog, codec, AudioFormatIndex(c.Format), LogFile()));
  ASSERT_NO_FATAL_FAILURE(ChooseAndGo(*X, dialog, configuration, entry, LogFile()));
  ASSERT_NO_FATAL_FAILURE(Finish());

  const QStringList written = QDir(Home).entryList({QStringLiteral("Chosen.*")}, QDir::Files);
  ASSERT_EQ(written.size(), 1) << written.join(QStringLiteral(", ")).toStdString();
  const exporttest::TReadBack r = exporttest::ReadBack(Home + QLatin1Char('/') + written[0], true);
  EXPECT_EQ(r.AudioChannels, c.Want.Channels);
  EXPECT_EQ(r.AudioRate, c.Want.SamplesPerSec);
  if (c.Pcm) {
    EXPECT_EQ(r.AudioDepth, c.Want.BitsPerSample);
  }
  EXPECT_NEAR(r.AudioSeconds, 2.0, 0.06);
  EXPECT_NEAR(r.ToneHz, 440.0, c.Pcm ? 0.1 : 1.0);
  EXPECT_EQ(r.ToneJumps, 0) << "gaps or steps in the sound";
  EXPECT_NEAR(r.VideoSeconds, 2.04, 0.041);
}

INSTANTIATE_TEST_SUITE_P(
    Configurations, ExportAudioChosenInDialog,
    testing::Values(
        TAudioChoiceCase{"Pcm44100", {2, 44100, 3}, "YUY2", "MP3", "PCM", {0}, {2, 44100, 16}, true},
        TAudioChoiceCase{"Aac44100", {2, 44100, 3}, "H264", "PCM", "AAC", {0}, {2, 44100, 16}, false},
        TAudioChoiceCase{"Aac51", {6, 48000, 3}, "H264", "PCM", "AAC", {0}, {6, 48000, 16}, false},
        TAudioChoiceCase{"Pcm51", {6, 48000, 3}, "YUY2", "MP3", "PCM", {0}, {6, 48000, 16}, true},
        TAudioChoiceCase{"Pcm16FromFloat", {2, 48000, 0}, "YUY2", "MP3", "PCM", {2, 48000, 16, false, 192000}, {2, 48000, 16}, true}),
    [](const auto& I) { return std::string(I.param.Name); });

// On a 1280 x 1024 screen every control of the dialog is in view without scrolling sideways
// (the sink writer's boxes wrap into a grid); "Save..." clicked where it is drawn asks for the
// preset's name, and Return there writes the preset file.
class ExportDialogOnAScreen : public TDialogProgram {};

TEST_F(ExportDialogOnAScreen, SaveClickedWhereItIsDrawnWritesThePreset) {
  Display = QSize(1280, 1024);
  apptest::WriteExportSettings(Home, Home + QStringLiteral("/Saved.mp4"));
  QRect dialog;
  ASSERT_NO_FATAL_FAILURE(OpenDialog(3, dialog));
  EXPECT_TRUE(QRect(QPoint(0, 0), Display).contains(dialog))
      << dialog.x() << "," << dialog.y() << " " << dialog.width() << "x" << dialog.height();
  QStringList outside;
  const QPoint save = WidgetCentre<TForm_Export_toAudioVideoFile_DLG, QPushButton>(
      dialog.size(), [] { return std::make_unique<TForm_Export_toAudioVideoFile_DLG>(); },
      &TForm_Export_toAudioVideoFile_DLG::Button_Presets_Save, {}, [&](TForm_Export_toAudioVideoFile_DLG& F) {
        const QRect shown = F.rect();
        for (QWidget* w : F.findChildren<QWidget*>())
          if (w->isVisible() && !qobject_cast<QScrollBar*>(w) && !w->objectName().startsWith(QLatin1String("qt_")) &&
              (w->mapTo(&F, QPoint(0, 0)).x() < 0 || w->mapTo(&F, QPoint(w->width() - 1, 0)).x() > shown.right()))
            outside << (w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName());
        if (auto* scroll = F.findChild<QScrollArea*>(QStringLiteral("ScrollBox_Settings")))
          if (scroll->horizontalScrollBar()->isVisible()) outside << QStringLiteral("(a sideways scroll bar)");
      });
  EXPECT_TRUE(outside.isEmpty()) << "beside the window: " << outside.join(QStringLiteral(", ")).toStdString();
  const QStringList before = X->MappedTitles();
  ASSERT_NO_FATAL_FAILURE(FocusDialog(*X));
  X->Click(dialog.x() + save.x(), dialog.y() + save.y());
  QString asking;
  ASSERT_TRUE(apptest::WaitUntil(
      [&] {
        for (const QString& t : X->MappedTitles())
          if (!before.contains(t)) asking = t;
        return !asking.isEmpty();
      },
      20000))
      << "a click on \"Save...\" at " << dialog.x() + save.x() << "," << dialog.y() + save.y()
      << " asked nothing; the log ends: " << apptest::ReadUtf16(LogFile()).right(600).toStdString();
  ASSERT_TRUE(X->FocusWindow(asking));
  ASSERT_TRUE(apptest::WaitUntil([&] { return X->FocusedTitle() == asking; }, 20000));
  X->Press(kReturn);
  QString preset;
  ASSERT_TRUE(apptest::WaitUntil(
      [&] {
        QDirIterator it(Home, {QStringLiteral("*.ORV_AVExport_Preset")}, QDir::Files, QDirIterator::Subdirectories);
        if (it.hasNext()) preset = it.next();
        return !preset.isEmpty() && QFileInfo(preset).size() > 0;
      },
      20000))
      << "no preset file written";
  // Written whole: its last key is there (in the ini writer's UTF-8 or UTF-16).
  const QByteArray bytes = lvtest::ReadFile(preset);
  EXPECT_TRUE(bytes.contains("Video_DXVA_disable") || apptest::ReadUtf16(preset).contains(QStringLiteral("Video_DXVA_disable")))
      << preset.toStdString();
  X->Disconnect();
  Terminate();
}

// The older dialog, technique AVI (2.0): the video encoder chosen in its list over the first
// item an earlier opening kept.
struct TLegacyChoiceCase {
  const char* Name;
  const char* Encoder;  // factory
  const char* Caps;
  friend void PrintTo(const TLegacyChoiceCase& c, std::ostream* os) { *os << c.Name; }
};

class LegacyExportChosenInDialog : public TDialogProgram, public testing::WithParamInterface<TLegacyChoiceCase> {};

TEST_P(LegacyExportChosenInDialog, TheEncoderChosenThereIsWritten) {
  const TLegacyChoiceCase& c = GetParam();
  if (!gstown::HasFactory(c.Encoder)) GTEST_SKIP() << c.Encoder << " is not on this machine: run scripts/install-deps.sh";
  TDSExportLists lists;
  BuildDSExportLists(DSExportRegistryFactories(), lists);
  int index = -1;
  for (int i = 0; i < lists.DSVideo.Count() && index < 0; ++i)
    if (lists.DSVideo.FactoryAt(i) == QLatin1String(c.Encoder)) index = i;
  ASSERT_GT(index, 0) << c.Encoder << " is not offered after the first item";
  const QString out = Home + QStringLiteral("/Chosen.avi");
  apptest::WriteProgramSettings(Home, [&] {
    const QString s = QStringLiteral("AVI_Trackbouncing");
    GlobalSettings_WriteString(s, QStringLiteral("FileName"), out);
    GlobalSettings_WriteInteger(s, QStringLiteral("Teqnique"), int(TDSExportTechnique::AVI20));
    GlobalSettings_WriteString(s, QStringLiteral("VideoSize"), QStringLiteral("320x240"));
    GlobalSettings_WriteString(s, QStringLiteral("FPS"), QStringLiteral("25"));
    GlobalSettings_WriteInteger(s, QStringLiteral("Video_Used_DS_Codec"), 0);
    GlobalSettings_WriteInteger(s, QStringLiteral("Video_Used_AVI_Codec"), 0);
  });
  // The Project menu's last enabled entry is the older export.
  QRect dialog;
  ASSERT_NO_FATAL_FAILURE(OpenDialog(1, dialog));
  const QPoint list = ListCentre<TForm_TrackbounceToAVI_DLG>(
      dialog.size(), [] { return std::make_unique<TForm_TrackbounceToAVI_DLG>(nullptr); },
      &TForm_TrackbounceToAVI_DLG::ComboBox_DS_VideoCodec,
      [](TForm_TrackbounceToAVI_DLG& F) { F.Button_Teqnique_Click(TDSExportTechnique::AVI20); });
  ASSERT_NO_FATAL_FAILURE(ChooseAndGo(*X, dialog, list, index, LogFile()));
  ASSERT_NO_FATAL_FAILURE(Finish());

  ExpectWritten(out, c.Caps, Shown);
}

INSTANTIATE_TEST_SUITE_P(Encoders, LegacyExportChosenInDialog,
                         testing::Values(TLegacyChoiceCase{"X264", "x264enc", "video/x-h264"},
                                         TLegacyChoiceCase{"Mpeg4", "avenc_mpeg4", "video/x-divx"}),
                         [](const auto& I) { return std::string(I.param.Name); });

}  // namespace
