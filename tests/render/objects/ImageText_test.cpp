// A text object on lavapipe (validation on): its font is built as letter meshes on the loader
// thread, and the head pass shows the object colour where the letters are and the background
// between them, sized by the text scaling setting; a markup tag tints its letters; a scrolling
// text follows its clock (driven by hand) and shows only in its band; a LAN client asks the
// server once for its text.
#include "render/core/QMT_D3D_Renderer.h"
#include "render/objects/QMT_D3D_Image.h"
#include "render/objects/QMT_Object_Drawer.h"
#include "render/objects/QMT_SurfaceFont.h"

#include "playback/GlobalMedia_Manager.h"
#include "playback/GlobalMedia_Manager_Interfaces.h"
#include "playback/GlobalMedia_Manager_LiveClock.h"

#include "DrawnObjectFixture.h"
#include "ImageObjectFakes.h"
#include "RendererFixture.h"
#include "TablePreset.h"
#include "Techniques.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

namespace {

using namespace lvtest;

int64_t g_HandClockMS = 1000;
int64_t HandClock() { return g_HandClockMS; }

class TLANEngine final : public TFakeImageEngine {
 public:
  bool IsLANClient() override { return Client; }
  void RequestSurfaceFontTextData(int32_t Address) override { Requests.push_back(Address); }
  void Send_SurfaceFont_TextData(int32_t Address, const QString& Text) override {
    Sent.push_back(QString::number(Address) + u':' + Text);
  }
  bool Client = false;
  std::vector<int32_t> Requests;
  std::vector<QString> Sent;
};

class ImageText : public DrawnObjectFixture {
 protected:
  void SetUp() override {
    StartRenderer(Factory, {&TQMT_D3D_Renderer::FD3D12_ShaderTechnique_BackbufferRendertarget,
                            &TQMT_D3D_Renderer::FD3D12_ShaderTechnique_ObjectDraw_Default});
    if (HasFatalFailure()) return;
    MakeDrawnObject();
    Object.S.ObjectColor = {1, 0, 0, 1};
    // The object is one unit tall; the view shows one unit in 64 pixels: an object of 32 pixels.
    Object.Actual_WorldMatrix = Matrix_Scaling(0.5f, 0.5f, 0.5f);
  }
  void TearDown() override {
    UnmakeDrawnObject();
    IdleRendererFixture::TearDown();
  }
  // One line fills the object's height (ScalingType 1) unless the case says otherwise.
  void LoadText(const QString& Text, const QString& TagList = QString(), int32_t ScalingType = 1) {
    TQMT_D3D_ImageValues v;
    v.SurfaceFontScalingType = ScalingType;
    v.SurfaceFont_ParserEnabled = !TagList.isEmpty();
    v.SurfaceFont_XMLTagList = TagList;
    v.LayoutType = lvltText;
    v.SurfaceFontName = QStringLiteral("Sans");
    v.SurfaceFontHeight = 24;
    v.SurfaceFontType = sft2DTexture;  // object texts are meshes whatever the type says
    v.SurfaceFont3DDepth = 0.1f;
    v.SurfaceFont_Text = Text;
    // As a load-object command gives them.
    v.SurfaceFontTextAlignment_X = sfaxCentered;
    v.SurfaceFontTextAlignment_Y = sfayCentered;
    v.SurfaceFont_LineSpacing = v.SurfaceFont_CharacterSpacing = v.SurfaceFont_BlankSpacing = 1;
    Image->SetNext_Values(v);
    ASSERT_TRUE(WaitFor([&] { return Loaded(Image); }))
        << CapturedLines().join(QLatin1Char('\n')).toStdString();
  }
  // Lets the loaded text go before the next load (a load over a loaded object may still be
  // running when its loaded flag is seen).
  void UnloadText() {
    auto unloads = [&] { return CapturedLines().filter(QStringLiteral("Unloading Dev[3] DONE in ")).size(); };
    const qsizetype before = unloads();
    Image->Assign_Nil();
    ASSERT_TRUE(WaitFor([&] { return !Image->FObjectLoaded && unloads() > before; }));
  }
  // The extent of the red pixels of a drawn frame of Text at the scaling type.
  struct TLit {
    int Width = 0, Height = 0;
  };
  TLit LitExtent(const QString& Text, int32_t ScalingType) {
    if (Image->FObjectLoaded) UnloadText();
    LoadText(Text, QString(), ScalingType);
    const std::vector<uint8_t> px = DrawnFrame();
    int x0 = 64, x1 = -1, y0 = 64, y1 = -1;
    for (int y = 0; y < 64 && px.size() == 64 * 64 * 4; ++y)
      for (int x = 0; x < 64; ++x)
        if (Red(px, x, y)) x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
    return x1 < 0 ? TLit{} : TLit{x1 - x0 + 1, y1 - y0 + 1};
  }
  static bool Red(const std::vector<uint8_t>& Px, int X, int Y) {
    const uint8_t* p = &Px[(size_t(Y) * 64 + size_t(X)) * 4];
    return p[0] > 200 && p[1] < 40 && p[2] < 40;
  }
  static bool Green(const std::vector<uint8_t>& Px, int X, int Y) {
    const uint8_t* p = &Px[(size_t(Y) * 64 + size_t(X)) * 4];
    return p[0] < 40 && p[1] > 200 && p[2] < 40;
  }
  static bool White(const std::vector<uint8_t>& Px, int X, int Y) {
    const uint8_t* p = &Px[(size_t(Y) * 64 + size_t(X)) * 4];
    return p[0] > 200 && p[1] > 200 && p[2] > 200;
  }
  static bool Black(const std::vector<uint8_t>& Px, int X, int Y) {
    const uint8_t* p = &Px[(size_t(Y) * 64 + size_t(X)) * 4];
    return p[0] < 40 && p[1] < 40 && p[2] < 40;
  }

