// The preset manager: built-in presets, preset files, the current and the rendered preset.

#include "multihead/QMT_MultiheadPresentationPreset_Manager.h"
#include "multihead/QMT_RenderMultihead_HeadsToShow_Dialog.h"

#include "core/Global_StartupManager_State.h"
#include "core/ScopeExit.h"
#include "core/Globale_Definitionen_Setup.h"
#include "core/Globale_Definitionen_Text.h"
#include "platform/Win32_Types.h"
#include "render/core/QMT_D3D_Renderer.h"
#include "render/foundation/QMT_Renderer_Types_Log.h"
#include "ui/ORVDialogMessage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <exception>

namespace {

// Upper limit for a wait on the Rendering mutex. The methods that use it give up when it runs out
// instead of blocking for good.
constexpr uint32_t kRenderingWaitMS = 10000;
using TPreset = TQMT_MultiAdapterPresentationConfiguration_Preset;

const char* const kA = "Overlapping is calculated based on the projects Screen-Aspectratio (AR).";
const char* const kB = "As overlapping is NOT fixed, you can NOT use this preset";
// The escape is decoded by fromUtf8 in Lines, so the narrow literals have to be encoded as UTF-8.
const char* const kC = "for presenting shows with different AR\u00b4s without readjusting the beamers.";
const char* const kD = "Overlapping is calculated for a fixed Screen-Aspectratio (AR).";
const char* const kE = "As overlapping is fixed, you can use the preset";
const char* const kF = "Each head shows one part of the show without overlapping.";
const char* const kG = "Left head shows the view of left eye.";
const char* const kH = "Right head shows the view of right eye.";
const char* const kI = "3D-Stereo rendering with eye separation and convergence";

QStringList Lines(std::initializer_list<const char*> L) {
  QStringList out;
  for (const char* s : L) out << QString::fromUtf8(s);
  return out;
}

// Assigns by position: {vaRightCentered, vaLeftCentered} gives head 0 the first value and head 1
// the second. The list should be as long as the head count, which make sets before it runs Setup.
void SetHeads(TPreset& p, std::initializer_list<TQMT_SingleAdapterPresentationConfiguration_ViewportAdjustment> A) {
  int32_t i = 0;
  for (auto a : A) p.SetViewportAdjustment(i++, a);
}

// Shared setup of the soft-edge presets. A Ratio of 0 means no fixed ratio and leaves the preset's
// value untouched; the callers pass it together with FromProject true.
void Softedge(TPreset& p, TQMT_MultiAdapterPresentationConfiguration_Preset_Mode Mode, bool FromProject, float Ratio) {
  p.SetFitAspectRatioCF(true);
  p.SetDrawSoftedgeMasks(true);
  p.SetAutomatic_SoftedgeMaskCalculation(true);
  p.SetMode(Mode);
  p.SetAspectratio_Preset_From_Project(FromProject);
  if (Ratio > 0) p.SetAspectratio_Preset(Ratio);
}

// Head 0 is the left eye and head 1 the right, so the preset needs two heads.
void StereoEyes(TPreset& p) {
  p.SetEyeType(0, etStereo3DLeftEye);
  p.SetEyeType(1, etStereo3DRightEye);
}

}  // namespace

