#pragma once
// A manager with one recording row (".REC..."), private settings, configuration and preset
// folders, and an event-loop wait with a loose bound, for the remote windows' tests.

#include "common/CommandsFixture.h"
#include "common/EventLoop.h"
#include "core/Globale_Definitionen_Clock.h"

#include <functional>

namespace remotetest {

inline bool Until(const std::function<bool()>& Done) { return lvtest::Until(Done, 5000); }

class RemoteFixture : public lvtest::TRecordingCommandsTest {
 protected:
  RemoteFixture() : TRecordingCommandsTest(QStringLiteral("remote")) {}
};

}  // namespace remotetest
