// What the object track reads from the engine's devices of its address: the sub-track hints
// of every device row and the header's drawing number, camera and modifier-image lines.

#include "visual_tracks/LumaVISO_ObjectTrackReadouts.h"

#include "render/foundation/QMT_Renderer_Types_Defaults.h"
#include "render/foundation/QMT_Renderer_Types_DeviceStatus.h"
#include "render/objects/QMT_Bitmap.h"
#include "render/shaders/QMT_D3D12_Shader_Parser.h"
#include "visual/LumaVISO_DuzevDevice.h"
#include "visual/LumaVISO_FogDevice.h"
#include "visual/LumaVISO_Manager.h"
#include "visual/LumaVISO_MaskCoordsDevice.h"
#include "visual/LumaVISO_ModifierDevice.h"
#include "visual/LumaVISO_ObjectDevice.h"
#include "visual/LumaVISO_SceneDevice.h"
#include "visual_tracks/LumaVISO_LoadObjectCommand.h"
#include "visual_tracks/LumaVISO_ModifierLoadObjectCommand.h"
#include "visual_tracks/LumaVISO_ObjectSetParametersCommand.h"
#include "visual_tracks/LumaVISO_ShaderCommands.h"
#include "visual_tracks/LumaVISO_SpurControls.h"

#include <QFont>
#include <QHash>
#include <QImage>
#include <QPainter>

#include <algorithm>

