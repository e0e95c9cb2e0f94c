/*
 * Builds the form for a fade-parameters command and keeps its numbers in one record,
 * FadeParametersStatus, addressed by a flat index. That index ties together the edits, the
 * defaults, the record's members and the command's GetValue and SetValue. LoadFromCommand fills
 * the record and the edits; after that, edit changes flow through ColorChanged or ValuesChanged
 * into the record, and SaveToCommand compares the record with the command group by group. The
 * gFilling counter stops the edits from writing back into the record while code fills them.
 */
#include "editors/LumaVISO_ObjectFadeParametersCommandEditor.h"

#include "core/Globale_Definitionen_Text.h"
#include "editors/CustomSubtrackFadeValuesCommandEditor.h"
#include "editors/Frame_CustomSubtrackValueEdit.h"
#include "editors/LumaVISO_SetModeCommandEditors.h"
#include "project/CommandList_Manager_Registry.h"
#include "timeline/CustomSubTrack_Commands.h"
#include "ui/QMT_Components.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>

#include <algorithm>
#include <cmath>

namespace {
// Separate from the counters of other editors, but shared by all instances of this form.
std::atomic<int32_t> gFilling{0};

// Defaults in flat index order. An entry inserted in the middle shifts all later ones, so the enum
// below, Field and the command's own numbering must move with it.
constexpr float kDefaults[TForm_LumaVISOObjectFadeParametersCommandEditor::NumValues] = {
    1, 1, 1, 1,  // diffuse
    0, 0, 0, 1,  // emissive
    0, 0, 0, 1,  // specular
    0, 0,        // power, alpha reference
    0, 0, 0,     // centre
    0, 0, 0, 0, 0};
// First index of each block: a colour takes four places (r, g, b, a), the centre three (14 to 16)
// and the autoscroller five (17 to 21).
enum : int32_t { kDiffuse = 0, kEmissive = 4, kSpecular = 8, kPower = 12, kAlphaRef = 13, kCenter = 14, kScroller = 17 };

QString Text3(float V) { return FloatToStrFixed(V, true, 3, false); }
// Chooses the text format: indices 0 to 12, the three colours and the power, use Text3, the rest
// ValueEditText.
bool IsColorOrPower(int32_t I) { return I <= kPower; }

// Finds the command class by its name in the registry, so this editor needs no header of that
// command. The search runs once, at the first call, and its result is kept, a null one too; the
// class must therefore be registered before the first save.
TCustomCommandClass FadeParametersClass() {
  static TCustomCommandClass cls = [] {
    for (TCustomCommandClass c : RegisteredCommandClasses())
      if (c->ClassName() == QLatin1String("TLumaVISOObjectFadeParametersCommand")) return c;
    return TCustomCommandClass(nullptr);
  }();
  return cls;
}

// Page must already have a layout. The new QHBoxLayout installs itself on the group, and the
// helpers below rely on it through G->layout().
QGroupBox* Group(QWidget* Page, const char* Name, const QString& Caption) {
  auto* g = new QGroupBox(Caption, Page);
  g->setObjectName(QString::fromLatin1(Name));
  new QHBoxLayout(g);
  Page->layout()->addWidget(g);
  return g;
}

// Widgets appear from left to right in the order in which these helpers are called.
TMouseUpDownEdit* LabelledEdit(QGroupBox* G, const QString& Label, const QString& Name) {
  G->layout()->addWidget(new QLabel(Label, G));
  auto* e = new TMouseUpDownEdit(G);
  e->setObjectName(Name);
  G->layout()->addWidget(e);
  return e;
}

QPushButton* DefaultButton(QGroupBox* G, const QString& Name, const QString& Caption = QStringLiteral("Default")) {
  auto* b = new QPushButton(Caption, G);
  b->setObjectName(Name);
  b->setToolTip(QStringLiteral("Reset to default-value"));
  G->layout()->addWidget(b);
  return b;
}

// The Latin-1 buffer is a temporary that lives until the end of this statement, so the name
// pointer is valid only during the call.
QCheckBox* Box(QGroupBox* G, const QString& Name) {
  QCheckBox* b = NewAllSelectedBox(G, Name.toLatin1().constData());
  G->layout()->addWidget(b);
  return b;
}
}  // namespace

