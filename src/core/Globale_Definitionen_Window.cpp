#include "core/Globale_Definitionen_Window.h"
