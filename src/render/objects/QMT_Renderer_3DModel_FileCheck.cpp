/*
 * Decides from the raw bytes whether a model file's glTF structure may go on to the importer,
 * without building a scene. The entry function tells binary glTF, JSON text and other content
 * apart by the first bytes, gets hold of the JSON and parses it. Version 2 documents then go
 * through a checker that follows the index references between the top-level arrays. The first
 * problem found becomes the reason text and stops later ones from replacing it. Files that are not
 * recognised as glTF, or cannot be opened, pass.
 */
#include "render/objects/QMT_Renderer_3DModel_FileCheck.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtEndian>

#include <cstdint>
#include <initializer_list>

namespace {

constexpr uint32_t kGltfMagic = 0x46546C67u;  // "glTF"
constexpr uint32_t kJsonChunk = 0x4E4F534Au;  // "JSON"

// At + 4 must lie inside Bytes; callers check the size first. The conversion copes with unaligned
// positions and any host byte order: the bytes 67 6C 54 46 give 0x46546C67, the magic above.
uint32_t ReadU32(const QByteArray& Bytes, qsizetype At) {
  return qFromLittleEndian<uint32_t>(reinterpret_cast<const uchar*>(Bytes.constData() + At));
}

// The JSON of a binary glTF, after checking that the header and every chunk stay inside the
// file; only the headers and the JSON chunk are read.
bool BinaryGltfJson(QFile& File, QByteArray& Json, QString& Why) {
  // Sizes and offsets are held in 64 bits, so adding 32-bit lengths from the file cannot wrap
  // around and slip past a bounds check.
  const uint64_t FileSize = uint64_t(File.size());
  const QByteArray Header = File.read(12);
  // The comma operator stores the reason and then yields false, so each refusal fits in one return
  // statement.
  if (Header.size() < 12) return Why = QStringLiteral("binary glTF header is truncated"), false;
  const uint32_t Version = ReadU32(Header, 4);
  const uint64_t Length = ReadU32(Header, 8);
  // A stated length below the file size is accepted; bytes behind it are not looked at.
  if (Length > FileSize)
    return Why = QStringLiteral("binary glTF names %1 bytes, the file holds %2").arg(Length).arg(FileSize), false;
  if (Version == 1) {
    const QByteArray Scene = File.read(8);
    // Version 1 has no chunk list: 12 header bytes and 8 bytes of scene fields come before the
    // scene text, which gives the 20 here and in the next check.
    if (Scene.size() < 8 || Length < 20) return Why = QStringLiteral("binary glTF header is truncated"), false;
    const uint64_t SceneLength = ReadU32(Scene, 0);
    if (SceneLength + 20 > Length) return Why = QStringLiteral("binary glTF scene exceeds the file"), false;
    Json = File.read(qint64(SceneLength));
    return true;
  }
  // The importer reads a chunk header wherever the stated length leaves room for data, and the
  // first one in any case; chunks start and end on four-byte boundaries.
  if (Length < 20) return Why = QStringLiteral("binary glTF header is truncated"), false;
  uint64_t Offset = 12;
  // With a length of 100, a chunk at 12 holding 40 bytes ends at 60, and one there holding 32 ends
  // at 100, which finishes the loop. Were the length 62, the chunk header at 60 would need 68 and
  // the file is refused.
  while (Offset < Length) {
    if (Offset + 8 > Length || !File.seek(qint64(Offset)))
      return Why = QStringLiteral("binary glTF chunk at %1 exceeds the file").arg(Offset), false;
    const QByteArray Chunk = File.read(8);
    if (Chunk.size() < 8) return Why = QStringLiteral("binary glTF cannot be read"), false;
    const uint64_t ChunkLength = ReadU32(Chunk, 0);
    // Checked before the read below, so a huge stated length never turns into a huge allocation.
    if (Offset + 8 + ChunkLength > Length || ChunkLength % 4 != 0)
      return Why = QStringLiteral("binary glTF chunk at %1 exceeds the file").arg(Offset), false;
    // Only the first JSON chunk is kept. Other chunk data is passed over, because the seek at the
    // top of the loop sets the position anew.
    if (ReadU32(Chunk, 4) == kJsonChunk && Json.isNull()) Json = File.read(qint64(ChunkLength));
    Offset += 8 + ChunkLength;
  }
  return true;
}

// Walks the document array by array and keeps the first failure in FWhy. Once that is set, Ref
// does nothing, so the remaining passes cannot overwrite the reason; code that sets FWhy directly
// has to test it first. An instance serves one run, since FWhy is not cleared.
class TReferenceCheck {
 public:
  explicit TReferenceCheck(const QJsonObject& Root) : FRoot(Root) {}

  bool Run(QString& Why) {
    Scenes();
    Nodes();
    Skins();
    Meshes();
    Accessors();
    Animations();
    Textures();
    Materials();
    if (FWhy.isEmpty()) return true;
    Why = FWhy;
    return false;
  }

