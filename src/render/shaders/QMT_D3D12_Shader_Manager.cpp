/*
 * Keeps prepared effect files in a list under their lower-case names, hands out their techniques
 * to users, and runs queued work items one after another on its own thread. A request goes from
 * the manager to the file, which reads its text, defines, techniques and presets when it is first
 * asked for, and from there to the technique. The manager's lock, the list lock, the queue lock
 * and each file's lock are separate, and several methods copy references under a lock and do the
 * work after leaving it. The text functions at the end read through the process-wide manager or
 * straight from disk.
 */
#include "render/shaders/QMT_D3D12_Shader_Manager.h"

#include "render/shaders/QMT_D3D12_Shader_UserObject.h"

#include "core/Globale_Definitionen_Setup.h"
#include "core/Globale_Definitionen_Threads.h"
#include "platform/PlatformThreads.h"

#include <QFileInfo>
#include <QThread>

#include <chrono>
#include <exception>
#include <utility>

namespace {

// The first manager constructed claims this slot; further ones work on their own without being
// found through it.
std::atomic<TQMT_D3D12_Shader_Manager*> g_ProcessManager{nullptr};

// List keys go through this, so that Water.orvfx and water.ORVFX share one entry.
QString Lower(const QString& S) { return S.toLower(); }

bool FileExists(const QString& Name) { return !Name.isEmpty() && QFileInfo(Name).isFile(); }

// A bare name (no folder part) that is not a file here lies in the user shader folder.
QString CompletedName(const QString& Name) {
  // The result is not checked: with the folder /fx, Water.orvfx becomes /fx/Water.orvfx whether or
  // not that file exists, so callers test it themselves.
  if (FileExists(Name) || Name.contains(QLatin1Char('/')) || ShadersFolder.isEmpty()) return Name;
  return ShadersFolder + QLatin1Char('/') + Name;
}

// Sets the baseline that InfosChanged compares with later; it has to be taken when a file is read
// in, or the next check would report a change.
void StoreInfos(const QString& FileName, TByHandleFileInformation& Infos) {
  Infos = {};
  if (CachedFileInfosManager)
    CachedFileInfosManager->UpdateByHandleFileInfos(FileName, Infos);
  else
    ReadByHandleFileInfos(FileName, Infos);
}

// True when the file's information differs from what is stored (the stored one is updated).
bool InfosChanged(const QString& FileName, TByHandleFileInformation& Infos) {
  if (CachedFileInfosManager) return CachedFileInfosManager->UpdateByHandleFileInfos(FileName, Infos);
  // Without the cached-file manager the comparison is done here on freshly read information.
  TByHandleFileInformation now;
  ReadByHandleFileInfos(FileName, now);
  // As the cached-file manager compares: reading a file changes its access time only.
  if (now.nFileSizeHigh == Infos.nFileSizeHigh && now.nFileSizeLow == Infos.nFileSizeLow &&
      now.ftLastWriteTime == Infos.ftLastWriteTime && now.ftCreationTime == Infos.ftCreationTime)
    return false;
  Infos = now;
  return true;
}

// Counts runs that raise, the first included: after the first and second the job waits 100 ms, and
// the third ends it.
constexpr int kJobRetriesAfterException = 3;

}  // namespace

// Null before a manager has been constructed and after the registered one is gone, so callers must
// test it.
TQMT_D3D12_Shader_Manager* ProcessShaderManager() { return g_ProcessManager.load(); }

// ---------------------------------------------------------------- the manager

TQMT_D3D12_Shader_Manager::TQMT_D3D12_Shader_Manager(TQMT_D3D_Renderer* Renderer) : FRenderer(Renderer) {
  TQMT_D3D12_Shader_Manager* none = nullptr;
  // The exchange succeeds only on an empty slot, so an existing registration is not replaced.
  g_ProcessManager.compare_exchange_strong(none, this);
  // Started last, because the thread uses the manager's members at once.
  FThread = std::thread([this] { Execute(); });
}

// The order matters: WaitUntilIdle returns at once when FTerminated is set, so clearing and
// waiting come first. The event is then set to wake a thread that waits without a time limit, and
// the join keeps the members alive until it has ended.
TQMT_D3D12_Shader_Manager::~TQMT_D3D12_Shader_Manager() {
  Shaders_Clear();
  WaitUntilIdle();
  FExecuteFinishedEvent.ResetEvent();
  FTerminated = true;
  FHasItemsToExecuteEvent.SetEvent();
  if (FThread.joinable()) FThread.join();
  TQMT_D3D12_Shader_Manager* self = this;
  // Gives the slot back only if it holds this manager.
  g_ProcessManager.compare_exchange_strong(self, nullptr);
}

// The flag is cleared before the event is set, so that a waiter who wakes up can queue the item
// again at once. Dropping the reference comes last, as it may destroy the item. An empty job
// passes through without effect.
void TQMT_D3D12_Shader_Manager::Finish(TJob& Job) {
  if (Job.Item) Job.Item->FIsAddedToItemsToProcess = false;
  if (Job.Event) Job.Event->SetEvent();
  Job.Item.Reset();
  Job.Event = nullptr;
}

