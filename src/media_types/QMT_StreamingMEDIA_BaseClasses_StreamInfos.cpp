/*
 * Keeps the description of one media stream and derives picture size, frame rate and audio layout
 * from its media type the first time a getter needs them. CheckStreamInfos does that work: it
 * fills the cached header pointers and the stored values, and most getters call it before they
 * read. The getters hold a recursive mutex while they do so, which is why it must stay recursive.
 * Two save and load pairs, one binary and one with named entries, keep the stored values but not
 * the format block, so after a load the saved values stand in for the inspection.
 */
#include "media_types/QMT_StreamingMEDIA_BaseClasses_StreamInfos.h"

#include "core/Datei_Stream.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

// Copying FType also copies Other's pbFormat, which would dangle once Other is gone. The pointer
// is therefore aimed at this object's own FFormat, which keeps the bytes alive. An empty block
// gives a null pointer and size 0.
TMediaType& TMediaType::operator=(const TMediaType& Other) {
  if (this == &Other) return *this;
  FType = Other.FType;
  FFormat = Other.FFormat;
  FType.pbFormat = FFormat.isEmpty() ? nullptr : reinterpret_cast<const uint8_t*>(FFormat.constData());
  FType.cbFormat = uint32_t(FFormat.size());
  return *this;
}

// The bytes are copied, so the caller may free Data afterwards. A Size of 0 drops the block and
// leaves pbFormat null. FFormat must be replaced first, since the pointer and size are taken from
// it.
void TMediaType::SetFormat(const void* Data, uint32_t Size) {
  FFormat = QByteArray(static_cast<const char*>(Data), qsizetype(Size));
  FType.pbFormat = FFormat.isEmpty() ? nullptr : reinterpret_cast<const uint8_t*>(FFormat.constData());
  FType.cbFormat = uint32_t(FFormat.size());
}

// With a Source its stream ID is taken over too and the StreamID argument is ignored. The cached
// header pointers are not copied, as they belong to the source's media type; the first
// CheckStreamInfos here finds them anew.
TQMT_MediaStreamInfos::TQMT_MediaStreamInfos(int32_t StreamID, const TQMT_MediaStreamInfos* Source) {
  std::scoped_lock l(FAccessCS);
  if (Source) {
    FStoredData = Source->FStoredData;
    FMediaType = Source->FMediaType;
  } else {
    FStoredData.FStreamID = StreamID;
  }
}

// One shared object, built on the first call and owned by this function, so callers must not
// delete it. Neither the video nor the audio flag is set, so CheckStreamInfos has nothing to
// inspect in it.
TQMT_MediaStreamInfos* EmptyMediaStreamInfos() {
  static TQMT_MediaStreamInfos empty(0, nullptr);
  return &empty;
}

bool TQMT_MediaStreamInfos::CheckStreamInfos() {
  std::scoped_lock l(FAccessCS);
  // The mutex lets the same thread in again, so this flag is what stops a nested inspection. The
  // inner call just answers from the pointers known so far.
  if (CheckVideoInfos_Rekursion) return FMediaInfoPointers.FbmiHeader != nullptr;
  CheckVideoInfos_Rekursion = true;
  TQMT_MediaInfoTypePointers& p = FMediaInfoPointers;
  TQMT_MediaStreamDataBlock& d = FStoredData;
  // Inspection runs only while the header for the stream's kind is missing. Once found, later
  // calls skip it; after a failure the next call tries again.
  const bool wanted = (d.FIsVideo && !p.FbmiHeader) || (d.FIsAudio && !p.FWaveFormatEx && !p.FWaveFormatExtensible);
  if (wanted) {
    TQMT_MediaInfoTypePointers found;
    // The result goes to a local first, and the stored values are reset only on success. A type
    // without a format block, as after a load, thus keeps the values read from the file.
    if (MediaType_GetVideoInfo(FMediaType.AMMediaType(), found)) {
      p = found;
      d.FFramerateFPS = 0;
      d.FVideoAspectRatio = 0;
      d.FVideoRect = TRect{};
      d.FAudioChannelCount = d.FAudioBitsPerSample = d.FAudioBytesPerSecond = 0;
      d.FAudioIsFloat = false;
      if (d.FIsVideo) {
        d.FFramerateFPS = double(p.GetVideoFPS());
        if (const TBITMAPINFOHEADER* b = p.FbmiHeader) {
          // A bitmap height is negative for top-down images, so the sign is dropped: 1920 by -1080
          // gives the rectangle 0, 0, 1920, 1080 and a ratio of about 1.78. A height of 0 leaves
          // the ratio at 0 instead of dividing by it.
          const int32_t h = std::abs(b->biHeight);
          d.FVideoRect = TRect{0, 0, b->biWidth, h};
          if (h != 0) d.FVideoAspectRatio = double(b->biWidth) / double(h);
        }
      }
      if (d.FIsAudio) {
        const TWAVEFORMATEX* w = p.FWaveFormatEx;
        if (!w && p.FWaveFormatExtensible) w = &p.FWaveFormatExtensible->Format;
        if (w) {
          // For audio the frame rate field holds the sample rate, for example 48000.
          // AudioSampleRate falls back on it when no wave header is known.
          d.FFramerateFPS = w->nSamplesPerSec;
          d.FAudioChannelCount = w->nChannels;
          d.FAudioBitsPerSample = w->wBitsPerSample;
          d.FAudioIsFloat = w->wFormatTag == 3;
          d.FAudioBytesPerSecond = int32_t(w->nAvgBytesPerSec);
        }
        // An extensible block names its sample kind in the sub-format, not the tag.
        if (const TWAVEFORMATEXTENSIBLE* x = p.FWaveFormatExtensible)
          if (x->Format.wFormatTag == 0xFFFE) d.FAudioIsFloat = x->SubFormat == BaseFormGUID(3);
      }
    }
  }
  CheckVideoInfos_Rekursion = false;
  // Reports the bitmap header only: an audio stream that was inspected successfully still returns
  // false.
  return p.FbmiHeader != nullptr;
}

