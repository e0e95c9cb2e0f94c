// The load-object editor's pages, fixed lists and run-time pages (masks, shader channels).

#include "core/Globale_Definitionen_FileTypes.h"
#include "core/Globale_Definitionen_Log.h"
#include "media_types/QMT_StreamingMEDIA_BaseClasses_DataObject.h"
#include "core/Globale_Definitionen_Text.h"
#include "editors/LumaVISO_LoadObjectCommandEditor.h"
#include "editors/LumaVISO_SetModeCommandEditors.h"
#include "render/core/QMT_D3D_Renderer.h"
#include "render/foundation/QMT_Renderer_Types_Defaults.h"
#include "render/foundation/QMT_Renderer_Types_Formats.h"
#include "render/foundation/QMT_Renderer_UnitRoutines.h"
#include "ui/QMT_Components.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include <functional>

// Builds the load-object editor's widgets and holds the tables and converters that turn stored
// values into combo rows and back. The constructor makes the pages through small helpers that name
// a control and store it in its field, then runs the Create steps, and after them the Connect
// steps, which need the controls. FillLists supplies most combo rows separately. Shader channel
// frames and extra mask pages are made on demand. Mask pages, frame records and mask data share
// one index, kept in step by Adjust_ShaderMasks_PagesCount. A global counter marks a running
// refresh, during which the mask handlers ignore signals.
std::atomic<int32_t> WithinAllesAnzeigen_Count{0};
bool Within_Alles_Anzeigen() { return WithinAllesAnzeigen_Count.load() > 0; }
// Calls have to come in pairs, because the count is a nesting depth: after two raises and one
// lowering it is 1, and Within_Alles_Anzeigen still returns true. A missing lowering would keep
// the handlers of ConnectMaskFrame from storing input from then on.
void WithinAllesAnzeigen_Change(bool Raise) {
  if (Raise)
    ++WithinAllesAnzeigen_Count;
  else
    --WithinAllesAnzeigen_Count;
}
// Points at a form without owning it. The destructor clears it when it refers to the dying form,
// and ConnectMaskFrame tests it for null before asking for a refresh.
TForm_LumaVISOObjectLoadObjectCommandEditor* ActiveLoadObjectEditorForm = nullptr;

// DXGI format numbers in the order of the combo rows. The two converters below and the format
// combos rely on this order, and several loops repeat the length 15 as a literal, so a new entry
// means changing those bounds too. The values are distinct, which makes the way from format to row
// unambiguous.
const int32_t RenderTargetFormatTable[15] = {0, 28, 87, 24, 11, 10, 2, 26, 6, 49, 35, 16, 61, 56, 41};
// The same scheme for depth buffers: the entry at position i becomes row i in the depth combos of
// the image and the mask.
const int32_t DepthBufferFormatTable[5] = {0, 40, 20, 45, 55};

// The count includes the full-size level, so the text shows one less: 5 gives "4 mipmaps", 2 gives
// "1 mipmap" and 1 means there are none. Zero and negative counts read as automatic.
QString MipmapCountText(int32_t Count) {
  if (Count <= 0) return QStringLiteral("ALL / Automatic");
  if (Count == 1) return QStringLiteral("OFF / No mipmaps");
  if (Count == 2) return QStringLiteral("1 mipmap");
  return QString::number(Count - 1) + QStringLiteral(" mipmaps");
}

// Searches the table from the front, so 87 gives row 2. A format that is not listed gives -1,
// which a combo box takes as no selection.
int32_t RenderTargetFormatToItem(uint32_t Format) {
  for (int32_t i = 0; i < 15; ++i)
    if (uint32_t(RenderTargetFormatTable[i]) == Format) return i;
  return -1;
}
// The reverse of RenderTargetFormatToItem for listed formats: row 2 gives 87. A row outside 0 to
// 14 gives 0, so a format that is not in the table does not survive the round trip through the
// combo: it becomes -1 on the way in and 0 on the way out.
uint32_t RenderTargetItemToFormat(int32_t Item) {
  return Item >= 0 && Item < 15 ? uint32_t(RenderTargetFormatTable[Item]) : 0;
}

// The rows stand for square sizes, so 256 by 128 gives -1 straight away. A square size gives -1 as
// well when the first 15 table entries don't hold it.
int32_t TextureSizeRowOf(int32_t Width, int32_t Height) {
  if (Width != Height) return -1;
  for (int32_t i = 0; i < 15; ++i)
    if (TextureSizeTable[i].Value == Width) return i;
  return -1;
}

namespace {

// Sets the object name and hands the same pointer back with its own type, so that creating, naming
// and storing fit in one expression. The names are more than labels: the display steps find some
// groups and pages by them with findChild.
template <class W>
W* Named(W* Widget, const char* Name) {
  Widget->setObjectName(QString::fromLatin1(Name));
  return Widget;
}
QCheckBox* Box(QWidget* Parent, const char* Name, const QString& Caption, const QString& Hint = QString()) {
  auto* b = Named(new QCheckBox(Caption, Parent), Name);
  if (!Hint.isEmpty()) b->setToolTip(Hint);
  return b;
}
// A new spin box starts at 0, and setRange moves that into the range. A box with the range 1 to
// 500 therefore starts at 1 unless the caller sets a value afterwards.
QSpinBox* Spin(QWidget* Parent, const char* Name, int32_t Min, int32_t Max, int32_t Step = 1) {
  auto* s = Named(new QSpinBox(Parent), Name);
  s->setRange(Min, Max);
  s->setSingleStep(Step);
  return s;
}
QGroupBox* Group(QWidget* Page, const char* Name, const QString& Caption, const QString& Hint = QString()) {
  auto* g = Named(new QGroupBox(Caption, Page), Name);
  if (!Hint.isEmpty()) g->setToolTip(Hint);
  // The layout attaches itself to the group through its parent argument. Row depends on it being a
  // QFormLayout.
  new QFormLayout(g);
  // A page without a layout still becomes the group's parent, but nothing positions the group
  // there.
  if (Page->layout() != nullptr) Page->layout()->addWidget(g);
  return g;
}
// The cast is unchecked, so G must come from Group or GroupOf. A group box built by hand with
// another layout, such as the comment colour's, must not be passed in.
void Row(QGroupBox* G, const QString& Label, QWidget* W) {
  static_cast<QFormLayout*>(G->layout())->addRow(Label, W);
}
void Row(QGroupBox* G, QWidget* W) { static_cast<QFormLayout*>(G->layout())->addRow(W); }
// The page is created without a parent because addTab takes it over. Its vertical layout has to
// exist before groups are made on it, since Group adds itself to the layout it finds.
QWidget* SubPage(QTabWidget* Tabs, const char* Name, const QString& Caption) {
  auto* p = Named(new QWidget(), Name);
  new QVBoxLayout(p);
  Tabs->addTab(p, Caption);
  return p;
}

// One row of a group: a control made, named and stored in its field, with its label.
struct TGroupRow {
  // Creation is put off until the group exists, because the control needs the group as its parent.
  // The call list can therefore describe the rows before there is a widget to hold them.
  std::function<QWidget*(QGroupBox*)> Make;
  QString Label;
};
template <class W>
TGroupRow Make(W*& Field, const char* Name, const QString& Label = QString()) {
  // The captured reference is to the form's own field and not to a local, so the assignment
  // reaches the form when GroupOf calls the function later. Name is kept as a bare pointer, which
  // suits string literals. W needs a constructor that takes just the parent.
  return {[&Field, Name](QGroupBox* G) { return Field = Named(new W(G), Name); }, Label};
}
TGroupRow AllSelected(QCheckBox*& Field, const char* Name) {
  return {[&Field, Name](QGroupBox* G) { return Field = NewAllSelectedBox(G, Name); }, QString()};
}
TGroupRow Check(QCheckBox*& Field, const char* Name, const QString& Caption, const QString& Hint = QString()) {
  // Caption and Hint are captured by value because the temporaries they come from need not outlive
  // the description of the row.
  return {[&Field, Name, Caption, Hint](QGroupBox* G) { return Field = Box(G, Name, Caption, Hint); }, QString()};
}
TGroupRow Spinner(QSpinBox*& Field, const char* Name, int32_t Min, int32_t Max, const QString& Label = QString()) {
  return {[&Field, Name, Min, Max](QGroupBox* G) { return Field = Spin(G, Name, Min, Max); }, Label};
}
// A group of Page whose controls are made in row order.
QGroupBox* GroupOf(QWidget* Page, const char* Name, const QString& Caption, std::initializer_list<TGroupRow> Rows) {
  // The returned group lets a caller chain a tooltip or hide the group at once. When this function
  // returns, the fields named in Rows are filled and can be used by the next statement.
  QGroupBox* g = Group(Page, Name, Caption);
  for (const TGroupRow& r : Rows) {
    QWidget* w = r.Make(g);
    // A row without a label spans both columns of the form, which is how check boxes with their
    // own caption are placed.
    if (r.Label.isEmpty())
      Row(g, w);
    else
      Row(g, r.Label, w);
  }
  return g;
}

void Fill(QComboBox* Combo, const QStringList& Items) {
  // Clearing drops the selection, and the first rows added to an empty combo select row 0. Both
  // would signal a change that no user made. The blocker hides that, but the earlier selection is
  // still lost, so the stored value has to be shown again after a fill.
  const QSignalBlocker block(Combo);
  Combo->clear();
  Combo->addItems(Items);
}

QStringList AlphaMethods() {
  return {QStringLiteral("Color-map: Image-Alpha"),       QStringLiteral("Color-map: A = 1, if (color <> 0)"),
          QStringLiteral("Color-map: A = 1"),             QStringLiteral("Color-map: A = R"),
          QStringLiteral("Color-map: A = G"),             QStringLiteral("Color-map: A = B"),
          QStringLiteral("Color-map: A = mean average(RGB)"), QStringLiteral("Color-map: A = min(RGB)"),
          QStringLiteral("Color-map: A = max(RGB)"),      QStringLiteral("Color-map: A = sum(RGB)"),
          QStringLiteral("Color-map: RGB without Alpha")};
}
QStringList TextureSizes() {
  QStringList l;
  // The value 1 is a marker and not a size: it becomes " Source". Another value such as 256
  // becomes " 256 x 256". The rows follow the table, so row numbers agree with TextureSizeRowOf.
  for (const TQMT_D3DParameter& p : TextureSizeTable)
    l << (p.Value == 1 ? QStringLiteral(" Source") : QStringLiteral(" %1 x %1").arg(p.Value));
  return l;
}
QStringList FormatNames() {
  QStringList l;
  for (int32_t f : RenderTargetFormatTable) l << DXGI_FormatToName(f);
  return l;
}
QStringList RenderTargetFormats() {
  QStringList l = FormatNames();
  // Row 0 stands for format 0 in the table, but here it shows the name of format 87 marked as the
  // default. Format 87 also has its own row 2, so the two rows read alike apart from the suffix
  // and give different numbers, 0 and 87.
  l[0] = DXGI_FormatToName(87) + QStringLiteral(" (default)");
  return l;
}
QStringList DepthFormats() {
  QStringList l;
  for (int32_t f : DepthBufferFormatTable) l << DXGI_FormatToName(f);
  return l;
}
// Shared by the shader rendertarget and the shadowmap combos, so a change of order affects both.
QStringList SizeTypes() {
  return {QStringLiteral("Manual"), QStringLiteral("Size of BackBuffer"), QStringLiteral("Size of Image"),
          QStringLiteral("Size of Mask0"), QStringLiteral("Size of Mask1")};
}

}  // namespace

