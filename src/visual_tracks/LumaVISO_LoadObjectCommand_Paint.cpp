// How an object's block looks on its object track, and the hint of a mouse edit on it.

#include "visual_tracks/LumaVISO_LoadObjectCommand.h"

#include "core/Globale_Definitionen_Text.h"
#include "platform/HookSlot.h"
#include "media_types/QMT_StreamingMEDIA_BaseClasses_DataObject.h"
#include "project/CommandList_Manager_Store.h"
#include "render/foundation/QMT_Renderer_Types_Defaults.h"
#include "render/foundation/QMT_Renderer_UnitRoutines.h"
#include "render/objects/QMT_Bitmap.h"
#include "render/shaders/QMT_D3D12_Shader_Manager.h"
#include "timeline/CustomSubTracks_SpurControl.h"
#include "audio/QMT_AudioMixingRenderer.h"
#include "visual_tracks/LumaVISO_InteractivityCommands.h"
#include "visual_tracks/LumaVISO_MediaThumbnail.h"
#include "visual_tracks/LumaVISO_SpurControls.h"

#include <QApplication>
#include <QFileInfo>
#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <exception>
#include <vector>

namespace {

// Draws an object's block on its object track and composes the text that describes a mouse edit on
// it. Paint works from back to front: shading and waveform, icons and thumbnails, media marks and
// comment, then the base class, and on top the running drag, preload, loading times and handles.
// Waveform samples come through the hook held here, and the handle rectangles are the same ones
// the mouse code tests. Paint also leaves the drawn icons and texts in LastPaint_Icons and
// LastPaint_InfoText. GetModeDescription builds its text in up to three sections, with the picture
// slots added by AppendTextureLines.
THookSlot<IVisualTracksWaveformOverview> gWaveform{"VisualTracksWaveformOverview"};

const QColor kWaveMaster(0x80, 0x80, 0x80);
const QColor kWaveChannels(0x80, 0x80, 0x80);
// Width taken from the label for each icon, and the least width in which one is drawn.
constexpr int32_t kIconWidth = 16;

// Up to seven decimals without trailing zeros: 1.5 gives "1.5" and 100 gives "100". The loop stops
// once the point is gone, so the zeros of 100 itself stay.
QString Fixed7(double V) {
  QString s = QString::number(V, 'f', 7);
  while (s.contains(QLatin1Char('.')) && (s.endsWith(QLatin1Char('0')) || s.endsWith(QLatin1Char('.')))) s.chop(1);
  return s;
}

// The track's text routine takes the baseline; the block's texts are placed by their top.
int32_t Baseline(int32_t Top, int32_t PointSize) {
  // A copy of the shared track font, so that its size can be changed here without touching the
  // other texts.
  QFont f = TrackFonts().InTrack;
  f.setPointSize(PointSize);
  return Top + QFontMetrics(f).ascent();
}

// Turns a position into hours, minutes, seconds and milliseconds, cutting off anything below a
// millisecond. 50,256,780,000 units are 5,025,678 ms and give "001:23:45.678". The sign is taken
// first, so the divisions work on a positive number.
QString TimeText(int64_t Position) {
  const bool neg = Position < 0;
  int64_t ms = std::llabs(Position) / 10'000;
  const int64_t h = ms / 3'600'000;
  ms %= 3'600'000;
  const int64_t m = ms / 60'000;
  ms %= 60'000;
  return QString::asprintf("%s%03lld:%02lld:%02lld.%03lld", neg ? "-" : "", static_cast<long long>(h),
                           static_cast<long long>(m), static_cast<long long>(ms / 1000),
                           static_cast<long long>(ms % 1000));
}

// The picture slots of an object in its mode description, appended to s (a failure keeps what
// was written): what each shows and how it is mapped.
void AppendTextureLines(QString& s, const TLumaVISOObjectLoadObjectCommand& C, TQMT_StreamingMediaDataObject* Media) {
  const QString nl = QStringLiteral("\r\n");
  auto stepName = [](int32_t Step) {
    // The index is held within 0 to 14, so a value outside that range shows the nearest entry
    // instead of reading past the table.
    return QString::fromLatin1(TextureSizeTable[std::clamp(Step, 0, 14)].Name);
  };
  auto aspect = [&](const QString& Value, const char* Suffix) {
    return nl + QStringLiteral("  Aspect ratio: ") + Value + QString::fromLatin1(Suffix);
  };
  // Alpha lines shared by the picture and the masks. The file lines depend on AlphaFileShown and
  // an alpha file name, while the calculation method is listed in any case.
  auto alphaLines = [&](const TLumaVISOObjectLoadObject_ImageSlot& S, bool AlphaFileShown, const char* Modulated,
                        const char* NeighbourZero) {
    QString t;
    const TQMT_BitmapProperties& p = S.ImageInfos;
    if (AlphaFileShown && !p.AlphaFileName.isEmpty()) {
      t += nl + QStringLiteral("  Alpha-image: ") + QFileInfo(p.AlphaFileName).fileName();
      // The size is given just when the loaded picture itself has an alpha file, since the slot's
      // settings may name one without it.
      if (S.Image && !S.Image->Properties().AlphaFileName.isEmpty())
        t += QStringLiteral(" (Size: ") + QString::number(S.Image->Width()) + QLatin1Char('x') +
             QString::number(S.Image->Height()) + QLatin1Char(')');
      if (p.ModulateAlphaImageWithRGB) t += nl + QString::fromLatin1(Modulated);
    }
    t += nl + QStringLiteral("  ") + AlphaCalcMethodDescription(p.ImageAlphaCalcMethod);
    if (p.ImageAlphaZeroIfNeighborPixelZero) t += nl + QString::fromLatin1(NeighbourZero);
    return t;
  };
  s += nl + QStringLiteral(" Tex[0]/Image: ");
  const TLumaVISOObjectLoadObject_ImageSlot* s0 = C.GetImageData(0);
  const bool video0 = s0 && s0->VideoPlayback;
  // Video takes precedence: a slot that plays one names the source and leaves out the description
  // of its picture.
  if (video0) {
    if (Media) s += nl + QStringLiteral("  Show video: ") + Media->SourceName();
  } else if (s0 && s0->Image) {
    s += s0->Image->ImageDescr(false, QString());
    s += nl + (C.FImageTouchFromOutside ? QStringLiteral("  BIG scaling (Touch from outside)")
                                        : QStringLiteral("  SMALL scaling (Touch from inside)"));
    if (s0->ImageMipmapCount > 0) s += nl + QStringLiteral("  Mipmaps: ") + QString::number(s0->ImageMipmapCount);
  } else {
    // Neither video nor loaded picture: the file name is all there is to show.
    s += QFileInfo(C.GetImageFile(0)).fileName();
  }
  if (s0 && (video0 || s0->Image)) {
    s += nl + QStringLiteral("  Texture-field size: ") + stepName(s0->ImageTextureSize_Index);
    if (C.FNumSubQuadratsPerTextureX > 1) s += nl + QStringLiteral("  X-sub-quaders: ") + QString::number(C.FNumSubQuadratsPerTextureX);
    if (C.FNumSubQuadratsPerTextureY > 1) s += nl + QStringLiteral("  Y-sub-quaders: ") + QString::number(C.FNumSubQuadratsPerTextureY);
    // These numbers belong to slot 0. The masks below use another numbering, where for example 2
    // is the project's ratio and not the square one.
    switch (s0->ImageAspectRatioType) {
      case 0:  // the picture's own
        // Without a picture there is no ratio to read, so video gets 1; this test also keeps the
        // null picture from being used.
        s += video0 || !s0->Image ? aspect(QStringLiteral("1"), " (unchanged)")
                                  : aspect(Fixed7(s0->Image->AspectRatio()), " (unchanged)");
        break;
      case 1: s += aspect(Fixed7(C.FImageWorldAspectRatio), " (world)"); break;
      case 2: s += aspect(QStringLiteral("1"), " (quadratic)"); break;
      case 3: s += aspect(Fixed7(s0->ImageAspectRatio), " (used defined)"); break;
      default: break;
    }
    const TQMT_BitmapProperties& p = s0->ImageInfos;
    // One line for the borders, with RGB mirroring named before alpha mirroring when both are on.
    s += nl + (p.MirrorBordersRGB     ? QStringLiteral("  Mirror-borders-RGB: ON")
               : p.MirrorBordersAlpha ? QStringLiteral("  Mirror-borders-Alpha: ON")
                                      : QStringLiteral("  Borders: ON (Black)"));
    s += alphaLines(*s0, true, "  Image is modulated with alpha-image", "  Image alpha is zero if any neighboring pixel is zero");
  }
  for (int32_t i = 1; i < 3; ++i) {
    const TLumaVISOObjectLoadObject_ImageSlot* si = C.GetImageData(i);
    if (!si) continue;
    s += nl + QStringLiteral(" Tex[") + QString::number(i) + QStringLiteral("]/Mask[") + QString::number(i) + QStringLiteral("]: ");
    if (si->Image) s += si->Image->ImageDescr(false, QString());
    if (si->VideoPlayback && Media) s += nl + QStringLiteral("  Show video: ") + Media->SourceName();
    // A mask slot without picture and video keeps its heading line and gets no details.
    if (!(si->Image || si->VideoPlayback)) continue;
    s += nl + QStringLiteral("  MaskSize: ") + stepName(si->ImageTextureSize_Index);
    if (si->ImageMipmapCount > 0) s += nl + QStringLiteral("  Mipmaps: ") + QString::number(si->ImageMipmapCount);
    // Keeps the cases below from reading the ratio of a missing picture.
    const bool video = si->VideoPlayback || !si->Image;
    switch (si->ImageAspectRatioType) {
      case 0: s += aspect(video ? QStringLiteral("1") : Fixed7(si->Image->OriginalAspectRatio()), " (unchanged)"); break;
      case 1: s += aspect(video ? QStringLiteral("1") : Fixed7(si->Image->AspectRatio()), " (of image)"); break;
      case 2: s += aspect(Fixed7(C.FImageWorldAspectRatio), " (of project)"); break;
      case 3: s += aspect(QStringLiteral("1"), " (quadratic)"); break;
      case 4: s += aspect(Fixed7(si->ImageAspectRatio), " (used defined)"); break;
      default: break;
    }
    s += alphaLines(*si, si->Image != nullptr, "  Mask is modulated with alpha-mask",
                    "  Mask alpha is zero if any neighboring pixel is zero");
  }
}

}  // namespace

