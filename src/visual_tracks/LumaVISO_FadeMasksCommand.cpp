/*
 * Presents the flat value array of the fade-masks command as a two-level tree and writes edits
 * back into it. FadeMasksTreeNodeData turns a node's place in the tree into a first value index
 * and a value count kept in the node data. The text, editor and write-back functions work from
 * that node data, so it must be filled first. Column 0 holds a node's caption, and column k of a
 * group node stands for the group's value k - 1.
 */
#include "visual_tracks/LumaVISO_FadeMasksCommand.h"

#include "core/Globale_Definitionen_Text.h"
#include "ui/QMT_Components.h"
#include "ui/QMT_InTreeEditorLink.h"

#include <QLocale>

#include <cmath>

namespace {

// One slice of a configuration's twelve values. The slices in kGroups follow each other without
// gap or overlap (0-1, 2-3, 4, 5-7, 8-11), and kSummaries must keep the same order because both
// are indexed by the group number.
struct TGroup {
  const char* Caption;
  const char* OneLine;  // "Mask[n]" + this + "(...)"
  int32_t First, Count;
};
constexpr TGroup kGroups[5] = {{"Position", "].Position(", 0, 2},
                               {"Scaling", "].Scaling(", 2, 2},
                               {"Rotation", "].Rotation(", 4, 1},
                               {"MipBias", "].MipBias(", 5, 3},
                               {"BorderColor", "].BorderColor(", 8, 4}};
constexpr const char* kSummaries[5] = {"  Pos(", "  Scaling(", "  Rot(", "  Mip(", "  BC("};

QString Stripped(float V) { return FloatToStrFixed(V, true, 7, true); }

QString OutOfRange(int32_t N) { return QStringLiteral("PAI out of range(") + QString::number(N) + QLatin1Char(')'); }

// The group's values of configuration N as "a, b, c)".
QString Values(const TCustomSubTrackFadeValuesCommand& C, int32_t N, const TGroup& G) {
  QStringList l;
  for (int32_t k = 0; k < G.Count; ++k) l << Stripped(C.GetValue(N * 12 + G.First + k));
  return l.join(QStringLiteral(", ")) + QLatin1Char(')');
}

// Exact float comparison: one differing value marks the whole group as changed.
bool Differs(const TCustomSubTrackFadeValuesCommand& C, int32_t N, const TGroup& G) {
  for (int32_t k = 0; k < G.Count; ++k) {
    const int32_t i = N * 12 + G.First + k;
    if (C.GetValue(i) != C.DefaultValue(i)) return true;
  }
  return false;
}

// A level-1 node of a configuration with valid indexes and a value column of its group.
bool ValueCell(const TVirtualTreeNodeData_Command_InTreeEditor* D, int32_t Column) {
  // The column limit depends on the group: Rotation accepts only column 1, BorderColor columns 1
  // to 4. Column 0 is the caption and is never editable.
  return D != nullptr && D->Level == 1 && D->ParameterArrayIndex >= 0 && D->ParameterIndex >= 0 && Column > 0 &&
         Column <= D->ParameterCount;
}

}  // namespace

int32_t GetMaskConfigValueIndex(int32_t Index) {
  return Index >= 0 && Index < LumaVISOMaskConfigCount ? Index * LumaVISOMaskConfigNumValues : -1;
}

float* GetMaskConfig(TCustomSubTrackFadeValuesCommand* Command, int32_t Index) {
  const int32_t first = GetMaskConfigValueIndex(Index);
  // The cast goes sideways to an interface that the parameter type does not promise, so a null
  // command or one without mask values ends in nullptr.
  auto* masks = dynamic_cast<ILumaVISOFadeMasks*>(Command);
  return masks != nullptr && first >= 0 ? masks->MaskConfigValues() + first : nullptr;
}

int32_t FadeMasksTreeNodeCount(int32_t Level) { return Level == 0 ? LumaVISOMaskConfigCount : Level == 1 ? 5 : 0; }

bool FadeMasksTreeNodeData(int32_t Level, int32_t NodeNr, TVirtualTreeNodeData_Command_InTreeEditor& D,
                           TVirtualNode* ParentNode) {
  // Reset first, so that a node with an unknown level, a bad number or no parent keeps -1 and
  // ValueCell refuses it.
  D.NodeNr = -1;
  D.ParameterArrayIndex = -1;
  D.ParameterIndex = -1;
  D.ParameterCount = 0;
  if (Level == 0) {
    D.NodeNr = NodeNr;
    D.ParameterArrayIndex = NodeNr;
  } else if (Level == 1 && ParentNode != nullptr && NodeNr >= 0 && NodeNr < 5) {
    D.NodeNr = NodeNr;
    D.ParameterArrayIndex = ParentNode->Data.ParameterArrayIndex;
    // For configuration 3 and group 3 (MipBias) this gives 12 * 3 + 5 = 41 with a count of 3, so
    // the node covers values 41 to 43.
    D.ParameterIndex = 12 * D.ParameterArrayIndex + kGroups[NodeNr].First;
    D.ParameterCount = kGroups[NodeNr].Count;
  }
  return true;
}

