// Where the renderer's base effect files are, and the operator's chance to locate a missing one.
#include "render/core/QMT_D3D_Renderer.h"

#include "core/Globale_Definitionen_Setup.h"
#include "platform/HookSlot.h"
#include "core/ScopeExit.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace {
// Finds the base effect files and binds each global technique to its handle with a matching
// pipeline state. GlobalShaderTechniques_Init sets the three file names first, then walks the
// table of GlobalTechniques and passes its rows, except the back-buffer one, to
// BindGlobalTechnique. That method has FillGlobalTechniqueDesc translate the row into a state
// description, sets the root signature and starts the handle's Init. Binds that fail are kept in
// FGlobalTechniques_BindFailed under its own lock, where GlobalTechniqueCannotBecomeReady looks
// them up for code that would otherwise wait.
THookSlot<TQMT_RendererShaderFileMissingHook> g_FileMissing{"RendererShaderFileMissingHook"};
}  // namespace

void SetRendererShaderFileMissingHook(TQMT_RendererShaderFileMissingHook Hook) { g_FileMissing.Set(Hook); }

// The folder beside the program wins when it exists as a directory; a plain file of that name does
// not count. No separator is added, so ProgramFolder has to end with one.
QString TQMT_D3D_Renderer::BaseShaderFolder() {
  const QString beside = ProgramFolder + QStringLiteral("ORV Shaders");
  return QFileInfo(beside).isDir() ? beside : ShadersFolder;
}

HRESULT TQMT_D3D_Renderer::GlobalShaderTechniques_Init() {
  const QString folder = BaseShaderFolder() + QLatin1Char('/');
  // No dialog inside the initialisation: the main window asks, or the name stays and is logged.
  auto located = [](QString& Name) {
    if (QFileInfo::exists(Name)) return;
    // The name is passed by reference, so the hook can put another path in its place. It is
    // therefore tested again afterwards, and the message shows the name as the hook left it.
    if (const TQMT_RendererShaderFileMissingHook ask = g_FileMissing.Installed()) ask(Name);
    if (!QFileInfo::exists(Name))
      RendererLog(QStringLiteral("GlobalShaderTechniques_Init: base shader file not found: ") + Name);
  };
  // The three names have to be set before the loop at the end, since FillGlobalTechniqueDesc picks
  // its file from these members.
  FD3D12_BaseShaderTechniques_FileName_Graphics_Internal = folder + QStringLiteral("lumaVISO_BaseShaders.orvfx");
  located(FD3D12_BaseShaderTechniques_FileName_Graphics_Internal);
  FD3D12_BaseShaderTechniques_FileName_Compute = folder + QStringLiteral("lumaVISO_BaseComputeShaders.orvfx");
  located(FD3D12_BaseShaderTechniques_FileName_Compute);
  FD3D12_BaseShaderTechniques_FileName_Graphics = folder + QStringLiteral("lumaVISO__Default.v01.orvfx");
  FD3D12_BaseShaderTechniques_TecName_Graphics = QStringLiteral("Default_Image");
  located(FD3D12_BaseShaderTechniques_FileName_Graphics);
  // Failures show later as handles that are not valid; their users skip their drawing.
  for (const TGlobalTechnique& t : GlobalTechniques())
    if (t.Handle != &TQMT_D3D_Renderer::FD3D12_ShaderTechnique_BackbufferRendertarget) BindGlobalTechnique(t);
  // Success is returned even if files are missing or techniques failed to bind, so the
  // initialisation carries on without them.
  return S_OK;
}

// ---------------------------------------------------------------- the global techniques

