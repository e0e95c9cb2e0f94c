/*
 * Records edits as pairs of snapshot files in a ring of slots and walks that ring to restore them.
 * A before snapshot goes to a waiting file; the matching after call of Merken moves it into the
 * even slot at FEndungsIndex and writes its own into the odd slot behind it. Undo and Redo move
 * FEndungsIndex and shift steps between FUndoCount and FRedoCount, while the owner's callbacks
 * write and read the project data. NETEdit_Execute keeps a position of its own and replays a
 * server's step files. SetFileNameFirst must supply a base name before Merken records anything.
 */
#include "project/Undo_Manager.h"
#include "platform/HookSlot.h"

#include "core/CachedFile_Manager.h"
#include "core/Datei_Stream.h"
#include "core/Globale_Definitionen_Clock.h"
#include "core/Globale_Definitionen_Log.h"
#include "core/Globale_Definitionen_Setup.h"
#include "core/Globale_Definitionen_Text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTime>

#include <algorithm>
#include <memory>

namespace {

THookSlot<IUndoManagerHooks> CurrentHooks{"UndoManagerHooks"};

// One lock for all undo managers of the process.
std::recursive_mutex& UndoLock() {
  // Recursive, because callbacks run while the lock is held and may call back into a locking
  // method on the same thread.
  static std::recursive_mutex Lock;
  return Lock;
}

// Clears a re-entry guard on every way out.
class TGuard {
 public:
  // Construct it only after testing the flag: it sets the flag without looking at its old value.
  explicit TGuard(bool& Flag) : FFlag(Flag) { FFlag = true; }
  ~TGuard() { FFlag = false; }
  // Not copyable, since the end of a copy would clear the flag while the guarded call still runs.
  TGuard(const TGuard&) = delete;
  TGuard& operator=(const TGuard&) = delete;

 private:
  bool& FFlag;
};

QString ElapsedText(int64_t T0) { return QString::number(GetGlobalMSecClock() - T0) + QStringLiteral(" ms"); }

}  // namespace

void SetUndoManagerHooks(IUndoManagerHooks* Hooks) { CurrentHooks.Set(Hooks); }

void UndoManagerLog(const QString& Text) { LogEntry(Text, true, false, QStringLiteral("ORV Undo manager")); }

TUndo_Manager::TUndo_Manager() { LoadValues(); }

// The history lives no longer than the manager: the setting is saved, then the step files are
// deleted.
TUndo_Manager::~TUndo_Manager() {
  SaveValues();
  Reset();
}

void TUndo_Manager::LoadValues() {
  // A negative answer leaves FMaxUndo at its present value, which is 20 in a new manager.
  const int32_t v = CurrentHooks.Get().GetMaxUndoSetting();
  if (v >= 0) SetMaxUndo(v);
}

void TUndo_Manager::SaveValues() { CurrentHooks.Get().SetMaxUndoSetting(FMaxUndo); }

void TUndo_Manager::SetMaxUndo(int32_t Value) {
  // The upper limit keeps twice the value, the slot count, within 32 bits: 2 * 1073741821 =
  // 2147483642.
  Value = std::clamp(Value, 0, MaxUndoLimit);
  if (Value == FMaxUndo) return;
  // Another ring size gives the slots other places: an old history could not be read back.
  if (FUndoCount > 0 || FRedoCount > 0) {
    UndoManagerLog(QStringLiteral("MaxUndo changed: undo history reset"));
    Reset();
  }
  FMaxUndo = Value;
}

// Two slots per edit, so 20 edits need 40. The count is even, which keeps the before/after parity
// across the wrap, and at least 2, so that a MaxUndo of 0 does not divide by zero in NextSlot and
// PrevSlot.
int32_t TUndo_Manager::SlotCount() const { return std::max(2 * FMaxUndo, 2); }

int32_t TUndo_Manager::NextSlot(int32_t I, int32_t K) const {
  // The sum is formed in 64 bits because slot and distance together can exceed 32 bits. With 40
  // slots, one step on from 39 gives 0.
  return static_cast<int32_t>((int64_t(I) + K) % SlotCount());
}

