#include "core/Datei_SectionItem.h"
