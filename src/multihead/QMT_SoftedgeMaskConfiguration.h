#pragma once
// TQMT_SoftedgeMaskConfiguration: one soft-edge mask, the blend curve across a head's overlap
// strip. Four point sets (A, R, G, B), each a ring start, in-line points, end, plus additional
// points the editor keeps; the curves give a 4096 x 1 texture of four floats per texel.
//
// Points change on the main thread under the renderer's Rendering mutex (loading, editing); the
// render thread reads them holding the same mutex for its frame.

#include "multihead/QMT_WarpConfiguration.h"

#include <QString>

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

class TQMT_SoftedgeMaskConfiguration_Manager;
class TQMT_SoftedgeMaskConfiguration;
class TQMTIniFile;
class TQMT_D3D_Renderer;
class TQMT_D3D12_Renderer_CommandManager;

enum TQMT_SoftedgeMaskEditorMode : int32_t { smemRGBA, smemA, smemR, smemG, smemB };
enum TQMT_SoftedgeMaskPointType : int32_t { mptStart, mptEnd, mptPointInLine, mptAdditionalPoint };
enum TQMT_SoftedgeMaskPointSelectionType : int32_t {
  mptPosition,
  mptCVPrev,
  mptCVNext,
  mptDestPosition,
  mptLeftAncor,
  mptRightAncor,
  mptTopAncor,
  mptBottomAncor,
};
enum TQMT_SoftedgeMaskAdditionalPointCalcType : int32_t { mapctLinear, mapctSmooth };

struct TQMT_SoftedgeMaskBezierPoint {
  TQMT_SoftedgeMaskPointType PointType = mptPointInLine;
  TD3DXVector3 SourcePosition, DestPosition;
  TQMT_SoftedgeMaskAdditionalPointCalcType CalcType = mapctLinear;
  TQMT_SoftedgeMaskBezierPoint* PrevPoint = nullptr;
  TQMT_SoftedgeMaskBezierPoint* NextPoint = nullptr;
  std::array<bool, 8> MouseOver{};
  // Start, end and in-line points.
  float SourceFactor = 0;
  TD3DXVector3 ControlVectorPrev, ControlVectorNext;
  bool ControlVectorsRelative = false, ControlVectorsSameLength = false;
  bool ControlVectorPrevLengthFixed = false, ControlVectorNextLengthFixed = false;
  bool ControlVectorPrevLengthLinear = false, ControlVectorNextLengthLinear = false;
  float ControlVectorPrevLength = 0, ControlVectorNextLength = 0;
  TD3DXVector3 MouseControlVectorPrev, MouseControlVectorNext;
  // Additional points.
  float TopAncor = 0, LeftAncor = 0, BottomAncor = 0, RightAncor = 0;
  TD3DXVector3 MouseControlVectorSource, MouseControlVectorDest, MouseControlVectorTopAncor,
      MouseControlVectorLeftAncor, MouseControlVectorBottomAncor, MouseControlVectorRightAncor;
};
using PQMT_SoftedgeMaskBezierPoint = TQMT_SoftedgeMaskBezierPoint*;

// One channel's points. In-line and additional points are heap records owned here.
class TQMT_SoftedgeMaskBezierScreen {
 public:
  explicit TQMT_SoftedgeMaskBezierScreen(TQMT_SoftedgeMaskConfiguration* Assigned);
  ~TQMT_SoftedgeMaskBezierScreen();
  TQMT_SoftedgeMaskBezierScreen(const TQMT_SoftedgeMaskBezierScreen&) = delete;
  TQMT_SoftedgeMaskBezierScreen& operator=(const TQMT_SoftedgeMaskBezierScreen&) = delete;

  void ClearPoints();
  void SortPoints() { SortLine(&StartPoint); }
  // One forward pass: restores the order after one point moved, not a full sort.
  void SortLine(TQMT_SoftedgeMaskBezierPoint* Line);
  // A new zeroed point of that type in the ring right after Prev.
  TQMT_SoftedgeMaskBezierPoint* InsertLinePointAfter(TQMT_SoftedgeMaskBezierPoint* Prev,
                                                     TQMT_SoftedgeMaskPointType Type);
  int32_t LinePointCount() const;
  int32_t AdditionalPointCount() const;