namespace {

// The numbers of the hints pass through here, so they share one format.
QString F(double V) { return VisualHintNumber(V); }
QString Sep() { return QStringLiteral(" / "); }

// The name brings its own trailing space: "Position " gives " - Position (X/Y/Z): 1 / 2 / 3" if
// the numbers are formatted that way. An empty name leaves just the axes, for rows whose title
// already says what is shown.
QString Vector3(const QString& Name, const TD3DXVector3& V) {
  return QStringLiteral(" - ") + Name + QStringLiteral("(X/Y/Z): ") + F(V.x) + Sep() + F(V.y) + Sep() + F(V.z);
}
QString Vector2(const QString& Name, const TD3DXVector2& V) {
  return QStringLiteral(" - ") + Name + QStringLiteral("(X/Y): ") + F(V.x) + Sep() + F(V.y);
}
// WithAlpha switches label and value together, so the number of values always fits the letters in
// the brackets.
QString Colour(const QString& Name, const TD3DColorValue& C, bool WithAlpha) {
  QString t = QStringLiteral(" - ") + Name + (WithAlpha ? QStringLiteral("(R/G/B/A): ") : QStringLiteral("(R/G/B): ")) +
              F(C.r) + Sep() + F(C.g) + Sep() + F(C.b);
  if (WithAlpha) t += Sep() + F(C.a);
  return t;
}
// Unlike the helpers above, this one adds no dash or colon. The caller's text has to contain them,
// as in " - Alpha: ".
QString Value(const char* Name, double V) { return QLatin1String(Name) + F(V); }
// Count is the one bound on the table, so it must not exceed the number of names. An index outside
// shows as plain number: index 5 with a count of 3 gives "5", so an unknown value in the status is
// still visible.
QString Named(const char* const* Names, int32_t Count, int32_t Index) {
  return Index >= 0 && Index < Count ? QString::fromLatin1(Names[Index]) : QString::number(Index);
}

QString OnOff(bool B) { return B ? QStringLiteral("Enabled") : QStringLiteral("Disabled"); }

// What differs from the default record, then the ten texture stages and the linked devices.
QStringList SetParametersItems(const TQMT_SetParametersStatus& p, int32_t Address) {
  // The reference for every comparison below. A field equal to its default gives no entry, which
  // keeps the hint down to what was changed.
  const TQMT_SetParametersStatus& d = Default_ObjectDeviceStatus.SetParametersStatus;
  QStringList r;
  // Text is built by the caller even when the entry is then left out, so the expressions passed in
  // must be valid for default values too.
  auto item = [&](bool Differs, const QString& Text) {
    if (Differs) r << QStringLiteral(" - ") + Text;
  };
  // Links are stored relative to the object's own address: at address 12 a stored -2 is shown as
  // 10.
  auto link = [&](int32_t Relative) { return QString::number(Address + Relative); };
  const TLumaVISOStateTable& blend = LumaVISOBlendFuncs;
  item(p.DrawOrder != d.DrawOrder, QStringLiteral("Draw order: ") + QString::number(p.DrawOrder));
  // The numbers 2, 4 and 6 given to Named in this block are the lengths of the name tables. They
  // have to follow when a table is changed.
  item(p.DrawMethod != d.DrawMethod, QStringLiteral("Draw method: ") + Named(DrawMethodNames, 2, p.DrawMethod));
  item(p.DrawFillMode != d.DrawFillMode, QStringLiteral("Draw fillmethod: ") + Named(DrawFillModeNames, 4, p.DrawFillMode));
  item(p.ConnectedToObject != d.ConnectedToObject, QStringLiteral("Connected to object: ") + link(p.ConnectedToObject));
  item(p.ConnectedToScene != d.ConnectedToScene, QStringLiteral("Belongs to scene: ") + link(p.ConnectedToScene));
  item(p.ConnectedShaderUsesScene != d.ConnectedShaderUsesScene,
       QStringLiteral("Shader uses camera of address: ") + link(p.ConnectedShaderUsesScene));
  item(p.RotationOrder != d.RotationOrder, QStringLiteral("Rotation order: ") + Named(RotationOrderNames, 6, p.RotationOrder));
  item(p.BS_AlphaToCoverage != d.BS_AlphaToCoverage, QStringLiteral("AlphaToCoverage: ") + OnOff(p.BS_AlphaToCoverage));
  item(p.BS_IndependantBlend != d.BS_IndependantBlend, QStringLiteral("IndependantBlend: ") + OnOff(p.BS_IndependantBlend));
  item(p.BS_RT_BlendEnable != d.BS_RT_BlendEnable, QStringLiteral("Blending: ") + OnOff(p.BS_RT_BlendEnable));
  item(p.BS_RT_LogicOpEnable != d.BS_RT_LogicOpEnable, QStringLiteral("LogicOp: ") + OnOff(p.BS_RT_LogicOpEnable));
  item(p.BS_RT_BlendSourceFunc_RGB != d.BS_RT_BlendSourceFunc_RGB,
       QStringLiteral("BlendSourceFunc: ") + blend.TextOf(p.BS_RT_BlendSourceFunc_RGB));
  item(p.BS_RT_BlendDestFunc_RGB != d.BS_RT_BlendDestFunc_RGB,
       QStringLiteral("BlendDestFunc: ") + blend.TextOf(p.BS_RT_BlendDestFunc_RGB));
  item(p.BS_RT_BlendOp_RGB != d.BS_RT_BlendOp_RGB, QStringLiteral("BlendOp: ") + LumaVISOBlendOps.TextOf(p.BS_RT_BlendOp_RGB));
  item(p.BS_RT_BlendSourceFunc_Alpha != d.BS_RT_BlendSourceFunc_Alpha,
       QStringLiteral("BlendSourceFunc_Alpha: ") + blend.TextOf(p.BS_RT_BlendSourceFunc_Alpha));
  item(p.BS_RT_BlendDestFunc_Alpha != d.BS_RT_BlendDestFunc_Alpha,
       QStringLiteral("BlendDestFunc_Alpha: ") + blend.TextOf(p.BS_RT_BlendDestFunc_Alpha));
  item(p.BS_RT_BlendOp_Alpha != d.BS_RT_BlendOp_Alpha,
       QStringLiteral("BlendOp_Alpha: ") + LumaVISOBlendOps.TextOf(p.BS_RT_BlendOp_Alpha));
  item(p.FrontCounterClockwise != d.FrontCounterClockwise,
       QStringLiteral("Triangle culling, FrontCounterClockwise: ") + OnOff(p.FrontCounterClockwise));
  item(p.DepthTestEnabled != d.DepthTestEnabled, QStringLiteral("Depth-test: ") + OnOff(p.DepthTestEnabled));
  item(p.ClearRendertargetEnabled != d.ClearRendertargetEnabled,
       QStringLiteral("NO Rendertarget-clearing: ") + OnOff(p.ClearRendertargetEnabled));
  item(p.DepthFunc != d.DepthFunc, QStringLiteral("Depth-func: ") + LumaVISOComparisonFuncs.TextOf(p.DepthFunc));
  item(p.ZBufferReadOnly != d.ZBufferReadOnly, QStringLiteral("Z-buffer read only: ") + OnOff(p.ZBufferReadOnly));
  // The flag decides whether the entry appears, but the text shows the clear value. A changed
  // clear value alone therefore gives no entry.
  item(p.ZBufferClearbefore != d.ZBufferClearbefore,
       QStringLiteral("Z-buffer is cleared before drawing with: ") + F(p.ZBufferClearValue));
  // Each stage gets its heading even if nothing differs, so the list of this class is never empty.
  // ObjectTrackDeviceHintItems relies on that when it takes an empty list for an unknown class.
  for (int32_t t = 0; t < 10; ++t) {
    // The first two stages have names of their own and the rest are numbered by index, so stage 2
    // reads "Mask 2".
    r << (t == 0   ? QStringLiteral(" - Object-texture status:")
          : t == 1 ? QStringLiteral(" - Mask-texture status:")
                   : QStringLiteral(" - Mask ") + QString::number(t) + QStringLiteral(" texture status:"));
    // Indented deeper than the entries of item, which places the lines under the heading of their
    // stage.
    auto stage = [&](bool Differs, const QString& Text) {
      if (Differs) r << QStringLiteral("   - ") + Text;
    };
    stage(p.UsedMaskCoords[t] != d.UsedMaskCoords[t],
          QStringLiteral("Used mask-coordinates-device: ") + QString::number(p.UsedMaskCoords[t]));
    stage(p.TexFilter[t] != d.TexFilter[t], QStringLiteral("Filter: ") + LumaVISOFilters.TextOf(p.TexFilter[t]));
    stage(p.TexComparisonFunc[t] != d.TexComparisonFunc[t],
          QStringLiteral("Comparison function: ") + LumaVISOComparisonFuncs.TextOf(p.TexComparisonFunc[t]));
    stage(p.MaxAnisotropy[t] != d.MaxAnisotropy[t], QStringLiteral("Max Anisotropy: ") + QString::number(p.MaxAnisotropy[t]));
    stage(p.TexAddressU[t] != d.TexAddressU[t],
          QStringLiteral("Addressing U: ") + LumaVISOTextureAddressings.TextOf(p.TexAddressU[t]));
    stage(p.TexAddressV[t] != d.TexAddressV[t],
          QStringLiteral("Addressing V: ") + LumaVISOTextureAddressings.TextOf(p.TexAddressV[t]));
    stage(p.TexColorOp[t] != d.TexColorOp[t], QStringLiteral("Color-operation: ") + LumaVISOColorOps.TextOf(p.TexColorOp[t]));
  }
  // Links is taken as auto because modifiers and lights are both passed in. The count comes from a
  // device status, so it is clamped before it is used as an index.
  auto devices = [](const char* Label, auto Links, int32_t Count) {
    QStringList l;
    for (int32_t i = 0; i < std::clamp(Count, 0, 10); ++i) l << QStringLiteral("Dev[") + QString::number(Links[i].Nr) + QStringLiteral("]");
    return QLatin1String(Label) + l.join(QStringLiteral(", "));
  };
  // An object without modifiers gets no line at all. The limit of 10 here and of 8 for the lights
  // below keeps a larger count from being followed past the entries.
  if (p.UsedModifiers.ModifiersCount > 0)
    r << devices(" - Modifiers: ", p.UsedModifiers.Modifiers, std::min(p.UsedModifiers.ModifiersCount, 10));
  if (p.UsedLights.LightsCount > 0)
    r << devices(" - Lights: ", p.UsedLights.Lights, std::min(p.UsedLights.LightsCount, 8));
  return r;
}

QStringList ObjectItems(TLumaVISO_ObjectDevice* D, const QString& N, const TLumaVISOObjectLoadObjectCommand* C) {
  const TLumaVISO_ObjectDeviceStatus& s = D->Status.S;
  if (N == QLatin1String("TLumaVISOObjectFadeColorRGBCommand")) return {Colour(QString(), s.ObjectColor, true)};
  if (N == QLatin1String("TLumaVISOObjectFadeColorACommand")) return {Value(" - Alpha: ", s.Alpha)};
  if (N == QLatin1String("TLumaVISOObjectFadePositionCommand")) return {Vector3(QString(), s.Pos)};
  if (N == QLatin1String("TLumaVISOObjectFadeRotationCommand")) return {Vector3(QString(), s.Rotation)};
  if (N == QLatin1String("TLumaVISOObjectFadeScaleCommand")) return {Vector3(QString(), s.Scale)};
  if (N == QLatin1String("TLumaVISOObjectFadeParametersCommand")) {
    const TLumaVISO_FadeParametersStatus& p = s.FadeParametersStatus;
    return {Colour(QStringLiteral("Diffuse-color "), p.DiffuseColor, true),
            Colour(QStringLiteral("Emissive-color "), p.EmissiveColor, true),
            Colour(QStringLiteral("Specular-color "), p.SpecularColor, true), Value(" - Specular-power: ", p.SpecularPower),
            Value(" - Alpha-reference-value: ", p.AlphaRefValue), Vector3(QStringLiteral("Centerpoint "), p.Centerpoint)};
  }
  // The object's address goes along because the links in the status are relative to it.
  if (N == QLatin1String("TLumaVISOObjectSetParametersCommand"))
    return SetParametersItems(s.SetParametersStatus, D->GetAddress());
  // Lists the shader variables whose four values differ from the default. With all of them at
  // their defaults the list is empty, which for this class is a valid answer.
  if (N == QLatin1String("TLumaVISOShaderFadeAllValuesCommand")) {
    QStringList r;
    for (int32_t n = 0; n < kShaderVarCount; ++n) {
      const TQMT_Value4& v = s.ShaderFadeParameterStatus.ShaderVariable[n];
      if (Value4_Equal(v, Default_ObjectDeviceStatus.ShaderFadeParameterStatus.ShaderVariable[n])) continue;
      r << QStringLiteral(" - ") + ShaderVariableName(static_cast<TQMT_ShaderVarID>(n)) + QStringLiteral(": ") +
               Value4ToString(v, false, false, false, svtVector, false, svctAdd);
    }
    return r;
  }
  if (N == QLatin1String("TLumaVISOShaderFadeValueCommand")) {
    // The shader file of the object at the locator supplies the readable names. Without an object
    // there, or if reading fails, known is false and the lines show the assignments alone.
    TQMT_ShaderVarDescriptionsOfTechnique d;
    const bool known = C && ReadShaderTechniqueVariables(C->ShaderFile(), C->ShaderTechniqueToUse(), d);
    QStringList r;
    // One line for each of the 20 shader tracks, starting with the way its value is applied. Track
    // 3 multiplied into its own variable reads " * 3". If it is led to another variable, " > " and
    // that variable's name follow.
    for (int32_t c = 0; c < 20; ++c) {
      const TQMT_ShaderTrackToShaderVar_Assigner a = s.ShaderSetParameterStatus.ShaderTrackAssignedToShaderVar[c];
      QString t = QLatin1Char(' ') + (a.DestVarCalcType == svctMultiplicate ? QStringLiteral("*") : QStringLiteral("+")) +
                  QLatin1Char(' ') + QString::number(c);
      if (a.DestVarID != c) t += QStringLiteral(" > ") + ShaderVariableName(a.DestVarID);
      TQMT_ShaderVarDescr v;
      // The description is added if the shader's technique really has the target variable, so a
      // line without it points to a track this shader does not use.
      if (known && FindShaderVariable(ShaderVariableName(a.DestVarID), d, v)) t += QStringLiteral("  ") + v.NameWithDefine;
      r << t;
    }
    return r;
  }
  return {};
}

}  // namespace

