#pragma once
// The shader effects: the manager with its "ORV Shader Manager" compile thread, the effect files
// it keeps by name, their techniques and passes, the compiled shader functions shared by a file,
// and the render-state arrays a technique keeps per base description of its users.

#include "render/shaders/QMT_D3D12_Shader_Parser.h"

#include "core/CachedFile_Manager.h"
#include "core/Global_SyncThreadAccessManager.h"
#include "render/core/QMT_D3D_Renderer.h"
#include "libs/renderer_tools/ORV_Renderer_Tools_Exports.h"

#include <QString>

#include <atomic>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// Not yet done; try again later.
constexpr HRESULT E_PENDING = int32_t(0x8000000A);

class TQMT_D3D12_Shader_Manager;
class TQMT_D3D12_Shader_File;
class TQMT_D3D12_Shader_Technique;
class TQMT_D3D12_ShaderTechnique_UserObject;
class TQMT_D3D12_ShaderFile_UserObject;

// A counted reference to anything with _AddRef/_Release.
template <class T>
class TQMT_Ref {
 public:
  TQMT_Ref() = default;
  explicit TQMT_Ref(T* P, bool AddRef = true) : FP(P) {
    if (FP && AddRef) FP->_AddRef();
  }
  TQMT_Ref(const TQMT_Ref& O) : TQMT_Ref(O.FP) {}
  TQMT_Ref(TQMT_Ref&& O) noexcept : FP(O.FP) { O.FP = nullptr; }
  ~TQMT_Ref() { Reset(); }
  TQMT_Ref& operator=(const TQMT_Ref& O) {
    TQMT_Ref(O).Swap(*this);
    return *this;
  }
  TQMT_Ref& operator=(TQMT_Ref&& O) noexcept {
    TQMT_Ref(std::move(O)).Swap(*this);
    return *this;
  }
  void Reset() {
    T* p = FP;
    FP = nullptr;
    if (p) p->_Release();
  }
  void Swap(TQMT_Ref& O) noexcept { std::swap(FP, O.FP); }
  T* get() const { return FP; }
  T* operator->() const { return FP; }
  T& operator*() const { return *FP; }
  explicit operator bool() const { return FP != nullptr; }

 private:
  T* FP = nullptr;
};

// ---------------------------------------------------------------- render states

using IQMT_Renderer_D3D12_RenderState = TQMT_Ref<TQMT_Renderer_D3D12_RenderState>;

// What a counted render state answers (the record itself lives in the renderer core).
namespace RenderStateOps {
IQMT_Renderer_D3D12_RenderState Create(const QString& DebugName);
// A clone shares the pipeline and the root-signature record of its source.
IQMT_Renderer_D3D12_RenderState Clone(const TQMT_Renderer_D3D12_RenderState* Source);
inline bool IsPending(const TQMT_Renderer_D3D12_RenderState& S) { return S.Result_CreateRenderState == E_PENDING; }
inline bool IsReady(const TQMT_Renderer_D3D12_RenderState& S) { return S.Result_CreateRenderState >= 0; }
inline bool IsValid(const TQMT_Renderer_D3D12_RenderState& S) { return S.FIsValid; }
inline bool IsNil(const TQMT_Renderer_D3D12_RenderState& S) { return !S.PipelineState; }
// Pending again, valid as given; the pipeline goes to the deferred release list.
void Reset(TQMT_Renderer_D3D12_RenderState& S, bool Valid);
// Pipeline and root-signature references dropped; result and valid flag stay.
void SetToNil(TQMT_Renderer_D3D12_RenderState& S);
}  // namespace RenderStateOps

struct TQMT_Renderer_D3D12_RenderState_Array {
  QString FDebugName;
  std::vector<IQMT_Renderer_D3D12_RenderState> Items;
  bool AllNil() const;
  bool AnyNotNil() const { return !AllNil(); }
  bool AnyPending() const;
  void SetCount(size_t Count, const QString& DebugName = QString());
  void Clear() { SetCount(0); }
  void Reset();
  void SetToNil();
};

