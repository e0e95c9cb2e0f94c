#include "core/Datei_Stream.h"
