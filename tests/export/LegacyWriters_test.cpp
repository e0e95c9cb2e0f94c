// The older export's writers must leave files ordinary players read: the WAV header must describe
// exactly the bytes that reached the file (a refused or oversized block wrapped the sizes before),
// the AVI (1.0) file must hold its frames from 0 with rows padded to 4 bytes and a whole index even
// when it stops at its size limit, and the push source must stamp rising times and hand rows on
// in order, cut to the frame's width.

#include "ExportMedia.h"
#include "common/LogCapture.h"

#include "export/Export_AVI10Output.h"
#include "export/Export_AVI10Writer.h"
#include "export/QMT_DS_WaveDestFilter.h"
#include "export/QMT_DSlumaVISOStreamingSource.h"

#include <gtest/gtest.h>

#include <gst/app/gstappsink.h>
#include <gst/audio/audio.h>

#include <QFile>
#include <QTemporaryDir>

#include <cstring>
#include <map>
#include <array>
#include <atomic>
#include <functional>
#include <thread>
#include <vector>

namespace {

// Reads a little-endian 32-bit field, taking the highest byte first so each step shifts the
// earlier ones up: bytes 64 00 00 00 give 100. It does no bounds check, so the caller must know
// that At + 3 lies inside B.
uint32_t U32(const QByteArray& B, qsizetype At) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | uint8_t(B[At + i]);
  return v;
}

