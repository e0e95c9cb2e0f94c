// Loading and unloading an image object on the renderer's loader thread: the picture is cut into
// overlapping tile textures with a triangle list over them.

#include "render/objects/QMT_D3D_Image_Load.h"

#include "core/Globale_Definitionen_Clock.h"
#include "media_types/QMT_StreamingMEDIA_BaseClasses_DataObject.h"
#include "media_types/QMT_StreamingMEDIA_BaseClasses_StreamInfos.h"
#include "playback/GlobalMedia_Manager.h"
#include "playback/GlobalMedia_Manager_Interfaces.h"
#include "render/core/QMT_D3D_Renderer.h"
#include "render/core/QMT_D3D_Renderer_Hooks.h"
#include "render/foundation/QMT_Renderer_Types_Log.h"
#include "render/objects/QMT_Bitmap.h"
#include "render/objects/QMT_D3D_Image_LoadVideo.h"
#include "render/objects/QMT_Object_Drawer.h"

#include <QFileInfo>

#include <chrono>
#include <cmath>
#include <exception>

namespace {

// Falls back to the bare number when no media manager exists, so the log lines in LoadObject can
// be built without one.
QString TimeText(int64_t Position) {
  TGlobalMediaManager* m = GlobalMediaManager.load();
  return m ? m->PositionToTimeStr(Position, false) : QString::number(Position);
}

// A missing video stream shows as a negative index. A null description counts as not audio-only,
// so callers may pass the media pointer unchecked.
bool AudioOnly(TQMT_StreamingMediaDataObject* M) {
  return M && M->VideoSourceIndex() < 0 && M->AudioSourceIndex() >= 0;
}

}  // namespace

// The result is the total overlap per axis; FillTiles puts half of it on each side of a tile.
// Block formats get 8, so each half is 4 pixels, the edge of one compressed block; the others get
// 2, one texel per side for filtering across the seam.
int32_t ImageTileBorderPixels(DXGI_FORMAT PictureFormat) {
  const bool blocks = PictureFormat == 71 || PictureFormat == 74 || PictureFormat == 77 ||
                      PictureFormat == 80 || PictureFormat == 83;
  return blocks ? 8 : 2;
}

// Doubles the tile edge until the grid has at most about 10000 tiles. A 20000 x 20000 picture with
// Square 64 would give 97656 tiles, 128 gives 24414, and 256 gives 6104, so 256 is returned. The
// ratio is not rounded up, so the real grid can be slightly larger. The limit on S ends the loop
// and keeps the result within 32 bits.
int32_t ImageTileSquare(int32_t ContentWidth, int32_t ContentHeight, int32_t Square) {
  int64_t S = std::max(Square, 1);
  while ((double(ContentWidth) / double(S)) * (double(ContentHeight) / double(S)) > 10000 &&
         S < (int64_t(1) << 30))
    S *= 2;
  return int32_t(S);
}

// The values are tried in a fixed order: default size, then backbuffer size, then the explicit
// width and height. Nothing here forces a positive size; LoadPicture raises the result to at least
// one pixel.
QSize ImageRenderTargetSize(const TQMT_D3D_ImageValues& V, QSize Backbuffer, float WorldAspectRatio,
                            bool DefaultOfBackbuffer, QSize DefaultSize) {
  if (V.ImageRenderTarget_DefaultSize) {
    if (!DefaultOfBackbuffer) return DefaultSize;
    const int32_t W = Backbuffer.width();
    const double A = WorldAspectRatio;
    // The width starts as the backbuffer's and the height follows from the ratio. If that height
    // is too small, both grow by the same factor. For 1920 x 1080 and a ratio of 2, h is 960 and f
    // is 1.125, which gives 2160 x 1080. The h > 0 test keeps a zero ratio from dividing by zero.
    double w = W, h = A >= 1.0 ? std::nearbyint(W / A) : std::nearbyint(W * A);
    if (h > 0 && h < Backbuffer.height()) {
      const double f = double(Backbuffer.height()) / h;
      w = std::trunc(w * f);
      h = std::trunc(h * f);
    }
    return QSize(int32_t(w), int32_t(h));
  }
  if (V.ImageRenderTarget_BackbufferSize) return Backbuffer;
  return QSize(V.ImageRendertargetNonSquare_Width, V.ImageRendertargetNonSquare_Height);
}

// Works on a copy of the description, so the mip count set here doesn't reach the caller's.
// Returns false without a D3D12 renderer or when creation fails, and callers test this before they
// fill the texture or make companions for it.
bool TQMT_D3D_Image::CreateObjectTexture(const QString& DebugName, TQMT_Renderer_Texture& Texture,
                                         const D3D12_RESOURCE_DESC& Desc, uint16_t MipLevels) {
  TQMT_D3D_Renderer* r = FAssigned_Renderer;
  if (!r || !r->FRenderAPI_IsD3D12) return false;
  TQMT_Renderer_SurfaceDesc d;
  d.Desc12 = Desc;
  d.Desc12.MipLevels = MipLevels;
  d.HeapType12 = D3D12_HEAP_TYPE_DEFAULT;
  if (r->CreateNewTexture(DebugName, Texture, d, MipLevels, nullptr, nullptr,
                          FD3D12Obj_DescriptorHeap_CPU_CBV_SRV_UAV.get(),
                          FD3D12Obj_DescriptorHeap_CPU_RTV_RTs.get(), 0, false, 0) != S_OK)
    return false;
  // The shader view is also entered in the object's GPU descriptor range when there is one. The
  // counter below is reset by LoadObject and ends up in its closing log text.
  if (FD3D12Obj_DescriptorHeap_GPU_CBV_SRV_UAV)
    FD3D12Obj_DescriptorHeap_GPU_CBV_SRV_UAV->SetDescriptorHandle_SRV(Texture.SRVData);
  ++FObjectTextureCountTotal_Created;
  return true;
}

// Fills the ratio of the image and of both masks; a ratio given in the values wins. Level 0 has to
// be worked out first, because a mask target that shares the image's size copies
// FUsed_AspectRatio[0]. FUsed_ImageWorldAspectRatio must be set before the call. A render target
// with no usable size keeps 0, which LoadObject handles when it sets the mask factors.
void TQMT_D3D_Image::UsedAspectRatios() {
  const TQMT_D3D_ImageValues& V = FAssigned_Values;
  for (int32_t L = 0; L < 3; ++L) {
    float a = V.ImageAspectRatio[L];
    if (a == 0 && V.RenderTarget[L]) {
      if (L == 0) {
        if (ImageObjectEngine().DefaultRendertargetSizeOfBackbuffer())
          a = FUsed_ImageWorldAspectRatio;
        else if (V.ImageRendertargetNonSquare_Width > 0 && V.ImageRendertargetNonSquare_Height > 0)
          a = float(V.ImageRendertargetNonSquare_Width) / float(V.ImageRendertargetNonSquare_Height);
      } else if (V.MaskRenderTargetHasImageTexSize[L - 1]) {
        a = FUsed_AspectRatio[0];
      }
    } else if (a == 0) {
      // Masks without a ratio of their own count as square. Only level 0 goes on to look at its
      // content.
      if (L > 0) {
        a = 1;
      } else {
        TQMT_StreamingMediaDataObject* m = V.StreamingMediaDataObject_PTR;
        // The sources are asked from the most to the least specific: video, picture, world,
        // backbuffer, and finally 1. Each later one is used only while the ratio is still 0, so
        // this branch never leaves level 0 at zero.
        if (V.VideoPlayback[0] && m && m->VideoAspectRatio() != 0)
          a = float(m->VideoAspectRatio());
        else if (V.Image[0])
          a = float(V.Image[0]->AspectRatio());
        if (a == 0) a = V.ImageWorldAspectRatio;
        if (a == 0 && FAssigned_Renderer) a = float(FAssigned_Renderer->FAspectRatio_BackBuffer);
        if (a == 0) a = 1;
      }
    }
    FUsed_AspectRatio[L] = a;
  }
}

