#pragma once
// The warp and soft-edge screens' records the renderer itself touches: a texture corner of a
// bezier screen, the warp mesh vertex, the warp techniques' root constants and the per-view
// render record, with the initialise and finalise every owner of a record runs.

#include "render/foundation/QMT_D3D_Renderer_Buffers.h"
#include "render/foundation/QMT_D3D_Renderer_CommandManager.h"
#include "render/foundation/QMT_D3D_Renderer_DescriptorHeapManager.h"
#include "render/foundation/QMT_D3D_Renderer_Textures.h"
#include "render/foundation/QMT_Renderer_Types_Math.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

struct TQMT_WarpBezierPoint;

struct D3DINDEXBUFFER_DESC {
  D3DFORMAT Format = 0;
  uint32_t _Type = 0;
  uint32_t Usage = 0;
  uint32_t Pool = 0;
  uint32_t Size = 0;
};

// One texture corner; the links make the texture ring of a bezier screen.
struct TQMT_WarpBezierTexPoint {
  TD3DXVector3 SourcePosition, DestPosition;
  TD3DXVector3 ControlVectorPrev, ControlVectorNext;
  bool ControlVectorPrevLengthFixed = false, ControlVectorNextLengthFixed = false;
  bool ControlVectorPrevLengthLinear = false, ControlVectorNextLengthLinear = false;
  float ControlVectorPrevLength = 0, ControlVectorNextLength = 0;
  TQMT_WarpBezierTexPoint* PrevPoint = nullptr;
  TQMT_WarpBezierTexPoint* NextPoint = nullptr;
  TQMT_WarpBezierPoint* AssignedWarpPoint = nullptr;
  TD3DXVector3 PaintVectorSource, MouseControlVectorDest, MouseControlVectorPrev, MouseControlVectorNext;
};
using PQMT_WarpBezierTexPoint = TQMT_WarpBezierTexPoint*;

enum TQMT_WarpTexCorner : int32_t { wtcTopLeft = 0, wtcTopRight, wtcBottomLeft, wtcBottomRight };
using TQMT_WarpBezierTexCorners = std::array<TQMT_WarpBezierTexPoint, 4>;

// One vertex of the warp mesh: the picture coordinate, the four soft-edge ramps and a second
// copy of the picture coordinate.
struct TQMT_D3D_Warp_Vertex {
  float x = 0, y = 0, z = 0;
  float tu = 0, tv = 0;
  float tu1 = 0, tv1 = 0, tu2 = 0, tv2 = 0, tu3 = 0, tv3 = 0, tu4 = 0, tv4 = 0;
  float tu5 = 0, tv5 = 0;
};
static_assert(sizeof(TQMT_D3D_Warp_Vertex) == 60);

// The soft-edge mask's own vertex (position and one texture coordinate).
struct TQMT_D3D_SoftedgeMask_Vertex {
  float x = 0, y = 0, z = 0;
  float tu = 0, tv = 0;
};

struct TQMT_Renderer_ConstantBuffer_SoftedgeWarpTexIndexes {
  int32_t iTexLevel_SE_Left = -1, iTexLevel_SE_Right = -1, iTexLevel_SE_Top = -1, iTexLevel_SE_Bottom = -1;
};

// Set as 38 root constants at parameter 0 before every warp or soft-edge draw.
struct TQMT_Renderer_ConstantBuffer_SoftedgeWarp {
  int32_t iTexLevel_BaseTexture = -1;
  int32_t iTexLevel_Infos = -1;
  int32_t iTexLevel_FreezeScreen = -1;
  int32_t bMode2D = 0;
  float fFreezeScreenFactor = 0;
  float fBlackScreenFactor = 0;
  float fDummy3 = 0, fDummy4 = 0;
  TQMT_Renderer_ConstantBuffer_SoftedgeWarpTexIndexes iTexLevels_SE;
  TD3DXMatrix mWorldViewProj;
  TD3DColorValue cColor;
  D3D12_VIEWPORT sViewport;
};
static_assert(sizeof(TQMT_Renderer_ConstantBuffer_SoftedgeWarp) == 152);

// The render data of one view (a head's output or an editor) of a warp or soft-edge screen.
// State blocks and bezier meshes have no Vulkan form: only their release matters here.
struct TQMT_MeshDataForCommandManager {
  TQMT_MeshDataForCommandManager();
  ~TQMT_MeshDataForCommandManager();
  TQMT_MeshDataForCommandManager(const TQMT_MeshDataForCommandManager&) = delete;
  TQMT_MeshDataForCommandManager& operator=(const TQMT_MeshDataForCommandManager&) = delete;

  // Back to the empty record; the screens also call it to reset their render data.
  void Initialize();
  // Releases everything the record holds, in the reverse order of the fields.
  void Finalize();

