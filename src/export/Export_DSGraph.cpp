/*
 * Builds a GStreamer pipeline that writes an exported project to a file, runs it and ends it.
 * Build makes or reuses the output, the source and the encoders, links them stream by stream and
 * logs each result; Start then sets the pipeline playing. The end comes through Finish, or through
 * EndStreams and repeated PollFinish calls, with AbandonFinish when time runs out. Bus messages
 * arrive on streaming threads, so the source they reach is guarded by FSourceLock, while the
 * errors for the caller collect in FBusErrors until ReadBus takes them. Elements stay in members
 * between builds, and a change of factory or settings replaces them.
 */
#include "export/Export_DSGraph.h"

#include "core/Globale_Definitionen_Log.h"
#include "render/foundation/QMT_DXErrors.h"

#include "export/Export_EncoderRebase.h"

#include <QUrl>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

using gstown::TElement;
using gstown::TPad;

namespace {

const QString kBreak = QStringLiteral("\r\n-> break, please retry with different settings...");

// The unsigned cast keeps a negative result at eight digits: E_FAIL gives 80004005, S_FALSE gives
// 00000001.
QString Hex8(HRESULT hr) { return QStringLiteral("%1").arg(uint32_t(hr), 8, 16, QLatin1Char('0')).toUpper(); }

// Tells whether an element can be given a file name. Build uses it to find a muxer that writes its
// own file, and to decide whether a file sink gets the name.
bool HasWritableLocation(GstElement* E) {
  GParamSpec* p = g_object_class_find_property(G_OBJECT_GET_CLASS(E), "location");
  return p && (p->flags & G_PARAM_WRITABLE) && p->value_type == G_TYPE_STRING;
}

// Empty for a null element and for one without a factory, so a comparison with a factory name
// simply fails and callers need no null check of their own.
QString FactoryOf(GstElement* E) {
  GstElementFactory* f = E ? gst_element_get_factory(E) : nullptr;
  return f ? QString::fromUtf8(GST_OBJECT_NAME(f)) : QString();
}

// The first structure alone decides. Null, empty and ANY caps have no structure to read and give
// an empty string, for which ConvertersFor finds no row.
QString MediaOf(GstCaps* caps) {
  QString media;
  if (caps && gst_caps_get_size(caps) > 0) media = QString::fromUtf8(gst_structure_get_name(gst_caps_get_structure(caps, 0)));
  return media;
}

// Whether Out already feeds Target, directly or through converters.
bool FeedsDownstream(GstPad* Out, GstElement* Target, int Depth = 0) {
  // Bounds the recursion: depths 0 to 6 look at seven elements at most.
  if (Depth > 6) return false;
  const TPad peer(gstown::Adopt, gst_pad_get_peer(Out));
  if (!peer) return false;
  TElement e(gstown::Adopt, gst_pad_get_parent_element(peer.get()));
  if (!e && GST_IS_PROXY_PAD(peer.get())) {  // a ghost pad's inner side
    if (const TPad ghost{gstown::Adopt, GST_PAD(gst_proxy_pad_get_internal(GST_PROXY_PAD(peer.get())))})
      e = TElement(gstown::Adopt, gst_pad_get_parent_element(ghost.get()));
  }
  if (!e) return false;
  if (e.get() == Target) return true;
  // The walk goes on through elements with exactly one source pad, as converters and encoders
  // have. An element that branches, or a sink without a source pad, ends it with false.
  return e.get()->numsrcpads == 1 && FeedsDownstream(GST_PAD(e.get()->srcpads->data), Target, Depth + 1);
}

// A link only where the two sides' caps meet: a ghost pad links to anything and fails later.
bool LinkMatching(GstPad* Out, GstCaps* Offered, GstPad* In) {
  // Offered stays the caller's and gets an extra reference, while the query result is already ours
  // and is adopted; both are then released the same way.
  const gstown::TCaps a = Offered ? gstown::TCaps(gstown::AddRef, Offered)
                                  : gstown::TCaps(gstown::Adopt, gst_pad_query_caps(Out, nullptr));
  const gstown::TCaps b(gstown::Adopt, gst_pad_query_caps(In, nullptr));
  const bool meet = a && b && gst_caps_can_intersect(a.get(), b.get());
  return meet && gst_pad_link(Out, In) == GST_PAD_LINK_OK;
}

// What goes between a stream and an element that does not take it as it is, by the stream's
// media; DropConvertersAfter knows them by these names.
struct TConverterRow {
  const char* Media;
  std::vector<const char*> Factories;
};
// The one table behind ConvertersFor and IsConverter: a factory added here is put into a chain and
// also recognised when the chain is taken out. Each needs one static sink and one static source
// pad, because the chain is linked and walked through these.
const std::vector<TConverterRow>& ConverterRows() {
  static const std::vector<TConverterRow> rows{
      {"video/x-raw", {"videoconvert"}},
      {"audio/x-raw", {"audioconvert", "audioresample"}},
      {"video/mpeg", {"mpegvideoparse"}},
      {"audio/mpeg", {"mpegaudioparse"}},
  };
  return rows;
}

// The order of the factories is the order in the chain, so raw audio passes audioconvert and then
// audioresample. Unknown media gives an empty list, which the caller turns into a failed
// connection.
std::vector<const char*> ConvertersFor(const QString& Media) {
  for (const TConverterRow& r : ConverterRows())
    if (Media == QLatin1String(r.Media)) return r.Factories;
  return {};
}

bool IsConverter(const QString& Factory) {
  for (const TConverterRow& r : ConverterRows())
    for (const char* f : r.Factories)
      if (Factory == QLatin1String(f)) return true;
  return false;
}

// A muxer's request pad that did not link goes back; ghost pads have no template.
void ReleaseIfRequested(GstElement* Target, GstPad* In) {
  GstPadTemplate* t = GST_PAD_PAD_TEMPLATE(In);
  if (t && GST_PAD_TEMPLATE_PRESENCE(t) == GST_PAD_REQUEST) gst_element_release_request_pad(Target, In);
}

// Build leaves the video out for the other techniques even when IncludeVideo is set.
bool IsVideoTechnique(TDSExportTechnique T) {
  return T == TDSExportTechnique::AVI20 || T == TDSExportTechnique::MPG || T == TDSExportTechnique::WMV;
}

// What the operator set on the element's page, before the export sets its own properties.
void ApplyPageSettings(GstElement* E, const TElementSettings& Settings, const QString& Role) {
  // The last argument is a label such as "Export muxer avimux", made of the role and the factory.
  // Empty settings leave the element at its defaults.
  if (E && !Settings.empty()) ApplyElementSettings(E, Settings, QStringLiteral("Export ") + Role + QLatin1Char(' ') + FactoryOf(E));
}

// Percent-encoding leaves none of the separators ; : & = in a name or value, so "a=b;c" becomes
// "a%3Db%3Bc" and can be split again. The result is plain ASCII, which makes the Latin-1
// conversions lossless.
QString Encoded(const QString& Text) { return QString::fromLatin1(QUrl::toPercentEncoding(Text)); }
QString Decoded(const QString& Text) { return QUrl::fromPercentEncoding(Text.toLatin1()); }

}  // namespace

