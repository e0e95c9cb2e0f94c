// Writes the seed corpora of the fuzz targets with the program's own writers:
//   WriteSeeds <corpus folder> <project fixtures folder>
// makes <corpus folder>/<target>/ for each target. The fixtures folder holds the older
// project and macro forms, which the program reads but no longer writes; they are copied in.

#include "ProjectFuzzSupport.h"
#include "audio_tracks/WaveEditor_Drag.h"
#include "audio_tracks/WaveTrack_Commands.h"
#include "core/Datei_SectionItem.h"
#include "core/Datei_Stream.h"
#include "core/GlobalRegistry_Manager.h"
#include "core/Globale_Definitionen_Settings.h"
#include "multihead/QMT_MultiheadPresentationPreset.h"
#include "multihead/QMT_WarpConfiguration_Manager.h"
#include "project/CommandList_Manager_BinaryFile.h"
#include "project/CommandList_Manager_Store.h"
#include "project/CommandList_Manager_StoreAccess.h"
#include "project/Curve_Manager.h"
#include "project/MehrSpurProjekt.h"
#include "project/MehrSpurProjekt_Manager.h"
#include "visual/QMT_InteractivityManagementClasses_CaptureInput.h"
#include "visual/QMT_InteractivityManagementClasses_Dataset.h"
#include "visual/QMT_InteractivityManagementClasses_LAN.h"
#include "visual/QMT_InteractivityManagementClasses_ValueClass.h"
#include "visual_tracks/LumaVISO_LoadObjectCommand.h"
#include "visual_tracks/LumaVISO_InteractivityCommands.h"
#include "visual_tracks/LumaVISO_ModifierLoadObjectCommand.h"
#include "visual_tracks/LumaVISO_ObjectSetParametersCommand.h"
#include "visual_tracks/LumaVISO_ShaderCommands.h"

#include <QDir>
#include <QFile>
#include <QString>

#include <cstdio>
#include <memory>

