// A saved project opened through the project document drives the visual engine's own object
// device, picture cache and renderer on lavapipe (validation on): the frame at 5 s shows the
// picture of its load-object command, tinted and moved by the value commands of its address.
// The output is switched on as the program's start does (its window offscreen, images standing in
// for the swap chain), and each frame runs the engine's own steps through the renderer's hooks.
#include "VisualTracksTestSupport.h"

#include "RendererFixture.h"
#include "Techniques.h"

#include "core/Globale_Definitionen_Settings.h"
#include "core/Globale_Definitionen_Setup.h"
#include "project/CommandList_Manager_StoreAccess.h"
#include "project/MehrSpurProjekt.h"
#include "project/MehrSpurProjekt_Hooks.h"
#include "project/MehrSpurProjekt_Manager.h"
#include "render/core/QMT_D3D_Renderer.h"
#include "render/foundation/QMT_Renderer_Types_Antialiasing.h"
#include "render/objects/QMT_D3D_Image.h"
#include "visual/LumaVISO_Manager.h"
#include "visual/LumaVISO_ObjectDevice.h"
#include "visual/LumaVISO_PictureFiles.h"
#include "visual/Visual_CaptureFeed.h"
#include "visual/Visual_EngineLinks.h"
#include "visual/Visual_Hooks.h"
#include "visual_tracks/LumaVISO_ObjectValueCommands.h"

#include <QDir>
#include <QImage>
#include <QWindow>

#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>

using namespace vttest;

namespace {

// The timeline the document is shown in: no tracks of its own.
struct TPlainTimeline : IMehrSpurControlHook {
  TBaseCustomMehrSpurControl* Handle() { return reinterpret_cast<TBaseCustomMehrSpurControl*>(this); }
  bool IsMehrSpurControl(TBaseCustomMehrSpurControl* C) override { return C == Handle(); }
};

TMehrSpurProjekt* gOpened = nullptr;
TCommandListmanager* OpenedStore() { return gOpened != nullptr ? gOpened->CommandListManager() : nullptr; }

// The engine's threads log too.
void Capture(const QString& Text, bool, const QString& Tag, bool) { lvtest::AddCapturedLine(Tag + QStringLiteral(": ") + Text); }

struct TRGB {
  int r, g, b;
};

constexpr int32_t kAddress = 3;
constexpr int32_t kSize = 64;

class EndToEndFrame : public VisualStore {
 protected:
  void SetUp() override {
    VisualStore::SetUp();
    InstallVisualTracksHooks();  // the real classes in every slot
    lvtest::ClearCapturedLines();
    SetLogCallback(&Capture);
    FNotRunningBefore = ProgramNotRunning.exchange(false);
    if (QMT_Renderer_AntialiasingModes.empty()) BuildAntialiasingModes();
    FOldTemp = TempPath;
    TempPath = Dir + QStringLiteral("/temp/");
    QDir().mkpath(TempPath);
    SetMehrSpurControlHook(&Timeline);
    FMessagesBefore = TQMT_D3D12_VkDevice::ValidationMessagesOfProcess();
  }
  void TearDown() override {
    if (M) M->Renderer()->SetRenderer_TimerEnabled(false);
    Opened.reset();
    gOpened = nullptr;
    Base.reset();
    SetLoadObjectBaseTechnique(nullptr);
    SetVisualTracksPictureFiles(nullptr);
    SetVisualTracksObjectDevices(nullptr);
    RemoveVisualHooks();
    M.reset();
    FreeGlobalImageDateiManager();
    GlobalMediaManager = nullptr;
    Transport.reset();
    List.reset();
    SetGlobalMediaManagerClock(nullptr);
    SetMehrSpurControlHook(nullptr);
    EXPECT_EQ(TQMT_D3D12_VkDevice::ValidationMessagesOfProcess(), FMessagesBefore)
        << lvtest::CapturedLines().join(QLatin1Char('\n')).toStdString();
    TempPath = FOldTemp;
    ProgramNotRunning = FNotRunningBefore;
    SetLogCallback(nullptr);
    InstallKindStandIns();
    VisualStore::TearDown();
  }

