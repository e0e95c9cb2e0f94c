// The soft-edge mask's points, its curve and the texels the curves give.
#include "multihead/QMT_SoftedgeMaskConfiguration.h"

#include "multihead/QMT_SoftedgeMaskConfiguration_Manager.h"

#include "core/Globale_Definitionen_Text.h"
#include "render/foundation/QMT_Renderer_Types_Log.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace {

// The squares are summed in double, so large or tiny components do not overflow or vanish as
// floats.
float Length(const TD3DXVector3& v) {
  return float(std::sqrt(double(v.x) * v.x + double(v.y) * v.y + double(v.z) * v.z));
}
TD3DXVector3 Scaled(const TD3DXVector3& v, float s) { return {v.x * s, v.y * s, v.z * s}; }
// A zero vector stays zero instead of dividing by zero, so callers test the length where they need
// a real direction.
TD3DXVector3 Direction(const TD3DXVector3& v) {
  const float l = Length(v);
  return l > 0 ? Scaled(v, 1.0f / l) : TD3DXVector3{};
}
TD3DXVector3 Plus(const TD3DXVector3& a, const TD3DXVector3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }

// Wipes the whole point, links included, so ClearPoints must relink the ring afterwards. The ends
// lie on the diagonal of a plane from -0.5 to 0.5 with horizontal control vectors, which gives a
// smooth rise: a quarter of the way along, the mask value is 0.15625.
void ResetEnd(TQMT_SoftedgeMaskBezierPoint& P, TQMT_SoftedgeMaskPointType Type, float XY) {
  P = TQMT_SoftedgeMaskBezierPoint{};
  P.PointType = Type;
  P.DestPosition = {XY, XY, 0};
  P.ControlVectorPrev = P.ControlVectorNext = {1, 0, 0};
  P.CalcType = mapctSmooth;
  P.ControlVectorsRelative = true;
  P.ControlVectorPrevLengthLinear = P.ControlVectorNextLengthLinear = true;
  P.ControlVectorPrevLength = P.ControlVectorNextLength = 1.0f;
}

}  // namespace

// ---------------------------------------------------------------- point set

TQMT_SoftedgeMaskBezierScreen::TQMT_SoftedgeMaskBezierScreen(TQMT_SoftedgeMaskConfiguration* Assigned)
    : FAssignedSoftedgeMaskConfiguration(Assigned) {
  ClearPoints();
}

TQMT_SoftedgeMaskBezierScreen::~TQMT_SoftedgeMaskBezierScreen() { FreeHeapPoints(); }

// The line is a ring through StartPoint and EndPoint, which are members and must not be deleted;
// only in-line points are heap objects there. The additional points form a separate list that ends
// in null. The ring's links are stale afterwards, so the caller must relink them or be the
// destructor.
void TQMT_SoftedgeMaskBezierScreen::FreeHeapPoints() {
  for (TQMT_SoftedgeMaskBezierPoint* p = StartPoint.NextPoint; p && p != &StartPoint;) {
    TQMT_SoftedgeMaskBezierPoint* next = p->NextPoint;
    if (p->PointType == mptPointInLine) delete p;
    p = next;
  }
  while (AdditionalPoints) {
    TQMT_SoftedgeMaskBezierPoint* next = AdditionalPoints->NextPoint;
    delete AdditionalPoints;
    AdditionalPoints = next;
  }
}

void TQMT_SoftedgeMaskBezierScreen::ClearPoints() {
  // Must come first: resetting the ends drops the links through which the in-line points are
  // reached.
  FreeHeapPoints();
  ResetEnd(StartPoint, mptStart, -0.5f);
  ResetEnd(EndPoint, mptEnd, 0.5f);
  StartPoint.NextPoint = StartPoint.PrevPoint = &EndPoint;
  EndPoint.NextPoint = EndPoint.PrevPoint = &StartPoint;
}

// The new point belongs to this set and is freed through the ring. It is linked directly behind
// Prev without regard to its factor, which the caller still has to set.
TQMT_SoftedgeMaskBezierPoint* TQMT_SoftedgeMaskBezierScreen::InsertLinePointAfter(
    TQMT_SoftedgeMaskBezierPoint* Prev, TQMT_SoftedgeMaskPointType Type) {
  auto* p = new TQMT_SoftedgeMaskBezierPoint{};
  p->PointType = Type;
  p->PrevPoint = Prev;
  p->NextPoint = Prev->NextPoint;
  if (Prev->NextPoint) Prev->NextPoint->PrevPoint = p;
  Prev->NextPoint = p;
  return p;
}

