// The thumbnail cache: where a picture lies in its thumbnail, an old list replaced with its
// pictures, a second request answered from the entry, the list written and read back, ready
// thumbnails beside a file, and the size rule that counts and removes the stored pictures.

#include "explorer/CachedFileInfos_Manager.h"

#include "ExplorerTestSupport.h"
#include "common/TestEnv.h"
#include "core/GlobalRegistry_Manager.h"
#include "core/Datei_SectionItem.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>

#include <memory>

namespace {

struct TRectCase {
  int32_t W, H;
  TThumbRect Want;
};
class ThumbRect : public testing::TestWithParam<TRectCase> {};

TEST_P(ThumbRect, FitsThePictureIntoTheThumbnail) {
  EXPECT_EQ(CalcThumbRect(GetParam().W, GetParam().H, 128, 128, 0), GetParam().Want);
}

INSTANTIATE_TEST_SUITE_P(Pictures, ThumbRect,
                         testing::Values(TRectCase{64, 48, {32, 40, 96, 88}}, TRectCase{400, 100, {0, 48, 128, 80}},
                                         TRectCase{100, 400, {48, 0, 80, 128}}, TRectCase{128, 128, {0, 0, 128, 128}},
                                         TRectCase{300, 300, {0, 0, 128, 128}}, TRectCase{0, 0, {64, 64, 64, 64}}));

const QString kName = QStringLiteral("CachedFilesWithThumbs");
const QString kPrefix = QStringLiteral("ORV_CT_");

class ThumbCache : public testing::Test {
 protected:
  void SetUp() override {
    if (TGlobalRegistryManager* reg = GetGlobalRegistryManager())
      reg->WriteValueToCaldrix2Key(kName, QStringLiteral("Cache_Location"), QString());
    Cache = std::make_unique<TCachedFileInfosWithThumbsManager>(kName, kPrefix);
    Cache->SetCacheLocation(Env.Root + QStringLiteral("cache"));
  }
  QString Picture(const QString& Rel, int W, int H) {
    QImage image(W, H, QImage::Format_RGB32);
    image.fill(Qt::red);
    const QString file = Env.Root + Rel;
    QDir().mkpath(QFileInfo(file).path());
    EXPECT_TRUE(image.save(file));
    return file;
  }
  QStringList CachedPictures() const {
    return QDir(Cache->CacheLocation()).entryList({kPrefix + QLatin1Char('*')}, QDir::Files);
  }
  lvtest::TExplorerEnv Env;
  std::unique_ptr<TCachedFileInfosWithThumbsManager> Cache;
};

// Guards against a request that reads the file again, or makes a second entry.
TEST_F(ThumbCache, ThePictureIsReadOnceAndStoredAsItsThumbnail) {
  const QString file = Picture(QStringLiteral("pics/a.png"), 64, 48);
  TCachedFileInfosWithThumb* e = Cache->GetFileInfosWithThumb(file, false);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->FWidth, 64);
  EXPECT_EQ(e->FHeight, 48);
  EXPECT_EQ(e->Description(), QStringLiteral("64x48"));
  EXPECT_TRUE(e->FKnownFileType);
  EXPECT_EQ(e->FThumbnailType, cfitFileNameThumbnail);
  EXPECT_EQ(e->ThumbRect, (TThumbRect{32, 40, 96, 88}));
  ASSERT_GE(e->FThumbnailIndex, 0);
  EXPECT_EQ(Cache->ImageListMediumThumbnails().Count(), 1);
  ASSERT_TRUE(e->SourceFileName().startsWith(kPrefix));
  const QImage stored(Cache->CacheLocation() + e->SourceFileName());
  EXPECT_EQ(stored.size(), QSize(128, 128));
  const int accesses = e->NumAccess();

  // The file changes on disk; an existing entry is answered as it is, without a re-read.
  Picture(QStringLiteral("pics/a.png"), 10, 10);
  EXPECT_EQ(Cache->GetFileInfosWithThumb(file, false), e);
  EXPECT_EQ(e->FWidth, 64);
  EXPECT_EQ(e->NumAccess(), accesses);
  EXPECT_EQ(Cache->FileInfosCount(), 1);
}

// Guards against a list that loses the thumbnail facts, or reads them into the wrong fields.
TEST_F(ThumbCache, TheListRoundTripsWithItsOwnKeys) {
  const QString file = Picture(QStringLiteral("pics/wide.png"), 400, 100);
  ASSERT_NE(Cache->GetFileInfosWithThumb(file, false), nullptr);
  Cache->NeedsToSave = true;
  Cache->Save();
  const QString list = Cache->CacheListFileName();
  TSectionItemDatei d;
  d.SetDateiName(list);
  ASSERT_TRUE(d.PrepareReading());
  EXPECT_EQ(d.ReadInteger(QStringLiteral("Global"), QStringLiteral("Version"), 0), 137);
  EXPECT_EQ(d.ReadString(QStringLiteral("F0"), QStringLiteral("ThumbRect"), QString()), QStringLiteral("0;48;128;80"));
  d.ResetMode();

  auto again = std::make_unique<TCachedFileInfosWithThumbsManager>(kName, kPrefix);
  again->SetCacheLocation(Env.Root + QStringLiteral("cache"));
  ASSERT_TRUE(again->Load());
  ASSERT_EQ(again->FileInfosCount(), 1);
  TCachedFileInfosWithThumb* e = again->GetFileInfosWithThumb_ByIndex(0);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->FileName(), file);
  EXPECT_EQ(e->FWidth, 400);
  EXPECT_EQ(e->FHeight, 100);
  EXPECT_TRUE(e->FKnownFileType);
  EXPECT_EQ(e->FThumbnailType, cfitFileNameThumbnail);
  EXPECT_EQ(e->ThumbRect, (TThumbRect{0, 48, 128, 80}));
  // Loaded entries get their image-list slot from the stored picture on the next update.
  EXPECT_EQ(e->FThumbnailIndex, -1);
  e->Update(false);
  EXPECT_GE(e->FThumbnailIndex, 0);
  EXPECT_EQ(e->FWidth, 400);
}

