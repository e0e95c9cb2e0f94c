#include "remote/RemoteChannelPage.h"

#include "core/Globale_Definitionen_Settings.h"
#include "remote/Frame_QMT_CommandsInputsPreset.h"
#include "remote/RemoteTextChannel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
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
