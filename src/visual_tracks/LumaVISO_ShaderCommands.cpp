/*
 * Implements the commands that fade shader variables: one holds every variable with four values
 * each and is edited in a tree, the other fades the four components of the one variable its
 * channel is assigned to. Both look up the load-object command they refer to and take shader file
 * and technique from it. The tree reads types and descriptions from one shared table, which
 * LoadShaderVarDescriptionsOfReferencedObject has to refill when another object is to be shown.
 * The single-value command keeps its own cached description instead. Edits in the tree arrive
 * through the editor link, are written with SetValue and then invalidate the neighbouring nodes
 * that show the same value.
 */
#include "visual_tracks/LumaVISO_ShaderCommands.h"

#include "core/Datei_SectionItem.h"
#include "project/CommandList_Manager_Store.h"
#include "project/CommandList_Manager_StoreAccess.h"
#include "render/shaders/QMT_D3D12_Shader_Manager.h"
#include "render/shaders/QMT_D3D12_Shader_Parser.h"
#include "ui/QMT_InTreeEditorLink.h"
#include "visual_tracks/LumaVISO_LoadObjectCommand.h"

#include <QLocale>
#include <QPainter>
#include <QPalette>
#include <QApplication>

#include <algorithm>
#include <cmath>

namespace {

// One class type for both sorts of command, told apart by two flags: the single-value classes use
// channels and have no tree, the all-values class has a tree and no channels.
class TShaderClassInfo : public TLumaVISOCustomFadeValuesCommandClassInfo {
 public:
  TShaderClassInfo(QString AName, TCustomCommandClass AParent, int32_t AID, QString ACommandName, bool AChannels,
                   bool ATree)
      : TLumaVISOCustomFadeValuesCommandClassInfo(std::move(AName), AParent, AID, std::move(ACommandName)),
        FChannels(AChannels),
        FTree(ATree) {}
  int32_t BelongsToSubtrackTheme_ID(int32_t GroupMode) const override { return GroupMode == 1 ? 10 : 0; }
  bool UsesChannels() const override { return FChannels; }
  int32_t Num_Channels_MAX() const override { return FChannels ? 20 : 0; }
  // Classes with channels all name the common base class here, so they count as compatible with
  // one another; a class without channels names itself.
  TCustomCommandClass CompatibleParamsCommandClass() const override {
    return FChannels ? TLumaVISOCustomShaderFadeValueCommand::StaticClass() : this;
  }
  int32_t InTreeEditor_NodeCount(int32_t Level, TVirtualNode* /*BaseNode*/) const override {
    if (!FTree) return 0;
    // Level 0 has one node per shader variable, whether the technique describes it or not; deeper
    // levels than 1 have no nodes.
    if (Level == 0) return LumaVISONumShaderVariables;
    if (Level != 1 || FLastVariable < 0) return 0;
    // The tree asks for a node's children right after laying out that node.
    const TQMT_ShaderVarDescr& d = LumaVISOShaderVarDescriptions().SVDescr(static_cast<TQMT_ShaderVarID>(FLastVariable));
    // A variable without a name in the shared table cannot be expanded. A described one gets a
    // child with its values, and a colour a second child for the swatch.
    if (d.Name.isEmpty()) return 0;
    return d.VarType == svtColor ? 2 : 1;
  }
  bool InTreeEditor_SetNodeDataParameters_ForNodeAtLevel(int32_t Level, int32_t NodeNr,
                                                         TVirtualTreeNodeData_Command_InTreeEditor& NodeData,
                                                         TVirtualNode* /*ParentNode*/) const override {
    if (!FTree) return false;
    if (Level == 0) {
      // Remembered for the children: neither the call for their number nor the one for their data
      // uses the parent node, so both take the variable from here.
      FLastVariable = NodeNr;
      NodeData.ParameterArrayIndex = NodeNr;
      NodeData.ParameterIndex = NodeNr;
      NodeData.ParameterCount = 4;
      return true;
    }
    // The child carries its parent's variable number, which the paint and edit methods later read
    // from the node itself, independent of FLastVariable.
    NodeData.ParameterArrayIndex = FLastVariable;
    NodeData.ParameterIndex = FLastVariable;
    // Child 0 shows the four components in four columns, child 1 is the swatch in a single one.
    NodeData.ParameterCount = NodeNr == 0 ? 4 : 1;
    return true;
  }