  // A project file with a load-object command for Picture at the address from 0 to 20 s;
  // Extra places more commands into the same store before the save.
  QString SaveProject(const QString& Picture, const std::function<void(TCommandListmanager*)>& Extra = {}) {
    if (!List) List = std::make_unique<TGlobalMehrspurProjektDateiManager>();
    const QString file = Dir + QStringLiteral("/Show.ORV_Project_lumaVISO_dedovodedada");
    auto doc = std::make_unique<TMehrSpurProjekt>(List.get());
    doc->SetProjektDateiName(file);
    EXPECT_TRUE(doc->ConnectToMehrSpurControl(Timeline.Handle()));
    TCommandListmanager* s = doc->CommandListManager();
    TStoreAccess edit(s, true);
    EXPECT_TRUE(edit.Held());
    auto* c = TCustomCommand::CreateCommand<TLumaVISOObjectLoadObjectCommand>(s);
    c->SetAddress(kAddress);
    c->SetStartZeit(0);
    c->SetDauer(20 * Sec);
    c->SetImageFile(0, Picture);
    edit.Release();
    if (Extra) Extra(s);
    doc->SetFileDirty(true);
    EXPECT_TRUE(doc->SaveProjekt(Timeline.Handle()));
    return file;
  }
  // A value command of the real class ID, linear, with its values.
  static void AddValue(TCommandListmanager* S, int32_t ID, int64_t Start, int64_t Dauer, std::initializer_list<float> V) {
    TCustomCommandClass cls = nullptr;
    for (TCustomCommandClass c : LumaVISOObjectValueClasses())
      if (c->CommandClass_GUID() == ID) cls = c;
    ASSERT_NE(cls, nullptr) << ID;
    TStoreAccess edit(S, true);
    ASSERT_TRUE(edit.Held());
    auto* c = static_cast<TCustomSubTrackFadeValuesCommand*>(cls->Create(S));
    c->SetAddress(kAddress);
    c->SetStartZeit(Start);
    c->SetDauer(Dauer);
    c->SetInterpolation(0);
    int32_t i = 0;
    for (float v : V) c->SetValue(i++, v);
  }
  // The engine started on a project of Picture, white and opaque (a new object's colour and
  // alpha are 0 until its fades raise them).
  void StartOnPicture(const QString& Picture) {
    const QString file = SaveProject(Picture, [](TCommandListmanager* s) {
      AddValue(s, devclass::ObjectFadeColorRGB, 0, 0, {1.0f, 1.0f, 1.0f});
      AddValue(s, devclass::ObjectFadeColorA, 0, 0, {1.0f});
    });
    StartEngine();
    if (HasFatalFailure()) return;
    Open(file);
  }
  QString Picture(const QString& Name, QRgb Colour) {
    QImage im(kSize, kSize, QImage::Format_ARGB32);
    im.fill(Colour);
    const QString path = Dir + QLatin1Char('/') + Name;
    EXPECT_TRUE(im.save(path));
    return path;
  }

  // The running program's engine: the manager with its output on in a 64 x 64 window, the base
  // shader effects, the picture cache, and the hooks the wiring installs. The render timer is
  // stopped: the test makes the frames.
  void StartEngine() {
    SetGlobalMediaManagerClock(&StillClock);
    Transport = std::make_unique<TGlobalMediaManager>(true, false);
    GlobalMediaManager = Transport.get();
    CreateGlobalImageDateiManager();
    M = std::make_unique<TLumaVISOManager>();
    InstallVisualHooks();
    SetVisualDevicesCommandStore(&OpenedStore);
    SetVisualTracksObjectDevices(&VisualEngineObjectDevices());
    SetVisualTracksPictureFiles(&VisualEnginePictureFiles());
    SetLoadObjectBaseTechnique(&VisualEngineGraphicsBaseTechnique);
    TQMT_D3D_Renderer* r = M->Renderer();
    r->FD3D12_EnableDebugLayer = true;
    r->FCurrent_DisplayMode_Width = kSize;
    r->FCurrent_DisplayMode_Height = kSize;
    r->FAutoCalcAspectRatio = false;
    const QString s = QStringLiteral("LumaVISO_Manager");
    GlobalSettings_WriteBool(s, QStringLiteral("Enabled"), true);
    GlobalSettings_WriteBool(s, QStringLiteral("Fullscreen"), false);
    GlobalSettings_WriteInteger(s, QStringLiteral("CaptureInput_Port"), 0);
    Window.resize(kSize, kSize);
    Window.show();
    M->SetOutputForm(&Window);
    M->Finished_Initialization();
    r->SetRenderer_TimerEnabled(false);
    ASSERT_TRUE(M->Enabled()) << lvtest::CapturedLines().join(QLatin1Char('\n')).toStdString();
    ASSERT_TRUE(r->FRenderer_Initialized.load());
    Base = std::make_unique<lvtest::BaseShaderTechniques>(*r, r->FD3D12_Device.get());
    for (const TQMT_D3D_Renderer::TGlobalTechnique& t : TQMT_D3D_Renderer::GlobalTechniques())
      if (t.Handle == &TQMT_D3D_Renderer::FD3D12_ShaderTechnique_BackbufferRendertarget ||
          t.Handle == &TQMT_D3D_Renderer::FD3D12_ShaderTechnique_ObjectDraw_Default ||
          t.Handle == &TQMT_D3D_Renderer::FD3D12_ShaderTechnique_Quad_Blur)
        ASSERT_TRUE(lvtest::BaseShaderTechniques::BecomesValid(t, *r)) << t.Technique;
    r->FColorBackground = {0, 0, 0, 1};
    r->FDontLoadObjectsTime = 0;  // no start-up pause
  }
  void Open(const QString& File) {
    Opened = std::make_unique<TMehrSpurProjekt>(List.get());
    Opened->SetProjektDateiName(File);
    ASSERT_TRUE(Opened->OpenProjekt(Timeline.Handle())) << lvtest::CapturedLines().join(QLatin1Char('\n')).toStdString();
    gOpened = Opened.get();
    // The project's device settings switch the address on (the timeline's settings object
    // hands them to the transport; the stand-in timeline has none).
    M->ObjectDevice(kAddress)->SetEnabled(true);
  }

