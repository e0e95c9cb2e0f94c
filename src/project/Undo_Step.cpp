/*
 * Brackets an edit with undo snapshots: construction asks the owner for the before one, and
 * Finish, at the latest through the destructor, for the after one, unless Drop has withdrawn the
 * step.
 */
#include "project/Undo_Step.h"

#include "project/CommandList_Manager_Store.h"
#include "project/CommandList_Manager_StoreHooks.h"
#include "project/Undo_Manager.h"

#include <exception>
#include <utility>

void RecordUndoAfter(TCommandListmanager* Store, const QString& Description) {
  if (Store) Store->OwnerServices().Undo_Merken(Description, false, true, false);
}

TUndoStep::TUndoStep(ICommandListManagerOwner* Owner, QString Description, bool SaveAsDeleted)
    : FOwner(Owner), FDescription(std::move(Description)) {
  if (FOwner) FOwner->Undo_Merken(FDescription, true, true, SaveAsDeleted);
}

TUndoStep::TUndoStep(TCommandListmanager* Store, QString Description, bool SaveAsDeleted)
    : TUndoStep(Store ? &Store->OwnerServices() : nullptr, std::move(Description), SaveAsDeleted) {}

TUndoStep::~TUndoStep() {
  try {
    Finish();
  } catch (const std::exception& e) {
    // Unwinding from another throw: a second one would end the program.
    UndoManagerLog(QStringLiteral("Saving redo (") + FDescription + QStringLiteral(") failed: ") +
                   QString::fromUtf8(e.what()));
  }
}

void TUndoStep::Finish(bool SaveAsDeleted) {
  // The owner is cleared before the call, so a later Finish, Drop or destructor does nothing, even
  // when this snapshot throws.
  if (ICommandListManagerOwner* o = std::exchange(FOwner, nullptr))
    o->Undo_Merken(FDescription, false, true, SaveAsDeleted);
}

void TUndoStep::Drop() {
  if (ICommandListManagerOwner* o = std::exchange(FOwner, nullptr)) o->Undo_DropPending();
}
