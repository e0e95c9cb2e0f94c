#include "core/Globale_Definitionen_Shell.h"
