#include "core/Datei_SectionItem.h"
#include "core/Datei_SectionItem_Internal.h"
#include "core/Global_StartupManager_State.h"
#include "platform/HookSlot.h"

#include "core/Datei_Stream.h"
#include "core/Globale_Definitionen_Log.h"
#include "core/Globale_Definitionen_Text.h"

#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string_view>

using namespace sectionitem_detail;

namespace {

THookSlot<ISectionItemMainWindowHook> g_MainWindowHook{"SectionItemMainWindowHook"};
THookSlot<ISectionItemUIHook> g_UIHook{"SectionItemUIHook"};

const QString kFileSettingsSection = QStringLiteral("ORV-FileSettings");
const QString kWideStringKey = QStringLiteral("Is-WideStringFile");
constexpr uint32_t kDetectLines = 10;
constexpr uint32_t kDetectLineLength = 330;
constexpr double kVersionAtStart = 5.80;

constexpr qsizetype kFirstReadBlockUnits = 8 * 1024;  // the form test reads a few KB only
constexpr qsizetype kReadBlockUnits = 128 * 1024;
constexpr qsizetype kMaxReadBlockUnits = qsizetype(1) << 28;

QString DecodeValueLineBreaks(QStringView S) {
  bool any = false;
  for (const QChar c : S)
    if (c.unicode() == kFF || c.unicode() == kVT) any = true;
  if (!any) return S.toString();
  QString out;
  out.reserve(S.size());
  for (qsizetype i = 0; i < S.size(); ++i) {
    const char16_t c = S[i].unicode();
    const char16_t next = i + 1 < S.size() ? S[i + 1].unicode() : 0;
    if (c == kFF && next == kVT) {
      out += QLatin1String("\r\n");
      ++i;
    } else if (c == kFF && next == kFF) {
      out += QChar(kCR);
      ++i;
    } else if (c == kVT && next == kVT) {
      out += QChar(kLF);
      ++i;
    } else {
      out += QChar(c);
    }
  }
  return out;
}

// Three digits 000..255 at At; anything else (also a group cut off) is 0.
uint8_t ByteGroup(QStringView S, qsizetype At) {
  if (At < 0 || At + 3 > S.size()) return 0;
  int v = 0;
  for (qsizetype k = 0; k < 3; ++k) {
    const char16_t c = S[At + k].unicode();
    if (c < u'0' || c > u'9') return 0;
    v = v * 10 + (c - u'0');
  }
  return v <= 255 ? uint8_t(v) : 0;
}

// The count in front of the byte groups: three characters in the older form; a longer count
// (1000 and more) is told apart by the value's length, as its groups follow it unseparated.
// Groups = Count + Extra. False when the count is no valid integer.
bool ReadGroupCount(QStringView S, int64_t Extra, int64_t& Count, qsizetype& DataStart) {
  int64_t power = 1000;  // smallest count with d digits
  for (qsizetype d = 4; d <= 18 && d <= S.size(); ++d, power *= 10) {
    if ((S.size() - d) % 3 != 0) continue;
    const int64_t n = (S.size() - d) / 3 - Extra;
    if (n < power || n >= power * 10) continue;
    int64_t text = 0;
    bool digits = true;
    for (qsizetype k = 0; k < d && digits; ++k) {
      const char16_t c = S[k].unicode();
      digits = c >= u'0' && c <= u'9';
      text = text * 10 + (c - u'0');
    }
    if (digits && text == n) {
      Count = n;
      DataStart = d;
      return true;
    }
  }
  bool ok = false;
  const int v = S.left(3).toInt(&ok);
  if (!ok) return false;
  Count = v;
  DataStart = 3;
  return true;
}

// The text up to the next ';' from Pos (the rest when there is none); Pos moves behind it.
QStringView NextPart(QStringView S, qsizetype& Pos) {
  if (Pos >= S.size()) {
    Pos = S.size() + 1;
    return {};
  }
  const qsizetype semi = S.indexOf(QLatin1Char(';'), Pos);
  const qsizetype end = semi < 0 ? S.size() : semi;
  const QStringView part = S.mid(Pos, end - Pos);
  Pos = end + 1;
  return part;
}

// Plain ASCII numbers go through from_chars; Qt's parser (blanks, '+') takes the rest.
bool AsciiDigits(QStringView S, char* Out, size_t Capacity) {
  if (S.isEmpty() || size_t(S.size()) >= Capacity) return false;
  for (qsizetype i = 0; i < S.size(); ++i) {
    const char16_t c = S[i].unicode();
    if (c > 0x7F || c <= u' ' || c == u'+') return false;
    Out[i] = char(c);
  }
  return true;
}

bool ParseInteger(QStringView S, int64_t& Value) {
  // Up to 18 plain digits after an optional '-' cannot overflow: read them in place.
  const char16_t* p = S.utf16();
  const qsizetype n = S.size();
  const qsizetype first = n > 0 && p[0] == u'-' ? 1 : 0;
  if (n > first && n - first <= 18) {
    uint64_t v = 0;
    qsizetype i = first;
    for (; i < n; ++i) {
      const unsigned d = unsigned(p[i]) - unsigned(u'0');
      if (d > 9) break;
      v = v * 10 + d;
    }
    if (i == n) {
      Value = first ? -int64_t(v) : int64_t(v);
      return true;
    }
  }
  char b[32];
  if (AsciiDigits(S, b, sizeof b)) {
    const auto r = std::from_chars(b, b + S.size(), Value);
    if (r.ec == std::errc() && r.ptr == b + S.size()) return true;
  }
  bool ok = false;
  const qlonglong q = S.toLongLong(&ok, 10);
  if (ok) Value = q;
  return ok;
}

bool ParseFloat(QStringView S, double& Value) {
  char b[64];
  if (AsciiDigits(S, b, sizeof b)) {
    const auto r = std::from_chars(b, b + S.size(), Value);
    if (r.ec == std::errc() && r.ptr == b + S.size()) return true;
  }
  bool ok = false;
  const double d = S.toDouble(&ok);
  if (ok) {
    Value = d;
    return true;
  }
  // Older files written under a ',' locale.
  if (S.contains(QLatin1Char(',')) && !S.contains(QLatin1Char('.'))) {
    QString t = S.toString();
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    const double d2 = t.toDouble(&ok);
    if (ok) {
      Value = d2;
      return true;
    }
  }
  return false;
}
}  // namespace

