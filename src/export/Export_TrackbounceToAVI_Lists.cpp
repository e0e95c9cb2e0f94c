/*
 * Reads the GStreamer element registry into plain descriptions and sorts the encoders, muxers and
 * file writers among them into the lists an export dialog offers. Describe copies names, caps
 * texts and flags out of each factory. BuildDSExportLists then picks by class, by words in the
 * friendly name and by caps, and lets an encoder in after a short trial pipeline has shown that it
 * works. Trial results are kept for the life of the process. DSListForMuxer later narrows a
 * finished list to what one muxer accepts, using the descriptions stored with the lists, so the
 * lists must be built before it is called.
 */
#include "export/Export_TrackbounceToAVI_Lists.h"

#include "core/Globale_Definitionen_Log.h"
#include "core/Globale_Definitionen_Text.h"
#include "media_types/QMT_GStreamer_Owners.h"

#include <QHash>
#include <QTemporaryDir>
#include <QSet>

#include <algorithm>
#include <initializer_list>
#include <mutex>
#include <span>

namespace {

// Guards g_Source, which one thread may replace while another asks for the factories.
std::mutex g_SourceLock;
std::function<std::vector<TDSFactoryInfo>()> g_Source;

// The comparison is case-sensitive and the word lists are lower case, so callers pass text that
// has already been through toLower().
bool ContainsAny(const QString& N, std::initializer_list<const char*> Words) {
  return std::any_of(Words.begin(), Words.end(), [&](const char* w) { return N.contains(QLatin1String(w)); });
}

// Flags are set here and not cleared, so an encoder with several src templates or caps structures
// ends up with the union of what they offer.
void ReadSrcCaps(GstCaps* Caps, TDSFactoryInfo& F) {
  if (!Caps) return;
  for (guint i = 0; i < gst_caps_get_size(Caps); ++i) {
    const GstStructure* s = gst_caps_get_structure(Caps, i);
    const QLatin1String name(gst_structure_get_name(s));
    gboolean system = FALSE;
    // A missing systemstream field makes the getter fail and leaves the structure counted as an
    // elementary stream.
    if (gst_structure_get_boolean(s, "systemstream", &system) && system) F.OffersMPEGSystem = true;
    if (name == QLatin1String("audio/x-raw")) {
      // Integer samples: PCM, or its extensible form above 2 channels or 16 bits.
      const gchar* format = gst_structure_get_string(s, "format");
      // A list of formats is not a string, so the getter returns null and the structure counts as
      // offering integer samples. A single "S16LE" counts too, while a single "F32LE" does not.
      if (!format || format[0] != 'F') F.OffersPCM = F.OffersPCMExtensible = true;
    } else if (name == QLatin1String("audio/mpeg")) {
      // The defaults stand for fields that are absent or not a plain integer. Version 1 with layer
      // 3 is MP3, version 1 with layer 2 is MPEG audio, and version 4 is AAC whatever the layer.
      int version = 1, layer = 0;
      gst_structure_get_int(s, "mpegversion", &version);
      if (gst_structure_get_int(s, "layer", &layer) && layer == 3 && version == 1) F.OffersMP3 = true;
      else if (version == 1) F.OffersMPEGAudio = true;
      else F.OffersAAC = true;
      // Version 1 without a layer field may be any layer, so it counts as MP3 in addition to the
      // MPEG audio flag set just above. A layer given as a range or list does have the field and
      // stays MPEG audio alone.
      if (!gst_structure_has_field(s, "layer") && version == 1) F.OffersMP3 = true;
    } else if (name == QLatin1String("video/mpeg")) {
      // Version 0 means not stated and still counts as MPEG video. Version 4 is kept out, and a
      // system stream already has its own flag from the top of the loop.
      int version = 0;
      gst_structure_get_int(s, "mpegversion", &version);
      if (!system && version != 4) F.OffersMPEGVideo = true;
    } else if (name == QLatin1String("video/mpegts")) {
      F.OffersMPEGSystem = true;
    }
  }
}

// The "; " between templates is the separator of the caps syntax itself, so the joined text can be
// parsed back as one caps with all structures, as MuxerTakes does.
void AppendCaps(GstCaps* Caps, QString& Into) {
  if (!Caps) return;
  const gstown::TText text(gstown::Adopt, gst_caps_to_string(Caps));
  if (!Into.isEmpty()) Into += QLatin1String("; ");
  Into += QString::fromUtf8(text.get());
}

// Whether the encoder takes raw samples of the kind ("audio" or "video") and its output can go
// into a muxer of those sink caps (their structures of that kind). Unread caps decide nothing.
bool MuxerTakes(const QString& MuxerSinkCaps, const TDSFactoryInfo& Encoder, bool Video) {
  if (MuxerSinkCaps.isEmpty() || Encoder.SrcCaps.isEmpty()) return true;
  // The temporary UTF-8 buffer lives until the end of the full expression, long enough for the
  // parser to read it. Text that does not parse gives an empty owner, which the test below turns
  // into a refusal.
  auto parse = [](const QString& T) { return gstown::TCaps(gstown::Adopt, gst_caps_from_string(T.toUtf8().constData())); };
  const gstown::TCaps muxer = parse(MuxerSinkCaps);
  const gstown::TCaps src = parse(Encoder.SrcCaps);
  const gstown::TCaps in = Encoder.SinkCaps.isEmpty() ? gstown::TCaps() : parse(Encoder.SinkCaps);
  const gstown::TCaps raw(gstown::Adopt, gst_caps_new_empty_simple(Video ? "video/x-raw" : "audio/x-raw"));
  bool meet = false;
  // Encoder sink caps that were read must accept raw media of the wanted kind. This keeps out an
  // element whose output would fit but whose input is something already compressed.
  if (muxer && src && (Encoder.SinkCaps.isEmpty() || (in && gst_caps_can_intersect(in.get(), raw.get())))) {
    // The muxer's structures are tried one at a time because its caps text mixes audio and video
    // pads. Intersecting the whole text would let an audio encoder pass on behalf of a video
    // stream, or the other way round.
    for (guint i = 0; i < gst_caps_get_size(muxer.get()) && !meet; ++i) {
      const QLatin1String name(gst_structure_get_name(gst_caps_get_structure(muxer.get(), i)));
      const bool kind = Video ? name.startsWith(QLatin1String("video/")) || name.startsWith(QLatin1String("image/"))
                              : name.startsWith(QLatin1String("audio/"));
      if (!kind) continue;
      // A caps holding just this structure limits the intersection to the kind being asked about.
      const gstown::TCaps one(gstown::Adopt, gst_caps_copy_nth(muxer.get(), i));
      meet = gst_caps_can_intersect(one.get(), src.get());
    }
  }
  return meet;
}

// Everything is copied into the result, so it stays valid after the registry's feature list is
// released. Flags and caps texts gather over all pad templates.
TDSFactoryInfo Describe(GstElementFactory* Factory) {
  TDSFactoryInfo f;
  f.Name = QString::fromUtf8(gst_plugin_feature_get_name(GST_PLUGIN_FEATURE(Factory)));
  f.LongName = QString::fromUtf8(gst_element_factory_get_metadata(Factory, GST_ELEMENT_METADATA_LONGNAME));
  f.Klass = QString::fromUtf8(gst_element_factory_get_metadata(Factory, GST_ELEMENT_METADATA_KLASS));
  // The words match those the second passes of BuildDSExportLists look for. A factory outside the
  // encoder classes can be listed by its name alone and then needs its caps texts for MuxerTakes.
  const bool named = ContainsAny(f.LongName.toLower(), {" encoder", " codec", " compress"});
  for (const GList* l = gst_element_factory_get_static_pad_templates(Factory); l; l = l->next) {
    auto* t = static_cast<GstStaticPadTemplate*>(l->data);
    ++f.PadTemplates;
    if (t->direction == GST_PAD_SINK && t->presence == GST_PAD_ALWAYS) ++f.AlwaysSinkPads;
    // Only encoders and muxers are judged by their caps (and what the lists take by its name);
    // other caps would be read for nothing.
    const bool coder = f.Klass.contains(QLatin1String("Encoder")) || f.Klass.contains(QLatin1String("Muxer"));
    if (!coder && !named) continue;
    const gstown::TCaps caps(gstown::Adopt, gst_static_caps_get(&t->static_caps));
    if (t->direction == GST_PAD_SRC) {
      // The Offers flags are read for the encoder and muxer classes alone. A factory taken by its
      // name gets its caps texts but no flags.
      if (coder) ReadSrcCaps(caps.get(), f);
      AppendCaps(caps.get(), f.SrcCaps);
    } else if (t->direction == GST_PAD_SINK) {
      AppendCaps(caps.get(), f.SinkCaps);
    }
  }
  if (f.Klass.contains(QLatin1String("Sink/File"))) {
    // A registry entry may stand for a plugin that is not loaded yet, and the element type exists
    // only after loading. That is why this is done for file sinks and not for every factory.
    if (const gstown::TPluginFeature loaded{gstown::Adopt, gst_plugin_feature_load(GST_PLUGIN_FEATURE(Factory))}) {
      const GType type = gst_element_factory_get_element_type(GST_ELEMENT_FACTORY(loaded.get()));
      if (type != G_TYPE_INVALID) {
        // Properties belong to the class, so a class reference is enough and no element has to be
        // made. The GParamSpec is read before that reference is given back.
        auto* klass = static_cast<GObjectClass*>(g_type_class_ref(type));
        GParamSpec* p = g_object_class_find_property(klass, "location");
        f.WritableLocation = p && (p->flags & G_PARAM_WRITABLE) && p->value_type == G_TYPE_STRING;
        g_type_class_unref(klass);
      }
    }
  }
  return f;
}

// One encoder can land in several lists, because each container takes a different set of formats.
// The trial comes first: an encoder that fails it goes into none of them.
void ClassifyAudio(const TDSFactoryInfo& F, const QString& Text, TDSExportLists& L) {
  if (!DSExportEncoderWorks(F, false)) return;
  const QString n = F.LongName.toLower();
  // This encoder is recognised by its friendly name and goes into all three lists without a look
  // at its caps flags.
  if (n.contains(QLatin1String("lame audio encoder"))) {
    for (TDSFilterList* l : {&L.DSAudioMPG, &L.DSAudioWAV, &L.DSAudioMP3}) l->Add(Text, F.Name);
    return;
  }
  if (ContainsAny(n, {"mpeg", "h.264", "h264", "aac"}) || F.OffersMPEGAudio || F.OffersMP3 || F.OffersAAC)
    L.DSAudioMPG.Add(Text, F.Name);
  if (F.OffersPCM || F.OffersPCMExtensible) L.DSAudioWAV.Add(Text, F.Name);
  // MP3 data may also sit inside a WAV file, so the encoder goes into both lists. If the PCM test
  // has already added the same text, Add drops the second one.
  if (F.OffersMP3) {
    L.DSAudioMP3.Add(Text, F.Name);
    L.DSAudioWAV.Add(Text, F.Name);
  }
}

void ClassifyVideo(const TDSFactoryInfo& F, const QString& Text, TDSExportLists& L) {
  const QString n = F.LongName.toLower();
  // A name that says MPEG or H.264 decides alone, and the return also covers a failed trial, so
  // the caps test below does not run the question again.
  if (ContainsAny(n, {"mpeg", "h.264", "h264"})) {
    if (DSExportEncoderWorks(F, true)) L.DSVideoMPG.Add(Text, F.Name);
    return;
  }
  // The flags are tested before the trial, so an encoder of another format costs no pipeline here.
  if ((F.OffersMPEGVideo || F.OffersMPEGSystem) && DSExportEncoderWorks(F, true))
    L.DSVideoMPG.Add(Text, F.Name);
}

bool InFileSinks(const TDSExportLists& L, const QString& LowerName) {
  for (const TDSFilterList::TItem& i : L.FileSinks.Items())
    if (i.Text.compare(LowerName, Qt::CaseInsensitive) == 0) return true;
  return false;
}

}  // namespace

