/*
 * Builds and runs the settings dialog of a D-AVE device, with pages for its settings, its reported
 * status, the adapter driver download and the commands of an IR adapter.
 * DisplayActualDeviceSettings finds the device by number or address, copies its values into the
 * widgets and decides which pages are offered. Edits on the settings page stay in the widgets
 * until TransferValuesToProject writes them to the device, and until then the device selector and
 * EXIT are locked. The IR page works on IR_Modulation, IR_Parameters and IR_ParametersCount, which
 * are copied to and from a grid and exchanged with the adapter or a command file. Callers enter
 * through TPCOMDeviceSettingsDLG::Execute, which prepares the form and runs it modally.
 */
#include "devices/PCOMDeviceSettings_DLG.h"

#include "core/Datei_SectionItem.h"
#include "core/Globale_Definitionen_Text.h"
#include "core/Globale_Definitionen_Threads.h"
#include "devices/PCOM_Commands.h"
#include "devices/PCom_Manager.h"
#include "timeline/MehrSpur_Component.h"
#include "platform/Win32_Types.h"
#include "ui/ORVDialogMessage.h"
#include "ui/QMT_Components.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QGridLayout>
#include <QGuiApplication>
#include <QProgressBar>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

// Rounds to hundredths of a second: 800 ms becomes "0.80s". TransferValuesToProject removes the
// "s" again before it parses the text.
QString SecondsText(int32_t MS) { return QString::number(MS / 1000.0, 'f', 2) + QStringLiteral("s"); }

// Ties a parameter to the caption of its box on the settings page.
struct TParameterBox {
  TPCOMParameter Parameter;
  const char* Caption;
};
// The constructor, the display, the class buttons and the transfer all walk this table, so a
// CheckBox_FS entry they touch has been created. A parameter added here gets its box and its place
// in the update list; PressDeviceClass must also be told for which class it is enabled.
const TParameterBox kParameterBoxes[] = {
    {ppBrightness, "Brightness (recommended)"}, {ppSlideNr, "Slide no. (recommended)"},
    {ppAutoFocus, "Autofocus"}, {ppShutter, "Shutter"}, {ppAutoShutter, "Autoshutter"},
    {ppHighDuzev, "Highlight"}, {ppBlockFocus, "Block focus"}, {ppBlockKeys, "Block keys"},
    {ppStandby, "Standby"}, {ppRelais, "Relays"}, {ppRS232_SendDataByteToAdapter, "RS232 / MIDI"},
    {ppIR_SendCommandByteToAdapter, "IR"},
};

}  // namespace

