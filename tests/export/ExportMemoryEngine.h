#pragma once
// An export engine in memory, for the run's tests and its bench.

#include "ExportMedia.h"

#include "export/Export_RunEngine.h"

#include <QStringList>

#include <cstring>
#include <functional>
#include <vector>

namespace exporttest {

constexpr int64_t Sec = 10'000'000;

// A renderer that draws one frame per release at the visual engine's position, and a mixer
// that plays a 440 Hz tone from its play position; every state the dialog changes is kept.
class TMemoryExportEngine : public IExportRunEngine {
 public:
  int64_t AreaStart = 0, AreaStop = 2 * Sec, Length = 10 * Sec;
  // Called with the frame count before each read-back (tests press keys and buttons here).
  std::function<void(int)> OnFrame;
  // Every change of the timeline's area (also from the dialog's destructor).
  std::function<void(int64_t, int64_t)> OnArea;
  std::vector<int64_t> VisualPositions;
  std::vector<int64_t> TransportPositions;
  // What the main window was shown: the status texts and the time display's positions.
  QStringList Hints;
  // The audio settings the dialog opened, and the mixer's format as it describes it.
  int UserMatrixEdits = 0, ProjectSoundEdits = 0;
  QString FormatDescription = QStringLiteral("48000 Hz, 16 Bit, 2 channels");
  std::vector<int64_t> Locators;
  QStringList Explored;  // files shown in the main window's explorer
  int Reads = 0;
  bool Flipped = true;  // every read-back asked for the flip
  int Stepping = 0;
  bool Presenting = true, SoundOnline = true, VisualOnline = true, Stretch = true, Independent = false, Keep = true,
       Visual = false;
  int32_t Mode = 2;
  bool MixerRestored = false;
  bool VSyncOn = true;
  int ProjectActivations = 0;
  TMediaStatus Transport = msStopped;

  bool ProjectOpen() override { return true; }
  void TimelineArea(int64_t& Start, int64_t& Stop) override { Start = AreaStart, Stop = AreaStop; }
  int64_t ProjectLength() override { return Length; }
  void SetTimelineAreaStart(int64_t P) override {
    AreaStart = P;
    if (OnArea) OnArea(AreaStart, AreaStop);
  }
  void SetTimelineAreaStop(int64_t P) override {
    AreaStop = P;
    if (OnArea) OnArea(AreaStart, AreaStop);
  }
  void SetTransportStatus(TMediaStatus S) override { Transport = S; }
  int64_t TransportPosition() override { return TransportPositions.empty() ? 0 : TransportPositions.back(); }
  void SetTransportPosition(int64_t P) override { TransportPositions.push_back(P); }
  void SetVisualStatus(TMediaStatus) override {}
  void SetVisualPosition(int64_t P) override {
    FPosition = P;
    VisualPositions.push_back(P);
  }
  void SetVisualEnabled(bool On) override { Visual = On; }
  bool VisualEnabled() override { return Visual; }
  void SetSoundOnline(bool On) override { SoundOnline = On; }
  void SetVisualOnline(bool On) override { VisualOnline = On; }

  bool HasRenderer() override { return true; }
  void SetFrameStepping(bool On) override {
    Stepping += On ? 1 : -1;
    if (On) Draw();
  }
  void SetPresentRenderedFrames(bool On) override { Presenting = On; }
  bool WaitForRendererUpdated(uint32_t) override { return Stepping > 0 && FDrawn; }
  TExportRenderedFrame RenderedFrame() override { return {FFrameNr, FDrawnAt, true}; }
  bool ReadFrame(int32_t Width, int32_t Height, int32_t Format, bool Flip, std::vector<uint8_t>& Data) override {
    if (OnFrame) OnFrame(Reads);
    ++Reads;
    Flipped = Flipped && Flip;
    if (FFrame.empty() || FFrameFormat != Format) FFrame = MakeFrame(Format, Width, Height), FFrameFormat = Format;
    Data = FFrame;
    return true;
  }
  void ReleaseRenderer() override {
    if (Stepping > 0) Draw();
  }

  bool HasMixer() override { return true; }
  void SetMixerStatus(TMediaStatus) override {}
  void ConfigureMixer(const TExportMixerSetup& S) override { FBlockMS = S.BlockSizeMS; }
  TWAVEFORMATEXTENSIBLE MixerFormat() override {
    TWAVEFORMATEXTENSIBLE f{};
    f.Format = {0xFFFE, 2, uint32_t(kRate), uint32_t(kRate) * 4, 4, 16, 22};
    f.SubFormat.D1 = 1;
    return f;
  }
  TWAVEFORMATEXTENSIBLE MixerFormatForChannels(int32_t) override { return MixerFormat(); }
  int32_t MixerBlockSizeMS() override { return FBlockMS; }
  void PrepareMixerForRun() override {}
  bool FillBlock(void* Data, int32_t Bytes, bool Restart, int32_t& Frames, int32_t& BytesOut) override {
    if (Restart) FMixFrame = FPosition * kRate / Sec;
    Frames = Bytes / 4;
    BytesOut = Frames * 4;
    const std::vector<uint8_t> tone = MakeTone(Frames, FMixFrame);
    std::memcpy(Data, tone.data(), tone.size());
    FMixFrame += Frames;
    return true;
  }
  int32_t ChannelDownMix(int32_t, int32_t Frames, const void* Source, void* Dest) override {
    std::memcpy(Dest, Source, size_t(Frames) * 4);
    return Frames * 4;
  }
  int64_t MixPosition() override { return FMixFrame * Sec / kRate; }
  int32_t ChannelModeOfPlayer0() override { return Mode; }
  void RestoreMixer(int32_t ChannelMode) override {
    Mode = ChannelMode;
    MixerRestored = true;
  }
  bool StretchOutput() override { return Stretch; }
  void SetStretchOutput(bool On) override { Stretch = On; }
  void SetIndependentBackbuffer(bool On, int32_t, int32_t) override { Independent = On; }
  bool KeepAspectRatio() override { return Keep; }
  void SetKeepAspectRatio(bool On) override { Keep = On; }
  bool VSync() override { return VSyncOn; }
  void SetVSync(bool On) override { VSyncOn = On; }
  void ActivateProjectSettings() override { ++ProjectActivations; }
  QString MixerOutputFormatDescription() override { return FormatDescription; }
  void EditUserMatrix() override { ++UserMatrixEdits; }
  void EditProjectSoundSettings() override { ++ProjectSoundEdits; }
  void SetMainWindowHint(const QString& Text) override { Hints << Text; }
  void ShowMainWindowLocator(int64_t Position) override { Locators.push_back(Position); }
  void ShowFileInExplorer(const QString& FileName) override { Explored << FileName; }

 private:
  void Draw() {
    ++FFrameNr;
    FDrawnAt = FPosition;
    FDrawn = true;
  }
  int64_t FPosition = 0, FDrawnAt = -1, FFrameNr = 0, FMixFrame = 0;
  bool FDrawn = false;
  int32_t FBlockMS = 96;
  std::vector<uint8_t> FFrame;
  int32_t FFrameFormat = 0;
};

// A Screen that keeps loading objects; OnLook runs at every look GO takes, with their count.
class TLoadingScreenEngine : public TMemoryExportEngine {
 public:
  int Looks = 0;
  std::function<void(int)> OnLook;
  QString ScreenBusy() override {
    ++Looks;
    if (OnLook) OnLook(Looks);
    return QStringLiteral("load");
  }
};

}  // namespace exporttest