  TQMT_SoftedgeMaskConfiguration* FAssignedSoftedgeMaskConfiguration = nullptr;
  TQMT_SoftedgeMaskBezierPoint StartPoint, EndPoint;
  TQMT_SoftedgeMaskBezierPoint* AdditionalPoints = nullptr;

 private:
  void FreeHeapPoints();
};

class TQMT_SoftedgeMaskConfiguration {
 public:
  static constexpr int32_t kTextureWidth = 4096;
  static constexpr int32_t kMaxFilePoints = 4096;  // per set, against hand-edited files

  // Unlisted: made for the manager's list, which the renderer reads only under the Rendering
  // lock. Until SetListed only its maker reaches it, so its own steps while it loads or writes
  // its file take no lock: each would wait for the frame being drawn.
  TQMT_SoftedgeMaskConfiguration(TQMT_SoftedgeMaskConfiguration_Manager* Manager,
                                 const QString& FromFileName, bool Unlisted = false);
  void SetListed() { FListed = true; }
  ~TQMT_SoftedgeMaskConfiguration();
  TQMT_SoftedgeMaskConfiguration(const TQMT_SoftedgeMaskConfiguration&) = delete;
  TQMT_SoftedgeMaskConfiguration& operator=(const TQMT_SoftedgeMaskConfiguration&) = delete;

  // ---- model
  TQMT_SoftedgeMaskConfiguration_Manager* Assigned_Manager() const { return FAssigned_Manager; }
  bool IsDirty() const { return FIsDirty; }
  void SetIsDirty(bool Value) { FIsDirty = Value; }
  const QString& FileName() const { return FFileName; }
  QString Name() const;
  TQMT_MeshCalcType SoftedgeMaskType() const { return FSoftedgeMaskType; }
  void SetSoftedgeMaskType(TQMT_MeshCalcType Value);
  TQMT_SoftedgeMaskEditorMode SoftedgeMaskEditorMode() const { return FSoftedgeMaskEditorMode; }
  void SetSoftedgeMaskEditorMode(TQMT_SoftedgeMaskEditorMode Value);
  TQMT_SoftedgeMaskBezierScreen& BezierScreen(TQMT_SoftedgeMaskEditorMode Channel);
  TQMT_SoftedgeMaskBezierScreen& CurrentBezierScreen() { return *FSoftedgeMaskBezierScreen; }
  TQMT_SoftedgeMaskBezierPoint* StartPoint() { return &FSoftedgeMaskBezierScreen->StartPoint; }
  TQMT_SoftedgeMaskBezierPoint* EndPoint() { return &FSoftedgeMaskBezierScreen->EndPoint; }
  TQMT_SoftedgeMaskBezierPoint* FirstAdditionalPoint() { return FSoftedgeMaskBezierScreen->AdditionalPoints; }
  TQMT_SoftedgeMaskBezierPoint* Selected_SoftedgeMaskPoint() const { return FSelected_SoftedgeMaskPoint; }
  void SetSelected_SoftedgeMaskPoint(TQMT_SoftedgeMaskBezierPoint* P) { FSelected_SoftedgeMaskPoint = P; }
  TQMT_SoftedgeMaskBezierPoint* Edited_SoftedgeMaskPoint() const { return FEdited_SoftedgeMaskPoint; }
  TQMT_SoftedgeMaskPointSelectionType Edited_SoftedgeMaskPointType() const {
    return FEdited_SoftedgeMaskPointType;
  }
  TQMT_SoftedgeMaskPointSelectionType Selected_SoftedgeMaskPointType() const {
    return FEdited_SoftedgeMaskPointType;
  }
  float EditorView_Zoom() const { return FEditorView_Zoom; }
  float EditorView_PanX() const { return FEditorView_PanX; }
  float EditorView_PanY() const { return FEditorView_PanY; }
  bool Preview_EditorView() const { return FPreview_EditorView; }
  void SetEditorView_Zoom(float V) { SetView(FEditorView_Zoom, V); }
  void SetEditorView_PanX(float V) { SetView(FEditorView_PanX, V); }
  void SetEditorView_PanY(float V) { SetView(FEditorView_PanY, V); }
  void SetPreview_EditorView(bool V);
  bool NeedsRecalc_SoftedgeMaskTexture() const { return FNeedsRecalc_SoftedgeMaskTexture; }

