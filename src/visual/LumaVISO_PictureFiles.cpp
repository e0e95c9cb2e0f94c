/*
 * Shares loaded picture files among the commands and frees them once nobody uses them. A command's
 * request passes through one adapter object to the manager, which finds or makes the entry, and
 * the adapter then adds the reference. Dropping the last reference only sets a scan index;
 * IdleAction later walks it down in short slices and releases entries. One recursive lock guards
 * the manager's list and lets its methods call each other. The manager has to be created first,
 * since without it requests yield no picture. The rest builds and runs the picture open dialog.
 */
#include "visual/LumaVISO_PictureFiles.h"

#include "core/Global_StartupManager_State.h"
#include "core/Globale_Definitionen_FileTypes.h"
#include "project/MehrSpurProjekt_Hooks.h"
#include "ui/QMT_Components.h"
#include "visual/LumaVISO_Manager.h"

#include <QFileInfo>
#include <QStringList>

#include <algorithm>
#include <chrono>
#include <exception>

std::atomic<TGlobalImageDateiManager*> GlobalImageDateiManager{nullptr};

namespace {

// The manager installs this as its DataFileClass. The casts to TImageDatei in the manager rely on
// the entries being of this type.
TDataFile* CreateImageDatei(TDataFileList* AOwner) { return new TImageDatei(AOwner); }

// The missing-file question: true when the file exists or the operator found or chose one.
bool FileThereOrFound(QString& Name, bool SearchTheFile) {
  // A folder of that name does not count as a file and leads to the question. Name may be
  // different afterwards.
  if (QFileInfo(Name).isFile()) return true;
  return ProjektServicesHook().FileNotFoundDLG(Name, false, SearchTheFile);
}

// The references the commands hold through the interface: one token, counted once per Get.
class TPictureFiles final : public IVisualTracksPictureFiles {
 public:
  TQMT_Bitmap* Get_ImageDatei(const TQMT_BitmapProperties& Properties, bool SearchFile,
                              QString& ResolvedName) override {
    TGlobalImageDateiManager* m = GlobalImageDateiManager.load();
    if (!m) return nullptr;
    // Works on a copy, because the lookup may replace the file names in it; the resolved name is
    // taken from there afterwards.
    TQMT_BitmapProperties p = Properties;
    TImageDatei* entry = nullptr;
    try {
      entry = m->Get_ImageDatei(p, SearchFile, false);
    } catch (const std::exception& e) {
      LumaVISOManagerLog(QStringLiteral("TGlobalImageDateiManager.Get_ImageDatei(") + Properties.RGBFileName +
                         QStringLiteral(") exception: ") + QString::fromUtf8(e.what()));
      return nullptr;
    }
    if (!entry) return nullptr;
    // All commands share this one token, so the count equals the number of successful Gets, and
    // each of them needs its own RemoveReference.
    entry->AddReference(this);
    ResolvedName = p.RGBFileName;
    return entry->Image();
  }
  void RemoveReference(TQMT_Bitmap* Image) override {
    TGlobalImageDateiManager* m = GlobalImageDateiManager.load();
    // A null picture, a picture the cache does not own and a missing manager all end as no entry
    // and are ignored.
    TImageDatei* entry = m && Image ? m->EntryOf(Image) : nullptr;
    if (!entry) return;
    entry->RemoveReference(this);
    // The last holder let go: the next idle steps free the picture.
    if (entry->ReferenceCount() == 0) m->ForceFreeUnused_Images();
  }
  bool Reload(TQMT_Bitmap* Image, bool Rebuild) override {
    // Rebuild skips the up-to-date test and reloads in any case.
    if (!Image || (!Rebuild && Image->IsUpToDate(true))) return false;
    return Image->Reload();
  }
  bool ResolveMissingFile(QString& Name) override {
    // The question gets a copy, so Name stays as it was when no file is chosen.
    QString n = Name;
    if (!ProjektServicesHook().FileNotFoundDLG(n, false, true)) return false;
    Name = n;
    return true;
  }
};

}  // namespace

