/*
 * Turns the techniques of an effect file into pipelines. Prepare parses a technique's lines into
 * settings, passes and base values and registers the passes' functions in the file's shared list.
 * GetRenderState_Array hashes a user's base data into a key, fills one state description per pass
 * under it and queues the technique; Init then compiles the functions, copies their byte code into
 * the descriptions and creates the pipelines. E_PENDING marks work still to be done, for
 * functions, techniques and states alike. Passes and techniques share the lock of their file, and
 * a change tag tells users when a cached array pointer must be looked up again.
 */
#include "render/shaders/QMT_D3D12_Shader_Manager.h"
#include "render/shaders/QMT_D3D12_Shader_UserObject.h"

#include "core/Globale_Definitionen_Setup.h"
#include "core/ScopeExit.h"
#include "render/foundation/ORV_Renderer_Tools.h"

#include <QFileInfo>

#include <algorithm>
#include <cstring>
#include <exception>

// ---------------------------------------------------------------- render states

namespace {

// Dest gives up its own root signature references before the assignment overwrites the pointers;
// otherwise they would leak. The assignment then copies Source's raw pointers without counting
// them, so both are nulled to keep Dest from later releasing references it never took.
void CopyDescWithoutReferences(TQMT_D3D12_Shader_StateDesc& Dest, const TQMT_D3D12_Shader_StateDesc& Source) {
  if (Dest.Graphics.pRootSignature) Dest.Graphics.pRootSignature->Release();
  if (Dest.Compute.pRootSignature) Dest.Compute.pRootSignature->Release();
  Dest = Source;
  Dest.Graphics.pRootSignature = nullptr;  // set again from the record when the pipeline is made
  Dest.Compute.pRootSignature = nullptr;
}

// Builds on the copy without references, then takes over Source's pointers with one AddRef each,
// so both descriptions own a reference of their own. Dest and Source must be different objects,
// because the first step releases and nulls what Dest holds.
void CopyDesc(TQMT_D3D12_Shader_StateDesc& Dest, const TQMT_D3D12_Shader_StateDesc& Source) {
  CopyDescWithoutReferences(Dest, Source);
  Dest.Graphics.pRootSignature = Source.Graphics.pRootSignature;
  Dest.Compute.pRootSignature = Source.Compute.pRootSignature;
  if (Dest.Graphics.pRootSignature) Dest.Graphics.pRootSignature->AddRef();
  if (Dest.Compute.pRootSignature) Dest.Compute.pRootSignature->AddRef();
}

// The member is cleared before the reference is handed on, so the state no longer shows a pipeline
// it doesn't own. The reference goes to QMT_DeferredRelease instead of being released on the spot.
// A state without a pipeline is left as it is.
void ReleasePipeline(TQMT_Renderer_D3D12_RenderState& S) {
  ID3D12PipelineState* p = S.PipelineState;
  S.PipelineState = nullptr;
  if (p) QMT_DeferredRelease(p);
}

}  // namespace

namespace RenderStateOps {

IQMT_Renderer_D3D12_RenderState Create(const QString& DebugName) {
  auto* s = new TQMT_Renderer_D3D12_RenderState;
  s->FDebugName = DebugName;
  return IQMT_Renderer_D3D12_RenderState(s, false);
}

// The clone shares the pipeline object and takes its own reference to it, so either side can be
// released first. A null Source gives an empty state with an empty name, not a null handle.
IQMT_Renderer_D3D12_RenderState Clone(const TQMT_Renderer_D3D12_RenderState* Source) {
  IQMT_Renderer_D3D12_RenderState c = Create(QString());
  if (!Source) return c;
  c->FDebugName = Source->FDebugName + QStringLiteral(".Clone");
  CopyDesc(c->StateDesc, Source->StateDesc);
  c->PipelineState = Source->PipelineState;
  if (c->PipelineState) c->PipelineState->AddRef();
  c->pRendererRootSignature = Source->pRendererRootSignature;
  c->Result_CreateRenderState = Source->Result_CreateRenderState;
  c->FIsValid = Source->FIsValid;
  return c;
}

// Returns the state to E_PENDING and drops its pipeline but keeps StateDesc, so it can be built
// again from the same description. Valid is chosen by the caller: the array's Reset passes true,
// while GetRenderState_Array passes false until a pipeline has been created.
void Reset(TQMT_Renderer_D3D12_RenderState& S, bool Valid) {
  S.Result_CreateRenderState = E_PENDING;
  S.FIsValid = Valid;
  ReleasePipeline(S);
}

// Gives up the description's root signatures, the record pointer and the pipeline.
// Result_CreateRenderState and FIsValid keep their values, unlike in Reset.
void SetToNil(TQMT_Renderer_D3D12_RenderState& S) {
  if (S.StateDesc.Graphics.pRootSignature) S.StateDesc.Graphics.pRootSignature->Release();
  if (S.StateDesc.Compute.pRootSignature) S.StateDesc.Compute.pRootSignature->Release();
  S.StateDesc.Graphics.pRootSignature = S.StateDesc.Compute.pRootSignature = nullptr;
  S.pRendererRootSignature = nullptr;
  ReleasePipeline(S);
}

}  // namespace RenderStateOps

// An empty slot counts as nil, so an array without items also answers true.
bool TQMT_Renderer_D3D12_RenderState_Array::AllNil() const {
  return std::all_of(Items.begin(), Items.end(),
                     [](const IQMT_Renderer_D3D12_RenderState& s) { return !s || RenderStateOps::IsNil(*s); });
}

// An empty slot is not pending, so an array without items answers false. GetRenderState_Array
// relies on this to tell a finished array from one still waiting for its pipelines.
bool TQMT_Renderer_D3D12_RenderState_Array::AnyPending() const {
  return std::any_of(Items.begin(), Items.end(),
                     [](const IQMT_Renderer_D3D12_RenderState& s) { return s && RenderStateOps::IsPending(*s); });
}

// Empties the slots even when the count stays the same, so the caller has to create the states
// again. An empty DebugName leaves the present name in place.
void TQMT_Renderer_D3D12_RenderState_Array::SetCount(size_t Count, const QString& DebugName) {
  if (!DebugName.isEmpty()) FDebugName = DebugName;
  for (auto& s : Items) s.Reset();
  if (Items.size() != Count) Items.resize(Count);
}

// Resets the states before letting go of them, so anyone else holding a handle to one sees it
// pending and without a pipeline. The array ends with no items; its size then differs from the
// pass count of a technique that has passes, which makes GetRenderState_Array rebuild it.
void TQMT_Renderer_D3D12_RenderState_Array::Reset() {
  RendererLog(QStringLiteral("TQMT_Renderer_D3D12_RenderState_Array[") + FDebugName + QStringLiteral("].Reset"));
  for (auto& s : Items)
    if (s) RenderStateOps::Reset(*s, true);
  Items.clear();
}

// Unlike Reset, this keeps the slots and the array's size; just the contents of the states are
// given up.
void TQMT_Renderer_D3D12_RenderState_Array::SetToNil() {
  for (auto& s : Items)
    if (s) RenderStateOps::SetToNil(*s);
}

// ---------------------------------------------------------------- key

// Bob Jenkins' lookup3 hashlittle (public domain), byte-wise reads for any alignment.
uint32_t hashlittle(const void* Key, size_t Length, uint32_t InitVal) {
  auto rot = [](uint32_t x, int k) { return (x << k) | (x >> (32 - k)); };
  uint32_t a, b, c;
  // The length is part of the start value, so inputs of different length start differently even
  // when their bytes agree. InitVal lets a caller feed in an earlier hash, which is how TKeyChain
  // links its fields.
  a = b = c = 0xdeadbeef + uint32_t(Length) + InitVal;
  const auto* k = static_cast<const uint8_t*>(Key);
  // Puts the four bytes together lowest first, so the result doesn't depend on the byte order of
  // the processor or on the alignment of Key.
  auto word = [&](size_t i) {
    return uint32_t(k[i]) | uint32_t(k[i + 1]) << 8 | uint32_t(k[i + 2]) << 16 | uint32_t(k[i + 3]) << 24;
  };
  // The test is > 12 and not >= 12, so the last 1 to 12 bytes are left for the switch and the
  // final mixing. With 24 bytes the loop runs once and leaves 12; with 12 it doesn't run at all.
  while (Length > 12) {
    a += word(0);
    b += word(4);
    c += word(8);
    a -= c; a ^= rot(c, 4); c += b;
    b -= a; b ^= rot(a, 6); a += c;
    c -= b; c ^= rot(b, 8); b += a;
    a -= c; a ^= rot(c, 16); c += b;
    b -= a; b ^= rot(a, 19); a += c;
    c -= b; c ^= rot(b, 4); b += a;
    Length -= 12;
    k += 12;
  }
  // Each case adds its byte and falls through to the lower ones. With 5 bytes left, k[4] goes into
  // b and k[3] to k[0] go into a. No byte beyond Length is read.
  switch (Length) {
    case 12: c += uint32_t(k[11]) << 24; [[fallthrough]];
    case 11: c += uint32_t(k[10]) << 16; [[fallthrough]];
    case 10: c += uint32_t(k[9]) << 8; [[fallthrough]];
    case 9: c += k[8]; [[fallthrough]];
    case 8: b += uint32_t(k[7]) << 24; [[fallthrough]];
    case 7: b += uint32_t(k[6]) << 16; [[fallthrough]];
    case 6: b += uint32_t(k[5]) << 8; [[fallthrough]];
    case 5: b += k[4]; [[fallthrough]];
    case 4: a += uint32_t(k[3]) << 24; [[fallthrough]];
    case 3: a += uint32_t(k[2]) << 16; [[fallthrough]];
    case 2: a += uint32_t(k[1]) << 8; [[fallthrough]];
    case 1: a += k[0]; break;
    // Reached just for an empty input, since the loop stops with at least one byte left. The start
    // value is returned without the final mixing.
    case 0: return c;
  }
  c ^= b; c -= rot(b, 14);
  a ^= c; a -= rot(c, 11);
  b ^= a; b -= rot(a, 25);
  c ^= b; c -= rot(b, 16);
  a ^= c; a -= rot(c, 4);
  b ^= a; b -= rot(a, 14);
  c ^= b; c -= rot(b, 24);
  return c;
}