// A file that can't be opened gives an empty array, so the failure shows up in the caller's size
// check or as Ok == false from ParseAvi.
QByteArray ReadAll(const QString& File) {
  QFile f(File);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Builds 16-bit stereo for the callers here: 2 channels at 48000 Hz give a block align of 4 and
// 192000 bytes per second. The mask 3 is front left plus front right, so it suits two channels
// only.
TWAVEFORMATEXTENSIBLE Format(uint16_t Channels, uint32_t Rate, uint16_t Bits, bool Extensible) {
  TWAVEFORMATEXTENSIBLE f{};
  f.Format.wFormatTag = Extensible ? 0xFFFE : 1;
  f.Format.nChannels = Channels;
  f.Format.nSamplesPerSec = Rate;
  f.Format.wBitsPerSample = Bits;
  f.Format.nBlockAlign = uint16_t(Channels * Bits / 8);
  f.Format.nAvgBytesPerSec = Rate * f.Format.nBlockAlign;
  // cbSize counts the bytes after the 18-byte base structure, so 22 makes the 40-byte extensible
  // form. The extra fields below are filled in both forms; the tag and cbSize say whether they
  // count.
  f.Format.cbSize = Extensible ? 22 : 0;
  f.wValidBitsPerSample = Bits;
  f.dwChannelMask = 3;
  f.SubFormat = KSDATAFORMAT_SUBTYPE_PCM;
  return f;
}

// --- Wave destination -------------------------------------------------------------------------

struct TWavCase {
  const char* Name;
  TQMT_DS_DestFilterMode Mode;
  uint32_t cbFormat;        // 18 plain, 40 extensible
  std::vector<int> Blocks;  // bytes per block
  int64_t Limit;            // 0: the real one
  int64_t WantData;         // bytes counted
  // Lets GoogleTest print a failing case by name instead of dumping the struct's bytes.
  friend void PrintTo(const TWavCase& c, std::ostream* os) { *os << c.Name; }
};

class WaveDestination : public testing::TestWithParam<TWavCase> {
 protected:
  QTemporaryDir FDir;
};

// The expected file is built from the blocks that Receive accepted, then compared with the header
// fields and the bytes on disk. A refused block must leave no trace in either.
TEST_P(WaveDestination, HeaderDescribesTheBytesWritten) {
  const TWavCase& c = GetParam();
  const QString file = FDir.filePath(QStringLiteral("out.wav"));
  const TWAVEFORMATEXTENSIBLE fmt = Format(2, 48000, 16, c.cbFormat == 40);
  TQMT_DS_DestFilter d;
  d.FilterMode = c.Mode;
  d.SetInputFormat(&fmt, c.cbFormat);
  if (c.Limit) d.SetSizeLimit(c.Limit);
  ASSERT_EQ(d.SetFileName(file), S_OK);
  ASSERT_EQ(d.StartStreaming(), S_OK);
  QByteArray want;
  // The counter runs on across blocks and wraps at 256, so the second 400-byte block starts with
  // 145, not 1. A repeated or swapped block would therefore not match.
  uint8_t next = 1;
  for (int n : c.Blocks) {
    std::vector<uint8_t> b(static_cast<size_t>(n));
    for (auto& x : b) x = next++;
    const HRESULT hr = d.Receive(b.data(), b.size());
    // With the limit at 500 the first block ends at 446 and the second would end at 846, so it is
    // refused. The last 10 bytes would fit again, yet WantData stays 400: after one refusal the
    // later block must be refused too.
    if (SUCCEEDED(hr)) want.append(reinterpret_cast<const char*>(b.data()), n);
    else EXPECT_EQ(hr, QMT_E_FILE_SIZE_LIMIT);
  }
  EXPECT_EQ(d.StopStreaming(), S_OK);
  EXPECT_EQ(d.WavData(), c.WantData);
  // The filter's own count and the sum of accepted blocks must both equal the table's number, so
  // neither can hide an error in the other.
  ASSERT_EQ(want.size(), c.WantData);

  const QByteArray f = ReadAll(file);
  if (c.Mode == TQMT_DS_DestFilterMode::fmMP3) {
    EXPECT_EQ(f, want);  // first block at offset 0, no header
    return;
  }
  // "RIFF", its size, "WAVE", "fmt " and the format size take 20 bytes, "data" and its size 8
  // more. With an 18-byte format the samples start at 46, with 40 at 68.
  const qsizetype header = c.cbFormat + 28;
  ASSERT_EQ(f.size(), header + c.WantData);
  EXPECT_EQ(f.left(4), "RIFF");
  // The RIFF size leaves out the 8 bytes of its own id and size: 800 data bytes make an 846-byte
  // file and a size of 838.
  EXPECT_EQ(U32(f, 4), uint32_t(c.WantData + c.cbFormat + 20));
  EXPECT_EQ(f.mid(8, 8), "WAVEfmt ");
  EXPECT_EQ(U32(f, 16), c.cbFormat);
  // The format block must reach the file byte for byte, cut to cbFormat, so the plain form carries
  // none of the extensible fields.
  EXPECT_EQ(f.mid(20, c.cbFormat), QByteArray(reinterpret_cast<const char*>(&fmt), c.cbFormat));
  EXPECT_EQ(f.mid(20 + c.cbFormat, 4), "data");
  EXPECT_EQ(U32(f, 24 + c.cbFormat), uint32_t(c.WantData));
  EXPECT_EQ(f.mid(header), want);
}

INSTANTIATE_TEST_SUITE_P(
    Forms, WaveDestination,
    testing::Values(TWavCase{"Plain46ByteHeader", TQMT_DS_DestFilterMode::fmWAV, 18, {400, 400}, 0, 800},
                    TWavCase{"EmptyStreamStillHasHeader", TQMT_DS_DestFilterMode::fmWAV, 18, {}, 0, 0},
                    TWavCase{"Extensible68ByteHeader", TQMT_DS_DestFilterMode::fmWAV, 40, {100}, 0, 100},
                    TWavCase{"Mp3NoHeader", TQMT_DS_DestFilterMode::fmMP3, 18, {300, 7}, 0, 307},
                    // 46 + 400 fit in 500; the second block does not and does not count.
                    TWavCase{"StopsBeforeTheLimit", TQMT_DS_DestFilterMode::fmWAV, 18, {400, 400, 10}, 500, 400}),
    [](const testing::TestParamInfo<TWavCase>& i) { return std::string(i.param.Name); });

// --- AVI (1.0) --------------------------------------------------------------------------------

struct TChunk {
  QByteArray Id;
  qsizetype At;  // offset of the id
  // Payload length as stored, without the pad byte that follows an odd size. The payload itself
  // starts at At + 8.
  uint32_t Size;
};
struct TAviFile {
  // Stays false unless the outer size matches the file and the whole tree was walked, so check it
  // before using the other fields.
  bool Ok = false;
  // Both lists are in file order, so index 0 is the first stream created and index 1 the second.
  std::vector<QByteArray> Strh, Strf;
  // The tests take index offsets as counted from here, so the first chunk after the type has
  // offset 4.
  qsizetype MoviAt = 0;  // offset of "movi"
  std::vector<TChunk> Movi;
  std::vector<std::array<uint32_t, 4>> Idx;  // id, flags, offset, size
  uint32_t TotalFrames = 0;
};

// A small reader of the RIFF tree, enough to check the writer.
TAviFile ParseAvi(const QByteArray& F) {
  // The outer size must be the file length less 8. A file whose sizes were not filled in at the
  // end is rejected here, before any chunk is looked at.
  TAviFile a;
  if (F.size() < 12 || F.left(4) != "RIFF" || F.mid(8, 4) != "AVI " || U32(F, 4) != uint32_t(F.size() - 8)) return a;
  // A std::function is needed because the lambda calls itself for nested lists; at and end bound
  // the children of one list.
  std::function<bool(qsizetype, qsizetype)> walk = [&](qsizetype at, qsizetype end) {
    while (at + 8 <= end) {
      const QByteArray id = F.mid(at, 4);
      const uint32_t size = U32(F, at + 4);
      // A chunk that claims to reach beyond its parent fails the whole parse, so a cut file isn't
      // taken for a short one.
      if (at + 8 + qsizetype(size) > end) return false;
      if (id == "LIST") {
        const QByteArray type = F.mid(at + 8, 4);
        if (type == "movi") {
          a.MoviAt = at + 8;
          // The chunks are read as one flat row, without going down into nested lists. Children
          // start at 12: 8 bytes of list header plus the 4-byte type.
          for (qsizetype c = at + 12; c + 8 <= at + 8 + size;) {
            const uint32_t s = U32(F, c + 4);
            a.Movi.push_back({F.mid(c, 4), c, s});
            // RIFF chunks start on even offsets, so an odd size is followed by one pad byte that
            // the size doesn't count: 307 bytes of payload take 8 + 307 + 1 = 316.
            c += 8 + s + (s & 1);
          }
        } else if (!walk(at + 12, at + 8 + size)) {
          return false;
        }
      } else if (id == "avih") {
        // dwTotalFrames is the fifth 32-bit field of the main header, hence 16 bytes into the
        // payload.
        a.TotalFrames = U32(F, at + 8 + 16);
      } else if (id == "strh") {
        a.Strh.push_back(F.mid(at + 8, size));
      } else if (id == "strf") {
        a.Strf.push_back(F.mid(at + 8, size));
      } else if (id == "idx1") {
        // Each index entry is four 32-bit values, 16 bytes; an incomplete one at the end is not
        // read.
        for (qsizetype e = at + 8; e + 16 <= at + 8 + size; e += 16)
          a.Idx.push_back({U32(F, e), U32(F, e + 4), U32(F, e + 8), U32(F, e + 12)});
      }
      at += 8 + size + (size & 1);
    }
    return true;
  };
  a.Ok = walk(12, F.size());
  return a;
}

// Top row first, red in the top half and blue below; 24-bit BGR, rows packed (Width x 3).
std::vector<uint8_t> TopDownFrame(int W, int H, int Bpp) {
  // Rows follow each other without padding, even where a DIB would need it: 33 pixels of 3 bytes
  // make 99 bytes here. Tests that write DIBs directly must pad and flip the frame first.
  std::vector<uint8_t> f(size_t(W) * H * Bpp);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      uint8_t* p = &f[(size_t(y) * W + x) * Bpp];
      p[0] = y < H / 2 ? 0 : 255;  // B
      p[1] = 0;
      p[2] = y < H / 2 ? 255 : 0;  // R
      if (Bpp == 4) p[3] = 255;
    }
  return f;
}

