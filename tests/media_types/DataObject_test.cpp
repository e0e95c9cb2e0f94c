// The description's values, clamps, comparisons, filter configurations and notifications.

#include "MediaTypesFixture.h"

#include "common/OtherThreadWithin.h"
#include "common/TestEnv.h"
#include "core/Globale_Definitionen_FileTypes.h"
#include "project/MehrSpurProjekt_Hooks.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

using namespace lvtest;

namespace {

class Description : public MediaTypesTest {};

// The matrix is 11 by 11, indexes 0 to 10, and starts as identity, so an untouched channel goes to
// the output of the same number at full volume. Player index 3 still exists with volume 0, while
// index 4 is outside: writes to it are dropped and reads give 0.
TEST_F(Description, StartsWithPlayerAVolumeAndIdentityMatrixAndIgnoresIndexesOutsideIt) {
  TQMT_StreamingMediaDataObject d;
  EXPECT_EQ(d.AudioMasterVolumeForWavePlayerNr(0), 1.0f);
  EXPECT_EQ(d.AudioMasterVolumeForWavePlayerNr(3), 0.0f);
  for (int i = 0; i < 11; ++i)
    for (int o = 0; o < 11; ++o) EXPECT_EQ(d.AudioChannelMixer_Factor(i, o), i == o ? 1.0f : 0.0f);
  d.SetAudioMasterVolumeForWavePlayerNr(4, 0.5f);
  EXPECT_EQ(d.AudioMasterVolumeForWavePlayerNr(4), 0.0f);
  // Writes outside 0..10 would land in the fields behind the matrix.
  const TQMT_StreamingMediaDataObject before;
  d.SetAudioChannelMixer_Factor(11, 0, 7.0f);
  d.SetAudioChannelMixer_Factor(-1, 3, 7.0f);
  d.SetAudioChannelMixer_Factor(0, 11, 7.0f);
  // Reading one row past the end must give 0 and not the 7 written above. The neighbours are
  // checked as well: in a row-by-row store, (0, 11) would be element 0 * 11 + 11 = 11, which is
  // (1, 0).
  EXPECT_EQ(d.AudioChannelMixer_Factor(11, 0), 0.0f);
  EXPECT_EQ(d.AudioChannelMixer_Factor(10, 10), 1.0f);
  EXPECT_EQ(d.AudioChannelMixer_Factor(1, 0), 0.0f);
  EXPECT_EQ(d.LiveStreamFadeInTime, -10000);
  EXPECT_EQ(d.Loop_NumLoops, -1);
}

// A playback rate as set and the rate the description must report afterwards.
struct TRateCase {
  double In, Out;
};
class RateClamp : public MediaTypesTest, public ::testing::WithParamInterface<TRateCase> {};

TEST_P(RateClamp, KeepsMagnitudeWithinLimitsAndSign) {
  TQMT_StreamingMediaDataObject d;
  d.SetPlaybackRate(GetParam().In);
  EXPECT_DOUBLE_EQ(d.PlaybackRate(), GetParam().Out);
}
INSTANTIATE_TEST_SUITE_P(Rates, RateClamp,
                         ::testing::Values(TRateCase{0, 0.001}, TRateCase{-0.0001, -0.001}, TRateCase{250, 100},
                                           TRateCase{-250, -100}, TRateCase{2.5, 2.5},
                                           TRateCase{std::numeric_limits<double>::quiet_NaN(), 1.0}));

// Positions are kept in units of 100 ns, 10000 to the millisecond, and the MS accessors convert. A
// negative start offset or play-from position becomes 0, but the play-to position keeps -1.
TEST_F(Description, PositionsKeepBothUnitsAndClampOnlyOffsetAndPlayFrom) {
  TQMT_StreamingMediaDataObject d;
  d.SetStartOffsetTimeMS(-5);
  EXPECT_EQ(d.StartOffsetTime(), 0);
  EXPECT_EQ(d.StartOffsetTimeMS(), 0);
  d.SetStartPosMS(1234);
  EXPECT_EQ(d.StartPos(), 12340000);
  d.SetPlayToPos(-1);
  EXPECT_EQ(d.PlayToPos(), -1);
  d.SetPlayFromPos(-20000);
  EXPECT_EQ(d.PlayFromPos(), 0);
  d.SetEndPos(12345678);
  // Going to milliseconds cuts the fraction off: 12345678 / 10000 gives 1234. The duration is
  // taken from the full units, so it is 5678 and not the 0 that two equal millisecond values would
  // give.
  EXPECT_EQ(d.EndPosMS(), 1234);
  EXPECT_EQ(d.DurationStartToEndPos(), 12345678 - 12340000);
}

// An index of -1 means no stream. Turning audio on keeps an index already chosen, here 2. Turning
// it off loses that choice, so turning it on again starts at stream 0. Anything below -1 is stored
// as -1.
TEST_F(Description, StreamSelectionKeepsAChosenStream) {
  TQMT_StreamingMediaDataObject d;
  d.SetAudioSourceIndex(2);
  d.SetStreamAudio(true);
  EXPECT_EQ(d.AudioSourceIndex(), 2);
  d.SetStreamAudio(false);
  EXPECT_EQ(d.AudioSourceIndex(), -1);
  d.SetStreamAudio(true);
  EXPECT_EQ(d.AudioSourceIndex(), 0);
  d.SetVideoSourceIndex(-7);
  EXPECT_EQ(d.VideoSourceIndex(), -1);
}

// A device name means nothing as a file and a file name nothing as a device, so a change of source
// type has to empty the name in both directions. The file really exists, which keeps the
// missing-file search out of this test.
TEST_F(Description, SwitchingSourceTypeDropsANameOfTheWrongKind) {
  const QString file = Dir + QStringLiteral("/a.wav");
  ASSERT_TRUE(WriteFile(file, MakeWav(48000, 2, 16, 1, 480)));
  TQMT_StreamingMediaDataObject d;
  d.SetSourceType(smstCaptureDevice);
  d.SetSourceName(QStringLiteral("Camera 1"));
  d.SetSourceType(smstFileNameURL);
  EXPECT_TRUE(d.SourceName().isEmpty());
  d.SetSourceName(file);
  ASSERT_EQ(d.SourceName(), file);
  d.SetSourceType(smstCaptureDevice);
  EXPECT_TRUE(d.SourceName().isEmpty());
}

TEST_F(Description, AnNdiNameSelectsTheNdiSourceFilter) {
  TQMT_StreamingMediaDataObject d;
  d.SetSourceName(QStringLiteral("ndi://studio/cam"));
  EXPECT_EQ(d.MediaInformator()->Preferred_Source()->FilterName(), QStringLiteral("NDI Source"));
  EXPECT_EQ(d.MediaInformator()->Preferred_Source()->CategoryCLSID(), MediaGUIDs::CLSID_LegacyAmFilterCategory);
  // Reset does not leave the filter empty here: while the source name is still an ndi one, the NDI
  // filter comes back. A name with another scheme clears it.
  d.MediaInformator()->Preferred_Source()->Reset();
  EXPECT_EQ(d.MediaInformator()->Preferred_Source()->FilterName(), QStringLiteral("NDI Source"));
  d.SetSourceName(QStringLiteral("http://studio/cam.webm"));
  EXPECT_TRUE(d.MediaInformator()->Preferred_Source()->FilterName().isEmpty());
}

TEST_F(Description, ComparisonOfReloadPartsIgnoresWhatAPlayerCanTakeOver) {
  TQMT_StreamingMediaDataObject a;
  a.SetSourceName(QStringLiteral("http://127.0.0.1:9/x.webm"));
  a.SetAudioSourceIndex(0);
  TQMT_StreamingMediaDataObject b(&a);
  // The first flag decides whether differences that a running player can take over are ignored.
  // With false they count, so an object and its fresh copy must already be equal under the strict
  // form.
  EXPECT_TRUE(a.SameDataAs(&a, false, true, true, true));
  EXPECT_TRUE(a.SameDataAs(&b, false, true, true, true));
  b.SetStartPos(5);
  b.SetAudioMasterVolumeFactor(0.5);
  b.SetAudioChannelMixer_Factor(0, 1, 0.5f);
  b.SetVideoAspectRatio(2.0);
  b.Video_FrameBlendingTechnique = fbtNoBlend;
  // Adding from a null template still returns a usable configuration, which is named at once. An
  // additional filter belongs to the differences the first flag ignores.
  b.AddFilterConfiguration(nullptr)->SetFilterName(QStringLiteral("X"));
  EXPECT_TRUE(a.SameDataAs(&b, true, true, true, true));
  EXPECT_FALSE(a.SameDataAs(&b, false, true, true, true));
  // Another audio stream cannot be taken over by a running player, so it makes the two differ even
  // with the first flag set. Comparing with null answers false.
  b.SetAudioSourceIndex(1);
  EXPECT_FALSE(a.SameDataAs(&b, true, true, true, true));
  EXPECT_FALSE(a.SameDataAs(nullptr, true, true, true, true));
}

// Counts the questions and answers with Found. While Found is empty it refuses and leaves the name
// untouched, as a cancelled search would.
struct TAskingHost : TFakeHost {
  int Questions = 0;
  QString Found;
  bool SearchMissingMediaFile(QString& Name) override {
    ++Questions;
    if (Found.isEmpty()) return false;
    Name = Found;
    return true;
  }
};

TEST_F(Description, OnlyAMissingLocalMediaFileIsSearchedFor) {
  BuildAllFileTypes();
  TAskingHost asking;
  InstallMediaTypesHooks(&asking, {});
  const QString found = Dir + QStringLiteral("/found.wav");
  ASSERT_TRUE(WriteFile(found, MakeWav(48000, 2, 16, 1, 480)));
  TQMT_StreamingMediaDataObject d;
  // Both addresses end in media extensions and neither can be found on disk, yet a network source
  // must not raise the question.
  d.SetSourceName(QStringLiteral("http://127.0.0.1:9/clip.webm"));
  d.SetSourceName(QStringLiteral("rtsp://127.0.0.1:9/live.mp4"));
  EXPECT_EQ(asking.Questions, 0);
  asking.Found = found;
  d.SetSourceName(Dir + QStringLiteral("/gone.wav"));
  EXPECT_EQ(asking.Questions, 1);
  EXPECT_EQ(d.SourceName(), found);
  // The ident string has to follow the replaced name. Were it built from the name first passed in,
  // it would describe gone.wav while the description plays found.wav.
  EXPECT_EQ(d.SourceNameIdentStr(), d.MediaInformator()->CalcSourceIDString(found));
  // The host is a local of this test, so the hooks are taken out before it goes out of scope.
  // Later tests would otherwise call into a dead object.
  RemoveMediaTypesHooks();
}

// Fault: the program left the media host at its default, which never asks, so a moved MP3, OGG
// or video file gave no "File not found" question while a WAV did. The program's host asks the
// project services' missing-file dialog; here a scripted operator answers it.
struct TScriptedServices : IProjektServicesHook {
  QStringList Answers;  // one per question; empty: cancel
  QStringList Asked;
  bool FileNotFoundDLG(QString& FileName, bool CanCreateFile, bool SearchTheFile) override {
    Asked << FileName;
    EXPECT_FALSE(CanCreateFile);
    EXPECT_TRUE(SearchTheFile);
    // A cancel leaves FileName as it was and takes nothing from the list. Other answers are used
    // up one by one, so a repeated question gets the next answer.
    if (Answers.isEmpty() || Answers.first().isEmpty()) return false;
    FileName = Answers.takeFirst();
    return true;
  }
};

// One lost file, and how the operator answers the questions about it.
struct TMissingCase {
  const char* File;
  int Wrong;       // answers that name another missing file first
  bool Cancelled;  // the operator cancels in the end
};
class ProgramHostMissingMedia : public Description, public testing::WithParamInterface<TMissingCase> {};

TEST_P(ProgramHostMissingMedia, AsksUntilAFileIsFoundOrTheOperatorCancels) {
  const TMissingCase c = GetParam();
  BuildAllFileTypes();
  TScriptedServices services;
  SetProjektServicesHook(&services);
  InstallMediaTypesHooks(&ProgramMediaTypesHost(), {});
  const QString gone = Dir + QStringLiteral("/moved/") + QLatin1String(c.File);
  const QString found = Dir + QStringLiteral("/found_") + QLatin1String(c.File);
  // The content is no real media. Accepting the answer therefore rests on the file being there,
  // not on its being decodable.
  ASSERT_TRUE(WriteFile(found, QByteArrayLiteral("media")));
  for (int i = 0; i < c.Wrong; ++i) services.Answers << Dir + QStringLiteral("/still/") + QLatin1String(c.File);
  services.Answers << (c.Cancelled ? QString() : found);
  TQMT_StreamingMediaDataObject d;
  d.SetSourceName(gone);
  // One question for each wrong answer and one for the last. For song.ogg with Wrong = 1, the
  // first answer names a file under /still that does not exist, so a second question follows and
  // brings the found file: two in all.
  EXPECT_EQ(services.Asked.size(), c.Wrong + 1);
  EXPECT_EQ(services.Asked.value(0), gone);
  // After a cancel the description keeps the lost name instead of becoming empty, so the
  // operator's original entry is not thrown away.
  EXPECT_EQ(d.SourceName(), c.Cancelled ? gone : found);
  RemoveMediaTypesHooks();
  SetProjektServicesHook(nullptr);
}
INSTANTIATE_TEST_SUITE_P(Files, ProgramHostMissingMedia,
                         testing::Values(TMissingCase{"song.mp3", 0, false}, TMissingCase{"song.ogg", 1, false},
                                         TMissingCase{"clip.webm", 0, false}, TMissingCase{"clip.mp4", 0, true}),
                         [](const auto& Info) {
                           // GoogleTest allows letters, digits and underscores in a parameter
                           // name, so the dot has to go: clip.mp4 becomes clip_mp4_cancelled.
                           QString n = QString::fromLatin1(Info.param.File).replace(QLatin1Char('.'), QLatin1Char('_'));
                           return n.toStdString() + (Info.param.Cancelled ? "_cancelled" : "");
                         });

// A host whose LAN group client is switched on and which maps local media paths to the group's
// share.
struct TLanHost : TFakeHost {
  bool LANGroupClientEnabled() override { return true; }
  // The server's share stands for the local media folder.
  QString LANGroupPathMapping(const QString& N) override {
    // replace works in place, so it needs a copy of the const argument.
    QString m = N;
    return m.replace(QStringLiteral("/local/media/"), QStringLiteral("/lan/media/"));
  }
};

TEST_F(Description, ALanClientKeepsNamesInTheGroupsPathForm) {
  TLanHost lan;
  InstallMediaTypesHooks(&lan, {});
  // Names are compared after mapping and without regard to case: /local/media/A.webm maps to
  // /lan/media/A.webm, which matches /LAN/media/a.webm.
  EXPECT_TRUE(SameFileNameOverDUDEVO(QStringLiteral("/local/media/A.webm"), QStringLiteral("/LAN/media/a.webm")));
  EXPECT_FALSE(SameFileNameOverDUDEVO(QStringLiteral("/local/media/a.webm"), QStringLiteral("/lan/media/b.webm")));
  TQMT_StreamingMediaDataObject d;
  d.SetSourceName(QStringLiteral("/local/media/clip.webm"));
  EXPECT_EQ(d.SourceName(), QStringLiteral("/lan/media/clip.webm"));
  RemoveMediaTypesHooks();
  // With the host gone nothing is mapped any more, so the two folders count as different again.
  EXPECT_FALSE(SameFileNameOverDUDEVO(QStringLiteral("/local/media/a.webm"), QStringLiteral("/lan/media/a.webm")));
}

// ---- filter configurations ----

struct TFakePlayer : IQMT_StreamingMediaPlayerLink {
  int Triggers = 0;
  void TriggerUpdateStreamingMediaDataObject() override { ++Triggers; }
};

// The pin index is held to at most 100. Comparison goes by names without regard to case and
// ignores the category and filter indexes, so a device that merely moved in the list is still the
// same one.
TEST_F(Description, FilterConfigurationClampsAndCompareRules) {
  TQMT_DShowFilterConfiguration c;
  c.SetCategoryIndex(2);
  c.SetCategoryName(QStringLiteral("Cat"));
  c.SetFilterIndex(4);
  c.SetFilterName(QStringLiteral("Decoder"));
  c.SetFilterNameDescr(QStringLiteral("Decoder (x)"));
  c.SetPinIndex_PreferredVideoOut(250);
  EXPECT_EQ(c.PinIndex_PreferredVideoOut(), 100);
  TQMT_DShowFilterConfiguration other;
  other.CopyDataFrom(&c);
  other.SetCategoryIndex(7);
  other.SetFilterIndex(9);
  other.SetFilterName(QStringLiteral("DECODER"));
  EXPECT_TRUE(c.SameDataAs(&other));
  // CopyDataFrom reports whether it changed anything. The two count as equal, so nothing is copied
  // and the spelling "Decoder" stays.
  EXPECT_FALSE(c.CopyDataFrom(&other));
  EXPECT_EQ(c.FilterName(), QStringLiteral("Decoder"));
  // A negative category index becomes -1 and takes the whole choice with it: filter index and all
  // three names. The pin index is not part of that choice and stays at 100.
  c.SetCategoryIndex(-5);
  EXPECT_EQ(c.CategoryIndex(), -1);
  EXPECT_EQ(c.FilterIndex(), -1);
  EXPECT_TRUE(c.CategoryName().isEmpty() && c.FilterName().isEmpty() && c.FilterNameDescr().isEmpty());
  EXPECT_EQ(c.PinIndex_PreferredVideoOut(), 100);
}

TEST_F(Description, BoundConfigurationTellsThePlayerOncePerUpdate) {
  TQMT_StreamingMediaDataObject d;
  TFakePlayer player;
  d.SetAssignedVideoPlayer(&player);
  TQMT_DShowFilterConfiguration* c = d.MediaInformator()->Preferred_Codec_Video();
  // Changes between BeginUpdate and EndUpdate are gathered, so three setters give one trigger at
  // the end. Outside such a pair a setter triggers at once.
  c->BeginUpdate();
  c->SetFilterName(QStringLiteral("A"));
  c->SetPinIndex_PreferredVideoIn(1);
  c->SetMediaFormatIndex_PreferredVideoOut(3);
  EXPECT_EQ(player.Triggers, 0);
  c->EndUpdate();
  EXPECT_EQ(player.Triggers, 1);
  // Stricter than SameDataAs, which treats "A" and "a" as equal.
  c->SetFilterName(QStringLiteral("a"));  // a change of case is a change
  EXPECT_EQ(player.Triggers, 2);
  c->SetCategoryName(QStringLiteral("no player news"));
  EXPECT_EQ(player.Triggers, 2);
  // The player was declared after the description and is destroyed first, so the link is cut while
  // both are alive.
  d.SetAssignedVideoPlayer(nullptr);
}

TEST_F(Description, AThrowInsideAnUpdateScopeLeavesTheDescriptionFree) {
  // A read that threw between BeginUpdate and EndUpdate kept the description locked: every
  // later writer (the player's own update) waited for ever.
  auto d = std::make_unique<TQMT_StreamingMediaDataObject>();
  // The update scope must end during unwinding, since the throw skips whatever follows it in the
  // block.
  EXPECT_THROW(
      {
        TDataObjectUpdate update(d.get());
        EXPECT_TRUE(d->WithinUpdate());
        d->SetSourceName(QStringLiteral("half read.mp4"));
        throw std::runtime_error("the file ended early");
      },
      std::runtime_error);
  EXPECT_FALSE(d->WithinUpdate());
  // Shared with the other thread by value: if that thread is still blocked when the wait gives up,
  // its flag must outlive this function.
  auto granted = std::make_shared<bool>(false);
  // Bounded: a description left locked fails here instead of hanging the run (and is left to
  // the blocked writer, as its destructor would wait too).
  if (!lvtest::FinishesOnAnotherThreadWithin(
          [granted, o = d.get()] {
            *granted = o->LockExclusive();
            if (*granted) o->UnLockExclusive();
          },
          std::chrono::seconds(30))) {
    (void)d.release();
    FAIL() << "the description stayed locked";
  }
  EXPECT_TRUE(*granted);
}

// The device configuration writes through: its filter name becomes the source name and its filter
// index the source index.
TEST_F(Description, CaptureDeviceConfigurationKeepsTheSourceNameInStep) {
  TQMT_StreamingMediaDataObject d;
  d.SetSourceType(smstCaptureDevice);
  d.CaptureDeviceConfig()->SetFilterName(QStringLiteral("USB Camera"));
  EXPECT_EQ(d.SourceName(), QStringLiteral("USB Camera"));
  d.CaptureDeviceConfig()->SetFilterIndex(3);
  EXPECT_EQ(d.SourceIndex(), 3);
}

TEST_F(Description, StreamConfigurationRecords) {
  TMediaFoundationDevicesPropertiesStored p;
  p.uiDeviceIndex = 2;
  p.sSymbolicLink = QStringLiteral("link");
  TMediaFoundationDevicesPropertiesStored q = p;
  EXPECT_TRUE(SameDevicePropertiesStored(p, q));
  q.StreamConfig.Description = QStringLiteral("x");
  EXPECT_FALSE(SameDevicePropertiesStored(p, q));
  ResetDevicePropertiesStored(q);
  EXPECT_EQ(q.uiDeviceIndex, -1);
  EXPECT_EQ(q.StreamConfig.ArrayIndex, -1);
  // A list of two entries that remembers the last selection.
  struct TList : IQMT_ChoiceList {
    int32_t Selected = -1;
    int32_t Count() const override { return 2; }
    void Select(int32_t I) override { Selected = I; }
  } list;
  p.StreamConfig.ArrayIndex = 5;
  // Index 5 is beyond the two entries, so entry 0 is selected, the stored description is rewritten
  // to the default's, and false says that the wish was not met. An index within the list gives
  // true, and a null list gives false.
  EXPECT_FALSE(SelectStreamConfigurationInList(p.StreamConfig, &list));
  EXPECT_EQ(list.Selected, 0);
  EXPECT_EQ(p.StreamConfig.Description, QStringLiteral("Default configuration"));
  p.StreamConfig.ArrayIndex = 1;
  EXPECT_TRUE(SelectStreamConfigurationInList(p.StreamConfig, &list));
  EXPECT_EQ(list.Selected, 1);
  EXPECT_FALSE(SelectStreamConfigurationInList(p.StreamConfig, nullptr));
}

// ---- notifications ----

class Notification : public MediaTypesTest {
 protected:
  // Builds a command that runs from 10 s to 20 s. The counters are zeroed last, so that
  // notifications caused by these setters do not count in the tests.
  void SetUp() override {
    MediaTypesTest::SetUp();
    D.SetSourceName(QStringLiteral("http://127.0.0.1:9/x.webm"));
    D.SetAudioSourceIndex(0);
    D.SetVideoSourceIndex(0);
    D.SetStartPos(10 * 10000000LL);
    D.SetEndPos(20 * 10000000LL);
    Host.Mixer.Updates = 0;
    Host.Video.Checks = 0;
  }
  TQMT_StreamingMediaDataObject D;
};

TEST_F(Notification, AChangeInsideTheCommandTellsMixerAndVideoOnce) {
  // 15 s lies inside the command, for the mixer as well as for the play position.
  Host.Mixer.Mix = Host.PlayPosition = 15 * 10000000LL;
  D.SetPlayFromPos(5000);
  EXPECT_EQ(Host.Mixer.Updates, 1);
  EXPECT_EQ(Host.Video.Checks, 1);
  EXPECT_EQ(Host.Mixer.BufferUpdates, 0);
  // Setting the value already held is no change and tells nobody.
  D.SetPlayFromPos(5000);
  EXPECT_EQ(Host.Mixer.Updates, 1);
  D.SetLoadPos(7);  // video only
  EXPECT_EQ(Host.Mixer.Updates, 1);
  EXPECT_EQ(Host.Video.Checks, 2);
  // With the mixer meant to be paused, the change of rate also asks for a buffer update, which the
  // changes before did not.
  Host.Mixer.Wanted = msPaused;
  D.SetPlaybackRate(2);
  EXPECT_EQ(Host.Mixer.BufferUpdates, 1);
}

// Three reasons for silence in turn: the position is outside the command (25 s), the host is
// loading, the object is marked internal. The values 1, 2 and 3 differ because an equal one would
// be silent anyway and prove nothing.
TEST_F(Notification, NobodyHearsOfChangesOutsideOrWhileLoadingOrOnPrivateCopies) {
  Host.Mixer.Mix = Host.PlayPosition = 25 * 10000000LL;
  D.SetPlayFromPos(1);
  Host.Mixer.Mix = Host.PlayPosition = 15 * 10000000LL;
  Host.Loading = true;
  D.SetPlayFromPos(2);
  Host.Loading = false;
  D.SetIsInternalStreamingMediaObject(true);
  D.SetPlayFromPos(3);
  EXPECT_EQ(Host.Mixer.Updates, 0);
  EXPECT_EQ(Host.Video.Checks, 0);
  D.SetIsInternalStreamingMediaObject(false);
  D.SetEndPos(15 * 10000000LL);  // the end itself is inside
  EXPECT_EQ(Host.Mixer.Updates, 1);
}

TEST_F(Description, CopiesAndComparesOnFourThreadsWhileTheOwnerChangesIt) {
  const QString file = Dir + QStringLiteral("/t.wav");
  ASSERT_TRUE(WriteFile(file, MakeWav(48000, 2, 16, 1, 4800)));
  TQMT_StreamingMediaDataObject d;
  d.SetSourceName(file);
  d.SetAudioSourceIndex(0);
  std::atomic<bool> stop{false};
  std::atomic<int> torn{0};
  std::vector<std::thread> readers;
  for (int t = 0; t < 4; ++t)
    readers.emplace_back([&] {
      TQMT_StreamingMediaDataObject copy;
      // Marked internal so that the copying in the readers notifies neither mixer nor video.
      copy.SetIsInternalStreamingMediaObject(true);
      while (!stop.load()) {
        copy.CopyDataFrom(&d, true, true, false);
        // Start and end are written together below; a copy sees both or neither.
        if (copy.EndPos() - copy.StartPos() != 10000000 && copy.EndPos() != 0) ++torn;
        // The result does not matter; the comparison is there to read both objects while the owner
        // writes.
        copy.SameDataAs(&d, false, true, true, true);
      }
    });
  for (int i = 1; i <= 200; ++i) {
    // The lock spans both setters, which run on the same thread while it is held. Without it a
    // reader could copy between them: at i = 2 the start is already 20000000 while the end is
    // still the 20000000 of i = 1, a difference of 0 that counts as torn.
    d.LockExclusive();
    d.SetStartPos(i * 10000000LL);
    d.SetEndPos(i * 10000000LL + 10000000);
    d.UnLockExclusive();
    // Four times, at 50, 100, 150 and 200, the file is rewritten with another length, so that
    // CheckForUpdate meets a changed file while the readers copy.
    if (i % 50 == 0) {
      ASSERT_TRUE(WriteFile(file, MakeWav(48000, 2, 16, 1, 4800 + uint32_t(i))));
      d.CheckForUpdate();
    }
  }
  stop = true;
  // The readers use locals of this test by reference, so they must be finished before the results
  // are read and the locals go.
  for (std::thread& t : readers) t.join();
  EXPECT_EQ(torn.load(), 0);
  EXPECT_EQ(d.MediaInformator()->AudioStreamCount(), 1);
}

}  // namespace
