// Files dropped on an object track: pictures, media, 3D models and texts become objects or the
// content of the object under the mouse; pictures on the modifier row become modifier images.

#include "visual_tracks/LumaVISO_SpurControls.h"

#include "core/Globale_Definitionen_FileTypes.h"
#include "core/Globale_Definitionen_System.h"
#include "core/Globale_Definitionen_Threads.h"
#include "media_types/QMT_StreamingMEDIA_BaseClasses_DataObject.h"
#include "platform/Win32_Types.h"
#include "playback/GlobalMedia_Manager.h"
#include "playback/GlobalMedia_Manager_Interfaces.h"
#include "project/CommandList_Manager_Hooks.h"
#include "project/CommandList_Manager_List.h"
#include "project/CommandList_Manager_Store.h"
#include "project/CommandList_Manager_StoreAccess.h"
#include "project/Undo_Step.h"
#include "timeline/MehrSpur_Component.h"
#include "ui/ORVDialogMessage.h"
#include "ui/Progress_Dlg.h"
#include "visual_tracks/LumaVISO_LoadObjectCommand.h"
#include "visual_tracks/LumaVISO_ModifierLoadObjectCommand.h"

#include <QCursor>
#include <QFileInfo>
#include <QMenu>
#include <QMimeData>
#include <QUrl>

#include <algorithm>
#include <exception>
#include <optional>

namespace {

// Positions and lengths on the track count 100 ns units, as TimeText shows, while the project
// settings give milliseconds. With a fade time of 500 and a show time of 3000, (2 * 500 + 3000) *
// kMS is 40,000,000, that is 4 seconds.
constexpr int64_t kMS = 10'000;

// The four kinds match the branches of AssignFileToLoadObject. A kind added here alone would still
// get an object on a drop, but that object would stay without content, since DragDropHandler does
// not look at the result of the assignment.
bool IsObjectContentFile(const QString& F) {
  return IsImageFile(F) || IsStreamingMediaFile(F) || Is3DModelFile(F) || IsTextFile(F);
}

}  // namespace

// Keeps the order of the URLs, which later decides the order of the objects in time. Null data or
// data without URLs gives an empty list, and the callers take that as nothing to drop.
// DragOverEvent runs again and again while the mouse moves, so it passes false and leaves the
// logging to the drop.
QStringList TLumaVISOObjectSpurControl::DroppedFiles(const QMimeData* Source, bool LogRefused) const {
  QStringList files;
  if (!Source || !Source->hasUrls()) return files;
  for (const QUrl& u : Source->urls()) {
    // User name and password are cut from a refused URL before it is written to the log.
    if (u.isLocalFile())
      files << u.toLocalFile();
    else if (LogRefused)
      // Only files of this machine reach the commands' file setters.
      LogVisualTrackMessage(QStringLiteral("TLumaVISOObjectSpurControl(Address[") + QString::number(FAddress) +
                            QStringLiteral("]): dropped URL refused, not a local file: ") +
                            u.toString(QUrl::RemoveUserInfo));
  }
  return files;
}

// Judges the whole drag by its first file. The base class gets the event when editing is locked or
// that file is of no use here.
bool TLumaVISOObjectSpurControl::DragOverEvent(QObject* Sender, const QMimeData* Source, int32_t X, int32_t Y) {
  try {
    if (FMSControl && !FMSControl->EditingLocked()) {
      const QStringList files = DroppedFiles(Source, false);
      if (!files.isEmpty()) {
        const QString& f = files.front();
        // A picture counts as modifier image only inside the modifier row. Other content, such as
        // a film held over that row, is previewed as an object.
        const bool modifier = InModifierRow(Y) && IsImageFile(f);
        if (modifier || IsObjectContentFile(f)) {
          if (TCommandListmanager* store = Store()) {
            // The preview creates, moves and deletes commands, so it needs the store's lock.
            // Without the lock this mouse move changes nothing, yet the drag is still accepted and
            // the next move tries again.
            TStoreAccess access(store, true);
            if (access.Held()) PreviewDrop(f, X, Y, modifier);
          }
          FMSControl->Invalidate_Tracks();
          return true;
        }
      }
    }
    return TLumaVISOCustomSpurControl::DragOverEvent(Sender, Source, X, Y);
  } catch (const std::exception& e) {
    LogVisualTrackMessage(QStringLiteral("TLumaVISOObjectSpurControl(Address[") + QString::number(FAddress) +
                          QStringLiteral("]).DragOverEvent exception: ") + QString::fromUtf8(e.what()));
  }
  return false;
}

