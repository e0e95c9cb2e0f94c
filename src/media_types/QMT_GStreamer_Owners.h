#pragma once
// Owners of GStreamer and GLib references. Every GStreamer object the program holds lives in
// one of these: the constructor says whether it adopts the caller's reference (Adopt), sinks a
// new floating one (Sink) or adds its own (AddRef); move steals; nothing is unreffed by hand on
// an exit path. Every GStreamer user in src/ goes through this header.

#include <QString>

#include <gst/gst.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <type_traits>
#include <utility>
#include <vector>

// gst_init once per process, on whichever thread asks first.
void EnsureGStreamer();

namespace gstown {

struct TAdopt {};
struct TSink {};
struct TAddRef {};
inline constexpr TAdopt Adopt{};
inline constexpr TSink Sink{};
inline constexpr TAddRef AddRef{};

// One reference to a T. Traits::Unref drops it; Traits::Ref and Traits::RefSink, where the kind
// has them, add one or sink a floating one. GLib memory without references (GError, gchar*)
// has only Unref: adopt only.
template <class T, class Traits>
class TOwner {
 public:
  TOwner() = default;
  TOwner(TAdopt, T* P) noexcept : FP(P) {}
  TOwner(TSink, T* P) noexcept
    requires requires { Traits::RefSink(P); }
      : FP(P ? Traits::RefSink(P) : nullptr) {}
  TOwner(TAddRef, T* P) noexcept
    requires requires { Traits::Ref(P); }
      : FP(P ? Traits::Ref(P) : nullptr) {}
  ~TOwner() { reset(); }
  TOwner(const TOwner&) = delete;
  TOwner& operator=(const TOwner&) = delete;
  TOwner(TOwner&& O) noexcept : FP(std::exchange(O.FP, nullptr)) {}
  TOwner& operator=(TOwner&& O) noexcept {
    if (this != &O) {
      reset();
      FP = std::exchange(O.FP, nullptr);
    }
    return *this;
  }
  T* get() const noexcept { return FP; }
  explicit operator bool() const noexcept { return FP != nullptr; }
  // A second owner of the same object, with a reference of its own.
  [[nodiscard]] TOwner Share() const noexcept
    requires requires(T* P) { Traits::Ref(P); }
  {
    return TOwner(AddRef, FP);
  }
  // Hands the reference on (to a call that takes it over).
  [[nodiscard]] T* release() noexcept { return std::exchange(FP, nullptr); }
  // For an out parameter (GError**, gchar**): drops what was held first.
  T** out() noexcept {
    reset();
    return &FP;
  }
  void reset() noexcept {
    if (T* p = std::exchange(FP, nullptr)) Traits::Unref(p);
  }