TQMT_MultiAdapterPresentationConfiguration_Preset_Manager::TQMT_MultiAdapterPresentationConfiguration_Preset_Manager(
    TQMT_D3D_Renderer* Assigned_Renderer, bool UpdateToRendererMode, const QString& CurrentPrefix,
    bool KeepsRenderedPresetFile)
    : FUpdateToRendererMode(UpdateToRendererMode),
      FKeepsRenderedPresetFile(KeepsRenderedPresetFile),
      FCurrent_Prefix(CurrentPrefix.isEmpty() ? QStringLiteral("Current") : CurrentPrefix),
      FAssigned_Renderer(Assigned_Renderer) {
  // The mutex is recursive, so LoadPresets, LoadCurrentPreset and CurrentFileName can take it
  // again below.
  std::scoped_lock lock(FAccessCS);
  // Both presets must exist before anything is loaded: LoadCurrentPreset dereferences the current
  // one, and SetCurrentPreset copies into both.
  FCurrentPreset = std::make_unique<TPreset>(this);
  FCurrentPreset_Rendered = std::make_unique<TPreset>(this);
  // The list comes before the current preset, because LoadCurrentPreset looks the loaded name up
  // in it and takes its default from it.
  LoadPresets(false);
  // Without a presets folder (no program start) there is no current file to read, as none is
  // written at the end.
  LoadCurrentPreset(MultiheadPresetsFolder.isEmpty() ? QString() : CurrentFileName());
  // Without its own file the rendered preset keeps what the current preset gave it; reading a
  // missing file would drop it to one head.
  if (FKeepsRenderedPresetFile && QFileInfo(FCurrentPreset_Rendered->GetFilename()).isFile())
    FCurrentPreset_Rendered->Load(QString(), false);
}

TQMT_MultiAdapterPresentationConfiguration_Preset_Manager::~TQMT_MultiAdapterPresentationConfiguration_Preset_Manager() {
  // Saving happens while all presets are still alive. Exceptions are caught here because one that
  // leaves a destructor ends the program.
  try {
    if (!MultiheadPresetsFolder.isEmpty()) {
      FCurrentPreset->Save(CurrentFileName(), false);
      if (FKeepsRenderedPresetFile) FCurrentPreset_Rendered->Save(QString(), true);
    }
  } catch (const std::exception& e) {
    RendererLog(QStringLiteral("Preset manager shutdown exception: ") + QString::fromUtf8(e.what()));
  }
  std::scoped_lock lock(FAccessCS);
  // Cleared first, as it may point into FPresets or at FCurrentPreset, which are destroyed next.
  FCurrentPresetPTR = nullptr;
  FPresets.clear();
  FCurrentPreset.reset();
  FCurrentPreset_Rendered.reset();
  FHeadsToShowList.clear();
  FAssigned_Renderer = nullptr;
}

QString TQMT_MultiAdapterPresentationConfiguration_Preset_Manager::CurrentFileName() {
  std::scoped_lock lock(FAccessCS);
  // The parts are joined without a separator, so MultiheadPresetsFolder has to end with one.
  return MultiheadPresetsFolder + FCurrent_Prefix + MultiheadPresetFileExtension;
}

// False without a renderer, which is also the null check IncLastChangeTAG relies on before it uses
// the pointer.
bool TQMT_MultiAdapterPresentationConfiguration_Preset_Manager::RendererActuallyMultihead() const {
  return FAssigned_Renderer && FAssigned_Renderer->ActuallyUsingMultiheadMode();
}

// The tag only counts up, so several observers can each compare it with the value they saw last
// and none has to reset it. The increment is atomic and needs no FAccessCS.
void TQMT_MultiAdapterPresentationConfiguration_Preset_Manager::IncLastChangeTAG() {
  ++FLastChangeTAG;
  if (RendererActuallyMultihead()) FAssigned_Renderer->SetNeedsCameraAndViewUpdate(true);
}

TRenderingLock TQMT_MultiAdapterPresentationConfiguration_Preset_Manager::LockRendering(uint32_t TimeOut) const {
  return TRenderingLock(FAssigned_Renderer, TimeOut);
}

// ---------------------------------------------------------------- the list