// Gives the preview command while it is alive. The control may still hold the pointer of a command
// already marked as deleted, and that one is reported as null so that nobody moves or fills it.
TCustomCommand* TLumaVISOObjectSpurControl::DragInsertCommand() const {
  TCustomCommand* c = FMSControl ? FMSControl->DragDrop_Insert_Command() : nullptr;
  return c && !c->CommandDeleted() ? c : nullptr;
}

void TLumaVISOObjectSpurControl::DiscardDragInsertCommand() {
  // Read directly and not through DragInsertCommand, because the pointer to an already deleted
  // preview has to be cleared as well.
  TCustomCommand* c = FMSControl ? FMSControl->DragDrop_Insert_Command() : nullptr;
  if (!c) return;
  if (!c->CommandDeleted()) {
    // The in-progress list is emptied before the command is deleted, so it does not keep an entry
    // for a deleted command.
    if (TCommandListmanager* store = Store()) store->ClearCommandsInProgress(nullptr);
    c->DeleteCommand();
  }
  // Forgotten before the lists are rebuilt, which frees the deleted command.
  FMSControl->SetDragDrop_Insert_Command(nullptr);
}

// Undoes the preview when the mouse leaves with the files. Without a preview, a store or the lock
// it returns early and touches neither the flags nor the hint.
void TLumaVISOObjectSpurControl::DragLeaveEvent() {
  try {
    if (!FMSControl || !FMSControl->DragDrop_Insert_Command()) return;
    TCommandListmanager* store = Store();
    if (!store) return;
    TStoreAccess access(store, true);
    if (!access.Held()) return;
    store->SetDragDropDropping(false);
    store->SetDragDropProcessing(false);
    store->ClearCommandsInProgress(nullptr);
    DiscardDragInsertCommand();
    FHint.clear();
    FMSControl->Invalidate_Tracks();
  } catch (const std::exception& e) {
    LogVisualTrackMessage(QStringLiteral("TLumaVISOObjectSpurControl(Address[") + QString::number(FAddress) +
                          QStringLiteral("]).DragOverEvent exception: ") + QString::fromUtf8(e.what()));
  }
}

// Turns a mouse column into a start position that is never negative. C is the command being moved,
// or null as long as no preview exists.
int64_t TLumaVISOObjectSpurControl::DropInsertPosition(TCustomCommand* C, int32_t X) {
  const int64_t under = std::max<int64_t>(0, PixelToPosition(X));
  // Grid mode wins over snapping to other commands. With the grid on but no media manager the code
  // goes on to SnapPos below.
  if (MainWindowHook().Action_Modes_Grid_ON())
    if (TGlobalMediaManager* gmm = GlobalMediaManager.load()) return std::max<int64_t>(0, gmm->GridPosition(under));
  TCommandListmanager* store = Store();
  if (!store) return under;
  return std::max<int64_t>(0, store->SnapPos(C, under, FLastDragPosition, static_cast<float>(SamplesPerPixel()), true,
                                             true, 20));
}