namespace {

constexpr DXGI_FORMAT kRGB32F = 6, kRGBA32F = 2, kRG32F = 16, kR32I = 43, kD32F = 40;
// Direct3D 12 blend factors.
constexpr uint32_t kOne = 2, kSrcAlpha = 5, kInvSrcAlpha = 6, kBlendFactor = 14, kInvBlendFactor = 15;
constexpr uint32_t kCullNone = 1, kCullBack = 3;

// Elements in order, each at the next location and offset of its slot; the stride of slot 0.
std::vector<D3D12_INPUT_ELEMENT_DESC> Elements(std::initializer_list<std::pair<DXGI_FORMAT, uint32_t>> List,
                                               uint32_t& Stride) {
  // The running size of the list is the element's location, counted across both slots, while
  // offsets are counted for each slot. For the quad layout the offsets are 0, 12, 28, 36 and 44,
  // and the stride is 52.
  std::vector<D3D12_INPUT_ELEMENT_DESC> out;
  uint32_t offsets[2] = {0, 0};
  for (const auto& [format, slot] : List) {
    // Formats other than the three named count as 4 bytes, which fits kR32I. A new format of
    // another size needs its own branch, or the offsets after it and the stride go wrong.
    const uint32_t size = format == kRGBA32F ? 16 : format == kRGB32F ? 12 : format == kRG32F ? 8 : 4;
    out.push_back({uint32_t(out.size()), format, slot, offsets[slot]});
    offsets[slot] += size;
  }
  // The stride of slot 1 is not handed back. In the motion vector layout it equals that of slot 0,
  // as both slots hold the same elements.
  Stride = offsets[0];
  return out;
}

// These lists have to agree with the vertex data and the shader inputs in order and format,
// because locations and offsets follow from the position in the list alone.
std::vector<D3D12_INPUT_ELEMENT_DESC> Layout(TQMT_D3D_Renderer::TGlobalTechniqueLayout L, uint32_t& Stride) {
  switch (L) {
    case TQMT_D3D_Renderer::gtlQuad:
      return Elements({{kRGB32F, 0}, {kRGBA32F, 0}, {kRG32F, 0}, {kRG32F, 0}, {kRG32F, 0}}, Stride);
    case TQMT_D3D_Renderer::gtlWarp:
      return Elements({{kRGB32F, 0}, {kRG32F, 0}, {kRG32F, 0}, {kRG32F, 0}, {kRG32F, 0}, {kRG32F, 0}, {kRG32F, 0}},
                      Stride);
    case TQMT_D3D_Renderer::gtlFont:
      return Elements({{kRGB32F, 0}, {kRGBA32F, 0}, {kRG32F, 0}}, Stride);
    case TQMT_D3D_Renderer::gtlVideo:
      return Elements({{kRGB32F, 0}, {kRG32F, 0}}, Stride);
    case TQMT_D3D_Renderer::gtlObject:
      // The objects' vertex: position, normal, tangent, bitangent, three coordinate pairs, material.
      return Elements({{kRGB32F, 0}, {kRGB32F, 0}, {kRGB32F, 0}, {kRGB32F, 0}, {kRG32F, 0}, {kRG32F, 0}, {kRG32F, 0},
                       {kR32I, 0}},
                      Stride);
    // The object vertex twice, once in each slot: locations 0 to 7 read slot 0 and 8 to 15 read
    // slot 1. Offsets start again at 0 in the second slot, and each comes to 4 x 12 + 3 x 8 + 4 =
    // 76 bytes.
    case TQMT_D3D_Renderer::gtlMotionVectors:
      return Elements({{kRGB32F, 0}, {kRGB32F, 0}, {kRGB32F, 0}, {kRGB32F, 0}, {kRG32F, 0}, {kRG32F, 0}, {kRG32F, 0},
                       {kR32I, 0}, {kRGB32F, 1}, {kRGB32F, 1}, {kRGB32F, 1}, {kRGB32F, 1}, {kRG32F, 1}, {kRG32F, 1},
                       {kRG32F, 1}, {kR32I, 1}},
                      Stride);
    case TQMT_D3D_Renderer::gtlNone:
      break;
  }
  // A technique without vertex input, such as the compute ones, gets an empty layout and stride 0.
  Stride = 0;
  return {};
}

}  // namespace

