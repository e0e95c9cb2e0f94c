// TMehrSpurProjekt: reading a project file into the document and its timeline, with the
// conversions of every older format version.

#include "project/MehrSpurProjekt.h"
#include "core/Global_StartupManager_State.h"

#include "core/Datei_SectionItem.h"
#include "core/Globale_Definitionen_Clock.h"
#include "core/Globale_Definitionen_Settings.h"
#include "core/Globale_Definitionen_Text.h"
#include "core/Globale_Definitionen_Threads.h"
#include "platform/Win32_Types.h"
#include "project/CommandList_Manager_Hooks.h"
#include "project/CommandList_Manager_List.h"
#include "project/CommandList_Manager_Registry.h"
#include "project/CommandList_Manager_Store.h"
#include "project/CommandList_Manager_StoreAccess.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <exception>
#include <string>

namespace {

// Positions count in steps of 100 ns, so 10,000 make a millisecond and 300,000,000 make 30
// seconds.
constexpr int64_t PosPerMS = 10'000;
constexpr int32_t QuestionTimeOutMs = 20'000;

const QString kProjectSection = QStringLiteral("ORV Caldrix 2 Multitrack Project");
const QString kGlobalSettings = QStringLiteral("Global_Settings");

// Set from the start to the end of a reading; one opening at a time for the whole process.
std::atomic<bool> gOpeningProject{false};

// Persistent IDs of the visual command classes the conversions work on.
constexpr int32_t IDObjectLoadObject = 13;
constexpr int32_t IDObjectFadeColorRGB = 14;
constexpr int32_t IDObjectFadeColorA = 17;
constexpr int32_t IDModifierLoadObject = 37;
constexpr int32_t IDObjectSetParameters = 27;

// Callers compare the answer with IDYES, so any other return value counts as a no.
int32_t AskUser(const QString& Text, const QString& Caption, int32_t Flags) {
  return StoreServicesHook().MessageBox(Text, Caption, Flags, QuestionTimeOutMs);
}

// The version as written ("5.80"); 0 for a missing or unreadable one.
double ReadProjectVersion(TSectionItemDatei& F) {
  // "5.80" becomes 5.8. The 0 for unreadable text is more than a default: ReadProjectContent takes
  // it as a sign that this may not be a project and asks.
  const QString text = F.ReadString(kProjectSection, QStringLiteral("Version"), QString()).trimmed();
  double v = 0;
  if (text.isEmpty() || !StrToFloatFixedSettings(text, v)) return 0;
  return v;
}

// Renames track classes saved under older names; just the prefix is replaced and the rest is kept.
// In a file of version 1.4 "TProjektorX" becomes "TPCOMX", while the same name in a file of
// version 2 is left alone.
QString ConvertTrackClassName(QString Name, double Version) {
  auto replacePrefix = [&](const QString& Old, const QString& New) {
    if (Name.startsWith(Old)) Name = New + Name.mid(Old.size());
  };
  if (Version <= 1.4) replacePrefix(QStringLiteral("TProjektor"), QStringLiteral("TPCOM"));
  if (Version <= 3)
    replacePrefix(QStringLiteral("TLumaVISOSpurControl"), QStringLiteral("TLumaVISOObjectSpurControl"));
  if (Version <= 4.14)
    replacePrefix(QStringLiteral("TSpeakerSupportSpurControl"), QStringLiteral("TControlSpurControl"));
  return Name;
}

// A registered class that creates commands, else nullptr.
TCustomCommandClass CreatableClass(int32_t ID) {
  // The CanCreate test matters because a class can be registered and still be unable to make
  // commands. The conversions skip their work on nullptr.
  TCustomCommandClass c = ClassFromCommandClassID(ID, nullptr);
  return c != nullptr && c->CanCreate() ? c : nullptr;
}

}  // namespace

bool TMehrSpurProjekt::IsOpeningAnyProject() { return gOpeningProject.load(); }