struct TAviCase {
  const char* Name;
  int Width, Height, Bpp;
  double Fps;
  // Frames per second times the scale of 100, so 29.97 is stored as 2997.
  uint32_t WantRate;
  friend void PrintTo(const TAviCase& c, std::ostream* os) { *os << c.Name; }
};

class Avi10File : public testing::TestWithParam<TAviCase> {
 protected:
  QTemporaryDir FDir;
};

TEST_P(Avi10File, HoldsEveryFrameFromZeroAndTheChosenAudio) {
  const TAviCase& c = GetParam();
  const QString file = FDir.filePath(QStringLiteral("out.avi"));
  // A DIB row is rounded up to a multiple of 4: 33 x 3 = 99 bytes become 100, and 24 rows 2400. At
  // 64 x 4 = 256 nothing is added.
  const uint32_t rowBytes = uint32_t(c.Width * c.Bpp), stride = AVI10_DIBStride(rowBytes);
  const uint32_t frameBytes = stride * uint32_t(c.Height);
  const TWAVEFORMATEXTENSIBLE pcm = Format(2, exporttest::kRate, 16, false);
  constexpr int kFrames = 51;
  {
    TExport_AVI10Writer w;
    ASSERT_EQ(w.Open(file), AVIERR_OK);
    TAVIStreamInfo v;
    std::memcpy(v.fccType, "vids", 4);
    v.dwScale = 100;
    // Adding 0.5 rounds to nearest; a product a hair below 2997 would otherwise be cut to 2996.
    v.dwRate = uint32_t(c.Fps * 100 + 0.5);
    v.dwSuggestedBufferSize = frameBytes;
    v.Width = int16_t(c.Width);
    v.Height = int16_t(c.Height);
    v.Name = QStringLiteral("Video data");
    // CreateStream returns the stream's number, counted from 0. SetFormat and Write take that
    // number, so the order of creation decides that video is 0 and audio 1.
    ASSERT_EQ(w.CreateStream(v), 0);
    TBITMAPINFOHEADER bi{};
    bi.biSize = 40;
    bi.biWidth = c.Width;
    // A positive height means the rows are stored bottom-up, which is why every frame goes through
    // AVI10_CopyFrameBottomUp.
    bi.biHeight = c.Height;
    bi.biPlanes = 1;
    bi.biBitCount = uint16_t(c.Bpp * 8);
    bi.biSizeImage = frameBytes;
    ASSERT_EQ(w.SetFormat(0, &bi, sizeof bi), AVIERR_OK);
    TAVIStreamInfo a;
    std::memcpy(a.fccType, "auds", 4);
    // For PCM, rate over scale must give sample frames per second: bytes per second divided by the
    // block align. A non-zero dwSampleSize marks samples of fixed size.
    a.dwScale = pcm.Format.nBlockAlign;
    a.dwRate = pcm.Format.nAvgBytesPerSec;
    a.dwSampleSize = pcm.Format.nBlockAlign;
    a.Name = QStringLiteral("Audio data");
    ASSERT_EQ(w.CreateStream(a), 1);
    ASSERT_EQ(w.SetFormat(1, &pcm, 18), AVIERR_OK);

    const std::vector<uint8_t> src = TopDownFrame(c.Width, c.Height, c.Bpp);
    std::vector<uint8_t> dib(frameBytes);
    // One block is 1/25 s of sound whatever the case's frame rate, so 51 blocks last 2.04 s even
    // where the video runs at 29.97 and lasts about 1.70 s.
    const int blockFrames = exporttest::kRate / 25;
    for (int i = 0; i < kFrames; ++i) {
      AVI10_CopyFrameBottomUp(src.data(), rowBytes, rowBytes, uint32_t(c.Height), dib.data());
      ASSERT_EQ(w.Write(0, i, dib.data(), frameBytes), AVIERR_OK);
      // The tone starts at the running sample position, so it goes on across block borders instead
      // of restarting with each block.
      const std::vector<uint8_t> tone = exporttest::MakeTone(blockFrames, int64_t(i) * blockFrames);
      ASSERT_EQ(w.Write(1, i, tone.data(), uint32_t(tone.size())), AVIERR_OK);
    }
    // Closed explicitly so that its result can be checked; the file is read only after this.
    ASSERT_EQ(w.Close(), AVIERR_OK);
  }
  const QByteArray f = ReadAll(file);
  const TAviFile avi = ParseAvi(f);
  ASSERT_TRUE(avi.Ok);
  ASSERT_EQ(avi.Strh.size(), 2u);
  EXPECT_EQ(avi.Strh[0].left(4), "vids");
  // Offsets in the stream header: 20 is the scale, 24 the rate and 32 the length in units of that
  // stream, here frames.
  EXPECT_EQ(U32(avi.Strh[0], 20), 100u);       // dwScale
  EXPECT_EQ(U32(avi.Strh[0], 24), c.WantRate);  // dwRate
  EXPECT_EQ(U32(avi.Strh[0], 32), uint32_t(kFrames));
  EXPECT_EQ(U32(avi.Strf[0], 20), frameBytes);  // biSizeImage
  EXPECT_EQ(avi.Strh[1].left(4), "auds");
  EXPECT_EQ(U32(avi.Strh[1], 20), pcm.Format.nBlockAlign);
  EXPECT_EQ(U32(avi.Strh[1], 24), pcm.Format.nAvgBytesPerSec);
  EXPECT_EQ(avi.Strf[1], QByteArray(reinterpret_cast<const char*>(&pcm), 18));
  EXPECT_EQ(avi.TotalFrames, uint32_t(kFrames));
  int video = 0;
  for (const TChunk& ch : avi.Movi)
    if (ch.Id == "00db") {
      ++video;
      EXPECT_EQ(ch.Size, frameBytes);
    }
  EXPECT_EQ(video, kFrames);
  // One index entry per chunk, audio included, in the same order; the loop below pairs them by
  // position.
  ASSERT_EQ(avi.Idx.size(), avi.Movi.size());
  for (size_t i = 0; i < avi.Idx.size(); ++i) {
    EXPECT_EQ(avi.Idx[i][1], 0x10u);  // AVIIF_KEYFRAME
    // The offset must lead to the chunk's id, not to its payload.
    EXPECT_EQ(avi.MoviAt + qsizetype(avi.Idx[i][2]), avi.Movi[i].At);
  }
  // The first frame's top row (the DIB's last) is red.
  const TChunk& first = avi.Movi.front();
  // Video is written before audio, so the first chunk is frame 0. Skip its 8-byte header and all
  // but the last stored row: for the 24-bit case that is 100 x 23 = 2300 bytes.
  const uint8_t* top = reinterpret_cast<const uint8_t*>(f.constData()) + first.At + 8 + size_t(stride) * (c.Height - 1);
  EXPECT_EQ(top[2], 255);
  EXPECT_EQ(top[0], 0);

  const exporttest::TReadBack r = exporttest::ReadBack(file, true);
  EXPECT_EQ(r.Frames, kFrames);
  EXPECT_EQ(r.VideoWidth, c.Width);
  exporttest::ExpectRedAboveBlue(r);
  EXPECT_NEAR(r.AudioSeconds, kFrames / 25.0, 0.05);
}

