#pragma once
// The show the export program tests write: a picture, red above blue, on one object track from
// 0 s at Scale of its size (1: it fills the screen), and with Tone a wave track playing that file
// from 0 s; the project lasts Seconds, all marked. Turning: from half the length on the picture's
// colour is blue alone (its red half black), so the area's first and last frames differ.

#include "ProgramTestSupport.h"
#include "XvfbInput.h"
#include "XvfbSupport.h"
#include "common/TestEnv.h"
#include "core/Globale_Definitionen_Settings.h"
#include "export/ExportMedia.h"
#include "visual/LumaVISO_DeviceCommandValues.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QImage>
#include <QProcess>
#include <QString>
#include <QThread>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

namespace apptest {

// The project's mixer format (BitsPerSampleFormat: 0 32-bit float ... 3 16-bit integer).
struct TShowMixer {
  int Channels = 2;
  int SampleRate = 48000;
  int BitsPerSampleFormat = 3;
};

inline QString WriteRedBlueShow(const QString& Home, double Scale = 1.0, const QString& Tone = QString(), int Seconds = 2,
                                bool Turning = false, const TShowMixer& Mixer = {}) {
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
        "[WaveMixer]\r\nChannels=%1\r\nSampleRate=%2\r\nBlockSizeMS=100\r\nBlockNumber=3\r\n"
        "BitsPerSampleFormat=%3\r\nMainVolume=1024\r\nAddress0_Muted=0\r\nVolumeFactorForWavePlayerNr0=1\r\n\r\n")
                .arg(Mixer.Channels)
                .arg(Mixer.SampleRate)
                .arg(Mixer.BitsPerSampleFormat);
  // The picture, white and opaque from 0 s; turning, it stays past the area's end, whose last
  // frame shows it.
  struct TCommand {
    int32_t Type;
    int64_t Start, Duration;
    QString Keys;
  };
  std::vector<TCommand> commands = {
      {devclass::ObjectLoadObject, 0, (Seconds + (Turning ? 1 : 0)) * Sec, QStringLiteral("ImageFile=") + png},
      {devclass::ObjectFadeColorRGB, 0, 0, QStringLiteral("Red=1.0\r\nGreen=1.0\r\nBlue=1.0")},
      {devclass::ObjectFadeColorA, 0, 0, QStringLiteral("Alpha=1.0")},
      {devclass::ObjectFadeScale, 0, 0, QStringLiteral("X=%1\r\nY=%1\r\nZ=1.0").arg(Scale)}};
  if (Turning) commands.push_back({devclass::ObjectFadeColorRGB, Seconds * Sec / 2, 0, QStringLiteral("Red=0.0\r\nGreen=0.0\r\nBlue=1.0")});
  const int count = int(commands.size());
  text += QStringLiteral("[Project_Globals]\r\nCommandCount=%1\r\n\r\n").arg(count + (sound ? 1 : 0));
  for (int n = 0; n < count; ++n)
    text += QStringLiteral("[Command_%1]\r\nType=%2\r\nCommandGUID=%3\r\nAddress=%4\r\nStartTime=%5\r\nDuration=%6\r\n"
                           "Interpolation=0\r\n%7\r\n\r\n")
                .arg(n)
                .arg(commands[size_t(n)].Type)
                .arg(n + 1)
                .arg(kAddress)
                .arg(commands[size_t(n)].Start)
                .arg(commands[size_t(n)].Duration)
                .arg(commands[size_t(n)].Keys);
  if (sound)
    text += QStringLiteral("[Command_%1]\r\nCommandGUID=%2\r\nType=2\r\nAddress=0\r\nStartTime=0\r\nDuration=%3\r\nWaveFile=%4\r\n\r\n")
                .arg(count)
                .arg(count + 1)
                .arg(Seconds * Sec)
                .arg(Tone);
  const QString show = Home + QStringLiteral("/RedBlue.ORV_Project_lumaVISO_dedovodedada");
  EXPECT_TRUE(lvtest::WriteFile(show, text.toUtf8()));
  return show;
}

