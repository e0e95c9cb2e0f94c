/*
 * Keeps a thumbnail, size and description for each cached file and holds the pictures in three
 * image lists of different sizes. An entry's Update decides whether its data is stale, has the
 * manager draw the picture on a shared large canvas, and then has it scaled, masked and put into
 * the lists. The pictures are also stored as JPEG files in the cache folder, from which a later
 * session refills the lists without decoding the source. Since the canvases are shared, drawing
 * and adding must happen under one TCachedFileAccess. Load, Save and deletion of the global
 * manager are driven by the three functions at the end.
 */
#include "explorer/CachedFileInfos_Manager.h"

#include "core/Globale_Definitionen_FileTypes.h"
#include "core/Globale_Definitionen_Log.h"
#include "core/Globale_Definitionen_Text.h"

#include <QApplication>
#include <QFile>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QMimeDatabase>
#include <QPainter>

#include <atomic>
#include <exception>
#include <mutex>

// Owned by the Initialization and Finalization functions below. It stays null in a process that is
// not the first instance, so users have to test it.
TCachedFileInfosWithThumbsManager* CachedFileInfosWithThumbsManager = nullptr;

namespace {

const QString kLogTag = QStringLiteral("ORV Cache-file manager");
const QString kReadyFolder = QStringLiteral("ORV thumbnails/");
constexpr QRgb kOutsidePicture = 0xFFEE82EE;  // opaque violet

void Log(const QString& Text) { LogEntry(Text, true, false, kLogTag); }


// One thumbnail update at a time in the whole process.
std::atomic<bool> g_ThumbnailUpdateRunning{false};

struct TColorRow {
  // An initializer list refers to its array and does not own it. The arrays live as long as the
  // static table kColors, so a row must not be built from temporaries and kept.
  std::initializer_list<const char*> Endings;
  uint32_t Color;
};
const TColorRow kColors[] = {
    {{".jpg", ".jpeg", ".jif", ".jfif", ".jpe"}, 12246493},
    {{".bmp", ".rle", ".dib"}, 15717331},
    {{".emf", ".wmf"}, 8243120},
    {{".gif"}, 13425612},
    {{".png"}, 14333658},
    {{".tif", ".tiff", ".fax", ".eps"}, 14398896},
    {{".pcx", ".dcx", ".pcc", ".scr"}, 14079707},
    {{".tga", ".vst", ".vda", ".win", ".icb", ".afi"}, 15724502},
    {{".psd", ".pdd"}, 13889519},
    {{".psp"}, 9683165},
    {{".sgi", ".rgba", ".rgb", ".bw"}, 12762083},
    {{".rla", ".rpf"}, 13889519},
    {{".ppm", ".pgm", ".pbm"}, 9819357},
    {{".cel", ".pic", ".cut", ".pcd"}, 11530222},
};

// The comparison is exact, so the extension must already be lower case with its leading dot, as
// Normalized returns it. Extensions without a row get kNoColor.
uint32_t ColorOfExtension(const QString& Ext) {
  for (const TColorRow& row : kColors)
    for (const char* e : row.Endings)
      if (Ext == QLatin1String(e)) return row.Color;
  return TQMT_FileInfosWithThumbsExtensionsList::kNoColor;
}

QImage Decode(const QString& FileName, QString* Error = nullptr) {
  QImageReader reader(FileName);
  // Applies the orientation stored in the picture, so width and height are those of the upright
  // image: a 4000x3000 photo marked as turned by 90 degrees yields 3000x4000.
  reader.setAutoTransform(true);
  QImage image = reader.read();
  if (image.isNull() && Error) *Error = reader.errorString();
  return image;
}

// Icons and type names need the widgets' application.
bool CanAskShell() { return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr; }

}  // namespace

// ---- ThumbRect ----

QString TThumbRect::ToString() const {
  return QString::number(Left) + QLatin1Char(';') + QString::number(Top) + QLatin1Char(';') + QString::number(Right) +
         QLatin1Char(';') + QString::number(Bottom);
}

