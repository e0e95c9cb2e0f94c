#include "core/DataFile.h"

#include "core/Globale_Definitionen_Log.h"
#include "core/Globale_Definitionen_Text.h"

#include <algorithm>
#include <exception>

namespace {

TDataFile* CreateBaseDataFile(TDataFileList* AOwner) { return new TDataFile(AOwner); }

}  // namespace

// ---- TDataFile ----

TDataFile::TDataFile(TDataFileList* AOwner) : Owner(AOwner) {
  if (Owner)
    Owner->AddDataFile(this);
  else
    LogEntry(QStringLiteral("TDataFile.Create: no owner list, the document is not listed"), true, false,
             QStringLiteral("Global"));
}

TDataFile::~TDataFile() {
  std::scoped_lock lock(Access_CS);
  if (!Owner) return;
  try {
    Owner->RemoveDataFile(this);
  } catch (const std::exception& e) {
    LogGlobalException(QStringLiteral("TDataFile.Destroy"), TDataFile::GetDataFileName(),
                       QString::fromUtf8(e.what()));
  } catch (...) {
    LogGlobalException(QStringLiteral("TDataFile.Destroy"), TDataFile::GetDataFileName(),
                       QStringLiteral("unknown exception"));
  }
  Owner = nullptr;
}

void TDataFile::SetDataFileName(const QString& Name) {
  std::scoped_lock lock(FDataFileName_Lock);
  if (FDataFileName != Name) FDataFileName = Name;
}

QString TDataFile::GetDataFileName() const {
  std::scoped_lock lock(FDataFileName_Lock);
  return FDataFileName;
}

void TDataFile::Release(void* AReference) {
  bool close = false;
  {
    std::scoped_lock lock(Access_CS);
    RemoveReference(AReference);
    close = CanClose();
  }
  if (close) delete this;
}

int32_t TDataFile::AddReference(void* AReference) {
  std::scoped_lock lock(Access_CS);
  References.push_back(AReference);
  return static_cast<int32_t>(References.size()) - 1;
}

int32_t TDataFile::RemoveReference(void* AReference) {
  std::scoped_lock lock(Access_CS);
  const auto it = std::find(References.begin(), References.end(), AReference);
  if (it == References.end()) return -1;
  const auto index = static_cast<int32_t>(it - References.begin());
  References.erase(it);
  return index;
}

void* TDataFile::GetReference(int32_t Index) const {
  std::scoped_lock lock(Access_CS);
  if (Index < 0 || Index >= static_cast<int32_t>(References.size())) {
    LogEntry(QStringLiteral("TDataFile.GetReference(%1): index outside 0..%2, none given")
                 .arg(Index)
                 .arg(static_cast<int32_t>(References.size()) - 1),
             true, false, QStringLiteral("Global"));
    return nullptr;
  }
  return References[static_cast<size_t>(Index)];
}

int32_t TDataFile::ReferenceCount() const {
  std::scoped_lock lock(Access_CS);
  return static_cast<int32_t>(References.size());
}

bool TDataFile::CanClose() const {
  std::scoped_lock lock(Access_CS);
  return References.empty();
}

TDataFileList* TDataFile::ParentFileList() const {
  std::scoped_lock lock(Access_CS);
  return Owner;
}

// ---- TDataFileList ----

TDataFileList::TDataFileList() : DataFileClass(&CreateBaseDataFile) {}

TDataFileList::~TDataFileList() { DestroyAllDataFiles(); }

void TDataFileList::DestroyAllDataFiles() {
  for (;;) {
    TDataFile* first = nullptr;
    {
      std::scoped_lock lock(Access_CS);
      if (FDataFiles.empty()) return;
      first = FDataFiles.front();
      if (!first) {
        FDataFiles.erase(FDataFiles.begin());
        continue;
      }
    }
    // Outside this list's lock: the document takes its own lock and then this one.
    delete first;
    std::scoped_lock lock(Access_CS);
    // A document that did not take itself out must not be destroyed twice.
    if (!FDataFiles.empty() && FDataFiles.front() == first) FDataFiles.erase(FDataFiles.begin());
  }
}

int32_t TDataFileList::AddDataFile(TDataFile* ADataFile) {
  if (!ADataFile) return -1;
  std::scoped_lock lock(Access_CS);
  const auto it = std::find(FDataFiles.begin(), FDataFiles.end(), ADataFile);
  if (it != FDataFiles.end()) return static_cast<int32_t>(it - FDataFiles.begin());
  FDataFiles.push_back(ADataFile);
  return static_cast<int32_t>(FDataFiles.size()) - 1;
}

int32_t TDataFileList::RemoveDataFile(TDataFile* ADataFile) {
  std::scoped_lock lock(Access_CS);
  const auto it = std::find(FDataFiles.begin(), FDataFiles.end(), ADataFile);
  if (it == FDataFiles.end()) return -1;
  const auto index = static_cast<int32_t>(it - FDataFiles.begin());
  FDataFiles.erase(it);
  return index;
}

bool TDataFileList::IsMyFileType(const QString& /*AFileName*/) const { return false; }

int32_t TDataFileList::GetCount() const {
  std::scoped_lock lock(Access_CS);
  return static_cast<int32_t>(FDataFiles.size());
}

TDataFile* TDataFileList::GetDataFile(int32_t Index) const {
  std::scoped_lock lock(Access_CS);
  if (Index < 0 || Index >= static_cast<int32_t>(FDataFiles.size())) return nullptr;
  return FDataFiles[static_cast<size_t>(Index)];
}

TDataFile* TDataFileList::FindDataFile(const QString& aFileName) const {
  std::scoped_lock lock(Access_CS);
  for (TDataFile* file : FDataFiles)
    if (file && SameTextCI(file->GetDataFileName(), aFileName)) return file;
  return nullptr;
}
