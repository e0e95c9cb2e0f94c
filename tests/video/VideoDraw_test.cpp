// A player's frame drawn into its objects' textures on the CPU driver through the shipped
// video-source technique: every layout the sink takes converts to the colour the test computes
// with the same matrix, stands upright, fills the rectangle its texture asks for, and reaches
// every destination.

#include "../render/core/RendererFixture.h"
#include "../render/core/Techniques.h"

#include "VideoClip.h"
#include "common/LogCapture.h"
#include "media_types/QMT_GStreamer_Owners.h"
#include "media_types/QMT_StreamingMEDIA_BaseClasses_DataObject.h"
#include "render/objects/QMT_D3D_Image.h"
#include "video/QMT_DSVideoRenderer.h"
#include "video/QMT_VideoOnTexture_Object_Player.h"
#include "video/QMT_VideoOnTexture_Object_Player_Pull.h"
#include "video/QMT_VideoOnTexture_Object_Player_Render.h"

#include <gst/gst.h>
#include <gst/video/video.h>

#include <QTemporaryDir>

#include <array>
#include <atomic>
#include <chrono>
#include <cctype>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <future>
#include <mutex>
#include <thread>
#include <type_traits>
#include <utility>

using namespace lvtest;

namespace {

void EnsureGst() {
  static const bool once = (gst_init(nullptr, nullptr), true);
  (void)once;
}

// ---------------------------------------------------------------- tables

struct RectCase {
  int32_t VideoW, VideoH, TexW, TexH;
  bool DontStretch;
  TRECT32 Want;
};
class VideoDestRect : public testing::TestWithParam<RectCase> {};
TEST_P(VideoDestRect, FollowsTheTextureAndTheOption) {
  const RectCase& c = GetParam();
  const TRECT32 r = QMT_VideoDestRect(c.VideoW, c.VideoH, c.TexW, c.TexH, c.DontStretch);
  EXPECT_EQ(r.left, c.Want.left);
  EXPECT_EQ(r.top, c.Want.top);
  EXPECT_EQ(r.right, c.Want.right);
  EXPECT_EQ(r.bottom, c.Want.bottom);
}
INSTANTIATE_TEST_SUITE_P(Rects, VideoDestRect,
                         testing::Values(RectCase{1920, 1080, 1920, 1088, true, {0, 0, 1920, 1080}},
                                         RectCase{1920, 1080, 1920, 1088, false, {0, 0, 1920, 1080}},
                                         RectCase{1280, 720, 1920, 1088, true, {1, 1, 1281, 721}},
                                         RectCase{1280, 720, 1920, 1088, false, {0, 0, 1920, 1088}},
                                         // a smaller texture cuts the picture
                                         RectCase{1280, 720, 640, 360, true, {1, 1, 640, 360}}));

TEST(VideoSourceMethod, EveryLayoutOfTheSinkHasItsConversion) {
  EnsureGst();
  struct Row {
    const char* Caps;
    int32_t Method;
    DXGI_FORMAT Texture;
  };
  const Row rows[] = {
      {"NV12", 3, 61},  {"I420", 2, 61},  {"YV12", 2, 61},      {"YUY2", 1, 61}, {"UYVY", 10, 61},
      {"Y444", 9, 61},  {"VUYA", 6, 87},  {"P010_10LE", 3, 56}, {"P016_LE", 3, 56}, {"Y410", 7, 24},
      {"BGRx", -1, 87}, {"BGRA", 0, 87},  {"BGR", 12, 61},      {"RGB16", -1, 85}, {"RGB15", -1, 86},
  };
  for (const Row& r : rows) {
    const std::string s = std::string("video/x-raw,format=") + r.Caps + ",width=64,height=32,framerate=25/1";
    const gstown::TCaps caps(gstown::Adopt, gst_caps_from_string(s.c_str()));
    TQMT_OwnedVideoMediaType mt;
    TQMT_VideoRendererInputPinConnectionData d;
    ASSERT_TRUE(VideoMediaTypeFromCaps(caps.get(), mt, QMT_MaxVideoTextureDimension)) << r.Caps;
    ASSERT_EQ(CheckMediaTypeData(&mt.MediaType, &d, QMT_MaxVideoTextureDimension), S_OK) << r.Caps;
    EXPECT_EQ(QMT_VideoSourceMethod(d), r.Method) << r.Caps;
    EXPECT_EQ(MFMapDX9FormatToDXGIFormat(d.FVideoTextureFormat), r.Texture) << r.Caps;
  }
  TQMT_VideoRendererInputPinConnectionData none;
  none.FVideoFormat = MakeFourCC('v', '2', '1', '0');
  EXPECT_EQ(QMT_VideoSourceMethod(none), kNoVideoSourceMethod);
}

// The shader reads these 16 values in this order.
TEST(VideoConstants, RecordLayoutMatchesTheShader) {
  using C = TQMT_Renderer_ConstantBuffer_VideoRenderer;
  static_assert(sizeof(C) == 64);
  EXPECT_EQ(offsetof(C, fMasterBlendFactor), 0u);
  EXPECT_EQ(offsetof(C, fBlendFactor), 4u);
  EXPECT_EQ(offsetof(C, fUsedSizeYFactor), 20u);
  EXPECT_EQ(offsetof(C, iWidthTex), 24u);
  EXPECT_EQ(offsetof(C, iHeightIn), 36u);
  EXPECT_EQ(offsetof(C, iMethod), 40u);
  EXPECT_EQ(offsetof(C, bFlipVertical), 44u);
  EXPECT_EQ(offsetof(C, Stereo3D_Method), 48u);
  EXPECT_EQ(offsetof(C, Stereo3D_TexCoordOffset), 60u);
}

// ---------------------------------------------------------------- the frame blender

struct BlendCase {
  const char* Name;
  TQMT_FrameBlendingTechnique Technique;
  int64_t Position, TimeA, TimeB;
  bool NewFrame;
  float Factor;
};
class FrameBlendFactor : public testing::TestWithParam<BlendCase> {};
TEST_P(FrameBlendFactor, WeighsTheEarlierFrameByThePosition) {
  const BlendCase& c = GetParam();
  const TQMT_FrameBlend b = QMT_FrameBlendFactor(c.Technique, c.Position, c.TimeA, c.TimeB, c.NewFrame);
  EXPECT_NEAR(b.Factor, c.Factor, 1e-4) << c.Name;
  if (c.TimeB < 0 || c.Technique == fbtNoBlend) {
    EXPECT_EQ(b.T0, c.TimeA - 500'000) << c.Name;
    EXPECT_EQ(b.T1, c.TimeA + 500'000) << c.Name;
  } else {
    EXPECT_EQ(b.T0, std::min(c.TimeA, c.TimeB)) << c.Name;
    EXPECT_EQ(b.T1, std::max(c.TimeA, c.TimeB)) << c.Name;
  }
}
INSTANTIATE_TEST_SUITE_P(
    Techniques, FrameBlendFactor,
    testing::Values(BlendCase{"linear halfway", fbtLinearBlend, 200'000, 0, 400'000, false, 0.5f},
                    BlendCase{"linear at A", fbtLinearBlend, 0, 0, 400'000, false, 1.0f},
                    BlendCase{"linear past B", fbtShiftedLinearBlend, 900'000, 0, 400'000, false, 0.0f},
                    BlendCase{"linear before A", fbtLinearBlend, -300'000, 0, 400'000, false, 1.0f},
                    BlendCase{"A the later frame", fbtLinearBlend, 100'000, 400'000, 0, false, 0.25f},
                    BlendCase{"sinus halfway", fbtSinusBlend, 200'000, 0, 400'000, false, 0.0f},
                    BlendCase{"sinus at A", fbtShiftedSinusBlend, 0, 0, 400'000, false, 1.0f},
                    // the sine is taken of the limited share: far before A is still A
                    BlendCase{"sinus far before A", fbtSinusBlend, -1'000'000, 0, 400'000, false, 1.0f},
                    BlendCase{"once, new frame, nearer A", fbtFullFrameOnceLinearBlend, 100'000, 0, 400'000, true,
                              1.0f},
                    BlendCase{"once, new frame, nearer B", fbtFullFrameOnceLinearBlend, 300'000, 0, 400'000, true,
                              0.0f},
                    BlendCase{"once, later frames blend", fbtFullFrameOnceLinearBlend, 300'000, 0, 400'000, false,
                              0.25f},
                    BlendCase{"once sinus, new frame", fbtFullFrameOnceSinusBlend, 100'000, 0, 400'000, true, 1.0f},
                    BlendCase{"no blending", fbtNoBlend, 200'000, 0, 400'000, false, 1.0f},
                    BlendCase{"no second frame", fbtLinearBlend, 200'000, 0, -1, false, 1.0f}),
    [](const testing::TestParamInfo<BlendCase>& i) {
      std::string n;
      for (const char* c = i.param.Name; *c; ++c) n += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
      return n;
    });

TEST(VideoFrameInSync, ThePictureStandsForThePosition) {
  const TQMT_FrameBlend pair{0.5f, 400'000, 800'000};
  struct Row {
    int64_t Position, First, Eos, FillingUntil;
    bool Want;
  };
  const Row rows[] = {
      {600'000, -1, 0, -1, true},            // inside t0..t1
      {900'000, -1, 0, -1, false},           // past the later frame
      {900'000, -1, 850'000, -1, true},      // past the end of the stream: the last frame stays
      {300'000, -1, 0, -1, false},           // before the earlier frame
      {300'000, 350'000, 0, -1, true},       // before the stream's first frame
      {600'000, -1, 0, 1'200'000, false},    // the multibuffer still fills past the position
      {600'000, -1, 0, 600'000, true},       // its area ends at the position
  };
  for (const Row& r : rows)
    EXPECT_EQ(QMT_VideoFrameInSync(r.Position, pair, r.First, r.Eos, r.FillingUntil), r.Want)
        << r.Position << " " << r.First << " " << r.FillingUntil;
}

TEST(FrameBlendShift, LagFollowsThePlaySpeedOneRefreshAtATime) {
  // 25 fps at normal speed on a 60 Hz display: the lag grows to one frame (400000) in steps of
  // at most 16 ms, never past the earlier frame, and goes back to 0 once the position stands.
  constexpr int64_t kFrame = 400'000, kRefresh = 160'000;
  TQMT_FrameBlendShift s;
  int64_t last = 0, pos = 0, now = 0;
  bool reached = false;
  for (int frame = 1; frame <= 40; ++frame) {
    for (int k = 0; k < 3; ++k) {
      now += 40 / 3;
      pos = frame * kFrame + k * (kFrame / 3);
      const int64_t t0 = frame * kFrame - kFrame, t1 = frame * kFrame;
      const int64_t lag = s.Step(k == 0, pos, t0, t1, kFrame, now, 16.0);
      EXPECT_LE(std::llabs(lag - last), kRefresh) << frame;
      EXPECT_LE(lag, pos - t0) << frame;
      reached = reached || std::llabs(lag - kFrame) <= kFrame / 10;
      last = lag;
    }
  }
  EXPECT_TRUE(reached) << "lag " << last;
  for (int k = 0; k < 10; ++k) {
    const int64_t lag = s.Step(false, pos, pos - kFrame, pos, kFrame, now += 16, 16.0);
    EXPECT_LE(std::llabs(lag - last), kRefresh);
    last = lag;
  }
  EXPECT_EQ(last, 0);
}

// "No blending" while playing: reads landing close to a frame boundary are shifted into the
// frame's middle half, a tenth of a frame per frame and never beyond half a frame.
TEST(FrameShiftOffset, MovesInTenthsOfAFrameWithinHalfAFrame) {
  constexpr int64_t D = 400'000;
  for (const int64_t phase : {D / 20, D * 19 / 20, D / 2, int64_t(0)}) {
    SCOPED_TRACE(phase);
    int64_t offset = 0;
    TQMT_FrameShiftReads reads;
    for (int frame = 10; frame < 40; ++frame) {
      const int64_t pos = frame * D + phase, before = offset;
      QMT_CheckFrameShiftOffset(offset, true, pos, reads, D);
      EXPECT_TRUE(offset == before || std::llabs(offset - before) == D / 10) << frame;
      EXPECT_LE(std::llabs(offset), D / 2);
      // The read the multibuffer makes at the shifted position.
      const int64_t read = pos + offset;
      reads = {read, reads.R, read / D * D, reads.F, int32_t(read / D), reads.Index};
    }
    const int64_t inFrame = reads.R - reads.F;
    EXPECT_GE(inFrame, D / 4);
    EXPECT_LE(inFrame, D * 3 / 4);
    if (phase >= D / 4 && phase <= D * 3 / 4) EXPECT_EQ(offset, 0);
  }
  // Another technique, a stopped player or a standing position: no shift.
  TQMT_FrameShiftReads reads{10 * D + D / 20, 9 * D + D / 20, 10 * D, 9 * D, 10, 9};
  int64_t offset = D / 10;
  QMT_CheckFrameShiftOffset(offset, false, 11 * D, reads, D);
  EXPECT_EQ(offset, 0);
  offset = D / 10;
  reads.RR = reads.R;
  QMT_CheckFrameShiftOffset(offset, true, 11 * D, reads, D);
  EXPECT_EQ(offset, 0);
}

TEST(FrameBlendingNames, AsStatisticsShowThem) {
  EXPECT_EQ(QMT_FrameBlendingTechniqueName(fbtShiftedLinearBlend), QStringLiteral("Linear, synced to Screen-FPS"));
  EXPECT_EQ(QMT_FrameBlendingTechniqueName(fbtFullFrameOnceSinusBlend), QStringLiteral("Sinus, full frame once"));
  EXPECT_EQ(QMT_FrameBlendingTechniqueName(fbtNoBlend), QStringLiteral("No blending"));
}

// ---------------------------------------------------------------- the draw

class TDrawEnvironment : public IQMT_VideoPlayerEnvironment {
 public:
  int64_t PlayPosition() override { return Position.load(); }
  int64_t ClockMS() override { return 0; }
  TQMT_D3D_Renderer* Renderer() override { return R; }
  bool InfoMode() override { return Infos.load(); }
  TQMT_D3D_Renderer* R = nullptr;
  std::atomic<int64_t> Position{0};
  std::atomic<bool> Infos{false};
};

// A video technique that does not begin: still being made (waiting for its states) or failed.
class TUnreadyTechnique final : public IQMT_D3D12_ShaderTechnique_UserObject {
 public:
  explicit TUnreadyTechnique(bool Waiting) : FWaiting(Waiting) {}
  bool BeginUsage_IfValid(TQMT_Renderer_D3D12_RootSignature*, uint32_t, bool) override { return false; }
  bool BeginUsage_IfValid(TQMT_Renderer_Surface*, TQMT_Renderer_DepthStencilSurface*,
                          TQMT_Renderer_D3D12_RootSignature*, uint32_t, bool) override {
    return false;
  }
  bool Activate_Pass(TQMT_D3D12_Renderer_CommandManager*, int32_t, int32_t) override { return false; }
  void EndUsage() override {}
  bool WaitingForStates() const override { return FWaiting; }
  bool DeInit(bool) override { return true; }

 private:
  bool FWaiting;
};

// Packs every line of a W x H frame from the colour Line gives for the line (or the pixel,
// Line(x, y)) into the planes: AYUV for YUV formats, ARGB for RGB ones, as GStreamer's packers
// take them (16-bit components for deep formats).
template <typename LineColour>
void PackLines(const GstVideoFormatInfo* f, int W, int H, LineColour Line, gpointer* planes, gint* strides) {
  const int lines = std::max(1, int(f->pack_lines));
  const bool deep = f->unpack_format == GST_VIDEO_FORMAT_AYUV64 || f->unpack_format == GST_VIDEO_FORMAT_ARGB64;
  const int pixel = deep ? 8 : 4;
  std::vector<uint8_t> src(size_t(W) * pixel * size_t(lines));
  for (int y = 0; y < H; y += lines) {
    for (int k = 0; k < lines; ++k) {
      for (int x = 0; x < W; ++x) {
        std::array<uint8_t, 4> c;
        if constexpr (std::is_invocable_v<LineColour, int, int>)
          c = Line(x, std::min(y + k, H - 1));
        else
          c = Line(std::min(y + k, H - 1));
        uint8_t* d = &src[(size_t(k) * W + x) * pixel];
        if (!deep) {
          std::memcpy(d, c.data(), 4);
          continue;
        }
        for (int j = 0; j < 4; ++j) {
          const uint16_t v = uint16_t(c[size_t(j)] << 8 | c[size_t(j)]);
          std::memcpy(d + 2 * j, &v, 2);
        }
      }
    }
    f->pack_func(f, GST_VIDEO_PACK_FLAG_NONE, src.data(), W * pixel, planes, strides, GST_VIDEO_CHROMA_SITE_UNKNOWN,
                 y, W);
  }
}

// A frame laid out as the sink lays it out, packed by PackLines.
struct TLaidOutFrame {
  std::unique_ptr<TQMT_VideoRendererMediaSample> Sample;
  TQMT_VideoRendererInputPinConnectionData Data;
  TQMT_VideoRendererFrame Frame;
};
// Device: the sample's upload memory lives on it (nullptr: plain memory).
template <typename LineColour>
bool LayOutFrame(const char* Format, int W, int H, LineColour Line, TLaidOutFrame& Out, ID3D12Device* Device = nullptr) {
  const std::string s = std::string("video/x-raw,format=") + Format + ",width=" + std::to_string(W) +
                        ",height=" + std::to_string(H) + ",framerate=25/1";
  const gstown::TCaps caps(gstown::Adopt, gst_caps_from_string(s.c_str()));
  TQMT_OwnedVideoMediaType mt;
  GstVideoInfo info;
  bool ok = caps && gst_video_info_from_caps(&info, caps.get()) &&
            VideoMediaTypeFromCaps(caps.get(), mt, QMT_MaxVideoTextureDimension) &&
            CheckMediaTypeData(&mt.MediaType, &Out.Data, QMT_MaxVideoTextureDimension) == S_OK;
  if (!ok) return false;
  const uint32_t width = PaddedTextureWidth(Out.Data.FVideoTextureWidth, Out.Data.FVideoTextureFormat);
  TQMT_VideoPlaneLayout layout;
  if (!VideoPlaneLayout(GST_VIDEO_INFO_FORMAT(&info), Out.Data, width, layout)) return false;
  Out.Sample = TQMT_VideoRendererMediaSample::Create(Device, layout.Size);
  if (!Out.Sample) return false;
  std::memset(Out.Sample->Bits(), 0, size_t(layout.Size));
  gpointer planes[GST_VIDEO_MAX_PLANES];
  gint strides[GST_VIDEO_MAX_PLANES];
  for (int p = 0; p < layout.NPlanes; ++p) {
    planes[p] = Out.Sample->Bits() + layout.Offset[p];
    strides[p] = layout.Stride[p];
  }
  PackLines(info.finfo, W, H, Line, planes, strides);
  Out.Frame.Sample = Out.Sample.get();
  Out.Frame.StartTime = 0;
  Out.Frame.EndTime = 400'000;
  Out.Frame.TextureWidth = width;
  Out.Frame.Pitch = layout.Pitch;
  return true;
}

bool IsRGBFormat(const char* Format) {
  const GstVideoFormatInfo* f = gst_video_format_get_info(gst_video_format_from_string(Format));
  return GST_VIDEO_FORMAT_INFO_IS_RGB(f);
}

// Limited-range BT.601 (below 720 lines), as the technique converts.
std::array<int, 3> RGBOf(int Y, int U, int V) {
  const double y = (Y - 16) * 255.0 / 219.0, u = (U - 128) * 255.0 / 224.0, v = (V - 128) * 255.0 / 224.0;
  auto c = [](double x) { return int(std::lround(std::clamp(x, 0.0, 255.0))); };
  return {c(y + 1.402 * v), c(y - 0.344136 * u - 0.714136 * v), c(y + 1.772 * u)};
}

class VideoDraw : public RendererFixture {
 protected:
  void SetUp() override {
    EnsureGst();
    RendererFixture::SetUp();
    if (HasFatalFailure()) return;
    Base = std::make_unique<BaseShaderTechniques>(*R, Dev);
    Env.R = R.get();
    for (const TQMT_D3D_Renderer::TGlobalTechnique& t : TQMT_D3D_Renderer::GlobalTechniques())
      if (t.Handle == &TQMT_D3D_Renderer::FD3D12_ShaderTechnique_VideoSourceRenderer) {
        ASSERT_TRUE(BaseShaderTechniques::BecomesValid(t, *R));
      }
    Player = std::make_unique<TQMT_VideoOnTexture_Player>(&Env, 0);
  }
  void TearDown() override {
    if (HasFailure())
      for (const QString& l : CapturedLines()) printf("LOG %s\n", qPrintable(l));
    if (Player) {
      Player->Destroy();
      Player.reset();
    }
    Base.reset();
    RendererFixture::TearDown();
  }
  // Draws the frame into a W x H target and reads it back as RGBA rows.
  std::vector<uint8_t> Draw(TLaidOutFrame& F, TQMT_Renderer_Texture& T, TQMT_Renderer_Surface& S, uint32_t W,
                            uint32_t H) {
    MakeReadbackTarget(*R, T, S, W, H, {1, 1, 1, 1});
    Player->SetDestTexture(&T, false);
    EXPECT_EQ(Player->PrepareNextRTBackBufferData(F.Frame, F.Data), S_OK);
    EXPECT_EQ(Player->RenderVideoRTBackbuffersToDestTextures(F.Data.FVideoSourceRect, 1.0f, false), S_OK);
    // Drawn again without a new frame: the same picture, not added onto the last one.
    EXPECT_EQ(Player->RenderVideoRTBackbuffersToDestTextures(F.Data.FVideoSourceRect, 1.0f, false), S_OK);
    return ReadBack(*R, T);
  }
  // The frame in the player's back buffer, a W x H target its one destination.
  void Hold(TLaidOutFrame& F, TQMT_Renderer_Texture& T, TQMT_Renderer_Surface& S, uint32_t W, uint32_t H) {
    MakeReadbackTarget(*R, T, S, W, H, {1, 1, 1, 1});
    Player->SetDestTexture(&T, false);
    ASSERT_EQ(Player->PrepareNextRTBackBufferData(F.Frame, F.Data), S_OK);
  }
  // Frames A at 0 and B 40 ms later in the back buffers, the position halfway between them.
  void HoldPairHalfway(TLaidOutFrame& A, TLaidOutFrame& B, TQMT_FrameBlendingTechnique Technique,
                       TQMT_Renderer_Texture& T, TQMT_Renderer_Surface& S, uint32_t W, uint32_t H) {
    B.Frame.StartTime = 400'000;
    Player->SetFrameBlendingTechnique(Technique);
    Env.Position = 200'000;
    MakeReadbackTarget(*R, T, S, W, H, {1, 1, 1, 1});
    Player->SetDestTexture(&T, false);
    ASSERT_EQ(Player->PrepareNextRTBackBufferData(A.Frame, A.Data), S_OK);
    ASSERT_EQ(Player->PrepareNextRTBackBufferData(B.Frame, B.Data), S_OK);
  }
  static std::array<int, 3> At(const std::vector<uint8_t>& Px, uint32_t W, uint32_t X, uint32_t Y) {
    const size_t i = (size_t(Y) * W + X) * 4;
    if (i + 3 >= Px.size()) return {-1, -1, -1};
    return {Px[i], Px[i + 1], Px[i + 2]};
  }
  static void ExpectNear(const std::array<int, 3>& Got, const std::array<int, 3>& Want, const char* What) {
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(Got[size_t(k)], Want[size_t(k)], 3) << What << " channel " << k;
  }

  std::unique_ptr<BaseShaderTechniques> Base;
  TDrawEnvironment Env;
  std::unique_ptr<TQMT_VideoOnTexture_Player> Player;
};

class VideoDrawFormats : public VideoDraw, public testing::WithParamInterface<const char*> {};

TEST_P(VideoDrawFormats, FlatFrameShowsTheColourOfTheMatrix) {
  const char* format = GetParam();
  const bool rgb = IsRGBFormat(format);
  // A YUV colour well inside the gamut; RGB formats get its RGB.
  const int Y = 120, U = 90, V = 170;
  const std::array<int, 3> want = RGBOf(Y, U, V);
  TLaidOutFrame f;
  ASSERT_TRUE(LayOutFrame(format, 64, 32,
                          [&](int) {
                            return rgb ? std::array<uint8_t, 4>{255, uint8_t(want[0]), uint8_t(want[1]),
                                                                uint8_t(want[2])}
                                       : std::array<uint8_t, 4>{255, uint8_t(Y), uint8_t(U), uint8_t(V)};
                          },
                          f));
  TQMT_Renderer_Texture t;
  TQMT_Renderer_Surface s;
  const std::vector<uint8_t> px = Draw(f, t, s, 64, 32);
  ExpectNear(At(px, 64, 32, 16), want, format);
  ExpectNear(At(px, 64, 0, 0), want, format);
  ExpectNear(At(px, 64, 63, 31), want, format);
  s.Release();
}
INSTANTIATE_TEST_SUITE_P(Push, VideoDrawFormats,
                         testing::Values("NV12", "I420", "YV12", "YUY2", "UYVY", "Y444", "VUYA", "BGRA", "BGRx",
                                         "BGR", "P010_10LE"));

struct OrientationCase {
  const char* Format;
  uint32_t Height;  // 30 lines give 15 chroma rows: a second chroma plane starts inside a texture row
};
class VideoDrawOrientation : public VideoDraw, public testing::WithParamInterface<OrientationCase> {};

TEST_P(VideoDrawOrientation, TopQuarterRedStaysOnTop) {
  const char* format = GetParam().Format;
  const uint32_t h = GetParam().Height;
  const bool rgb = IsRGBFormat(format);
  // Red and blue in limited-range BT.601.
  const std::array<uint8_t, 4> red = rgb ? std::array<uint8_t, 4>{255, 255, 0, 0} : std::array<uint8_t, 4>{255, 81, 90, 240};
  const std::array<uint8_t, 4> blue = rgb ? std::array<uint8_t, 4>{255, 0, 0, 255} : std::array<uint8_t, 4>{255, 41, 240, 110};
  TLaidOutFrame f;
  ASSERT_TRUE(LayOutFrame(format, 64, int(h), [&](int y) { return y < 8 ? red : blue; }, f));
  TQMT_Renderer_Texture t;
  TQMT_Renderer_Surface s;
  const std::vector<uint8_t> px = Draw(f, t, s, 64, h);
  const std::array<int, 3> top = At(px, 64, 32, 2), bottom = At(px, 64, 32, h - 3);
  EXPECT_GT(top[0], 200) << format;
  EXPECT_LT(top[2], 60) << format;
  EXPECT_GT(bottom[2], 200) << format;
  EXPECT_LT(bottom[0], 60) << format;
  s.Release();
}
INSTANTIATE_TEST_SUITE_P(Push, VideoDrawOrientation,
                         testing::Values(OrientationCase{"I420", 32}, OrientationCase{"NV12", 32},
                                         OrientationCase{"BGRx", 32}, OrientationCase{"BGR", 32},
                                         OrientationCase{"I420", 30}, OrientationCase{"YV12", 30},
                                         OrientationCase{"NV12", 30}));

// A frame in upload memory of the renderer's device goes into its back buffer on the GPU (no
// bytes kept on the CPU) and draws pixel for pixel as the same frame from plain memory.
class VideoDrawFromUploadMemory : public VideoDraw, public testing::WithParamInterface<const char*> {};

TEST_P(VideoDrawFromUploadMemory, CopiedOnTheGPUItDrawsAsFromPlainMemory) {
  const char* format = GetParam();
  const bool rgb = IsRGBFormat(format);
  auto line = [&](int y) {
    const uint8_t k = uint8_t(4 * y);
    return rgb ? std::array<uint8_t, 4>{255, uint8_t(200 - k), uint8_t(40 + k), 90}
               : std::array<uint8_t, 4>{255, uint8_t(60 + k), uint8_t(100 + k / 2), uint8_t(180 - k)};
  };
  Player->SetFrameBlendingTechnique(fbtNoBlend);  // each frame into buffer 0
  // A from plain memory, then another picture, then A from upload memory over it.
  TLaidOutFrame plain, other, device;
  ASSERT_TRUE(LayOutFrame(format, 64, 30, line, plain));
  ASSERT_TRUE(LayOutFrame(format, 64, 30, [&](int y) { return line(29 - y); }, other));
  ASSERT_TRUE(LayOutFrame(format, 64, 30, line, device, &Dev->D3D12));
  ASSERT_NE(device.Sample->Resource(), nullptr);
  TQMT_Renderer_Texture t1, t2, t3;
  TQMT_Renderer_Surface s1, s2, s3;
  const std::vector<uint8_t> want = Draw(plain, t1, s1, 64, 30);
  EXPECT_FALSE(Player->BackBuffer(0).InTexture);
  other.Frame.StartTime = 400'000;
  EXPECT_NE(Draw(other, t2, s2, 64, 30), want);
  device.Frame.StartTime = 800'000;
  const std::vector<uint8_t> got = Draw(device, t3, s3, 64, 30);
  const TQMT_VideoBackBuffer b = Player->BackBuffer(0);
  EXPECT_TRUE(b.InTexture) << format;
  EXPECT_TRUE(b.Bits.empty()) << format;
  ASSERT_EQ(got.size(), want.size());
  int diff = 0;
  for (size_t i = 0; i < got.size(); ++i) diff = std::max(diff, std::abs(int(got[i]) - int(want[i])));
  EXPECT_EQ(diff, 0) << format;
  s1.Release();
  s2.Release();
  s3.Release();
}
INSTANTIATE_TEST_SUITE_P(Push, VideoDrawFromUploadMemory,
                         testing::Values("NV12", "I420", "YUY2", "BGRx", "BGR", "P010_10LE"));

// The GPU copy out of a frame's upload memory is submitted without a wait: the memory is waited
// for before it is written again (a fence the host signals stands in for a copy still running),
// and a copy that never ends gives up with a failure rather than hang.
TEST_F(VideoDraw, UploadMemoryAGPUCopyReadsIsWaitedForBeforeItIsWrittenAgain) {
  TLaidOutFrame f;
  ASSERT_TRUE(LayOutFrame("NV12", 64, 30, [](int) { return std::array<uint8_t, 4>{255, 80, 90, 240}; }, f, &Dev->D3D12));
  TQMT_Renderer_Texture t;
  TQMT_Renderer_Surface s;
  ASSERT_NO_FATAL_FAILURE(Hold(f, t, s, 64, 30));
  EXPECT_TRUE(Player->BackBuffer(0).InTexture);
  EXPECT_TRUE(f.Sample->WaitForGPURead(20000));
  ID3D12Fence* raw = nullptr;
  ASSERT_EQ(CreateFence(&Dev->D3D12, 0, &raw), S_OK);
  const TQMT_ComPtr<ID3D12Fence> copy = TQMT_ComPtr<ID3D12Fence>::Adopt(raw);
  f.Sample->NoteGPURead(copy.get(), 1);
  std::atomic<bool> written{false};
  std::thread decoder([&] {
    if (f.Sample->WaitForGPURead(20000)) written = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));  // only shows a writer that did not wait
  EXPECT_FALSE(written.load());
  ASSERT_EQ(copy->Signal(1), VK_SUCCESS);
  decoder.join();
  EXPECT_TRUE(written.load());
  f.Sample->NoteGPURead(copy.get(), 2);
  EXPECT_FALSE(f.Sample->WaitForGPURead(10)) << "a copy that never ends";
  ASSERT_EQ(copy->Signal(2), VK_SUCCESS);
  EXPECT_TRUE(f.Sample->WaitForGPURead(20000));
  // The frame the unwaited copy put into the texture is the one drawn.
  ASSERT_EQ(Player->RenderVideoRTBackbuffersToDestTextures(f.Data.FVideoSourceRect, 1.0f, false), S_OK);
  ExpectNear(At(ReadBack(*R, t), 64, 5, 5), RGBOf(80, 90, 240), "copied frame");
  s.Release();
}

TEST_F(VideoDraw, TwoDestinationsGetTheSameFrameAndARepeatCopiesNothing) {
  TLaidOutFrame f;
  ASSERT_TRUE(LayOutFrame("BGRx", 32, 16, [](int) { return std::array<uint8_t, 4>{255, 10, 200, 30}; }, f));
  TQMT_Renderer_Texture a, b;
  TQMT_Renderer_Surface sa, sb;
  MakeReadbackTarget(*R, a, sa, 32, 16, {1, 1, 1, 1});
  MakeReadbackTarget(*R, b, sb, 32, 16, {1, 1, 1, 1});
  Player->SetDestTexture(&a, false);
  Player->AddDestTexture(&b, false);
  Player->AddDestTexture(&b, false);  // the same texture once
  EXPECT_EQ(Player->DestTextureCount(), 2);
  ASSERT_EQ(Player->PrepareNextRTBackBufferData(f.Frame, f.Data), S_OK);
  const uint64_t generation = Player->BackBuffer().Generation;
  EXPECT_EQ(Player->PrepareNextRTBackBufferData(f.Frame, f.Data), S_FALSE);
  EXPECT_EQ(Player->BackBuffer().Generation, generation);
  ASSERT_EQ(Player->RenderVideoRTBackbuffersToDestTextures(f.Data.FVideoSourceRect, 1.0f, false), S_OK);
  ExpectNear(At(ReadBack(*R, a), 32, 5, 5), {10, 200, 30}, "first");
  ExpectNear(At(ReadBack(*R, b), 32, 5, 5), {10, 200, 30}, "second");
  // a stopped player's destination goes: the next draw leaves the texture alone
  Player->SetDestTexture(nullptr, false);
  EXPECT_EQ(Player->DestTextureCount(), 0);
  EXPECT_EQ(Player->RenderVideoRTBackbuffersToDestTextures(f.Data.FVideoSourceRect, 1.0f, false), S_FALSE);
  sa.Release();
  sb.Release();
}

// Players of one render frame share one list: each destination holds its own player's colour
// once the list ran, and a loader taking its textures away waits until then.
TEST_F(VideoDraw, PlayersShareOneListAndARemovalWaitsForIt) {
  TLaidOutFrame fa, fb;
  ASSERT_TRUE(LayOutFrame("BGRx", 32, 16, [](int) { return std::array<uint8_t, 4>{255, 10, 200, 30}; }, fa));
  ASSERT_TRUE(LayOutFrame("BGRx", 32, 16, [](int) { return std::array<uint8_t, 4>{255, 220, 40, 90}; }, fb));
  TQMT_VideoOnTexture_Player second(&Env, 1);
  TQMT_Renderer_Texture a, b;
  TQMT_Renderer_Surface sa, sb;
  MakeReadbackTarget(*R, a, sa, 32, 16, {1, 1, 1, 1});
  MakeReadbackTarget(*R, b, sb, 32, 16, {1, 1, 1, 1});
  Player->SetDestTexture(&a, false);
  second.SetDestTexture(&b, false);
  ASSERT_EQ(Player->PrepareNextRTBackBufferData(fa.Frame, fa.Data), S_OK);
  ASSERT_EQ(second.PrepareNextRTBackBufferData(fb.Frame, fb.Data), S_OK);
  std::atomic<bool> removed{false};
  std::thread loader;
  {
    TQMT_VideoFrameBatch idle(R.get());
    EXPECT_EQ(idle.Finish(), S_FALSE);  // nobody drew: nothing submitted
    TQMT_VideoFrameBatch batch(R.get());
    EXPECT_EQ(Player->RenderVideoRTBackbuffersToDestTextures(fa.Data.FVideoSourceRect, 1.0f, false), S_OK);
    EXPECT_EQ(second.RenderVideoRTBackbuffersToDestTextures(fb.Data.FVideoSourceRect, 1.0f, false), S_OK);
    loader = std::thread([&] {
      second.RemoveDestTextures();
      removed = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // only shows a removal that did not wait
    EXPECT_FALSE(removed.load());
    EXPECT_EQ(batch.Finish(), S_OK);
    EXPECT_EQ(batch.Finish(), S_FALSE);  // executed once
  }
  loader.join();
  EXPECT_EQ(second.DestTextureCount(), 0);
  EXPECT_EQ(second.DestTexture(), nullptr);
  ExpectNear(At(ReadBack(*R, a), 32, 5, 5), {10, 200, 30}, "first player");
  ExpectNear(At(ReadBack(*R, b), 32, 5, 5), {220, 40, 90}, "second player");
  second.Destroy();
  sa.Release();
  sb.Release();
}

// A player's first draw makes its quad in the frame's own list: it needs no copy manager, which
// another thread may hold while it waits for the graphics manager the draw holds (the viewport
// rebuild takes them in that order). The other thread's wait is bounded; a draw that needed the
// copy manager would outlast it.
TEST_F(VideoDraw, AFirstDrawNeedsNoCopyManagerAnotherThreadHolds) {
  TLaidOutFrame f;
  ASSERT_TRUE(LayOutFrame("BGRx", 32, 16, [](int) { return std::array<uint8_t, 4>{255, 10, 200, 30}; }, f));
  TQMT_Renderer_Texture t;
  TQMT_Renderer_Surface s;
  ASSERT_NO_FATAL_FAILURE(Hold(f, t, s, 32, 16));
  TQMT_D3D12_Renderer_CommandManager* copy = R->FD3D12_CommandManager_Copy;
  TQMT_D3D12_Renderer_CommandManager* graphics = R->FD3D12_CommandManager_Graphics;
  ASSERT_TRUE(copy && graphics);
  std::promise<void> copyHeld;
  bool graphicsTaken = false;
  HRESULT drawn = E_FAIL;
  {
    std::unique_lock g(*graphics);  // the render thread's frame holds it before it draws
    std::thread other([&] {
      std::unique_lock c(*copy);
      copyHeld.set_value();
      graphicsTaken = graphics->Lock(20000);
      if (graphicsTaken) graphics->Unlock();
    });
    copyHeld.get_future().wait();
    drawn = Player->RenderVideoRTBackbuffersToDestTextures(f.Data.FVideoSourceRect, 1.0f, false);
    g.unlock();
    other.join();
  }
  EXPECT_TRUE(graphicsTaken) << "the draw waited for the copy manager held by the other thread";
  EXPECT_EQ(drawn, S_OK);
  ExpectNear(At(ReadBack(*R, t), 32, 5, 5), {10, 200, 30}, "first draw");
  // Forgotten (its list did not run), the quad goes into the next draw's list again.
  Player->ForgetUploadedFrame();
  EXPECT_EQ(Player->RenderVideoRTBackbuffersToDestTextures(f.Data.FVideoSourceRect, 1.0f, false), S_OK);
  ExpectNear(At(ReadBack(*R, t), 32, 5, 5), {10, 200, 30}, "after a lost list");
  s.Release();
}

// Frames handed on one after another: which two the back buffers hold, buffer 0 the earlier.
TEST_F(VideoDraw, BackBuffersKeepTheBlendPairInTimeOrder) {
  TLaidOutFrame f;
  ASSERT_TRUE(LayOutFrame("BGRx", 16, 8, [](int) { return std::array<uint8_t, 4>{255, 1, 2, 3}; }, f));
  Player->SetFrameBlendingTechnique(fbtLinearBlend);
  struct Step {
    int64_t Time, Keep;
    HRESULT Result;
    int64_t Want0, Want1;  // -1: empty
  };
  const Step steps[] = {
      {0, -1, S_OK, 0, -1},
      {1, -1, S_OK, 0, 1},
      {2, -1, S_OK, 1, 2},           // playing on overwrites the older
      {1, -1, S_FALSE, 1, 2},        // held already
      {0, 1, S_OK, 0, 1},            // a step back keeps its partner
      {5, 0, S_OK, 0, 5},            // the partner stays even when farther away
      {4, -1, S_OK, 4, 5},           // else the frame farthest away goes
  };
  for (const Step& st : steps) {
    f.Frame.StartTime = st.Time * 400'000;
    f.Frame.FrameTimeToKeep = st.Keep < 0 ? -1 : st.Keep * 400'000;
    EXPECT_EQ(Player->PrepareNextRTBackBufferData(f.Frame, f.Data), st.Result) << st.Time;
    const TQMT_VideoBackBuffer b0 = Player->BackBuffer(0), b1 = Player->BackBuffer(1);
    EXPECT_EQ(b0.HasData ? b0.FrameTime : -1, st.Want0 < 0 ? -1 : st.Want0 * 400'000) << st.Time;
    EXPECT_EQ(b1.HasData ? b1.FrameTime : -1, st.Want1 < 0 ? -1 : st.Want1 * 400'000) << st.Time;
  }
  // Without blending only the newest frame stays.
  Player->SetFrameBlendingTechnique(fbtNoBlend);
  f.Frame.StartTime = 6 * 400'000;
  f.Frame.FrameTimeToKeep = -1;
  ASSERT_EQ(Player->PrepareNextRTBackBufferData(f.Frame, f.Data), S_OK);
  EXPECT_FALSE(Player->BackBuffer(1).HasData);
  EXPECT_EQ(Player->BackBuffer(0).FrameTime, 6 * 400'000);
}

struct MixCase {
  const char* Name;
  TQMT_FrameBlendingTechnique Technique;
  float FirstShareOfA, LaterShareOfA;  // the earlier frame's share right after the new frame, then
  const char* Infos;
};
class VideoDrawBlend : public VideoDraw, public testing::WithParamInterface<MixCase> {};

// Two flat frames 40 ms apart, drawn halfway between them: the destination shows their mix.
TEST_P(VideoDrawBlend, HalfwayBetweenTwoFramesShowsTheirMix) {
  const MixCase& c = GetParam();
  const std::array<int, 3> a{200, 40, 10}, b{20, 120, 240};
  TLaidOutFrame fa, fb;
  ASSERT_TRUE(LayOutFrame("BGRx", 32, 16,
                          [&](int) { return std::array<uint8_t, 4>{255, uint8_t(a[0]), uint8_t(a[1]), uint8_t(a[2])}; },
                          fa));
  ASSERT_TRUE(LayOutFrame("BGRx", 32, 16,
                          [&](int) { return std::array<uint8_t, 4>{255, uint8_t(b[0]), uint8_t(b[1]), uint8_t(b[2])}; },
                          fb));
  TQMT_Renderer_Texture t;
  TQMT_Renderer_Surface s;
  HoldPairHalfway(fa, fb, c.Technique, t, s, 32, 16);
  if (HasFatalFailure()) return;
  auto mix = [&](float ShareOfA) {
    std::array<int, 3> m;
    for (size_t k = 0; k < 3; ++k) m[k] = int(std::lround(a[k] * ShareOfA + b[k] * (1 - ShareOfA)));
    return m;
  };
  ASSERT_EQ(Player->RenderVideoRTBackbuffersToDestTextures(fa.Data.FVideoSourceRect, 1.0f, false), S_OK);
  ExpectNear(At(ReadBack(*R, t), 32, 16, 8), mix(c.FirstShareOfA), "first draw");
  ASSERT_EQ(Player->RenderVideoRTBackbuffersToDestTextures(fa.Data.FVideoSourceRect, 1.0f, false), S_OK);
  ExpectNear(At(ReadBack(*R, t), 32, 16, 8), mix(c.LaterShareOfA), "next draw");
  EXPECT_EQ(Player->VideoRTFadeFactorInfosStr(), QString::fromLatin1(c.Infos));
  // Halfway between the two frames is inside the shown interval; far past them is not.
  EXPECT_TRUE(Player->IsInSync());
  Env.Position = 50 * 400'000;
  ASSERT_EQ(Player->RenderVideoRTBackbuffersToDestTextures(fa.Data.FVideoSourceRect, 1.0f, false), S_OK);
  EXPECT_FALSE(Player->IsInSync());
  s.Release();
}
INSTANTIATE_TEST_SUITE_P(
    Techniques, VideoDrawBlend,
    testing::Values(MixCase{"Linear", fbtLinearBlend, 0.5f, 0.5f, "0.50[1.00]"},
                    MixCase{"Sinus", fbtSinusBlend, 0.0f, 0.0f, "0.00[1.00]"},
                    MixCase{"FullFrameOnce", fbtFullFrameOnceLinearBlend, 1.0f, 0.5f, "0.50[1.00]"},
                    // only the newest frame is kept; the second texture slot holds the null view
                    MixCase{"NoBlend", fbtNoBlend, 0.0f, 0.0f, "1.00[1.00]"}),
    [](const testing::TestParamInfo<MixCase>& i) { return std::string(i.param.Name); });

// NV12 frames are read through their luma and chroma views: the mix of two of them halfway.
TEST_F(VideoDraw, TwoNV12FramesMixThroughTheirPlaneViews) {
  TLaidOutFrame fa, fb;
  ASSERT_TRUE(LayOutFrame("NV12", 64, 30, [](int) { return std::array<uint8_t, 4>{255, 60, 90, 170}; }, fa));
  ASSERT_TRUE(LayOutFrame("NV12", 64, 30, [](int) { return std::array<uint8_t, 4>{255, 200, 170, 90}; }, fb));
  TQMT_Renderer_Texture t;
  TQMT_Renderer_Surface s;
  HoldPairHalfway(fa, fb, fbtLinearBlend, t, s, 64, 30);
  if (HasFatalFailure()) return;
  ASSERT_EQ(Player->RenderVideoRTBackbuffersToDestTextures(fa.Data.FVideoSourceRect, 1.0f, false), S_OK);
  const std::array<int, 3> a = RGBOf(60, 90, 170), b = RGBOf(200, 170, 90);
  std::array<int, 3> want;
  for (size_t k = 0; k < 3; ++k) want[k] = (a[k] + b[k] + 1) / 2;
  const std::vector<uint8_t> px = ReadBack(*R, t);
  ExpectNear(At(px, 64, 33, 15), want, "halfway");
  ExpectNear(At(px, 64, 63, 29), want, "last row");
  s.Release();
}

struct StereoCase {
  const char* Name;
  TQMT_3DStereoTechnique Technique;
};
class VideoDrawStereo : public VideoDraw, public testing::WithParamInterface<StereoCase> {};

// The left view in the frame's left (or top) half, the right view in the other: each eye's
// texture shows its own view, and a mono destination set afterwards draws one eye only.
TEST_P(VideoDrawStereo, EachEyeShowsItsHalf) {
  const TQMT_3DStereoTechnique tech = GetParam().Technique;
  const std::array<uint8_t, 4> left{255, 230, 20, 20}, right{255, 20, 20, 230};
  TLaidOutFrame f;
  ASSERT_TRUE(LayOutFrame("BGRx", 32, 16,
                          [&](int X, int Y) { return (tech == s3DSideBySide ? X < 16 : Y < 8) ? left : right; }, f));
  TQMT_Renderer_Texture a, b;
  TQMT_Renderer_Surface sa, sb;
  MakeReadbackTarget(*R, a, sa, 32, 16, {1, 1, 1, 1});
  MakeReadbackTarget(*R, b, sb, 32, 16, {1, 1, 1, 1});
  Player->SetStereo3DTechnique(tech);
  Player->SetFrameBlendingTechnique(fbtNoBlend);
  Player->SetDestTexture(&a, false, &b);
  EXPECT_TRUE(Player->Stereo3D_InUse());
  TQMT_Renderer_Texture* eye = nullptr;
  EXPECT_TRUE(Player->GetStereo3D_RightEyeTex(0, eye));
  EXPECT_EQ(eye, &b);
  EXPECT_FALSE(Player->GetStereo3D_RightEyeTex(1, eye));
  ASSERT_EQ(Player->PrepareNextRTBackBufferData(f.Frame, f.Data), S_OK);
  ASSERT_EQ(Player->RenderVideoRTBackbuffersToDestTextures(f.Data.FVideoSourceRect, 1.0f, false), S_OK);
  std::vector<uint8_t> pa = ReadBack(*R, a), pb = ReadBack(*R, b);
  for (const auto& [x, y] : {std::pair{2u, 2u}, std::pair{29u, 13u}}) {
    ExpectNear(At(pa, 32, x, y), {230, 20, 20}, "left eye");
    ExpectNear(At(pb, 32, x, y), {20, 20, 230}, "right eye");
  }
  // A mono destination (a pool player's next object) and a new frame: the right-eye texture
  // is left alone.
  TLaidOutFrame g;
  ASSERT_TRUE(LayOutFrame("BGRx", 32, 16, [](int) { return std::array<uint8_t, 4>{255, 20, 230, 20}; }, g));
  g.Frame.StartTime = 400'000;
  Player->SetDestTexture(&a, false);
  EXPECT_FALSE(Player->Stereo3D_InUse());
  EXPECT_EQ(Player->DestTextureCount(), 1);
  ASSERT_EQ(Player->PrepareNextRTBackBufferData(g.Frame, g.Data), S_OK);
  ASSERT_EQ(Player->RenderVideoRTBackbuffersToDestTextures(g.Data.FVideoSourceRect, 1.0f, false), S_OK);
  ExpectNear(At(ReadBack(*R, a), 32, 5, 5), {20, 230, 20}, "mono destination");
  ExpectNear(At(ReadBack(*R, b), 32, 5, 5), {20, 20, 230}, "right eye after mono");
  sa.Release();
  sb.Release();
}
INSTANTIATE_TEST_SUITE_P(Layouts, VideoDrawStereo,
                         testing::Values(StereoCase{"SideBySide", s3DSideBySide},
                                         StereoCase{"TopBottom", s3DTopBottom}),
                         [](const testing::TestParamInfo<StereoCase>& i) { return std::string(i.param.Name); });

// A destination of one pixel is the object's stand-in texture: the loaded player reloads and has
// the object at its address make its image again.
TEST_F(VideoDraw, AOnePixelDestinationReloads) {
  QTemporaryDir dir;
  const QString clip = dir.filePath(QStringLiteral("clip.mkv"));
  ASSERT_TRUE(lvtest::WriteNumberedClip(clip));
  lvtest::TLogCapture log;
  TQMT_StreamingMediaDataObject media;
  media.SetSourceType(smstFileNameURL);
  media.SetStreamVideo(true);
  media.SetSourceName(clip);
  media.SetEndPos(3 * 10'000'000);
  TQMT_Renderer_Texture t;
  TQMT_Renderer_Surface s;
  MakeReadbackTarget(*R, t, s, 1, 1, {0, 0, 0, 1});
  Player->SetAssignedAddress(0);
  Player->SetAssigned_StreamingMediaDataObject(&media);
  Player->SetDestTexture(&t, false);
  Player->SetEnabled(true);
  ASSERT_TRUE(Player->PlayerLoaded());
  Player->TriggerUpdateStreamingMediaDataObject();
  EXPECT_TRUE(log.WaitFor(QStringLiteral("], PLAYING, Video destination data[0] wrong -> RELOADING..."),
                          std::chrono::seconds(60)));
  Player->SetEnabled(false);
  Player->RemoveDestTextures();
}

TEST_F(VideoDraw, ALayoutWithoutConversionIsRefused) {
  TLaidOutFrame f;
  ASSERT_TRUE(LayOutFrame("BGRx", 32, 16, [](int) { return std::array<uint8_t, 4>{255, 1, 2, 3}; }, f));
  f.Data.FVideoFormat = MakeFourCC('v', '2', '1', '0');
  EXPECT_EQ(Player->PrepareNextRTBackBufferData(f.Frame, f.Data), E_FAIL);
  EXPECT_FALSE(Player->BackBuffer().HasData);
}

// A technique still being made is waited for without a word, in the info text too; one that
// failed says so in the log once, however often the frame is drawn.
class VideoDrawUnready : public VideoDraw, public testing::WithParamInterface<bool> {};

TEST_P(VideoDrawUnready, TheTimeOutIsNoFailureAndAFailedTechniqueLogsOnce) {
  const bool waiting = GetParam();
  lvtest::TLogCapture log;
  Env.Infos = true;
  TLaidOutFrame f;
  ASSERT_TRUE(LayOutFrame("BGRx", 32, 16, [](int) { return std::array<uint8_t, 4>{255, 1, 2, 3}; }, f));
  TQMT_Renderer_Texture t;
  TQMT_Renderer_Surface s;
  ASSERT_NO_FATAL_FAILURE(Hold(f, t, s, 32, 16));
  TUnreadyTechnique unready(waiting);
  IQMT_D3D12_ShaderTechnique_UserObject* real =
      std::exchange(R->FD3D12_ShaderTechnique_VideoSourceRenderer, &unready);
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(Player->RenderVideoRTBackbuffersToDestTextures(f.Data.FVideoSourceRect, 1.0f, false), VFW_E_TIMEOUT);
  R->FD3D12_ShaderTechnique_VideoSourceRenderer = real;
  EXPECT_FALSE(Player->VideoInfoStr().contains(QStringLiteral("PrepareNextRTBackBufferData(0-C) failed")))
      << Player->VideoInfoStr().toStdString();
  EXPECT_EQ(log.Count(QStringLiteral("BeginUsage_IfValid() FAILED, not yet ready")), waiting ? 0 : 1);
  Player->RemoveDestTextures();
}

INSTANTIATE_TEST_SUITE_P(Techniques, VideoDrawUnready, testing::Bool(), [](const testing::TestParamInfo<bool>& I) {
  return std::string(I.param ? "StillBeingMade" : "Failed");
});

// ---------------------------------------------------------------- the pull engine's frames

// A sample as the pull engine's appsink delivers it (GStreamer's own plane layout), packed by
// PackLines.
template <typename LineColour>
gstown::TSample MakePulledSample(const char* Format, int W, int H, LineColour Line) {
  const std::string s = std::string("video/x-raw,format=") + Format + ",width=" + std::to_string(W) +
                        ",height=" + std::to_string(H) + ",framerate=25/1";
  gstown::TCaps caps(gstown::Adopt, gst_caps_from_string(s.c_str()));
  GstVideoInfo info;
  if (!caps || !gst_video_info_from_caps(&info, caps.get())) return {};
  gstown::TBuffer buffer(gstown::Adopt, gst_buffer_new_allocate(nullptr, GST_VIDEO_INFO_SIZE(&info), nullptr));
  GstVideoFrame frame;
  if (!gst_video_frame_map(&frame, &info, buffer.get(), GST_MAP_WRITE)) return {};
  gpointer planes[GST_VIDEO_MAX_PLANES];
  gint strides[GST_VIDEO_MAX_PLANES];
  for (guint p = 0; p < GST_VIDEO_FRAME_N_PLANES(&frame); ++p) {
    planes[p] = GST_VIDEO_FRAME_PLANE_DATA(&frame, p);
    strides[p] = GST_VIDEO_FRAME_PLANE_STRIDE(&frame, p);
  }
  PackLines(info.finfo, W, H, Line, planes, strides);
  gst_video_frame_unmap(&frame);
  GST_BUFFER_PTS(buffer.get()) = 0;
  GST_BUFFER_DURATION(buffer.get()) = 40 * GST_MSECOND;
  return gstown::TSample(gstown::Adopt, gst_sample_new(buffer.get(), caps.get(), nullptr, nullptr));
}

struct PullDrawCase {
  const char* Format;
  bool TopQuarterRed;  // else one flat colour
};
class VideoDrawPull : public VideoDraw, public testing::WithParamInterface<PullDrawCase> {};

TEST_P(VideoDrawPull, ThePulledFrameShowsItsColoursUpright) {
  const PullDrawCase& c = GetParam();
  const bool rgb = IsRGBFormat(c.Format);
  const int Y = 120, U = 90, V = 170;
  const std::array<int, 3> flat = RGBOf(Y, U, V);
  const std::array<uint8_t, 4> flatPx = rgb ? std::array<uint8_t, 4>{255, uint8_t(flat[0]), uint8_t(flat[1]), uint8_t(flat[2])}
                                            : std::array<uint8_t, 4>{255, uint8_t(Y), uint8_t(U), uint8_t(V)};
  const std::array<uint8_t, 4> red = rgb ? std::array<uint8_t, 4>{255, 255, 0, 0} : std::array<uint8_t, 4>{255, 81, 90, 240};
  const std::array<uint8_t, 4> blue = rgb ? std::array<uint8_t, 4>{255, 0, 0, 255} : std::array<uint8_t, 4>{255, 41, 240, 110};
  gstown::TSample sample = MakePulledSample(c.Format, 64, 32, [&](int y) {
    return c.TopQuarterRed ? (y < 8 ? red : blue) : flatPx;
  });
  ASSERT_TRUE(sample);
  TQMT_Renderer_Texture t;
  TQMT_Renderer_Surface s;
  MakeReadbackTarget(*R, t, s, 64, 32, {1, 1, 1, 1});
  Player->SetDestTexture(&t, false);
  TQMT_PulledSample p;
  p.Native = sample.get();
  ASSERT_EQ(Player->PullEngine()->CopySample(p, 0), S_OK);
  EXPECT_EQ(Player->PullEngine()->State().FMF_VideoTexRect.right, 64);
  ASSERT_EQ(Player->RenderVideoRTBackbuffersToDestTextures({0, 0, 64, 32}, 1.0f, false), S_OK);
  const std::vector<uint8_t> px = ReadBack(*R, t);
  if (c.TopQuarterRed) {
    const std::array<int, 3> top = At(px, 64, 32, 2), bottom = At(px, 64, 32, 29);
    EXPECT_GT(top[0], 200) << c.Format;
    EXPECT_LT(top[2], 60) << c.Format;
    EXPECT_GT(bottom[2], 200) << c.Format;
    EXPECT_LT(bottom[0], 60) << c.Format;
  } else {
    ExpectNear(At(px, 64, 32, 16), flat, c.Format);
    ExpectNear(At(px, 64, 0, 0), flat, c.Format);
    ExpectNear(At(px, 64, 63, 31), flat, c.Format);
  }
  s.Release();
}
INSTANTIATE_TEST_SUITE_P(Pull, VideoDrawPull,
                         testing::Values(PullDrawCase{"NV12", false}, PullDrawCase{"BGRx", false},
                                         PullDrawCase{"P010_10LE", false}, PullDrawCase{"NV12", true},
                                         PullDrawCase{"P010_10LE", true}));

// Unblended, both engines show the frame at the position: frame A at 0, B at 40 ms.
struct NoBlendCase {
  const char* Name;
  int64_t Position;
  bool WantB;
};
class VideoDrawNoBlend : public VideoDraw, public testing::WithParamInterface<NoBlendCase> {};

TEST_P(VideoDrawNoBlend, ThePullEngineShowsThePushEnginesFrame) {
  const NoBlendCase& c = GetParam();
  const std::array<uint8_t, 4> a{255, 200, 40, 40}, b{255, 40, 40, 200};
  const std::array<int, 3> want = c.WantB ? std::array<int, 3>{40, 40, 200} : std::array<int, 3>{200, 40, 40};
  Player->SetFrameBlendingTechnique(fbtNoBlend);
  Env.Position = c.Position;
  TQMT_Renderer_Texture t;
  TQMT_Renderer_Surface s;
  MakeReadbackTarget(*R, t, s, 32, 16, {1, 1, 1, 1});
  Player->SetDestTexture(&t, false);
  // The push engine is handed each frame once the position reaches it.
  TLaidOutFrame fa, fb;
  ASSERT_TRUE(LayOutFrame("BGRx", 32, 16, [&](int) { return a; }, fa));
  ASSERT_TRUE(LayOutFrame("BGRx", 32, 16, [&](int) { return b; }, fb));
  fb.Frame.StartTime = 400'000;
  ASSERT_EQ(Player->PrepareNextRTBackBufferData(fa.Frame, fa.Data), S_OK);
  if (c.WantB) ASSERT_EQ(Player->PrepareNextRTBackBufferData(fb.Frame, fb.Data), S_OK);
  ASSERT_EQ(Player->RenderVideoRTBackbuffersToDestTextures({0, 0, 32, 16}, 1.0f, false), S_OK);
  ExpectNear(At(ReadBack(*R, t), 32, 16, 8), want, "push");
  // The pull engine reads on past the position: both frames are held.
  auto pull = std::make_unique<TQMT_VideoOnTexture_Player>(&Env, 1);
  pull->SetFrameBlendingTechnique(fbtNoBlend);
  pull->SetDestTexture(&t, false);
  gstown::TSample sa = MakePulledSample("BGRx", 32, 16, [&](int) { return a; });
  gstown::TSample sb = MakePulledSample("BGRx", 32, 16, [&](int) { return b; });
  ASSERT_TRUE(sa && sb);
  TQMT_PulledSample p;
  p.Native = sa.get();
  ASSERT_EQ(pull->PullEngine()->CopySample(p, 0), S_OK);
  p.Native = sb.get();
  ASSERT_EQ(pull->PullEngine()->CopySample(p, 400'000), S_OK);
  ASSERT_EQ(pull->BackBuffer(1).FrameTime, 400'000);
  ASSERT_EQ(pull->RenderVideoRTBackbuffersToDestTextures({0, 0, 32, 16}, 1.0f, false), S_OK);
  ExpectNear(At(ReadBack(*R, t), 32, 16, 8), want, "pull");
  pull->RemoveDestTextures();
  pull->Destroy();
  s.Release();
}
INSTANTIATE_TEST_SUITE_P(Positions, VideoDrawNoBlend,
                         testing::Values(NoBlendCase{"OnTheNewerFrame", 400'000, true},
                                         NoBlendCase{"PastTheNewerFrame", 600'000, true},
                                         NoBlendCase{"BetweenTheFrames", 200'000, false}),
                         [](const testing::TestParamInfo<NoBlendCase>& i) { return i.param.Name; });

TEST_F(VideoDraw, PulledFramesKeepThePreviousInBufferZeroAndThePictureOnlyWhenCopied) {
  gstown::TSample sample = MakePulledSample("BGRx", 32, 16, [](int) { return std::array<uint8_t, 4>{255, 10, 200, 30}; });
  ASSERT_TRUE(sample);
  TQMT_PulledSample p;
  p.Native = sample.get();
  for (int64_t t : {0, 400'000, 800'000}) ASSERT_EQ(Player->PullEngine()->CopySample(p, t), S_OK);
  // The third frame swapped the buffers and went over the oldest.
  EXPECT_EQ(Player->BackBuffer(0).FrameTime, 400'000);
  EXPECT_EQ(Player->BackBuffer(1).FrameTime, 800'000);
  EXPECT_EQ(Player->PullEngine()->State().FMF_SampleTime_Min, 400'000);
  EXPECT_EQ(Player->PullEngine()->State().FMF_SampleTime_Max, 800'000);
  // A format the technique cannot read is no frame: the buffers stay as they were.
  gstown::TSample odd = MakePulledSample("v210", 48, 16, [](int) { return std::array<uint8_t, 4>{255, 10, 20, 30}; });
  ASSERT_TRUE(odd);
  p.Native = odd.get();
  EXPECT_LT(Player->PullEngine()->CopySample(p, 1'200'000), 0);
  EXPECT_EQ(Player->BackBuffer(0).FrameTime, 400'000);
  EXPECT_EQ(Player->BackBuffer(1).FrameTime, 800'000);
}


// ---------------------------------------------------------------- the pull engine's multibuffer and views

// A sample carrying a stereo pair as two views of one buffer (the left first), each packed by
// PackLines as MakePulledSample packs its one.
template <typename LeftColour, typename RightColour>
gstown::TSample MakePulledStereoSample(const char* Format, int W, int H, LeftColour Left, RightColour Right) {
  const std::string s = std::string("video/x-raw,format=") + Format + ",width=" + std::to_string(W) +
                        ",height=" + std::to_string(H) + ",framerate=25/1";
  gstown::TCaps caps(gstown::Adopt, gst_caps_from_string(s.c_str()));
  GstVideoInfo info;
  if (!caps || !gst_video_info_from_caps(&info, caps.get())) return {};
  const gsize size = GST_VIDEO_INFO_SIZE(&info);
  gstown::TBuffer buffer(gstown::Adopt, gst_buffer_new_allocate(nullptr, 2 * size, nullptr));
  GstMapInfo map;
  if (!gst_buffer_map(buffer.get(), &map, GST_MAP_WRITE)) return {};
  for (int v = 0; v < 2; ++v) {
    gpointer planes[GST_VIDEO_MAX_PLANES];
    gint strides[GST_VIDEO_MAX_PLANES];
    gsize offsets[GST_VIDEO_MAX_PLANES];
    for (guint p = 0; p < GST_VIDEO_INFO_N_PLANES(&info); ++p) {
      offsets[p] = size_t(v) * size + GST_VIDEO_INFO_PLANE_OFFSET(&info, p);
      planes[p] = map.data + offsets[p];
      strides[p] = GST_VIDEO_INFO_PLANE_STRIDE(&info, p);
    }
    if (v == 0)
      PackLines(info.finfo, W, H, Left, planes, strides);
    else
      PackLines(info.finfo, W, H, Right, planes, strides);
    GstVideoMeta* meta = gst_buffer_add_video_meta_full(buffer.get(), GST_VIDEO_FRAME_FLAG_NONE,
                                                        GST_VIDEO_INFO_FORMAT(&info), guint(W), guint(H),
                                                        GST_VIDEO_INFO_N_PLANES(&info), offsets, strides);
    meta->id = v;
  }
  gst_buffer_unmap(buffer.get(), &map);
  GST_BUFFER_PTS(buffer.get()) = 0;
  GST_BUFFER_DURATION(buffer.get()) = 40 * GST_MSECOND;
  return gstown::TSample(gstown::Adopt, gst_sample_new(buffer.get(), caps.get(), nullptr, nullptr));
}

// A pull player whose engine is open on the numbered clip, its frames then fed by the test.
class VideoDrawPullEngine : public VideoDraw {
 protected:
  void OpenPull(bool Multibuffer) {
    ASSERT_TRUE(Dir.isValid());
    const QString clip = Dir.filePath(QStringLiteral("clip.mkv"));
    ASSERT_TRUE(lvtest::WriteNumberedClip(clip, 10));
    ASSERT_EQ(Player->PullEngine()->Open(QStringLiteral("file://") + clip, Multibuffer), S_OK);
    ASSERT_EQ(Player->PullEngine()->HasMultibuffer(), Multibuffer);
  }
  HRESULT Copy(const gstown::TSample& Sample, int64_t Time) {
    TQMT_PulledSample p;
    p.Native = Sample.get();
    return Player->PullEngine()->CopySample(p, Time);
  }
  QTemporaryDir Dir;
};

// Frames copied into the multibuffer stay there: the render pass shows whichever one the
// position asks for, backwards too, and mixes two of them, without the decoder.
TEST_F(VideoDrawPullEngine, TheMultibufferShowsAnyBufferedFrameAtItsPosition) {
  OpenPull(true);
  const std::array<uint8_t, 4> a{255, 200, 40, 40}, b{255, 40, 200, 40}, c{255, 40, 40, 200};
  TQMT_Renderer_Texture t;
  TQMT_Renderer_Surface s;
  MakeReadbackTarget(*R, t, s, 32, 16, {1, 1, 1, 1});
  Player->SetDestTexture(&t, false);
  const struct {
    const std::array<uint8_t, 4>* Colour;
    int64_t Time;
  } frames[] = {{&a, 0}, {&c, 800'000}, {&b, 400'000}};  // stored out of order: the list sorts
  for (const auto& f : frames) {
    gstown::TSample sample = MakePulledSample("BGRx", 32, 16, [&](int) { return *f.Colour; });
    ASSERT_TRUE(sample);
    ASSERT_EQ(Copy(sample, f.Time), S_OK);
  }
  TQMT_MF_MultibufferSampleList& mb = Player->PullEngine()->Multibuffer();
  ASSERT_EQ(mb.BufferedCount(), 3);
  EXPECT_EQ(mb.FMinPosInBuffer, 0);
  EXPECT_EQ(mb.FMaxPosInBuffer, 800'000);
  auto rgb = [](const std::array<uint8_t, 4>& x) { return std::array<int, 3>{x[1], x[2], x[3]}; };
  std::array<int, 3> bc;
  for (size_t k = 0; k < 3; ++k) bc[k] = (b[k + 1] + c[k + 1] + 1) / 2;
  const struct {
    const char* Name;
    TQMT_FrameBlendingTechnique Technique;
    int64_t Position;
    std::array<int, 3> Want;
  } steps[] = {
      {"on the middle frame", fbtNoBlend, 400'000, rgb(b)},
      {"past the newest", fbtNoBlend, 1'000'000, rgb(c)},
      {"back to the first", fbtNoBlend, 100'000, rgb(a)},
      {"halfway between the last two", fbtLinearBlend, 600'000, bc},
      {"on the newest, blended", fbtLinearBlend, 800'000, rgb(c)},
  };
  for (const auto& st : steps) {
    Player->SetFrameBlendingTechnique(st.Technique);
    Env.Position = st.Position;
    ASSERT_EQ(Player->PullEngine()->RenderNewFrame(), S_OK) << st.Name;
    ExpectNear(At(ReadBack(*R, t), 32, 16, 8), st.Want, st.Name);
  }
  // A frame that cannot be copied is not buffered, and the rest stays.
  gstown::TSample odd = MakePulledSample("v210", 48, 16, [](int) { return std::array<uint8_t, 4>{255, 10, 20, 30}; });
  ASSERT_TRUE(odd);
  EXPECT_LT(Copy(odd, 1'200'000), 0);
  EXPECT_EQ(mb.FMaxPosInBuffer, 800'000);
  // Nothing buffered at all: nothing shown, and the picture is out of step.
  {
    std::scoped_lock l(mb);
    mb.ClearMultiBuffer(false);
  }
  EXPECT_EQ(Player->PullEngine()->RenderNewFrame(), E_UNEXPECTED);
  EXPECT_FALSE(Player->IsInSync());
  Player->PullEngine()->Release();
  Player->RemoveDestTextures();
  s.Release();
}

struct PullStereoCase {
  const char* Name;
  const char* Format;
  bool Multibuffer;
};
class VideoDrawPullStereo : public VideoDrawPullEngine, public testing::WithParamInterface<PullStereoCase> {};

// The right view of a stereo pair reaches the right-eye texture, the left view the left one (a
// copy over one texture would show the right view to both); a mono destination set afterwards
// shows the left view alone.
TEST_P(VideoDrawPullStereo, EachEyeShowsItsOwnView) {
  const PullStereoCase& c = GetParam();
  OpenPull(c.Multibuffer);
  const bool rgb = IsRGBFormat(c.Format);
  const std::array<uint8_t, 4> red = rgb ? std::array<uint8_t, 4>{255, 255, 0, 0} : std::array<uint8_t, 4>{255, 81, 90, 240};
  const std::array<uint8_t, 4> blue = rgb ? std::array<uint8_t, 4>{255, 0, 0, 255} : std::array<uint8_t, 4>{255, 41, 240, 110};
  gstown::TSample pair = MakePulledStereoSample(c.Format, 32, 16, [&](int) { return red; }, [&](int) { return blue; });
  ASSERT_TRUE(pair);
  TQMT_Renderer_Texture l, r;
  TQMT_Renderer_Surface sl, sr;
  MakeReadbackTarget(*R, l, sl, 32, 16, {1, 1, 1, 1});
  MakeReadbackTarget(*R, r, sr, 32, 16, {1, 1, 1, 1});
  Player->SetFrameBlendingTechnique(fbtNoBlend);
  Player->SetDestTexture(&l, false, &r);
  ASSERT_EQ(Copy(pair, 0), S_OK);
  ASSERT_EQ(Player->PullEngine()->RenderNewFrame(), S_OK);
  auto isRed = [](const std::array<int, 3>& p) { return p[0] > 200 && p[2] < 60; };
  auto isBlue = [](const std::array<int, 3>& p) { return p[2] > 200 && p[0] < 60; };
  for (const auto& [x, y] : {std::pair{2u, 2u}, std::pair{29u, 13u}}) {
    EXPECT_TRUE(isRed(At(ReadBack(*R, l), 32, x, y))) << "left eye at " << x << "," << y;
    EXPECT_TRUE(isBlue(At(ReadBack(*R, r), 32, x, y))) << "right eye at " << x << "," << y;
  }
  // The next object is mono: the pair's left view only, the right-eye texture left alone.
  gstown::TSample next = MakePulledStereoSample(c.Format, 32, 16, [&](int) { return blue; }, [&](int) { return red; });
  ASSERT_TRUE(next);
  Player->SetDestTexture(&l, false);
  EXPECT_FALSE(Player->Stereo3D_InUse());
  ASSERT_EQ(Copy(next, 400'000), S_OK);
  Env.Position = 400'000;
  ASSERT_EQ(Player->PullEngine()->RenderNewFrame(), S_OK);
  EXPECT_TRUE(isBlue(At(ReadBack(*R, l), 32, 5, 5))) << "mono destination";
  EXPECT_TRUE(isBlue(At(ReadBack(*R, r), 32, 5, 5))) << "right eye after mono";
  Player->PullEngine()->Release();
  Player->RemoveDestTextures();
  sl.Release();
  sr.Release();
}
INSTANTIATE_TEST_SUITE_P(Views, VideoDrawPullStereo,
                         testing::Values(PullStereoCase{"BGRx", "BGRx", false}, PullStereoCase{"NV12", "NV12", false},
                                         PullStereoCase{"BGRxMultibuffer", "BGRx", true},
                                         PullStereoCase{"NV12Multibuffer", "NV12", true}),
                         [](const testing::TestParamInfo<PullStereoCase>& i) { return std::string(i.param.Name); });

}  // namespace
