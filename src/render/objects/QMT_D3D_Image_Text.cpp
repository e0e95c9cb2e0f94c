// The text an object shows and the letters its text renderer builds.

#include "render/objects/QMT_D3D_Image_Load.h"

#include "render/core/QMT_D3D_Renderer.h"
#include "render/foundation/QMT_Renderer_Types_Log.h"
#include "render/objects/QMT_Object_Drawer.h"
#include "render/objects/QMT_SurfaceFont.h"

#include "core/Globale_Definitionen_Text.h"
#include "playback/GlobalMedia_Manager.h"
#include "playback/GlobalMedia_Manager_LiveClock.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTextStream>

#include <algorithm>
#include <atomic>

const QString& SurfaceFontFixedCharacters() {
  static const QString kSet = QStringLiteral(
      "°<>|^\\`@01234567890.,:=_+-*/%?~!\"§$&()[]{ "
      "}_abcdefghijklmnopqrstuvwxyzäöüABCDEFGHIJKLMNOPQRSTUVWXYZÄÖÜ#' ");
  return kSet;
}

QString SurfaceFontGlyphText(const QString& Text, bool CharactersOnly) {
  return CharactersOnly ? Text : Text + SurfaceFontFixedCharacters();
}

QString SurfaceFontSourceText(const TQMT_D3D_ImageValues& V, bool IsLANClient) {
  QString text;
  const QString& source = V.SurfaceFont_TextSourceFileNameURL;
  // A LAN client shows the fixed text until the server's text arrives; network paths are not read.
  if (!source.isEmpty() && !IsLANClient && !V.SurfaceFont_XMLParserEnabled && !IsNetworkPath(source) &&
      QFileInfo(source).isFile()) {
    QFile f(source);
    if (f.open(QIODevice::ReadOnly | QIODevice::Text)) {
      QStringList lines;
      QTextStream in(&f);
      while (!in.atEnd()) lines << in.readLine();
      text = lines.join(QLatin1Char('\n'));
    }
  }
  return text.isEmpty() ? V.SurfaceFont_Text : text;
}

void TQMT_D3D_Image::AssignSurfaceFontText() {
  if (!FQMTFont) return;
  const TQMT_D3D_ImageValues& V = FAssigned_Values;
  IQMT_ImageObjectEngine& engine = ImageObjectEngine();
  const QString text = SurfaceFontSourceText(V, engine.IsLANClient());
  if (!text.isEmpty()) engine.Send_SurfaceFont_TextData(FAddress, text);
  SetSurfaceFont_TextData(text);
  FQMTFont->SetScalingType(V.SurfaceFontScalingType);
  FQMTFont->SetTextAlignment_X(V.SurfaceFontTextAlignment_X);
  FQMTFont->SetTextAlignment_Y(V.SurfaceFontTextAlignment_Y);
  FQMTFont->SetMaxLineWidth(V.SurfaceFont_MaxLineWidth);
  FQMTFont->SetLineSpacing(V.SurfaceFont_LineSpacing);
  FQMTFont->SetCharacterSpacing(V.SurfaceFont_CharacterSpacing);
  FQMTFont->SetBlankSpacing(V.SurfaceFont_BlankSpacing);
  FQMTFont->SetAutoscroller_AssignedDeviceAddress(FAddress);
  FQMTFont->AssignTagList(V.SurfaceFont_ParserEnabled ? V.SurfaceFont_XMLTagList : QString());
  std::lock_guard lock(FSurfaceFont_TextData_CS);
  FSurfaceFont_AutoScaleValid = false;  // the layout settings may have changed
}

float SurfaceFontScaleFor(int32_t ScalingType, float BoxWidth, float TextWidth, float TextHeight) {
  if (ScalingType > 0) return 1.0f / float(ScalingType);
  if (BoxWidth <= 0) BoxWidth = 1;
  // An empty text keeps the size of one line.
  const float w = TextWidth > 0 ? BoxWidth / TextWidth : 1.0f, h = TextHeight > 0 ? 1.0f / TextHeight : 1.0f;
  return std::min(w, h);
}

float TQMT_D3D_Image::SurfaceFontTextScale() {
  if (FLayoutType != lvltText || !FQMTFont) return 1;
  const int32_t type = FQMTFont->ScalingType();
  if (type > 0) return SurfaceFontScaleFor(type, 0, 0, 0);
  std::lock_guard lock(FSurfaceFont_TextData_CS);
  if (!FSurfaceFont_AutoScaleValid || FSurfaceFont_AutoScaleText != FSurfaceFont_TextData) {
    // Measured once per text: the letters' extent across, the block's from top to bottom.
    std::vector<TQMT_3DMesh_Vertex_NTB> letters;
    float top = 0, bottom = 0;
    float width = 0;
    if (FQMTFont->Layout3DText(FSurfaceFont_TextData, letters, nullptr, &top, &bottom) && !letters.empty()) {
      const auto [lo, hi] = std::minmax_element(letters.begin(), letters.end(),
                                                [](const auto& A, const auto& B) { return A.x < B.x; });
      width = hi->x - lo->x;
    }
    FSurfaceFont_AutoScale = SurfaceFontScaleFor(0, FUsed_ImageWorldAspectRatio, width, top - bottom);
    FSurfaceFont_AutoScaleText = FSurfaceFont_TextData;
    FSurfaceFont_AutoScaleValid = true;
  }
  return FSurfaceFont_AutoScale;
}

