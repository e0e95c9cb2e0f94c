#include "export/Export_AVI10Writer.h"

#include "core/Globale_Definitionen_Log.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr uint32_t AVIF_HASINDEX = 0x10;
constexpr uint32_t AVIF_ISINTERLEAVED = 0x100;
constexpr uint32_t AVIIF_KEYFRAME = 0x10;

void PutU32(QByteArray& B, uint32_t V) {
  char c[4];
  for (int i = 0; i < 4; ++i) c[i] = char((V >> (8 * i)) & 0xFF);
  B.append(c, 4);
}
void PutU16(QByteArray& B, uint16_t V) {
  const char c[2] = {char(V & 0xFF), char(V >> 8)};
  B.append(c, 2);
}
void PutChunk(QByteArray& B, const char* Id, const QByteArray& Body) {
  B.append(Id, 4);
  PutU32(B, uint32_t(Body.size()));
  B.append(Body);
  if (Body.size() & 1) B.append('\0');
}
QByteArray List(const char* Type, const QByteArray& Body) {
  QByteArray b;
  b.append("LIST", 4);
  PutU32(b, uint32_t(Body.size() + 4));
  b.append(Type, 4);
  b.append(Body);
  return b;
}

}  // namespace

void CheckAVIResult(int32_t Result, const QString& Text) {
  if (Result == 0) return;
  const QString num = QString::number(Result) + QStringLiteral(" (0x") +
                      QString::number(uint32_t(Result), 16).toUpper() + QLatin1Char(')');
  const QString msg = Text.isEmpty() ? QStringLiteral("AVI error: ") + num : Text + QLatin1Char(' ') + num;
  throw EAVIError(msg.toStdString());
}

uint32_t AVI10_DIBStride(uint32_t RowBytes) { return (RowBytes + 3u) & ~3u; }

void AVI10_CopyFrameBottomUp(const uint8_t* Src, uint32_t Pitch, uint32_t RowBytes, uint32_t Rows, uint8_t* Dst) {
  const uint32_t stride = AVI10_DIBStride(RowBytes);
  const uint32_t copy = std::min(Pitch, RowBytes);
  for (uint32_t r = 0; r < Rows; ++r) {
    uint8_t* to = Dst + size_t(r) * stride;
    std::memcpy(to, Src + size_t(Rows - 1 - r) * Pitch, copy);
    std::memset(to + copy, 0, stride - copy);
  }
}

TExport_AVI10Writer::~TExport_AVI10Writer() {
  if (FFile.isOpen()) Close();
}

int32_t TExport_AVI10Writer::Open(const QString& FileName) {
  if (FFile.isOpen()) return AVIERR_BADPARAM;
  FFile.setFileName(FileName);
  if (!FFile.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
    LogEntry(QStringLiteral("AVI file %1 cannot be written: %2").arg(FileName, FFile.errorString()));
    return AVIERR_FILEOPEN;
  }
  FStreams.clear();
  FIndex.clear();
  FStarted = FFull = false;
  return AVIERR_OK;
}

int32_t TExport_AVI10Writer::CreateStream(const TAVIStreamInfo& Info) {
  if (!FFile.isOpen() || FStarted || FStreams.size() >= 2 || Info.dwScale == 0 || Info.dwRate == 0)
    return AVIERR_BADPARAM;
  TStream s;
  s.Info = Info;
  s.Compressed = std::any_of(Info.fccHandler, Info.fccHandler + 4, [](char c) { return c != 0; });
  FStreams.push_back(s);
  return int32_t(FStreams.size() - 1);
}

int32_t TExport_AVI10Writer::SetFormat(int32_t Stream, const void* Format, uint32_t Bytes) {
  if (Stream < 0 || size_t(Stream) >= FStreams.size() || !Format || Bytes == 0 || FStarted) return AVIERR_BADPARAM;
  FStreams[size_t(Stream)].Format = QByteArray(static_cast<const char*>(Format), int(Bytes));
  if (std::memcmp(FStreams[size_t(Stream)].Info.fccType, "vids", 4) == 0 && Bytes >= sizeof(TBITMAPINFOHEADER)) {
    TBITMAPINFOHEADER bi;
    std::memcpy(&bi, Format, sizeof bi);
    if (bi.biCompression != 0) FStreams[size_t(Stream)].Compressed = true;
  }
  return AVIERR_OK;
}