INSTANTIATE_TEST_SUITE_P(Sizes, Avi10File,
                         testing::Values(TAviCase{"Bgra25", 64, 48, 4, 25.0, 2500},
                                         TAviCase{"Rows24BitPadded", 33, 24, 3, 29.97, 2997}),
                         [](const testing::TestParamInfo<TAviCase>& i) { return std::string(i.param.Name); });

TEST(Avi10Limit, StopsBeforeTheLimitWithAWholeIndex) {
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("full.avi"));
  TExport_AVI10Writer w;
  // Set before Open, so the limit holds for the headers as well as for the frames.
  w.SetSizeLimit(4096);
  ASSERT_EQ(w.Open(file), AVIERR_OK);
  TAVIStreamInfo v;
  std::memcpy(v.fccType, "vids", 4);
  v.dwScale = 100;
  v.dwRate = 2500;
  ASSERT_EQ(w.CreateStream(v), 0);
  // An 8 x 8 image at 32 bits, uncompressed, so each frame is 8 x 8 x 4 = 256 bytes and needs no
  // row padding.
  TBITMAPINFOHEADER bi{40, 8, 8, 1, 32, 0, 256, 0, 0, 0, 0};
  ASSERT_EQ(w.SetFormat(0, &bi, sizeof bi), AVIERR_OK);
  std::vector<uint8_t> frame(256, 7);
  int written = 0;
  int32_t r = AVIERR_OK;
  // Stops at the first result that isn't OK and keeps it in r. A frame costs 256 bytes, 8 of chunk
  // header and 16 of index, 280 in all, so 15 can't fit in 4096 and the loop ends well before 100.
  for (int i = 0; i < 100 && r == AVIERR_OK; ++i)
    if ((r = w.Write(0, i, frame.data(), 256)) == AVIERR_OK) ++written;
  EXPECT_EQ(r, AVIERR_BUFFERTOOSMALL);
  EXPECT_TRUE(w.ReachedLimit());
  // No Close is called here: the write that hits the limit must itself finish the file, index and
  // sizes included.
  EXPECT_FALSE(w.IsOpen());
  const QByteArray f = ReadAll(file);
  EXPECT_LE(f.size(), 4096);
  const TAviFile avi = ParseAvi(f);
  ASSERT_TRUE(avi.Ok);
  // Only a loose lower bound, since the exact number depends on how much room the headers take.
  EXPECT_GT(written, 5);
  EXPECT_EQ(avi.Idx.size(), size_t(written));
  EXPECT_EQ(avi.TotalFrames, uint32_t(written));
}

