/*
 * Turns the text of effect files into records: techniques, passes, slot assignments, shader
 * functions, variables, presets and defines. The text is split into lines first, and the parsers
 * then walk those lines from the top, calling ShaderCodeLine to drop comments while a local flag
 * carries the block comment state from line to line. ParseTechniqueSettings feeds the lines of one
 * technique to TSettingsParser, which fills a single settings record and assigns the open slots
 * once the passes are known. Variables and presets resolve names such as SV[NAME] through a define
 * list, so ReadShaderDefines has to fill that list beforehand. Line numbers stored in the records
 * count from zero.
 */
#include "render/shaders/QMT_D3D12_Shader_Parser.h"

#include "core/SearchPath_Manager.h"
#include "render/foundation/QMT_Renderer_Types_Formats.h"
#include "render/foundation/QMT_Renderer_Types_Log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QThread>

#include <algorithm>
#include <cstring>
#include <exception>
#include <set>

namespace {

const QString kCRLF = QStringLiteral("\r\n");

void Normalise(QString& Line) { StripCommentAndBlanks(Line, false); }

QString Normalised(QString Text) {
  Normalise(Text);
  return Text;
}

// The technique line: "technique " and exactly the name (a longer name that merely contains it
// is another technique).
bool IsTechniqueLineOf(const QString& Line, const QString& Name) {
  return Line.startsWith(QLatin1String("technique ")) && !Name.isEmpty() &&
         Line.mid(10).trimmed() == Name.trimmed();
}

// A keyword matches at its first occurrence when that is at the start or after a blank or tab.
qsizetype KeywordAt(const QString& Line, const QString& Keyword) {
  // Only the first occurrence is tested. If that one sits inside a longer word the result is -1,
  // even when the keyword stands alone further along the line.
  const qsizetype p = Line.indexOf(Keyword);
  if (p < 0) return -1;
  if (p == 0 || Line[p - 1] == QLatin1Char(' ') || Line[p - 1] == QLatin1Char('\t')) return p;
  return -1;
}

// The text after the keyword is cut at two backslashes in a row, then trimmed at both ends of
// blanks, tabs, brackets and semicolons. From "ORV_SRT_Size: [3, 512, 256];" it makes "3, 512,
// 256". A bracket between other characters stays in the value.
QString KeywordValue(const QString& Line, qsizetype At, const QString& Keyword) {
  QString v = Line.mid(At + Keyword.size());
  const qsizetype cut = v.indexOf(QStringLiteral("\\\\"));
  if (cut >= 0) v.truncate(cut);
  qsizetype b = 0, e = v.size();
  auto lead = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('['); };
  auto trail = [](QChar c) {
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char(';') || c == QLatin1Char(']');
  };
  while (b < e && lead(v[b])) ++b;
  while (e > b && trail(v[e - 1])) --e;
  return v.mid(b, e - b);
}

// The equals sign counts as a separator only where the caller asks for it. ReadSlot does so behind
// the slot number, which lets "3 = NAME" and "3, NAME" read alike.
bool IsSep(QChar c, bool WithEquals) {
  return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char(',') || c == QLatin1Char(':') ||
         (WithEquals && c == QLatin1Char('='));
}

// A slot 0..33 from the front of V (V keeps the rest); -1 when there is none.
int32_t ReadSlot(QString& V) {
  // V is an in/out cursor: the slot and the separators around it are removed, so the next reader
  // starts at the following value. "3, 512, 256" returns 3 and leaves "512, 256". When no digit is
  // found V keeps its text, but a number above 33 is consumed although the result is -1.
  qsizetype i = 0;
  while (i < V.size() && IsSep(V[i], false)) ++i;
  const qsizetype start = i;
  while (i < V.size() && V[i].isDigit() && i - start < 9) ++i;
  if (i == start) return -1;
  const int32_t slot = V.mid(start, i - start).toInt();
  while (i < V.size() && IsSep(V[i], true)) ++i;
  V.remove(0, i);
  return slot <= 33 ? slot : -1;
}

// Digits and '.' after separators; the text of the number (empty: none).
QString ReadNumberText(QString& V) {
  // Also a cursor on V. The separators and the number are removed even if the text later fails to
  // convert, so two calls on "512, 256" give "512" and then "256".
  qsizetype i = 0;
  while (i < V.size() && IsSep(V[i], false)) ++i;
  const qsizetype start = i;
  while (i < V.size() && (V[i].isDigit() || V[i] == QLatin1Char('.'))) ++i;
  const QString n = V.mid(start, i - start);
  V.remove(0, i);
  return n;
}
float ReadFloat(QString& V) {
  bool ok = false;
  const float f = ReadNumberText(V).toFloat(&ok);
  return ok ? f : 0.0f;
}
// Text with a fraction, such as "1.5", is not a whole number for toInt and gives 0, as does a
// missing number. The text is consumed in both cases.
int32_t ReadWhole(QString& V) {
  bool ok = false;
  const int32_t n = ReadNumberText(V).toInt(&ok);
  return ok ? n : 0;
}
// Converts the whole text without consuming it, so anything besides the number makes it fall back
// to Default.
int32_t WholeOr(const QString& V, int32_t Default) {
  bool ok = false;
  const int32_t n = V.toInt(&ok);
  return ok ? n : Default;
}

DXGI_FORMAT_T DXGIByName(QString Name) {
  // The prefix is 12 characters long, and removing it lets the full and the short form of a name
  // reach the same lookup. An empty rest gives 0, which the default format branch in TechniqueLine
  // treats as not found.
  if (Name.startsWith(QLatin1String("DXGI_FORMAT_"), Qt::CaseInsensitive)) Name.remove(0, 12);
  return Name.isEmpty() ? 0 : DXGI_FormatFromName(Name);
}

// The effect settings parser's state.
class TSettingsParser {
 public:
  // The settings are held by reference and filled in place, so the parser must not outlive the
  // record given to it. The file and technique names serve the log prefix.
  TSettingsParser(TQMT_D3D12_Shader_Technique_Settings& S, const QString& File, const QString& Tech)
      : S(S), FFile(File), FTech(Tech) {}

  // Besides adding the text, this raises the count from which ParseTechniqueSettings forms its
  // status line. Plain information goes through Append and leaves the count alone.
  void Error(const QString& Text) {
    ++S.Parser_NumErrors;
    Append(Text);
  }
  void Append(const QString& Text) {
    S.Parser_ErrorString = S.Parser_ErrorString.isEmpty() ? Text : S.Parser_ErrorString + kCRLF + Text;
    Log(Text);
  }
  // Puts the text in front of what has been collected. ParseTechniqueSettings needs this for the
  // status line, whose error count is known only at the end but which has to be read first.
  void Prepend(const QString& Text) {
    S.Parser_ErrorString = S.Parser_ErrorString.isEmpty() ? Text : Text + kCRLF + S.Parser_ErrorString;
    Log(Text);
  }
  void Log(const QString& Text) {
    RendererLog(QStringLiteral("Parse_ShaderFile[") + FFile + QStringLiteral(", ") + FTech + QStringLiteral("] ") +
                Text);
  }

