/*
 * Holds what is known about one media source: its name and identity, the preferred filters and
 * stream indexes, and the streams and filters found by inspection. Setters that change the source
 * drop the found data and raise FNeedsUpdateData; CheckUpdateData later runs the graph build that
 * fills it again. The identity text tells whether a file has changed since its last inspection.
 * Copying, comparing and the text and binary forms work on the same set of data. State is guarded
 * by shared and exclusive holds on FAccessCS, and methods that test the hold with Ok() give up
 * without it.
 */
#include "media_types/QMT_StreamingMEDIA_BaseClasses_Informator.h"

#include "core/CachedFile_Manager.h"
#include "core/Datei_SectionItem.h"
#include "core/Datei_Stream.h"
#include "core/Globale_Definitionen_FileTypes.h"
#include "core/Globale_Definitionen_Log.h"
#include "core/Globale_Definitionen_Text.h"
#include "media_types/QMT_StreamingMEDIA_BaseClasses_DataObject.h"
#include "media_types/QMT_StreamingMEDIA_BaseClasses_Hooks.h"
#include "media_types/QMT_StreamingMEDIA_BaseClasses_Locks.h"
#include "render/foundation/QMT_Renderer_Types_Log.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QThread>

#include <exception>

bool IsURLLikeName(const QString& Name) {
  const qsizetype p = Name.indexOf(QStringLiteral("://"));
  if (p < 2) return false;
  for (qsizetype i = 0; i < p; ++i) {
    const QChar c = Name.at(i);
    if (!(c.isLetterOrNumber() || c == QLatin1Char('+') || c == QLatin1Char('-') || c == QLatin1Char('.')))
      return false;
  }
  return true;
}

namespace {
// False when no application object exists, since there is then no main thread to compare with.
bool OnMainThread() {
  const QCoreApplication* app = QCoreApplication::instance();
  return app && QThread::currentThread() == app->thread();
}

}  // namespace

TQMT_MediaInformator::TQMT_MediaInformator(TQMT_StreamingMediaDataObject* Assigned,
                                           TQMT_StreamingMediaSourceType SourceType, const QString& SourceName,
                                           int32_t SourceIndex)
    : FAssignedStreamingMediaDataObject(Assigned), FSourceType(SourceType), FSourceIndex(SourceIndex) {
  TSharedHold h(FAccessCS);
  // All five configurations must exist before SetSourceName runs, because it resets them through
  // these pointers without a null test.
  FPreferred_Source = std::make_unique<TQMT_DShowFilterConfiguration>(Assigned);
  FPreferred_Splitter = std::make_unique<TQMT_DShowFilterConfiguration>(Assigned);
  FPreferred_Codec_Video = std::make_unique<TQMT_DShowFilterConfiguration>(Assigned);
  FPreferred_Codec_Audio = std::make_unique<TQMT_DShowFilterConfiguration>(Assigned);
  FPreferred_Additional_VideoFilter = std::make_unique<TQMT_DShowFilterConfiguration>(Assigned);
  if (!SourceName.isEmpty()) SetSourceName(SourceName);
}

TQMT_MediaInformator::~TQMT_MediaInformator() {
  TSharedHold h(FAccessCS);
  ClearStreamInfosAndUsedFilters();
}

QString TQMT_MediaInformator::SourceName() const {
  TSharedHold h(FAccessCS);
  return FSourceName;
}

QString TQMT_MediaInformator::SourceNameIdentStr() const {
  TSharedHold h(FAccessCS);
  return FSourceNameIdentStr;
}

// Stores the bare name. Unlike SetSourceName it does no path mapping, keeps the stream infos and
// requests no update, so the caller answers for identity and streams still matching.
void TQMT_MediaInformator::SetSourceNameDirect(const QString& Name) {
  TExclusiveHold h(FAccessCS);
  if (h.Ok()) FSourceName = Name;
}

void TQMT_MediaInformator::SetSourceNameIdentStrDirect(const QString& Ident) {
  TExclusiveHold h(FAccessCS);
  if (h.Ok()) FSourceNameIdentStr = Ident;
}

void TQMT_MediaInformator::ResetAllPreferred() {
  FPreferred_Source->Reset();
  FPreferred_Splitter->Reset();
  FPreferred_Codec_Video->Reset();
  FPreferred_Codec_Audio->Reset();
  FPreferred_Additional_VideoFilter->Reset();
}

void TQMT_MediaInformator::SetSourceType(TQMT_StreamingMediaSourceType Value) {
  TExclusiveHold h(FAccessCS);
  if (!h.Ok() || Value == FSourceType) return;
  // Streams, used filters and preferences all belong to the old kind of source, so none of them
  // survives a change of type.
  ClearStreamInfosAndUsedFilters();
  Reset_UsedFilters(true, true, true);
  FSourceType = Value;
  ResetAllPreferred();
  FNeedsUpdateData = true;
}

void TQMT_MediaInformator::SetSourceIndex(int32_t Value) {
  TExclusiveHold h(FAccessCS);
  if (!h.Ok() || Value == FSourceIndex) return;
  ClearStreamInfosAndUsedFilters();
  FSourceIndex = Value;
  // A negative index selects no device, so no inspection is requested for it.
  SetNeedsUpdateData(Value >= 0);
}

