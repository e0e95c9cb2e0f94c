// The visual commands: reading load-object sections with every key against the section file
// reading the same keys, and a cached reference search against one read of the store's change
// tag.

#include "BenchFloor.h"
#include "BenchRunner.h"

#include "core/Datei_SectionItem.h"
#include "core/Global_SyncThreadAccessManager.h"
#include "media_types/QMT_StreamingMEDIA_BaseClasses_DataObject.h"
#include "project/CommandList_Manager_Store.h"
#include "project/CommandList_Manager_StoreAccess.h"
#include "visual_tracks/LumaVISO_LoadObjectCommand.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>

#include <memory>
#include <vector>

namespace {

constexpr int kSections = 2000;
constexpr int64_t kSec = 10'000'000;

// The writer, the reader, the floor and the key scan all build their section names here, so they
// agree on LO_0 to LO_1999.
QString SectionName(int I) { return QStringLiteral("LO_") + QString::number(I); }

// Every field away from its default, so every key carries a value.
void Fill(TLumaVISOObjectLoadObjectCommand* c) {
  c->SetStreamAudio(true);
  c->StreamingMediaDataObject()->SetSourceName(QStringLiteral("clip.mp4"));
  c->SetPreloadTime(2 * kSec);
  c->SetCommentColor(0x336699);
  c->SetShaderMaskCount(2);
  c->SetImageFile(0, QStringLiteral("pic.png"));
  c->SetImageFile(1, QStringLiteral("mask.png"));
  c->SetThreeDeeModelFile(QStringLiteral("model.obj"));
  c->SetThreeDeeModelFile_Blend(1, QStringLiteral("blend.obj"));
  c->SetLoadOnHeadsString(QStringLiteral("1,2,3"));
  // The line break inside the value is deliberate: the check after the run compares the whole
  // text, so a break lost in writing or reading shows up.
  c->FSurfaceFont_Text = QStringLiteral("line one\r\nline two");
  c->SetImageForm(5);
}

// The keys of one written section, in file order (UTF-16 file).
std::vector<QString> KeysOfFirstSection(const QString& Path) {
  QFile f(Path);
  f.open(QIODevice::ReadOnly);
  const QByteArray b = f.readAll();
  const bool bom = b.size() >= 2 && uchar(b[0]) == 0xFF && uchar(b[1]) == 0xFE;
  // Without a byte order mark, a zero second byte still marks little-endian UTF-16, since a file
  // starting with '[' then begins 5B 00. Anything else is read as UTF-8.
  const bool wide = bom || (b.size() >= 2 && b[1] == 0);
  const int skip = bom ? 2 : 0;
  const QString text = wide ? QString::fromUtf16(reinterpret_cast<const char16_t*>(b.constData() + skip), (b.size() - skip) / 2)
                            : QString::fromUtf8(b);
  std::vector<QString> keys;
  bool inFirst = false;
  for (const QString& raw : text.split(QLatin1Char('\n'))) {
    // Trimming also removes the carriage return that splitting at the line feed leaves behind.
    const QString l = raw.trimmed();
    if (l.startsWith(QLatin1Char('['))) {
      // The next header ends the scan, so keys repeated in later sections are not collected again.
      if (inFirst) break;
      inFirst = l == QLatin1Char('[') + SectionName(0) + QLatin1Char(']');
      continue;
    }
    const int eq = l.indexOf(QLatin1Char('='));
    // The key ends at the first equals sign, so a value may contain more of them; lines with no
    // sign or nothing before it are skipped.
    if (inFirst && eq > 0) keys.push_back(l.left(eq));
  }
  return keys;
}

// The temporary folder is a member, so the file exists as long as this object does and is removed
// with it.
struct TSectionsFile {
  QTemporaryDir Dir;
  QString Path;
  std::vector<QString> Keys;
  TSectionsFile() {
    Path = Dir.filePath(QStringLiteral("objects.txt"));
    std::unique_ptr<TLumaVISOObjectLoadObjectCommand> c(
        TCustomCommand::CreateCommand<TLumaVISOObjectLoadObjectCommand>(nullptr));
    Fill(c.get());
    TSectionItemDatei d;
    d.SetDateiName(Path);
    d.PrepareWriting();
    // One command is written under every name, so all sections have the same keys and the list
    // taken from the first one serves for all.
    for (int i = 0; i < kSections; ++i) c->WriteData(d, SectionName(i));
    // Writing is finished here, before the file is opened again to collect its keys.
    d.ResetMode();
    Keys = KeysOfFirstSection(Path);
  }
};

void ReadLoadObjectSections(benchmark::State& State) {
  // The library may call this function several times while it settles the iteration count; the
  // static writes the file once and keeps it until the program ends.
  static const TSectionsFile file;
  std::unique_ptr<TLumaVISOObjectLoadObjectCommand> c(
      TCustomCommand::CreateCommand<TLumaVISOObjectLoadObjectCommand>(nullptr));
  int64_t n = 0;
  RunAgainstFloor(
      State,
      [&] {
        TSectionItemDatei d;
        d.SetDateiName(file.Path);
        d.PrepareReading();
        // Every section loads into the same command, so after a pass it holds the values of the
        // last one, and the check below looks at those.
        for (int i = 0; i < kSections; ++i) c->LoadData(d, SectionName(i));
        d.ResetMode();
        benchmark::DoNotOptimize(c->GetPreloadTime());
      },
      [&] {
        TSectionItemDatei d;
        d.SetDateiName(file.Path);
        d.PrepareReading();
        // The count starts over in each pass, so after the run it holds the characters of one
        // pass, not a total that grows with the iterations.
        n = 0;
        for (int i = 0; i < kSections; ++i) {
          const QString s = SectionName(i);
          for (const QString& k : file.Keys) n += d.ReadString(s, k, QString()).size();
        }
        d.ResetMode();
        benchmark::DoNotOptimize(n);
      });
  // The read command holds what was written; the floor read a value of every key.
  CheckWork(State,
            c->GetPreloadTime() == 2 * kSec && c->FSurfaceFont_Text == QStringLiteral("line one\r\nline two") &&
                c->StreamingMediaDataObject()->SourceName() == QStringLiteral("clip.mp4"),
            "the sections read back other values than were written");
  // The limit is one character per key and section: 10 keys would need at least 20,000. An empty
  // key list fails by itself, because the limit would then be zero and always met.
  CheckWork(State, !file.Keys.empty() && n >= int64_t(kSections) * int64_t(file.Keys.size()), "the floor read empty keys");
  State.counters["keys"] = double(file.Keys.size());
}
BENCHMARK(ReadLoadObjectSections)->UseManualTime()->Unit(benchmark::kMillisecond);

class TBenchPosition : public TLumaVISOCustomFadePositionCommand {
 public:
  static TCustomCommandClass StaticClass() {
    // The class record is a local static: it is built on the first call, and the returned pointer
    // stays valid for the rest of the run.
    static const TLumaVISOClassInfoOf<TBenchPosition> info(QStringLiteral("TBenchPosition"),
                                                          TLumaVISOCustomFadePositionCommand::StaticClass(), -1);
    return &info;
  }
};

void CachedReferenceSearch(benchmark::State& State) {
  CreateGlobalSyncThreadAccessManager();
  TCommandListmanager store(nullptr, nullptr);
  TLumaVISOObjectLoadObjectCommand* lo = nullptr;
  TBenchPosition* f = nullptr;
  {
    // The edit closes before the first search, and nothing changes the store afterwards, so its
    // change tag stays put while the searches are timed.
    TStoreAccess edit(&store, true);
    lo = TCustomCommand::CreateCommand<TLumaVISOObjectLoadObjectCommand>(&store);
    lo->SetAddress(5);
    lo->SetStartZeit(10 * kSec);
    lo->SetDauer(10 * kSec);
    f = TCustomCommand::CreateCommand<TBenchPosition>(&store);
    f->SetAddress(5);
    // The position runs from 12 to 13 s at address 5, inside the object's 10 to 20 s at the same
    // address, which makes that object the expected answer.
    f->SetStartZeit(12 * kSec);
    f->SetDauer(kSec);
  }
  TLumaVISOObjectLoadObjectCommand* found = nullptr;
  f->FindReferenceLoadObjectCommand(found, -1, false, false, 0, 0);  // fills the cache
  constexpr int kRounds = 100'000;
  RunAgainstFloor(
      State,
      [&] {
        for (int i = 0; i < kRounds; ++i) {
          f->FindReferenceLoadObjectCommand(found, -1, false, false, 0, 0);
          // Keeps the compiler from dropping a result that is overwritten in the next round.
          benchmark::DoNotOptimize(found);
        }
      },
      [&] {
        for (int i = 0; i < kRounds; ++i) {
          int32_t tag = store.LastChangedTag();
          benchmark::DoNotOptimize(tag);
        }
      });
  CheckWork(State, found == lo, "the search found no object");
}
// A reported time covers all 100,000 rounds: 500 microseconds would mean 5 ns per search.
BENCHMARK(CachedReferenceSearch)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) { return RunBenchmarks(argc, argv); }