  void TechniqueLine(const QString& L) {
    qsizetype at;
    QString v;
    // On a match the lambda also stores the position and the value in the outer variables, so a
    // branch of the chain below reads the v of its own keyword. The first keyword that matches
    // takes the line, and a second setting on the same line is not applied.
    auto kw = [&](const char* K) {
      const QString k = QLatin1String(K);
      at = KeywordAt(L, k);
      if (at < 0) return false;
      v = KeywordValue(L, at, k);
      return true;
    };
    if (kw("ORV_SRT_Format_Default:")) {
      if (v.isEmpty()) return;
      // The name is tried as a DXGI format first and as a D3D9 format second, with 28 as the last
      // resort. The format of a single slot further down has neither the D3D9 attempt nor this
      // fallback.
      DXGI_FORMAT_T f = DXGIByName(v);
      if (!f) f = D3D9FormatToDXGI(D3DFormatFromName(v));
      S.SRTs_Format = f ? f : 28;
    } else if (kw("ORV_SRT_Scale_Default:")) {
      if (v.isEmpty()) return;
      S.SRTs_Scale = ReadFloat(v);
    } else if (kw("ORV_SRT_Size_Default:")) {
      if (v.isEmpty()) return;
      S.SRTs_Size[0] = ReadWhole(v);
      S.SRTs_Size[1] = ReadWhole(v);
    } else if (kw("ORV_SRT_Format:")) {
      const int32_t slot = v.isEmpty() ? -1 : ReadSlot(v);
      // Without a usable slot the line is dropped silently: no error is counted and no slot is
      // marked as set. The check also keeps a -1 from being used as an index into SRT_SlotsConfig.
      if (slot < 0) return;
      S.SRT_SlotsConfig[slot].IsSet = true;
      S.SRT_SlotsConfig[slot].Format = DXGIByName(v.trimmed());
    } else if (kw("ORV_SRT_Scale:")) {
      const int32_t slot = v.isEmpty() ? -1 : ReadSlot(v);
      if (slot < 0) return;
      S.SRT_SlotsConfig[slot].IsSet = true;
      S.SRT_SlotsConfig[slot].Scale = ReadFloat(v);
    } else if (kw("ORV_SRT_Size:")) {
      // The calls must run in this order because each one consumes its part of v. For "3, 512,
      // 256", ReadSlot returns 3, the first ReadWhole sets Width to 512 and the second sets Height
      // to 256.
      const int32_t slot = v.isEmpty() ? -1 : ReadSlot(v);
      if (slot < 0) return;
      S.SRT_SlotsConfig[slot].IsSet = true;
      S.SRT_SlotsConfig[slot].Width = ReadWhole(v);
      S.SRT_SlotsConfig[slot].Height = ReadWhole(v);
    } else if (kw("ORV_ShaderNeedsDepthTexture:")) {
      // These are independent tests and not a chain, so one line can request several depth
      // textures. The flags are only ever raised here.
      if (v.contains(QLatin1String("Actual"))) S.ShaderNeedsDepthTexture_Actual = true;
      if (v.contains(QLatin1String("Image"))) S.ShaderNeedsDepthTexture_RT[0] = true;
      if (v.contains(QLatin1String("Mask1"))) S.ShaderNeedsDepthTexture_RT[1] = true;
      if (v.contains(QLatin1String("Mask2"))) S.ShaderNeedsDepthTexture_RT[2] = true;
    } else if (kw("ORV_ShaderAntiAliasing:")) {
      if (v.contains(QLatin1String("OFF")))
        S.AntiAliasingMode = amt_None;
      else if (v.contains(QLatin1String("MSAA")))
        S.AntiAliasingMode = amt_MSAA;
      else if (v.contains(QLatin1String("DLSS")))
        S.AntiAliasingMode = amt_DLSS;
    } else if (kw("ORV_ShaderCullMode:")) {
      CullFrom(v, S.CullMode);
    }
  }

  // Shared by the technique and the pass setting. The numbers 1, 2 and 3 match the none, front and
  // back values of D3D12_CULL_MODE. A text with none of the three words leaves C as it was,
  // including IsSet, so an unset mode can still be told from an explicit None.
  static void CullFrom(const QString& V, TQMT_D3D12_Shader_CullMode& C) {
    int32_t m = 0;
    if (V.contains(QLatin1String("Front")))
      m = 2;
    else if (V.contains(QLatin1String("Back")))
      m = 3;
    else if (V.contains(QLatin1String("None")))
      m = 1;
    if (!m) return;
    C.Mode = m;
    C.IsSet = true;
  }

  // Named targets become negative numbers by their place in the table: SRT_SlotIndex_FinalRT gives
  // -1 and SRT_SlotIndex_Mask2RT gives -5. Plain slots stay 0 and above, so both kinds share one
  // integer. The order of the table therefore carries meaning. NotANumber lets the caller choose
  // what unreadable text becomes: -6 fails the range check for additional UAVs, while -1 falls in
  // the accepted range for render targets.
  static int32_t SlotValue(const QString& V, int32_t NotANumber) {
    static const char* const named[] = {"SRT_SlotIndex_FinalRT", "SRT_SlotIndex_MotionVectors", "SRT_SlotIndex_ImageRT",
                                        "SRT_SlotIndex_Mask1RT", "SRT_SlotIndex_Mask2RT"};
    for (int i = 0; i < 5; ++i)
      if (V.contains(QLatin1String(named[i]))) return -1 - i;
    return WholeOr(V, NotANumber);
  }

  // N is the zero-based line index. Blank only decides whether a blank follows the "(=" in the
  // message.
  QString At(int32_t N, const QString& L, bool Blank) const {
    return QStringLiteral("@Line[") + QString::number(N) + (Blank ? QStringLiteral("] (= ") : QStringLiteral("] (=")) +
           L + QStringLiteral(") ERROR: ");
  }

  // The slot check: refused when the pass already writes the slot; else recorded.
  bool SlotCheck(TQMT_D3D12_Shader_Technique_Pass_Settings& P, int32_t V, int32_t N, const QString& L) {
    // RT and UAV entries are searched separately so that the message can name the entry which
    // holds the slot. The caller stores the slot in RT or UAV only after this returns true, which
    // keeps those arrays in step with the list written by Record.
    for (int32_t k = 0; k < std::min(P.NumRTs, 8); ++k)
      if (P.RT[k] == V) {
        Error(At(N, L, true) + QStringLiteral("SlotNr(%1) already in use as RT[%2]").arg(V).arg(k));
        return false;
      }
    for (int32_t k = 0; k < std::min(P.NumUAVs, 34); ++k)
      if (P.UAV[k] == V) {
        Error(At(N, L, true) + QStringLiteral("SlotNr(%1) already in use as UAV[%2]").arg(V).arg(k));
        return false;
      }
    return Record(P, V, N, L);
  }
  // The common path for explicit and automatic slots. It appends the slot to the pass's write
  // list, on which the later SRV transitions are based, and counts plain slots per technique.
  // Named targets are negative: they enter the list but are not counted, since they have no place
  // in SRT_SlotsUsed. A full list is an error and changes nothing.
  bool Record(TQMT_D3D12_Shader_Technique_Pass_Settings& P, int32_t V, int32_t N, const QString& L) {
    if (P.NumRTsUAVs >= kSRT_Slots) {
      Error(At(N, L, true) + QStringLiteral("more than %1 RT/UAV assignments in one pass (SlotNr %2 refused)")
                                 .arg(kSRT_Slots)
                                 .arg(V));
      return false;
    }
    if (V >= 0 && V < kSRT_Slots) ++S.SRT_SlotsUsed[V];
    P.RTsUAVs[P.NumRTsUAVs++] = V;
    return true;
  }

