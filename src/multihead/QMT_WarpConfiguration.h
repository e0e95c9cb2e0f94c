#pragma once
// TQMT_WarpConfiguration: one warp of a head (or of the screen), or of a soft-edge mask side: a
// bezier screen of four border curves, inner points and texture corners, the grid computed from
// it, its INI file, and one render record per view that draws the head's picture through it.
//
// Lock order: the renderer's Rendering mutex, then FWarpRenderMeshes_CS. Points change on the
// main thread under the Rendering mutex (loading, editing); the render thread reads them and
// the records while it holds the same mutex for its frame.

#include "core/Globale_Definitionen_FileTypes.h"
#include "render/core/QMT_D3D_Renderer_Hooks.h"
#include "render/core/QMT_D3D_Renderer_RenderingLock.h"
#include "render/core/QMT_D3D_Renderer_WarpData.h"

#include <QPoint>
#include <QSize>
#include <QString>

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

class TQMT_WarpConfiguration_Manager;
class TQMT_WarpConfiguration;
class TQMT_D3D_Renderer;

// Asks Question ("Confirm delete", Yes or No, 20 s); on No the mouse events already queued are
// dropped, so the click that led to the question does not act again.
bool ConfirmEditorPointDelete(const QString& Question);

// Name with the extension of its file-name part replaced, or appended when it has none.
QString WarpChangeFileExt(const QString& Name, const QString& Extension);

enum TQMT_WarpType : int32_t { wtWarp, wtSoftedgeMaskWarp };
enum TQMT_MeshCalcType : int32_t { mctConstantWeighted, mctHalfConstantWeighted, mctProgressiveWeighted };
enum TQMT_WarpPointType : int32_t {
  wptTopLeft, wptTopRight, wptBottomRight, wptBottomLeft, wptPointInLine, wptAdditionalPoint,
};
enum TQMT_WarpPointSelectionType : int32_t {
  wptPosition, wptCVPrev, wptCVNext, wptDestPosition, wptLeftAncor, wptRightAncor, wptTopAncor, wptBottomAncor,
};
enum TQMT_WarpAdditionalPointCalcType : int32_t { wapctLinear, wapctSmooth };
enum TQMT_WarpEditorEditingMode : int32_t {
  weemDododizeWarp, weemSoftedgeWarp_Left, weemSoftedgeWarp_Right, weemSoftedgeWarp_Top, weemSoftedgeWarp_Bottom,
};

// The editors' mouse event kinds, numbered as the window messages they stand for; any other
// number is a move.
enum TQMT_EditorMouseMsg : int32_t {
  emmMouseMove = 512, emmLButtonDown = 513, emmLButtonUp = 514, emmLButtonDblClk = 515, emmRButtonDown = 516,
  emmRButtonUp = 517,
};
// The preview control's mouse as its Qt event gives it: position in client pixels, the
// control's client size (empty: no control), buttons and modifiers held.
struct TQMT_EditorMouseInput {
  QPoint Pos;
  QSize ClientSize;
  bool LButton = false, RButton = false, Shift = false, Ctrl = false;
};

// A border point (corner or point in a border line) or an inner point; the two field groups
// are both kept, each kind reads its own.
struct TQMT_WarpBezierPoint {
  TQMT_WarpPointType PointType = wptPointInLine;
  TD3DXVector3 SourcePosition, DestPosition;
  TQMT_WarpBezierPoint* PrevPoint = nullptr;
  TQMT_WarpBezierPoint* NextPoint = nullptr;
  TQMT_WarpBezierTexPoint* AssignedWarpTexPoint = nullptr;
  std::array<bool, 8> MouseOver{};
  // Border point.
  float SourceFactor = 0;
  TD3DXVector3 ControlVectorPrev, ControlVectorNext;
  bool ControlVectorsRelative = false, ControlVectorsSameLength = false;
  bool ControlVectorPrevLengthFixed = false, ControlVectorNextLengthFixed = false;
  bool ControlVectorPrevLengthLinear = false, ControlVectorNextLengthLinear = false;
  float ControlVectorPrevLength = 0, ControlVectorNextLength = 0;
  TD3DXVector3 MouseControlVectorPrev, MouseControlVectorNext;
  // Inner point (factor space).
  float TopAncor = 0, LeftAncor = 0, BottomAncor = 0, RightAncor = 0;
  TQMT_WarpAdditionalPointCalcType CalcType = wapctLinear;
  TD3DXVector3 MouseControlVectorSource, MouseControlVectorDest, MouseControlVectorTopAncor,
      MouseControlVectorLeftAncor, MouseControlVectorBottomAncor, MouseControlVectorRightAncor;
};
using PQMT_WarpBezierPoint = TQMT_WarpBezierPoint*;