// The worker loop. It takes one job out of the list, runs it without holding the queue lock, and
// keeps it in current while it is pending or being retried, so the jobs behind it wait. The order
// is that of the keys, which come from item addresses, and not that of the requests.
void TQMT_D3D12_Shader_Manager::Execute() {
  RegisterThreadName(QStringLiteral("ORV Shader Manager"), GetCurrentThreadId(), true);
  TJob current;
  int32_t failures = 0;
  while (!FTerminated) {
    // The event must stay set until it is reset below; otherwise a retried job or a second queued
    // one would leave the loop sleeping here.
    FHasItemsToExecuteEvent.WaitFor(0xFFFFFFFF);
    FNoItemsToExecuteEvent.ResetEvent();
    if (!current.Item) {
      std::scoped_lock lock(FItemsListCS);
      // Blocked processing empties the queue without running it, but each job is still finished so
      // that its waiter is released.
      if (FItemsProcessingBlocked)
        for (auto& [id, job] : FItemsToExecuteList) Finish(job);
      if (FItemsProcessingBlocked) FItemsToExecuteList.clear();
      if (!FItemsToExecuteList.empty()) {
        current = std::move(FItemsToExecuteList.begin()->second);
        FItemsToExecuteList.erase(FItemsToExecuteList.begin());
        FCurrentItem = current.Item.get();
        failures = 0;
      } else {
        // Done under the queue lock, which AddItemToProcess also holds when it sets the event, so
        // a new item cannot have its wake-up erased.
        FHasItemsToExecuteEvent.ResetEvent();
        FNoItemsToExecuteEvent.SetEvent();
      }
    }
    if (!current.Item) continue;
    HRESULT hr = S_OK;
    // A job kept for another run is given up here when processing gets blocked or the manager
    // ends: it skips both retry paths and is finished below.
    if (!FItemsProcessingBlocked && !FTerminated) {
      try {
        hr = current.Item->ExecuteItem();
        // Also counted for a run that answers E_PENDING, but not for one that raises.
        IncChangedTAG();
      } catch (const std::exception& e) {
        const QString message = QString::fromUtf8(e.what());
        RendererLog(QStringLiteral("TQMT_D3D12_Shader_Manager.Execute Exception: ") + message);
        // A job that raises is paused like a pending one and given up after a few runs.
        if (++failures < kJobRetriesAfterException) {
          std::this_thread::sleep_for(std::chrono::milliseconds(100));
          continue;
        }
        current.Item->ExecuteGaveUp(message);
        hr = E_FAIL;
      }
    }
    if (hr == E_PENDING && !FItemsProcessingBlocked && !FTerminated) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      continue;
    }
    TQMT_Ref<TQMT_D3D12_Shader_Manager_ProcessItem> again;
    {
      // FCurrentItem is compared in AddItemToProcess under the same lock, so the request mark is
      // read and cleared together with it.
      std::scoped_lock lock(FItemsListCS);
      FCurrentItem = nullptr;
      if (current.Item && std::exchange(current.Item->FRequestedWhileRunning, false)) again = current.Item;
    }
    Finish(current);
    // Must follow Finish, because an item still marked as queued would be refused. The extra
    // reference keeps the item alive in between.
    if (again) AddItemToProcess(again.get());
  }
  {
    // Jobs that never ran are finished too, so that nobody keeps waiting for their events.
    std::scoped_lock lock(FItemsListCS);
    for (auto& [id, job] : FItemsToExecuteList) Finish(job);
    FItemsToExecuteList.clear();
  }
  Finish(current);
  FNoItemsToExecuteEvent.SetEvent();
  FExecuteFinishedEvent.SetEvent();
}

// Answers true only when the item was newly queued. On false, Event is not kept and will not be
// set for this call, so the caller must not wait for it. An accepted Event has to live until the
// job is finished.
bool TQMT_D3D12_Shader_Manager::AddItemToProcess(TQMT_D3D12_Shader_Manager_ProcessItem* Item, TSyncEvent* Event) {
  if (FItemsProcessingBlocked || !Item) return false;
  try {
    std::scoped_lock lock(FItemsListCS);
    if (FItemsProcessingBlocked) return false;
    if (Item->FIsAddedToItemsToProcess) {
      // A waiting item will run anyway, but a running one may already have read old data, so it is
      // marked to run once more.
      if (Item == FCurrentItem) Item->FRequestedWhileRunning = true;
      return false;
    }
    // The key is the item's address as 16 hexadecimal digits, for example 0000000000007F10. It
    // stays unique because the job's reference keeps the item alive.
    const QString id = QStringLiteral("%1").arg(quintptr(Item), 16, 16, QLatin1Char('0')).toUpper();
    Item->FIsAddedToItemsToProcess = true;
    if (!FItemsToExecuteList.count(id)) FItemsToExecuteList[id] = TJob{TQMT_Ref(Item), Event};
    FHasItemsToExecuteEvent.SetEvent();
    return true;
  } catch (const std::exception&) {
    Item->FIsAddedToItemsToProcess = false;
    return false;
  }
}