// Turns a flat index into a reference to the matching member, for reading and writing alike. Index
// 9, for example, is below kPower, so it becomes channel 1 of SpecularColor, its g. The last case
// also takes any index above the range, so callers have to stay below NumValues.
float& TForm_LumaVISOObjectFadeParametersCommandEditor::Field(TLumaVISO_FadeParametersStatus& S, int32_t I) {
  auto colour = [](TD3DColorValue& C, int32_t K) -> float& { return K == 0 ? C.r : K == 1 ? C.g : K == 2 ? C.b : C.a; };
  if (I < kEmissive) return colour(S.DiffuseColor, I);
  if (I < kSpecular) return colour(S.EmissiveColor, I - kEmissive);
  if (I < kPower) return colour(S.SpecularColor, I - kSpecular);
  switch (I) {
    case kPower: return S.SpecularPower;
    case kAlphaRef: return S.AlphaRefValue;
    case kCenter: return S.Centerpoint.x;
    case kCenter + 1: return S.Centerpoint.y;
    case kCenter + 2: return S.Centerpoint.z;
    case kScroller: return S.Autoscroller_Speed;
    case kScroller + 1: return S.Autoscroller_Offset;
    case kScroller + 2: return S.Autoscroller_Repeats;
    case kScroller + 3: return S.Autoscroller_Limit_Lo;
    default: return S.Autoscroller_Limit_Hi;
  }
}

// Unlike Field, this accepts any index and answers 0 outside the table.
float TForm_LumaVISOObjectFadeParametersCommandEditor::DefaultOf(int32_t I) {
  return I >= 0 && I < NumValues ? kDefaults[I] : 0.0f;
}

