// The ray-tracing building blocks as logic: the pipeline builder and its export list, the
// binding-table layout and records, and the per-frame numbering of acceleration-structure
// entries. No device here runs ray tracing, so pipelines come from a fake device whose
// properties answer 32-byte identifiers by name; the real default device must say "not
// supported".

#include "render/shaders/QMT_D3D12_DXRState.h"
#include "render/shaders/QMT_D3D12_DXR_RASSBT_Manager.h"
#include "render/shaders/QMT_D3D12_DXR_ShaderBindingTable.h"

#include "common/LogCapture.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <map>

namespace {

// Identifier of a name: its first byte says which, the rest is the name's hash (never zero).
std::array<uint8_t, 32> IdentifierOf(const QString& Name) {
  std::array<uint8_t, 32> Id;
  const size_t h = qHash(Name);
  // The hash supplies eight bytes, so it is read four times over. Adding i makes the four repeats
  // differ, and the final | 1 makes each byte odd, so a leftover identifier can't pass for zeroed
  // table memory.
  for (size_t i = 0; i < Id.size(); ++i) Id[i] = uint8_t((h >> (8 * (i % 8))) + i) | 1;
  return Id;
}

// Stands in for a created pipeline: it knows the names it was built with and no others, which lets
// a test provoke a failed lookup by leaving a name out.
class TFakeProperties : public IQMT_D3D12_DXRStateObjectProperties {
 public:
  explicit TFakeProperties(QStringList Names) {
    for (const QString& n : Names) FIds[n] = IdentifierOf(n);
  }
  // The pointer leads into the map owned by this object, so it is valid only while the object
  // lives. An unknown name gives null, which the binding table turns into an error.
  const void* GetShaderIdentifier(const QString& Name) override {
    auto It = FIds.find(Name);
    return It == FIds.end() ? nullptr : It->second.data();
  }
  // The basic pass test looks for this number in the log, zero-padded and grouped as 00.004.096.
  uint64_t GetPipelineStackSize() override { return 4096; }