void TDSFilterList::Add(const QString& Text, const QString& Factory) {
  // FItems is kept ordered by text without regard to case, which makes the binary search valid. Of
  // two texts that differ in case alone, the first one added stays, with its factory.
  auto at = std::lower_bound(FItems.begin(), FItems.end(), Text,
                             [](const TItem& I, const QString& T) { return I.Text.compare(T, Qt::CaseInsensitive) < 0; });
  if (at != FItems.end() && at->Text.compare(Text, Qt::CaseInsensitive) == 0) return;
  FItems.insert(at, TItem{Text, Factory});
}

bool TDSFilterList::ContainsText(const QString& Text) const {
  return std::any_of(FItems.begin(), FItems.end(),
                     [&](const TItem& I) { return I.Text.compare(Text, Qt::CaseInsensitive) == 0; });
}

QStringList TDSFilterList::Texts() const {
  QStringList out;
  for (const TItem& i : FItems) out << i.Text;
  return out;
}

// An index outside the list gives the same empty name as a none item, so a combo box index of -1
// needs no check by the caller.
QString TDSFilterList::FactoryAt(int Index) const {
  return Index >= 0 && Index < int(FItems.size()) ? FItems[size_t(Index)].Factory : QString();
}

std::vector<TDSFactoryInfo> DSExportRegistryFactories() {
  // The registry can be walked only after GStreamer has been initialised.
  EnsureGStreamer();
  std::vector<TDSFactoryInfo> out;
  const gstown::TFeatureList list(gstown::Adopt, gst_registry_get_feature_list(gst_registry_get(), GST_TYPE_ELEMENT_FACTORY));
  // The feature pointers belong to the list and go when it is released at the end of the function.
  // Describe has copied what is needed by then.
  for (GList* l = list.get(); l; l = l->next) out.push_back(Describe(GST_ELEMENT_FACTORY(l->data)));
  return out;
}

