/*
 * Shows the settings of a client engine and passes the operator's changes to it. Edits go to the
 * engine through the controls' signals, and the engine's signals write the settings and status
 * lines back into the controls. Comparisons on the way keep this round trip from repeating itself
 * or disturbing text being typed. The engine may belong to the caller, the program or the frame
 * itself, and the destructor disconnects from it before shutting it down.
 */
#include "lan_group/Frame_ORVLANClient.h"

#include "lan_group/LANServerEngine.h"
#include "lan_group/LANWheel.h"
#include "lan_group/ORV_LANConnectionManager.h"
#include "core/Globale_Definitionen_System.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace {
const QString kCaption = QStringLiteral("ORV-NET Client");
}  // namespace

// The engine passed in comes first, then the program's, and one of the frame's own is made just
// when both are missing. FEngine may refer to the object in FOwnEngine, so FOwnEngine has to stay
// declared before it.
TFrame_ORVLANClient::TFrame_ORVLANClient(QWidget* AOwner, TLANClientEngine* Engine)
    : QWidget(AOwner),
      FOwnEngine(Engine || ProgramLANClientEngine() ? nullptr : std::make_unique<TLANClientEngine>()),
      FEngine(Engine ? *Engine : FOwnEngine ? *FOwnEngine : *ProgramLANClientEngine()) {
  setObjectName(QStringLiteral("Frame_ORVLANClient"));
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  ScrollBox = new QScrollArea(this);
  ScrollBox->setWidgetResizable(true);  // the content's width follows the box
  auto* content = new QWidget(ScrollBox);
  ScrollBox->setWidget(content);
  root->addWidget(ScrollBox);
  auto* outer = new QVBoxLayout(content);
  GroupBox_ORVLANClient = new QGroupBox(kCaption, this);
  auto* top = new QHBoxLayout(GroupBox_ORVLANClient);
  top->addWidget(new QLabel(QStringLiteral("Host:"), GroupBox_ORVLANClient));
  ComboBox_Host = new QComboBox(GroupBox_ORVLANClient);
  ComboBox_Host->setEditable(true);
  ComboBox_Host->setToolTip(QStringLiteral("Enter or select the host of ORV-NET server (Double-click to refresh list)"));
  top->addWidget(ComboBox_Host);
  top->addWidget(new QLabel(QStringLiteral("Port:"), GroupBox_ORVLANClient));
  ComboBox_Port = new QComboBox(GroupBox_ORVLANClient);
  ComboBox_Port->setEditable(true);
  // Set before the box's signals are connected, so showing the engine's port does not send it
  // straight back.
  ComboBox_Port->setEditText(FEngine.PortText());
  top->addWidget(ComboBox_Port);
  top->addWidget(new QLabel(QStringLiteral("Name:"), GroupBox_ORVLANClient));
  ComboBox_ClientName = new QComboBox(GroupBox_ORVLANClient);
  ComboBox_ClientName->setEditable(true);
  top->addWidget(ComboBox_ClientName);
  CheckBox_ClientEnabled = new QCheckBox(QStringLiteral("Enabled"), GroupBox_ORVLANClient);
  CheckBox_ClientConnected = new QCheckBox(QStringLiteral("Connected"), GroupBox_ORVLANClient);
  // Display alone: the operator cannot click it, and the engine's ConnectedChanged signal sets it.
  CheckBox_ClientConnected->setEnabled(false);
  top->addWidget(CheckBox_ClientEnabled);
  top->addWidget(CheckBox_ClientConnected);
  outer->addWidget(GroupBox_ORVLANClient);
  auto* status = new QGroupBox(QStringLiteral("Status"), this);
  auto* statusLayout = new QVBoxLayout(status);
  Label_Status = new QLabel(QStringLiteral("disabled"), status);
  statusLayout->addWidget(Label_Status);
  outer->addWidget(status);
  auto* download = new QGroupBox(QStringLiteral("Download"), this);
  auto* downloadLayout = new QVBoxLayout(download);
  Label_DownloadInformation = new QLabel(download);
  downloadLayout->addWidget(Label_DownloadInformation);
  outer->addWidget(download);
  outer->addStretch(1);

  // Double-click refreshes the network computers; an empty list fills when it first opens.
  ComboBox_Host->lineEdit()->installEventFilter(this);
  // Two filters are needed because the line edit inside an editable combo box is a widget of its
  // own. Double-clicks on the text arrive there, while a press on the arrow arrives at the box.
  ComboBox_Host->installEventFilter(this);
  // Each control's change reaches the engine first; the engine's signals refresh the view.
  connect(CheckBox_ClientEnabled, &QCheckBox::toggled, this, [this](bool On) {
    // ShowSettings also changes this box and so triggers toggled. The comparison stops a state
    // that came from the engine from being set on it a second time.
    if (On != FEngine.Enabled()) FEngine.SetEnabled(On);
  });
  connect(ComboBox_ClientName, &QComboBox::editTextChanged, this, [this](const QString& Text) { FEngine.SetClientName(Text); });
  connect(ComboBox_Host, &QComboBox::editTextChanged, this, [this](const QString& Text) { FEngine.SetHostText(Text); });
  connect(ComboBox_Port, &QComboBox::editTextChanged, this, [this](const QString& Text) { FEngine.SetPortText(Text); });
  // editingFinished comes with Return or when the field loses the focus. Single keystrokes just
  // store the text; the host is applied at this point, so half-typed names are not.
  connect(ComboBox_Host->lineEdit(), &QLineEdit::editingFinished, this, [this] { ComboBox_HostExit(); });
  connect(ComboBox_Port->lineEdit(), &QLineEdit::editingFinished, this, [this] { Edit_PortExit(); });
  connect(&FEngine, &TLANClientEngine::SettingsChanged, this, [this] { ShowSettings(); });
  connect(&FEngine, &TLANClientEngine::EnabledApplied, this, [this](bool On) { EnabledApplied(On); });
  connect(&FEngine, &TLANClientEngine::StatusChanged, this, [this](const QString& Line) { Label_Status->setText(Line); });
  connect(&FEngine, &TLANClientEngine::DownloadStatusChanged, this,
          [this](const QString& Text) { Label_DownloadInformation->setText(Text); });
  connect(&FEngine, &TLANClientEngine::ConnectedChanged, this, [this](bool On) { CheckBox_ClientConnected->setChecked(On); });
}

