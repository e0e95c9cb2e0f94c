/*
 * Turns four-float shader variable values into text and back, and clears the records that describe
 * such variables. Reading works on the caller's own string: separators become blanks, the leading
 * numbers are cut off and converted, and the rest stays in the string. Number errors are appended
 * to a text the caller passes in, so several calls can collect theirs in one place.
 */
#include "render/foundation/QMT_Renderer_Types_Value4.h"

#include "core/Globale_Definitionen_Text.h"

#include <QStringList>

#include <exception>

void TQMT_ShaderVarDescr::Reset() {
  Name.clear();
  Description.clear();
  VarType = svtVector;
  VarID = 0;
  BaseValueSet = false;
  BaseValue = TQMT_Value4();
}

void TQMT_ShaderVarDescriptions::Reset() {
  ShaderFile.clear();
  ShaderFileName.clear();
  ShaderTechnique.clear();
  for (int id = 0; id < kShaderVarCount; ++id) SVDescr(TQMT_ShaderVarID(id)).Reset();
}

void TQMT_ShaderVarDescriptionsOfTechnique::Reset() {
  ShaderFile.clear();
  ShaderFileName.clear();
  ShaderTechnique.clear();
  ItemsErrors.clear();
  Items.clear();
}

QString TQMT_ShaderVarDescriptionsOfTechnique::GetItemsErrors() const {
  if (ItemsErrors.isEmpty()) return QString();
  return QStringLiteral("\r\nShader variables parsing errors:\r\n") + ItemsErrors + QStringLiteral("\r\n");
}

QString ShaderVarParsingErrorsText(const TQMT_ShaderVarDescriptionsOfTechnique& Descriptions) {
  return Descriptions.GetItemsErrors();
}

QString ShaderVariableName(TQMT_ShaderVarID ID) {
  return QStringLiteral("SV[") + QString::number(ID) + QLatin1Char(']');
}

// Drops everything up to the first '[' and from the following ']' on, so "SV[12]" and plain "12"
// both give 12. ID is written on failure too.
bool ParseBracketIndex(const QString& Text, TQMT_ShaderVarID& ID) {
  QString s = Text;
  const qsizetype open = s.indexOf(QLatin1Char('['));
  if (open >= 0) s.remove(0, open + 1);
  const qsizetype close = s.indexOf(QLatin1Char(']'));
  if (close >= 0) s.truncate(close);
  bool ok = false;
  const int n = s.trimmed().toInt(&ok);
  // The range is tested on the int, before narrowing: 300 cast straight to the 8-bit ID would wrap
  // to 44 and look valid.
  if (ok && n >= 0 && n < kShaderVarCount) {
    ID = TQMT_ShaderVarID(n);
    return true;
  }
  ID = kNoShaderVar;
  return false;
}

// SkipZeros affects only the named form; the unnamed one lists all four numbers. With Named,
// SkipZeros, AppendMode and svctAdd but no StripZeros, the vector (0, 0.5, 0, 0) becomes
// "Y:0.5000000 (+)".
QString Value4ToString(const TQMT_Value4& Value, bool SkipZeros, bool StripZeros, bool Named,
                       TQMT_ShaderVarType Kind, bool AppendMode, TQMT_ShaderVarCalcType Mode) {
  auto number = [StripZeros](float v) {
    return StripZeros ? FloatToStrFixed(v, true, 7, true) : QString::number(double(v), 'f', 7);
  };
  static const char* const kVector[] = {"X:", "Y:", "Z:", "W:"};
  static const char* const kColor[] = {"R:", "G:", "B:", "A:"};
  const char* const* labels = Kind == svtColor ? kColor : kVector;
  QString s;
  if (!Named) {
    QStringList parts;
    for (float v : Value.f) parts << number(v);
    s = parts.join(QStringLiteral(", "));
  } else if (SkipZeros) {
    QStringList parts;
    for (int i = 0; i < 4; ++i)
      if (Value.f[i] != 0.0f) parts << QString::fromLatin1(labels[i]) + number(Value.f[i]);
    s = parts.join(QLatin1Char(' '));
  } else {
    for (int i = 0; i < 4; ++i)
      s += (i ? QStringLiteral(" ") : QString()) + QString::fromLatin1(labels[i]) + number(Value.f[i]);
  }
  // When SkipZeros has dropped all four components the text stays empty, without a lone mode sign.
  if (AppendMode && (!s.isEmpty() || !SkipZeros))
    s += Mode == svctAdd ? QStringLiteral(" (+)") : QStringLiteral(" (*)");
  return s;
}

