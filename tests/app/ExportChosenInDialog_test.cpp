// The operator chooses the video format in the audio/video export dialog: the real program under
// Xvfb with a picture show, the dialog opened from the Project menu holding an earlier choice; a
// click opens the format list, the keys choose the format, GO writes the file and it reads back
// in that format, the area's length long. The list's place comes from the same dialog laid out
// in this process at the program's window size, the way back to GO from its focus chain.

#include "ExportShowSupport.h"
#include "ProgramTestSupport.h"
#include "ScreenMenuSupport.h"
#include "XvfbInput.h"
#include "XvfbSupport.h"
#include "common/TestEnv.h"
#include "core/Globale_Definitionen_Settings.h"
#include "export/ExportMedia.h"
#include "export/Export_SinkWriter.h"
#include "export/Export_toAudioVideoFile_DLG.h"
#include "export/Export_toAudioVideoFile_Formats.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QPushButton>
#include <QThread>

#include <span>

namespace {

constexpr unsigned long kHome = 0xff50, kDown = 0xff54, kReturn = 0xff0d, kTab = 0xff09, kSpace = 0x20;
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

// The centre of the format list in the dialog laid out at Size and how many Shift+Tab lead from
// it to GO, in a settings folder of its own that is gone afterwards. (GO's place depends on the
// program's style, its place in the focus chain does not.)
struct TDialogPlaces {
  QPoint Formats;
  int BackTabsToGo = 0;
};
TDialogPlaces DialogPlaces(QSize Size) {
  CloseGlobalSettings();
  SetGlobalSettingsFolder(lvtest::NewTempDir(QStringLiteral("exportdialog")) + QLatin1Char('/'), QStringLiteral("lumaVISO_test"));
  TDialogPlaces places;
  {
    TForm_Export_toAudioVideoFile_DLG form;
    // Shown first: a shown dialog keeps to this process's small screen, a size set afterwards is kept.
    form.show();
    QCoreApplication::processEvents();
    form.resize(Size);
    QCoreApplication::processEvents();
    const auto centre = [&](QWidget* W) { return W->mapTo(&form, W->rect().center()); };
    places.Formats = centre(form.ComboBox_VideoCodec);
    // Back along the focus chain from the list to GO: what Shift+Tab steps over.
    QWidget* w = form.ComboBox_VideoCodec;
    for (int guard = 0; guard < 400 && w != form.Button_OK; ++guard) {
      w = w->previousInFocusChain();
      if ((w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(&form) && w->isEnabled() && w->focusProxy() == nullptr)
        ++places.BackTabsToGo;
    }
    if (w != form.Button_OK) places.BackTabsToGo = -1;
    form.hide();
  }
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  CloseGlobalSettings();
  SetGlobalSettingsFolder(QString(), QString());
  return places;
}

class ExportChosenInDialog : public apptest::TXvfbProgram, public testing::WithParamInterface<TChoiceCase> {};

TEST_P(ExportChosenInDialog, TheFormatChosenThereIsWritten) {
  const TChoiceCase& c = GetParam();
  if (!ExportHasVideoEncoder(QLatin1String(c.Format)))
    GTEST_SKIP() << c.Format << " has no encoder on this machine: run scripts/install-deps.sh";
  const int index = FormatIndex(c.Format);
  ASSERT_GE(index, 0) << c.Format << " is not in the dialog's list";
  const QString out = Home + QStringLiteral("/Chosen.mp4");
  apptest::WriteProgramSettings(Home, [&] {
    const QString s = QStringLiteral("Export_AudioVideoFile");
    GlobalSettings_WriteString(s, QStringLiteral("FileName"), out);
    GlobalSettings_WriteString(s, QStringLiteral("VideoSize"), QStringLiteral("320 x 240"));
    GlobalSettings_WriteFloat(s, QStringLiteral("FPS"), 25.0);
    GlobalSettings_WriteBool(s, QStringLiteral("Audio_Included"), false);
    GlobalSettings_WriteString(s, QStringLiteral("Video_Codec"),
                               QLatin1String(ExportVideoFormats()[size_t(FormatIndex(c.Stored))].Description));
  });
  const QString show = apptest::WriteRedBlueShow(Home);
  ASSERT_NO_FATAL_FAILURE(StartProgram({show}));
  ASSERT_TRUE(apptest::WaitForText(LogFile(), QStringLiteral("OpenProject: ") + show + QStringLiteral("...OK")));
  ASSERT_TRUE(apptest::WaitForText(LogFile(), QStringLiteral("Initializing Screen OK")));
  apptest::TXvfbInput input(ProgramVariable("DISPLAY"), ProgramVariable("XAUTHORITY"));
  ASSERT_TRUE(input) << "no XTest connection to the program's X server";
  ASSERT_TRUE(apptest::OpenProjectMenuEntryFromEnd(input, 3, kDialog)) << "the export dialog did not open";
  ASSERT_TRUE(apptest::WaitForText(LogFile(), QStringLiteral("Ready..."), 30000));
  const QRect dialog = input.MappedWindowRect(kDialog);
  ASSERT_FALSE(dialog.isEmpty()) << "no export dialog on the screen";
  const TDialogPlaces places = DialogPlaces(dialog.size());

  // The list opens under the click; Home and Down step to the format, Return takes it.
  const QPoint formats = dialog.topLeft() + places.Formats;
  // The open list lies over the list's box (a tool tip or a hint window does not).
  const auto listOpen = [&] {
    for (const QRect& r : input.MappedPopupRects())
      if (r.contains(formats)) return true;
    return false;
  };
  bool opened = false;
  for (int attempt = 0; attempt < 3 && !opened; ++attempt) {
    input.MoveTo(formats.x(), formats.y());
    QThread::msleep(200);
    input.Click(formats.x(), formats.y());
    for (QDeadlineTimer d(5000); !(opened = listOpen()) && !d.hasExpired();) QThread::msleep(100);
  }
  ASSERT_TRUE(opened) << "a click at " << formats.x() << "," << formats.y() << " opened no list";
  input.Press(kHome);
  for (int i = 0; i < index; ++i) input.Press(kDown);
  input.Press(kReturn);
  ASSERT_TRUE(apptest::WaitUntil([&] { return !listOpen(); }, 10000)) << "the list stayed open";

  ASSERT_GT(places.BackTabsToGo, 0) << "GO is not in the dialog's focus chain before the list";
  for (int i = 0; i < places.BackTabsToGo; ++i) input.Key(kTab, false, true);
  input.Press(kSpace);
  ASSERT_TRUE(apptest::WaitForText(LogFile(), QStringLiteral("FINISHED OK"), 120000)) << "GO wrote no file";
  input.Disconnect();
  Terminate();

  // The ending follows the format where it must.
  const QStringList written = QDir(Home).entryList({QStringLiteral("Chosen.*")}, QDir::Files);
  ASSERT_EQ(written.size(), 1) << written.join(QStringLiteral(", ")).toStdString();
  const exporttest::TReadBack r = exporttest::ReadBack(Home + QLatin1Char('/') + written[0]);
  EXPECT_EQ(r.VideoCaps, QLatin1String(c.Caps));
  EXPECT_EQ(r.VideoWidth, 320);
  EXPECT_EQ(r.VideoHeight, 240);
  // The area's two seconds, its last frame at 2 s included.
  EXPECT_NEAR(r.VideoSeconds, 2.04, 0.041);
  exporttest::ExpectRedAboveBlue(r);
}

INSTANTIATE_TEST_SUITE_P(Formats, ExportChosenInDialog,
                         testing::Values(TChoiceCase{"H264OverYuy2", "H264", "YUY2", "video/x-h264"},
                                         TChoiceCase{"H265OverH264", "H265", "H264", "video/x-h265"},
                                         TChoiceCase{"Yuy2OverH264", "YUY2", "H264", "video/x-raw"}),
                         [](const auto& I) { return std::string(I.param.Name); });

}  // namespace
