// GO renders the area offline: frames stepped one at a time from the engine and blocks mixed one
// at a time end in a file any player reads (51 frames for 2 s at 25 fps, the tone, the picture
// upright); ESC, BREAK and a close request stop it with a readable file; a writer failure stops it
// before any frame; and afterwards screen, transport and mixer are as they were.

#include "ExportMedia.h"
#include "ExportMemoryEngine.h"
#include "audio/AudioFixture.h"

#include "common/TestEnv.h"
#include "core/Globale_Definitionen_Settings.h"
#include "core/Globale_Definitionen_Setup.h"
#include "core/Globale_Definitionen_System.h"
#include "core/Global_StartupManager_State.h"
#include "export/Export_toAudioVideoFile_DLG.h"
#include "export/Export_toAudioVideoFile_Formats.h"
#include "playback/GlobalMedia_Manager.h"
#include "playback/Global_StartupManager.h"
#include "ui/ORVDialogMessage.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>

namespace {

using namespace exporttest;

class ExportRun : public testing::Test {
 protected:
  void SetUp() override {
    CloseGlobalSettings();
    FDir = lvtest::NewTempDir(QStringLiteral("exportrun"));
    SetGlobalSettingsFolder(FDir + QLatin1Char('/'), QStringLiteral("lumaVISO_test"));
    FExportBefore = ExportFolder;
    ExportFolder = FDir;
    SetApplicationActiveHook([] { return true; });
    InstallAsyncKeyStateTracker();
    Form = std::make_unique<TForm_Export_toAudioVideoFile_DLG>();
    auto engine = std::make_unique<TMemoryExportEngine>();
    Engine = engine.get();
    Form->SetRunEngine(std::move(engine));
    Form->ComboBox_VideoSize->setEditText(QStringLiteral("320 x 240"));
    Form->MouseUpDownEdit_Framerate->setText(QStringLiteral("25"));
    Form->AssignVideoSize();
  }
  void TearDown() override {
    TORVDialogWithTimeOut::SetShownHook(nullptr);
    Key(QEvent::KeyRelease);
    Form.reset();
    SetApplicationActiveHook(nullptr);
    CloseGlobalSettings();
    SetGlobalSettingsFolder(QString(), QString());
    ExportFolder = FExportBefore;
  }
  static void Key(QEvent::Type Type) {
    QKeyEvent e(Type, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(qApp, &e);
  }
  void Choose(const char* Video, const char* Audio, int32_t Source, const QString& File) {
    auto pick = [](QComboBox* Combo, std::span<const TMFSubMTFormatsArrayElement> Formats, const char* Name) {
      for (size_t i = 0; i < Formats.size(); ++i)
        if (qstrcmp(Formats[i].Name, Name) == 0) Combo->setCurrentIndex(int(i));
    };
    Form->CheckBox_IncludeVideo->setChecked(Video != nullptr);
    if (Video) pick(Form->ComboBox_VideoCodec, ExportVideoFormats(), Video);
    pick(Form->ComboBox_AudioCodec, ExportAudioFormats(), Audio);
    for (int i = 0; i < Form->ComboBox_SourceFormat->count(); ++i)
      if (ExportSourceFormats()[size_t(i)].Dxgi == Source) Form->ComboBox_SourceFormat->setCurrentIndex(i);
    Form->ComboBox_FileExtension->setEditText(QStringLiteral(" Auto"));
    Form->Edit_Filename->setText(File);
  }
  QString Last() const { return Form->Informations().value(0).trimmed(); }
  bool InfosHave(const QString& Text) const {
    for (const QString& e : Form->Informations())
      if (e.contains(Text)) return true;
    return false;
  }

  QString FDir, FExportBefore;
  std::unique_ptr<TForm_Export_toAudioVideoFile_DLG> Form;
  TMemoryExportEngine* Engine = nullptr;
};

struct TRunCase {
  const char* Name;
  const char* File;
  const char* Video;
  const char* Audio;
  int32_t Source;
};

class ExportRunFile : public ExportRun, public testing::WithParamInterface<TRunCase> {};

TEST_P(ExportRunFile, TwoSecondsGiveFiftyOneUprightFramesAndTheTone) {
  const TRunCase& c = GetParam();
  if (!ExportHasVideoEncoder(QLatin1String(c.Video)) || !ExportHasAudioEncoder(QLatin1String(c.Audio)))
    GTEST_SKIP() << "encoder missing: run scripts/install-deps.sh";
  const QString file = FDir + QLatin1Char('/') + QLatin1String(c.File);
  Choose(c.Video, c.Audio, c.Source, file);
  Form->Button_OKClick();
  EXPECT_EQ(Last(), QStringLiteral("FINISHED OK")) << Form->Informations().join(QLatin1Char('|')).toStdString();
  EXPECT_EQ(Form->FramesDelivered, 51);
  EXPECT_TRUE(Engine->Flipped);
  const TReadBack r = ReadBack(file, true);
  EXPECT_EQ(r.VideoWidth, kW);
  EXPECT_EQ(r.VideoHeight, kH);
  EXPECT_EQ(r.Frames, 51);
  EXPECT_NEAR(r.VideoSeconds, 2.04, 0.05);
  // An AAC stream decodes with its encoder's one priming frame of 1024 samples in front.
  const double priming = qstrcmp(c.Audio, "AAC") == 0 ? 1024.0 / kRate : 0.0;
  EXPECT_NEAR(r.AudioSeconds, 2.00 + priming, 0.02);
  EXPECT_EQ(r.AudioRate, kRate);
  EXPECT_EQ(r.AudioChannels, 2);
  EXPECT_NEAR(r.ToneHz, 440, 5);
  ExpectRedAboveBlue(r);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, ExportRunFile,
    testing::Values(TRunCase{"H264_AAC_mp4", "a.mp4", "H264", "AAC", 87},
                    TRunCase{"YUY2_PCM_avi", "b.avi", "YUY2", "PCM", 87},
                    TRunCase{"FirstUse_NV12_PCM_mp4", "c.mp4", "NV12", "PCM", 87},
                    TRunCase{"H264_AAC_mp4_fromNV12", "d.mp4", "H264", "AAC", 103}),
    [](const testing::TestParamInfo<TRunCase>& i) { return std::string(i.param.Name); });

// Every entry of the format lists, each alone in the container the dialog fits its name to: with
// an encoder here it reads back as chosen (codec, length within a frame, the picture upright);
// without one GO refuses it and says why.
TEST_F(ExportRun, EveryListedFormatWritesWhatWasChosenOrIsRefused) {
  // What the stream reads back as; the file name's ending before the dialog fits it (FLAC has no
  // ending of its own, and the MP4 muxer here takes neither FLAC nor floats). A raw WAV reads back
  // as the WAV type.
  struct TCodec {
    const char* Name;
    const char* Caps;
    const char* Ending = ".mp4";
  };
  constexpr TCodec kCodecs[] = {
      {"NV12", "video/x-raw"},       {"YUY2", "video/x-raw"},      {"P016", "video/x-raw"},
      {"RGB24", "video/x-raw"},      {"RGB32", "video/x-raw"},     {"ARGB32", "video/x-raw"},
      {"H264", "video/x-h264"},      {"H265", "video/x-h265"},     {"HEVC", "video/x-h265"},
      {"WMV1", "video/x-wmv"},       {"WMV2", "video/x-wmv"},      {"PCM", "audio/x-wav"},
      {"LPCM", "audio/x-raw"},       {"Float", "audio/x-wav", ".wav"},     {"MP3", "audio/mpeg"},
      {"MPEG", "audio/mpeg"},        {"AAC", "audio/mpeg"},        {"FLAC", "audio/x-flac", ".flac"},
      {"Opus", "audio/x-opus"},      {"Dolby_AC3", "audio/x-ac3"}, {"WMAudioV8", "audio/x-wma"},
      {"H264_ES", "video/x-h264", ".264"}, {"HEVC_ES", "video/x-h265", ".hevc"},
      {"Float_SpatialObjects", "audio/x-wav", ".wav"}, {"Dolby_AC3_SPDIF", "audio/x-wav", ".wav"},
  };
  // What nothing here writes; GO refuses these and no other.
  const QStringList kRefused = {QStringLiteral("WMV3"),           QStringLiteral("H264_HDCP"),
                                QStringLiteral("RGB8"),           QStringLiteral("PCM_HDCP"),
                                QStringLiteral("AAC_HDCP"),       QStringLiteral("Dolby_AC3_HDCP"),
                                QStringLiteral("WMAudioV9"),      QStringLiteral("WMAudio_Lossless")};
  Engine->AreaStop = Sec / 2;
  Form->AssignVideoSize();
  struct TEntry {
    bool Video;
    TMFSubMTFormatsArrayElement Format;
  };
  std::vector<TEntry> entries;
  for (const TMFSubMTFormatsArrayElement& f : ExportVideoFormats()) entries.push_back({true, f});
  for (const TMFSubMTFormatsArrayElement& f : ExportAudioFormats()) entries.push_back({false, f});
  QStringList refused, notTaken;
  for (const TEntry& e : entries) {
    const QString name = QLatin1String(e.Format.Name);
    SCOPED_TRACE(name.toStdString());
    const TCodec* codec = nullptr;
    for (const TCodec& c : kCodecs)
      if (name == QLatin1String(c.Name)) codec = &c;
    const QString file = FDir + QStringLiteral("/entry_") + name + QLatin1String(codec ? codec->Ending : ".mp4");
    Form->CheckBox_IncludeAudio->setChecked(!e.Video);
    Choose(e.Video ? e.Format.Name : nullptr, e.Video ? "PCM" : e.Format.Name, 87, file);
    Form->Button_OKClick();
    const QString why = e.Video ? ExportVideoRefusal(name) : ExportAudioRefusal(name);
    EXPECT_EQ(!why.isEmpty(), kRefused.contains(name)) << why.toStdString();
    if (!why.isEmpty()) {
      refused << name;
      EXPECT_TRUE(InfosHave(QLatin1String(e.Format.Description) + QStringLiteral(": ") + why))
          << Form->Informations().join(QLatin1Char('|')).toStdString();
      continue;
    }
    // The container the name fits cannot hold what this library's encoder makes: named, not failed.
    if (name == QLatin1String("HEVC") && InfosHave(QStringLiteral("the muxer refuses this stream"))) {
      notTaken << name + QStringLiteral(" (the AVI muxers here take no H.265)");
      continue;
    }
    if (Last() != QStringLiteral("FINISHED OK")) {
      ADD_FAILURE() << Form->Informations().join(QLatin1Char('|')).toStdString();
      continue;
    }
    if (!codec) {
      ADD_FAILURE() << "no codec known for this format";
      continue;
    }
    const QString written = Form->Edit_Filename->text();  // with the ending fitted to the format
    const TReadBack r = ReadBack(written, !e.Video);
    EXPECT_EQ(e.Video ? r.VideoCaps : r.AudioCaps, QLatin1String(codec->Caps)) << written.toStdString();
    // 13 frames of 40 ms for the half second; the audio as long, less what its encoder adds in front.
    if (e.Video) {
      EXPECT_NEAR(r.VideoSeconds, 0.52, 0.04);
      ExpectRedAboveBlue(r);
    } else if (name == QLatin1String("Dolby_AC3_SPDIF")) {
      // IEC 61937 frames: a 16-bit stereo stream only an S/PDIF receiver decodes.
      EXPECT_EQ(r.AudioDepth, 16);
      EXPECT_EQ(r.AudioChannels, 2);
      EXPECT_NEAR(r.AudioSeconds, 0.5, 0.04);
    } else {
      EXPECT_NEAR(r.AudioSeconds, 0.5, 0.04);
      EXPECT_NEAR(r.ToneHz, 440, 5);
    }
  }
  std::printf("[   NOTE   ] refused, nothing here writes them: %s\n", qPrintable(refused.join(QStringLiteral(", "))));
  std::printf("[   NOTE   ] not taken by their container: %s\n", qPrintable(notTaken.join(QStringLiteral(", "))));
}

TEST_F(ExportRun, WithoutATimelineAreaTheWholeProjectIsExported) {
  Engine->AreaStart = Engine->AreaStop = 3 * Sec;
  Engine->Length = 7 * Sec;
  Form->AssignVideoSize();
  EXPECT_EQ(Form->Position_Start, 0);
  EXPECT_EQ(Form->Position_Stop, 7 * Sec);
  EXPECT_EQ(Form->Position_Duration, 7 * Sec);
}

// Typing moves the timeline's area with every change; the other edits follow as the timeline
// answers, and closing gives the timeline its area back.
TEST_F(ExportRun, AreaEditsMoveTheTimelinesAreaAndClosingRestoresIt) {
  GlobalMediaManager = new TGlobalMediaManager(true, false);
  int64_t start = -1, stop = -1;
  Engine->OnArea = [&](int64_t Start, int64_t Stop) { start = Start, stop = Stop; };
  Form->show();
  Form->activateWindow();
  QApplication::processEvents();
  struct TEdit {
    QLineEdit* Edit;
    const char* Text;
    int64_t WantStart, WantStop;
  };
  for (const TEdit& e : {TEdit{Form->MouseUpDownEdit_Area_From, "0:00:01.000", 1 * Sec, 2 * Sec},
                         TEdit{Form->MouseUpDownEdit_Area_To, "0:00:05.000", 1 * Sec, 5 * Sec},
                         TEdit{Form->MouseUpDownEdit_Area_Length, "0:00:02.500", 1 * Sec, 3 * Sec + Sec / 2}}) {
    e.Edit->setFocus();
    ASSERT_TRUE(e.Edit->hasFocus());
    e.Edit->setText(QLatin1String(e.Text));
    EXPECT_EQ(Engine->AreaStart, e.WantStart) << e.Text;
    EXPECT_EQ(Engine->AreaStop, e.WantStop) << e.Text;
  }
  EXPECT_EQ(GlobalMediaManager.load()->TimeStrToPosition(Form->MouseUpDownEdit_Area_To->text(), false), 3 * Sec + Sec / 2);
  Form.reset();  // the area the dialog found when it opened: 0 to 2 s
  EXPECT_EQ(start, 0);
  EXPECT_EQ(stop, 2 * Sec);
  FreeGlobalMediaManager();
}

TEST_F(ExportRun, AnEmptyAreaWithoutVideoWritesOneMinuteOfWave) {
  Engine->AreaStart = Engine->AreaStop = 0;
  Engine->Length = 0;
  const QString file = FDir + QStringLiteral("/minute.wav");
  Choose(nullptr, "PCM", 87, file);
  Form->Button_OKClick();
  EXPECT_EQ(Last(), QStringLiteral("FINISHED OK"));
  EXPECT_EQ(Engine->Reads, 0);
  EXPECT_EQ(QFile(file).size(), 44 + int64_t(60) * kRate * 4);
}

// Frame positions use the full rate and never add up rounding; the file carries hundredths.
TEST_F(ExportRun, TheMainWindowShowsTheStatusAndFollowsEveryFrame) {
  const QString file = FDir + QStringLiteral("/followed.avi");
  Choose("YUY2", "PCM", 87, file);
  Form->Button_OKClick();
  ASSERT_EQ(Last(), QStringLiteral("FINISHED OK"));
  // After each written frame the time display shows where the transport went: frame n's end.
  ASSERT_EQ(Engine->Locators.size(), 51u);
  for (int n = 1; n <= 51; ++n) EXPECT_EQ(Engine->Locators[size_t(n - 1)], int64_t(double(n) / 25.0 * Sec)) << n;
  ASSERT_FALSE(Engine->Hints.isEmpty());
  EXPECT_TRUE(Engine->Hints.last().startsWith(QStringLiteral("Time needed: "))) << Engine->Hints.last().toStdString();
  EXPECT_TRUE(Engine->Hints.last().endsWith(QStringLiteral("Press ESC to break...")));
}

TEST_F(ExportRun, FractionalRatePlacesFramesFromTheirCount) {
  Form->MouseUpDownEdit_Framerate->setText(QStringLiteral("23.976"));
  const QString file = FDir + QStringLiteral("/film.avi");
  Choose("YUY2", "PCM", 87, file);
  Form->Button_OKClick();
  ASSERT_EQ(Last(), QStringLiteral("FINISHED OK"));
  // Positions after the start one: Trunc(n / 23.976 s); the 48th (2.002 s) is past the area.
  ASSERT_GE(Engine->VisualPositions.size(), 49u);
  const std::vector<int64_t> tail(Engine->VisualPositions.end() - 48, Engine->VisualPositions.end());
  for (int n = 1; n <= 48; ++n) EXPECT_EQ(tail[size_t(n - 1)], int64_t(double(n) / 23.976 * Sec)) << n;
  EXPECT_EQ(int64_t(1.0 / 23.976 * Sec), 417083);
  EXPECT_EQ(Form->FramesDelivered, 48);
  const TReadBack r = ReadBack(file);
  EXPECT_EQ(r.FpsNum * 100, 2397 * r.FpsDen);
}

struct TStopCase {
  const char* Name;
  bool ByEsc;     // else the BREAK button
  int Answer;     // to the question
  bool Finished;  // the run goes to its end
};

class ExportRunStops : public ExportRun, public testing::WithParamInterface<TStopCase> {};

TEST_P(ExportRunStops, AskBeforeStoppingAndKeepWhatWasWritten) {
  const TStopCase& c = GetParam();
  const QString file = FDir + QStringLiteral("/stop.avi");
  Choose("YUY2", "PCM", 87, file);
  QStringList asked;
  TORVDialogWithTimeOut::SetShownHook([&](TORVDialogWithTimeOut* Box) {
    QString text;
    for (const QLabel* l : Box->findChildren<QLabel*>()) text += l->text();
    asked << Box->windowTitle() + QLatin1Char('|') + text;
    Key(QEvent::KeyRelease);
    Box->Press(c.Answer);
  });
  Engine->OnFrame = [&](int Frame) {
    if (Frame != 10) return;
    if (c.ByEsc) Key(QEvent::KeyPress);
    else Form->Button_CANCEL->click();
  };
  Form->Button_OKClick();
  ASSERT_EQ(asked.size(), 1) << asked.join(QLatin1Char('\n')).toStdString();
  EXPECT_TRUE(asked[0].startsWith(c.ByEsc ? QStringLiteral("ESC pressed|") : QStringLiteral("You pressed the Cancel button|")))
      << asked[0].toStdString();
  EXPECT_TRUE(asked[0].contains(QStringLiteral("Do you want to cancel the trackbouncing?")));
  EXPECT_EQ(Last(), c.Finished ? QStringLiteral("FINISHED OK") : QStringLiteral("break!"));
  const TReadBack r = ReadBack(file);
  if (c.Finished) {
    EXPECT_EQ(r.Frames, 51);
  } else {
    EXPECT_GT(r.Frames, 9);
    EXPECT_LT(r.Frames, 20);
  }
}

INSTANTIATE_TEST_SUITE_P(Ways, ExportRunStops,
                         testing::Values(TStopCase{"EscNo", true, IDNO, true}, TStopCase{"EscYes", true, IDYES, false},
                                         TStopCase{"BreakNo", false, IDNO, true},
                                         TStopCase{"BreakYes", false, IDYES, false}),
                         [](const testing::TestParamInfo<TStopCase>& i) { return std::string(i.param.Name); });

// The renderer never gives a frame back.
struct TNoFrames final : TMemoryExportEngine {
  bool ReadFrame(int32_t, int32_t, int32_t, bool, std::vector<uint8_t>& Data) override {
    Data.clear();
    return false;
  }
};

// The fault: a break before the first frame left an MP4 with an empty video track that no reader
// opens. A file without a sample in one of its streams goes, and the list says so.
TEST_F(ExportRun, ABreakBeforeTheFirstFrameLeavesNoFile) {
  if (!ExportHasVideoEncoder(QStringLiteral("H264")) || !ExportHasAudioEncoder(QStringLiteral("AAC")))
    GTEST_SKIP() << "no H.264 or AAC encoder: run scripts/install-deps.sh";
  auto engine = std::make_unique<TNoFrames>();
  Engine = engine.get();
  Form->SetRunEngine(std::move(engine));
  const QString file = FDir + QStringLiteral("/none.mp4");
  Choose("H264", "AAC", 87, file);
  Form->Button_OKClick();
  EXPECT_EQ(Last(), QStringLiteral("break!"));
  EXPECT_FALSE(QFile::exists(file));
  EXPECT_TRUE(InfosHave(QStringLiteral("Incomplete file removed: ") + file))
      << Form->Informations().join(QLatin1Char('|')).toStdString();
}

// Formats the list offers that nothing here writes, and a file type that cannot hold the streams
// chosen, are refused at GO with their reason, before the screen or the mixer change.
struct TRefusedCase {
  const char* Video;
  const char* Audio;
  const char* Named;
  const char* File = "refused.mp4";
};
class ExportRunRefuses : public ExportRun, public testing::WithParamInterface<TRefusedCase> {};

TEST_P(ExportRunRefuses, AFormatWithoutAnEncoderHereBeforeAnythingChanges) {
  const QString file = FDir + QLatin1Char('/') + QLatin1String(GetParam().File);
  Choose(GetParam().Video, GetParam().Audio, 87, file);
  const size_t positions = Engine->VisualPositions.size();
  Form->Button_OKClick();
  EXPECT_FALSE(QFile::exists(file));
  EXPECT_EQ(Engine->Reads, 0);
  EXPECT_EQ(Engine->VisualPositions.size(), positions);
  EXPECT_TRUE(InfosHave(QString::fromLatin1(GetParam().Named)))
      << Form->Informations().join(QLatin1Char('|')).toStdString();
  EXPECT_TRUE(Form->Button_OK->isEnabled());
}

INSTANTIATE_TEST_SUITE_P(Formats, ExportRunRefuses,
                         testing::Values(TRefusedCase{"WMV3", "PCM", "Windows Media Video3: no encoder on this computer"},
                                         TRefusedCase{"H264_HDCP", "PCM", "H264_HDCP: no encoder on this computer"},
                                         TRefusedCase{"RGB8", "PCM", "RGB8: no muxer here takes palettised frames"},
                                         TRefusedCase{"YUY2", "WMAudioV9", "Windows Media Audio 9: no encoder on this computer"},
                                         TRefusedCase{"YUY2", "WMAudio_Lossless", "Windows Media Audio Lossless: no encoder on this computer"},
                                         TRefusedCase{"YUY2", "AAC_HDCP", "AAC HDCP: no encoder on this computer"},
                                         // An elementary stream is the encoder's output itself: no room for sound.
                                         TRefusedCase{"H264_ES", "PCM", "refused.264: this file type holds one stream", "refused.264"},
                                         TRefusedCase{"HEVC_ES", "AAC", "refused.hevc: this file type holds one stream", "refused.hevc"}));

TEST_F(ExportRun, ACloseRequestIsRefusedAndStopsTheRunAndASecondGoDoesNothing) {
  const QString file = FDir + QStringLiteral("/close.avi");
  Choose("YUY2", "PCM", 87, file);
  Form->show();
  bool closed = true;
  int readsAfterSecondGo = -1;
  Engine->OnFrame = [&](int Frame) {
    if (Frame == 5) {
      const int before = Engine->Reads;
      Form->Button_OKClick();
      readsAfterSecondGo = Engine->Reads - before;
    }
    if (Frame == 10) closed = Form->close();
  };
  Form->Button_OKClick();
  EXPECT_EQ(readsAfterSecondGo, 0);
  EXPECT_FALSE(closed);
  EXPECT_TRUE(Form->isVisible());
  EXPECT_EQ(Last(), QStringLiteral("break!"));
  EXPECT_LT(Engine->Reads, 20);
}

// The program's close accepted while GO waits for the Screen (at its third look): the wait ends
// at once and GO with it, before the file: no overwrite question, a file of that name stays as it
// was. The main window's close is put off while GO runs and comes again once it is over.
TEST_F(ExportRun, ACloseDuringTheScreenWaitEndsGoBeforeTheFileAndComesAgainAfterIt) {
  auto engine = std::make_unique<TLoadingScreenEngine>();
  TLoadingScreenEngine* e = engine.get();
  e->Visual = true;
  Form->SetRunEngine(std::move(engine));
  const QString file = FDir + QStringLiteral("/kept.avi");
  ASSERT_TRUE(lvtest::WriteFile(file, "an earlier export"));
  Choose("YUY2", "PCM", 87, file);
  int questions = 0;
  TORVDialogWithTimeOut::SetShownHook([&](TORVDialogWithTimeOut* Box) {
    ++questions;
    Box->Press(IDYES);
  });
  bool putOff = false, closedDuringGo = false;
  int closes = 0;
  e->OnLook = [&](int Look) {
    if (Look != 3) return;
    // What the main window does once its close is accepted.
    ProgramClosing = true;
    putOff = OfflineRunActive();
    AfterOfflineRuns([&] {
      ++closes;
      closedDuringGo = Form->IsProcessing;
    });
  };
  Form->Button_OKClick();
  const bool goEnded = !Form->IsProcessing;
  QCoreApplication::processEvents();
  ProgramClosing = false;
  EXPECT_TRUE(goEnded);
  EXPECT_LE(e->Looks, 4) << "the wait went on after the close";
  EXPECT_EQ(e->Reads, 0);
  EXPECT_EQ(questions, 0);
  EXPECT_EQ(lvtest::ReadFile(file), QByteArray("an earlier export"));
  EXPECT_EQ(Last(), QStringLiteral("break!")) << Form->Informations().join(QLatin1Char('|')).toStdString();
  EXPECT_TRUE(putOff) << "the main window's close would have gone on inside GO";
  EXPECT_EQ(closes, 1);
  EXPECT_FALSE(closedDuringGo);
}

// A click on another window during the run once started what it asked for afterwards.
TEST_F(ExportRun, PressesOnOtherWindowsAreDroppedDuringARun) {
  QPushButton other(QStringLiteral("Play"));
  other.show();
  int clicked = 0;
  QObject::connect(&other, &QPushButton::clicked, [&] { ++clicked; });
  auto click = [&] {
    const QPoint at = other.rect().center();
    QMouseEvent press(QEvent::MouseButtonPress, at, other.mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, other.mapToGlobal(at), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&other, &press);
    QApplication::sendEvent(&other, &release);
  };
  Choose("YUY2", "PCM", 87, FDir + QStringLiteral("/mouse.avi"));
  Engine->OnFrame = [&](int Frame) {
    if (Frame == 3) click();
  };
  Form->Button_OKClick();
  ASSERT_EQ(Last(), QStringLiteral("FINISHED OK"));
  EXPECT_EQ(clicked, 0);
  click();
  EXPECT_EQ(clicked, 1);  // the window takes clicks again
}

TEST_F(ExportRun, AWriterFailureStopsBeforeAnyFrame) {
  struct TRow {
    const char* Video;
    const char* Audio;
    int32_t Source;
    const char* File;
    const char* Line;
  };
  for (const TRow& row : {TRow{"YUY2", "Opus", 87, "/fail.avi", "sinkWriter.AddStream(mediaTypeOut_A, streamIndex_A)"},
                          TRow{"H264", "AAC", 20, "/fail.mp4", "unsupported VideoIn_MFFormat"}}) {
    Choose(row.Video, row.Audio, row.Source, FDir + QLatin1String(row.File));
    Form->FVideoSourceSurfaceFormat = row.Source;  // 20 is no item of the list
    Form->Button_OKClick();
    EXPECT_EQ(Last(), QStringLiteral("break!")) << row.Video;
    EXPECT_TRUE(InfosHave(QLatin1String(row.Line))) << Form->Informations().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(Engine->Reads, 0) << row.Video;
  }
}

TEST_F(ExportRun, ScreenTransportAndMixerAreGivenBackAfterARunAndAfterClose) {
  EXPECT_TRUE(Engine->Independent);
  EXPECT_FALSE(Engine->Keep);
  Choose("YUY2", "PCM", 87, FDir + QStringLiteral("/back.avi"));
  Form->Button_OKClick();
  ASSERT_EQ(Last(), QStringLiteral("FINISHED OK"));
  auto check = [&](const char* When) {
    EXPECT_EQ(Engine->Stepping, 0) << When;
    EXPECT_TRUE(Engine->Presenting) << When;
    EXPECT_TRUE(Engine->SoundOnline) << When;
    EXPECT_TRUE(Engine->VisualOnline) << When;
    EXPECT_TRUE(Engine->MixerRestored) << When;
    EXPECT_EQ(Engine->Mode, 2) << When;
    EXPECT_EQ(Engine->Transport, msStopped) << When;
  };
  check("after the run");
  EXPECT_TRUE(Engine->Independent);  // still the dialog's until it closes
  Engine->MixerRestored = false;
  Engine->VSyncOn = false;  // as the renderer may have been switched meanwhile
  const int activations = Engine->ProjectActivations;
  TForm_Export_toAudioVideoFile_DLG* form = Form.get();
  TCloseAction action = caHide;
  form->FormClose(form, action);
  check("after close");
  EXPECT_TRUE(Engine->VSyncOn);
  EXPECT_EQ(Engine->ProjectActivations, activations + 1);
  EXPECT_FALSE(Engine->Independent);
  EXPECT_TRUE(Engine->Stretch);
  EXPECT_TRUE(Engine->Keep);
  EXPECT_FALSE(Engine->Visual);
}

}  // namespace

namespace {

// The program's own mixer path: the real offline mixer playing a 440 Hz file through the
// program engine's block fill, with the transport's position handed to it.
class TRealMixerEngine final : public TMemoryExportEngine {
 public:
  explicit TRealMixerEngine(TWaveMixer& Mixer) : FMixer(Mixer), FReal(MakeProgramExportRunEngine()) {}
  void SetTransportPosition(int64_t P) override { FMixer.SetPlayPosition(P); }
  void SetMixerStatus(TMediaStatus S) override { FReal->SetMixerStatus(S); }
  void ConfigureMixer(const TExportMixerSetup& S) override { FReal->ConfigureMixer(S); }
  TWAVEFORMATEXTENSIBLE MixerFormat() override { return FReal->MixerFormat(); }
  TWAVEFORMATEXTENSIBLE MixerFormatForChannels(int32_t C) override { return FReal->MixerFormatForChannels(C); }
  int32_t MixerBlockSizeMS() override { return FReal->MixerBlockSizeMS(); }
  void PrepareMixerForRun() override { FReal->PrepareMixerForRun(); }
  bool FillBlock(void* Data, int32_t Bytes, bool Restart, int32_t& Frames, int32_t& BytesOut) override {
    return FReal->FillBlock(Data, Bytes, Restart, Frames, BytesOut);
  }
  int32_t ChannelDownMix(int32_t C, int32_t F, const void* S, void* D) override { return FReal->ChannelDownMix(C, F, S, D); }
  int64_t MixPosition() override { return FReal->MixPosition(); }
  int32_t ChannelModeOfPlayer0() override { return FReal->ChannelModeOfPlayer0(); }
  void RestoreMixer(int32_t Mode) override { FReal->RestoreMixer(Mode); }