QString FadeMasksCellText(const TCustomSubTrackFadeValuesCommand& C, const TVirtualTreeNodeData_Command_InTreeEditor& D,
                          int32_t Column) {
  // Answered before the range test, since this level belongs to no configuration.
  if (D.Level == -1) return Column == 0 ? QStringLiteral("Masks") : QString();
  const int32_t n = D.ParameterArrayIndex;
  if (n < 0 || n >= LumaVISOMaskConfigCount) return OutOfRange(n);
  const QString caption = n == 0 ? QStringLiteral("Image") : QStringLiteral("Mask[") + QString::number(n) + QLatin1Char(']');
  if (D.Level == 0) {
    if (Column != 0) return QString();
    QString s = caption;
    // A group is printed in full as soon as one of its values differs; groups at their defaults
    // are left out, so an untouched configuration shows just its caption.
    for (int32_t g = 0; g < 5; ++g)
      if (Differs(C, n, kGroups[g])) s += QString::fromLatin1(kSummaries[g]) + Values(C, n, kGroups[g]);
    return s;
  }
  if (D.Level != 1 || D.NodeNr < 0 || D.NodeNr >= 5) return QString();
  const TGroup& g = kGroups[D.NodeNr];
  // The one-line form writes Mask[0] for configuration 0 too, where the tree caption says Image.
  if (Column == -1)
    return QStringLiteral("Mask[") + QString::number(n) + QString::fromLatin1(g.OneLine) + Values(C, n, g);
  if (Column == 0) return QString::fromLatin1(g.Caption);
  if (Column > g.Count) return QString();
  return FloatToStrFixed(C.GetValue(n * 12 + g.First + Column - 1), true, 7, false);
}

bool FadeMasksInitEditorLink(TCustomSubTrackFadeValuesCommand& C, TInTreeEditorEditLink* EditorLink,
                             TVirtualTreeNodeData_Command_InTreeEditor* D, TMouseUpDownEdit*& Edit) {
  auto* link = dynamic_cast<TQMTCommand_InTreeEditorLink*>(EditorLink);
  if (link == nullptr || D == nullptr || D->Command != &C || !ValueCell(D, link->Column())) return false;
  // FadeMasksEditChanged casts back to this edit type to reach the link, and through it the column
  // and node.
  auto* e = new TQMT_InTreeEditorLink_TMouseUpDownEdit(link);
  e->SetText(FloatToStrFixed(C.GetValue(D->ParameterIndex + link->Column() - 1), false, 7, false));
  Edit = e;
  return true;
}

void FadeMasksEditChanged(TCustomSubTrackFadeValuesCommand& C, TMouseUpDownEdit* Edit,
                          TVirtualTreeNodeData_Command_InTreeEditor* D) {
  auto* e = dynamic_cast<TQMT_InTreeEditorLink_TMouseUpDownEdit*>(Edit);
  TQMTCommand_InTreeEditorLink* link = e != nullptr ? e->GetEditorLink() : nullptr;
  if (link == nullptr || D == nullptr || D->Command != &C || !ValueCell(D, link->Column())) return;
  if (D->ParameterArrayIndex >= LumaVISOMaskConfigCount) {
    Edit->SetText(OutOfRange(D->ParameterArrayIndex));
    return;
  }
  bool ok = false;
  // The C locale makes the decimal sign a point whatever the system language. Empty text fails
  // here; "inf" and "nan" can parse, hence the extra finite test below.
  const float v = QLocale::c().toFloat(Edit->GetText().trimmed(), &ok);
  const int32_t index = D->ParameterIndex + link->Column() - 1;
  if (!ok || !std::isfinite(v)) {
    VisualTracksLog(QStringLiteral("Mask: Fade-parameters: \"") + Edit->GetText() +
                    QStringLiteral("\" is no number; value ") + C.Value_Names(index) + QStringLiteral(" kept"));
    return;
  }
  C.SetValue(index, v);
  if (IInTreeEditorTree* tree = link->Tree()) {
    TVirtualNode* node = link->Node();
    // The parent's caption summarises the values that differ from their defaults, so it can change
    // with this edit.
    if (TVirtualNode* parent = tree->NodeParent(node)) tree->InvalidateNode(parent);
    if (TVirtualNode* next = tree->GetNextSibling(node)) tree->InvalidateNode(next);
  }
}