int32_t TUndo_Manager::PrevSlot(int32_t I, int32_t K) const {
  int64_t r = (int64_t(I) - K) % SlotCount();
  // The remainder of a negative number is negative in C++: one step back from slot 0 of 40 gives
  // -1, which becomes 39.
  if (r < 0) r += SlotCount();
  return static_cast<int32_t>(r);
}

QString TUndo_Manager::StepFileName(int32_t Slot) const {
  // Appended to the whole base name, so projects differing only after a dot keep apart.
  return FFileNameFirst + QString::asprintf(".U%.2d", Slot);
}

QString TUndo_Manager::ChangeToUndoPath(const QString& FileName) {
  QString folder = TempPath;
  if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
  return folder + ExtractFileNameEx(FileName);
}

// Lists the files named by the base, a dot and one extension, which covers the step files and the
// waiting .uCurrent file. Empty while no base name is set.
QStringList TUndo_Manager::HistoryFiles() const {
  QStringList result;
  if (FFileNameFirst.isEmpty()) return result;
  const QFileInfo base(FFileNameFirst);
  const QString prefix = base.fileName() + QLatin1Char('.');
  const QDir dir = base.absoluteDir();
  for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
    if (!name.startsWith(prefix)) continue;
    const QString ext = name.mid(prefix.size());
    // A further dot means that the file belongs to a longer base name: for base "a", "a.U01" is
    // taken and "a.b.U01" is not.
    if (!ext.isEmpty() && !ext.contains(QLatin1Char('.'))) result << dir.filePath(name);
  }
  return result;
}

void TUndo_Manager::Reset() {
  if (!FFileNameFirst.isEmpty()) {
    for (const QString& f : HistoryFiles()) {
      const QString ext = QFileInfo(f).suffix();
      // Matches .U00 and .uCurrent alike; files with the same base and an extension not beginning
      // with U stay. A file that cannot be deleted is logged and does not stop the reset.
      if (ext.startsWith(QLatin1Char('U'), Qt::CaseInsensitive) && !QFile::remove(f))
        UndoManagerLog(QStringLiteral("Reset: cannot delete ") + f);
    }
  }
  FUndoCount = 0;
  FRedoCount = 0;
  FEndungsIndex = 0;
}

void TUndo_Manager::SetFileNameFirst(const QString& Value) {
  if (SameTextCI(Value, FFileNameFirst)) return;
  auto baseOf = [](QString V) {
    const int32_t dot = LastDelimiterPos(QStringLiteral("."), V);
    // The position counts from 1, hence the -1. "plan.abc" gives the base "plan_abc", whose first
    // step file is "plan_abc.U00".
    if (dot > 0) V[dot - 1] = QLatin1Char('_');
    return V;
  };
  const QString newBase = baseOf(Value);
  if (!FFileNameFirst.isEmpty() && !Value.isEmpty() && (FUndoCount > 0 || FRedoCount > 0)) {
    const QString oldFile = QFileInfo(FFileNameFirst).fileName();
    for (const QString& f : HistoryFiles()) {
      // Keeps what follows the old base name: with the old base "a_x", "a_x.U03" becomes the new
      // base plus ".U03", so slot numbers and counts stay valid after the move.
      const QString dest = newBase + QFileInfo(f).fileName().mid(oldFile.size());
      if ((QFile::exists(dest) && !QFile::remove(dest)) || !QFile::rename(f, dest)) {
        UndoManagerLog(QStringLiteral("Moving undo history to ") + dest + QStringLiteral(" failed: reset"));
        Reset();
        return;
      }
    }
  }
  FFileNameFirst = newBase;
  FNETEdit_FileNameFirst = newBase;
  FCurrentMerkenBeforeFileName = newBase + QStringLiteral(".uCurrent");
}