// The controls are created page by page, and the order of the blocks sets the order of the tabs.
// Signals are connected at the end, so start values set on the way reach none of the handlers
// connected there. Most combos stay empty in this body and get their rows from FillLists.
TForm_LumaVISOObjectLoadObjectCommandEditor::TForm_LumaVISOObjectLoadObjectCommandEditor(QWidget* AOwner)
    : TForm_CustomSubTrackCommandEditor(AOwner) {
  setObjectName(QStringLiteral("Form_LumaVISOObjectLoadObjectCommandEditor"));
  setWindowTitle(QStringLiteral("Edit load-object command"));

  // "Comment" (the base's page) gains the comment colour.
  {
    auto* g = Named(new QGroupBox(QStringLiteral("Color"), TabSheet_Basics), "GroupBox_CommentColor");
    g->setToolTip(QStringLiteral("Color shown in vertical scrollbar if this command is actually loaded"));
    // This group is laid out side by side, so it is built by hand instead of through Group and
    // Row.
    auto* l = new QHBoxLayout(g);
    Edit_CommentColor = Named(new QLineEdit(g), "Frame_ORV_ColorBox_CommentColor");
    CheckBox_Selected_Comment_Color = NewAllSelectedBox(g, "CheckBox_Selected_Comment_Color");
    l->addWidget(Edit_CommentColor, 1);
    l->addWidget(CheckBox_Selected_Comment_Color);
    // The page belongs to the base class, so its layout is checked before use. Without one the
    // group is still a child of the page.
    if (TabSheet_Basics->layout() != nullptr) TabSheet_Basics->layout()->addWidget(g);
  }

  // "Basics"
  TabSheet_Basic = AddPage("TabSheet_Basic", QStringLiteral("Basics"));
  {
    GroupOf(TabSheet_Basic, "GroupBox_MultiheadVisibility", QStringLiteral("Visibility"),
            {Make(ComboBox_MultiheadVisibility, "ComboBox_MultiheadVisibility"),
             AllSelected(CheckBox_Selected_MultiheadVisibility, "CheckBox_Selected_MultiheadVisibility")})
        ->setToolTip(QStringLiteral("Multihead visibility: Defines on which head(s) this object will be drawn in Multihead-mode"));
    GroupOf(TabSheet_Basic, "GroupBox_HeadsToLoadList", QStringLiteral("Load-on-Heads list"),
            {Make(Edit_HeadsToLoadList, "Edit_HeadsToLoadList"),
             AllSelected(CheckBox_Selected_HeadsToLoadList, "CheckBox_Selected_HeadsToLoadList")})
        ->setToolTip(QStringLiteral("Only load this object on clients rendering the at least on head of the list"));
    GroupOf(TabSheet_Basic, "GroupBox_PreloadTime", QStringLiteral("Preload-time"),
            {Make(MouseUpDownEdit_PreloadTime, "MouseUpDownEdit_PreloadTime"),
             AllSelected(CheckBox_Selected_PreloadTime, "CheckBox_Selected_PreloadTime")})
        ->setToolTip(QStringLiteral("Edit the preload-time of the command (How much time can be used to transfer the image "
                                    "from harddisk to the graphics-card)"));
    // One variable serves the hand-built groups of this block in turn. It must be set to the new
    // group before the controls are created, as they take it as their parent.
    QGroupBox* g = nullptr;
    g = Group(TabSheet_Basic, "GroupBox_Scaling", QStringLiteral("Scaling"));
    CheckBox_lumaVISO_ScaleNewObjects_BIG = Box(g, "CheckBox_lumaVISO_ScaleNewObjects_BIG", QStringLiteral("Touch from outside"));
    CheckBox_lumaVISO_ScaleNewObjects_SMALL = Box(g, "CheckBox_lumaVISO_ScaleNewObjects_SMALL", QStringLiteral("Touch from inside"));
    CheckBox_Selected_ImageScaling = NewAllSelectedBox(g, "CheckBox_Selected_ImageScaling");
    Row(g, CheckBox_lumaVISO_ScaleNewObjects_BIG);
    Row(g, CheckBox_lumaVISO_ScaleNewObjects_SMALL);
    Row(g, CheckBox_Selected_ImageScaling);
    g = Group(TabSheet_Basic, "GroupBox_ImageWorldAspectRatio", QStringLiteral("Base aspect ratio"));
    MouseUpDownEdit_ImageWorldAspectRatio = Named(new TMouseUpDownEdit(g), "MouseUpDownEdit_ImageWorldAspectRatio");
    CheckBox_Selected_ImageWorldAspectRatio = NewAllSelectedBox(g, "CheckBox_Selected_ImageWorldAspectRatio");
    Row(g, MouseUpDownEdit_ImageWorldAspectRatio);
    {
      auto* buttons = new QWidget(g);
      auto* l = new QHBoxLayout(buttons);
      l->setContentsMargins(0, 0, 0, 0);
      // The lambda takes the row widget and its layout by reference and is used up within this
      // block, so it does not outlive them.
      const auto button = [&](const char* Name, const QString& Caption, const QString& Hint) {
        auto* b = Named(new QPushButton(Caption, buttons), Name);
        b->setToolTip(Hint);
        l->addWidget(b);
        return b;
      };
      Button_ImageWorldAspectRatio_To_ScreenAR = button("Button_ImageWorldAspectRatio_To_ScreenAR",
                                                        QStringLiteral("Screen"),
                                                        QStringLiteral("Set to aspectratio of the screen"));
      Button_ImageWorldAspectRatio_To_ProjectAR = button("Button_ImageWorldAspectRatio_To_ProjectAR",
                                                         QStringLiteral("Project"),
                                                         QStringLiteral("Set to aspectratio of the project"));
      Button_ImageWorldAspectRatio_To_Rendertarget =
          button("Button_ImageWorldAspectRatio_To_Rendertarget", QStringLiteral("RTarget"),
                 QStringLiteral("Set to aspectratio of current rendertarget (or Screen)"));
      Row(g, buttons);
    }
    Row(g, CheckBox_Selected_ImageWorldAspectRatio);
    GroupOf(TabSheet_Basic, "GroupBox_BasicForm", QStringLiteral("Basic Form"),
            {Make(ComboBox_BasicForm, "ComboBox_BasicForm"), AllSelected(CheckBox_Selected_Appearance, "CheckBox_Selected_Appearance")});
    GroupOf(TabSheet_Basic, "GroupBox_ZImage", QStringLiteral("Z-image"),
            {Make(Edit_ZImagefile, "Edit_ZImagefile"), AllSelected(CheckBox_Selected_ZImage, "CheckBox_Selected_ZImage")})
        ->setToolTip(QStringLiteral("The Z-image modifies the Z-coordinates of the basic-form."));
    // The expanding spacer takes the spare height, which keeps the groups at the top of the page.
    TabSheet_Basic->layout()->addItem(new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Expanding));
  }

  // "Type"
  TabSheet_ObjectParameters = AddPage("TabSheet_ObjectParameters", QStringLiteral("Type"));
  {
    PageControl_LayoutType = Named(new QTabWidget(TabSheet_ObjectParameters), "PageControl_LayoutType");
    TabSheet_ObjectParameters->layout()->addWidget(PageControl_LayoutType);
    QWidget* image = SubPage(PageControl_LayoutType, "TabSheet_Form_Image", QStringLiteral("Image"));
    QWidget* text = SubPage(PageControl_LayoutType, "TabSheet_Form_Text", QStringLiteral("Text"));
    QWidget* model = SubPage(PageControl_LayoutType, "TabSheet_Form_3DModel", QStringLiteral("3D-Model"));
    // The image page gets just a stretch here, so it starts out blank.
    static_cast<QVBoxLayout*>(image->layout())->addStretch(1);
    GroupOf(text, "GroupBox_Text_Font", QStringLiteral("Font"),
            {Make(ComboBox_Text_Type, "ComboBox_Text_Type", QStringLiteral("Type:")),
             Make(Edit_Text_FontName, "Edit_Text_FontName", QStringLiteral("Name:")),
             Spinner(SpinEdit_Text_FontHeight, "SpinEdit_Text_FontHeight", 1, 1000, QStringLiteral("Size:")),
             AllSelected(CheckBox_Selected_Text_Font, "CheckBox_Selected_Text_Font")});
    GroupOf(text, "GroupBox_Text_Settings", QStringLiteral("Alignment"),
            {Make(ComboBox_Text_SurfaceFontTextAlignment_X, "ComboBox_Text_SurfaceFontTextAlignment_X", QStringLiteral("X:")),
             Make(ComboBox_Text_SurfaceFontTextAlignment_Y, "ComboBox_Text_SurfaceFontTextAlignment_Y", QStringLiteral("Y:")),
             AllSelected(CheckBox_Selected_Text_Type, "CheckBox_Selected_Text_Type")});
    GroupOf(text, "GroupBox_Text_Content", QStringLiteral("Text"),
            {Make(Memo_Text_Content, "Memo_Text_Content"),
             AllSelected(CheckBox_Selected_Text_Content, "CheckBox_Selected_Text_Content"),
             Make(Edit_Text_FilenameURL, "Edit_Text_FilenameURL", QStringLiteral("File/URL:")),
             AllSelected(CheckBox_Selected_Text_FilenameURLXML, "CheckBox_Selected_Text_FilenameURLXML"),
             AllSelected(CheckBox_Selected_Text_Parsing, "CheckBox_Selected_Text_Parsing")});
    // Blending between models is not offered yet: the count stays as read, out of sight.
    GroupOf(model, "GroupBox_BlendModels", QStringLiteral("Blend models"),
            {Spinner(SpinEdit_3DModel_Blend_Count, "SpinEdit_3DModel_Blend_Count", 0,
                     TLumaVISOObjectLoadObjectCommand::BlendFileMAX),
             AllSelected(CheckBox_Selected_3DModel_Blend_Count, "CheckBox_Selected_3DModel_Blend_Count")})
        ->setVisible(false);
    // The field is set inside the GroupOf call above, so this line cannot move ahead of it.
    CheckBox_Selected_3DModel_Blend_Count->setToolTip(QStringLiteral("Set relative address for all selected commands"));
    GroupOf(model, "GroupBox_3DModel", QStringLiteral("3D-Model"),
            {Make(Edit_3DModel_File, "Edit_3DModel_File", QStringLiteral("File:")),
             AllSelected(CheckBox_Selected_3DModel_File, "CheckBox_Selected_3DModel_File"),
             AllSelected(CheckBox_Selected_ThreedeeModel_Options, "CheckBox_Selected_ThreedeeModel_Options")});
    GroupOf(model, "GroupBox_3DModel_Blend_0", QStringLiteral("Blend model[0]"),
            {Make(Edit_3DModel_Blend_0, "Edit_3DModel_Blend_0"),
             AllSelected(CheckBox_Selected_3DModel_Blend_0, "CheckBox_Selected_3DModel_Blend_0")});
    // The hidden panel the layout type is stored through.
    auto* hidden = Named(new QWidget(TabSheet_ObjectParameters), "Panel_LayoutTypeHidden");
    auto* hl = new QHBoxLayout(hidden);
    ComboBox_LayoutType = Named(new QComboBox(hidden), "ComboBox_LayoutType");
    // These rows are not in the order of the tabs above: row 1 is the 3D model and row 2 the text,
    // while tab 1 is the text and tab 2 the 3D model. A row number must be translated before it is
    // used as a tab index.
    ComboBox_LayoutType->addItems({QStringLiteral("Image"), QStringLiteral("3D-Model"), QStringLiteral("Text")});
    CheckBox_Selected_LayoutType = NewAllSelectedBox(hidden, "CheckBox_Selected_LayoutType");
    hl->addWidget(new QLabel(QStringLiteral("Type"), hidden));
    hl->addWidget(ComboBox_LayoutType);
    hl->addWidget(CheckBox_Selected_LayoutType);
    // Hiding the panel hides the combo and its check box with it. They keep their values and can
    // still be read and set from code.
    hidden->hide();
    TabSheet_ObjectParameters->layout()->addWidget(hidden);
  }

  // "Textures"
  TabSheet_Textures = AddPage("TabSheet_Textures", QStringLiteral("Textures"));
  {
    PageControl_Textures = Named(new QTabWidget(TabSheet_Textures), "PageControl_Textures");
    TabSheet_Textures->layout()->addWidget(PageControl_Textures);
    // These three fixed tabs take the indexes 0 to 2. Adjust_ShaderMasks_PagesCount counts on
    // exactly three of them, so that tab n holds the additional mask n - 3.
    TabSheet_LoadImage_Image = SubPage(PageControl_Textures, "TabSheet_LoadImage_Image", QStringLiteral("Image[0]"));
    TabSheet_LoadImage_Mask_1 = SubPage(PageControl_Textures, "TabSheet_LoadImage_Mask_1", QStringLiteral("Mask[1]"));
    TabSheet_LoadImage_Mask_2 = SubPage(PageControl_Textures, "TabSheet_LoadImage_Mask_2", QStringLiteral("Mask[2]"));
    QWidget* p = TabSheet_LoadImage_Image;
    GroupOf(p, "GroupBox_Imagefile", QStringLiteral("Imagefile"),
            {Make(Edit_Imagefile, "Edit_Imagefile"), Make(Label_ImageActualInfos, "Label_ImageActualInfos"),
             AllSelected(CheckBox_Selected_ImageFile, "CheckBox_Selected_ImageFile")});
    // The label is made by the GroupOf call above, so its text and tooltip can be set only from
    // here on.
    Label_ImageActualInfos->setText(QStringLiteral("Actual infos"));
    Label_ImageActualInfos->setToolTip(
        QStringLiteral("Actual image-infos: SIZE, TEXTURES (texture-fields), VERTEXES (sum of all points)"));
    GroupOf(p, "GroupBox_ImageType", QStringLiteral("Type"),
            {Check(CheckBox_ImageIsImage, "CheckBox_ImageIsImage", QStringLiteral("Image")),
             Check(CheckBox_ImageIsVideo, "CheckBox_ImageIsVideo", QStringLiteral("Video")),
             Check(CheckBox_ImageIsRendertarget, "CheckBox_ImageIsRendertarget", QStringLiteral("Rendertarget")),
             AllSelected(CheckBox_Selected_Image_TextureType, "CheckBox_Selected_Image_TextureType")});
    GroupOf(p, "GroupBox_Image_Rendertarget", QStringLiteral("Rendertarget"),
            {Make(ComboBox_Image_Rendertarget_Format, "ComboBox_Image_Rendertarget_Format", QStringLiteral("Format:")),
             AllSelected(CheckBox_Selected_Image_Rendertarget, "CheckBox_Selected_Image_Rendertarget"),
             Make(ComboBox_Image_Rendertarget_MotionBlur, "ComboBox_Image_Rendertarget_MotionBlur", QStringLiteral("Motion blur:")),
             AllSelected(CheckBox_Selected_Image_Rendertarget_MotionBlur, "CheckBox_Selected_Image_Rendertarget_MotionBlur"),
             Make(ComboBox_Image_Rendertarget_DepthBuffer, "ComboBox_Image_Rendertarget_DepthBuffer", QStringLiteral("Depth buffer:")),
             AllSelected(CheckBox_Selected_Image_Rendertarget_Depth_Buffer, "CheckBox_Selected_Image_Rendertarget_Depth_Buffer"),
             Make(ComboBox_Image_AntiAliasingType, "ComboBox_Image_AntiAliasingType", QStringLiteral("Antialiasing:")),
             Check(CheckBox_ImageRendertarget_DefaultSize, "CheckBox_ImageRendertarget_DefaultSize", QStringLiteral("Default size")),
             Check(CheckBox_ImageRendertarget_SizeOfBackbuffer, "CheckBox_ImageRendertarget_SizeOfBackbuffer",
                   QStringLiteral("Screen size")),
             Check(CheckBox_ImageRendertarget_ManualSize, "CheckBox_ImageRendertarget_ManualSize", QStringLiteral("Manual size:")),
             Make(MouseUpDownEdit_ImageRendertarget_ManualSize_X, "MouseUpDownEdit_ImageRendertarget_ManualSize_X",
                  QStringLiteral("X:")),
             Make(MouseUpDownEdit_ImageRendertarget_ManualSize_Y, "MouseUpDownEdit_ImageRendertarget_ManualSize_Y",
                  QStringLiteral("Y:")),
             AllSelected(CheckBox_Selected_RendertargetSizeSettings, "CheckBox_Selected_RendertargetSizeSettings")});
    QGroupBox* g = nullptr;
    // The title is a starting value that matches state 0 of ShowImageSizeCaption. That method
    // finds the group by this object name and changes the title for videos and rendertargets.
    g = Group(p, "GroupBox_ImageSize", QStringLiteral("Max. image-size"));
    MouseUpDownEdit_MaxImageWidth = Named(new TMouseUpDownEdit(g), "MouseUpDownEdit_MaxImageWidth");
    MouseUpDownEdit_MaxImageHeight = Named(new TMouseUpDownEdit(g), "MouseUpDownEdit_MaxImageHeight");
    CheckBox_Selected_MaximageSize = NewAllSelectedBox(g, "CheckBox_Selected_MaximageSize");
    // The lambda sees g by reference, so it adds its row to whatever group g holds at the moment
    // of the call. Both calls must therefore stay before g moves on to the next group. The two
    // button fields are references as well and are filled here.
    const auto sizeRow = [&](const QString& Label, TMouseUpDownEdit* Edit, QToolButton*& Up, QToolButton*& Down,
                             const QString& Name) {
      auto* w = new QWidget(g);
      auto* l = new QHBoxLayout(w);
      l->setContentsMargins(0, 0, 0, 0);
      // The edit was created as a child of the group and moves into the row widget, where it
      // shares a line with the two arrow buttons.
      Edit->setParent(w);
      l->addWidget(Edit, 1);
      Up = new QToolButton(w);
      Up->setObjectName(Name + QStringLiteral("_Up"));
      Up->setArrowType(Qt::UpArrow);
      Down = new QToolButton(w);
      Down->setObjectName(Name + QStringLiteral("_Down"));
      Down->setArrowType(Qt::DownArrow);
      l->addWidget(Up);
      l->addWidget(Down);
      Row(g, Label, w);
    };
    sizeRow(QStringLiteral("Width:"), MouseUpDownEdit_MaxImageWidth, SpinButton_MaxImageWidth_Up,
            SpinButton_MaxImageWidth_Down, QStringLiteral("SpinButton_MaxImageWidth"));
    sizeRow(QStringLiteral("Height:"), MouseUpDownEdit_MaxImageHeight, SpinButton_MaxImageHeight_Up,
            SpinButton_MaxImageHeight_Down, QStringLiteral("SpinButton_MaxImageHeight"));
    Row(g, CheckBox_Selected_MaximageSize);
    SpeedButton_SetImageSize = Named(new QPushButton(QStringLiteral("A"), g), "SpeedButton_SetImageSize");
    SpeedButton_SetImageSize->setToolTip(QStringLiteral("Take the size of the video"));
    Row(g, SpeedButton_SetImageSize);
    g = Group(p, "GroupBox_ImageTextureFieldSize", QStringLiteral("Texture size"));
    CheckBox_ImageTexture_Compressed = Box(g, "CheckBox_ImageTexture_Compressed", QStringLiteral("Use compressed format"));
    CheckBox_Selected_ImageCompressed = NewAllSelectedBox(g, "CheckBox_Selected_ImageCompressed");
    Row(g, CheckBox_ImageTexture_Compressed);
    Row(g, CheckBox_Selected_ImageCompressed);
    ComboBox_ImageTextureFieldSize = Named(new QComboBox(g), "ComboBox_ImageTextureFieldSize");
    CheckBox_Selected_ImageTextures = NewAllSelectedBox(g, "CheckBox_Selected_ImageTextures");
    Row(g, QStringLiteral("T-Fields"), ComboBox_ImageTextureFieldSize);
    Label_NumTextureFields = Named(new QLabel(QStringLiteral("1 1x1"), g), "Label_NumTextureFields");
    Label_ImageVertexes = Named(new QLabel(g), "Label_ImageVertexes");
    Row(g, Label_NumTextureFields);
    Row(g, Label_ImageVertexes);
    Row(g, CheckBox_Selected_ImageTextures);
    g = Group(p, "GroupBox_ImageNumberOfSubQuaders", QStringLiteral("Vertexes per texture"));
    SpinEdit_QuadersPerTexturefieldX = Spin(g, "SpinEdit_QuadersPerTexturefieldX", 1, 500);
    SpinEdit_QuadersPerTexturefieldY = Spin(g, "SpinEdit_QuadersPerTexturefieldY", 1, 500);
    // The range alone would leave both boxes at 1. The start value 64 is set before the handlers
    // are connected, so it is not stored as user input.
    SpinEdit_QuadersPerTexturefieldX->setValue(64);
    SpinEdit_QuadersPerTexturefieldY->setValue(64);
    CheckBox_Selected_ImageNumberOfSubQuaders = NewAllSelectedBox(g, "CheckBox_Selected_ImageNumberOfSubQuaders");
    Row(g, QStringLiteral("X:"), SpinEdit_QuadersPerTexturefieldX);
    Row(g, QStringLiteral("Y:"), SpinEdit_QuadersPerTexturefieldY);
    Row(g, CheckBox_Selected_ImageNumberOfSubQuaders);
    g = Group(p, "GroupBox_ImageTex_FromAnotherObject", QStringLiteral("Use texture from another object"),
              QStringLiteral("Render the texture of an object from another track (if available)"));
    // The address may be negative, and 0 is allowed too. Level is limited to the three values 0 to
    // 2.
    SpinEdit_ImageTex_FromAnotherObject_Address = Spin(g, "SpinEdit_ImageTex_FromAnotherObject_Address", -300, 300);
    SpinEdit_ImageTex_FromAnotherObject_TextureLevel = Spin(g, "SpinEdit_ImageTex_FromAnotherObject_TextureLevel", 0, 2);
    CheckBox_Selected_ImageTex_FromAnotherObject_Relative =
        NewAllSelectedBox(g, "CheckBox_Selected_ImageTex_FromAnotherObject_Relative", QString(),
                          QStringLiteral("Set relative address for all selected commands"));
    CheckBox_Selected_ImageTex_FromAnotherObject_Absolute =
        NewAllSelectedBox(g, "CheckBox_Selected_ImageTex_FromAnotherObject_Absolute", QString(),
                          QStringLiteral("Set absolute destination address for all selected commands"));
    Row(g, QStringLiteral("Address:"), SpinEdit_ImageTex_FromAnotherObject_Address);
    Row(g, QStringLiteral("Level:"), SpinEdit_ImageTex_FromAnotherObject_TextureLevel);
    Row(g, CheckBox_Selected_ImageTex_FromAnotherObject_Relative);
    Row(g, CheckBox_Selected_ImageTex_FromAnotherObject_Absolute);
    GroupOf(p, "GroupBox_MipmapLevels_Image", QStringLiteral("Mipmap levels"),
            {Spinner(SpinEdit_ImageMipmapCount, "SpinEdit_ImageMipmapCount", 0, 16),
             Make(Label_ImageMipmapInfos, "Label_ImageMipmapInfos"),
             AllSelected(CheckBox_Selected_ImageMipmapCount, "CheckBox_Selected_ImageMipmapCount")});
    Label_ImageMipmapInfos->setToolTip(QStringLiteral("Size of the smallest created mipmap"));
    g = Group(p, "RadioGroup_ImageAspectRatio", QStringLiteral("Aspect ratio"));
    // The order of the texts defines the numbers 0 to 3 that ImageAspectRatioIndex returns and
    // SetImageAspectRatioIndex accepts. The last one, index 3, goes with the edit for a ratio of
    // the user's own below.
    const char* ratios[4] = {"unchanged (original)", "fit to base aspect ratio", "quadratic", "user defined:"};
    for (int32_t i = 0; i < 4; ++i) {
      // The buttons share the group as their parent, which makes Qt treat them as mutually
      // exclusive: checking one unchecks the others.
      RadioGroup_ImageAspectRatio[size_t(i)] = new QRadioButton(QString::fromLatin1(ratios[i]), g);
      RadioGroup_ImageAspectRatio[size_t(i)]->setObjectName(QStringLiteral("RadioButton_ImageAspectRatio%1").arg(i));
      Row(g, RadioGroup_ImageAspectRatio[size_t(i)]);
    }
    MouseUpDownEdit_UserImageAspectRatio = Named(new TMouseUpDownEdit(g), "MouseUpDownEdit_UserImageAspectRatio");
    CheckBox_Selected_ImageAspectRatio = NewAllSelectedBox(g, "CheckBox_Selected_ImageAspectRatio");
    Row(g, MouseUpDownEdit_UserImageAspectRatio);
    Row(g, CheckBox_Selected_ImageAspectRatio);
    GroupOf(p, "GroupBox_ImageAlphaCalcMethod", QStringLiteral("Alpha- / texture-type"),
            {Make(ComboBox_ImageAlphaCalcMethod, "ComboBox_ImageAlphaCalcMethod"),
             Check(CheckBox_ImageMaskAlphaZeroIfNeighborPixelZero, "CheckBox_ImageMaskAlphaZeroIfNeighborPixelZero",
                   QStringLiteral("A = 0 if neighbor-color 0")),
             AllSelected(CheckBox_Selected_ImageAlphaChannel, "CheckBox_Selected_ImageAlphaChannel")});
    GroupOf(p, "GroupBox_ImageAlphafile", QStringLiteral("Alpha-file"),
            {Make(Edit_ImageAlphafile, "Edit_ImageAlphafile"),
             Check(CheckBox_ImageAlphafileModulateWithRGB, "CheckBox_ImageAlphafileModulateWithRGB",
                   QStringLiteral("Modulate with image-RGB"), QStringLiteral("Mix the alpha-image into the image")),
             AllSelected(CheckBox_Selected_ImageAlphaSourcefile, "CheckBox_Selected_ImageAlphaSourcefile")});
    GroupOf(p, "GroupBox_ImageBorders", QStringLiteral("Border-color-mirroring"),
            {Check(CheckBox_ImageBordered, "CheckBox_ImageBordered", QStringLiteral("Enabled"),
                   QStringLiteral("Border this image (1 pixel black)")),
             Check(CheckBox_ImageMirrorBorderRGB, "CheckBox_ImageMirrorBorderRGB", QStringLiteral("RGB")),
             Check(CheckBox_ImageMirrorBorderAlpha, "CheckBox_ImageMirrorBorderAlpha", QStringLiteral("Alpha")),
             AllSelected(CheckBox_Selected_ImageBorders, "CheckBox_Selected_ImageBorders")});

    // The mask panel is shared by Mask[1] and Mask[2]; it shows slot MaskStage.
    p = TabSheet_LoadImage_Mask_1;
    g = Group(p, "GroupBox_Maskfile", QStringLiteral("File to show"));
    Edit_Maskfile = Named(new QLineEdit(g), "Edit_Maskfile");
    CheckBox_Selected_MaskFile = NewAllSelectedBox(g, "CheckBox_Selected_MaskFile");
    CheckBox_MaskTexture_Compressed = Box(g, "CheckBox_MaskTexture_Compressed", QStringLiteral("Use compressed format"));
    // The box exists and can be set from code, but it stays out of sight even though it gets a row
    // below.
    CheckBox_MaskTexture_Compressed->hide();
    CheckBox_MaskfileIsImage = Box(g, "CheckBox_MaskfileIsImage", QStringLiteral("Image"));
    CheckBox_MaskfileIsVideo = Box(g, "CheckBox_MaskfileIsVideo", QStringLiteral("Video"));
    CheckBox_MaskIsRendertarget = Box(g, "CheckBox_MaskIsRendertarget", QStringLiteral("Rendertarget"));
    Row(g, CheckBox_MaskfileIsImage);
    Row(g, CheckBox_MaskfileIsVideo);
    Row(g, CheckBox_MaskIsRendertarget);
    Row(g, Edit_Maskfile);
    Row(g, CheckBox_Selected_MaskFile);
    Row(g, CheckBox_MaskTexture_Compressed);
    g = GroupOf(p, "GroupBox_MaskSize", QStringLiteral("Mask-size"),
                {Make(ComboBox_MaskSize, "ComboBox_MaskSize", QStringLiteral("pixels")),
                 Spinner(SpinEdit_MaskMipmapCount, "SpinEdit_MaskMipmapCount", 0, 16, QStringLiteral("Mipmap levels")),
                 Make(ComboBox_MaskAlphaCalcMethod, "ComboBox_MaskAlphaCalcMethod", QStringLiteral("Alpha")),
                 Make(ComboBox_Mask_Rendertarget_Format, "ComboBox_Mask_Rendertarget_Format", QStringLiteral("Rendertarget")),
                 Make(ComboBox_Mask_Rendertarget_MotionBlur, "ComboBox_Mask_Rendertarget_MotionBlur", QStringLiteral("Motion blur")),
                 Make(ComboBox_Mask_Rendertarget_DepthBuffer, "ComboBox_Mask_Rendertarget_DepthBuffer",
                      QStringLiteral("Depth buffer"))});
    // The pairs hold the address of a field and the object name for it. The loop stores a new
    // check box through the address and then adds it, so a further box takes just one more pair.
    for (auto [box, name] : {std::pair{&CheckBox_Selected_MaskTexture, "CheckBox_Selected_MaskTexture"},
                             std::pair{&CheckBox_Selected_MaskMipmapCount, "CheckBox_Selected_MaskMipmapCount"},
                             std::pair{&CheckBox_Selected_MaskAspectRatio, "CheckBox_Selected_MaskAspectRatio"},
                             std::pair{&CheckBox_Selected_MaskAlphaChannel, "CheckBox_Selected_MaskAlphaChannel"},
                             std::pair{&CheckBox_Selected_MaskCompressed, "CheckBox_Selected_MaskCompressed"},
                             std::pair{&CheckBox_Selected_Mask_Rendertarget, "CheckBox_Selected_Mask_Rendertarget"},
                             std::pair{&CheckBox_Selected_Mask_Rendertarget_MotionBlur,
                                       "CheckBox_Selected_Mask_Rendertarget_MotionBlur"},
                             std::pair{&CheckBox_Selected_Mask_Rendertarget_Depth_Buffer,
                                       "CheckBox_Selected_Mask_Rendertarget_Depth_Buffer"},
                             std::pair{&CheckBox_Selected_MaskAlphaSourcefile, "CheckBox_Selected_MaskAlphaSourcefile"}}) {
      *box = NewAllSelectedBox(g, name);
      Row(g, *box);
    }
    g = Group(p, "GroupBox_MaskTex_FromAnotherObject", QStringLiteral("Use texture from another object"));
    SpinEdit_MaskTex_FromAnotherObject_Address = Spin(g, "SpinEdit_MaskTex_FromAnotherObject_Address", -300, 300);
    SpinEdit_MaskTex_FromAnotherObject_TextureLevel = Spin(g, "SpinEdit_MaskTex_FromAnotherObject_TextureLevel", 0, 2);
    CheckBox_Selected_MaskTex_FromAnotherObject_Relative =
        NewAllSelectedBox(g, "CheckBox_Selected_MaskTex_FromAnotherObject_Relative", QString(),
                          QStringLiteral("Set relative address for all selected commands"));
    CheckBox_Selected_MaskTex_FromAnotherObject_Absolute =
        NewAllSelectedBox(g, "CheckBox_Selected_MaskTex_FromAnotherObject_Absolute", QString(),
                          QStringLiteral("Set absolute destination address for all selected commands"));
    Row(g, QStringLiteral("Address:"), SpinEdit_MaskTex_FromAnotherObject_Address);
    Row(g, QStringLiteral("Level:"), SpinEdit_MaskTex_FromAnotherObject_TextureLevel);
    Row(g, CheckBox_Selected_MaskTex_FromAnotherObject_Relative);
    Row(g, CheckBox_Selected_MaskTex_FromAnotherObject_Absolute);

    auto* masks = Named(new QGroupBox(QStringLiteral("Additional masks"), TabSheet_Textures), "GroupBox_ShaderMasksCount");
    auto* ml = new QFormLayout(masks);
    // The upper limit is the same constant that Adjust_ShaderMasks_PagesCount clamps to, so the
    // box and the page count agree.
    SpinEdit_ShaderMasksCount = Spin(masks, "SpinEdit_ShaderMasksCount", 0, TLumaVISOObjectLoadObjectCommand::ShaderMaskMAX);
    CheckBox_Selected_ShaderMasksCount = NewAllSelectedBox(masks, "CheckBox_Selected_ShaderMasksCount");
    ml->addRow(QStringLiteral("number of additional masks (Mask[3++])"), SpinEdit_ShaderMasksCount);
    ml->addRow(CheckBox_Selected_ShaderMasksCount);
    TabSheet_Textures->layout()->addWidget(masks);
  }

  // "Shader"
  TabSheet_ShaderRendering = AddPage("TabSheet_ShaderRendering", QStringLiteral("Shader"));
  {
    QWidget* p = TabSheet_ShaderRendering;
    QGroupBox* g = Group(p, "GroupBox_Shader", QString());
    ComboBox_Shaderfile = Named(new QComboBox(g), "ComboBox_Shaderfile");
    // ShowShaderCaptions writes names with setEditText, which works on editable combos only. This
    // also lets a name be shown that is not among the rows.
    ComboBox_Shaderfile->setEditable(true);
    ComboBox_Shaderfile->setToolTip(QStringLiteral("Select a shader file to use..."));
    ComboBox_ShaderTechniqueToUse = Named(new QComboBox(g), "ComboBox_ShaderTechniqueToUse");
    ComboBox_ShaderTechniqueToUse->setEditable(true);
    Label_EffectAction = Named(new QLabel(QStringLiteral("unloaded"), g), "Label_EffectAction");
    CheckBox_Selected_ShaderRendering = NewAllSelectedBox(g, "CheckBox_Selected_ShaderRendering");
    Row(g, QStringLiteral("Shader:"), ComboBox_Shaderfile);
    Row(g, QStringLiteral("Tech:"), ComboBox_ShaderTechniqueToUse);
    Row(g, QStringLiteral("Status:"), Label_EffectAction);
    Row(g, CheckBox_Selected_ShaderRendering);
    PageControl_ShaderSettings = Named(new QTabWidget(p), "PageControl_ShaderSettings");
    p->layout()->addWidget(PageControl_ShaderSettings);
    QWidget* status = SubPage(PageControl_ShaderSettings, "TabSheet_ShaderStatus", QStringLiteral("Status"));
    Memo_EffectErrorMessage = Named(new QPlainTextEdit(status), "Memo_EffectErrorMessage");
    status->layout()->addWidget(Memo_EffectErrorMessage);
    QWidget* channels = SubPage(PageControl_ShaderSettings, "TabSheet_ShaderSubtrackAssignment",
                                QStringLiteral("Subtrack assignment"));
    channels->setToolTip(QStringLiteral("Shader-subtrack assignment"));
    ScrollBox_ShaderSubtrackAssignment = Named(new QScrollArea(channels), "ScrollBox_ShaderSubtrackAssignment");
    // The panel inside follows the width of the scroll area and grows with its content, so the
    // channel frames can be added later without setting sizes by hand.
    ScrollBox_ShaderSubtrackAssignment->setWidgetResizable(true);
    Panel_ShaderSubtrackAssignment = Named(new QWidget(), "Panel_ShaderSubtrackAssignment");
    // This layout must be there before the panel goes into the scroll area, and
    // CreateShaderChannelFrames later adds its frames to it without checking for null.
    new QVBoxLayout(Panel_ShaderSubtrackAssignment);
    ScrollBox_ShaderSubtrackAssignment->setWidget(Panel_ShaderSubtrackAssignment);
    SpeedButton_ShaderSubtrackAssignment_Auto =
        Named(new QPushButton(QStringLiteral("Auto assign"), channels), "SpeedButton_ShaderSubtrackAssignment_Auto");
    channels->layout()->addWidget(SpeedButton_ShaderSubtrackAssignment_Auto);
    channels->layout()->addWidget(ScrollBox_ShaderSubtrackAssignment);
    QWidget* vars = SubPage(PageControl_ShaderSettings, "TabSheet_ShaderTechniqueVariables",
                            QStringLiteral("Technique variables"));
    Memo_ShaderTechniqueVariables = Named(new QPlainTextEdit(vars), "Memo_ShaderTechniqueVariables");
    vars->layout()->addWidget(Memo_ShaderTechniqueVariables);
    QWidget* rt = SubPage(PageControl_ShaderSettings, "TabSheet_ShaderRendertargets", QStringLiteral("Rendertargets"));
    // The page is kept in a field because ShowShaderCaptions looks up its tab index from it to
    // write the number of targets into the tab's caption.
    TabSheet_ShaderRendertargets = rt;
    g = Group(rt, "GroupBox_SRT", QStringLiteral("Rendertarget texture (Enabled by multi-pass shader technique)"));
    ComboBox_SRT_SizeType = Named(new QComboBox(g), "ComboBox_SRT_SizeType");
    ComboBox_SRT_Size = Named(new QComboBox(g), "ComboBox_SRT_Size");
    ComboBox_SRT_Format = Named(new QComboBox(g), "ComboBox_SRT_Format");
    CheckBox_Selected_SRT = NewAllSelectedBox(g, "CheckBox_Selected_SRT");
    Row(g, QStringLiteral("Size:"), ComboBox_SRT_SizeType);
    Row(g, QStringLiteral("X:"), ComboBox_SRT_Size);
    Row(g, QStringLiteral("Format:"), ComboBox_SRT_Format);
    CheckBox_SRT_Enable = Box(g, "CheckBox_SRT_Enable", QStringLiteral("Enabled"));
    // The user cannot click a disabled box. ShowShaderCaptions sets its tick from the number of
    // passes: ticked from 2 passes on.
    CheckBox_SRT_Enable->setEnabled(false);  // the technique decides
    Row(g, CheckBox_SRT_Enable);
    Button_SRT_FitSize = Named(new QPushButton(QStringLiteral("Size to target.."), g), "Button_SRT_FitSize");
    Button_SRT_FitSize->setToolTip(QStringLiteral("Set rendertarget size to final target\u00b4s size"));
    Row(g, Button_SRT_FitSize);
    Row(g, CheckBox_Selected_SRT);
    QWidget* sm = SubPage(PageControl_ShaderSettings, "TabSheet_ShaderlightShadowmap", QStringLiteral("Shadowmap"));
    g = Group(sm, "GroupBox_ShaderlightShadowmap", QStringLiteral("Shadowmap settings"));
    ComboBox_ShaderlightShadowmap_SizeType = Named(new QComboBox(g), "ComboBox_ShaderlightShadowmap_SizeType");
    ComboBox_ShaderlightShadowmap_Size = Named(new QComboBox(g), "ComboBox_ShaderlightShadowmap_Size");
    ComboBox_ShaderlightShadowmap_Format = Named(new QComboBox(g), "ComboBox_ShaderlightShadowmap_Format");
    CheckBox_Selected_ShaderlightShadowmap = NewAllSelectedBox(g, "CheckBox_Selected_ShaderlightShadowmap");
    Row(g, QStringLiteral("Size:"), ComboBox_ShaderlightShadowmap_SizeType);
    Row(g, QStringLiteral("X:"), ComboBox_ShaderlightShadowmap_Size);
    Row(g, QStringLiteral("Format:"), ComboBox_ShaderlightShadowmap_Format);
    Row(g, CheckBox_Selected_ShaderlightShadowmap);
  }

  // "streamingMEDIA"
  TabSheet_StreamingMediaSettings = AddPage("TabSheet_StreamingMediaSettings", QStringLiteral("streamingMEDIA"));
  {
    QWidget* p = TabSheet_StreamingMediaSettings;
    QGroupBox* g = Group(p, "GroupBox_streaming", QStringLiteral("streaming"));
    ComboBox_streaminMedia_SourceType = Named(new QComboBox(g), "ComboBox_streaminMedia_SourceType");
    CheckBox_StreamingMedia_PlayVideo = Box(g, "CheckBox_StreamingMedia_PlayVideo", QStringLiteral("Video"));
    CheckBox_StreamingMedia_PlayAudio = Box(g, "CheckBox_StreamingMedia_PlayAudio", QStringLiteral("Audio"),
                                            QStringLiteral("stream Audio"));
    CheckBox_Selected_streamingType = NewAllSelectedBox(g, "CheckBox_Selected_streamingType");
    Row(g, ComboBox_streaminMedia_SourceType);
    Row(g, CheckBox_StreamingMedia_PlayVideo);
    Row(g, CheckBox_StreamingMedia_PlayAudio);
    Row(g, CheckBox_Selected_streamingType);
    PageControl_streamingMEDIA_Settings = Named(new QTabWidget(p), "PageControl_streamingMEDIA_Settings");
    p->layout()->addWidget(PageControl_streamingMEDIA_Settings);
    // No field holds this page, so ShowSourcePages finds it by its object name. The name is part
    // of the contract between the two methods.
    QWidget* file = SubPage(PageControl_streamingMEDIA_Settings, "TabSheet_streamingMEDIA_File", QStringLiteral("File"));
    g = Group(file, "GroupBox_StreamingMedia_File", QStringLiteral("Media file"));
    Edit_StreamingMedia_File = Named(new QLineEdit(g), "Edit_StreamingMedia_File");
    CheckBox_Selected_StreamingMedia_Source_File = NewAllSelectedBox(g, "CheckBox_Selected_StreamingMedia_Source_File");
    ComboBox_VideoStreamID = Named(new QComboBox(g), "ComboBox_VideoStreamID");
    CheckBox_Selected_VideoStreamID = NewAllSelectedBox(g, "CheckBox_Selected_VideoStreamID");
    ComboBox_AudioStreamID = Named(new QComboBox(g), "ComboBox_AudioStreamID");
    CheckBox_Selected_AudioStreamID = NewAllSelectedBox(g, "CheckBox_Selected_AudioStreamID");
    Row(g, Edit_StreamingMedia_File);
    Row(g, CheckBox_Selected_StreamingMedia_Source_File);
    Row(g, QStringLiteral("Video stream:"), ComboBox_VideoStreamID);
    Row(g, CheckBox_Selected_VideoStreamID);
    Row(g, QStringLiteral("Audio stream:"), ComboBox_AudioStreamID);
    Row(g, CheckBox_Selected_AudioStreamID);
    // The same pattern as for the mask boxes: an address and a name per entry, with the field
    // filled before the row is added.
    for (auto [box, name] : {std::pair{&CheckBox_Selected_StreamingMedia_StartOffsetTime, "CheckBox_Selected_StreamingMedia_StartOffsetTime"},
                             std::pair{&CheckBox_Selected_StreamingMedia_PlayfromPosition, "CheckBox_Selected_StreamingMedia_PlayfromPosition"},
                             std::pair{&CheckBox_Selected_StreamingMedia_PlayToPosition, "CheckBox_Selected_StreamingMedia_PlayToPosition"},
                             std::pair{&CheckBox_Selected_StreamingMedia_PlaybackRate, "CheckBox_Selected_StreamingMedia_PlaybackRate"},
                             std::pair{&CheckBox_Selected_StreamingMedia_AudioMasterVolume, "CheckBox_Selected_StreamingMedia_AudioMasterVolume"},
                             std::pair{&CheckBox_Selected_WaveplayerAssignment, "CheckBox_Selected_WaveplayerAssignment"},
                             std::pair{&CheckBox_Selected_AudioChannelMixer, "CheckBox_Selected_AudioChannelMixer"}}) {
      *box = NewAllSelectedBox(g, name);
      Row(g, *box);
    }
    // The codec and capture frames come with the graph builder; their pages stay empty.
    TabSheet_streamingMEDIA_Codecs =
        SubPage(PageControl_streamingMEDIA_Settings, "TabSheet_streamingMEDIA_Codecs", QStringLiteral("Codecs"));
    TabSheet_streamingMEDIA_Capture =
        SubPage(PageControl_streamingMEDIA_Settings, "TabSheet_streamingMEDIA_Capture", QStringLiteral("Capture"));
    // ShowSourcePages leaves the visibility of this page alone, so it stays available for files
    // and for live capture.
    QWidget* video = SubPage(PageControl_streamingMEDIA_Settings, "TabSheet_streamingMEDIA_Video", QStringLiteral("Video"));
    g = Group(video, "GroupBox_Multibuffer", QStringLiteral("Multibuffer"));
    // The range runs from 100 ms to 300000 ms, which is five minutes, in steps of 100 ms. The
    // start value below is 10000 ms, or ten seconds.
    SpinEdit_VideoMultibufferEngine_BufferTotalLength =
        Spin(g, "SpinEdit_VideoMultibufferEngine_BufferTotalLength", 100, 300000, 100);
    SpinEdit_VideoMultibufferEngine_BufferTotalLength->setValue(10000);
    SpinEdit_VideoMultibufferEngine_BufferTotalLength->setToolTip(
        QStringLiteral("The overall maximum size of the buffer (big size can cost lots of RAM)"));
    ComboBox_VideoMultibufferEngine_Presets = Named(new QComboBox(g), "ComboBox_VideoMultibufferEngine_Presets");
    CheckBox_Selected_streamingMEDIA_Video_Multibuffer =
        NewAllSelectedBox(g, "CheckBox_Selected_streamingMEDIA_Video_Multibuffer");
    Row(g, QStringLiteral("Buffer (ms):"), SpinEdit_VideoMultibufferEngine_BufferTotalLength);
    Row(g, QStringLiteral("Presets:"), ComboBox_VideoMultibufferEngine_Presets);
    Row(g, CheckBox_Selected_streamingMEDIA_Video_Multibuffer);
    g = Group(video, "GroupBox_FrameBlending", QStringLiteral("Frame blending"));
    ComboBox_streamingMEDIA_Video_FrameBlending_Technique =
        Named(new QComboBox(g), "ComboBox_streamingMEDIA_Video_FrameBlending_Technique");
    CheckBox_Selected_streamingMEDIA_Video_FrameBlending =
        NewAllSelectedBox(g, "CheckBox_Selected_streamingMEDIA_Video_FrameBlending");
    Row(g, ComboBox_streamingMEDIA_Video_FrameBlending_Technique);
    Row(g, CheckBox_Selected_streamingMEDIA_Video_FrameBlending);
    g = Group(video, "GroupBox_Video3DStereo", QStringLiteral("3D-Stereo"));
    ComboBox_streamingMEDIA_Video_3DStereo = Named(new QComboBox(g), "ComboBox_streamingMEDIA_Video_3DStereo");
    CheckBox_Selected_streamingMEDIA_Video_3DStereo = NewAllSelectedBox(g, "CheckBox_Selected_streamingMEDIA_Video_3DStereo");
    Row(g, ComboBox_streamingMEDIA_Video_3DStereo);
    Row(g, CheckBox_Selected_streamingMEDIA_Video_3DStereo);
    // Like the file page, this one is kept in no field. ShowSourcePages finds it by name and shows
    // it for files only.
    QWidget* playback =
        SubPage(PageControl_streamingMEDIA_Settings, "TabSheet_streamingMEDIA_Playback", QStringLiteral("Playback"));
    g = Group(playback, "GroupBox_Loop", QStringLiteral("Loop"));
    SpinEdit_streaminMEDIA_Loop_NumLoops = Spin(g, "SpinEdit_streaminMEDIA_Loop_NumLoops", -1, 1000000);
    SpinEdit_streaminMEDIA_Loop_NumLoops->setToolTip(
        QStringLiteral("-1=loop forever, 0=don\u00B4t loop (play once), 1=one loop (play twice), ..."));
    CheckBox_Selected_streamingMEDIA_Clock = NewAllSelectedBox(g, "CheckBox_Selected_streamingMEDIA_Clock");
    Row(g, QStringLiteral("time(s)"), SpinEdit_streaminMEDIA_Loop_NumLoops);
    Row(g, CheckBox_Selected_streamingMEDIA_Clock);
  }

  // "Mesh Processing"
  TabSheet_MeshProcessing = AddPage("TabSheet_MeshProcessing", QStringLiteral("Mesh Processing"));
  {
    QGroupBox* g = Group(TabSheet_MeshProcessing, "GroupBox_MeshProcessing", QString());
    // The doubled ampersand is shown as a single one. A single one in the caption would be taken
    // as the mark of a keyboard shortcut.
    CheckBox_MeshProcessing_Enable = Box(g, "CheckBox_MeshProcessing_Enable",
                                         QStringLiteral("Enable (include tangents && binormals to vertexes)"));
    CheckBox_Selected_ThreedeeModel_Normals = NewAllSelectedBox(g, "CheckBox_Selected_ThreedeeModel_Normals", QString(),
                                                                QStringLiteral("Set relative address for all selected commands"));
    Row(g, CheckBox_MeshProcessing_Enable);
    Row(g, CheckBox_Selected_ThreedeeModel_Normals);
  }

  // "3D-Stereo"
  TabSheet_Stereo3D = AddPage("TabSheet_Stereo3D", QStringLiteral("3D-Stereo"));
  {
    QGroupBox* g = Group(TabSheet_Stereo3D, "GroupBox_Stereo3D_SwapEye", QStringLiteral("Swap eyes"));
    CheckBox_Stereo3D_SwapEye_Image = Box(g, "CheckBox_Stereo3D_SwapEye_Image", QStringLiteral("Image (0)"));
    CheckBox_Stereo3D_SwapEye_Mask1 = Box(g, "CheckBox_Stereo3D_SwapEye_Mask1", QStringLiteral("Mask[1]"));
    CheckBox_Stereo3D_SwapEye_Mask2 = Box(g, "CheckBox_Stereo3D_SwapEye_Mask2", QStringLiteral("Mask[2]"));
    CheckBox_Selected_3DStereo_EyeSwapping = NewAllSelectedBox(g, "CheckBox_Selected_3DStereo_EyeSwapping");
    Row(g, CheckBox_Stereo3D_SwapEye_Image);
    Row(g, CheckBox_Stereo3D_SwapEye_Mask1);
    Row(g, CheckBox_Stereo3D_SwapEye_Mask2);
    Row(g, CheckBox_Selected_3DStereo_EyeSwapping);
  }

  // The Create steps come first as a block, because the Connect steps after them attach to
  // controls that must exist by then. A new pair of steps has to keep that order.
  CreateBrowseButtons();
  CreateMaskControls();
  CreateMeshControls();
  CreateMediaControls();
  CreateTextControls();
  CreateCaptureControls();
  CreateTextLayoutControls();
  ConnectHandlers();
  ConnectTextureHandlers();
  ConnectMaskHandlers();
  ConnectShaderHandlers();
  ConnectMeshHandlers();
  ConnectMediaHandlers();
  ConnectTextHandlers();
  ConnectCaptureHandlers();
  ConnectTextLayoutHandlers();
  // The loop takes the edits that name a file. Edit_MaskAlphafile is not made in this body, which
  // is one reason for the null check before the shared tooltip is set.
  for (QLineEdit* e : {Edit_Imagefile, Edit_ImageAlphafile, Edit_Maskfile, Edit_MaskAlphafile, Edit_ZImagefile,
                       Edit_3DModel_File, Edit_3DModel_Blend_0, Edit_Text_FilenameURL, Edit_StreamingMedia_File})
    if (e != nullptr)
      e->setToolTip(QStringLiteral("Change file by dragging from explorer. Show file in explorer by double-clicking here..."));
  // Comes last so that the controls made by the steps above exist when the registration is
  // updated.
  UpdateDragDropRegistrationForAllComponents();
}