int32_t TQMT_SoftedgeMaskBezierScreen::LinePointCount() const {
  int32_t n = 0;
  for (const TQMT_SoftedgeMaskBezierPoint* p = StartPoint.NextPoint; p && p != &StartPoint; p = p->NextPoint)
    if (p->PointType == mptPointInLine) ++n;
  return n;
}

int32_t TQMT_SoftedgeMaskBezierScreen::AdditionalPointCount() const {
  int32_t n = 0;
  for (const TQMT_SoftedgeMaskBezierPoint* p = AdditionalPoints; p; p = p->NextPoint) ++n;
  return n;
}

// Clamps factors to 0..1 and moves an in-line point forward past directly following in-line points
// with smaller factors. From 0.6, 0.2, 0.4 the first point goes behind the third, giving 0.2, 0.4,
// 0.6. Equal factors keep their order, and start and end points are never moved.
void TQMT_SoftedgeMaskBezierScreen::SortLine(TQMT_SoftedgeMaskBezierPoint* Line) {
  TQMT_SoftedgeMaskBezierPoint* p = Line;
  while (p) {
    p->SourceFactor = std::clamp(p->SourceFactor, 0.0f, 1.0f);
    if (p->PointType == mptPointInLine) {
      TQMT_SoftedgeMaskBezierPoint* q = p->NextPoint;
      bool moved = false;
      while (q && q->PointType == mptPointInLine && q->SourceFactor < p->SourceFactor) {
        q = q->NextPoint;
        moved = true;
      }
      // q is now the point to insert before, often the end point.
      if (moved && q) {
        p->PrevPoint->NextPoint = p->NextPoint;
        p->NextPoint->PrevPoint = p->PrevPoint;
        // p is already unlinked here. q->PrevPoint is needed twice, so it is overwritten last.
        p->PrevPoint = q->PrevPoint;
        p->NextPoint = q;
        q->PrevPoint->NextPoint = p;
        q->PrevPoint = p;
      }
    }
    if (!p->NextPoint || p->NextPoint->PointType != mptPointInLine) break;
    p = p->NextPoint;
  }
}

// ---------------------------------------------------------------- configuration

TQMT_SoftedgeMaskConfiguration::TQMT_SoftedgeMaskConfiguration(
    TQMT_SoftedgeMaskConfiguration_Manager* Manager, const QString& FromFileName, bool Unlisted)
    : FAssigned_Manager(Manager), FListed(!Unlisted), FFileName(FromFileName) {
  // The default curves go in before the file is read, so a configuration without a file name
  // already has complete rings to evaluate.
  ClearPoints(true);
  if (!FFileName.isEmpty()) Load(FFileName, false);
}

TQMT_SoftedgeMaskConfiguration::~TQMT_SoftedgeMaskConfiguration() {
  ResetDelete(nullptr, 0, false);
  ReleaseTexture();
  FSoftedgeMaskBezierScreen = nullptr;
  FSelected_SoftedgeMaskPoint = FEdited_SoftedgeMaskPoint = nullptr;
}

// An unlisted configuration, or one without a manager, does not take the manager's rendering lock
// and gets a lock object built on nullptr.
TRenderingLock TQMT_SoftedgeMaskConfiguration::LockRendering() const {
  return FAssigned_Manager && FListed ? FAssigned_Manager->LockRendering() : TRenderingLock(nullptr, 0);
}

QString TQMT_SoftedgeMaskConfiguration::Name() const {
  const QString file = ExtractFileNameEx(FFileName);
  const int dot = file.lastIndexOf(QLatin1Char('.'));
  // A name without a dot, or with its only dot in front, is kept whole: "a.b.x" gives "a.b", while
  // ".x" stays ".x".
  return dot <= 0 ? file : file.left(dot);
}

void TQMT_SoftedgeMaskConfiguration::SetSoftedgeMaskType(TQMT_MeshCalcType Value) {
  if (Value == FSoftedgeMaskType) return;
  FSoftedgeMaskType = Value;
  // The type changes how in-line points enter the curve, so the meshes must be prepared again; a
  // view change below only needs their state updated.
  ForceRecalcAll(true);
}

