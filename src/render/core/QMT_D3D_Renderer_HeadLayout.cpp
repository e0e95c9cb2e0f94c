// The heads' grid or strip over the back buffer and each head's letterboxed picture area.
#include "render/core/QMT_D3D_Renderer_HeadLayout.h"

#include <algorithm>
#include <cmath>

namespace {

// Works out where the heads of a multi-head output land on the virtual screen and the back buffer,
// and which part of each head shows the picture. Grid first picks columns and rows;
// QMT_ComputeHeadLayout then places the heads as a one-axis strip or as a true grid, copies Dev to
// View, and shrinks and aligns View inside Dev. Dev and HeadToBackbuffer keep the full head areas.
// Nothing is stored between calls, and the scaling function at the end does not depend on the
// layout.
TQMT_Renderer_Viewport Viewport(float X, float Y, float W, float H) {
  TQMT_Renderer_Viewport v{};
  v.Init(X, Y, W, H, 0.0f, 1.0f);
  return v;
}

// Rounds halves to even, as the layout's sizes always did.
int32_t RoundEven(double V) { return int32_t(std::nearbyint(V)); }

void Grid(const TQMT_HeadLayoutInput& In, TQMT_HeadLayout& L) {
  const int32_t n = std::max(In.NumHeads, 1), ny = In.NumHeadsY, s = std::max(In.SwapChains, 1);
  int32_t x = n, y = 1;
  if (ny >= 2) {
    // Columns are the heads divided by the rows, rounded up. With 5 heads and NumHeadsY 4 this
    // gives x = 2, y = 4; the loop below then drops one row, as 2 <= 8 - 5, and stops at 2 x 3
    // with one cell free.
    if ((In.Windowed && !In.WindowMaximized) || (ny < n && (In.SwapChains < 2 || n < In.SwapChains))) {
      x = n / ny;
      if (x < 1 || n % ny > 0) ++x;
      y = ny;
    } else if (double(In.HeadAspect) < double(In.BackbufferWidth) / In.BackbufferHeight || s > 1) {
      x = n;
      y = 1;
    } else {
      x = 1;
      y = n;
    }
    while (y > 1 && x <= x * y - n) --y;  // no empty rows
  }
  L.HeadsX = x;
  L.HeadsY = y;
}

}  // namespace