// Writes one line of the form factory:name=value&name=value;factory:name=value, with each part
// encoded on its own. Elements without a name or without settings are left out, so they do not
// come back when the text is read.
QString DSElementSettingsText(const TDSElementSettings& Settings) {
  QStringList elements;
  for (const auto& [factory, values] : Settings) {
    if (factory.isEmpty() || values.empty()) continue;
    QStringList pairs;
    for (const auto& [name, value] : values) pairs << Encoded(name) + QLatin1Char('=') + Encoded(value);
    elements << Encoded(factory) + QLatin1Char(':') + pairs.join(QLatin1Char('&'));
  }
  return elements.join(QLatin1Char(';'));
}

// The reverse of DSElementSettingsText. The text is split first and decoded afterwards, because
// decoding can bring separators back into names and values. A broken piece is logged and skipped,
// and the rest still loads.
TDSElementSettings DSElementSettingsFromText(const QString& Text) {
  TDSElementSettings out;
  for (const QString& element : Text.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
    // A colon at position 0 counts like a missing one: there is no factory name in front of it.
    const qsizetype colon = element.indexOf(QLatin1Char(':'));
    const QString factory = colon > 0 ? Decoded(element.left(colon)) : QString();
    if (factory.isEmpty()) {
      LogEntry(QStringLiteral("Export element settings: \"") + element + QStringLiteral("\" names no element, skipped"));
      continue;
    }
    TElementSettings values;
    for (const QString& pair : element.mid(colon + 1).split(QLatin1Char('&'), Qt::SkipEmptyParts)) {
      const qsizetype eq = pair.indexOf(QLatin1Char('='));
      // A pair needs a name, but its value may be empty: "name=" is kept with an empty text, "=5"
      // and "name" are skipped.
      if (eq <= 0) {
        LogEntry(QStringLiteral("Export element settings of ") + factory + QStringLiteral(": \"") + pair +
                 QStringLiteral("\" is no setting, skipped"));
        continue;
      }
      values[Decoded(pair.left(eq))] = Decoded(pair.mid(eq + 1));
    }
    // A factory with no valid setting gets no entry. When a factory appears twice, the later block
    // replaces the earlier one as a whole; the two are not merged.
    if (!values.empty()) out[factory] = std::move(values);
  }
  return out;
}

// Each non-negative result counts as OK, so S_FALSE for an element that was already in the graph
// reads "OK (00000001)".
QString DSExportResultText(HRESULT hr) {
  if (hr >= 0) return QStringLiteral("OK (") + Hex8(hr) + QLatin1Char(')');
  const QString text = DXResultText(hr);
  if (text.isEmpty()) return QStringLiteral("ERROR (") + Hex8(hr) + QStringLiteral(" unknown/no description)");
  return QStringLiteral("ERROR (") + Hex8(hr) + QLatin1Char(' ') + text + QLatin1Char(')');
}

// GStreamer has to be initialised before the first element is made. The pipeline comes with a
// floating reference, which FPipeline sinks and then owns. The bus handler gets this object as a
// raw pointer, so the destructor has to take it off again.
TQMT_DS_ExportGraph::TQMT_DS_ExportGraph() {
  EnsureGStreamer();
  FPipeline = TElement(gstown::Sink, gst_pipeline_new("ORV export graph"));
  ResetBus();
  // A refusing element must not leave the run waiting a minute for a sample that never comes.
  const gstown::TBus bus(gstown::Adopt, gst_element_get_bus(FPipeline.get()));
  gst_bus_set_sync_handler(bus.get(), &TQMT_DS_ExportGraph::OnBusSync, this, nullptr);
}

// Starts with an empty error list and a new drain, so that errors of an earlier run are not
// reported for the next one. The handler captures this object and fills FBusErrors while ReadBus
// or PollFinish works on the bus.
void TQMT_DS_ExportGraph::ResetBus() {
  FBusErrors.clear();
  FBus = gstown::TBusDrain([](const QString& Line) { LogEntry(QStringLiteral("Export graph: ") + Line); });
  FBus.SetErrorHandler([this](GstMessage*, const QString& Source, const QString& Text) {
    FBusErrors << Source + QStringLiteral(": ") + Text;
  });
}

GstBusSyncReply TQMT_DS_ExportGraph::OnBusSync(GstBus*, GstMessage* Message, gpointer Self) {
  // On the posting element's streaming thread: the line is only queued for the log file's
  // thread; the message stays for ReadBus and Finish.
  auto* self = static_cast<TQMT_DS_ExportGraph*>(Self);
  const GstMessageType type = GST_MESSAGE_TYPE(Message);
  if (type == GST_MESSAGE_ERROR) {
    // PrepareSource sets FSource under the same lock on another thread. Without it this thread
    // could read the pointer while it is being assigned.
    std::scoped_lock l(self->FSourceLock);
    if (self->FSource) self->FSource->FailPins(E_FAIL);
  }
  // Every element reports its own state changes; those of the pipeline are enough for the log,
  // which would otherwise get a line for each element at each step.
  if (type == GST_MESSAGE_STATE_CHANGED && GST_MESSAGE_SRC(Message) == GST_OBJECT(self->FPipeline.get())) {
    GstState from = GST_STATE_VOID_PENDING, to = GST_STATE_VOID_PENDING;
    gst_message_parse_state_changed(Message, &from, &to, nullptr);
    self->FLogFile.Add(QStringLiteral("State: %1 -> %2")
                           .arg(QLatin1String(gst_element_state_get_name(from)), QLatin1String(gst_element_state_get_name(to))));
  } else if (type == GST_MESSAGE_ERROR || type == GST_MESSAGE_WARNING) {
    gstown::TError error;
    gstown::TText debug;
    if (type == GST_MESSAGE_ERROR) gst_message_parse_error(Message, error.out(), debug.out());
    else gst_message_parse_warning(Message, error.out(), debug.out());
    self->FLogFile.Add(QStringLiteral("%1 [%2]: %3 (%4)")
                           .arg(type == GST_MESSAGE_ERROR ? QStringLiteral("Error") : QStringLiteral("Warning"),
                                gstown::MessageSourceName(Message),
                                QString::fromUtf8(error ? error.get()->message : ""),
                                QString::fromUtf8(debug ? debug.get() : "")));
  }
  // PASS leaves the message in the bus queue. Dropping it here would hide errors from ReadBus and
  // the end of stream from PollFinish.
  return GST_BUS_PASS;
}

void TQMT_DS_ExportGraph::SetLogFile(const QString& FileName) { FLogFile.SetFileName(FileName); }