void SetDSExportFactorySource(std::function<std::vector<TDSFactoryInfo>()> Source) {
  std::lock_guard lock(g_SourceLock);
  g_Source = std::move(Source);
}

std::vector<TDSFactoryInfo> DSExportFactories() {
  // The source is copied under the lock and called after it is released. A source that takes long,
  // or that itself calls SetDSExportFactorySource, then cannot block on the non-recursive mutex.
  std::function<std::vector<TDSFactoryInfo>()> source;
  {
    std::lock_guard lock(g_SourceLock);
    source = g_Source;
  }
  return source ? source() : DSExportRegistryFactories();
}

bool DSExportFactoryUsable(const TDSFactoryInfo& F) {
  // A stated value of 0 or 1 is final. With -1 an element is made and dropped again at once.
  if (F.Makeable >= 0) return F.Makeable == 1;
  return static_cast<bool>(gstown::MakeElement(F.Name.toUtf8().constData()));
}

namespace {

// One trial per encoder (and muxer) and process: the lists are built again for each dialog.
template <typename F>
bool Once(const QString& Key, F&& Trial) {
  // These statics exist once per template instance, and each lambda type makes its own instance.
  // The encoder trials and the read-back trials therefore keep separate tables.
  static std::mutex triedLock;
  static QHash<QString, bool> tried;
  {
    std::lock_guard l(triedLock);
    if (const auto it = tried.constFind(Key); it != tried.constEnd()) return *it;
  }
  // The trial runs without the lock, since it may take seconds. Two threads asking for the same
  // key at once may both run it, and the later insert simply replaces the earlier result.
  const bool works = Trial();
  std::lock_guard l(triedLock);
  tried.insert(Key, works);
  return works;
}

// The raw format the trial feeds the encoder: a size and rate it says it takes, nearest 320x240 at
// 25 fps (an encoder of fixed sizes, DV or H.263, is judged at one of them); for sound 48 kHz stereo
// where it takes that.
struct TTrialFormat {
  // These values are the targets TrialFormat aims at and also what remains when the encoder states
  // no limits.
  int Width = 320, Height = 240, RateN = 25, RateD = 1, ParN = 1, ParD = 1, Rate = 48000, Channels = 2;
  QString Caps(bool Video) const {
    if (!Video) return QStringLiteral("audio/x-raw,rate=%1,channels=%2").arg(Rate).arg(Channels);
    return QStringLiteral("video/x-raw,width=%1,height=%2,framerate=%3/%4,pixel-aspect-ratio=%5/%6")
        .arg(Width)
        .arg(Height)
        .arg(RateN)
        .arg(std::max(RateD, 1))
        .arg(ParN)
        .arg(std::max(ParD, 1));
  }
};

// Takes the first raw structure the encoder's sink pad offers and pins each field to the value
// nearest the default. An encoder without a pad called "sink", or without raw input, is tried with
// the defaults.
TTrialFormat TrialFormat(GstElement* Encoder, bool Video) {
  TTrialFormat t;
  const gstown::TPad pad{gstown::Adopt, gst_element_get_static_pad(Encoder, "sink")};
  if (!pad) return t;
  const gstown::TCaps offered(gstown::Adopt, gst_pad_query_caps(pad.get(), nullptr));
  const gstown::TCaps raw(gstown::Adopt, gst_caps_from_string(Video ? "video/x-raw" : "audio/x-raw"));
  const gstown::TCaps both(gstown::Adopt, offered && raw ? gst_caps_intersect(offered.get(), raw.get()) : nullptr);
  if (!both || gst_caps_is_empty(both.get())) return t;
  // Fixating changes the structure, so it is done on a private copy and not inside the caps.
  const gstown::TStructure one(gstown::Adopt, gst_structure_copy(gst_caps_get_structure(both.get(), 0)));
  GstStructure* s = one.get();
  // With a target of 320, a width list of 176, 352 and 704 is pinned to 352. A field that is
  // absent, or that is no integer after this, leaves Value as it was.
  const auto nearInt = [s](const char* Field, int& Value) {
    if (gst_structure_has_field(s, Field)) gst_structure_fixate_field_nearest_int(s, Field, Value);
    gst_structure_get_int(s, Field, &Value);
  };
  const auto nearFraction = [s](const char* Field, int& N, int& D) {
    if (gst_structure_has_field(s, Field)) gst_structure_fixate_field_nearest_fraction(s, Field, N, D);
    gst_structure_get_fraction(s, Field, &N, &D);
  };
  if (Video) {
    nearInt("width", t.Width);
    nearInt("height", t.Height);
    nearFraction("framerate", t.RateN, t.RateD);
    nearFraction("pixel-aspect-ratio", t.ParN, t.ParD);
  } else {
    nearInt("rate", t.Rate);
    nearInt("channels", t.Channels);
  }
  return t;
}

// Runs the pipeline to its end; Why: what stopped it. Sink: the element whose last sample says
// whether anything came through (may be empty).
bool RunToEnd(const QString& Description, const char* Sink, QString& Why, int TimeOutS = 20, bool* Ended = nullptr) {
  // The parser can return a partly built pipeline together with an error, so a pipeline counts
  // only when no error came with it.
  GError* parseError = nullptr;
  gstown::TElement pipe(gstown::Sink, gst_parse_launch(Description.toUtf8().constData(), &parseError));
  const gstown::TError parsed(gstown::Adopt, parseError);
  if (!pipe || parsed) {
    Why = parsed ? QString::fromUtf8(parsed.get()->message) : QStringLiteral("not made");
    return false;
  }
  bool works = false;
  // This text stays when the state change fails at once. Each later stage replaces it with a more
  // exact reason.
  Why = QStringLiteral("not linked");
  if (gst_element_set_state(pipe.get(), GST_STATE_PLAYING) != GST_STATE_CHANGE_FAILURE) {
    const gstown::TBus bus(gstown::Adopt, gst_element_get_bus(pipe.get()));
    // A few frames take well under a second; the margin is for a busy machine.
    const gstown::TMessage m(gstown::Adopt, gst_bus_timed_pop_filtered(bus.get(), TimeOutS * GST_SECOND,
                                                                       GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR)));
    // A null message means the time ran out. Then works is false and Ended is set to false.
    works = m && GST_MESSAGE_TYPE(m.get()) == GST_MESSAGE_EOS;
    // Written only once the pipeline has started. After a parse or state failure the caller's own
    // starting value remains.
    if (Ended) *Ended = bool(m);
    Why = QStringLiteral("no end within %1 s").arg(TimeOutS);
    if (m && GST_MESSAGE_TYPE(m.get()) == GST_MESSAGE_ERROR) {
      GError* e = nullptr;
      gst_message_parse_error(m.get(), &e, nullptr);
      const gstown::TError error(gstown::Adopt, e);
      Why = error ? QString::fromUtf8(error.get()->message) : QStringLiteral("error");
    }
    // End of stream alone is not proof, because a reader can reach it without passing on one
    // sample. The sample has to be asked for before the pipeline goes to NULL, since a sink gives
    // it up on the way down.
    if (works && Sink) {
      const gstown::TElement sink(gstown::Adopt, gst_bin_get_by_name(GST_BIN(pipe.get()), Sink));
      gstown::TSample last;
      if (sink) g_object_get(sink.get(), "last-sample", last.out(), nullptr);
      works = static_cast<bool>(last);
      if (!works) Why = QStringLiteral("nothing decoded");
    }
  }
  // An element must be in the NULL state before its last reference goes. It also closes the trial
  // file, so the following read-back run sees it complete.
  gst_element_set_state(pipe.get(), GST_STATE_NULL);
  return works;
}