 private:
  bool FChannels;
  bool FTree;
  // Mutable because the tree methods are const. It belongs to the one static class object and so
  // is shared by the commands of the class; -1 means that no variable has been laid out yet.
  mutable int32_t FLastVariable = -1;
};

template <class TCmd>
class TShaderClassInfoOf : public TFadeValuesCommandClassInfoOf<TCmd, TShaderClassInfo> {
 public:
  using TFadeValuesCommandClassInfoOf<TCmd, TShaderClassInfo>::TFadeValuesCommandClassInfoOf;
};

// QString::number writes a decimal point regardless of the user's locale, so the text can be read
// back with QLocale::c() in the edit handler; 0.5 becomes "0.5000000".
QString Fixed7(double V) { return QString::number(V, 'f', 7); }

// Joins the requested parts in the order first, middle, last. The base texts come in ready made,
// one per level, so that Own can stand before the first one and the stretch line behind the middle
// one. Mode 0 gives an empty text.
QString ModeParts(TCustomSubTrackFadeValuesCommand* C, TMehrSpurmodus AMode, TGetModeDescriptionLevels Level,
                  const QString& Own, const QString& BaseFirst, const QString& BaseMiddle, const QString& BaseLast) {
  (void)C;
  if (AMode == 0) return QString();
  QString s;
  if (GmdlIn(Level, gmdlFirst)) s += Own + BaseFirst;
  if (GmdlIn(Level, gmdlMiddle)) {
    s += BaseMiddle;
    if (C->GetStretchToNext()) s += QStringLiteral("\r\nStretch to next: ON");
  }
  if (GmdlIn(Level, gmdlLast)) s += BaseLast;
  return s;
}

// Returns null both for a null command and for a search that finds nothing, so callers need just
// one test.
TLumaVISOObjectLoadObjectCommand* ReferenceOf(TLumaVISOCustomFadeValuesCommand* C) {
  TLumaVISOObjectLoadObjectCommand* b = nullptr;
  if (C && C->FindReferenceLoadObjectCommand(b, -1, false, false, 0, 0)) return b;
  return nullptr;
}

// The qualified call bypasses the virtual override. A virtual call would end up in the
// GetModeDescription that is asking and recurse without end.
QString BasePart(TCustomSubTrackFadeValuesCommand* C, TMehrSpurmodus AMode, TGetModeDescriptionLevel L) {
  return C->TCustomSubTrackFadeValuesCommand::GetModeDescription(AMode, GmdlSet(L));
}

bool ReadVariables(const QString& File, const QString& Technique, TQMT_ShaderVarDescriptionsOfTechnique& Dest) {
  return ReadShaderTechniqueVariablesOfFile(File, Technique, Dest);
}

// With a shader manager in the process the presets are parsed through it. Without one the file is
// opened here, and its defines have to be read before the presets, whose parser takes them as
// input. False means that the file could not be opened or the presets not parsed.
bool ReadPresets(const QString& File, const QString& Technique, TQMT_ShaderTechniqueParameterPresetList& Dest) {
  if (ProcessShaderManager()) return ParseShaderTechniquePresets(File, Technique, Dest);
  QStringList lines, errors;
  if (!OpenD3D12Shader(File, lines, false, false)) return false;
  TShaderDefineList defines;
  ReadShaderDefinesOfLines(lines, File, defines, errors);
  return ParseShaderTechniquePresetsOfLines(lines, defines, Technique, Dest);
}

}  // namespace

// ---- fade all values ----------------------------------------------------------------------------

TCustomCommandClass TLumaVISOShaderFadeAllValuesCommand::StaticClass() {
  // The address of this static object is the identity of the class, so it must be created only
  // once. The flags say no channels, but a tree.
  static const TShaderClassInfoOf<TLumaVISOShaderFadeAllValuesCommand> info(
      QStringLiteral("TLumaVISOShaderFadeAllValuesCommand"), TLumaVISOCustomFadeScaleCommand::StaticClass(), 121,
      QStringLiteral("Shader: Fade parameters"), false, true);
  return &info;
}