// Stop ends the streaming threads before the elements go. The handler is removed last, while the
// object still exists, so that messages posted during the clearing still find a valid pointer.
TQMT_DS_ExportGraph::~TQMT_DS_ExportGraph() {
  Stop();
  CompleteClearGraph();
  const gstown::TBus bus(gstown::Adopt, gst_element_get_bus(FPipeline.get()));
  gst_bus_set_sync_handler(bus.get(), nullptr, nullptr, nullptr);
}

// Without a callback the text is dropped; results still reach the caller through the HRESULT.
void TQMT_DS_ExportGraph::Log(const QString& Text) {
  if (AddToInformations) AddToInformations(Text);
}

// Can be called again for an element that is already there: S_FALSE then passes SUCCEEDED like
// S_OK, which lets Build and RenderStream add the same encoder one after the other. An element
// that sits in another bin gives E_UNEXPECTED.
HRESULT TQMT_DS_ExportGraph::AddFilterToExportGraph(GstElement* Element, const QString& Name) {
  if (!Element) return E_POINTER;
  if (const gstown::TGstObject<GstObject> parent{gstown::Adopt, gst_object_get_parent(GST_OBJECT(Element))})
    return parent.get() == GST_OBJECT(FPipeline.get()) ? S_FALSE : E_UNEXPECTED;
  // The name has to be set before the add, as GStreamer refuses to rename an object that has a
  // parent. An element therefore keeps the name of its first add. Names are unique in a bin, so a
  // second element of the same name fails with E_FAIL.
  gst_object_set_name(GST_OBJECT(Element), Name.toUtf8().constData());
  return gst_bin_add(GST_BIN(FPipeline.get()), Element) ? S_OK : E_FAIL;
}

// Takes the element out and empties the member, which tells later code to make a new one. The NULL
// state comes first, because an element must not be freed while it is still active. An empty
// member, or an element outside the pipeline, just loses its reference.
void TQMT_DS_ExportGraph::RemoveElement(TElement& E) {
  if (E && GST_OBJECT_PARENT(E.get()) == GST_OBJECT(FPipeline.get())) {
    gst_element_set_state(E.get(), GST_STATE_NULL);
    gst_bin_remove(GST_BIN(FPipeline.get()), E.get());
  }
  E = {};
}

// Empties the pipeline but keeps FSource and both encoders in their members, from where the next
// build adds them again. The members for the output and the stream configurations are cleared,
// since those elements are made anew.
void TQMT_DS_ExportGraph::CompleteClearGraph() {
  gst_element_set_state(FPipeline.get(), GST_STATE_NULL);
  for (;;) {
    GstBin* bin = GST_BIN(FPipeline.get());
    if (!bin->children) break;
    // Each removal changes the child list, so the loop takes the first child again every time
    // instead of walking the list.
    gst_bin_remove(bin, GST_ELEMENT(bin->children->data));
  }
  FMultiplexer = {};
  FDestFileBaseFilter = {};
  FVideoConfig = {};
  FAudioConfig = {};
  FWaveDest.reset();
  FMuxerToDestConnected = false;
  FMuxerWritesFile = false;
}

// Gives "name=factory" for each child of the pipeline, without looking into bins. Sorting makes
// the result independent of the order in which the elements were added.
QStringList TQMT_DS_ExportGraph::ElementList() const {
  QStringList out;
  for (GList* l = GST_BIN(FPipeline.get())->children; l; l = l->next) {
    GstElement* e = GST_ELEMENT(l->data);
    out << QString::fromUtf8(GST_OBJECT_NAME(e)) + QLatin1Char('=') +
               (GST_IS_BIN(e) && !gst_element_get_factory(e) ? QStringLiteral("bin") : FactoryOf(e));
  }
  out.sort();
  return out;
}

// Links Out to Target in up to three steps: an existing path is kept, otherwise a direct link is
// tried, and then a chain of converters. On failure the chain is taken out again, but an old link
// of Out to another target has already been cut.
HRESULT TQMT_DS_ExportGraph::ConnectOutputPinToFilter(GstPad* Out, GstElement* Target) {
  if (!Out || !Target) return VFW_E_CANNOT_CONNECT_EXPORT;
  // A repeated build finds the reused elements still linked. If Out leads to this target nothing
  // changes; if it leads elsewhere, the old way has to go first, because a pad has one peer.
  if (gst_pad_is_linked(Out)) {
    if (FeedsDownstream(Out, Target)) return S_OK;
    DropConvertersAfter(Out);
  }
  // The source's pins answer ANY to a query; their caps say what they will push.
  gstown::TCaps offered;
  if (FSource && Out == FSource->VideoPin().Pad()) offered = FSource->VideoPin().OfferedCaps();
  if (FSource && Out == FSource->AudioPin().Pad()) offered = FSource->AudioPin().OfferedCaps();
  if (!offered) offered = gstown::TCaps(gstown::Adopt, gst_pad_query_caps(Out, nullptr));
  const QString media = MediaOf(offered.get());
  // The program stream muxers take parsed elementary streams only.
  const QString targetFactory = FactoryOf(Target);
  const bool parse = (targetFactory == QLatin1String("mpegpsmux") || targetFactory.startsWith(QLatin1String("avmux_"))) &&
                     (media == QLatin1String("video/mpeg") || media == QLatin1String("audio/mpeg"));
  if (!parse) {
    if (const TPad in{gstown::Adopt, gst_element_get_compatible_pad(Target, Out, nullptr)}) {
      const bool ok = LinkMatching(Out, offered.get(), in.get());
      // The search for a compatible pad may have requested a new one from a muxer. Left there
      // unlinked, it would make the muxer wait for a stream that does not come.
      if (!ok) ReleaseIfRequested(Target, in.get());
      if (ok) return S_OK;
    }
  }
  // The intelligent connection: converters (or a parser) in between.
  const std::vector<const char*> names = ConvertersFor(media);
  if (names.empty()) return VFW_E_CANNOT_CONNECT_EXPORT;
  // All converters are made before the first goes into the pipeline, so a missing plugin leaves
  // nothing behind to take out.
  std::vector<TElement> chain;
  for (const char* n : names) {
    TElement e = gstown::MakeElement(n);
    if (!e) return VFW_E_CANNOT_CONNECT_EXPORT;
    chain.push_back(std::move(e));
  }
  bool ok = true;
  for (auto& e : chain) ok = ok && gst_bin_add(GST_BIN(FPipeline.get()), e.get());
  for (size_t i = 1; ok && i < chain.size(); ++i) ok = gst_element_link(chain[i - 1].get(), chain[i].get());
  // From here a failure travels as a null pad: each later step is skipped, and the one clean-up at
  // the end covers every case.
  const TPad first(gstown::Adopt, ok ? gst_element_get_static_pad(chain.front().get(), "sink") : nullptr);
  ok = first && gst_pad_link(Out, first.get()) == GST_PAD_LINK_OK;
  const TPad last(gstown::Adopt, ok ? gst_element_get_static_pad(chain.back().get(), "src") : nullptr);
  const TPad in(gstown::Adopt, last ? gst_element_get_compatible_pad(Target, last.get(), nullptr) : nullptr);
  // No caps are passed in, so the last converter's own pad is asked. What the source offered no
  // longer applies behind the conversion.
  ok = in && LinkMatching(last.get(), nullptr, in.get());
  if (!ok && in) ReleaseIfRequested(Target, in.get());
  if (!ok)
    for (auto& e : chain)
      if (GST_OBJECT_PARENT(e.get())) gst_bin_remove(GST_BIN(FPipeline.get()), e.get());
  return ok ? S_OK : VFW_E_CANNOT_CONNECT_EXPORT;
}