// A project file must be a whole text document of the section format: not foreign binary
// data, not cut off inside a line, and readable at all.
bool TMehrSpurProjekt::CheckProjectFileReadable(QString& Reason) {
  // Looks at the first 4096 bytes and the last two, so the cost does not grow with the file.
  // Reason is filled on each path that returns false, and OpenProjekt writes it to the log.
  const QString name = FProjektDatei->DateiName();
  QFile file(name);
  if (!file.open(QIODevice::ReadOnly)) {
    Reason = QStringLiteral("the file cannot be read (") + file.errorString() + QStringLiteral(")");
    return false;
  }
  const qint64 size = file.size();
  if (size == 0) {
    Reason = QStringLiteral("the file is empty");
    return false;
  }
  const QByteArray head = file.read(4096);
  // The UTF-16 form begins with "[" as a little-endian unit, the 8-bit form with text.
  const bool wide = head.size() >= 2 && uchar(head[1]) == 0 && uchar(head[0]) != 0;
  int32_t i = 0;
  if (head.startsWith("\xFF\xFE"))
    i = 2;
  else if (head.startsWith("\xEF\xBB\xBF"))
    i = 3;
  bool text = true;
  if (wide) {
    // Joins two bytes, low one first, so 5B 00 gives "[". The bound k + 1 keeps an odd last byte
    // from being read past the end.
    for (int32_t k = i; k + 1 < head.size(); k += 2) {
      const char16_t u = char16_t(uchar(head[k]) | (uchar(head[k + 1]) << 8));
      if (u == 0 || (u < 0x20 && u != u'\t' && u != u'\r' && u != u'\n' && u != 0x0B && u != 0x0C)) {
        text = false;
        break;
      }
    }
  } else {
    // Zero and control characters mark binary data, except tab, line feed, vertical tab, form feed
    // and carriage return. Bytes from 0x80 up pass, so umlauts in 8-bit files do no harm.
    for (int32_t k = i; k < head.size(); ++k) {
      const uchar b = uchar(head[k]);
      if (b == 0 || (b < 0x20 && b != '\t' && b != '\r' && b != '\n' && b != 0x0B && b != 0x0C)) {
        text = false;
        break;
      }
    }
  }
  if (!text) {
    Reason = QStringLiteral("binary data, not a project file");
    return false;
  }
  // The writer ends every line of the UTF-16 form with a line break; one that does not was cut
  // off. 8-bit files come from older releases or an editor and may lack the last break.
  file.seek(size - std::min<qint64>(size, 2));
  const QByteArray tail = file.read(2);
  // In this form each character takes two bytes, so the size must be even and the last unit must
  // be 0A 00. An odd size means the file was cut inside a character.
  if (wide && !(size % 2 == 0 && tail == QByteArray("\n\0", 2))) {
    Reason = QStringLiteral("the file ends inside a line (cut off)");
    return false;
  }
  return true;
}

// Does nothing while a file of that name exists, so a backup can't replace it. Returns true when a
// backup was renamed into place.
bool TMehrSpurProjekt::RestoreInterruptedSave(const QString& FileName) {
  if (FileName.isEmpty() || QFileInfo::exists(FileName)) return false;
  // The complete new file first, then the previous one.
  for (const QString& suffix : {QStringLiteral("_Backup_Saved"), QStringLiteral("_Backup_Previous")}) {
    // The suffix goes behind the whole name, extension included: "Show.abc" is looked for as
    // "Show.abc_Backup_Saved".
    const QString from = FileName + suffix;
    if (!QFileInfo::exists(from)) continue;
    const bool restored = QFile::rename(from, FileName);
    const QString what = restored ? QStringLiteral(" restored from [") : QStringLiteral(" could not be restored from [");
    CommandListManagerLog(QStringLiteral("OpenProject: ") + FileName + what + from +
                          QStringLiteral("], left by an interrupted save"));
    // The first backup found settles the result. If its rename fails, the older one is not put in
    // its place, and the newer file stays where it is.
    return restored;
  }
  return false;
}