// A few frames (blocks) through the encoder, into Muxer and a file read back when Muxer is given.
bool EncodesAndReadsBack(const TDSFactoryInfo& F, bool Video, const QString& Muxer) {
  const gstown::TElement enc = gstown::MakeElement(F.Name.toUtf8().constData());
  if (!enc) return false;
  for (const char* f : {"videotestsrc", "audiotestsrc", "videoconvert", "audioconvert", "fakesink", "filesink", "filesrc", "decodebin"})
    if (!gstown::HasFactory(f)) return true;  // without the trial's elements the encoder is taken as it is
  const QString caps = TrialFormat(enc.get(), Video).Caps(Video);
  // The test picture is generated in the trial size first, and videoconvert then finds a pixel
  // format the encoder accepts. Sound is converted and resampled before the caps, so the test
  // source need not offer that rate and channel count itself.
  const QString head = Video ? QStringLiteral("videotestsrc num-buffers=3 ! ") + caps + QStringLiteral(" ! videoconvert ! ")
                             : QStringLiteral("audiotestsrc num-buffers=3 ! audioconvert ! audioresample ! ") + caps +
                                   QStringLiteral(" ! ");
  QString why;
  bool works = false;
  // Without a muxer the end of the stream is all that is asked, as the encoder's output goes
  // nowhere.
  if (Muxer.isEmpty()) {
    works = RunToEnd(head + F.Name + QStringLiteral(" ! fakesink"), nullptr, why);
  } else {
    // The directory and the trial file in it are removed when dir leaves scope, after both runs
    // have closed the file.
    const QTemporaryDir dir;
    if (!dir.isValid()) return true;  // nowhere to write the trial: nothing is decided
    const QString file = dir.filePath(QStringLiteral("trial"));
    // The path goes into a textual pipeline description, so it is quoted for blanks and its own
    // quotes are escaped.
    const QString quoted = QLatin1Char('"') + QString(file).replace(QLatin1Char('"'), QStringLiteral("\\\"")) + QLatin1Char('"');
    // libav's DVD and VOB muxers never end a file of a few frames: a time-out there decides
    // nothing, and the entry stays.
    bool ended = true;
    // The limit is 5 seconds here instead of the usual 20, because some muxers are known to run
    // into it.
    works = RunToEnd(head + F.Name + QStringLiteral(" ! ") + Muxer + QStringLiteral(" ! filesink location=") + quoted, nullptr, why,
                     5, &ended);
    if (!ended) return true;
    if (works) {
      // decodebin chooses the demuxer and decoder by itself, and the raw caps behind it make sure
      // the stream of the wanted kind was really decoded.
      works = RunToEnd(QStringLiteral("filesrc location=") + quoted + QStringLiteral(" ! decodebin ! ") +
                           (Video ? QStringLiteral("video/x-raw") : QStringLiteral("audio/x-raw")) +
                           QStringLiteral(" ! fakesink name=read"),
                       "read", why);
      if (!works) why = QStringLiteral("no reader here opens its file from ") + Muxer + QStringLiteral(": ") + why;
    }
  }
  if (!works) LogEntry(QStringLiteral("Export: encoder [%1] writes no readable file here (%2): not offered").arg(F.Name, why));
  return works;
}

}  // namespace

