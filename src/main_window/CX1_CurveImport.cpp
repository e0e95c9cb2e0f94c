/*
 * Turns two files of 256-byte blocks into curve files, point by point. Import switches off the
 * manager's own shaping of new curves, lets the operator choose the folders, and passes them to
 * ImportFiles, which reads each source whole and then writes its curves. The two sources are
 * independent: when one fails, it is reported and the other is still imported. File names are
 * appended straight to the folder strings, so these must end in '/'; on the way through the dialog
 * FolderOf sees to that.
 */
#include "main_window/CX1_CurveImport.h"

#include "core/Datei_Stream.h"
#include "core/Globale_Definitionen_Log.h"
#include "core/Globale_Definitionen_Text.h"
#include "platform/Win32_Types.h"
#include "project/Curve_Manager.h"
#include "ui/ORVDialogMessage.h"
#include "ui/QMT_Components.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

namespace {

const QString kLogTag = QStringLiteral("CX1 curve import");
const QString kErrorCaption = QStringLiteral("Caldrix1 Curve import error");

// The folder of a path, with its trailing '/'; empty for an empty path.
QString FolderOf(const QString& Path) {
  if (Path.isEmpty()) return {};
  if (Path.endsWith(QLatin1Char('/'))) return Path;
  const QFileInfo info(Path);
  // The disk decides whether the last part is a folder: "/a/b" becomes "/a/b/" when b is an
  // existing folder, otherwise "/a/". A bare file name gives "./".
  if (info.isDir()) return Path + QLatin1Char('/');
  QString folder = info.path();
  // A file in the root already has "/" as its path and must not get a second one.
  if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
  return folder;
}

QLineEdit* AddPathGroup(QWidget* Parent, QVBoxLayout* Layout, const QString& Caption, const QString& Name,
                        QPushButton*& Browse, const QString& BrowseName) {
  auto* group = new QGroupBox(Caption, Parent);
  auto* row = new QHBoxLayout(group);
  auto* edit = new QLineEdit(group);
  edit->setObjectName(Name);
  edit->setReadOnly(true);
  edit->setMinimumWidth(360);
  row->addWidget(edit);
  Browse = new QPushButton(QStringLiteral("browse..."), group);
  Browse->setObjectName(BrowseName);
  // In a Qt dialog an auto-default button can take the Enter key; browsing should start by a
  // deliberate click.
  Browse->setAutoDefault(false);
  row->addWidget(Browse);
  Layout->addWidget(group);
  return edit;
}

// A chosen file puts its folder into the edit.
void BrowseInto(QLineEdit* Edit, QWidget* Owner, const QString& Title, const QString& Filter, uint32_t Options) {
  TQMTOpenDialog dialog(Owner, Options);
  dialog.Title = Title;
  dialog.Filter = Filter;
  dialog.InitialDir = FolderOf(Edit->text());
  // A cancelled dialog leaves the edit as it was. The chosen file name itself is dropped, as the
  // import uses fixed names.
  if (dialog.Execute() && !dialog.FileName.isEmpty()) Edit->setText(FolderOf(dialog.FileName));
}

}  // namespace

