#pragma once
// The older generation's fade and flash curves ("ORV.BLE", "ORV.BLI": nine 256-byte blocks each)
// become 27 curve files: Fade1..9, FlashUp1..9 and FlashDown1..9 ".CRV" in a destination folder.
// Main thread only.

#include "ui/Form_ORVDialog.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <span>

class QLineEdit;
class QPushButton;
class TCX1_CurveImport_DLG;
class TGlobalCurveManager;

class TForm_CX1_CurveImport_DLG final : public TForm_DododizeDLG {
  Q_OBJECT
 public:
  explicit TForm_CX1_CurveImport_DLG(QWidget* AOwner = nullptr);

  void Button_BrowseSourceClick();
  void Button_BrowseDestClick();

  QLineEdit* Edit_SourcePath = nullptr;
  QLineEdit* Edit_DestPath = nullptr;
  QPushButton* Button_BrowseSource = nullptr;
  QPushButton* Button_BrowseDest = nullptr;
};

class TCX1_CurveImport_DLG {
 public:
  // True on "OK": SourcePath and DestPath then hold the folders of the edits.
  bool Execute();

  // Folders ending in '/', kept for the program run.
  QString SourcePath;
  QString DestPath;

  // Runs the window's modal loop; tests put a scripted operator here.
  std::function<int(TForm_CX1_CurveImport_DLG&)> ShowModal = [](TForm_CX1_CurveImport_DLG& F) {
    return F.ShowModal();
  };
};

// The program-wide holder (made on first use, freed at exit).
TCX1_CurveImport_DLG& CX1_CurveImport_DLG();

// 326 bytes of header, nine 256-byte curves, 20 bytes of trailer.
inline constexpr uint32_t CX1CurveFileSize = 2650;
inline constexpr uint32_t CX1CurveHeaderSize = 326;
inline constexpr int32_t CX1CurveCount = 9;

class TImportCX1Curves {
 public:
  // Asks for the folders, then writes every curve it can read. DefaultDestFile: a file whose
  // folder becomes DestPath while that is empty. False when cancelled or neither file was read.
  static bool Import(TGlobalCurveManager* Curves, TCX1_CurveImport_DLG& Dialog, const QString& DefaultDestFile);
  // Without the dialog: the folders as given; each unreadable file is told to Report (text,
  // caption) and skipped. Also the fuzz target's entry.
  using TReport = std::function<void(const QString& Text, const QString& Caption)>;
  static bool ImportFiles(TGlobalCurveManager* Curves, const QString& SourcePath, const QString& DestPath,
                          const TReport& Report);
  // The curve bytes of one source file: nine blocks of 256; empty when it cannot be read.
  static QByteArray ReadCurveFile(const QString& FileName, const TReport& Report);

  // One source byte as a curve value (byte << 23); a flash-down point is its complement to one.
  static int32_t FadeValue(uint8_t Byte) { return static_cast<int32_t>(uint32_t{Byte} << 23); }
  static int32_t FlashDownValue(uint8_t Byte);
};