namespace {

// Chains hashlittle over single fields, so padding never enters the key.
struct TKeyChain {
  // The running key. Each field is hashed with the previous result as its seed, so the order of
  // the calls is part of the key: the same values in another order give another key.
  uint32_t H = 0;
  template <class T>
  void operator()(const T& V) {
    // Class types are refused because they may hold padding bytes with arbitrary content, which
    // would give equal descriptions different keys. Structures have to be passed in member by
    // member, as HashGraphics does.
    static_assert(std::is_trivially_copyable_v<T> && !std::is_class_v<T>);
    H = hashlittle(&V, sizeof V, H);
  }
};

// GetRenderState_Array finds an array by the key alone. A field that changes the pipeline but is
// not hashed here would therefore hand one user the pipelines made for another. RootSignature
// comes as its own argument because Key may take it from the record instead of the description. It
// enters as an address, so a key has meaning only within the running process.
void HashGraphics(TKeyChain& h, const D3D12_GRAPHICS_PIPELINE_STATE_DESC& g, const void* RootSignature) {
  h(reinterpret_cast<uintptr_t>(RootSignature));
  for (const D3D12_INPUT_ELEMENT_DESC& e : g.InputLayout) {
    h(e.Location);
    h(e.Format);
    h(e.InputSlot);
    h(e.AlignedByteOffset);
  }
  // The element count follows the elements, so the end of the layout is marked in the key before
  // the next fields are added.
  h(uint32_t(g.InputLayout.size()));
  h(g.VertexStride);
  h(g.PrimitiveTopologyType);
  h(g.TriangleStrip);
  h(g.NumRenderTargets);
  for (DXGI_FORMAT f : g.RTVFormats) h(f);
  h(g.DSVFormat);
  h(g.SampleDesc.Count);
  h(g.SampleDesc.Quality);
  h(uint32_t(g.BlendMode));
  h(g.DepthEnable);
  h(g.BlendState.AlphaToCoverageEnable);
  h(g.BlendState.IndependentBlendEnable);
  // All entries of the blend array enter the key, including those beyond NumRenderTargets.
  for (const D3D12_RENDER_TARGET_BLEND_DESC& b : g.BlendState.RenderTarget) {
    h(b.BlendEnable);
    h(b.SrcBlend);
    h(b.DestBlend);
    h(b.BlendOp);
    h(b.SrcBlendAlpha);
    h(b.DestBlendAlpha);
    h(b.BlendOpAlpha);
    h(b.RenderTargetWriteMask);
    h(b.LogicOpEnable);
    h(b.LogicOp);
  }
  h(g.RasterizerState.CullMode);
  h(g.RasterizerState.FrontCounterClockwise);
  h(g.RasterizerState.DepthClipEnable);
  h(g.RasterizerState.FillMode);
  h(g.RasterizerState.MultisampleEnable);
  h(g.RasterizerState.AntialiasedLineEnable);
  h(g.DepthStencilState.DepthEnable);
  h(g.DepthStencilState.DepthWriteMask);
  h(g.DepthStencilState.DepthFunc);
  h(g.DepthStencilState.StencilEnable);
  h(g.SampleMask);
}

bool SameBlend(const D3D12_RENDER_TARGET_BLEND_DESC& a, const D3D12_RENDER_TARGET_BLEND_DESC& b) {
  return a.BlendEnable == b.BlendEnable && a.SrcBlend == b.SrcBlend && a.DestBlend == b.DestBlend &&
         a.BlendOp == b.BlendOp && a.SrcBlendAlpha == b.SrcBlendAlpha && a.DestBlendAlpha == b.DestBlendAlpha &&
         a.BlendOpAlpha == b.BlendOpAlpha && a.RenderTargetWriteMask == b.RenderTargetWriteMask &&
         a.LogicOpEnable == b.LogicOpEnable && a.LogicOp == b.LogicOp;
}

// Two elements match when location, format, slot and offset agree. SameGraphics calls this with
// the same index on both sides, so the order of the layout matters.
bool SameInput(const D3D12_INPUT_ELEMENT_DESC& a, const D3D12_INPUT_ELEMENT_DESC& b) {
  return a.Location == b.Location && a.Format == b.Format && a.InputSlot == b.InputSlot &&
         a.AlignedByteOffset == b.AlignedByteOffset;
}

// Field by field, byte code left out (it comes from the technique's passes).
bool SameGraphics(const D3D12_GRAPHICS_PIPELINE_STATE_DESC& a, const D3D12_GRAPHICS_PIPELINE_STATE_DESC& b) {
  // Compares the raw formats of all render targets, used or not. The sizes of the input layouts
  // are checked here too, because the loop over them below indexes both with a's size.
  if (a.pRootSignature != b.pRootSignature || a.VertexStride != b.VertexStride ||
      a.PrimitiveTopologyType != b.PrimitiveTopologyType || a.TriangleStrip != b.TriangleStrip ||
      a.NumRenderTargets != b.NumRenderTargets || a.DSVFormat != b.DSVFormat ||
      a.SampleDesc.Count != b.SampleDesc.Count || a.SampleDesc.Quality != b.SampleDesc.Quality ||
      a.BlendMode != b.BlendMode || a.DepthEnable != b.DepthEnable || a.SampleMask != b.SampleMask ||
      std::memcmp(a.RTVFormats, b.RTVFormats, sizeof a.RTVFormats) != 0 ||
      a.BlendState.AlphaToCoverageEnable != b.BlendState.AlphaToCoverageEnable ||
      a.BlendState.IndependentBlendEnable != b.BlendState.IndependentBlendEnable ||
      a.RasterizerState.CullMode != b.RasterizerState.CullMode ||
      a.RasterizerState.FrontCounterClockwise != b.RasterizerState.FrontCounterClockwise ||
      a.RasterizerState.DepthClipEnable != b.RasterizerState.DepthClipEnable ||
      a.RasterizerState.FillMode != b.RasterizerState.FillMode ||
      a.RasterizerState.MultisampleEnable != b.RasterizerState.MultisampleEnable ||
      a.RasterizerState.AntialiasedLineEnable != b.RasterizerState.AntialiasedLineEnable ||
      a.DepthStencilState.DepthEnable != b.DepthStencilState.DepthEnable ||
      a.DepthStencilState.DepthWriteMask != b.DepthStencilState.DepthWriteMask ||
      a.DepthStencilState.DepthFunc != b.DepthStencilState.DepthFunc ||
      a.DepthStencilState.StencilEnable != b.DepthStencilState.StencilEnable ||
      a.InputLayout.size() != b.InputLayout.size())
    return false;
  // Goes over all eight blend entries whatever NumRenderTargets says, in line with the hash.
  for (size_t i = 0; i < 8; ++i)
    if (!SameBlend(a.BlendState.RenderTarget[i], b.BlendState.RenderTarget[i])) return false;
  for (size_t i = 0; i < a.InputLayout.size(); ++i)
    if (!SameInput(a.InputLayout[i], b.InputLayout[i])) return false;
  return true;
}

}  // namespace

// Desc_Type is tested as a bit mask, so base data for both graphics and compute adds both blocks
// and a block whose bit is missing leaves no trace. For the root signature the description's own
// pointer comes first, then the one in the record, then null. The formats of the passes are hashed
// after this, since FillRenderState copies them into the pipeline descriptions.
uint32_t TQMT_D3D12_ShaderTechnique_UserObject_BaseData::Key() const {
  TKeyChain h;
  h(StateDesc.Desc_Type);
  if (StateDesc.Desc_Type & st_Graphics)
    HashGraphics(h, StateDesc.Graphics,
                 StateDesc.Graphics.pRootSignature ? static_cast<const void*>(StateDesc.Graphics.pRootSignature)
                 : RootSignature_Graphics           ? static_cast<const void*>(RootSignature_Graphics->RootSignature)
                                                    : nullptr);
  if (StateDesc.Desc_Type & st_Compute) {
    const void* rs = StateDesc.Compute.pRootSignature ? static_cast<const void*>(StateDesc.Compute.pRootSignature)
                     : RootSignature_Compute ? static_cast<const void*>(RootSignature_Compute->RootSignature)
                                             : nullptr;
    h(reinterpret_cast<uintptr_t>(rs));
    h(StateDesc.Compute.NodeMask);
    h(StateDesc.Compute.Flags);
  }
  h(MV_RTVFormat);
  h(Quad2DPass_RTVFormat);
  h(Quad2DPass_DSVFormat);
  h(Quad2DPass_SampleDesc.Count);
  h(Quad2DPass_SampleDesc.Quality);
  for (const TQMT_D3D_ShaderPass_RTs_DB& p : Passes_RTs_DB_Array.Passes) {
    for (DXGI_FORMAT f : p.Formats.RendertargetFormat) h(f);
    h(p.Formats.DepthbufferFormat);
  }
  return h.H;
}