 private:
  std::map<QString, std::array<uint8_t, 32>> FIds;
};

// Records what the pipeline builder hands over. The descriptors belong to the caller, so types,
// names and sizes are copied out during the call instead of keeping pointers to them.
class TFakeDevice : public IQMT_D3D12_DXRDevice {
 public:
  TQMT_Renderer_D3D12_RootSignature* RootSignature_Objects_DXR_Global_Base() override { return Global; }
  TQMT_Renderer_D3D12_RootSignature* RootSignature_DXR_Dummy_Local() override { return DummyLocal; }
  HRESULT CreateStateObject(const D3D12_STATE_OBJECT_DESC& Desc, const QString& Name,
                            IQMT_D3D12_DXRStateObjectPropertiesPtr& Properties) override {
    LastName = Name;
    Types.clear();
    for (uint32_t i = 0; i < Desc.NumSubobjects; ++i) Types.push_back(Desc.pSubobjects[i].Type);
    // The shader configuration's association is the one right after it.
    ConfigExports.clear();
    // The bound is i + 1 because the body reads the following subobject as the association. It
    // also keeps a configuration in last place from reading past the array.
    for (uint32_t i = 0; i + 1 < Desc.NumSubobjects; ++i)
      if (Desc.pSubobjects[i].Type == D3D12_STATE_SUBOBJECT_TYPE_RAYTRACING_SHADER_CONFIG) {
        auto* A = static_cast<const D3D12_SUBOBJECT_TO_EXPORTS_ASSOCIATION*>(Desc.pSubobjects[i + 1].pDesc);
        // The association must hold the address of the element in this very array. If the
        // builder's list moved after the pointer was taken, this check would fail.
        EXPECT_EQ(A->pSubobjectToAssociate, &Desc.pSubobjects[i]);
        // An export is a pointer to a string here, so dereferencing it copies the whole name.
        for (uint32_t k = 0; k < A->NumExports; ++k) ConfigExports << *A->pExports[k];
        auto* C = static_cast<const D3D12_RAYTRACING_SHADER_CONFIG*>(Desc.pSubobjects[i].pDesc);
        PayLoad = C->MaxPayloadSizeInBytes;
        Attributes = C->MaxAttributeSizeInBytes;
      }
    // Failing comes after the recording, so a test can still check the configuration that reached
    // the device. Properties is left untouched on this path.
    if (Fail) return E_OUTOFMEMORY;
    // The new pipeline answers for exactly the exports tied to the shader configuration, so a
    // closest-hit function hidden inside a hit group has no identifier of its own.
    Properties = std::make_shared<TFakeProperties>(ConfigExports);
    return S_OK;
  }
  // Made-up addresses that serve as recognisable marks. The fake hands them out and the tests
  // compare them, but nothing here may dereference them.
  TQMT_Renderer_D3D12_RootSignature* Global = reinterpret_cast<TQMT_Renderer_D3D12_RootSignature*>(0x100);
  TQMT_Renderer_D3D12_RootSignature* DummyLocal = reinterpret_cast<TQMT_Renderer_D3D12_RootSignature*>(0x200);
  bool Fail = false;
  QString LastName;
  std::vector<D3D12_STATE_SUBOBJECT_TYPE> Types;
  QStringList ConfigExports;
  uint32_t PayLoad = 0, Attributes = 0;
};

// Four bytes are enough because no compiler or driver reads them here. The basic pass test finds
// the length again as BytecodeLength.
TQMT_D3D12_DXILBlobPtr Blob() { return std::make_shared<TQMT_D3D12_DXILBlob>(TQMT_D3D12_DXILBlob{{1, 2, 3, 4}}); }
// Differs from the other root signature marks, so a mix-up between global, dummy, miss and
// full-access signatures shows up as a wrong address.
auto* const kFullAccess = reinterpret_cast<TQMT_Renderer_D3D12_RootSignature*>(0x300);
auto* const kMissRS = reinterpret_cast<TQMT_Renderer_D3D12_RootSignature*>(0x400);

// A pass of one ray-generation, one miss and one closest-hit function, filled the way the
// technique fills it: a library per function, one hit group, an association per program.
void FillBasicPass(TQMT_D3D12_DXRState& S) {
  S.DXRState_AddLibrary(Blob(), {"RayGen"});
  S.DXRState_AddLibrary(Blob(), {"Miss"});
  S.DXRState_AddLibrary(Blob(), {"ClosestHit"});
  // The arguments after the group name are closest hit, any hit and intersection. Empty strings
  // mean the group has no such function.
  S.DXRState_AddHitGroup("HitGroup0", "ClosestHit", "", "");
  S.DXRState_AddRootSignatureAssociation(kFullAccess, {"RayGen"});
  S.DXRState_AddRootSignatureAssociation(kMissRS, {"Miss"});
  // The association names the group and not ClosestHit, because a symbol used by a hit group
  // leaves the export list and the group's name takes its place.
  S.DXRState_AddRootSignatureAssociation(kFullAccess, {"HitGroup0"});
}

TEST(DXRState, BasicPassGivesFifteenSubObjectsInOrderAndCreates) {
  lvtest::TLogCapture Log;
  TFakeDevice Device;
  TQMT_D3D12_DXRState S("Pass0", nullptr, &Device);
  // These three defaults are checked before anything is filled in, and they come back below in the
  // descriptors the device received.
  EXPECT_EQ(S.MaxPayLoadSizeInBytes(), 32u);
  EXPECT_EQ(S.MaxAttributeSizeInBytes(), 8u);
  EXPECT_EQ(S.MaxRecursionDepth(), 10u);
  FillBasicPass(S);
  ASSERT_EQ(S.DXRState_Generate(), S_OK);
  // Three libraries, one hit group, the shader configuration with its association, three local
  // signatures with an association each, then global signature, dummy local signature and pipeline
  // configuration: 3 + 1 + 2 + 6 + 3 = 15.
  EXPECT_EQ(S.SubObjects().size(), 15u);
  using enum D3D12_STATE_SUBOBJECT_TYPE;
  const std::vector<D3D12_STATE_SUBOBJECT_TYPE> Expected = {
      D3D12_STATE_SUBOBJECT_TYPE_DXIL_LIBRARY, D3D12_STATE_SUBOBJECT_TYPE_DXIL_LIBRARY,
      D3D12_STATE_SUBOBJECT_TYPE_DXIL_LIBRARY, D3D12_STATE_SUBOBJECT_TYPE_HIT_GROUP,
      D3D12_STATE_SUBOBJECT_TYPE_RAYTRACING_SHADER_CONFIG, D3D12_STATE_SUBOBJECT_TYPE_SUBOBJECT_TO_EXPORTS_ASSOCIATION,
      D3D12_STATE_SUBOBJECT_TYPE_LOCAL_ROOT_SIGNATURE, D3D12_STATE_SUBOBJECT_TYPE_SUBOBJECT_TO_EXPORTS_ASSOCIATION,
      D3D12_STATE_SUBOBJECT_TYPE_LOCAL_ROOT_SIGNATURE, D3D12_STATE_SUBOBJECT_TYPE_SUBOBJECT_TO_EXPORTS_ASSOCIATION,
      D3D12_STATE_SUBOBJECT_TYPE_LOCAL_ROOT_SIGNATURE, D3D12_STATE_SUBOBJECT_TYPE_SUBOBJECT_TO_EXPORTS_ASSOCIATION,
      D3D12_STATE_SUBOBJECT_TYPE_GLOBAL_ROOT_SIGNATURE, D3D12_STATE_SUBOBJECT_TYPE_LOCAL_ROOT_SIGNATURE,
      D3D12_STATE_SUBOBJECT_TYPE_RAYTRACING_PIPELINE_CONFIG};
  EXPECT_EQ(Device.Types, Expected);
  EXPECT_EQ(Device.ConfigExports, QStringList({"RayGen", "Miss", "HitGroup0"}));
  EXPECT_EQ(Device.PayLoad, 32u);
  EXPECT_EQ(Device.Attributes, 8u);
  EXPECT_EQ(Device.LastName, "Pass0");
  // Each association points at the local root signature just before it, with its own symbols.
  const auto& Sub = S.SubObjects();
  // Signature and association pairs start at index 6, in the order they were added: RayGen at 6
  // and 7, Miss at 8 and 9, HitGroup0 at 10 and 11. The fixed indices below rest on this order.
  auto* Miss = static_cast<const D3D12_SUBOBJECT_TO_EXPORTS_ASSOCIATION*>(Sub[9].pDesc);
  EXPECT_EQ(Miss->pSubobjectToAssociate, &Sub[8]);
  ASSERT_EQ(Miss->NumExports, 1u);
  EXPECT_EQ(*Miss->pExports[0], "Miss");
  EXPECT_EQ(static_cast<const D3D12_ROOT_SIGNATURE_DESC_REF*>(Sub[8].pDesc)->pRootSignature, kMissRS);
  EXPECT_EQ(static_cast<const D3D12_ROOT_SIGNATURE_DESC_REF*>(Sub[12].pDesc)->pRootSignature, Device.Global);
  EXPECT_EQ(static_cast<const D3D12_ROOT_SIGNATURE_DESC_REF*>(Sub[13].pDesc)->pRootSignature, Device.DummyLocal);
  EXPECT_EQ(static_cast<const D3D12_RAYTRACING_PIPELINE_CONFIG*>(Sub[14].pDesc)->MaxTraceRecursionDepth, 10u);
  auto* Group = static_cast<const D3D12_HIT_GROUP_DESC*>(Sub[3].pDesc);
  EXPECT_EQ(*Group->HitGroupExport, "HitGroup0");
  EXPECT_EQ(*Group->ClosestHitShaderImport, "ClosestHit");
  // The empty any-hit name must become a null import, not a pointer to an empty string.
  EXPECT_EQ(Group->AnyHitShaderImport, nullptr);
  auto* Lib = static_cast<const D3D12_DXIL_LIBRARY_DESC*>(Sub[1].pDesc);
  EXPECT_EQ(Lib->BytecodeLength, 4u);
  EXPECT_EQ(*Lib->pExports[0].Name, "Miss");
  EXPECT_NE(S.DXRStateObjectProperties(), nullptr);
  EXPECT_TRUE(Log.Has("TQMT_D3D12_DXRState[Pass0]: Get stacksize: 00.004.096")) << Log.All().toStdString();
}

TEST(DXRState, SettingsReachTheConfigurationAndDeviceFailuresAreReported) {
  lvtest::TLogCapture Log;
  TFakeDevice Device;
  // Makes creation fail after the fake has noted the settings, so one run checks both the changed
  // sizes and the error path.
  Device.Fail = true;
  TQMT_D3D12_DXRState S("P", nullptr, &Device);
  FillBasicPass(S);
  S.SetMaxPayLoadSizeInBytes(64);
  S.SetMaxAttributeSizeInBytes(16);
  // The device's own error code must come through unchanged, and no properties object may remain
  // afterwards.
  EXPECT_EQ(S.DXRState_Generate(), E_OUTOFMEMORY);
  EXPECT_EQ(Device.PayLoad, 64u);
  EXPECT_EQ(Device.Attributes, 16u);
  EXPECT_EQ(S.DXRStateObjectProperties(), nullptr);
  EXPECT_TRUE(Log.Contains("TQMT_D3D12_DXRState[P].DXRState_Generate.CreateStateObject FAILED: Could not create the "
                           "raytracing state object: "));
}

TEST(DXRState, ThisMachinesDeviceSaysNotSupportedOnce) {
  lvtest::TLogCapture Log;
  for (int i = 0; i < 2; ++i) {
    // Without a third argument the builder uses the default device instead of the fake.
    TQMT_D3D12_DXRState S("P", nullptr);
    FillBasicPass(S);
    EXPECT_EQ(S.DXRState_Generate(), E_NOTIMPL);
  }
  // Once per program run: another test may have said it already.
  EXPECT_LE(Log.Count("Raytracing not supported"), 1);
  // Unlike the notice above, the creation failure belongs to each builder, so two attempts give
  // exactly two lines.
  EXPECT_EQ(Log.Count("Could not create the raytracing state object"), 2);
}

// One faulty pipeline: Fill sets it up and Message is the log text after the common prefix. Fill
// is a plain function pointer, so the lambdas in the table can't capture anything. Name becomes
// part of the test's name and must be unique and made of letters, digits or underscores.
struct ExportCase {
  const char* Name;
  void (*Fill)(TQMT_D3D12_DXRState&);
  const char* Message;
};
const ExportCase kExportFaults[] = {
    {"SymbolExportedTwice",
     [](TQMT_D3D12_DXRState& S) {
       S.DXRState_AddLibrary(Blob(), {"A", "B"});
       S.DXRState_AddLibrary(Blob(), {"B"});
     },
     "[B] Multiple definition of a symbol in the imported DXIL libraries"},
    {"AnyHitMissing",
     [](TQMT_D3D12_DXRState& S) {
       // CH is supplied, so the closest-hit lookup succeeds and the missing AH is the only fault.
       // The other cases isolate their fault in the same way.
       S.DXRState_AddLibrary(Blob(), {"CH"});
       S.DXRState_AddHitGroup("G", "CH", "AH", "");
     },
     "[AH] Any hit symbol not found in the imported DXIL libraries"},
    {"ClosestHitMissing",
     [](TQMT_D3D12_DXRState& S) {
       S.DXRState_AddLibrary(Blob(), {"X"});
       S.DXRState_AddHitGroup("G", "CH", "", "");
     },
     "[CH] Closest hit symbol not found in the imported DXIL libraries"},
    {"IntersectionMissing",
     [](TQMT_D3D12_DXRState& S) {
       S.DXRState_AddLibrary(Blob(), {"CH"});
       S.DXRState_AddHitGroup("G", "CH", "", "IS");
     },
     "[IS] Intersection symbol not found in the imported DXIL libraries"},
    {"AssociationSymbolUnknown",
     [](TQMT_D3D12_DXRState& S) {
       S.DXRState_AddLibrary(Blob(), {"CH"});
       S.DXRState_AddHitGroup("G", "CH", "", "");
       // G is valid here because group names count as known symbols, so the message must name Nope
       // alone.
       S.DXRState_AddRootSignatureAssociation(kFullAccess, {"G", "Nope"});
     },
     "[Nope] Root association symbol not found in the imported DXIL libraries and hit group names"},
};
class DXRStateExportFaults : public testing::TestWithParam<ExportCase> {};
TEST_P(DXRStateExportFaults, AreReportedAndLeaveTheListUnchanged) {
  lvtest::TLogCapture Log;
  TQMT_D3D12_DXRState S("P", nullptr);
  GetParam().Fill(S);
  // A list that already holds something shows that a failed build neither clears it nor appends a
  // partial result.
  QStringList Exports = {"kept"};
  EXPECT_FALSE(S.DXRState_BuildShaderExportList(Exports));
  EXPECT_EQ(Exports, QStringList{"kept"});
  EXPECT_TRUE(Log.Has(QStringLiteral("TQMT_D3D12_DXRState.DXRState_BuildShaderExportList() error: ") +
                      QLatin1String(GetParam().Message)))
      << Log.All().toStdString();
}
INSTANTIATE_TEST_SUITE_P(All, DXRStateExportFaults, testing::ValuesIn(kExportFaults),
                         [](const auto& Info) { return std::string(Info.param.Name); });

TEST(DXRState, HitSymbolsLeaveTheExportsOnceAndGroupsFollow) {
  TQMT_D3D12_DXRState S("P", nullptr);
  S.DXRState_AddLibrary(Blob(), {"RG", "CH", "AH"});
  S.DXRState_AddLibrary(Blob(), {"IS", "Miss"});
  S.DXRState_AddHitGroup("G0", "CH", "AH", "IS");
  // CH is used by a second group on purpose: it has already been taken out of the exports for G0,
  // and meeting it again must not count as missing.
  S.DXRState_AddHitGroup("G1", "CH", "", "");
  QStringList Exports;
  ASSERT_TRUE(S.DXRState_BuildShaderExportList(Exports));
  // From RG, CH, AH, IS and Miss the three hit symbols drop out. The remaining two keep their
  // library order and the groups follow in the order they were added.
  EXPECT_EQ(Exports, QStringList({"RG", "Miss", "G0", "G1"}));
}

TEST(DXRState, BadRecordsAreLoggedAndKeptEmpty) {
  lvtest::TLogCapture Log;
  TQMT_D3D12_DXRState S("P", nullptr);
  // Either missing name is enough to refuse the group, so these two calls log two lines and add no
  // record.
  S.DXRState_AddHitGroup("", "CH", "", "");
  S.DXRState_AddHitGroup("G", "", "", "");
  EXPECT_TRUE(S.HitGroups().empty());
  EXPECT_EQ(Log.Count("TQMT_D3D12_DXRState.DXRState_AddHitGroup(P) error: HitGroupName and ClosestHitSymbol must not be "
                      "empty"),
            2);
  S.DXRState_AddLibrary(Blob(), {});
  // Reading stops at the first empty symbol: A is kept, C is lost, and the log names index 1. The
  // library record itself is still added, as it is for the empty list above.
  S.DXRState_AddLibrary(Blob(), {"A", "", "C"});
  ASSERT_EQ(S.Librarys().size(), 2u);
  EXPECT_TRUE(S.Librarys()[0].FExportedSymbols.empty());
  EXPECT_EQ(S.Librarys()[1].FExportedSymbols, std::vector<QString>{"A"});
  EXPECT_TRUE(Log.Has("TQMT_D3D12_DXRState.TLibrary.Init() error: ExportedSymbols empty"));
  EXPECT_TRUE(Log.Has("TQMT_D3D12_DXRState.TLibrary.Init() error: ExportedSymbols[1] empty"));
  S.DXRState_AddRootSignatureAssociation(kFullAccess, {"A", "", "C"});
  EXPECT_EQ(S.RootSignatureAssociations()[0].FSymbols, std::vector<QString>{"A"});
  EXPECT_TRUE(Log.Has("TQMT_D3D12_DXRState.TRootSignatureAssociation.Init() error: Symbols[1] empty"));
}

// ---- acceleration-structure entries

class RASSBTManager : public testing::Test {
 protected:
  TQMT_D3D12_DXR_RASSBT_Owner Owner() {
    TQMT_D3D12_DXR_RASSBT_Owner O;
    O.TechniqueName = "Tech.";
    // The lambda reads Frame at each call, so raising the fixture's counter moves the manager to
    // the next frame. The manager must not outlive the fixture, whose address is captured.
    O.RenderFrameNr = [this] { return Frame; };
    O.SBTs_Reset = [this](bool Release) { SBTResets.push_back(Release); };
    return O;
  }
  // Touches an entry while preparing (acceleration data) and, with Bind, while drawing.
  TQMT_D3D12_DXR_RASSBT* Touch(TQMT_D3D12_DXR_RASSBT_Manager& M, const QString& ID, bool Bind, uint64_t Tag) {
    TQMT_D3D12_DXR_RASSBT* R = nullptr;
    // Asking with true creates the entry or finds it again, and clears its instances, so repeated
    // touches don't pile up geometry from earlier frames.
    EXPECT_TRUE(M.Get_RASSBT(R, ID, true));
    R->RenderFrameNr_RAS = Frame;
    // Tag becomes the instance ID, which lets a test tell from the gathered top-level list which
    // entry an instance came from.
    R->RAS_Generator_TLAS.AddInstance(nullptr, Matrix_Identity(), uint32_t(Tag), 0);
    if (Bind) {
      // Binding must find the entry that preparing has just made, hence the false. The frame stamp
      // below is what marks it as bound.
      EXPECT_TRUE(M.Get_RASSBT(R, ID, false));
      R->RenderFrameNr_SBT = Frame;
      R->SBT_Data.DXR_GPUAddress_CB_inRootSig = Tag;
      // Offset by 5 so the sampler argument can be told from the first argument when a record's
      // bytes are read back.
      R->SBT_Data.DXR_GPUAddress_DescriptorHeap_Object_GPU_SAMPLER = Tag + 5;
    }
    return R;
  }
  // Starts above zero because a new entry carries frame number 0. Starting at 0 would make
  // untouched entries look current.
  uint64_t Frame = 7;
  std::vector<bool> SBTResets;
};

TEST_F(RASSBTManager, GetAddsOnlyWithTheFlagAndKeepsIDOrder) {
  TQMT_D3D12_DXR_RASSBT_Manager M(Owner());
  // A non-null junk value proves that a failed lookup writes null to the pointer instead of
  // leaving it as it was.
  TQMT_D3D12_DXR_RASSBT* R = reinterpret_cast<TQMT_D3D12_DXR_RASSBT*>(0x1);
  EXPECT_FALSE(M.Get_RASSBT(R, "Img2", false));
  EXPECT_EQ(R, nullptr);
  for (const char* Id : {"img2", "-Img1", "Img1", "IMG0"}) ASSERT_TRUE(M.Get_RASSBT(R, Id, true));
  // R now points to IMG0, the last one added. A new entry has no number, shown as -1, until a
  // frame is generated.
  EXPECT_EQ(R->EntryNr, -1);
  EXPECT_EQ(R->RenderFrameNr_RAS, 0u);
  ASSERT_EQ(M.Count(), 4);
  QStringList Order;
  for (int i = 0; i < M.Count(); ++i) Order << M.GetRASSBTNr(i)->ID;
  // Sorting ignores case and compares the minus sign like any character, so -Img1 comes first and
  // doesn't sit next to Img1.
  EXPECT_EQ(Order, QStringList({"-Img1", "IMG0", "Img1", "img2"}));
  // The key is case-insensitive: the same record comes back, its instances cleared.
  TQMT_D3D12_DXR_RASSBT* Again = nullptr;
  R->RAS_Generator_TLAS.AddInstance(nullptr, Matrix_Identity(), 1, 0);
  ASSERT_TRUE(M.Get_RASSBT(Again, "img0", true));
  EXPECT_EQ(Again, R);
  EXPECT_TRUE(Again->RAS_Generator_TLAS.m_instances.empty());
  // Removes Img1 despite the different case and leaves -Img1 alone, so three of the four entries
  // remain.
  EXPECT_TRUE(M.Remove_RASSBT("IMG1"));
  EXPECT_FALSE(M.Remove_RASSBT("IMG1"));
  EXPECT_EQ(M.Count(), 3);
  M.Reset(false);
  EXPECT_EQ(M.Count(), 0);
  // A single value means that Reset passed its flag on once, and that adding and removing entries
  // didn't reset the binding tables.
  EXPECT_EQ(SBTResets, std::vector<bool>{false});
}

TEST_F(RASSBTManager, OnlyEntriesBuiltAndBoundThisFrameAreNumbered) {
  lvtest::TLogCapture Log;
  TQMT_D3D12_DXR_RASSBT_Manager M(Owner());
  auto* A = Touch(M, "A", true, 10);
  // Prepared but not bound, so it falls out of the numbering. C then gets 1 and not 2, which keeps
  // the numbers free of gaps.
  auto* B = Touch(M, "b", false, 20);
  auto* C = Touch(M, "C", true, 30);
  // No device builds acceleration structures here: sizes come back 0 once the frame is gathered.
  EXPECT_FALSE(M.Generate_RAS(nullptr, nullptr));
  EXPECT_EQ(A->EntryNr, 0);
  EXPECT_EQ(B->EntryNr, -1);
  EXPECT_EQ(C->EntryNr, 1);
  ASSERT_EQ(M.Generator_TLAS().m_instances.size(), 2u);
  EXPECT_EQ(M.Generator_TLAS().m_instances[0].instanceID, 10u);
  EXPECT_EQ(M.Generator_TLAS().m_instances[1].instanceID, 30u);
  EXPECT_EQ(Log.Count("Tech.RASSBT_Manager.Generate_RAS().ComputeASBufferSizes(TLAS_Scratch_DataSizeInBytes) error: "
                      "Size = 0"),
            1);
  // The same frame again: already done, nothing gathered or logged anew.
  EXPECT_TRUE(M.Generate_RAS(nullptr, nullptr));
  EXPECT_EQ(Log.Count("ComputeASBufferSizes(TLAS_Scratch"), 1);
  // Next frame: A only prepared, so nobody is numbered.
  ++Frame;
  // A is now stamped 8 for preparing but still 7 for drawing, and C has 7 for both. Neither
  // qualifies, and their numbers from the last frame must go back to -1.
  Touch(M, "A", false, 11);
  EXPECT_FALSE(M.Generate_RAS(nullptr, nullptr));
  EXPECT_EQ(A->EntryNr, -1);
  EXPECT_EQ(C->EntryNr, -1);
  EXPECT_EQ(Log.Count("ComputeASBufferSizes(TLAS_Scratch"), 2);
}

TEST_F(RASSBTManager, AFrameWithoutEntriesAnswersFalse) {
  TQMT_D3D12_DXR_RASSBT_Manager M(Owner());
  EXPECT_FALSE(M.Generate_RAS(nullptr, nullptr));
  // The frame is noted even when there was nothing to build.
  EXPECT_EQ(M.RenderFrameNr_GenerateRAS(), 7u);
}

// ---- binding tables

class ShaderBindingTable : public RASSBTManager {
 protected:
  ShaderBindingTable() {
    Pass.ShaderPassType = spt_DXR;
    // ClosestHit is listed by its function name, but the table looks up HitGroup0, the name under
    // which the pipeline exports it.
    Pass.ShaderPassFunctions = {{"lib_6_3", "RayGen", sft_DXR_RayGenShader},
                                {"lib_6_3", "Miss", sft_DXR_MissShader},
                                {"lib_6_3", "ClosestHit", sft_DXR_HitClosestShader}};
  }
  // Entries the frame numbered; Generate_RAS answers false here (no acceleration structures).
  void Frame3(TQMT_D3D12_DXR_RASSBT_Manager& M, int Count) {
    // Tags run 100, 200, 300, so each record's first argument shows which entry filled it.
    for (int i = 0; i < Count; ++i) Touch(M, QStringLiteral("E%1").arg(i), true, 100 * (i + 1));
    M.Generate_RAS(nullptr, nullptr);
  }
  TQMT_D3D12_DXR_SBTUpload Upload() {
    // Replaces the copy to graphics memory: it keeps the bytes for inspection and reports a round
    // address, so the expected addresses are simply 0x10000 plus an offset. The lambda writes to
    // the fixture, which must outlive the table.
    return [this](const std::vector<uint8_t>& Table, const QString& Name, TQMT_D3D12_Renderer_CommandManager*,
                  uint64_t& Address) {
      Uploaded = Table;
      UploadName = Name;
      Address = 0x10000;
      return S_OK;
    };
  }
  TQMT_D3D12_Shader_Technique_Pass_Data Pass;
  TFakeProperties Properties{{"RayGen", "Miss", "HitGroup0"}};
  std::vector<uint8_t> Uploaded;
  QString UploadName;
};

TEST_F(ShaderBindingTable, ThreeEntriesLayOutAndDescribeTheTable) {
  TQMT_D3D12_DXR_RASSBT_Manager M(Owner());
  Frame3(M, 3);
  TQMT_D3D12_DXR_ShaderBindingTable T("Tech", &M, &Pass, 2, 1, Upload());
  ASSERT_EQ(T.DXRSBT_Generate(&Properties, nullptr), S_OK);
  // The 32-byte identifier plus six 8-byte arguments ends at 80, and rounding up to a multiple of
  // 32 gives 96. A miss record has no arguments and stays at 32.
  EXPECT_EQ(T.RayGenEntrySize(), 96u);
  EXPECT_EQ(T.MissEntrySize(), 32u);
  EXPECT_EQ(T.HitGroupEntrySize(), 96u);
  // Sections are rounded up to 64 bytes: 96 becomes 128, 32 becomes 64, and 3 * 96 = 288 becomes
  // 320. They start at 0, 128 and 192 and add up to 512.
  EXPECT_EQ(T.RayGenSectionSizeAligned(), 128u);
  EXPECT_EQ(T.MissSectionSizeAligned(), 64u);
  EXPECT_EQ(T.HitGroupSectionSizeAligned(), 320u);
  EXPECT_EQ(T.ComputedSBTSize(), 512u);
  EXPECT_EQ(UploadName, "Tech.SBT[2, 1]");
  ASSERT_EQ(Uploaded.size(), 512u);
  const D3D12_DISPATCH_RAYS_DESC& D = *T.DXR_Dispatch_Rays_Desc();
  EXPECT_EQ(D.RayGenerationShaderRecord.StartAddress, 0x10000u);
  EXPECT_EQ(D.RayGenerationShaderRecord.SizeInBytes, 96u);
  EXPECT_EQ(D.MissShaderTable.StartAddress, 0x10000u + 128);
  EXPECT_EQ(D.MissShaderTable.SizeInBytes, 32u);
  EXPECT_EQ(D.MissShaderTable.StrideInBytes, 32u);
  EXPECT_EQ(D.HitGroupTable.StartAddress, 0x10000u + 192);
  // The descriptor gives the bytes in use, 288, while the section takes up 320 with its padding.
  EXPECT_EQ(D.HitGroupTable.SizeInBytes, 288u);
  EXPECT_EQ(D.HitGroupTable.StrideInBytes, 96u);
  EXPECT_EQ(D.Depth, 1u);

  // Records: identifier, then the entry's constant buffers first and its two tables last.
  auto At = [&](size_t Offset) {
    uint64_t v;
    // Copying avoids reading the byte buffer through a pointer of another type.
    std::memcpy(&v, Uploaded.data() + Offset, 8);
    return v;
  };
  auto IdAt = [&](size_t Offset, const char* Name) {
    return std::memcmp(Uploaded.data() + Offset, IdentifierOf(Name).data(), 32) == 0;
  };
  EXPECT_TRUE(IdAt(0, "RayGen"));
  EXPECT_EQ(At(32), 100u);      // first entry's root constants
  EXPECT_EQ(At(32 + 40), 105u); // its sampler table, the sixth argument
  EXPECT_TRUE(IdAt(128, "Miss"));
  EXPECT_EQ(At(160), 0u);  // padding after the only miss record is zero
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(IdAt(192 + 96 * i, "HitGroup0"));
    // For i = 2 the record starts at 384 and its first argument at 416, where 300 must stand.
    EXPECT_EQ(At(192 + 96 * i + 32), 100u * (i + 1));
  }
}

