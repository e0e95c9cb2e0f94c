// The warp's points and the grid computed from them: border curves as cubic Hermite segments,
// inner points as local pushes, texture corners as Hermite edges of the texture.
#include "multihead/QMT_WarpConfiguration.h"

#include "multihead/QMT_MultiheadPresentationPreset.h"
#include "multihead/QMT_WarpConfiguration_Manager.h"

#include "core/Globale_Definitionen_Setup.h"
#include "core/Globale_Definitionen_Text.h"
#include "render/core/QMT_D3D_Renderer.h"
#include "render/core/QMT_D3D_Renderer_Unit.h"
#include "platform/Win32_Types.h"
#include "render/foundation/QMT_Renderer_Types_Log.h"
#include "ui/ORVDialogMessage.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>
#include <tuple>
#include <vector>

namespace {

// Intermediate sums for the grid run in double precision and are rounded to float only in F. The
// zero defaults matter: sums of pulls start from a plain TV.
struct TV {
  double x = 0, y = 0, z = 0;
};
TV V(const TD3DXVector3& a) { return {a.x, a.y, a.z}; }
TD3DXVector3 F(const TV& a) { return Vec3_Set(float(a.x), float(a.y), float(a.z)); }
TV operator+(TV a, TV b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
TV operator-(TV a, TV b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
TV operator*(double s, TV a) { return {s * a.x, s * a.y, s * a.z}; }
TV Lerp(TV a, TV b, double t) { return a + t * (b - a); }
double Length(TV a) { return std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z); }

// Returns V1 at s = 0 and V2 at s = 1, leaving V1 along T1 and reaching V2 along T2. Both tangents
// point in the direction of travel. When T1 and T2 both equal V2 - V1 the result is the straight
// line at even speed, which is why an undistorted edge of length 1 carries tangents of length 1.
TV Hermite(TV V1, TV T1, TV V2, TV T2, double s) {
  const double s2 = s * s, s3 = s2 * s;
  return (2 * s3 - 3 * s2 + 1) * V1 + (s3 - 2 * s2 + s) * T1 + (-2 * s3 + 3 * s2) * V2 + (s3 - s2) * T2;
}

// A vector scaled to Len; a zero vector is left alone.
bool ScaleTo(TD3DXVector3& Vec, double Len) {
  // The result tells the caller whether the vector now has length Len. A zero vector has no
  // direction to scale, so callers that store the new length do so only on true.
  const TV v = V(Vec);
  const double l = Length(v);
  if (l <= 0) return false;
  Vec = F((Len / l) * v);
  return true;
}

// Depends on the order of the enumeration: the four corner types must stay at or below
// wptBottomLeft and the other point types above it. Null counts as no corner, so callers can pass
// an empty selection.
bool IsCorner(const TQMT_WarpBezierPoint* P) { return P && P->PointType <= wptBottomLeft; }

}  // namespace

// A dot counts only when it comes after the last slash of either kind, so "a.b/name" keeps its
// folder and becomes "a.b/name" plus Extension. Extension is appended as given; no dot is added.
QString WarpChangeFileExt(const QString& Name, const QString& Extension) {
  const int slash = std::max(Name.lastIndexOf(QLatin1Char('/')), Name.lastIndexOf(QLatin1Char('\\')));
  const int dot = Name.lastIndexOf(QLatin1Char('.'));
  return (dot > slash ? Name.left(dot) : Name) + Extension;
}

// ---------------------------------------------------------------- bezier screen

TQMT_WarpBezierScreen::TQMT_WarpBezierScreen(TQMT_WarpConfiguration* AssignedWarpConfiguration)
    : FAssignedWarpConfiguration(AssignedWarpConfiguration) {
  // ClearPoints runs FreeHeapPoints first, before the ring has been linked, so the corners'
  // NextPoint and AdditionalPoints have to start out null.
  ClearPoints();
}

TQMT_WarpBezierScreen::~TQMT_WarpBezierScreen() { FreeHeapPoints(); }

// The four corners are members of the screen and must not be deleted; the walk from each stops at
// the next corner. The corners' links still point at freed points afterwards, so only the
// destructor or a caller that relinks the ring, as ClearPoints does, may use this.
void TQMT_WarpBezierScreen::FreeHeapPoints() {
  // Line points: every ring member that is no corner.
  for (TQMT_WarpBezierPoint* head : {&TopLine, &RightLine, &BottomLine, &LeftLine}) {
    TQMT_WarpBezierPoint* p = head->NextPoint;
    while (p && !IsCorner(p)) {
      TQMT_WarpBezierPoint* next = p->NextPoint;
      delete p;
      p = next;
    }
  }
  while (AdditionalPoints) {
    TQMT_WarpBezierPoint* next = AdditionalPoints->NextPoint;
    delete AdditionalPoints;
    AdditionalPoints = next;
  }
}

void TQMT_WarpBezierScreen::ClearPoints() {
  FreeHeapPoints();
  TopLine.PointType = wptTopLeft;
  RightLine.PointType = wptTopRight;
  BottomLine.PointType = wptBottomRight;
  LeftLine.PointType = wptBottomLeft;
  TQMT_WarpBezierPoint* ring[4] = {&TopLine, &RightLine, &BottomLine, &LeftLine};
  TQMT_WarpBezierTexPoint* tex[4] = {&TexTopLeft, &TexTopRight, &TexBottomRight, &TexBottomLeft};
  for (int i = 0; i < 4; ++i) {
    // Four corners make one closed ring, top left, top right, bottom right, bottom left; (i + 3) %
    // 4 is the step back, so corner 0 has corner 3 before it. Each corner also heads the line that
    // leads to the next one.
    ring[i]->NextPoint = ring[(i + 1) % 4];
    ring[i]->PrevPoint = ring[(i + 3) % 4];
    // Corners keep the factor 0 even where they end a line. BezierLinePositionAt recognises the
    // end of a line by it, and CalculateWarpPoints wraps distances across it.
    ring[i]->SourceFactor = 0;
    ring[i]->AssignedWarpTexPoint = tex[i];
    tex[i]->NextPoint = tex[(i + 1) % 4];
    tex[i]->PrevPoint = tex[(i + 3) % 4];
    tex[i]->AssignedWarpPoint = ring[i];
    ResetTex(*tex[i], true, true, true, true);
  }
  ResetTopLeftPoint();
  ResetTopRightPoint();
  ResetBottomRightPoint();
  ResetBottomLeftPoint();
}

namespace {
// Positions run from -0.5 to 0.5 with y upwards. Both vectors point along the ring's direction of
// travel: at the top left the left line arrives going up (0, 1) and the top line leaves to the
// right (1, 0). With length 1 on edges of length 1 the reset screen is undistorted.
void ResetCorner(TQMT_WarpBezierPoint& P, float x, float y, float px, float py, float nx, float ny) {
  P.DestPosition = Vec3_Set(x, y, 0);
  P.ControlVectorPrev = Vec3_Set(px, py, 0);
  P.ControlVectorNext = Vec3_Set(nx, ny, 0);
  P.ControlVectorPrevLength = P.ControlVectorNextLength = 1;
  P.ControlVectorsRelative = P.ControlVectorsSameLength = false;
  P.ControlVectorPrevLengthFixed = P.ControlVectorNextLengthFixed = false;
  P.ControlVectorPrevLengthLinear = P.ControlVectorNextLengthLinear = true;
}
}  // namespace

void TQMT_WarpBezierScreen::ResetTopLeftPoint() { ResetCorner(TopLine, -0.5f, 0.5f, 0, 1, 1, 0); }
void TQMT_WarpBezierScreen::ResetTopRightPoint() { ResetCorner(RightLine, 0.5f, 0.5f, 1, 0, 0, -1); }
void TQMT_WarpBezierScreen::ResetBottomRightPoint() { ResetCorner(BottomLine, 0.5f, -0.5f, 0, -1, -1, 0); }
void TQMT_WarpBezierScreen::ResetBottomLeftPoint() { ResetCorner(LeftLine, -0.5f, -0.5f, -1, 0, 0, 1); }

void TQMT_WarpBezierScreen::ResetTex(TQMT_WarpBezierTexPoint& Tex, bool ResetPrev, bool ResetNext, bool ResetDest,
                                     bool ResetSettings) {
  const TQMT_WarpBezierTexCorners& d = DefaultWarpBezierTexCorners();
  // The default is chosen by the address of Tex, so Tex has to be one of this screen's own four
  // corners; a copy would get the bottom left values.
  const TQMT_WarpBezierTexPoint& def = &Tex == &TexTopLeft    ? d[wtcTopLeft]
                                       : &Tex == &TexTopRight ? d[wtcTopRight]
                                       : &Tex == &TexBottomRight ? d[wtcBottomRight]
                                                                 : d[wtcBottomLeft];
  if (ResetPrev) Tex.ControlVectorPrev = def.ControlVectorPrev;
  if (ResetNext) Tex.ControlVectorNext = def.ControlVectorNext;
  // Source and destination are set together, so the corner's offset, which CalculateWarpPoints
  // draws as a handle, becomes zero.
  if (ResetDest) Tex.SourcePosition = Tex.DestPosition = def.DestPosition;
  if (ResetSettings) {
    Tex.ControlVectorPrevLengthFixed = Tex.ControlVectorNextLengthFixed = false;
    Tex.ControlVectorPrevLengthLinear = Tex.ControlVectorNextLengthLinear = true;
  }
}

// Prev must be in the ring, where NextPoint is not null. The screen owns the new point and frees
// it with the ring. The caller still has to give it a position, tangents and a SourceFactor;
// SortPoints puts it in its proper place afterwards.
TQMT_WarpBezierPoint* TQMT_WarpBezierScreen::InsertLinePointAfter(TQMT_WarpBezierPoint* Prev) {
  auto* p = new TQMT_WarpBezierPoint();
  p->PointType = wptPointInLine;
  p->PrevPoint = Prev;
  p->NextPoint = Prev->NextPoint;
  // The old successor is linked back before Prev->NextPoint is overwritten, since that is the only
  // path to it here.
  Prev->NextPoint->PrevPoint = p;
  Prev->NextPoint = p;
  return p;
}

// Additional points form an open list, null at both ends, unlike the ring. Walking a pointer to
// the link itself lets an empty list and a filled one share the same code: the new point goes into
// AdditionalPoints or into the last NextPoint.
TQMT_WarpBezierPoint* TQMT_WarpBezierScreen::AppendAdditionalPoint() {
  auto* p = new TQMT_WarpBezierPoint();
  p->PointType = wptAdditionalPoint;
  TQMT_WarpBezierPoint** at = &AdditionalPoints;
  TQMT_WarpBezierPoint* last = nullptr;
  while (*at) {
    last = *at;
    at = &(*at)->NextPoint;
  }
  p->PrevPoint = last;
  *at = p;
  return p;
}

// Point is compared by address only until it is found in the list, so a pointer that is not in it
// is never followed; the answer is then false and nothing changes.
bool TQMT_WarpBezierScreen::DeleteAdditionalPoint(TQMT_WarpBezierPoint* Point) {
  for (TQMT_WarpBezierPoint* p = AdditionalPoints; p; p = p->NextPoint)
    if (p == Point) {
      if (p->PrevPoint) p->PrevPoint->NextPoint = p->NextPoint;
      else AdditionalPoints = p->NextPoint;
      if (p->NextPoint) p->NextPoint->PrevPoint = p->PrevPoint;
      delete p;
      return true;
    }
  return false;
}

void TQMT_WarpBezierScreen::SortPoints() {
  for (TQMT_WarpBezierPoint* line : {&TopLine, &BottomLine, &RightLine, &LeftLine}) SortLine(line);
}

void TQMT_WarpBezierScreen::SortLine(TQMT_WarpBezierPoint* Line) {
  // The line's points between its head corner and the next corner, clamped and in factor order.
  std::vector<TQMT_WarpBezierPoint*> points;
  TQMT_WarpBezierPoint* end = Line->NextPoint;
  for (; end && !IsCorner(end); end = end->NextPoint) {
    // The clamp applies even when the line has too few points to sort, because it happens while
    // collecting.
    end->SourceFactor = std::clamp(end->SourceFactor, 0.0f, 1.0f);
    points.push_back(end);
  }
  if (points.size() < 2 || !end) return;
  // BezierLinePositionAt walks forward by factor and needs ascending order. The stable sort keeps
  // points of equal factor in their present order, so they do not swap places from one call to the
  // next.
  std::stable_sort(points.begin(), points.end(),
                   [](const TQMT_WarpBezierPoint* a, const TQMT_WarpBezierPoint* b) { return a->SourceFactor < b->SourceFactor; });
  TQMT_WarpBezierPoint* prev = Line;
  for (TQMT_WarpBezierPoint* p : points) {
    prev->NextPoint = p;
    p->PrevPoint = prev;
    prev = p;
  }
  // The links inside the line are rebuilt above; these two close the ring again at the corner that
  // ends the line.
  prev->NextPoint = end;
  end->PrevPoint = prev;
}

// ---------------------------------------------------------------- configuration

TQMT_WarpConfiguration::TQMT_WarpConfiguration(TQMT_WarpConfiguration_Manager* Manager, const QString& FromFileName,
                                               TQMT_WarpType WarpType)
    : FAssigned_Manager(Manager), FWarpBezierScreen(std::make_unique<TQMT_WarpBezierScreen>(this)) {
  // Must come before FFileName is built, because it sets the FEnding used there.
  SetWarpType(WarpType);
  Editor_GridMaterial.Ambient = {0.1f, 0.1f, 0.1f, 0};
  Editor_ScreenMaterial.Ambient = {0.8f, 0.8f, 0.8f, 0};
  // Only the base name of FromFileName is kept: the configuration's own file lies in
  // WarpPresetsFolder with the ending of its type, while Load gets the name as it was passed.
  FFileName = WarpPresetsFolder + WarpChangeFileExt(ExtractFileNameEx(FromFileName), FEnding.Ending);
  if (!FromFileName.isEmpty()) Load(FromFileName, true);
}

TQMT_WarpConfiguration::~TQMT_WarpConfiguration() { ResetDelete(nullptr, 0, false); }

QString TQMT_WarpConfiguration::Name() const {
  const QString file = ExtractFileNameEx(FFileName);
  const int dot = file.lastIndexOf(QLatin1Char('.'));
  // Only the last ending is cut, so "a.b.c" gives "a.b". A name whose only dot comes first, like
  // ".abc", is kept whole rather than becoming empty.
  return dot <= 0 ? file : file.left(dot);
}

// Changes the ending for names built later; an FFileName already set stays as it is.
void TQMT_WarpConfiguration::SetWarpType(TQMT_WarpType Value) {
  FWarpType = Value;
  FEnding = Value == wtSoftedgeMaskWarp ? FileType_ORV_Softedge_warp : FileType_ORV_Warp;
}

void TQMT_WarpConfiguration::SetGridResolutionX(int32_t Value) {
  // Clamping comes before the comparison, so asking for 0 at a resolution of 1 is no change and
  // triggers no recalculation. The lower limit of 1 also keeps the grid factors, which divide by
  // the resolution, defined.
  Value = std::clamp(Value, 1, kMaxGridResolution);
  if (Value == FGridResolutionX) return;
  FGridResolutionX = Value;
  ForceRecalcAll(true);
}

void TQMT_WarpConfiguration::SetGridResolutionY(int32_t Value) {
  Value = std::clamp(Value, 1, kMaxGridResolution);
  if (Value == FGridResolutionY) return;
  FGridResolutionY = Value;
  ForceRecalcAll(true);
}

void TQMT_WarpConfiguration::SetWarpCalcType(TQMT_MeshCalcType Value) {
  if (Value == FWarpCalcType) return;
  FWarpCalcType = Value;
  ForceRecalcAll(true);
}

// Field is a reference to the view value to change. A view value affects only the state of the
// meshes, not their vertices, hence the false.
void TQMT_WarpConfiguration::SetView(float& Field, float Value) {
  if (Field == Value) return;
  Field = Value;
  ForceRecalcAll(false);
}

void TQMT_WarpConfiguration::SetPreview_WarpView(bool V) {
  if (FPreview_WarpView == V) return;
  FPreview_WarpView = V;
  ForceRecalcAll(false);
}

void TQMT_WarpConfiguration::SetPreview_EditorView(bool V) {
  if (FPreview_EditorView == V) return;
  FPreview_EditorView = V;
  ForceRecalcAll(false);
}

void TQMT_WarpConfiguration::SetSelected_WarpPoint(TQMT_WarpBezierPoint* Value) {
  FSelected_WarpPoint = Value;
  // Only corners have a texture point, so texture mode ends when the selection moves to any other
  // point or to none.
  if (EditedOld_Editor_InTexMode && !IsCorner(Value)) Editor_InTexMode = false;
}

TQMT_WarpBezierTexPoint* TQMT_WarpConfiguration::Selected_WarpTexPoint() {
  TQMT_WarpBezierPoint* p = FSelected_WarpPoint;
  return IsCorner(p) && p->AssignedWarpTexPoint ? p->AssignedWarpTexPoint : nullptr;
}

// Nothing is computed here. Under the lock each mesh in the map gets one flag: NeedsPrepare when
// the vertices must be made again, NeedsUpdateState when they can stay.
void TQMT_WarpConfiguration::ForceRecalcAll(bool RecalcMesh) {
  std::scoped_lock lock(FWarpRenderMeshes_CS);
  for (auto& [key, d] : FWarpRenderMeshes) (RecalcMesh ? d->NeedsPrepare : d->NeedsUpdateState) = true;
}

void TQMT_WarpConfiguration::ClearPoints() {
  // The three pointers may refer to line or additional points that the next call frees, so they
  // are dropped first.
  FSelected_WarpPoint = FEdited_WarpPoint = FMouseOver_WarpPoint = nullptr;
  FWarpBezierScreen->ClearPoints();
}

TQMT_WarpBezierPoint* TQMT_WarpConfiguration::AddAdditionalPoint() {
  TQMT_WarpBezierPoint* p = FWarpBezierScreen->AppendAdditionalPoint();
  // Additional points use factors from 0 to 1 with y downwards, so this is the middle of the
  // image. Source and destination are equal, so the point pulls nothing until its destination is
  // moved.
  p->SourcePosition = p->DestPosition = Vec3_Set(0.5f, 0.5f, 0);
  p->TopAncor = p->LeftAncor = 0.25f;
  p->BottomAncor = p->RightAncor = 0.75f;
  p->CalcType = wapctSmooth;
  return p;
}

bool ConfirmEditorPointDelete(const QString& Question) {
  if (TORVDialogWithTimeOut::MessageBox(Question, QStringLiteral("Confirm delete"), MB_YESNO, 20000) == IDYES)
    return true;
  // On any answer but yes the waiting mouse events are thrown away; a null receiver means those of
  // all objects. Left in the queue, they would reach the editor after the dialog and could act on
  // the points.
  for (QEvent::Type t : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick,
                         QEvent::MouseMove, QEvent::Wheel})
    QCoreApplication::removePostedEvents(nullptr, t);
  return false;
}

