// Command-line hand-over joins a path split at blanks back into one entry; the log callback
// shapes lines with the thread name and tag exactly.

#include "core/Globale_Definitionen_Threads.h"
#include "platform/PlatformThreads.h"
#include "playback/Global_StartupManager.h"
#include "playback/MainWindowLog.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

struct JoinCase {
  QStringList parameters;
  QStringList want;
};
class StartupJoin : public testing::TestWithParam<JoinCase> {};
TEST_P(StartupJoin, EntriesEndAtAParameterWithADot) {
  EXPECT_EQ(JoinCommandLineEntries(GetParam().parameters), GetParam().want);
}
INSTANTIATE_TEST_SUITE_P(
    Forms, StartupJoin,
    testing::Values(JoinCase{{}, {}},
                    JoinCase{{QStringLiteral("/home/op/My"), QStringLiteral("Show.abc"), QStringLiteral(".SCREEN_ONLY")},
                             {QStringLiteral("/home/op/My Show.abc"), QStringLiteral(".SCREEN_ONLY")}},
                    JoinCase{{QStringLiteral("no"), QStringLiteral("dots")}, {}},
                    JoinCase{{QStringLiteral("a.b"), QStringLiteral("trailing")}, {QStringLiteral("a.b")}}));

TEST(StartupLogLine, MainThreadAndWorkerForms) {
  EXPECT_EQ(MainWindowLogLine(QStringLiteral("text"), QStringLiteral("Global")), QStringLiteral("[Global]: text"));
  EXPECT_EQ(MainWindowLogLine(QStringLiteral("text"), QString()), QStringLiteral("text"));
  RegisterThreadName(QStringLiteral("ORV MainThread"), GetCurrentThreadId(), true);
  QString tagged, untagged;
  std::thread([&] {
    RegisterThreadName(QStringLiteral("ORV WaveMixer"), GetCurrentThreadId(), false);
    tagged = MainWindowLogLine(QStringLiteral("text"), QStringLiteral("Global"));
    untagged = MainWindowLogLine(QStringLiteral("text"), QString());
  }).join();
  EXPECT_EQ(tagged, QStringLiteral("[Thread: ORV WaveMixer] [Global]: text"));
  EXPECT_EQ(untagged, QStringLiteral("[Thread: ORV WaveMixer] text"));
}

}  // namespace
