#include "core/Globale_Definitionen_Threads.h"
