#include "lan_group/Form_ORV_NETServer.h"

#include "core/Globale_Definitionen_Clock.h"
#include "lan_group/Frame_ORVLANServer.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace {
QPointer<TForm_ORV_NETServer> g_Server;
}  // namespace

TForm_ORV_NETServer::TForm_ORV_NETServer(QWidget* AOwner) : QWidget(AOwner, Qt::Tool) {
  setObjectName(QStringLiteral("Form_ORV_NETServer"));
  setWindowTitle(QStringLiteral("ORV-NET Server"));
  auto* layout = new QVBoxLayout(this);
  Frame_ORVLANServer1 = new TFrame_ORVLANServer(this);
  layout->addWidget(Frame_ORVLANServer1);
  FIdleTimer = new QTimer(this);
  FIdleTimer->setInterval(kIdleIntervalMS);
  connect(FIdleTimer, &QTimer::timeout, this, [this] { IdleAction(this, GetGlobalMSecClock()); });
  FIdleTimer->start();
}

TForm_ORV_NETServer::~TForm_ORV_NETServer() { ShutDown(); }

void TForm_ORV_NETServer::IdleAction(QObject* Sender, int64_t IdleTime) {
  Frame_ORVLANServer1->IdleAction(Sender, IdleTime);
  if (IdleTime < NextCaptionUpdateTime && !Frame_ORVLANServer1->CaptionChanged) return;
  Frame_ORVLANServer1->CaptionChanged = false;
  NextCaptionUpdateTime = IdleTime + kCaptionIntervalMS;
  QString caption = QStringLiteral("ORV-NET Server");
  if (Frame_ORVLANServer1->CheckBox_ServerEnabled->isChecked())
    caption += QStringLiteral(" (ON ") + QString::number(Frame_ORVLANServer1->ConnectionsCount()) + u')';
  if (windowTitle() != caption) setWindowTitle(caption);
}

void TForm_ORV_NETServer::ShutDown() {
  FIdleTimer->stop();
  Frame_ORVLANServer1->DeInitialize();
}

void TForm_ORV_NETServer::ForceSocketReset() { Frame_ORVLANServer1->ForceSocketReset(); }

void TForm_ORV_NETServer::closeEvent(QCloseEvent* Event) {
  // A tool window only hides; the server keeps leading the group.
  Event->accept();
}

TForm_ORV_NETServer* FORV_NETServer() { return g_Server.data(); }

QWidget* CreateLANServerToolWindow(QWidget* Owner) {
  auto* w = new TForm_ORV_NETServer(Owner);
  g_Server = w;
  return w;
}
