/*
 * Builds the row of controls for a client record and copies values both ways between the two.
 * UpdateFromListItem pulls the record into the controls and, while a TCP client is assigned, ends
 * in ShowPing; UpdateToListItem pushes the editable controls back after an edit. The two combo
 * boxes write their own pick straight to the record. Both directions share
 * FUpdateFromListItem_Rekursion, which keeps a refresh from being written back as if it were an
 * edit. The clock-rate label and the "<" button work together: one shows or restarts the
 * measurement, the other turns it into a new clock speed.
 */
#include "lan_group/Frame_ORVLANServerConnection.h"

#include "core/Globale_Definitionen_Text.h"
#include "lan_group/Dialog_ORVLANServerHeadConfiguration.h"
#include "lan_group/LANProtocol.h"
#include "lan_group/ORVLANServerClientsListItem.h"

#include <QCheckBox>
#include <QComboBox>
#include <QAbstractItemView>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QProgressBar>
#include <QTcpSocket>
#include <QPushButton>
#include <QEvent>
#include <QTime>

#include <algorithm>

// Record is kept as a plain pointer and never deleted here, so it must stay valid for as long as
// the row can receive events. With a null Record the controls are still built but stay unfilled,
// because the update methods return early.
TFrame_ORVLANServerConnection::TFrame_ORVLANServerConnection(TORVLANServerClientsListItem* Record, QWidget* AOwner)
    : QWidget(AOwner), FListItem(Record) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  ComboBox_Client_Name = new QLineEdit(this);
  Edit_Host_IP = new QLineEdit(this);
  CheckBox_Enabled = new QCheckBox(QStringLiteral("Enabled"), this);
  CheckBox_SameProject = new QCheckBox(this);
  CheckBox_SameProject->setToolTip(QStringLiteral("Project sync: If checked, client plays the same project as the server"));
  CheckBox_DUDEVOEditing = new QCheckBox(this);
  CheckBox_DUDEVOEditing->setToolTip(QStringLiteral(
      "ORV-NET Editing: If checked, client syncs to editing done on server (If project sync is enabled too)"));
  CheckBox_MediaSync = new QCheckBox(this);
  CheckBox_MediaSync->setToolTip(
      QStringLiteral("Media-sync: If checked, Media-content is uploaded to the client if it is newer on the server"));
  CheckBox_Selected = new QCheckBox(this);
  CheckBox_Selected->setToolTip(QStringLiteral("Select or deselect this client (for deleting)"));
  CheckBox_Connected = new QCheckBox(this);
  CheckBox_Connected->setToolTip(QStringLiteral("If checked, this client is connected (TCP/IP is functional)"));
  // The box mirrors the socket state, so it is disabled here and left out of the list of boxes
  // that trigger UpdateToListItem.
  CheckBox_Connected->setEnabled(false);
  const auto box = [this](const QString& Hint) {
    auto* b = new QCheckBox(this);
    b->setToolTip(Hint);
    return b;
  };
  CheckBox_BlackScreen = box(QStringLiteral("Toggle BLACK screen mode"));
  CheckBox_ShowInfos = box(QStringLiteral("Show / hide informations on screen"));
  CheckBox_StretchScreen = box(QStringLiteral("Stretch screen to extents (If Screen AR <> Project AR)"));
  CheckBox_Fullscreen = box(QStringLiteral("Switch client into fullscreen mode"));
  CheckBox_SyncToPCClock = box(QStringLiteral("Sync client to it´s PC-clock AND disable client´s audio output"));
  ComboBox_Sync_Type = new QComboBox(this);
  // Each entry's data is the count before it is added, so data and index agree: "FullSync(def)" is
  // 0 and "State changes only" is 3. Code below passes the index as the mode and looks the mode up
  // with findData, so a new order here changes what a pick means.
  for (const char* mode : {"FullSync(def)", "No Sync", "State only", "State changes only"})
    ComboBox_Sync_Type->addItem(QString::fromLatin1(mode), ComboBox_Sync_Type->count());
  MouseUpDownEdit_Delay = new QLineEdit(this);
  MouseUpDownEdit_Delay->setToolTip(QStringLiteral("Client´s playback delay (ms)"));
  MouseUpDownEdit_PCClockSpeed = new QLineEdit(this);
  MouseUpDownEdit_PCClockSpeed->setToolTip(QStringLiteral("Client´s PC-clock speedrate adjustment"));
  Panel_Info = new QLabel(this);
  Panel_Ping = new QLabel(this);
  ProgressBar_Ping = new QProgressBar(this);
  // ShowPing clamps to this same range; QProgressBar ignores values outside it, so change both
  // together.
  ProgressBar_Ping->setRange(0, 200);
  ProgressBar_Ping->setTextVisible(false);
  Panel_PCClock_Speedrate_Measurement = new QLabel(QStringLiteral("1.0000000"), this);
  Panel_PCClock_Speedrate_Measurement->installEventFilter(this);
  Button_SpeedDrift_Autocalc = new QPushButton(QStringLiteral("<"), this);
  Button_SpeedDrift_Autocalc->setToolTip(
      QStringLiteral("Autocalc based on current measurement (wait until value is stable enough)"));
  Button_HeadConfiguration = new QPushButton(this);
  ComboBox_ClientFullscreenReolution = new QComboBox(this);
  ComboBox_ClientFullscreenReolution->setToolTip(
      QStringLiteral("Clients fullscreen-resolution (Select an item to change it)"));
  // In the order of the table's column captions.
  for (QWidget* w : std::initializer_list<QWidget*>{
           CheckBox_BlackScreen, CheckBox_ShowInfos, CheckBox_StretchScreen, CheckBox_Fullscreen,
           ComboBox_ClientFullscreenReolution, CheckBox_SyncToPCClock, CheckBox_MediaSync, CheckBox_DUDEVOEditing,
           CheckBox_SameProject, CheckBox_Enabled, CheckBox_Connected, CheckBox_Selected, Button_HeadConfiguration,
           Edit_Host_IP, ComboBox_Client_Name, MouseUpDownEdit_Delay, ComboBox_Sync_Type, MouseUpDownEdit_PCClockSpeed,
           Button_SpeedDrift_Autocalc, Panel_PCClock_Speedrate_Measurement, Panel_Ping, ProgressBar_Ping, Panel_Info})
    row->addWidget(w);
  // editingFinished comes on Enter or loss of focus, not per keystroke, so half-typed addresses
  // and numbers do not reach the record.
  for (QLineEdit* e : {ComboBox_Client_Name, Edit_Host_IP, MouseUpDownEdit_Delay, MouseUpDownEdit_PCClockSpeed})
    connect(e, &QLineEdit::editingFinished, this, [this] { UpdateToListItem(); });
  // clicked fires for the operator but not for setChecked, so refreshing the boxes from the record
  // does not write them back. A box missing from this list would be saved only along with some
  // later edit.
  for (QCheckBox* b : {CheckBox_Enabled, CheckBox_SameProject, CheckBox_DUDEVOEditing, CheckBox_MediaSync, CheckBox_Selected,
                       CheckBox_BlackScreen, CheckBox_ShowInfos, CheckBox_StretchScreen, CheckBox_Fullscreen,
                       CheckBox_SyncToPCClock})
    connect(b, &QCheckBox::clicked, this, [this] { UpdateToListItem(); });
  connect(ComboBox_Sync_Type, &QComboBox::activated, this, [this](int Index) {
    if (FListItem && Index >= 0 && !FUpdateFromListItem_Rekursion) FListItem->SetSyncMode_NETClient(Index);
  });
  connect(Button_SpeedDrift_Autocalc, &QPushButton::clicked, this, [this] { Autocalc_PCClock_Speedrate_Measurement(); });
  connect(Button_HeadConfiguration, &QPushButton::clicked, this, [this] {
    TDialog_ORVLANServerHeadConfiguration dialog(FListItem, this);
    // The dialog is modal and its result is not looked at; the row is refreshed from the record
    // however it was closed.
    dialog.exec();
    UpdateFromListItem(QString());
  });
  // Only a pick by the operator goes to the client, not the box being filled.
  connect(ComboBox_ClientFullscreenReolution, &QComboBox::activated, this, [this](int Index) {
    if (FListItem && Index >= 0) FListItem->SetForceFullscreenResolutionIndex(Index);
  });
  // Must come after all controls exist. It also matters for saving: the first edit writes the
  // whole row, and unfilled controls would then overwrite the record with blanks.
  UpdateFromListItem(QString());
}

