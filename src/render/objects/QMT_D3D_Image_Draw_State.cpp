// What one draw takes from the object status: the pipeline state in Direct3D 12 numbers, the
// sampler of each texture stage, the material, the fitted scale of a shader mask, whether fog is
// used and the per-head motion-vector matrices.
#include "render/objects/QMT_D3D_Image.h"

#include "render/core/QMT_D3D_Renderer.h"
#include "render/objects/QMT_D3D_Image_Engine.h"
#include "render/objects/QMT_Object_Drawer.h"
#include "render/shaders/QMT_D3D12_Shader_UserObject.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace {

// The index is clamped into the table, so an unknown option number yields the first or last entry
// instead of a read past the end. For kComparison, -1 gives 1 (NEVER) and 12 gives 6 (NOT_EQUAL).
template <size_t N>
uint32_t Entry(const uint32_t (&Table)[N], int32_t Index) {
  return Table[size_t(std::clamp<int32_t>(Index, 0, int32_t(N) - 1))];
}

// The program's option numbers (the index) to Direct3D 12 values.
constexpr uint32_t kComparison[] = {1, 8, 2, 5, 4, 7, 3, 6};  // NEVER ALWAYS LESS GREATER LESS_EQUAL GREATER_EQUAL EQUAL NOT_EQUAL
// D3D12_BLEND has no values 12 and 13, so the table is not simply index plus one: option 10 gives
// 11, but option 11 gives 14.
constexpr uint32_t kBlendFactor[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 14, 15, 16, 17, 18, 19};
constexpr uint32_t kBlendOp[] = {1, 2, 3, 4, 5};
// Bit values are red 1, green 2, blue 4 and alpha 8. Option 0 writes all four channels (15),
// option 1 the colour without alpha (7).
constexpr uint32_t kWriteMask[] = {15, 7, 13, 11, 14, 3, 5, 9, 6, 10, 12, 1, 2, 4, 8};
// Three runs of nine in the same order: plain filters, then their minimum form (plus 0x100), then
// their maximum form (plus 0x180). Option 8 is anisotropic (0x55), so 17 and 26 are its minimum
// and maximum forms.
constexpr uint32_t kFilter[] = {0x00,  0x01,  0x04,  0x05,  0x10,  0x11,  0x14,  0x15,  0x55,
                                0x100, 0x101, 0x104, 0x105, 0x110, 0x111, 0x114, 0x115, 0x155,
                                0x180, 0x181, 0x184, 0x185, 0x190, 0x191, 0x194, 0x195, 0x1D5};
constexpr uint32_t kAddress[] = {1, 2, 3, 4, 5};  // WRAP MIRROR CLAMP BORDER MIRROR_ONCE

constexpr uint32_t kFillWireframe = 2, kFillSolid = 3, kTopologyPoint = 1, kTopologyTriangle = 3;
constexpr double kDegToRad = 0.017453292519943295;

// A shader-side bool is a 32-bit value in which non-zero means true; -1 sets every bit. Only the
// first component is written.
TQMT_Value4 Flag(bool B) {
  TQMT_Value4 v;
  v.Bool0 = B ? -1 : 0;
  return v;
}

// Used for the drawer's own scene and for the scene of a connected object, so both camera blocks
// have the same layout: near plane in x, far plane in y, unused components 0.
TQMT_Renderer_ConstantBuffer_Object_CameraData CameraData(const TLumaVISO_CompleteSceneDeviceStatus& Scene) {
  const TCameraCompleteStatus& cam = Scene.S.Camera;
  TQMT_Renderer_ConstantBuffer_Object_CameraData d;
  d.vWorldCameraPosition =
      TQMT_Value4(cam.Camera_PositionVector.x, cam.Camera_PositionVector.y, cam.Camera_PositionVector.z, 0);
  d.vWorldCameraViewDirection =
      TQMT_Value4(cam.Camera_DirectionVector.x, cam.Camera_DirectionVector.y, cam.Camera_DirectionVector.z, 0);
  d.f2WorldCameraPlanes = TQMT_Value4(Scene.S.FadeParametersStatus.NearPlane, Scene.S.FadeParametersStatus.FarPlane, 0, 0);
  return d;
}

// Device numbers run from 0 to 299; -1 and 300 are both refused. It says nothing about whether a
// device exists there, so callers still test the returned pointer for null.
bool IsAddress(int32_t Nr) { return Nr >= 0 && Nr < 300; }

}  // namespace