// The frame size of a description's video stream; an unknown one gives a 1280 x 720 texture
// (the picture is stretched into it).
static QSize VideoTextureSize(TQMT_StreamingMediaDataObject* Media) {
  TQMT_MediaStreamInfos* s = Media ? Media->VideoSourceStreamInfos() : nullptr;
  if (s) {
    const TRect r = s->VideoRect();
    const int32_t w = r.Right - r.Left, h = r.Bottom - r.Top;
    // The height limit leaves room for LoadPicture's rounding up to a multiple of 16: 16369 rows
    // become 16384, the largest 2D texture edge in Direct3D 12, while 16370 would go beyond it.
    if (w > 0 && h > 0 && w <= 16384 && h <= 16384 - 15) return {w, h};
  }
  RendererLog(QStringLiteral("TQMT_D3D_Image: the video's frame size is not known, 1280x720 is taken"));
  return {1280, 720};
}

// Sizing, grid, buffers and tiles of level 0 (the load's picture part).
bool TQMT_D3D_Image::LoadPicture(TLoad& L) {
  // Works out sizes and counts and prepares the lists, but copies no pixels; FillTiles does that
  // later with the numbers left in L and the members. It returns false only when the triangle list
  // would be too large, and that happens before textures or buffers are touched.
  TQMT_D3D_Renderer* r = FAssigned_Renderer;
  TQMT_D3D_ImageValues& V = FAssigned_Values;
  TQMT_Bitmap* pic = V.Image[0];
  const bool image = V.LayoutType == lvltImage;
  const bool rt = V.RenderTarget[0], video = V.VideoPlayback[0];
  // Only a plain picture in the image layout is cut up. Render targets, videos and other layouts
  // need one texture of their exact size. FillTiles repeats this condition, so the two must be
  // changed together.
  const bool tiled = !rt && !video && image && V.ImageTextureSize_Square[0] > 1;
  L.Square = std::max(V.ImageTextureSize_Square[0], 1);

  // Overlap of neighbouring tiles.
  if (video || rt || !pic || (V.ImageTextureSize_Square[0] <= 1 && !V.ImageBordered) || !image)
    L.BorderPixels = 0;
  else
    L.BorderPixels = ImageTileBorderPixels(pic->Properties().Format);
  FImage_TextureSizeX = FImage_TextureSizeY = 0;
  if (!tiled) {
    if (rt) {
      IQMT_ImageObjectEngine& engine = ImageObjectEngine();
      const QSize s = ImageRenderTargetSize(
          V, FUsedRendertargetSize_OfBackbuffer, FUsed_ImageWorldAspectRatio,
          engine.DefaultRendertargetSizeOfBackbuffer(), engine.DefaultRendertargetSize());
      FImage_TextureSizeX = s.width();
      FImage_TextureSizeY = s.height();
    } else if (video) {
      // The player draws the frames in the video's own size; rows are made up to a multiple of 16.
      const QSize s = VideoTextureSize(V.StreamingMediaDataObject_PTR);
      FImage_TextureSizeX = s.width();
      // A 1080-row video gets (1080 + 15) / 16 * 16 = 1088 rows. The true height is kept in
      // VideoHeight, so LoadObject can leave the 8 filler rows out of the geometry.
      FImage_TextureSizeY = (s.height() + 15) / 16 * 16;
      L.VideoHeight = s.height();
    } else if (pic) {
      const bool total = V.ImageBordered && image;
      FImage_TextureSizeX = total ? pic->TotalWidth() : pic->Width();
      FImage_TextureSizeY = total ? pic->TotalHeight() : pic->Height();
    }
    // At least one pixel must remain after the border is taken off, since the used size is the
    // divisor in the tile counts and the step of the loops in FillTiles.
    FImage_TextureSizeX = std::max(FImage_TextureSizeX, L.BorderPixels + 1);
    FImage_TextureSizeY = std::max(FImage_TextureSizeY, L.BorderPixels + 1);
    FImage_TextureUsedSizeX = FImage_TextureSizeX - L.BorderPixels;
    FImage_TextureUsedSizeY = FImage_TextureSizeY - L.BorderPixels;
    L.ContentWidth = FImage_TextureUsedSizeX;
    L.ContentHeight = FImage_TextureUsedSizeY;
  } else {
    int32_t S = std::max(V.ImageTextureSize_Square[0], 1);
    if (!pic) {
      // With no picture the content is as large as the tile's used part, so it needs no further
      // tiles at the requested edge.
      L.ContentWidth = L.ContentHeight = S - L.BorderPixels;
    } else if (V.LoadThumbnail) {
      L.ContentWidth = L.ContentHeight = pic->ThumbnailSize() - 2;
    } else {
      // An unbordered picture gives up one pixel on each side. This matches the source offset of 1
      // in FillTiles and the 2 subtracted from the image size in LoadObject; all three have to
      // agree.
      L.ContentWidth = pic->Width() - (V.ImageBordered ? 0 : 2);
      L.ContentHeight = pic->Height() - (V.ImageBordered ? 0 : 2);
    }
    S = ImageTileSquare(L.ContentWidth, L.ContentHeight, S);
    L.Square = S;
    // The texture's edge is a power of two within the maximum: the used size follows from it.
    D3D12_RESOURCE_DESC probe;
    // The edge is passed in and read back, so the grid is based on the size the texture will
    // really have. FillTiles builds the final description from the same L.Square, which keeps the
    // two in step.
    int32_t edge = S;
    PrepareSquareTextureDesc(probe, edge, 1, 1, V.TextureFormat[0], false);
    FImage_TextureSizeX = FImage_TextureSizeY = edge;
    FImage_TextureUsedSizeX = FImage_TextureUsedSizeY = std::max(1, edge - L.BorderPixels);
  }
  // Counts in 64 bits: a huge grid must meet the size test, not wrap before it.
  L.QuadsX = std::max(V.NumSubQuadersPerTextureX, 1);
  L.QuadsY = std::max(V.NumSubQuadersPerTextureY, 1);
  // Rounds up without floating point. With 1000 content pixels and 254 used pixels per tile, 999 /
  // 254 + 1 gives 4 tiles; 1016 pixels still fit in 4, and 1017 need 5.
  FImage_NumTexturesX = std::max(1, (L.ContentWidth - 1) / FImage_TextureUsedSizeX + 1);
  FImage_NumTexturesY = std::max(1, (L.ContentHeight - 1) / FImage_TextureUsedSizeY + 1);
  int64_t N = 0;
  if (image) {
    N = int64_t(FImage_NumTexturesX) * FImage_NumTexturesY;
    const int64_t perTexture = int64_t(L.QuadsX) * L.QuadsY;
    // The members are clamped to 32 bits, while the counts in L stay 64-bit for the size test
    // below. A grid of 4 x 3 tiles with 2 x 2 sub-quads each has 2 * 4 * 12 = 96 triangles and 288
    // vertices.
    FImage_NumSubQuadersPerTexture = int32_t(std::min<int64_t>(perTexture, INT32_MAX));
    FImage_NumTrianglesX = int32_t(std::min<int64_t>(int64_t(FImage_NumTexturesX) * L.QuadsX * 2, INT32_MAX));
    FImage_NumTrianglesY = int32_t(std::min<int64_t>(int64_t(FImage_NumTexturesY) * L.QuadsY, INT32_MAX));
    L.TriangleCount = 2 * perTexture * N;
    L.VertexCount = 3 * L.TriangleCount;
  } else {
    // Model and text layouts have no triangle list from here, only a single texture if level 0 has
    // something to put in it.
    N = (rt || video || pic) ? 1 : 0;
  }
  const int64_t bytes = L.VertexCount * int64_t(sizeof(TQMT_3DMesh_Vertex_NTB));
  // Buffer sizes and list counts are handed on as 32-bit integers, so a list above INT32_MAX bytes
  // is refused before any memory is taken for it. Failed makes LoadObject skip the rest and unload
  // the object.
  if (image && (bytes <= 0 || bytes > INT32_MAX)) {
    RendererLog(QStringLiteral("TQMT_D3D_Image.LoadObject(Address[") + FBasicObjectAddressStr +
                QStringLiteral("]) error: NewVertexListCount(=") + QString::number(L.VertexCount) +
                QStringLiteral(") too big -> Reduce"));
    L.Failed = true;
    return false;
  }
  // Both eyes get the same number of slots, even if the second eye stays unused, so FillTiles can
  // use slot 0 of either one. Surplus textures are released before the vector drops them.
  for (std::vector<TQMT_Renderer_Texture>& eye : FImage_Textures) {
    if (int64_t(eye.size()) == N) continue;
    for (size_t i = size_t(N); i < eye.size(); ++i) eye[i].Release();
    eye.resize(size_t(N));
  }

  // Triangle list buffers: reused when the counts are unchanged.
  const bool reuse = L.VertexCount == FImage_VertexListCount &&
                     FObjectTriangleListVertexBuffer.VertexBuffer.Resource() &&
                     Fimage_TriangleListCount == L.TriangleCount &&
                     int64_t(FObjectTriangleList_AdditionalInfos.size()) == L.TriangleCount;
  if (!reuse) {
    FObjectTriangleList_CPU.clear();
    FObjectTriangleListVertexBuffer.SetToNil();
    if (image) {
      DXCheckResult(FD3D12Obj_DescriptorHeap_CPU_SRV_UAV_VertexIndex->Init(5, 0), false, true,
                    QStringLiteral("FD3D12Obj.CreateDescriptorHeap(CBV_SRV_UAV)"));
      std::vector<uint32_t> indices(size_t(L.VertexCount));
      // Triangles share no vertices: each has three of its own, so index i simply names vertex i.
      for (size_t i = 0; i < indices.size(); ++i) indices[i] = uint32_t(i);
      DXCheckResult(r->D3D12_CreateOrUpdate_IndexBuffer_WaitFor(
                        FBasicObjectName + QStringLiteral("[FObjectTriangleListIndexBuffer]"),
                        FObjectTriangleListVertexBuffer.IndexBuffer, int32_t(indices.size() * 4),
                        indices.data(), D3D12_RESOURCE_STATE_INDEX_BUFFER, nullptr,
                        FD3D12Obj_DescriptorHeap_CPU_SRV_UAV_VertexIndex.get()),
                    false, true, QStringLiteral("CreateVertexBuffer(FObjectTriangleListIndexBuffer)"));
    }
  }
  FObjectTriangleList_CPU.assign(size_t(L.TriangleCount), TQMT_Image_Triangle{});
  FObjectTriangleList_AdditionalInfos.assign(size_t(L.TriangleCount),
                                             TQMT_Image_VertexTriangle_AdditionalInfos{});
  FObjectTriangleList_SortedDrawingIndexes.clear();
  FObjectTriangleList_YXSortedIndexes.clear();
  // Both lists hold pointers into FObjectTriangleList_AdditionalInfos. They are filled only after
  // that vector has its final size; resizing it later would leave them dangling, so it may change
  // only together with them.
  for (TQMT_Image_VertexTriangle_AdditionalInfos& a : FObjectTriangleList_AdditionalInfos) {
    FObjectTriangleList_SortedDrawingIndexes.push_back(&a);
    FObjectTriangleList_YXSortedIndexes.push_back(&a);
  }
  // A load that isn't tiled counts as one texture, even when a model or text has none and the
  // vectors are empty. FillTiles indexes the vectors up to this count, and LoadObject calls it
  // only if level 0 has a picture, render target or video, where slot 0 exists.
  if (!image || rt || video || V.ImageTextureSize_Square[0] <= 1) N = 1;
  FImage_TexturesCount = int32_t(N);
  Fimage_TriangleListCount = int32_t(L.TriangleCount);
  // The narrowing can't lose anything for an image, because the byte size was checked above and a
  // vertex takes more than one byte.
  FImage_VertexListCount = int32_t(L.VertexCount);
  FImage_ModelVertexListSize = bytes;
  return true;
}

