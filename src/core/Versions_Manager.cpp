#include "core/Versions_Manager.h"