// Guards against a time passed as a frame number: the gap would be filled with millions of
// empty chunks.
TEST(Avi10Limit, AFarPositionIsRefusedAndWritesNothing) {
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("gap.avi"));
  TExport_AVI10Writer w;
  ASSERT_EQ(w.Open(file), AVIERR_OK);
  TAVIStreamInfo v;
  std::memcpy(v.fccType, "vids", 4);
  v.dwScale = 100;
  v.dwRate = 2500;
  ASSERT_EQ(w.CreateStream(v), 0);
  TBITMAPINFOHEADER bi{40, 8, 8, 1, 32, 0, 256, 0, 0, 0, 0};
  ASSERT_EQ(w.SetFormat(0, &bi, sizeof bi), AVIERR_OK);
  std::vector<uint8_t> frame(256, 7);
  ASSERT_EQ(w.Write(0, 0, frame.data(), 256), AVIERR_OK);
  // The refusal must leave the stream usable: the next write, to position 3, has to succeed.
  EXPECT_EQ(w.Write(0, 20'000'000, frame.data(), 256), AVIERR_BADPARAM);
  EXPECT_EQ(w.Write(0, 3, frame.data(), 256), AVIERR_OK) << "a short gap is filled";
  EXPECT_EQ(w.Close(), AVIERR_OK);
  const TAviFile avi = ParseAvi(ReadAll(file));
  ASSERT_TRUE(avi.Ok);
  // Frame 0, the filled positions 1 and 2, and frame 3. The refused position adds nothing.
  EXPECT_EQ(avi.TotalFrames, 4u);
}

TEST(Avi10Errors, CheckTextsNameTheResult) {
  try {
    // The text shows the same code twice, as a signed decimal and as unsigned hex: 0x80044066 is
    // -2147205018 in 32 bits.
    CheckAVIResult(int32_t(0x80044066), QStringLiteral("AVIFileOpen failed"));
    FAIL();
  } catch (const EAVIError& e) {
    EXPECT_STREQ(e.what(), "AVIFileOpen failed -2147205018 (0x80044066)");
  }
  try {
    // A positive code throws as well, not only those with the sign bit set, and a missing text is
    // replaced by "AVI error:".
    CheckAVIResult(5, QString());
    FAIL();
  } catch (const EAVIError& e) {
    EXPECT_STREQ(e.what(), "AVI error: 5 (0x5)");
  }
  EXPECT_NO_THROW(CheckAVIResult(0, QStringLiteral("x")));
}

// --- Push source ------------------------------------------------------------------------------

