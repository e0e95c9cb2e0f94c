#pragma once
// The export's GStreamer handles, kept in one place so they can move onto a shared owner header.

#include <gst/gst.h>

#include <utility>

namespace lvexport {

void EnsureGstInit();

// Owns one reference to a GstObject (element, pad, bus). Copy adds a reference, move steals it.
template <typename T>
class TGstRef final {
 public:
  enum TAdopt { Adopt };
  enum TAddRef { AddRef };
  TGstRef() = default;
  TGstRef(T* p, TAdopt) : FP(p) {}
  TGstRef(T* p, TAddRef) : FP(p) {
    if (FP) gst_object_ref(FP);
  }
  TGstRef(const TGstRef& o) : TGstRef(o.FP, AddRef) {}
  TGstRef(TGstRef&& o) noexcept : FP(std::exchange(o.FP, nullptr)) {}
  TGstRef& operator=(TGstRef o) noexcept {
    std::swap(FP, o.FP);
    return *this;
  }
  ~TGstRef() {
    if (FP) gst_object_unref(FP);
  }
  T* get() const { return FP; }
  explicit operator bool() const { return FP != nullptr; }

 private:
  T* FP = nullptr;
};

using TGstElementRef = TGstRef<GstElement>;
using TGstBusRef = TGstRef<GstBus>;
using TGstPadRef = TGstRef<GstPad>;

// A mini object (message, caps) owned once.
template <typename T>
struct TGstMiniRef final {
  explicit TGstMiniRef(T* m) : M(m) {}
  TGstMiniRef(const TGstMiniRef&) = delete;
  TGstMiniRef& operator=(const TGstMiniRef&) = delete;
  ~TGstMiniRef() {
    if (M) gst_mini_object_unref(GST_MINI_OBJECT_CAST(M));
  }
  T* M;
};
using TGstMessageRef = TGstMiniRef<GstMessage>;

// The libav encoders stamp from 1000 h on, and the asf and qt muxers then write that as duration:
// a probe on the encoder's src pad shifts its segment and stamps back to 0.
void AddEncoderRebaseProbe(GstElement* Encoder);

// An element made by factory name, floating reference sunk so the owner holds a real one.
TGstElementRef MakeElement(const char* Factory, const char* Name = nullptr);

}  // namespace lvexport
