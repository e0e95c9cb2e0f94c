/*
 * Builds two forms for the selected point and keeps them in step with its record. The constructor
 * registers each edit and each line-point check box with an accessor that returns a reference into
 * a point, so one table serves both directions. Show loads the form that fits the point's type and
 * hides the other. A user's change reaches the frame through the OnValue callback with the widget
 * as sender, and Apply uses that pointer to find the field to write. Show has to run for a point
 * before Apply does, as the inner point's smooth box is compared on every such call.
 */
#pragma once
// The "Selected line-point" and "Selected inner-point" groups the warp and mask editors share:
// their point records have the same fields. Each field shows the selected point's value and
// writes it back; the frame decides what a write means beyond that (its strip's rules, the
// dirty mark, the save).

#include "multihead/QMT_EditorPointEditing.h"
#include "multihead/QMT_EditorPreviewWindow.h"

#include "ui/QMT_Components.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

#include <functional>
#include <utility>
#include <vector>

// TPoint must have every field named in the accessors below. The widgets' callbacks hold this
// object's address, so it must not be moved or destroyed while they can still fire.
template <class TPoint>
class TQMT_EditorPointGroups {
 public:
  // OnValue gets each change of an edit and each click of a check box (not of RelativeMovement,
  // which writes the relative mode itself). LengthOnlyWhenFixed: a length edit is enabled only
  // while its "Fixed:" box is checked.
  using TPointType = decltype(TPoint::PointType);
  // OnValue must not be empty, as it is called without a test.
  TQMT_EditorPointGroups(QWidget* Parent, TPointType AdditionalType, std::function<void(QObject*)> OnValue,
                         const char* RelativeCaption, bool LengthOnlyWhenFixed)
      : FAdditional(AdditionalType), FOnValue(std::move(OnValue)), FLengthOnlyWhenFixed(LengthOnlyWhenFixed) {
    using P = TPoint;
    LineGroup = new QGroupBox(QStringLiteral("Selected line-point"), Parent);
    LineLayout = new QFormLayout(LineGroup);
    QWidget* g = LineGroup;
    auto* l = LineLayout;
    QLabel* px;
    // The label is kept beside the edit only for the first field of a handle; it is the one Show
    // sets bold.
    std::tie(PositionX, px) = Field(l, g, "Position X:", false, [](P& p) -> float& { return p.DestPosition.x; });
    PositionY = Field(l, g, "Y:", false, [](P& p) -> float& { return p.DestPosition.y; }).first;
    Field(l, g, "Z:", false, [](P& p) -> float& { return p.DestPosition.z; });
    QLabel* cvp = Field(l, g, "PREV-Vector X:", false, [](P& p) -> float& { return p.ControlVectorPrev.x; }).second;
    Field(l, g, "Y:", false, [](P& p) -> float& { return p.ControlVectorPrev.y; });
    Field(l, g, "Z:", false, [](P& p) -> float& { return p.ControlVectorPrev.z; });
    LineFactor = Field(l, g, "Line factor:", false, [](P& p) -> float& { return p.SourceFactor; }).first;
    Flag(l, g, "Smooth:", [](P& p) -> bool& { return p.ControlVectorsRelative; });
    PrevLength = Field(l, g, "Length:", false, [](P& p) -> float& { return p.ControlVectorPrevLength; }).first;
    Flag(l, g, "Linear:", [](P& p) -> bool& { return p.ControlVectorPrevLengthLinear; });
    PrevFixed = Flag(l, g, "Fixed:", [](P& p) -> bool& { return p.ControlVectorPrevLengthFixed; });
    QLabel* cvn = Field(l, g, "NEXT-Vector X:", false, [](P& p) -> float& { return p.ControlVectorNext.x; }).second;
    Field(l, g, "Y:", false, [](P& p) -> float& { return p.ControlVectorNext.y; });
    Field(l, g, "Z:", false, [](P& p) -> float& { return p.ControlVectorNext.z; });
    NextLength = Field(l, g, "Length:", false, [](P& p) -> float& { return p.ControlVectorNextLength; }).first;
    Flag(l, g, "Linear:", [](P& p) -> bool& { return p.ControlVectorNextLengthLinear; });
    NextFixed = Flag(l, g, "Fixed:", [](P& p) -> bool& { return p.ControlVectorNextLengthFixed; });
    Flag(l, g, "Length:", [](P& p) -> bool& { return p.ControlVectorsSameLength; })
        ->setToolTip(QStringLiteral("Same length for both control-vectors"));
    // The same kind number means different fields in the two groups: hkPosition marks the
    // destination position of a line-point but the source position of an inner one.
    FLineLabels = {{px, qmt_pick::hkPosition}, {cvp, qmt_pick::hkCVPrev}, {cvn, qmt_pick::hkCVNext}};

    InnerGroup = new QGroupBox(QStringLiteral("Selected inner-point"), Parent);
    auto* il = new QFormLayout(InnerGroup);
    g = InnerGroup;
    QLabel* src = Field(il, g, "Source-Position X:", true, [](P& p) -> float& { return p.SourcePosition.x; }).second;
    Field(il, g, "Y:", true, [](P& p) -> float& { return p.SourcePosition.y; });
    auto [sz, szl] = Field(il, g, "Z:", true, [](P& p) -> float& { return p.SourcePosition.z; });
    // The source is a flat position: DragAdditionalPoint sets its z to 0. The value is still
    // shown, but cannot be edited here.
    sz->setEnabled(false);
    szl->setEnabled(false);
    QLabel* dst = Field(il, g, "Dest-Position X:", true, [](P& p) -> float& { return p.DestPosition.x; }).second;
    Field(il, g, "Y:", true, [](P& p) -> float& { return p.DestPosition.y; });
    Field(il, g, "Z:", true, [](P& p) -> float& { return p.DestPosition.z; });
    QLabel* lb = Field(il, g, "Left border:", true, [](P& p) -> float& { return p.LeftAncor; }).second;
    QLabel* rb = Field(il, g, "Right border:", true, [](P& p) -> float& { return p.RightAncor; }).second;
    QLabel* ub = Field(il, g, "Upper border:", true, [](P& p) -> float& { return p.TopAncor; }).second;
    QLabel* bb = Field(il, g, "Lower border:", true, [](P& p) -> float& { return p.BottomAncor; }).second;
    FInnerLabels = {{src, qmt_pick::hkPosition},  {dst, qmt_pick::hkDestPosition}, {lb, qmt_pick::hkLeftAncor},
                    {rb, qmt_pick::hkRightAncor}, {ub, qmt_pick::hkTopAncor},       {bb, qmt_pick::hkBottomAncor}};
    // Not made through Flag, because it stands for CalcType, which is not a bool; Show and Apply
    // handle it separately.
    InnerSmooth = new QCheckBox(g);
    QObject::connect(InnerSmooth, &QCheckBox::clicked, InnerSmooth, [this] { FOnValue(InnerSmooth); });
    il->addRow(QStringLiteral("Smooth:"), InnerSmooth);
    RelativeMovement = new QCheckBox(QLatin1String(RelativeCaption), g);
    RelativeMovement->setToolTip(QStringLiteral(
        "If Soure-Position is moved, all other positions are moved relative (Hold down SHIFT to use this)..."));
    il->addRow(QStringLiteral("Relative-mode:"), RelativeMovement);
    // Both groups stay hidden until Show gets a selected point.
    LineGroup->hide();
    InnerGroup->hide();
  }

