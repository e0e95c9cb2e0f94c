#include "remote/RemoteChannelPage.h"

#include "core/Globale_Definitionen_Settings.h"
#include "remote/Frame_QMT_CommandsInputsPreset.h"
#include "remote/RemoteTextChannel.h"
#include "remote/SimpleTCP.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QFormLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QVBoxLayout>

TRemoteAddressBox BuildRemoteAddressBox(QWidget* Owner, const QString& Caption, const QString& Kind) {
  TRemoteAddressBox b;
  b.GroupBox = new QGroupBox(Caption, Owner);
  auto* row = new QHBoxLayout(b.GroupBox);
  row->addWidget(new QLabel(QStringLiteral("Host:")));
  b.ComboBox_Host = new QComboBox;
  b.ComboBox_Host->setEditable(true);
  row->addWidget(b.ComboBox_Host, 1);
  row->addWidget(new QLabel(QStringLiteral("Port:")));
  b.Edit_Port = new QLineEdit(QStringLiteral("5000"));
  row->addWidget(b.Edit_Port);
  b.CheckBox_Enabled = new QCheckBox(QStringLiteral("Enabled"));
  b.CheckBox_Enabled->setToolTip(QStringLiteral("Enabled/Disable TCP/IP ") + Kind);
  b.CheckBox_Connected = new QCheckBox(QStringLiteral("Connected"));
  b.CheckBox_Connected->setToolTip(QStringLiteral("If checked, there is a working connection..."));
  b.CheckBox_Connected->setEnabled(false);
  b.CheckBox_UDP = new QCheckBox(QStringLiteral("UDP"));
  row->addWidget(b.CheckBox_Enabled);
  row->addWidget(b.CheckBox_Connected);
  row->addWidget(b.CheckBox_UDP);
  return b;
}

namespace {
const QString kBindAddress = QStringLiteral("BindAddress");
const QString kAllowedPeers = QStringLiteral("AllowedPeers");
const QString kAllowedOrigins = QStringLiteral("AllowedOrigins");
const QString kPassword = QStringLiteral("Password");

void ShowPasswordState(const TRemoteAccessBox& Box, bool Set) {
  Box.Edit_Password->setPlaceholderText(Set ? QStringLiteral("set (type a new one to change it)")
                                            : QStringLiteral("none (type one to require it)"));
  Box.Button_ClearPassword->setEnabled(Set);
}
}  // namespace

TRemoteAccessBox BuildRemoteAccessBox(QWidget* Owner, bool WithOrigins) {
  TRemoteAccessBox b;
  b.GroupBox = new QGroupBox(QStringLiteral("Access"), Owner);
  auto* form = new QFormLayout(b.GroupBox);
  b.Edit_BindAddress = new QLineEdit(QStringLiteral("0.0.0.0"));
  b.Edit_BindAddress->setToolTip(QStringLiteral("Address the server listens on (0.0.0.0: every network)"));
  form->addRow(QStringLiteral("Bind address:"), b.Edit_BindAddress);
  b.Edit_AllowedPeers = new QLineEdit(QStringLiteral("local"));
  b.Edit_AllowedPeers->setToolTip(
      QStringLiteral("local: this computer and its networks; *: any peer; or addresses and a.b.c.d/n networks"));
  form->addRow(QStringLiteral("Allowed peers:"), b.Edit_AllowedPeers);
  if (WithOrigins) {
    b.Edit_AllowedOrigins = new QLineEdit;
    b.Edit_AllowedOrigins->setToolTip(
        QStringLiteral("Web pages of other sites that may connect, separated by blanks (e.g. http://panel.local:8080)"));
    form->addRow(QStringLiteral("Allowed origins:"), b.Edit_AllowedOrigins);
  }
  auto* row = new QHBoxLayout;
  b.Edit_Password = new QLineEdit;
  b.Edit_Password->setEchoMode(QLineEdit::Password);
  row->addWidget(b.Edit_Password, 1);
  b.Button_ClearPassword = new QPushButton(QStringLiteral("Clear"));
  b.Button_ClearPassword->setToolTip(QStringLiteral("Remove the password"));
  row->addWidget(b.Button_ClearPassword);
  form->addRow(QStringLiteral("Password:"), row);
  ShowPasswordState(b, false);
  return b;
}