  void ClearPoints(bool CleaAllChannels);
  void UnselectAll();
  bool DeleteSelectedSoftedgeMaskPoint();
  TQMT_SoftedgeMaskBezierPoint* AddAdditionalPoint(const TD3DXVector3& Position);
  // Marks every render record (RecalcMesh: vertex data, else matrices) and the texture.
  void ForceRecalcAll(bool RecalcMesh);

  // ---- file
  bool Load(const QString& SourceFileName, bool ContentOnly);
  bool Save(const QString& DestFileName, bool NoOverwriteWarning);

  // ---- curve and texture
  bool CalculateSoftedgeMaskPoints();
  TD3DXVector3 BezierLinePositionAt(float Factor, TQMT_SoftedgeMaskBezierPoint* BezierLine);
  void CalcSoftedgeMaskVertexFor(float FactorX, float FactorY, TQMT_D3D_SoftedgeMask_Vertex& ResultVertex);
  // The mask value (0..1) of the current set at Factor.
  float MaskValueAt(float Factor);
  // Fills Width texels of four floats (R, G, B, A in memory) from the curves, as the texture
  // holds them: in smemRGBA all four from the A set, else float 3 from A, 2 from R, 1 from G,
  // 0 from B. Clears the recalculation flag.
  void FillSoftedgeMaskTexels(float* Texels, int32_t Width);
  // Render thread, Rendering lock held: the mask texture, recomputed and uploaded on the
  // frame's list first when the curves changed. Stays empty without a device.
  TQMT_Renderer_Texture* GetSoftedgeMaskTexture(TQMT_D3D12_Renderer_CommandManager* CmdManager);
  // Render thread, after GetSoftedgeMaskTexture: whether the texture's last texel is 1 in its
  // three colour floats, so that a ramp of 1 or more (read there) leaves a colour as it is.
  bool WholeAtRampEnd() const;
  // Under the Rendering lock: drops the texture; the next request makes it again.
  void ReleaseTexture();

  // ---- editor view and mouse editing
  // The view's render record (matrices of the editor plane, the curve's vertices); a full-state
  // record becomes the edited one the mouse picks through. nullptr without a command manager.
  PQMT_MeshDataForCommandManager Prepare_Rendering(TQMT_D3D12_Renderer_CommandManager* CmdManager, int32_t HeadID,
                                                   bool FullStateRender);
  // Drops one view's record, or all of them without a command manager.
  void ResetDelete(TQMT_D3D12_Renderer_CommandManager* CmdManager, int32_t HeadID, bool FullStateRender);
  PQMT_MeshDataForCommandManager Edited_SoftedgeMaskMeshData() const { return FEdited_SoftedgeMaskMeshData; }
  // One mouse event of the preview (emm... kinds); true when something visible changed.
  bool ProccessMouseEditing(const TQMT_EditorMouseInput& Mouse, int32_t Msg);
  // The point a new in-line point at Position follows, or nullptr; NewSourceFactor gets the
  // curve parameter nearest Position.
  TQMT_SoftedgeMaskBezierPoint* FindNearestBorderSoftedgeMaskPoint(float& NewSourceFactor,
                                                                    const TD3DXVector3& Position, float MaxDistance);
  TQMT_SoftedgeMaskBezierPoint* MouseOver_SoftedgeMaskPoint() const { return FMouseOver_SoftedgeMaskPoint; }
  TQMT_SoftedgeMaskPointSelectionType MouseOver_SoftedgeMaskPointType() const {
    return FMouseOver_SoftedgeMaskPointType;
  }
  bool Editor_AdditionalPoint_AdjustPositionMode = false;
  // The editor asks for the head's current frame as the view's content.
  bool Editor_ContentUpdateRequested = false;
  // The editor writes its grid brightness into the grid's ambient colour: the curve's colour.
  TQMT_WarpMaterial Editor_GridMaterial{{}, {1, 1, 1, 0}, {}, {}, 0}, Editor_ScreenMaterial;
  // Draws the editor view of the current set into the command manager's targets; 1 asks for
  // another paint (a step not ready yet), E_FAIL without a full-state view.
  HRESULT Render(TQMT_D3D12_Renderer_CommandManager* CmdManager, int32_t HeadID, bool FullStateRender);