  void PassLine(TQMT_D3D12_Shader_Technique_Pass_Settings& P, const QString& L, int32_t N) {
    qsizetype at;
    QString v;
    auto kw = [&](const char* K) {
      const QString k = QLatin1String(K);
      at = KeywordAt(L, k);
      if (at < 0) return false;
      v = KeywordValue(L, at, k);
      return true;
    };
    // The flags take effect line by line, so where two lines of a pass set the same flag, the
    // later one wins. A ORV_Pass_2D below a motion vector line, for example, turns Render3D off
    // again.
    if (kw("ORV_Pass_2D")) {
      P.Render3D = false;
    } else if (kw("ORV_Pass_3D")) {
      P.Render3D = true;
    } else if (kw("ORV_Pass_RenderToFinalTarget")) {
      P.RenderToFinalTarget = true;
    } else if (kw("ORV_Pass_Shadowmap")) {
      P.IsShadowMapPass = true;
    } else if (kw("ORV_Pass_MotionVectors")) {
      P.IsMotionVectorsPass = P.Render3D = true;
      S.ShaderHasMotionVectorPass = true;
      // The flag starts as true in ParseTechniqueSettings, and a single motion vector, vertex
      // shader or pixel shader line in some pass is enough to clear it for the whole technique.
      S.ShaderIsDXR_Exclusive = false;
    } else if (kw("ORV_Pass_Multisampling_OFF")) {
      P.MultisamplingOFF = true;
    } else if (kw("ORV_Pass_DepthBuffer_OFF")) {
      P.DepthBufferOFF = true;
    } else if (kw("ORV_Pass_DepthBufferClearingOFF")) {
      P.DepthBufferClearingOFF = true;
    } else if (kw("ORV_Pass_DepthBufferClearingON")) {
      P.DepthBufferClearingON = true;
    } else if (kw("VertexShader = compile ") || kw("PixelShader = compile ")) {
      P.IsRasterizerPass = true;
      S.ShaderIsDXR_Exclusive = false;
    } else if (kw("RayGenShader = compile ")) {
      P.IsRaytracingPass = P.Render3D = true;
    } else if (kw("ORV_Pass_DXR_MaxPayLoadSizeInBytes:")) {
      // An empty value keeps what the record already holds, while text that is not a number sets
      // the fallback given here. The two lines below follow the same rule with 8 and 10.
      if (!v.isEmpty()) P.DXR_MaxPayLoadSizeInBytes = uint32_t(WholeOr(v, 32));
    } else if (kw("ORV_Pass_DXR_MaxAttributeSizeInBytes:")) {
      if (!v.isEmpty()) P.DXR_MaxAttributeSizeInBytes = uint32_t(WholeOr(v, 8));
    } else if (kw("ORV_Pass_DXR_MaxRecursionDepth:")) {
      if (!v.isEmpty()) P.DXR_MaxRecursionDepth = uint32_t(WholeOr(v, 10));
    } else if (kw("ORV_Pass_SetAdditionalUAV:")) {
      if (v.isEmpty()) return;
      const int32_t s = SlotValue(v, -6);
      if (s < -5 || s > 33)
        Error(At(N, L, false) + QStringLiteral("UAV-SlotNr out of range (%1)").arg(s));
      else if (P.NumUAVs >= 33)
        Error(At(N, L, true) + QStringLiteral("NumUAVs >= 34"));
      else if (SlotCheck(P, s, N, L))
        P.UAV[++P.NumUAVs] = s;
    } else if (kw("ORV_Pass_SetUAV:")) {
      if (v.isEmpty()) return;
      const int32_t s = SlotValue(v, -1);
      if (s < 0 || s > 33)
        Error(At(N, L, false) + QStringLiteral("UAV-SlotNr >= 34"));
      else if (P.NumUAVs >= 34)
        Error(At(N, L, true) + QStringLiteral("NumUAVs >= 34"));
      else if (SlotCheck(P, s, N, L))
        P.UAV[P.NumUAVs++] = s;
    } else if (kw("ORV_Pass_SetAdditionalRT:")) {
      if (v.isEmpty()) return;
      const int32_t s = SlotValue(v, -1);
      if (s < -5 || s > 33)
        Error(At(N, L, false) + QStringLiteral("RT-SlotNr out of range (%1)").arg(s));
      else if (P.NumRTs >= 7)
        Error(At(N, L, true) + QStringLiteral("NumRTs >= 8"));
      else if (SlotCheck(P, s, N, L))
        P.RT[++P.NumRTs] = s;
    } else if (kw("ORV_Pass_SetRT:")) {
      if (v.isEmpty()) return;
      const int32_t s = SlotValue(v, -1);
      // The main target can be set once per pass. A second line is refused and the first slot
      // stays, which relies on the pass constructor having filled RT with SRT_SlotIndex_None.
      if (P.RT[0] != SRT_SlotIndex_None)
        Error(At(N, L, false) + QStringLiteral("Main-RT already set (to  %1)").arg(P.RT[0]));
      else if (s < -5 || s > 33)
        Error(At(N, L, false) + QStringLiteral("Main-RT-SlotNr out of range (%1)").arg(s));
      else if (SlotCheck(P, s, N, L))
        P.RT[0] = s;
    } else if (kw("ORV_Pass_KeepDepthBufferAtSlot:")) {
      if (!v.isEmpty()) P.KeepDepthBufferTexAtSlot = WholeOr(v, -1);
    } else if (kw("ORV_Pass_CullMode:")) {
      CullFrom(v, P.CullMode);
    }
  }

  // Gives a pass without a main target one of the slots 34 and 35 in turn. Three such passes in a
  // row get 34, 35 and 34, so a pass can read what its predecessor wrote while it writes
  // elsewhere. With Flag off the sequence starts at 34 again. If Record refuses the slot, the
  // entry and the sequence state stay unchanged.
  void Automatic(TQMT_D3D12_Shader_Technique_Pass_Settings& P, int32_t& Entry, bool& Flag, int32_t& Previous) {
    const int32_t slot = !Flag ? 34 : (Previous == 34 ? 35 : 34);
    if (!Record(P, slot, -1, QStringLiteral("automatic slot"))) return;
    Entry = slot;
    Flag = true;
    Previous = slot;
  }