// Shows what a drop at this place would do, either by marking an existing command as target or by
// moving a preview command along. The caller must hold the store's lock and have checked
// FMSControl and the store, as neither is tested here. DragDropHandler later fills the same
// preview command.
void TLumaVISOObjectSpurControl::PreviewDrop(const QString& File, int32_t X, int32_t Y, bool Modifier) {
  TCommandListmanager* store = Store();
  const TCustomCommandClass cls = Modifier ? TLumaVISOModifierLoadObjectCommand::StaticClass()
                                           : TLumaVISOObjectLoadObjectCommand::StaticClass();
  TCustomCommand* insert = DragInsertCommand();
  TCustomCommand* target = LoadObjectCommandAt(X, Modifier);
  if (target && target != insert) {
    // An existing command becomes the target; the preview goes.
    DiscardDragInsertCommand();
    // The marking and selecting is done on entering the target. Further mouse moves over the same
    // command find it in progress and just refresh the hint.
    if (!store->IsCommandInProgress(target)) {
      store->SetActualCommand(nullptr);
      store->ClearCommandsInProgress(target);
      store->AddCommandInProgress(target, Modifier ? cipaMoveCommand : cipaIsDropTarget, false);
      store->UnSelectAll();
      store->Select(target);
    }
    // A modifier target is no object command, so the cast gives null and the hint speaks of its
    // image. For an object the hint depends on whether the mouse is over its drop rectangle, the
    // same test that makes DragDropHandler ask for a slot.
    auto* obj = dynamic_cast<TLumaVISOObjectLoadObjectCommand*>(target);
    if (obj && IsOverDropTarget(obj, X, Y))
      FHint = QStringLiteral("Change mask of ") + obj->ClassType()->CommandName() + QStringLiteral(" ") +
              QString::number(obj->CommandList_Index());
    else
      FHint = QStringLiteral("Change image of ") + target->ClassType()->CommandName() + QStringLiteral("[") +
              QString::number(target->CommandList_Index()) + QStringLiteral("]");
    return;
  }
  // Moving between the modifier row and the rest of the track changes the class that is needed. A
  // command cannot change its class, so the old preview is dropped and a new one is made below.
  if (insert && insert->ClassType() != cls) {
    DiscardDragInsertCommand();
    insert = nullptr;
  }
  const int64_t position = DropInsertPosition(insert, X);
  if (!insert) {
    store->UnSelectAll();
    insert = CreateSubtrackCommand(cls, FAddress, position, false, false, false, 0, true);
    if (!insert) return;
    const TProjectSettings s = ProjectSettings ? ProjectSettings() : TProjectSettings();
    // The preview gets the length of a picture, whatever the file is. AssignFileToLoadObject sets
    // the final length at the drop.
    insert->Setze_Dauer((2 * int64_t(s.ACC_ImageFadeTime) + s.ACC_ImageShowTime) * kMS);
    store->ClearCommandsInProgress(insert);
    store->AddCommandInProgress(insert, cipaMoveCommand, false);
    FMSControl->SetDragDrop_Insert_Command(insert);
  }
  // The tracks share one preview through FMSControl. When the mouse comes from another track, the
  // existing command is moved to this address before it is placed among the neighbours here.
  if (insert->Address() != FAddress) insert->Setze_Address(FAddress);
  PlaceNewObject(insert, position);
  // Keeps the wanted position and not the one PlaceNewObject may have shifted the command to. The
  // next mouse move hands it to SnapPos as the previous position.
  FLastDragPosition = position;
  FHint = Modifier ? QStringLiteral("Create ") + cls->CommandName() + QStringLiteral(" at ") + TimeText(position)
                   : QStringLiteral("Create ") + cls->CommandName() + QStringLiteral(" with image: ") + File +
                         QStringLiteral("\r\n at ") + TimeText(position);
}

// An exception leaves accepted false, so the base class is offered the drop just as if no file had
// been usable.
bool TLumaVISOObjectSpurControl::DragDropEvent(QObject* Sender, const QMimeData* Source, int32_t X, int32_t Y) {
  bool accepted = false;
  try {
    accepted = DragDropHandler(DroppedFiles(Source, true), X, Y);
  } catch (const std::exception& e) {
    LogVisualTrackMessage(QStringLiteral("TLumaVISOObjectSpurControl(Address[") + QString::number(FAddress) +
                          QStringLiteral("]).DragDropEvent exception: ") + QString::fromUtf8(e.what()));
  }
  return accepted || TLumaVISOCustomSpurControl::DragDropEvent(Sender, Source, X, Y);
}

// Converts 100 ns units to seconds with three decimals: 25,000,000 gives "2.500 s".
QString TLumaVISOObjectSpurControl::TimeText(int64_t Position) const {
  return QString::number(static_cast<double>(Position) / 10'000'000.0, 'f', 3) + QStringLiteral(" s");
}

// A negative top means the row has no place in the current layout, and then nothing is inside it.
// The row's first pixel line and its bottom line do not count as inside.
bool TLumaVISOObjectSpurControl::InModifierRow(int32_t Y) const {
  const int32_t row = FSubTrackSettings.RowOfClass(TLumaVISOModifierLoadObjectCommand::StaticClass());
  const int32_t top = FSubTrackSettings.GetSubTrackY(row);
  return top >= 0 && Y > top && Y < FSubTrackSettings.GetSubTrackBottom(row);
}

// Searches by column alone: the height is taken from the row of the wanted class, one pixel below
// its top. An object is therefore found from whichever row the mouse is over, and the caller
// decides by Modifier which class is meant.
TCustomCommand* TLumaVISOObjectSpurControl::LoadObjectCommandAt(int32_t X, bool Modifier) {
  TCustomCommandClass cls = Modifier ? TLumaVISOModifierLoadObjectCommand::StaticClass()
                                     : TLumaVISOObjectLoadObjectCommand::StaticClass();
  const int32_t top = FSubTrackSettings.GetSubTrackY(FSubTrackSettings.RowOfClass(cls));
  if (top < 0) return nullptr;
  TCommandList* list = GetTrackCommandList(cls, FAddress, false);
  TCustomCommand* found = FindCommandAtPos(list, QPoint(X, top + 1), 1);
  TCustomCommand* insert = FMSControl ? FMSControl->DragDrop_Insert_Command() : nullptr;
  if (!found || found != insert) return found;
  // The preview follows the mouse, so it is always under it: look past it.
  const int64_t pos = PixelToPosition(X);
  // One pixel plus one unit of tolerance on both sides, so very short commands can still be hit.
  // At 100,000 units per pixel and a mouse position of 5,000,000, a command starting at 5,100,001
  // still matches.
  const int64_t tol = static_cast<int64_t>(SamplesPerPixel()) + 1;
  // The first match in list order wins. Deleted commands are stepped over because they can stay in
  // the list until it is rebuilt.
  for (int32_t i = 0; i < list->CommandCount(); ++i) {
    TCustomCommand* c = list->GetCommand(i);
    if (c && c != insert && !c->CommandDeleted() && c->MinPosition() <= pos + tol && c->MaxPosition() >= pos - tol)
      return c;
  }
  return nullptr;
}

