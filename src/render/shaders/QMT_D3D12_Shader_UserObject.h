#pragma once
// The handles through which everything that draws binds a technique (or a whole effect file):
// a handle is its own re-entrant lock, keeps the user's base description and its own copies of
// the technique's render states for it, and checks them against the targets at each use.

#include "render/shaders/QMT_D3D12_Shader_Manager.h"

#include <mutex>

class TQMT_D3D12_Shader_UserObject_BaseClass {
 public:
  explicit TQMT_D3D12_Shader_UserObject_BaseClass(TQMT_D3D12_Shader_Manager* Manager) : FAssignedShaderManager(Manager) {}
  virtual ~TQMT_D3D12_Shader_UserObject_BaseClass() = default;
  void Acquire() { FLock.lock(); }
  void Release() { FLock.unlock(); }
  virtual bool BeginUsage_WaitFor() = 0;
  virtual void EndUsage_Lock() { Release(); }

 protected:
  TQMT_D3D12_Shader_Manager* FAssignedShaderManager;
  std::recursive_mutex FLock;
};

class TQMT_D3D12_ShaderTechnique_UserObject : public TQMT_D3D12_Shader_UserObject_BaseClass,
                                              public IQMT_D3D12_ShaderTechnique_UserObject {
 public:
  TQMT_D3D12_ShaderTechnique_UserObject(TQMT_D3D12_Shader_Manager* Manager, const QString& UserObjectName);
  ~TQMT_D3D12_ShaderTechnique_UserObject() override;

  // ---- binding
  bool Init(const QString& FileName, const QString& TechniqueName, TQMT_D3D12_Shader_Technique_Settings* Settings,
            uint32_t WaitingTime);
  bool DeInit(bool FullRelease) override;
  bool CheckReInit(uint32_t WaitingTime);
  bool CheckNeedsInitThenEnter();
  // Called by the manager while binding.
  void Bound(TQMT_D3D12_Shader_Technique* Technique);

  // ---- use
  bool BeginUsage_IfValid(TQMT_Renderer_D3D12_RootSignature* Used_RootSignature_Compute, uint32_t TimeToWaitFor,
                          bool Fail_if_NO_Renderstates) override;
  bool BeginUsage_IfValid(TQMT_Renderer_Surface* FinalRenderTarget,
                          TQMT_Renderer_DepthStencilSurface* FinalDepthStencilSurface,
                          TQMT_Renderer_D3D12_RootSignature* Used_RootSignature_Graphics, uint32_t TimeToWaitFor,
                          bool Fail_if_NO_Renderstates) override;
  bool BeginUsage_IfValid_BaseData(TQMT_Renderer_D3D12_RootSignature* Used_RootSignature_Graphics,
                                   uint32_t TimeToWaitFor, bool Fail_if_NO_Renderstates);
  bool BeginUsage_WaitFor() override;
  bool Activate_Pass(TQMT_D3D12_Renderer_CommandManager* CommandManager, int32_t PassNr, int32_t CallNr) override;
  void EndUsage() override { Release(); }
  bool CheckGetOrUpdateRenderStateArray(bool DoNotCreate, uint32_t WaitingTime, bool UseCachedArray,
                                        bool Fail_if_NO_Renderstates);
  TQMT_Renderer_D3D12_RenderState* GetRenderState_Pass(int32_t PassIndex);
  void ActiveStates_Reset();

  // ---- accessors
  TQMT_D3D12_Shader_Technique* ShaderTechnique() const { return FShaderTechnique; }
  bool CompilationFailed() const override;
  QString Description() const { return FDescription; }
  int32_t RenderState_Pass_Count();
  TQMT_Renderer_D3D12_RenderState* Active_RenderState() const { return FActive_RenderState; }
  TQMT_D3D12_ShaderTechnique_UserObject_BaseData& BaseData() { return *FpBaseData; }
  TQMT_D3D12_Shader_StateDesc* BaseStateDesc() override { return &FBaseData.StateDesc; }
  TQMT_Renderer_D3D12_RootSignature* BaseRootSignature_Graphics() const { return FBaseData.RootSignature_Graphics; }
  void SetBaseRootSignature_Graphics(TQMT_Renderer_D3D12_RootSignature* Value);
  TQMT_Renderer_D3D12_RootSignature* BaseRootSignature_Compute() const { return FBaseData.RootSignature_Compute; }
  void SetBaseRootSignature_Compute(TQMT_Renderer_D3D12_RootSignature* Value);
  DXGI_SAMPLE_DESC Quad2DPass_SampleDesc() const { return FBaseData.Quad2DPass_SampleDesc; }
  void SetQuad2DPass_SampleDesc(DXGI_SAMPLE_DESC Value);
  DXGI_FORMAT GetQuad2DPass_RTVFormat() const { return FBaseData.Quad2DPass_RTVFormat; }
  void SetQuad2DPass_RTVFormat(DXGI_FORMAT Value);
  DXGI_FORMAT GetQuad2DPass_DSVFormat() const { return FBaseData.Quad2DPass_DSVFormat; }
  void SetQuad2DPass_DSVFormat(DXGI_FORMAT Value);
  bool UsesDXR();
  // How many render-state copies were taken from the technique (a new array or a changed one).
  int32_t CopiesTaken() const { return FCopiesTaken; }
  bool WaitingForStates() const override { return FWaitingForStates; }

  // Read by the technique (under this handle's lock).
  TQMT_D3D12_ShaderTechnique_UserObject_BaseData* FpBaseData;
  TQMT_D3D12_ShaderTechnique_UserObject_BaseData FBaseData;
  TQMT_D3D12_ShaderTechnique_UserObject_BaseData* FpActiveBaseData;
  TQMT_D3D12_ShaderTechnique_UserObject_BaseData FActiveBaseData;
  TQMT_Renderer_D3D12_RenderState_Array FRenderStates;
  TQMT_Renderer_D3D12_RenderState_Array* FRenderStatesArrayPtr_InTechnique = nullptr;
  int32_t FRenderStates_mTechniqueChangedTag = 0;

 private:
  bool TechniqueUsable() const;
  template <class TUpdate, class TMismatch>
  bool BeginUsage(const char* Tag, uint32_t TimeToWaitFor, bool Fail, TUpdate&& Update, TMismatch&& Mismatch,
                  bool ComputeForm);
  void CountNotDrawn();
  bool RenderStatesAllNil() const;
  void ResetCopies();
  void SetToNilCopies();
  // Keeps the current copies under their description and takes those kept for the new one.
  bool SwapCopiesForDescription();

  // Copies of earlier descriptions: a handle shared by users of different states (the default
  // object technique) switches between them without asking the technique again.
  struct TKeptCopies {
    TQMT_D3D12_ShaderTechnique_UserObject_BaseData Base;
    TQMT_Renderer_D3D12_RenderState_Array States;
    uint32_t Key = 0;
  };
  static constexpr size_t kKeptCopiesMax = 8;
  std::vector<TKeptCopies> FKeptCopies;  // the most recent last
  int32_t FCopiesTaken = 0;
  // The last look-up found the technique or its pipelines still being made: a wait, no failure.
  bool FWaitingForStates = false;
  // The last binding found the effect file held by the manager thread (compiling a technique of
  // it): the next use binds again.
  bool FBindBusy = false;

  QString FUserObjectName, FFileName, FTechniqueName, FDescription;
  TQMT_D3D12_Shader_Technique* FShaderTechnique = nullptr;
  TQMT_Ref<TQMT_D3D12_Shader_Technique> FShaderTechnique_I;
  // The array the copies came from (the technique's look-up may forget its cached pointer).
  TQMT_Renderer_D3D12_RenderState_Array* FCopiedFrom = nullptr;
  IQMT_Renderer_D3D12_RenderState FActive_RenderStateI;
  TQMT_Renderer_D3D12_RenderState* FActive_RenderState = nullptr;
  // Set while a target form updates the base description: the values its check compares.
  DXGI_FORMAT FCheckFormat = 0, FCheckDepthFormat = 0;
  DXGI_SAMPLE_DESC FCheckSampleDesc{1, 0};
};

class TQMT_D3D12_ShaderFile_UserObject : public TQMT_D3D12_Shader_UserObject_BaseClass {
 public:
  explicit TQMT_D3D12_ShaderFile_UserObject(TQMT_D3D12_Shader_Manager* Manager)
      : TQMT_D3D12_Shader_UserObject_BaseClass(Manager) {}
  ~TQMT_D3D12_ShaderFile_UserObject() override { DeInit(); }
  bool Init(const QString& FileName);
  bool DeInit();
  bool BeginUsage_IfValid();
  bool BeginUsage_WaitFor() override;
  void EndUsage() { Release(); }
  TQMT_D3D12_Shader_File* ShaderFile() const { return FShaderFile; }
  void Bound(TQMT_D3D12_Shader_File* File);

 private:
  QString FFileName;
  TQMT_D3D12_Shader_File* FShaderFile = nullptr;
  TQMT_Ref<TQMT_D3D12_Shader_File> FShaderFile_I;
};
