#pragma once
// The sectioned text document under project files, macros, presets and cache lists: "[section]"
// header lines, each followed by "key=value" lines. One object serves one file at a time, idle,
// reading or writing. Reading is one lazy forward pass (sections passed over are remembered by
// position); writing goes into a side file that replaces the document only when writing ends.
// No lock: one thread at a time; the progress window and message box are main-thread services.

#include "core/Globale_Definitionen_FileTypes.h"  // TFileTime
#include "core/ORVFont.h"

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class TQMTStringFileStream;
class TSideFileWriter;

namespace sectionitem_detail {
// A key or value of a section: a range of the section's units.
struct TTextRange {
  uint32_t Start = 0;
  uint32_t Length = 0;
};
struct TItemEntry {
  TTextRange Key;
  TTextRange Value;
};
// A section of more items than this is searched through a table of its keys.
constexpr size_t kLinearItemSearch = 32;
struct TScannedSection;
class TScanAhead;
}  // namespace sectionitem_detail

// The system's rectangle: Right and Bottom lie one past the last pixel.
struct TRect {
  int32_t Left = 0;
  int32_t Top = 0;
  int32_t Right = 0;
  int32_t Bottom = 0;
  bool operator==(const TRect&) const = default;
};

enum TSectionItemDateiMode { pdmIdle, pdmReading, pdmWriting };

class TSectionItemDatei;
using TSectionItemDateiNotifyEvent = std::function<void(TSectionItemDatei* Sender)>;

// Main-window services; the main window installs them at start-up, tests install fakes.
struct ISectionItemMainWindowHook {
  virtual ~ISectionItemMainWindowHook() = default;
  // Forgets the missing-file dialog's "cancel all" answers (SetCanceled_All(false)).
  virtual void ClearCanceledAll() = 0;
};
// nullptr (the default): nothing to clear.
void SetSectionItemMainWindowHook(ISectionItemMainWindowHook* Hook);

// UI-foundation services: the one progress window and the timed message box.
struct ISectionItemUIHook {
  virtual ~ISectionItemUIHook() = default;
  virtual void ProgressSetTitel(const QString& Titel) = 0;
  virtual void ProgressSetText1(const QString& Text) = 0;
  virtual void ProgressSetText2(const QString& Text) = 0;
  virtual void ProgressSetMaxProgress(int64_t Value) = 0;
  virtual void ProgressSetProgress(int64_t Value) = 0;
  virtual void ProgressShow() = 0;
  virtual void ProgressHide(bool HideInAnyCase) = 0;
  // Flags in the message-box convention (0: OK only); TimeOut in ms. Returns the button.
  virtual int32_t MessageBox(const QString& Text, const QString& Caption, int32_t Flags,
                             int32_t TimeOut) = 0;
};
// nullptr (the default): no progress window; message-box texts go to the log only.
void SetSectionItemUIHook(ISectionItemUIHook* Hook);

// Prefix + 0, 1, 2, ... without an allocation per name: the number counts on in place, and the
// name alternates between two texts, so the one a document still shares (its current section) is
// never the one changed.
class TSectionNames {
 public:
  explicit TSectionNames(QStringView Prefix) : FPrefix(Prefix.toString()) {}
  const QString& Next() {
    QString& name = FNames[FNext];
    FNext ^= 1;
    // The decimal digits of the next number: 9s carry into the unit before, or a new leading 1.
    if (FStarted) {
      qsizetype k = FDigits.size() - 1;
      while (k >= 0 && FDigits[k] == u'9') FDigits[k--] = u'0';
      if (k >= 0)
        ++FDigits[k];
      else
        FDigits.insert(FDigits.begin(), u'1');
    }
    FStarted = true;
    name.resize(FPrefix.size() + qsizetype(FDigits.size()));
    QChar* out = name.data();
    std::copy(FPrefix.cbegin(), FPrefix.cend(), out);
    std::copy(FDigits.cbegin(), FDigits.cend(), out + FPrefix.size());
    return name;
  }

