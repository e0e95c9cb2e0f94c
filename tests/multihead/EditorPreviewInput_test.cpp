// The editors' preview drops input queued while a step or a question ran: a declined delete's
// click must not go on to drag, and one wheel burst makes one zoom step. Events carry their
// platform time; a fake owner counts what reaches it.
#include "multihead/QMT_EditorPreviewWindow.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMouseEvent>
#include <QWheelEvent>

namespace {

struct TCounting : IQMT_EditorPreviewOwner {
  bool Paint() override { return false; }
  void RequestPaint() override {}
  void PreviewMouse(QMouseEvent*, int32_t Msg) override { Msgs.push_back(Msg); }
  void PreviewWheel(QWheelEvent*) override { ++Wheels; }
  std::vector<int32_t> Msgs;
  int Wheels = 0;
};

void SendMouse(QWindow& W, QEvent::Type Type, quint64 Stamp) {
  QMouseEvent e(Type, QPointF(10, 10), QPointF(10, 10), Qt::LeftButton,
                Type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
  e.setTimestamp(Stamp);
  QCoreApplication::sendEvent(&W, &e);
}

void SendWheel(QWindow& W, quint64 Stamp) {
  QWheelEvent e(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                Qt::NoScrollPhase, false);
  e.setTimestamp(Stamp);
  QCoreApplication::sendEvent(&W, &e);
}

TEST(EditorPreviewInput, InputStampedWhileAQuestionRanIsDroppedAndLaterInputIsNot) {
  TCounting owner;
  TQMT_EditorPreviewWindow w(&owner);
  SendMouse(w, QEvent::MouseButtonDblClick, 1000);
  ASSERT_EQ(owner.Msgs, std::vector<int32_t>{emmLButtonDblClk});
  // The question was open for 500 ms: the release and moves made meanwhile are void.
  QMouseEvent trigger(QEvent::MouseButtonDblClick, QPointF(10, 10), QPointF(10, 10), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
  trigger.setTimestamp(1000);
  w.DropInputQueuedDuring(trigger, 500);
  SendMouse(w, QEvent::MouseButtonRelease, 1100);
  SendMouse(w, QEvent::MouseMove, 1499);
  SendWheel(w, 1200);
  EXPECT_EQ(owner.Msgs.size(), 1u);
  EXPECT_EQ(owner.Wheels, 0);
  SendMouse(w, QEvent::MouseMove, 1500);
  SendWheel(w, 1600);
  EXPECT_EQ(owner.Msgs, (std::vector<int32_t>{emmLButtonDblClk, emmMouseMove}));
  EXPECT_EQ(owner.Wheels, 1);
}

TEST(EditorPreviewInput, ADoubleClickAnsweredAtOnceDropsNothingAfterIt) {
  TCounting owner;
  TQMT_EditorPreviewWindow w(&owner);
  SendMouse(w, QEvent::MouseButtonDblClick, 1000);
  SendMouse(w, QEvent::MouseButtonRelease, 1000);
  EXPECT_EQ(owner.Msgs, (std::vector<int32_t>{emmLButtonDblClk, emmLButtonUp}));
}

}  // namespace