void SetVisualTracksWaveformOverview(IVisualTracksWaveformOverview* Hook) { gWaveform.Set(Hook); }
IVisualTracksWaveformOverview& VisualTracksWaveformOverview() { return gWaveform.Get(); }

// Draws the block for layer 0 and leaves the painter as it was for the base class call in between.
// Everything is clipped to the visible columns by hand where it costs time, above all the
// waveform. A failure is logged and ends the drawing of this block without reaching the caller.
void TLumaVISOObjectLoadObjectCommand::Paint(TCustomSpurControl* SpurControl, int32_t Ebene, QPainter* G) {
  auto* track = dynamic_cast<TLumaVISOObjectSpurControl*>(SpurControl);
  if (!G || CommandDeleted()) return;
  int32_t subTop = 0, subBottom = 0;
  // Another track type of the object class (a plain sub-track track) gets the outline only.
  if (!track || !VisualSubTrackShown(this, SpurControl, subTop, subBottom)) {
    TLumaVISOCustomLoadObjectCommand::Paint(SpurControl, Ebene, G);
    return;
  }
  auto pix = [track](int64_t P) { return track->PositionToPixel(P, true); };
  const int32_t startPixel = pix(StartZeit());
  const int32_t endPixel = pix(StartZeit() + Dauer());
  const int32_t lengthPixel = endPixel - startPixel;
  // Without a preload the added pixel would lie to the right of the start, so the smaller value is
  // taken. With the start at 100 this gives 100 and not 101.
  const int32_t preloadPixel = std::min(startPixel, pix(GetMinPosition()) + 1);
  const int32_t row = track->FSubTrackSettings.RowOfClass(ClassType());
  const int32_t top = track->FSubTrackSettings.GetSubTrackY(row) + 1;
  const int32_t bottom = track->FSubTrackSettings.GetSubTrackBottom(row) - 1;
  // Stored before the layer test, so the track gets these values on calls for other layers too.
  track->StartPixel = startPixel;
  track->EndPixel = endPixel;
  track->LengthPixel = lengthPixel;
  if (Ebene != 0) return;
  const QRect clip = track->SpurClipRect.isValid() ? track->SpurClipRect : track->rect();
  // The left side is tested with the preload, because its bracket can be visible while the object
  // itself is still off to the right.
  if (preloadPixel > clip.right() || endPixel < clip.left()) return;
  // Cleared after the early exits, so a block that is not drawn keeps the lists from its last
  // painting.
  LastPaint_Icons.clear();
  LastPaint_InfoText.clear();
  try {
    const int32_t textTop = top;
    G->save();
    G->fillRect(QRect(startPixel, top, std::max(0, lengthPixel), std::max(0, track->height() - 2 - top)),
                TrackGraphics().ShadingBrush);
    TQMT_StreamingMediaDataObject* media = StreamingMediaDataObject();

    // Waveform of the visible columns only, in chunks the reader's arrays hold.
    if (media && GetStreamAudio()) {
      // First column with sound: where the media starts within the object, or the left edge of the
      // visible part if that comes later.
      const int32_t x0 = std::max(clip.left(), pix(StartZeit() + media->StartOffsetTime()));
      // One past the last column. QRect::right() is the last pixel inside, hence the added 1.
      const int32_t x1 = std::min(endPixel, clip.right() + 1);
      // The sign of the rate is dropped, so a reversed playback shows the waveform in forward
      // order.
      const double rate = std::fabs(media->PlaybackRate());
      auto mediaPos = [&](int32_t X) {
        // Time since the media began, stretched by the rate, plus the play-from position. With the
        // object at 10 s, an offset of 2 s, rate 2 and play-from 5 s, the column at 15 s reads the
        // media at 11 s.
        return static_cast<int64_t>((track->PixelToPosition(X, true) - StartZeit() - media->StartOffsetTime()) * rate) +
               media->PlayFromPos();
      };
      // The mixer's channels; each gets a row of the audio-volume sub-track when it is shown.
      const int32_t channelCount = std::clamp(track->AudioChannelCount ? track->AudioChannelCount() : 2, 1, 64);
      // The separate channel rows need the volume sub-track to exist, to be visible and to have a
      // place on the track. Without them the waveform is drawn in the object's own row alone.
      const int32_t volumeRow = track->FSubTrackSettings.RowOfClass(TLumaVISOAudioVolumeCommand::StaticClass());
      const bool channelRows = volumeRow >= 0 && track->FSubTrackSettings.GetSubTrackVisible(volumeRow) &&
                               track->FSubTrackSettings.GetSubTrackY(volumeRow) >= 0;
      const int32_t rowsTop = channelRows ? track->FSubTrackSettings.GetSubTrackY(volumeRow) : 0;
      const int32_t rowsHeight = channelRows ? track->FSubTrackSettings.GetSubTrackBottom(volumeRow) - rowsTop : 0;
      TCommandList* volumes =
          channelRows ? track->GetTrackCommandList(TLumaVISOAudioVolumeCommand::StaticClass(), Address(), false) : nullptr;
      // Declared outside the loop so that the chunks reuse the same memory.
      std::vector<float> mono, channels, levels(size_t(channelCount), 0.0f);
      for (int32_t c0 = x0; c0 < x1; c0 += WaveformChunkPixels) {
        const int32_t n = std::min(WaveformChunkPixels, x1 - c0);
        mono.assign(size_t(n), 0.0f);
        // The samples lie column by column: channel c of column i is at i * channelCount + c. Both
        // buffers are cleared for each chunk, so columns the reader leaves out show no line.
        channels.assign(size_t(n) * size_t(channelCount), 0.0f);
        // A reader that returns false ends the waveform here, and the columns drawn so far stay.
        if (!VisualTracksWaveformOverview().ReadGraphicDataSamples(this, n, mediaPos(c0), mediaPos(c0 + n),
                                                                   channelCount, mono.data(), channels.data()))
          break;
        G->setPen(kWaveMaster);
        for (int32_t i = 0; i < n; ++i) {
          // Lines grow upwards from the bottom of the row, in proportion to the sample and the
          // master volume. A silent column gives 0 and draws nothing.
          const int32_t h = static_cast<int32_t>((bottom - top) * mono[size_t(i)] * media->AudioMasterVolumeFactor());
          if (h > 0) G->drawLine(c0 + i, bottom, c0 + i, bottom - h);
        }
        // Channel rows of less than one pixel are not drawn.
        if (!channelRows || rowsHeight < channelCount) continue;
        G->setPen(kWaveChannels);
        const int32_t rowHeight = rowsHeight / channelCount;
        for (int32_t i = 0; i < n; ++i) {
          // The levels after the object's volume commands at this column.
          CalcMixedChannelLevels(levels.data(), channels.data() + size_t(i) * size_t(channelCount), channelCount,
                                 channelCount, volumes, track->PixelToPosition(c0 + i, true), media, 0, 0, 0);
          for (int32_t c = 0; c < channelCount; ++c) {
            // The offset is computed from the full height, which spreads the pixels left over by
            // the integer row height. For 3 channels in 50 pixels the rows are 16 high and end at
            // 16, 32 and 49, where whole multiples of 16 would end at 48.
            const int32_t rowBottom = rowsTop + static_cast<int32_t>(double(c) * rowsHeight / channelCount) + rowHeight;
            // Volume commands can raise a level above 1; the limit keeps the line inside its own
            // row.
            const int32_t h = static_cast<int32_t>(rowHeight * std::clamp(levels[size_t(c)], 0.0f, 1.0f));
            if (h > 0) G->drawLine(c0 + i, rowBottom, c0 + i, rowBottom - h);
          }
        }
      }
    }

    // Items of the label rectangle: icons, thumbnails and their texts.
    QRect label(startPixel + 2, textTop + 2, std::max(0, endPixel - startPixel - 2), std::max(0, bottom - textTop - 2));
    const TLumaVISOContentIcons& icons = LumaVISOContentIcons();
    // Set once the media has been shown, so that its thumbnail and full description appear one
    // time per block.
    bool mediaShown = false;
    auto addInfo = [&](const QString& T) {
      if (T.isEmpty()) return;
      if (!LastPaint_InfoText.isEmpty()) LastPaint_InfoText += QStringLiteral("  ");
      LastPaint_InfoText += T;
    };
    // Draws an icon at the left end of the label and cuts its width off, so the next item follows
    // to the right. The index is recorded even when the track has no icon routine. A negative
    // index means no icon.
    auto drawIcon = [&](int32_t Index) {
      if (Index < 0 || label.width() < kIconWidth) return;
      LastPaint_Icons.push_back(Index);
      if (track->DrawImageListIcon) track->DrawImageListIcon(G, Index, label.left(), label.top());
      label.setLeft(label.left() + kIconWidth);
    };
    // Adds one item: a media thumbnail for stream icons, up to two icons, then the picture's
    // thumbnail, with the text going to LastPaint_InfoText. Each part shortens the label from the
    // left, so the order of the calls is the order on screen and later items vanish first in a
    // short block.
    auto drawItem = [&](TQMT_Bitmap* Picture, const QString& Text, int32_t Icon, int32_t Icon2) {
      int32_t size = std::min(label.width(), label.height());
      // The first picture slot gets no icon, since its thumbnail speaks for it, and labels under
      // 16 pixels in height or width get none either.
      if (Icon >= 0 && Icon != icons.PictureSlot && size >= kIconWidth) {
        if (!mediaShown && (Icon == icons.AudioStream || Icon == icons.VideoStream || Icon == icons.VideoStreamWithAudio)) {
          QRect r(label.left(), label.top(), size, size);
          const QImage* thumb = GetStreamingMediaThumbnailBitmap();
          if (thumb != nullptr && !thumb->isNull() && thumb->height() > 0) {
            // Width from the picture's proportions: at a height of 30, a 160 by 90 thumbnail
            // becomes 53 wide.
            r.setWidth(int(int64_t(size) * thumb->width() / thumb->height()));
            // A label narrower than that shrinks both sides alike.
            if (label.width() < r.width() && r.width() > 0) {
              // If the label has just 40 pixels left for those 53, the height goes down from 30 to
              // 22 as well, which keeps the proportions.
              const double f = double(label.width()) / double(r.width());
              r.setSize(QSize(int(r.width() * f), int(r.height() * f)));
            }
          }
          DrawMediaThumbnail(G, thumb, r, label.width());
          // Limited to the label's right edge, so a wide thumbnail cannot push the left edge past
          // it.
          label.setLeft(std::min(label.right(), label.left() + r.width() + 1));
        }
        drawIcon(Icon2);
        drawIcon(Icon);
      }
      if (!Picture) {
        // For the two mask slots the text is a bare prefix when there is no picture, so it is left
        // out.
        if (Icon != icons.PictureSlot + 1 && Icon != icons.PictureSlot + 2) addInfo(Text);
        return;
      }
      addInfo(Text + QFileInfo(Picture->Properties().RGBFileName).fileName());
      // Measured again, because the icons drawn above have made the label narrower.
      size = std::min(label.width(), label.height());
      if (size > 15) {
        if (const QImage* th = Picture->GetThumbnailBitmap(); th && !th->isNull())
          G->drawImage(QRect(label.left(), label.top(), size, size), *th);
        // The space is used up even if no thumbnail was available, which leaves a gap of that
        // size.
        label.setLeft(label.left() + size + 1);
      }
    };
    if (lengthPixel > 5) {
      if (LayoutType() == lvlt3DModel) {
        drawItem(nullptr, QStringLiteral("3D-Model: ") + ThreeDeeModelFile(), icons.ThreeDeeModel, -1);
      } else if (LayoutType() == lvltText) {
        // A text source given as URL is shown in place of the text; the text itself is cut to 100
        // characters.
        drawItem(nullptr,
                 (SurfaceFontType() == 0 ? QStringLiteral("2D-Text: ") : QStringLiteral("3D-Text: ")) +
                     (!SurfaceFont_TextSourceFileNameURL().isEmpty()
                          ? QStringLiteral("URL=") + SurfaceFont_TextSourceFileNameURL()
                          : SurfaceFont_Text().left(100)),
                 icons.Text, -1);
      }
      const QString descr = media ? media->SourceName_Description(true) : QString();
      // Sound without video has no picture slot that would show it, so it gets an item of its own.
      if (GetStreamAudio() && !GetStreamVideo()) {
        drawItem(nullptr, QStringLiteral("A: ") + descr, icons.AudioStream, -1);
        // Set after the call, because drawItem draws the media thumbnail just while this is still
        // false.
        mediaShown = true;
      }
      bool zShown = false;
      for (int32_t i = 0; i < 3; ++i) {
        const TLumaVISOObjectLoadObject_ImageSlot* s = GetImageData(i);
        if (!s || !(s->Image || s->VideoPlayback || s->RenderTarget)) continue;
        const QString prefix = i == 0 ? QStringLiteral("I: ") : QStringLiteral("M[") + QString::number(i) + QStringLiteral("]: ");
        drawItem(s->Image, prefix, icons.PictureSlot + i, -1);
        // A render target hides the video item of the same slot.
        if (s->RenderTarget) {
          drawItem(nullptr, QStringLiteral("RT[") + QString::number(i) + QLatin1Char(']'), icons.RenderTarget, -1);
        } else if (s->VideoPlayback) {
          const QString n = QString::number(i);
          // The first video slot carries the source description, and names sound as well if it is
          // streamed. Further slots, or a block whose media is already shown, get the short form.
          if (!mediaShown)
            drawItem(nullptr,
                     (GetStreamAudio() ? QStringLiteral("AV[") : QStringLiteral("V[")) + n + QStringLiteral("]: ") + descr,
                     GetStreamAudio() ? icons.VideoStreamWithAudio : icons.VideoStream, -1);
          else
            drawItem(nullptr, QStringLiteral("V[") + n + QLatin1Char(']'), icons.VideoStream, -1);
          mediaShown = true;
        }
        // Shown once, after the first filled slot, so a block without a filled slot does not show
        // it.
        if (!zShown && ZImage()) {
          zShown = true;
          drawItem(ZImage(), QStringLiteral("Z: "), icons.ZPicture, -1);
        }
      }
      if (!ShaderTechniqueToUse().isEmpty()) {
        QString baseFile, baseTechnique;
        LoadObjectBaseTechnique(baseFile, baseTechnique);
        // The effect is listed when it differs from the technique the object would use by itself.
        // An empty shader file counts as the base file.
        if (!(SameTextCI(ShaderTechniqueToUse(), baseTechnique) && (ShaderFile().isEmpty() || SameTextCI(ShaderFile(), baseFile)))) {
          drawItem(nullptr, QStringLiteral("FX: ") + ShaderTechniqueToUse(), icons.ShaderEffect, -1);
          // Shader masks continue the numbering of the picture slots, so the first one is M[3].
          for (int32_t k = 0; k < GetShaderMaskCount(); ++k)
            drawItem(GetShaderMasksPTR(k)->Image, QStringLiteral("M[") + QString::number(k + 3) + QStringLiteral("]: "),
                     icons.ShaderMask + k, -1);
          // 1 means locked, a negative value an error; 0, also taken when the track has no such
          // routine, shows no message.
          const int32_t state = track->ShaderCompileState ? track->ShaderCompileState(ShaderFile(), ShaderTechniqueToUse()) : 0;
          const QRect r(startPixel, top, std::max(0, lengthPixel), bottom - top);
          if (state == 1)
            TCustomSpurControl::DrawShadowedText(G, r, startPixel, Baseline(textTop, 10), QStringLiteral("Shader locked"), 10, false,
                                                 QColor(Qt::yellow));
          else if (state < 0)
            TCustomSpurControl::DrawShadowedText(G, r, startPixel, Baseline(textTop, 10), QStringLiteral("Shader error!!!"), 10, false,
                                                 QColor(Qt::red));
        }
      }
    }

    // Media marks: start offset, end of the media, play-to.
    if (lengthPixel > 5 && media && (GetStreamAudio() || GetStreamVideo()) && !media->UseLiveClock &&
        !media->SourceName().isEmpty()) {
      G->setPen(QApplication::palette().highlight().color());
      const int64_t o = media->StartOffsetTime();
      const int64_t d = media->DurationStartToEndPos();
      const int64_t f = media->PlayFromPos();
      const int64_t t = media->PlayToPos();
      // The start offset: a line along the bottom to where the media begins, then up, with a short
      // tick pointing into the media.
      if (o > 0) {
        const int32_t x = pix(StartZeit() + o);
        G->drawLine(startPixel, bottom, x, bottom);
        G->drawLine(x, bottom, x, textTop + 2);
        G->drawLine(x, textTop + 2, x + 3, textTop + 2);
      }
      if (d > 0) {
        // Media that outlasts the block is cut to the block's end, where the bottom line shrinks
        // to nothing.
        const int32_t x = std::min(endPixel, pix(StartZeit() + o + d - f));
        G->drawLine(endPixel, bottom, x, bottom);
        G->drawLine(x, bottom, x, bottom - 4);
      }
      // A play-to of 0, or one at or past the media's duration, gets no mark.
      if (t > 0 && t < d) {
        const int32_t x = std::min(endPixel, pix(StartZeit() + o + t - f));
        G->drawLine(x, bottom, x, textTop + 2);
        G->drawLine(x, textTop + 2, x - 3, textTop + 2);
      }
    }

    // The comment colour strip above the row, the comment text.
    if (CommentColor() != 536870911u && startPixel < endPixel) {
      // The lowest byte is red, then green, then blue: 0xFF8000 gives red 0, green 128 and blue
      // 255.
      const uint32_t c = CommentColor();
      // A QRect made from two points includes both, hence the 1 taken off the right and bottom.
      G->fillRect(QRect(QPoint(startPixel, 6), QPoint(endPixel - 1, top - 1)),
                  QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)));
    }
    if (lengthPixel > 5 && !GetComment().isEmpty())
      TCustomSpurControl::DrawShadowedText(G, QRect(startPixel, 0, lengthPixel, top), startPixel + 2, Baseline(4, 8), GetComment(), 8,
                                           false, TrackThemeColor(TThemeColor::clFont_InTrack));
    // Restored before the base class paints, so it starts with the painter as the caller set it
    // up.
    G->restore();

    TLumaVISOCustomLoadObjectCommand::Paint(SpurControl, Ebene, G);
    if (lengthPixel > 1) {
      // The stretch the running drag moves, by this command's part in it.
      TCommandListmanager* s = ParentCommandListManager();
      // Looks for this command among those in progress and marks the stretch its action affects.
      // The marking comes after the base class, so it lies on top of the block.
      for (int32_t i = 0; s && i < s->CommandsInProgressCount(); ++i) {
        if (s->GetCommandsInProgress(i) != this) continue;
        // Equal values mean there is nothing to mark, as for actions not listed below.
        int32_t a = 0, b = 0;
        switch (s->GetCommandsInProgressAction(i)) {
          case cipaMoveCommand:
            a = pix(GetMinPosition());
            b = pix(GetMaxPosition());
            break;
          case cipaMoveStartZeit:
            // The start side reaches from the preload to the end of the fade-in, the part that
            // moves along.
            a = pix(GetMinPosition());
            b = pix(StartZeit() + ASCTime_MoveStartZeit());
            break;
          case cipaMoveDauer:
            a = pix(GetMaxPosition() - ASCTime_MoveDauer());
            b = pix(GetMaxPosition());
            break;
          case cipaIsDropTarget: {
            a = startPixel;
            b = endPixel;
            // The drop picture is drawn when the block, preload included, is wider than the
            // picture.
            const QImage& drop = TrackGraphics().Anfasser_DropTarget;
            if (preloadPixel < endPixel - drop.width())
              TCustomSpurControl::DrawAnfasser(G, endPixel, top, aaRightTop, &drop);
            break;
          }
          default:
            break;
        }
        if (a != b)
          G->fillRect(QRect(std::min(a, b), top, std::abs(b - a), std::max(0, track->height() - top)),
                      TrackGraphics().InProgressBrush);
        // The first matching entry is enough; marking twice would lay one brush over the other.
        break;
      }
    }

    // The preload bracket and the loading statistics.
    const int32_t bottom2 = track->FSubTrackSettings.GetSubTrackBottom(row) + 1;
    G->save();
    const QColor sel = VisualCommandColor(this);
    // The bracket runs from the start of the preload to the start of the object. Narrow preloads
    // get fewer lines: the long dashed one needs more than a pixel, the mark below the row more
    // than 15.
    if (GetPreloadTime() > 0) {
      const int32_t w = startPixel - preloadPixel;
      if (w > 1) {
        G->setPen(TrackGraphics().HatchedPen);
        G->drawLine(preloadPixel, top + 5, preloadPixel, bottom2 - 5);
      }
      if (w > 15) {
        // 500 ms before the object's start, in position units.
        const int32_t x = pix(StartZeit() - 500 * 10'000);
        G->setPen(TrackGraphics().HatchedPen);
        G->drawLine(x, bottom2, x, track->height());
      }
      G->setPen(sel);
      G->drawLine(preloadPixel, top + 5, preloadPixel, top);
      G->drawLine(preloadPixel, top, startPixel, top);
    }
    try {
      const TLoadObjectStatistics& st = Statistics;
      // Loading times are in milliseconds. Without a measured time, or from one minute on, no bars
      // are drawn; an error in this block costs just the bars.
      if (st.Time_LastLoading_Complete > 0 && st.Time_LastLoading_Complete < 60000) {
        const int64_t complete = int64_t(st.Time_LastLoading_Complete) * 10'000;
        const int32_t xc = std::min(endPixel, pix(GetMinPosition() + complete) + 1);
        // Red when loading ran past the object's start. With the start at 10 s and a preload of 2
        // s, loading begins at 8 s: 1500 ms end at 9.5 s and show green, 2500 ms end at 10.5 s and
        // show red.
        const QBrush& brush =
            StartZeit() < GetMinPosition() + complete ? TrackGraphics().RedBrush : TrackGraphics().GreenBrush;
        G->fillRect(QRect(preloadPixel + 1, top + 1, std::max(0, xc - preloadPixel - 1), 2), brush);
        if (st.Time_LastLoading_LoadingOnly != 0) {
          const int64_t only = int64_t(st.Time_LastLoading_LoadingOnly) * 10'000;
          // The pure loading time is placed at the end of the whole span. With 2500 ms in total
          // and 1500 ms of loading, the thicker bar begins 1000 ms after the preload starts.
          const int32_t xl = pix(GetMinPosition() + complete - only) + 1;
          if (xl < endPixel) G->fillRect(QRect(xl, top + 1, std::max(0, xc - xl), 5), brush);
          if (st.Time_LastLoading_HD_to_RAM != 0 && st.Time_LastLoading_HD_to_RAM < st.Time_LastLoading_Complete) {
            // The shadow covers the first part of that loading bar: 600 ms in the same example
            // reach from 1000 to 1600 ms.
            const int32_t xh = pix(GetMinPosition() + complete - only + int64_t(st.Time_LastLoading_HD_to_RAM) * 10'000);
            if (xh < endPixel) G->fillRect(QRect(xl, top + 2, std::max(0, xh - xl), 5), TrackGraphics().ShadowBrush);
          }
        }
      }
    } catch (const std::exception& e) {
      VisualTracksLog(QStringLiteral("TLumaVISOObjectLoadObjectCommand.Paint(Address[") + QString::number(Address()) +
                      QStringLiteral("]).Statistics(LoadingTimes) exception: ") + QString::fromUtf8(e.what()));
    }
    if (lengthPixel > 15) {
      G->setPen(TrackGraphics().HatchedPen);
      // The fade boundaries run from the row to the bottom of the track, while the block's edges
      // below start under the row, where the block itself no longer shows them.
      for (int32_t x : {pix(ASC_Position_MoveStartZeit()), pix(ASC_Position_MoveDauer())})
        G->drawLine(x, top + 2, x, track->height());
      for (int32_t x : {startPixel, endPixel}) G->drawLine(x, bottom2, x, track->height());
    }
    // The handles of the current command, where there is room for them.
    TCommandListmanager* store = ParentCommandListManager();
    // Handles appear on the selected current command from 40 pixels on. They are drawn from the
    // same rectangles that CalcCommandMehrSpurModus tests, so picture and hit area agree.
    if (Selected() && store && store->ActualCommand() == this && lengthPixel > 39) {
      std::vector<TRect> handles = {Rect_Anfasser_FadeInArea_Start(track), Rect_Anfasser_FadeInArea_End(track),
                                    Rect_Anfasser_FadeOutArea_Start(track), Rect_Anfasser_FadeOutArea_End(track)};
      if (GetStreamAudio() || GetStreamVideo()) {
        handles.push_back(Rect_Anfasser_StreamingMedia_PlayFrom(track));
        handles.push_back(Rect_Anfasser_StreamingMedia_PlaybackRate(track));
      }
      if (GetStreamAudio()) handles.push_back(Rect_Anfasser_StreamingMedia_Volume(track));
      // Hidden rows give empty rectangles, which are passed over here.
      for (const TRect& h : handles)
        if (h.Right > h.Left) TCustomSpurControl::DrawAnfasser(G, h.Left, h.Top, aaLeftTop, &TrackGraphics().Anfasser_Normal);
    }
    G->restore();
  } catch (const std::exception& e) {
    VisualTracksLog(QStringLiteral("TLumaVISOObjectLoadObjectCommand.Paint(Address[") + QString::number(Address()) +
                    QStringLiteral("]) exception: ") + QString::fromUtf8(e.what()));
  }
}

