// The two text forms a LAN-group server sends its clients: the main settings and one string per
// head, each value followed by ";"; booleans "-1"/"0".

#include "multihead/QMT_MultiheadPresentationPreset.h"

#include "multihead/QMT_MultiheadPresentationPreset_Internal.h"

#include "core/Globale_Definitionen_Text.h"
#include "render/foundation/QMT_Renderer_Types_Log.h"
#include "render/foundation/QMT_Renderer_Types_Math.h"
#include "render/foundation/QMT_Renderer_UnitRoutines.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <type_traits>
#include <vector>

using namespace multihead_detail;

namespace {

// Both tags are matched as exact text, so a string that carries another tag is refused before a
// single value is read. No separator follows a tag; the first value starts right behind it.
const QString kMainTag = QStringLiteral("<ORV_NET_PresetConfig_1.007>");
const QString kHeadTag = QStringLiteral("<ORV_LAN_HeadConfig_4.91>");
// The sides without the centre. This order is part of the head string: flags and names of the mask
// warps are written and read in it.
constexpr TQMT_ViewportSoftedgeArea kSides[4] = {vsaLeft, vsaRight, vsaTop, vsaBottom};

struct TLanWriter {
  QString S;
  void Int(int32_t V) { S += QString::number(V) + QLatin1Char(';'); }
  void Bool(bool V) { S += V ? QStringLiteral("-1;") : QStringLiteral("0;"); }
  void Float(float V) { S += FloatToStrGeneral15(double(V)) + QLatin1Char(';'); }
  // A ";" inside a name would split it into two values on the other side.
  void Name(const QString& V) { S += QString(V).replace(QLatin1Char(';'), QLatin1Char('_')) + QLatin1Char(';'); }
};

// Raises EConvertError at the first value that is missing or no number.
struct TLanReader {
  // A reference, not a copy: each read shortens the caller's string, so what is left in it starts
  // at the next unread value.
  QString& Rest;
  // Empty text, "1.5" and numbers beyond 32 bits all fail the conversion instead of turning into
  // 0.
  int32_t Int() {
    const QString v = NextSemicolonValue(Rest);
    bool ok = false;
    const int32_t i = v.toInt(&ok);
    if (!ok) throw EConvertError("'" + v.toStdString() + "' is not a valid integer value");
    return i;
  }
  bool Bool() { return Int() != 0; }
  float Float() {
    const QString v = NextSemicolonValue(Rest);
    bool ok = false;
    const float f = v.toFloat(&ok);
    if (!ok) throw EConvertError("'" + v.toStdString() + "' is not a valid floating point value");
    // Qt converts "inf" and "nan" successfully, so they need this separate test before they can
    // reach the layout arithmetic.
    if (!std::isfinite(f)) throw EConvertError("'" + v.toStdString() + "' is not a finite value");
    return f;
  }
  // An empty text is a valid name or description, so the missing separator is the only sign of a
  // string that ended too early.
  QString Str() {
    if (!Rest.contains(QLatin1Char(';'))) throw EConvertError("missing text value");
    return CutSemicolonValue(Rest);
  }
};

// A received warp or mask name may name files only inside the program's folders: folders and
// drive parts are cut off, and "." or ".." alone is no name.
QString PlainFileName(const QString& Name) {
  QString out = Name;
  // The rightmost of the three separators decides: "C:\warps/left.dat" becomes "left.dat". Each
  // search gives -1 when its character is absent, so cut stays -1 for a plain name and nothing is
  // removed.
  const qsizetype cut = std::max({out.lastIndexOf(QLatin1Char('/')), out.lastIndexOf(QLatin1Char('\\')),
                                  out.lastIndexOf(QLatin1Char(':'))});
  if (cut >= 0) out.remove(0, cut + 1);
  // Tested after the cut, so that "masks/.." ends as an empty name too.
  if (out == QStringLiteral(".") || out == QStringLiteral("..")) out.clear();
  if (out != Name)
    RendererLog(QStringLiteral("StringToAdapterConfig: name \"") + Name + QStringLiteral("\" taken as \"") + out +
                    QLatin1Char('"'),
                false, QStringLiteral("Global"));
  return out;
}

}  // namespace

