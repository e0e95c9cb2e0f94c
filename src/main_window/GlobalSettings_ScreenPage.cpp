// The Screen page of the global settings dialog: its frame, the global colour management of the
// visual engine (written into its record at once) and the multihead sub-page.

#include "main_window/GlobalSettingsDLG.h"

#include "multihead/QMT_Multihead_Editor_Frame.h"

#include "render/foundation/QMT_Renderer_Types_Defaults.h"
#include "visual/LumaVISO_Manager.h"
#include "visual/QMT_InteractivityManagementClasses.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Points into the manager's live record, so a write through it needs no later apply step. It is
// fetched anew for each use and is null without a manager.
TQMT_ColormanagementShaderStatus* GlobalColourRecord() {
  TLumaVISOManager* m = GlobalLumaVISOManager.load();
  return m ? &m->FColormanagementShaderStatus : nullptr;
}

// A double click on a colour field puts that one value back to its default.
class TColourFieldFilter : public QObject {
 public:
  TColourFieldFilter(QObject* Parent, std::function<void(QObject*)> DoubleClick)
      : QObject(Parent), FDoubleClick(std::move(DoubleClick)) {}
  // The double click is used up by returning true, so the line edit does not also select a word.
  // Other events pass through untouched.
  bool eventFilter(QObject* Watched, QEvent* Event) override {
    if (Event->type() == QEvent::MouseButtonDblClick) {
      FDoubleClick(Watched);
      return true;
    }
    return QObject::eventFilter(Watched, Event);
  }

 private:
  std::function<void(QObject*)> FDoubleClick;
};

// ColourFieldsEdited reads this text back, so three decimals are also what the record keeps after
// an edit: 0.12345 is shown as "0.123" and then stored as 0.123.
QString ColourText(float Value) { return QString::number(double(Value), 'f', 3); }

}  // namespace

// Builds the page from the outside in. The tab control has to exist before the sub-page builders
// run, because BuildScreenDevicePage adds its tab to it, and the order of the calls is the order
// of the tabs.
void TForm_GlobalSettingsDLG::BuildScreenPage() {
  TabSheet_LumaVISOSettings = new QWidget;
  TabSheet_LumaVISOSettings->setObjectName(QStringLiteral("TabSheet_LumaVISOSettings"));
  auto* v = new QVBoxLayout(TabSheet_LumaVISOSettings);
  auto* top = new QHBoxLayout;
  CheckBox_lumaVISO_Enabled = new QCheckBox(QStringLiteral("Enable the screen"), TabSheet_LumaVISOSettings);
  CheckBox_lumaVISO_DebugMode = new QCheckBox(QStringLiteral("Debug mode"), TabSheet_LumaVISOSettings);
  CheckBox_lumaVISO_DebugMode->setToolTip(
      QStringLiteral("Enable DXGI- and D3D12-Debug mode (Messages can be viewed in Log-Window if running on Win11, "
                     "otherwise an external tool is required)"));
  for (QCheckBox* c : {CheckBox_lumaVISO_Enabled, CheckBox_lumaVISO_DebugMode}) {
    top->addWidget(c);
    connect(c, &QCheckBox::clicked, this, [this] { Assigned_GlobalSettingsDLG->ForceNeedsSetData(); });
  }
  top->addStretch(1);
  v->addLayout(top);
  PageControl_LumaVISO = new QTabWidget(TabSheet_LumaVISOSettings);
  v->addWidget(PageControl_LumaVISO);
  BuildScreenDevicePage();
  BuildScreenPerformanceAndViewPages();

  TabSheet_lumaVISO_GlobalColorManagement = new QWidget;
  TabSheet_lumaVISO_GlobalColorManagement->setObjectName(QStringLiteral("TabSheet_lumaVISO_GlobalColorManagement"));
  auto* cv = new QVBoxLayout(TabSheet_lumaVISO_GlobalColorManagement);
  auto* box = new QGroupBox(QStringLiteral("Color-management (only works is Backbuffer-Texture (BT) is enabled)"),
                            TabSheet_lumaVISO_GlobalColorManagement);
  auto* bv = new QVBoxLayout(box);
  auto* modeRow = new QFormLayout;
  ComboBox_ColorManagementMode = new QComboBox(box);
  ComboBox_ColorManagementMode->addItems({QStringLiteral("OFF"), QStringLiteral("ON")});
  modeRow->addRow(QStringLiteral("Mode"), ComboBox_ColorManagementMode);
  bv->addLayout(modeRow);
  // The row is the mode number, limited to 0 or 1 before the cast. The record is changed before
  // the LAN group is told to update, so that the update can find the new mode.
  connect(ComboBox_ColorManagementMode, &QComboBox::activated, this, [](int i) {
    if (TQMT_ColormanagementShaderStatus* r = GlobalColourRecord())
      r->CalculationMode = TQMT_ColormanagementShaderStatus_CalculationMode(std::clamp(i, 0, 1));
    InteractivityLANGroup().ForceUpdateGlobalColorManagementStatus();
  });
  // Groups in the order shown, each with the record's float index of Global, R, G, B.
  struct TGroup {
    const char* Caption;
    int First;
  };
  // The order on screen is not the order in the record: Gamma starts at 16 but stands before
  // Invertion at 12. Each group covers four floats from its first index, so the G field of Gamma
  // is 16 + 2 = 18.
  const TGroup groups[5] = {{"Brightness", 0}, {"Contrast", 4}, {"Contrast Knee", 8}, {"Gamma", 16}, {"Invertion", 12}};
  const char* parts[4] = {"Global", "R", "G", "B"};
  auto* filter = new TColourFieldFilter(this, [this](QObject* Field) { ColourFieldDoubleClicked(Field); });
  // Index ties a field to its float twice: as the position in Edit_Colour, used for filling and
  // reading, and as a property, used by the double click. Each field takes two grid columns, so
  // Column 2 puts the label in 4 and the edit in 5.
  auto addField = [&](QGridLayout* Grid, int Row, int Column, const QString& Label, int Index) {
    auto* edit = new QLineEdit;
    edit->setToolTip(QStringLiteral("(Double-click to reset to default-value)"));
    edit->setProperty("ColourIndex", Index);
    edit->installEventFilter(filter);
    // textEdited comes from typing and not from setText, so values reach the record with each
    // keystroke but not when the page is filled.
    connect(edit, &QLineEdit::textEdited, this, [this] { ColourFieldsEdited(); });
    connect(edit, &QLineEdit::editingFinished, this, [this] { ColourFieldsEdited(); });
    Edit_Colour[Index] = edit;
    Grid->addWidget(new QLabel(Label), Row, Column * 2);
    Grid->addWidget(edit, Row, Column * 2 + 1);
  };
  for (const TGroup& g : groups) {
    auto* gb = new QGroupBox(QString::fromLatin1(g.Caption), box);
    auto* grid = new QGridLayout(gb);
    for (int p = 0; p < 4; ++p) addField(grid, 0, p, QString::fromLatin1(parts[p]), g.First + p);
    bv->addWidget(gb);
  }
  auto* soft = new QGroupBox(QStringLiteral("Experimental hyper-hyper Beamer-Lampmode-softedge-C.O.R.R.E.C.T.O.R^^"), box);
  auto* sg = new QGridLayout(soft);
  // Completes indexes 0 to 22; the groups above cover 0 to 19. The loops over Edit_Colour use all
  // 23 entries without a null test, so none may be left out. Here too the screen order differs
  // from the record: 20, 22, 21.
  addField(sg, 0, 0, QStringLiteral("GB"), 20);
  addField(sg, 0, 1, QStringLiteral("RB"), 22);
  addField(sg, 0, 2, QStringLiteral("GR"), 21);
  bv->addWidget(soft);
  cv->addWidget(box);
  cv->addStretch(1);
  PageControl_LumaVISO->addTab(TabSheet_lumaVISO_GlobalColorManagement, QStringLiteral("Color-management"));

  TabSheet_lumaVISO_Multihead = new QWidget;
  TabSheet_lumaVISO_Multihead->setObjectName(QStringLiteral("TabSheet_lumaVISO_Multihead"));
  auto* mv = new QVBoxLayout(TabSheet_lumaVISO_Multihead);
  // Has no handler here: WriteScreenPages_BeforeSystem reads the box, and it also asks the editor
  // frame below whether its preset has changed.
  CheckBox_EnableMultihead = new QCheckBox(QStringLiteral("Enable Multihead"), TabSheet_lumaVISO_Multihead);
  CheckBox_EnableMultihead->setToolTip(QStringLiteral("Enable Multihead mode"));
  mv->addWidget(CheckBox_EnableMultihead);
  Frame_MultiheadEditor1 = new TFrame_MultiheadEditor(TabSheet_lumaVISO_Multihead);
  mv->addWidget(Frame_MultiheadEditor1, 1);
  PageControl_LumaVISO->addTab(TabSheet_lumaVISO_Multihead, QStringLiteral("Multihead"));
  PageControl->addTab(TabSheet_LumaVISOSettings, QStringLiteral("Screen"));
}