// Reads the form written by ToString, such as "0;25;100;75", with blanks around the numbers
// allowed. Rect is assigned after all four parts have parsed, so a failure leaves the caller's
// value as it was. The order of the edges is not checked.
bool TThumbRect::FromString(const QString& Text, TThumbRect& Rect) {
  const QStringList parts = Text.split(QLatin1Char(';'));
  if (parts.size() != 4) return false;
  int32_t v[4];
  for (int i = 0; i < 4; ++i) {
    bool ok = false;
    v[i] = parts[i].trimmed().toInt(&ok);
    if (!ok) return false;
  }
  Rect = {v[0], v[1], v[2], v[3]};
  return true;
}

TThumbRect CalcThumbRect(int32_t w, int32_t h, int32_t W, int32_t H, int32_t Border) {
  TThumbRect r;
  // A picture smaller than the target in both directions is centred and not enlarged. For 40x20 in
  // 100x100 this gives left 30, top 40, right 70, bottom 60. A border of 2 widens it to 28, 38,
  // 72, 62, but is added only if both margins have room for it.
  if (w < W && h < H) {
    r.Left = (W - w) / 2;
    r.Top = (H - h) / 2;
    r.Right = r.Left + w;
    r.Bottom = r.Top + h;
    if (Border > 0 && r.Left >= Border && r.Top >= Border) {
      r.Left -= Border;
      r.Top -= Border;
      r.Right += Border;
      r.Bottom += Border;
    }
    return r;
  }
  r = {0, 0, W, H};
  // Square pictures fill the whole target. The test for h also keeps the division below away from
  // zero.
  if (w == h || h <= 0) return r;
  const double aspect = double(w) / double(h);
  if (aspect > 1) {
    // The inset is half of the space left over. A 200x100 picture in 100x100 has aspect 2, so the
    // height becomes 50, the inset 25 and the rectangle 0, 25, 100, 75. A 100x200 picture gets the
    // same inset at left and right.
    const int32_t in = static_cast<int32_t>((H - H / aspect) / 2);
    r.Top += in;
    r.Bottom -= in;
  } else {
    const int32_t in = static_cast<int32_t>((W - W * aspect) / 2);
    r.Left += in;
    r.Right -= in;
  }
  return r;
}

// ---- extension list ----

QString TQMT_FileInfosWithThumbsExtensionsList::Normalized(const QString& Text) {
  // "JPG", "jpg" and ".Jpg" all become ".jpg", so adding and looking up meet on the same key.
  // Empty text stays empty and does not become a lone dot.
  QString s = Text.toLower();
  if (!s.isEmpty() && !s.startsWith(QLatin1Char('.'))) s.prepend(QLatin1Char('.'));
  return s;
}

void TQMT_FileInfosWithThumbsExtensionsList::AddColor(const QString& Text, uint32_t Color) {
  FItems.insert(Normalized(Text), Color);
}

int32_t TQMT_FileInfosWithThumbsExtensionsList::IndexOf(const QString& Text) const {
  const auto it = FItems.constFind(Normalized(Text));
  // The index is a position in the container's iteration order. Adding an extension can shift it,
  // so it should not be kept across AddColor or a refill.
  return it == FItems.cend() ? -1 : static_cast<int32_t>(std::distance(FItems.cbegin(), it));
}

void TQMT_FileInfosWithThumbsExtensionsList::SetColors(int32_t Index, uint32_t Color) {
  if (Index < 0 || Index >= Count()) return;
  auto it = FItems.begin();
  std::advance(it, Index);
  it.value() = Color;
}

uint32_t TQMT_FileInfosWithThumbsExtensionsList::GetColors(int32_t Index) const {
  if (Index < 0 || Index >= Count()) return kNoColor;
  auto it = FItems.cbegin();
  std::advance(it, Index);
  return it.value();
}

// ---- entry ----

TCachedFileInfosWithThumb::TCachedFileInfosWithThumb(const QString& aFileName, TCachedFileAccessManager* aParentManager)
    : TCachedFileInfos(aFileName, aParentManager) {
  FDescription = QStringLiteral("Unknown filetype");
}

TCachedFileInfosWithThumb::~TCachedFileInfosWithThumb() {
  // The name list holds plain pointers, so the entry takes itself out before it dies. While the
  // base class of the manager is being destroyed, the cast in Manager() gives null and this step
  // is skipped.
  if (TCachedFileInfosWithThumbsManager* m = Manager()) m->ForgetThumbnailName(*this);
}