// Index counts single values, not variables: "SV[5]" is the second component of variable 1, since
// 5 = 4 * 1 + 1. The tree's "SV[...]" texts, in contrast, carry the variable number.
QString TLumaVISOShaderFadeAllValuesCommand::Value_Names(int32_t Index) const {
  return QStringLiteral("SV[") + QString::number(Index) + QLatin1Char(']');
}

void TLumaVISOShaderFadeAllValuesCommand::LoadData(TSectionItemDatei& Datei, const QString& Section) {
  // Has to come first, because the old keys below use the values loaded here as their fallback.
  TLumaVISOCustomFadeScaleCommand::LoadData(Datei, Section);
  // Older files keep values 10 to 19 under "fShaderVarB" and 20 to 29 under "iShaderVar", each
  // counted from 0: "fShaderVarB[3]" goes to value 13 and "iShaderVar[3]" to value 23. A missing
  // key leaves the value unchanged.
  if (Datei.Version_Merker < 5.001) {
    for (int32_t k = 0; k < 10; ++k) {
      const QString b = QStringLiteral("fShaderVarB[") + QString::number(k) + QLatin1Char(']');
      SetValue(10 + k, static_cast<float>(Datei.ReadFloat(Section, b, GetValue(10 + k))));
      const QString i = QStringLiteral("iShaderVar[") + QString::number(k) + QLatin1Char(']');
      SetValue(20 + k, static_cast<float>(Datei.ReadFloat(Section, i, GetValue(20 + k))));
    }
  }
}

// Variable N occupies the values 4 * N to 4 * N + 3, so variable 5 is read from 20 to 23. An N
// outside the range gives a default value instead of reading past the end.
TQMT_Value4 TLumaVISOShaderFadeAllValuesCommand::GetShaderVariable(int32_t N) const {
  if (N < 0 || N >= LumaVISONumShaderVariables) return TQMT_Value4();
  return TQMT_Value4(GetValue(4 * N), GetValue(4 * N + 1), GetValue(4 * N + 2), GetValue(4 * N + 3));
}

// Writes through SetValue, component by component, in the same layout as GetShaderVariable; an N
// outside the range changes nothing.
void TLumaVISOShaderFadeAllValuesCommand::SetShaderVariable(int32_t N, const TQMT_Value4& V) {
  if (N < 0 || N >= LumaVISONumShaderVariables) return;
  for (int32_t k = 0; k < 4; ++k) SetValue(4 * N + k, V.f[k]);
}

QString TLumaVISOShaderFadeAllValuesCommand::GetModeDescription(TMehrSpurmodus AMode, TGetModeDescriptionLevels Level) {
  QString own;
  // Technique and file are put in front of the first part only when a load-object command is
  // found; otherwise the text is the inherited one.
  if (const TLumaVISOObjectLoadObjectCommand* b = ReferenceOf(this))
    own = QStringLiteral(" ") + b->ShaderTechniqueToUse() + QStringLiteral(" (") + b->ShaderFile() +
          QStringLiteral(")\r\n");
  return ModeParts(this, AMode, Level, own, BasePart(this, AMode, gmdlFirst), BasePart(this, AMode, gmdlMiddle),
                   BasePart(this, AMode, gmdlLast));
}

QString TLumaVISOShaderFadeAllValuesCommand::VariableNodeText(int32_t N) const {
  const TQMT_ShaderVarDescr& d = LumaVISOShaderVarDescriptions().SVDescr(static_cast<TQMT_ShaderVarID>(N));
  QString t = QStringLiteral("[") + QString::number(N) + QStringLiteral("]  ");
  if (!d.Description.isEmpty()) t += QStringLiteral("  ") + d.Description;
  const TQMT_Value4 v = GetShaderVariable(N);
  // Only a variable that differs from the default value is marked with "! " and shows its value,
  // so the variables in use stand out in the closed tree.
  if (!Value4_Equal(v, TQMT_Value4()))
    t = QStringLiteral("! ") + t + QStringLiteral("  (") +
        Value4ToString(v, false, true, true, d.VarType, false, svctAdd) + QStringLiteral(")");
  return t;
}

