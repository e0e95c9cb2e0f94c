// The load-object editor's layout type, text number edits and "Mesh Processing" page: the
// seventeen mesh bits, the thresholds and their defaults.

#include "editors/LumaVISO_LoadObjectCommandEditor.h"

#include "core/Globale_Definitionen_Text.h"
#include "render/core/QMT_D3D_Renderer_Unit.h"
#include "ui/QMT_Components.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// One box of the "Mesh Processing" page: the bit it owns and the boxes ticking it unticks.
struct TMeshBitRow {
  const char* Name;
  const char* Caption;
  // Picks the word the bit lives in: New_Mesh_PostProcessing_Optimize when true,
  // New_Mesh_PostProcessing_Compute when false.
  bool Optimize;  // else Compute
  // A shift count, not a mask, so it must stay within 0 to 31. A 5 here means the mask 0x20.
  int32_t Bit;
  // These are row indices, not bit numbers. Row 13 (bit 26) names row 14 (bit 27) and the other
  // way round, so inserting or moving a row means renumbering the partners too.
  std::array<int32_t, 2> Partners;  // rows of this table, -1 for none
};
// A row's index is also the index of its check box in MeshBitBoxes. Row and bit agree for rows 0
// to 9 but part from row 10 on, which owns bit 22, so neither can stand in for the other.
constexpr std::array<TMeshBitRow, 17> kMeshBits{{
    {"CheckBox_MeshPostProcessing_Options_Wrap_U", "Wrap U", false, 0, {-1, -1}},
    {"CheckBox_MeshPostProcessing_Options_Wrap_V", "Wrap V", false, 1, {-1, -1}},
    {"CheckBox_MeshPostProcessing_Options_Dont_Normalize_Partials", "Dont normalize partials", false, 2, {-1, -1}},
    {"CheckBox_MeshPostProcessing_Options_Dont_Orthogonalize", "Dont orthogonalize", false, 3, {5, 4}},
    {"CheckBox_MeshPostProcessing_Options_Orthogonalize_From_V", "Orthogonalize from V", false, 4, {5, 3}},
    {"CheckBox_MeshPostProcessing_Options_Orthogonalize_From_U", "Orthogonalize from U", false, 5, {3, 4}},
    {"CheckBox_MeshPostProcessing_Options_Weight_By_Area", "Weigth by area", false, 6, {7, -1}},
    {"CheckBox_MeshPostProcessing_Options_Weight_Equal", "Weight  equal", false, 7, {6, -1}},
    {"CheckBox_MeshPostProcessing_Options_Wind_ClockWise", "Wind clockwise", false, 8, {-1, -1}},
    {"CheckBox_MeshPostProcessing_Options_Calculate_Normals", "Calculate normals", false, 9, {-1, -1}},
    {"CheckBox_MeshPostProcessing_OptimizeMesh_DeviceIndependant", "Device independant", true, 22, {-1, -1}},
    {"CheckBox_MeshPostProcessing_OptimizeMesh_Compact", "Compact", true, 24, {-1, -1}},
    {"CheckBox_MeshPostProcessing_OptimizeMesh_AttrSort", "Attribute sort", true, 25, {-1, -1}},
    {"CheckBox_MeshPostProcessing_OptimizeMesh_VertexCache", "Vertex cache", true, 26, {14, -1}},
    {"CheckBox_MeshPostProcessing_OptimizeMesh_StripeReOrder", "Stripe reorder", true, 27, {13, -1}},
    {"CheckBox_MeshPostProcessing_OptimizeMesh_IgnoreVerts", "Faces only", true, 28, {-1, -1}},
    {"CheckBox_MeshPostProcessing_OptimizeMesh_DoNotSplit", "Dont split (while attribute sorting)", true, 29, {-1, -1}},
}};

