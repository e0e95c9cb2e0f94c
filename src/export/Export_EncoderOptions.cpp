#include "export/Export_EncoderOptions.h"

#include "core/Globale_Definitionen_Text.h"
#include "media_types/QMT_GStreamer_Owners.h"

#include <gst/gst.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <string_view>

namespace {

const QString kOk = QStringLiteral("OK");

GParamSpec* Find(GstElement* E, const char* Name) {
  GParamSpec* p = E ? g_object_class_find_property(G_OBJECT_GET_CLASS(E), Name) : nullptr;
  return p && (p->flags & G_PARAM_WRITABLE) ? p : nullptr;
}

// The enum value of Property named by the first of Nicks it has; -1 when none.
int EnumValue(GstElement* E, const char* Property, std::initializer_list<const char*> Nicks) {
  GParamSpec* p = Find(E, Property);
  if (!p || !G_IS_PARAM_SPEC_ENUM(p)) return -1;
  GEnumClass* k = G_PARAM_SPEC_ENUM(p)->enum_class;
  for (const char* nick : Nicks)
    if (const GEnumValue* v = g_enum_get_value_by_nick(k, nick)) return v->value;
  return -1;
}

int CurrentEnum(GstElement* E, const char* Property) {
  int v = -1;
  if (Find(E, Property)) g_object_get(E, Property, &v, nullptr);
  return v;
}

// A numeric property's bounds and value as doubles.
bool Range(GParamSpec* P, double& Min, double& Max) {
  if (G_IS_PARAM_SPEC_INT(P)) Min = G_PARAM_SPEC_INT(P)->minimum, Max = G_PARAM_SPEC_INT(P)->maximum;
  else if (G_IS_PARAM_SPEC_UINT(P)) Min = G_PARAM_SPEC_UINT(P)->minimum, Max = G_PARAM_SPEC_UINT(P)->maximum;
  else if (G_IS_PARAM_SPEC_FLOAT(P)) Min = G_PARAM_SPEC_FLOAT(P)->minimum, Max = G_PARAM_SPEC_FLOAT(P)->maximum;
  else if (G_IS_PARAM_SPEC_DOUBLE(P)) Min = G_PARAM_SPEC_DOUBLE(P)->minimum, Max = G_PARAM_SPEC_DOUBLE(P)->maximum;
  else return false;
  return true;
}

double Get(GstElement* E, const char* Name) {
  GParamSpec* p = Find(E, Name);
  if (!p) return 0;
  GValue v = G_VALUE_INIT;
  g_value_init(&v, p->value_type);
  g_object_get_property(G_OBJECT(E), Name, &v);
  double out = 0;
  if (G_VALUE_HOLDS_INT(&v)) out = g_value_get_int(&v);
  else if (G_VALUE_HOLDS_UINT(&v)) out = g_value_get_uint(&v);
  else if (G_VALUE_HOLDS_FLOAT(&v)) out = g_value_get_float(&v);
  else if (G_VALUE_HOLDS_DOUBLE(&v)) out = g_value_get_double(&v);
  g_value_unset(&v);
  return out;
}

// Sets a numeric property, clamped to its range (integers rounded).
void Set(GstElement* E, const char* Name, double Value) {
  GParamSpec* p = Find(E, Name);
  double lo = 0, hi = 0;
  if (!p || !Range(p, lo, hi)) return;
  Value = std::clamp(Value, lo, hi);
  GValue v = G_VALUE_INIT;
  g_value_init(&v, p->value_type);
  if (G_VALUE_HOLDS_INT(&v)) g_value_set_int(&v, int(std::lround(Value)));
  else if (G_VALUE_HOLDS_UINT(&v)) g_value_set_uint(&v, guint(std::llround(Value)));
  else if (G_VALUE_HOLDS_FLOAT(&v)) g_value_set_float(&v, float(Value));
  else g_value_set_double(&v, Value);
  g_object_set_property(G_OBJECT(E), Name, &v);
  g_value_unset(&v);
}

QString FactoryOf(GstElement* E) {
  GstElementFactory* f = E ? gst_element_get_factory(E) : nullptr;
  return f ? QString::fromUtf8(gst_plugin_feature_get_name(GST_PLUGIN_FEATURE(f))) : QString();
}

// libav's lossless and picture-format encoders carry the generic quantizer but ignore it.
bool LosslessLibav(const QString& Factory) {
  static const char* const kLossless[] = {"avenc_ffv1",    "avenc_huffyuv", "avenc_ffvhuff", "avenc_png",     "avenc_apng",
                                          "avenc_ljpeg",   "avenc_jpegls",  "avenc_utvideo", "avenc_magicyuv", "avenc_qtrle",
                                          "avenc_bmp",     "avenc_tiff",    "avenc_targa",   "avenc_sgi",     "avenc_pam",
                                          "avenc_ppm",     "avenc_pgm",     "avenc_pgmyuv",  "avenc_pbm",     "avenc_pcx",
                                          "avenc_sunrast", "avenc_qoi",     "avenc_r10k",    "avenc_avrp",    "avenc_avui",
                                          "avenc_zmbv",    "avenc_flashsv", "avenc_flashsv2", "avenc_dpx",    "avenc_exr"};
  return std::any_of(std::begin(kLossless), std::end(kLossless), [&](const char* f) { return Factory == QLatin1String(f); });
}

// How an encoder keeps its quality.
struct TScale {
  const char* Property = nullptr;  // nullptr: none
  bool LowerIsBetter = true;
  double Best = 0, Worst = 0;
  // The rate-control mode that applies the scale: an enum property and its value (-1: no mode).
  const char* Mode = nullptr;
  int ModeValue = -1;
  bool PinMinMax = false;          // libav: qmin and qmax held at the value, so the rate control keeps it
  const char* ZeroForMode = nullptr;  // a property that must be 0 for the scale to apply (a bit rate that caps it)
  QString NotApplied;              // why a percentage would change nothing
};

TScale Scale(const char* Property, bool LowerIsBetter, double Best, double Worst, const char* Mode = nullptr, int ModeValue = -1) {
  TScale s;
  s.Property = Property;
  s.LowerIsBetter = LowerIsBetter;
  s.Best = Best;
  s.Worst = Worst;
  s.Mode = Mode;
  s.ModeValue = ModeValue;
  return s;
}

TScale ScaleOf(GstElement* E) {
  TScale s;
  const QString factory = FactoryOf(E);
  double lo = 0, hi = 0;
  if (GParamSpec* p = Find(E, "quantizer"); p && G_IS_PARAM_SPEC_UINT(p) && EnumValue(E, "pass", {"qual"}) >= 0) {
    // x264: a constant rate factor on the quantizer's scale.
    Range(p, lo, hi);
    s = Scale("quantizer", true, lo, hi, "pass", EnumValue(E, "pass", {"qual"}));
    // Its bit rate would still cap the rate (a VBV buffer): the top of the scale would not show.
    s.ZeroForMode = "vbv-buf-capacity";
  } else if (GParamSpec* q = Find(E, "qp"); q && Find(E, "key-int-max")) {
    // x265: a constant quantizer from 0 up (-1 switches it off).
    Range(q, lo, hi);
    s = Scale("qp", true, std::max(lo, 0.0), hi);
  } else if (Find(E, "quantizer") && EnumValue(E, "pass", {"quant"}) >= 0) {
    // libav: MPEG's quantizer scale, 2 the finest the rate control normally takes, 31 the coarsest.
    s = Scale("quantizer", true, 2, 30, "pass", EnumValue(E, "pass", {"quant"}));
    s.PinMinMax = Find(E, "qmin") && Find(E, "qmax");
    if (LosslessLibav(factory)) s.NotApplied = QStringLiteral("its coding is lossless, the quality is fixed");
  } else if (Find(E, "cq-level") && EnumValue(E, "end-usage", {"q", "cq"}) >= 0) {
    // VP8, VP9, AV1: a quality level within the encoder's quantizer bounds.
    s = Scale("cq-level", true, 0, 63, "end-usage", EnumValue(E, "end-usage", {"q", "cq"}));
    if (Find(E, "min-quantizer") && Find(E, "max-quantizer")) s.Best = Get(E, "min-quantizer"), s.Worst = Get(E, "max-quantizer");
  } else if (GParamSpec* m = Find(E, "quantisation")) {
    // mpeg2enc: 1 best, 31 worst (0 its default, -1 constant bit rate).
    Range(m, lo, hi);
    s = Scale("quantisation", true, 1, hi);
  } else if (GParamSpec* h = Find(E, "quality")) {
    // jpegenc, theoraenc, webpenc: higher is better.
    Range(h, lo, hi);
    s = Scale("quality", false, hi, lo);
    if (Find(E, "bitrate") && factory == QLatin1String("theoraenc")) s.ZeroForMode = "bitrate";
  }
  return s;
}

double ScaleValue(const TScale& S, double Percent) { return S.Worst + (S.Best - S.Worst) * std::clamp(Percent, 0.0, 100.0) / 100.0; }

QString Refused(const QString& Why) { return QStringLiteral("not applied: ") + Why; }

}  // namespace

