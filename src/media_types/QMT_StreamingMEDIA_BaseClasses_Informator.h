#pragma once
// What one media source is: type, name, device index and an identification string that changes
// with the file; the preferred and the last used filters; and the infos of every stream.

#include "core/Global_SyncThreadAccessManager.h"
#include "media_types/QMT_StreamingMEDIA_BaseClasses_FilterConfiguration.h"
#include "media_types/QMT_StreamingMEDIA_BaseClasses_StreamInfos.h"

#include <QString>

#include <atomic>
#include <memory>
#include <vector>

class TSectionItemDatei;
class TQMTFileStream;
class TQMT_StreamingMediaDataObject;

enum TQMT_StreamingMediaSourceType : int32_t { smstFileNameURL, smstCaptureDevice };

struct TQMT_DSFilterID {
  QString Name;
  TGUID CLSID{};
  int32_t DevEnumIndex = -1;
  TGUID Majortype{};
  TGUID Subtype{};
};

// A name with a scheme ("http://", "ndi://"): never a local file to search for.
bool IsURLLikeName(const QString& Name);

class TQMT_MediaInformator {
 public:
  TQMT_MediaInformator(TQMT_StreamingMediaDataObject* AssignedDescription, TQMT_StreamingMediaSourceType SourceType,
                       const QString& SourceName, int32_t SourceIndex);
  ~TQMT_MediaInformator();
  TQMT_MediaInformator(const TQMT_MediaInformator&) = delete;
  TQMT_MediaInformator& operator=(const TQMT_MediaInformator&) = delete;

  TQMT_StreamingMediaSourceType SourceType() const { return FSourceType; }
  void SetSourceType(TQMT_StreamingMediaSourceType Value);
  QString SourceName() const;
  void SetSourceName(const QString& Value);
  QString SourceNameIdentStr() const;
  int32_t SourceIndex() const { return FSourceIndex; }
  void SetSourceIndex(int32_t Value);

  int32_t LastResult() const { return FLastResult; }
  void SetLastResult(int32_t Value) { FLastResult = Value; }
  bool NeedsUpdateData() const { return FNeedsUpdateData; }
  void SetNeedsUpdateData(bool Value) { FNeedsUpdateData = FNeedsUpdateData || Value; }
  void ClearNeedsUpdateData() { FNeedsUpdateData = false; }
  bool FlipVideoVertically() const { return FFlipVideoVertically; }
  void SetFlipVideoVertically(bool Value) { FFlipVideoVertically = Value; }
  bool ASFReaderUsed() const { return FASFReaderUsed; }
  void SetASFReaderUsed(bool Value) { FASFReaderUsed = Value; }
  bool UseRefClock() const { return FUseRefClock; }
  void SetUseRefClock(bool Value) { FUseRefClock = Value; }
  void SetAllowSearchSourceNameNextTime(bool Value) { FAllowSearchSourceNameNextTime = Value; }
  // Stored directly, without any check (loading).
  void SetSourceNameDirect(const QString& Name);
  void SetSourceNameIdentStrDirect(const QString& Ident);

  TQMT_DShowFilterConfiguration* Preferred_Source() const { return FPreferred_Source.get(); }
  TQMT_DShowFilterConfiguration* Preferred_CaptureDevice() const { return FPreferred_Source.get(); }
  TQMT_DShowFilterConfiguration* Preferred_Splitter() const { return FPreferred_Splitter.get(); }
  TQMT_DShowFilterConfiguration* Preferred_Crossbar() const { return FPreferred_Splitter.get(); }
  TQMT_DShowFilterConfiguration* Preferred_Codec_Video() const { return FPreferred_Codec_Video.get(); }
  TQMT_DShowFilterConfiguration* Preferred_Codec_Audio() const { return FPreferred_Codec_Audio.get(); }
  TQMT_DShowFilterConfiguration* Preferred_Additional_VideoFilter() const {
    return FPreferred_Additional_VideoFilter.get();
  }
  int32_t Preferred_AudioStreamIndex() const { return FPreferred_AudioStreamIndex; }
  int32_t Preferred_VideoStreamIndex() const { return FPreferred_VideoStreamIndex; }
  void SetPreferred_AudioStreamIndex(int32_t Value);
  void SetPreferred_VideoStreamIndex(int32_t Value);

