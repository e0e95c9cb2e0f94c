#include "lan_group/Frame_ORVLANServerConnection.h"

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
#include <QPushButton>

TFrame_ORVLANServerConnection::TFrame_ORVLANServerConnection(TORVLANServerClientsListItem* Record, QWidget* AOwner)
    : QWidget(AOwner), FListItem(Record) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  ComboBox_Client_Name = new QLineEdit(this);
  Edit_Host_IP = new QLineEdit(this);
  CheckBox_Enabled = new QCheckBox(QStringLiteral("Enabled"), this);
  MouseUpDownEdit_Delay = new QLineEdit(this);
  MouseUpDownEdit_Delay->setToolTip(QStringLiteral("Client´s playback delay (ms)"));
  MouseUpDownEdit_PCClockSpeed = new QLineEdit(this);
  MouseUpDownEdit_PCClockSpeed->setToolTip(QStringLiteral("Client´s PC-clock speedrate adjustment"));
  Panel_Info = new QLabel(this);
  Panel_Ping = new QLabel(this);
  Button_HeadConfiguration = new QPushButton(this);
  ComboBox_ClientFullscreenReolution = new QComboBox(this);
  for (QWidget* w : std::initializer_list<QWidget*>{ComboBox_Client_Name, Edit_Host_IP, CheckBox_Enabled,
                                                    MouseUpDownEdit_Delay, MouseUpDownEdit_PCClockSpeed, Button_HeadConfiguration,
                                                    ComboBox_ClientFullscreenReolution, Panel_Ping, Panel_Info})
    row->addWidget(w);
  for (QLineEdit* e : {ComboBox_Client_Name, Edit_Host_IP, MouseUpDownEdit_Delay, MouseUpDownEdit_PCClockSpeed})
    connect(e, &QLineEdit::editingFinished, this, [this] { UpdateToListItem(); });
  connect(CheckBox_Enabled, &QCheckBox::clicked, this, [this] { UpdateToListItem(); });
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
    Panel_Ping->setText(QString::number(FListItem->PingTimeMS()) + QStringLiteral("ms "));
    Panel_Ping->setToolTip(QString());
  }
  FUpdateFromListItem_Rekursion = false;
}

void TFrame_ORVLANServerConnection::UpdateToListItem() {
  if (!FListItem || FUpdateFromListItem_Rekursion) return;
  FListItem->SetEnabled(CheckBox_Enabled->isChecked());
  FListItem->SetName(ComboBox_Client_Name->text());
  FListItem->SetHost(Edit_Host_IP->text().trimmed());
  bool ok = false;
  const double speed = QLocale::c().toDouble(MouseUpDownEdit_PCClockSpeed->text().trimmed(), &ok);
  FListItem->SetPCClockSpeed(ok ? speed : 1.0);
  const int delay = MouseUpDownEdit_Delay->text().trimmed().toInt(&ok);
  FListItem->SetDelayMS(ok ? delay : 0);
}
