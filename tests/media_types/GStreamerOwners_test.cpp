// A structure's owner on a throw; the bus drain every bus reader shares (first error kept, the
// rest handed on, waits that end on their message or an error) and the walks over a bin's
// elements and an element's pads.

#include "media_types/QMT_GStreamer_Owners.h"

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

#include <stdexcept>
#include <vector>

using namespace gstown;

namespace {

class GStreamerOwners : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { EnsureGStreamer(); }
};

TElement Named(const char* Factory, const char* Name) {
  TElement e = MakeElement(Factory, Name);
  EXPECT_TRUE(e) << Factory;
  return e;
}

void PostError(GstBus* Bus, GstElement* From, const char* Text) {
  GError* e = g_error_new_literal(GST_STREAM_ERROR, GST_STREAM_ERROR_DECODE, Text);
  gst_bus_post(Bus, gst_message_new_error(GST_OBJECT(From), e, "details"));
  g_error_free(e);
}

void PostWarning(GstBus* Bus, GstElement* From, const char* Text) {
  GError* e = g_error_new_literal(GST_STREAM_ERROR, GST_STREAM_ERROR_FAILED, Text);
  gst_bus_post(Bus, gst_message_new_warning(GST_OBJECT(From), e, nullptr));
  g_error_free(e);
}

// A throw while a structure is held (between its making and its hand-over) must still free it,
// and with it the references it holds: seen on the element it holds.
TEST_F(GStreamerOwners, AStructureIsFreedWhenAThrowLeavesItsScope) {
  const TElement e = Named("identity", "held");
  EXPECT_THROW(
      {
        const TStructure s(Adopt, gst_structure_new("s", "element", GST_TYPE_ELEMENT, e.get(), nullptr));
        EXPECT_EQ(GST_OBJECT_REFCOUNT_VALUE(e.get()), 2);
        throw std::runtime_error("mid-way");
      },
      std::runtime_error);
  EXPECT_EQ(GST_OBJECT_REFCOUNT_VALUE(e.get()), 1);
}

TEST_F(GStreamerOwners, DrainKeepsTheFirstErrorAndHandsOnTheRest) {
  const TBus bus(Adopt, gst_bus_new());
  const TElement a = Named("identity", "decoder-a"), b = Named("identity", "decoder-b");
  PostWarning(bus.get(), a.get(), "late");
  gst_bus_post(bus.get(), gst_message_new_element(GST_OBJECT(a.get()), gst_structure_new_empty("note")));
  PostError(bus.get(), a.get(), "broken frame");
  PostError(bus.get(), a.get(), "broken frame");  // the same element repeating itself
  PostError(bus.get(), b.get(), "no data");
  gst_bus_post(bus.get(), gst_message_new_eos(GST_OBJECT(b.get())));

  QStringList lines;
  std::vector<GstMessageType> handed;
  TBusDrain drain([&](const QString& L) { lines << L; },
                  [&](GstMessage* M) { handed.push_back(GST_MESSAGE_TYPE(M)); });
  QStringList errors;  // each new error once, as a reader shows it
  drain.SetErrorHandler([&](GstMessage*, const QString& Source, const QString& Text) { errors << Source + QStringLiteral(": ") + Text; });
  EXPECT_EQ(drain.Drain(bus.get()), 2);
  EXPECT_FALSE(gst_bus_have_pending(bus.get()));
  ASSERT_TRUE(drain.HasError());
  EXPECT_EQ(drain.ErrorText(), QStringLiteral("broken frame"));
  EXPECT_EQ(drain.ErrorSource(), QStringLiteral("decoder-a"));
  EXPECT_EQ(GST_MESSAGE_SRC(drain.FirstError()), GST_OBJECT(a.get()));
  EXPECT_EQ(handed, (std::vector<GstMessageType>{GST_MESSAGE_WARNING, GST_MESSAGE_ELEMENT, GST_MESSAGE_EOS}));
  EXPECT_EQ(lines, (QStringList{QStringLiteral("WARNING from decoder-a: late"),
                                QStringLiteral("ERROR from decoder-a: broken frame (details)"),
                                QStringLiteral("ERROR from decoder-b: no data (details)")}));

  // A later drain of the same graph keeps the first error.
  PostError(bus.get(), b.get(), "worse");
  EXPECT_EQ(drain.Drain(bus.get()), 1);
  EXPECT_EQ(drain.ErrorText(), QStringLiteral("broken frame"));
  EXPECT_EQ(errors, (QStringList{QStringLiteral("decoder-a: broken frame"), QStringLiteral("decoder-b: no data"),
                                 QStringLiteral("decoder-b: worse")}));
  EXPECT_EQ(drain.Drain(nullptr), 0);
}

