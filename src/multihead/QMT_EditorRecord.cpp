// The render records' shared set-up and the editor views' drawing steps.
#include "multihead/QMT_EditorRecord.h"

#include "render/core/QMT_D3D_Renderer.h"
#include "render/core/QMT_D3D_Renderer_Unit.h"
#include "render/core/QMT_D3D_Renderer_WarpData.h"

#include <algorithm>
#include <array>

// Sets up the descriptor ranges and vertex arrays a render record draws from, and paints the
// editor views with them. PrepareRecordResources has to run first, because the texture and handle
// functions do nothing without its heaps. A paint then goes through TEditorPainter: Begin writes
// the step's state into the technique and binds the record through BeginStep, vertices are
// gathered and drawn, and End closes the step. Textures share one 32-slot GPU range, whose next
// free slot is DescriptorHeap_GPU_SRV_Index; each handle texture remembers its own slot in
// SRVTexIndexCB.
void PrepareRecordResources(TQMT_D3D_Renderer* r, TQMT_MeshDataForCommandManager& D, const QString& Name) {
  if (r && r->FD3D12_DescriptorHeap_CPU_CBV_SRV_UAV_Master && r->FD3D12_DescriptorHeap_GPU_CBV_SRV_UAV_Master) {
    if (!D.DescriptorHeap_CPU_SRV)
      D.DescriptorHeap_CPU_SRV = std::make_unique<TQMT_Renderer_D3D12_DescriptorHeapSlave>(
          Name + QStringLiteral(".DescriptorHeap_CPU_SRV"), r->FD3D12_DescriptorHeap_CPU_CBV_SRV_UAV_Master);
    if (!D.DescriptorHeap_GPU_SRV)
      D.DescriptorHeap_GPU_SRV = std::make_unique<TQMT_Renderer_D3D12_DescriptorHeapSlave>(
          Name + QStringLiteral(".DescriptorHeap_GPU_SRV"), r->FD3D12_DescriptorHeap_GPU_CBV_SRV_UAV_Master);
    DXCheckResult(D.DescriptorHeap_CPU_SRV->Init(32, 0, &r->FD3D12_NULL_SRVDescriptorHandle12_Tex2D), false, false,
                  Name + QStringLiteral(".DescriptorHeap_CPU_SRV.Init"));
    const HRESULT gpu = D.DescriptorHeap_GPU_SRV->Init(32, 0, &r->FD3D12_NULL_SRVDescriptorHandle12_Tex2D);
    DXCheckResult(gpu, false, false, Name + QStringLiteral(".DescriptorHeap_GPU_SRV.Init"));
    // Only a result of exactly 0 puts the counter back to 2, which keeps slots 0 and 1 out of its
    // reach. Another success code, such as S_FALSE, leaves it alone, so slots already given out
    // are not given out again.
    if (gpu == 0) D.DescriptorHeap_GPU_SRV_Index = 2;
  }
  if (!D.VertexBuffer_Array)
    D.VertexBuffer_Array = std::make_unique<TQMT_Renderer_VertexBufferArrayArray>(3, Name + QStringLiteral(".VB_Array"));
}

// The tests go from the pointer inwards, so a null texture or one without a resource ends the
// chain before anything behind it is read.
bool ReadyTexture(const TQMT_Renderer_Texture* T) {
  return T && T->Resource() && T->Resource()->GPUResource && T->SRVData.IsSet;
}

int32_t PutTexture(TQMT_D3D_Renderer* R, TQMT_D3D12_Renderer_CommandManager* M, TQMT_MeshDataForCommandManager& D,
                   TQMT_Renderer_Texture* T, int32_t Slot) {
  // Slots 0 to 31 match the 32 descriptors the range was initialised with; a copy to slot 32 would
  // land outside it.
  if (!ReadyTexture(T) || !D.DescriptorHeap_GPU_SRV || Slot < 0 || Slot >= 32) return -1;
  // The transition starts from the state the resource itself records, so the texture may come from
  // any earlier use. It is recorded before the draw that samples the texture.
  R->D3D12_ResourceBarrier(&M->Renderer_CommandList(), T->Resource(), T->Resource()->GPUResource_State,
                           D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE);
  D.DescriptorHeap_GPU_SRV->CopyDescriptorHandle(uint32_t(Slot), &T->SRVData.SRVDescriptorHandle12, true);
  return Slot;
}