// Undoes what ConnectOutputPinToFilter built. For Out -> videoconvert -> muxer, the walk collects
// videoconvert, cuts its link to the muxer, gives the muxer's request pad back and then removes
// videoconvert.
void TQMT_DS_ExportGraph::DropConvertersAfter(GstPad* Out) {
  std::vector<TElement> converters;
  TPad at(gstown::AddRef, Out);
  for (int depth = 0; depth < 6; ++depth) {
    const TPad peer(gstown::Adopt, gst_pad_get_peer(at.get()));
    if (!peer) break;
    TElement e(gstown::Adopt, gst_pad_get_parent_element(peer.get()));
    // A peer without a parent element has an empty factory name, which is no converter, so the
    // test ends before it reads numsrcpads through a null pointer.
    if (!IsConverter(FactoryOf(e.get())) || e.get()->numsrcpads != 1) {
      // The old target: only the link goes.
      gst_pad_unlink(at.get(), peer.get());
      if (e) ReleaseIfRequested(e.get(), peer.get());
      break;
    }
    // Has to come before the move below, which empties e. The pad gets its own reference.
    at = TPad(gstown::AddRef, GST_PAD(e.get()->srcpads->data));
    converters.push_back(std::move(e));
  }
  // Removing an element unlinks its pads.
  for (const TElement& e : converters) {
    // Removal waits until the walk is over, because it cuts the very links the walk follows.
    gst_element_set_state(e.get(), GST_STATE_NULL);
    if (GST_OBJECT_PARENT(e.get()) == GST_OBJECT(FPipeline.get())) gst_bin_remove(GST_BIN(FPipeline.get()), e.get());
  }
}

// Returns the member itself, not a copy, so callers see the current encoder and can test it for
// empty. It is empty when no factory was given or the element could not be made.
TElement& TQMT_DS_ExportGraph::MakeEncoder(bool Video, const QString& Factory, const TElementSettings& Settings) {
  TElement& enc = Video ? FVideoEncoder : FAudioEncoder;
  QString& made = Video ? FVideoEncoderFactory : FAudioEncoderFactory;
  TElementSettings& set = Video ? FVideoEncoderSettings : FAudioEncoderSettings;
  // Other settings also need a new element: it starts from its defaults, so a value that is no
  // longer in the settings does not stay on from before.
  if (enc && (made != Factory || set != Settings || (Video && FVideoEncoderChanged))) RemoveElement(enc);
  // The flag is cleared when there is no old encoder left, that is after the removal above or when
  // none existed.
  if (Video && !enc) FVideoEncoderChanged = false;
  if (!enc && !Factory.isEmpty()) {
    enc = gstown::MakeElement(Factory.toUtf8().constData());
    made = Factory;
    set = Settings;
    ApplyPageSettings(enc.get(), Settings, Video ? QStringLiteral("video encoder") : QStringLiteral("audio encoder"));
    // Comes after the page settings and so wins over a format chosen there.
    if (enc && Factory == QLatin1String("mpeg2enc")) g_object_set(enc.get(), "format", 3, nullptr);  // MPEG-2 video
    // The libav encoders stamp from 1000 h: the muxers would wait for the other stream that long.
    if (enc) lvexport::AddEncoderRebaseProbe(enc.get());
  }
  return enc;
}

namespace {
// An element whose video input takes interleaved fields and no progressive frames.
bool TakesOnlyInterleaved(GstElement* E) {
  // No element, or one without a static sink pad, counts as taking progressive frames.
  const gstown::TPad in{gstown::Adopt, E ? gst_element_get_static_pad(E, "sink") : nullptr};
  if (!in) return false;
  const gstown::TCaps takes(gstown::Adopt, gst_pad_query_caps(in.get(), nullptr));
  // Caps that do not name interlace-mode intersect with every mode. Such an encoder meets both and
  // gives false, as does one that lists both; one that lists interleaved alone gives true.
  const auto meets = [&](const char* Mode) {
    const gstown::TCaps want(gstown::Adopt, gst_caps_new_simple("video/x-raw", "interlace-mode", G_TYPE_STRING, Mode, nullptr));
    return takes && gst_caps_can_intersect(takes.get(), want.get());
  };
  return !meets("progressive") && meets("interleaved");
}
}  // namespace

// Makes the source on the first call and sets the formats of the requested streams; the other
// stream keeps what it had. Code that uses FSource during a build has to run after this.
void TQMT_DS_ExportGraph::PrepareSource(const TDSExportChoices& C, bool Video, bool Audio) {
  if (!FSource) {
    // Made outside the lock, which is then held just for the assignment, so a streaming thread in
    // OnBusSync does not wait for the construction.
    auto made = std::make_unique<TQMT_lumaVISOStreamingSourceFilter>();
    std::scoped_lock l(FSourceLock);
    FSource = std::move(made);
  }
  if (Video) {
    FSource->SetVideoSourceFormat(C.SourceFormat);
    FSource->SetVideoRect(C.VideoRect);
    // Frame time in units of 100 ns: 25 frames per second give 400000. The lower limit of 0.01
    // avoids a division by zero, so a rate of 0 gives 1000000000, a frame of 100 seconds.
    FSource->VideoPin().SetAvgTimePerFrame(std::llround(1e7 / std::max(0.01, C.VideoFPS)));
  }
  if (Audio) {
    // 100 ms on top of the chosen buffer, but no less than one second: 500 ms gives 0.6 and is
    // raised to 1.0, 2000 ms gives 2.1.
    FSource->AudioBufferSizeInSeconds = std::max(1.0f, float(C.AudioBufferSizeMS + 100) / 1000.0f);
    FSource->SetAudioFormat(C.AudioFormat);
  }
}

// Connects one stream as far as its encoder, without a muxer. A later Build with the same choices
// reuses the encoder and finds the source already feeding it.
HRESULT TQMT_DS_ExportGraph::ConnectSourceToEncoder(const TDSExportChoices& C, bool Video) {
  TElement& enc = MakeEncoder(Video, Video ? C.VideoEncoder : C.AudioEncoder, Video ? C.VideoEncoderSettings : C.AudioEncoderSettings);
  if (!enc) return E_NOINTERFACE;
  HRESULT hr = AddFilterToExportGraph(enc.get(), Video ? QStringLiteral("Video Encoder") : QStringLiteral("Audio Encoder"));
  if (SUCCEEDED(hr)) {
    PrepareSource(C, Video, !Video);
    // Set before the connection, which looks at the caps the source pin offers.
    if (Video) FSource->SetVideoInterleaved(TakesOnlyInterleaved(enc.get()));
    hr = AddFilterToExportGraph(FSource->Bin(), QStringLiteral("ORV lumaVISO Sourcefilter"));
  }
  if (SUCCEEDED(hr)) hr = ConnectOutputPinToFilter(Video ? FSource->VideoPin().Pad() : FSource->AudioPin().Pad(), enc.get());
  return hr;
}