void TFrame_ORVLANServerConnection::ShowPing() {
  if (!FListItem) return;
  const int64_t ping = FListItem->PingTimeMS();
  const QString text = IntToStrDotThousands(std::max<int64_t>(ping, 0)) + QStringLiteral("ms ");
  Panel_Ping->setText(text);
  Panel_Ping->setToolTip(QTime::currentTime().toString(QStringLiteral("hh:mm:ss")) + QStringLiteral(": Ping = ") + text);
  // Up to 9 ms is green, 10 to 99 yellow, from 100 red. A ping of 350 gives red text reading 350
  // while the bar stops at 200; a negative ping is shown as 0 in green.
  const char* colour = ping <= 9 ? "green" : ping > 99 ? "red" : "yellow";
  Panel_Ping->setStyleSheet(QStringLiteral("color: %1;").arg(QLatin1String(colour)));
  ProgressBar_Ping->setValue(int(std::clamp<int64_t>(ping, 0, 200)));
  Panel_PCClock_Speedrate_Measurement->setText(lan::FixedRateText(FListItem->PCClockSpeedrateMeasurement_Speedrate()));
  Panel_PCClock_Speedrate_Measurement->setToolTip(FListItem->PCClockSpeedrateMeasurementHint());
  Button_SpeedDrift_Autocalc->setToolTip(FListItem->PCClockSpeedrateAutocalcHint());
}

