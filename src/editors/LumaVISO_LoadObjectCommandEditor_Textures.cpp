// The load-object editor's picture controls: the kind of each picture slot, the maximum-size
// spin buttons, the texture-field readout, the base aspect-ratio buttons and the texture tabs.

#include "editors/LumaVISO_LoadObjectCommandEditor.h"

#include "core/Globale_Definitionen_FileTypes.h"
#include "core/Globale_Definitionen_Log.h"
#include "core/Globale_Definitionen_Text.h"
#include "editors/CommandEditors_Hooks.h"
#include "media_types/QMT_StreamingMEDIA_BaseClasses_DataObject.h"
#include "project/CommandList_Manager_StoreAccess.h"
#include "render/core/QMT_D3D_Renderer.h"
#include "render/foundation/QMT_Renderer_UnitRoutines.h"
#include "visual/LumaVISO_PictureFiles.h"
#include "ui/QMT_Components.h"
#include "visual_tracks/LumaVISO_ObjectSetParametersCommand.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

// The integer in an edit's text, or nothing.
std::optional<int32_t> IntOf(const QLineEdit* Edit) {
  // The whole trimmed text has to be an integer in range: " 512 " gives 512, while "12 px", an
  // empty text or a number too large gives nothing. Each caller decides what then takes its place.
  bool ok = false;
  const int32_t v = Edit->text().trimmed().toInt(&ok);
  return ok ? std::optional<int32_t>(v) : std::nullopt;
}

// Sets a box from the stored values without its signals, so showing a state does not act like a
// change by the user.
void Tick(QCheckBox* Box, bool On) {
  const QSignalBlocker block(Box);
  Box->setChecked(On);
}

// The renderer pointer is loaded once, so the test and the access use the same one. Without a
// renderer 16:9 is assumed, about 1.778.
double ScreenAspectRatio() {
  const TQMT_D3D_Renderer* r = GlobalRenderer.load();
  return r != nullptr ? r->FAspectRatio_Screen : 16.0 / 9.0;
}

}  // namespace

// A slot's kind lies in two flags that exclude each other here: VideoPlayback, RenderTarget, or
// neither for a plain picture. Turning video on therefore clears the render target, and with it
// the texture compression. A slot outside 0 to 2 changes nothing, but the stream's flag and the
// display are still brought up to date.
void TForm_LumaVISOObjectLoadObjectCommandEditor::SetImageSlotVideoPlayback(int32_t Slot, bool Value, bool Refresh) {
  if (Within_Alles_Anzeigen()) return;
  if (Slot >= 0 && Slot <= 2 && New_ImageData[size_t(Slot)].VideoPlayback != Value) {
    TLumaVISOObjectLoadObject_ImageSlot& s = New_ImageData[size_t(Slot)];
    s.VideoPlayback = Value;
    if (Value) {
      s.RenderTarget = false;
      s.UseTextureCompression = false;
    }
  }
  if (New_StreamingMediaData) {
    // The stream must carry video as long as one slot or shader mask plays it. If slot 0 is
    // switched off while slot 1 still plays video, the flag stays on.
    bool video = std::any_of(New_ImageData.begin(), New_ImageData.end(),
                             [](const TLumaVISOObjectLoadObject_ImageSlot& s) { return s.VideoPlayback; });
    for (const TLumaVISOObjectLoadObject_ShaderMask_ImageData& m : New_ShaderMasks) video = video || m.VideoPlayback;
    // Set only on a real change, so a repeated call does not disturb the stream object.
    if (New_StreamingMediaData->StreamVideo() != video) New_StreamingMediaData->SetStreamVideo(video);
  }
  if (Refresh) Force_Alles_Anzeigen();
}

// Counterpart of SetImageSlotVideoPlayback: turning the render target on clears video and
// compression in the same slot. Turning it off clears just its own flag.
void TForm_LumaVISOObjectLoadObjectCommandEditor::SetImageSlotRenderTarget(int32_t Slot, bool Value, bool Refresh) {
  if (Within_Alles_Anzeigen()) return;
  if (Slot >= 0 && Slot <= 2 && New_ImageData[size_t(Slot)].RenderTarget != Value) {
    TLumaVISOObjectLoadObject_ImageSlot& s = New_ImageData[size_t(Slot)];
    s.RenderTarget = Value;
    if (Value) {
      s.VideoPlayback = false;
      s.UseTextureCompression = false;
    }
  }
  if (Refresh) Force_Alles_Anzeigen();
}

void TForm_LumaVISOObjectLoadObjectCommandEditor::SetImageSlotIsImage(int32_t Slot, bool Value, bool Refresh) {
  if (Within_Alles_Anzeigen()) return;
  // Only true turns a slot into a plain picture; a plain picture stays one.
  if (Slot >= 0 && Slot <= 2 && Value) {
    New_ImageData[size_t(Slot)].VideoPlayback = false;
    New_ImageData[size_t(Slot)].RenderTarget = false;
  }
  if (Refresh) Force_Alles_Anzeigen();
}

// The size of a render target has three modes held in two flags: default, back buffer, or manual
// when both are off. Turning this one on clears the other. A slot that is no render target keeps
// its flags.
void TForm_LumaVISOObjectLoadObjectCommandEditor::SetImageSlotRenderTargetDefaultSize(int32_t Slot, bool Value,
                                                                                       bool Refresh) {
  if (Within_Alles_Anzeigen()) return;
  if (Slot >= 0 && Slot <= 2 && New_ImageData[size_t(Slot)].RenderTarget) {
    TLumaVISOObjectLoadObject_ImageSlot& s = New_ImageData[size_t(Slot)];
    s.RenderTarget_DefaultSize = Value;
    if (Value) s.RenderTarget_BackbufferSize = false;
  }
  if (Refresh) Force_Alles_Anzeigen();
}

// Mirrors SetImageSlotRenderTargetDefaultSize for the back buffer's size. Passing false here and
// there selects the manual size, as the manual box's handler does.
void TForm_LumaVISOObjectLoadObjectCommandEditor::SetImageSlotRenderTargetBackbufferSize(int32_t Slot, bool Value,
                                                                                          bool Refresh) {
  if (Within_Alles_Anzeigen()) return;
  if (Slot >= 0 && Slot <= 2 && New_ImageData[size_t(Slot)].RenderTarget) {
    TLumaVISOObjectLoadObject_ImageSlot& s = New_ImageData[size_t(Slot)];
    s.RenderTarget_BackbufferSize = Value;
    if (Value) s.RenderTarget_DefaultSize = false;
  }
  if (Refresh) Force_Alles_Anzeigen();
}