void SetSectionItemMainWindowHook(ISectionItemMainWindowHook* Hook) { g_MainWindowHook.Set(Hook); }

void SetSectionItemUIHook(ISectionItemUIHook* Hook) { g_UIHook.Set(Hook); }

// ---------------------------------------------------------------------------------------------
// life cycle and modes

TSectionItemDatei::TSectionItemDatei() = default;

TSectionItemDatei::~TSectionItemDatei() {
  try {
    ResetMode();
  } catch (const std::exception& e) {
    LogGlobalException(QStringLiteral("TSectionItemDatei.Destroy"), FDateiName, QString::fromUtf8(e.what()));
  }
  FreeAndNilLogged(FileStream);
  delete SideWriter;
}

void TSectionItemDatei::SetDateiName(const QString& Value) {
  if (FMode != pdmIdle) return;
  // Compared exactly: on this platform names that differ in case are different files.
  if (Value == FDateiName) return;
  FDateiName = Value;
  SavingDateiName = Value.isEmpty() ? QString() : Value + QStringLiteral("_Backup_Actual");
}

void TSectionItemDatei::SetMode(TSectionItemDateiMode Value) {
  if (Value == FMode) return;
  if (ISectionItemMainWindowHook* hook = g_MainWindowHook.Installed()) hook->ClearCanceledAll();
  switch (Value) {
    case pdmReading: PrepareReading(); break;
    case pdmWriting: PrepareWriting(); break;
    case pdmIdle: ResetMode(); break;
  }
}

bool TSectionItemDatei::IsReadOnly() {
  if (SideWriter) return false;
  if (FileStream) return FileStream->IsReadOnly();
  if (!FileExistsEx(FDateiName)) return false;
  try {
    TQMTStringFileStream probe(FDateiName, fmOpenReadWrite, FBuffered);
    return !probe.IsOpen() || probe.IsReadOnly();
  } catch (const std::exception& e) {
    LogGlobalException(QStringLiteral("TSectionItemDatei.IsReadOnly"), FDateiName, QString::fromUtf8(e.what()));
    return true;
  }
}

void TSectionItemDatei::CloseStream() {
  ScanAhead.reset();
  FreeAndNilLogged(FileStream);
  ReadBufUnits = 0;
  ReadBufferPosition = 0;
  ReadPosition = 0;
  ReadEnd = 0;
  ReadBlockUnits = kFirstReadBlockUnits;
  Line8.clear();
  OddInputLogged = false;
}

bool TSectionItemDatei::PrepareReading() {
  if (FMode == pdmReading) return true;
  try {
    // A document being written is committed first, also one whose file does not exist yet.
    if (FMode == pdmWriting) ResetMode();
    if (!FileExistsEx(FDateiName)) {
      FMode = pdmIdle;
      if (EvIsNewFile) EvIsNewFile(this);
      return false;
    }
    ResetMode();
    FileStream = new TQMTStringFileStream(FDateiName, fmOpenReadWrite, FBuffered);
    if (FileStream->IsOpen()) {
      FMode = pdmReading;
      FWideStringMode = true;
      const int64_t size = FileStream->Size();
      ReadEnd = size - (size % 2);
      OddInputLogged = true;  // the form test reads 8-bit files as garbage; say nothing of it
      const bool wide = ReadBoolean(kFileSettingsSection, kWideStringKey, false, kDetectLines, kDetectLineLength);
      OddInputLogged = false;
      if (wide) {
        if (size % 2 != 0)
          LogGlobal(QStringLiteral("TSectionItemDatei.PrepareReading(") + FDateiName +
                    QStringLiteral("): odd byte at the end ignored (file cut off?)"));
      } else {
        CloseStream();
        ResetMode();
        FWideStringMode = false;
        FileStream = new TQMTStringFileStream(FDateiName, fmOpenReadWrite, FBuffered);
        if (FileStream->IsOpen()) {
          ReadEnd = FileStream->Size();
          LogGlobal(QStringLiteral("TSectionItemDatei.PrepareReading(") + FDateiName +
                    QStringLiteral("): no wide-string file settings, read as 8-bit text"));
        }
      }
    }
    if (FileStream && FileStream->IsOpen()) {
      FMode = pdmReading;
      FileStream->SetPosition(0);
      SectionsWalked = 0;
      return true;
    }
    ResetMode();
    return false;
  } catch (const std::exception& e) {
    LogGlobal(QStringLiteral("TSectionItemDatei.PrepareReading exception: ") + QString::fromUtf8(e.what()));
    CloseStream();
    ResetMode();
    return false;
  }
}

