// The text renderer: its letter set, the alphabet that grows to fit and stops at the largest
// texture, glyphs in the font's style, text extents (a one-line text has its height, so the next
// overlay line goes below it), missing letters, the tag list and style stack; mesh letters: their
// outlines by the deviation, layout, markup colours and groups, the scroll passes, the band cut and
// the scroll clock; on lavapipe the overlay's status line lands in the picture.
#include "RendererFixture.h"
#include "Techniques.h"
#include "WindowRendererEnv.h"

#include "common/TestEnv.h"

#include "playback/GlobalMedia_Manager.h"
#include "playback/GlobalMedia_Manager_Interfaces.h"
#include "playback/GlobalMedia_Manager_LiveClock.h"
#include "render/objects/QMT_D3D_Image.h"
#include "render/objects/QMT_SurfaceFont.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QWindow>

#include <QPainterPath>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>

namespace {

using namespace lvtest;

// ---------------------------------------------------------------- letters

TEST(SurfaceFontLetters, EachLetterOnceSortedWithTheLineLetterAndADirectLookup) {
  TQMT_SurfaceFont_LetterList l;
  EXPECT_EQ(l.Init_Letters(QStringLiteral("bBab")), 4);  // b, B, a and "│"
  EXPECT_EQ(l.Count(), 4);
  EXPECT_NE(l.GetLetterData(u'B'), nullptr);
  EXPECT_NE(l.GetLetterData(u'B'), l.GetLetterData(u'b'));
  EXPECT_NE(l.GetLetterData(0x2502), nullptr);
  EXPECT_EQ(l.GetLetterData(u'c'), nullptr);
  EXPECT_EQ(l.GetLetterData(0xFFFF), nullptr);  // above the lookup array
  EXPECT_EQ(l.GetLetter(-1), 0);
  EXPECT_EQ(l.GetLetter(4), 0);
  EXPECT_EQ(l.GetLetterDataByIndex(9), nullptr);
  // Sorted as the locale sorts: "a" before "b".
  int ia = -1, ib = -1;
  for (int i = 0; i < l.Count(); ++i) {
    if (l.GetLetter(i) == u'a') ia = i;
    if (l.GetLetter(i) == u'b') ib = i;
  }
  EXPECT_LT(ia, ib);
}

TEST(SurfaceFontLetters, OnlyPrintableLettersOutsideTheSetAreFlagged) {
  TQMT_SurfaceFont_LetterList l;
  l.Init_Letters(QStringLiteral("a "));
  struct TCase {
    char16_t C;
    bool Valid, Flagged;
  };
  for (const TCase c : {TCase{u'a', true, false}, TCase{u' ', true, false}, TCase{u'x', false, true},
                        TCase{0, false, false}, TCase{u'\n', false, false}, TCase{u'\r', false, false},
                        TCase{0x00A0, false, false}}) {
    TQMT_SurfaceFontLetterData* d = nullptr;
    bool flagged = false;
    EXPECT_EQ(l.LetterDataIfValid(c.C, d, flagged), c.Valid) << int(c.C);
    EXPECT_EQ(flagged, c.Flagged) << int(c.C);
  }
}

// ---------------------------------------------------------------- the alphabet (no device)

struct TAlphabetCase {
  int32_t Points;
  uint32_t Size;
};

class SurfaceFontAlphabet : public testing::TestWithParam<TAlphabetCase> {};

TEST_P(SurfaceFontAlphabet, DoublesUntilTheLettersFit) {
  TQMT_D3D_Renderer r(nullptr);
  TQMT_SurfaceFont f(QStringLiteral("Arial"), GetParam().Points, 0, sft2DTexture, 0, 0, false);
  // Without a device the alphabet is laid out and painted, but no texture is made.
  EXPECT_EQ(f.InitDeviceObjects(&r, TQMT_D3D_Renderer::InfoFontLetters()), S_OK);
  EXPECT_FALSE(f.Initialized());
  EXPECT_EQ(f.TexWidth(), GetParam().Size);
  EXPECT_EQ(f.TexHeight(), GetParam().Size);
  EXPECT_EQ(f.AlphabetImage().width(), int(GetParam().Size));
}

INSTANTIATE_TEST_SUITE_P(Sizes, SurfaceFontAlphabet,
                         testing::Values(TAlphabetCase{9, 512}, TAlphabetCase{80, 1024}, TAlphabetCase{120, 2048}),
                         [](const testing::TestParamInfo<TAlphabetCase>& I) {
                           return std::to_string(I.param.Points) + "pt";
                         });

TEST(SurfaceFontAlphabetLimit, StopsAtTheLargestTextureWithALogLine) {
  TLogCapture log;
  TQMT_D3D_Renderer r(nullptr);
  r.FMaxTextureSize = 1024;
  TQMT_SurfaceFont f(QStringLiteral("Arial"), 120, 0, sft2DTexture, 0, 0, false);
  EXPECT_EQ(f.InitDeviceObjects(&r, TQMT_D3D_Renderer::InfoFontLetters()), E_FAIL);
  EXPECT_FALSE(f.Initialized());
  EXPECT_TRUE(log.All().contains(QStringLiteral("the alphabet does not fit into 1024x1024"))) << log.All().toStdString();
}

// Inked pixels of the painted alphabet.
int Ink(const QImage& I) {
  int n = 0;
  for (int y = 0; y < I.height(); ++y)
    for (int x = 0; x < I.width(); ++x) n += qAlpha(I.pixel(x, y)) > 0x80 ? 1 : 0;
  return n;
}

TEST(SurfaceFontStyle, BoldAndItalicGlyphsArePaintedInTheirStyle) {
  TQMT_D3D_Renderer r(nullptr);
  const QString letters = QStringLiteral("ABCDEFGHabcdefgh");
  TQMT_SurfaceFont regular(QStringLiteral("Arial"), 20, 0, sft2DTexture, 0, 0, false);
  TQMT_SurfaceFont bold(QStringLiteral("Arial"), 20, fsBold, sft2DTexture, 0, 0, false);
  TQMT_SurfaceFont italic(QStringLiteral("Arial"), 20, fsItalic, sft2DTexture, 0, 0, false);
  for (TQMT_SurfaceFont* f : {&regular, &bold, &italic}) ASSERT_EQ(f->InitDeviceObjects(&r, letters), S_OK);
  EXPECT_TRUE(bold.PaintFont().bold());
  EXPECT_TRUE(italic.PaintFont().italic());
  EXPECT_GT(Ink(bold.AlphabetImage()), Ink(regular.AlphabetImage()) * 11 / 10);
  EXPECT_NE(italic.AlphabetImage(), regular.AlphabetImage());
  EXPECT_EQ(regular.LetterTexPositionOffset(), 1);
  EXPECT_GE(italic.LetterTexPositionOffset(), 4);
}

TEST(SurfaceFontKinds, TextureFontsDrawNoObjectTextAndZeroSizesFail) {
  TQMT_D3D_Renderer r(nullptr);
  TQMT_SurfaceFont flat(QStringLiteral("Arial"), 12, 0, sft2DTexture, 1, 0, false);
  EXPECT_EQ(flat.Render3DText(QStringLiteral("abc"), 0, nullptr, false, 0), E_FAIL);
  EXPECT_EQ(flat.DrawTexture(0, 0, 10, 10), E_FAIL);
  for (TQMT_SurfaceFontType type : {sft2DTexture, sft3DMesh}) {
    TQMT_SurfaceFont zero(QStringLiteral("Arial"), 0, 0, type, 0, 0, false);
    EXPECT_EQ(zero.InitDeviceObjects(&r, QStringLiteral("abc")), E_FAIL);
    EXPECT_FALSE(zero.Initialized());
  }
  TQMT_SurfaceFont zero(QStringLiteral("Arial"), 0, 0, sft2DTexture, 0, 0, false);
  EXPECT_EQ(zero.DrawText(0, 0, 0xFFFFFFFF, QStringLiteral("a"), 0), E_FAIL);  // not initialised
}

// ---------------------------------------------------------------- letter meshes

double FrontArea(const std::vector<TQMT_3DMesh_Vertex_NTB>& V) {
  double a = 0;
  for (size_t i = 0; i + 2 < V.size(); i += 3) {
    if (V[i].z != 0 || V[i + 1].z != 0 || V[i + 2].z != 0) continue;
    a += std::abs((V[i + 1].x - V[i].x) * (V[i + 2].y - V[i].y) - (V[i + 2].x - V[i].x) * (V[i + 1].y - V[i].y)) / 2;
  }
  return a;
}

struct TOutlineCase {
  const char* Name;
  QPainterPath (*Make)();
  float Depth;
  double Area;       // of the front face, after the scale of 0.5
  size_t Vertices;   // front, back and side triangles; 0: as many as the tessellator cuts
};

const TOutlineCase kOutlines[] = {
    {"Square", [] { QPainterPath p; p.addRect(0, 0, 4, 4); return p; }, 0, 4, 6},
    // A ring: the inner square is a hole under both fill rules.
    {"RingOddEven", [] { QPainterPath p; p.addRect(0, 0, 4, 4); p.addRect(1, 1, 2, 2); return p; }, 0, 3, 0},
    {"RingWinding", [] {
       QPainterPath p;
       p.setFillRule(Qt::WindingFill);
       p.addRect(0, 0, 4, 4);
       p.addPolygon(QPolygonF({{1, 1}, {1, 3}, {3, 3}, {3, 1}, {1, 1}}));  // the other way round
       p.closeSubpath();
       return p;
     }, 0, 3, 0},
    // Extruded: the back face again, and two triangles for each of the four edges.
    {"DeepSquare", [] { QPainterPath p; p.addRect(0, 0, 4, 4); return p; }, 0.25f, 4, 6 + 6 + 4 * 6},
    {"Empty", [] { return QPainterPath(); }, 1, 0, 0},
};

class SurfaceFontOutline : public testing::TestWithParam<TOutlineCase> {};

TEST_P(SurfaceFontOutline, FillsTheOutlineWithItsHolesAndExtrudesIt) {
  const TOutlineCase& c = GetParam();
  const std::vector<TQMT_3DMesh_Vertex_NTB> v = SurfaceFontOutlineMesh(c.Make(), 0.5f, c.Depth);
  if (c.Vertices == 0 && c.Area > 0) {
    EXPECT_EQ(v.size() % 3, 0u);
    EXPECT_GE(v.size(), 12u);
  } else {
    EXPECT_EQ(v.size(), c.Vertices);
  }
  EXPECT_NEAR(FrontArea(v), c.Area, 1e-4);
  for (const TQMT_3DMesh_Vertex_NTB& p : v) {
    EXPECT_LE(p.y, 0.0f);  // y turned up: the path's y 0..4 becomes 0..-2
    EXPECT_TRUE(p.z == 0 || p.z == c.Depth);
    if (p.z == 0 && p.nz != 0) EXPECT_EQ(p.nz, -1.0f);  // the front looks at the camera
  }
}

INSTANTIATE_TEST_SUITE_P(Paths, SurfaceFontOutline, testing::ValuesIn(kOutlines),
                         [](const auto& I) { return std::string(I.param.Name); });

struct TBox {
  float MinX = 1e9f, MaxX = -1e9f, MinY = 1e9f, MaxY = -1e9f;
};
TBox BoxOf(const std::vector<TQMT_3DMesh_Vertex_NTB>& V) {
  TBox b;
  for (const TQMT_3DMesh_Vertex_NTB& p : V) {
    b.MinX = std::min(b.MinX, p.x), b.MaxX = std::max(b.MaxX, p.x);
    b.MinY = std::min(b.MinY, p.y), b.MaxY = std::max(b.MaxY, p.y);
  }
  return b;
}

// A mesh font needs no device for its letters: the layout is measured on the CPU. The line
// letter spans exactly one line height.
class SurfaceFontMeshLayout : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(Font.InitDeviceObjects(&R, QStringLiteral("abH-")), S_OK);
    EXPECT_FALSE(Font.Initialized());  // no device: nothing to draw with
  }
  TBox Layout(const QString& Text) {
    std::vector<TQMT_3DMesh_Vertex_NTB> v;
    EXPECT_TRUE(Font.Layout3DText(Text, v));
    EXPECT_FALSE(v.empty()) << Text.toStdString();
    return BoxOf(v);
  }
  TQMT_D3D_Renderer R{nullptr};
  TQMT_SurfaceFont Font{QStringLiteral("Arial"), 24, 0, sft3DMesh, 0.2f, 0, false};
};

