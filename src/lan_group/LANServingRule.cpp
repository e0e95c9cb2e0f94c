/*
 * Decides whether a file may go to a client of the LAN group. MayServeFile resolves the requested
 * path to its canonical form and compares it with what an ILANServedFiles source reports: the
 * project, its undo steps, used files, presets and media folders. TProgramServedFiles answers
 * those questions from the running program, and the hook slot holds the source that is installed.
 * Without an open project every request is refused.
 */
#include "lan_group/LANServingRule.h"

#include "core/Globale_Definitionen_FileTypes.h"
#include "core/Globale_Definitionen_Setup.h"
#include "core/SearchPath_Manager.h"
#include "playback/GlobalMedia_Manager.h"
#include "playback/GlobalMedia_Manager_ProjectAdapter.h"
#include "project/CommandList_Manager_Store.h"
#include "project/MehrSpurProjekt.h"

#include <QDir>
#include <QFileInfo>

namespace {

THookSlot<ILANServedFiles> g_ServedFiles{"LANServedFiles"};

QString Canonical(const QString& Path) {
  if (Path.isEmpty()) return QString();
  return QFileInfo(Path).canonicalFilePath();  // empty when it does not exist
}

// CanonicalPath must already be canonical, since only Other is resolved here. A missing Other
// resolves to empty and matches nothing.
bool SameFile(const QString& CanonicalPath, const QString& Other) {
  const QString c = Canonical(Other);
  return !c.isEmpty() && c == CanonicalPath;
}

bool InsideFolder(const QString& CanonicalPath, const QString& Folder) {
  const QString c = Canonical(Folder);
  if (c.isEmpty() || c == u"/") return false;  // the root folder holds everything
  // The added slash keeps siblings out: /data/show takes in /data/show/a.wav but not
  // /data/show2/a.wav.
  return CanonicalPath.startsWith(c + u'/');
}

QString PlainName(const QString& Name) {
  QString n = Name;
  n.replace(u'\\', u'/');
  return n.mid(n.lastIndexOf(u'/') + 1);
}

}  // namespace

void SetLANServedFiles(ILANServedFiles* Source) { g_ServedFiles.Set(Source); }
ILANServedFiles* LANServedFiles() { return g_ServedFiles.Installed(); }

namespace lan {

// Keeps only the last part of the requested name and places it in the undo folder; whether the
// file exists is left to the caller.
QString ServedUndoFileName(ILANServedFiles& Source, const QString& Requested) {
  const QString project = Source.ProjectFileName();
  const QString plain = PlainName(Requested);
  if (project.isEmpty() || plain.isEmpty() || plain.startsWith(u'.') || !IsUndoFileExtension(plain)) return QString();
  // The undo manager names its steps after the project with the extension's dot made '_'.
  const QString name = QFileInfo(project).fileName();
  QString stem = name;
  // For a project "Show.abc" the stem is "Show_abc", so undo names beginning "Show_abc." or
  // "Show.abc." pass and "Show2_abc." does not.
  if (const qsizetype dot = stem.lastIndexOf(u'.'); dot > 0) stem[dot] = u'_';
  if (!plain.startsWith(stem + u'.', Qt::CaseInsensitive) && !plain.startsWith(name + u'.', Qt::CaseInsensitive))
    return QString();
  const QString folder = Source.UndoFolder();
  if (folder.isEmpty()) return QString();
  return QDir::cleanPath(folder + u'/' + plain);
}

bool MayServeFile(ILANServedFiles* Source, const QString& FileName) {
  if (!Source || FileName.isEmpty() || FileName.contains(QChar(0))) return false;
  const QString path = Canonical(FileName);
  if (path.isEmpty() || !QFileInfo(path).isFile()) return false;
  const QString project = Source->ProjectFileName();
  if (project.isEmpty()) return false;
  if (SameFile(path, project)) return true;
  // ServedUndoFileName drops subfolders, so the comparison holds only for a file directly in the
  // undo folder that carries this project's name. Other undo files go on to the tests below.
  if (IsUndoFileExtension(path) && InsideFolder(path, Source->UndoFolder()) &&
      SameFile(path, ServedUndoFileName(*Source, path)))
    return true;
  if (InsideFolder(path, QFileInfo(project).absolutePath())) return true;
  for (const QString& f : Source->UsedFiles())
    if (SameFile(path, f)) return true;
  for (const QString& f : Source->PresetFiles())
    if (SameFile(path, f)) return true;
  for (const QString& folder : Source->MediaFolders())
    if (InsideFolder(path, folder)) return true;
  return false;
}

}  // namespace lan

namespace {

class TProgramServedFiles final : public ILANServedFiles {
 public:
  QString ProjectFileName() override {
    TGlobalMediaManager* gmm = GlobalMediaManager.load();
    IGMM_MehrSpurProjekt* p = gmm ? gmm->MehrSpurProjekt() : nullptr;
    return p ? p->ProjektDateiName() : QString();
  }
  QStringList UsedFiles() override {
    TGlobalMediaManager* gmm = GlobalMediaManager.load();
    // The cast gives null for a missing project and for any other implementation of the interface;
    // both end in an empty list.
    auto* adapter = gmm ? dynamic_cast<TGMMProjektAdapter*>(gmm->MehrSpurProjekt()) : nullptr;
    TMehrSpurProjekt* p = adapter ? adapter->Projekt() : nullptr;
    TCommandListmanager* store = p ? p->CommandListManager() : nullptr;
    return store ? store->UsedFilesList() : QStringList();
  }
  QStringList PresetFiles() override {
    // The preset folders hold the warps and masks every preset of this server names.
    QStringList files;
    // Reads the folders anew at each call, without their subfolders.
    for (const QString& folder : {WarpPresetsFolder, SoftedgeMaskPresetsFolder}) {
      if (folder.isEmpty()) continue;
      const QDir dir(folder);
      for (const QString& name : dir.entryList(QDir::Files))
        if (IsWarpFile(name) || IsSoftedgeMaskFile(name)) files << dir.filePath(name);
    }
    return files;
  }
  QStringList MediaFolders() override {
    if (!SearchPathManager) return {};
    QStringList folders;
    for (const QString& line : SearchPathManager->SearchPath().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
      if (!line.trimmed().isEmpty()) folders << line.trimmed();
    return folders;
  }
  QString UndoFolder() override { return TempPath; }
};

}  // namespace

ILANServedFiles& ProgramLANServedFiles() {
  // Made at the first call and kept until the program ends, so the reference may be held.
  static TProgramServedFiles files;
  return files;
}