int64_t TSectionItemDatei::BoundSectionCount(int64_t Count, const QString& What) const {
  if (FMode != pdmReading) return 0;
  const int64_t most = ReadEnd / (FWideStringMode ? 8 : 4);
  if (Count <= most) return Count;
  LogGlobal(QStringLiteral("TSectionItemDatei(") + FDateiName + QStringLiteral("): ") + What +
            QStringLiteral(" %1 is more than the file can hold, %2 read").arg(Count).arg(most));
  return most;
}

bool TSectionItemDatei::PrepareWriting() {
  if (FMode == pdmWriting) return true;
  ResetMode();
  Version_Merker = kVersionAtStart;
  try {
    SideWriter = new TSideFileWriter;
    if (SideWriter->Open(SavingDateiName)) {
      FMode = pdmWriting;
      FWideStringMode = true;
      WriteFailed = false;
      WriteLen = 0;
      WrittenUnits = 0;
      WriteProgressStep = QFileInfo(FDateiName).size() / 1000;
      if (WriteBuf.size() < 4096) WriteBuf.resize(4096);  // grows to the flush size only for large documents
      WriteBoolean(kFileSettingsSection, kWideStringKey, true);
      return true;
    }
    LogGlobal(QStringLiteral("TSectionItemDatei.PrepareWriting: [") + SavingDateiName +
              QStringLiteral("] cannot be created: ") + QString::fromLocal8Bit(std::strerror(SideWriter->Error())));
  } catch (const std::exception& e) {
    LogGlobalException(QStringLiteral("TSectionItemDatei.PrepareWriting"), SavingDateiName,
                       QString::fromUtf8(e.what()));
  }
  delete SideWriter;
  SideWriter = nullptr;
  CloseStream();
  ResetMode();
  return false;
}

void TSectionItemDatei::ResetMode() {
  if (ISectionItemMainWindowHook* hook = g_MainWindowHook.Installed()) hook->ClearCanceledAll();
  ShowProgressBar_Mode = false;
  ProgressShownPosition = -1;
  if (ProgressDialog_Showing) {
    ProgressDialog_Showing = false;
    if (ISectionItemUIHook* ui = g_UIHook.Installed()) ui->ProgressHide(false);
  }
  const bool wasWriting = FMode == pdmWriting;
  if (wasWriting && SideWriter) {
    if constexpr (Q_BYTE_ORDER == Q_BIG_ENDIAN) {
      for (size_t i = 0; i < WriteLen; ++i) WriteBuf[i] = qToLittleEndian(WriteBuf[i]);
    }
    if (!SideWriter->Finish(WriteBuf.data(), WriteFailed ? 0 : WriteLen) && !WriteFailed) {
      WriteFailed = true;
      LogGlobal(QStringLiteral("TSectionItemDatei.ResetMode: writing [") + SavingDateiName +
                QStringLiteral("]: ") + QString::fromLocal8Bit(std::strerror(SideWriter->Error())));
    }
  }

  MaxSectionFilePosition = 0;
  ActualSectionFilePosition = 0;
  ActualSection.clear();
  SectionList.clear();
  ActualItems.clear();
  Items = nullptr;
  ItemCount = 0;
  SectionText.clear();
  SectionInReadBuf = false;
  SectionUnits = nullptr;
  CloseStream();
  WriteLen = 0;

  if (wasWriting && QFileInfo::exists(SavingDateiName)) {
    bool saved = false;
    if (WriteFailed) {
      // A side file that missed lines must not replace a good document.
      LogGlobal(QStringLiteral("TSectionItemDatei.ResetMode: writing [") + SavingDateiName +
                QStringLiteral("] failed, [") + FDateiName + QStringLiteral("] left unchanged"));
    } else {
      saved = CommitSideFile();
    }
    if (!saved) {
      const QString caption = QStringLiteral("Saving failed for: \r\n") + SavingDateiName;
      if (ISectionItemUIHook* ui = g_UIHook.Installed())
        ui->MessageBox(QStringLiteral("Program error"), caption, 0, 20000);
      else
        LogGlobal(QStringLiteral("Program error - ") + Visible(caption));
    }
  }
  delete SideWriter;
  SideWriter = nullptr;
  WriteFailed = false;
  FMode = pdmIdle;
}
// Asked before a progress text is built: one text per section would otherwise cost an
// allocation per section when no progress window can show it.
bool TSectionItemDatei::ProgressWanted() const {
  return ShowProgressBar_Mode && g_UIHook.Installed() && !ProgramNotRunning.load();
}

void TSectionItemDatei::ShowProgressText(const QString& Text) {
  ISectionItemUIHook* ui = g_UIHook.Installed();
  if (!ui) return;
  if (ProgramNotRunning.load()) return;
  const bool reading = FMode == pdmReading;
  if (!ProgressDialog_Showing) {
    const QString name = ExtractFileNameEx(FDateiName);
    ui->ProgressSetTitel((reading ? QStringLiteral("Loading: ") : QStringLiteral("Saving: ")) + name);
    ui->ProgressSetText2(QStringLiteral("Press ESC to stop"));
    if (reading) ui->ProgressSetMaxProgress(FileStream ? FileStream->Size() : 1);
    ui->ProgressShow();
    ProgressDialog_Showing = true;
  }
  ui->ProgressSetText1(Text);
  if (reading) ui->ProgressSetProgress(ActualSectionFilePosition);
}