// Compares values directly instead of keys, so two sets of base data whose keys happen to collide
// still count as different. The root signature records are compared as pointers, not by content.
bool TQMT_D3D12_ShaderTechnique_UserObject_BaseData::SameAs(const TQMT_D3D12_ShaderTechnique_UserObject_BaseData& O) const {
  return StateDesc.Desc_Type == O.StateDesc.Desc_Type && RootSignature_Graphics == O.RootSignature_Graphics &&
         RootSignature_Compute == O.RootSignature_Compute && MV_RTVFormat == O.MV_RTVFormat &&
         Quad2DPass_RTVFormat == O.Quad2DPass_RTVFormat && Quad2DPass_DSVFormat == O.Quad2DPass_DSVFormat &&
         Quad2DPass_SampleDesc.Count == O.Quad2DPass_SampleDesc.Count &&
         Quad2DPass_SampleDesc.Quality == O.Quad2DPass_SampleDesc.Quality &&
         StateDesc.Compute.pRootSignature == O.StateDesc.Compute.pRootSignature &&
         SameGraphics(StateDesc.Graphics, O.StateDesc.Graphics) && Passes_RTs_DB_Array == O.Passes_RTs_DB_Array;
}

// ---------------------------------------------------------------- compiled functions

void TQMT_D3D12_ShaderData::SetToNil() {
  // Both blobs are owned here, so they are released before the pointers are cleared. The byte code
  // record points into the compiled blob and must go with it.
  if (ShaderCompilationBlob) ShaderCompilationBlob->Release();
  if (ShaderCompilationErrorBlob) ShaderCompilationErrorBlob->Release();
  ShaderCompilationBlob = nullptr;
  ShaderCompilationErrorBlob = nullptr;
  ShaderCompilationBytecode = {};
  // E_PENDING is what makes the pass's Init compile this function again. ShaderFunctionSettings is
  // left alone, so the entry can still be found in the file's list.
  ShaderCompilationResult = E_PENDING;
  ShaderCompilationMessage.clear();
}

// The byte code record is a view into the blob, not a copy, so it holds good only as long as
// ShaderCompilationBlob is kept. Returns false when there is no blob, which Init treats as a
// failed compilation.
bool TQMT_D3D12_ShaderData::SetByteCodeFromBlob() {
  if (!ShaderCompilationBlob) return false;
  ShaderCompilationBytecode.pShaderBytecode = ShaderCompilationBlob->GetBufferPointer();
  ShaderCompilationBytecode.BytecodeLength = ShaderCompilationBlob->GetBufferSize();
  return true;
}

// Kind, target and name must all match, with regard to case. "PS_5_1" and "ps_5_1" therefore give
// two entries for the same function, although the target is put in lower case for the compiler.
TQMT_D3D12_ShaderFunctionData* TQMT_D3D12_ShaderFunctionData_List::SFDByName(TQMT_D3D12_ShaderFunctionType Kind,
                                                                             const QString& Target,
                                                                             const QString& Name) {
  for (auto& d : FItems) {
    const auto& s = d->ShaderData.ShaderFunctionSettings;
    if (s.ShaderFunctionType == Kind && s.ShaderFunctionTarget == Target && s.ShaderFunctionName == Name)
      return d.get();
  }
  return nullptr;
}

// Returns the existing entry when the function is already known, so passes and techniques of one
// file that name the same function share one compilation.
TQMT_D3D12_ShaderFunctionData* TQMT_D3D12_ShaderFunctionData_List::SFD_Add(
    const TQMT_D3D12_Shader_Technique_Pass_ShaderFunctionSettings& S) {
  if (TQMT_D3D12_ShaderFunctionData* d = SFDByName(S.ShaderFunctionType, S.ShaderFunctionTarget, S.ShaderFunctionName))
    return d;
  // Entries are held through pointers, so their addresses stay the same when the vector grows. The
  // passes depend on this: they keep raw pointers to entries in FpShaderData.
  FItems.push_back(std::make_unique<TQMT_D3D12_ShaderFunctionData>());
  FItems.back()->ShaderData.ShaderFunctionSettings = S;
  return FItems.back().get();
}

TQMT_D3D12_ShaderFunctionData* TQMT_D3D12_ShaderFunctionData_List::GetSFD(int32_t Index) {
  return Index >= 0 && Index < int32_t(FItems.size()) ? FItems[size_t(Index)].get() : nullptr;
}

// Drops the compiled data but keeps the entries themselves, so raw pointers held by the passes
// stay usable and the functions are back at E_PENDING.
void TQMT_D3D12_ShaderFunctionData_List::SFD_SetToNil() {
  for (auto& d : FItems) d->ShaderData.SetToNil();
}

// ---------------------------------------------------------------- passes

TQMT_D3D12_Shader_Technique_Pass::TQMT_D3D12_Shader_Technique_Pass(TQMT_D3D12_Shader_Technique* Technique,
                                                                   int32_t PassIndex)
    : FAssigned_Shader_Technique(Technique), FPassIndex(PassIndex) {
  // PassData needs the technique and the index, both set by the initialiser list before this runs.
  // The name is a copy, taken after Prepare has marked a duplicate name.
  FPassName = PassData().PassName;
}

// FPassIndex counts in the technique's data array and is not checked. The reference ends when the
// technique's Clear empties that array, so it should not be kept across Clear or Prepare.
const TQMT_D3D12_Shader_Technique_Pass_Data& TQMT_D3D12_Shader_Technique_Pass::PassData() const {
  return FAssigned_Shader_Technique->FTechnique_Passes_DataArray.Items[size_t(FPassIndex)];
}

// Pass locks go to the technique and from there to the file, so one lock covers all techniques and
// passes of a file. It is taken again by a thread that already holds it: ExecuteItem enters for
// writing and calls Init, which enters once more. Every successful Enter needs its own Leave.
bool TQMT_D3D12_Shader_Technique_Pass::Enter_Read(uint32_t W) { return FAssigned_Shader_Technique->Enter_Read(W); }
bool TQMT_D3D12_Shader_Technique_Pass::Enter_Write(uint32_t W) { return FAssigned_Shader_Technique->Enter_Write(W); }
void TQMT_D3D12_Shader_Technique_Pass::Leave_Read() { FAssigned_Shader_Technique->Leave_Read(); }
void TQMT_D3D12_Shader_Technique_Pass::Leave_Write() { FAssigned_Shader_Technique->Leave_Write(); }

// Forgets the function entries without touching them, so other passes that share them keep their
// compiled code. ReleaseShaderData is the variant that resets them as well.
void TQMT_D3D12_Shader_Technique_Pass::Clear() {
  FPassIsCompiled = false;
  FpShaderData.clear();
}

// Resets the shared entries, so other passes using the same functions also lose their compiled
// code. FpShaderData ends empty, which the technique's Init takes as the sign to register the
// functions again.
void TQMT_D3D12_Shader_Technique_Pass::ReleaseShaderData() {
  FPassIsCompiled = false;
  for (TQMT_D3D12_ShaderFunctionData* d : FpShaderData)
    if (d) d->ShaderData.SetToNil();
  FpShaderData.clear();
}

// Null means an index out of range or a slot without an entry, such as one for a function of kind
// sft_NULL. Callers must skip null and go on, because later slots may be filled.
TQMT_D3D12_ShaderData* TQMT_D3D12_Shader_Technique_Pass::GetPassShaderData(int32_t Index) {
  if (Index < 0 || Index >= PassShaderDataCount() || !FpShaderData[size_t(Index)]) return nullptr;
  return &FpShaderData[size_t(Index)]->ShaderData;
}

// Holds the write lock over Init and the log line, so the names read for the log belong to the
// same state of the file that was compiled.
HRESULT TQMT_D3D12_Shader_Technique_Pass::ExecuteItem() {
  if (!Enter_Write(0xFFFFFFFF)) return E_FAIL;
  const HRESULT hr = Init();
  RendererLog(QStringLiteral("Shader_Technique_Pass.ExecuteItem[") + FPassName + QStringLiteral("][") +
              FAssigned_Shader_Technique->FTechnique_Name + QStringLiteral("][") +
              FAssigned_Shader_Technique->FAssigned_Shader_File->FileName() + QStringLiteral("].Init: ") +
              HResultToText(hr));
  Leave_Write();
  return hr;
}

namespace {

// The refusal of a profile on a device whose highest model is Model (0x51, 0x60..0x65).
bool RefuseProfile(const QString& Target, uint32_t Model, HRESULT& Result, QString& Message) {
  // Looks for parts of the profile text, so the shader stage in front of the number plays no role
  // here.
  auto has = [&](std::initializer_list<const char*> parts) {
    return std::any_of(parts.begin(), parts.end(), [&](const char* p) { return Target.contains(QLatin1String(p)); });
  };
  // The underscore on both sides makes these match the major number only: "PS_6_4" contains "_6_"
  // but not "_4_".
  if (!has({"_1_", "_2_", "_3_", "_4_", "_5_", "_6_", "_7_", "_8_", "_9_"})) {
    Result = E_INVALIDARG;
    Message = QStringLiteral("Shader Model not recognized. Example: \"PS_5_1\" for a Pixelshader in Shader Model 5.1");
    return true;
  }
  // Model 5.0 is named in full so that 5.1 gets through: "PS_5_1" contains "_5_" but not "_5_0".
  if (has({"_1_", "_2_", "_3_", "_4_", "_5_0"})) {
    Result = E_INVALIDARG;
    Message = QStringLiteral("Shader Model 5_0 and lower is not supported");
    return true;
  }
  if (has({"_6_6", "_6_7", "_6_8", "_6_9"})) {
    Result = E_NOTIMPL;
    Message = QStringLiteral("Shader Model 6.6 and higher is not (yet) supported");
    return true;
  }
  static const char* const minors[] = {"_6_0", "_6_1", "_6_2", "_6_3", "_6_4", "_6_5"};
  // -1 stands for a profile below model 6, which after the checks above leaves 5.1 as the expected
  // case. Otherwise it is the minor number of model 6.
  int needed = -1;
  for (int m = 0; m < 6; ++m)
    if (Target.contains(QLatin1String(minors[m]))) needed = m;
  // A model 6 profile whose minor number isn't in the table is treated as 6.0, so a device limited
  // to 5.1 still refuses it.
  if (needed < 0 && Target.contains(QLatin1String("_6_"))) needed = 0;
  int have = -2;  // no device check
  // Uses the same scale as needed. 0x51 becomes -1 and 0x62 becomes 2; 0x65 and values outside the
  // list keep -2 and pass without a comparison.
  if (Model == 0x51) have = -1;
  if (Model >= 0x60 && Model <= 0x64) have = int(Model - 0x60);
  // With Model 0x62, have is 2: "PS_6_2" needs 2 and passes, "PS_6_3" needs 3 and is refused with
  // the text "Shader Model 6.3", from have + 1. With 0x51, have is -1, so 6.0 is the first model
  // refused.
  if (have == -2 || needed <= have) return false;
  if (have == -1 && needed < 0) return false;
  Result = QMT_E_ACCESSDENIED;
  Message = QStringLiteral("Shader Model 6.%1 and higher is not supported on current device").arg(have + 1);
  return true;
}

}  // namespace

