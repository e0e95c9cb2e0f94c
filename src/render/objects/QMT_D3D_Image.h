#pragma once
// The one renderable object of the visual engine: each object address's drawer owns one. Its
// object device hands it value records; the renderer's loader thread loads what they name.

#include "render/core/QMT_D3D_Object.h"
#include "render/core/QMT_D3D_Renderer_Input.h"
#include "render/core/QMT_D3D_Renderer_Samplers.h"
#include "render/foundation/ORV_Renderer_DLSS_Manager.h"
#include "render/foundation/QMT_D3D_Renderer_Buffers.h"
#include "render/foundation/QMT_D3D_Renderer_CommandManager.h"
#include "render/foundation/QMT_D3D_Renderer_DescriptorHeapManager.h"
#include "render/foundation/QMT_D3D_Renderer_ResourceManager.h"
#include "render/foundation/QMT_D3D_Renderer_Textures.h"
#include "render/foundation/QMT_Renderer_Types_ImageValues.h"
#include "render/foundation/QMT_Renderer_Types_Vertex.h"
#include "render/objects/QMT_D3D_Image_Engine.h"

#include <QSize>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class TQMT_Object_Drawer;
class TQMT_SurfaceFont;
class IQMT_VideoOnTexture_Player;
struct IQMT_D3D12_ShaderTechnique_UserObject;
struct TQMT_D3D12_Shader_Technique_Settings;
struct TQMT_D3D_ShaderPasses_RTs_DB_Array;

// ---- the picture mesh

struct TQMT_Image_Triangle {
  TQMT_3DMesh_Vertex_NTB V[3];
};
static_assert(sizeof(TQMT_Image_Triangle) == 228);

// Alternative coordinate sets of one triangle; also addressed as one run of 75 floats.
struct TQMT_Image_VertexTriangleData {
  float ReferencePos[9];
  float Tex0Coords[6];
  float Tex1Coords[6];
  float BallCoordsXZ[6];
  float PipeCoordsXZ[6];
  float BallCoordsXYZ[9];
  float HalfBallCoordsXYZ[9];
  float QuaderCoordsXYZ[9];
  float QuadPipeCoordsXZ[6];
  float ImageCoordsXYZ[9];
  float* Sources() { return ReferencePos; }
  const float* Sources() const { return ReferencePos; }
};
static_assert(sizeof(TQMT_Image_VertexTriangleData) == 75 * 4);

// Pairs 0..2 the corners, 3 the triangle centre, 4 the quad centre.
struct TQMT_Image_VertexTriangleReferenceData {
  float RefCoords[6];
  float TriangleReferencePosCenter[2];
  float QuaderReferencePosCenter[2];
  const float* Pair(int32_t i) const { return RefCoords + 2 * i; }
};

// Naturally aligned: the coordinate sets are read through float references.
struct TQMT_Image_VertexTriangle_AdditionalInfos {
  bool IsVisible;
  float ZCompareValue;
  int32_t TriangleIndex;
  int32_t Tex1Index;
  TD3DXVector3 FaceNormalVector, FaceTangentVector, FaceBiTangentVector;
  int32_t NeighboringTrinagleIndexes[18];
  TQMT_Image_VertexTriangleData Data;
  TQMT_Image_VertexTriangleReferenceData RefData;
};

// One row of the appearance table: which coordinate set forms the positions.
struct TQMT_ImageAppearance {
  const char* Descr;
  int32_t Center;  // sampled pair: 0 the corner's own, 3 triangle centre, 4 quad centre
  TModifierType Group;
  // Positions: Sources[PosBase + PosStep * corner + PosComp[axis]]; -1 is the flat y.
  int32_t PosBase, PosStep, PosComp[3];
  // Modifier blends: target coordinate c of corner v reads Sources[ModOffsets[v] + ModIndex[c]].
  int32_t ModOffsets[3], ModIndex[3];
};
const TQMT_ImageAppearance& ImageAppearance(TModifierImageSource Source);

// What the load knows of the tile being built.
struct TQMT_ImageLoadContext {
  int32_t TileX = 0, TileY = 0;
  float SubQuadWidth = 0, SubQuadHeight = 0;
  float HalfBorderTexelX = 0, HalfBorderTexelY = 0;
  float SubQuadTexStepX = 0, SubQuadTexStepY = 0;
  int32_t TextureIndex = 0;
  float HalfWidth = 0, HalfHeight = 0;
  float WorldPerPixelX = 0, WorldPerPixelY = 0;
  float WorldOffsetX = 0, WorldOffsetY = 0;
  float ZImageScaleX = 1, ZImageScaleY = 1;
  TQMT_ImagePixels ZImage;
  int32_t TriangleIndex = 0;
};

// ---- modifiers, mask coordinates, lights

struct TQMT_DoCalcModifiers_DataSet {
  bool NeedsToCalculateThisTime = false;
  int32_t CoordCount = -1;
  bool bImageRotation = false;
  int32_t Q_Offset = 0;
  int32_t DataIndex = 0, TriangleListIndex = 0;
  int32_t TriangleListIndexes[3] = {};
  int32_t DataIndexes[3] = {};
  bool ManipulatedCoord[4] = {};
  int32_t UsedWidth = 0, UsedHeight = 0, UsedWidthP1 = 0, UsedHeightP1 = 0, UsedWidthM1 = 0, UsedHeightM1 = 0;
  float UsedWidthCenter = 0, UsedHeightCenter = 0, UsedWidthHeightFactor = 0;
  TModifierImageTarget ModifierTarget = mitPosX;
  TModifierImageSource ModifierSourcePos = misVertexPos;
  TQMT_ImageAddressing ModifierImageAddressing[3] = {iaClamp, iaClamp, iaClamp};
  int32_t ColorIndex = 2;
  bool ModifierObjectLoaded = false, ModifierObjectLoaded_Last = false;
  TQMT_ImagePixels SourceBitmap_Last, SourceBitmap;
  float ImageEffectFactor = 0, ImageEffectOffset = 0;
  float ImageXPos = 0, ImageYPos = 0, ImageXScale = 1, ImageYScale = 1;
  float ImageRotation = 0, ImageRot_Cos = 1, ImageRot_Sin = 0;
};

