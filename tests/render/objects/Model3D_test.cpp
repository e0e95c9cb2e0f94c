// The 3D model on the CPU side: the load table over small files the tests keep (counts, log
// lines, refused files), posing and animation time, the shaders' material element, and which
// picture a material image reads.

#include "render/objects/QMT_Renderer_3DModel.h"

#include "common/LogCapture.h"
#include "render/foundation/ORV_Renderer_Tools.h"

#include <gtest/gtest.h>

#include <assimp/anim.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cmath>
#include <cstddef>

#ifndef LV_PROGRAM_LIBS_DIR
#error "LV_PROGRAM_LIBS_DIR must name the folder of the built libraries"
#endif

namespace {

// Name is taken relative to the models folder. The file need not exist: the refusal test passes a
// missing one on purpose.
QString Fixture(const char* Name) {
  return QStringLiteral(LV_FIXTURES_DIR "/models/") + QLatin1String(Name);
}

// Log is declared before Model, so it is built first and destroyed last and can catch what the
// model logs over its whole life. gtest builds a new fixture object for each test, so no model
// state passes from one test to the next.
class Model3D : public testing::Test {
 protected:
  // gtest runs this once per suite, not per test. The folder has to be set before the load call
  // that looks there. Model3DLoad inherits this and is a suite of its own, so the load call is
  // repeated within one process and has to succeed again.
  static void SetUpTestSuite() {
    SetRendererToolsLibraryFolder(QStringLiteral(LV_PROGRAM_LIBS_DIR));
    QString Why;
    ASSERT_TRUE(ORV_Renderer_Tools_Dll_Load(Why)) << Why.toStdString();
  }
  lvtest::TLogCapture Log;
  TQMT_Renderer_3DModel Model{QStringLiteral("Obj")};
};

// One file and what a load of it must report. Weights is the expected answer of
// HasBonesAndWeights, kept apart from the bone count.
struct LoadCase {
  const char* File;
  int Vertices, Indexes, Meshes, Materials, Bones, Animations;
  bool Weights;
};
// Indexes counts triangle corners: 6 indexes over 4 vertices are two triangles sharing two
// vertices. skinned.gltf is the one row with bones, weights and an animation, so the other rows
// also check that these stay zero or false.
const LoadCase kLoads[] = {
    {"textured.glb", 4, 6, 1, 1, 0, 0, false},
    {"skinned.gltf", 3, 3, 1, 1, 2, 1, true},
    {"quad.obj", 4, 6, 1, 1, 0, 0, false},
    {"triangle.stl", 3, 3, 1, 1, 0, 0, false},
    {"points.ply", 3, 3, 1, 1, 0, 0, false},
};
class Model3DLoad : public Model3D, public testing::WithParamInterface<LoadCase> {};
TEST_P(Model3DLoad, CountsWhatTheFileHolds) {
  const LoadCase& C = GetParam();
  ASSERT_EQ(Model.Load(Fixture(C.File)), S_OK) << Log.All().toStdString();
  EXPECT_TRUE(Model.Loaded());
  EXPECT_EQ(Model.VertexDataCount(), C.Vertices);
  EXPECT_EQ(int(Model.Indexes().size()), C.Indexes);
  EXPECT_EQ(int(Model.Meshes().size()), C.Meshes);
  EXPECT_EQ(Model.MaterialsCount(), C.Materials);
  EXPECT_EQ(int(Model.Bones().size()), C.Bones);
  EXPECT_EQ(int(Model.Animations().size()), C.Animations);
  EXPECT_EQ(Model.HasBonesAndWeights(), C.Weights);
  // The stride is the same with and without bones. The buffer limit test counts on this value for
  // its 4 * 76 bytes.
  EXPECT_EQ(Model.VertexDataStride(), 76);
  EXPECT_TRUE(Log.Contains(QStringLiteral(".Loading done: OK")));
  // An index equal to the vertex count would already point one past the last vertex, hence the
  // strict comparison.
  for (uint32_t i : Model.Indexes()) EXPECT_LT(int(i), C.Vertices);
  // A second load replaces the first rather than adding to it.
  ASSERT_EQ(Model.Load(Fixture(C.File)), S_OK);
  // If a load added to the model, skinned.gltf would now show 6 vertices and 4 bones instead of 3
  // and 2.
  EXPECT_EQ(Model.VertexDataCount(), C.Vertices);
  EXPECT_EQ(int(Model.Bones().size()), C.Bones);
}
// gtest accepts only letters, digits and underscores in a parameter's name, so quad.obj becomes
// quad_obj. The names must also stay unique, so two rows must not use the same file.
INSTANTIATE_TEST_SUITE_P(Files, Model3DLoad, testing::ValuesIn(kLoads), [](const auto& Info) {
  std::string n = Info.param.File;
  for (char& c : n) if (c == '.') c = '_';
  return n;
});

// A file that cannot be opened gives an empty array. In Edited, below, that shows up as a failed
// search for the text to replace.
QByteArray FixtureBytes(const char* Name) {
  QFile F(Fixture(Name));
  return F.open(QIODevice::ReadOnly) ? F.readAll() : QByteArray();
}

// Damaged glTF the importer would allocate gigabytes for or read through a null pointer with:
// refused before it sees them.
TEST_F(Model3D, UnreadableFilesFailWithoutAModel) {
  // The folder and its files are deleted when this goes out of scope, so it has to outlive the
  // loop that loads them.
  QTemporaryDir Dir;
  // Out closes the file as the lambda returns, so the bytes are on disk before a load opens the
  // path.
  auto Write = [&](const char* Name, const QByteArray& Bytes) {
    const QString Path = Dir.filePath(QLatin1String(Name));
    QFile Out(Path);
    EXPECT_TRUE(Out.open(QIODevice::WriteOnly));
    Out.write(Bytes);
    return Path;
  };
  // Replaces every occurrence of From. The check before it matters: if the fixture's text changed
  // and From were gone, the file would be written unedited, and the load would succeed for a
  // reason hard to see.
  auto Edited = [&](const char* Name, const char* From, const char* To) {
    QByteArray Bytes = FixtureBytes("skinned.gltf");
    EXPECT_TRUE(Bytes.contains(From)) << From;
    return Write(Name, Bytes.replace(From, To));
  };
  // In a binary glTF, bytes 8 to 11 hold the length of the whole file and bytes 12 to 15 that of
  // the first chunk, both little-endian. The four bytes written here therefore read as 0xfdff02cc.
  QByteArray HugeChunk = FixtureBytes("textured.glb");
  HugeChunk.replace(12, 4, QByteArray::fromHex("cc02fffd"));  // a JSON chunk of almost 4 GB
  // Copied from HugeChunk, so both lengths are wrong in this one. The truncated header is the
  // expected message, which fixes the order of the checks: file length first, then the chunk. A
  // header of 12 bytes in a file of 15 leaves 3, and a chunk's own header takes 8.
  QByteArray ShortHeader = HugeChunk;
  ShortHeader.replace(8, 4, QByteArray::fromHex("0f000000"));  // 15 bytes: no room for a chunk

  // The literal does not fit a signed 32-bit value as written; the cast makes it negative, which
  // is what marks an HRESULT as a failure.
  constexpr HRESULT kCorrupt = HRESULT(0x80070570);
  // The files are written while this table is built, so they all exist before the first load. The
  // edits leave the surrounding structure intact so that the intended check is the one reached: a
  // misspelt key still parses as JSON but counts as absent, and image?png is as long as image/png,
  // so the chunk lengths in the binary file still hold.
  const struct { QString File; HRESULT Expected; const char* Why; } kCases[] = {
      {Fixture("broken.glb"), kCorrupt, "binary glTF header is truncated"},
      {Write("huge.glb", HugeChunk), kCorrupt, "binary glTF chunk at 12 exceeds the file"},
      {Write("short.glb", ShortHeader), kCorrupt, "binary glTF header is truncated"},
      {Edited("nobind.gltf", "\"inverseBindMatrices\"", "\"inverseBindMatricez\""), kCorrupt, "has no inverse bind matrices"},
      {Edited("fewbind.gltf", "\"MAT4\"", "\"VEC4\""), kCorrupt, "has fewer bind matrices than joints"},
      {Edited("mesh.gltf", "\"mesh\": 0", "\"mesh\": 7"), kCorrupt, "nodes[1] names no entry of \"meshes\""},
      {Edited("sampler.gltf", "\"sampler\": 0", "\"sampler\": 1"), kCorrupt, "has a channel without its sampler"},
      {Edited("view.gltf", "\"bufferView\": 3", "\"bufferView\": -3"), kCorrupt, "accessors[3] names no entry"},
      {Write("mime.glb", FixtureBytes("textured.glb").replace("image/png", "image?png")), kCorrupt,
       "images[0] has no picture type"},
      {Write("cut.gltf", FixtureBytes("skinned.gltf").left(300)), kCorrupt, "glTF JSON does not parse"},
      {Fixture("does-not-exist.obj"), E_POINTER, "FAILED"},
  };
  // One Model goes through all the cases, so a refused file must also leave it fit for the next
  // load. The log is cleared each time, or a message from an earlier case could satisfy a later
  // one.
  for (const auto& C : kCases) {
    Log.Clear();
    EXPECT_EQ(Model.Load(C.File), C.Expected) << C.File.toStdString();
    EXPECT_FALSE(Model.Loaded());
    EXPECT_EQ(Model.VertexDataCount(), 0);
    EXPECT_TRUE(Log.Contains(QLatin1String(C.Why))) << C.Why << "\n" << Log.All().toStdString();
    EXPECT_TRUE(Log.Contains(QStringLiteral(".Loading done: FAILED"))) << Log.All().toStdString();
  }
  // An empty name has its own result, different from E_POINTER for a named file that does not
  // exist.
  EXPECT_EQ(Model.Load(QString()), E_FAIL);
}

// A model without triangles still loads with S_OK. Callers therefore cannot take a successful load
// to mean there is something to draw.
TEST_F(Model3D, LineMeshKeepsItsVerticesUnindexed) {
  ASSERT_EQ(Model.Load(Fixture("lines.obj")), S_OK) << Log.All().toStdString();
  EXPECT_GT(Model.VertexDataCount(), 0);
  EXPECT_TRUE(Model.Indexes().empty());
  // Nothing beyond the index list is uploaded or drawn.
  EXPECT_EQ(Model.IndexDataCount_Total(), 0u);
  EXPECT_TRUE(Model.Parts().empty());
  EXPECT_TRUE(Log.Contains(QStringLiteral("Primitivetype(s): LINE -> Mesh with ")));
  // A line has two indexes, so the four ignored ones are two line segments.
  EXPECT_TRUE(Log.Contains(QStringLiteral(": Ignored 4 Vertice-Indexes with wrong PrimitiveType(s)")))
      << Log.All().toStdString();
}

TEST_F(Model3D, ModelAboveTheBufferLimitIsRefused) {
  // quad.obj needs 4 vertices * 76 bytes = 304 bytes. The limit is 303, one byte short, so the
  // refusal is tested right at its edge.
  Model.SetMaxBufferSizeInBytes(4 * 76 - 1);
  EXPECT_EQ(Model.Load(Fixture("quad.obj")), E_OUTOFMEMORY);
  EXPECT_FALSE(Model.Loaded());
  EXPECT_TRUE(Log.Contains(QStringLiteral("model too large (304 vertex bytes")));
}

TEST_F(Model3D, RigidModelIsMirroredInZ) {
  ASSERT_EQ(Model.Load(Fixture("triangle.stl")), S_OK);
  // Index -1 selects no animation; the file has none. The call still returns true and leaves a
  // pose for the node.
  ASSERT_TRUE(Model.Animate(0, -1, false));
  ASSERT_EQ(Model.NodePoses().size(), 1u);
  // The stored vertex keeps the file's z of 1. The mirroring sits in the node's pose matrix, so it
  // appears only after the vertex is multiplied by the pose its slot names.
  const auto& V = Model.Vertices()[0];
  EXPECT_FLOAT_EQ(V.z, 1.0f);
  const int32_t Slot = Model.VertexNodePoseIndexes()[0];
  const TD3DXVector3 P = Vec3_TransformCoord(Vec3_Set(V.x, V.y, V.z), Model.NodePoses()[Slot]);
  EXPECT_FLOAT_EQ(P.z, -1.0f);
}

TEST_F(Model3D, AnimateRunsOncePerTimeUnlessForcedAndRotatesBuffersAfterTwo) {
  ASSERT_EQ(Model.Load(Fixture("skinned.gltf")), S_OK);
  // Nothing has been posed since the load, so there is nothing to hand to the next frame yet.
  EXPECT_FALSE(Model.PrepareForNextFrame());
  EXPECT_TRUE(Model.Animate(0.25, 0, false));
  // Same time, same animation and not forced: false means that no new pose was made. The two
  // forced calls after it return true at the very same time.
  EXPECT_FALSE(Model.Animate(0.25, 0, false));
  EXPECT_TRUE(Model.Animate(0.25, 0, true));
  EXPECT_TRUE(Model.Animate(0.25, 0, true));
  // Three poses were made and the current buffer is still 0: posing does not switch buffers,
  // PrepareForNextFrame does.
  EXPECT_EQ(Model.CurrentVertexBuffer(), 0);
  ASSERT_TRUE(Model.PrepareForNextFrame());
  EXPECT_EQ(Model.CurrentVertexBuffer(), 1);
  EXPECT_EQ(Model.PreviousVertexBuffer(), 0);
  // True again without a new pose in between, because the last pose is owed to both vertex
  // buffers. The pair goes from current 0 to 1 and back to 0, with the previous buffer being the
  // one just left.
  ASSERT_TRUE(Model.PrepareForNextFrame());
  EXPECT_EQ(Model.CurrentVertexBuffer(), 0);
  EXPECT_EQ(Model.PreviousVertexBuffer(), 1);
}

TEST_F(Model3D, SkinnedBoneFollowsItsAnimation) {
  ASSERT_EQ(Model.Load(Fixture("skinned.gltf")), S_OK);
  const auto& A = Model.Animations()[0];
  // Bone1's pose moves its vertex from y = 0 at the start to y = 1 at the end of the keys.
  auto PosedY = [&](double Seconds) {
    // Forced, so that the pose is made even when the model already stands at this time.
    EXPECT_TRUE(Model.Animate(Seconds, 0, true));
    // Follows just the first bone slot of vertex 1 and ignores its weight, so the result is the
    // vertex's posed place only while that bone alone moves it.
    const int32_t Bone = Model.BonesIndexes()[1].BonesArrayIndex[0];
    const auto& V = Model.Vertices()[1];
    return Vec3_TransformCoord(Vec3_Set(V.x, V.y, V.z), Model.BonePoses()[Bone]).y;
  };
  EXPECT_NEAR(PosedY(0), 0.0f, 1e-5);
  // Duration is in ticks, so dividing by the tick rate gives seconds. Halfway between y = 0 and y
  // = 1 is 0.5. The midpoint also keeps clear of the end, where looped time starts over.
  EXPECT_NEAR(PosedY(0.5 * A.Duration / A.TicksPerSecond), 0.5f, 1e-4);
  // Compared exactly, not within a tolerance. The model has two bones, so the first two slots hold
  // all the weight a vertex can have.
  EXPECT_EQ(Model.Weights()[2].Weight[0] + Model.Weights()[2].Weight[1], 1.0f);
}

TEST(Model3DKeys, TicksLoopAndKeysHoldAtTheirEnds) {
  // Between the keys x runs linearly: tick 15 is (15 - 10) / (20 - 10) = 0.5 of the way, so x = 5.
  // Ticks 0 and 99 lie outside the keys and take the nearest key's value.
  aiVectorKey Pos[2] = {aiVectorKey(10, aiVector3D(0, 0, 0)), aiVectorKey(20, aiVector3D(10, 0, 0))};
  // aiNodeAnim's destructor deletes its key arrays. These are on the stack, so the pointer has to
  // be taken back before the test ends. The channel has no rotation or scaling keys, which the
  // evaluation has to accept.
  aiNodeAnim C;
  C.mNumPositionKeys = 2;
  C.mPositionKeys = Pos;
  const struct { double Ticks; float X; } kCases[] = {{0, 0}, {10, 0}, {15, 5}, {20, 10}, {99, 10}};
  // The translation is in the fourth row, as row vectors need it, so m[3][0] is x.
  for (const auto& K : kCases) EXPECT_FLOAT_EQ(TQMT_Renderer_3DModel::EvaluateChannel(C, K.Ticks).m[3][0], K.X) << K.Ticks;
  C.mPositionKeys = nullptr;  // the node does not own the keys
  C.mNumPositionKeys = 0;
}

TEST(Model3DMaterial, ElementFieldsSitAtTheirOffsets) {
  TQMT_Render_3DModel_Material M;
  // Each entry gets values that name its index, so a field written to the wrong place shows which
  // entry it came from. Only entry 1, the diffuse one, is given a texture.
  for (int i = 0; i < 17; ++i) {
    M.MaterialData[i].Color = {float(i), 0, 0, 1};
    M.MaterialData[i].Factor = 100.0f + i;
    M.MaterialData[i].TextureListIndex = i == 1 ? 0 : -1;
  }
  M.Material_TWOSIDED = 1;
  M.Material_GLTF_UNLIT = 0;
  M.Material_PBR_METALLICROUGHNESS_BASE_COLOR_TEXTURE.TextureListIndex = 1;
  TQMT_Renderer_ConstantBuffer_Material E;
  // Defaults go in first so that fields the fill leaves alone have known values.
  E.SetToDefault();
  // The last argument maps a texture's place in the material's list to its shader slot: list index
  // 0 becomes 7, and index 1, given to the base colour, becomes 9. An index of -1 passes through
  // as -1.
  QMT_3DModel_FillMaterialElement(E, M, {7, 9});
  const auto* B = reinterpret_cast<const std::byte*>(&E);
  // Fields are read by byte offset and not by name, since the shader sees only the bytes.
  // Reordering the members would still compile, but would fail here. memcpy avoids reading them
  // through a pointer of the wrong type.
  auto F = [&](size_t Off) { float v; std::memcpy(&v, B + Off, 4); return v; };
  auto I = [&](size_t Off) { int32_t v; std::memcpy(&v, B + Off, 4); return v; };
  for (int i = 0; i < 17; ++i) {
    // A colour takes 16 bytes and its first float is red: entry 3 is read at byte 48 and must give
    // 3. The factors below are packed 4 bytes apart, so entry 3 is at 372 + 12 = 384.
    EXPECT_EQ(F(16 * i), float(i));
    EXPECT_EQ(F(372 + 4 * i), 100.0f + i);
  }
  EXPECT_EQ(I(304), -1);       // ambient: no texture
  EXPECT_EQ(I(304 + 4), 7);    // diffuse: list index 0 -> its shader slot
  EXPECT_EQ(I(448), 9);        // base-colour texture
  EXPECT_EQ(I(452), -1);
  EXPECT_EQ(I(496), 0);        // unlit false
  // True is stored as -1, all bits set, though the material holds 1. Code that tests for 1 would
  // miss it.
  EXPECT_EQ(I(500), -1);       // two-sided: LongBool true
}

TEST(Model3DImages, EmbeddedTexturesAreTakenOnlyWhenNamed) {
  // Two embedded textures without names: they can be reached by number only, and the valid ones
  // are *0 and *1.
  const QStringList Embedded = {"", ""};
  using K = TQMT_3DModel_ImageSource;
  // A name starting with a star that gives no valid number, such as *5, *-1 or *x, is Missing and
  // not External, so it is not taken for a file's name. wall.png has no star and matches no
  // embedded name, so it is External.
  const struct { const char* Name; K::TKind Kind; int32_t Index; } kCases[] = {
      {"*1", K::Embedded, 1},  {"*0", K::Embedded, 0},  {"*5", K::Missing, -1},
      {"*-1", K::Missing, -1}, {"*x", K::Missing, -1},  {"wall.png", K::External, -1},
  };
  for (const auto& C : kCases) {
    const K R = QMT_3DModel_ResolveImage(QLatin1String(C.Name), Embedded);
    EXPECT_EQ(R.Kind, C.Kind) << C.Name;
    EXPECT_EQ(R.EmbeddedIndex, C.Index) << C.Name;
  }
  // A name an embedded texture carries picks that texture, wherever it stands in the list.
  EXPECT_EQ(QMT_3DModel_ResolveImage("b.png", {"a.png", "b.png"}).EmbeddedIndex, 1);
}

TEST_F(Model3D, TexturedBinaryGltfReadsItsEmbeddedPicture) {
  ASSERT_EQ(Model.Load(Fixture("textured.glb")), S_OK);
  ASSERT_EQ(Model.EmbeddedTextures().size(), 1u);
  ASSERT_EQ(Model.ImageSources().size(), 1u);
  EXPECT_EQ(Model.ImageSources()[0].Kind, TQMT_3DModel_ImageSource::Embedded) << Model.ImageNames()[0].toStdString();
  EXPECT_EQ(Model.ImageSources()[0].EmbeddedIndex, 0);
  EXPECT_NE(Model.EmbeddedTextures()[0].Width, 0u);
  // The element array is sized for the model's one material before the call. N goes in as 0 and
  // comes back as 1, the number of elements filled.
  std::vector<TQMT_Renderer_ConstantBuffer_Material> E(1);
  int32_t N = 0;
  ASSERT_EQ(Model.PrepareD3DMaterialsConstantbufferData(N, E, {3}), S_OK);
  ASSERT_EQ(N, 1);
  EXPECT_EQ(E[0].bMaterial_TWOSIDED, -1);
}

TEST_F(Model3D, ObjMaterialComesFromItsMtl) {
  ASSERT_EQ(Model.Load(Fixture("quad.obj")), S_OK);
  // Entry 1 is the same diffuse entry that the element test above follows into the shader's
  // layout.
  const auto& D = Model.Materials()[0].MaterialData[1];  // diffuse
  EXPECT_FLOAT_EQ(D.Color.g, 1.0f);
  EXPECT_FLOAT_EQ(D.Color.r, 0.0f);
}

}  // namespace

