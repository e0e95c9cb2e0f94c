#pragma once
// TUndoStep: one edit's undo step taken in a scope. The constructor records the before
// snapshot; the destructor records the after snapshot on every way out (a return or a throw), so
// no step is ever left open. An edit that turned out to do nothing calls Drop(): its before
// snapshot goes and no step is added.

#include <QString>

#include <utility>

class ICommandListManagerOwner;
class TCommandListmanager;

// A single after snapshot, not one half of a step: the last step takes the store's new state
// (commands made without a step of their own, a dialog's later changes). Nothing without a store.
void RecordUndoAfter(TCommandListmanager* Store, const QString& Description);

class TUndoStep {
 public:
  // Owner nullptr: nothing is recorded. SaveAsDeleted: the before snapshot records the selected
  // commands as not existing yet (the step makes them).
  TUndoStep(ICommandListManagerOwner* Owner, QString Description, bool SaveAsDeleted = false);
  // The store's project; a store of nullptr records nothing.
  TUndoStep(TCommandListmanager* Store, QString Description, bool SaveAsDeleted = false);
  ~TUndoStep();
  TUndoStep(const TUndoStep&) = delete;
  TUndoStep& operator=(const TUndoStep&) = delete;

  // The after snapshot's text, where it is not the before's (a count known only at the end).
  void SetAfterDescription(QString Description) { FDescription = std::move(Description); }
  // Records the after snapshot now (before work that is not part of the step); the destructor
  // then does nothing. SaveAsDeleted: the selected commands are recorded as gone (a deletion
  // that follows).
  void Finish(bool SaveAsDeleted = false);
  // The edit did nothing: the before snapshot is dropped, no step is recorded.
  void Drop();

 private:
  ICommandListManagerOwner* FOwner;
  QString FDescription;  // the before's, then the after's
};