// S_OK also means that there is nothing to link: already done, the ASF writer with its own sink,
// one of the two missing, or a muxer that is the file sink itself.
HRESULT TQMT_DS_ExportGraph::ConnectMuxerToFileSink(const TDSExportChoices& C) {
  if (FMuxerToDestConnected || C.Technique == TDSExportTechnique::WMV || C.Technique == TDSExportTechnique::WMA ||
      !FMultiplexer || !FDestFileBaseFilter || FMultiplexer.get() == FDestFileBaseFilter.get())
    return S_OK;
  AddFilterToExportGraph(FDestFileBaseFilter.get(), QStringLiteral("File sink"));
  HRESULT hr = VFW_E_CANNOT_CONNECT_EXPORT;
  // Takes the first source pad that links. A muxer without one leaves the result at the error set
  // above.
  for (GList* l = FMultiplexer.get()->srcpads; l; l = l->next) {
    hr = ConnectOutputPinToFilter(GST_PAD(l->data), FDestFileBaseFilter.get());
    Log(QStringLiteral("\r\nConnect muxer to file sink: ") + DSExportResultText(hr));
    if (SUCCEEDED(hr)) {
      FMuxerToDestConnected = true;
      break;
    }
  }
  return hr;
}

// Its ghost pads "audio" and "video" let the bin stand in for a muxer, so RenderStream links the
// source to it like to any other. FMultiplexer takes the bin after it is in the pipeline; on an
// earlier return the half-built bin is released with the local variable.
HRESULT TQMT_DS_ExportGraph::MakeAsfWriter(const TDSExportChoices& C) {
  // The ASF writer encodes itself: the Windows Media encoders, the muxer and the file in one bin.
  TElement bin(gstown::Sink, gst_bin_new("ASF writer"));
  TElement mux = gstown::MakeElement("avmux_asf");
  TElement sink = gstown::MakeElement("filesink");
  if (mux) ApplyPageSettings(mux.get(), C.MuxerSettings, QStringLiteral("ASF writer"));
  const QByteArray audioName = C.ASFAudioEncoder.isEmpty() ? QByteArray("avenc_wmav2") : C.ASFAudioEncoder.toUtf8();
  const QByteArray videoName = C.ASFVideoEncoder.isEmpty() ? QByteArray("avenc_wmv2") : C.ASFVideoEncoder.toUtf8();
  TElement aenc = gstown::MakeElement(audioName.constData());
  // WMA gets no video branch, and neither does WMV with the video switched off, so the muxer does
  // not wait for a stream that is not sent.
  const bool video = C.Technique == TDSExportTechnique::WMV && C.IncludeVideo;
  TElement venc = video ? gstown::MakeElement(videoName.constData()) : TElement();
  if (!mux || !sink || !aenc || (video && !venc)) return E_NOINTERFACE;
  g_object_set(sink.get(), "location", C.FileName.toUtf8().constData(), "sync", FALSE, nullptr);
  // Elements have to be in the same bin before they can be linked.
  gst_bin_add_many(GST_BIN(bin.get()), mux.get(), sink.get(), aenc.get(), nullptr);
  if (!gst_element_link(mux.get(), sink.get()) || !gst_element_link(aenc.get(), mux.get())) return VFW_E_CANNOT_CONNECT_EXPORT;
  // Puts the encoder's input on the outside of the bin. These encoders do not come from
  // MakeEncoder, so the timestamp probe is added here.
  auto ghost = [&](GstElement* enc, const char* name) {
    const TPad in(gstown::Adopt, gst_element_get_static_pad(enc, "sink"));
    gst_element_add_pad(bin.get(), gst_ghost_pad_new(name, in.get()));
    lvexport::AddEncoderRebaseProbe(enc);
  };
  ghost(aenc.get(), "audio");
  if (video) {
    gst_bin_add(GST_BIN(bin.get()), venc.get());
    if (!gst_element_link(venc.get(), mux.get())) return VFW_E_CANNOT_CONNECT_EXPORT;
    ghost(venc.get(), "video");
  }
  const HRESULT hr = AddFilterToExportGraph(bin.get(), QStringLiteral("ASF writer"));
  if (SUCCEEDED(hr)) FMultiplexer = std::move(bin);
  return hr;
}

// Makes the writer ahead of Build, which then keeps it for WMV and WMA instead of making another.
// The returned muxer belongs to the bin and is not referenced for the caller, so it is valid as
// long as the bin holds it. Without a file name, or when the current multiplexer is no bin, the
// result is null.
GstElement* TQMT_DS_ExportGraph::AsfWriterMuxer(const TDSExportChoices& C) {
  if (!FMultiplexer) {
    CompleteClearGraph();
    const HRESULT hr = C.FileName.isEmpty() ? E_INVALIDARG : MakeAsfWriter(C);
    Log(QStringLiteral("\r\nSetting output filename: ") + DSExportResultText(hr));
  }
  if (!FMultiplexer || !GST_IS_BIN(FMultiplexer.get())) return nullptr;
  for (GList* l = GST_BIN(FMultiplexer.get())->children; l; l = l->next)
    if (FactoryOf(GST_ELEMENT(l->data)) == QLatin1String("avmux_asf")) return GST_ELEMENT(l->data);
  return nullptr;
}

