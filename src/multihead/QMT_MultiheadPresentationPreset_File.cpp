// The preset file: INI text, section "MAPCP_GlobalSettings" and one "AdapterSettings<n>" per
// head. Booleans "1"/"0", floats as singles widened to 15 significant digits.

#include "multihead/QMT_MultiheadPresentationPreset.h"

#include "multihead/QMT_MultiheadPresentationPreset_Internal.h"
#include "multihead/QMT_MultiheadPresentationPreset_Manager.h"

#include "core/Globale_Definitionen_Settings.h"
#include "core/Globale_Definitionen_Text.h"
#include "platform/Win32_Types.h"
#include "render/foundation/QMT_Renderer_Types_Log.h"
#include "render/foundation/QMT_Renderer_UnitRoutines.h"
#include "ui/ORVDialogMessage.h"

#include <QFileInfo>

#include <type_traits>
#include <variant>
#include <vector>

using namespace multihead_detail;

namespace {

// Save and Load spell every section and key through the constants and walks below, so these
// strings are the file format itself. With a changed string, values in existing files are no
// longer found, and loading silently keeps whatever the preset held.
const QString kGlobalSection = QStringLiteral("MAPCP_GlobalSettings");
// Paired by position with ColorManagement.Floats() in WalkHeadKeys: index 4 is Contrast_Master,
// index 20 is SoftedgeColorCorrection_GB_EffectFactor. The order here must follow the order of
// that float array, and the loop bound 23 there must follow the size here, or values land under
// the wrong key.
const char* const kColorFieldNames[23] = {
    "Brightness_Master",     "Brightness_R",           "Brightness_G",           "Brightness_B",
    "Contrast_Master",       "Contrast_R",             "Contrast_G",             "Contrast_B",
    "ContrastKnee_Master",   "ContrastKnee_R",         "ContrastKnee_G",         "ContrastKnee_B",
    "Invertion_Master",      "Invertion_R",            "Invertion_G",            "Invertion_B",
    "GammaCorrectionFactor_Master", "GammaCorrectionFactor_R", "GammaCorrectionFactor_G",
    "GammaCorrectionFactor_B", "SoftedgeColorCorrection_GB_EffectFactor",
    "SoftedgeColorCorrection_GR_EffectFactor", "SoftedgeColorCorrection_RB_EffectFactor"};
// The file's area order: the four sides, then the centre.
constexpr TQMT_ViewportSoftedgeArea kFileAreaOrder[5] = {vsaLeft, vsaRight, vsaTop, vsaBottom, vsaCenter};

// Heads count from zero, so the first head is stored in "AdapterSettings0".
QString HeadSection(int32_t Head) { return QStringLiteral("AdapterSettings") + QString::number(Head); }

// The global keys after "AdaptersCount", in file order. F is called as f(key, field&).
template <class F>
void WalkGlobalKeys(TQMT_MultiAdapterPresentationConfiguration_PresetView& p, F&& f) {
  // One walk serves TWriter, TReader and TCollector, so a key added here is saved, loaded and
  // compared without further work. The comparison list carries no keys, only positions, so the
  // sequence must not depend on the values of the preset.
  f("NumHeads_Y", p.FNumHeads_Y);
  f("Mode", p.FMode);
  f("Aspectratio_Preset_From_Project", p.FAspectratio_Preset_From_Project);
  f("Aspectratio_Head_From_Project", p.FAspectratio_Head_From_Project);
  f("Automatic_SoftedgeMaskCalculation", p.FAutomatic_SoftedgeMaskCalculation);
  f("DrawSoftedgeMasks", p.FDrawSoftedgeMasks);
  f("FitAspectRatioCF", p.FFitAspectRatioCF);
  f("Fit_ZoomToVPlanePositions", p.FFit_ZoomToVPlanePositions);
  // The key differs from the field name; the same holds for "Aspectratio_Screen", which stores
  // FAspectratio_Preset, and for "SoftedgeOverlappingX" and Y, which store
  // FResulting_SoftedgeOverlapping.
  f("Fit_Automatic_ViewPlanePosition", p.FAutomatic_ViewPlanePosition);
  f("Automatic_Zoom", p.FAutomatic_Zoom);
  f("Automatic_CamDirection", p.FAutomatic_CamDirection);
  f("Automatic_CamPosition", p.FAutomatic_CamPosition);
  f("Aspectratio_CorrectionFactor", p.FAspectratio_CorrectionFactor);
  f("Aspectratio_Screen", p.FAspectratio_Preset);
  f("Aspectratio_Head", p.FAspectratio_Head);
  f("AutoOffset_ViewPlanePositionX", p.FAutoOffset_ViewPlanePosition.x);
  f("AutoOffset_ViewPlanePositionY", p.FAutoOffset_ViewPlanePosition.y);
  f("AutoOffset_ZoomX", p.FAutoOffset_Zoom.x);
  f("AutoOffset_ZoomY", p.FAutoOffset_Zoom.y);
  f("AutoOffset_CamDirectionX", p.FAutoOffset_CamDirection.x);
  f("AutoOffset_CamDirectionY", p.FAutoOffset_CamDirection.y);
  f("AutoOffset_CamDirectionZ", p.FAutoOffset_CamDirection.z);
  f("AutoOffset_CamPositionX", p.FAutoOffset_CamPosition.x);
  f("AutoOffset_CamPositionY", p.FAutoOffset_CamPosition.y);
  f("AutoOffset_CamPositionZ", p.FAutoOffset_CamPosition.z);
  f("SoftedgeOverlappingX", p.FResulting_SoftedgeOverlapping.x);
  f("SoftedgeOverlappingY", p.FResulting_SoftedgeOverlapping.y);
  f("SoftedgeCorrectionOffset", p.FSoftedgeCorrectionOffset);
  f("SoftedgeCorrectionOffsetY", p.FSoftedgeCorrectionOffsetY);
  f("SoftedgeCorrectionOffsetCenterBrightness", p.FSoftedgeCorrectionOffsetCenterBrightness);
  f("ExpandView", p.FExpandView);
  f("ExpandView_From_Project", p.FExpandView_From_Project);
  f("Enable_UserPerHeadZoomFactor", p.FEnable_UserPerHeadZoomFactor);
  f("UserPerHeadZoomFactorX", p.FUserPerHeadZoomFactor.x);
  f("UserPerHeadZoomFactorY", p.FUserPerHeadZoomFactor.y);
  f("Enable_UserViewportZoomFactor", p.FEnable_UserViewportZoomFactor);
  f("UserViewportZoomFactorX", p.FUserViewportZoomFactor.x);
  f("UserViewportZoomFactorY", p.FUserViewportZoomFactor.y);
  f("Enable_UserViewportPositionOffset", p.FEnable_UserViewportPositionOffset);
  f("UserViewportPositionOffsetX", p.FUserViewportPositionOffset.x);
  f("UserViewportPositionOffsetY", p.FUserViewportPositionOffset.y);
  f("Enable_UserCameraViewingAngle", p.FEnable_UserCameraViewingAngle);
  f("UserCameraViewingAngle", p.FUserCameraViewingAngle);
  f("Enable_UserWorldScaling", p.FEnable_UserWorldScaling);
  f("UserWorldScaling", p.FUserWorldScaling);
  f("Stereo3D_Enable", p.FStereo3D_Enable);
  f("Stereo3D_Mode_NVidia3DVisionDirectMode", p.FStereo3D_Mode_NVidia3DVisionDirectMode);
  f("Stereo3D_Convergence_NvAPI", p.FStereo3D_Convergence_NvAPI);
  f("Stereo3D_SeparationPercentage_NvAPI", p.FStereo3D_SeparationPercentage_NvAPI);
  f("Stereo3D_EyeSeparation_NvAP", p.FStereo3D_EyeSeparation_NvAPI);  // the key lacks the final I
  f("Stereo3D_Use_NVidia3DVision_EyeSettings", p.FStereo3D_Use_NVidia3DVision_EyeSettings);
  f("Stereo3D_Convergence", p.FStereo3D_Convergence);
  f("Stereo3D_SeparationPercentage", p.FStereo3D_SeparationPercentage);
  f("Stereo3D_EyeSeparation", p.FStereo3D_EyeSeparation);
  f("VR_Enabled", p.FVR_Enabled);
  f("VR_UseEyeProjectionFromHMD", p.FVR_UseEyeProjectionFromHMD);
  f("VR_Type", p.FVR_Type);
  // Saved and loaded like the rest, but TCollector drops it by this exact key, so two presets that
  // differ only here count as equal. Renaming the key here alone would bring it into the
  // comparison.
  f("ORVLANClientMode", p.FORVLANClientMode);
}

// The head keys in file order. Mask names and mask-warp names go through f.MaskName and
// f.MaskWarpName, whose defaults differ on reading.
template <class F>
void WalkHeadKeys(int32_t Head, TQMT_SingleAdapterPresentationConfiguration& h, F&& f) {
  // HeadID is not among the keys. Load sets it from the section index instead, and StoredValues
  // adds it to the comparison by hand.
  f("HeadDescription", h.HeadDescription);
  f("ViewportAdjustment", h.ViewportAdjustment);
  f("EyeType", h.EyeType);
  f("BlackHead", h.BlackHead);
  f("Offset_ViewPlanePositionX", h.Offset_ViewPlanePosition.x);
  f("Offset_ViewPlanePositionY", h.Offset_ViewPlanePosition.y);
  f("Offset_ViewZoomX", h.Offset_ViewZoom.x);
  f("Offset_ViewZoomY", h.Offset_ViewZoom.y);
  f("Offset_CamDirectionX", h.Offset_CamDirection.x);
  f("Offset_CamDirectionY", h.Offset_CamDirection.y);
  f("Offset_CamDirectionZ", h.Offset_CamDirection.z);
  f("Offset_CamPositionX", h.Offset_CamPosition.x);
  f("Offset_CamPositionY", h.Offset_CamPosition.y);
  f("Offset_CamPositionZ", h.Offset_CamPosition.z);
  f("Offset_CamViewingAngle", h.Offset_CamViewingAngle);
  // One key per area, five in all, for example the prefix followed by AreaName(vsaLeft). The array
  // gives the file order independently of the enum's own order.
  for (TQMT_ViewportSoftedgeArea a : kFileAreaOrder)
    f(QStringLiteral("Resulting_SoftedgeArea_") + AreaName(a), h.Resulting_SoftedgeArea[a]);
  for (TQMT_ViewportSoftedgeArea a : kFileAreaOrder)
    f(QStringLiteral("SoftedgeCorrection_") + AreaName(a), h.SoftedgeCorrection[a]);
  for (TQMT_ViewportSoftedgeArea a : kFileAreaOrder)
    f(QStringLiteral("SoftedgeManualOffset_") + AreaName(a), h.SoftedgeManualOffset[a]);
  f("WARP_Enabled", h.WarpEnabled);
  f("WARP_Name", h.WarpName);
  // Only the four sides have a mask and a mask warp, so the centre is left out here, unlike in the
  // three loops above.
  for (int a = vsaLeft; a <= vsaBottom; ++a) {
    f.MaskName(QStringLiteral("SoftedgeMask_Name_") + AreaName(a), h.SoftedgeMaskName[a]);
    f(QStringLiteral("SoftedgeMaskWarp_Enabled_") + AreaName(a), h.SoftedgeMaskWarpEnabled[a]);
    // The third argument is the name used when the file has none. It depends on head and side, so
    // each mask warp gets a default of its own, while masks share the single name "Default".
    // Writer and collector ignore it.
    f.MaskWarpName(QStringLiteral("SoftedgeMaskWarp_Name_") + AreaName(a), h.SoftedgeMaskWarpName[a],
                   SoftedgeMaskNameForHead(Head, a));
  }
  f("ColormanagementShaderStatus_CalculationMode", h.ColorManagement.CalculationMode);
  // Floats() gives indexed access to the colour values; the index also picks the key suffix, so k
  // = 0 is written as "ColormanagementShaderStatus_Brightness_Master".
  for (int k = 0; k < 23; ++k)
    f(QStringLiteral("ColormanagementShaderStatus_") + QLatin1String(kColorFieldNames[k]), h.ColorManagement.Floats()[k]);
}

// Writes every value it is shown.
struct TWriter {
  // Held by reference: the writers for the global section and for each head fill the same file
  // object, and Save stores it with one UpdateFile at the end.
  TQMTIniFile& Ini;
  QString Section;
  template <class T>
  void operator()(const QString& Key, T& V) {
    // The type of the field picks the text form. Whatever is not bool, float or QString, enums
    // included, is written as its integer value, so renumbering an enum changes the meaning of
    // existing files.
    if constexpr (std::is_same_v<T, bool>)
      Ini.WriteBool(Section, Key, V);
    else if constexpr (std::is_same_v<T, float>)
      Ini.WriteFloat(Section, Key, double(V));
    else if constexpr (std::is_same_v<T, QString>)
      Ini.WriteString(Section, Key, V);
    else
      Ini.WriteInteger(Section, Key, int32_t(V));
  }
  // The walks pass both literals and composed QString keys. This overload turns a literal into a
  // QString and hands it to the one above, where the work is done.
  template <class T>
  void operator()(const char* Key, T& V) {
    (*this)(QLatin1String(Key), V);
  }
  void MaskName(const QString& Key, QString& V) { (*this)(Key, V); }
  void MaskWarpName(const QString& Key, QString& V, const QString&) { (*this)(Key, V); }
};

// Reads each value with the field's own value as default; a value that is there but does not
// parse keeps the field and is logged.
struct TReader {
  TQMTIniFile& Ini;
  QString Section;
  QString FileName;
  // Points to one counter in Load that the global reader and all head readers raise together.
  int32_t* Bad;
  void LogBad(const QString& Key, const QString& Text) {
    ++*Bad;
    RendererLog(QStringLiteral("Loading multihead preset: ") + FileName + QStringLiteral(": [") + Section +
                    QStringLiteral("] ") + Key + QStringLiteral("=") + Text + QStringLiteral(" is no valid value, kept"),
                false, QStringLiteral("Global"));
  }
  template <class T>
  void operator()(const QString& Key, T& V) {
    // The existence test comes first so that an absent key keeps the field without being logged. A
    // key that is present with empty text is different: a text field becomes empty, a number is
    // logged as bad and keeps its value.
    if (!Ini.ValueExists(Section, Key)) return;
    const QString text = Ini.ReadString(Section, Key, QString());
    if constexpr (std::is_same_v<T, QString>) {
      V = text;
    } else if constexpr (std::is_same_v<T, float>) {
      double d = 0;
      // Parsed as double into a local and narrowed only on success, so a bad text never touches
      // the field.
      if (StrToFloatFixedSettings(text, d))
        V = float(d);
      else
        LogBad(Key, text);
    } else {
      bool ok = false;
      // Booleans and enums share the integer path. For a bool, "1" and " 2 " both give true and
      // "0" gives false, while "true" does not parse, is logged and leaves the field alone.
      const int32_t i = text.trimmed().toInt(&ok);
      if (!ok)
        LogBad(Key, text);
      else if constexpr (std::is_same_v<T, bool>)
        V = i != 0;
      else
        V = T(i);
    }
  }
  template <class T>
  void operator()(const char* Key, T& V) {
    (*this)(QLatin1String(Key), V);
  }
  // Unlike the ordinary keys, a missing name does not keep the field's old value but becomes
  // "Default", and so does an empty one. After reading, a mask name is therefore never empty.
  void MaskName(const QString& Key, QString& V) {
    V = Ini.ReadString(Section, Key, QStringLiteral("Default"));
    if (V.isEmpty()) V = QStringLiteral("Default");
  }
  // Same rule as MaskName, with the per-head default supplied by WalkHeadKeys.
  void MaskWarpName(const QString& Key, QString& V, const QString& Default) {
    V = Ini.ReadString(Section, Key, Default);
    if (V.isEmpty()) V = Default;
  }
};

// The stored values of a preset as a flat list, for the comparison.
using TValue = std::variant<int64_t, float, QString>;
// Third visitor for the walks: it appends values and forgets the keys. Two lists can be compared
// because both presets are walked in the same order, which puts a given setting at the same index
// as long as the head counts agree.
struct TCollector {
  std::vector<TValue>& Out;
  bool SkipClientMode = true;
  template <class T>
  void operator()(const QString&, T& V) {
    // Floats keep their own variant alternative rather than being converted, so equality is that
    // of float: 0.0 equals -0.0, and a NaN makes a preset differ even from itself. Texts are
    // lowered here, which makes "Wall" and "wall" equal.
    if constexpr (std::is_same_v<T, float>)
      Out.emplace_back(V);
    else if constexpr (std::is_same_v<T, QString>)
      Out.emplace_back(V.toLower());
    else
      Out.emplace_back(int64_t(V));
  }
  template <class T>
  void operator()(const char* Key, T& V) {
    // The test sits in the literal overload because WalkGlobalKeys passes its keys as literals; a
    // key composed as QString would bypass it.
    if (SkipClientMode && qstrcmp(Key, "ORVLANClientMode") == 0) return;  // stored, not compared
    (*this)(QLatin1String(Key), V);
  }
  void MaskName(const QString& Key, QString& V) { (*this)(Key, V); }
  void MaskWarpName(const QString& Key, QString& V, const QString&) { (*this)(Key, V); }
};

}  // namespace