bool TLumaVISOShaderFadeAllValuesCommand::InTreeEditor_GetCellText(TInTreeEditorCellText& E) {
  const TVirtualTreeNodeData_Command_InTreeEditor* n = E.NodeData;
  if (!n) return false;
  // The root is answered before ParameterArrayIndex is used, as it stands for no variable.
  if (n->Level == -1) {
    E.CellText = E.Column == 0 ? QStringLiteral("Shader variables") : QString();
    return true;
  }
  const int32_t v = n->ParameterArrayIndex;
  const TQMT_ShaderVarDescr& d = LumaVISOShaderVarDescriptions().SVDescr(static_cast<TQMT_ShaderVarID>(v));
  if (n->Level == 0) {
    E.CellText = E.Column == 0 ? VariableNodeText(v) : QString();
    return true;
  }
  // Column -1 asks for no particular cell and gets one text with number, description and the whole
  // value.
  if (E.Column == -1) {
    E.CellText = QStringLiteral("SV[") + QString::number(v) + QLatin1Char(']');
    if (!d.Description.isEmpty()) E.CellText += QStringLiteral("  ") + d.Description;
    E.CellText += QStringLiteral("  (") +
                  Value4ToString(GetShaderVariable(v), false, true, true, d.VarType, false, svctAdd) +
                  QStringLiteral(")");
    return true;
  }
  if (n->NodeNr == 1) {
    // The swatch is painted over this placeholder.
    E.CellText = E.Column == 0 ? QStringLiteral(" 000:00:00.000 000:00:00.000 000:00:00.000 ") : QString();
    return true;
  }
  // Columns 0 to 3 are the four components; further columns stay empty.
  E.CellText = E.Column >= 0 && E.Column < 4 ? Fixed7(GetShaderVariable(v).f[E.Column]) : QString();
  return true;
}

QColor TLumaVISOShaderFadeAllValuesCommand::SwatchColor(int32_t N) const {
  const TQMT_Value4 v = GetShaderVariable(N);
  // NaN is replaced first, because clamp would let it through and its conversion to int is
  // undefined. Values beyond the range are cut, so 1.5 gives 255, and fractions are dropped: 0.5
  // gives 127. The alpha component is not shown.
  auto c = [](float F) { return static_cast<int>(std::clamp(std::isnan(F) ? 0.0f : F, 0.0f, 1.0f) * 255.0f); };
  return QColor(c(v.f[0]), c(v.f[1]), c(v.f[2]));
}

namespace {

// A node in column 0 of a colour variable, whose content moves right for the swatch.
bool ShiftedForSwatch(TVirtualNode* Node, int32_t Column) {
  // The paint methods before and after the cell both decide with this test. It must give the same
  // answer in both, or the painter's save and restore would no longer pair up.
  if (!Node || Column != 0) return false;
  const TVirtualTreeNodeData_Command_InTreeEditor& n = Node->Data;
  if (n.Level < 0 || n.Level > 1 || n.ParameterArrayIndex < 0 || n.ParameterArrayIndex >= LumaVISONumShaderVariables)
    return false;
  return LumaVISOShaderVarDescriptions().SVDescr(static_cast<TQMT_ShaderVarID>(n.ParameterArrayIndex)).VarType == svtColor;
}

}  // namespace

void TLumaVISOShaderFadeAllValuesCommand::InTreeEditor_BeforeCellPaint(QPainter* Canvas, TVirtualNode* Node,
                                                                       int32_t Column, TRect& CellRect) {
  if (!Canvas || !ShiftedForSwatch(Node, Column)) return;
  // Restored in InTreeEditor_AfterCellPaint; the cell's own painting stays inside the cell.
  Canvas->save();
  // The clip is set before the shift and so stays at the real cell borders; text moved to the
  // right is cut off there instead of running into the next column.
  Canvas->setClipRect(QRect(CellRect.Left, CellRect.Top, CellRect.Right - CellRect.Left, CellRect.Bottom - CellRect.Top),
                      Qt::IntersectClip);
  // Makes room for a square as high as the row plus a gap of 4: a row of 20 pixels moves its
  // content by 24.
  Canvas->translate(CellRect.Bottom - CellRect.Top + 4, 0);
}

