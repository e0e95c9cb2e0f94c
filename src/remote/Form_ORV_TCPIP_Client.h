#pragma once
// TFormORVTCPIPClient ("TCP/IP Client"): the tool window of the outgoing TCP/IP text links, one
// client frame per page; client 0 is the main client. Routes a text to the clients its leading
// address list names, keeps the client count in the settings and refuses to delete an input
// preset another client still uses. The clients are made at the first idle step after start-up.
// Main thread only.

#include "ui/Form_ORV.h"

#include <QString>

#include <cstdint>
#include <vector>

class QMenu;
class QTabWidget;
class QWidget;
class TFrame_ORV_TCPIPClient;
class TQMT_RemoteCommands_Manager;

class TFormORVTCPIPClient : public TFormORVToolsWindow {
  Q_OBJECT
 public:
  explicit TFormORVTCPIPClient(QWidget* AOwner = nullptr);
  ~TFormORVTCPIPClient() override;

  // nullptr: the program's manager (for every client, also those made later).
  void SetManager(TQMT_RemoteCommands_Manager* Manager);

  void IdleAction(QObject* Sender, int64_t IdleTime) override;
  void FormWillBeClosed() override;
  // "[1,2]text" to clients 1 and 2 (when connected), any other text to client 0.
  void SendData(const QString& Data);
  bool AllowPresetDeletion(const QString& PresetName);

  int32_t AdaptersCount() const { return int32_t(AdapterFrames.size()); }
  // Below 1 gives 1; removed clients go without writing their settings.
  void SetAdaptersCount(int32_t Value);
  TFrame_ORV_TCPIPClient* GetAdapter(int32_t Index) const;
  bool Initialized() const { return FInitialized; }

  QWidget* Panel_BaseContent = nullptr;
  QTabWidget* PageControl_Adapters = nullptr;
  QMenu* PopupMenu_Adapters = nullptr;
  TFrame_ORV_TCPIPClient* Frame_ORV_TCPIPClient_Main = nullptr;

 private:
  void InitializeClients();
  void UpdateCaptions();
  void Connect(TFrame_ORV_TCPIPClient* Client);

  std::vector<TFrame_ORV_TCPIPClient*> AdapterFrames;
  int64_t NextCaptionUpdateTime = 0;
  bool FInitialized = false;
  TQMT_RemoteCommands_Manager* FManager = nullptr;
};