const std::vector<TQMT_D3D_Renderer::TGlobalTechnique>& TQMT_D3D_Renderer::GlobalTechniques() {
  using R = TQMT_D3D_Renderer;
  // Built once, on the first call. The rows hold pointers to members and not handles, so the one
  // table serves each renderer object and stays valid when its handles change. Fields are filled
  // by position, so a new field in the row type has to be added to each row at the same place.
  static const std::vector<TGlobalTechnique> table = {
      {&R::FD3D12_ShaderTechnique_Quad_UnTextured, "Basic_2D_Quad", gtfInternal, gtlQuad, false, 0, false, true, true,
       kBlendFactor, kInvBlendFactor, kBlendFactor, kInvBlendFactor, false, &R::FD3D12_RootSignature_Quad},
      {&R::FD3D12_ShaderTechnique_Quad_Blur, "Basic_2D_Quad_Blur", gtfInternal, gtlQuad, false, 0, false, true, true,
       kBlendFactor, kInvBlendFactor, kBlendFactor, kInvBlendFactor, false, &R::FD3D12_RootSignature_Quad},
      {&R::FD3D12_ShaderTechnique_Compute_MSAAResolve, "Basic_MSAA_Depth_Resolve", gtfCompute, gtlNone, false, 0,
       false, false, false, 0, 0, 0, 0, false, &R::FD3D12_RootSignature_Compute_MSAADepthResolve},
      {&R::FD3D12_ShaderTechnique_Compute_RGB_to_YUV, "Basic_RGB_to_YUV", gtfCompute, gtlNone, false, 0, false, false,
       false, 0, 0, 0, 0, false, &R::FD3D12_RootSignature_Compute_RGB_to_YUV},
      {&R::FD3D12_ShaderTechnique_Compute_MipmapGenerator, "Basic_MipmapGenerator", gtfCompute, gtlNone, false, 0,
       false, false, false, 0, 0, 0, 0, false, &R::FD3D12_RootSignature_Compute_MipmapGenerator},
      {&R::FD3D12_ShaderTechnique_2D, "Basic_2D_ViewportRect", gtfInternal, gtlQuad, true, 1, false, true, false, 0, 0,
       0, 0, false, &R::FD3D12_RootSignature_2D},
      // Warps draw onto the back buffer (the output) or the editor's target: the pipeline takes
      // the bound target's format; the editor's steps change topology and blending per step.
      {&R::FD3D12_ShaderTechnique_SoftedgeWarp_WarpVertex, "Basic_SoftedgeWarp_WarpVertex", gtfInternal, gtlWarp, false,
       2, false, false, false, kOne, kOne, kOne, kOne, true, &R::FD3D12_RootSignature_SoftedgeWarp},
      {&R::FD3D12_ShaderTechnique_SoftedgeWarp_SimpleVertex, "Basic_SoftedgeWarp_SimpleVertex", gtfInternal, gtlQuad,
       true, 2, false, false, true, kOne, kOne, kOne, kOne, true, &R::FD3D12_RootSignature_SoftedgeWarp},
      // A bent mesh drawn into its float maps: a fixed format, so its pipelines are made here,
      // not when a head first needs them; and a head read through them, only ever onto the
      // output (the editors' targets of other formats make the mesh technique's pipelines anew).
      {&R::FD3D12_ShaderTechnique_SoftedgeWarp_WarpMap, "Basic_SoftedgeWarp_WarpMap", gtfInternal, gtlWarp, false, 3,
       false, false, false, 0, 0, 0, 0, true, &R::FD3D12_RootSignature_SoftedgeWarp},
      {&R::FD3D12_ShaderTechnique_SoftedgeWarp_WarpMapRead, "Basic_SoftedgeWarp_WarpMapRead", gtfInternal, gtlWarp,
       false, 2, false, false, false, kOne, kOne, kOne, kOne, true, &R::FD3D12_RootSignature_SoftedgeWarp},
      {&R::FD3D12_ShaderTechnique_BTColorManagement, "Basic_Colormanagement", gtfInternal, gtlQuad, false, 1, false,
       true, false, 0, 0, 0, 0, false, &R::FD3D12_RootSignature_2D},
      {&R::FD3D12_ShaderTechnique_VideoSourceRenderer, "Basic_VideoSourceRenderer", gtfInternal, gtlVideo, false, 1,
       false, false, true, kOne, kOne, kOne, kOne, false, &R::FD3D12_RootSignature_VideoSourceRenderer},
      // Overlay texts: colour by the letters' alpha, alpha added.
      {&R::FD3D12_ShaderTechnique_SurfaceFont_2D, "Basic_SurfaceFont_2D", gtfInternal, gtlFont, false, 1, false, false,
       true, kSrcAlpha, kInvSrcAlpha, kOne, kOne, true, &R::FD3D12_RootSignature_Quad},
      {&R::FD3D12_ShaderTechnique_ObjectDraw_Default, "Basic_Object", gtfObjects, gtlObject, false, 0, true, true, true,
       kOne, kInvSrcAlpha, kOne, kOne, true, &R::FD3D12_RootSignature_Objects_Graphics},
      {&R::FD3D12_ShaderTechnique_ObjectDraw_MotionVectors, "Basic_Object_MotionVectors", gtfInternal,
       gtlMotionVectors, false, 0, true, false, false, 0, 0, 0, 0, true, &R::FD3D12_RootSignature_Objects_Graphics},
      // Bound with the head targets.
      {&R::FD3D12_ShaderTechnique_BackbufferRendertarget, "Basic_BackbufferTexture", gtfInternal, gtlQuad, false, 2,
       false, true, false, 0, 0, 0, 0, true, &R::FD3D12_RootSignature_Backbuffer_RenderTarget_Rendering},
  };
  return table;
}