// The mesh and text numbers: the edit, its field in the edit copy, and its default.
struct TMeshNumberRow {
  const char* Name;
  const char* Caption;
  // A pointer to member, so one loop can connect and show all the edits without a case for each
  // field.
  float TForm_LumaVISOObjectLoadObjectCommandEditor::*Value;
  // Points into the options record that DefaultImageValues() holds as Mesh_PostProcessingData. It
  // is read through at the time of the event, not copied here.
  float TMesh_PostProcessing_Options::*Default;
};
using Form = TForm_LumaVISOObjectLoadObjectCommandEditor;
// The order must match MeshNumberEdits, which CreateMeshControls fills by the same index. The exit
// and double-click handlers keep references to these rows, so the table has to live as long as the
// form does.
const std::array<TMeshNumberRow, 5> kMeshNumbers{{
    {"MouseUpDownEdit_PartialEdgeThreshold", "Partial edge threshold:", &Form::New_Mesh_PostProcessing_PartialEdgeThreshold,
     &TMesh_PostProcessing_Options::Mesh_PostProcessing_PartialEdgeThreshold},
    {"MouseUpDownEdit_SingularPointThreshold", "Singular point threshold:",
     &Form::New_Mesh_PostProcessing_SingularPointThreshold, &TMesh_PostProcessing_Options::Mesh_PostProcessing_SingularPointThreshold},
    {"MouseUpDownEdit_NormalEdgeThreshold", "Normal edge threshold:", &Form::New_Mesh_PostProcessing_NormalEdgeThreshold,
     &TMesh_PostProcessing_Options::Mesh_PostProcessing_NormalEdgeThreshold},
    {"MouseUpDownEdit_MeshPostProcessing_CalcNormals_LengthFactor", "Normal scaling (0 = OFF):",
     &Form::New_Mesh_PostProcessing_LengthFactor, &TMesh_PostProcessing_Options::Mesh_PostProcessing_LengthFactor},
    {"MouseUpDownEdit_MeshPostProcessing_GenerateAdjacency_Epsilon", "Epsilon (0 = OFF):",
     &Form::New_Mesh_PostProcessing_AdjacencyEpsilon, &TMesh_PostProcessing_Options::Mesh_PostProcessing_AdjacencyEpsilon},
}};
// Index of the epsilon row above, and it must follow that row if the table is reordered. The
// double-click handler compares against it to let this one edit through while the form is being
// filled.
constexpr size_t kEpsilonRow = 4;

// Parses in the C locale whatever the user's settings are: " 1.5 " gives 1.5, while "1,5", "abc"
// and an empty text give nullopt. The callers choose what a failure means, either the default or
// the old value.
std::optional<float> Number(const QString& Text) {
  bool ok = false;
  const double v = Text.trimmed().toDouble(&ok);
  return ok ? std::optional<float>(float(v)) : std::nullopt;
}
// Gives mesh numbers one fixed text form, so that ShowNumber can compare the edit's text with the
// value's text and see whether a write is needed.
QString Fixed(float V) { return FloatToStrFixed(V, false, 7, false); }

// The text's layout numbers: line width first (0 = no automatic line break), then spacings.
struct TTextNumberRow {
  const char* Name;
  const char* Caption;
  // Field of the edit copy that the edit reads and writes, reached through a pointer to member as
  // in the mesh table.
  float TForm_LumaVISOObjectLoadObjectCommandEditor::*Value;
  bool Trim;
  int32_t Digits;
};
// The order must match TextSpacingEdits. Row 0 has to stay the line width, because the tooltip and
// the choice of default go by that index.
const std::array<TTextNumberRow, 4> kTextNumbers{{
    {"MouseUpDownEdit_Font_MaxLineWidth", "Line width:", &Form::New_SurfaceFont_MaxLineWidth, true, 7},
    {"MouseUpDownEdit_Font_LineSpacing", "Line spacing:", &Form::New_SurfaceFont_LineSpacing, false, 4},
    {"MouseUpDownEdit_Font_CharacterSpacing", "Character spacing:", &Form::New_SurfaceFont_CharacterSpacing, false, 4},
    {"MouseUpDownEdit_Font_BlankSpacing", "Blank spacing:", &Form::New_SurfaceFont_BlankSpacing, false, 4},
}};
QString TextNumber(const TTextNumberRow& R, float V) { return FloatToStrFixed(V, R.Trim, R.Digits, false); }
// Leaves a focused edit alone so that a refresh can't overwrite what the user is typing. Otherwise
// it writes only when the text differs, with the edit's signals held so that showing a value
// doesn't look like input.
void ShowNumber(TMouseUpDownEdit* E, float V) {
  if (E->hasFocus()) return;
  const QSignalBlocker block(E);
  if (!SameTextCI(E->text(), Fixed(V))) E->setText(Fixed(V));
}

}  // namespace

// Handlers that own a New_ field store it before they call this, because the forced display runs
// at once, inside the call, and not later from the event loop.
void TForm_LumaVISOObjectLoadObjectCommandEditor::FlagRefresh() {
  ++RefreshRequests;
  Force_Alles_Anzeigen();
}