void TQMT_MultiAdapterPresentationConfiguration_Preset_Manager::BuildBuiltInPresets() {
  // Builds one preset and appends it, so the order of the calls below is the order of the list.
  // The setters run between SetWithinUpdate(true) and SetWithinUpdate(false), and Update_Preset
  // then runs once on the finished values. Name, description and head count are set before Setup,
  // which addresses heads by index.
  auto make = [&](const char* Name, const QStringList& Description, int32_t Heads, auto Setup) {
    auto p = std::make_unique<TPreset>(this);
    p->SetReadOnly(true);
    p->SetWithinUpdate(true);
    p->SetName(QString::fromUtf8(Name));
    p->SetDescriptionText(Description);
    p->SetAdaptersCount(Heads);
    Setup(*p);
    p->SetWithinUpdate(false);
    p->Update_Preset();
    FPresets.push_back(std::move(p));
  };
  make("ORV 2-heads: Clone", Lines({"Each head shows the same."}), 2, [](TPreset& p) {
    p.SetFitAspectRatioCF(false);
    p.SetOffset_ViewPlanePosition(0, {0, 0});
    p.SetOffset_ViewPlanePosition(1, {0, 0});
  });
  // This one has to stay second: LoadCurrentPreset takes index 1 as the default when there is no
  // current preset.
  make("ORV 2-heads: Softedge Automatic",
       Lines({"Each head shows one part of the show", "From left->right, top->bottom", kA, kB, kC}), 2, [](TPreset& p) {
         Softedge(p, pmLeftToRight, true, 0);
         SetHeads(p, {vaRightCentered, vaLeftCentered});
       });
  // Differs from the preset above in its mode; the viewport adjustments per head are the same.
  make("ORV 2-heads: Softedge Automatic Inverse",
       Lines({"Each head shows one part of the show.", "From right->left, bottom->top", kA, kB, kC}), 2, [](TPreset& p) {
         Softedge(p, pmRightToLeft, true, 0);
         SetHeads(p, {vaRightCentered, vaLeftCentered});
       });
  const QStringList fixed = Lines({"Each head shows one part of the show.", kD, kE, kC});
  make("ORV 2-heads: Softedge 16:9", fixed, 2, [](TPreset& p) {
    // Divided as doubles, giving about 1.778; the integer division 16 / 9 would give 1.
    Softedge(p, pmLeftToRight, false, float(16.0 / 9.0));
    SetHeads(p, {vaRightCentered, vaLeftCentered});
  });
  make("ORV 2-heads: Softedge 2:1", fixed, 2, [](TPreset& p) {
    Softedge(p, pmLeftToRight, false, 2.0f);
    SetHeads(p, {vaRightCentered, vaLeftCentered});
  });
  make("ORV 3-heads: Softedge Automatic", Lines({"Each head shows one part of the show", kA, kB, kC}), 3,
       [](TPreset& p) {
         Softedge(p, pmLeftToRight, true, 0);
         SetHeads(p, {vaRightCentered, vaCentered, vaLeftCentered});
       });
  make("ORV 3-heads: Softedge 3:1", Lines({"Each head shows one part of the show", kD, kE, kC}), 3, [](TPreset& p) {
    Softedge(p, pmLeftToRight, false, 3.0f);
    SetHeads(p, {vaRightCentered, vaCentered, vaLeftCentered});
  });
  const QStringList hard = Lines({kF, "You can use the preset", kC});
  // The view-plane offsets -0.5 and 0.5 lie exactly 1 apart and symmetric to 0, so the pair stays
  // centred.
  make("ORV 2-heads: Hardedge Left and right", hard, 2, [](TPreset& p) {
    p.SetFitAspectRatioCF(true);
    p.SetOffset_ViewPlanePosition(0, {-0.5f, 0});
    p.SetOffset_ViewPlanePosition(1, {0.5f, 0});
    SetHeads(p, {vaRightCentered, vaLeftCentered});
  });
  make("ORV 2-heads: Hardedge top and bottom", hard, 2, [](TPreset& p) {
    p.SetFitAspectRatioCF(true);
    p.SetOffset_ViewPlanePosition(0, {0, -0.5f});
    p.SetOffset_ViewPlanePosition(1, {0, 0.5f});
    SetHeads(p, {vaRightCentered, vaLeftCentered});
  });
  make("ORV 3-heads: Hardedge left, center, right", hard, 3, [](TPreset& p) {
    p.SetFitAspectRatioCF(true);
    // i - 1 gives the offsets -1, 0 and 1 for heads 0, 1 and 2, which keeps the middle head at the
    // centre.
    for (int32_t i = 0; i < 3; ++i) p.SetOffset_ViewPlanePosition(i, {float(i - 1), 0});
    SetHeads(p, {vaRightCentered, vaCentered, vaLeftCentered});
  });
  make("ORV 3-heads: Hardedge top, center, bottom", hard, 3, [](TPreset& p) {
    p.SetFitAspectRatioCF(true);
    for (int32_t i = 0; i < 3; ++i) p.SetOffset_ViewPlanePosition(i, {0, float(i - 1)});
    SetHeads(p, {vaCenteredTop, vaCentered, vaCenteredBottom});
  });
  make("ORV 2-heads: 3D-Stereo parallel", Lines({kG, kH, "The eyes viewing-direction is parallel."}), 2,
       [](TPreset& p) {
         p.SetFitAspectRatioCF(true);
         // The cameras move by the same amount to either side, 0.06 apart in X, so the midpoint
         // between the eyes stays at the preset's camera position.
         p.SetOffset_CamPosition(0, {-0.03f, 0, 0});
         p.SetOffset_CamPosition(1, {0.03f, 0, 0});
         StereoEyes(p);
       });
  make("ORV 3D-Vision Stereo", Lines({"Using nVidia 3D Vision direct mode", kI, kG, kH}), 2, [](TPreset& p) {
    p.SetFitAspectRatioCF(true);
    p.SetAspectratio_Preset_From_Project(true);
    p.SetAspectratio_Head_From_Project(true);
    p.SetStereo3D_Enable(true);
    p.SetStereo3D_Mode_NVidia3DVisionDirectMode(true);
    p.SetStereo3D_Use_NVidia3DVision_EyeSettings(true);
    StereoEyes(p);
  });
  make("ORV VR (Alpha)", Lines({"Using OpenVR (SteamVR)", kI, "Active scene(camera) is bound to HMD", kG, kH}), 2,
       [](TPreset& p) {
         p.SetFitAspectRatioCF(true);
         p.SetAspectratio_Preset_From_Project(true);
         p.SetAspectratio_Head_From_Project(true);
         p.SetStereo3D_Enable(true);
         p.SetVR_Enabled(true);
         p.SetVR_UseEyeProjectionFromHMD(true);
         // Both 3D Vision switches are turned off explicitly, the reverse of the preset above, so
         // this one runs stereo through the VR settings alone.
         p.SetStereo3D_Mode_NVidia3DVisionDirectMode(false);
         p.SetStereo3D_Use_NVidia3DVision_EyeSettings(false);
         StereoEyes(p);
       });
}