// Texture description, world factors and the tile loop of a picture on level 0.
void TQMT_D3D_Image::FillTiles(TLoad& L) {
  TQMT_D3D_Renderer* r = FAssigned_Renderer;
  TQMT_D3D_ImageValues& V = FAssigned_Values;
  TQMT_Bitmap* pic = V.Image[0];
  TQMT_ImageLoadContext& C = L.C;
  const bool rt = V.RenderTarget[0];
  // From here on, a null pic means that no pixels are copied and no picture access area is entered
  // or left, even if the values also name a picture.
  if (rt || V.VideoPlayback[0]) pic = nullptr;  // drawn into or filled by a player, not from a picture
  L.TextureWidth = FImage_TextureSizeX;
  L.TextureHeight = FImage_TextureSizeY;
  // The picture stays locked while its tiles are copied. Each way out of this method after a
  // successful enter has to leave the area again: the early return for the Z image, the exception
  // path and the normal end.
  if (pic && !pic->EnterImageAccessArea(true)) {
    L.Aborted = true;
    return;
  }
  bool zEntered = false;
  try {
    if (V.ZImage) {
      if (!V.ZImage->EnterImageAccessArea(false)) {
        L.Aborted = true;
        if (pic) pic->LeaveImageAccessArea();
        return;
      }
      zEntered = true;
      C.ZImage = TQMT_ImagePixels::Of(V.ZImage);
      // Converts image pixels to Z image pixels, with the Z image's outer pixel on each side left
      // out. A Z image 258 wide over a 512-pixel picture gives 256 / 512 = 0.5.
      C.ZImageScaleX = float(V.ZImage->Width() - 2) / float(FImage_Width);
      C.ZImageScaleY = float(V.ZImage->Height() - 2) / float(FImage_Height);
    }
    C.HalfWidth = float(FImage_Width) / 2;
    C.HalfHeight = float(FImage_Height) / 2;
    const float A0 = FUsed_AspectRatio[0], W = FUsed_ImageWorldAspectRatio;
    // The world is W wide and 1 high, and the picture is fitted inside it. For W = 2 and a square
    // 100 x 100 picture, both factors are 0.01, so it measures 1 x 1. Touching from outside
    // divides by A0 / W = 0.5, which gives 2 x 2: the width is filled and the height sticks out.
    // The other branch does the same with the width as the limiting side.
    if (W > A0) {
      C.WorldPerPixelX = A0 / float(FImage_Width);
      C.WorldPerPixelY = 1.0f / float(FImage_Height);
      if (V.ImageTouchFromOutside) C.WorldPerPixelX /= A0 / W, C.WorldPerPixelY /= A0 / W;
    } else {
      C.WorldPerPixelX = W / float(FImage_Width);
      C.WorldPerPixelY = W / (float(FImage_Height) * A0);
      if (V.ImageTouchFromOutside) C.WorldPerPixelX *= A0 / W, C.WorldPerPixelY *= A0 / W;
    }
    FUsed_NumMipMaps[0] = V.ImageMipmapCount[0];
    int32_t edge = L.Square;
    // A player draws into a video's texture: a render target, BGRA unless the values name a format.
    const DXGI_FORMAT format = V.VideoPlayback[0] && V.TextureFormat[0] == 0 ? DXGI_FORMAT(87) : V.TextureFormat[0];
    PrepareSquareTextureDesc(FImage_SurfaceDesc, edge, V.ImageMipmapCount[0], FUsed_NumMipMaps[0], format,
                             rt || V.VideoPlayback[0]);
    L.TextureWidth = std::min<int32_t>(L.TextureWidth, int32_t(FImage_SurfaceDesc.Width));
    L.TextureHeight = std::min<int32_t>(L.TextureHeight, int32_t(FImage_SurfaceDesc.Height));
    const bool tiled = !rt && !V.VideoPlayback[0] && V.LayoutType == lvltImage && V.ImageTextureSize_Square[0] > 1;
    // The description was prepared for a square texture. A single texture needs its real width and
    // height instead, which may differ from each other.
    if (!tiled) {
      FImage_SurfaceDesc.Width = uint64_t(FImage_TextureSizeX);
      FImage_SurfaceDesc.Height = uint32_t(FImage_TextureSizeY);
      L.TextureWidth = FImage_TextureSizeX;
      L.TextureHeight = FImage_TextureSizeY;
      L.FirstTargetDontStretch = false;
    }
    const double dw = double(FImage_SurfaceDesc.Width), dh = double(FImage_SurfaceDesc.Height);
    L.SourceOffsetX = L.SourceOffsetY = (pic && (!V.ImageBordered || V.LayoutType != lvltImage)) ? 1 : 0;
    FvTex0UsagePixels = {float(FImage_Width), float(FImage_Height)};
    FvTex0UsagePerPixelFactor = {float(1 / dw), float(1 / dh)};
    if (!tiled) {
      FvTex0UsageFactor = {1, 1};
      // Only the longer axis is written: 200 x 100 gives x = 0.5 and leaves y alone. This relies
      // on LoadObject having set both axes to 1 beforehand.
      if (FImage_Width > FImage_Height) FvTex0ScalingFactor.x = float(FImage_Height) / float(FImage_Width);
      if (FImage_Width < FImage_Height) FvTex0ScalingFactor.y = float(FImage_Width) / float(FImage_Height);
    } else {
      // A picture smaller than its tile uses just part of the texture: 100 pixels in a 256-pixel
      // tile give 0.39. Larger pictures are capped at the whole texture.
      FvTex0UsageFactor = {float(std::min(1.0, FImage_Width / dw)), float(std::min(1.0, FImage_Height / dh))};
      FvTex0UsagePixels.x = float(std::min(double(FvTex0UsagePixels.x), dw));
      FvTex0UsagePixels.y = float(std::min(double(FvTex0UsagePixels.y), dh));
    }
    // Half the overlap in texture coordinates: 2 border pixels on a 256-pixel texture give 1 /
    // 256.
    C.HalfBorderTexelX = float(L.BorderPixels / 2.0 / dw);
    C.HalfBorderTexelY = float(L.BorderPixels / 2.0 / dh);

    const int32_t qx = L.QuadsX, qy = L.QuadsY;
    C.TriangleIndex = 0;
    C.TextureIndex = 0;
    // Asked before each row and each tile, so a long load ends early when the renderer goes down
    // or a newer request has changed FForcedObjectID. LoadObject copied that ID into
    // FActualObjectID when it took the values. The index test also guards the access to
    // FImage_Textures.
    auto stop = [&] {
      return !r->FRenderer_Initialized || C.TextureIndex >= FImage_TexturesCount ||
             FActualObjectID != FForcedObjectID;
    };
    for (C.TileY = 0; C.TileY < FImage_Height && !stop(); C.TileY += FImage_TextureUsedSizeY) {
      const int32_t tileH = std::min(FImage_Height - C.TileY, FImage_TextureUsedSizeY);
      for (C.TileX = 0; C.TileX < FImage_Width && !stop(); C.TileX += FImage_TextureUsedSizeX) {
        // Tiles in the last column or row may be partly filled: with 1000 pixels and steps of 254,
        // the fourth tile starts at 762 and covers 238.
        const int32_t tileW = std::min(FImage_Width - C.TileX, FImage_TextureUsedSizeX);
        TQMT_Renderer_Texture& tex = FImage_Textures[0][size_t(C.TextureIndex)];
        // Without a known format no texture is made, but the geometry below is still built and the
        // index still advances, so triangles and texture slots stay matched.
        const bool made =
            FImage_SurfaceDesc.Format != 0 &&
            CreateObjectTexture(FBasicObjectName + QStringLiteral(".T[0:") + QString::number(C.TextureIndex) +
                                    QLatin1Char(']'),
                                tex, FImage_SurfaceDesc, uint16_t(std::max(1, V.ImageMipmapCount[0])));
        // The first tile is the render target other objects draw into.
        if (C.TextureIndex == 0 && rt && made)
          CreateRenderTargetCompanions(0, 0);
        else if (C.TextureIndex == 0)
          ReleaseRenderTargetCompanions(0, 0);
        // Tiles start one used size apart but their textures are wider by the border, which is
        // where the overlap comes from: 256-pixel textures at steps of 254 have 2 pixels in common
        // with the next.
        if (made && pic &&
            !r->TransferSurfaceData(tex, pic, V.ImageMipmapCount[0] > 1, C.TileX + L.SourceOffsetX,
                                    C.TileY + L.SourceOffsetY, -1, 0, 0, true)) {
          // Setting the index to the count makes stop() end both loops. If the check below returns
          // instead of throwing, the increment at the end puts the index one past the count, which
          // is why stop() compares with >=.
          C.TextureIndex = FImage_TexturesCount;
          DXCheckResult(E_FAIL, false, true,
                        FBasicObjectName + QStringLiteral(".TransferSurfaceData() FAILED"));
        }
        // Each sub-quad gets its size in pixels for the position and its step in texture
        // coordinates. A tile of 238 pixels in a 256-pixel texture with two sub-quads across gives
        // 119 pixels and 238 / 256 / 2 = 0.465.
        C.SubQuadWidth = float(tileW) / float(qx);
        C.SubQuadHeight = float(tileH) / float(qy);
        C.SubQuadTexStepX = float(double(tileW) / L.TextureWidth / qx);
        C.SubQuadTexStepY = float(double(tileH) / L.TextureHeight / qy);
        // LoadPicture made room for triangles in the image layout only; in the others the list is
        // empty and must not be written to.
        if (V.LayoutType == lvltImage)
          for (int32_t l = 0; l < qy; ++l)
            for (int32_t m = 0; m < qx; ++m) BuildSubQuadTriangles(C, m, l);
        ++C.TextureIndex;
      }
    }
    // A stereo render target has a second eye of the same size (no geometry of its own).
    const bool stereo = rt && r->GetStereo3D_Active() && !FImage_Textures[1].empty() &&
                        r->FRenderer_Initialized && FActualObjectID == FForcedObjectID;
    if (stereo && FImage_SurfaceDesc.Format != 0 &&
        CreateObjectTexture(FBasicObjectName + QStringLiteral(".T[-1:0]"), FImage_Textures[1][0],
                            FImage_SurfaceDesc, uint16_t(std::max(1, V.ImageMipmapCount[0]))))
      CreateRenderTargetCompanions(1, 0);
    else
      ReleaseRenderTargetCompanions(1, 0);
    // A video holding two views gets a right-eye texture of the same size, which its player
    // draws the second view into; a mono video drops one left from an earlier load.
    TQMT_StreamingMediaDataObject* media = V.StreamingMediaDataObject_PTR;
    if (V.VideoPlayback[0] && !rt && !FImage_Textures[1].empty()) {
      // The pointer refers to an element of FImage_Textures, so that vector must keep its size
      // until LoadObject has passed the pointer to AttachVideoPlayer.
      if (media && media->Video_3DStereoTechnique != s3DMono && FImage_SurfaceDesc.Format != 0 &&
          CreateObjectTexture(FBasicObjectName + QStringLiteral(".T[-1:0]"), FImage_Textures[1][0], FImage_SurfaceDesc,
                              uint16_t(std::max(1, V.ImageMipmapCount[0]))))
        L.VideoRightEye = &FImage_Textures[1][0];
      else
        FImage_Textures[1][0].Release();
    }
    for (bool& f : FNeedsToCalcTextureCoords) f = true;
  } catch (...) {
    if (zEntered) V.ZImage->LeaveImageAccessArea();
    if (pic) pic->LeaveImageAccessArea();
    throw;
  }
  // The picture locks are given back before the upload, which needs only the finished triangle
  // list.
  if (zEntered) V.ZImage->LeaveImageAccessArea();
  if (pic) pic->LeaveImageAccessArea();
  // The geometry goes to the GPU in one upload.
  FObjectTriangleList_GPU = FObjectTriangleList_CPU;
  // The byte size is counted in triangles but the stride is one vertex, so TQMT_Image_Triangle has
  // to be exactly three vertices with no padding.
  if (!FObjectTriangleList_GPU.empty())
    DXCheckResult(r->D3D12_CreateOrUpdate_VertexBuffer_WaitFor(
                      FBasicObjectName + QStringLiteral("[FObjectTriangleListVertexBuffer]"),
                      FObjectTriangleListVertexBuffer.VertexBuffer,
                      int32_t(FObjectTriangleList_GPU.size() * sizeof(TQMT_Image_Triangle)),
                      int32_t(sizeof(TQMT_3DMesh_Vertex_NTB)), FObjectTriangleList_GPU.data(),
                      D3D12_RESOURCE_STATE_VERTEX_AND_CONSTANT_BUFFER, nullptr, false,
                      FD3D12Obj_DescriptorHeap_CPU_SRV_UAV_VertexIndex.get(), false),
                  false, true, QStringLiteral("CreateVertexBuffer(FObjectTriangleListVertexBuffer)"));
}