// ---------------------------------------------------------------------------------------------
// reading

void TSectionItemDatei::NoteOddInput(bool CutByEnd) {
  if (OddInputLogged) return;
  OddInputLogged = true;
  LogGlobal(QStringLiteral("TSectionItemDatei(") + FDateiName + QStringLiteral("): ") +
            (CutByEnd ? QStringLiteral("the file ends inside a line (cut off?)")
                      : QStringLiteral("binary data at position %1, not a text document").arg(ReadPosition)));
}

void TSectionItemDatei::KeepSectionText() {
  if (!SectionInReadBuf) return;
  SectionInReadBuf = false;
  SectionText.assign(ReadBuf.data() + SectionBufStart, size_t(SectionBufUnits));
  SectionUnits = SectionText.data();
}

bool TSectionItemDatei::RefillWide(qsizetype KeepFrom) {
  KeepSectionText();
  // One unit per two bytes in the UTF-16 form, per byte in the 8-bit form.
  const int64_t unitBytes = FWideStringMode ? 2 : 1;
  const qsizetype keep = ReadBufUnits - KeepFrom;
  if (KeepFrom > 0 && keep > 0)
    std::memmove(ReadBuf.data(), ReadBuf.data() + KeepFrom, size_t(keep) * sizeof(char16_t));
  ReadBufferPosition += int64_t(KeepFrom) * unitBytes;
  ReadBufUnits = keep;
  // A line longer than the buffer doubles it, so a long line costs linear time.
  const qsizetype block = std::min(std::max(ReadBlockUnits, keep), kMaxReadBlockUnits);
  ReadBlockUnits = std::min(ReadBlockUnits * 2, kReadBlockUnits);
  const int64_t from = ReadBufferPosition + int64_t(keep) * unitBytes;
  const int64_t bytes = std::min<int64_t>(int64_t(block) * unitBytes, ReadEnd - from);
  if (bytes <= 0 || !FileStream) return false;
  // No larger than what is left of the file: small documents are read often.
  const qsizetype want = qsizetype((bytes + unitBytes - 1) / unitBytes);
  if (qsizetype(ReadBuf.size()) < keep + want) ReadBuf.resize(size_t(keep + want));
  FileStream->SetPosition(from);
  if (!FWideStringMode) {
    if (qsizetype(ReadBuf8.size()) < want) ReadBuf8.resize(size_t(want));
    const uint32_t got = FileStream->ReadBuffer(ReadBuf8.data(), uint32_t(bytes));
    AnsiToUtf16(ReadBuf8.data(), qsizetype(got), ReadBuf.data() + keep);
    ReadBufUnits += qsizetype(got);
    return got > 0;
  }
  const uint32_t got = FileStream->ReadBuffer(ReadBuf.data() + keep, uint32_t(bytes)) & ~1u;
  if constexpr (Q_BYTE_ORDER == Q_BIG_ENDIAN) {
    for (qsizetype k = keep; k < keep + qsizetype(got / 2); ++k) ReadBuf[k] = qFromLittleEndian(ReadBuf[k]);
  }
  ReadBufUnits += qsizetype(got / 2);
  return got > 0;
}

bool TSectionItemDatei::NextLineWide(QStringView& Line, uint32_t Limit) {
  // A shift, not a division by the unit size: this runs for every line.
  const int unitShift = FWideStringMode ? 1 : 0;
  const int64_t unitBytes = int64_t(1) << unitShift;
  qsizetype i = 0;
  for (;;) {  // line ends left by the previous line, and empty lines
    if (ReadPosition >= ReadEnd) return false;
    if (ReadPosition < ReadBufferPosition || ReadPosition >= ReadBufferPosition + (int64_t(ReadBufUnits) << unitShift)) {
      ReadBufferPosition = ReadPosition;
      ReadBufUnits = 0;
      if (!RefillWide(0)) {
        ReadPosition = ReadEnd;
        return false;
      }
    }
    i = qsizetype((ReadPosition - ReadBufferPosition) >> unitShift);
    const char16_t* p = ReadBuf.data();
    while (i < ReadBufUnits && (p[i] == kCR || p[i] == kLF)) ++i;
    ReadPosition = ReadBufferPosition + int64_t(i) * unitBytes;
    if (i < ReadBufUnits) break;
  }
  qsizetype start = i;
  const bool limited = Limit != 0 && Limit != NoLimit;
  bool binary = false;
  bool cutByEnd = false;
  for (;;) {
    const char16_t* p = ReadBuf.data();
    const qsizetype stop = limited ? std::min<qsizetype>(ReadBufUnits, start + qsizetype(Limit)) : ReadBufUnits;
    while ((i = SkipPlainUnits(p, i, stop)) < stop) {
      const char16_t c = p[i];
      if (c == kCR || c == kLF) break;
      if (c == 0) binary = true;
      ++i;
    }
    if (i < stop || (limited && i - start >= qsizetype(Limit))) break;
    // The buffer moves the line to its front whether or not more of the file came.
    const bool more = RefillWide(start);
    i -= start;
    start = 0;
    if (!more) {
      cutByEnd = true;
      break;
    }
  }
  Line = QStringView(ReadBuf.data() + start, i - start);
  ReadPosition = ReadBufferPosition + int64_t(i) * unitBytes;
  // Old 8-bit files often lack the last line end: only binary data is worth a line there.
  const bool cutNoted = cutByEnd && FWideStringMode;
  if (binary || cutNoted) NoteOddInput(cutNoted && !binary);
  return true;
}