// Works in three steps: compare the identity text, compare the name, then look for a missing file.
// The first notices a file whose content changed under the same name, the second a different
// source, and the third may replace the name once more.
void TQMT_MediaInformator::SetSourceName(const QString& Value) {
  TExclusiveHold h(FAccessCS);
  if (!h.Ok()) return;
  const bool fileSource = FSourceType == smstFileNameURL;
  // Only file names of a description with a data object are mapped to the LAN group's path form.
  // Capture device names and unattached informators keep the name as given.
  const bool mapped = FAssignedStreamingMediaDataObject && fileSource;
  QString n = mapped ? AdjustFileNameToDUDEVOIfClientMode(Value) : Value;
  const QString ident = CalcSourceIDString(n);
  if (FSourceNameIdentStr != ident) {
    // Outside LAN client mode a new identity means the known streams may be outdated. They are
    // cleared when both the old and the new name are set, and an update is requested in any case.
    if (!MediaTypesHost().LANGroupClientEnabled()) {
      if (!FSourceName.isEmpty() && !n.isEmpty()) ClearStreamInfosAndUsedFilters();
      FNeedsUpdateData = true;
    } else if (FMediaStreamInfos.empty()) {
      // A client's copy of the file has other times than the server's, so stream infos the
      // project brought along are kept; without any, the client inspects its copy itself.
      FNeedsUpdateData = true;
    }
    FSourceNameIdentStr = ident;
  }
  bool changed = false;
  // Names that differ just in case or in LAN path form count as the same source. The second test
  // makes a switch between an empty and a set name a change in every case.
  if (!SameFileNameOverDUDEVO(n, FSourceName) || (FSourceName.isEmpty() != n.isEmpty())) {
    changed = true;
    ClearStreamInfosAndUsedFilters();
    FSourceName = n;
    // The source and splitter preferences belonged to the old file, and an NDI address gets its
    // filter entered afresh. For a capture device both stay, because there FPreferred_Source
    // describes the device itself.
    if (fileSource) {
      FPreferred_Source->Reset();
      FPreferred_Splitter->Reset();
      SetNDISourceFilterConfiguration(*FPreferred_Source, n);
    }
    FPreferred_Codec_Video->Reset();
    FPreferred_Codec_Audio->Reset();
    FPreferred_Additional_VideoFilter->Reset();
  } else if (FSourceName != n) {
    // The same file in this computer's path form (a client's copy of the server's name): what
    // is played and inspected is the local copy, the stream infos and settings stay.
    FSourceName = n;
  }
  // A URL is never a file to look for, whatever its extension.
  if (fileSource && FAllowSearchSourceNameNextTime && !FSourceName.isEmpty() && !IsURLLikeName(FSourceName) &&
      IsStreamingMediaFile(FSourceName) && !IsNetworkPath(FSourceName) && !FileExistsEx(FSourceName) &&
      OnMainThread()) {
    // Reached just for a local media file that is missing, and on the main thread, since the host
    // may answer with a dialog. The search gets a copy, so FSourceName changes only when the host
    // reports a different file.
    QString found = FSourceName;
    if (MediaTypesHost().SearchMissingMediaFile(found) && found != FSourceName) {
      FSourceName = found;
      changed = true;
    }
    // Recomputed whether or not a file was found: a found file brings its own identity, a missing
    // one the "[NOT EXISTS]" form.
    FSourceNameIdentStr = CalcSourceIDString(FSourceName);
  }
  // Comes last so that a new name and a found replacement lead to the same single request.
  if (changed) FNeedsUpdateData = true;
}

void TQMT_MediaInformator::SetPreferred_AudioStreamIndex(int32_t Value) {
  TExclusiveHold h(FAccessCS);
  // -1 stands for no preference, and every lower value is raised to it.
  if (h.Ok()) FPreferred_AudioStreamIndex = std::max(Value, -1);
}

void TQMT_MediaInformator::SetPreferred_VideoStreamIndex(int32_t Value) {
  TExclusiveHold h(FAccessCS);
  if (h.Ok()) FPreferred_VideoStreamIndex = std::max(Value, -1);
}

int32_t TQMT_MediaInformator::MediaStreamCount() const {
  TSharedHold h(FAccessCS);
  // Without the lock the answer is 0, so callers see a source with no streams instead of waiting.
  return h.Ok() ? int32_t(FMediaStreamInfos.size()) : 0;
}
int32_t TQMT_MediaInformator::AudioStreamCount() const {
  TSharedHold h(FAccessCS);
  return h.Ok() ? int32_t(FAudioStreamInfos.size()) : 0;
}
int32_t TQMT_MediaInformator::VideoStreamCount() const {
  TSharedHold h(FAccessCS);
  return h.Ok() ? int32_t(FVideoStreamInfos.size()) : 0;
}

namespace {
template <class List>
TQMT_MediaStreamInfos* Pick(const List& L, int32_t Index) {
  // An index past the end falls back to the first stream: with 3 streams, 7 becomes 0. In an empty
  // list 0 is still out of range, so the shared empty object is returned, as it is for negative
  // indexes.
  if (Index >= int32_t(L.size())) Index = 0;
  if (Index < 0 || Index >= int32_t(L.size())) return EmptyMediaStreamInfos();
  // The &* form works for the owning list of unique_ptr and for the lists of plain pointers alike.
  return &*L[size_t(Index)];
}
}  // namespace

TQMT_MediaStreamInfos* TQMT_MediaInformator::MediaStreamInfos(int32_t Index) const {
  TSharedHold h(FAccessCS);
  if (!h.Ok()) return EmptyMediaStreamInfos();
  TQMT_MediaStreamInfos* s = Pick(FMediaStreamInfos, Index);
  // Runs on the empty object too when no stream matched. The returned pointer is valid until the
  // stream infos are next cleared.
  s->CheckStreamInfos();
  return s;
}
TQMT_MediaStreamInfos* TQMT_MediaInformator::AudioStreamInfos(int32_t Index) const {
  TSharedHold h(FAccessCS);
  return h.Ok() ? Pick(FAudioStreamInfos, Index) : EmptyMediaStreamInfos();
}
TQMT_MediaStreamInfos* TQMT_MediaInformator::VideoStreamInfos(int32_t Index) const {
  TSharedHold h(FAccessCS);
  return h.Ok() ? Pick(FVideoStreamInfos, Index) : EmptyMediaStreamInfos();
}