bool DSEncoderHasCompressionOptions(GstElement* Encoder) {
  if (!Encoder) return false;
  if (ScaleOf(Encoder).Property) return true;
  for (const char* p : {"key-int-max", "gop-size", "keyframe-max-dist", "max-gop-size", "keyframe-force"})
    if (Find(Encoder, p)) return true;
  return false;
}

TDSEncoderOptionResult DSSetVideoQuality(GstElement* Encoder, double Percent) {
  if (!Encoder) return {false, Refused(QStringLiteral("no video encoder"))};
  const TScale s = ScaleOf(Encoder);
  if (!s.Property) return {false, Refused(QStringLiteral("the encoder [") + FactoryOf(Encoder) + QStringLiteral("] has no quality scale"))};
  if (!s.NotApplied.isEmpty()) return {false, Refused(s.NotApplied)};
  const double v = ScaleValue(s, Percent);
  if (s.Mode) g_object_set(Encoder, s.Mode, s.ModeValue, nullptr);
  if (s.ZeroForMode) Set(Encoder, s.ZeroForMode, 0);
  Set(Encoder, s.Property, v);
  if (s.PinMinMax) {
    Set(Encoder, "qmin", v);
    Set(Encoder, "qmax", v);
  }
  return {true, kOk + QStringLiteral(" (%1 = %2)").arg(QLatin1String(s.Property)).arg(std::lround(v))};
}