// Takes one snapshot. A before call writes the waiting file and leaves slots and counts alone; an
// after call completes the pair. An after call with no before pending overwrites the latest after
// slot and adds no step.
void TUndo_Manager::Merken(const QString& Infos, bool IsBeforeAction, bool SetDirty, bool SaveAsDeleted) {
  const int64_t t0 = GetGlobalMSecClock();
  // The recursion flag also keeps edits made by the restore callbacks during Undo or Redo from
  // being recorded as new steps.
  if (!FEnabled || FMaxUndo <= 0 || FUndoRedo_Rekursion || FFileNameFirst.isEmpty()) return;
  TGuard guard(FUndoRedo_Rekursion);
  QString prefix;
  if (IsBeforeAction) {
    const int32_t tag = CurrentHooks.Get().ActiveCommandStoreChangedTag();
    // A repeated before call with the same text and an unchanged command store would save the same
    // state again, so the waiting snapshot is kept.
    if (IsBeforeActionOld && tag == IsBeforeAction_CommandListManagerChangedTag && SameTextCI(Infos, FLast_Infos))
      return;
    IsBeforeAction_CommandListManagerChangedTag = tag;
    prefix = QStringLiteral("Saving undo (") + Infos + QStringLiteral("): ");
  } else {
    prefix = QStringLiteral("Saving redo (") + Infos + QStringLiteral("): ");
  }

  CurrentHooks.Get().RememberMousePos();
  bool completed = false;
  if (IsBeforeAction) {
    AFileName = FCurrentMerkenBeforeFileName;
    FLast_Descr = QStringLiteral("Undo[") + QString::number(FEndungsIndex) + QStringLiteral("]: ") + Infos + " ";
  } else if (!IsBeforeActionOld) {
    // FEndungsIndex is the next slot to fill, so the latest after snapshot lies one behind it.
    AFileName = StepFileName(PrevSlot(FEndungsIndex, 1));
    FLast_Descr = QStringLiteral("Redo[") + QString::number(FEndungsIndex) + QStringLiteral("]: ") + Infos + " ";
  } else {
    if (!QFile::exists(FCurrentMerkenBeforeFileName)) {
      UndoManagerLog(prefix + QStringLiteral("ERROR, SaveFile does not exists(") + FCurrentMerkenBeforeFileName +
                     QStringLiteral(")..."));
      return;
    }
    // Completes the pair. Starting at index 0, the waiting file becomes .U00, the after snapshot
    // is written to .U01, the index ends at 2 and the undo count grows by 2.
    const QString f = StepFileName(FEndungsIndex);
    FEndungsIndex = NextSlot(FEndungsIndex, 1);
    // QFile::rename does not replace an existing file, so the slot's content from an earlier round
    // or an undone step has to go first.
    QFile::remove(f);
    if (!QFile::rename(FCurrentMerkenBeforeFileName, f)) {
      UndoManagerLog(prefix + QStringLiteral("ERROR in MoveFile()..."));
      QFile::remove(FCurrentMerkenBeforeFileName);
      return;
    }
    AFileName = StepFileName(FEndungsIndex);
    FLast_Descr = QStringLiteral("Redo[") + QString::number(FEndungsIndex) + QStringLiteral("]: ") + Infos + " ";
    ++FNETEdit_NrEditings;
    FEndungsIndex = NextSlot(FEndungsIndex, 1);
    // In a full ring the new pair has overwritten the oldest one, so the count stays. With 40
    // slots this begins at the 21st edit.
    if (FUndoCount < SlotCount()) {
      FUndoCount += 2;
    } else {
      FMaxUndoReached = true;
    }
    // A new edit ends the redo branch. The files of undone steps stay on disk until their slots
    // are written again.
    FRedoCount = 0;
    FPopupMenu_BaseStepRestrictor_Redo = 0;
    completed = true;
  }

  {
    // The block ends the stream's life before the cached file infos are updated below. The layout
    // is the before flag, the step text, then the data of OnSaveIt; OpenStep and RestoreStep read
    // it back in this order.
    TQMTFileStream datei(AFileName, fmCreate);
    FLast_Infos = Infos;
    if (datei.IsOpen()) {
      datei.WriteBoolean(IsBeforeAction);
      FStepInfos = QStringLiteral("(") + QTime::currentTime().toString(QStringLiteral("hh:mm:ss")) +
                   QStringLiteral(")  ") + FLast_Descr;
      datei.WriteString(FStepInfos);
      UndoManagerLog(QStringLiteral("Saving step[") + FStepInfos + QStringLiteral("]..."));
      // A before snapshot passes false for SetDirty whatever the caller asked, as nothing has been
      // edited yet.
      if (OnSaveIt) OnSaveIt(this, &datei, SetDirty && !IsBeforeAction, SaveAsDeleted, FLast_Descr);
      UndoManagerLog(QStringLiteral("Saving step[") + FStepInfos + QStringLiteral("]...OK"));
      FChangedTag.fetch_add(1);
    }
  }
  if (CachedFileInfosManager)
    if (TCachedFileInfos* info = CachedFileInfosManager->GetFileInfos(AFileName, true)) info->Update(true);
  if (OnAction) OnAction(this);
  if (IsBeforeAction) CurrentHooks.Get().RestoreMousePosIfDragging();
  // Tells the next call whether a before snapshot is waiting, and so whether an after call
  // completes a pair.
  IsBeforeActionOld = IsBeforeAction;
  if (completed && CurrentHooks.Get().IsServerEdition()) {
    // The slot of the after snapshot just written, which is the file that the receivers of the
    // notice need.
    FNETEdit_CurrentEndingIndex = PrevSlot(FEndungsIndex, 1);
    CurrentHooks.Get().Undo_Execute(FUndoCount, FNETEdit_CurrentEndingIndex, FNETEdit_NrEditings, true);
  }
  UndoManagerLog(prefix + QStringLiteral("OK (in ") + ElapsedText(t0) + QStringLiteral(")"));
}

