// Guards the renderer log line and the result check: the tag must carry the frame's position
// and number only while the renderer runs, failures must always be logged in the exact line
// form (and raised when asked), successes only when asked, and Vulkan results must go through
// the same check.

#include "common/LogCapture.h"
#include "common/FakeRendererState.h"
#include "render/foundation/QMT_Renderer_Hooks.h"
#include "render/foundation/QMT_Renderer_Types_Log.h"

#include "core/Globale_Definitionen_Log.h"

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

#include <optional>
#include <thread>

namespace {

// The capture of the running test; its fixture starts it.
std::optional<lvtest::TLogCapture> g_Log;

// Number of boxes shown since SetUp. The threaded test reads it only after the join, so a plain
// int is enough.
int g_Boxes = 0;
// Takes the place of the message box and checks the fixed caption and time-out on each call. The
// running count lets a test tell one box from two.
int32_t CountBox(const QString&, const QString& Caption, int32_t, int32_t TimeOut) {
  EXPECT_EQ(Caption, QStringLiteral("DX-Error: "));
  EXPECT_EQ(TimeOut, 20000);
  return ++g_Boxes;
}

class RendererLogLines : public testing::Test {
 protected:
  void SetUp() override {
    g_Boxes = 0;
    g_Log.emplace();
    SetRendererMessageBoxHook(&CountBox);
    // 65250 ms is 1 minute, 5 seconds and 250 ms, shown as 0:01:05.250 in the tag. Filling the
    // fake does not attach it; a test that needs it calls SetRendererStateHook itself.
    renderer.PositionMS = 65250;
    renderer.FrameNr = 4711;
    renderer.DeviceIfAny = true;
  }
  void TearDown() override {
    g_Log.reset();
    // The hook holds a bare pointer to the renderer member, which dies with the fixture. It has to
    // be cleared here, or later log calls would read a destroyed object.
    SetRendererStateHook(nullptr);
    SetRendererMessageBoxHook(nullptr);
  }
  lvtest::FakeRendererState renderer;
};

}  // namespace

TEST_F(RendererLogLines, TagCarriesPositionAndFrameOnlyWhileTheRendererRuns) {
  // Without a state hook there is no renderer to ask, so the tag stays plain.
  RendererLog(QStringLiteral("a"));
  SetRendererStateHook(&renderer);
  RendererLog(QStringLiteral("b"));
  // A renderer that is still initializing counts as not running, although a device is present and
  // a position is set.
  renderer.Initializing = true;
  RendererLog(QStringLiteral("c"));
  renderer.Initializing = false;
  // A negative position keeps its sign in front of the whole time: -1500 ms becomes -0:00:01.500,
  // not a wrapped or clamped value.
  renderer.PositionMS = -1500;
  // A tag given by the caller replaces the default one completely, so position and frame number
  // are left out as well.
  RendererLog(QStringLiteral("d"), false, QStringLiteral("Own"));
  // The second argument arrives as the Pump flag of the captured line; left out, it is false, as
  // line "a" shows.
  RendererLog(QStringLiteral("e"), true);
  ASSERT_EQ(g_Log->Lines().size(), 5);
  EXPECT_EQ(g_Log->Lines()[0].Tag, QStringLiteral("ORV-Renderer"));
  EXPECT_EQ(g_Log->Lines()[1].Tag, QStringLiteral("ORV-Renderer[0:01:05.250  #4711]"));
  EXPECT_EQ(g_Log->Lines()[2].Tag, QStringLiteral("ORV-Renderer"));
  EXPECT_EQ(g_Log->Lines()[3].Tag, QStringLiteral("Own"));
  EXPECT_EQ(g_Log->Lines()[4].Tag, QStringLiteral("ORV-Renderer[-0:00:01.500  #4711]"));
  EXPECT_TRUE(g_Log->Lines()[0].ToFile);
  EXPECT_FALSE(g_Log->Lines()[0].Pump);
  EXPECT_TRUE(g_Log->Lines()[4].Pump);
}