TCachedFileInfos* TCachedFileInfosWithThumb::CreateInstance(const QString& aFileName,
                                                            TCachedFileAccessManager* aParentManager) {
  return new TCachedFileInfosWithThumb(aFileName, aParentManager);
}

TCachedFileInfosWithThumbsManager* TCachedFileInfosWithThumb::Manager() const {
  return dynamic_cast<TCachedFileInfosWithThumbsManager*>(FParentManager);
}

// The key under which thumbnails are shared: a file-name thumbnail belongs to one file, while an
// extension thumbnail serves all files with that extension.
QString TCachedFileInfosWithThumb::ThumbnailName() const {
  return FThumbnailType == cfitFileNameThumbnail ? FFileName : ExtractFileExtEx(FFileName);
}

void TCachedFileInfosWithThumb::LoadFromSection(TSectionItemDatei& ListFile, const QString& Section) {
  TCachedFileInfos::LoadFromSection(ListFile, Section);
  FKnownFileType = ListFile.ReadBoolean(Section, QStringLiteral("KnownFileType"), FKnownFileType);
  const int64_t type = ListFile.ReadInteger(Section, QStringLiteral("Type"), FThumbnailType);
  // An unknown kind reads as the extension's thumbnail.
  FThumbnailType = type == cfitFileNameThumbnail ? cfitFileNameThumbnail : cfitFileEndingThumbnail;
  FWidth = static_cast<int32_t>(ListFile.ReadInteger(Section, QStringLiteral("Width"), FWidth));
  FHeight = static_cast<int32_t>(ListFile.ReadInteger(Section, QStringLiteral("Height"), FHeight));
  FBitDepth = static_cast<int32_t>(ListFile.ReadInteger(Section, QStringLiteral("BitDepth"), FBitDepth));
  // Starts as a copy of the current rectangle, so malformed text in the list leaves ThumbRect
  // unchanged.
  TThumbRect r = ThumbRect;
  if (TThumbRect::FromString(ListFile.ReadString(Section, QStringLiteral("ThumbRect"), ThumbRect.ToString()), r))
    ThumbRect = r;
  // A stored picture name with a folder part would point outside the cache folder.
  if (FSourceFileName.contains(QLatin1Char('/')) || FSourceFileName.contains(QLatin1Char('\\')) ||
      FSourceFileName == QLatin1String("..")) {
    Log(QStringLiteral("Cache list entry [") + FFileName + QStringLiteral("]: stored picture name ignored: ") +
        FSourceFileName);
    // The name is later joined to the cache folder for reading and for deleting. With an empty
    // name, Update finds no stored picture and makes the thumbnail anew.
    FSourceFileName.clear();
  }
}

void TCachedFileInfosWithThumb::SaveToSection(TSectionItemDatei& ListFile, const QString& Section) {
  TCachedFileInfos::SaveToSection(ListFile, Section);
  ListFile.WriteBoolean(Section, QStringLiteral("KnownFileType"), FKnownFileType);
  ListFile.WriteInteger(Section, QStringLiteral("Width"), FWidth);
  ListFile.WriteInteger(Section, QStringLiteral("Height"), FHeight);
  ListFile.WriteInteger(Section, QStringLiteral("BitDepth"), FBitDepth);
  ListFile.WriteInteger(Section, QStringLiteral("Type"), FThumbnailType);
  // The rectangle has to survive the round trip, because the masks are rebuilt from it when Update
  // reuses a stored picture instead of the source file.
  ListFile.WriteString(Section, QStringLiteral("ThumbRect"), ThumbRect.ToString());
}