// Limits just the upper end: "70000" becomes "65535". Smaller numbers and texts that are no
// integer are left for the other handlers.
void TForm_LumaVISOObjectLoadObjectCommandEditor::ClampMaxImageSizeEdit(TMouseUpDownEdit* Edit) {
  const std::optional<int32_t> v = IntOf(Edit);
  if (v && *v > 65535) Edit->SetText(QStringLiteral("65535"));
}

// Moves the size in the edit one step up or down. PictureSize is the original picture's length in
// the same direction, which the stepping of plain pictures needs.
void TForm_LumaVISOObjectLoadObjectCommandEditor::StepMaxImageSize(TMouseUpDownEdit* Edit, bool Up,
                                                                   int32_t PictureSize) {
  Edit->setFocus();
  const TLumaVISOObjectLoadObject_ImageSlot& s0 = New_ImageData[0];
  const std::optional<int32_t> read = IntOf(Edit);
  if (!read) {
    // Not a number: nothing to step from; the transfer keeps the stored size.
    LogEntry(QStringLiteral("%1: no integer to step from").arg(Edit->objectName()), false, false,
             QStringLiteral("Global"));
    return;
  }
  int32_t v = *read;
  if (CheckBox_ImageIsRendertarget->isChecked() || CheckBox_ImageIsVideo->isChecked()) {
    // Render targets and videos move by single pixels between 1 and the largest size in the table,
    // so "down" at 1 stays at 1.
    v = std::clamp(Up ? v + 1 : v - 1, 1, TextureSizeTable[14].Value);
  } else {
    // For a plain picture the next size depends on the texture field, the alpha method, the
    // compression and the original size, so the step can be larger than one pixel.
    AlignTextureSizeToStep(ComboBox_ImageTextureFieldSize->currentIndex(), ComboBox_ImageAlphaCalcMethod->currentIndex(),
                           s0.UseTextureCompression, Up, PictureSize, v);
  }
  Edit->SetText(QString::number(v));
}

// Works out the picture's size for the slot's kind, the number of texture fields it is cut into
// and the vertexes these need, and writes them to the labels and tooltips. It only reads the
// settings, so it can run at each display.
void TForm_LumaVISOObjectLoadObjectCommandEditor::ShowTextureFieldInfos() {
  const int32_t row = std::clamp(ComboBox_ImageTextureFieldSize->currentIndex(), 0, 14);
  // Division and loop values below rest on f, so the row is kept within the table and the field
  // size at 1 or more, even with nothing selected.
  const int32_t f = std::max(TextureSizeTable[row].Value, 1);
  const TLumaVISOObjectLoadObject_ImageSlot& s0 = New_ImageData[0];
  int32_t w = 0, h = 0;
  if (s0.VideoPlayback) {
    if (New_StreamingMediaData) {
      if (TQMT_MediaStreamInfos* i = New_StreamingMediaData->VideoSourceStreamInfos()) {
        const TRect r = i->VideoRect();
        w = r.Right - r.Left;
        h = r.Bottom - r.Top;
      }
    }
  } else if (s0.RenderTarget) {
    w = int32_t(s0.ImageInfos.MaxWidth);
    h = int32_t(s0.ImageInfos.MaxHeight);
  } else {
    // A text that is no integer counts as 0, which skips the scaling and leaves one field.
    w = IntOf(MouseUpDownEdit_MaxImageWidth).value_or(0);
    h = IntOf(MouseUpDownEdit_MaxImageHeight).value_or(0);
    const int32_t W = Image_OriginalWidth, H = Image_OriginalHeight;
    if (W > 0 && H > 0 && w > 0 && h > 0) {
      // The smaller of the two ratios keeps the picture's proportions within both limits, and
      // taking the minimum with the original size rules out enlarging. An original of 4000 x 3000
      // with limits of 2000 x 2000 gives min(0.5, 0.667) = 0.5 and so 2000 x 1500.
      const double q = std::min(double(std::min(w, W)) / W, double(std::min(h, H)) / H);
      w = int32_t(std::nearbyint(W * q));
      h = int32_t(std::nearbyint(H * q));
    }
  }
  const bool plain = !s0.VideoPlayback && !s0.RenderTarget;
  int32_t nx = 1, ny = 1, n = 1;
  // Two pixels of each field's length go to its border, so a field of 256 shows 254 pixels of the
  // picture.
  const int32_t e = f - 2;
  // Only plain pictures are split; videos and render targets stay one field. The test f > 2 also
  // keeps the divisor e above 0.
  if (w >= 1 && h >= 1 && f > 2 && plain) {
    // Division rounded up. With e = 254, a width of 1000 gives 999 / 254 + 1 = 4 and a height of
    // 500 gives 499 / 254 + 1 = 2, so 8 fields in all.
    nx = (w - 1) / e + 1;
    ny = (h - 1) / e + 1;
    n = nx * ny;
  }
  // Each quad is drawn as two triangles, hence 6 vertexes: 8 fields of 10 x 10 quads need 4800.
  // The first factor is widened so that the whole product is computed in 64 bits.
  const int64_t vertexes =
      int64_t(n) * SpinEdit_QuadersPerTexturefieldY->value() * SpinEdit_QuadersPerTexturefieldX->value() * 6;
  const QString size = QStringLiteral("(%1x%2)").arg(w).arg(h);
  Label_NumTextureFields->setText(QStringLiteral("%1 %2x%3").arg(n).arg(nx).arg(ny));
  Label_ImageActualInfos->setText(QStringLiteral("%1,  %2,  %3").arg(size).arg(n).arg(vertexes));
  Label_ImageVertexes->setText(QStringLiteral("%1 vertexes").arg(vertexes));
  QString hint = QStringLiteral("Texture-fields: %1\nImage-size: %2").arg(n).arg(size);
  // The effective size matters only when the picture is split; a single field needs no mention of
  // it.
  if (n > 1) hint += QStringLiteral("\n  Effective texture-field-size: %1").arg(e);
  Label_NumTextureFields->setToolTip(hint);
  const QString sizeHint = QStringLiteral("New image size: %1 pixels\n  ->%2 texture-fields").arg(size).arg(n);
  for (QWidget* c : {static_cast<QWidget*>(SpinButton_MaxImageWidth_Up), static_cast<QWidget*>(SpinButton_MaxImageWidth_Down),
                     static_cast<QWidget*>(SpinButton_MaxImageHeight_Up), static_cast<QWidget*>(SpinButton_MaxImageHeight_Down),
                     static_cast<QWidget*>(MouseUpDownEdit_MaxImageWidth), static_cast<QWidget*>(MouseUpDownEdit_MaxImageHeight)})
    c->setToolTip(sizeHint);
}