void TForm_GlobalSettingsDLG::DisplayColorManagement() {
  const TQMT_ColormanagementShaderStatus* r = GlobalColourRecord();
  if (!r) return;
  // Blocks ColourFieldsEdited while the fields are filled. It reads all of them, so a call halfway
  // through would write old texts over record values not yet shown.
  FFillingColour = true;
  ComboBox_ColorManagementMode->setCurrentIndex(std::clamp(int(r->CalculationMode), 0, 1));
  for (int i = 0; i < 23; ++i) Edit_Colour[i]->setText(ColourText(r->Floats()[i]));
  FFillingColour = false;
}

// Accepts a call only from a line edit that has the focus, which marks it as the user's own input.
// sender() is null outside a signal, so calling this method directly does nothing.
void TForm_GlobalSettingsDLG::ColourFieldsEdited() {
  TQMT_ColormanagementShaderStatus* r = GlobalColourRecord();
  auto* sender = qobject_cast<QLineEdit*>(QObject::sender());
  if (!r || FFillingColour || !sender || !sender->hasFocus()) return;
  // All fields are read, not just the sender. Text that is not a number yet, such as "-" or an
  // empty field, is passed over and its float keeps the last valid value.
  for (int i = 0; i < 23; ++i) {
    bool ok = false;
    const float v = Edit_Colour[i]->text().trimmed().toFloat(&ok);
    if (ok) r->Floats()[i] = v;
  }
}

// Resets the single float named by the field's property, then shows the whole record again. The
// range test keeps the index within the 23 floats.
void TForm_GlobalSettingsDLG::ColourFieldDoubleClicked(QObject* Field) {
  TQMT_ColormanagementShaderStatus* r = GlobalColourRecord();
  const int i = Field->property("ColourIndex").toInt();
  if (!r || i < 0 || i >= 23) return;
  r->Floats()[i] = Default_ColormanagementShaderStatus.Floats()[i];
  DisplayColorManagement();
}
