// Overlay letters overlapped and clipped each other ("Stopped" read "Stcpped"): the pen moved
// less than the font's advance and every letter's cell reached into the next one's, whose dark
// rim then covered the earlier ink. The status line is rendered on lavapipe and compared with
// QPainter's drawing of the same text in the same font, pairs not kerned.
#include "RendererFixture.h"
#include "Techniques.h"

#include "render/objects/QMT_SurfaceFont.h"

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <chrono>
#include <thread>

namespace {

using namespace lvtest;

constexpr int32_t kWidth = 480, kHeight = 120;

struct TBox {
  float l, t, r, b;
};

// The quads of the last drawn text, six vertices each.
std::vector<TBox> GlyphBoxes(const TQMT_SurfaceFont& F) {
  std::vector<TBox> out;
  const std::vector<TFont2DVertex>& v = F.LastVertices();
  for (size_t i = 0; i + 6 <= F.LastDraw_NumVertices(); i += 6) {
    TBox b{v[i].x, v[i].y, v[i].x, v[i].y};
    for (size_t k = i; k < i + 6; ++k) {
      b.l = std::min(b.l, v[k].x), b.r = std::max(b.r, v[k].x);
      b.t = std::min(b.t, v[k].y), b.b = std::max(b.b, v[k].y);
    }
    out.push_back(b);
  }
  return out;
}

// Columns holding white ink in the rows Top..Bottom: bright pixels (Strong), or any grey a
// letter's edge over its dark rim gives.
std::vector<bool> InkColumns(const QImage& I, int Top, int Bottom, bool Strong = true) {
  const int floor = Strong ? 160 : 90;
  std::vector<bool> out(size_t(I.width()), false);
  for (int y = std::max(Top, 0); y <= std::min(Bottom, I.height() - 1); ++y)
    for (int x = 0; x < I.width(); ++x) {
      const QRgb p = I.pixel(x, y);
      if (qRed(p) > floor && qGreen(p) > floor && qBlue(p) > floor) out[size_t(x)] = true;
    }
  return out;
}

// Columns of A with no ink of B within one pixel.
std::vector<int> Unmatched(const std::vector<bool>& A, const std::vector<bool>& B) {
  std::vector<int> out;
  for (int x = 0; x < int(A.size()); ++x) {
    if (!A[size_t(x)]) continue;
    bool near = false;
    for (int d = -1; d <= 1; ++d) near |= x + d >= 0 && x + d < int(B.size()) && B[size_t(x + d)];
    if (!near) out.push_back(x);
  }
  return out;
}

QString ColumnsText(const std::vector<int>& C) {
  QStringList s;
  for (int c : C) s << QString::number(c);
  return s.join(QLatin1Char(' '));
}

class SurfaceFontMetrics : public IdleRendererFixture {
 protected:
  void SetUp() override {
    InstallSurfaceFontHooks();
    InitRendererFixture::SetUp();
    RemoveSurfaceFontHooks();
    StartIdle(kWidth, kHeight);
    if (HasFatalFailure()) return;
    Font = dynamic_cast<TQMT_SurfaceFont*>(R->InfoStr_QMTFont);
    ASSERT_NE(Font, nullptr);
    ASSERT_TRUE(Font->Initialized());
    Base = std::make_unique<BaseShaderTechniques>(*R, R->FD3D12_Device.get());
    for (const TQMT_D3D_Renderer::TGlobalTechnique& t : TQMT_D3D_Renderer::GlobalTechniques())
      if (t.Handle == &TQMT_D3D_Renderer::FD3D12_ShaderTechnique_BackbufferRendertarget ||
          t.Handle == &TQMT_D3D_Renderer::FD3D12_ShaderTechnique_SurfaceFont_2D) {
        ASSERT_TRUE(BaseShaderTechniques::BecomesValid(t, *R)) << t.Technique;
      }
  }
  void TearDown() override {
    Base.reset();
    IdleRendererFixture::TearDown();
  }
  // A frame with the status line drawn (the text technique may need a few frames first).
  QImage StatusFrame() {
    for (int frame = 0; frame < 300; ++frame) {
      const std::vector<uint8_t> px = RunFrame(*R, 1000 + frame * 40);
      EXPECT_EQ(px.size(), size_t(kWidth) * kHeight * 4);
      if (px.size() != size_t(kWidth) * kHeight * 4) return {};
      const QImage img =
          QImage(px.data(), kWidth, kHeight, kWidth * 4, QImage::Format_RGBA8888).convertToFormat(QImage::Format_RGB32);
      const std::vector<bool> ink = InkColumns(img, 0, kHeight - 1);
      if (Font->LastDraw_NumVertices() > 0 && std::count(ink.begin(), ink.end(), true) > 0) return img;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ADD_FAILURE() << "no status line was drawn";
    return {};
  }

  std::unique_ptr<BaseShaderTechniques> Base;
  TQMT_SurfaceFont* Font = nullptr;
};

TEST_F(SurfaceFontMetrics, TheStatusLineStandsWhereQPainterPutsItsLetters) {
  for (const char* status : {"Stopped", "Playing", "Paused"}) {
    SCOPED_TRACE(status);
    R->SetStatusStr(QString::fromLatin1(status));
    const QImage rendered = StatusFrame();
    ASSERT_FALSE(rendered.isNull());
    const QString text = R->BuildStatusLineText(R->AnyObjectLoadingOrBusy(0, true, nullptr, nullptr));

    // The status line's pen starts at (2, height - 20) on the overlay.
    QFont font = Font->PaintFont();
    font.setKerning(false);
    ASSERT_FALSE(font.kerning());
    QImage drawn(kWidth, kHeight, QImage::Format_RGB32);
    drawn.fill(Qt::black);
    {
      QPainter p(&drawn);
      p.setFont(font);
      p.setPen(Qt::white);
      p.drawText(QPointF(2, kHeight - 20 + std::ceil(QFontMetricsF(font).ascent())), text);
    }
    const std::vector<bool> got = InkColumns(rendered, kHeight - 24, kHeight - 1);
    const std::vector<bool> want = InkColumns(drawn, kHeight - 24, kHeight - 1);
    const std::vector<bool> gotAny = InkColumns(rendered, kHeight - 24, kHeight - 1, false);
    const std::vector<bool> wantAny = InkColumns(drawn, kHeight - 24, kHeight - 1, false);
    ASSERT_GT(std::count(want.begin(), want.end(), true), 40);
    const std::vector<int> missing = Unmatched(want, gotAny), extra = Unmatched(got, wantAny);
    EXPECT_EQ(missing, std::vector<int>{}) << "QPainter's ink missing in the picture at columns "
                                           << ColumnsText(missing).toStdString();
    EXPECT_EQ(extra, std::vector<int>{}) << "ink where QPainter has none at columns " << ColumnsText(extra).toStdString();
    // Nothing of the status line above its band.
    const std::vector<bool> above = InkColumns(rendered, 0, kHeight - 25);
    EXPECT_EQ(std::count(above.begin(), above.end(), true), 0);

    // One quad per letter that is not a blank, none over another.
    const std::vector<TBox> boxes = GlyphBoxes(*Font);
    EXPECT_EQ(boxes.size(), size_t(text.size() - text.count(QLatin1Char(' '))));
    for (size_t i = 0; i < boxes.size(); ++i)
      for (size_t k = i + 1; k < boxes.size(); ++k) {
        const bool overlap = boxes[i].l < boxes[k].r && boxes[k].l < boxes[i].r && boxes[i].t < boxes[k].b &&
                             boxes[k].t < boxes[i].b;
        EXPECT_FALSE(overlap) << "letters " << i << " and " << k << " of \"" << text.toStdString() << "\": ["
                              << boxes[i].l << ", " << boxes[i].r << "] and [" << boxes[k].l << ", " << boxes[k].r
                              << "]";
      }
  }
}

// A long line drifts by the error of every advance: its pen ends where QPainter's does.
TEST_F(SurfaceFontMetrics, ALongLineEndsWhereTheFontsAdvancesEnd) {
  const QString text = QStringLiteral("Stopped Playing Paused 0123456789 mmmm iiii WWWW");
  TQMT_D3D12_Renderer_CommandManager* g = R->FD3D12_CommandManager_Graphics;
  ASSERT_TRUE(g->Lock(INFINITE));
  ASSERT_EQ(g->CommandList_BeginRecording(), S_OK);
  ASSERT_EQ(R->SetRendertargetAndDepthStencilBuffer(&R->FBackbuffer_RenderTargetSurfaceLayer2, nullptr,
                                                    QStringLiteral("Infos"), g, false, 0),
            S_OK);
  R->FBackbuffer_RenderTargetViewport_Layer2.SetViewport12(g->Renderer_CommandList());
  Font->DrawText(0, 0, 0xFFFFFFFF, text + QLatin1Char('\n'), 0);
  g->CommandList_EndRecordingAndExecute(true, false, nullptr);
  g->Unlock();
  QFont font = Font->PaintFont();
  font.setKerning(false);
  EXPECT_NEAR(Font->LastTextWidth(), QFontMetricsF(font).horizontalAdvance(text), 1.0);
}

}  // namespace