QStringList ObjectTrackDeviceHintItems(ILumaVISODeviceSet* Devices, TLumaVISO_ObjectDevice* Object,
                                       TCustomCommandClass Class, int32_t Address,
                                       const TLumaVISOObjectLoadObjectCommand* AtLocator) {
  const QStringList unknown{QStringLiteral("???")};
  if (!Class) return unknown;
  const QString n = Class->ClassName();
  auto is = [&](const char* Name) { return n == QLatin1String(Name); };
  if (n.startsWith(QLatin1String("TLumaVISOScene"))) {
    TLumaVISO_SceneDevice* d = Devices ? Devices->SceneDevice(Address) : nullptr;
    if (!d) return unknown;
    const TLumaVISO_SceneDeviceStatus& s = d->Status;
    if (is("TLumaVISOSceneCameraFadePositionCommand")) return {Vector3(QStringLiteral("Position "), s.Camera.Camera.Pos)};
    if (is("TLumaVISOSceneCameraFadeRotationCommand"))
      return {Vector3(QStringLiteral("Rotation "), s.Camera.Camera.Rotation)};
    if (is("TLumaVISOSceneFadeParametersCommand"))
      return {Value(" - ViewingAngle: ", s.FadeParametersStatus.ViewingAngle),
              Value(" - NearPlane: ", s.FadeParametersStatus.NearPlane),
              Value(" - FarPlane: ", s.FadeParametersStatus.FarPlane)};
    return unknown;
  }
  // Same pattern as the scene block: find the device, take its status, then compare the full class
  // name. A new command class of a family needs its own line here before its row shows values.
  if (n.startsWith(QLatin1String("TLumaVISOFog"))) {
    TLumaVISO_FogDevice* d = Devices ? Devices->FogDevice(Address) : nullptr;
    if (!d) return unknown;
    const TLumaVISO_FogDeviceStatus& s = d->Status.S;
    if (is("TLumaVISOFogFadeColorCommand")) return {Colour(QStringLiteral("Color "), s.Color, false)};
    if (is("TLumaVISOFogFadeParametersCommand"))
      return {Value(" - Density: ", s.Density), Value(" - StartPos: ", s.StartPos), Value(" - EndPos: ", s.EndPos)};
    // Named shows an unlisted fog type as a number. The 4 must agree with the length of
    // FogTypeNames.
    if (is("TLumaVISOFogSetParametersCommand"))
      return {QStringLiteral(" - Fog type: ") + Named(FogTypeNames, 4, s.FogType),
              QStringLiteral(" - Range fog: ") + (s.RangeFog ? QStringLiteral("true") : QStringLiteral("false"))};
    return unknown;
  }
  if (n.startsWith(QLatin1String("TLumaVISODuzev"))) {
    TLumaVISO_DuzevDevice* d = Devices ? Devices->DuzevDevice(Address) : nullptr;
    if (!d) return unknown;
    const TLumaVISO_DuzevDeviceStatus& s = d->Status.S;
    if (is("TLumaVISODuzevFadeColorCommand")) return {Colour(QStringLiteral("Diffuse-color "), s.DiffuseColor, false)};
    if (is("TLumaVISODuzevFadeParametersCommand"))
      return {Colour(QStringLiteral("Specular-color "), s.SpecularColor, false),
              Colour(QStringLiteral("Ambient-color "), s.AmbientColor, false), Value(" - Range: ", s.Range),
              Value(" - Falloff: ", s.Falloff), Value(" - Attenuation0: ", s.Attenuation0),
              Value(" - Attenuation1: ", s.Attenuation1), Value(" - Attenuation2: ", s.Attenuation2),
              Value(" - Theta: ", s.Theta), Value(" - Phi: ", s.Phi)};
    if (is("TLumaVISODuzevFadePositionCommand")) return {Vector3(QStringLiteral("Position "), s.Position)};
    if (is("TLumaVISODuzevFadeRotationCommand")) return {Vector3(QStringLiteral("Direction "), s.Direction)};
    // This row describes settings and not faded values, so the type appears by name and the
    // connection by number.
    if (is("TLumaVISODuzevSetParametersCommand"))
      return {QStringLiteral(" - Duzev-type: ") + Named(DuzevTypeNames, 3, s.DuzevType),
              QStringLiteral(" - Connected to: ") + QString::number(s.ConnectedToObject)};
    return unknown;
  }
  // Mask coordinates are flat: position and scaling have two axes and the rotation is a single
  // number, hence Vector2 and Value.
  if (n.startsWith(QLatin1String("TLumaVISOMaskCoords"))) {
    TLumaVISO_MaskCoordsDevice* d = Devices ? Devices->MaskCoordsDevice(Address) : nullptr;
    if (!d) return unknown;
    const TLumaVISO_MaskCoordsDeviceStatus& s = d->Status;
    if (is("TLumaVISOMaskCoordsFadePositionCommand")) return {Vector2(QStringLiteral("Position "), s.Pos)};
    if (is("TLumaVISOMaskCoordsFadeRotationCommand")) return {Value(" - Rotation: ", s.Rotation)};
    if (is("TLumaVISOMaskCoordsFadeScaleCommand")) return {Vector2(QStringLiteral("Scaling "), s.Scale)};
    return unknown;
  }
  if (n.startsWith(QLatin1String("TLumaVISOModifier"))) {
    TLumaVISO_ModifierDevice* d = Devices ? Devices->ModifierDevice(Address) : nullptr;
    if (!d) return unknown;
    const TLumaVISO_ModifierDeviceStatus& s = d->Status.S;
    if (is("TLumaVISOModifierFadeEffectFactorCommand")) return {Value(" - Factor: ", s.EffectFactor)};
    if (is("TLumaVISOModifierFadeEffectOffsetCommand")) return {Value(" - Offset: ", s.EffectOffset)};
    if (is("TLumaVISOModifierFadePositionCommand")) return {Vector2(QString(), s.Pos)};
    if (is("TLumaVISOModifierFadeRotationCommand")) return {Value(" - Rotation: ", s.Rotation)};
    if (is("TLumaVISOModifierFadeScaleCommand")) return {Vector2(QString(), s.Scale)};
    // The one row here that tells about the picture itself: where it comes from, what it acts on
    // and how it is addressed. The two addressing modes share one entry, X first.
    if (is("TLumaVISOModifierLoadObjectCommand"))
      return {QStringLiteral(" - Source: ") + ModifierImageSourceText(s.Source),
              QStringLiteral(" - Target: ") + ModifierImageTargetText(s.Target),
              QStringLiteral(" - Image-addressing (X/Y): ") + ImageAddressingText(s.ImageAddressing[0]) + Sep() +
                  ImageAddressingText(s.ImageAddressing[1])};
    return unknown;
  }
  // Object and shader classes arrive here, since none of the prefixes above fits them.
  if (!Object) return unknown;
  const QStringList r = ObjectItems(Object, n, AtLocator);
  // An empty list normally means that ObjectItems did not know the class. The row with all shader
  // values is the exception, because there it means that nothing differs from the default, and the
  // empty list is passed on.
  if (r.isEmpty() && !is("TLumaVISOShaderFadeAllValuesCommand")) return unknown;
  return r;
}