// Returns at once on the manager's own thread, which would otherwise wait for itself.
void TQMT_D3D12_Shader_Manager::WaitUntilIdle() {
  if (IsManagerThread() || FTerminated) return;
  // The reset comes before the wake-up, so that the worker's answer is not erased. Waking it makes
  // it look at the list again and signal when that is empty.
  FNoItemsToExecuteEvent.ResetEvent();
  FHasItemsToExecuteEvent.SetEvent();
  FNoItemsToExecuteEvent.WaitFor(0xFFFFFFFF);
}

void TQMT_D3D12_Shader_Manager::BlockProcessing() {
  // Set before waiting, so that the worker drops the queue instead of working through it; only an
  // item that is running now is waited for.
  FItemsProcessingBlocked = true;
  WaitUntilIdle();
}

void TQMT_D3D12_Shader_Manager::Shaders_Init(TQMT_D3D12_VkDevice* Device) {
  BlockProcessing();
  try {
    // Files prepared for another device are dropped as a whole; with the same device the list
    // stays as it is.
    if (Device != FMD3D12_Device.load()) {
      FMD3D12_Device = Device;
      Shaders_Clear();
    }
  } catch (const std::exception& e) {
    RendererLog(QStringLiteral("TQMT_D3D12_Shader_Manager.Shaders_Init exception: ") + QString::fromUtf8(e.what()));
  }
  UnblockProcessing();
}

// Empties the queue and the file list. If the write lock is not obtained, the files stay listed.
void TQMT_D3D12_Shader_Manager::Shaders_Clear() {
  BlockProcessing();
  WaitUntilIdle();
  std::map<QString, TQMT_Ref<TQMT_D3D12_Shader_File>> files;
  if (LockForWriting(0xFFFFFFFF)) {
    {
      std::scoped_lock lock(FItemsListCS);
      for (auto& [id, job] : FItemsToExecuteList) Finish(job);
      FItemsToExecuteList.clear();
    }
    std::scoped_lock lock(FShaderFilesListCS);
    // The references move into a local list, which keeps the files alive while their contents are
    // cleared without the manager's locks.
    files.swap(FShaderFilesList);
    UnlockFromWriting();
  }
  for (auto& [name, file] : files) {
    file->FIsValidAndEnlisted = false;
    file->ClearContent();
  }
  UnblockProcessing();
}

// Prepares the listed files again in place, so pointers to the file objects stay usable. The
// copied references protect a file that is dropped from the list meanwhile.
void TQMT_D3D12_Shader_Manager::Shaders_Reset() {
  if (!FItemsCS.Enter(0xFFFFFFFF)) return;
  std::vector<TQMT_Ref<TQMT_D3D12_Shader_File>> files;
  {
    std::scoped_lock lock(FShaderFilesListCS);
    for (auto& [name, file] : FShaderFilesList) files.push_back(file);
  }
  for (auto& f : files) f->PrepareLocked();
  FItemsCS.Leave();
}

// Only limits the removal to one object: if the key already belongs to a newer file, nothing
// happens; null accepts any. GetShaderFile calls this with the list lock held, so that lock has to
// allow a second entry by the same thread.
void TQMT_D3D12_Shader_Manager::DropFile(const QString& Key, TQMT_D3D12_Shader_File* Only) {
  std::scoped_lock lock(FShaderFilesListCS);
  auto it = FShaderFilesList.find(Key);
  if (it == FShaderFilesList.end() || (Only && it->second.get() != Only)) return;
  // Without this reference, erasing the entry could destroy the file before its content is
  // cleared.
  TQMT_Ref<TQMT_D3D12_Shader_File> dropped = it->second;
  FShaderFilesList.erase(it);
  dropped->FIsValidAndEnlisted = false;
  dropped->ClearContent();
}

// The pointer belongs to the list and is good only while the file stays listed. A name without a
// file on disk answers null.
TQMT_D3D12_Shader_File* TQMT_D3D12_Shader_Manager::GetShaderFile(const QString& FileName, bool CheckForChange) {
  if (FileName.isEmpty()) return nullptr;
  if (!FItemsCS.Enter(0xFFFFFFFF)) return nullptr;
  TQMT_D3D12_Shader_File* result = nullptr;
  const QString name = CompletedName(FileName);
  const QString key = Lower(name);
  {
    // Lookup and insert of one name at a time: two threads asking at once prepare one file.
    std::scoped_lock lock(FShaderFilesListCS);
    if (FileExists(name)) {
      auto it = FShaderFilesList.find(key);
      if (it == FShaderFilesList.end()) {
        TQMT_Ref<TQMT_D3D12_Shader_File> file(new TQMT_D3D12_Shader_File(this, name));
        FShaderFilesList[key] = file;
        file->FWithin_GetShaderFile = true;
        // The file is already listed and stays so whatever Prepare answers, so a caller can get a
        // file without techniques.
        file->Prepare();
        file->FWithin_GetShaderFile = false;
        result = file.get();
      } else if (CheckForChange && it->second->CheckFileChanged()) {
        // The changed file leaves the list and this call answers null; the next request reads it
        // afresh.
        DropFile(key, nullptr);
      } else {
        result = it->second.get();
      }
    } else {
      // A file that has disappeared from disk also loses its prepared entry.
      DropFile(key, nullptr);
    }
  }
  if (!result)
    RendererLog(QStringLiteral("TQMT_D3D12_Shader_Manager.GetShaderFile(Filename: ") + FileName +
                QStringLiteral(") FAILED: File not found"));
  FItemsCS.Leave();
  return result;
}