// Compiles the functions of one pass that are still pending and records the outcome in three
// places: the shared entry, the technique's result and the return value. The technique's Init
// ignores the return value and reads FTechnique_CompilationResult instead, so a failure has to be
// stored there to count.
HRESULT TQMT_D3D12_Shader_Technique_Pass::Init() {
  if (!Enter_Write(0xFFFFFFFF)) return E_FAIL;
  TQMT_D3D12_Shader_Technique* t = FAssigned_Shader_Technique;
  TQMT_D3D12_Shader_File* file = t->FAssigned_Shader_File;
  // Set up only after the lock was gained, so each return from here on leaves it exactly once.
  TScopeExit leave([this] { Leave_Write(); });
  // Both conditions are needed: a technique put back to E_PENDING goes through its passes again
  // even if a pass still carries its flag. S_OK here means that nothing was left to do, not that
  // the earlier compilation succeeded.
  if (FPassIsCompiled && t->FTechnique_CompilationResult != E_PENDING) return S_OK;
  const TQMT_D3D12_Shader_Technique_Pass_Data& data = PassData();
  const QString T = QStringLiteral("Shader_Technique_Pass.Init(") + file->FileName() + QStringLiteral(").Technique(") +
                    t->FTechnique_Name + QStringLiteral(").Pass(") + QString::number(data.PassNr) +
                    QStringLiteral(", ") + FPassName + QLatin1Char(')');
  QString hlsl = file->FShaderFileNameHLSL;
  if (hlsl.isEmpty()) {
    RendererLog(T + QStringLiteral(" - ERROR: No HLSL file assigned"));
    t->FTechnique_CompilationResult = E_NOINTERFACE;  // a final failure: the queue moves on
    return E_NOINTERFACE;
  }
  // A bare file name that isn't found as it stands is looked up in the shaders folder. The full
  // path is written back to the file, so later passes find it at once. A name containing a slash
  // is taken as a path and not moved.
  if (!QFileInfo(hlsl).isFile() && !hlsl.contains(QLatin1Char('/')) && !ShadersFolder.isEmpty())
    file->FShaderFileNameHLSL = hlsl = ShadersFolder + QLatin1Char('/') + hlsl;
  if (!QFileInfo(hlsl).isFile()) {
    RendererLog(T + QStringLiteral(" - ERROR: HLSL file not found: ") + hlsl);
    t->FTechnique_CompilationResult = E_NOINTERFACE;
    return E_NOINTERFACE;
  }
  // Slot i belongs to function i of the pass description. Slots that are skipped stay null, so the
  // positions still agree.
  FpShaderData.assign(data.ShaderPassFunctions.size(), nullptr);
  HRESULT result = S_OK;
  int32_t counter = 0;
  // Without a manager or renderer the model is taken as 0x65, for which RefuseProfile makes no
  // device comparison.
  const uint32_t model = file->FAssigned_Shader_Manager && file->FAssigned_Shader_Manager->Renderer()
                             ? file->FAssigned_Shader_Manager->Renderer()->FD3D12_FeatureDataSets.HighestShaderModel
                             : 0x65;
  for (size_t i = 0; i < data.ShaderPassFunctions.size(); ++i) {
    const TQMT_D3D12_Shader_Technique_Pass_ShaderFunctionSettings& fs = data.ShaderPassFunctions[i];
    if (fs.ShaderFunctionType == sft_NULL) continue;
    const QString F = T + QStringLiteral(".Function(") + ShaderFunctionTypeKeyword(fs.ShaderFunctionType) +
                      QLatin1Char(' ') + fs.ShaderFunctionTarget + QLatin1Char(' ') + fs.ShaderFunctionName +
                      QStringLiteral("): ");
    // The entry is expected to exist, because Prepare or the technique's Init registered the
    // function before; here it is only looked up.
    TQMT_D3D12_ShaderFunctionData* entry =
        file->FShaderFunctionDataList.SFDByName(fs.ShaderFunctionType, fs.ShaderFunctionTarget, fs.ShaderFunctionName);
    if (!entry) {
      RendererLog(T + QStringLiteral(" - ERROR: ShaderFunctionData of Pass[%1] = nil").arg(i));
      break;
    }
    FpShaderData[i] = entry;
    // Also counts functions compiled earlier, since a pass that finds all its code ready is not an
    // empty pass.
    ++counter;
    TQMT_D3D12_ShaderData& sd = entry->ShaderData;
    if (sd.ShaderCompilationResult != E_PENDING) continue;  // compiled by this or another pass
    HRESULT hr = S_OK;
    QString message;
    if (!RefuseProfile(fs.ShaderFunctionTarget, model, hr, message)) {
      // Frees blobs from an earlier attempt before the compiler writes new pointers into the same
      // members; otherwise the old ones would leak.
      sd.SetToNil();
      const auto compile = ORV_Renderer_Tools_Entry::ORV_Renderer_Tools_DXCompile;
      if (!compile || !IsRendererToolsLoaded()) {
        hr = E_NOINTERFACE;
        message = QStringLiteral("the renderer tools library is not loaded");
      } else {
        // Every profile (5.1 and 6.0 to 6.5) goes through the library's HLSL compiler.
        const QString target = fs.ShaderFunctionTarget.toLower();
        hr = compile(nullptr, 0, reinterpret_cast<const char16_t*>(hlsl.utf16()),
                     reinterpret_cast<const char16_t*>(fs.ShaderFunctionName.utf16()),
                     reinterpret_cast<const char16_t*>(target.utf16()), 0, 0, &sd.ShaderCompilationBlob,
                     &sd.ShaderCompilationErrorBlob);
        // Read whatever the result is, so that a text which comes with a successful compilation
        // reaches the log too.
        if (sd.ShaderCompilationErrorBlob) {
          const char* text = static_cast<const char*>(sd.ShaderCompilationErrorBlob->GetBufferPointer());
          const size_t size = sd.ShaderCompilationErrorBlob->GetBufferSize();
          // The length is limited by the blob's size in case the text has no terminating zero, and
          // it stops at a zero when there is one.
          message = QString::fromUtf8(text, qsizetype(strnlen(text, size)));
        }
      }
    }
    // Refusals and a missing tools library are stored just like compiler errors. The entry is then
    // no longer pending, so it isn't tried again until SetToNil puts it back.
    sd.ShaderCompilationResult = hr;
    sd.ShaderCompilationMessage = message;
    if (hr < 0) {
      result = hr;
      t->FTechnique_CompilationResult = hr;
      RendererLog(F + HResultToText(hr) + QStringLiteral("  ") + message);
    } else if (sd.SetByteCodeFromBlob()) {
      // A success replaces only E_PENDING. If function 1 failed and function 2 compiles, the
      // technique keeps the failure of function 1.
      if (t->FTechnique_CompilationResult == E_PENDING) t->FTechnique_CompilationResult = hr;
      RendererLog(F + QStringLiteral("OK  ") + message);
    } else {
      result = E_FAIL;
      t->FTechnique_CompilationResult = E_FAIL;
      RendererLog(F + QStringLiteral("OK but SetByteCodeFromBlob() FAILED"));
    }
  }
  // A pass without any function that can be compiled makes the whole technique E_NOTIMPL,
  // replacing an earlier result.
  if (counter == 0)
    t->FTechnique_CompilationResult = E_NOTIMPL;
  else if (result == S_OK && t->FTechnique_CompilationResult == E_PENDING)
    t->FTechnique_CompilationResult = S_OK;
  // Set after a failure too. Together with a result that is no longer E_PENDING it stops repeated
  // attempts; ReleaseShaderData clears it when a new attempt is wanted.
  FPassIsCompiled = true;
  return result;
}

// ---------------------------------------------------------------- techniques

TQMT_D3D12_Shader_Technique::TQMT_D3D12_Shader_Technique(TQMT_D3D12_Shader_File* File,
                                                         const TQMT_D3D12_Shader_TechniqueDescription& Description)
    : FAssigned_Shader_File(File),
      FAssigned_Shader_TechniqueDescription(Description),
      FTechnique_Name(Description.Name),
      FAssigned_Shader_File_I(File) {
  // Uses the file name without its folder, so "fx/sky.orvfx" with technique "Main" gives
  // "sky.orvfx->Main".
  FTechnique_DebugName = QFileInfo(File->FileName()).fileName() + QStringLiteral("->") + FTechnique_Name;
}

// Clear takes the file's lock, so the file object must still exist when a technique is destroyed.
TQMT_D3D12_Shader_Technique::~TQMT_D3D12_Shader_Technique() { Clear(); }