// True means that waiting is pointless: there is no handle, its compilation failed, or its last
// bind failed. False does not mean ready, only that it may still become so.
bool TQMT_D3D_Renderer::GlobalTechniqueCannotBecomeReady(IQMT_D3D12_ShaderTechnique_UserObject* Handle) {
  if (!Handle) return true;
  // Waiting for a technique that failed to compile waits for nothing.
  if (Handle->CompilationFailed()) return true;
  std::scoped_lock lock(FGlobalTechniques_BindFailed_Lock);
  return std::find(FGlobalTechniques_BindFailed.begin(), FGlobalTechniques_BindFailed.end(), Handle) !=
         FGlobalTechniques_BindFailed.end();
}

// Fills the description from a table row and returns the effect file the technique is in. Formats
// and sample counts are read from the renderer's present settings, so a description filled before
// a change of swap-chain format or MSAA mode no longer fits and has to be filled again.
QString TQMT_D3D_Renderer::FillGlobalTechniqueDesc(const TGlobalTechnique& T, TQMT_D3D12_Shader_StateDesc& Desc) {
  TQMT_D3D12_Shader_StateDesc* d = &Desc;
  const QString& file = T.File == gtfCompute   ? FD3D12_BaseShaderTechniques_FileName_Compute
                        : T.File == gtfObjects ? FD3D12_BaseShaderTechniques_FileName_Graphics
                                               : FD3D12_BaseShaderTechniques_FileName_Graphics_Internal;
  if (T.File == gtfCompute) {
    d->Desc_Type = st_Compute;
    d->Compute.Flags = 0;
  } else {
    D3D12_GRAPHICS_PIPELINE_STATE_DESC& g = d->Graphics;
    d->Desc_Type = st_Graphics;
    g.InputLayout = Layout(T.Layout, g.VertexStride);
    g.PrimitiveTopologyType = T.Lines ? 2 : 3;
    g.NumRenderTargets = 1;
    // Target 3 is the fixed float format of the warp maps, 2 follows the swap chain, and 0 and 1
    // take the screen content format, with the flag set for 1. A pipeline has to name the format
    // of the target it draws into.
    g.RTVFormats[0] = T.Target == 3   ? kRG32F
                      : T.Target == 2 ? GetDXGI_SwapchainFormat_Used()
                                      : GetDXGI_Format_ScreenContent(T.Target == 1);
    g.DSVFormat = T.DepthD32 ? kD32F : 0;
    g.SampleDesc = T.Multisample ? FDXGI_SampleDesc_MSAA : FDXGI_SampleDesc_NoMSAA;
    g.SampleMask = 0xFFFFFFFF;
    // Reset as a whole, so that nothing from an earlier use of the same description stays behind;
    // the blend state below is treated alike.
    g.RasterizerState = D3D12_RASTERIZER_DESC{};
    // One flag switches off both culling and depth clipping; without it, back faces are culled and
    // depth is clipped.
    g.RasterizerState.CullMode = T.NoCullNoClip ? kCullNone : kCullBack;
    g.RasterizerState.DepthClipEnable = !T.NoCullNoClip;
    g.BlendState = D3D12_BLEND_DESC{};
    D3D12_RENDER_TARGET_BLEND_DESC& b = g.BlendState.RenderTarget[0];
    b.BlendEnable = T.Blend;
    // The factors are written for blending rows only; the others keep the defaults of the fresh
    // blend description, and the zeros in their rows are never used.
    if (T.Blend) {
      b.SrcBlend = T.Src;
      b.DestBlend = T.Dest;
      b.SrcBlendAlpha = T.SrcAlpha;
      b.DestBlendAlpha = T.DestAlpha;
    }
  }
  return file;
}

