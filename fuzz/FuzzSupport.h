#pragma once
// Helpers of the fuzz targets: a private folder in RAM (every run writes its input as a file,
// and a disk folder caps a target at a few hundred runs per second) and writing an input there.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

namespace fuzzsupport {

// One folder per process, removed at exit; in /dev/shm where it can be written.
inline const QTemporaryDir& RamDir(const char* Name) {
  static const QTemporaryDir dir = [Name] {
    const QFileInfo shm(QStringLiteral("/dev/shm"));
    const QString base = shm.isDir() && shm.isWritable() ? shm.filePath() : QDir::tempPath();
    return QTemporaryDir(base + QLatin1Char('/') + QString::fromLatin1(Name) + QStringLiteral("-XXXXXX"));
  }();
  return dir;
}

inline QString RamPath(const char* Name, const QString& File) { return RamDir(Name).filePath(File); }

// The user's folders (configuration, runtime with its lock files) in the RAM folder too, so
// a run touches neither the disk nor the user's own files. Call before anything reads them.
inline void UseRamHome(const char* Name) {
  const QString root = RamDir(Name).path();
  for (const char* var : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}) {
    const QString folder = root + QLatin1Char('/') + QString::fromLatin1(var).toLower();
    QDir().mkpath(folder);
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv(var, QFile::encodeName(folder));
  }
}

// False when the file cannot be written (the run is then skipped).
inline bool WriteFile(const QString& Path, const uint8_t* Data, size_t Size) {
  QFile f(Path);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  return Size == 0 || f.write(reinterpret_cast<const char*>(Data), qint64(Size)) == qint64(Size);
}

// The input as the file File of the RAM folder; its path, empty when it cannot be written.
inline QString InputFile(const char* Name, const QString& File, const uint8_t* Data, size_t Size) {
  const QString path = RamPath(Name, File);
  return WriteFile(path, Data, Size) ? path : QString();
}

}  // namespace fuzzsupport
