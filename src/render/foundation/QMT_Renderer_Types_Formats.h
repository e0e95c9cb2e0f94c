#pragma once
// Pixel formats in the two numbering systems the renderer meets (DXGI and Direct3D 9 with its
// FOURCCs): conversions, long and short names, pixel and row sizes, and the texts of the
// display-mode properties that the adapter enumeration logs.

#include <QString>

#include <cstdint>

class QScreen;

using DXGI_FORMAT = uint32_t;

// Multisampling of a surface: sample count and quality level.
struct DXGI_SAMPLE_DESC {
  uint32_t Count = 1;
  uint32_t Quality = 0;
};
using D3DFORMAT = uint32_t;

// The DXGI formats the renderer names in code.
constexpr DXGI_FORMAT DXGI_FORMAT_UNKNOWN = 0;
constexpr DXGI_FORMAT DXGI_FORMAT_R32G32B32A32_FLOAT = 2;
constexpr DXGI_FORMAT DXGI_FORMAT_R32G32B32_FLOAT = 6;
constexpr DXGI_FORMAT DXGI_FORMAT_R16G16B16A16_FLOAT = 10;
constexpr DXGI_FORMAT DXGI_FORMAT_R16G16B16A16_UNORM = 11;
constexpr DXGI_FORMAT DXGI_FORMAT_R32G32_FLOAT = 16;
constexpr DXGI_FORMAT DXGI_FORMAT_R32G8X24_TYPELESS = 19;
constexpr DXGI_FORMAT DXGI_FORMAT_D32_FLOAT_S8X24_UINT = 20;
constexpr DXGI_FORMAT DXGI_FORMAT_R10G10B10A2_UNORM = 24;
constexpr DXGI_FORMAT DXGI_FORMAT_R8G8B8A8_UNORM = 28;
constexpr DXGI_FORMAT DXGI_FORMAT_R8G8B8A8_UNORM_SRGB = 29;
constexpr DXGI_FORMAT DXGI_FORMAT_R16G16_FLOAT = 34;
constexpr DXGI_FORMAT DXGI_FORMAT_R16G16_UNORM = 35;
constexpr DXGI_FORMAT DXGI_FORMAT_R32_TYPELESS = 39;
constexpr DXGI_FORMAT DXGI_FORMAT_D32_FLOAT = 40;
constexpr DXGI_FORMAT DXGI_FORMAT_R32_FLOAT = 41;
constexpr DXGI_FORMAT DXGI_FORMAT_R32_UINT = 42;
constexpr DXGI_FORMAT DXGI_FORMAT_R32_SINT = 43;
constexpr DXGI_FORMAT DXGI_FORMAT_R24G8_TYPELESS = 44;
constexpr DXGI_FORMAT DXGI_FORMAT_D24_UNORM_S8_UINT = 45;
constexpr DXGI_FORMAT DXGI_FORMAT_R8G8_UNORM = 49;
constexpr DXGI_FORMAT DXGI_FORMAT_R16_TYPELESS = 53;
constexpr DXGI_FORMAT DXGI_FORMAT_R16_FLOAT = 54;
constexpr DXGI_FORMAT DXGI_FORMAT_D16_UNORM = 55;
constexpr DXGI_FORMAT DXGI_FORMAT_R16_UNORM = 56;
constexpr DXGI_FORMAT DXGI_FORMAT_R16_UINT = 57;
constexpr DXGI_FORMAT DXGI_FORMAT_R8_UNORM = 61;
constexpr DXGI_FORMAT DXGI_FORMAT_B8G8R8A8_UNORM = 87;
constexpr DXGI_FORMAT DXGI_FORMAT_B8G8R8X8_UNORM = 88;
constexpr DXGI_FORMAT DXGI_FORMAT_B8G8R8A8_UNORM_SRGB = 91;
constexpr DXGI_FORMAT DXGI_FORMAT_NV12 = 103;
constexpr DXGI_FORMAT DXGI_FORMAT_P010 = 104;
constexpr DXGI_FORMAT DXGI_FORMAT_P016 = 105;
constexpr DXGI_FORMAT DXGI_FORMAT_YUY2 = 107;

constexpr uint32_t MakeFourCC(char a, char b, char c, char d) {
  return uint32_t(uint8_t(a)) | uint32_t(uint8_t(b)) << 8 | uint32_t(uint8_t(c)) << 16 |
         uint32_t(uint8_t(d)) << 24;
}

// The six driver FOURCC codes.
constexpr D3DFORMAT FOURCC_NULL = MakeFourCC('N', 'U', 'L', 'L');
constexpr D3DFORMAT FOURCC_RESZ = MakeFourCC('R', 'E', 'S', 'Z');
constexpr D3DFORMAT FOURCC_INTZ = MakeFourCC('I', 'N', 'T', 'Z');
constexpr D3DFORMAT FOURCC_RAWZ = MakeFourCC('R', 'A', 'W', 'Z');
constexpr D3DFORMAT FOURCC_DF16 = MakeFourCC('D', 'F', '1', '6');
constexpr D3DFORMAT FOURCC_DF24 = MakeFourCC('D', 'F', '2', '4');

// Media Foundation's mapping; an unmappable non-zero format logs one failure line and gives 0.
D3DFORMAT DXGI_FormatToD3D9(DXGI_FORMAT Format);
DXGI_FORMAT D3D9FormatToDXGI(D3DFORMAT Format);

// Standard name without "DXGI_FORMAT_", any case; 0 for anything else.
DXGI_FORMAT DXGI_FormatFromName(const QString& Name);
QString DXGI_FormatToName(DXGI_FORMAT Format, bool Short);
QString DXGI_FormatToName(int32_t Format);

// Asks the renderer tools library (0 while it is not bound).
uint32_t DXGIFormatToBytesPerPixel(DXGI_FORMAT Format);
uint32_t DXGI_BitsPerPixel(DXGI_FORMAT Format);
// Block, packed and planar formats only (0); every other format E_FAIL with nothing written.
int32_t DXGI_ComputePitch(int32_t Width, int32_t Height, DXGI_FORMAT Format, uint64_t* SliceSize,
                          uint64_t* RowPitch, uint64_t* RowCount);

D3DFORMAT D3DFormatFromName(const QString& Name);
QString D3DFormatToName(D3DFORMAT Format);
float D3DFormatBytesPerPixel(D3DFORMAT Format);

QString ScanlineOrderToText(int32_t ScanlineOrder);
QString ScalingToText(int32_t Scaling);
// Refresh rate: the single-precision quotient with up to 7 decimals; "!0!" for a zero denominator.
QString RationalToText(uint32_t Numerator, uint32_t Denominator);
// The monitor's device name (at most 32 characters); empty without a monitor.
QString MonitorDeviceName(const QScreen* Monitor);