TForm_CX1_CurveImport_DLG::TForm_CX1_CurveImport_DLG(QWidget* AOwner) : TForm_DododizeDLG(AOwner) {
  setObjectName(QStringLiteral("Form_CX1_CurveImport_DLG"));
  setWindowTitle(QStringLiteral("Import Caldrix1 fade and blink curves"));
  setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint);
  auto* v = new QVBoxLayout(Panel_All_Settings);
  Edit_SourcePath = AddPathGroup(Panel_All_Settings, v,
                                 QStringLiteral("Caldrix1 Curves source-path (where are ORV.BLE and ORV.BLI files)"),
                                 QStringLiteral("Edit_SourcePath"), Button_BrowseSource,
                                 QStringLiteral("Button_BrowseSource"));
  Edit_DestPath = AddPathGroup(Panel_All_Settings, v, QStringLiteral("Caldrix2 Curves destination-path"),
                               QStringLiteral("Edit_DestPath"), Button_BrowseDest, QStringLiteral("Button_BrowseDest"));
  Button_OK->setText(QStringLiteral("OK"));
  Button_CANCEL->setText(QStringLiteral("CANCEL"));
  connect(Button_BrowseSource, &QPushButton::clicked, this, [this] { Button_BrowseSourceClick(); });
  connect(Button_BrowseDest, &QPushButton::clicked, this, [this] { Button_BrowseDestClick(); });
  adjustSize();
  setFixedSize(sizeHint());
  // Centred on the screen it opens on.
  if (QScreen* screen = AOwner ? AOwner->screen() : QGuiApplication::primaryScreen()) {
    // The size is final here because setFixedSize came before. On a free area of 1920 x 1080 at
    // the origin, a 400 x 200 window has its centre moved to (959, 539) and so lands at (760,
    // 440).
    QRect placed = rect();
    placed.moveCenter(screen->availableGeometry().center());
    move(placed.topLeft());
  }
}

void TForm_CX1_CurveImport_DLG::Button_BrowseSourceClick() {
  BrowseInto(Edit_SourcePath, this, QStringLiteral("Select source path where is ORV.BLE and ORV.BLI"),
             QStringLiteral("Caldrix1 Curves (ORV.BLE; ORV.BLI)|ORV.BLE;ORV.BLI"), ofPathMustExist | ofFileMustExist);
}

// Unlike the source, the file need not exist: the folder may hold no curves yet, and a typed name
// serves just to point at it.
void TForm_CX1_CurveImport_DLG::Button_BrowseDestClick() {
  BrowseInto(Edit_DestPath, this, QStringLiteral("Select destination path for imported curves"),
             QStringLiteral("Caldrix2 Curves (*.CRV)|*.CRV"), ofPathMustExist);
}

bool TCX1_CurveImport_DLG::Execute() {
  TForm_CX1_CurveImport_DLG form(QApplication::activeWindow());
  form.Edit_SourcePath->setText(SourcePath);
  form.Edit_DestPath->setText(DestPath);
  // Cancelling returns before the assignments, so the holder keeps the folders of the last
  // confirmed run for the next opening.
  if (ShowModal(form) != mrOk) return false;
  SourcePath = FolderOf(form.Edit_SourcePath->text());
  DestPath = FolderOf(form.Edit_DestPath->text());
  return true;
}

TCX1_CurveImport_DLG& CX1_CurveImport_DLG() {
  static TCX1_CurveImport_DLG holder;
  return holder;
}

// Mirrors the curve: byte 0 gives CurveValueOne itself, and byte 128 gives CurveValueOne -
// 1073741824. The largest byte, 255 << 23 = 2139095040, still fits into 32 signed bits.
int32_t TImportCX1Curves::FlashDownValue(uint8_t Byte) { return CurveValueOne - FadeValue(Byte); }

QByteArray TImportCX1Curves::ReadCurveFile(const QString& FileName, const TReport& Report) {
  // The failure paths share this: log, tell Report if there is one, and hand back the empty array
  // that callers test for.
  const auto fail = [&](const QString& Text) {
    LogEntry(Text + QStringLiteral(" (") + FileName + QLatin1Char(')'), true, false, kLogTag);
    if (Report) Report(Text, kErrorCaption);
    return QByteArray();
  };
  QString name = FileNameAsOnDisk(FileName);  // the older system spelt file names in any case
  if (name.isEmpty() || !FileExistsEx(name)) return fail(FileName + QStringLiteral(" not found"));
  TQMTFileStream stream(name, fmOpenRead, false, false);
  if (!stream.Open(false)) return fail(FileName + QStringLiteral(" not found"));
  QByteArray all(CX1CurveFileSize, Qt::Uninitialized);
  // A shorter file fails as a whole, so the uninitialized rest of the buffer never gets out. In a
  // longer file the bytes after the first 2650 are not looked at.
  if (stream.ReadBuffer(all.data(), CX1CurveFileSize) != CX1CurveFileSize) return fail(QStringLiteral("ReadBuffer failed"));
  // Cuts off header and trailer: 2650 - 326 - 20 = 2304 bytes, which is nine blocks of 256.
  return all.mid(CX1CurveHeaderSize, 256 * CX1CurveCount);
}

