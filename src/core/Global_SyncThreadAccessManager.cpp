#include "core/Global_SyncThreadAccessManager.h"
