#pragma once
// What the warp's and the mask's mouse editing share: their point records differ, their handle
// kinds are numbered alike. The handles of a point, the drag of an additional point (source,
// destination, anchors, or all of them together), the hover pass that finds the handle under the
// mouse, and the view's pan and centring.

#include "multihead/QMT_EditorPicking.h"

#include <QPoint>

#include <cstdint>
#include <vector>

namespace qmt_pick {

// The selection types of both editors, by number.
enum THandleKind : int32_t {
  hkPosition, hkCVPrev, hkCVNext, hkDestPosition, hkLeftAncor, hkRightAncor, hkTopAncor, hkBottomAncor,
};

template <class TPoint>
const TD3DXVector3* AdditionalHandleOf(const TPoint& A, int32_t Kind) {
  switch (Kind) {
    case hkPosition: return &A.MouseControlVectorSource;
    case hkDestPosition: return &A.MouseControlVectorDest;
    case hkTopAncor: return &A.MouseControlVectorTopAncor;
    case hkBottomAncor: return &A.MouseControlVectorBottomAncor;
    case hkLeftAncor: return &A.MouseControlVectorLeftAncor;
    case hkRightAncor: return &A.MouseControlVectorRightAncor;
    default: return nullptr;
  }
}

template <class TPoint>
const TD3DXVector3* LineHandleOf(const TPoint& P, int32_t Kind) {
  switch (Kind) {
    case hkPosition: return &P.DestPosition;
    case hkCVPrev: return &P.MouseControlVectorPrev;
    case hkCVNext: return &P.MouseControlVectorNext;
    default: return nullptr;
  }
}

// Whether a double click at the ray hit one of the selected point's handles.
template <class TPoint, class THit>
bool OnAnyHandle(const TPoint& Sel, bool Additional, const THit& Hit) {
  if (Additional) {
    for (int32_t k : {hkPosition, hkDestPosition, hkTopAncor, hkBottomAncor, hkLeftAncor, hkRightAncor})
      if (Hit(*AdditionalHandleOf(Sel, k))) return true;
    return false;
  }
  for (int32_t k : {hkPosition, hkCVPrev, hkCVNext})
    if (Hit(*LineHandleOf(Sel, k))) return true;
  return false;
}

// Moves handle Kind of an additional point to G (the plane point less the grab offset). Both
// (Shift, or the relative mode) moves source, destination and anchors together. False when Kind
// names no handle of such a point.
template <class TPoint>
bool DragAdditionalPoint(TPoint& P, int32_t Kind, const TD3DXVector3& G, bool Both) {
  const TD3DXVector3* h = AdditionalHandleOf(P, Kind);
  if (!h) return false;
  const TD3DXVector3 d{G.x - h->x, h->y - G.y, 0};
  if (Kind == hkPosition || Kind == hkDestPosition) {
    if (Kind == hkPosition || Both) {
      P.SourcePosition = P.SourcePosition + d;
      P.SourcePosition.z = 0;
    }
    if (Kind == hkDestPosition || Both) P.DestPosition = P.DestPosition + d;
    if (Both) {
      P.LeftAncor += d.x;
      P.RightAncor += d.x;
      P.TopAncor += d.y;
      P.BottomAncor += d.y;
    }
  } else if (Kind == hkLeftAncor) {
    P.LeftAncor += d.x;
  } else if (Kind == hkRightAncor) {
    P.RightAncor += d.x;
  } else if (Kind == hkTopAncor) {
    P.TopAncor += d.y;
  } else {
    P.BottomAncor += d.y;
  }
  return true;
}

template <class TPoint, class TKind>
struct THandleRef {
  TPoint* P;
  TKind T;
  const TD3DXVector3* H;
};

// Source and destination of every additional point; the anchors only of the selected one.
template <class TPoint, class TKind>
void AppendAdditionalHandles(std::vector<THandleRef<TPoint, TKind>>& Order, TPoint* First, const TPoint* Sel) {
  for (TPoint* a = First; a; a = a->NextPoint) {
    Order.push_back({a, TKind(hkPosition), &a->MouseControlVectorSource});
    Order.push_back({a, TKind(hkDestPosition), &a->MouseControlVectorDest});
    if (a == Sel)
      for (int32_t k : {hkTopAncor, hkBottomAncor, hkLeftAncor, hkRightAncor})
        Order.push_back({a, TKind(k), AdditionalHandleOf(*a, k)});
  }
}

// The editing state the hover pass reads and writes.
template <class TPoint, class TKind>
struct TPointEditState {
  TPoint*& Selected;
  TPoint*& Edited;
  TKind& EditedType;
  TPoint*& MouseOver;
  TKind& MouseOverType;
  TD3DXVector3& MouseOffset;
};

// The first handle in Order under the ray becomes the hovered one (and with the left button
// down the selected and edited one); else the first one that was hovered is left. True when
// either changed what is drawn.
template <class TPoint, class TKind, class THit>
bool HoverPass(const std::vector<THandleRef<TPoint, TKind>>& Order, const THit& Hit, bool LButton,
               const TD3DXVector3& PlanePoint, TPointEditState<TPoint, TKind> S) {
  for (const THandleRef<TPoint, TKind>& c : Order) {
    bool& over = c.P->MouseOver[size_t(c.T)];
    if (Hit(*c.H)) {
      const bool changed = !over || LButton;
      over = true;
      S.MouseOver = c.P;
      S.MouseOverType = c.T;
      if (LButton) {
        S.Selected = S.Edited = c.P;
        S.EditedType = c.T;
      }
      S.MouseOffset = PlanePoint - *c.H;
      return changed;
    }
    if (over) {
      over = false;
      if (S.MouseOver == c.P && S.MouseOverType == c.T) S.MouseOver = nullptr;
      return true;
    }
  }
  return false;
}

// The editor view's settings the mouse moves.
struct TEditorViewState {
  bool& Preview;
  float& Zoom;
  float& PanX;
  float& PanY;
};

// A right press where the pointer kept its x or its y centres the view there; true when it did.
inline bool CentreViewAt(TEditorViewState V, QPoint M, QPoint Old, float W, float H) {
  if (M.x() != Old.x() && M.y() != Old.y()) return false;
  V.Preview = true;
  V.PanX += (float(M.x()) - W / 2) / W / V.Zoom;
  V.PanY += (float(M.y()) - H / 2) / H / V.Zoom;
  return true;
}

// The left button dragged over empty ground pans the view with the pointer.
inline void PanView(TEditorViewState V, QPoint M, QPoint Old, float W, float H) {
  V.Preview = true;
  V.PanX -= float(M.x() - Old.x()) / W / V.Zoom / 0.9f;
  V.PanY -= float(M.y() - Old.y()) / H / V.Zoom / 0.9f;
}

}  // namespace qmt_pick
