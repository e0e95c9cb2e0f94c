#pragma once
// What the TCP/UDP server window and the client frames share: the 8-bit text of the wire (a
// fixed Windows-1252 codec standing in for the system's ANSI code page), the line-ending table
// of the send box, the 100-line log memo and the road of a received text into the input preset
// or the executor.

#include "remote/QMT_RemoteCommands_Manager.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

class QListWidget;
class QPlainTextEdit;
class TQMT_RemoteCommand_InputsPreset;

QString RemoteAnsiToText(const QByteArray& Bytes);
QByteArray RemoteTextToAnsi(const QString& Text);
QString WithoutLineBreaks(QString Text);

inline constexpr int LineEndingsCount = 4;
// Index 0 nothing, 1 CR, 2 LF, 3 CR LF; out of range: nothing.
QString LineEndingText(int Index);
QString LineEndingCaption(int Index);

// Log lines longer than this are cut, so a peer cannot flood the memo with one line.
inline constexpr int MaxLogLineLength = 512;
inline constexpr int LogMemoLines = 100;

// The memo's lines: always an empty line first, the newest entry below it, at most 100 lines.
class TRemoteLogMemo {
 public:
  // Deferred: the lines change at once, the memo only at Flush (a busy channel's sends then
  // wait for no text layout).
  explicit TRemoteLogMemo(QPlainTextEdit* Memo = nullptr, bool Deferred = false) : FMemo(Memo), FDeferred(Deferred) {}
  void AddLogLine(const QString& Text);
  // Puts Text at the very top until the next log line replaces it.
  void InsertAtTop(const QString& Text);
  const QStringList& Lines() const { return FLines; }
  // The memo shows the lines again (main thread, the owner's idle step).
  void Flush();

 private:
  void Show();
  // The memo shows exactly the lines, so a change can edit its blocks in place.
  bool InMemo() const;
  void SetFirstBlock(const QString& Text);
  QPlainTextEdit* FMemo;
  bool FDeferred = false;
  bool FStale = false;  // deferred changes the memo does not show yet
  QStringList FLines;
};

// The send history: newest first, at most 100 entries.
void AddToSendHistory(QListWidget* List, const QString& Entry);
// Entries in the order they were sent, put on top of the list at once (fewer than 100 stay).
void AddToSendHistory(QListWidget* List, QStringList& Pending);
// A history entry without its time and two blanks (its first 10 characters).
QString SendHistoryEntryText(const QString& Entry);

// The matching state of one channel's input preset.
struct TRemoteTextInput {
  QString LastProcessed;
  QString Current;
  void Clear() { LastProcessed.clear(), Current.clear(); }
};

// A received text: the preset and the log see it without line breaks, the executor gets it as
// it came (so two lines are two commands). Preset inputs may be blocked while playing, direct
// commands never. Returns "(OK) [<text>]" or "(unknown) [<text>]".
QString ProcessReceivedText(TQMT_RemoteCommands_Manager* Manager, TQMT_RemoteCommand_InputsPreset* Preset,
                            TRemoteTextInput& Input, const QString& Received, TRemoteCommandChannel Channel);

// The time text at the start of every log and history line.
QString RemoteLogTime();