namespace {

// Values 1 to 44 of the main string in order; the row count (value 45) is handled apart.
template <class F>
void WalkMainValues(TQMT_MultiAdapterPresentationConfiguration_PresetView& p, F&& f) {
  // Writer, parser and taker all run through this one list, which keeps their order identical.
  // Each field's type picks its text form, so moving a line or changing a type alters the string
  // for the other side. f is called as a named object here, so a functor's own counter carries on
  // from one field to the next.
  f(p.FMode);
  f(p.FDrawSoftedgeMasks);
  f(p.FAutomatic_SoftedgeMaskCalculation);
  f(p.FFitAspectRatioCF);
  f(p.FAspectratio_Preset_From_Project);
  f(p.FAspectratio_Head_From_Project);
  f(p.FAspectratio_Resulting);
  f(p.FAspectratio_Preset);
  f(p.FAspectratio_Head);
  f(p.FAspectratio_CorrectionFactor);
  f(p.FViewportZoomCorrectionFactor);
  f(p.FResulting_SoftedgeOverlapping.x);
  f(p.FResulting_SoftedgeOverlapping.y);
  f(p.FSoftedgeCorrectionOffset);
  f(p.FSoftedgeCorrectionOffsetY);
  f(p.FSoftedgeCorrectionOffsetCenterBrightness);
  f(p.FExpandView);
  f(p.FExpandView_From_Project);
  f(p.FEnable_UserViewportZoomFactor);
  f(p.FUserViewportZoomFactor.x);
  f(p.FUserViewportZoomFactor.y);
  f(p.FEnable_UserViewportPositionOffset);
  f(p.FUserViewportPositionOffset.x);
  f(p.FUserViewportPositionOffset.y);
  f(p.FEnable_UserPerHeadZoomFactor);
  f(p.FUserPerHeadZoomFactor.x);
  f(p.FUserPerHeadZoomFactor.y);
  f(p.FEnable_UserCameraViewingAngle);
  f(p.FUserCameraViewingAngle);
  f(p.FEnable_UserWorldScaling);
  f(p.FUserWorldScaling);
  f(p.FViewPortScalingFactorMerker);
  f(p.FStereo3D_Enable);
  f(p.FStereo3D_Mode_NVidia3DVisionDirectMode);
  f(p.FStereo3D_Convergence_NvAPI);
  f(p.FStereo3D_SeparationPercentage_NvAPI);
  f(p.FStereo3D_EyeSeparation_NvAPI);
  f(p.FStereo3D_Use_NVidia3DVision_EyeSettings);
  f(p.FStereo3D_Convergence);
  f(p.FStereo3D_SeparationPercentage);
  f(p.FStereo3D_EyeSeparation);
  f(p.FVR_Enabled);
  f(p.FVR_UseEyeProjectionFromHMD);
  f(p.FVR_Type);
}

struct TMainWriter {
  TLanWriter& W;
  template <class T>
  void operator()(T& V) {
    if constexpr (std::is_same_v<T, bool>)
      W.Bool(V);
    else if constexpr (std::is_same_v<T, float>)
      W.Float(V);
    else
      W.Int(int32_t(V));
  }
};

// Reads each value by the field's type into a list (a double holds every int and single).
struct TMainParser {
  // The field passed in only supplies its type; its value stays untouched while parsing.
  TLanReader& R;
  std::vector<double>& Out;
  template <class T>
  void operator()(T&) {
    if constexpr (std::is_same_v<T, float>)
      Out.push_back(R.Float());
    else
      Out.push_back(R.Int());  // booleans too: any number other than 0 is true
  }
};

struct TMainTaker {
  const std::vector<double>& In;
  // Position in the parsed list. It matches the fields only because this walk visits them in the
  // same order as the parser's walk, one entry for each call.
  size_t Next = 0;
  template <class T>
  void operator()(T& V) {
    const double d = In[Next++];
    if constexpr (std::is_same_v<T, bool>)
      V = d != 0;
    else if constexpr (std::is_same_v<T, float>)
      V = float(d);
    else
      V = T(int32_t(d));
  }
};

}  // namespace