TQMT_MediaStreamInfos* TQMT_MediaInformator::AddStreamInfos(std::unique_ptr<TQMT_MediaStreamInfos> Infos) {
  TExclusiveHold h(FAccessCS);
  // Without the lock, or for a null argument, the result is nullptr; an object handed over is then
  // destroyed with the parameter.
  if (!h.Ok() || !Infos) return nullptr;
  TQMT_MediaStreamInfos* s = Infos.get();
  // FMediaStreamInfos owns the object, and the video and audio lists just point to it. A stream
  // that reports both kinds is entered in both.
  FMediaStreamInfos.push_back(std::move(Infos));
  if (s->IsVideo()) FVideoStreamInfos.push_back(s);
  if (s->IsAudio()) FAudioStreamInfos.push_back(s);
  return s;
}

int32_t TQMT_MediaInformator::UsedFiltersCount_Source() const {
  TSharedHold h(FAccessCS);
  return int32_t(FUsedFilters_Source.size());
}
int32_t TQMT_MediaInformator::UsedFiltersCount_Video() const {
  TSharedHold h(FAccessCS);
  return int32_t(FUsedFilters_Video.size());
}
int32_t TQMT_MediaInformator::UsedFiltersCount_Audio() const {
  TSharedHold h(FAccessCS);
  return int32_t(FUsedFilters_Audio.size());
}
namespace {
// Has no fallback to the first entry, unlike Pick: an index out of range gives nullptr, which
// callers must test. The pointer refers into the vector, so adding or clearing filters makes it
// invalid.
const TQMT_DSFilterID* PickFilter(const std::vector<TQMT_DSFilterID>& L, int32_t Index) {
  return Index >= 0 && Index < int32_t(L.size()) ? &L[size_t(Index)] : nullptr;
}
}  // namespace
const TQMT_DSFilterID* TQMT_MediaInformator::UsedFilters_Source(int32_t I) const { return PickFilter(FUsedFilters_Source, I); }
const TQMT_DSFilterID* TQMT_MediaInformator::UsedFilters_Video(int32_t I) const { return PickFilter(FUsedFilters_Video, I); }
const TQMT_DSFilterID* TQMT_MediaInformator::UsedFilters_Audio(int32_t I) const { return PickFilter(FUsedFilters_Audio, I); }

void TQMT_MediaInformator::ClearStreamInfos() {
  TExclusiveHold h(FAccessCS);
  if (!h.Ok()) return;
  // The lists of plain pointers go first, so they never refer to streams that the owning list has
  // already destroyed.
  FAudioStreamInfos.clear();
  FVideoStreamInfos.clear();
  FMediaStreamInfos.clear();
}

void TQMT_MediaInformator::AddUsedFilter_Source(const TQMT_DSFilterID& Filter) {
  TExclusiveHold h(FAccessCS);
  if (h.Ok()) FUsedFilters_Source.push_back(Filter);
}
void TQMT_MediaInformator::AddUsedFilter_Video(const TQMT_DSFilterID& Filter) {
  TExclusiveHold h(FAccessCS);
  if (h.Ok()) FUsedFilters_Video.push_back(Filter);
}
void TQMT_MediaInformator::AddUsedFilter_Audio(const TQMT_DSFilterID& Filter) {
  TExclusiveHold h(FAccessCS);
  if (h.Ok()) FUsedFilters_Audio.push_back(Filter);
}

void TQMT_MediaInformator::ClearStreamInfosAndUsedFilters() {
  TExclusiveHold h(FAccessCS);
  if (!h.Ok()) return;
  // Takes FAccessCS a second time on the same thread, so the lock has to allow nested exclusive
  // holds.
  ClearStreamInfos();
  FUsedFilters_Source.clear();
  FUsedFilters_Video.clear();
  FUsedFilters_Audio.clear();
}

bool TQMT_MediaInformator::Reset_UsedFilters(bool S, bool A, bool V) {
  TExclusiveHold h(FAccessCS);
  if (!h.Ok()) return false;
  // The flip flag is cleared with any reset, whichever of the three lists is chosen.
  FFlipVideoVertically = false;
  if (S) FUsedFilters_Source.clear();
  if (A) FUsedFilters_Audio.clear();
  if (V) FUsedFilters_Video.clear();
  return true;
}

// The result tells whether the source and splitter preferences were reset; codec resets are not
// reported. Configurations without a filter name are left alone.
bool TQMT_MediaInformator::Reset_PreferredFilters(bool S, bool A, bool V) {
  bool result = false;
  if (S && !FPreferred_Source->FilterName().isEmpty()) {
    FPreferred_Source->Reset();
    FPreferred_Splitter->Reset();
    result = true;
  }
  if (V && (!FPreferred_Codec_Video->FilterName().isEmpty() ||
            !FPreferred_Additional_VideoFilter->FilterName().isEmpty())) {
    FPreferred_Codec_Video->Reset();
    FPreferred_Additional_VideoFilter->Reset();
  }
  if (A && !FPreferred_Codec_Audio->FilterName().isEmpty()) FPreferred_Codec_Audio->Reset();
  return result;
}

// Builds the text that stands for one state of a source. For a local file it includes size and
// time, so overwriting the file changes the identity although the name stays.
QString TQMT_MediaInformator::CalcSourceIDString(const QString& Name) const {
  if (FSourceType == smstCaptureDevice) return Name;
  // A URL has no file to look at; its name is its identity.
  if (Name.isEmpty() || IsURLLikeName(Name) || IsNetworkPath(Name)) return Name;
  // A missing file has an identity of its own, so the text changes as soon as the file appears and
  // a new inspection follows.
  if (!FileExistsEx(Name)) return Name + QStringLiteral("[NOT EXISTS]");
  QString id, sizeAndAge;
  if (TCachedFileAccessManager* m = CachedFileInfosManager) {
    m->GetFileIdentificationString(Name, id, sizeAndAge, false, false);
    return id + sizeAndAge;
  }
  // Used when there is no cached file manager. A file of 1000 bytes gives its name followed by
  // "[1000 <modified time in ms>]".
  const QFileInfo fi(Name);
  return Name + QStringLiteral("[%1 %2]").arg(fi.size()).arg(fi.lastModified().toMSecsSinceEpoch());
}