// Creates the pages and fills ValueEdit by flat index. WriteEdits later walks through all of
// ValueEdit without a null check, so each index needs its edit by the end of this constructor.
TForm_LumaVISOObjectFadeParametersCommandEditor::TForm_LumaVISOObjectFadeParametersCommandEditor(QWidget* AOwner)
    : TForm_CustomSubTrackCommandEditor(AOwner) {
  setObjectName(QStringLiteral("Form_LumaVISOObjectFadeParametersCommandEditor"));
  setWindowTitle(QStringLiteral("Edit Fade-parameters command"));

  // ---- material ----
  QWidget* material = AddPage("TabSheet_Material", QStringLiteral("Material"));
  // One row per colour. The double pointers let the loop store the created widgets in the form's
  // members.
  struct TColourGroup {
    const char* Group;
    const char* Caption;
    const char* Key;
    int32_t First;
    TQMTPanel** Swatch;
    QPushButton** Default;
    QCheckBox** Selected;
  };
  // The rows are in display order, with specular before emissive, while First carries the index, 8
  // and 4. Reordering rows moves the groups on the page without touching the data.
  const TColourGroup colours[] = {
      {"GroupBox_DiffuseColor", "Diffuse-color", "Diffuse", kDiffuse, &QMTPanel_Diffuse_RGB, &Button_Default_DiffuseColor,
       &CheckBox_Selected_DiffuseColor},
      {"GroupBox_Specular_Color", "Specular-color", "Specular", kSpecular, &QMTPanel_Specular_RGB,
       &Button_Default_SpecularColor, &CheckBox_Selected_SpecularColor},
      {"GroupBox_Emissive_Color", "Emissive-color", "Emissive", kEmissive, &QMTPanel_Emissive_RGB,
       &Button_Default_EmissiveColor, &CheckBox_Selected_EmissiveColor},
  };
  for (const TColourGroup& c : colours) {
    QGroupBox* g = Group(material, c.Group, QString::fromLatin1(c.Caption));
    const QString key = QString::fromLatin1(c.Key);
    const char* channels[] = {"R", "G", "B", "A"};
    for (int k = 0; k < 4; ++k)
      ValueEdit[size_t(c.First + k)] = LabelledEdit(g, QString::fromLatin1(channels[k]) + QLatin1Char(':'),
                                                   QStringLiteral("MouseUpDownEdit_") + key + QLatin1Char('_') +
                                                       QString::fromLatin1(channels[k]));
    // The local pointer is needed for the handlers below, which capture it by value.
    auto* swatch = *c.Swatch = new TQMTPanel(g);
    swatch->setObjectName(QStringLiteral("QMTPanel_") + key + QStringLiteral("_RGB"));
    swatch->setMinimumSize(24, 20);
    g->layout()->addWidget(swatch);
    *c.Default = DefaultButton(g, QStringLiteral("Button_Default_") + key + QStringLiteral("Color"));
    *c.Selected = Box(g, QStringLiteral("CheckBox_Selected_") + key + QStringLiteral("Color"));
    // Copied out of the row because the handlers outlive the local table; capturing c by reference
    // would leave them with a dangling reference.
    const int32_t first = c.First;
    // Any of the four channels triggers the same handler, which reads the whole colour again.
    for (int k = 0; k < 4; ++k)
      ValueEdit[size_t(first + k)]->OnChange = [this, first, swatch](QObject*) { ColorChanged(first, swatch); };
    swatch->OnClick = [this, first](QObject*) { ColorDialog(first); };
    // Only the texts are set here. The record follows through the edits' OnChange, so that path
    // has to stay connected for the button to have an effect.
    connect(*c.Default, &QPushButton::clicked, this, [this, first] {
      if (gFilling.load() > 0) return;
      for (int k = 0; k < 4; ++k) ValueEdit[size_t(first + k)]->SetText(Text3(DefaultOf(first + k)));
    });
  }
  QGroupBox* power = Group(material, "GroupBox_Specular_Power", QStringLiteral("Specular-power"));
  ValueEdit[kPower] = LabelledEdit(power, QStringLiteral("Power:"), QStringLiteral("MouseUpDownEdit_Specular_Power"));
  Button_Default_SpecularPower = DefaultButton(power, QStringLiteral("Button_Default_SpecularPower"));
  CheckBox_Selected_SpecularPower = Box(power, QStringLiteral("CheckBox_Selected_SpecularPower"));
  // The power is a block of one value, so it needs no neighbours to be read again.
  ValueEdit[kPower]->OnChange = [this](QObject*) { ValuesChanged(kPower, 1); };
  connect(Button_Default_SpecularPower, &QPushButton::clicked, this, [this] {
    if (gFilling.load() == 0) ValueEdit[kPower]->SetText(Text3(DefaultOf(kPower)));
  });

  // ---- texture settings: remembered stage only, the edits carry no value of the command ----
  QWidget* texture = AddPage("TabSheet_TextureStageSettings", QStringLiteral("Texture-settings"));
  auto* stageRow = new QWidget(texture);
  auto* stageLayout = new QHBoxLayout(stageRow);
  stageLayout->addWidget(new QLabel(QStringLiteral("select stage:"), stageRow));
  ComboBox_TexStageNr = new QComboBox(stageRow);
  ComboBox_TexStageNr->setObjectName(QStringLiteral("ComboBox_TexStageNr"));
  stageLayout->addWidget(ComboBox_TexStageNr);
  texture->layout()->addWidget(stageRow);
  GroupBox_MipmapLODBias = Group(texture, "GroupBox_MipmapLODBias", QStringLiteral("Mip-mapping"));
  LabelledEdit(GroupBox_MipmapLODBias, QStringLiteral("LOD bias:"), QStringLiteral("MouseUpDownEdit_MipmapLODBias"))
      ->setToolTip(QStringLiteral("LOD (=Level of detail) bias"));
  DefaultButton(GroupBox_MipmapLODBias, QStringLiteral("Button_Default_LOD"), QStringLiteral("D"))
      ->setToolTip(QStringLiteral("Change value(s) to default"));
  Box(GroupBox_MipmapLODBias, QStringLiteral("CheckBox_Selected_MipmapLODBias"));
  QGroupBox* bump = Group(texture, "GroupBox_Bumpmapping", QStringLiteral("Bump-mapping"));
  const char* bumpEdits[][3] = {{"Environment matrix 00:", "BumpEnvMat00", "EnvMat00"},
                                {"Environment matrix 01:", "BumpEnvMat01", "EnvMat01"},
                                {"Environment matrix 10:", "BumpEnvMat10", "EnvMat10"},
                                {"Environment matrix 11:", "BumpEnvMat11", "EnvMat11"},
                                {"Luminance scale:", "BumpEnvLScale", "LuminanceScale"},
                                {"Luminance offset:", "BumpEnvLOffset", "LuminanceOffset"}};
  for (const auto& b : bumpEdits) {
    LabelledEdit(bump, QString::fromLatin1(b[0]), QStringLiteral("MouseUpDownEdit_") + QString::fromLatin1(b[1]));
    DefaultButton(bump, QStringLiteral("Button_Default_") + QString::fromLatin1(b[2]), QStringLiteral("D"))
        ->setToolTip(QStringLiteral("Change value(s) to default"));
  }
  Box(bump, QStringLiteral("CheckBox_Selected_Bumpmapping"));
  // activated reports choices by the user only, so setCurrentIndex in LoadFromCommand does not
  // come through here.
  connect(ComboBox_TexStageNr, &QComboBox::activated, this, [this](int Index) {
    if (gFilling.load() > 0) return;
    // The range matches the three entries that LoadFromCommand puts in the list.
    TexStage = std::clamp(Index, 0, 2);
    Force_Alles_Anzeigen();
  });

  // ---- centre ----
  QWidget* centre = AddPage("TabSheet_Centerpoint", QStringLiteral("Centerpoint"));
  QGroupBox* cg = Group(centre, "GroupBox_Centerpoint", QStringLiteral("Rotation-centerpoint"));
  const char* axes[] = {"X", "Y", "Z"};
  for (int k = 0; k < 3; ++k) {
    ValueEdit[size_t(kCenter + k)] = LabelledEdit(cg, QString::fromLatin1(axes[k]) + QLatin1Char(':'),
                                                 QStringLiteral("MouseUpDownEdit_Centerpoint") + QString::fromLatin1(axes[k]));
    // The centre is handled as a block: a change on one axis reads X, Y and Z again.
    ValueEdit[size_t(kCenter + k)]->OnChange = [this](QObject*) { ValuesChanged(kCenter, 3); };
  }
  Button_Default_Centerpoint = DefaultButton(cg, QStringLiteral("Button_Default_Centerpoint"));
  CheckBox_Selected_Centerpoint = Box(cg, QStringLiteral("CheckBox_Selected_Centerpoint"));
  auto* help = new QPlainTextEdit(centre);
  help->setObjectName(QStringLiteral("Memo_Centerpointhelp"));
  help->setReadOnly(true);
  help->setPlainText(QStringLiteral("Adjust the point, around which the object will be rotated.\n"
                                    "This point is given in object-coordinates,\n"
                                    "and the center of each object is (0, 0, 0)\n "));
  centre->layout()->addWidget(help);
  connect(Button_Default_Centerpoint, &QPushButton::clicked, this, [this] {
    if (gFilling.load() > 0) return;
    // ValueEditText is the format WriteEdits uses for these indices too, so a reset value looks
    // the same as a loaded one.
    for (int k = 0; k < 3; ++k) ValueEdit[size_t(kCenter + k)]->SetText(ValueEditText(DefaultOf(kCenter + k)));
  });

  // ---- alpha reference ----
  QWidget* alpha = AddPage("TabSheet_AlphaReference", QStringLiteral("Alpha-reference"));
  GroupBox_AlphaReferenceValue = Group(alpha, "GroupBox_AlphaReferenceValue", QStringLiteral("Alpha-reference value"));
  ValueEdit[kAlphaRef] = new TMouseUpDownEdit(GroupBox_AlphaReferenceValue);
  ValueEdit[kAlphaRef]->setObjectName(QStringLiteral("MouseUpDownEdit_AlphaReferenceValue"));
  GroupBox_AlphaReferenceValue->layout()->addWidget(ValueEdit[kAlphaRef]);
  Button_Default_AlphaRef = DefaultButton(GroupBox_AlphaReferenceValue, QStringLiteral("Button_Default_AlphaRef"));
  CheckBox_Selected_AlphaReference = Box(GroupBox_AlphaReferenceValue, QStringLiteral("CheckBox_Selected_AlphaReference"));
  ValueEdit[kAlphaRef]->OnChange = [this](QObject*) { ValuesChanged(kAlphaRef, 1); };
  connect(Button_Default_AlphaRef, &QPushButton::clicked, this, [this] {
    if (gFilling.load() == 0) ValueEdit[kAlphaRef]->SetText(ValueEditText(DefaultOf(kAlphaRef)));
  });

  // ---- autoscroller ----
  QWidget* scroller = AddPage("TabSheet_AutoScroller", QStringLiteral("Autoscroller"));
  const char* parts[][3] = {{"Speed", "S:", "Speed"},       {"Offset", "O:", "Offset"}, {"Repeats", "R:", "Repeats"},
                            {"Limit LO", "L:", "Limit_Lo"}, {"Limit Hi", "H:", "Limit_Hi"}};
  // k is both the row and the offset from kScroller, so the row order must match the order in
  // Field: speed, offset, repeats, low limit, high limit.
  for (int k = 0; k < 5; ++k) {
    const QString key = QString::fromLatin1(parts[k][2]);
    auto* g = new QGroupBox(QString::fromLatin1(parts[k][0]), scroller);
    g->setObjectName(QStringLiteral("GroupBox_Autoscroller_") + key);
    new QHBoxLayout(g);
    scroller->layout()->addWidget(g);
    ValueEdit[size_t(kScroller + k)] =
        LabelledEdit(g, QString::fromLatin1(parts[k][1]), QStringLiteral("MouseUpDownEdit_Autoscroller_") + key);
    // All five edits share one block for reading, although each has its own check box for saving.
    ValueEdit[size_t(kScroller + k)]->OnChange = [this](QObject*) { ValuesChanged(kScroller, 5); };
    Button_Default_Autoscroller[size_t(k)] =
        DefaultButton(g, QStringLiteral("Button_Default_Autoscroller_") + key, QStringLiteral("D"));
    CheckBox_Selected_Autoscroller[size_t(k)] = Box(g, QStringLiteral("CheckBox_Selected_Autoscroller_") + key);
    connect(Button_Default_Autoscroller[size_t(k)], &QPushButton::clicked, this, [this, k] {
      if (gFilling.load() > 0) return;
      // Unlike the other default buttons, this one writes the record first and lets Alles_Anzeigen
      // bring the value into the edit.
      Field(FadeParametersStatus, kScroller + k) = DefaultOf(kScroller + k);
      Alles_Anzeigen(this);
    });
  }
  UpdateDragDropRegistrationForAllComponents();
}

