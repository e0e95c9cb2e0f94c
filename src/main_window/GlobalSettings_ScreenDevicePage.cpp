// The Screen page's device sub-page: adapter and formats, output settings, antialiasing with its
// DLSS values, full-screen mode. Adapter, format and mode choices are pending changes; the
// antialiasing mode and the DLSS values reach the renderer at once.

#include "main_window/GlobalSettingsDLG.h"

#include "multihead/QMT_MultiheadPresentationPreset_Manager.h"
#include "multihead/QMT_Multihead_Editor_Frame.h"
#include "main_window/SettingsDialog_Controls.h"

#include "core/Globale_Definitionen_Log.h"
#include "platform/HookSlot.h"
#include "render/foundation/QMT_Renderer_Types_Formats.h"
#include "visual/LumaVISO_Manager.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// The slot is a function-local static, so it is constructed by the first call, whichever code
// makes that call. A plain namespace-scope object could be used before its own constructor had run
// if another source file reached it during start-up.
THookSlot<ISettingsRemoteCommands>& RemoteCommandsSlot() {
  static THookSlot<ISettingsRemoteCommands> slot{"SettingsRemoteCommandsHook"};
  return slot;
}
// Nothing reads this reference. Its initialiser calls the accessor while the program's static
// objects are set up, so the slot exists even if no hook is ever set or asked for.
[[maybe_unused]] THookSlot<ISettingsRemoteCommands>& g_RemoteCommandsSlot = RemoteCommandsSlot();

// The manager is loaded from the global anew on each call and can be null. Code here checks the
// result and does not keep it in a member.
TLumaVISOManager* Visual() { return GlobalLumaVISOManager.load(); }
// Null has two causes, no manager or a manager without a renderer, and callers treat both alike by
// doing nothing.
TQMT_D3D_Renderer* Renderer() {
  TLumaVISOManager* m = Visual();
  return m ? m->Renderer() : nullptr;
}

void ScreenLog(const QString& Text) { LogEntry(Text, true, false, QStringLiteral("Global settings dialog")); }

// Seven decimals, trailing zeros removed down to one.
QString DLSSText(double Value) {
  // The value arrives as a float widened to double, and seven decimals hide the widening noise:
  // 0.1f prints as "0.1000000" and is cut to "0.1". The ".0" test stops the loop before it can eat
  // zeros of the whole part, so 10 becomes "10.0". A magnitude below 0.00000005 shows no digits
  // but zeros.
  QString t = QString::number(Value, 'f', 7);
  while (t.endsWith(QLatin1Char('0')) && !t.endsWith(QStringLiteral(".0"))) t.chop(1);
  return t;
}

// Leaving a line edit reports it, so one field's value can be read alone.
class TLeaveFilter : public QObject {
 public:
  TLeaveFilter(QObject* Parent, std::function<void(QObject*)> Left) : QObject(Parent), FLeft(std::move(Left)) {}
  // The filter only listens. The callback runs before the field handles the event itself, and the
  // base class result lets the event travel on, so the line edit still does its own focus-out
  // work.
  bool eventFilter(QObject* Watched, QEvent* Event) override {
    if (Event->type() == QEvent::FocusOut) FLeft(Watched);
    return QObject::eventFilter(Watched, Event);
  }

 private:
  std::function<void(QObject*)> FLeft;
};

// An absent value makes findData return -1, which leaves the list without a selection.
// WriteScreenPages_BeforeSystem skips a format list in that state, so the renderer keeps what it
// had.
void SelectByData(QComboBox* List, uint32_t Value) {
  List->setCurrentIndex(List->findData(QVariant::fromValue(Value)));
}

}  // namespace

void SetSettingsRemoteCommandsHook(ISettingsRemoteCommands* Hook) { RemoteCommandsSlot().Set(Hook); }
// Callers must test the result, as WriteScreenPages_BeforeSystem does, because the hook is
// optional.
ISettingsRemoteCommands* SettingsRemoteCommands() { return RemoteCommandsSlot().Installed(); }