void TQMT_MultiAdapterPresentationConfiguration_Preset_Manager::LoadPresets(bool LoadOnlyNoUpdate) {
  std::scoped_lock lock(FAccessCS);
  // The list entries are about to be destroyed, so a pointer to one of them is dropped first.
  // FCurrentPreset lives outside the list and keeps its data; CurrentPresetPTR() then returns null
  // until SetCurrentPreset runs again.
  if (FCurrentPresetPTR && FCurrentPresetPTR != FCurrentPreset.get()) FCurrentPresetPTR = nullptr;
  FPresets.clear();
  // Built-in presets go in first, so a preset file with the same name is loaded into the built-in
  // entry by AddAndLoadPreset instead of adding a second one.
  BuildBuiltInPresets();
  LoadPresetFiles(LoadOnlyNoUpdate);
  if (!LoadOnlyNoUpdate) IncLastChangeTAG();
}

void TQMT_MultiAdapterPresentationConfiguration_Preset_Manager::LoadPresetFiles(bool LoadOnlyNoUpdate) {
  std::scoped_lock lock(FAccessCS);
  if (MultiheadPresetsFolder.isEmpty()) return;  // no presets folder set up (no program start)
  const QDir dir(MultiheadPresetsFolder);
  const QStringList names =
      dir.entryList({QStringLiteral("*") + MultiheadPresetFileExtension}, QDir::Files | QDir::NoDotAndDotDot);
  // The comparison is case-sensitive and matches anywhere in the name: "Current" and "MyCurrent2"
  // are both left out of the list.
  for (const QString& name : names)
    if (!name.contains(QStringLiteral("Current"))) AddAndLoadPreset(dir.filePath(name), LoadOnlyNoUpdate);
}