// Gives other code the same state that the default object technique is bound with, taken from its
// table row; the file name is dropped.
void TQMT_D3D_Renderer::ObjectGraphicsTechniqueDesc(TQMT_D3D12_Shader_StateDesc& Desc) {
  for (const TGlobalTechnique& t : GlobalTechniques())
    if (t.Handle == &TQMT_D3D_Renderer::FD3D12_ShaderTechnique_ObjectDraw_Default) FillGlobalTechniqueDesc(t, Desc);
}

// True means that a bind was attempted, not that it worked: a failed Init also returns true and
// shows in the failure list. False comes from a missing handle, one that needs no initialisation,
// or one without a state description.
bool TQMT_D3D_Renderer::BindGlobalTechnique(const TGlobalTechnique& T) {
  IQMT_D3D12_ShaderTechnique_UserObject* h = this->*T.Handle;
  if (!h) return false;
  // The handle is taken out before it may be added again, so repeated failures leave a single
  // entry and a later success clears it.
  auto record = [&](bool Failed) {
    std::scoped_lock lock(FGlobalTechniques_BindFailed_Lock);
    std::vector<IQMT_D3D12_ShaderTechnique_UserObject*>& v = FGlobalTechniques_BindFailed;
    v.erase(std::remove(v.begin(), v.end(), h), v.end());
    if (Failed) v.push_back(h);
  };
  if (!h->CheckNeedsInitThenEnter()) {
    record(false);
    return false;
  }
  // A successful CheckNeedsInitThenEnter has to be paired with EndUsage. The scope exit sees to
  // that on each later return, including the one for a missing description.
  TScopeExit leave([h] { h->EndUsage(); });
  // The former state is dropped before the description is rewritten; Init then runs last, once
  // description and root signature are both set.
  h->DeInit(true);
  TQMT_D3D12_Shader_StateDesc* d = h->BaseStateDesc();
  if (!d) return false;
  const QString file = FillGlobalTechniqueDesc(T, *d);
  if (T.File == gtfCompute)
    h->SetBaseRootSignature_Compute(&(this->*T.RootSignature));
  else
    h->SetBaseRootSignature_Graphics(&(this->*T.RootSignature));
  const bool bound = h->Init(file, QLatin1String(T.Technique), nullptr, 0xFFFFFFFF);
  if (!bound)
    RendererLog(QStringLiteral("BindGlobalTechnique: technique \"") + QLatin1String(T.Technique) +
                QStringLiteral("\" not found in ") + file);
  record(!bound);
  return true;
}