void TFrame_ORVLANServerConnection::Panel_PCClock_Speedrate_MeasurementDblClick() {
  if (FListItem) FListItem->PCClockSpeedrateMeasurement_Speedrate_Reset();
}

// Divides the current clock speed by the measured rate, so a client running fast is slowed in
// proportion. With speed 1.0 and a measured 1.25 the new speed is 0.8. Does nothing until the
// client is identified.
void TFrame_ORVLANServerConnection::Autocalc_PCClock_Speedrate_Measurement() {
  if (!FListItem || !FListItem->Identified()) return;
  // Far off means no measurement yet or a broken one: never applied.
  const double measured = FListItem->PCClockSpeedrateMeasurement_Speedrate();
  // Written as a negated range test so that NaN is refused too, since its comparisons are false.
  // It also keeps zero out of the division below.
  if (!(measured > 0.5 && measured < 1.5)) return;
  const double speed = FListItem->PCClockSpeed() / measured;
  if (speed != FListItem->PCClockSpeed()) FListItem->SetPCClockSpeed(speed);
  // The measurement belongs to the speed just replaced. Without the restart a second click would
  // divide by the same value again and overcorrect.
  FListItem->PCClockSpeedrateMeasurement_Speedrate_Reset();
  UpdateFromListItem(QString());
}

// Sees the label's events because the constructor installed this object as its filter. Returning
// true ends the double-click here; everything else takes the normal route.
bool TFrame_ORVLANServerConnection::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched == Panel_PCClock_Speedrate_Measurement && Event->type() == QEvent::MouseButtonDblClick) {
    Panel_PCClock_Speedrate_MeasurementDblClick();
    return true;
  }
  return QWidget::eventFilter(Watched, Event);
}

void TFrame_ORVLANServerConnection::UpdateFullscreenModes() {
  // Refilling while the list is open would change the entries under the operator's pointer, so an
  // open list is left as it is.
  if (!FListItem || ComboBox_ClientFullscreenReolution->view()->isVisible()) return;
  ComboBox_ClientFullscreenReolution->clear();
  ComboBox_ClientFullscreenReolution->addItems(FListItem->FullscreenModes());
  const int index = FListItem->FullscreenModeIndex();
  // Filling an empty box selects its first entry, so the index is set explicitly afterwards. An
  // index beyond the list, such as 5 with three modes, becomes -1 and shows no selection rather
  // than a wrong mode.
  ComboBox_ClientFullscreenReolution->setCurrentIndex(index < ComboBox_ClientFullscreenReolution->count() ? index : -1);
}