bool TQMT_MultiAdapterPresentationConfiguration_Preset_Manager::AddAndLoadPreset(const QString& aFileName,
                                                                                bool LoadOnlyNoUpdate) {
  std::scoped_lock lock(FAccessCS);
  if (!QFileInfo(aFileName).isFile()) return false;
  // completeBaseName cuts at the last dot only, so a file called "Stage 2.1" plus extension is
  // matched as "Stage 2.1", not "Stage 2".
  const QString base = QFileInfo(aFileName).completeBaseName();
  for (auto& p : FPresets)
    if (SameTextCI(p->GetName(), base)) {
      // Loading into the existing entry keeps its address and its index in the list.
      p->Load(aFileName, false);
      return true;
    }
  auto p = std::make_unique<TPreset>(this);
  p->Load(aFileName, LoadOnlyNoUpdate);
  // The vector holds unique_ptrs, so growing it moves the pointers and not the presets;
  // FCurrentPresetPTR stays valid.
  FPresets.push_back(std::move(p));
  return true;
}

// Returns true when the file was found and loaded. False covers a rendering lock that was not
// obtained as well as a missing file, including the case where the default preset was chosen
// instead.
bool TQMT_MultiAdapterPresentationConfiguration_Preset_Manager::LoadCurrentPreset(const QString& aFileName) {
  // Taken before FAccessCS and kept until the method returns; SetCurrentPreset locks rendering
  // again inside it.
  TRenderingLock rendering = LockRendering(kRenderingWaitMS);
  if (!rendering) return false;
  bool result = false;
  {
    std::scoped_lock lock(FAccessCS);
    if (!aFileName.isEmpty() && QFileInfo(aFileName).isFile()) {
      FCurrentPreset->Load(aFileName, false);
      const QString name = FCurrentPreset->GetName();
      TPreset* listed = nullptr;
      for (auto& p : FPresets)
        if (!listed && SameTextCI(p->GetName(), name)) listed = p.get();
      // A current preset no list entry names is still the one to draw.
      SetCurrentPreset(listed ? listed : FCurrentPreset.get());
      result = true;
    } else if (FCurrentPreset->GetName().isEmpty() && FPresets.size() >= 2) {
      // Reached when there is no file and the current preset has no name yet. The size test above
      // keeps index 1 valid.
      SetCurrentPreset(FPresets[1].get());
    }
  }
  return result;
}