// The points of one warp. Corners and texture corners are part of it; line and inner points
// are its heap records.
class TQMT_WarpBezierScreen {
 public:
  explicit TQMT_WarpBezierScreen(TQMT_WarpConfiguration* AssignedWarpConfiguration);
  ~TQMT_WarpBezierScreen();
  TQMT_WarpBezierScreen(const TQMT_WarpBezierScreen&) = delete;
  TQMT_WarpBezierScreen& operator=(const TQMT_WarpBezierScreen&) = delete;

  // The default four corners and texture corners, no line or inner points.
  void ClearPoints();
  void SortPoints();
  void SortLine(TQMT_WarpBezierPoint* Line);
  void ResetTopLeftPoint();
  void ResetTopRightPoint();
  void ResetBottomRightPoint();
  void ResetBottomLeftPoint();
  void ResetTex(TQMT_WarpBezierTexPoint& Tex, bool ResetPrev, bool ResetNext, bool ResetDest, bool ResetSettings);
  // A new point in the ring right after Prev (a line point, all fields zero).
  TQMT_WarpBezierPoint* InsertLinePointAfter(TQMT_WarpBezierPoint* Prev);
  // A new inner point at the end of the list.
  TQMT_WarpBezierPoint* AppendAdditionalPoint();
  // Frees an inner point; false when it is not in the list.
  bool DeleteAdditionalPoint(TQMT_WarpBezierPoint* Point);

  TQMT_WarpConfiguration* FAssignedWarpConfiguration = nullptr;
  TQMT_WarpBezierPoint TopLine, BottomLine, LeftLine, RightLine;
  TQMT_WarpBezierTexPoint TexTopLeft, TexTopRight, TexBottomRight, TexBottomLeft;
  TQMT_WarpBezierPoint* AdditionalPoints = nullptr;

 private:
  void FreeHeapPoints();
};

// A material as the editor's grid and preview use it (the ambient colour is read).
struct TQMT_WarpMaterial {
  TD3DColorValue Diffuse, Ambient, Specular, Emissive;
  float Power = 0;
};

class TQMT_WarpConfiguration final : public IQMT_RendererWarp {
 public:
  static constexpr int32_t kMaxGridResolution = 1024;
  static constexpr int32_t kMaxFilePoints = 4096;

  TQMT_WarpConfiguration(TQMT_WarpConfiguration_Manager* Manager, const QString& FromFileName, TQMT_WarpType WarpType);
  ~TQMT_WarpConfiguration() override;
  TQMT_WarpConfiguration(const TQMT_WarpConfiguration&) = delete;
  TQMT_WarpConfiguration& operator=(const TQMT_WarpConfiguration&) = delete;

