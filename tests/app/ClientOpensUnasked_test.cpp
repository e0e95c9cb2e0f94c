// A LAN-group client plays what its server sends and nobody answers at it: a project file without
// a version opens as an empty project without the question, and a picture the show misses is not
// asked for. On a stand-alone computer the operator gets each question.

#include "ProgramTestSupport.h"
#include "ScreenMenuSupport.h"
#include "XvfbInput.h"
#include "XvfbSupport.h"
#include "visual/LumaVISO_DeviceCommandValues.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

namespace {

constexpr const char* kVersionQuestion = "May be the selected file is not a ORV-Caldrix 2 project. Try reading anyway?";
const QString kMissingFileTitle = QStringLiteral("File not found");

QString MissingPicture(const QString& Home) { return Home + QStringLiteral("/shows/gone.png"); }

// A D-AVE track with one picture command whose file is missing; without a version line when
// Versioned is false (such a file is read by the reader of the oldest files, which finds no
// command in it).
QString WriteShow(const QString& Home, bool Versioned) {
  const QString folder = Home + QStringLiteral("/shows");
  const QString show = folder + QStringLiteral("/Unasked.ORV_Project_lumaVISO_dedovodedada");
  const QString text =
      QStringLiteral("[ORV Caldrix 2 Multitrack Project]\r\nFiletype=lumaVISO server-Project \r\n%1\r\n"
                     "[Global_Settings]\r\nLength=600000000\r\nTrackCount=1\r\n\r\n"
                     "[TrackInfos_0]\r\nType=TLumaVISOObjectSpurControl\r\nAddress=3\r\nEnabled=1\r\nName=picture\r\n\r\n"
                     "[Project_Globals]\r\nCommandCount=1\r\n\r\n"
                     "[Command_0]\r\nType=%2\r\nCommandGUID=1\r\nAddress=3\r\nStartTime=0\r\nDuration=20000000\r\n"
                     "Interpolation=0\r\nImageFile=%3\r\n\r\n")
          .arg(Versioned ? QStringLiteral("Version=5.80\r\n") : QString())
          .arg(devclass::ObjectLoadObject)
          .arg(MissingPicture(Home));
  EXPECT_TRUE(lvtest::WriteFile(show, text.toUtf8()));
  return show;
}

// The show comes from the command line. A client's settings name a server on loopback that is
// not there: the client is enabled, and nothing else comes.
struct TOpenCase {
  const char* Name;
  bool Client;
  bool Versioned;
};

class OpenUnasked : public apptest::TXvfbProgram, public testing::WithParamInterface<TOpenCase> {
 protected:
  // The open's last line, "...OK", once it came (at most 60 s).
  bool Opened(const QString& Show) {
    return apptest::WaitForText(LogFile(), QStringLiteral("OpenProject: ") + Show + QStringLiteral("...OK"), 60000);
  }
};

TEST_P(OpenUnasked, OnlyAStandAloneComputerAsks) {
  const TOpenCase& c = GetParam();
  const uint16_t port = FreePortTriple();
  ASSERT_NE(port, 0);
  if (c.Client) apptest::WriteProgramSettings(Home, [&] { apptest::WriteLANClientKeys(port); });
  const QString show = WriteShow(Home, c.Versioned);
  ASSERT_NO_FATAL_FAILURE(StartProgram({show}));
  ASSERT_TRUE(apptest::WaitForText(LogFile(), QStringLiteral("OpenProject: ") + show + QStringLiteral("..."), 60000));
  apptest::TXvfbInput input(ProgramVariable("DISPLAY"), ProgramVariable("XAUTHORITY"));
  ASSERT_TRUE(input) << "no XTest connection to the program's X server";
  // A file without a version asks whether to read it; a versioned one reads the picture command,
  // which asks for its file.
  const QString title = c.Versioned ? kMissingFileTitle : QStringLiteral("Confirm action");
  const QString asked = c.Versioned ? QStringLiteral("Execute for: ") + MissingPicture(Home) : QLatin1String(kVersionQuestion);
  if (c.Client) {
    // A question would have held the open until its answer or its 20-s time-out.
    ASSERT_TRUE(Opened(show)) << apptest::ReadUtf16(LogFile()).right(4000).toStdString();
    EXPECT_TRUE(input.MappedWindowRect(title).isEmpty()) << title.toStdString() << " is shown";
    const QString log = apptest::ReadUtf16(LogFile());
    EXPECT_FALSE(log.contains(QLatin1String(kVersionQuestion)));
    EXPECT_FALSE(log.contains(QStringLiteral("File not found dialog: Execute for: ")));
    // The file without a version is not read at all.
    EXPECT_EQ(log.contains(QStringLiteral("...begin reading 1 commands")), c.Versioned);
  } else {
    ASSERT_FALSE(apptest::WaitForWindow(input, title, 60000).isEmpty())
        << "no [" << title.toStdString() << "]; shown: " << input.MappedTitles().join(QStringLiteral(" | ")).toStdString();
    EXPECT_TRUE(apptest::ReadUtf16(LogFile()).contains(asked));
    ASSERT_TRUE(apptest::FocusGoesTo(input, title));
    // Return reads the file on ("Yes", the default); Alt+C ("&CANCEL") leaves the picture missing.
    if (c.Versioned) {
      input.Hold(0xffe9, true);  // Alt
      input.Press(0x63);         // c
      input.Hold(0xffe9, false);
    } else {
      input.Press(0xff0d);
    }
    const QString answer = c.Versioned ? QStringLiteral("CANCELED: ") + MissingPicture(Home)
                                       : QLatin1String(kVersionQuestion) + QStringLiteral("] -> Yes");
    EXPECT_TRUE(apptest::WaitForText(LogFile(), answer)) << apptest::ReadUtf16(LogFile()).right(4000).toStdString();
    EXPECT_TRUE(Opened(show)) << apptest::ReadUtf16(LogFile()).right(4000).toStdString();
  }
  input.Disconnect();
  Terminate();
}

INSTANTIATE_TEST_SUITE_P(Roles, OpenUnasked,
                         testing::Values(TOpenCase{"ClientNoVersion", true, false}, TOpenCase{"ClientMissingPicture", true, true},
                                         TOpenCase{"StandAloneNoVersion", false, false},
                                         TOpenCase{"StandAloneMissingPicture", false, true}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

}  // namespace