  TManagerFactory Factory;
  TLANEngine Engine;
};

TEST_F(ImageText, TheLettersShowTheObjectColourAndTheGapBetweenThemTheBackground) {
  LoadText(QStringLiteral("I   I"));
  ASSERT_NE(Image->FQMTFont, nullptr);
  EXPECT_EQ(Image->FQMTFont->FontType(), sft3DMesh);
  const std::vector<uint8_t> px = DrawnFrame();
  ASSERT_EQ(px.size(), size_t(64 * 64 * 4));
  // The middle row crosses both letters: two red runs with black between and around them.
  std::vector<std::pair<int, int>> runs;
  for (int x = 0; x < 64; ++x) {
    if (!Red(px, x, 32)) continue;
    if (runs.empty() || runs.back().second != x - 1) runs.push_back({x, x});
    else runs.back().second = x;
  }
  if (runs.size() != 2u) {
    std::string rows;
    for (int y = 0; y < 64; y += 2) {
      for (int x = 0; x < 64; ++x) rows += Red(px, x, y) ? '#' : Black(px, x, y) ? '.' : '?';
      rows += '\n';
    }
    ADD_FAILURE() << rows << CapturedLines().join(QLatin1Char('\n')).toStdString();
  }
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_GT(runs[1].first - runs[0].second, 8);  // three blanks between the letters
  for (int x = runs[0].second + 2; x < runs[1].first - 1; ++x) EXPECT_TRUE(Black(px, x, 32)) << x;
  EXPECT_TRUE(Black(px, 2, 32) && Black(px, 61, 32));
  // Centred: the two letters lie either side of the middle, and nothing above or below the line.
  EXPECT_LT(runs[0].second, 32);
  EXPECT_GT(runs[1].first, 32);
  for (int x = 0; x < 64; ++x) EXPECT_TRUE(Black(px, x, 4) && Black(px, x, 60)) << x;
  EXPECT_GT(Image->FQMTFont->LastDraw_NumFaces(), 0u);
  EXPECT_FALSE(Image->FQMTFont->NeedsReload_MissingCharacters());
}

TEST_F(ImageText, TheScalingSettingFitsLinesIntoTheObjectsHeight) {
  // Fault: the text scaling of a text object had no effect; every text stood one line tall.
  const TLit one = LitExtent(QStringLiteral("I"), 1);
  const TLit two = LitExtent(QStringLiteral("I"), 2);
  ASSERT_GT(one.Height, 12);  // the letter of one line in a 32-pixel object
  EXPECT_LE(one.Height, 32);
  EXPECT_NEAR(two.Height * 2, one.Height, 2);
}

TEST_F(ImageText, AutomaticScalingFitsTheWholeTextIntoTheObject) {
  // A line wider than the object at one line a height is made smaller to fit it (32 pixels).
  const QString line = QStringLiteral("IIIIIIIIIIIIIIII");
  const TLit fixed = LitExtent(line, 1);
  ASSERT_GT(fixed.Width, 34);
  const TLit fitted = LitExtent(line, 0);
  EXPECT_LE(fitted.Width, 33);
  EXPECT_GT(fitted.Width, 24);
  EXPECT_LT(fitted.Height, fixed.Height);
}

struct TScaleCase {
  int32_t Type;
  float Box, Width, Height, Want;
};
class SurfaceFontScale : public testing::TestWithParam<TScaleCase> {};
TEST_P(SurfaceFontScale, FollowsTheSetting) {
  const TScaleCase c = GetParam();
  EXPECT_FLOAT_EQ(SurfaceFontScaleFor(c.Type, c.Box, c.Width, c.Height), c.Want);
}
INSTANTIATE_TEST_SUITE_P(Cases, SurfaceFontScale,
                         testing::Values(TScaleCase{10, 1, 5, 1, 0.1f},     // ten lines a height
                                         TScaleCase{1, 1, 5, 1, 1.0f},      // one line, however wide
                                         TScaleCase{0, 1, 4, 1, 0.25f},     // auto: as wide as the box
                                         TScaleCase{0, 2, 1, 4, 0.25f},     // auto: as tall as the box
                                         TScaleCase{0, 0, 0.5f, 0.5f, 2.0f},  // no box width: a square
                                         TScaleCase{0, 1, 0, 0, 1.0f}));    // nothing to measure

TEST_F(ImageText, ATagColoursTheLettersAfterItTimesTheObjectColour) {
  Object.S.ObjectColor = {1, 1, 1, 1};
  LoadText(QStringLiteral("I   <g>I</g>"), QStringLiteral("g@;;;0;1;0;1"));
  const std::vector<uint8_t> px = DrawnFrame();
  ASSERT_EQ(px.size(), size_t(64 * 64 * 4));
  // Left of the middle the untagged letter in the object colour, right of it the green one.
  int white = 0, green = 0, other = 0;
  for (int x = 0; x < 64; ++x) {
    if (White(px, x, 32)) (x < 32 ? white : other)++;
    else if (Green(px, x, 32)) (x > 32 ? green : other)++;
  }
  EXPECT_GT(white, 0);
  EXPECT_GT(green, 0);
  EXPECT_EQ(other, 0);
  // A red object turns the green letter black (red times green): only the first letter shows.
  Object.S.ObjectColor = {1, 0, 0, 1};
  const std::vector<uint8_t> red = Frame();
  int redLeft = 0, lit = 0;
  for (int x = 0; x < 64; ++x) {
    if (Red(red, x, 32) && x < 32) ++redLeft;
    if (x > 32 && !Black(red, x, 32)) ++lit;
  }
  EXPECT_GT(redLeft, 0);
  EXPECT_EQ(lit, 0);
}

TEST_F(ImageText, AScrollingTextShowsOnlyInItsBandAndGoesAfterItsLastPass) {
  auto litRows = [](const std::vector<uint8_t>& P) {
    std::vector<int> rows;
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x)
        if (Red(P, x, y)) {
          rows.push_back(y);
          break;
        }
    return rows;
  };
  // One pass through a band of half a line height round the middle; after 0.75 s the line
  // (from 0.5 down to -0.5) stands at its own place, cut to the band.
  TLumaVISO_FadeParametersStatus& f = Object.S.FadeParametersStatus;
  f.Autoscroller_Repeats = 1, f.Autoscroller_Limit_Lo = -0.25f, f.Autoscroller_Limit_Hi = 0.25f;
  SetGlobalMediaManagerClock(&HandClock);
  LoadText(QStringLiteral("I"));
  // Without its clock the text stands still and whole.
  const std::vector<int> whole = litRows(DrawnFrame());
  ASSERT_FALSE(whole.empty());
  TLiveClockStream_Slave* slave = nullptr;
  ASSERT_TRUE(Transport->LiveClockStreamManager()->GetLiveClockStream(0)->SlaveClockStream_Add(QStringLiteral("AS3"), slave));
  slave->SetSpeedRate(1);
  slave->SetStatus(msPlaying);
  g_HandClockMS += 750;
  const std::vector<int> cut = litRows(Frame());
  ASSERT_FALSE(cut.empty());
  // The band is the middle half of the letter's line: its rows lie inside the whole letter's,
  // evenly round the middle, and the letter shows only there.
  const int line = whole.back() - whole.front() + 1;
  EXPECT_GT(cut.front(), whole.front());
  EXPECT_LT(cut.back(), whole.back());
  EXPECT_NEAR(cut.front() + cut.back(), 63, 2);
  EXPECT_LT(cut.back() - cut.front() + 1, line);
  EXPECT_EQ(cut.size(), size_t(cut.back() - cut.front() + 1));
  // Two seconds on the pass has left the band, and there is no second one.
  g_HandClockMS += 2000;
  EXPECT_TRUE(litRows(Frame()).empty());
  EXPECT_EQ(Image->FQMTFont->LastDraw_NumFaces(), 0u);
  TLiveClockStream_Slave::ReleaseRef(slave);
}

TEST_F(ImageText, ALANClientAsksTheServerOnceForTheTextItShows) {
  Engine.Client = true;
  LoadText(QStringLiteral("I"));
  DrawnFrame();
  Frame();
  ASSERT_EQ(Engine.Requests.size(), 1u);
  EXPECT_EQ(Engine.Requests[0], 3);
  // The server's text arrives: the next frame draws it.
  const uint32_t one = Image->FQMTFont->LastDraw_NumFaces();
  Image->SetSurfaceFont_TextData(QStringLiteral("II"));
  Frame();
  EXPECT_GT(Image->FQMTFont->LastDraw_NumFaces(), one);
  EXPECT_EQ(Engine.Requests.size(), 1u);
}

TEST_F(ImageText, ALoadedTextGoesToTheLANClients) {
  LoadText(QStringLiteral("Act 1"));
  EXPECT_EQ(Engine.Sent, std::vector<QString>{QStringLiteral("3:Act 1")});
  EXPECT_TRUE(Engine.Requests.empty());
}

}  // namespace