TQMT_WarpBezierPoint* TQMT_WarpConfiguration::AddAdditionalPoint(const TD3DXVector3& Position) {
  TQMT_WarpBezierPoint* p = FWarpBezierScreen->AppendAdditionalPoint();
  // Converts from the screen's -0.5 to 0.5, y upwards, to factors from 0 to 1, y downwards.
  // Position (0.25, 0.25) becomes x = 0.75, y = 0.25, with anchors at 0.5 and 1 across and 0 and
  // 0.5 down.
  const float x = Position.x + 0.5f, y = 0.5f - Position.y;
  p->SourcePosition = p->DestPosition = Vec3_Set(x, y, 0);
  p->TopAncor = y - 0.25f;
  p->BottomAncor = y + 0.25f;
  p->LeftAncor = x - 0.25f;
  p->RightAncor = x + 0.25f;
  p->CalcType = wapctSmooth;
  return p;
}

bool TQMT_WarpConfiguration::DeleteSelectedWarpPoint() {
  TQMT_WarpBezierPoint* p = FSelected_WarpPoint;
  // A corner cannot be deleted; it is only deselected, and that counts as success. False is
  // returned when the user declines or rendering cannot be locked, and the selection then stays.
  if (!p || IsCorner(p)) {
    FSelected_WarpPoint = nullptr;
    return true;
  }
  if (!ConfirmEditorPointDelete(QStringLiteral("Really delete selected warp-point?"))) return false;
  // Taken after the question, so rendering is not held up while the dialog waits, and kept until
  // the function returns, so the point is unlinked and freed under it.
  TRenderingLock rendering = LockRendering();
  if (!rendering) return false;
  FSelected_WarpPoint = FEdited_WarpPoint = FMouseOver_WarpPoint = nullptr;
  if (p->PointType == wptAdditionalPoint) {
    FWarpBezierScreen->DeleteAdditionalPoint(p);
  } else {
    // A line point always lies between two ring members, as the corners close the ring, so neither
    // neighbour needs a null test.
    p->PrevPoint->NextPoint = p->NextPoint;
    p->NextPoint->PrevPoint = p->PrevPoint;
    delete p;
  }
  FIsDirty = true;
  ForceRecalcAll(true);
  return true;
}