 private:
  T* FP = nullptr;
};

namespace detail {
template <class T>
struct TGstObjectTraits {
  static void Unref(T* P) { gst_object_unref(P); }
  static T* Ref(T* P) { return static_cast<T*>(gst_object_ref(P)); }
  static T* RefSink(T* P) { return static_cast<T*>(gst_object_ref_sink(P)); }
};
template <class T>
struct TGObjectTraits {
  static void Unref(T* P) { g_object_unref(P); }
  static T* Ref(T* P) { return static_cast<T*>((g_object_ref)(P)); }
  static T* RefSink(T* P) { return static_cast<T*>((g_object_ref_sink)(P)); }
};
template <class T>
struct TMiniObjectTraits {
  static void Unref(T* P) { gst_mini_object_unref(GST_MINI_OBJECT_CAST(P)); }
  static T* Ref(T* P) { return reinterpret_cast<T*>(gst_mini_object_ref(GST_MINI_OBJECT_CAST(P))); }
};
struct TErrorTraits {
  static void Unref(GError* E) { g_error_free(E); }
};
struct TTextTraits {
  static void Unref(gchar* T) { g_free(T); }
};
struct TParamSpecsTraits {
  static void Unref(GParamSpec** S) { g_free(S); }
};
struct TStructureTraits {
  static void Unref(GstStructure* S) { gst_structure_free(S); }
};
struct TFeatureListTraits {
  static void Unref(GList* L) { gst_plugin_feature_list_free(L); }
};
struct TListTraits {
  static void Unref(GList* L) { g_list_free(L); }
};
}  // namespace detail

template <class T>
using TGstObject = TOwner<T, detail::TGstObjectTraits<T>>;
template <class T>
using TGObject = TOwner<T, detail::TGObjectTraits<T>>;

using TElement = TGstObject<GstElement>;
using TPad = TGstObject<GstPad>;
using TBus = TGstObject<GstBus>;
using TCaps = TOwner<GstCaps, detail::TMiniObjectTraits<GstCaps>>;
using TSample = TOwner<GstSample, detail::TMiniObjectTraits<GstSample>>;
using TMessage = TOwner<GstMessage, detail::TMiniObjectTraits<GstMessage>>;
using TBuffer = TOwner<GstBuffer, detail::TMiniObjectTraits<GstBuffer>>;
using TQuery = TOwner<GstQuery, detail::TMiniObjectTraits<GstQuery>>;
using TEvent = TOwner<GstEvent, detail::TMiniObjectTraits<GstEvent>>;
using TElementFactory = TGstObject<GstElementFactory>;
using TPluginFeature = TGstObject<GstPluginFeature>;
using TError = TOwner<GError, detail::TErrorTraits>;
using TText = TOwner<gchar, detail::TTextTraits>;
// The array g_object_class_list_properties gives (its specs are the class's).
using TParamSpecs = TOwner<GParamSpec*, detail::TParamSpecsTraits>;
using TStructure = TOwner<GstStructure, detail::TStructureTraits>;
// A list of plugin features with a reference on each (the registry's and factories' lists).
using TFeatureList = TOwner<GList, detail::TFeatureListTraits>;
// A list whose items were handed on (each adopted by an owner of its own): only the links go.
using TList = TOwner<GList, detail::TListTraits>;

// A buffer mapped for the scope. The buffer must outlive the map.
class TBufferMap {
 public:
  TBufferMap(GstBuffer* Buffer, GstMapFlags Flags) noexcept : FBuffer(Buffer) {
    FMapped = Buffer && gst_buffer_map(Buffer, &FInfo, Flags);
  }
  ~TBufferMap() {
    if (FMapped) gst_buffer_unmap(FBuffer, &FInfo);
  }
  TBufferMap(const TBufferMap&) = delete;
  TBufferMap& operator=(const TBufferMap&) = delete;
  explicit operator bool() const noexcept { return FMapped; }
  const uint8_t* data() const noexcept { return FInfo.data; }
  uint8_t* data() noexcept { return FInfo.data; }
  size_t size() const noexcept { return FInfo.size; }

 private:
  GstBuffer* FBuffer;
  GstMapInfo FInfo{};
  bool FMapped = false;
};

// A signal handler that goes with its scope. It holds a reference to the instance, so the
// disconnect never reaches a freed object; declare it after the owners of what its handler uses.
class TSignalConnection {
 public:
  TSignalConnection() = default;
  TSignalConnection(gpointer Instance, const char* Signal, GCallback Handler, gpointer Data) noexcept
      : FInstance(Instance ? G_OBJECT(g_object_ref(Instance)) : nullptr),
        FId(Instance ? g_signal_connect(Instance, Signal, Handler, Data) : 0) {}
  ~TSignalConnection() { disconnect(); }
  TSignalConnection(const TSignalConnection&) = delete;
  TSignalConnection& operator=(const TSignalConnection&) = delete;
  TSignalConnection(TSignalConnection&& O) noexcept
      : FInstance(std::exchange(O.FInstance, nullptr)), FId(std::exchange(O.FId, 0)) {}
  TSignalConnection& operator=(TSignalConnection&& O) noexcept {
    if (this != &O) {
      disconnect();
      FInstance = std::exchange(O.FInstance, nullptr);
      FId = std::exchange(O.FId, 0);
    }
    return *this;
  }
  explicit operator bool() const noexcept { return FId != 0; }
  void disconnect() noexcept {
    if (FInstance && FId) g_signal_handler_disconnect(FInstance, FId);
    if (FInstance) g_object_unref(FInstance);
    FInstance = nullptr;
    FId = 0;
  }

