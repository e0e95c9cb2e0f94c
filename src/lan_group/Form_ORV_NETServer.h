#pragma once
// TForm_ORV_NETServer: the tool window of the LAN group's server role and the door other
// subsystems reach it through. Holds the server frame, runs its idle step from its own timer,
// keeps the caption ("ORV-NET Server", " (ON n)" while enabled) and de-initialises the frame on
// close. Main thread.

#include "ui/Form_ORV.h"

#include <cstdint>

class QTimer;
class TFrame_ORVLANServer;

class TForm_ORV_NETServer : public TFormORVToolsWindow {
  Q_OBJECT
 public:
  static constexpr int kIdleIntervalMS = 20;
  static constexpr int64_t kCaptionIntervalMS = 2000;

  explicit TForm_ORV_NETServer(QWidget* AOwner = nullptr);
  ~TForm_ORV_NETServer() override;

  TFrame_ORVLANServer* Frame() const { return Frame_ORVLANServer1; }
  void IdleAction(QObject* Sender, int64_t IdleTime) override;
  void FormWillBeClosed() override;
  // The main window's shutdown step: settings written, listening stopped.
  void ShutDown();
  void ForceSocketReset();

 protected:
  void closeEvent(QCloseEvent* Event) override;
  void wheelEvent(QWheelEvent* Event) override;

 private:
  TFrame_ORVLANServer* Frame_ORVLANServer1 = nullptr;
  QTimer* FIdleTimer = nullptr;
  int64_t NextCaptionUpdateTime = 0;
};

// The program's server window (nullptr before it is made or after it is gone).
TForm_ORV_NETServer* FORV_NETServer();
// Makes the program's server window among the tool windows.
QWidget* CreateLANServerToolWindow(QWidget* Owner);
// Any thread: the server window's "Enabled" box (false without a window).
bool LANServer_IsEnabled();
// GUI thread: the program's server window listens where a client at Host:Port would connect
// (false without a window).
bool LANServer_ListensAt(const QString& Host, uint16_t Port);
// The transport's LAN-group slot (play position, status, rate), the remote commands' server
// door (exit and power-off of the clients), the interactivity input, the command store's changed
// files and the saved warps and masks reach the server window.
void InstallLANServerTransportHook();
void RemoveLANServerTransportHook();
// The main window's shutdown step and its exception handler (nothing without a window).
void ShutDownLANServerWindow();
void ForceLANServerSocketReset();