bool TQMT_D3D12_Shader_Technique::Enter_Read(uint32_t W) { return FAssigned_Shader_File->Enter_Read(W); }
bool TQMT_D3D12_Shader_Technique::Enter_Write(uint32_t W) { return FAssigned_Shader_File->Enter_Write(W); }
void TQMT_D3D12_Shader_Technique::Leave_Read() { FAssigned_Shader_File->Leave_Read(); }
void TQMT_D3D12_Shader_Technique::Leave_Write() { FAssigned_Shader_File->Leave_Write(); }

// Empties what Prepare and GetRenderState_Array have built, but not FTechnique_Settings, which
// Prepare initialises itself. If the lock can't be gained, nothing is changed.
void TQMT_D3D12_Shader_Technique::Clear() {
  if (!Enter_Write(0xFFFFFFFF)) return;
  UserObjects_ForceReInit(nullptr);
  FTechnique_Types = 0;
  for (auto& [key, a] : FRenderStatesList) a->Clear();
  FRenderStatesList.clear();
  FRenderStatesOrder.clear();
  // The pass objects go before the data array because their PassData reads from it by index.
  FTechnique_Passes_List.clear();
  FTechnique_Passes_DataArray.Items.clear();
  FShaderVarDescriptions = {};
  for (auto& v : FShaderVarBaseValues) v = {};
  Leave_Write();
}

// Parses the technique anew from the lines the file already holds, so the file's content and its
// defines must have been read before. Clear runs first, inside the write lock, so no reader sees
// old passes beside new settings.
void TQMT_D3D12_Shader_Technique::Prepare() {
  if (!Enter_Write(0xFFFFFFFF)) return;
  Clear();
  FUsesDXR = false;
  FTechnique_Settings.Init();
  TQMT_D3D12_Shader_File* file = FAssigned_Shader_File;
  const QStringList& lines = file->FShaderFileContent;
  const auto& d = FAssigned_Shader_TechniqueDescription;
  // Begin and end are the line numbers from the technique's description, so settings and passes of
  // other techniques in the same text are left out.
  ParseTechniqueSettings(lines, file->FileName(), FTechnique_Name, FTechnique_Settings, d.LineNrTechnique_Begin,
                         d.LineNrTechnique_End);
  GetD3D12ShaderTechnique_Passes_Array(lines, FTechnique_Name, FTechnique_Passes_DataArray, FTechnique_DebugName,
                                       d.LineNrTechnique_Begin, d.LineNrTechnique_End);
  // Runs parallel to the data array: names[i] belongs to items[i], which is why a position found
  // here can be reported as a pass number.
  std::vector<QString> names;
  auto& items = FTechnique_Passes_DataArray.Items;
  for (size_t i = 0; i < items.size(); ++i) {
    // Pass names are compared without regard to case, so "Main" and "main" count as duplicates.
    auto known = [&](const QString& n) {
      return std::find_if(names.begin(), names.end(), [&](const QString& x) {
        return x.compare(n, Qt::CaseInsensitive) == 0;
      });
    };
    auto it = known(items[i].PassName);
    if (it != names.end()) {
      const int32_t existing = int32_t(it - names.begin());
      const QString text = QStringLiteral("Shader_Technique.Prepare(") + FTechnique_Name +
                           QStringLiteral("): Pass[%1] DUPLICATE_PASSNAME[").arg(i) + items[i].PassName +
                           QStringLiteral("] with Pass[%1] -> Shaderfile: ").arg(existing) + file->FileName();
      RendererLog(text);
      // The later pass is kept under a marked name. If Pass[0] is "Main" and Pass[1] is "main",
      // the second becomes "main WARNING: Pass[1]DUPLICATE_PASSNAME_WITH_Pass[0]". The pass is
      // left out only if that name exists as well.
      items[i].PassName += QStringLiteral(" WARNING: Pass[%1]DUPLICATE_PASSNAME_WITH_Pass[%2]").arg(i).arg(existing);
      if (known(items[i].PassName) != names.end()) {
        DXCheckResult(E_INVALIDARG, false, false, text);
        names.push_back(QString());  // keeps the indexes; no pass object is made
        continue;
      }
    }
    names.push_back(items[i].PassName);
    TQMT_Ref<TQMT_D3D12_Shader_Technique_Pass> pass(new TQMT_D3D12_Shader_Technique_Pass(this, int32_t(i)));
    for (const auto& f : items[i].ShaderPassFunctions) {
      const TQMT_D3D12_ShaderPass_Type type = ShaderFunctionPassType(f.ShaderFunctionType);
      // Collects the kinds of all functions in all passes as bits, so a technique with a pixel and
      // a compute shader carries both st_Graphics and st_Compute.
      FTechnique_Types |= type == spt_Graphics  ? st_Graphics
                          : type == spt_Compute ? st_Compute
                          : type == spt_DXR     ? st_DXR
                                                : st_NULL;
      if (type == spt_DXR) FUsesDXR = true;
      // Registers the function in the file's list, where the pass's Init later looks it up. The
      // entries are added in the order of ShaderPassFunctions, so both lists share their indexes.
      pass->FpShaderData.push_back(file->FShaderFunctionDataList.SFD_Add(f));
    }
    FTechnique_Passes_List.push_back(pass);
  }
  ParseShaderVariablesOfLines(lines, file->FShaderDefines, file->FileName(), FTechnique_Name, FShaderVarDescriptions,
                              false);
  // Base values are stored under the variable's ID, which makes the range check necessary before
  // indexing. A variable outside the range stays in the list but loses its base value. When two
  // variables have the same ID, the later one wins.
  for (TQMT_ShaderVarDescr& v : FShaderVarDescriptions.Items) {
    if (v.VarID < 0 || v.VarID >= kShaderVarCount) {
      v.BaseValueSet = false;
    } else if (v.BaseValueSet) {
      FShaderVarBaseValues[v.VarID].ParameterName = v.Name;
      FShaderVarBaseValues[v.VarID].ParameterValue = v.BaseValue;
      FShaderVarBaseValues[v.VarID].ShaderVarID = v.VarID;
    }
  }
  Leave_Write();
}

HRESULT TQMT_D3D12_Shader_Technique::ExecuteItem() {
  if (!Enter_Write(0xFFFFFFFF)) return E_FAIL;
  const HRESULT hr = Init();
  RendererLog(QStringLiteral("Shader_Technique.ExecuteItem[") + FTechnique_Name + QStringLiteral("][") +
              FAssigned_Shader_File->FileName() + QStringLiteral("].Init: ") + HResultToText(hr));
  Leave_Write();
  return hr;
}

// E_FAIL replaces E_PENDING, so GetRenderState_Array returns null instead of queueing the
// technique again with each request. A later call of Init still starts over, because it releases
// and recompiles a failed technique.
void TQMT_D3D12_Shader_Technique::ExecuteGaveUp(const QString& Reason) {
  FTechnique_CompilationResult = E_FAIL;
  RendererLog(QStringLiteral("Shader_Technique(") + FTechnique_DebugName +
              QStringLiteral(") FAILED: given up after repeated exceptions: ") + Reason);
}

// Does its work only while a device is recorded, so a second call changes nothing. Afterwards the
// arrays have no items, the shared functions are pending again and the technique must be compiled
// anew.
void TQMT_D3D12_Shader_Technique::ReleaseDeviceObjects() {
  if (!Enter_Read(0xFFFFFFFF)) return;
  try {
    if (FMD3D12_Device) {
      FMD3D12_Device = nullptr;
      for (auto& [key, a] : FRenderStatesList) a->Reset();
      for (auto& p : FTechnique_Passes_List) p->ReleaseShaderData();
      FTechnique_CompilationResult = E_PENDING;
    }
  } catch (const std::exception&) {
    FTechnique_CompilationResult = E_PENDING;
  }
  Leave_Read();
}