void TQMT_SoftedgeMaskConfiguration::SetView(float& Field, float Value) {
  if (Field == Value) return;
  Field = Value;
  ForceRecalcAll(false);
}

void TQMT_SoftedgeMaskConfiguration::SetPreview_EditorView(bool V) {
  if (FPreview_EditorView == V) return;
  FPreview_EditorView = V;
  ForceRecalcAll(false);
}

TQMT_SoftedgeMaskBezierScreen& TQMT_SoftedgeMaskConfiguration::BezierScreen(
    TQMT_SoftedgeMaskEditorMode Channel) {
  switch (Channel) {
    case smemR:
      return FSoftedgeMaskBezierScreen_R;
    case smemG:
      return FSoftedgeMaskBezierScreen_G;
    case smemB:
      return FSoftedgeMaskBezierScreen_B;
    // smemRGBA has no set of its own and shares the one for A.
    default:
      return FSoftedgeMaskBezierScreen_A;
  }
}

// FSoftedgeMaskBezierScreen is the set that the curve and edit methods work on, so it changes
// together with the mode and under the rendering lock. When the lock is not obtained, both keep
// their old values.
void TQMT_SoftedgeMaskConfiguration::SetSoftedgeMaskEditorMode(TQMT_SoftedgeMaskEditorMode Value) {
  TRenderingLock rendering = LockRendering();
  if (!rendering) return;
  if (Value != FSoftedgeMaskEditorMode) {
    FSoftedgeMaskEditorMode = Value;
    FSoftedgeMaskBezierScreen = &BezierScreen(Value);
  }
}

// Recalculates nothing itself; it raises flags. The texture flag is cleared by
// FillSoftedgeMaskTexels, and each mesh entry gets either NeedsPrepare or NeedsUpdateState. The
// mutex guards the map during the walk.
void TQMT_SoftedgeMaskConfiguration::ForceRecalcAll(bool RecalcMesh) {
  FNeedsRecalc_SoftedgeMaskTexture = true;
  std::scoped_lock lock(FSoftedgeMaskRenderMeshes_CS);
  for (auto& [key, d] : FSoftedgeMaskRenderMeshes) (RecalcMesh ? d->NeedsPrepare : d->NeedsUpdateState) = true;
}

void TQMT_SoftedgeMaskConfiguration::ClearPoints(bool CleaAllChannels) {
  const TQMT_SoftedgeMaskEditorMode old = FSoftedgeMaskEditorMode;
  // These may point at points that are about to be freed.
  FSelected_SoftedgeMaskPoint = FEdited_SoftedgeMaskPoint = nullptr;
  if (CleaAllChannels) {
    for (TQMT_SoftedgeMaskEditorMode m : {smemA, smemR, smemG}) {
      SetSoftedgeMaskEditorMode(m);
      FSoftedgeMaskBezierScreen->ClearPoints();
    }
    // B is selected here but cleared by the shared line below, which clears just the current set
    // when CleaAllChannels is false.
    SetSoftedgeMaskEditorMode(smemB);
  }
  FSoftedgeMaskBezierScreen->ClearPoints();
  ForceRecalcAll(true);
  // The clearing moved the current set, so the editor gets its channel back.
  SetSoftedgeMaskEditorMode(old);
}

void TQMT_SoftedgeMaskConfiguration::UnselectAll() {
  SetSelected_SoftedgeMaskPoint(nullptr);
  FEdited_SoftedgeMaskPoint = nullptr;
}

bool TQMT_SoftedgeMaskConfiguration::DeleteSelectedSoftedgeMaskPoint() {
  TQMT_SoftedgeMaskBezierPoint* p = FSelected_SoftedgeMaskPoint;
  // Start and end are members of the set and cannot be deleted; they are only deselected, and the
  // call counts as done.
  if (!p || p->PointType == mptStart || p->PointType == mptEnd) {
    FSelected_SoftedgeMaskPoint = nullptr;
    return true;
  }
  // Asked before the rendering lock is taken, so rendering is not held up while the user decides.
  if (!ConfirmEditorPointDelete(QStringLiteral("Really delete selected SoftedgeMask-point?"))) return false;
  TRenderingLock rendering = LockRendering();
  if (!rendering) return false;
  TQMT_SoftedgeMaskBezierScreen& s = *FSoftedgeMaskBezierScreen;
  // The head of the additional list has no predecessor to relink, so the list pointer itself moves
  // on. For an in-line point this does not match and the ring links below do the work.
  if (s.AdditionalPoints == p) s.AdditionalPoints = p->NextPoint;
  if (p->PrevPoint) p->PrevPoint->NextPoint = p->NextPoint;
  if (p->NextPoint) p->NextPoint->PrevPoint = p->PrevPoint;
  delete p;
  FEdited_SoftedgeMaskPoint = FSelected_SoftedgeMaskPoint = nullptr;
  ForceRecalcAll(true);
  FIsDirty = true;
  return true;
}