// Left and top edge belong to the rectangle, right and bottom edge do not. A rectangle without
// width means there is no drop target, and the result is false.
bool TLumaVISOObjectSpurControl::IsOverDropTarget(TLumaVISOObjectLoadObjectCommand* C, int32_t X, int32_t Y) {
  const TRect r = C->Rect_DropTarget(this);
  return r.Right > r.Left && X >= r.Left && X < r.Right && Y >= r.Top && Y < r.Bottom;
}

// The order of the entries is a contract: entry i gets the tag i + 1, and AssignFileToSlot decodes
// that number. "Replace mask1" is the third entry, so its tag is 3 and its slot (3 - 1) / 2 = 1.
// An entry moved or inserted here must be moved there too.
QStringList TLumaVISOObjectSpurControl::DropSlotMenuItems(const TLumaVISOObjectLoadObjectCommand* C,
                                                         const QString& File) {
  // The video entries name no present file, so this case needs no command and is tested before C
  // is checked for null.
  if (IsVideoFile(File))
    return {QStringLiteral("Play video on image"), QStringLiteral("Play video on mask1"),
            QStringLiteral("Play video on mask2")};
  if (!IsImageFile(File) || !C) return {};
  auto name = [](const QString& F) { return QFileInfo(F).fileName(); };
  return {QStringLiteral("Replace image ") + name(C->GetImageFile(0)),
          QStringLiteral(" -   ...image alpha-image ") + name(C->GetImageAlphaFile(0)),
          QStringLiteral("Replace mask1 ") + name(C->GetImageFile(1)),
          QStringLiteral(" -   ...mask1 alpha-image ") + name(C->GetImageAlphaFile(1)),
          QStringLiteral("Replace mask2 ") + name(C->GetImageFile(2)),
          QStringLiteral(" -   ...mask2 alpha-image ") + name(C->GetImageAlphaFile(2)),
          QStringLiteral("Replace Z-image ") + name(C->ZImageFile())};
}

// Blocks until the menu closes and returns the tag of the chosen entry. No entries or a cancelled
// menu give -1, which the drop handler tells from a choice by testing for values above 0.
int32_t PopupMenu_FileDropping_Execute(QWidget* Owner, TLumaVISOObjectLoadObjectCommand* C, const QString& File) {
  const QStringList items = TLumaVISOObjectSpurControl::DropSlotMenuItems(C, File);
  if (items.isEmpty()) return -1;
  QMenu menu(Owner ? Owner->window() : nullptr);
  for (int32_t i = 0; i < items.size(); ++i) {
    QAction* a = menu.addAction(items[i]);
    a->setObjectName(QStringLiteral("PopupMenu_FileDropping_MenuItem") + QString::number(i + 1));
    // Tags start at 1, so neither 0 nor -1 can be taken for an entry.
    a->setData(i + 1);
  }
  QAction* chosen = menu.exec(QCursor::pos());
  return chosen ? chosen->data().toInt() : -1;
}