TEST_F(ShaderBindingTable, FewerEntriesLaterWriteOnlyThoseInUse) {
  TQMT_D3D12_DXR_RASSBT_Manager M(Owner());
  Frame3(M, 3);
  TQMT_D3D12_DXR_ShaderBindingTable T("Tech", &M, &Pass, 0, 0, Upload());
  ASSERT_EQ(T.DXRSBT_Generate(&Properties, nullptr), S_OK);
  ++Frame;
  Touch(M, "E0", true, 100);
  // E2 is prepared but not bound and E1 isn't touched at all, so the new frame numbers E0 alone.
  Touch(M, "E2", false, 300);
  M.Generate_RAS(nullptr, nullptr);
  T.DXRSBT_Reset(false);
  ASSERT_EQ(T.DXRSBT_Generate(&Properties, nullptr), S_OK);
  EXPECT_EQ(T.LengthUsed_HitGroup(), 1u);
  // The list keeps its three places while one is in use, so the table stays at 512 bytes and only
  // the size in the descriptor shrinks to 96.
  EXPECT_EQ(T.HitGroupEntries().size(), 3u);
  EXPECT_EQ(T.DXR_Dispatch_Rays_Desc()->HitGroupTable.SizeInBytes, 96u);
  ASSERT_EQ(Uploaded.size(), 512u);
  // From offset 288 on, the records of the earlier frame must be wiped. Identifier bytes are never
  // zero, so any leftover would be noticed.
  for (size_t i = 192 + 96; i < Uploaded.size(); ++i) ASSERT_EQ(Uploaded[i], 0) << i;
}