  // ---- model
  TQMT_WarpConfiguration_Manager* Assigned_Manager() const { return FAssigned_Manager; }
  bool IsDirty() const { return FIsDirty; }
  void SetIsDirty(bool Value) { FIsDirty = Value; }
  const QString& FileName() const { return FFileName; }
  QString Name() const;
  TQMT_WarpType WarpType() const { return FWarpType; }
  void SetWarpType(TQMT_WarpType Value);
  const TFileTypeDescr& Ending() const { return FEnding; }
  int32_t GridResolutionX() const { return FGridResolutionX; }
  int32_t GridResolutionY() const { return FGridResolutionY; }
  void SetGridResolutionX(int32_t Value);
  void SetGridResolutionY(int32_t Value);
  TQMT_MeshCalcType WarpCalcType() const { return FWarpCalcType; }
  void SetWarpCalcType(TQMT_MeshCalcType Value);
  bool UseDepthBuffer() const { return FUseDepthBuffer; }
  void SetUseDepthBuffer(bool Value) { FUseDepthBuffer = Value; }
  // Writers of the views: matrices only.
  void SetWarpView_Zoom(float V) { SetView(FWarpView_Zoom, V); }
  void SetWarpView_Stretch(float V) { SetView(FWarpView_Stretch, V); }
  void SetWarpView_PanX(float V) { SetView(FWarpView_PanX, V); }
  void SetWarpView_PanY(float V) { SetView(FWarpView_PanY, V); }
  void SetWarpView_KeyStoneX(float V) { SetView(FWarpView_KeyStoneX, V); }
  void SetWarpView_KeyStoneY(float V) { SetView(FWarpView_KeyStoneY, V); }
  void SetWarpView_KeyStoneZ(float V) { SetView(FWarpView_KeyStoneZ, V); }
  void SetEditorView_Zoom(float V) { SetView(FEditorView_Zoom, V); }
  void SetEditorView_PanX(float V) { SetView(FEditorView_PanX, V); }
  void SetEditorView_PanY(float V) { SetView(FEditorView_PanY, V); }
  void SetPreview_WarpView(bool V);
  void SetPreview_EditorView(bool V);
  float WarpView_Zoom() const { return FWarpView_Zoom; }
  float WarpView_PanX() const { return FWarpView_PanX; }
  float WarpView_KeyStoneX() const { return FWarpView_KeyStoneX; }
  float WarpView_PanY() const { return FWarpView_PanY; }
  float WarpView_KeyStoneY() const { return FWarpView_KeyStoneY; }
  float WarpView_KeyStoneZ() const { return FWarpView_KeyStoneZ; }
  float WarpView_Stretch() const { return FWarpView_Stretch; }
  TQMT_WarpBezierScreen& WarpBezierScreen() { return *FWarpBezierScreen; }
  TQMT_WarpBezierPoint* TopLine() { return &FWarpBezierScreen->TopLine; }
  TQMT_WarpBezierPoint* BottomLine() { return &FWarpBezierScreen->BottomLine; }
  TQMT_WarpBezierPoint* LeftLine() { return &FWarpBezierScreen->LeftLine; }
  TQMT_WarpBezierPoint* RightLine() { return &FWarpBezierScreen->RightLine; }
  TQMT_WarpBezierPoint* FirstAdditionalPoint() { return FWarpBezierScreen->AdditionalPoints; }
  PQMT_MeshDataForCommandManager Edited_WarpMeshData() const { return FEdited_WarpMeshData; }
  TQMT_WarpBezierPoint* Selected_WarpPoint() const { return FSelected_WarpPoint; }
  void SetSelected_WarpPoint(TQMT_WarpBezierPoint* Value);
  TQMT_WarpBezierTexPoint* Selected_WarpTexPoint();

  // Marks every record: RecalcMesh rebuilds vertices and indices, else only the matrices. Any thread.
  void ForceRecalcAll(bool RecalcMesh);
  // Main thread: the default screen again (Rendering mutex held by the caller or taken here).
  void ClearPoints();
  // Inner point at the centre: source and destination (0.5, 0.5), anchors 0.25/0.75, smooth.
  TQMT_WarpBezierPoint* AddAdditionalPoint();
  // Inner point at Position (destination space), anchors 0.25 around it, smooth.
  TQMT_WarpBezierPoint* AddAdditionalPoint(const TD3DXVector3& Position);
  // A line or inner point after the operator's Yes; a corner or nothing is only deselected (true).
  bool DeleteSelectedWarpPoint();