// Builds the hint for a mouse mode. Level chooses among a first, middle and last section, each
// opening with the base class's text for it. An idle mode gives an empty string, and after an
// exception the part built so far is returned.
QString TLumaVISOObjectLoadObjectCommand::GetModeDescription(TMehrSpurmodus AMode, TGetModeDescriptionLevels Level) {
  if (AMode == msmIdle) return QString();
  const QString nl = QStringLiteral("\r\n");
  QString s;
  try {
    TQMT_StreamingMediaDataObject* media = StreamingMediaDataObject();
    const bool av = GetStreamAudio() || GetStreamVideo();
    // The value one mode changes, as a line of text. It is empty for other modes and for media
    // values without a stream or data object, so callers can leave the line out.
    auto valueLine = [&](TMehrSpurmodus M) -> QString {
      switch (M) {
        case msmLumaVISOObjectLoadObjectMovePreloadTime:
          return QStringLiteral("Preload-time: ") + TimeText(GetPreloadTime());
        case msmLumaVISOObjectLoadObject_Adjust_FadeInArea:
          return QStringLiteral("Fade-in area: ") + TimeText(ASCTime_MoveStartZeit());
        case msmLumaVISOObjectLoadObject_Adjust_FadeOutArea:
          return QStringLiteral("Fade-out area: ") + TimeText(ASCTime_MoveDauer());
        case msmLumaVISOObjectLoadObject_Move_StreamingMedia_PlayfromPosition:
          return av && media ? QStringLiteral("streamingMEDIA - Play from postion: ") + TimeText(media->PlayFromPos()) : QString();
        case msmLumaVISOObjectLoadObject_Move_StreamingMedia_PlaytoPosition:
          return av && media ? QStringLiteral("streamingMEDIA - Play to postion: ") + TimeText(media->PlayToPos()) : QString();
        case msmLumaVISOObjectLoadObject_Move_StreamingMedia_Playbackrate:
          return av && media ? QStringLiteral("streamingMEDIA - Playback rate: ") + Fixed7(media->PlaybackRate()) : QString();
        case msmLumaVISOObjectLoadObject_Move_StreamingMedia_Volume:
          return GetStreamAudio() && media ? QStringLiteral("streamingMEDIA - Volume: ") + Fixed7(media->AudioMasterVolumeFactor())
                                           : QString();
        default:
          return QString();
      }
    };
    // The first section names the value being dragged right now.
    if (GmdlIn(Level, gmdlFirst))
      s += TCustomSubTrackFadeValuesCommand::GetModeDescription(AMode, GmdlSet(gmdlFirst)) + valueLine(AMode) + nl;
    if (GmdlIn(Level, gmdlMiddle)) {
      s += TCustomSubTrackFadeValuesCommand::GetModeDescription(AMode, GmdlSet(gmdlMiddle));
      // The middle section lists all these values, whichever of them the mouse is changing.
      for (TMehrSpurmodus m : {msmLumaVISOObjectLoadObjectMovePreloadTime, msmLumaVISOObjectLoadObject_Adjust_FadeInArea,
                               msmLumaVISOObjectLoadObject_Adjust_FadeOutArea,
                               msmLumaVISOObjectLoadObject_Move_StreamingMedia_PlayfromPosition,
                               msmLumaVISOObjectLoadObject_Move_StreamingMedia_PlaytoPosition,
                               msmLumaVISOObjectLoadObject_Move_StreamingMedia_Playbackrate,
                               msmLumaVISOObjectLoadObject_Move_StreamingMedia_Volume})
        if (const QString v = valueLine(m); !v.isEmpty()) s += nl + v;
      if (FCurvilinearProjection == 1)
        s += nl + QStringLiteral("Force CurvilinearProjection ON");
      else if (FCurvilinearProjection == 2)
        s += nl + QStringLiteral("Force CurvilinearProjection OFF");
      if (LayoutType() == lvltImage) {
        s += nl + QStringLiteral("Type: Image");
        // The form number is checked against the 24 table entries before it is used as an index.
        if (ImageForm() != misXYZImageXYZ && ImageForm() >= 0 && ImageForm() < 24)
          s += nl + QStringLiteral("  Form: ") + QString::fromLatin1(ModifierImageSourceData[ImageForm()].Descr);
      } else if (LayoutType() == lvlt3DModel) {
        s += nl + QStringLiteral("Type: 3D-Model: ") + ThreeDeeModelFile();
      } else {
        s += nl + QStringLiteral("Type: Text: ") + SurfaceFont_TextSourceFileNameURL();
      }
      // Appends to s directly, so lines written before a failure remain in the result.
      AppendTextureLines(s, *this, media);
    }
    if (GmdlIn(Level, gmdlLast)) s += TCustomSubTrackFadeValuesCommand::GetModeDescription(AMode, GmdlSet(gmdlLast));
  } catch (const std::exception& e) {
    VisualTracksLog(QStringLiteral("TLumaVISOObjectLoadObjectCommand(Address[") + QString::number(Address()) +
                    QStringLiteral("]).GetModeDescription exception: ") + QString::fromUtf8(e.what()));
  }
  return s;
}