struct TAlignCase {
  const char* Name;
  TQMT_SurfaceFontAlignment_Y Y;
  const char16_t* Text;
  float Top, Bottom;  // of the line letters
};

const TAlignCase kAlignY[] = {
    {"TopAligned", sfayTopAligned, u"\u2502", 0, -1},
    {"Centered", sfayCentered, u"\u2502\n\u2502", 0.5f, -1.5f},
    {"BottomAligned", sfayBottomAligned, u"\u2502\n\u2502", 1, -1},
    {"CenteredComplete", sfayCenteredComplete, u"\u2502\n\u2502", 1, -1},
    {"BottomAlignedComplete", sfayBottomAlignedComplete, u"\u2502\n\u2502", 2, 0},
};

class SurfaceFontMeshAlignY : public SurfaceFontMeshLayout, public testing::WithParamInterface<TAlignCase> {};

TEST_P(SurfaceFontMeshAlignY, TheLinesSitWhereTheAlignmentPutsThem) {
  Font.SetTextAlignment_Y(GetParam().Y);
  const TBox b = Layout(QString::fromUtf16(GetParam().Text));
  EXPECT_NEAR(b.MaxY, GetParam().Top, 0.02f);
  EXPECT_NEAR(b.MinY, GetParam().Bottom, 0.02f);
}