  // ---- editing with the mouse (main thread; takes the Rendering mutex)
  // True when anything changed that needs a repaint of the preview.
  bool ProccessMouseEditing(const TQMT_EditorMouseInput& Mouse, int32_t Msg);
  // The border point after which a line point at Position belongs, with its factor; nullptr
  // when every sampled curve point is farther than MaxDistance.
  PQMT_WarpBezierPoint FindNearestBorderWarpPoint(float& NewSourceFactor, const TD3DXVector3& Position,
                                                  float MaxDistance);
  // The corner that ends StartPoint's edge (StartPoint itself when it is one).
  PQMT_WarpBezierPoint FindNextBorderline(PQMT_WarpBezierPoint StartPoint);
  float EditorView_Zoom() const { return FEditorView_Zoom; }
  float EditorView_PanX() const { return FEditorView_PanX; }
  float EditorView_PanY() const { return FEditorView_PanY; }
  bool Preview_EditorView() const { return FPreview_EditorView; }
  bool Preview_WarpView() const { return FPreview_WarpView; }

  // ---- grid computation (double precision on single fields)
  TD3DXVector3 BezierLinePositionAt(float Factor, const TQMT_WarpBezierPoint* BezierLine);
  void CalcVertexFor(float FactorX, float FactorY, TD3DXVector3& rVertex, const TQMT_WarpBezierPoint* AddPoint_ToIgnore);
  void CalcWarpVertexFor(float FactorX, float FactorY, TQMT_D3D_Warp_Vertex& ResultVertex, bool FullStateRender,
                         const TQMT_WarpBezierPoint* AddPoint_ToIgnore);
  // The places and texture coordinates of every vertex of a GX x GY grid, row by row.
  void CalcWarpVerticesForGrid(int32_t GX, int32_t GY, bool FullStateRender, std::vector<TQMT_D3D_Warp_Vertex>& Grid);
  void CalcSoftedgeCoordsFor(int32_t HeadID, float FactorX, float FactorY, TQMT_D3D_Warp_Vertex& ResultVertex);
  // The same for every vertex of a GX x GY grid, row by row.
  void CalcSoftedgeCoordsForGrid(int32_t HeadID, int32_t GX, int32_t GY, std::vector<TQMT_D3D_Warp_Vertex>& Grid);
  void CalculateWarpPoints();

  // ---- file
  bool Load(const QString& SourceFileName, bool ContentOnly);
  bool Save(const QString& DestFileName, bool NoOverwriteWarning);

  // ---- render records
  PQMT_MeshDataForCommandManager Prepare_Rendering(TQMT_D3D12_Renderer_CommandManager* CmdManager, int32_t HeadID,
                                                   bool FullStateRender);
  // Without a command manager: every record.
  void ResetDelete(TQMT_D3D12_Renderer_CommandManager* CmdManager, int32_t HeadID, bool FullStateRender);
  HRESULT Render(TQMT_D3D12_Renderer_CommandManager* CmdManager, int32_t HeadID, bool FullStateRender,
                 float FreezeScreenFactor, float BlackScreenFactor) override;
  void DrawHandleQuad(TQMT_D3D12_Renderer_CommandManager* CmdManager, TQMT_MeshDataForCommandManager& Data, float X,
                      float Y, TQMT_Renderer_Texture& Texture, uint32_t Color, float Scale);
  void DrawSourceRectangle(TQMT_D3D12_Renderer_CommandManager* CmdManager, TQMT_MeshDataForCommandManager& Data);
  // The view's key: the manager's identity, "@", the head, -1 (editor) or 0 (output).
  static QString MeshKey(const TQMT_D3D12_Renderer_CommandManager* CmdManager, int32_t HeadID, bool FullStateRender);
  // Test access: the record of a key, or nullptr.
  PQMT_MeshDataForCommandManager FindMeshData(const QString& Key);
  int32_t MeshDataCount();

  // A bent mesh's output is read through maps drawn from it once; false draws the mesh itself
  // every frame (the same pixels, kept to compare the two).
  bool DrawBentThroughMaps = true;
  // A faded head drawn without the mask work where no ramp fades; false masks all of it (the
  // same pixels, kept to compare the two).
  bool SplitFadedHeads = true;

