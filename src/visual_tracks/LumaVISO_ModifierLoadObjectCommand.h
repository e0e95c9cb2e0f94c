#pragma once
// The modifier load-object command: which modifier picture the modifier device of its address
// holds from its start on, the object quantity the picture drives (target), how a vertex
// samples it (source) and how it is addressed beyond its edges. Its picture comes from the
// shared picture documents (IVisualTracksPictureFiles).

#include "render/foundation/QMT_Renderer_Types_Defaults.h"
#include "render/foundation/QMT_Renderer_Types_DeviceStatus.h"
#include "render/objects/QMT_Bitmap.h"
#include "visual/LumaVISO_DeviceCommandValues.h"
#include "visual_tracks/LumaVISO_LoadObjectCommand.h"

#include <QString>

#include <array>
#include <cstdint>



// A stored target or source ID back to its value; an ID outside the table gives Default.
TModifierImageTarget ModifierImageTargetFromID(int64_t ID, TModifierImageTarget Default);
TModifierImageSource ModifierImageSourceFromID(int64_t ID, TModifierImageSource Default);
QString ModifierImageTargetText(TModifierImageTarget Target);
QString ModifierImageSourceText(TModifierImageSource Source);
QString ImageAddressingText(TQMT_ImageAddressing Addressing);

class TLumaVISOModifierLoadObjectCommand : public TLumaVISOCustomLoadObjectCommand,
                                           public ILumaVISOModifierLoadObject {
 public:
  static TCustomCommandClass StaticClass();
  ~TLumaVISOModifierLoadObjectCommand() override;

  void WriteData(TSectionItemDatei& ZielDatei, const QString& Section) override;
  void LoadData(TSectionItemDatei& ZielDatei, const QString& Section) override;
  void BinaryWriteData(TQMTFileStream& Datei) override;
  void BinaryReadData(TQMTFileStream& Datei) override;
  void LoadReferenceDataFromCommand(TCustomCommand* ACommand, bool Also_Dauer) override;
  bool UsedFileNamesToStringList(QStringList& AStringList) override;
  void UsedFilesWereUpdated() override;
  bool IsFileUsed(const QString& FileName) override;
  QString GetModeDescription(TMehrSpurmodus AMode, TGetModeDescriptionLevels Level) override;
  // The picture's thumbnail (or "No image") at the block's start, then the load-object block.
  void Paint(TCustomSpurControl* SpurControl, int32_t Ebene, QPainter* SpurGraph) override;

  // ILumaVISOModifierLoadObject (read by the modifier device).
  TModifierImageTarget ModifierTarget() const override { return FModifierTarget; }
  TModifierImageSource ModifierSource() const override { return FModifierSource; }
  TQMT_ImageAddressing GetImageAddressing(int32_t Index) const override;
  TQMT_Bitmap* ModifierImage() const override { return FModifierImage; }

  const QString& ModifierImageFile() const { return FModifierImageFile; }
  void SetModifierImageFile(const QString& Name);
  void SetModifierTarget(TModifierImageTarget Value) { FModifierTarget = Value; }
  void SetModifierSource(TModifierImageSource Value) { FModifierSource = Value; }
  void SetImageAddressing(int32_t Index, TQMT_ImageAddressing Value);
  void Reload(bool Rebuild);

 protected:
  TLumaVISOModifierLoadObjectCommand() = default;
  void ReleaseImage();

  TQMT_Bitmap* FModifierImage = nullptr;
  QString FModifierImageFile;
  TModifierImageTarget FModifierTarget = mitPosX;
  TModifierImageSource FModifierSource = misVertexPos;
  std::array<TQMT_ImageAddressing, 3> FImageAddressing{iaClamp, iaClamp, iaClamp};

  template <class, class>
  friend class TFadeValuesCommandClassInfoOf;
};
