#include "core/GlobalRegistry_Manager.h"