// Takes a colour from its four texts, first to the swatch and then, if the change did not come
// from filling, to the record. Editing one channel rewrites all four from their texts.
void TForm_LumaVISOObjectFadeParametersCommandEditor::ColorChanged(int32_t First, TQMTPanel* Swatch) {
  int32_t bytes[4];
  for (int k = 0; k < 4; ++k) bytes[k] = ColorChannelFromText(ValueEdit[size_t(First + k)]->text());
  // The swatch follows the texts also while the form is filled.
  Swatch->SetColor(QColor(bytes[0], bytes[1], bytes[2]));
  // Here the path to the record ends during filling; otherwise values rounded for display would
  // replace the exact ones.
  if (gFilling.load() > 0 || FDisableUpdateToProject) return;
  // Channels are bytes in between, so an edited colour lands on steps of 1/255: a byte of 128 is
  // stored as about 0.50196.
  for (int k = 0; k < 4; ++k) Field(FadeParametersStatus, First + k) = float(bytes[k]) / 255.0f;
}

// Reads Count texts from First on and stores them one by one. It stops at the first text that is
// no number: with X as 1.5 and Y as a lone minus sign, X is stored while Y and Z keep their old
// values.
void TForm_LumaVISOObjectFadeParametersCommandEditor::ValuesChanged(int32_t First, int32_t Count) {
  if (gFilling.load() > 0 || FDisableUpdateToProject) return;
  for (int32_t i = First; i < First + Count; ++i) {
    bool ok = false;
    // toFloat follows the C locale whatever the system setting, so the decimal separator has to be
    // a point.
    const float v = ValueEdit[size_t(i)]->text().trimmed().toFloat(&ok);
    // The second test is needed because toFloat accepts texts such as inf and nan as valid
    // numbers.
    if (!ok || !std::isfinite(v)) return;
    Field(FadeParametersStatus, i) = v;
  }
}