// Clears the global pointer only when it refers to this form, so that closing one editor does not
// disconnect another that has become the active one since.
TForm_LumaVISOObjectLoadObjectCommandEditor::~TForm_LumaVISOObjectLoadObjectCommandEditor() {
  if (ActiveLoadObjectEditorForm == this) ActiveLoadObjectEditorForm = nullptr;
}

// Gives the position of the checked button, for example 2 for "quadratic", or -1 as long as none
// is checked.
int32_t TForm_LumaVISOObjectLoadObjectCommandEditor::ImageAspectRatioIndex() const {
  for (int32_t i = 0; i < 4; ++i)
    if (RadioGroup_ImageAspectRatio[size_t(i)]->isChecked()) return i;
  return -1;
}
// Values outside 0 to 3 are ignored and leave the present choice as it is. Passing -1 therefore
// does not clear the group, although ImageAspectRatioIndex may return it.
void TForm_LumaVISOObjectLoadObjectCommandEditor::SetImageAspectRatioIndex(int32_t Index) {
  if (Index >= 0 && Index < 4) RadioGroup_ImageAspectRatio[size_t(Index)]->setChecked(true);
}

// Each list is replaced as a whole with signals blocked, so a repeated call adds no duplicate
// rows. It resets the selections, so the values must be shown again afterwards. It also has to run
// before mask pages are created, because those copy rows from the mask panel's combos.
void TForm_LumaVISOObjectLoadObjectCommandEditor::FillLists() {
  const QStringList alpha = AlphaMethods();
  const QStringList sizes = TextureSizes();
  Fill(ComboBox_ImageAlphaCalcMethod, alpha);
  Fill(ComboBox_MaskAlphaCalcMethod, alpha);
  // ShowSourcePages uses the source type's number as the row, so these two entries cannot be
  // swapped or sorted.
  Fill(ComboBox_streaminMedia_SourceType, {QStringLiteral("Media file"), QStringLiteral("Live capture")});
  Fill(ComboBox_MaskSize, sizes);
  Fill(ComboBox_MultiheadVisibility,
       {QStringLiteral("Both eyes (All heads)"), QStringLiteral("Left eye"), QStringLiteral("Right eye"),
        QStringLiteral("Direct: Both eyes"), QStringLiteral("Direct: Left eye"), QStringLiteral("Direct: Right eye")});
  Fill(ComboBox_Text_Type, {QStringLiteral("2D Texture"), QStringLiteral("3D Mesh")});
  Fill(ComboBox_Text_SurfaceFontTextAlignment_X,
       {QStringLiteral("Left aligned"), QStringLiteral("Centered"), QStringLiteral("Right aligned")});
  Fill(ComboBox_Text_SurfaceFontTextAlignment_Y,
       {QStringLiteral("Top aligned"), QStringLiteral("Centered (first line)"),
        QStringLiteral("Bottom aligned (first line)"), QStringLiteral("Centered (complete text)"),
        QStringLiteral("Bottom aligned (complete text)")});
  // Two versions of the format list are in use. The motion blur and shader combos take the plain
  // names, while the rendertarget combos take the list whose first row is marked as the default.
  // The row numbers mean the same table entries in both.
  const QStringList formats = FormatNames();
  const QStringList rtFormats = RenderTargetFormats();
  const QStringList depth = DepthFormats();
  Fill(ComboBox_Image_Rendertarget_MotionBlur, formats);
  Fill(ComboBox_Mask_Rendertarget_MotionBlur, formats);
  Fill(ComboBox_Image_Rendertarget_DepthBuffer, depth);
  Fill(ComboBox_Mask_Rendertarget_DepthBuffer, depth);
  Fill(ComboBox_SRT_SizeType, SizeTypes());
  Fill(ComboBox_ShaderlightShadowmap_SizeType, SizeTypes());
  Fill(ComboBox_Image_Rendertarget_Format, rtFormats);
  Fill(ComboBox_Image_AntiAliasingType, {QStringLiteral("None"), QStringLiteral("MSAA"), QStringLiteral("DLSS")});
  Fill(ComboBox_Mask_Rendertarget_Format, rtFormats);
  // These two combos carry the row number as item data as well. That data is the position in
  // RenderTargetFormatTable and not the DXGI number: row 2 holds 2, and the table turns it into
  // 87.
  for (QComboBox* c : {ComboBox_SRT_Format, ComboBox_ShaderlightShadowmap_Format}) {
    const QSignalBlocker block(c);
    c->clear();
    for (int32_t i = 0; i < 15; ++i) c->addItem(formats[i], i);
  }
  Fill(ComboBox_SRT_Size, sizes);
  Fill(ComboBox_ShaderlightShadowmap_Size, sizes);
  Fill(ComboBox_ImageTextureFieldSize, sizes);
  {
    const QSignalBlocker block(ComboBox_BasicForm);
    ComboBox_BasicForm->clear();
    // Rows are added just for entries of the transformation kind, so the row and the table index
    // drift apart. If entries 0 and 3 qualify and 1 and 2 do not, row 1 carries the data 3. Code
    // that reads the combo has to use the item data.
    for (int32_t i = 0; i < 24; ++i)
      if (ModifierImageSourceData[i].ModType == mtTransformation)
        ComboBox_BasicForm->addItem(QString::fromLatin1(ModifierImageSourceData[i].Descr), i);
  }
  // The rows come from the renderer's preset list and keep its order.
  QStringList presets;
  TQMT_D3D_Renderer::Multibuffer_PresetListToStrings(presets);
  Fill(ComboBox_VideoMultibufferEngine_Presets, presets);
  QStringList blending = {QStringLiteral("Linear blending"), QStringLiteral("Linear, synced to Screen-FPS"),
                          QStringLiteral("Linear, full frame once"), QStringLiteral("Sinus blending"),
                          QStringLiteral("Sinus, synced to Screen-FPS"), QStringLiteral("Sinus, full frame once"),
                          QStringLiteral("No blending")};
  // The suffix goes on row 1, so inserting a row before it would mark the wrong entry as the
  // default.
  blending[1] += QStringLiteral(" (Default)");
  Fill(ComboBox_streamingMEDIA_Video_FrameBlending_Technique, blending);
  Fill(ComboBox_streamingMEDIA_Video_3DStereo,
       {QStringLiteral("Mono (none)"), QStringLiteral("Side by side"), QStringLiteral("Top bottom")});
}

