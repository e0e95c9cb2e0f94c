#pragma once
// TForm_ORV_NETClient: the tool window of the LAN group's client role. Holds the client frame,
// runs its idle step from its own timer and de-initialises it at shutdown. Main thread.

#include "ui/Form_ORV.h"

#include <cstdint>

class QTimer;
class TFrame_ORVLANClient;

class TForm_ORV_NETClient : public TFormORVToolsWindow {
  Q_OBJECT
 public:
  static constexpr int kIdleIntervalMS = 20;

  explicit TForm_ORV_NETClient(QWidget* AOwner = nullptr);
  ~TForm_ORV_NETClient() override;

  TFrame_ORVLANClient* Frame() const { return Frame_ORVLANClient1; }
  // The frame's answers, false while the client is connected to this program's own listening
  // server (the server window's port and address are the client's).
  bool IsConnectedAndInSlaveMode() const;
  bool IsConnectedAndInSlaveModeAndNotDisabledByServer() const;
  void IdleAction(QObject* Sender, int64_t IdleTime) override;
  void FormWillBeClosed() override;
  // The main window's shutdown step: settings written, connections closed.
  void ShutDown();

 protected:
  void closeEvent(QCloseEvent* Event) override;
  void wheelEvent(QWheelEvent* Event) override;

 private:
  TFrame_ORVLANClient* Frame_ORVLANClient1 = nullptr;
  QTimer* FIdleTimer = nullptr;
  int64_t NextCaptionUpdateTime = 0;
  bool FCaptionLocked = false;
};

// The program's client window (nullptr before it is made or after it is gone).
TForm_ORV_NETClient* FORV_NETClient();
// Makes the program's client window among the tool windows, with the program's services.
QWidget* CreateLANClientToolWindow(QWidget* Owner);
// The search paths reach the client window (names mapped, missing files fetched).
void InstallLANClientHooks();
void RemoveLANClientHooks();
// The client window is enabled and identified by its server (false without a window); any thread.
bool LANClientIdentified();
// The main window's step "Shutdown ORV NET client" (nothing without a window).
void ShutDownLANClientWindow();
// Any thread: a trigger of list ListID, entry ListIndex ended here; the server hears of it
// while the client is connected (nothing without a window).
void LANClient_Send_ClientTrigger_End(int32_t ListID, int32_t ListIndex);
// Any thread: the client window's "Enabled" box, its connection in slave mode, the delay its
// server gave it (100 ns), and a text object's text asked of the server (false, 0 and nothing
// without a window).
bool LANClient_IsEnabled();
bool LANClient_IsConnectedAndInSlaveMode();
// Any thread: the same, connected for more than 3000 ms.
bool LANClient_IsConnectedAndInSlaveModeAndNotDisabledByServer();
// Any thread: enabled, connected and identified by its server.
bool LANClient_IsIdentified();
// Any thread: the devices' on/off state is asked of the server with the next idle step.
void LANClient_Request_DevicesONOFFStatus();
int64_t LANClient_ClientDelay();
void LANClient_Request_SurfaceFont_TextData(int32_t Address);
// GUI thread: fetches FileName (an undo step file) from the server anew and names the local copy
// in it; false when it did not arrive in time or no client window is connected.
bool LANClientReceiveFileFromServer(QString& FileName, int32_t TimeOutMS);
