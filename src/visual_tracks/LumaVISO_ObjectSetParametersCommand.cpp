/*
 * Holds the drawing state of an object device as a timeline command: draw modes, depth and blend
 * settings, texture stages and links to other devices. The values live in one status record that
 * starts as a copy of the defaults, and the project file, the snapshot, the comparison and the
 * description go over it with shared key tables. Links are stored as address differences, so they
 * need care when commands move: UpdateConnections remembers the commands they point to, and
 * CheckConnections later computes the differences anew. The state tables at the top supply the
 * texts for the stored numbers.
 */
#include "visual_tracks/LumaVISO_ObjectSetParametersCommand.h"

#include "core/Datei_SectionItem.h"
#include "core/Datei_Stream.h"
#include "core/Globale_Definitionen_Text.h"
#include "render/foundation/QMT_Renderer_Types_Defaults.h"
#include "visual/Custom_Device.h"
#include "visual/LumaVISO_ObjectDevice.h"
#include "visual_tracks/LumaVISO_LoadObjectCommand.h"

#include <algorithm>
#include <cstring>

// ---- state tables ---------------------------------------------------------------------------

namespace {

// The status record stores the row's position in such a table, not the number beside the text:
// TextOf(3) gives GREATER, whose value is 5. Reordering or inserting rows therefore changes the
// meaning of saved projects.
constexpr TLumaVISOStateRow kComparison[] = {{"  NEVER", 1},      {"  ALWAYS", 8},        {"  LESS", 2},
                                             {"  GREATER", 5},    {"  LESS_EQUAL", 4},    {"  GREATER_EQUAL", 7},
                                             {"  EQUAL", 3},      {"  NOT_EQUAL", 6}};
constexpr TLumaVISOStateRow kBlendOp[] = {
    {"  ADD", 1}, {"  SUBTRACT", 2}, {"  REV_SUBTRACT", 3}, {"  MIN", 4}, {"  MAX", 5}};
constexpr TLumaVISOStateRow kAddressing[] = {
    {"  WRAP", 1}, {"  MIRROR", 2}, {"  CLAMP", 3}, {"  BORDER", 4}, {"  MIRRORonce", 5}};
constexpr TLumaVISOStateRow kColorOp[] = {
    {"  MUL (RGBA) (default)", 0}, {"  ADD (RGBA)", 1}, {"  MIN (RGBA)", 2}, {"  MAX (RGBA)", 3}};
// Position and value drift apart here because 12 and 13 are missing: row 11 is BLEND_FACTOR with
// the value 14.
constexpr TLumaVISOStateRow kBlendFunc[] = {
    {"  ZERO", 1},          {"  ONE", 2},          {"  SRC_COLOR", 3},     {"  INV_SRC_COLOR", 4},
    {"  SRC_ALPHA", 5},     {"  INV_SRC_ALPHA", 6}, {"  DEST_ALPHA", 7},    {"  INV_DEST_ALPHA", 8},
    {"  DEST_COLOR", 9},    {"  INV_DEST_COLOR", 10}, {"  SRC_ALPHA_SATURATE", 11}, {"  BLEND_FACTOR", 14},
    {"  INV_BLEND_FACTOR", 15}, {"  SRC1_COLOR", 16}, {"  INV_SRC1_COLOR", 17}, {"  SRC1_ALPHA", 18},
    {"  INV_SRC1_ALPHA", 19}};
// The value is a sum of channel bits, R=1, G=2, B=4 and A=8, so R_BA is 1+4+8 = 13.
constexpr TLumaVISOStateRow kWriteMask[] = {
    {"  RGBA", 15}, {"  RGB_", 7}, {"  R_BA", 13}, {"  RG_A", 11}, {"  _GBA", 14}, {"  RG__", 3}, {"  R_B_", 5},
    {"  R__A", 9},  {"  _GB_", 6}, {"  _G_A", 10}, {"  __BA", 12}, {"  R___", 1}, {"  _G__", 2}, {"  __B_", 4},
    {"  ___A", 8}};
// The values are sums too: linear mip adds 1, linear mag 4 and linear min 16, which makes 21 for
// MIN_MAG_MIP_LINEAR. The MINIMUM rows add 256 and the MAXIMUM rows 384, giving 277 and 405 for
// the same filter.
constexpr TLumaVISOStateRow kFilter[] = {{"  MIN_MAG_MIP_POINT", 0},
                                         {"  MIN_MAG_POINT_MIP_LINEAR", 1},
                                         {"  MIN_POINT_MAG_LINEAR_MIP_POINT", 4},
                                         {"  IN_POINT_MAG_MIP_LINEAR", 5},
                                         {"  MIN_LINEAR_MAG_MIP_POINT", 16},
                                         {"  MIN_LINEAR_MAG_POINT_MIP_LINEAR", 17},
                                         {"  MIN_MAG_LINEAR_MIP_POINT", 20},
                                         {"  MIN_MAG_MIP_LINEAR", 21},
                                         {"  ANISOTROPIC", 85},
                                         {"  MINIMUM_MIN_MAG_MIP_POINT", 256},
                                         {"  MINIMUM_MIN_MAG_POINT_MIP_LINEAR", 257},
                                         {"  MINIMUM_MIN_POINT_MAG_LINEAR_MIP_POINT", 260},
                                         {"  MINIMUM_MIN_POINT_MAG_MIP_LINEAR", 261},
                                         {"  MINIMUM_MIN_LINEAR_MAG_MIP_POINT", 272},
                                         {"  MINIMUM_MIN_LINEAR_MAG_POINT_MIP_LINEAR", 273},
                                         {"  MINIMUM_MIN_MAG_LINEAR_MIP_POINT", 276},
                                         {"  MINIMUM_MIN_MAG_MIP_LINEAR", 277},
                                         {"  MINIMUM_ANISOTROPIC", 341},
                                         {"  MAXIMUM_MIN_MAG_MIP_POINT", 384},
                                         {"  MAXIMUM_MIN_MAG_POINT_MIP_LINEAR", 385},
                                         {"  MAXIMUM_MIN_POINT_MAG_LINEAR_MIP_POINT", 388},
                                         {"  MAXIMUM_MIN_POINT_MAG_MIP_LINEAR", 389},
                                         {"  MAXIMUM_MIN_LINEAR_MAG_MIP_POINT", 400},
                                         {"  MAXIMUM_MIN_LINEAR_MAG_POINT_MIP_LINEAR", 401},
                                         {"  MAXIMUM_MIN_MAG_LINEAR_MIP_POINT", 404},
                                         {"  MAXIMUM_MIN_MAG_MIP_LINEAR", 405},
                                         {"  MAXIMUM_ANISOTROPIC", 469}};
// The number is 1 in all six rows and tells nothing apart. LumaVISOTexCoordCalcValues has one
// entry for each row, so keep both in the same order.
constexpr TLumaVISOStateRow kTexCoord[] = {{"  Software (standard)", 1},
                                           {"  Direct3D (faster, but no modifiers)", 1},
                                           {"  CAMERASPACENORMAL (no modifiers)", 1},
                                           {"  CAMERASPACEPOSITION (no modifiers)", 1},
                                           {"  CAMERASPACEREFLECTIONVECTOR (no modifiers)", 1},
                                           {"  SPHEREMAP (no modifiers)", 1}};

// Takes the row count from the array type, so it cannot disagree with the rows. The table merely
// points at them, which is why they have to be static data.
template <size_t N>
constexpr TLumaVISOStateTable Table(const TLumaVISOStateRow (&Rows)[N]) {
  return {Rows, int32_t(N)};
}

}  // namespace

