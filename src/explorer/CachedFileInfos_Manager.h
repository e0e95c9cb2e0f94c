#pragma once
// The file-info and thumbnail cache: for every picture (or other file) the program was asked
// about, its pixel size, colour depth, a description and a thumbnail in 128, 32 and 16 pixels,
// kept in the cache list "CachedFilesWithThumbs" so they need not be read from the file again.
// The large thumbnail is stored as a JPEG "ORV_CT_" + ID + ".jpg" in the cache folder.
//
// Locking: every update, look-up and storing step takes the manager's lock; one process-wide
// flag keeps thumbnail updates from nesting. The image work (QImage, icons) runs on the main
// thread.

#include "core/CachedFile_Manager.h"
#include "explorer/QMT_ImageList.h"

#include <QImage>
#include <QMap>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>

class TCachedFileInfosWithThumbsManager;

enum TCachedFileInfosThumbnailType : int32_t { cfitFileEndingThumbnail = 0, cfitFileNameThumbnail = 1 };

// Left, top, right and bottom of the picture inside the thumbnail.
struct TThumbRect {
  int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
  bool operator==(const TThumbRect&) const = default;
  QString ToString() const;
  // False (Rect unchanged) unless four decimals separated by ';'.
  static bool FromString(const QString& Text, TThumbRect& Rect);
};

// Where a w x h picture lies in a W x H thumbnail: a smaller one keeps its size, centred; a
// larger one fills it with its aspect kept.
TThumbRect CalcThumbRect(int32_t w, int32_t h, int32_t W, int32_t H, int32_t Border);

// Picture extensions: lower case with a leading '.', each with an optional colour.
class TQMT_FileInfosWithThumbsExtensionsList {
 public:
  static constexpr uint32_t kNoColor = 0x1FFFFFFF;
  static QString Normalized(const QString& Text);
  void AddColor(const QString& Text, uint32_t Color);
  void Add(const QString& Text) { AddColor(Text, kNoColor); }
  // -1 when missing.
  int32_t IndexOf(const QString& Text) const;
  void SetColors(int32_t Index, uint32_t Color);
  uint32_t GetColors(int32_t Index) const;
  int32_t Count() const { return static_cast<int32_t>(FItems.size()); }
  void Clear() { FItems.clear(); }

 private:
  QMap<QString, uint32_t> FItems;  // sorted
};

class TCachedFileInfosWithThumb : public TCachedFileInfos {
 public:
  TCachedFileInfosWithThumb(const QString& aFileName, TCachedFileAccessManager* aParentManager);
  ~TCachedFileInfosWithThumb() override;
  static TCachedFileInfos* CreateInstance(const QString& aFileName, TCachedFileAccessManager* aParentManager);

  void LoadFromSection(TSectionItemDatei& ListFile, const QString& Section) override;
  void SaveToSection(TSectionItemDatei& ListFile, const QString& Section) override;
  bool Update(bool Refresh) override;

  // The full file name for a thumbnail of the file itself, else the extension.
  QString ThumbnailName() const;
  TCachedFileInfosWithThumbsManager* Manager() const;

  bool FKnownFileType = false;
  TCachedFileInfosThumbnailType FThumbnailType = cfitFileEndingThumbnail;
  int32_t FThumbnailIndex = -1;
  int32_t FWidth = 0;
  int32_t FHeight = 0;
  int32_t FBitDepth = 0;  // -12345: from a ready thumbnail file
  TThumbRect ThumbRect;

  static constexpr int32_t kBitDepthReadyThumbnail = -12345;

  friend class TCachedFileInfosWithThumbsManager;
};

class TCachedFileInfosWithThumbsManager : public TCachedFileAccessManager {
 public:
  static constexpr int32_t kVersion = 137;
  static constexpr int32_t kLarge = 128;
  static constexpr int32_t kMedium = 32;
  static constexpr int32_t kSmall = 16;

  TCachedFileInfosWithThumbsManager(const QString& aName, const QString& aCacheFilePrefix);
  ~TCachedFileInfosWithThumbsManager() override;