  // Visibility, values and the emphasis of the edited handle's label; a focused edit keeps its
  // text.
  void Show(TPoint* Sel, int32_t EditedKind) {
    // False without a selection too, so at most one of the groups becomes visible below.
    const bool inner = Sel && Sel->PointType == FAdditional;
    auto emphasise = [EditedKind](const std::vector<std::pair<QLabel*, int32_t>>& Labels) {
      // A handle kind the group has no field for leaves the emphasis as it is.
      bool known = false;
      // For a line-point the known kinds are 0, 1 and 2; an EditedKind of 3 (hkDestPosition)
      // therefore returns early and leaves the bold label alone.
      for (const auto& [l, kind] : Labels) known = known || kind == EditedKind;
      if (!known) return;
      for (const auto& [l, kind] : Labels) SetBold(l, kind == EditedKind);
    };
    if (!Sel) {
      // With no selection the labels of both groups are cleared, so no old emphasis shows up when
      // a group reappears.
      for (const auto& [l, kind] : FLineLabels) SetBold(l, false);
      for (const auto& [l, kind] : FInnerLabels) SetBold(l, false);
    } else {
      emphasise(inner ? FInnerLabels : FLineLabels);
    }
    LineGroup->setVisible(Sel && !inner);
    InnerGroup->setVisible(inner);
    // The accessors below dereference Sel; the hidden widgets just keep their last values.
    if (!Sel) return;
    // Only the visible group's edits are loaded. Skipping the focused one matters while typing:
    // "1.5" would otherwise turn into "1.500000" under the cursor.
    for (const TField& f : FFields)
      if (f.Inner == inner && !f.Edit->hasFocus()) f.Edit->SetText(QMT_EditorFixed(f.Value(*Sel)));
    if (inner) {
      InnerSmooth->setChecked(int(Sel->CalcType) == 1);
    } else {
      for (const TFlag& f : FFlags) f.Box->setChecked(f.Value(*Sel));
      // The enabled state follows the record only here, so after a click on "Fixed:" another Show
      // is needed to update the length edit. Without the option these edits are left as they are.
      if (FLengthOnlyWhenFixed) {
        PrevLength->setEnabled(Sel->ControlVectorPrevLengthFixed);
        NextLength->setEnabled(Sel->ControlVectorNextLengthFixed);
      }
    }
  }