// Translates the option numbers of the status without touching the device or the object. Fields
// not assigned on a path, such as the line settings in solid mode, keep the defaults of
// TQMT_ObjectPipelineState.
TQMT_ObjectPipelineState ObjectPipelineState(const TQMT_SetParametersStatus& S, bool MultisamplingUsed) {
  TQMT_ObjectPipelineState p;
  p.FrontCounterClockwise = S.FrontCounterClockwise;
  p.AlphaToCoverageEnable = S.BS_AlphaToCoverage;
  p.IndependentBlendEnable = S.BS_IndependantBlend;
  p.BlendEnable = S.BS_RT_BlendEnable;
  // The device allows no logic operation beside blending.
  p.LogicOpEnable = S.BS_RT_LogicOpEnable && !S.BS_RT_BlendEnable && !S.BS_IndependantBlend;
  p.RenderTargetWriteMask = Entry(kWriteMask, S.BS_RT_WriteMask);
  p.SrcBlend = Entry(kBlendFactor, S.BS_RT_BlendSourceFunc_RGB);
  p.DestBlend = Entry(kBlendFactor, S.BS_RT_BlendDestFunc_RGB);
  p.SrcBlendAlpha = Entry(kBlendFactor, S.BS_RT_BlendSourceFunc_Alpha);
  p.DestBlendAlpha = Entry(kBlendFactor, S.BS_RT_BlendDestFunc_Alpha);
  p.BlendOp = Entry(kBlendOp, S.BS_RT_BlendOp_RGB);
  p.BlendOpAlpha = Entry(kBlendOp, S.BS_RT_BlendOp_Alpha);
  // Only the smooth wireframe asks for antialiased lines. In Direct3D 12 MultisampleEnable merely
  // chooses the line antialiasing method, so the other modes leave it alone even when the target
  // is multisampled.
  switch (S.DrawFillMode) {
    case dfmWireframeSmooth:
      p.FillMode = kFillWireframe, p.MultisampleEnable = MultisamplingUsed, p.AntialiasedLineEnable = true;
      break;
    case dfmWireframe: p.FillMode = kFillWireframe; break;
    case dfmPoint: p.FillMode = kFillWireframe, p.PrimitiveTopologyType = kTopologyPoint; break;
    case dfmSolid:
    default: p.FillMode = kFillSolid; break;
  }
  // Everything except point mode is drawn as triangles, including a fill mode that fell into the
  // default case above. The type must agree with the topology set on the command list.
  if (S.DrawFillMode != dfmPoint) p.PrimitiveTopologyType = kTopologyTriangle;
  p.DepthEnable = S.DepthTestEnabled;
  // Depth is written only when the test is on and the buffer is not read-only. Test on with
  // ZBufferReadOnly gives 0: the object is hidden by nearer ones but hides nothing drawn after it.
  p.DepthWriteMask = S.DepthTestEnabled && !S.ZBufferReadOnly ? 1 : 0;
  // With the test off the option is not looked up and the default comparison stays.
  p.DepthFunc = S.DepthTestEnabled ? Entry(kComparison, S.DepthFunc) : p.DepthFunc;
  return p;
}

// Overwrites just the fields an object status controls; shaders, root signature and target formats
// in G stay as they were. Only render target 0 is filled, which Direct3D 12 applies to all targets
// while IndependentBlendEnable is off.
void ApplyObjectPipelineState(const TQMT_ObjectPipelineState& P, D3D12_GRAPHICS_PIPELINE_STATE_DESC& G) {
  G.RasterizerState.FrontCounterClockwise = P.FrontCounterClockwise;
  G.BlendState.AlphaToCoverageEnable = P.AlphaToCoverageEnable;
  G.BlendState.IndependentBlendEnable = P.IndependentBlendEnable;
  D3D12_RENDER_TARGET_BLEND_DESC& b = G.BlendState.RenderTarget[0];
  b.BlendEnable = P.BlendEnable;
  b.SrcBlend = P.SrcBlend, b.DestBlend = P.DestBlend, b.BlendOp = P.BlendOp;
  b.SrcBlendAlpha = P.SrcBlendAlpha, b.DestBlendAlpha = P.DestBlendAlpha, b.BlendOpAlpha = P.BlendOpAlpha;
  b.RenderTargetWriteMask = uint8_t(P.RenderTargetWriteMask & 0xF);
  b.LogicOpEnable = P.LogicOpEnable;
  G.RasterizerState.FillMode = P.FillMode;
  G.RasterizerState.MultisampleEnable = P.MultisampleEnable;
  G.RasterizerState.AntialiasedLineEnable = P.AntialiasedLineEnable;
  G.PrimitiveTopologyType = P.PrimitiveTopologyType;
  // The description's own blend and depth states hold, not the backend's shortcuts.
  G.BlendMode = bmOpaque;
  // Not the same field as DepthStencilState.DepthEnable below: this one is the backend's shortcut
  // and stays off even for a depth-tested object.
  G.DepthEnable = false;
  G.DepthStencilState.DepthEnable = P.DepthEnable;
  G.DepthStencilState.DepthWriteMask = P.DepthWriteMask;
  G.DepthStencilState.DepthFunc = P.DepthFunc;
}