// Inspects the source when that is due. True means a build ran and succeeded; false covers a
// failed build as well as the case that nothing had to be done.
bool TQMT_MediaInformator::CheckUpdateData() {
  TSharedHold hold(FAccessCS);
  if (!hold.Ok()) return false;
  const QString name = FSourceName;
  TQMT_StreamingMediaDataObject* d = FAssignedStreamingMediaDataObject;
  if (!name.isEmpty() && d) {
    const QString ident = CalcSourceIDString(name);
    // With streams present, an update is due when the file's identity changed. Without streams, it
    // is due unless this very identity has already failed, so a broken file is not inspected on
    // every call but is tried again once it changes.
    if (!FMediaStreamInfos.empty() ? FSourceNameIdentStr != ident : ident != FFailedIdentStr)
      FNeedsUpdateData = true;
  }
  // A request stays pending while a build is running, updates are blocked, the name is empty or
  // the data object is within an update. The flag is not cleared here, so a later call picks it
  // up.
  if (!FNeedsUpdateData || FNeedsUpdateData_Rekursion || FBlockUpdateData.load() > 0 || name.isEmpty() ||
      (d && d->WithinUpdate()))
    return false;
  FNeedsUpdateData_Rekursion = true;
  // Cleared before the build, so a request raised while it runs is still there for the next call.
  FNeedsUpdateData = false;
  bool result = false;
  try {
    ClearStreamInfosAndUsedFilters();
    const int32_t hr = MediaTypes_BuildRenderGraph(*this);
    FLastResult = hr;
    const QString ident = CalcSourceIDString(name);
    // Negative HRESULT values are failures. Streams the build may already have added are removed,
    // so no half-finished result remains.
    if (hr < 0) {
      ClearStreamInfosAndUsedFilters();
      // Remembers the failed identity for the test at the top of this method.
      FFailedIdentStr = ident;
      LogEntry(QStringLiteral("QMT_MediaInformator.CheckUpdateData(") + name + QStringLiteral(") failed: ") +
               HResultToText(hr));
    } else {
      result = true;
      FFailedIdentStr.clear();
      if (d) {
        // Streams and identity must match, or the next call would find a difference and inspect
        // the file again.
        TExclusiveHold ex(FAccessCS);
        FSourceNameIdentStr = ident;
        if (!FVideoStreamInfos.empty()) {
          // A preferred index beyond the streams found falls back to the first: index 3 with 2
          // video streams uses stream 0 for the aspect ratio.
          const int32_t i = FPreferred_VideoStreamIndex;
          TQMT_MediaStreamInfos* v =
              i >= 0 && i < int32_t(FVideoStreamInfos.size()) ? FVideoStreamInfos[size_t(i)] : FVideoStreamInfos[0];
          d->SetVideoAspectRatio(v->AspectRatio());
        }
      }
    }
  } catch (const std::exception& e) {
    LogEntry(QStringLiteral("QMT_MediaInformator.CheckUpdateData(") + name + QStringLiteral(") exception: ") +
             QString::fromUtf8(e.what()));
    result = false;
  }
  // Reached after success, failure and a caught exception; left set, it would block every later
  // update.
  FNeedsUpdateData_Rekursion = false;
  return result;
}

// With GraphUpdate the source is brought up to date before copying. Without it both sides are
// blocked from inspecting until the copy is finished, so the data is taken as it stands.
void TQMT_MediaInformator::CopyDataFrom(TQMT_MediaInformator* S, bool CopyAudio, bool CopyVideo, bool GraphUpdate) {
  if (!S || S == this) return;
  if (!GraphUpdate) {
    // Counters instead of flags, so nested copies can block the same object; every increment needs
    // its decrement at the end.
    ++FBlockUpdateData;
    ++S->FBlockUpdateData;
  } else {
    S->CheckUpdateData();
  }
  {
    TSharedHold src(S->FAccessCS);
    TExclusiveHold h(FAccessCS);
    if (!h.Ok() || !src.Ok()) {
      // With a lock missing nothing is copied, and this object is left to inspect its source
      // itself.
      FNeedsUpdateData = true;
    } else {
      // Fields are assigned directly, because the setters would clear streams and reset
      // preferences on the way.
      FSourceType = S->FSourceType;
      FSourceName = S->FSourceName;
      FSourceNameIdentStr = S->FSourceNameIdentStr;
      FFailedIdentStr = S->FFailedIdentStr;
      FSourceIndex = S->FSourceIndex;
      FFlipVideoVertically = S->FFlipVideoVertically;
      FASFReaderUsed = S->FASFReaderUsed;
      FUseRefClock = S->FUseRefClock;
      FPreferred_Source->CopyDataFrom(S->FPreferred_Source.get());
      FPreferred_Splitter->CopyDataFrom(S->FPreferred_Splitter.get());
      FPreferred_Additional_VideoFilter->CopyDataFrom(S->FPreferred_Additional_VideoFilter.get());
      if (CopyVideo) {
        FPreferred_Codec_Video->CopyDataFrom(S->FPreferred_Codec_Video.get());
        FPreferred_VideoStreamIndex = S->FPreferred_VideoStreamIndex;
      }
      if (CopyAudio) {
        FPreferred_Codec_Audio->CopyDataFrom(S->FPreferred_Codec_Audio.get());
        FPreferred_AudioStreamIndex = S->FPreferred_AudioStreamIndex;
      }
      ClearStreamInfos();
      // Makes new stream objects with the same IDs, so the two informators share none and either
      // may be cleared or destroyed alone.
      for (const auto& src : S->FMediaStreamInfos) {
        FMediaStreamInfos.push_back(std::make_unique<TQMT_MediaStreamInfos>(src->StreamID(), src.get()));
        TQMT_MediaStreamInfos* c = FMediaStreamInfos.back().get();
        // The size test keeps this list from growing longer than the one in S. The audio list is
        // handled alike.
        if (c->IsVideo() && FVideoStreamInfos.size() < S->FVideoStreamInfos.size()) FVideoStreamInfos.push_back(c);
        if (c->IsAudio() && FAudioStreamInfos.size() < S->FAudioStreamInfos.size()) FAudioStreamInfos.push_back(c);
      }
      // Copied after the preferred configurations, since their CopyDataFrom can clear the used
      // filters of the assigned informator.
      FUsedFilters_Source = S->FUsedFilters_Source;
      if (CopyVideo) FUsedFilters_Video = S->FUsedFilters_Video;
      if (CopyAudio) FUsedFilters_Audio = S->FUsedFilters_Audio;
      FLastResult = S->FLastResult.load();
      // Has to follow the configuration copies, which may request an update through the data
      // object; here the state of S replaces that request.
      FNeedsUpdateData = S->FNeedsUpdateData.load();
      // Runs the copied name through mapping and identity check for this object, which may belong
      // to another data object than S. It can request an update again.
      SetSourceName(FSourceName);
    }
  }
  if (!GraphUpdate) {
    --FBlockUpdateData;
    --S->FBlockUpdateData;
  }
}