// Needs TabSheet_MeshProcessing with its layout and the font group on TabSheet_ObjectParameters to
// exist already. It has to run before ConnectMeshHandlers and ShowMeshAndTextValues, which use the
// pointers stored here.
void TForm_LumaVISOObjectLoadObjectCommandEditor::CreateMeshControls() {
  auto* bits = new QGroupBox(QStringLiteral("Options"), TabSheet_MeshProcessing);
  bits->setObjectName(QStringLiteral("GroupBox_MeshPostProcessing_Options"));
  auto* bl = new QVBoxLayout(bits);
  for (size_t i = 0; i < kMeshBits.size(); ++i) {
    auto* b = new QCheckBox(QString::fromLatin1(kMeshBits[i].Caption), bits);
    b->setObjectName(QString::fromLatin1(kMeshBits[i].Name));
    bl->addWidget(b);
    // Stored under the table index, which is how MeshBitClicked finds a partner's box.
    MeshBitBoxes[i] = b;
  }
  TabSheet_MeshProcessing->layout()->addWidget(bits);
  auto* numbers = new QGroupBox(QStringLiteral("Thresholds"), TabSheet_MeshProcessing);
  numbers->setObjectName(QStringLiteral("GroupBox_MeshPostProcessing_Thresholds"));
  auto* nl = new QFormLayout(numbers);
  for (size_t i = 0; i < kMeshNumbers.size(); ++i) {
    auto* e = new TMouseUpDownEdit(numbers);
    e->setObjectName(QString::fromLatin1(kMeshNumbers[i].Name));
    nl->addRow(QString::fromLatin1(kMeshNumbers[i].Caption), e);
    MeshNumberEdits[i] = e;
  }
  TabSheet_MeshProcessing->layout()->addWidget(numbers);
  // The cast relies on the page having a QVBoxLayout. The stretch goes in last so that spare
  // height falls below the groups and doesn't pull them apart.
  static_cast<QVBoxLayout*>(TabSheet_MeshProcessing->layout())->addStretch(1);

  // The text's mesh values sit with its font.
  auto* font = TabSheet_ObjectParameters->findChild<QGroupBox*>(QStringLiteral("GroupBox_Text_Font"));
  // The font group must carry a QFormLayout, since the two rows below are added through this cast.
  auto* fl = static_cast<QFormLayout*>(font->layout());
  MouseUpDownEdit_Text_3DDepth = new TMouseUpDownEdit(font);
  MouseUpDownEdit_Text_3DDepth->setObjectName(QStringLiteral("MouseUpDownEdit_Text_3DDepth"));
  MouseUpDownEdit_Text_Deviation = new TMouseUpDownEdit(font);
  MouseUpDownEdit_Text_Deviation->setObjectName(QStringLiteral("MouseUpDownEdit_Text_Deviation"));
  // The labels are kept as members because ShowMeshAndTextValues enables and disables them
  // together with their edits.
  Label_Text_3DDepth = new QLabel(QStringLiteral("3D-depth:"), font);
  Label_Text_Deviation = new QLabel(QStringLiteral("Deviation:"), font);
  fl->addRow(Label_Text_3DDepth, MouseUpDownEdit_Text_3DDepth);
  fl->addRow(Label_Text_Deviation, MouseUpDownEdit_Text_Deviation);
}

// Writes one bit and, on ticking, clears the partners by calling itself with false. That inner
// call never goes further, so the nesting ends at two. With Compute at 0x20 (row 5), ticking row 3
// gives 0x28, then the inner call clears bit 5 and leaves 0x08.
void TForm_LumaVISOObjectLoadObjectCommandEditor::MeshBitClicked(size_t Row, bool Ticked) {
  ++MeshBitNesting;
  // Lowers the depth on every way out, including an exception. If the count stayed raised, later
  // clicks would never see a depth of 1 and would no longer refresh.
  struct TLower {
    int32_t& Depth;
    ~TLower() { --Depth; }
  } lower{MeshBitNesting};
  const TMeshBitRow& r = kMeshBits[Row];
  // A reference, so the assignment below changes the field itself.
  uint32_t& set = r.Optimize ? New_Mesh_PostProcessing_Optimize : New_Mesh_PostProcessing_Compute;
  const uint32_t bit = uint32_t(1) << r.Bit;
  set = Ticked ? (set | bit) : (set & ~bit);
  // Only ticking touches the partners. Unticking leaves them as they are, so a group may end with
  // no box ticked.
  if (Ticked)
    for (int32_t p : r.Partners) {
      // The sign is tested first, so a -1 is never turned into a huge array index. A partner that
      // isn't ticked needs no work.
      if (p < 0 || !MeshBitBoxes[size_t(p)]->isChecked()) continue;
      {
        // Held only around the setChecked call, so the partner's box changes its look without
        // telling any listener.
        const QSignalBlocker block(MeshBitBoxes[size_t(p)]);
        MeshBitBoxes[size_t(p)]->setChecked(false);
      }
      // setChecked never emits clicked, so the partner's bit has to be cleared by this direct
      // call.
      MeshBitClicked(size_t(p), false);
    }
  // Only the outermost call refreshes. A click that also unticks two partners thus gives one
  // refresh, after all the bits have settled.
  if (MeshBitNesting == 1) FlagRefresh();
}

