#pragma once
// Four-float values and the descriptions of the numbered shader variables (IDs 0 to 49) that
// commands set or fade, with the text routines that read and write four floats.

#include "render/foundation/QMT_Renderer_Types_Math.h"

#include <QString>

#include <cstdint>
#include <vector>

// 16 bytes seen as four floats, integers or 32-bit booleans.
union TQMT_Value4 {
  struct {
    float x, y, z, w;
  };
  struct {
    float r, g, b, a;
  };
  struct {
    float Float0, Float1, Float2, Float3;
  };
  struct {
    int32_t Int0, Int1, Int2, Int3;
  };
  struct {
    uint32_t UInt0, UInt1, UInt2, UInt3;
  };
  struct {
    int32_t Bool0, Bool1, Bool2, Bool3;
  };
  float Value;
  TD3DXVector2 Vector2;
  TD3DXVector3 Vector3;
  TD3DXVector4 Vector4;
  TD3DColorValue Color;
  float f[4];
  TQMT_Value4() : f{0, 0, 0, 0} {}
  TQMT_Value4(float X, float Y, float Z, float W) : f{X, Y, Z, W} {}
};
static_assert(sizeof(TQMT_Value4) == 16);

using TQMT_ShaderVarID = int8_t;  // -1 (no variable) to 49
constexpr TQMT_ShaderVarID kNoShaderVar = -1;
constexpr int kShaderVarCount = 50;

enum TQMT_ShaderVarType : int32_t { svtVector = 0, svtColor = 1 };
enum TQMT_ShaderVarCalcType : int32_t { svctAdd = 0, svctMultiplicate = 1 };

struct TQMT_ShaderVarDescr {
  QString NameWithDefine;
  QString Name;
  QString Description;
  TQMT_ShaderVarType VarType = svtVector;
  TQMT_ShaderVarID VarID = 0;
  TQMT_Value4 BaseValue;
  bool BaseValueSet = false;
  // Clears all but NameWithDefine.
  void Reset();
};

struct TQMT_ShaderVarDescriptions {
  QString ShaderFile;
  QString ShaderFileName;
  QString ShaderTechnique;
  TQMT_ShaderVarDescr SVDescr_[kShaderVarCount + 1];  // index = ID + 1
  TQMT_ShaderVarDescr& SVDescr(TQMT_ShaderVarID ID) { return SVDescr_[ID + 1]; }
  const TQMT_ShaderVarDescr& SVDescr(TQMT_ShaderVarID ID) const { return SVDescr_[ID + 1]; }
  // Clears the texts and the entries 0 to 49; entry -1 stays.
  void Reset();
};

struct TQMT_ShaderVarDescriptionsOfTechnique {
  QString ShaderFile;
  QString ShaderFileName;
  QString ShaderTechnique;
  QString ItemsErrors;
  std::vector<TQMT_ShaderVarDescr> Items;
  void Reset();
  QString GetItemsErrors() const;
};

struct TQMT_ShaderTrackToShaderVar_Assigner {
  TQMT_ShaderVarID DestVarID = 0;
  TQMT_ShaderVarCalcType DestVarCalcType = svctAdd;
};
struct TQMT_ShaderSetParametersStatus {
  TQMT_ShaderTrackToShaderVar_Assigner ShaderTrackAssignedToShaderVar[20];
};
struct TQMT_ShaderFadeParametersStatus {
  TQMT_Value4 ShaderVariable[kShaderVarCount];
};

// Empty without parsing errors, else a line break, "Shader variables parsing errors:", a line
// break, the errors and a line break.
QString ShaderVarParsingErrorsText(const TQMT_ShaderVarDescriptionsOfTechnique& Descriptions);

// "SV[" + ID + "]".
QString ShaderVariableName(TQMT_ShaderVarID ID);
// Reads back what ShaderVariableName writes (a plain number too); false and -1 otherwise.
bool ParseBracketIndex(const QString& Text, TQMT_ShaderVarID& ID);
QString Value4ToString(const TQMT_Value4& Value, bool SkipZeros, bool StripZeros, bool Named,
                       TQMT_ShaderVarType Kind, bool AppendMode, TQMT_ShaderVarCalcType Mode);
bool Value4_Equal(const TQMT_Value4& A, const TQMT_Value4& B);
void StripCommentAndBlanks(QString& Text, bool RemoveComment);
// Up to four floats from the front of Text (what follows stays); errors appended to ErrorText.
bool StringToFoatTQMT_Value4(QString& Text, TQMT_Value4& Dest, QString& ErrorText, const QString& Context);