// The bitmap exists from construction on, so the manager's searches can read its properties
// without a null test.
TImageDatei::TImageDatei(TDataFileList* AOwner)
    : TDataFile(AOwner), FImage(std::make_unique<TQMT_Bitmap>()) {}

TImageDatei::~TImageDatei() = default;

QString TImageDatei::GetDataFileName() const { return FImage ? FImage->Properties().RGBFileName : QString(); }

TGlobalImageDateiManager::TGlobalImageDateiManager() {
  std::scoped_lock lock(FAccess_CS);
  DataFileClass = &CreateImageDatei;
}

TGlobalImageDateiManager::~TGlobalImageDateiManager() {
  std::scoped_lock lock(FAccess_CS);
  // The entries are destroyed here, while the manager's own members still exist; by the time the
  // base destructor runs, FAccess_CS is already gone.
  DestroyAllDataFiles();
}

bool TGlobalImageDateiManager::IsMyFileType(const QString& AFileName) const { return IsImageFile(AFileName); }

TImageDatei* TGlobalImageDateiManager::GetImageDatei(int32_t Index) const {
  return static_cast<TImageDatei*>(GetDataFile(Index));
}

// A linear search by address; the bitmap's content plays no part.
TImageDatei* TGlobalImageDateiManager::EntryOf(const TQMT_Bitmap* Image) const {
  std::scoped_lock lock(FAccess_CS);
  for (int32_t i = 0, n = GetCount(); i < n; ++i)
    if (TImageDatei* e = GetImageDatei(i); e && e->Image() == Image) return e;
  return nullptr;
}

// Searches the known entries, then makes sure the files exist, searches again and only then makes
// a new entry.
TImageDatei* TGlobalImageDateiManager::Get_ImageDatei(TQMT_BitmapProperties& Infos, bool SearchTheFile,
                                                      bool /*AllowNETSearch*/) {
  std::scoped_lock lock(FAccess_CS);
  if (Infos.RGBFileName.isEmpty()) return nullptr;
  // A known description first: its files were found when it was made, and names compare without
  // regard to case, also on file systems that tell them apart.
  auto known = [&]() -> TImageDatei* {
    for (int32_t i = 0, n = GetCount(); i < n; ++i)
      if (TImageDatei* e = GetImageDatei(i); e && e->Image()->Properties().Equals(Infos)) return e;
    return nullptr;
  };
  if (TImageDatei* e = known()) return e;
  if (!FileThereOrFound(Infos.RGBFileName, SearchTheFile)) return nullptr;
  // The alpha file is optional, but once named it must exist too, or no entry is made.
  if (!Infos.AlphaFileName.isEmpty() && !FileThereOrFound(Infos.AlphaFileName, SearchTheFile)) return nullptr;
  if (TImageDatei* e = known()) return e;  // the question may have named a known file
  auto* entry = static_cast<TImageDatei*>(DataFileClass(this));
  entry->Image()->AssignImage(Infos);
  return entry;
}

void TGlobalImageDateiManager::ForceFreeUnused_Images() {
  if (ProgramNotRunning.load()) return;
  std::scoped_lock lock(FAccess_CS);
  // Only marks the start: with 4 entries the scan begins at index 3. An empty list gives -1, which
  // means no scan is running.
  FIndexOfImageToReleaseIfPossible = GetCount() - 1;
}

void TGlobalImageDateiManager::IdleAction(void* /*Sender*/, int64_t /*IdleTime*/) {
  if (ProgramNotRunning.load() || FIndexOfImageToReleaseIfPossible < 0) return;
  std::scoped_lock lock(FAccess_CS);
  try {
    int32_t& i = FIndexOfImageToReleaseIfPossible;
    // Entries may have gone since the previous slice, so the index is brought back inside the
    // list.
    i = std::min(i, GetCount() - 1);
    LumaVISOManagerLog(QStringLiteral("Scanning for unused images (") + QString::number(i) +
                       QStringLiteral(")..."));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(5);
    do {
      TImageDatei* e = GetImageDatei(i);
      if (e && e->ParentFileList()) {
        // An entry that fails to release is passed over, and the scan goes on with the next one.
        try {
          e->Release(nullptr);  // freed when no command holds it
        } catch (const std::exception&) {
        }
      }
      // Going downwards keeps the scan complete: when the entry at index 3 leaves the list, the
      // entries at 2, 1 and 0 keep their places.
      --i;
    } while (i >= 0 && std::chrono::steady_clock::now() < deadline);
    if (i < 0) LumaVISOManagerLog(QStringLiteral("Scanning for unused images finished"));
  } catch (const std::exception& e) {
    LumaVISOManagerLog(QStringLiteral("TGlobalImageDateiManager.IdleAction exception: ") +
                       QString::fromUtf8(e.what()));
  }
}

