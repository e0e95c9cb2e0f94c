#include "core/Versions_Manager.h"
#include "platform/HookSlot.h"

#include <QFile>

#include <algorithm>
#include <atomic>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

namespace {
THookSlot<IVersionsSettingsHook> g_SettingsHook{"VersionsSettingsHook"};

// Removes the file Name. Its blocks are freed where its last handle closes: a handle taken
// before the name goes is closed on a thread of its own, so a large show's save does not wait
// for the oldest backup's pages to be dropped.
void RemoveFile(const QString& Name) {
  const QByteArray name = QFile::encodeName(Name);
  const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  const bool removed = ::unlink(name.constData()) == 0;
  if (fd < 0) return;
  if (!removed) {
    ::close(fd);
    return;
  }
  std::thread([fd] { ::close(fd); }).detach();
}
}  // namespace

void SetVersionsSettingsHook(IVersionsSettingsHook* hook) { g_SettingsHook.Set(hook); }

TVersions_Manager::TVersions_Manager(bool SettingsInGlobalINI) : FSettingsInGlobalINI(SettingsInGlobalINI) {
  LoadValues();
}

TVersions_Manager::~TVersions_Manager() { SaveValues(); }

void TVersions_Manager::SetMaxVersions(int value) { FMaxVersions = std::clamp(value, 0, 9); }

void TVersions_Manager::LoadValues() {
  if (IVersionsSettingsHook* hook = g_SettingsHook.Installed(); FSettingsInGlobalINI && hook && hook->Available())
    SetMaxVersions(hook->GetMaxVersions());
}

void TVersions_Manager::SaveValues() {
  if (IVersionsSettingsHook* hook = g_SettingsHook.Installed(); FSettingsInGlobalINI && hook && hook->Available())
    hook->SetMaxVersions(FMaxVersions);
}

QString TVersions_Manager::BackupFileName(const QString& FileName, int Nr) {
  return FileName + QStringLiteral("_Backup_") + QString::number(Nr);
}

bool TVersions_Manager::Save(const QString& FileName, const QString& Newest) {
  const QString source = Newest.isEmpty() ? FileName : Newest;
  if (!QFile::exists(source)) return false;
  RemoveFile(BackupFileName(FileName, FMaxVersions));
  for (int v = FMaxVersions; v >= 1; --v) {
    const QString older = BackupFileName(FileName, v - 1);
    if (QFile::exists(older)) QFile::rename(older, BackupFileName(FileName, v));
  }
  const QString newest = BackupFileName(FileName, 0);
  QFile::remove(newest);  // only present when a move above failed
  return QFile::rename(source, newest);
}