// Joins the two properties into one of four names; a skinned model without tangents gives
// Basic_3DModel_Skinning_N. Internal_Load3DModel looks the technique up under this name, so the
// parts must match the names in the compute shader file.
QString Model3DComputeTechniqueName(bool Skinned, bool Tangents) {
  return QStringLiteral("Basic_3DModel_") +
         (Skinned ? QStringLiteral("Skinning_") : QStringLiteral("NodeMeshing_")) +
         (Tangents ? QStringLiteral("NTB") : QStringLiteral("N"));
}

// Loads the model file, prepares its render data and then sets up the compute pass; each step
// needs the one before. A negative result makes LoadObject fail the whole load. Exceptions derived
// from std::exception are logged and turned into such a result.
int32_t TQMT_D3D_Image::Internal_Load3DModel(TLoad& L) {
  const TQMT_D3D_ImageValues& V = FAssigned_Values;
  const QString name = QFileInfo(V.ThreeDeeModelFile).fileName();
  L.LogText += QStringLiteral("\n  3D-Model [") + name + QLatin1Char(']');
  // Starts as a failure, so an exception thrown inside Load can't be reported as success.
  int32_t result = E_FAIL;
  try {
    if (!F3DModel_Object) {
      L.LogText += QStringLiteral(" 3DModel_Object.Load error: FAILED");
      return E_FAIL;
    }
    result = F3DModel_Object->Load(V.ThreeDeeModelFile, V.Mesh_PostProcessingData);
    if (result < 0) {
      L.LogText += QStringLiteral(" 3DModel_Object.Load error: FAILED");
      return result;
    }
    result = F3DModel_Object->PrepareD3DRenderData();
    if (result < 0) {
      L.LogText += QStringLiteral(" 3DModel_Object.PrepareD3DRenderData error: FAILED");
      return result;
    }
    // The animation pass: nine views of the model's buffers, the last one the null buffer.
    TQMT_D3D_Renderer* r = FAssigned_Renderer;
    TQMT_Renderer_D3D12_DescriptorHeapSlave* range = FD3D12Obj_DescriptorHeap_GPU_CBV_SRV_UAV_Compute.get();
    if (!range) throw std::runtime_error("no compute descriptor range");
    DXCheckResult(range->Init(9, 0, &r->FD3D12_NULL_SRVDescriptorHandle12_Buffer), false, true,
                  QStringLiteral("FD3D12Obj_DescriptorHeap_GPU_CBV_SRV_UAV_Compute.Init"));
    // The range is initialised first, then the model enters its views, and the null view goes into
    // index 8, the last of the nine.
    F3DModel_Object->SetComputeDescriptors(range);
    range->CopyDescriptorHandle(8, &r->FD3D12_NULL_SRVDescriptorHandle12_Buffer, true);
    // The technique object is kept from one load to the next. Its name and Init are redone each
    // time, because the new model may differ in bones or tangents.
    if (!FD3D12Obj_ShaderTechnique_Compute)
      if (IQMT_RendererSubsystemFactory* f = RendererSubsystemFactory())
        FD3D12Obj_ShaderTechnique_Compute.reset(f->CreateTechnique(
            r, r->FD3D12_Shader_Manager, QStringLiteral("ST_Obj_Compute_") + QString::number(FAddress)));
    FD3D12Obj_ComputeTechniqueName =
        Model3DComputeTechniqueName(F3DModel_Object->HasBonesAndWeights(), F3DModel_Object->HasTangents());
    if (IQMT_D3D12_ShaderTechnique_UserObject* t = FD3D12Obj_ShaderTechnique_Compute.get()) {
      if (TQMT_D3D12_Shader_StateDesc* d = t->BaseStateDesc()) d->Compute.Flags = 0;
      t->SetBaseRootSignature_Compute(&r->FD3D12_RootSignature_Objects_Compute_ModelAnimation);
      t->Init(r->FD3D12_BaseShaderTechniques_FileName_Compute, FD3D12Obj_ComputeTechniqueName, nullptr,
              INFINITE);
    }
  } catch (const std::exception& e) {
    // An exception after both model steps succeeded would otherwise return their success code.
    if (result >= 0) result = E_UNEXPECTED;
    RendererLog(QStringLiteral("Internal_Load3DModel(") + name + QStringLiteral(") exception: ") +
                QString::fromUtf8(e.what()));
  }
  return result;
}

