// Counts of sections that a project or macro file gives are bounded by what the file can hold:
// a damaged count of billions must neither hang the reader nor make commands out of nothing.

#include "ProjectTestSupport.h"

using namespace projtest;

namespace {

// Text is written to a file called File, and the ending of that name decides the reader:
// ".ORV_Macro" is loaded as a macro, the others are opened as projects.
struct TCountCase {
  const char* Name;
  const char* File;
  const char* Text;
};

class DamagedCount : public ProjectFixture, public testing::WithParamInterface<TCountCase> {};

// Writes the damaged text, reads it, and then checks three things: the log reports the cut, the
// number of commands stays within what the text could hold, and the real command at 2 seconds is
// still there. The last check fails a reader that simply drops everything.
TEST_P(DamagedCount, IsCutToTheFileAndTheCommandsItHoldsAreRead) {
  const TCountCase& c = GetParam();
  const QString file = Path(QString::fromLatin1(c.File));
  {
    // The inner block closes the file, so its content is on disk before the reader opens it.
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(c.Text);
  }
  cmdtest::TLogCapture log;
  TMehrSpurProjekt* p = NewDoc(Path("Target.ORV_Project_lumaVISO_dedovodedada"));
  if (file.endsWith(".ORV_Macro")) {
    ASSERT_TRUE(p->ConnectToMehrSpurControl(Timeline.Handle()));
    p->LoadMacro(file, 2 * Sec, 0, nullptr, false, false);  // inserted where it stands
  } else {
    p = NewDoc(file);
    ASSERT_TRUE(p->OpenProjekt(Timeline.Handle()));
  }
  EXPECT_TRUE(log.Contains("more than the file can hold")) << log.All().toStdString();
  const std::vector<TCustomCommand*> read = Commands(p);
  // No more commands than the file has room for sections.
  EXPECT_LE(read.size(), size_t(std::strlen(c.Text) / 4));
  EXPECT_TRUE(std::any_of(read.begin(), read.end(), [](TCustomCommand* x) { return x->StartZeit() == 2 * Sec; }));
}

// 4000000000 does not fit a signed 32-bit integer, whose largest value is 2147483647. The rows put
// it into different counts; ProjectTracks keeps a correct CommandCount of 1, so that just the
// track count is damaged. PerClassCommands uses the older layout, where times are in samples:
// 88200 at 44100 per second is the same 2 seconds as 20000000 in the other rows.
INSTANTIATE_TEST_SUITE_P(
    Files, DamagedCount,
    testing::Values(
        TCountCase{"MacroCommands", "Huge.ORV_Macro",
                   "[ORV Caldrix 2 Multitrack Project]\nVersion=5.80\nFiletype=Macro\n\n"
                   "[Macro_Globals]\nCommandCount=4000000000\n\n"
                   "[CmdNr_0]\nType=9\nAddress=0\nStartTime=20000000\nDuration=10000000\n"},
        TCountCase{"ProjectCommands", "Commands.ORV_Project_lumaVISO_dedovodedada",
                   "[ORV Caldrix 2 Multitrack Project]\nFiletype=lumaVISO server-Project \nVersion=5.80\n\n"
                   "[Global_Settings]\nTrackCount=0\n\n[Project_Globals]\nCommandCount=4000000000\n\n"
                   "[Command_0]\nType=9\nCommandGUID=5\nAddress=0\nStartTime=20000000\nDuration=10000000\n"},
        TCountCase{"ProjectTracks", "Tracks.ORV_Project_lumaVISO_dedovodedada",
                   "[ORV Caldrix 2 Multitrack Project]\nFiletype=lumaVISO server-Project \nVersion=5.80\n\n"
                   "[Global_Settings]\nTrackCount=4000000000\n\n[TrackInfos_0]\nType=TControlSpurControl\n\n"
                   "[Project_Globals]\nCommandCount=1\n\n"
                   "[Command_0]\nType=9\nCommandGUID=5\nAddress=0\nStartTime=20000000\nDuration=10000000\n"},
        TCountCase{"PerClassCommands", "PerClass.ORV_Project_lumaVISO_dedovodedada",
                   "[ORV Caldrix 2 Multitrack Project]\nFiletype=lumaVISO server-Project \nVersion=4.13\n\n"
                   "[Global_Settings]\nLength=4410000\n\n"
                   "[TControlCommandList_for_Address_0]\nCommandCount=4000000000\n\n"
                   "[TControlCommand0_Nr_0]\nAddress=0\nStartTime=88200\nDuration=44100\n"}),
    [](const testing::TestParamInfo<TCountCase>& I) { return std::string(I.param.Name); });

}  // namespace