INSTANTIATE_TEST_SUITE_P(Alignments, SurfaceFontMeshAlignY, testing::ValuesIn(kAlignY),
                         [](const auto& I) { return std::string(I.param.Name); });

TEST_F(SurfaceFontMeshLayout, HorizontalAlignmentSpacingAndMarkupMoveTheLetters) {
  Font.SetTextAlignment_X(sfaxLeftAligned);
  const TBox left = Layout(QStringLiteral("HH"));
  EXPECT_GE(left.MinX, 0.0f);
  EXPECT_LT(left.MinX, 0.2f);
  Font.SetTextAlignment_X(sfaxRightAligned);
  EXPECT_LE(Layout(QStringLiteral("HH")).MaxX, 0.0f);
  Font.SetTextAlignment_X(sfaxCentered);
  const TBox centred = Layout(QStringLiteral("HH"));
  EXPECT_NEAR(centred.MinX, -centred.MaxX, 0.1f);
  // Doubled letter spacing widens the text; a doubled line spacing moves the second line down.
  Font.SetTextAlignment_X(sfaxLeftAligned);
  Font.SetCharacterSpacing(2);
  EXPECT_GT(Layout(QStringLiteral("HH")).MaxX - left.MaxX, 0.3f);
  Font.SetCharacterSpacing(1);
  Font.SetTextAlignment_Y(sfayTopAligned);
  Font.SetLineSpacing(2);
  EXPECT_NEAR(Layout(QStringLiteral("\u2502\n\u2502")).MinY, -3, 0.02f);
  Font.SetLineSpacing(1);
  // A tag's scale makes its letters larger; the markers themselves are not drawn.
  ASSERT_TRUE(Font.AssignTagList(QStringLiteral("big@2")));
  const TBox big = Layout(QStringLiteral("<big>\u2502</big>"));
  EXPECT_NEAR(big.MaxY - big.MinY, 2, 0.04f);
  EXPECT_LT(big.MaxX, 2.0f);  // no letters of the markers beside it
}

TEST_F(SurfaceFontMeshLayout, LongLinesBreakAtABlankOrHyphenAndMissingLettersAreFlagged) {
  Font.SetTextAlignment_Y(sfayTopAligned);
  const TBox one = Layout(QStringLiteral("ab ab"));  // the blank is not in the font's set
  Font.SetMaxLineWidth((one.MaxX - one.MinX) * 0.7f);
  const TBox broken = Layout(QStringLiteral("ab ab"));
  EXPECT_LT(broken.MinY, one.MinY - 0.8f);  // a second line
  EXPECT_LT(broken.MaxX - broken.MinX, (one.MaxX - one.MinX) * 0.7f);
  EXPECT_LT(Layout(QStringLiteral("ab-ab")).MinY, one.MinY - 0.8f);
  Font.SetMaxLineWidth(0);
  EXPECT_FALSE(Font.NeedsReload_MissingCharacters());
  Layout(QStringLiteral("a b\r\n\u00A0b"));
  EXPECT_FALSE(Font.NeedsReload_MissingCharacters());
  Layout(QStringLiteral("a\u20ACb"));
  EXPECT_TRUE(Font.NeedsReload_MissingCharacters());
}

