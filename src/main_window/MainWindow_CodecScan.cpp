// The scan of the codecs the project's load-object commands use: each command's media data is
// brought up to date, and a changed stream configuration marks the project modified.

#include "core/Globale_Definitionen_System.h"
#include "core/Globale_Definitionen_Text.h"
#include "core/Globale_Definitionen_Threads.h"
#include "main_window/ActionManager_Main.h"
#include "main_window/Form_MehrspurEditor.h"
#include "main_window/MehrspurEditor_Projekte.h"
#include "media_types/QMT_StreamingMEDIA_BaseClasses_DataObject.h"
#include "media_types/QMT_StreamingMEDIA_BaseClasses_Informator.h"
#include "platform/Win32_Types.h"
#include "playback/GlobalMedia_Manager.h"
#include "playback/MainWindowLog.h"
#include "project/CommandList_Manager_Store.h"
#include "project/CommandList_Manager_StoreAccess.h"
#include "project/MehrSpurProjekt.h"
#include "timeline/MehrSpur_Component.h"
#include "ui/ORVDialogMessage.h"
#include "visual_tracks/LumaVISO_LoadObjectCommand.h"

#include <QAction>

#include <exception>

namespace {

// The next command to visit: the selected load-object commands, else the whole command ring.
struct TCodecScanWalk {
  TCommandListmanager* Store = nullptr;
  bool Selected = false;
  TSelCommandSearchStruct Search{};
  TCustomCommand* Head = nullptr;

  // Has to be called before Next, since it decides between selection and ring and sets the search
  // state or the head that Next relies on. It returns null when there is nothing to visit.
  TCustomCommand* First() {
    Selected = Store->SelectedCommandsCount() > 0;
    if (Selected) return Store->FindFirstSelectedCommand(TLumaVISOObjectLoadObjectCommand::StaticClass(), Search);
    Head = Store->BaseUniqueCommand();
    return Head;
  }
  TCustomCommand* Next(TCustomCommand* Current) {
    if (Selected) return Store->FindNextSelectedCommand(Search);
    TCustomCommand* next = Current->NextUniqueCommandPtr();
    // The commands form a ring, so coming back to the head is the end. For A, B, C the step after
    // C yields A again and therefore null, and each command is visited once.
    return next == Head ? nullptr : next;
  }
};

}  // namespace

void TFormMehrspurEditor::Action_EditMode_Function_CheckFiltergraphsExecute() {
  TGlobalMediaManager* gmm = GlobalMediaManager.load();
  // The recursion flag is needed because the scan processes messages while it runs, so the menu
  // action could be triggered again in the middle of it.
  if (IsSystemBusy() || FScanFiltergraphsRekursion || (gmm && (gmm->IsProjectLoading() || gmm->IsMacroLoading())))
    return;
  TMehrSpurControl* timeline = FProjekte->AssignedMehrSpurControl();
  TMehrSpurProjekt* doc = FProjekte->ActiveProjekt();
  if (!timeline || !doc || !timeline->Store()) return;
  FScanFiltergraphsRekursion = true;
  // Clears the flag on each exit from here on, including the early returns inside the try block.
  struct TClear {
    bool& Flag;
    ~TClear() { Flag = false; }
  } clear{FScanFiltergraphsRekursion};
  int32_t changed = 0, streams = 0;
  bool scanned = false;
  try {
    PushScreenCursor(Qt::WaitCursor);
    struct TPop {
      ~TPop() { PopScreenCursor(); }
    } pop;
    // The cursor, the busy state and the store access all end with the try block, so they are
    // released before the closing message box waits for the user.
    TSystemBusyScope busy;
    TStoreAccess access(timeline->Store(), true);
    if (!access) return;
    TCodecScanWalk walk{timeline->Store()};
    const int32_t count = walk.Store->SelectedCommandsCount() > 0 ? walk.Store->SelectedCommandsCount()
                                                                  : walk.Store->CommandsCount();
    TCustomCommand* c = walk.First();
    if (!c) return;
    // Set only once there is a command to visit. Without one the method ends silently, while an
    // exception later on still leads to the report with the counts reached so far.
    scanned = true;
    TQMT_StreamingMediaDataObject spare;
    int32_t visited = 0;
    for (; c; ) {
      ++visited;
      // The walk over the ring delivers commands of all kinds, and the cast leaves only those that
      // load an object.
      auto* load = dynamic_cast<TLumaVISOObjectLoadObjectCommand*>(c);
      TQMT_StreamingMediaDataObject* media = load ? load->StreamingMediaDataObject() : nullptr;
      if (media && (media->StreamAudio() || media->StreamVideo()) && !media->SourceName().isEmpty()) {
        ++streams;
        MultitrackEditorLog(QStringLiteral("Checking used codecs of command ") + QString::number(visited) +
                            QStringLiteral(" of ") + QString::number(count) + QStringLiteral(" (") +
                            QString::number(streams) + QStringLiteral(" streams, ") + QString::number(changed) +
                            QStringLiteral(" changed)..."));
        // The copy has to be taken before the update, or the comparison below would see the new
        // data on both sides. One spare object serves all commands.
        spare.CopyDataFrom(media, true, true, false);
        // Requests the update before CheckForUpdate is called. The informator may be absent, and
        // the check runs even then.
        if (TQMT_MediaInformator* info = media->MediaInformator()) info->SetNeedsUpdateData(true);
        media->CheckForUpdate();
        if (!spare.SameDataAs(media, false, true, true, true)) {
          ++changed;
          // The project is marked at once, so changes found before a cancel or an exception still
          // count as modifications.
          doc->SetFileDirty(true);
        }
      }
      ProcessMessagesThrottled();
      c = walk.Next(c);
      // A negative key state means that escape is held down at this moment. The test for c comes
      // first, so nothing is asked after the last command. Any answer other than IDYES continues
      // the scan.
      if (c && GetAsyncKeyStateIfActive(VK_ESCAPE) < 0 &&
          TORVDialogWithTimeOut::MessageBox(QStringLiteral("Do you want to cancel the scan of used codecs?"),
                                            QStringLiteral("You pressed escape..."), MB_YESNO, 20000) == IDYES)
        break;
    }
  } catch (const std::exception& e) {
    // An exception ends the whole scan and not just the current command.
    MultitrackEditorLog(QStringLiteral("Checking used codecs Exception: ") + QString::fromUtf8(e.what()));
  }
  if (!scanned) return;
  MultitrackEditorLog(QStringLiteral("Checking used codecs finished (") + QString::number(changed) +
                      QStringLiteral(" of ") + QString::number(streams) + QStringLiteral(" changed)"));
  TORVDialogWithTimeOut::MessageBox(QString::number(changed) + QStringLiteral(" of ") + QString::number(streams) +
                                        QStringLiteral(" stream-configurations changed"),
                                    QStringLiteral("Checking used codecs finished"), MB_OK, 20000);
}

void TFormMehrspurEditor::CreateCodecScanAction() {
  ActionManager_Main()
      .Add(QStringLiteral("MainMenu_Edit"), QStringLiteral("Action_EditMode_Function_CheckFiltergraphs"),
           QStringLiteral("Scan used codecs of all (selected) commands"), {},
           [this] { Action_EditMode_Function_CheckFiltergraphsExecute(); })
      ->setToolTip(QStringLiteral("Check if used audio-/videocodecs are OK and reassign others if necessary (project is "
                                  "then modified)"));
}
