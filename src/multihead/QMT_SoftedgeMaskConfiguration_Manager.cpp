/*
 * Keeps one shared configuration per mask file name and owns it in FLoadedSoftedgeMasks; callers
 * get plain pointers. Lookups meet in GetByName, which returns a loaded mask at once, loads a
 * missing one on the main thread, and otherwise puts the name into FPending. IdleAction later
 * empties that queue, so a caller that got null finds the mask on a later try. New masks enter the
 * map under the rendering lock, while FPending has its own mutex. Beside this, the code lists the
 * mask files on disk and moves the rendered preset over to a changed file.
 */
#include "multihead/QMT_SoftedgeMaskConfiguration_Manager.h"

#include "multihead/QMT_SoftedgeMask_Editor_Frame.h"

#include "multihead/QMT_MultiheadPresentationPreset.h"
#include "multihead/QMT_MultiheadPresentationPreset_Manager.h"

#include "core/Globale_Definitionen_FileTypes.h"
#include "core/Globale_Definitionen_Setup.h"
#include "core/Globale_Definitionen_Text.h"
#include "platform/PlatformThreads.h"
#include "render/core/QMT_D3D_Renderer.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace {

const QString kDefaultMask = QStringLiteral("Default");

// Lets names be compared without folder and extension: "sub/Left.a.x" gives "Left.a". A dot in
// first place is not taken for an extension, so ".x" stays whole.
QString BareName(const QString& FileName) {
  const QString file = ExtractFileNameEx(FileName);
  const int dot = file.lastIndexOf(QLatin1Char('.'));
  return dot > 0 ? file.left(dot) : file;
}

}  // namespace

TQMT_SoftedgeMaskConfiguration_Manager::TQMT_SoftedgeMaskConfiguration_Manager(
    TQMT_D3D_Renderer* Assigned_Renderer)
    : FAssigned_Renderer(Assigned_Renderer) {}

TQMT_SoftedgeMaskConfiguration_Manager::~TQMT_SoftedgeMaskConfiguration_Manager() {
  // Has to come first, while the masks still exist for the editors to let go of.
  QMT_SoftedgeMaskEditors_ManagerGoes(this);
  UnloadSoftedgeMasks();
}

// Waits without a time limit, yet the result can still be empty, for which the callers here test
// before they go on.
TRenderingLock TQMT_SoftedgeMaskConfiguration_Manager::LockRendering() const {
  return TRenderingLock(FAssigned_Renderer, INFINITE);
}

TQMT_MultiAdapterPresentationConfiguration_Preset* TQMT_SoftedgeMaskConfiguration_Manager::RenderedPreset()
    const {
  if (!FAssigned_Renderer) return nullptr;
  // The cast gives null for a configurator of another kind as well as for none, so callers have
  // one case to check.
  auto* m = dynamic_cast<TQMT_MultiAdapterPresentationConfiguration_Preset_Manager*>(
      FAssigned_Renderer->AdapterConfigurator());
  return m ? m->GetCurrentPreset_Rendered() : nullptr;
}

// Completes the name in place: empty becomes the default mask, a missing extension is added, and a
// folder that does not exist is replaced by the mask folder. With no folder "gone", "gone/Left"
// ends up as "Left" in the mask folder, with the extension.
bool TQMT_SoftedgeMaskConfiguration_Manager::CheckSoftedgeMaskFileName(QString& SoftedgeMaskName) const {
  if (SoftedgeMaskName.isEmpty()) SoftedgeMaskName = kDefaultMask;
  if (!HasFileType(SoftedgeMaskName, FileType_ORV_Softedge_mask))
    SoftedgeMaskName = WarpChangeFileExt(SoftedgeMaskName, FileType_ORV_Softedge_mask.Ending);
  const int slash = std::max(SoftedgeMaskName.lastIndexOf(QLatin1Char('/')),
                             SoftedgeMaskName.lastIndexOf(QLatin1Char('\\')));
  const QString folder = slash >= 0 ? SoftedgeMaskName.left(slash) : QString();
  if (folder.isEmpty() || !QFileInfo(folder).isDir())
    SoftedgeMaskName = SoftedgeMaskPresetsFolder + ExtractFileNameEx(SoftedgeMaskName);
  return HasFileType(SoftedgeMaskName, FileType_ORV_Softedge_mask);
}

