#include "core/DataFile.h"