TEST_F(SurfaceFontMeshLayout, MarkupColoursTheLettersAfterTheirTagUntilItCloses) {
  ASSERT_TRUE(Font.AssignTagList(QStringLiteral("[Default]@;;;0;1;0;1\nred@;;;1;0;0;1\nblue@;;;0;0;1;0.5")));
  std::vector<TQMT_3DMesh_Vertex_NTB> v;
  std::vector<TQMT_SurfaceFont_ColourRun> runs;
  // Nested: blue inside red, back to red, then the default colour.
  ASSERT_TRUE(Font.Layout3DText(QStringLiteral("a<red>b<blue>H</blue>a</red>b"), v, &runs));
  struct TExpected {
    char16_t Letter;
    TD3DColorValue Colour;
  };
  const TExpected expected[] = {
      {u'a', {0, 1, 0, 1}}, {u'b', {1, 0, 0, 1}}, {u'H', {0, 0, 1, 0.5f}}, {u'a', {1, 0, 0, 1}}, {u'b', {0, 1, 0, 1}}};
  ASSERT_EQ(runs.size(), std::size(expected));
  uint32_t next = 0;
  for (size_t i = 0; i < runs.size(); ++i) {
    const TQMT_SurfaceFont_ColourRun& r = runs[i];
    EXPECT_EQ(r.First, next) << i;  // the runs cover the letters in order, without gaps
    EXPECT_EQ(r.Count, Font.Letters().GetLetterData(expected[i].Letter)->F3DLetterMesh.size()) << i;
    EXPECT_EQ(r.Colour.r, expected[i].Colour.r) << i;
    EXPECT_EQ(r.Colour.g, expected[i].Colour.g) << i;
    EXPECT_EQ(r.Colour.b, expected[i].Colour.b) << i;
    EXPECT_EQ(r.Colour.a, expected[i].Colour.a) << i;
    next += r.Count;
  }
  EXPECT_EQ(next, v.size());
  // Neighbours of one colour share a run; without markup all letters are one white run.
  ASSERT_TRUE(Font.Layout3DText(QStringLiteral("<red>ab</red>"), v, &runs));
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].Count, v.size());
  ASSERT_TRUE(Font.AssignTagList(QString()));
  ASSERT_TRUE(Font.Layout3DText(QStringLiteral("ab"), v, &runs));
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].Colour.r, 1.0f);
  EXPECT_EQ(runs[0].Colour.g, 1.0f);
}

TEST_F(SurfaceFontMeshLayout, UnknownGroupsAreMarkupButALoneLessThanSignIsALetter) {
  auto count = [&](const char16_t* Text) {
    std::vector<TQMT_3DMesh_Vertex_NTB> v;
    EXPECT_TRUE(Font.Layout3DText(QString::fromUtf16(Text), v));
    return v.size();
  };
  ASSERT_TRUE(Font.AssignTagList(QStringLiteral("red@;;;1;0;0;1")));
  const size_t ab = count(u"ab");
  EXPECT_EQ(count(u"a<bb>b"), ab);       // not a tag of the table: consumed all the same
  EXPECT_EQ(count(u"a<b<H>b>b"), ab);    // nested pairs belong to the group
  EXPECT_EQ(count(u"a<red><bb>b"), ab);  // a run of tags at one place
  EXPECT_GT(count(u"a<bb"), ab);         // never closed: its letters are drawn
  // Without a tag table nothing is markup.
  ASSERT_TRUE(Font.AssignTagList(QString()));
  EXPECT_GT(count(u"a<bb>b"), ab);
}

TEST_F(SurfaceFontMeshLayout, AFinerDeviationCutsTheCurvesOfTheLettersIntoMoreChords) {
  // Only the straight line letter keeps its vertices whatever the deviation.
  size_t last = 0, line = 0;
  for (const float deviation : {0.05f, 0.005f, 0.0005f}) {
    TQMT_SurfaceFont font(QStringLiteral("Arial"), 24, 0, sft3DMesh, 0, deviation, false);
    ASSERT_EQ(font.InitDeviceObjects(&R, QStringLiteral("o")), S_OK);
    const size_t n = font.Letters().GetLetterData(u'o')->F3DLetterMesh.size();
    EXPECT_GT(n, last) << deviation;
    const size_t l = font.Letters().GetLetterData(u'\u2502')->F3DLetterMesh.size();
    if (line) EXPECT_EQ(l, line);
    last = n, line = l;
  }
}

// A circle of radius 2 (scaled by 0.5 to 1; Qt's curves meet the true circle within 3e-4): its
// chords keep within the deviation, so the filled area falls short of the circle's by at most the
// perimeter times the deviation.
TEST(SurfaceFontOutlineDeviation, TheChordsStayWithinTheDeviationOfTheCurve) {
  QPainterPath circle;
  circle.addEllipse(QPointF(0, 0), 2, 2);
  size_t last = 0;
  for (const float deviation : {0.1f, 0.01f, 0.001f, 0.0001f}) {
    const std::vector<TQMT_3DMesh_Vertex_NTB> v = SurfaceFontOutlineMesh(circle, 0.5f, 0, deviation);
    const double area = FrontArea(v);
    EXPECT_LE(area, M_PI + 0.002) << deviation;
    EXPECT_GE(area, M_PI - 2 * M_PI * deviation - 0.002) << deviation;
    for (const TQMT_3DMesh_Vertex_NTB& p : v) EXPECT_LE(std::hypot(p.x, p.y), 1.0 + 3e-4);
    EXPECT_GT(v.size(), last) << deviation;
    last = v.size();
  }
  // Zero, negative and broken settings take the default deviation; none runs away.
  const size_t byDefault = SurfaceFontOutlineMesh(circle, 0.5f, 0, 0.001f).size();
  for (const float deviation : {0.0f, -1.0f, NAN, INFINITY}) EXPECT_EQ(SurfaceFontOutlineMesh(circle, 0.5f, 0, deviation).size(), byDefault);
  EXPECT_LT(SurfaceFontOutlineMesh(circle, 0.5f, 0, 1e-30f).size(), 4u * 4u * 1024u * 3u);
}

// ---------------------------------------------------------------- scrolling

struct TScrollCase {
  const char* Name;
  double Position;
  float Offset, Repeats, Lo, Hi;
  std::vector<float> Shifts;  // of a text from y 0 down to -2
};