void TUndo_Manager::DropPendingBefore() {
  // Does nothing without a pending before snapshot, or while a snapshot, undo or redo is running.
  if (!IsBeforeActionOld || FUndoRedo_Rekursion) return;
  IsBeforeActionOld = false;
  QFile::remove(FCurrentMerkenBeforeFileName);
  UndoManagerLog(QStringLiteral("Dropping undo (") + FLast_Infos + QStringLiteral("): nothing was done"));
}

// The caller owns the returned stream, which stands behind the before flag, ready for the step
// text. IsBefore is false whenever nullptr is returned.
TQMTFileStream* TUndo_Manager::OpenStep(const QString& FileName, bool& IsBefore) {
  IsBefore = false;
  if (!QFile::exists(FileName)) {
    UndoManagerLog(QStringLiteral("Step file missing: ") + FileName);
    return nullptr;
  }
  auto* s = new TQMTFileStream(FileName, fmOpenRead);
  if (!s->IsOpen()) {
    delete s;
    return nullptr;
  }
  IsBefore = s->ReadBoolean();
  return s;
}

// Expects a stream from OpenStep: the step text must be read before OnRestoreIt gets the stream,
// which then stands at the data.
void TUndo_Manager::RestoreStep(TQMTFileStream* Datei, const QString& Caption) {
  FStepInfos = Datei->ReadString();
  UndoManagerLog(QStringLiteral("Restoring step[") + Caption + QStringLiteral("]..."));
  if (OnRestoreIt) OnRestoreIt(this, Datei, Caption + QStringLiteral(" [") + FStepInfos + QStringLiteral("] "));
  UndoManagerLog(QStringLiteral("Restoring step[") + Caption + QStringLiteral("]...OK"));
  FChangedTag.fetch_add(1);
}