// ---------------------------------------------------------------- the user's base description

struct TQMT_D3D12_ShaderTechnique_UserObject_BaseData {
  TQMT_D3D12_Shader_StateDesc StateDesc;
  TQMT_Renderer_D3D12_RootSignature* RootSignature_Graphics = nullptr;
  TQMT_Renderer_D3D12_RootSignature* RootSignature_Compute = nullptr;
  DXGI_FORMAT MV_RTVFormat = 16;
  DXGI_FORMAT Quad2DPass_RTVFormat = 0;
  DXGI_FORMAT Quad2DPass_DSVFormat = 0;
  DXGI_SAMPLE_DESC Quad2DPass_SampleDesc{1, 0};
  TQMT_D3D_ShaderPasses_RTs_DB_Array Passes_RTs_DB_Array;
  // Field by field (the description holds a vector); byte code is not compared.
  bool SameAs(const TQMT_D3D12_ShaderTechnique_UserObject_BaseData& O) const;
  // The lookup3 key of the description (byte code left out).
  uint32_t Key() const;
};

// lookup3's hashlittle over Length bytes, chained through InitVal.
uint32_t hashlittle(const void* Key, size_t Length, uint32_t InitVal);

// ---------------------------------------------------------------- process items

class TQMT_D3D12_Shader_Manager_ProcessItem {
 public:
  virtual ~TQMT_D3D12_Shader_Manager_ProcessItem() = default;
  TQMT_D3D12_Shader_Manager_ProcessItem* AsObject() { return this; }
  int32_t _AddRef() { return ++FRefCount; }
  int32_t _Release() {
    const int32_t n = --FRefCount;
    if (n == 0) delete this;
    return n;
  }
  virtual HRESULT ExecuteItem() { return E_NOTIMPL; }
  // The manager gave up on a job that raised on every run.
  virtual void ExecuteGaveUp(const QString& Reason) { (void)Reason; }
  virtual bool Enter_Read(uint32_t WaitingTime) = 0;
  virtual bool Enter_Write(uint32_t WaitingTime) = 0;
  virtual void Leave_Read() = 0;
  virtual void Leave_Write() = 0;
  bool IsValidAndEnlisted() const { return FIsValidAndEnlisted; }

  std::atomic<bool> FIsValidAndEnlisted{true};
  std::atomic<bool> FIsAddedToItemsToProcess{false};
  // Asked for while it ran: it runs once more after this run (the run may have passed what the
  // request needs, e.g. the render states of a new target set).
  bool FRequestedWhileRunning = false;  // under the manager's list lock

 private:
  std::atomic<int32_t> FRefCount{0};
};

// ---------------------------------------------------------------- compiled functions

struct TQMT_D3D12_ShaderData {
  IDxcBlob* ShaderCompilationBlob = nullptr;
  IDxcBlobEncoding* ShaderCompilationErrorBlob = nullptr;
  D3D12_SHADER_BYTECODE ShaderCompilationBytecode;
  HRESULT ShaderCompilationResult = E_PENDING;
  QString ShaderCompilationMessage;
  TQMT_D3D12_Shader_Technique_Pass_ShaderFunctionSettings ShaderFunctionSettings;
  void Prepare() { ShaderCompilationResult = E_PENDING; }
  void SetToNil();
  void Release() { SetToNil(); }
  bool IsNil() const { return !ShaderCompilationBlob && !ShaderCompilationErrorBlob; }
  bool SetByteCodeFromBlob();
};
struct TQMT_D3D12_ShaderFunctionData {
  ~TQMT_D3D12_ShaderFunctionData() { ShaderData.SetToNil(); }
  TQMT_D3D12_ShaderData ShaderData;
};
// The compiled functions of one effect file, keyed by kind, target and name.
class TQMT_D3D12_ShaderFunctionData_List {
 public:
  TQMT_D3D12_ShaderFunctionData* SFD_Add(const TQMT_D3D12_Shader_Technique_Pass_ShaderFunctionSettings& S);
  TQMT_D3D12_ShaderFunctionData* SFDByName(TQMT_D3D12_ShaderFunctionType Kind, const QString& Target,
                                           const QString& Name);
  int32_t SFD_Count() const { return int32_t(FItems.size()); }
  TQMT_D3D12_ShaderFunctionData* GetSFD(int32_t Index);
  void SFD_SetToNil();
  void SFD_Clear() { FItems.clear(); }

