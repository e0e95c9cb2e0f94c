#include "render/foundation/QMT_Renderer_Types_MediaTypes.h"

#include "render/foundation/QMT_Renderer_Types_Formats.h"

#include <cstring>

using namespace MediaGUIDs;

namespace {

constexpr uint8_t kBaseTail[8] = {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

struct TNamedGUID {
  const TGUID* Guid;
  const char* Name;
};

// Step 2: DirectShow subtypes by their identifiers.
const TNamedGUID kDirectShowSubtypes[] = {
    {&MEDIASUBTYPE_RGB1, "RGB1"}, {&MEDIASUBTYPE_RGB4, "RGB4"}, {&MEDIASUBTYPE_RGB8, "RGB8"},
    {&MEDIASUBTYPE_RGB565, "RGB565"}, {&MEDIASUBTYPE_RGB555, "RGB555"}, {&MEDIASUBTYPE_RGB24, "RGB24"},
    {&MEDIASUBTYPE_RGB32, "RGB32"}, {&MEDIASUBTYPE_ARGB32, "ARGB32"}, {&MEDIASUBTYPE_ARGB1555, "ARGB155"},
    {&MEDIASUBTYPE_ARGB4444, "ARGB4444"}, {&MEDIASUBTYPE_A2R10G10B10, "A2R10G10B10"},
    {&MEDIASUBTYPE_A2B10G10R10, "A2B10G10R10"}, {&MEDIASUBTYPE_Overlay, "Overlay"},
    {&MEDIASUBTYPE_MPEG1Packet, "MPEG1Packet"}, {&MEDIASUBTYPE_MPEG1Payload, "MPEG1Payload"},
    {&MEDIASUBTYPE_MPEG1System, "MPEG1System"}, {&MEDIASUBTYPE_MPEG1VideoCD, "MPEG1VideoCD"},
    {&MEDIASUBTYPE_MPEG1Video, "MPEG1Video"}, {&MEDIASUBTYPE_MPEG1Audio, "MPEG1Audio"},
    {&MEDIASUBTYPE_Avi, "Avi"}, {&MEDIASUBTYPE_Asf, "Asf"}, {&MEDIASUBTYPE_QTMovie, "QTMovie"},
    {&MEDIASUBTYPE_PCMAudio_Obsolete, "PCMAudio_Obsolete"}, {&MEDIASUBTYPE_WAVE, "WAVE"},
    {&MEDIASUBTYPE_AU, "AU"}, {&MEDIASUBTYPE_AIFF, "AIFF"}, {&MEDIASUBTYPE_Line21_BytePair, "Line21_BytePair"},
    {&MEDIASUBTYPE_Line21_GOPPacket, "Line21_GOPPacket"}, {&MEDIASUBTYPE_Line21_VBIRawData, "Line21_VBIRawData"},
    {&MEDIASUBTYPE_DssVideo, "DssVideo"}, {&MEDIASUBTYPE_DssAudio, "DssAudio"},
    {&MEDIASUBTYPE_VPVideo, "VPVideo"}, {&MEDIASUBTYPE_VPVBI, "VPVBI"},
    {&MEDIASUBTYPE_AnalogVideo_NTSC_M, "AnalogVideo_NTSC_M"}, {&MEDIASUBTYPE_AnalogVideo_PAL_B, "AnalogVideo_PAL_B"},
    {&MEDIASUBTYPE_AnalogVideo_PAL_D, "AnalogVideo_PAL_D"}, {&MEDIASUBTYPE_AnalogVideo_PAL_G, "AnalogVideo_PAL_G"},
    {&MEDIASUBTYPE_AnalogVideo_PAL_H, "AnalogVideo_PAL_H"}, {&MEDIASUBTYPE_AnalogVideo_PAL_I, "AnalogVideo_PAL_I"},
    {&MEDIASUBTYPE_AnalogVideo_PAL_M, "AnalogVideo_PAL_M"}, {&MEDIASUBTYPE_AnalogVideo_PAL_N, "AnalogVideo_PAL_N"},
    {&MEDIASUBTYPE_AnalogVideo_PAL_N_COMBO, "AnalogVideo_PAL_N_COMBO"},
    {&MEDIASUBTYPE_AnalogVideo_SECAM_B, "AnalogVideo_SECAM_B"}, {&MEDIASUBTYPE_AnalogVideo_SECAM_D, "AnalogVideo_SECAM_D"},
    {&MEDIASUBTYPE_AnalogVideo_SECAM_G, "AnalogVideo_SECAM_G"}, {&MEDIASUBTYPE_AnalogVideo_SECAM_H, "AnalogVideo_SECAM_H"},
    {&MEDIASUBTYPE_AnalogVideo_SECAM_K, "AnalogVideo_SECAM_K"}, {&MEDIASUBTYPE_AnalogVideo_SECAM_K1, "AnalogVideo_SECAM_K1"},
    {&MEDIASUBTYPE_AnalogVideo_SECAM_L, "AnalogVideo_SECAM_L"}, {&MEDIASUBTYPE_MPEG2_VIDEO, "MPEG2_VIDEO"},
    {&MEDIASUBTYPE_MPEG2_PROGRAM, "MPEG2_PROGRAM"}, {&MEDIASUBTYPE_MPEG2_TRANSPORT, "MPEG2_TRANSPORT"},
    {&MEDIASUBTYPE_MPEG2_AUDIO, "MPEG2_AUDIO"}, {&MEDIASUBTYPE_DOLBY_AC3, "DOLBY_AC3"},
    {&MEDIASUBTYPE_DVD_SUBPICTURE, "DVD_SUBPICTURE"}, {&MEDIASUBTYPE_DVD_LPCM_AUDIO, "DVD_LPCM_AUDIO"},
    {&MEDIASUBTYPE_DTS, "DTS"}, {&MEDIASUBTYPE_SDDS, "SDDS"}, {&MEDIASUBTYPE_DVD_NAVIGATION_PCI, "PCI"},
    {&MEDIASUBTYPE_DVD_NAVIGATION_DSI, "DSI"}, {&MEDIASUBTYPE_DVD_NAVIGATION_PROVIDER, "PROVIDER"},
};

struct TNamedCode {
  uint32_t Code;
  const char* Name;
};

constexpr uint32_t FCC(const char (&s)[5]) { return MakeFourCC(s[0], s[1], s[2], s[3]); }

// Step 1: FOURCC subtypes named by their FOURCC.
const char* const kFourCCNames[] = {"CLPL", "YUYV", "IYUV", "YVU9", "Y411", "Y41P", "YUY2", "YVYU", "UYVY",
                                    "Y211", "YV12", "CLJR", "IF09", "CPLA", "MJPG", "TVMJ", "WAKE", "CFCC",
                                    "IJPG", "Plum", "DVCS", "DVSD", "MDVF", "AYUV", "dvhd", "dvsl", "DIVX"};

// Step 3: FOURCC subtypes with names of their own.
const TNamedCode kOwnFourCCNames[] = {
    {FCC("9R32"), "RGB32_D3D_DX9_RT"}, {FCC("9R16"), "RGB16_D3D_DX9_RT"}, {FCC("9A88"), "ARGB32_D3D_DX9_RT"},
    {FCC("9A44"), "ARGB4444_D3D_DX9_RT"}, {FCC("9A15"), "ARGB1555_D3D_DX9_RT"}, {FCC("rpza"), "QTRpza"},
    {FCC("smc "), "QTSmc"}, {FCC("rle "), "QTRle"}, {FCC("jpeg"), "QTJpeg"}, {FCC("dvsd"), "dvsd_"},
    {FCC("MP42"), "MS-MPEG4"}, {FCC("I420"), "(WM)I420"}, {FCC("MP43"), "(WM)MP43"}, {FCC("MP4S"), "(WM)MP4S"}};

// Step 4: wave-format tags with names of their own.
const TNamedCode kOwnTagNames[] = {{0x50, "MPEG1AudioPayload"}, {0x1, "PCM"},          {0x9, "DRM_Audio"},
                                   {0x3, "IEEE_FLOAT"},         {0x92, "DOLBY_AC3_SPDIF"}, {0x240, "RAW_SPORT"},
                                   {0x241, "SPDIF_TAG_241h"},   {0x75, "VOXWARE_MetaSound"}, {0x0, "(WM)Base"}};

// Step 5: Media Foundation subtypes.
const TNamedCode kMFCodes[] = {
    {0x16, "(MF)RGB32"}, {0x15, "(MF)ARGB32"}, {0x14, "(MF)RGB24"}, {0x18, "(MF)RGB555"}, {0x17, "(MF)RGB565"},
    {0x29, "(MF)RGB8"}, {FCC("dv25"), "(MF)DV25"}, {FCC("dv50"), "(MF)DV50"}, {FCC("dvh1"), "(MF)DVH1"},
    {FCC("dvc "), "(MF)DVC"}, {FCC("HEVS"), "(MF)HEVC_ES"}, {FCC("31  "), "(MF)A2R10G10B10"},
    {FCC("113 "), "(MF)A16B16G16R16F"}, {FCC("AV01"), "(MF)AV1"}, {FCC("theo"), "(MF)Theora"}};
const char* const kMFFourCCs[] = {"AI44", "NV11", "NV12", "NV21", "Y210", "Y216", "Y410", "Y416", "Y41T",
                                  "Y42T", "P210", "P216", "P010", "P016", "v210", "v216", "v410", "M4S2",
                                  "MP4V", "WMV1", "WMV2", "WMV3", "WVC1", "MSS1", "MSS2", "MPG1", "H264",
                                  "H265", "420O", "HEVC", "VP80", "VP90", "ORAW", "H263", "VP10"};

// Step 9 (and the format part): the wave-format tag table.
const TNamedCode kWaveTags[] = {
    {0x0, "UNKNOWN"}, {0x2, "ADPCM"}, {0x3, "IEEE_FLOAT"}, {0x4, "VSELP"}, {0x5, "IBM_CVSD"}, {0x6, "ALAW"},
    {0x7, "MULAW"}, {0x8, "DTS"}, {0x10, "OKI_ADPCM"}, {0x11, "DVI_ADPCM"}, {0x12, "MEDIASPACE_ADPCM"},
    {0x13, "SIERRA_ADPCM"}, {0x14, "G723_ADPCM"}, {0x15, "DIGISTD"}, {0x16, "DIGIFIX"},
    {0x17, "DIALOGIC_OKI_ADPCM"}, {0x18, "MEDIAVISION_ADPCM"}, {0x19, "CU_CODEC"}, {0x20, "YAMAHA_ADPCM"},
    {0x21, "SONARC"}, {0x22, "DSPGROUP_TRUESPEECH"}, {0x23, "ECHOSC1"}, {0x24, "AUDIOFILE_AF36"},
    {0x25, "APTX"}, {0x26, "AUDIOFILE_AF10"}, {0x27, "PROSODY_1612"}, {0x28, "LRC"}, {0x30, "DOLBY_AC2"},
    {0x31, "GSM610"}, {0x32, "MSNAUDIO"}, {0x33, "ANTEX_ADPCME"}, {0x34, "CONTROL_RES_VQLPC"},
    {0x35, "DIGIREAL"}, {0x36, "DIGIADPCM"}, {0x37, "CONTROL_RES_CR10"}, {0x38, "NMS_VBXADPCM"},
    {0x39, "CS_IMAADPCM"}, {0x3A, "ECHOSC3"}, {0x3B, "ROCKWELL_ADPCM"}, {0x3C, "ROCKWELL_DIGITALK"},
    {0x3D, "XEBEC"}, {0x40, "G721_ADPCM"}, {0x41, "G728_CELP"}, {0x42, "MSG723"}, {0x50, "MPEG"},
    {0x52, "RT24"}, {0x53, "PAC"}, {0x55, "MPEGLAYER3"}, {0x59, "LUCENT_G723"}, {0x60, "CIRRUS"},
    {0x61, "ESPCM"}, {0x62, "VOXWARE"}, {0x63, "CANOPUS_ATRAC"}, {0x64, "G726_ADPCM"}, {0x65, "G722_ADPCM"},
    {0x67, "DSAT_DISPLAY"}, {0x69, "VOXWARE_BYTE_ALIGNED"}, {0x70, "VOXWARE_AC8"}, {0x71, "VOXWARE_AC10"},
    {0x72, "VOXWARE_AC16"}, {0x73, "VOXWARE_AC20"}, {0x74, "VOXWARE_RT24"}, {0x75, "VOXWARE_RT29"},
    {0x76, "VOXWARE_RT29HW"}, {0x77, "VOXWARE_VR12"}, {0x78, "VOXWARE_VR18"}, {0x79, "VOXWARE_TQ40"},
    {0x80, "SOFTSOUND"}, {0x81, "VOXWARE_TQ60"}, {0x82, "MSRT24"}, {0x83, "MVI_MVI2"}, {0x84, "MVI_MVI2"},
    {0x85, "DF_G726"}, {0x86, "DF_GSM610"}, {0x88, "ISIAUDIO"}, {0x89, "ONLIVE"}, {0x91, "SBC24"},
    {0x92, "DOLBY_AC3_SPDIF"}, {0x93, "MEDIASONIC_G723"}, {0x94, "PROSODY_8KBPS"}, {0x97, "ZYXEL_ADPCM"},
    {0x98, "PHILIPS_LPCBB"}, {0x99, "PACKED"}, {0xA0, "MALDEN_PHONYTALK"}, {0x100, "RHETOREX_ADPCM"},
    {0x101, "IRAT"}, {0x111, "VIVO_G723"}, {0x112, "VIVO_SIREN"}, {0x123, "DIGITAL_G723"},
    {0x125, "SANYO_LD_ADPCM"}, {0x130, "SIPROLAB_ACEPLNET"}, {0x131, "SIPROLAB_ACELP4800"},
    {0x132, "SIPROLAB_ACELP8V3"}, {0x133, "SIPROLAB_G729"}, {0x134, "SIPROLAB_G729A"},
    {0x135, "SIPROLAB_KELVIN"}, {0x140, "G726ADPCM"}, {0x150, "QUALCOMM_PUREVOICE"}, {0x155, "TUBGSM"},
    {0x160, "MSAUDIO1"}, {0x200, "CREATIVE_ADPCM"}, {0x202, "CREATIVE_FASTSPEECH8"},
    {0x203, "CREATIVE_FASTSPEECH10"}, {0x210, "UHER_ADPCM"}, {0x220, "QUARTERDECK"}, {0x230, "ILINK_VC"},
    {0x240, "RAW_SPORT"}, {0x250, "IPI_HSX"}, {0x251, "IPI_RPELP"}, {0x260, "CS2"}, {0x270, "SONY_SCX"},
    {0x300, "FM_TOWNS_SND"}, {0x400, "BTV_DIGITAL"}, {0x450, "QDESIGN_MUSIC"}, {0x680, "VME_VMPCM"},
    {0x681, "TPC"}, {0x1000, "OLIGSM"}, {0x1001, "OLIADPCM"}, {0x1002, "OLICELP"}, {0x1003, "OLISBC"},
    {0x1004, "OLIOPR"}, {0x1100, "LH_CODEC"}, {0x1400, "NORRIS"}, {0x1500, "SOUNDSPACE_MUSICOMPRESS"},
    {0x2000, "DVM"}, {0xFFFE, "EXTENSIBLE"}};

// The shorter tag list of the format part; other tags are written as numbers.
const TNamedCode kFormatTags[] = {
    {0x1, "PCM"}, {0x2, "ADPCM"}, {0x3, "IEEE_FLOAT"}, {0x5, "IBM_CVSD"}, {0x6, "ALAW"}, {0x7, "MULAW"},
    {0x10, "OKI_ADPCM"}, {0x11, "DVI_ADPCM"}, {0x12, "MEDIASPACE_ADPCM"}, {0x13, "SIERRA_ADPCM"},
    {0x14, "G723_ADPCM"}, {0x15, "DIGISTD"}, {0x16, "DIGIFIX"}, {0x17, "DIALOGIC_OKI_ADPCM"},
    {0x18, "MEDIAVISION_ADPCM"}, {0x20, "YAMAHA_ADPCM"}, {0x21, "SONARC"}, {0x22, "DSPGROUP_TRUESPEECH"},
    {0x23, "ECHOSC1"}, {0x24, "AUDIOFILE_AF36"}, {0x25, "APTX"}, {0x26, "AUDIOFILE_AF10"}, {0x30, "DOLBY_AC2"},
    {0x31, "GSM610"}, {0x32, "MSNAUDIO"}, {0x33, "ANTEX_ADPCME"}, {0x34, "CONTROL_RES_VQLPC"},
    {0x35, "DIGIREAL"}, {0x36, "DIGIADPCM"}, {0x37, "CONTROL_RES_CR10"}, {0x38, "NMS_VBXADPCM"},
    {0x39, "CS_IMAADPCM"}, {0x3A, "ECHOSC3"}, {0x3B, "ROCKWELL_ADPCM"}, {0x3C, "ROCKWELL_DIGITALK"},
    {0x3D, "XEBEC"}, {0x40, "G721_ADPCM"}, {0x41, "G728_CELP"}, {0x50, "MPEG"}, {0x55, "MPEGLAYER3"},
    {0x60, "CIRRUS"}, {0x61, "ESPCM"}, {0x62, "VOXWARE"}, {0x75, "VOXWARE"}, {0x63, "CANOPUS_ATRAC"},
    {0x64, "G726_ADPCM"}, {0x65, "G722_ADPCM"}, {0x66, "DSAT"}, {0x67, "DSAT_DISPLAY"}, {0x80, "SOFTSOUND"},
    {0x100, "RHETOREX_ADPCM"}, {0x200, "CREATIVE_ADPCM"}, {0x202, "CREATIVE_FASTSPEECH8"},
    {0x203, "CREATIVE_FASTSPEECH10"}, {0x220, "QUARTERDECK"}, {0x300, "FM_TOWNS_SND"}, {0x400, "BTV_DIGITAL"},
    {0x1000, "OLIGSM"}, {0x1001, "OLIADPCM"}, {0x1002, "OLICELP"}, {0x1003, "OLISBC"}, {0x1004, "OLIOPR"},
    {0x1100, "LH_CODEC"}, {0x1400, "NORRIS"}};

template <size_t N>
const char* FindCode(const TNamedCode (&table)[N], uint32_t code) {
  for (const TNamedCode& c : table)
    if (c.Code == code) return c.Name;
  return nullptr;
}

QString FourChars(uint32_t v) {
  QString s;
  for (int i = 0; i < 4; ++i) s += QChar(char16_t((v >> (8 * i)) & 0xFF));
  return s;
}

QString GuidText(const TGUID& g) {
  QString s = QStringLiteral("{%1-%2-%3-").arg(g.D1, 8, 16, QLatin1Char('0')).arg(g.D2, 4, 16, QLatin1Char('0'))
                  .arg(g.D3, 4, 16, QLatin1Char('0'));
  for (int i = 0; i < 8; ++i) {
    if (i == 2) s += QLatin1Char('-');
    s += QStringLiteral("%1").arg(g.D4[i], 2, 16, QLatin1Char('0'));
  }
  return (s + QLatin1Char('}')).toUpper();
}

// DSPack's compression text of a bitmap header.
QString CompressionText(uint32_t c) {
  switch (c) {
    case 0: return QStringLiteral("RGB");
    case 1: return QStringLiteral("RLE8");
    case 2: return QStringLiteral("RLE4");
    case 3: return QStringLiteral("BITFIELDS");
    default: return FourChars(c);
  }
}

QString VideoPart(const TBITMAPINFOHEADER* h, bool withCompression) {
  if (!h) return QString();
  QString s = QStringLiteral("%1x%2, %3 bits").arg(h->biWidth).arg(h->biHeight).arg(h->biBitCount);
  return withCompression ? CompressionText(h->biCompression) + QLatin1Char(' ') + s : s;
}

}  // namespace

TGUID BaseFormGUID(uint32_t FirstField) {
  TGUID g{FirstField, 0x0000, 0x0010, {}};
  std::memcpy(g.D4, kBaseTail, 8);
  return g;
}

bool IsBaseFormGUID(const TGUID& g) {
  return g.D2 == 0 && g.D3 == 0x0010 && std::memcmp(g.D4, kBaseTail, 8) == 0;
}

float TQMT_MediaInfoTypePointers::GetVideoFPS() const {
  if (FVideoInfoHeader && FVideoInfoHeader->AvgTimePerFrame > 0)
    return float(10000000.0 / double(FVideoInfoHeader->AvgTimePerFrame));
  if (FVideoInfoHeader2 && FVideoInfoHeader2->AvgTimePerFrame > 0)
    return float(10000000.0 / double(FVideoInfoHeader2->AvgTimePerFrame));
  return 0.0f;
}

bool MediaType_GetVideoInfo(const TAM_MEDIA_TYPE* MediaType, TQMT_MediaInfoTypePointers& P) {
  P = TQMT_MediaInfoTypePointers{};
  if (!MediaType || !MediaType->pbFormat) return false;
  const uint8_t* block = MediaType->pbFormat;
  const uint32_t size = MediaType->cbFormat;
  const TAM_MEDIA_TYPE& mt = *MediaType;
  if (mt.majortype == MEDIATYPE_Video) {
    if (mt.formattype == FORMAT_VideoInfo && size >= 88) {
      P.FVideoInfoHeader = reinterpret_cast<const TVIDEOINFOHEADER*>(block);
      P.FbmiHeader = reinterpret_cast<const TBITMAPINFOHEADER*>(block + 48);
    } else if (mt.formattype == FORMAT_VideoInfo2 && size >= 112) {
      P.FVideoInfoHeader2 = reinterpret_cast<const TVIDEOINFOHEADER2*>(block);
      P.FbmiHeader = reinterpret_cast<const TBITMAPINFOHEADER*>(block + 72);
    } else if (mt.formattype == FORMAT_MPEGVideo && size >= 104) {
      P.FMPEG1VideoInfo = reinterpret_cast<const TMPEG1VIDEOINFO*>(block);
      P.FVideoInfoHeader = reinterpret_cast<const TVIDEOINFOHEADER*>(block);
      P.FbmiHeader = reinterpret_cast<const TBITMAPINFOHEADER*>(block + 48);
    } else if (mt.formattype == FORMAT_MPEG2Video && size >= 136) {
      P.FMPEG2VideoInfo = reinterpret_cast<const TMPEG2VIDEOINFO*>(block);
      P.FVideoInfoHeader2 = reinterpret_cast<const TVIDEOINFOHEADER2*>(block);
      P.FbmiHeader = reinterpret_cast<const TBITMAPINFOHEADER*>(block + 72);
    }
  } else if ((mt.majortype == MEDIATYPE_Audio || mt.majortype == MEDIATYPE_Stream) &&
             mt.formattype == FORMAT_WaveFormatEx) {
    if (size >= 40) P.FWaveFormatExtensible = reinterpret_cast<const TWAVEFORMATEXTENSIBLE*>(block);
    if (size >= 18) P.FWaveFormatEx = reinterpret_cast<const TWAVEFORMATEX*>(block);
  }
  return P.FVideoInfoHeader || P.FVideoInfoHeader2 || P.FMPEG1VideoInfo || P.FMPEG2VideoInfo || P.FbmiHeader ||
         P.FWaveFormatExtensible || P.FWaveFormatEx;
}

QString MediaSubtypeToName(const TGUID& Subtype, bool Short) {
  const bool base = IsBaseFormGUID(Subtype);
  const uint32_t first = Subtype.D1;
  if (base)
    for (const char* f : kFourCCNames)
      if (first == MakeFourCC(f[0], f[1], f[2], f[3])) return QString::fromLatin1(f);
  for (const TNamedGUID& n : kDirectShowSubtypes)
    if (Subtype == *n.Guid) return QString::fromLatin1(n.Name);
  if (base) {
    if (const char* n = FindCode(kOwnFourCCNames, first)) return QString::fromLatin1(n);
    if (const char* n = FindCode(kOwnTagNames, first)) return QString::fromLatin1(n);
  }
  if (Subtype == MFVideoFormat_H264_ES) return QStringLiteral("(MF)H264_ES");
  if (Subtype == MFVideoFormat_Base_HDCP) return QStringLiteral("WMF)Base_HDCP");
  if (Subtype == MFVideoFormat_HEVC_HDCP) return QStringLiteral("WMF)HEVC_HDCP");
  if (Subtype == MFVideoFormat_H264_HDCP) return QStringLiteral("WMF)H264_HDCP");
  if (base) {
    if (const char* n = FindCode(kMFCodes, first)) return QString::fromLatin1(n);
    for (const char* f : kMFFourCCs)
      if (first == MakeFourCC(f[0], f[1], f[2], f[3])) return QStringLiteral("(MF)") + QLatin1String(f);
    if (first == FCC("WMVP")) return Short ? QStringLiteral("WM Image 9 (WMVP)") : QStringLiteral("Windows Media Image 9 (WMVP)");
    if (first == FCC("WVP2"))
      return Short ? QStringLiteral("WM Image 9v2 (WVP2)") : QStringLiteral("Windows Media Image 9v2 (WVP2)");
    if (first == FCC("WMVA")) return Short ? QStringLiteral("WM Video Adv. (WMVA)") : QStringLiteral("WM Video Advanced (WMVA)");
    if (first == 0x163) return QStringLiteral("WM Audio Lossless");
    if (first == 0x162) return QStringLiteral("WM Audio 9");
    if (first == 0x161) return QStringLiteral("WM Audio 8");
    if (first == 0x130) return QStringLiteral("(WM)ACELPnet");
    if (first == 0xA) return Short ? QStringLiteral("WM Speech (WMSP1)") : QStringLiteral("Windows Media Speech (WMSP1)");
  }
  if (!base) return QStringLiteral("UnKnown ") + GuidText(Subtype);
  if (first > 0xFFFE) return FourChars(first);
  if (const char* n = FindCode(kWaveTags, first)) return QString::fromLatin1(n);
  return QString();
}

QString MediaTypeToText(const TAM_MEDIA_TYPE& mt, bool Short) {
  QString s = Short ? QString() : QStringLiteral("Major Type: ");
  struct TMajor {
    const TGUID* Guid;
    const char* Name;
    bool LongOnly;
  };
  static const TMajor kMajors[] = {
      {&MEDIATYPE_AnalogAudio, "AnalogAudio", false}, {&MEDIATYPE_AnalogVideo, "Analogvideo", false},
      {&MEDIATYPE_Audio, "Audio", true}, {&MEDIATYPE_Video, "Video", true},
      {&MEDIATYPE_AUXLine21Data, "AUXLine21Data", false}, {&MEDIATYPE_File, "File", false},
      {&MEDIATYPE_Interleaved, "Interleaved", false}, {&MEDIATYPE_LMRT, "LMRT", false},
      {&MEDIATYPE_Midi, "Midi", false}, {&MEDIATYPE_MPEG2_PES, "MPEG2_PES", false},
      {&MEDIATYPE_ScriptCommand, "ScriptCommand", false}, {&MEDIATYPE_Stream, "Stream", false},
      {&MEDIATYPE_Text, "Text", false}, {&MEDIATYPE_Timecode, "Timecode", false},
      {&MEDIATYPE_URL_STREAM, "URL_STREAM", false}};
  bool known = false;
  for (const TMajor& m : kMajors)
    if (mt.majortype == *m.Guid) {
      known = true;
      if (!(m.LongOnly && Short)) s += QLatin1String(m.Name);
    }
  if (!known) s += QStringLiteral("UnKnown ");
  if (!Short) s += QStringLiteral(" - Sub Type: ");
  else if (!s.isEmpty()) s += QLatin1Char('@');
  s += MediaSubtypeToName(mt.subtype, Short);
  s += Short ? QStringLiteral(" ") : QStringLiteral(", Format: ");

  TQMT_MediaInfoTypePointers p;
  MediaType_GetVideoInfo(&mt, p);
  const TGUID& f = mt.formattype;
  if (f == FORMAT_VideoInfo) {
    s += Short ? QStringLiteral("VI: ") + VideoPart(p.FVideoInfoHeader ? p.FbmiHeader : nullptr, false)
               : QStringLiteral("VideoInfo ") + VideoPart(p.FVideoInfoHeader ? p.FbmiHeader : nullptr, true);
  } else if (f == FORMAT_VideoInfo2) {
    s += Short ? QStringLiteral("VI2: ") + VideoPart(p.FVideoInfoHeader2 ? p.FbmiHeader : nullptr, false)
               : QStringLiteral("VideoInfo2 ") + VideoPart(p.FVideoInfoHeader2 ? p.FbmiHeader : nullptr, true);
  } else if (f == FORMAT_WaveFormatEx) {
    const TWAVEFORMATEX* w = p.FWaveFormatEx;
    if (Short) {
      if (w) s += QStringLiteral("(%1Hz, %2)").arg(w->nSamplesPerSec).arg(w->nChannels);
    } else {
      s += QStringLiteral(" WaveFormatTag: ");
      if (w) {
        const char* tag = FindCode(kFormatTags, w->wFormatTag);
        s += tag ? QString::fromLatin1(tag) : QString::number(w->wFormatTag);
        s += QStringLiteral("(%1 Hertz, %2 Bits, %3 Channels)").arg(w->nSamplesPerSec).arg(w->wBitsPerSample).arg(w->nChannels);
      }
    }
  } else if (f == FORMAT_MPEGVideo) {
    s += QStringLiteral("MPEGVideo ") + VideoPart(p.FMPEG1VideoInfo ? p.FbmiHeader : nullptr, true);
  } else if (f == FORMAT_MPEG2Video) {
    s += QStringLiteral("MPEGStreams ") + VideoPart(p.FMPEG2VideoInfo ? p.FbmiHeader : nullptr, true);
  } else if (f == FORMAT_DvInfo) {
    s += QStringLiteral("DvInfo");
  } else if (f == FORMAT_MPEGStreams) {
    s += QStringLiteral("MPEGStreams");
  } else if (f == FORMAT_DolbyAC3) {
    s += QStringLiteral("DolbyAC3");
  } else if (f == FORMAT_MPEG2Audio) {
    s += QStringLiteral("MPEG2Audio");
  } else if (f == FORMAT_DVD_LPCMAudio) {
    s += QStringLiteral("DVD_LPCMAudio");
  } else if (f == WMFORMAT_Script) {
    s += QStringLiteral("WM_Script");
  } else if (f == WMFORMAT_WebStream) {
    s += QStringLiteral("WM_WebStream");
  } else if (!(f == GUID_NULL)) {
    s += QStringLiteral("Unknown format");
  }
  return s;
}
