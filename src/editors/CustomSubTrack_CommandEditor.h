#pragma once
// The layer shared by the editors of sub-track commands: the "Stretch" box, which stretches a
// command to the next command's start. Its flag follows the "all selected" box of the
// duration and never changes on a command of fixed duration.

#include "timeline/CustomCommand_Editor.h"

#include <atomic>
#include <vector>

class QCheckBox;

// A unit's fill guard: while a form of the unit writes its controls, the unit's change and
// click handlers do nothing.
class TEditorFillGuard {
 public:
  explicit TEditorFillGuard(std::atomic<int32_t>& Counter) : FCounter(Counter) { ++FCounter; }
  ~TEditorFillGuard() { --FCounter; }
  TEditorFillGuard(const TEditorFillGuard&) = delete;
  TEditorFillGuard& operator=(const TEditorFillGuard&) = delete;

 private:
  std::atomic<int32_t>& FCounter;
};

class TForm_CustomSubTrackCommandEditor : public TForm_CustomCommandEditor {
  Q_OBJECT
 public:
  explicit TForm_CustomSubTrackCommandEditor(QWidget* AOwner = nullptr);
  void Alles_Anzeigen(QObject* Sender) override;

  QCheckBox* CheckBox_StretchToNext = nullptr;

  // A new page after the existing ones, with a vertical layout.
  QWidget* AddPage(const char* Name, const QString& Caption);
};

class TCustomSubTrackCommandEditor : public TCustomCommandEditor {
 public:
  TForm_CustomCommandEditor* EditorFormClass(QWidget* AOwner) override;
  void LoadFromCommand() override;
  void SaveToCommand(TCustomCommand* ACommand) override;
  // The stretch flag is not part of a command's stored form, so the undo snapshots cannot
  // bring it back: Cancel restores the flags this edit changed itself.
  void EditFinished(bool Cancelled) override;

 protected:
  TForm_CustomSubTrackCommandEditor* SubTrackForm() const;

 private:
  struct TStretchChange {
    int32_t GUID;
    bool Before;
  };
  std::vector<TStretchChange> FStretchChanges;
};