TEST_F(ShaderBindingTable, FirstEntryWithoutIDGivesNoRayGenerationRecord) {
  TQMT_D3D12_DXR_RASSBT_Manager M(Owner());
  // The empty ID sorts before X, which makes this the first entry, the one the ray-generation
  // record is taken from. Generation still succeeds, and both entries get hit group records.
  Touch(M, "", true, 1);
  Touch(M, "X", true, 2);
  M.Generate_RAS(nullptr, nullptr);
  TQMT_D3D12_DXR_ShaderBindingTable T("Tech", &M, &Pass, 0, 0, Upload());
  ASSERT_EQ(T.DXRSBT_Generate(&Properties, nullptr), S_OK);
  EXPECT_EQ(T.LengthUsed_RayGen(), 0u);
  EXPECT_EQ(T.LengthUsed_HitGroup(), 2u);
}

TEST_F(ShaderBindingTable, UnknownIdentifierIsAnExceptionAndNoInterface) {
  lvtest::TLogCapture Log;
  TQMT_D3D12_DXR_RASSBT_Manager M(Owner());
  Frame3(M, 1);
  // Miss is left out, so its lookup returns null while the table is being filled.
  TFakeProperties WithoutMiss{{"RayGen", "HitGroup0"}};
  TQMT_D3D12_DXR_ShaderBindingTable T("Tech", &M, &Pass, 0, 0, Upload());
  EXPECT_EQ(T.DXRSBT_Generate(&WithoutMiss, nullptr), E_NOINTERFACE);
  EXPECT_TRUE(Log.Has("TQMT_D3D12_DXR_ShaderBindingTable.DXRSBT_Generate(Tech) exception: "
                      "TQMT_D3D12_DXR_ShaderBindingTable.DXRSBT_CopyShaderData() error: Unknown shader identifier used "
                      "in the SBT [Miss]"))
      << Log.All().toStdString();
  // The failure comes before the upload, so no half-filled table reaches the buffer.
  EXPECT_TRUE(Uploaded.empty());
}

