#pragma once
// Value meters: TQMTSingleValueInformator keeps one sample per pixel of its width and draws
// the history with its maxima; TQMTMultiValueInformator is a panel of such meters with its
// own lock. Samples may come from any thread; painting is on the GUI thread.

#include <QRect>
#include <QString>
#include <QWidget>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

class TQMTSingleValueInformator : public QWidget {
  Q_OBJECT
 public:
  explicit TQMTSingleValueInformator(QWidget* AOwner = nullptr);

  // Adds a sample; a value above the maximum raises it and sets the maximum text
  // "Max: " value suffix.
  void SetValue(double Value);
  // Second and third value of the current sample; the second raises its own maximum.
  void SetValue2(double Value);
  void SetValue3(double Value);
  void SetMaxValue(double Value);  // at least 1
  void SetMaxValue2(double Value);
  void SetValueStr(const QString& Text);
  void SetCaption(const QString& Text);
  QString MaxText() const;
  QString ValueStr() const;
  QString Caption() const;
  double MaxValue() const;
  double MaxValue2() const;
  // Samples kept, newest last (one per pixel of width).
  int SampleCount() const;

  // Where the two labels go at the meter's size: the caption with the value at the left, the
  // maximum at the right; each elided to its own place, the maximum on a second line when the
  // meter is tall enough, else dropped when no room is left beside the caption.
  struct TLabelPlaces {
    QRect Caption, Max;
    QString CaptionText, MaxText;
  };
  TLabelPlaces LabelPlaces() const;

  QString FValueSuffix;
  double FMaxValue = 1;
  QString FValueStr;

 protected:
  void paintEvent(QPaintEvent* Event) override;
  void resizeEvent(QResizeEvent* Event) override;

 private:
  void RequestRepaint();
  std::atomic<int> FWidth{1};
  struct TSample {
    double V1 = 0, V2 = 0, V3 = 0;
  };
  mutable std::mutex FLock;
  std::vector<TSample> FSamples;
  double FMaxValue2 = 1;
  QString FMaxText;
  QString FCaption;
};

class TQMTMultiValueInformator : public QWidget {
  Q_OBJECT
 public:
  explicit TQMTMultiValueInformator(QWidget* AOwner = nullptr);

  void Lock() { FLock.lock(); }
  void Unlock() { FLock.unlock(); }
  // Lock for a scope, unlocked on every way out.
  [[nodiscard]] std::unique_lock<std::recursive_mutex> LockScope() { return std::unique_lock(FLock); }
  int GetNumValues() const;
  // GUI thread: creates or frees meters to have N of them.
  void SetNumValues(int N);
  // nullptr outside 0..GetNumValues()-1.
  TQMTSingleValueInformator* GetValueInformator(int Index) const;
  void SetNeedsRedraw(bool Value);
  bool FNeedsRedraw = false;
  int Tag = 0;

 private:
  mutable std::recursive_mutex FLock;
  std::vector<TQMTSingleValueInformator*> FMeters;
};