// Takes the playback lock, the file lock and the store access in this order, reads the file, and
// tells the transport about the project after playback and devices are free again. Returns true
// for a new project too, when the name has no file.
bool TMehrSpurProjekt::OpenProjekt(TBaseCustomMehrSpurControl* Control) {
  IProjectTransportHook& transport = ProjectTransportHook();
  // Refuses before any flag is set, so this return has nothing to take back.
  if (gOpeningProject.load() || transport.IsMacroLoading() || transport.IsSaving()) return false;
  const int64_t start = GetGlobalMSecClock();
  const QString name = FProjektDatei->DateiName();
  CommandListManagerLog(QStringLiteral("OpenProject: ") + name + QStringLiteral("..."));
  TPlaybackLockScope playback(transport, 10'000);
  if (!playback) {
    CommandListManagerLog(QStringLiteral("OpenProject: ") + name +
                          QStringLiteral("...FAILED (playback lock not obtained within 10000 ms)"));
    return false;
  }
  bool result = false;
  bool refused = false;
  // Kept for the whole reading: as a network client, ReadProjectContent does not ask about a file
  // without a version but leaves its content unread.
  FORV_NET_Client_Mode = LANGroupHook().ClientIsEnabled();
  TDeviceUpdatesOffScope devicesOff(transport);
  {
    std::scoped_lock fileLock(CS_ProjektDateiAccess);
    gOpeningProject.store(true);
    // Cleared first because reading sets it when stored content had to be changed. Its state after
    // the reading becomes the document's dirty flag.
    transport.SetIsModifiedWhileLoading(false);
    transport.RaiseIsProjectLoading(true);
    if (TStoreAccess access(FCommandListManager, true); access.Held()) {
      ProjektServicesHook().EscPressed();
      // Without a valid multitrack control nothing is read and the result stays false, but the
      // loading flags below are still taken back.
      if (MehrSpurControlHook().IsMehrSpurControl(Control)) {
        TStoreBulkExclusiveScope bulk;
        ProjektServicesHook().PushHourglass();
        SetSystemBusy(true);
        result = true;
        FNETEdit_BaseLevelUndoCount = 0;
        FNETEdit_BaseLevelEndungsIndex = 0;
        ConnectToMehrSpurControl(Control);
        QString reason;
        // Must run before the existence test. A project whose save broke off between two renames
        // has no file of its own name and would otherwise be opened as a new, empty one.
        RestoreInterruptedSave(name);
        if (!FileExistsEx(name)) {
          FProjektDatei->PrepareReading();  // raises the new-file event: a new project
        } else if (!CheckProjectFileReadable(reason) || !FProjektDatei->PrepareReading()) {
          // Never an empty project under the name of a file that exists: a save would replace it.
          if (reason.isEmpty()) reason = QStringLiteral("the file could not be opened for reading");
          CommandListManagerLog(QStringLiteral("OpenProject: ") + name + QStringLiteral("...FAILED: ") +
                                reason);
          FProjektDatei->ResetMode();
          result = false;
          refused = true;
        } else {
          result = ReadProjectContent(Control, start);
        }
        SetSystemBusy(false);
        ProjektServicesHook().PopHourglass();
      }
      // Still inside the store access but after the bulk scope has ended. It also runs when
      // reading failed, so the lists match whatever commands got in.
      FCommandListManager->UpdateLists(false, true);
    }
    transport.RaiseIsProjectLoading(false);
    transport.Reset_Actuals(false);
  }
  // Released by hand, not at the end of the method, so that the notifications below run without
  // the playback lock and with device updates back on.
  playback.Release();
  devicesOff.Release();
  if (result) {
    FCommandListManager->SetCommandsAddressesChanged(true);
    transport.ProjectOpened(this, Control);
    // A file that needed no change opens unmodified. One whose commands or stored password form
    // were converted opens as changed, so the new form can be saved.
    SetFileDirty(transport.IsModifiedWhileLoading());
    if (LANGroupHook().ClientIsEnabled()) ProjektServicesHook().Request_DevicesONOFFStatus();
  }
  transport.SetIsModifiedWhileLoading(false);
  // Lowered last, after the transport has been told, so a further opening started from within that
  // notification is refused.
  gOpeningProject.store(false);
  if (result)
    CommandListManagerLog(QStringLiteral("OpenProject: ") + name + QStringLiteral("...OK (in ") +
                          transport.MSToTimeStr(GetGlobalMSecClock() - start) + QStringLiteral(")"));
  (void)refused;
  return result;
}

// The dialog appears after an actual key press. The readers call this after each command, so the
// usual path costs one query.
bool TMehrSpurProjekt::AskAbortOnEsc() {
  if (!ProjektServicesHook().EscPressed()) return false;
  return AskUser(QStringLiteral("Abort loading ?"), QStringLiteral("You pressed ESC"),
                 MB_YESNO | MB_ICONQUESTION) == IDYES;
}

// Works in a fixed order: version, settings, tracks, commands, conversions, then length and view.
// Each step uses the one before, as the version decides the units and the command format, and the
// conversions need the commands in the store.
bool TMehrSpurProjekt::ReadProjectContent(TBaseCustomMehrSpurControl* Control, int64_t StartClock) {
  IMehrSpurControlHook& hook = MehrSpurControlHook();
  IProjectTransportHook& transport = ProjectTransportHook();
  TSectionItemDatei& f = *FProjektDatei;
  const QString name = f.DateiName();
  FIsLoadingCommands = true;
  f.ShowProgressBar_Mode = true;
  hook.SetVisible(Control, false);

  double version = 0;
  try {
    version = ReadProjectVersion(f);
  } catch (const std::exception& e) {
    version = 0;
    CommandListManagerLog(QStringLiteral("OpenProject[") + name +
                          QStringLiteral("].ReadProjectVersion exception: ") + QString::fromUtf8(e.what()));
  }
  f.Version_Merker = version;

  // A version of 0 is also below every limit tested further down, so a file read on the user's
  // word is treated as the oldest format and goes through all conversions.
  bool readContent = true;
  if (version == 0) {
    readContent =
        !FORV_NET_Client_Mode &&
        AskUser(
            QStringLiteral("May be the selected file is not a ORV-Caldrix 2 project. Try reading anyway?"),
            QStringLiteral("Confirm action"), MB_YESNO | MB_ICONQUESTION) == IDYES;
  }
  bool ok = true;
  if (readContent) {
    FProjektType = OwnSoftwareType();
    FProjektType = SoftwareTypeFromFileTypeText(f.ReadString(kProjectSection, QStringLiteral("Filetype"),
                                                             SoftwareTypeFileTypeText(OwnSoftwareType())));
    transport.ClearIgnoreAspectRatioNextIdleAction();
    hook.Settings_LoadValues(Control, f);
    hook.Settings_Activate(Control, false);
    ProjektServicesHook().WaitForRendererDevice(this);

    // Every opened project starts locked; the marker locks without asking.
    EnableEditPassword = EnableEditPasswordLockMarker;
    hook.SetLockedMode(Control);
    // An empty value or the marker means that no password is set. Anything else is turned into the
    // stored verifier form, and a value that was not in that form yet marks the project as
    // modified.
    const QString stored = f.ReadString(kGlobalSettings, QStringLiteral("EnableEditPassword"), QString());
    EnableEditPassword = stored.isEmpty() || stored == EnableEditPasswordLockMarker
                             ? QString()
                             : EditPassword_VerifierToStore(stored);
    if (!stored.isEmpty() && !EditPassword_IsVerifier(stored)) transport.SetIsModifiedWhileLoading(true);

    // Up to version 4.53 the file holds lengths and positions in audio samples, later in timeline
    // positions. The defaults are converted too, so they have to be given in the unit of the
    // file's version.
    const bool samples = version <= 4.53;
    auto readPosition = [&](const QString& Key, int64_t Default) {
      const int64_t v = f.ReadInteger(kGlobalSettings, Key, Default);
      return samples ? AudioMixerHook().SampleToPosition(v, 0) : v;
    };
    // Kept in members for now and applied after the commands are in and converted.
    FReadLength = readPosition(QStringLiteral("Length"), samples ? 441000 : 30'000 * PosPerMS);
    FProjectLastSaveDateTime = f.ReadInteger(kGlobalSettings, QStringLiteral("ProjectLastSaveDateTime"), 0);
    FReadAreaStart = readPosition(QStringLiteral("Area_Start"), 0);
    FReadAreaStop = readPosition(QStringLiteral("Area_Stop"), 0);
    // Without the key the timeline keeps the header width it has: its whole width would leave
    // the tracks no room.
    const int64_t width = f.ReadInteger(kGlobalSettings, QStringLiteral("TrackHeaderPanelWidth"),
                                        hook.TrackHeaderPanelWidth(Control));

    const int64_t tracks = f.BoundSectionCount(
        f.ReadInteger(kGlobalSettings, QStringLiteral("TrackCount"), 0), QStringLiteral("TrackCount"));
    // A track that cannot be made fails the open, but the timeline lays itself out and shows
    // again, and the next open is not refused as one still running.
    try {
      for (int64_t i = 0; i < tracks; ++i) {
        const QString section = QStringLiteral("TrackInfos_") + QString::number(i);
        const QString type =
            ConvertTrackClassName(f.ReadString(section, QStringLiteral("Type"), QString()), version);
        // A track type that can't be made is logged and skipped, and the remaining tracks are
        // still read. An exception, in contrast, ends the loop and fails the opening.
        if (!hook.CreateAndAddTrack(Control, type, f, section))
          CommandListManagerLog(QStringLiteral("OpenProject: ") + name +
                                QStringLiteral(": no track of type [") + type + QStringLiteral("] (") +
                                section + QStringLiteral(")"));
      }
    } catch (const std::exception& e) {
      CommandListManagerLog(QStringLiteral("OpenProject: ") + name + QStringLiteral(" exception: ") +
                            QString::fromUtf8(e.what()));
      ok = false;
    }
    // Runs after a failed track as well, because the control was hidden at the start and would
    // otherwise stay invisible.
    hook.Relayout(Control);
    hook.SetTrackHeaderPanelWidth(Control, static_cast<int32_t>(width));
    hook.SetVisible(Control, true);

    // With updates off the lists are not kept current for each command. They are switched on again
    // below on both the good and the failed path.
    FCommandListManager->SetUpdateCommands_Mode(false);
    try {
      // From 4.14 on all commands stand in one numbered series. Older files keep a separate list
      // for each class and address.
      if (ok) ok = version >= 4.14 ? ReadCommands_CurrentFormat(StartClock) : ReadCommands_PerClass();
    } catch (const std::exception& e) {
      CommandListManagerLog(QStringLiteral("OpenProject: ") + name + QStringLiteral(" exception: ") +
                            QString::fromUtf8(e.what()));
      ok = false;
    }
    // Every command read is flagged for the fit: by the list update below, in its own walk over
    // them, unless a conversion reads the lists first.
    const bool converting = version < 5.1;
    // A file of version 5.0 is flagged here and the last update gets false as its third argument.
    // One of version 5.8 is not flagged here, and that update gets true and does it.
    if (!ok || converting) FCommandListManager->NeedsRecalcAllCommands();
    FCommandListManager->SetUpdateCommands_Mode(true);

    if (ok) {
      // The order of the two conversions matters: this one sets start and duration of load-object
      // commands, and the next compares positions with the end they give. A file of version 4.0
      // goes through both.
      if (version < 4.09) {
        // The conversion walks the lists, which the store fills when it updates them.
        FCommandListManager->UpdateLists(false, true);
        Convert_LoadObjectCommands();
      }
      if (version < 5.1) {
        // Needed again although the lists may have been updated above, since the first conversion
        // moves and deletes commands.
        FCommandListManager->UpdateLists(false, true);
        if (Convert_SetParametersCommands(false, version) > 0) transport.SetIsModifiedWhileLoading(true);
      }
      FCommandListManager->UpdateLists(false, true, !converting);
      // The view is reset with FProjektLength and not with FReadLength, so it shows the length the
      // project has after this call.
      SetProjektLength(FReadLength);
      hook.ResetView(Control, FProjektLength);
      hook.SetArea(Control, FReadAreaStart, FReadAreaStop);
    }
    hook.SetVisible(Control, true);
  } else {
    hook.SetVisible(Control, true);
  }
  f.ResetMode();
  FIsLoadingCommands = false;
  if (ok) {
    hook.FinishOpening(Control);
    if (readContent && version <= 1.3) {
      ProjektServicesHook().ConvertPCOMAddresses16To32();
      hook.CopyFromGMM(Control);
    }
  }
  return ok;
}

// Returns false when the user gives up or the program closes. Commands of unknown type do not fail
// the opening; they are left out and noted in FContainsUnknownCommands.
bool TMehrSpurProjekt::ReadCommands_CurrentFormat(int64_t StartClock) {
  TSectionItemDatei& f = *FProjektDatei;
  const QString name = f.DateiName();
  ProjektServicesHook().EscPressed();
  const int64_t n = f.BoundSectionCount(
      f.ReadInteger(QStringLiteral("Project_Globals"), QStringLiteral("CommandCount"), -1),
      QStringLiteral("CommandCount"));
  CommandListManagerLog(QStringLiteral("OpenProject: ") + name + QStringLiteral("...begin reading ") +
                        QString::number(n) + QStringLiteral(" commands..."));
  TSectionNames names(u"Command_");
  for (int64_t i = 0; i < n; ++i) {
    // One name has to be drawn on each turn, also for a command that then fails, or the following
    // sections would be read under the wrong number.
    const QString& section = names.Next();
    try {
      if (TCustomCommand::CreateLoadData(FCommandListManager, f, section) == nullptr)
        FContainsUnknownCommands = true;
    } catch (const std::exception& e) {
      // The user decides for each failing command. Yes goes on with the next one, any other answer
      // fails the whole opening.
      if (AskUser(QString::fromUtf8(e.what()) + QStringLiteral("\r\n\r\nContinue loading?"),
                  QStringLiteral("Exception while loading command ") + QString::number(i), MB_YESNO) != IDYES)
        return false;
    }
    if (ProgramClosing.load()) return false;
    if (AskAbortOnEsc()) return false;
  }
  if (FContainsUnknownCommands)
    CommandListManagerLog(QStringLiteral("OpenProject: ") + name + QStringLiteral("...reading ") +
                          QString::number(n) +
                          QStringLiteral(" commands...FAILED caused by unkonwn command type(s)"));
  else
    CommandListManagerLog(QStringLiteral("OpenProject: ") + name + QStringLiteral("...reading ") +
                          QString::number(n) + QStringLiteral(" commands...OK (in ") +
                          ProjectTransportHook().MSToTimeStr(GetGlobalMSecClock() - StartClock) +
                          QStringLiteral(")"));
  return true;
}

// Asks the file for each registered class at each of its addresses. For TControlCommand at address
// 3 the count stands in "TControlCommandList_for_Address_3" and the first command in
// "TControlCommand3_Nr_0".
bool TMehrSpurProjekt::ReadCommands_PerClass() {
  TSectionItemDatei& f = *FProjektDatei;
  const QString kCount = QStringLiteral("CommandCount");
  for (TCustomCommandClass cls : RegisteredCommandClasses()) {
    for (int32_t a = cls->MINAddress(); a <= cls->MAXAddress(); ++a) {
      QString className = cls->ClassName();
      // Captures className by reference, so after the name is changed below the same call builds
      // the section name with the older class name.
      auto listSection = [&] { return className + QStringLiteral("List_for_Address_") + QString::number(a); };
      int64_t count = f.ReadInteger(listSection(), kCount, -1);
      // This class was stored under another name before. The count of -1 tells an absent list from
      // an empty one, so the old name is tried when the new one has no entry at all.
      if (count < 0 && className == QLatin1String("TControlCommand")) {
        className = QStringLiteral("TSpeakerSupportCommand");
        count = f.ReadInteger(listSection(), kCount, -1);
      }
      count = f.BoundSectionCount(count, listSection() + QStringLiteral(" CommandCount"));
      for (int64_t j = 0; j < count; ++j) {
        const QString section = className + QString::number(a) + QStringLiteral("_Nr_") + QString::number(j);
        const int64_t type = f.ReadInteger(section, QStringLiteral("Type"), -1);
        // A command without a type takes the class of its list. The clamp keeps a huge number from
        // wrapping in the cast: 4294967309 becomes the largest int32 and not 13.
        TCustomCommandClass c =
            type < 0 ? cls
                     : ClassFromCommandClassID(static_cast<int32_t>(std::clamp<int64_t>(type, -1, INT32_MAX)),
                                               cls);
        if (c == nullptr || !c->CanCreate()) {
          FContainsUnknownCommands = true;  // a class whose subsystem did not install it
          // Leaves just this list; the other addresses and classes are still read.
          break;
        }
        TCustomCommand* command = c->Create(FCommandListManager);
        if (command) {
          try {
            command->LoadData(f, section);
          } catch (const std::exception& e) {
            CommandListManagerLog(QStringLiteral("OpenProject: ") + section +
                                  QStringLiteral(" LoadData exception: ") + QString::fromUtf8(e.what()) +
                                  QStringLiteral(" -> command dropped"));
            // A command whose data failed to load is removed again and the reading goes on without
            // asking, unlike in the newer format.
            command->DeleteCommand();
          }
        }
        if ((j & 255) == 0) ProcessMessagesThrottled();
        if (ProgramClosing.load()) return false;
        if (AskAbortOnEsc()) return false;
      }
    }
  }
  // These classes are looked up but not loaded. One non-empty list is enough to note that the file
  // holds commands this program can't show, and the search stops there.
  for (TCustomCommandClass cls : IncompatibleCommandClasses()) {
    for (int32_t a = cls->MINAddress(); a <= cls->MAXAddress() && !FContainsUnknownCommands; ++a)
      if (f.ReadInteger(cls->ClassName() + QStringLiteral("List_for_Address_") + QString::number(a), kCount,
                        0) > 0)
        FContainsUnknownCommands = true;
    if (FContainsUnknownCommands) break;
  }
  return true;
}

// Older files ended an image with a command that names no file. This gives each image command a
// duration instead and then deletes the empty ones. It reads the store's lists, so they must be up
// to date before the call.
void TMehrSpurProjekt::Convert_LoadObjectCommands() {
  IProjectVisualCommandsHook& visual = ProjectVisualCommandsHook();
  TCommandListmanager* store = FCommandListManager;
  TCustomCommandClass lo = CreatableClass(IDObjectLoadObject);
  TCustomCommandClass rgb = ClassFromCommandClassID(IDObjectFadeColorRGB, nullptr);
  TCustomCommandClass alpha = ClassFromCommandClassID(IDObjectFadeColorA, nullptr);
  if (lo != nullptr) {
    for (int32_t a = 0; a <= lo->MAXAddress(); ++a) {
      TCommandList* list = store->GetCommandList(lo, a, false);
      if (!list) continue;
      // The first pass leaves the empty commands in place because they still mark where the image
      // before them ends. Deleting them here would stretch that image to the next one.
      for (int32_t i = 0; i < list->CommandCount(); ++i) {
        TCustomCommand* c = list->GetCommand(i);
        if (!c || c->CommandDeleted() || visual.LoadObjectImageFile(c).isEmpty()) continue;
        const int64_t s = c->StartZeit();
        // Looks for the nearest fade of either kind behind the start; -1 means none was found, and
        // the command then keeps its place.
        int64_t t = -1;
        for (TCustomCommandClass fadeClass : {rgb, alpha}) {
          TCommandList* fades = fadeClass ? store->GetCommandList(fadeClass, a, false) : nullptr;
          if (!fades) continue;
          int32_t idx = fades->IndexOfFirstCommandBehindPosition(s);
          if (idx < 0 || idx >= fades->CommandCount()) continue;
          TCustomCommand* fade = fades->GetCommand(idx);
          // The index can point at a fade that starts before s, so one step further is taken if
          // there is one. The next line still accepts just a start strictly behind s.
          if (fade->StartZeit() < s && idx < fades->CommandCount() - 1) fade = fades->GetCommand(idx + 1);
          if (fade->StartZeit() > s && (t < 0 || fade->StartZeit() < t)) t = fade->StartZeit();
        }
        if (t >= 0) {
          // The start moves to the fade and the time in between becomes preload: a command at
          // 1,000,000 with a fade at 6,000,000 starts at 6,000,000 and preloads for 5,000,000, or
          // 500 ms.
          c->SetStartZeit(t);
          visual.SetPreloadTime(c, t - s);
        }
        // The duration is measured from the start as it is after the move above, so it must not be
        // computed earlier. The last command of a list lasts until the end of the project.
        TCustomCommand* next = c->CommandAtRelativePos(1, false);
        if (next && !next->CommandDeleted())
          c->SetDauer(next->StartZeit() - c->StartZeit());
        else if (i == list->CommandCount() - 1)
          c->SetDauer(store->MaxPositionInProjekt(false) - c->StartZeit());
      }
      // Runs from the end so that a deletion does not shift the entries still to be visited.
      for (int32_t i = list->CommandCount() - 1; i >= 0; --i) {
        TCustomCommand* c = list->GetCommand(i);
        if (c && !c->CommandDeleted() && visual.LoadObjectImageFile(c).isEmpty()) c->DeleteCommand();
      }
    }
  }
  TCustomCommandClass mod = CreatableClass(IDModifierLoadObject);
  if (mod == nullptr) return;
  for (int32_t a = 0; a <= mod->MAXAddress(); ++a) {
    TCommandList* list = store->GetCommandList(mod, a, false);
    if (!list) continue;
    // One backward pass is enough here. With two empty commands in a row, the later one sets the
    // duration of the earlier, which then ends the real command before it at its own start.
    for (int32_t i = list->CommandCount() - 1; i >= 0; --i) {
      TCustomCommand* c = list->GetCommand(i);
      if (!c || c->CommandDeleted()) continue;
      if (visual.ModifierImageFile(c).isEmpty()) {
        TCustomCommand* prev = i > 0 ? list->GetCommand(i - 1) : nullptr;
        // The predecessor lasts up to the empty command: from 2,000,000 to 9,000,000 gives
        // 7,000,000. This has to happen before the deletion, while the start can still be read.
        if (prev && !prev->CommandDeleted()) prev->SetDauer(c->StartZeit() - prev->StartZeit());
        c->DeleteCommand();
      } else if (i == list->CommandCount() - 1 && c->Dauer() == 0) {
        // The test for a duration of 0 leaves a length that is already set untouched.
        c->SetDauer(store->MaxPositionInProjekt(false) - c->StartZeit());
      }
    }
  }
}

// Set-parameters commands within 10 ms of the end of their load-object command take the new
// default values. The count of changed commands.
int32_t TMehrSpurProjekt::Convert_SetParametersCommands(bool OnlySelected, double Version) {
  IProjectVisualCommandsHook& visual = ProjectVisualCommandsHook();
  TCustomCommandClass sp = CreatableClass(IDObjectSetParameters);
  // Used just for its name in the log, so nullptr is allowed here and the conversion still runs.
  TCustomCommandClass lo = ClassFromCommandClassID(IDObjectLoadObject, nullptr);
  if (sp == nullptr) return 0;
  const QString first = OnlySelected ? QStringLiteral("Loading older macro (") +
                                           FloatToStrFixedSettings(Version) + QStringLiteral(")...")
                                     : QStringLiteral("[V5.10]Converter: Adjusting older project (") +
                                           FloatToStrFixedSettings(Version) + QStringLiteral(")...");
  CommandListManagerLog(first);
  CommandListManagerLog(QStringLiteral(" -> Setting new default-values for [") + sp->CommandName() +
                        QStringLiteral("] commands at end of [") + (lo ? lo->CommandName() : QString()) +
                        QStringLiteral("] commands..."));
  int32_t changed = 0;
  for (int32_t a = 0; a <= sp->MAXAddress(); ++a) {
    TCommandList* list = FCommandListManager->GetCommandList(sp, a, false);
    if (!list) continue;
    for (int32_t i = list->CommandCount() - 1; i >= 0; --i) {
      TCustomCommand* c = list->GetCommand(i);
      // For a macro the selection holds the commands just loaded, so those that were in the
      // project before stay as they are.
      if (!c || c->CommandDeleted() || (OnlySelected && !c->Selected())) continue;
      // Commands that already have the default values are left out of the count. The caller marks
      // the project as modified when the count is above 0.
      if (visual.SetParametersAreDefault(c)) continue;
      TCustomCommand* ref = visual.FindReferenceLoadObjectCommand(c);
      if (!ref || ref->CommandDeleted()) continue;
      // Both times are cut to whole milliseconds before they are compared. With an end at 5000 ms,
      // starts from 4991 to 5009 ms are taken and 5010 ms is not.
      const int64_t endMs = (ref->StartZeit() + ref->Dauer()) / PosPerMS;
      const int64_t startMs = c->StartZeit() / PosPerMS;
      if (std::llabs(endMs - startMs) >= 10) continue;
      visual.SetParametersToDefault(c);
      ++changed;
      CommandListManagerLog(
          QStringLiteral("   Setting new default-values for SetParameters-command[Address:") +
          QString::number(a) + QStringLiteral(" Position:") +
          TransportHook().PositionToTimeStr(c->StartZeit(), false) + QStringLiteral("]"));
    }
  }
  CommandListManagerLog(QStringLiteral("   Changed ") + QString::number(changed) +
                        QStringLiteral(" commands..."));
  CommandListManagerLog(OnlySelected ? QStringLiteral("Loading older macro (") +
                                           FloatToStrFixedSettings(Version) + QStringLiteral(") FINISHED")
                                     : first + QStringLiteral(" FINISHED"));
  return changed;
}
