// Adapter list, full-screen list and the repair of the adapter, output and mode selection.
#include "RendererFixture.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

namespace {

using namespace lvtest;

// Checks the vendor flags, item texts, index repair, adapter enumeration, object registry and
// window placement of the renderer, mostly by writing its fields directly and then calling one
// method. The selection tests work on made-up adapters, so their expected indexes do not depend on
// the machine. The enumeration and placement tests run the real enumeration stage and need a GUI
// application with a screen. The placement tests share PlaceBorderless for the way into full
// screen, then clear FFullscreen and place the window again for the way back.
struct TVendorCase {
  uint32_t VendorId;
  bool Matrox, NVidia, ATI;
};

TEST(AdapterVendorFlags, ComeFromThePciVendorId) {
  // The first three ids set exactly one flag each and the last two set none, so users of the flags
  // must cope with all three being false.
  const TVendorCase cases[] = {{0x10DE, false, true, false},
                               {0x1002, false, false, true},
                               {0x102B, true, false, false},
                               {0x10005, false, false, false},  // the CPU driver
                               {0x8086, false, false, false}};
  for (const TVendorCase& c : cases) {
    const TQMT_AdapterVendorFlags f = AdapterVendorFlags(c.VendorId);
    // The id is streamed in hex so that a failing row can be found in the table above.
    EXPECT_EQ(f.IsMatrox, c.Matrox) << std::hex << c.VendorId;
    EXPECT_EQ(f.IsNVidia, c.NVidia) << std::hex << c.VendorId;
    EXPECT_EQ(f.IsATI, c.ATI) << std::hex << c.VendorId;
  }
}

TEST(FullscreenModeListItem, NumbersItsTextsAndTheCounter) {
  // The constructor takes this counter by reference, uses its value as the item's number and
  // raises it. Three items therefore get 0, 1 and 2 and leave 3 behind.
  int32_t index = 0;
  TQMT_D3D_Renderer_FullscreenModeListItem a(index, ftBorderlessCurrentDisplay, QStringLiteral("A"), QString(),
                                             QString());
  TQMT_D3D_Renderer_FullscreenModeListItem b(index, ftBorderlessFullDesktop, QStringLiteral("B"),
                                             QStringLiteral("b"), QStringLiteral("hint"));
  TQMT_D3D_Renderer_FullscreenModeListItem c(index, ftExclusiveDXGI, QStringLiteral("C"), QString(), QString());
  EXPECT_EQ(index, 3);
  EXPECT_EQ(a.FDescription, QStringLiteral("0: A"));
  // An empty short text or hint falls back to the description, and the number goes in front of
  // each text. Item a shows "0: A" three times, while b keeps its own "1: b" and "1: hint".
  EXPECT_EQ(a.FShortDescription, QStringLiteral("0: A"));
  EXPECT_EQ(a.FHint, QStringLiteral("0: A"));
  EXPECT_EQ(b.FShortDescription, QStringLiteral("1: b"));
  EXPECT_EQ(b.FHint, QStringLiteral("1: hint"));
  EXPECT_EQ(c.FDescription, QStringLiteral("2: C"));
  EXPECT_TRUE(c.IsExclusiveFullscreen());
  // Being exclusive does not fill the DXGI indexes: they stay at -1 until something sets them
  // after construction.
  EXPECT_EQ(c.FDXGIFullscreen_Index_Adapter, -1);
  EXPECT_EQ(c.FDXGIFullscreen_Index_AdapterOutputMode, -1);
}

TEST(AdapterOutputTexts, DescribeModesAndMissingOutputs) {
  TQMT_DXGIAdapterOutputModeListForFormat list;
  // Only entries 1 and 3 are filled below, so a description that mixed up position and content
  // would show here.
  list.ModeList.resize(4);
  list.ModeList[3] = DXGI_MODE_DESC1{1920, 1080, {60, 1}, 87, DXGI_MODE_SCANLINE_ORDER_PROGRESSIVE,
                                     DXGI_MODE_SCALING_CENTERED, false};
  list.ModeList[1] = DXGI_MODE_DESC1{1280, 720, {60000, 1001}, 87, DXGI_MODE_SCANLINE_ORDER_UPPER_FIELD_FIRST,
                                     DXGI_MODE_SCALING_STRETCHED, true};
  // A whole rate prints without decimals, and the progressive scan order adds no text.
  EXPECT_EQ(list.ModeDescription(3), QStringLiteral("3: 1920x1080 60Hz  Centered"));
  // 60000 / 1001 is 59.940059..., printed with seven significant digits as 59.94006. The field
  // order and the stereo flag each add a part only when they differ from the plain case above.
  EXPECT_EQ(list.ModeDescription(1),
            QStringLiteral("1: 1280x720 59.94006Hz  Stretched  ScanlineOrder[↓]  3D"));
  // An index past the four entries still gives its number and no mode text, instead of reading
  // outside the list.
  EXPECT_EQ(list.ModeDescription(9), QStringLiteral("9: "));

  TQMT_DXGIAdapterInfos adapter;
  EXPECT_EQ(adapter.GetOutputsDescription(), QStringLiteral("Outputs: 0"));
  // Outputs are asked for by index without a check at the call, so a bad index must give null or
  // an empty name.
  EXPECT_EQ(adapter.GetOutput(0), nullptr);
  EXPECT_EQ(adapter.GetOutputName(-1), QString());
  // A default output record has HasOutput unset, and both texts then say so instead of showing
  // empty fields.
  TQMT_DXGIAdapterOutputInfos none;
  EXPECT_EQ(none.OutputName(), QStringLiteral("no output"));
  EXPECT_EQ(none.Description(), QStringLiteral("no output"));
}

// A renderer with a factory and made-up adapters: adapter 0 without outputs, adapter 1 with one
// output holding three modes for the first swap-chain format.
class SelectionCheck : public testing::Test {
 protected:
  // A failed ASSERT in here keeps the test body from running, so the tests may use R and its
  // factory without checking them.
  void SetUp() override {
    R = std::make_unique<TQMT_D3D_Renderer>(nullptr);
    R->FDXGI_Factory = std::make_unique<TQMT_DXGIFactory>();
    QString error;
    ASSERT_EQ(R->FDXGI_Factory->Create(false, error), S_OK);
    // Adapter 0 gets no outputs on purpose: falling back to it shows the difference between a
    // valid adapter and a usable output.
    R->FDXGI_AdapterInfos.push_back(std::make_unique<TQMT_DXGIAdapterInfos>());
    auto withOutput = std::make_unique<TQMT_DXGIAdapterInfos>();
    TQMT_DXGIAdapterOutputInfos o;
    o.HasOutput = true;
    o.DeviceName = QStringLiteral("DISPLAY1");
    TQMT_DXGIAdapterOutputModeListForFormat f;
    // The modes stay at their defaults, because only their count matters: valid mode indexes are 0
    // to 2. The list is sized before push_back copies it into the output.
    f.ModeList.resize(3);
    o.FormatModeList.push_back(f);
    withOutput->FDXGI_AdapterOutputs.push_back(o);
    R->FDXGI_AdapterInfos.push_back(std::move(withOutput));
    // The rates 50, 51 and 52 Hz belong to the renderer and not to an adapter, so their index is
    // repaired even when the chosen adapter has no output.
    for (int i = 0; i < 3; ++i)
      R->FDXGI_AdapterOutputFullscreenRefreshRateList.AddIfNew(QString::number(50 + i) + QStringLiteral("Hz"),
                                                              DXGI_RATIONAL{uint32_t(50 + i), 1});
  }
  std::unique_ptr<TQMT_D3D_Renderer> R;
};

// Device to RefreshRate are written into the renderer before the call, the Want values are read
// from it afterwards, and Result is the answer of the call itself.
struct TSelectionCase {
  int32_t Device, Output, Mode, RefreshRate;
  bool NeedOutput;
  int32_t WantDevice, WantOutput, WantMode, WantRefreshRate;
  bool Result;
};

TEST_F(SelectionCheck, RepairsIndexesAsATable) {
  // Rows one and two differ only in NeedOutput: the repairs are the same, but the answer turns
  // false, so a refused selection has still been changed. An output out of range goes to the first
  // entry, while a mode or refresh rate goes to the last: mode 9 and mode -1 both become 2.
  // Refresh rate 1 in row three is valid and stays.
  const TSelectionCase cases[] = {
      // adapter 5 of 2 falls back to the first adapter, which has no output
      {5, 0, 0, 7, false, 0, -1, -1, 2, true},
      {5, 0, 0, 7, true, 0, -1, -1, 2, false},
      // the adapter with an output: output and mode repaired (mode to its last entry)
      {1, 4, 9, 1, true, 1, 0, 2, 1, true},
      {1, -1, -1, -1, true, 1, 0, 2, 2, true},
  };
  for (const TSelectionCase& c : cases) {
    // All rows share one renderer, so each row must write all four indexes or it would start from
    // the repaired values of the row before.
    R->FDXGI_AdapterIndex_Device = c.Device;
    R->FDXGI_AdapterOutputUsed_Index = c.Output;
    R->FDXGI_AdapterOutputFullscreenModeUsed_Index = c.Mode;
    R->FDXGI_AdapterOutputFullscreenRefreshRateUsed_Index = c.RefreshRate;
    EXPECT_EQ(R->DXGI_Check_UsedAdapterIndexes(c.NeedOutput, false), c.Result) << c.Device << "/" << c.Output;
    EXPECT_EQ(R->FDXGI_AdapterIndex_Device, c.WantDevice);
    // The test never sets this index itself: the check must bring it in line with the repaired
    // device index.
    EXPECT_EQ(R->FDXGI_AdapterIndex_Output, c.WantDevice);
    EXPECT_EQ(R->FDXGI_AdapterOutputUsed_Index, c.WantOutput);
    EXPECT_EQ(R->FDXGI_AdapterOutputFullscreenModeUsed_Index, c.WantMode);
    EXPECT_EQ(R->FDXGI_AdapterOutputFullscreenRefreshRateUsed_Index, c.WantRefreshRate);
  }
}

TEST_F(SelectionCheck, NeedsAFactoryAdaptersAndAnExclusiveItemForFullScreen) {
  // Adapter 1 has an output, so a refusal below can only come from the full-screen list.
  R->FDXGI_AdapterIndex_Device = 1;
  // Only borderless items: no full-screen resolution can be used.
  int32_t index = 0;
  R->FFullscreenModeList.push_back(std::make_unique<TQMT_D3D_Renderer_FullscreenModeListItem>(
      index, ftBorderlessCurrentDisplay, QStringLiteral("x"), QString(), QString()));
  // Index 6 lies outside the one-entry list. It is repaired to 0 although the check then answers
  // false.
  R->FFullscreenMode_Index = 6;
  EXPECT_FALSE(R->DXGI_Check_UsedAdapterIndexes(true, true));
  EXPECT_EQ(R->FFullscreenMode_Index, 0);
  // The same state passes once no full-screen resolution is asked for, which shows that the
  // missing exclusive item caused the refusal above.
  EXPECT_TRUE(R->DXGI_Check_UsedAdapterIndexes(true, false));

  R->FDXGI_AdapterInfos.clear();
  // With a factory but no adapters there is nothing to fall back to, so the device index becomes
  // -1.
  EXPECT_FALSE(R->DXGI_Check_UsedAdapterIndexes(false, false));
  EXPECT_EQ(R->FDXGI_AdapterIndex_Device, -1);
  R->FDXGI_Factory.reset();
  // An index of 3 is out of range for the empty list, so finding it unchanged proves that the
  // check left before any repair.
  R->FDXGI_AdapterIndex_Device = 3;
  EXPECT_FALSE(R->DXGI_Check_UsedAdapterIndexes(false, false));
  EXPECT_EQ(R->FDXGI_AdapterIndex_Device, 3);  // nothing changed without a factory
}

TEST(AdapterEnumeration, ListsTheDriverAndBorderlessItemsOnly) {
  // QGuiApplication::screens() needs a GUI application; a plain core application would make the
  // rest of the test meaningless.
  ASSERT_TRUE(qobject_cast<QGuiApplication*>(QCoreApplication::instance()));
  TQMT_D3D_Renderer R(nullptr);
  R.Renderer_EnumerationStage();
  ASSERT_FALSE(R.FDXGI_AdapterInfos.empty());
  EXPECT_FALSE(R.FDXGI_AdapterInfos[0]->GetDescription().isEmpty());
  EXPECT_EQ(R.FDXGI_AdapterInfos[0]->GetOutputsDescription(), QStringLiteral("Outputs: 0"));

  // Three items are fixed (screen display, work area, full desktop) and each monitor adds one
  // between the second and the last. One monitor gives 4 items, with the full desktop as number 3.
  const int32_t monitors = int32_t(QGuiApplication::screens().size());
  ASSERT_EQ(int32_t(R.FFullscreenModeList.size()), 3 + monitors);
  EXPECT_EQ(R.FFullscreenModeList[0]->FDescription, QStringLiteral("0: Borderless: Screen Display (default)"));
  EXPECT_EQ(R.FFullscreenModeList[1]->FDescription, QStringLiteral("1: Borderless: Screen Workarea"));
  const QString name = QGuiApplication::screens()[0]->name();
  EXPECT_EQ(R.FFullscreenModeList[2]->FDescription, QStringLiteral("2: Borderless: ") + name);
  // The short text ends its prefix with the last character of the screen name: a name ending in 1
  // gives "2: BL@D1".
  EXPECT_TRUE(R.FFullscreenModeList[2]->FShortDescription.startsWith(QStringLiteral("2: BL@D") + name.right(1)));
  EXPECT_EQ(R.FFullscreenModeList.back()->FDescription,
            QString::number(2 + monitors) + QStringLiteral(": Borderless: Full desktop"));
  // The listed adapter has no outputs, and accordingly no exclusive item may appear.
  for (const auto& item : R.FFullscreenModeList) EXPECT_FALSE(item->IsExclusiveFullscreen());

  const QRect g = QGuiApplication::primaryScreen()->geometry();
  // This test sets no render window, so the item has to settle on the primary screen. Only the
  // size is compared, not the position.
  const D3D12_RECT r = R.FFullscreenModeList[0]->GetRect(R);
  EXPECT_EQ(r.right - r.left, g.width());
  EXPECT_EQ(r.bottom - r.top, g.height());
  // A monitor number that no longer exists covers the render window's monitor.
  R.FFullscreenModeList[2]->FBorderlessFullscreen_MonitorNr = 99;
  const D3D12_RECT m = R.FFullscreenModeList[2]->GetRect(R);
  EXPECT_EQ(m.right - m.left, g.width());
  EXPECT_EQ(R.FFullscreenModeList[0]->OuputDescription(R), QStringLiteral("todo"));
  // An index below the range is answered with the text of the first item.
  EXPECT_EQ(R.GetFullscreenModesDescription(-5), R.FFullscreenModeList[0]->FDescription);
  R.FFullscreenModeList.clear();
  // With an empty list there is no first item to fall back to, so the text names the index that
  // was asked for.
  EXPECT_EQ(R.GetFullscreenModesHint(4), QStringLiteral("Invalid fullscreen mode index[4]"));
}

}  // namespace

