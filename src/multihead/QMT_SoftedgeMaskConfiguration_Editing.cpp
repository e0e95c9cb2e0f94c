// A mask's editor view and its mouse editing: the render record of each view (editor-plane
// matrices, the curve's vertices), picking handles by a ray through those matrices, dragging
// points, control vectors and anchors, inserting and deleting in-line points by double click,
// and panning or centring the view.
#include "multihead/QMT_SoftedgeMaskConfiguration.h"

#include "multihead/QMT_EditorPointEditing.h"
#include "multihead/QMT_EditorRecord.h"

#include "render/core/QMT_D3D_Renderer.h"
#include "render/core/QMT_D3D_Renderer_Unit.h"
#include "render/foundation/QMT_Renderer_Types_Log.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <vector>

using namespace qmt_pick;

namespace {

// At this eye distance the unit square fills the 28-degree view at scale 1.
constexpr float kEyeDistance = -2.0056801f;
// 28 degrees in radians. Half of it is 14 degrees, whose tangent of about 0.2493 times the eye
// distance of 2.0057 gives 0.5, half the side of the unit square.
constexpr float kFieldOfView = 0.488692f;
// One vertex per texel of the mask texture, so the drawn line shows the curve at the texture's own
// resolution.
constexpr int32_t kCurveVertices = TQMT_SoftedgeMaskConfiguration::kTextureWidth;

// The last part is -1 or 0, so full-state and other records of one head never share a key: head 1
// ends in "@1-1" or "@10". ResetDelete finds a record only when given the same three values that
// Prepare_Rendering had.
QString MeshKey(const TQMT_D3D12_Renderer_CommandManager* CmdManager, int32_t HeadID, bool FullStateRender) {
  return QString::number(quintptr(CmdManager)) + QLatin1Char('@') + QString::number(HeadID) +
         QString::number(FullStateRender ? -1 : 0);
}

// The enum values are passed as they are to the shared handle helpers, so both numberings must
// agree. Reordering TQMT_SoftedgeMaskPointSelectionType can stop the build here; four of its eight
// values are compared.
static_assert(int32_t(mptBottomAncor) == hkBottomAncor && int32_t(mptDestPosition) == hkDestPosition &&
              int32_t(mptCVNext) == hkCVNext && int32_t(mptTopAncor) == hkTopAncor);

// The result points into P, so it is good only as long as the point lives. It may be null, which
// the caller in the hover step tests for.
const TD3DXVector3* HandleOf(const TQMT_SoftedgeMaskBezierPoint& P, TQMT_SoftedgeMaskPointSelectionType T) {
  return P.PointType == mptAdditionalPoint ? AdditionalHandleOf(P, T) : LineHandleOf(P, T);
}

}  // namespace

// ---------------------------------------------------------------- render records

void TQMT_SoftedgeMaskConfiguration::ReleaseRecord(TQMT_MeshDataForCommandManager* D) {
  // The mouse picks through this record's matrices. Without it the selection, the edited point and
  // the hovered point are all dropped as well, so no drag goes on against a view that is gone.
  if (D == FEdited_SoftedgeMaskMeshData) {
    FEdited_SoftedgeMaskMeshData = nullptr;
    FEdited_SoftedgeMaskPoint = FSelected_SoftedgeMaskPoint = FMouseOver_SoftedgeMaskPoint = nullptr;
  }
  // Finalize empties the record but does not free it. The map still owns it, and the caller erases
  // it afterwards.
  D->Finalize();
}

void TQMT_SoftedgeMaskConfiguration::ResetDelete(TQMT_D3D12_Renderer_CommandManager* CmdManager, int32_t HeadID,
                                                 bool FullStateRender) {
  std::scoped_lock lock(FSoftedgeMaskRenderMeshes_CS);
  if (CmdManager) {
    auto it = FSoftedgeMaskRenderMeshes.find(MeshKey(CmdManager, HeadID, FullStateRender));
    if (it == FSoftedgeMaskRenderMeshes.end()) return;
    ReleaseRecord(it->second.get());
    FSoftedgeMaskRenderMeshes.erase(it);
    return;
  }
  // Each record is released before the map is cleared, because ReleaseRecord compares addresses
  // and must reset FEdited_SoftedgeMaskMeshData while the record still exists.
  for (auto& [key, d] : FSoftedgeMaskRenderMeshes) ReleaseRecord(d.get());
  FSoftedgeMaskRenderMeshes.clear();
}

