/*
 * Fills two process-wide maps, one from cursor number to QCursor and one from button state to a
 * drawn QPixmap, and hands out copies of their entries. The load functions fill the maps and the
 * free functions empty them. The getters fall back to an arrow or a null pixmap for a missing
 * entry, so they also have an answer before loading and after freeing. One mutex guards both maps.
 * Loading does nothing without a GUI application object, because pixmaps need one.
 */
#include "core/Globale_Definitionen_Cursors.h"

#include "core/Globale_Definitionen_Text.h"

#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QSlider>
#include <QWidget>

#include <map>
#include <mutex>

namespace {

struct CursorRow {
  int nr;
  const char* name;
};
// The numbers have gaps and are the keys callers use. The name selects both the picture file and
// the fallback shape, so renaming a row can change its cursor.
constexpr CursorRow kCursors[] = {
    {101, "CR_DragMove"}, {102, "CR_DragCopy"}, {103, "CR_DragSelectTrack"}, {104, "CR_DragMoveTrack"},
    {105, "CR_PasteClipboard"}, {106, "CR_Null"}, {107, "CR_Locked"}, {110, "CR_SelectRect"},
    {111, "CR_MarkArea"}, {120, "CR_MoveX"}, {121, "CR_MoveXY"}, {122, "CR_MoveY"},
    {123, "CR_MoveStartPosition"}, {124, "CR_MoveDuration"}, {125, "CR_InsertCustom"},
    {130, "CR_MoveSample"}, {131, "CR_InsertVolumePoint"}, {132, "CR_MoveVolumePoint"},
    {133, "CR_AutoFadeDown"}, {134, "CR_MovePlayFromPosition"}, {135, "CR_MoveFadeIn"},
    {136, "CR_MoveFadeOut"}, {140, "CR_MoveFadeCommandSpecial"}, {141, "CR_MoveFadeCommand"},
    {142, "CR_InsertPCOMTransportCommand"}, {143, "CR_InsertPCOMLampCommandWithTransport"},
    {144, "CR_InsertPCOMLampCommand"}, {145, "CR_MoveSlideNr"}, {146, "CR_MoveSlideCommand"},
    {147, "CR_InsertPCOMShutterCommands"}, {148, "CR_MoveShutterCommand"},
    {149, "CR_InsertPCOMFlashCommands"}, {150, "CR_MoveFlashCommand"}, {151, "CR_MovePeriod"},
    {152, "CR_InsertControlCommands"}, {153, "CR_InsertPCOMRELAISCOMMAND"}, {154, "CR_CHANGERELAISSTATE"},
    {155, "CR_InsertPCOMStandbyCommands"}, {156, "CR_INSERTDMX512COMMAND"}, {157, "CR_INSERTRS232COMMAND"},
    {158, "CR_INSERTIRCOMMAND"}, {160, "CR_LUMAVISO_EDIT4PARAMS_ALL"}, {161, "CR_LUMAVISO_EDIT4PARAMS_SECOND"},
    {162, "CR_LUMAVISO_EDIT4PARAMS_FIRST"}, {163, "CR_LUMAVISO_EDIT4PARAMS_THIRD"},
    {164, "CR_LUMAVISO_MovePreloadTime"}, {165, "cr_LumaVISOObjectLoadObject_MoveASCTime_MoveStartZeit"},
    {166, "cr_LumaVISOObjectLoadObject_MoveASCTime_MoveDauer"}, {167, "cr_InsertLumaVISOSingleCommand"},
    {168, "cr_InsertLumaVISOGroupOfCommands"}, {169, "cr_InsertLumaVISOCompleteCommands"},
    {170, "CR_LUMAVISO_EDIT4PARAMS_FOURTH"},
};

std::mutex g_Lock;
std::map<int, QCursor> g_Cursors;
std::map<TGlobalButtonBitmap, QPixmap> g_Bitmaps;

bool HasGui() { return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr; }

// A standard shape that says what the mode does, for cursors without a picture of their own.
Qt::CursorShape StandardShape(const QString& name) {
  // The rules run from special to general and the first match wins. CR_DragCopy must meet the
  // DRAGCOPY test before the CR_DRAG prefix test, and CR_MoveXY must meet MOVEXY before the plain
  // MOVE test, which would give it the horizontal shape. CR_MoveX has no rule of its own and ends
  // at MOVE; CR_CHANGERELAISSTATE matches nothing and gets the arrow.
  const QString n = name.toUpper();
  if (n == QLatin1String("CR_NULL")) return Qt::BlankCursor;
  if (n == QLatin1String("CR_LOCKED")) return Qt::ForbiddenCursor;
  if (n.contains(QLatin1String("DRAGCOPY")) || n.contains(QLatin1String("PASTE"))) return Qt::DragCopyCursor;
  if (n.startsWith(QLatin1String("CR_DRAG"))) return Qt::DragMoveCursor;
  if (n.contains(QLatin1String("SELECTRECT")) || n.contains(QLatin1String("MARKAREA"))) return Qt::CrossCursor;
  if (n.contains(QLatin1String("MOVEXY"))) return Qt::SizeAllCursor;
  if (n.contains(QLatin1String("MOVEY"))) return Qt::SizeVerCursor;
  if (n.contains(QLatin1String("INSERT"))) return Qt::PointingHandCursor;
  if (n.contains(QLatin1String("MOVE")) || n.contains(QLatin1String("EDIT4PARAMS"))) return Qt::SizeHorCursor;
  return Qt::ArrowCursor;
}

QPixmap DrawButton(const QColor& fill) {
  QPixmap p(16, 16);
  p.fill(Qt::transparent);
  QPainter painter(&p);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(fill.darker(160));
  painter.setBrush(fill);
  // The half-pixel offsets put the thin outline on pixel centres, and the circle spans 2.5 to
  // 13.5, so its antialiased edge stays inside the 16 by 16 picture.
  painter.drawEllipse(QRectF(2.5, 2.5, 11, 11));
  return p;
}

}  // namespace