// Creates the widgets and their connections but fills in no renderer values;
// DisplayLumaVISODevices and DisplayAntialiasingSettings do that later. PageControl_LumaVISO must
// already exist, since the finished page is added to it as a tab at the end.
void TForm_GlobalSettingsDLG::BuildScreenDevicePage() {
  auto* page = new QWidget;
  page->setObjectName(QStringLiteral("TabSheet_lumaVISO_Device"));
  auto* v = new QVBoxLayout(page);
  // Marks a choice as pending if the list, or a child of it, holds the focus. With Refill it also
  // requests another pass of DisplayLumaVISODevices through a flag, so the lists are not rebuilt
  // inside their own signal handler.
  auto pending = [this](QWidget* W, bool Refill) {
    if (!W->hasFocus() && !W->isAncestorOf(QApplication::focusWidget())) return;
    Assigned_GlobalSettingsDLG->ForceNeedsSetData();
    if (Refill) FNeeds_DisplayLumaVISODevices = true;
  };

  auto* adapter = new QGroupBox(QStringLiteral("Adapter"), page);
  auto* af = new QFormLayout(adapter);
  // Out is a reference to the form's member, so the call both creates the list and stores it. The
  // slot lives longer than this call and therefore captures the widget pointer and the pending
  // lambda by value.
  auto list = [&](QComboBox*& Out, const char* Caption, const char* Hint) {
    Out = new QComboBox(adapter);
    Out->setToolTip(QString::fromUtf8(Hint));
    af->addRow(QString::fromUtf8(Caption), Out);
    QComboBox* l = Out;
    connect(l, &QComboBox::activated, this, [l, pending] { pending(l, true); });
  };
  list(ComboBox_RenderDevice, "Render Device:", "Select the adapter/device for rendering");
  list(ComboBox_Backbuffer, "Backbuffer:", "Select the backbuffer (BB) format (displaymode) for rendering");
  list(ComboBox_DepthStencil, "Depth-Stencil:", "Select the Depth-Stencil buffer (DS) format for rendering");
  list(ComboBox_BackbufferTexture, "Backbuffer-Texture:", "Select the Backbuffer-Texture (BT) format for rendering");
  if (auto* label = qobject_cast<QLabel*>(af->labelForField(ComboBox_BackbufferTexture)))
    label->setToolTip(QStringLiteral("Enabling render-to-backbuffer-texture costs some performance and extra videomemory, "
                                     "but gives higher-quality colors, motion-blur and more)"));
  auto* adapterDef = new QPushButton(QStringLiteral("Def."), adapter);
  af->addRow(adapterDef);
  connect(adapterDef, &QPushButton::clicked, this, [this] {
    // Row 0 counts as the default of each list, and an empty list is left alone. setCurrentIndex
    // does not emit activated, so the handlers above stay silent and the change has to be marked
    // as pending by hand.
    for (QComboBox* l : {ComboBox_RenderDevice, ComboBox_Backbuffer, ComboBox_DepthStencil, ComboBox_BackbufferTexture})
      if (l->count() > 0) l->setCurrentIndex(0);
    Assigned_GlobalSettingsDLG->ForceNeedsSetData();
  });
  v->addWidget(adapter);

  auto* output = new QGroupBox(QStringLiteral("Output settings"), page);
  auto* ov = new QVBoxLayout(output);
  CheckBox_VSync = new QCheckBox(QStringLiteral("V-sync (Wait for vertical-refresh before updating the screen)"), output);
  CheckBox_VSync->setToolTip(QStringLiteral("Synchronize next frame to monitor-signal"));
  CheckBox_Triplebuffering = new QCheckBox(QStringLiteral("Triple buffering (Better performance@V-Sync on)"), output);
  CheckBox_Triplebuffering->setToolTip(QStringLiteral("Use 2 backbuffers - may improve performance but costs some extra VRAM..."));
  auto* outputDef = new QPushButton(QStringLiteral("Def."), output);
  // clicked reports the user's click but not setChecked, so code can fill these boxes without
  // marking a change. For the same reason the default button below must call ForceNeedsSetData
  // itself.
  for (QCheckBox* c : {CheckBox_VSync, CheckBox_Triplebuffering}) {
    ov->addWidget(c);
    connect(c, &QCheckBox::clicked, this, [this] { Assigned_GlobalSettingsDLG->ForceNeedsSetData(); });
  }
  ov->addWidget(outputDef);
  connect(outputDef, &QPushButton::clicked, this, [this] {
    CheckBox_VSync->setChecked(true);
    CheckBox_Triplebuffering->setChecked(true);
    Assigned_GlobalSettingsDLG->ForceNeedsSetData();
  });
  v->addWidget(output);

  auto* aa = new QGroupBox(QStringLiteral("Antialiasing"), page);
  auto* ag = new QGridLayout(aa);
  ComboBox_AntialiasingMode = new QComboBox(aa);
  ComboBox_AntialiasingMode->setToolTip(QStringLiteral("Select antialiasing mode for rendering"));
  ag->addWidget(new QLabel(QStringLiteral("Mode:")), 0, 0);
  ag->addWidget(ComboBox_AntialiasingMode, 0, 1, 1, 3);
  // The mode number comes from the item data, not from the row, because
  // DisplayAntialiasingSettings leaves out invisible modes. With modes 0, 1 and 2 and mode 1
  // invisible, row 1 carries the number 2. Choosing the mode already wanted does not call the
  // renderer again.
  connect(ComboBox_AntialiasingMode, &QComboBox::activated, this, [this] {
    TQMT_D3D_Renderer* r = Renderer();
    if (!r || !ComboBox_AntialiasingMode->hasFocus() || ComboBox_AntialiasingMode->currentIndex() < 0) return;
    const int mode = ComboBox_AntialiasingMode->currentData().toInt();
    if (mode != r->FAntialiasingMode_Wanted) r->SetAntialiasingMode_Wanted(mode);
  });
  auto* dlss = new QGroupBox(QStringLiteral("DLSS settings"), aa);
  auto* dg = new QGridLayout(dlss);
  // One filter serves all five line edits and passes on the one that was left. The form is its
  // parent and so deletes it.
  auto* leave = new TLeaveFilter(this, [this](QObject* Field) { DLSSFieldChanged(Field); });
  // The starting text is a placeholder until DisplayAntialiasingSettings puts in the renderer's
  // values.
  auto field = [&](QLineEdit*& Out, int Row, int Column) {
    Out = new QLineEdit(QStringLiteral("1.00000"), dlss);
    Out->installEventFilter(leave);
    dg->addWidget(Out, Row, Column);
  };
  dg->addWidget(new QLabel(QStringLiteral("Input scaling:")), 0, 0);
  field(Edit_DLSS_InputScaling, 0, 1);
  CheckBox_DLSS_Sharpening = new QCheckBox(QStringLiteral("Sharpening:"), dlss);
  dg->addWidget(CheckBox_DLSS_Sharpening, 1, 0);
  field(Edit_DLSS_Sharpness, 1, 1);
  dg->addWidget(new QLabel(QStringLiteral("Depth scale:")), 2, 0);
  field(Edit_DLSS_DepthScale, 2, 1);
  dg->addWidget(new QLabel(QStringLiteral("Jitter X:")), 3, 0);
  field(Edit_DLSS_JitterX, 3, 1);
  dg->addWidget(new QLabel(QStringLiteral("Jitter Y:")), 4, 0);
  field(Edit_DLSS_JitterY, 4, 1);
  CheckBox_DLSS_DepthInverted = new QCheckBox(QStringLiteral("Depth inverted"), dlss);
  CheckBox_DLSS_AutoExposure = new QCheckBox(QStringLiteral("Auto Exposure"), dlss);
  CheckBox_DLSS_HDR = new QCheckBox(QStringLiteral("HDR Content"), dlss);
  // These three boxes take rows 0 to 2 of the third column, beside the line edits. The default
  // button sits further down in the same column, so a fifth box here would land on its cell.
  int row = 0;
  for (QCheckBox* c : {CheckBox_DLSS_DepthInverted, CheckBox_DLSS_AutoExposure, CheckBox_DLSS_HDR}) {
    dg->addWidget(c, row++, 2);
    connect(c, &QCheckBox::clicked, this, [this, c] { DLSSFieldChanged(c); });
  }
  connect(CheckBox_DLSS_Sharpening, &QCheckBox::clicked, this, [this] { DLSSFieldChanged(CheckBox_DLSS_Sharpening); });
  auto* dlssDef = new QPushButton(QStringLiteral("Def."), dlss);
  dg->addWidget(dlssDef, 4, 2);
  // The defaults come from the renderer, not from this page: its record is reset first and then
  // shown again. The other order would leave the old values on screen.
  connect(dlssDef, &QPushButton::clicked, this, [this] {
    if (TQMT_D3D_Renderer* r = Renderer()) r->AntialiasingModeSettings_Wanted_ToDefault();
    DisplayAntialiasingSettings();
  });
  // No upscaler on this machine: the values are kept and handed on, but never used.
  Label_DLSS_NotAvailable = new QLabel(QStringLiteral("DLSS: not available"), dlss);
  dg->addWidget(Label_DLSS_NotAvailable, 5, 0, 1, 3);
  ag->addWidget(dlss, 1, 0, 1, 4);
  auto* aaDef = new QPushButton(QStringLiteral("Def."), aa);  // no action of its own
  ag->addWidget(aaDef, 2, 3);
  v->addWidget(aa);

  auto* fs = new QGroupBox(QStringLiteral("Fullscreen"), page);
  auto* ff = new QFormLayout(fs);
  ComboBox_FullscreenMode = new QComboBox(fs);
  ff->addRow(QStringLiteral("Mode:"), ComboBox_FullscreenMode);
  // The choice is not sent to the renderer here; WriteScreenPages_BeforeSystem does that. Until
  // then the hint shows the newly chosen mode, and the flag asks for a check of the devices
  // instead of a refill of the lists.
  connect(ComboBox_FullscreenMode, &QComboBox::activated, this, [this](int Index) {
    TQMT_D3D_Renderer* r = Renderer();
    if (!r || !ComboBox_FullscreenMode->hasFocus() || Index == r->FFullscreenMode_Index) return;
    ComboBox_FullscreenMode->setToolTip(r->GetFullscreenModesHint(Index));
    Assigned_GlobalSettingsDLG->ForceNeedsSetData();
    FNeeds_CheckLumaVISODevices = true;
  });
  // The order is fixed: WriteScreenPages_BeforeSystem reads the lists by position, 0 as refresh
  // rate, 1 as scaling mode and 2 as scanline ordering. A caption moved here must be moved there
  // too.
  const char* outputs[3] = {"Refreshrate:", "Display Scaling:", "Scanline Ordering:"};
  for (int i = 0; i < 3; ++i) {
    ComboBox_FullscreenOutputLists[i] = new QComboBox(fs);
    ff->addRow(QString::fromLatin1(outputs[i]), ComboBox_FullscreenOutputLists[i]);
    connect(ComboBox_FullscreenOutputLists[i], &QComboBox::activated, this,
            [this] { Assigned_GlobalSettingsDLG->ForceNeedsSetData(); });
  }
  auto* fsDef = new QPushButton(QStringLiteral("Def."), fs);
  ff->addRow(fsDef);
  // setCurrentIndex does not trigger the activated handler above, so the hint for mode 0 is set
  // here directly.
  connect(fsDef, &QPushButton::clicked, this, [this] {
    if (ComboBox_FullscreenMode->count() == 0) return;
    ComboBox_FullscreenMode->setCurrentIndex(0);
    if (TQMT_D3D_Renderer* r = Renderer()) ComboBox_FullscreenMode->setToolTip(r->GetFullscreenModesHint(0));
  });
  v->addWidget(fs);
  v->addStretch(1);
  PageControl_LumaVISO->addTab(page, QStringLiteral("Device"));
}