// Links one stream from the source to the multiplexer: directly, through the encoder, or through
// the encoder and a caps filter. PrepareSource must have run before. Without a multiplexer the
// connection fails and the result says so.
HRESULT TQMT_DS_ExportGraph::RenderStream(const TDSExportChoices& C, bool Video) {
  TElement& enc = Video ? FVideoEncoder : FAudioEncoder;
  const QString& name = Video ? C.VideoEncoderName : C.AudioEncoderName;
  const QString kind = Video ? QStringLiteral("video") : QStringLiteral("audio");
  Log(enc ? QStringLiteral("\r\nRender %1 stream[%2]: ").arg(kind, name) : QStringLiteral("\r\nRender %1 stream: ").arg(kind));
  GstPad* out = Video ? FSource->VideoPin().Pad() : FSource->AudioPin().Pad();
  if (Video) FSource->SetVideoInterleaved(TakesOnlyInterleaved(enc.get()));
  const bool waveOut = C.Technique == TDSExportTechnique::WAV || C.Technique == TDSExportTechnique::MP3;
  HRESULT hr = S_OK;
  // A filter from an earlier build sits between encoder and muxer. If it stayed, the encoder would
  // still feed the muxer through it and the old configuration would remain in force.
  RemoveElement(Video ? FVideoConfig : FAudioConfig);
  if (!Video && C.Technique == TDSExportTechnique::MP3 && !enc) {
    hr = E_NOINTERFACE;  // an MP3 file needs an encoder
  } else if (!enc) {
    if (FMultiplexer) AddFilterToExportGraph(FMultiplexer.get(), QStringLiteral("Multiplexer"));
    hr = ConnectOutputPinToFilter(out, FMultiplexer.get());
  } else {
    AddFilterToExportGraph(enc.get(), Video ? QStringLiteral("Video encoder") : name);
    hr = ConnectOutputPinToFilter(out, enc.get());
    TElement& config = Video ? FVideoConfig : FAudioConfig;
    const QString& chosen = Video ? C.VideoStreamConfig : C.AudioStreamConfig;
    // The element whose output goes to the muxer: the encoder, or the caps filter once that is
    // linked behind it.
    GstElement* last = enc.get();
    if (SUCCEEDED(hr) && !chosen.isEmpty()) {
      // The chosen configuration holds the encoder's output to that form.
      HRESULT set = E_INVALIDARG;
      // Text that cannot be parsed gives null caps, so the result stays E_INVALIDARG and the
      // stream fails instead of being written in some other form.
      if (const gstown::TCaps caps{gstown::Adopt, gst_caps_from_string(chosen.toUtf8().constData())}) {
        config = gstown::MakeElement("capsfilter");
        if (config) {
          g_object_set(config.get(), "caps", caps.get(), nullptr);
          set = AddFilterToExportGraph(config.get(), Video ? QStringLiteral("Video stream config") : QStringLiteral("Audio stream config"));
          if (SUCCEEDED(set)) set = gst_element_link(enc.get(), config.get()) ? S_OK : VFW_E_CANNOT_CONNECT_EXPORT;
        }
      }
      Log(QStringLiteral("\r\nSet %1 stream config[%2]: ").arg(kind, chosen) + DSExportResultText(set));
      if (SUCCEEDED(set)) last = config.get();
      else hr = set;
    }
    if (SUCCEEDED(hr)) {
      const TPad encOut(gstown::Adopt, gst_element_get_static_pad(last, "src"));
      if (FMultiplexer) AddFilterToExportGraph(FMultiplexer.get(), QStringLiteral("Multiplexer"));
      hr = ConnectOutputPinToFilter(encOut.get(), FMultiplexer.get());
    }
  }
  Log(DSExportResultText(hr));
  if (!Video && SUCCEEDED(hr) && !waveOut) {
    // Kept apart from hr, so that a muxer already linked does not change the stream's own result.
    const HRESULT m = ConnectMuxerToFileSink(C);
    if (FAILED(m)) hr = m;
  }
  return hr;
}