  // Runs once, after the last pass line has been read, because the choice for a pass depends on
  // whether it is the last one and on what its neighbours write. The steps build on each other:
  // open targets are filled first, then slots are counted, SRV transitions derived, duplicates
  // checked and the summary written. A second call would raise the counts again.
  void AssignSlots() {
    const int32_t n = int32_t(S.ShaderPassSettings.size());
    bool flag = false;
    int32_t previous = -1;
    for (int32_t i = 0; i < n; ++i) {
      TQMT_D3D12_Shader_Technique_Pass_Settings& p = S.ShaderPassSettings[size_t(i)];
      const bool last = i == n - 1;
      if (p.IsRaytracingPass) {
        // Ray tracing shaders write through UAVs, so render target entries of such a pass are
        // dropped and entry 0 of UAV plays the part of the main target.
        std::fill(std::begin(p.RT), std::end(p.RT), SRT_SlotIndex_None);
        p.NumRTs = 0;
        if (p.UAV[0] == SRT_SlotIndex_None) {
          ++p.NumUAVs;
          // Only a pass that has a successor gets an automatic slot. A last ray tracing pass
          // without a main UAV keeps SRT_SlotIndex_None in entry 0, although the entry is counted
          // in NumUAVs.
          if (!last)
            Automatic(p, p.UAV[0], flag, previous);
          else
            flag = false;
        } else {
          flag = false;
        }
      } else {
        // From here on NumRTs includes the main target. With RT[0] set to 2 and one additional
        // target 5, the count goes from 1 to 2 and covers both entries.
        ++p.NumRTs;
        if (p.RT[0] == SRT_SlotIndex_None) {
          if (last) {
            // The last pass without a target of its own draws to the final target. Ending the
            // automatic sequence here, as an explicit slot does, makes a later automatic choice
            // begin at 34.
            p.RT[0] = SRT_SlotIndex_FinalRT;
            flag = false;
          } else {
            Automatic(p, p.RT[0], flag, previous);
          }
        } else {
          flag = false;
        }
      }
    }
    // Counts distinct slots and not writes, so a slot used by three passes adds one. It has to
    // follow the loop above, since the automatic slots are recorded there.
    S.NumRTsUAVs = 0;
    for (int32_t k = 0; k < kSRT_Slots; ++k)
      if (S.SRT_SlotsUsed[k] > 0) ++S.NumRTsUAVs;
    for (int32_t i = 0; i < n; ++i) {
      TQMT_D3D12_Shader_Technique_Pass_Settings& p = S.ShaderPassSettings[size_t(i)];
      for (int32_t k = 0; k < p.NumRTsUAVs; ++k) {
        const int32_t slot = p.RTsUAVs[k];
        if (slot < 0) continue;
        // A slot is turned into a shader input after a pass unless the very next pass writes it
        // too. With passes writing 3, then 3 and 4, then 5, nothing is listed after the first, 3
        // and 4 after the second, and 5 after the third. The last pass has no successor, so its
        // plain slots are all listed.
        bool nextWrites = false;
        if (i + 1 < n) {
          const auto& q = S.ShaderPassSettings[size_t(i + 1)];
          nextWrites = std::find(q.RTsUAVs, q.RTsUAVs + q.NumRTsUAVs, slot) != q.RTsUAVs + q.NumRTsUAVs;
        }
        if (!nextWrites && p.NumRTsUAVsToSetToSRVAfterThisPass < kSRT_Slots)
          p.RTsUAVsToSetToSRVAfterThisPass[p.NumRTsUAVsToSetToSRVAfterThisPass++] = slot;
      }
    }
    std::set<int32_t> written;
    for (int32_t i = 0; i < n; ++i) {
      const auto& p = S.ShaderPassSettings[size_t(i)];
      // A fresh set per pass: the same slot may be written by several passes, but twice within one
      // pass is an error. The outer set gathers slots over the passes and, being ordered, lists
      // them in ascending order. Negative entries, the named targets, are left out of both.
      std::set<int32_t> seen;
      auto visit = [&](int32_t slot) {
        if (slot < 0) return;
        if (slot < kSRT_Slots) written.insert(slot);
        if (!seen.insert(slot).second)
          Error(QStringLiteral("ERROR in pass[%1]: Duplicate RT-/UAV-index[%2]").arg(i).arg(slot));
      };
      for (int32_t k = 0; k < std::min(p.NumRTs, 8); ++k) visit(p.RT[k]);
      for (int32_t k = 0; k < std::min(p.NumUAVs, 34); ++k) visit(p.UAV[k]);
    }
    if (!written.empty()) {
      QStringList used;
      for (int32_t s : written) used << QString::number(s);
      Append(QStringLiteral("Used Shader-RT/UAV Slots: ") + QString::number(written.size()) + QStringLiteral(" [") +
             used.join(QLatin1Char(' ')) + QLatin1Char(']'));
    }
    QString t = QStringLiteral("Passes: ") + QString::number(S.NumPasses) + QStringLiteral(",   Shader RTs/UAVs: ") +
                QString::number(S.NumRTsUAVs);
    for (int32_t i = 0; i < n; ++i) {
      const auto& p = S.ShaderPassSettings[size_t(i)];
      QStringList rts, uavs;
      for (int32_t k = 0; k < std::min(p.NumRTs, 8); ++k) rts << QString::number(p.RT[k]);
      for (int32_t k = 0; k < std::min(p.NumUAVs, 34); ++k) uavs << QString::number(p.UAV[k]);
      t += kCRLF + QStringLiteral(" Pass[") + QString::number(i) + QStringLiteral(", ") +
           (p.Render3D ? QStringLiteral("3D") : QStringLiteral("2D")) + QStringLiteral("]  RTs: ") +
           QString::number(p.NumRTs) + QStringLiteral(" [") + rts.join(QStringLiteral(", ")) + QStringLiteral("] ");
      if (p.NumUAVs > 0)
        t += QStringLiteral(";  UAVs: ") + QString::number(p.NumUAVs) + QStringLiteral(" [") +
             uavs.join(QStringLiteral(", ")) + QStringLiteral("] ");
    }
    Append(t + kCRLF);
  }

  TQMT_D3D12_Shader_Technique_Settings& S;
  QString FFile, FTech;
};

// The range [First, End) of a technique's block: End excludes the range's last line.
int32_t RangeEnd(const QStringList& Lines, int32_t LastLine) {
  // A LastLine of 0 or less means up to the end of the text, and a larger one is clamped to the
  // number of lines. With 100 lines, 40 makes the loops stop after index 39, and 0 or 500 lets
  // them run through index 99.
  const int32_t n = int32_t(Lines.size());
  return LastLine <= 0 ? n : std::min(LastLine, n);
}

// The declaration "#define NAME VALUE" of a shader variable: name and value text, normalised.
bool SplitDefine(const QString& Line, QString& Name, QString& Value) {
  // The name ends at the first blank and the rest is the value: "#define SV[3] 0.5 Gloss" gives
  // "SV[3]" and "0.5 Gloss". A define with a name but no value returns false and leaves both
  // outputs untouched.
  const qsizetype d = Line.indexOf(QLatin1String("#define "));
  if (d < 0) return false;
  const QString rest = Normalised(Line.mid(d + 8));
  const qsizetype blank = rest.indexOf(QLatin1Char(' '));
  if (blank < 1) return false;
  Name = Normalised(rest.left(blank));
  Value = Normalised(rest.mid(blank + 1));
  return true;
}

// Expects a name that has been resolved. In "SV[12]" the bracket closes at 5, so the two
// characters from position 3 are read as 12. Empty brackets, text that is no number and an index
// outside 0 to kShaderVarCount - 1 fail. ID may have been overwritten even then, so use it only
// after true.
bool VariableIndex(const QString& Resolved, int32_t& ID) {
  const qsizetype a = Resolved.indexOf(QLatin1String("SV["));
  const qsizetype b = Resolved.lastIndexOf(QLatin1Char(']'));
  if (a < 0 || b < a + 3) return false;
  bool ok = false;
  ID = Resolved.mid(a + 3, b - a - 3).toInt(&ok);
  return ok && ID >= 0 && ID < kShaderVarCount;
}

// Shows the name as written and adds the resolved form where they differ, as in "SV[GLOSS]
// (SV[3])", so that a clash between two spellings can be understood from the message.
QString NameForError(const QString& Written, const QString& Resolved) {
  return Resolved.compare(Written, Qt::CaseSensitive) == 0 ? Written
                                                           : Written + QStringLiteral(" (") + Resolved + QLatin1Char(')');
}

}  // namespace

// ---------------------------------------------------------------- kinds

QString ShaderFunctionTypeKeyword(TQMT_D3D12_ShaderFunctionType Kind) {
  // The enumerator is the index into this table, so its order has to follow the enum. The pass
  // reader adds " = compile " to these words to find shader functions, and a changed word changes
  // what is recognised in effect files.
  static const char* const names[] = {"",
                                      "VertexShader",
                                      "PixelShader",
                                      "DomainShader",
                                      "HullShader",
                                      "GeometryShader",
                                      "ComputeShader",
                                      "RayGenShader",
                                      "MissShader",
                                      "AnyHitShader",
                                      "ClosestHitShader",
                                      "IntersectionHitShader"};
  return Kind >= sft_NULL && Kind <= sft_DXR_HitIntersectionShader ? QLatin1String(names[Kind]) : QString();
}

// Works on ranges of enumerators. A new kind has to be placed inside the block of its pass type,
// or it is classified wrongly or as spt_NULL.
TQMT_D3D12_ShaderPass_Type ShaderFunctionPassType(TQMT_D3D12_ShaderFunctionType Kind) {
  if (Kind >= sft_VertexShader && Kind <= sft_GeometryShader) return spt_Graphics;
  if (Kind == sft_ComputeShader) return spt_Compute;
  if (Kind >= sft_DXR_RayGenShader && Kind <= sft_DXR_HitIntersectionShader) return spt_DXR;
  return spt_NULL;
}

QString ShaderPassTypeName(TQMT_D3D12_ShaderPass_Type Type) {
  switch (Type) {
    case spt_Graphics:
      return QStringLiteral("spt_Graphics");
    case spt_Compute:
      return QStringLiteral("spt_Compute");
    case spt_DXR:
      return QStringLiteral("spt_DXR");
    default:
      return QStringLiteral("spt_NULL");
  }
}