const TScrollCase kScroll[] = {
    // Without a band the text runs up by its height plus the gap from its place, then again.
    {"FreeFirstPass", 0.5, 1, 0, 0, 0, {0.5f}},
    {"FreeSecondPass", 3.5, 1, 0, 0, 0, {0.5f}},
    {"FreeLastOfOnePass", 2.9, 1, 1, 0, 0, {2.9f}},
    {"FreeAfterOnePass", 3.5, 1, 1, 0, 0, {}},
    {"FreeDownwards", -0.5, 1, 0, 0, 0, {-0.5f}},
    // With a band each pass enters at the lower limit and leaves at the upper one.
    {"BandNotEnteredYet", 0, 1, 0, -1, 1, {}},
    {"BandTopAtTheMiddle", 1, 1, 0, -1, 1, {0}},
    {"BandTwoPassesAtOnce", 3.5, 1, 0, -1, 1, {2.5f, -0.5f}},
    {"BandOnlyOnePass", 3.5, 1, 1, -1, 1, {2.5f}},
    {"BandFirstPassGone", 4, 1, 0, -1, 1, {0}},
    {"BandOnePassGone", 7, 1, 1, -1, 1, {}},
    {"BandNoGap", 2.5, 0, 0, -1, 1, {1.5f, -0.5f}},
    {"BandNegativeGapIsNone", 2.5, -5, 0, -1, 1, {1.5f, -0.5f}},
    // Downwards a pass enters at the upper limit.
    {"BandDownwards", -1, 1, 0, -1, 1, {2}},
    {"BrokenPosition", NAN, 1, 0, -1, 1, {0}},
};

class SurfaceFontAutoscroll : public testing::TestWithParam<TScrollCase> {};

TEST_P(SurfaceFontAutoscroll, ThePassesSitWhereTheClockHasMovedThem) {
  const TScrollCase& c = GetParam();
  TQMT_SurfaceFont_Autoscroll a;
  a.PositionS = c.Position, a.Offset = c.Offset, a.Repeats = c.Repeats, a.Limit_Lo = c.Lo, a.Limit_Hi = c.Hi;
  const std::vector<float> s = SurfaceFontAutoscrollShifts(a, 0, -2);
  ASSERT_EQ(s.size(), c.Shifts.size());
  for (size_t i = 0; i < s.size(); ++i) EXPECT_NEAR(s[i], c.Shifts[i], 1e-5f) << i;
}

INSTANTIATE_TEST_SUITE_P(Positions, SurfaceFontAutoscroll, testing::ValuesIn(kScroll),
                         [](const auto& I) { return std::string(I.param.Name); });

TEST(SurfaceFontAutoscrollBand, AnEmptyTextHasNoPassesAndATinyOneInAHugeBandStaysBounded) {
  TQMT_SurfaceFont_Autoscroll a;
  a.PositionS = 5;
  EXPECT_TRUE(SurfaceFontAutoscrollShifts(a, 0, 0).empty());
  a.Limit_Lo = -1e6f, a.Limit_Hi = 1e6f, a.PositionS = 1e6;
  EXPECT_LE(SurfaceFontAutoscrollShifts(a, 0, -0.001f).size(), 1000u);
}

TEST(SurfaceFontAutoscrollBand, LettersAreCutAtTheBandAndKeepTheirColour) {
  // Two triangles of a unit square from y -1 to 1 (red) and one wholly above the band (blue).
  auto at = [](float X, float Y) {
    TQMT_3DMesh_Vertex_NTB v{};
    v.x = X, v.y = Y, v.nz = -1, v.tu = X, v.tv = -Y;
    return v;
  };
  std::vector<TQMT_3DMesh_Vertex_NTB> v = {at(0, -1), at(0, 1), at(1, 1), at(0, -1), at(1, 1), at(1, -1),
                                           at(0, 3),  at(0, 4), at(1, 4)};
  std::vector<TQMT_SurfaceFont_ColourRun> runs = {{0, 6, {1, 0, 0, 1}}, {6, 3, {0, 0, 1, 1}}};
  SurfaceFontClipToBand(v, runs, -0.5f, 0.5f);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].Colour.r, 1.0f);
  EXPECT_EQ(runs[0].Count, v.size());
  EXPECT_NEAR(FrontArea(v), 1.0, 1e-5);  // the square's middle band
  for (const TQMT_3DMesh_Vertex_NTB& p : v) {
    EXPECT_GE(p.y, -0.5f - 1e-6f);
    EXPECT_LE(p.y, 0.5f + 1e-6f);
    EXPECT_NEAR(p.tv, -p.y, 1e-6f);  // the cut points carry the interpolated values
    EXPECT_EQ(p.nz, -1.0f);
  }
  // Each cut triangle turns the same way as before.
  for (size_t i = 0; i + 2 < v.size(); i += 3)
    EXPECT_LT((v[i + 1].x - v[i].x) * (v[i + 2].y - v[i].y) - (v[i + 2].x - v[i].x) * (v[i + 1].y - v[i].y), 0);
}

int64_t g_HandClockMS = 0;
int64_t HandClock() { return g_HandClockMS; }

TEST(SurfaceFontAutoscrollClock, TheTextsSlaveClockRunsAtItsRateFromWhenItStarted) {
  SetGlobalMediaManagerClock(&HandClock);
  g_HandClockMS = 1000;
  auto transport = std::make_unique<TGlobalMediaManager>(true, false);
  GlobalMediaManager = transport.get();
  double s = -1;
  EXPECT_FALSE(SurfaceFontAutoscrollPosition(9, s));  // no clock of its own yet
  TLiveClockStream* clock = transport->LiveClockStreamManager()->GetLiveClockStream(0);
  ASSERT_NE(clock, nullptr);
  TLiveClockStream_Slave* slave = nullptr;
  ASSERT_TRUE(clock->SlaveClockStream_Add(QStringLiteral("AS9"), slave));
  slave->SetSpeedRate(2);
  slave->SetStatus(msPlaying);
  ASSERT_TRUE(SurfaceFontAutoscrollPosition(9, s));
  EXPECT_NEAR(s, 0.0, 1e-9);
  g_HandClockMS += 1500;
  ASSERT_TRUE(SurfaceFontAutoscrollPosition(9, s));
  EXPECT_NEAR(s, 3.0, 1e-9);  // 1.5 s at twice the speed
  EXPECT_FALSE(SurfaceFontAutoscrollPosition(8, s));
  EXPECT_FALSE(SurfaceFontAutoscrollPosition(-1, s));
  EXPECT_EQ(slave->RefCount(), 1);  // reading it holds no reference
  TLiveClockStream_Slave::ReleaseRef(slave);
  EXPECT_FALSE(SurfaceFontAutoscrollPosition(9, s));
  GlobalMediaManager = nullptr;
  transport.reset();
  EXPECT_FALSE(SurfaceFontAutoscrollPosition(9, s));  // no transport
  SetGlobalMediaManagerClock(nullptr);
}