struct TQMT_DoCalcMaskCoords_PerStage_DataSet {
  float ScaleX = 1, ScaleY = 1, PosX = 0, PosY = 0, PlainOffset = 0, Center = 0.5f, PivotOffset = 0.5f;
  float RotCos = 1, RotSin = 0;
};

enum TQMT_D3D_DuzevKind : int32_t { dkNone = 0, dkPoint = 1, dkSpot = 2, dkDirectional = 3 };

struct TQMT_D3D_DuzevData {
  int32_t _Type = dkNone;
  TD3DColorValue Diffuse, Specular, Ambient;
  TD3DXVector3 Position, Direction;
  float Range = 0, Falloff = 0, Attenuation0 = 0, Attenuation1 = 0, Attenuation2 = 0, Theta = 0, Phi = 0;
};

struct TQMT_D3D_Duzev {
  TQMT_D3D_DuzevData DuzevDataD3D;
  TD3DXMatrix DuzevWorldViewProjectionMatrix[6];
  TD3DXVector3 DuzevWorldUpVector[6];
  bool DuzevCastsShadows = false, ObjectCastsShadows = false, ObjectReceivesShadows = false;
  float ShaderDuzevVariable[20] = {};
  int32_t ShadowMapTexLevel = 15;
  bool HasShadowMap = false;  // the light's address holds a shadow-map texture
};

// The lights constant buffer: twelve entries of 992 bytes.
constexpr int32_t kLightsEntrySize = 992;
constexpr int32_t kLightsEntries = 12;
static_assert(kLightsEntrySize * kLightsEntries == 11904);

// The object draws' 22 root constants (also uploaded as a buffer of their own).
struct TQMT_Renderer_ConstantBuffer_Object_RootSig {
  int32_t iShaderPassNr = 0;
  int32_t iTexIndex_Image = -1, iTexIndex_RenderTarget_PassBefore = -1, iTexIndex_RenderTargetDepth_PassBefore = -1;
  int32_t iTexIndex_RenderTargetDepth_Slot0 = -1, iTexIndex_RenderTargetDepth_Slot1 = -1,
          iTexIndex_RenderTargetDepth_Slot2 = -1, iTexIndex_RenderTargetDepth_Slot3 = -1;
  int32_t iDXR_UAVIndex_Output = -1, iDXR_UAVIndex_Depth = -1, iDXR_UAVIndex_MV = -1;
  uint32_t iRenderFrameNr = 0;
  TD3DColorValue cObjColor;
  struct {
    float TopLeftX = 0, TopLeftY = 0, Width = 0, Height = 0, MinDepth = 0, MaxDepth = 1;
  } sViewport;
};
static_assert(sizeof(TQMT_Renderer_ConstantBuffer_Object_RootSig) == 88);

struct TQMT_Renderer_ConstantBuffer_Object_CameraData {
  TQMT_Value4 vWorldCameraPosition, vWorldCameraViewDirection, f2WorldCameraPlanes;
};
struct TQMT_Renderer_ConstantBuffer_TexCfg {
  TD3DXMatrix mTexture;
  float Position[2] = {0, 0}, Scale[2] = {1, 1};
  float Rotation = 0, AspectRatio = 1;
  int32_t iTexIndex = -1, iTexCoordSource = 0, iColorOp = 0, iAddressU = 0, iAddressV = 0;
  int32_t Unused[5] = {};
};
static_assert(sizeof(TQMT_Renderer_ConstantBuffer_TexCfg) == 128);
struct TQMT_Renderer_ConstantBuffer_ColorManager {
  float fBrightness_Master = 0, fBrightness_R = 0, fBrightness_G = 0, fBrightness_B = 0;
  float fContrast_Master = 0, fContrast_R = 0, fContrast_G = 0, fContrast_B = 0;
  float fContrastKnee_Master = 0, fContrastKnee_R = 0, fContrastKnee_G = 0, fContrastKnee_B = 0;
  float fInvertion_Master = 0, fInvertion_R = 0, fInvertion_G = 0, fInvertion_B = 0;
  float fGammaCorrectionFactor_Master = 0, fGammaCorrectionFactor_R = 0, fGammaCorrectionFactor_G = 0,
        fGammaCorrectionFactor_B = 0;
  float fEffectFactor_GB = 0, fEffectFactor_GR = 0, fEffectFactor_RB = 0;
};
struct TQMT_Renderer_ConstantBuffer_VideoRenderer {
  float fMasterBlendFactor = 0, fBlendFactor = 0, fOnePixelXFactor = 0, fOnePixelYFactor = 0, fUsedSizeXFactor = 0,
        fUsedSizeYFactor = 0;
  int32_t iWidthTex = 0, iHeightTex = 0, iWidthIn = 0, iHeightIn = 0, iMethod = 0, bFlipVertical = 0;
  int32_t Stereo3D_Method = 0, Stereo3D_IsLeftEye = 0;
  float Stereo3D_TexCoordFactor = 0, Stereo3D_TexCoordOffset = 0;
};
// What object shaders read beside the matrices: camera, texture stages, material, fog, sizes,
// texture indices and the shader variables. Its order is shared with the shader files.
struct TQMT_Renderer_ConstantBuffer_Object_Enhanced {
  TQMT_Renderer_ConstantBuffer_Object_Matrixes sMatrixes_Additional;
  TQMT_Renderer_ConstantBuffer_Object_CameraData sCameraData, sCameraData_Additional;
  TQMT_Renderer_ConstantBuffer_TexCfg sTexCfg[10];
  TQMT_Value4 bCurvilinearProjection, bSpecular, bFogRange, v2Tex0UsagePixels, v2Tex0UsageFactor,
      v2Tex0UsagePerPixelFactor, v2Tex0ScalingFactor;
  TD3DColorValue cAmbientColor, cDiffuseColor, cSpecularColor;
  TQMT_Value4 fSpecularPower;
  int32_t iFogType = 0;
  float fFogStart = 0, fFogEnd = 0, fFogDensity = 0;
  TD3DColorValue cFogColor;
  float fShaderRendertarget_AspectRatio = 1, fShaderRendertarget_Height = 0, fShaderRendertarget_Width = 0,
        fViewport_AspectRatio = 1, fViewport_Height = 0, fViewport_Width = 0, fViewport_Y = 0, fViewport_X = 0,
        LiveClockPositionS_Cos = 1, LiveClockPositionS_Sin = 0, LiveClockPositionS_ZeroToOne = 0,
        LiveClockPositionS = 0;
  int32_t iNumLights = 0, iNumMaterials = 0, iNumShaderMasks = 0, iTexIndex_Mask1 = -1, iTexIndex_Mask2 = -1,
          iTexIndex_Depth_Image = -1, iTexIndex_Depth_Mask1 = -1, iTexIndex_Depth_Mask2 = -1;
  int32_t iTexIndex_SRT[36], iUAVIndex_SRT[36];
  TQMT_Value4 SV[50];
  TQMT_Renderer_ConstantBuffer_ColorManager sColorManager;
  TQMT_Renderer_ConstantBuffer_VideoRenderer sVideoRenderer;
  TQMT_Renderer_ConstantBuffer_Object_Enhanced() {
    for (int32_t& i : iTexIndex_SRT) i = -1;
    for (int32_t& i : iUAVIndex_SRT) i = -1;
  }
};
static_assert(sizeof(TQMT_Renderer_ConstantBuffer_Object_Enhanced) == 3948);
static_assert(offsetof(TQMT_Renderer_ConstantBuffer_Object_Enhanced, cAmbientColor) % 16 == 0);
static_assert(offsetof(TQMT_Renderer_ConstantBuffer_Object_Enhanced, SV) % 16 == 0);