// Takes the pending values, decides whether they hold anything to load, sizes the picture, fills
// masks and tiles, and attaches the video players last, when their textures exist. LoadOK is set
// only if no step failed and no newer request came in. Everything after the first exclusive enter
// leads to the shared end steps, which unload a load that didn't succeed and leave the area.
bool TQMT_D3D_Image::LoadObject() {
  TQMT_D3D_Renderer* r = FAssigned_Renderer;
  IQMT_ImageObjectEngine& engine = ImageObjectEngine();
  TLoad L;
  {
    std::lock_guard lock(FValues_CS);
    // Returning here is harmless, as nothing has been entered or changed yet. While the renderer
    // is initialising, the load goes on even if no update is due.
    if (!Can_UpdateObject(false) && !(r && r->GetRenderer_Initializing())) return false;
    L.StartTime = timeGetTime();
  }
  if (!Enter_ObjectAccessAreaExclusive(INFINITE)) return false;
  const QString where =
      QStringLiteral("TQMT_D3D_Image.LoadObject(Address[") + FBasicObjectAddressStr + QStringLiteral("])");
  try {
    // An object that is already loaded is not reloaded in place: it is unloaded and this call
    // reports failure. UnloadObject enters the exclusive area again while it is held here, so the
    // area must admit the same thread twice.
    if (FObjectLoaded || engine.ProgramIsShuttingDown() || !FAssigned_ObjectDrawer || !r ||
        !r->D3D_DeviceIfReady()) {
      UnloadObject(true);
      L.Failed = true;
    } else {
      FForceFullReload = false;
      if (r->FInterfacesToReleaseList) r->FInterfacesToReleaseList->WaitForEmpty(1000);
      try {
        // Tested a second time because shutdown may have begun, or the device gone, during the
        // wait above.
        if (engine.ProgramIsShuttingDown() || !FAssigned_ObjectDrawer || !r->D3D_DeviceIfReady())
          throw std::runtime_error("the renderer went away");
        {
          std::lock_guard lock(FValues_CS);
          // Marks the request this load serves. Under the same lock the flags start to record
          // whether values are handed over again during the load; the end steps read them.
          FActualObjectID = FForcedObjectID.load();
          FLoadingTakenValues = true;
          FLoadingValuesHandedAgain = false;
        }
        // The change marks are cleared before the new values are read, so a change that arrives
        // afterwards sets its mark again and isn't lost.
        for (int32_t t = 0; t < 9; ++t)
          FUpdated_Target[t] = FNeedsToUpdateTarget[t] = FIsModificatedTarget[t] = false;
        SetAssigned_Values(Next_Values());
        TQMT_D3D_ImageValues& V = FAssigned_Values;
        if (!FHas_AssignedData) {
          SetAssigned_Values(Image_Nil_Values());
        } else {
          FObjectTextureCountTotal_Created = 0;
          FObjectDescriptorCount_CPU_CBV_SRV_UAV = 0;
          const QString first = QStringLiteral("Loading Dev[") + FBasicObjectAddressStr +
                                QStringLiteral("]@Position: ") + TimeText(LoadTimeStamp) +
                                QStringLiteral(" (Locator: ") + TimeText(engine.PlayPosition()) +
                                QStringLiteral(")...");
          r->SetLoadingTextureInfoStr(first);
          RendererLog(first);
          L.LogText = first;
          // Has to come before UsedAspectRatios, which takes this ratio for a render target sized
          // after the backbuffer.
          FUsed_ImageWorldAspectRatio = V.ImageWorldAspectRatio;
          UsedAspectRatios();
          FvTex0UsageFactor = FvTex0ScalingFactor = FvTex0UsagePerPixelFactor = {1, 1};
          for (int32_t lv = 0; lv < 3; ++lv) {
            FImageOrMaskTextureRTMotionBlurFormat[lv] = V.RenderTarget_MotionBlurTextureFormat[lv];
            FImageOrMaskTextureRTDepthBufferFormat[lv] = V.RenderTarget_DepthBufferFormat[lv];
          }
          FUsedRendertargetSize_OfBackbuffer = r->FResultingScreen_Size;
          TQMT_StreamingMediaDataObject* media = V.StreamingMediaDataObject_PTR;
          const bool level0 = V.Image[0] || V.RenderTarget[0] || V.VideoPlayback[0] ||
                              V.TextureFromAnotherObject_Address[0] != 0;
          // Text needs a font name and a height, a model needs an existing file, and an image
          // needs a source on level 0. A media description with an audio stream and a live clock
          // counts as content even if nothing is visible.
          const bool content =
              (V.LayoutType == lvltImage && level0) ||
              (V.LayoutType == lvlt3DModel && QFileInfo(V.ThreeDeeModelFile).isFile()) ||
              (V.LayoutType == lvltText && V.SurfaceFontHeight != 0 && !V.SurfaceFontName.isEmpty()) ||
              (media && media->StreamAudio() && media->UseLiveClock);
          if (content) {
            // The running player draws on the render thread into the textures recreated below.
            if (FVideoOnTexture_Player) ImageObjectVideoPlayers().RemoveDestTextures(FVideoOnTexture_Player);
            FLayoutType = V.LayoutType;
            // The model's and the font's own results decide the load.
            if (V.LayoutType == lvlt3DModel && Internal_Load3DModel(L) < 0) L.Failed = true;
            if (V.LayoutType == lvltText && !LoadSurfaceFont(L)) L.Failed = true;
            // The technique's render targets and UAVs count into the object's descriptor range.
            D3D12_InitializeGraphicsTechnique();
            FD3D12Obj_NumRTsUAVs = GetNumRTsUAVs();
            if (!L.Failed && LoadPicture(L)) {
              if (FAILED(D3D12_Initialize())) {
                L.Failed = true;
              } else {
                // A render target without a size source leaves the ratio unset: the masks map 1:1.
                const float a0 = FUsed_AspectRatio[0] > 0 ? FUsed_AspectRatio[0] : 1.0f;
                // The longer side gets the factor: a ratio of 2 gives 2 and 1, and a ratio of 0.5
                // gives 1 and 2.
                FMask1To1FaktorX = a0 > 1 ? a0 : 1.0f;
                FMask1To1FaktorY = a0 > 1 ? 1.0f : 1.0f / a0;
                LoadMaskLevel(L, 1);
                LoadMaskLevel(L, 2);
                FImage_Width = std::max(
                    1, (V.RenderTarget[0] || V.VideoPlayback[0] || !V.Image[0])
                           ? FImage_TextureSizeX
                           : V.Image[0]->Width() - (!V.ImageBordered && V.LayoutType == lvltImage ? 2 : 0));
                // A video counts its real rows, not the rounded texture rows. With 1080 of 1088
                // rows, the texture coordinates in FillTiles end at about 0.993 and the filler is
                // not shown.
                FImage_Height = std::max(
                    1, V.VideoPlayback[0] && L.VideoHeight > 0 ? L.VideoHeight
                       : (V.RenderTarget[0] || V.VideoPlayback[0] || !V.Image[0])
                           ? FImage_TextureSizeY
                           : V.Image[0]->Height() - (!V.ImageBordered && V.LayoutType == lvltImage ? 2 : 0));
                if (V.Image[0] || V.RenderTarget[0] || V.VideoPlayback[0]) FillTiles(L);
                if (V.VideoPlayback[0] && !FImage_Textures[0].empty() && FImage_Textures[0][0].IsNotNil())
                  L.VideoTargets.push_back(&FImage_Textures[0][0]);
                // A null target stands for a player without a picture; it goes through the same
                // attach loop as the textures.
                if (AudioOnly(media)) L.VideoTargets.push_back(nullptr);
                // If newer values are already waiting, the finished work is out of date and the
                // load counts as aborted.
                if (r->FRenderer_Initialized && !Can_UpdateObject(true) && !L.Aborted) {
                  if (V.LayoutType == lvltImage) FindNeighbouringTriangles();
                  L.LoadOK = true;
                } else {
                  L.Aborted = true;
                }
              }
            }
          } else if (AudioOnly(media)) {
            L.VideoTargets.push_back(nullptr);
            L.LoadOK = true;
          } else if (FVideoOnTexture_Player && r->FRenderer_Initialized && !Can_UpdateObject(true)) {
            L.LoadOK = true;  // the running player goes on
          } else {
            SetAssigned_Values(Image_Nil_Values());
          }
          if (!L.Failed) {
            if (L.LoadOK && !L.Aborted) {
              LoadShaderMasks(L);
              LoadUpscaling();
              // The recorded commands are executed before the textures are handed to the players
              // below.
              if (FD3D12Obj_CommandManager_Graphics && FD3D12Obj_CommandManager_Graphics->IsNotNil())
                FD3D12Obj_CommandManager_Graphics->CommandList_EndRecordingAndExecute(true, false);
              CreateShaderRendertargets();
            }
            if (L.Aborted) L.LoadOK = false;
            // The players get the textures last to first; the first handed over keeps the tile stretch.
            for (int32_t i = int32_t(L.VideoTargets.size()) - 1; L.LoadOK && i >= 0; --i) {
              try {
                // With a single target, i is 0 and also the last index, so the same call carries
                // the stretch flag and the right-eye texture. An exception clears LoadOK, which
                // ends the loop.
                AttachVideoPlayer(L.VideoTargets[size_t(i)],
                                  i == int32_t(L.VideoTargets.size()) - 1 && L.FirstTargetDontStretch,
                                  i == 0 ? L.VideoRightEye : nullptr);
              } catch (const std::exception& e) {
                RendererLog(where + QStringLiteral(".StartAVPlayer[") + QString::number(i) +
                            QStringLiteral("] exception: ") + QString::fromUtf8(e.what()));
                L.LoadOK = false;
              }
            }
            if (L.LoadOK) {
              for (int32_t lv = 0; lv < 3; ++lv) {
                TQMT_Bitmap* b = V.Image[lv];
                if (!b && !V.VideoPlayback[lv] && !V.RenderTarget[lv]) continue;
                L.LogText += QStringLiteral("\n  Stage[") + QString::number(lv) + QStringLiteral("]:");
                const D3D12_RESOURCE_DESC& td = lv == 0 ? FImage_SurfaceDesc : FMaskTextureDesc[lv];
                if (V.RenderTarget[lv])
                  L.LogText += QStringLiteral("  Rendertarget[") + QString::number(td.Width) +
                               QLatin1Char('x') + QString::number(td.Height) + QLatin1Char(']');
                else if (b && !V.VideoPlayback[lv])
                  L.LogText += QStringLiteral(" Image[") + QString::number(b->Width()) + QLatin1Char('x') +
                               QString::number(b->Height()) + QStringLiteral("] @Texture[") +
                               QString::number(td.Width) + QLatin1Char('x') + QString::number(td.Height) +
                               QStringLiteral("]) ") + QFileInfo(b->Properties().RGBFileName).fileName();
                else if (V.VideoPlayback[lv])
                  L.LogText += QStringLiteral("  Videotexture[") + QString::number(td.Width) +
                               QLatin1Char('x') + QString::number(td.Height) + QLatin1Char(']');
              }
            }
            if (!L.LoadOK || !FHas_AssignedData) SetAssigned_Values(Image_Nil_Values());
          }
        }
      } catch (const std::exception& e) {
        RendererLog(where + QStringLiteral(".LoadObject(inner) exception: ") + QString::fromUtf8(e.what()));
        SetAssigned_Values(Image_Nil_Values());
        L.LoadOK = false;
      }
      if (!L.Failed) {
        if (L.LoadOK) {
          // The object is marked as loaded before PrepareDrawing runs, and the full preparation is
          // requested explicitly, since nothing from an earlier load can be reused.
          FObjectLoaded = FIsFirstTimeDrawing = FNeedsFullPrepare = true;
          FPreparedForDrawing = false;
          PrepareDrawing();
          const int32_t modelTextures = F3DModel_Object ? F3DModel_Object->TexturesCount() : 0;
          const int32_t modelTriangles = F3DModel_Object ? F3DModel_Object->IndexDataCountUsed() / 3 : 0;
          L.LogText += QStringLiteral("\n  (Textures: ") +
                       QString::number(FObjectTextureCountTotal_Created + modelTextures) +
                       QStringLiteral("  Triangles: ") +
                       QString::number(modelTriangles + Fimage_TriangleListCount) + QStringLiteral(")\nOK");
        } else {
          L.LogText += QStringLiteral("\nFAILED (aborted) ");
        }
      }
    }
  } catch (const std::exception& e) {
    RendererLog(where + QStringLiteral(".LoadObject(outer) exception: ") + QString::fromUtf8(e.what()));
    L.LoadOK = false;
  }
  // End steps, on every path from here.
  TQMT_StreamingMediaDataObject* handedAgain = nullptr;
  {
    std::lock_guard lock(FValues_CS);
    // The players were attached with the media description taken at the start. If values were
    // handed over again meanwhile, the newer description is remembered here and passed to the
    // running player below, but only after a successful load.
    if (FLoadingTakenValues && FLoadingValuesHandedAgain)
      handedAgain = FNext_Values.StreamingMediaDataObject_PTR;
    FLoadingTakenValues = FLoadingValuesHandedAgain = false;
  }
  // Runs while the exclusive area is still held, so no other thread can enter it and find a
  // half-loaded object.
  if (!L.LoadOK) UnloadObject(true);
  if (L.LoadOK && handedAgain && FAV_LoopAndPlaylist_Player)
    FAV_LoopAndPlaylist_Player->ForcePlayerDataUpdate(handedAgain);
  Leave_ObjectAccessAreaExclusive();
  FTimeLoadingFinishedEnd = timeGetTime();
  FLoadingTimeTotal = FTimeLoadingFinishedEnd - L.StartTime;
  L.LogText += QStringLiteral(" (DONE in ") + QString::number(FLoadingTimeTotal) + QStringLiteral("ms): ") +
               (L.LoadOK ? QStringLiteral("OK") : QStringLiteral("FAILED"));
  r->SetLoadingTextureInfoStr(L.LogText);
  RendererLog(L.LogText);
  // The pointer is read under the lock too: its owner may take it back meanwhile.
  {
    const auto statistics = TQMT_Object_Keeper::Statistics_Scope(FAssigned_Keeper);
    if (TLoadObjectStatistics* stats = FAssigned_Values.Statistics_Pointer) {
      // At least 1 is stored, so a finished load never shows a total time of 0.
      stats->Time_LastLoading_Complete =
          uint32_t(std::max<int64_t>(1, FTimeLoadingFinishedEnd - LoadTickCountStamp));
      stats->Time_LastLoading_LoadingOnly = uint32_t(FLoadingTimeTotal);
      // There may be no picture, for example with a video or after a failed load; the reading time
      // is then 0.
      stats->Time_LastLoading_HD_to_RAM =
          FAssigned_Values.Image[0] ? FAssigned_Values.Image[0]->Statistics_HDtoRAMTime_Last : 0;
      stats->Updated = true;
    }
  }
  return L.LoadOK;
}

