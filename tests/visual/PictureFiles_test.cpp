// The shared picture-file cache: one entry per picture description, the missing-file question,
// and the release of unreferenced entries over idle steps.
#include "core/Global_StartupManager_State.h"
#include "core/Globale_Definitionen_FileTypes.h"
#include "project/MehrSpurProjekt_Hooks.h"
#include "visual/LumaVISO_PictureFiles.h"
#include "visual_tracks/LumaVISO_LoadObjectCommand.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <chrono>

namespace {

// The operator's answer to the missing-file question: a replacement name, or cancel (empty).
struct TMissingFileAnswer : IProjektServicesHook {
  QString Answer;
  QStringList Asked;
  bool FileNotFoundDLG(QString& FileName, bool CanCreateFile, bool /*SearchTheFile*/) override {
    EXPECT_FALSE(CanCreateFile);
    Asked << FileName;
    if (Answer.isEmpty()) return false;
    FileName = Answer;
    return true;
  }
};

class PictureFiles : public testing::Test {
 protected:
  void SetUp() override {
    FNotRunningBefore = ProgramNotRunning.exchange(false);
    BuildImageFileTypes();  // the cache's file-type test reads this list
    SetProjektServicesHook(&Services);
    CreateGlobalImageDateiManager();
    M = GlobalImageDateiManager.load();
    ASSERT_NE(M, nullptr);
  }
  void TearDown() override {
    for (int32_t i = 0; i < M->ImageDateiCount(); ++i) {
      QFile::remove(M->GetImageDatei(i)->Image()->TempBufferFileName());
      QFile::remove(M->GetImageDatei(i)->Image()->TempBufferFileNameThumbnail());
    }
    FreeGlobalImageDateiManager();
    SetProjektServicesHook(nullptr);
    ProgramNotRunning = FNotRunningBefore;
  }
  QString Picture(const QString& Name) {
    QImage im(8, 6, QImage::Format_ARGB32);
    im.fill(0xFF336699);
    const QString f = Dir.filePath(Name);
    EXPECT_TRUE(im.save(f));
    return f;
  }
  static TQMT_BitmapProperties Props(const QString& File) {
    TQMT_BitmapProperties p;
    p.RGBFileName = File;
    return p;
  }

  TMissingFileAnswer Services;
  TGlobalImageDateiManager* M = nullptr;
  QTemporaryDir Dir;
  bool FNotRunningBefore = true;
};

TEST_F(PictureFiles, OneEntryPerDescriptionWhateverTheLetterCase) {
  const QString file = Picture(QStringLiteral("Pic.png"));
  TQMT_BitmapProperties a = Props(file);
  TImageDatei* first = M->Get_ImageDatei(a, false, false);
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(first->Image()->Ready());
  EXPECT_EQ(first->DataFileName(), file);
  // Names compare without regard to case, also where the file system tells them apart.
  TQMT_BitmapProperties upper = Props(file);
  upper.RGBFileName.replace(QStringLiteral("Pic.png"), QStringLiteral("PIC.PNG"));
  EXPECT_EQ(M->Get_ImageDatei(upper, false, false), first);
  EXPECT_TRUE(Services.Asked.isEmpty());
  TQMT_BitmapProperties narrow = Props(file);
  narrow.MaxWidth = 512;
  TImageDatei* second = M->Get_ImageDatei(narrow, false, false);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(second, first);
  EXPECT_EQ(M->ImageDateiCount(), 2);
  EXPECT_EQ(M->EntryOf(second->Image()), second);
  EXPECT_TRUE(M->IsMyFileType(QStringLiteral("x.png")));
  EXPECT_FALSE(M->IsMyFileType(QStringLiteral("x.wav")));
}

TEST_F(PictureFiles, MissingFilesAskTheOperatorAndGiveNothingWhenNotFound) {
  const QString file = Picture(QStringLiteral("p.png"));
  TQMT_BitmapProperties empty;
  EXPECT_EQ(M->Get_ImageDatei(empty, true, false), nullptr);
  // A named alpha file that is missing spoils the whole request.
  TQMT_BitmapProperties alpha = Props(file);
  alpha.AlphaFileName = Dir.filePath(QStringLiteral("gone_alpha.png"));
  EXPECT_EQ(M->Get_ImageDatei(alpha, true, false), nullptr);
  EXPECT_EQ(Services.Asked, QStringList{alpha.AlphaFileName});
  TQMT_BitmapProperties gone = Props(Dir.filePath(QStringLiteral("gone.png")));
  EXPECT_EQ(M->Get_ImageDatei(gone, true, false), nullptr);
  EXPECT_EQ(M->ImageDateiCount(), 0);
  // The operator points at another file: the entry and the description take its name.
  Services.Answer = file;
  TImageDatei* found = M->Get_ImageDatei(gone, true, false);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(gone.RGBFileName, file);
  EXPECT_EQ(found->DataFileName(), file);
}

TEST_F(PictureFiles, CommandsHoldReferencesThroughTheInterface) {
  const QString file = Picture(QStringLiteral("p.png"));
  IVisualTracksPictureFiles& files = VisualEnginePictureFiles();
  QString resolved;
  TQMT_Bitmap* a = files.Get_ImageDatei(Props(file), true, resolved);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(resolved, file);
  TQMT_Bitmap* b = files.Get_ImageDatei(Props(file), true, resolved);
  EXPECT_EQ(a, b);
  TImageDatei* entry = M->EntryOf(a);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->ReferenceCount(), 2);
  EXPECT_FALSE(files.Reload(a, false));  // unchanged file
  files.RemoveReference(a);
  EXPECT_EQ(entry->ReferenceCount(), 1);
  // A scan keeps what is held and frees what is not.
  M->ForceFreeUnused_Images();
  while (M->ReleaseScanRunning()) M->IdleAction(nullptr, 0);
  EXPECT_EQ(M->ImageDateiCount(), 1);
  files.RemoveReference(b);
  M->ForceFreeUnused_Images();
  while (M->ReleaseScanRunning()) M->IdleAction(nullptr, 0);
  EXPECT_EQ(M->ImageDateiCount(), 0);
  files.RemoveReference(nullptr);  // nothing to drop
}

