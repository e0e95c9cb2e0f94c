#pragma once
// TGlobalMehrspurProjektDateiManager: the one process-wide list of open project documents. It
// finds an open project by file name or has the main window open it, tells project files from
// others, draws the project numbers and holds the command clipboard (one macro file).
// Main thread, except the list's own lookups.

#include "core/DataFile.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <vector>

class TMehrSpurProjekt;
class TMasterReferenceCommandsManager;
class TCustomSpurControl;

class TGlobalMehrspurProjektDateiManager : public TDataFileList {
 public:
  TGlobalMehrspurProjektDateiManager();
  // Clears the clipboard and forgets the documents without freeing them.
  ~TGlobalMehrspurProjektDateiManager() override;

  bool IsMyFileType(const QString& FileName) const override;

  // The open document of that name, opening the file first when needed; nullptr when it
  // could not be found or opened, or while another opening, a modal dialog or the closing of
  // the program runs.
  TMehrSpurProjekt* Get_MehrSpurProjektDatei(const QString& DateiName, bool SearchTheFile, bool CreateTheFile,
                                             bool SearchDUDEVOMode, bool* WasOpenedWithThisCall = nullptr);
  // Finds an open document by the file-name part alone; DateiName takes its full name.
  bool IsProjectNameOpened(QString& DateiName) const;

  bool NoProjectOpen() const { return GetCount() == 0; }
  // The open documents, the transport's current one first.
  std::vector<TMehrSpurProjekt*> OpenProjekte() const;
  TMasterReferenceCommandsManager* MasterReferenceCommandsManager() const {
    return FMasterReferenceCommandsManager;
  }
  int32_t DrawNextProjectID() { return ++FNextProjectID; }

  // ---- the command clipboard ----
  bool CanClear() const;
  void ClearClipboard();
  bool CanCopy(TMehrSpurProjekt* MehrSpurProjekt) const;
  bool CanPaste(TMehrSpurProjekt* MehrSpurProjekt) const;
  bool CopySelectedCommandsToClipboard(TMehrSpurProjekt* MehrSpurProjekt);
  bool CutSelectedCommandsToClipboard(TMehrSpurProjekt* MehrSpurProjekt);
  bool PasteCommandsFromClipboard(TMehrSpurProjekt* MehrSpurProjekt, int64_t Dest_Position,
                                  int32_t Dest_Address, TCustomSpurControl* Dest_Track);

 private:
  // The open document of that full file name (case ignored), or nullptr.
  TMehrSpurProjekt* OpenedProjekt(const QString& FullName) const;
  std::atomic<int32_t> Get_MehrSpurProjektDatei_Rekursion{0};
  std::atomic<int32_t> FNextProjectID{0};
  TMasterReferenceCommandsManager* FMasterReferenceCommandsManager = nullptr;
};

// The single instance: created by the command model's unit start (first instance only).
TGlobalMehrspurProjektDateiManager* GlobalMehrspurProjektDateiManager();
void CreateGlobalMehrspurProjektDateiManager();
void FreeGlobalMehrspurProjektDateiManager();