// Reads in a fixed order: name and description, head count, each head, then the remaining global
// values, and last the layout. The exclusive side is held throughout, so other threads do not see
// a half-loaded preset. SetAdaptersCount takes that side again, which requires a section its
// owning thread can re-enter.
void TQMT_MultiAdapterPresentationConfiguration_Preset::Load(const QString& FileName, bool LoadOnlyNoUpdate) {
  TWriteSide w(FAccessCS);
  if (!w || FReadOnly) return;
  // Must be settled before "Name" is read below, because GetFilename builds the path from the name
  // the preset has now.
  const QString file = FileName.isEmpty() ? GetFilename() : FileName;
  // From here the name counts as saved, so the next Save does not ask before overwriting.
  FNameChangedSinceLastSaving = false;
  // A missing file reads as empty; it is not created by reading.
  const bool exists = QFileInfo(file).isFile();
  if (!exists)
    RendererLog(QStringLiteral("Loading multihead preset: ") + file + QStringLiteral(" not found"), false,
                QStringLiteral("Global"));
  TQMTIniFile ini(exists ? file : QString());
  // Leaves before any setting is read, so name, heads and values stay as they were.
  if (ini.LoadFailed()) {
    RendererLog(QStringLiteral("Loading multihead preset: ") + file + QStringLiteral(" cannot be read: ") +
                    ini.LoadError(),
                false, QStringLiteral("Global"));
    return;
  }
  int32_t bad = 0;
  TReader global{ini, kGlobalSection, file, &bad};
  global("Name", FName);
  // The current description serves as the default in encoded form, so a missing key decodes back
  // to the same lines. "\r\n" separates lines in memory, and the encoding keeps them within one
  // INI value.
  QString description = EncodeLineBreaks(FDescription.join(QStringLiteral("\r\n")));
  global("Description", description);
  const QString decoded = DecodeLineBreaks(description);
  // Splitting an empty string would give a list with one empty line, so empty text is turned into
  // an empty list explicitly.
  FDescription = decoded.isEmpty() ? QStringList() : decoded.split(QStringLiteral("\r\n"));
  // A missing count gives one head; a garbled one keeps the heads there are.
  int32_t count = ini.ValueExists(kGlobalSection, QStringLiteral("AdaptersCount")) ? int32_t(FAdapterConfigs.size()) : 0;
  // With four heads held, "AdaptersCount=abc" is logged and leaves 4. Without the key the count
  // starts at 0, which ends as one head.
  global("AdaptersCount", count);
  // The resize has to come before heads and global values are read: the head objects must exist,
  // and what the file says then overrides anything the resize has set.
  SetAdaptersCount(count);
  // Runs over the real size and not over count, since SetAdaptersCount may have settled on a
  // different number.
  for (int32_t n = 0; n < int32_t(FAdapterConfigs.size()); ++n) {
    TQMT_SingleAdapterPresentationConfiguration& h = FAdapterConfigs[size_t(n)];
    h.HeadID = n;
    TReader head{ini, HeadSection(n), file, &bad};
    WalkHeadKeys(n, h, head);
    // The mask and warp names may just have changed, so links looked up under the earlier names
    // must not survive.
    h.ClearConfigurationLinks();
  }
  WalkGlobalKeys(*this, global);
  // With LoadOnlyNoUpdate the caller has to run the layout and raise the manager's change tag
  // itself. Otherwise the layout runs only now, when heads and global values are all in place.
  if (!LoadOnlyNoUpdate) {
    Update_Preset();
    if (FAssigned_Manager) FAssigned_Manager->IncLastChangeTAG();
  }
}