// Compares streams position by position, so the same streams in another order count as different.
// Takes no lock itself; SameDataAs holds both sides when calling.
bool TQMT_MediaInformator::SameStreamInfos(TQMT_MediaInformator* O, bool Both) {
  if (FMediaStreamInfos.size() != O->FMediaStreamInfos.size()) return false;
  for (size_t i = 0; i < FMediaStreamInfos.size(); ++i) {
    TQMT_MediaStreamInfos& a = *FMediaStreamInfos[i];
    TQMT_MediaStreamInfos& b = *O->FMediaStreamInfos[i];
    if (a.StreamID() != b.StreamID() || a.IsVideo() != b.IsVideo() || a.IsAudio() != b.IsAudio() ||
        !(a.StreamType() == b.StreamType()) || !(a.StreamSubType() == b.StreamSubType()))
      return false;
    if (Both) {
      // The detailed values are compared with tolerances, so small measuring differences do not
      // count: durations of 60.0 and 61.5 seconds are equal, 60.0 and 62.0 are not.
      const TRect ra = a.VideoRect(), rb = b.VideoRect();
      if (ra.Right != rb.Right || ra.Bottom != rb.Bottom || a.AudioChannelCount() != b.AudioChannelCount() ||
          std::abs(a.AspectRatio() - b.AspectRatio()) >= 0.001 || std::abs(a.DurationS() - b.DurationS()) >= 2.0 ||
          std::abs(a.FramerateFPS() - b.FramerateFPS()) >= 0.001)
        return false;
    }
  }
  return true;
}

namespace {
// Order matters, and entries are equal by name and enumeration index; class IDs and media types
// are not looked at.
bool SameFilterLists(const std::vector<TQMT_DSFilterID>& A, const std::vector<TQMT_DSFilterID>& B) {
  if (A.size() != B.size()) return false;
  for (size_t i = 0; i < A.size(); ++i)
    if (A[i].DevEnumIndex != B[i].DevEnumIndex || A[i].Name != B[i].Name) return false;
  return true;
}
}  // namespace

// OnlyReload leaves the used filters out of the comparison. Video and Audio choose which codec
// preferences and used filter lists count, and the detailed stream values are compared just when
// both are set.
bool TQMT_MediaInformator::SameDataAs(TQMT_MediaInformator* O, bool OnlyReload, bool Video, bool Audio) {
  if (!O) return false;
  if (O == this) return true;
  TSharedHold ho(O->FAccessCS);
  TSharedHold h(FAccessCS);
  if (!ho.Ok() || !h.Ok()) return false;
  if (FSourceType != O->FSourceType || !SameFileNameOverDUDEVO(FSourceName, O->FSourceName) || FSourceIndex != O->FSourceIndex)
    return false;
  bool equal = false;
  if (FSourceType == smstFileNameURL) {
    // The cheap list sizes are compared here; the entries themselves follow at the end, once
    // everything else is equal.
    equal = SameStreamInfos(O, Video && Audio) && FPreferred_Source->SameDataAs(O->FPreferred_Source.get()) &&
            FPreferred_Splitter->SameDataAs(O->FPreferred_Splitter.get()) &&
            FPreferred_Additional_VideoFilter->SameDataAs(O->FPreferred_Additional_VideoFilter.get()) &&
            (OnlyReload || !(Video || Audio) || FUsedFilters_Source.size() == O->FUsedFilters_Source.size()) &&
            (!Video || FPreferred_Codec_Video->SameDataAs(O->FPreferred_Codec_Video.get())) &&
            (!Audio || FPreferred_Codec_Audio->SameDataAs(O->FPreferred_Codec_Audio.get())) &&
            (!Video || ((OnlyReload || FUsedFilters_Video.size() == O->FUsedFilters_Video.size()) &&
                        FFlipVideoVertically == O->FFlipVideoVertically)) &&
            (!Audio || ((OnlyReload || FUsedFilters_Audio.size() == O->FUsedFilters_Audio.size()) &&
                        FASFReaderUsed == O->FASFReaderUsed));
  }
  // A capture device has no stream comparison: type, name, index and three of the preferred
  // configurations decide.
  if (!equal && FSourceType == smstCaptureDevice)
    return FPreferred_Source->SameDataAs(O->FPreferred_Source.get()) &&
           FPreferred_Splitter->SameDataAs(O->FPreferred_Splitter.get()) &&
           FPreferred_Additional_VideoFilter->SameDataAs(O->FPreferred_Additional_VideoFilter.get());
  if (!equal) return false;
  if (OnlyReload || FSourceType != smstFileNameURL) return true;
  return SameFilterLists(FUsedFilters_Source, O->FUsedFilters_Source) &&
         (!Video || SameFilterLists(FUsedFilters_Video, O->FUsedFilters_Video)) &&
         (!Audio || SameFilterLists(FUsedFilters_Audio, O->FUsedFilters_Audio));
}