const TLumaVISOStateTable LumaVISOComparisonFuncs = Table(kComparison), LumaVISOBlendOps = Table(kBlendOp),
                          LumaVISOTextureAddressings = Table(kAddressing), LumaVISOColorOps = Table(kColorOp),
                          LumaVISOBlendFuncs = Table(kBlendFunc), LumaVISOWriteMasks = Table(kWriteMask),
                          LumaVISOFilters = Table(kFilter), LumaVISOTexCoordCalcs = Table(kTexCoord);
const TLumaVISOTexCoordCalc LumaVISOTexCoordCalcValues[6] = {{0, 0}, {2, 0}, {2, 65536}, {2, 131072}, {2, 196608},
                                                             {2, 262144}};

// Index is a row position. Loaded state numbers are not limited to their tables, so an index
// outside the table has to be expected and gives an empty text.
QString TLumaVISOStateTable::TextOf(int32_t Index) const {
  return Index >= 0 && Index < Count ? QString::fromLatin1(Rows[Index].Text) : QString();
}

// ---- class ----------------------------------------------------------------------------------

namespace {

class TObjectSetParametersClassInfo : public TLumaVISOCustomSetParametersCommandClassInfo {
 public:
  using TLumaVISOCustomSetParametersCommandClassInfo::TLumaVISOCustomSetParametersCommandClassInfo;
  TCustomCommandClass CompatibleParamsCommandClass() const override { return this; }
  int32_t BelongsToSubtrackTheme_ID(int32_t GroupMode) const override { return GroupMode == 1 ? 2 : 0; }
};

// The shared starting point for new commands, for missing file keys, for AllValuesAreDefault and
// for the description.
const TQMT_SetParametersStatus& Defaults() { return Default_ObjectDeviceStatus.SetParametersStatus; }

// Builds numbered keys: "TexFilter" and 3 give "TexFilter_3".
QString Stage(const char* Name, int32_t S) {
  return QString::fromLatin1(Name) + QLatin1Char('_') + QString::number(S);
}
QString Key(const char* Name) { return QString::fromLatin1(Name); }

// The per-stage fields in file and stream order.
using TStageArray = int32_t (TQMT_SetParametersStatus::*)[10];
// Pairs a file key with a pointer to the member array, so that one loop can serve reading, writing
// and comparing.
struct TStageKey {
  const char* Key;
  TStageArray Array;
};
// The strings are project file keys, so renaming one loses the saved values. The order is part of
// the snapshot, where the numbers follow each other without keys; a change there must reach the
// writing and the reading side together.
constexpr TStageKey kStageKeys[8] = {
    {"UsedMaskCoords", &TQMT_SetParametersStatus::UsedMaskCoords},
    {"TexFilter", &TQMT_SetParametersStatus::TexFilter},
    {"TexComparisonFunc", &TQMT_SetParametersStatus::TexComparisonFunc},
    {"MaxAnisotropy", &TQMT_SetParametersStatus::MaxAnisotropy},
    {"TexAddressU", &TQMT_SetParametersStatus::TexAddressU},
    {"TexAddressV", &TQMT_SetParametersStatus::TexAddressV},
    {"TexColorOp", &TQMT_SetParametersStatus::TexColorOp},
    {"TexCoordOp", &TQMT_SetParametersStatus::TexCoordOp},
};

// The blend fields of one render target: key and field.
struct TBlendIntKey {
  const char* Key;
  int32_t TQMT_SetParametersStatus::*Field;
};
// Positions count here as well: GetModeDescription pairs these entries with its captions by index
// and takes entries 3 and 6 as blend operations. The snapshot follows the same order.
constexpr TBlendIntKey kBlendInts[7] = {
    {"BS_WriteMask", &TQMT_SetParametersStatus::BS_RT_WriteMask},
    {"BS_BlendSourceFunc_RGB", &TQMT_SetParametersStatus::BS_RT_BlendSourceFunc_RGB},
    {"BS_BlendDestFunc_RGB", &TQMT_SetParametersStatus::BS_RT_BlendDestFunc_RGB},
    {"BS_BlendOp_RGB", &TQMT_SetParametersStatus::BS_RT_BlendOp_RGB},
    {"BS_BlendSourceFunc_Alpha", &TQMT_SetParametersStatus::BS_RT_BlendSourceFunc_Alpha},
    {"BS_BlendDestFunc_Alpha", &TQMT_SetParametersStatus::BS_RT_BlendDestFunc_Alpha},
    {"BS_BlendOp_Alpha", &TQMT_SetParametersStatus::BS_RT_BlendOp_Alpha},
};

// Links are address differences, so 0 would point back at the command itself and stands for no
// link.
bool Linked(int32_t V) { return V != 0 && V != kNoDeviceConnection; }
// File integers are 64 bits wide; values out of range stop at the limit instead of wrapping, so
// 5000000000 becomes 2147483647.
int32_t Clamp32(int64_t V) {
  return int32_t(std::clamp<int64_t>(V, INT32_MIN, INT32_MAX));
}
QString OnOff(bool B) { return B ? QStringLiteral("Enabled") : QStringLiteral("Disabled"); }

}  // namespace

TCustomCommandClass TLumaVISOObjectSetParametersCommand::StaticClass() {
  static const TFadeValuesCommandClassInfoOf<TLumaVISOObjectSetParametersCommand, TObjectSetParametersClassInfo>
      info(QStringLiteral("TLumaVISOObjectSetParametersCommand"), TLumaVISOCustomSetParametersCommand::StaticClass(),
           devclass::ObjectSetParameters, QStringLiteral("Object: Set-parameters"));
  return &info;
}

TLumaVISOObjectSetParametersCommand::TLumaVISOObjectSetParametersCommand() : FSetParametersStatus(Defaults()) {}

// Forgets the remembered commands without deleting them. The lists end up empty, not filled with
// nulls, and CheckConnections checks their sizes before it uses an index.
void TLumaVISOObjectSetParametersCommand::ClearConnectionCommandMerker() {
  ConnectionCommandMerker_ConnectedShaderUsesScene = ConnectionCommandMerker_ConnectedToRendertarget =
      ConnectionCommandMerker_ConnectedToScene = ConnectionCommandMerker_ConnectedToObject =
          ConnectionCommandMerker_UsedFogDevice = nullptr;
  ConnectionCommandMerker_UsedMaskDevice.clear();
  ConnectionCommandMerker_UsedModifiers.clear();
  ConnectionCommandMerker_UsedLights.clear();
}