// Rebuilds the device lists from the renderer's current state. Clearing a list loses its
// selection, so each one is selected again from the renderer's index or wanted format, and a
// choice not yet written is replaced by that value.
void TForm_GlobalSettingsDLG::DisplayLumaVISODevices(bool Enumerate) {
  TQMT_D3D_Renderer* r = Renderer();
  TLumaVISOManager* m = Visual();
  if (!r || !m || FDisplayingDevices) return;
  // Must be set before the focus is cleared below: that sends focus events at once, and a handler
  // that led back here would rebuild lists already being filled.
  settingsdialog::TFlagScope guard(FDisplayingDevices);
  // QPointer turns null if the widget is destroyed in the meantime, so the last step does not
  // touch a dead pointer.
  QPointer<QWidget> focused = QApplication::focusWidget();
  // Taking the focus away makes TLeaveFilter report a DLSS field that is being edited, so its text
  // reaches the renderer's record before the fields are rewritten. It also lets
  // DisplayAntialiasingSettings refresh that field, which it would skip while focused.
  if (focused && isAncestorOf(focused)) focused->clearFocus();
  // The adapters are enumerated anew only on request and while the manager is not enabled;
  // otherwise the lists show what the renderer already knows.
  if (Enumerate && !m->Enabled()) r->Renderer_EnumerateD3DAdapter(true);

  // Rows follow the renderer's own format numbering, so the row can be used directly as the index,
  // here and when it is written back.
  ComboBox_Backbuffer->clear();
  for (int i = 0; i < r->GetDXGI_SwapchainFormatCount(); ++i)
    ComboBox_Backbuffer->addItem(DXGI_FormatToName(r->GetDXGI_SwapchainFormatList(i), false));
  // An index past the end gives -1, no selection, rather than a wrong row. With 3 entries, index 2
  // is selected and index 3 gives -1.
  ComboBox_Backbuffer->setCurrentIndex(r->FDXGI_SwapchainFormatUsed_Index < ComboBox_Backbuffer->count()
                                           ? r->FDXGI_SwapchainFormatUsed_Index
                                           : -1);
  ComboBox_RenderDevice->clear();
  for (int i = 0; i < r->GetDXGI_AdapterCount(); ++i)
    if (TQMT_DXGIAdapterInfos* a = r->GetDXGI_AdapterInfos(i))
      ComboBox_RenderDevice->addItem(a->GetDescription() + QStringLiteral("  (") + a->GetOutputsDescription() +
                                     QLatin1Char(')'));
  ComboBox_RenderDevice->setCurrentIndex(r->FDXGI_AdapterIndex_Device < ComboBox_RenderDevice->count()
                                             ? r->FDXGI_AdapterIndex_Device
                                             : -1);
  // The closed list may cut off a long adapter name, so the tool tip repeats the selected text in
  // full.
  ComboBox_RenderDevice->setToolTip(ComboBox_RenderDevice->currentText());
  ComboBox_FullscreenMode->clear();
  for (int i = 0; i < r->GetFullscreenModesCount(); ++i) ComboBox_FullscreenMode->addItem(r->GetFullscreenModesDescription(i));
  ComboBox_FullscreenMode->setCurrentIndex(r->FFullscreenMode_Index < ComboBox_FullscreenMode->count()
                                               ? r->FFullscreenMode_Index
                                               : -1);
  if (ComboBox_FullscreenMode->currentIndex() >= 0)
    ComboBox_FullscreenMode->setToolTip(r->GetFullscreenModesHint(ComboBox_FullscreenMode->currentIndex()));
  // Each entry carries its format number as data, and selection goes by that number. The supported
  // lists may therefore change in length or order without shifting the choice.
  auto formats = [](QComboBox* List, const std::vector<DXGI_FORMAT>& Formats, uint32_t Current) {
    List->clear();
    for (DXGI_FORMAT f : Formats) List->addItem(DXGI_FormatToName(f, false), QVariant::fromValue(uint32_t(f)));
    SelectByData(List, Current);
  };
  formats(ComboBox_DepthStencil, r->FD3D12_DXGI_Formats_Supported_DepthBuffers, r->FD3D12_TextureFormat_DepthBuffer.Wanted);
  formats(ComboBox_BackbufferTexture, r->FD3D12_DXGI_Formats_Supported_RenderTargets,
          r->FD3D12_TextureFormat_BackbufferTexture.Wanted);
  DisplayAntialiasingSettings();
  // Remembers the adapter for which the lists were last filled.
  FLastAdapterIndex = r->FDXGI_AdapterIndex_Device;
  // The focus goes back only after all fields are filled; earlier, the focus test in
  // DisplayAntialiasingSettings would skip the field.
  if (focused) focused->setFocus();
  update();
}