// Looks at the preferred filters alone. Source name, source type and preferred stream indexes do
// not enter.
bool TQMT_MediaInformator::SamePreferredDataAs(TQMT_MediaInformator* O, bool Video, bool Audio) {
  if (!O) return false;
  return FPreferred_Source->SameDataAs(O->FPreferred_Source.get()) &&
         FPreferred_Splitter->SameDataAs(O->FPreferred_Splitter.get()) &&
         FPreferred_Additional_VideoFilter->SameDataAs(O->FPreferred_Additional_VideoFilter.get()) &&
         (!Video || FPreferred_Codec_Video->SameDataAs(O->FPreferred_Codec_Video.get())) &&
         (!Audio || FPreferred_Codec_Audio->SameDataAs(O->FPreferred_Codec_Audio.get()));
}

// ---- persistence ----

namespace {
void WriteFilters(TSectionItemDatei& F, const QString& S, const QString& Base, const std::vector<TQMT_DSFilterID>& L) {
  // The base key itself holds the count and the entries follow under numbered keys: with two video
  // filters "Used_Videofilter" is 2, then come "Used_Videofilter0_Name" and
  // "Used_Videofilter1_Name".
  F.WriteInteger(S, Base, int64_t(L.size()));
  for (size_t i = 0; i < L.size(); ++i) {
    const QString k = Base + QString::number(i);
    F.WriteString(S, k + QStringLiteral("_Name"), L[i].Name);
    F.WriteInteger(S, k + QStringLiteral("_DevEnumIndex"), L[i].DevEnumIndex);
    F.WriteString(S, k + QStringLiteral("_CLSID"), GUIDToText(L[i].CLSID));
    F.WriteString(S, k + QStringLiteral("_Majortype"), GUIDToText(L[i].Majortype));
    F.WriteString(S, k + QStringLiteral("_Subtype"), GUIDToText(L[i].Subtype));
  }
}

void ReadGUIDKey(TSectionItemDatei& F, const QString& S, const QString& K, TGUID& G) {
  const QString t = F.ReadString(S, K, QString());
  // An absent key leaves G as it was, which for LoadFilters is the value of a newly made entry.
  if (!t.isEmpty()) G = TextToTGUIDSafe(t);
}

// Counts from a file are not trusted beyond this.
constexpr int64_t MaxStoredCount = 4096;

void LoadFilters(TSectionItemDatei& F, const QString& S, const QString& Base, std::vector<TQMT_DSFilterID>& L) {
  L.clear();
  // A count of -3 becomes 0 and 10000 becomes 4096, so a damaged number cannot start an endless
  // read.
  const int64_t n = std::clamp<int64_t>(F.ReadInteger(S, Base, 0), 0, MaxStoredCount);
  for (int64_t i = 0; i < n; ++i) {
    const QString k = Base + QString::number(i);
    TQMT_DSFilterID f;
    f.Name = F.ReadString(S, k + QStringLiteral("_Name"), QString());
    f.DevEnumIndex = int32_t(F.ReadInteger(S, k + QStringLiteral("_DevEnumIndex"), -1));
    ReadGUIDKey(F, S, k + QStringLiteral("_CLSID"), f.CLSID);
    ReadGUIDKey(F, S, k + QStringLiteral("_Majortype"), f.Majortype);
    ReadGUIDKey(F, S, k + QStringLiteral("_Subtype"), f.Subtype);
    L.push_back(f);
  }
}

void BinaryWriteFilters(TQMTFileStream& D, const std::vector<TQMT_DSFilterID>& L) {
  D.WriteInteger(int32_t(L.size()));
  for (const TQMT_DSFilterID& f : L) {
    D.WriteString(f.Name);
    // GUIDs go out as 16 raw bytes, so TGUID must stay exactly that size. BinaryReadFilters has to
    // read name, class ID, index, major type and subtype in this order.
    D.WriteBuffer(&f.CLSID, 16);
    D.WriteInteger(f.DevEnumIndex);
    D.WriteBuffer(&f.Majortype, 16);
    D.WriteBuffer(&f.Subtype, 16);
  }
}
}  // namespace

// A count read from a snapshot: negative or beyond what the bytes left can hold ends the read.
bool MediaTypes_ReadCount(TQMTFileStream& D, int32_t MinBytesEach, int32_t& Count, const char* What) {
  Count = D.ReadInteger();
  const int64_t left = D.Size() - D.Position();
  // The product is formed in 64 bits so that a large count cannot overflow. With at least 56 bytes
  // each, 10 entries need 560 bytes; if 500 are left, the count is refused. A minimum below 1 is
  // treated as 1.
  if (Count < 0 || int64_t(Count) * std::max(MinBytesEach, 1) > left) {
    LogEntry(QStringLiteral("Media source snapshot: %1 count %2 does not fit the %3 bytes left")
                 .arg(QLatin1String(What))
                 .arg(Count)
                 .arg(left));
    // The caller gets 0 along with false, so a loop over the count does nothing even if the result
    // is ignored.
    Count = 0;
    return false;
  }
  return true;
}

