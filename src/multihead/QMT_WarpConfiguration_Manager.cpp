/*
 * Hands out warps by file name and creates missing ones on the main thread. Lookups meet in
 * GetByName, which normalises the name, searches the table for picture warps or the one for
 * soft-edge masks, and then either creates the warp or queues its name for IdleAction. Inserts
 * into the tables need the Rendering lock, while the queue and the global warp name have mutexes
 * of their own. The rest lists the files in the warp folder, answers whether a head is warped and
 * reloads a changed file that the rendered preset uses. The manager owns the warps, so pointers to
 * them end with UnloadWarps.
 */
#include "multihead/QMT_WarpConfiguration_Manager.h"

#include "multihead/QMT_ExtraWindowedSwapChain.h"
#include "multihead/QMT_MultiheadPresentationPreset.h"
#include "multihead/QMT_MultiheadPresentationPreset_Manager.h"
#include "multihead/QMT_Warp_Editor_Frame.h"

#include "platform/HookSlot.h"
#include "core/Globale_Definitionen_Setup.h"
#include "core/Globale_Definitionen_Text.h"
#include "platform/PlatformThreads.h"
#include "render/core/QMT_D3D_Renderer.h"
#include "render/foundation/QMT_Renderer_Types_Log.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace {
THookSlot<IMultiheadLANGroupHook> g_LANGroup{"MultiheadLANGroupHook"};

const QString kUserWarp = QStringLiteral("user warp");
// A reserved name that stands for the base warp; GetWarpByName and FindLoadedOrQueue catch it
// before it is treated as a file name.
const QString kBaseWarpName = QStringLiteral("..BW..");