// Gives the camera lines for the header, from none up to two. The user-controlled camera is
// reported alone, and that requires this address to be both the active scene and in free mode.
QStringList ObjectTrackCameraLines(TLumaVISOManager* Engine, int32_t Address) {
  if (!Engine) return {};
  TLumaVISO_SceneDevice* own = Engine->SceneDevice(Address);
  TLumaVISO_SceneDevice* active = Engine->LumaVISO_ActiveSceneDevice();
  const bool free = own && own->GetFreeCameraMode();
  // Testing own first matters: with no scene device here and no active one, both pointers would be
  // null and compare as equal.
  const bool actual = own && active == own;
  if (Engine->UserCameraControlActive() && free && actual) return {QStringLiteral("[User-Controlled-Camera]")};
  QStringList r;
  if (actual) r << QStringLiteral("[Actual camera]");
  if (free) r << QStringLiteral("[Free camera]");
  return r;
}

// Order 0 is left out as the normal case. Index 4 with order 2 gives "Nr: 4 (Order: 2)", and
// without a device the line is empty.
QString ObjectTrackDrawingNumberLine(const TLumaVISO_ObjectDevice* D) {
  if (!D) return {};
  QString t = QStringLiteral("Nr: ") + QString::number(D->Actual_DrawingIndex());
  if (D->Actual_DrawingOrder() != 0)
    t += QStringLiteral(" (Order: ") + QString::number(D->Actual_DrawingOrder()) + QStringLiteral(")");
  return t;
}

