#pragma once
// Base classes of the documents the program keeps open by name (curves, projects, shared
// picture and wave files) and of the managers that list them. A document belongs to one list
// for its whole life: it enters it when created and leaves it when destroyed. Users register
// as references, so that a document still in use is not closed.
//
// Lock order: a document's lock before its list's lock, never the other way round.

#include <QString>

#include <cstdint>
#include <mutex>
#include <vector>

class TDataFileList;

class TDataFile {
 public:
  // AOwner is required; the document adds itself to it here and leaves it in the destructor.
  explicit TDataFile(TDataFileList* AOwner);
  virtual ~TDataFile();
  TDataFile(const TDataFile&) = delete;
  TDataFile& operator=(const TDataFile&) = delete;

  // Any thread. The list's search calls GetDataFileName under the list's lock, so an override
  // must not take the document's lock (that order would deadlock with the destructor).
  virtual void SetDataFileName(const QString& Name);
  virtual QString GetDataFileName() const;
  // Removes the reference and deletes the document when no reference is left (so documents
  // are made with new). Callers must not add references from another thread meanwhile.
  virtual void Release(void* AReference);

  // The same user may be registered more than once.
  int32_t AddReference(void* AReference);
  // Removes the first entry of AReference: its former index, or -1.
  int32_t RemoveReference(void* AReference);
  // nullptr (and a log line) for an index outside the list.
  void* GetReference(int32_t Index) const;
  void* Reference(int32_t Index) const { return GetReference(Index); }
  int32_t ReferenceCount() const;
  bool CanClose() const;

  // The owner list; nullptr only while the document is being destroyed.
  TDataFileList* ParentFileList() const;
  QString DataFileName() const { return GetDataFileName(); }

 protected:
  std::vector<void*> References;
  // Guarded by FDataFileName_Lock: searches on other threads read it while it is set.
  QString FDataFileName;
  TDataFileList* Owner;
  // Guards References and the hand-over to the list in the destructor.
  mutable std::recursive_mutex Access_CS;
  // Leaf lock: nothing else is taken while it is held.
  mutable std::mutex FDataFileName_Lock;
};

// Makes a document of a list's class in that list (the class reference of a manager).
using TDataFileClass = TDataFile* (*)(TDataFileList* AOwner);

class TDataFileList {
 public:
  TDataFileList();
  // Destroys every document still in the list.
  virtual ~TDataFileList();
  TDataFileList(const TDataFileList&) = delete;
  TDataFileList& operator=(const TDataFileList&) = delete;

  // Adds the document unless it is already listed; its index (-1 for nullptr).
  virtual int32_t AddDataFile(TDataFile* ADataFile);
  // Its former index, or -1.
  virtual int32_t RemoveDataFile(TDataFile* ADataFile);
  // Whether files of this name belong to this kind of list; false in the base.
  virtual bool IsMyFileType(const QString& AFileName) const;

  int32_t GetCount() const;
  // nullptr for an index outside the list.
  TDataFile* GetDataFile(int32_t Index) const;
  // The first document whose name equals aFileName, ignoring the case of ASCII letters.
  TDataFile* FindDataFile(const QString& aFileName) const;

  TDataFileClass GetDataFileClass() const { return DataFileClass; }

 protected:
  // Destroys the documents, always the first one, until the list is empty. A manager whose
  // documents need the manager's own part while they are destroyed calls it in its destructor.
  void DestroyAllDataFiles();

  mutable std::recursive_mutex Access_CS;
  // In the order of creation; no document twice.
  std::vector<TDataFile*> FDataFiles;
  // Each manager's constructor sets its own document class.
  TDataFileClass DataFileClass;
};