// The pipeline state of an object draw in Direct3D 12 numbers (blend factors 1 zero .. 19,
// operations 1 add .. 5 max, fill 2 wireframe / 3 solid, topology 1 point / 3 triangle,
// comparisons 1 never .. 8 always).
struct TQMT_ObjectPipelineState {
  bool FrontCounterClockwise = false, AlphaToCoverageEnable = false, IndependentBlendEnable = false;
  bool BlendEnable = false, LogicOpEnable = false;
  uint32_t RenderTargetWriteMask = 15;
  uint32_t SrcBlend = 2, DestBlend = 1, SrcBlendAlpha = 2, DestBlendAlpha = 1, BlendOp = 1, BlendOpAlpha = 1;
  uint32_t FillMode = 3, PrimitiveTopologyType = 3;
  bool MultisampleEnable = false, AntialiasedLineEnable = false;
  bool DepthEnable = false;
  uint32_t DepthWriteMask = 0, DepthFunc = 4;
};
TQMT_ObjectPipelineState ObjectPipelineState(const TQMT_SetParametersStatus& S, bool MultisamplingUsed);
using TQMT_ObjectSamplerDesc = D3D12_SAMPLER_DESC;
struct D3D12_GRAPHICS_PIPELINE_STATE_DESC;
// Writes the state into the graphics description a technique builds its 3D passes from.
void ApplyObjectPipelineState(const TQMT_ObjectPipelineState& P, D3D12_GRAPHICS_PIPELINE_STATE_DESC& G);
// The sampler of texture stage Stage (0..9).
TQMT_ObjectSamplerDesc ObjectSamplerDesc(const TQMT_SetParametersStatus& S, const TLumaVISO_MaskConfiguration& M,
                                         int32_t Stage);
struct TQMT_ObjectMaterial {
  TD3DColorValue Diffuse, Ambient, Specular, Emissive;
  float Power = 0;
  bool bSpecular = false;
};
TQMT_ObjectMaterial ObjectMaterial(const TLumaVISO_ObjectDeviceStatus& S);
// A shader mask's scale for its aspect ratio, kept within the 1:1 factors.
TD3DXVector2 ShaderMaskScale(float AspectRatio, float Mask1To1FaktorX, float Mask1To1FaktorY);
// Fog is used when the object names a fog device (0..299).
bool ObjectUsesFog(const TQMT_SetParametersStatus& S);
// The fog values of a draw from the fog device the status names; iFogType 0 without one.
void FillObjectFog(TQMT_Renderer_ConstantBuffer_Object_Enhanced& E, const TQMT_SetParametersStatus& S);
// Texture stage Stage (0..9) from the status and its mask-coordinate device: position, scale,
// rotation, colour op, address modes and the coordinate source. LevelMatrix (levels 0..2) is the
// level's own texture matrix; without it the matrix is made from the values and Fit.
void FillTexStage(TQMT_Renderer_ConstantBuffer_TexCfg& C, const TLumaVISO_ObjectDeviceStatus& S, int32_t Stage,
                  const TD3DXVector2& Fit, const TD3DXMatrix* LevelMatrix);
// An object's curvilinear-projection value: 1 on, 2 off, otherwise the global setting.
bool CurvilinearProjectionOn(uint8_t Value);
struct TQMT_ObjectDrawer_PerHeadDrawData;
// The head's motion-vector matrices, advanced once per frame (the first draw starts without motion).
void UpdateMotionVectorMatrices(TQMT_ObjectDrawer_PerHeadDrawData& Head, int64_t RenderFrameNr, const TD3DXMatrix& World,
                                bool ToTarget, bool FirstDraw, TD3DXMatrix& Current, TD3DXMatrix& Previous);

