// The 3D model against its floors: a 100,000-vertex load against Assimp's ReadFile alone with
// the same flags, and Animate of a 64-bone chain against the bare matrix products of its
// hierarchy.

#include "BenchFloor.h"
#include "BenchRunner.h"

#include "render/foundation/ORV_Renderer_Tools.h"
#include "render/objects/QMT_Renderer_3DModel.h"

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <cmath>

namespace {

constexpr unsigned kFlags = 0x8EEBE4B;

// A grid of 316 x 316 vertices (about 100,000) as OBJ triangles.
QString WriteGrid(const QTemporaryDir& Dir) {
  // 316 x 316 gives 99,856 vertices, and the 315 x 315 cells between them give 198,450 triangles.
  const int N = 316;
  QByteArray Text;
  // 60 bytes per vertex cover its longest lines, so the text grows without reallocating: 12 for "v
  // 315 315 0" and 20 for each of two faces with five-digit indices, 52 in all.
  Text.reserve(N * N * 60);
  for (int y = 0; y < N; ++y)
    for (int x = 0; x < N; ++x) Text += "v " + QByteArray::number(x) + ' ' + QByteArray::number(y) + " 0\n";
  for (int y = 0; y + 1 < N; ++y)
    for (int x = 0; x + 1 < N; ++x) {
      // OBJ counts vertices from 1, hence the + 1. The first cell has a = 1, b = 2, c = 317, d =
      // 318 and becomes the triangles 1 2 318 and 1 318 317, which share the diagonal and the
      // winding.
      const int a = y * N + x + 1, b = a + 1, c = a + N, d = c + 1;
      Text += "f " + QByteArray::number(a) + ' ' + QByteArray::number(b) + ' ' + QByteArray::number(d) + '\n';
      Text += "f " + QByteArray::number(a) + ' ' + QByteArray::number(d) + ' ' + QByteArray::number(c) + '\n';
    }
  const QString Path = Dir.filePath(QStringLiteral("grid.obj"));
  QFile F(Path);
  F.open(QIODevice::WriteOnly);
  F.write(Text);
  // F closes as it goes out of scope, which flushes the text before the caller opens the path.
  return Path;
}

// 64 bones in a chain, each rotating over two keys; one triangle weighted to the last bones.
QString WriteSkin(const QTemporaryDir& Dir) {
  const int Bones = 64;
  QByteArray Bin;
  // Appends raw host bytes, and glTF buffers are little-endian. The order and size of the Put
  // calls must match the byte offsets written out by hand in the JSON below.
  auto Put = [&](const void* p, int n) { Bin.append(static_cast<const char*>(p), n); };
  // 66 vertices (22 triangles), vertex i weighted fully to bone i % 64, so every bone has a weight.
  const int V = 66;
  for (int i = 0; i < V; ++i) {
    // Three vertices to a row: the last one, 65, lands at (2, 21, 0), the max its accessor
    // declares.
    const float P[3] = {float(i % 3), float(i / 3), 0};
    Put(P, 12);
  }
  for (int i = 0; i < V; ++i) {
    // Vertices 64 and 65 wrap round to bones 0 and 1. The three spare joint slots name bone 0 but
    // carry weight 0, so they add nothing.
    const uint8_t J[4] = {uint8_t(i % Bones), 0, 0, 0};
    Put(J, 4);
  }
  for (int i = 0; i < V; ++i) {
    const float W[4] = {1, 0, 0, 0};
    Put(W, 16);
  }
  for (int i = 0; i < V; ++i) {
    const uint16_t I = uint16_t(i);
    Put(&I, 2);
  }
  const float Times[2] = {0, 1};
  // Two quaternions as x, y, z, w: no rotation at time 0, then about 30 degrees around z at time 1
  // (sin 15° = 0.2588, cos 15° = 0.9659). Every bone's channel shares this one sampler.
  const float Rot[8] = {0, 0, 0, 1, 0, 0, 0.2588f, 0.9659f};
  Put(Times, 8);
  Put(Rot, 32);
  for (int b = 0; b < Bones; ++b) {
    const float I[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    Put(I, 64);
  }
  // Root and Body take nodes 0 and 1, so bone b is node b + 2; the joints and channels below rely
  // on that shift.
  QByteArray Nodes = "{\"name\":\"Root\",\"children\":[1,2]},{\"name\":\"Body\",\"mesh\":0,\"skin\":0}";
  QByteArray Joint, Channels, Samplers;
  for (int b = 0; b < Bones; ++b) {
    Nodes += ",{\"name\":\"B" + QByteArray::number(b) + "\",\"translation\":[0,0.1,0]";
    // The child of bone b is bone b + 1, thus node b + 3. Bone 63, node 65, ends the chain without
    // children.
    if (b + 1 < Bones) Nodes += ",\"children\":[" + QByteArray::number(b + 3) + "]";
    Nodes += "}";
    Joint += (b ? "," : "") + QByteArray::number(b + 2);
    Channels += (b ? "," : "") + QByteArray("{\"sampler\":0,\"target\":{\"node\":") + QByteArray::number(b + 2) +
                ",\"path\":\"rotation\"}}";
  }
  // The view offsets are running sums of the blocks: 792 + 264 = 1056, + 1056 = 2112, + 132 =
  // 2244, + 8 = 2252, + 32 = 2284, and the 4096 matrix bytes end at 6380. Changing V or Bones
  // means changing these and the counts too.
  const QByteArray Json =
      "{\"asset\":{\"version\":\"2.0\"},\"scene\":0,\"scenes\":[{\"nodes\":[0]}],\"nodes\":[" + Nodes +
      "],\"skins\":[{\"joints\":[" + Joint + "],\"inverseBindMatrices\":6}],"
      "\"meshes\":[{\"primitives\":[{\"attributes\":{\"POSITION\":0,\"JOINTS_0\":1,\"WEIGHTS_0\":2},\"indices\":3}]}],"
      "\"animations\":[{\"channels\":[" + Channels + "],\"samplers\":[{\"input\":4,\"output\":5}]}],"
      "\"accessors\":["
      "{\"bufferView\":0,\"componentType\":5126,\"count\":66,\"type\":\"VEC3\",\"min\":[0,0,0],\"max\":[2,21,0]},"
      "{\"bufferView\":1,\"componentType\":5121,\"count\":66,\"type\":\"VEC4\"},"
      "{\"bufferView\":2,\"componentType\":5126,\"count\":66,\"type\":\"VEC4\"},"
      "{\"bufferView\":3,\"componentType\":5123,\"count\":66,\"type\":\"SCALAR\"},"
      "{\"bufferView\":4,\"componentType\":5126,\"count\":2,\"type\":\"SCALAR\",\"min\":[0],\"max\":[1]},"
      "{\"bufferView\":5,\"componentType\":5126,\"count\":2,\"type\":\"VEC4\"},"
      "{\"bufferView\":6,\"componentType\":5126,\"count\":64,\"type\":\"MAT4\"}],"
      "\"bufferViews\":["
      "{\"buffer\":0,\"byteOffset\":0,\"byteLength\":792},{\"buffer\":0,\"byteOffset\":792,\"byteLength\":264},"
      "{\"buffer\":0,\"byteOffset\":1056,\"byteLength\":1056},{\"buffer\":0,\"byteOffset\":2112,\"byteLength\":132},"
      "{\"buffer\":0,\"byteOffset\":2244,\"byteLength\":8},{\"buffer\":0,\"byteOffset\":2252,\"byteLength\":32},"
      "{\"buffer\":0,\"byteOffset\":2284,\"byteLength\":4096}],"
      "\"buffers\":[{\"byteLength\":" + QByteArray::number(Bin.size()) +
      ",\"uri\":\"data:application/octet-stream;base64," + Bin.toBase64() + "\"}]}";
  const QString Path = Dir.filePath(QStringLiteral("chain.gltf"));
  QFile F(Path);
  F.open(QIODevice::WriteOnly);
  F.write(Json);
  return Path;
}

bool BindTools() {
  SetRendererToolsLibraryFolder(QStringLiteral(LV_PROGRAM_LIBS_DIR));
  QString Why;
  return ORV_Renderer_Tools_Dll_Load(Why);
}

void BM_Model_Load100kVertices(benchmark::State& State) {
  // Deletes the folder when it goes out of scope, so it has to outlive every load of Path.
  QTemporaryDir Dir;
  const QString Path = WriteGrid(Dir);
  if (!BindTools()) return State.SkipWithError("renderer tools not loaded");
  TQMT_Renderer_3DModel Model(QStringLiteral("Bench"));
  RunAgainstFloor(
      State, [&] { benchmark::DoNotOptimize(Model.Load(Path, true)); },
      [&] {
        // The importer owns the scene it reads, so a fresh one per run puts the release into the
        // floor as well.
        Assimp::Importer Importer;
        benchmark::DoNotOptimize(Importer.ReadFile(QFile::encodeName(Path).constData(), kFlags));
      });
  State.counters["vertices"] = Model.VertexDataCount();
}
BENCHMARK(BM_Model_Load100kVertices)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_Model_Animate64Bones(benchmark::State& State) {
  QTemporaryDir Dir;
  const QString Path = WriteSkin(Dir);
  if (!BindTools()) return State.SkipWithError("renderer tools not loaded");
  TQMT_Renderer_3DModel Model(QStringLiteral("Bench"));
  const HRESULT Loaded = Model.Load(Path, true);
  // The floor below is written for exactly 64 bones, so another count would make the comparison
  // meaningless.
  if (FAILED(Loaded) || Model.Bones().size() != 64)
    return State.SkipWithError(QStringLiteral("chain did not load: %1, %2 bones").arg(Loaded).arg(Model.Bones().size()).toStdString().c_str());
  // Grows by 0.001 per call through the reference capture, so each Animate gets a new time.
  double t = 0;
  // Floor: per bone the local x parent and offset x global x inverse products, no key look-up,
  // with the same matrix product the model uses.
  std::vector<TD3DXMatrix> Local(64, Matrix_Identity()), Global(64), Pose(64);
  auto Mul = [](const TD3DXMatrix& A, const TD3DXMatrix& B) { return QMT_3DModel_Multiply(A, B); };
  RunAgainstFloor(
      State, [&] { benchmark::DoNotOptimize(Model.Animate(t += 0.001, 0, true)); },
      [&] {
        // Starts again at identity, then carries each bone's global matrix to the next: three
        // products per bone, 192 per run.
        TD3DXMatrix Parent = Matrix_Identity();
        for (int b = 0; b < 64; ++b) {
          Global[b] = Mul(Local[b], Parent);
          Pose[b] = Mul(Mul(Local[b], Global[b]), Parent);
          Parent = Global[b];
        }
        benchmark::DoNotOptimize(Pose.data());
      });
}
BENCHMARK(BM_Model_Animate64Bones)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  return RunBenchmarks(argc, argv);
}
