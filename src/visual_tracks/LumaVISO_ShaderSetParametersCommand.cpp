/*
 * Supplies the class data of a set-parameters command. Reading one from a stream runs the
 * inherited read first, then forces an update for its address, so that update comes after the data
 * is loaded.
 */
#include "visual_tracks/LumaVISO_ShaderSetParametersCommand.h"

#include "visual_tracks/LumaVISO_LoadObjectCommand.h"

TCustomCommandClass TLumaVISOShaderSetParametersCommand::StaticClass() {
  static const TLumaVISOClassInfoOf<TLumaVISOShaderSetParametersCommand, TLumaVISOCustomSetParametersCommandClassInfo>
      info(QStringLiteral("TLumaVISOShaderSetParametersCommand"), TLumaVISOCustomSetParametersCommand::StaticClass(), 120,
           QStringLiteral("Shader: Set parameters"));
  return &info;
}

void TLumaVISOShaderSetParametersCommand::BinaryReadData(TQMTFileStream& Datei) {
  TLumaVISOCustomSetParametersCommand::BinaryReadData(Datei);
  VisualTracksObjectDevices().ForceUpdate(Address(), true);
}
