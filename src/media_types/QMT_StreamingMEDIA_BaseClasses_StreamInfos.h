#pragma once
// One stream of a media source: audio or video, its media type as a splitter reports it, its
// duration, and the values derived from the media type's format block.

#include "core/Datei_SectionItem.h"
#include "render/foundation/QMT_Renderer_Types_MediaTypes.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <mutex>

class TQMTFileStream;

struct TQMT_MediaStreamDataBlock {
  int32_t FStreamID = 0;
  QString FStreamDescription;
  bool FIsVideo = false;
  bool FIsAudio = false;
  TRect FVideoRect{};
  double FVideoAspectRatio = 0;
  double FDurationS = 0;
  uint32_t FDurationMS = 0;
  int64_t FDuration = 0;
  double FFramerateFPS = 1.0;
  int32_t FAudioChannelCount = 0;
  int32_t FAudioBitsPerSample = 0;
  int32_t FAudioBytesPerSecond = 0;
  bool FAudioIsFloat = false;
};

// A media type that owns its format block.
class TMediaType {
 public:
  TMediaType() = default;
  TMediaType(const TMediaType& Other) { *this = Other; }
  TMediaType& operator=(const TMediaType& Other);
  void SetFormat(const void* Data, uint32_t Size);
  const TAM_MEDIA_TYPE* AMMediaType() const { return &FType; }
  TAM_MEDIA_TYPE FType{};

 private:
  QByteArray FFormat;
};

class TQMT_MediaStreamInfos {
 public:
  TQMT_MediaStreamInfos(int32_t StreamID, const TQMT_MediaStreamInfos* Source);
  TQMT_MediaStreamInfos(const TQMT_MediaStreamInfos&) = delete;
  TQMT_MediaStreamInfos& operator=(const TQMT_MediaStreamInfos&) = delete;

  void Lock() { FAccessCS.lock(); }
  void UnLock() { FAccessCS.unlock(); }

  // True when a bitmap header is known.
  bool CheckStreamInfos();

  int32_t StreamID() const { return FStoredData.FStreamID; }
  const QString& StreamDescription() const { return FStoredData.FStreamDescription; }
  bool IsVideo() const { return FStoredData.FIsVideo; }
  bool IsAudio() const { return FStoredData.FIsAudio; }
  double DurationS() const { return FStoredData.FDurationS; }
  uint32_t DurationMS() const { return FStoredData.FDurationMS; }
  int64_t Duration() const { return FStoredData.FDuration; }
  int32_t AudioChannelCount() const { return FStoredData.FAudioChannelCount; }
  int32_t AudioBitsPerSample() const { return FStoredData.FAudioBitsPerSample; }
  bool AudioIsFloat() const { return FStoredData.FAudioIsFloat; }
  int32_t AudioBytesPerSecond() const { return FStoredData.FAudioBytesPerSecond; }
  const TQMT_MediaInfoTypePointers& InfoPointers() const { return FMediaInfoPointers; }

  TMediaType MediaType();
  TGUID StreamType();
  TGUID StreamSubType();
  double FramerateFPS();
  double AspectRatio();
  TRect VideoRect();
  int64_t AvgTimePerFrame();
  int32_t AudioSampleRate();

  // Sets the duration in all three forms from 100 ns units.
  void SetDuration(int64_t Duration);

  void BinaryWriteData(TQMTFileStream& Stream);
  void BinaryReadData(TQMTFileStream& Stream);
  void WriteData(TSectionItemDatei& File, const QString& Section, const QString& ItemBase);
  void LoadData(TSectionItemDatei& File, const QString& Section, const QString& ItemBase);

  // Written by the inspection directly.
  TQMT_MediaStreamDataBlock FStoredData;
  TMediaType FMediaType;

 private:
  std::recursive_mutex FAccessCS;
  bool CheckVideoInfos_Rekursion = false;
  TQMT_MediaInfoTypePointers FMediaInfoPointers;
};

// Stands for no stream at all.
TQMT_MediaStreamInfos* EmptyMediaStreamInfos();