// Builds the view from zoom and pan for both drawing and picking. The base scale of 0.9 leaves a
// margin of about 5 percent on each side. With zoom 2 and a pan of 0.1, s is 1.8 and the offset
// passed to the projection is 0.18.
void TQMT_SoftedgeMaskConfiguration::ComputeMatrices(TQMT_MeshDataForCommandManager& D) {
  D.matWorld = Matrix_Identity();
  float s = 0.9f, ox = 0, oy = 0;
  if (FPreview_EditorView) {
    // The adjusted zoom is written back to the member, so mouse handling afterwards starts from
    // the same value the matrices were made with.
    FEditorView_Zoom = AwayFromZero(FEditorView_Zoom, 0.1f);
    s = 0.9f * FEditorView_Zoom;
    ox = FEditorView_PanX * s;
    oy = FEditorView_PanY * s;
    D.PanX = FEditorView_PanX;
    D.PanY = FEditorView_PanY;
  } else {
    D.PanX = D.PanY = 0;
  }
  D.PanX_zoomed = ox;
  D.PanY_zoomed = oy;
  D.matProj = D.matProjEditorOnly = Matrix_PerspectiveFovOffset(0.1f, 100.0f, kFieldOfView, 1.0f, s, s, ox, oy);
  D.matView = Matrix_LookAt(Vec3_Set(0, 0, kEyeDistance), Vec3_Set(0, 0, 0), Vec3_Set(0, 1, 0), 0);
  // World, view, projection, in this order, as for row vectors. Render takes this product as the
  // view's own matrix and puts it back after swapping it.
  D.ConstantbufferRootSig.mWorldViewProj = Mul(Mul(D.matWorld, D.matView), D.matProj);
}

// Samples the curve into the record's CPU vertices and, with a device, uploads them. False means
// only that the upload failed; Prepare_Rendering then resets the record and tries again on its
// next call.
bool TQMT_SoftedgeMaskConfiguration::RebuildCurve(TQMT_MeshDataForCommandManager& D) {
  TQMT_D3D_Renderer* r = Renderer();
  D.RenderTargetStateBlock.reset();
  D.MeshFromBezierScreen.reset();
  PrepareRecordResources(r, D, Name());
  // Must come before the sampling loop, which reads the curve from the calculated points.
  CalculateSoftedgeMaskPoints();
  const uint32_t n = kCurveVertices;
  D.MeshFromBezierScreenNumVertexes = n;
  // Drawn under the warp pipeline, whose vertex layout is the warp's: the curve goes up in that
  // record, or the draw would read past the buffer.
  D.MeshFromBezierScreenVertexbufferSize = n * uint32_t(sizeof(TQMT_D3D_Warp_Vertex));
  D.MeshFromBezierScreenNumIndexex = D.MeshFromBezierScreenIndexbufferSize = 0;
  std::vector<TQMT_D3D_SoftedgeMask_Vertex>& verts = D.VertexBufferFromMeshTriangleList_SoftedgeMask;
  if (verts.size() < n) verts.resize(n);
  // Dividing by n makes the factors run from 0 to 4095/4096, so the last vertex lies one step
  // short of factor 1.
  for (uint32_t i = 0; i < n; ++i) CalcSoftedgeMaskVertexFor(float(i) / float(n), 0, verts[i]);
  if (!r || !r->FD3D12_Device) return true;  // CPU only: no device to upload to
  // Only the position is copied over; the other fields of the warp vertex keep their initial
  // values. The buffer is local, so the upload must be done with its memory when the call returns.
  std::vector<TQMT_D3D_Warp_Vertex> upload(n);
  for (uint32_t i = 0; i < n; ++i) {
    upload[i].x = verts[i].x;
    upload[i].y = verts[i].y;
    upload[i].z = verts[i].z;
  }
  const HRESULT vb = r->D3D12_CreateOrUpdate_VertexBuffer_WaitFor(
      Name() + QStringLiteral(".VertexBufferFromMesh"), D.VertexBufferFromMesh,
      int32_t(D.MeshFromBezierScreenVertexbufferSize), int32_t(sizeof(TQMT_D3D_Warp_Vertex)), upload.data(),
      D3D12_RESOURCE_STATE_VERTEX_AND_CONSTANT_BUFFER, nullptr, false, nullptr, false);
  DXCheckResult(vb, false, false, QString());
  return SUCCEEDED(vb);
}

