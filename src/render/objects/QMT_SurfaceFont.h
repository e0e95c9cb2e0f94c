#pragma once
// The text renderer: a font (face, size in points, style) and a set of letters become an
// alphabet texture ("2DFont-Alphabet-Texture", painted with QPainter), and lines of text are
// drawn as textured triangles in screen space. The renderer's overlay owns one (the factory's
// InfoFont kind); object texts keep their markup in its tag table and style stack.

#include "render/core/QMT_D3D_Renderer.h"
#include "render/foundation/QMT_Renderer_Types_ImageValues.h"
#include "render/foundation/QMT_Renderer_Types_Vertex.h"

#include <QFont>
#include <QImage>
#include <QPainterPath>
#include <QString>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

struct TQMT_SurfaceFont_TextStyle {
  double TextScale = 1.0;
  double TextLineOffsetUp = 0.0;
  double TextLineOffsetDown = 0.0;
  TD3DColorValue TextColor{1, 1, 1, 1};
};

// The pen advance of a mesh letter, in line heights.
struct TQMT_SurfaceFontLetterMetrics {
  float Advance = 0;
};

// One letter; the texture coordinates are normalised: left, top, right, bottom, pen advance,
// cell height. The cell's top left corner lies at the offsets (pixels) from the pen position on
// the line's top: the cell holds the glyph's ink with its rim, not its advance. Mesh fonts give it a triangle list in line heights: base line at y 0, y up, the
// front face at z 0 looking towards -z.
struct TQMT_SurfaceFontLetterData {
  char16_t FLetter = 0;
  std::array<float, 6> F2DLetterTexCoords{};
  float F2DLetterOffsetX = 0, F2DLetterOffsetY = 0;
  std::vector<TQMT_3DMesh_Vertex_NTB> F3DLetterMesh;
  TQMT_SurfaceFontLetterMetrics F3DLetterMeshMetrics;
};

// The filled outline as a triangle list scaled by Scale (y turned up), extruded by Depth
// towards +z when Depth is above 0; empty for an empty or broken outline. Curves become chords
// that stay within Deviation of them (in scaled units); 0 or less takes 0.001.
std::vector<TQMT_3DMesh_Vertex_NTB> SurfaceFontOutlineMesh(const QPainterPath& Outline, float Scale, float Depth,
                                                           float Deviation = 0);

// Consecutive letter vertices of one markup colour.
struct TQMT_SurfaceFont_ColourRun {
  uint32_t First = 0, Count = 0;
  TD3DColorValue Colour{1, 1, 1, 1};
};

// The scroll state of an object text: the position of its clock in seconds (line heights moved
// upwards), the gap between repetitions, the number of passes (below 1: endless) and the
// visible band of the object (none while Limit_Hi is not above Limit_Lo).
struct TQMT_SurfaceFont_Autoscroll {
  double PositionS = 0;
  float Offset = 0, Repeats = 0, Limit_Lo = 0, Limit_Hi = 0;
};

// The vertical shifts of the copies of a text block (its top and bottom edge) at the scroll
// position. Moving up, each pass enters at the lower limit and leaves at the upper one, the
// next following at the text's height plus the gap; without limits the text runs from its own
// place up by its height plus the gap and starts again. Moving down mirrors this.
std::vector<float> SurfaceFontAutoscrollShifts(const TQMT_SurfaceFont_Autoscroll& A, float Top, float Bottom);

// Triangles cut to the band Lo <= y <= Hi; the runs follow the cut.
void SurfaceFontClipToBand(std::vector<TQMT_3DMesh_Vertex_NTB>& Vertices, std::vector<TQMT_SurfaceFont_ColourRun>& Runs,
                           float Lo, float Hi);

// What an object text is drawn into: the object's command list with its pipeline and root
// constants already bound; the colour of the letters drawn next is set through SetLetterColour
// (none: all in the bound colour); Autoscroll moves the text while it is given.
struct TQMT_SurfaceFont_3DTarget {
  TQMT_D3D12_Renderer_CommandManager* CommandManager = nullptr;
  std::function<void(const TD3DColorValue&)> SetLetterColour;
  const TQMT_SurfaceFont_Autoscroll* Autoscroll = nullptr;
};

