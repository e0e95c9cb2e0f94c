// Editing a warp with the mouse in the editor's preview: picking handles by a ray through the
// editor view's matrices, dragging points, control vectors, anchors and texture corners,
// inserting and deleting points by double click, and panning or centring the view.
#include "multihead/QMT_WarpConfiguration.h"

#include "multihead/QMT_EditorPointEditing.h"

#include "render/foundation/QMT_Renderer_Types_Log.h"

#include <cmath>
#include <utility>
#include <vector>

using namespace qmt_pick;

namespace {

// Relies on the enum listing the four corners first; a value inserted before wptBottomLeft would
// count as a corner here. Null is no corner.
bool IsBorderCorner(const TQMT_WarpBezierPoint* P) { return P && P->PointType <= wptBottomLeft; }

// Selection types go into the shared qmt_pick helpers, whose hk numbers must match them;
// renumbering one of these four on one side alone stops the build.
static_assert(int32_t(wptBottomAncor) == hkBottomAncor && int32_t(wptDestPosition) == hkDestPosition &&
              int32_t(wptCVNext) == hkCVNext && int32_t(wptTopAncor) == hkTopAncor);

// Null for wptPosition and the anchors. The drag code relies on that: in texture mode a corner's
// wptPosition falls through to moving the border point itself.
const TD3DXVector3* TexHandle(const TQMT_WarpBezierTexPoint& X, TQMT_WarpPointSelectionType T) {
  switch (T) {
    case wptDestPosition: return &X.MouseControlVectorDest;
    case wptCVPrev: return &X.MouseControlVectorPrev;
    case wptCVNext: return &X.MouseControlVectorNext;
    default: return nullptr;
  }
}

}  // namespace

// Null comes back for a null start, or when no corner turns up before the ring breaks off or the
// guard runs out.
PQMT_WarpBezierPoint TQMT_WarpConfiguration::FindNextBorderline(PQMT_WarpBezierPoint StartPoint) {
  PQMT_WarpBezierPoint p = StartPoint;
  // The ring is closed; a broken one ends the walk.
  for (int32_t guard = 0; p && guard <= 4 * kMaxFilePoints + 4; ++guard, p = p->NextPoint)
    if (IsBorderCorner(p)) return p;
  return nullptr;
}

// Compares Position with curve samples, not with the exact curve: an edge with resolution 50 is
// sampled every 0.02, and the factor returned is one of those samples. NewSourceFactor is
// overwritten even when the result is nullptr.
PQMT_WarpBezierPoint TQMT_WarpConfiguration::FindNearestBorderWarpPoint(float& NewSourceFactor,
                                                                        const TD3DXVector3& Position, float MaxDistance) {
  TQMT_WarpBezierScreen& s = *FWarpBezierScreen;
  NewSourceFactor = 0.5f;
  // Also an upper limit: a curve point 10 or more away is not taken, even when MaxDistance is 100.
  float best = 10;
  PQMT_WarpBezierPoint candidate = nullptr;
  const std::pair<PQMT_WarpBezierPoint, int32_t> edges[] = {
      {&s.TopLine, FGridResolutionX}, {&s.BottomLine, FGridResolutionX},
      {&s.LeftLine, FGridResolutionY}, {&s.RightLine, FGridResolutionY}};
  for (const auto& [edge, n] : edges) {
    const float step = 1.0f / float(std::max(n, 1));
    for (float f = 0; f <= 1; f += step) {
      const float d = Vec3_Length(Position - BezierLinePositionAt(f, edge));
      if (d < best) {
        best = d;
        NewSourceFactor = f;
        candidate = edge;
      }
    }
  }
  if (best > MaxDistance || !candidate) return nullptr;
  PQMT_WarpBezierPoint p = candidate;
  // Keeps factors ascending along the edge: with line points at 0.2 and 0.6 and a new factor of
  // 0.4, the walk stops at the 0.2 point. The next corner ends it, as does an equal factor.
  while (p->NextPoint && p->NextPoint->PointType == wptPointInLine && p->NextPoint->SourceFactor < NewSourceFactor)
    p = p->NextPoint;
  return p;
}