TQMT_D3D_Renderer* TQMT_WarpConfiguration::Renderer() const {
  return FAssigned_Manager ? FAssigned_Manager->Assigned_Renderer() : nullptr;
}

TRenderingLock TQMT_WarpConfiguration::LockRendering() const {
  return FAssigned_Manager ? FAssigned_Manager->LockRendering() : TRenderingLock(nullptr, 0);
}

// ---------------------------------------------------------------- grid computation

TD3DXVector3 TQMT_WarpConfiguration::BezierLinePositionAt(float Factor, const TQMT_WarpBezierPoint* BezierLine) {
  // Walks to the segment that holds Factor. The corner that ends the line has factor 0, which
  // stops the walk, so P is then the last point before it. Factor runs along the line's own
  // direction.
  const TQMT_WarpBezierPoint* P = BezierLine;
  while (P->NextPoint && P->NextPoint->SourceFactor > 0 && Factor > P->NextPoint->SourceFactor) P = P->NextPoint;
  const TQMT_WarpBezierPoint* N = P->NextPoint;
  if (!N) return P->DestPosition;
  const double a = P->SourceFactor, b = N->SourceFactor;
  // The end corner stores 0 but stands for 1. With a point at 0.25 and the corner after it, Factor
  // 0.7 gives a divisor of 0.75 and s = 0.45 / 0.75 = 0.6.
  const double divisor = b > a ? b - a : 1 - a;
  double s = 1;
  if (divisor != 0)
    s = (Factor - a) / divisor;
  else
    RendererLog(QStringLiteral("TQMT_WarpConfiguration.BezierLinePositionAt() error: ") +
                QStringLiteral("Division by zero"));
  TV V1 = V(P->DestPosition), T1 = V(P->ControlVectorNext), V2 = V(N->DestPosition), T2 = V(N->ControlVectorPrev);
  // This mode mixes the two directions half and half in PlaceFrom, which would leave an edge point
  // only half its distance from the straight line between the corners. Doubling that distance here
  // cancels the halving: a point 0.1 off the line enters the curve at 0.2 off and ends up at 0.1.
  if (FWarpCalcType == mctConstantWeighted) {
    TQMT_WarpBezierScreen& w = *FWarpBezierScreen;
    const TQMT_WarpBezierPoint* E = BezierLine == &w.TopLine      ? &w.RightLine
                                    : BezierLine == &w.RightLine  ? &w.BottomLine
                                    : BezierLine == &w.BottomLine ? &w.LeftLine
                                                                  : &w.TopLine;
    const TV S = V(BezierLine->DestPosition), EP = V(E->DestPosition);
    if (P->PointType == wptPointInLine) V1 = 2.0 * V1 - Lerp(S, EP, P->SourceFactor);
    if (N->PointType == wptPointInLine) V2 = 2.0 * V2 - Lerp(S, EP, N->SourceFactor);
  }
  return F(Hermite(V1, T1, V2, T2, s));
}