// Gives the file to the part of the object that suits its kind and then brings length and
// dependent values in line. SetLength is true for new objects and false for a drop over an
// existing one. An unknown kind returns false before the length or anything else is changed.
bool TLumaVISOObjectSpurControl::AssignFileToLoadObject(TLumaVISOObjectLoadObjectCommand* C, const QString& F,
                                                        bool SetLength) {
  const TProjectSettings s = ProjectSettings ? ProjectSettings() : TProjectSettings();
  const int64_t pictureLength = (2 * int64_t(s.ACC_ImageFadeTime) + s.ACC_ImageShowTime) * kMS;
  int64_t length = pictureLength;
  // Counted before the content changes, because CheckAndUpdateCommandParameters is given the
  // earlier number of vertexes at the end.
  const int32_t vertexes = C->CalcNumVertexes();
  bool video = C->GetStreamVideo();
  // A file that counts both as media and as picture is treated as a picture, so it skips this
  // branch and reaches the last one.
  if (IsStreamingMediaFile(F) && !IsImageFile(F)) {
    if (TQMT_StreamingMediaDataObject* m = C->StreamingMediaDataObject()) {
      // The reset and the new source are grouped into one update. It is closed before
      // CheckForUpdate, and the stream infos and the duration are read after that call, since they
      // describe the new file.
      TDataObjectUpdate update(m);
      m->ResetData(true);
      m->SetSourceType(smstFileNameURL);
      m->SetSourceName(F);
      update.End(false);
      m->CheckForUpdate();
      const bool hasAudio = m->AudioSourceStreamInfos() != nullptr;
      video = m->VideoSourceStreamInfos() != nullptr;
      C->SetStreamAudio(hasAudio);
      C->SetStreamVideo(video);
      bool anyVideoSlot = false;
      // A film keeps playing where the object already plays video: with playback on for mask1,
      // slot 0 is left alone. Slot 0 is switched on when none of the three slots plays.
      for (int32_t i = 0; i < 3; ++i) anyVideoSlot = anyVideoSlot || C->GetVideoPlayback(i) == video;
      if (!anyVideoSlot) C->SetVideoPlayback(0, video);
      // The length of the media is limited upwards by the setting and downwards by the picture
      // length. With pictures of 4 s and a limit of 60 s, a film of 90 s gives 60 s, one of 20 s
      // stays at 20 s and one of 2 s gives 4 s. An unknown duration of 0 keeps the picture length.
      if (SetLength && s.ACC_FitCommandLengthToVideo && m->DurationStartToEndPos() > 0)
        length = std::max(pictureLength,
                          std::min<int64_t>(m->DurationStartToEndPos(), s.ACC_FitCommandLengthToVideo_MaxLength * kMS));
    }
  } else if (Is3DModelFile(F)) {
    C->SetLayoutType(lvlt3DModel);
    C->SetThreeDeeModelFile(F);
  } else if (IsTextFile(F)) {
    C->SetLayoutType(lvltText);
    C->SetSurfaceFont_TextSourceFileNameURL(F);
  } else if (IsImageFile(F)) {
    // The picture takes slot 0, so playback there ends first. The loop that follows then sees
    // whether mask1 or mask2 still plays video.
    C->SetVideoPlayback(0, false);
    C->SetImageFile(0, F);
    bool anyVideo = false;
    for (int32_t i = 0; i < 3; ++i) anyVideo = anyVideo || C->GetVideoPlayback(i);
    if (!anyVideo) {
      C->SetStreamVideo(false);
      video = false;
      // The media source is released when neither video nor sound uses it any more. An object that
      // still plays audio keeps its source behind the new picture.
      if (!C->GetStreamAudio() && C->StreamingMediaDataObject()) C->StreamingMediaDataObject()->ResetData(true);
    }
  } else {
    return false;
  }
  // The length is set before the parameters and calculated positions are brought up to date.
  if (SetLength) C->Setze_Dauer(length);
  C->CheckAndUpdateCommandParameters(video, vertexes);
  C->CheckRecalcCalulatedPositions(true, true);
  return true;
}

