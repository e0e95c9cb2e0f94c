/*
 * Declares the filter configuration and the GUID helpers around it. Callers change values through
 * setters, bracket groups of changes with BeginUpdate and EndUpdate, and store the result either
 * under text keys or in a binary stream. The data object given to the constructor links a
 * configuration to its informator and player; without one it is a plain value holder. -1 marks an
 * index as not chosen.
 */
#pragma once
// One preferred DirectShow filter with its pins and output format, found again by name and
// class ID; bound to a description, its changes reach that description's video player.

#include "render/foundation/QMT_Renderer_Types_MediaTypes.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <mutex>

class TSectionItemDatei;
class TQMTFileStream;
class TQMT_StreamingMediaDataObject;

// Upper-case registry form "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}".
QString GUIDToText(const TGUID& Guid);
// The null GUID for text that is no GUID.
TGUID TextToTGUIDSafe(const QString& Text);

namespace MediaGUIDs {
// Category class ID that SetNDISourceFilterConfiguration enters for the NDI source filter.
inline constexpr TGUID CLSID_LegacyAmFilterCategory = {0x083863F1, 0x70DE, 0x11D0, {0xBD, 0x40, 0x00, 0xA0, 0xC9, 0x11, 0xCE, 0x86}};
}

class TQMT_DShowFilterConfiguration {
 public:
  // The data object may be null: the setters then still store their values, but no player and no
  // source name is updated. The pointer cannot be exchanged later.
  explicit TQMT_DShowFilterConfiguration(TQMT_StreamingMediaDataObject* _Assigned_StreamingMediaDataObject = nullptr);
  // The mutex and the atomic counter cannot be copied, and the binding to a data object should not
  // travel with the values. CopyDataFrom transfers the values alone.
  TQMT_DShowFilterConfiguration(const TQMT_DShowFilterConfiguration&) = delete;
  TQMT_DShowFilterConfiguration& operator=(const TQMT_DShowFilterConfiguration&) = delete;

  // Raises the nesting level; must be matched by one EndUpdate, or later changes never reach the
  // player.
  void BeginUpdate() { ++FUpdateCounter; }
  void EndUpdate();

  // The getters for GUIDs and texts return references to the fields, so a later setter changes
  // what the caller sees. Take a copy to keep a value.
  const TGUID& CategoryCLSID() const { return FCategoryCLSID; }
  int32_t CategoryIndex() const { return FCategoryIndex; }
  const QString& CategoryName() const { return FCategoryName; }
  const TGUID& FilterCLSID() const { return FFilterCLSID; }
  int32_t FilterIndex() const { return FFilterIndex; }
  const QString& FilterName() const { return FFilterName; }
  const QString& FilterNameDescr() const { return FFilterNameDescr; }
  int32_t PinIndex_PreferredVideoIn() const { return FPinIndex_PreferredVideoIn; }
  int32_t PinIndex_PreferredVideoOut() const { return FPinIndex_PreferredVideoOut; }
  int32_t MediaFormatIndex_PreferredVideoOut() const { return FMediaFormatIndex_PreferredVideoOut; }
  int32_t MediaFormatPreferredVideoOut_SourceX() const { return FMediaFormatPreferredVideoOut_SourceX; }
  int32_t MediaFormatPreferredVideoOut_SourceY() const { return FMediaFormatPreferredVideoOut_SourceY; }
  int32_t MediaFormatPreferredVideoOut_DestX() const { return FMediaFormatPreferredVideoOut_DestX; }
  int32_t MediaFormatPreferredVideoOut_DestY() const { return FMediaFormatPreferredVideoOut_DestY; }
  int32_t MediaFormatPreferredVideoOut_Frametime() const { return FMediaFormatPreferredVideoOut_Frametime; }