  // Writes Sender's field of Sel (V for an edit); in an inner point a "Smooth:" box that
  // disagrees with it too. True when something was written.
  bool Apply(QObject* Sender, TPoint& Sel, float V) {
    const bool inner = Sel.PointType == FAdditional;
    bool changed = false;
    // The sender alone identifies the edit; the test of Inner ignores one that belongs to the
    // other group. V is not used when the sender is a check box.
    for (const TField& f : FFields)
      if (f.Edit == Sender && f.Inner == inner) {
        f.Value(Sel) = V;
        changed = true;
      }
    if (inner) {
      // Runs whoever the sender is, so the box must still hold this point's state from Show; a
      // state left from another point would be written along with an unrelated edit. The
      // comparison keeps agreement from counting as a change.
      const auto want = decltype(Sel.CalcType)(InnerSmooth->isChecked() ? 1 : 0);
      if (Sel.CalcType != want) {
        Sel.CalcType = want;
        changed = true;
      }
    } else {
      for (const TFlag& f : FFlags)
        if (f.Box == Sender) {
          // The click has already toggled the box, so its present state is the new value.
          f.Value(Sel) = f.Box->isChecked();
          changed = true;
        }
    }
    return changed;
  }

  // The widgets belong to their Qt parents and are not deleted here; the pointers are valid only
  // as long as Parent keeps them.
  QGroupBox *LineGroup = nullptr, *InnerGroup = nullptr;
  QFormLayout* LineLayout = nullptr;
  TMouseUpDownEdit *PositionX = nullptr, *PositionY = nullptr, *LineFactor = nullptr, *PrevLength = nullptr,
                   *NextLength = nullptr;
  QCheckBox *PrevFixed = nullptr, *NextFixed = nullptr, *InnerSmooth = nullptr, *RelativeMovement = nullptr;

 private:
  // Inner tells which group the edit sits in, since both groups have edits for the same
  // DestPosition fields.
  struct TField {
    TMouseUpDownEdit* Edit;
    bool Inner;
    std::function<float&(TPoint&)> Value;
  };
  // Holds line-point check boxes only.
  struct TFlag {
    QCheckBox* Box;
    std::function<bool&(TPoint&)> Value;
  };
  static void SetBold(QLabel* L, bool Bold) {
    QFont f = L->font();
    // Leaves the label untouched when nothing changes, as Show may set the same emphasis again and
    // again.
    if (f.bold() == Bold) return;
    f.setBold(Bold);
    L->setFont(f);
  }
  std::pair<TMouseUpDownEdit*, QLabel*> Field(QFormLayout* L, QWidget* Parent, const char* Caption, bool Inner,
                                               std::function<float&(TPoint&)> Value) {
    auto* e = new TMouseUpDownEdit(Parent);
    e->StepsPixel = 10;
    // Passes on the edit itself, the pointer that Apply compares with its table.
    e->OnChange = [this, e](QObject*) { FOnValue(e); };
    auto* label = new QLabel(QLatin1String(Caption), Parent);
    L->addRow(label, e);
    FFields.push_back({e, Inner, std::move(Value)});
    return {e, label};
  }
  QCheckBox* Flag(QFormLayout* L, QWidget* Parent, const char* Caption, std::function<bool&(TPoint&)> Value) {
    auto* c = new QCheckBox(Parent);
    // Uses clicked, which Qt emits for the user's action but not for setChecked; loading a point
    // in Show therefore does not come back as an edit.
    QObject::connect(c, &QCheckBox::clicked, c, [this, c] { FOnValue(c); });
    L->addRow(QLatin1String(Caption), c);
    FFlags.push_back({c, std::move(Value)});
    return c;
  }

  TPointType FAdditional;
  std::function<void(QObject*)> FOnValue;
  bool FLengthOnlyWhenFixed;
  std::vector<TField> FFields;
  std::vector<TFlag> FFlags;
  std::vector<std::pair<QLabel*, int32_t>> FLineLabels, FInnerLabels;
};
