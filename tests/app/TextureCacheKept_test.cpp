// The texture cache outlives the program: a picture prepared in one run stands in the cache's
// list file written at the shutdown's "Saving texture cache", and the next start reads the
// entry back (its cached file still there) instead of beginning a new cache.

#include "ProgramTestSupport.h"
#include "XvfbSupport.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QRegularExpression>

namespace {

class TextureCacheKept : public apptest::TXvfbProgram {};

TEST_F(TextureCacheKept, APreparedPictureIsInTheListAfterTheShutdownAndReadBackAtTheNextStart) {
  QString picture;
  const QString show = apptest::WriteQuartersShow(Home, &picture);
  ASSERT_FALSE(show.isEmpty());

  ASSERT_NO_FATAL_FAILURE(StartProgram({show}));
  ASSERT_TRUE(apptest::WaitForText(LogFile(), QStringLiteral("Preparing image: quarters.png")))
      << apptest::ReadUtf16(LogFile()).toStdString();
  ASSERT_NO_FATAL_FAILURE(Terminate());
  const QString first = apptest::ReadUtf16(LogFile());
  ASSERT_TRUE(first.contains(QStringLiteral("Saving texture cache)...DONE")));
  const QRegularExpressionMatch made =
      QRegularExpression(QStringLiteral("ORV TextureCache: no cache list \\[(.*)\\] -> new cache")).match(first);
  ASSERT_TRUE(made.hasMatch()) << "the first start did not begin a new cache:\n" << first.toStdString();
  const QString list = made.captured(1);
  // Written wide, as the program writes its lists.
  const QString listed = apptest::ReadUtf16(list);
  EXPECT_TRUE(QFileInfo::exists(list)) << list.toStdString();
  EXPECT_TRUE(listed.contains(QStringLiteral("CachedFilename=") + picture)) << list.toStdString() << ":\n" << listed.toStdString();

  // The second run's part of the log (the log goes on, or begins anew, at a start).
  const auto secondRun = [&] {
    const QString now = apptest::ReadUtf16(LogFile());
    return now.startsWith(first) ? now.mid(first.size()) : now;
  };
  ASSERT_NO_FATAL_FAILURE(StartProgram({show}));
  ASSERT_TRUE(apptest::WaitUntil([&] { return secondRun().contains(QStringLiteral("Starting global mediamanager... DONE")); }, 90000))
      << secondRun().toStdString();
  ASSERT_NO_FATAL_FAILURE(Terminate());
  const QString second = secondRun();
  EXPECT_FALSE(second.contains(QStringLiteral("ORV TextureCache: no cache list"))) << second.toStdString();
  EXPECT_FALSE(second.contains(QStringLiteral("ORV TextureCache: 1 entries dropped"))) << second.toStdString();
  const QRegularExpressionMatch read =
      QRegularExpression(QStringLiteral("ORV TextureCache: loading cache-list complete \\((\\d+) items\\)")).match(second);
  ASSERT_TRUE(read.hasMatch()) << second.toStdString();
  EXPECT_GE(read.captured(1).toInt(), 1);
}

}  // namespace