// Writes the video's frame size into the two size edits. If slot 0 plays no video or no frame size
// is known, the edits keep their texts, but the focus is still released at the end.
void TForm_LumaVISOObjectLoadObjectCommandEditor::SetImageSizeFromVideo() {
  if (New_ImageData[0].VideoPlayback && New_StreamingMediaData) {
    TQMT_StreamingMediaDataObject& m = *New_StreamingMediaData;
    TQMT_MediaStreamInfos* stream = m.VideoSourceStreamInfos();
    // Before the source has a stream of its own, the first video stream known to the media
    // informator is used.
    if (stream == nullptr && m.MediaInformator() != nullptr) stream = m.MediaInformator()->VideoStreamInfos(0);
    if (stream != nullptr) {
      stream->CheckStreamInfos();
      const TRect r = stream->VideoRect();
      // An empty rectangle means that no frame size is known yet, so it is not taken over.
      if (r.Right - r.Left > 0 && r.Bottom - r.Top > 0) {
        MouseUpDownEdit_MaxImageWidth->SetText(QString::number(r.Right - r.Left));
        MouseUpDownEdit_MaxImageHeight->SetText(QString::number(r.Bottom - r.Top));
      }
    }
  }
  // An edit being typed in is left, so its exit handler runs.
  if (QWidget* focus = QApplication::focusWidget(); focus != nullptr && isAncestorOf(focus)) focus->clearFocus();
}

// Brings the kind, size and format controls in line with New_ImageData without setting off their
// handlers. The mask controls show the slot in MaskStage, which TexturesTabChanged keeps at 1 or
// 2.
void TForm_LumaVISOObjectLoadObjectCommandEditor::ShowTextureKinds() {
  const TLumaVISOObjectLoadObject_ImageSlot& s0 = New_ImageData[0];
  Tick(CheckBox_ImageTexture_Compressed, s0.UseTextureCompression);
  Tick(CheckBox_ImageRendertarget_DefaultSize, s0.RenderTarget_DefaultSize);
  // The default size takes precedence: if both flags were set, only the default box would be
  // ticked. Exactly one of the three boxes is therefore on.
  Tick(CheckBox_ImageRendertarget_SizeOfBackbuffer, !s0.RenderTarget_DefaultSize && s0.RenderTarget_BackbufferSize);
  Tick(CheckBox_ImageRendertarget_ManualSize, !s0.RenderTarget_DefaultSize && !s0.RenderTarget_BackbufferSize);
  for (TMouseUpDownEdit* e : {MouseUpDownEdit_ImageRendertarget_ManualSize_X, MouseUpDownEdit_ImageRendertarget_ManualSize_Y}) {
    e->setEnabled(s0.RenderTarget && !s0.RenderTarget_DefaultSize && !s0.RenderTarget_BackbufferSize);
    const int32_t v = e == MouseUpDownEdit_ImageRendertarget_ManualSize_X ? s0.ImageTextureSizeX : s0.ImageTextureSizeY;
    // An edit the user is typing in is not overwritten, and equal text is left alone so that the
    // cursor does not jump.
    if (!e->hasFocus() && e->text() != QString::number(v)) {
      const QSignalBlocker block(e);
      e->setText(QString::number(v));
    }
  }
  const auto show = [](QComboBox* Combo, int32_t Item) {
    // A list with the focus is left to the user, who may be choosing in it.
    if (Combo->hasFocus() || Combo->currentIndex() == Item) return;
    const QSignalBlocker block(Combo);
    Combo->setCurrentIndex(Item);
  };
  const auto depthItem = [](uint32_t Format) {
    const auto* end = std::end(DepthBufferFormatTable);
    const auto* at = std::find(std::begin(DepthBufferFormatTable), end, int32_t(Format));
    // A format missing from the table gives -1, and the list then shows no selection instead of a
    // wrong entry.
    return at == end ? -1 : int32_t(at - std::begin(DepthBufferFormatTable));
  };
  const TLumaVISOObjectLoadObject_ImageSlot& sk = New_ImageData[size_t(MaskStage)];
  show(ComboBox_Image_Rendertarget_MotionBlur, RenderTargetFormatToItem(s0.RenderTarget_MotionBlurTextureFormat));
  show(ComboBox_Image_Rendertarget_DepthBuffer, depthItem(s0.RenderTarget_DepthBufferFormat));
  show(ComboBox_Mask_Rendertarget_MotionBlur, RenderTargetFormatToItem(sk.RenderTarget_MotionBlurTextureFormat));
  show(ComboBox_Mask_Rendertarget_DepthBuffer, depthItem(sk.RenderTarget_DepthBufferFormat));
  if (ComboBox_Image_AntiAliasingType->currentIndex() != s0.RenderTarget_AntialiasingType) {
    const QSignalBlocker block(ComboBox_Image_AntiAliasingType);
    ComboBox_Image_AntiAliasingType->setCurrentIndex(s0.RenderTarget_AntialiasingType);
  }
  const TLumaVISOObjectLoadObject_ImageSlot& sm = New_ImageData[size_t(MaskStage)];
  Tick(CheckBox_MaskfileIsImage, !sm.VideoPlayback && !sm.RenderTarget);
  Tick(CheckBox_MaskfileIsVideo, sm.VideoPlayback);
  Tick(CheckBox_MaskIsRendertarget, sm.RenderTarget);
}

// Shared end of the three aspect-ratio buttons, which differ only in where the value comes from.
void TForm_LumaVISOObjectLoadObjectCommandEditor::SetImageWorldAspectRatioText(double Value) {
  MouseUpDownEdit_ImageWorldAspectRatio->SetText(FloatToStrFixed(Value, false, 7, false));
  Force_Alles_Anzeigen();
}