// Lets the user pick red, green and blue; the alpha edit at First + 3 is not touched.
void TForm_LumaVISOObjectFadeParametersCommandEditor::ColorDialog(int32_t First) {
  if (FDisableUpdateToProject) return;
  const QColor start(ColorChannelFromText(ValueEdit[size_t(First)]->text()),
                     ColorChannelFromText(ValueEdit[size_t(First + 1)]->text()),
                     ColorChannelFromText(ValueEdit[size_t(First + 2)]->text()));
  const QColor chosen = QColorDialog::getColor(start, this, QStringLiteral("Color"));
  // The dialog returns an invalid colour when it is cancelled.
  if (!chosen.isValid()) return;
  const int rgb[3] = {chosen.red(), chosen.green(), chosen.blue()};
  // The choice goes through the texts, like typed input, and reaches the record by ColorChanged. A
  // red of 51, for example, is 51 / 255 = 0.2.
  for (int k = 0; k < 3; ++k) ValueEdit[size_t(First + k)]->SetText(Text3(float(rgb[k]) / 255.0f));
}

// Shows the whole record in the edits. The caller has to hold the fill guard, or the change
// handlers would write the rounded texts back into the record.
void TForm_LumaVISOObjectFadeParametersCommandEditor::WriteEdits() {
  for (int32_t i = 0; i < NumValues; ++i) {
    const float v = Field(FadeParametersStatus, i);
    ValueEdit[size_t(i)]->SetText(IsColorOrPower(i) ? Text3(v) : ValueEditText(v));
  }
}