TQMT_HeadLayout QMT_ComputeHeadLayout(const TQMT_HeadLayoutInput& In) {
  TQMT_HeadLayout L;
  const int32_t vw = std::max(In.VirtualWidth, 1), vh = std::max(In.VirtualHeight, 1);
  const int32_t bw = std::max(In.BackbufferWidth, 1), bh = std::max(In.BackbufferHeight, 1);
  L.Dev.assign(1, Viewport(0, 0, float(vw), float(vh)));
  L.View = L.Dev;
  L.HeadToBackbuffer.assign(1, Viewport(0, 0, float(bw), float(bh)));
  if (In.Multihead) {
    const int32_t n = std::max(In.NumHeads, 1);
    L.Viewports = In.AllHeads ? n : std::min(n, 4);
    L.Dev.assign(size_t(L.Viewports), L.Dev[0]);
    L.View.assign(size_t(L.Viewports), L.View[0]);
    L.HeadToBackbuffer.assign(size_t(L.Viewports), L.HeadToBackbuffer[0]);
    Grid(In, L);
    const double backAspect = double(bw) / bh;
    const int32_t s = std::max(In.SwapChains, 1), v = L.Viewports, x = L.HeadsX;
    // A strip can be chosen although Grid found several rows; HeadsX and HeadsY keep Grid's values
    // and then only decide the direction of the strip.
    L.Strip = L.HeadsY < 2 || n < 3 || v <= x || (!In.Windowed && (backAspect >= 2.0 || backAspect <= 0.5));
    if (L.Strip) {
      const bool stacked = L.HeadsX < L.HeadsY;
      // One axis: the swap chains share the heads, each starting again at the origin.
      auto lay = [&](std::vector<TQMT_Renderer_Viewport>& Out, int32_t Length) {
        int32_t p = 0;
        for (int32_t i = 0; i < v; ++i) {
          // Two swap chains, four heads and a length of 3840 give size 1920 and the positions 0,
          // 1920, 0, 1920. Fractions are cut off, so three heads on 1000 pixels get 333 each and
          // the last pixel stays uncovered.
          const int32_t pos = p % Length, size = int32_t(std::trunc(double(Length) * s / v));
          if (stacked) {
            Out[size_t(i)].SetY(float(pos));
            Out[size_t(i)].SetHeight(float(size));
          } else {
            Out[size_t(i)].SetX(float(pos));
            Out[size_t(i)].SetWidth(float(size));
          }
          p = pos + size;
          if (p + size > Length) p = 0;
        }
      };
      if (!stacked && In.Stereo3DVision) {
        for (int32_t i = 0; i < v; ++i) {
          L.Dev[size_t(i)].SetX(0);
          L.Dev[size_t(i)].SetWidth(float(vw));
          L.HeadToBackbuffer[size_t(i)].SetX(0);
          L.HeadToBackbuffer[size_t(i)].SetWidth(float(bw));
        }
      } else {
        lay(L.Dev, stacked ? vh : vw);
        lay(L.HeadToBackbuffer, stacked ? bh : bw);
      }
    } else {
      const int32_t y = L.HeadsY;
      auto lay = [&](std::vector<TQMT_Renderer_Viewport>& Out, int32_t W, int32_t H) {
        int32_t p = 0;
        for (int32_t i = 0; i < v; ++i) {
          const int32_t w = int32_t(std::trunc(double(W) * s / x)), h = H / y;
          // The modulo starts the next swap chain at the left edge within the same row: W = 3840,
          // s = 2 and x = 4 give columns at 0, 1920, 0, 1920.
          Out[size_t(i)].Init(float(p % W), float(h * (i / x)), float(w), float(h), 0.0f, 1.0f);
          p += w;
          if ((i + 1) % x == 0) p = 0;
        }
      };
      lay(L.Dev, vw, vh);
      lay(L.HeadToBackbuffer, bw, bh);
    }
    L.View = L.Dev;
  }

  // The picture keeps the screen's aspect ratio inside each head's area.
  const double a = In.AspectScreenCorrected > 0 ? In.AspectScreenCorrected : 1.0;
  {
    const TQMT_Renderer_Viewport& d = L.Dev[0];
    int32_t w = L.View[0].GetWidth(), h = L.View[0].GetHeight();
    const int32_t dw = d.GetWidth(), dh = std::max(d.GetHeight(), 1);
    // A difference of one pixel is rounding and gets no border: at 16:9, a 1366 x 768 head wants
    // 1365 pixels of width and keeps 1366. This size comes from head 0 and is filled in even when
    // StretchOutput skips the letterbox below.
    if (a < double(dw) / dh) {
      const int32_t c = RoundEven(dh * a);
      if (dw - c > 1) w = c;
    } else {
      const int32_t c = RoundEven(dw / a);
      if (dh - c > 1) h = c;
    }
    L.UsedViewPortSize = QSize(w, h);
  }
  if (!In.StretchOutput)
    for (size_t i = 0; i < L.Dev.size(); ++i) {
      const TQMT_Renderer_Viewport& d = L.Dev[i];
      TQMT_Renderer_Viewport& p = L.View[i];
      const int32_t dw = d.GetWidth(), dh = std::max(d.GetHeight(), 1);
      if (a < double(dw) / dh) {
        const int32_t w = RoundEven(dh * a);
        if (dw - w > 1) {
          p.SetX(float(p.GetX() + int32_t(std::trunc((dw - w) / 2.0))));
          p.SetWidth(float(w));
          L.RenderBorders = true;
        }
      } else {
        const int32_t h = RoundEven(dw / a);
        if (dh - h > 1) {
          // A 1920 x 1200 head at 16:9 gets a height of 1080 and moves down by 60; an odd
          // remainder leaves its extra pixel at the bottom.
          p.SetY(float(p.GetY() + int32_t(std::trunc((dh - h) / 2.0))));
          p.SetHeight(float(h));
          L.RenderBorders = true;
        }
      }
      // Heads without an entry stay centred. Alignment has to follow the resizing, because the
      // right and bottom cases use the final picture size.
      if (!In.Multihead || i >= In.Adjustment.size()) continue;
      const TQMT_SingleAdapterPresentationConfiguration_ViewportAdjustment adj = In.Adjustment[i];
      const bool left = adj == vaLeftTop || adj == vaLeftCentered || adj == vaLeftBottom;
      const bool right = adj == vaRightTop || adj == vaRightCentered || adj == vaRightBottom;
      const bool top = adj == vaLeftTop || adj == vaCenteredTop || adj == vaRightTop;
      const bool bottom = adj == vaLeftBottom || adj == vaCenteredBottom || adj == vaRightBottom;
      if (left) p.SetX(float(d.GetX()));
      if (right) p.SetX(float(d.GetX() + dw - p.GetWidth()));
      if (top) p.SetY(float(d.GetY()));
      if (bottom) p.SetY(float(d.GetY() + dh - p.GetHeight()));
    }
  return L;
}

float QMT_ViewportScalingFactorForPreset(float P, float Hd, float Z, double W, double S, int32_t NY, bool ExpandView) {
  double f;
  // True when the screen and the head are both narrower, or both wider, than the preset. In a
  // single row the zoom applies on this side without ExpandView and on the other side with it.
  const bool zoomSide = (S < P && Hd < P) || (P < S && P < Hd);
  if (!ExpandView) {
    // One row yields Hd / min(P, W), and with ExpandView Hd / max(P, W), before zoom: P = 3, Hd =
    // 1.5, W = 2 give 0.75 and 0.5. With two or more rows Hd and S have no influence.
    if (NY < 2) {
      f = double(Hd) / P;
      if (W < P) f = f * P / W;
      if (Z != 1.0f && zoomSide) f *= Z;
    } else {
      f = W < P ? Z * P / W : Z;
    }
  } else if (NY < 2) {
    f = double(Hd) / P;
    if (P < W) f = f * P / W;
    if (Z != 1.0f && !zoomSide) f *= Z;
  } else {
    f = P < W ? Z * P / W : Z;
  }
  return float(f);
}