void TQMT_MultiAdapterPresentationConfiguration_Preset_Manager::SaveCurrentPreset(bool ForceSave, bool SaveCurrentFile,
                                                                                 bool SavePresetFile) {
  std::scoped_lock lock(FAccessCS);
  TPreset* p = FCurrentPreset.get();
  // These two cases save nothing, even with ForceSave: an unnamed preset, and one in no-update
  // mode.
  if (p->GetName().isEmpty() || p->FNoUpdateMode) return;
  // Without ForceSave, a preset in LAN client mode is not written. One in server mode is written
  // only by a manager whose prefix contains "Server": with the prefix "Current" the method returns
  // here.
  if (!ForceSave && (p->FORVLANClientMode || (p->FORVLANServerMode && !FCurrent_Prefix.contains(QStringLiteral("Server")))))
    return;
  try {
    p->SetName(p->GetName());
    if (SaveCurrentFile) p->Save(CurrentFileName(), false);
    if (SavePresetFile) p->Save(QString(), false);
    // Reads the saved file back into the list, so the entry of that name matches it or a new one
    // appears. Skipped while the program closes.
    if (!ProgramClosing.load()) AddAndLoadPreset(p->GetFilename(), false);
  } catch (const std::exception& e) {
    RendererLog(QStringLiteral("SaveCurrentPreset exception: ") + QString::fromUtf8(e.what()));
    TORVDialogWithTimeOut::MessageBox(p->GetFilename(), QStringLiteral("Error saving preset"), MB_OK, 20000);
  }
}

// A name that already is the path of an existing file is used unchanged. Otherwise only the name
// and extension go through the character replacement, so the separators in the folder survive.
QString TQMT_MultiAdapterPresentationConfiguration_Preset_Manager::PresetFileForName(const QString& aName) const {
  if (QFileInfo(aName).isFile()) return aName;
  return MultiheadPresetsFolder + ReplaceInvalidFileNameChars(aName + MultiheadPresetFileExtension, QLatin1Char('_'));
}

void TQMT_MultiAdapterPresentationConfiguration_Preset_Manager::DeleteCurrentPreset() {
  std::scoped_lock lock(FAccessCS);
  const QString file = FCurrentPreset->GetFilename();
  // Without a file nothing happens at all: no tag change and no reload.
  if (!QFileInfo(file).isFile()) return;
  QFile::remove(file);
  IncLastChangeTAG();
  for (auto& p : FPresets)
    if (!p->ReadOnly() && SameTextCI(p->GetFilename(), file)) {
      // LoadPresets clears FPresets while this loop still iterates over it, so the break must
      // follow at once; another step would use an invalid iterator. One reload covers every entry
      // anyway.
      LoadPresets(false);
      break;
    }
}

void TQMT_MultiAdapterPresentationConfiguration_Preset_Manager::DeletePreset(const QString& aName) {
  std::scoped_lock lock(FAccessCS);
  const QString file = PresetFileForName(aName);
  if (QFileInfo(file).isFile() &&
      TORVDialogWithTimeOut::MessageBox(QStringLiteral("Really delete preset: ") + aName + QStringLiteral(" ?"),
                                        QStringLiteral("Confirm delete..."), MB_YESNO, 20000) == IDYES)
    QFile::remove(file);
  IncLastChangeTAG();
}

bool TQMT_MultiAdapterPresentationConfiguration_Preset_Manager::ExistsPreset(const QString& aName, int32_t* Index,
                                                                            QString* pFileName) {
  std::scoped_lock lock(FAccessCS);
  // Stays -1 when the preset exists only as a file, so a caller can get true and still have no
  // list index.
  if (Index) *Index = -1;
  for (size_t i = 0; i < FPresets.size(); ++i)
    if (SameTextCI(FPresets[i]->GetName(), aName)) {
      if (Index) *Index = int32_t(i);
      if (pFileName) *pFileName = FPresets[i]->GetFilename();
      return true;
    }
  QString name = aName;
  // The prefix is dropped for the file lookup only: "ORV Stage" was compared with the list in full
  // and is now searched for as a file named "Stage".
  if (name.startsWith(QStringLiteral("ORV "))) name.remove(0, 4);
  const QString file = PresetFileForName(name);
  const bool exists = QFileInfo(file).isFile();
  if (exists && pFileName) *pFileName = file;
  return exists;
}