namespace {

// An additional point's weight along one axis at V: 1 at its source S, 0 at its anchors Lo, Hi.
double AnchorWeight(double V, double S, double Lo, double Hi, bool Smooth) {
  // Callers use the weight only strictly between the anchors. With S = 0.5 and Lo = 0.25, V =
  // 0.375 gives 0.5. An empty span counts as full weight and avoids the division by zero.
  const double span = V < S ? S - Lo : Hi - S;
  double w = span <= 0 ? 1.0 : V < S ? (V - Lo) / span : (Hi - V) / span;
  // The smooth form runs from 0 to -1 instead of 0 to 1, flat at both ends; 0.25 becomes about
  // -0.146. AnchorPull takes the magnitude, so the sign has no effect.
  if (Smooth) w = (std::cos(M_PI * w) - 1) / 2;
  return w;
}

// An additional point's pull at a vertex of axis weights Wx, Wy.
TV AnchorPull(const TQMT_WarpBezierPoint& A, double Wx, double Wy) {
  // Multiplying the axis weights makes the pull fade to zero at all four anchors and reach its
  // full size only at the source.
  const double w = std::fabs(Wx * Wy);
  TV e = V(A.DestPosition) - V(A.SourcePosition);
  // The point's positions count y downwards, the vertex's place upwards.
  e.y = -e.y;
  return w * e;
}

// A vertex's place from its edges' points (top T and bottom B at its column, left L and right R
// at its row) and the additional points' pull D.
TD3DXVector3 PlaceFrom(TV T, TV B, TV L, TV R, TV D, double x, double y, TQMT_MeshCalcType Type) {
  // P1 blends top and bottom, P2 blends left and right; a is the share of P2. The pull is added
  // after the blend and is not weakened by it.
  const TV P1 = Lerp(T, B, y), P2 = Lerp(L, R, x);
  double a = 0.5;
  if (Type == mctProgressiveWeighted) {
    // gx and gy are 0 at the border and 1 in the middle. On the top edge gy = 0, so a = 0 and the
    // vertex lies exactly on the top curve; on the left edge a = 1 gives the left curve. On the
    // diagonals a stays 0.5, and x = 0.5, y = 0.25 gives about 0.35. The larger value is the
    // divisor, so it is never zero.
    const double gx = 2 * (0.5 - std::fabs(x - 0.5)), gy = 2 * (0.5 - std::fabs(y - 0.5));
    if (gx > gy)
      a = std::clamp(std::sin(gy / gx * M_PI / 2) * 0.5, 0.0, 0.5);
    else if (gy > gx)
      a = std::clamp(1 - std::sin(gx / gy * M_PI / 2) * 0.5, 0.5, 1.0);
  }
  return F(Lerp(P1, P2, a) + D);
}

// The texture frame's edges at a vertex's column (top, bottom) or row (left, right): the Hermite
// curve from corner A (tangent Ta) to corner B (tangent Tb).
TV TexEdge(const TQMT_WarpBezierTexPoint& A, const TD3DXVector3& Ta, const TQMT_WarpBezierTexPoint& B,
           const TD3DXVector3& Tb, double t) {
  return Hermite(V(A.DestPosition), V(Ta), V(B.DestPosition), V(Tb), t);
}
std::pair<TV, TV> TexAtColumn(const TQMT_WarpBezierScreen& S, double x) {
  // The bottom edge is taken from left to right, against the ring, so the bottom left corner
  // supplies its Prev vector and the bottom right its Next. Both edges can thus be read at the
  // same x.
  const TQMT_WarpBezierTexPoint &TL = S.TexTopLeft, &TR = S.TexTopRight, &BR = S.TexBottomRight, &BL = S.TexBottomLeft;
  return {TexEdge(TL, TL.ControlVectorNext, TR, TR.ControlVectorPrev, x),
          TexEdge(BL, BL.ControlVectorPrev, BR, BR.ControlVectorNext, x)};
}
std::pair<TV, TV> TexAtRow(const TQMT_WarpBezierScreen& S, double y) {
  // The left edge is likewise read downwards, against the ring, with the top left corner's Prev
  // vector and the bottom left corner's Next.
  const TQMT_WarpBezierTexPoint &TL = S.TexTopLeft, &TR = S.TexTopRight, &BR = S.TexBottomRight, &BL = S.TexBottomLeft;
  return {TexEdge(TL, TL.ControlVectorPrev, BL, BL.ControlVectorNext, y),
          TexEdge(TR, TR.ControlVectorNext, BR, BR.ControlVectorPrev, y)};
}

// The output's border of ViewportOffsetPixels as factors of the first head's size; 0 without one.
std::pair<double, double> OutputBorder(const TQMT_D3D_Renderer* r) {
  const int32_t k = r ? r->ViewportOffsetPixels : 0;
  double W = 0, H = 0;
  if (r && k != 0 && !r->FBackbuffer_RenderTargetData.empty()) {
    const TQMT_Renderer_D3D12_Resource* res = r->FBackbuffer_RenderTargetData[0]->RenderTargetTexture.Resource();
    if (res) {
      W = double(res->GPUResource_Desc.Width);
      H = double(res->GPUResource_Desc.Height);
    }
  }
  // A missing renderer, offset, render target or size ends here, so the division below always has
  // positive sizes. An offset of 10 on a width of 1000 gives 0.01.
  if (!(W > 0 && H > 0)) return {0, 0};
  return {k / W, k / H};
}

// A vertex of place Pos and texture coordinate Q, the place widened by the output's border
// (Bx, By; none for the editor).
void SetWarpVertex(TQMT_D3D_Warp_Vertex& Out, TD3DXVector3 Pos, TV Q, bool FullStateRender, std::pair<double, double> B) {
  // Writes only place and texture coordinates; the soft-edge coordinates in the vertex stay as
  // they were. tu5 and tv5 are likewise left untouched for a full state render.
  Out.tu = float(Q.x);
  Out.tv = float(Q.y);
  if (!FullStateRender) {
    if (B.first != 0 || B.second != 0) {
      const double bx = B.first, by = B.second;
      Pos.x = float(-bx / 2 + Pos.x * (2 * bx + 1));
      Pos.y = float(by / 2 + Pos.y * (2 * by + 1));
    }
    Out.tu5 = Out.tu;
    Out.tv5 = Out.tv;
  }
  Out.x = Pos.x;
  Out.y = Pos.y;
  Out.z = Pos.z;
}

}  // namespace

