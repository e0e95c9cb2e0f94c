#include "timeline/Form_Comments.h"

#include "timeline/Control_Manager.h"

#include <QTextBrowser>
#include <QVBoxLayout>

TFormComments::TFormComments(QWidget* AOwner) : TFormORV(AOwner) {
  setObjectName(QStringLiteral("FormComments"));
  setWindowTitle(QStringLiteral("Control-track commander"));
  setProperty("Tag", 110);  // the window manager's and the activation key's number for it
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  CommandList = new QTextBrowser(this);
  CommandList->setObjectName(QStringLiteral("CommandList"));
  layout->addWidget(CommandList);
}

void TFormComments::SetControlManager(TControlManager* Manager) {
  FControlManager = Manager;
  ForceUpdateCommandList();
}

void TFormComments::ForceUpdateCommandList() {
  if (!FControlManager) {
    FShownChangedTag = -1;
    CommandList->clear();
    return;
  }
  // Hidden, the table would be built for nobody, and for a long show it takes seconds at every
  // project activation: the window builds it when it shows.
  if (!isVisible()) {
    FShownChangedTag = -1;
    return;
  }
  FShownChangedTag = FControlManager->GetLastChangedTag();
  // The manager's list is a run of table rows between its own list tags.
  QString rows = FControlManager->GetControlCommandsStringList(false);
  rows.replace(QStringLiteral("<ControlCommandsList>"), QStringLiteral("<table width=\"100%\">"));
  rows.replace(QStringLiteral("</ControlCommandsList>"), QStringLiteral("</table>"));
  CommandList->setHtml(rows);
}

void TFormComments::IdleAction(QObject* Sender, int64_t IdleTime) {
  TFormORV::IdleAction(Sender, IdleTime);
  if (FControlManager && isVisible() && FControlManager->GetLastChangedTag() != FShownChangedTag)
    ForceUpdateCommandList();
}

void TFormComments::showEvent(QShowEvent* Event) {
  TFormORV::showEvent(Event);
  ForceUpdateCommandList();
}