// Goes back by slots, not edits. Each file on the way is restored in turn, and the result is true
// when at least one was. With DoUndo false only index and counts move; no callback runs and the
// result is false.
bool TUndo_Manager::Undo(int32_t Steps, bool DoUndo) {
  const int64_t t0 = GetGlobalMSecClock();
  std::scoped_lock lock(UndoLock());
  // Steps below the restrictor are out of reach: with a count of 6 and a restrictor of 4, at most
  // 2 slots can be undone.
  if (FUndoRedo_Rekursion || Steps <= 0 || FUndoCount - FPopupMenu_BaseStepRestrictor_Undo < Steps ||
      FEndungsIndex < 0)
    return false;
  TGuard guard(FUndoRedo_Rekursion);
  bool result = false;
  if (DoUndo) {
    UndoManagerLog(QStringLiteral("Undo %1 step(s)...").arg(Steps));
    CurrentHooks.Get().PushWaitCursor();
    if (OnRestoreItBegin) OnRestoreItBegin(this);
  }
  for (int32_t i = 0; i < Steps; ++i) {
    // The index names the next free slot, so it moves back before the file is read. Index and
    // counts move even if the file is missing.
    FEndungsIndex = PrevSlot(FEndungsIndex, 1);
    ++FRedoCount;
    --FUndoCount;
    bool isBefore = false;
    if (DoUndo) {
      std::unique_ptr<TQMTFileStream> f(OpenStep(StepFileName(FEndungsIndex), isBefore));
      if (f) {
        RestoreStep(f.get(), QStringLiteral("Undo (step %1): ").arg(FEndungsIndex));
        result = true;
      }
    }
    // A single undo that meets an after snapshot goes on to the before one, so that the whole edit
    // is undone. From index 2 it restores .U01, then .U00, and ends at index 0.
    if (i == 0 && !isBefore && Steps == 1 && FUndoCount > 0) Steps = 2;
  }
  if (DoUndo) {
    if (OnRestoreItEnd) OnRestoreItEnd(this);
    if (OnAction) OnAction(this);
    CurrentHooks.Get().PopWaitCursor();
    if (CurrentHooks.Get().IsServerEdition()) {
      FNETEdit_CurrentEndingIndex = FEndungsIndex;
      CurrentHooks.Get().Undo_Execute(FUndoCount, FEndungsIndex, FNETEdit_NrEditings, false);
    }
    if (EvRestoreItEnd_ForEditDialog) EvRestoreItEnd_ForEditDialog(this);
    UndoManagerLog(QStringLiteral("Undo %1 step(s)...OK (in ").arg(Steps) + ElapsedText(t0) + QStringLiteral(")"));
  }
  return result;
}

bool TUndo_Manager::Redo(int32_t Steps) {
  const int64_t t0 = GetGlobalMSecClock();
  std::scoped_lock lock(UndoLock());
  if (FUndoRedo_Rekursion || FRedoCount <= 0 || Steps <= 0 || FRedoCount < Steps || FEndungsIndex < 0)
    return false;
  TGuard guard(FUndoRedo_Rekursion);
  bool result = false;
  UndoManagerLog(QStringLiteral("Redo %1 step(s)...").arg(Steps));
  CurrentHooks.Get().PushWaitCursor();
  if (OnRestoreItBegin) OnRestoreItBegin(this);
  // Mirror of Undo: the index already names the next slot to redo, so the file name is taken
  // before the index moves on.
  for (int32_t i = 0; i < Steps; ++i) {
    --FRedoCount;
    ++FUndoCount;
    const QString f = StepFileName(FEndungsIndex);
    FEndungsIndex = NextSlot(FEndungsIndex, 1);
    bool isBefore = false;
    std::unique_ptr<TQMTFileStream> s(OpenStep(f, isBefore));
    if (s) {
      RestoreStep(s.get(), QStringLiteral("Redo (step %1): ").arg(FEndungsIndex));
      result = true;
    }
    // A single redo that meets a before snapshot also takes the after one: from index 0 it
    // restores .U00, then .U01, and ends at index 2.
    if (i == 0 && isBefore && Steps == 1 && FRedoCount > 0) Steps = 2;
  }
  if (OnRestoreItEnd) OnRestoreItEnd(this);
  if (OnAction) OnAction(this);
  if (EvRestoreItEnd_ForEditDialog) EvRestoreItEnd_ForEditDialog(this);
  CurrentHooks.Get().PopWaitCursor();
  if (CurrentHooks.Get().IsServerEdition()) {
    // After a redo the last slot replayed lies one behind the index; after an undo it is the index
    // itself.
    FNETEdit_CurrentEndingIndex = PrevSlot(FEndungsIndex, 1);
    CurrentHooks.Get().Undo_Execute(FUndoCount, FNETEdit_CurrentEndingIndex, FNETEdit_NrEditings, false);
  }
  UndoManagerLog(QStringLiteral("Redo %1 step(s)...OK (in ").arg(Steps) + ElapsedText(t0) + QStringLiteral(")"));
  return result;
}

bool TUndo_Manager::CanUndo(bool ForEditDialog) const {
  // One edit takes two slots, so a whole pair must be left.
  return ForEditDialog ? FUndoCount - FPopupMenu_BaseStepRestrictor_Undo > 1 : FUndoCount > 1;
}

bool TUndo_Manager::CanRedo(bool ForEditDialog) const {
  return ForEditDialog ? FRedoCount - FPopupMenu_BaseStepRestrictor_Redo > 0 : FRedoCount > 0;
}