  // Editor state read by the editor view.
  TQMT_WarpMaterial Editor_GridMaterial, Editor_ScreenMaterial;
  bool Editor_AdditionalPoint_AdjustPositionMode = false;
  bool Editor_ContentUpdateRequested = false;
  TQMT_WarpEditorEditingMode Editor_Mode = weemDododizeWarp;
  bool Editor_InTexMode = false;
  bool EditedOld_Editor_InTexMode = false;
  TQMT_WarpBezierPoint* FMouseOver_WarpPoint = nullptr;
  TQMT_WarpBezierPoint* FEdited_WarpPoint = nullptr;
  TQMT_WarpPointSelectionType FMouseOver_WarpPointType = wptPosition, FEdited_WarpPointType = wptPosition;
  TD3DXVector3 FMouseOffsetVector;
  QPoint FEdited_MousePos, FEdited_MousePosOld;
  int32_t EditedOld_Msg = 0;
  bool EditedOld_LButtonDown = false, EditedOld_RButtonDown = false;

 private:
  TQMT_D3D_Renderer* Renderer() const;
  // The manager's Rendering lock for the caller's scope (true without a manager).
  TRenderingLock LockRendering() const;
  void SetView(float& Field, float Value);
  void ComputeMatrices(TQMT_MeshDataForCommandManager& D, bool FullStateRender);
  void ReleaseRecord(TQMT_MeshDataForCommandManager* D);
  bool RebuildMesh(TQMT_MeshDataForCommandManager& D, int32_t HeadID, bool FullStateRender, bool& Unchanged);
  bool LoadLocked(const QString& SourceFileName, bool ContentOnly);
  bool WriteFile(const QString& Name);
  HRESULT RenderOutput(TQMT_D3D12_Renderer_CommandManager* CmdManager, TQMT_MeshDataForCommandManager& D,
                       int32_t HeadID, float FreezeScreenFactor, float BlackScreenFactor);
  HRESULT RenderEditor(TQMT_D3D12_Renderer_CommandManager* CmdManager, TQMT_MeshDataForCommandManager& D,
                       int32_t HeadID);

  TQMT_WarpConfiguration_Manager* FAssigned_Manager = nullptr;
  QString FFileName;
  bool FIsDirty = false;
  TQMT_WarpType FWarpType = wtWarp;
  TFileTypeDescr FEnding;
  int32_t FGridResolutionX = 50, FGridResolutionY = 50;
  TQMT_MeshCalcType FWarpCalcType = mctConstantWeighted;
  bool FUseDepthBuffer = false;
  std::unique_ptr<TQMT_WarpBezierScreen> FWarpBezierScreen;
  // Keyed case-insensitively by the lower-cased view key.
  std::map<QString, std::unique_ptr<TQMT_MeshDataForCommandManager>> FWarpRenderMeshes;
  std::recursive_mutex FWarpRenderMeshes_CS;
  // The view found last, so an unchanged view's frame builds no key (under FWarpRenderMeshes_CS).
  struct {
    const void* CmdManager = nullptr;
    int32_t HeadID = 0;
    bool FullStateRender = false;
    TQMT_MeshDataForCommandManager* Data = nullptr;
  } FLastMesh;
  PQMT_MeshDataForCommandManager FEdited_WarpMeshData = nullptr;
  TQMT_WarpBezierPoint* FSelected_WarpPoint = nullptr;
  float FEditorView_Zoom = 1, FEditorView_PanX = 0, FEditorView_PanY = 0;
  float FWarpView_Zoom = 1, FWarpView_Stretch = 0, FWarpView_PanX = 0, FWarpView_PanY = 0;
  float FWarpView_KeyStoneX = 0, FWarpView_KeyStoneY = 0, FWarpView_KeyStoneZ = 0;
  bool FPreview_WarpView = true, FPreview_EditorView = true;
};