void TQMT_WarpConfiguration::CalcVertexFor(float FactorX, float FactorY, TD3DXVector3& rVertex,
                                           const TQMT_WarpBezierPoint* AddPoint_ToIgnore) {
  const double x = FactorX, y = FactorY;
  // Pulls of overlapping points add up. AddPoint_ToIgnore leaves one point out, so its handles can
  // be placed without being moved by its own pull.
  TV d;
  for (const TQMT_WarpBezierPoint* A = FWarpBezierScreen->AdditionalPoints; A; A = A->NextPoint) {
    if (A == AddPoint_ToIgnore) continue;
    if (!(A->LeftAncor < x && x < A->RightAncor && A->TopAncor < y && y < A->BottomAncor)) continue;
    const bool smooth = A->CalcType == wapctSmooth;
    d = d + AnchorPull(*A, AnchorWeight(x, A->SourcePosition.x, A->LeftAncor, A->RightAncor, smooth),
                       AnchorWeight(y, A->SourcePosition.y, A->TopAncor, A->BottomAncor, smooth));
  }
  TQMT_WarpBezierScreen& s = *FWarpBezierScreen;
  // The ring runs right to left along the bottom and upwards along the left, so those two lines
  // are read at 1 - x and 1 - y.
  const TV T = V(BezierLinePositionAt(float(x), &s.TopLine)), B = V(BezierLinePositionAt(float(1 - x), &s.BottomLine));
  const TV L = V(BezierLinePositionAt(float(1 - y), &s.LeftLine)), R = V(BezierLinePositionAt(float(y), &s.RightLine));
  rVertex = PlaceFrom(T, B, L, R, d, x, y, FWarpCalcType);
}