TQMT_SoftedgeMaskBezierPoint* TQMT_SoftedgeMaskConfiguration::AddAdditionalPoint(
    const TD3DXVector3& Position) {
  // A failed allocation comes back as null instead of an exception, is logged, and leaves the set
  // unchanged.
  auto* p = new (std::nothrow) TQMT_SoftedgeMaskBezierPoint{};
  if (!p) {
    RendererLog(QStringLiteral("TQMT_SoftedgeMaskConfiguration.AddAdditionalPoint exception: out of memory"));
    return nullptr;
  }
  TQMT_SoftedgeMaskBezierScreen& s = *FSoftedgeMaskBezierScreen;
  p->PointType = mptAdditionalPoint;
  p->CalcType = mapctSmooth;
  // Position comes from the editor plane, with its origin in the centre and y up, and is stored
  // from 0 to 1 from the top left. (0.25, 0.25) becomes (0.75, 0.25), with anchors at top 0,
  // bottom 0.5, left 0.5 and right 1. Anchors are not clamped, so near an edge they can lie
  // outside 0..1.
  p->SourcePosition = {Position.x + 0.5f, 0.5f - Position.y, 0};
  p->DestPosition = p->SourcePosition;
  p->TopAncor = p->SourcePosition.y - 0.25f;
  p->BottomAncor = p->SourcePosition.y + 0.25f;
  p->LeftAncor = p->SourcePosition.x - 0.25f;
  p->RightAncor = p->SourcePosition.x + 0.25f;
  if (!s.AdditionalPoints) {
    s.AdditionalPoints = p;
  } else {
    TQMT_SoftedgeMaskBezierPoint* last = s.AdditionalPoints;
    while (last->NextPoint) last = last->NextPoint;
    // Appended at the end, so existing points keep their order.
    last->NextPoint = p;
    p->PrevPoint = last;
  }
  return p;
}

// ---------------------------------------------------------------- curve

