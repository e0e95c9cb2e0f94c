#include "core/Form_Info_LogFile.h"