QString DragCursorResourceName(int Nr) {
  for (const CursorRow& r : kCursors)
    if (r.nr == Nr) return QString::fromLatin1(r.name);
  return {};
}

void LoadDragCursors() {
  if (!HasGui()) return;
  std::scoped_lock lock(g_Lock);
  for (const CursorRow& r : kCursors) {
    const QString name = QString::fromLatin1(r.name);
    // Pictures are looked up by lower-case name, so resource names match without regard to case.
    const QString picture = QStringLiteral(":/cursors/") + name.toLower() + QStringLiteral(".png");
    // For CR_DragMove the path is :/cursors/cr_dragmove.png. Assigning by number means that a
    // repeated load replaces entries instead of adding to them.
    g_Cursors[r.nr] = QFile::exists(picture) ? QCursor(QPixmap(picture)) : QCursor(StandardShape(name));
  }
}

void FreeDragCursors() {
  std::scoped_lock lock(g_Lock);
  g_Cursors.clear();
}

bool HasScreenCursor(int Nr) {
  std::scoped_lock lock(g_Lock);
  return g_Cursors.count(Nr) != 0;
}

QCursor GetScreenCursor(int Nr) {
  std::scoped_lock lock(g_Lock);
  auto it = g_Cursors.find(Nr);
  return it != g_Cursors.end() ? it->second : QCursor(Qt::ArrowCursor);
}

void LoadButtonBitmaps() {
  if (!HasGui()) return;
  std::scoped_lock lock(g_Lock);
  g_Bitmaps[TGlobalButtonBitmap::Enabled] = DrawButton(QColor(40, 190, 60));
  g_Bitmaps[TGlobalButtonBitmap::Disabled] = DrawButton(QColor(150, 150, 150));
  g_Bitmaps[TGlobalButtonBitmap::GlobalStandby] = DrawButton(QColor(240, 160, 20));
  g_Bitmaps[TGlobalButtonBitmap::DeviceStandby] = DrawButton(QColor(240, 220, 40));
  g_Bitmaps[TGlobalButtonBitmap::ComError] = DrawButton(QColor(220, 40, 40));
}

void FreeButtonBitmaps() {
  std::scoped_lock lock(g_Lock);
  g_Bitmaps.clear();
}

QPixmap GetButtonBitmap(TGlobalButtonBitmap Which) {
  std::scoped_lock lock(g_Lock);
  auto it = g_Bitmaps.find(Which);
  return it != g_Bitmaps.end() ? it->second : QPixmap();
}

void SetFormTransparency(QWidget* Form, int Value, QSlider* TrackBar) {
  if (!Form) return;
  // 300 becomes 255, which is fully opaque, and a negative value becomes 0.
  const int v = std::clamp(Value, 0, 255);
  Form->setWindowOpacity(v / 255.0);
  // The slider is set only when it shows another value, so a change handler that calls back into
  // this function settles after one round.
  if (TrackBar && TrackBar->value() != v) TrackBar->setValue(v);
}