// Head 0's finished frame read back at Width x Height and saved as FileName; false when the
// read-back or the writing failed.
bool SaveFrameAsPicture(TQMT_D3D_Renderer& Renderer, int32_t Width, int32_t Height, const QString& FileName);

// ---- the object

class TQMT_D3D_Image : public TQMT_D3D_Object {
 public:
  TQMT_D3D_Image(TQMT_Object_Keeper* AAssigned_Keeper, TQMT_D3D_Renderer* AAssigned_Renderer, int32_t _Address);
  ~TQMT_D3D_Image() override;

  // The object a drawer keeps at its address (Drawer may be nullptr: address -1).
  static TQMT_D3D_Image* CreateForObjectDrawer(TQMT_D3D_Renderer* Renderer, TQMT_Object_Drawer* Drawer);

  // ---- values and the load decision
  // Stores the next values; asks for a load when they differ from the assigned ones.
  void SetNext_Values(const TQMT_D3D_ImageValues& Value);
  TQMT_D3D_ImageValues Next_Values();
  TQMT_D3D_ImageValues Assigned_Values();
  void SetAssigned_Values(const TQMT_D3D_ImageValues& Value);
  const TQMT_D3D_ImageValues* Used_Values() const { return &FAssigned_Values; }
  void Assign_Nil() override;
  // The load reports into no statistics record any more (its owner goes or changes).
  void ResetStatisticPointers();
  bool Can_UpdateObject(bool CheckWithinLoader) override;
  bool NeedsToLoadObject() override;
  bool Check_NeedsToReCreateRTsOfBackbufferSize();
  bool Force_UpdateObject(int64_t aLoadTimeStamp, bool BruteForceUpdate, bool ForceObjectDeviceUpdate) override;
  bool AnyImageReloaded(const TQMT_D3D_ImageValues& aValues, bool ResetReloadedState);
  bool ForceNeedsToCalcTextureCoords(int32_t TexLevel);
  bool IsTextureThereForTexLevel(int32_t TexLevel) const;
  // The loader thread's load of the next values; true when the object is loaded.
  bool LoadObject() override;
  void UnloadObject(bool ForcedUnload) override;
  // ---- Preparing and drawing
  // Brings the object up to date for this frame's draws; the loader's call (after a load) runs
  // serially. True when the object may be drawn.
  bool PrepareDrawing(bool AllowMultithreading = false, bool IsCalledFromLoaderThread = true);
  void ResetPrepareDrawing() { FPreparedForDrawing = false; }
  void ResetStatus() {}
  // Records and submits this object's draw for the renderer's current head and eye.
  void Draw() override;
  QString SurfaceFont_TextData();
  void SetSurfaceFont_TextData(const QString& Value);
  float Used_ImageWorldAspectRatio() const { return FUsed_ImageWorldAspectRatio; }
  IQMT_Renderer_3DModel* Model_3D() const { return F3DModel_Object.get(); }
  void SetModel_3D(std::unique_ptr<IQMT_Renderer_3DModel> Model) { F3DModel_Object = std::move(Model); }
  void SetAV_LoopAndPlaylist_Player(IQMT_AV_LoopAndPlaylist_Player* Player) { FAV_LoopAndPlaylist_Player = Player; }

  // ---- the object's own GPU working set
  // Queues, descriptor ranges and constant-buffer rings for a load; negative when a step failed.
  HRESULT D3D12_Initialize();
  // Gives every descriptor, queue and buffer back; the wrappers stay for the next load.
  void D3D12_Release();
  void D3D12_Finalize();

  // ---- textures and geometry
  // Edge to a power of two within the maximum; true when the texture must be (re)created.
  bool PrepareSquareTextureDesc(D3D12_RESOURCE_DESC& Desc, int32_t& Edge, int32_t MipCountWanted,
                                int32_t MipCountUsed, DXGI_FORMAT Format, bool IsRenderTarget) const;
  bool CreateObjectTexture(const QString& DebugName, TQMT_Renderer_Texture& Texture, const D3D12_RESOURCE_DESC& Desc,
                           uint16_t MipLevels);
  // Sizes the triangle lists for Width x Height sub-quads (two triangles each) in one picture.
  void SetupTriangleGrid(int32_t ImageWidth, int32_t ImageHeight, int32_t SubQuadsX, int32_t SubQuadsY);
  void BuildSubQuadTriangles(TQMT_ImageLoadContext& C, int32_t a, int32_t b);
  void FindNeighbouringTriangles();
  static int32_t CompareTrianglesYX(const TQMT_Image_VertexTriangle_AdditionalInfos& A,
                                    const TQMT_Image_VertexTriangle_AdditionalInfos& B);

  // ---- per-frame CPU work (the drawer's object status is read)
  void CalcMaskCoords();
  void PrepareModifierData();
  void CalcNormalVectors();
  void PrepareLights(bool LeaveEmpty);
  int32_t UpdateShaderDuzevMatrixes(const TD3DXMatrix& World);
  // Brightness sample of modifier slot Slot at a reference pair.
  float SampleModifierImage(int32_t Slot, float x, float y) const;

  // ---- fields (public for the loaders, the drawing and the tests)
  TQMT_Object_Drawer* FAssigned_ObjectDrawer = nullptr;
  TD3DXMatrix& TexMatrix(int32_t Level);
  TD3DXMatrix FTexMatrix_NoDrawer[3];
  TLumaVISO_CompleteObjectDeviceStatus* FObjectStatus = nullptr;  // without a drawer: a test's
  TLumaVISO_CompleteObjectDeviceStatus* ObjectStatus() const;
  TLumaVISOObjectLayoutType FLayoutType = lvltImage;