bool TQMT_SoftedgeMaskConfiguration::CalculateSoftedgeMaskPoints() {
  // Rebuilds control vectors and handles of the current set in one round of the ring. The order
  // matters, as later steps override earlier ones: relative direction, linear length, fixed
  // length, equal length, and last the handles from the finished vectors.
  TQMT_SoftedgeMaskBezierScreen& s = *FSoftedgeMaskBezierScreen;
  s.SortPoints();
  const bool selected = FSelected_SoftedgeMaskPoint != nullptr;
  const TQMT_SoftedgeMaskPointSelectionType edited = FEdited_SoftedgeMaskPointType;
  TQMT_SoftedgeMaskBezierPoint* p = &s.StartPoint;
  do {
    // Both vectors point forward along the curve, so a relative pair shares one direction. The
    // side not being edited follows: next (0, 2, 0) with a previous length of 0.5 gives previous
    // (0, 0.5, 0). The minimum of 0.0001 keeps the direction from being lost at length 0.
    if (selected && p->ControlVectorsRelative) {
      if (edited == mptPosition || edited == mptCVNext) {
        if (Length(p->ControlVectorNext) > 0)
          p->ControlVectorPrev =
              Scaled(Direction(p->ControlVectorNext), std::max(p->ControlVectorPrevLength, 0.0001f));
      } else if (edited == mptCVPrev) {
        if (Length(p->ControlVectorPrev) > 0)
          p->ControlVectorNext =
              Scaled(Direction(p->ControlVectorPrev), std::max(p->ControlVectorNextLength, 0.0001f));
      }
    }
    // Distance between two factors, where an end point with factor 0 counts as 1. From 0.7 to such
    // an end, -0.7 becomes 0.3; from a start at 0 to an end at 0, the result is 1.
    auto span = [](float d) { return d < 0 ? d + 1 : (d < 0.0001f ? 1.0f : d); };
    // A linear vector is as long as its segment is wide: a point at 0.5 after one at 0.2 gets
    // length 0.3. The curve runs from 0 to 1 within each segment, so this gives the same speed on
    // both sides of a point even when the segments differ in width. A missing vector first borrows
    // the other one's direction.
    if (p->ControlVectorPrevLengthLinear && p->PointType != mptStart) {
      if (Length(p->ControlVectorPrev) == 0 && Length(p->ControlVectorNext) > 0)
        p->ControlVectorPrev = Direction(p->ControlVectorNext);
      if (Length(p->ControlVectorPrev) > 0 && p->PrevPoint) {
        p->ControlVectorPrev =
            Scaled(Direction(p->ControlVectorPrev), span(p->SourceFactor - p->PrevPoint->SourceFactor));
        p->ControlVectorPrevLength = Length(p->ControlVectorPrev);
      }
    }
    // The same towards the next point; the end point has no segment after it.
    if (p->ControlVectorNextLengthLinear && p->PointType != mptEnd) {
      if (Length(p->ControlVectorNext) == 0 && Length(p->ControlVectorPrev) > 0)
        p->ControlVectorNext = Direction(p->ControlVectorPrev);
      if (Length(p->ControlVectorNext) > 0 && p->NextPoint) {
        p->ControlVectorNext =
            Scaled(Direction(p->ControlVectorNext), span(p->NextPoint->SourceFactor - p->SourceFactor));
        p->ControlVectorNextLength = Length(p->ControlVectorNext);
      }
    }
    // Without a fixed length the vector decides and the field follows; with one, the stored length
    // decides and the vector is rescaled, unless it is zero and has no direction.
    if (!p->ControlVectorPrevLengthFixed)
      p->ControlVectorPrevLength = Length(p->ControlVectorPrev);
    else if (Length(p->ControlVectorPrev) > 0)
      p->ControlVectorPrev = Scaled(Direction(p->ControlVectorPrev), p->ControlVectorPrevLength);
    if (!p->ControlVectorNextLengthFixed)
      p->ControlVectorNextLength = Length(p->ControlVectorNext);
    else if (Length(p->ControlVectorNext) > 0)
      p->ControlVectorNext = Scaled(Direction(p->ControlVectorNext), p->ControlVectorNextLength);
    if (selected && p->ControlVectorsSameLength) {
      if (edited == mptPosition || edited == mptCVNext) {
        // A linear length on the other side wins over the equal length, otherwise the segment rule
        // above would be undone.
        if (Length(p->ControlVectorNext) > 0 && !p->ControlVectorPrevLengthLinear) {
          p->ControlVectorPrev = Scaled(Direction(p->ControlVectorPrev), p->ControlVectorNextLength);
          p->ControlVectorPrevLength = p->ControlVectorNextLength;
        }
      } else if (edited == mptCVPrev) {
        if (Length(p->ControlVectorPrev) > 0 && !p->ControlVectorNextLengthLinear) {
          p->ControlVectorNext = Scaled(Direction(p->ControlVectorNext), p->ControlVectorPrevLength);
          p->ControlVectorNextLength = p->ControlVectorPrevLength;
        }
      }
    }
    // Handles sit a quarter of the vector away from the point, the previous one backwards. For a
    // point at the origin with both vectors (1, 0, 0) they are at x -0.25 and 0.25.
    p->MouseControlVectorPrev = Plus(p->DestPosition, Scaled(p->ControlVectorPrev, -0.25f));
    p->MouseControlVectorNext = Plus(p->DestPosition, Scaled(p->ControlVectorNext, 0.25f));
    p = p->NextPoint;
  } while (p && p != &s.StartPoint);
  // Additional points keep their positions and anchors in 0..1 from the top left; their handles
  // sit on the editor plane, so a drag starts where the handle is drawn.
  auto plane = [](float X, float Y) { return TD3DXVector3{X - 0.5f, 0.5f - Y, 0}; };
  for (TQMT_SoftedgeMaskBezierPoint* a = s.AdditionalPoints; a; a = a->NextPoint) {
    a->MouseControlVectorSource = plane(a->SourcePosition.x, a->SourcePosition.y);
    a->MouseControlVectorDest = plane(a->DestPosition.x, a->DestPosition.y);
    a->MouseControlVectorTopAncor = plane(a->SourcePosition.x, a->TopAncor);
    a->MouseControlVectorBottomAncor = plane(a->SourcePosition.x, a->BottomAncor);
    a->MouseControlVectorLeftAncor = plane(a->LeftAncor, a->SourcePosition.y);
    a->MouseControlVectorRightAncor = plane(a->RightAncor, a->SourcePosition.y);
  }
  return true;
}

