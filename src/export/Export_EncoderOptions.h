#pragma once
// The older export's "Quality (%)" and "Keyframe interval" on a video encoder. Each encoder family
// keeps its quality on a scale of its own (a quantizer where lower is better, a quality where
// higher is), and many apply it only in one rate-control mode: a percentage reaches the scale the
// right way round (100 the best the encoder gives) with that mode switched on. An encoder without
// a scale, or one whose mode ignores it, is reported so instead of being told "OK".

#include <QString>

#include <optional>

typedef struct _GstElement GstElement;

struct TDSEncoderOptionResult {
  bool Applied = false;
  QString Text;  // for the information list: "OK (...)" or why not
};

// Whether the encoder offers a quality scale or a key-frame interval (the options panel shows).
bool DSEncoderHasCompressionOptions(GstElement* Encoder);

// Percent 0..100 (clamped); the caller leaves a negative value alone, which keeps the encoder's
// own mode and settings.
TDSEncoderOptionResult DSSetVideoQuality(GstElement* Encoder, double Percent);
// A key frame every Frames frames; 0: the first frame only. Negative values are left alone.
TDSEncoderOptionResult DSSetKeyframeInterval(GstElement* Encoder, int Frames);

// What a fresh element of the factory does by default, for the "D" buttons: its quality in
// percent where its default mode applies its scale, else -1; its key-frame interval, -1 where it
// places key frames by itself. Empty when the factory makes no element or has no such option.
std::optional<double> DSDefaultVideoQuality(const QString& Factory);
std::optional<int> DSDefaultKeyframeInterval(const QString& Factory);

// The list lines: "Set video encoding quality to 75.0%: ...", "Set keyframe rate to 10: ...".
QString DSQualityLine(double Percent, const TDSEncoderOptionResult& Result);
QString DSKeyframeLine(int Frames, const TDSEncoderOptionResult& Result);
