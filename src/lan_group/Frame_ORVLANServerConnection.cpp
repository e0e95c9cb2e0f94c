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
#include <QPushButton>
#include <QEvent>
#include <QTime>

#include <algorithm>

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
  CheckBox_Selected->setToolTip(QStringLiteral("Selected"));
  MouseUpDownEdit_Delay = new QLineEdit(this);
  MouseUpDownEdit_Delay->setToolTip(QStringLiteral("Client´s playback delay (ms)"));
  MouseUpDownEdit_PCClockSpeed = new QLineEdit(this);
  MouseUpDownEdit_PCClockSpeed->setToolTip(QStringLiteral("Client´s PC-clock speedrate adjustment"));
  Panel_Info = new QLabel(this);
  Panel_Ping = new QLabel(this);
  ProgressBar_Ping = new QProgressBar(this);
  ProgressBar_Ping->setRange(0, 200);
  ProgressBar_Ping->setTextVisible(false);
  Panel_PCClock_Speedrate_Measurement = new QLabel(QStringLiteral("1.0000000"), this);
  Panel_PCClock_Speedrate_Measurement->installEventFilter(this);
  Button_SpeedDrift_Autocalc = new QPushButton(QStringLiteral("<"), this);
  Button_SpeedDrift_Autocalc->setToolTip(
      QStringLiteral("Autocalc based on current measurement (wait until value is stable enough)"));
  Button_HeadConfiguration = new QPushButton(this);
  ComboBox_ClientFullscreenReolution = new QComboBox(this);
  for (QWidget* w : std::initializer_list<QWidget*>{CheckBox_Selected, CheckBox_SameProject, CheckBox_DUDEVOEditing,
                                                    CheckBox_MediaSync, ComboBox_Client_Name, Edit_Host_IP, CheckBox_Enabled,
                                                    MouseUpDownEdit_Delay, MouseUpDownEdit_PCClockSpeed,
                                                    Button_SpeedDrift_Autocalc, Panel_PCClock_Speedrate_Measurement,
                                                    Button_HeadConfiguration, ComboBox_ClientFullscreenReolution,
                                                    Panel_Ping, ProgressBar_Ping, Panel_Info})
    row->addWidget(w);
  for (QLineEdit* e : {ComboBox_Client_Name, Edit_Host_IP, MouseUpDownEdit_Delay, MouseUpDownEdit_PCClockSpeed})
    connect(e, &QLineEdit::editingFinished, this, [this] { UpdateToListItem(); });
  for (QCheckBox* b : {CheckBox_Enabled, CheckBox_SameProject, CheckBox_DUDEVOEditing, CheckBox_MediaSync, CheckBox_Selected})
    connect(b, &QCheckBox::clicked, this, [this] { UpdateToListItem(); });
  connect(Button_SpeedDrift_Autocalc, &QPushButton::clicked, this, [this] { Autocalc_PCClock_Speedrate_Measurement(); });
  connect(Button_HeadConfiguration, &QPushButton::clicked, this, [this] {
    TDialog_ORVLANServerHeadConfiguration dialog(FListItem, this);
    dialog.exec();
    UpdateFromListItem(QString());
  });
  // Only a pick by the operator goes to the client, not the box being filled.
  connect(ComboBox_ClientFullscreenReolution, &QComboBox::activated, this, [this](int Index) {
    if (FListItem && Index >= 0) FListItem->SetForceFullscreenResolutionIndex(Index);
  });
  UpdateFromListItem(QString());
}

void TFrame_ORVLANServerConnection::ShowPing() {
  if (!FListItem) return;
  const int64_t ping = FListItem->PingTimeMS();
  const QString text = IntToStrDotThousands(std::max<int64_t>(ping, 0)) + QStringLiteral("ms ");
  Panel_Ping->setText(text);
  Panel_Ping->setToolTip(QTime::currentTime().toString(QStringLiteral("hh:mm:ss")) + QStringLiteral(": Ping = ") + text);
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

void TFrame_ORVLANServerConnection::Autocalc_PCClock_Speedrate_Measurement() {
  if (!FListItem || !FListItem->Identified()) return;
  // Far off means no measurement yet or a broken one: never applied.
  const double measured = FListItem->PCClockSpeedrateMeasurement_Speedrate();
  if (!(measured > 0.5 && measured < 1.5)) return;
  const double speed = FListItem->PCClockSpeed() / measured;
  if (speed != FListItem->PCClockSpeed()) FListItem->SetPCClockSpeed(speed);
  FListItem->PCClockSpeedrateMeasurement_Speedrate_Reset();
  UpdateFromListItem(QString());
}

bool TFrame_ORVLANServerConnection::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched == Panel_PCClock_Speedrate_Measurement && Event->type() == QEvent::MouseButtonDblClick) {
    Panel_PCClock_Speedrate_MeasurementDblClick();
    return true;
  }
  return QWidget::eventFilter(Watched, Event);
}

void TFrame_ORVLANServerConnection::UpdateFullscreenModes() {
  if (!FListItem || ComboBox_ClientFullscreenReolution->view()->isVisible()) return;
  ComboBox_ClientFullscreenReolution->clear();
  ComboBox_ClientFullscreenReolution->addItems(FListItem->FullscreenModes());
  const int index = FListItem->FullscreenModeIndex();
  ComboBox_ClientFullscreenReolution->setCurrentIndex(index < ComboBox_ClientFullscreenReolution->count() ? index : -1);
}

void TFrame_ORVLANServerConnection::UpdateFromListItem(const QString& Info) {
  if (!FListItem) return;
  FUpdateFromListItem_Rekursion = true;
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
  Button_HeadConfiguration->setText(FListItem->GetHeadsModeDescr(true));
  Button_HeadConfiguration->setToolTip(FListItem->GetHeadsModeDescr(false));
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

void TFrame_ORVLANServerConnection::UpdateToListItem() {
  if (!FListItem || FUpdateFromListItem_Rekursion) return;
  FListItem->SetEnabled(CheckBox_Enabled->isChecked());
  FListItem->SetSameProjectAsServer(CheckBox_SameProject->isChecked());
  FListItem->SetDUDEvoEditing(CheckBox_DUDEVOEditing->isChecked());
  FListItem->SetMediaSync(CheckBox_MediaSync->isChecked());
  FListItem->SetSelected(CheckBox_Selected->isChecked());
  FListItem->SetName(ComboBox_Client_Name->text());
  FListItem->SetHost(Edit_Host_IP->text().trimmed());
  bool ok = false;
  const double speed = QLocale::c().toDouble(MouseUpDownEdit_PCClockSpeed->text().trimmed(), &ok);
  FListItem->SetPCClockSpeed(ok ? speed : 1.0);
  const int delay = MouseUpDownEdit_Delay->text().trimmed().toInt(&ok);
  FListItem->SetDelayMS(ok ? delay : 0);
}