bool DSExportEncoderWorks(const TDSFactoryInfo& F, bool Video) {
  // A stated Encodes outranks a stated Makeable, and both outrank a trial. The tests in
  // DSExportEntryReadsBack have the same order.
  if (F.Encodes >= 0) return F.Encodes == 1;
  // A fixture's factory that says whether it is made is taken at its word.
  if (F.Makeable >= 0) return F.Makeable == 1;
  // The suffix keeps a video and an audio verdict on the same factory apart.
  return Once(F.Name + (Video ? QStringLiteral("|v") : QStringLiteral("|a")), [&] { return EncodesAndReadsBack(F, Video, {}); });
}

bool DSExportEntryReadsBack(const TDSFactoryInfo& F, const QString& Muxer, bool Video) {
  if (F.Encodes >= 0) return F.Encodes == 1;
  if (F.Makeable >= 0) return F.Makeable == 1;
  // Without a muxer there is no file to read back, so the plain encoder trial answers.
  if (Muxer.isEmpty()) return DSExportEncoderWorks(F, Video);
  return Once(F.Name + QLatin1Char('|') + Muxer, [&] { return EncodesAndReadsBack(F, Video, Muxer); });
}

// Each case that cannot be judged (no name, no element, no sink pad, no caps) returns an empty
// text, so this check does not stop a run on missing knowledge.
QString DSExportEncoderRefusesSize(const QString& Factory, int32_t Width, int32_t Height) {
  if (Factory.isEmpty()) return {};
  const gstown::TElement enc = gstown::MakeElement(Factory.toUtf8().constData());
  if (!enc) return {};
  const gstown::TPad pad{gstown::Adopt, gst_element_get_static_pad(enc.get(), "sink")};
  if (!pad) return {};
  const gstown::TCaps offered(gstown::Adopt, gst_pad_query_caps(pad.get(), nullptr));
  // Only width and height are given. Frame rate and pixel format stay open and cannot cause a
  // refusal here.
  const gstown::TCaps want(gstown::Adopt, gst_caps_new_simple("video/x-raw", "width", G_TYPE_INT, int(Width), "height", G_TYPE_INT,
                                                             int(Height), nullptr));
  if (!offered || !want || gst_caps_can_intersect(offered.get(), want.get())) return {};
  // The size named in the message is the one nearest 320x240, as for the trials, and does not
  // depend on the size asked for.
  const TTrialFormat takes = TrialFormat(enc.get(), true);
  return QStringLiteral("The video encoder [%1] takes no frames of %2x%3 (it takes %4x%5): choose its video size")
      .arg(Factory)
      .arg(Width)
      .arg(Height)
      .arg(takes.Width)
      .arg(takes.Height);
}