TEST_F(GStreamerOwners, WaitEndsOnItsMessageOrAnError) {
  const TBus bus(Adopt, gst_bus_new());
  const TElement a = Named("identity", "source");
  int handed = 0;
  TBusDrain drain({}, [&](GstMessage*) { ++handed; });

  EXPECT_FALSE(drain.WaitFor(bus.get(), GST_MESSAGE_EOS, 0));  // nothing waiting: the time-out

  gst_bus_post(bus.get(), gst_message_new_element(GST_OBJECT(a.get()), gst_structure_new_empty("note")));
  gst_bus_post(bus.get(), gst_message_new_async_done(GST_OBJECT(a.get()), GST_CLOCK_TIME_NONE));
  gst_bus_post(bus.get(), gst_message_new_eos(GST_OBJECT(a.get())));
  TMessage m = drain.WaitFor(bus.get(), GST_MESSAGE_ASYNC_DONE, GST_SECOND);
  ASSERT_TRUE(m);
  EXPECT_EQ(GST_MESSAGE_TYPE(m.get()), GST_MESSAGE_ASYNC_DONE);
  EXPECT_EQ(handed, 2);  // the element message on the way, and the wait's own message
  EXPECT_TRUE(gst_bus_have_pending(bus.get()));  // the EOS stays for the next reader

  PostError(bus.get(), a.get(), "gone");
  m = drain.WaitFor(bus.get(), GST_MESSAGE_ASYNC_DONE, GST_SECOND);
  ASSERT_TRUE(m);
  EXPECT_EQ(GST_MESSAGE_TYPE(m.get()), GST_MESSAGE_ERROR);
  EXPECT_EQ(drain.ErrorText(), QStringLiteral("gone"));
  EXPECT_EQ(handed, 3);  // the EOS, never the error
}

// A real graph, to its end or to its failure: the wait's message, the failing element's name.
TEST_F(GStreamerOwners, WaitForTheEndOfARealGraph) {
  struct TCase {
    const char* Description;
    GstMessageType Ends;
    const char* Source;
  };
  for (const TCase& c : {TCase{"fakesrc num-buffers=3 ! fakesink", GST_MESSAGE_EOS, nullptr},
                         TCase{"filesrc name=missing location=/nonexistent/clip.mov ! fakesink", GST_MESSAGE_ERROR,
                               "missing"}}) {
    SCOPED_TRACE(c.Description);
    TError error;
    const TElement pipeline(Sink, gst_parse_launch(c.Description, error.out()));
    ASSERT_TRUE(pipeline);
    const TBus bus(Adopt, gst_element_get_bus(pipeline.get()));
    gst_element_set_state(pipeline.get(), GST_STATE_PLAYING);
    TBusDrain drain;
    const TMessage m = drain.WaitFor(bus.get(), GST_MESSAGE_EOS, 10 * GST_SECOND);
    gst_element_set_state(pipeline.get(), GST_STATE_NULL);
    ASSERT_TRUE(m);
    EXPECT_EQ(GST_MESSAGE_TYPE(m.get()), c.Ends);
    EXPECT_EQ(drain.HasError(), c.Source != nullptr);
    if (c.Source) {
      EXPECT_EQ(drain.ErrorSource(), QString::fromUtf8(c.Source));
    }
  }
}

TEST_F(GStreamerOwners, ForEachElementYieldsOwners) {
  const TElement pipeline(Sink, gst_pipeline_new("outer"));
  TElement inner(Sink, gst_bin_new("inner"));
  gst_bin_add_many(GST_BIN(inner.get()), MakeElement("identity", "deep-1").release(),
                   MakeElement("identity", "deep-2").release(), nullptr);
  gst_bin_add_many(GST_BIN(pipeline.get()), MakeElement("fakesrc", "top-1").release(), inner.get(), nullptr);

  auto names = [&](TDepth Depth) {
    QStringList out;
    ForEachElement(
        GST_BIN(pipeline.get()), [&](const TElement& E) { out << QString::fromUtf8(GST_OBJECT_NAME(E.get())); },
        Depth);
    out.sort();
    return out;
  };
  EXPECT_EQ(names(TDepth::Children), (QStringList{QStringLiteral("inner"), QStringLiteral("top-1")}));
  EXPECT_EQ(names(TDepth::Nested), (QStringList{QStringLiteral("deep-1"), QStringLiteral("deep-2"),
                                                QStringLiteral("inner"), QStringLiteral("top-1")}));

  // Fn returning false stops; a kept owner outlives the bin's reference.
  int visited = 0;
  TElement kept;
  ForEachElement(GST_BIN(pipeline.get()), [&](TElement E) {
    ++visited;
    kept = std::move(E);
    return false;
  });
  EXPECT_EQ(visited, 1);
  ASSERT_TRUE(kept);
  const int before = GST_OBJECT_REFCOUNT_VALUE(kept.get());
  gst_bin_remove(GST_BIN(pipeline.get()), kept.get());
  EXPECT_EQ(GST_OBJECT_REFCOUNT_VALUE(kept.get()), before - 1);  // ours alone holds it now

  int pads = 0, sourcePads = 0;
  const TElement identity = MakeElement("identity");
  ForEachPad(identity.get(), [&](const TPad&) { ++pads; });
  ForEachPad(
      identity.get(), [&](const TPad& P) { sourcePads += GST_PAD_IS_SRC(P.get()) ? 1 : 100; }, true);
  EXPECT_EQ(pads, 2);
  EXPECT_EQ(sourcePads, 1);
}

}  // namespace