// The returned copy has its own format block reference, so it stays valid after the lock is
// released and after this object changes.
TMediaType TQMT_MediaStreamInfos::MediaType() {
  std::scoped_lock l(FAccessCS);
  CheckStreamInfos();
  return FMediaType;
}

TGUID TQMT_MediaStreamInfos::StreamType() {
  std::scoped_lock l(FAccessCS);
  CheckStreamInfos();
  return FMediaType.FType.majortype;
}

TGUID TQMT_MediaStreamInfos::StreamSubType() {
  std::scoped_lock l(FAccessCS);
  CheckStreamInfos();
  return FMediaType.FType.subtype;
}

double TQMT_MediaStreamInfos::FramerateFPS() {
  std::scoped_lock l(FAccessCS);
  CheckStreamInfos();
  return FStoredData.FFramerateFPS;
}

double TQMT_MediaStreamInfos::AspectRatio() {
  std::scoped_lock l(FAccessCS);
  CheckStreamInfos();
  return FStoredData.FVideoAspectRatio;
}

// Prefers the live bitmap header; the stored rectangle serves when there is none, as for a stream
// loaded from a file.
TRect TQMT_MediaStreamInfos::VideoRect() {
  std::scoped_lock l(FAccessCS);
  if (CheckStreamInfos()) {
    const TBITMAPINFOHEADER* b = FMediaInfoPointers.FbmiHeader;
    return TRect{0, 0, b->biWidth, std::abs(b->biHeight)};
  }
  return FStoredData.FVideoRect;
}

// The result is in 100 ns units. A video header's own value wins; otherwise it is worked out from
// the frame rate and cut off, so 25 fps gives 400000 and 24 fps gives 416666. Rates of 0.1 or less
// give 0, which also avoids a division by zero.
int64_t TQMT_MediaStreamInfos::AvgTimePerFrame() {
  std::scoped_lock l(FAccessCS);
  CheckStreamInfos();
  if (FMediaInfoPointers.FVideoInfoHeader) return FMediaInfoPointers.FVideoInfoHeader->AvgTimePerFrame;
  if (FMediaInfoPointers.FVideoInfoHeader2) return FMediaInfoPointers.FVideoInfoHeader2->AvgTimePerFrame;
  const double fps = FStoredData.FFramerateFPS;
  return fps > 0.1 ? int64_t(std::trunc(10000000.0 / fps)) : 0;
}

int32_t TQMT_MediaStreamInfos::AudioSampleRate() {
  std::scoped_lock l(FAccessCS);
  if (FMediaInfoPointers.FWaveFormatEx) return int32_t(FMediaInfoPointers.FWaveFormatEx->nSamplesPerSec);
  if (FMediaInfoPointers.FWaveFormatExtensible)
    return int32_t(FMediaInfoPointers.FWaveFormatExtensible->Format.nSamplesPerSec);
  const double r = std::trunc(FStoredData.FFramerateFPS);
  // Converting a double outside the int32 range is undefined, so infinite, NaN or too large values
  // become 0 before the cast is reached.
  return std::isfinite(r) && std::fabs(r) < 2147483647.0 ? int32_t(r) : 0;
}