// Copies the renderer's wanted antialiasing values into the widgets. It runs after each accepted
// or rejected DLSS input as well as on a refill, so the page shows what the renderer holds and not
// what was typed.
void TForm_GlobalSettingsDLG::DisplayAntialiasingSettings() {
  TQMT_D3D_Renderer* r = Renderer();
  if (!r) return;
  // The renderer's mode number is stored with each visible entry, since rows and mode numbers part
  // as soon as one mode is left out.
  ComboBox_AntialiasingMode->clear();
  for (int i = 0; i < r->GetAntialiasingModes_Count(); ++i)
    if (const TQMT_Renderer_AntialiasingMode* mode = r->GetAntialiasingModePtr(i); mode && mode->Visible)
      ComboBox_AntialiasingMode->addItem(mode->Name, i);
  ComboBox_AntialiasingMode->setCurrentIndex(ComboBox_AntialiasingMode->findData(r->FAntialiasingMode_Wanted));
  // A wanted mode that is missing from the list falls back to the first entry, or to no selection
  // in an empty list. This alters only the display, but WriteScreenPages_BeforeSystem later writes
  // whichever mode is selected.
  if (ComboBox_AntialiasingMode->currentIndex() < 0 || ComboBox_AntialiasingMode->currentIndex() >= r->GetAntialiasingModes_Count())
    ComboBox_AntialiasingMode->setCurrentIndex(ComboBox_AntialiasingMode->count() > 0 ? 0 : -1);
  const TQMT_Renderer_DLSS_Settings& d = r->FAntialiasingModeSettings_Wanted.DLSS_Settings;
  const std::pair<QLineEdit*, float> values[] = {{Edit_DLSS_InputScaling, d.InputScaling},
                                                 {Edit_DLSS_Sharpness, d.Sharpness},
                                                 {Edit_DLSS_DepthScale, d.DepthScale},
                                                 {Edit_DLSS_JitterX, d.JitterFactorX},
                                                 {Edit_DLSS_JitterY, d.JitterFactorY}};
  // A field with the focus keeps its text, so a refresh caused by another control does not
  // overwrite what the user is typing.
  for (const auto& [edit, value] : values)
    if (!edit->hasFocus()) edit->setText(DLSSText(double(value)));
  // setChecked does not emit clicked, so filling the boxes does not lead back into
  // DLSSFieldChanged.
  CheckBox_DLSS_Sharpening->setChecked(d.EnableSharpening);
  CheckBox_DLSS_DepthInverted->setChecked(d.DepthInverted);
  CheckBox_DLSS_AutoExposure->setChecked(d.EnableAutoExposure);
  CheckBox_DLSS_HDR->setChecked(d.ContentIsHDR != 0);
  // With sharpening off the value stays visible but cannot be edited. The checkbox handler ends in
  // this method, so the lock follows the box at once.
  Edit_DLSS_Sharpness->setReadOnly(!d.EnableSharpening);
}