  std::vector<TQMT_DoCalcModifiers_DataSet> FDoCalcModifiers_DataSet;
  bool FUpdated_Target[9] = {}, FNeedsToUpdateTarget[9] = {}, FIsModificatedTarget[9] = {},
       FIsActuallyManipulatedTarget[9] = {};
  bool FNeedsToCalcTextureCoords[3] = {};
  bool FInvertNormals = false, FActuallyAllowMultithreading = true, FDoClearing = false, FDoDrawing = false;
  TQMT_DoCalcMaskCoords_PerStage_DataSet FDoCalcMaskCoords_PerStage_DataSet[3];
  std::atomic<int32_t> FRenderHelperCurrentIndex{-1}, FRenderHelperCurrentIndexX1{-1},
      FRenderHelperCurrentIndexY1{-1}, FRenderHelperCurrentIndexY2{-1};

  int32_t FUsed_NumMipMaps[3] = {};
  float FUsed_AspectRatio[3] = {};
  float FUsed_ImageWorldAspectRatio = 0;
  float FMask1To1FaktorX = 1, FMask1To1FaktorY = 1;
  int32_t FImage_Width = 0, FImage_Height = 0;
  int32_t FImage_TexturesCount = 0;
  int32_t FImage_NumTrianglesX = 0, FImage_NumTrianglesY = 0;
  int32_t Fimage_TriangleListCount = 0, FImage_VertexListCount = 0;

  std::vector<TQMT_Image_Triangle> FObjectTriangleList_CPU, FObjectTriangleList_GPU;
  std::vector<TQMT_Image_VertexTriangle_AdditionalInfos> FObjectTriangleList_AdditionalInfos;
  std::vector<TQMT_Image_VertexTriangle_AdditionalInfos*> FObjectTriangleList_SortedDrawingIndexes,
      FObjectTriangleList_YXSortedIndexes;

  bool FRenderStateBlock_Modified = false, FVertexData_Modified = false, FNormals_Modified = false,
       FCameraOrView_Modified = false, FLights_Modified = false, FPreparedForDrawing = false;

  TQMT_D3D_Duzev FDuzev[8];
  int32_t FLights_Count = 0;
  int32_t FUsed_DrawnTexStages = 0;
  bool FHasActiveTechnique = false;  // the lights buffer is written only for a bound technique
  int32_t FEnhanced_iNumLights = 0;
  bool FLightsBufferModified = false, FEnhancedBufferModified = false;
  std::vector<uint8_t> FD3D12Obj_ConstantBuffer_Lights = std::vector<uint8_t>(kLightsEntrySize * kLightsEntries);
  // The CPU copies of the records a draw uploads (the lights record above is filled by the lights).
  TQMT_Renderer_ConstantBuffer_Object_RootSig FD3D12Obj_ConstantBuffer_inRootSig;
  TQMT_Renderer_ConstantBuffer_Object_Matrixes FD3D12Obj_ConstantBuffer_Matrixes;
  TQMT_Renderer_ConstantBuffer_Object_Enhanced FD3D12Obj_ConstantBuffer_Enhanced;

  std::unique_ptr<TQMT_D3D12_Renderer_CommandManager> FD3D12Obj_CommandManager_Graphics, FD3D12Obj_CommandManager_Copy;
  std::unique_ptr<TQMT_Renderer_D3D12_DescriptorHeapSlave> FD3D12Obj_DescriptorHeap_CPU_RTV_RTs,
      FD3D12Obj_DescriptorHeap_CPU_DSV, FD3D12Obj_DescriptorHeap_CPU_SRV_UAV_VertexIndex,
      FD3D12Obj_DescriptorHeap_CPU_CBV_SRV_UAV, FD3D12Obj_DescriptorHeap_CPU_SAMPLER,
      FD3D12Obj_DescriptorHeap_GPU_CBV_SRV_UAV, FD3D12Obj_DescriptorHeap_GPU_CBV_SRV_UAV_DXR_Global,
      FD3D12Obj_DescriptorHeap_GPU_CBV_SRV_UAV_Compute, FD3D12Obj_DescriptorHeap_GPU_CBV_SRV_UAV_MipmapGenerator,
      FD3D12Obj_DescriptorHeap_GPU_SAMPLER;
  ID3D12DescriptorHeap* FD3D12Obj_DescriptorHeaps_GPU[2] = {};
  TQMT_Renderer_ConstantBuffer_GPU FD3D12Obj_ConstantBuffer_inRootSig_GPU, FD3D12Obj_ConstantBuffer_Matrixes_GPU,
      FD3D12Obj_ConstantBuffer_Enhanced_GPU, FD3D12Obj_ConstantBuffer_Lights_GPU;
  TQMT_Renderer_VertexBuffer FD3D12Obj_Buffer_Materials_GPU;
  D3D12_RECT FD3D12Obj_ScissorRect{};
  int32_t FObjectDescriptorCount_CBV_SRV_UAV_Base = 0, FObjectDescriptorCount_CPU_CBV_SRV_UAV = 0;
  int32_t FD3D12Obj_NumRTsUAVs = 0;  // of the bound technique's settings

  // Picture tiles and the triangle list of a load.
  std::vector<TQMT_Renderer_Texture> FImage_Textures[2];
  D3D12_RESOURCE_DESC FImage_SurfaceDesc;
  int32_t FImage_TextureSizeX = 0, FImage_TextureSizeY = 0, FImage_TextureUsedSizeX = 0, FImage_TextureUsedSizeY = 0;
  int32_t FImage_NumTexturesX = 0, FImage_NumTexturesY = 0, FImage_NumSubQuadersPerTexture = 0;
  int64_t FImage_ModelVertexListSize = 0;
  int32_t FObjectTextureCountTotal_Created = 0;
  TD3DXVector2 FvTex0ScalingFactor{1, 1}, FvTex0UsagePixels, FvTex0UsageFactor{1, 1}, FvTex0UsagePerPixelFactor{1, 1};
  TQMT_Renderer_VertexIndexRenderData FObjectTriangleListVertexBuffer;
  TQMT_Renderer_Texture FMaskTexture[2][3];  // eye, level 1..2
  TQMT_Renderer_Surface FImageOrMaskTextureRTSurface[2][3];
  D3D12_RESOURCE_DESC FMaskTextureDesc[3];
  RECT FMaskTextureRect[3] = {};
  int64_t FTimeLoadingFinishedEnd = 0, FLoadingTimeTotal = 0;