// The result depends on the status and mask settings alone, so PrepareDrawState can compare it
// with the previous description and skip making an unchanged sampler. A field added here must also
// take part in that comparison.
TQMT_ObjectSamplerDesc ObjectSamplerDesc(const TQMT_SetParametersStatus& S, const TLumaVISO_MaskConfiguration& M,
                                         int32_t Stage) {
  const int32_t i = std::clamp(Stage, 0, 9);
  TQMT_ObjectSamplerDesc d;
  d.Filter = Entry(kFilter, S.TexFilter[i]);
  d.AddressU = Entry(kAddress, S.TexAddressU[i]);
  d.AddressV = Entry(kAddress, S.TexAddressV[i]);
  d.AddressW = 3;  // clamp
  // Direct3D 12 accepts a bias from -16 to 15.99 only.
  d.MipLODBias = std::clamp(M.MipLODBias, -16.0f, 15.99f);
  // The lower limit has to come before the cast: -1 converted directly would become 4294967295.
  d.MaxAnisotropy = uint32_t(std::max(S.MaxAnisotropy[i], 0));
  d.ComparisonFunc = Entry(kComparison, S.TexComparisonFunc[i]);
  const float border[4] = {M.BorderColor.r, M.BorderColor.g, M.BorderColor.b, M.BorderColor.a};
  for (int32_t k = 0; k < 4; ++k) d.BorderColor[k] = std::clamp(border[k], 0.0f, 1.0f);
  // Both limits at 0 mean that no range was set, and the else branch opens the full chain.
  // Otherwise MaxLOD is never below MinLOD: 2 and 1 become 2 and 2, while -3 and -1 become 0 and
  // 0, which leaves the largest level only.
  if (M.MaxLOD > 0 || M.MinLOD < M.MaxLOD) {
    d.MinLOD = std::clamp(M.MinLOD, 0.0f, FLT_MAX);
    d.MaxLOD = std::clamp(M.MaxLOD, d.MinLOD, FLT_MAX);
  } else {
    d.MinLOD = 0, d.MaxLOD = FLT_MAX;  // the full chain
  }
  return d;
}

// The ambient colour comes from ObjectColor, the other colours from the fade parameters. A
// negative specular power is raised to 0.
TQMT_ObjectMaterial ObjectMaterial(const TLumaVISO_ObjectDeviceStatus& S) {
  const TLumaVISO_FadeParametersStatus& f = S.FadeParametersStatus;
  TQMT_ObjectMaterial m;
  m.Diffuse = f.DiffuseColor;
  m.Ambient = S.ObjectColor;
  m.Specular = f.SpecularColor;
  m.Emissive = f.EmissiveColor;
  m.Power = std::max(f.SpecularPower, 0.0f);
  // Highlights are switched off only when the power and all three colour channels are exactly 0;
  // alpha is not looked at. Power 0 with a red of 0.2 still counts as specular.
  m.bSpecular = !(m.Power == 0 && m.Specular.r == 0 && m.Specular.g == 0 && m.Specular.b == 0);
  return m;
}

// Gives the mask its aspect ratio with the shorter side at 1, then shrinks both sides by the same
// factor until each fits its limit. With limits 1 and 1, ratio 2 goes from (2, 1) to (1, 0.5), and
// ratio 0.5 from (1, 2) to (0.5, 1).
TD3DXVector2 ShaderMaskScale(float AspectRatio, float Mask1To1FaktorX, float Mask1To1FaktorY) {
  // A ratio of zero or less would divide by zero or mirror the mask, so it counts as square.
  const float a = AspectRatio > 0 ? AspectRatio : 1;
  TD3DXVector2 s = a <= 1 ? TD3DXVector2{1, 1 / a} : TD3DXVector2{a, 1};
  // The new pair is built completely before it is assigned, so the division still uses the old
  // s.x. Splitting this into two assignments would have to keep that value.
  if (s.x > Mask1To1FaktorX && s.x > 0) s = {Mask1To1FaktorX, s.y * Mask1To1FaktorX / s.x};
  if (s.y > Mask1To1FaktorY && s.y > 0) s = {s.x * Mask1To1FaktorY / s.y, Mask1To1FaktorY};
  return s;
}