// True only if the whole record equals the defaults, including the _Nr fields that the project
// file does not store. A field added to the record has to be added here too, or a change to it
// goes unnoticed.
bool TLumaVISOObjectSetParametersCommand::AllValuesAreDefault() const {
  // The record holds only plain values and padding that both sides got from copies of the
  // same default, so comparing member by member is what counts.
  const TQMT_SetParametersStatus& a = FSetParametersStatus;
  const TQMT_SetParametersStatus& d = Defaults();
  auto same = [](const auto& x, const auto& y) { return std::memcmp(&x, &y, sizeof(x)) == 0; };
  bool eq = a.SetParametersStatusChanged == d.SetParametersStatusChanged && a.DrawMethod == d.DrawMethod &&
            a.DrawFillMode == d.DrawFillMode && a.FrontCounterClockwise == d.FrontCounterClockwise &&
            a.DepthTestEnabled == d.DepthTestEnabled && a.ClearRendertargetEnabled == d.ClearRendertargetEnabled &&
            a.ZBufferReadOnly == d.ZBufferReadOnly && a.ZBufferClearbefore == d.ZBufferClearbefore &&
            a.ZBufferClearValue == d.ZBufferClearValue && a.DepthFunc == d.DepthFunc && a.DrawOrder == d.DrawOrder &&
            a.ConnectedShaderUsesScene == d.ConnectedShaderUsesScene &&
            a.ConnectedShaderUsesScene_Nr == d.ConnectedShaderUsesScene_Nr &&
            a.ConnectedToScene == d.ConnectedToScene && a.ConnectedToScene_Nr == d.ConnectedToScene_Nr &&
            a.ConnectedToObject == d.ConnectedToObject && a.ConnectedToObject_Nr == d.ConnectedToObject_Nr &&
            a.RotationOrder == d.RotationOrder && a.BS_AlphaToCoverage == d.BS_AlphaToCoverage &&
            a.BS_IndependantBlend == d.BS_IndependantBlend && a.BS_RT_BlendEnable == d.BS_RT_BlendEnable &&
            a.BS_RT_LogicOpEnable == d.BS_RT_LogicOpEnable && a.UsedFogDevice == d.UsedFogDevice &&
            a.UsedFogDevice_Nr == d.UsedFogDevice_Nr && a.Rendertarget_RelativeDevice == d.Rendertarget_RelativeDevice &&
            a.Rendertarget_RelativeDevice_Nr == d.Rendertarget_RelativeDevice_Nr &&
            a.Rendertarget_TextureLevel == d.Rendertarget_TextureLevel && same(a.UsedMaskCoords_Nr, d.UsedMaskCoords_Nr);
  // Once eq is false, the short circuit skips the remaining comparisons.
  for (const TBlendIntKey& k : kBlendInts) eq = eq && a.*(k.Field) == d.*(k.Field);
  for (const TStageKey& k : kStageKeys) eq = eq && same(a.*(k.Array), d.*(k.Array));
  const auto& am = a.UsedModifiers;
  const auto& dm = d.UsedModifiers;
  eq = eq && am.ModifiersCount == dm.ModifiersCount;
  // Compares the slots beyond ModifiersCount as well. Both readers therefore reset unused slots; a
  // leftover there would make the command look changed. The same holds for the lights below.
  for (int i = 0; i < MaxModifiers; ++i)
    eq = eq && am.Modifiers[i].Relative == dm.Modifiers[i].Relative && am.Modifiers[i].Nr == dm.Modifiers[i].Nr;
  const auto& al = a.UsedLights;
  const auto& dl = d.UsedLights;
  eq = eq && al.FlatLights == dl.FlatLights && al.InvertNormalVectors == dl.InvertNormalVectors &&
       al.LightsCount == dl.LightsCount;
  for (int i = 0; i < MaxLights; ++i)
    eq = eq && al.Lights[i].Relative == dl.Lights[i].Relative && al.Lights[i].Nr == dl.Lights[i].Nr &&
         al.Lights[i].CS == dl.Lights[i].CS && al.Lights[i].RS == dl.Lights[i].RS;
  return eq;
}

// ---- project file ---------------------------------------------------------------------------

void TLumaVISOObjectSetParametersCommand::WriteData(TSectionItemDatei& F, const QString& S) {
  TLumaVISOCustomSetParametersCommand::WriteData(F, S);
  // Numbers are written as they stand in the record, without checks; the limits are applied on
  // reading.
  const TQMT_SetParametersStatus& p = FSetParametersStatus;
  F.WriteInteger(S, Key("DrawOrder"), p.DrawOrder);
  F.WriteInteger(S, Key("DrawMethod"), p.DrawMethod);
  F.WriteInteger(S, Key("DrawFillMethod"), p.DrawFillMode);
  F.WriteInteger(S, Key("ConnectedToObject"), p.ConnectedToObject);
  F.WriteInteger(S, Key("ConnectedToScene"), p.ConnectedToScene);
  F.WriteInteger(S, Key("ConnectedShaderUsesScene"), p.ConnectedShaderUsesScene);
  F.WriteInteger(S, Key("RotationOrder"), p.RotationOrder);
  F.WriteBoolean(S, Key("DepthTestEnabled"), p.DepthTestEnabled);
  F.WriteBoolean(S, Key("ClearRendertargetEnabled"), p.ClearRendertargetEnabled);
  F.WriteBoolean(S, Key("ZBufferReadOnly"), p.ZBufferReadOnly);
  F.WriteBoolean(S, Key("ZBufferClearBefore"), p.ZBufferClearbefore);
  F.WriteFloat(S, Key("ZBufferClearValue"), p.ZBufferClearValue);
  F.WriteInteger(S, Key("DepthFunc"), p.DepthFunc);
  F.WriteBoolean(S, Key("FrontCounterClockwise"), p.FrontCounterClockwise);
  F.WriteBoolean(S, Key("BS_AlphaToCoverage_0"), p.BS_AlphaToCoverage);
  F.WriteBoolean(S, Key("BS_IndependantBlend_0"), p.BS_IndependantBlend);
  F.WriteBoolean(S, Key("BS_BlendEnable_0_0"), p.BS_RT_BlendEnable);
  F.WriteBoolean(S, Key("BS_LogicOp_0_0"), p.BS_RT_LogicOpEnable);
  // One state with one render target is written, hence the fixed ending, as in
  // "BS_BlendOp_RGB_0_0". LoadData accepts state numbers 0 to 9.
  for (const TBlendIntKey& k : kBlendInts) F.WriteInteger(S, Key(k.Key) + QStringLiteral("_0_0"), p.*(k.Field));
  for (int32_t s = 0; s < Stages; ++s)
    for (const TStageKey& k : kStageKeys) F.WriteInteger(S, Stage(k.Key, s), (p.*(k.Array))[s]);
  const auto& m = p.UsedModifiers;
  F.WriteInteger(S, Key("UsedModifiersCount"), m.ModifiersCount);
  // Only the relative address is saved. Nr is left out, and both readers set it to -1.
  for (int32_t i = 0; i < m.ModifiersCount; ++i) F.WriteInteger(S, Stage("UsedModifier", i), m.Modifiers[i].Relative);
  const auto& l = p.UsedLights;
  F.WriteBoolean(S, Key("InvertNormalVectors"), l.InvertNormalVectors);
  F.WriteBoolean(S, Key("FlatLights"), l.FlatLights);
  F.WriteInteger(S, Key("UsedLightsCount"), l.LightsCount);
  for (int32_t i = 0; i < l.LightsCount; ++i) {
    F.WriteInteger(S, Stage("UsedDuzev", i), l.Lights[i].Relative);
    F.WriteBoolean(S, Stage("UsedDuzevCS", i), l.Lights[i].CS);
    F.WriteBoolean(S, Stage("UsedDuzevRS", i), l.Lights[i].RS);
  }
  F.WriteInteger(S, Key("UsedFogDevice"), p.UsedFogDevice);
  F.WriteInteger(S, Key("Rendertarget_RelativeDevice"), p.Rendertarget_RelativeDevice);
  F.WriteInteger(S, Key("Rendertarget_TextureLevel"), p.Rendertarget_TextureLevel);
}