// A white picture filling the screen whose colour fades from black at 0 s to white at Seconds,
// the whole length marked: every frame of an export shows a grey of its own, brighter than the
// one before.
inline QString WriteBrighteningShow(const QString& Home, int Seconds = 2) {
  constexpr int64_t Sec = 10'000'000;
  constexpr int32_t kAddress = 3;
  QImage white(320, 240, QImage::Format_RGB32);
  white.fill(Qt::white);
  const QString png = Home + QStringLiteral("/white.png");
  EXPECT_TRUE(white.save(png));
  TShowText show(1, Seconds * Sec);
  show.Track(0, kAddress, QStringLiteral("white"));
  show.Command(devclass::ObjectLoadObject, kAddress, 0, (Seconds + 1) * Sec, QStringLiteral("ImageFile=") + png);
  show.Command(devclass::ObjectFadeColorA, kAddress, 0, 0, QStringLiteral("Alpha=1.0"));
  show.Command(devclass::ObjectFadeScale, kAddress, 0, 0, QStringLiteral("X=1.0\r\nY=1.0\r\nZ=1.0"));
  show.Command(devclass::ObjectFadeColorRGB, kAddress, 0, 0, QStringLiteral("Red=0.0\r\nGreen=0.0\r\nBlue=0.0"));
  // From just after 0 s, so that the black is in force before the fade begins.
  show.Command(devclass::ObjectFadeColorRGB, kAddress, 1, Seconds * Sec, QStringLiteral("Red=1.0\r\nGreen=1.0\r\nBlue=1.0"));
  const QString text = show.Text().replace(QStringLiteral("[Global_Settings]\r\n"),
                                           QStringLiteral("[Global_Settings]\r\nArea_Start=0\r\nArea_Stop=%1\r\n").arg(Seconds * Sec));
  const QString file = Home + QStringLiteral("/Brightening.ORV_Project_lumaVISO_dedovodedada");
  EXPECT_TRUE(lvtest::WriteFile(file, text.toUtf8()));
  return file;
}

// The mean grey of each frame of File's video as ffmpeg decodes it, in order; empty when ffmpeg
// read none.
inline std::vector<double> FrameGreys(const QString& File) {
  QProcess p;
  p.start(QStringLiteral("ffmpeg"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), File,
                                     QStringLiteral("-map"), QStringLiteral("0:v:0"), QStringLiteral("-vsync"),
                                     QStringLiteral("passthrough"), QStringLiteral("-f"), QStringLiteral("rawvideo"),
                                     QStringLiteral("-pix_fmt"), QStringLiteral("gray"), QStringLiteral("-s"),
                                     QStringLiteral("64x48"), QStringLiteral("-")});
  if (!p.waitForFinished(60000)) return {};
  const QByteArray all = p.readAllStandardOutput();
  constexpr qsizetype kFrame = 64 * 48;
  std::vector<double> greys;
  for (qsizetype at = 0; at + kFrame <= all.size(); at += kFrame) {
    double sum = 0;
    for (qsizetype i = 0; i < kFrame; ++i) sum += uint8_t(all[at + i]);
    greys.push_back(sum / double(kFrame));
  }
  return greys;
}

// Each frame of File brighter than the one before, Frames of them: none repeats another's time.
inline void ExpectEveryFrameItsOwn(const QString& File, int Frames) {
  const std::vector<double> g = FrameGreys(File);
  ASSERT_EQ(int(g.size()), Frames) << "frames ffmpeg decoded from " << File.toStdString();
  QString all, repeats;
  for (size_t i = 0; i < g.size(); ++i) {
    all += QString::number(g[i], 'f', 1) + QLatin1Char(' ');
    if (i > 0 && g[i] < g[i - 1] + 1.0) repeats += QString::number(i) + QLatin1Char(' ');
  }
  EXPECT_LT(g.front(), 16.0) << "the first frame is not black: " << all.toStdString();
  EXPECT_GT(g.back(), 200.0) << "the last frame is not white: " << all.toStdString();
  EXPECT_TRUE(repeats.isEmpty()) << "frames no brighter than the one before: " << repeats.toStdString()
                                 << "\ngreys: " << all.toStdString();
}