// Collects the pictures of the modifiers the object uses, in the order of its links. Without a
// device set or object the result is empty.
std::vector<TObjectTrackModifierImage> ObjectTrackModifierImages(ILumaVISODeviceSet* Devices,
                                                                 const TLumaVISO_ObjectDevice* D) {
  std::vector<TObjectTrackModifierImage> r;
  if (!Devices || !D) return r;
  const TQMT_ModifiersArray& m = D->Status.S.SetParametersStatus.UsedModifiers;
  // The count is read from the status, so it is limited to the ten entries before the loop uses
  // it.
  const int32_t count = std::clamp(m.ModifiersCount, 0, 10);
  for (int32_t i = 0; i < count; ++i) {
    const int32_t address = m.Modifiers[i].Nr;
    // A link that points nowhere is skipped before any device is looked up.
    if (address < 0) continue;
    TLumaVISO_ModifierDevice* md = Devices->ModifierDevice(address);
    // A modifier without a device or without a picture at the moment gives no entry.
    if (!md || !md->ActualModifierImage()) continue;
    // The caption carries the position in the object's link list and not in the result. If entry 1
    // is skipped, the captions run Modifier[0], Modifier[2].
    r.push_back({QStringLiteral("Modifier[") + QString::number(i) + QStringLiteral("] @Object[") +
                     QString::number(address) + QStringLiteral("]"),
                 md->ActualModifierImage()});
  }
  return r;
}

