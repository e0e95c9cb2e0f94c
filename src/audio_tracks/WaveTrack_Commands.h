#pragma once
// The wave track's two commands. A wave reference plays an audio file (or the audio of any
// media file the media source description opens) from a play-from position, with a linear
// fade-in and fade-out and a left and right volume. A volume point sets the level of its whole
// address at one instant; the mixer fades from one point's level to the next between them.
// Both are passive data in the command store; the mixer reads them under the store's shared
// access.
//
// Main thread for every change.

#include "audio/AudibleCommand.h"
#include "project/CommandList_Manager_Containers.h"
#include "timeline/CustomSubTrack_Commands.h"

#include <QString>

#include <cstdint>
#include <memory>

class TQMT_StreamingMediaDataObject;
class TWaveDatei;

// Highest fade length, in 100 ns units.
constexpr int64_t WaveFadeMAX = 9007199254740;
// Unity of the volume values (0 dB).
constexpr int32_t WaveVolumeUnity = 1024;

// Abstract base of both classes: addresses 0..7 of the wave track.
class TWaveCommand : public TCustomSubTrackFadeValuesCommand {
 public:
  static TCustomCommandClass StaticClass();

 protected:
  TWaveCommand() = default;
};

// The scaling record of a wave reference: where its fade-in ended and its fade-out began when
// the scaling began, so that the fades stretch with the command.
class TWaveReferenceCommandScalerData : public TCommandScalerData {
 public:
  using TCommandScalerData::TCommandScalerData;
  static TCommandScalerData* CreateFor(TCustomCommand* aOwner) { return new TWaveReferenceCommandScalerData(aOwner); }
  int64_t Init_FadeInEndPos = 0;
  int64_t Init_FadeOutStartPos = 0;
};

class TWaveReferenceCommand : public TWaveCommand, public IAudibleCommand {
 public:
  static TCustomCommandClass StaticClass();
  ~TWaveReferenceCommand() override;

  const QString& WaveDateiName() const { return FWaveDateiName; }
  // Fetches the shared wave document for ".WAV" names (nothing for others) and names the media
  // source; ignored when equal.
  void SetWaveDateiName(const QString& Value);
  // The document of a ".WAV" file that opened; nullptr otherwise (then a centre line is drawn).
  TWaveDatei* WaveDatei() const { return FWaveDateiReference; }
  TQMT_StreamingMediaDataObject* StreamingMediaDataObject() const { return FStreamingMediaDataObject.get(); }
  // What the mixer's scheduler plays of it.
  TQMT_StreamingMediaDataObject* AudibleMediaDataObject() override { return StreamingMediaDataObject(); }
  int64_t AudibleFadeInTime() const override { return FFadeIn; }
  int64_t AudibleFadeOutTime() const override { return FFadeOut; }

  // Position into the source (100 ns units), kept by the media source.
  int64_t PlayFromPosition() const;
  // Clamped to 0..the source's audio duration (when that is known).
  void SetPlayFromPosition(int64_t Value);
  int64_t FadeIn() const { return FFadeIn; }
  int64_t FadeOut() const { return FFadeOut; }
  // At most WaveFadeMAX, then at most the duration less the other fade, then at least 0.
  void SetFadeIn(int64_t Value);
  void SetFadeOut(int64_t Value);
  int32_t VolumeL() const { return FVolumeL; }
  int32_t VolumeR() const { return FVolumeR; }
  // 0..1024; also the channel-matrix cell 1->1 (left) or 2->2 (right) as value / 1024.
  void SetVolumeL(int32_t Value);
  void SetVolumeR(int32_t Value);
  // The source's audio duration (0 when not known).
  int64_t SourceAudioDuration();