QString TQMT_SoftedgeMaskConfiguration_Manager::FileNameToSoftedgeMaskName(const QString& FileName) {
  if (FileName.isEmpty()) return QString();
  QString name = ExtractFileNameEx(FileName);
  const QString ext = ExtractFileExtEx(FileName);
  if (!ext.isEmpty()) {
    const int at = name.indexOf(ext);
    if (at >= 0) name = name.left(at);
  }
  return name;
}

// Null means that the name has the wrong type, that it was queued, or that the lock was not
// granted. The map keeps ownership of what is returned.
TQMT_SoftedgeMaskConfiguration* TQMT_SoftedgeMaskConfiguration_Manager::GetByName(
    const QString& SoftedgeMaskFileName, bool MayLoad) {
  QString name = SoftedgeMaskFileName;
  if (!CheckSoftedgeMaskFileName(name)) return nullptr;
  // Folder and case are left out, so "a/Left" and "b/LEFT" share one mask, the one loaded first.
  const QString key = ExtractFileNameEx(name).toLower();
  if (auto it = FLoadedSoftedgeMasks.find(key); it != FLoadedSoftedgeMasks.end()) return it->second.get();
  if (!MayLoad || !IsMainThread()) {
    // The render thread must not wait for a file: the main thread makes it in its idle step.
    std::scoped_lock lock(FPending_CS);
    // A caller may ask again for the same mask before the idle step has run; the search keeps the
    // queue from growing with each try.
    if (std::find(FPending.begin(), FPending.end(), name) == FPending.end()) FPending.push_back(name);
    return nullptr;
  }
  // Made outside the Rendering mutex (its file is read and maybe written), entered under it.
  auto m = std::make_unique<TQMT_SoftedgeMaskConfiguration>(this, name, true);
  TRenderingLock rendering = LockRendering();
  if (!rendering) return nullptr;
  m->SetListed();
  // If the key is already there, emplace keeps the old entry and the new mask is destroyed. The
  // pointer is therefore taken from the map and not from m.
  auto [it, added] = FLoadedSoftedgeMasks.emplace(key, std::move(m));
  TQMT_SoftedgeMaskConfiguration* out = it->second.get();
  return out;
}

TQMT_SoftedgeMaskConfiguration* TQMT_SoftedgeMaskConfiguration_Manager::GetSoftedgeMaskByName(
    const QString& SoftedgeMaskFileName) {
  return GetByName(SoftedgeMaskFileName, true);
}

TQMT_SoftedgeMaskConfiguration* TQMT_SoftedgeMaskConfiguration_Manager::FindLoadedOrQueue(
    const QString& SoftedgeMaskFileName) {
  return GetByName(SoftedgeMaskFileName, false);
}

TQMT_SoftedgeMaskConfiguration* TQMT_SoftedgeMaskConfiguration_Manager::GetSoftedgeMaskByHead(int32_t HeadID,
                                                                                              int32_t Area) {
  TQMT_MultiAdapterPresentationConfiguration_Preset* p = RenderedPreset();
  return p ? p->GetSoftedgeMaskConfiguration(HeadID, TQMT_ViewportSoftedgeArea(Area)) : nullptr;
}

// Belongs on the main thread: from another one GetByName would only put the names back into the
// queue.
void TQMT_SoftedgeMaskConfiguration_Manager::IdleAction() {
  std::vector<QString> pending;
  {
    std::scoped_lock lock(FPending_CS);
    // The names are taken out so that the mutex is free before any file is read. GetByName may
    // lock FPending_CS itself, and that mutex cannot be locked twice by one thread.
    pending.swap(FPending);
  }
  for (const QString& name : pending) GetByName(name, true);
}