namespace {
bool BinaryReadFilters(TQMTFileStream& D, std::vector<TQMT_DSFilterID>& L) {
  L.clear();
  int32_t n = 0;
  // The least an entry can take is 56 bytes: 4 for an empty name, 4 for the index and 16 for each
  // of three GUIDs.
  if (!MediaTypes_ReadCount(D, 4 + 16 + 4 + 16 + 16, n, "used filter")) return false;
  for (int32_t i = 0; i < n; ++i) {
    TQMT_DSFilterID f;
    f.Name = D.ReadString();
    D.ReadBuffer(&f.CLSID, 16);
    f.DevEnumIndex = D.ReadInteger();
    D.ReadBuffer(&f.Majortype, 16);
    D.ReadBuffer(&f.Subtype, 16);
    L.push_back(f);
  }
  return true;
}
}  // namespace

void TQMT_MediaInformator::WriteData(TSectionItemDatei& F, const QString& S) {
  // Source type, index and name are not part of this text form, so whoever loads it must set them
  // separately. The binary form does contain them.
  TSharedHold h(FAccessCS);
  F.WriteInteger(S, QStringLiteral("Preferred_AudioStreamIndex"), FPreferred_AudioStreamIndex);
  F.WriteInteger(S, QStringLiteral("Preferred_VideoStreamIndex"), FPreferred_VideoStreamIndex);
  // Each configuration has its own text in front of the keys, which lets all five share section S.
  // LoadData must use the same five texts.
  FPreferred_Source->WriteData(F, S, QStringLiteral("Preferred_Source_"), true);
  FPreferred_Splitter->WriteData(F, S, QStringLiteral("Preferred_Splitter_"), true);
  FPreferred_Codec_Video->WriteData(F, S, QStringLiteral("Preferred_VideoCodec_"), true);
  FPreferred_Codec_Audio->WriteData(F, S, QStringLiteral("Preferred_AudioCodec_"), true);
  FPreferred_Additional_VideoFilter->WriteData(F, S, QStringLiteral("Preferred_Additional_VideoFilter_"), true);
  F.WriteBoolean(S, QStringLiteral("FlipVideoVertically"), FFlipVideoVertically);
  F.WriteBoolean(S, QStringLiteral("ASFReaderUsed"), FASFReaderUsed);
  F.WriteBoolean(S, QStringLiteral("UseReferenceClock"), FUseRefClock);
  WriteFilters(F, S, QStringLiteral("Used_Sourcefilter"), FUsedFilters_Source);
  WriteFilters(F, S, QStringLiteral("Used_Videofilter"), FUsedFilters_Video);
  WriteFilters(F, S, QStringLiteral("Used_Audiofilter"), FUsedFilters_Audio);
  F.WriteInteger(S, QStringLiteral("StreamInfosCount"), int64_t(FMediaStreamInfos.size()));
  for (size_t i = 0; i < FMediaStreamInfos.size(); ++i)
    FMediaStreamInfos[i]->WriteData(F, S, QStringLiteral("StreamInfos") + QString::number(i));
}

void TQMT_MediaInformator::LoadData(TSectionItemDatei& F, const QString& S) {
  TExclusiveHold h(FAccessCS);
  if (!h.Ok()) return;
  // The present value is the default for an absent key, and anything below -1 is raised to -1.
  FPreferred_AudioStreamIndex =
      std::max<int32_t>(-1, int32_t(F.ReadInteger(S, QStringLiteral("Preferred_AudioStreamIndex"), FPreferred_AudioStreamIndex)));
  FPreferred_VideoStreamIndex =
      std::max<int32_t>(-1, int32_t(F.ReadInteger(S, QStringLiteral("Preferred_VideoStreamIndex"), FPreferred_VideoStreamIndex)));
  FPreferred_Source->LoadData(F, S, QStringLiteral("Preferred_Source_"), true);
  FPreferred_Splitter->LoadData(F, S, QStringLiteral("Preferred_Splitter_"), true);
  FPreferred_Codec_Video->LoadData(F, S, QStringLiteral("Preferred_VideoCodec_"), true);
  FPreferred_Codec_Audio->LoadData(F, S, QStringLiteral("Preferred_AudioCodec_"), true);
  FPreferred_Additional_VideoFilter->LoadData(F, S, QStringLiteral("Preferred_Additional_VideoFilter_"), true);
  FFlipVideoVertically = F.ReadBoolean(S, QStringLiteral("FlipVideoVertically"), false);
  FASFReaderUsed = F.ReadBoolean(S, QStringLiteral("ASFReaderUsed"), false);
  FUseRefClock = F.ReadBoolean(S, QStringLiteral("UseReferenceClock"), FUseRefClock);
  LoadFilters(F, S, QStringLiteral("Used_Sourcefilter"), FUsedFilters_Source);
  LoadFilters(F, S, QStringLiteral("Used_Videofilter"), FUsedFilters_Video);
  LoadFilters(F, S, QStringLiteral("Used_Audiofilter"), FUsedFilters_Audio);
  // Streams are replaced as a whole, not merged with those already present.
  ClearStreamInfos();
  const int64_t n = std::clamp<int64_t>(F.ReadInteger(S, QStringLiteral("StreamInfosCount"), 0), 0, MaxStoredCount);
  for (int64_t i = 0; i < n; ++i) {
    auto s = std::make_unique<TQMT_MediaStreamInfos>(int32_t(i), nullptr);
    s->LoadData(F, S, QStringLiteral("StreamInfos") + QString::number(i));
    // Added through AddStreamInfos after loading, because the kind of a stream, known just then,
    // decides whether it joins the video or audio list.
    AddStreamInfos(std::move(s));
  }
  const double version = F.Version_Merker;
  // Older projects can hold a chosen stream index without any stream infos. The source is then
  // inspected at once, which needs FSourceName to be set before LoadData is called.
  if (version < 4.8 && (FPreferred_AudioStreamIndex >= 0 || FPreferred_VideoStreamIndex >= 0) &&
      !FSourceName.isEmpty() && FMediaStreamInfos.empty()) {
    IQMT_MediaTypesHost& host = MediaTypesHost();
    // While a project loads, the state before the inspection is kept for comparison. The copy has
    // no data object, so it notifies no player, and passing false for GraphUpdate keeps the
    // copying from starting an inspection.
    std::unique_ptr<TQMT_MediaInformator> before;
    if (host.IsProjectLoading()) {
      before = std::make_unique<TQMT_MediaInformator>(nullptr, FSourceType, QString(), FSourceIndex);
      before->CopyDataFrom(this, true, true, false);
    }
    const int32_t hr = MediaTypes_BuildRenderGraph(*this);
    FLastResult = hr;
    FNeedsUpdateData = false;
    // If the inspection changed anything, the project is marked as modified although the user did
    // nothing, so the new data can be saved.
    if (before && !before->SameDataAs(this, false, true, true)) host.SetIsModifiedWhileLoading(true);
  }
  // Stands after the block above because that one clears the flag; for these versions a new
  // inspection is wanted in any case. The aspect ratio is set to 0 until it has run.
  if (version < 4.53) {
    FNeedsUpdateData = true;
    if (FAssignedStreamingMediaDataObject) FAssignedStreamingMediaDataObject->SetVideoAspectRatio(0);
  }
}