void TLumaVISOShaderFadeAllValuesCommand::InTreeEditor_AfterCellPaint(QPainter* Canvas, TVirtualNode* Node,
                                                                      int32_t Column, const TRect& CellRect) {
  if (!Canvas || !ShiftedForSwatch(Node, Column)) return;
  // Has to precede the early return below: the row with the numbers is shifted too and needs its
  // restore although it gets no swatch. It also puts the swatch rectangles back into unshifted
  // coordinates.
  Canvas->restore();
  const TVirtualTreeNodeData_Command_InTreeEditor& n = Node->Data;
  // Height of the cell and side of the square; h + 4 is the shift made before painting, so the
  // child's swatch begins where its placeholder text does.
  const int32_t h = CellRect.Bottom - CellRect.Top;
  QRectF r;
  if (n.Level == 0) {
    // The square in front of the node's text.
    r = QRectF(CellRect.Left, CellRect.Top, h, h).adjusted(1.5, 1.5, -1.5, -1.5);
  } else if (n.NodeNr == 1) {
    // Covers the child's placeholder text.
    r = QRectF(CellRect.Left + h + 4, CellRect.Top, std::max(0, CellRect.Right - CellRect.Left - h - 4), h)
            .adjusted(1.5, 1.5, -1.5, -1.5);
  } else {
    return;
  }
  // A second pair of save and restore keeps pen, brush and antialiasing from reaching the cells
  // painted next.
  Canvas->save();
  Canvas->setRenderHint(QPainter::Antialiasing);
  Canvas->setPen(QApplication::palette().color(QPalette::Dark));
  Canvas->setBrush(SwatchColor(n.ParameterArrayIndex));
  Canvas->drawRoundedRect(r, 8, 8);
  Canvas->restore();
}

// Returns a reference to the stored function, so a caller can replace how the dialog is run; by
// default it is simply executed.
std::function<void(TQMT_InTreeEditorLink_TColorDialog*)>& TLumaVISOShaderFadeAllValuesCommand::ExecuteColorDialog() {
  static std::function<void(TQMT_InTreeEditorLink_TColorDialog*)> run = [](TQMT_InTreeEditorLink_TColorDialog* D) {
    D->Execute();
  };
  return run;
}

bool TLumaVISOShaderFadeAllValuesCommand::InTreeEditor_InitEditorLink(TInTreeEditorEditLink* EditorLink,
                                                                      TVirtualTreeNodeData_Command_InTreeEditor* D,
                                                                      TMouseUpDownEdit*& Edit) {
  auto* link = dynamic_cast<TQMTCommand_InTreeEditorLink*>(EditorLink);
  // Only child nodes of this very command can be edited, and the variable number is checked before
  // it is used as an index. False means that no cell editor opens.
  if (!link || !D || D->Command != this || D->Level != 1 || D->ParameterArrayIndex < 0 ||
      D->ParameterArrayIndex >= LumaVISONumShaderVariables)
    return false;
  const int32_t v = D->ParameterArrayIndex;
  const TQMT_Value4 value = GetShaderVariable(v);
  if (D->NodeNr == 0) {
    // The column selects the component, so only 0 to 3 have something to edit.
    if (link->Column() < 0 || link->Column() > 3) return false;
    auto* e = new TQMT_InTreeEditorLink_TMouseUpDownEdit(link);
    e->SetText(Fixed7(value.f[link->Column()]));
    Edit = e;
    return true;
  }
  if (D->NodeNr == 1 && link->Column() == 0) {
    // The dialog is the editor: it runs here and leaves no cell editor behind.
    auto* dialog = new TQMT_InTreeEditorLink_TColorDialog(link, {value.f[0], value.f[1], value.f[2], value.f[3]});
    ExecuteColorDialog()(dialog);
  }
  return false;
}