  void SetCategoryCLSID(const TGUID& Value);
  void SetCategoryIndex(int32_t Value);
  void SetCategoryName(const QString& Value);
  void SetFilterCLSID(const TGUID& Value);
  void SetFilterIndex(int32_t Value);
  void SetFilterName(const QString& Value);
  void SetFilterNameDescr(const QString& Value);
  void SetPinIndex_PreferredVideoIn(int32_t Value);
  void SetPinIndex_PreferredVideoOut(int32_t Value);
  void SetMediaFormatIndex_PreferredVideoOut(int32_t Value);
  void SetMediaFormatPreferredVideoOut_SourceX(int32_t Value);
  void SetMediaFormatPreferredVideoOut_SourceY(int32_t Value);
  void SetMediaFormatPreferredVideoOut_DestX(int32_t Value);
  void SetMediaFormatPreferredVideoOut_DestY(int32_t Value);
  void SetMediaFormatPreferredVideoOut_Frametime(int32_t Value);

  void Reset();
  // True when values were taken over, false for a null, identical or equal source.
  bool CopyDataFrom(const TQMT_DShowFilterConfiguration* FSource);
  bool SameDataAs(const TQMT_DShowFilterConfiguration* FSource) const;

  // IndexStr goes in front of each key name when Prefix is true and behind it otherwise.
  void LoadData(TSectionItemDatei& ZielDatei, const QString& Section, const QString& IndexStr, bool Prefix);
  void WriteData(TSectionItemDatei& ZielDatei, const QString& Section, const QString& IndexStr, bool Prefix) const;
  void LoadData(TSectionItemDatei& ZielDatei, const QString& Section, int32_t Index);
  void WriteData(TSectionItemDatei& ZielDatei, const QString& Section, int32_t Index) const;
  void BinaryReadData(TQMTFileStream& Datei);
  void BinaryWriteData(TQMTFileStream& Datei) const;

  // No filter properties are held; nothing to write.
  void WritePropertysToFilter() {}

  TQMT_StreamingMediaDataObject* Assigned_StreamingMediaDataObject() const { return FAssigned_StreamingMediaDataObject; }

 private:
  void TriggerPlayerUpdate();
  bool IsCaptureDeviceConfigOfCaptureSource() const;

  // Recursive because CopyDataFrom and the readers hold it while calling setters that lock it
  // again; a plain mutex would block there. Mutable so that the const writers and SameDataAs can
  // lock.
  mutable std::recursive_mutex FAccessCS;
  // Nesting depth of the update brackets. Atomic because BeginUpdate and EndUpdate change it
  // without taking FAccessCS.
  std::atomic<int32_t> FUpdateCounter{0};
  // Not owned; it must outlive this object or at least its last setter call.
  TQMT_StreamingMediaDataObject* FAssigned_StreamingMediaDataObject;
  TGUID FCategoryCLSID{};
  // A negative value means no category, and then the stored forms consist of this index alone.
  int32_t FCategoryIndex = -1;
  QString FCategoryName;
  int32_t FFilterIndex = -1;
  QString FFilterName;
  QString FFilterNameDescr;
  TGUID FFilterCLSID{};
  int32_t FPinIndex_PreferredVideoIn = -1;
  int32_t FPinIndex_PreferredVideoOut = -1;
  // At -1 the five format numbers below are neither written nor read.
  int32_t FMediaFormatIndex_PreferredVideoOut = -1;
  int32_t FMediaFormatPreferredVideoOut_DestX = 0;
  int32_t FMediaFormatPreferredVideoOut_DestY = 0;
  int32_t FMediaFormatPreferredVideoOut_SourceY = 0;
  int32_t FMediaFormatPreferredVideoOut_SourceX = 0;
  int32_t FMediaFormatPreferredVideoOut_Frametime = 0;
};

// A name beginning "ndi://" (exact case) makes Config name the "NDI Source" filter of the
// DirectShow filter category; true when it did.
bool SetNDISourceFilterConfiguration(TQMT_DShowFilterConfiguration& Config, const QString& SourceName);