TEST(SurfaceFontReferences, ReleasingAVariableOfAnotherFontOnlyClearsIt) {
  auto* a = new TQMT_SurfaceFont(QStringLiteral("Arial"), 9, 0, sft2DTexture, 0, 0, false);
  TQMT_SurfaceFont b(QStringLiteral("Arial"), 9, 0, sft2DTexture, 0, 0, false);
  TQMT_SurfaceFont* v = &b;
  EXPECT_FALSE(a->Reference_ReleaseAndNil(v));
  EXPECT_EQ(v, nullptr);
  TQMT_SurfaceFont* shared = a->Reference_Add();
  TQMT_SurfaceFont* first = a;
  EXPECT_TRUE(a->Reference_ReleaseAndNil(first));  // one reference left
  EXPECT_TRUE(shared->Reference_ReleaseAndNil(shared));  // the last one frees it
}

// ---------------------------------------------------------------- markup

TEST(SurfaceFontTags, TheDefaultLineGivesTheStartingValuesOfTheOthers) {
  TQMT_SurfaceFont f(QStringLiteral("Arial"), 9, 0, sft2DTexture, 0, 0, false);
  ASSERT_TRUE(f.AssignTagList(QStringLiteral("x[Default]x@2;0;0;1;0;0;1\r\nb@;;;0;0;1;1\nbroken\ni@CDATA;3")));
  TQMT_SurfaceFont_XMLFormatData& t = f.XMLFormatData();
  ASSERT_EQ(t.Count(), 3);
  EXPECT_EQ(t.GetTag(0), QStringLiteral("b"));
  EXPECT_EQ(t.GetStartTag(0), QStringLiteral("b>"));
  EXPECT_EQ(t.GetEndTag(0), QStringLiteral("/b>"));
  EXPECT_DOUBLE_EQ(t.GetTagTextScale(0), 2.0);
  EXPECT_DOUBLE_EQ(t.GetTagTextLineOffsetUp(0), 0.0);
  const TD3DColorValue blue = t.GetTagTextColor(0);
  EXPECT_EQ(blue.r, 0.0f);
  EXPECT_EQ(blue.b, 1.0f);
  EXPECT_EQ(blue.a, 1.0f);
  EXPECT_EQ(t.GetTag(1), QString());  // no "@": matches nothing, built-in style
  EXPECT_DOUBLE_EQ(t.GetTagTextScale(1), 1.0);
  EXPECT_EQ(t.GetTag(2), QStringLiteral("i"));
  EXPECT_DOUBLE_EQ(t.GetTagTextScale(2), 3.0);
  EXPECT_EQ(t.GetTagTextColor(2).g, 0.0f);  // the default's green
  // Out of range: the neutral values.
  EXPECT_EQ(t.GetTag(7), QString());
  EXPECT_DOUBLE_EQ(t.GetTagTextScale(-1), 1.0);
  EXPECT_EQ(t.GetTagTextColor(9).g, 1.0f);
  EXPECT_FALSE(t.GetTagIsActive(9));
  // A default line without "@" brings the built-in style back.
  ASSERT_TRUE(f.AssignTagList(QStringLiteral("[Default]\nb@4")));
  EXPECT_DOUBLE_EQ(f.FDefaultTextStyle.TextScale, 1.0);
  EXPECT_EQ(f.FDefaultTextStyle.TextColor.g, 1.0f);
}

TEST(SurfaceFontTags, AnEmptyStackAnswersWithTheDefaultStyle) {
  TQMT_SurfaceFont f(QStringLiteral("Arial"), 9, 0, sft2DTexture, 0, 0, false);
  f.FDefaultTextStyle.TextScale = 3;
  TQMT_SurfaceFont_TextStyle_Stack& s = f.TextStyleStack();
  EXPECT_DOUBLE_EQ(s.RemoveFromStack().TextScale, 3.0);
  s.AddToStack({2, 0, 0, {1, 0, 0, 1}});
  s.AddToStack({5, 0, 0, {1, 0, 0, 1}});
  auto clone = TQMT_SurfaceFont_TextStyle_Stack::CloneFrom(s);
  EXPECT_DOUBLE_EQ(s.RemoveFromStack().TextScale, 2.0);
  EXPECT_DOUBLE_EQ(clone->TextStyle().TextScale, 5.0);
  s.ClearStack();
  EXPECT_DOUBLE_EQ(s.TextStyle().TextScale, 3.0);
}

// ---------------------------------------------------------------- on a renderer