void TLumaVISOShaderFadeAllValuesCommand::InTreeEditor_MouseUpDownEdit_OnChange(
    TMouseUpDownEdit* Edit, TVirtualTreeNodeData_Command_InTreeEditor* D) {
  auto* e = dynamic_cast<TQMT_InTreeEditorLink_TMouseUpDownEdit*>(Edit);
  TQMTCommand_InTreeEditorLink* link = e ? e->GetEditorLink() : nullptr;
  // Repeats the tests of InTreeEditor_InitEditorLink and accepts only the row with the numbers,
  // since the column is used as component index below.
  if (!link || !D || D->Command != this || D->Level != 1 || D->NodeNr != 0 || link->Column() < 0 ||
      link->Column() > 3 || D->ParameterArrayIndex < 0 || D->ParameterArrayIndex >= LumaVISONumShaderVariables)
    return;
  bool ok = false;
  const float f = QLocale::c().toFloat(Edit->GetText().trimmed(), &ok);
  if (!ok) return;  // a half-typed number waits for the next change
  // Variable 3 in column 2 is value 4 * 3 + 2 = 14.
  SetValue(4 * D->ParameterArrayIndex + link->Column(), f);
  if (IInTreeEditorTree* tree = link->Tree()) {
    // The parent shows the value in its text, and for a colour the next sibling is the swatch;
    // other variables have no next sibling, hence the test.
    if (TVirtualNode* parent = tree->NodeParent(link->Node())) tree->InvalidateNode(parent);
    if (TVirtualNode* next = tree->GetNextSibling(link->Node())) tree->InvalidateNode(next);
  }
}

void TLumaVISOShaderFadeAllValuesCommand::InTreeEditor_ColorDialog_OnChange(
    QColorDialog* ColorDialog, TVirtualTreeNodeData_Command_InTreeEditor* D) {
  auto* dialog = dynamic_cast<TQMT_InTreeEditorLink_TColorDialog*>(ColorDialog);
  if (!dialog || !D || D->Command != this || D->ParameterArrayIndex < 0 ||
      D->ParameterArrayIndex >= LumaVISONumShaderVariables)
    return;
  const int32_t v = D->ParameterArrayIndex;
  // The type is looked up again in the shared table, and a variable that is no colour there is
  // left alone.
  if (LumaVISOShaderVarDescriptions().SVDescr(static_cast<TQMT_ShaderVarID>(v)).VarType != svtColor) return;
  const TColorValue4& c = dialog->ColorValue();
  TQMT_Value4 value;
  for (int32_t i = 0; i < 4; ++i) value.f[i] = c[size_t(i)];
  SetShaderVariable(v, value);
  // The value is already stored at this point; link and tree are needed only for repainting. The
  // dialog belongs to the swatch node, so the numbers are in the previous sibling, the reverse of
  // the edit handler.
  if (TQMTCommand_InTreeEditorLink* link = dialog->GetEditorLink(); link && link->Tree()) {
    IInTreeEditorTree* tree = link->Tree();
    tree->InvalidateNode(link->Node());
    if (TVirtualNode* parent = tree->NodeParent(link->Node())) tree->InvalidateNode(parent);
    if (TVirtualNode* prev = tree->GetPreviousSibling(link->Node())) tree->InvalidateNode(prev);
  }
}

// ---- fade one value --------------------------------------------------------------------------------

TCustomCommandClass TLumaVISOCustomShaderFadeValueCommand::StaticClass() {
  // A class with the ID -1 and no command name: it serves as parent of the class with ID 130 and
  // as the common class in CompatibleParamsCommandClass.
  static const TShaderClassInfoOf<TLumaVISOCustomShaderFadeValueCommand> info(
      QStringLiteral("TLumaVISOCustomShaderFadeValueCommand"), TLumaVISOCustomFadePositionCommand::StaticClass(), -1,
      QString(), true, false);
  return &info;
}

TCustomCommandClass TLumaVISOShaderFadeValueCommand::StaticClass() {
  static const TShaderClassInfoOf<TLumaVISOShaderFadeValueCommand> info(
      QStringLiteral("TLumaVISOShaderFadeValueCommand"), TLumaVISOCustomShaderFadeValueCommand::StaticClass(), 130,
      QStringLiteral("Shader: Fade value"), true, false);
  return &info;
}