// Finds the aspect ratio of the render target this object is drawn into. The set-parameters
// command at the object's own address names the target by a relative address, and the load command
// found there gives the size. Wherever this chain breaks, the screen's ratio is returned.
double TForm_LumaVISOObjectLoadObjectCommandEditor::RendertargetAspectRatio() const {
  TLumaVISOObjectLoadObjectCommand* c = EditedCommand();
  TCommandListmanager* store = c != nullptr ? c->ParentCommandListManager() : nullptr;
  if (c == nullptr || store == nullptr) return ScreenAspectRatio();
  // Held to the end of the method, because the commands found below are used through bare pointers
  // into the store.
  TStoreAccess access(store, false);
  if (!access.Held()) return ScreenAspectRatio();
  const int32_t a = c->Address();
  const int64_t t0 = c->StartZeit(), d = c->Dauer();
  TCustomCommand* found = nullptr;
  // The settings are looked up at the middle of the command, the target's load command further
  // down at its end: a start of 1000 and a length of 400 give 1200 and 1400.
  if (!store->GetLastCommandBeforeAreaFor(TLumaVISOObjectSetParametersCommand::StaticClass(), a, t0 + d / 2, found))
    return ScreenAspectRatio();
  // The cast gives null both for a null pointer and for another command type, so one test covers
  // the two.
  const auto* set = dynamic_cast<const TLumaVISOObjectSetParametersCommand*>(found);
  if (set == nullptr) return ScreenAspectRatio();
  const TQMT_SetParametersStatus status = set->SetParametersStatus();
  const int32_t r = status.Rendertarget_RelativeDevice;
  // A distance of 0 would lead back to the object's own address. Only texture level 0 is followed,
  // because slot 0 of the target is what gets read below.
  if (r == 0 || status.Rendertarget_TextureLevel != 0) return ScreenAspectRatio();
  TCustomCommand* target = nullptr;
  if (!store->GetLastCommandBeforeAreaFor(TLumaVISOObjectLoadObjectCommand::StaticClass(), a + r, t0 + d, target))
    return ScreenAspectRatio();
  auto* load = dynamic_cast<TLumaVISOObjectLoadObjectCommand*>(target);
  const TLumaVISOObjectLoadObject_ImageSlot* s = load != nullptr ? load->Slot(0) : nullptr;
  if (s == nullptr || !s->RenderTarget) return ScreenAspectRatio();
  // Checked before the division; the log entry tells why the screen's ratio appears instead of the
  // target's.
  if (s->ImageInfos.MaxHeight == 0) {
    LogEntry(QStringLiteral("RTarget aspect ratio: the render target at address %1 has no height, the screen's is taken")
                 .arg(a + r),
             false, false, QStringLiteral("Global"));
    return ScreenAspectRatio();
  }
  return double(s->ImageInfos.MaxWidth) / double(s->ImageInfos.MaxHeight);
}

// Reacts to a change of texture page. Pages 1 and 2 are the masks, and the page number is at the
// same time the mask's index in New_ImageData. On the other pages MaskStage keeps the mask chosen
// last.
void TForm_LumaVISOObjectLoadObjectCommandEditor::TexturesTabChanged() {
  const int32_t page = PageControl_Textures->currentIndex();
  if (page == 1 || page == 2) {
    // These marks belong to the mask shown before, so they are not carried over to the other one.
    for (QCheckBox* b : {CheckBox_Selected_MaskFile, CheckBox_Selected_MaskAspectRatio, CheckBox_Selected_MaskCompressed,
                         CheckBox_Selected_MaskAlphaSourcefile, CheckBox_Selected_MaskAlphaChannel,
                         CheckBox_Selected_MaskTexture, CheckBox_Selected_MaskMipmapCount})
      Tick(b, false);
    MaskStage = page;
    // One set of mask controls serves both mask pages: it moves to the active one.
    QWidget* from = page == 1 ? TabSheet_LoadImage_Mask_2 : TabSheet_LoadImage_Mask_1;
    QWidget* to = page == 1 ? TabSheet_LoadImage_Mask_1 : TabSheet_LoadImage_Mask_2;
    // Taking item 0 each time empties the old page and keeps the order of the controls. If they
    // already sit on the active page, the other layout is empty and nothing moves.
    while (from->layout()->count() > 0) {
      QLayoutItem* item = from->layout()->takeAt(0);
      if (QWidget* w = item->widget()) {
        w->setParent(to);
        to->layout()->addWidget(w);
        // Changing the parent hides a widget in Qt, so it has to be shown again.
        w->show();
      }
      // takeAt hands the layout item to the caller, so it is deleted here. The item does not own
      // its widget, which lives on in the new page.
      delete item;
    }
  }
  MaskStage = std::clamp(MaskStage, 1, 2);
  Force_Alles_Anzeigen();
  Check_ContentSize();
}