TDSEncoderOptionResult DSSetKeyframeInterval(GstElement* Encoder, int Frames) {
  if (!Encoder) return {false, Refused(QStringLiteral("no video encoder"))};
  Frames = std::max(Frames, 0);
  const QString ok = Frames == 0 ? kOk + QStringLiteral(" (first frame only)") : kOk;
  // VP8, VP9, AV1: their own placement switched off for the first frame only.
  if (Find(Encoder, "keyframe-max-dist")) {
    const int disabled = EnumValue(Encoder, "keyframe-mode", {"disabled"});
    if (Frames == 0 && disabled < 0) return {false, Refused(QStringLiteral("the encoder always places key frames itself"))};
    if (Frames == 0) g_object_set(Encoder, "keyframe-mode", disabled, nullptr);
    else Set(Encoder, "keyframe-max-dist", Frames);
    return {true, ok};
  }
  // The largest distance where "first frame only" has no limit of its own; mpeg2enc and theora
  // stop at 250 and 32768 frames.
  for (const char* p : {"key-int-max", "gop-size", "max-gop-size", "keyframe-force"}) {
    GParamSpec* s = Find(Encoder, p);
    double lo = 0, hi = 0;
    if (!s || !Range(s, lo, hi)) continue;
    const bool unbounded = hi >= double(1 << 30);
    if ((Frames == 0 && !unbounded) || Frames > hi)
      return {false, Refused(QStringLiteral("the encoder sets a key frame at least every %1 frames").arg(qint64(hi)))};
    const double v = Frames == 0 ? hi : Frames;
    Set(Encoder, p, v);
    if (std::string_view(p) == "max-gop-size") Set(Encoder, "min-gop-size", v);  // a fixed group
    if (std::string_view(p) == "keyframe-force") Set(Encoder, "keyframe-freq", v);
    if (std::string_view(p) == "gop-size") Set(Encoder, "sc-threshold", 1e9);  // the rate asked for, no key frame at a cut
    if (std::string_view(p) == "key-int-max" && Frames == 0 && Find(Encoder, "option-string")) {
      // x264 and x265 start a new group at a cut of the picture.
      gchar* own = nullptr;
      g_object_get(Encoder, "option-string", &own, nullptr);
      QString options = QString::fromUtf8(own ? own : "");
      g_free(own);
      if (!options.isEmpty()) options += QLatin1Char(':');
      options += QStringLiteral("scenecut=0");
      g_object_set(Encoder, "option-string", options.toUtf8().constData(), nullptr);
    }
    return {true, ok};
  }
  return {false, Refused(QStringLiteral("the encoder [") + FactoryOf(Encoder) + QStringLiteral("] has no key-frame interval"))};
}

std::optional<double> DSDefaultVideoQuality(const QString& Factory) {
  const gstown::TElement e = gstown::MakeElement(Factory.toUtf8().constData());
  if (!e) return std::nullopt;
  const TScale s = ScaleOf(e.get());
  if (!s.Property) return std::nullopt;
  // Its default mode must be the one that applies the scale.
  if (!s.NotApplied.isEmpty() || (s.Mode && CurrentEnum(e.get(), s.Mode) != s.ModeValue) ||
      (s.ZeroForMode && Get(e.get(), s.ZeroForMode) != 0))
    return -1.0;
  const double v = Get(e.get(), s.Property);
  if (s.Best == s.Worst || (s.LowerIsBetter ? v < s.Best || v > s.Worst : v > s.Best || v < s.Worst)) return -1.0;
  return 100.0 * (v - s.Worst) / (s.Best - s.Worst);
}

std::optional<int> DSDefaultKeyframeInterval(const QString& Factory) {
  const gstown::TElement e = gstown::MakeElement(Factory.toUtf8().constData());
  if (!e) return std::nullopt;
  for (const char* p : {"keyframe-max-dist", "key-int-max", "gop-size", "max-gop-size", "keyframe-force"})
    if (Find(e.get(), p)) {
      const int v = int(Get(e.get(), p));
      return v > 0 ? v : -1;  // 0 or -1: the encoder's own choice
    }
  return std::nullopt;
}

QString DSQualityLine(double Percent, const TDSEncoderOptionResult& Result) {
  return QStringLiteral("Set video encoding quality to ") + FloatToStrFixed(float(Percent), true, 3, true) + QStringLiteral("%: ") +
         Result.Text;
}

QString DSKeyframeLine(int Frames, const TDSEncoderOptionResult& Result) {
  return QStringLiteral("Set keyframe rate to %1: ").arg(Frames) + Result.Text;
}
