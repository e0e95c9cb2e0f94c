// Closing as the desktop does at logout: the real program under Xvfb, every window asked to close
// at once, then again (the question's window too) while the question is open. One "Confirm
// closing software" comes up and stays; the later closes ask nothing; its count-down runs out, OK
// counts and the program ends with exit code 0. Fault guarded: the close arriving at the question
// during its count-down answered Cancel, and the program never ended.

#include "ProgramTestSupport.h"
#include "XvfbInput.h"
#include "XvfbSupport.h"

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

namespace {

using apptest::ReadUtf16;
using apptest::WaitForText;

const QString kQuestion = QStringLiteral("Messagebox [Confirm closing software - Really exit ");

class CloseAtLogout : public apptest::TXvfbProgram {};

TEST_F(CloseAtLogout, EveryWindowClosedAtOnceAsksOnceAndTheCountDownEndsTheProgram) {
  ASSERT_NO_FATAL_FAILURE(StartProgram({}));
  ASSERT_TRUE(WaitForText(LogFile(), QStringLiteral("Starting global mediamanager... DONE")));
  ASSERT_TRUE(WaitForText(LogFile(), QStringLiteral(" started")));
  {
    const apptest::TNoLeakCheck quiet;
    apptest::TXvfbInput x(ProgramVariable("DISPLAY"), ProgramVariable("XAUTHORITY"));
    ASSERT_TRUE(x);
    ASSERT_TRUE(apptest::WaitUntil([&] { return x.MappedWindowRect(QStringLiteral("lumaVISO")).isValid(); }, 30000));
    const auto closeAll = [&x] {
      QStringList asked;
      for (const QString& title : x.MappedTitles())
        if (!title.isEmpty() && x.AskToClose(title)) asked << title;
      return asked;
    };
    const QStringList first = closeAll();
    ASSERT_GE(first.size(), 2) << first.join(QStringLiteral(", ")).toStdString();
    ASSERT_TRUE(apptest::WaitUntil(
        [&] { return x.MappedWindowRect(QStringLiteral("Confirm closing software")).isValid(); }, 30000))
        << "no question; asked " << first.join(QStringLiteral(", ")).toStdString();
    // The desktop goes on closing the windows it knows while the question waits, the question's
    // own among them.
    const QStringList second = closeAll();
    ASSERT_TRUE(second.contains(QStringLiteral("Confirm closing software"))) << second.join(QStringLiteral(", ")).toStdString();
    x.Disconnect();
  }
  // The count-down (10 s) answers: the question stayed until then.
  ASSERT_TRUE(WaitForText(LogFile(), kQuestion, 30000));
  EXPECT_TRUE(WaitForText(LogFile(), QStringLiteral(" -> OK (time-out)"), 60000));
  ASSERT_TRUE(P.waitForFinished(90000)) << "the program did not end after the question";
  EXPECT_EQ(P.exitCode(), 0);
  // The question and its answer: the later closes asked nothing.
  EXPECT_EQ(ReadUtf16(LogFile()).count(kQuestion), 2) << "the later closes asked again";
}

}  // namespace
