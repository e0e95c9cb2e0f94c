// Flash times above 2147483647 did not fit the 32-bit binary fields: a long time is written as
// -1 and the 64-bit value; shorter ones keep the old 4 bytes, and damaged data reads as 0.

#include "DevicesFixture.h"
#include "core/Datei_Stream.h"
#include "devices/PCOM_BinaryTimes.h"

using namespace devtest;

namespace {

class PCOMBinaryTimes : public DevicesFixture {};

TEST_F(PCOMBinaryTimes, LongTimesCarryTheMarkerAndShortOnesKeepTheirForm) {
  const QString path = Root + QStringLiteral("/times.bin");
  const int64_t times[] = {0, 2147483647, 2147483648LL, 3'000'000'000LL, 300LL * 10'000'000};
  {
    TQMTFileStream f(path, fmCreate);
    for (int64_t t : times) WriteCommandTime32(f, t);
  }
  TQMTFileStream f(path, fmOpenRead);
  EXPECT_EQ(f.Size(), 4 + 4 + 12 + 12 + 12);
  for (int64_t t : times) EXPECT_EQ(ReadCommandTime32(f), t);
}

TEST_F(PCOMBinaryTimes, NegativeOrCutOffTimesReadAsZero) {
  const QString path = Root + QStringLiteral("/bad.bin");
  {
    TQMTFileStream f(path, fmCreate);
    f.WriteInteger(-7);
    f.WriteInteger(-1);
    f.WriteInt64(-5);
    f.WriteInteger(-1);  // the 64-bit value is cut off
  }
  TQMTFileStream f(path, fmOpenRead);
  EXPECT_EQ(ReadCommandTime32(f), 0);
  EXPECT_EQ(ReadCommandTime32(f), 0);
  EXPECT_EQ(ReadCommandTime32(f), 0);
}

}  // namespace
