// The state publisher on its own (no web remote): the channel texts a subscriber is sent now,
// and the changes its listeners hear, at most once per cycle.

#include "playback/GlobalMedia_Fakes.h"
#include "remote/RemoteStatePublisher.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace gmmtest;

namespace {

// Drives one state publisher over the faked playback objects of the base fixture and collects what
// a permanent listener is told. The publisher is polled: a test changes the transport, calls
// IdleAction with a clock it advances by hand, and then looks at the heard texts. CurrentText
// needs no such pass and answers at once from the present state.
class StatePublisher : public GlobalMediaTest {
 protected:
  // The changes heard, as "channel=text".
  QStringList Heard;
  TRemoteStatePublisher P;
  // The initializer calls into P, so Listener has to stay declared after it, and Heard before P so
  // that the list outlives the publisher.
  int Listener = P.AddListener([this](const QString& C, const QString& Text) { Heard << C + QLatin1Char('=') + Text; });
  // The ^ and = pin the whole channel name; without the = a search for Playposition would still be
  // open to longer names such as Playposition_long.
  QStringList HeardOn(const QString& Channel) const { return Heard.filter(QRegularExpression(QLatin1Char('^') + Channel + QLatin1Char('='))); }
};

TEST_F(StatePublisher, CurrentTextsAreTheWebRemotesTexts) {
  Control.Project.Name = QStringLiteral("Show.orv");
  // The speed channel joins rate, minimum and maximum: -0.5, 0.1 and 4.0 must give -000.5000
  // 000.1000 004.0000.
  T->SetPlaybackRate(-0.5);
  T->SetPlaybackrate_Min(0.1);
  T->SetPlaybackrate_Max(4.0);
  T->SetStatus(msPaused);
  const struct {
    const char* Channel;
    QString Text;
  } cases[] = {{"PlaybackSpeed", QStringLiteral("-000.5000 000.1000 004.0000")},
               {"ProjectName", QStringLiteral("Show.orv")},
               {"PlaybackStatus", QStringLiteral("Paused")},
               {"PlaybackContinue", QStringLiteral("False")},
               {"Playposition", P.ShowState().TimeText(T->GetPlayPosition(), true)},
               {"ProjectLength", P.ShowState().TimeText(Control.Project.Length, true)}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.Channel);
    QString text;
    ASSERT_TRUE(P.CurrentText(QString::fromLatin1(k.Channel), text));
    EXPECT_EQ(text, k.Text);
  }
  // An unknown channel must leave the caller's text as it was, hence the preset value.
  QString text = QStringLiteral("kept");
  EXPECT_FALSE(P.CurrentText(QStringLiteral("NoSuchChannel"), text));
  EXPECT_EQ(text, QStringLiteral("kept"));
}

TEST_F(StatePublisher, WithoutProjectTheNameSaysSoAndTheLengthIsZero) {
  TearDownTransport();
  Build(false);
  QString name, length;
  ASSERT_TRUE(P.CurrentText(QStringLiteral("ProjectName"), name));
  ASSERT_TRUE(P.CurrentText(QStringLiteral("ProjectLength"), length));
  EXPECT_EQ(name, QStringLiteral("no project loaded..."));
  EXPECT_EQ(length, P.ShowState().TimeText(0, true));
}

TEST_F(StatePublisher, ListenersHearEachChangeOncePerCycleAndNothingElse) {
  int64_t now = 1'000'000;
  P.IdleAction(now);
  Heard.clear();
  P.IdleAction(now += 60);
  EXPECT_TRUE(Heard.isEmpty()) << Heard.join(QLatin1Char('|')).toStdString();

  // Two moves inside one cycle: the listener hears the last, once.
  T->SetPlayPosition(50'000'000);
  // The last pass was at 1000060. The passes 10 and 20 later stay silent, the one 50 later
  // reports.
  P.IdleAction(now += 10);
  T->SetPlayPosition(60'000'000);
  P.IdleAction(now += 10);
  EXPECT_TRUE(Heard.isEmpty());
  P.IdleAction(now += 30);
  const QString position = P.ShowState().TimeText(60'000'000, true);
  EXPECT_EQ(HeardOn(QStringLiteral("Playposition")), QStringList{QStringLiteral("Playposition=") + position});
  EXPECT_EQ(HeardOn(QStringLiteral("Playposition_long")).size(), 1);

  // A listener may leave while it is called; the others still hear the change.
  Heard.clear();
  int left = 0;
  int self = 0;
  // The id is known after AddListener returns, so the lambda takes self by reference.
  self = P.AddListener([&](const QString&, const QString&) {
    ++left;
    P.RemoveListener(self);
  });
  T->SetStatus(msPlaying);
  P.IdleAction(now += 50);
  EXPECT_EQ(left, 1);
  EXPECT_EQ(HeardOn(QStringLiteral("PlaybackStatus")), QStringList{QStringLiteral("PlaybackStatus=Playing")});
  T->SetStatus(msStopped);
  P.IdleAction(now += 50);
  EXPECT_EQ(left, 1);

  // Removed: nothing more.
  P.RemoveListener(Listener);
  Heard.clear();
  // Stopped to playing is a real change, so the silence comes from the removal.
  T->SetStatus(msPlaying);
  P.IdleAction(now += 50);
  EXPECT_TRUE(Heard.isEmpty());
}

}  // namespace