// Call once, after the controls exist. A second call would connect the Qt signals twice, and each
// click would then be handled twice.
void TForm_LumaVISOObjectLoadObjectCommandEditor::ConnectMeshHandlers() {
  for (size_t i = 0; i < MeshBitBoxes.size(); ++i)
    connect(MeshBitBoxes[i], &QCheckBox::clicked, this, [this, i](bool On) { MeshBitClicked(i, On); });
  connect(CheckBox_MeshProcessing_Enable, &QCheckBox::clicked, this, [this](bool On) {
    // Events that arrive while the form is being filled come from the display and not from the
    // user, so they must not write back into the edit copy.
    if (Within_Alles_Anzeigen()) return;
    New_Mesh_PostProcessing_Enable_Tangents_BiTangents = On;
    FlagRefresh();
  });
  for (size_t i = 0; i < MeshNumberEdits.size(); ++i) {
    TMouseUpDownEdit* e = MeshNumberEdits[i];
    // Refers to the table row and not to a loop copy, so the handlers may hold it after the loop
    // has ended.
    const TMeshNumberRow& r = kMeshNumbers[i];
    // A text that is no number gives the default, not the old value.
    e->OnExit = [this, e, &r](QObject*) {
      // An exit counts only while the edit still reports focus. Without focus, the text is taken
      // as something the display wrote.
      if (Within_Alles_Anzeigen() || !e->hasFocus()) return;
      // "0.25" stores 0.25, while "abc" or an empty text stores the row's default. The text
      // numbers further down fall back to the old value instead.
      this->*r.Value = Number(e->text()).value_or(DefaultImageValues().Mesh_PostProcessingData.*r.Default);
      FlagRefresh();
    };
    // The epsilon's double-click acts also while the form is filled; the focus stays.
    e->OnDblClick = [this, e, &r, i](QObject*) {
      if (i != kEpsilonRow && Within_Alles_Anzeigen()) return;
      this->*r.Value = DefaultImageValues().Mesh_PostProcessingData.*r.Default;
      // The focus stays in the edit, and ShowNumber skips a focused edit. The default must
      // therefore be written into the text here, or the old text would remain and be taken again
      // on exit.
      const QSignalBlocker block(e);
      e->setText(Fixed(this->*r.Value));
      FlagRefresh();
    };
  }

  // Text numbers keep the old value for a text that is no number; a double-click takes the
  // default and leaves the edit, so the display writes the value.
  const auto textNumber = [this](TMouseUpDownEdit* E, float& Value, float Default) {
    // Value refers to a member of the form, so this capture stays valid after ConnectMeshHandlers
    // returns. Default is captured by value in the double-click and so keeps what it was when the
    // handlers were connected.
    E->OnExit = [this, E, &Value](QObject*) {
      if (Within_Alles_Anzeigen() || !E->hasFocus()) return;
      Value = Number(E->text()).value_or(Value);
      FlagRefresh();
    };
    E->OnDblClick = [this, E, &Value, Default](QObject*) {
      if (Within_Alles_Anzeigen()) return;
      // Must come before the value is stored: if losing the focus makes another handler take the
      // edit's text, the default set on the next line still wins.
      E->clearFocus();
      Value = Default;
      FlagRefresh();
    };
  };
  textNumber(MouseUpDownEdit_Text_3DDepth, New_SurfaceFont3DDepth, DefaultImageValues().SurfaceFont3DDepth);
  textNumber(MouseUpDownEdit_Text_Deviation, New_SurfaceFontDeviation, DefaultImageValues().SurfaceFontDeviation);

  // The type list is hidden: whatever is chosen, the text is a 3D mesh.
  connect(ComboBox_Text_Type, &QComboBox::activated, this, [this](int) {
    // This type is also what ShowMeshAndTextValues tests to enable the depth and deviation edits.
    New_SurfaceFontType = sft3DMesh;
    FlagRefresh();
  });
  // Every keystroke is taken; the base's next automatic transfer carries it.
  connect(Memo_Text_Content, &QPlainTextEdit::textChanged, this, [this] {
    // textChanged fires for program writes as well, so the guard keeps a text the display has just
    // set from being stored as input.
    if (!Within_Alles_Anzeigen()) New_SurfaceFont_Text = Memo_Text_Content->toPlainText();
  });
  connect(PageControl_LayoutType, &QTabWidget::currentChanged, this, [this](int Index) {
    // A tab widget reports -1 when it has no current page.
    if (Within_Alles_Anzeigen() || Index < 0) return;
    // Tab 1 is text, tab 2 the 3D model, and any other index counts as image.
    // CreateTextLayoutControls relies on the same tab order when it asks for widget(1) and
    // widget(2).
    New_LayoutType = Index == 1 ? lvltText : Index == 2 ? lvlt3DModel : lvltImage;
    Check_ContentSize();
    // The mesh page's visibility depends on the layout type just stored, so this can't move above
    // the assignment.
    ShowMeshPage();
  });
}

