// Typed file streams: value encodings, damaged files, opening and sharing, the size cache,
// the stream lock across threads and the two line forms.

#include "core/Datei_Stream.h"

#include "common/LogCapture.h"
#include "common/TestEnv.h"
#include "core/Globale_Definitionen_Log.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>

#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <functional>
#include <mutex>
#include <optional>
#include <ostream>
#include <thread>
#include <vector>

namespace {

// ---- captured log lines and message boxes ----

std::mutex g_CaptureLock;
struct BoxCall {
  QString text, caption;
  int32_t flags, timeout;
};
std::vector<BoxCall> g_Boxes;

int32_t CaptureBox(const QString& Text, const QString& Caption, int32_t Flags, int32_t TimeOut) {
  std::scoped_lock lock(g_CaptureLock);
  g_Boxes.push_back({Text, Caption, Flags, TimeOut});
  return 1;
}

class StreamTest : public testing::Test {
 protected:
  void SetUp() override {
    {
      std::scoped_lock lock(g_CaptureLock);
      g_Boxes.clear();
    }
    Log.emplace();
    SetStreamMessageBoxHook(&CaptureBox);
    FDir = lvtest::NewTempDir(QStringLiteral("stream"));
  }
  void TearDown() override {
    SetStreamMessageBoxHook(nullptr);
    Log.reset();
  }

  QString PathOf(const char* Name) const { return FDir + QLatin1Char('/') + QLatin1String(Name); }

  // "tag|text" of each line.
  QStringList Logs() const {
    QStringList out;
    for (const lvtest::TLogLine& line : Log->Lines()) out << line.Tag + QLatin1Char('|') + line.Text;
    return out;
  }
  static std::vector<BoxCall> Boxes() {
    std::scoped_lock lock(g_CaptureLock);
    return g_Boxes;
  }
  // A line of this class's tag that contains Part.
  bool Logged(const QString& Part) const {
    for (const QString& line : Logs())
      if (line.startsWith(QStringLiteral("QMTFileStream: |")) && line.contains(Part)) return true;
    return false;
  }

