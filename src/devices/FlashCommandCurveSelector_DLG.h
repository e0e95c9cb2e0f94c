#pragma once
// "Select curves to set": which of a flash's three curves (fade, flash up, flash down) a curve
// dropped on it replaces. One object for the program keeps the last choice; its form is made
// for each Execute. GUI thread only.

#include <functional>

class QCheckBox;
class QDialog;
class QString;

class TFlashCommandCurveSelectorDLG {
 public:
  // The modal result (1 for OK); the choice is copied back from the form whatever the result.
  int Execute(const QString& Title);
  bool SelectFadeCurve = true;
  bool SelectFlashUpCurve = true;
  bool SelectFlashDownCurve = true;
  // Shows the form modally; true for OK. Tests act on the form here instead.
  std::function<bool(QDialog& Form)> RunModal;
};
TFlashCommandCurveSelectorDLG& FlashCommandCurveSelectorDLG();