bool TSectionItemDatei::NextLine(QStringView& Line, uint32_t Limit) {
  if (!FileStream) return false;
  // The 8-bit form goes through the same buffer, one unit per byte; a line cut by a length
  // limit keeps the stream's own line reader, whose cut falls at its 255-byte pieces.
  if (FWideStringMode || Limit == NoLimit) return NextLineWide(Line, Limit);
  if (ReadPosition >= ReadEnd) return false;
  FileStream->SetPosition(ReadPosition);
  FileStream->ReadLine(Line8, Limit);
  const int64_t next = FileStream->Position();
  if (next <= ReadPosition) {
    ReadPosition = ReadEnd;
    return false;
  }
  ReadPosition = next;
  Line = Line8;
  if (Line8.contains(QChar(0))) NoteOddInput(false);
  return true;
}

bool TSectionItemDatei::FindSection(const QString& Section, uint32_t SearchRangeLinesLimit,
                                    uint32_t SearchRangeLineLengthLimit) {
  switch (FMode) {
    case pdmReading:
      return FindSectionReading(Section, SearchRangeLinesLimit, SearchRangeLineLengthLimit);
    case pdmWriting: {
      if (SameSection(Section, ActualSection)) return true;
      if (!ValidSectionName(Section)) {
        LogGlobal(QStringLiteral("TSectionItemDatei.FindSection(") + Visible(Section) +
                  QStringLiteral(") refused: a section name must not hold a line break"));
        return false;
      }
      if (WriteProgressDue())
        ShowProgressText(QStringLiteral("Writing Section") + QLatin1Char('[') + Section + QLatin1Char(']'));
      AppendLine(u"[", Section, u"]");
      ActualSection = Section;
      return false;
    }
    case pdmIdle: break;
  }
  return false;
}

bool TSectionItemDatei::FindSectionReading(const QString& Section, uint32_t SearchRangeLinesLimit,
                                           uint32_t SearchRangeLineLengthLimit) {
  if (SameSection(Section, ActualSection)) return true;
  return SearchSection(Section, SearchRangeLinesLimit, SearchRangeLineLengthLimit);
}

bool TSectionItemDatei::SearchSection(const QString& Section, uint32_t SearchRangeLinesLimit,
                                      uint32_t SearchRangeLineLengthLimit) {
  if (const auto cached = SectionList.find(Section); cached != SectionList.end()) {
    ActualSection = Section;
    ActualSectionFilePosition = cached->second;
    SectionList.erase(cached);
    if (ReadProgressDue(ActualSectionFilePosition))
      ShowProgressText(QStringLiteral("Reading cached section[") + Section + QStringLiteral("]..."));
    LoadSectionItems(ActualSectionFilePosition);
    return true;
  }

  if (ScanAhead && SearchRangeLinesLimit == NoLimit && SearchRangeLineLengthLimit == NoLimit) {
    const int found = SearchScannedSection(Section);
    if (found >= 0) return found == 1;
  }
  const int64_t size = ReadEnd;
  ReadPosition = MaxSectionFilePosition;
  FSearchRangeLines = 0;
  QStringView line;
  while (ReadPosition < size && uint32_t(FSearchRangeLines) < SearchRangeLinesLimit) {
    if (!NextLine(line, SearchRangeLineLengthLimit)) break;
    if (!line.isEmpty() && line[0] == QLatin1Char('[')) {
      const int64_t behind = ReadPosition;
      if (MeetSectionHeader(Section, line.size() >= 2 ? line.mid(1, line.size() - 2) : QStringView(), behind)) {
        LoadSectionItems(behind);
        return true;
      }
    }
    ++FSearchRangeLines;
  }
  MaxSectionFilePosition = size;
  return false;
}

bool TSectionItemDatei::MeetSectionHeader(const QString& Section, QStringView Name, int64_t Behind) {
  MaxSectionFilePosition = std::max(MaxSectionFilePosition, Behind);
  // A view for the comparison; no copy unless the name goes into the cache.
  const QString nameText = QString::fromRawData(Name.data(), Name.size());
  const bool same = Name.size() == Section.size() &&
                    (Name.isEmpty() ||
                     std::memcmp(Name.data(), Section.constData(), size_t(Name.size()) * sizeof(QChar)) == 0 ||
                     SameTextCI(nameText, Section));
  if (same) {
    ActualSection = Section;
    ActualSectionFilePosition = Behind;
    if (ReadProgressDue(Behind)) ShowProgressText(QStringLiteral("Reading section[") + nameText + QStringLiteral("]..."));
    return true;
  }
  if (ReadProgressDue(Behind))
    ShowProgressText(QStringLiteral("Searching section[") + Section + QStringLiteral("]... (Adding[") + nameText +
                     QStringLiteral("] to cache)"));
  SectionList.try_emplace(Name.toString(), Behind);  // a name seen before keeps its first place
  return false;
}

