#pragma once
// Shared helpers of the UI foundation tests: a log recorder and a host whose answers a test
// sets.

#include "core/Globale_Definitionen_Log.h"
#include "common/RunState.h"
#include "ui/UIFoundation_Hooks.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <mutex>

namespace uitest {

struct TLogLine {
  QString Text;
  QString Tag;
};

// Records every log entry while it exists.
class LogRecorder {
 public:
  LogRecorder();
  ~LogRecorder();
  QList<TLogLine> Lines() const;
  QStringList Texts(const QString& Tag) const;
  bool Has(const QString& Text) const;

 private:
  TLogCallback FOld;
};

class FakeHost : public IUIFoundationHost {
 public:
  FakeHost() { SetUIFoundationHost(this); }
  ~FakeHost() override { SetUIFoundationHost(nullptr); }
  bool ForcedExitPending() const override { return ForcedExit; }
  bool SessionEnding() const override { return Session; }
  int DialogTransparency() const override { return Transparency; }
  bool RendererExists() const override { return Renderer; }
  QList<QScreen*> OutputMonitors() const override { return Outputs; }
  void WindowBoundsChanged(QWidget*) override { ++BoundsChanges; }

  lvtest::TRunStateScope RunState;
  bool ForcedExit = false;
  bool Session = false;
  int Transparency = 255;
  bool Renderer = false;
  QList<QScreen*> Outputs;
  int BoundsChanges = 0;
};

}  // namespace uitest
