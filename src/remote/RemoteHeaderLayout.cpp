/*
 * Stores a tree list's header state in a file as Qt's own byte array and restores it; a null list
 * or an empty file name makes both directions succeed without doing anything.
 */
#include "remote/RemoteHeaderLayout.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QSaveFile>
#include <QTreeWidget>

bool LoadHeaderLayout(QTreeWidget* List, const QString& FileName, QString& Error) {
  if (!List || FileName.isEmpty() || !QFile::exists(FileName)) return true;
  QFile f(FileName);
  if (!f.open(QIODevice::ReadOnly)) {
    Error = QStringLiteral("Cannot open ") + FileName + QStringLiteral(": ") + f.errorString();
    return false;
  }
  // Reads at most 64 KiB, so a wrong file of any size costs little before restoreState rejects it.
  const QByteArray state = f.read(64 * 1024);
  if (!List->header()->restoreState(state)) {
    Error = QStringLiteral("Unreadable column layout in ") + FileName;
    return false;
  }
  return true;
}

bool SaveHeaderLayout(QTreeWidget* List, const QString& FileName, QString& Error) {
  if (!List || FileName.isEmpty()) return true;
  QDir().mkpath(QFileInfo(FileName).absolutePath());
  QSaveFile f(FileName);
  // QSaveFile replaces the target only in commit(), so a failed write leaves the previous layout
  // in place.
  if (!f.open(QIODevice::WriteOnly) || f.write(List->header()->saveState()) < 0 || !f.commit()) {
    Error = QStringLiteral("Cannot write ") + FileName + QStringLiteral(": ") + f.errorString();
    return false;
  }
  return true;
}
