#include "visual_tracks/LumaVISO_ObjectValueCommands.h"

#include <memory>

namespace {

constexpr float L = LumaVISOValueLimit;

const std::vector<TLumaVISOValueClassRow>& Rows() {
  static const std::vector<TLumaVISOValueClassRow> rows = {
      {"TLumaVISOObjectFadeColorRGBCommand", 14, "Object: Color", 2, {"Red", "Green", "Blue"}, {0, 0, 0}, 0, 1},
      {"TLumaVISOObjectFadeColorACommand", 17, "Object: Alpha", 2, {"Alpha"}, {0}, 0, 1},
      {"TLumaVISOObjectFadeParametersCommand", 72, "Object: Fade-parameters", 2,
       {"DiffuseColor.r", "DiffuseColor.g", "DiffuseColor.b", "DiffuseColor.a", "EmissiveColor.r", "EmissiveColor.g",
        "EmissiveColor.b", "EmissiveColor.a", "SpecularColor.r", "SpecularColor.g", "SpecularColor.b",
        "SpecularColor.a", "SpecularPower", "AlphaRefValue", "Centerpoint.x", "Centerpoint.y", "Centerpoint.z",
        "Autoscroller_Speed", "Autoscroller_Offset", "Autoscroller_Repeats", "Autoscroller_Limit_Lo",
        "Autoscroller_Limit_Hi"},
       {1, 1, 1, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
       -L, L, amNone},
      {"TLumaVISOObjectFadePositionCommand", 18, "Object: Position", 2, {"X", "Y", "Z"}, {0, 0, 0}, -L, L},
      {"TLumaVISOObjectFadeRotationCommand", 21, "Object: Rotation", 2, {"X", "Y", "Z"}, {0, 0, 0}, -36000, 36000},
      {"TLumaVISOObjectFadeScaleCommand", 24, "Object: Scaling", 2, {"X", "Y", "Z"}, {1, 1, 1}, -L, L},
      {"TLumaVISOMaskCoordsFadePositionCommand", 31, "Mask: Position", 3, {"X", "Y"}, {0, 0}, -L, L},
      {"TLumaVISOMaskCoordsFadeScaleCommand", 33, "Mask: Scaling", 3, {"X", "Y"}, {1, 1}, -L, L},
      {"TLumaVISOMaskCoordsFadeRotationCommand", 35, "Mask: Rotation", 3, {"X"}, {0}, -36000, 36000},
      {"TLumaVISOModifierFadePositionCommand", 38, "Modifier: Image-Position", 4, {"X", "Y"}, {0, 0}, -L, L},
      {"TLumaVISOModifierFadeScaleCommand", 41, "Modifier: Image-scaling", 4, {"X", "Y"}, {1, 1}, -L, L},
      {"TLumaVISOModifierFadeRotationCommand", 44, "Modifier: Image-rotation", 4, {"X"}, {0}, -36000, 36000},
      {"TLumaVISOModifierFadeEffectFactorCommand", 43, "Modifier: Effect-factor", 4, {"EffectFactor"}, {0}, -L, L},
      {"TLumaVISOModifierFadeEffectOffsetCommand", 40, "Modifier: Effect-offset", 4, {"EffectOffset"}, {0}, -L, L},
      {"TLumaVISOstreamingMEDIAVideoOffsetCommand", 100, "streamingMEDIA: Video-offset", 8, {"Video offset time"},
       {0}, -36000000, 36000000},
      {"TLumaVISOObjectRenderTargetClearColorRGBCommand", 180, "Rendertarget: Clear-color RGB", 9,
       {"Red", "Green", "Blue"}, {0, 0, 0}, 0, 1},
      {"TLumaVISOObjectRenderTargetClearColorACommand", 181, "Rendertarget: Clear-color Alpha", 9,
       {"Clear-color Alpha"}, {0}, 0, 1},
      {"TLumaVISOObjectRenderTargetMotionBlurFactorCommand", 182, "Rendertarget: Motion-blur factor", 9,
       {"Motion-blur factor"}, {0}, 0, 1},
  };
  return rows;
}

// The class object of a table row over the command type of its kind.
template <class TCmd>
class TRowClassInfo : public TLumaVISOClassInfoOf<TCmd> {
 public:
  TRowClassInfo(const TLumaVISOValueClassRow& ARow, TCustomCommandClass AParent)
      : TLumaVISOClassInfoOf<TCmd>(QString::fromLatin1(ARow.ClassName), AParent, ARow.ID,
                                   QString::fromLatin1(ARow.CommandName)),
        Row(ARow) {}
  int32_t BelongsToSubtrackTheme_ID(int32_t GroupMode) const override { return GroupMode == 1 ? Row.Theme : 0; }
  const TLumaVISOValueClassRow& Row;

 protected:
  // The row goes with the instance before its values are sized by it.
  TCustomSubTrackFadeValuesCommand* NewFadeInstance() const override {
    auto* c = new TCmd();
    c->FRow = &Row;
    return c;
  }
};

// A kind's command answering from the row of its class; other indexes as the kind does.
template <class TKind>
class TRowCommand : public TKind {
 public:
  int32_t Num_Values() const override { return static_cast<int32_t>(RowOf().Names.size()); }
  QString Value_Names(int32_t Index) const override {
    const auto& r = RowOf();
    return (Index >= 0 && Index < int32_t(r.Names.size())) ? QString::fromLatin1(r.Names[size_t(Index)])
                                                          : TKind::Value_Names(Index);
  }
  float DefaultValue(int32_t Index) const override {
    const auto& r = RowOf();
    return (Index >= 0 && Index < int32_t(r.Defaults.size())) ? r.Defaults[size_t(Index)] : 0.0f;
  }
  float MinValue(int32_t) const override { return RowOf().Min; }
  float MaxValue(int32_t) const override { return RowOf().Max; }
  TAnfasserMode AnfasserMode() const override { return RowOf().Handles; }
  // The fade parameters always fade linearly.
  void SetInterpolation(int32_t Index) override {
    TKind::SetInterpolation(RowOf().ID == 72 ? 0 : Index);
  }

  const TLumaVISOValueClassRow* FRow = nullptr;

 protected:
  const TLumaVISOValueClassRow& RowOf() const { return *FRow; }
};

// The video offset: a plain value command, not painted as a colour.
class TVideoOffsetKind : public TLumaVISOCustomFadeValuesCommand {
 protected:
  TVideoOffsetKind() = default;
};

struct TTable {
  std::vector<std::unique_ptr<TCommandClassInfo>> Owned;
  std::vector<TCustomCommandClass> Classes;
  TTable() {
    for (const TLumaVISOValueClassRow& r : Rows()) {
      TCustomCommandClass parent;
      std::unique_ptr<TCommandClassInfo> info;
      const QString name = QString::fromLatin1(r.ClassName);
      if (r.ID == 17) {  // the alpha class derives from the colour class
        parent = Classes.front();
        info = std::make_unique<TRowClassInfo<TRowCommand<TLumaVISOCustomFadeColorValueCommand>>>(r, parent);
      } else if (r.ID == 100) {
        info = std::make_unique<TRowClassInfo<TRowCommand<TVideoOffsetKind>>>(
            r, TLumaVISOCustomFadeValuesCommand::StaticClass());
      } else if (name.contains(QStringLiteral("Color")) || name.contains(QStringLiteral("MotionBlur"))) {
        info = std::make_unique<TRowClassInfo<TRowCommand<TLumaVISOCustomFadeColorValueCommand>>>(
            r, TLumaVISOCustomFadeColorValueCommand::StaticClass());
      } else if (name.contains(QStringLiteral("Rotation"))) {
        info = std::make_unique<TRowClassInfo<TRowCommand<TLumaVISOCustomFadeRotationCommand>>>(
            r, TLumaVISOCustomFadeRotationCommand::StaticClass());
      } else if (name.contains(QStringLiteral("Position")) || name.contains(QStringLiteral("Offset"))) {
        info = std::make_unique<TRowClassInfo<TRowCommand<TLumaVISOCustomFadePositionCommand>>>(
            r, TLumaVISOCustomFadePositionCommand::StaticClass());
      } else {
        info = std::make_unique<TRowClassInfo<TRowCommand<TLumaVISOCustomFadeScaleCommand>>>(
            r, TLumaVISOCustomFadeScaleCommand::StaticClass());
      }
      Classes.push_back(info.get());
      Owned.push_back(std::move(info));
    }
  }
};

const TTable& Table() {
  static const TTable table;
  return table;
}

}  // namespace

const std::vector<TCustomCommandClass>& LumaVISOObjectValueClasses() { return Table().Classes; }

const TLumaVISOValueClassRow* LumaVISOValueClassRowOf(TCustomCommandClass AClass) {
  const auto& classes = Table().Classes;
  for (size_t i = 0; i < classes.size(); ++i)
    if (classes[i] == AClass) return &Rows()[i];
  return nullptr;
}
