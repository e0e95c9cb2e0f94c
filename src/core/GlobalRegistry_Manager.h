#pragma once
// The registry manager: the hand-over queue of command strings and file names that a second
// instance, another thread or the remote-command layer passes to the running instance, the
// program's per-caller text values, and the desktop associations of the file types.
//
// Every operation (but IsLinkableFileType) first takes the named mutex
// "ORV_GlobalRegistryManager_Mutex", which serialises all threads of all instances; it is
// recursive for the holding thread, so operations may call each other. An operation that
// does not get it within SyncMutexTimeoutMSec returns false or does nothing.

#include "platform/ORVRegistry.h"

#include <QString>

#include <cstdint>
#include <memory>

struct TFileTypeDescr;
class TNamedMutex;
class TNamedEvent;

inline constexpr char GlobalRegistryManagerMutexName[] = "ORV_GlobalRegistryManager_Mutex";
// The start-up manager's open-files event; set here after an entry is queued.
inline constexpr char ApplicationOpenFilesEventName[] = "Caldrix2_ApplicationOpenFiles_Event";

class TGlobalRegistryManager : public TORVRegistry {
 public:
  TGlobalRegistryManager();
  ~TGlobalRegistryManager() override;

  // Queues the text under the next free value name of this process and sets the open-files
  // event; false for an empty text or when it could not be written.
  bool AddCommandToExecute(const QString& ACommandString);
  // The oldest queued entry (deleted unless OnlyCheckDontDelete); false when none is left.
  bool GetNextCommandToExecute(QString& ACommandString, bool OnlyCheckDontDelete);
  // A text value under any root, opened read-only; false when the key or value is missing.
  bool ReadKey(const QString& aKey, const QString& aValueName, QString& ValueContent, TRegRootKey aRootKey);
  // The current user's "\Software\ORV Team Halder\" + SubKey.
  bool ReadValueFromCaldrix2Key(const QString& SubKey, const QString& Entry, QString& Value);
  bool WriteValueToCaldrix2Key(const QString& SubKey, const QString& Entry, const QString& Value);

  // Takes no mutex.
  bool IsLinkableFileType(const TFileTypeDescr& AFileTypeDescr) const;
  // Also fills the two IsLinkedToApplication_ fields.
  bool IsLinkedToApplication(const TFileTypeDescr& AFileTypeDescr);
  // Links or unlinks one type after its LinkedToApplication; true only when a link was written.
  bool LinkToApplication(const TFileTypeDescr& AFileTypeDescr);
  // false: links the open-types rows the user chose; true: unlinks the others.
  void LinkToApplication_Caldrix2_CompatibleFileTypes(bool OnlyUnlinkOthers);

  // The class name the last IsLinkedToApplication found for the ending, and that class's
  // open command when it is the program's.
  QString IsLinkedToApplication_ReadStringValue;
  QString IsLinkedToApplication_ReadStringValue_OutReaded;

  // How long each operation waits for the mutex; tests shorten it.
  int64_t SyncMutexTimeoutMSec = 100000;

 private:
  QString ProgIDOf(const TFileTypeDescr& AFileTypeDescr) const;
  bool UpdateLinkToApplicationKey(const QString& ClassName, const TFileTypeDescr& AFileTypeDescr);
  bool RemoveProgIDKeys(const QString& ClassName, const TFileTypeDescr& AFileTypeDescr);

  std::unique_ptr<TNamedMutex> TheSyncMutex;
  std::unique_ptr<TNamedEvent> FOpenFilesEvent;
};

// The running program's manager; nullptr until created.
extern TGlobalRegistryManager* GlobalRegistryManager;
// The manager, created first when it does not exist yet (queueing and draining callers).
TGlobalRegistryManager* GetGlobalRegistryManager();

// This unit's initialisation: creates the manager in the first instance.
void GlobalRegistry_Manager_Initialization();
// This unit's finalisation: frees the manager, clears FileTypeClassPrefix, then calls the
// start-up manager's exit step.
void GlobalRegistry_Manager_Finalization();

// The core's services for the platform folder: the failures of the registry and instance-lock
// layers go to the log (tag "Global").
void InstallCoreHooks();
void RemoveCoreHooks();