// A sorted list without entries that differ only in case.
void AddSortedCI(QStringList& List, const QString& Name) {
  auto it = std::lower_bound(List.begin(), List.end(), Name,
                             [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
  // lower_bound stops at the first entry not less than Name, so an equal one can only be here.
  // With "Demo" listed, "demo" is dropped and the first spelling stays.
  if (it != List.end() && it->compare(Name, Qt::CaseInsensitive) == 0) return;
  List.insert(it, Name);
}

// The file-name part without its extension.
QString BareName(const QString& FileName) {
  const QString file = ExtractFileNameEx(FileName);
  const int dot = file.lastIndexOf(QLatin1Char('.'));
  // A dot in first place does not count as an extension: "a.b.c" gives "a.b", while ".c" stays
  // whole.
  return dot > 0 ? file.left(dot) : file;
}
}  // namespace

void SetMultiheadLANGroupHook(IMultiheadLANGroupHook* Hook) { g_LANGroup.Set(Hook); }
IMultiheadLANGroupHook* MultiheadLANGroupHook() { return g_LANGroup.Installed(); }

TQMT_WarpConfiguration_Manager::TQMT_WarpConfiguration_Manager(TQMT_D3D_Renderer* Assigned_Renderer)
    : FAssigned_Renderer(Assigned_Renderer) {}

TQMT_WarpConfiguration_Manager::~TQMT_WarpConfiguration_Manager() {
  // An editor still open (the program closing under its modal loop) saves and lets go first.
  QMT_WarpEditors_ManagerGoes(this);
  TQMT_ExtraWindowedSwapChain::ReleaseAllOf(FAssigned_Renderer);
  // Last, because an editor that saves while closing still needs its warp.
  UnloadWarps();
}

TRenderingLock TQMT_WarpConfiguration_Manager::LockRendering() const {
  return TRenderingLock(FAssigned_Renderer, INFINITE);
}

TQMT_MultiAdapterPresentationConfiguration_Preset* TQMT_WarpConfiguration_Manager::RenderedPreset() const {
  if (!FAssigned_Renderer) return nullptr;
  // The cast gives nullptr both for a missing configurator and for one of another kind, so callers
  // have a single case to test.
  auto* m = dynamic_cast<TQMT_MultiAdapterPresentationConfiguration_Preset_Manager*>(FAssigned_Renderer->AdapterConfigurator());
  return m ? m->GetCurrentPreset_Rendered() : nullptr;
}

bool TQMT_WarpConfiguration_Manager::RendererActuallyMultihead() const {
  return FAssigned_Renderer && FAssigned_Renderer->ActuallyUsingMultiheadMode();
}

// Rewrites WarpName in place to a full file name: an empty name becomes the user warp, a missing
// ending is added, and a name without an existing folder is moved to the warp folder. A plain
// "demo" ends up there with the ending, while a path into an existing folder keeps it.
bool TQMT_WarpConfiguration_Manager::CheckWarpFileName(QString& WarpName, const TFileTypeDescr& Ending) const {
  if (WarpName.isEmpty()) WarpName = kUserWarp;
  if (!HasFileType(WarpName, Ending)) WarpName = WarpChangeFileExt(WarpName, Ending.Ending);
  // Accepts both separators; lastIndexOf gives -1 for one that is absent, so the maximum is the
  // last separator or -1 for none.
  const int slash = std::max(WarpName.lastIndexOf(QLatin1Char('/')), WarpName.lastIndexOf(QLatin1Char('\\')));
  const QString folder = slash >= 0 ? WarpName.left(slash) : QString();
  if (folder.isEmpty() || !QFileInfo(folder).isDir()) WarpName = WarpPresetsFolder + ExtractFileNameEx(WarpName);
  return HasFileType(WarpName, Ending);
}

QString TQMT_WarpConfiguration_Manager::FileNameToWarpName(const QString& FileName) {
  if (FileName.isEmpty()) return QString();
  QString name = ExtractFileNameEx(FileName);
  const QString ext = ExtractFileExtEx(FileName);
  if (!ext.isEmpty()) {
    const int at = name.indexOf(ext);
    if (at >= 0) name = name.left(at);
  }
  return name;
}

TQMT_WarpConfiguration* TQMT_WarpConfiguration_Manager::GetByName(const QString& WarpFileName, TQMT_WarpType Type,
                                                                  bool MayLoad) {
  QString name = WarpFileName;
  if (!CheckWarpFileName(name, Type == wtWarp ? FileType_ORV_Warp : FileType_ORV_Softedge_warp)) return nullptr;
  // The key leaves out the folder and the case, so files of the same name in two folders share one
  // entry, and the first one loaded serves both.
  const QString key = ExtractFileNameEx(name).toLower();
  TTable& table = Type == wtWarp ? FLoadedWarps : FLoadedSoftedgeWarps;
  if (auto it = table.find(key); it != table.end()) return it->second.get();
  // A thread other than the main one ends here even with MayLoad set, so inserts happen on the
  // main thread alone and its own search above cannot collide with one.
  if (!MayLoad || !IsMainThread()) {
    // The render thread must not wait for a file: the main thread makes it in its idle step.
    std::scoped_lock lock(FPending_CS);
    // The render thread may ask for the same name every frame; it waits in the queue once.
    if (std::none_of(FPending.begin(), FPending.end(), [&](const auto& p) { return p.first == name && p.second == Type; }))
      FPending.emplace_back(name, Type);
    return nullptr;
  }
  // Made outside the Rendering mutex (its file is read and maybe written), entered under it.
  auto w = std::make_unique<TQMT_WarpConfiguration>(this, name, Type);
  TQMT_WarpConfiguration* out = w.get();
  TRenderingLock rendering = LockRendering();
  if (!rendering) return nullptr;
  // emplace keeps an entry that is already there, and the new warp is then discarded.
  auto [it, added] = table.emplace(key, std::move(w));
  // Taken from the table again, since the pointer from above would dangle if the new warp was not
  // the one kept.
  out = it->second.get();
  return out;
}

TQMT_WarpConfiguration* TQMT_WarpConfiguration_Manager::GetWarpByName(const QString& WarpFileName) {
  if (SameTextCI(WarpFileName, kBaseWarpName)) return BaseWarp();
  return GetByName(WarpFileName, wtWarp, true);
}

TQMT_WarpConfiguration* TQMT_WarpConfiguration_Manager::FindLoadedOrQueue(const QString& WarpFileName, TQMT_WarpType Type) {
  if (Type == wtWarp && SameTextCI(WarpFileName, kBaseWarpName)) return BaseWarp();
  return GetByName(WarpFileName, Type, false);
}

TQMT_WarpConfiguration* TQMT_WarpConfiguration_Manager::GetSoftedgeWarpByName(const QString& WarpFileName) {
  return GetByName(WarpFileName, wtSoftedgeMaskWarp, true);
}

// Made on first use with an empty file name and kept outside both tables, so no file lookup can
// return it.
TQMT_WarpConfiguration* TQMT_WarpConfiguration_Manager::BaseWarp() {
  // No file: safe to make on any thread.
  if (!FBaseWarp) FBaseWarp = std::make_unique<TQMT_WarpConfiguration>(this, QString(), wtWarp);
  return FBaseWarp.get();
}

void TQMT_WarpConfiguration_Manager::IdleAction() {
  std::vector<std::pair<QString, TQMT_WarpType>> pending;
  {
    std::scoped_lock lock(FPending_CS);
    // Swapped out so that the files are read without the mutex; otherwise the render thread would
    // wait on it when queueing a name. The queued names are already normalised, and checking them
    // again changes nothing.
    pending.swap(FPending);
  }
  for (const auto& [name, type] : pending) GetByName(name, type, true);
}

void TQMT_WarpConfiguration_Manager::UpdateNames(QStringList& Names, const QString& Extension) {
  // Raised on every scan, even if the list comes out the same, so views that poll the tag refresh.
  IncLastChangeTAG();
  Names.clear();
  const QStringList found = QDir(WarpPresetsFolder).entryList({QStringLiteral("*") + Extension}, QDir::Files);
  // Names go in without folder and ending; a file with nothing left after that is skipped.
  for (const QString& f : found)
    if (f.endsWith(Extension, Qt::CaseInsensitive) && !FileNameToWarpName(f).isEmpty())
      AddSortedCI(Names, FileNameToWarpName(f));
  // Keeps the list from being empty after a scan, so a selection has at least this entry to offer.
  if (Names.isEmpty()) Names.append(kUserWarp);
}

void TQMT_WarpConfiguration_Manager::UpdateAvailableWarpNames() { UpdateNames(FAvailableWarpNames, FileType_ORV_Warp.Ending); }

void TQMT_WarpConfiguration_Manager::UpdateAvailableSoftedgeWarpNames() {
  UpdateNames(FAvailableSoftedgeWarpNames, FileType_ORV_Softedge_warp.Ending);
}

bool TQMT_WarpConfiguration_Manager::AddAvailableWarpsToStrings(QStringList* Strings, bool UpdateAvailableWarps,
                                                                bool ClearStrings) {
  // The scan comes before the null test, so a call without Strings can be used just to refresh the
  // list.
  if (UpdateAvailableWarps) UpdateAvailableWarpNames();
  if (!Strings) return false;
  if (ClearStrings) Strings->clear();
  *Strings += FAvailableWarpNames;
  return false;
}

bool TQMT_WarpConfiguration_Manager::AddAvailableSoftedgeWarpsToStrings(QStringList* Strings, bool UpdateAvailableWarps,
                                                                        bool ClearStrings) {
  if (UpdateAvailableWarps) UpdateAvailableSoftedgeWarpNames();
  if (!Strings) return false;
  if (ClearStrings) Strings->clear();
  *Strings += FAvailableSoftedgeWarpNames;
  return false;
}

QString TQMT_WarpConfiguration_Manager::GetAvailableWarpName(int32_t Index) const {
  // An index outside the list, such as -1 for no selection, gives an empty string.
  return Index >= 0 && Index < FAvailableWarpNames.size() ? FAvailableWarpNames[Index] : QString();
}

QString TQMT_WarpConfiguration_Manager::GetAvailableSoftedgeWarpName(int32_t Index) const {
  return Index >= 0 && Index < FAvailableSoftedgeWarpNames.size() ? FAvailableSoftedgeWarpNames[Index] : QString();
}

QString TQMT_WarpConfiguration_Manager::GlobalWarpName() const {
  std::scoped_lock lock(FGlobalWarpName_CS);
  return FGlobalWarpName;
}

void TQMT_WarpConfiguration_Manager::SetGlobalWarpName(const QString& Value) {
  {
    std::scoped_lock lock(FGlobalWarpName_CS);
    // A change of case alone is no change: the old spelling stays and the tag is not raised.
    if (SameTextCI(Value, FGlobalWarpName)) return;
    FGlobalWarpName = Value;
  }
  // Raised after the name is stored, so a view that sees the new tag reads the new name.
  IncLastChangeTAG();
}

// Outside multihead mode the global switch decides for every head. In multihead mode a negative
// HeadID asks whether any head is warped, and an index past the last adapter gives false.
bool TQMT_WarpConfiguration_Manager::WarpEnabledForHead(int32_t HeadID) {
  if (!RendererActuallyMultihead()) return GlobalWarpEnabled();
  TQMT_MultiAdapterPresentationConfiguration_Preset* p = RenderedPreset();
  if (!p) return false;
  if (HeadID >= 0) {
    TQMT_SingleAdapterPresentationConfiguration* h = HeadID < p->GetAdaptersCount() ? p->GetAdapterConfig(HeadID) : nullptr;
    return h && h->WarpEnabled;
  }
  for (int32_t i = 0; i < p->GetAdaptersCount(); ++i)
    if (TQMT_SingleAdapterPresentationConfiguration* h = p->GetAdapterConfig(i); h && h->WarpEnabled) return true;
  return false;
}

// Works in two phases: under the lock it finds the heads that use the file and gives them the new
// name, then without it loads the warp. The result is that of the last Load, so it is false when
// no head uses the file or only the base warp is recalculated.
bool TQMT_WarpConfiguration_Manager::UpdateWarpIfUsed(const QString& WarpFileName) {
  if (WarpFileName.isEmpty()) return false;
  TQMT_MultiAdapterPresentationConfiguration_Preset* p = RenderedPreset();
  if (!p) return false;
  // Comparing bare names lets a file match whatever its folder, ending or case.
  const QString B = BareName(WarpFileName);
  bool result = false, softedgePending = true, picturePending = true;
  std::vector<TQMT_WarpConfiguration*> loadSoftedge, loadPicture;
  std::vector<int32_t> recalcBase;
  // The head names are written under the Rendering mutex, which the render thread holds while
  // it reads them; the files are read after it is given back (each Load takes it again).
  TRenderingLock rendering = LockRendering();
  if (!rendering) return false;
  for (int32_t i = 0; i < p->GetAdaptersCount(); ++i) {
    TQMT_SingleAdapterPresentationConfiguration* h = p->GetAdapterConfig(i);
    if (!h) continue;
    bool maskMatched = false;
    for (int a = vsaLeft; a <= vsaBottom; ++a) {
      if (!h->SoftedgeMaskWarpEnabled[a] || !SameTextCI(BareName(h->SoftedgeMaskWarpName[a]), B)) continue;
      h->SoftedgeMaskWarpName[a] = WarpFileName;
      if (softedgePending) {
        // The entry is only a marker that one load is due, however many heads and sides match; the
        // warp itself is looked up after the lock is released.
        loadSoftedge.push_back(nullptr);
        softedgePending = false;
      }
      picturePending = false;
      maskMatched = true;
    }
    if (h->WarpEnabled && SameTextCI(BareName(h->WarpName), B)) {
      h->WarpName = WarpFileName;
      if (picturePending) loadPicture.push_back(nullptr);
      picturePending = false;
      // A head with a picture warp of its own has no need of the base warp, so the mark is taken
      // back.
      maskMatched = false;
    }
    // The mesh vertices carry the soft-edge coordinates, so a head without its own warp needs the
    // base warp's mesh rebuilt when one of its masks changes.
    if (maskMatched && h->ActuallyUsingSoftedge() && !h->WarpEnabled) recalcBase.push_back(i);
  }
  rendering.Release();
  // The lookup returns a warp already in the table as it stands; the explicit Load is what brings
  // in the new content.
  if (!loadSoftedge.empty())
    if (TQMT_WarpConfiguration* w = GetSoftedgeWarpByName(WarpFileName)) result = w->Load(WarpFileName, false);
  if (!loadPicture.empty())
    if (TQMT_WarpConfiguration* w = GetWarpByName(WarpFileName)) result = w->Load(WarpFileName, false);
  // Follows the loads, so the rebuilt mesh takes its ramps from the new mask warp.
  if (!recalcBase.empty()) BaseWarp()->ForceRecalcAll(true);
  return result;
}

// Drops the render records but keeps the warps and their points; a null command manager makes
// ResetDelete release all records of a warp, and Prepare_Rendering creates them again at the next
// draw.
void TQMT_WarpConfiguration_Manager::ResetWarps() {
  TRenderingLock rendering = LockRendering();
  if (!rendering) return;
  for (TTable* t : {&FLoadedWarps, &FLoadedSoftedgeWarps})
    for (auto& [key, w] : *t) w->ResetDelete(nullptr, 0, false);
  if (FBaseWarp) FBaseWarp->ResetDelete(nullptr, 0, false);
  // The editors' preview swap chains are of the same device.
  TQMT_ExtraWindowedSwapChain::ReleaseAllOf(FAssigned_Renderer);
}

void TQMT_WarpConfiguration_Manager::UnloadWarps() {
  // This raw pointer refers to a warp owned below, so it is cleared before its owner goes.
  FTemporaryMasterWarpForCurrentlyEditedWarp_Configuration = nullptr;
  FLoadedWarps.clear();
  FLoadedSoftedgeWarps.clear();
  FBaseWarp.reset();
}

void TQMT_WarpConfiguration_Manager::SetTemporaryMasterWarpForCurrentlyEditedWarp(const QString& Value) {
  FTemporaryMasterWarpForCurrentlyEditedWarp = Value;
  // Forgets the warp found for the old name; the next ForcePrepare looks up the new one.
  FTemporaryMasterWarpForCurrentlyEditedWarp_Configuration = nullptr;
}

bool TQMT_WarpConfiguration_Manager::TemporaryMasterWarpForCurrentlyEditedWarp_ForcePrepare(
    TQMT_WarpConfiguration* SenderWarp) {
  if (FTemporaryMasterWarpForCurrentlyEditedWarp.isEmpty()) {
    FTemporaryMasterWarpForCurrentlyEditedWarp_Configuration = nullptr;
    return false;
  }
  // A lookup that gave nullptr is tried again on the next call, while a hit is kept until the name
  // changes or the warps are unloaded.
  if (!FTemporaryMasterWarpForCurrentlyEditedWarp_Configuration)
    FTemporaryMasterWarpForCurrentlyEditedWarp_Configuration = GetWarpByName(FTemporaryMasterWarpForCurrentlyEditedWarp);
  // The sender is left out, so a warp named as its own master is not recalculated from here.
  if (TQMT_WarpConfiguration* w = FTemporaryMasterWarpForCurrentlyEditedWarp_Configuration; w && w != SenderWarp)
    w->ForceRecalcAll(true);
  return false;
}
