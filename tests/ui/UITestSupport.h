/*
 * Installs a FakeHost as the UI foundation's host on construction and removes it on destruction;
 * queries read the public fields afresh, so a changed field counts from the next call.
 */
#pragma once
// Shared helpers of the UI foundation tests: a host whose answers a test sets.

#include "common/LogCapture.h"
#include "common/RunState.h"
#include "ui/UIFoundation_Hooks.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <mutex>

namespace uitest {

class FakeHost : public IUIFoundationHost {
 public:
  FakeHost() { SetUIFoundationHost(this); }
  // Clears the host instead of restoring an earlier one, so the lifetimes of two FakeHosts must
  // not overlap.
  ~FakeHost() override { SetUIFoundationHost(nullptr); }
  bool ForcedExitPending() const override { return ForcedExit; }
  bool SessionEnding() const override { return Session; }
  int DialogTransparency() const override { return Transparency; }
  bool RendererExists() const override { return Renderer; }
  QList<QScreen*> OutputMonitors() const override { return Outputs; }
  void WindowBoundsChanged(QWidget*) override { ++BoundsChanges; }
  QWidget* MainWindow() const override { return Main; }

  // As a member it outlives the destructor body, so the host is unregistered before this scope
  // ends.
  lvtest::TRunStateScope RunState;
  bool ForcedExit = false;
  bool Session = false;
  int Transparency = 255;
  bool Renderer = false;
  QList<QScreen*> Outputs;
  int BoundsChanges = 0;
  QWidget* Main = nullptr;
};

}  // namespace uitest