 private:
  std::vector<std::unique_ptr<TQMT_D3D12_ShaderFunctionData>> FItems;
};

// ---------------------------------------------------------------- passes

class TQMT_D3D12_Shader_Technique_Pass : public TQMT_D3D12_Shader_Manager_ProcessItem {
 public:
  TQMT_D3D12_Shader_Technique_Pass(TQMT_D3D12_Shader_Technique* Technique, int32_t PassIndex);
  ~TQMT_D3D12_Shader_Technique_Pass() override { Clear(); }
  HRESULT ExecuteItem() override;
  bool Enter_Read(uint32_t WaitingTime) override;
  bool Enter_Write(uint32_t WaitingTime) override;
  void Leave_Read() override;
  void Leave_Write() override;
  HRESULT Init();
  void Clear();
  void ReleaseShaderData();
  const TQMT_D3D12_Shader_Technique_Pass_Data& PassData() const;
  int32_t PassShaderDataCount() const { return int32_t(FpShaderData.size()); }
  TQMT_D3D12_ShaderData* GetPassShaderData(int32_t Index);

  QString FPassName;
  std::vector<TQMT_D3D12_ShaderFunctionData*> FpShaderData;
  bool FPassIsCompiled = false;

 private:
  TQMT_D3D12_Shader_Technique* FAssigned_Shader_Technique;
  int32_t FPassIndex;
};

// ---------------------------------------------------------------- techniques

class TQMT_D3D12_Shader_Technique : public TQMT_D3D12_Shader_Manager_ProcessItem {
 public:
  TQMT_D3D12_Shader_Technique(TQMT_D3D12_Shader_File* File, const TQMT_D3D12_Shader_TechniqueDescription& Description);
  ~TQMT_D3D12_Shader_Technique() override;
  HRESULT ExecuteItem() override;
  void ExecuteGaveUp(const QString& Reason) override;
  bool Enter_Read(uint32_t WaitingTime) override;
  bool Enter_Write(uint32_t WaitingTime) override;
  void Leave_Read() override;
  void Leave_Write() override;

  void Prepare();
  HRESULT Init();
  void Clear();
  void ReleaseDeviceObjects();
  TQMT_Renderer_D3D12_RenderState_Array* GetRenderState_Array(TQMT_D3D12_ShaderTechnique_UserObject* User,
                                                             bool& CompileQueued, bool DoNotCreate,
                                                             uint32_t WaitingTime, bool UseCachedArray, bool Warn);
  TQMT_D3D12_Shader_Technique_Pass* GetTechniquePassNr(int32_t Index);
  const TQMT_D3D12_Shader_Technique_Pass_Settings* GetTechniquePassSettingsNr(int32_t Index) const;
  int32_t GetPassesCount();
  TQMT_Value4 GetSVBaseValue(int32_t Index) const;
  int32_t IncChangedTAG();
  void RenderStates_RemoveRootSignature(TQMT_Renderer_D3D12_RootSignature* RootSignature);
  void UserObjects_Add(TQMT_D3D12_ShaderTechnique_UserObject* User);
  void UserObjects_Remove(TQMT_D3D12_ShaderTechnique_UserObject* User);
  void UserObjects_ForceReInit(TQMT_Renderer_D3D12_RootSignature* RootSignature);
  int32_t RenderStatesCount();
  // Pipelines made for this technique's render states since it was created.
  int32_t PipelinesCreated() const { return FPipelinesCreated; }
  // The array of Key when it still holds the pipelines of Copies (one try of the read lock).
  TQMT_Renderer_D3D12_RenderState_Array* ArrayHoldingPipelines(uint32_t Key,
                                                               const TQMT_Renderer_D3D12_RenderState_Array& Copies);
  // Distinct base descriptions kept at most; the oldest go first.
  static constexpr size_t kRenderStateArraysMax = 64;

