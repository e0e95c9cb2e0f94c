/*
 * Builds test paths and reads or writes whole files; g_home must be set before the first temporary
 * folder is made.
 */
#include "common/TestEnv.h"

#include <QAtomicInt>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace lvtest {

QString g_home;  // set by the test main

QString HomeDir() { return g_home; }

QString NewTempDir(const QString& hint) {
  static QAtomicInt counter;
  // One counter serves all hints, so a first call with "cache" and a second with "t" end in cache0
  // and t1.
  const QString dir = g_home + QStringLiteral("/tmp/") + hint + QString::number(counter.fetchAndAddRelaxed(1));
  QDir(dir).removeRecursively();
  QDir().mkpath(dir);
  return dir;
}

QString Fixture(const QString& name) { return QString::fromUtf8(LV_FIXTURES_DIR) + QLatin1Char('/') + name; }

bool WriteFile(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  return f.write(bytes) == bytes.size();
}

// A file that cannot be opened and an empty one both give an empty array.
QByteArray ReadFile(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return f.readAll();
}

}  // namespace lvtest