namespace {

// Fills one folder per fuzz target with small input files in a single command-line run. In most
// routines one of the program's own writers fills a scratch file, the writer is closed by leaving
// its scope, and Keep copies the result into the target's folder; KeepWithForm does the same with
// a leading form byte. The routines share g_Out, which main sets before the first of them runs,
// and the scratch area named by kName, where one path may serve several seeds in turn. A failed
// copy is reported on stderr and the run goes on to the next seed.
const char kName[] = "WriteSeeds";
// Being 64-bit, it widens the products it takes part in: 30 * 60 * kSec is 18,000,000,000, which a
// 32-bit integer could not hold.
constexpr int64_t kSec = 10'000'000;

// Target builds its paths from this, so main must set it before any seed routine runs; while it is
// empty the folders would land at the file system root.
QString g_Out;

// Creates the folder on demand. mkpath also makes missing parents and succeeds when the folder is
// already there, so callers need no set-up step and may ask repeatedly.
QString Target(const char* Name) {
  const QString dir = g_Out + QLatin1Char('/') + QString::fromLatin1(Name);
  QDir().mkpath(dir);
  return dir;
}

// Copies instead of moving, so the caller can reuse or remove From afterwards. From must be closed
// by then, or bytes still buffered in its writer would be absent from the seed.
bool Keep(const QString& From, const char* TargetName, const QString& As) {
  const QString to = Target(TargetName) + QLatin1Char('/') + As;
  // QFile::copy refuses to overwrite, so without this a second run into the same corpus folder
  // would fail on each seed it had already made.
  QFile::remove(to);
  if (QFile::copy(From, to)) return true;
  std::fprintf(stderr, "cannot write %s\n", qPrintable(to));
  return false;
}

QString Scratch(const QString& Name) { return fuzzsupport::RamPath(kName, Name); }

void SectionItemSeeds() {
  // Both seeds use this one path in turn, which works because Keep has copied the first file out
  // before the second writer starts.
  const QString path = Scratch(QStringLiteral("values.orv"));
  {
    TSectionItemDatei w;
    w.SetDateiName(path);
    w.PrepareWriting();
    w.WriteString(QStringLiteral("Texts"), QStringLiteral("Plain"), QStringLiteral("a value = with sign"));
    // One value holds both CR LF and a bare LF, so the seed shows how the writer stores each kind
    // of line break.
    w.WriteString(QStringLiteral("Texts"), QStringLiteral("Lines"), QStringLiteral("first\r\nsecond\nthird"));
    w.WriteText(QStringLiteral("Texts"), QStringLiteral("Long"), QStringLiteral("x").repeated(300));
    w.WriteInteger(QStringLiteral("Numbers"), QStringLiteral("Int"), -1234567890123LL);
    w.WriteFloat(QStringLiteral("Numbers"), QStringLiteral("Float"), 3.25);
    w.WriteBoolean(QStringLiteral("Numbers"), QStringLiteral("Bool"), true);
    w.WriteTRect(QStringLiteral("Shapes"), QStringLiteral("Rect"), TRect{1, 2, 640, 480});
    w.WriteTFileTime(QStringLiteral("Shapes"), QStringLiteral("Time"), TFileTime(0x01D9000012345678LL));
    // The leading zero byte means the length cannot come from a terminator; sizeof passes all 6
    // bytes.
    const uint8_t bytes[6] = {0, 1, 2, 0xFE, 0xFF, 7};
    w.WriteBuffer(QStringLiteral("Binary"), QStringLiteral("Buffer"), bytes, sizeof bytes);
    w.WriteByteArray(QStringLiteral("Binary"), QStringLiteral("Bytes"), QByteArray("\x01\x02\x03", 3));
    w.WriteIntegerArray(QStringLiteral("Binary"), QStringLiteral("Ints"), {1, -2, 300000});
    TORVFont font;
    w.WriteFont(QStringLiteral("Font"), font);
  }
  Keep(path, "SectionItem_fuzz", QStringLiteral("values.orv"));
  {
    // Nothing is written after PrepareWriting, so this seed is what the writer leaves for a file
    // without values.
    TSectionItemDatei w;
    w.SetDateiName(path);
    w.PrepareWriting();
  }
  Keep(path, "SectionItem_fuzz", QStringLiteral("empty.orv"));
}

void StreamSeeds() {
  const QString path = Scratch(QStringLiteral("stream.bin"));
  {
    TQMTStringFileStream s(path, fmCreate);
    s.WriteShortInt(-5);
    // 200 and the 60000 below exceed the signed ranges of their widths (127 and 32767), and
    // -9876543210 does not fit 32 bits, so reading them with the wrong type gives a visibly
    // different number.
    s.WriteByte(200);
    s.WriteSmallInt(-30000);
    s.WriteWord(60000);
    s.WriteInteger(123456789);
    s.WriteInt64(-9876543210LL);
    s.WriteFloat(2.5);
    s.WriteBoolean(true);
    // The first of the two special characters exists in Latin-1 and the second does not, so an
    // 8-bit Latin-1 form could not carry this text.
    s.WriteString(QStringLiteral("text \u00e4\u20ac"));
    // The explicit length is needed: the data starts with a zero byte, and without the 3 the array
    // would be empty.
    s.WriteByteArray(QByteArray("\x00\x01\x02", 3));
    s.WriteIndexString(QStringLiteral("Section"));
    s.WriteLine(QStringLiteral("an 8-bit line"));
    s.WriteLineW(QStringLiteral("a wide line\r\n"));
  }
  Keep(path, "Stream_fuzz", QStringLiteral("typed.bin"));
}

void SettingsSeeds() {
  const QString path = Scratch(QStringLiteral("Settings.INI"));
  // Starts without a file, so only the keys written below can be in the seed.
  QFile::remove(path);
  {
    TQMTIniFile ini(path);
    ini.WriteString(QStringLiteral("Global Settings"), QStringLiteral("Name"), QStringLiteral("Show \u00e4"));
    ini.WriteInteger(QStringLiteral("Global Settings"), QStringLiteral("SoftwareVersion"), SoftwareVersion);
    ini.WriteBool(QStringLiteral("Global Settings"), QStringLiteral("Flag"), true);
    ini.WriteFloat(QStringLiteral("Global Settings"), QStringLiteral("Rate"), 0.125);
    // Dates are day counts with the time of day as the fraction: 45000.5 is noon of day 45000, and
    // the 0.75 below is 18:00.
    ini.WriteDateTime(QStringLiteral("Dates"), QStringLiteral("When"), 45000.5);
    ini.WriteDate(QStringLiteral("Dates"), QStringLiteral("Day"), 45000);
    ini.WriteTime(QStringLiteral("Dates"), QStringLiteral("Clock"), 0.75);
    ini.UpdateFile();
  }
  Keep(path, "Settings_fuzz", QStringLiteral("values.INI"));
  // The global settings below use this same path, so the values of the first seed must be gone
  // before they open it.
  QFile::remove(path);
  CloseGlobalSettings();  // an object opened before the folder was set lives in memory only
  // Folder, slash and base name must together lead to the file in path, because Keep copies path
  // and does not ask the settings code where it wrote.
  SetGlobalSettingsFolder(fuzzsupport::RamDir(kName).path() + QLatin1Char('/'), QStringLiteral("Settings"));
  OpenGlobalSettings(true);
  GlobalSettings_WriteRect(QStringLiteral("Global Settings"), QStringLiteral("Main"), QRect(10, 20, 800, 600));
  GlobalSettings_WriteFont(QStringLiteral("Global Settings"), QStringLiteral("Font"), TORVFont());
  GlobalSettings_WriteFloat(QStringLiteral("Global Settings"), QStringLiteral("RealtimeClockSpeedRate"), 1.0);
  GlobalSettings_WriteString(QStringLiteral("Global Settings"), QStringLiteral("Lock_ToolsWindows_Password"),
                             QStringLiteral("secret"));
  // Closed before the copy, so Keep sees the file as the settings object leaves it.
  CloseGlobalSettings();
  Keep(path, "Settings_fuzz", QStringLiteral("global.INI"));
}

void HandOverQueueSeeds() {
  // The path comes from the registry code and not from Scratch, because the manager below takes no
  // file name and chooses its file itself.
  const QString file = RegistryRootFile(TRegRootKey::HKEY_CURRENT_USER);
  // Removed first, so the queue holds just the two entries added below and nothing from a file
  // already at this path.
  QFile::remove(file);
  {
    TGlobalRegistryManager manager;
    manager.AddCommandToExecute(QStringLiteral("/home/show/Opening.ORV_Macro"));
    // A single entry with two commands divided by CR LF, the first with a quoted path that
    // contains a space.
    manager.AddCommandToExecute(QStringLiteral("OPENPROJECT \"/home/show/Main show.ORV_Project\"\r\nPLAY"));
    // The backslash and the quote inside the value make the writer's escaping part of the seed.
    manager.WriteValueToCaldrix2Key(QStringLiteral("Settings"), QStringLiteral("Value"), QStringLiteral("x\\y\"z"));
  }
  Keep(file, "HandOverQueue_fuzz", QStringLiteral("queue.ini"));
}

// Command texts as the network channels send them.
// Warp files: the default screen, and one bent by a line point, an inner point, a texture
// corner and the warp view.
void WarpSeeds() {
  // Declared before the two warps that hold its address, so it is destroyed after them.
  TQMT_WarpConfiguration_Manager manager(nullptr);
  TQMT_WarpConfiguration plain(&manager, QString(), wtWarp);
  TQMT_WarpConfiguration bent(&manager, QString(), wtWarp);
  bent.SetGridResolutionX(8);
  bent.SetWarpCalcType(mctProgressiveWeighted);
  bent.SetWarpView_KeyStoneX(-10);
  TQMT_WarpBezierPoint* line = bent.WarpBezierScreen().InsertLinePointAfter(bent.TopLine());
  line->SourceFactor = 0.4f;
  line->DestPosition = Vec3_Set(-0.1f, 0.6f, 0);
  bent.AddAdditionalPoint()->DestPosition = Vec3_Set(0.6f, 0.45f, 0);
  bent.WarpBezierScreen().TexBottomRight.DestPosition = Vec3_Set(0.9f, 0.95f, 0);
  // The list holds pointers, so the loop saves the two objects themselves and not copies.
  for (auto [w, name] : {std::pair{&plain, QStringLiteral("default.ORV_Warp")}, std::pair{&bent, QStringLiteral("bent.ORV_Warp")}}) {
    const QString path = Scratch(name);
    QFile::remove(path);
    if (w->Save(path, true)) Keep(path, "WarpFile_fuzz", name);
    // Runs whether or not Save succeeded, so no scratch file is left behind by either pass.
    QFile::remove(path);
  }
}

// A three-head soft-edge preset as its file and as one LAN message of its text forms.
void MultiheadSeeds() {
  TQMT_MultiAdapterPresentationConfiguration_Preset p(nullptr);
  // The setters run between this and SetWithinUpdate(false); Update_Preset then brings the preset
  // up to date once, before Save and the text forms read it.
  p.SetWithinUpdate(true);
  // Must come before the GetAdapterConfig calls: a count of 3 gives the indices 0 to 2, and the
  // results for 1 and 2 are used without a null check.
  p.SetAdaptersCount(3);
  p.SetMode(pmLeftToRight);
  p.SetDrawSoftedgeMasks(true);
  p.SetAspectratio_Preset(3.5f);
  p.SetName(QStringLiteral("Seed wall"));
  p.SetDescriptionText({QStringLiteral("first"), QStringLiteral("second")});
  p.GetAdapterConfig(1)->WarpEnabled = true;
  p.GetAdapterConfig(1)->WarpName = QStringLiteral("Warp H1");
  p.GetAdapterConfig(2)->HeadDescription = QStringLiteral("Right wall");
  p.SetWithinUpdate(false);
  p.Update_Preset();
  const QString path = Scratch(QStringLiteral("wall.ORV_MultiHeadPreset"));
  QFile::remove(path);
  if (p.Save(path, true)) Keep(path, "MultiheadPreset_fuzz", QStringLiteral("wall.ORV_MultiHeadPreset"));
  QFile::remove(path);
  // The main configuration comes first, then heads 0, 1 and 2, joined with nothing between them.
  const QString message = p.PresetMainConfigToString() + p.AdapterConfigToString(0) + p.AdapterConfigToString(1) +
                          p.AdapterConfigToString(2);
  const QString lan = Scratch(QStringLiteral("message.txt"));
  QFile f(lan);
  // An empty message makes no seed, because the write must return more than 0. The close comes
  // before Keep since QFile buffers what it writes.
  if (f.open(QIODevice::WriteOnly) && f.write(message.toUtf8()) > 0) {
    f.close();
    Keep(lan, "MultiheadLan_fuzz", QStringLiteral("message.txt"));
  }
  QFile::remove(lan);
}

void RemoteCommandsSeeds() {
  // Besides well-formed commands the list has a bare number, a command split from its predecessor
  // by a line break, an empty argument and unbalanced angle brackets.
  const char* texts[] = {".STOP   .START", ".TCPIP_SERVER_SEND=<Hello. World> .STOP", ".GOTO_TIME=0:01.500 .PAUSE",
                         ".5\r\n.GOTO_CONTROLCOMMAND_ID=", ".SPEED_FADE=2;500", "<<.a>"};
  int n = 0;
  for (const char* t : texts) {
    const QString file = Scratch(QStringLiteral("remote%1.txt").arg(n));
    QFile f(file);
    // Writes up to the terminating zero and adds no line break, so the file holds exactly the
    // text.
    if (f.open(QIODevice::WriteOnly)) f.write(t);
    f.close();
    // n is raised only here, after the scratch name was built from it, so remote0.txt becomes
    // text0.txt and so on up to text5.txt.
    Keep(file, "RemoteCommands_fuzz", QStringLiteral("text%1.txt").arg(n++));
  }
}

void CurveSeeds() {
  const QString fade = Scratch(QStringLiteral("fade.CRV"));
  const QString ramp = Scratch(QStringLiteral("ramp.CRV"));
  QFile::remove(fade);
  QFile::remove(ramp);
  {
    TGlobalCurveManager manager;  // the files are complete when it closes them
    new TCurve(&manager, fade);  // a new curve file starts as a cosine fade
    // Has to follow the first curve, which needs the cosine start, and precede the second, which
    // is to begin without it.
    manager.InitializeNewCurves = false;
    auto* c = new TCurve(&manager, ramp);
    // Gives the curve its eight positions, 0 to 7, which BuildLinear then fills from CurveValueOne
    // at 0 down to 0 at 7.
    for (int32_t i = 0; i < 8; ++i) c->SetValueAtPosititon(i, 0);
    c->BuildLinear(0, 7, CurveValueOne, 0);
  }
  Keep(fade, "Curve_fuzz", QStringLiteral("cosine.CRV"));
  Keep(ramp, "Curve_fuzz", QStringLiteral("falling.CRV"));
}

// One command of each real class, with every field set.
void AddCommands(TCommandListmanager* Store, bool Select) {
  // The write access is held while the commands are created and their fields set.
  TStoreAccess edit(Store, true);
  auto* a = TCustomCommand::CreateCommand<TControlCommand>(Store);
  a->SetStartZeit(2 * kSec);
  a->SetDauer(3 * kSec);
  a->SetComment(QStringLiteral("cue = one\r\nsecond line"));
  a->SetID(QStringLiteral("12"));
  // None of the commands made here is given the ID 3, so the jump names a target that this routine
  // does not supply.
  a->SetGotoID(QStringLiteral("3"));
  a->SetControlAction(ccaGoto);
  a->SetRemoteCommand(QStringLiteral("PLAY"));
  a->SetOnJumpHereExecuteCommand(QStringLiteral("STOP"));
  a->AddGroupID(4);
  auto* b = TCustomCommand::CreateCommand<TControlCommand>(Store);
  b->SetStartZeit(9 * kSec);
  b->SetDauer(kSec);
  b->SetControlAction(ccaPause);
  b->AddGroupID(4);
  // Starts at 4 and ends at 6 seconds, so it overlaps the first command, which runs from 2 to 5;
  // the second runs from 9 to 10.
  auto* c = TCustomCommand::CreateCommand<TORVWebControlStateCommand>(Store);
  c->SetStartZeit(4 * kSec);
  c->SetDauer(2 * kSec);
  c->SetControlStateID(QStringLiteral("door"));
  c->SetControlStateColor(0x00FF8800);
  c->SetControlStateCommand(QStringLiteral("OPEN"));
  // Released by hand and not at the end of the function, so the Select calls below run without the
  // access held.
  edit.Release();
  if (Select) {
    Store->MultiSelect = true;
    // The casts are needed because a braced list in a range-for must have one element type, and
    // the commands are of two classes.
    for (TCustomCommand* x : {static_cast<TCustomCommand*>(a), static_cast<TCustomCommand*>(b),
                              static_cast<TCustomCommand*>(c)})
      Store->Select(x);
  }
}

void BinaryCommandsSeeds() {
  IBinaryFileProject project;
  // Outlives the loop, so the three snapshots are taken from the same unchanged set of commands.
  TCommandListmanager store(nullptr, nullptr);
  AddCommands(&store, true);
  const QString path = Scratch(QStringLiteral("snapshot.bin"));
  for (const auto& [mode, name] : {std::pair{bsmAll, "all.bin"}, std::pair{bsmSome, "some.bin"},
                                   std::pair{bsmDelete, "delete.bin"}}) {
    {
      // fmCreate empties the file left by the previous pass, so a shorter snapshot keeps no tail
      // of a longer one. The inner scope closes the stream before Keep copies it.
      TQMTFileStream f(path, fmCreate);
      SaveProjectToBinaryFile(&store, &project, f, false, mode, QStringLiteral("seed"));
    }
    Keep(path, "BinaryCommands_fuzz", QString::fromLatin1(name));
  }
}

// Wave references with fades, volumes and a play-from, and volume points, in each snapshot form.
void WaveCommandsSeeds() {
  // The classes are registered before the first wave command is created.
  RegisterWaveCommandClasses();
  IBinaryFileProject project;
  TCommandListmanager store(nullptr, nullptr);
  {
    TStoreAccess edit(&store, true);
    // Without access no command can be added, so the routine ends and writes no seeds.
    if (!edit) return;
    // Each pass puts one wave and one volume point on its own address. For a = 1 the wave starts
    // at 2 seconds, plays from 0.5 seconds into its file and has a left volume of 924; its volume
    // point stands at 3 seconds, one second into the wave.
    for (int32_t a = 0; a < 3; ++a) {
      auto* w = TCustomCommand::CreateCommand<TWaveReferenceCommand>(&store);
      w->SetAddress(a);
      w->SetStartZeit((a + 1) * kSec);
      w->SetDauer(4 * kSec);
      w->SetWaveDateiName(QStringLiteral("/show/audio/track%1.wav").arg(a));
      w->SetPlayFromPosition(a * kSec / 2);
      w->SetFadeIn(kSec / 4);
      // Integer division cuts this to 3,333,333, a fade length that is not a round number.
      w->SetFadeOut(kSec / 3);
      w->SetVolumeL(1024 - a * 100);
      w->SetVolumeR(512);
      auto* p = TCustomCommand::CreateCommand<TWaveVolumeCommand>(&store);
      p->SetAddress(a);
      p->SetStartZeit((a + 2) * kSec);
      p->SetVolumeL(257);
      p->SetVolumeR(700);
      // Waves 0 and 2 are selected and wave 1 is not, so a snapshot that goes by the selection
      // differs from one of the whole store.
      w->SetSelected(a != 1);
    }
  }
  const QString path = Scratch(QStringLiteral("wave.bin"));
  for (const auto& [mode, name] : {std::pair{bsmAll, "all.bin"}, std::pair{bsmSome, "some.bin"}}) {
    {
      TQMTFileStream f(path, fmCreate);
      SaveProjectToBinaryFile(&store, &project, f, false, mode, QStringLiteral("seed"));
    }
    Keep(path, "WaveCommands_fuzz", QString::fromLatin1(name));
  }
}

// The wave editor's drag of a marked area and of a whole file.
void WaveEditorDragSeeds() {
  const struct {
    TWaveEditorDragData Data;
    const char* Name;
  } seeds[] = {{{QStringLiteral("/show/sound/intro.wav"), 4410, 22050, 44100}, "area.txt"},
               {{QStringLiteral("/show/sound/whole.WAV"), 0, 0, 48000}, "no-area.txt"}};
  for (const auto& s : seeds) {
    // Written straight into the target's folder without a scratch file. WriteOnly truncates, so a
    // seed from an earlier run needs no removal.
    QFile f(Target("WaveEditorDrag_fuzz") + QLatin1Char('/') + QString::fromLatin1(s.Name));
    if (!f.open(QIODevice::WriteOnly) || f.write(EncodeWaveEditorDrag(s.Data)) < 0)
      std::fprintf(stderr, "cannot write %s\n", qPrintable(f.fileName()));
  }
}

void ProjectAndMacroSeeds(const QString& Fixtures) {
  // Declared before the project that keeps its address, so it is destroyed after it.
  TGlobalMehrspurProjektDateiManager list;
  const QString path = Scratch(QStringLiteral("Show.ORV_Project_lumaVISO_dedovodedada"));
  QFile::remove(path);
  auto doc = std::make_unique<TMehrSpurProjekt>(&list);
  doc->SetProjektDateiName(path);
  // The track count is set before the project connects to this timeline, and the same timeline
  // handle is passed again when saving.
  fuzzsupport::Timeline().Tracks = 2;
  doc->ConnectToMehrSpurControl(fuzzsupport::Timeline().Handle());
  AddCommands(doc->CommandListManager(), true);
  doc->SetProjektLength(30 * 60 * kSec);
  // Marks the project as changed just before SaveProjekt, so the save does not depend on the
  // setters above having done so.
  doc->SetFileDirty(true);
  if (doc->SaveProjekt(fuzzsupport::Timeline().Handle()))
    Keep(path, "ProjectOpen_fuzz", QStringLiteral("current.ORV_Project_lumaVISO_dedovodedada"));
  const QString macro = Scratch(QStringLiteral("Clipboard.ORV_Macro"));
  if (doc->SaveMacro(macro)) Keep(macro, "Macro_fuzz", QStringLiteral("clipboard.ORV_Macro"));
  // The project is freed while its manager still exists; from here on files are only copied.
  doc.reset();

  const QDir fixtures(Fixtures);
  // The trailing star also takes in extensions that go on after ORV_Project. A fixture with the
  // name of the seed written above would replace it, since Keep removes what is there. A folder
  // that does not exist yields an empty list and so no seeds.
  for (const QString& f : fixtures.entryList({QStringLiteral("*.ORV_Project*")}, QDir::Files))
    Keep(fixtures.filePath(f), "ProjectOpen_fuzz", f);
  for (const QString& f : fixtures.entryList({QStringLiteral("*.ORV_Macro")}, QDir::Files))
    Keep(fixtures.filePath(f), "Macro_fuzz", f);
}

// A rule list with two rules followed by the nine settings datasets, and the two LAN messages.
void InteractivitySeeds() {
  const QString path = Scratch(QStringLiteral("interactivity.bin"));
  QFile::remove(path);
  {
    TQMTFileStream f(path, fmCreate);
    TQMT_CaptureInputCommandList list(nullptr);
    // This rule sets only its execute text and leaves the other fields at their defaults, while
    // the next one sets an input and an output type.
    list.Add()->FExecuteString = QStringLiteral(".Obj_Load={A};1");
    TQMT_CaptureInputCommand* r = list.Add();
    r->FInput_ID = 3;
    r->FMotionOutputCommandType = cmoctObject_PositionXY;
    list.SetVariablesCount(4);
    // The stream has no names or offsets added here, so order is the layout: the rule list first,
    // then the datasets in ascending type number. A reader must take them in the same order.
    list.BinaryWriteData(f);
    for (int32_t d = 0; d < InteractivityValueClassTypeCount; ++d) {
      TQMT_InteractivityCommandSettingsDataset ds(TQMT_InteractivityValueClassType(d), DefaultInteractivityValue(d));
      ds.SetTime_FadeIn(0.5f);
      ds.SetLimit_Max(0, 1);
      ds.SetLimit_Description(0, QStringLiteral("first\r\nlimit"));
      ds.BinaryWriteData(f);
    }
  }
  Keep(path, "InteractivityStore_fuzz", QStringLiteral("rules_and_datasets.bin"));
  TQMT_InteractivityInput r;
  r.StartTime = 1'000'000;
  r.Values = {1.5f, -2, 0.25f};
  // The middle value, -2, is carried with its flag off, so the message also covers a value that is
  // present but not in use.
  r.ValuesInUse = {true, false, true};
  r.ValueCalcType = ivctAdd;
  r.AddToValuesMultiplicator = 1;
  r.FadeInTime = 0;
  r.ExistsTime = -1;
  r.FadeOutTime = 10'000'000;
  // Three entries, as many as the input above has values; entry 1 keeps its defaults.
  std::vector<TQMT_InteractivityValueData> values(3);
  values[0].FValue_Soll = 7;
  values[2].FSpeed_Begin = 0.5f;
  const QString message = Get_InteractivityInputDataString(ivct_Object_RGB, 1, r) +
                          Get_InteractivityInputLiveCorrectionDataString(ivct_Object_RGB, 1, 1'000'000, 0, values);
  const QString text = Scratch(QStringLiteral("messages.txt"));
  QFile f(text);
  if (f.open(QIODevice::WriteOnly) && f.write(message.toUtf8()) > 0) {
    f.close();
    Keep(text, "InteractivityMessages_fuzz", QStringLiteral("messages.txt"));
  }
  QFile::remove(text);
}

}  // namespace