// Runs one drop from start to end: choose the tracks, fill or create one command per usable file,
// tidy up the preview and record one undo step. The first file may reuse the preview from
// PreviewDrop. True means that at least one command was created or was the target.
bool TLumaVISOObjectSpurControl::DragDropHandler(const QStringList& Files, int32_t X, int32_t Y) {
  if (!FMSControl || FMSControl->EditingLocked() || Files.isEmpty()) return false;
  TCommandListmanager* store = Store();
  if (!store) return false;
  const int32_t n = static_cast<int32_t>(Files.size());
  const TProjectSettings s = ProjectSettings ? ProjectSettings() : TProjectSettings();
  const int64_t fade = int64_t(s.ACC_ImageFadeTime) * kMS;
  // Has to be taken back on each way out, which is why the early return below resets it as well.
  SetSystemBusy(true);
  LumaVISOKeyState(VK_ESCAPE);  // forget an earlier press
  bool accepted = false, selectedForSpreading = false, progressShown = false;
  // A drop over a command: its step is begun before the change and recorded on every way out,
  // a throw included.
  std::optional<TUndoStep> over;
  std::vector<TLumaVISOObjectSpurControl*> tracks{this};
  try {
    // Held through a pointer so that the lock can be given up and taken again in the middle of the
    // loop.
    auto access = std::make_unique<TStoreAccess>(store, true);
    if (!access->Held()) {
      SetSystemBusy(false);
      return false;
    }
    // Several files on an unselected track are spread over as many object tracks as the
    // crossfades need; on a selected one they go to the selected object tracks in turn.
    const TSpurControlClass objClass = StaticClass()->Identity();
    const int32_t own = FMSControl->IndexOfTrack(this);
    if (n > 1 && !GetTrackSelected()) {
      int32_t b = 2;
      // Neighbouring objects start fade + show apart, so a track is used again after b times that
      // distance. By then its last object must have ended, with 3000 ms to spare. With fade 2000
      // and show 1000 the need is 8000: two tracks give 6000, three give 9000, so b becomes 3.
      while (b < n && b * (int64_t(s.ACC_ImageFadeTime) + s.ACC_ImageShowTime) <
                          2 * int64_t(s.ACC_ImageFadeTime) + s.ACC_ImageShowTime + 3000)
        ++b;
      b = std::min(b, n);
      for (int32_t i = 0; i < FMSControl->GetTrackCount(); ++i) FMSControl->GetTrack(i)->SetTrackSelected(false);
      // Takes the tracks below this one and wraps round at the end: with 5 tracks and own index 3
      // the order is 4, 0, 1, 2. The first track of another kind ends the search, and the missing
      // ones are added as new tracks.
      for (int32_t k = 1; k < FMSControl->GetTrackCount() && int32_t(tracks.size()) < b; ++k) {
        auto* t = dynamic_cast<TLumaVISOObjectSpurControl*>(FMSControl->GetTrack((own + k) % FMSControl->GetTrackCount()));
        if (!t) break;
        tracks.push_back(t);
      }
      while (int32_t(tracks.size()) < b) {
        auto* t = dynamic_cast<TLumaVISOObjectSpurControl*>(FMSControl->AddTrack(-1, StaticClass(), false, true));
        if (!t) break;
        // A track without this callback falls back to default settings in its own previews and
        // drops.
        t->ProjectSettings = ProjectSettings;
        tracks.push_back(t);
      }
      for (TLumaVISOObjectSpurControl* t : tracks) {
        t->SetTrackSelected(true);
        t->Enable_Track(true);
      }
      // This selection is made for the drop alone and is taken back at the end, unlike one the
      // user made.
      selectedForSpreading = true;
    } else if (n > 1) {
      for (int32_t k = 1; k < FMSControl->GetTrackCount(); ++k) {
        // Here tracks of another kind and unselected ones are passed over and do not end the
        // search, so the chosen tracks need not be neighbours.
        auto* t = dynamic_cast<TLumaVISOObjectSpurControl*>(FMSControl->GetTrack((own + k) % FMSControl->GetTrackCount()));
        if (t && t->GetTrackSelected() && t->IsOfClass(objClass)) tracks.push_back(t);
      }
    }
    store->SetDragDropDropping(true);
    // The preview shown while dragging takes the first file where it stands.
    TCustomCommand* insert = DragInsertCommand();
    // The preview has already been snapped and moved clear of its neighbours, so its start is used
    // as it is. Without one the position is worked out from the mouse.
    int64_t position = insert ? insert->StartZeit() : DropInsertPosition(nullptr, X);
    size_t current = 0;
    store->MultiSelect = true;
    for (int32_t i = 0; i < n; ++i) {
      const QString& f = Files[i];
      TLumaVISOObjectSpurControl* track = tracks[current];
      if (n > 1) {
        if (!progressShown) {
          TProgressDialog::SetTitel(QStringLiteral("Inserting dropped images..."));
          TProgressDialog::SetText1(QString());
          TProgressDialog::SetText2(QStringLiteral("Press ESC to stop"));
          TProgressDialog::SetMaxProgress(n);
          TProgressDialog::Show();
          progressShown = true;
        }
        TProgressDialog::SetText1(QStringLiteral("Processing image ") + QString::number(i + 1) + QStringLiteral(" of ") +
                                  QString::number(n) + QStringLiteral(": ") + f);
        TProgressDialog::SetProgress(i);
      }
      // A modifier image goes to the command under the mouse, else to the preview, else to a new
      // command. One picture is enough for the modifier, so the loop ends here and further files
      // are not used.
      if (InModifierRow(Y) && IsImageFile(f)) {
        auto* m = dynamic_cast<TLumaVISOModifierLoadObjectCommand*>(LoadObjectCommandAt(X, true));
        // Once the preview takes the file, insert is cleared. Otherwise the tidying after the loop
        // would delete the command that was just filled.
        if (!m && (m = dynamic_cast<TLumaVISOModifierLoadObjectCommand*>(insert))) insert = nullptr;
        if (!m)
          m = dynamic_cast<TLumaVISOModifierLoadObjectCommand*>(
              CreateSubtrackCommand(TLumaVISOModifierLoadObjectCommand::StaticClass(), FAddress, position, false,
                                    false, false, 0, true));
        if (m) {
          m->SetModifierImageFile(f);
          m->Reload(true);
          accepted = true;
        }
        break;
      }
      // An unusable file costs no place: position and track stay as they are for the next file.
      if (!IsObjectContentFile(f)) continue;
      // Replacing content is meant for a single file. Several files create objects even when the
      // mouse is over an existing one.
      auto* target = n == 1 ? dynamic_cast<TLumaVISOObjectLoadObjectCommand*>(LoadObjectCommandAt(X, false)) : nullptr;
      if (target) {
        DiscardDragInsertCommand();
        insert = nullptr;
        // A changed object keeps its length.
        const QString text = QStringLiteral("lumaVISO-track: Dropping(over) ") + QString::number(n) +
                             QStringLiteral(" file(s): ") + Files.front();
        over.emplace(store, text);
        if (IsOverDropTarget(target, X, Y)) {
          try {
            // A cancelled menu leaves the object's files as they are, but the drop still counts as
            // accepted and is not passed on to the base class.
            const int32_t tag = ChooseDropSlot ? ChooseDropSlot(target, f) : -1;
            if (tag > 0) AssignFileToSlot(target, f, tag);
          } catch (const std::exception& e) {
            LogVisualTrackMessage(QStringLiteral("TLumaVISOObjectLoadObjectCommand(Address[") +
                                  QString::number(target->Address()) +
                                  QStringLiteral("]).PopupMenu_FileDropping_Execute exception: ") +
                                  QString::fromUtf8(e.what()));
          }
        } else {
          AssignFileToLoadObject(target, f, false);
        }
        target->Reload(false, false);
        target->ForceUpdateToDevice(false, target->Address());
        accepted = true;
        break;
      }
      // The preview is used if it is an object on the track whose turn it is. A modifier preview
      // fails the cast and is discarded after the loop.
      auto* c = dynamic_cast<TLumaVISOObjectLoadObjectCommand*>(insert);
      if (c && c->Address() == track->FAddress) {
        insert = nullptr;
      } else {
        // If no command can be created, c stays null and the next file tries the same track and
        // position.
        c = dynamic_cast<TLumaVISOObjectLoadObjectCommand*>(
            track->CreateSubtrackCommand(TLumaVISOObjectLoadObjectCommand::StaticClass(), track->FAddress, position,
                                         false, true, false, 0, true));
        if (c) track->PlaceNewObject(c, position);
      }
      if (c) {
        AssignFileToLoadObject(c, f, true);
        track->AutoCreateAdditionalCommands(c, false, false, nullptr);
        c->Reload(false, false);
        c->ForceUpdateToDevice(false, c->Address());
        accepted = true;
        // The next one crossfades on the next track, or follows after a preload on the same one.
        const size_t next = (current + 1) % tracks.size();
        // With 4 s objects and a fade of 0.5 s, an object ending at 40,000,000 lets the next one
        // start at 35,000,000 on the next track. With a single track next equals current, and the
        // start is the end plus MinPreloadTime.
        position = tracks[next] != track ? c->GetMaxPosition() - fade
                                         : c->GetMaxPosition() + TLumaVISOObjectLoadObjectCommand::MinPreloadTime;
        current = next;
        // The view follows the files being laid out.
        if (n > 1 && position > FMSControl->Position() + FMSControl->Bereich())
          FMSControl->SetPosition(std::max<int64_t>(0, position - FMSControl->Bereich() / 2));
      }
      store->OwnerServices().CheckProjectLength(false);
      if (i + 1 < n && LumaVISOKeyState(VK_ESCAPE) < 0) {
        // The question waits without the lock, so devices keep reading the commands.
        access.reset();
        const bool abort = AskAbortInsertion ? AskAbortInsertion() : false;
        access = std::make_unique<TStoreAccess>(store, true);
        // Objects inserted so far stay after an abort and are covered by the undo step. If the
        // lock is not regained, the loop must end too, because the next file would change the
        // store.
        if (abort || !access->Held()) break;
      }
    }
    // A preview that got no file goes; a filled one stays as it is.
    if (insert) DiscardDragInsertCommand();
    FMSControl->SetDragDrop_Insert_Command(nullptr);
    store->SetDragDropDropping(false);
    store->SetDragDropProcessing(false);
  } catch (const std::exception& e) {
    LogVisualTrackMessage(QStringLiteral("TLumaVISOObjectSpurControl(Address[") + QString::number(FAddress) +
                          QStringLiteral("]).DragDropHandler exception: ") + QString::fromUtf8(e.what()));
    // The control must forget the preview here too, or a later drag would go on with it. Files
    // placed before the exception remain, and as accepted is already true they still get their
    // undo step.
    FMSControl->SetDragDrop_Insert_Command(nullptr);
    store->SetDragDropDropping(false);
    store->SetDragDropProcessing(false);
  }
  if (over) {
    // Destroying the object records the step that began before the change. A second step for the
    // same drop is avoided by the else.
    over.reset();
  } else if (accepted) {
    store->ClearCommandsInProgress(nullptr);
    // The dropped commands count as not there before the step.
    TUndoStep step(store, QStringLiteral("lumaVISO-track: Dropping ") + QString::number(n) +
                              QStringLiteral(" file(s): ") + Files.front(),
                   true);
  }
  if (progressShown) TProgressDialog::Hide();
  if (selectedForSpreading)
    for (TLumaVISOObjectSpurControl* t : tracks) t->SetTrackSelected(false);
  SetSystemBusy(false);
  FMSControl->Invalidate_Tracks();
  return accepted;
}