// Works in two locked stages with the question to the user between them. The first stage settles
// the target path, the second writes the values. The lock is released while the dialog waits, so a
// setter in another thread is not held up; the file then receives the values current in the second
// stage.
bool TQMT_MultiAdapterPresentationConfiguration_Preset::Save(const QString& FileName, bool ForceSaving) {
  QString target;
  bool toCurrentFile = false;
  {
    TReadSide r(FAccessCS);
    if (!r || FReadOnly || FNoUpdateMode) return false;
    // Only the file name is compared, without its folder and without regard to case. An empty
    // FileName never matches, because the right side at least contains the extension.
    toCurrentFile = FAssigned_Manager &&
                    SameTextCI(ExtractFileNameEx(FileName),
                               FAssigned_Manager->Current_Prefix() + MultiheadPresetFileExtension);
    // Saving a preset as a file of its own drops the prefix from the stored name too, for example
    // "ORV Wall" becomes "Wall". This precedes GetFilename below, so name and path agree. The
    // current file keeps the name as it is.
    if (!toCurrentFile && FName.startsWith(kORVPrefix)) {
      TWriteSide w(FAccessCS);
      FName.remove(0, kORVPrefix.size());
    } else if (FORVLANServerMode && FAssigned_Manager &&
               FAssigned_Manager->Current_Prefix().startsWith(QStringLiteral("Current"))) {
      return false;
    }
    target = FileName.isEmpty() ? GetFilename() : FileName;
  }
  // The question comes up only for a renamed preset that would hit an existing file. Saving again
  // under an unchanged name overwrites silently, as do a forced save and the current file.
  // Anything but a yes cancels the save.
  if (!ForceSaving && !toCurrentFile && FNameChangedSinceLastSaving && FileExistsEx(target)) {
    const int32_t answer =
        TORVDialogWithTimeOut::MessageBox(QStringLiteral("Overwrite\r\n") + target + QStringLiteral("\r\n?"),
                                          QStringLiteral("File already exists"), MB_YESNO, 20000);
    if (answer != IDYES) return false;
  }
  // The file object keeps sections it does not rewrite (heads beyond the count) and writes
  // through a side file that replaces the old one only when complete.
  TQMTIniFile ini(target);
  TReadSide r(FAccessCS);
  if (!r) return false;
  // Writing on top of a file that could not be read would lose the sections this save does not
  // rewrite, so the save stops here.
  if (ini.LoadFailed()) {
    RendererLog(QStringLiteral("Saving multihead preset: ") + target + QStringLiteral(" FAILED: ") + ini.LoadError());
    return false;
  }
  RendererLog(QStringLiteral("Saving multihead preset: ") + target + QStringLiteral(" ..."));
  TWriter global{ini, kGlobalSection};
  // The visitors take their value by non-const reference, so the encoded text and the count need
  // named locals.
  QString description = EncodeLineBreaks(FDescription.join(QStringLiteral("\r\n")));
  int32_t count = int32_t(FAdapterConfigs.size());
  global("Name", FName);
  global("Description", description);
  global("AdaptersCount", count);
  for (int32_t n = 0; n < count; ++n) {
    TWriter head{ini, HeadSection(n)};
    WalkHeadKeys(n, FAdapterConfigs[size_t(n)], head);
  }
  WalkGlobalKeys(*this, global);
  // On failure the method returns before the name flag is cleared, so a later attempt still asks
  // before overwriting.
  if (!ini.UpdateFile()) {
    RendererLog(QStringLiteral("Saving multihead preset: ") + target + QStringLiteral(" FAILED"));
    return false;
  }
  // The program's current file is no save under the new name: the preset file still asks.
  if (!toCurrentFile) FNameChangedSinceLastSaving = false;
  RendererLog(QStringLiteral("Saving multihead preset: ") + target + QStringLiteral(" OK"));
  return true;
}