// Reads by key, so the order of the file does not matter. Most missing keys fall back to the
// defaults; the light flags, the fog link and the render target fields keep what the command held
// before.
void TLumaVISOObjectSetParametersCommand::LoadData(TSectionItemDatei& F, const QString& S) {
  TLumaVISOCustomSetParametersCommand::LoadData(F, S);
  TQMT_SetParametersStatus& p = FSetParametersStatus;
  const TQMT_SetParametersStatus& d = Defaults();
  // Reads an integer with its default and limits it to 32 bits; the enum fields below are clamped
  // further before the cast.
  const auto i32 = [&](const char* K, int32_t Def) { return Clamp32(F.ReadInteger(S, Key(K), Def)); };
  p.DrawOrder = i32("DrawOrder", d.DrawOrder);
  p.DrawMethod = TDrawMethod(std::clamp(i32("DrawMethod", d.DrawMethod), 0, 1));
  int32_t fill = std::clamp(i32("DrawFillMethod", d.DrawFillMode), 0, 3);
  // Older files numbered the fill modes the other way round at both ends.
  if (F.Version_Merker < 5.5) fill = fill == 0 ? dfmPoint : fill == 2 ? dfmSolid : fill;
  p.DrawFillMode = TDrawFillMode(fill);
  p.ConnectedToObject = i32("ConnectedToObject", d.ConnectedToObject);
  p.ConnectedToScene = i32("ConnectedToScene", d.ConnectedToScene);
  p.ConnectedShaderUsesScene = i32("ConnectedShaderUsesScene", d.ConnectedShaderUsesScene);
  p.RotationOrder = TRotationOrder(std::clamp(i32("RotationOrder", d.RotationOrder), 0, 5));
  p.DepthTestEnabled = F.ReadBoolean(S, Key("DepthTestEnabled"), d.DepthTestEnabled);
  p.ClearRendertargetEnabled = F.ReadBoolean(S, Key("ClearRendertargetEnabled"), d.ClearRendertargetEnabled);
  p.ZBufferReadOnly = F.ReadBoolean(S, Key("ZBufferReadOnly"), d.ZBufferReadOnly);
  p.ZBufferClearbefore = F.ReadBoolean(S, Key("ZBufferClearBefore"), d.ZBufferClearbefore);
  p.ZBufferClearValue = float(F.ReadFloat(S, Key("ZBufferClearValue"), d.ZBufferClearValue));
  p.DepthFunc = i32("DepthFunc", d.DepthFunc);
  p.FrontCounterClockwise = F.ReadBoolean(S, Key("FrontCounterClockwise"), d.FrontCounterClockwise);
  // Every state number may be present; a later one overrides an earlier one.
  p.BS_AlphaToCoverage = d.BS_AlphaToCoverage;
  p.BS_IndependantBlend = d.BS_IndependantBlend;
  p.BS_RT_BlendEnable = d.BS_RT_BlendEnable;
  p.BS_RT_LogicOpEnable = d.BS_RT_LogicOpEnable;
  for (const TBlendIntKey& k : kBlendInts) p.*(k.Field) = d.*(k.Field);
  // The current value is passed as the default, so a missing key changes nothing and the highest
  // state number present wins. With BS_BlendEnable_0_0 false and BS_BlendEnable_3_0 true, blending
  // ends up enabled.
  for (int32_t n = 0; n < 10; ++n) {
    const QString state = QLatin1Char('_') + QString::number(n);
    const QString target = state + QStringLiteral("_0");
    p.BS_AlphaToCoverage = F.ReadBoolean(S, Key("BS_AlphaToCoverage") + state, p.BS_AlphaToCoverage);
    p.BS_IndependantBlend = F.ReadBoolean(S, Key("BS_IndependantBlend") + state, p.BS_IndependantBlend);
    p.BS_RT_BlendEnable = F.ReadBoolean(S, Key("BS_BlendEnable") + target, p.BS_RT_BlendEnable);
    p.BS_RT_LogicOpEnable = F.ReadBoolean(S, Key("BS_LogicOp") + target, p.BS_RT_LogicOpEnable);
    for (const TBlendIntKey& k : kBlendInts) p.*(k.Field) = Clamp32(F.ReadInteger(S, Key(k.Key) + target, p.*(k.Field)));
  }
  for (int32_t s = 0; s < Stages; ++s)
    for (const TStageKey& k : kStageKeys)
      (p.*(k.Array))[s] = Clamp32(F.ReadInteger(S, Stage(k.Key, s), (d.*(k.Array))[s]));
  auto& m = p.UsedModifiers;
  // The count is limited to the array size before it steers the loop, so a damaged file cannot
  // write past the end. Slots from the count on become {0, -1}.
  m.ModifiersCount = std::clamp(i32("UsedModifiersCount", 0), 0, MaxModifiers);
  for (int32_t i = 0; i < MaxModifiers; ++i)
    m.Modifiers[i] = {i < m.ModifiersCount ? Clamp32(F.ReadInteger(S, Stage("UsedModifier", i), 0)) : 0, -1};
  auto& l = p.UsedLights;
  l.InvertNormalVectors = F.ReadBoolean(S, Key("InvertNormalVectors"), l.InvertNormalVectors);
  l.FlatLights = F.ReadBoolean(S, Key("FlatLights"), l.FlatLights);
  l.LightsCount = std::clamp(i32("UsedLightsCount", 0), 0, MaxLights);
  for (int32_t i = 0; i < MaxLights; ++i) {
    if (i >= l.LightsCount) {
      // Unused slots go back to their initial state, so no light of an earlier load stays behind.
      l.Lights[i] = TQMT_LightLink{};
      continue;
    }
    l.Lights[i].Relative = Clamp32(F.ReadInteger(S, Stage("UsedDuzev", i), 0));
    l.Lights[i].CS = F.ReadBoolean(S, Stage("UsedDuzevCS", i), l.Lights[i].CS);
    l.Lights[i].RS = F.ReadBoolean(S, Stage("UsedDuzevRS", i), l.Lights[i].RS);
  }
  p.UsedFogDevice = i32("UsedFogDevice", p.UsedFogDevice);
  // The sum is formed in 64 bits because a stored link may be close to the 32-bit limit. A target
  // outside the address range cuts the link: address 5 with a fog link of -7 gives -2 and so
  // NoConnection.
  if (const int64_t fog = int64_t(p.UsedFogDevice) + Address(); fog < 0 || fog > LumaVISOObjectAddressMAX)
    p.UsedFogDevice = NoConnection;
  p.Rendertarget_RelativeDevice = i32("Rendertarget_RelativeDevice", p.Rendertarget_RelativeDevice);
  p.Rendertarget_TextureLevel = i32("Rendertarget_TextureLevel", p.Rendertarget_TextureLevel);
}