// True for a number in range, even if no fog device answers there; FillObjectFog handles that
// case.
bool ObjectUsesFog(const TQMT_SetParametersStatus& S) { return IsAddress(S.UsedFogDevice_Nr); }

// Without a fog device only the type is set to 0. The colour, distances and density keep the
// values of an earlier draw, so a shader has to test iFogType before using them.
void FillObjectFog(TQMT_Renderer_ConstantBuffer_Object_Enhanced& E, const TQMT_SetParametersStatus& S) {
  const TLumaVISO_FogDeviceStatus* fog =
      ObjectUsesFog(S) ? ImageObjectEngine().FogDeviceStatus(S.UsedFogDevice_Nr) : nullptr;
  if (fog == nullptr) {
    E.iFogType = 0;
    return;
  }
  // A device value outside the known types is brought to the nearest one, so the shader sees no
  // type it has no case for.
  E.iFogType = std::clamp<int32_t>(int32_t(fog->FogType), ftNone, ftLINEAR);
  E.cFogColor = fog->Color;
  E.fFogStart = fog->StartPos, E.fFogEnd = fog->EndPos, E.fFogDensity = fog->Density;
  E.bFogRange = Flag(fog->RangeFog);
}

// Fills the placement, matrix, address modes, colour operation and coordinate source of one stage.
// The texture index and aspect ratio are left to PrepareConstantBuffers, which knows the texture
// in use.
void FillTexStage(TQMT_Renderer_ConstantBuffer_TexCfg& C, const TLumaVISO_ObjectDeviceStatus& S, int32_t Stage,
                  const TD3DXVector2& Fit, const TD3DXMatrix* LevelMatrix) {
  const int32_t i = std::clamp(Stage, 0, 9);
  const TQMT_SetParametersStatus& sp = S.SetParametersStatus;
  const TLumaVISO_MaskConfiguration& mc = S.FadeParametersStatus.MaskConfig[i];
  const TLumaVISO_MaskCoordsDeviceStatus* dev =
      sp.UsedMaskCoords_Nr[i] >= 0 ? ImageObjectEngine().MaskCoordsDeviceStatus(sp.UsedMaskCoords_Nr[i]) : nullptr;
  C.Position[0] = mc.Position.x, C.Position[1] = mc.Position.y;
  C.Scale[0] = mc.Scaling.x, C.Scale[1] = mc.Scaling.y;
  C.Rotation = mc.Rotation;
  // A shared mask-coordinates device acts on top of the object's own placement: positions and
  // rotations add up, scales multiply. Own rotation 30 with 15 from the device gives 45; own scale
  // 2 with 0.5 gives 1.
  if (dev != nullptr) {
    C.Position[0] += dev->Pos.x, C.Position[1] += dev->Pos.y;
    C.Scale[0] *= dev->Scale.x, C.Scale[1] *= dev->Scale.y;
    C.Rotation += dev->Rotation;
  }
  // A matrix handed in is taken unchanged and Fit is then ignored. The position, scale and
  // rotation stored above do not flow into it.
  if (LevelMatrix != nullptr) {
    C.mTexture = *LevelMatrix;
  } else {
    // Rotation is in degrees and turns the other way in texture space: 90 gives an angle of about
    // -1.571, so a sine of -1 and a cosine near 0. Fit goes into the matrix only; C.Scale keeps
    // the unfitted scale.
    const double a = -(double(C.Rotation) * kDegToRad);
    C.mTexture = TextureTransformMatrix(float(std::sin(a)), float(std::cos(a)), C.Position[0], C.Position[1],
                                        Fit.x * C.Scale[0], Fit.y * C.Scale[1]);
  }
  C.iColorOp = sp.TexColorOp[i];
  C.iAddressU = sp.TexAddressU[i];
  C.iAddressV = sp.TexAddressV[i];
  // Options 2..4: camera-space normal, position, reflection vector.
  const int32_t op = sp.TexCoordOp[i];
  // Options 2, 3 and 4 become sources 1, 2 and 3; every other option becomes 0.
  C.iTexCoordSource = op >= 2 && op <= 4 ? op - 1 : 0;
}

