#pragma once

// The model importer trusts a glTF file's structure: a chunk length beyond the file makes it
// allocate gigabytes, an index past its array or a skin without bind matrices makes it read
// through a null pointer. Files are checked here before the importer sees them.

#include <QString>

// True when the file is no glTF (other formats pass) or a glTF whose binary lengths fit and
// whose references all name existing entries; otherwise false with the reason in Why.
bool ModelFileStructureIsSound(const QString& FileName, QString& Why);