  int32_t MediaStreamCount() const;
  int32_t AudioStreamCount() const;
  int32_t VideoStreamCount() const;
  TQMT_MediaStreamInfos* MediaStreamInfos(int32_t Index) const;
  TQMT_MediaStreamInfos* AudioStreamInfos(int32_t Index) const;
  TQMT_MediaStreamInfos* VideoStreamInfos(int32_t Index) const;
  // Appends a stream and enters it in the audio or video list by its flags (graph building).
  TQMT_MediaStreamInfos* AddStreamInfos(std::unique_ptr<TQMT_MediaStreamInfos> Infos);

  int32_t UsedFiltersCount_Source() const;
  int32_t UsedFiltersCount_Video() const;
  int32_t UsedFiltersCount_Audio() const;
  const TQMT_DSFilterID* UsedFilters_Source(int32_t Index) const;
  const TQMT_DSFilterID* UsedFilters_Video(int32_t Index) const;
  const TQMT_DSFilterID* UsedFilters_Audio(int32_t Index) const;

  // Graph building records what it ran, in chain order.
  void AddUsedFilter_Source(const TQMT_DSFilterID& Filter);
  void AddUsedFilter_Video(const TQMT_DSFilterID& Filter);
  void AddUsedFilter_Audio(const TQMT_DSFilterID& Filter);

  void ClearStreamInfos();
  void ClearStreamInfosAndUsedFilters();
  bool Reset_UsedFilters(bool S, bool A, bool V);
  bool Reset_PreferredFilters(bool S, bool A, bool V);

  QString CalcSourceIDString(const QString& Name) const;
  bool CheckUpdateData();
  bool UpdateRunning() const { return FNeedsUpdateData_Rekursion; }

  void CopyDataFrom(TQMT_MediaInformator* Source, bool CopyAudioData, bool CopyVideoData, bool GraphUpdate);
  bool SameDataAs(TQMT_MediaInformator* Other, bool OnlyCompareReloadRelevantComponents, bool CompareVideoSettings,
                  bool CompareAudioSettings);
  bool SamePreferredDataAs(TQMT_MediaInformator* Other, bool CompareVideoSettings, bool CompareAudioSettings);

  void WriteData(TSectionItemDatei& File, const QString& Section);
  void LoadData(TSectionItemDatei& File, const QString& Section);
  void BinaryWriteData(TQMTFileStream& Stream);
  void BinaryReadData(TQMTFileStream& Stream);

  TQMTMultiReadSingleWriteAccessSection& AccessCS() { return FAccessCS; }
  // The description that owns this informator; none for a temporary one.
  TQMT_StreamingMediaDataObject* AssignedStreamingMediaDataObject() const { return FAssignedStreamingMediaDataObject; }

 private:
  void ResetAllPreferred();
  bool SameStreamInfos(TQMT_MediaInformator* Other, bool Both);

  mutable TQMTMultiReadSingleWriteAccessSection FAccessCS;
  TQMT_StreamingMediaDataObject* FAssignedStreamingMediaDataObject;
  std::atomic<int32_t> FLastResult{0};
  // Copies in progress that block inspection; several threads may copy from one source.
  std::atomic<int32_t> FBlockUpdateData{0};
  std::atomic<bool> FNeedsUpdateData{false};
  std::atomic<bool> FNeedsUpdateData_Rekursion{false};
  bool FAllowSearchSourceNameNextTime = true;
  TQMT_StreamingMediaSourceType FSourceType;
  QString FSourceName;
  QString FSourceNameIdentStr;
  // The identification of the last failed inspection: no new probe until it changes.
  QString FFailedIdentStr;
  int32_t FSourceIndex;
  bool FFlipVideoVertically = false;
  bool FASFReaderUsed = false;
  bool FUseRefClock = false;
  std::unique_ptr<TQMT_DShowFilterConfiguration> FPreferred_Source, FPreferred_Splitter, FPreferred_Codec_Video,
      FPreferred_Codec_Audio, FPreferred_Additional_VideoFilter;
  int32_t FPreferred_AudioStreamIndex = -1;
  int32_t FPreferred_VideoStreamIndex = -1;
  std::vector<TQMT_DSFilterID> FUsedFilters_Source, FUsedFilters_Video, FUsedFilters_Audio;
  std::vector<std::unique_ptr<TQMT_MediaStreamInfos>> FMediaStreamInfos;
  std::vector<TQMT_MediaStreamInfos*> FAudioStreamInfos, FVideoStreamInfos;
};