// Refills the lists from scratch except WMAudio and WMVideo, which ListWMCodecFormats fills. The
// order of the passes matters: file sinks come before the encoders, and for each kind the class
// pass comes before the name pass.
void BuildDSExportLists(const std::vector<TDSFactoryInfo>& Factories, TDSExportLists& L,
                        const std::function<bool(const QString&)>& Usable) {
  auto usable = [&](const TDSFactoryInfo& F) { return !F.LongName.isEmpty() && (!Usable || Usable(F.LongName)); };
  for (TDSFilterList* l : {&L.FileSinks, &L.Muxers, &L.DSAudio, &L.DSAudioMP3, &L.DSAudioWAV, &L.DSAudioMPG, &L.DSVideo,
                           &L.DSVideoMPG})
    l->Clear();
  L.FileSinks.Add(kDSNoneItem, QString());
  L.Muxers.Add(kDSNoneItem, QString());
  // The leading blank and dash sort these items ahead of names that begin with a letter or digit,
  // which is what puts the none entry at index 0.
  for (TDSFilterList* l : {&L.DSAudio, &L.DSVideo, &L.DSVideoMPG}) l->Add(kDSNoneUncompressed, QString());
  for (TDSFilterList* l : {&L.DSAudioMPG, &L.DSAudioWAV}) l->Add(kDSNoneUnchanged, QString());
  // The copy is made before any pointer is taken. The pointers in sorted refer to elements of
  // L.FactoryInfos, so that vector must not change until the function returns.
  L.FactoryInfos = Factories;
  QString aviSinkCaps;
  for (const TDSFactoryInfo& f : L.FactoryInfos)
    if (f.Name == QLatin1String("avimux")) aviSinkCaps = f.SinkCaps;
  // An AVI (2.0) entry: the AVI muxer takes its output, it encodes here and its file reads back.
  const auto inAvi = [&](const TDSFactoryInfo& F, bool Video) {
    // The caps test stands first, since it can spare both trial pipelines. If no avimux was
    // described, the caps test passes and the read-back is skipped, leaving the encoder trial to
    // decide.
    return MuxerTakes(aviSinkCaps, F, Video) && DSExportEncoderWorks(F, Video) &&
           (aviSinkCaps.isEmpty() || DSExportEntryReadsBack(F, QStringLiteral("avimux"), Video));
  };
  std::vector<const TDSFactoryInfo*> sorted;
  for (const TDSFactoryInfo& f : L.FactoryInfos)
    if (usable(f)) sorted.push_back(&f);
  // Factories with the same friendly name keep their source order. As Add keeps the first of equal
  // texts, the earlier factory is the one listed.
  std::stable_sort(sorted.begin(), sorted.end(), [](const TDSFactoryInfo* A, const TDSFactoryInfo* B) {
    return A->LongName.compare(B->LongName, Qt::CaseInsensitive) < 0;
  });

  for (const TDSFactoryInfo* f : sorted)
    if (f->Klass.contains(QLatin1String("Sink/File")) && f->WritableLocation) L.FileSinks.Add(f->LongName, f->Name);
  for (const TDSFactoryInfo* f : sorted) {
    const QString n = f->LongName.toLower();
    // The leading blank asks for a separate word: "AVI Muxer" matches through " mux", a name
    // written as one word such as "avimux" does not.
    if (n.contains(QLatin1String(" multiplexer")) || n.contains(QLatin1String(" mux"))) L.Muxers.Add(f->LongName, f->Name);
  }

  // Found in a first pass, listed or not: the second pass by name leaves them.
  QSet<QString> firstPass;
  // Audio: the compressor category first, then the general one by name.
  for (const TDSFactoryInfo* f : sorted) {
    if (!f->Klass.contains(QLatin1String("Codec/Encoder/Audio"))) continue;
    if (f->LongName.toLower().contains(QLatin1String("decoder"))) continue;
    // The leading blank marks entries found by class and sorts them ahead of the "DS: " entries
    // found by name.
    const QString text = QLatin1Char(' ') + f->LongName;
    if (inAvi(*f, false)) L.DSAudio.Add(text, f->Name);
    ClassifyAudio(*f, text, L);
    // Noted even when the trials have refused the encoder, otherwise the name pass would try it
    // again under another text.
    firstPass.insert(f->Name);
  }
  for (const TDSFactoryInfo* f : sorted) {
    const QString n = f->LongName.toLower();
    // A video encoder's name need not say so; its class does.
    if (f->Klass.contains(QLatin1String("Encoder/Video"))) continue;
    // The text comparison catches a different factory with the same friendly name as one already
    // listed, which a check of factory names would miss.
    if (firstPass.contains(f->Name) || L.DSAudio.ContainsText(QLatin1Char(' ') + f->LongName) || InFileSinks(L, n)) continue;
    if (!ContainsAny(n, {" encoder", " codec", " compress"})) continue;
    // These words sort out video encoders and elements that are no encoders at all but have
    // "codec" or a similar word in their name.
    if (ContainsAny(n, {"video", "renderer", "multiplexer", "muxer", "reader", "splitter", "source", "sink", "mpg", "mpeg",
                        "avc", "h.26", "vbi codec"}))
      continue;
    const QString text = QStringLiteral("DS: ") + f->LongName;
    if (inAvi(*f, false)) L.DSAudio.Add(text, f->Name);
    ClassifyAudio(*f, text, L);
  }

  // The same two passes for video, now with the class name Codec/Encoder/Video and a different set
  // of excluded words.
  for (const TDSFactoryInfo* f : sorted) {
    if (!f->Klass.contains(QLatin1String("Codec/Encoder/Video"))) continue;
    const QString n = f->LongName.toLower();
    if (n.contains(QLatin1String("decoder")) || n.contains(QLatin1String("ffdshow video codec"))) continue;
    const QString text = QLatin1Char(' ') + f->LongName;
    // As for MPG: an encoder that takes no frame here would stop the run at its start.
    if (inAvi(*f, true)) L.DSVideo.Add(text, f->Name);
    ClassifyVideo(*f, text, L);
    firstPass.insert(f->Name);
  }
  for (const TDSFactoryInfo* f : sorted) {
    const QString n = f->LongName.toLower();
    if (f->Klass.contains(QLatin1String("Encoder/Audio"))) continue;
    if (firstPass.contains(f->Name) || L.DSVideo.ContainsText(QLatin1Char(' ') + f->LongName) || InFileSinks(L, n)) continue;
    if (!ContainsAny(n, {" encoder", " codec", " compress"})) continue;
    // "decompress" has to be named here because " compress" and " codec" would otherwise let a
    // decompressor such as "X Codec Decompressor" through.
    if (ContainsAny(n, {"audio", "renderer", "decompress", "multiplexer", "muxer", "reader", "splitter", "source", "sink",
                        "ffdshow video codec", "aac", "ac3", "vbi codec"}))
      continue;
    const QString text = QStringLiteral("DS: ") + f->LongName;
    if (inAvi(*f, true)) L.DSVideo.Add(text, f->Name);
    ClassifyVideo(*f, text, L);
  }
}

