#pragma once
// The program's one cache of picture files: each distinct picture description is one entry that
// owns its bitmap; commands hold references on the entries they show. Entries no command holds
// any more are freed a few at a time in the main thread's idle step; the last reference a
// command drops asks for such a scan.

#include "core/DataFile.h"
#include "core/Globale_Definitionen_FileTypes.h"
#include "render/objects/QMT_Bitmap.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

class TGlobalImageDateiManager;
class TQMTOpenPictureDialog;

// The shared picture documents: one counted reference per Get; nullptr when there is no such
// picture (the command then keeps the given name and no picture).
struct IVisualTracksPictureFiles {
  virtual ~IVisualTracksPictureFiles() = default;
  // ResolvedName gets the name the document resolved (a search may find it elsewhere).
  virtual TQMT_Bitmap* Get_ImageDatei(const TQMT_BitmapProperties& /*Properties*/, bool /*SearchFile*/,
                                      QString& /*ResolvedName*/) {
    return nullptr;
  }
  virtual void RemoveReference(TQMT_Bitmap* /*Image*/) {}
  // Reloads a held picture; true when it changed.
  virtual bool Reload(TQMT_Bitmap* /*Image*/, bool /*Rebuild*/) { return false; }
  // The missing-file question for a name that does not exist: true with Name replaced when
  // the operator chose another file. Asked with no store lock held.
  virtual bool ResolveMissingFile(QString& /*Name*/) { return false; }
  // On an identified LAN-group client: Name replaced by what the media search paths find
  // (true when it was looked up). Neutral: not a client, names stay.
  virtual bool ResolveForLANClient(QString& /*Name*/) { return false; }
};

// An open dialog's filter from a file-type table: "<group>|*.a;*.b|<row>|*.a|...|All files|*";
// a group row (no ending) names the filter of every ending after it.
QString FileTypesOpenDialogFilter(const TFileTypeDescrArray& Types);
class TQMTOpenDialog;
// Opens Dialog preset with Name (its folder as the start); true with the choice in Name.
bool ExecuteOpenDialogWithName(TQMTOpenDialog* Dialog, QString& Name);

class TImageDatei final : public TDataFile {
 public:
  explicit TImageDatei(TDataFileList* AOwner);
  ~TImageDatei() override;
  // The bitmap's colour file.
  QString GetDataFileName() const override;
  TQMT_Bitmap* Image() const { return FImage.get(); }

 private:
  std::unique_ptr<TQMT_Bitmap> FImage;
};

class TGlobalImageDateiManager final : public TDataFileList {
 public:
  TGlobalImageDateiManager();
  ~TGlobalImageDateiManager() override;
  bool IsMyFileType(const QString& AFileName) const override;

  // The entry of Infos, made (and its picture loaded) when there is none; nullptr without a
  // colour file, or when a named file is missing and the missing-file question does not find
  // it. The file names of Infos may be replaced by what the question found. The caller adds its
  // reference.
  TImageDatei* Get_ImageDatei(TQMT_BitmapProperties& Infos, bool SearchTheFile, bool AllowNETSearch);
  TImageDatei* GetImageDatei(int32_t Index) const;
  int32_t ImageDateiCount() const { return GetCount(); }
  // The entry that owns Image, or nullptr.
  TImageDatei* EntryOf(const TQMT_Bitmap* Image) const;
  // Starts a release scan from the last entry (a running one starts again).
  void ForceFreeUnused_Images();
  // Main thread: frees unreferenced entries for about 5 ms, at least one entry a call.
  void IdleAction(void* Sender, int64_t IdleTime);
  void RequestUpdate_Images() {}
  bool ReleaseScanRunning() const { return FIndexOfImageToReleaseIfPossible >= 0; }
  // The program's one picture open dialog (path and file must exist, resizable), made at its
  // first use with the picture filters of the file-type table. Main thread only.
  TQMTOpenPictureDialog* OpenDialog_ImageFile();

 private:
  std::unique_ptr<TQMTOpenPictureDialog> FOpenDialog_ImageFile;
  mutable std::recursive_mutex FAccess_CS;
  int32_t FIndexOfImageToReleaseIfPossible = -1;
};

// Made by the engine's start and freed by its end; nullptr outside. The engine's idle step
// runs its release scans.
extern std::atomic<TGlobalImageDateiManager*> GlobalImageDateiManager;
void CreateGlobalImageDateiManager();
void FreeGlobalImageDateiManager();

// Opens the picture-file manager's dialog preset with Name; true with the choice in Name. Without
// a manager it logs why and chooses nothing.
bool ExecuteOpenDialog_ImageFile(QString& Name);

// The commands' view of the cache (one reference per Get), with the project's missing-file question.
IVisualTracksPictureFiles& VisualEnginePictureFiles();