// Runs in two stages: compile the passes if the device is new or the technique is pending, then
// create the pipelines still missing in the stored arrays. Since states that already have a
// pipeline are skipped, calling it again after GetRenderState_Array has added an array builds just
// the new one.
HRESULT TQMT_D3D12_Shader_Technique::Init() {
  const QString file = FAssigned_Shader_File->FileName();
  const QString P = QStringLiteral("Shader_Technique.Init(") + file + QStringLiteral(").Technique(") + FTechnique_Name +
                    QLatin1Char(')');
  const QString D = QStringLiteral("PipelineState.Shader[") + file + QStringLiteral("].Technique[") + FTechnique_Name +
                    QLatin1Char(']');
  if (!Enter_Write(0xFFFFFFFF)) {
    RendererLog(P + QStringLiteral(" error: Enter_Write() failed"));
    return E_FAIL;
  }
  TQMT_D3D12_Shader_Manager* manager = FAssigned_Shader_File->FAssigned_Shader_Manager;
  TQMT_D3D12_VkDevice* device = manager ? manager->Device() : nullptr;
  TQMT_D3D_Renderer* renderer = manager ? manager->Renderer() : nullptr;
  HRESULT result = S_OK;
  // The change tag is raised before the lock is left, so no other thread can see the new results
  // together with the old tag.
  auto finish = [&](HRESULT r) {
    IncChangedTAG();
    Leave_Write();
    return r;
  };
  // Having no device is not an error: what was made for the last one is dropped, and the technique
  // waits as E_PENDING for the next call.
  if (!device) {
    ReleaseDeviceObjects();
    return finish(S_OK);
  }
  // E_PENDING is itself a negative HRESULT, so it has to be excluded here. A real failure is
  // released, which sets the result to E_PENDING and leads into the compilation below.
  if (FTechnique_CompilationResult < 0 && FTechnique_CompilationResult != E_PENDING) ReleaseDeviceObjects();
  if (device != FMD3D12_Device || FTechnique_CompilationResult == E_PENDING) {
    FMD3D12_Device = device;
    RendererLog(P + QStringLiteral("...compiling passes..."));
    for (auto& p : FTechnique_Passes_List) {
      // A pass whose shared functions were released points at them again.
      if (p->FpShaderData.empty())
        for (const auto& f : p->PassData().ShaderPassFunctions)
          p->FpShaderData.push_back(FAssigned_Shader_File->FShaderFunctionDataList.SFD_Add(f));
      // The return value isn't needed, as the pass writes its outcome into
      // FTechnique_CompilationResult. The loop goes on after a failure, so the log shows the
      // errors of all passes in one run.
      p->Init();
    }
    // No pass means that nobody has changed the result. S_FALSE is a success code different from
    // E_PENDING, so the empty technique counts as finished and isn't queued over and over.
    if (FTechnique_Passes_List.empty()) FTechnique_CompilationResult = S_FALSE;
    RendererLog(P + QStringLiteral("...compiling passes...DONE: ") + HResultToText(FTechnique_CompilationResult));
  }
  result = FTechnique_CompilationResult;
  // Pipelines are created only from code that compiled; after a failure the stored states are left
  // as they are.
  if (result >= 0 && renderer) {
    int32_t i = 0;
    for (auto& [key, array] : FRenderStatesList) {
      for (int32_t j = 0; j < int32_t(FTechnique_Passes_List.size()); ++j) {
        TQMT_D3D12_Shader_Technique_Pass* pass = FTechnique_Passes_List[size_t(j)].get();
        const QString T = P + QStringLiteral("...CreateRenderState(") + pass->FPassName +
                          QStringLiteral("[State:%1, Pass:%2, Type: ").arg(i).arg(j) +
                          ShaderPassTypeName(pass->PassData().ShaderPassType) + QStringLiteral("])");
        TQMT_Renderer_D3D12_RenderState* rs = j < int32_t(array->Items.size()) ? array->Items[size_t(j)].get() : nullptr;
        if (!rs) {
          RendererLog(T + QStringLiteral(" FAILED: RenderState=NIL"));
          continue;
        }
        // Keeps a finished pipeline, so a run started for one new key doesn't rebuild the arrays
        // of the others.
        if (rs->PipelineState) continue;
        TQMT_D3D12_Shader_StateDesc& sd = rs->StateDesc;
        // Compared for equality, not as a mask: FillRenderState has given the state the single
        // type of its pass, even when the user's base data carries several.
        if (sd.Desc_Type == st_Graphics) {
          if (!rs->pRendererRootSignature || !rs->pRendererRootSignature->RootSignature) {
            FTechnique_CompilationResult = E_NOINTERFACE;
            RendererLog(T + QStringLiteral(" FAILED: RootSignature=NIL"));
            Leave_Write();
            return E_NOINTERFACE;
          }
          // Takes the byte code from the shared function entries. The records point into the blobs
          // held there, so those must live until the pipeline has been created.
          for (int32_t k = 0; k < pass->PassShaderDataCount(); ++k) {
            TQMT_D3D12_ShaderData* data = pass->GetPassShaderData(k);
            if (!data) continue;
            D3D12_SHADER_BYTECODE* slot = nullptr;
            switch (data->ShaderFunctionSettings.ShaderFunctionType) {
              case sft_VertexShader: slot = &sd.Graphics.VS; break;
              case sft_PixelShader: slot = &sd.Graphics.PS; break;
              case sft_DomainShader: slot = &sd.Graphics.DS; break;
              case sft_HullShader: slot = &sd.Graphics.HS; break;
              case sft_GeometryShader: slot = &sd.Graphics.GS; break;
              default:
                FTechnique_CompilationResult = E_UNEXPECTED;
                RendererLog(T + QStringLiteral(" error: Wrong Shaderfunction type in Graphics-Renderstate (") +
                            ShaderFunctionTypeKeyword(data->ShaderFunctionSettings.ShaderFunctionType) +
                            QLatin1Char(')'));
                Leave_Write();
                return E_UNEXPECTED;
            }
            // Both sides must be set and differ for this message. GetRenderState_Array cleared the
            // slots, so a hit means that the pass names two functions of the same kind. The later
            // one still replaces the earlier.
            if (slot->pShaderBytecode && slot->pShaderBytecode != data->ShaderCompilationBytecode.pShaderBytecode)
              RendererLog(T + QStringLiteral(".AssignShaderByteCode(") + data->ShaderFunctionSettings.ShaderFunctionName +
                          QStringLiteral(") error: Destination already set to different location"));
            *slot = data->ShaderCompilationBytecode;
          }
          const QString name = D + QStringLiteral(".Pass[%1].Graphics").arg(j);
          const HRESULT hr = renderer->D3D12_CreateRenderState(*rs, rs->pRendererRootSignature, name);
          // Recorded for failures too, so the state takes the outcome of this attempt instead of
          // staying at E_PENDING.
          rs->Result_CreateRenderState = hr;
          if (hr < 0) {
            RendererLog(T + QStringLiteral(" FAILED: ") + HResultToText(hr));
          } else {
            rs->FIsValid = true;
            ++FPipelinesCreated;
            RendererLog(T + QStringLiteral(": ") + HResultToText(hr));
          }
        } else if (sd.Desc_Type == st_Compute) {
          if (!rs->pRendererRootSignature || !rs->pRendererRootSignature->RootSignature) {
            RendererLog(T + QStringLiteral(" FAILED: RootSignature=NIL"));
            Leave_Write();
            return result;
          }
          for (int32_t k = 0; k < pass->PassShaderDataCount(); ++k) {
            TQMT_D3D12_ShaderData* data = pass->GetPassShaderData(k);
            if (!data) continue;
            if (data->ShaderFunctionSettings.ShaderFunctionType == sft_ComputeShader)
              sd.Compute.CS = data->ShaderCompilationBytecode;
            else
              RendererLog(T + QStringLiteral(" error: Wrong Shaderfunction type in Compute-Renderstate (") +
                          ShaderFunctionTypeKeyword(data->ShaderFunctionSettings.ShaderFunctionType) + QLatin1Char(')'));
          }
          const HRESULT hr =
              renderer->D3D12_CreateRenderState(*rs, rs->pRendererRootSignature, D + QStringLiteral(".Pass[%1].Compute").arg(j));
          rs->Result_CreateRenderState = hr;
          if (hr < 0) {
            RendererLog(T + QStringLiteral(" FAILED: ") + HResultToText(hr));
          } else {
            rs->FIsValid = true;
            ++FPipelinesCreated;
            RendererLog(T + QStringLiteral(" : ") + HResultToText(hr));
          }
        } else if (sd.Desc_Type == st_DXR) {
          // This device offers no ray tracing: the state fails and the pass is skipped.
          rs->Result_CreateRenderState = E_NOTIMPL;
          RendererLog(T + QStringLiteral("->DXRState_Generate FAILED: ") + HResultToText(E_NOTIMPL));
          break;
        } else {
          RendererLog(T + QStringLiteral(" FAILED: aRenderState.StateDesc.Desc_Type wrong"));
        }
      }
      ++i;
    }
  }
  RendererLog(P + QStringLiteral("...DONE: ") + HResultToText(FTechnique_CompilationResult));
  return finish(FTechnique_CompilationResult);
}

// The file is told as well, through CheckFileChanged. DropOldestRenderStateArrays raises the tag
// directly, because dropping an array changes nothing in the file.
int32_t TQMT_D3D12_Shader_Technique::IncChangedTAG() {
  const int32_t n = ++FChangedTAG;
  FAssigned_Shader_File->CheckFileChanged();
  return n;
}

