#include "platform/ORVRegistry.h"
