#pragma once
// TFormORV_OSC_Server: the tool window "OSC Server". Its switches and fields are the settings
// section "OSC_Server" (stored at each edit and applied to the server at once); the log shows
// the last 100 lines in and out. Main thread only.

#include "remote/OSC_Server.h"
#include "remote/RemoteChannelPage.h"
#include "remote/RemoteTextChannel.h"
#include "ui/Form_ORV.h"

#include <cstdint>
#include <memory>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;

class TFormORV_OSC_Server : public TFormORVToolsWindow {
  Q_OBJECT
 public:
  explicit TFormORV_OSC_Server(QWidget* AOwner = nullptr);
  ~TFormORV_OSC_Server() override;

  TOSCServer& Server() { return *FServer; }
  void IdleAction(QObject* Sender, int64_t IdleTime) override;
  void FormWillBeClosed() override;
  bool InitializeOnce();
  const QStringList& LogLines() const { return FLog.Lines(); }

  QGroupBox* GroupBox_Server_Settings = nullptr;
  QComboBox* ComboBox_Host = nullptr;
  QCheckBox* CheckBox_ServerEnabled = nullptr;
  QCheckBox* CheckBox_ServerConnected = nullptr;
  QLineEdit* Edit_UDPPort = nullptr;
  QLineEdit* Edit_TCPPort = nullptr;
  QLineEdit* Edit_OSCQueryPort = nullptr;
  QLabel* Label_NoPassword = nullptr;
  QGroupBox* GroupBox_Messages = nullptr;
  QPlainTextEdit* Memo_Log = nullptr;
  TRemoteAccessBox Access;

 private:
  // Stores the fields' settings and applies them; a port field that is no port is put back.
  void SettingsEdited();
  void RefreshControls();

  std::unique_ptr<TOSCServer> FServer;
  TRemoteLogMemo FLog;
  bool FInitialized = false;
  int64_t NextIdleTime = 0;
  QString FShownCaption;
};