  // One frame as the render thread makes it: the position handed to the engine, the engine's
  // preparation through the renderer's prepare hook, every head drawn through its render hook,
  // then its end-of-frame hook; the back buffer's pixels.
  std::vector<uint8_t> Frame(int64_t Position) {
    TQMT_D3D_Renderer* r = M->Renderer();
    r->FVisualEngine.load()->SetPlayPosition(Position);
    EXPECT_EQ(M->PlayPosition(), Position);
    r->EvPrepareScene(nullptr);
    EXPECT_TRUE(M->BusyLoadingStr().isEmpty()) << M->BusyLoadingStr().toStdString();
    std::vector<uint8_t> px = lvtest::RunFrame(*r, FNow += 40);
    r->EvFinishedRendering(nullptr);
    return px;
  }
  // Frames at Position until the picture is loaded and drawn (the loader thread uploads it and
  // the shader thread builds the pipeline for the head's target after the first use).
  std::vector<uint8_t> DrawnFrame(int64_t Position) {
    std::vector<uint8_t> px = Frame(Position);
    for (int i = 0; i < 3000 && !Drawn(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      px = Frame(Position);
    }
    TQMT_D3D_Image* image = M->ObjectDevice(kAddress)->ScreenImage();
    EXPECT_TRUE(Drawn()) << "image " << (image != nullptr) << " loaded " << (image && image->FObjectLoaded)
                         << " picture " << (M->ObjectDevice(kAddress)->Actual_ImageValues().Image[0] != nullptr) << "\n"
                         << lvtest::CapturedLines().join(QLatin1Char('\n')).toStdString();
    return px;
  }
  bool Drawn() {
    TQMT_D3D_Image* image = M->ObjectDevice(kAddress)->ScreenImage();
    return image != nullptr && image->FObjectLoaded && image->FDrawCallsLastDraw > 0;
  }
  static TRGB At(const std::vector<uint8_t>& Px, int X, int Y) {
    const size_t i = (size_t(Y) * kSize + size_t(X)) * 4;
    if (i + 3 >= Px.size()) return {-1, -1, -1};
    return {Px[i], Px[i + 1], Px[i + 2]};
  }
  static void Expect(const std::vector<uint8_t>& Px, int X, int Y, TRGB C, int Tol) {
    const TRGB p = At(Px, X, Y);
    EXPECT_NEAR(p.r, C.r, Tol) << X << "," << Y;
    EXPECT_NEAR(p.g, C.g, Tol) << X << "," << Y;
    EXPECT_NEAR(p.b, C.b, Tol) << X << "," << Y;
  }
  static int64_t StillClock() { return 0; }

  TPlainTimeline Timeline;
  std::unique_ptr<TGlobalMehrspurProjektDateiManager> List;
  std::unique_ptr<TMehrSpurProjekt> Opened;
  std::unique_ptr<TGlobalMediaManager> Transport;
  std::unique_ptr<TLumaVISOManager> M;
  std::unique_ptr<lvtest::BaseShaderTechniques> Base;
  QWindow Window;
  QString FOldTemp;
  bool FNotRunningBefore = true;
  int32_t FMessagesBefore = 0;
  int64_t FNow = 50000;
};

// Guards against a project whose load-object command never reaches the screen: the command
// read from the file is the one the device shows at 5 s, and its picture is what the frame has
// at the object's centre.
TEST_F(EndToEndFrame, AnOpenedProjectShowsItsPictureAtTheObjectsCentre) {
  StartOnPicture(Picture(QStringLiteral("plum.png"), qRgb(200, 60, 120)));
  if (HasFatalFailure()) return;

  const std::vector<uint8_t> px = DrawnFrame(5 * Sec);
  const TCustomCommand* shown = M->ObjectDevice(kAddress)->Actual_LoadObjectCommand();
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->ParentCommandListManager(), OpenedStore()) << "the command read from the file";
  EXPECT_EQ(shown->ClassType(), TLumaVISOObjectLoadObjectCommand::StaticClass());
  EXPECT_EQ(static_cast<const TLumaVISOObjectLoadObjectCommand*>(shown)->GetImageFile(0),
            Dir + QStringLiteral("/plum.png"));
  Expect(px, kSize / 2, kSize / 2, {200, 60, 120}, 2);
}

// Guards against value commands that reach the device's record but not the picture: between
// two linear colour commands the frame holds the exact midpoint, and a position command moves
// the picture so its old place shows the background.
TEST_F(EndToEndFrame, TheValueCommandsColourAndPlaceTheObjectInTheFrame) {
  const QString file = SaveProject(Picture(QStringLiteral("white.png"), qRgb(255, 255, 255)), [](TCommandListmanager* s) {
    AddValue(s, devclass::ObjectFadeColorA, 0, 0, {1.0f});
    AddValue(s, devclass::ObjectFadeColorRGB, 2 * Sec, 0, {0.2f, 0.4f, 0.6f});
    AddValue(s, devclass::ObjectFadeColorRGB, 4 * Sec, 2 * Sec, {0.6f, 0.8f, 1.0f});
    // A picture one unit high fills the 64 px view: 0.75 units move its centre 48 px right,
    // past the middle of the view.
    AddValue(s, devclass::ObjectFadePosition, 8 * Sec, 0, {0.75f, 0.0f, 0.0f});
  });
  StartEngine();
  if (HasFatalFailure()) return;
  Open(file);
  if (HasFatalFailure()) return;

  std::vector<uint8_t> px = DrawnFrame(5 * Sec);
  Expect(px, kSize / 2, kSize / 2, {102, 153, 204}, 1);  // (0.4, 0.6, 0.8) of white
  px = Frame(Sec);
  Expect(px, kSize / 2, kSize / 2, {0, 0, 0}, 1);  // before the first: the default colour 0

  px = DrawnFrame(9 * Sec);
  Expect(px, kSize / 2 - 8, kSize / 2, {0, 0, 0}, 1);  // the old place: background
  Expect(px, kSize / 2 + 24, kSize / 2, {153, 204, 255}, 1);  // the moved picture, last colour
}

// Stands in for the capture window: wants one address and level, keeps what it was handed.
struct TFeedStandIn final : IVisualCaptureFeed {
  std::mutex Lock;
  int32_t Address = kAddress, Level = 0;
  int Calls = 0;
  bool Format = false;
  int32_t From = -1;
  TQMT_TextureLevelPicture Picture;
  bool WantedPicture(int32_t& A, int32_t& L) override {
    std::scoped_lock lock(Lock);
    A = Address;
    L = Level;
    return true;
  }
  void TakePicture(int32_t A, const TQMT_TextureLevelPicture& P, bool B8G8R8A8) override {
    std::scoped_lock lock(Lock);
    ++Calls;
    From = A;
    Format = B8G8R8A8;
    Picture = P;
  }
};

// Guards against a capture window fed nothing or the wrong picture: after each frame the
// object's own texture arrives with the picture's pixels, first byte blue, at the wanted level's
// size.
TEST_F(EndToEndFrame, TheCaptureFeedGetsTheObjectsPictureAfterEachFrame) {
  QImage im(kSize, kSize, QImage::Format_ARGB32);
  im.fill(qRgb(200, 100, 50));
  for (int y = 0; y < kSize / 2; ++y)
    for (int x = 0; x < kSize / 2; ++x) im.setPixel(x, y, qRgb(10, 20, 30));
  const QString path = Dir + QStringLiteral("/quarter.png");
  ASSERT_TRUE(im.save(path));
  StartOnPicture(path);
  if (HasFatalFailure()) return;
  TFeedStandIn feed;
  SetVisualCaptureFeed(&feed);
  struct TUnset {
    ~TUnset() { SetVisualCaptureFeed(nullptr); }
  } unset;

  DrawnFrame(5 * Sec);
  int32_t Width = 0, Height = 0;
  {
    std::scoped_lock lock(feed.Lock);
    ASSERT_GT(feed.Calls, 0);
    EXPECT_EQ(feed.From, kAddress);
    ASSERT_TRUE(feed.Format) << "picture format " << feed.Picture.Format;
    const int32_t w = feed.Picture.Width, h = feed.Picture.Height;
    ASSERT_GE(w, kSize);
    ASSERT_GE(h, kSize);
    ASSERT_EQ(feed.Picture.Bits.size(), size_t(feed.Picture.Pitch) * size_t(h));
    const auto px = [&](int X, int Y) {
      const uint8_t* p = feed.Picture.Bits.data() + size_t(Y) * size_t(feed.Picture.Pitch) + size_t(X) * 4;
      return TRGB{p[2], p[1], p[0]};
    };
    // The texture may be larger than the file and hold it behind a border: the picture starts at
    // its first pixel that is not empty.
    int x0 = -1, y0 = -1;
    for (int y = 0; y < h && x0 < 0; ++y)
      for (int x = 0; x < w && x0 < 0; ++x)
        if (feed.Picture.Bits[size_t(y) * size_t(feed.Picture.Pitch) + size_t(x) * 4 + 3] != 0) x0 = x, y0 = y;
    ASSERT_GE(x0, 0) << "an empty picture";
    ASSERT_LE(x0 + kSize, w);
    ASSERT_LE(y0 + kSize, h);
    constexpr int q = kSize / 2;
    for (const auto& [x, y, c] : {std::tuple{0, 0, TRGB{10, 20, 30}}, std::tuple{q - 1, q - 1, TRGB{10, 20, 30}},
                                  std::tuple{q, 0, TRGB{200, 100, 50}}, std::tuple{0, q, TRGB{200, 100, 50}},
                                  std::tuple{kSize - 1, kSize - 1, TRGB{200, 100, 50}}}) {
      const TRGB p = px(x0 + x, y0 + y);
      EXPECT_NEAR(p.r, c.r, 1) << x << "," << y;
      EXPECT_NEAR(p.g, c.g, 1) << x << "," << y;
      EXPECT_NEAR(p.b, c.b, 1) << x << "," << y;
    }
    // Around the picture the texture is empty: no texel shows what its memory held before.
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        if (x >= x0 && x < x0 + kSize && y >= y0 && y < y0 + kSize) continue;
        uint32_t v;
        std::memcpy(&v, feed.Picture.Bits.data() + size_t(y) * size_t(feed.Picture.Pitch) + size_t(x) * 4, 4);
        ASSERT_EQ(v, 0u) << "texel " << x << "," << y << " of " << w << " x " << h;
      }
    Width = w;
    Height = h;
    feed.Calls = 0;
    feed.Level = 1;
  }
  // A picture loaded without mipmaps has no level 1: that frame hands nothing over and says why.
  TQMT_D3D_Image* image = M->ObjectDevice(kAddress)->ScreenImage();
  ASSERT_FALSE(image->FImage_Textures[0].empty());
  ASSERT_EQ(image->FImage_Textures[0][0].Resource()->GPUResource->Desc.MipLevels, 1);
  Frame(5 * Sec);
  {
    std::scoped_lock lock(feed.Lock);
    EXPECT_EQ(feed.Calls, 0);
    EXPECT_TRUE(lvtest::LogHas(QStringLiteral("Capture picture of object 3, level 1 not read: ")));
    feed.Level = 0;
  }
  Frame(5 * Sec);
  {
    std::scoped_lock lock(feed.Lock);
    EXPECT_EQ(feed.Calls, 1);  // once per frame
    EXPECT_EQ(feed.Picture.Width, Width);
    EXPECT_EQ(feed.Picture.Height, Height);
    feed.Calls = 0;
    feed.Address = kAddress + 1;  // an address without a picture
  }
  Frame(5 * Sec);
  std::scoped_lock lock(feed.Lock);
  EXPECT_EQ(feed.Calls, 0);
}

}  // namespace