// The text renderer of a text object: its letters are the text and, unless characters-only,
// the fixed set. Object texts are always meshes, whatever type the values name.
bool TQMT_D3D_Image::LoadSurfaceFont(TLoad& L) {
  const TQMT_D3D_ImageValues& V = FAssigned_Values;
  HRESULT result = E_FAIL;
  try {
    if (!FQMTFont)
      FQMTFont =
          new TQMT_SurfaceFont(V.SurfaceFontName, V.SurfaceFontHeight, V.SurfaceFontStyle, sft3DMesh,
                               V.SurfaceFont3DDepth, V.SurfaceFontDeviation, V.SurfaceFontCharactersOnly);
    AssignSurfaceFontText();
    result = FQMTFont->InitDeviceObjects(
        FAssigned_Renderer, SurfaceFontGlyphText(SurfaceFont_TextData(), V.SurfaceFontCharactersOnly));
    L.LogText += QStringLiteral("\n  Font [") + V.SurfaceFontName + QLatin1Char(']');
    if (result < 0)
      RendererLog(QStringLiteral("TQMT_D3D_Image.LoadObject(Address[") + FBasicObjectAddressStr +
                  QStringLiteral("]).InitDeviceObjects(Font [") + V.SurfaceFontName + QStringLiteral("], ") +
                  QString::number(V.SurfaceFontHeight) + QStringLiteral(") FAILED"));
  } catch (const std::exception& e) {
    RendererLog(QStringLiteral("Init Surfacefont exception: ") + QString::fromUtf8(e.what()));
    return false;
  }
  return result >= 0;
}

// The scroll clock of a text object: the slave "AS" + address of the show's live clock, made
// by the object device while its text scrolls. Its position runs at the slave's rate from the
// base it had when it last started or changed rate.
bool SurfaceFontAutoscrollPosition(int32_t Address, double& PositionS) {
  TGlobalMediaManager* t = GlobalMediaManager.load();
  TLiveClockStreamManager* m = t ? t->LiveClockStreamManager() : nullptr;
  TLiveClockStream* s = m ? m->GetLiveClockStream(0) : nullptr;
  TLiveClockStream_Slave* slave = nullptr;
  if (!s || Address < 0 || !s->SlaveClockStream_Get(QStringLiteral("AS") + QString::number(Address), slave)) return false;
  double p = double(slave->BasePosition());
  if (slave->Status() == msPlaying) p += double(s->GetPosition() - slave->Offset()) * slave->SpeedRate();
  TLiveClockStream_Slave::ReleaseRef(slave);
  PositionS = p / 1e7;  // 100 ns units
  return true;
}

bool TQMT_D3D_Image::DrawObjectText(TQMT_D3D12_Renderer_CommandManager* m, const TQMT_Renderer_ConstantBuffer_Object_RootSig& rc) {
  if (!FQMTFont || !m) return false;
  std::lock_guard lock(FSurfaceFont_TextData_CS);
  // A LAN client asks the server once for the text its object shows.
  if (!FSurfaceFont_TextData_RequestedAsNETClient) {
    FSurfaceFont_TextData_RequestedAsNETClient = true;
    IQMT_ImageObjectEngine& engine = ImageObjectEngine();
    if (engine.IsLANClient() &&
        FSurfaceFont_TextData.compare(FAssigned_Values.SurfaceFont_Text, Qt::CaseInsensitive) == 0)
      engine.RequestSurfaceFontTextData(FAddress);
  }
  TQMT_SurfaceFont_3DTarget target{m, {}, nullptr};
  // The markup colour of the letters tints the object colour.
  TQMT_D3D_Renderer* r = FAssigned_Renderer;
  if (r)
    target.SetLetterColour = [&, constants = rc](const TD3DColorValue& C) mutable {
      constants.cObjColor.r = rc.cObjColor.r * C.r;
      constants.cObjColor.g = rc.cObjColor.g * C.g;
      constants.cObjColor.b = rc.cObjColor.b * C.b;
      constants.cObjColor.a = rc.cObjColor.a * C.a;
      r->D3D12_SetGraphicsRoot32BitConstants(m, 0, sizeof(constants) / 4, &constants);
    };
  TQMT_SurfaceFont_Autoscroll scroll;
  const TLumaVISO_CompleteObjectDeviceStatus* status = ObjectStatus();
  if (status && SurfaceFontAutoscrollPosition(FQMTFont->Autoscroller_AssignedDeviceAddress(), scroll.PositionS)) {
    const TLumaVISO_FadeParametersStatus& f = status->S.FadeParametersStatus;
    scroll.Offset = f.Autoscroller_Offset;
    scroll.Repeats = f.Autoscroller_Repeats;
    scroll.Limit_Lo = f.Autoscroller_Limit_Lo;
    scroll.Limit_Hi = f.Autoscroller_Limit_Hi;
    target.Autoscroll = &scroll;
  }
  const bool drawn = SUCCEEDED(FQMTFont->Render3DText(FSurfaceFont_TextData, 0, &target, false, 0)) &&
                     FQMTFont->LastDraw_NumFaces() > 0;
  // Letters outside the font's set: the object builds its font again with them.
  if (FQMTFont->NeedsReload_MissingCharacters()) Force_UpdateObject(0, true, false);
  if (r) std::atomic_ref<int32_t>(r->TotalTrianglesCount) += int32_t(FQMTFont->LastDraw_NumFaces());
  return drawn;
}

void ReleaseSurfaceFont(TQMT_SurfaceFont*& Font) {
  if (Font) Font->Reference_ReleaseAndNil(Font);
}
