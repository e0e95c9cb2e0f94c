// libFuzzer target of the thumbnail cache's list reader: any bytes become the cache list of a
// cache folder in RAM ("@DIR@" in the input stands for that folder, so seeds can name the
// small picture and stored thumbnail that lie there). The list is loaded, every entry is
// brought up to date (reading its stored thumbnail), and the list is written and read again
// with the same entries. Nothing may crash, hang or leak, and no file outside the folder may
// be touched.

#include "FuzzSupport.h"
#include "core/Globale_Definitionen_Setup.h"
#include "explorer/CachedFileInfos_Manager.h"

#include <QDir>
#include <QImage>
#include <QString>

#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

constexpr const char* kName = "ThumbCacheList_fuzz";

struct TSetUp {
  QString Folder;
  TSetUp() {
    fuzzsupport::UseRamHome(kName);
    InitGlobalDefinitions();
    Folder = fuzzsupport::RamPath(kName, QStringLiteral("cache/"));
    QDir().mkpath(Folder);
    QImage picture(8, 6, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    picture.save(fuzzsupport::RamPath(kName, QStringLiteral("a.png")));
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static const TSetUp setUp;
  QByteArray bytes(reinterpret_cast<const char*>(Data), qsizetype(Size));
  bytes.replace("@DIR@", QFile::encodeName(fuzzsupport::RamDir(kName).path()));
  // A stored thumbnail the list may name.
  QImage thumb(128, 128, QImage::Format_RGB888);
  thumb.fill(Qt::green);
  thumb.save(setUp.Folder + QStringLiteral("ORV_CT_seed.jpg"), "jpeg");

  auto cache = std::make_unique<TCachedFileInfosWithThumbsManager>(QStringLiteral("CachedFilesWithThumbs"),
                                                                   QStringLiteral("ORV_CT_"));
  cache->SetCacheLocation(setUp.Folder);
  if (!fuzzsupport::WriteFile(cache->CacheListFileName(), reinterpret_cast<const uint8_t*>(bytes.constData()),
                              size_t(bytes.size())))
    return 0;
  if (!cache->Load()) return 0;
  const int32_t count = cache->FileInfosCount();
  for (int32_t i = 0; i < count; ++i)
    if (TCachedFileInfosWithThumb* e = cache->GetFileInfosWithThumb_ByIndex(i)) {
      e->Update(false);
      (void)e->ThumbnailName();
    }
  cache->NeedsToSave = true;
  cache->Save();
  const int32_t saved = cache->FileInfosCount();
  cache.reset();

  auto again = std::make_unique<TCachedFileInfosWithThumbsManager>(QStringLiteral("CachedFilesWithThumbs"),
                                                                   QStringLiteral("ORV_CT_"));
  again->SetCacheLocation(setUp.Folder);
  if (!again->Load() || again->FileInfosCount() != saved) std::abort();
  again->ClearCache();
  return 0;
}