TFrame_ORVLANClient::~TFrame_ORVLANClient() {
  // Disconnecting comes first, because signals sent during DeInitialize would otherwise write to
  // this frame while it is being destroyed. DeInitialize is called whoever owns the engine. After
  // the reset FEngine may refer to a destroyed object, so nothing may use it below that line.
  disconnect(&FEngine, nullptr, this, nullptr);
  FEngine.DeInitialize();
  FOwnEngine.reset();
}

void TFrame_ORVLANClient::ShowSettings() {
  CheckBox_ClientEnabled->setChecked(FEngine.Enabled());
  // The texts are written just when they differ. Rewriting an equal text would move the cursor of
  // someone typing, since each keystroke goes to the engine and may come back as SettingsChanged.
  if (ComboBox_Host->currentText() != FEngine.HostSetting()) ComboBox_Host->setEditText(FEngine.HostSetting());
  if (ComboBox_Port->currentText() != FEngine.PortText()) ComboBox_Port->setEditText(FEngine.PortText());
  if (ComboBox_ClientName->currentText() != FEngine.ClientName()) ComboBox_ClientName->setEditText(FEngine.ClientName());
}

void TFrame_ORVLANClient::EnabledApplied(bool On) {
  TORV_LANConnectionManager* m = Get_ORV_LANConnectionManager();
  GroupBox_ORVLANClient->setTitle(On ? kCaption + QStringLiteral(" (") + m->ComputerName() + QStringLiteral(" @ ") +
                                           m->ComputerIP() + u')'
                                     : kCaption);
}

void TFrame_ORVLANClient::CheckBox_ClientEnabledClick() {
  // The host goes in before the switch, so that enabling starts with the host the box shows.
  FEngine.SetHostText(ComboBox_Host->currentText());
  FEngine.SetEnabled(CheckBox_ClientEnabled->isChecked());
}

void TFrame_ORVLANClient::ComboBox_HostExit() {
  FEngine.SetHostText(ComboBox_Host->currentText());
  FEngine.ApplyHost();
}

void TFrame_ORVLANClient::Edit_PortExit() { FEngine.SetPortText(ComboBox_Port->currentText()); }

bool TFrame_ORVLANClient::FrameMouseWheel(QWheelEvent* Event) {
  // While a list control has the focus the wheel is left to it, and false tells the caller that
  // the turn was not used.
  return !IsListControlFocused() && lan::ScrollBoxByWheel(ScrollBox, *Event, 6);
}

void TFrame_ORVLANClient::FillHostList(bool Refresh) {
  TORV_LANConnectionManager* m = Get_ORV_LANConnectionManager();
  if (Refresh) m->UpdateStatus(true);
  // Filling an emptied combo box selects its first entry and overwrites the edit text, which also
  // reaches the engine as a host. The text is therefore saved here and put back last, so that the
  // engine ends with the host it had.
  const QString text = ComboBox_Host->currentText();
  ComboBox_Host->clear();
  ComboBox_Host->addItems(m->GetAvailableComputers());
  ComboBox_Host->setEditText(text);
}

bool TFrame_ORVLANClient::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched == ComboBox_Host->lineEdit() && Event->type() == QEvent::MouseButtonDblClick) FillHostList(true);
  // The list is filled before the press goes on to the box, so the popup opens with entries.
  // Neither case consumes its event, and the normal handling follows.
  if (Watched == ComboBox_Host && Event->type() == QEvent::MouseButtonPress && ComboBox_Host->count() == 0)
    FillHostList(false);
  return QWidget::eventFilter(Watched, Event);
}