bool TCachedFileInfosWithThumb::Update(bool Refresh) {
  // Also turns away a nested call, for instance one made from a callback during a running update.
  // Such a call gets false and changes nothing.
  if (g_ThumbnailUpdateRunning.load()) return false;
  bool result = TCachedFileInfos::Update(Refresh);
  TCachedFileInfosWithThumbsManager* m = Manager();
  if (!m) return result;
  // The manager methods called below open a TCachedFileAccess on the same manager again, so the
  // access must allow nesting within one thread.
  const TCachedFileAccess access(*m);
  g_ThumbnailUpdateRunning = true;
  // Lowers the flag on every way out, including the early return and an exception. If it stayed
  // up, all later updates would be refused.
  struct TDone {
    ~TDone() { g_ThumbnailUpdateRunning = false; }
  } done;
  try {
    const bool needed = Refresh || result || !Infos_UpToDate();
    result = needed;
    if (!SourceFileAvailable()) return false;
    if (needed) {
      result = m->CreateFileInfosAndThumbnail(*this);
      // Uses the large canvas that the call before has just drawn. Nothing else may draw on it
      // between the two calls.
      m->AddThumbnailToImageLists(*this, true);
    } else if (FThumbnailIndex < 0) {
      // The data is current but the picture is in no image list, as after loading the cache list
      // or after ClearAllImageLists. The stored JPEG is tried first, and the source is decoded if
      // the file is missing or unreadable.
      const QString stored = FSourceFileName.isEmpty() ? QString() : m->CacheLocation() + FSourceFileName;
      const QImage picture = stored.isEmpty() || !QFileInfo::exists(stored) ? QImage() : Decode(stored);
      if (picture.isNull()) {
        result = m->CreateFileInfosAndThumbnail(*this);
        m->AddThumbnailToImageLists(*this, true);
      } else {
        QImage& large = const_cast<QImage&>(m->ThumbnailToAdd_Large());
        large.fill(Qt::black);
        QPainter p(&large);
        // Drawn unscaled at the origin, because the file was written from the whole large canvas
        // and already contains the margins.
        p.drawImage(0, 0, picture);
        p.end();
        // False, since the picture has just come from the cache file; writing it again would
        // compress it a second time and lose quality.
        m->AddThumbnailToImageLists(*this, false);
      }
    }
    RegisterFileAccess();
  } catch (const std::exception& e) {
    Log(QStringLiteral("TCachedFileInfosWithThumb.Update(") + FFileName + QStringLiteral(") exception: ") +
        QString::fromUtf8(e.what()));
  }
  return result;
}

// ---- manager ----

TCachedFileInfosWithThumbsManager::TCachedFileInfosWithThumbsManager(const QString& aName,
                                                                     const QString& aCacheFilePrefix)
    : TCachedFileAccessManager(aName, aCacheFilePrefix) {
  // Must be set before entries are created, so that the base class makes entries with thumbnail
  // data. Otherwise the casts to TCachedFileInfosWithThumb would give null.
  SetElementsClass(&TCachedFileInfosWithThumb::CreateInstance);
  FillExtensionsList_ImageFiles(true);
  FThumbnailToAdd_Large = QImage(kLarge, kLarge, QImage::Format_RGB888);
  FThumbnailToAdd_Medium = QImage(kMedium, kMedium, QImage::Format_RGB888);
  FThumbnailToAdd_Small = QImage(kSmall, kSmall, QImage::Format_RGB888);
  FThumbMaskToAdd_Large = QImage(kLarge, kLarge, QImage::Format_Mono);
  FThumbMaskToAdd_Medium = QImage(kMedium, kMedium, QImage::Format_Mono);
  FThumbMaskToAdd_Small = QImage(kSmall, kSmall, QImage::Format_Mono);
  FThumbnailToAdd_Large.fill(Qt::black);
}

TCachedFileInfosWithThumbsManager::~TCachedFileInfosWithThumbsManager() {
  // Entries forget their names through Manager() while the base frees them; nothing is left
  // to look up once this part has gone.
  const TCachedFileAccess access(*this);
  ThumbnailNamesAndIndexList.clear();
}

void TCachedFileInfosWithThumbsManager::FillExtensionsList_ImageFiles(bool FillColors) {
  FExtensionsList_Images.Clear();
  for (const QByteArray& format : QImageReader::supportedImageFormats()) {
    const QString ext = QString::fromLatin1(format).toLower();
    // Icons and cursors stay out of the list, so IsUsableFile accepts such a file only if a
    // ready-made thumbnail lies beside it.
    if (ext == QLatin1String("ico") || ext == QLatin1String("cur")) continue;
    const QString e = TQMT_FileInfosWithThumbsExtensionsList::Normalized(ext);
    FExtensionsList_Images.AddColor(e, FillColors ? ColorOfExtension(e) : TQMT_FileInfosWithThumbsExtensionsList::kNoColor);
  }
}