// Without force it does nothing if no load, newer request or player is there to clean up.
// Otherwise it stops the players, then frees the geometry, textures and remaining resources, all
// inside the exclusive area.
void TQMT_D3D_Image::UnloadObject(bool ForcedUnload) {
  if (!ForcedUnload && !FObjectLoaded && FActualObjectID == FForcedObjectID && !FAV_LoopAndPlaylist_Player &&
      !FVideoOnTexture_Player)
    return;
  const QString dev = QStringLiteral("Dev[") + FBasicObjectAddressStr + QLatin1Char(']');
  const auto start = std::chrono::steady_clock::now();
  try {
    RendererLog(QStringLiteral("Unloading ") + dev + QStringLiteral("..."));
    // Cleared at once, so the object no longer counts as loaded while this thread waits for the
    // area. It is cleared again after the wait, because a load that held the area may have set it
    // to true.
    FObjectLoaded = false;
    if (!Enter_ObjectAccessAreaExclusive(INFINITE)) return;
    FObjectLoaded = false;
    // Each release runs in its own try block, so one that throws is logged and the ones after it
    // still happen.
    auto step = [&](const char* Text, const std::function<void()>& Do) {
      try {
        Do();
      } catch (const std::exception& e) {
        RendererLog(QStringLiteral("TQMT_D3D_Image.UnLoadObject(Address[") + FBasicObjectAddressStr +
                    QStringLiteral("]).") + QLatin1String(Text) + QStringLiteral(" exception: ") +
                    QString::fromUtf8(e.what()));
      }
    };
    // The players go first because they draw into textures that are released further down.
    step("Stop_AV_LoopAndPlaylist_Player()", [&] { StopLoopAndPlaylistPlayer(); });
    step("StopVideoOnTexturePlayer()", [&] { StopVideoOnTexturePlayer(); });
    step("SetAssigned_Values(Image_Nil_Values)", [&] { SetAssigned_Values(Image_Nil_Values()); });
    step("ReleaseVertexBuffers()", [&] { FObjectTriangleListVertexBuffer.SetToNil(); });
    step("Reset_FObjectTriangleList", [&] { FObjectTriangleList_GPU.clear(); });
    step("Reset_ObjectTriangleList_AdditionalInfos", [&] { FObjectTriangleList_AdditionalInfos.clear(); });
    step("Reset_ObjectTriangleList_CPU", [&] { FObjectTriangleList_CPU.clear(); });
    step("Clear_ObjectTriangleList_YXSortedIndexes", [&] {
      // These pointers lead into the additional infos emptied above, so they have to go within the
      // same exclusive stretch.
      FObjectTriangleList_YXSortedIndexes.clear();
      FObjectTriangleList_SortedDrawingIndexes.clear();
    });
    step("Reset_Vars", [&] {
      // The zeroed counts also keep the next LoadPicture from taking the old buffers for reusable
      // ones.
      FImage_TexturesCount = FUsed_DrawnTexStages = FImage_NumTexturesX = FImage_NumTexturesY = 0;
      FImage_NumTrianglesX = FImage_NumTrianglesY = Fimage_TriangleListCount = FImage_VertexListCount = 0;
      FImage_ModelVertexListSize = 0;
    });
    step("Release_Shadermasks", [&] { ReleaseShaderMasks(); });
    step("Release_Rendertargets", [&] {
      for (std::vector<TQMT_Renderer_Texture>& eye : FImage_Textures) {
        for (TQMT_Renderer_Texture& t : eye) t.Release();
        eye.clear();
      }
      ReleaseLoadedRenderTargets();
      for (bool& u : FUsedTextureForTexLevel) u = false;
    });
    step("Release_Masks", [&] {
      for (auto& eye : FMaskTexture)
        for (TQMT_Renderer_Texture& t : eye) t.Release();
      for (int32_t& m : FUsed_NumMipMaps) m = 1;
    });
    step("Release_ShaderRendertargets", [&] { ReleaseShaderRenderTargets(); });
    step("Release_TextData", [&] {
      SetSurfaceFont_TextData(QString());
      ReleaseSurfaceFont(FQMTFont);
    });
    step("Release_MeshModels", [&] {
      if (F3DModel_Object) F3DModel_Object->Unload();
    });
    step("ReleaseStateblocks()", [&] { D3D12_Release(); });
    // The request counts as handled from here, so a later unforced call finds nothing to do until
    // a new one arrives.
    FActualObjectID = FForcedObjectID.load();
    // Done near the end, when the resources are already released, and only if the object has no
    // data assigned any more.
    if (!FHas_AssignedData && FAssigned_Keeper) FAssigned_Keeper->CheckRemoveReference();
    Leave_ObjectAccessAreaExclusive();
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    RendererLog(QStringLiteral("Unloading ") + dev + QStringLiteral(" DONE in ") +
                QString::number(ms, 'f', 3) + QStringLiteral("ms"));
  } catch (const std::exception& e) {
    RendererLog(QStringLiteral("TQMT_D3D_Image(Address[") + FBasicObjectAddressStr +
                QStringLiteral("]).Unload exception: ") + QString::fromUtf8(e.what()));
  }
}