namespace {

// A registry entry with a fixed id; the registry sorts and compares by this text, not by the
// object's address.
struct TNamedObject : TQMT_D3D_Object {
  // Inside the parentheses Id is the parameter, which hides the member of the same name.
  explicit TNamedObject(const char* Id) : Id(QLatin1String(Id)) {}
  QString ReferenceIDString() const override { return Id; }
  QString Id;
};

TEST(ObjectReferences, KeepOneSortedEntryPerIdAndAnswerNoneOutside) {
  // The objects outlive the renderer: its end unloads whatever is still registered.
  TNamedObject b("b"), a("a"), otherB("b"), missing("x");
  TQMT_D3D_Renderer R(nullptr);
  // Adding b before a shows that the order comes from the id: a is found at index 0 below.
  R.AddObjectReference(&b);
  R.AddObjectReference(&a);
  R.AddObjectReference(&otherB);  // the text is listed: the first object keeps it
  R.AddObjectReference(nullptr);
  // Four calls leave two entries, as the second "b" and the null pointer are both ignored.
  ASSERT_EQ(R.GetObjectReferenceCount(), 2);
  EXPECT_EQ(R.GetObjectReference(0), &a);
  EXPECT_EQ(R.GetObjectReference(1), &b);
  EXPECT_EQ(R.GetObjectReference(-1), nullptr);
  EXPECT_EQ(R.GetObjectReference(2), nullptr);
  R.RemoveObjectReference(&missing);
  EXPECT_EQ(R.GetObjectReferenceCount(), 2);
  // Removing a moves b from index 1 to 0, so an index is no lasting handle to an object.
  R.RemoveObjectReference(&a);
  EXPECT_EQ(R.GetObjectReferenceCount(), 1);
  EXPECT_EQ(R.GetObjectReference(0), &b);
  // Null arguments mean nothing to draw, which is answered with S_FALSE and not with an error
  // code.
  EXPECT_EQ(R.RenderMeshNormals(nullptr, nullptr, nullptr, 1.0f), S_FALSE);
  // Without a swap chain: the release still clears the back-buffer records and answers 1.
  EXPECT_EQ(R.CheckDisableFullscreenState(), S_FALSE);
  EXPECT_EQ(R.ReleaseSwapChain(), S_FALSE);
}

}  // namespace

