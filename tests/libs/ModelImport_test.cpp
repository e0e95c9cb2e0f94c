// Guards the model import export: an OBJ file must come back as a scene the caller owns (with
// the post-processing applied: triangles, normals, tangents, flipped V), an unreadable file as
// E_POINTER with no scene, and the release must clear the caller's pointer.

#include "libs/renderer_tools/ORV_Renderer_Tools_Exports.h"
#include "common/TestEnv.h"

#include <gtest/gtest.h>

#include <assimp/scene.h>

#include <QByteArray>
#include <QFile>

namespace {

QByteArray QuadObj() {
  return QByteArrayLiteral(
      "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\n"
      "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\n"
      "f 1/1 2/2 3/3 4/4\n");
}

}  // namespace

TEST(ModelImport, ObjQuadArrivesTriangulatedWithNormalsTangentsAndFlippedV) {
  const QString path = lvtest::NewTempDir(QStringLiteral("obj")) + QStringLiteral("/quad.obj");
  ASSERT_TRUE(lvtest::WriteFile(path, QuadObj()));
  aiScene* scene = reinterpret_cast<aiScene*>(0x1);  // must be overwritten
  ASSERT_EQ(ORV_Renderer_Tools_3DModel_LoadFromFile(QFile::encodeName(path).constData(), &scene), 0);
  ASSERT_NE(scene, nullptr);
  ASSERT_GE(scene->mNumMeshes, 1u);
  const aiMesh* mesh = scene->mMeshes[0];
  EXPECT_EQ(mesh->mNumFaces, 2u);
  for (unsigned i = 0; i < mesh->mNumFaces; ++i) EXPECT_EQ(mesh->mFaces[i].mNumIndices, 3u);
  EXPECT_TRUE(mesh->HasNormals());
  EXPECT_TRUE(mesh->HasTangentsAndBitangents());
  ASSERT_TRUE(mesh->HasTextureCoords(0));
  // The vertex at (0, 0) had v = 0; with the flip it reads 1.
  bool found = false;
  for (unsigned i = 0; i < mesh->mNumVertices; ++i)
    if (mesh->mVertices[i].x == 0.0f && mesh->mVertices[i].y == 0.0f) {
      EXPECT_FLOAT_EQ(mesh->mTextureCoords[0][i].y, 1.0f);
      found = true;
    }
  EXPECT_TRUE(found);
  EXPECT_EQ(ORV_Renderer_Tools_3DModel_Release(&scene), 0);
  EXPECT_EQ(scene, nullptr);
}

TEST(ModelImport, UnreadableFileGivesNoScene) {
  const QString path = lvtest::NewTempDir(QStringLiteral("obj")) + QStringLiteral("/broken.obj");
  ASSERT_TRUE(lvtest::WriteFile(path, QByteArrayLiteral("this is not a model\x01\x02")));
  aiScene* scene = reinterpret_cast<aiScene*>(0x1);
  EXPECT_EQ(ORV_Renderer_Tools_3DModel_LoadFromFile(QFile::encodeName(path).constData(), &scene), E_POINTER);
  EXPECT_EQ(scene, nullptr);
  EXPECT_EQ(ORV_Renderer_Tools_3DModel_LoadFromFile("/nonexistent/file.obj", &scene), E_POINTER);
  EXPECT_EQ(ORV_Renderer_Tools_3DModel_Release(nullptr), E_POINTER);
  EXPECT_EQ(ORV_Renderer_Tools_3DModel_Release(&scene), 0);  // a null scene is passed on as is
}
