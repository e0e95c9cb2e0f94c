#pragma once
// The log window "Log": the newest lines of the memory log, refreshed at most every 500 ms
// while it can be seen and "Live update:" is checked.

#include "ui/Form_ORV.h"

#include <cstdint>
#include <functional>

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QSpinBox;

class TFormInfos : public TFormORVToolsWindow {
  Q_OBJECT
 public:
  static constexpr int kTag = 99999;
  // Clock in ms; empty: the program clock.
  explicit TFormInfos(QWidget* AOwner = nullptr, std::function<int64_t()> Clock = {});

  void IdleAction(QObject* Sender, int64_t IdleTime) override;
  void FormWillBeClosed() override;
  // True when the view was refreshed.
  bool UpdateLogView();
  void ClearMessages();
  void SetMaxEntries(int32_t Value);
  // 100 lines and live update (a double click on the count's field).
  void SetDefaultValues();
  // "Log data in- / output" reaches the remote manager's logging switches through this.
  static void SetLogInputOutputHook(void (*Hook)(bool On));

  QCheckBox* CheckBox_LiveUpdate = nullptr;
  QCheckBox* CheckBox_Log_InputOutput = nullptr;
  QSpinBox* SpinEdit_MaxEntries = nullptr;
  QLabel* Panel_UpdateInfo = nullptr;
  QLabel* Label_MaxEntries = nullptr;
  QLabel* Panel_StartupTime = nullptr;
  QPlainTextEdit* RichEdit_Log = nullptr;

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  bool CanBeSeen() const;
  std::function<int64_t()> FClock;
  int64_t FLastRefresh = INT64_MIN / 2;
};