// Connects the picture controls with the slot setters. Slot 0 is named directly, while the mask
// handlers read MaskStage at the time of the signal and so act on the mask then shown.
void TForm_LumaVISOObjectLoadObjectCommandEditor::ConnectTextureHandlers() {
  // Kind boxes act only for the user's own click (focus) and are ticked again by the display.
  const auto kind = [this](QCheckBox* Box, auto Action) {
    connect(Box, &QCheckBox::clicked, this, [this, Box, Action] {
      if (Box->hasFocus()) Action();
      Check_ContentSize();
    });
  };
  kind(CheckBox_ImageIsImage, [this] { SetImageSlotIsImage(0, true, true); });
  kind(CheckBox_ImageIsVideo, [this] { SetImageSlotVideoPlayback(0, true, true); });
  kind(CheckBox_ImageIsRendertarget, [this] { SetImageSlotRenderTarget(0, true, true); });
  kind(CheckBox_MaskfileIsImage, [this] {
    // A plain picture is a slot with both flags off. The first call does not refresh, so the
    // display runs once and only when both are cleared; the video setter also updates the stream's
    // flag.
    SetImageSlotVideoPlayback(MaskStage, false, false);
    SetImageSlotRenderTarget(MaskStage, false, true);
  });
  kind(CheckBox_MaskfileIsVideo, [this] { SetImageSlotVideoPlayback(MaskStage, true, true); });
  kind(CheckBox_MaskIsRendertarget, [this] { SetImageSlotRenderTarget(MaskStage, true, true); });
  kind(CheckBox_ImageRendertarget_DefaultSize, [this] { SetImageSlotRenderTargetDefaultSize(0, true, true); });
  kind(CheckBox_ImageRendertarget_SizeOfBackbuffer, [this] { SetImageSlotRenderTargetBackbufferSize(0, true, true); });
  kind(CheckBox_ImageRendertarget_ManualSize, [this] {
    // The manual size is the state with both size flags off, again with one refresh after the
    // second change.
    SetImageSlotRenderTargetBackbufferSize(0, false, false);
    SetImageSlotRenderTargetDefaultSize(0, false, true);
  });
  // The extra formats of the picture's and the mask's render target (the user's own choice only).
  const auto format = [this](QComboBox* Combo, bool Mask, bool Depth) {
    connect(Combo, &QComboBox::activated, this, [this, Combo, Mask, Depth](int I) {
      if (Within_Alles_Anzeigen() || !Combo->hasFocus() || I < 0) return;
      TLumaVISOObjectLoadObject_ImageSlot& s = New_ImageData[size_t(Mask ? MaskStage : 0)];
      // An index beyond the depth table leaves the stored format as it is.
      if (Depth && I < int(std::size(DepthBufferFormatTable)))
        s.RenderTarget_DepthBufferFormat = uint32_t(DepthBufferFormatTable[I]);
      else if (!Depth)
        s.RenderTarget_MotionBlurTextureFormat = RenderTargetItemToFormat(I);
      Force_Alles_Anzeigen();
    });
  };
  format(ComboBox_Image_Rendertarget_MotionBlur, false, false);
  format(ComboBox_Image_Rendertarget_DepthBuffer, false, true);
  format(ComboBox_Mask_Rendertarget_MotionBlur, true, false);
  format(ComboBox_Mask_Rendertarget_DepthBuffer, true, true);
  connect(CheckBox_ImageTexture_Compressed, &QCheckBox::clicked, this, [this](bool On) {
    if (!Within_Alles_Anzeigen()) New_ImageData[0].UseTextureCompression = On;
  });
  connect(SpeedButton_SetImageSize, &QPushButton::clicked, this, [this] { SetImageSizeFromVideo(); });
  connect(ComboBox_Image_AntiAliasingType, &QComboBox::activated, this, [this](int I) {
    if (!Within_Alles_Anzeigen() && I >= 0) New_ImageData[0].RenderTarget_AntialiasingType = I;
  });

  const auto step = [this](QToolButton* Button, TMouseUpDownEdit* Edit, bool Up, bool Width) {
    // The original size is read at each click, since another picture may have been loaded after
    // the connection was made.
    connect(Button, &QToolButton::clicked, this, [this, Edit, Up, Width] {
      StepMaxImageSize(Edit, Up, Width ? Image_OriginalWidth : Image_OriginalHeight);
    });
  };
  step(SpinButton_MaxImageWidth_Up, MouseUpDownEdit_MaxImageWidth, true, true);
  step(SpinButton_MaxImageWidth_Down, MouseUpDownEdit_MaxImageWidth, false, true);
  step(SpinButton_MaxImageHeight_Up, MouseUpDownEdit_MaxImageHeight, true, false);
  step(SpinButton_MaxImageHeight_Down, MouseUpDownEdit_MaxImageHeight, false, false);
  for (TMouseUpDownEdit* e : {MouseUpDownEdit_MaxImageWidth, MouseUpDownEdit_MaxImageHeight}) {
    const bool width = e == MouseUpDownEdit_MaxImageWidth;
    // For a video the typed number goes straight into the slot, and a text that is no integer
    // keeps the old value. For the other kinds just the upper limit is applied to the text here.
    e->OnChange = [this, e, width](QObject*) {
      if (Within_Alles_Anzeigen()) return;
      TLumaVISOObjectLoadObject_ImageSlot& s0 = New_ImageData[0];
      if (s0.VideoPlayback) {
        int32_t& size = width ? s0.ImageTextureSizeX : s0.ImageTextureSizeY;
        size = IntOf(e).value_or(size);
      } else {
        ClampMaxImageSizeEdit(e);
      }
      Force_Alles_Anzeigen();
    };
    // A text that is no integer keeps the stored size, and the edit shows it again.
    e->OnExit = [this, e, width](QObject*) {
      // A valid integer needs no repair, so only other texts go on.
      if (Within_Alles_Anzeigen() || IntOf(e)) return;
      const TLumaVISOObjectLoadObjectCommand* c = EditedCommand();
      const TLumaVISOObjectLoadObject_ImageSlot& s0 = New_ImageData[0];
      int32_t stored = 0;
      if (s0.VideoPlayback)
        stored = width ? s0.ImageTextureSizeX : s0.ImageTextureSizeY;
      else if (c != nullptr)
        stored = width ? c->FMaxImageWidth : c->FMaxImageHeight;
      else
        return;
      // The stored number is put back silently, otherwise the repair would count as a new input.
      const QSignalBlocker block(e);
      e->setText(QString::number(stored));
    };
  }
  connect(ComboBox_ImageTextureFieldSize, &QComboBox::activated, this, [this](int I) {
    if (Within_Alles_Anzeigen() || I < 0) return;
    if (I == 1) {
      // " 2 x 2" leaves no room inside the border: the picture takes " 4 x 4".
      const QSignalBlocker block(ComboBox_ImageTextureFieldSize);
      // The list is moved along with I, so the entry shown and the index stored both say 2.
      ComboBox_ImageTextureFieldSize->setCurrentIndex(2);
      I = 2;
    }
    New_ImageData[0].ImageTextureSize_Index = I;
    // Both limits are checked again whenever another field size is chosen.
    ClampMaxImageSizeEdit(MouseUpDownEdit_MaxImageWidth);
    ClampMaxImageSizeEdit(MouseUpDownEdit_MaxImageHeight);
    Force_Alles_Anzeigen();
  });
  connect(Button_ImageWorldAspectRatio_To_ScreenAR, &QPushButton::clicked, this,
          [this] { SetImageWorldAspectRatioText(ScreenAspectRatio()); });
  connect(Button_ImageWorldAspectRatio_To_ProjectAR, &QPushButton::clicked, this, [this] {
    const TQMT_D3D_Renderer* r = GlobalRenderer.load();
    SetImageWorldAspectRatioText(r != nullptr ? r->FAspectRatio_World : ScreenAspectRatio());
  });
  connect(Button_ImageWorldAspectRatio_To_Rendertarget, &QPushButton::clicked, this,
          [this] { SetImageWorldAspectRatioText(RendertargetAspectRatio()); });
  // Connected before the SavePages handler below, and Qt calls handlers in the order of their
  // connection. MaskStage and the moved mask controls are thus up to date when the pages are
  // saved.
  connect(PageControl_Textures, &QTabWidget::currentChanged, this, [this] {
    if (!Within_Alles_Anzeigen()) TexturesTabChanged();
  });
  // The loading of the next command runs through the pages before they are saved, so the
  // user's own page choices are remembered at once.
  for (QTabWidget* tabs : {PageControl_Textures, PageControl_ShaderSettings, PageControl_streamingMEDIA_Settings})
    connect(tabs, &QTabWidget::currentChanged, this, [this] {
      if (!Within_Alles_Anzeigen()) SavePages();
    });
}