  TQMT_D3D_ImageValues FNext_Values;
  TQMT_D3D_ImageValues FAssigned_Values;
  // Under FValues_CS: a load runs with the next values it took with its ID; they were handed
  // again meanwhile.
  bool FLoadingTakenValues = false, FLoadingValuesHandedAgain = false;
  QSize FUsedRendertargetSize_OfBackbuffer;
  int32_t FShaderRendertargetCount = 0;
  bool FUsedTextureForTexLevel[3] = {};
  int32_t FShaderMaskTexturesCount = 0;

  // Loading: render targets and caches
  // Companions of each render-target level, per eye: multisampled twin, motion-blur texture and
  // its surface, depth buffer.
  TQMT_Renderer_Surface FImageOrMaskTextureRTSurfaceMultiSampled[2][3];
  TQMT_Renderer_Texture FImageOrMaskTextureRTMotionBlurTexture[2][3];
  TQMT_Renderer_Surface FImageOrMaskTextureRTMotionBlurSurface[2][3];
  TQMT_Renderer_DepthStencilSurface FImageOrMaskTextureRTDepthBuffer[2][3];
  TQMT_Renderer_SurfaceDesc FImageOrMaskTextureRTSurfaceDesc[3];
  DXGI_FORMAT FImageOrMaskTextureRTMotionBlurFormat[3] = {}, FImageOrMaskTextureRTDepthBufferFormat[3] = {};
  std::vector<TQMT_Renderer_Texture> FShaderMask_Texture;
  std::vector<D3D12_RESOURCE_DESC> FShaderMask_SurfaceDesc;
  std::vector<bool> FShaderMask_Surface_Cleared;
  int32_t FiNumShaderMasks = 0;
  std::unique_ptr<TQMT_DLSS_TexLevelData> FDLSS_Instance_TexLevel[2][3];
  // Shader render targets of the active technique.
  const TQMT_D3D12_Shader_Technique_Settings* FD3D12Obj_ShaderTechniqueSettings = nullptr;
  std::vector<TQMT_Renderer_Texture> FShaderRendertarget_Texture;
  std::vector<TQMT_Renderer_Surface> FShaderRendertarget_Surface, FShaderRendertarget_SurfaceMultisampled;
  std::vector<std::unique_ptr<TQMT_Renderer_DepthStencilSurface>> FShaderRendertarget_Depthbuffer;
  D3D12_RESOURCE_DESC FShaderRendertarget_SurfaceDesc{};
  float FShaderRendertarget_AspectRatio = 1;
  int32_t FShaderRendertarget_NumBasicDBs = 0;
  int32_t FShaderRendertarget_SourceIndexSlot_DB[2] = {-1, -1};
  int32_t FShaderRendertarget_Index[36], FiTexIndex_SRT[36], FiUAVIndex_SRT[36];
  // The video-on-texture player of the object's source (the loop/playlist player is below).
  IQMT_VideoOnTexture_Player* FVideoOnTexture_Player = nullptr;
  // Hands a texture (nullptr: audio only) to the player kind the source needs.
  void AttachVideoPlayer(TQMT_Renderer_Texture* UsedTexture, bool DontStretchToTextureExtents,
                         TQMT_Renderer_Texture* RightEye = nullptr);
  void StopVideoOnTexturePlayer();
  void StopLoopAndPlaylistPlayer();
  // The model's animation pass: its technique handle and the technique it was bound to.
  std::unique_ptr<IQMT_D3D12_ShaderTechnique_UserObject> FD3D12Obj_ShaderTechnique_Compute;
  // The object's own drawing technique, for an effect file of its own, and the pass settings its
  // binding found; without one the object draws with the renderer's shared default handle.
  std::unique_ptr<IQMT_D3D12_ShaderTechnique_UserObject> FD3D12Obj_ShaderTechnique_Graphics_Own;
  std::unique_ptr<TQMT_D3D12_Shader_Technique_Settings> FD3D12Obj_ShaderTechniqueSettings_Own;
  void D3D12_InitializeGraphicsTechnique();
  QString FD3D12Obj_ComputeTechniqueName;
  // The text renderer of a text object (one reference held).
  TQMT_SurfaceFont* FQMTFont = nullptr;
  // The size shader render targets want; true when it differs from the one they have.
  bool ShaderRendertarget_CalcSurfaceDesc(D3D12_RESOURCE_DESC* Dest) const;
  // Depth buffers of the technique's passes; also sets the basic count and the slot indexes.
  int32_t ShaderRendertarget_DepthBufferCount();
  int32_t GetNumRTsUAVs() const;
  void CreateShaderRendertargets();
  // Text of a text object into its font: source text, LAN hand-over, tags, alignment.
  void AssignSurfaceFontText();
  // The object's text drawn by its text renderer into the bound pass (markup colours times
  // rc's colour), scrolled by its clock when it has one; true when it drew.
  bool DrawObjectText(TQMT_D3D12_Renderer_CommandManager* m, const TQMT_Renderer_ConstantBuffer_Object_RootSig& rc);
  // The factor from the font's line heights to object units by the text scaling setting: N
  // lines fill the object's height (1), or with 0 (auto) the whole text fits the object's box
  // (world aspect ratio x 1). 1 for other objects.
  float SurfaceFontTextScale();
  // The world matrix the object is drawn with: the device's, with a text's scale applied first.
  TD3DXMatrix DrawnWorldMatrix();
  void ReleaseRenderTargetCompanions(int32_t Eye, int32_t Level);
  // The unload's three releases of targets, in its order: shader masks, the levels' render
  // targets with their companions, the shader render targets.
  void ReleaseShaderMasks();
  void ReleaseLoadedRenderTargets();
  void ReleaseShaderRenderTargets();

