// Opening an element's settings page (made, its properties listed, a row of the right editor per
// property, shown) next to a floor that makes the element, lists its properties and builds a
// plain form of the same rows: a QLabel and a plain QSpinBox, QCheckBox or QLineEdit each, in a
// QScrollArea.

#include "BenchFloor.h"
#include "BenchProgramMain.h"
#include "media/QMT_ElementSettings_Dialog.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QSpinBox>

namespace {

size_t PlainForm(const char* Factory) {
  const gstown::TElement e = gstown::MakeElement(Factory);
  guint n = 0;
  GParamSpec** specs = g_object_class_list_properties(G_OBJECT_GET_CLASS(e.get()), &n);
  QScrollArea area;
  auto* inner = new QWidget;
  auto* grid = new QGridLayout(inner);
  size_t rows = 0;
  for (guint i = 0; i < n; ++i) {
    GParamSpec* s = specs[i];
    if (!(s->flags & G_PARAM_WRITABLE) || (s->flags & G_PARAM_CONSTRUCT_ONLY)) continue;
    QWidget* editor = nullptr;
    if (G_IS_PARAM_SPEC_BOOLEAN(s)) editor = new QCheckBox;
    else if (G_IS_PARAM_SPEC_STRING(s)) editor = new QLineEdit;
    else editor = new QSpinBox;
    grid->addWidget(new QLabel(QString::fromUtf8(s->name)), int(rows), 0);
    grid->addWidget(editor, int(rows), 1);
    ++rows;
  }
  g_free(specs);
  area.setWidget(inner);
  area.show();
  return rows;
}

size_t Page(const char* Factory) {
  const gstown::TElement e = gstown::MakeElement(Factory);
  TForm_ElementSettingsPage page(e.get(), QString::fromLatin1(Factory), {});
  page.show();
  const size_t rows = page.Rows().size();
  page.hide();
  return rows;
}

void BM_SettingsPageAgainstPlainForm(benchmark::State& State, const char* Factory) {
  if (!gstown::HasFactory(Factory)) {
    State.SkipWithError("element not installed");
    return;
  }
  size_t pageRows = 0, plainRows = 0;
  RunAgainstFloor(
      State, [&] { pageRows = Page(Factory); }, [&] { plainRows = PlainForm(Factory); },
      [] { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); });
  if (pageRows == 0 || plainRows == 0) State.SkipWithError("no rows were made");
  State.counters["rows"] = benchmark::Counter(double(pageRows));
  State.counters["plain_rows"] = benchmark::Counter(double(plainRows));
}

BENCHMARK_CAPTURE(BM_SettingsPageAgainstPlainForm, x264enc, "x264enc")->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SettingsPageAgainstPlainForm, avenc_mpeg4, "avenc_mpeg4")->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return RunWidgetBenchmarks(argc, argv, [] {
    EnsureGStreamer();
    return true;
  });
}