TDSFilterList DSListForMuxer(const TDSExportLists& Lists, const TDSFilterList& List, const QString& Muxer, bool Video) {
  const auto info = [&](const QString& Name) -> const TDSFactoryInfo* {
    for (const TDSFactoryInfo& f : Lists.FactoryInfos)
      if (f.Name == Name) return &f;
    return nullptr;
  };
  const TDSFactoryInfo* muxer = Muxer.isEmpty() ? nullptr : info(Muxer);
  // An unknown muxer, or one without caps text, gives nothing to judge by, so the list comes back
  // unchanged.
  if (!muxer || muxer->SinkCaps.isEmpty()) return List;
  TDSFilterList out;
  for (const TDSFilterList::TItem& i : List.Items()) {
    const TDSFactoryInfo* encoder = i.Factory.isEmpty() ? nullptr : info(i.Factory);
    // Items without a factory, and items whose factory is not among the stored descriptions, are
    // kept. For the others the caps are compared first, and the trial file is written only when
    // they meet.
    if (!encoder || (MuxerTakes(muxer->SinkCaps, *encoder, Video) && DSExportEntryReadsBack(*encoder, Muxer, Video)))
      out.Add(i.Text, i.Factory);
  }
  return out;
}

int DSFirstUseMPGEntry(const TDSFilterList& List, bool Video) {
  static constexpr const char* kVideo[] = {"mpeg2enc"};
  static constexpr const char* kAudio[] = {"twolamemp2enc", "avenc_mp2"};
  // The preferred factories form the outer loop, so twolamemp2enc wins over avenc_mp2 wherever the
  // two stand in the list. The spans are needed because the two arrays differ in length.
  for (const char* f : Video ? std::span<const char* const>(kVideo) : std::span<const char* const>(kAudio))
    for (int i = 0; i < List.Count(); ++i)
      if (List.FactoryAt(i) == QLatin1String(f)) return i;
  for (int i = 0; i < List.Count(); ++i)
    if (!List.FactoryAt(i).isEmpty()) return i;
  return 0;
}