// Takes over the one control that was left or clicked, activates the record and shows it again.
// The other fields are not read, so an unfinished entry in one of them cannot block this change.
void TForm_GlobalSettingsDLG::DLSSFieldChanged(QObject* Field) {
  TQMT_D3D_Renderer* r = Renderer();
  if (!r || FFillingScreen) return;
  // A reference into the renderer's own record, so the assignments below change it directly.
  TQMT_Renderer_DLSS_Settings& d = r->FAntialiasingModeSettings_Wanted.DLSS_Settings;
  if (auto* edit = qobject_cast<QLineEdit*>(Field)) {
    bool ok = false;
    // toFloat expects a decimal point whatever the system language: "0.5" is accepted, "0,5" is
    // not. Blanks around the number are removed first.
    const float value = edit->text().trimmed().toFloat(&ok);
    // Rejected text leaves the record as it was and is logged before the display call, which
    // replaces it with the stored value.
    if (!ok) {
      ScreenLog(QStringLiteral("'") + edit->text() + QStringLiteral("' is not a valid floating point value"));
      DisplayAntialiasingSettings();
      return;
    }
    if (edit == Edit_DLSS_InputScaling) d.InputScaling = value;
    else if (edit == Edit_DLSS_Sharpness) d.Sharpness = value;
    else if (edit == Edit_DLSS_DepthScale) d.DepthScale = value;
    else if (edit == Edit_DLSS_JitterX) d.JitterFactorX = value;
    else if (edit == Edit_DLSS_JitterY) d.JitterFactorY = value;
  } else if (Field == CheckBox_DLSS_Sharpening) {
    d.EnableSharpening = CheckBox_DLSS_Sharpening->isChecked();
  } else if (Field == CheckBox_DLSS_DepthInverted) {
    d.DepthInverted = CheckBox_DLSS_DepthInverted->isChecked();
  } else if (Field == CheckBox_DLSS_AutoExposure) {
    d.EnableAutoExposure = CheckBox_DLSS_AutoExposure->isChecked();
  } else if (Field == CheckBox_DLSS_HDR) {
    d.ContentIsHDR = CheckBox_DLSS_HDR->isChecked() ? 1 : 0;
  }
  // Must follow the assignments, because it takes no arguments and works from the record they
  // changed.
  r->AntialiasingModeSettings_Wanted_Activate();
  DisplayAntialiasingSettings();
}