  std::optional<lvtest::TLogCapture> Log;
  QString FDir;
};

class FileStreamBoolean : public StreamTest {};
class FileStreamIndex : public StreamTest {};
class FileStreamOpen : public StreamTest {};
class FileStreamSize : public StreamTest {};
class FileStream64bit : public StreamTest {};
class FileStreamLock : public StreamTest {};
class StringFileStreamRoundTrip : public StreamTest {};

// Case tables print as their names in failure messages.
template <typename Case>
  requires requires(const Case& C) { C.name; }
std::ostream& operator<<(std::ostream& Os, const Case& C) {
  return Os << C.name;
}

QByteArray Utf16(const QString& S) {
  QByteArray out;
  for (QChar c : S) {
    out += char(c.unicode() & 0xFF);
    out += char(c.unicode() >> 8);
  }
  return out;
}

QByteArray Int32LE(int32_t V) {
  QByteArray out(4, '\0');
  for (int i = 0; i < 4; ++i) out[i] = char((uint32_t(V) >> (8 * i)) & 0xFF);
  return out;
}

// Runs Body on a thread without the file-permission override that root has, so a read-only
// file refuses writing in a root test run too. False when the capability cannot be dropped.
bool RunWithoutPermissionOverride(const std::function<void()>& Body) {
  if (geteuid() != 0) {
    Body();
    return true;
  }
  bool dropped = false;
  std::thread worker([&] {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2]{};
    if (syscall(SYS_capget, &header, data) != 0) return;
    data[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
    if (syscall(SYS_capset, &header, data) != 0) return;  // capabilities are per thread
    dropped = true;
    Body();
  });
  worker.join();
  return dropped;
}

// ---------------------------------------------------------------------------------------------
// Encodings

struct ValueCase {
  const char* name;
  std::function<void(TQMTFileStream&)> write;
  const char* hex;  // the exact bytes in the file
  std::function<bool(TQMTFileStream&)> readsBack;
};

class FileStreamValues : public StreamTest, public testing::WithParamInterface<ValueCase> {};

TEST_P(FileStreamValues, WritesTheByteImageAndReadsItBack) {
  // Fault: a value written with the wrong width, byte order or sign, or read back otherwise,
  // corrupts every binary file built on the stream.
  const ValueCase& c = GetParam();
  const QString path = PathOf("values.bin");
  {
    TQMTFileStream out(path, fmCreate);
    ASSERT_TRUE(out.IsOpen());
    c.write(out);
  }
  EXPECT_EQ(lvtest::ReadFile(path).toHex(), QByteArray(c.hex));
  TQMTFileStream in(path, fmOpenRead);
  ASSERT_TRUE(in.IsOpen());
  EXPECT_TRUE(c.readsBack(in));
  EXPECT_EQ(in.Position(), in.Size());
  EXPECT_TRUE(Logs().empty());
}

INSTANTIATE_TEST_SUITE_P(
    FileStream, FileStreamValues,
    testing::Values(
        ValueCase{"ShortInt", [](auto& s) { s.WriteShortInt(-128); }, "80",
                  [](auto& s) { return s.ReadShortInt() == -128; }},
        ValueCase{"Byte", [](auto& s) { s.WriteByte(255); }, "ff", [](auto& s) { return s.ReadByte() == 255; }},
        ValueCase{"SmallInt", [](auto& s) { s.WriteSmallInt(-2); }, "feff",
                  [](auto& s) { return s.ReadSmallInt() == -2; }},
        ValueCase{"Word", [](auto& s) { s.WriteWord(0xBEEF); }, "efbe",
                  [](auto& s) { return s.ReadWord() == 0xBEEF; }},
        ValueCase{"Integer", [](auto& s) { s.WriteInteger(-123456789); }, "eb32a4f8",
                  [](auto& s) { return s.ReadInteger() == -123456789; }},
        ValueCase{"Int64", [](auto& s) { s.WriteInt64(INT64_MIN + 1); }, "0100000000000080",
                  [](auto& s) { return s.ReadInt64() == INT64_MIN + 1; }},
        ValueCase{"Float", [](auto& s) { s.WriteFloat(-1.5); }, "000000000000f8bf",
                  [](auto& s) { return s.ReadFloat() == -1.5; }},
        ValueCase{"Booleans", [](auto& s) { s.WriteBoolean(true); s.WriteBoolean(false); }, "0100",
                  [](auto& s) { return s.ReadBoolean() && !s.ReadBoolean(); }},
        ValueCase{"String", [](auto& s) { s.WriteString(QStringLiteral("abc")); }, "03000000610062006300",
                  [](auto& s) { return s.ReadString() == QStringLiteral("abc"); }},
        ValueCase{"EmptyString", [](auto& s) { s.WriteString(QString()); }, "00000000",
                  [](auto& s) { return s.ReadString().isEmpty(); }},
        ValueCase{"StringWithSurrogatePair", [](auto& s) { s.WriteString(QString::fromUtf16(u"\u20ac\U0001F600")); },
                  "03000000ac203dd800de",
                  [](auto& s) { return s.ReadString() == QString::fromUtf16(u"\u20ac\U0001F600"); }},
        ValueCase{"ByteArray", [](auto& s) { s.WriteByteArray(QByteArray::fromHex("00ff10")); }, "0300000000ff10",
                  [](auto& s) {
                    QByteArray v("junk");
                    s.ReadByteArray(v);
                    return v == QByteArray::fromHex("00ff10");
                  }},
        ValueCase{"IndexString", [](auto& s) { s.WriteIndexString(QStringLiteral("Ab")); }, "040000000200000041006200",
                  [](auto& s) { return s.ReadIndexString(QStringLiteral("aB")); }}),
    [](const testing::TestParamInfo<ValueCase>& info) { return std::string(info.param.name); });

TEST_F(FileStreamBoolean, TrueForAnyNonZeroByte) {
  // Fault: reading only 1 as true turns a stored non-zero flag into false.
  const QString path = PathOf("bool.bin");
  ASSERT_TRUE(lvtest::WriteFile(path, QByteArray::fromHex("0280ff00")));
  TQMTFileStream in(path, fmOpenRead);
  EXPECT_TRUE(in.ReadBoolean());
  EXPECT_TRUE(in.ReadBoolean());
  EXPECT_TRUE(in.ReadBoolean());
  EXPECT_FALSE(in.ReadBoolean());
}

// ---------------------------------------------------------------------------------------------
// Damaged files

struct CutCase {
  const char* name;
  const char* hex;  // fewer bytes than the value needs; 0xff so a partial value is not 0
  std::function<bool(TQMTFileStream&)> readIsNeutral;
};

class FileStreamTruncated : public StreamTest, public testing::WithParamInterface<CutCase> {};

TEST_P(FileStreamTruncated, CutValueIsNeutralAndLogged) {
  // Fault: a value cut off by the end of the file came back as its partial bytes (a garbage
  // value) without any trace in the log.
  const CutCase& c = GetParam();
  const QString path = PathOf("cut.bin");
  ASSERT_TRUE(lvtest::WriteFile(path, QByteArray::fromHex(c.hex)));
  TQMTFileStream in(path, fmOpenRead);
  ASSERT_TRUE(in.IsOpen());
  EXPECT_TRUE(c.readIsNeutral(in));
  EXPECT_EQ(in.Position(), in.Size());
  EXPECT_TRUE(Logged(path)) << "no log line names the file";
}

INSTANTIATE_TEST_SUITE_P(
    FileStream, FileStreamTruncated,
    testing::Values(CutCase{"ShortIntAtEnd", "", [](auto& s) { return s.ReadShortInt() == 0; }},
                    CutCase{"BooleanAtEnd", "", [](auto& s) { return !s.ReadBoolean(); }},
                    CutCase{"SmallInt", "ff", [](auto& s) { return s.ReadSmallInt() == 0; }},
                    CutCase{"Word", "ff", [](auto& s) { return s.ReadWord() == 0; }},
                    CutCase{"Integer", "ffffff", [](auto& s) { return s.ReadInteger() == 0; }},
                    CutCase{"Int64", "ffffffffffffff", [](auto& s) { return s.ReadInt64() == 0; }},
                    CutCase{"Float", "000000000000f8", [](auto& s) { return s.ReadFloat() == 0.0; }},
                    CutCase{"StringCount", "0300", [](auto& s) { return s.ReadString().isEmpty(); }},
                    CutCase{"ByteArrayCount", "ff", [](auto& s) {
                              QByteArray v("junk");
                              s.ReadByteArray(v);
                              return v.isEmpty();
                            }}),
    [](const testing::TestParamInfo<CutCase>& info) { return std::string(info.param.name); });

struct CountCase {
  const char* name;
  bool byteArray;   // ReadByteArray, else ReadString
  int32_t count;
  int tailBytes;    // bytes behind the count
  bool accepted;
  bool logged;
};

class FileStreamCounts : public StreamTest, public testing::WithParamInterface<CountCase> {};

TEST_P(FileStreamCounts, CountBeyondTheBytesLeftIsRefused) {
  // Fault: a damaged count (negative or larger than the file) was allocated and read, so a
  // few bad bytes could reserve gigabytes or return text made of the following data.
  const CountCase& c = GetParam();
  const QString path = PathOf("count.bin");
  QByteArray tail;
  for (int i = 0; i < c.tailBytes; ++i) tail += char('a' + i % 26);
  ASSERT_TRUE(lvtest::WriteFile(path, Int32LE(c.count) + tail));
  TQMTFileStream in(path, fmOpenRead);
  ASSERT_TRUE(in.IsOpen());
  qsizetype got;
  if (c.byteArray) {
    QByteArray v("junk");
    in.ReadByteArray(v);
    got = v.size();
    if (c.accepted) {
      EXPECT_EQ(v, tail.left(c.count));
    }
  } else {
    const QString v = in.ReadString();
    got = v.size();
    if (c.accepted) {
      EXPECT_EQ(Utf16(v), tail.left(qsizetype(c.count) * 2));
    }
  }
  EXPECT_EQ(got, c.accepted ? c.count : 0);
  // A refused count leaves the position just behind it, so the caller may go on reading.
  EXPECT_EQ(in.Position(), c.accepted ? 4 + (c.byteArray ? 1 : 2) * int64_t(c.count) : 4);
  EXPECT_EQ(Logged(path), c.logged);
}

INSTANTIATE_TEST_SUITE_P(
    FileStream, FileStreamCounts,
    testing::Values(CountCase{"StringTenWithFifteenLeft", false, 10, 15, false, true},
                    CountCase{"StringSevenWithFourteenLeft", false, 7, 14, true, false},
                    CountCase{"StringZero", false, 0, 6, true, false},
                    CountCase{"StringNegative", false, -1, 6, false, true},
                    CountCase{"StringHuge", false, INT32_MAX, 6, false, true},
                    CountCase{"StringMostNegative", false, INT32_MIN, 6, false, true},
                    CountCase{"BytesSixteenWithFifteenLeft", true, 16, 15, false, true},
                    CountCase{"BytesFifteenWithFifteenLeft", true, 15, 15, true, false},
                    CountCase{"BytesNegative", true, -5, 6, false, true},
                    CountCase{"BytesHuge", true, INT32_MAX, 6, false, true}),
    [](const testing::TestParamInfo<CountCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// Index strings

TEST_F(FileStreamIndex, StoresThePositionBehindTheInteger) {
  // Fault: an index string storing its own start (or none) cannot be checked on reading, so a
  // reader out of step with the file goes on unnoticed.
  const QString path = PathOf("index.bin");
  {
    TQMTFileStream out(path, fmCreate);
    out.WriteBuffer(QByteArray(100, 'x').constData(), 100);
    out.WriteIndexString(QStringLiteral("Section"));
  }
  const QByteArray bytes = lvtest::ReadFile(path);
  EXPECT_EQ(bytes.mid(100, 4), Int32LE(104));
  EXPECT_EQ(bytes.mid(104), Int32LE(7) + Utf16(QStringLiteral("Section")));

  TQMTFileStream in(path, fmOpenRead);
  in.SetPosition(100);
  EXPECT_TRUE(in.ReadIndexString(QStringLiteral("sECTION")));
  EXPECT_EQ(in.Position(), in.Size());
  EXPECT_TRUE(Boxes().empty());
}

struct IndexCase {
  const char* name;
  QByteArray bytes;
  const char16_t* asked;
  bool result;
  bool box;
};

class FileStreamIndexString : public StreamTest, public testing::WithParamInterface<IndexCase> {};

TEST_P(FileStreamIndexString, ComparesAsciiCaselessAndReportsAMisplacedIndex) {
  // Fault: a misplaced index was taken as a match (or silently), and the text comparison
  // folded more than ASCII letters, unlike every other name comparison of the system.
  const IndexCase& c = GetParam();
  const QString path = PathOf("index.bin");
  ASSERT_TRUE(lvtest::WriteFile(path, c.bytes));
  TQMTFileStream in(path, fmOpenRead);
  EXPECT_EQ(in.ReadIndexString(QString::fromUtf16(c.asked)), c.result);
  const auto boxes = Boxes();
  ASSERT_EQ(boxes.size(), c.box ? 1u : 0u);
  if (c.box) {
    EXPECT_EQ(boxes[0].text, QStringLiteral("ReadIndexString failed"));
    EXPECT_EQ(boxes[0].caption, QStringLiteral("TQMTFileStream error"));
    EXPECT_EQ(boxes[0].flags, 0);
    EXPECT_EQ(boxes[0].timeout, 20000);
    EXPECT_TRUE(Logged(QStringLiteral("ReadIndexString")));
  }
}

INSTANTIATE_TEST_SUITE_P(
    FileStream, FileStreamIndexString,
    testing::Values(
        IndexCase{"OtherAsciiCase", Int32LE(4) + Int32LE(2) + Utf16(QStringLiteral("Ab")), u"aB", true, false},
        IndexCase{"OtherText", Int32LE(4) + Int32LE(2) + Utf16(QStringLiteral("Ab")), u"Ac", false, false},
        IndexCase{"NonAsciiCaseDiffers", Int32LE(4) + Int32LE(1) + Utf16(QString::fromUtf16(u"\u00e4")),
                  u"\u00c4", false, false},
        IndexCase{"MisplacedIndex", Int32LE(8) + Int32LE(2) + Utf16(QStringLiteral("Ab")), u"Ab", false, true},
        IndexCase{"IndexCutOff", QByteArray::fromHex("0400"), u"Ab", false, true},
        IndexCase{"EmptyFile", QByteArray(), u"", false, true}),
    [](const testing::TestParamInfo<IndexCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// Opening

struct ModeCase {
  const char* name;
  uint16_t given;
  uint16_t kept;
  bool emptied;
};

class FileStreamModes : public StreamTest, public testing::WithParamInterface<ModeCase> {};

TEST_P(FileStreamModes, SharingFlagsAreDroppedAndAccessIsKept) {
  // Fault: a create or read request that carried a sharing flag was turned into read/write,
  // so "create" appended to the old content instead of emptying the file.
  const ModeCase& c = GetParam();
  const QString path = PathOf("mode.bin");
  ASSERT_TRUE(lvtest::WriteFile(path, "old content"));
  TQMTFileStream s(path, c.given);
  ASSERT_TRUE(s.IsOpen());
  EXPECT_EQ(s.Mode(), c.kept);
  EXPECT_EQ(s.IsReadOnly(), c.kept == fmOpenRead);
  EXPECT_EQ(s.Size(), c.emptied ? 0 : 11);
  EXPECT_EQ(s.Position(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    FileStream, FileStreamModes,
    testing::Values(ModeCase{"Create", fmCreate, fmCreate, true},
                    ModeCase{"CreateDenyWrite", fmCreate | fmShareDenyWrite, fmCreate, true},
                    ModeCase{"Read", fmOpenRead, fmOpenRead, false},
                    ModeCase{"ReadDenyWrite", fmOpenRead | fmShareDenyWrite, fmOpenRead, false},
                    ModeCase{"WriteDenyNone", fmOpenWrite | fmShareDenyNone, fmOpenWrite, false},
                    ModeCase{"ReadWriteExclusive", fmOpenReadWrite | fmShareExclusive, fmOpenReadWrite, false},
                    ModeCase{"InvalidAccess", 3, fmOpenReadWrite, false}),
    [](const testing::TestParamInfo<ModeCase>& info) { return std::string(info.param.name); });

TEST_F(FileStreamOpen, ReadOnlyFileFallsBackToReading) {
  // Fault: a read/write stream on a read-only file stayed closed (the document could not even
  // be read), or a write-only stream opened it anyway.
  const QString path = PathOf("readonly.bin");
  ASSERT_TRUE(lvtest::WriteFile(path, QByteArray::fromHex("2a000000")));
  ASSERT_EQ(::chmod(path.toLocal8Bit().constData(), 0444), 0);

  bool rwOpen = false, rwReadOnly = false, writeOpen = true;
  uint16_t rwMode = 0xFFFF;
  int32_t value = 0;
  const bool ran = RunWithoutPermissionOverride([&] {
    TQMTFileStream rw(path, fmOpenReadWrite);
    rwOpen = rw.IsOpen();
    rwReadOnly = rw.IsReadOnly();
    rwMode = rw.Mode();
    value = rw.ReadInteger();
    rw.WriteInteger(7);  // refused by the file; logged
    rw.Close();
    TQMTFileStream w(path, fmOpenWrite);
    writeOpen = w.IsOpen();
  });
  if (!ran) GTEST_SKIP() << "cannot drop the permission override of root here";
  EXPECT_TRUE(rwOpen);
  EXPECT_TRUE(rwReadOnly);
  EXPECT_EQ(rwMode, fmOpenRead);
  EXPECT_EQ(value, 42);
  EXPECT_FALSE(writeOpen);
  EXPECT_TRUE(Logged(QStringLiteral("Open [") + path + QStringLiteral("] failed -> Retry with ReadOnly-rights...")));
  EXPECT_TRUE(Logged(QStringLiteral("Create(") + path + QStringLiteral(") exception: ")));
  EXPECT_TRUE(Logged(QStringLiteral("WriteBuffer [") + path));
  EXPECT_EQ(lvtest::ReadFile(path), QByteArray::fromHex("2a000000"));
}

TEST_F(FileStreamOpen, MissingFileStaysClosedAndReadsNeutral) {
  // Fault: a stream on a missing file crashed on its first read or reported a size.
  const QString path = PathOf("missing.bin");
  TQMTFileStream s(path, fmOpenRead);
  EXPECT_FALSE(s.IsOpen());
  EXPECT_TRUE(Logged(QStringLiteral("Create(") + path + QStringLiteral(") exception: ")));
  EXPECT_EQ(s.ReadInteger(), 0);
  EXPECT_TRUE(s.ReadString().isEmpty());
  EXPECT_EQ(s.Size(), 0);
  EXPECT_EQ(s.Position(), 0);
  EXPECT_EQ(s.WriteBuffer("x", 1), 0u);
  EXPECT_FALSE(QFileInfo::exists(path));
}

TEST_F(FileStreamOpen, CloseKeepsNameAndModeForReopening) {
  // Fault: Close forgot the name or mode, so Open could not bring the stream back.
  const QString path = PathOf("reopen.bin");
  TQMTFileStream s(path, fmCreate);
  s.WriteInteger(5);
  EXPECT_TRUE(s.Close());
  EXPECT_FALSE(s.IsOpen());
  EXPECT_EQ(s.FileName(), path);
  EXPECT_EQ(s.Mode(), fmCreate);
  s.Open();
  ASSERT_TRUE(s.IsOpen());
  EXPECT_EQ(s.Size(), 0);  // create empties the file again
}

TEST_F(FileStreamOpen, HoldsTheFileExclusively) {
  // Fault: two typed streams on one file interleaved their writes.
  const QString path = PathOf("exclusive.bin");
  TQMTFileStream first(path, fmCreate);
  ASSERT_TRUE(first.IsOpen());
  TQMTFileStream second(path, fmOpenRead);
  EXPECT_FALSE(second.IsOpen());
  first.Close();
  second.Open();
  EXPECT_TRUE(second.IsOpen());
}

// ---------------------------------------------------------------------------------------------
// Size cache

TEST_F(FileStreamSize, FollowsWritesAndSetSize) {
  // Fault: the cached size outlived a change of the file, so readers stopped early or read
  // past the real end.
  const QString path = PathOf("size.bin");
  TQMTFileStream s(path, fmCreate);
  EXPECT_EQ(s.Size(), 0);
  s.WriteInt64(1);
  EXPECT_EQ(s.Size(), 8);
  s.WriteString(QStringLiteral("ab"));
  EXPECT_EQ(s.Size(), 16);
  s.SetSize(-1);
  EXPECT_EQ(s.Size(), 16);
  s.SetSize(3);
  EXPECT_EQ(s.Size(), 3);
  EXPECT_EQ(QFileInfo(path).size(), 3);
}

// ---------------------------------------------------------------------------------------------
// TFileStream64bit

TEST_F(FileStream64bit, PositionsBeyondFourGigabytes) {
  // Fault: a 32-bit seek wraps positions beyond 4 GB (large log and peak files).
  const QString path = PathOf("big.bin");
  TFileStream64bit s(path, fmCreate);
  const int64_t far = (int64_t(5) << 30) + 3;
  EXPECT_EQ(s.Seek(far, TSeekOrigin::soBeginning), far);
  s.WriteBuffer("abcd", 4);
  EXPECT_EQ(s.Size(), far + 4);
  EXPECT_EQ(s.Position(), far + 4);
  EXPECT_EQ(s.Seek(-4, TSeekOrigin::soEnd), far);
  char back[4];
  s.ReadBuffer(back, 4);
  EXPECT_EQ(QByteArray(back, 4), QByteArray("abcd"));
  EXPECT_EQ(s.Seek(-1, TSeekOrigin::soCurrent), far + 3);
  EXPECT_EQ(s.Seek(-far * 2, TSeekOrigin::soCurrent), -1);
  EXPECT_EQ(s.Position(), far + 3);
  EXPECT_THROW(s.ReadBuffer(back, 4), EReadError);
  ASSERT_TRUE(s.SetSize(0));
  EXPECT_EQ(s.Position(), 0);
  EXPECT_EQ(s.Size(), 0);
}

TEST_F(FileStream64bit, OpenErrorsRaiseWithTheName) {
  // Fault: a file that cannot be opened gave a stream without a handle instead of the error.
  const QString missing = PathOf("none.bin");
  try {
    TFileStream64bit s(missing, fmOpenRead);
    ADD_FAILURE() << "opened a missing file";
  } catch (const EFOpenError& e) {
    EXPECT_TRUE(QString::fromUtf8(e.what()).contains(missing));
  }
  EXPECT_THROW({ TFileStream64bit s(FDir, fmOpenRead); }, EFOpenError);  // a folder is no file
  EXPECT_THROW({ TFileStream64bit s(PathOf("no/such/folder.bin"), fmCreate); }, EFCreateError);
  EXPECT_THROW({ TFileStream64bit s(missing, fmCreate | 0x0050); }, EFCreateError);
  EXPECT_FALSE(QFileInfo::exists(missing));

  TFileStream64bit created(missing, fmCreate, 0600);
  struct stat st {};
  ASSERT_EQ(::stat(missing.toLocal8Bit().constData(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

struct ShareCase {
  const char* name;
  uint16_t first;
  uint16_t second;
  bool secondOpens;
};

class FileStreamSharing : public StreamTest, public testing::WithParamInterface<ShareCase> {};

TEST_P(FileStreamSharing, SharingFlagsDecideWhoMayOpenBeside) {
  // Fault: sharing flags were ignored, so a writer held "exclusively" shared its file, or two
  // readers that allow each other were refused.
  const ShareCase& c = GetParam();
  const QString path = PathOf("shared.bin");
  ASSERT_TRUE(lvtest::WriteFile(path, "keep"));
  {
    TFileStream64bit first(path, c.first);
    bool opened = false;
    try {
      TFileStream64bit second(path, c.second);
      opened = true;
    } catch (const EStreamError&) {
    }
    EXPECT_EQ(opened, c.secondOpens);
    if (!c.secondOpens && (c.second & fmCreate) == fmCreate) {
      EXPECT_EQ(lvtest::ReadFile(path), QByteArray("keep")) << "a refused create emptied the file";
    }
  }
  // Closing the first releases the file.
  EXPECT_NO_THROW({ TFileStream64bit again(path, fmOpenReadWrite | fmShareExclusive); });
}

INSTANTIATE_TEST_SUITE_P(
    FileStream, FileStreamSharing,
    testing::Values(ShareCase{"NoFlagIsExclusive", fmOpenRead, fmOpenRead | fmShareDenyNone, false},
                    ShareCase{"ExclusiveKeepsOut", fmOpenRead | fmShareExclusive, fmOpenRead | fmShareDenyNone, false},
                    ShareCase{"ExclusiveAfterShared", fmOpenRead | fmShareDenyNone, fmOpenRead | fmShareExclusive, false},
                    ShareCase{"DenyReadKeepsOut", fmOpenReadWrite | fmShareDenyRead, fmOpenRead | fmShareDenyNone, false},
                    ShareCase{"ReadersDenyingWrite", fmOpenRead | fmShareDenyWrite, fmOpenRead | fmShareDenyWrite, true},
                    ShareCase{"WriterBesideReader", fmCreate | fmShareDenyWrite, fmOpenRead | fmShareDenyNone, true},
                    ShareCase{"CreateOnHeldFile", fmOpenRead | fmShareDenyNone, fmCreate, false}),
    [](const testing::TestParamInfo<ShareCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// Lock across threads

TEST_F(FileStreamLock, KeepsSeekAndReadTogetherAcrossThreads) {
  // Fault: a lock that does not exclude other threads lets one thread's seek land between
  // another thread's seek and read, which then reads someone else's value.
  const QString path = PathOf("records.bin");
  constexpr int kRecords = 256;
  {
    TQMTFileStream out(path, fmCreate);
    for (int i = 0; i < kRecords; ++i) out.WriteInt64(int64_t(i) * 1000003);
  }
  TQMTFileStream shared(path, fmOpenRead);
  ASSERT_TRUE(shared.IsOpen());
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int n = 0; n < 3000; ++n) {
        const int k = (n * 7 + t * 61) % kRecords;
        shared.EnterCriticalArea();
        shared.EnterCriticalArea();  // one thread may nest entries
        shared.SetPosition(int64_t(k) * 8);
        const int64_t v = shared.ReadInt64();
        shared.LeaveCriticalArea();
        shared.LeaveCriticalArea();
        if (v != int64_t(k) * 1000003) ++wrong;
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(wrong.load(), 0);
}

// ---------------------------------------------------------------------------------------------
// Lines

struct LineCase {
  const char* name;
  QByteArray bytes;
  uint32_t limit;
  std::vector<QString> lines;
  int64_t positionAfterFirst;  // -1: not checked
};

// Letters a..z over and over, starting Offset letters in.
QString Letters(int Count, int Offset = 0) {
  QString s;
  for (int i = 0; i < Count; ++i) s += QChar(char16_t(u'a' + (Offset + i) % 26));
  return s;
}

// Reads the expected lines, then one call more must give the empty text and end the file.
void CheckLines(TQMTStringFileStream& in, const LineCase& c, bool wide) {
  for (size_t i = 0; i < c.lines.size(); ++i) {
    const QString line = wide ? in.ReadLineW(c.limit) : in.ReadLine(c.limit);
    EXPECT_EQ(line, c.lines[i]) << "line " << i;
    if (i == 0 && c.positionAfterFirst >= 0) {
      EXPECT_EQ(in.Position(), c.positionAfterFirst);
    }
  }
  EXPECT_EQ(wide ? in.ReadLineW(c.limit) : in.ReadLine(c.limit), QString());
  EXPECT_EQ(in.Position(), in.Size());
}

class StringFileStreamReadLineW : public StreamTest, public testing::WithParamInterface<LineCase> {};

TEST_P(StringFileStreamReadLineW, ReturnsTheLinesInPieces) {
  // Fault: UTF-16 lines split wrongly at the 130-byte pieces, empty lines returned, the limit
  // miscounted, or a stray last byte kept a reader looping at the end of the file.
  const LineCase& c = GetParam();
  const QString path = PathOf("wide.txt");
  ASSERT_TRUE(lvtest::WriteFile(path, c.bytes));
  TQMTStringFileStream in(path, fmOpenRead);
  ASSERT_TRUE(in.IsOpen());
  CheckLines(in, c, true);
}

INSTANTIATE_TEST_SUITE_P(
    StringFileStream, StringFileStreamReadLineW,
    testing::Values(
        LineCase{"EmptyLinesSkipped", Utf16(QStringLiteral("a\r\n\r\nb\r\n")), 0, {"a", "b"}, 2},
        LineCase{"LimitCutsAtWholePieces", Utf16(Letters(1000)), 330, {Letters(390), Letters(390, 390), Letters(220, 780)}, 780},
        LineCase{"LongLineWithoutLimit", Utf16(Letters(100) + QStringLiteral("\r\nz")), 0xFFFFFFFF, {Letters(100), "z"}, 200},
        LineCase{"LineEndsAcrossPieces", Utf16(QString(400, QChar(u'\n')) + QStringLiteral("x")), 0, {"x"}, -1},
        LineCase{"LoneLfAndCr", Utf16(QStringLiteral("a\nb\rc")), 0, {"a", "b", "c"}, 2},
        LineCase{"NulKept", Utf16(QString::fromUtf16(u"a\0b\r\n", 5)), 0, {QString::fromUtf16(u"a\0b", 3)}, 6},
        LineCase{"OddLastByte", Utf16(QStringLiteral("ab")) + "c", 0, {"ab"}, 5},
        LineCase{"OnlyOddByte", QByteArray("c"), 0, {}, -1}),
    [](const testing::TestParamInfo<LineCase>& info) { return std::string(info.param.name); });

class StringFileStreamReadLine : public StreamTest, public testing::WithParamInterface<LineCase> {};

TEST_P(StringFileStreamReadLine, ReturnsTheLinesInPieces) {
  // Fault: 8-bit lines split wrongly at the 255-byte pieces (a CR at a piece's start taken as
  // leading), lines ended by CR or LF alone merged, or the code page misread.
  const LineCase& c = GetParam();
  const QString path = PathOf("ansi.txt");
  ASSERT_TRUE(lvtest::WriteFile(path, c.bytes));
  TQMTStringFileStream in(path, fmOpenRead);
  ASSERT_TRUE(in.IsOpen());
  CheckLines(in, c, false);
}

INSTANTIATE_TEST_SUITE_P(
    StringFileStream, StringFileStreamReadLine,
    testing::Values(
        LineCase{"PieceSizedLine", QByteArray(255, 'a') + "\r\nsecond\r\n", 0xFFFFFFFF,
                 {QString(255, QChar(u'a')), "second"}, 257},
        LineCase{"CrLfAcrossPieces", QByteArray(254, 'b') + "\r\nc", 0xFFFFFFFF, {QString(254, QChar(u'b')), "c"}, 256},
        LineCase{"EmptyLinesSkipped", QByteArray("one\r\n\r\ntwo"), 0xFFFFFFFF, {"one", "two"}, 5},
        LineCase{"CrAlone", QByteArray("one\rtwo\r"), 0xFFFFFFFF, {"one", "two"}, 4},
        LineCase{"LfAlone", QByteArray("one\ntwo\n"), 0xFFFFFFFF, {"one", "two"}, 4},
        LineCase{"CodePage", QByteArray("\x80\xe4\x9f\x81"), 0xFFFFFFFF, {QString::fromUtf16(u"\u20ac\u00e4\u0178\u0081")}, 4},
        LineCase{"LimitZeroStopsAfterOnePiece", QByteArray(300, 'x'), 0, {QString(255, QChar(u'x')), QString(45, QChar(u'x'))}, 255},
        LineCase{"LimitCountsBytesOfAllPieces", QByteArray(600, 'y'), 300, {QString(510, QChar(u'y')), QString(90, QChar(u'y'))}, 510},
        LineCase{"NulKept", QByteArray("a\0b\r\n", 5), 0xFFFFFFFF, {QString::fromUtf16(u"a\0b", 3)}, 5}),
    [](const testing::TestParamInfo<LineCase>& info) { return std::string(info.param.name); });

// Lines read in blocks: each line with the position reported behind it, for every kind of
// line end, at the edges of the read-ahead's 64 KiB blocks and of the 255-byte pieces.
struct BlockLineCase {
  const char* name;
  QByteArray bytes;
  uint32_t limit;
  std::vector<std::pair<QString, int64_t>> lines;  // text, position behind it
};

constexpr int kBlock = 64 * 1024;

// Filler lines of 99 letters and CR LF up to Size bytes, the last line shortened to fit.
QByteArray FillerTo(int Size) {
  QByteArray out;
  while (out.size() + 101 <= Size) out += QByteArray(99, 'f') + "\r\n";
  if (out.size() < Size) out += QByteArray(Size - out.size() - 1, 'g') + "\n";
  return out;
}

// The lines FillerTo(Size) gives, each with the position behind it.
std::vector<std::pair<QString, int64_t>> FillerLines(int Size) {
  std::vector<std::pair<QString, int64_t>> lines;
  int64_t at = 0;
  while (at + 101 <= Size) lines.push_back({QString(99, QChar(u'f')), at += 101});
  if (at < Size) lines.push_back({QString(Size - at - 1, QChar(u'g')), Size});
  return lines;
}

std::vector<std::pair<QString, int64_t>> Then(std::vector<std::pair<QString, int64_t>> A,
                                              const std::vector<std::pair<QString, int64_t>>& B) {
  A.insert(A.end(), B.begin(), B.end());
  return A;
}

BlockLineCase CrLfSplitAtBlock() {
  // The CR is the block's last byte, its LF the next block's first.
  QByteArray bytes = FillerTo(kBlock - 4) + "abc\r\nnext";
  return {"CrLfSplitAtBlock", bytes, 0xFFFFFFFF,
          Then(FillerLines(kBlock - 4), {{"abc", kBlock + 1}, {"next", kBlock + 5}})};
}

BlockLineCase CrAloneAtBlock() {
  QByteArray bytes = FillerTo(kBlock - 4) + "abc\rnext\n";
  return {"CrAloneAtBlock", bytes, 0xFFFFFFFF,
          Then(FillerLines(kBlock - 4), {{"abc", kBlock}, {"next", kBlock + 5}})};
}

BlockLineCase LineAcrossBlock() {
  QByteArray bytes = FillerTo(kBlock - 100) + QByteArray(300, 'x') + "\n\r\n\rz";
  return {"LineAcrossBlock", bytes, 0xFFFFFFFF,
          Then(FillerLines(kBlock - 100), {{QString(300, QChar(u'x')), kBlock + 201}, {"z", kBlock + 205}})};
}

BlockLineCase LineLongerThanBlock() {
  QByteArray bytes = QByteArray(kBlock * 2 + 17, 'L') + "\r\n" + "end";
  return {"LineLongerThanBlock",
          bytes,
          0xFFFFFFFF,
          {{QString(kBlock * 2 + 17, QChar(u'L')), kBlock * 2 + 19}, {"end", kBlock * 2 + 22}}};
}

BlockLineCase LineEndsAcrossBlock() {
  // Only line ends over the block's edge: skipped as leading, however many blocks they fill.
  QByteArray bytes = QByteArray("a\n") + QByteArray(kBlock + 10, '\r') + "b";
  return {"LineEndsAcrossBlock", bytes, 0xFFFFFFFF, {{"a", 2}, {"b", kBlock + 13}}};
}

class StringFileStreamBlocks : public StreamTest, public testing::WithParamInterface<BlockLineCase> {};

TEST_P(StringFileStreamBlocks, LinesAndPositionsAsReadLineByLine) {
  // Fault: the read-ahead splits a CR LF over its blocks into two line ends, loses or repeats
  // bytes when it moves on, reports the file's position instead of the reader's, or ends a
  // partial last line, an empty file or trailing line ends differently.
  const BlockLineCase& c = GetParam();
  const QString path = PathOf("blocks.txt");
  ASSERT_TRUE(lvtest::WriteFile(path, c.bytes));
  TQMTStringFileStream in(path, fmOpenRead);
  ASSERT_TRUE(in.IsOpen());
  for (size_t i = 0; i < c.lines.size(); ++i) {
    ASSERT_EQ(in.ReadLine(c.limit), c.lines[i].first) << "line " << i;
    ASSERT_EQ(in.Position(), c.lines[i].second) << "line " << i;
  }
  EXPECT_EQ(in.ReadLine(c.limit), QString());
  EXPECT_EQ(in.Position(), int64_t(c.bytes.size()));
  EXPECT_EQ(in.ReadLine(c.limit), QString());
  EXPECT_EQ(in.Position(), int64_t(c.bytes.size()));
}

INSTANTIATE_TEST_SUITE_P(
    StringFileStream, StringFileStreamBlocks,
    testing::Values(BlockLineCase{"EmptyFile", QByteArray(), 0xFFFFFFFF, {}},
                    BlockLineCase{"OnlyLineEnds", QByteArray("\r\n\n\r\r"), 0xFFFFFFFF, {}},
                    BlockLineCase{
                        "PartialLastLine", QByteArray("a\r\nbc"), 0xFFFFFFFF, {{"a", 3}, {"bc", 5}}},
                    BlockLineCase{"CrCrLfLfMix",
                                  QByteArray("a\r\r\nb\n\nc\n\rd\r\n\re"),
                                  0xFFFFFFFF,
                                  {{"a", 2}, {"b", 6}, {"c", 9}, {"d", 13}, {"e", 15}}},
                    BlockLineCase{"LfCrIsTwoEnds", QByteArray("a\n\rb"), 0xFFFFFFFF, {{"a", 2}, {"b", 4}}},
                    BlockLineCase{"TrailingCrLf", QByteArray("a\r\n"), 0xFFFFFFFF, {{"a", 3}}},
                    BlockLineCase{"PieceCutBeforeCrLf",
                                  QByteArray(255, 'p') + "\r\nq",
                                  0,
                                  {{QString(255, QChar(u'p')), 255}, {"q", 258}}},
                    CrLfSplitAtBlock(), CrAloneAtBlock(), LineAcrossBlock(), LineLongerThanBlock(),
                    LineEndsAcrossBlock()),
    [](const testing::TestParamInfo<BlockLineCase>& info) { return std::string(info.param.name); });

class StringFileStreamMixed : public StreamTest {};

TEST_F(StringFileStreamMixed, ValuesAndWritesGoWhereTheLineReaderStands) {
  // Fault: after a line the file stands at the end of the read-ahead, so a typed read, a write
  // or a size change lands blocks further on, or a line read after a write shows stale bytes.
  const QString path = PathOf("mixed.txt");
  ASSERT_TRUE(lvtest::WriteFile(path, QByteArray("first\r\n") + Int32LE(0x01020304) + "\r\nlast\r\n"));
  TQMTStringFileStream s(path, fmOpenReadWrite);
  ASSERT_TRUE(s.IsOpen());
  EXPECT_EQ(s.ReadLine(), QStringLiteral("first"));
  EXPECT_EQ(s.ReadInteger(), 0x01020304);
  EXPECT_EQ(s.Position(), 11);
  EXPECT_EQ(s.ReadLine(), QStringLiteral("last"));

  // Back into the bytes already read, then a write over the second line.
  s.SetPosition(0);
  EXPECT_EQ(s.ReadLine(), QStringLiteral("first"));
  s.WriteBuffer("ABCD", 4);
  EXPECT_EQ(s.Position(), 11);
  EXPECT_EQ(s.ReadLine(), QStringLiteral("last"));
  s.SetPosition(7);
  EXPECT_EQ(s.ReadLine(), QStringLiteral("ABCD"));

  // Cut behind the first line while the reader stands in the read-ahead; then grow again.
  s.SetPosition(0);
  EXPECT_EQ(s.ReadLine(), QStringLiteral("first"));
  s.SetSize(7);
  EXPECT_EQ(s.Position(), 7);
  EXPECT_EQ(s.ReadLine(), QString());
  s.WriteLine(QStringLiteral("appended"));
  s.SetPosition(7);
  EXPECT_EQ(s.ReadLine(), QStringLiteral("appended"));
  EXPECT_EQ(s.Position(), s.Size());
  EXPECT_EQ(lvtest::ReadFile(path), QByteArray("first\r\nappended\r\n"));
}

TEST_F(StringFileStreamMixed, OneStringTakesEachLineAlone) {
  // Fault: a line read into the string of a longer one keeps that one's tail, or an empty end
  // of file leaves the last line in place.
  const QString path = PathOf("reuse.txt");
  ASSERT_TRUE(lvtest::WriteFile(path, QByteArray("a long first line\r\nshort\r\n\x80\r\n")));
  TQMTStringFileStream s(path, fmOpenRead);
  QString line;
  const std::vector<QString> expected = {QStringLiteral("a long first line"), QStringLiteral("short"),
                                         QString(QChar(0x20AC)), QString()};
  for (const QString& want : expected) {
    s.ReadLine(line);
    EXPECT_EQ(line, want);
  }
  EXPECT_EQ(s.Position(), s.Size());
}

TEST_F(StringFileStreamMixed, ReopenedStreamReadsFromTheStart) {
  // Fault: a read-ahead kept over Close and Open serves the old position's bytes.
  const QString path = PathOf("reopen.txt");
  ASSERT_TRUE(lvtest::WriteFile(path, QByteArray("one\ntwo\n")));
  TQMTStringFileStream s(path, fmOpenRead);
  EXPECT_EQ(s.ReadLine(), QStringLiteral("one"));
  s.Close();
  EXPECT_EQ(s.Position(), 0);
  ASSERT_TRUE(lvtest::WriteFile(path, QByteArray("uno\ndos\n")));
  ASSERT_TRUE(s.Open());
  EXPECT_EQ(s.ReadLine(), QStringLiteral("uno"));
  EXPECT_EQ(s.ReadLine(), QStringLiteral("dos"));
}

struct WriteCase {
  const char* name;
  std::function<void(TQMTStringFileStream&)> write;
  const char* hex;
};

class StringFileStreamWrite : public StreamTest, public testing::WithParamInterface<WriteCase> {};

TEST_P(StringFileStreamWrite, WritesTheLineBytes) {
  // Fault: wrong line ends, an empty UTF-16 line written as a bare CR LF (which readers then
  // skip, shifting nothing but growing files), or characters outside the code page dropped.
  const WriteCase& c = GetParam();
  const QString path = PathOf("out.txt");
  {
    TQMTStringFileStream out(path, fmCreate);
    c.write(out);
  }
  EXPECT_EQ(lvtest::ReadFile(path).toHex(), QByteArray(c.hex));
}

INSTANTIATE_TEST_SUITE_P(
    StringFileStream, StringFileStreamWrite,
    testing::Values(WriteCase{"WideText", [](auto& s) { s.WriteLineW(QStringLiteral("ab")); }, "610062000d000a00"},
                    WriteCase{"WideEmptyWritesNothing", [](auto& s) { s.WriteLineW(QString()); }, ""},
                    WriteCase{"AnsiEmptyWritesCrLf", [](auto& s) { s.WriteLine(QString()); }, "0d0a"},
                    WriteCase{"AnsiCodePage", [](auto& s) { s.WriteLine(QString::fromUtf16(u"\u00e4\u20acx")); }, "e480780d0a"},
                    WriteCase{"AnsiOutsideCodePage", [](auto& s) { s.WriteLine(QString::fromUtf16(u"\u65e5")); }, "3f0d0a"}),
    [](const testing::TestParamInfo<WriteCase>& info) { return std::string(info.param.name); });

TEST_F(StringFileStreamRoundTrip, LinesComeBackAsWritten) {
  // Fault: a line written by one form does not come back the same through its reader.
  const QString path = PathOf("round.txt");
  const QString third = QString::fromUtf16(u"zweite \u00fc\u20ac\U0001F600");
  {
    TQMTStringFileStream out(path, fmCreate);
    out.WriteLineW(QStringLiteral("first"));
    out.WriteLineW(QString());
    out.WriteLineW(third);
    out.WriteLineW(Letters(300));
  }
  TQMTStringFileStream in(path, fmOpenRead);
  EXPECT_EQ(in.ReadLineW(0), QStringLiteral("first"));
  EXPECT_EQ(in.ReadLineW(0), third);
  EXPECT_EQ(in.ReadLineW(0), Letters(300));
  EXPECT_EQ(in.ReadLineW(0), QString());
  EXPECT_EQ(in.Position(), in.Size());

  const QString ansiPath = PathOf("round_ansi.txt");
  {
    TQMTStringFileStream out(ansiPath, fmCreate);
    out.WriteLine(QString::fromUtf16(u"Gr\u00fc\u00dfe \u20ac"));
    out.WriteLine(Letters(400));
  }
  TQMTStringFileStream ansi(ansiPath, fmOpenRead);
  EXPECT_EQ(ansi.ReadLine(0xFFFFFFFF), QString::fromUtf16(u"Gr\u00fc\u00dfe \u20ac"));
  EXPECT_EQ(ansi.ReadLine(0xFFFFFFFF), Letters(400));
  EXPECT_EQ(ansi.Position(), ansi.Size());
}

}  // namespace
