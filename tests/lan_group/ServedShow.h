#pragma once
// The show's folder as the served files: a project in it, nothing else named.

#include "lan_group/LANServingRule.h"

#include <QString>
#include <QStringList>

struct TServedShow final : ILANServedFiles {
  QString Folder;
  QString ProjectFileName() override { return Folder + QStringLiteral("/Show.ORV_Project_lumaVISO_dododize"); }
  QStringList UsedFiles() override { return {}; }
  QStringList PresetFiles() override { return {}; }
  QStringList MediaFolders() override { return {}; }
  QString UndoFolder() override { return Folder + QStringLiteral("/undo"); }
};