// Guards against an old list read as if it were current, leaving its pictures behind.
TEST_F(ThumbCache, AnOlderListIsReplacedAndItsPicturesDeleted) {
  const QString folder = Cache->CacheLocation();
  TSectionItemDatei d;
  d.SetDateiName(Cache->CacheListFileName());
  ASSERT_TRUE(d.PrepareWriting());
  d.WriteInteger(QStringLiteral("Global"), QStringLiteral("Version"), 109);
  d.WriteInteger(QStringLiteral("Global"), QStringLiteral("NumberOfEntrys"), 1);
  d.WriteString(QStringLiteral("F0"), QStringLiteral("File"), Picture(QStringLiteral("pics/old.png"), 8, 8));
  d.ResetMode();
  ASSERT_TRUE(lvtest::WriteFile(folder + kPrefix + QStringLiteral("1234.jpg"), "old"));
  ASSERT_TRUE(lvtest::WriteFile(folder + QStringLiteral("keep.txt"), "other"));
  ASSERT_TRUE(Cache->Load());
  EXPECT_EQ(Cache->FileInfosCount(), 0);
  EXPECT_TRUE(CachedPictures().isEmpty());
  EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("keep.txt")));
  d.SetDateiName(Cache->CacheListFileName());
  ASSERT_TRUE(d.PrepareReading());
  EXPECT_EQ(d.ReadInteger(QStringLiteral("Global"), QStringLiteral("Version"), 0), 137);
}

struct TReadyCase {
  const char* Title;
  const char* Ready;  // beside the file in "ORV thumbnails/", nullptr: none
  bool Network;
  bool Want;
};
class ReadyThumbnail : public ThumbCache, public testing::WithParamInterface<TReadyCase> {};

TEST_P(ReadyThumbnail, MakesAnyFileUsable) {
  const QString file = Env.Make(QStringLiteral("a/b.TXT"), "text");
  if (GetParam().Ready) Picture(QStringLiteral("a/ORV thumbnails/b.TXT") + QString::fromUtf8(GetParam().Ready), 40, 20);
  const QString asked = GetParam().Network ? QStringLiteral("/") + file : file;
  EXPECT_EQ(Cache->IsUsableFile(asked), GetParam().Want);
  if (!GetParam().Want || GetParam().Network) return;
  TCachedFileInfosWithThumb* e = Cache->GetFileInfosWithThumb(file, false);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->FBitDepth, TCachedFileInfosWithThumb::kBitDepthReadyThumbnail);
  EXPECT_EQ(e->FWidth, 40);
  EXPECT_EQ(e->FHeight, 20);
}

INSTANTIATE_TEST_SUITE_P(Files, ReadyThumbnail,
                         testing::Values(TReadyCase{"Jpg", ".jpg", false, true}, TReadyCase{"Bmp", ".bmp", false, true},
                                         TReadyCase{"None", nullptr, false, false},
                                         TReadyCase{"NetworkPath", ".jpg", true, false}),
                         [](const testing::TestParamInfo<TReadyCase>& I) { return std::string(I.param.Title); });

// Guards against a size rule that counts the described files (a few large pictures would
// empty the cache) and that leaves the removed entries' pictures on disk.
TEST_F(ThumbCache, TheSizeRuleCountsAndRemovesTheStoredPictures) {
  const QString big = Picture(QStringLiteral("pics/big.png"), 1500, 1500);
  ASSERT_GT(QFileInfo(big).size(), 0);
  TCachedFileInfosWithThumb* e = Cache->GetFileInfosWithThumb(big, false);
  ASSERT_NE(e, nullptr);
  const int64_t jpeg = QFileInfo(Cache->CacheLocation() + e->SourceFileName()).size();
  ASSERT_GT(jpeg, 0);
  EXPECT_EQ(Cache->CachedBytes_Total(), jpeg);

  const QString other = Picture(QStringLiteral("pics/small.png"), 20, 20);
  ASSERT_NE(Cache->GetFileInfosWithThumb(other, false), nullptr);
  ASSERT_EQ(CachedPictures().size(), 2);
  Cache->SetMaxMBytesToStore(0);
  Cache->ManageCacheSize();
  EXPECT_EQ(Cache->FileInfosCount(), 0);
  EXPECT_TRUE(CachedPictures().isEmpty());
  // The described files stay.
  EXPECT_TRUE(QFileInfo::exists(big));
}

}  // namespace