int32_t TQMT_D3D12_Shader_Manager::ShaderFilesCount() {
  std::scoped_lock lock(FShaderFilesListCS);
  return int32_t(FShaderFilesList.size());
}

// Index is a position in key order, so adding or dropping a file can shift it between two calls.
TQMT_D3D12_Shader_File* TQMT_D3D12_Shader_Manager::GetShaderFileNr(int32_t Index) {
  std::scoped_lock lock(FShaderFilesListCS);
  if (Index < 0 || Index >= int32_t(FShaderFilesList.size())) return nullptr;
  auto it = FShaderFilesList.begin();
  std::advance(it, Index);
  return it->second.get();
}

TQMT_D3D12_Shader_Technique* TQMT_D3D12_Shader_Manager::GetShaderTechnique(const QString& FileName,
                                                                           const QString& TechniqueName,
                                                                           uint32_t WaitingTime, bool* Busy) {
  // Busy separates a lock that was not free in time from a technique that does not exist, since
  // both answer null. WaitingTime applies to the manager's lock and to the file's lock one after
  // the other, so the two waits can add up.
  if (Busy) *Busy = false;
  if (!FItemsCS.Enter(WaitingTime)) {
    if (Busy) *Busy = true;
    return nullptr;
  }
  TQMT_D3D12_Shader_Technique* t = nullptr;
  if (TQMT_D3D12_Shader_File* f = GetShaderFile(FileName, false))
    t = f->GetShaderTechnique(TechniqueName, WaitingTime, Busy);
  FItemsCS.Leave();
  return t;
}

bool TQMT_D3D12_Shader_Manager::BindShaderFileUser(const QString& FileName, TQMT_D3D12_ShaderFile_UserObject* User) {
  if (!User) return false;
  if (!FItemsCS.Enter(0xFFFFFFFF)) return false;
  TQMT_D3D12_Shader_File* f = GetShaderFile(FileName, false);
  bool ok = false;
  if (!f) {
    // A failed bind also takes the user out of the file it was bound to before.
    UnbindShaderFileUser(User);
  } else {
    User->Bound(f);
    f->UserObjects_Add(User);
    ok = true;
  }
  FItemsCS.Leave();
  return ok;
}

bool TQMT_D3D12_Shader_Manager::UnbindShaderFileUser(TQMT_D3D12_ShaderFile_UserObject* User) {
  if (!User || !User->ShaderFile()) return false;
  User->ShaderFile()->UserObjects_Remove(User);
  return true;
}

bool TQMT_D3D12_Shader_Manager::BindShaderTechniqueUser(const QString& FileName, const QString& TechniqueName,
                                                        TQMT_D3D12_ShaderTechnique_UserObject* User,
                                                        TQMT_D3D12_Shader_Technique_Settings* Settings,
                                                        uint32_t WaitingTime, bool* Busy) {
  if (Busy) *Busy = false;
  if (!User) return false;
  TQMT_D3D12_Shader_Technique* t = GetShaderTechnique(FileName, TechniqueName, WaitingTime, Busy);
  if (!t) {
    // Reached when a lock was busy as well as when the technique is unknown. Either way the user
    // is removed from its former technique and Settings receives the defaults, so a caller that
    // wants to try again has to look at Busy.
    UnbindShaderTechniqueUser(User);
    if (Settings) *Settings = DefaultTechniqueSettings();
    return false;
  }
  User->Bound(t);
  t->UserObjects_Add(User);
  if (Settings) *Settings = t->FTechnique_Settings;
  return true;
}

bool TQMT_D3D12_Shader_Manager::UnbindShaderTechniqueUser(TQMT_D3D12_ShaderTechnique_UserObject* User) {
  if (!User || !User->ShaderTechnique()) return false;
  User->ShaderTechnique()->UserObjects_Remove(User);
  return true;
}

bool TQMT_D3D12_Shader_Manager::CheckForShaderFileChangedAndRecompile(const QString& FileName) {
  try {
    if (!FItemsCS.Enter(0xFFFFFFFF)) return false;
    bool result = false;
    // Completed as in GetShaderFile, so that the key used for DropFile is the one the file was
    // stored under.
    const QString name = CompletedName(FileName);
    if (FileExists(name)) {
      TQMT_D3D12_Shader_File* f = GetShaderFile(name, true);
      if (f && f->FCheckForFileChanged.exchange(false)) {
        result = true;
        // The edit takes effect at the next request: the file is prepared and compiled afresh
        // and its users bind again.
        DropFile(Lower(name), f);
      }
    }
    FItemsCS.Leave();
    return result;
  } catch (const std::exception& e) {
    RendererLog(QStringLiteral("TQMT_D3D12_Shader_Manager.CheckForShaderFileChangedAndRecompile(") + FileName +
                QStringLiteral(") exception: ") + QString::fromUtf8(e.what()));
    return false;
  }
}