QByteArray TExport_AVI10Writer::ChunkId(int32_t Stream, bool Audio, bool Compressed) const {
  QByteArray id = QByteArray::number(Stream).rightJustified(2, '0');
  id += Audio ? "wb" : (Compressed ? "dc" : "db");
  return id;
}

// hdrl as it stands now; the same length at every call, so Close can write it over the first one.
QByteArray TExport_AVI10Writer::HeaderBlock() const {
  const TStream* video = nullptr;
  for (const TStream& s : FStreams)
    if (!video && std::memcmp(s.Info.fccType, "vids", 4) == 0) video = &s;
  QByteArray avih;
  const double fps = video ? double(video->Info.dwRate) / video->Info.dwScale : 0.0;
  PutU32(avih, fps > 0 ? uint32_t(1e6 / fps + 0.5) : 0);
  uint32_t maxBytes = 0, suggested = 0;
  for (const TStream& s : FStreams) {
    suggested = std::max({suggested, s.MaxChunk, s.Info.dwSuggestedBufferSize});
    maxBytes += uint32_t(double(s.MaxChunk) * (std::memcmp(s.Info.fccType, "vids", 4) == 0 ? fps : 1.0));
  }
  PutU32(avih, maxBytes);
  PutU32(avih, 0);
  PutU32(avih, AVIF_HASINDEX | AVIF_ISINTERLEAVED);
  PutU32(avih, video ? uint32_t(video->Chunks) : 0);
  PutU32(avih, 0);
  PutU32(avih, uint32_t(FStreams.size()));
  PutU32(avih, suggested);
  PutU32(avih, video ? uint32_t(video->Info.Width) : 0);
  PutU32(avih, video ? uint32_t(video->Info.Height) : 0);
  for (int i = 0; i < 4; ++i) PutU32(avih, 0);

  QByteArray body;
  PutChunk(body, "avih", avih);
  for (const TStream& s : FStreams) {
    QByteArray strh;
    strh.append(s.Info.fccType, 4);
    strh.append(s.Info.fccHandler, 4);
    PutU32(strh, 0);   // dwFlags
    PutU16(strh, 0);   // wPriority
    PutU16(strh, 0);   // wLanguage
    PutU32(strh, 0);   // dwInitialFrames
    PutU32(strh, s.Info.dwScale);
    PutU32(strh, s.Info.dwRate);
    PutU32(strh, 0);   // dwStart
    PutU32(strh, uint32_t(s.Samples));
    PutU32(strh, std::max(s.Info.dwSuggestedBufferSize, s.MaxChunk));
    PutU32(strh, s.Info.dwQuality);
    PutU32(strh, s.Info.dwSampleSize);
    PutU16(strh, 0);
    PutU16(strh, 0);
    PutU16(strh, uint16_t(s.Info.Width));
    PutU16(strh, uint16_t(s.Info.Height));
    QByteArray strl;
    PutChunk(strl, "strh", strh);
    PutChunk(strl, "strf", s.Format);
    if (!s.Info.Name.isEmpty()) PutChunk(strl, "strn", s.Info.Name.toLatin1() + '\0');
    body.append(List("strl", strl));
  }
  return List("hdrl", body);
}

int32_t TExport_AVI10Writer::WriteChunk(int32_t Stream, const void* Data, uint32_t Bytes, bool KeyFrame) {
  TStream& s = FStreams[size_t(Stream)];
  const bool audio = std::memcmp(s.Info.fccType, "auds", 4) == 0;
  const int64_t padded = int64_t(Bytes) + (Bytes & 1);
  // What Close adds: the index with this entry, its chunk header.
  const int64_t after = FFile.pos() + 8 + padded + 8 + int64_t(FIndex.size() + 1) * 16;
  if (after > FSizeLimit) {
    FFull = true;
    LogEntry(QStringLiteral("AVI file %1 reached its size limit of %2 bytes; it ends here")
                 .arg(FFile.fileName())
                 .arg(FSizeLimit));
    Close();
    return AVIERR_BUFFERTOOSMALL;
  }
  const QByteArray id = ChunkId(Stream, audio, s.Compressed);
  TIndexEntry e{};
  std::memcpy(e.Id, id.constData(), 4);
  e.Flags = KeyFrame ? AVIIF_KEYFRAME : 0;
  e.Offset = uint32_t(FFile.pos() - FMoviStart);
  e.Size = Bytes;
  QByteArray head(id);
  PutU32(head, Bytes);
  if (FFile.write(head) != 8 || (Bytes && FFile.write(static_cast<const char*>(Data), Bytes) != qint64(Bytes)) ||
      ((Bytes & 1) && FFile.write("\0", 1) != 1))
    return AVIERR_FILEWRITE;
  FIndex.push_back(e);
  s.Chunks++;
  s.MaxChunk = std::max(s.MaxChunk, Bytes);
  return AVIERR_OK;
}