// Fixed names that do not depend on the shader; the names to display come from Used_Value_Names.
QString TLumaVISOCustomShaderFadeValueCommand::Value_Names(int32_t Index) const {
  return QStringLiteral("Parameter[") + QString::number(Index) + QLatin1Char(']');
}

QString TLumaVISOCustomShaderFadeValueCommand::Used_Value_Names(int32_t Index) const {
  // The lookup refreshes the cached description and so cannot be const, although this method is.
  auto* self = const_cast<TLumaVISOCustomShaderFadeValueCommand*>(this);
  // Held until the method returns, so that it covers the search for the referenced command as well
  // as the use of its result.
  TStoreAccess access(self->ParentCommandListManager(), false);
  if (Index < 0 || Index > 3 || !self->FindShaderTechniqueDescriptionData()) return Value_Names(Index);
  static const char* kVector[] = {"X", "Y", "Z", "W"};
  static const char* kColor[] = {"R", "G", "B", "A"};
  // The letter depends on the type: index 0 of a colour described as "Tint" gives "R Tint", of
  // another variable "X Tint".
  QString n = QLatin1String(FSVDescr.VarType == svtColor ? kColor[Index] : kVector[Index]);
  if (!FSVDescr.Description.isEmpty()) n += QLatin1Char(' ') + FSVDescr.Description;
  return n;
}

void TLumaVISOCustomShaderFadeValueCommand::SetValue(int32_t Index, float Value) {
  // A component that the variable does not use gets its default whatever is passed in, so no
  // leftover value stays behind it.
  TLumaVISOCustomFadePositionCommand::SetValue(Index, Index >= Used_Num_Values() ? DefaultValue(Index) : Value);
}

// Finds the variable this channel drives and caches the result. FSVDescr may be used only after a
// return of true, which the callers here test first.
bool TLumaVISOCustomShaderFadeValueCommand::FindShaderTechniqueDescriptionData() {
  TLumaVISOObjectLoadObjectCommand* b = ReferenceOf(this);
  if (!b) {
    if (FSVLoadObjectCommand) FSVLoadObjectCommand = nullptr;
    // Without a referenced object the channel number itself stands for the variable, and the
    // cached descriptions are dropped so that nothing of the former object remains.
    FSVAssigner.DestVarID = static_cast<TQMT_ShaderVarID>(ChannelNr());
    FSVDescriptions.Items.clear();
    FSVDescr.Reset();
    FSVFound = false;
    return false;
  }
  TCommandListmanager* store = ParentCommandListManager();
  const int32_t tag = store ? store->LastChangedTag() : -1;
  // The cache holds as long as both the referenced command and the store's change tag are the
  // same. A failed lookup is cached too, which avoids reading the shader file again on each call.
  // Without a store the tag is -1 and the command alone decides.
  if (b == FSVLoadObjectCommand && tag == FSVLoadObjectCommand_ParentCommandListManager_LastChangeTag) return FSVFound;
  FSVLoadObjectCommand = b;
  FSVLoadObjectCommand_ParentCommandListManager_LastChangeTag = tag;
  FSVFound = ReadVariables(b->ShaderFile(), b->ShaderTechniqueToUse(), FSVDescriptions);
  if (FSVFound) {
    // Keeps the index within the 20 channels that Num_Channels_MAX allows; channel 25 would use
    // entry 19.
    const int32_t ch = std::clamp(ChannelNr(), 0, 19);
    FSVAssigner = b->ShaderSetParametersStatus().ShaderTrackAssignedToShaderVar[ch];
    // Replaces the first result: true now means that the file was read and that the assigned
    // variable is described in it.
    FSVFound = FindShaderVariable(ShaderVariableName(FSVAssigner.DestVarID), FSVDescriptions, FSVDescr);
  }
  return FSVFound;
}

// True only for a variable that is found and is a colour; without a referenced object the answer
// is false.
bool TLumaVISOCustomShaderFadeValueCommand::Simulated() {
  return FindShaderTechniqueDescriptionData() && FSVDescr.VarType == svtColor;
}

