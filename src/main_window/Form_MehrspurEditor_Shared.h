#pragma once
// Shared by the units of the main window (Form_MehrspurEditor*.cpp), not by its users.

#include <QString>

namespace mehrspur_editor {

inline const QString kSection = QStringLiteral("FormMehrspurEditor");
inline const QString kGlobalSection = QStringLiteral("Global Settings");

}  // namespace mehrspur_editor