// The mesh page shows only if the image tab is visible and the layout is text or 3D model.
// Switching to the image layout hides it but leaves the mesh fields as they are.
void TForm_LumaVISOObjectLoadObjectCommandEditor::ShowMeshPage() {
  const bool mesh = PageControl_Textures->isTabVisible(PageControl_Textures->indexOf(TabSheet_LoadImage_Image)) &&
                    (New_LayoutType == lvlt3DModel || New_LayoutType == lvltText);
  PageControl_Editor->setTabVisible(PageControl_Editor->indexOf(TabSheet_MeshProcessing), mesh);
}

// Goes from the edit copy to the controls, the opposite way to ConnectMeshHandlers, and changes no
// New_ field. Both Create and the tab pages must be in place first.
void TForm_LumaVISOObjectLoadObjectCommandEditor::ShowMeshAndTextValues() {
  ShowMeshPage();
  const int32_t page = PageControl_Editor->indexOf(TabSheet_MeshProcessing);
  const QString caption = New_Mesh_PostProcessing_Enable_Tangents_BiTangents ? QStringLiteral("Mesh Processing (ON)")
                                                                             : QStringLiteral("Mesh Processing");
  if (PageControl_Editor->tabText(page) != caption) PageControl_Editor->setTabText(page, caption);
  for (size_t i = 0; i < MeshBitBoxes.size(); ++i) {
    const uint32_t set = kMeshBits[i].Optimize ? New_Mesh_PostProcessing_Optimize : New_Mesh_PostProcessing_Compute;
    const QSignalBlocker block(MeshBitBoxes[i]);
    // Shows the stored bits as they are, without applying the partner rule: a Compute of 0x38
    // would tick rows 3, 4 and 5 together. Only MeshBitClicked keeps partners apart.
    MeshBitBoxes[i]->setChecked((set >> kMeshBits[i].Bit) & 1u);
  }
  for (size_t i = 0; i < MeshNumberEdits.size(); ++i) ShowNumber(MeshNumberEdits[i], this->*kMeshNumbers[i].Value);
  ShowNumber(MouseUpDownEdit_Text_3DDepth, New_SurfaceFont3DDepth);
  ShowNumber(MouseUpDownEdit_Text_Deviation, New_SurfaceFontDeviation);
  // Depth and deviation have a meaning only for mesh text, so they are greyed for other types but
  // still show their values.
  const bool mesh = New_SurfaceFontType == sft3DMesh;
  for (QWidget* w : {static_cast<QWidget*>(MouseUpDownEdit_Text_3DDepth), static_cast<QWidget*>(MouseUpDownEdit_Text_Deviation),
                     static_cast<QWidget*>(Label_Text_3DDepth), static_cast<QWidget*>(Label_Text_Deviation)})
    w->setEnabled(mesh);
}