namespace {

// The renderer goes to the borderless full-screen item of the window's monitor work area.
void PlaceBorderless(TQMT_D3D_Renderer& R, QWindow* Window) {
  // The window must be known before the placement below, since that call moves the window held
  // here.
  R.FRenderWindow = Window;
  R.Renderer_EnumerationStage();
  // At least one monitor item must join the three fixed ones. A failed ASSERT only leaves this
  // helper, so its callers check HasFatalFailure() before going on.
  ASSERT_GE(R.FFullscreenModeList.size(), 4u);
  R.FFullscreen = true;
  R.FFullscreenMode_Index = 1;  // the work area of the window's monitor
  R.Renderer_PlaceOutputWindow();
}

TEST(OutputWindowPlacement, BorderlessItemsCoverTheirRectangleAndWindowedModeComesBack) {
  QWindow window;
  // This rectangle has to come back at the end, so it must differ from the work area.
  window.setGeometry(10, 20, 300, 200);
  TQMT_D3D_Renderer R(nullptr);
  PlaceBorderless(R, &window);
  ASSERT_FALSE(HasFatalFailure());
  const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
  EXPECT_EQ(window.geometry(), work);
  EXPECT_TRUE(window.flags() & Qt::FramelessWindowHint);
  // The placement leaves the rectangle it used in the item, where it can be read afterwards.
  const D3D12_RECT& r = R.FFullscreenModeList[1]->FBorderlessFullscreen_Rect;
  EXPECT_EQ(r.right - r.left, work.width());
  R.FFullscreen = false;
  // With FFullscreen cleared the same call goes the other way, to the geometry and frame the
  // window had before the first placement.
  R.Renderer_PlaceOutputWindow();
  EXPECT_EQ(window.geometry(), QRect(10, 20, 300, 200));
  EXPECT_FALSE(window.flags() & Qt::FramelessWindowHint);
}

}  // namespace