// Safe to call again: with 20 frames in place it returns at once, which also keeps the handlers
// from being connected twice. Any other number of frames is thrown away and built anew, so the
// channel number stays equal to the position in the vector.
void TForm_LumaVISOObjectLoadObjectCommandEditor::CreateShaderChannelFrames() {
  if (FShaderSubtrackAssignmentSingleTrackSettings_Frames.size() == 20) return;
  // Deleting the group box also deletes the combos and the check box inside it, as they are its
  // children. The records that point to them are dropped right after by clear.
  for (auto& f : FShaderSubtrackAssignmentSingleTrackSettings_Frames) delete f->GroupBox;
  FShaderSubtrackAssignmentSingleTrackSettings_Frames.clear();
  for (int32_t j = 0; j < 20; ++j) {
    auto f = std::make_unique<TFrame_ShaderSubtrackAssignmentSingleTrackSettings>();
    // The panel owns the group box, and the record keeps plain pointers to it and its controls.
    // The record itself belongs to the vector.
    f->GroupBox = new QGroupBox(QStringLiteral("Channel[%1]").arg(j), Panel_ShaderSubtrackAssignment);
    f->GroupBox->setObjectName(QStringLiteral("Frame_ShaderSubtrackAssignmentSingleTrackSettings%1").arg(j));
    auto* l = new QHBoxLayout(f->GroupBox);
    // This combo gets no rows here, unlike the one for the calculation type, which has the fixed
    // pair "+" and "*".
    f->ComboBox_Type = new QComboBox(f->GroupBox);
    f->ComboBox_Type->setObjectName(QStringLiteral("ComboBox_Type"));
    f->ComboBox_CalcType = new QComboBox(f->GroupBox);
    f->ComboBox_CalcType->setObjectName(QStringLiteral("ComboBox_CalcType"));
    f->ComboBox_CalcType->addItems({QStringLiteral("+"), QStringLiteral("*")});
    f->CheckBox_Selected_ShaderSubtrack = NewAllSelectedBox(f->GroupBox, "CheckBox_Selected_ShaderSubtrack");
    l->addWidget(f->ComboBox_Type, 1);
    l->addWidget(f->ComboBox_CalcType);
    l->addWidget(f->CheckBox_Selected_ShaderSubtrack);
    Panel_ShaderSubtrackAssignment->layout()->addWidget(f->GroupBox);
    // The move empties f, so its pointers must not be used after this line in the same round.
    FShaderSubtrackAssignmentSingleTrackSettings_Frames.push_back(std::move(f));
  }
  // Runs once per build, after the loop, when the vector holds the full set of 20 frames.
  ConnectShaderChannelFrames();
}