  TQMT_D3D12_Shader_File* FAssigned_Shader_File;
  TQMT_D3D12_Shader_TechniqueDescription FAssigned_Shader_TechniqueDescription;
  QString FTechnique_Name, FTechnique_DebugName;
  TQMT_D3D12_Shader_Technique_Pass_Data_Array FTechnique_Passes_DataArray;
  TQMT_D3D12_Shader_Technique_Settings FTechnique_Settings;
  TQMT_D3D12_Shader_TypeSet FTechnique_Types = 0;
  bool FUsesDXR = false;
  std::atomic<HRESULT> FTechnique_CompilationResult{E_PENDING};
  std::vector<TQMT_Ref<TQMT_D3D12_Shader_Technique_Pass>> FTechnique_Passes_List;
  TQMT_ShaderVarDescriptionsOfTechnique FShaderVarDescriptions;
  TQMT_ShaderTechniqueParameterPresetItem FShaderVarBaseValues[kShaderVarCount];
  std::atomic<int32_t> FChangedTAG{0};
  TQMT_D3D12_VkDevice* FMD3D12_Device = nullptr;

 private:
  TQMT_Ref<TQMT_D3D12_Shader_File> FAssigned_Shader_File_I;
  std::mutex FUsersLock;
  std::vector<TQMT_D3D12_ShaderTechnique_UserObject*> FShaderTechniqueUserObjectsList;
  std::map<uint32_t, std::unique_ptr<TQMT_Renderer_D3D12_RenderState_Array>> FRenderStatesList;
  std::deque<uint32_t> FRenderStatesOrder;  // keys in the order their arrays were made
  std::atomic<int32_t> FPipelinesCreated{0};
  void DropOldestRenderStateArrays();
  void FillRenderState(TQMT_Renderer_D3D12_RenderState& RS, int32_t Pass,
                       const TQMT_D3D12_ShaderTechnique_UserObject_BaseData& Base);
};

// ---------------------------------------------------------------- effect files

class TQMT_D3D12_Shader_File : public TQMT_D3D12_Shader_Manager_ProcessItem {
 public:
  TQMT_D3D12_Shader_File(TQMT_D3D12_Shader_Manager* Manager, const QString& FileName);
  ~TQMT_D3D12_Shader_File() override;
  bool Enter_Read(uint32_t WaitingTime) override { return FItemsCS.Enter(WaitingTime); }
  bool Enter_Write(uint32_t WaitingTime) override { return FItemsCS.EnterForWriting(WaitingTime); }
  void Leave_Read() override { FItemsCS.Leave(); }
  void Leave_Write() override { FItemsCS.LeaveFromWriting(); }

  bool Prepare();
  void PrepareLocked() { Prepare(); }
  void ClearContent();
  bool CheckFileChanged();
  int32_t IncChangedTAG();
  HRESULT CheckForShaderFileHasCompileError(const QString& TechniqueName);
  // Busy (when given) tells a look-up refused because another thread held the file within
  // WaitingTime (compiling one of its techniques) from a technique that is not there.
  TQMT_D3D12_Shader_Technique* GetShaderTechnique(const QString& TechniqueName, uint32_t WaitingTime,
                                                  bool* Busy = nullptr);
  void RootSignature_Remove(TQMT_Renderer_D3D12_RootSignature* RootSignature);
  void UserObjects_Add(TQMT_D3D12_ShaderFile_UserObject* User);
  void UserObjects_Remove(TQMT_D3D12_ShaderFile_UserObject* User);
  bool ResolveShaderVariableName(QString& Name, QString& ErrorText) const {
    return ::ResolveShaderVariableName(FShaderDefines, Name, ErrorText);
  }
  QString FileName() const { return FShaderFileName; }
  QString ShaderDefines_String() const;
  QString ShaderDefines_Errors() const;
  QString ShaderTechniquePresets_Errors() const;