// Turns an icon index into the short text that DrawContentIcon paints. The text also decides the
// colour there, so a new caption has to be checked against the first letters used for it. An index
// that fits nothing gives an empty text.
QString ContentIconCaption(int32_t Index) {
  const TLumaVISOContentIcons& i = LumaVISOContentIcons();
  // Tests for a block of icons that follow each other. A negative start means that the block is
  // not set, and then no index belongs to it. In the picture block the first index is "I" and the
  // next two are "M1" and "M2".
  auto in = [](int32_t V, int32_t First, int32_t Count) { return First >= 0 && V >= First && V < First + Count; };
  // Checked from the most specific: some defaults share an index.
  if (in(Index, i.PictureSlot, 3)) return Index == i.PictureSlot ? QStringLiteral("I") : QStringLiteral("M") + QString::number(Index - i.PictureSlot);
  if (Index == i.RenderTarget) return QStringLiteral("RT");
  if (Index == i.ShaderEffect) return QStringLiteral("S");
  if (Index == i.AudioStream) return QStringLiteral("A");
  if (Index == i.VideoStream) return QStringLiteral("V");
  if (Index == i.VideoStreamWithAudio) return QStringLiteral("AV");
  if (Index == i.ThreeDeeModel) return QStringLiteral("3D");
  if (Index == i.ZPicture) return QStringLiteral("Z");
  if (Index == i.BasicForm) return QStringLiteral("F");
  if (Index == i.Text) return QStringLiteral("T");
  if (Index == i.CaptureSource) return QStringLiteral("C");
  if (Index == i.LiveClockSource) return QStringLiteral("L");
  // Shader masks count on from 3, after the two masks of the picture block: the first index of the
  // block gives "m3" and the tenth "m12".
  if (in(Index, i.ShaderMask, 10)) return QStringLiteral("m") + QString::number(Index - i.ShaderMask + 3);
  return QString();
}

