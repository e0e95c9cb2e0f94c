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
#include <QPushButton>
#include <QThread>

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

int FormatIndex(const char* Name) {
  const std::span<const TMFSubMTFormatsArrayElement> formats = ExportVideoFormats();
  for (size_t i = 0; i < formats.size(); ++i)
    if (qstrcmp(formats[i].Name, Name) == 0) return int(i);
  return -1;
}

// The centre of the list List of the dialog Make builds (TForm: its form class) laid out at Size,
// in a settings folder of its own that is gone afterwards; Prepare shows the pages the program
// shows.
template <class TForm>
QPoint ListCentre(QSize Size, const std::function<std::unique_ptr<TForm>()>& Make, QComboBox* TForm::*List,
                           const std::function<void(TForm&)>& Prepare = {}) {
  CloseGlobalSettings();
  SetGlobalSettingsFolder(lvtest::NewTempDir(QStringLiteral("exportdialog")) + QLatin1Char('/'), QStringLiteral("lumaVISO_test"));
  QPoint centre;
  {
    const std::unique_ptr<TForm> form = Make();
    // Shown first: a shown dialog keeps to this process's small screen, a size set afterwards is kept.
    form->show();
    if (Prepare) Prepare(*form);
    QCoreApplication::processEvents();
    form->resize(Size);
    QCoreApplication::processEvents();
    QComboBox* list = (*form).*List;
    centre = list->mapTo(form.get(), list->rect().center());
    form->hide();
  }
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  CloseGlobalSettings();
  SetGlobalSettingsFolder(QString(), QString());
  return centre;
}

// In the dialog at Dialog: a click opens the list at List, Home and Down step to item Index, Return takes
// it, and Return again presses GO.
void ChooseAndGo(apptest::TXvfbInput& Input, const QRect& Dialog, QPoint List, int Index) {
  const QPoint at = Dialog.topLeft() + List;
  // The open list lies over the list's box (a tool tip or a hint window does not).
  const auto listOpen = [&] {
    for (const QRect& r : Input.MappedPopupRects())
      if (r.contains(at)) return true;
    return false;
  };
  bool opened = false;
  for (int attempt = 0; attempt < 3 && !opened; ++attempt) {
    Input.MoveTo(at.x(), at.y());
    QThread::msleep(200);
    Input.Click(at.x(), at.y());
    for (QDeadlineTimer d(5000); !(opened = listOpen()) && !d.hasExpired();) QThread::msleep(100);
  }
  ASSERT_TRUE(opened) << "a click at " << at.x() << "," << at.y() << " opened no list";
  Input.Press(kHome);
  for (int i = 0; i < Index; ++i) Input.Press(kDown);
  Input.Press(kReturn);
  ASSERT_TRUE(apptest::WaitUntil([&] { return !listOpen(); }, 10000)) << "the list stayed open";
  // The closed list leaves Return to the dialog, whose default button is GO.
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
  void OpenDialog(int Ups, QRect& Dialog) {
    const QString show = apptest::WriteRedBlueShow(Home, 1.0, QString(), 2, true);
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
  ASSERT_NO_FATAL_FAILURE(ChooseAndGo(*X, dialog, list, index));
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
  ASSERT_NO_FATAL_FAILURE(ChooseAndGo(*X, dialog, list, index));
  ASSERT_NO_FATAL_FAILURE(Finish());

  ExpectWritten(out, c.Caps, Shown);
}

INSTANTIATE_TEST_SUITE_P(Encoders, LegacyExportChosenInDialog,
                         testing::Values(TLegacyChoiceCase{"X264", "x264enc", "video/x-h264"},
                                         TLegacyChoiceCase{"Mpeg4", "avenc_mpeg4", "video/x-divx"}),
                         [](const auto& I) { return std::string(I.param.Name); });

}  // namespace
