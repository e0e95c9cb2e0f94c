#pragma once
// What warp and mask render records share: their descriptor ranges and vertex arrays, the
// editor views' pipeline steps, handle sprites and the 52-byte vertex lines are drawn with.

#include "render/foundation/QMT_D3D_Renderer_CommandManager.h"
#include "render/foundation/QMT_Renderer_Types_Math.h"
#include "platform/Win32_Types.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

class TQMT_D3D_Renderer;
class TQMT_D3D12_Renderer_CommandManager;
struct TQMT_MeshDataForCommandManager;
struct IQMT_D3D12_ShaderTechnique_UserObject;
struct TQMT_D3D12_Shader_StateDesc;
class TQMT_Renderer_Texture;


void PrepareRecordResources(TQMT_D3D_Renderer* R, TQMT_MeshDataForCommandManager& D, const QString& Name);

// The renderer's 52-byte vertex for lines and sprites.
struct TSimpleVertex {
  float x, y, z;
  float r, g, b, a;
  float u, v;
  float pad[4];
};
static_assert(sizeof(TSimpleVertex) == 52);

bool ReadyTexture(const TQMT_Renderer_Texture* T);
// Puts the texture into the record's slot; -1 when it has no view.
int32_t PutTexture(TQMT_D3D_Renderer* R, TQMT_D3D12_Renderer_CommandManager* M, TQMT_MeshDataForCommandManager& D,
                   TQMT_Renderer_Texture* T, int32_t Slot);
// Begins the technique for the list's targets, sets the pass, scissor and viewport, the root
// constants and the record's range; false (nothing bound) when it cannot be begun yet.
bool BeginStep(TQMT_D3D_Renderer* R, TQMT_D3D12_Renderer_CommandManager* M, IQMT_D3D12_ShaderTechnique_UserObject* T,
               TQMT_MeshDataForCommandManager& D, const D3D12_VIEWPORT& Viewport, int32_t Pass = 0);

struct TStepState {
  uint32_t Topology;  // 2 line, 3 triangle
  uint32_t Fill;      // 2 wireframe, 3 solid
  bool Blend;
  uint32_t Dest;  // destination factor (colour and alpha)
};

// The pipeline settings of one editor step, in the technique's description before it is begun;
// the handle keeps a pipeline per description, so steps switch between built ones.
void SetStepState(IQMT_D3D12_ShaderTechnique_UserObject* T, const TStepState& S);
constexpr uint32_t kOne = 2, kInvSrcAlpha = 6;

// Steps set through it, with each technique's description put back when it goes: the output
// draws through the same global techniques and must find the descriptions they were bound with.
class TStepStates {
 public:
  TStepStates() = default;
  TStepStates(const TStepStates&) = delete;
  TStepStates& operator=(const TStepStates&) = delete;
  ~TStepStates();
  void Set(IQMT_D3D12_ShaderTechnique_UserObject* T, const TStepState& S);

 private:
  std::vector<std::pair<IQMT_D3D12_ShaderTechnique_UserObject*, std::shared_ptr<TQMT_D3D12_Shader_StateDesc>>> FKept;
};

// The eleven handle bitmaps, each made once into the next slot of the record's range.
void LoadEditorHandles(TQMT_D3D_Renderer* R, TQMT_D3D12_Renderer_CommandManager* M, TQMT_MeshDataForCommandManager& D);
// One handle sprite (16 px x Scale) at pixel (X, Y), Color as 0xAARRGGBB.
void DrawEditorHandle(TQMT_D3D_Renderer* R, TQMT_D3D12_Renderer_CommandManager* CmdManager,
                      TQMT_MeshDataForCommandManager& Data, float X, float Y, TQMT_Renderer_Texture& Texture,
                      uint32_t Color, float Scale);

// One editor-view paint: its steps begun and ended, lines from memory, points of the record's
// plane in its viewport's pixels, and the paint's result.
class TEditorPainter {
 public:
  TEditorPainter(TQMT_D3D_Renderer* R, TQMT_D3D12_Renderer_CommandManager* M, TQMT_MeshDataForCommandManager& D);
  // One step: its state, begun for the list's targets; false (and "paint again") when not yet.
  bool Begin(IQMT_D3D12_ShaderTechnique_UserObject* T, const TStepState& S, const D3D12_VIEWPORT& Viewport);
  void End(IQMT_D3D12_ShaderTechnique_UserObject* T);
  void Vertex(const TD3DXVector3& P, const TD3DColorValue& C);
  // The vertices given since the last draw, as lines (2) or a strip (3).
  void Draw(uint32_t Topology);
  TD3DXVector3 Screen(const TD3DXVector3& P) const;
  // The editor plane's outline (a line strip of its buffer); the first call only makes the
  // buffer, as the view has always done.
  void Outline(const QString& Name);
  // 1 when a step could not begin, else the last step's result.
  HRESULT Result() const { return FBeginFailed ? S_FALSE : FLast; }

 private:
  TQMT_D3D_Renderer* R;
  TQMT_D3D12_Renderer_CommandManager* M;
  TQMT_MeshDataForCommandManager& D;
  TD3DXMatrix FProj;
  HRESULT FLast = E_FAIL;
  bool FBeginFailed = false;
  std::vector<TSimpleVertex> FVerts;
  TStepStates FStates;
};
