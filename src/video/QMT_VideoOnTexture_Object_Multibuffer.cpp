/*
 * Tags log text "Video-engine"; Find's DirectShow branch bypasses it, using "Global".
 */
#include "video/QMT_VideoOnTexture_Object_Multibuffer.h"

#include "core/Globale_Definitionen_Log.h"

void VideoEngineLog(const QString& Text) {
  CallLogCallback(Text, true, QStringLiteral("Video-engine"), false);
}