  int32_t Version() const override { return kVersion; }
  bool IsUsableFile(const QString& FileName) override;
  void Update(bool Refresh) override;

  // The entry of a file, made and filled on first request; an existing one unchanged.
  TCachedFileInfosWithThumb* GetFileInfosWithThumb(const QString& FileName, bool ForceUseable);
  TCachedFileInfosWithThumb* GetFileInfosWithThumb_ByIndex(int32_t Index);
  bool IsExternalThumbedFile(const QString& FileName);
  // "ORV thumbnails/" beside the file: name + ".jpg", else name + ".bmp"; never for "//" paths.
  bool GetExternalThumbedFile(const QString& FileName, QString& ThumbnailName);
  void WindowsColorsChanged();
  void FillExtensionsList_ImageFiles(bool FillColors);
  void ClearAllImageLists();

  // Calls around a full update (list views pause their painting).
  void RegisterListItems(void* Items, std::function<void(bool Begin)> Call);
  void UnRegisterListItems(void* Items);
  void BeginUpdate();
  void EndUpdate();

  // Draws the thumbnail into Rect of Painter (a 128 x 128 rectangle gets it as it is); false
  // when the entry has no image.
  bool DrawThumb(TCachedFileInfosWithThumb& Entry, class QPainter& Painter, const class QRect& Rect,
                 uint32_t ClearColor);

  const TQMT_FileInfosWithThumbsExtensionsList& ExtensionsList_Images() const { return FExtensionsList_Images; }
  TQMTImageListRGB8& ImageListLargeThumbnails() { return FImageListLargeThumbnails; }
  TQMTImageListRGB8& ImageListMediumThumbnails() { return FImageListMediumThumbnails; }
  TQMTImageListRGB8& ImageListSmallThumbnails() { return FImageListSmallThumbnails; }

  // Runs after an entry is filled; its answer becomes the fill's.
  std::function<bool(TCachedFileInfosWithThumb&)> EvFillEnhancedFileInfos;
  int32_t FBorderWidth = 0;

  // Expect the lock held.
  bool CreateFileInfosAndThumbnail(TCachedFileInfosWithThumb& Entry);
  void AddThumbnailToImageLists(TCachedFileInfosWithThumb& Entry, bool SaveToCache);
  void ForgetThumbnailName(TCachedFileInfosWithThumb& Entry);
  // Draws Picture scaled into the large work image and sets the entry's ThumbRect.
  void AssignToThumbnail(TCachedFileInfosWithThumb& Entry, const QImage& Picture);
  const QImage& ThumbnailToAdd_Large() const { return FThumbnailToAdd_Large; }

 protected:
  int64_t StoredBytes(TCachedFileInfos& Infos) override;
  int64_t SizeRuleRemoving(TCachedFileInfos& Infos) override;

 private:
  void CreateScaledThumbnailsAndMasks(const TThumbRect& Rect);

  QMap<QString, TCachedFileInfosWithThumb*> ThumbnailNamesAndIndexList;  // case-folded keys
  TQMT_FileInfosWithThumbsExtensionsList FExtensionsList_Images;
  TQMTImageListRGB8 FImageListLargeThumbnails{kLarge, 32, true};
  TQMTImageListRGB8 FImageListMediumThumbnails{kMedium, 32, true};
  TQMTImageListRGB8 FImageListSmallThumbnails{kSmall, 32, true};
  QImage FThumbnailToAdd_Large, FThumbnailToAdd_Medium, FThumbnailToAdd_Small;
  QImage FThumbMaskToAdd_Large, FThumbMaskToAdd_Medium, FThumbMaskToAdd_Small;
  QList<QPair<void*, std::function<void(bool)>>> RegisteredListItems;
};

// The process-wide cache of the first instance; nullptr elsewhere.
extern TCachedFileInfosWithThumbsManager* CachedFileInfosWithThumbsManager;
void CachedFileInfosWithThumbs_Initialization(bool IsFirstInstance);
// Writes the list ("Saving explorer cache") and frees the manager.
void CachedFileInfosWithThumbs_Save();
void CachedFileInfosWithThumbs_Finalization();