QString TQMT_MultiAdapterPresentationConfiguration_Preset::PresetMainConfigToString() {
  TLanWriter w{kMainTag};
  WalkMainValues(*this, TMainWriter{w});
  w.Int(FNumHeads_Y < 2 ? FNumHeads_Y : 1);  // a client shows its heads in one row
  return w.S;
}

// Finds the tag anywhere in InputStr and ignores what stands before it. On success InputStr is
// left with the text after the row count; on failure it keeps its content.
bool TQMT_MultiAdapterPresentationConfiguration_Preset::StringToPresetMainConfig(QString& InputStr) {
  const qsizetype tag = InputStr.indexOf(kMainTag);
  if (tag < 0) return false;
  QString rest = InputStr.mid(tag + kMainTag.size());
  // Every value is read before any is taken over, so a failing value leaves the preset whole.
  std::vector<double> values;
  int32_t rows = 0;
  try {
    TLanReader r{rest};
    WalkMainValues(*this, TMainParser{r, values});
    // The cap of one row applies on receipt as well; a value below 1 is kept here and raised to 1
    // when Update_Preset computes a layout.
    rows = std::min(r.Int(), 1);
  } catch (const std::exception& e) {
    RendererLog(QStringLiteral("StringToPresetMainConfig exception: ") + QString::fromUtf8(e.what()));
    return false;
  }
  WalkMainValues(*this, TMainTaker{values});
  FNumHeads_Y = rows;
  InputStr = rest;
  return true;
}

QString TQMT_MultiAdapterPresentationConfiguration_Preset::AdapterConfigToString(int32_t AdapterConfigIndex) {
  const int32_t last = GetAdaptersCount() - 1;
  // An index outside the range is pulled to the nearest head: with 3 heads, 7 gives head 2 and -1
  // gives head 0. With no heads index 0 is asked for, and a null answer yields the bare tag.
  TQMT_SingleAdapterPresentationConfiguration* h = GetAdapterConfig(std::clamp(AdapterConfigIndex, 0, std::max(last, 0)));
  TLanWriter w{kHeadTag};
  if (!h) return w.S;
  w.Int(h->HeadID);
  w.S += QString(h->HeadDescription).remove(QLatin1Char(';')) + QLatin1Char(';');
  w.Bool(h->ShowHeadDescription);
  w.Int(h->ViewportAdjustment);
  w.Int(h->EyeType);
  w.Bool(h->BlackHead);
  w.Float(h->Offset_ViewPlanePosition.x);
  w.Float(h->Offset_ViewPlanePosition.y);
  w.Float(h->Offset_ViewZoom.x);
  w.Float(h->Offset_ViewZoom.y);
  w.Float(h->Offset_CamDirection.x);
  w.Float(h->Offset_CamDirection.y);
  w.Float(h->Offset_CamDirection.z);
  w.Float(h->Offset_CamPosition.x);
  w.Float(h->Offset_CamPosition.y);
  w.Float(h->Offset_CamPosition.z);
  w.Float(h->Offset_CamViewingAngle);
  for (int a = vsaCenter; a <= vsaBottom; ++a) w.Bool(h->ActuallyUsingSoftedgeArea[a]);
  for (int a = vsaCenter; a <= vsaBottom; ++a) w.Float(h->SoftedgeCorrection[a]);
  for (int a = vsaCenter; a <= vsaBottom; ++a) w.Float(h->SoftedgeManualOffset[a]);
  w.Bool(h->WarpEnabled);
  w.Name(h->WarpName);
  for (int a = vsaCenter; a <= vsaBottom; ++a) w.Name(h->SoftedgeMaskName[a]);
  for (TQMT_ViewportSoftedgeArea a : kSides) w.Bool(h->SoftedgeMaskWarpEnabled[a]);
  for (TQMT_ViewportSoftedgeArea a : kSides) w.Name(h->SoftedgeMaskWarpName[a]);
  // The colour text has to stay last: the reader hands the whole remainder to its converter.
  w.S += ColormanagementShaderStatusToString(h->ColorManagement);
  return w.S;
}

