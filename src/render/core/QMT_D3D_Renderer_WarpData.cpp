/*
 * Empties and releases the render record that one view of a warp or soft-edge screen keeps.
 * Initialize assigns fresh empty objects to the resource fields, while Finalize, run by the
 * destructor, lets them go one by one in reverse field order. Both walk the list from Textures(),
 * so a new texture field needs an entry there or, like the warp map, a line of its own in both
 * methods.
 */
#include "render/core/QMT_D3D_Renderer_WarpData.h"

TQMT_MeshDataForCommandManager::TQMT_MeshDataForCommandManager() = default;

TQMT_MeshDataForCommandManager::~TQMT_MeshDataForCommandManager() { Finalize(); }

std::array<TQMT_Renderer_Texture*, 13> TQMT_MeshDataForCommandManager::Textures() {
  return {&Editor_Anfasser_Texture_Rund,        &Editor_Anfasser_Texture_TopLeft,
          &Editor_Anfasser_Texture_TopRight,    &Editor_Anfasser_Texture_BottomRight,
          &Editor_Anfasser_Texture_BottomLeft,  &Editor_Anfasser_Texture_Kreuz1,
          &Editor_Anfasser_Texture_Kreuz2,      &Editor_Anfasser_Texture_Ancor_Top,
          &Editor_Anfasser_Texture_Ancor_Bottom, &Editor_Anfasser_Texture_Ancor_Left,
          &Editor_Anfasser_Texture_Ancor_Right, &Editor_RenderTarget_Texture,
          &Editor_ContentTexture};
}

void TQMT_MeshDataForCommandManager::Initialize() {
  mFullStateRender = NeedsPrepare = NeedsUpdateState = false;
  // The ranges belong to the record: a reset gives their slots back instead of dropping them.
  DescriptorHeap_CPU_SRV.reset();
  DescriptorHeap_GPU_SRV.reset();
  // The index goes back to 0 together with the range it counts in, so it can't point into a range
  // that was given back.
  DescriptorHeap_GPU_SRV_Index = 0;
  RenderTargetStateBlock.reset();
  MeshFromBezierScreen.reset();
  MeshFromBezierScreenIsPlane = RampsFromPicture = false;
  MeshBlockNumIndexes = MeshAroundNumIndexes = MeshAroundPlaneNumIndexes = 0;
  VertexBufferFromMesh = TQMT_Renderer_VertexBuffer();
  IndexBufferFromMesh = TQMT_Renderer_IndexBuffer();
  IndexBufferFromMesh_Lines = TQMT_Renderer_IndexBuffer();
  MeshFromBezierScreenNumLineIndexes = 0;
  Vertexbuffer_SourceRect = TQMT_Renderer_VertexBuffer();
  VertexBufferFromMeshTriangleList_Warp.clear();
  VertexBufferFromMeshTriangleList_SoftedgeMask.clear();
  IndexBufferFromMeshList.clear();
  // The two editor textures that have a surface are in this list as well; the warp map is not and
  // follows separately.
  for (TQMT_Renderer_Texture* t : Textures()) *t = TQMT_Renderer_Texture();
  Editor_RenderTarget_Surface = TQMT_Renderer_Surface();
  Editor_ContentSurface = TQMT_Renderer_Surface();
  WarpMap_Texture = TQMT_Renderer_Texture();
  WarpMap_Surface = TQMT_Renderer_Surface();
  WarpMapCurrent = false;
  VertexBuffer_Array.reset();
}

void TQMT_MeshDataForCommandManager::Finalize() {
  // Cleared before the map itself goes, so the record doesn't call a released map current.
  WarpMapCurrent = false;
  WarpMap_Surface.SetToNil();
  WarpMap_Texture.SetToNil(true);
  Editor_ContentSurface.SetToNil();
  Editor_ContentTexture.SetToNil(true);
  Editor_RenderTarget_Surface.SetToNil();
  const std::array<TQMT_Renderer_Texture*, 13> textures = Textures();
  // The editor surfaces are already nil at this point, so no texture in the list is released ahead
  // of them.
  for (auto it = textures.rbegin(); it != textures.rend(); ++it) (*it)->SetToNil(true);
  VertexBuffer_Array.reset();
  Vertexbuffer_SourceRect.SetToNil();
  IndexBufferFromMeshList = {};
  IndexBufferFromMesh.SetToNil();
  IndexBufferFromMesh_Lines.SetToNil();
  MeshFromBezierScreenNumLineIndexes = 0;
  VertexBufferFromMeshTriangleList_SoftedgeMask = {};
  VertexBufferFromMeshTriangleList_Warp = {};
  VertexBufferFromMesh.SetToNil();
  MeshFromBezierScreen.reset();
  RenderTargetStateBlock.reset();
  DescriptorHeap_GPU_SRV.reset();
  DescriptorHeap_CPU_SRV.reset();
}

void ClearBezierScreenRenderData(TQMT_MeshDataForCommandManager& Data) { Data.Initialize(); }