bool TCachedFileInfosWithThumbsManager::IsUsableFile(const QString& FileName) {
  if (FileName.isEmpty()) return false;
  if (FExtensionsList_Images.IndexOf(ExtractFileExtEx(FileName)) >= 0) return true;
  return IsExternalThumbedFile(FileName);
}

bool TCachedFileInfosWithThumbsManager::GetExternalThumbedFile(const QString& FileName, QString& ThumbnailName) {
  const QFileInfo fi(FileName);
  const QString folder = fi.path() + QLatin1Char('/');
  // Paths that start with two slashes, as network shares do, are refused before any candidate is
  // looked up on disk.
  if (FileName.startsWith(QLatin1String("//")) || folder.startsWith(QLatin1String("//"))) return false;
  for (const char* ext : {".jpg", ".bmp"}) {
    // The full file name is kept in front of the added ending: for "D:/a/b.xyz" the candidates are
    // "D:/a/ORV thumbnails/b.xyz.jpg" and then the same with ".bmp". ThumbnailName is written only
    // when one exists.
    const QString candidate = folder + kReadyFolder + fi.fileName() + QLatin1String(ext);
    if (QFileInfo(candidate).isFile()) {
      ThumbnailName = candidate;
      return true;
    }
  }
  return false;
}

bool TCachedFileInfosWithThumbsManager::IsExternalThumbedFile(const QString& FileName) {
  QString unused;
  return GetExternalThumbedFile(FileName, unused);
}

TCachedFileInfosWithThumb* TCachedFileInfosWithThumbsManager::GetFileInfosWithThumb(const QString& FileName,
                                                                                      bool ForceUseable) {
  const TCachedFileAccess access(*this);
  return dynamic_cast<TCachedFileInfosWithThumb*>(GetFileInfos(FileName, ForceUseable));
}

TCachedFileInfosWithThumb* TCachedFileInfosWithThumbsManager::GetFileInfosWithThumb_ByIndex(int32_t Index) {
  return dynamic_cast<TCachedFileInfosWithThumb*>(GetFileInfos_ByIndex(Index));
}

void TCachedFileInfosWithThumbsManager::Update(bool Refresh) {
  BeginUpdate();
  TCachedFileAccessManager::Update(Refresh);
  EndUpdate();
}

void TCachedFileInfosWithThumbsManager::RegisterListItems(void* Items, std::function<void(bool)> Call) {
  RegisteredListItems.append({Items, std::move(Call)});
}

void TCachedFileInfosWithThumbsManager::UnRegisterListItems(void* Items) {
  // Items serves only as a key and is not dereferenced. All registrations under the same key go at
  // once.
  RegisteredListItems.removeIf([Items](const auto& p) { return p.first == Items; });
}

void TCachedFileInfosWithThumbsManager::BeginUpdate() {
  // The callbacks run while the list is being iterated, so they must not register or unregister.
  // EndUpdate calls them in reverse order, which nests the begin and end calls of several views.
  for (const auto& p : RegisteredListItems) p.second(true);
}

void TCachedFileInfosWithThumbsManager::EndUpdate() {
  for (auto it = RegisteredListItems.crbegin(); it != RegisteredListItems.crend(); ++it) it->second(false);
}

void TCachedFileInfosWithThumbsManager::ClearAllImageLists() {
  const TCachedFileAccess access(*this);
  FImageListLargeThumbnails.Clear();
  FImageListMediumThumbnails.Clear();
  FImageListSmallThumbnails.Clear();
  ForEachEntry([](TCachedFileInfos& e) {
    // The old indices would point into emptied lists. With -1, an entry's next Update puts its
    // picture back. ThumbnailNamesAndIndexList may keep its pointers, because
    // AddThumbnailToImageLists ignores an entry with a negative index.
    if (auto* t = dynamic_cast<TCachedFileInfosWithThumb*>(&e)) t->FThumbnailIndex = -1;
  });
}

void TCachedFileInfosWithThumbsManager::WindowsColorsChanged() {
  BeginUpdate();
  {
    // The access ends with this block, so it is no longer held here when EndUpdate calls the
    // views.
    const TCachedFileAccess access(*this);
    ThumbnailNamesAndIndexList.clear();
    ClearAllImageLists();
  }
  EndUpdate();
}