class SurfaceFontOnRenderer : public IdleRendererFixture {
 protected:
  void SetUp() override {
    InstallSurfaceFontHooks();
    InitRendererFixture::SetUp();
    RemoveSurfaceFontHooks();
    StartIdle(320, 120);
    if (HasFatalFailure()) return;
    Font = dynamic_cast<TQMT_SurfaceFont*>(R->InfoStr_QMTFont);
    ASSERT_NE(Font, nullptr);
    ASSERT_TRUE(Font->Initialized());
  }
  void TearDown() override {
    Base.reset();
    IdleRendererFixture::TearDown();
  }
  void WithTechniques() {
    Base = std::make_unique<BaseShaderTechniques>(*R, R->FD3D12_Device.get());
    for (const TQMT_D3D_Renderer::TGlobalTechnique& t : TQMT_D3D_Renderer::GlobalTechniques())
      if (t.Handle == &TQMT_D3D_Renderer::FD3D12_ShaderTechnique_BackbufferRendertarget ||
          t.Handle == &TQMT_D3D_Renderer::FD3D12_ShaderTechnique_SurfaceFont_2D)
        ASSERT_TRUE(BaseShaderTechniques::BecomesValid(t, *R)) << t.Technique;
  }
  // DrawText inside a recording of the graphics list, as in a head pass.
  HRESULT Draw(const QString& Text, uint32_t Flags = 0) {
    TQMT_D3D12_Renderer_CommandManager* g = R->FD3D12_CommandManager_Graphics;
    EXPECT_TRUE(g->Lock(INFINITE));
    EXPECT_EQ(g->CommandList_BeginRecording(), S_OK);
    const HRESULT hr = Font->DrawText(10, 10, 0xFFFFFFFF, Text, Flags);
    g->CommandList_EndRecordingAndExecute(true, false, nullptr);
    g->Unlock();
    return hr;
  }
  float Line() const { return Font->LineHeight() * float(Font->TexHeight()); }

  std::unique_ptr<BaseShaderTechniques> Base;
  TQMT_SurfaceFont* Font = nullptr;
};

TEST_F(SurfaceFontOnRenderer, TheOverlayFontGetsItsAlphabetTexture) {
  EXPECT_EQ(Font->FontName(), QStringLiteral("Arial"));
  EXPECT_EQ(Font->Height(), 9);
  EXPECT_EQ(Font->TexWidth(), 512u);
  EXPECT_EQ(Font->Letters().Count(), 103);  // 105 letters, three of them twice, and "│"
  EXPECT_GT(Line(), 8.0f);
}

TEST_F(SurfaceFontOnRenderer, TextExtentsCountTheLastLine) {
  // Without the technique nothing is drawn, but the extents are measured.
  Draw(QStringLiteral("Ab"));
  EXPECT_GT(Font->LastTextWidth(), 0.0f);
  EXPECT_FLOAT_EQ(Font->LastTextHeight(), Line());
  Draw(QStringLiteral("A"));
  const float a = Font->LastTextWidth();
  Draw(QStringLiteral("A\nbb"));
  EXPECT_FLOAT_EQ(Font->LastTextHeight(), 2 * Line());
  EXPECT_GT(Font->LastTextWidth(), a);  // the longer second line
  Draw(QStringLiteral("A\n"));
  EXPECT_FLOAT_EQ(Font->LastTextHeight(), Line());
  EXPECT_FLOAT_EQ(Font->LastTextWidth(), a);
  EXPECT_EQ(Font->LastDraw_NumFaces(), 2u);
}

TEST_F(SurfaceFontOnRenderer, MissingLettersAreSkippedAndFlaggedAndEmptyCallsFail) {
  Draw(QStringLiteral("a b"));
  EXPECT_FALSE(Font->NeedsReload_MissingCharacters());
  EXPECT_EQ(Font->LastDraw_NumFaces(), 4u);
  Draw(QStringLiteral("a\u20ACb"));
  EXPECT_TRUE(Font->NeedsReload_MissingCharacters());
  EXPECT_EQ(Font->LastDraw_NumFaces(), 4u);
  EXPECT_EQ(Draw(QString()), E_FAIL);
  const char16_t text[] = u"abc";
  EXPECT_EQ(Font->DrawText(0, 0, 0xFFFFFFFF, text, 0, 0), E_FAIL);  // a length of 0
  WithTechniques();
  EXPECT_EQ(Draw(QStringLiteral("   ")), S_OK);  // spaces only: nothing to draw
  EXPECT_EQ(Font->LastDraw_NumFaces(), 0u);
}