// Finds or makes the record of one view and brings it up to date in two stages. NeedsPrepare
// rebuilds the curve and the matrices, NeedsUpdateState the matrices alone, so panning or zooming
// does not sample and upload the curve again.
PQMT_MeshDataForCommandManager TQMT_SoftedgeMaskConfiguration::Prepare_Rendering(
    TQMT_D3D12_Renderer_CommandManager* CmdManager, int32_t HeadID, bool FullStateRender) {
  if (!CmdManager) return nullptr;
  // Taken before the lock on the record map, which is the order the header demands. It is held to
  // the end because the rebuild reads the points.
  TRenderingLock rendering = LockRendering();
  if (!rendering) return nullptr;
  TQMT_MeshDataForCommandManager* rec;
  {
    std::scoped_lock lock(FSoftedgeMaskRenderMeshes_CS);
    std::unique_ptr<TQMT_MeshDataForCommandManager>& slot =
        FSoftedgeMaskRenderMeshes[MeshKey(CmdManager, HeadID, FullStateRender)];
    if (!slot) {
      slot = std::make_unique<TQMT_MeshDataForCommandManager>();
      slot->Initialize();
      slot->NeedsPrepare = true;
    }
    // The map holds the record through a unique_ptr, so this address stays the same when other
    // views add their records after the inner lock is gone.
    rec = slot.get();
  }
  TQMT_MeshDataForCommandManager& D = *rec;
  // The flag is cleared before the work, so the failure branch below has to set it again.
  const bool prepare = D.NeedsPrepare;
  D.NeedsPrepare = false;
  if (FullStateRender) FEdited_SoftedgeMaskMeshData = &D;
  D3D12_VIEWPORT vp{};
  if (CmdManager->CommandList()) CmdManager->Renderer_CommandList().GetViewport12(vp);
  // When the viewport differs from the last one, the editor's own targets are dropped, since they
  // belong to the old size. Without a command list the zeroed viewport is compared.
  if (std::memcmp(&vp, &D.ViewPort, sizeof vp) != 0) {
    D.ViewPort = vp;
    D.Editor_RenderTarget_Surface.SetToNil();
    D.Editor_RenderTarget_Texture.SetToNil(true);
  }
  TQMT_D3D_Renderer* r = Renderer();
  // Besides an explicit request, the curve is rebuilt when a device has appeared since a CPU-only
  // build, which left no vertex buffer, or when the record has no vertices yet.
  if (prepare || (r && r->FD3D12_Device && !D.VertexBufferFromMesh.Resource()) ||
      D.VertexBufferFromMeshTriangleList_SoftedgeMask.empty()) {
    try {
      if (!RebuildCurve(D)) throw std::runtime_error("the curve's vertex buffer was not created");
    } catch (const std::exception& e) {
      RendererLog(QStringLiteral("TQMT_SoftedgeMaskConfiguration.Prepare() error: ") + QString::fromUtf8(e.what()));
      // Finalize and Initialize bring the record back to its starting state, and the flag makes
      // the next call try again. The mouse must not pick through a record without valid matrices,
      // so it is no longer the edited one.
      D.Finalize();
      D.Initialize();
      D.NeedsPrepare = true;
      if (FEdited_SoftedgeMaskMeshData == &D) FEdited_SoftedgeMaskMeshData = nullptr;
      return nullptr;
    }
  }
  if (prepare || D.NeedsUpdateState) {
    D.mFullStateRender = FullStateRender;
    D.RenderTargetStateBlock.reset();
    D.NeedsUpdateState = false;
    ComputeMatrices(D);
  }
  return &D;
}

// ---------------------------------------------------------------- mouse editing

TQMT_SoftedgeMaskBezierPoint* TQMT_SoftedgeMaskConfiguration::FindNearestBorderSoftedgeMaskPoint(
    float& NewSourceFactor, const TD3DXVector3& Position, float MaxDistance) {
  // The middle of the strip is the answer when no sample of the curve lies nearer than 10, the
  // starting value of best.
  NewSourceFactor = 0.5f;
  float best = 10;
  bool found = false;
  TQMT_SoftedgeMaskBezierPoint* start = &FSoftedgeMaskBezierScreen->StartPoint;
  // Plain sampling in steps of 0.01, so the factor found is accurate to about a hundredth of the
  // strip.
  for (float f = 0; f <= 1; f += 0.01f) {
    const float d = Vec3_Length(Position - BezierLinePositionAt(f, start));
    if (d < best) {
      best = d;
      NewSourceFactor = f;
      found = true;
    }
  }
  if (!found || best > MaxDistance) return nullptr;
  TQMT_SoftedgeMaskBezierPoint* p = start;
  // Relies on the in-line points being sorted by SourceFactor. With points at 0.3 and 0.7, a
  // factor of 0.5 returns the one at 0.3 and a factor of 0.2 returns the start point. The end
  // point stops the walk by its type.
  while (p->NextPoint && p->NextPoint->PointType == mptPointInLine && p->NextPoint->SourceFactor < NewSourceFactor)
    p = p->NextPoint;
  return p;
}

