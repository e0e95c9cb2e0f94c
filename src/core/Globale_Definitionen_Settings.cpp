#include "core/Globale_Definitionen_Settings.h"
// filled in below
void GlobalSettings_WriteFloat(const QString&, const QString&, double) {}
