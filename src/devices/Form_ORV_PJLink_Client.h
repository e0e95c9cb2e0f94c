#pragma once
// TFormORVPJLinkClient ("PJLink Client"): the tool window of the PJLink projectors, one client
// frame per page (client 0 is the main client), the client count in "PJLinkClient_GlobalSettings",
// and the routing of ".PJLINK_" remote texts to every connected client or to the clients named
// in brackets. Main thread only.

#include "ui/Form_ORV.h"

#include <QList>

#include <cstdint>
#include <functional>

class QMenu;
class QTabWidget;
class TFrame_ORV_PJLinkClient;
class TQMT_RemoteCommands_Manager;

class TFormORVPJLinkClient : public TFormORVToolsWindow {
  Q_OBJECT
 public:
  explicit TFormORVPJLinkClient(QWidget* AOwner = nullptr);
  ~TFormORVPJLinkClient() override;

  int AdaptersCount() const { return int(AdapterFrames.size()); }
  void SetAdaptersCount(int Value);
  TFrame_ORV_PJLinkClient* GetAdapter(int Index) const;
  // nullptr: the program's manager. Given to every client, also those made later.
  void SetManager(TQMT_RemoteCommands_Manager* Manager);
  // The clients' reply and query clock; nullptr: the program clock.
  void SetClock(std::function<int64_t()> Clock);

  void IdleAction(QObject* Sender, int64_t IdleTime) override;
  void FormWillBeClosed() override;
  void SendData(const QString& Text);
  QString PageCaption(int Index) const;

  QTabWidget* PageControl_Adapters = nullptr;
  QMenu* PopupMenu_Adapters = nullptr;

 private:
  void Log(const QString& Text) const;

  QList<TFrame_ORV_PJLinkClient*> AdapterFrames;
  int64_t NextCaptionUpdateTime = 0;
  TQMT_RemoteCommands_Manager* FManager = nullptr;
  std::function<int64_t()> FClock;
};