// Seconds are derived from the whole milliseconds, so finer parts are lost in both: 15005000 units
// give 1500 ms and 1.5 s. Takes no lock itself; LoadData calls it with the lock held.
void TQMT_MediaStreamInfos::SetDuration(int64_t Duration) {
  FStoredData.FDuration = Duration;
  FStoredData.FDurationMS = uint32_t(Duration / 10000);
  FStoredData.FDurationS = double(FStoredData.FDurationMS) / 1000.0;
}

namespace {
void WriteGUID(TQMTFileStream& S, const TGUID& G) { S.WriteBuffer(&G, sizeof(TGUID)); }
TGUID ReadGUID(TQMTFileStream& S) {
  TGUID g{};
  // A short read yields an all-zero GUID rather than a half-filled one.
  if (S.ReadBuffer(&g, sizeof(TGUID)) != sizeof(TGUID)) g = TGUID{};
  return g;
}
}  // namespace

// The fields carry no names or tags, so their order and types are the format: any change here
// needs the same change in BinaryReadData. Of the media type only the three GUIDs are written, not
// the format block.
void TQMT_MediaStreamInfos::BinaryWriteData(TQMTFileStream& S) {
  std::scoped_lock l(FAccessCS);
  const TQMT_MediaStreamDataBlock& d = FStoredData;
  S.WriteInteger(d.FStreamID);
  S.WriteString(d.FStreamDescription);
  S.WriteBoolean(d.FIsVideo);
  S.WriteBoolean(d.FIsAudio);
  WriteGUID(S, FMediaType.FType.majortype);
  WriteGUID(S, FMediaType.FType.subtype);
  WriteGUID(S, FMediaType.FType.formattype);
  // Four plain integers fix the order and the size of 16 bytes, whatever the layout of TRect.
  const int32_t r[4] = {d.FVideoRect.Left, d.FVideoRect.Top, d.FVideoRect.Right, d.FVideoRect.Bottom};
  S.WriteBuffer(r, sizeof(r));
  S.WriteFloat(d.FVideoAspectRatio);
  S.WriteFloat(d.FDurationS);
  S.WriteInteger(int32_t(d.FDurationMS));
  S.WriteInt64(d.FDuration);
  S.WriteFloat(d.FFramerateFPS);
  S.WriteInteger(d.FAudioChannelCount);
  S.WriteInteger(d.FAudioBitsPerSample);
  S.WriteBoolean(d.FAudioIsFloat);
  S.WriteInteger(d.FAudioBytesPerSecond);
}

void TQMT_MediaStreamInfos::BinaryReadData(TQMTFileStream& S) {
  std::scoped_lock l(FAccessCS);
  // The cached pointers were taken from the old media type, which is replaced below, so they are
  // cleared first.
  FMediaInfoPointers = TQMT_MediaInfoTypePointers{};
  TQMT_MediaStreamDataBlock& d = FStoredData;
  d.FStreamID = S.ReadInteger();
  d.FStreamDescription = S.ReadString();
  d.FIsVideo = S.ReadBoolean();
  d.FIsAudio = S.ReadBoolean();
  FMediaType = TMediaType{};
  FMediaType.FType.majortype = ReadGUID(S);
  FMediaType.FType.subtype = ReadGUID(S);
  FMediaType.FType.formattype = ReadGUID(S);
  int32_t r[4] = {};
  if (S.ReadBuffer(r, sizeof(r)) != sizeof(r)) std::memset(r, 0, sizeof(r));
  d.FVideoRect = TRect{r[0], r[1], r[2], r[3]};
  d.FVideoAspectRatio = S.ReadFloat();
  d.FDurationS = S.ReadFloat();
  // Undoes the signed cast made on writing: 3000000000 ms is stored as -1294967296 and comes back
  // unchanged.
  d.FDurationMS = uint32_t(S.ReadInteger());
  d.FDuration = S.ReadInt64();
  d.FFramerateFPS = S.ReadFloat();
  d.FAudioChannelCount = S.ReadInteger();
  d.FAudioBitsPerSample = S.ReadInteger();
  d.FAudioIsFloat = S.ReadBoolean();
  d.FAudioBytesPerSecond = S.ReadInteger();
}