 private:
  QString FPrefix;
  std::u16string FDigits = u"0";
  QString FNames[2];
  int FNext = 0;
  bool FStarted = false;
};

class TSectionItemDatei {
 public:
  static constexpr uint32_t NoLimit = 0xFFFFFFFF;  // callers pass -1

  TSectionItemDatei();
  // Ends the mode: a document still being written is committed.
  ~TSectionItemDatei();
  TSectionItemDatei(const TSectionItemDatei&) = delete;
  TSectionItemDatei& operator=(const TSectionItemDatei&) = delete;

  const QString& DateiName() const { return FDateiName; }
  // Taken only while idle.
  void SetDateiName(const QString& Value);
  TSectionItemDateiMode Mode() const { return FMode; }
  void SetMode(TSectionItemDateiMode Value);
  const TSectionItemDateiNotifyEvent& OnIsNewFile() const { return EvIsNewFile; }
  void SetOnIsNewFile(TSectionItemDateiNotifyEvent Value) { EvIsNewFile = std::move(Value); }
  bool Buffered() const { return FBuffered; }
  void SetBuffered(bool Value) { FBuffered = Value; }
  bool WideStringMode() const { return FWideStringMode; }
  const QString& SideFileName() const { return SavingDateiName; }
  bool IsReadOnly();

  bool PrepareReading();
  // A count of sections that the file itself gives, cut to the most it can hold (a header and
  // a line break take at least four characters), with a log line naming What when it is cut.
  // A damaged count must not drive a reader through billions of sections. 0 when not reading.
  int64_t BoundSectionCount(int64_t Count, const QString& What) const;
  bool PrepareWriting();
  void ResetMode();
  // Reading: true when found. Writing: true only when Section already was the current one.
  bool FindSection(const QString& Section, uint32_t SearchRangeLinesLimit = NoLimit,
                   uint32_t SearchRangeLineLengthLimit = NoLimit);

  // Reads give Default when not reading, or when the section, the key or a valid value is missing.
  bool ReadBoolean(const QString& Section, const QString& Item, bool Default,
                   uint32_t SearchRangeLinesLimit = NoLimit, uint32_t SearchRangeLineLengthLimit = NoLimit);
  int64_t ReadInteger(const QString& Section, const QString& Item, int64_t Default);
  double ReadFloat(const QString& Section, const QString& Item, double Default);
  QString ReadString(const QString& Section, const QString& Item, const QString& Default);
  QString ReadText(const QString& Section, const QString& Item, const QString& Default);
  TRect ReadTRect(const QString& Section, const QString& Item, const TRect& Default);
  TFileTime ReadTFileTime(const QString& Section, const QString& Item, const TFileTime& Default);
  // Leaves Value unchanged unless the stored count equals Size.
  void ReadBuffer(const QString& Section, const QString& Item, void* Value, int32_t Size);
  // False (Value unchanged) when the stored value holds no valid count.
  bool ReadByteArray(const QString& Section, const QString& Item, QByteArray& Value);
  void ReadIntegerArray(const QString& Section, const QString& Item, std::vector<int32_t>& Value);
  void ReadFont(const QString& Section, TORVFont& Font);

  // Writes do nothing unless writing. The CompValue forms write only when Value differs.
  void WriteBoolean(const QString& Section, const QString& Item, bool Value);
  void WriteBoolean(const QString& Section, const QString& Item, bool Value, bool CompValue);
  void WriteInteger(const QString& Section, const QString& Item, int64_t Value);
  void WriteInteger(const QString& Section, const QString& Item, int64_t Value, int64_t CompValue);
  void WriteFloat(const QString& Section, const QString& Item, double Value);
  void WriteFloat(const QString& Section, const QString& Item, double Value, double CompValue);
  // Line breaks are stored as control pairs, so a value never adds lines to the file.
  void WriteString(const QString& Section, const QString& Item, const QString& Value);
  void WriteString(const QString& Section, const QString& Item, const QString& Value,
                   const QString& CompValue);
  void WriteText(const QString& Section, const QString& Item, const QString& Value);
  void WriteTRect(const QString& Section, const QString& Item, const TRect& Value);
  void WriteTFileTime(const QString& Section, const QString& Item, const TFileTime& Value);
  void WriteBuffer(const QString& Section, const QString& Item, const void* Value, int32_t Size);
  void WriteByteArray(const QString& Section, const QString& Item, const QByteArray& Value);
  void WriteIntegerArray(const QString& Section, const QString& Item, const std::vector<int32_t>& Value);
  void WriteFont(const QString& Section, const TORVFont& Font);