// Name goes in as the dialog's starting value and comes back as the choice; callers use it only if
// the result is true. The stay-on-top state is suspended until the method returns, which covers
// both dialogs.
bool TForm_LumaVISOObjectLoadObjectCommandEditor::BrowseFile(bool Picture, QString& Name) {
  const TStayOnTopSuspension suspended(this);
  if (Picture) return ExecuteOpenDialog_ImageFile(Name);
  // The text source may be a URL or a file still to be written: nothing must exist.
  if (!OpenTextFileDialog_TextSourceFileURL) {
    // Made at first use and then kept; the editor is its parent and deletes it.
    OpenTextFileDialog_TextSourceFileURL = new TQMTOpenDialog(this, ofEnableSizing);
    OpenTextFileDialog_TextSourceFileURL->setObjectName(QStringLiteral("OpenTextFileDialog_TextSourceFileURL"));
  }
  return ExecuteOpenDialogWithName(OpenTextFileDialog_TextSourceFileURL, Name);
}

// Creates the "..." buttons next to their edits and connects them. The edits must already sit in
// their pages, because each button takes its parent and its form layout from its edit.
void TForm_LumaVISOObjectLoadObjectCommandEditor::CreateBrowseButtons() {
  const auto button = [](QWidget* Edit, const char* Name) {
    auto* b = new QPushButton(QStringLiteral("..."), Edit->parentWidget());
    b->setObjectName(QString::fromLatin1(Name));
    // The button becomes a new last row of the form. In another kind of layout it would be created
    // but not placed.
    if (auto* form = qobject_cast<QFormLayout*>(Edit->parentWidget()->layout())) form->addRow(b);
    return b;
  };
  Button_BrowseImagefile = button(Edit_Imagefile, "Button_BrowseImagefile");
  Button_ImageAlphaFileBrowse = button(Edit_ImageAlphafile, "Button_ImageAlphaFileBrowse");
  Button_BrowseMaskFile = button(Edit_Maskfile, "Button_BrowseMaskFile");
  Button_Browse_ZImage = button(Edit_ZImagefile, "Button_Browse_ZImage");
  Button_TextSource_FileNameURL_Select = button(Edit_Text_FilenameURL, "Button_TextSource_FileNameURL_Select");
  // Field is a function that returns the address of the target, and it is asked at each click. A
  // fixed address would tie the mask button to one slot, although MaskStage can change.
  const auto browse = [this](QPushButton* Button, bool Picture, auto Field, bool OnlyPictures) {
    connect(Button, &QPushButton::clicked, this, [this, Picture, Field, OnlyPictures] {
      if (Within_Alles_Anzeigen()) return;
      // The dialog works on a copy, so cancelling leaves the stored name as it was.
      QString name = *Field();
      if (!BrowseFile(Picture, name)) return;
      // The mask keeps to pictures; the other fields take the name the user chose.
      if (OnlyPictures && !IsImageFileChecked(name, false)) return;
      *Field() = name;
      Force_Alles_Anzeigen();
    });
  };
  browse(Button_BrowseImagefile, true, [this] { return &New_ImageData[0].ImageInfos.RGBFileName; }, false);
  browse(Button_ImageAlphaFileBrowse, true, [this] { return &New_ImageData[0].ImageInfos.AlphaFileName; }, false);
  browse(Button_BrowseMaskFile, true, [this] { return &New_ImageData[size_t(MaskStage)].ImageInfos.RGBFileName; }, true);
  browse(Button_Browse_ZImage, true, [this] { return &New_ZImageFileName; }, false);
  browse(Button_TextSource_FileNameURL_Select, false, [this] { return &New_SurfaceFont_TextSourceFileNameURL; }, false);

  Button_Browse_3DModel_File = button(Edit_3DModel_File, "Button_Browse_3DModel_File");
  Button_ShaderFile = button(ComboBox_Shaderfile, "Button_ShaderFile");
  Button_StreamingMediaSource_File_Browse = button(Edit_StreamingMedia_File, "Button_StreamingMediaSource_File_Browse");
  connect(Button_Browse_3DModel_File, &QPushButton::clicked, this, [this] {
    if (Within_Alles_Anzeigen()) return;
    // The inner block ends the stay-on-top suspension before the name is processed, so it covers
    // just the dialog.
    QString name = New_ThreeDeeModelFile;
    {
      const TStayOnTopSuspension suspended(this);
      if (!CommandEditorsOpenDialogs().Open3DModelFile(name)) return;
    }
    // Through the edit, so that its type test applies.
    Edit_3DModel_File->setText(name);
    // setText does not send editingFinished, so it is sent by hand to start the same handler as
    // typing.
    emit Edit_3DModel_File->editingFinished();
  });
  connect(Button_ShaderFile, &QPushButton::clicked, this, [this] {
    if (Within_Alles_Anzeigen()) return;
    QString name = New_ShaderFile;
    {
      const TStayOnTopSuspension suspended(this);
      if (!CommandEditorsOpenDialogs().OpenShaderFile(name)) return;
    }
    New_ShaderFile = name;
    // As with a new technique, the stale mark leaves the reading of the new file to the idle
    // check.
    FmShaderChangedTAG = kShaderStatusStale;
    ShaderListsTag = -1;
    Force_Alles_Anzeigen();
  });
  connect(Button_StreamingMediaSource_File_Browse, &QPushButton::clicked, this, [this] {
    // Without a streaming object there is no source to rename, so the button does nothing.
    if (Within_Alles_Anzeigen() || !New_StreamingMediaData) return;
    QString name = New_StreamingMediaData->SourceName();
    {
      const TStayOnTopSuspension suspended(this);
      if (!CommandEditorsOpenDialogs().OpenStreamingMediaFile(name)) return;
    }
    New_StreamingMediaData->SetSourceName(name);
    SetSourceTypeTag(-1);
    Force_Alles_Anzeigen();
  });
}