// The source's pin into an appsink on a running pipeline; samples are pulled by the test.
class PushSource : public testing::Test {
 protected:
  void Start(bool Video) {
    // gst_pipeline_new returns a floating reference, which has to be sunk. The pads and the
    // element fetched below come as full references, so those are adopted.
    FPipe = gstown::TElement(gstown::Sink, gst_pipeline_new("push-test"));
    FSink = gst_element_factory_make("appsink", nullptr);
    // Without sync the sink hands over each sample as it arrives instead of holding it until its
    // clock time.
    g_object_set(FSink, "sync", FALSE, nullptr);
    gst_bin_add_many(GST_BIN(FPipe.get()), FSrc.Bin(), FSink, nullptr);
    const gstown::TPad out(gstown::Adopt, gst_element_get_static_pad(FSrc.Bin(), Video ? "Out0" : "Out1"));
    const gstown::TPad in(gstown::Adopt, gst_element_get_static_pad(FSink, "sink"));
    ASSERT_EQ(gst_pad_link(out.get(), in.get()), GST_PAD_LINK_OK);
    // The unused pin's appsrc would post not-linked; drop it.
    const gstown::TElement other(gstown::Adopt, gst_bin_get_by_name(GST_BIN(FSrc.Bin()), Video ? "Out1" : "Out0"));
    gst_bin_remove(GST_BIN(FSrc.Bin()), other.get());
    FSrc.Run();
    gst_element_set_state(FPipe.get(), GST_STATE_PLAYING);
  }
  gstown::TSample Pull() {
    // Waits up to 10 seconds and gives an empty sample on timeout or end of stream, so callers
    // must test it.
    return gstown::TSample(gstown::Adopt, gst_app_sink_try_pull_sample(GST_APP_SINK(FSink), 10 * GST_SECOND));
  }
  void TearDown() override {
    // Stop comes first, then the pipeline goes to NULL before its last reference is dropped, as
    // GStreamer demands of elements being disposed of. FPipe is empty if Start was not called.
    FSrc.Stop();
    if (FPipe) gst_element_set_state(FPipe.get(), GST_STATE_NULL);
    FPipe.reset();
  }
  TQMT_lumaVISOStreamingSourceFilter FSrc;
  gstown::TElement FPipe;
  GstElement* FSink = nullptr;  // held by FPipe
};

TEST_F(PushSource, StartsRiseByOneMsAndRowsArriveTopDownCut) {
  // 64 bytes of pixels and 64 of padding per row, so a row is 128 bytes going in and must be 64
  // coming out.
  constexpr int W = 16, H = 8, Stride = 4 * W + 64;
  FSrc.SetVideoSourceFormat(kD3DFMT_A8R8G8B8);
  FSrc.SetVideoRect(TRECT32{0, 0, W, H});
  // Times are in units of 100 ns: 400000 is 40 ms, or 25 frames per second.
  FSrc.VideoPin().SetAvgTimePerFrame(400000);
  Start(true);
  std::vector<uint8_t> frame(size_t(Stride) * H, 0xEE);  // the padding must not arrive
  // Row y is filled with y + 1, so values 1 to 8 tell the rows apart and none equals the padding's
  // 0xEE.
  for (int y = 0; y < H; ++y) std::memset(&frame[size_t(y) * Stride], y + 1, 4 * W);
  struct TTimes { int64_t Start, End, WantPts, WantDuration; };
  // The second frame repeats start 0, so it moves to 10000 (1 ms after the first) and keeps its
  // end, leaving 390000. The third has equal start and end and gets the shortest duration, 10000.
  const TTimes times[] = {{0, 400000, 0, 400000}, {0, 400000, 10000, 390000}, {800000, 800000, 800000, 10000}};
  for (const TTimes& t : times) {
    ASSERT_EQ(FSrc.DeliverNewData(frame.data(), int32_t(frame.size()), Stride, true, t.Start, t.End), S_OK);
    const gstown::TSample s = Pull();
    ASSERT_TRUE(s);
    GstBuffer* b = gst_sample_get_buffer(s.get());
    // GStreamer counts in nanoseconds, hence the factor 100.
    EXPECT_EQ(GST_BUFFER_PTS(b), GstClockTime(t.WantPts) * 100);
    EXPECT_EQ(GST_BUFFER_DURATION(b), GstClockTime(t.WantDuration) * 100);
    const gstown::TBufferMap m(b, GST_MAP_READ);
    ASSERT_TRUE(m);
    ASSERT_EQ(m.size(), size_t(4 * W * H));
    // Looks at the last byte of each row, where a wrong row length or leftover padding would show
    // first.
    for (int y = 0; y < H; ++y) EXPECT_EQ(m.data()[size_t(y) * 4 * W + 4 * W - 1], y + 1) << "row " << y;
  }
}

struct TAudioCase {
  const char* Name;
  uint32_t Rate;
  uint16_t WantTag, WantCbSize;
  friend void PrintTo(const TAudioCase& c, std::ostream* os) { *os << c.Name; }
};
class PushSourceAudio : public testing::TestWithParam<TAudioCase> {};