void TQMT_WarpConfiguration::CalcWarpVertexFor(float FactorX, float FactorY, TQMT_D3D_Warp_Vertex& ResultVertex,
                                               bool FullStateRender, const TQMT_WarpBezierPoint* AddPoint_ToIgnore) {
  TD3DXVector3 pos;
  CalcVertexFor(FactorX, FactorY, pos, AddPoint_ToIgnore);
  const double x = FactorX, y = FactorY;
  const TQMT_WarpBezierScreen& s = *FWarpBezierScreen;
  const auto [top, bottom] = TexAtColumn(s, x);
  const auto [left, right] = TexAtRow(s, y);
  // The mean of the two blends, top to bottom and left to right. With straight, evenly paced edges
  // both agree and the result is plain bilinear interpolation.
  const TV Q = Lerp(Lerp(top, bottom, y), Lerp(left, right, x), 0.5);
  SetWarpVertex(ResultVertex, pos, Q, FullStateRender, FullStateRender ? std::pair<double, double>{} : OutputBorder(Renderer()));
}

// The edges, the texture frame and the additional points' weights taken once for each column and
// each row: a layout run checks every mesh for a change, and the walks along the edge curves for
// each vertex were most of that check. The same arithmetic as CalcWarpVertexFor, bit for bit.
void TQMT_WarpConfiguration::CalcWarpVerticesForGrid(int32_t GX, int32_t GY, bool FullStateRender,
                                                     std::vector<TQMT_D3D_Warp_Vertex>& Grid) {
  // The caller sizes Grid for (GX + 1) * (GY + 1) vertices, row by row; a smaller one is left
  // unchanged.
  if (GX <= 0 || GY <= 0 || Grid.size() < (size_t(GX) + 1) * (size_t(GY) + 1)) return;
  TQMT_WarpBezierScreen& s = *FWarpBezierScreen;
  std::vector<const TQMT_WarpBezierPoint*> points;
  for (const TQMT_WarpBezierPoint* A = s.AdditionalPoints; A; A = A->NextPoint) points.push_back(A);
  struct TAxis {
    double F;
    TV Edge0, Edge1, Tex0, Tex1;  // columns: top, bottom; rows: left, right
    std::vector<std::pair<bool, double>> Weight;  // each point's: within its anchors, its weight
  };
  auto axis = [&](int32_t N, int32_t Count, bool Column) {
    TAxis a;
    // Divided in float and then widened, because CalcWarpVertexFor receives its factors as floats.
    // A double division would give other digits for steps such as 1/3 and break the exact match.
    const double f = float(N) / float(Count);
    a.F = f;
    if (Column) {
      a.Edge0 = V(BezierLinePositionAt(float(f), &s.TopLine));
      a.Edge1 = V(BezierLinePositionAt(float(1 - f), &s.BottomLine));
      std::tie(a.Tex0, a.Tex1) = TexAtColumn(s, f);
    } else {
      a.Edge0 = V(BezierLinePositionAt(float(1 - f), &s.LeftLine));
      a.Edge1 = V(BezierLinePositionAt(float(f), &s.RightLine));
      std::tie(a.Tex0, a.Tex1) = TexAtRow(s, f);
    }
    for (const TQMT_WarpBezierPoint* A : points) {
      const double lo = Column ? A->LeftAncor : A->TopAncor, hi = Column ? A->RightAncor : A->BottomAncor;
      const double src = Column ? A->SourcePosition.x : A->SourcePosition.y;
      // The weight is computed outside the anchors too, and the flag decides whether it is used;
      // both axes must be inside before a point pulls. The entries keep the order of points, so
      // index k means the same point in columns and rows.
      a.Weight.push_back({lo < f && f < hi, AnchorWeight(f, src, lo, hi, A->CalcType == wapctSmooth)});
    }
    return a;
  };
  // A 32 by 32 grid takes 66 axis entries with two edge curve walks each, 132 in all, instead of
  // four for each of 1089 vertices, 4356.
  std::vector<TAxis> cols, rows;
  for (int32_t j = 0; j <= GX; ++j) cols.push_back(axis(j, GX, true));
  for (int32_t i = 0; i <= GY; ++i) rows.push_back(axis(i, GY, false));
  const std::pair<double, double> border = FullStateRender ? std::pair<double, double>{} : OutputBorder(Renderer());
  for (int32_t i = 0; i <= GY; ++i)
    for (int32_t j = 0; j <= GX; ++j) {
      const TAxis &c = cols[size_t(j)], &r = rows[size_t(i)];
      TV d;
      for (size_t k = 0; k < points.size(); ++k)
        if (c.Weight[k].first && r.Weight[k].first)
          d = d + AnchorPull(*points[k], c.Weight[k].second, r.Weight[k].second);
      const TD3DXVector3 pos = PlaceFrom(c.Edge0, c.Edge1, r.Edge0, r.Edge1, d, c.F, r.F, FWarpCalcType);
      const TV Q = Lerp(Lerp(c.Tex0, c.Tex1, r.F), Lerp(r.Tex0, r.Tex1, c.F), 0.5);
      SetWarpVertex(Grid[size_t(i) * (size_t(GX) + 1) + size_t(j)], pos, Q, FullStateRender, border);
    }
}