// Adds the remaining mask controls to the groups of the first mask page. It must run while those
// groups still lie there, before TexturesTabChanged moves them to the second page, and before
// ConnectMaskHandlers, which uses the controls.
void TForm_LumaVISOObjectLoadObjectCommandEditor::CreateMaskControls() {
  // Returns the control with its own type, so creating, naming and assigning fit in one
  // expression.
  const auto named = [](auto* W, const char* Name) {
    W->setObjectName(QString::fromLatin1(Name));
    return W;
  };
  auto* file = TabSheet_LoadImage_Mask_1->findChild<QGroupBox*>(QStringLiteral("GroupBox_Maskfile"));
  auto* fileForm = qobject_cast<QFormLayout*>(file->layout());
  Edit_MaskAlphafile = named(new QLineEdit(file), "Edit_MaskAlphafile");
  Button_MaskAlphafileBrowse = named(new QPushButton(QStringLiteral("..."), file), "Button_MaskAlphafileBrowse");
  CheckBox_MaskAlphafileModulateWithRGB =
      named(new QCheckBox(QStringLiteral("Modulate with RGB"), file), "CheckBox_MaskAlphafileModulateWithRGB");
  fileForm->addRow(QStringLiteral("Alpha:"), Edit_MaskAlphafile);
  fileForm->addRow(Button_MaskAlphafileBrowse);
  fileForm->addRow(CheckBox_MaskAlphafileModulateWithRGB);
  auto* g = TabSheet_LoadImage_Mask_1->findChild<QGroupBox*>(QStringLiteral("GroupBox_MaskSize"));
  auto* form = qobject_cast<QFormLayout*>(g->layout());
  MouseUpDownEdit_MaskSize_X = named(new TMouseUpDownEdit(g), "MouseUpDownEdit_MaskSize_X");
  MouseUpDownEdit_MaskSize_Y = named(new TMouseUpDownEdit(g), "MouseUpDownEdit_MaskSize_Y");
  Label_MaskMipmapInfos = named(new QLabel(g), "Label_MaskMipmapInfos");
  ComboBox_Mask_AntiAliasingType = named(new QComboBox(g), "ComboBox_Mask_AntiAliasingType");
  // The position in this list is the value stored as RenderTarget_AntialiasingType, so 0 is None,
  // 1 is MSAA and 2 is DLSS; new entries belong at the end.
  ComboBox_Mask_AntiAliasingType->addItems({QStringLiteral("None"), QStringLiteral("MSAA"), QStringLiteral("DLSS")});
  CheckBox_MaskAlphaZeroIfNeighborPixelZero =
      named(new QCheckBox(QStringLiteral("Alpha zero if neighbour pixel is zero"), g), "CheckBox_MaskAlphaZeroIfNeighborPixelZero");
  // The row numbers count the rows inserted before. X and Y push the former row 1 down to 3, and
  // the mipmap label at 4 follows directly below it, so the order of these three calls matters.
  form->insertRow(1, QStringLiteral("X:"), MouseUpDownEdit_MaskSize_X);
  form->insertRow(2, QStringLiteral("Y:"), MouseUpDownEdit_MaskSize_Y);
  form->insertRow(4, Label_MaskMipmapInfos);
  form->addRow(QStringLiteral("Antialiasing"), ComboBox_Mask_AntiAliasingType);
  form->addRow(CheckBox_MaskAlphaZeroIfNeighborPixelZero);
  CheckBox_MaskTextureHasImageTexSize = named(new QCheckBox(QStringLiteral("Image-size"), g), "CheckBox_MaskTextureHasImageTexSize");
  form->addRow(CheckBox_MaskTextureHasImageTexSize);
  auto* ratio = named(new QGroupBox(QStringLiteral("Aspect ratio"), g), "RadioGroup_MaskAspectRatio");
  auto* rows = new QVBoxLayout(ratio);
  // The position is stored as ImageAspectRatioType. The user-defined ratio has to stay last,
  // because ShowMaskValues enables the ratio edit for the last button.
  const char* const captions[] = {"Original", "Of image", "Of world base", "Quadratic", "User defined:"};
  for (size_t i = 0; i < RadioGroup_MaskAspectRatio.size(); ++i) {
    RadioGroup_MaskAspectRatio[i] = new QRadioButton(QString::fromLatin1(captions[i]), ratio);
    RadioGroup_MaskAspectRatio[i]->setObjectName(QStringLiteral("RadioGroup_MaskAspectRatio_%1").arg(i));
    rows->addWidget(RadioGroup_MaskAspectRatio[i]);
  }
  MouseUpDownEdit_MaskAspectRatio = named(new TMouseUpDownEdit(ratio), "MouseUpDownEdit_MaskAspectRatio");
  rows->addWidget(MouseUpDownEdit_MaskAspectRatio);
  form->addRow(ratio);
}