// Keeps a new command from overlapping its direct neighbours, with the one before it tested first.
// If the previous command ends at 40,000,000 and Position is 38,000,000, the start becomes
// 40,000,000 plus the preload.
void TLumaVISOObjectSpurControl::PlaceNewObject(TCustomCommand* C, int64_t Position) {
  TCustomCommand* prev = C->CommandAtRelativePos(-1);
  TCustomCommand* next = C->CommandAtRelativePos(1);
  // A modifier image needs no preload.
  const int64_t preload = dynamic_cast<TLumaVISOObjectLoadObjectCommand*>(C) ? TLumaVISOObjectLoadObjectCommand::MinPreloadTime : 0;
  // With a length of 40,000,000 and the next command at 100,000,000, a Position of 70,000,000
  // would reach 110,000,000. The start is then pulled back to 60,000,000, so the command ends
  // where the next begins, though never below 0.
  if (prev && prev->GetMinPosition() < Position && Position < prev->GetMaxPosition() + preload)
    C->Setze_StartZeit(prev->GetMaxPosition() + preload);
  else if (next && Position + C->Dauer() >= next->GetMinPosition())
    C->Setze_StartZeit(std::max<int64_t>(0, next->GetMinPosition() - C->Dauer()));
  else
    C->Setze_StartZeit(Position);
}

