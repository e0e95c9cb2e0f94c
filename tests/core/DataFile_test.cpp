// Documents must enter their list when created and leave it when destroyed, count their
// users, close only when unused, and be found by name whatever the case of ASCII letters.

#include "core/DataFile.h"

#include <gtest/gtest.h>

#include <QString>

#include <atomic>
#include <ostream>
#include <thread>
#include <vector>

namespace {

// Counts its own destruction.
class TCountedFile : public TDataFile {
 public:
  TCountedFile(TDataFileList* owner, int* destroyed, const QString& name = QString())
      : TDataFile(owner), fDestroyed(destroyed) {
    SetDataFileName(name);
  }
  ~TCountedFile() override {
    if (fDestroyed) ++*fDestroyed;
  }

 private:
  int* fDestroyed;
};

// Answers with a name of its own, as the picture-file document does.
class TAliasFile : public TDataFile {
 public:
  using TDataFile::TDataFile;
  QString GetDataFileName() const override { return QStringLiteral("alias/") + TDataFile::GetDataFileName(); }
};

int gUserA = 0, gUserB = 0;
void* const kUserA = &gUserA;
void* const kUserB = &gUserB;

class DataFileList : public testing::Test {
 protected:
  TDataFileList list;
  int destroyed = 0;
};

TEST_F(DataFileList, DestroyedDocumentLeavesItsList) {
  // Guards against a destroyed document left behind in its list (a dangling entry).
  auto* first = new TCountedFile(&list, &destroyed);
  auto* second = new TCountedFile(&list, &destroyed);
  EXPECT_EQ(list.GetCount(), 2);
  EXPECT_EQ(first->ParentFileList(), &list);
  delete first;
  EXPECT_EQ(list.GetCount(), 1);
  EXPECT_EQ(list.GetDataFile(0), second);
  EXPECT_EQ(destroyed, 1);
}

TEST_F(DataFileList, AddingAListedDocumentKeepsItOnce) {
  // Guards against a document listed twice (it would be destroyed twice with the list).
  auto* first = new TCountedFile(&list, &destroyed);
  auto* second = new TCountedFile(&list, &destroyed);
  EXPECT_EQ(list.AddDataFile(second), 1);
  EXPECT_EQ(list.AddDataFile(first), 0);
  EXPECT_EQ(list.AddDataFile(nullptr), -1);
  EXPECT_EQ(list.GetCount(), 2);
  EXPECT_EQ(list.RemoveDataFile(nullptr), -1);
  EXPECT_EQ(list.RemoveDataFile(first), 0);
  EXPECT_EQ(list.RemoveDataFile(first), -1);
  EXPECT_EQ(list.AddDataFile(first), 1);
}

TEST_F(DataFileList, IndexOutsideTheListGivesNone) {
  // Guards against reads past either end of the document or reference list.
  auto* file = new TCountedFile(&list, &destroyed);
  file->AddReference(kUserA);
  for (int32_t index : {-1, 1, 1000}) {
    EXPECT_EQ(list.GetDataFile(index), nullptr) << index;
    EXPECT_EQ(file->GetReference(index), nullptr) << index;
  }
  EXPECT_EQ(list.GetDataFile(0), file);
  EXPECT_EQ(file->Reference(0), kUserA);
}

TEST(DataFileListLife, DestroyingTheListDestroysEveryDocument) {
  // Guards against documents leaked, or destroyed twice, when their manager goes.
  int destroyed = 0;
  auto* list = new TDataFileList();
  for (int i = 0; i < 3; ++i) new TCountedFile(list, &destroyed);
  TDataFile* unused = list->GetDataFileClass()(list);
  EXPECT_EQ(unused->ParentFileList(), list);
  EXPECT_EQ(list->GetCount(), 4);
  delete list;
  EXPECT_EQ(destroyed, 3);
}

struct FindCase {
  const char* query;
  int want;  // index of the document, -1 for none
};

void PrintTo(const FindCase& c, std::ostream* os) { *os << c.query; }

class DataFileFind : public testing::TestWithParam<FindCase> {
 protected:
  void SetUp() override {
    // Created in an order unrelated to the names.
    for (const char* name : {"C:/Curves/B.crv", "C:/Curves/A.CRV", "/shows/Ärger.crv", "a.crv"}) {
      files.push_back(new TDataFile(&list));
      files.back()->SetDataFileName(QString::fromUtf8(name));
    }
  }
  TDataFileList list;
  std::vector<TDataFile*> files;
};

TEST_P(DataFileFind, FindsByNameIgnoringAsciiCase) {
  // Guards against a search that depends on the letter case, folds non-ASCII letters, or
  // matches part of a name.
  const FindCase& c = GetParam();
  TDataFile* want = c.want < 0 ? nullptr : files[static_cast<size_t>(c.want)];
  EXPECT_EQ(list.FindDataFile(QString::fromUtf8(c.query)), want);
}

INSTANTIATE_TEST_SUITE_P(DataFileNames, DataFileFind,
                         testing::Values(FindCase{"c:/curves/a.crv", 1}, FindCase{"C:/CURVES/B.CRV", 0},
                                         FindCase{"C:/Curves/B.crv", 0}, FindCase{"A.CRV", 3},
                                         FindCase{"/SHOWS/Ärger.CRV", 2}, FindCase{"/shows/ärger.crv", -1},
                                         FindCase{"C:/Curves/A", -1}, FindCase{"", -1}));

TEST(DataFileName, SearchUsesTheDocumentsOwnName) {
  // Guards against a search that reads the stored field and misses a document that answers
  // with a name of its own.
  TDataFileList list;
  auto* file = new TAliasFile(&list);
  file->SetDataFileName(QStringLiteral("x.png"));
  EXPECT_EQ(file->DataFileName(), QStringLiteral("alias/x.png"));
  EXPECT_EQ(list.FindDataFile(QStringLiteral("ALIAS/X.PNG")), file);
  EXPECT_EQ(list.FindDataFile(QStringLiteral("x.png")), nullptr);
  EXPECT_FALSE(list.IsMyFileType(QStringLiteral("x.png")));
}

TEST_F(DataFileList, SameUserTwiceNeedsTwoRemovals) {
  // Guards against one removal dropping every entry of a user registered twice (the
  // document could then be closed while still in use).
  auto* file = new TCountedFile(&list, &destroyed);
  EXPECT_EQ(file->AddReference(kUserA), 0);
  EXPECT_EQ(file->AddReference(kUserB), 1);
  EXPECT_EQ(file->AddReference(kUserA), 2);
  EXPECT_EQ(file->RemoveReference(kUserA), 0);
  EXPECT_EQ(file->ReferenceCount(), 2);
  EXPECT_FALSE(file->CanClose());
  EXPECT_EQ(file->Reference(0), kUserB);
  EXPECT_EQ(file->RemoveReference(kUserB), 0);
  EXPECT_EQ(file->RemoveReference(kUserA), 0);
  EXPECT_EQ(file->RemoveReference(kUserA), -1);
  EXPECT_TRUE(file->CanClose());
  EXPECT_EQ(destroyed, 0);  // removing references alone never closes
}

struct ReleaseCase {
  const char* name;
  std::vector<void*> added;
  void* released;
  bool closes;
};

void PrintTo(const ReleaseCase& c, std::ostream* os) { *os << c.name; }

class DataFileRelease : public DataFileList, public testing::WithParamInterface<ReleaseCase> {};

TEST_P(DataFileRelease, ClosesOnlyWhenNoUserIsLeft) {
  // Guards against a document closed while a user still holds it, or kept open after its
  // last user released it.
  const ReleaseCase& c = GetParam();
  auto* other = new TCountedFile(&list, nullptr);
  auto* file = new TCountedFile(&list, &destroyed);
  for (void* user : c.added) file->AddReference(user);
  file->Release(c.released);
  EXPECT_EQ(destroyed, c.closes ? 1 : 0);
  EXPECT_EQ(list.GetCount(), c.closes ? 1 : 2);
  EXPECT_EQ(list.GetDataFile(0), other);
  if (!c.closes) {
    EXPECT_EQ(file->ReferenceCount(), static_cast<int32_t>(c.added.size()) - 1);
  }
}

INSTANTIATE_TEST_SUITE_P(DataFileUsers, DataFileRelease,
                         testing::Values(ReleaseCase{"OnlyUser", {kUserA}, kUserA, true},
                                         ReleaseCase{"NeverAddedOnUnused", {}, kUserB, true},
                                         ReleaseCase{"OneOfTwo", {kUserA, kUserB}, kUserB, false},
                                         ReleaseCase{"SameUserTwice", {kUserA, kUserA}, kUserA, false}),
                         [](const testing::TestParamInfo<ReleaseCase>& info) {
                           return std::string(info.param.name);
                         });

TEST(DataFileConcurrency, ReleasesOnOtherThreadsWhileSearching) {
  // Guards against a deadlock between a document leaving its list on one thread (document
  // lock, then list lock) and a search of the list on another, and against the search
  // reading a name while it is being set (a crash).
  TDataFileList list;
  std::atomic<bool> done{false};
  std::thread searcher([&] {
    while (!done.load()) {
      list.FindDataFile(QStringLiteral("none"));
      list.GetDataFile(0);
    }
  });
  std::vector<std::thread> users;
  for (int t = 0; t < 4; ++t)
    users.emplace_back([&list] {
      int user = 0;
      for (int i = 0; i < 500; ++i) {
        auto* file = new TDataFile(&list);
        file->SetDataFileName(QStringLiteral("f%1").arg(i));
        file->AddReference(&user);
        file->Release(&user);
      }
    });
  for (auto& t : users) t.join();
  done = true;
  searcher.join();
  EXPECT_EQ(list.GetCount(), 0);
}

}  // namespace
