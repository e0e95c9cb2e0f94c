#pragma once
// The show the export program tests write: a picture, red above blue, on one object track from
// 0 s at Scale of its size (1: it fills the screen), and with Tone a wave track playing that file
// from 0 s; the project lasts Seconds, all marked.

#include "common/TestEnv.h"
#include "visual/LumaVISO_DeviceCommandValues.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QString>

namespace apptest {

inline QString WriteRedBlueShow(const QString& Home, double Scale = 1.0, const QString& Tone = QString(), int Seconds = 2) {
  constexpr int64_t Sec = 10'000'000;
  constexpr int32_t kAddress = 3;
  QImage picture(320, 240, QImage::Format_RGB32);
  for (int y = 0; y < 240; ++y)
    for (int x = 0; x < 320; ++x) picture.setPixel(x, y, y < 120 ? qRgb(255, 0, 0) : qRgb(0, 0, 255));
  const QString png = Home + QStringLiteral("/redblue.png");
  EXPECT_TRUE(picture.save(png));
  const bool sound = !Tone.isEmpty();
  QString text = QStringLiteral(
                     "[ORV Caldrix 2 Multitrack Project]\r\nFiletype=lumaVISO server-Project \r\nVersion=5.80\r\n\r\n"
                     "[Global_Settings]\r\nLength=%1\r\nArea_Start=0\r\nArea_Stop=%1\r\nTrackCount=%3\r\n\r\n"
                     "[TrackInfos_0]\r\nType=TLumaVISOObjectSpurControl\r\nAddress=%2\r\nEnabled=1\r\nName=picture\r\n\r\n")
                     .arg(Seconds * Sec)
                     .arg(kAddress)
                     .arg(sound ? 2 : 1);
  if (sound)
    text += QStringLiteral(
        "[TrackInfos_1]\r\nType=TWaveSpurControl\r\nAddress=0\r\nEnabled=1\r\nName=tone\r\n\r\n"
        "[WaveMixer]\r\nChannels=2\r\nSampleRate=48000\r\nBlockSizeMS=100\r\nBlockNumber=3\r\n"
        "BitsPerSampleFormat=3\r\nMainVolume=1024\r\nAddress0_Muted=0\r\nVolumeFactorForWavePlayerNr0=1\r\n\r\n");
  text += QStringLiteral("[Project_Globals]\r\nCommandCount=%1\r\n\r\n").arg(sound ? 5 : 4);
  // The picture, white and opaque from 0 s.
  const struct {
    int32_t Type;
    QString Keys;
  } commands[] = {{devclass::ObjectLoadObject, QStringLiteral("ImageFile=") + png},
                  {devclass::ObjectFadeColorRGB, QStringLiteral("Red=1.0\r\nGreen=1.0\r\nBlue=1.0")},
                  {devclass::ObjectFadeColorA, QStringLiteral("Alpha=1.0")},
                  {devclass::ObjectFadeScale, QStringLiteral("X=%1\r\nY=%1\r\nZ=1.0").arg(Scale)}};
  for (int n = 0; n < 4; ++n)
    text += QStringLiteral("[Command_%1]\r\nType=%2\r\nCommandGUID=%3\r\nAddress=%4\r\nStartTime=0\r\nDuration=%5\r\n"
                           "Interpolation=0\r\n%6\r\n\r\n")
                .arg(n)
                .arg(commands[n].Type)
                .arg(n + 1)
                .arg(kAddress)
                .arg(n == 0 ? Seconds * Sec : 0)
                .arg(commands[n].Keys);
  if (sound)
    text += QStringLiteral("[Command_4]\r\nCommandGUID=5\r\nType=2\r\nAddress=0\r\nStartTime=0\r\nDuration=%1\r\nWaveFile=%2\r\n\r\n")
                .arg(Seconds * Sec)
                .arg(Tone);
  const QString show = Home + QStringLiteral("/RedBlue.ORV_Project_lumaVISO_dedovodedada");
  EXPECT_TRUE(lvtest::WriteFile(show, text.toUtf8()));
  return show;
}

}  // namespace apptest