// The object's value decides first: 1 forces the projection on, 2 forces it off, and any other
// number follows the engine's global setting.
bool CurvilinearProjectionOn(uint8_t Value) {
  if (Value == 1) return true;
  if (Value == 2) return false;
  return ImageObjectEngine().CurvilinearProjection();
}

// Moves current to previous at most once per head and frame. If frame 7 made matrix A, the first
// call in frame 8 gives previous A and current B, and later calls in frame 8 return the same pair.
// Without the frame check a second draw would set both to B and the motion would vanish. A
// negative stored number means never calculated.
void UpdateMotionVectorMatrices(TQMT_ObjectDrawer_PerHeadDrawData& Head, int64_t RenderFrameNr, const TD3DXMatrix& World,
                                bool ToTarget, bool FirstDraw, TD3DXMatrix& Current, TD3DXMatrix& Previous) {
  if (Head.MotionVectors_CalcedFor_RenderFrameNr < 0 || Head.MotionVectors_CalcedFor_RenderFrameNr != RenderFrameNr) {
    Head.MotionVectors_CalcedFor_RenderFrameNr = RenderFrameNr;
    const int32_t j = ToTarget ? 1 : 0;
    TD3DXMatrix wv, wvp;
    Matrix_Multiply(wv, Head.Actual_Camera_View_Matrix[j], World);
    Matrix_Multiply(wvp, Head.Actual_Camera_Projection_Matrix_Original[j], wv);
    // The old current matrix has to be saved before the next line replaces it. A first draw has no
    // earlier matrix, so both become equal and the object shows no motion.
    Head.MotionVectors_mWorldViewProjPrev = FirstDraw ? wvp : Head.MotionVectors_mWorldViewProj;
    Head.MotionVectors_mWorldViewProj = wvp;
  }
  Current = Head.MotionVectors_mWorldViewProj;
  Previous = Head.MotionVectors_mWorldViewProjPrev;
}

// Runs before PrepareConstantBuffers, which reads the material, the fog flag and the two
// motion-vector matrices set here.
void TQMT_D3D_Image::PrepareDrawState(bool ToTarget, bool FirstDraw) {
  TQMT_D3D_Renderer* r = FAssigned_Renderer;
  TLumaVISO_CompleteObjectDeviceStatus* status = ObjectStatus();
  const TLumaVISO_ObjectDeviceStatus& S = status->S;
  const TQMT_SetParametersStatus& sp = S.SetParametersStatus;
  FD3D12Obj_PipelineState = ObjectPipelineState(sp, r->GetD3D12_MSAA_Enabled_Used());
  // The technique receives the state only in the content stage; in other stages the state is still
  // kept in the member.
  if (r->FRenderStage == rsRenderContent) HandPipelineStateToTechnique();
  FMaterial = ObjectMaterial(S);
  FFogUsed = ObjectUsesFog(sp);
  // Samplers are made only when their description changes (and on the first draw): into the
  // stage's slot of the CPU range, then copied to the same slot of the shader-visible range.
  TQMT_Renderer_D3D12_DescriptorHeapSlave* cpu = FD3D12Obj_DescriptorHeap_CPU_SAMPLER.get();
  TQMT_Renderer_D3D12_DescriptorHeapSlave* gpu = FD3D12Obj_DescriptorHeap_GPU_SAMPLER.get();
  // One sampler slot per texture stage: stage i uses slot i in both ranges.
  for (int32_t i = 0; i < 10; ++i) {
    const TQMT_ObjectSamplerDesc d = ObjectSamplerDesc(sp, S.FadeParametersStatus.MaskConfig[i], i);
    // On a first draw the remembered description may match although the newly reserved slots hold
    // no sampler yet, so the comparison alone would not be enough.
    if (FirstDraw || !(d == FD3D12Obj_SamplerDesc_Active[i])) {
      FD3D12Obj_SamplerDesc_Active[i] = d;
      ++FSamplersMade;
      if (cpu && gpu && !cpu->IsNil() && !gpu->IsNil() && r->D3D12_CreateSampler(d, cpu->DescriptorHandle(i))) {
        const D3D12_CPU_DESCRIPTOR_HANDLE made = cpu->DescriptorHandle(i);
        gpu->CopyDescriptorHandle(uint32_t(i), &made, true);
      }
    }
  }
  // Without data for the current head, the motion-vector members keep their earlier values.
  if (TQMT_ObjectDrawer_PerHeadDrawData* head = FAssigned_ObjectDrawer->GetPerHeadData(r->FCurrentHead_Index))
    UpdateMotionVectorMatrices(*head, int64_t(r->RenderFrameNr.load()), DrawnWorldMatrix(), ToTarget, FirstDraw,
                               FMotionVector_WorldViewProj, FMotionVector_WorldViewProjPrev);
}