// ---------------------------------------------------------------- records

TQMT_D3D12_Shader_Technique_Pass_Settings::TQMT_D3D12_Shader_Technique_Pass_Settings() {
  // Slot 0 is a valid slot, so an unused entry cannot be left at zero. The tests for a missing
  // main target compare against this filler.
  std::fill(std::begin(RT), std::end(RT), SRT_SlotIndex_None);
  std::fill(std::begin(UAV), std::end(UAV), SRT_SlotIndex_None);
  std::fill(std::begin(RTsUAVs), std::end(RTsUAVs), SRT_SlotIndex_None);
  std::fill(std::begin(RTsUAVsToSetToSRVAfterThisPass), std::end(RTsUAVsToSetToSRVAfterThisPass),
            SRT_SlotIndex_None);
}

void TQMT_D3D12_Shader_Technique_Settings::Init() {
  NumPasses = 0;
  ShaderPassSettings.clear();
  NumRTsUAVs = 0;
  std::fill(std::begin(SRT_SlotsIndex), std::end(SRT_SlotsIndex), 0);
  std::fill(std::begin(SRT_SlotsUsed), std::end(SRT_SlotsUsed), 0);
  for (auto& c : SRT_SlotsConfig) c = {};
  SRTs_Format = 0;
  SRTs_Scale = 0;
  SRTs_Size[0] = SRTs_Size[1] = 0;
  ShaderHasMotionVectorPass = ShaderIsDXR_Exclusive = ShaderNeedsDepthTexture_Actual = false;
  ShaderNeedsDepthTexture_RT[0] = ShaderNeedsDepthTexture_RT[1] = ShaderNeedsDepthTexture_RT[2] = false;
  CullMode = {false, 1};
  AntiAliasingMode = amt_None;
  Parser_NumErrors = 0;
  Parser_ErrorString.clear();
}

// Built on the first call and shared afterwards. ParseTechniqueSettings copies it and then removes
// the pass, so the single 3D pass is for callers that take the defaults as they are.
const TQMT_D3D12_Shader_Technique_Settings& DefaultTechniqueSettings() {
  static const TQMT_D3D12_Shader_Technique_Settings settings = [] {
    TQMT_D3D12_Shader_Technique_Settings s;
    s.SRTs_Format = 87;
    s.NumPasses = 1;
    TQMT_D3D12_Shader_Technique_Pass_Settings p;
    p.Render3D = true;
    s.ShaderPassSettings.push_back(p);
    return s;
  }();
  return settings;
}

// Searches from the back, so of several defines with the same name the one added last counts. Case
// is ignored. The pointer refers to an element of Items and should be used before the list
// changes.
const TShaderDefineStringListObject* TShaderDefineList::Find(const QString& Name) const {
  for (auto it = Items.rbegin(); it != Items.rend(); ++it)
    if (it->DefineName.compare(Name, Qt::CaseInsensitive) == 0) return &*it;
  return nullptr;
}

// ---------------------------------------------------------------- text

QStringList ShaderTextToLines(const QByteArray& Bytes) {
  QString text;
  const auto* b = reinterpret_cast<const unsigned char*>(Bytes.constData());
  const qsizetype n = Bytes.size();
  // The byte order mark decides the encoding: FF FE is little-endian and FE FF big-endian UTF-16.
  // Everything else is read as UTF-8, with its own three-byte mark removed so that it does not
  // stick to the first line.
  if (n >= 2 && ((b[0] == 0xFF && b[1] == 0xFE) || (b[0] == 0xFE && b[1] == 0xFF))) {
    QStringDecoder d(b[0] == 0xFF ? QStringConverter::Utf16LE : QStringConverter::Utf16BE,
                     QStringConverter::Flag::Default);
    text = d.decode(Bytes.mid(2));
  } else {
    text = QString::fromUtf8(n >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF ? Bytes.mid(3) : Bytes);
  }
  QStringList lines;
  qsizetype start = 0;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    if (c != QLatin1Char('\n') && c != QLatin1Char('\r')) continue;
    lines << text.mid(start, i - start);
    // A CR LF pair counts as one line end. Without this step it would add an empty line and shift
    // the line numbers. Empty lines are kept for the same reason, but a line end at the very end
    // adds none: "a\r\nb\n" gives two lines.
    if (c == QLatin1Char('\r') && i + 1 < text.size() && text[i + 1] == QLatin1Char('\n')) ++i;
    start = i + 1;
  }
  if (start < text.size()) lines << text.mid(start);
  return lines;
}

bool ShaderCodeLine(QString& Line, bool& InBlockComment) {
  for (;;) {
    if (Line.isEmpty()) return false;
    if (InBlockComment) {
      const qsizetype e = Line.indexOf(QLatin1String("*/"));
      if (e < 0) {
        Normalise(Line);
        return false;
      }
      Line.remove(0, e + 2);
      InBlockComment = false;
      continue;
    }
    const qsizetype c = Line.indexOf(QLatin1String("//"));
    const qsizetype b = Line.indexOf(QLatin1String("/*"));
    if (c >= 0 && (b < 0 || c < b)) {
      Line.truncate(c);
      continue;
    }
    if (b >= 0) {
      const qsizetype e = Line.indexOf(QLatin1String("*/"));
      if (e >= b + 2) {
        Line.remove(b, e + 2 - b);
      } else {
        Line.truncate(b);
        InBlockComment = true;
      }
      continue;
    }
    Normalise(Line);
    return !Line.isEmpty();
  }
}

// ---------------------------------------------------------------- techniques

bool ReadTechniqueDescriptions(const QStringList& Lines, TQMT_D3D12_Shader_TechniqueDescription_Array& Dest,
                               QString& HLSLFileName) {
  // HLSLFileName is input and output: it is filled from the first include that names a file, and
  // only if it arrives empty. A technique ends on the line before the next one starts. With
  // techniques at 10 and 50 in a text of 100 lines, the ranges are 10 to 49 and 50 to 99.
  Dest.Items.clear();
  bool inBlock = false;
  for (int32_t i = 0; i < int32_t(Lines.size()); ++i) {
    QString line = Lines[i];
    if (!ShaderCodeLine(line, inBlock)) continue;
    if (HLSLFileName.isEmpty() && line.startsWith(QLatin1String("#include "))) {
      QString name = line.mid(9);
      const bool quoted = name.contains(QLatin1Char('"'));
      const QChar open = quoted ? QLatin1Char('"') : QLatin1Char('<');
      const QChar close = quoted ? QLatin1Char('"') : QLatin1Char('>');
      const qsizetype a = name.indexOf(open);
      if (a >= 0) {
        name = name.mid(a + 1);
        const qsizetype e = name.indexOf(close);
        if (e >= 0) name.truncate(e);
        if (!QFileInfo(name).fileName().isEmpty()) HLSLFileName = name;
      }
    }
    if (line.startsWith(QLatin1String("technique "))) {
      if (!Dest.Items.empty()) Dest.Items.back().LineNrTechnique_End = i - 1;
      TQMT_D3D12_Shader_TechniqueDescription d;
      d.Name = line.mid(10);
      d.LineNrTechnique_Begin = i;
      Dest.Items.push_back(d);
    }
  }
  if (!Dest.Items.empty()) Dest.Items.back().LineNrTechnique_End = int32_t(Lines.size()) - 1;
  return !Dest.Items.empty();
}