namespace {

// One vertex's soft-edge ramps for head HeadID of preset P (its configuration H).
void SoftedgeCoordsFor(TQMT_MultiAdapterPresentationConfiguration_Preset* p, TQMT_SingleAdapterPresentationConfiguration* h,
                       int32_t HeadID, float FactorX, float FactorY, TQMT_D3D_Warp_Vertex& ResultVertex) {
  // For each side in use, the ramp coordinate grows from the outer edge inwards. With an overlap
  // of 0.2 and no offsets or correction, x = 0.1 gives 0.5 on the left and x = 0.2 gives 1. A zero
  // overlap gives 1 instead of a division by zero, and sides not in use keep their coordinates.
  const double x = FactorX, y = FactorY;
  const double ox = p->FResulting_SoftedgeOverlapping.x, oy = p->FResulting_SoftedgeOverlapping.y;
  const double cx = p->FSoftedgeCorrectionOffset, cy = p->FSoftedgeCorrectionOffsetY;
  auto sideWarp = [&](TQMT_ViewportSoftedgeArea a) -> TQMT_WarpConfiguration* {
    return h->SoftedgeMaskWarpEnabled[a] ? p->GetSoftedgeMaskWarpConfiguration(HeadID, a) : nullptr;
  };
  auto shifted = [&](TQMT_ViewportSoftedgeArea a, bool Horizontal) {
    const double u = Horizontal ? x : y;
    TQMT_WarpConfiguration* w = sideWarp(a);
    if (!w) return u;
    TD3DXVector3 v;
    w->CalcVertexFor(FactorX, FactorY, v, nullptr);
    // The factor moves against the mask warp's displacement. If the warp carries x = 0.1 to the
    // place of 0.13, the ramp is read at 0.1 + (0.1 - 0.13) = 0.07. The 0.5 turns a screen
    // position into a factor, and the vertical case also flips y.
    return Horizontal ? u + (u - (v.x + 0.5)) : u + (u - (1 - (v.y + 0.5)));
  };
  if (h->ActuallyUsingSoftedgeArea[vsaLeft]) {
    const double xs = shifted(vsaLeft, true);
    ResultVertex.tu1 = ox != 0 ? float((xs / ox - h->SoftedgeManualOffset[vsaLeft] - cx) * (h->SoftedgeCorrection[vsaLeft] + 1)) : 1.0f;
    ResultVertex.tv1 = 0.5f;
  }
  if (h->ActuallyUsingSoftedgeArea[vsaRight]) {
    const double xs = shifted(vsaRight, true);
    ResultVertex.tu2 =
        ox > 0 ? float(((1 - xs) / ox - h->SoftedgeManualOffset[vsaRight] - cx) * (h->SoftedgeCorrection[vsaRight] + 1)) : 1.0f;
    ResultVertex.tv2 = 0.5f;
  }
  if (h->ActuallyUsingSoftedgeArea[vsaTop]) {
    const double ys = shifted(vsaTop, false);
    ResultVertex.tu3 = oy > 0 ? float((ys / oy - h->SoftedgeManualOffset[vsaTop] - cy) * (h->SoftedgeCorrection[vsaTop] + 1)) : 1.0f;
    ResultVertex.tv3 = 0.5f;
  }
  if (h->ActuallyUsingSoftedgeArea[vsaBottom]) {
    const double ys = shifted(vsaBottom, false);
    ResultVertex.tu4 =
        oy > 0 ? float(((1 - ys) / oy - h->SoftedgeManualOffset[vsaBottom] - cy) * (h->SoftedgeCorrection[vsaBottom] + 1)) : 1.0f;
    ResultVertex.tv4 = 0.5f;
  }
}

}  // namespace

void TQMT_WarpConfiguration::CalcSoftedgeCoordsFor(int32_t HeadID, float FactorX, float FactorY,
                                                   TQMT_D3D_Warp_Vertex& ResultVertex) {
  TQMT_MultiAdapterPresentationConfiguration_Preset* p = FAssigned_Manager ? FAssigned_Manager->RenderedPreset() : nullptr;
  TQMT_SingleAdapterPresentationConfiguration* h = p ? p->GetAdapterConfig(HeadID) : nullptr;
  // Without a manager, a rendered preset or a configuration for the head, the vertex stays as it
  // is.
  if (h) SoftedgeCoordsFor(p, h, HeadID, FactorX, FactorY, ResultVertex);
}

// The preset and the head looked up once for the whole grid: looked up for each vertex, they were
// most of a layout run's mesh check.
void TQMT_WarpConfiguration::CalcSoftedgeCoordsForGrid(int32_t HeadID, int32_t GX, int32_t GY,
                                                       std::vector<TQMT_D3D_Warp_Vertex>& Grid) {
  TQMT_MultiAdapterPresentationConfiguration_Preset* p = FAssigned_Manager ? FAssigned_Manager->RenderedPreset() : nullptr;
  TQMT_SingleAdapterPresentationConfiguration* h = p ? p->GetAdapterConfig(HeadID) : nullptr;
  if (!h || GX <= 0 || GY <= 0 || Grid.size() < (size_t(GX) + 1) * (size_t(GY) + 1)) return;
  for (int32_t i = 0; i <= GY; ++i)
    for (int32_t j = 0; j <= GX; ++j)
      SoftedgeCoordsFor(p, h, HeadID, float(j) / float(GX), float(i) / float(GY), Grid[size_t(i * (GX + 1) + j)]);
}