// Makes the mask data, the frame records and the tabs agree with New_ShaderMaskCount. Data is
// adjusted first, then surplus pages go, and missing ones are added last. With a count of 2 the
// result is 2 records, 2 frames and 5 tabs, the last two captioned "Mask[3]" and "Mask[4]". A call
// with an unchanged count leaves the pages as they are.
void TForm_LumaVISOObjectLoadObjectCommandEditor::Adjust_ShaderMasks_PagesCount() {
  SpinEdit_ShaderMasksCount->setMaximum(TLumaVISOObjectLoadObjectCommand::ShaderMaskMAX);
  // Clamping comes before the conversion to size_t, where a negative count would turn into a huge
  // number.
  New_ShaderMaskCount = std::clamp(New_ShaderMaskCount, 0, TLumaVISOObjectLoadObjectCommand::ShaderMaskMAX);
  const auto count = size_t(New_ShaderMaskCount);
  // New masks start with one level, which MipmapCountText reads as no mipmaps, an aspect ratio of
  // 1 and format 87. Masks that are there already keep their data.
  while (New_ShaderMasks.size() < count) {
    TLumaVISOObjectLoadObject_ShaderMask_ImageData m;
    m.ImageMipmapCount = 1;
    m.ImageAspectRatio = 1.0f;
    m.ImageInfos.Format = 87;
    New_ShaderMasks.push_back(m);
  }
  // Cuts off the data of surplus masks. Going from 4 masks to 2 and back to 4 brings back two
  // masks with start values, not the ones that were dropped.
  New_ShaderMasks.resize(count);
  // The 3 stands for the fixed tabs of the image and the first two masks, which this loop never
  // reaches, since the count is at least 0.
  while (PageControl_Textures->count() > New_ShaderMaskCount + 3) {
    // Moves to the image tab first, so that the page about to be deleted is not the one on
    // display.
    PageControl_Textures->setCurrentIndex(0);
    const int32_t last = PageControl_Textures->count() - 1;
    QWidget* page = PageControl_Textures->widget(last);
    PageControl_Textures->removeTab(last);
    // Taking out a tab does not delete its page, so this has to be done by hand. The controls and
    // their signal connections go with it.
    delete page;
  }
  // Comes after the pages are deleted, because the handlers on those pages hold plain pointers to
  // these records. When the count grows, the new places are null until the loop below fills them.
  ShaderMaskEditorFrames.resize(count);
  const QStringList sizes = TextureSizes();
  while (PageControl_Textures->count() < New_ShaderMaskCount + 3) {
    // The number of tabs before the insertion serves as the new tab's index, as the mask number in
    // its caption and, less 3, as the index of its data and its record. The first page added to
    // the three fixed ones has n = 3 and index 0.
    const int32_t n = PageControl_Textures->count();
    auto* page = new QWidget();
    page->setObjectName(QStringLiteral("TabSheet_ShaderMask%1").arg(n));
    auto* f = new TFrame_SingleShaderMaskEditor();
    // The vector owns the record from here on, and f stays usable as a plain pointer.
    // ConnectMaskFrame reads the record from this place, so it has to be stored before that call.
    ShaderMaskEditorFrames[size_t(n - 3)].reset(f);
    f->Page = page;
    auto* frame = new QGroupBox(page);
    frame->setObjectName(QStringLiteral("Frame_SingleShaderMaskEditor%1").arg(n));
    auto* l = new QFormLayout(frame);
    (new QVBoxLayout(page))->addWidget(frame);
    f->CheckBox_MaskIsImage = Box(frame, "CheckBox_MaskIsImage", QStringLiteral("Imagefile"));
    f->CheckBox_MaskIsVideo = Box(frame, "CheckBox_MaskIsVideo", QStringLiteral("Videostream"));
    f->CheckBox_MaskIsRendertarget = Box(frame, "CheckBox_MaskIsRendertarget", QStringLiteral("Rendertarget"));
    f->CheckBox_MaskIsCubemap = Box(frame, "CheckBox_MaskIsCubemap", QStringLiteral("Cubemap"));
    f->Edit_Maskfile = Named(new QLineEdit(frame), "Edit_Maskfile");
    f->ComboBox_MaskSize = Named(new QComboBox(frame), "ComboBox_MaskSize");
    f->ComboBox_MaskSize->addItems(sizes);
    f->SpinEdit_MaskMipmapCount = Spin(frame, "SpinEdit_MaskMipmapCount", 0, 16);
    f->ComboBox_MaskAlphaCalcMethod = Named(new QComboBox(frame), "ComboBox_MaskAlphaCalcMethod");
    // Copies the rows from the mask panel's combo, so that both offer the same choices in the same
    // order. If FillLists has not run yet, there is nothing to copy and this combo stays empty.
    for (int32_t i = 0; i < ComboBox_MaskAlphaCalcMethod->count(); ++i)
      f->ComboBox_MaskAlphaCalcMethod->addItem(ComboBox_MaskAlphaCalcMethod->itemText(i));
    f->ComboBox_Mask_Rendertarget_Format = Named(new QComboBox(frame), "ComboBox_Mask_Rendertarget_Format");
    for (int32_t i = 0; i < ComboBox_Mask_Rendertarget_Format->count(); ++i)
      f->ComboBox_Mask_Rendertarget_Format->addItem(ComboBox_Mask_Rendertarget_Format->itemText(i));
    for (QWidget* w : {static_cast<QWidget*>(f->CheckBox_MaskIsImage), static_cast<QWidget*>(f->CheckBox_MaskIsVideo),
                       static_cast<QWidget*>(f->CheckBox_MaskIsRendertarget),
                       static_cast<QWidget*>(f->CheckBox_MaskIsCubemap), static_cast<QWidget*>(f->Edit_Maskfile),
                       static_cast<QWidget*>(f->ComboBox_MaskSize), static_cast<QWidget*>(f->SpinEdit_MaskMipmapCount),
                       static_cast<QWidget*>(f->ComboBox_MaskAlphaCalcMethod),
                       static_cast<QWidget*>(f->ComboBox_Mask_Rendertarget_Format)})
      l->addRow(w);
    // These boxes are made after the controls above and fill the lower part of the page. Their
    // object names repeat on the other mask pages, so a search by name has to start from the
    // page's own frame.
    f->CheckBox_Selected_MaskFile = NewAllSelectedBox(frame, "CheckBox_Selected_MaskFile");
    f->CheckBox_Selected_MaskAlphaSourcefile = NewAllSelectedBox(frame, "CheckBox_Selected_MaskAlphaSourcefile");
    f->CheckBox_Selected_MaskAspectRatio = NewAllSelectedBox(frame, "CheckBox_Selected_MaskAspectRatio");
    f->CheckBox_Selected_MaskTexture = NewAllSelectedBox(frame, "CheckBox_Selected_MaskTexture");
    f->CheckBox_Selected_MaskMipmapCount = NewAllSelectedBox(frame, "CheckBox_Selected_MaskMipmapCount");
    f->CheckBox_Selected_MaskAlphaChannel = NewAllSelectedBox(frame, "CheckBox_Selected_MaskAlphaChannel");
    f->CheckBox_Selected_MaskCompressed = NewAllSelectedBox(frame, "CheckBox_Selected_MaskCompressed");
    f->CheckBox_Selected_Mask_Rendertarget = NewAllSelectedBox(frame, "CheckBox_Selected_Mask_Rendertarget");
    for (QCheckBox* b : {f->CheckBox_Selected_MaskFile, f->CheckBox_Selected_MaskAlphaSourcefile,
                         f->CheckBox_Selected_MaskAspectRatio, f->CheckBox_Selected_MaskTexture,
                         f->CheckBox_Selected_MaskMipmapCount, f->CheckBox_Selected_MaskAlphaChannel,
                         f->CheckBox_Selected_MaskCompressed, f->CheckBox_Selected_Mask_Rendertarget})
      l->addRow(b);
    // Connected after the rows are filled in, so that building the page does not look like input.
    // The frame's name is passed along for the log entry of a failed lookup.
    ConnectMaskFrame(n - 3, frame->objectName());
    PageControl_Textures->insertTab(n, page, QStringLiteral("Mask[%1]").arg(n));
    // When several pages are added in one call, the last of them ends up on display.
    PageControl_Textures->setCurrentIndex(n);
    // Set only when a page was really added, and this method does not reset it.
    MaskPagesAdded = true;
  }
}

