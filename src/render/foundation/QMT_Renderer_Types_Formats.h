#pragma once
// Pixel formats in the two numbering systems the renderer meets (DXGI and Direct3D 9 with its
// FOURCCs): conversions, long and short names, pixel and row sizes, and the texts of the
// display-mode properties that the adapter enumeration logs.

#include <QString>

#include <cstdint>

class QScreen;

using DXGI_FORMAT = uint32_t;
using D3DFORMAT = uint32_t;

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
