#pragma once
// A hand-driven clock, a recording LAN group and a table of value sets, installed through the
// folder's hooks for one test and removed after it.

#include "common/LogCapture.h"
#include "common/TestEnv.h"
#include "visual/QMT_InteractivityManagementClasses.h"
#include "visual/QMT_InteractivityManagementClasses_LAN.h"
#include "visual/QMT_InteractivityManagementClasses_ValueClass.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace vistest {

// A sectioned document's text (the documents are written in UTF-16).
inline QString DocumentText(const QString& Path) {
  const QByteArray b = lvtest::ReadFile(Path);
  // The length counts UTF-16 units, so the byte count is halved.
  return QString::fromUtf16(reinterpret_cast<const char16_t*>(b.constData()), b.size() / 2);
}

// Returns a reference so that tests can set the time by assignment. Being static in an inline
// function, the value is one for the whole program and outlives a test.
inline int64_t& Now() {
  static int64_t now = 0;
  return now;
}
// The clock hook takes a plain function pointer, so the time cannot live in the fixture.
inline int64_t FakeClock() { return Now(); }

struct TRecordingLAN final : IInteractivityLANGroup {
  bool ServerEnabled = false;
  bool ConnectedToLocalServer = false;
  bool SlaveMode = false;
  int64_t ClientDelay = 0;
  int32_t SyncOffsetMS = 0;
  struct TSent {
    int32_t Destination;
    int32_t Address;
    TQMT_InteractivityInput Request;
  };
  std::vector<TSent> Requests;
  std::vector<QString> Corrections;  // the messages the server would send

  bool Server_GetIsEnabled() override { return ServerEnabled; }
  bool Client_GetIsConnectedToLocalServer() override { return ConnectedToLocalServer; }
  bool Client_GetIsConnectedAndInSlaveMode() override { return SlaveMode; }
  int64_t Client_GetClientDelay() override { return ClientDelay; }
  int32_t Server_StartSyncOffsetTime() override { return SyncOffsetMS; }
  void Send_Interactivity_InputData(int32_t Destination, int32_t Address, const TQMT_InteractivityInput& R) override {
    Requests.push_back({Destination, Address, R});
  }
  void Send_Interactivity_InputLiveCorrectionData(int32_t Destination, int32_t Address, int64_t StartTime,
                                                  int64_t Offset,
                                                  const std::vector<TQMT_InteractivityValueData>& Values) override {
    // Uses the real message builder, so a test can hand the recorded text straight to the parser.
    Corrections.push_back(Get_InteractivityInputLiveCorrectionDataString(Destination, Address, StartTime, Offset, Values));
  }
};

struct TSetTable final : IInteractivityValueLookup {
  // The pointers are not owned; an entry is good only while the test keeps its set alive.
  std::map<std::pair<int32_t, int32_t>, TQMT_InteractivityValueClass*> Sets;
  TQMT_InteractivityValueClass* FindInteractivityValue(TQMT_InteractivityValueClassType D, int32_t A) override {
    auto it = Sets.find({int32_t(D), A});
    // Null tells the parser that no set has this address, which makes it refuse the message.
    return it != Sets.end() ? it->second : nullptr;
  }
};

class InteractivityFixture : public testing::Test {
 protected:
  void SetUp() override {
    // The previous test's time is still there, so it is reset here.
    Now() = 0;
    SetInteractivityClock(&FakeClock);
    SetInteractivityLANGroup(&Lan);
    SetInteractivityValueLookup(&Table);
  }
  // Runs before Lan and Table are destroyed, so the hooks do not outlive the objects they point
  // to.
  void TearDown() override {
    SetInteractivityValueLookup(nullptr);
    SetInteractivityLANGroup(nullptr);
    SetInteractivityClock(nullptr);
  }
  // A set whose limits are switched off (upper below lower), so targets pass unclamped.
  std::unique_ptr<TQMT_InteractivityValueClass> NewSet(int32_t N, TQMT_InteractivityValueClassType Dest = ivct_Shader,
                                                       int32_t Address = 0) {
    auto set = std::make_unique<TQMT_InteractivityValueClass>(N, Address, Dest);
    for (int32_t i = 0; i < N; ++i) {
      // Limits lie in pairs from entry 4 on: value 2 uses entries 8 and 9. Equal limits would pin
      // a value to its base, hence 1 below and 0 above.
      set->AValue0()[4 + 2 * i] = 1;
      set->AValue0()[5 + 2 * i] = 0;
    }
    // The caller owns the set. A second set with the same destination and address takes over the
    // entry.
    Table.Sets[{int32_t(Dest), Address}] = set.get();
    return set;
  }

  TRecordingLAN Lan;
  TSetTable Table;
  lvtest::TLogCapture Log;
};

// One request on value 0 of N values (the rest not in use).
inline TQMT_InteractivityInput Request(int64_t Start, float Value, TQMT_InteractivityValueCalcType Calc = ivctAbs,
                                       float Multiplicator = 0, int64_t FadeIn = 0, int64_t Exists = -1,
                                       int64_t FadeOut = 0, int32_t N = 1) {
  TQMT_InteractivityInput r;
  r.StartTime = Start;
  r.Values.assign(size_t(N), 0.0f);
  r.ValuesInUse.assign(size_t(N), false);
  // Needs N of at least 1.
  r.Values[0] = Value;
  r.ValuesInUse[0] = true;
  r.ValueCalcType = Calc;
  r.AddToValuesMultiplicator = Multiplicator;
  r.FadeInTime = FadeIn;
  r.ExistsTime = Exists;
  r.FadeOutTime = FadeOut;
  return r;
}

}  // namespace vistest