  TQMT_D3D12_Shader_Manager* FAssigned_Shader_Manager;
  TQMTMultiReadSingleWriteAccessSection FItemsCS;
  QString FShaderFileName, FShaderFileNameHLSL;
  bool FShaderFileExists = false;
  std::atomic<bool> FCheckForFileChanged{false};
  TByHandleFileInformation FShaderFileInfos, FShaderHLSLFileInfos;
  struct TIncludeFileInfo {
    QString FileName;
    TByHandleFileInformation FileInfos;
  };
  std::vector<TIncludeFileInfo> FShaderIncludeFilesInfos;
  TShaderDefineList FShaderDefines;
  QStringList FShaderDefines_Errors;
  TQMT_ShaderTechniqueParameterPresetList FShaderTechniquePresets;
  QStringList FShaderFileContent;
  TQMT_D3D12_Shader_TechniqueDescription_Array FShaderFileTechniquesDescription_Array;
  std::map<QString, TQMT_Ref<TQMT_D3D12_Shader_Technique>> FShaderFileTechniquesList;
  TQMT_D3D12_ShaderFunctionData_List FShaderFunctionDataList;
  std::atomic<bool> FWithin_GetShaderFile{false};
  std::atomic<int32_t> FChangedTAG{0};

 private:
  std::mutex FUsersLock;
  std::vector<TQMT_D3D12_ShaderFile_UserObject*> FShaderFileUserObjectsList;
};

// ---------------------------------------------------------------- the manager

class TQMT_D3D12_Shader_Manager : public IQMT_D3D12_Shader_Manager {
 public:
  explicit TQMT_D3D12_Shader_Manager(TQMT_D3D_Renderer* Renderer);
  ~TQMT_D3D12_Shader_Manager() override;

  // Shared access to the file list (the readers); the writer's access keeps every reader out.
  bool Lock(uint32_t WaitingTime) { return FItemsCS.Enter(WaitingTime); }
  void Unlock() { FItemsCS.Leave(); }
  bool LockForWriting(uint32_t WaitingTime) { return FItemsCS.EnterForWriting(WaitingTime); }
  void UnlockFromWriting() { FItemsCS.LeaveFromWriting(); }
  void Shaders_Init(TQMT_D3D12_VkDevice* Device) override;
  void Shaders_Clear() override;
  void Shaders_Reset();
  TQMT_D3D12_Shader_File* GetShaderFile(const QString& FileName, bool CheckForChange);
  int32_t ShaderFilesCount();
  TQMT_D3D12_Shader_File* GetShaderFileNr(int32_t Index);
  TQMT_D3D12_Shader_Technique* GetShaderTechnique(const QString& FileName, const QString& TechniqueName,
                                                  uint32_t WaitingTime, bool* Busy = nullptr);
  bool BindShaderFileUser(const QString& FileName, TQMT_D3D12_ShaderFile_UserObject* User);
  bool UnbindShaderFileUser(TQMT_D3D12_ShaderFile_UserObject* User);
  bool BindShaderTechniqueUser(const QString& FileName, const QString& TechniqueName,
                               TQMT_D3D12_ShaderTechnique_UserObject* User, TQMT_D3D12_Shader_Technique_Settings* Settings,
                               uint32_t WaitingTime, bool* Busy = nullptr);
  bool UnbindShaderTechniqueUser(TQMT_D3D12_ShaderTechnique_UserObject* User);
  bool AddItemToProcess(TQMT_D3D12_Shader_Manager_ProcessItem* Item, TSyncEvent* Event = nullptr);
  bool CheckForShaderFileChangedAndRecompile(const QString& FileName);
  HRESULT CheckForShaderFileHasCompileError(const QString& FileName, const QString& TechniqueName);
  void RootSignature_Remove(TQMT_Renderer_D3D12_RootSignature* RootSignature) override;
  int32_t IncChangedTAG() { return ++FChangedTAG; }
  int32_t ChangedTAG() const { return FChangedTAG; }
  const D3D12_GRAPHICS_PIPELINE_STATE_DESC& GetPipelineStateDesc_2D_Quad();
  const D3D12_GRAPHICS_PIPELINE_STATE_DESC& GetPipelineStateDesc_MotionVectors();
  TQMT_D3D12_VkDevice* Device() const { return FMD3D12_Device; }
  TQMT_D3D_Renderer* Renderer() const { return FRenderer; }
  // Waits until no job runs or waits (not on the manager thread).
  void WaitUntilIdle();