// One success code with the request to log it and the text passed in. These codes are not
// negative, so none may count as a failure.
struct SuccessCase {
  int32_t code;
  bool logSuccess;
  const char* text;
  const char* want;  // nullptr: nothing logged
};
class CheckSuccess : public testing::TestWithParam<SuccessCase> {
 protected:
  void SetUp() override {
    g_Log.emplace();
  }
  void TearDown() override { g_Log.reset(); }
};

TEST_P(CheckSuccess, LogsOnlyWhenAskedAndNamesSFalse) {
  const SuccessCase& c = GetParam();
  // A marker value that shows whether the out parameter was written at all.
  QString result = QStringLiteral("untouched");
  // The second argument asks for a message box, the third for an exception. Raising is switched on
  // here, so a success code taken for a failure would end the test with an exception.
  EXPECT_EQ(DXCheckResult(c.code, false, true, QString::fromLatin1(c.text), c.logSuccess, QString(), &result),
            c.code);
  if (!c.want) {
    EXPECT_TRUE(g_Log->Lines().empty());
    EXPECT_EQ(result, QStringLiteral("untouched"));
  } else {
    ASSERT_EQ(g_Log->Lines().size(), 1);
    EXPECT_EQ(g_Log->Lines()[0].Text, QString::fromLatin1(c.want));
    EXPECT_EQ(result, QString::fromLatin1(c.want));
  }
}
// Asking for the log line is not enough when the text is empty: the second row logs nothing. Code
// 1 is named S_FALSE, while 2 has no special name and reads as a plain OK.
INSTANTIATE_TEST_SUITE_P(Codes, CheckSuccess,
                         testing::Values(SuccessCase{0, false, "Create", nullptr},
                                         SuccessCase{0, true, "", nullptr},
                                         SuccessCase{0, true, "Create", "Create: OK"},
                                         SuccessCase{1, true, "Create", "Create: OK(S_FALSE)"},
                                         SuccessCase{2, true, "Create", "Create: OK"}));

TEST_F(RendererLogLines, FailureLineEndsWithTwoBracketsAndIsAlwaysLogged) {
  QString result;
  // Box, exception and success logging are all off, yet the line must still appear, because
  // failures do not depend on these switches.
  EXPECT_EQ(DXCheckResult(E_INVALIDARG, false, false, QStringLiteral("CreateTexture"), false,
                          QStringLiteral("T"), &result),
            E_INVALIDARG);
  // HResultToText already closes its own bracket, and the check adds a second one. The doubled
  // bracket is part of the expected line.
  const QString want = QStringLiteral(
      "CreateTexture: FAILED: ERROR [0x80070057: E_INVALIDARG, \"An invalid parameter was passed to the "
      "returning "
      "function\"]]");
  ASSERT_EQ(g_Log->Lines().size(), 1);
  EXPECT_EQ(g_Log->Lines()[0].Text, want);
  EXPECT_EQ(g_Log->Lines()[0].Tag, QStringLiteral("T"));
  EXPECT_EQ(result, want);
  // The top bit makes the value negative and so a failure. Unlike a success, a failure with an
  // empty text is still logged, and the line then starts with the colon.
  DXCheckResult(int32_t(0x80001234), false, false, QString());
  EXPECT_EQ(g_Log->Lines()[1].Text, QStringLiteral(": FAILED: ERROR [0x80001234: unknown]]"));
}