// Entry names are B plus a suffix, and LoadData must use the very same strings, "_IsAdio"
// included; changing one side alone would lose the value. Only the 100 ns duration is written,
// since the other two forms follow from it.
void TQMT_MediaStreamInfos::WriteData(TSectionItemDatei& F, const QString& Sec, const QString& B) {
  std::scoped_lock l(FAccessCS);
  const TQMT_MediaStreamDataBlock& d = FStoredData;
  F.WriteInteger(Sec, B + QStringLiteral("_StreamID"), d.FStreamID);
  F.WriteString(Sec, B + QStringLiteral("_StreamDescription"), d.FStreamDescription);
  F.WriteBoolean(Sec, B + QStringLiteral("_IsVideo"), d.FIsVideo);
  F.WriteBoolean(Sec, B + QStringLiteral("_IsAdio"), d.FIsAudio);
  F.WriteBuffer(Sec, B + QStringLiteral("Majortype"), &FMediaType.FType.majortype, 16);
  F.WriteBuffer(Sec, B + QStringLiteral("Subtype"), &FMediaType.FType.subtype, 16);
  F.WriteBuffer(Sec, B + QStringLiteral("Formattype"), &FMediaType.FType.formattype, 16);
  const int32_t r[4] = {d.FVideoRect.Left, d.FVideoRect.Top, d.FVideoRect.Right, d.FVideoRect.Bottom};
  F.WriteBuffer(Sec, B + QStringLiteral("VideoRect"), r, 16);
  F.WriteFloat(Sec, B + QStringLiteral("VideoAspectRatio"), d.FVideoAspectRatio);
  F.WriteInteger(Sec, B + QStringLiteral("Duration"), d.FDuration);
  F.WriteFloat(Sec, B + QStringLiteral("FramerateFPS"), d.FFramerateFPS);
  F.WriteInteger(Sec, B + QStringLiteral("AudioChannelCount"), d.FAudioChannelCount);
  F.WriteInteger(Sec, B + QStringLiteral("AudioBitsPerSample"), d.FAudioBitsPerSample);
  F.WriteBoolean(Sec, B + QStringLiteral("AudioIsFloat"), d.FAudioIsFloat);
  F.WriteInteger(Sec, B + QStringLiteral("AudioBytesPerSecond"), d.FAudioBytesPerSecond);
}

void TQMT_MediaStreamInfos::LoadData(TSectionItemDatei& F, const QString& Sec, const QString& B) {
  std::scoped_lock l(FAccessCS);
  FMediaInfoPointers = TQMT_MediaInfoTypePointers{};
  TQMT_MediaStreamDataBlock& d = FStoredData;
  d.FStreamID = int32_t(F.ReadInteger(Sec, B + QStringLiteral("_StreamID"), d.FStreamID));
  d.FStreamDescription = F.ReadString(Sec, B + QStringLiteral("_StreamDescription"), d.FStreamDescription);
  d.FIsVideo = F.ReadBoolean(Sec, B + QStringLiteral("_IsVideo"), d.FIsVideo);
  d.FIsAudio = F.ReadBoolean(Sec, B + QStringLiteral("_IsAdio"), d.FIsAudio);
  // A loaded type carries no format block.
  FMediaType.SetFormat(nullptr, 0);
  F.ReadBuffer(Sec, B + QStringLiteral("Majortype"), &FMediaType.FType.majortype, 16);
  F.ReadBuffer(Sec, B + QStringLiteral("Subtype"), &FMediaType.FType.subtype, 16);
  F.ReadBuffer(Sec, B + QStringLiteral("Formattype"), &FMediaType.FType.formattype, 16);
  // Starts from the present rectangle, so whatever ReadBuffer does not fill keeps its old value.
  int32_t r[4] = {d.FVideoRect.Left, d.FVideoRect.Top, d.FVideoRect.Right, d.FVideoRect.Bottom};
  F.ReadBuffer(Sec, B + QStringLiteral("VideoRect"), r, 16);
  d.FVideoRect = TRect{r[0], r[1], r[2], r[3]};
  d.FVideoAspectRatio = F.ReadFloat(Sec, B + QStringLiteral("VideoAspectRatio"), d.FVideoAspectRatio);
  // Goes through SetDuration so that milliseconds and seconds match the loaded value.
  SetDuration(F.ReadInteger(Sec, B + QStringLiteral("Duration"), d.FDuration));
  d.FFramerateFPS = F.ReadFloat(Sec, B + QStringLiteral("FramerateFPS"), d.FFramerateFPS);
  d.FAudioChannelCount = int32_t(F.ReadInteger(Sec, B + QStringLiteral("AudioChannelCount"), d.FAudioChannelCount));
  d.FAudioBitsPerSample =
      int32_t(F.ReadInteger(Sec, B + QStringLiteral("AudioBitsPerSample"), d.FAudioBitsPerSample));
  d.FAudioIsFloat = F.ReadBoolean(Sec, B + QStringLiteral("AudioIsFloat"), d.FAudioIsFloat);
  d.FAudioBytesPerSecond =
      int32_t(F.ReadInteger(Sec, B + QStringLiteral("AudioBytesPerSecond"), d.FAudioBytesPerSecond));
}