// The steps run in a fixed order and most of them return: leave the edited point, centre by right
// click, delete or insert by double click, drag, hover and pick, pan. A step relies on the earlier
// ones having declined the event, so moving one changes what a click does.
bool TQMT_SoftedgeMaskConfiguration::ProccessMouseEditing(const TQMT_EditorMouseInput& Mouse, int32_t Msg) {
  FEdited_MousePosOld = FEdited_MousePos;
  const QPoint M = Mouse.Pos;
  // A release counts as a left event too, even if the button state already says up. Without this
  // the release would pass for a plain move and could end the editing in the leaving step below.
  const bool L = Mouse.LButton || Msg == emmLButtonDown || Msg == emmLButtonUp;
  const bool R = Mouse.RButton || Msg == emmRButtonDown || Msg == emmRButtonUp;
  // A repeated event is ignored while a point is being edited. A double click is let through,
  // because it normally comes at the same position as the press before it.
  if (Msg != emmLButtonDblClk && FEdited_SoftedgeMaskPoint && L == EditedOld_LButtonDown &&
      R == EditedOld_RButtonDown && M == FEdited_MousePos)
    return false;
  EditedOld_Msg = Msg;
  EditedOld_LButtonDown = L;
  EditedOld_RButtonDown = R;
  FEdited_MousePos = M;

  TRenderingLock rendering = LockRendering();
  if (!rendering) return false;
  // Picking needs a record from a full-state Prepare_Rendering. The mouse state was stored above
  // even so, which keeps the next movement from being measured from an outdated position.
  if (Mouse.ClientSize.isEmpty() || !FEdited_SoftedgeMaskMeshData) return false;
  TQMT_MeshDataForCommandManager& D = *FEdited_SoftedgeMaskMeshData;
  const float Z = AwayFromZero(FPreview_EditorView ? FEditorView_Zoom : 1.0f, 0.001f);
  // The grab radius shrinks as the zoom grows, 0.01 at zoom 1 and 0.005 at zoom 2, so a handle's
  // grab area keeps its size on the screen.
  const float radius = AwayFromZero(0.01f / Z, 0.0005f);

  const float W = float(Mouse.ClientSize.width()), H = float(Mouse.ClientSize.height());
  const TEditorPick pick(D, M, Mouse.ClientSize);
  const TEditorViewState view{FPreview_EditorView, FEditorView_Zoom, FEditorView_PanX, FEditorView_PanY};
  const bool hasRay = pick.Ray;
  if (!hasRay)
    RendererLog(QStringLiteral("TQMT_SoftedgeMaskConfiguration.ProccessMouseEditing() error: the view cannot be inverted"));
  auto planePoint = [&] { return pick.PlanePoint(); };
  auto hit = [&](const TD3DXVector3& h) { return pick.Hit(h, radius); };
  bool result = false;
  // True is for edits of the points, which make the mask dirty and need new vertices; false is for
  // zoom and pan, which change only the matrices and leave the file unchanged.
  auto changed = [&](bool RecalcMesh) {
    if (RecalcMesh) {
      FIsDirty = true;
      // The handles follow at once, so the next move measures from where they are now.
      CalculateSoftedgeMaskPoints();
    }
    ForceRecalcAll(RecalcMesh);
    result = true;
  };

  // Leaving the edited point once the button is up and the mouse is off its position.
  if (FEdited_SoftedgeMaskPoint && !L && Msg != emmLButtonDblClk && hasRay &&
      !hit(FEdited_SoftedgeMaskPoint->DestPosition)) {
    for (TQMT_SoftedgeMaskPointSelectionType t : {mptPosition, mptCVPrev, mptCVNext})
      FEdited_SoftedgeMaskPoint->MouseOver[t] = false;
    // Only the editing ends. FSelected_SoftedgeMaskPoint stays, so the handle is still drawn as
    // chosen and a double click on it can delete the point.
    FEdited_SoftedgeMaskPoint = nullptr;
    result = true;
  }

  if (R && !L) {
    // A right click where the pointer kept its x or its y centres the view there. Only the press
    // acts, so its release does not move the view a second time.
    if (Msg == emmRButtonDown && CentreViewAt(view, M, FEdited_MousePosOld, W, H)) changed(false);
    // Nothing below sees an event with only the right button, so it can neither pick nor drag.
    return result;
  }

  if (Msg == emmLButtonDblClk && !R) {
    TQMT_SoftedgeMaskBezierPoint* sel = FSelected_SoftedgeMaskPoint;
    // On a handle of the selected point a double click deletes; anywhere else, handles of other
    // points included, it inserts a new point.
    if (hasRay && sel && OnAnyHandle(*sel, sel->PointType == mptAdditionalPoint, hit)) {
      // The question is asked with the output running; the delete takes the lock itself.
      rendering.Release();
      return DeleteSelectedSoftedgeMaskPoint();
    }
    const TD3DXVector3 Q = planePoint();
    float f = 0.5f;
    // The search keeps only samples nearer than 10, so a limit of 100 rejects none of them. The
    // start point stands in when the whole curve is farther away.
    TQMT_SoftedgeMaskBezierPoint* prev = FindNearestBorderSoftedgeMaskPoint(f, Q, 100);
    if (!prev) prev = &FSoftedgeMaskBezierScreen->StartPoint;
    TQMT_SoftedgeMaskBezierPoint* n = FSoftedgeMaskBezierScreen->InsertLinePointAfter(prev, mptPointInLine);
    if (!n) return result;
    n->SourceFactor = f;
    // Both control vectors begin as a copy of the previous point's outgoing one, so the new point
    // carries on that direction.
    n->ControlVectorPrev = n->ControlVectorNext = prev->ControlVectorNext;
    n->ControlVectorsRelative = true;
    // The point goes to the click itself and not to the nearest spot on the curve, so the curve
    // bends to the pointer. Only SourceFactor comes from the curve.
    n->DestPosition = Q;
    n->ControlVectorPrevLengthFixed = n->ControlVectorNextLengthFixed = false;
    n->ControlVectorPrevLengthLinear = n->ControlVectorNextLengthLinear = true;
    n->ControlVectorPrevLength = n->ControlVectorNextLength = 1;
    FSelected_SoftedgeMaskPoint = FEdited_SoftedgeMaskPoint = n;
    FEdited_SoftedgeMaskPointType = mptPosition;
    changed(true);
    return result;
  }

  if (L && FEdited_SoftedgeMaskPoint) {
    TQMT_SoftedgeMaskBezierPoint& P = *FEdited_SoftedgeMaskPoint;
    const TQMT_SoftedgeMaskPointSelectionType T = FEdited_SoftedgeMaskPointType;
    // Dragging needs the handle's MouseOver flag; a point that is being edited without it stays
    // where it is.
    if (!P.MouseOver[T]) return result;
    // Takes off the stored distance between pointer and handle, so a handle grabbed off its centre
    // does not jump under the pointer.
    const TD3DXVector3 G = planePoint() - FMouseOffsetVector;
    if (P.PointType == mptAdditionalPoint) {
      if (!DragAdditionalPoint(P, T, G, Editor_AdditionalPoint_AdjustPositionMode || Mouse.Shift)) return result;
    } else if (T == mptCVPrev) {
      // The stored vector changes by four times the handle's movement, and the two sides have
      // opposite signs. Moving a handle by 0.1 to the right changes x of ControlVectorPrev by
      // -0.4, but x of ControlVectorNext by +0.4.
      P.ControlVectorPrev = P.ControlVectorPrev + Vec3_Scale(P.MouseControlVectorPrev - G, 4);
    } else if (T == mptCVNext) {
      P.ControlVectorNext = P.ControlVectorNext - Vec3_Scale(P.MouseControlVectorNext - G, 4);
    } else if (T == mptPosition) {
      P.DestPosition = G;
      // The ends of the strip only move up and down.
      if (P.PointType == mptStart || P.PointType == mptEnd) {
        P.DestPosition.x = P.PointType == mptStart ? -0.5f : 0.5f;
        P.DestPosition.z = 0;
      }
      // The horizontal position is also the place on the strip: x = -0.5 gives 0, x = 0 gives 0.5,
      // and anything right of 0.5 stays at 1. The ends, held at -0.5 and 0.5, therefore keep 0 and
      // 1.
      P.SourceFactor = std::clamp(P.DestPosition.x + 0.5f, 0.0f, 1.0f);
    } else {
      return result;
    }
    changed(true);
    return result;
  }

  if (!hasRay) return result;
  // Handles are looked up on moves without the left button and on its press and release. Moves
  // with the button held skip this, so a drag that began on empty space does not catch handles on
  // its way.
  if (!L || Msg == emmLButtonDown || Msg == emmLButtonUp) {
    const TD3DXVector3 Q = planePoint();
    // The selected point's current handle goes in first, ahead of others that may lie on the same
    // spot; after it come the ring and then the additional points.
    std::vector<THandleRef<TQMT_SoftedgeMaskBezierPoint, TQMT_SoftedgeMaskPointSelectionType>> order;
    TQMT_SoftedgeMaskBezierPoint* sel = FSelected_SoftedgeMaskPoint;
    if (sel)
      if (const TD3DXVector3* h = HandleOf(*sel, FEdited_SoftedgeMaskPointType))
        order.push_back({sel, FEdited_SoftedgeMaskPointType, h});
    TQMT_SoftedgeMaskBezierPoint* start = &FSoftedgeMaskBezierScreen->StartPoint;
    TQMT_SoftedgeMaskBezierPoint* p = start;
    // The walk starts at the start point and ends when it comes back there or meets a null link,
    // so each ring point is visited once.
    do {
      for (TQMT_SoftedgeMaskPointSelectionType t : {mptPosition, mptCVPrev, mptCVNext})
        order.push_back({p, t, LineHandleOf(*p, t)});
      p = p->NextPoint;
    } while (p && p != start);
    AppendAdditionalHandles(order, FSoftedgeMaskBezierScreen->AdditionalPoints, sel);
    // HoverPass stands left of the ||, so it runs even when result is already true; the other way
    // round its changes to the selection would be skipped.
    result = HoverPass(order, hit, L, Q,
                       TPointEditState<TQMT_SoftedgeMaskBezierPoint, TQMT_SoftedgeMaskPointSelectionType>{
                           FSelected_SoftedgeMaskPoint, FEdited_SoftedgeMaskPoint, FEdited_SoftedgeMaskPointType,
                           FMouseOver_SoftedgeMaskPoint, FMouseOver_SoftedgeMaskPointType, FMouseOffsetVector}) ||
             result;
  }
  // A held left button gets here only when no point is being edited, since the drag step returns
  // otherwise. The movement then pans the view, and the mask does not become dirty.
  if (!result && L && Msg != emmLButtonDown && Msg != emmLButtonUp) {
    PanView(view, M, FEdited_MousePosOld, W, H);
    changed(false);
  }
  return result;
}