QString TLumaVISOCustomShaderFadeValueCommand::GetModeDescription(TMehrSpurmodus AMode, TGetModeDescriptionLevels Level) {
  QString own;
  // The lookup is made only if the first part is wanted, the one part in which ModeParts uses the
  // text. The sign tells how the value is applied: "*" for multiplication, "+" for the other
  // types.
  if (GmdlIn(Level, gmdlFirst) && FindShaderTechniqueDescriptionData())
    own = ShaderVariableName(FSVAssigner.DestVarID) + (FSVDescr.VarType == svtColor ? QStringLiteral("Color") : QString()) +
          QStringLiteral(" ") + FSVDescr.Description + QStringLiteral(" ") +
          (FSVAssigner.DestVarCalcType == svctMultiplicate ? QStringLiteral("*") : QStringLiteral("+")) +
          QStringLiteral("\r\n ") + FSVDescriptions.ShaderTechnique + QStringLiteral(" (") +
          FSVDescriptions.ShaderFileName + QStringLiteral(")\r\n");
  return ModeParts(this, AMode, Level, own, BasePart(this, AMode, gmdlFirst), BasePart(this, AMode, gmdlMiddle),
                   BasePart(this, AMode, gmdlLast));
}

bool ReadShaderTechniqueVariables(const QString& File, const QString& Technique,
                                  TQMT_ShaderVarDescriptionsOfTechnique& Dest) {
  return ReadVariables(File, Technique, Dest);
}

// ---- the shared description table ----------------------------------------------------------------

TQMT_ShaderVarDescriptions& LumaVISOShaderVarDescriptions() {
  // A single table for the process, so it describes one technique at a time; the class object and
  // the all-values commands read it, and the returned reference allows it to be refilled.
  static TQMT_ShaderVarDescriptions table;
  return table;
}

void LoadShaderVarDescriptionsOfReferencedObject(TCustomCommand* Command, QStringList* PresetNames,
                                                 TQMT_ShaderTechniqueParameterPresetList* Presets) {
  TQMT_ShaderVarDescriptions& t = LumaVISOShaderVarDescriptions();
  // Table and outputs are emptied before the search, so a command without a referenced object
  // leaves them empty and not with the data of the one shown before.
  t.Reset();
  if (PresetNames) PresetNames->clear();
  if (Presets) *Presets = TQMT_ShaderTechniqueParameterPresetList();
  TLumaVISOObjectLoadObjectCommand* b = ReferenceOf(dynamic_cast<TLumaVISOCustomFadeValuesCommand*>(Command));
  if (!b) return;
  // File and technique are entered before reading, so they are known even when the variables
  // cannot be read.
  t.ShaderFile = b->ShaderFile();
  t.ShaderTechnique = b->ShaderTechniqueToUse();
  TQMT_ShaderVarDescriptionsOfTechnique found;
  if (ReadVariables(b->ShaderFile(), b->ShaderTechniqueToUse(), found)) {
    t.ShaderFileName = found.ShaderFileName;
    // Each variable is looked up by its name, because the table is indexed by variable number and
    // the technique's list is not. Variables it does not contain keep their reset entry.
    for (int32_t n = 0; n < LumaVISONumShaderVariables; ++n) {
      TQMT_ShaderVarDescr d;
      if (FindShaderVariable(ShaderVariableName(static_cast<TQMT_ShaderVarID>(n)), found, d))
        t.SVDescr(static_cast<TQMT_ShaderVarID>(n)) = d;
    }
  }
  TQMT_ShaderTechniqueParameterPresetList presets;
  // The presets are read only when the caller asks for at least one of the two outputs, which
  // spares the parsing otherwise.
  if ((PresetNames || Presets) && ReadPresets(b->ShaderFile(), b->ShaderTechniqueToUse(), presets)) {
    if (PresetNames)
      for (const TQMT_ShaderTechniqueParameterPreset& p : presets.Items) *PresetNames << p.PresetName;
    // The move comes last, because it empties the local list from which the names are taken.
    if (Presets) *Presets = std::move(presets);
  }
}
