#pragma once
// Which edition this program is. Both editions are built from the same sources; the program
// tells the library once, before the global set-up runs.

#include <QString>

enum class TEdition { Server, Professional };
void SetEdition(TEdition edition);
TEdition GetEdition();
QString EditionWord();  // "server" / "dedovodedada"
QString EditionName();  // "lumaVISO server" / "lumaVISO professional"