// Checks the index at the time of use, since the list of masks may have become shorter after a
// handler was connected. The returned pointer leads into the vector and is valid only until the
// vector changes its size, so callers use it at once and do not keep it.
TLumaVISOObjectLoadObject_ShaderMask_ImageData* TForm_LumaVISOObjectLoadObjectCommandEditor::Check_Assigned_ShaderMask_ImageData(
    int32_t Index, const QString& FrameName) {
  if (Index >= 0 && size_t(Index) < New_ShaderMasks.size()) return &New_ShaderMasks[size_t(Index)];
  LogEntry(FrameName + QStringLiteral(".Check_Assigned_ShaderMask_ImageData FAILED"), true, false, QStringLiteral("Global"));
  return nullptr;
}

// The record for Index must be in ShaderMaskEditorFrames and its controls must exist, as they are
// used here without a check. The handlers keep the index and not a pointer to the mask data,
// because the vector may move its elements when masks are added.
void TForm_LumaVISOObjectLoadObjectCommandEditor::ConnectMaskFrame(int32_t Index, const QString& FrameName) {
  TFrame_SingleShaderMaskEditor* f = ShaderMaskEditorFrames[size_t(Index)].get();
  // Each action works on the form's mask record of its index; the frame flags the refresh.
  auto act = [this, Index, FrameName](auto Apply) {
    // A refresh writes stored values into these controls, and the spin box signals that like user
    // input. Without this return the refresh would store values again and call for another
    // refresh.
    if (Within_Alles_Anzeigen()) return;
    TLumaVISOObjectLoadObject_ShaderMask_ImageData* m = Check_Assigned_ShaderMask_ImageData(Index, FrameName);
    if (m == nullptr) return;
    // Apply runs before this function returns, so it may refer to locals of the handler that
    // called it.
    Apply(*m);
    // The refresh is asked for even if Apply changed nothing, which puts the controls back to the
    // stored state. Without an active form the data is still changed, just not shown again.
    if (ActiveLoadObjectEditorForm != nullptr) ActiveLoadObjectEditorForm->Force_Alles_Anzeigen();
  };
  // A plain image is stored as both flags being off, and there is no flag for it. The three
  // handlers set the flags outright and ignore the new tick, so a click that unticks the current
  // type keeps that type, and the refresh follows. They also keep video and rendertarget from
  // being set together.
  connect(f->CheckBox_MaskIsImage, &QCheckBox::clicked, this, [act] {
    act([](TLumaVISOObjectLoadObject_ShaderMask_ImageData& m) {
      m.VideoPlayback = false;
      m.RenderTarget = false;
    });
  });
  connect(f->CheckBox_MaskIsVideo, &QCheckBox::clicked, this, [act] {
    act([](TLumaVISOObjectLoadObject_ShaderMask_ImageData& m) {
      m.VideoPlayback = true;
      m.RenderTarget = false;
    });
  });
  connect(f->CheckBox_MaskIsRendertarget, &QCheckBox::clicked, this, [act] {
    act([](TLumaVISOObjectLoadObject_ShaderMask_ImageData& m) {
      m.RenderTarget = true;
      m.VideoPlayback = false;
    });
  });
  // Only the user's own click on the focused box counts.
  connect(f->CheckBox_MaskIsCubemap, &QCheckBox::clicked, this, [act, f](bool On) {
    if (!f->CheckBox_MaskIsCubemap->hasFocus()) {
      // The empty action changes no data but still goes through the checks and asks for the
      // refresh, which lets the tick be shown again from the stored value.
      act([](TLumaVISOObjectLoadObject_ShaderMask_ImageData&) {});
      return;
    }
    act([On](TLumaVISOObjectLoadObject_ShaderMask_ImageData& m) { m.Cubemap = On; });
  });
  // The signal comes on Enter and when the edit loses the focus, also when the text is the same as
  // before. The name is stored without spaces at its ends.
  connect(f->Edit_Maskfile, &QLineEdit::editingFinished, this, [act, f] {
    const QString name = f->Edit_Maskfile->text().trimmed();
    act([&name](TLumaVISOObjectLoadObject_ShaderMask_ImageData& m) {
      // An empty name is accepted and clears the file. A name that IsImageFile rejects leaves the
      // stored one in place, and the refresh that follows works from that old name.
      if (name.isEmpty() || IsImageFile(name)) m.ImageInfos.RGBFileName = name;
    });
  });
  // This signal also comes when code sets the value, so it relies on the refresh check in act,
  // whereas the clicked and activated signals come from the user.
  connect(f->SpinEdit_MaskMipmapCount, &QSpinBox::valueChanged, this, [act](int V) {
    act([V](TLumaVISOObjectLoadObject_ShaderMask_ImageData& m) { m.ImageMipmapCount = V; });
  });
  // The row number itself is stored, so the stored value depends on the order of TextureSizes,
  // which filled this combo.
  connect(f->ComboBox_MaskSize, &QComboBox::activated, this, [act](int I) {
    act([I](TLumaVISOObjectLoadObject_ShaderMask_ImageData& m) { m.ImageTextureSize_Index = I; });
  });
}
