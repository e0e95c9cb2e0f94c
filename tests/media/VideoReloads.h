#pragma once
// The video players' manager as the settings pages reach it: the codecs whose players it was
// asked to reload (an empty name: every player of the show).

#include "playback/GlobalMedia_Manager_Interfaces.h"

#include <QStringList>

namespace lvtest {

struct TVideoReloads final : IGMM_VideoObjectsManager {
  QStringList Reloads;
  void IdleAction(QObject*, int64_t) override {}
  int64_t CalcTimeUntilNextLoopVideoEndsMS(int32_t, bool, int64_t*) override { return 0; }
  bool UpdatePlayersStreamingMediaData(int32_t) override { return false; }
  void ForceReload(const QString& UsedVideoCodec) override { Reloads << UsedVideoCodec; }
};

}  // namespace lvtest
