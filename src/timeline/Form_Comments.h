#pragma once
// TFormComments: the control-track commander, a tool window that lists the control commands
// of the project being played (number, position, comment, action and ID). It rebuilds the
// list in its idle step when the control list changed, and at once when asked: a project tab
// was activated, whose list may carry the same change count as the one shown. GUI thread only.

#include "ui/Form_ORV.h"

#include <cstdint>

class QTextBrowser;
class TControlManager;

class TFormComments : public TFormORV {
  Q_OBJECT
 public:
  explicit TFormComments(QWidget* AOwner = nullptr);

  // The manager whose list is shown; nullptr shows an empty list. It must outlive the form or
  // be taken back with nullptr.
  void SetControlManager(TControlManager* Manager);
  // Rebuilds the list now.
  void ForceUpdateCommandList();
  void IdleAction(QObject* Sender, int64_t IdleTime) override;

  QTextBrowser* CommandList = nullptr;

 protected:
  void showEvent(QShowEvent* Event) override;

 private:
  TControlManager* FControlManager = nullptr;
  int32_t FShownChangedTag = -1;
};