// The letters, sorted (locale-aware), each once, with a direct lookup by character code.
class TQMT_SurfaceFont_LetterList {
 public:
  // Adds "│" to the letters; the number of letter records made.
  int32_t Init_Letters(const QString& LetterString);
  void Free_Letters();
  int32_t Count() const { return int32_t(FItems.size()); }
  char16_t GetLetter(int32_t Index) const;
  TQMT_SurfaceFontLetterData* GetLetterData(char16_t Letter) const;
  TQMT_SurfaceFontLetterData* GetLetterDataByIndex(int32_t Index) const;
  // True for a letter with a record that is none of NUL, LF and U+00A0; a missing letter other
  // than NUL, LF, CR, space and U+00A0 sets NotInList.
  bool LetterDataIfValid(char16_t Letter, TQMT_SurfaceFontLetterData*& Data, bool& NotInList) const;

 private:
  std::vector<std::pair<QString, std::unique_ptr<TQMT_SurfaceFontLetterData>>> FItems;
  std::vector<TQMT_SurfaceFontLetterData*> FLetterDataArray;
};

// The markup tags of object texts: name, "name>", "/name>", style, active flag.
class TQMT_SurfaceFont_XMLFormatData {
 public:
  int32_t Count() const { return FCount < 0 ? 0 : FCount; }
  void SetCount(int32_t Value);
  QString GetTag(int32_t I) const;
  void SetTag(int32_t I, const QString& Value);
  QString GetStartTag(int32_t I) const;
  QString GetEndTag(int32_t I) const;
  double GetTagTextScale(int32_t I) const;
  void SetTagTextScale(int32_t I, double V);
  double GetTagTextLineOffsetUp(int32_t I) const;
  void SetTagTextLineOffsetUp(int32_t I, double V);
  double GetTagTextLineOffsetDown(int32_t I) const;
  void SetTagTextLineOffsetDown(int32_t I, double V);
  TD3DColorValue GetTagTextColor(int32_t I) const;
  void SetTagTextColor(int32_t I, const TD3DColorValue& V);
  bool GetTagIsActive(int32_t I) const;
  void SetTagIsActive(int32_t I, bool V);

 private:
  bool In(int32_t I) const { return I >= 0 && I < Count(); }
  int32_t FCount = -1;
  std::vector<QString> FTag, FStartTag, FEndTag;
  std::vector<double> FTagTextScale, FTagTextLineOffsetUp, FTagTextLineOffsetDown;
  std::vector<TD3DColorValue> FTagTextColor;
  std::vector<bool> FTagIsActive;
};

class TQMT_SurfaceFont;

class TQMT_SurfaceFont_TextStyle_Stack {
 public:
  explicit TQMT_SurfaceFont_TextStyle_Stack(TQMT_SurfaceFont* Parent) : FParent(Parent) {}
  static std::unique_ptr<TQMT_SurfaceFont_TextStyle_Stack> CloneFrom(const TQMT_SurfaceFont_TextStyle_Stack& Stack);
  void AddToStack(const TQMT_SurfaceFont_TextStyle& Style) { FItems.push_back(Style); }
  // Pops the top (if any); the new top, or the parent's default style.
  TQMT_SurfaceFont_TextStyle RemoveFromStack();
  void ClearStack() { FItems.clear(); }
  TQMT_SurfaceFont_TextStyle TextStyle() const;
  int32_t Count() const { return int32_t(FItems.size()); }

 private:
  TQMT_SurfaceFont* FParent;
  std::vector<TQMT_SurfaceFont_TextStyle> FItems;
};

// The vertex of drawn text (36 bytes).
struct TFont2DVertex {
  float x, y, z;
  TD3DColorValue color;
  float tu, tv;
};
static_assert(sizeof(TFont2DVertex) == 36);

class TQMT_SurfaceFont final : public IQMT_RendererInfoFont {
 public:
  // Holds one reference; CharactersOnly is the caller's choice of letters.
  TQMT_SurfaceFont(const QString& FontName, int32_t FontHeight, TFontStyles FontStyle,
                   TQMT_SurfaceFontType SurfaceFontType, float Font3DDepth, float FontDeviation, bool CharactersOnly);
  ~TQMT_SurfaceFont() override;
  TQMT_SurfaceFont(const TQMT_SurfaceFont&) = delete;
  TQMT_SurfaceFont& operator=(const TQMT_SurfaceFont&) = delete;

  TQMT_SurfaceFont* Reference_Add();
  // Clears Instance; drops this object's reference only when Instance held this object.
  bool Reference_ReleaseAndNil(TQMT_SurfaceFont*& Instance);

