// IR-command files: what is saved loads back the same; another version loads nothing; a count
// the dialog cannot hold (it used to be read into a fixed array unchecked) or one beyond the file
// loads nothing and says so in the log.

#include "DevicesFixture.h"
#include "common/TestEnv.h"
#include "devices/IRCommandFile.h"

#include <QtEndian>

namespace {

QByteArray Header(int32_t Version, int32_t Modulation, int32_t Count) {
  QByteArray b(12, '\0');
  qToLittleEndian<qint32>(Version, b.data());
  qToLittleEndian<qint32>(Modulation, b.data() + 4);
  qToLittleEndian<qint32>(Count, b.data() + 8);
  return b;
}

class IRCommandFile : public testing::Test {
 protected:
  void SetUp() override {
    SavedLog = GetLogCallback();
    devtest::CapturedLog().clear();
    SetLogCallback(&devtest::CaptureLog);
  }
  void TearDown() override { SetLogCallback(SavedLog); }
  TLogCallback SavedLog = nullptr;
};

TEST_F(IRCommandFile, SavedCommandLoadsBackTheSame) {
  const QString file = lvtest::NewTempDir(QStringLiteral("irc")) + QStringLiteral("/power.IRC");
  const TIRCommandData saved{88, {0x85, 0x10, 0x03, 0xFF}, QStringLiteral("Power ü")};
  ASSERT_TRUE(SaveIRCommandFile(file, saved));
  TIRCommandData loaded;
  ASSERT_TRUE(LoadIRCommandFile(file, loaded));
  EXPECT_EQ(loaded, saved);
}

TEST_F(IRCommandFile, OtherVersionsAndDamagedCountsLoadNothing) {
  const TIRCommandData before{5, {1}, QStringLiteral("kept")};
  struct Case {
    const char* Why;
    QByteArray Bytes;
    bool Logged;
  };
  const Case cases[] = {
      {"version 2", Header(2, 88, 0) + QByteArray(4, '\0'), false},
      {"count above the capacity", Header(1, 88, IRParametersCapacity + 1) + QByteArray(400, '\x05'), true},
      {"count beyond the file", Header(1, 88, 10) + QByteArray(3, '\x05'), true},
      {"negative count", Header(1, 88, -1), true},
  };
  for (const Case& k : cases) {
    devtest::CapturedLog().clear();
    TIRCommandData d = before;
    EXPECT_FALSE(DecodeIRCommandFile(k.Bytes, QStringLiteral("x.IRC"), d)) << k.Why;
    EXPECT_EQ(d, before) << k.Why;
    EXPECT_EQ(devtest::CountIn(devtest::CapturedLog(), QStringLiteral("IR-command file damaged: x.IRC")),
              k.Logged ? 1 : 0)
        << k.Why;
  }
  // A file that ends after the data reads an empty description.
  TIRCommandData d;
  EXPECT_TRUE(DecodeIRCommandFile(Header(1, 88, 2) + QByteArray("\x81\x02", 2), QStringLiteral("short.IRC"), d));
  EXPECT_EQ(d.Bytes, (std::vector<uint8_t>{0x81, 0x02}));
  EXPECT_TRUE(d.Description.isEmpty());
}

}  // namespace