// ---------------------------------------------------------------- editor view

HRESULT TQMT_SoftedgeMaskConfiguration::Render(TQMT_D3D12_Renderer_CommandManager* CmdManager, int32_t HeadID,
                                               bool FullStateRender) {
  TQMT_D3D_Renderer* R = Renderer();
  if (!CmdManager || !R) return E_FAIL;
  // Comes first because it fills the viewport, matrices and vertex buffer that the steps below
  // draw with. The constants that follow start without a base texture; only the handle step
  // selects one.
  PQMT_MeshDataForCommandManager rec = Prepare_Rendering(CmdManager, HeadID, FullStateRender);
  if (!rec) return E_FAIL;
  TQMT_MeshDataForCommandManager& D = *rec;
  TQMT_Renderer_ConstantBuffer_SoftedgeWarp& cb = D.ConstantbufferRootSig;
  cb.iTexLevel_BaseTexture = cb.iTexLevel_Infos = cb.iTexLevel_FreezeScreen = -1;
  cb.iTexLevels_SE = TQMT_Renderer_ConstantBuffer_SoftedgeWarpTexIndexes{};
  cb.fFreezeScreenFactor = cb.fBlackScreenFactor = 0;
  if (D.VertexBuffer_Array) D.VertexBuffer_Array->Next_Frame();
  // Other views get their record prepared and their constants reset, but nothing is drawn for them
  // here.
  if (!FullStateRender) return E_FAIL;

  IQMT_D3D12_ShaderTechnique_UserObject* warpT = R->FD3D12_ShaderTechnique_SoftedgeWarp_WarpVertex;
  IQMT_D3D12_ShaderTechnique_UserObject* simpleT = R->FD3D12_ShaderTechnique_SoftedgeWarp_SimpleVertex;
  const D3D12_VIEWPORT vp = D.ViewPort;
  TEditorPainter P(R, CmdManager, D);
  auto begin = [&](IQMT_D3D12_ShaderTechnique_UserObject* T, const TStepState& S) { return P.Begin(T, S, vp); };
  auto end = [&](IQMT_D3D12_ShaderTechnique_UserObject* T) { P.End(T); };
  auto vertex = [&](const TD3DXVector3& V, const TD3DColorValue& C) { P.Vertex(V, C); };
  auto drawVerts = [&](uint32_t Topology) { P.Draw(Topology); };

  D.Editor_Anfasser_Center = Vec3_Set(8, 8, 0);
  LoadEditorHandles(R, CmdManager, D);
  // Kept because the outline step replaces the matrix in the shared constants.
  const TD3DXMatrix own = cb.mWorldViewProj;

  // The editor plane's outline, through the view and through the editor's own projection.
  auto outline = [&] { P.Outline(Name()); };
  cb.bMode2D = 0;
  cb.cColor = {0.75f, 0.75f, 0.75f, 0.5f};
  // If begin returns false, the step is left out and the rest still draws; P.Result() reports it
  // at the end. This holds for each step below.
  if (begin(simpleT, {2, 3, true, kInvSrcAlpha})) {
    outline();
    cb.mWorldViewProj = Mul(D.matView, D.matProjEditorOnly);
    cb.cColor = {0.5f, 0.5f, 0.5f, 1};
    // The constants changed while the step is already open, so they are sent by hand before the
    // second outline.
    R->D3D12_SetGraphicsRoot32BitConstants(CmdManager, 0, 38, &cb);
    outline();
    cb.mWorldViewProj = own;
    end(simpleT);
  }

  auto screen = [&](const TD3DXVector3& V) { return P.Screen(V); };

  TQMT_SoftedgeMaskBezierScreen& s = *FSoftedgeMaskBezierScreen;
  const float W = vp.Width, H = vp.Height;

  // A frame around the view and the additional points' anchor rectangles, in pixels.
  cb.bMode2D = -1;
  cb.iTexLevel_BaseTexture = -1;
  cb.cColor = {1, 1, 1, 1};
  if (begin(simpleT, {2, 3, true, kOne})) {
    const TD3DColorValue white{1, 1, 1, 1};
    // The half puts the lines on pixel centres. For a view 800 wide starting at 0 the frame runs
    // from 0.5 to 799.5, the centres of the first and last pixel.
    const float L = vp.TopLeftX + 0.5f, T = vp.TopLeftY + 0.5f;
    for (const auto& [x, y] : {std::pair{L, T}, {L + W - 1, T}, {L + W - 1, T + H - 1}, {L, T + H - 1}, {L, T}})
      vertex(Vec3_Set(x, y, 0), white);
    // Topology 3 is a line strip, so the first corner is given again as a fifth vertex to close
    // the frame. Topology 2, used further down, is a list of separate lines.
    drawVerts(3);
    for (const TQMT_SoftedgeMaskBezierPoint* a = s.AdditionalPoints; a; a = a->NextPoint) {
      const TD3DColorValue c = a == FSelected_SoftedgeMaskPoint ? TD3DColorValue{128 / 255.f, 128 / 255.f, 1, 0.5f}
                                                                 : TD3DColorValue{64 / 255.f, 64 / 255.f, 128 / 255.f, 0.5f};
      // Anchors from 0 to 1 are spread over the inside of the frame: with W = 802, 0 gives pixel
      // 1, 0.5 gives 401 and 1 gives 801.
      const float l = a->LeftAncor * (W - 2) + 1, t = a->TopAncor * (H - 2) + 1, r = a->RightAncor * (W - 2) + 1,
                  b = a->BottomAncor * (H - 2) + 1;
      const float sx = a->SourcePosition.x * (W - 2) + 1, sy = a->SourcePosition.y * (H - 2) + 1;
      for (const auto& [x, y] : {std::pair{l, t}, {r, t}, {r, b}, {l, b}, {l, t}}) vertex(Vec3_Set(x, y, 0), c);
      drawVerts(3);
      // Eight lines from the source position, four to the corners and four straight to the sides
      // of the anchor rectangle.
      for (const auto& [x, y] : {std::pair{l, t}, {r, t}, {r, b}, {l, b}, {sx, t}, {sx, b}, {l, sy}, {r, sy}}) {
        vertex(Vec3_Set(sx, sy, 0), c);
        vertex(Vec3_Set(x, y, 0), c);
      }
      drawVerts(2);
    }
    end(simpleT);
  }

  // The curve, in the grid's colour; none at brightness 0.
  const TD3DColorValue g = Editor_GridMaterial.Ambient;
  TQMT_Renderer_D3D12_Resource* curve = D.VertexBufferFromMesh.Resource();
  // Brightness is judged by the red component alone. The buffer is missing when the curve was
  // built without a device.
  if (g.r > 0 && curve && curve->GPUResource) {
    cb.bMode2D = 0;
    cb.cColor = {g.r, g.g, g.b, g.a};
    if (begin(warpT, {2, 3, true, kOne})) {
      ID3D12GraphicsCommandList* list = CmdManager->CommandList();
      list->IASetPrimitiveTopology(3);
      list->IASetVertexBuffer(curve->GPUResource->Buffer);
      list->DrawInstanced(D.MeshFromBezierScreenNumVertexes, 1, 0, 0);
      end(warpT);
    }
  }

  // Control-vector bars, then the handles.
  struct THandle {
    TD3DXVector3 Pos;
    TQMT_Renderer_Texture* Tex;
    const TQMT_SoftedgeMaskBezierPoint* Point;
    TQMT_SoftedgeMaskPointSelectionType Part;
    float Scale;
  };
  // Collected while the bars are drawn and painted in the next step, so the handles lie on top of
  // the bars. If the bar step cannot begin, the list stays empty and no handles appear either.
  std::vector<THandle> handles;
  const TD3DColorValue bar{1, 1, 1, 0.5f};
  cb.bMode2D = -1;
  cb.cColor = {0.5f, 1, 0.5f, 0.75f};
  if (begin(simpleT, {2, 3, true, kOne})) {
    const TQMT_SoftedgeMaskBezierPoint* p = &s.StartPoint;
    do {
      vertex(screen(p->MouseControlVectorPrev), bar);
      vertex(screen(p->DestPosition), bar);
      vertex(screen(p->MouseControlVectorNext), bar);
      drawVerts(3);
      TQMT_Renderer_Texture* pic = p->PointType == mptStart ? &D.Editor_Anfasser_Texture_BottomLeft
                                   : p->PointType == mptEnd ? &D.Editor_Anfasser_Texture_TopRight
                                                            : &D.Editor_Anfasser_Texture_Rund;
      handles.push_back({p->DestPosition, pic, p, mptPosition, 1});
      handles.push_back({p->MouseControlVectorPrev, &D.Editor_Anfasser_Texture_Rund, p, mptCVPrev, 0.75f});
      handles.push_back({p->MouseControlVectorNext, &D.Editor_Anfasser_Texture_Rund, p, mptCVNext, 0.75f});
      p = p->NextPoint;
    } while (p && p != &s.StartPoint);
    for (const TQMT_SoftedgeMaskBezierPoint* a = s.AdditionalPoints; a; a = a->NextPoint) {
      vertex(screen(a->MouseControlVectorSource), bar);
      vertex(screen(a->MouseControlVectorDest), bar);
      handles.push_back({a->MouseControlVectorSource, &D.Editor_Anfasser_Texture_Kreuz2, a, mptPosition, 1});
      handles.push_back({a->MouseControlVectorDest, &D.Editor_Anfasser_Texture_Kreuz1, a, mptDestPosition, 1});
      if (a != FSelected_SoftedgeMaskPoint) continue;
      // The bars gathered so far must be drawn before the colour changes, or they would take the
      // anchors' colour. For the same reason the anchor lines are drawn before the colour is set
      // back.
      drawVerts(2);
      cb.cColor = {0.5f, 0.5f, 1, 0.75f};
      R->D3D12_SetGraphicsRoot32BitConstants(CmdManager, 0, 38, &cb);
      for (const TD3DXVector3* v : {&a->MouseControlVectorTopAncor, &a->MouseControlVectorLeftAncor,
                                    &a->MouseControlVectorBottomAncor, &a->MouseControlVectorRightAncor}) {
        vertex(screen(a->MouseControlVectorSource), bar);
        vertex(screen(*v), bar);
      }
      drawVerts(2);
      cb.cColor = {0.5f, 1, 0.5f, 0.75f};
      R->D3D12_SetGraphicsRoot32BitConstants(CmdManager, 0, 38, &cb);
      handles.push_back({a->MouseControlVectorLeftAncor, &D.Editor_Anfasser_Texture_Ancor_Left, a, mptLeftAncor, 1});
      handles.push_back({a->MouseControlVectorRightAncor, &D.Editor_Anfasser_Texture_Ancor_Right, a, mptRightAncor, 1});
      handles.push_back({a->MouseControlVectorTopAncor, &D.Editor_Anfasser_Texture_Ancor_Top, a, mptTopAncor, 1});
      handles.push_back({a->MouseControlVectorBottomAncor, &D.Editor_Anfasser_Texture_Ancor_Bottom, a, mptBottomAncor, 1});
    }
    // Draws the bars still waiting: those of the additional points after the selected one, or of
    // all of them when none is selected.
    drawVerts(2);
    end(simpleT);
  }
  cb.cColor = {1, 1, 1, 1};
  cb.iTexLevel_BaseTexture = 0;
  if (begin(simpleT, {3, 3, true, kOne})) {
    for (const THandle& h : handles) {
      const bool over = h.Point->MouseOver[size_t(h.Part)];
      const bool chosen = h.Point == FSelected_SoftedgeMaskPoint && FEdited_SoftedgeMaskPointType == h.Part;
      // Hovering wins over being chosen. Only one handle of the selected point counts as chosen,
      // the one whose part matches FEdited_SoftedgeMaskPointType.
      const uint32_t colour = over ? 0xff00ff00u : chosen ? 0xffff8080u : 0xffffffffu;
      const TD3DXVector3 at = screen(h.Pos);
      DrawEditorHandle(R, CmdManager, D, at.x, at.y, *h.Tex, colour, h.Scale);
    }
    end(simpleT);
  }
  // The record outlives this frame and its matrices are computed again only on request, so a
  // matrix left changed here would still be there in the next frame.
  cb.mWorldViewProj = own;
  // A step that could not begin (its technique still building) asks the editor to paint again.
  return P.Result();
}
