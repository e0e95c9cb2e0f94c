#pragma once
// Small control makers the settings dialogs' pages share.

#include <QSpinBox>

namespace settingsdialog {

inline QSpinBox* Spin(QWidget* Parent, int Lo, int Hi, int Step = 1) {
  auto* s = new QSpinBox(Parent);
  s->setRange(Lo, Hi);
  s->setSingleStep(Step);
  return s;
}

// Sets a re-entry flag for a scope and clears it on every way out.
struct TFlagScope {
  explicit TFlagScope(bool& F) : Flag(F) { Flag = true; }
  ~TFlagScope() { Flag = false; }
  TFlagScope(const TFlagScope&) = delete;
  TFlagScope& operator=(const TFlagScope&) = delete;
  bool& Flag;
};

}  // namespace settingsdialog
