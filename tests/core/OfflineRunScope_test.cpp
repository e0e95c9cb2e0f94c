// A close put off by a running export: what waits for the runs comes from the event loop once
// the last run has ended, never inside a run, and at once (queued) when none runs.

#include "core/Global_StartupManager_State.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QStringList>

#include <memory>

namespace {

TEST(OfflineRunScope, WhatWaitsRunsFromTheLoopAfterTheLastRun) {
  QStringList done;
  {
    auto outer = std::make_unique<TOfflineRunScope>();
    {
      const TOfflineRunScope inner;
      AfterOfflineRuns([&] { done << QStringLiteral("close"); });
      QCoreApplication::processEvents();
      EXPECT_TRUE(OfflineRunActive());
    }
    // One run is still going: nothing yet, whatever the loop does meanwhile.
    QCoreApplication::processEvents();
    EXPECT_TRUE(done.isEmpty());
    outer.reset();
    EXPECT_FALSE(OfflineRunActive());
    // Not inside the run's own return: from the loop.
    EXPECT_TRUE(done.isEmpty());
  }
  QCoreApplication::processEvents();
  EXPECT_EQ(done, QStringList{QStringLiteral("close")});
  // Without a run it is queued all the same, and comes once.
  AfterOfflineRuns([&] { done << QStringLiteral("again"); });
  EXPECT_EQ(done.size(), 1);
  QCoreApplication::processEvents();
  QCoreApplication::processEvents();
  EXPECT_EQ(done, (QStringList{QStringLiteral("close"), QStringLiteral("again")}));
}

}  // namespace
