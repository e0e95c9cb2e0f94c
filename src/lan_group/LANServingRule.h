#pragma once
// What a LAN server hands out: only the open project's own files, the files its commands use,
// the warp and mask files of its preset and what lies in the project's folder or a media search
// folder. Every name is checked by its canonical path (links resolved), so a client cannot
// reach other files by "..", links or other spellings. Main thread.

#include "platform/HookSlot.h"

#include <QString>
#include <QStringList>

// The server's project as the serving rule sees it; the program installs the real one, tests
// a fake. Without one nothing is served.
struct ILANServedFiles {
  virtual ~ILANServedFiles() = default;
  // Full name of the current project file; empty while none is open.
  virtual QString ProjectFileName() = 0;
  // Files the project's commands use (shader includes among them).
  virtual QStringList UsedFiles() = 0;
  // Warp and soft-edge mask files of the server's multi-head preset.
  virtual QStringList PresetFiles() = 0;
  // The user's media search folders (searched with their subfolders).
  virtual QStringList MediaFolders() = 0;
  // Folder of the project's undo files.
  virtual QString UndoFolder() = 0;
};
void SetLANServedFiles(ILANServedFiles* Source);
ILANServedFiles* LANServedFiles();

namespace lan {

// The undo file of the current project for a requested undo name: the plain name in the undo
// folder, when it belongs to the project (project file name + "." + extension); else empty.
QString ServedUndoFileName(ILANServedFiles& Source, const QString& Requested);
// True when the file exists and may go to a client.
bool MayServeFile(ILANServedFiles* Source, const QString& FileName);

}  // namespace lan

// The program's project, search folders and preset as served files (installed by the LAN group).
ILANServedFiles& ProgramLANServedFiles();