// The engine's idle steps: a picture no command holds any more goes once its last holder lets go
// of it; a held one stays however many steps run.
TEST_F(PictureFiles, ThePictureALastHolderDropsIsFreedByIdleStepsAndAHeldOneStays) {
  IVisualTracksPictureFiles& files = VisualEnginePictureFiles();
  QString resolved;
  TQMT_Bitmap* kept = files.Get_ImageDatei(Props(Picture(QStringLiteral("kept.png"))), true, resolved);
  TQMT_Bitmap* dropped = files.Get_ImageDatei(Props(Picture(QStringLiteral("dropped.png"))), true, resolved);
  ASSERT_TRUE(kept && dropped);
  const QString droppedTemp = dropped->TempBufferFileName();
  const QString droppedThumb = dropped->TempBufferFileNameThumbnail();
  auto steps = [this](int Count) {
    for (int i = 0; i < Count; ++i) M->IdleAction(nullptr, 0);
  };
  steps(4);
  EXPECT_EQ(M->ImageDateiCount(), 2);  // nothing asked to go
  files.RemoveReference(dropped);
  EXPECT_TRUE(M->ReleaseScanRunning());
  for (int i = 0; i < 200 && M->ImageDateiCount() > 1; ++i) steps(1);
  EXPECT_EQ(M->ImageDateiCount(), 1);
  EXPECT_NE(M->EntryOf(kept), nullptr);
  EXPECT_FALSE(M->ReleaseScanRunning());
  steps(4);
  EXPECT_NE(M->EntryOf(kept), nullptr);
  QFile::remove(droppedTemp);
  QFile::remove(droppedThumb);
}

TEST_F(PictureFiles, AThousandUnusedEntriesGoOverIdleSteps) {
  for (int32_t i = 0; i < 1000; ++i) new TImageDatei(M);
  TImageDatei* held = M->GetImageDatei(500);
  held->AddReference(this);
  M->ForceFreeUnused_Images();
  int32_t steps = 0;
  while (M->ReleaseScanRunning() && steps < 100000) {
    const int32_t before = M->ImageDateiCount();
    const auto start = std::chrono::steady_clock::now();
    M->IdleAction(nullptr, 0);
    const auto took = std::chrono::steady_clock::now() - start;
    ++steps;
    EXPECT_LT(M->ImageDateiCount(), before + (steps == 1 ? 0 : 1));  // at least one looked at
    // An unfinished step used its time slice.
    if (M->ReleaseScanRunning()) {
      EXPECT_GE(took, std::chrono::milliseconds(5));
    }
  }
  EXPECT_GE(steps, 1);
  ASSERT_EQ(M->ImageDateiCount(), 1);
  EXPECT_EQ(M->GetImageDatei(0), held);
  // While the program starts or closes no scan runs.
  held->RemoveReference(this);
  ProgramNotRunning = true;
  M->ForceFreeUnused_Images();
  EXPECT_FALSE(M->ReleaseScanRunning());
  M->IdleAction(nullptr, 0);
  EXPECT_EQ(M->ImageDateiCount(), 1);
  ProgramNotRunning = false;
}

}  // namespace

namespace {

// An open dialog's filter from a file-type table: the group row names all endings after it,
// then each row, then every file.
TEST(FileTypesOpenDialogFilter, GroupRowsNameTheirEndingsThenEachRowThenAllFiles) {
  const auto row = [](const char* Ending, const char* Descr) {
    TFileTypeDescr t;
    t.Ending = QString::fromLatin1(Ending);
    t.Descr = QString::fromLatin1(Descr);
    return t;
  };
  struct Case {
    const char* Name;
    TFileTypeDescrArray Types;
    QString Want;
  };
  const Case cases[] = {
      {"one group", {row("", "Image-files"), row(".png", "PNG"), row(".jpg", "JPEG")},
       "Image-files|*.png;*.jpg|PNG|*.png|JPEG|*.jpg|All files|*"},
      {"two groups", {row("", "Video-files"), row(".avi", "AVI"), row("", "Audio-files"), row(".wav", "WAV")},
       "Video-files|*.avi|AVI|*.avi|Audio-files|*.wav|WAV|*.wav|All files|*"},
      {"rows without a group", {row(".fx", "Effect")}, "Effect|*.fx|All files|*"},
      {"an empty group names nothing", {row("", "Shader-files")}, "All files|*"},
      {"an empty table", {}, "All files|*"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.Name);
    EXPECT_EQ(FileTypesOpenDialogFilter(k.Types), k.Want);
  }
}

}  // namespace