 private:
  using TTextRange = sectionitem_detail::TTextRange;
  using TItemEntry = sectionitem_detail::TItemEntry;

  bool FindSectionReading(const QString& Section, uint32_t SearchRangeLinesLimit,
                          uint32_t SearchRangeLineLengthLimit);
  // FindSectionReading for a section other than the current one.
  bool SearchSection(const QString& Section, uint32_t SearchRangeLinesLimit,
                     uint32_t SearchRangeLineLengthLimit);
  // A header line met by a search: true when it is Section's (it becomes the current one),
  // else its name goes into the cache.
  bool MeetSectionHeader(const QString& Section, QStringView Name, int64_t Behind);
  void LoadSectionItems(int64_t Position);
  // The same through the read-ahead: 1 found, 0 not in the file, -1 the read-ahead cannot tell
  // (the reader's own walk goes on from where it stands).
  int SearchScannedSection(const QString& Section);
  // The section whose header line ends at Behind, as the read-ahead found it; false if it has not.
  bool AdoptScannedSection(int64_t Behind);
  void AdoptScannedSection(const sectionitem_detail::TScannedSection& S);
  // The key table of a section too large for the linear search.
  void BuildItemSlots();
  // The current section's text moves out of ReadBuf before the buffer changes.
  void KeepSectionText();
  // The value text of a key of the current section; valid until the next section is loaded.
  bool FindItemValue(const QString& Section, const QString& Item, QStringView& Value,
                     uint32_t SearchRangeLinesLimit = NoLimit, uint32_t SearchRangeLineLengthLimit = NoLimit);
  // FindItemValue past the entry at the cursor.
  bool SearchItemValue(const QString& Section, const QString& Item, QStringView& Value,
                       uint32_t SearchRangeLinesLimit, uint32_t SearchRangeLineLengthLimit);
  bool BeginItemLine(const QString& Section, const QString& Item);
  void WriteItemLine(const QString& Section, const QString& Item, QStringView Value);
  bool ProgressWanted() const;
  // Reading names a section on the progress window only when it has moved on by what the bar
  // shows (a thousandth of the file) since the last one named: a file of many small sections
  // must not spend its time on the window. The first of a pass always shows.
  bool ReadProgressDue(int64_t Position) { return ProgressDue(Position, ReadEnd / 1000); }
  // Writing, by the same rule: what has been written against a thousandth of the document it
  // replaces (a new document names every section).
  bool WriteProgressDue() {
    return ProgressDue((WrittenUnits + int64_t(WriteLen)) * int64_t(sizeof(char16_t)), WriteProgressStep);
  }
  bool ProgressDue(int64_t Position, int64_t Step) {
    if (!ProgressWanted()) return false;
    if (ProgressShownPosition >= 0 && std::llabs(Position - ProgressShownPosition) < Step) return false;
    ProgressShownPosition = Position;
    return true;
  }
  void ShowProgressText(const QString& Text);
  void CloseStream();

  // Line reading from ReadPosition: line ends are skipped, the line is cut after Limit units
  // (0 and NoLimit: none). The view lives until the next call; false at the end of the file.
  bool NextLine(QStringView& Line, uint32_t Limit);
  // Both forms through ReadBuf (Limit cuts after that many units).
  bool NextLineWide(QStringView& Line, uint32_t Limit);
  bool RefillWide(qsizetype KeepFrom);
  // Logs binary data or a file cut inside a line, once per pass.
  void NoteOddInput(bool CutByEnd);