bool TQMT_MultiAdapterPresentationConfiguration_Preset::StringToAdapterConfig(int32_t AdapterConfigIndex,
                                                                              QString& InputStr) {
  const qsizetype tag = InputStr.indexOf(kHeadTag);
  if (tag < 0) return false;
  QString rest = InputStr.mid(tag + kHeadTag.size());
  // Parsing fills a local head, so an exception at any value leaves the stored head and InputStr
  // as they were.
  TQMT_SingleAdapterPresentationConfiguration h;
  try {
    TLanReader r{rest};
    h.HeadID = r.Int();
    h.HeadDescription = r.Str();
    h.ShowHeadDescription = r.Bool();
    h.ViewportAdjustment = TQMT_SingleAdapterPresentationConfiguration_ViewportAdjustment(r.Int());
    h.EyeType = TQMT_Renderer_HeadEyeType(r.Int());
    h.BlackHead = r.Bool();
    h.Offset_ViewPlanePosition.x = r.Float();
    h.Offset_ViewPlanePosition.y = r.Float();
    h.Offset_ViewZoom.x = r.Float();
    h.Offset_ViewZoom.y = r.Float();
    h.Offset_CamDirection.x = r.Float();
    h.Offset_CamDirection.y = r.Float();
    h.Offset_CamDirection.z = r.Float();
    h.Offset_CamPosition.x = r.Float();
    h.Offset_CamPosition.y = r.Float();
    h.Offset_CamPosition.z = r.Float();
    h.Offset_CamViewingAngle = r.Float();
    for (int a = vsaCenter; a <= vsaBottom; ++a) h.ActuallyUsingSoftedgeArea[a] = r.Bool();
    for (int a = vsaCenter; a <= vsaBottom; ++a) h.SoftedgeCorrection[a] = r.Float();
    for (int a = vsaCenter; a <= vsaBottom; ++a) h.SoftedgeManualOffset[a] = r.Float();
    h.WarpEnabled = r.Bool();
    h.WarpName = PlainFileName(r.Str());
    for (int a = vsaCenter; a <= vsaBottom; ++a) h.SoftedgeMaskName[a] = PlainFileName(r.Str());
    for (TQMT_ViewportSoftedgeArea a : kSides) h.SoftedgeMaskWarpEnabled[a] = r.Bool();
    for (TQMT_ViewportSoftedgeArea a : kSides) h.SoftedgeMaskWarpName[a] = PlainFileName(r.Str());
    // r has been cutting rest through its reference, so rest now begins with the colour values.
    h.ColorManagement = StringToColormanagementShaderStatus(rest);
    // Colour values bypass TLanReader::Float and its finite test, so all 23 are checked here.
    for (int k = 0; k < 23; ++k)
      if (!std::isfinite(h.ColorManagement.Floats()[k])) throw EConvertError("a colour value is not finite");
  } catch (const std::exception& e) {
    RendererLog(QStringLiteral("StringToAdapterConfig exception: ") + QString::fromUtf8(e.what()));
    return false;
  }
  // Entered only after parsing, so readers are held off just for the copy. The index is tested
  // under the section because the head count may change outside it.
  TWriteSide w(FAccessCS);
  if (!w || AdapterConfigIndex < 0 || AdapterConfigIndex >= int32_t(FAdapterConfigs.size())) return false;
  // The string carries no owner, and the copy below replaces the whole record, so the link has to
  // be set first. Values the string does not carry take a new head's defaults.
  h.AssignedConfiguration = this;
  FAdapterConfigs[size_t(AdapterConfigIndex)] = h;
  InputStr = rest;  // still begins with this head's colour values; the next head is found by its tag
  return true;
}
