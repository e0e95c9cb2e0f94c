#pragma once
// The media thumbnail with film-strip edges that the object track header and the load-object
// command's block draw.

#include <QRect>
#include <QString>

class QImage;
class QPainter;

// The desktop thumbnail of a media file, Side x Side: a picture file scaled to fit and centred
// on black; a null image for files no picture reader knows (videos: VideoFileThumbnail).
QImage MediaFileThumbnail(const QString& FileName, int Side);

// A video file's first frame, scaled to fit Side x Side and centred on black; decoded by
// GStreamer on the calling thread (seconds for a large file: never the main thread). A null
// image when it cannot be decoded, the reason in Error.
QImage VideoFileThumbnail(const QString& FileName, int Side, QString* Error = nullptr);

// Draws Picture (nullptr: an outline) into Rect with film-strip squares down both edges.
// AvailableWidth < 1: a square slot (the track header); else the block's width. Rect is
// adjusted as the drawing leaves it (widened back by the margins it used).
void DrawMediaThumbnail(QPainter* Canvas, const QImage* Picture, QRect& Rect, int AvailableWidth);