// The visual commands' target reads its first byte as the form of the rest.
bool KeepWithForm(const QString& From, char Form, const QString& As, const char* Into = "VisualCommands_fuzz") {
  QFile in(From);
  // A scratch file that cannot be opened ends in false without a message, unlike Keep.
  if (!in.open(QIODevice::ReadOnly)) return false;
  QFile out(Target(Into) + QLatin1Char('/') + As);
  if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  // Writes the number itself as one raw byte: form 4 is the byte 0x04, not the character 4.
  out.write(&Form, 1);
  out.write(in.readAll());
  return true;
}

// Stores one command twice, as a text section and as a binary record, each behind its own form
// byte. It takes ownership of C and deletes it, so the caller must not use the pointer afterwards.
// Name becomes part of both seed names and has to be unique within a target, or a later command
// overwrites an earlier one.
template <class TCmd>
void VisualCommandSeed(TCmd* C, char SectionForm, char RecordForm, const QString& Name,
                       const char* Into = "VisualCommands_fuzz") {
  const QString section = Scratch(Name + QStringLiteral(".txt")), record = Scratch(Name + QStringLiteral(".bin"));
  {
    TSectionItemDatei d;
    d.SetDateiName(section);
    if (d.PrepareWriting()) C->WriteData(d, QStringLiteral("C"));
    // Ends the writing mode before KeepWithForm reads the file.
    d.ResetMode();
  }
  {
    TQMTFileStream f(record, fmCreate);
    C->BinaryWriteData(f);
  }
  KeepWithForm(section, SectionForm, Name + QStringLiteral("_section"), Into);
  KeepWithForm(record, RecordForm, Name + QStringLiteral("_record"), Into);
  delete C;
}