// Needs pages 1 and 2 of PageControl_LayoutType to exist with layouts of their own. It must run
// before ConnectTextLayoutHandlers and ShowTextLayoutValues, which use the controls without
// checking them.
void TForm_LumaVISOObjectLoadObjectCommandEditor::CreateTextLayoutControls() {
  QWidget* textPage = PageControl_LayoutType->widget(1);
  auto* layout = new QGroupBox(QStringLiteral("Layout"), textPage);
  layout->setObjectName(QStringLiteral("GroupBox_Text_Layout"));
  auto* ll = new QFormLayout(layout);
  for (size_t i = 0; i < kTextNumbers.size(); ++i) {
    auto* e = new TMouseUpDownEdit(layout);
    e->setObjectName(QString::fromLatin1(kTextNumbers[i].Name));
    ll->addRow(QString::fromLatin1(kTextNumbers[i].Caption), e);
    // Same index as in kTextNumbers, which both the handlers and the display use to find the field
    // for an edit.
    TextSpacingEdits[i] = e;
  }
  TextSpacingEdits[0]->setToolTip(QStringLiteral("Automatic linebreaking if linewidth >= limit (0 = OFF)"));
  SpinEdit_Text_ScalingType = new QSpinBox(layout);
  SpinEdit_Text_ScalingType->setObjectName(QStringLiteral("SpinEdit_Text_ScalingType"));
  // Set before any handler is connected, so building the form can't store a value.
  SpinEdit_Text_ScalingType->setRange(0, 10000);
  SpinEdit_Text_ScalingType->setToolTip(QStringLiteral("Text scaling (0 = Auto, 1 = 1line, 2=lines...)"));
  ll->addRow(QStringLiteral("Scaling:"), SpinEdit_Text_ScalingType);
  CheckBox_Text_NOT_CharactersOnly = new QCheckBox(QStringLiteral("Full alphabet"), layout);
  CheckBox_Text_NOT_CharactersOnly->setObjectName(QStringLiteral("CheckBox_Text_NOT_CharactersOnly"));
  CheckBox_Text_NOT_CharactersOnly->setToolTip(QStringLiteral("Load all characters, not only the content (longer loading)..."));
  ll->addRow(CheckBox_Text_NOT_CharactersOnly);
  textPage->layout()->addWidget(layout);

  auto* parser = new QGroupBox(QStringLiteral("Parser"), textPage);
  parser->setObjectName(QStringLiteral("GroupBox_Text_Parser"));
  auto* pl = new QVBoxLayout(parser);
  CheckBox_Font_XMLParser_Enabled = new QCheckBox(QStringLiteral("XML parsing"), parser);
  CheckBox_Font_XMLParser_Enabled->setObjectName(QStringLiteral("CheckBox_Font_XMLParser_Enabled"));
  CheckBox_Font_Parser_Enabled = new QCheckBox(QStringLiteral("Render parsing"), parser);
  CheckBox_Font_Parser_Enabled->setObjectName(QStringLiteral("CheckBox_Font_Parser_Enabled"));
  Memo_Font_XMLTaglistEditor = new QPlainTextEdit(parser);
  Memo_Font_XMLTaglistEditor->setObjectName(QStringLiteral("Memo_Font_XMLTaglistEditor"));
  pl->addWidget(CheckBox_Font_XMLParser_Enabled);
  pl->addWidget(CheckBox_Font_Parser_Enabled);
  pl->addWidget(Memo_Font_XMLTaglistEditor);
  textPage->layout()->addWidget(parser);

  QWidget* modelPage = PageControl_LayoutType->widget(2);
  auto* options = new QGroupBox(QStringLiteral("Options"), modelPage);
  options->setObjectName(QStringLiteral("GroupBox_ThreeDeeModel_Options"));
  auto* ol = new QFormLayout(options);
  CheckBox_ThreedeeModel_Options_Autoscale = new QCheckBox(QStringLiteral("Auto scale (to standard size 1)"), options);
  CheckBox_ThreedeeModel_Options_Autoscale->setObjectName(QStringLiteral("CheckBox_ThreedeeModel_Options_Autoscale"));
  CheckBox_ThreeDeeModel_Options_LoadTextures = new QCheckBox(QStringLiteral("Load referenced textures"), options);
  CheckBox_ThreeDeeModel_Options_LoadTextures->setObjectName(QStringLiteral("CheckBox_ThreeDeeModel_Options_LoadTextures"));
  ol->addRow(CheckBox_ThreedeeModel_Options_Autoscale);
  ol->addRow(CheckBox_ThreeDeeModel_Options_LoadTextures);
  // One combo and one check box for each of three texture slots. The slot number k ends the object
  // names and indexes the New_ arrays.
  for (size_t k = 0; k < 3; ++k) {
    // Left empty here. ShowTextLayoutValues adds the entries the first time it runs.
    auto* combo = new QComboBox(options);
    combo->setObjectName(QStringLiteral("ComboBox_ThreeDeeModel_Options_TexCalctype_%1").arg(k));
    auto* box = new QCheckBox(QStringLiteral("Auto correct coordinates"), options);
    box->setObjectName(QStringLiteral("CheckBox_ThreeDeeModel_Options_AutoCorrectTexCoords_%1").arg(k));
    ol->addRow(QStringLiteral("Texture[%1]:").arg(k), combo);
    ol->addRow(box);
    ComboBox_ThreeDeeModel_Options_TexCalctype[k] = combo;
    CheckBox_ThreeDeeModel_Options_AutoCorrectTexCoords[k] = box;
  }
  modelPage->layout()->addWidget(options);
}

