#include "playback/Global_StartupManager.h"