TEST_F(SurfaceFontOnRenderer, TheStatusLineLandsInThePictureAndOverlayLinesStack) {
  WithTechniques();
  R->SetStatusStr(QStringLiteral("Playing"));
  // White letters in the bottom 20 rows, left of the middle; nothing white above them. The text
  // technique makes its state for the info layer on the shader manager's thread, so the first
  // frames may come without text.
  int below = 0, above = 0;
  for (int frame = 0; frame < 300 && below == 0; ++frame) {
    const std::vector<uint8_t> px = RunFrame(*R, 1000 + frame * 40);
    ASSERT_FALSE(px.empty());
    const uint32_t w = uint32_t(R->CurrentBackbuffer()->Resource()->GPUResource->Desc.Width);
    const uint32_t h = uint32_t(px.size() / 4 / w);
    below = above = 0;
    for (uint32_t y = 0; y < h; ++y)
      for (uint32_t x = 0; x < w / 2; ++x) {
        const uint8_t* p = &px[(size_t(y) * w + x) * 4];
        const bool white = p[0] > 200 && p[1] > 200 && p[2] > 200;
        (y + 22 >= h ? below : above) += white ? 1 : 0;
      }
    if (below == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_GT(below, 20);
  EXPECT_EQ(above, 0);
  // Two overlay texts in a row: the second starts one line below the first.
  R->InfoStr_TextOutPos = QPoint(0, 0);
  TQMT_D3D12_Renderer_CommandManager* g = R->FD3D12_CommandManager_Graphics;
  ASSERT_TRUE(g->Lock(INFINITE));
  ASSERT_EQ(g->CommandList_BeginRecording(), S_OK);
  ASSERT_EQ(R->SetRendertargetAndDepthStencilBuffer(&R->FBackbuffer_RenderTargetSurfaceLayer2, nullptr,
                                                    QStringLiteral("Infos"), g, false, 0),
            S_OK);
  R->FBackbuffer_RenderTargetViewport_Layer2.SetViewport12(g->Renderer_CommandList());
  R->ASCII_TextOut(QStringLiteral("one"), true, 2, 0, 0xFFFFFFFF, 0);
  R->ASCII_TextOut(QStringLiteral("two"), true, -1, -1, 0xFFFFFFFF, 0);
  g->CommandList_EndRecordingAndExecute(true, false, nullptr);
  g->Unlock();
  EXPECT_EQ(R->InfoStr_TextOutPos.y(), 2 * int32_t(Line()));
}

TEST_F(SurfaceFontOnRenderer, TheStatusLineOfEachFrameReusesTheBuffersOfTheFramesInFlight) {
  // Each frame's status line took a vertex buffer of its own, never given back: a stopped
  // show's output grew by about 50 MiB a minute.
  WithTechniques();
  R->SetStatusStr(QStringLiteral("Stopped"));
  int64_t now = 1000;
  // The text technique's state comes from the shader manager's thread: the first frames may
  // draw nothing (and take no buffer).
  for (int frame = 0; frame < 300 && (!Font->VertexBuffers() || Font->VertexBuffers()->BufferCount() == 0);
       ++frame) {
    ASSERT_FALSE(RunFrame(*R, now += 40).empty());
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_NE(Font->VertexBuffers(), nullptr);
  ASSERT_GT(Font->VertexBuffers()->BufferCount(), 0u) << "no status line was drawn";
  // Once every frame in flight has had its turn, more frames of the same texts add none.
  const int inFlight = int(Font->VertexBuffers()->Max_Frames());
  for (int frame = 0; frame < 2 * inFlight; ++frame) ASSERT_FALSE(RunFrame(*R, now += 40).empty());
  const size_t settled = Font->VertexBuffers()->BufferCount();
  for (int frame = 0; frame < 60; ++frame) ASSERT_FALSE(RunFrame(*R, now += 40).empty());
  EXPECT_GT(Font->LastDraw_NumFaces(), 0u);
  EXPECT_EQ(Font->VertexBuffers()->BufferCount(), settled);
}

}  // namespace

// ---------------------------------------------------------------- on a window under Xvfb

namespace {

constexpr const char* kOverlayInnerVar = "LV_SURFACEFONT_OVERLAY_INNER";
constexpr const char* kOverlayShotVar = "LV_SURFACEFONT_OVERLAY_SHOT";

class OverlayInner : public testing::Test {
 public:
  void TestBody() override;
};

[[maybe_unused]] const bool g_OverlayRegistered = [] {
  if (std::getenv(kOverlayInnerVar))
    testing::RegisterTest("SurfaceFontOverlayInner", "TheWindowShowsTheInfoOverlay", nullptr, nullptr, __FILE__, __LINE__,
                          []() -> OverlayInner* { return new OverlayInner; });
  return true;
}();

void OverlayInner::TestBody() {
  ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
  TLogCapture log;
  auto env = std::make_unique<TWindowRendererEnv>();
  {
    QWindow window;
    ASSERT_TRUE(TWindowRendererEnv::ShowExposed(window));
    window.resize(800, 450);
    Pump(300);
    InstallSurfaceFontHooks();
    auto r = TWindowRendererEnv::RendererOn(window);
    RemoveSurfaceFontHooks();
    r->FColorBackground = {0.1f, 0.15f, 0.3f, 1.0f};
    r->Renderer_Initialize();
    ASSERT_TRUE(r->FRenderer_Initialized.load()) << log.All().toStdString();
    r->SetRenderer_TimerEnabled(false);
    {
      BaseShaderTechniques base(*r, r->FD3D12_Device.get());
      for (const TQMT_D3D_Renderer::TGlobalTechnique& t : TQMT_D3D_Renderer::GlobalTechniques())
        ASSERT_TRUE(BaseShaderTechniques::BecomesValid(t, *r)) << t.Technique;
      r->InfoMode = true;
      r->SetStatusStr(QStringLiteral("Playing"));
      r->SetRenderer_TimerEnabled(true);
      const uint64_t from = r->RenderFrameNr.load();
      QElapsedTimer t;
      t.start();
      while (r->RenderFrameNr.load() < from + 30 && t.elapsed() < 20000) Pump(20);
      Pump(200);
      const QImage shot = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
      if (const char* path = std::getenv(kOverlayShotVar)) shot.save(QString::fromLocal8Bit(path));
      r->SetRenderer_TimerEnabled(false);
      // White overlay letters in the window's top-left corner and in its status line.
      auto whiteIn = [&](QRect Area) {
        int n = 0;
        for (int y = Area.top(); y <= Area.bottom(); ++y)
          for (int x = Area.left(); x <= Area.right(); ++x) {
            const QColor c = shot.pixelColor(window.mapToGlobal(QPoint(x, y)));
            n += c.red() > 200 && c.green() > 200 && c.blue() > 200 ? 1 : 0;
          }
        return n;
      };
      EXPECT_GT(whiteIn(QRect(0, 0, 400, 60)), 50);
      EXPECT_GT(whiteIn(QRect(0, window.height() - 22, 300, 20)), 20);
    }
    r.reset();
  }
  const int32_t messagesBefore = env->MessagesBefore;
  env.reset();
  EXPECT_EQ(TQMT_D3D12_VkDevice::ValidationMessagesOfProcess(), messagesBefore) << log.All().toStdString();
}

TEST(SurfaceFontOverlay, TheInfoOverlayIsReadableOnAWindow) {
  if (std::getenv(kOverlayInnerVar)) GTEST_SKIP() << "inner run";
  const char* keep = std::getenv(kOverlayShotVar);
  const QString shot = keep ? QString::fromLocal8Bit(keep)
                            : NewTempDir(QStringLiteral("overlay")) + QStringLiteral("/screen.png");
  const TInnerRun run = RunUnderXvfb(kOverlayInnerVar, QStringLiteral("SurfaceFontOverlayInner.*"),
                                     QString::fromLatin1(kOverlayShotVar), shot);
  if (!run.SkipReason.isEmpty()) GTEST_SKIP() << run.SkipReason.toStdString();
  EXPECT_TRUE(run.Passed) << run.Output.toStdString();
}

}  // namespace