  // Preparing and drawing
  struct TRenderingContentDataSet_CameraAndView {
    bool mIsRenderingContentToRenderTarget = false;
    float mIsRenderingContentViewportRatio = 0, mIsRenderingContentViewportZoomFactorX = 1,
          mIsRenderingContentViewportZoomFactorY = 1;
    int32_t mTargetWidth = 0, mTargetHeigth = 0;
    bool operator==(const TRenderingContentDataSet_CameraAndView&) const = default;
  };
  TRenderingContentDataSet_CameraAndView FUsed_IsRenderingContentDataSet_CameraAndView,
      FOld_IsRenderingContentDataSet_CameraAndView;
  TD3DColorValue FRendertargetClearColor;
  TQMT_Renderer_Texture* FUsedTextureForTexLevelPtr[3] = {};
  bool FUsed_Stereo3DEyeBoolIndexForTexLevel[3] = {};
  IQMT_D3D12_ShaderTechnique_UserObject* FD3D12Obj_ShaderTechnique_Graphics = nullptr;
  IQMT_D3D12_ShaderTechnique_UserObject* FD3D12Obj_ShaderTechnique_Active = nullptr;
  TQMT_ObjectPipelineState FD3D12Obj_PipelineState;
  TQMT_ObjectSamplerDesc FD3D12Obj_SamplerDesc_Active[10];
  int32_t FSamplersMade = 0;  // sampler descriptions taken over since the load
  TQMT_ObjectMaterial FMaterial;
  bool FFogUsed = false;
  TD3DXMatrix FMotionVector_WorldViewProj, FMotionVector_WorldViewProjPrev;
  int32_t FVertexBufferUploads = 0;  // uploads of the triangle list since the load
  int32_t FDrawCallsLastDraw = 0;    // draw calls of the last pass loop
  // The targets of the current shader pass, worked out from the pass's slot numbers.
  struct TPassSet {
    TQMT_Renderer_Texture* RTTexture[8] = {};
    TQMT_Renderer_Surface* RTSurface[8] = {};
    TQMT_Renderer_Texture* UAVTexture[34] = {};
    TQMT_Renderer_Surface* UAVSurface[34] = {};
    TQMT_Renderer_DepthStencilSurface* Depth = nullptr;
    // Shader render-target index, or the negative slot for the final and the level targets.
    int32_t RTIndex[8] = {-1, -1, -1, -1, -1, -1, -1, -1}, RTIndexPrev[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
    int32_t DBIndex = -1, DBIndexPrev = -1;
  };
  TPassSet FPassSet;
  // The draw's final target, its depth buffer and its motion-vector target, for the passes.
  TQMT_Renderer_Surface* FPass_FinalSurface = nullptr;
  TQMT_Renderer_Texture* FPass_FinalTexture = nullptr;
  TQMT_Renderer_DepthStencilSurface* FPass_FinalDepth = nullptr;
  TQMT_Renderer_Surface* FPass_MotionVectorSurface = nullptr;
  TQMT_Renderer_Texture* FPass_MotionVectorTexture = nullptr;
  TQMT_D3D12_Renderer_CommandManager* FPass_CommandManager = nullptr;
  bool FPass_FinalClears = false;  // a destination object's target: bound through the clearing form
  // Passes of the active technique (1 without settings of its own).
  int32_t ShaderPassCount() const;
  bool ShaderPassDrawsGeometry(int32_t P) const;
  // False for passes this draw leaves out: shadow maps (never rendered here) and motion-vector
  // passes without the draw's motion-vector target.
  bool ShaderPassRuns(int32_t P) const;
  // The root constants that tell pass P where the previous pass's colour and depth results are.
  void SetPassBeforeIndices(int32_t P);
  // The targets and formats of every pass, worked out without binding, for the technique to
  // build its pipelines for. 0 when every pass found its targets.
  HRESULT Calc_ShaderPassesRendertargets(TQMT_D3D_ShaderPasses_RTs_DB_Array& Passes);
  // After pass P: the shader render targets it lists for later passes become shader resources.
  void SetPassTargetsToShaderResources(TQMT_D3D12_Renderer_CommandManager* m, int32_t P);
  // Works out (and with Bind binds) the targets of pass P: 0 ready, 1 nothing to do for this
  // pass, negative a reported failure.
  HRESULT Check_SetCurrentPass_RTs_UAVs(int32_t P, bool Bind);
  // At the object's first draw of a frame and eye: its own render targets get their clear
  // colour, are cleared or resolved, and accumulate motion blur. False when their antialiasing
  // no longer fits the global setting (a reload is requested; the draw ends).
  bool PrepareOwnRenderTargets(TQMT_D3D12_Renderer_CommandManager* m);
  // Blends the level's new content into its motion-blur texture with weight 1 - BlurFactor.
  HRESULT AccumulateMotionBlur(TQMT_D3D12_Renderer_CommandManager* m, int32_t Eye, int32_t Level, float BlurFactor);
  // Regenerates the small mips of the level textures of this draw that were drawn into or
  // cleared in this frame (render targets made with per-mip views only).
  void GenerateRenderTargetMipmaps(TQMT_D3D12_Renderer_CommandManager* m);