// The pointer belongs to the list and dies with the next LoadPresets, so callers should hold the
// manager's lock while they use it.
TQMT_MultiAdapterPresentationConfiguration_Preset* TQMT_MultiAdapterPresentationConfiguration_Preset_Manager::GetPresets(
    int32_t Index) {
  std::scoped_lock lock(FAccessCS);
  return Index >= 0 && Index < int32_t(FPresets.size()) ? FPresets[size_t(Index)].get() : nullptr;
}

int32_t TQMT_MultiAdapterPresentationConfiguration_Preset_Manager::GetPresetsCount() {
  // The lock ends with this call. A loop over the count and GetPresets needs the manager locked
  // around the whole loop, or the list can change in between.
  std::scoped_lock lock(FAccessCS);
  return int32_t(FPresets.size());
}

// ---------------------------------------------------------------- current and rendered preset

void TQMT_MultiAdapterPresentationConfiguration_Preset_Manager::SetCurrentPreset(TPreset* Value) {
  std::scoped_lock lock(FAccessCS);
  TPreset* current = FCurrentPreset.get();
  TPreset* rendered = FCurrentPreset_Rendered.get();
  // The current preset is a separate object that takes over the data of Value, so later edits to
  // it leave the list entry alone.
  if (Value != current) current->CopyDataFrom(Value, true, true);
  // When the rendered preset itself is passed, its data has just been copied into current, so
  // current is remembered instead; the rendered one is derived from it and must not be its own
  // source.
  FCurrentPresetPTR = Value == rendered ? current : Value;
  // In LAN server mode the current preset is updated but the rendered one stays as it is.
  if (!FCurrentPresetPTR || FCurrentPresetPTR == rendered || current->FORVLANServerMode) return;
  TRenderingLock rendering = LockRendering(kRenderingWaitMS);
  if (!rendering) return;
  IncLastChangeTAG();
  if (FHeadsToShowCount > 0) {
    FCurrentHeadsToShowDescription.clear();
    rendered->SetWithinUpdate(true);
    // Ends the update bracket when this branch is left, also if one of the copies throws.
    TScopeExit updated([rendered] { rendered->SetWithinUpdate(false); });
    // The heads are dropped before the general data is copied, then FHeadsToShowCount heads are
    // created and filled one by one from the list.
    rendered->SetAdaptersCount(0);
    rendered->CopyDataFrom(current, false, false);
    rendered->FNoUpdateMode = true;
    rendered->SetAdaptersCount(FHeadsToShowCount);
    // With 3 heads, last is 2 and a list of {2, 5} fills rendered heads 0 and 1 both from head 2,
    // while the description keeps the entries as given, "2,5". With no heads last is -1, and
    // std::max keeps the upper bound at 0, since std::clamp is undefined when the bounds are
    // reversed.
    const int32_t last = current->GetAdaptersCount() - 1;
    for (size_t i = 0; i < FHeadsToShowList.size(); ++i) {
      const int32_t entry = FHeadsToShowList[i];
      FCurrentHeadsToShowDescription += QString::number(entry);
      if (i + 1 < FHeadsToShowList.size()) FCurrentHeadsToShowDescription += QLatin1Char(',');
      rendered->CopyHeadFrom(current, std::clamp(entry, 0, std::max(last, 0)), int32_t(i));
    }
  } else {
    // A count of 0 means no selection, so the whole current preset is taken over.
    rendered->CopyDataFrom(current, true, false);
    FCurrentHeadsToShowDescription = QStringLiteral("All");
  }
  if (FAssigned_Renderer) FAssigned_Renderer->SetNeedsAdjustGlobalViewPort(true);
}

void TQMT_MultiAdapterPresentationConfiguration_Preset_Manager::SetCurrentHeadsToShowCount(int32_t Value) {
  TRenderingLock rendering = LockRendering(kRenderingWaitMS);
  if (!rendering) return;
  {
    std::scoped_lock lock(FAccessCS);
    // Negative values and LAN client mode both end as 0, which stands for all heads.
    FHeadsToShowCount = (Value < 0 || FCurrentPreset->FORVLANClientMode) ? 0 : Value;
    // Existing choices are kept and new entries start at head 0: {1} grown to 3 becomes {1, 0, 0}.
    if (size_t(FHeadsToShowCount) != FHeadsToShowList.size()) FHeadsToShowList.resize(size_t(FHeadsToShowCount), 0);
    FCurrentPreset->Activate();
  }
}