// The audio/video export's last choices, written before a start: File at Size and 25 fps; the
// formats by their descriptions (empty: none stored); sound only with an audio format;
// SourceFormat: the read-back pixel format's item text (empty: none stored); AlignSize: the
// size as typed when false.
inline void WriteExportSettings(const QString& Home, const QString& File, const QString& VideoCodec = QString(),
                                const QString& AudioCodec = QString(), const QString& Size = QStringLiteral("320 x 240"),
                                const QString& SourceFormat = QString(), bool AlignSize = true) {
  WriteProgramSettings(Home, [&] {
    const QString s = QStringLiteral("Export_AudioVideoFile");
    GlobalSettings_WriteString(s, QStringLiteral("FileName"), File);
    GlobalSettings_WriteString(s, QStringLiteral("VideoSize"), Size);
    GlobalSettings_WriteFloat(s, QStringLiteral("FPS"), 25.0);
    GlobalSettings_WriteBool(s, QStringLiteral("VideoAlignSize"), AlignSize);
    GlobalSettings_WriteBool(s, QStringLiteral("Audio_Included"), !AudioCodec.isEmpty());
    if (!VideoCodec.isEmpty()) GlobalSettings_WriteString(s, QStringLiteral("Video_Codec"), VideoCodec);
    if (!AudioCodec.isEmpty()) GlobalSettings_WriteString(s, QStringLiteral("Audio_Codec"), AudioCodec);
    if (!SourceFormat.isEmpty()) GlobalSettings_WriteString(s, QStringLiteral("VideoSourceSurfaceFormat"), SourceFormat);
  });
}

// Where the picture (its pure red or pure blue) lies within Area of Image.
inline QRect PictureBox(const QImage& Image, const QRect& Area) {
  QRect box;
  const QRect a = Area.intersected(Image.rect());
  for (int y = a.top(); y <= a.bottom(); ++y)
    for (int x = a.left(); x <= a.right(); ++x) {
      const QRgb c = Image.pixel(x, y);
      const bool red = qRed(c) > 150 && qGreen(c) < 100 && qBlue(c) < 100;
      const bool blue = qBlue(c) > 150 && qRed(c) < 100 && qGreen(c) < 100;
      if (red || blue) box |= QRect(x, y, 1, 1);
    }
  return box;
}

// The picture's place within Screen once two shots agree on a whole picture (red above blue); empty
// when it never settles. A box of a few stray pixels, as a picture still being drawn shows, is no
// picture yet.
inline QRect SettledPicture(const std::function<QImage()>& Shot, const QRect& Screen) {
  const auto whole = [](const QImage& Image, const QRect& Box) {
    if (Box.width() < 8 || Box.height() < 8) return false;
    const QRgb top = Image.pixel(Box.center().x(), Box.top() + Box.height() / 4);
    const QRgb bottom = Image.pixel(Box.center().x(), Box.top() + Box.height() * 3 / 4);
    return qRed(top) > 150 && qBlue(top) < 100 && qBlue(bottom) > 150 && qRed(bottom) < 100;
  };
  QRect last;
  for (int i = 0; i < 150; ++i) {
    const QImage shot = Shot();
    QRect now = PictureBox(shot, Screen);
    if (!whole(shot, now)) now = QRect();
    if (!now.isEmpty() && now == last) return now;
    last = now;
    QThread::msleep(200);
  }
  return QRect();
}

// The colours in the middle of the top and the bottom quarter of Box; a 4:2:0 or 4:2:2 file blurs
// the edge between the halves, the middles keep their colour.
struct TPictureColours {
  QRgb Top = 0, Bottom = 0;
};
inline TPictureColours ColoursIn(const QImage& Image, const QRect& Box) {
  const int x = Box.center().x();
  return {Image.pixel(x, Box.top() + Box.height() / 4), Image.pixel(x, Box.top() + Box.height() * 3 / 4)};
}

// What the Screen window showed of a turning show at the area's first frame (0 s) and its last
// (2 s).
struct TShownEnds {
  TPictureColours First, Last;
};

