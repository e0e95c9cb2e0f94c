#include "core/Globale_Definitionen_Text.h"