void TUndo_Manager::PopupMenus_BaseStepRestrictor_Restrict(TNotifyEvent aUndoRedoNotifyEvent) {
  // The first restriction holds until PopupMenus_BaseStepRestrictor_Reset; calls in between change
  // neither the limits nor the callback.
  if (FPopupMenu_BaseStepRestrictor_Undo != 0 || FPopupMenu_BaseStepRestrictor_Redo != 0 ||
      EvRestoreItEnd_ForEditDialog)
    return;
  FPopupMenu_BaseStepRestrictor_Undo = FUndoCount;
  FPopupMenu_BaseStepRestrictor_Redo = FRedoCount;
  EvRestoreItEnd_ForEditDialog = std::move(aUndoRedoNotifyEvent);
  FChangedTag.fetch_add(1);
}

void TUndo_Manager::PopupMenus_BaseStepRestrictor_Reset() {
  FPopupMenu_BaseStepRestrictor_Undo = 0;
  FPopupMenu_BaseStepRestrictor_Redo = 0;
  EvRestoreItEnd_ForEditDialog = nullptr;
  FChangedTag.fetch_add(1);
}

bool TUndo_Manager::Undo_ToBaseStepRestrictor() {
  // Undoes all that was recorded since the restriction: a count of 6 with a restrictor of 4 gives
  // 2 slots. With nothing recorded since, Steps is 0 and Undo returns false.
  return Undo(FUndoCount - FPopupMenu_BaseStepRestrictor_Undo, true);
}

QString IUndoManagerHooks::SearchFile(const QString& FileName) {
  return QFile::exists(FileName) ? FileName : QString();
}

// DestIndex is the undo count to reach and DestEndungsIndex the slot where the walk ends. The
// local slot is first placed so that walking the difference in counts arrives there.
void TUndo_Manager::NETEdit_Execute(int32_t DestIndex, int32_t DestEndungsIndex, bool IsReset) {
  std::scoped_lock lock(UndoLock());
  if (FNETEdit_Execute_Rekursion || FNETEdit_FileNameFirst.isEmpty()) return;
  TGuard guard(FNETEdit_Execute_Rekursion);
  const int32_t d = DestIndex - FNETEdit_CurrentStepNr;
  if (d < 0) {
    // Going back from step 4 to 2 with end slot 2 starts at slot 4, passes slot 3 and restores
    // slot 2.
    FNETEdit_CurrentIndexLocal = NextSlot(DestEndungsIndex, -d);
  } else if (d > 0) {
    // Going from step 2 to 4 with end slot 3 starts at slot 1, passes slot 2 and restores slot 3.
    FNETEdit_CurrentIndexLocal = PrevSlot(DestEndungsIndex, d);
  } else if (FNETEdit_CurrentStepNr > 0) {
    // An equal count can still mean new content, as the count of a full ring no longer grows. One
    // step back makes the forward loop below run once, on the end slot.
    FNETEdit_CurrentIndexLocal = PrevSlot(DestEndungsIndex, 1);
    --FNETEdit_CurrentStepNr;  // the current step is replayed again
  }
  if (DestIndex == FNETEdit_CurrentStepNr) return;
  const QString what = IsReset ? QStringLiteral("ORV-NET editing: Reset...")
                               : QStringLiteral("NET-Edit: executing server edit steps (%1, %2)...")
                                     .arg(DestIndex)
                                     .arg(DestEndungsIndex);
  UndoManagerLog(what);
  CurrentHooks.Get().PushWaitCursor();
  if (OnRestoreItBegin) OnRestoreItBegin(this);
  auto stepFile = [this](int32_t Slot) { return FNETEdit_FileNameFirst + QString::asprintf(".U%.2d", Slot); };
  while (FNETEdit_CurrentStepNr < DestIndex) {
    FNETEdit_CurrentIndexLocal = NextSlot(FNETEdit_CurrentIndexLocal, 1);
    // Going forward needs the state after each edit, which lies in the odd slots; the loop going
    // back takes the even ones.
    if (FNETEdit_CurrentIndexLocal % 2 == 1) {
      QString f = stepFile(FNETEdit_CurrentIndexLocal);
      bool downloaded = false;
      if (FNETEditDownloadLastFile) {
        // The call may replace f by the name of the local copy. The flag is cleared after one try,
        // successful or not, so later steps of this walk use the file search.
        downloaded = CurrentHooks.Get().ReceiveFileFromServer(f, 10000);
        FNETEditDownloadLastFile = false;
      }
      if (!downloaded) f = CurrentHooks.Get().SearchFile(f);
      if (f.isEmpty()) {
        UndoManagerLog(QStringLiteral("ORV-NET editing Execute: File not found: ") + stepFile(FNETEdit_CurrentIndexLocal));
      } else {
        bool isBefore = false;
        std::unique_ptr<TQMTFileStream> s(OpenStep(f, isBefore));
        // Slot parity and the stored flag must agree, unless a reset takes the file as it is.
        if (s && (!isBefore || IsReset))
          RestoreStep(s.get(), QStringLiteral("ORV-NET editing: Execute step %1 (to %2) ")
                                   .arg(FNETEdit_CurrentStepNr / 2)
                                   .arg(DestIndex / 2));
      }
    }
    // Counts missing files too; otherwise the loop would not end.
    ++FNETEdit_CurrentStepNr;
  }
  while (DestIndex < FNETEdit_CurrentStepNr) {
    FNETEdit_CurrentIndexLocal = PrevSlot(FNETEdit_CurrentIndexLocal, 1);
    if (FNETEdit_CurrentIndexLocal % 2 == 0) {
      const QString wanted = stepFile(FNETEdit_CurrentIndexLocal);
      const QString f = CurrentHooks.Get().SearchFile(wanted);
      bool isBefore = false;
      std::unique_ptr<TQMTFileStream> s;
      if (f.isEmpty()) {
        UndoManagerLog(QStringLiteral("ORV-NET editing (Undo): File not found: ") + wanted);
      } else if (s.reset(OpenStep(f, isBefore)); !s) {
        UndoManagerLog(QStringLiteral("ORV-NET editing (Undo): File open error: ") + wanted);
      } else if (isBefore || IsReset) {
        RestoreStep(s.get(), QStringLiteral("ORV-NET editing: Undo step %1 (to %2) ")
                                 .arg(FNETEdit_CurrentStepNr / 2)
                                 .arg(DestIndex / 2));
      }
    }
    --FNETEdit_CurrentStepNr;
  }
  if (OnRestoreItEnd) OnRestoreItEnd(this);
  if (OnAction) OnAction(this);
  UndoManagerLog(what + QStringLiteral("OK"));
  CurrentHooks.Get().PopWaitCursor();
}