// A return value of true means that the parser ran through, not that the technique is in order.
// Errors, including a technique that was not found or has no passes, are reported in
// Parser_NumErrors and Parser_ErrorString. Missing lines or an empty name return false, with Dest
// already reset to the defaults without passes.
bool ParseTechniqueSettings(const QStringList& Lines, const QString& EffectFileName, const QString& TechniqueName,
                            TQMT_D3D12_Shader_Technique_Settings& Dest, int32_t FirstLine, int32_t LastLine) {
  Dest = DefaultTechniqueSettings();
  Dest.NumPasses = 0;
  Dest.ShaderPassSettings.clear();
  Dest.ShaderIsDXR_Exclusive = true;
  if (Lines.isEmpty() || TechniqueName.isEmpty()) return false;
  TSettingsParser parser(Dest, EffectFileName, TechniqueName);
  try {
    const int32_t end = RangeEnd(Lines, LastLine);
    bool inBlock = false, found = false;
    for (int32_t i = std::max(FirstLine, 0); i < end; ++i) {
      QString line = Lines[i];
      if (!ShaderCodeLine(line, inBlock)) continue;
      if (!found) {
        found = IsTechniqueLineOf(line, TechniqueName);
        continue;
      }
      if (line.contains(QLatin1String("technique "))) break;
      // Technique settings are accepted until the first pass has been added, and lines after that
      // belong to the latest pass. The line that opens a pass is not itself handed to PassLine.
      if (Dest.ShaderPassSettings.empty()) parser.TechniqueLine(line);
      if (KeywordAt(line, QStringLiteral("pass ")) >= 0) {
        TQMT_D3D12_Shader_Technique_Pass_Settings p;
        // The first pass is 3D unless it says otherwise, and later passes start as 2D. ORV_Pass_2D
        // and ORV_Pass_3D override this in PassLine.
        p.Render3D = Dest.ShaderPassSettings.empty();
        Dest.ShaderPassSettings.push_back(p);
        ++Dest.NumPasses;
      } else if (!Dest.ShaderPassSettings.empty()) {
        parser.PassLine(Dest.ShaderPassSettings.back(), line, i);
      }
    }
    if (Dest.ShaderPassSettings.empty())
      parser.Error(QStringLiteral("ERROR: No passes found"));
    else
      parser.AssignSlots();
    // This has to come after AssignSlots, because the duplicate check there can still raise the
    // error count.
    parser.Prepend(Dest.Parser_NumErrors == 0 ? QStringLiteral("Parsing: OK")
                                              : QStringLiteral("Parsing: %1 ERRORS").arg(Dest.Parser_NumErrors));
    return true;
  } catch (const std::exception& e) {
    parser.Log(QStringLiteral("exception: ") + QString::fromUtf8(e.what()));
    return false;
  }
}

// Collects the shader functions of each pass, separately from the settings read by
// ParseTechniqueSettings. A technique without passes returns false with an empty list.
bool GetD3D12ShaderTechnique_Passes_Array(const QStringList& Lines, const QString& TechniqueName,
                                          TQMT_D3D12_Shader_Technique_Pass_Data_Array& Dest,
                                          const QString& DebugName, int32_t FirstLine, int32_t LastLine) {
  Dest.Items.clear();
  try {
    const int32_t end = RangeEnd(Lines, LastLine);
    bool inBlock = false, found = false;
    int32_t i = std::max(FirstLine, 0);
    for (; i < end; ++i) {
      QString line = Lines[i];
      if (!ShaderCodeLine(line, inBlock)) continue;
      if (!found) {
        found = IsTechniqueLineOf(line, TechniqueName);
        continue;
      }
      if (line.contains(QLatin1String("technique "))) break;
      if (line.contains(QLatin1String("pass "))) {
        qsizetype s = 0;
        while (s < line.size() && (line[s] == QLatin1Char(' ') || line[s] == QLatin1Char('\t') ||
                                   line[s] == QLatin1Char('{')))
          ++s;
        const QString stripped = line.mid(s);
        if (stripped.startsWith(QLatin1String("pass "))) {
          if (!Dest.Items.empty()) Dest.Items.back().LineNrPass_End = i - 1;
          TQMT_D3D12_Shader_Technique_Pass_Data d;
          QString name = stripped.mid(5);
          while (name.startsWith(QLatin1Char(' '))) name.remove(0, 1);
          d.PassName = name;
          d.PassNr = int32_t(Dest.Items.size());
          d.LineNrPass_Begin = i;
          Dest.Items.push_back(d);
          continue;
        }
      }
      // Function lines ahead of the first pass, or inside a pass without a name, have nowhere to
      // go and are skipped.
      if (Dest.Items.empty() || Dest.Items.back().PassName.isEmpty()) continue;
      TQMT_D3D12_Shader_Technique_Pass_Data& pass = Dest.Items.back();
      for (int k = sft_VertexShader; k <= sft_DXR_HitIntersectionShader; ++k) {
        const auto kind = TQMT_D3D12_ShaderFunctionType(k);
        const QString marker = ShaderFunctionTypeKeyword(kind) + QStringLiteral(" = compile ");
        const qsizetype at = line.indexOf(marker);
        if (at < 0) continue;
        const TQMT_D3D12_ShaderPass_Type type = ShaderFunctionPassType(kind);
        // The first function fixes the type of the pass. A function of another type is logged and
        // left out, so the stored functions of a pass share one type.
        if (pass.ShaderPassType != spt_NULL && pass.ShaderPassType != type) {
          RendererLog(QStringLiteral("GetD3D12ShaderTechnique_Passes_Array[") + DebugName + QStringLiteral("].Technique[") +
                      TechniqueName + QStringLiteral("] Line[") + QString::number(i) + QStringLiteral("]: ") + line +
                      QStringLiteral(" -> Shader type mixed in single pass (") + ShaderPassTypeName(pass.ShaderPassType) +
                      QStringLiteral(" <> ") + ShaderPassTypeName(type) + QLatin1Char(')'));
          break;
        }
        pass.ShaderPassType = type;
        TQMT_D3D12_Shader_Technique_Pass_ShaderFunctionSettings f;
        f.ShaderFunctionType = kind;
        // For "VertexShader = compile vs_6_0 MainVS();" the rest is "vs_6_0 MainVS();". The first
        // blank separates the target "vs_6_0" from the name, which is then cut to "MainVS".
        // Without that blank the function is still added, with target and name empty.
        QString rest = line.mid(at + marker.size());
        while (rest.startsWith(QLatin1Char(' '))) rest.remove(0, 1);
        const qsizetype blank = rest.indexOf(QLatin1Char(' '));
        if (blank >= 0) {
          f.ShaderFunctionTarget = rest.left(blank);
          QString name = rest.mid(blank + 1);
          while (name.startsWith(QLatin1Char(' '))) name.remove(0, 1);
          for (const char* cut : {"//", "();", "()"}) {
            const qsizetype c = name.indexOf(QLatin1String(cut));
            if (c >= 0) name.truncate(c);
          }
          f.ShaderFunctionName = name.trimmed();
        }
        pass.ShaderPassFunctions.push_back(f);
        break;
      }
    }
    // The last pass has no following pass line to close it. Its end is the line on which the loop
    // stopped, either the next technique or the end of the range.
    if (!Dest.Items.empty()) Dest.Items.back().LineNrPass_End = std::min(i, end);
  } catch (const std::exception& e) {
    RendererLog(QStringLiteral("GetD3D12ShaderTechnique_Passes_Array[") + DebugName + QStringLiteral("] exception: ") +
                QString::fromUtf8(e.what()));
    return false;
  }
  return !Dest.Items.empty();
}

// ---------------------------------------------------------------- defines and variables