void TFrame_ORVLANServerConnection::UpdateFromListItem(const QString& Info) {
  if (!FListItem) return;
  // While this is set, UpdateToListItem and the sync box handler do nothing, so a signal raised in
  // mid-copy cannot store half-filled controls. A return added further down must clear it first,
  // or the row stops saving edits.
  FUpdateFromListItem_Rekursion = true;
  // Text that is already equal is not set again, because setText moves the cursor and drops the
  // undo history.
  const auto show = [](QLineEdit* Edit, const QString& Text) {
    if (!Edit->hasFocus() && Edit->text() != Text) Edit->setText(Text);
  };
  show(ComboBox_Client_Name, FListItem->Name());
  show(Edit_Host_IP, FListItem->Host());
  show(MouseUpDownEdit_Delay, QString::number(FListItem->DelayMS()));
  show(MouseUpDownEdit_PCClockSpeed, lan::FixedRateText(FListItem->PCClockSpeed()));
  CheckBox_Enabled->setChecked(FListItem->Enabled());
  CheckBox_SameProject->setChecked(FListItem->SameProjectAsServer());
  CheckBox_DUDEVOEditing->setChecked(FListItem->DUDEvoEditing());
  CheckBox_MediaSync->setChecked(FListItem->MediaSync());
  CheckBox_Selected->setChecked(FListItem->Selected());
  // An assigned socket alone is not enough: one that is still connecting or closing shows as
  // unchecked.
  CheckBox_Connected->setChecked(FListItem->AssignedTCPClient() &&
                                 FListItem->AssignedTCPClient()->state() == QAbstractSocket::ConnectedState);
  CheckBox_BlackScreen->setChecked(FListItem->BlackScreenMode());
  CheckBox_ShowInfos->setChecked(FListItem->InfoMode());
  CheckBox_StretchScreen->setChecked(FListItem->StretchToExtentsMode());
  CheckBox_Fullscreen->setChecked(FListItem->Fullscreen());
  CheckBox_SyncToPCClock->setChecked(FListItem->SyncToPCClockMode());
  // A mode without an entry makes findData return -1, which leaves the box blank; UpdateToListItem
  // then keeps the record's mode.
  if (!ComboBox_Sync_Type->hasFocus()) ComboBox_Sync_Type->setCurrentIndex(ComboBox_Sync_Type->findData(FListItem->SyncMode_NETClient()));
  Button_HeadConfiguration->setText(FListItem->GetHeadsModeDescr(true));
  Button_HeadConfiguration->setToolTip(FListItem->GetHeadsModeDescr(false));
  // Null and empty differ here: null, as passed by the calls in this class, keeps the last info,
  // while an empty non-null string clears it.
  if (!Info.isNull()) {
    Panel_Info->setText(Info);
    Panel_Info->setToolTip(Info);
  }
  if (!FListItem->AssignedTCPClient()) {
    Panel_Ping->setText(QStringLiteral("9.999ms "));
    Panel_Ping->setToolTip(QStringLiteral("no connection"));
  } else {
    ShowPing();
  }
  FUpdateFromListItem_Rekursion = false;
}

// Stores the whole row whichever control was edited, so a control that lags behind the record
// would overwrite the newer value.
void TFrame_ORVLANServerConnection::UpdateToListItem() {
  if (!FListItem || FUpdateFromListItem_Rekursion) return;
  FListItem->SetEnabled(CheckBox_Enabled->isChecked());
  FListItem->SetSameProjectAsServer(CheckBox_SameProject->isChecked());
  FListItem->SetDUDEvoEditing(CheckBox_DUDEVOEditing->isChecked());
  FListItem->SetMediaSync(CheckBox_MediaSync->isChecked());
  FListItem->SetSelected(CheckBox_Selected->isChecked());
  FListItem->SetBlackScreenMode(CheckBox_BlackScreen->isChecked());
  FListItem->SetInfoMode(CheckBox_ShowInfos->isChecked());
  FListItem->SetStretchToExtentsMode(CheckBox_StretchScreen->isChecked());
  FListItem->SetFullscreen(CheckBox_Fullscreen->isChecked());
  FListItem->SetSyncToPCClockMode(CheckBox_SyncToPCClock->isChecked());
  if (ComboBox_Sync_Type->currentIndex() >= 0) FListItem->SetSyncMode_NETClient(ComboBox_Sync_Type->currentIndex());
  FListItem->SetName(ComboBox_Client_Name->text());
  FListItem->SetHost(Edit_Host_IP->text().trimmed());
  bool ok = false;
  // The C locale expects a decimal point whatever the system's language, so "0.9998" reads the
  // same everywhere. Unreadable text stores 1.0, the unchanged speed.
  const double speed = QLocale::c().toDouble(MouseUpDownEdit_PCClockSpeed->text().trimmed(), &ok);
  FListItem->SetPCClockSpeed(ok ? speed : 1.0);
  // Whole numbers only: "250" stores 250, while "12.5" or an empty field stores 0.
  const int delay = MouseUpDownEdit_Delay->text().trimmed().toInt(&ok);
  FListItem->SetDelayMS(ok ? delay : 0);
}