QString LoadRemotePasswordVerifier(const QString& Section) {
  const QString stored = GlobalSettings_ReadString(Section, kPassword, QString());
  const QString verifier = EditPassword_VerifierToStore(stored);
  if (verifier != stored) GlobalSettings_WriteString(Section, kPassword, verifier);
  return verifier;
}

void LoadRemoteAccessBox(const TRemoteAccessBox& Box, const QString& Section) {
  Box.Edit_BindAddress->setText(GlobalSettings_ReadString(Section, kBindAddress, QStringLiteral("0.0.0.0")));
  Box.Edit_AllowedPeers->setText(GlobalSettings_ReadString(Section, kAllowedPeers, QStringLiteral("local")));
  if (Box.Edit_AllowedOrigins) Box.Edit_AllowedOrigins->setText(GlobalSettings_ReadString(Section, kAllowedOrigins, QString()));
  Box.Edit_Password->clear();
  ShowPasswordState(Box, !LoadRemotePasswordVerifier(Section).isEmpty());
}

void ConnectRemoteAccessBox(const TRemoteAccessBox& Box, const QString& Section, std::function<void()> Changed) {
  const auto storeText = [Section, Changed](QLineEdit* Edit, const QString& Key, const QString& Default) {
    QObject::connect(Edit, &QLineEdit::editingFinished, Edit, [Edit, Section, Key, Default, Changed] {
      const QString text = Edit->text().trimmed();
      if (text == GlobalSettings_ReadString(Section, Key, Default)) return;
      GlobalSettings_WriteString(Section, Key, text);
      if (Changed) Changed();
    });
  };
  storeText(Box.Edit_BindAddress, kBindAddress, QStringLiteral("0.0.0.0"));
  storeText(Box.Edit_AllowedPeers, kAllowedPeers, QStringLiteral("local"));
  if (Box.Edit_AllowedOrigins) storeText(Box.Edit_AllowedOrigins, kAllowedOrigins, QString());
  QObject::connect(Box.Edit_Password, &QLineEdit::editingFinished, Box.Edit_Password, [Box, Section, Changed] {
    const QString typed = Box.Edit_Password->text();
    if (typed.isEmpty()) return;
    Box.Edit_Password->clear();
    GlobalSettings_WriteString(Section, kPassword, EditPassword_MakeVerifier(typed));
    ShowPasswordState(Box, true);
    if (Changed) Changed();
  });
  QObject::connect(Box.Button_ClearPassword, &QPushButton::clicked, Box.Button_ClearPassword, [Box, Section, Changed] {
    GlobalSettings_WriteString(Section, kPassword, QString());
    ShowPasswordState(Box, false);
    if (Changed) Changed();
  });
}

