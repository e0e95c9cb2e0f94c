#include "core/Globale_Definitionen_Setup.h"