  bool mFullStateRender = false;
  bool NeedsPrepare = false;
  bool NeedsUpdateState = false;
  TD3DXMatrix matWorld, matWorldEditorOnly, matView, matProj, matProjEditorOnly;
  float PanX = 0, PanY = 0, PanX_zoomed = 0, PanY_zoomed = 0;
  D3D12_VIEWPORT ViewPort;
  TQMT_Renderer_ConstantBuffer_SoftedgeWarp ConstantbufferRootSig;
  std::unique_ptr<TQMT_Renderer_D3D12_DescriptorHeapSlave> DescriptorHeap_CPU_SRV, DescriptorHeap_GPU_SRV;
  int32_t DescriptorHeap_GPU_SRV_Index = 0;
  std::shared_ptr<void> RenderTargetStateBlock;
  uint32_t MeshFromBezierScreenNumVertexes = 0, MeshFromBezierScreenVertexbufferSize = 0;
  uint32_t MeshFromBezierScreenNumIndexex = 0, MeshFromBezierScreenIndexbufferSize = 0;
  // Every vertex lies in the plane of the mesh's corners: the six indices after the mesh's draw
  // its outline quad, the same pixels as the mesh.
  bool MeshFromBezierScreenIsPlane = false;
  // A mesh bent within a block: after the outline quad the block's cells, the strips around
  // them, the plane around the block as eight rectangles, the block's rectangle (6) and a band
  // inside its edge (24) over four vertices after the grid's, the outline less the band's inner
  // rectangle (24); whether the block's cells stay within its rectangle.
  uint32_t MeshBlockNumIndexes = 0, MeshAroundNumIndexes = 0, MeshAroundPlaneNumIndexes = 0;
  bool MeshBlockWithinRectangle = false;
  // Every vertex's soft-edge ramps (tu1 to tu4) are one affine function of its picture
  // coordinate: row vector (tu, tv, 1, 0) times PictureToRamps, so a masked head can take them
  // from its map.
  bool RampsFromPicture = false;
  TD3DXMatrix PictureToRamps;
  std::shared_ptr<void> MeshFromBezierScreen;
  TQMT_Renderer_VertexBuffer VertexBufferFromMesh;
  D3DVERTEXBUFFER_DESC VertexBufferFromMeshDesc;
  std::vector<TQMT_D3D_Warp_Vertex> VertexBufferFromMeshTriangleList_Warp;
  std::vector<TQMT_D3D_SoftedgeMask_Vertex> VertexBufferFromMeshTriangleList_SoftedgeMask;
  TQMT_Renderer_IndexBuffer IndexBufferFromMesh;
  // The editor's grid: each triangle's three edges as a line list (only editor records).
  TQMT_Renderer_IndexBuffer IndexBufferFromMesh_Lines;
  uint32_t MeshFromBezierScreenNumLineIndexes = 0;
  D3DINDEXBUFFER_DESC IndexBufferFromMeshDesc;
  std::vector<int32_t> IndexBufferFromMeshList;
  TQMT_Renderer_VertexBuffer Vertexbuffer_SourceRect;
  std::unique_ptr<TQMT_Renderer_VertexBufferArrayArray> VertexBuffer_Array;
  TD3DXVector3 Editor_Anfasser_Center;
  TQMT_Renderer_Texture Editor_Anfasser_Texture_Rund, Editor_Anfasser_Texture_TopLeft,
      Editor_Anfasser_Texture_TopRight, Editor_Anfasser_Texture_BottomRight, Editor_Anfasser_Texture_BottomLeft,
      Editor_Anfasser_Texture_Kreuz1, Editor_Anfasser_Texture_Kreuz2, Editor_Anfasser_Texture_Ancor_Top,
      Editor_Anfasser_Texture_Ancor_Bottom, Editor_Anfasser_Texture_Ancor_Left, Editor_Anfasser_Texture_Ancor_Right;
  TQMT_Renderer_Texture Editor_RenderTarget_Texture;
  TQMT_Renderer_Surface Editor_RenderTarget_Surface;
  TQMT_Renderer_Texture Editor_ContentTexture;
  TQMT_Renderer_Surface Editor_ContentSurface;
  // An output record's bent mesh drawn into the head's pixels once: the picture coordinate as a
  // float pair. Current until the mesh, its matrices or the head's size change.
  TQMT_Renderer_Texture WarpMap_Texture;
  TQMT_Renderer_Surface WarpMap_Surface;
  bool WarpMapCurrent = false;

  // The thirteen texture records in field order.
  std::array<TQMT_Renderer_Texture*, 13> Textures();
};
using PQMT_MeshDataForCommandManager = TQMT_MeshDataForCommandManager*;

// Sets up a newly allocated record: managed members empty, buffer and texture records nil.
void ClearBezierScreenRenderData(TQMT_MeshDataForCommandManager& Data);