// Decodes the tags of DropSlotMenuItems. For a video 1 to 3 are the slots 0 to 2. For a picture
// the odd tags 1, 3, 5 are the pictures of these slots, the even tags 2, 4, 6 their alpha
// pictures, and 7 is the Z-picture. Other tags change nothing.
void TLumaVISOObjectSpurControl::AssignFileToSlot(TLumaVISOObjectLoadObjectCommand* C, const QString& F, int32_t Tag) {
  const int32_t vertexes = C->CalcNumVertexes();
  if (IsVideoFile(F)) {
    if (Tag < 1 || Tag > 3) return;
    if (TQMT_StreamingMediaDataObject* m = C->StreamingMediaDataObject()) {
      m->SetSourceType(smstFileNameURL);
      m->SetSourceName(F);
    }
    // A slot shows either a picture or the video, so its picture name is emptied before playback
    // is switched on.
    C->SetImageFile(Tag - 1, QString());
    C->SetVideoPlayback(Tag - 1, true);
    C->SetStreamVideo(true);
    C->SetStreamAudio(true);
    C->CheckAndUpdateCommandParameters(true, vertexes);
    return;
  }
  if (!IsImageFile(F)) return;
  switch (Tag) {
    case 1:
    case 3:
    case 5: {
      // Tag 5 gives slot 2, the picture of mask2.
      const int32_t slot = (Tag - 1) / 2;
      C->SetImageFile(slot, F);
      if (C->GetVideoPlayback(slot)) {
        C->SetVideoPlayback(slot, false);
        C->SetStreamAudio(false);
      }
      if (Tag == 1) C->CheckAndUpdateCommandParameters(true, vertexes);
      break;
    }
    case 2:
    case 4:
    case 6:
      C->SetImageAlphaFile((Tag - 2) / 2, F);
      break;
    case 7:
      C->SetZImageFile(F);
      break;
    default:
      return;
  }
  // The object needs its video stream as long as one of the three slots plays it. When a picture
  // has replaced the last playing slot, the stream is switched off.
  if (C->GetStreamVideo()) {
    bool any = false;
    for (int32_t i = 0; i < 3; ++i) any = any || C->GetVideoPlayback(i);
    C->SetStreamVideo(any);
  }
}
