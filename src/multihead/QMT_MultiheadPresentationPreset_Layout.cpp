// Update_Preset: the preset's settings turned into the per-head layout the renderer draws with.
// Every stored value and intermediate is a single; each expression is evaluated in double.

#include "multihead/QMT_MultiheadPresentationPreset.h"

#include "multihead/QMT_MultiheadPresentationPreset_Internal.h"
#include "multihead/QMT_MultiheadPresentationPreset_Manager.h"

#include "playback/GlobalMedia_Manager.h"
#include "playback/GlobalMedia_Manager_Interfaces.h"
#include "render/core/QMT_D3D_Renderer.h"

#include <algorithm>
#include <cmath>

using namespace multihead_detail;

namespace {

struct TClearOnExit {
  bool& Flag;
  ~TClearOnExit() { Flag = false; }
};

float ClampF(double V, double Lo, double Hi) { return float(std::min(std::max(V, Lo), Hi)); }

}  // namespace

// Works under the write side from start to end. P, H and the other references write straight into
// the preset's fields, so clamped and derived values persist into the next run. Each path returns
// false, so the result does not tell whether a layout was computed.
bool TQMT_MultiAdapterPresentationConfiguration_Preset::Update_Preset() {
  TWriteSide w(FAccessCS);
  if (!w) return false;
  // A nested call returns before it creates a guard, so the flag stays set until the outer call
  // ends.
  if (Update_Preset_Rekursion) return false;
  Update_Preset_Rekursion = true;
  TClearOnExit clear{Update_Preset_Rekursion};  // cleared before the section is left

  const int32_t N = int32_t(FAdapterConfigs.size());
  float& P = FAspectratio_Preset;
  float& H = FAspectratio_Head;

  // In these modes the heads keep the offsets they already have. A client or a preset without
  // updates only refreshes the resulting ratio, e.g. 3 heads of 1.6 give 4.8; the server mode
  // alone leaves it untouched.
  if (FNoUpdateMode || FORVLANClientMode || FORVLANServerMode) {
    if (FORVLANClientMode || FNoUpdateMode) {
      FAspectratio_Resulting = float(double(H) * N);
      if (FAspectratio_Resulting < 0.001) FAspectratio_Resulting = P;
    }
    ForceRecalAll_SoftedgeMasks_and_Warps();
    return false;
  }
  if (GetWithinUpdate() || N == 0) return false;

  // Snapshot taken before the first field is altered; the comparison near the end needs it to see
  // whether the layout changed.
  TQMT_MultiAdapterPresentationConfiguration_Preset before(nullptr);
  before.CopyDataFrom(this, true, true);

  TQMT_D3D_Renderer* renderer = AssignedRenderer();
  TGlobalMediaManager* transport = GlobalMediaManager.load();
  if (FAssigned_Manager && transport && renderer) {
    // The head-mounted display binding is never active here, so its picture size never applies.
    const bool projectOpen = transport->MehrSpurProjekt() != nullptr;
    const float projectRatio = float(renderer->FAspectRatio_World);
    const float screen = float(renderer->FAspectRatio_Screen);
    if (FAspectratio_Preset_From_Project) {
      const float v = projectOpen ? projectRatio : screen;
      if (v != P) P = v;
    }
    // Comes after the preset ratio, because without an open project the head takes over the P just
    // determined.
    if (FAspectratio_Head_From_Project) {
      const float v = projectOpen ? projectRatio : P;
      if (v != H) H = v;
    }
  }

  P = ClampF(P, 0.00001, 100000.0);
  H = ClampF(H, 0.001, 1000.0);
  float& VZ = FViewportZoomCorrectionFactor;
  float& CF = FAspectratio_CorrectionFactor;
  // Reset on each run, as several branches below leave one or both at 1.
  VZ = 1.0f;
  CF = 1.0f;
  if (FAssigned_Manager && FExpandView_From_Project && renderer) FExpandView = renderer->FExpandView;
  FNumHeads_Y = std::clamp(FNumHeads_Y, 1, std::max(FNumHeads, 1));
  const int32_t NY = FNumHeads_Y;
  const bool automaticMode = FMode == pmLeftToRight || FMode == pmRightToLeft;

  int32_t C = 1;
  // A grid needs at least two rows and three heads. C is the head count divided by the rows,
  // rounded up: 5 heads in 2 rows give 4 / 2 + 1 = 3. P is then held between H / NY and H * C, for
  // H = 1.6 between 0.8 and 4.8.
  if (NY >= 2 && N >= 3 && automaticMode) {
    C = std::max((N - 1) / NY + 1, 1);
    if (P > double(H) * C) P = float(double(H) * C);
    if (double(H) / NY > P) P = float(double(H) / NY);
  }
  if (P < 0.01f) P = 0.01f;
  if (H < 0.01f) H = 0.01f;

  float& AX = FAutoOffset_ViewPlanePosition.x;
  float& AY = FAutoOffset_ViewPlanePosition.y;
  const bool automatic = FAutomatic_ViewPlanePosition;
  const float mirror = FMode == pmRightToLeft ? -1.0f : 1.0f;

  if (automaticMode && C == 1) {
    if (automatic) {
      AX = 0;
      AY = 0;
    }
    // From 1 upwards the heads form a row, below 1 a column. Example with 3 heads, P = 4, H = 1.6
    // and automatic steps: r = 2.5, AX = 1.5 / 2 = 0.75, start = -0.75, so the heads sit at -0.75,
    // 0 and 0.75 with zoom 2.5.
    const float r = float(double(P) / H);
    float zoom = 0, start = 0;
    if (r >= 1.0f) {
      FAspectratio_Resulting = float(double(H) * N);
      zoom = r;
      if (N == 1) {
        if (automatic) AX = 0;
        CF = r;
        start = 0;
      } else if (automatic) {
        AX = float((double(r) - 1) / (N - 1));
        // A step above 1 would leave gaps between heads. P = 8 with 3 heads of 1.6 gives AX = 2;
        // the fit sets CF = 8 / 4.8 = 1.667, AX = 1 and start = -1, so the heads just touch.
        if (AX > 1.0f && FFitAspectRatioCF) {
          CF = float(double(P) / (double(H) * N));
          zoom = float(double(N) * CF);
          AX = 1.0f;
        }
        start = float(-((double(r) / CF - 1) / 2));
      } else {
        start = float(-(double(AX) * (N - 1)) / 2);
      }
      for (int32_t i = 0; i < N; ++i) {
        FAdapterConfigs[size_t(i)].Offset_ViewPlanePosition = {float((start + double(AX) * i) * mirror), 0.0f};
        FAdapterConfigs[size_t(i)].Offset_ViewZoom = {zoom, zoom};
      }
    } else {
      FAspectratio_Resulting = float(double(H) / N);
      // The column works with the inverse ratio: 2 heads, P = 1 and H = 1.6 give r2 = 1.6, AY =
      // 0.6 and positions -0.3 and 0.3.
      float r2 = float(1.0 / r);
      if (N == 1) {
        if (automatic) AY = 0;
        CF = float(1.0 / r2);
        zoom = r2;
        start = 0;
      } else {
        zoom = 1.0f;
        if (automatic) {
          AY = float((double(r2) - 1) / (N - 1));
          if (AY > 1.0f && FFitAspectRatioCF) {
            CF = float(double(P) / (double(H) / N));
            zoom = CF;
            r2 = float(double(N) * CF);
            AY = 1.0f;
          }
          start = float(-((double(r2) / CF - 1) / 2));
        } else {
          start = float(-(double(AY) * (N - 1)) / 2);
        }
      }
      for (int32_t i = 0; i < N; ++i) {
        FAdapterConfigs[size_t(i)].Offset_ViewPlanePosition = {0.0f, float((start + double(AY) * i) * mirror)};
        FAdapterConfigs[size_t(i)].Offset_ViewZoom = {zoom, zoom};
      }
    }
  } else if (automaticMode) {
    // A grid of C columns and NY rows. Without a renderer the screen is taken as the picture.
    const float S = renderer ? float(renderer->FAspectRatio_Screen) : P;
    // C and NY are both at least 2 in this branch, so the divisions by C - 1 and NY - 1 are valid.
    const float r = float(double(P) / H);
    if (automatic) {
      AX = std::max(AX, 0.0f);
      AY = std::max(AY, 0.0f);
    }
    FAspectratio_Resulting = float(double(H) * C / NY);
    float zoom = 0, startX = 0, startY = 0;
    if (r > 0.999999f) {
      // The smallest horizontal step that still spans P. A larger stored AX is kept up to 10, and
      // its surplus sets AY: with C = NY = 2, H = 1.6, P = 2.4 and AX = 0.8, step is 0.5 and AY =
      // 0.3 * 1.6 / 2.4 = 0.2.
      const float step = float((double(r) - 1) / (C - 1));
      if (automatic) {
        AX = std::min(std::max(AX, step), 10.0f);
        AY = ClampF((double(AX) - step) * (C - 1) * H / (NY - 1) / P, 0.0, 10.0);
      }
      startX = float(-(double(AX) * (C - 1)) / 2);
      startY = float(-(double(AY) * (NY - 1)) / 2);
      if (P <= S)
        zoom = float(double(AX) * (C - 1) * (double(H) / S) + 1);
      else
        zoom = float((double(AY) * (NY - 1) + 1) * (double(step) * (C - 1) + 1) * (double(S) / P) * (double(H) / S));
    } else {
      const float r2 = float(1.0 / r);
      const float step = float((double(r2) - 1) / (NY - 1));
      if (automatic) {
        AY = std::min(std::max(AY, step), 10.0f);
        AX = ClampF((double(AY) - step) * (NY - 1) / H / (C - 1) * P, 0.0, 10.0);
      }
      startY = float(-(double(AY) * (NY - 1)) / 2);
      startX = float(-(double(AX) * (C - 1)) / 2);
      if (S <= P)
        zoom = float(double(AY) * (NY - 1) + 1);
      else
        zoom = float((double(step) * (NY - 1) + 1) * (double(AX) * (C - 1) + 1) * (double(P) / S));
    }
    if (P < H)
      VZ = float((double(AY) * (NY - 1) + 1) / zoom);
    else
      VZ = float(((double(H) + double(H) * AX * (C - 1)) / (double(AY) * (NY - 1) + 1)) / P);
    if (VZ < 1.0f) VZ = float(1.0 / VZ);
    for (int32_t i = 0; i < N; ++i) {
      // Heads fill the grid row by row: with C = 3, head 4 gets column 1, row 1. Only the
      // horizontal position is mirrored.
      const int32_t col = i % C, row = i / C;
      FAdapterConfigs[size_t(i)].Offset_ViewPlanePosition = {float((startX + double(AX) * col) * mirror),
                                                             float(startY + double(AY) * row)};
      FAdapterConfigs[size_t(i)].Offset_ViewZoom = {zoom, zoom};
    }
  } else {
    // In the remaining modes the heads' stored positions stay. These three are stored settings,
    // and this function does not turn them on again after a switch back to an automatic mode.
    FFitAspectRatioCF = false;
    FAutomatic_ViewPlanePosition = false;
    FAutomatic_SoftedgeMaskCalculation = false;
    int32_t columns = 1;
    if (NY > 1) {
      columns = N / NY;
      if (columns < 1 || N % NY != 0) ++columns;
    }
    // Drops rows that would hold no head: 4 heads with NY = 3 give 2 columns, and the 2 * 3 - 4 =
    // 2 spare places make one whole row, so 2 rows remain.
    int32_t rows = NY;
    while (rows > 1 && columns * rows - N >= columns) --rows;
    rows = std::max(rows, 1);
    FAspectratio_Resulting = float(double(H) * columns / rows);
  }

  // Soft-edge areas.
  for (TQMT_SingleAdapterPresentationConfiguration& h : FAdapterConfigs) {
    h.ActuallyUsingSoftedgeArea.fill(false);
    h.ClearConfigurationLinks();
  }
  if (FDrawSoftedgeMasks) {
    if (!FAutomatic_SoftedgeMaskCalculation) {
      const float ox = FResulting_SoftedgeOverlapping.x, oy = FResulting_SoftedgeOverlapping.y;
      const bool useX = ox > 0 && ox < 1, useY = oy > 0 && oy < 1;
      for (TQMT_SingleAdapterPresentationConfiguration& h : FAdapterConfigs) {
        h.ActuallyUsingSoftedgeArea[vsaLeft] = h.Resulting_SoftedgeArea[vsaLeft] && useX;
        h.ActuallyUsingSoftedgeArea[vsaRight] = h.Resulting_SoftedgeArea[vsaRight] && useX;
        h.ActuallyUsingSoftedgeArea[vsaTop] = h.Resulting_SoftedgeArea[vsaTop] && useY;
        h.ActuallyUsingSoftedgeArea[vsaBottom] = h.Resulting_SoftedgeArea[vsaBottom] && useY;
        h.ActuallyUsingSoftedgeArea[vsaCenter] = h.Resulting_SoftedgeArea[vsaCenter];
      }
    } else {
      bool anyX = false, anyY = false;
      for (const TQMT_SingleAdapterPresentationConfiguration& h : FAdapterConfigs) {
        anyX = anyX || std::fabs(h.Offset_ViewPlanePosition.x) != 0;
        anyY = anyY || std::fabs(h.Offset_ViewPlanePosition.y) != 0;
      }
      // Overlap is the part of a head its neighbour covers: AX = 0.75 gives 0.25. A step of 1 or
      // more gives no positive overlap, so that axis gets no edges.
      const float ox = anyX ? float(1.0 - AX) : 0.0f, oy = anyY ? float(1.0 - AY) : 0.0f;
      FResulting_SoftedgeOverlapping = {ox, oy};
      const bool useX = ox > 0 && ox < 1, useY = oy > 0 && oy < 1;
      const bool rtl = FMode == pmRightToLeft;
      for (int32_t i = 0; i < N; ++i) {
        bool hasLeft, hasRight, hasTop, hasBottom;
        if (NY < 2) {
          // Left and top share one test, as the strip may run either way; the use flags then drop
          // an axis without overlap. With pmRightToLeft head N - 1 is the leftmost.
          const int32_t first = rtl ? N - 1 : 0, last = rtl ? 0 : N - 1;
          hasLeft = hasTop = i != first;
          hasRight = hasBottom = i != last;
        } else {
          const int32_t col = i % C, row = i / C;
          hasLeft = col != (rtl ? C - 1 : 0);
          hasRight = col != (rtl ? 0 : C - 1);
          hasTop = row != 0;
          hasBottom = row != NY - 1;
        }
        TQMT_SingleAdapterPresentationConfiguration& h = FAdapterConfigs[size_t(i)];
        h.Resulting_SoftedgeArea[vsaLeft] = hasLeft && useX;
        h.Resulting_SoftedgeArea[vsaRight] = hasRight && useX;
        h.Resulting_SoftedgeArea[vsaTop] = hasTop && useY;
        h.Resulting_SoftedgeArea[vsaBottom] = hasBottom && useY;
        h.Resulting_SoftedgeArea[vsaCenter] = h.Resulting_SoftedgeArea[vsaLeft] || h.Resulting_SoftedgeArea[vsaRight] ||
                                              h.Resulting_SoftedgeArea[vsaTop] || h.Resulting_SoftedgeArea[vsaBottom];
        h.ActuallyUsingSoftedgeArea = h.Resulting_SoftedgeArea;
      }
    }
  }

  // Progressions from head 0.
  const TQMT_SingleAdapterPresentationConfiguration& h0 = FAdapterConfigs[0];
  // Replaces what the layout wrote for these heads: base zoom 1 and step 0.1 give head 3 a zoom of
  // 1.3. The z components stay each head's own.
  for (int32_t i = 1; i < N; ++i) {
    TQMT_SingleAdapterPresentationConfiguration& h = FAdapterConfigs[size_t(i)];
    if (FAutomatic_Zoom)
      h.Offset_ViewZoom = {float(h0.Offset_ViewZoom.x + double(i) * FAutoOffset_Zoom.x),
                           float(h0.Offset_ViewZoom.y + double(i) * FAutoOffset_Zoom.y)};
    if (FAutomatic_CamDirection) {
      h.Offset_CamDirection.x = float(h0.Offset_CamDirection.x + double(i) * FAutoOffset_CamDirection.x);
      h.Offset_CamDirection.y = float(h0.Offset_CamDirection.y + double(i) * FAutoOffset_CamDirection.y);
    }
    if (FAutomatic_CamPosition) {
      h.Offset_CamPosition.x = float(h0.Offset_CamPosition.x + double(i) * FAutoOffset_CamPosition.x);
      h.Offset_CamPosition.y = float(h0.Offset_CamPosition.y + double(i) * FAutoOffset_CamPosition.y);
    }
  }

  ForceRecalAll_SoftedgeMasks_and_Warps();
  if (!SameDataAs(&before)) IncLastChangeTAG();

  if (renderer && renderer->ActuallyUsingMultiheadMode() && IsRenderedPresetOfRenderer()) {
    // If the current preset is this one, the recursion flag keeps the nested call from running the
    // layout again.
    renderer->SetNeedsCameraAndViewUpdate(true);
    if (TQMT_MultiAdapterPresentationConfiguration_Preset* current = FAssigned_Manager->GetCurrentPreset())
      current->Update_Preset();
  }
  return false;
}