// Runs the numbered steps with hr as the thread between them: after a failure the guarded steps
// are skipped and the log ends with the break line. It can be called again with other choices;
// what is already in the pipeline is then kept, replaced or relinked step by step.
HRESULT TQMT_DS_ExportGraph::Build(const TDSExportChoices& C) {
  FTechnique = C.Technique;
  const bool video = C.IncludeVideo && IsVideoTechnique(C.Technique);
  const bool audio = C.IncludeAudio;
  // Elements are exchanged and file names set below, and a file sink does not take a new name
  // while its file is open.
  gst_element_set_state(FPipeline.get(), GST_STATE_NULL);
  HRESULT hr = S_OK;
  // The wave destination of an earlier WAV or MP3 build would truncate its file at the next start.
  if (FWaveDest && C.Technique != TDSExportTechnique::WAV && C.Technique != TDSExportTechnique::MP3) {
    // An own reference keeps the element alive while FMultiplexer lets go of it and it leaves the
    // pipeline; FWaveDest itself goes last.
    TElement dest(gstown::AddRef, FWaveDest->Element());
    if (FMultiplexer.get() == dest.get()) FMultiplexer = {};
    RemoveElement(dest);
    FWaveDest.reset();
  }

  // 1. Output.
  switch (C.Technique) {
    case TDSExportTechnique::AVI20: {
      // Muxer and file sink are made anew for each AVI build, so no request pads or links of an
      // earlier one remain. They are linked right here, and ConnectMuxerToFileSink then has
      // nothing left to do.
      RemoveElement(FMultiplexer);
      RemoveElement(FDestFileBaseFilter);
      FMuxerToDestConnected = false;
      FMultiplexer = gstown::MakeElement("avimux");
      FDestFileBaseFilter = gstown::MakeElement("filesink");
      if (!FMultiplexer || !FDestFileBaseFilter) {
        hr = E_NOINTERFACE;
        break;
      }
      g_object_set(FDestFileBaseFilter.get(), "location", C.FileName.toUtf8().constData(), "sync", FALSE, nullptr);
      hr = AddFilterToExportGraph(FMultiplexer.get(), QStringLiteral("Multiplexer"));
      if (SUCCEEDED(hr)) hr = AddFilterToExportGraph(FDestFileBaseFilter.get(), QStringLiteral("File sink"));
      if (SUCCEEDED(hr)) {
        hr = gst_element_link(FMultiplexer.get(), FDestFileBaseFilter.get()) ? S_OK : VFW_E_CANNOT_CONNECT_EXPORT;
        FMuxerToDestConnected = SUCCEEDED(hr);
      }
      break;
    }
    case TDSExportTechnique::MPG: {
      if (!C.Muxer.isEmpty()) {
        // A muxer of the same kind with the same settings is kept together with its links.
        // Otherwise a new one is made and has to be connected to the file sink again.
        if (!FMultiplexer || FactoryOf(FMultiplexer.get()) != C.Muxer || FMuxerSettings != C.MuxerSettings) {
          // A muxer that wrote its file itself was the file sink too.
          if (FDestFileBaseFilter.get() == FMultiplexer.get()) FDestFileBaseFilter = {};
          RemoveElement(FMultiplexer);
          FMultiplexer = gstown::MakeElement(C.Muxer.toUtf8().constData());
          FMuxerSettings = C.MuxerSettings;
          ApplyPageSettings(FMultiplexer.get(), C.MuxerSettings, QStringLiteral("muxer"));
          FMuxerToDestConnected = false;
        }
        if (FMultiplexer) {
          hr = AddFilterToExportGraph(FMultiplexer.get(), QStringLiteral("Multiplexer"));
          Log(QStringLiteral("\r\nAdd multiplexer: ") + DSExportResultText(hr));
          if (SUCCEEDED(hr) && HasWritableLocation(FMultiplexer.get())) {
            // A muxer that writes its file itself; the file sink list is ignored.
            if (FDestFileBaseFilter.get() != FMultiplexer.get()) RemoveElement(FDestFileBaseFilter);
            // Both members now name the same element. The later steps compare them to see that no
            // separate sink is needed.
            FDestFileBaseFilter = FMultiplexer.Share();
            g_object_set(FMultiplexer.get(), "location", C.FileName.toUtf8().constData(), nullptr);
            Log(QStringLiteral("\r\nMuxer has file sink: ") + DSExportResultText(S_OK));
          }
          // Turns the S_FALSE of a kept muxer into a plain S_OK.
          if (SUCCEEDED(hr)) hr = S_OK;
        }
      }
      // A file sink of another kind or made with other settings goes.
      // (Without a muxer the file sink of an earlier build stands in its place too.)
      if (FDestFileBaseFilter && (FDestFileBaseFilter.get() != FMultiplexer.get() || C.Muxer.isEmpty()) &&
          (FactoryOf(FDestFileBaseFilter.get()) != C.FileSink || FFileSinkSettings != C.FileSinkSettings)) {
        // Without a muxer both members share the sink. FMultiplexer has to let go too, or the
        // removed element would still pass as the multiplexer.
        if (FMultiplexer.get() == FDestFileBaseFilter.get()) FMultiplexer = {};
        RemoveElement(FDestFileBaseFilter);
        FMuxerToDestConnected = false;
      }
      if (SUCCEEDED(hr) && !C.FileSink.isEmpty() && !FDestFileBaseFilter) {
        FDestFileBaseFilter = gstown::MakeElement(C.FileSink.toUtf8().constData());
        FFileSinkSettings = C.FileSinkSettings;
        ApplyPageSettings(FDestFileBaseFilter.get(), C.FileSinkSettings, QStringLiteral("file sink"));
      }
      if (FDestFileBaseFilter && FDestFileBaseFilter.get() != FMultiplexer.get() && SUCCEEDED(hr)) {
        hr = AddFilterToExportGraph(FDestFileBaseFilter.get(), QStringLiteral("File sink"));
        Log(QStringLiteral("\r\nAdd file sink: ") + DSExportResultText(hr));
        // A sink without a writable location is logged with E_NOINTERFACE, but hr stays as it is
        // and the build goes on.
        const bool named = HasWritableLocation(FDestFileBaseFilter.get());
        if (named) g_object_set(FDestFileBaseFilter.get(), "location", C.FileName.toUtf8().constData(), "sync", FALSE, nullptr);
        Log(QStringLiteral("\r\nSet output filename: ") + DSExportResultText(named ? S_OK : E_NOINTERFACE));
      }
      if (SUCCEEDED(hr)) hr = ConnectMuxerToFileSink(C);
      // With no muxer the sink takes its place, and RenderStream links the stream straight to it.
      if (SUCCEEDED(hr) && !FMultiplexer) FMultiplexer = FDestFileBaseFilter.Share();
      break;
    }
    case TDSExportTechnique::WMV:
    case TDSExportTechnique::WMA:
      // A writer made by AsfWriterMuxer or an earlier build is kept with whatever was set on its
      // muxer. Only a new one needs the graph cleared.
      if (!FMultiplexer) {
        CompleteClearGraph();
        hr = MakeAsfWriter(C);
        Log(QStringLiteral("\r\nSetting output filename: ") + DSExportResultText(hr));
      } else {
        hr = AddFilterToExportGraph(FMultiplexer.get(), QStringLiteral("ASF writer"));
      }
      // The writer's bin holds its own encoders. With these two empty, RenderStream links the
      // source directly to the bin.
      RemoveElement(FVideoEncoder);
      RemoveElement(FAudioEncoder);
      break;
    case TDSExportTechnique::WAV:
    case TDSExportTechnique::MP3: {
      RemoveElement(FMultiplexer);
      RemoveElement(FDestFileBaseFilter);
      CompleteClearGraph();
      // The wave destination is its own file writer.
      FWaveDest = std::make_unique<TQMT_DS_DestFilter>();
      FWaveDest->FilterMode = C.Technique == TDSExportTechnique::WAV ? TQMT_DS_DestFilterMode::fmWAV
                                                                     : TQMT_DS_DestFilterMode::fmMP3;
      Log(QStringLiteral("\r\nGet filewriter: ") + DSExportResultText(S_OK));
      // The name is set before the element joins the pipeline; if it is refused, the destination
      // stays outside and the source step is skipped.
      hr = FWaveDest->SetFileName(C.FileName);
      Log(QStringLiteral("\r\nSetting output filename: ") + DSExportResultText(hr));
      if (SUCCEEDED(hr)) {
        GstElement* sink = FWaveDest->Element();
        hr = sink ? AddFilterToExportGraph(sink, QString::fromLatin1(TQMT_DS_DestFilter::kFilterName)) : E_OUTOFMEMORY;
        // A second reference beside the one in FWaveDest, so RenderStream can treat the
        // destination as the multiplexer.
        if (sink) FMultiplexer = TElement(gstown::AddRef, sink);
        Log(QStringLiteral("\r\nAdd [ORV Destination filter]: ") + DSExportResultText(hr));
      }
      break;
    }
    case TDSExportTechnique::AVI10: hr = E_INVALIDARG; break;  // written without a graph
  }

  // 2. Source.
  if (SUCCEEDED(hr)) {
    // WMV prepares the audio even when it is switched off, because its writer has an audio input
    // in any case and step 7 links it.
    PrepareSource(C, video, audio || C.Technique == TDSExportTechnique::WMV);
    FSource->ResetLastResult();
    hr = AddFilterToExportGraph(FSource->Bin(), QStringLiteral("ORV lumaVISO Sourcefilter"));
    Log(QStringLiteral("\r\nAdd ORV sourcefilter: ") + DSExportResultText(hr));
    // The format is read back from the source, so this has to follow PrepareSource.
    if (FWaveDest) {
      const TWAVEFORMATEX& f = FSource->AudioFormat().Format;
      FWaveDest->SetInputFormat(&FSource->AudioFormat(), f.wFormatTag == 0xFFFE ? 40u : 18u);
    }
  }

  // 3. and 4. Encoders.
  auto addEncoder = [&](bool Video) {
    TElement& enc = MakeEncoder(Video, Video ? C.VideoEncoder : C.AudioEncoder, Video ? C.VideoEncoderSettings : C.AudioEncoderSettings);
    const QString& name = Video ? C.VideoEncoderName : C.AudioEncoderName;
    if (!enc) return;  // the render step shows the missing link
    // Writes to the hr of Build, so a failed add also stops the steps behind it.
    hr = AddFilterToExportGraph(enc.get(), name);
    Log((Video ? QStringLiteral("\r\nAdd Video codec[") : QStringLiteral("\r\nAdd audio codec[")) + name +
        QStringLiteral("]: ") + DSExportResultText(hr));
  };
  const bool encVideoTech = C.Technique == TDSExportTechnique::AVI20 || C.Technique == TDSExportTechnique::MPG;
  // The other branch removes the encoder when none is wanted. If one is wanted but an earlier step
  // failed, it stays in its member for the next build.
  if (SUCCEEDED(hr) && video && C.VideoEncoderEnabled && !C.VideoEncoder.isEmpty() && encVideoTech) addEncoder(true);
  else if (!(video && C.VideoEncoderEnabled && encVideoTech)) RemoveElement(FVideoEncoder);
  const bool encAudioTech = encVideoTech || C.Technique == TDSExportTechnique::MP3 || C.Technique == TDSExportTechnique::WAV;
  if (SUCCEEDED(hr) && audio && C.AudioEncoderEnabled && !C.AudioEncoder.isEmpty() && encAudioTech) addEncoder(false);
  else if (!(audio && C.AudioEncoderEnabled && encAudioTech)) RemoveElement(FAudioEncoder);
  // Covers an enabled encoder with no name chosen, which neither branch above removes.
  if (C.VideoEncoder.isEmpty()) RemoveElement(FVideoEncoder);
  if (C.AudioEncoder.isEmpty()) RemoveElement(FAudioEncoder);

  // 5. The ASF writer's encoders.
  if (SUCCEEDED(hr) && (C.Technique == TDSExportTechnique::WMV || C.Technique == TDSExportTechnique::WMA) && FMultiplexer) {
    const HRESULT r = S_OK;
    bool ok = false;
    // The bitrate is text in kbit/s: "2500" becomes 2500000, while empty or unreadable text falls
    // back to 1000 and so to 1000000.
    const qint64 kbit = C.ASFVideoBitrate.toLongLong(&ok);
    for (GList* l = GST_BIN(FMultiplexer.get())->children; l; l = l->next)
      if (FactoryOf(GST_ELEMENT(l->data)) == (C.ASFVideoEncoder.isEmpty() ? QStringLiteral("avenc_wmv2") : C.ASFVideoEncoder))
        g_object_set(l->data, "bitrate", glong((ok ? kbit : 1000) * 1000), nullptr);
    Log(QStringLiteral("\r\nConfiguring ASF writer: ") + DSExportResultText(r));
    hr = S_OK;
  }

  // 6. and 7. Streams.
  if (SUCCEEDED(hr) && video) hr = RenderStream(C, true);
  // WMV links the audio even when it is switched off: the muxer in the writer has an audio pad and
  // would wait for its data.
  if (SUCCEEDED(hr) && (audio || C.Technique == TDSExportTechnique::WMV)) hr = RenderStream(C, false);

  // 8. Times and clock: no reference clock, the chain takes data as fast as they come.
  if (SUCCEEDED(hr)) {
    Log(QStringLiteral("\r\nSetting stream times: ") + DSExportResultText(S_OK));
    gst_pipeline_use_clock(GST_PIPELINE(FPipeline.get()), nullptr);
    Log(QStringLiteral("\r\nSet clock: ") + DSExportResultText(S_OK));
  }

  // 9. AVI options: files past 1 GB need the OpenDML index.
  if (SUCCEEDED(hr) && C.Technique == TDSExportTechnique::AVI20 && FMultiplexer) {
    g_object_set(FMultiplexer.get(), "bigfile", TRUE, nullptr);
    Log(QStringLiteral("\r\nSet AVI multiplexer options: ") + DSExportResultText(S_OK));
    hr = S_OK;
  }

  if (FAILED(hr)) Log(kBreak);
  return hr;
}

