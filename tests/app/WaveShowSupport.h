#pragma once
// A one-minute show of one wave track ("music", address 0) whose reference plays a 440 Hz tone
// file of FileSeconds from Start for Duration, written to Home; its file name.

#include "../audio/AudioFixture.h"
#include "common/TestEnv.h"

#include <QString>

#include <cstdint>

namespace apptest {

inline QString WriteWaveReferenceShow(const QString& Home, const QString& Name, int64_t Start, int64_t Duration,
                                      int FileSeconds) {
  constexpr int64_t Sec = 10'000'000;
  const QString wav =
      lvtest::WriteWav(Home + QStringLiteral("/tone.wav"), lvtest::Sine(48000, 2, FileSeconds, 440), lvtest::wk16);
  const QString text =
      QStringLiteral(
          "[ORV Caldrix 2 Multitrack Project]\r\nFiletype=lumaVISO server-Project \r\nVersion=5.80\r\n\r\n"
          "[Global_Settings]\r\nLength=%1\r\nTrackCount=1\r\nTrackHeaderPanelWidth=160\r\n\r\n"
          "[TrackInfos_0]\r\nType=TWaveSpurControl\r\nAddress=0\r\nHeight=100\r\nEnabled=1\r\nName=music\r\n\r\n"
          "[GlobalMediaManager]\r\nSyncmode=1\r\n\r\n[Project_Globals]\r\nCommandCount=1\r\n\r\n"
          "[Command_0]\r\nCommandGUID=1\r\nType=2\r\nAddress=0\r\nStartTime=%2\r\nDuration=%3\r\nWaveFile=%4\r\n\r\n")
          .arg(60 * Sec)
          .arg(Start)
          .arg(Duration)
          .arg(wav);
  const QString show = Home + QLatin1Char('/') + Name + QStringLiteral(".ORV_Project_lumaVISO_dedovodedada");
  return lvtest::WriteFile(show, text.toUtf8()) ? show : QString();
}

}  // namespace apptest