// Paints the icon with its upper left corner at X, Y. A negative index stands for no icon and is
// skipped before the cache is touched.
void DrawContentIcon(QPainter* G, int32_t Index, int32_t X, int32_t Y) {
  if (!G || Index < 0) return;
  // One picture per index, drawn once.
  static QHash<int32_t, QImage> cache;
  auto it = cache.find(Index);
  if (it == cache.end()) {
    QImage img(kContentIconSize, kContentIconSize, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels. Filling it with transparency also lets the track show
    // through at the rounded corners.
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // Pictures, masks and targets in blue, streams in green, the rest in grey.
    const QString caption = ContentIconCaption(Index);
    // The colour follows the first letter, so "AV" is green like "A", and "RT" is blue through its
    // R. An empty caption counts as a question mark and ends up grey.
    const QChar k = caption.isEmpty() ? QLatin1Char('?') : caption.front();
    const QColor fill = (k == QLatin1Char('I') || k == QLatin1Char('M') || k == QLatin1Char('R') || k == QLatin1Char('m'))
                            ? QColor(40, 90, 170)
                        : (k == QLatin1Char('A') || k == QLatin1Char('V') || k == QLatin1Char('C') || k == QLatin1Char('L'))
                            ? QColor(30, 130, 60)
                            : QColor(90, 90, 90);
    p.setPen(QColor(20, 20, 20));
    p.setBrush(fill);
    // The half pixel puts the middle of the one pixel wide outline on pixel centres, and the
    // reduced size keeps the right and bottom edge inside the picture.
    p.drawRoundedRect(QRectF(0.5, 0.5, kContentIconSize - 1, kContentIconSize - 1), 3, 3);
    QFont f = p.font();
    // Captions of two or more characters, such as "3D" or "m12", get the smaller font so that they
    // fit the same square.
    f.setPixelSize(caption.size() > 1 ? 7 : 10);
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRect(0, 0, kContentIconSize, kContentIconSize), Qt::AlignCenter, caption.isEmpty() ? QStringLiteral("?") : caption);
    // Painting is finished before the picture goes into the cache, because the painter still
    // refers to img until then.
    p.end();
    // The insert returns the new entry, so the drawing below is the same for a fresh and for a
    // cached picture.
    it = cache.insert(Index, img);
  }
  G->drawImage(X, Y, *it);
}