bool ResolveShaderVariableName(const TShaderDefineList& Defines, QString& Name, QString& ErrorText) {
  // Follows a chain of defines until the brackets hold a number. If GLOSS stands for BASE and BASE
  // for 3, "SV[GLOSS]" becomes "SV[BASE]" and then "SV[3]". The final step makes no lookup, so
  // defines that refer to each other end in the error. On failure the name gets its written form
  // back. A text that is no SV name returns false without an error text.
  const QString written = Name;
  for (int step = 0; step <= kMaxDefineChain; ++step) {
    const qsizetype a = Name.indexOf(QLatin1String("SV["));
    if (a < 0 || !Name.endsWith(QLatin1Char(']'))) return false;
    const QString inner = Name.mid(a + 3, Name.size() - 1 - (a + 3));
    // Just the characters are tested here, so "SV[-1]" and even "SV[]" pass. VariableIndex, which
    // the callers run next, rejects them.
    if (std::all_of(inner.begin(), inner.end(), [](QChar c) { return c.isDigit() || c == QLatin1Char('-'); }))
      return true;
    const TShaderDefineStringListObject* d = step < kMaxDefineChain ? Defines.Find(inner) : nullptr;
    if (!d) break;
    Name = QStringLiteral("SV[") + d->DefineContent + QLatin1Char(']');
  }
  // Not defined, or a chain that does not end.
  ErrorText += QStringLiteral("  Error: Undefined Shader variable: ") + written;
  Name = written;
  return false;
}

void ResetShaderVarDescriptions(TQMT_ShaderVarDescriptionsOfTechnique& Dest, const QString& EffectFileName,
                                const QString& TechniqueName) {
  Dest.ShaderFile = EffectFileName;
  Dest.ShaderFileName = QFileInfo(EffectFileName).fileName();
  Dest.ShaderTechnique = TechniqueName;
  Dest.ItemsErrors.clear();
  Dest.Items.clear();
}

// Reads the variables between the technique line and its first preset or the next technique. A
// faulty variable is noted in ItemsErrors and skipped, so true can come together with errors.
// TrueWithoutVariables is the result when no variable was accepted, and an exception gives false.
bool ParseShaderVariablesOfLines(const QStringList& Lines, const TShaderDefineList& Defines,
                                 const QString& EffectFileName, const QString& TechniqueName,
                                 TQMT_ShaderVarDescriptionsOfTechnique& Dest, bool TrueWithoutVariables) {
  ResetShaderVarDescriptions(Dest, EffectFileName, TechniqueName);
  bool result = TrueWithoutVariables;
  try {
    bool inBlock = false, found = false;
    for (int32_t i = 0; i < int32_t(Lines.size()); ++i) {
      QString line = Lines[i];
      if (!ShaderCodeLine(line, inBlock)) continue;
      if (!found) {
        found = IsTechniqueLineOf(line, TechniqueName);
        continue;
      }
      if (line.contains(QLatin1String("technique ")) || line.contains(QLatin1String("#define SV_Preset:"))) break;
      QString name, value;
      if (!SplitDefine(line, name, value) || !name.contains(QLatin1String("SV["))) continue;
      TQMT_ShaderVarType type = svtVector;
      const qsizetype close = name.indexOf(QLatin1Char(']'), name.indexOf(QLatin1String("SV[")));
      if (close < 0) continue;
      // A letter c directly behind the bracket, in either case, marks a colour: "SV[3]c" is a
      // colour variable named "SV[3]". The suffix has to be read before the name is cut.
      if (close + 1 < name.size() && name[close + 1].toLower() == QLatin1Char('c')) type = svtColor;
      name.truncate(close + 1);
      if (value.isEmpty()) continue;
      const QString where = QStringLiteral(" Line[") + QString::number(i) + QStringLiteral("]") +
                            QStringLiteral(" Tec[") + TechniqueName + QStringLiteral("]") + kCRLF;
      QString resolved = name, error;
      if (!ResolveShaderVariableName(Defines, resolved, error)) {
        Dest.ItemsErrors += error + where;
        continue;
      }
      int32_t id = -1;
      if (!VariableIndex(resolved, id)) {
        Dest.ItemsErrors += QStringLiteral("  Error: Shader variable index is not a number: ") +
                            NameForError(name, resolved) + where;
        continue;
      }
      // Resolved names are compared, so "SV[GLOSS]" and "SV[3]" clash when GLOSS stands for 3. The
      // first declaration is kept.
      const bool duplicate = std::any_of(Dest.Items.begin(), Dest.Items.end(), [&](const TQMT_ShaderVarDescr& d) {
        return d.Name.compare(resolved, Qt::CaseInsensitive) == 0;
      });
      if (duplicate) {
        Dest.ItemsErrors += QStringLiteral("  Error: Duplicate Shader variable: ") + NameForError(name, resolved) + where;
        continue;
      }
      TQMT_ShaderVarDescr d;
      d.NameWithDefine = name;
      d.Name = resolved;
      d.VarID = TQMT_ShaderVarID(id);
      d.VarType = type;
      QString text = value;
      d.BaseValueSet = StringToFoatTQMT_Value4(
          text, d.BaseValue, Dest.ItemsErrors,
          QStringLiteral(" Tec[") + TechniqueName + QStringLiteral("]") + QStringLiteral(" Line[") +
              QString::number(i) + QStringLiteral("]"));
      // The call above works on this copy of the value, and whatever text holds afterwards,
      // trimmed, becomes the description.
      d.Description = text.trimmed();
      Dest.Items.push_back(d);
      result = true;
    }
  } catch (const std::exception& e) {
    RendererLog(QStringLiteral("ParseShaderVariables(") + EffectFileName + QStringLiteral(") exception: ") +
                QString::fromUtf8(e.what()));
    result = false;
  }
  if (!Dest.ItemsErrors.isEmpty()) Dest.ItemsErrors = QStringLiteral("Shader variables resolve errors:\r\n") + Dest.ItemsErrors;
  return result;
}

// Compares with the resolved name, so pass "SV[3]" and not the spelling with a define. Dest is
// left alone when nothing matches.
bool FindShaderVariable(const QString& Name, const TQMT_ShaderVarDescriptionsOfTechnique& Descriptions,
                        TQMT_ShaderVarDescr& Dest) {
  for (const TQMT_ShaderVarDescr& d : Descriptions.Items)
    if (d.Name.compare(Name, Qt::CaseInsensitive) == 0) {
      Dest = d;
      return true;
    }
  return false;
}