 private:
  friend class TQMT_SoftedgeMaskBezierScreen;
  TQMT_D3D_Renderer* Renderer() const;
  // The manager's Rendering lock for the caller's scope (true without a manager, and while
  // unlisted).
  TRenderingLock LockRendering() const;
  void SetView(float& Field, float Value);
  bool LoadLocked(const QString& Name, bool ContentOnly);
  bool WriteFile(const QString& Name);
  void WriteSet(TQMTIniFile& Ini, const QString& Suffix, bool InnerSuffixed);
  void ReadSet(const TQMTIniFile& Ini, const QString& Suffix, bool PerChannelInner);

  TQMT_SoftedgeMaskConfiguration_Manager* FAssigned_Manager = nullptr;
  bool FListed = true;
  QString FFileName;
  bool FIsDirty = false;
  TQMT_MeshCalcType FSoftedgeMaskType = mctHalfConstantWeighted;
  bool FNeedsRecalc_SoftedgeMaskTexture = true;
  TQMT_SoftedgeMaskEditorMode FSoftedgeMaskEditorMode = smemRGBA;
  TQMT_SoftedgeMaskBezierScreen FSoftedgeMaskBezierScreen_A{this}, FSoftedgeMaskBezierScreen_R{this},
      FSoftedgeMaskBezierScreen_G{this}, FSoftedgeMaskBezierScreen_B{this};
  TQMT_SoftedgeMaskBezierScreen* FSoftedgeMaskBezierScreen = &FSoftedgeMaskBezierScreen_A;
  TQMT_SoftedgeMaskBezierPoint* FSelected_SoftedgeMaskPoint = nullptr;
  TQMT_SoftedgeMaskBezierPoint* FEdited_SoftedgeMaskPoint = nullptr;
  TQMT_SoftedgeMaskPointSelectionType FEdited_SoftedgeMaskPointType = mptPosition;
  float FEditorView_Zoom = 1.0f, FEditorView_PanX = 0, FEditorView_PanY = 0;
  bool FPreview_EditorView = true;
  void ComputeMatrices(TQMT_MeshDataForCommandManager& D);
  bool RebuildCurve(TQMT_MeshDataForCommandManager& D);
  void ReleaseRecord(TQMT_MeshDataForCommandManager* D);

  std::vector<float> FTexels;  // the upload source, kept until the copy ran
  TQMT_Renderer_Texture FSoftedgeMaskTexture;
  // Lock order: the Rendering mutex, then this.
  std::recursive_mutex FSoftedgeMaskRenderMeshes_CS;
  std::map<QString, std::unique_ptr<TQMT_MeshDataForCommandManager>> FSoftedgeMaskRenderMeshes;
  PQMT_MeshDataForCommandManager FEdited_SoftedgeMaskMeshData = nullptr;
  TQMT_SoftedgeMaskBezierPoint* FMouseOver_SoftedgeMaskPoint = nullptr;
  TQMT_SoftedgeMaskPointSelectionType FMouseOver_SoftedgeMaskPointType = mptPosition;
  TD3DXVector3 FMouseOffsetVector;
  QPoint FEdited_MousePos, FEdited_MousePosOld;
  int32_t EditedOld_Msg = 0;
  bool EditedOld_LButtonDown = false, EditedOld_RButtonDown = false;
};
