#pragma once
// The main window's open dialogs for 3D-model, shader and streaming-media files, which the
// command editors reach through their hook. Each dialog's filter comes from the program's
// file-type table of its kind, read when the dialog opens (the tables are built at start-up).
//
// Main thread only.

#include "core/Globale_Definitionen_FileTypes.h"
#include "visual/LumaVISO_PictureFiles.h"

#include <QObject>
#include <QString>

class TQMTOpenDialog;

class TMainWindowOpenDialogs final : public QObject {
  Q_OBJECT
 public:
  explicit TMainWindowOpenDialogs(QObject* Main);
  // Presets the dialog with Name; true with the choice in Name.
  bool Open3DModelFile(QString& Name);
  bool OpenShaderFile(QString& Name);
  bool OpenStreamingMediaFile(QString& Name);

  TQMTOpenDialog* QMTOpenDialog_3DModelFiles = nullptr;
  TQMTOpenDialog* QMTOpenDialog_Shaderfile = nullptr;
  TQMTOpenDialog* OpenDialog_StreamingMediaFiles = nullptr;

 private:
  static bool Run(TQMTOpenDialog* Dialog, const TFileTypeDescrArray& Types, QString& Name);
};