// Adapts a description copied from the base data to one pass. Expects the write lock, a Pass
// within FTechnique_Passes_List, and a state whose StateDesc has just been filled from Base, since
// anything not set here keeps the base's value.
void TQMT_D3D12_Shader_Technique::FillRenderState(TQMT_Renderer_D3D12_RenderState& RS, int32_t Pass,
                                                  const TQMT_D3D12_ShaderTechnique_UserObject_BaseData& Base) {
  TQMT_D3D12_Shader_Technique_Pass* pass = FTechnique_Passes_List[size_t(Pass)].get();
  // A pass without parsed settings uses those of the default technique's first pass.
  const TQMT_D3D12_Shader_Technique_Pass_Settings& ps =
      Pass < int32_t(FTechnique_Settings.ShaderPassSettings.size())
          ? FTechnique_Settings.ShaderPassSettings[size_t(Pass)]
          : DefaultTechniqueSettings().ShaderPassSettings[0];
  // The last pass draws into the user's own target even without asking for it, so it gets the
  // base's formats and sample description further down.
  const bool last = Pass == int32_t(FTechnique_Passes_List.size()) - 1;
  TQMT_D3D12_Shader_Manager* manager = FAssigned_Shader_File->FAssigned_Shader_Manager;
  const TQMT_D3D_ShaderPass_RTs_DB* db = Pass < int32_t(Base.Passes_RTs_DB_Array.Passes.size())
                                             ? &Base.Passes_RTs_DB_Array.Passes[size_t(Pass)]
                                             : nullptr;
  switch (pass->PassData().ShaderPassType) {
    case spt_Graphics: {
      RS.StateDesc.Desc_Type = st_Graphics;
      RS.pRendererRootSignature = Base.RootSignature_Graphics;
      D3D12_GRAPHICS_PIPELINE_STATE_DESC& g = RS.StateDesc.Graphics;
      const D3D12_GRAPHICS_PIPELINE_STATE_DESC& b = Base.StateDesc.Graphics;
      // Motion vector and 2D passes replace the whole description, so cull modes from the effect
      // text matter only for 3D passes. There the pass's mode comes before the technique's, and
      // with neither set the base's stays.
      if (ps.IsMotionVectorsPass)
        g = manager->GetPipelineStateDesc_MotionVectors();
      else if (!ps.Render3D)
        g = manager->GetPipelineStateDesc_2D_Quad();
      else if (ps.CullMode.IsSet)
        g.RasterizerState.CullMode = uint32_t(ps.CullMode.Mode);
      else if (FTechnique_Settings.CullMode.IsSet)
        g.RasterizerState.CullMode = uint32_t(FTechnique_Settings.CullMode.Mode);
      // A replacing description brings along a pointer without a reference of its own. It has to
      // be nulled, or the state would later release something it doesn't own.
      g.pRootSignature = nullptr;  // from the record, with its reference, when created
      // Put back from the base because the motion vector and 2D descriptions above overwrite the
      // formats as well. The branches below start from these values.
      std::copy(std::begin(b.RTVFormats), std::end(b.RTVFormats), std::begin(g.RTVFormats));
      g.DSVFormat = b.DSVFormat;
      auto mvDepth = [&] {
        g.DepthStencilState = {true, 1, 2, false};
      };
      if (ps.IsMotionVectorsPass) {
        g.RTVFormats[0] = 16;
        g.DSVFormat = 40;
        g.SampleDesc = {1, 0};
        mvDepth();
      } else if (last || ps.RenderToFinalTarget) {
        g.RTVFormats[0] = b.RTVFormats[0];
        g.DSVFormat = b.DSVFormat;
        g.SampleDesc = b.SampleDesc;
      } else {
        // An intermediate target takes the format from the technique, else from the user's 2D quad
        // setting, else it keeps the base's format copied above.
        if (FTechnique_Settings.SRTs_Format)
          g.RTVFormats[0] = FTechnique_Settings.SRTs_Format;
        else if (Base.Quad2DPass_RTVFormat)
          g.RTVFormats[0] = Base.Quad2DPass_RTVFormat;
        // The pass's own targets give the sample description; without them the base's (3D)
        // or the 2D-quad depth format without multisampling.
        const TQMT_Renderer_D3D12_Resource* target = nullptr;
        if (db) {
          g.DSVFormat = db->Formats.DepthbufferFormat;
          const TQMT_Renderer_D3D12_Resource* t = db->RendertargetTexture[0] ? db->RendertargetTexture[0]->Resource() : nullptr;
          const TQMT_Renderer_D3D12_Resource* s = db->RendertargetSurface[0] ? db->RendertargetSurface[0]->Resource() : nullptr;
          // The texture is preferred to the surface, and either counts only when it really has a
          // GPU resource. If neither has one, the formats are chosen as if there were no target.
          target = t && t->GPUResource ? t : s && s->GPUResource ? s : nullptr;
        }
        if (target) {
          g.SampleDesc = target->GPUResource_Desc.SampleDesc;
        } else if (ps.Render3D) {
          g.DSVFormat = b.DSVFormat;
          g.SampleDesc = b.SampleDesc;
        } else {
          g.DSVFormat = Base.Quad2DPass_DSVFormat;
          g.SampleDesc = {1, 0};
        }
      }
      // Keeps the count within the eight entries of the format and blend arrays. A pass with
      // NumRTs 0 gets a description without colour targets, and the loop below doesn't run.
      g.NumRenderTargets = uint32_t(std::clamp(ps.NumRTs, 0, 8));
      for (int32_t k = 0; k < std::min(ps.NumRTs, 8); ++k) {
        D3D12_RENDER_TARGET_BLEND_DESC& bl = g.BlendState.RenderTarget[k];
        // Sets the complete blend entry; only Dest differs between the two uses. Independent
        // blending is switched on when there are several targets, because without it Direct3D 12
        // applies the first entry to all of them.
        auto additive = [&](uint32_t Dest) {
          bl = {true, 2, Dest, 1, 2, 1, 1, 0xF};
          g.BlendState.AlphaToCoverageEnable = false;
          g.BlendState.IndependentBlendEnable = g.NumRenderTargets > 1;
        };
        if (ps.RT[k] == SRT_SlotIndex_MotionVectors) {
          g.RTVFormats[k] = Base.MV_RTVFormat;
          additive(2);
        } else {
          // Fills only a format that is still 0, so one taken from the base or set above is not
          // replaced.
          if (g.RTVFormats[k] == 0) g.RTVFormats[k] = FTechnique_Settings.SRTs_Format;
          if (ps.IsMotionVectorsPass) {
            additive(1);
            mvDepth();
          }
        }
        // The pass's recorded targets have the last word over all formats chosen before. If the
        // pass names 3 targets but only 2 are recorded, the third format becomes 0.
        if (db) g.RTVFormats[k] = k < db->NumRTs ? db->Formats.RendertargetFormat[k] : 0;
      }
      // Clears formats left over from the base, as Direct3D 12 expects unused entries beyond
      // NumRenderTargets to be unknown, which is 0.
      for (uint32_t k = g.NumRenderTargets; k < 8; ++k) g.RTVFormats[k] = 0;
      break;
    }
    case spt_Compute:
      RS.StateDesc.Desc_Type = st_Compute;
      RS.pRendererRootSignature = Base.RootSignature_Compute;
      RS.StateDesc.Compute.pRootSignature = nullptr;
      break;
    case spt_DXR:
      RS.StateDesc.Desc_Type = st_DXR;
      break;
    default:
      break;
  }
}

// Finds or prepares the states for the base data of U. Q reports that pipelines are still to be
// made. N asks for a look-up only, W is the time given to the locks, C allows the pointer cached
// in U, and V logs a missing root signature record. An array returned with Q true has its
// descriptions but not all pipelines. Null means pending, failed, not locked or without usable
// base data.
TQMT_Renderer_D3D12_RenderState_Array* TQMT_D3D12_Shader_Technique::GetRenderState_Array(
    TQMT_D3D12_ShaderTechnique_UserObject* U, bool& Q, bool N, uint32_t W, bool C, bool V) {
  Q = false;
  if (!U || !Enter_Read(W)) return nullptr;
  TScopeExit leave([this] { Leave_Read(); });
  const HRESULT result = FTechnique_CompilationResult;
  TQMT_D3D12_Shader_Manager* manager = FAssigned_Shader_File->FAssigned_Shader_Manager;
  // Tested before the general failure check because E_PENDING is negative too. The technique is
  // queued, and the caller has to ask again later.
  if (result == E_PENDING) {
    if (manager) manager->AddItemToProcess(this);
    return nullptr;
  }
  if (result < 0) return nullptr;
  // The quick way: if no change was made since U took its copies and all of them are valid, the
  // cached pointer is returned without hashing the base data. The tag is what shows that the array
  // behind the pointer may be gone.
  if (C && U->FRenderStatesArrayPtr_InTechnique && U->FRenderStates_mTechniqueChangedTag == FChangedTAG) {
    const bool allValid = !U->FRenderStates.Items.empty() &&
                          std::all_of(U->FRenderStates.Items.begin(), U->FRenderStates.Items.end(), [](const auto& s) {
                            return s && !RenderStateOps::IsNil(*s) && s->FIsValid;
                          });
    if (allValid) return U->FRenderStatesArrayPtr_InTechnique;
  }
  if (!C) U->FRenderStatesArrayPtr_InTechnique = nullptr;
  const TQMT_D3D12_ShaderTechnique_UserObject_BaseData* base = U->FpActiveBaseData;
  const QString head = QStringLiteral("TQMT_D3D12_Shader_Technique(") + FTechnique_DebugName + QStringLiteral(").GetRenderState_Array ");
  if (!base) {
    RendererLog(head + QStringLiteral("error: (ShaderTechnique_UserObject.FpActiveBaseData = nil)"));
    return nullptr;
  }
  // A record without a signature is logged every time, a missing record only if V is set. Both
  // give false and end the request, since Init can't create a pipeline without the signature.
  auto checkRecord = [&](TQMT_Renderer_D3D12_RootSignature* r, const char* Kind) {
    if (r && r->RootSignature) return true;
    if (r)
      RendererLog(head + QStringLiteral("error: (ShaderTechnique_UserObject.FpActiveBaseData.%1.rootignaturePTR.rootignature = nil)")
                             .arg(QLatin1String(Kind)));
    else if (V)
      RendererLog(head + QStringLiteral("warning: (ShaderTechnique_UserObject.FpActiveBaseData.%1.rootignaturePTR = nil)")
                             .arg(QLatin1String(Kind)));
    return false;
  };
  if ((base->StateDesc.Desc_Type & st_Graphics) && !checkRecord(base->RootSignature_Graphics, "Graphics")) return nullptr;
  if ((base->StateDesc.Desc_Type & st_Compute) && !checkRecord(base->RootSignature_Compute, "Compute")) return nullptr;
  const uint32_t key = base->Key();
  auto it = FRenderStatesList.find(key);
  const size_t passes = FTechnique_Passes_List.size();
  // An array counts as found only if it fits the present number of passes and none of its states
  // is waiting. Otherwise it is worked on again below.
  if (it != FRenderStatesList.end() && it->second->Items.size() == passes && !it->second->AnyPending())
    return it->second.get();
  // With N set nothing is built or queued; Q tells the caller that a call without N would have to
  // do so.
  if (N) {
    Q = true;
    return nullptr;
  }
  // The read lock is still held here, so the file's lock must let a reading thread enter for
  // writing. If that fails, the array isn't touched, and the scope exit leaves the read lock.
  if (!Enter_Write(W)) return nullptr;
  if (it == FRenderStatesList.end()) {
    // Called before the insertion, so the new array finds room within the limit. It runs only when
    // the key is not in the map, so it can't remove the array being worked on.
    DropOldestRenderStateArrays();
    auto a = std::make_unique<TQMT_Renderer_D3D12_RenderState_Array>();
    // The key is written as eight hexadecimal digits, and the whole suffix is put in upper case:
    // key 6699 gives ".KEY[00001A2B]".
    a->FDebugName = FTechnique_DebugName + QStringLiteral(".Key[%1]").arg(key, 8, 16, QLatin1Char('0')).toUpper();
    it = FRenderStatesList.emplace(key, std::move(a)).first;
    // Remembers the order of creation, which DropOldestRenderStateArrays follows. Looking an array
    // up later doesn't move its key.
    FRenderStatesOrder.push_back(key);
  }
  TQMT_Renderer_D3D12_RenderState_Array* array = it->second.get();
  if (array->Items.size() != passes) array->SetCount(passes);
  int32_t counted = 0;
  for (size_t i = 0; i < passes; ++i) {
    IQMT_Renderer_D3D12_RenderState& slot = array->Items[i];
    if (!slot)
      slot = RenderStateOps::Create(FTechnique_DebugName + QStringLiteral(".RS[%1]").arg(i));
    else
      slot->FIsValid = !RenderStateOps::IsNil(*slot);
    // A state that is already built is kept, so repeating the request for a partly finished array
    // prepares only the rest.
    if (slot->FIsValid && !RenderStateOps::IsNil(*slot)) {
      RendererLog(head + QStringLiteral("Info: DestRenderState[%1 / %2] already compiled").arg(i).arg(passes));
      continue;
    }
    ++counted;
    RenderStateOps::Reset(*slot, false);
    CopyDescWithoutReferences(slot->StateDesc, base->StateDesc);
    // Byte code from the base data must not stay: Init sets only the stages this pass has, so a
    // left-over geometry shader, for example, would end up in its pipeline.
    slot->StateDesc.Graphics.VS = slot->StateDesc.Graphics.PS = slot->StateDesc.Graphics.DS =
        slot->StateDesc.Graphics.HS = slot->StateDesc.Graphics.GS = {};
    slot->StateDesc.Compute.CS = {};
    FillRenderState(*slot, int32_t(i), *base);
  }
  // Queued once for all prepared states, after they are filled. The write lock is still held, so
  // the work can't begin on a half-filled array.
  if (counted > 0) {
    Q = true;
    if (manager) manager->AddItemToProcess(this);
  }
  Leave_Write();
  return array;
}

