#pragma once
// Where each head lands on the back buffer: the grid or strip of the heads, the picture area
// inside each head after the aspect-ratio letterbox, and the head's alignment inside its area.
// A plain computation, so the renderer's layout step and its tests share it.

#include "render/core/QMT_D3D_Renderer_MultiheadViews.h"
#include "render/foundation/QMT_D3D_Renderer_SurfaceDesc.h"

#include <QSize>

#include <vector>

struct TQMT_HeadLayoutInput {
  int32_t BackbufferWidth = 1, BackbufferHeight = 1;  // the back buffer
  int32_t VirtualWidth = 1, VirtualHeight = 1;        // the virtual screen the heads share
  bool Multihead = false;  // the rendered preset is laid out (else one head)
  bool Windowed = true, WindowMaximized = false;
  int32_t NumHeads = 1, NumHeadsY = 0, SwapChains = 1;
  // All heads, not at most 4 (the LAN group's simulation of the local screen).
  bool AllHeads = false;
  bool Stereo3DVision = false;  // both eyes cover the same area
  float HeadAspect = 4.0f / 3.0f;
  double AspectScreenCorrected = 16.0 / 9.0;
  bool StretchOutput = false;
  std::vector<TQMT_SingleAdapterPresentationConfiguration_ViewportAdjustment> Adjustment;  // per head
};

struct TQMT_HeadLayout {
  int32_t Viewports = 1, HeadsX = 1, HeadsY = 1;
  bool Strip = true, RenderBorders = false;
  QSize UsedViewPortSize;
  std::vector<TQMT_Renderer_Viewport> Dev, View, HeadToBackbuffer;
};

TQMT_HeadLayout QMT_ComputeHeadLayout(const TQMT_HeadLayoutInput& In);

// The view scaling of a multi-head preset against the world and screen aspect ratios.
float QMT_ViewportScalingFactorForPreset(float PresetAspect, float HeadAspect, float ZoomCorrection,
                                         double WorldAspect, double ScreenAspect, int32_t NumHeadsY,
                                         bool ExpandView);