void TSectionItemDatei::LoadSectionItems(int64_t Position) {
  if (ScanAhead && AdoptScannedSection(Position)) return;
  ActualItems.clear();
  ItemCursor = 0;
  SectionText.clear();
  SectionInReadBuf = false;
  SectionUnits = nullptr;
  // The lines are scanned where they lie in ReadBuf, which keeps the whole section from its
  // first line on when it refills: keys and values index the section's own units, no copy.
  const int unitShift = FWideStringMode ? 1 : 0;
  ReadPosition = Position;
  if (ReadPosition < ReadEnd &&
      (ReadPosition < ReadBufferPosition || ReadPosition >= ReadBufferPosition + (int64_t(ReadBufUnits) << unitShift))) {
    ReadBufferPosition = ReadPosition;
    ReadBufUnits = 0;
    if (!RefillWide(0)) ReadPosition = ReadEnd;
  }
  TSectionItemsScan scan;
  scan.Complete = scan.AtEnd = true;
  qsizetype base = 0;
  if (ReadPosition < ReadEnd) {
    base = qsizetype((ReadPosition - ReadBufferPosition) >> unitShift);
    // A section the buffer cuts is walked again once the buffer holds it from its start.
    for (bool more = true;;) {
      scan = ScanSectionItems(ReadBuf.data(), base, ReadBufUnits, !more, ActualItems);
      if (scan.Complete) break;
      ActualItems.clear();
      more = RefillWide(base);
      base = 0;
    }
  }
  if (scan.TooLarge) {
    LogGlobal(QStringLiteral("TSectionItemDatei.LoadSectionItems(") + ActualSection +
              QStringLiteral("): section too large, the rest is ignored"));
  } else if (scan.AtEnd) {
    // Nothing but items up to the end: later searches need not read them again.
    MaxSectionFilePosition = std::max(MaxSectionFilePosition, ReadEnd);
    ReadPosition = ReadEnd;
  } else {
    // The lines read hold no header, so a search may begin at this one.
    ReadPosition = ReadBufferPosition + (int64_t(scan.End) << unitShift);
    MaxSectionFilePosition = std::max(MaxSectionFilePosition, ReadPosition);
    // A reader going through section after section of a large document: the rest is read
    // ahead from this header on. A reader after a few keys never starts it.
    if (!ScanAhead && FWideStringMode && ++SectionsWalked >= ScanAheadFromSections() &&
        ReadEnd - ReadPosition >= ScanAheadFromBytes() && ReadPosition % 2 == 0)
      ScanAhead = std::make_unique<TScanAhead>(FileStream != nullptr ? FileStream->Handle() : -1, ReadPosition, ReadEnd);
  }
  SectionKeySigns = scan.KeySigns;
  SectionKeysRepeat = scan.KeysRepeat;
  Items = ActualItems.data();
  ItemCount = ActualItems.size();
  SectionInReadBuf = ItemCount > 0;
  SectionBufStart = base;
  SectionBufUnits = SectionInReadBuf ? scan.End - base : 0;
  SectionUnits = SectionInReadBuf ? ReadBuf.data() + base : nullptr;
  // Old 8-bit files often lack the last line end: only binary data is worth a line there.
  const bool cutNoted = scan.CutByEnd && FWideStringMode;
  if (scan.Binary || cutNoted) NoteOddInput(cutNoted && !scan.Binary);
  BuildItemSlots();
}

// A small section (a command's) is searched in file order; a large one gets a hash table of its
// keys, filled in file order so the first of equal keys holds the slot and wins.
void TSectionItemDatei::BuildItemSlots() {
  if (ItemCount <= kLinearItemSearch) return;
  size_t slotCount = 64;
  while (slotCount < ItemCount * 2) slotCount *= 2;
  ItemSlots.assign(slotCount, 0);
  ItemSlotMask = uint32_t(slotCount - 1);
  const char16_t* text = SectionUnits;
  for (uint32_t e = 0; e < uint32_t(ItemCount); ++e) {
    const TTextRange& k = Items[e].Key;
    for (uint32_t at = KeyHash(text + k.Start, k.Length) & ItemSlotMask;; at = (at + 1) & ItemSlotMask) {
      if (ItemSlots[at] == 0) {
        ItemSlots[at] = e + 1;
        break;
      }
      const TTextRange& o = Items[ItemSlots[at] - 1].Key;
      if (o.Length == k.Length && std::memcmp(text + o.Start, text + k.Start, k.Length * sizeof(char16_t)) == 0)
        break;
    }
  }
}

void TSectionItemDatei::AdoptScannedSection(const TScannedSection& S) {
  ScanAhead->Hold(S);
  // The entries and units stay in the read-ahead's batch, which it keeps while this section is
  // the current one: nothing to keep on a refill.
  Items = S.Items;
  ItemCount = S.ItemCount;
  ItemCursor = 0;
  SectionKeySigns = S.KeySigns;
  SectionKeysRepeat = S.KeysRepeat;
  SectionText.clear();
  SectionInReadBuf = false;
  SectionUnits = S.ItemUnits();
  // The read-ahead wrote them on another core: the next section is asked for ahead.
  __builtin_prefetch(&S + 1);
  ReadPosition = S.End;
  MaxSectionFilePosition = std::max(MaxSectionFilePosition, S.End);
  BuildItemSlots();
}

bool TSectionItemDatei::AdoptScannedSection(int64_t Behind) {
  const TScannedSection* s = ScanAhead->WithBehind(Behind);
  if (s == nullptr) return false;
  AdoptScannedSection(*s);
  return true;
}