bool BeginStep(TQMT_D3D_Renderer* R, TQMT_D3D12_Renderer_CommandManager* M, IQMT_D3D12_ShaderTechnique_UserObject* T,
               TQMT_MeshDataForCommandManager& D, const D3D12_VIEWPORT& Viewport, int32_t Pass) {
  TQMT_D3D12_Renderer_CommandList& list = M->Renderer_CommandList();
  // The technique is begun for the targets now active on the list, so the caller must have set
  // them before. A null technique counts as not ready.
  if (!T || !T->BeginUsage_IfValid(list.ActiveRenderTargets[0], list.ActiveDepthStencilSurface,
                                   &R->FD3D12_RootSignature_SoftedgeWarp, 0, true))
    return false;
  if (!T->Activate_Pass(M, Pass, 0)) {
    // Balances the successful BeginUsage_IfValid. After a false result the caller must therefore
    // not end the technique again.
    T->EndUsage();
    return false;
  }
  M->CommandList()->RSSetScissorRect(R->FD3D12_ScissorRect);
  list.SetViewport12(Viewport);
  // Kept in the record as well as sent, because DrawEditorHandle sends the same constants again
  // later in the step.
  D.ConstantbufferRootSig.sViewport = Viewport;
  R->D3D12_SetGraphicsRoot32BitConstants(M, 0, sizeof(D.ConstantbufferRootSig) / 4, &D.ConstantbufferRootSig);
  // Bound from slot 0, so a shader index equals the slot number that PutTexture returned.
  if (D.DescriptorHeap_GPU_SRV) R->D3D12_SetGraphicsRootDescriptorTable(M, 1, D.DescriptorHeap_GPU_SRV->DescriptorHandleGPU(0));
  return true;
}

// Changes the technique's shared description in place, so it has to run before the technique is
// begun. Without a technique or description it does nothing.
void SetStepState(IQMT_D3D12_ShaderTechnique_UserObject* T, const TStepState& S) {
  TQMT_D3D12_Shader_StateDesc* d = T ? T->BaseStateDesc() : nullptr;
  if (!d) return;
  D3D12_GRAPHICS_PIPELINE_STATE_DESC& g = d->Graphics;
  g.DepthEnable = false;
  g.DepthStencilState.DepthEnable = false;
  g.PrimitiveTopologyType = S.Topology;
  g.RasterizerState.FillMode = S.Fill;
  // Cull mode 1 is none: triangles show whichever way the record's matrices turn them.
  g.RasterizerState.CullMode = 1;
  g.RasterizerState.MultisampleEnable = g.RasterizerState.AntialiasedLineEnable = false;
  g.BlendState.IndependentBlendEnable = false;
  D3D12_RENDER_TARGET_BLEND_DESC& b = g.BlendState.RenderTarget[0];
  b.BlendEnable = S.Blend;
  // Operation 1 is add and source factor 2 is one, so colours are expected premultiplied when Dest
  // is kInvSrcAlpha. A source of 0.5 with alpha 0.5 over 1.0 gives 0.5 + 1.0 * 0.5 = 1.0. With
  // kOne the source is simply added.
  b.BlendOp = b.BlendOpAlpha = 1;
  b.SrcBlend = b.SrcBlendAlpha = 2;
  b.DestBlend = b.DestBlendAlpha = S.Dest;
}

// Copies the saved descriptions back through the raw technique pointers, so the techniques must
// outlive this object.
TStepStates::~TStepStates() {
  for (auto it = FKept.rbegin(); it != FKept.rend(); ++it)
    if (TQMT_D3D12_Shader_StateDesc* d = it->first->BaseStateDesc()) *d = *it->second;
}

void TStepStates::Set(IQMT_D3D12_ShaderTechnique_UserObject* T, const TStepState& S) {
  TQMT_D3D12_Shader_StateDesc* d = T ? T->BaseStateDesc() : nullptr;
  if (!d) return;
  // Only the first Set on a technique saves its description. Saving again on a second step would
  // store the first step's settings and put those back at the end.
  const bool kept = std::any_of(FKept.begin(), FKept.end(), [&](const auto& K) { return K.first == T; });
  if (!kept) FKept.emplace_back(T, std::make_shared<TQMT_D3D12_Shader_StateDesc>(*d));
  SetStepState(T, S);
}