// Rebuilds the list from the mask folder, sorted and without duplicates regardless of case.
void TQMT_SoftedgeMaskConfiguration_Manager::UpdateAvailableSoftedgeMaskNames() {
  IncLastChangeTAG();
  FAvailableSoftedgeMaskNames.clear();
  const QString ext = FileType_ORV_Softedge_mask.Ending;
  const QStringList found =
      QDir(SoftedgeMaskPresetsFolder).entryList({QStringLiteral("*") + ext}, QDir::Files);
  for (const QString& f : found) {
    const QString n = FileNameToSoftedgeMaskName(f);
    if (!f.endsWith(ext, Qt::CaseInsensitive) || n.isEmpty()) continue;
    // Finds the first entry not below n, which is either its duplicate or the place to insert it.
    // With "Alpha" and "Gamma" listed, "beta" goes between them and "ALPHA" is dropped. The search
    // relies on the list being in this same order.
    auto it = std::lower_bound(
        FAvailableSoftedgeMaskNames.begin(), FAvailableSoftedgeMaskNames.end(), n,
        [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    if (it == FAvailableSoftedgeMaskNames.end() || it->compare(n, Qt::CaseInsensitive) != 0)
      FAvailableSoftedgeMaskNames.insert(it, n);
  }
  // An empty folder still offers one choice, the name CheckSoftedgeMaskFileName uses for an empty
  // one.
  if (FAvailableSoftedgeMaskNames.isEmpty()) FAvailableSoftedgeMaskNames.append(kDefaultMask);
}

bool TQMT_SoftedgeMaskConfiguration_Manager::AddAvailableSoftedgeMasksToStrings(
    QStringList* Strings, bool UpdateAvailableSoftedgeMasks, bool ClearStrings) {
  // Comes before the null test, so a call without a target list can still refresh the names.
  if (UpdateAvailableSoftedgeMasks) UpdateAvailableSoftedgeMaskNames();
  if (!Strings) return false;
  if (ClearStrings) Strings->clear();
  *Strings += FAvailableSoftedgeMaskNames;
  return false;
}

QString TQMT_SoftedgeMaskConfiguration_Manager::GetAvailableSoftedgeMaskName(int32_t Index) const {
  return Index >= 0 && Index < FAvailableSoftedgeMaskNames.size() ? FAvailableSoftedgeMaskNames[Index]
                                                                  : QString();
}

// Each area of the rendered preset whose mask has the same bare name is set to this file, and the
// file is then loaded once, however many areas matched. False means that no area uses it or that
// the preset or lock was not available.
bool TQMT_SoftedgeMaskConfiguration_Manager::UpdateSoftedgeMaskIfUsed(const QString& SoftedgeMaskFileName) {
  if (SoftedgeMaskFileName.isEmpty()) return false;
  TQMT_MultiAdapterPresentationConfiguration_Preset* p = RenderedPreset();
  if (!p) return false;
  const QString B = BareName(SoftedgeMaskFileName);
  bool result = false;
  // Names change under the Rendering mutex, which the render thread holds while it reads them;
  // the file is read after (Load takes the mutex again).
  TRenderingLock rendering = LockRendering();
  if (!rendering) return false;
  for (int32_t i = 0; i < p->GetAdaptersCount(); ++i) {
    TQMT_SingleAdapterPresentationConfiguration* h = p->GetAdapterConfig(i);
    if (!h) continue;
    for (int a = vsaLeft; a <= vsaBottom; ++a) {
      if (!SameTextCI(BareName(h->SoftedgeMaskName[a]), B)) continue;
      h->SoftedgeMaskName[a] = SoftedgeMaskFileName;
      // Cleared together with the name change, so the area does not hold on to the configuration
      // assigned under the old name.
      h->SoftedgeMaskActuallyAssignedConfiguration[a] = nullptr;
      result = true;
    }
  }
  rendering.Release();
  if (result)
    if (TQMT_SoftedgeMaskConfiguration* m = GetSoftedgeMaskByName(SoftedgeMaskFileName))
      m->Load(SoftedgeMaskFileName, false);
  return result;
}

// Gives up what depends on the device but keeps the masks and their points in the map, so pointers
// to them stay valid.
void TQMT_SoftedgeMaskConfiguration_Manager::ResetSoftedgeMasks() {
  TRenderingLock rendering = LockRendering();
  if (!rendering) return;
  // The textures are made again from the points at the next frame; the editors' render records
  // at their next paint (they must not outlive the device).
  for (auto& [key, m] : FLoadedSoftedgeMasks) {
    m->ReleaseTexture();
    m->ResetDelete(nullptr, 0, false);
  }
}

// The map owns the masks, so this destroys them; pointers obtained from GetByName must not be used
// afterwards.
void TQMT_SoftedgeMaskConfiguration_Manager::UnloadSoftedgeMasks() { FLoadedSoftedgeMasks.clear(); }