int TSectionItemDatei::SearchScannedSection(const QString& Section) {
  const TScannedSection* s = ScanAhead->FirstFrom(MaxSectionFilePosition);
  // The reader's own walk would begin at a header or at the end of a header line: from anywhere
  // else (a search cut by a length limit) only that walk can tell what follows.
  if (s != nullptr) {
    if (MaxSectionFilePosition != s->Header() && MaxSectionFilePosition != s->BehindBefore) return -1;
  } else if (!ScanAhead->CoversDocument() ||
             (MaxSectionFilePosition != ScanAhead->LastBehind() && MaxSectionFilePosition < ReadEnd)) {
    return -1;
  }
  for (; s != nullptr; s = ScanAhead->FirstFrom(s->End)) {
    if (MeetSectionHeader(Section, s->Name(), s->Behind)) {
      AdoptScannedSection(*s);
      return 1;
    }
  }
  // Past the last section the read-ahead found: no header follows it only if it split the whole
  // document; otherwise the reader walks on from that section's header line.
  if (!ScanAhead->CoversDocument()) return -1;
  MaxSectionFilePosition = ReadEnd;
  ReadPosition = ReadEnd;
  return 0;
}

uint32_t TSectionItemDatei::KeyHash(const char16_t* Key, size_t Length) {
  uint32_t h = 2166136261u;  // FNV-1a over the units
  for (size_t i = 0; i < Length; ++i) h = (h ^ Key[i]) * 16777619u;
  return h;
}

// Most reads ask for the section of the read before and for the key written after the last
// one found: that answer takes no walk and no call.
inline bool TSectionItemDatei::FindItemValue(const QString& Section, const QString& Item, QStringView& Value,
                                             uint32_t SearchRangeLinesLimit, uint32_t SearchRangeLineLengthLimit) {
  if (FMode != pdmReading) return false;
  if (ItemCount <= kLinearItemSearch && Section.constData() == ActualSection.constData() &&
      Section.size() == ActualSection.size()) {
    const auto* item = reinterpret_cast<const char16_t*>(Item.constData());
    const auto n = size_t(Item.size());
    if (ItemCursor < ItemCount && !SectionKeysRepeat) {
      const TItemEntry& e = Items[ItemCursor];
      if (e.Key.Length == n && SameUnits(SectionUnits + e.Key.Start, item, n)) {
        ++ItemCursor;
        Value = RangeView(e.Value);
        return true;
      }
    }
    // A key whose sign no key of the section has is not there (a field left at its default).
    if ((SectionKeySigns & KeySign(item, n)) == 0) return false;
  }
  return SearchItemValue(Section, Item, Value, SearchRangeLinesLimit, SearchRangeLineLengthLimit);
}

bool TSectionItemDatei::SearchItemValue(const QString& Section, const QString& Item, QStringView& Value,
                                        uint32_t SearchRangeLinesLimit, uint32_t SearchRangeLineLengthLimit) {
  if (!SameSection(Section, ActualSection)) {
    if (!SearchSection(Section, SearchRangeLinesLimit, SearchRangeLineLengthLimit)) return false;
    // A section just read: its first entry is the one readers ask for first.
    return FindItemValue(Section, Item, Value, SearchRangeLinesLimit, SearchRangeLineLengthLimit);
  }
  const std::u16string_view key(reinterpret_cast<const char16_t*>(Item.constData()), size_t(Item.size()));
  const char16_t* text = SectionUnits;
  const size_t n = ItemCount;
  if (n <= kLinearItemSearch) {
    // A key whose sign no key of the section has is not there.
    if ((SectionKeySigns & KeySign(key.data(), key.size())) == 0) return false;
    // File order: the first of equal keys wins here too.
    for (size_t k = 0; k < n; ++k) {
      const TItemEntry& e = Items[k];
      if (e.Key.Length != key.size() || !SameUnits(text + e.Key.Start, key.data(), key.size())) continue;
      ItemCursor = k + 1;
      Value = RangeView(e.Value);
      return true;
    }
    return false;
  }
  const size_t bytes = key.size() * sizeof(char16_t);
  for (uint32_t at = KeyHash(key.data(), key.size()) & ItemSlotMask; ItemSlots[at] != 0; at = (at + 1) & ItemSlotMask) {
    const TItemEntry& e = Items[ItemSlots[at] - 1];
    if (e.Key.Length == key.size() && std::memcmp(text + e.Key.Start, key.data(), bytes) == 0) {
      ItemCursor = ItemSlots[at];  // the entry behind it, as in the linear search
      Value = RangeView(e.Value);
      return true;
    }
  }
  return false;
}

bool TSectionItemDatei::ReadBoolean(const QString& Section, const QString& Item, bool Default,
                                    uint32_t SearchRangeLinesLimit, uint32_t SearchRangeLineLengthLimit) {
  QStringView v;
  if (!FindItemValue(Section, Item, v, SearchRangeLinesLimit, SearchRangeLineLengthLimit)) return Default;
  return v != u"0";
}

int64_t TSectionItemDatei::ReadInteger(const QString& Section, const QString& Item, int64_t Default) {
  QStringView v;
  if (!FindItemValue(Section, Item, v)) return Default;
  int64_t n = 0;
  return ParseInteger(v, n) ? n : Default;
}

double TSectionItemDatei::ReadFloat(const QString& Section, const QString& Item, double Default) {
  QStringView v;
  double d = Default;
  if (!FindItemValue(Section, Item, v) || !ParseFloat(v, d)) return Default;
  return d;
}