// RIFF, hdrl and the 'movi' list's head; the sizes are written at Close.
int32_t TExport_AVI10Writer::WriteHead() {
  const QByteArray hdrl = HeaderBlock();
  QByteArray head("RIFF", 4);
  PutU32(head, 0);
  head.append("AVI ", 4);
  head.append(hdrl);
  head.append("LIST", 4);
  PutU32(head, 0);
  FMoviStart = head.size();
  head.append("movi", 4);
  FHeaderBytes = hdrl.size();
  FStarted = true;
  return FFile.write(head) == head.size() ? AVIERR_OK : AVIERR_FILEWRITE;
}

int32_t TExport_AVI10Writer::Write(int32_t Stream, int64_t Position, const void* Data, uint32_t Bytes,
                                   bool KeyFrame, int64_t* BytesWritten) {
  if (BytesWritten) *BytesWritten = 0;
  if (FFull) return AVIERR_BUFFERTOOSMALL;
  if (!FFile.isOpen() || Stream < 0 || size_t(Stream) >= FStreams.size() || (Bytes && !Data) || Position < 0)
    return AVIERR_BADPARAM;
  if (!FStarted)
    if (const int32_t r = WriteHead(); r != AVIERR_OK) return r;
  TStream& s = FStreams[size_t(Stream)];
  const bool audio = std::memcmp(s.Info.fccType, "auds", 4) == 0;
  // Video positions count frames, one chunk each; skipped ones stay empty so the timing holds.
  // A gap of more than an hour of frames is a wrong position (a time passed as a frame number),
  // which would fill the disk with empty chunks.
  if (!audio && Position - s.Chunks > kMaxFrameGap) return AVIERR_BADPARAM;
  if (!audio)
    while (s.Chunks < Position)
      if (const int32_t r = WriteChunk(Stream, nullptr, 0, false); r != AVIERR_OK) return r;
  if (const int32_t r = WriteChunk(Stream, Data, Bytes, KeyFrame); r != AVIERR_OK) return r;
  s.Samples = audio ? s.Samples + (s.Info.dwSampleSize ? Bytes / s.Info.dwSampleSize : 1) : s.Chunks;
  if (BytesWritten) *BytesWritten = Bytes;
  return AVIERR_OK;
}

int32_t TExport_AVI10Writer::Close() {
  if (!FFile.isOpen()) return AVIERR_BADPARAM;
  int32_t r = AVIERR_OK;
  if (!FStarted) r = WriteHead();  // no chunk yet: still a whole file, with an empty 'movi'
  const int64_t moviEnd = FFile.pos();
  QByteArray idx("idx1", 4);
  PutU32(idx, uint32_t(FIndex.size() * 16));
  for (const TIndexEntry& e : FIndex) {
    idx.append(e.Id, 4);
    PutU32(idx, e.Flags);
    PutU32(idx, e.Offset);
    PutU32(idx, e.Size);
  }
  if (FFile.write(idx) != idx.size()) r = AVIERR_FILEWRITE;
  const int64_t end = FFile.pos();
  QByteArray riffSize, moviSize;
  PutU32(riffSize, uint32_t(end - 8));
  PutU32(moviSize, uint32_t(moviEnd - FMoviStart));
  const QByteArray hdrl = HeaderBlock();
  if (hdrl.size() != FHeaderBytes) r = AVIERR_FILEWRITE;
  if (!FFile.seek(4) || FFile.write(riffSize) != 4 || !FFile.seek(12) || FFile.write(hdrl) != hdrl.size() ||
      !FFile.seek(FMoviStart - 4) || FFile.write(moviSize) != 4)
    r = AVIERR_FILEWRITE;
  FFile.close();
  return r;
}