// Writes the pages' pending choices to the renderer and the manager. Without either of them
// nothing is written, not even the settings that need just one. Lists without a selection are
// mostly skipped, which keeps the existing value.
void TForm_GlobalSettingsDLG::WriteScreenPages_BeforeSystem(bool BelongsToOK) {
  TQMT_D3D_Renderer* r = Renderer();
  TLumaVISOManager* m = Visual();
  if (!r || !m) return;
  TGlobalSettingsDLG* h = Assigned_GlobalSettingsDLG;
  // The box says "show" and the command says "hide", hence the negation.
  if (ISettingsRemoteCommands* remote = SettingsRemoteCommands()) remote->SetHideIDString(!CheckBox_ShowIDString->isChecked());
  r->SetBlendOutDurationDefault(SpinEdit_BlendOutDuration->value());
  // Adapter and swapchain format are passed as row numbers, whereas the two texture formats below
  // are passed as the format number stored with the entry.
  if (ComboBox_RenderDevice->currentIndex() >= 0) r->SetDXGI_AdapterIndex_Device(ComboBox_RenderDevice->currentIndex());
  if (ComboBox_Backbuffer->currentIndex() >= 0) r->SetDXGI_SwapchainFormatUsed_Index(ComboBox_Backbuffer->currentIndex());
  if (ComboBox_DepthStencil->currentIndex() >= 0)
    r->SetD3D12_TextureFormat_DepthBuffer(ComboBox_DepthStencil->currentData().toUInt());
  if (ComboBox_BackbufferTexture->currentIndex() >= 0)
    r->SetD3D12_TextureFormat_BackbufferTexture(ComboBox_BackbufferTexture->currentData().toUInt());
  // These three rows are handed over without a test, so a list with no selection passes -1.
  r->SetDXGI_AdapterOutputFullscreenRefreshRateUsed_Index(ComboBox_FullscreenOutputLists[0]->currentIndex());
  r->SetDXGI_AdapterOutputFullscreenScalingModeUsed_Index(ComboBox_FullscreenOutputLists[1]->currentIndex());
  r->SetDXGI_AdapterOutputFullscreenScanlineOrderingModeUsed_Index(ComboBox_FullscreenOutputLists[2]->currentIndex());
  if (ComboBox_FullscreenMode->currentIndex() >= 0) r->SetFullscreenMode_Index(ComboBox_FullscreenMode->currentIndex());
  // The range test is on the row, but the value written is the mode number in the item data, as in
  // the activated handler.
  if (const int aa = ComboBox_AntialiasingMode->currentIndex(); aa >= 0 && aa < r->GetAntialiasingModes_Count())
    r->SetAntialiasingMode_Wanted(ComboBox_AntialiasingMode->currentData().toInt());
  r->SetUseMultiheadMode(CheckBox_EnableMultihead->isChecked());
  // The preset edited here is the program's own, not one a LAN group is driving.
  if (TQMT_MultiAdapterPresentationConfiguration_Preset_ManagerView* presets = r->AdapterConfigurator())
    if (TQMT_MultiAdapterPresentationConfiguration_PresetView* edited = presets->CurrentPreset()) {
      // Both flags are cleared before the save below, so the preset no longer carries them when it
      // is stored.
      edited->FORVLANClientMode = false;
      edited->FORVLANServerMode = false;
    }
  // The edited preset is saved only on OK. Otherwise the editor stays marked as changed, and a
  // later OK still saves it. Saving needs the full manager class, not the view that
  // AdapterConfigurator is used as above; if the cast fails, the mark stays too.
  if (BelongsToOK && Frame_MultiheadEditor1->Changed())
    if (auto* presets = dynamic_cast<TQMT_MultiAdapterPresentationConfiguration_Preset_Manager*>(r->AdapterConfigurator())) {
      presets->SaveCurrentPreset(false, true, true);
      Frame_MultiheadEditor1->SetChanged(false);
    }
  m->FGlobalFreezeScreenTimeOutMS = SpinEdit_FreezeTimeOut->value();
  m->FGlobalFreezeScreenFadeDurationMS = SpinEdit_FreezeFadeDuration->value();
  // The row number is cast straight to the enum, so the entries of this list must stay in the
  // enum's order.
  if (ComboBox_FreezeMode->currentIndex() >= 0)
    m->FGlobalFreezeScreenMode = TQMT_RendererFreezeScreenMode(ComboBox_FreezeMode->currentIndex());
  m->FGlobalFreezeScreenEnabled = CheckBox_FreezeEnabled->isChecked();
  m->FGlobalFreezeScreenEnabledForMouseMove = CheckBox_FreezeForMouseMove->isChecked();
  // The dialog's five texture formats are written only if it holds kept values; otherwise the
  // renderer's own remain.
  if (h->TextureFormatsKept) {
    r->SetTextureFormat_ARGB(h->TextureFormat_ARGB);
    r->SetTextureFormat_RGB(h->TextureFormat_RGB);
    r->SetTextureFormat_ARGB_Compressed(h->TextureFormat_ARGB_Compressed);
    r->SetTextureFormat_RGB_Compressed(h->TextureFormat_RGB_Compressed);
    r->SetD3D12_TextureFormat_RenderTargetTexture(h->TextureFormat_RenderTarget);
  }
  // The manager's field is set first and then passed on, so manager and renderer get the same
  // V-sync state.
  m->FVSync = CheckBox_VSync->isChecked();
  r->SetVSync(m->FVSync);
  r->SetTriplebuffering(CheckBox_Triplebuffering->isChecked());
  m->FHideMouseInFullscreen = CheckBox_HideMouseInFullscreen->isChecked();
  m->SetDisplay_PlayStatus(CheckBox_Display_PlayStatus->isChecked());
  r->FShowMultiheadBordersInWindowedMode = CheckBox_ShowMultiheadBorders->isChecked();
}