TEST_F(RendererLogLines, RaiseAndBoxOnlyWhereAskedAndBoxOnlyOnTheMainThread) {
  EXPECT_THROW(DXCheckResult(E_FAIL, true, true, QStringLiteral("Main")), EDirectX);
  EXPECT_EQ(g_Boxes, 1);
  // The exception has to be caught inside the lambda, because one that leaves a thread function
  // ends the whole process.
  std::thread render([] {
    try {
      DXCheckResult(E_FAIL, true, true, QStringLiteral("Render"));
      // Reached only when the check returns instead of throwing.
      ADD_FAILURE() << "no exception";
    } catch (const EDirectX& e) {
      EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Render: FAILED: ERROR [0x80004005")));
    }
  });
  // Box count and log lines are read only after the join, so the render thread can no longer
  // change them.
  render.join();
  // Still 1: the render thread asked for a box too, but only the main thread may show one. Both
  // failures were logged all the same.
  EXPECT_EQ(g_Boxes, 1);
  EXPECT_EQ(g_Log->Lines().size(), 2);
}

TEST(HResultText, SuccessOtherThanZeroIsShownAsError) {
  EXPECT_EQ(HResultToText(0), QStringLiteral("OK"));
  // This function treats only 0 as OK. Telling S_FALSE from a failure is the work of
  // DXCheckResult, which writes OK(S_FALSE) for the same code.
  EXPECT_EQ(HResultToText(1),
            QStringLiteral("ERROR [0x00000001: S_FALSE, \"Call successful, but returned FALSE\"]"));
  EXPECT_EQ(HResultToText(VK_SUCCESS), QStringLiteral("OK"));
  // VK_ERROR_DEVICE_LOST is -4, printed as its unsigned 32-bit pattern 0xFFFFFFFC.
  EXPECT_EQ(
      HResultToText(VK_ERROR_DEVICE_LOST),
      QStringLiteral(
          "ERROR [0xFFFFFFFC: VK_ERROR_DEVICE_LOST, \"The logical or physical device has been lost\"]"));
}

// Fault: Win32 codes that this program returns itself were logged as ": unknown".
TEST(HResultText, Win32CodesSayWhatFailed) {
  struct TCase {
    uint32_t Code;
    const char* Want;
  };
  // Codes of the form 0x8007xxxx carry a Win32 code in the low 16 bits. Some have a name and a
  // quoted text, others the bare message with its line break before the bracket. One without
  // either shows its number: 0x04D2 is 1234.
  const TCase cases[] = {
      {0x80070026u, "ERROR [0x80070026: Reached the end of the file.\r\n]"},
      {0x80070032u, "ERROR [0x80070032: The request is not supported.\r\n]"},
      {0x80070002u, "ERROR [0x80070002: DXERROR_FILE_NOT_FOUND, \"File not found\"]"},
      {0x80070005u, "ERROR [0x80070005: E_ACCESSDENIED, \"Accessdenied\"]"},
      {0x8007000Eu, "ERROR [0x8007000E: E_OUTOFMEMORY, \"Ran out of memory\"]"},
      {0x80070057u,
       "ERROR [0x80070057: E_INVALIDARG, \"An invalid parameter was passed to the returning function\"]"},
      {0x800704D2u, "ERROR [0x800704D2: Win32 error 1234]"},
  };
  for (const TCase& c : cases) EXPECT_EQ(HResultToText(int32_t(c.Code)).toStdString(), c.Want);
}

TEST_F(RendererLogLines, VulkanResultsGoThroughTheSameCheck) {
  // The value is -1000001004, which is 0xC4653214 as an unsigned pattern. Being negative, it takes
  // the same failure path as an HRESULT.
  EXPECT_EQ(DXCheckResult(VK_ERROR_OUT_OF_DATE_KHR, false, false, QStringLiteral("vkQueuePresentKHR")),
            VK_ERROR_OUT_OF_DATE_KHR);
  ASSERT_EQ(g_Log->Lines().size(), 1);
  EXPECT_TRUE(g_Log->Lines()[0].Text.startsWith(
      QStringLiteral("vkQueuePresentKHR: FAILED: ERROR [0xC4653214: VK_ERROR_OUT_OF_DATE_KHR, ")));
  EXPECT_TRUE(g_Log->Lines()[0].Text.endsWith(QStringLiteral("]]")));
  // VK_SUBOPTIMAL_KHR is positive, so it counts as success and must not raise even though raising
  // is on. Its name is still put into the line.
  DXCheckResult(VK_SUBOPTIMAL_KHR, false, true, QStringLiteral("Present"), true);
  DXCheckResult(VK_SUCCESS, false, true, QStringLiteral("Submit"), true);
  ASSERT_EQ(g_Log->Lines().size(), 3);
  EXPECT_EQ(g_Log->Lines()[1].Text, QStringLiteral("Present: OK(VK_SUBOPTIMAL_KHR)"));
  EXPECT_EQ(g_Log->Lines()[2].Text, QStringLiteral("Submit: OK"));
  EXPECT_THROW(DXCheckResult(VK_ERROR_DEVICE_LOST, false, true, QStringLiteral("x")), EDirectX);
}
