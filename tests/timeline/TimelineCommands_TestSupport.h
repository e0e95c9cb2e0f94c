#pragma once
// A store per test, commands placed in one exclusive edit, and a log capture, for the tests of
// the sub-track, control and editor units.

#include "common/LogCapture.h"
#include "common/StoreFixture.h"
#include "core/Global_SyncThreadAccessManager.h"
#include "core/Globale_Definitionen_Log.h"
#include "project/CommandList_Manager_Command.h"
#include "project/CommandList_Manager_List.h"
#include "project/CommandList_Manager_Store.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <memory>
#include <mutex>

namespace tltest {

constexpr int64_t Sec = 10'000'000;  // one second in 100 ns units

using lvtest::TLogCapture;

using StoreFixture = lvtest::StoreFixture;

}  // namespace tltest