// ---- snapshot -------------------------------------------------------------------------------

void TLumaVISOObjectSetParametersCommand::BinaryWriteData(TQMTFileStream& D) {
  // The snapshot has no keys: the order and type of these calls are the format, and BinaryReadData
  // mirrors them one by one. A new field has to be inserted at the same place in both.
  TLumaVISOCustomSetParametersCommand::BinaryWriteData(D);
  const TQMT_SetParametersStatus& p = FSetParametersStatus;
  for (int32_t v : {p.DrawOrder, int32_t(p.DrawMethod), int32_t(p.DrawFillMode), p.ConnectedToObject,
                    p.ConnectedToScene, p.ConnectedShaderUsesScene, int32_t(p.RotationOrder)})
    D.WriteInteger(v);
  for (bool b : {p.DepthTestEnabled, p.ClearRendertargetEnabled, p.ZBufferReadOnly, p.ZBufferClearbefore})
    D.WriteBoolean(b);
  D.WriteFloat(p.ZBufferClearValue);
  D.WriteInteger(p.DepthFunc);
  for (bool b : {p.FrontCounterClockwise, p.BS_AlphaToCoverage, p.BS_IndependantBlend, p.BS_RT_BlendEnable,
                 p.BS_RT_LogicOpEnable})
    D.WriteBoolean(b);
  for (const TBlendIntKey& k : kBlendInts) D.WriteInteger(p.*(k.Field));
  for (int32_t s = 0; s < Stages; ++s)
    for (const TStageKey& k : kStageKeys) D.WriteInteger((p.*(k.Array))[s]);
  const auto& m = p.UsedModifiers;
  // The count goes before its entries because the reader needs it to know where the list ends.
  D.WriteInteger(m.ModifiersCount);
  for (int32_t i = 0; i < m.ModifiersCount; ++i) D.WriteInteger(m.Modifiers[i].Relative);
  const auto& l = p.UsedLights;
  D.WriteBoolean(l.InvertNormalVectors);
  D.WriteBoolean(l.FlatLights);
  D.WriteInteger(l.LightsCount);
  for (int32_t i = 0; i < l.LightsCount; ++i) {
    D.WriteInteger(l.Lights[i].Relative);
    D.WriteBoolean(l.Lights[i].CS);
    D.WriteBoolean(l.Lights[i].RS);
  }
  D.WriteInteger(p.UsedFogDevice);
  D.WriteInteger(p.Rendertarget_RelativeDevice);
  D.WriteInteger(p.Rendertarget_TextureLevel);
}

namespace {
// Entries a damaged count announces: no more than the bytes left can hold.
int32_t StoredEntries(TQMTFileStream& D, int32_t Count, int32_t EntryBytes) {
  // With 40 bytes left and 4 bytes an entry, a count of 1000 is cut to 10, and a negative count
  // gives 0. The max() covers a position already past the end.
  const int64_t left = std::max<int64_t>(D.Size() - D.Position(), 0);
  return int32_t(std::clamp<int64_t>(Count, 0, left / EntryBytes));
}
}  // namespace

// Reads in the order of BinaryWriteData. The enum fields are clamped before the cast; the other
// numbers are taken as they are.
void TLumaVISOObjectSetParametersCommand::BinaryReadData(TQMTFileStream& D) {
  TLumaVISOCustomSetParametersCommand::BinaryReadData(D);
  TQMT_SetParametersStatus& p = FSetParametersStatus;
  p.DrawOrder = D.ReadInteger();
  p.DrawMethod = TDrawMethod(std::clamp(D.ReadInteger(), 0, 1));
  p.DrawFillMode = TDrawFillMode(std::clamp(D.ReadInteger(), 0, 3));
  p.ConnectedToObject = D.ReadInteger();
  p.ConnectedToScene = D.ReadInteger();
  p.ConnectedShaderUsesScene = D.ReadInteger();
  p.RotationOrder = TRotationOrder(std::clamp(D.ReadInteger(), 0, 5));
  p.DepthTestEnabled = D.ReadBoolean();
  p.ClearRendertargetEnabled = D.ReadBoolean();
  p.ZBufferReadOnly = D.ReadBoolean();
  p.ZBufferClearbefore = D.ReadBoolean();
  p.ZBufferClearValue = float(D.ReadFloat());
  p.DepthFunc = D.ReadInteger();
  p.FrontCounterClockwise = D.ReadBoolean();
  p.BS_AlphaToCoverage = D.ReadBoolean();
  p.BS_IndependantBlend = D.ReadBoolean();
  p.BS_RT_BlendEnable = D.ReadBoolean();
  p.BS_RT_LogicOpEnable = D.ReadBoolean();
  for (const TBlendIntKey& k : kBlendInts) p.*(k.Field) = D.ReadInteger();
  for (int32_t s = 0; s < Stages; ++s)
    for (const TStageKey& k : kStageKeys) (p.*(k.Array))[s] = D.ReadInteger();
  // Counts beyond the record's room are cut; their entries are read into nothing.
  auto& m = p.UsedModifiers;
  // The count is read while the argument is evaluated, so StoredEntries already measures the bytes
  // behind it. Two limits follow: what the stream can hold decides how much is read, what the
  // array can hold decides how much is kept.
  const int32_t modifiers = StoredEntries(D, D.ReadInteger(), 4);
  m.ModifiersCount = std::min(modifiers, MaxModifiers);
  for (int32_t i = 0; i < modifiers; ++i) {
    // Surplus entries still have to be read, otherwise the light flags would be taken from the
    // middle of this list.
    const int32_t v = D.ReadInteger();
    if (i < MaxModifiers) m.Modifiers[i] = {v, -1};
  }
  for (int32_t i = m.ModifiersCount; i < MaxModifiers; ++i) m.Modifiers[i] = {0, -1};
  auto& l = p.UsedLights;
  l.InvertNormalVectors = D.ReadBoolean();
  l.FlatLights = D.ReadBoolean();
  // An entry counts as 6 bytes: four for the number and one for each of the two flags.
  const int32_t lights = StoredEntries(D, D.ReadInteger(), 6);
  l.LightsCount = std::min(lights, MaxLights);
  for (int32_t i = 0; i < lights; ++i) {
    TQMT_LightLink e;
    e.Relative = D.ReadInteger();
    e.CS = D.ReadBoolean();
    e.RS = D.ReadBoolean();
    if (i < MaxLights) l.Lights[i] = e;
  }
  for (int32_t i = l.LightsCount; i < MaxLights; ++i) l.Lights[i] = TQMT_LightLink{};
  p.UsedFogDevice = D.ReadInteger();
  p.Rendertarget_RelativeDevice = D.ReadInteger();
  p.Rendertarget_TextureLevel = D.ReadInteger();
  // Comes last, when the record is complete, because the flag asks the device to take over the new
  // values. An address without a device of this type is passed over.
  if (auto* dev = dynamic_cast<TLumaVISO_ObjectDevice*>(VisualTracksObjectDevices().ObjectDevice(Address())))
    dev->NeedsUpdate_SetParameters.store(true);
}