void TForm_LumaVISOObjectLoadObjectCommandEditor::ConnectTextLayoutHandlers() {
  for (size_t i = 0; i < TextSpacingEdits.size(); ++i) {
    TMouseUpDownEdit* e = TextSpacingEdits[i];
    float Form::*value = kTextNumbers[i].Value;
    // Shared by change and exit, so a number takes effect while it is typed. A half-typed text
    // such as "-" doesn't parse and keeps the old value until more follows.
    const auto take = [this, e, value](QObject*) {
      if (Within_Alles_Anzeigen() || !e->hasFocus()) return;
      this->*value = Number(e->text()).value_or(this->*value);
      FlagRefresh();
    };
    e->OnChange = take;
    e->OnExit = take;
    // The double-click takes the default and leaves the edit, so the display writes it.
    const float def = i == 0 ? DefaultImageValues().SurfaceFont_MaxLineWidth : DefaultImageValues().SurfaceFont_LineSpacing;
    // Clearing the focus is what lets ShowTextLayoutValues replace the text, since it passes over
    // a focused edit.
    e->OnDblClick = [this, e, value, def](QObject*) {
      if (Within_Alles_Anzeigen()) return;
      e->clearFocus();
      this->*value = def;
      FlagRefresh();
    };
  }
  connect(SpinEdit_Text_ScalingType, &QSpinBox::valueChanged, this, [this](int V) {
    // Unlike clicked, valueChanged also fires when the program sets the number, so the guard is
    // needed here to tell the two apart.
    if (Within_Alles_Anzeigen()) return;
    New_SurfaceFontScalingType = V;
    FlagRefresh();
  });
  // Wraps the steps common to these boxes: ignore events while the form is filled, store the
  // state, then refresh if asked. Apply is copied into the connection because the lambda passed in
  // is gone after the call.
  const auto clicked = [this](QCheckBox* B, auto Apply, bool Refresh) {
    connect(B, &QCheckBox::clicked, this, [this, Apply, Refresh](bool On) {
      if (Within_Alles_Anzeigen()) return;
      Apply(On);
      if (Refresh) FlagRefresh();
    });
  };
  // The box says the reverse of the field: ticking "Full alphabet" stores false in
  // New_SurfaceFontCharactersOnly. ShowTextLayoutValues turns it round again.
  clicked(CheckBox_Text_NOT_CharactersOnly, [this](bool On) { New_SurfaceFontCharactersOnly = !On; }, true);
  clicked(CheckBox_Font_XMLParser_Enabled, [this](bool On) { New_SurfaceFont_XMLParserEnabled = On; }, true);
  clicked(CheckBox_Font_Parser_Enabled, [this](bool On) { New_SurfaceFont_ParserEnabled = On; }, true);
  // The model options pass false: the new state is stored, but no refresh is requested from here.
  clicked(CheckBox_ThreedeeModel_Options_Autoscale, [this](bool On) { New_ThreeDeeModelAutoScale = On; }, false);
  clicked(CheckBox_ThreeDeeModel_Options_LoadTextures, [this](bool On) { New_ThreeDeeModelLoadOwnTextures = On; }, false);
  for (size_t k = 0; k < 3; ++k) {
    connect(ComboBox_ThreeDeeModel_Options_TexCalctype[k], &QComboBox::activated, this, [this, k](int I) {
      // The list position itself is stored, so 0 to 3 stand for none, XY, XZ and YZ in the order
      // ShowTextLayoutValues adds them.
      if (!Within_Alles_Anzeigen() && I >= 0) New_ThreeDeeModelTexCalcOp[k] = I;
    });
    clicked(CheckBox_ThreeDeeModel_Options_AutoCorrectTexCoords[k],
            [this, k](bool On) { New_ThreeDeeModelAutoCorrectTexCoords[k] = On; }, false);
  }
  connect(Memo_Font_XMLTaglistEditor, &QPlainTextEdit::textChanged, this, [this] {
    if (!Within_Alles_Anzeigen()) New_SurfaceFont_XMLTagList = Memo_Font_XMLTaglistEditor->toPlainText();
  });
  // The blend count is read by the transfer; the display shows the blend file then.
  connect(SpinEdit_3DModel_Blend_Count, &QSpinBox::valueChanged, this, [this](int) {
    FlagRefresh();
    Check_ContentSize();
  });
}