// Checks whether the array under Key still consists of the very pipelines in Copies, compared by
// pointer and slot by slot. A pending technique gives null as well, since E_PENDING is negative.
// The lock is tried with a wait of 0, so null can also mean that it was busy.
TQMT_Renderer_D3D12_RenderState_Array* TQMT_D3D12_Shader_Technique::ArrayHoldingPipelines(
    uint32_t Key, const TQMT_Renderer_D3D12_RenderState_Array& Copies) {
  if (FTechnique_CompilationResult < 0 || !Enter_Read(0)) return nullptr;
  TQMT_Renderer_D3D12_RenderState_Array* found = nullptr;
  auto it = FRenderStatesList.find(Key);
  if (it != FRenderStatesList.end() && it->second->Items.size() == Copies.Items.size()) {
    const auto& items = it->second->Items;
    bool same = true;
    for (size_t i = 0; same && i < items.size(); ++i)
      same = items[i] && Copies.Items[i] && items[i]->FIsValid && items[i]->PipelineState &&
             items[i]->PipelineState == Copies.Items[i]->PipelineState;
    if (same) found = it->second.get();
  }
  Leave_Read();
  return found;
}

// Under the write lock. Every user's copies share their pipelines by reference, so a dropped
// array costs only its own references; the new change tag keeps users from handing back a
// pointer to it and makes them look their array up again.
void TQMT_D3D12_Shader_Technique::DropOldestRenderStateArrays() {
  bool dropped = false;
  // Stops as soon as one place is free: with the map exactly at the limit, one array goes. Pending
  // arrays are passed over, so the map can grow beyond the limit when all of them are waiting.
  for (auto k = FRenderStatesOrder.begin(); FRenderStatesList.size() >= kRenderStateArraysMax && k != FRenderStatesOrder.end();) {
    auto it = FRenderStatesList.find(*k);
    // RenderStates_RemoveRootSignature erases arrays without touching the order list, so keys
    // without an array turn up here and are cleaned away.
    if (it == FRenderStatesList.end()) {
      k = FRenderStatesOrder.erase(k);
      continue;
    }
    if (it->second->AnyPending()) {  // the shader thread is about to fill it
      ++k;
      continue;
    }
    it->second->Clear();
    FRenderStatesList.erase(it);
    k = FRenderStatesOrder.erase(k);
    dropped = true;
  }
  // Raised once, however many arrays were dropped; users only compare the tag for equality.
  if (dropped) ++FChangedTAG;
}

// The lock covers the look-up, not the use of the result. The raw pointer is good until Clear or
// Prepare empties the pass list.
TQMT_D3D12_Shader_Technique_Pass* TQMT_D3D12_Shader_Technique::GetTechniquePassNr(int32_t Index) {
  if (!Enter_Read(0xFFFFFFFF)) return nullptr;
  TQMT_D3D12_Shader_Technique_Pass* p =
      Index >= 0 && Index < int32_t(FTechnique_Passes_List.size()) ? FTechnique_Passes_List[size_t(Index)].get() : nullptr;
  Leave_Read();
  return p;
}

// Takes no lock and points into the settings vector, so the pointer must not be kept across
// Prepare, which fills that vector anew.
const TQMT_D3D12_Shader_Technique_Pass_Settings* TQMT_D3D12_Shader_Technique::GetTechniquePassSettingsNr(
    int32_t Index) const {
  const auto& s = FTechnique_Settings.ShaderPassSettings;
  return Index >= 0 && Index < int32_t(s.size()) ? &s[size_t(Index)] : nullptr;
}

// 0 can also mean that the lock was not gained.
int32_t TQMT_D3D12_Shader_Technique::GetPassesCount() {
  if (!Enter_Read(0xFFFFFFFF)) return 0;
  const int32_t n = int32_t(FTechnique_Passes_List.size());
  Leave_Read();
  return n;
}

// An index out of range gives a default value, so the caller needs no check of its own.
TQMT_Value4 TQMT_D3D12_Shader_Technique::GetSVBaseValue(int32_t Index) const {
  return Index >= 0 && Index < kShaderVarCount ? FShaderVarBaseValues[Index].ParameterValue : TQMT_Value4();
}

int32_t TQMT_D3D12_Shader_Technique::RenderStatesCount() {
  if (!Enter_Read(0xFFFFFFFF)) return 0;
  const int32_t n = int32_t(FRenderStatesList.size());
  Leave_Read();
  return n;
}

// Removes the arrays made with R before that record goes away. They are recognised by the record
// of their first state. The write lock is held throughout, so no array with R can be added
// meanwhile.
void TQMT_D3D12_Shader_Technique::RenderStates_RemoveRootSignature(TQMT_Renderer_D3D12_RootSignature* R) {
  if (!R || !Enter_Write(0xFFFFFFFF)) return;
  bool first = true;
  // Walks backwards because erase returns the element after the removed one, and the next step
  // back then lands on the one before it. With A, B and C, erasing C gives the end, and the step
  // back reaches B.
  for (auto it = FRenderStatesList.end(); it != FRenderStatesList.begin();) {
    --it;
    auto& items = it->second->Items;
    if (items.empty() || !items[0] || items[0]->pRendererRootSignature != R) continue;
    // Users of R are taken off the list once, before the first array is emptied. If no array uses
    // R, the list isn't touched.
    if (first) UserObjects_ForceReInit(R);
    first = false;
    it->second->Clear();
    it = FRenderStatesList.erase(it);
  }
  Leave_Write();
}

// The user list has its own lock, so users can register without the file's lock. Adding a user
// twice has no effect, so one removal is always enough.
void TQMT_D3D12_Shader_Technique::UserObjects_Add(TQMT_D3D12_ShaderTechnique_UserObject* User) {
  std::scoped_lock lock(FUsersLock);
  if (std::find(FShaderTechniqueUserObjectsList.begin(), FShaderTechniqueUserObjectsList.end(), User) ==
      FShaderTechniqueUserObjectsList.end())
    FShaderTechniqueUserObjectsList.push_back(User);
}

// The list holds plain pointers that UserObjects_ForceReInit follows, so a user must be removed
// before it is destroyed. Removing one that isn't listed does nothing.
void TQMT_D3D12_Shader_Technique::UserObjects_Remove(TQMT_D3D12_ShaderTechnique_UserObject* User) {
  std::scoped_lock lock(FUsersLock);
  std::erase(FShaderTechniqueUserObjectsList, User);
}

// Null takes all users off the list; otherwise only those whose base data names R for graphics or
// compute go. It is called with the file's write lock held and then takes FUsersLock, so code
// holding FUsersLock must not wait for the file's lock. Exceptions end here because the destructor
// comes this way through Clear, and one leaving a destructor would end the program.
void TQMT_D3D12_Shader_Technique::UserObjects_ForceReInit(TQMT_Renderer_D3D12_RootSignature* R) {
  try {
    std::scoped_lock lock(FUsersLock);
    auto& l = FShaderTechniqueUserObjectsList;
    if (!R) {
      l.clear();
      return;
    }
    std::erase_if(l, [&](TQMT_D3D12_ShaderTechnique_UserObject* u) {
      return u->FBaseData.RootSignature_Graphics == R || u->FBaseData.RootSignature_Compute == R;
    });
  } catch (const std::exception& e) {
    RendererLog(QStringLiteral("TQMT_D3D12_Shader_Technique.UserObjects_ForceReInit(") + FTechnique_Name +
                QStringLiteral(") exception: ") + QString::fromUtf8(e.what()));
  }
}