HRESULT TQMT_D3D12_Shader_Manager::CheckForShaderFileHasCompileError(const QString& FileName,
                                                                     const QString& TechniqueName) {
  // The answers differ by cause: E_NOINTERFACE for an empty name or no file object, E_INVALIDARG
  // for a file that is missing or does not end in .orvfx, and S_FALSE when a lock or an exception
  // prevented a decision.
  if (FileName.isEmpty()) return E_NOINTERFACE;
  try {
    if (!FItemsCS.Enter(0xFFFFFFFF)) return S_FALSE;
    HRESULT hr;
    const QString name = CompletedName(FileName);
    if (!FileExists(name) || !name.endsWith(QLatin1String(".orvfx"), Qt::CaseInsensitive)) {
      hr = E_INVALIDARG;
    } else if (TQMT_D3D12_Shader_File* f = GetShaderFile(name, false)) {
      hr = f->CheckForShaderFileHasCompileError(TechniqueName);
    } else {
      hr = E_NOINTERFACE;
    }
    FItemsCS.Leave();
    return hr;
  } catch (const std::exception& e) {
    RendererLog(QStringLiteral("TQMT_D3D12_Shader_Manager.CheckForShaderFileHasCompileError(") + FileName +
                QStringLiteral(") exception: ") + QString::fromUtf8(e.what()));
    return S_FALSE;
  }
}

// The references are copied first, so the list lock is not held while the files go through their
// techniques.
void TQMT_D3D12_Shader_Manager::RootSignature_Remove(TQMT_Renderer_D3D12_RootSignature* RootSignature) {
  if (!RootSignature || !FItemsCS.Enter(0xFFFFFFFF)) return;
  std::vector<TQMT_Ref<TQMT_D3D12_Shader_File>> files;
  {
    std::scoped_lock lock(FShaderFilesListCS);
    for (auto& [name, file] : FShaderFilesList) files.push_back(file);
  }
  for (auto& f : files) f->RootSignature_Remove(RootSignature);
  FItemsCS.Leave();
}

const D3D12_GRAPHICS_PIPELINE_STATE_DESC& TQMT_D3D12_Shader_Manager::GetPipelineStateDesc_2D_Quad() {
  std::scoped_lock lock(FTemplatesCS);
  D3D12_GRAPHICS_PIPELINE_STATE_DESC& d = FPipelineStateDesc_2D_Quad;
  // An empty input layout means not filled yet, so the description is built once, at the first
  // request. The renderer's sample setting is taken at that moment and later changes do not reach
  // it.
  if (d.InputLayout.empty()) {
    // POSITION, COLOR and three TEXCOORDs, one after another in slot 0 (52 bytes per vertex).
    d.InputLayout = {{0, 6, 0, 0}, {1, 2, 0, 12}, {2, 16, 0, 28}, {3, 16, 0, 36}, {4, 16, 0, 44}};
    d.VertexStride = 52;
    d.PrimitiveTopologyType = 3;
    d.NumRenderTargets = 1;
    d.RTVFormats[0] = 28;
    d.DSVFormat = 0;
    d.SampleDesc = FRenderer ? FRenderer->FDXGI_SampleDesc_MSAA : DXGI_SAMPLE_DESC{1, 0};
    d.RasterizerState.CullMode = 1;
    D3D12_RENDER_TARGET_BLEND_DESC& b = d.BlendState.RenderTarget[0];
    b.BlendEnable = true;
    b.SrcBlend = 2;
    b.DestBlend = 6;
    b.SrcBlendAlpha = 2;
    b.DestBlendAlpha = 2;
  }
  return d;
}

const D3D12_GRAPHICS_PIPELINE_STATE_DESC& TQMT_D3D12_Shader_Manager::GetPipelineStateDesc_MotionVectors() {
  std::scoped_lock lock(FTemplatesCS);
  D3D12_GRAPHICS_PIPELINE_STATE_DESC& d = FPipelineStateDesc_MotionVectors;
  if (d.InputLayout.empty()) {
    // Per slot: POSITION, NORMAL, TANGENT, BINORMAL, TEXCOORD 0-2, MATERIAL_INDEX (64 bytes).
    for (uint32_t slot = 0; slot < 2; ++slot) {
      const uint32_t formats[] = {6, 6, 6, 6, 16, 16, 16, 43};
      const uint32_t sizes[] = {12, 12, 12, 12, 8, 8, 8, 4};
      uint32_t offset = 0;
      for (uint32_t k = 0; k < 8; ++k) {
        // The element number runs on across the slots while the offset starts again at 0: k = 4 in
        // slot 1 gives element 12 at offset 48.
        d.InputLayout.push_back({slot * 8 + k, formats[k], slot, offset});
        offset += sizes[k];
      }
    }
    d.VertexStride = 64;
    d.PrimitiveTopologyType = 3;
    d.NumRenderTargets = 1;
    d.RTVFormats[0] = 16;
    d.DSVFormat = 40;
    // Fixed, unlike the quad description, which takes the renderer's multisampling setting.
    d.SampleDesc = {1, 0};
    d.RasterizerState.CullMode = 1;
    d.RasterizerState.DepthClipEnable = false;
    d.DepthStencilState = {true, 1, 2, false};
  }
  return d;
}

// ---------------------------------------------------------------- effect files

TQMT_D3D12_Shader_File::TQMT_D3D12_Shader_File(TQMT_D3D12_Shader_Manager* Manager, const QString& FileName)
    : FAssigned_Shader_Manager(Manager), FShaderFileName(FileName) {}