void LoadEditorHandles(TQMT_D3D_Renderer* R, TQMT_D3D12_Renderer_CommandManager* M, TQMT_MeshDataForCommandManager& D) {
  static const char* const kHandles[11] = {
      "BM_ANFASSER_RUND",   "BM_ANFASSER_TOPLEFT",  "BM_ANFASSER_TOPRIGHT",    "BM_ANFASSER_BOTTOMRIGHT",
      "BM_ANFASSER_BOTTOMLEFT", "BM_ANFASSER_KREUZ1", "BM_ANFASSER_KREUZ2",      "BM_ANFASSER_ANCOR_TOP",
      "BM_ANFASSER_ANCOR_BOTTOM", "BM_ANFASSER_ANCOR_LEFT", "BM_ANFASSER_ANCOR_RIGHT"};
  // The first eleven entries of Textures() must stay in the order of kHandles, since both are read
  // with the same index.
  const std::array<TQMT_Renderer_Texture*, 13> textures = D.Textures();
  for (int i = 0; i < 11; ++i) {
    TQMT_Renderer_Texture& t = *textures[size_t(i)];
    if (ReadyTexture(&t) && t.SRVData.SRVTexIndexCB >= 0) {
      // A rebuilt record refills its range with null views: the handle goes back into its slot.
      PutTexture(R, M, D, &t, t.SRVData.SRVTexIndexCB);
      // Lifts the counter past a slot that is in use: with the counter at 2 and a handle in slot 7
      // it becomes 8, so a new texture cannot overwrite that handle.
      D.DescriptorHeap_GPU_SRV_Index = std::max(D.DescriptorHeap_GPU_SRV_Index, t.SRVData.SRVTexIndexCB + 1);
      continue;
    }
    if (ReadyTexture(&t) || D.DescriptorHeap_GPU_SRV_Index >= 32 || !D.DescriptorHeap_CPU_SRV) continue;
    if (SUCCEEDED(R->CreateNewTextureFromResource(QLatin1String(kHandles[i]), t, D.DescriptorHeap_CPU_SRV.get(), true)) &&
        t.SRVData.IsSet) {
      // The slot is used up only after the bitmap was made; a failed one leaves the counter
      // unchanged and is tried again on the next call. Starting from 2, eleven new handles take
      // slots 2 to 12.
      t.SRVData.SRVTexIndexCB = PutTexture(R, M, D, &t, D.DescriptorHeap_GPU_SRV_Index++);
    }
  }
}

void DrawEditorHandle(TQMT_D3D_Renderer* R, TQMT_D3D12_Renderer_CommandManager* CmdManager,
                      TQMT_MeshDataForCommandManager& Data, float X, float Y, TQMT_Renderer_Texture& Texture,
                      uint32_t Color, float Scale) {
  if (!CmdManager || !R || !ReadyTexture(&Texture) || Texture.SRVData.SRVTexIndexCB < 0 || !Data.VertexBuffer_Array ||
      !Data.DescriptorHeap_GPU_SRV)
    return;
  // Half the sprite's edge: Scale 1 gives 8, so the quad runs from X - 8 to X + 8 and is centred
  // on the point.
  const float s = Scale * 16 / 2;
  // For example, 0x80FF0000 gives a = 128/255, about 0.5, with r = 1 and g = b = 0.
  const float a = float((Color >> 24) & 0xFF) / 255, r = float((Color >> 16) & 0xFF) / 255,
              g = float((Color >> 8) & 0xFF) / 255, b = float(Color & 0xFF) / 255;
  // Top left, top right, bottom left, bottom right: the order a triangle strip (topology 5 below)
  // needs to fill the quad with two triangles.
  const TSimpleVertex v[4] = {{X - s, Y - s, 0, r, g, b, a, 0, 0, {}},
                              {X + s, Y - s, 0, r, g, b, a, 1, 0, {}},
                              {X - s, Y + s, 0, r, g, b, a, 0, 1, {}},
                              {X + s, Y + s, 0, r, g, b, a, 1, 1, {}}};
  // The range stays bound from slot 0 (a table from the handle's slot would reach past the
  // range); the constants name the handle's slot instead.
  Data.ConstantbufferRootSig.iTexLevel_BaseTexture = Texture.SRVData.SRVTexIndexCB;
  // BeginStep sent the constants before this handle's slot was known, so they go out again for
  // each sprite.
  R->D3D12_SetGraphicsRoot32BitConstants(CmdManager, 0, 38, &Data.ConstantbufferRootSig);
  // The upload goes into the paint's own list: one submit per paint, not one per handle.
  R->D3D12_DrawInstancedUP(CmdManager, *Data.VertexBuffer_Array, 5, 4, 52, v, CmdManager, nullptr,
                           D3D12_RESOURCE_STATE_VERTEX_AND_CONSTANT_BUFFER, false);
}

// The combined matrix is worked out once here. The record's matrices must be final before the
// painter is made, or Screen answers with old ones.
TEditorPainter::TEditorPainter(TQMT_D3D_Renderer* R, TQMT_D3D12_Renderer_CommandManager* M,
                               TQMT_MeshDataForCommandManager& D)
    : R(R), M(M), D(D) {
  TD3DXMatrix wv;
  Matrix_Multiply(wv, D.matView, D.matWorld);
  Matrix_Multiply(FProj, D.matProj, wv);
}