// Refreshes the autoscroller edits only; the colours, power, centre and alpha reference are
// written by WriteEdits on loading and by their own buttons.
void TForm_LumaVISOObjectFadeParametersCommandEditor::Alles_Anzeigen(QObject* Sender) {
  // Also breaks the circle in which a refresh sets a text and the text asks for another refresh.
  if (gFilling.load() > 0) return;
  TEditorFillGuard guard(gFilling);
  TForm_CustomSubTrackCommandEditor::Alles_Anzeigen(Sender);
  for (int32_t i = kScroller; i < NumValues; ++i) {
    TMouseUpDownEdit* e = ValueEdit[size_t(i)];
    // The edit with the focus is left out so that a number being typed is not reformatted under
    // the cursor.
    if (!e->hasFocus()) e->SetText(ValueEditText(Field(FadeParametersStatus, i)));
  }
}

TForm_CustomCommandEditor* TLumaVISOObjectFadeParametersCommandEditor::EditorFormClass(QWidget* AOwner) {
  return new TForm_LumaVISOObjectFadeParametersCommandEditor(AOwner);
}

// Fills record and widgets from the command under the guard, then refreshes once the guard is
// gone.
void TLumaVISOObjectFadeParametersCommandEditor::LoadFromCommand() {
  TCustomSubTrackCommandEditor::LoadFromCommand();
  TForm_LumaVISOObjectFadeParametersCommandEditor* form = Form();
  // The cast goes to the general fade-values base, because GetValue and SetValue are all that is
  // needed here.
  auto* c = form != nullptr ? dynamic_cast<TCustomSubTrackFadeValuesCommand*>(form->FCommand) : nullptr;
  if (c == nullptr) return;
  {
    TEditorFillGuard guard(gFilling);
    // Used twice: WriteEdits needs the record filled before it runs, and the second call at the
    // end of the block settles the final values.
    auto copy = [&] {
      for (int32_t i = 0; i < TForm_LumaVISOObjectFadeParametersCommandEditor::NumValues; ++i)
        TForm_LumaVISOObjectFadeParametersCommandEditor::Field(form->FadeParametersStatus, i) = c->GetValue(i);
    };
    copy();
    form->WriteEdits();
    // The stage is remembered in the editor object, not in the command, so it is brought into
    // range before it serves as a list index.
    mTexStage = std::clamp(mTexStage, 0, 2);
    form->TexStage = mTexStage;
    const QSignalBlocker block(form->ComboBox_TexStageNr);
    form->ComboBox_TexStageNr->clear();
    form->ComboBox_TexStageNr->addItems({QStringLiteral("Image (0)"), QStringLiteral("Mask 1"), QStringLiteral("Mask 2")});
    form->ComboBox_TexStageNr->setCurrentIndex(form->TexStage);
    form->GroupBox_AlphaReferenceValue->setToolTip(
        QStringLiteral("Value specifying a reference alpha value against which pixels are tested\r\n"
                       "when alpha-testing is enabled."));
    form->GroupBox_MipmapLODBias->setToolTip(QStringLiteral(
        "Used to change the level of detail (LOD) bias for mipmaps:\r\n"
        " Each unit bias (+/-1.0) biases the selection by exactly one mipmap level.\r\n"
        " Positive values cause the use of larger mipmap levels, resulting in a sharper but more aliased image.\r\n"
        " Negative values cause the use of smaller mipmap levels, resulting in a blurrier image."));
    // The record holds the command's exact values, whatever the edits' rounding shows.
    copy();
  }
  // Outside the guarded block, since Alles_Anzeigen does nothing while gFilling is above zero.
  form->Force_Alles_Anzeigen();
}