namespace {

// Full screen and back through the window's owner (the visual engine): the owner restores its
// maximised window first, and the renderer's windowed re-initialisation must not undo that.
TEST(OutputWindowPlacement, AWindowItsOwnerRestoredStaysMaximised) {
  QWindow window;
  window.setGeometry(10, 20, 300, 200);
  TQMT_D3D_Renderer R(nullptr);
  PlaceBorderless(R, &window);
  ASSERT_FALSE(HasFatalFailure());
  // The frame must really be gone here, or the last check would hold without anything having been
  // restored.
  ASSERT_TRUE(window.flags() & Qt::FramelessWindowHint);
  // The owner goes back first: frame on, maximised.
  window.setFlag(Qt::FramelessWindowHint, false);
  window.setWindowStates(Qt::WindowMaximized);
  R.FFullscreen = false;
  R.Renderer_PlaceOutputWindow();
  // Applying the remembered 300x200 rectangle now would end the maximised state, so the renderer
  // has to notice that the frame is already back.
  EXPECT_TRUE(window.windowStates() & Qt::WindowMaximized);
  EXPECT_FALSE(window.flags() & Qt::FramelessWindowHint);
}

// A render window inside a form is placed through the window that holds it.
TEST(OutputWindowPlacement, AnEmbeddedRenderWindowPlacesItsHolder) {
  QWindow holder;
  holder.setGeometry(10, 20, 300, 200);
  // The holder is the parent and deletes this window, so there is no delete here. Both windows
  // outlive R, which is declared after them.
  auto* inner = new QWindow(&holder);
  inner->setGeometry(0, 0, 300, 200);
  TQMT_D3D_Renderer R(nullptr);
  // The renderer is given the inner window only and must find the holder through it.
  PlaceBorderless(R, inner);
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_EQ(holder.geometry(), QGuiApplication::primaryScreen()->availableGeometry());
  // A child's position is relative to its parent, so it stays at 0,0 while the holder moves.
  EXPECT_EQ(inner->geometry(), QRect(0, 0, 300, 200));
  R.FFullscreen = false;
  R.Renderer_PlaceOutputWindow();
  EXPECT_EQ(holder.geometry(), QRect(10, 20, 300, 200));
}

}  // namespace
