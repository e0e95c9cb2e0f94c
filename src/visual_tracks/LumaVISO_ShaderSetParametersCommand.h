#pragma once
// The shader set-parameters command: a set-parameters command of the object track with no
// values and no keys of its own. No track offers it and no class slot holds it, so no project
// contains one; its editor exists for the day one does.

#include "visual_tracks/LumaVISO_CustomFadeValuesCommand.h"

class TLumaVISOShaderSetParametersCommand : public TLumaVISOCustomSetParametersCommand {
 public:
  static TCustomCommandClass StaticClass();
  float MaxValue(int32_t) const override { return 1.0f; }
  // The object device of the address takes its complete state again.
  void BinaryReadData(TQMTFileStream& Datei) override;

 protected:
  TLumaVISOShaderSetParametersCommand() = default;
  template <class, class>
  friend class TFadeValuesCommandClassInfoOf;
};