// Finds the segment that holds Factor and evaluates a cubic Hermite curve on it. It uses the
// control vectors as they are, so after an edit CalculateSoftedgeMaskPoints has to run first.
TD3DXVector3 TQMT_SoftedgeMaskConfiguration::BezierLinePositionAt(float Factor,
                                                                  TQMT_SoftedgeMaskBezierPoint* BezierLine) {
  TQMT_SoftedgeMaskBezierPoint* p = BezierLine;
  // The points form a ring: the walk ends at the end point whatever factors a file gave.
  while (p->PointType != mptEnd && p->NextPoint && p->NextPoint->SourceFactor > 0 &&
         Factor > p->NextPoint->SourceFactor)
    p = p->NextPoint;
  TQMT_SoftedgeMaskBezierPoint* q = p->NextPoint ? p->NextPoint : p;
  float t = 1.0f;
  // The last segment reaches to 1 even if the end point's factor is 0. With points at 0.5 and such
  // an end, Factor 0.75 gives a span of 0.5 and t = 0.5. If p is already at 1 the span is 0, and t
  // stays 1, which yields q's position.
  const float span =
      q->SourceFactor > p->SourceFactor ? q->SourceFactor - p->SourceFactor : 1.0f - p->SourceFactor;
  if (span != 0) {
    t = (Factor - p->SourceFactor) / span;
  } else {
    RendererLog(
        QStringLiteral("TQMT_SoftedgeMaskConfiguration.BezierLinePositionAt() error: division by zero"));
  }
  TD3DXVector3 P0 = p->DestPosition, P1 = q->DestPosition;
  const TD3DXVector3 T0 = p->ControlVectorNext, T1 = q->ControlVectorPrev;
  if (FSoftedgeMaskType == mctConstantWeighted && BezierLine->PointType == mptStart) {
    // The reference runs from the start to the current set's start: the start itself.
    const TD3DXVector3 R = FSoftedgeMaskBezierScreen->StartPoint.DestPosition;
    // This type pushes in-line points away from the start to twice their distance: with the start
    // at y -0.5, a point at y 0 is used as 0.5. Start and end positions are used unchanged.
    if (p->PointType == mptPointInLine) P0 = {2 * P0.x - R.x, 2 * P0.y - R.y, 2 * P0.z - R.z};
    if (q->PointType == mptPointInLine) P1 = {2 * P1.x - R.x, 2 * P1.y - R.y, 2 * P1.z - R.z};
  }
  const double t2 = double(t) * t, t3 = t2 * t;
  // The position weights h00 and h01 add up to 1, so t = 0 gives P0 and t = 1 gives P1. Halfway
  // they are 0.5 each and the tangents count 0.125 and -0.125.
  const double h00 = 2 * t3 - 3 * t2 + 1, h10 = t3 - 2 * t2 + t, h01 = -2 * t3 + 3 * t2, h11 = t3 - t2;
  auto mix = [&](float a, float ta, float b, float tb) {
    return float(h00 * a + h10 * ta + h01 * b + h11 * tb);
  };
  return {mix(P0.x, T0.x, P1.x, T1.x), mix(P0.y, T0.y, P1.y, T1.y), mix(P0.z, T0.z, P1.z, T1.z)};
}

// Sets the position alone; the vertex's other fields remain the caller's. The second factor has no
// influence, as the curve has one parameter.
void TQMT_SoftedgeMaskConfiguration::CalcSoftedgeMaskVertexFor(float FactorX, float /*FactorY*/,
                                                               TQMT_D3D_SoftedgeMask_Vertex& ResultVertex) {
  const TD3DXVector3 v = BezierLinePositionAt(FactorX, &FSoftedgeMaskBezierScreen->StartPoint);
  ResultVertex.x = v.x;
  ResultVertex.y = v.y;
  ResultVertex.z = v.z;
}