  // A, B and C as one line of the side file, with its line end.
  // Room for a line of Units (its line end besides) at the end of the text, and the line that
  // ends at End entered.
  char16_t* LineRoom(size_t Units);
  void EndLine(char16_t* End);
  void AppendLine(QStringView A, QStringView B, QStringView C);
  bool FlushOutput();
  bool CommitSideFile();
  // The commit where the side file cannot be linked under the document's name.
  bool CopySideFile();

  QStringView RangeView(const TTextRange& R) const {
    return QStringView(SectionUnits + R.Start, qsizetype(R.Length));
  }

  QString SavingDateiName;
  QString FDateiName;
  TSectionItemDateiMode FMode = pdmIdle;
  TSectionItemDateiNotifyEvent EvIsNewFile;
  TQMTStringFileStream* FileStream = nullptr;
  int64_t MaxSectionFilePosition = 0;
  int64_t ActualSectionFilePosition = 0;
  QString ActualSection;
  // In file order; a section of more than kLinearItemSearch items is found through ItemSlots
  // (open addressing, entry index + 1, 0 free). A command of many fields stays below it: its
  // keys are read in the order written, which the cursor answers without a table.
  static constexpr size_t kLinearItemSearch = sectionitem_detail::kLinearItemSearch;
  std::vector<TItemEntry> ActualItems;  // a section the reader walked itself
  const TItemEntry* Items = nullptr;     // the current section's: ActualItems or the read-ahead's
  size_t ItemCount = 0;
  // A small section's entry tried first: the one behind the last found (readers ask for the
  // keys in the order they were written). Only where no key of the section repeats, since the
  // first of equal keys wins.
  size_t ItemCursor = 0;
  bool SectionKeysRepeat = false;
  // A bit per key of a small section (its length and outer units): a key whose bit is clear is
  // not there, and a missing key costs no walk over the entries.
  uint64_t SectionKeySigns = 0;
  std::vector<uint32_t> ItemSlots;
  uint32_t ItemSlotMask = 0;
  static uint32_t KeyHash(const char16_t* Key, size_t Length);
  std::map<QString, int64_t> SectionList;  // passed-over sections: position behind the header
  bool ProgressDialog_Showing = false;
  int64_t ProgressShownPosition = -1;
  bool FBuffered = true;
  bool FWideStringMode = false;
  int32_t FSearchRangeLines = 0;

 public:
  double Version_Merker = 5.80;
  bool ShowProgressBar_Mode = false;

 private:
  // The current section's lines, which its key and value ranges index: where the reader found
  // them in ReadBuf (SectionInReadBuf), else their copy in SectionText.
  const char16_t* SectionUnits = nullptr;
  std::u16string SectionText;
  bool SectionInReadBuf = false;
  qsizetype SectionBufStart = 0;
  qsizetype SectionBufUnits = 0;

  // Reading: the file from ReadBufferPosition on, as UTF-16 units (the 8-bit form decoded).
  std::vector<char16_t> ReadBuf;
  std::vector<char> ReadBuf8;  // the 8-bit form's bytes before decoding
  qsizetype ReadBufUnits = 0;
  int64_t ReadBufferPosition = 0;
  int64_t ReadPosition = 0;
  int64_t ReadEnd = 0;  // the file size, an odd last byte left out in the UTF-16 form
  qsizetype ReadBlockUnits = 8 * 1024;  // grows to the full block after the first reads
  QString Line8;  // the last line of the 8-bit form
  bool OddInputLogged = false;
  // A large UTF-16 document read section after section is split into sections on a thread of
  // its own while the reader works through the sections before: they are taken as they stand.
  std::unique_ptr<sectionitem_detail::TScanAhead> ScanAhead;
  int SectionsWalked = 0;  // by the reader itself, this pass

  // Writing: lines not yet handed to the side file, the first WriteLen units of WriteBuf.
  TSideFileWriter* SideWriter = nullptr;
  std::vector<char16_t> WriteBuf;
  size_t WriteLen = 0;
  int64_t WrittenUnits = 0;  // handed to the side file
  int64_t WriteProgressStep = 0;
  bool WriteFailed = false;
};