 private:
  // A missing or wrongly typed entry yields an empty array, so any reference into it fails the
  // range test.
  QJsonArray Array(const char* Name) const { return FRoot.value(QLatin1String(Name)).toArray(); }

  // A present reference must be a whole number naming an entry of the array.
  void Ref(const QJsonValue& V, const char* Target, const QString& Where) {
    // Absent references are fine here; a caller for which one is mandatory tests that itself. An
    // explicit JSON null is not absent and is refused below.
    if (!FWhy.isEmpty() || V.isUndefined()) return;
    const double D = V.toDouble(-1);
    // For an array of three entries, 2 passes, while 3, -1, 1.5 and the string "1" fail.
    if (!V.isDouble() || D < 0 || D != double(int64_t(D)) || D >= Array(Target).size())
      FWhy = Where + QStringLiteral(" names no entry of \"%1\"").arg(QLatin1String(Target));
  }
  void Refs(const QJsonValue& V, const char* Target, const QString& Where) {
    for (const QJsonValue& E : V.toArray()) Ref(E, Target, Where);
  }
  static QString At(const char* Array, qsizetype I) { return QStringLiteral("%1[%2]").arg(QLatin1String(Array)).arg(I); }

  void Scenes() {
    Ref(FRoot.value(QLatin1String("scene")), "scenes", QStringLiteral("scene"));
    const QJsonArray A = Array("scenes");
    for (qsizetype i = 0; i < A.size(); ++i) Refs(A[i].toObject().value(QLatin1String("nodes")), "nodes", At("scenes", i));
  }
  void Nodes() {
    const QJsonArray A = Array("nodes");
    for (qsizetype i = 0; i < A.size(); ++i) {
      const QJsonObject N = A[i].toObject();
      Refs(N.value(QLatin1String("children")), "nodes", At("nodes", i));
      Ref(N.value(QLatin1String("mesh")), "meshes", At("nodes", i));
      Ref(N.value(QLatin1String("skin")), "skins", At("nodes", i));
      Ref(N.value(QLatin1String("camera")), "cameras", At("nodes", i));
    }
  }
  void Skins() {
    const QJsonArray A = Array("skins");
    const QJsonArray Accessors = Array("accessors");
    for (qsizetype i = 0; i < A.size(); ++i) {
      const QJsonObject S = A[i].toObject();
      const QJsonValue Joints = S.value(QLatin1String("joints"));
      Refs(Joints, "nodes", At("skins", i));
      Ref(S.value(QLatin1String("skeleton")), "nodes", At("skins", i));
      // The importer reads one bind matrix per joint without looking for the accessor.
      const QJsonValue Matrices = S.value(QLatin1String("inverseBindMatrices"));
      if (FWhy.isEmpty() && Matrices.isUndefined()) FWhy = At("skins", i) + QStringLiteral(" has no inverse bind matrices");
      Ref(Matrices, "accessors", At("skins", i));
      // Past this point Matrices is known to be a valid accessor index, which the lookup below
      // relies on.
      if (!FWhy.isEmpty()) return;
      const QJsonObject M = Accessors[qsizetype(Matrices.toDouble())].toObject();
      // With 20 joints a count of 19 is refused, and 20 or more passes. A missing count reads as
      // 0.
      if (M.value(QLatin1String("type")).toString() != QLatin1String("MAT4") ||
          M.value(QLatin1String("count")).toDouble() < Joints.toArray().size())
        FWhy = At("skins", i) + QStringLiteral(" has fewer bind matrices than joints");
    }
  }
  void Meshes() {
    const QJsonArray A = Array("meshes");
    for (qsizetype i = 0; i < A.size(); ++i)
      for (const QJsonValue& PV : A[i].toObject().value(QLatin1String("primitives")).toArray()) {
        const QJsonObject P = PV.toObject();
        // Iterating a JSON object yields its values, so attributes are checked whatever their
        // names.
        for (const QJsonValue& V : P.value(QLatin1String("attributes")).toObject()) Ref(V, "accessors", At("meshes", i));
        Ref(P.value(QLatin1String("indices")), "accessors", At("meshes", i));
        Ref(P.value(QLatin1String("material")), "materials", At("meshes", i));
        for (const QJsonValue& T : P.value(QLatin1String("targets")).toArray())
          for (const QJsonValue& V : T.toObject()) Ref(V, "accessors", At("meshes", i));
      }
  }
  void Accessors() {
    const QJsonArray A = Array("accessors");
    for (qsizetype i = 0; i < A.size(); ++i) {
      const QJsonObject O = A[i].toObject();
      Ref(O.value(QLatin1String("bufferView")), "bufferViews", At("accessors", i));
      // Without a sparse part both lookups below end in undefined values, which Ref lets through.
      const QJsonObject Sparse = O.value(QLatin1String("sparse")).toObject();
      for (const char* Part : {"indices", "values"})
        Ref(Sparse.value(QLatin1String(Part)).toObject().value(QLatin1String("bufferView")), "bufferViews", At("accessors", i));
    }
    const QJsonArray Views = Array("bufferViews");
    for (qsizetype i = 0; i < Views.size(); ++i)
      Ref(Views[i].toObject().value(QLatin1String("buffer")), "buffers", At("bufferViews", i));
    const QJsonArray Images = Array("images");
    for (qsizetype i = 0; i < Images.size(); ++i) {
      const QJsonObject Image = Images[i].toObject();
      const QJsonValue View = Image.value(QLatin1String("bufferView"));
      Ref(View, "bufferViews", At("images", i));
      // The importer takes the file type from behind the slash without looking for it.
      if (FWhy.isEmpty() && !View.isUndefined() &&
          !Image.value(QLatin1String("mimeType")).toString().startsWith(QLatin1String("image/")))
        FWhy = At("images", i) + QStringLiteral(" has no picture type");
    }
  }
  void Animations() {
    const QJsonArray A = Array("animations");
    for (qsizetype i = 0; i < A.size() && FWhy.isEmpty(); ++i) {
      const QJsonObject Anim = A[i].toObject();
      const QJsonArray Samplers = Anim.value(QLatin1String("samplers")).toArray();
      for (const QJsonValue& CV : Anim.value(QLatin1String("channels")).toArray()) {
        const QJsonObject C = CV.toObject();
        const QJsonValue S = C.value(QLatin1String("sampler"));
        const double D = S.toDouble(-1);
        // Ref cannot be used: samplers belong to the animation, not to the root, and a channel
        // must have one. With two samplers, only 0 and 1 are valid.
        if (FWhy.isEmpty() && (!S.isDouble() || D < 0 || D != double(int64_t(D)) || D >= Samplers.size()))
          FWhy = At("animations", i) + QStringLiteral(" has a channel without its sampler");
        Ref(C.value(QLatin1String("target")).toObject().value(QLatin1String("node")), "nodes", At("animations", i));
      }
      for (const QJsonValue& SV : Samplers) {
        Ref(SV.toObject().value(QLatin1String("input")), "accessors", At("animations", i));
        Ref(SV.toObject().value(QLatin1String("output")), "accessors", At("animations", i));
      }
    }
  }
  void Textures() {
    const QJsonArray A = Array("textures");
    for (qsizetype i = 0; i < A.size(); ++i) {
      Ref(A[i].toObject().value(QLatin1String("source")), "images", At("textures", i));
      Ref(A[i].toObject().value(QLatin1String("sampler")), "samplers", At("textures", i));
    }
  }
  // Every texture slot of a material (base colour, normal, occlusion, emission and the
  // extensions' own) is an object with an "index".
  void TextureSlots(const QJsonObject& O, const QString& Where) {
    // Searches nested objects at any depth but does not enter arrays. The depth is bounded by the
    // nesting limit of Qt's JSON parser.
    for (auto It = O.begin(); It != O.end(); ++It) {
      if (It.key() == QLatin1String("index")) Ref(It.value(), "textures", Where);
      else if (It.value().isObject()) TextureSlots(It.value().toObject(), Where);
    }
  }
  void Materials() {
    const QJsonArray A = Array("materials");
    for (qsizetype i = 0; i < A.size(); ++i) TextureSlots(A[i].toObject(), At("materials", i));
  }