void TCachedFileInfosWithThumbsManager::ForgetThumbnailName(TCachedFileInfosWithThumb& Entry) {
  const TCachedFileAccess access(*this);
  const QString key = Entry.ThumbnailName().toCaseFolded();
  auto it = ThumbnailNamesAndIndexList.find(key);
  // Several entries can share one key, and the list points to the one added last. Without the
  // comparison, a dying entry would remove another one's registration.
  if (it != ThumbnailNamesAndIndexList.end() && it.value() == &Entry) ThumbnailNamesAndIndexList.erase(it);
}

void TCachedFileInfosWithThumbsManager::AssignToThumbnail(TCachedFileInfosWithThumb& Entry, const QImage& Picture) {
  TThumbRect r = CalcThumbRect(Picture.width(), Picture.height(), kLarge, kLarge, FBorderWidth);
  // The entry keeps the outer rectangle including the border, from which the masks are made. The
  // picture itself is drawn further in by the border width on each side.
  Entry.ThumbRect = r;
  if (FBorderWidth > 0) {
    r.Left += FBorderWidth;
    r.Top += FBorderWidth;
    r.Right -= FBorderWidth;
    r.Bottom -= FBorderWidth;
  }
  FThumbnailToAdd_Large.fill(QColor::fromRgba(kOutsidePicture));
  QPainter p(&FThumbnailToAdd_Large);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  // Right and Bottom are exclusive edges, so the width is the plain difference: 30 to 70 is 40
  // pixels.
  p.drawImage(QRect(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top), Picture);
}

bool TCachedFileInfosWithThumbsManager::CreateFileInfosAndThumbnail(TCachedFileInfosWithThumb& Entry) {
  const TCachedFileAccess access(*this);
  Entry.FKnownFileType = false;
  // Clears what the previous entry left on the shared canvas. If no branch below draws, the
  // thumbnail stays black.
  FThumbnailToAdd_Large.fill(Qt::black);
  TByHandleFileInformation infos;
  bool result = ReadByHandleFileInfos(Entry.FileName(), infos);
  if (result) {
    const QString name = Entry.FileName();
    if (IsImageFile(name) || FExtensionsList_Images.IndexOf(ExtractFileExtEx(name)) >= 0) {
      Entry.FKnownFileType = true;
      QString error;
      const QImage picture = Decode(name, &error);
      if (!picture.isNull()) {
        Entry.FWidth = picture.width();
        Entry.FHeight = picture.height();
        Entry.FBitDepth = picture.depth();
        Entry.SetDescription(QString::number(picture.width()) + QLatin1Char('x') + QString::number(picture.height()));
        Entry.FThumbnailType = cfitFileNameThumbnail;
        AssignToThumbnail(Entry, picture);
      } else {
        // A known image type that cannot be decoded is only logged: the result stays true, and the
        // size and rectangle of the entry keep their earlier values.
        Log(QStringLiteral("Thumbnail of [") + name + QStringLiteral("] not made: ") + error);
      }
    } else {
      Entry.FKnownFileType = IsKnownFileType(name, true);
      Entry.FBitDepth = 0;
      Entry.FThumbnailType = cfitFileNameThumbnail;
      Entry.SetDescription(QMimeDatabase().mimeTypeForFile(name).comment());
      QString ready;
      QImage readyPicture;
      // For other files a ready-made thumbnail is preferred, and the file's icon is the fallback.
      // Width and height then describe that substitute and not the file's content.
      if (GetExternalThumbedFile(name, ready)) readyPicture = Decode(ready);
      if (!readyPicture.isNull()) {
        Entry.FWidth = readyPicture.width();
        Entry.FHeight = readyPicture.height();
        Entry.FBitDepth = TCachedFileInfosWithThumb::kBitDepthReadyThumbnail;
        AssignToThumbnail(Entry, readyPicture);
      } else {
        Entry.FWidth = kMedium;
        Entry.FHeight = kMedium;
        QImage icon;
        if (CanAskShell()) icon = QFileIconProvider().icon(QFileInfo(name)).pixmap(kMedium, kMedium).toImage();
        if (!icon.isNull()) AssignToThumbnail(Entry, icon);
      }
    }
  }
  // The hook runs even after a failed read, and its answer replaces the result so far.
  if (EvFillEnhancedFileInfos) result = EvFillEnhancedFileInfos(Entry);
  NeedsToSave = true;
  return result;
}