  bool RecalcCalulatedPositions(bool ForcedUpdate, bool DoCheckDauer) override;
  int64_t SnapToCommandEdges(int64_t Source, int64_t Default, int64_t MinPos, int64_t MaxPos,
                             int64_t& BestDistance) override;
  void BinaryReadData(TQMTFileStream& Datei) override;
  void BinaryWriteData(TQMTFileStream& Datei) override;
  void CommandGUIDAssigned() override;
  void DeleteCommand() override;
  void WriteData(TSectionItemDatei& ZielDatei, const QString& Section) override;
  void LoadData(TSectionItemDatei& ZielDatei, const QString& Section) override;
  bool CheckDauer(bool ForcedCheck) override;
  bool UsedFileNamesToStringList(QStringList& AStringList) override;
  bool StreamingMediaData_Force_CheckForUpdate() override;
  void CommandScalerData_Update() override;
  void CommandScaler_ScaleExecute() override;
  // Without tolerance only a pixel of the drawn waveform (or one row beside it) within the
  // volume rows hits the body.
  bool IsPosInCommand(TCustomSpurControl* SpurControl, QPoint APos, TRect* ExtendsRect, bool CheckWithTolerance) override;
  // Handles of a selected command (play-from, fades, volume lines, end and start on the middle
  // row) before the body, which the exact test decides; then the drags of states 6, 10..14.
  TMehrSpurmodus CalcCommandMehrSpurModus(TCustomSpurControl* SpurControl, TScanCommandMode Mode) override;
  bool CommandMehrSpurModusVerarbeitung(TCustomSpurControl* SpurControl) override;
  // The base's texts, then the file, play range, fades and volumes (the state in progress first).
  QString GetModeDescription(TMehrSpurmodus AMode, TGetModeDescriptionLevels Level) override;

 protected:
  TWaveReferenceCommand();
  template <class, class>
  friend class TFadeValuesCommandClassInfoOf;

 private:
  void ReleaseWaveDatei();

  TWaveDatei* FWaveDateiReference = nullptr;
  std::unique_ptr<TQMT_StreamingMediaDataObject> FStreamingMediaDataObject;
  QString FWaveDateiName;
  int32_t FVolumeL = WaveVolumeUnity;
  int32_t FVolumeR = WaveVolumeUnity;
  int64_t FFadeIn = 0;
  int64_t FFadeOut = 0;
};

class TWaveVolumeCommand : public TWaveCommand {
 public:
  static TCustomCommandClass StaticClass();

  int32_t VolumeL() const { return FVolumeL; }
  int32_t VolumeR() const { return FVolumeR; }
  // 0..1024. The fade values follow: even channels (0, 2, 4, ...) the left volume, odd ones the
  // right, as the downmix pairs them.
  void SetVolumeL(int32_t Value);
  void SetVolumeR(int32_t Value);

  // A point has no duration.
  void SetDauer(int64_t Value) override;
  void SetStartZeit(int64_t Value) override;
  int64_t GetMaxPosition() const override { return StartZeit(); }
  void BinaryReadData(TQMTFileStream& Datei) override;
  void BinaryWriteData(TQMTFileStream& Datei) override;
  void WriteData(TSectionItemDatei& ZielDatei, const QString& Section) override;
  void LoadData(TSectionItemDatei& ZielDatei, const QString& Section) override;

  int32_t Num_Values() const override { return 20; }
  // The mixer's channel count of the project (2 without a mixer).
  int32_t Used_Num_Values() const override;
  // Full level: a fresh point plays as its fields say (1024 / 1024).
  float DefaultValue(int32_t /*Index*/) const override { return 1.0f; }
  // The left (state 15) or right (16) handle; dragging moves the point and its level.
  TMehrSpurmodus CalcCommandMehrSpurModus(TCustomSpurControl* SpurControl, TScanCommandMode Mode) override;
  bool CommandMehrSpurModusVerarbeitung(TCustomSpurControl* SpurControl) override;
  QString GetModeDescription(TMehrSpurmodus AMode, TGetModeDescriptionLevels Level) override;

 protected:
  TWaveVolumeCommand();
  template <class, class>
  friend class TFadeValuesCommandClassInfoOf;

 private:
  void ApplyVolumesToValues();

  int32_t FVolumeL = WaveVolumeUnity;
  int32_t FVolumeR = WaveVolumeUnity;
};

// The undo texts of the wave commands' mouse states 10..16; empty for other states.
QString WaveMouseStateDescription(TMehrSpurmodus Mode);
// The level change of a volume drag to row Y on a track of Height rows (13/15 left, 14/16 right),
// limited to what keeps the level within 0..1024.
int32_t WaveVolumeDragChange(bool Left, int32_t Y, int32_t Height, int32_t Current);

// Splits the wave reference at Locator (strictly inside it) into two: the first part keeps the
// fade-in, the second gets the fade-out and a play-from advanced by the first part's length.
// Under the store's lock, with the undo steps of the edit. nullptr (nothing changed) when the
// locator is not inside; else the new second part.
TWaveReferenceCommand* SplitWaveReferenceAtLocator(TWaveReferenceCommand* Command, int64_t Locator);

// Puts both classes into their registry slots (IDs 2 and 3). Main thread, at start-up.
void RegisterWaveCommandClasses();