// Reads the presets of one technique, each being a header line followed by defines for its values.
// The result is true once at least one parameter was accepted. A preset that has a name but no
// parameters is still listed in Dest.
bool ParseShaderTechniquePresetsOfLines(const QStringList& Lines, const TShaderDefineList& Defines,
                                        const QString& TechniqueName, TQMT_ShaderTechniqueParameterPresetList& Dest) {
  Dest.Items.clear();
  Dest.ItemsErrors.clear();
  bool result = false;
  try {
    const QString kPreset = QStringLiteral("#define SV_Preset:");
    bool inBlock = false, found = false;
    TQMT_ShaderTechniqueParameterPreset* preset = nullptr;
    for (int32_t i = 0; i < int32_t(Lines.size()); ++i) {
      const QString& raw = Lines[i];
      QString line = raw;
      const bool code = ShaderCodeLine(line, inBlock);
      if (!found) {
        found = code && IsTechniqueLineOf(line, TechniqueName);
        continue;
      }
      if (raw.contains(QLatin1String("technique "))) break;
      // The untouched line is tested, so a header that is commented out also ends the current
      // preset. Otherwise the defines below it would be added to the preset before.
      if (raw.contains(kPreset)) {
        preset = nullptr;
        if (code && line.startsWith(kPreset)) {
          const QString name = Normalised(line.mid(kPreset.size()));
          if (!name.isEmpty()) {
            Dest.Items.push_back({name, {}});
            // Adding a preset can move the elements of the list, so the pointer is taken anew
            // after each addition and is cleared when a header yields no preset.
            preset = &Dest.Items.back();
          }
        }
        continue;
      }
      if (!preset || !code || !line.startsWith(QLatin1String("#define "))) continue;
      QString name, value;
      if (!SplitDefine(line, name, value) || !name.startsWith(QLatin1String("SV[")) || value.size() < 2) continue;
      const qsizetype close = name.indexOf(QLatin1Char(']'));
      if (close >= 0) name.truncate(close + 1);
      const QString where = QStringLiteral(" Line[") + QString::number(i) + QStringLiteral("]") +
                            QStringLiteral(" Tec[") + TechniqueName + QStringLiteral("]") + QStringLiteral(" Preset[") +
                            preset->PresetName + QStringLiteral("]") + kCRLF;
      QString resolved = name, ignored;
      if (!ResolveShaderVariableName(Defines, resolved, ignored)) {
        Dest.ItemsErrors += QStringLiteral("Error: Shader variable index wrong:") + name + where;
        continue;
      }
      int32_t id = -1;
      if (!VariableIndex(resolved, id)) {
        Dest.ItemsErrors += QStringLiteral("  Error: Shader variable index out of range: ") +
                            NameForError(name, resolved) + where;
        continue;
      }
      // The check covers the current preset only, since different presets are meant to hold values
      // for the same variable.
      const bool duplicate =
          std::any_of(preset->Items.begin(), preset->Items.end(), [&](const TQMT_ShaderTechniqueParameterPresetItem& p) {
            return p.ParameterName.compare(resolved, Qt::CaseInsensitive) == 0;
          });
      if (duplicate) {
        Dest.ItemsErrors += QStringLiteral("  Error: Duplicate Shader variable: ") + NameForError(name, resolved) + where;
        continue;
      }
      TQMT_ShaderTechniqueParameterPresetItem item;
      item.ParameterName = resolved;
      item.ShaderVarID = TQMT_ShaderVarID(id);
      QString text = value;
      StringToFoatTQMT_Value4(text, item.ParameterValue, Dest.ItemsErrors,
                              QStringLiteral(" Tec[") + TechniqueName + QStringLiteral("]") + QStringLiteral(" Line[") +
                                  QString::number(i) + QStringLiteral("]") + QStringLiteral(" Preset[") +
                                  preset->PresetName + QStringLiteral("]"));
      preset->Items.push_back(item);
      result = true;
    }
  } catch (const std::exception& e) {
    RendererLog(QStringLiteral("ParseShaderTechniquePresets(") + TechniqueName + QStringLiteral(") exception: ") +
                QString::fromUtf8(e.what()));
    return false;
  }
  return result;
}

// Adds to Defines without clearing it, so that several files can be read into one list.
// Conditional blocks are not evaluated: a define counts whichever branch it stands in. A define
// without a value, such as an include guard, is skipped.
void ReadShaderDefinesOfLines(const QStringList& Lines, const QString& FileName, TShaderDefineList& Defines,
                              QStringList& Errors) {
  bool inBlock = false;
  for (int32_t i = 0; i < int32_t(Lines.size()); ++i) {
    QString line = Lines[i];
    if (!ShaderCodeLine(line, inBlock) || !line.startsWith(QLatin1String("#define "))) continue;
    const QString rest = Normalised(line.mid(8));
    const qsizetype blank = rest.indexOf(QLatin1Char(' '));
    if (blank < 1) continue;
    TShaderDefineStringListObject d;
    d.DefineName = Normalised(rest.left(blank));
    d.DefineContent = Normalised(rest.mid(blank + 1));
    d.DefineLine = line;
    d.DefineFile = FileName;
    d.DefineLineNr = i;
    // A repeated name is only a warning. The new define is added all the same, and Find returns it
    // from then on. The earlier entry is used up for the message before the list grows.
    if (const TShaderDefineStringListObject* earlier = Defines.Find(d.DefineName)) {
      Errors << QStringLiteral("WARNING: #define already exists! File[") + FileName + QStringLiteral("], Line[") +
                    QString::number(i) + QStringLiteral("]:")
             << QStringLiteral("  ") + line << QStringLiteral("  ") + earlier->DefineLine
             << QStringLiteral("    (in File[") + earlier->DefineFile + QStringLiteral("], Line[") +
                    QString::number(earlier->DefineLineNr) + QStringLiteral("])")
             << QString();
    }
    Defines.Items.push_back(d);
  }
}

// ---------------------------------------------------------------- files

bool ReadShaderTextFile(const QString& FileName, QStringList& Lines) {
  Lines.clear();
  if (!QFileInfo(FileName).isFile()) return false;
  QFile f(FileName);
  if (!f.open(QIODevice::ReadOnly)) return false;
  Lines = ShaderTextToLines(f.readAll());
  return true;
}

namespace {

// An existing path is taken as it is, and otherwise the search path is asked, provided there is a
// manager. The file is checked once more after the search, so true means that Name led to a file
// at that moment.
bool LocateFile(QString& Name) {
  if (QFileInfo(Name).isFile()) return true;
  return SearchPathManager && SearchPathManager->SearchFile(Name, true, true, true, false) && QFileInfo(Name).isFile();
}

// Visits includes depth first. Dest is both the result and the memory of visited files: a path is
// added before its own includes are followed, so files that include each other do not recurse
// without end. Only includes in double quotes are followed. A file that cannot be found stays in
// the list, but nothing below it is visited.
void WalkIncludes(const QString& FileName, QStringList& Dest) {
  QString file = FileName;
  if (!LocateFile(file)) return;
  QStringList lines;
  if (!ReadShaderTextFile(file, lines)) return;
  const QString folder = QFileInfo(file).path();
  bool inBlock = false;
  for (QString line : lines) {
    if (!ShaderCodeLine(line, inBlock) || !line.startsWith(QLatin1String("#include "))) continue;
    const qsizetype a = line.indexOf(QLatin1Char('"'));
    const qsizetype b = a >= 0 ? line.indexOf(QLatin1Char('"'), a + 1) : -1;
    if (b < 0) continue;
    const QString include = line.mid(a + 1, b - a - 1);
    const QFileInfo info(include);
    // QFileInfo reports "." for a name without a folder, which here means the folder of the
    // including file. Relative folders are resolved from there too: "../lib/b.hlsl" included in
    // "fx/a.hlsl" becomes "lib/b.hlsl". Cleaning the path lets different spellings of one file be
    // recognised as the same.
    const QString includeFolder = info.path() == QLatin1String(".") ? QString() : info.path();
    const QString dir = includeFolder.isEmpty()              ? folder
                        : QDir::isAbsolutePath(includeFolder) ? includeFolder
                                                             : QDir(folder).filePath(includeFolder);
    const QString full = QDir::cleanPath(QDir(dir).filePath(info.fileName()));
    const bool known = std::any_of(Dest.begin(), Dest.end(), [&](const QString& s) {
      return s.compare(full, Qt::CaseInsensitive) == 0;
    });
    if (known || info.fileName().isEmpty()) continue;
    Dest << full;
    WalkIncludes(full, Dest);
  }
}

}  // namespace

// The list is sorted by path without regard to case, so it does not show the order of inclusion.
// The starting file is absent unless one of the files includes it, and a file without includes
// returns false.
bool GetD3D12ShaderIncludeFiles(const QString& FileName, QStringList& Dest) {
  Dest.clear();
  WalkIncludes(FileName, Dest);
  std::sort(Dest.begin(), Dest.end(), [](const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) < 0;
  });
  return !Dest.isEmpty();
}

// Gathers defines from the include files, not from the effect file's own lines unless it is itself
// included. As the files come in path order, a name defined in two of them resolves to the one in
// the later path. Defines and Errors are extended, so clear them first for a fresh start.
bool ReadShaderDefines(const QString& EffectFileName, TShaderDefineList& Defines, QStringList& Errors) {
  QStringList files;
  GetD3D12ShaderIncludeFiles(EffectFileName, files);
  bool result = false;
  for (QString file : files) {
    QStringList lines;
    result = LocateFile(file) && ReadShaderTextFile(file, lines);
    if (result) ReadShaderDefinesOfLines(lines, file, Defines, Errors);
  }
  return result;
}