// Compares as floats, not bytes: 0 equals -0, and a value holding a NaN is not even equal to
// itself.
bool Value4_Equal(const TQMT_Value4& A, const TQMT_Value4& B) {
  for (int i = 0; i < 4; ++i)
    if (!(A.f[i] == B.f[i])) return false;
  return true;
}

void StripCommentAndBlanks(QString& Text, bool RemoveComment) {
  // The comment goes first, so that blanks left in front of it are trimmed below: "1,2; // x" ends
  // as "1 2".
  if (RemoveComment) {
    const qsizetype p = Text.indexOf(QStringLiteral("//"));
    if (p >= 0) Text.truncate(p);
  }
  for (QChar& c : Text)
    if (c == QLatin1Char('\t') || c == QLatin1Char(',') || c == QLatin1Char(';')) c = QLatin1Char(' ');
  // Only blanks count here, as the stored texts use them.
  qsizetype begin = 0, end = Text.size();
  while (begin < end && Text[begin] == QLatin1Char(' ')) ++begin;
  while (end > begin && Text[end - 1] == QLatin1Char(' ')) --end;
  Text = Text.mid(begin, end - begin);
}

// Components without a number of their own keep their old value. "1.5, 2 X" sets f[0] to 1.5 and
// f[1] to 2, leaves f[2] and f[3] alone and shortens Text to "X".
bool StringToFoatTQMT_Value4(QString& Text, TQMT_Value4& Dest, QString& ErrorText, const QString& Context) {
  if (Text.isEmpty()) return false;
  StripCommentAndBlanks(Text, false);
  qsizetype n = 0;
  while (n < Text.size()) {
    const QChar c = Text[n];
    if (c == QLatin1Char(' ') || c == QLatin1Char('+') || c == QLatin1Char('-') || c == QLatin1Char('.') ||
        (c >= QLatin1Char('0') && c <= QLatin1Char('9')))
      ++n;
    else
      break;
  }
  if (n < 2) return false;
  const QString run = Text.left(n);
  // The whole run leaves Text before conversion, so it is gone even if a number fails; a fifth
  // number is removed with it and ignored.
  Text.remove(0, n);
  const QStringList tokens = run.split(QLatin1Char(' '), Qt::SkipEmptyParts);
  bool result = false;
  for (int i = 0; i < tokens.size() && i < 4; ++i) {
    QString token = tokens[i];
    try {
      StripCommentAndBlanks(token, false);
      bool ok = false;
      const float v = token.toFloat(&ok);  // QString::toFloat always reads '.'
      // Signs do not split tokens, so "1-2" arrives here as one token and fails. Components stored
      // before the failing one stay in Dest.
      if (!ok) {
        ErrorText += QStringLiteral("Error: Value[") + QString::number(i) +
                     QStringLiteral("] is not a number: ") + QStringLiteral(" Value[") + token +
                     QLatin1Char(']') + Context + QStringLiteral("\r\n");
        return false;
      }
      Dest.f[i] = v;
      result = true;
    } catch (const std::exception& e) {
      ErrorText += QStringLiteral("StringToFoatTQMT_Value4().Exception: ") + QString::fromUtf8(e.what()) +
                   QStringLiteral(" Value[") + token + QLatin1Char(']') + Context + QStringLiteral("\r\n");
      return false;
    }
  }
  return result;
}
