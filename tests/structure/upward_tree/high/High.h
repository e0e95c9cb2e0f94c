#pragma once
#include "low/Own.h"
