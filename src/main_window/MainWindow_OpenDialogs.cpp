/*
 * Creates three file dialogs once and reuses them, with the file types filled in at each opening
 * through one shared routine.
 */
#include "main_window/MainWindow_OpenDialogs.h"

#include "ui/QMT_Components.h"


// Main owns this object and this object owns the dialogs, so they are all deleted together with
// Main.
TMainWindowOpenDialogs::TMainWindowOpenDialogs(QObject* Main) : QObject(Main) {
  setObjectName(QStringLiteral("MainWindowOpenDialogs"));
  const auto make = [this](const char* Name, const QString& Title, uint32_t Options) {
    auto* d = new TQMTOpenDialog(this, Options);
    d->setObjectName(QString::fromLatin1(Name));
    d->Title = Title;
    return d;
  };
  const uint32_t existing = ofPathMustExist | ofFileMustExist | ofEnableSizing;
  // Unlike the other two, this dialog gets no title of its own and no ofEnableSizing.
  QMTOpenDialog_3DModelFiles = make("QMTOpenDialog_3DModelFiles", QString(), ofPathMustExist | ofFileMustExist);
  QMTOpenDialog_Shaderfile = make("QMTOpenDialog_Shaderfile", QStringLiteral("Open a shader file..."), existing);
  OpenDialog_StreamingMediaFiles =
      make("OpenDialog_StreamingMediaFiles", QStringLiteral("Open a streaming media file..."), existing);
}

bool TMainWindowOpenDialogs::Run(TQMTOpenDialog* Dialog, const TFileTypeDescrArray& Types, QString& Name) {
  // The filter is rebuilt from the table each time, and the index goes back to the first entry, so
  // an earlier choice of file type does not carry over.
  Dialog->Filter = FileTypesOpenDialogFilter(Types);
  Dialog->FilterIndex = 1;
  return ExecuteOpenDialogWithName(Dialog, Name);
}

bool TMainWindowOpenDialogs::Open3DModelFile(QString& Name) {
  return Run(QMTOpenDialog_3DModelFiles, Model3DFileTypes, Name);
}
bool TMainWindowOpenDialogs::OpenShaderFile(QString& Name) { return Run(QMTOpenDialog_Shaderfile, ShaderFileTypes, Name); }
bool TMainWindowOpenDialogs::OpenStreamingMediaFile(QString& Name) {
  return Run(OpenDialog_StreamingMediaFiles, StreamingMediaFileTypes, Name);
}