void TCachedFileInfosWithThumbsManager::CreateScaledThumbnailsAndMasks(const TThumbRect& Rect) {
  FThumbnailToAdd_Medium = FThumbnailToAdd_Large.scaled(kMedium, kMedium, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  FThumbnailToAdd_Small = FThumbnailToAdd_Large.scaled(kSmall, kSmall, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  FThumbMaskToAdd_Large = QImage(kLarge, kLarge, QImage::Format_RGB32);
  FThumbMaskToAdd_Large.fill(Qt::white);
  {
    QPainter p(&FThumbMaskToAdd_Large);
    p.fillRect(QRect(Rect.Left, Rect.Top, Rect.Right - Rect.Left, Rect.Bottom - Rect.Top), Qt::black);
  }
  FThumbMaskToAdd_Medium = FThumbMaskToAdd_Large.scaled(kMedium, kMedium).convertToFormat(QImage::Format_Mono);
  FThumbMaskToAdd_Small = FThumbMaskToAdd_Large.scaled(kSmall, kSmall).convertToFormat(QImage::Format_Mono);
  // The large mask is reduced to one bit last, because the two smaller masks are scaled from its
  // 32-bit form.
  FThumbMaskToAdd_Large = FThumbMaskToAdd_Large.convertToFormat(QImage::Format_Mono);
}

// Puts the canvas into all three lists, either over the bitmap already registered for the same
// name or as a new one. The caller must have drawn the canvas and set Entry.ThumbRect before.
void TCachedFileInfosWithThumbsManager::AddThumbnailToImageLists(TCachedFileInfosWithThumb& Entry, bool SaveToCache) {
  const TCachedFileAccess access(*this);
  const auto prepare = [&] {
    // FSourceFileName must be set before prepare is called, since it names the file to write. This
    // is why both branches below assign it first.
    if (SaveToCache && !Entry.FSourceFileName.isEmpty()) {
      const QString file = CacheLocation() + Entry.FSourceFileName;
      QFile::remove(file);
      QImageWriter writer(file, "jpeg");
      writer.setQuality(80);
      writer.setProgressiveScanWrite(false);
      if (!writer.write(FThumbnailToAdd_Large))
        Log(QStringLiteral("Thumbnail not stored [") + file + QStringLiteral("]: ") + writer.errorString());
      Entry.FSourceFileSize = -1;
    }
    CreateScaledThumbnailsAndMasks(Entry.ThumbRect);
  };
  const QString key = Entry.ThumbnailName().toCaseFolded();
  TCachedFileInfosWithThumb* other = ThumbnailNamesAndIndexList.value(key, nullptr);
  // The entry found may be Entry itself, which is the usual case on a refresh. Its index and
  // stored file are reused, so the lists do not grow and others sharing the index show the new
  // picture too.
  if (other && other->FThumbnailIndex >= 0) {
    Entry.FSourceFileName = other->FSourceFileName;
    Entry.FThumbnailIndex = other->FThumbnailIndex;
    prepare();
    FImageListLargeThumbnails.ReplaceBitmap_pf24(Entry.FThumbnailIndex, FThumbnailToAdd_Large, FThumbMaskToAdd_Large);
    FImageListMediumThumbnails.ReplaceBitmap_pf24(Entry.FThumbnailIndex, FThumbnailToAdd_Medium, FThumbMaskToAdd_Medium);
    FImageListSmallThumbnails.ReplaceBitmap_pf24(Entry.FThumbnailIndex, FThumbnailToAdd_Small, FThumbMaskToAdd_Small);
    return;
  }
  const QString idSource =
      Entry.FThumbnailType == cfitFileEndingThumbnail ? ExtractFileExtEx(Entry.FileName()) : Entry.FileName();
  Entry.FSourceFileName = CacheFilePrefix() + CreateUniqueCachedFileID(idSource) + QStringLiteral(".jpg");
  prepare();
  int32_t index = FImageListLargeThumbnails.AddBitmap_pf24(FThumbnailToAdd_Large, FThumbMaskToAdd_Large);
  // A negative index means the list did not take the bitmap. The lists are then emptied and the
  // add is tried once more; the other entries lose their index and return on their next Update.
  if (index < 0) {
    ClearAllImageLists();
    index = FImageListLargeThumbnails.AddBitmap_pf24(FThumbnailToAdd_Large, FThumbMaskToAdd_Large);
  }
  Entry.FThumbnailIndex = index;
  // One index serves all three lists, so they must grow in step: nothing is added to the smaller
  // lists when the large one refused.
  if (index >= 0) {
    FImageListMediumThumbnails.AddBitmap_pf24(FThumbnailToAdd_Medium, FThumbMaskToAdd_Medium);
    FImageListSmallThumbnails.AddBitmap_pf24(FThumbnailToAdd_Small, FThumbMaskToAdd_Small);
  }
  ThumbnailNamesAndIndexList.insert(key, &Entry);
}

bool TCachedFileInfosWithThumbsManager::DrawThumb(TCachedFileInfosWithThumb& Entry, QPainter& Painter,
                                                  const QRect& Rect, uint32_t ClearColor) {
  const QImage image = FImageListLargeThumbnails.MaskedImage(Entry.FThumbnailIndex);
  // False tells the caller that nothing was drawn, not even the background.
  if (image.isNull()) return false;
  // At the native size the image is drawn without scaling, and ClearColor is not used.
  if (Rect.width() == kLarge && Rect.height() == kLarge) {
    Painter.drawImage(Rect.topLeft(), image);
    return true;
  }
  if (ClearColor != TQMT_FileInfosWithThumbsExtensionsList::kNoColor) Painter.fillRect(Rect, QColor::fromRgb(ClearColor));
  Painter.drawImage(Rect, image);
  return true;
}

// The size rule counts the stored pictures, not the files they describe.
int64_t TCachedFileInfosWithThumbsManager::StoredBytes(TCachedFileInfos& Infos) {
  if (Infos.SourceFileName().isEmpty()) return 0;
  const QFileInfo fi(CacheLocation() + Infos.SourceFileName());
  return fi.isFile() ? fi.size() : 0;
}

// A removed entry's picture goes unless another entry still shows it.
int64_t TCachedFileInfosWithThumbsManager::SizeRuleRemoving(TCachedFileInfos& Infos) {
  const QString name = Infos.SourceFileName();
  if (name.isEmpty()) return 0;
  bool shared = false;
  // Entries can share a stored file, as AddThumbnailToImageLists copies the name. For two entries
  // on one picture, removing the first frees 0 bytes and the file stays for the second.
  ForEachEntry([&](TCachedFileInfos& e) { shared = shared || (&e != &Infos && e.SourceFileName() == name); });
  if (shared) return 0;
  // Measured before the file is deleted, since its size cannot be read afterwards. If the deletion
  // fails, 0 is reported, because no space was freed.
  const int64_t bytes = StoredBytes(Infos);
  if (!QFile::remove(CacheLocation() + name)) return 0;
  return bytes;
}

// ---- the unit ----

void CachedFileInfosWithThumbs_Initialization(bool IsFirstInstance) {
  // Only the first instance gets a manager, and a repeated call keeps the existing one with its
  // entries.
  if (!IsFirstInstance || CachedFileInfosWithThumbsManager) return;
  CachedFileInfosWithThumbsManager =
      new TCachedFileInfosWithThumbsManager(QStringLiteral("CachedFilesWithThumbs"), QStringLiteral("ORV_CT_"));
  CachedFileInfosWithThumbsManager->Load();
}

void CachedFileInfosWithThumbs_Save() {
  if (CachedFileInfosWithThumbsManager) CachedFileInfosWithThumbsManager->Save();
}

void CachedFileInfosWithThumbs_Finalization() {
  // Deleting null is harmless, so this also works where no manager was created. Clearing the
  // pointer lets a later Save do nothing and allows a new Initialization.
  delete CachedFileInfosWithThumbsManager;
  CachedFileInfosWithThumbsManager = nullptr;
}
