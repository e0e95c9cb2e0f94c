// A mask's and a warp's editor views painted into the editors' preview swap chain (lavapipe, own X
// display): no full-state view draws nothing, the curve or grid is left out at grid brightness 0
// while the outline and frame stay, handles take their colours and sizes, the warp's texture
// frame and anchors show only when they mean something; the mask editor's frame paints and drags
// on its own swap chain.
#include "../render/core/RendererFixture.h"
#include "MultiheadTestSupport.h"
#include "WarpEditorSupport.h"
#include "WarpRenderSupport.h"

#include "multihead/QMT_ExtraWindowedSwapChain.h"
#include "multihead/QMT_SoftedgeMaskConfiguration.h"
#include "multihead/QMT_SoftedgeMaskConfiguration_Manager.h"
#include "multihead/QMT_SoftedgeMask_Editor_Dialog.h"
#include "multihead/QMT_SoftedgeMask_Editor_Frame.h"
#include "multihead/QMT_WarpConfiguration_Manager.h"
#include "render/objects/QMT_TexImage.h"

#include "core/Globale_Definitionen_Setup.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <cstdlib>

namespace {

using namespace lvtest;

constexpr const char* kInnerVar = "LV_MASK_VIEW_INNER";
constexpr int kW = 200, kH = 200;

struct TPx {
  int r, g, b;
};

class MaskViewInner : public IdleRendererFixture {
 protected:
  void SetUp() override {
    FOld = SoftedgeMaskPresetsFolder;
    SoftedgeMaskPresetsFolder = NewTempDir(QStringLiteral("maskview")) + QLatin1Char('/');
    IdleRendererFixture::SetUp();
    if (HasFatalFailure()) return;
    Warps = new TQMT_WarpConfiguration_Manager(R.get());
    R->FWarpManager = Warps;  // the renderer frees it
    StartIdle(64, 64);
    if (HasFatalFailure()) return;
    Base = mhtest::WarpOutputTechniques(*R);
    for (const TQMT_D3D_Renderer::TGlobalTechnique& g : TQMT_D3D_Renderer::GlobalTechniques())
      if (g.Handle == &TQMT_D3D_Renderer::FD3D12_ShaderTechnique_SoftedgeWarp_SimpleVertex) {
        EXPECT_TRUE(BaseShaderTechniques::BecomesValid(g, *R)) << g.Technique;
      }
    Masks = std::make_unique<TQMT_SoftedgeMaskConfiguration_Manager>(R.get());
    Mask = std::make_unique<TQMT_SoftedgeMaskConfiguration>(Masks.get(), QString());
    Panel->resize(kW, kH);
    Panel->show();
    QElapsedTimer t;
    t.start();
    while (!Panel->isExposed() && t.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    ASSERT_TRUE(Panel->isExposed());
    Chain = std::make_unique<TQMT_ExtraWindowedSwapChain>(R.get(), Panel.get());
  }
  void TearDown() override {
    if (HasFailure())
      for (const QString& l : CapturedLines())
        if (l.contains(QStringLiteral("rror")) || l.contains(QStringLiteral("Softedge"))) std::printf("LOG %s\n", qPrintable(l));
    Warp = nullptr;
    Mask.reset();
    Masks.reset();
    Chain.reset();
    Panel.reset();
    Base.reset();
    IdleRendererFixture::TearDown();
    SoftedgeMaskPresetsFolder = FOld;
  }
  // One paint of the view; the pixels as drawn, read before the present. Repeats while a step
  // is not ready yet (its techniques compile on the idle steps: slow on a busy machine).
  std::vector<uint8_t> Paint(bool FullState = true, HRESULT* Result = nullptr) {
    for (QDeadlineTimer ready(60000); !ready.hasExpired();) {
      EXPECT_EQ(Chain->Prepare(true), S_OK);
      const HRESULT hr = Warp ? Warp->Render(Chain->CommandManager(), 0, FullState, 0, 0)
                              : Mask->Render(Chain->CommandManager(), 0, FullState);
      TQMT_D3D12_Renderer_CommandManager* m = Chain->CommandManager();
      EXPECT_EQ(m->CommandList_EndRecordingAndExecute(true, false, nullptr), S_OK);
      std::vector<uint8_t> px = ReadSurface(*R, *Chain->CurrentBackbuffer());
      EXPECT_EQ(m->CommandList_BeginRecording(), S_OK);
      Chain->Present();
      if (hr != S_FALSE) {
        if (Result) *Result = hr;
        return px;
      }
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    ADD_FAILURE() << "the view never became ready";
    return {};
  }
  TPx At(const std::vector<uint8_t>& Px, QPoint P) const {
    const size_t i = (size_t(P.y()) * kW + size_t(P.x())) * 4;
    if (i + 3 >= Px.size()) return {-1, -1, -1};
    const bool bgra = Chain->Format() == DXGI_FORMAT(87);
    return bgra ? TPx{Px[i + 2], Px[i + 1], Px[i]} : TPx{Px[i], Px[i + 1], Px[i + 2]};
  }
  QPoint PixelOf(const TD3DXVector3& P) const {
    return mhtest::EditorPixelOf(*Mask->Edited_SoftedgeMaskMeshData(), P, kW, kH);
  }
  // The bright pixels within Radius of P.
  int LitAround(const std::vector<uint8_t>& Px, QPoint P, int Radius) const {
    int n = 0;
    for (int dy = -Radius; dy <= Radius; ++dy)
      for (int dx = -Radius; dx <= Radius; ++dx) {
        const TPx c = At(Px, P + QPoint(dx, dy));
        n += c.r + c.g + c.b > 150;
      }
    return n;
  }
  size_t Lit(const std::vector<uint8_t>& Px) const {
    size_t n = 0;
    for (size_t i = 0; i + 3 < Px.size(); i += 4) n += (Px[i] | Px[i + 1] | Px[i + 2]) != 0;
    return n;
  }

  // Waits for the frame's preview to show and paints it once; the start's pixel there.
  static QPoint Ready(TFrame_QMT_SoftedgeMaskEditor& F, TQMT_SoftedgeMaskConfiguration* M) {
    QWindow* pw = F.PreviewWindow();
    QElapsedTimer t;
    t.start();
    while ((!pw->isExposed() || pw->width() < 400) && t.elapsed() < 5000)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_TRUE(pw->isExposed());
    bool painted = false;
    for (int i = 0; i < 50 && !painted; ++i) {
      painted = F.Paint();
      if (!painted) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    EXPECT_TRUE(painted);
    if (!painted || !M->Edited_SoftedgeMaskMeshData()) return {};
    return mhtest::EditorPixelOf(*M->Edited_SoftedgeMaskMeshData(), M->StartPoint()->DestPosition, pw->width(),
                                 pw->height());
  }
  // A frame of its own on M, shown as the dialog shows it; the start's pixel.
  static QPoint ShowEditor(TFrame_QMT_SoftedgeMaskEditor& F, TQMT_SoftedgeMaskConfiguration* M) {
    F.StopAutosaveTimer();
    F.SetAssignedSoftedgeMaskConfiguration(M);
    F.resize(994, 787);
    F.show();
    return Ready(F, M);
  }

  // The program's decoder of the handle pictures for a scope, as its wiring installs it.
  struct THandlePictures {
    THandlePictures() { InstallRenderObjectsHooks(); }
    ~THandlePictures() { RemoveRenderObjectsHooks(); }
  };

  std::unique_ptr<BaseShaderTechniques> Base;
  std::unique_ptr<QWindow> Panel = std::make_unique<QWindow>();
  std::unique_ptr<TQMT_ExtraWindowedSwapChain> Chain;
  std::unique_ptr<TQMT_SoftedgeMaskConfiguration_Manager> Masks;
  std::unique_ptr<TQMT_SoftedgeMaskConfiguration> Mask;
  TQMT_WarpConfiguration_Manager* Warps = nullptr;
  TQMT_WarpConfiguration* Warp = nullptr;  // painted instead of the mask when set
  QString FOld;
};

class PaintsTheView : public MaskViewInner {
 public:
  void TestBody() override {
    HRESULT hr = S_OK;
    const std::vector<uint8_t> none = Paint(false, &hr);
    EXPECT_EQ(hr, E_FAIL);
    EXPECT_EQ(Lit(none), 0u);

    std::vector<uint8_t> px = Paint();
    ASSERT_FALSE(px.empty());
    EXPECT_GT(Lit(px), 0u);

    // The curve's middle is lit at brightness 1 and dark at 0; the handles stay. Its far part is
    // lit and nothing beyond it: the curve once went up in records narrower than the pipeline
    // reads, which drew a third of it and then whatever lay past the buffer.
    const QPoint mid = PixelOf(Mask->BezierLinePositionAt(0.5f, Mask->StartPoint()));
    const QPoint far = PixelOf(Mask->BezierLinePositionAt(0.8f, Mask->StartPoint()));
    auto litNear = [&](const std::vector<uint8_t>& P, QPoint At_ = QPoint(-1, -1)) {
      return LitAround(P, At_.x() < 0 ? mid : At_, 1);
    };
    Mask->Editor_GridMaterial.Ambient = {1, 1, 1, 0};
    const std::vector<uint8_t> lit = Paint();
    EXPECT_GT(litNear(lit), 0);
    EXPECT_GT(litNear(lit, far), 0);
    // Nothing past the curve's end: the diagonal from the end back to the middle stays dark.
    EXPECT_EQ(litNear(lit, PixelOf(Vec3_Set(0.25f, 0.25f, 0))), 0);
    Mask->Editor_GridMaterial.Ambient = {0, 0, 0, 0};
    px = Paint();
    EXPECT_EQ(litNear(px), 0);
    EXPECT_GT(Lit(px), 0u);  // the outline and frame stay
  }
};

// The handles' colours and sizes: green while hovered, light red once clicked (the pointer gone),
// white else; a point's position handle 16 pixels wide, a control handle 12.
class ColoursTheHandles : public MaskViewInner {
 public:
  void TestBody() override {
    const THandlePictures pictures;
    Mask->Editor_GridMaterial.Ambient = {0, 0, 0, 0};  // the curve left out
    ASSERT_FALSE(Paint().empty());
    auto send = [&](int32_t Msg, QPoint At, bool LHeld) {
      TQMT_EditorMouseInput m;
      m.Pos = At;
      m.ClientSize = QSize(kW, kH);
      m.LButton = LHeld;
      Mask->ProccessMouseEditing(m, Msg);
    };
    // The box of pixels that differ between two paints around At, and the whitest of them in A.
    auto changed = [&](const std::vector<uint8_t>& A, const std::vector<uint8_t>& B, QPoint At, QPoint& Whitest) {
      QRect box;
      int best = -1;
      for (int y = At.y() - 14; y <= At.y() + 14; ++y)
        for (int x = At.x() - 14; x <= At.x() + 14; ++x) {
          const TPx a = At_(A, {x, y}), b = At_(B, {x, y});
          if (a.r < 0 || (a.r == b.r && a.g == b.g && a.b == b.b)) continue;
          box |= QRect(x, y, 1, 1);
          if (std::min({a.r, a.g, a.b}) > best) {
            best = std::min({a.r, a.g, a.b});
            Whitest = {x, y};
          }
        }
      return box;
    };
    TQMT_SoftedgeMaskBezierPoint* start = Mask->StartPoint();
    const QPoint at = PixelOf(start->DestPosition);
    const std::vector<uint8_t> plain = Paint();
    send(emmMouseMove, at, false);
    ASSERT_TRUE(start->MouseOver[mptPosition]);
    const std::vector<uint8_t> hovered = Paint();
    QPoint white;
    const QRect box = changed(plain, hovered, at, white);
    ASSERT_FALSE(box.isEmpty()) << "hovering changed nothing at " << at.x() << "," << at.y();
    const TPx w = At_(plain, white), g = At_(hovered, white);
    EXPECT_GT(std::min({w.r, w.g, w.b}), 200) << "white handle";
    EXPECT_LE(g.r, 8);
    EXPECT_GT(g.g, 200);
    EXPECT_LE(g.b, 8);
    // A sprite's quad is 16 x scale pixels; its picture's clear rim may leave a column or two.
    EXPECT_GE(box.width(), 14);
    EXPECT_LE(box.width(), 16);

    send(emmLButtonDown, at, true);
    send(emmLButtonUp, at, false);
    send(emmMouseMove, PixelOf(Vec3_Set(0.1f, -0.3f, 0)), false);  // empty ground
    ASSERT_EQ(Mask->Selected_SoftedgeMaskPoint(), start);
    ASSERT_FALSE(start->MouseOver[mptPosition]);
    const TPx red = At_(Paint(), white);
    EXPECT_GT(red.r, 200);
    EXPECT_NEAR(red.g, 128, 12);
    EXPECT_NEAR(red.b, 128, 12);

    // The start's forward control handle, hovered against white.
    Mask->UnselectAll();
    const QPoint cv = PixelOf(start->MouseControlVectorNext);
    const std::vector<uint8_t> before = Paint();
    send(emmMouseMove, cv, false);
    ASSERT_TRUE(start->MouseOver[mptCVNext]) << "no control handle at " << cv.x() << "," << cv.y();
    QPoint unused;
    const QRect cvBox = changed(before, Paint(), cv, unused);
    EXPECT_GE(cvBox.width(), 10);
    EXPECT_LE(cvBox.width(), 12);
  }
  TPx At_(const std::vector<uint8_t>& Px, QPoint P) const {
    if (P.x() < 0 || P.y() < 0 || P.x() >= kW || P.y() >= kH) return {-1, -1, -1};
    return At(Px, P);
  }
};

// A warp's editor view: the orange texture frame only once a texture corner moved, no grid at
// grid brightness 0, an inner point's anchor handles only while it is selected, and S_FALSE
// while a technique still compiles.
class PaintsTheWarpView : public MaskViewInner {
 public:
  void TestBody() override {
    const QString old = WarpPresetsFolder;
    WarpPresetsFolder = SoftedgeMaskPresetsFolder;
    Warp = Warps->GetWarpByName(QStringLiteral("Screen"));
    WarpPresetsFolder = old;
    ASSERT_NE(Warp, nullptr);
    auto orange = [&](const std::vector<uint8_t>& Px) {
      size_t n = 0;
      for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
          const TPx c = At(Px, {x, y});
          n += c.r > 200 && c.g > 100 && c.g < 156 && c.b < 40;
        }
      return n;
    };
    std::vector<uint8_t> px = Paint();
    ASSERT_FALSE(px.empty());
    EXPECT_EQ(orange(px), 0u) << "a texture frame with every texture corner at home";
    TQMT_WarpBezierScreen& s = Warp->WarpBezierScreen();
    s.TexTopLeft.DestPosition.x += 0.1f;
    s.TexTopLeft.DestPosition.y -= 0.1f;
    Warp->CalculateWarpPoints();
    Warp->ForceRecalcAll(true);
    EXPECT_GT(orange(Paint()), 10u) << "no texture frame after a texture corner moved";

    // The grid inside the plane: lit at brightness 1, gone at 0 (the outline and handles stay).
    Warp->Editor_GridMaterial.Ambient = {1, 1, 1, 1};
    const size_t withGrid = Lit(Paint());
    Warp->Editor_GridMaterial.Ambient = {0, 1, 1, 1};
    const std::vector<uint8_t> noGrid = Paint();
    EXPECT_GT(Lit(noGrid), 0u);
    EXPECT_GT(withGrid, Lit(noGrid) + 200) << "the grid did not show or did not go";

    // An inner point's anchors: drawn once it is selected.
    TQMT_WarpBezierPoint* inner = Warp->AddAdditionalPoint(Vec3_Set(0, 0, 0));
    ASSERT_NE(inner, nullptr);
    Warp->SetSelected_WarpPoint(nullptr);
    Warp->CalculateWarpPoints();
    Warp->ForceRecalcAll(true);
    const std::vector<uint8_t> unselected = Paint();
    Warp->SetSelected_WarpPoint(inner);
    Warp->ForceRecalcAll(false);
    const std::vector<uint8_t> selected = Paint();
    const QPoint anchor = mhtest::EditorPixelOf(*Warp, inner->MouseControlVectorLeftAncor, kW, kH);
    EXPECT_EQ(LitAround(unselected, anchor, 3), 0) << "an anchor handle on an unselected inner point";
    EXPECT_GT(LitAround(selected, anchor, 3), 0) << "no anchor handle on the selected inner point";

    // A technique still compiling: the view answers S_FALSE (paint again), its other steps drawn.
    NeverReadyTechnique compiling;
    IQMT_D3D12_ShaderTechnique_UserObject*& grid = R->FD3D12_ShaderTechnique_SoftedgeWarp_WarpVertex;
    IQMT_D3D12_ShaderTechnique_UserObject* const ready = grid;
    grid = &compiling;
    Warp->Editor_GridMaterial.Ambient = {1, 1, 1, 1};  // the grid's step takes that technique
    ASSERT_EQ(Chain->Prepare(true), S_OK);
    const HRESULT hr = Warp->Render(Chain->CommandManager(), 0, true, 0, 0);
    TQMT_D3D12_Renderer_CommandManager* m = Chain->CommandManager();
    EXPECT_EQ(m->CommandList_EndRecordingAndExecute(true, false, nullptr), S_OK);
    const std::vector<uint8_t> partly = ReadSurface(*R, *Chain->CurrentBackbuffer());
    EXPECT_EQ(m->CommandList_BeginRecording(), S_OK);
    Chain->Present();
    grid = ready;
    EXPECT_EQ(hr, S_FALSE);
    EXPECT_GT(Lit(partly), 0u) << "the steps of the ready technique were not drawn";
  }
};

// A warp's anchor layer drawn through the mesh: an inner point's anchor rectangle and its lines
// in dim red, grey once it is selected; its destination moved, a diagonal line's point lands
// where the mesh now puts it, while the rectangle's sides (where the point's pull ends) stay.
class ShowsTheAnchorLayerThroughTheMesh : public MaskViewInner {
 public:
  void TestBody() override {
    const QString old = WarpPresetsFolder;
    WarpPresetsFolder = SoftedgeMaskPresetsFolder;
    Warp = Warps->GetWarpByName(QStringLiteral("Screen"));
    WarpPresetsFolder = old;
    ASSERT_NE(Warp, nullptr);
    Warp->Editor_GridMaterial.Ambient = {0, 0, 0, 0};
    TQMT_WarpBezierPoint* inner = Warp->AddAdditionalPoint();  // source (0.5, 0.5), anchors 0.25/0.75
    ASSERT_NE(inner, nullptr);
    Warp->SetSelected_WarpPoint(nullptr);
    Warp->CalculateWarpPoints();
    Warp->ForceRecalcAll(true);
    ASSERT_FALSE(Paint().empty());  // makes the editor record
    // Where the mesh puts the picture's point (Fx, Fy) in the preview.
    auto meshPixel = [&](float Fx, float Fy) {
      TQMT_D3D_Warp_Vertex v;
      Warp->CalcWarpVertexFor(Fx, Fy, v, true, nullptr);
      return mhtest::EditorPixelOf(*Warp, Vec3_Set(v.x, v.y, v.z), kW, kH);
    };
    auto grey = [](TPx C) {
      return std::min({C.r, C.g, C.b}) >= 45 && std::max({C.r, C.g, C.b}) <= 170 &&
             std::max({C.r, C.g, C.b}) - std::min({C.r, C.g, C.b}) <= 20;
    };
    auto dimRed = [](TPx C) { return C.r >= 45 && C.r <= 170 && C.g <= C.r * 3 / 4 && std::abs(C.g - C.b) <= 12; };
    // The brightest pixel within two pixels of P, by the sum of its channels.
    auto peak = [&](const std::vector<uint8_t>& Px, QPoint P) {
      TPx best{-1, -1, -1};
      for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx) {
          const TPx c = At(Px, P + QPoint(dx, dy));
          if (c.r + c.g + c.b > best.r + best.g + best.b) best = c;
        }
      return best;
    };
    auto text = [](TPx C) { return std::to_string(C.r) + "," + std::to_string(C.g) + "," + std::to_string(C.b); };
    // The rectangle's left and bottom sides, and points of the line from the source to its
    // top-right corner.
    const QPoint left = meshPixel(0.25f, 0.35f), bottom = meshPixel(0.4f, 0.75f);
    auto diagonal = [&] {
      std::vector<QPoint> out;
      for (int i = 0; i <= 6; ++i) {
        const float t = 0.2f + 0.1f * float(i);
        out.push_back(meshPixel(0.5f + 0.25f * t, 0.5f - 0.25f * t));
      }
      return out;
    };
    auto greyAt = [&](const std::vector<uint8_t>& Px, const std::vector<QPoint>& Points) {
      int n = 0;
      for (QPoint p : Points) n += grey(peak(Px, p));
      return n;
    };
    const std::vector<QPoint> home = diagonal();
    const std::vector<uint8_t> unselected = Paint();
    for (QPoint p : {left, bottom})
      EXPECT_TRUE(dimRed(peak(unselected, p))) << "unselected at " << p.x() << "," << p.y() << ": " << text(peak(unselected, p));

    Warp->SetSelected_WarpPoint(inner);
    Warp->ForceRecalcAll(false);
    const std::vector<uint8_t> selected = Paint();
    for (QPoint p : {left, bottom})
      EXPECT_TRUE(grey(peak(selected, p))) << "selected at " << p.x() << "," << p.y() << ": " << text(peak(selected, p));
    EXPECT_GE(greyAt(selected, home), 5) << "the line to the corner is missing";

    // The destination dragged right: the line's points move with the mesh, the sides stay.
    inner->DestPosition.x = 0.65f;
    Warp->CalculateWarpPoints();
    Warp->ForceRecalcAll(true);
    // The points the mesh moved by more than the lines' spread.
    std::vector<QPoint> moved, before;
    const std::vector<QPoint> now = diagonal();
    for (size_t i = 0; i < now.size(); ++i)
      if ((now[i] - home[i]).manhattanLength() > 5) {
        moved.push_back(now[i]);
        before.push_back(home[i]);
      }
    ASSERT_GE(moved.size(), 3u) << "the mesh hardly moved the line";
    EXPECT_EQ(meshPixel(0.25f, 0.35f), left);
    const std::vector<uint8_t> dragged = Paint();
    // (Other lines the mesh bent may cross the old places.)
    const int there = greyAt(dragged, moved), stayed = greyAt(dragged, before);
    EXPECT_GE(there, int(moved.size()) * 3 / 4) << "the line is not where the mesh put it";
    EXPECT_GT(there, stayed) << "the line stayed where it was";
    for (QPoint p : {left, bottom})
      EXPECT_TRUE(grey(peak(dragged, p))) << "a side moved from " << p.x() << "," << p.y() << ": " << text(peak(dragged, p));
  }
};

// The editor's frame on its own swap chain: its preview paints, the start handle dragged upwards
// moves only in y, and "Exit" writes the dirty mask to its file.
class EditorDragsTheStart : public MaskViewInner {
 public:
  void TestBody() override {
    TQMT_SoftedgeMaskConfiguration* mask = Masks->GetSoftedgeMaskByName(QStringLiteral("Left"));
    ASSERT_NE(mask, nullptr);
    TFrame_QMT_SoftedgeMaskEditor frame;
    const QPoint from = ShowEditor(frame, mask);
    ASSERT_FALSE(from.isNull()) << "the editor's preview did not paint";
    QWindow* pw = frame.PreviewWindow();
    const TD3DXVector3 start = mask->StartPoint()->DestPosition;
    const QPoint to = from + QPoint(30, -60);
    auto mouse = [pw](QEvent::Type Type, QPoint At, Qt::MouseButton Button, Qt::MouseButtons Held) {
      QMouseEvent e(Type, QPointF(At), pw->mapToGlobal(QPointF(At)), Button, Held, Qt::NoModifier);
      QCoreApplication::sendEvent(pw, &e);
    };
    mouse(QEvent::MouseMove, from, Qt::NoButton, Qt::NoButton);
    mouse(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    mouse(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(mask->Selected_SoftedgeMaskPoint(), mask->StartPoint());
    EXPECT_FLOAT_EQ(mask->StartPoint()->DestPosition.x, -0.5f);
    EXPECT_GT(mask->StartPoint()->DestPosition.y, start.y + 0.05f);
    // An edit 100 ms after the first may already have saved (a busy host paints in between).
    frame.ExitClicked();
    EXPECT_FALSE(mask->IsDirty());
    TQMT_SoftedgeMaskConfiguration reread(Masks.get(), mask->FileName());
    EXPECT_NEAR(reread.StartPoint()->DestPosition.y, mask->StartPoint()->DestPosition.y, 1e-5f);
  }
};

// The handles' vertices go up in the paint's own list: the first paint (buffers made) and the
// ones after it, round the record's ring of vertex buffers and back, draw the same picture, with
// every handle and the curve on it.
class RepeatsThePicture : public MaskViewInner {
 public:
  void TestBody() override {
    const THandlePictures pictures;
    Mask->Editor_GridMaterial.Ambient = {1, 1, 1, 0};
    Mask->AddAdditionalPoint(Vec3_Set(0, 0, 0));  // an in-line point: more handles on the list
    Mask->CalculateSoftedgeMaskPoints();
    Mask->ForceRecalcAll(true);
    const std::vector<uint8_t> first = Paint();
    ASSERT_FALSE(first.empty());
    for (TQMT_SoftedgeMaskBezierPoint* p : {Mask->StartPoint(), Mask->EndPoint()}) {
      EXPECT_GT(LitAround(first, PixelOf(p->DestPosition), 3), 0) << "a position handle is missing";
      EXPECT_GT(LitAround(first, PixelOf(p->MouseControlVectorNext), 3) +
                    LitAround(first, PixelOf(p->MouseControlVectorPrev), 3),
                0)
          << "a control handle is missing";
    }
    for (int i = 1; i <= 4; ++i) EXPECT_TRUE(Paint() == first) << "paint " << i + 1 << " differs from the first";
  }
};

// The editor's frame paints coalesced: 200 drag moves of the start paint its preview a few times,
// the last paint after the last move; "Exit" right behind a queued burst closes the editor and
// nothing paints after it.
class EditorCoalescesADragBurst : public MaskViewInner {
 public:
  // Paints as the preview's updates run them, and the start's height each showed.
  struct TPaints : QObject {
    TQMT_SoftedgeMaskConfiguration* Mask = nullptr;
    QWidget* Frame = nullptr;
    int Count = 0, AfterExit = 0;
    uint64_t SubmitsBefore = 0, SubmitsAtExit = 0;
    bool Exited = false;
    float LastY = -9;
    bool eventFilter(QObject* O, QEvent* E) override {
      if (E->type() == QEvent::UpdateRequest && static_cast<QWindow*>(O)->isExposed() && Frame->isVisible()) {
        ++Count;
        AfterExit += Exited;
        LastY = Mask->StartPoint()->DestPosition.y;
      }
      return false;
    }
  };
  static void Mouse(QWindow* W, QEvent::Type Type, QPoint At, Qt::MouseButton Button, Qt::MouseButtons Held,
                    bool Post) {
    auto* e = new QMouseEvent(Type, QPointF(At), W->mapToGlobal(QPointF(At)), Button, Held, Qt::NoModifier);
    if (Post) {
      QCoreApplication::postEvent(W, e);
      return;
    }
    QCoreApplication::sendEvent(W, e);
    delete e;
  }
  // Submits on the preview's own list so far: one per paint, whatever asked for it.
  static uint64_t Submits(const TFrame_QMT_SoftedgeMaskEditor& F) {
    uint64_t n = 0;
    if (TQMT_ExtraWindowedSwapChain* c = F.ExtraWindowedSwapChain())
      for (const TQMT_D3D12_Renderer_CommandAllocator& a : c->CommandManager()->FRenderer_CommandAllocator)
        n += a.FenceValue;
    return n;
  }
  static void Settle(int Ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < Ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }

  void TestBody() override {
    TQMT_SoftedgeMaskConfiguration* mask = Masks->GetSoftedgeMaskByName(QStringLiteral("Left"));
    ASSERT_NE(mask, nullptr);
    {
      TFrame_QMT_SoftedgeMaskEditor frame;
      const QPoint from = ShowEditor(frame, mask);
      ASSERT_FALSE(from.isNull());
      QWindow* pw = frame.PreviewWindow();
      TPaints paints;
      paints.Mask = mask;
      paints.Frame = &frame;
      Settle(100);  // what showing the frame asked for
      pw->installEventFilter(&paints);
      const uint64_t before = Submits(frame);
      Mouse(pw, QEvent::MouseMove, from, Qt::NoButton, Qt::NoButton, false);
      Mouse(pw, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton, false);
      for (int i = 1; i <= 200; ++i)
        Mouse(pw, QEvent::MouseMove, from - QPoint(0, i), Qt::NoButton, Qt::LeftButton, false);
      EXPECT_EQ(Submits(frame), before) << "the moves painted as they came";
      const float lastY = mask->StartPoint()->DestPosition.y;
      QElapsedTimer wait;
      wait.start();
      while (paints.Count == 0 && wait.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
      Settle(200);
      Mouse(pw, QEvent::MouseButtonRelease, from - QPoint(0, 200), Qt::LeftButton, Qt::NoButton, false);
      pw->removeEventFilter(&paints);
      EXPECT_GE(paints.Count, 1) << "the burst was never painted";
      EXPECT_LE(paints.Count, 10) << "the burst painted move by move";
      EXPECT_LE(Submits(frame) - before, 12u) << "the burst painted move by move";
      EXPECT_FLOAT_EQ(paints.LastY, lastY) << "the last paint did not show the last move";
      frame.ExitClicked();
    }

    // The same burst queued as the X server delivers it, "Exit" clicked behind it.
    mask->ClearPoints(true);
    mask->ForceRecalcAll(true);
    TPaints paints;
    paints.Mask = mask;
    bool drove = false;
    float lastY = -9;
    QTimer::singleShot(0, [&] {
      TForm_QMT_SoftedgeMask_Editor* form = TQMT_SoftedgeMaskEditorDialog::OpenForm();
      if (!form) return;
      TFrame_QMT_SoftedgeMaskEditor& f = *form->Frame_QMT_SoftedgeMaskEditor;
      const QPoint from = Ready(f, mask);
      QWindow* pw = f.PreviewWindow();
      paints.Frame = &f;
      Settle(100);
      pw->installEventFilter(&paints);
      drove = !from.isNull();
      paints.SubmitsBefore = Submits(f);
      Mouse(pw, QEvent::MouseMove, from, Qt::NoButton, Qt::NoButton, false);
      Mouse(pw, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton, false);
      for (int i = 1; i <= 200; ++i)
        Mouse(pw, QEvent::MouseMove, from - QPoint(0, i), Qt::NoButton, Qt::LeftButton, true);
      QMetaObject::invokeMethod(
          f.Button_Exit,
          [&, b = f.Button_Exit, &f = f] {
            lastY = mask->StartPoint()->DestPosition.y;
            paints.Exited = true;
            paints.SubmitsAtExit = Submits(f);
            b->click();
          },
          Qt::QueuedConnection);
    });
    const bool ok = QMT_SoftedgeMaskEditorDialog().Execute(mask, nullptr, nullptr, -1, vsaCenter);
    ASSERT_TRUE(drove) << "the editor did not show";
    EXPECT_TRUE(ok) << "Exit did not end the editor";
    EXPECT_TRUE(paints.Exited);
    Settle(200);
    EXPECT_EQ(paints.AfterExit, 0) << "the closed editor painted";
    EXPECT_LE(paints.Count, 10) << "the queued burst painted move by move";
    EXPECT_LE(paints.SubmitsAtExit - paints.SubmitsBefore, 12u) << "the queued burst painted move by move";
    EXPECT_GT(lastY, -0.45f) << "the burst did not reach the editor before Exit";
    EXPECT_FLOAT_EQ(mask->StartPoint()->DestPosition.y, lastY);
  }
};

[[maybe_unused]] const bool g_InnerRegistered = [] {
  if (std::getenv(kInnerVar)) {
    testing::RegisterTest("MaskViewInner", "PaintsTheView", nullptr, nullptr, __FILE__, __LINE__,
                          []() -> MaskViewInner* { return new PaintsTheView; });
    testing::RegisterTest("MaskViewInner", "PaintsTheWarpView", nullptr, nullptr, __FILE__, __LINE__,
                          []() -> MaskViewInner* { return new PaintsTheWarpView; });
    testing::RegisterTest("MaskViewInner", "ColoursTheHandles", nullptr, nullptr, __FILE__, __LINE__,
                          []() -> MaskViewInner* { return new ColoursTheHandles; });
    testing::RegisterTest("MaskViewInner", "ShowsTheAnchorLayerThroughTheMesh", nullptr, nullptr, __FILE__, __LINE__,
                          []() -> MaskViewInner* { return new ShowsTheAnchorLayerThroughTheMesh; });
    testing::RegisterTest("MaskViewInner", "EditorDragsTheStart", nullptr, nullptr, __FILE__, __LINE__,
                          []() -> MaskViewInner* { return new EditorDragsTheStart; });
    testing::RegisterTest("MaskViewInner", "RepeatsThePicture", nullptr, nullptr, __FILE__, __LINE__,
                          []() -> MaskViewInner* { return new RepeatsThePicture; });
    testing::RegisterTest("MaskViewInner", "EditorCoalescesADragBurst", nullptr, nullptr, __FILE__, __LINE__,
                          []() -> MaskViewInner* { return new EditorCoalescesADragBurst; });
  }
  return true;
}();

// Each inner test runs in a display of its own.
class MaskView : public testing::TestWithParam<const char*> {};

TEST_P(MaskView, RunsUnderXvfb) {
  if (std::getenv(kInnerVar)) GTEST_SKIP() << "inner run";
  const TInnerRun run = RunUnderXvfb(kInnerVar, QStringLiteral("MaskViewInner.") + QLatin1String(GetParam()));
  if (!run.SkipReason.isEmpty()) GTEST_SKIP() << run.SkipReason.toStdString();
  EXPECT_TRUE(run.Passed) << run.Output.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Inner, MaskView, testing::Values("PaintsTheView", "ColoursTheHandles", "PaintsTheWarpView",
                                                         "ShowsTheAnchorLayerThroughTheMesh", "EditorDragsTheStart", "RepeatsThePicture",
                                                         "EditorCoalescesADragBurst"),
                         [](const testing::TestParamInfo<const char*>& I) { return std::string(I.param); });

}  // namespace
