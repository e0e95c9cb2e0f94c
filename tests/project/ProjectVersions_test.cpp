// Older project files: each hand-written fixture in tests/fixtures/project/ holds one older
// form (renamed track classes, commands kept per class and address, positions as mixer
// samples, load-object and set-parameters changes) and must open converted.

#include "ProjectTestSupport.h"

using namespace projtest;

namespace {

class ProjectVersions : public ProjectFixture {
 protected:
  // The openings of one test share the timeline fake, so its tracks are cleared first and those
  // found afterwards come from this file. The expectation is not fatal: the document is returned
  // also when the opening failed.
  TMehrSpurProjekt* Open(const QString& Fixture, bool Expect = true) {
    Timeline.Tracks.clear();
    TMehrSpurProjekt* p = NewDoc(FromFixture(Fixture));
    EXPECT_EQ(p->OpenProjekt(Timeline.Handle()), Expect) << Fixture.toStdString();
    return p;
  }
  // Joins class and name in track order, so one comparison covers the renaming, the order and the
  // track's own key.
  QStringList Tracks() const {
    QStringList r;
    for (const auto& t : Timeline.Tracks) r << t.ClassName + ":" + t.Name;
    return r;
  }
  TCustomCommand* ByGuid(TMehrSpurProjekt* P, int32_t G) {
    return P->CommandListManager()->FindCommandByGUID(G);
  }
};

TEST_F(ProjectVersions, Version414UsesTheCurrentReaderAndStillRenamesSpeakerSupportTracks) {
  TMehrSpurProjekt* p = Open("v414_speaker_support.ORV_Project_lumaVISO_dedovodedada");
  EXPECT_EQ(Tracks(), QStringList{"TControlSpurControl:old cues"});
  ASSERT_EQ(Commands(p).size(), 2u);
  ASSERT_NE(ByGuid(p, 11), nullptr);  // GUIDs of a project file are kept
  EXPECT_EQ(ByGuid(p, 11)->ChannelNr(), 2);
  EXPECT_EQ(ByGuid(p, 12)->StartZeit(), 7 * Sec);
  EXPECT_FALSE(p->FileDirty());
}

TEST_F(ProjectVersions, Version413ReadsCommandsPerClassAndAddressInSamples) {
  TMehrSpurProjekt* p = Open("v413_per_class.ORV_Project_lumaVISO_dedovodedada");
  EXPECT_EQ(Tracks(), (QStringList{"TControlSpurControl:cues", "TWaveSpurControl:music"}));
  std::vector<std::pair<QString, int64_t>> seen;
  for (TCustomCommand* c : Commands(p)) seen.push_back({c->ClassType()->ClassName(), c->StartZeit()});
  // Sorted by start, so the test does not depend on the order in which the store lists commands of
  // different classes.
  std::sort(seen.begin(), seen.end(), [](auto& a, auto& b) { return a.second < b.second; });
  EXPECT_EQ(seen, (std::vector<std::pair<QString, int64_t>>{{"TControlCommand", 2 * Sec},
                                                            {"TWaveReferenceCommand", 10 * Sec},
                                                            {"TWaveReferenceCommand", 30 * Sec}}));
  // PCOM commands of the list are not read without their installed classes and mark the project.
  EXPECT_TRUE(p->ContainsUnknownCommands());
  EXPECT_EQ(Timeline.AreaStartPos, 1 * Sec);
  EXPECT_EQ(Timeline.AreaStopPos, 2 * Sec);
  // 4410000 samples at 44100 a second are 100 s, which the bound check leaves as it is.
  EXPECT_EQ(p->ProjektLength(), 100 * Sec);  // 4410000 samples, between 91 s and 10 min
}

TEST_F(ProjectVersions, Version453LengthInSamplesIsRaisedToTheLastEndPlusAMinute) {
  TMehrSpurProjekt* p = Open("v453_samples.ORV_Project_lumaVISO_dedovodedada");
  ASSERT_EQ(Commands(p).size(), 1u);
  EXPECT_EQ(Commands(p)[0]->StartZeit(), 10 * Sec);
  EXPECT_EQ(Commands(p)[0]->Dauer(), 10 * Sec);
  // The command ends at 10 s + 10 s = 20 s, and a minute on top gives 80 s.
  EXPECT_EQ(p->ProjektLength(), 80 * Sec);  // read as 10 s, then the bound check
  EXPECT_EQ(Timeline.AreaStartPos, 1 * Sec);
}

TEST_F(ProjectVersions, SampleCountsBeyondTheRangeOfPositionsAreHeldAtItsEnds) {
  IAudioMixerHook mixer;
  // 441000 samples at 44100 a second are 10 s, and negative counts keep their sign. The two
  // extreme counts have no position within 64 bits, so the result must stop at the end of the
  // range instead of wrapping round.
  EXPECT_EQ(mixer.SampleToPosition(441000, 44100), 10 * Sec);
  EXPECT_EQ(mixer.SampleToPosition(-44100, 44100), -1 * Sec);
  EXPECT_EQ(mixer.SampleToPosition(INT64_MAX, 44100), INT64_MAX);
  EXPECT_EQ(mixer.SampleToPosition(INT64_MIN, 44100), INT64_MIN);

  const QString file = Path("Huge.ORV_Project_lumaVISO_dedovodedada");
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("[ORV Caldrix 2 Multitrack Project]\nVersion=4.53\n\n[Global_Settings]\n"
          "Length=9223372036854775807\nArea_Start=-9223372036854775808\nArea_Stop=45351485263047\n");
  f.close();
  Timeline.Tracks.clear();
  TMehrSpurProjekt* p = NewDoc(file);
  ASSERT_TRUE(p->OpenProjekt(Timeline.Handle()));  // the sanitizer build sees any overflow
  EXPECT_GT(p->ProjektLength(), 0);
  EXPECT_LE(p->ProjektLength(), ProjektLengthMAX);
}

TEST_F(ProjectVersions, Version13RenamesTheOldestTracksAndConvertsProjectorAddresses) {
  cmdtest::TLogCapture log;
  Open("v13_old_tracks.ORV_Project_lumaVISO_dedovodedada");
  EXPECT_EQ(Tracks(), (QStringList{"TPCOMSpurControl:slides", "TLumaVISOObjectSpurControl:screen"}));
  // The fake timeline refuses this class name; the refusal is logged and the other tracks still
  // open.
  EXPECT_TRUE(log.Contains("TUnknownSpurControl")) << log.All().toStdString();
  // The counter would show a second run, which would meet addresses already converted.
  EXPECT_EQ(Services.Pcom, 1);
  EXPECT_EQ(Timeline.Finished, 1);
}

TEST_F(ProjectVersions, AFileWithoutVersionIsReadOnlyAfterConfirmation) {
  // 7 is the message box's No and 6 its Yes. After No the opening still returns true, but the
  // document has no tracks and keeps the 600 s that a new document starts with.
  Answers.Answer = 7;
  TMehrSpurProjekt* p = Open("no_version.ORV_Project_lumaVISO_dedovodedada");
  EXPECT_TRUE(Answers.LastText.startsWith("May be the selected file is not a ORV-Caldrix 2 project."));
  EXPECT_TRUE(Tracks().isEmpty());
  EXPECT_EQ(p->ProjektLength(), 600 * Sec);
  // Closed first, because the next Open() copies the fixture over the same path.
  CloseDoc(p);
  Answers.Answer = 6;
  Open("no_version.ORV_Project_lumaVISO_dedovodedada");
  EXPECT_EQ(Tracks(), QStringList{"TWaveSpurControl:music"});
}

TEST_F(ProjectVersions, Version40LoadObjectStartsAtItsColourFadeAndEmptyOnesAreRemoved) {
  TMehrSpurProjekt* p = Open("v400_load_object.ORV_Project_lumaVISO_dedovodedada");
  std::vector<TCustomCommand*> los;
  for (TCustomCommand* c : Commands(p))
    if (c->ClassType() == TLoadObject::StaticClass()) los.push_back(c);
  ASSERT_EQ(los.size(), 1u);
  // Start 12 s plus duration 18 s ends at 30 s, where the next load-object command stood before
  // its removal.
  EXPECT_EQ(los[0]->StartZeit(), 12 * Sec);
  // A GUID without an entry reads as 0 through operator[], so a conversion that sets no preload
  // time fails here.
  EXPECT_EQ(Visual.Preload[los[0]->CommandGUID()], 2 * Sec);
  EXPECT_EQ(los[0]->Dauer(), 18 * Sec);  // up to the next load-object command, removed after
}

struct TSetParamsCase {
  const char* Fixture;
  // Serves as the wanted modified flag too: a conversion that changed a command must mark the
  // project, and one that changed nothing must not.
  bool WantDefaulted;
};
class SetParametersConversion : public ProjectVersions, public testing::WithParamInterface<TSetParamsCase> {};

TEST_P(SetParametersConversion, ResetsOnlyCommandsAtTheEndOfTheirLoadObjectAndMarksTheProject) {
  TMehrSpurProjekt* p = Open(GetParam().Fixture);
  ASSERT_NE(ByGuid(p, 2), nullptr);
  // Compares two truth values, so one line serves both cases: the fake writes defaulted when the
  // conversion resets the command, and otherwise the comment stays.
  EXPECT_EQ(ByGuid(p, 2)->GetComment() == "defaulted", GetParam().WantDefaulted);
  EXPECT_EQ(p->FileDirty(), GetParam().WantDefaulted);
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, SetParametersConversion,
    testing::Values(TSetParamsCase{"v500_set_parameters_at_end.ORV_Project_lumaVISO_dedovodedada", true},
                    TSetParamsCase{"v500_set_parameters_later.ORV_Project_lumaVISO_dedovodedada", false}));

TEST_F(ProjectVersions, EscBeforeTheOpeningIsForgottenAndEscWhileReadingCanAbort) {
  // A press made before the opening has to be used up before reading starts, or the user would be
  // asked to abort a project just requested.
  Services.Esc = 1;
  Open("v414_speaker_support.ORV_Project_lumaVISO_dedovodedada");
  EXPECT_TRUE(Answers.LastText.isEmpty());

  Services.Esc = 3;  // forgotten twice, then seen after the first command
  // 6 confirms the abort, so the opening returns false, as the second argument of Open() expects.
  Answers.Answer = 6;
  cmdtest::TLogCapture log;
  Open("v414_speaker_support.ORV_Project_lumaVISO_dedovodedada", false);
  EXPECT_EQ(Answers.LastText, "Abort loading ?");
  EXPECT_FALSE(log.Contains("...OK (in"));
  // The flag belongs to the class and not to one document, so an abort that left it set would
  // affect other projects.
  EXPECT_FALSE(TMehrSpurProjekt::IsOpeningAnyProject());
}

struct TFiletypeCase {
  const char* Text;
  TSoftwareType Want;
};
class Filetype : public testing::TestWithParam<TFiletypeCase> {};

// The second text is in capitals, so the match must ignore case. Macro matches no edition and
// falls back to the program's own.
TEST_P(Filetype, SelectsTheFirstMatchingEditionElseTheOwn) {
  EXPECT_EQ(SoftwareTypeFromFileTypeText(GetParam().Text), GetParam().Want);
}

INSTANTIATE_TEST_SUITE_P(Texts, Filetype,
                         testing::Values(TFiletypeCase{"lumaVISO server-Project ", stlumaVISO_server},
                                         TFiletypeCase{"LUMAVISO PROFESSIONAL-PROJECT ",
                                                       stlumaVISO_dedovodedada},
                                         TFiletypeCase{"QUORL server-Project ", stQuorl_server},
                                         TFiletypeCase{"Macro", OwnSoftwareType()}));

}  // namespace