bool TEditorPainter::Begin(IQMT_D3D12_ShaderTechnique_UserObject* T, const TStepState& S,
                           const D3D12_VIEWPORT& Viewport) {
  // The state goes in before the step is begun, because beginning picks the pipeline from the
  // description.
  FStates.Set(T, S);
  if (BeginStep(R, M, T, D, Viewport)) return true;
  // Stays set for the rest of the paint, so Result reports S_FALSE even when later steps succeed.
  FBeginFailed = true;
  return false;
}

// Call it only after a Begin that returned true. FLast starts as E_FAIL, so a paint in which no
// step was ended or refused reports failure.
void TEditorPainter::End(IQMT_D3D12_ShaderTechnique_UserObject* T) {
  T->EndUsage();
  FLast = S_OK;
}

void TEditorPainter::Vertex(const TD3DXVector3& P, const TD3DColorValue& C) {
  FVerts.push_back({P.x, P.y, P.z, C.r, C.g, C.b, C.a, 0, 0, {}});
}

void TEditorPainter::Draw(uint32_t Topology) {
  if (!FVerts.empty() && D.VertexBuffer_Array)
    R->D3D12_DrawInstancedUP(M, *D.VertexBuffer_Array, Topology, uint32_t(FVerts.size()), 52, FVerts.data(), M,
                             nullptr, D3D12_RESOURCE_STATE_VERTEX_AND_CONSTANT_BUFFER, false);
  // Cleared even when nothing could be drawn, so the vertices do not turn up in the next draw with
  // another topology.
  FVerts.clear();
}

TD3DXVector3 TEditorPainter::Screen(const TD3DXVector3& P) const {
  const TD3DXMatrix& m = FProj;
  const D3D12_VIEWPORT& vp = D.ViewPort;
  const float x = P.x * m.m[0][0] + P.y * m.m[1][0] + P.z * m.m[2][0] + m.m[3][0];
  const float y = P.x * m.m[0][1] + P.y * m.m[1][1] + P.z * m.m[2][1] + m.m[3][1];
  const float w = P.x * m.m[0][3] + P.y * m.m[1][3] + P.z * m.m[2][3] + m.m[3][3];
  // A w of 0 skips the perspective division instead of producing infinities.
  const float nx = w != 0 ? x / w : x, ny = w != 0 ? y / w : y;
  // Maps -1..1 to pixels with y turned over, as clip space points up and pixels run down. In a 200
  // x 100 viewport at (0, 0), nx = 0 and ny = 0 give (100, 50), and ny = 1 gives the top edge.
  return Vec3_Set(vp.TopLeftX + (nx + 1) * vp.Width / 2, vp.TopLeftY + (1 - ny) * vp.Height / 2, 0);
}

void TEditorPainter::Outline(const QString& Name) {
  if (!D.Vertexbuffer_SourceRect.Resource()) {
    // The first corner is repeated as the fifth vertex, because a line strip does not close
    // itself.
    const TSimpleVertex v[5] = {{-0.5f, 0.5f, 0, 1, 1, 1, 1, 0, 0, {}},
                                {-0.5f, -0.5f, 0, 1, 1, 1, 1, 0, 1, {}},
                                {0.5f, -0.5f, 0, 1, 1, 1, 1, 1, 1, {}},
                                {0.5f, 0.5f, 0, 1, 1, 1, 1, 1, 0, {}},
                                {-0.5f, 0.5f, 0, 1, 1, 1, 1, 0, 0, {}}};
    DXCheckResult(R->D3D12_CreateOrUpdate_VertexBuffer_WaitFor(Name + QStringLiteral(".Vertexbuffer_SourceRect"),
                                                               D.Vertexbuffer_SourceRect, int32_t(sizeof v), 52, v,
                                                               D3D12_RESOURCE_STATE_VERTEX_AND_CONSTANT_BUFFER, nullptr,
                                                               false, nullptr, false),
                  false, false, Name + QStringLiteral(".Vertexbuffer_SourceRect"));
    return;
  }
  TQMT_Renderer_D3D12_Resource* vb = D.Vertexbuffer_SourceRect.Resource();
  // The resource object can exist without a buffer behind it; then there is nothing to bind.
  if (!vb->GPUResource) return;
  ID3D12GraphicsCommandList* list = M->CommandList();
  list->IASetPrimitiveTopology(3);
  list->IASetVertexBuffer(vb->GPUResource->Buffer);
  list->DrawInstanced(5, 1, 0, 0);
}