bool TImportCX1Curves::ImportFiles(TGlobalCurveManager* Curves, const QString& SourcePath, const QString& DestPath,
                                   const TReport& Report) {
  if (!Curves) {
    LogEntry(QStringLiteral("No curve manager: nothing imported"), true, false, kLogTag);
    return false;
  }
  // N counts from 1 and P from 0, so block 2, point 5 is byte 261. The highest index used, block 9
  // with point 255, is 2303, the last byte ReadCurveFile returns.
  const auto block = [](const QByteArray& Data, int32_t N, int32_t P) {
    return static_cast<uint8_t>(Data[(N - 1) * 256 + P]);
  };
  const auto write = [&](const QString& Name, int32_t Points, const std::function<int32_t(int32_t)>& Value) {
    // A curve the manager does not give (the question cancelled) is left out. Not searched: a
    // namesake in another show's folder must not take the destination's values.
    TCurve* curve = Curves->Get_Curve(DestPath + Name + QStringLiteral(".CRV"), false);
    if (!curve) {
      LogEntry(QStringLiteral("Curve not created: ") + DestPath + Name + QStringLiteral(".CRV"), true, false, kLogTag);
      return;
    }
    for (int32_t p = 0; p < Points; ++p) curve->SetValueAtPosititon(p, Value(p));
  };

  const QByteArray fade = ReadCurveFile(SourcePath + QStringLiteral("ORV.BLE"), Report);
  if (!fade.isEmpty())
    for (int32_t n = 1; n <= CX1CurveCount; ++n)
      write(QStringLiteral("Fade") + QString::number(n), 256, [&](int32_t p) { return FadeValue(block(fade, n, p)); });

  const QByteArray flash = ReadCurveFile(SourcePath + QStringLiteral("ORV.BLI"), Report);
  if (!flash.isEmpty()) {
    // Each flash block holds two curves of 128 points: bytes 0 to 127 rise, and bytes 128 to 255
    // are the way down, stored inverted. Point 0 of FlashDown1 therefore comes from byte 128.
    for (int32_t n = 1; n <= CX1CurveCount; ++n)
      write(QStringLiteral("FlashUp") + QString::number(n), 128,
            [&](int32_t p) { return FadeValue(block(flash, n, p)); });
    for (int32_t n = 1; n <= CX1CurveCount; ++n)
      write(QStringLiteral("FlashDown") + QString::number(n), 128,
            [&](int32_t p) { return FlashDownValue(block(flash, n, 128 + p)); });
  }
  // One readable source is enough for true, even if single curves were left out by the manager.
  return !fade.isEmpty() || !flash.isEmpty();
}

bool TImportCX1Curves::Import(TGlobalCurveManager* Curves, TCX1_CurveImport_DLG& Dialog, const QString& DefaultDestFile) {
  if (!Curves) {
    LogEntry(QStringLiteral("No curve manager: nothing imported"), true, false, kLogTag);
    return false;
  }
  // New files keep the imported shape, not the default cosine.
  Curves->InitializeNewCurves = false;
  // The destructor turns the flag on again on each way out, the cancelled dialog included. Curves
  // must be checked for null before this, as the destructor uses it.
  struct TRestore {
    TGlobalCurveManager* M;
    ~TRestore() { M->InitializeNewCurves = true; }
  } restore{Curves};
  // Fills in the default on the first run only; later the folder confirmed before is kept.
  if (Dialog.DestPath.isEmpty()) Dialog.DestPath = FolderOf(DefaultDestFile);
  if (!Dialog.Execute()) return false;
  return ImportFiles(Curves, Dialog.SourcePath, Dialog.DestPath, [](const QString& Text, const QString& Caption) {
    TORVDialogWithTimeOut::MessageBox(Text, Caption, MB_OK, 0);
  });
}
