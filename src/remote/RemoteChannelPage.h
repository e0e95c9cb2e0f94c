#pragma once
// The content both TCP/IP windows share: the "Data" page (send box with its line ending, send
// history, log) and the "Input commands" page with the preset editor, and the settings keys of
// that content in the window's section.

#include <QString>

#include <functional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QPlainTextEdit;
class QSplitter;
class QTabWidget;
class QWidget;
class TFrame_QMT_CommandsInputsPreset;
class TSimpleTCPClient;

struct TRemoteChannelPage {
  QWidget* Panel_BaseContent = nullptr;
  QTabWidget* PageControl_Content = nullptr;
  QSplitter* Splitter = nullptr;
  QGroupBox* GroupBox_SendData = nullptr;
  QLineEdit* Edit_DataToSend = nullptr;
  QComboBox* ComboBox_AppendToSendData = nullptr;
  QListWidget* ListBox_DataToSend = nullptr;
  QGroupBox* GroupBox_Messages = nullptr;
  QPlainTextEdit* Memo_Log = nullptr;
  TFrame_QMT_CommandsInputsPreset* Frame_QMT_CommandsInputsPreset1 = nullptr;
};

// The settings box above the content: host, port, enabled, connected and datagram mode.
struct TRemoteAddressBox {
  QGroupBox* GroupBox = nullptr;
  QComboBox* ComboBox_Host = nullptr;
  QLineEdit* Edit_Port = nullptr;
  QCheckBox* CheckBox_Enabled = nullptr;
  QCheckBox* CheckBox_Connected = nullptr;
  QCheckBox* CheckBox_UDP = nullptr;
};
// Caption "TCP/IP Server" or "TCP/IP Client"; Kind ("Server", "Client") names the hint.
TRemoteAddressBox BuildRemoteAddressBox(QWidget* Owner, const QString& Caption, const QString& Kind);

// Who may reach a server, stored in its window's section at once: "BindAddress",
// "AllowedPeers", for the web server "AllowedOrigins", and "Password", which is typed in and
// kept only as its salted verifier (the field never shows it).
struct TRemoteAccessBox {
  QGroupBox* GroupBox = nullptr;
  QLineEdit* Edit_BindAddress = nullptr;
  QLineEdit* Edit_AllowedPeers = nullptr;
  QLineEdit* Edit_AllowedOrigins = nullptr;  // web server only
  QLineEdit* Edit_Password = nullptr;
  QPushButton* Button_ClearPassword = nullptr;
};
TRemoteAccessBox BuildRemoteAccessBox(QWidget* Owner, bool WithOrigins);
// Fills the fields from Section (defaults "0.0.0.0", "local", empty) and stores each edit there;
// Changed runs after every stored edit.
void ConnectRemoteAccessBox(const TRemoteAccessBox& Box, const QString& Section, std::function<void()> Changed);
void LoadRemoteAccessBox(const TRemoteAccessBox& Box, const QString& Section);
// Section's password verifier; a clear text written there by hand is replaced by its verifier.
QString LoadRemotePasswordVerifier(const QString& Section);

// Builds the content inside Owner; Send is called with the edit's text on Enter.
TRemoteChannelPage BuildRemoteChannelPage(QWidget* Owner);
// "Height_SendData", "Height_Messages", "PageControl_Content_PageNr", "Index_AddChar".
void LoadRemoteChannelPageSettings(const TRemoteChannelPage& Page, const QString& Section);
void SaveRemoteChannelPageSettings(const TRemoteChannelPage& Page, const QString& Section);

// The outgoing client pages' edits (TCP/IP client, PJLink): a changed host or port drops the
// link first, the enabled switch keeps connecting while on. Errors go to Hint.
using TRemoteHint = std::function<void(const QString& Text)>;
void ApplyRemoteClientHost(TSimpleTCPClient& Client, const QString& Host, const TRemoteHint& Hint);
void ApplyRemoteClientPort(TSimpleTCPClient& Client, const QString& PortText, const TRemoteHint& Hint);
void SetRemoteClientEnabled(TSimpleTCPClient& Client, bool Value, const TRemoteHint& Hint);