 private:
  struct TJob {
    TQMT_Ref<TQMT_D3D12_Shader_Manager_ProcessItem> Item;
    TSyncEvent* Event = nullptr;
  };
  void Execute();
  void Finish(TJob& Job);
  // Forgets the listed file of that key (only when it is Only, if given): marked not valid and
  // emptied, so the next request prepares it afresh.
  void DropFile(const QString& Key, TQMT_D3D12_Shader_File* Only);
  void BlockProcessing();
  void UnblockProcessing() { FItemsProcessingBlocked = false; }
  bool IsManagerThread() const { return std::this_thread::get_id() == FThread.get_id(); }

  TQMT_D3D_Renderer* FRenderer;
  TSyncEvent FExecuteFinishedEvent{true, false}, FHasItemsToExecuteEvent{true, false},
      FNoItemsToExecuteEvent{true, true};
  TQMTMultiReadSingleWriteAccessSection FItemsCS;
  std::mutex FItemsListCS;
  TQMT_D3D12_Shader_Manager_ProcessItem* FCurrentItem = nullptr;  // the job being run, under FItemsListCS
  std::map<QString, TJob> FItemsToExecuteList;
  std::atomic<bool> FItemsProcessingBlocked{true};
  std::atomic<bool> FTerminated{false};
  // Serialises the changes of the file list (lookups take the shared lock only).
  std::recursive_mutex FShaderFilesListCS;
  std::map<QString, TQMT_Ref<TQMT_D3D12_Shader_File>> FShaderFilesList;  // key: name in lower case
  std::atomic<TQMT_D3D12_VkDevice*> FMD3D12_Device{nullptr};
  D3D12_GRAPHICS_PIPELINE_STATE_DESC FPipelineStateDesc_MotionVectors, FPipelineStateDesc_2D_Quad;
  std::mutex FTemplatesCS;
  std::atomic<int32_t> FChangedTAG{0};
  std::thread FThread;
};

// The first manager created (nullptr when none lives).
TQMT_D3D12_Shader_Manager* ProcessShaderManager();

// The effect text through the manager (with the file object) or from the file.
bool OpenD3D12Shader(const QString& Name, QStringList& Lines, bool UseManager, bool ResourceOrFile,
                     TQMT_D3D12_Shader_File** EffectFile = nullptr);
bool ParseShaderVariables(const QString& EffectFileName, const QString& TechniqueName,
                          TQMT_ShaderVarDescriptionsOfTechnique& Dest, bool TrueWithoutVariables);
// The technique's variables through the process's shader manager, or straight from the file
// while none lives (its defines taken from the same file).
bool ReadShaderTechniqueVariablesOfFile(const QString& EffectFileName, const QString& TechniqueName,
                                        TQMT_ShaderVarDescriptionsOfTechnique& Dest);
bool ParseShaderTechniquePresets(const QString& EffectFileName, const QString& TechniqueName,
                                 TQMT_ShaderTechniqueParameterPresetList& Dest);
