#include "core/ORV_ThemeManager.h"