void TQMT_MediaInformator::BinaryWriteData(TQMTFileStream& D) {
  TSharedHold h(FAccessCS);
  // The order is the format: BinaryReadData finds values by position alone, so both methods must
  // change together.
  D.WriteInteger(FSourceType);
  D.WriteInteger(FSourceIndex);
  D.WriteBoolean(FFlipVideoVertically);
  D.WriteBoolean(FASFReaderUsed);
  D.WriteBoolean(FUseRefClock);
  D.WriteInteger(FPreferred_AudioStreamIndex);
  D.WriteInteger(FPreferred_VideoStreamIndex);
  FPreferred_Source->BinaryWriteData(D);
  FPreferred_Splitter->BinaryWriteData(D);
  FPreferred_Codec_Video->BinaryWriteData(D);
  FPreferred_Codec_Audio->BinaryWriteData(D);
  FPreferred_Additional_VideoFilter->BinaryWriteData(D);
  D.WriteInteger(int32_t(FMediaStreamInfos.size()));
  for (const auto& s : FMediaStreamInfos) s->BinaryWriteData(D);
  BinaryWriteFilters(D, FUsedFilters_Source);
  BinaryWriteFilters(D, FUsedFilters_Video);
  BinaryWriteFilters(D, FUsedFilters_Audio);
  // The identity and the name stand at the end, so the reader hands the name to SetSourceName when
  // everything else is in place.
  D.WriteString(FSourceNameIdentStr);
  D.WriteString(FSourceName);
}

void TQMT_MediaInformator::BinaryReadData(TQMTFileStream& D) {
  TExclusiveHold h(FAccessCS);
  if (!h.Ok()) return;
  // Starts from an empty state, so an early return below leaves no streams or used filters of the
  // previous source behind.
  ClearStreamInfosAndUsedFilters();
  FNeedsUpdateData = false;
  const int32_t type = D.ReadInteger();
  // Any number other than the capture device's is read as a file or URL source, so the field never
  // holds an unknown type.
  FSourceType = type == smstCaptureDevice ? smstCaptureDevice : smstFileNameURL;
  FSourceIndex = D.ReadInteger();
  FFlipVideoVertically = D.ReadBoolean();
  FASFReaderUsed = D.ReadBoolean();
  FUseRefClock = D.ReadBoolean();
  FPreferred_AudioStreamIndex = std::max(-1, D.ReadInteger());
  FPreferred_VideoStreamIndex = std::max(-1, D.ReadInteger());
  FPreferred_Source->BinaryReadData(D);
  FPreferred_Splitter->BinaryReadData(D);
  FPreferred_Codec_Video->BinaryReadData(D);
  FPreferred_Codec_Audio->BinaryReadData(D);
  FPreferred_Additional_VideoFilter->BinaryReadData(D);
  int32_t n = 0;
  // The smallest stream block: ID, empty text, flags, three GUIDs, rectangle and the numbers.
  constexpr int32_t MinStreamBytes = 4 + 4 + 2 + 48 + 16 + 8 + 8 + 4 + 8 + 8 + 4 + 4 + 1 + 4;
  // The sum above is 123 bytes, so 1230 bytes left allow at most 10 streams. A count that does not
  // fit ends the read, since the following positions could no longer be relied on.
  if (!MediaTypes_ReadCount(D, MinStreamBytes, n, "stream")) return;
  for (int32_t i = 0; i < n; ++i) {
    auto s = std::make_unique<TQMT_MediaStreamInfos>(i, nullptr);
    s->BinaryReadData(D);
    AddStreamInfos(std::move(s));
  }
  // Evaluated from left to right and stopped at the first failure, because the later lists would
  // start at a wrong position. The stored name and identity are then not read.
  if (!BinaryReadFilters(D, FUsedFilters_Source) || !BinaryReadFilters(D, FUsedFilters_Video) ||
      !BinaryReadFilters(D, FUsedFilters_Audio))
    return;
  // Assigned before SetSourceName, so its identity test compares the file as it is now with the
  // stored state and not with that of the previous source.
  FSourceNameIdentStr = D.ReadString();
  SetSourceName(D.ReadString());
}
