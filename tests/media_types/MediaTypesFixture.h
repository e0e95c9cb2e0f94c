/*
 * Supplies the surroundings in which the media type tests run. The fixture owns a host, which
 * hands out its own mixer and video manager, and a builder that stands in the inspection slot.
 * Most of the fakes' setters do nothing; tests steer them by writing the public fields and read
 * the counters back. Builder adds to the fixture's Probes, so a test can reset the count between
 * steps and compare it directly.
 */
#pragma once
// A fake host with a counting mixer and video manager, a counting inspection slot, and media
// files made on the spot (WAV by hand, the others through a GStreamer pipeline).

#include "common/GstPipeline.h"
#include "media_types/QMT_StreamingMEDIA_BaseClasses_DataObject.h"
#include "media_types/QMT_StreamingMEDIA_BaseClasses_Hooks.h"
#include "playback/GlobalMedia_Manager_Interfaces.h"
#include "playback/GlobalMedia_Manager_Types.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>

#include <atomic>

namespace lvtest {

struct TFakeMixer : IGMM_WaveMixer {
  // One value answers for every position the mixer reports, and SetPlayPosition leaves it alone,
  // so it changes only when a test writes it.
  int64_t Mix = 0;
  // Returned both as the set and as the wanted status; SetStatus does not touch it.
  TMediaStatus Wanted = msStopped;
  std::atomic<int> Updates{0}, BufferUpdates{0};
  bool PlaybackRate_Set_OK() const override { return true; }
  int64_t PlayPosition() override { return Mix; }
  void SetPlayPosition(int64_t) override {}
  int64_t UpdatePlayposition() override { return Mix; }
  void SetStatus(TMediaStatus) override {}
  TMediaStatus Status_Set() const override { return Wanted; }
  TMediaStatus Status_Wanted() const override { return Wanted; }
  void SetPlaybackRate(double) override {}
  double PlaybackRate() const override { return 1; }
  void ReleaseSoundDevices() override {}
  void CheckInitialize() override {}
  void IdleAction(int64_t) override {}
  void CalcGetPlayPositionFrequency() override {}
  void ForceStreamsUpdate() override { ++Updates; }
  const TWaveMixerSettings& Settings() const override { return FSettings; }
  void SetSettings(const TWaveMixerSettings&) override {}
  void SaveValues(TSectionItemDatei&) override {}
  void LoadValues(TSectionItemDatei&) override {}
  int32_t Volume() const override { return 100; }
  void SetVolume(int32_t) override {}
  int64_t MixPosition() override { return Mix; }
  void RequestBufferUpdate() override { ++BufferUpdates; }
  TWaveMixerSettings FSettings{};
};

struct TFakeVideo : IGMM_VideoObjectsManager {
  std::atomic<int> Checks{0};
  void IdleAction(QObject*, int64_t) override {}
  int64_t CalcTimeUntilNextLoopVideoEndsMS(int32_t, bool, int64_t*) override { return 0; }
  bool UpdatePlayersStreamingMediaData(int32_t) override { return false; }
  void CheckVideos() override { ++Checks; }
};

struct TFakeHost : IQMT_MediaTypesHost {
  TFakeMixer Mixer;
  TFakeVideo Video;
  int64_t PlayPosition = 0;
  // Tests raise this around a load to play an open project, and lower it before they check for
  // updates.
  bool Loading = false;
  bool ModifiedWhileLoading = false;
  bool IsProjectLoading() override { return Loading; }
  void SetIsModifiedWhileLoading(bool V) override { ModifiedWhileLoading = V; }
  int64_t TransportPlayPosition() override { return PlayPosition; }
  IGMM_WaveMixer* WaveMixer() override { return &Mixer; }
  IGMM_VideoObjectsManager* VideoObjectsManager() override { return &Video; }
  bool LANGroupClientEnabled() override { return false; }
  // Keeps the unit visible and free of any time format: 1500 becomes "1500ms", the form the stream
  // lines in the inspection tests expect.
  QString MSToTimeStr(int64_t MSec) override { return QString::number(MSec) + QStringLiteral("ms"); }
};

class MediaTypesTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Counts inspections, then runs the real one.
  struct TCountingBuilder : IQMT_RenderGraphBuilder {
    explicit TCountingBuilder(std::atomic<int>& Count) : Probes(Count) {}
    int32_t BuildRenderGraph(TQMT_MediaInformator& Informator) override;
    std::atomic<int>& Probes;
  };
  std::atomic<int> Probes{0};
  // Holds a reference to Probes, not a count of its own, so setting Probes to 0 restarts the count
  // without touching the installed hooks.
  TCountingBuilder Builder{Probes};
  TFakeHost Host;
  QString Dir;
};

// 16-byte "fmt " chunk, or the 40-byte extensible form with the given sub-format tag.
QByteArray MakeWav(uint32_t Rate, uint16_t Channels, uint16_t Bits, uint16_t Tag, uint32_t Frames,
                   bool Extensible = false, uint16_t SubTag = 1);

}  // namespace lvtest