namespace {

// The image object reaches the model through its interface only.
TEST(Model3DFactory, ProgramModelLoadsThroughTheInterface) {
  // This test does not use the Model3D fixture, so it has to load the library itself.
  SetRendererToolsLibraryFolder(QStringLiteral(LV_PROGRAM_LIBS_DIR));
  QString Why;
  ASSERT_TRUE(ORV_Renderer_Tools_Dll_Load(Why));
  std::unique_ptr<IQMT_Renderer_3DModel> M = QMT_Create3DModel(QStringLiteral("Obj"));
  ASSERT_EQ(M->Load(Fixture("quad.obj"), TMesh_PostProcessing_Options{}), S_OK);
  EXPECT_TRUE(M->Loaded());
  EXPECT_EQ(M->VertexDataCount(), 4);
  EXPECT_GT(M->IndexDataCountUsed(), 0);
  // Without its GPU side a model cannot become drawable, so its object's load fails.
  EXPECT_LT(M->PrepareD3DRenderData(), 0);
  M->Unload();
  EXPECT_FALSE(M->Loaded());
}

}  // namespace

#include <assimp/scene.h>

namespace {

// Files cannot show it (the importer caps influences at four): a vertex with five bones keeps
// the first four and the load warns once.
TEST(Model3DScene, FifthBoneInfluenceWarnsOnceAndKeepsTheFirstFour) {
  lvtest::TLogCapture Log;
  // aiScene's destructor frees the whole tree, so everything hung into it must come from new or
  // new[] as Assimp expects. The model is declared later and so is destroyed before the scene it
  // was loaded from.
  aiScene Scene;
  Scene.mRootNode = new aiNode("Root");
  Scene.mRootNode->mNumMeshes = 1;
  Scene.mRootNode->mMeshes = new unsigned[1]{0};
  aiMesh* Mesh = new aiMesh;
  Mesh->mPrimitiveTypes = aiPrimitiveType_TRIANGLE;
  Mesh->mNumVertices = 3;
  Mesh->mVertices = new aiVector3D[3]{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  Mesh->mNumFaces = 1;
  Mesh->mFaces = new aiFace[1];
  Mesh->mFaces[0].mNumIndices = 3;
  Mesh->mFaces[0].mIndices = new unsigned[3]{0, 1, 2};
  Mesh->mNumBones = 5;
  Mesh->mBones = new aiBone*[5];
  // All five bones act on vertices 0 and 1, and none on vertex 2. Bones 0 to 3 fill the four slots
  // of both vertices, which leaves no room for bone 4.
  for (unsigned b = 0; b < 5; ++b) {
    Mesh->mBones[b] = new aiBone;
    Mesh->mBones[b]->mName = aiString(("B" + std::to_string(b)).c_str());
    Mesh->mBones[b]->mNumWeights = 2;
    Mesh->mBones[b]->mWeights = new aiVertexWeight[2]{{0, 0.2f}, {1, 0.1f}};
  }
  Scene.mNumMeshes = 1;
  Scene.mMeshes = new aiMesh*[1]{Mesh};
  Scene.mNumMaterials = 1;
  Scene.mMaterials = new aiMaterial*[1]{new aiMaterial};

  TQMT_Renderer_3DModel Model(QStringLiteral("Obj"));
  ASSERT_EQ(Model.LoadFromScene(Scene, QStringLiteral("memory")), S_OK) << Log.All().toStdString();
  ASSERT_EQ(Model.Bones().size(), 5u);
  // Slot s holding bone s shows that the slots are filled in the order of the bones, and that bone
  // 4 replaced none of them, although its weights are no smaller than theirs.
  for (int v = 0; v < 2; ++v)
    for (int s = 0; s < 4; ++s) {
      EXPECT_EQ(Model.BonesIndexes()[v].BonesArrayIndex[s], s) << v;
      EXPECT_GT(Model.Weights()[v].Weight[s], 0.0f);
    }
  // Bone 4 is turned away twice, at vertex 0 and again at vertex 1, but the log gets one line, for
  // the first.
  EXPECT_EQ(Log.Count(QStringLiteral("Buffer already FULL")), 1);
  EXPECT_TRUE(Log.Contains(QStringLiteral(".Load warning: WeightsBuffer[0] Buffer already FULL for mesh[0].Bone[4].Weight[0]")));
  Model.Unload();  // the scene stays the caller's
}

}  // namespace

namespace {

// One triangle under a root with one animated child; the caller sets the animation's timing.
void TimedScene(aiScene& Scene, double Duration, double TicksPerSecond) {
  // The scene passed in must be empty, since its pointers are overwritten without freeing
  // anything. It owns all that is allocated here.
  Scene.mRootNode = new aiNode("Root");
  aiNode* Child = new aiNode("Moved");
  Child->mParent = Scene.mRootNode;
  // The mesh hangs on the child and not on the root, so the pose of its node is the one the
  // channel moves.
  Child->mNumMeshes = 1;
  Child->mMeshes = new unsigned[1]{0};
  Scene.mRootNode->addChildren(1, &Child);
  aiMesh* Mesh = new aiMesh;
  Mesh->mPrimitiveTypes = aiPrimitiveType_TRIANGLE;
  Mesh->mNumVertices = 3;
  Mesh->mVertices = new aiVector3D[3]{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  Mesh->mNumFaces = 1;
  Mesh->mFaces = new aiFace[1];
  Mesh->mFaces[0].mNumIndices = 3;
  Mesh->mFaces[0].mIndices = new unsigned[3]{0, 1, 2};
  Scene.mNumMeshes = 1;
  Scene.mMeshes = new aiMesh*[1]{Mesh};
  Scene.mNumMaterials = 1;
  Scene.mMaterials = new aiMaterial*[1]{new aiMaterial};
  auto* Channel = new aiNodeAnim;
  // A channel finds its node by name. This has to match the child's name above, or the node would
  // not move.
  Channel->mNodeName = aiString("Moved");
  // x = ticks over the whole duration, so the posed x tells the evaluated tick.
  Channel->mNumPositionKeys = 2;
  Channel->mPositionKeys = new aiVectorKey[2]{aiVectorKey(0, aiVector3D(0, 0, 0)),
                                              aiVectorKey(Duration, aiVector3D(float(Duration), 0, 0))};
  auto* Anim = new aiAnimation;
  Anim->mDuration = Duration;
  Anim->mTicksPerSecond = TicksPerSecond;
  Anim->mNumChannels = 1;
  Anim->mChannels = new aiNodeAnim*[1]{Channel};
  Scene.mNumAnimations = 1;
  Scene.mAnimations = new aiAnimation*[1]{Anim};
}

TEST(Model3DScene, AnimationTimeLoopsInTicks) {
  lvtest::TLogCapture Log;
  aiScene Scene;
  TimedScene(Scene, 100, 25);
  TQMT_Renderer_3DModel Model(QStringLiteral("Obj"));
  ASSERT_EQ(Model.LoadFromScene(Scene, QStringLiteral("memory")), S_OK);
  ASSERT_TRUE(Model.Animate(10.5, 0, false));
  // 10.5 s * 25 ticks per second = 262.5 ticks; less two whole rounds of 100 that leaves 62.5.
  EXPECT_DOUBLE_EQ(Model.AnimationTime_Set(), 62.5);
  ASSERT_EQ(Model.NodePoses().size(), 1u);
  EXPECT_FLOAT_EQ(Model.NodePoses()[0].m[3][0], 62.5f);
  // Without a valid animation the bind pose is evaluated at tick 0.
  ASSERT_TRUE(Model.Animate(10.5, 3, false));
  // The time was the same 10.5 s and the call was not forced, yet it made a new pose: a change of
  // animation counts as well as a change of time. The scene has one animation, so index 3 is out
  // of range.
  EXPECT_DOUBLE_EQ(Model.AnimationTime_Set(), 0.0);
  EXPECT_FLOAT_EQ(Model.NodePoses()[0].m[3][0], 0.0f);
}

TEST(Model3DScene, TickRateZeroRunsAtThirty) {
  lvtest::TLogCapture Log;
  aiScene Scene;
  TimedScene(Scene, 100, 0);
  TQMT_Renderer_3DModel Model(QStringLiteral("Obj"));
  ASSERT_EQ(Model.LoadFromScene(Scene, QStringLiteral("memory")), S_OK);
  EXPECT_TRUE(Log.Contains(QStringLiteral(".Read_aiAnimation[0].TicksPerSecond not defined -> setting to 30")));
  ASSERT_TRUE(Model.Animate(1.0, 0, false));
  // 1 s at 30 ticks per second is tick 30. The duration of 100 is well above that, so looping
  // cannot hide a wrong rate.
  EXPECT_DOUBLE_EQ(Model.AnimationTime_Set(), 30.0);
}

}  // namespace

namespace {

TEST(Model3DScene, FaceNamingAMissingVertexIsDropped) {
  lvtest::TLogCapture Log;
  aiScene Scene;
  TimedScene(Scene, 10, 10);
  // The mesh has three vertices, so valid indexes are 0 to 2. One bad corner drops the whole face,
  // because two remaining indexes would shift every triangle after them; the load itself still
  // succeeds.
  Scene.mMeshes[0]->mFaces[0].mIndices[2] = 7;
  TQMT_Renderer_3DModel Model(QStringLiteral("Obj"));
  ASSERT_EQ(Model.LoadFromScene(Scene, QStringLiteral("memory")), S_OK);
  EXPECT_TRUE(Model.Indexes().empty());
  EXPECT_TRUE(Log.Contains(QStringLiteral(".Load.FillIndexbuffer(Mesh: 0, Face:0) error: Index 7 >= vertex count 3")));
}

}  // namespace

namespace {

// Material properties the shaders do not take are reported, one line each, and what was set is
// summed up after the load.
TEST(Model3DScene, MaterialPropertiesAreSetOrReported) {
  lvtest::TLogCapture Log;
  aiScene Scene;
  TimedScene(Scene, 10, 10);
  aiMaterial& M = *Scene.mMaterials[0];
  const float Shininess = 12, Custom = 3, Odd[2] = {1, 2};
  const int32_t Opacity = 1;
  const aiColor4D Diffuse(0.25f, 0.5f, 0.75f, 1);
  M.AddProperty(&Shininess, 1, "$mat.shininess");
  M.AddProperty(&Diffuse, 1, "$clr.diffuse");
  M.AddProperty(&Custom, 1, "$mat.custom");
  M.AddProperty(&Opacity, 1, "$mat.opacity");  // an integer where a factor belongs
  M.AddProperty(Odd, 2, "$mat.pair");          // 8 bytes of float
  // Assimp tells properties apart by key, semantic and index, so index 1 adds a second entry
  // beside the first instead of replacing it.
  M.AddProperty(&Shininess, 1, "$mat.shininess", 0, 1);  // the same key again (another index)
  TQMT_Renderer_3DModel Model(QStringLiteral("Obj"));
  ASSERT_EQ(Model.LoadFromScene(Scene, QStringLiteral("memory")), S_OK);
  ASSERT_EQ(Model.Materials().size(), 1u);
  EXPECT_FLOAT_EQ(Model.Materials()[0].Material_SHININESS, 12);
  EXPECT_FLOAT_EQ(Model.Materials()[0].MaterialData[1].Color.g, 0.5f);
  // The start shared by the log lines below; the property's key follows the open bracket.
  const QString H = QStringLiteral("Obj.3DModel(memory) -> .Read_Material[0].Property[");
  EXPECT_TRUE(Log.Contains(H + QStringLiteral("$mat.custom] warning(error): SetMaterial(Factor)-Type unknown/ignored")));
  EXPECT_TRUE(Log.Contains(H + QStringLiteral("$mat.opacity].CheckSetValue error: failed")));
  EXPECT_TRUE(Log.Contains(H + QStringLiteral("$mat.pair] warning: Property[float] with size(8) unknown")));
  EXPECT_TRUE(Log.Contains(H + QStringLiteral("$mat.pair] warning(error): DataType unknown")));
  // Two counts different keys, not settings: diffuse was set once and shininess twice, as the
  // lines below show. The custom, opacity and pair properties were refused and are not counted.
  EXPECT_TRUE(Log.Contains(QStringLiteral(" Material-properties set: 2")));
  EXPECT_TRUE(Log.Contains(QStringLiteral("  1. Material[$clr.diffuse Color]: 1")));
  EXPECT_TRUE(Log.Contains(QStringLiteral("  2. Material[$mat.shininess Factor]: 2")));
}

// The channel's matrix is T x R x S of Assimp's column-vector matrices (scale first), transposed.
TEST(Model3DKeys, ChannelMatrixMatchesTheLibrarys) {
  // The three scales and the three offsets all differ, so swapped axes or a wrong order of the
  // factors would change the result.
  aiVectorKey Scale[1] = {aiVectorKey(0, aiVector3D(2, 3, 4))};
  aiVectorKey Pos[1] = {aiVectorKey(0, aiVector3D(5, 6, 7))};
  const aiQuaternion Q = aiQuaternion(aiVector3D(1, 2, 3).Normalize(), 0.7f);
  aiQuatKey Rot[1] = {aiQuatKey(0, Q)};
  aiNodeAnim C;
  C.mNumScalingKeys = C.mNumPositionKeys = C.mNumRotationKeys = 1;
  C.mScalingKeys = Scale;
  C.mPositionKeys = Pos;
  C.mRotationKeys = Rot;
  const TD3DXMatrix M = TQMT_Renderer_3DModel::EvaluateChannel(C, 0);
  aiMatrix4x4 Sm, Tm;
  aiMatrix4x4::Scaling(aiVector3D(2, 3, 4), Sm);
  aiMatrix4x4::Translation(aiVector3D(5, 6, 7), Tm);
  // With column vectors the rightmost matrix acts first, so this scales, then rotates, then moves.
  const aiMatrix4x4 A = Tm * aiMatrix4x4(Q.GetMatrix()) * Sm;
  // The sixteen floats of aiMatrix4x4 lie row after row, so Col[4 * i + j] is row i, column j. The
  // x offset 5 is Col[3] and is compared with M.m[3][0], which is where the transposition shows.
  const float* Col = &A.a1;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_NEAR(M.m[j][i], Col[4 * i + j], 1e-5) << i << j;
  C.mScalingKeys = C.mPositionKeys = nullptr;  // the keys are this test's
  C.mRotationKeys = nullptr;
  C.mNumScalingKeys = C.mNumPositionKeys = C.mNumRotationKeys = 0;
}

// Rotation keys are interpolated spherically and normalised, as the library's own slerp does,
// whatever order the times come in: a channel's remembered key pair never leaks into another
// pair, another channel or a fresh evaluation.
TEST(Model3DKeys, SlerpMatchesTheLibrarysInAnyOrderOfTimes) {
  const aiQuaternion Keys[4] = {
      aiQuaternion(aiVector3D(0, 0, 1), 0.0f), aiQuaternion(aiVector3D(0, 0, 1), 1.2f),
      // The short way round: the next key is stored with the opposite sign.
      aiQuaternion(-0.3f, 0.5f, -0.6f, 0.55f).Normalize(),
      // Nearly the same as the one before: interpolated linearly.
      aiQuaternion(0.3f, -0.5f, 0.6f, -0.55001f).Normalize()};
  aiQuatKey Rot[4] = {aiQuatKey(0, Keys[0]), aiQuatKey(10, Keys[1]), aiQuatKey(20, Keys[2]), aiQuatKey(30, Keys[3])};
  // Both channels borrow the same key array, so both pointers have to be cleared at the end, or it
  // would be deleted twice.
  aiNodeAnim C, Other;
  C.mNumRotationKeys = Other.mNumRotationKeys = 4;
  C.mRotationKeys = Other.mRotationKeys = Rot;
  auto Expected = [&](double T) {
    aiQuaternion q = Keys[0];
    // The ends are handled apart: at 30 the pair formula below would reach for Keys[4]. Between
    // them the keys are 10 ticks apart, so T = 25 gives i = 2 and a factor of (25 - 20) / 10 =
    // 0.5.
    if (T >= 30) {
      q = Keys[3];
    } else if (T > 0) {
      const int i = int(T / 10);
      aiQuaternion::Interpolate(q, Keys[i], Keys[i + 1], float((T - 10 * i) / 10));
      q.Normalize();
    }
    return aiMatrix4x4(q.GetMatrix());
  };
  TQMT_3DModel_ChannelCache Cache;
  // The order is meant to jump: 2.5, 7.5 and 3 stay within one pair, 12 to 25 moves on, 21 to 0
  // goes back, -4 and 35 lie outside the keys, and 10 and 20 fall right on one.
  const double Times[] = {2.5, 7.5, 3, 12, 25, 29.9, 21, 0, -4, 15, 35, 10, 20, 5};
  for (const double T : Times) {
    SCOPED_TRACE(T);
    const aiMatrix4x4 A = Expected(T);
    const float* Col = &A.a1;
    // Cache lives through the whole loop, so it still remembers the pair of the time before. The
    // fresh evaluation below has no memory, and both must agree with the library.
    const TD3DXMatrix Cached = TQMT_Renderer_3DModel::EvaluateChannel(C, T, &Cache);
    const TD3DXMatrix Fresh = TQMT_Renderer_3DModel::EvaluateChannel(C, T);
    // The same cache handed another channel starts over.
    TQMT_3DModel_ChannelCache Shared = Cache;
    // Works on a copy, so that Cache stays with C. Other uses the same keys, so the expected
    // matrix is the same for it.
    const TD3DXMatrix OtherChannel = TQMT_Renderer_3DModel::EvaluateChannel(Other, T, &Shared);
    // Only the upper 3 x 3 part is compared, since the channel has rotation keys and nothing else.
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) {
        EXPECT_NEAR(Cached.m[j][i], Col[4 * i + j], 1e-5) << i << j;
        EXPECT_NEAR(Fresh.m[j][i], Col[4 * i + j], 1e-5) << i << j;
        EXPECT_NEAR(OtherChannel.m[j][i], Col[4 * i + j], 1e-5) << i << j;
      }
  }
  C.mRotationKeys = Other.mRotationKeys = nullptr;  // the keys are this test's
  C.mNumRotationKeys = Other.mNumRotationKeys = 0;
}

}  // namespace
