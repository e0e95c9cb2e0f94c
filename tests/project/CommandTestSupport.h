/*
 * Supplies small command classes with known limits, so that tests can check ranges, channels and
 * failing loads against fixed numbers. Each pairs a class-info object, which answers the limits
 * and the persistent ID, with a command whose StaticClass() hands out that object's address as the
 * class identity. The aliases at the end give the test files one store fixture and one log
 * capture.
 */
#pragma once
// Test command classes and a store fixture for the command base, list and container tests.

#include "common/LogCapture.h"
#include "common/StoreFixture.h"
#include "core/Global_SyncThreadAccessManager.h"
#include "core/Globale_Definitionen_Log.h"
#include "project/CommandList_Manager_Command.h"
#include "project/CommandList_Manager_Containers.h"
#include "project/CommandList_Manager_List.h"
#include "project/CommandList_Manager_Registry.h"
#include "project/CommandList_Manager_Store.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <memory>
#include <mutex>

namespace cmdtest {

// A plain command class: addresses 0..299, no channels, persistent ID 900.
class TTestCommand;
// Works with the command class only forward-declared. The order matters, because StaticClass()
// below needs this info class complete to build its static object.
class TTestCommandClassInfo : public TCommandClassInfoOf<TTestCommand, TCommandClassInfo> {
 public:
  using TCommandClassInfoOf::TCommandClassInfoOf;
  // Must stay an ID the registry does not know: a binary record carrying 900 is expected to be
  // refused as an unknown command class.
  int32_t CommandClass_GUID() const override { return 900; }
  // Inclusive, so addresses wrap modulo 300: 601 becomes 1 and -301 becomes 299.
  int32_t MAXAddress() const override { return 299; }
  QString CommandName() const override { return QStringLiteral("TestCommand"); }
  TCustomCommandClass CommandClass() const override { return this; }
};

class TTestCommand : public TCustomCommand {
 public:
  static TCustomCommandClass StaticClass() {
    // Built once on the first call, so the returned pointer stays the same and classes can be
    // compared by address.
    static const TTestCommandClassInfo info(QStringLiteral("TTestCommand"), TCustomCommand::StaticClass());
    return &info;
  }
  int64_t RequestedStart() const { return FStartZeit; }
  // The length asked for, while Dauer() gives the effective one: 10 s requested at 10 s, with a
  // neighbour at 12 s, yields 2 * Sec - 1.
  int64_t RequestedDauer() const { return FDauer; }
  bool NeedsCheckDauer() const { return FNeedsCheckDauer; }
  // For the containers' tests, which see only start, GUID and identity.
  void SetRaw(int64_t Start, int32_t Guid) {
    // Assigns the fields directly, without SetCommandGUID or a start setter; FStartZeit and so
    // RequestedStart() keep their old value.
    FPossibleStartZeit = Start;
    FCommandGUID = Guid;
  }
  // The raster step the class answers; 1 means none.
  int64_t Raster = 1;
  int64_t RasterWert() override { return Raster; }
};

// Channels 0..Num_Channels_MAX (20) on addresses 0..7, ID 901.
class TTestChannelCommand;
class TTestChannelCommandClassInfo : public TCommandClassInfoOf<TTestChannelCommand, TCommandClassInfo> {
 public:
  using TCommandClassInfoOf::TCommandClassInfoOf;
  int32_t CommandClass_GUID() const override { return 901; }
  int32_t MAXAddress() const override { return 7; }
  bool UsesChannels() const override { return true; }
  // Inclusive upper limit: channel 25 is clamped to 20 and -5 to 0.
  int32_t Num_Channels_MAX() const override { return 20; }
  QString CommandName() const override { return QStringLiteral("TestChannelCommand"); }
  TCustomCommandClass CommandClass() const override { return this; }
};

class TTestChannelCommand : public TCustomCommand {
 public:
  static TCustomCommandClass StaticClass() {
    static const TTestChannelCommandClassInfo info(QStringLiteral("TTestChannelCommand"), TCustomCommand::StaticClass());
    return &info;
  }
};

// Commands without a length of their own, ID 902.
class TTestFixedCommand;
class TTestFixedCommandClassInfo : public TCommandClassInfoOf<TTestFixedCommand, TCommandClassInfo> {
 public:
  using TCommandClassInfoOf::TCommandClassInfoOf;
  int32_t CommandClass_GUID() const override { return 902; }
  int32_t MAXAddress() const override { return 299; }
  bool Dauer_IsFixed() const override { return true; }
  TCustomCommandClass CommandClass() const override { return this; }
};

class TTestFixedCommand : public TCustomCommand {
 public:
  static TCustomCommandClass StaticClass() {
    static const TTestFixedCommandClassInfo info(QStringLiteral("TTestFixedCommand"), TCustomCommand::StaticClass());
    return &info;
  }
};

// A command whose LoadData fails after the base keys were read, ID 903.
class TTestFailingLoadCommand;
class TTestFailingLoadCommandClassInfo : public TCommandClassInfoOf<TTestFailingLoadCommand, TCommandClassInfo> {
 public:
  using TCommandClassInfoOf::TCommandClassInfoOf;
  int32_t CommandClass_GUID() const override { return 903; }
  int32_t MAXAddress() const override { return 299; }
  TCustomCommandClass CommandClass() const override { return this; }
};

class TTestFailingLoadCommand : public TCustomCommand {
 public:
  static TCustomCommandClass StaticClass() {
    static const TTestFailingLoadCommandClassInfo info(QStringLiteral("TTestFailingLoadCommand"),
                                                       TCustomCommand::StaticClass());
    return &info;
  }
  void LoadData(TSectionItemDatei& F, const QString& Section) override {
    // The base runs first, so the command is already partly filled when the exception leaves.
    TCustomCommand::LoadData(F, Section);
    throw std::runtime_error("bad parameter block");
  }
};

using lvtest::TLogCapture;

using StoreTest = lvtest::StoreFixture;

// 64-bit because a 32-bit product would overflow from 215 * Sec on.
constexpr int64_t Sec = 10'000'000;  // one second in 100 ns units

}  // namespace cmdtest