std::vector<TUndo_Manager::TStepMenuItem> TUndo_Manager::UndoMenuItems() {
  std::scoped_lock lock(UndoLock());
  std::vector<TStepMenuItem> items;
  // Reads only the flag and text of each step file. The before slot of each edit gives the entry:
  // from index 2, i = 1 meets the after slot 1 and is passed over, i = 2 meets slot 0 and is
  // listed as "1 Undo: " with Tag 2.
  for (int32_t i = 1; i <= FUndoCount - FPopupMenu_BaseStepRestrictor_Undo; ++i) {
    bool isBefore = false;
    std::unique_ptr<TQMTFileStream> s(OpenStep(StepFileName(PrevSlot(FEndungsIndex, i)), isBefore));
    if (s && isBefore) items.push_back({QString::number(i / 2) + QStringLiteral(" Undo: ") + s->ReadString(), i});
  }
  return items;
}

std::vector<TUndo_Manager::TStepMenuItem> TUndo_Manager::RedoMenuItems() {
  std::scoped_lock lock(UndoLock());
  std::vector<TStepMenuItem> items;
  for (int32_t i = 1; i <= FRedoCount - FPopupMenu_BaseStepRestrictor_Redo; ++i) {
    bool isBefore = true;
    // The first slot to redo is the index itself, hence i - 1. The after slot gives the entry, so
    // that Redo(Tag) ends behind a complete pair.
    std::unique_ptr<TQMTFileStream> s(OpenStep(StepFileName(NextSlot(FEndungsIndex, i - 1)), isBefore));
    if (s && !isBefore) items.push_back({QString::number(i / 2) + QStringLiteral(" Redo: ") + s->ReadString(), i});
  }
  return items;
}
