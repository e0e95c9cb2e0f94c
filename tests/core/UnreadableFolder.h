#pragma once
// Makes a folder unreadable for the calling thread, also when the tests run as root: the
// permission bits are cleared and the thread's file-access override capabilities are dropped
// from its effective set (they stay permitted and come back when the scope ends).

#include <QFile>
#include <QString>

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

class TUnreadableFolder {
 public:
  explicit TUnreadableFolder(const QString& Folder) : FFolder(Folder) {
    QFile::setPermissions(FFolder, QFileDevice::WriteOwner);
    FHeader.version = _LINUX_CAPABILITY_VERSION_3;
    FHeader.pid = 0;
    if (syscall(SYS_capget, &FHeader, FSaved) != 0) return;
    __user_cap_data_struct reduced[2] = {FSaved[0], FSaved[1]};
    reduced[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
    FDropped = syscall(SYS_capset, &FHeader, reduced) == 0;
  }
  ~TUnreadableFolder() {
    if (FDropped) syscall(SYS_capset, &FHeader, FSaved);
    QFile::setPermissions(FFolder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  }
  TUnreadableFolder(const TUnreadableFolder&) = delete;
  TUnreadableFolder& operator=(const TUnreadableFolder&) = delete;

 private:
  QString FFolder;
  __user_cap_header_struct FHeader{};
  __user_cap_data_struct FSaved[2]{};
  bool FDropped = false;
};