 private:
  // The draw's target: the head's picture, or a destination object's render target.
  struct TDrawTarget {
    TQMT_Renderer_Surface* Surface = nullptr;
    TQMT_Renderer_DepthStencilSurface* Depth = nullptr;
  };
  TQMT_D3D_Image* ImageOfAddress(int32_t Address) const;
  TLumaVISO_CompleteObjectDeviceStatus* ObjectStatusOfAddress(int32_t Address) const;
  bool ChooseFinalTarget(TDrawTarget& T);
  void ChooseTexLevelTextures();
  void RecordPasses(TQMT_D3D12_Renderer_CommandManager* m, const TDrawTarget& T, bool ToTarget);
  // Pipeline state, material, samplers, fog and motion vectors of this draw.
  void PrepareDrawState(bool ToTarget, bool FirstDraw);
  // The pipeline state and the shader render-target formats into the active technique's base
  // description, before its usage begins.
  void HandPipelineStateToTechnique();
  // Fills the matrices, enhanced and root records of this draw and uploads them with the lights;
  // false when a ring cannot take them.
  bool PrepareConstantBuffers(const D3D12_VIEWPORT& Viewport);
  // Binds the three uploaded buffers as root parameters 1 to 3 of the pass.
  void SetConstantBufferViews(TQMT_D3D12_Renderer_CommandManager* m);
  bool Calc_Has_AssignedData(const TQMT_D3D_ImageValues& V) const;
  void RunPool(const std::function<void()>& Worker, int32_t Items);
  void DoCalcModifiers(int32_t Slot);
  void CalcXYZPositions(int32_t Slot, const TLumaVISO_ModifierDeviceStatus& S, const TQMT_ImagePixels& Pixels);
  void RestoreTargetComponent(TObjectTarget t);
  void DoCalcMaskCoords(int32_t Level);
  void DoCalcNormalVectors(float s, bool Flat, bool FlatLights);
  void WriteLightsEntry(int32_t i);
  std::vector<TQMT_Renderer_D3D12_DescriptorHeapSlave*> DescriptorRanges() const;
  void CreateGPUWrappers();
  struct TLoad;
  bool LoadPicture(TLoad& L);
  void FillTiles(TLoad& L);
  void LoadMaskLevel(TLoad& L, int32_t Level);
  void CreateRenderTargetCompanions(int32_t Eye, int32_t Level);
  void LoadShaderMasks(TLoad& L);
  void LoadUpscaling();
  bool LoadSurfaceFont(TLoad& L);
  int32_t Internal_Load3DModel(TLoad& L);
  void UsedAspectRatios();
  void SmoothCorner(const TQMT_Image_VertexTriangle_AdditionalInfos& Info, int32_t Corner, TQMT_3DMesh_Vertex_NTB& Out) const;

  std::unique_ptr<IQMT_Renderer_3DModel> F3DModel_Object;
  // Pose passes still to run: a change is written into both vertex buffers, one a frame.
  int32_t F3DModel_Object_AnimationChanged = 0;
  // The model's pose pass of this frame: poses uploaded, vertices written on the GPU.
  void Run3DModelPosePass(uint32_t TimeToWaitFor, bool FromLoader);
  IQMT_AV_LoopAndPlaylist_Player* FAV_LoopAndPlaylist_Player = nullptr;
  std::recursive_mutex FSurfaceFont_TextData_CS;
  QString FSurfaceFont_TextData;
  bool FSurfaceFont_TextData_RequestedAsNETClient = false;
  // The automatic text scale and the text it was measured for (the text data lock held).
  float FSurfaceFont_AutoScale = 1;
  QString FSurfaceFont_AutoScaleText;
  bool FSurfaceFont_AutoScaleValid = false;
};

// Tiles of a picture overlap by this many pixels (more for block-compressed pictures).
int32_t ImageTileBorderPixels(DXGI_FORMAT PictureFormat);
// The tile edge doubled until the grid holds about 10000 tiles at most.
int32_t ImageTileSquare(int32_t ContentWidth, int32_t ContentHeight, int32_t Square);

// Level 0's render-target size: the back buffer's width at the world aspect ratio, raised to the
// back buffer's height (default size of the back buffer), the project's default size, the back
// buffer's size, or the manual size.
QSize ImageRenderTargetSize(const TQMT_D3D_ImageValues& V, QSize Backbuffer, float WorldAspectRatio,
                            bool DefaultOfBackbuffer, QSize DefaultSize);

// The animation technique of a model: skinned or node-animated, with or without tangents.
QString Model3DComputeTechniqueName(bool Skinned, bool Tangents);

// The 105 characters a text renderer always builds besides the object's text.
const QString& SurfaceFontFixedCharacters();
QString SurfaceFontGlyphText(const QString& Text, bool CharactersOnly);
// The object's text: its source file's lines (not on a LAN client, not from a network path), else
// the fixed text.
QString SurfaceFontSourceText(const TQMT_D3D_ImageValues& V, bool IsLANClient);
// The text scaling setting as a factor on the letters (laid out one line height tall): N > 0
// fits N lines into the object's height of 1; 0 fits a text of TextWidth x TextHeight line
// heights into BoxWidth x 1 (a box width of 0 counts as 1, an empty extent as one line).
float SurfaceFontScaleFor(int32_t ScalingType, float BoxWidth, float TextWidth, float TextHeight);
// The scroll position in seconds of the text at Address: its slave "AS" + address on the show's
// live clock; false while it has none.
bool SurfaceFontAutoscrollPosition(int32_t Address, double& PositionS);
// Drops the object's reference to its text renderer.
void ReleaseSurfaceFont(TQMT_SurfaceFont*& Font);
// DLSS is in force for a level: project-controlled antialiasing in a DLSS mode and the level asks for it.
bool ImageDLSSInForce(const TQMT_D3D_Renderer* Renderer, int32_t AntiAliasingType);

// The comparisons that decide whether new values need a reload.
bool ImageValues_SameAs(const TQMT_D3D_ImageValues& A, const TQMT_D3D_ImageValues& B);
bool ImageValues_SameTexLevelAs(const TQMT_D3D_ImageValues& A, const TQMT_D3D_ImageValues& B, int32_t L);
bool ShaderMasks_SameAs(const std::vector<TQMT_ShaderMaskData>& A, const std::vector<TQMT_ShaderMaskData>& B);
bool ImageValues_SameMediaAs(const TQMT_D3D_ImageValues& A, const TQMT_D3D_ImageValues& B);