 private:
  TWaveMixer& FMixer;
  std::unique_ptr<IExportRunEngine> FReal;
};

TEST_F(ExportRun, TheProgramsMixerFillsTheWaveWithTheToneOfTheProject) {
  lvtest::TOfflineMixer mixer(kRate, 2, abps16bitInt);
  const QString wav = lvtest::WriteWav(FDir + QStringLiteral("/tone.wav"), lvtest::Sine(kRate, 2, 3.0, 440.0), lvtest::wk16);
  mixer.AddSource(wav, 0, 3 * Sec);
  mixer.WaitLoaded();
  auto engine = std::make_unique<TRealMixerEngine>(mixer.Mixer());
  Form->SetRunEngine(std::move(engine));
  const QString file = FDir + QStringLiteral("/mixed.wav");
  Choose(nullptr, "PCM", 87, file);
  Form->Button_OKClick();
  ASSERT_EQ(Last(), QStringLiteral("FINISHED OK")) << Form->Informations().join(QLatin1Char('|')).toStdString();
  EXPECT_EQ(QFile(file).size(), 44 + int64_t(2) * kRate * 4);
  const TReadBack r = ReadBack(file, true);
  EXPECT_EQ(r.AudioRate, kRate);
  EXPECT_EQ(r.AudioChannels, 2);
  EXPECT_NEAR(r.ToneHz, 440, 5);
  EXPECT_TRUE(mixer.Mixer().EnablePeakData());  // the level meters are back
}

}  // namespace