// Creates the widgets and connects them, but shows no device yet; that takes a number or address
// and a call that displays it. Manager must not be null and must outlive the form, since the
// handlers use it unchecked.
TForm_PCOMDeviceSettingsDLG::TForm_PCOMDeviceSettingsDLG(TPComManager* Manager, QWidget* Parent)
    : QDialog(Parent), FManager(Manager) {
  setWindowTitle(QStringLiteral("D-AVE-device settings"));
  // On top and without a close button: "EXIT" is the way out.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint);
  // The pages scroll where the screen is too low for them; EXIT stays below, always in reach.
  auto* outer = new QVBoxLayout(this);
  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  // Has no parent at first; the scroll area takes it over in setWidget at the end, once its layout
  // is complete.
  auto* content = new QWidget;
  auto* top = new QVBoxLayout(content);
  auto* device = new QGroupBox(QStringLiteral("Device"), this);
  auto* dl = new QHBoxLayout(device);
  dl->addWidget(new QLabel(QStringLiteral("Scanned device-type"), device));
  Edit_DevType = new QLineEdit(device);
  Edit_DevType->setReadOnly(true);
  dl->addWidget(Edit_DevType);
  Panel_DeviceSelector = new QWidget(device);
  auto* sl = new QHBoxLayout(Panel_DeviceSelector);
  sl->addWidget(new QLabel(QStringLiteral("Number"), Panel_DeviceSelector));
  MouseUpDownEdit_DevNo = new TMouseUpDownEdit(Panel_DeviceSelector);
  sl->addWidget(MouseUpDownEdit_DevNo);
  // Adds the button to the row at the moment of the call, so the order of the calls among the
  // addWidget lines is the order on screen.
  const auto stepButton = [this, sl](const QString& Caption, std::function<void()> Step) {
    auto* b = new QToolButton(Panel_DeviceSelector);
    b->setText(Caption);
    connect(b, &QToolButton::clicked, this, std::move(Step));
    sl->addWidget(b);
  };
  stepButton(QStringLiteral("<"), [this] { IncDecTMouseUpDownEditValue(false); });
  stepButton(QStringLiteral(">"), [this] { IncDecTMouseUpDownEditValue(true); });
  sl->addWidget(new QLabel(QStringLiteral("D-AVE-address"), Panel_DeviceSelector));
  MouseUpDownEdit_MasterVPComAddress = new TMouseUpDownEdit(Panel_DeviceSelector);
  sl->addWidget(MouseUpDownEdit_MasterVPComAddress);
  stepButton(QStringLiteral("<"), [this] { DisplayPrevNextVPComAddress(false); });
  stepButton(QStringLiteral(">"), [this] { DisplayPrevNextVPComAddress(true); });
  dl->addWidget(Panel_DeviceSelector);
  top->addWidget(device);
  // The device is looked up when the edit is left, not with each typed digit.
  MouseUpDownEdit_DevNo->OnExit = [this](QObject*) { DisplayActualDeviceSettings(); };
  // Changes the text alone. An unreadable number counts as -1, so a step up gives 0, and a step
  // down gives -2, which is clamped to 0 as well.
  MouseUpDownEdit_DevNo->OnMouseUpDown = [this](QObject*, bool Up) {
    const int32_t n = DeviceNumber();
    MouseUpDownEdit_DevNo->setText(QString::number(std::clamp(n + (Up ? 1 : -1), 0, PCOMDeviceCount - 1)));
  };
  MouseUpDownEdit_MasterVPComAddress->OnExit = [this](QObject*) { MouseUpDownEdit_MasterVPComAddressExit(); };
  MouseUpDownEdit_MasterVPComAddress->OnMouseUpDown = [this](QObject*, bool Up) {
    IncDecVPComAddress(MouseUpDownEdit_MasterVPComAddress, Up);
  };

  PageControl_Main = new QTabWidget(this);
  top->addWidget(PageControl_Main);
  // ---- settings ----
  TabSheet_ProjectorSettings = new QWidget;
  Panel_DeviceSettings = new QWidget(TabSheet_ProjectorSettings);
  (new QVBoxLayout(TabSheet_ProjectorSettings))->addWidget(Panel_DeviceSettings);
  // The page's controls are laid out on the panel (the layout takes them over).
  auto* page = new QVBoxLayout(Panel_DeviceSettings);
  auto* buttons = new QHBoxLayout;
  Button_UpdateActualDevice = new QPushButton(QStringLiteral("ASSIGN"), TabSheet_ProjectorSettings);
  Button_DiscardChanges = new QPushButton(QStringLiteral("UNDO"), TabSheet_ProjectorSettings);
  Button_SetDefaultValues = new QPushButton(QStringLiteral("Dododize values"), TabSheet_ProjectorSettings);
  Button_LoadValues = new QPushButton(QStringLiteral("Load values"), TabSheet_ProjectorSettings);
  Button_UpdateSelectedDevices = new QPushButton(QStringLiteral("Assign to all selected devices"), TabSheet_ProjectorSettings);
  connect(Button_UpdateSelectedDevices, &QPushButton::clicked, this, [this] { TransferValuesToProject(); });
  for (QPushButton* b : {Button_UpdateActualDevice, Button_UpdateSelectedDevices, Button_DiscardChanges, Button_SetDefaultValues,
                         Button_LoadValues})
    buttons->addWidget(b);
  connect(Button_LoadValues, &QPushButton::clicked, this, [this] { Button_LoadValuesClick(); });
  // Kept in a function object so the question can be replaced. Button_LoadValuesClick takes an
  // empty one as a refusal.
  ConfirmLoadValues = [] {
    const QString text = QStringLiteral(
        "This function loads the settings\r1.) for all D-AVE-devices (projectors)\r2.) and the D-AVE-manager "
        "(assigned COM-ports for D-AVE-address-blocks)\rfrom a Multitrack-Project-file.\rAre you sure you want to do "
        "this?");
    return TORVDialogWithTimeOut::MessageBox(text, QStringLiteral("Confirm loading of D-AVE settings for all devices..."),
                                             MB_YESNO, 20000) == IDYES;
  };
  // Returns an empty name when the user cancels, which ends the load.
  ChooseProjectFile = [this] { return QFileDialog::getOpenFileName(this, QStringLiteral("Load values")); };
  page->addLayout(buttons);
  connect(Button_UpdateActualDevice, &QPushButton::clicked, this, [this] { TransferValuesToProject(); });
  connect(Button_DiscardChanges, &QPushButton::clicked, this, [this] { DisplayActualDeviceSettings(); });
  connect(Button_SetDefaultValues, &QPushButton::clicked, this, [this] { Button_SetDefaultValuesClick(); });
  // textEdited is emitted for typing but not for setText, so filling the field from the device
  // does not mark it as changed.
  const auto edit = [this](QWidget* Parent) {
    auto* e = new QLineEdit(Parent);
    connect(e, &QLineEdit::textEdited, this, [this] { NotifyValuesChanged(); });
    return e;
  };
  // clicked is likewise not emitted by setChecked. Code that sets boxes on the user's behalf
  // therefore calls NotifyValuesChanged itself.
  const auto box = [this](const QString& Caption, QWidget* Parent) {
    auto* c = new QCheckBox(Caption, Parent);
    connect(c, &QCheckBox::clicked, this, [this] { NotifyValuesChanged(); });
    return c;
  };
  GroupBox_Tray_Settings = new QGroupBox(QStringLiteral("Tray settings"), TabSheet_ProjectorSettings);
  auto* tray = new QFormLayout(GroupBox_Tray_Settings);
  MouseUpDownEdit_TransportTime = edit(GroupBox_Tray_Settings);
  MouseUpDownEdit_RandomOffset = edit(GroupBox_Tray_Settings);
  MouseUpDownEdit_TraySize = edit(GroupBox_Tray_Settings);
  CheckBox_RandomAccess = box(QStringLiteral("Random access"), GroupBox_Tray_Settings);
  CheckBox_RoundTray = box(QStringLiteral("Round tray"), GroupBox_Tray_Settings);
  tray->addRow(QStringLiteral("Transport duration"), MouseUpDownEdit_TransportTime);
  tray->addRow(QStringLiteral("Random offset "), MouseUpDownEdit_RandomOffset);
  tray->addRow(QStringLiteral("tray size"), MouseUpDownEdit_TraySize);
  tray->addRow(CheckBox_RandomAccess, CheckBox_RoundTray);
  page->addWidget(GroupBox_Tray_Settings);
  GroupBox_Lamp_Settings = new QGroupBox(QStringLiteral("Lamp settings"), TabSheet_ProjectorSettings);
  auto* lamp = new QFormLayout(GroupBox_Lamp_Settings);
  MouseUpDownEdit_AfterglowDuration = edit(GroupBox_Lamp_Settings);
  MouseUpDownEdit_Output = edit(GroupBox_Lamp_Settings);
  lamp->addRow(QStringLiteral("Afterglow-duration"), MouseUpDownEdit_AfterglowDuration);
  lamp->addRow(QStringLiteral("Maximum output"), MouseUpDownEdit_Output);
  page->addWidget(GroupBox_Lamp_Settings);
  auto* main = new QGroupBox(QStringLiteral("Main"), TabSheet_ProjectorSettings);
  auto* ml = new QFormLayout(main);
  Edit_DeviceName = edit(main);
  MouseUpDownEdit_AssignedPCOMAddress = edit(main);
  ml->addRow(QStringLiteral("Name"), Edit_DeviceName);
  ml->addRow(QStringLiteral("Assigned D-AVE-address"), MouseUpDownEdit_AssignedPCOMAddress);
  auto* classes = new QHBoxLayout;
  const char* classCaptions[] = {"Projector", "0-10V", "Relays", "IR", "RS232"};
  // Runs parallel to classCaptions; both must keep the same order and length.
  const TPCOMDeviceClass classOrder[] = {PCOMDeviceClass_Projector, PCOMDeviceClass_0to10V_Adapter,
                                         PCOMDeviceClass_Relais_Adapter, PCOMDeviceClass_IR_Adapter,
                                         PCOMDeviceClass_RS232_MIDI_Adapter};
  for (int i = 0; i < 5; ++i) {
    auto* b = new QToolButton(main);
    b->setText(QString::fromLatin1(classCaptions[i]));
    b->setCheckable(true);
    // Exclusive among the buttons with the same parent, so pressing one class releases the others.
    b->setAutoExclusive(true);
    const TPCOMDeviceClass cls = classOrder[i];
    // Stored under the class value and not under the loop index, because display and transfer look
    // the button up by class.
    SpeedButton_DeviceClass[cls] = b;
    connect(b, &QToolButton::clicked, this, [this, cls] { PressDeviceClass(cls); });
    classes->addWidget(b);
  }
  ml->addRow(classes);
  page->addWidget(main);
  auto* used = new QGroupBox(QStringLiteral("Used Parameters"), TabSheet_ProjectorSettings);
  auto* ul = new QVBoxLayout(used);
  for (const TParameterBox& p : kParameterBoxes) {
    CheckBox_FS[p.Parameter] = box(QString::fromLatin1(p.Caption), used);
    ul->addWidget(CheckBox_FS[p.Parameter]);
  }
  CheckBox_Autofocus = box(QStringLiteral("ON"), used);
  CheckBox_Highlight = box(QStringLiteral("ON"), used);
  CheckBox_Autoshutter = box(QStringLiteral("ON"), used);
  CheckBox_BlockKeys = box(QStringLiteral("ON"), used);
  CheckBox_BlockFocus = box(QStringLiteral("ON"), used);
  page->addWidget(used);
  PageControl_Main->addTab(TabSheet_ProjectorSettings, QStringLiteral("Settings"));
  // ---- what the device reported ----
  TabSheet_PCOM_Info = new QWidget;
  auto* info = new QGridLayout(TabSheet_PCOM_Info);
  const auto group = [this](const QString& Title) {
    auto* g = new QGroupBox(Title, TabSheet_PCOM_Info);
    // The two helpers below add their widgets through G->layout(), which would be null without
    // this.
    g->setLayout(new QVBoxLayout);
    return g;
  };
  const auto label = [](QGroupBox* G) {
    auto* l = new QLabel(G);
    G->layout()->addWidget(l);
    return l;
  };
  const auto shown = [](QGroupBox* G, const QString& Caption) {
    auto* c = new QCheckBox(Caption, G);
    c->setEnabled(false);  // shows what was reported
    G->layout()->addWidget(c);
    return c;
  };
  GroupBox_SystemReturn_OK = group(QStringLiteral("SystemReturn"));
  Label_PowerFrequency = label(GroupBox_SystemReturn_OK);
  Label_TraySize = label(GroupBox_SystemReturn_OK);
  Label_ActiveLamp = label(GroupBox_SystemReturn_OK);
  // The order must match the flags array in DisplayStatus, which fills these boxes by index.
  const char* returned[5] = {"AutoFocus", "AutoZero", "LowLamp", "HighDuzev", "Standby"};
  for (size_t i = 0; i < 5; ++i) CheckBox_SystemReturn[i] = shown(GroupBox_SystemReturn_OK, QString::fromLatin1(returned[i]));
  GroupBox_GetTrayPosition = group(QStringLiteral("GetTrayPosition"));
  Label_TransportDuration = label(GroupBox_GetTrayPosition);
  Label_TrayPosition = label(GroupBox_GetTrayPosition);
  CheckBox_SlideInGate = shown(GroupBox_GetTrayPosition, QStringLiteral("SlideInGate"));
  GroupBox_GetKeys = group(QStringLiteral("GetKeys"));
  Label_TimerwheelPos = label(GroupBox_GetKeys);
  GroupBox_GetSystemStatus = group(QStringLiteral("GetSystemStatus"));
  // Same order as the status array in DisplayStatus. The last two captions name a defect while the
  // report says whether the lamp is OK, so those two are negated there.
  const char* status[10] = {"ZeroPosition", "SlideLiftMotorError", "FramingError", "TrayTransportMotorError", "CommandError",
                            "OverrunError", "BufferOverflowError", "Busy", "Lamp2 defect", "Lamp1 defect"};
  for (size_t i = 0; i < 10; ++i) CheckBox_SystemStatus[i] = shown(GroupBox_GetSystemStatus, QString::fromLatin1(status[i]));
  GroupBox_GetSystemReport = group(QStringLiteral("GetSystemReport"));
  Label_Configuration = label(GroupBox_GetSystemReport);
  Label_SlideLiftCycles = label(GroupBox_GetSystemReport);
  Groupbox_EktaproSpecialFunctions = group(QStringLiteral("Special EKTAPRO-commands"));
  auto* reset = new QToolButton(Groupbox_EktaproSpecialFunctions);
  reset->setText(QStringLiteral("Reset"));
  auto* clear = new QToolButton(Groupbox_EktaproSpecialFunctions);
  clear->setText(QStringLiteral("Clear error flags"));
  Groupbox_EktaproSpecialFunctions->layout()->addWidget(reset);
  Groupbox_EktaproSpecialFunctions->layout()->addWidget(clear);
  connect(reset, &QToolButton::clicked, this, [this] { SpeedButton_ResetSystemClick(); });
  connect(clear, &QToolButton::clicked, this, [this] { SpeedButton_ClearErrorFlagsClick(); });
  info->addWidget(GroupBox_SystemReturn_OK, 0, 0);
  info->addWidget(GroupBox_GetTrayPosition, 0, 1);
  info->addWidget(GroupBox_GetKeys, 1, 1);
  info->addWidget(GroupBox_GetSystemStatus, 0, 2, 2, 1);
  info->addWidget(GroupBox_GetSystemReport, 1, 0);
  info->addWidget(Groupbox_EktaproSpecialFunctions, 2, 0, 1, 3);
  PageControl_Main->addTab(TabSheet_PCOM_Info, QStringLiteral("D-AVE Info"));
  // ---- adapter driver download ----
  TabSheet_DriverDownload = new QWidget;
  auto* driver = new QFormLayout(TabSheet_DriverDownload);
  ProgressBar_Transfer = new QProgressBar(TabSheet_DriverDownload);
  ProgressBar_Compare = new QProgressBar(TabSheet_DriverDownload);
  Label_DownloadInfo = new QLabel(TabSheet_DriverDownload);
  Button_Download = new QPushButton(QStringLiteral("Execute download..."), TabSheet_DriverDownload);
  driver->addRow(QStringLiteral("Transfered %"), ProgressBar_Transfer);
  driver->addRow(QStringLiteral("Compared %"), ProgressBar_Compare);
  driver->addRow(Label_DownloadInfo);
  driver->addRow(Button_Download);
  connect(Button_Download, &QPushButton::clicked, this, [this] { Button_DownloadClick(); });
  PageControl_Main->addTab(TabSheet_DriverDownload, QStringLiteral("Driver download..."));
  // ---- IR adapter ----
  TabSheet_IRAdapter = new QWidget;
  auto* ir = new QFormLayout(TabSheet_IRAdapter);
  SpinEdit_IRAdapter_CommandNo = new QSpinBox(TabSheet_IRAdapter);
  // Command numbers count from 0, so the highest is one less than PCOMIRCommandCount.
  SpinEdit_IRAdapter_CommandNo->setRange(0, PCOMIRCommandCount - 1);
  Edit_IRAdapter_CommandDescription = new QLineEdit(TabSheet_IRAdapter);
  SpinEdit_IRAdapter_Modulation = new QSpinBox(TabSheet_IRAdapter);
  SpinEdit_IRAdapter_Modulation->setRange(0, 1000000);
  Label_ModulationInfo = new QLabel(QStringLiteral("* 300ns"), TabSheet_IRAdapter);
  // Row 0 numbers the data bytes, row 1 holds the state and row 2 the length. Column 0 carries the
  // captions, and DisplayIRData sets the real number of columns.
  StringGrid_IRData = new QTableWidget(3, 2, TabSheet_IRAdapter);
  ir->addRow(QStringLiteral("Command"), SpinEdit_IRAdapter_CommandNo);
  ir->addRow(QStringLiteral("Description"), Edit_IRAdapter_CommandDescription);
  ir->addRow(QStringLiteral("Modulation"), SpinEdit_IRAdapter_Modulation);
  ir->addRow(QString(), Label_ModulationInfo);
  ir->addRow(StringGrid_IRData);
  Panel_IRCommandButtons = new QWidget(TabSheet_IRAdapter);
  auto* irButtons = new QHBoxLayout(Panel_IRCommandButtons);
  // Captures by reference, which holds because it is called only inside this constructor. The
  // Click handlers outlive it and capture just the form.
  const auto irButton = [&](const char* Caption, std::function<void()> Click) {
    auto* b = new QPushButton(QString::fromLatin1(Caption), Panel_IRCommandButtons);
    connect(b, &QPushButton::clicked, this, std::move(Click));
    irButtons->addWidget(b);
    return b;
  };
  irButton("Load...", [this] { Button_IRAdapter_Command_LoadClick(); });
  // The argument of IRAdapterProcess selects the job: 0 records, 1 reads from the adapter and 2
  // assigns to it.
  Button_IRAdapter_Command_Record = irButton("Record...", [this] { IRAdapterProcess(0); });
  irButton("Save...", [this] { Button_IRAdapter_Command_SaveClick(); });
  irButton("Read...", [this] { IRAdapterProcess(1); });
  irButton("Assign...", [this] { IRAdapterProcess(2); });
  Button_IRAdapter_Command_Test = irButton("Test...", [this] { Button_IRAdapter_Command_TestClick(); });
  // Built last but placed in row 1, directly below the command number.
  ir->insertRow(1, Panel_IRCommandButtons);
  // Starts from the file name used last and returns an empty string on cancel. The suffix is
  // appended when the user types a name without one.
  ChooseIRCommandFile = [this](bool Save) {
    const QString filter = QStringLiteral("IR-Command-files (*.IRC)");
    QFileDialog d(this, Save ? QStringLiteral("Save IR-command...") : QStringLiteral("Load IR-command..."), IRCommandFileName(), filter);
    d.setAcceptMode(Save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    d.setFileMode(Save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    d.setDefaultSuffix(QStringLiteral("IRC"));
    return d.exec() == QDialog::Accepted && !d.selectedFiles().isEmpty() ? d.selectedFiles().first() : QString();
  };
  PageControl_Main->addTab(TabSheet_IRAdapter, QStringLiteral("IR-adapter"));
  // Opening the IR page shows the description of the current command and starts the delayed read
  // of its data.
  connect(PageControl_Main, &QTabWidget::currentChanged, this, [this] {
    if (PageControl_Main->currentWidget() == TabSheet_IRAdapter) SpinEdit_IRAdapter_CommandNoChange();
  });
  // A single shot that each change of the number starts again: stepping quickly from 3 to 7 reads
  // only command 7.
  Timer_Update = new QTimer(this);
  Timer_Update->setInterval(500);
  Timer_Update->setSingleShot(true);
  connect(Timer_Update, &QTimer::timeout, this, [this] { IRAdapterProcess(1); });
  connect(SpinEdit_IRAdapter_CommandNo, &QSpinBox::valueChanged, this, [this] { SpinEdit_IRAdapter_CommandNoChange(); });
  // Leaving the field or pressing Enter reads at once instead of waiting for the timer. With the
  // timer idle the command has been read already, and a second read would replace edits in the
  // grid.
  connect(SpinEdit_IRAdapter_CommandNo, &QSpinBox::editingFinished, this, [this] {
    if (!Timer_Update->isActive()) return;
    Timer_Update->stop();
    IRAdapterProcess(1);
  });
  connect(SpinEdit_IRAdapter_Modulation, &QSpinBox::valueChanged, this, [this] { SpinEdit_IRAdapter_ModulationChange(); });
  // The description goes to the device as soon as the edit is finished; it does not wait for
  // "ASSIGN" and does not lock EXIT.
  connect(Edit_IRAdapter_CommandDescription, &QLineEdit::editingFinished, this, [this] {
    if (TPCOMDevice* d = DeviceNumber() >= 0 ? FManager->GetPCOMDevive(DeviceNumber()) : nullptr)
      d->SetIRCommandDescription(SpinEdit_IRAdapter_CommandNo->value(), Edit_IRAdapter_CommandDescription->text());
  });
  // cellChanged also fires when code sets a cell, so FGridEditing keeps the handler from calling
  // itself. Note that the handler takes the column before the row.
  connect(StringGrid_IRData, &QTableWidget::cellChanged, this, [this](int Row, int Column) {
    if (!FGridEditing) StringGrid_IRDataSetEditText(Column, Row);
  });
  Button_Exit = new QPushButton(QStringLiteral("EXIT"), this);
  connect(Button_Exit, &QPushButton::clicked, this, &QDialog::reject);
  scroll->setWidget(content);
  outer->addWidget(scroll, 1);
  outer->addWidget(Button_Exit);
  // Gives the grid its captions and its empty input column before any command has been read.
  DisplayIRData();
  // Comes last because it measures the size hints of the finished pages.
  FitToScreen(content);
}

// Sizes the dialog for the parent's screen, or the primary one without a parent, and for 1280 x
// 800 when there is no screen at all.
void TForm_PCOMDeviceSettingsDLG::FitToScreen(QWidget* Content) {
  const QScreen* s = parentWidget() != nullptr ? parentWidget()->screen() : QGuiApplication::primaryScreen();
  const QRect area = s != nullptr ? s->availableGeometry() : QRect(0, 0, 1280, 800);
  const QMargins m = layout()->contentsMargins();
  const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  // The width of a scroll bar is included, so a vertical bar does not take space from the pages
  // and force a horizontal one. A wanted height of 900 on an area 800 high gives 760, and the
  // pages scroll.
  const QSize want(Content->sizeHint().width() + bar + m.left() + m.right(),
                   Content->sizeHint().height() + layout()->spacing() + Button_Exit->sizeHint().height() + m.top() +
                       m.bottom());
  // Room for the title bar the window manager adds.
  resize(std::min(want.width(), area.width()), std::min(want.height(), area.height() - 40));
}

void TForm_PCOMDeviceSettingsDLG::reject() {
  // Escape also ends up here. While edits are pending EXIT is disabled, and the dialog stays open
  // until they are assigned or undone.
  if (Button_Exit->isEnabled()) QDialog::reject();
}

// Gives -1 for empty, non-numeric or out-of-range text, so callers need one test before they use
// the number as an index.
int32_t TForm_PCOMDeviceSettingsDLG::DeviceNumber() const {
  bool ok = false;
  const int32_t n = MouseUpDownEdit_DevNo->text().trimmed().toInt(&ok);
  return ok && n >= 0 && n < PCOMDeviceCount ? n : -1;
}

void TForm_PCOMDeviceSettingsDLG::IncDecTMouseUpDownEditValue(bool Up) {
  // Calls the edit's own handler, so buttons and mouse share one clamping rule. Unlike the mouse,
  // the buttons refresh the display right away.
  MouseUpDownEdit_DevNo->OnMouseUpDown(MouseUpDownEdit_DevNo, Up);
  UpdateDisplay();
}

void TForm_PCOMDeviceSettingsDLG::IncDecVPComAddress(QLineEdit* Edit, bool Up) {
  int32_t a = 0;
  // Text that is no address is left alone, as there is nothing to count from.
  if (!TPComManager::vPComAddressFromString(Edit->text(), a)) return;
  Edit->setText(TPComManager::StringFromVPComAddress(std::clamp(a + (Up ? 1 : -1), 0, PCOMAddressCount)));
}

void TForm_PCOMDeviceSettingsDLG::DisplayPrevNextVPComAddress(bool Up) {
  IncDecVPComAddress(MouseUpDownEdit_MasterVPComAddress, Up);
  MouseUpDownEdit_MasterVPComAddressExit();
}

void TForm_PCOMDeviceSettingsDLG::MouseUpDownEdit_MasterVPComAddressExit() {
  // An invalid number makes DisplayActualDeviceSettings search by address; otherwise the old
  // device number would win over the address just entered.
  MouseUpDownEdit_DevNo->setText(QStringLiteral("-1"));
  UpdateDisplay();
}

// Shows the device and thereby ends any pending edit, which is why UNDO is connected straight to
// it and the transfer finishes with it. With no device found the settings panel is hidden and the
// buttons are still reset.
void TForm_PCOMDeviceSettingsDLG::DisplayActualDeviceSettings() {
  int32_t n = DeviceNumber();
  // Without a device number the device at the address edit's address (none when it is no address).
  if (n < 0) {
    int32_t a = -1;
    // Set again because a failed parse may have changed a.
    if (!TPComManager::vPComAddressFromString(MouseUpDownEdit_MasterVPComAddress->text(), a)) a = -1;
    n = FManager->GetDevNrForVPCOMAddress(a);
  }
  Panel_DeviceSettings->setVisible(n >= 0);
  if (n >= 0) {
    // Both selectors are rewritten, so number and address name the same device whichever of them
    // was used for the search.
    MouseUpDownEdit_DevNo->setText(QString::number(n));
    MouseUpDownEdit_MasterVPComAddress->setText(TPComManager::StringFromVPComAddress(FManager->GetvPCOMAddressForDevNr(n)));
    TPCOMDevice* d = FManager->GetPCOMDevive(n);
    // Makes NotifyValuesChanged return at once, so a fill cannot lock the dialog as if the user
    // had typed.
    FFilling = true;
    MouseUpDownEdit_TransportTime->setText(SecondsText(d->TransportTimeMS()));
    MouseUpDownEdit_RandomOffset->setText(SecondsText(d->TransportTimeRandomMS()));
    MouseUpDownEdit_TraySize->setText(QString::number(d->TraySize()));
    MouseUpDownEdit_AfterglowDuration->setText(SecondsText(d->AfterglowTimeMS()));
    MouseUpDownEdit_Output->setText(QString::number(d->Output()) + QStringLiteral("%"));
    CheckBox_RandomAccess->setChecked(d->RandomAccess());
    CheckBox_RoundTray->setChecked(d->RoundTray());
    Edit_DeviceName->setText(d->GetDevName());
    MouseUpDownEdit_AssignedPCOMAddress->setText(TPComManager::StringFromVPComAddress(FManager->GetvPCOMAddressForDevNr(n)));
    CheckBox_Autofocus->setChecked(d->AutoFocus());
    CheckBox_Highlight->setChecked(d->HighDuzev());
    CheckBox_Autoshutter->setChecked(d->AutoShutter());
    CheckBox_BlockKeys->setChecked(d->BlockKeys());
    CheckBox_BlockFocus->setChecked(d->BlockFocus());
    // A class without a button leaves the slot null, and then no button is checked here.
    if (QToolButton* b = SpeedButton_DeviceClass[d->PCOMDeviceClass()]) b->setChecked(true);
    const TPCOMParameterUpdateList used = d->UpdateParameterList();
    for (const TParameterBox& p : kParameterBoxes) CheckBox_FS[p.Parameter]->setChecked(used.Contains(p.Parameter));
    FFilling = false;
  }
  // The pages and groups the device's type offers, then what its status request reported.
  const int32_t address = n >= 0 ? FManager->GetvPCOMAddressForDevNr(n) : -1;
  // Without an address in range the type is unknown, and pages and status stay as they were last
  // shown.
  if (address >= 0 && address < PCOMAddressCount) {
    const TPCOMDevTyp t = FManager->GetDevTypeForVPCOMAddress(address);
    PageControl_Main->setTabVisible(PageControl_Main->indexOf(TabSheet_DriverDownload), IsDriverDownloadDevType(t));
    // The IR page stays visible while it is the open one, whatever the type. Execute counts on
    // this when it is asked to start there.
    PageControl_Main->setTabVisible(PageControl_Main->indexOf(TabSheet_IRAdapter),
                                    t == 38 || PageControl_Main->currentWidget() == TabSheet_IRAdapter);
    // Moves to the settings page when the page in view has just been hidden for this type.
    if (!PageControl_Main->isTabVisible(PageControl_Main->currentIndex())) PageControl_Main->setCurrentIndex(0);
    Groupbox_EktaproSpecialFunctions->setVisible(IsEktaproSpecialDevType(t));
    // Type 39 gets the command buttons but not the page: it sees them only when the IR page was
    // already open.
    Panel_IRCommandButtons->setVisible(t == 38 || t == 39);
    DisplayStatus();
  }
  // The reverse of NotifyValuesChanged: nothing is pending, so the way out and the choice of
  // device are free again.
  Button_UpdateActualDevice->setEnabled(false);
  Button_DiscardChanges->setEnabled(false);
  Button_Exit->setEnabled(true);
  Panel_DeviceSelector->setEnabled(true);
}

// Shows the manager's last status answer and sends no request of its own. Each group is visible
// only if its part of the answer arrived, so the values written into hidden groups do not matter.
void TForm_PCOMDeviceSettingsDLG::DisplayStatus() {
  const TPComInfos_StatusRequest& r = FManager->Last_StatusRequest;
  QString hint = QStringLiteral("Scanned device type and additional information:");
  GroupBox_SystemReturn_OK->setVisible(r.srSystemReturn_OK);
  if (r.srSystemReturn_OK) {
    Label_PowerFrequency->setText(QStringLiteral("Power frequency: ") + QString::number(r.srPowerFrequency));
    Label_TraySize->setText(QStringLiteral("TraySize: ") + QString::number(r.srTraySize));
    Label_ActiveLamp->setText(QStringLiteral("ActiveLamp: ") + QString::number(r.srActiveLamp));
    const bool flags[5] = {r.srAutoFocus, r.srAutoZero, r.srLowLamp, r.srHighDuzev, r.srStandby};
    for (size_t i = 0; i < 5; ++i) CheckBox_SystemReturn[i]->setChecked(flags[i]);
    // The reported type indexes a table, so it is checked first; an unknown type gives an empty
    // name.
    const QString name = r.srDeviceType >= 0 && r.srDeviceType < PCOMDevTypCount
                             ? QString::fromLatin1(PCOMDeviceInfos[r.srDeviceType].Name)
                             : QString();
    hint += QStringLiteral("\r\n") + name + QStringLiteral("  ") + r.srVersionStr;
    QString version = r.srVersionStr;
    // Line breaks in the version are kept for the tool tip but removed for the one-line edit.
    version.remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
    Edit_DevType->setText(name + QStringLiteral("  ") + version);
  } else {
    Edit_DevType->setText(QStringLiteral("no device found"));
  }
  Edit_DevType->setToolTip(hint);
  GroupBox_GetTrayPosition->setVisible(r.srGetTrayPosition_OK);
  CheckBox_SlideInGate->setChecked(r.srSlideInGate);
  Label_TrayPosition->setText(QStringLiteral("TrayPosition: ") + QString::number(r.srTrayPosition));
  // The duration has a flag of its own, so it can be missing while the tray position is shown.
  Label_TransportDuration->setVisible(r.srTransportDuration_OK);
  Label_TransportDuration->setText(QStringLiteral("TransportDuration: ") + SecondsText(r.srTransportDuration));
  GroupBox_GetKeys->setVisible(r.srGetKeys_OK);
  Label_TimerwheelPos->setText(QStringLiteral("TimerwheelPos: ") + QString::number(r.srTimerwheelPos) + QStringLiteral("s"));
  GroupBox_GetSystemStatus->setVisible(r.srGetSystemStatus_OK);
  // In the order of the captions set in the constructor. The lamp flags are inverted, so a checked
  // box means a defect in all lamp rows.
  const bool status[10] = {r.srZeroPos,      r.srSlideLiftMotorError, r.srFramingError,        r.srTrayTransportMotorError,
                           r.srCommandError, r.srOverrunError,        r.srBufferOverflowError, r.srBusy,
                           !r.srLamp2OK,     !r.srLamp1OK};
  for (size_t i = 0; i < 10; ++i) CheckBox_SystemStatus[i]->setChecked(status[i]);
  GroupBox_GetSystemReport->setVisible(r.srGetSystemReport_OK);
  Label_Configuration->setText(QStringLiteral("Configuration: ") + QString::number(r.srConfiguration));
  Label_SlideLiftCycles->setText(QStringLiteral("SlideLiftCycles: ") + QString::number(r.srSlideLiftCycles));
}

void TForm_PCOMDeviceSettingsDLG::SpeedButton_ResetSystemClick() {
  if (DeviceNumber() < 0) return;
  // Goes to the device at once, independent of pending edits; the display is then refreshed.
  FManager->SendOutResetSystemCommandToDevNr(DeviceNumber());
  UpdateDisplay();
}

void TForm_PCOMDeviceSettingsDLG::SpeedButton_ClearErrorFlagsClick() {
  if (DeviceNumber() < 0) return;
  FManager->SendOutClearErrorFlagsCommandToDevNr(DeviceNumber());
  UpdateDisplay();
}

void TForm_PCOMDeviceSettingsDLG::Button_DownloadClick() {
  if (DeviceNumber() < 0) return;
  Label_DownloadInfo->setText(QStringLiteral("downloading..."));
  // The download runs inside this handler and returns its result directly. A normal update would
  // wait for the event loop, so the label is painted now.
  Label_DownloadInfo->repaint();
  const bool ok = FManager->DownloadAdapterSoftware(FManager->GetvPCOMAddressForDevNr(DeviceNumber()));
  Label_DownloadInfo->setText(ok ? QStringLiteral("SUCCESS") : QStringLiteral("ERROR while downloading"));
}

// Marks the settings as changed and locks the selector and EXIT, so that edits cannot end up on
// another device or be lost on leaving.
void TForm_PCOMDeviceSettingsDLG::NotifyValuesChanged() {
  if (FFilling) return;
  Button_UpdateActualDevice->setEnabled(true);
  Button_DiscardChanges->setEnabled(true);
  Button_Exit->setEnabled(false);
  Panel_DeviceSelector->setEnabled(false);
}

// Shows the groups of the class and restricts the "Used Parameters" boxes to what it can use. It
// changes widgets only; the device gets its class in TransferValuesToProject.
void TForm_PCOMDeviceSettingsDLG::PressDeviceClass(TPCOMDeviceClass Class) {
  if (QToolButton* b = SpeedButton_DeviceClass[Class]) b->setChecked(true);
  const bool projector = Class == PCOMDeviceClass_Projector;
  GroupBox_Tray_Settings->setVisible(projector);
  GroupBox_Lamp_Settings->setVisible(projector);
  const TPCOMParameter projectorBoxes[] = {ppBrightness, ppSlideNr, ppShutter, ppAutoFocus, ppAutoShutter,
                                          ppHighDuzev, ppBlockKeys, ppBlockFocus, ppStandby};
  // Brightness remains the choice for the 0-10V class, which none of the following lines match.
  TPCOMParameter only = ppBrightness;
  if (Class == PCOMDeviceClass_Relais_Adapter) only = ppRelais;
  if (Class == PCOMDeviceClass_RS232_MIDI_Adapter) only = ppRS232_SendDataByteToAdapter;
  if (Class == PCOMDeviceClass_IR_Adapter) only = ppIR_SendCommandByteToAdapter;
  for (const TParameterBox& p : kParameterBoxes) {
    QCheckBox* c = CheckBox_FS[p.Parameter];
    if (projector) {
      // For a projector nine boxes are enabled and keep their state, except that brightness and
      // slide number are switched on. The relay, RS232 and IR boxes are disabled and cleared.
      const bool enabled = std::find(std::begin(projectorBoxes), std::end(projectorBoxes), p.Parameter) != std::end(projectorBoxes);
      c->setEnabled(enabled);
      if (p.Parameter == ppBrightness || p.Parameter == ppSlideNr) c->setChecked(true);
      if (!enabled) c->setChecked(false);
    } else {
      // An adapter has exactly one box, enabled and checked: for "Relays" that is ppRelais, and
      // the other eleven are off.
      c->setEnabled(p.Parameter == only);
      c->setChecked(p.Parameter == only);
    }
  }
  // setChecked emits no clicked signal, so the change is reported here.
  NotifyValuesChanged();
}

// Writes the widgets to the device field by field and then shows the device again, so the user
// sees the values it really took. Nothing is rolled back when a field cannot be read.
void TForm_PCOMDeviceSettingsDLG::TransferValuesToProject() {
  TSystemBusyScope busy;
  const int32_t n = DeviceNumber();
  if (n < 0) return;
  TPCOMDevice* d = FManager->GetPCOMDevive(n);
  d->SetDevName(Edit_DeviceName->text());
  // The buttons are indexed by class value; slots without a button are skipped.
  for (int c = 0; c < 5; ++c)
    if (SpeedButton_DeviceClass[c] != nullptr && SpeedButton_DeviceClass[c]->isChecked())
      d->SetPCOMDeviceClass(TPCOMDeviceClass(c));
  int32_t address = 0;
  // An unreadable address leaves the present assignment in place, and the final display puts the
  // old text back.
  if (TPComManager::vPComAddressFromString(MouseUpDownEdit_AssignedPCOMAddress->text(), address))
    FManager->SetvPCOMAddressForDevNr(n, address);
  int64_t ms = 0;
  // "0.80s" is passed on as "0.80". A text that does not parse keeps the old transport time and
  // requests no redraw of the device.
  if (TimeTextToMSec(ms, MouseUpDownEdit_TransportTime->text().remove(QLatin1Char('s')), false)) {
    d->SetTransportTimeMS(int32_t(ms));
    d->SetNeedsDisplayDevState(true);
    d->SetNeedsDisplayDevSettings(true);
  }
  if (TimeTextToMSec(ms, MouseUpDownEdit_RandomOffset->text().remove(QLatin1Char('s')), false))
    d->SetTransportTimeRandomMS(int32_t(ms));
  if (TimeTextToMSec(ms, MouseUpDownEdit_AfterglowDuration->text().remove(QLatin1Char('s')), false))
    d->SetAfterglowTimeMS(int32_t(ms));
  try {
    // Output is stored before the tray size is parsed, so a bad tray size still leaves the new
    // output on the device.
    d->SetOutput(int32_t(NumberTextToInt64(MouseUpDownEdit_Output->text())));
    d->SetTraySize(int32_t(NumberTextToInt64(MouseUpDownEdit_TraySize->text())));
  } catch (const std::exception&) {
    // A field that is not a number stops the step; what was assigned before stays.
    DisplayActualDeviceSettings();
    // Leaving here also skips the check boxes, the parameter list and the refresh of the timeline.
    return;
  }
  d->SetRandomAccess(CheckBox_RandomAccess->isChecked());
  d->SetRoundTray(CheckBox_RoundTray->isChecked());
  d->SetAutoFocus(CheckBox_Autofocus->isChecked());
  d->SetHighDuzev(CheckBox_Highlight->isChecked());
  d->SetAutoShutter(CheckBox_Autoshutter->isChecked());
  d->SetBlockKeys(CheckBox_BlockKeys->isChecked());
  d->SetBlockFocus(CheckBox_BlockFocus->isChecked());
  TPCOMParameterUpdateList used;
  for (const TParameterBox& p : kParameterBoxes) {
    QCheckBox* c = CheckBox_FS[p.Parameter];
    // A disabled box does not count even when it is checked, so a tick left on a parameter the
    // class lacks never reaches the device.
    if (!c->isEnabled() || !c->isChecked()) continue;
    used.Include(p.Parameter);
    // One box stands for two parameters: sending data bytes over RS232 also needs the command byte
    // in the list.
    if (p.Parameter == ppRS232_SendDataByteToAdapter) used.Include(ppRS232_SendCommandByteToAdapter);
  }
  d->SetUpdateParameterList(used);
  // MSControl is set by Execute. With a timeline present its copy is renewed first, and then the
  // tracks of this class are redrawn from it.
  if (MSControl != nullptr) {
    MSControl->CopyFromGMM();
    MSControl->Invalidate_TracksOfClass(PCOMTrackIdentity());
  }
  DisplayActualDeviceSettings();
}

// Proposes values for the scanned device type. They appear in the widgets only, and the user still
// has to assign or undo them.
void TForm_PCOMDeviceSettingsDLG::Button_SetDefaultValuesClick() {
  const int32_t n = DeviceNumber();
  if (n < 0) return;
  const TPCOMDevTyp t = FManager->GetDevTypeForDevNr(n);
  // Pressing the class comes first, since it changes the same boxes that the lines below set for
  // the type. An unknown type has no table entry and is skipped.
  if (t >= 0 && t < PCOMDevTypCount) PressDeviceClass(PCOMDeviceInfos[t].DeviceClass);
  struct TDefaults {
    int32_t Transport, Tray, Random, Afterglow;
    bool RandomAccess, RoundTray;
  };
  const auto in = [t](std::initializer_list<int> L) { return std::find(L.begin(), L.end(), t) != L.end(); };
  // Stays empty for a type in none of the lists, and then the times, tray values and output keep
  // their text.
  std::optional<TDefaults> v;
  // Transport, random offset and afterglow are in ms. Type 8, in the next list, is shown as
  // "1.50s", tray 80, offset "0.10s" and afterglow "0.90s", with random access off and a round
  // tray.
  if (in({0, 1, 3, 5, 6, 7, 12, 13, 21, 22})) v = TDefaults{800, 80, 100, 800, true, true};
  else if (in({8, 9, 23, 24})) v = TDefaults{1500, 80, 100, 900, false, true};
  else if (in({10, 11, 25, 26})) v = TDefaults{1200, 50, 100, 800, false, false};
  else if (in({14, 15})) v = TDefaults{1000, 80, 100, 900, true, true};
  else if ((t >= 16 && t <= 19) || (t >= 27 && t <= 31)) v = TDefaults{1000, 80, 100, 800, false, false};
  if (v) {
    MouseUpDownEdit_TransportTime->setText(SecondsText(v->Transport));
    MouseUpDownEdit_TraySize->setText(QString::number(v->Tray));
    MouseUpDownEdit_RandomOffset->setText(SecondsText(v->Random));
    MouseUpDownEdit_AfterglowDuration->setText(SecondsText(v->Afterglow));
    MouseUpDownEdit_Output->setText(QStringLiteral("100%"));
    CheckBox_RandomAccess->setChecked(v->RandomAccess);
    CheckBox_RoundTray->setChecked(v->RoundTray);
    // Types 14 and 15 share the shutter with the first list, but not the other parameters handled
    // below.
    const bool firstRow = in({0, 1, 3, 5, 6, 7, 12, 13, 21, 22}) || in({14, 15});
    CheckBox_FS[ppShutter]->setChecked(firstRow);
    // The first list loses only standby here, while the types of the other lists lose all six.
    // Type 14 therefore keeps the shutter but not the autofocus.
    for (TPCOMParameter p : {ppAutoFocus, ppHighDuzev, ppAutoShutter, ppBlockKeys, ppBlockFocus, ppStandby})
      if (!in({0, 1, 3, 5, 6, 7, 12, 13, 21, 22}) || p == ppStandby) CheckBox_FS[p]->setChecked(false);
  }
  // Applies to types without defaults too. Type 29 uses the relays alone, types 27 and 28
  // brightness without a slide number. A tick set on a box that PressDeviceClass disabled is
  // ignored by the transfer.
  CheckBox_FS[ppBrightness]->setChecked(t != 29);
  CheckBox_FS[ppSlideNr]->setChecked(t != 27 && t != 28 && t != 29);
  CheckBox_FS[ppRelais]->setChecked(t == 29);
  NotifyValuesChanged();
}

// Replaces the settings of the manager and of all devices at once; it does not wait for "ASSIGN",
// and UNDO cannot bring the old values back.
void TForm_PCOMDeviceSettingsDLG::Button_LoadValuesClick() {
  if (!ConfirmLoadValues || !ConfirmLoadValues()) return;
  const QString file = ChooseProjectFile ? ChooseProjectFile() : QString();
  if (file.isEmpty()) return;
  TSectionItemDatei project;
  project.SetDateiName(file);
  project.SetMode(pdmReading);
  // The mode shows whether the file could be opened for reading. If not, nothing has been changed
  // yet.
  if (project.Mode() != pdmReading) return;
  // The manager's part holds the COM ports of the address blocks; after it each device reads its
  // own values from the same open project.
  FManager->LoadValues(&project);
  for (int32_t d = 0; d < PCOMDeviceCount; ++d) FManager->GetPCOMDevive(d)->LoadValues(&project);
  // Ends the reading before the display and the timeline pick up the new values.
  project.SetMode(pdmIdle);
  UpdateDisplay();
  if (MSControl != nullptr) {
    MSControl->CopyFromGMM();
    MSControl->Invalidate_TracksOfClass(PCOMTrackIdentity());
  }
}

// ---- IR adapter ----------------------------------------------------------------------------------------

void TForm_PCOMDeviceSettingsDLG::DisplayIRData() {
  // Keeps the cellChanged handler from treating this fill as user input. The blocker below does
  // the same for the modulation, whose handler is called once at the end instead.
  FGridEditing = true;
  const QSignalBlocker block(SpinEdit_IRAdapter_Modulation);
  SpinEdit_IRAdapter_Modulation->setValue(IR_Modulation);
  // A modulation of 0 stands for no command, so leftover bytes are not shown.
  if (IR_Modulation == 0) IR_ParametersCount = 0;
  // Two columns are needed for the captions and the empty input column, so at most 299 bytes are
  // shown, in 301 columns.
  IR_ParametersCount = std::clamp(IR_ParametersCount, 0, IRParametersCapacity - 2);
  // Five bytes give seven columns: captions in 0, data in 1 to 5 and the empty one in 6.
  StringGrid_IRData->setColumnCount(IR_ParametersCount + 2);
  const auto set = [this](int R, int C, const QString& T) {
    auto* item = StringGrid_IRData->item(R, C);
    // New columns have no items, and item() returns null for them.
    if (item == nullptr) StringGrid_IRData->setItem(R, C, item = new QTableWidgetItem);
    item->setText(T);
  };
  set(1, 0, QStringLiteral("State"));
  set(2, 0, QStringLiteral("Length (*50µs)"));
  // Bit 7 is the state and the rest the length: 0x8A shows state 1 and length 10, which is 500 µs.
  for (int i = 1; i <= IR_ParametersCount; ++i) {
    set(0, i, QString::number(i));
    set(1, i, QString::number(IR_Parameters[size_t(i - 1)] >> 7));
    set(2, i, QString::number(IR_Parameters[size_t(i - 1)] & 0x7F));
  }
  // The last column already carries the next number but has empty cells; typing there appends a
  // byte.
  for (int r = 0; r < 3; ++r) set(r, IR_ParametersCount + 1, r == 0 ? QString::number(IR_ParametersCount + 1) : QString());
  FGridEditing = false;
  // Updates the frequency text and disables "Test...". IRAdapterProcess enables it again after
  // this call.
  SpinEdit_IRAdapter_ModulationChange();
}

// The reverse of DisplayIRData. It must run before the bytes are saved or assigned, because edits
// in the grid do not change IR_Parameters by themselves.
bool TForm_PCOMDeviceSettingsDLG::ReadIRDataFromGrid() {
  IR_Modulation = SpinEdit_IRAdapter_Modulation->value();
  // Leaves out the caption column and the empty input column, so seven columns give five bytes.
  IR_ParametersCount = std::clamp(StringGrid_IRData->columnCount() - 2, 0, IRParametersCapacity);
  for (int i = 1; i <= IR_ParametersCount; ++i) {
    const auto text = [&](int R) {
      auto* item = StringGrid_IRData->item(R, i);
      return item != nullptr ? item->text().trimmed() : QString();
    };
    bool ok = false;
    // A missing or unreadable length becomes 0. Length 10 with an empty state gives 0x0A | 0x80 =
    // 0x8A, and with state "0" it gives 0x0A.
    int v = text(2).toInt(&ok);
    if (!ok) v = 0;
    // An empty State cell counts as high.
    IR_Parameters[size_t(i - 1)] = uint8_t((v & 0x7F) | (text(1) != QStringLiteral("0") ? 0x80 : 0));
  }
  return true;
}

// Corrects the cell just edited and keeps one empty column at the right end for the next byte.
void TForm_PCOMDeviceSettingsDLG::StringGrid_IRDataSetEditText(int Column, int Row) {
  // Column 0 holds the captions and row 0 the numbers, neither of which is data.
  if (Column < 1 || Row < 1 || Row > 2) return;
  FGridEditing = true;
  auto* item = StringGrid_IRData->item(Row, Column);
  QString value = item != nullptr ? item->text().trimmed() : QString();
  if (!value.isEmpty()) {
    bool ok = false;
    int v = value.toInt(&ok);
    // Text that is no number, or a negative one, becomes 0. The upper limit is 1 for a state and
    // 127 for a length, the most that seven bits hold: "200" turns into 127.
    if (!ok || v < 0) v = 0;
    v = std::min(v, Row == 1 ? 1 : 127);
    value = QString::number(v);
    item->setText(value);
  }
  const int last = StringGrid_IRData->columnCount() - 1;
  // Input in the empty column makes it a data column and adds a new empty one: with 7 columns,
  // typing in column 6 gives 8, the last numbered 7. The limit stops the growth at 301 columns.
  if (Column == last && !value.isEmpty() && StringGrid_IRData->columnCount() <= 300) {
    StringGrid_IRData->setColumnCount(last + 2);
    StringGrid_IRData->setItem(0, last + 1, new QTableWidgetItem(QString::number(last + 1)));
  } else if (Column == last - 1 && value.isEmpty()) {
    // Clearing a cell of the last data column drops the empty column behind it, if that one's cell
    // in this row is empty too. Of 7 columns 6 remain, and the cleared column 5 becomes the input
    // column.
    auto* spare = StringGrid_IRData->item(Row, last);
    if (spare == nullptr || spare->text().isEmpty()) StringGrid_IRData->setColumnCount(last);
  }
  if (StringGrid_IRData->item(0, Column) == nullptr) StringGrid_IRData->setItem(0, Column, new QTableWidgetItem);
  StringGrid_IRData->item(0, Column)->setText(QString::number(Column));
  FGridEditing = false;
  // The grid now differs from what the adapter holds, and "Test..." plays the adapter's copy.
  Button_IRAdapter_Command_Test->setEnabled(false);
}

void TForm_PCOMDeviceSettingsDLG::SpinEdit_IRAdapter_ModulationChange() {
  // What "Test..." would send is no longer what the adapter holds.
  if (Button_IRAdapter_Command_Test != nullptr) Button_IRAdapter_Command_Test->setEnabled(false);
  const int v = SpinEdit_IRAdapter_Modulation->value();
  // Without a modulation there is no frequency, and the division below would be by zero.
  if (v <= 0) {
    Label_ModulationInfo->setText(QStringLiteral("* 300ns"));
    return;
  }
  // The value is the period in units of 300 ns: 88 gives 26.4 µs, shown as 37878.8Hz.
  const double hz = 1.0 / (double(v) * 300e-9);
  Label_ModulationInfo->setText(QStringLiteral("* 300ns  (= ") + QString::number(hz, 'f', 1) + QStringLiteral("Hz)"));
}

void TForm_PCOMDeviceSettingsDLG::SpinEdit_IRAdapter_CommandNoChange() {
  // The description comes from the project and is shown at once. The data follows from the adapter
  // by way of the timer; without a valid device number that read returns without doing anything.
  const int32_t n = DeviceNumber();
  if (n >= 0)
    Edit_IRAdapter_CommandDescription->setText(
        FManager->GetPCOMDevive(n)->GetIRCommandDescription(SpinEdit_IRAdapter_CommandNo->value()));
  // The command is read from the adapter once the number rests for half a second.
  Timer_Update->start();
}

void TForm_PCOMDeviceSettingsDLG::Button_IRAdapter_Command_LoadClick() {
  const QString file = ChooseIRCommandFile ? ChooseIRCommandFile(false) : QString();
  if (!file.isEmpty()) {
    // Remembered even if the file then fails to load, so the next file dialog starts from the same
    // place.
    IRCommandFileName() = file;
    LoadIRCommand(file);
  }
  // Loaded data exists only in this dialog until it is assigned, so testing would send the
  // adapter's old command. The button is disabled after a cancel as well.
  Button_IRAdapter_Command_Test->setEnabled(false);
}

void TForm_PCOMDeviceSettingsDLG::Button_IRAdapter_Command_SaveClick() {
  ReadIRDataFromGrid();
  const QString file = ChooseIRCommandFile ? ChooseIRCommandFile(true) : QString();
  // A cancelled dialog keeps the remembered file name.
  if (file.isEmpty()) return;
  IRCommandFileName() = file;
  SaveIRCommand(file);
}

// Exchanges the selected command with the adapter: 0 records, 1 reads and 2 assigns. Nothing
// happens without a valid device number, and then the test button keeps its state.
void TForm_PCOMDeviceSettingsDLG::IRAdapterProcess(int32_t Process) {
  const int32_t n = DeviceNumber();
  if (n < 0) return;
  const int32_t command = SpinEdit_IRAdapter_CommandNo->value();
  // Assigning sends what the grid shows, so the edits are first collected into IR_Parameters.
  if (Process == 2) {
    if (ReadIRDataFromGrid())
      FManager->IRAdapter_Process_IRSpecialCommand(n, 2, command, IR_Modulation, IR_Parameters.data(), IR_ParametersCount);
  } else {
    // Saved before the text turns red for a recording, and put back below whether the call
    // succeeded or not.
    const QPalette palette = Button_IRAdapter_Command_Record->palette();
    if (Process == 0) {
      QPalette red = palette;
      red.setColor(QPalette::ButtonText, Qt::red);
      Button_IRAdapter_Command_Record->setPalette(red);
    }
    // The grid is rebuilt from the IR fields only on success; after a failure it keeps what the
    // user sees.
    if (FManager->IRAdapter_Process_IRSpecialCommand(n, Process, command, IR_Modulation, IR_Parameters.data(), IR_ParametersCount))
      DisplayIRData();
    Button_IRAdapter_Command_Record->setPalette(palette);
  }
  // Must come after DisplayIRData, which disables this button through the modulation handler.
  Button_IRAdapter_Command_Test->setEnabled(true);
}

void TForm_PCOMDeviceSettingsDLG::Button_IRAdapter_Command_TestClick() {
  if (DeviceNumber() >= 0)
    FManager->DirectChangePCOMDeviceParameter(DeviceNumber(), ppIR_SendCommandByteToAdapter, SpinEdit_IRAdapter_CommandNo->value());
}

bool TForm_PCOMDeviceSettingsDLG::SaveIRCommand(const QString& FileName) {
  // Takes pending grid edits along, so callers need not collect them first.
  ReadIRDataFromGrid();
  TIRCommandData d;
  d.Modulation = IR_Modulation;
  // Only the bytes in use are copied, not the whole buffer.
  d.Bytes.assign(IR_Parameters.begin(), IR_Parameters.begin() + IR_ParametersCount);
  d.Description = Edit_IRAdapter_CommandDescription->text();
  return SaveIRCommandFile(FileName, d);
}

bool TForm_PCOMDeviceSettingsDLG::LoadIRCommand(const QString& FileName) {
  // Loaded into a separate object first, so a damaged file leaves the present command untouched.
  TIRCommandData d;
  const bool ok = LoadIRCommandFile(FileName, d);
  if (ok) {
    IR_Modulation = d.Modulation;
    IR_ParametersCount = int32_t(d.Bytes.size());
    // Relies on the loader refusing more than IRParametersCapacity bytes, as nothing here checks
    // the size.
    std::copy(d.Bytes.begin(), d.Bytes.end(), IR_Parameters.begin());
    // Shows the text without storing it on the device: setText does not emit editingFinished, to
    // which the storing is connected.
    Edit_IRAdapter_CommandDescription->setText(d.Description);
  }
  // Runs after a failure too and then shows the old data again, dropping grid edits that were not
  // collected.
  DisplayIRData();
  return ok;
}

// ---- entry object --------------------------------------------------------------------------------------

bool TPCOMDeviceSettingsDLG::CanShow(int32_t DevNr, QWidget* Control) {
  // The cast yields null for a null pointer as well as for another kind of widget, so both are
  // refused. Execute depends on these tests for its unchecked cast, its manager and the device
  // number.
  return PCOMCommandsManager() != nullptr && dynamic_cast<TMehrSpurControl*>(Control) != nullptr && DevNr >= 0 &&
         DevNr < PCOMDeviceCount;
}

bool TPCOMDeviceSettingsDLG::Execute(int32_t DevNr, QWidget* Control, int32_t Page) {
  if (!CanShow(DevNr, Control)) return false;
  auto* timeline = static_cast<TMehrSpurControl*>(Control);
  TPComManager* manager = PCOMCommandsManager();
  // The timeline's window becomes the parent, and so its screen is the one FitToScreen measures.
  TForm_PCOMDeviceSettingsDLG form(manager, Control->window());
  form.MSControl = timeline;
  form.MouseUpDownEdit_DevNo->setText(QString::number(DevNr));
  // A page number out of range is moved to the nearest page: 9 opens the last of the four. The
  // page is chosen before the device is displayed, because the IR page stays visible for other
  // types only while it is open.
  form.PageControl_Main->setCurrentIndex(std::clamp(Page, 0, form.PageControl_Main->count() - 1));
  {
    // Blocked so that presetting the number does not start the delayed read when another page is
    // opened.
    const QSignalBlocker block(form.SpinEdit_IRAdapter_CommandNo);
    form.SpinEdit_IRAdapter_CommandNo->setValue(Initial_IRCommandNo);
  }
  // The preset is good for one call; the next one starts at command 0 unless it is set again.
  Initial_IRCommandNo = 0;
  form.UpdateDisplay();
  // Makes up for the blocked signal: the IR page gets the description of the preset command, and
  // its data is read half a second later.
  if (form.PageControl_Main->currentWidget() == form.TabSheet_IRAdapter) form.SpinEdit_IRAdapter_CommandNoChange();
  // A set RunModal takes the place of exec, so the form can be driven without the normal modal
  // loop.
  if (RunModal)
    RunModal(form);
  else
    form.exec();
  return form.result() == QDialog::Accepted;
}

// Returned by reference, so loading and saving share one name that outlives the dialog. It is
// empty until a file has been chosen.
QString& IRCommandFileName() {
  static QString name;
  return name;
}

TPCOMDeviceSettingsDLG& PCOMDeviceSettingsDLG() {
  // Created on the first call and kept to the end of the program, so Initial_IRCommandNo and
  // RunModal persist between calls.
  static TPCOMDeviceSettingsDLG dlg;
  return dlg;
}