// Needs a source from Build or ConnectSourceToEncoder. The wave destination and the source are
// started before the pipeline plays, so both are ready when data flow. S_OK means that the start
// was not refused at once; later errors come over the bus.
HRESULT TQMT_DS_ExportGraph::Start() {
  if (!FSource) return E_UNEXPECTED;
  if (FWaveDest) {
    const HRESULT hr = FWaveDest->StartStreaming();
    if (FAILED(hr)) return hr;
  }
  FSource->Run();
  // Before the state change, so that errors raised by the start itself already count for this run.
  ResetBus();
  return gst_element_set_state(FPipeline.get(), GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE ? E_FAIL : S_OK;
}

// Hands over the errors collected since the last call and leaves the list empty, so each one is
// reported once.
QStringList TQMT_DS_ExportGraph::ReadBus() {
  const gstown::TBus bus(gstown::Adopt, gst_element_get_bus(FPipeline.get()));
  FBus.Drain(bus.get());
  return std::exchange(FBusErrors, {});
}

// The blocking form of the three methods below. S_FALSE from PollFinish means that the time is up;
// it becomes E_FAIL after the run has been stopped.
HRESULT TQMT_DS_ExportGraph::Finish(int32_t TimeoutMS) {
  if (!EndStreams()) return E_UNEXPECTED;
  const HRESULT hr = PollFinish(TimeoutMS);
  if (hr != S_FALSE) return hr;
  AbandonFinish(TimeoutMS);
  return E_FAIL;
}

// Sends the end of stream from the source through the chain. Muxers complete their file when it
// reaches them, so the pipeline has to keep running until PollFinish sees it arrive.
bool TQMT_DS_ExportGraph::EndStreams() {
  if (!FSource) return false;
  FSource->EndOfStream();
  return true;
}

// S_FALSE means not finished yet, and the caller may ask again. At the end of stream or an error
// the pipeline is stopped and the final result returned. A wait of 0 or less just looks at the
// bus.
HRESULT TQMT_DS_ExportGraph::PollFinish(int32_t WaitMS) {
  const gstown::TBus bus(gstown::Adopt, gst_element_get_bus(FPipeline.get()));
  // An error logs itself on the way and stays for ReadBus.
  const gstown::TMessage m = FBus.WaitFor(bus.get(), GST_MESSAGE_EOS, GstClockTime(std::max(0, WaitMS)) * GST_MSECOND);
  if (!m) return S_FALSE;
  HRESULT hr = GST_MESSAGE_TYPE(m.get()) == GST_MESSAGE_EOS ? S_OK : E_FAIL;
  Stop();
  // The end of stream does not show whether the wave destination could write. Its own result is
  // read after Stop, which has ended its streaming.
  if (SUCCEEDED(hr) && FWaveDest && FAILED(FWaveDest->StreamResult())) hr = FWaveDest->StreamResult();
  return hr;
}

void TQMT_DS_ExportGraph::AbandonFinish(int32_t TimeoutMS) {
  LogEntry(QStringLiteral("Export graph: no end of stream within %1 ms").arg(TimeoutMS));
  Stop();
}

// Can be called at any time and more than once, as PollFinish and the destructor do. Going to NULL
// ends the streaming threads, so the wave destination is closed after that, when no more data can
// reach it.
void TQMT_DS_ExportGraph::Stop() {
  if (FSource) FSource->Stop();
  gst_element_set_state(FPipeline.get(), GST_STATE_NULL);
  if (FWaveDest && FWaveDest->IsStreaming()) FWaveDest->StopStreaming();
  // The run's lines are in the log file when it has ended.
  FLogFile.Flush();
}