// Writes the record, not the texts, into ACommand, so values the user never edited are compared at
// full precision and do not count as changed through display rounding.
void TLumaVISOObjectFadeParametersCommandEditor::SaveToCommand(TCustomCommand* ACommand) {
  TCustomSubTrackCommandEditor::SaveToCommand(ACommand);
  TForm_LumaVISOObjectFadeParametersCommandEditor* form = Form();
  auto* c = dynamic_cast<TCustomSubTrackFadeValuesCommand*>(ACommand);
  if (form == nullptr || c == nullptr) return;
  // Stored before any group is checked, so the chosen stage is remembered even if no value
  // changes.
  mTexStage = form->TexStage;
  const TCustomCommandClass cls = FadeParametersClass();
  // A check box together with the run of indices it governs.
  struct TGroup {
    QCheckBox* Box;
    int32_t First, Count;
  };
  // The centre has one box for three values, while the autoscroller has one box per value, so its
  // speed can be carried to other commands without its limits.
  const TGroup groups[] = {
      {form->CheckBox_Selected_DiffuseColor, kDiffuse, 4},     {form->CheckBox_Selected_SpecularColor, kSpecular, 4},
      {form->CheckBox_Selected_EmissiveColor, kEmissive, 4},   {form->CheckBox_Selected_SpecularPower, kPower, 1},
      {form->CheckBox_Selected_Centerpoint, kCenter, 3},       {form->CheckBox_Selected_AlphaReference, kAlphaRef, 1},
      {form->CheckBox_Selected_Autoscroller[0], kScroller, 1}, {form->CheckBox_Selected_Autoscroller[1], kScroller + 1, 1},
      {form->CheckBox_Selected_Autoscroller[2], kScroller + 2, 1}, {form->CheckBox_Selected_Autoscroller[3], kScroller + 3, 1},
      {form->CheckBox_Selected_Autoscroller[4], kScroller + 4, 1},
  };
  const char* const centre[] = {"Centerpoint.x", "Centerpoint.y", "Centerpoint.z"};
  for (const TGroup& g : groups) {
    // Skips the whole group for this command, leaving its values as they are.
    if (!IsCommandAffected(c, g.Box->isChecked(), cls)) continue;
    for (int32_t i = g.First; i < g.First + g.Count; ++i) {
      const float v = TForm_LumaVISOObjectFadeParametersCommandEditor::Field(form->FadeParametersStatus, i);
      // An exact comparison is right here, because an untouched value is the same float that
      // LoadFromCommand copied from the command.
      if (c->GetValue(i) == v) continue;
      // Only centre values pass a name: index 15 gives 15 - 14 = 1, which is Centerpoint.y. The
      // change is announced before SetValue, while the command still holds the old value.
      SomeParameterChanged_Check(c, g.First == kCenter ? QString::fromLatin1(centre[i - kCenter]) : QString());
      c->SetValue(i, v);
    }
  }
}
