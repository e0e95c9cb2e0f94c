#include "playback/GlobalMedia_Manager_Types.h"

#include <cmath>
#include <limits>

std::atomic<int32_t> NumberOfPCOMDeviceAddresses{1};

QString MediaStatusName(TMediaStatus Status) {
  switch (Status) {
    case msClosed: return QStringLiteral("Closed");
    case msStopped: return QStringLiteral("Stopped");
    case msPaused: return QStringLiteral("Paused");
    case msPlaying: return QStringLiteral("Playing");
    case msRecording: return QStringLiteral("Recording");
  }
  return QString::number(int32_t(Status));
}


int32_t ClampToInt32(int64_t Value) {
  if (Value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (Value < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return int32_t(Value);
}

bool SameWaveMixerSettings(const TWaveMixerSettings& A, const TWaveMixerSettings& B) {
  return A.MainVolume == B.MainVolume && A.SampleRate == B.SampleRate && A.Channels == B.Channels &&
         A.BlockAnzahl == B.BlockAnzahl && A.BlockSize == B.BlockSize && A.BlockSizeMS == B.BlockSizeMS &&
         A.EncodeToLastBitEnabled == B.EncodeToLastBitEnabled &&
         A.VolumeFactorForWavePlayerNr == B.VolumeFactorForWavePlayerNr && A.TrackData == B.TrackData;
}

void TLumaVISO_GlobalDeviceSettings::CopyDataFrom(const TLumaVISO_GlobalDeviceSettings& Source) {
  FCurvilinearProjection = Source.FCurvilinearProjection;
}

bool TLumaVISO_GlobalDeviceSettings::SameDataAs(const TLumaVISO_GlobalDeviceSettings& Source) const {
  return FCurvilinearProjection == Source.FCurvilinearProjection;
}