  // Held by reference: the root object must outlive the checker.
  const QJsonObject& FRoot;
  QString FWhy;
};

}  // namespace

// True means no objection was found, not that the file will load. Why is written only when the
// result is false.
bool ModelFileStructureIsSound(const QString& FileName, QString& Why) {
  QFile File(FileName);
  if (!File.open(QIODevice::ReadOnly)) return true;  // the importer reports the file it cannot open
  // Peeking leaves the read position at 0, where both the binary reader and readAll need to start.
  const QByteArray Start = File.peek(64);
  QByteArray Json;
  if (Start.size() >= 4 && ReadU32(Start, 0) == kGltfMagic) {
    if (!BinaryGltfJson(File, Json, Why)) return false;
    if (Json.isNull()) return true;
  } else if (Start.trimmed().startsWith('{')) {
    Json = File.readAll();
  } else {
    return true;
  }
  QJsonParseError Error{};
  const QJsonDocument Doc = QJsonDocument::fromJson(Json, &Error);
  if (Error.error != QJsonParseError::NoError || !Doc.isObject())
    return Why = QStringLiteral("glTF JSON does not parse: ") + Error.errorString(), false;
  // glTF 1.0 with its named dictionaries is the importer's to judge.
  const QJsonObject Root = Doc.object();
  // "2.0" goes on to the reference check; "1.0", a missing version or one that is not a string
  // passes here.
  if (!Root.value(QLatin1String("asset")).toObject().value(QLatin1String("version")).toString().startsWith(QLatin1Char('2')))
    return true;
  return TReferenceCheck(Root).Run(Why);
}
