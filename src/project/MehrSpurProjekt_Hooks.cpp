/*
 * Keeps one slot for each of the four service interfaces and passes installation and lookup
 * through to it. The slots have internal linkage, so other code reaches them only through the Set
 * functions and getters. The rest are default method bodies that an installed service may
 * override.
 */
#include "project/MehrSpurProjekt_Hooks.h"
#include "platform/HookSlot.h"
#include "project/CommandList_Manager_Hooks.h"

#include <QCoreApplication>
#include <QThread>

namespace {

THookSlot<IMehrSpurControlHook> gMehrSpurControl{"MehrSpurControlHook"};
THookSlot<IProjectTransportHook> gProjectTransport{"ProjectTransportHook"};
THookSlot<IProjektServicesHook> gProjektServices{"ProjektServicesHook"};
THookSlot<IProjectVisualCommandsHook> gProjectVisualCommands{"ProjectVisualCommandsHook"};

}  // namespace

void SetMehrSpurControlHook(IMehrSpurControlHook* Hook) { gMehrSpurControl.Set(Hook); }
IMehrSpurControlHook& MehrSpurControlHook() { return gMehrSpurControl.Get(); }
void SetProjectTransportHook(IProjectTransportHook* Hook) { gProjectTransport.Set(Hook); }
IProjectTransportHook& ProjectTransportHook() { return gProjectTransport.Get(); }
void SetProjektServicesHook(IProjektServicesHook* Hook) { gProjektServices.Set(Hook); }
IProjektServicesHook& ProjektServicesHook() { return gProjektServices.Get(); }
void SetProjectVisualCommandsHook(IProjectVisualCommandsHook* Hook) { gProjectVisualCommands.Set(Hook); }
IProjectVisualCommandsHook& ProjectVisualCommandsHook() { return gProjectVisualCommands.Get(); }

// The engine hook is looked up on each call, so one installed later is used from then on.
void IProjektServicesHook::MakeAScreenShot(const QString& FileName) { VisualEngineHook().MakeAScreenShot(FileName); }
void IProjektServicesHook::AutoAdjustDrawOrderOfSelectedCommands() { VisualEngineHook().AutoAdjustDrawOrderOfSelectedCommands(); }

QString IProjectTransportHook::MSToTimeStr(int64_t MSec) {
  // "m:ss.zzz", hours in front when there are any.
  const bool negative = MSec < 0;
  // Adding 1 before negating keeps the lowest int64_t value from overflowing: -1 gives -(0) + 1 =
  // 1.
  const uint64_t ms = negative ? uint64_t(-(MSec + 1)) + 1 : uint64_t(MSec);
  // 3661001 ms splits into 1, 1, 1 and 1 and reads "1:01:01.001"; 61005 ms has no hours and reads
  // "1:01.005".
  const uint64_t h = ms / 3600000, m = (ms / 60000) % 60, s = (ms / 1000) % 60, z = ms % 1000;
  QString text =
      h > 0
          ? QStringLiteral("%1:%2:%3.%4")
                .arg(h)
                .arg(m, 2, 10, QLatin1Char('0'))
                .arg(s, 2, 10, QLatin1Char('0'))
                .arg(z, 3, 10, QLatin1Char('0'))
          : QStringLiteral("%1:%2.%3").arg(m).arg(s, 2, 10, QLatin1Char('0')).arg(z, 3, 10, QLatin1Char('0'));
  return negative ? QStringLiteral("-") + text : text;
}

bool IProjektServicesHook::IsMainThread() {
  const QCoreApplication* app = QCoreApplication::instance();
  // Without an application object there is no thread to compare with, so any caller counts as the
  // main thread.
  return app == nullptr || QThread::currentThread() == app->thread();
}
