#pragma once
// The "Information" page of the project settings: every file the project uses, a summary of
// its commands per command list, and "Copy project..." that copies the project with all its
// files into another folder. Main thread; the walks hold the store's lock shared.

#include <QString>
#include <QStringList>
#include <QWidget>

#include <cstdint>
#include <vector>

class QPlainTextEdit;
class QTableWidget;
class QTabWidget;
class TCommandListmanager;
class TMehrSpurProjekt;

struct TCommandSummaryRow {
  int32_t Count = 0;
  QString CommandType;
  QString TrackType;  // "on " + the class's track kind
  int32_t Address = 0;
};
// One row per command list with commands, in the store's order.
std::vector<TCommandSummaryRow> CommandSummary(TCommandListmanager* Store);
// The project file and every file its commands use, sorted, each name once whatever its case.
QStringList ProjectFileList(TMehrSpurProjekt* Projekt);
QStringList ProjectFileList(const QString& ProjectFileName, TCommandListmanager* Store);

// The folder part of a file name without its root ("/" or "//host/share/"), ending with '/'.
// Empty for a name without folder. Refused (false) when a part is "..".
bool RelativeFolderOf(const QString& FileName, QString& Folder);

struct TCopyProjectResult {
  int32_t Copied = 0;   // copied, or found already there
  QStringList Failed;   // unreadable sources and refused names
  bool Stopped = false; // a folder or an overwrite failed: the rest was not tried
  bool Succeeded() const { return !Stopped && Failed.isEmpty(); }
};
// Copies every file to Destination (the project file itself, other files below it by their
// folder), asking before it overwrites; the answers come through the timed message box.
TCopyProjectResult CopyProjectFiles(const QStringList& Files, const QString& Destination);

class TFrame_ProjectInformation : public QWidget {
  Q_OBJECT
 public:
  explicit TFrame_ProjectInformation(QWidget* AOwner = nullptr);
  void Fill(TMehrSpurProjekt* Projekt);
  // The folder dialog, then the copy.
  void CopyProject();

  QTabWidget* PageControl = nullptr;
  QPlainTextEdit* Memo_Files = nullptr;
  QTableWidget* StringGrid_Commands = nullptr;
};