bool TQMT_WarpConfiguration::ProccessMouseEditing(const TQMT_EditorMouseInput& Mouse, int32_t Msg) {
  // Saved before the early return, since panning and centring compare the new position with the
  // previous event's.
  FEdited_MousePosOld = FEdited_MousePos;
  const QPoint M = Mouse.Pos;
  // The press and release events count as button down, so a release still takes the drag branch
  // and applies the final position.
  const bool L = Mouse.LButton || Msg == emmLButtonDown || Msg == emmLButtonUp;
  const bool R = Mouse.RButton || Msg == emmRButtonDown || Msg == emmRButtonUp;
  // A repeated event is dropped only while a point is being edited. A double click must pass,
  // because it comes at the same position as the click before it.
  if (Msg != emmLButtonDblClk && FEdited_WarpPoint && L == EditedOld_LButtonDown && R == EditedOld_RButtonDown &&
      Editor_InTexMode == EditedOld_Editor_InTexMode && M == FEdited_MousePos)
    return false;
  EditedOld_Msg = Msg;
  EditedOld_LButtonDown = L;
  EditedOld_RButtonDown = R;
  EditedOld_Editor_InTexMode = Editor_InTexMode;
  FEdited_MousePos = M;

  TRenderingLock rendering = LockRendering();
  if (!rendering) return false;
  if (Mouse.ClientSize.isEmpty() || !FEdited_WarpMeshData) return false;
  TQMT_MeshDataForCommandManager& D = *FEdited_WarpMeshData;
  float Z = 1;
  if (FPreview_WarpView) Z *= FWarpView_Zoom;
  if (FPreview_EditorView) Z *= FEditorView_Zoom;
  Z = AwayFromZero(Z, 0.001f);
  // The pick radius shrinks as the view grows, so a handle keeps its size on screen: warp zoom 2
  // times editor zoom 2 gives Z = 4 and a radius of 0.0025.
  const float radius = AwayFromZero(0.01f / Z, 0.0005f);

  const float W = float(Mouse.ClientSize.width()), H = float(Mouse.ClientSize.height());
  const TEditorPick pick(D, M, Mouse.ClientSize);
  const TEditorViewState view{FPreview_EditorView, FEditorView_Zoom, FEditorView_PanX, FEditorView_PanY};
  const bool hasRay = pick.Ray;
  if (!hasRay)
    RendererLog(QStringLiteral("TQMT_WarpConfiguration.ProccessMouseEditing() error: the view cannot be inverted"));
  auto planePoint = [&] { return pick.PlanePoint(); };
  auto hit = [&](const TD3DXVector3& h) { return pick.Hit(h, radius); };
  TQMT_WarpBezierScreen& s = *FWarpBezierScreen;
  bool result = false;
  // Passing true means points moved: the warp becomes dirty and its mesh is rebuilt. View changes
  // pass false, which renews only the matrices and leaves the dirty flag alone.
  auto changed = [&](bool RecalcMesh) {
    if (RecalcMesh) {
      FIsDirty = true;
      // The handles follow at once, so the next move measures from where they are now.
      CalculateWarpPoints();
    }
    ForceRecalcAll(RecalcMesh);
    result = true;
  };

  // Leaving the edited point once the button is up and the mouse is off its position.
  if (FEdited_WarpPoint && !L && Msg != emmLButtonDblClk && hasRay && !hit(FEdited_WarpPoint->DestPosition)) {
    // Only the edit ends here; FSelected_WarpPoint stays, so its handle is still listed first for
    // the next pick.
    for (TQMT_WarpPointSelectionType t : {wptPosition, wptCVPrev, wptCVNext}) FEdited_WarpPoint->MouseOver[t] = false;
    FEdited_WarpPoint = nullptr;
    result = true;
  }

  if (R && !L) {
    // A right click where the pointer kept its x or its y centres the view there. Only the press
    // acts, so its release does not move the view a second time.
    if (Msg == emmRButtonDown && CentreViewAt(view, M, FEdited_MousePosOld, W, H)) changed(false);
    return result;
  }

  if (Msg == emmLButtonDblClk && !R) {
    if (Editor_InTexMode) return result;
    TQMT_WarpBezierPoint* sel = FSelected_WarpPoint;
    // On a handle of the selected point a double click deletes, anywhere else it inserts.
    if (hasRay && sel && OnAnyHandle(*sel, sel->PointType == wptAdditionalPoint, hit)) {
      // The question is asked with the output running; the delete takes the lock itself.
      rendering.Release();
      return DeleteSelectedWarpPoint();
    }
    const TD3DXVector3 Q = planePoint();
    float f = 0.5f;
    TQMT_WarpBezierPoint* S = nullptr;
    // Ctrl forces an inner point and wins over Shift. Shift reaches for the border from far away;
    // with neither, a border within 0.1 gets a line point, otherwise an inner point is added at Q.
    if (Mouse.Ctrl)
      FSelected_WarpPoint = nullptr;
    else
      S = FindNearestBorderWarpPoint(f, Q, Mouse.Shift ? 100.0f : 0.1f);
    TQMT_WarpBezierPoint* n;
    if (S) {
      n = s.InsertLinePointAfter(S);
      n->PointType = wptPointInLine;
      n->SourceFactor = f;
      n->ControlVectorPrev = n->ControlVectorNext = S->ControlVectorNext;
      n->ControlVectorsRelative = true;
      n->DestPosition = Q;
      n->ControlVectorPrevLengthFixed = n->ControlVectorNextLengthFixed = false;
      n->ControlVectorPrevLengthLinear = n->ControlVectorNextLengthLinear = true;
      n->ControlVectorPrevLength = n->ControlVectorNextLength = 1;
    } else {
      n = AddAdditionalPoint(Q);
    }
    // A new line point has no MouseOver flag yet, so the release that ends the double click does
    // not drag it.
    FSelected_WarpPoint = FEdited_WarpPoint = n;
    FEdited_WarpPointType = wptPosition;
    changed(true);
    return result;
  }

  if (L && FEdited_WarpPoint) {
    TQMT_WarpBezierPoint& P = *FEdited_WarpPoint;
    const TQMT_WarpPointSelectionType T = FEdited_WarpPointType;
    if (!P.MouseOver[T]) return result;
    // G is where the handle itself should go: the offset keeps the distance between pointer and
    // handle, so the handle does not jump to the pointer.
    const TD3DXVector3 G = planePoint() - FMouseOffsetVector;
    TQMT_WarpBezierTexPoint* X = P.AssignedWarpTexPoint;
    if (P.PointType == wptAdditionalPoint) {
      if (!DragAdditionalPoint(P, T, G, Editor_AdditionalPoint_AdjustPositionMode || Mouse.Shift)) return result;
    } else if (Editor_InTexMode && X && FWarpType == wtWarp && TexHandle(*X, T)) {
      TD3DXVector3 d;
      if (T == wptCVPrev) {
        d = Vec3_Scale(X->MouseControlVectorPrev - G, 1 / 0.25f);
      } else if (T == wptCVNext) {
        d = Vec3_Scale(X->MouseControlVectorNext - G, 1 / 0.25f);
      } else {
        // Texture y runs against the plane's y: dragging by (0.1, 0.1) gives d = (0.1, -0.1) after
        // the x flip.
        d = X->MouseControlVectorDest - G;
        d.x = -d.x;
      }
      // Four of the eight texture vectors change sign on both axes; a dragged texture position is
      // not affected.
      if ((X == &s.TexTopRight && T == wptCVNext) || (X == &s.TexBottomRight && T != wptDestPosition) ||
          (X == &s.TexBottomLeft && T == wptCVPrev)) {
        d.x = -d.x;
        d.y = -d.y;
      }
      if (T == wptCVPrev)
        X->ControlVectorPrev = X->ControlVectorPrev + d;
      else if (T == wptCVNext)
        X->ControlVectorNext = X->ControlVectorNext - d;
      else
        X->DestPosition = X->DestPosition + d;
    } else if (T == wptCVPrev) {
      // Four times the handle's movement goes into the vector, with opposite sign for Prev: moving
      // the handle by 0.05 in x changes Prev by -0.2, but Next by +0.2. The difference is taken
      // from the current handle, so changed() must refresh the handles after each step or the
      // movement would be added again.
      P.ControlVectorPrev = P.ControlVectorPrev + Vec3_Scale(P.MouseControlVectorPrev - G, 1 / 0.25f);
    } else if (T == wptCVNext) {
      P.ControlVectorNext = P.ControlVectorNext - Vec3_Scale(P.MouseControlVectorNext - G, 1 / 0.25f);
    } else if (T == wptPosition) {
      P.DestPosition = G;
      if (FWarpType == wtSoftedgeMaskWarp && P.PointType == wptPointInLine) {
        // The factor follows the point along its straight edge.
        const TQMT_WarpBezierPoint* end = FindNextBorderline(&P);
        // The corner ending the edge tells which edge it is. Plane coordinates from -0.5 to 0.5
        // become 0 to 1 in ring direction: on the top edge x = -0.25 gives 0.25, on the bottom
        // edge, which runs right to left, x = 0.25 gives 0.25.
        const float f = end == &s.RightLine    ? G.x + 0.5f
                        : end == &s.BottomLine ? 1 - (G.y + 0.5f)
                        : end == &s.LeftLine   ? 1 - (G.x + 0.5f)
                                               : G.y + 0.5f;
        P.SourceFactor = std::clamp(f, 0.0f, 1.0f);
      }
    } else {
      return result;
    }
    changed(true);
    return result;
  }

  if (!hasRay) return result;
  // A move with the left button held skips the hover pass, so a drag begun on empty space pans
  // instead of picking up handles on its way.
  if (!L || Msg == emmLButtonDown || Msg == emmLButtonUp) {
    const TD3DXVector3 Q = planePoint();
    std::vector<THandleRef<TQMT_WarpBezierPoint, TQMT_WarpPointSelectionType>> order;
    TQMT_WarpBezierPoint* sel = FSelected_WarpPoint;
    // Texture handles are offered only once a point with a texture corner is selected.
    const bool texMode = Editor_InTexMode && sel && sel->AssignedWarpTexPoint;
    if (sel) {
      const TQMT_WarpPointSelectionType t = FEdited_WarpPointType;
      const TD3DXVector3* h = sel->PointType == wptAdditionalPoint ? AdditionalHandleOf(*sel, t)
                              : texMode && IsBorderCorner(sel) ? TexHandle(*sel->AssignedWarpTexPoint, t)
                                                               : LineHandleOf(*sel, t);
      if (h) order.push_back({sel, t, h});
    }
    if (texMode) {
      TQMT_WarpBezierTexPoint* x = &s.TexTopLeft;
      do {
        if (TQMT_WarpBezierPoint* p = x->AssignedWarpPoint) {
          // The owner listed is the border point, not the texture corner; the drag gets back to
          // the corner through AssignedWarpTexPoint.
          order.push_back({p, wptDestPosition, &x->MouseControlVectorDest});
          order.push_back({p, wptCVPrev, &x->MouseControlVectorPrev});
          order.push_back({p, wptCVNext, &x->MouseControlVectorNext});
          order.push_back({p, wptPosition, &p->DestPosition});
        }
        x = x->NextPoint;
      } while (x && x != &s.TexTopLeft);
    } else {
      TQMT_WarpBezierPoint* p = &s.TopLine;
      do {
        order.push_back({p, wptPosition, &p->DestPosition});
        order.push_back({p, wptCVPrev, &p->MouseControlVectorPrev});
        order.push_back({p, wptCVNext, &p->MouseControlVectorNext});
        p = p->NextPoint;
      } while (p && p != &s.TopLine);
    }
    AppendAdditionalHandles(order, s.AdditionalPoints, sel);
    // HoverPass stands left of the || so that it runs even when result is already true.
    result = HoverPass(order, hit, L, Q,
                       TPointEditState<TQMT_WarpBezierPoint, TQMT_WarpPointSelectionType>{
                           FSelected_WarpPoint, FEdited_WarpPoint, FEdited_WarpPointType, FMouseOver_WarpPoint,
                           FMouseOver_WarpPointType, FMouseOffsetVector}) ||
             result;
  }
  if (!result && L && Msg != emmLButtonDown && Msg != emmLButtonUp) {
    // Reached only with no point being edited, since the drag branch above returns in that case.
    PanView(view, M, FEdited_MousePosOld, W, H);
    changed(false);
  }
  return result;
}