// The Screen window at 0 s, then at 2 s: Right in the main window steps the show a second on,
// twice. Each step is awaited (the picture turns at 1 s, then stays): a step within 50 ms of the
// last one is dropped.
inline void ReadShownEnds(TXvfbInput& X, const std::function<QImage()>& Shot, TShownEnds& Out) {
  constexpr unsigned long kRight = 0xff53;
  const QRect screen = X.MappedWindowRect(QStringLiteral("Screen"));
  ASSERT_FALSE(screen.isEmpty()) << "no Screen window";
  const QRect picture = SettledPicture(Shot, screen);
  ASSERT_FALSE(picture.isEmpty()) << "the picture is not on the Screen window";
  Out.First = ColoursIn(Shot(), picture);
  const auto settled = [&](TPictureColours& Now) {
    const TPictureColours before = Now;
    Now = ColoursIn(Shot(), picture);
    return Now.Top == before.Top && Now.Bottom == before.Bottom && qRed(Now.Top) + 100 < qRed(Out.First.Top);
  };
  for (int step = 0; step < 2; ++step) {
    ASSERT_TRUE(FocusGoesTo(X, QStringLiteral("Active: [")));
    X.Press(kRight);
    TPictureColours now{};
    bool turned = false;
    for (QDeadlineTimer d(30000); !(turned = settled(now)) && !d.hasExpired();) QThread::msleep(200);
    ASSERT_TRUE(turned) << "the Screen window's picture did not turn after Right";
    Out.Last = now;
  }
}

// The file's first and last frames have the colours the Screen window showed at their times.
inline void ExpectFramesAsShown(const exporttest::TReadBack& R, const TShownEnds& Shown) {
  const size_t size = size_t(R.VideoWidth) * R.VideoHeight * 3;
  ASSERT_GT(R.VideoWidth, 0);
  ASSERT_EQ(R.FirstRGB.size(), size);
  ASSERT_EQ(R.LastRGB.size(), size);
  const QImage first(R.FirstRGB.data(), R.VideoWidth, R.VideoHeight, R.VideoWidth * 3, QImage::Format_RGB888);
  const QImage last(R.LastRGB.data(), R.VideoWidth, R.VideoHeight, R.VideoWidth * 3, QImage::Format_RGB888);
  // The last frame's red half is black: the picture lies where the first frame shows it.
  const QRect box = PictureBox(first, first.rect());
  ASSERT_FALSE(box.isEmpty()) << "no picture in the file's first frame";
  const struct {
    const char* Where;
    QRgb InFile, Shown;
  } spots[] = {{"first frame, top", ColoursIn(first, box).Top, Shown.First.Top},
               {"first frame, bottom", ColoursIn(first, box).Bottom, Shown.First.Bottom},
               {"last frame, top", ColoursIn(last, box).Top, Shown.Last.Top},
               {"last frame, bottom", ColoursIn(last, box).Bottom, Shown.Last.Bottom}};
  for (const auto& s : spots) {
    EXPECT_NEAR(qRed(s.InFile), qRed(s.Shown), 24) << s.Where;
    EXPECT_NEAR(qGreen(s.InFile), qGreen(s.Shown), 24) << s.Where;
    EXPECT_NEAR(qBlue(s.InFile), qBlue(s.Shown), 24) << s.Where;
  }
}

// Where the widget Pick chooses lies in the dialog Make builds (a form of the program's own)
// laid out at Size, in form coordinates, in a settings folder of its own that is gone afterwards;
// Prepare shows the pages the program shows, Inspect reads the laid-out form.
template <class TForm>
QRect DialogWidgetRect(QSize Size, const std::function<std::unique_ptr<TForm>()>& Make, const std::function<QWidget*(TForm&)>& Pick,
                       const std::function<void(TForm&)>& Prepare = {}, const std::function<void(TForm&)>& Inspect = {}) {
  CloseGlobalSettings();
  SetGlobalSettingsFolder(lvtest::NewTempDir(QStringLiteral("exportdialog")) + QLatin1Char('/'), QStringLiteral("lumaVISO_test"));
  QRect at;
  {
    const std::unique_ptr<TForm> form = Make();
    // Shown first: a shown dialog keeps to this process's small screen, a size set afterwards is kept.
    form->show();
    if (Prepare) Prepare(*form);
    QCoreApplication::processEvents();
    form->resize(Size);
    QCoreApplication::processEvents();
    QWidget* w = Pick(*form);
    at = QRect(w->mapTo(form.get(), QPoint(0, 0)), w->size());
    if (Inspect) Inspect(*form);
    form->hide();
  }
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  CloseGlobalSettings();
  SetGlobalSettingsFolder(QString(), QString());
  return at;
}

}  // namespace apptest
