#include "core/Globale_Definitionen_System.h"