// One reason for generation to fail. Message starts with the closing bracket because the test puts
// the class, method and technique name in front of it.
struct GenerateFault {
  const char* Name;
  int Setup;  // 0 no properties, 1 no pass, 2 compute pass, 3 no entries, 4 pixel shader, 5 no upload
  const char* Message;
};
const GenerateFault kGenerateFaults[] = {
    {"NoProperties", 0, ") error: DXRStateObjectProperties not assigned"},
    {"NoPass", 1, ") error: Shader_Technique_Pass_Data not assigned"},
    {"ComputePass", 2, ") error: ShaderPassType(spt_Compute) wrong: must be spt_DXR"},
    {"NoEntries", 3, ") error: No Raytracing Accelleration structure(s) defined"},
    {"PixelShaderInPass", 4, ") error: ShaderPassType(PixelShader) wrong: must be sft_DXR_..."},
    {"NoBuffer", 5, ") error: FDXRSBTBuffer not assigned"},
};
// The base is already a test fixture, so only the parameter interface is added. TestWithParam
// would bring in a second test base class.
class ShaderBindingTableFaults : public ShaderBindingTable, public testing::WithParamInterface<GenerateFault> {};
TEST_P(ShaderBindingTableFaults, FailWithTheirLine) {
  lvtest::TLogCapture Log;
  const GenerateFault& F = GetParam();
  TQMT_D3D12_DXR_RASSBT_Manager M(Owner());
  // The other cases need a numbered entry, otherwise the missing entries could be reported in
  // place of the fault being tested.
  if (F.Setup != 3) Frame3(M, 1);
  if (F.Setup == 2) Pass.ShaderPassType = spt_Compute;
  // Appended after three valid functions, so the check has to look at the whole list and not just
  // its start.
  if (F.Setup == 4) Pass.ShaderPassFunctions.push_back({"ps_6_0", "PS", sft_PixelShader});
  TQMT_D3D12_DXR_ShaderBindingTable T("Tech", &M, F.Setup == 1 ? nullptr : &Pass, 0, 0,
                                      F.Setup == 5 ? TQMT_D3D12_DXR_SBTUpload{} : Upload());
  // Missing or wrong input gives E_FAIL, in contrast to the E_NOINTERFACE of an unknown
  // identifier.
  EXPECT_EQ(T.DXRSBT_Generate(F.Setup == 0 ? nullptr : &Properties, nullptr), E_FAIL);
  EXPECT_TRUE(Log.Has(QStringLiteral("TQMT_D3D12_DXR_ShaderBindingTable.DXRSBT_Generate(Tech") + QLatin1String(F.Message)))
      << Log.All().toStdString();
}
INSTANTIATE_TEST_SUITE_P(All, ShaderBindingTableFaults, testing::ValuesIn(kGenerateFaults),
                         [](const auto& Info) { return std::string(Info.param.Name); });

}  // namespace
