#pragma once
// Level meters of the track headers: TFrame_AudioSamplePeakDataViewer shows up to 21 channel bars
// that fall at a steady speed, a held maximum per channel and an all-time maximum;
// TFrame_MultiAudioSamplePeakDataViewer groups four of them, one per wave player A to D. The
// viewers fetch nothing: the main window's update step pushes the samples in.
//
// GUI thread only.

#include "audio/WavePeakData.h"

class TWaveMixer;

#include <QColor>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>

class QLabel;

class TFrame_AudioSamplePeakDataViewer : public QWidget {
  Q_OBJECT
 public:
  explicit TFrame_AudioSamplePeakDataViewer(QWidget* AOwner = nullptr, const QString& Caption = QStringLiteral("A"));

  // One sample (a value per channel) belonging to play position ActualPosition.
  void Ausschlag(const TSample64& PeakSample, int32_t nChannels, int64_t ActualPosition);
  void Ausschlag_Null();
  // All maxima and values to 0, the scale back to 1.0 (a double click does it).
  void Reset();
  // The colour of the area a value lies in.
  QColor ColorFor(double X) const;

  int32_t Indolence() const { return FIndolence; }
  void SetIndolence(int32_t Value);
  double Bereich() const { return FBereich; }
  int32_t Channels() const { return FChannels; }
  double PeakSample(int32_t Channel) const { return FPeakSample.F[Channel]; }
  double PeakSampleMax(int32_t Channel) const { return FPeakSampleMax.F[Channel]; }
  double PeakSampleMaxAlltime(int32_t Channel) const { return FPeakSampleMaxAlltime.F[Channel]; }
  // The program clock in milliseconds (tests drive it).
  std::function<int64_t()> Clock;
  // Position to the hint's short time text (the transport's form when installed).
  std::function<QString(int64_t)> PositionToTimeStr;

  bool FHorizontal = true;
  QColor FColorMaxArea = QColor(Qt::red);
  QColor FColorLowArea = QColor(0x00, 0x80, 0x80);
  QColor FColorHighArea = QColor(Qt::yellow);
  QColor FColorNormalArea = QColor(0x00, 0x80, 0x80);
  int32_t FMaxValueLebensdauer = 1000;
  double FMaxArea = 1.0;
  double FHighArea = 0.95;
  double FLowArea = 0.05;
  // Marked by UpdateViewerVisibility until the group lays out again.
  bool VisibilityChanged = false;

 protected:
  void paintEvent(QPaintEvent* Event) override;
  void mouseDoubleClickEvent(QMouseEvent* Event) override;

 private:
  int32_t PixelOf(double X, int32_t W);
  void RebuildHint();

  QLabel* Label_Info = nullptr;
  int32_t FIndolence = 1000;
  double FBereich = 1.0;
  int32_t FChannels = 0;
  TSample64 FPeakSample, FPeakSampleAlt, FPeakSampleMax, FPeakSampleMaxAlltime;
  int64_t FAlteZeit = 0;
  std::array<int64_t, 21> FAlterMax{};
  std::array<int64_t, 21> FPositionMaxAlltime{};
  std::array<QColor, 21> FColorMaxAlltime, FColorMax;
};

class TFrame_MultiAudioSamplePeakDataViewer : public QWidget {
  Q_OBJECT
 public:
  explicit TFrame_MultiAudioSamplePeakDataViewer(QWidget* AOwner = nullptr);
  // Viewer 0..3; nullptr for another index.
  TFrame_AudioSamplePeakDataViewer* GetViewer(int32_t Index) const;
  void UpdateViewerVisibility(int32_t Index, bool IsVisible);
  // Visible exactly while a viewer is; lays out again after a viewer's visibility changed.
  void UpdateVisibility();
  // The visible viewers share the width.
  void FrameResize();
  // One update from the mixer: viewer n shows while SetOf(n) is in use, and moves only while the
  // transport plays (silent otherwise). Locator: the timeline's play position.
  void Feed(TWaveMixer* Mixer, bool Playing, const std::function<TWavePeakDataSet*(int32_t)>& SetOf, int64_t Locator);

 protected:
  void resizeEvent(QResizeEvent* Event) override;

 private:
  std::array<TFrame_AudioSamplePeakDataViewer*, 4> FViewers{};
};
