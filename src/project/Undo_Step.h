#pragma once
// TUndoStep: one edit's undo step taken in a scope. The constructor records the before
// snapshot; the destructor records the after snapshot on every way out (a return or a throw), so
// no step is ever left open. An edit that turned out to do nothing calls Drop(): its before
// snapshot goes and no step is added.

#include <QString>

class ICommandListManagerOwner;
class TCommandListmanager;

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

  // Records the after snapshot now (before work that is not part of the step); the destructor
  // then does nothing.
  void Finish();
  // The edit did nothing: the before snapshot is dropped, no step is recorded.
  void Drop();

 private:
  ICommandListManagerOwner* FOwner;
  QString FDescription;
};