// Expects FD3D12Obj_PipelineState to be current, so PrepareDrawState sets that member first. The
// active technique may be the shared default handle, whose base description then carries the state
// of whichever object wrote it last.
void TQMT_D3D_Image::HandPipelineStateToTechnique() {
  IQMT_D3D12_ShaderTechnique_UserObject* t = FD3D12Obj_ShaderTechnique_Active;
  if (!t) return;
  // The handle is its own lock; other threads bind it and read its description.
  auto* handle = dynamic_cast<TQMT_D3D12_ShaderTechnique_UserObject*>(t);
  // Every way out after this point has to pass the Release at the end; an early return added in
  // between would leave the handle locked for the other threads.
  if (handle) handle->Acquire();
  if (TQMT_D3D12_Shader_StateDesc* d = t->BaseStateDesc()) ApplyObjectPipelineState(FD3D12Obj_PipelineState, d->Graphics);
  // Shader render targets belong to the object's own technique; the shared default handle keeps
  // its formats (its one pass draws into the final target).
  if (handle && t == FD3D12Obj_ShaderTechnique_Graphics) {
    // The setters change the handle only when the value differs.
    const TQMT_Renderer_D3D12_Resource* rt =
        FShaderRendertarget_Surface.empty() ? nullptr : FShaderRendertarget_Surface[0].Resource();
    // Format and sample count are read from the existing target, so the pipeline matches what is
    // really bound. Surface 0 stands for all shader targets.
    if (rt && rt->GPUResource) {
      handle->SetQuad2DPass_RTVFormat(rt->GPUResource_Desc.Format);
      handle->SetQuad2DPass_SampleDesc(rt->GPUResource_Desc.SampleDesc);
    }
    const TQMT_Renderer_DepthStencilSurface* db =
        FShaderRendertarget_Depthbuffer.empty() ? nullptr : FShaderRendertarget_Depthbuffer[0].get();
    // The depth format is handed over only when a depth buffer exists and holds a resource;
    // otherwise the technique keeps its present one.
    const TQMT_Renderer_D3D12_Resource* dr = db && !db->IsNil() ? db->DepthSurface.Resource() : nullptr;
    if (dr && dr->GPUResource) handle->SetQuad2DPass_DSVFormat(dr->GPUResource_Desc.Format);
  }
  if (handle) handle->Release();
}

// Motion vectors and constant buffers both take the world matrix from here. If one of them used
// the status matrix directly, the motion of a scaled text would not match its drawn position.
TD3DXMatrix TQMT_D3D_Image::DrawnWorldMatrix() {
  const TD3DXMatrix& w = ObjectStatus()->Actual_WorldMatrix;
  const float s = SurfaceFontTextScale();
  if (s == 1) return w;
  // A text's letters are laid out in line heights; its scaling brings them to object units.
  TD3DXMatrix out;
  return Matrix_Multiply(out, w, Matrix_Scaling(s, s, s));
}