void TQMT_MultiAdapterPresentationConfiguration_Preset_Manager::SetCurrentHeadToShow(int32_t Index, int32_t Value) {
  TRenderingLock rendering = LockRendering(kRenderingWaitMS);
  if (!rendering) return;
  {
    std::scoped_lock lock(FAccessCS);
    // An index outside the list is ignored. A negative head becomes 0; one that is too large is
    // stored as given and limited by SetCurrentPreset when it is applied.
    if (Index >= 0 && Index < int32_t(FHeadsToShowList.size())) FHeadsToShowList[size_t(Index)] = std::max(Value, 0);
    FCurrentPreset->Activate();
  }
}

int32_t TQMT_MultiAdapterPresentationConfiguration_Preset_Manager::GetCurrentHeadToShow(int32_t Index) const {
  // Stored entries are never negative, so -1 clearly means that there is no such entry.
  return Index >= 0 && Index < int32_t(FHeadsToShowList.size()) ? FHeadsToShowList[size_t(Index)] : -1;
}

bool TQMT_MultiAdapterPresentationConfiguration_Preset_Manager::ExecuteHeadsToShowDialog() {
  if (FCurrentPreset->FORVLANServerMode) return false;
  TRenderMultihead_HeadsToShow_Dialog dialog;
  return dialog.Execute(this);
}

QString TQMT_MultiAdapterPresentationConfiguration_Preset_Manager::CurrentHeadsToShowDescription() {
  std::scoped_lock lock(FAccessCS);
  return FCurrentHeadsToShowDescription;
}

bool TQMT_MultiAdapterPresentationConfiguration_Preset_Manager::IsAVisibleHeadInList(
    const std::vector<int32_t>& LoadOnHeadsList) {
  // An empty list means no restriction, so everything counts as visible.
  if (LoadOnHeadsList.empty() || !FAssigned_Renderer) return true;
  auto has = [&](int32_t id) {
    return std::find(LoadOnHeadsList.begin(), LoadOnHeadsList.end(), id) != LoadOnHeadsList.end();
  };
  // Outside multi-head mode only head 0 is drawn, so the list has to contain 0.
  if (!RendererActuallyMultihead()) return has(0);
  TPreset* rendered = FCurrentPreset_Rendered.get();
  // Held for the whole loop, so the heads are read within one read scope of the rendered preset.
  TPresetViewReadScope read(rendered);
  bool found = false;
  for (int32_t i = 0; i < rendered->GetAdaptersCount() && !found; ++i)
    if (TQMT_SingleAdapterPresentationConfiguration* h = rendered->GetAdapterConfig(i)) found = has(h->HeadID);
  return found;
}

bool TQMT_MultiAdapterPresentationConfiguration_Preset_Manager::IsHeadInList(
    int32_t HeadNr, const std::vector<int32_t>* LoadOnHeadsList) {
  if (!LoadOnHeadsList || LoadOnHeadsList->empty() || !FAssigned_Renderer) return true;
  auto has = [&](int32_t id) {
    return std::find(LoadOnHeadsList->begin(), LoadOnHeadsList->end(), id) != LoadOnHeadsList->end();
  };
  if (!RendererActuallyMultihead()) return has(0);
  // HeadNr is a position in the rendered preset, but the list is compared with the HeadID stored
  // there. A position without a head gives false.
  TQMT_SingleAdapterPresentationConfiguration* h = FCurrentPreset_Rendered->GetAdapterConfig(HeadNr);
  return h && has(h->HeadID);
}
