// Camera control on the output window: the key table drives the renderer's input controllers only
// while the engine's camera control is on, key release stops an axis while the camera is free,
// and mouse-look turns the camera by the cursor's movement until the left button is released.
#include "RendererFixture.h"

#include "playback/GlobalMedia_Manager.h"
#include "render/core/QMT_D3D_Renderer_Input.h"
#include "render/core/QMT_FormLumaVISOOutput.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>

namespace {

struct TCameraControl final : IQMT_UserCameraControl {
  bool Active() override { return On; }
  void ActiveCameraToFreeMode() override {
    ++ToFree;
    Free = true;
  }
  bool ActiveCameraInFreeMode() override { return Free; }
  bool On = true, Free = false;
  int ToFree = 0;
};

struct TKeyCase {
  int Key;
  TQMTInputController TQMT_D3D_Renderer::*Controller;
  float Destination, Max;
  int32_t Acceleration;
};
using R_ = TQMT_D3D_Renderer;
const TKeyCase kKeys[] = {
    {Qt::Key_Left, &R_::PositionX_Input, -10, 100, 50000},   {Qt::Key_Right, &R_::PositionX_Input, 10, 100, 50000},
    {Qt::Key_Up, &R_::PositionZ_Input, 10, 100, 50000},      {Qt::Key_Down, &R_::PositionZ_Input, -10, 100, 50000},
    {Qt::Key_Shift, &R_::PositionY_Input, 10, 100, 50000},   {Qt::Key_Control, &R_::PositionY_Input, -10, 100, 50000},
    {Qt::Key_Delete, &R_::RotationZ_Input, 50, 50, 5000},    {Qt::Key_PageDown, &R_::RotationZ_Input, -50, 50, 5000},
};

class CameraControl : public testing::TestWithParam<TKeyCase> {
 protected:
  void SetUp() override {
    SetUserCameraControl(&Control);
    R = std::make_unique<TQMT_D3D_Renderer>(nullptr);
  }
  void TearDown() override {
    W.reset();
    R.reset();
    SetUserCameraControl(nullptr);
  }
  bool Key(QEvent::Type Type, int K) {
    QKeyEvent e(Type, K, Qt::NoModifier);
    e.ignore();
    return W->WndProc(&e);
  }
  TCameraControl Control;
  std::unique_ptr<TQMT_D3D_Renderer> R;
  std::unique_ptr<TFormLumaVISOOutput> W;
};

TEST_P(CameraControl, AKeyOfTheTableDrivesItsAxisWhileCameraControlIsOn) {
  const TKeyCase& c = GetParam();
  TQMTInputController& axis = (*R).*c.Controller;
  EXPECT_TRUE(CameraControlKeyDown(*R, c.Key));
  EXPECT_EQ(Control.ToFree, 1);
  EXPECT_FLOAT_EQ(axis.VDestination, c.Destination);
  EXPECT_FLOAT_EQ(axis.VMax, c.Max);
  EXPECT_EQ(axis.AnpassungsDauerBeschleunigung, c.Acceleration);
  EXPECT_EQ(axis.AnpassungsDauerVerzoegerung, 100);
  EXPECT_EQ(axis.ZeitBisZurDeAktivierung, 0);
  // Released while the camera is free: the axis slows to a stop, keeping its ramp.
  EXPECT_TRUE(CameraControlKeyUp(*R, c.Key));
  EXPECT_FLOAT_EQ(axis.VDestination, 0);
  EXPECT_FLOAT_EQ(axis.VMax, c.Max);
}
INSTANTIATE_TEST_SUITE_P(Table, CameraControl, testing::ValuesIn(kKeys));

TEST_F(CameraControl, WithoutCameraControlNoKeyIsTakenAndOtherKeysNever) {
  Control.On = false;
  EXPECT_FALSE(CameraControlKeyDown(*R, Qt::Key_Left));
  EXPECT_FLOAT_EQ(R->PositionX_Input.VDestination, 0);
  EXPECT_EQ(Control.ToFree, 0);
  EXPECT_FALSE(CameraControlKeyUp(*R, Qt::Key_Left));  // the camera is not free
  Control.On = true;
  EXPECT_FALSE(CameraControlKeyDown(*R, Qt::Key_A));
  EXPECT_EQ(Control.ToFree, 0);
  // Key up of any key is taken while the camera is free; it changes nothing.
  Control.Free = true;
  EXPECT_TRUE(CameraControlKeyUp(*R, Qt::Key_A));
}

TEST_F(CameraControl, MouseLookTurnsByFiveTimesTheMovementWithinTheMaximum) {
  CameraControlMouseLook(*R, 4, -3);
  EXPECT_FLOAT_EQ(R->RotationX_Input.VDestination, 20);
  EXPECT_FLOAT_EQ(R->RotationY_Input.VDestination, 15);  // moving up turns up
  EXPECT_EQ(R->RotationX_Input.AnpassungsDauerBeschleunigung, 500);
  EXPECT_EQ(R->RotationX_Input.AnpassungsDauerVerzoegerung, 500);
  EXPECT_EQ(R->RotationX_Input.ZeitBisZurDeAktivierung, 100);  // stops by itself when the mouse rests
  CameraControlMouseLook(*R, -300, 0);
  EXPECT_FLOAT_EQ(R->RotationX_Input.VDestination, -100);
}

TEST_F(CameraControl, TheWindowPassesKeysAndMouseLookOnAndTheReleaseStopsEverything) {
  W = std::make_unique<TFormLumaVISOOutput>(R.get());
  W->setGeometry(100, 100, 640, 360);
  W->show();
  EXPECT_TRUE(Key(QEvent::KeyPress, Qt::Key_Up));
  EXPECT_FLOAT_EQ(R->PositionZ_Input.VDestination, 10);
  EXPECT_TRUE(Key(QEvent::KeyRelease, Qt::Key_Up));
  EXPECT_FLOAT_EQ(R->PositionZ_Input.VDestination, 0);

  W->WindowActivationTime = -1000;  // long since activated
  const QPointF at(100, 100);
  QMouseEvent press(QEvent::MouseButtonPress, at, W->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(W.get(), &press);
  ASSERT_TRUE(W->LeftMouseButtonDown);
  const QPointF moved = at + QPointF(6, 2);
  QMouseEvent move(QEvent::MouseMove, moved, W->mapToGlobal(moved), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
  // The first move hides the cursor and takes its place as the look's centre.
  EXPECT_TRUE(W->WndProc(&move));
  EXPECT_EQ(W->cursor().shape(), Qt::BlankCursor);
  EXPECT_EQ(W->OldMausPos, W->mapToGlobal(moved).toPoint());
  const QPointF further = moved + QPointF(6, 2);
  QMouseEvent look(QEvent::MouseMove, further, W->mapToGlobal(further), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
  EXPECT_TRUE(W->WndProc(&look));
  EXPECT_FLOAT_EQ(R->RotationX_Input.VDestination, 30);
  EXPECT_FLOAT_EQ(R->RotationY_Input.VDestination, -10);
  QMouseEvent release(QEvent::MouseButtonRelease, moved, W->mapToGlobal(moved), Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  QApplication::sendEvent(W.get(), &release);
  EXPECT_FALSE(W->LeftMouseButtonDown);
  EXPECT_NE(W->cursor().shape(), Qt::BlankCursor);
  EXPECT_FLOAT_EQ(R->RotationX_Input.VDestination, 0);
  EXPECT_FLOAT_EQ(R->RotationX_Input.VMax, 0);  // all controllers reset
  // Without camera control the same drag does not look around.
  Control.On = false;
  QApplication::sendEvent(W.get(), &press);
  EXPECT_FALSE(W->WndProc(&move));
  EXPECT_FLOAT_EQ(R->RotationX_Input.VDestination, 0);
  QApplication::sendEvent(W.get(), &release);
}

}  // namespace
