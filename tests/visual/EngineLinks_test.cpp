// The running engine as the image objects, the interactivity messages and the load-object
// commands reach it: each answer comes from the device of the asked address.
#include "ObjectTestSupport.h"

#include "render/core/QMT_D3D_Renderer.h"
#include "render/foundation/QMT_Renderer_Types_Antialiasing.h"
#include "render/objects/QMT_D3D_Image.h"
#include "render/objects/QMT_D3D_Image_Engine.h"
#include "project/CommandList_Manager_Registry.h"
#include "project/CommandList_Manager_StoreAccess.h"
#include "visual/LumaVISO_Manager.h"
#include "visual/QMT_InteractivityManagementClasses.h"
#include "visual/Visual_EngineLinks.h"
#include "visual/Visual_Hooks.h"
#include "visual_tracks/LumaVISO_LoadObjectCommand.h"

#include <mutex>
#include <set>
#include <thread>

using namespace devtest;

namespace {

// Each test gets its own manager, with the hooks installed after it is built and removed before it
// is destroyed. A test may reset M itself to look at the state without an engine; the second reset
// in TearDown then does nothing.
class EngineLinks : public ObjectFixture {
 protected:
  void SetUp() override {
    ObjectFixture::SetUp();
    // exchange stores false and returns the former value in one step. TearDown writes that value
    // back, because the flag outlives the fixture and later tests would otherwise see it changed.
    FNotRunningBefore = ProgramNotRunning.exchange(false);
    // The table of modes also outlives the fixture, so only the first test that finds it empty
    // builds it.
    if (QMT_Renderer_AntialiasingModes.empty()) BuildAntialiasingModes();
    M = std::make_unique<TLumaVISOManager>();
    InstallVisualHooks();
  }
  void TearDown() override {
    RemoveVisualHooks();
    M.reset();
    ProgramNotRunning = FNotRunningBefore;
    ObjectFixture::TearDown();
  }
  std::unique_ptr<TLumaVISOManager> M;
  bool FNotRunningBefore = true;
};

// One row of the lookup table. Expected receives the manager at call time because the table is
// static, while each test builds a new manager. As a plain function pointer it accepts only
// lambdas without captures.
struct TLookupCase {
  TQMT_InteractivityValueClassType Destination;
  int32_t Address;
  TQMT_InteractivityValueClass& (*Expected)(TLumaVISOManager&, int32_t);
};
// The addresses differ from row to row and include both ends of the range, 0 and 299. The mask
// rows expect a set of the mask coordinates device, the others one of the object device at the
// same address.
const TLookupCase kLookups[] = {
    {ivct_Object_RGB, 0, [](TLumaVISOManager& m, int32_t a) -> auto& { return m.ObjectDevice(a)->InteractivityValue_RGB(); }},
    {ivct_Object_A, 17, [](TLumaVISOManager& m, int32_t a) -> auto& { return m.ObjectDevice(a)->InteractivityValue_A(); }},
    {ivct_Object_Position, 299, [](TLumaVISOManager& m, int32_t a) -> auto& { return m.ObjectDevice(a)->InteractivityValue_Position(); }},
    {ivct_Object_Rotation, 3, [](TLumaVISOManager& m, int32_t a) -> auto& { return m.ObjectDevice(a)->InteractivityValue_Rotation(); }},
    {ivct_Object_Scaling, 4, [](TLumaVISOManager& m, int32_t a) -> auto& { return m.ObjectDevice(a)->InteractivityValue_Scaling(); }},
    {ivct_Mask_Position, 5, [](TLumaVISOManager& m, int32_t a) -> auto& { return m.MaskCoordsDevice(a)->InteractivityValue_Position(); }},
    {ivct_Mask_Rotation, 6, [](TLumaVISOManager& m, int32_t a) -> auto& { return m.MaskCoordsDevice(a)->InteractivityValue_Rotation(); }},
    {ivct_Mask_Scaling, 298, [](TLumaVISOManager& m, int32_t a) -> auto& { return m.MaskCoordsDevice(a)->InteractivityValue_Scaling(); }},
    {ivct_Shader, 8, [](TLumaVISOManager& m, int32_t a) -> auto& { return m.ObjectDevice(a)->InteractivityValue_Shader(); }},
};

class EngineLookup : public EngineLinks, public testing::WithParamInterface<TLookupCase> {};

// Compares pointers, not contents: a set with equal values that belongs to another device or
// another address would fail.
TEST_P(EngineLookup, AMessageFindsTheSetOfItsDestinationsDevice) {
  const TLookupCase& c = GetParam();
  EXPECT_EQ(FindInteractivityValue(c.Destination, c.Address), &c.Expected(*M, c.Address));
}
INSTANTIATE_TEST_SUITE_P(Table, EngineLookup, testing::ValuesIn(kLookups));

TEST_F(EngineLinks, OutsideTheAddressesOrWithoutAnEngineNoSetIsFound) {
  EXPECT_EQ(FindInteractivityValue(ivct_Object_RGB, 300), nullptr);
  EXPECT_EQ(FindInteractivityValue(ivct_Object_RGB, -1), nullptr);
  // Address 0 is valid here, so the null comes from the destination alone.
  EXPECT_EQ(FindInteractivityValue(9, 0), nullptr);
  // From here on there is no manager, yet both accessors still return objects that can be called.
  // They answer with null, false or -1.
  M.reset();
  EXPECT_EQ(FindInteractivityValue(ivct_Object_RGB, 0), nullptr);
  EXPECT_EQ(ImageObjectEngine().ObjectDeviceStatus(0), nullptr);
  EXPECT_FALSE(VisualEngineObjectDevices().HasDevice(0));
  EXPECT_EQ(VisualEngineObjectDevices().PlayPosition(), -1);
}

TEST_F(EngineLinks, TheImageObjectsSeeTheDevicesAndSettingsOfTheRunningEngine) {
  IQMT_ImageObjectEngine& e = ImageObjectEngine();
  EXPECT_EQ(e.ObjectDeviceStatus(12), &M->ObjectDevice(12)->Status);
  EXPECT_EQ(e.ObjectDeviceStatus(300), nullptr);
  EXPECT_EQ(e.ModifierDeviceStatus(7), &M->ModifierDevice(7)->Status);
  EXPECT_EQ(e.LightDeviceStatus(9), &M->DuzevDevice(9)->Status);
  EXPECT_EQ(e.LightDeviceEnabled(9), M->DuzevDevice(9)->GetEnabled());
  EXPECT_FALSE(e.ModifierImage(7).Assigned());

  // Cleared first, so that the true below can only come from the call.
  M->ObjectDevice(12)->NeedsUpdate_CompleteStatus = false;
  e.SetObjectDeviceNeedsUpdate(12);
  EXPECT_TRUE(M->ObjectDevice(12)->NeedsUpdate_CompleteStatus);
  // Nothing is checked after this call; the test only needs it to return normally for an address
  // one past the last.
  e.SetObjectDeviceNeedsUpdate(300);  // ignored

  // With the backbuffer flag off, the default size is the stored pair, 1280 by 720.
  M->FDEF_RendertargetSize_OfBackbuffer = false;
  M->FDEF_RendertargetSize_Width = 1280;
  M->FDEF_RendertargetSize_Height = 720;
  EXPECT_FALSE(e.DefaultRendertargetSizeOfBackbuffer());
  EXPECT_EQ(e.DefaultRendertargetSize(), QSize(1280, 720));
  EXPECT_FALSE(e.IsLANClient());
  // The text objects reach the LAN group through the interactivity's LAN door.
  struct TLAN final : TNoInteractivityLANGroup {
    // This answer alone turns IsLANClient to true; before the group is set and after it is
    // removed, the same question gives false.
    bool Client_GetIsEnabled() override { return true; }
    void Client_Request_SurfaceFont_TextData(int32_t Address) override { Asked << Address; }
    void Send_SurfaceFont_TextData(int32_t Address, const QString& Text) override {
      // Address and text are joined into one entry: 6 and "x;y" become "6:x;y", which shows that
      // the semicolon passes through unchanged.
      Sent << QString::number(Address) + u':' + Text;
    }
    QList<int32_t> Asked;
    QStringList Sent;
  } lan;
  SetInteractivityLANGroup(&lan);
  EXPECT_TRUE(e.IsLANClient());
  e.RequestSurfaceFontTextData(4);
  e.Send_SurfaceFont_TextData(6, QStringLiteral("x;y"));
  // The group is a local variable, so the pointer to it has to be cleared before the test ends. No
  // ASSERT stands between setting and clearing, so no early return can leave it dangling.
  SetInteractivityLANGroup(nullptr);
  EXPECT_EQ(lan.Asked, QList<int32_t>{4});
  EXPECT_EQ(lan.Sent, QStringList{QStringLiteral("6:x;y")});
  EXPECT_FALSE(e.IsLANClient());
  EXPECT_FALSE(e.ProgramIsShuttingDown());
  // Comes last, since it puts the manager into its shutdown state for the rest of the test.
  M->Before_ShutDown();
  EXPECT_TRUE(e.ProgramIsShuttingDown());
}

// RunOnPool takes a preparation step, which must run once before the loops, and a body that every
// participating thread runs. The threads share the work through a common counter, and the call may
// return only when all of it is done.
TEST_F(EngineLinks, TheImageObjectsRunTheirLoopsOnTheFrameWorkersAndGetThemBackComplete) {
  IQMT_ImageObjectEngine& e = ImageObjectEngine();
  TQMT_RenderPrepareHelperThreadManager* pool = M->RenderHelperThreadManager();
  ASSERT_NE(pool, nullptr);
  // Uses at most three workers, and fewer where the pool has fewer. The calling thread works too,
  // hence the + 1 in the next check: three workers give four threads.
  pool->SetRenderPrepareHelperThreadCount_Used(std::min(3, pool->GetRenderPrepareHelperThreadCount()));
  EXPECT_EQ(e.PoolThreadsInUse(), pool->GetRenderPrepareHelperThreadCount_Used() + 1);
  struct TCase {
    bool Parallel;
    bool ManyThreads;
  };
  // The first case expects several threads only if the pool has a worker in use; without one it
  // still checks that the work is complete. The second case must stay on the calling thread.
  for (const TCase c : {TCase{true, pool->GetRenderPrepareHelperThreadCount_Used() > 0}, TCase{false, false}}) {
    std::vector<std::atomic<int>> hits(5000);
    std::atomic<int> next{0}, inits{0};
    std::mutex lock;
    std::set<std::thread::id> threads;
    // The lambdas refer to locals of this loop pass, and the checks below read the thread set
    // without the lock. Both are valid only because no worker is still in the body once RunOnPool
    // returns.
    e.RunOnPool(
        [&] {
          ++inits;
          next = 0;
        },
        [&] {
          {
            std::lock_guard l(lock);
            threads.insert(std::this_thread::get_id());
          }
          // fetch_add gives each index to exactly one thread. Every run of the body ends by
          // drawing one index past the end, so after four runs the counter stands at 5004.
          for (int i; (i = next.fetch_add(1)) < int(hits.size());) {
            ++hits[size_t(i)];
            // Indices 0, 16, up to 4992 make 313 pauses, at least 15 milliseconds in total for a
            // thread working alone.
            if (i % 16 == 0) std::this_thread::sleep_for(std::chrono::microseconds(50));  // time for workers to join
          }
        },
        c.Parallel);
    EXPECT_EQ(inits.load(), 1);
    // ASSERT stops at the first wrong element instead of reporting up to 5000 of them. A 0 means a
    // skipped index, a 2 one handed out twice.
    for (const std::atomic<int>& h : hits) ASSERT_EQ(h.load(), 1);
    if (c.ManyThreads) EXPECT_GT(threads.size(), 1u);
    if (!c.Parallel) EXPECT_EQ(threads, std::set<std::thread::id>{std::this_thread::get_id()});
  }
}

TEST_F(EngineLinks, TheCommandsSeeTheObjectDevicesAndAForcedReloadAsksForEverything) {
  IVisualTracksObjectDevices& d = VisualEngineObjectDevices();
  EXPECT_TRUE(d.HasDevice(0));
  EXPECT_TRUE(d.HasDevice(299));
  EXPECT_FALSE(d.HasDevice(300));
  EXPECT_EQ(d.PlayPosition(), M->PlayPosition());
  EXPECT_EQ(d.ActualLoadObjectCommand(4), nullptr);
  EXPECT_EQ(d.ObjectDevice(4), M->ObjectDevice(4)) << "the mixer and the web entry reach the device";
  EXPECT_EQ(d.ObjectDevice(300), nullptr);

  TLumaVISO_ObjectDevice& o = *M->ObjectDevice(4);
  // All three flags are cleared, so each check below shows what ForceUpdate itself set.
  o.NeedsUpdate_Object = false;
  o.NeedsUpdate_CompleteStatus = false;
  o.Frame.NeedsRecalcVertexData = false;
  // Without the second argument set, only the object update is requested; the complete status and
  // the vertex data stay untouched.
  d.ForceUpdate(4, false);
  EXPECT_TRUE(o.NeedsUpdate_Object);
  EXPECT_FALSE(o.NeedsUpdate_CompleteStatus);
  EXPECT_FALSE(o.Frame.NeedsRecalcVertexData);
  // NeedsUpdate_Object is still true from the first call, so only the other two flags are checked
  // here.
  d.ForceUpdate(4, true);
  EXPECT_TRUE(o.NeedsUpdate_CompleteStatus);
  EXPECT_TRUE(o.Frame.NeedsRecalcVertexData);
  d.ForceUpdate(-3, true);  // ignored
}

TEST_F(EngineLinks, NewCommandsAndTheSearchTakeTheRenderersBaseTechniques) {
  TQMT_D3D_Renderer* r = M->Renderer();
  ASSERT_NE(r, nullptr);
  r->FD3D12_BaseShaderTechniques_FileName_Graphics = QStringLiteral("/shaders/objects.orvfx");
  r->FD3D12_BaseShaderTechniques_TecName_Graphics = QStringLiteral("Default_Image");
  r->FD3D12_BaseShaderTechniques_FileName_Compute = QStringLiteral("/shaders/compute.orvfx");
  SetLoadObjectBaseTechnique(&VisualEngineGraphicsBaseTechnique);
  // Filled with "old", so that a call that writes nothing would be noticed.
  QString file = QStringLiteral("old"), technique = QStringLiteral("old");
  LoadObjectBaseTechnique(file, technique);
  EXPECT_EQ(file, QStringLiteral("/shaders/objects.orvfx"));
  EXPECT_EQ(technique, QStringLiteral("Default_Image"));
  QString graphics, compute;
  VisualEngineBaseTechniqueFileNames(graphics, compute);
  EXPECT_EQ(graphics, QStringLiteral("/shaders/objects.orvfx"));
  EXPECT_EQ(compute, QStringLiteral("/shaders/compute.orvfx"));
  // Without an engine the function must empty both strings; leaving the earlier paths in them
  // would fail the check.
  M.reset();
  LoadObjectBaseTechnique(file, technique);
  EXPECT_TRUE(file.isEmpty() && technique.isEmpty());
  // The function pointer is held outside the fixture and would otherwise stay in force for later
  // tests.
  SetLoadObjectBaseTechnique(nullptr);
}

// The real load-object command in place of the double: its deletion reaches the device.
class EngineWithRealLoadCommand : public EngineLinks {
 protected:
  // This static function hides the one of the base class, so the base has to be called explicitly.
  // It runs first, which leaves the real command class as the last one installed.
  static void SetUpTestSuite() {
    EngineLinks::SetUpTestSuite();
    ASSERT_TRUE(CommandClassRegistry_InstallClass(TLumaVISOObjectLoadObjectCommand::StaticClass()));
  }
  // The base has to come first: it installs the hooks, which set a command store of their own, and
  // the store of the test must replace that one.
  void SetUp() override {
    EngineLinks::SetUp();
    SetVisualDevicesCommandStore(&TheStore);  // the engine's hooks put the transport's store in
    SetVisualTracksObjectDevices(&VisualEngineObjectDevices());
  }
  // The link to the devices is cut before the base destroys the manager behind it.
  void TearDown() override {
    SetVisualTracksObjectDevices(nullptr);
    EngineLinks::TearDown();
  }
};

// Guards against a project's load-object commands that the devices never take up: the device
// takes the real command in force and hands its values to the image object.
TEST_F(EngineWithRealLoadCommand, TheDeviceShowsTheRealCommandAndHandsItsValuesOn) {
  // Address 5 is the device asked below, and the command covers the time of one second that is
  // passed to Update_Object.
  auto* c = Make<TLumaVISOObjectLoadObjectCommand>(5, 0, 10 * Sec);
  {
    // The braces end the edit access before the device looks for its command.
    TStoreAccess edit(Store.get(), true);
    ASSERT_TRUE(edit.Held());
    c->SetLayoutType(lvltText);
    c->FSurfaceFont_Text = QStringLiteral("Welcome");
    c->FSurfaceFontName = QStringLiteral("DejaVu Sans");
    c->FSurfaceFontHeight = 30;
    c->FSurfaceFontStyle = fsItalic;
    c->FSurfaceFont_LineSpacing = 1.5f;
    // A high bit shows that the value keeps its full width: passed through 16 bits it would arrive
    // as 0.
    c->FMesh_PostProcessing_Compute = 1u << 26;
    c->SetShaderFile(QStringLiteral("fx.hlsl"));
  }
  TLumaVISO_ObjectDevice& d = *M->ObjectDevice(5);
  d.Update_Object(Sec);
  EXPECT_EQ(d.Actual_LoadObjectCommand(), c);
  TQMT_D3D_Image* image = d.ScreenImage();
  ASSERT_NE(image, nullptr);
  const TQMT_D3D_ImageValues v = image->Next_Values();
  EXPECT_EQ(v.LayoutType, lvltText);
  EXPECT_EQ(v.SurfaceFont_Text, QStringLiteral("Welcome"));
  // Without the font the image object loads no text at all (it unloaded every frame).
  EXPECT_EQ(v.SurfaceFontName, QStringLiteral("DejaVu Sans"));
  EXPECT_EQ(v.SurfaceFontHeight, 30);
  EXPECT_EQ(v.SurfaceFontStyle, fsItalic);
  // The test never sets the font type, so this is what a command delivers by default.
  EXPECT_EQ(v.SurfaceFontType, sft3DMesh);
  EXPECT_FLOAT_EQ(v.SurfaceFont_LineSpacing, 1.5f);
  EXPECT_EQ(v.Mesh_PostProcessingData.Mesh_PostProcessing_Compute, 1u << 26);
}

// The picture settings reach the image object as they are stored, not as an empty record's.
TEST_F(EngineWithRealLoadCommand, TheDeviceHandsThePictureSettingsOn) {
  auto* c = Make<TLumaVISOObjectLoadObjectCommand>(5, 0, 10 * Sec);
  TStoreAccess edit(Store.get(), true);
  ASSERT_TRUE(edit.Held());
  c->FImageTouchFromOutside = true;
  // Slots 0 and 2 are filled with different values and slot 1 is left alone, so a mixed-up index
  // shows, and slot 1 reveals the defaults.
  TLumaVISOObjectLoadObject_ImageSlot& s0 = c->FImageData[0];
  s0.RenderTarget = true;
  s0.ImageBordered = true;
  s0.ImageTextureSizeX = 640;
  s0.ImageTextureSizeY = 360;
  s0.RenderTarget_DefaultSize = false;
  s0.RenderTarget_BackbufferSize = true;
  s0.RenderTarget_MotionBlurTextureFormat = 10;
  s0.RenderTarget_DepthBufferFormat = 40;
  TLumaVISOObjectLoadObject_ImageSlot& s2 = c->FImageData[2];
  s2.ImageTextureSizeX = 128;
  s2.ImageTextureSizeY = 64;
  s2.RenderTarget_MotionBlurTextureFormat = 2;
  s2.RenderTarget_DepthBufferFormat = 20;
  s2.TextureFromAnotherObject_TextureLevel = 2;
  // This setter counts from 1 while the image values count from 0: the 2 here arrives at index 1.
  c->SetMaskRenderTargetHasImageTexSize(2, true);
  // Unlike the setter above, this one uses the same index as the image values: 1 and 2 arrive at 1
  // and 2.
  c->SetStereo3DSwappedEyes(1, true);
  c->SetStereo3DSwappedEyes(2, true);
  c->SetImageForm(8);
  c->SetNumSubQuadratsPerTextureX(3);
  c->SetNumSubQuadratsPerTextureY(0);
  s0.ImageMipmapCount = 4;
  s0.RenderTarget_TextureFormat = 10;
  s2.RenderTarget = true;  // no format of its own
  s2.ImageMipmapCount = 0;
  // The sizes arrive as given, 300 and 200; the 0.5 is not multiplied into them.
  c->FShaderRendertargetData = TQMT_RendertargettextureData{rttstManual, 300, 200, 0.5f, 28};
  c->FShaderDuzevShadowMap_LoadCubeMap = true;
  c->FShaderDuzevShadowMap_Data = TQMT_RendertargettextureData{rttstManual, 1024, 1024, 1.0f, 41};
  // Here the edit access shares its scope with the checks, so it is given up by hand before the
  // device updates.
  edit.Release();
  TLumaVISO_ObjectDevice& d = *M->ObjectDevice(5);
  d.Update_Object(Sec);
  ASSERT_EQ(d.Actual_LoadObjectCommand(), c);
  // Refers to the record held by the device, whereas the test before this one reads the values
  // from the image object.
  const TQMT_D3D_ImageValues& v = d.Actual_ImageValues();
  EXPECT_TRUE(v.RenderTarget[0]);
  EXPECT_TRUE(v.ImageTouchFromOutside);
  EXPECT_TRUE(v.ImageBordered);
  // These fields have no index and take their values from slot 0; the same 640 also appears at
  // index 0 of the texture sizes.
  EXPECT_EQ(v.ImageRendertargetNonSquare_Width, 640);
  EXPECT_EQ(v.ImageRendertargetNonSquare_Height, 360);
  EXPECT_FALSE(v.ImageRenderTarget_DefaultSize);
  EXPECT_TRUE(v.ImageRenderTarget_BackbufferSize);
  EXPECT_EQ(v.ImageTextureSizeX[0], 640);
  EXPECT_EQ(v.ImageTextureSizeX[2], 128);
  EXPECT_EQ(v.ImageTextureSizeY[2], 64);
  EXPECT_EQ(v.RenderTarget_MotionBlurTextureFormat[0], DXGI_FORMAT(10));
  EXPECT_EQ(v.RenderTarget_DepthBufferFormat[0], DXGI_FORMAT(40));
  EXPECT_EQ(v.RenderTarget_MotionBlurTextureFormat[2], DXGI_FORMAT(2));
  EXPECT_EQ(v.RenderTarget_DepthBufferFormat[2], DXGI_FORMAT(20));
  EXPECT_EQ(v.TextureFromAnotherObject_TextureLevel[2], 2);
  EXPECT_FALSE(v.MaskRenderTargetHasImageTexSize[0]);
  EXPECT_TRUE(v.MaskRenderTargetHasImageTexSize[1]);
  EXPECT_FALSE(v.Stereo3DSwappedEyes[0]);
  EXPECT_TRUE(v.Stereo3DSwappedEyes[1]);
  EXPECT_TRUE(v.Stereo3DSwappedEyes[2]);
  EXPECT_EQ(v.Appearance, TModifierImageSource(8));
  EXPECT_EQ(v.NumSubQuadersPerTextureX, 3);
  EXPECT_EQ(v.NumSubQuadersPerTextureY, 1) << "at least one sub-quad";
  EXPECT_EQ(v.ImageMipmapCount[0], 4);
  EXPECT_EQ(v.ImageMipmapCount[1], 1);
  // A stored 0 stays 0 here and is not raised to 1 as the sub-quad count is; the untouched slot 1
  // has 1.
  EXPECT_EQ(v.ImageMipmapCount[2], 0);
  EXPECT_EQ(v.TextureFormat[0], DXGI_FORMAT(10));
  EXPECT_EQ(v.TextureFormat[1], DXGI_FORMAT(0)) << "neither picture nor drawn into";
  EXPECT_EQ(v.TextureFormat[2], DXGI_FORMAT(87)) << "a render target without a format of its own";
  EXPECT_EQ(v.Statistics_Pointer, &c->Statistics);
  EXPECT_EQ(v.ShaderRendertargetData.SizeX, 300);
  EXPECT_EQ(v.ShaderRendertargetData.SizeY, 200);
  EXPECT_EQ(v.ShaderRendertargetData.Format, 28u);
  EXPECT_FALSE(v.ShaderDuzevShadowMap_Load2DMap);
  EXPECT_TRUE(v.ShaderDuzevShadowMap_LoadCubeMap);
  EXPECT_EQ(v.ShaderDuzevShadowMap_Data.SizeX, 1024);
  EXPECT_EQ(v.ShaderDuzevShadowMap_Data.Format, 41u);
}

TEST_F(EngineWithRealLoadCommand, DeletingTheCommandAtTheLocatorLetsTheDeviceForgetIt) {
  auto* c = Make<TLumaVISOObjectLoadObjectCommand>(5, 0, 10 * Sec);
  auto* other = Make<TLumaVISOObjectLoadObjectCommand>(6, 0, 10 * Sec);
  TLumaVISO_ObjectDevice& d5 = *M->ObjectDevice(5);
  TLumaVISO_ObjectDevice& d6 = *M->ObjectDevice(6);
  d5.Update_Object(Sec);
  d6.Update_Object(Sec);
  ASSERT_EQ(d5.Actual_LoadObjectCommand_AtLocator(), c);
  ASSERT_EQ(d6.Actual_LoadObjectCommand_AtLocator(), other);
  // Update_Object is not called again after this, so the true expected below has to come from the
  // deletion itself.
  d5.NeedsUpdate_Object = false;

  {
    TStoreAccess edit(Store.get(), true);
    ASSERT_TRUE(edit.Held());
    c->DeleteCommand();
  }
  // From here on c serves only as a former address and is not dereferenced.
  EXPECT_EQ(d5.Actual_LoadObjectCommand_AtLocator(), nullptr);
  EXPECT_EQ(d5.Actual_LoadObjectCommand(), nullptr);
  EXPECT_TRUE(d5.NeedsUpdate_Object);
  EXPECT_EQ(d6.Actual_LoadObjectCommand_AtLocator(), other) << "another address keeps its command";
}

// The command lends its statistics record to the image object, shows a finished load on its
// track, and takes the record back when it goes, so no load writes into a freed command.
TEST_F(EngineWithRealLoadCommand, TheLoadStatisticsRecordIsLentAndTakenBack) {
  auto* c = Make<TLumaVISOObjectLoadObjectCommand>(5, 0, 10 * Sec);
  {
    TStoreAccess edit(Store.get(), true);
    ASSERT_TRUE(edit.Held());
    c->FImageData[0].RenderTarget = true;  // something to show
  }
  TLumaVISO_ObjectDevice& d = *M->ObjectDevice(5);
  d.Update_Object(Sec);
  TQMT_D3D_Image* image = d.ScreenImage();
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->Next_Values().Statistics_Pointer, &c->Statistics);

  // Both flags are put into a known state: the track needs no redraw, and the record reports a
  // finished load.
  d.SetNeedsDisplayTrack(false);
  c->Statistics.Updated = true;  // as a finished load leaves it
  d.Reset_Status(false);            // the next frame
  d.Update_Object(Sec);
  // The update consumes the mark, so one finished load causes one redraw. The second frame below
  // proves it: with the mark gone, the display flag stays false.
  EXPECT_FALSE(c->Statistics.Updated);
  EXPECT_TRUE(d.GetNeedsDisplayTrack());
  d.SetNeedsDisplayTrack(false);
  d.Reset_Status(false);
  d.Update_Object(Sec);
  EXPECT_FALSE(d.GetNeedsDisplayTrack()) << "nothing new to show";

  {
    TStoreAccess edit(Store.get(), true);
    ASSERT_TRUE(edit.Held());
    c->DeleteCommand();
  }
  // The image object outlives the command, and both of its value records have to lose the pointer.
  // One left in either would still lead to the deleted command's statistics.
  EXPECT_EQ(image->Next_Values().Statistics_Pointer, nullptr);
  EXPECT_EQ(image->Assigned_Values().Statistics_Pointer, nullptr);
}

}  // namespace
