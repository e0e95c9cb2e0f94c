#pragma once
// The project targets' surroundings: the process-wide services a document needs, the control
// track's real command classes, a temporary folder in RAM and a timeline stand-in that takes
// the track types a project file names. Call SetupProject once, from LLVMFuzzerInitialize.

#include "FuzzSupport.h"
#include "core/Global_StartupManager_State.h"
#include "core/Global_SyncThreadAccessManager.h"
#include "core/Globale_Definitionen_FileTypes.h"
#include "core/Globale_Definitionen_Setup.h"
#include "core/Datei_SectionItem.h"
#include "project/MehrSpurProjekt_Hooks.h"
#include "timeline/Control_Manager.h"

#include <QDir>
#include <QString>
#include <QStringList>

#include <cstdint>

namespace fuzzsupport {

// Tracks are counted, not built: the reader's part ends at the hook.
struct TTimelineStandIn : IMehrSpurControlHook {
  int32_t Tracks = 0;
  TBaseCustomMehrSpurControl* Handle() { return reinterpret_cast<TBaseCustomMehrSpurControl*>(this); }
  bool IsMehrSpurControl(TBaseCustomMehrSpurControl* C) override { return C == Handle(); }
  int32_t TrackCount(TBaseCustomMehrSpurControl*) override { return Tracks; }
  QString TrackClassName(TBaseCustomMehrSpurControl*, int32_t) override {
    return QStringLiteral("TControlSpurControl");
  }
  bool CreateAndAddTrack(TBaseCustomMehrSpurControl*, const QString& ClassName, TSectionItemDatei& File,
                         const QString& Section) override {
    static const QStringList known{"TControlSpurControl", "TWaveSpurControl", "TLumaVISOGlobalSpurControl",
                                   "TLumaVISOObjectSpurControl", "TPCOMSpurControl"};
    if (!known.contains(ClassName) || Tracks >= 512) return false;
    (void)File.ReadString(Section, QStringLiteral("Name"), QString());
    ++Tracks;
    return true;
  }
};

inline TTimelineStandIn& Timeline() {
  static TTimelineStandIn timeline;
  return timeline;
}

// Undo files, backups and the user's folders go to the RAM folder.
inline void SetupProject(const char* Name) {
  UseRamHome(Name);
  // The readers run as in the started program: a store updates its lists when its lock is left.
  ProgramNotRunning = false;
  CreateGlobalSyncThreadAccessManager();
  if (OpenableFileTypes.empty()) BuildAllFileTypes();
  TempPath = RamPath(Name, QStringLiteral("temp/"));
  QDir().mkpath(TempPath);
  RegisterControlCommandClasses();
  SetMehrSpurControlHook(&Timeline());
}

}  // namespace fuzzsupport