// Each class takes two neighbouring form numbers, the even one for the section and the odd one for
// the record, from 0 and 1 up to 6 and 7. The commands are created with a null store, so none owns
// them and VisualCommandSeed has to free them. A new class needs a new pair that the fuzz target
// also knows.
void VisualCommandsSeeds() {
  auto* lo = TCustomCommand::CreateCommand<TLumaVISOObjectLoadObjectCommand>(nullptr);
  lo->SetImageFile(0, QStringLiteral("picture.png"));
  lo->SetShaderMaskCount(2);
  lo->SetThreeDeeModelFile_Blend(1, QStringLiteral("blend.obj"));
  lo->SetLoadOnHeadsString(QStringLiteral("1,2"));
  lo->FSurfaceFont_Text = QStringLiteral("two\r\nlines");
  VisualCommandSeed(lo, 0, 1, QStringLiteral("loadobject"));
  auto* mod = TCustomCommand::CreateCommand<TLumaVISOModifierLoadObjectCommand>(nullptr);
  mod->SetModifierSource(misXYZImageXYZ);
  mod->SetImageAddressing(1, iaMirror);
  VisualCommandSeed(mod, 2, 3, QStringLiteral("modifier"));
  auto* sp = TCustomCommand::CreateCommand<TLumaVISOObjectSetParametersCommand>(nullptr);
  sp->FSetParametersStatus.UsedModifiers.ModifiersCount = 2;
  sp->FSetParametersStatus.UsedLights.LightsCount = 1;
  sp->FSetParametersStatus.TexFilter[3] = 12;
  VisualCommandSeed(sp, 4, 5, QStringLiteral("setparameters"));
  auto* ia = TCustomCommand::CreateCommand<TLumaVISOInteractivitySettingsCommand>(nullptr);
  ia->GetDataSet(0)->SetLimit_Max(0, 0.5f);
  // Holds the five characters that XML reserves, so the text shows whether a written form has to
  // escape them.
  ia->GetDataSet(0)->SetLimit_Description(0, QStringLiteral("red <'\"&>"));
  VisualCommandSeed(ia, 6, 7, QStringLiteral("interactivity"));
}