void TLumaVISOObjectSetParametersCommand::LoadReferenceDataFromCommand(TCustomCommand* ACommand, bool Also_Dauer) {
  TLumaVISOCustomSetParametersCommand::LoadReferenceDataFromCommand(ACommand, Also_Dauer);
  // Copies the whole record, with links as relative addresses: a link of +3 then points 3 above
  // this command, not at the other command's target. The remembered connections are not copied.
  if (auto* o = dynamic_cast<TLumaVISOObjectSetParametersCommand*>(ACommand); o != nullptr && o != this)
    FSetParametersStatus = o->FSetParametersStatus;
}

// ---- description ----------------------------------------------------------------------------

QString TLumaVISOObjectSetParametersCommand::GetModeDescription(TMehrSpurmodus AMode, TGetModeDescriptionLevels Level) {
  // The text is built in three parts, and this class adds its lines after the base class's middle
  // part. Most settings appear only if they differ from the defaults, which keeps the text short.
  if (AMode == 0) return QString();
  const auto base = [&](TGetModeDescriptionLevel L) {
    return TLumaVISOCustomSetParametersCommand::GetModeDescription(AMode, GmdlSet(L));
  };
  QString s;
  if (GmdlIn(Level, gmdlFirst)) s += base(gmdlFirst);
  if (GmdlIn(Level, gmdlMiddle)) {
    s += base(gmdlMiddle);
    const TQMT_SetParametersStatus& p = FSetParametersStatus;
    const TQMT_SetParametersStatus& d = Defaults();
    const int32_t a = Address();
    const auto line = [&](const QString& T) { s += QStringLiteral("\r\n") + T; };
    const auto link = [&](int32_t R) { return RelativeDeviceLinkText(a, R, 0); };
    // Falls back to the bare number when the value has no name.
    const auto name = [](const char* const* Names, int32_t N, int32_t I) {
      return I >= 0 && I < N ? QString::fromLatin1(Names[I]) : QString::number(I);
    };
    if (p.DrawOrder != d.DrawOrder) line(QStringLiteral("Draw order: ") + QString::number(p.DrawOrder));
    if (p.DrawMethod != d.DrawMethod) line(QStringLiteral("Draw method: ") + name(DrawMethodNames, 2, p.DrawMethod));
    if (p.DrawFillMode != d.DrawFillMode)
      line(QStringLiteral("Draw fillmethod: ") + name(DrawFillModeNames, 4, p.DrawFillMode));
    if (p.ConnectedToObject != d.ConnectedToObject)
      line(QStringLiteral("Connected to object-") + link(p.ConnectedToObject));
    if (p.ConnectedToScene != d.ConnectedToScene) line(QStringLiteral("Connected to scene-") + link(p.ConnectedToScene));
    if (p.ConnectedShaderUsesScene != d.ConnectedShaderUsesScene)
      line(QStringLiteral("Shader uses camera of-") + link(p.ConnectedShaderUsesScene));
    if (p.RotationOrder != d.RotationOrder)
      line(QStringLiteral("Rotation order: ") + name(RotationOrderNames, 6, p.RotationOrder));
    if (p.FrontCounterClockwise != d.FrontCounterClockwise)
      line(QStringLiteral("Triangle FrontCounterClockwise: ") + OnOff(p.FrontCounterClockwise));
    // The three depth settings are shown as a group as soon as one of them differs, and the two
    // details only while the test is enabled.
    if (p.DepthTestEnabled != d.DepthTestEnabled || p.DepthFunc != d.DepthFunc || p.ZBufferReadOnly != d.ZBufferReadOnly) {
      line(QStringLiteral("DepthTest: ") + OnOff(p.DepthTestEnabled));
      if (p.DepthTestEnabled) {
        line(QStringLiteral("  - DepthFunc: ") + LumaVISOComparisonFuncs.TextOf(p.DepthFunc));
        line(QStringLiteral("  - Z-buffer read only: ") + OnOff(p.ZBufferReadOnly));
      }
    }
    if (p.ZBufferClearbefore)
      line(QStringLiteral("Z-buffer is cleared before drawing with: ") + FloatToStrFixed(p.ZBufferClearValue, false, 7, false));
    if (!p.ClearRendertargetEnabled) line(QStringLiteral("Rendertarget is NOT cleared before drawing"));
    for (int32_t st = 0; st < Stages; ++st) {
      // The heading is written for every stage, even if no setting of that stage follows it.
      line(st == 0 ? QStringLiteral("Image (stage 0) status:")
                   : QStringLiteral("Mask ") + QString::number(st) + QStringLiteral(" status:"));
      if (p.UsedMaskCoords[st] != d.UsedMaskCoords[st])
        line(QStringLiteral(" - Used mask-coordinates-") + link(p.UsedMaskCoords[st]));
      // Adds a line for one field of the current stage if it differs from the default. With a
      // table the number is shown as its text, without one, as for the anisotropy, as the plain
      // number.
      const auto stage = [&](TStageArray A, const char* Caption, const TLumaVISOStateTable* T) {
        if ((p.*A)[st] == (d.*A)[st]) return;
        line(QString::fromLatin1(Caption) + (T ? T->TextOf((p.*A)[st]) : QString::number((p.*A)[st])));
      };
      stage(&TQMT_SetParametersStatus::TexFilter, " - Filter: ", &LumaVISOFilters);
      stage(&TQMT_SetParametersStatus::TexComparisonFunc, " - Comparison Func: ", &LumaVISOComparisonFuncs);
      stage(&TQMT_SetParametersStatus::MaxAnisotropy, " - Max anisotropy: ", nullptr);
      stage(&TQMT_SetParametersStatus::TexAddressU, " - Addressing U: ", &LumaVISOTextureAddressings);
      stage(&TQMT_SetParametersStatus::TexAddressV, " - Addressing V: ", &LumaVISOTextureAddressings);
      stage(&TQMT_SetParametersStatus::TexColorOp, " - Color-operation: ", &LumaVISOColorOps);
      stage(&TQMT_SetParametersStatus::TexCoordOp, " - Texture-coordinates calculation: ", &LumaVISOTexCoordCalcs);
    }
    const auto flag = [&](bool V, bool Def, const char* Caption) {
      if (V != Def) line(QString::fromLatin1(Caption) + OnOff(V));
    };
    flag(p.BS_AlphaToCoverage, d.BS_AlphaToCoverage, "AlphaToCoverage: ");
    flag(p.BS_IndependantBlend, d.BS_IndependantBlend, "IndependantBlend: ");
    flag(p.BS_RT_BlendEnable, d.BS_RT_BlendEnable, "Blending: ");
    flag(p.BS_RT_LogicOpEnable, d.BS_RT_LogicOpEnable, "LogicOp: ");
    // Runs parallel to kBlendInts. Entry 0 is the write mask, which has no caption; the loop
    // starts at 1 and leaves it out.
    static const char* const kBlendCaptions[7] = {nullptr,           "BlendSourceFunc: ",       "BlendDestFunc: ",
                                                  "BlendOp: ",       "BlendSourceFunc_Alpha: ", "BlendDestFunc_Alpha: ",
                                                  "BlendOp_Alpha: "};
    for (int k = 1; k < 7; ++k) {
      const int32_t v = p.*(kBlendInts[k].Field);
      if (v == d.*(kBlendInts[k].Field)) continue;
      // Entries 3 and 6 are blend operations and use another table than the blend functions around
      // them.
      const bool op = k == 3 || k == 6;
      line(QString::fromLatin1(kBlendCaptions[k]) + (op ? LumaVISOBlendOps : LumaVISOBlendFuncs).TextOf(v));
    }
    if (p.UsedModifiers.ModifiersCount > 0) {
      QStringList l;
      for (int32_t i = 0; i < p.UsedModifiers.ModifiersCount; ++i) l << link(p.UsedModifiers.Modifiers[i].Relative);
      line(QStringLiteral("Modifiers: ") + l.join(QStringLiteral(", ")));
    }
    if (p.UsedLights.LightsCount > 0) {
      QStringList l;
      for (int32_t i = 0; i < p.UsedLights.LightsCount; ++i) l << link(p.UsedLights.Lights[i].Relative);
      line(QStringLiteral("Lights: ") + l.join(QStringLiteral(", ")));
      if (p.UsedLights.InvertNormalVectors) line(QStringLiteral("  - Duzev backside of object"));
      if (p.UsedLights.FlatLights) line(QStringLiteral("  - Object is flat"));
    }
    if (p.UsedFogDevice != NoConnection) line(QStringLiteral("Fog: ") + link(p.UsedFogDevice));
  }
  if (GmdlIn(Level, gmdlLast)) s += base(gmdlLast);
  return s;
}