namespace {

// Flattens a preset for SameDataAs. Name, description and count come first, so presets with
// different head counts already differ at the third entry. The key strings are not stored.
std::vector<TValue> StoredValues(TQMT_MultiAdapterPresentationConfiguration_Preset& p) {
  std::vector<TValue> out;
  TCollector c{out};
  // Copies from the getters, which lock for themselves. The scope below then covers the direct
  // access to fields and heads in the walks.
  QString name = p.GetName();
  QString description = p.GetDescription().join(QStringLiteral("\r\n"));
  int32_t count = p.GetAdaptersCount();
  c("Name", name);
  c("Description", description);
  c("AdaptersCount", count);
  TPresetViewReadScope read(&p);
  WalkGlobalKeys(p, c);
  for (int32_t n = 0; n < count; ++n) {
    // The count was taken before the read scope began, so a head may no longer be there; it is
    // then skipped.
    if (TQMT_SingleAdapterPresentationConfiguration* h = p.GetAdapterConfig(n)) {
      c("HeadID", h->HeadID);
      WalkHeadKeys(n, *h, c);
    }
  }
  return out;
}

}  // namespace

// Tells whether two presets hold the same stored settings, in memory and without touching a file.
// No preset, or a lock that cannot be had, counts as different.
bool TQMT_MultiAdapterPresentationConfiguration_Preset::SameDataAs(TQMT_MultiAdapterPresentationConfiguration_Preset* Preset) {
  if (!Preset) return false;
  TReadSide r(FAccessCS);
  if (!r) return false;
  // Floats compare exactly (as floats), texts without regard to case.
  return StoredValues(*this) == StoredValues(*Preset);
}