void CreateGlobalImageDateiManager() {
  if (!GlobalImageDateiManager.load()) GlobalImageDateiManager = new TGlobalImageDateiManager();
}

// The pointer is set to null before the manager is destroyed, so later callers find none. A second
// call deletes nullptr, which does nothing.
void FreeGlobalImageDateiManager() { delete GlobalImageDateiManager.exchange(nullptr); }

IVisualTracksPictureFiles& VisualEnginePictureFiles() {
  static TPictureFiles files;
  return files;
}

// A group row Pictures followed by PNG (.png) and JPEG (.jpg) gives
// Pictures|*.png;*.jpg|PNG|*.png|JPEG|*.jpg|All files|*.
QString FileTypesOpenDialogFilter(const TFileTypeDescrArray& Types) {
  QStringList parts;
  QString group;
  QStringList groupEndings, rows;
  const auto flushGroup = [&] {
    // A group without endings gets no filter, and rows before the first group row are listed
    // without a collective one.
    if (!group.isEmpty() && !groupEndings.isEmpty()) parts << group << groupEndings.join(QLatin1Char(';'));
    parts << rows;
    rows.clear();
    groupEndings.clear();
  };
  for (const TFileTypeDescr& t : Types) {
    if (t.Ending.isEmpty()) {
      // The rows gathered so far belong to the previous group, so they are written out before the
      // name changes.
      flushGroup();
      group = t.Descr;
      continue;
    }
    const QString e = QStringLiteral("*") + t.Ending;
    groupEndings << e;
    rows << t.Descr << e;
  }
  // No group row follows the last group, so it has to be written out here.
  flushGroup();
  parts << QStringLiteral("All files") << QStringLiteral("*");
  return parts.join(QLatin1Char('|'));
}

TQMTOpenPictureDialog* TGlobalImageDateiManager::OpenDialog_ImageFile() {
  if (!FOpenDialog_ImageFile) {
    FOpenDialog_ImageFile = std::make_unique<TQMTOpenPictureDialog>();
    FOpenDialog_ImageFile->setObjectName(QStringLiteral("OpenDialog_ImageFile"));
  }
  // The table may have grown (decoders found after start-up): the filter follows it.
  FOpenDialog_ImageFile->Filter = FileTypesOpenDialogFilter(ImageFileTypes);
  return FOpenDialog_ImageFile.get();
}

bool ExecuteOpenDialog_ImageFile(QString& Name) {
  TGlobalImageDateiManager* m = GlobalImageDateiManager.load();
  if (m == nullptr) {
    LumaVISOManagerLog(QStringLiteral("OpenDialog_ImageFile: no picture-file manager, no picture can be chosen"));
    return false;
  }
  TQMTOpenPictureDialog* d = m->OpenDialog_ImageFile();
  // The dialog object is kept between calls, so the filter chosen last time is set back.
  d->FilterIndex = 1;
  return ExecuteOpenDialogWithName(d, Name);
}

// Name changes only when the dialog is confirmed; after a cancel it still holds the caller's
// value.
bool ExecuteOpenDialogWithName(TQMTOpenDialog* Dialog, QString& Name) {
  Dialog->FileName = Name;
  // An empty name also clears the start folder left by an earlier call. The name /pics/a.png
  // starts the dialog in /pics.
  Dialog->InitialDir = Name.isEmpty() ? QString() : QFileInfo(Name).absolutePath();
  if (!Dialog->Execute()) return false;
  Name = Dialog->FileName;
  return true;
}