TQMT_D3D12_Shader_File::~TQMT_D3D12_Shader_File() { ClearContent(); }

// Takes the techniques out under the write lock and clears them afterwards. File name and file
// information stay, so that Prepare can read the file again. Prepare calls this while it holds the
// same lock, which therefore has to be re-enterable for writing.
void TQMT_D3D12_Shader_File::ClearContent() {
  std::map<QString, TQMT_Ref<TQMT_D3D12_Shader_Technique>> techniques;
  if (!FItemsCS.EnterForWriting(0xFFFFFFFF)) return;
  techniques.swap(FShaderFileTechniquesList);
  FShaderFileContent.clear();
  FShaderDefines.Clear();
  FShaderDefines_Errors.clear();
  FShaderTechniquePresets = {};
  FItemsCS.LeaveFromWriting();
  // Each technique lets go of its users, passes and arrays before its functions go.
  for (auto& [name, t] : techniques) {
    t->FIsValidAndEnlisted = false;
    t->Clear();
  }
  // A second stage, because the function data must outlast the techniques that use it.
  if (FItemsCS.EnterForWriting(0xFFFFFFFF)) {
    FShaderFunctionDataList.SFD_Clear();
    FItemsCS.LeaveFromWriting();
  }
}

// Holds the write lock throughout, so readers see either the old content or the finished new one.
// After a failure the old content is already gone.
bool TQMT_D3D12_Shader_File::Prepare() {
  if (!FItemsCS.EnterForWriting(0xFFFFFFFF)) return false;
  bool ok = false;
  try {
    ClearContent();
    QStringList lines;
    // These arguments make the text come straight from disk; asking the manager would lead back to
    // the file being prepared.
    if (OpenD3D12Shader(FShaderFileName, lines, false, true)) {
      FShaderFileContent = lines;
      QString hlsl;
      ReadTechniqueDescriptions(lines, FShaderFileTechniquesDescription_Array, hlsl);
      // A bare name is taken relative to the effect file: /fx/Water.orvfx with Water.hlsl gives
      // /fx/Water.hlsl. Names with a folder part, ./ included, are kept.
      if (!hlsl.isEmpty() && QFileInfo(hlsl).path() == QLatin1String(".") && !hlsl.startsWith(QLatin1String("./")))
        hlsl = QFileInfo(FShaderFileName).path() + QLatin1Char('/') + hlsl;
      FShaderFileNameHLSL = hlsl;
      FShaderFileExists = true;
      StoreInfos(FShaderFileName, FShaderFileInfos);
      FShaderIncludeFilesInfos.clear();
      if (!hlsl.isEmpty()) {
        StoreInfos(hlsl, FShaderHLSLFileInfos);
        QStringList includes;
        GetD3D12ShaderIncludeFiles(hlsl, includes);
        for (const QString& inc : includes) {
          TIncludeFileInfo i{inc, {}};
          StoreInfos(inc, i.FileInfos);
          FShaderIncludeFilesInfos.push_back(i);
        }
      } else {
        FShaderHLSLFileInfos = {};
      }
      // Must come before the loop, which parses the presets with these defines.
      ReadShaderDefines(FShaderFileName, FShaderDefines, FShaderDefines_Errors);
      for (const TQMT_D3D12_Shader_TechniqueDescription& d : FShaderFileTechniquesDescription_Array.Items) {
        TQMT_Ref<TQMT_D3D12_Shader_Technique> t(new TQMT_D3D12_Shader_Technique(this, d));
        // If a name is described twice, the first description wins. Names that differ in letter
        // case count as different here.
        if (FShaderFileTechniquesList.count(d.Name)) continue;
        FShaderFileTechniquesList[d.Name] = t;
        t->Prepare();
        ParseShaderTechniquePresetsOfLines(lines, FShaderDefines, d.Name, FShaderTechniquePresets);
      }
      IncChangedTAG();
      ok = true;
    }
  } catch (const std::exception& e) {
    RendererLog(QStringLiteral("TQMT_D3D12_Shader_File.Prepare(") + FShaderFileName + QStringLiteral(") exception: ") +
                QString::fromUtf8(e.what()));
  }
  FItemsCS.LeaveFromWriting();
  return ok;
}

// True means changed or back again after having been missing. A file that has disappeared answers
// false, but loses its content.
bool TQMT_D3D12_Shader_File::CheckFileChanged() {
  if (!FItemsCS.Enter(0xFFFFFFFF)) return false;
  bool changed = false;
  if (!FileExists(FShaderFileName)) {
    if (FShaderFileExists) {
      FShaderFileExists = false;
      FShaderFileInfos = FShaderHLSLFileInfos = {};
      // Left first, because ClearContent enters the same lock for writing and would otherwise meet
      // this thread's own read entry.
      FItemsCS.Leave();
      ClearContent();
      return false;
    }
  } else {
    changed = InfosChanged(FShaderFileName, FShaderFileInfos);
    if (!changed && !FShaderFileNameHLSL.isEmpty()) changed = InfosChanged(FShaderFileNameHLSL, FShaderHLSLFileInfos);
    // InfosChanged stands left of the ||, so the stored information of each include file is
    // refreshed even after one of them has changed.
    if (!changed)
      for (TIncludeFileInfo& i : FShaderIncludeFilesInfos) changed = InfosChanged(i.FileName, i.FileInfos) || changed;
    if (changed || !FShaderFileExists) {
      FShaderFileExists = true;
      FCheckForFileChanged = true;
      changed = true;
    }
  }
  FItemsCS.Leave();
  return changed;
}

