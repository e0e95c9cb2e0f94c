#include "remote/RemoteTextChannel.h"

#include "core/Globale_Definitionen_Formats.h"
#include "remote/QMT_RemoteCommand_InputsPreset.h"

#include <QListWidget>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTime>

#include <algorithm>

namespace {

// 0x80..0x9F; the five undefined bytes map to the C1 control of the same value.
constexpr char16_t kHigh[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

struct TLineEnding {
  const char* Text;
  const char* Caption;
};
constexpr TLineEnding kLineEndings[LineEndingsCount] = {
    {"", "nothing"}, {"\r", "CR(#13)"}, {"\n", "LF(#10)"}, {"\r\n", "CRLF(#13+#10)"}};

}  // namespace

// One character per byte, so lengths stay equal. Only 0x80 to 0x9F go through the table (0x85
// reads kHigh[5]); 0xE9 stays U+00E9.
QString RemoteAnsiToText(const QByteArray& Bytes) {
  QString out(Bytes.size(), Qt::Uninitialized);
  for (qsizetype i = 0; i < Bytes.size(); ++i) {
    const auto b = uint8_t(Bytes[i]);
    out[i] = (b >= 0x80 && b <= 0x9F) ? QChar(kHigh[b - 0x80]) : QChar(b);
  }
  return out;
}

QByteArray RemoteTextToAnsi(const QString& Text) {
  QByteArray out(Text.size(), '?');
  for (qsizetype i = 0; i < Text.size(); ++i) {
    const char16_t c = Text.at(i).unicode();
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
      out[i] = char(c);
      continue;
    }
    for (int k = 0; k < 32; ++k)
      if (kHigh[k] == c) out[i] = char(0x80 + k);
  }
  return out;
}

QString WithoutLineBreaks(QString Text) {
  Text.remove(QLatin1Char('\r'));
  Text.remove(QLatin1Char('\n'));
  return Text;
}

QString LineEndingText(int Index) {
  return Index >= 0 && Index < LineEndingsCount ? QString::fromLatin1(kLineEndings[Index].Text) : QString();
}

QString LineEndingCaption(int Index) {
  return Index >= 0 && Index < LineEndingsCount ? QString::fromLatin1(kLineEndings[Index].Caption) : QString();
}

void TRemoteLogMemo::AddLogLine(const QString& Text) {
  // Has to be asked before FLines changes, because InMemo compares its size with the memo's block
  // count.
  const bool inPlace = InMemo();
  while (FLines.size() > LogMemoLines - 1) FLines.removeLast();  // with the new line: at most 100
  if (FLines.isEmpty()) FLines << QString();
  // From ["", "a"], adding "b" gives ["b", "a"] and then ["", "b", "a"].
  FLines[0] = Text.left(MaxLogLineLength);
  FLines.insert(0, QString());
  if (FDeferred) {
    FStale = true;
    return;
  }
  if (!inPlace) return Show();
  // One block changed and one added: laying out the whole memo again per line is what made a
  // busy channel slow.
  SetFirstBlock(FLines[1]);
  // The memo's first block was the open line and now holds the finished text; a block inserted at
  // the very start pushes it down and leaves an empty one on top.
  QTextCursor top(FMemo->document());
  top.insertBlock();
  while (FMemo->document()->blockCount() > FLines.size()) {
    QTextCursor last(FMemo->document()->lastBlock());
    // The selection starts at the end of the block before, so the break goes too. Removing only
    // the last block's text would leave the block count unchanged and the loop would not end.
    last.movePosition(QTextCursor::PreviousBlock);
    last.movePosition(QTextCursor::EndOfBlock);
    last.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    last.removeSelectedText();
  }
}

void TRemoteLogMemo::InsertAtTop(const QString& Text) {
  const bool inPlace = InMemo();
  if (FLines.isEmpty()) FLines << QString();
  FLines[0] = Text.left(MaxLogLineLength);
  if (FDeferred) {
    FStale = true;
    return;
  }
  if (!inPlace) return Show();
  SetFirstBlock(FLines[0]);
}

void TRemoteLogMemo::Flush() {
  if (!FStale) return;
  // However many lines arrived while deferred, they cost a single rebuild.
  FStale = false;
  Show();
}

bool TRemoteLogMemo::InMemo() const {
  // An empty document still has one block, hence the minimum of 1 when there are no lines.
  return FMemo && FMemo->document()->blockCount() == std::max<qsizetype>(1, FLines.size());
}

void TRemoteLogMemo::SetFirstBlock(const QString& Text) {
  QTextCursor c(FMemo->document()->firstBlock());
  c.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
  c.insertText(Text);
}

void TRemoteLogMemo::Show() {
  if (FMemo) FMemo->setPlainText(FLines.join(QLatin1Char('\n')));
}

void AddToSendHistory(QListWidget* List, const QString& Entry) {
  if (!List) return;
  // The newest entry is row 0, so trimming takes rows from the end. takeItem gives up ownership,
  // which is why the item is deleted.
  List->insertItem(0, Entry);
  while (List->count() > 100) delete List->takeItem(List->count() - 1);
}

void AddToSendHistory(QListWidget* List, QStringList& Pending) {
  // Without a list, Pending is kept, so its entries can still be added by a later call.
  if (!List || Pending.isEmpty()) return;
  // Only the newest 100 can stay.
  const qsizetype from = std::max<qsizetype>(0, Pending.size() - 100);
  // With 250 pending, entries 150 to 249 are inserted, and the last of them ends up in row 0.
  for (qsizetype i = from; i < Pending.size(); ++i) List->insertItem(0, Pending[i]);
  Pending.clear();
  while (List->count() > 100) delete List->takeItem(List->count() - 1);
}

// Cuts the first 10 characters; a shorter entry gives an empty text.
QString SendHistoryEntryText(const QString& Entry) { return Entry.mid(10); }

QString ProcessReceivedText(TQMT_RemoteCommands_Manager* Manager, TQMT_RemoteCommand_InputsPreset* Preset,
                            TRemoteTextInput& Input, const QString& Received, TRemoteCommandChannel Channel) {
  QString plain = WithoutLineBreaks(Received);
  bool ok = Preset && Preset->ProcessInputData(Input.LastProcessed, Input.Current, plain, false);
  // The manager is asked only when the preset is missing or did not accept the input, and it gets
  // the text with its line breaks, unlike the preset. The current input is cleared either way, so
  // the next text starts afresh.
  if (!ok && Manager) ok = Manager->ExecuteCommand(Received, nullptr, false, false, Channel);
  Input.Current.clear();
  return (ok ? QStringLiteral("(OK) [") : QStringLiteral("(unknown) [")) + plain + QLatin1Char(']');
}

QString RemoteLogTime() { return TimeToStrProgram(QTime::currentTime()); }