// Connects the mask controls to the slot of the mask then shown. One set of handlers serves both
// masks, just as one set of controls does.
void TForm_LumaVISOObjectLoadObjectCommandEditor::ConnectMaskHandlers() {
  // Looks the slot up at each call. A reference taken once here would stay with the mask that was
  // active when connecting.
  const auto mask = [this]() -> TLumaVISOObjectLoadObject_ImageSlot& { return New_ImageData[size_t(MaskStage)]; };
  connect(ComboBox_MaskSize, &QComboBox::activated, this, [this, mask](int I) {
    if (Within_Alles_Anzeigen() || I < 0) return;
    mask().ImageTextureSize_Index = I;
    Force_Alles_Anzeigen();
  });
  connect(ComboBox_MaskAlphaCalcMethod, &QComboBox::activated, this, [this, mask](int I) {
    if (Within_Alles_Anzeigen() || I < 0) return;
    // The index is cast directly, so the list has to be in the order of TAlphaCalcMethod.
    mask().ImageInfos.ImageAlphaCalcMethod = static_cast<TAlphaCalcMethod>(I);
    Force_Alles_Anzeigen();
  });
  connect(SpinEdit_MaskMipmapCount, &QSpinBox::valueChanged, this, [this, mask](int V) {
    // Stands before the guard so that the label also follows a count set by the display; only the
    // storing is limited to the user's input.
    Label_MaskMipmapInfos->setText(MipmapCountText(V));
    if (Within_Alles_Anzeigen()) return;
    mask().ImageMipmapCount = V;
    Force_Alles_Anzeigen();
  });
  connect(ComboBox_Mask_AntiAliasingType, &QComboBox::activated, this, [this, mask](int I) {
    if (!Within_Alles_Anzeigen() && I >= 0) mask().RenderTarget_AntialiasingType = I;
  });
  connect(CheckBox_MaskAlphaZeroIfNeighborPixelZero, &QCheckBox::clicked, this, [this, mask](bool On) {
    if (!Within_Alles_Anzeigen()) mask().ImageInfos.ImageAlphaZeroIfNeighborPixelZero = On;
  });
  connect(Edit_MaskAlphafile, &QLineEdit::editingFinished, this, [this, mask] {
    if (Within_Alles_Anzeigen()) return;
    const QString name = Edit_MaskAlphafile->text().trimmed();
    // A name that fails the picture test is not stored, and the refresh then starts from the old
    // one.
    if (IsImageFileChecked(name, false)) mask().ImageInfos.AlphaFileName = name;
    Force_Alles_Anzeigen();
  });
  connect(Button_MaskAlphafileBrowse, &QPushButton::clicked, this, [this, mask] {
    if (Within_Alles_Anzeigen()) return;
    QString name = mask().ImageInfos.AlphaFileName;
    if (!BrowseFile(true, name)) return;
    mask().ImageInfos.AlphaFileName = name;
    Force_Alles_Anzeigen();
  });
  connect(CheckBox_MaskAlphafileModulateWithRGB, &QCheckBox::clicked, this, [this, mask](bool On) {
    if (!Within_Alles_Anzeigen()) mask().ImageInfos.ModulateAlphaImageWithRGB = On;
  });
  connect(CheckBox_MaskTextureHasImageTexSize, &QCheckBox::clicked, this, [this](bool On) {
    if (Within_Alles_Anzeigen() || !CheckBox_MaskTextureHasImageTexSize->hasFocus()) return;
    // The array has one entry per mask and none for the picture: mask 1 uses index 0, mask 2 index
    // 1. The clamp keeps the index within these two.
    New_MaskRenderTargetHasImageTexSize[size_t(std::clamp(MaskStage, 1, 2) - 1)] = On;
  });
  // A size that is no integer keeps the old one.
  for (TMouseUpDownEdit* e : {MouseUpDownEdit_MaskSize_X, MouseUpDownEdit_MaskSize_Y}) {
    e->OnExit = [this, e, mask](QObject*) {
      if (Within_Alles_Anzeigen()) return;
      // The reference picks width or height, so reading the old value and writing the new one use
      // the same field.
      int32_t& size = e == MouseUpDownEdit_MaskSize_X ? mask().ImageTextureSizeX : mask().ImageTextureSizeY;
      size = IntOf(e).value_or(size);
      Force_Alles_Anzeigen();
    };
  }
  for (size_t i = 0; i < RadioGroup_MaskAspectRatio.size(); ++i)
    connect(RadioGroup_MaskAspectRatio[i], &QRadioButton::clicked, this, [this, mask, i] {
      if (Within_Alles_Anzeigen()) return;
      mask().ImageAspectRatioType = int32_t(i);
      Force_Alles_Anzeigen();
    });
  MouseUpDownEdit_MaskAspectRatio->OnChange = [this, mask](QObject*) {
    if (Within_Alles_Anzeigen()) return;
    bool ok = false;
    const double v = MouseUpDownEdit_MaskAspectRatio->text().trimmed().toDouble(&ok);
    // A text that is no number counts as the ratio 1.0. No display is asked for here, so a
    // half-typed number is not rewritten under the cursor.
    mask().ImageAspectRatio = ok ? float(v) : 1.0f;
  };
}

// Shows the slot of the active mask in the shared controls and must run again whenever MaskStage
// or the slot changes. Signals are blocked at each write to a value control, so that showing a
// value does not store it again.
void TForm_LumaVISOObjectLoadObjectCommandEditor::ShowMaskValues() {
  const TLumaVISOObjectLoadObject_ImageSlot& m = New_ImageData[size_t(MaskStage)];
  for (TMouseUpDownEdit* e : {MouseUpDownEdit_MaskSize_X, MouseUpDownEdit_MaskSize_Y}) {
    const QString v = QString::number(e == MouseUpDownEdit_MaskSize_X ? m.ImageTextureSizeX : m.ImageTextureSizeY);
    if (!e->hasFocus() && e->text() != v) {
      const QSignalBlocker block(e);
      e->setText(v);
    }
  }
  Label_MaskMipmapInfos->setText(MipmapCountText(m.ImageMipmapCount));
  // Written only on a difference, and unlike the text edits without regard to the focus.
  if (ComboBox_MaskAlphaCalcMethod->currentIndex() != int(m.ImageInfos.ImageAlphaCalcMethod)) {
    const QSignalBlocker block(ComboBox_MaskAlphaCalcMethod);
    ComboBox_MaskAlphaCalcMethod->setCurrentIndex(int(m.ImageInfos.ImageAlphaCalcMethod));
  }
  if (ComboBox_Mask_AntiAliasingType->currentIndex() != m.RenderTarget_AntialiasingType) {
    const QSignalBlocker block(ComboBox_Mask_AntiAliasingType);
    ComboBox_Mask_AntiAliasingType->setCurrentIndex(m.RenderTarget_AntialiasingType);
  }
  Tick(CheckBox_MaskAlphaZeroIfNeighborPixelZero, m.ImageInfos.ImageAlphaZeroIfNeighborPixelZero);
  Tick(CheckBox_MaskAlphafileModulateWithRGB, m.ImageInfos.ModulateAlphaImageWithRGB);
  if (!Edit_MaskAlphafile->hasFocus() && Edit_MaskAlphafile->text() != m.ImageInfos.AlphaFileName) {
    const QSignalBlocker block(Edit_MaskAlphafile);
    Edit_MaskAlphafile->setText(m.ImageInfos.AlphaFileName);
  }
  Tick(CheckBox_MaskTextureHasImageTexSize, New_MaskRenderTargetHasImageTexSize[size_t(std::clamp(MaskStage, 1, 2) - 1)]);
  for (size_t i = 0; i < RadioGroup_MaskAspectRatio.size(); ++i) {
    const QSignalBlocker block(RadioGroup_MaskAspectRatio[i]);
    // The blocker covers just this button; checking it also unchecks its neighbours, whose signals
    // are free. That does no harm, as the handlers listen to clicked, which setChecked does not
    // send.
    RadioGroup_MaskAspectRatio[i]->setChecked(int32_t(i) == m.ImageAspectRatioType);
  }
  // The ratio can be typed only for the last choice, "User defined:".
  MouseUpDownEdit_MaskAspectRatio->setEnabled(m.ImageAspectRatioType == int32_t(RadioGroup_MaskAspectRatio.size()) - 1);
  const QString ratio = FloatToStrFixed(m.ImageAspectRatio, false, 7, false);
  // Compares the formatted texts and not the numbers, so a value that would look the same is not
  // written again.
  if (!MouseUpDownEdit_MaskAspectRatio->hasFocus() && MouseUpDownEdit_MaskAspectRatio->text() != ratio) {
    const QSignalBlocker block(MouseUpDownEdit_MaskAspectRatio);
    MouseUpDownEdit_MaskAspectRatio->setText(ratio);
  }
}