float TQMT_SoftedgeMaskConfiguration::MaskValueAt(float Factor) {
  // Moves y from the plane's -0.5..0.5 to 0..1. The finite check is needed because clamp lets NaN
  // through.
  const float v = BezierLinePositionAt(Factor, &FSoftedgeMaskBezierScreen->StartPoint).y + 0.5f;
  return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f;
}

void TQMT_SoftedgeMaskConfiguration::FillSoftedgeMaskTexels(float* Texels, int32_t Width) {
  // Cleared before the work, so a change that arrives during the fill raises it again instead of
  // being wiped at the end.
  FNeedsRecalc_SoftedgeMaskTexture = false;
  // A width of 1 would divide by zero below. The buffer must hold four floats for each of the
  // Width columns.
  if (!Texels || Width < 2) return;
  // The same values as MaskValueAt, column by column: the factors only grow, so the segment
  // walk goes on from the last column's segment instead of from the start.
  auto pass = [&](int Component) {
    // Run for each pass because each may work on another channel's set, and the walk below needs
    // current factors and control vectors.
    CalculateSoftedgeMaskPoints();
    TQMT_SoftedgeMaskBezierPoint* start = &FSoftedgeMaskBezierScreen->StartPoint;
    const bool constant = FSoftedgeMaskType == mctConstantWeighted;
    const float ry = start->DestPosition.y;
    TQMT_SoftedgeMaskBezierPoint* p = start;
    for (int32_t i = 0; i < Width; ++i) {
      // The first column gets 0 and the last exactly 1: a width of 5 gives 0, 0.25, 0.5, 0.75 and
      // 1.
      const float f = float(double(i) / double(Width - 1));
      while (p->PointType != mptEnd && p->NextPoint && p->NextPoint->SourceFactor > 0 &&
             f > p->NextPoint->SourceFactor)
        p = p->NextPoint;
      const TQMT_SoftedgeMaskBezierPoint* q = p->NextPoint ? p->NextPoint : p;
      // Span, mirroring and weights must stay in step with BezierLinePositionAt, or the texture
      // would differ from the drawn curve. Only y is worked out, since the mask value depends on
      // nothing else.
      const float span =
          q->SourceFactor > p->SourceFactor ? q->SourceFactor - p->SourceFactor : 1.0f - p->SourceFactor;
      const float t = span != 0 ? (f - p->SourceFactor) / span : 1.0f;
      float y0 = p->DestPosition.y, y1 = q->DestPosition.y;
      if (constant) {
        if (p->PointType == mptPointInLine) y0 = 2 * y0 - ry;
        if (q->PointType == mptPointInLine) y1 = 2 * y1 - ry;
      }
      const double t2 = double(t) * t, t3 = t2 * t;
      const float y = float((2 * t3 - 3 * t2 + 1) * y0 + (t3 - 2 * t2 + t) * p->ControlVectorNext.y +
                            (-2 * t3 + 3 * t2) * y1 + (t3 - t2) * q->ControlVectorPrev.y);
      const float v0 = y + 0.5f;
      const float v = std::isfinite(v0) ? std::clamp(v0, 0.0f, 1.0f) : 0.0f;
      // The index is widened before the multiplication, so a large width does not overflow 32
      // bits.
      float* texel = Texels + size_t(i) * 4;
      // A negative component spreads one curve over all four channels.
      if (Component < 0)
        texel[0] = texel[1] = texel[2] = texel[3] = v;
      else
        texel[Component] = v;
    }
  };
  // In this mode one curve serves all channels, so a single pass is enough and the current set
  // does not change.
  if (FSoftedgeMaskEditorMode == smemRGBA) {
    pass(-1);
    return;
  }
  const TQMT_SoftedgeMaskEditorMode old = FSoftedgeMaskEditorMode;
  // The pass reads whichever set is current, so each channel is selected before its pass. The
  // indexes 3, 2, 1, 0 for A, R, G, B store a texel as blue, green, red, alpha.
  SetSoftedgeMaskEditorMode(smemA);
  pass(3);
  SetSoftedgeMaskEditorMode(smemR);
  pass(2);
  SetSoftedgeMaskEditorMode(smemG);
  pass(1);
  SetSoftedgeMaskEditorMode(smemB);
  pass(0);
  // Puts back the channel the user was editing.
  SetSoftedgeMaskEditorMode(old);
}