  // IQMT_RendererInfoFont
  HRESULT InitDeviceObjects(TQMT_D3D_Renderer* Renderer, const QString& Letters) override;
  void DeleteDeviceObjects() override;
  bool Initialized() const override { return FInitialized; }
  HRESULT DrawText(float X, float Y, uint32_t Color, const QString& Text, uint32_t Flags) override;
  float LastTextWidth() const override { return FLastTextWidth; }
  float LastTextHeight() const override { return FLastTextHeight; }

  // The text and its length as the callers of the original form pass them.
  HRESULT DrawText(float sx, float sy, uint32_t dwColor, const char16_t* strText, int32_t lenText, uint32_t dwFlags);
  // Object text of a mesh font: the laid-out letters drawn as one triangle list into the
  // target; E_FAIL for a texture font, without device objects or without a target.
  HRESULT Render3DText(const QString& strText, uint32_t dwFlags, TQMT_SurfaceFont_3DTarget* Target,
                       bool RenderNormals, float RenderNormalsFactor);
  // The letters of a text placed by the settings and the markup, in object units (one line
  // height is 1), with the runs of their markup colours and the block's top and bottom edge;
  // false when the font has no meshes.
  bool Layout3DText(const QString& Text, std::vector<TQMT_3DMesh_Vertex_NTB>& Vertices,
                    std::vector<TQMT_SurfaceFont_ColourRun>* Runs = nullptr, float* Top = nullptr,
                    float* Bottom = nullptr);
  HRESULT DrawTexture(int32_t X, int32_t Y, int32_t W, int32_t H);
  bool AssignTagList(const QString& TagList);
  void ForceUpdateExtents();

  void SetScalingType(int32_t V);
  void SetTextAlignment_X(TQMT_SurfaceFontAlignment_X V);
  void SetTextAlignment_Y(TQMT_SurfaceFontAlignment_Y V);
  void SetMaxLineWidth(float V);
  void SetLineSpacing(float V);
  void SetCharacterSpacing(float V);
  void SetBlankSpacing(float V);
  void SetAutoscroller_AssignedDeviceAddress(int32_t V);
  int32_t ScalingType() const { return FSurfaceFontScalingType; }
  TQMT_SurfaceFontAlignment_X TextAlignment_X() const { return FTextAlignment_X; }
  TQMT_SurfaceFontAlignment_Y TextAlignment_Y() const { return FTextAlignment_Y; }
  float MaxLineWidth() const { return FMaxLineWidth; }
  float LineSpacing() const { return FLineSpacing; }
  float CharacterSpacing() const { return FCharacterSpacing; }
  float BlankSpacing() const { return FBlankSpacing; }
  int32_t Autoscroller_AssignedDeviceAddress() const { return FAutoscroller_AssignedDeviceAddress; }
  TQMT_SurfaceFontType FontType() const { return FSurfaceFontType; }
  QString FontName() const { return m_strFontName; }
  int32_t Height() const { return m_FontHeight_Pixels; }
  uint32_t LastDraw_NumFaces() const { return FLastDraw_NumFaces; }
  uint32_t LastDraw_NumVertices() const { return FLastDraw_NumVertices; }
  const TQMT_Renderer_VertexBufferArrayArray* VertexBuffers() const { return FVertexBuffers.get(); }
  bool NeedsReload_MissingCharacters() const { return FNeedsReload_MissingCharacters; }

  // Read by tests and the object texts.
  const TQMT_SurfaceFont_LetterList& Letters() const { return FLetterDataList; }
  const QImage& AlphabetImage() const { return FAlphabet; }
  uint32_t TexWidth() const { return m_dwTexWidth; }
  uint32_t TexHeight() const { return m_dwTexHeight; }
  int32_t LetterTexPositionOffset() const { return F2DLetterTexPositionOffset; }
  float LineHeight() const { return FLineHeight; }
  const QFont& PaintFont() const { return FFont; }
  const std::vector<TFont2DVertex>& LastVertices() const { return FVertices; }
  TQMT_SurfaceFont_XMLFormatData& XMLFormatData() { return FXMLFormatData; }
  TQMT_SurfaceFont_TextStyle_Stack& TextStyleStack() { return FTextStyleStack; }

