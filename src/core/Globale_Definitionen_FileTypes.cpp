#include "core/Globale_Definitionen_FileTypes.h"
