#pragma once
// The D-AVE address selection of a track's address button ("Select D-AVE address"): a list of
// A0..A15 under the mouse; a click on an entry takes it. One object for the program; its form
// is made for each Execute. GUI thread only.

#include <functional>

class QDialog;
class QListWidget;
class QToolButton;

class TSelectPCOMAddressDLG {
 public:
  // The chosen address; the button's own when nothing was chosen, 0 (and no list) when the
  // button's caption is not an address. A choice becomes the button's caption.
  int Execute(QToolButton* Button);
  // Shows the form modally; true for OK. Tests choose an entry here instead.
  std::function<bool(QDialog& Form, QListWidget& List)> RunModal;
};
TSelectPCOMAddressDLG& SelectPCOMAddressDLG();