  TQMT_SurfaceFont_TextStyle FDefaultTextStyle, FTextStyle;
  // The display texts of the enumerations, in their order.
  static const std::array<const char*, 2> SurfaceFontTypeNames;
  static const std::array<const char*, 3> SurfaceFontAlignmentXNames;
  static const std::array<const char*, 5> SurfaceFontAlignmentYNames;
  // The alphabet's pixel height for a size in points at the display's pixels per inch.
  static int32_t PixelHeight(int32_t Points, int32_t LogPixelsY);

 private:
  // One measuring (Paint false) or painting pass over a W x H alphabet.
  HRESULT LayoutAlphabet(uint32_t W, uint32_t H, bool Paint);
  QRect Measure(const QString& S) const;
  // A letter's alphabet cell in pixels: its left edge from the pen, its size, the base line
  // below its top, and the pen advance.
  struct TGlyphCell {
    int32_t OffsetX = 0, Width = 0, Height = 0, Baseline = 0;
    float Advance = 0;
  };
  TGlyphCell GlyphCell(char16_t Letter) const;
  void DeleteDeviceObjects_Locked();
  HRESULT BuildLetterMeshes();

  std::recursive_mutex SurfaceFont_CS;
  std::atomic<int32_t> FRefCount{1};
  QString m_strFontName;
  int32_t m_FontHeight_Logical = 0, m_FontHeight_Pixels = 0;
  uint32_t m_dwFontFlags = 0;
  QFont FFont;
  bool FHasFont = false;
  QImage FAlphabet;
  TQMT_D3D_Renderer* FRenderer = nullptr;
  TQMT_Renderer_Texture FTexture;
  std::unique_ptr<TQMT_Renderer_VertexBufferArrayArray> FVertexBuffers;
  uint64_t FVertexBuffersFrameNr = ~uint64_t(0);  // the frame the buffers' call count belongs to
  std::vector<TFont2DVertex> FVertices;
  uint32_t m_dwTexWidth = 0, m_dwTexHeight = 0;
  float m_fTextScale = 1.0f;
  bool NeedsUpdateTextExtents = true;
  QString FTextData;
  TQMT_SurfaceFont_LetterList FLetterDataList;
  int32_t F2DLetterTexPositionOffset = 1;
  float FLineHeight = 0, FLastTextWidth = 0, FLastTextHeight = 0;
  bool FInitialized = false;
  int32_t FWindowLogPixelsY = 96;
  TQMT_SurfaceFontType FSurfaceFontType = sft2DTexture;
  int32_t FSurfaceFontScalingType = 10;
  TQMT_SurfaceFontAlignment_X FTextAlignment_X = sfaxCentered;
  TQMT_SurfaceFontAlignment_Y FTextAlignment_Y = sfayCentered;
  float FFontDeviation = 0, FFont3DDepth = 0;
  uint32_t FLastDraw_NumFaces = 0, FLastDraw_NumVertices = 0;
  TQMT_SurfaceFont_XMLFormatData FXMLFormatData;
  TQMT_SurfaceFont_TextStyle_Stack FTextStyleStack{this};
  float FMaxLineWidth = 0;
  int32_t FAutoscroller_AssignedDeviceAddress = -1;
  bool FNeedsReload_MissingCharacters = false;
  float FLineSpacing = 1, FCharacterSpacing = 1, FBlankSpacing = 1;
  // Mesh fonts: the base line below a line's top (line heights), the laid-out text and its
  // vertex buffers per back buffer, each with the layout generation it holds.
  float FFontBaseLine_Y = 0, FMeshBlankAdvance = 0;
  QString FMeshText;
  uint64_t FMeshGeneration = 0;
  std::vector<TQMT_3DMesh_Vertex_NTB> FMeshVertices, FMeshScrolledVertices;
  std::vector<TQMT_SurfaceFont_ColourRun> FMeshRuns, FMeshScrolledRuns;
  float FMeshTop = 0, FMeshBottom = 0;
  std::vector<float> FMeshShifts;  // the scroll shifts the drawn vertices hold
  bool FMeshScrolled = false;
  std::vector<TQMT_Renderer_VertexBuffer> FMeshVertexBuffers;
  std::vector<uint64_t> FMeshVertexBufferGeneration;
};

// The factory link: the renderer's InfoFont becomes a text renderer on "Arial" 9 pt.
void InstallSurfaceFontHooks();
void RemoveSurfaceFontHooks();