TEST_P(PushSourceAudio, ExtensibleBecomesPcmOnlyWhereItFits) {
  const TAudioCase& c = GetParam();
  TQMT_lumaVISOStreamingSourceFilter src;
  // The extensible form goes in for both rates. At 44100 it must come back as plain PCM with
  // cbSize 0, at 48000 unchanged; the offered caps must describe the same 16-bit sound either way.
  src.SetAudioFormat(Format(2, c.Rate, 16, true));
  EXPECT_EQ(src.AudioFormat().Format.wFormatTag, c.WantTag);
  EXPECT_EQ(src.AudioFormat().Format.cbSize, c.WantCbSize);
  const gstown::TCaps caps = src.AudioPin().OfferedCaps();
  ASSERT_TRUE(caps);
  GstAudioInfo info;
  ASSERT_TRUE(gst_audio_info_from_caps(&info, caps.get()));
  EXPECT_EQ(GST_AUDIO_INFO_RATE(&info), int(c.Rate));
  EXPECT_EQ(GST_AUDIO_INFO_FORMAT(&info), GST_AUDIO_FORMAT_S16LE);
}

INSTANTIATE_TEST_SUITE_P(Rates, PushSourceAudio,
                         testing::Values(TAudioCase{"At44100Pcm", 44100, 1, 0},
                                         TAudioCase{"At48000StaysExtensible", 48000, 0xFFFE, 22}),
                         [](const testing::TestParamInfo<TAudioCase>& i) { return std::string(i.param.Name); });

TEST(PushSourceHandshake, RefusalsComeAtOnceOrAfterTheDeadline) {
  TQMT_lumaVISOStreamingSourceFilter src;
  src.SetAudioFormat(Format(2, 48000, 16, false));
  src.Run();
  uint8_t block[64] = {};
  // An empty block and a null pointer are refused before any waiting, so these calls return at
  // once though nothing asks for data.
  EXPECT_EQ(src.DeliverNewData(block, 0, 0, false, 0, 100), E_INVALIDARG);
  EXPECT_EQ(src.DeliverNewData(nullptr, 64, 0, false, 0, 100), E_INVALIDARG);
  // No chain asks for data: the (driven) deadline passes, and the block goes nowhere: no stale
  // request takes it and nothing is queued downstream.
  {
    lvtest::TLogCapture log;
    src.SetDeliverTimeoutMS(0);
    EXPECT_EQ(src.DeliverNewData(block, 64, 0, false, 0, 100), E_PENDING);
    EXPECT_TRUE(log.Has(QStringLiteral("Export source: audio stream asked for no data within 0 ms; nothing delivered")))
        << log.Texts().join('|').toStdString();
    // Starts at 1 so that the check can't pass if the property was never read. It must be a
    // guint64, as the property is written through this pointer.
    guint64 queued = 1;
    g_object_get(src.AudioPin().AppSrc(), "current-level-bytes", &queued, nullptr);
    EXPECT_EQ(queued, 0u) << "nothing pushed without a request";
  }

  // A stop while the run waits releases it.
  src.SetDeliverTimeoutMS(TQMT_lumaVISOStreamingSourceFilter::kDeliverTimeoutMS);
  // A plain variable is enough: it is written in the thread and read after join. The flag is
  // atomic because this thread polls it meanwhile.
  HRESULT waited = S_OK;
  std::atomic<bool> returned{false};
  std::thread run([&] {
    waited = src.DeliverNewData(block, 64, 0, false, 0, 100);
    returned = true;
  });
  while (src.DeliveriesWaiting() == 0 && !returned) std::this_thread::yield();
  // The loop above also ends when the delivery returns early, in which case Stop would have
  // nothing to release. EXPECT, not ASSERT: leaving here with the thread unjoined would end the
  // program.
  EXPECT_FALSE(returned) << "the delivery ended before it waited";
  src.Stop();
  run.join();
  // A wait ended by Stop gives a different result from one that ran out of time, which gives
  // E_PENDING.
  EXPECT_EQ(waited, E_INVALIDARG);
  EXPECT_EQ(src.DeliveriesWaiting(), 0);
}

}  // namespace

// --- AVI (1.0) output through the choosers ----------------------------------------------------