 private:
  GObject* FInstance = nullptr;
  gulong FId = 0;
};

// Makes a new element; an empty owner when the factory is missing.
inline TElement MakeElement(const char* Factory, const char* Name = nullptr) {
  EnsureGStreamer();
  return TElement(Sink, gst_element_factory_make(Factory, Name));
}
// Whether the registry has an element factory of that name.
bool HasFactory(const char* Name);
// The frames a second of the caps' first structure; 0 when they tell none (or no caps).
double CapsFramesPerSecond(const GstCaps* Caps);

// The name of the object that posted the message ("?" when it has none).
QString MessageSourceName(GstMessage* Message);

// Reads one graph's bus, for every reader of it. The first ERROR is kept (its text, the name of
// the element that posted it, the message itself); ERROR and WARNING reach Log as
// "<ERROR|WARNING> from <element>: <text> (<debug>)"; every message but an ERROR goes to the
// optional handler. An element that repeats the same error (a failing streaming loop posts its
// cause, then its flow error) is logged once per graph.
class TBusDrain {
 public:
  using TLog = std::function<void(const QString&)>;
  using THandler = std::function<void(GstMessage*)>;
  // Each new error (not a repeat) with its element's name and text.
  using TErrorHandler = std::function<void(GstMessage*, const QString& Source, const QString& Text)>;
  explicit TBusDrain(TLog Log = {}, THandler Handler = {}) : FLog(std::move(Log)), FHandler(std::move(Handler)) {}
  void SetErrorHandler(TErrorHandler Handler) { FErrorHandler = std::move(Handler); }
  // Pops every waiting message. Returns the number of new errors logged.
  int32_t Drain(GstBus* Bus);
  // Waits up to Timeout for a message of Types, or an ERROR, handling every other message on
  // the way; that message is returned (empty after the time-out).
  TMessage WaitFor(GstBus* Bus, GstMessageType Types, GstClockTime Timeout);
  // One message popped by its reader. Returns 1 for a new error.
  int32_t Handle(GstMessage* Message);

  bool HasError() const noexcept { return static_cast<bool>(FFirstError); }
  const QString& ErrorText() const noexcept { return FErrorText; }
  const QString& ErrorSource() const noexcept { return FErrorSource; }
  // The first ERROR message as posted (parse it for its domain, code and debug text).
  GstMessage* FirstError() const noexcept { return FFirstError.get(); }

 private:
  TLog FLog;
  THandler FHandler;
  TErrorHandler FErrorHandler;
  TMessage FFirstError;
  QString FErrorText, FErrorSource;
  QString FLastErrorSource, FLastErrorText;
};

namespace detail {
// Walks an iterator, handing Fn an owner of each item once; Fn returning false stops. A bin
// changed meanwhile starts the walk again, past the items already handed out.
template <class TItemOwner, class Fn>
void ForEachOf(GstIterator* It, Fn&& F) {
  if (!It) return;
  GValue v = G_VALUE_INIT;
  std::vector<gpointer> seen;
  bool go = true;
  while (go) {
    const GstIteratorResult r = gst_iterator_next(It, &v);
    if (r == GST_ITERATOR_RESYNC) {
      gst_iterator_resync(It);
      continue;
    }
    if (r != GST_ITERATOR_OK) break;
    using TItem = std::remove_pointer_t<decltype(std::declval<TItemOwner>().get())>;
    TItemOwner item(AddRef, static_cast<TItem*>(g_value_get_object(&v)));
    g_value_reset(&v);
    if (std::find(seen.begin(), seen.end(), item.get()) != seen.end()) continue;
    seen.push_back(item.get());
    if constexpr (std::is_void_v<std::invoke_result_t<Fn&, TItemOwner>>)
      F(std::move(item));
    else
      go = F(std::move(item));
  }
  g_value_unset(&v);
  gst_iterator_free(It);
}
}  // namespace detail

// The bin's own elements (Nested: and those of the bins inside it). Fn takes a TElement and
// returns nothing, or false to stop.
enum class TDepth { Children, Nested };
template <class Fn>
void ForEachElement(GstBin* Bin, Fn&& F, TDepth Depth = TDepth::Children) {
  if (Bin)
    detail::ForEachOf<TElement>(Depth == TDepth::Nested ? gst_bin_iterate_recurse(Bin) : gst_bin_iterate_elements(Bin),
                                std::forward<Fn>(F));
}
// The element's pads (only its source pads when SourceOnly).
template <class Fn>
void ForEachPad(GstElement* Element, Fn&& F, bool SourceOnly = false) {
  if (Element)
    detail::ForEachOf<TPad>(SourceOnly ? gst_element_iterate_src_pads(Element) : gst_element_iterate_pads(Element),
                            std::forward<Fn>(F));
}

}  // namespace gstown
