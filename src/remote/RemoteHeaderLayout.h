#pragma once
// The column layout (order and widths) of a list, kept in a file beside the settings.

#include <QString>

class QTreeWidget;

// A missing file is no error. False with Error set when the file cannot be read or used.
bool LoadHeaderLayout(QTreeWidget* List, const QString& FileName, QString& Error);
bool SaveHeaderLayout(QTreeWidget* List, const QString& FileName, QString& Error);
