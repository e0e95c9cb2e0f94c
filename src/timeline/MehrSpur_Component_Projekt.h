#pragma once
// The project document (TMehrSpurProjekt) as the timeline's ITimelineProject: store, edit
// password (kept only in its stored form), length, modified flag, macro drops and the
// clipboard. TMehrSpurControl::BindMehrSpurProjekt makes and keeps one; the document must
// outlive the binding.

#include "timeline/MehrSpur_Component_Types.h"

class TMehrSpurProjektTimelineAdapter : public ITimelineProject {
 public:
  TMehrSpurProjektTimelineAdapter(TMehrSpurProjekt* AProjekt, TMehrSpurControl* ATimeline)
      : FProjekt(AProjekt), FTimeline(ATimeline) {}

  TMehrSpurProjekt* Projekt() override { return FProjekt; }
  TCommandListmanager* CommandListManager() override;
  QString EnableEditPassword() override;
  void SetEnableEditPassword(const QString& Value) override;
  int64_t ProjektLength() override;
  void SetFileDirty(bool Value) override;
  // Through the document's LoadMacro; the base track is the timeline's track of that class and
  // address when there is one.
  bool InsertMacroFile(const QString& FileName, int64_t Position, TSpurControlClass SpurClass,
                       int32_t Address) override;
  // The document's list of open projects holds a clipboard.
  bool CanPasteClipboard() override;

 private:
  TMehrSpurProjekt* FProjekt;
  TMehrSpurControl* FTimeline;
};