namespace {
// Whether a sink template of the factory takes raw audio of that many channels.
bool TakesChannels(GstElementFactory* F, int32_t Channels) {
  for (const GList* l = gst_element_factory_get_static_pad_templates(F); l; l = l->next) {
    auto* t = static_cast<GstStaticPadTemplate*>(l->data);
    if (t->direction != GST_PAD_SINK) continue;
    const gstown::TCaps caps(gstown::Adopt, gst_static_caps_get(&t->static_caps));
    // The wanted caps name the channel count and nothing else, so sample format and rate cannot
    // cause a mismatch. A template that allows 1 to 2 channels meets a request for 2 and not one
    // for 6.
    const gstown::TCaps want(gstown::Adopt, gst_caps_new_simple("audio/x-raw", "channels", G_TYPE_INT, int(Channels), nullptr));
    if (caps && gst_caps_can_intersect(caps.get(), want.get())) return true;
  }
  return false;
}

// The value is read from a fresh element, so it is the encoder's own default. The result is 0 when
// no element can be made, there is no such property, or its type is none of the three handled.
int64_t DefaultBitrate(GstElementFactory* F) {
  const gstown::TElement e(gstown::Sink, gst_element_factory_create(F, nullptr));
  if (!e) return 0;
  int64_t out = 0;
  if (GParamSpec* p = g_object_class_find_property(G_OBJECT_GET_CLASS(e.get()), "bitrate")) {
    GValue v = G_VALUE_INIT;
    // The GValue takes the property's own type, so no conversion happens on reading and the type
    // tests below see the real one.
    g_value_init(&v, p->value_type);
    g_object_get_property(G_OBJECT(e.get()), "bitrate", &v);
    if (G_VALUE_HOLDS_INT(&v)) out = g_value_get_int(&v);
    else if (G_VALUE_HOLDS_LONG(&v)) out = g_value_get_long(&v);
    else if (G_VALUE_HOLDS_UINT(&v)) out = g_value_get_uint(&v);
    g_value_unset(&v);
  }
  return out;
}
}  // namespace

void ListWMCodecFormats(bool Video, int32_t Channels, int32_t Rate, TDSFilterList& List) {
  List.Clear();
  // A single blank sorts ahead of the encoder texts and has no factory name.
  List.Add(QStringLiteral(" "), QString());
  EnsureGStreamer();
  static constexpr const char* kVideo[] = {"avenc_wmv1", "avenc_wmv2"};
  static constexpr const char* kAudio[] = {"avenc_wmav1", "avenc_wmav2"};
  // The conditional yields an array only while both arrays have the same length. With different
  // lengths they would decay to pointers and this loop would not compile.
  for (const char* name : Video ? kVideo : kAudio) {
    const gstown::TElementFactory f(gstown::Adopt, gst_element_factory_find(name));
    // An encoder that is not installed is left out without a message, so the list may hold just
    // the blank item.
    if (!f) continue;
    QString text = QString::fromUtf8(gst_element_factory_get_metadata(f.get(), GST_ELEMENT_METADATA_LONGNAME));
    if (!Video) {
      if (!TakesChannels(f.get(), Channels)) continue;
      text += QStringLiteral(" @ ") + IntToStrThousandsPadded(Rate, 5) + QStringLiteral("Hz (%1)").arg(Channels);
      // A bitrate of 0 means it is unknown, and the text then ends after the channel count.
      if (const int64_t bitrate = DefaultBitrate(f.get()); bitrate > 0)
        text += QStringLiteral(", ") + IntToStrThousandsPadded(bitrate, 5) + QStringLiteral("bps");
    }
    List.Add(text, QLatin1String(name));
  }
}