// A change of the file also counts as a change of the manager, so comparing the manager's number
// is enough to notice it.
int32_t TQMT_D3D12_Shader_File::IncChangedTAG() {
  const int32_t n = ++FChangedTAG;
  if (FAssigned_Shader_Manager) FAssigned_Shader_Manager->IncChangedTAG();
  return n;
}

HRESULT TQMT_D3D12_Shader_File::CheckForShaderFileHasCompileError(const QString& TechniqueName) {
  if (TechniqueName.isEmpty()) return E_INVALIDARG;
  // Does not wait: S_FALSE says that the file is in use and nothing could be decided.
  if (!FItemsCS.Enter(0)) return S_FALSE;
  HRESULT hr = S_OK;
  for (auto& [name, t] : FShaderFileTechniquesList) {
    if (name.compare(TechniqueName, Qt::CaseInsensitive) != 0) continue;
    const HRESULT c = t->FTechnique_CompilationResult;
    // A pending compilation alone is no error. A technique with result S_OK but two parser errors
    // answers E_UNEXPECTED; a name that is not in the list leaves S_OK.
    if ((c < 0 && c != E_PENDING) || t->FTechnique_Settings.Parser_NumErrors > 0) hr = c < 0 ? c : E_UNEXPECTED;
    break;
  }
  FItemsCS.Leave();
  return hr;
}

TQMT_D3D12_Shader_Technique* TQMT_D3D12_Shader_File::GetShaderTechnique(const QString& TechniqueName,
                                                                        uint32_t WaitingTime, bool* Busy) {
  const QString head = QStringLiteral("TQMT_D3D12_Shader_File.GetShaderTechnique(Filename: ") + FShaderFileName +
                       QStringLiteral(",   Techique: ") + TechniqueName;
  if (Busy) *Busy = false;
  if (!FItemsCS.Enter(WaitingTime)) {
    if (Busy) *Busy = true;
    // With a waiting time of 0 the caller is only polling, so a busy lock is not logged.
    if (WaitingTime) RendererLog(head + QStringLiteral(").Enter_Read(%1) FAILED").arg(WaitingTime));
    return nullptr;
  }
  TQMT_D3D12_Shader_Technique* t = nullptr;
  auto it = FShaderFileTechniquesList.find(TechniqueName);
  if (it == FShaderFileTechniquesList.end())
    RendererLog(head + QStringLiteral(") FAILED: Technique not found"));
  else if (!it->second)
    RendererLog(head + QStringLiteral(") FAILED: Technique list item = nil"));
  else
    t = it->second.get();
  FItemsCS.Leave();
  return t;
}

void TQMT_D3D12_Shader_File::RootSignature_Remove(TQMT_Renderer_D3D12_RootSignature* RootSignature) {
  if (!FItemsCS.Enter(0xFFFFFFFF)) return;
  std::vector<TQMT_Ref<TQMT_D3D12_Shader_Technique>> list;
  for (auto& [name, t] : FShaderFileTechniquesList) list.push_back(t);
  // Left before the techniques are changed; the copied references keep them alive meanwhile.
  FItemsCS.Leave();
  for (auto& t : list) t->RenderStates_RemoveRootSignature(RootSignature);
}

void TQMT_D3D12_Shader_File::UserObjects_Add(TQMT_D3D12_ShaderFile_UserObject* User) {
  std::scoped_lock lock(FUsersLock);
  // Adding the same user twice has no effect. The list holds plain pointers, so a user must be
  // removed before it is destroyed.
  if (std::find(FShaderFileUserObjectsList.begin(), FShaderFileUserObjectsList.end(), User) ==
      FShaderFileUserObjectsList.end())
    FShaderFileUserObjectsList.push_back(User);
}

void TQMT_D3D12_Shader_File::UserObjects_Remove(TQMT_D3D12_ShaderFile_UserObject* User) {
  std::scoped_lock lock(FUsersLock);
  std::erase(FShaderFileUserObjectsList, User);
}

QString TQMT_D3D12_Shader_File::ShaderDefines_String() const {
  QString s;
  // One line per define with its origin, such as NAME 1, ten spaces, then (file, 12). The heading
  // is added only when there is something to list.
  for (const TShaderDefineStringListObject& d : FShaderDefines.Items)
    s += d.DefineName + QLatin1Char(' ') + d.DefineContent + QStringLiteral("          (") + d.DefineFile +
         QStringLiteral(", ") + QString::number(d.DefineLineNr) + QStringLiteral(")\r\n");
  return s.isEmpty() ? s : QStringLiteral("Shader defines:\r\n") + s;
}

QString TQMT_D3D12_Shader_File::ShaderDefines_Errors() const {
  QString s;
  for (const QString& l : FShaderDefines_Errors) s += l + QStringLiteral("\r\n");
  return s.isEmpty() ? s : QStringLiteral("Shader defines errors:\r\n") + s;
}

