/*
 * Turns one static table of rows into the class objects of the fade-value commands. The TTable
 * constructor walks Rows() in order, picks a command template by the row's kind and keeps the
 * resulting class object. A command made by such a class object receives a pointer to its row, and
 * its value count, names, defaults, limits and handles are answered from there. Class list and row
 * list run in parallel by index, which is how a class finds its row again. Both lists are built on
 * first use and are only read afterwards, so pointers and references into them stay valid.
 */
#include "visual_tracks/LumaVISO_ObjectValueCommands.h"

#include "core/Datei_SectionItem.h"
#include "visual/LumaVISO_DeviceCommandValues.h"
#include "visual_tracks/LumaVISO_FadeMasksCommand.h"

#include <bit>
#include <cmath>
#include <memory>

namespace {

// The bound for values without a natural range; the rows use it in both directions, as -L and L.
constexpr float L = LumaVISOValueLimit;

using K = TLumaVISOValueKind;
using N = std::vector<QString>;
QString Q(const char* S) { return QString::fromLatin1(S); }

// Gives 27 names: seven fixed ones and twenty array entries. The row that uses them lists only
// seven defaults, so indexes 7 to 26 fall back to 0 in DefaultValue.
std::vector<QString> DuzevParameterNames() {
  N n = {Q("Range"), Q("Falloff"), Q("Attenuation0"), Q("Attenuation1"), Q("Attenuation2"), Q("Theta"), Q("Phi")};
  for (int i = 0; i < 20; ++i) n.push_back(QStringLiteral("fShaderlightVar[") + QString::number(i) + QLatin1Char(']'));
  return n;
}
// Ten mask configurations of twelve values: "<value>.<configuration>".
std::vector<QString> MaskNames() {
  // The order here fixes the value index: configuration * 12 + position in this list. "MinLOD.2"
  // is therefore 2 * 12 + 6 = 30, and moving an entry would also require changing MaskDefaults.
  static const char* const k[12] = {"Position.x", "Position.y", "Scaling.x",     "Scaling.y",     "Rotation",
                                    "MipLODBias", "MinLOD",     "MaxLOD",        "BorderColor.r", "BorderColor.g",
                                    "BorderColor.b", "BorderColor.a"};
  N n;
  for (int c = 0; c < 10; ++c)
    for (const char* name : k) n.push_back(Q(name) + QLatin1Char('.') + QString::number(c));
  return n;
}
// Walks the same 10 by 12 layout as MaskNames. Positions 2 and 3 of each twelve are the two
// scalings and start at 1, the other ten at 0; index 26 (2 * 12 + 2) is "Scaling.x.2" and gets 1.
std::vector<float> MaskDefaults() {
  std::vector<float> d;
  for (int c = 0; c < 10; ++c)
    for (int k = 0; k < 12; ++k) d.push_back(k == 2 || k == 3 ? 1.0f : 0.0f);
  return d;
}

// Returns eight limits for 27 values: seven times First, then one Rest that LimitOf repeats for
// indexes 7 to 26.
std::vector<float> DuzevParameterLimits(float First, float Rest) {
  std::vector<float> v(7, First);
  v.push_back(Rest);
  return v;
}

// The order of the rows matters: a row with a ParentID must stand after the row it names, because
// TTable looks for the parent only among the classes built so far. Row 17 follows row 14 for that
// reason.
const std::vector<TLumaVISOValueClassRow>& Rows() {
  // The distance from which a height of one unit spans 28 degrees, the default ViewingAngle of the
  // scene row: half the height over the tangent of half the angle, -0.5 / tan(14°), about -2.005.
  static const float cameraZ = static_cast<float>(-0.5 / std::tan(14.0 * M_PI / 180.0));
  // Members left out at the end of a row take the defaults of the struct: amUpDown handles, no
  // global track, the track's own device and no parent in the table.
  static const std::vector<TLumaVISOValueClassRow> rows = {
      // global track
      {"TLumaVISOGlobalFadeBackgroundColorCommand", 73, "Global: Clear-color RGB", K::Color, 0,
       {Q("Red"), Q("Green"), Q("Blue")}, {0, 0, 0}, {0}, {1}, amUpDown, true},
      {"TLumaVISOGlobalFadeBackgroundAlphaCommand", 91, "Global: Clear-color Alpha", K::Color, 0,
       {Q("Clear-color Alpha")}, {0}, {0}, {1}, amUpDown, true},
      {"TLumaVISOGlobalFadeDrawBackbufferTextureToBackbufferMotionBlurFactorCommand", 92, "BT: Motion-blur factor",
       K::Color, 0, {Q("Motion-blur factor")}, {0}, {0}, {1}, amUpDown, true},
      // scene
      {"TLumaVISOSceneFadeParametersCommand", 86, "Scene: Fade-parameters", K::Base, 7,
       {Q("ViewingAngle"), Q("NearPlane"), Q("FarPlane")}, {28, 0.1f, 100}, {0}, {180, 1000000, 1000000}, amNone},
      {"TLumaVISOSceneCameraFadePositionCommand", 45, "Scene: Cam. Position", K::Position, 7, {Q("X"), Q("Y"), Q("Z")},
       {0, 0, cameraZ}, {-L}, {L}},
      {"TLumaVISOSceneCameraFadeRotationCommand", 48, "Scene: Cam. Direction", K::Rotation, 7,
       {Q("X"), Q("Y"), Q("Z")}, {0, 0, 0}, {-36000}, {36000}},
      // light
      {"TLumaVISODuzevFadeColorCommand", 56, "Duzev: Color", K::Color, 5, {Q("Red"), Q("Green"), Q("Blue")}, {0, 0, 0},
       {-100}, {100}, amUpDown, false, "TLumaVISO_DuzevDevice"},
      {"TLumaVISODuzevFadePositionCommand", 59, "Duzev: Position", K::Position, 5, {Q("X"), Q("Y"), Q("Z")}, {0, 0, 0},
       {-L}, {L}, amUpDown, false, "TLumaVISO_DuzevDevice"},
      {"TLumaVISODuzevFadeRotationCommand", 62, "Duzev: Direction", K::Rotation, 5, {Q("X"), Q("Y"), Q("Z")},
       {0, 0, 0}, {-36000}, {36000}, amUpDown, false, "TLumaVISO_DuzevDevice"},
      {"TLumaVISODuzevFadeParametersCommand", 65, "Duzev: Fade-parameters", K::Scale, 5, DuzevParameterNames(),
       {1000000, 1, 0, 1, 0, 45, 90}, DuzevParameterLimits(0, -L), DuzevParameterLimits(1.8439089e18f, L), amNone,
       false, "TLumaVISO_DuzevDevice"},
      // fog
      {"TLumaVISOFogFadeColorCommand", 77, "Fog: Color", K::Color, 6, {Q("Red"), Q("Green"), Q("Blue")}, {0, 0, 0}, {0},
       {1}},
      {"TLumaVISOFogFadeParametersCommand", 82, "Fog: Fade-parameters", K::Position, 6,
       {Q("Density"), Q("StartPos"), Q("EndPos")}, {1, 1, 10}, {-L}, {L}, amNone},
      // object
      {"TLumaVISOObjectFadeColorRGBCommand", 14, "Object: Color", K::Color, 2, {Q("Red"), Q("Green"), Q("Blue")},
       {0, 0, 0}, {0}, {1}},
      {"TLumaVISOObjectFadeColorACommand", 17, "Object: Alpha", K::Color, 2, {Q("Alpha")}, {0}, {0}, {1}, amUpDown,
       false, nullptr, 14},
      {"TLumaVISOObjectFadeParametersCommand", 72, "Object: Fade-parameters", K::Scale, 2,
       {Q("DiffuseColor.r"), Q("DiffuseColor.g"), Q("DiffuseColor.b"), Q("DiffuseColor.a"), Q("EmissiveColor.r"),
        Q("EmissiveColor.g"), Q("EmissiveColor.b"), Q("EmissiveColor.a"), Q("SpecularColor.r"), Q("SpecularColor.g"),
        Q("SpecularColor.b"), Q("SpecularColor.a"), Q("SpecularPower"), Q("AlphaRefValue"), Q("Centerpoint.x"),
        Q("Centerpoint.y"), Q("Centerpoint.z"), Q("Autoscroller_Speed"), Q("Autoscroller_Offset"),
        Q("Autoscroller_Repeats"), Q("Autoscroller_Limit_Lo"), Q("Autoscroller_Limit_Hi")},
       {1, 1, 1, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {-L}, {L}, amNone},
      {"TLumaVISOObjectFadePositionCommand", 18, "Object: Position", K::Position, 2, {Q("X"), Q("Y"), Q("Z")},
       {0, 0, 0}, {-L}, {L}},
      {"TLumaVISOObjectFadeRotationCommand", 21, "Object: Rotation", K::Rotation, 2, {Q("X"), Q("Y"), Q("Z")},
       {0, 0, 0}, {-36000}, {36000}},
      {"TLumaVISOObjectFadeScaleCommand", 24, "Object: Scaling", K::Scale, 2, {Q("X"), Q("Y"), Q("Z")}, {1, 1, 1},
       {-L}, {L}},
      // mask configurations, mask coordinates and modifier
      {"TLumaVISOObjectFadeMasksCommand", 78, "Mask: Fade-parameters", K::Scale, 3, MaskNames(), MaskDefaults(), {-L},
       {L}, amNone},
      {"TLumaVISOMaskCoordsFadePositionCommand", 31, "Mask: Position", K::Position, 3, {Q("X"), Q("Y")}, {0, 0}, {-L},
       {L}},
      {"TLumaVISOMaskCoordsFadeScaleCommand", 33, "Mask: Scaling", K::Scale, 3, {Q("X"), Q("Y")}, {1, 1}, {-L}, {L}},
      {"TLumaVISOMaskCoordsFadeRotationCommand", 35, "Mask: Rotation", K::Rotation, 3, {Q("X")}, {0}, {-36000},
       {36000}},
      {"TLumaVISOModifierFadePositionCommand", 38, "Modifier: Image-Position", K::Position, 4, {Q("X"), Q("Y")},
       {0, 0}, {-L}, {L}},
      {"TLumaVISOModifierFadeScaleCommand", 41, "Modifier: Image-scaling", K::Scale, 4, {Q("X"), Q("Y")}, {1, 1}, {-L},
       {L}},
      {"TLumaVISOModifierFadeRotationCommand", 44, "Modifier: Image-rotation", K::Rotation, 4, {Q("X")}, {0},
       {-36000}, {36000}},
      {"TLumaVISOModifierFadeEffectFactorCommand", 43, "Modifier: Effect-factor", K::Scale, 4, {Q("EffectFactor")},
       {0}, {-L}, {L}},
      {"TLumaVISOModifierFadeEffectOffsetCommand", 40, "Modifier: Effect-offset", K::Position, 4, {Q("EffectOffset")},
       {0}, {-L}, {L}},
      // video offset and render target
      {"TLumaVISOstreamingMEDIAVideoOffsetCommand", 100, "streamingMEDIA: Video-offset", K::Base, 8,
       {Q("Video offset time")}, {0}, {-36000000}, {36000000}},
      {"TLumaVISOObjectRenderTargetClearColorRGBCommand", 180, "Rendertarget: Clear-color RGB", K::Color, 9,
       {Q("Red"), Q("Green"), Q("Blue")}, {0, 0, 0}, {0}, {1}},
      {"TLumaVISOObjectRenderTargetClearColorACommand", 181, "Rendertarget: Clear-color Alpha", K::Color, 9,
       {Q("Clear-color Alpha")}, {0}, {0}, {1}},
      {"TLumaVISOObjectRenderTargetMotionBlurFactorCommand", 182, "Rendertarget: Motion-blur factor", K::Color, 9,
       {Q("Motion-blur factor")}, {0}, {0}, {1}},
  };
  return rows;
}

// A single entry serves a whole row: {0} as minimum holds for red, green and blue alike. An index
// past the end, or a negative one, gets the last entry; with the eight limits of the Duzev
// parameters, index 20 reads entry 7. An empty list gives 0.
float LimitOf(const std::vector<float>& V, int32_t Index) {
  if (V.empty()) return 0.0f;
  return (Index >= 0 && Index < int32_t(V.size())) ? V[size_t(Index)] : V.back();
}

// The class object of a table row over the command type of its kind.
template <class TCmd>
class TRowClassInfo : public TLumaVISOClassInfoOf<TCmd> {
 public:
  // Keeps a reference to the row instead of a copy, so the row must outlive the class object; the
  // static vector in Rows() provides for that.
  TRowClassInfo(const TLumaVISOValueClassRow& ARow, TCustomCommandClass AParent)
      : TLumaVISOClassInfoOf<TCmd>(QString::fromLatin1(ARow.ClassName), AParent, ARow.ID,
                                   QString::fromLatin1(ARow.CommandName), ARow.GlobalTrack),
        Row(ARow) {}
  // The row's theme counts in group mode 1 only; other modes get 0.
  int32_t BelongsToSubtrackTheme_ID(int32_t GroupMode) const override { return GroupMode == 1 ? Row.Theme : 0; }
  TDeviceControlClass DeviceControlClass() const override {
    // A row that names a device overrides the one of its kind; a null name leaves the choice to
    // the kind's class.
    return Row.Device ? NamedClassIdentity(QString::fromLatin1(Row.Device))
                      : TLumaVISOClassInfoOf<TCmd>::DeviceControlClass();
  }
  const TLumaVISOValueClassRow& Row;

 protected:
  // The row goes with the instance before its values are sized by it.
  TCustomSubTrackFadeValuesCommand* NewFadeInstance() const override {
    // RowOf dereferences FRow without a check, so the pointer has to be set here, before the
    // instance is handed out and asked for its number of values.
    auto* c = new TCmd();
    c->FRow = &Row;
    return c;
  }
};

// A kind's command answering from the row of its class; other indexes as the kind does.
template <class TKind>
class TRowCommand : public TKind {
 public:
  // The names decide how many values a command has; defaults and limits may be shorter lists.
  int32_t Num_Values() const override { return static_cast<int32_t>(RowOf().Names.size()); }
  QString Value_Names(int32_t Index) const override {
    const auto& r = RowOf();
    return (Index >= 0 && Index < int32_t(r.Names.size())) ? r.Names[size_t(Index)] : TKind::Value_Names(Index);
  }
  // Values without a default of their own start at 0, as the twenty shader light variables do.
  float DefaultValue(int32_t Index) const override {
    const auto& r = RowOf();
    return (Index >= 0 && Index < int32_t(r.Defaults.size())) ? r.Defaults[size_t(Index)] : 0.0f;
  }
  float MinValue(int32_t Index) const override { return LimitOf(RowOf().Mins, Index); }
  float MaxValue(int32_t Index) const override { return LimitOf(RowOf().Maxs, Index); }
  TAnfasserMode AnfasserMode() const override { return RowOf().Handles; }
  // Files before 4.98 stored the object's alpha reference (index 13) as the bit pattern of an
  // integer 1..255 in the single.
  void LoadData(TSectionItemDatei& ZielDatei, const QString& Section) override {
    // The inherited load comes first, since the conversion below works on the value it has read.
    TKind::LoadData(ZielDatei, Section);
    if (RowOf().ID != devclass::ObjectFadeParameters || ZielDatei.Version_Merker >= 4.98) return;
    // An integer 128 stored this way reads as a tiny single of about 1.79e-43; its bits give 128
    // again, and 128.0 is set. A real single such as 1.0 has the bits 1065353216, lies outside 1
    // to 255 and is left as it is, as is 0.
    const auto bits = std::bit_cast<int32_t>(this->GetValue(13));
    if (bits >= 1 && bits <= 255) this->SetValue(13, float(bits));
  }
  // The fade parameters and the mask configurations always fade linearly.
  void SetInterpolation(int32_t Index) override {
    // The kind's setter is still called, with index 0 in place of the requested one, so its own
    // bookkeeping runs for these two classes as well.
    TKind::SetInterpolation(RowOf().ID == 72 || RowOf().ID == 78 ? 0 : Index);
  }

  // Set by NewFadeInstance after construction and therefore still null in the constructors: the
  // overrides of this class must not be called from there.
  const TLumaVISOValueClassRow* FRow = nullptr;

 protected:
  const TLumaVISOValueClassRow& RowOf() const { return *FRow; }
};

// The mask configurations: shown and edited in the command viewer's tree.
class TMaskRowCommand : public TRowCommand<TLumaVISOCustomFadeScaleCommand>, public ILumaVISOFadeMasks {
 public:
  // Hands out the values in the order of MaskNames, twelve per configuration. CheckValueArrays has
  // to run before the pointer is taken, because a later resize of FValue would invalidate it.
  float* MaskConfigValues() override {
    CheckValueArrays();
    return FValue.data();
  }
  QString GetModeDescription(TMehrSpurmodus AMode, TGetModeDescriptionLevels Level) override {
    if (AMode == 0) return QString();
    QString s;
    // Asks for each requested level separately and joins the parts in the order first, middle,
    // last. The qualified call skips the descriptions of the kinds in between.
    for (TGetModeDescriptionLevel l : {gmdlFirst, gmdlMiddle, gmdlLast})
      if (GmdlIn(Level, l)) s += TCustomSubTrackFadeValuesCommand::GetModeDescription(AMode, GmdlSet(l));
    return s;
  }
  bool InTreeEditor_GetCellText(TInTreeEditorCellText& E) override {
    if (E.NodeData == nullptr) return false;
    E.CellText = FadeMasksCellText(*this, *E.NodeData, E.Column);
    return true;
  }
  bool InTreeEditor_InitEditorLink(TInTreeEditorEditLink* Link, TVirtualTreeNodeData_Command_InTreeEditor* D,
                                   TMouseUpDownEdit*& Edit) override {
    return FadeMasksInitEditorLink(*this, Link, D, Edit);
  }
  void InTreeEditor_MouseUpDownEdit_OnChange(TMouseUpDownEdit* Edit, TVirtualTreeNodeData_Command_InTreeEditor* D) override {
    // The inherited handler runs before the mask handler, so FadeMasksEditChanged sees the command
    // after the general treatment of the change.
    TRowCommand::InTreeEditor_MouseUpDownEdit_OnChange(Edit, D);
    FadeMasksEditChanged(*this, Edit, D);
  }
};

// Adds the tree layout of the mask configurations to the row class; the nodes are described here
// at class level, while their texts and editors come from TMaskRowCommand.
template <class TCmd>
class TMaskRowClassInfo : public TRowClassInfo<TCmd> {
 public:
  using TRowClassInfo<TCmd>::TRowClassInfo;
  int32_t InTreeEditor_NodeCount(int32_t Level, TVirtualNode*) const override { return FadeMasksTreeNodeCount(Level); }
  bool InTreeEditor_SetNodeDataParameters_ForNodeAtLevel(int32_t Level, int32_t NodeNr,
                                                         TVirtualTreeNodeData_Command_InTreeEditor& D,
                                                         TVirtualNode* ParentNode) const override {
    return FadeMasksTreeNodeData(Level, NodeNr, D, ParentNode);
  }
};

// The video offset and the scene parameters: plain value commands, not painted as a colour.
class TPlainKind : public TLumaVISOCustomFadeValuesCommand {
 protected:
  // Protected, so that the type can serve as a base of TRowCommand but cannot be created without a
  // row.
  TPlainKind() = default;
};

// Combines the two templates for a kind: the command answers from the row, the class object
// creates that command and passes the row on.
template <class TKind>
std::unique_ptr<TCommandClassInfo> NewRowClass(const TLumaVISOValueClassRow& R, TCustomCommandClass Parent) {
  return std::make_unique<TRowClassInfo<TRowCommand<TKind>>>(R, Parent);
}

// Owned keeps the class objects alive and Classes lists the same objects as plain pointers.
// Growing or moving Owned does not move the objects themselves, so the pointers hold.
struct TTable {
  std::vector<std::unique_ptr<TCommandClassInfo>> Owned;
  std::vector<TCustomCommandClass> Classes;
  TTable() {
    for (const TLumaVISOValueClassRow& r : Rows()) {
      TCustomCommandClass parent = nullptr;
      // With a ParentID of -1 the loop does not run and parent stays null. For row 17 it finds the
      // class with ID 14 among the earlier ones. Only the colour case below uses the result; a
      // ParentID on a row of another kind would have no effect.
      for (size_t i = 0; i < Classes.size() && r.ParentID >= 0; ++i)
        if (Classes[i]->CommandClass_GUID() == r.ParentID) parent = Classes[i];
      std::unique_ptr<TCommandClassInfo> info;
      switch (r.Kind) {
        case K::Color:
          info = NewRowClass<TLumaVISOCustomFadeColorValueCommand>(
              r, parent ? parent : TLumaVISOCustomFadeColorValueCommand::StaticClass());
          break;
        case K::Position:
          info = NewRowClass<TLumaVISOCustomFadePositionCommand>(r, TLumaVISOCustomFadePositionCommand::StaticClass());
          break;
        case K::Scale:
          // The mask configurations share the kind Scale with other rows but need the tree editor,
          // so they are told apart by ID.
          if (r.ID == devclass::ObjectFadeMasks)
            info = std::make_unique<TMaskRowClassInfo<TMaskRowCommand>>(r, TLumaVISOCustomFadeScaleCommand::StaticClass());
          else
            info = NewRowClass<TLumaVISOCustomFadeScaleCommand>(r, TLumaVISOCustomFadeScaleCommand::StaticClass());
          break;
        case K::Rotation:
          info = NewRowClass<TLumaVISOCustomFadeRotationCommand>(r, TLumaVISOCustomFadeRotationCommand::StaticClass());
          break;
        case K::Base:
          info = NewRowClass<TPlainKind>(r, TLumaVISOCustomFadeValuesCommand::StaticClass());
          break;
      }
      // The plain pointer is taken before the move, which leaves info null.
      Classes.push_back(info.get());
      Owned.push_back(std::move(info));
    }
  }
};

// The constructor calls Rows(), so the rows are complete before the table is. Static objects are
// destroyed in reverse order, which lets the rows outlive the class objects that refer to them.
const TTable& Table() {
  static const TTable table;
  return table;
}

}  // namespace

const std::vector<TCustomCommandClass>& LumaVISOObjectValueClasses() { return Table().Classes; }

const TLumaVISOValueClassRow* LumaVISOValueClassRowOf(TCustomCommandClass AClass) {
  const auto& classes = Table().Classes;
  // Compares identities, not IDs or names. The index found is valid for Rows() too, because the
  // constructor adds exactly one class per row.
  for (size_t i = 0; i < classes.size(); ++i)
    if (classes[i] == AClass) return &Rows()[i];
  return nullptr;
}