// The shader commands' target: forms 0-3 as written now, 4 a section of a 5.0 file.
void ShaderCommandsSeeds() {
  auto* all = TCustomCommand::CreateCommand<TLumaVISOShaderFadeAllValuesCommand>(nullptr);
  all->SetShaderVariable(7, TQMT_Value4(1.0f, 0.5f, 0.25f, 1.0f));
  all->SetValue(199, -3.5f);
  VisualCommandSeed(all, 0, 1, QStringLiteral("allvalues"), "ShaderCommands_fuzz");
  auto* one = TCustomCommand::CreateCommand<TLumaVISOShaderFadeValueCommand>(nullptr);
  // Only components 0 and 3 are set, which leaves 1 and 2 at their defaults between them.
  one->SetValue(0, 0.75f);
  one->SetValue(3, 2.0f);
  VisualCommandSeed(one, 2, 3, QStringLiteral("onevalue"), "ShaderCommands_fuzz");
  const QString old = Scratch(QStringLiteral("shader50.txt"));
  {
    TSectionItemDatei d;
    d.SetDateiName(old);
    if (d.PrepareWriting()) {
      // The keys are written one by one because the command's own WriteData gives the present
      // form, which already has its seed as form 0.
      d.WriteInteger(QStringLiteral("C"), QStringLiteral("Type"), 121);
      d.WriteFloat(QStringLiteral("C"), QStringLiteral("fShaderVarB[0]"), 0.5);
      d.WriteFloat(QStringLiteral("C"), QStringLiteral("iShaderVar[9]"), 4.0);
    }
    d.ResetMode();
  }
  KeepWithForm(old, 4, QStringLiteral("allvalues_v50_section"), "ShaderCommands_fuzz");
}

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: WriteSeeds <corpus folder> <project fixtures folder>\n");
    return 2;
  }
  g_Out = QString::fromLocal8Bit(argv[1]);
  // Uses the same kName as Scratch and comes before the first routine that asks for a scratch
  // path.
  fuzzsupport::SetupProject(kName);
  // Set before HandOverQueueSeeds, the routine that works with the registry manager.
  SetMachineRegistryFolder(Scratch(QStringLiteral("machine")));
  SectionItemSeeds();
  StreamSeeds();
  SettingsSeeds();
  HandOverQueueSeeds();
  CurveSeeds();
  RemoteCommandsSeeds();
  MultiheadSeeds();
  WarpSeeds();
  BinaryCommandsSeeds();
  WaveCommandsSeeds();
  WaveEditorDragSeeds();
  ProjectAndMacroSeeds(QString::fromLocal8Bit(argv[2]));
  InteractivitySeeds();
  VisualCommandsSeeds();
  ShaderCommandsSeeds();
  return 0;
}