// ---- links across address changes ----------------------------------------------------------

namespace {
// The single links in the order the connections are kept.
struct TSingleLink {
  // Ties a stored link to the member that remembers its target, so both connection methods handle
  // the five links alike.
  int32_t TQMT_SetParametersStatus::*Field;
  TCustomCommand* TLumaVISOObjectSetParametersCommand::*Memo;
};
constexpr TSingleLink kSingleLinks[5] = {
    {&TQMT_SetParametersStatus::Rendertarget_RelativeDevice,
     &TLumaVISOObjectSetParametersCommand::ConnectionCommandMerker_ConnectedToRendertarget},
    {&TQMT_SetParametersStatus::ConnectedShaderUsesScene,
     &TLumaVISOObjectSetParametersCommand::ConnectionCommandMerker_ConnectedShaderUsesScene},
    {&TQMT_SetParametersStatus::ConnectedToScene,
     &TLumaVISOObjectSetParametersCommand::ConnectionCommandMerker_ConnectedToScene},
    {&TQMT_SetParametersStatus::ConnectedToObject,
     &TLumaVISOObjectSetParametersCommand::ConnectionCommandMerker_ConnectedToObject},
    {&TQMT_SetParametersStatus::UsedFogDevice,
     &TLumaVISOObjectSetParametersCommand::ConnectionCommandMerker_UsedFogDevice},
};
}  // namespace

// First half of keeping links intact while addresses change: it notes which load-object command
// each link points to now. It has to run while the old addresses still hold. If this command is at
// 10 with a link of +3, it remembers the load-object command found for address 13; should that one
// move to 15, CheckConnections makes the link +5.
void TLumaVISOObjectSetParametersCommand::UpdateConnections() {
  TLumaVISOCustomSetParametersCommand::UpdateConnections();
  ClearConnectionCommandMerker();
  TQMT_SetParametersStatus& p = FSetParametersStatus;
  // Gives nullptr for a target outside the address range or without a load-object command;
  // CheckConnections then searches instead. The 64-bit sum keeps extreme link values from
  // overflowing.
  const auto remember = [&](int32_t Relative) -> TCustomCommand* {
    const int64_t target = int64_t(Address()) + Relative;
    if (target < 0 || target > LumaVISOObjectAddressMAX) return nullptr;
    TLumaVISOObjectLoadObjectCommand* lo = nullptr;
    FindReferenceLoadObjectCommand(lo, int32_t(target), false, false, 0, 0);
    return lo;
  };
  for (const TSingleLink& l : kSingleLinks)
    if (Linked(p.*(l.Field))) this->*(l.Memo) = remember(p.*(l.Field));
  // Sized for all stages up front, so that a stage without a link holds nullptr at its own index.
  ConnectionCommandMerker_UsedMaskDevice.assign(Stages, nullptr);
  for (int32_t s = 0; s < Stages; ++s)
    if (Linked(p.UsedMaskCoords[s])) ConnectionCommandMerker_UsedMaskDevice[size_t(s)] = remember(p.UsedMaskCoords[s]);
  // The list gets exactly one place per modifier, and CheckConnections compares this size with the
  // count before it relies on the places.
  ConnectionCommandMerker_UsedModifiers.assign(size_t(p.UsedModifiers.ModifiersCount), nullptr);
  for (int32_t i = 0; i < p.UsedModifiers.ModifiersCount; ++i)
    if (p.UsedModifiers.Modifiers[i].Relative != 0)
      ConnectionCommandMerker_UsedModifiers[size_t(i)] = remember(p.UsedModifiers.Modifiers[i].Relative);
  ConnectionCommandMerker_UsedLights.assign(size_t(p.UsedLights.LightsCount), nullptr);
  for (int32_t i = 0; i < p.UsedLights.LightsCount; ++i)
    if (p.UsedLights.Lights[i].Relative != 0)
      ConnectionCommandMerker_UsedLights[size_t(i)] = remember(p.UsedLights.Lights[i].Relative);
}