QString TQMT_D3D12_Shader_File::ShaderTechniquePresets_Errors() const {
  const QString& e = FShaderTechniquePresets.ItemsErrors;
  return e.isEmpty() ? e : QStringLiteral("Shader technique presets errors:\r\n") + e;
}

// ---------------------------------------------------------------- texts through the manager

bool OpenD3D12Shader(const QString& Name, QStringList& Lines, bool UseManager, bool ResourceOrFile,
                     TQMT_D3D12_Shader_File** EffectFile) {
  // Makes up to two attempts. A plain manager request asks the manager first and then reads from
  // disk, while a request for EffectFile goes to the manager both times, because only it has file
  // objects to give.
  try {
    if (EffectFile) *EffectFile = nullptr;
    TQMT_D3D12_Shader_Manager* manager = ProcessShaderManager();
    for (int attempt = 0; attempt < 2; ++attempt) {
      Lines.clear();
      // Without a manager, a request for EffectFile falls through to the disk and can succeed with
      // EffectFile still null, so callers have to test both.
      if (manager && (EffectFile || (!ResourceOrFile && UseManager && attempt == 0))) {
        if (manager->Lock(0xFFFFFFFF)) {
          TQMT_D3D12_Shader_File* f = manager->GetShaderFile(Name, false);
          if (f && f->Enter_Read(0xFFFFFFFF)) {
            // Copied under the file's read lock, so a preparation on another thread cannot change
            // the lines meanwhile.
            Lines = f->FShaderFileContent;
            f->Leave_Read();
            if (EffectFile) *EffectFile = f;
            manager->Unlock();
            return true;
          }
          manager->Unlock();
        }
        RendererLog(QStringLiteral("OpenD3D12Shader(") + Name + QStringLiteral(") from Manager FAILED: not found..."));
        continue;
      }
      if (Name.startsWith(QLatin1String("ORV.INTERNAL."))) continue;  // no built-in effect sources
      if (!FileExists(Name)) {
        RendererLog(QStringLiteral("OpenD3D12Shader(") + Name + QStringLiteral(") from file FAILED: not found..."));
        continue;
      }
      // A file that another program holds for a moment gets five tries, 100 ms apart. When both
      // attempts go to disk, that makes up to ten.
      for (int n = 1; n <= 5; ++n) {
        if (ReadShaderTextFile(Name, Lines)) return true;
        const QString text = QStringLiteral("OpenD3D12Shader(") + Name + QStringLiteral(").LoadFromFile()");
        if (n == 5) {
          RendererLog(text + QStringLiteral("  -> FAILED..."));
          break;
        }
        RendererLog(text + QStringLiteral("  -> Retry-Nr: %1...").arg(n));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
      }
    }
  } catch (const std::exception& e) {
    RendererLog(QStringLiteral("OpenD3D12Shader(") + Name + QStringLiteral(") exception: ") +
                QString::fromUtf8(e.what()));
  }
  // A partly read text is thrown away, so failure leaves the list empty.
  Lines.clear();
  return false;
}

bool ParseShaderVariables(const QString& EffectFileName, const QString& TechniqueName,
                          TQMT_ShaderVarDescriptionsOfTechnique& Dest, bool TrueWithoutVariables) {
  // Reset first, so that a failure does not leave the variables of an earlier technique in Dest.
  ResetShaderVarDescriptions(Dest, EffectFileName, TechniqueName);
  QStringList lines;
  TQMT_D3D12_Shader_File* file = nullptr;
  // The file object is needed for its defines, which were already read in Prepare.
  if (!OpenD3D12Shader(EffectFileName, lines, true, false, &file) || !file) return false;
  return ParseShaderVariablesOfLines(lines, file->FShaderDefines, EffectFileName, TechniqueName, Dest,
                                     TrueWithoutVariables);
}

bool ReadShaderTechniqueVariablesOfFile(const QString& EffectFileName, const QString& TechniqueName,
                                        TQMT_ShaderVarDescriptionsOfTechnique& Dest) {
  if (ProcessShaderManager()) return ParseShaderVariables(EffectFileName, TechniqueName, Dest, false);
  ResetShaderVarDescriptions(Dest, EffectFileName, TechniqueName);
  QStringList lines, errors;
  if (!OpenD3D12Shader(EffectFileName, lines, false, false)) return false;
  TShaderDefineList defines;
  // No prepared file exists on this path, so the defines are worked out from the lines just read.
  ReadShaderDefinesOfLines(lines, EffectFileName, defines, errors);
  return ParseShaderVariablesOfLines(lines, defines, EffectFileName, TechniqueName, Dest, false);
}

bool ParseShaderTechniquePresets(const QString& EffectFileName, const QString& TechniqueName,
                                 TQMT_ShaderTechniqueParameterPresetList& Dest) {
  Dest = {};
  QStringList lines;
  TQMT_D3D12_Shader_File* file = nullptr;
  // Dest stays empty if the manager cannot supply the file.
  if (!OpenD3D12Shader(EffectFileName, lines, true, false, &file) || !file) return false;
  return ParseShaderTechniquePresetsOfLines(lines, file->FShaderDefines, TechniqueName, Dest);
}