void TQMT_WarpConfiguration::CalculateWarpPoints() {
  TQMT_WarpBezierScreen& s = *FWarpBezierScreen;
  // Sorting comes first, because the tangent lengths below depend on each point's neighbours and
  // their factors.
  s.SortPoints();
  const bool selected = FSelected_WarpPoint != nullptr;
  const TQMT_WarpPointSelectionType edited = FEdited_WarpPointType;
  // Factor distance to a neighbour: across a corner it wraps, a zero distance counts as 1.
  auto span = [](double f) { return f < 0 ? f + 1 : f == 0 ? 1 : f; };
  TQMT_WarpBezierPoint* p = &s.TopLine;
  do {
    // The edited vector gives the other one its direction, and the other keeps its stored length;
    // moving the position makes the Next vector lead. While something is selected this applies to
    // all ring points with the setting, not just the selected one.
    if (selected && p->ControlVectorsRelative) {
      if (edited == wptCVPrev && Vec3_Length(p->ControlVectorPrev) > 0) {
        p->ControlVectorNext = p->ControlVectorPrev;
        ScaleTo(p->ControlVectorNext, p->ControlVectorNextLength);
      } else if ((edited == wptPosition || edited == wptCVNext) && Vec3_Length(p->ControlVectorNext) > 0) {
        p->ControlVectorPrev = p->ControlVectorNext;
        ScaleTo(p->ControlVectorPrev, p->ControlVectorPrevLength);
      }
    }
    // Linear mode makes the tangent as long as the segment's share of the edge, which keeps the
    // pace even across points. The stored length is updated too, so the fixed case below scales to
    // the same value.
    if (p->ControlVectorPrevLengthLinear && p->PrevPoint &&
        ScaleTo(p->ControlVectorPrev, span(double(p->SourceFactor) - p->PrevPoint->SourceFactor)))
      p->ControlVectorPrevLength = Vec3_Length(p->ControlVectorPrev);
    if (p->ControlVectorNextLengthLinear && p->NextPoint &&
        ScaleTo(p->ControlVectorNext, span(double(p->NextPoint->SourceFactor) - p->SourceFactor)))
      p->ControlVectorNextLength = Vec3_Length(p->ControlVectorNext);
    // Without a fixed length the stored value follows the vector; with one the vector is scaled to
    // the stored value.
    if (!p->ControlVectorPrevLengthFixed)
      p->ControlVectorPrevLength = Vec3_Length(p->ControlVectorPrev);
    else
      ScaleTo(p->ControlVectorPrev, p->ControlVectorPrevLength);
    if (!p->ControlVectorNextLengthFixed)
      p->ControlVectorNextLength = Vec3_Length(p->ControlVectorNext);
    else
      ScaleTo(p->ControlVectorNext, p->ControlVectorNextLength);
    // Runs after the individual lengths are settled, since it overrides them. A linear side is
    // left out, as its length is set by its neighbours.
    if (selected && p->ControlVectorsSameLength) {
      if (edited == wptCVPrev && Vec3_Length(p->ControlVectorPrev) > 0 && !p->ControlVectorNextLengthLinear) {
        ScaleTo(p->ControlVectorNext, p->ControlVectorPrevLength);
        p->ControlVectorNextLength = p->ControlVectorPrevLength;
      } else if ((edited == wptPosition || edited == wptCVNext) && Vec3_Length(p->ControlVectorNext) > 0 &&
                 !p->ControlVectorPrevLengthLinear) {
        ScaleTo(p->ControlVectorPrev, p->ControlVectorNextLength);
        p->ControlVectorPrevLength = p->ControlVectorNextLength;
      }
    }
    // The handles are drawn at a quarter of the tangents. Prev is subtracted because it points in
    // the direction of travel, towards the point, and its handle belongs on the incoming side.
    p->MouseControlVectorPrev = F(V(p->DestPosition) - 0.25 * V(p->ControlVectorPrev));
    p->MouseControlVectorNext = F(V(p->DestPosition) + 0.25 * V(p->ControlVectorNext));
    p = p->NextPoint;
  } while (p && p != &s.TopLine);

  TQMT_WarpBezierTexPoint* r = &s.TexTopLeft;
  do {
    auto adjust = [&](TD3DXVector3& Vec, float& Len, bool Linear, bool Fixed, const TQMT_WarpBezierTexPoint* q, bool Prev) {
      if (Linear) {
        // A vanished tangent cannot be scaled, so its default direction is restored first. It then
        // gets the distance to the neighbouring corner as its length, which gives an even pace
        // along a straight edge.
        if (Vec3_Length(Vec) <= 0.000001f) s.ResetTex(*r, Prev, !Prev, false, false);
        if (q && ScaleTo(Vec, Length(V(r->DestPosition) - V(q->DestPosition)))) Len = Vec3_Length(Vec);
      } else if (!Fixed) {
        Len = Vec3_Length(Vec);
      } else {
        ScaleTo(Vec, Len);
      }
    };
    adjust(r->ControlVectorPrev, r->ControlVectorPrevLength, r->ControlVectorPrevLengthLinear,
           r->ControlVectorPrevLengthFixed, r->PrevPoint, true);
    adjust(r->ControlVectorNext, r->ControlVectorNextLength, r->ControlVectorNextLengthLinear,
           r->ControlVectorNextLengthFixed, r->NextPoint, false);
    if (r->AssignedWarpPoint) r->PaintVectorSource = r->AssignedWarpPoint->DestPosition;
    TV e = V(r->SourcePosition) - V(r->DestPosition);
    // Texture positions count y downwards, the drawing upwards. A destination 0.1 right of and 0.1
    // below its source puts the handle 0.1 to the right and 0.1 lower.
    e.y = -e.y;
    r->MouseControlVectorDest = F(V(r->PaintVectorSource) - e);
    TV m = 0.25 * V(r->ControlVectorPrev), n = 0.25 * V(r->ControlVectorNext);
    // Texture tangents follow growing x and y, not the ring. The sign changes here and below turn
    // each handle along its edge towards the neighbouring corner: at the top right, a Next of (0,
    // 1) puts the handle 0.25 below the corner.
    if (r == &s.TexTopRight) n = {-n.x, -n.y, n.z};
    if (r == &s.TexBottomRight) {
      m = {-m.x, -m.y, m.z};
      n = {-n.x, -n.y, n.z};
    }
    if (r == &s.TexBottomLeft) m = {-m.x, -m.y, m.z};
    r->MouseControlVectorPrev = F(V(r->PaintVectorSource) - m);
    r->MouseControlVectorNext = F(V(r->PaintVectorSource) + n);
    r = r->NextPoint;
  } while (r && r != &s.TexTopLeft);

  for (TQMT_WarpBezierPoint* A = s.AdditionalPoints; A; A = A->NextPoint) {
    TQMT_D3D_Warp_Vertex v;
    auto at = [&](float fx, float fy) {
      // The point's own pull is left out, so its handles do not run away from the mouse as it is
      // dragged, while the other points still count. Passing false adds the output's border, as
      // for vertices of the output.
      CalcWarpVertexFor(fx, fy, v, false, A);
      return Vec3_Set(v.x, v.y, v.z);
    };
    A->MouseControlVectorSource = at(A->SourcePosition.x, A->SourcePosition.y);
    A->MouseControlVectorSource.z = 0;
    A->MouseControlVectorDest = at(A->DestPosition.x, A->DestPosition.y);
    A->MouseControlVectorDest.z = 0;
    A->MouseControlVectorTopAncor = at(A->SourcePosition.x, A->TopAncor);
    A->MouseControlVectorLeftAncor = at(A->LeftAncor, A->SourcePosition.y);
    A->MouseControlVectorBottomAncor = at(A->SourcePosition.x, A->BottomAncor);
    A->MouseControlVectorRightAncor = at(A->RightAncor, A->SourcePosition.y);
  }
  if (FAssigned_Manager) FAssigned_Manager->TemporaryMasterWarpForCurrentlyEditedWarp_ForcePrepare(this);
}