TRemoteChannelPage BuildRemoteChannelPage(QWidget* Owner) {
  TRemoteChannelPage p;
  p.Panel_BaseContent = new QWidget(Owner);
  auto* base = new QVBoxLayout(p.Panel_BaseContent);
  p.PageControl_Content = new QTabWidget(p.Panel_BaseContent);
  base->addWidget(p.PageControl_Content);
  p.Splitter = new QSplitter(Qt::Vertical);
  p.PageControl_Content->addTab(p.Splitter, QStringLiteral("Data"));
  p.GroupBox_SendData = new QGroupBox(QStringLiteral("Send data"));
  auto* send = new QVBoxLayout(p.GroupBox_SendData);
  auto* line = new QHBoxLayout;
  send->addLayout(line);
  line->addWidget(new QLabel(QStringLiteral("append:")));
  p.Edit_DataToSend = new QLineEdit;
  line->addWidget(p.Edit_DataToSend, 1);
  p.ComboBox_AppendToSendData = new QComboBox;
  for (int i = 0; i < LineEndingsCount; ++i) p.ComboBox_AppendToSendData->addItem(LineEndingCaption(i));
  line->addWidget(p.ComboBox_AppendToSendData);
  p.ListBox_DataToSend = new QListWidget;
  send->addWidget(p.ListBox_DataToSend);
  p.Splitter->addWidget(p.GroupBox_SendData);
  p.GroupBox_Messages = new QGroupBox(QStringLiteral("Log"));
  auto* messages = new QVBoxLayout(p.GroupBox_Messages);
  p.Memo_Log = new QPlainTextEdit;
  p.Memo_Log->setReadOnly(true);
  p.Memo_Log->setLineWrapMode(QPlainTextEdit::NoWrap);
  messages->addWidget(p.Memo_Log);
  p.Splitter->addWidget(p.GroupBox_Messages);
  p.Frame_QMT_CommandsInputsPreset1 = new TFrame_QMT_CommandsInputsPreset;
  p.PageControl_Content->addTab(p.Frame_QMT_CommandsInputsPreset1, QStringLiteral("Input commands"));
  QObject::connect(p.ListBox_DataToSend, &QListWidget::itemDoubleClicked, p.Edit_DataToSend,
                   [edit = p.Edit_DataToSend](QListWidgetItem* item) { edit->setText(SendHistoryEntryText(item->text())); });
  return p;
}

void LoadRemoteChannelPageSettings(const TRemoteChannelPage& Page, const QString& Section) {
  const int hs = GlobalSettings_ReadInteger(Section, QStringLiteral("Height_SendData"), Page.GroupBox_SendData->height());
  const int hm = GlobalSettings_ReadInteger(Section, QStringLiteral("Height_Messages"), Page.GroupBox_Messages->height());
  Page.Splitter->setSizes({hs, hm});
  Page.PageControl_Content->setCurrentIndex(
      GlobalSettings_ReadInteger(Section, QStringLiteral("PageControl_Content_PageNr"), 0));
  Page.ComboBox_AppendToSendData->setCurrentIndex(GlobalSettings_ReadInteger(Section, QStringLiteral("Index_AddChar"), 0));
}

void SaveRemoteChannelPageSettings(const TRemoteChannelPage& Page, const QString& Section) {
  GlobalSettings_WriteInteger(Section, QStringLiteral("Height_SendData"), Page.GroupBox_SendData->height());
  GlobalSettings_WriteInteger(Section, QStringLiteral("Height_Messages"), Page.GroupBox_Messages->height());
  GlobalSettings_WriteInteger(Section, QStringLiteral("PageControl_Content_PageNr"), Page.PageControl_Content->currentIndex());
  GlobalSettings_WriteInteger(Section, QStringLiteral("Index_AddChar"),
                              qMax(Page.ComboBox_AppendToSendData->currentIndex(), 0));
}

void ApplyRemoteClientHost(TSimpleTCPClient& Client, const QString& Host, const TRemoteHint& Hint) {
  if (Host == Client.Host()) return;
  try {
    Client.SetConnected(false);
    Client.SetHost(Host);
  } catch (const std::exception& e) {
    Hint(QString::fromUtf8(e.what()));
  }
}

void ApplyRemoteClientPort(TSimpleTCPClient& Client, const QString& PortText, const TRemoteHint& Hint) {
  bool ok = false;
  const int port = PortText.toInt(&ok);
  if (!ok || port < 0 || port > 65535) {
    Hint(QStringLiteral("'") + PortText + QStringLiteral("' is not a valid integer value"));
    return;
  }
  if (port == Client.Port()) return;
  try {
    Client.SetConnected(false);
    Client.SetPort(uint16_t(port));
  } catch (const std::exception& e) {
    Hint(QString::fromUtf8(e.what()));
  }
}

void SetRemoteClientEnabled(TSimpleTCPClient& Client, bool Value, const TRemoteHint& Hint) {
  if (Value == Client.AutoTryReconnect()) return;
  Client.SetAutoTryReconnect(Value);
  try {
    Client.SetConnected(Value);
  } catch (const std::exception& e) {
    Hint(QString::fromUtf8(e.what()));
  }
}