// Second half: works out the links anew from the addresses as they are now. A remembered command
// gives the new difference directly. Without one, a search starts at the old target, and if that
// finds nothing either, the link stays as it is.
void TLumaVISOObjectSetParametersCommand::CheckConnections(int32_t AddressDiff) {
  TLumaVISOCustomSetParametersCommand::CheckConnections(AddressDiff);
  TQMT_SetParametersStatus& p = FSetParametersStatus;
  const int32_t own = Address();
  // The search from the old target; Found: the load-object command, Direct whether it was.
  const auto search = [&](int32_t Relative, bool& Direct) -> TLumaVISOObjectLoadObjectCommand* {
    TLumaVISOObjectLoadObjectCommand* lo = nullptr;
    Direct = false;
    // Unlike in UpdateConnections, a target outside the range is moved to its nearest end, so the
    // search still has a place to start.
    const int32_t from = int32_t(std::clamp<int64_t>(int64_t(own) + Relative, 0, LumaVISOObjectAddressMAX));
    return FindReferenceLoadObjectCommand(lo, from, true, false, AddressDiff, Relative, &Direct) ? lo : nullptr;
  };
  // One link with the chain step; Other reads the same link of another command of this class.
  const auto keep = [&](int32_t& Link, TCustomCommand* Memo, const auto& Other) {
    // A remembered command is the certain answer, wherever it has moved, so it goes before the
    // search.
    if (Memo != nullptr) {
      Link = Memo->Address() - own;
      return;
    }
    if (!Linked(Link)) return;
    bool direct = false;
    TLumaVISOObjectLoadObjectCommand* lo = search(Link, direct);
    if (lo == nullptr) return;
    int32_t next = lo->Address() - own;
    TCustomCommand* below = nullptr;
    // When the search ends at another object than the old target, that object's own link of the
    // same kind is followed one step. With this command at 10 and the object found at 12, next is
    // 2; if that object's command links +4, the result is +6, address 16. The test against this
    // keeps the command from adding its own link.
    if (!direct && FindCommandBelowLoadObjectCommand(lo, StaticClass(), below)) {
      if (auto* o = dynamic_cast<TLumaVISOObjectSetParametersCommand*>(below); o != nullptr && o != this) {
        const int32_t v = Other(o->FSetParametersStatus);
        if (Linked(v)) next += v;
      }
    }
    Link = next;
  };
  for (const TSingleLink& l : kSingleLinks)
    keep(p.*(l.Field), this->*(l.Memo), [&](const TQMT_SetParametersStatus& o) { return o.*(l.Field); });
  for (int32_t s = 0; s < Stages; ++s) {
    // The list is empty if UpdateConnections has not run since the last clearing; the link then
    // goes through the search.
    TCustomCommand* memo = size_t(s) < ConnectionCommandMerker_UsedMaskDevice.size()
                               ? ConnectionCommandMerker_UsedMaskDevice[size_t(s)]
                               : nullptr;
    keep(p.UsedMaskCoords[s], memo, [&](const TQMT_SetParametersStatus& o) { return o.UsedMaskCoords[s]; });
  }
  // Modifiers and lights: no chain step.
  const auto plain = [&](int32_t& Link, const std::vector<TCustomCommand*>& Memos, int32_t Count, int32_t I) {
    // Places are matched by index, so the list is used only while its size equals the count. If
    // modifiers or lights were added or removed in between, the search takes over.
    if (Memos.size() == size_t(Count) && Memos[size_t(I)] != nullptr) {
      Link = Memos[size_t(I)]->Address() - own;
      return;
    }
    if (Link == 0) return;
    bool direct = false;
    if (TLumaVISOObjectLoadObjectCommand* lo = search(Link, direct)) Link = lo->Address() - own;
  };
  for (int32_t i = 0; i < p.UsedModifiers.ModifiersCount; ++i)
    plain(p.UsedModifiers.Modifiers[i].Relative, ConnectionCommandMerker_UsedModifiers, p.UsedModifiers.ModifiersCount, i);
  for (int32_t i = 0; i < p.UsedLights.LightsCount; ++i)
    plain(p.UsedLights.Lights[i].Relative, ConnectionCommandMerker_UsedLights, p.UsedLights.LightsCount, i);
}

// ---- aspect ratio ---------------------------------------------------------------------------

bool TLumaVISOObjectSetParametersCommand::TryAdjustLOCsImageWorldAspectRatioToReferencedRendertarget() {
  // Sets the image aspect ratio of this command's load-object command from the render target it
  // draws into. False means that a step found nothing usable and the ratio was left alone.
  TLumaVISOObjectLoadObjectCommand* own = nullptr;
  if (!FindReferenceLoadObjectCommand(own, -1, false, false, 0, 0) || own == nullptr) return false;
  const TQMT_SetParametersStatus& p = FSetParametersStatus;
  // A link of 0 means that no other device's render target is used, so there is no ratio to take
  // over.
  if (p.Rendertarget_RelativeDevice == 0 || FParentCommandListManager == nullptr) return false;
  TCustomCommand* found = nullptr;
  // Looks on the target's address for the last load-object command before this command's end,
  // StartZeit() + Dauer(), so one that starts while this command is running counts too.
  if (!FParentCommandListManager->GetLastCommandBeforeAreaFor(TLumaVISOObjectLoadObjectCommand::StaticClass(),
                                                              Address() + p.Rendertarget_RelativeDevice,
                                                              StartZeit() + Dauer(), found))
    return false;
  auto* target = dynamic_cast<TLumaVISOObjectLoadObjectCommand*>(found);
  if (target == nullptr || !target->GetRenderTarget(p.Rendertarget_TextureLevel)) return false;
  // Texture levels other than 0 get the ratio 1; level 0 takes it from the size of the target's
  // image slot.
  if (p.Rendertarget_TextureLevel != 0) {
    own->SetImageWorldAspectRatio(1.0f);
  } else {
    const TLumaVISOObjectLoadObject_ImageSlot* slot = target->GetImageData(0);
    // A height of 0 has to be refused before the division. A slot of 1920 x 1080 gives about 1.78,
    // and the casts to float keep it from being cut to 1.
    if (slot == nullptr || slot->ImageInfos.MaxHeight == 0) return false;
    own->SetImageWorldAspectRatio(float(slot->ImageInfos.MaxWidth) / float(slot->ImageInfos.MaxHeight));
  }
  return true;
}