namespace {

struct TFakeChoosers final : IAVI10Choosers {
  QString Compressor;  // empty: cancel
  int AudioChoice = 0;  // index into AVI10_AudioFormats; -1: cancel
  // Answers in place of a user; on cancel it returns false and leaves C as it was.
  bool ChooseVideoCompressor(QString& C) override {
    if (Compressor.isEmpty()) return false;
    C = Compressor;
    return true;
  }
  bool ChooseAudioFormat(const TWAVEFORMATEXTENSIBLE& Mixed, QByteArray& F) override {
    if (AudioChoice < 0) return false;
    // AudioChoice must be a valid index into the formats offered for this mix, so a test using a
    // higher one has to check the list's size first.
    F = AVI10_AudioFormats(Mixed).at(size_t(AudioChoice));
    return true;
  }
};

TAVI10Setup OutputSetup(const QString& File) {
  TAVI10Setup s;
  s.FileName = File;
  s.Width = exporttest::kW;
  s.Height = exporttest::kH;
  s.BytesPerPixel = 4;
  s.VideoFPS = 25.0;
  s.Mixed = Format(2, exporttest::kRate, 16, false);
  // The sound of one video frame: 1/25 s of 4-byte stereo samples.
  s.AudioBufferBytes = exporttest::kRate / 25 * 4;
  return s;
}

struct TOutputCase {
  const char* Name;
  const char* Compressor;
  int AudioChoice;
  // "00db" marks uncompressed frames of stream 0, "00dc" compressed ones.
  const char* WantChunk;  // the video chunks' id
  // Bytes per second: 44100 x 4 = 176400 for the PCM case, and 16000 for MP3, which is 128 kbit/s.
  uint32_t WantAudioRate;  // dwRate of 'auds'
  const char* Needs;
  friend void PrintTo(const TOutputCase& c, std::ostream* os) { *os << c.Name; }
};

class Avi10Output : public testing::TestWithParam<TOutputCase> {
 protected:
  QTemporaryDir FDir;
};

TEST_P(Avi10Output, WritesTheChosenCompressorAndFormat) {
  const TOutputCase& c = GetParam();
  // lamemp3enc is an audio encoder and wouldn't be in the list of video compressors, so it is let
  // through here; the check on the number of audio formats below decides whether that case can
  // run.
  if (*c.Needs && !AVI10_VideoCompressors().contains(QLatin1String(c.Needs)) &&
      QLatin1String(c.Needs) != QLatin1String("lamemp3enc"))
    GTEST_SKIP() << c.Needs << " missing";
  TFakeChoosers choosers;
  choosers.Compressor = QLatin1String(c.Compressor);
  choosers.AudioChoice = c.AudioChoice;
  const QString file = FDir.filePath(QStringLiteral("out.avi"));
  const TAVI10Setup s = OutputSetup(file);
  if (c.AudioChoice >= int(AVI10_AudioFormats(s.Mixed).size())) GTEST_SKIP() << "format not offered here";
  {
    TExport_AVI10Output out(choosers);
    ASSERT_TRUE(out.Setup(s));
    const std::vector<uint8_t> frame = TopDownFrame(s.Width, s.Height, 4);
    for (int i = 0; i < 51; ++i) {
      out.WriteFrame(frame.data(), uint32_t(s.Width * 4), i);
      // One block fewer than frames: 50 blocks of 1/25 s make the 2.0 s expected at the end.
      if (i < 50) {
        const std::vector<uint8_t> tone = exporttest::MakeTone(exporttest::kRate / 25, int64_t(i) * exporttest::kRate / 25);
        out.WriteBlock(tone.data(), uint32_t(tone.size()));
      }
    }
    // Finishes the file; the parsing below relies on this having happened.
    out.Release();
  }
  const TAviFile avi = ParseAvi(ReadAll(file));
  ASSERT_TRUE(avi.Ok);
  ASSERT_EQ(avi.Strh.size(), 2u);
  EXPECT_EQ(U32(avi.Strh[1], 24), c.WantAudioRate);
  int frames = 0;
  // Each match adds 1, so a frame stored under another id lowers the count and fails the test.
  for (const TChunk& ch : avi.Movi) frames += ch.Id == c.WantChunk;
  EXPECT_EQ(frames, 51);
  const exporttest::TReadBack r = exporttest::ReadBack(file, true);
  EXPECT_EQ(r.Frames, 51);
  exporttest::ExpectRedAboveBlue(r);
  EXPECT_NEAR(r.AudioSeconds, 2.0, 0.08);
}

INSTANTIATE_TEST_SUITE_P(
    Choices, Avi10Output,
    testing::Values(TOutputCase{"FullFramesPcmIdentity", kAVI10FullFrames, 0, "00db", 192000, ""},
                    TOutputCase{"MjpegPcm44100", "avenc_mjpeg", 1, "00dc", 176400, "avenc_mjpeg"},
                    TOutputCase{"FullFramesMp3", kAVI10FullFrames, 3, "00db", 16000, "lamemp3enc"}),
    [](const testing::TestParamInfo<TOutputCase>& i) { return std::string(i.param.Name); });

TEST(Avi10OutputChoosers, CancelledCompressorEndsQuietlyCancelledFormatFails) {
  QTemporaryDir dir;
  TFakeChoosers choosers;
  {
    TExport_AVI10Output out(choosers);
    // With no compressor chosen, Setup reports the cancel by returning false and must not throw.
    EXPECT_FALSE(out.Setup(OutputSetup(dir.filePath(QStringLiteral("a.avi")))));
  }
  choosers.Compressor = QString::fromLatin1(kAVI10FullFrames);
  choosers.AudioChoice = -1;
  TExport_AVI10Output out(choosers);
  try {
    // The compressor is accepted this time, so Setup gets as far as the audio format; cancelling
    // there must throw instead of returning false.
    out.Setup(OutputSetup(dir.filePath(QStringLiteral("b.avi"))));
    FAIL() << "no error";
  } catch (const EAVIError& e) {
    // Only the start of the text is compared, so the error code after it is left open.
    EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith(QStringLiteral("acmFormatChoose failed "))) << e.what();
  }
}

}  // namespace