// Fills the processor-side copies first and uploads them at the end. False means that at least one
// upload failed, so the buffers are not complete for this draw.
bool TQMT_D3D_Image::PrepareConstantBuffers(const D3D12_VIEWPORT& Viewport) {
  TLumaVISO_CompleteObjectDeviceStatus* status = ObjectStatus();
  const TQMT_SetParametersStatus& sp = status->S.SetParametersStatus;
  TQMT_Renderer_ConstantBuffer_Object_Matrixes& mx = FD3D12Obj_ConstantBuffer_Matrixes;
  UpdateConstantBuffer_Matrixes(mx, DrawnWorldMatrix(), status->Actual_ViewMatrix, status->Actual_ProjectionMatrix);
  // No head-mounted display here: the eye sits at the head.
  mx.mVREyeToHead = mx.mVREyeToHeadI = Matrix_Identity();
  // The negative width and positive height give the horizontal and vertical motion opposite signs:
  // a 1920 by 1080 viewport stores -1920, 1080 and 0.
  mx.fMotionVectorData[0] = -Viewport.Width, mx.fMotionVectorData[1] = Viewport.Height, mx.fMotionVectorData[2] = 0;
  mx.mMotionVectorWorldViewProj = FMotionVector_WorldViewProj;
  mx.mMotionVectorWorldViewProjPrev = FMotionVector_WorldViewProjPrev;

  TQMT_Renderer_ConstantBuffer_Object_Enhanced& e = FD3D12Obj_ConstantBuffer_Enhanced;
  // The object whose shader uses this scene lends its matrices and camera; else the drawer's own.
  IQMT_ImageObjectEngine& engine = ImageObjectEngine();
  const int32_t connected = sp.ConnectedShaderUsesScene_Nr;
  const TLumaVISO_CompleteObjectDeviceStatus* other = IsAddress(connected) ? engine.ObjectDeviceStatus(connected) : nullptr;
  if (other != nullptr) {
    UpdateConstantBuffer_Matrixes(e.sMatrixes_Additional, other->Actual_WorldMatrix, other->Actual_ViewMatrix,
                                  other->Actual_ProjectionMatrix);
    e.sMatrixes_Additional.mVREyeToHead = e.sMatrixes_Additional.mVREyeToHeadI = Matrix_Identity();
  } else {
    // Copies the finished block, so the eye and motion-vector fields of mx have to be set above
    // this line.
    e.sMatrixes_Additional = mx;
  }
  const TLumaVISO_CompleteSceneDeviceStatus* scene = FAssigned_ObjectDrawer->Used_Scene_Status;
  // With no scene status the camera block stays as the previous draw left it.
  if (scene != nullptr) e.sCameraData = CameraData(*scene);
  const TLumaVISO_CompleteSceneDeviceStatus* otherScene =
      IsAddress(connected) ? engine.ObjectDeviceSceneStatus(connected) : nullptr;
  if (otherScene != nullptr)
    e.sCameraData_Additional = CameraData(*otherScene);
  else if (scene != nullptr)
    e.sCameraData_Additional = e.sCameraData;
  // -1 stands for no texture, or one whose shader view has not been set.
  auto index = [](const TQMT_Renderer_Texture* T) { return T && T->SRVData.IsSet ? T->SRVData.SRVTexIndexCB : -1; };
  e.iTexIndex_Mask1 = index(FUsedTextureForTexLevelPtr[1]);
  e.iTexIndex_Mask2 = index(FUsedTextureForTexLevelPtr[2]);
  e.cAmbientColor = FMaterial.Ambient, e.cDiffuseColor = FMaterial.Diffuse, e.cSpecularColor = FMaterial.Specular;
  e.fSpecularPower = TQMT_Value4(FMaterial.Power, 0, 0, 0);
  e.bSpecular = Flag(FMaterial.bSpecular);
  e.bCurvilinearProjection = Flag(CurvilinearProjectionOn(FAssigned_Values.CurvilinearProjection));
  e.v2Tex0UsagePixels = TQMT_Value4(FvTex0UsagePixels.x, FvTex0UsagePixels.y, 0, 0);
  e.v2Tex0UsageFactor = TQMT_Value4(FvTex0UsageFactor.x, FvTex0UsageFactor.y, 0, 0);
  e.v2Tex0UsagePerPixelFactor = TQMT_Value4(FvTex0UsagePerPixelFactor.x, FvTex0UsagePerPixelFactor.y, 0, 0);
  e.v2Tex0ScalingFactor = TQMT_Value4(FvTex0ScalingFactor.x, FvTex0ScalingFactor.y, 0, 0);
  e.fShaderRendertarget_Width = float(FShaderRendertarget_SurfaceDesc.Width);
  e.fShaderRendertarget_Height = float(FShaderRendertarget_SurfaceDesc.Height);
  e.fShaderRendertarget_AspectRatio = FShaderRendertarget_AspectRatio;
  if (FFogUsed)
    FillObjectFog(e, sp);
  else
    e.iFogType = 0;
  // The first three stages use the object's own texture matrices, so the fit of (1, 1) passed
  // along has no effect.
  for (int32_t L = 0; L < 3; ++L) {
    TQMT_Renderer_ConstantBuffer_TexCfg& c = e.sTexCfg[L];
    FillTexStage(c, status->S, L, TD3DXVector2{1, 1}, &TexMatrix(L));
    c.iTexIndex = index(FUsedTextureForTexLevelPtr[L]);
    c.AspectRatio = FUsed_AspectRatio[L] > 0 ? FUsed_AspectRatio[L] : 1;
  }
  const std::vector<TQMT_ShaderMaskData>& masks = FAssigned_Values.ShaderMasks;
  // Stages 3 to 9 carry shader masks 0 to 6: stage 5 shows mask 2. Both mask lists may be shorter
  // than seven, hence the size tests; a missing mask gets index -1, aspect ratio 1 and no fitting.
  for (int32_t i = 3; i < 10; ++i) {
    const size_t m = size_t(i - 3);
    const TQMT_Renderer_Texture* t = m < FShaderMask_Texture.size() ? &FShaderMask_Texture[m] : nullptr;
    const int32_t texIndex = index(t);
    const float aspect = texIndex >= 0 && m < masks.size() && masks[m].ImageAspectRatio > 0 ? masks[m].ImageAspectRatio : 1;
    const TD3DXVector2 fit =
        texIndex >= 0 ? ShaderMaskScale(aspect, FMask1To1FaktorX, FMask1To1FaktorY) : TD3DXVector2{1, 1};
    TQMT_Renderer_ConstantBuffer_TexCfg& c = e.sTexCfg[i];
    FillTexStage(c, status->S, i, fit, nullptr);
    c.iTexIndex = texIndex;
    c.AspectRatio = aspect;
  }
  e.fViewport_X = Viewport.TopLeftX, e.fViewport_Y = Viewport.TopLeftY;
  e.fViewport_Width = Viewport.Width, e.fViewport_Height = Viewport.Height;
  // A viewport without height gives ratio 1 instead of a division by zero.
  e.fViewport_AspectRatio = Viewport.Height > 0 ? Viewport.Width / Viewport.Height : 1;
  e.iNumLights = FEnhanced_iNumLights;
  for (int32_t k = 0; k < 36; ++k) e.iTexIndex_SRT[k] = FiTexIndex_SRT[k], e.iUAVIndex_SRT[k] = FiUAVIndex_SRT[k];
  for (int32_t k = 0; k < 50; ++k) e.SV[k] = status->S.ShaderFadeParameterStatus.ShaderVariable[k];

  // Each draw takes the next entry of every ring: the GPU may still read the earlier ones.
  auto upload = [&](TQMT_Renderer_ConstantBuffer_GPU& Ring, const void* Data, int32_t Size) {
    return Ring.NumBuffers() > 0 && SUCCEEDED(Ring.UpdateData(Data, Size, true));
  };
  // The chain stops at the first failure, and the rings after it do not advance for this draw.
  const bool ok = upload(FD3D12Obj_ConstantBuffer_inRootSig_GPU, &FD3D12Obj_ConstantBuffer_inRootSig,
                         int32_t(sizeof(FD3D12Obj_ConstantBuffer_inRootSig))) &&
                  upload(FD3D12Obj_ConstantBuffer_Matrixes_GPU, &mx, int32_t(sizeof(mx))) &&
                  upload(FD3D12Obj_ConstantBuffer_Enhanced_GPU, &e, int32_t(sizeof(e))) &&
                  upload(FD3D12Obj_ConstantBuffer_Lights_GPU, FD3D12Obj_ConstantBuffer_Lights.data(),
                         int32_t(FD3D12Obj_ConstantBuffer_Lights.size()));
  if (!ok) RendererLog(FBasicObjectName + QStringLiteral(".Draw: the constant buffers could not be uploaded"));
  return ok;
}

// Has to follow PrepareConstantBuffers, because each upload moves a ring to its next entry and the
// views must point at the new one. The numbers are root parameters and have to agree with the
// object root signature; parameter 0 is not set here.
void TQMT_D3D_Image::SetConstantBufferViews(TQMT_D3D12_Renderer_CommandManager* m) {
  TQMT_D3D_Renderer* r = FAssigned_Renderer;
  r->D3D12_SetGraphicsRootConstantBufferView(m, 1, FD3D12Obj_ConstantBuffer_Matrixes_GPU);
  r->D3D12_SetGraphicsRootConstantBufferView(m, 2, FD3D12Obj_ConstantBuffer_Enhanced_GPU);
  r->D3D12_SetGraphicsRootConstantBufferView(m, 3, FD3D12Obj_ConstantBuffer_Lights_GPU);
}