QString TSectionItemDatei::ReadString(const QString& Section, const QString& Item, const QString& Default) {
  QStringView v;
  if (!FindItemValue(Section, Item, v)) return Default;
  return DecodeValueLineBreaks(v);
}

QString TSectionItemDatei::ReadText(const QString& Section, const QString& Item, const QString& Default) {
  // ReadString already turns every stored FF VT pair back into CR LF.
  return ReadString(Section, Item, Default);
}

TRect TSectionItemDatei::ReadTRect(const QString& Section, const QString& Item, const TRect& Default) {
  QStringView v;
  if (!FindItemValue(Section, Item, v)) return Default;
  int32_t parts[4];
  qsizetype pos = 0;
  for (int32_t& part : parts) {
    bool ok = false;
    part = NextPart(v, pos).toInt(&ok);
    if (!ok) {
      // A damaged rectangle must not take down the caller: logged, and the default kept.
      LogGlobal(QStringLiteral("TSectionItemDatei.ReadTRect(") + Section + QStringLiteral(", ") + Item +
                QStringLiteral(" = ") + v.toString() + QStringLiteral(") exception: not a valid rectangle"));
      return Default;
    }
  }
  return TRect{parts[0], parts[1], parts[2], parts[3]};
}

TFileTime TSectionItemDatei::ReadTFileTime(const QString& Section, const QString& Item, const TFileTime& Default) {
  const auto low = uint32_t(ReadInteger(Section, Item + QLatin1Char('L'), uint32_t(Default)));
  const auto high = uint32_t(ReadInteger(Section, Item + QLatin1Char('H'), uint32_t(Default >> 32)));
  return (TFileTime(high) << 32) | low;
}

void TSectionItemDatei::ReadBuffer(const QString& Section, const QString& Item, void* Value, int32_t Size) {
  QStringView v;
  if (!Value || Size < 0 || !FindItemValue(Section, Item, v)) return;
  int64_t count = 0;
  qsizetype data = 0;
  if (!ReadGroupCount(v, 0, count, data) || count != Size) return;
  auto* out = static_cast<uint8_t*>(Value);
  for (int32_t i = 0; i < Size; ++i) out[i] = ByteGroup(v, data + qsizetype(i) * 3);
}

bool TSectionItemDatei::ReadByteArray(const QString& Section, const QString& Item, QByteArray& Value) {
  QStringView v;
  if (!FindItemValue(Section, Item, v)) return false;
  int64_t last = 0;
  qsizetype data = 0;
  if (!ReadGroupCount(v, 1, last, data) || last < 0) return false;
  QByteArray bytes(qsizetype(last + 1), Qt::Uninitialized);
  for (qsizetype i = 0; i < bytes.size(); ++i) bytes[i] = char(ByteGroup(v, data + i * 3));
  Value = bytes;
  return true;
}

void TSectionItemDatei::ReadIntegerArray(const QString& Section, const QString& Item, std::vector<int32_t>& Value) {
  QStringView v;
  if (!FindItemValue(Section, Item, v)) return;
  qsizetype pos = 0;
  bool ok = false;
  const int last = NextPart(v, pos).toInt(&ok);
  if (!ok || last < 0) return;
  // Every stored element takes at least two characters; a larger count is damage, and
  // trusting it would reserve memory the value cannot fill.
  if (int64_t(last) + 1 > v.size()) {
    LogGlobal(QStringLiteral("TSectionItemDatei.ReadIntegerArray(") + Section + QStringLiteral(", ") + Item +
              QStringLiteral("): count %1 in a value of %2 characters refused").arg(int64_t(last) + 1).arg(v.size()));
    return;
  }
  std::vector<int32_t> result(size_t(last) + 1);
  for (int32_t& element : result) {
    const int n = NextPart(v, pos).toInt(&ok);
    element = ok ? n : 0;
  }
  Value = std::move(result);
}

void TSectionItemDatei::ReadFont(const QString& Section, TORVFont& Font) {
  auto readInt = [&](const QString& key, int current, int low, int high) {
    const int64_t v = ReadInteger(Section, key, current);
    return (v < low || v > high) ? current : int(v);
  };
  Font.Name = ReadString(Section, QStringLiteral("FontName"), Font.Name);
  Font.CharSet = readInt(QStringLiteral("FontCharSet"), Font.CharSet, 0, 255);
  Font.Color = readInt(QStringLiteral("FontColor"), Font.Color, INT32_MIN, INT32_MAX);
  Font.Height = readInt(QStringLiteral("FontHeight"), Font.Height, INT32_MIN, INT32_MAX);
  Font.Pitch = readInt(QStringLiteral("FontPitch"), Font.Pitch, 0, 2);
  Font.Size = readInt(QStringLiteral("FontSize"), Font.Size, INT32_MIN, INT32_MAX);
  Font.Bold = ReadBoolean(Section, QStringLiteral("FontStyleBold"), Font.Bold);
  Font.Italic = ReadBoolean(Section, QStringLiteral("FontStyleItalic"), Font.Italic);
  Font.Underline = ReadBoolean(Section, QStringLiteral("FontStyleUnderline"), Font.Underline);
  Font.StrikeOut = ReadBoolean(Section, QStringLiteral("FontStyleStrikeOut"), Font.StrikeOut);
}