// Writes the edit copy into the controls with their signals held. Edits, spin box, combos and tag
// list are skipped while focused, so a refresh caused by typing doesn't disturb the typing.
void TForm_LumaVISOObjectLoadObjectCommandEditor::ShowTextLayoutValues() {
  for (size_t i = 0; i < TextSpacingEdits.size(); ++i) {
    TMouseUpDownEdit* e = TextSpacingEdits[i];
    const QString t = TextNumber(kTextNumbers[i], this->*kTextNumbers[i].Value);
    // The comparison uses the row's own format, so an unfocused "2" is rewritten if the formatted
    // text for 2 looks different.
    if (e->hasFocus() || SameTextCI(e->text(), t)) continue;
    const QSignalBlocker block(e);
    e->setText(t);
  }
  // Check boxes need no focus test: a click is complete at once, so there is no half-made input to
  // protect.
  const auto check = [](QCheckBox* B, bool On) {
    const QSignalBlocker block(B);
    B->setChecked(On);
  };
  if (!SpinEdit_Text_ScalingType->hasFocus()) {
    const QSignalBlocker block(SpinEdit_Text_ScalingType);
    SpinEdit_Text_ScalingType->setValue(New_SurfaceFontScalingType);
  }
  check(CheckBox_Text_NOT_CharactersOnly, !New_SurfaceFontCharactersOnly);
  check(CheckBox_Font_XMLParser_Enabled, New_SurfaceFont_XMLParserEnabled);
  check(CheckBox_Font_Parser_Enabled, New_SurfaceFont_ParserEnabled);
  check(CheckBox_ThreedeeModel_Options_Autoscale, New_ThreeDeeModelAutoScale);
  check(CheckBox_ThreeDeeModel_Options_LoadTextures, New_ThreeDeeModelLoadOwnTextures);
  // Compared first because setPlainText drops the cursor position and the undo history even when
  // the text is the same.
  if (!Memo_Font_XMLTaglistEditor->hasFocus() && Memo_Font_XMLTaglistEditor->toPlainText() != New_SurfaceFont_XMLTagList) {
    const QSignalBlocker block(Memo_Font_XMLTaglistEditor);
    Memo_Font_XMLTaglistEditor->setPlainText(New_SurfaceFont_XMLTagList);
  }
  for (size_t k = 0; k < 3; ++k) {
    QComboBox* combo = ComboBox_ThreeDeeModel_Options_TexCalctype[k];
    // Must be in place before the entries are added, as the first item put into an empty combo
    // changes its current index and would signal it.
    const QSignalBlocker block(combo);
    // Fills the list once; later calls find entries and skip this. The order is part of the stored
    // value, so new entries belong at the end.
    if (combo->count() == 0) combo->addItems({QStringLiteral("none"), QStringLiteral("XY"), QStringLiteral("XZ"), QStringLiteral("YZ")});
    if (!combo->hasFocus()) combo->setCurrentIndex(New_ThreeDeeModelTexCalcOp[k]);
    check(CheckBox_ThreeDeeModel_Options_AutoCorrectTexCoords[k], New_ThreeDeeModelAutoCorrectTexCoords[k]);
  }
  // Without a blend file there is no first one to name.
  if (auto* blend = PageControl_LayoutType->widget(2)->findChild<QWidget*>(QStringLiteral("GroupBox_3DModel_Blend_0")))
    blend->setVisible(SpinEdit_3DModel_Blend_Count->value() > 0);
}
