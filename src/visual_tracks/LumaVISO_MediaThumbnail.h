#pragma once
// The media thumbnail with film-strip edges that the object track header and the load-object
// command's block draw.

#include <QRect>
#include <QString>

class QImage;
class QPainter;

// The desktop thumbnail of a media file, Side x Side: a picture file scaled to fit and centred
// on black; a null image for files no picture reader knows (videos get theirs once a media
// thumbnail source exists).
QImage MediaFileThumbnail(const QString& FileName, int Side);

// Draws Picture (nullptr: an outline) into Rect with film-strip squares down both edges.
// AvailableWidth < 1: a square slot (the track header); else the block's width. Rect is
// adjusted as the drawing leaves it (widened back by the margins it used).
void DrawMediaThumbnail(QPainter* Canvas, const QImage* Picture, QRect& Rect, int AvailableWidth);
