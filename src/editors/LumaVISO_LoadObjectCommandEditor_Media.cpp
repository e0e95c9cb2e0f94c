// The load-object editor's "streamingMEDIA" controls: which streams play, the audio matrix
// presets and the playback times, and how the dialog shows the media object and its pages.

#include "editors/LumaVISO_LoadObjectCommandEditor.h"

#include "core/Globale_Definitionen_System.h"
#include "core/Globale_Definitionen_Text.h"
#include "playback/GlobalMedia_Manager.h"
#include "playback/GlobalMedia_Manager_Settings.h"
#include "render/core/QMT_D3D_Renderer.h"
#include "media_types/QMT_StreamingMEDIA_BaseClasses_DataObject.h"
#include "media_types/QMT_StreamingMEDIA_BaseClasses_StreamInfos.h"
#include "ui/QMT_Components.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QTableWidget>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>

namespace {

// Media times may be negative (a duration offset one frame back); the timeline's own time
// reading stops at 0.
bool ReadSignedTime(const QString& Text, int64_t& Position) {
  // Position is in units of 100 ns, so milliseconds are multiplied by 10000: a text read as 1500
  // ms gives 15000000, and the same text with a leading minus gives -15000000. The sign is taken
  // off first because TextToMilliseconds only gets the unsigned part. On a text that is no time
  // the function returns false and leaves Position as it was, so callers can keep their old value.
  QString t = Text.trimmed();
  const bool negative = t.startsWith(QLatin1Char('-'));
  if (negative) t.remove(0, 1);
  int64_t ms = 0;
  if (!TextToMilliseconds(t, ms)) return false;
  Position = (negative ? -ms : ms) * 10000;
  return true;
}
// Goes from 100 ns units back to milliseconds. The integer division drops what is below a
// millisecond, so a frame of 333667 units goes in as 33, and a value that makes the round trip
// through an edit is a whole number of milliseconds.
QString SignedTimeText(int64_t Position) { return MSecToTimeStr(Position / 10000, 0); }

// Writes a time into an edit without disturbing the user. An edit with the focus is left alone,
// since its text may be half typed. A text that already reads as the same time also stays, even if
// it is spelled differently. The text is compared as a time, so a value with a part below a
// millisecond does not match and is simply written again.
void ShowTime(TMouseUpDownEdit* E, int64_t Position) {
  if (E->hasFocus()) return;
  int64_t shown = 0;
  if (ReadSignedTime(E->text(), shown) && shown == Position) return;
  // Keeps the edit's Qt signals from reporting this text as user input.
  const QSignalBlocker block(E);
  E->setText(SignedTimeText(Position));
}

// Shows a state without reporting it as a change. The handlers in ConnectMediaHandlers hang on
// clicked, which setChecked does not emit; the blocker holds back toggled as well.
void SetCheckedQuiet(QAbstractButton* B, bool On) {
  const QSignalBlocker block(B);
  B->setChecked(On);
}

// Returns the widget with its own type, so that creating, naming and storing it fit in one
// expression. The object name is the key findChild searches by, which is how CreateMediaControls
// finds groups and pages that already exist.
template <class W>
W* Named(W* Widget, const char* Name) {
  Widget->setObjectName(QString::fromLatin1(Name));
  return Widget;
}

}  // namespace

// Length of one frame of the source video in 100 ns units; 400000 would be 40 ms. Without a media
// object or without video stream infos it is 0, and the one-frame buttons then set their time to
// 0.
int64_t TForm_LumaVISOObjectLoadObjectCommandEditor::MediaFrameDuration() const {
  if (!New_StreamingMediaData) return 0;
  TQMT_MediaStreamInfos* v = New_StreamingMediaData->VideoSourceStreamInfos();
  return v != nullptr ? v->AvgTimePerFrame() : 0;
}

// Sends input i to output i at full level and silences the other pairs. All 11 x 11 factors are
// written, so nothing of an earlier matrix is left. New_StreamingMediaData must exist here; the
// click wrapper in ConnectMediaHandlers tests it before the call.
void TForm_LumaVISOObjectLoadObjectCommandEditor::AudioChannelMixer_OneToOne() {
  TQMT_StreamingMediaDataObject& m = *New_StreamingMediaData;
  for (int32_t i = 0; i < 11; ++i)
    for (int32_t o = 0; o < 11; ++o) m.SetAudioChannelMixer_Factor(i, o, i == o ? 1.0f : 0.0f);
}

// Mixes up to 11 inputs down to outputs 0 and 1. Like AudioChannelMixer_OneToOne it relies on the
// caller having tested New_StreamingMediaData.
void TForm_LumaVISOObjectLoadObjectCommandEditor::AudioChannelMixer_StereoDownmix() {
  TQMT_StreamingMediaDataObject& m = *New_StreamingMediaData;
  // The whole matrix is cleared first because the second loop writes just one or two factors per
  // input. Without this, old factors to outputs 2 to 10 would stay audible.
  for (int32_t i = 0; i < 11; ++i)
    for (int32_t o = 0; o < 11; ++o) m.SetAudioChannelMixer_Factor(i, o, 0.0f);
  // Centre and LFE (inputs 2 and 3) go to both sides, a little lower; the rest by side.
  for (int32_t i = 0; i < 11; ++i) {
    if (i == 2 || i == 3) {
      m.SetAudioChannelMixer_Factor(i, 0, 0.8f);
      m.SetAudioChannelMixer_Factor(i, 1, 0.8f);
    } else {
      // Even inputs go to output 0 and odd ones to output 1: input 4 lands on 0, input 5 on 1,
      // input 10 on 0.
      m.SetAudioChannelMixer_Factor(i, i % 2, 1.0f);
    }
  }
}

// Adds the media controls to pages and groups that must already exist: they are looked up by
// object name, and the results are used without a null test. It has to run before
// ConnectMediaHandlers, ShowPageCaptions and ShowMediaValues, which use the members set here.
void TForm_LumaVISOObjectLoadObjectCommandEditor::CreateMediaControls() {
  // The name must match the group exactly, and the group must carry a QFormLayout, because the
  // static_cast below does not check the layout's type.
  auto* streaming = TabSheet_StreamingMediaSettings->findChild<QGroupBox*>(QStringLiteral("GroupBox_streaming"));
  Label_VideoStreamSettings = Named(new QLabel(streaming), "Label_VideoStreamSettings");
  static_cast<QFormLayout*>(streaming->layout())->addRow(Label_VideoStreamSettings);

  QTabWidget* tabs = PageControl_streamingMEDIA_Settings;
  TabSheet_streamingMEDIA_Video = tabs->findChild<QWidget*>(QStringLiteral("TabSheet_streamingMEDIA_Video"));
  // Created without a parent; insertTab below hands the page over to the tab widget.
  TabSheet_streamingMEDIA_Audio = Named(new QWidget(), "TabSheet_streamingMEDIA_Audio");
  auto* al = new QVBoxLayout(TabSheet_streamingMEDIA_Audio);
  // Inserting at the index of the video page puts Audio directly in front of it and moves Video
  // one place to the right. Code that needs a page's position should ask indexOf again, as
  // ShowPageCaptions does.
  tabs->insertTab(tabs->indexOf(TabSheet_streamingMEDIA_Video), TabSheet_streamingMEDIA_Audio, QStringLiteral("Audio"));
  {
    auto* g = Named(new QGroupBox(QStringLiteral("Channel mixer"), TabSheet_streamingMEDIA_Audio), "GroupBox_AudioChannelMixer");
    auto* l = new QHBoxLayout(g);
    SpeedButton_AudioChannelMixer_OneToOne = Named(new QPushButton(QStringLiteral("1:1"), g), "SpeedButton_AudioChannelMixer_OneToOne");
    SpeedButton_AudioChannelMixer_DownMix_Stereo_Default =
        Named(new QPushButton(QStringLiteral("Stereo downmix"), g), "SpeedButton_AudioChannelMixer_DownMix_Stereo_Default");
    l->addWidget(SpeedButton_AudioChannelMixer_OneToOne);
    l->addWidget(SpeedButton_AudioChannelMixer_DownMix_Stereo_Default);
    l->addStretch(1);
    al->addWidget(g);
    // The size is only a start; ShowAudioGrids fits it to the channel counts. Row 0 and column 0
    // hold no factors, so input i and output o sit in cell (i + 1, o + 1).
    StringGrid_AudioChannelMixer = Named(new QTableWidget(3, 2, TabSheet_streamingMEDIA_Audio), "StringGrid_AudioChannelMixer");
    al->addWidget(StringGrid_AudioChannelMixer);
    // One column per wave player: row 0 names the player, row 1 holds its volume.
    StringGrid_WaveplayerAssignment = Named(new QTableWidget(2, 4, TabSheet_streamingMEDIA_Audio), "StringGrid_WaveplayerAssignment");
    StringGrid_WaveplayerAssignment->setFixedHeight(80);
    al->addWidget(StringGrid_WaveplayerAssignment);
    // The only control that acts on the command itself: it queues the waveform overview for a
    // rebuild, also for a file outside the drives overviews are built for.
    Button_AudioGraphicData_CreateOrRefresh = Named(new QPushButton(QStringLiteral("(Re)Create audio graphic data"),
                                                                    TabSheet_streamingMEDIA_Audio),
                                                    "Button_AudioGraphicData_CreateOrRefresh");
    Button_AudioGraphicData_CreateOrRefresh->setToolTip(
        QStringLiteral("Create (or recreate) audio graphic data, no matter if this file is not on the list of allowed drives..."));
    al->addWidget(Button_AudioGraphicData_CreateOrRefresh);
    auto* vol = new QWidget(TabSheet_streamingMEDIA_Audio);
    auto* vl = new QFormLayout(vol);
    MouseUpDownEdit_StreamingMedia_AudioMasterVolume =
        Named(new TMouseUpDownEdit(vol), "MouseUpDownEdit_StreamingMedia_AudioMasterVolume");
    vl->addRow(QStringLiteral("Master volume:"), MouseUpDownEdit_StreamingMedia_AudioMasterVolume);
    al->addWidget(vol);
    // The captions are ordinary cells inside the grids, so the tables' own headers would only
    // repeat numbers.
    for (QTableWidget* t : {StringGrid_AudioChannelMixer, StringGrid_WaveplayerAssignment}) {
      t->horizontalHeader()->hide();
      t->verticalHeader()->hide();
    }
  }
  {
    // This group, its form rows, the total length spin box and the preset list are created
    // elsewhere; here three controls are fitted in between.
    auto* mb = TabSheet_streamingMEDIA_Video->findChild<QGroupBox*>(QStringLiteral("GroupBox_Multibuffer"));
    auto* ml = static_cast<QFormLayout*>(mb->layout());
    CheckBox_streamingMEDIA_Multibuffer_UseProjectSettings =
        Named(new QCheckBox(QStringLiteral("Use project settings"), mb), "CheckBox_streamingMEDIA_Multibuffer_UseProjectSettings");
    CheckBox_streamingMEDIA_Multibuffer_Enable =
        Named(new QCheckBox(QStringLiteral("Use multibuffer engine"), mb), "CheckBox_streamingMEDIA_Multibuffer_Enable");
    SpinEdit_VideoMultibufferEngine_BufferStepOffset = Named(new QSpinBox(mb), "SpinEdit_VideoMultibufferEngine_BufferStepOffset");
    // Milliseconds, not 100 ns units. The spin box clamps to this range, so a longer offset in the
    // data would be displayed as 300000.
    SpinEdit_VideoMultibufferEngine_BufferStepOffset->setRange(0, 300000);
    ml->insertRow(0, CheckBox_streamingMEDIA_Multibuffer_UseProjectSettings);
    ml->insertRow(1, CheckBox_streamingMEDIA_Multibuffer_Enable);
    // The two boxes inserted above push the form's former first row from 0 to 2, so index 3 puts
    // the step offset right behind that row. Changing the order of the insertRow calls changes the
    // layout.
    ml->insertRow(3, QStringLiteral("Step offset (ms):"), SpinEdit_VideoMultibufferEngine_BufferStepOffset);
  }

  QWidget* playback = tabs->findChild<QWidget*>(QStringLiteral("TabSheet_streamingMEDIA_Playback"));
  auto* g = Named(new QGroupBox(QStringLiteral("Synchronization / Loop"), playback), "GroupBox_streamingMEDIA_Clock");
  auto* f = new QFormLayout(g);
  playback->layout()->addWidget(g);
  CheckBox_streaminMEDIA_Synctype_Live =
      Named(new QCheckBox(QStringLiteral("Live (Sync. to own clock)"), g), "CheckBox_streaminMEDIA_Synctype_Live");
  CheckBox_streamingMEDIA_Start_TriggeredByCommand =
      Named(new QCheckBox(QStringLiteral("Autostart"), g), "CheckBox_streamingMEDIA_Start_TriggeredByCommand");
  // Created here with the other boxes, but added to the form after the time rows, so it appears at
  // the bottom of the group.
  CheckBox_streamingMEDIA_DUDEVOEnabled =
      Named(new QCheckBox(QStringLiteral("ORV-NET enabled"), g), "CheckBox_streamingMEDIA_DUDEVOEnabled");
  CheckBox_streamingMEDIA_DUDEVOEnabled->setToolTip(QStringLiteral("Allows to control this live-video by ORV-NET"));
  f->addRow(CheckBox_streaminMEDIA_Synctype_Live);
  f->addRow(CheckBox_streamingMEDIA_Start_TriggeredByCommand);
  // A time edit with its speed buttons on one row.
  const auto timeRow = [&](const QString& Label, const char* Name,
                           std::initializer_list<std::pair<QPushButton**, std::pair<const char*, const char*>>> Buttons) {
    auto* w = new QWidget(g);
    auto* l = new QHBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    auto* e = Named(new TMouseUpDownEdit(w), Name);
    l->addWidget(e, 1);
    // An entry holds the address of the member to fill, then the object name and the caption. The
    // members are set while the row is built, so ConnectMediaHandlers can use them afterwards.
    for (const auto& [button, text] : Buttons) {
      *button = Named(new QPushButton(QString::fromLatin1(text.second), w), text.first);
      l->addWidget(*button);
    }
    f->addRow(Label, w);
    // Handing back the edit lets the caller store it in its own member; an empty button list gives
    // a row with the edit alone.
    return e;
  };
  MouseUpDownEdit_streamingMEDIA_LiveStream_LoopDurationOffset = timeRow(
      QStringLiteral("Duration offset:"), "MouseUpDownEdit_streamingMEDIA_LiveStream_LoopDurationOffset",
      {{&SpeedButton_streamingMEDIA_LiveStream_DurationOffset_ToZero,
        {"SpeedButton_streamingMEDIA_LiveStream_DurationOffset_ToZero", "0"}},
       {&SpeedButton_streamingMEDIA_LiveStream_DurationOffset_ToMinusOneFrame,
        {"SpeedButton_streamingMEDIA_LiveStream_DurationOffset_ToMinusOneFrame", "-1f"}},
       {&SpeedButton_streamingMEDIA_LiveStream_DurationOffset_ToPlusOneFrame,
        {"SpeedButton_streamingMEDIA_LiveStream_DurationOffset_ToPlusOneFrame", "+1f"}}});
  MouseUpDownEdit_streamingMEDIA_Loop_CrossfadeTime =
      timeRow(QStringLiteral("Crossfade:"), "MouseUpDownEdit_streamingMEDIA_Loop_CrossfadeTime",
              {{&SpeedButton_streamingMEDIA_Loop_CrossfadeTime_ToZero, {"SpeedButton_streamingMEDIA_Loop_CrossfadeTime_ToZero", "0"}},
               {&SpeedButton_streamingMEDIA_Loop_CrossfadeTime_ToMinusOneFrame,
                {"SpeedButton_streamingMEDIA_Loop_CrossfadeTime_ToMinusOneFrame", "+1 frame"}}});
  MouseUpDownEdit_streamingMEDIA_LiveStream_Fade_IN =
      timeRow(QStringLiteral("Fade in:"), "MouseUpDownEdit_streamingMEDIA_LiveStream_Fade_IN", {});
  MouseUpDownEdit_streamingMEDIA_LiveStream_Fade_OUT =
      timeRow(QStringLiteral("Fade out:"), "MouseUpDownEdit_streamingMEDIA_LiveStream_Fade_OUT", {});
  MouseUpDownEdit_streamingMEDIA_LiveStream_Delay =
      timeRow(QStringLiteral("Delay:"), "MouseUpDownEdit_streamingMEDIA_LiveStream_Delay", {});
  f->addRow(CheckBox_streamingMEDIA_DUDEVOEnabled);

  auto* pos = Named(new QGroupBox(QStringLiteral("Position"), playback), "GroupBox_StreamingMedia_Position");
  auto* pf = new QFormLayout(pos);
  playback->layout()->addWidget(pos);
  // Builds a row with the editable position and, beside it, the read-only duration. Both members
  // are passed by reference and set here. The double-click named in the tooltip gets its action
  // later, in playPos of ConnectMediaHandlers.
  const auto posRow = [&](const QString& Label, TMouseUpDownEdit*& Edit, const char* Name, TMouseUpDownEdit*& Max,
                          const char* MaxName) {
    auto* w = new QWidget(pos);
    auto* l = new QHBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    Edit = Named(new TMouseUpDownEdit(w), Name);
    Max = Named(new TMouseUpDownEdit(w), MaxName);
    Max->setReadOnly(true);
    Max->setToolTip(QStringLiteral("Duration of the media (double-click to take it)"));
    l->addWidget(Edit, 1);
    l->addWidget(Max, 1);
    pf->addRow(Label, w);
  };
  posRow(QStringLiteral("Play from:"), MouseUpDownEdit_StreamingMedia_PlayfromPosition,
         "MouseUpDownEdit_StreamingMedia_PlayfromPosition", MouseUpDownEdit_StreamingMedia_PlayFromPosition_MAX,
         "MouseUpDownEdit_StreamingMedia_PlayFromPosition_MAX");
  posRow(QStringLiteral("Play to:"), MouseUpDownEdit_StreamingMedia_PlayToPosition,
         "MouseUpDownEdit_StreamingMedia_PlayToPosition", MouseUpDownEdit_StreamingMedia_PlayToPosition_MAX,
         "MouseUpDownEdit_StreamingMedia_PlayToPosition_MAX");

  MouseUpDownEdit_StreamingMedia_PlaybackRate = Named(new TMouseUpDownEdit(pos), "MouseUpDownEdit_StreamingMedia_PlaybackRate");
  MouseUpDownEdit_StreamingMedia_StartOffsetTime =
      Named(new TMouseUpDownEdit(pos), "MouseUpDownEdit_StreamingMedia_StartOffsetTime");
  CheckBox_UseReferenceClock = Named(new QCheckBox(QStringLiteral("Use Reference-Clock"), pos), "CheckBox_UseReferenceClock");
  pf->addRow(QStringLiteral("Playback rate:"), MouseUpDownEdit_StreamingMedia_PlaybackRate);
  pf->addRow(QStringLiteral("Start offset:"), MouseUpDownEdit_StreamingMedia_StartOffsetTime);
  pf->addRow(CheckBox_UseReferenceClock);

  // Appends a label to a group on one of the texture pages. The same conditions hold as above: the
  // group must exist under this name and have a QFormLayout.
  const auto texLabel = [](const char* Group, QWidget* Page, const char* Name) {
    auto* grp = Page->findChild<QGroupBox*>(QString::fromLatin1(Group));
    auto* label = Named(new QLabel(grp), Name);
    static_cast<QFormLayout*>(grp->layout())->addRow(label);
    return label;
  };
  Label_ImageTex_FromAnotherObject =
      texLabel("GroupBox_ImageTex_FromAnotherObject", TabSheet_LoadImage_Image, "Label_ImageTex_FromAnotherObject");
  Label_MaskTex_FromAnotherObject =
      texLabel("GroupBox_MaskTex_FromAnotherObject", TabSheet_LoadImage_Mask_1, "Label_MaskTex_FromAnotherObject");
  Label_ImageOriginal_Infos = texLabel("GroupBox_Imagefile", TabSheet_LoadImage_Image, "Label_ImageOriginal_Infos");
}

// Connects the controls to New_StreamingMediaData, the copy being edited. Input is ignored while
// Within_Alles_Anzeigen() is true or while there is no media object. The media object is looked up
// when an event arrives, not when connecting, so a newly assigned object is picked up without
// connecting again. The controls must have been created first.
void TForm_LumaVISOObjectLoadObjectCommandEditor::ConnectMediaHandlers() {
  // Shared wrapper for boxes and buttons. Apply changes the media object and returns whether
  // FlagRefresh is to be called: true where other controls depend on the value, such as the live
  // clock that enables the fade edits, false where the box itself already shows all there is. A
  // plain push button passes On as false, which the mixer presets ignore.
  const auto clicked = [this](QAbstractButton* B, auto Apply) {
    connect(B, &QAbstractButton::clicked, this, [this, Apply](bool On) {
      if (Within_Alles_Anzeigen() || !New_StreamingMediaData) return;
      if (Apply(*New_StreamingMediaData, On)) FlagRefresh();
    });
  };
  clicked(CheckBox_StreamingMedia_PlayVideo, [this](TQMT_StreamingMediaDataObject& M, bool On) {
    // Without a change the slots must stay as they are, otherwise a click could alter which
    // textures play the video.
    if (On == M.StreamVideo()) return false;
    M.SetStreamVideo(On);
    if (!On) {
      // With the stream off no image or mask slot may go on claiming it. The flags are cleared for
      // good: switching video on again does not bring back the former choice, only slot 0.
      for (auto& s : New_ImageData) s.VideoPlayback = false;
    } else if (std::none_of(New_ImageData.begin(), New_ImageData.end(), [](const auto& s) { return s.VideoPlayback; })) {
      // A video that is switched on needs a texture to play on, so slot 0 takes it, but only if no
      // slot was chosen already. RenderTarget is dropped with it because a slot cannot be both.
      New_ImageData[0].VideoPlayback = true;
      New_ImageData[0].RenderTarget = false;
    }
    return true;
  });
  clicked(CheckBox_StreamingMedia_PlayAudio, [](TQMT_StreamingMediaDataObject& M, bool On) {
    M.SetStreamAudio(On);
    return true;
  });
  clicked(SpeedButton_AudioChannelMixer_OneToOne, [this](TQMT_StreamingMediaDataObject&, bool) {
    AudioChannelMixer_OneToOne();
    return true;
  });
  clicked(SpeedButton_AudioChannelMixer_DownMix_Stereo_Default, [this](TQMT_StreamingMediaDataObject&, bool) {
    AudioChannelMixer_StereoDownmix();
    return true;
  });
  clicked(CheckBox_streaminMEDIA_Synctype_Live, [](TQMT_StreamingMediaDataObject& M, bool On) {
    M.UseLiveClock = On;
    return true;
  });
  clicked(CheckBox_streamingMEDIA_Start_TriggeredByCommand, [](TQMT_StreamingMediaDataObject& M, bool On) {
    // The box reads "Autostart" while the field means the opposite, so a ticked box stores false.
    // ShowMediaValues negates it again for display; the two negations belong together.
    M.Start_TriggeredByCommand = !On;
    return false;
  });
  clicked(CheckBox_streamingMEDIA_DUDEVOEnabled, [](TQMT_StreamingMediaDataObject& M, bool On) {
    M.LiveStreamShowInDUDEVO = On;
    return false;
  });

  // Time edits read on exit; a text that is no time keeps the value. Low: the smallest value
  // kept, Floor what a smaller one becomes.
  const auto timeEdit = [this](TMouseUpDownEdit* E, int64_t TQMT_StreamingMediaDataObject::*Field, int64_t Low,
                               int64_t Floor) {
    // One handler serves five fields through the pointer to member. E, Field, Low and Floor are
    // captured by value because the handler lives on after ConnectMediaHandlers has returned.
    E->OnExit = [this, E, Field, Low, Floor](QObject*) {
      if (Within_Alles_Anzeigen() || !New_StreamingMediaData) return;
      int64_t p = 0;
      // A text that is no time ends here, before FlagRefresh, so neither the field nor the display
      // is touched. For a valid one Low and Floor decide: a fade typed as minus 5 s gives p =
      // -50000000, which is below 0 and is stored as -10000, while the delay edit turns the same
      // input into 0.
      if (!ReadSignedTime(E->text(), p)) return;
      (*New_StreamingMediaData).*Field = p < Low ? Floor : p;
      FlagRefresh();
    };
  };
  // No value is smaller than this, so for the two loop times the Low test never applies, the Floor
  // of 0 is not used, and negative times are kept.
  constexpr int64_t kAny = std::numeric_limits<int64_t>::min();
  timeEdit(MouseUpDownEdit_streamingMEDIA_LiveStream_LoopDurationOffset, &TQMT_StreamingMediaDataObject::Loop_DurationOffset,
           kAny, 0);
  timeEdit(MouseUpDownEdit_streamingMEDIA_Loop_CrossfadeTime, &TQMT_StreamingMediaDataObject::Loop_CrossfadeTime, kAny, 0);
  // A negative fade means "always visible": -1 ms.
  timeEdit(MouseUpDownEdit_streamingMEDIA_LiveStream_Fade_IN, &TQMT_StreamingMediaDataObject::LiveStreamFadeInTime, 0,
           -10000);
  timeEdit(MouseUpDownEdit_streamingMEDIA_LiveStream_Fade_OUT, &TQMT_StreamingMediaDataObject::LiveStreamFadeOutTime, 0,
           -10000);
  timeEdit(MouseUpDownEdit_streamingMEDIA_LiveStream_Delay, &TQMT_StreamingMediaDataObject::LiveStreamDelayTime, 0, 0);

  // The offset becomes exactly one frame before or after, through the time text.
  const auto frameStep = [this](QPushButton* B, TMouseUpDownEdit* E, int32_t Frames) {
    // The frame length is asked for at the time of the click, so it follows the current source. A
    // factor of 0 serves the buttons that reset a time.
    connect(B, &QPushButton::clicked, this, [this, E, Frames] {
      if (Within_Alles_Anzeigen()) return;
      E->setText(SignedTimeText(Frames * MediaFrameDuration()));
      // Setting the text does not store anything by itself. Calling the edit's own OnExit sends
      // the new text through the same reading and limits as typed input.
      if (E->OnExit) E->OnExit(E);
    });
  };
  frameStep(SpeedButton_streamingMEDIA_LiveStream_DurationOffset_ToMinusOneFrame,
            MouseUpDownEdit_streamingMEDIA_LiveStream_LoopDurationOffset, -1);
  frameStep(SpeedButton_streamingMEDIA_LiveStream_DurationOffset_ToPlusOneFrame,
            MouseUpDownEdit_streamingMEDIA_LiveStream_LoopDurationOffset, 1);
  frameStep(SpeedButton_streamingMEDIA_LiveStream_DurationOffset_ToZero,
            MouseUpDownEdit_streamingMEDIA_LiveStream_LoopDurationOffset, 0);
  // Despite its name this button sets the crossfade to plus one frame, in line with its caption
  // "+1 frame".
  frameStep(SpeedButton_streamingMEDIA_Loop_CrossfadeTime_ToMinusOneFrame, MouseUpDownEdit_streamingMEDIA_Loop_CrossfadeTime, 1);
  frameStep(SpeedButton_streamingMEDIA_Loop_CrossfadeTime_ToZero, MouseUpDownEdit_streamingMEDIA_Loop_CrossfadeTime, 0);

  // Play positions: taken when focused, or when a double-click on the duration sends them.
  const auto playPos = [this](TMouseUpDownEdit* E, TMouseUpDownEdit* Max, void (TQMT_StreamingMediaDataObject::*Set)(int64_t)) {
    // These setters take milliseconds, so the text is not multiplied by 10000 as in timeEdit. The
    // setter comes in as a pointer to member, which lets both play positions share the code.
    const auto apply = [this, E, Set](QObject* Sender) {
      if (Within_Alles_Anzeigen() || !New_StreamingMediaData) return;
      // A null Sender marks the call from the double-click below. The user is then in the duration
      // edit, not in E, so the focus test would throw the value away.
      if (Sender != nullptr && !E->hasFocus()) return;
      (New_StreamingMediaData.get()->*Set)(TimeStrToMS(E->text()));
      FlagRefresh();
    };
    E->OnExit = apply;
    Max->OnDblClick = [E, Max, apply](QObject*) {
      {
        // The blocker covers the text change alone; it ends with the inner braces, before apply
        // stores the value explicitly.
        const QSignalBlocker block(E);
        E->setText(Max->text());
      }
      apply(nullptr);
    };
  };
  playPos(MouseUpDownEdit_StreamingMedia_PlayfromPosition, MouseUpDownEdit_StreamingMedia_PlayFromPosition_MAX,
          &TQMT_StreamingMediaDataObject::SetPlayFromPosMS);
  playPos(MouseUpDownEdit_StreamingMedia_PlayToPosition, MouseUpDownEdit_StreamingMedia_PlayToPosition_MAX,
          &TQMT_StreamingMediaDataObject::SetPlayToPosMS);

  connect(Button_AudioGraphicData_CreateOrRefresh, &QPushButton::clicked, this, [this] {
    // Goes to the command directly and not to the copy, so there is no media object to test and no
    // refresh to flag. Without an edited command the click does nothing.
    if (TLumaVISOObjectLoadObjectCommand* c = EditedCommand()) c->AudioGraphicData_ForceCreation(true);
  });

  // Rate and master volume keep their value for a text that is no number; the setters clamp.
  const auto numberEdit = [this](TMouseUpDownEdit* E, void (TQMT_StreamingMediaDataObject::*Set)(double)) {
    // Runs on each change and again on leaving. The focus test keeps texts written by
    // ShowMediaValues from being read back as input.
    const auto take = [this, E, Set](QObject*) {
      if (Within_Alles_Anzeigen() || !New_StreamingMediaData || !E->hasFocus()) return;
      bool ok = false;
      const double v = E->text().trimmed().toDouble(&ok);
      if (ok) (New_StreamingMediaData.get()->*Set)(v);
      // The refresh is flagged for unreadable text too. ShowMediaValues skips the edit while it
      // has the focus, so a clamped or kept value appears there only after the user has left it.
      FlagRefresh();
    };
    E->OnChange = take;
    E->OnExit = take;
  };
  numberEdit(MouseUpDownEdit_StreamingMedia_PlaybackRate, &TQMT_StreamingMediaDataObject::SetPlaybackRate);
  numberEdit(MouseUpDownEdit_StreamingMedia_AudioMasterVolume, &TQMT_StreamingMediaDataObject::SetAudioMasterVolumeFactor);
  // Takes the time in milliseconds while typing and on exit. Unlike timeEdit it has no test for
  // unreadable text: what TimeStrToMS returns is stored.
  const auto offset = [this](QObject*) {
    TMouseUpDownEdit* e = MouseUpDownEdit_StreamingMedia_StartOffsetTime;
    if (Within_Alles_Anzeigen() || !New_StreamingMediaData || !e->hasFocus()) return;
    New_StreamingMediaData->SetStartOffsetTimeMS(TimeStrToMS(e->text()));
    FlagRefresh();
  };
  MouseUpDownEdit_StreamingMedia_StartOffsetTime->OnChange = offset;
  MouseUpDownEdit_StreamingMedia_StartOffsetTime->OnExit = offset;
  clicked(CheckBox_UseReferenceClock, [](TQMT_StreamingMediaDataObject& M, bool On) {
    // The flag belongs to the media informator, not to the media object. Without an informator the
    // click has no effect, and the flagged refresh matters because ShowMediaValues then shows the
    // box unticked.
    if (M.MediaInformator() != nullptr) M.MediaInformator()->SetUseRefClock(On);
    return true;
  });

  // Video page.
  clicked(CheckBox_streamingMEDIA_Multibuffer_Enable, [](TQMT_StreamingMediaDataObject& M, bool On) {
    M.VideoMultibufferEnginge_ON = On;
    return false;
  });
  clicked(CheckBox_streamingMEDIA_Multibuffer_UseProjectSettings, [](TQMT_StreamingMediaDataObject& M, bool On) {
    M.VideoMultibufferEngine_UseProjectSettings = On;
    // The refresh is needed here: ShowMediaValues copies the project's values into the media
    // object and locks or frees the multibuffer controls according to this flag.
    return true;
  });
  // The spin values the display writes after a preset choice are taken too.
  const auto bufferSpin = [this](QSpinBox* S, int64_t TQMT_StreamingMediaDataObject::*Field) {
    connect(S, &QSpinBox::valueChanged, this, [this, S, Field](int V) {
      if (Within_Alles_Anzeigen() || !New_StreamingMediaData) return;
      // The value is taken only from the user's own input, directly or by way of the preset list.
      // It is widened to 64 bits before the multiplication, because the step offset's top value of
      // 300000 ms becomes 3000000000 units, more than an int holds.
      if (!S->hasFocus() && !ComboBox_VideoMultibufferEngine_Presets->hasFocus()) return;
      (*New_StreamingMediaData).*Field = int64_t(V) * 10000;
    });
  };
  bufferSpin(SpinEdit_VideoMultibufferEngine_BufferTotalLength, &TQMT_StreamingMediaDataObject::VideoMultibufferEnginge_BufferLengthTotal);
  bufferSpin(SpinEdit_VideoMultibufferEngine_BufferStepOffset, &TQMT_StreamingMediaDataObject::VideoMultibufferEnginge_BufferOffset);
  // activated is emitted for a choice by the user and not for setCurrentIndex. The renderer
  // supplies the preset's two values, which are scaled by 10000 like those of the spin boxes; the
  // refresh then brings them into the spin boxes.
  connect(ComboBox_VideoMultibufferEngine_Presets, &QComboBox::activated, this, [this](int I) {
    if (Within_Alles_Anzeigen() || !New_StreamingMediaData || I < 0) return;
    int64_t total = 0, offset = 0;
    TQMT_D3D_Renderer::Multibuffer_PresetIndexToValues(I, total, offset);
    New_StreamingMediaData->VideoMultibufferEnginge_BufferLengthTotal = total * 10000;
    New_StreamingMediaData->VideoMultibufferEnginge_BufferOffset = offset * 10000;
    FlagRefresh();
  });
  connect(ComboBox_streamingMEDIA_Video_FrameBlending_Technique, &QComboBox::activated, this, [this](int I) {
    // The list index is the enum value itself, so the order of the entries must match
    // TQMT_FrameBlendingTechnique. ShowMediaValues relies on the same match in the other
    // direction. The 3D stereo list below works alike with its own enum.
    if (!Within_Alles_Anzeigen() && New_StreamingMediaData && I >= 0)
      New_StreamingMediaData->Video_FrameBlendingTechnique = static_cast<TQMT_FrameBlendingTechnique>(I);
  });
  connect(ComboBox_streamingMEDIA_Video_3DStereo, &QComboBox::activated, this, [this](int I) {
    if (!Within_Alles_Anzeigen() && New_StreamingMediaData && I >= 0)
      New_StreamingMediaData->Video_3DStereoTechnique = static_cast<TQMT_3DStereoTechnique>(I);
  });

  // Audio page: a cell that is no number keeps the old factor or volume.
  const auto cellNumber = [](QTableWidget* T, int R, int C, float Old) {
    // ok stays false for a missing item as well as for an unreadable text, so both give back Old.
    // An empty cell therefore does not mean 0; that has to be typed.
    bool ok = false;
    const QTableWidgetItem* item = T->item(R, C);
    const float v = item != nullptr ? item->text().trimmed().toFloat(&ok) : 0.0f;
    return ok ? v : Old;
  };
  connect(StringGrid_AudioChannelMixer, &QTableWidget::cellChanged, this, [this, cellNumber](int R, int C) {
    // Row 0 and column 0 are captions. The indices shift by one, so cell (3, 1) is the factor from
    // input 2 to output 0.
    if (Within_Alles_Anzeigen() || !New_StreamingMediaData || R < 1 || C < 1) return;
    TQMT_StreamingMediaDataObject& m = *New_StreamingMediaData;
    m.SetAudioChannelMixer_Factor(R - 1, C - 1,
                                  cellNumber(StringGrid_AudioChannelMixer, R, C, m.AudioChannelMixer_Factor(R - 1, C - 1)));
  });
  connect(StringGrid_WaveplayerAssignment, &QTableWidget::cellChanged, this, [this, cellNumber](int R, int C) {
    // Only row 1 holds volumes, and the column is the wave player's number without a shift: column
    // 0 is the main player. Edits in the name row are ignored.
    if (Within_Alles_Anzeigen() || !New_StreamingMediaData || R != 1) return;
    TQMT_StreamingMediaDataObject& m = *New_StreamingMediaData;
    m.SetAudioMasterVolumeForWavePlayerNr(C, cellNumber(StringGrid_WaveplayerAssignment, R, C, m.AudioMasterVolumeForWavePlayerNr(C)));
  });
}

// Lets the tab captions tell what is in use and hides the pages that do not apply. It copes with a
// missing media object, so ShowMediaValues can call it before its own null test.
void TForm_LumaVISOObjectLoadObjectCommandEditor::ShowPageCaptions() {
  const bool video = New_StreamingMediaData && New_StreamingMediaData->StreamVideo();
  const bool audio = New_StreamingMediaData && New_StreamingMediaData->StreamAudio();
  const auto caption = [](QTabWidget* Tabs, QWidget* Page, const QString& Text) {
    const int32_t i = Tabs->indexOf(Page);
    // Writes a caption only if it differs, which spares the tab bar needless updates; a page that
    // is not in the tab widget is passed over.
    if (i >= 0 && Tabs->tabText(i) != Text) Tabs->setTabText(i, Text);
  };
  // With both streams on the caption becomes "streamingMEDIA (AV)", with sound alone
  // "streamingMEDIA (A)", and with neither it has no brackets.
  QString media = QStringLiteral("streamingMEDIA");
  if (audio || video)
    media += QStringLiteral(" (") + (audio ? QStringLiteral("A") : QString()) + (video ? QStringLiteral("V") : QString()) +
             QLatin1Char(')');
  caption(PageControl_Editor, TabSheet_StreamingMediaSettings, media);
  caption(PageControl_Editor, TabSheet_ObjectParameters,
          QStringLiteral("Type") + (New_LayoutType == lvltText      ? QStringLiteral(" (Text)")
                                    : New_LayoutType == lvlt3DModel ? QStringLiteral(" (3D-Model)")
                                                                    : QStringLiteral(" (Image)")));
  // The order of the tests is a ranking: a render target is named before video, and a file name
  // counts only if neither flag is set. An unused slot gets no suffix.
  const auto kind = [](const TLumaVISOObjectLoadObject_ImageSlot& S) {
    if (S.RenderTarget) return QStringLiteral(" (R)");
    if (S.VideoPlayback) return QStringLiteral(" (V)");
    return S.ImageInfos.RGBFileName.isEmpty() ? QString() : QStringLiteral(" (I)");
  };
  caption(PageControl_Textures, TabSheet_LoadImage_Image, QStringLiteral("Image[0]") + kind(New_ImageData[0]));
  caption(PageControl_Textures, TabSheet_LoadImage_Mask_1, QStringLiteral("Mask[1]") + kind(New_ImageData[1]));
  caption(PageControl_Textures, TabSheet_LoadImage_Mask_2, QStringLiteral("Mask[2]") + kind(New_ImageData[2]));

  QTabWidget* tabs = PageControl_streamingMEDIA_Settings;
  // The null test only protects the call to SourceType. Without a media object audio is false, so
  // the Audio page is hidden in spite of file being true. For sources other than a file or URL
  // that page stays hidden even when sound plays.
  const bool file = !New_StreamingMediaData || New_StreamingMediaData->SourceType() == smstFileNameURL;
  tabs->setTabVisible(tabs->indexOf(TabSheet_streamingMEDIA_Audio), audio && file);
  // Pages are hidden, not removed, so they keep their place and their controls keep their state.
  tabs->setTabVisible(tabs->indexOf(TabSheet_streamingMEDIA_Video), video);
  tabs->setVisible(audio || video);
  ShowMeshPage();
}

// Brings the dialog in line with the copy being edited. It is not a pure display step: it also
// corrects slot flags and takes over the project's multibuffer values in the copy. Controls that
// have the focus are mostly left alone so that typing is not overwritten.
void TForm_LumaVISOObjectLoadObjectCommandEditor::ShowMediaValues() {
  ShowPageCaptions();
  // The stored address is relative to the edited command, with 0 meaning no source. With
  // Command_Address 12, an address of 3 and level 2 the text is "= track[15].Tex[2] Mask"; level 0
  // ends in ".Tex[0] Image" instead.
  const auto texText = [this](const TLumaVISOObjectLoadObject_ImageSlot& S, int32_t Level) {
    if (S.TextureFromAnotherObject_Address == 0) return QStringLiteral("= none");
    return QStringLiteral("= track[%1]").arg(Command_Address + S.TextureFromAnotherObject_Address) +
           (Level == 0 ? QStringLiteral(".Tex[0] Image") : QStringLiteral(".Tex[%1] Mask").arg(Level));
  };
  const TLumaVISOObjectLoadObject_ImageSlot& s0 = New_ImageData[0];
  // The mask controls are shared between mask slots; MaskStage says which one they show now.
  const TLumaVISOObjectLoadObject_ImageSlot& sm = New_ImageData[size_t(MaskStage)];
  Label_ImageTex_FromAnotherObject->setText(texText(s0, s0.TextureFromAnotherObject_TextureLevel));
  Label_MaskTex_FromAnotherObject->setText(texText(sm, sm.TextureFromAnotherObject_TextureLevel));

  // The captions and texture sources above do not need a media object; everything below does,
  // including ShowAudioGrids.
  if (!New_StreamingMediaData) return;
  TQMT_StreamingMediaDataObject& m = *New_StreamingMediaData;

  // A slot that plays video or is a render target is never compressed, and never both.
  for (auto& s : New_ImageData) {
    if (s.VideoPlayback || s.RenderTarget) s.UseTextureCompression = false;
    // Video wins over the render target. The correction is made in the copy itself, so flags set
    // together elsewhere are sorted out the next time the values are shown.
    if (s.VideoPlayback && s.RenderTarget) s.RenderTarget = false;
  }
  // While video streams, a slot that plays it takes no file name.
  const bool video = CheckBox_StreamingMedia_PlayVideo->isChecked();
  ComboBox_VideoStreamID->setEnabled(video);
  ComboBox_AudioStreamID->setEnabled(CheckBox_StreamingMedia_PlayAudio->isChecked());
  Edit_Imagefile->setEnabled(!video || !s0.VideoPlayback);
  Edit_Maskfile->setEnabled(!video || !sm.VideoPlayback);
  // The browse buttons copy the state of their edits, so the rule for when a file may be chosen
  // stands in one place.
  Button_BrowseImagefile->setEnabled(Edit_Imagefile->isEnabled());
  Button_BrowseMaskFile->setEnabled(Edit_Maskfile->isEnabled());

  // The picture's own size: the video stream's for a video, else the loaded picture's.
  int32_t w = Image_OriginalWidth, h = Image_OriginalHeight;
  if (s0.VideoPlayback && m.VideoSourceIndex() >= 0 && m.MediaInformator() != nullptr &&
      m.MediaInformator()->VideoStreamCount() > 0) {
    const TRect r = m.MediaInformator()->VideoStreamInfos(0)->VideoRect();
    w = r.Right - r.Left;
    h = r.Bottom - r.Top;
  }
  // A height of 0, as with no picture, would break the division, so the ratio is then given as 0.
  // A size of 1920 x 1080 shows 1.7778.
  Label_ImageOriginal_Infos->setText(QStringLiteral("Size: (%1x%2)  Aspect ratio: %3")
                                         .arg(w)
                                         .arg(h)
                                         .arg(h != 0 ? double(w) / double(h) : 0.0, 0, 'f', 4));

  // The video textures: a short list for the label, one line each for its hint.
  QString shortList, longList;
  // Both lists grow together, and a separator is put in only before a second or later entry. Video
  // on the image, mask 1 and shader mask 0 gives "Image, M[1], SM0" for the label and three lines
  // for the hint.
  const auto add = [&](const QString& Short, const QString& Long) {
    if (!shortList.isEmpty()) {
      shortList += QStringLiteral(", ");
      longList += QLatin1Char('\n');
    }
    shortList += Short;
    longList += Long;
  };
  if (s0.VideoPlayback) add(QStringLiteral("Image"), QStringLiteral(" Image texture"));
  for (int32_t k = 1; k <= 2; ++k)
    if (New_ImageData[size_t(k)].VideoPlayback)
      add(QStringLiteral("M[%1]").arg(k), QStringLiteral(" Mask[%1] texture").arg(k));
  for (size_t i = 0; i < New_ShaderMasks.size(); ++i)
    if (New_ShaderMasks[i].VideoPlayback)
      add(QStringLiteral("SM%1").arg(i), QStringLiteral(" Shader-Mask[%1] texture").arg(i));
  const QString shortName = m.SourceName_Description(true);
  const QString longName = m.SourceName_Description(false);
  // The brackets and the "Video@" part are left out if no texture plays the video, so the label
  // then names just the source.
  if (!shortList.isEmpty()) {
    Label_VideoStreamSettings->setText(shortName + QStringLiteral(" (") + shortList + QLatin1Char(')'));
    Label_VideoStreamSettings->setToolTip(longName + QStringLiteral("\nVideo@ \n") + longList);
  } else {
    Label_VideoStreamSettings->setText(shortName);
    Label_VideoStreamSettings->setToolTip(longName);
  }
  CheckBox_StreamingMedia_PlayVideo->setToolTip(Label_VideoStreamSettings->toolTip());
  Label_VideoStreamSettings->setVisible(CheckBox_StreamingMedia_PlayVideo->isEnabled());

  SetCheckedQuiet(CheckBox_streaminMEDIA_Synctype_Live, m.UseLiveClock);
  SetCheckedQuiet(CheckBox_streamingMEDIA_Start_TriggeredByCommand, !m.Start_TriggeredByCommand);
  SetCheckedQuiet(CheckBox_streamingMEDIA_DUDEVOEnabled, m.LiveStreamShowInDUDEVO);
  // These settings can be changed only while the media runs on its own clock. The loop duration
  // offset is left out of the list and stays usable either way.
  for (QWidget* w : {static_cast<QWidget*>(CheckBox_streamingMEDIA_Start_TriggeredByCommand),
                     static_cast<QWidget*>(CheckBox_streamingMEDIA_DUDEVOEnabled),
                     static_cast<QWidget*>(MouseUpDownEdit_streamingMEDIA_Loop_CrossfadeTime),
                     static_cast<QWidget*>(MouseUpDownEdit_streamingMEDIA_LiveStream_Fade_IN),
                     static_cast<QWidget*>(MouseUpDownEdit_streamingMEDIA_LiveStream_Fade_OUT),
                     static_cast<QWidget*>(MouseUpDownEdit_streamingMEDIA_LiveStream_Delay),
                     static_cast<QWidget*>(SpinEdit_streaminMEDIA_Loop_NumLoops)})
    w->setEnabled(m.UseLiveClock);
  ShowTime(MouseUpDownEdit_streamingMEDIA_LiveStream_LoopDurationOffset, m.Loop_DurationOffset);
  ShowTime(MouseUpDownEdit_streamingMEDIA_Loop_CrossfadeTime, m.Loop_CrossfadeTime);
  ShowTime(MouseUpDownEdit_streamingMEDIA_LiveStream_Fade_IN, m.LiveStreamFadeInTime);
  ShowTime(MouseUpDownEdit_streamingMEDIA_LiveStream_Fade_OUT, m.LiveStreamFadeOutTime);
  ShowTime(MouseUpDownEdit_streamingMEDIA_LiveStream_Delay, m.LiveStreamDelayTime);
  // The three position getters return milliseconds, while ShowTime expects 100 ns units like the
  // loop and fade fields above.
  ShowTime(MouseUpDownEdit_StreamingMedia_PlayfromPosition, m.PlayFromPosMS() * 10000);
  ShowTime(MouseUpDownEdit_StreamingMedia_PlayToPosition, m.PlayToPosMS() * 10000);
  ShowTime(MouseUpDownEdit_StreamingMedia_StartOffsetTime, m.StartOffsetTimeMS() * 10000);
  if (!MouseUpDownEdit_StreamingMedia_PlaybackRate->hasFocus()) {
    const QSignalBlocker block(MouseUpDownEdit_StreamingMedia_PlaybackRate);
    MouseUpDownEdit_StreamingMedia_PlaybackRate->setText(FloatToStrFixed(float(m.PlaybackRate()), false, 7, false));
  }
  SetCheckedQuiet(CheckBox_UseReferenceClock, m.MediaInformator() != nullptr && m.MediaInformator()->UseRefClock());
  // The media's duration: its longest selected stream.
  int64_t duration = 0;
  if (TQMT_MediaInformator* inf = m.MediaInformator()) {
    // An index at or beyond the stream count adds nothing. With 60 s of video and 61 s of sound
    // the result is 610000000; if no stream is selected it stays 0.
    if (m.StreamVideo() && m.VideoSourceIndex() < inf->VideoStreamCount())
      duration = std::max(duration, inf->VideoStreamInfos(m.VideoSourceIndex())->Duration());
    if (m.StreamAudio() && m.AudioSourceIndex() < inf->AudioStreamCount())
      duration = std::max(duration, inf->AudioStreamInfos(m.AudioSourceIndex())->Duration());
  }
  ShowTime(MouseUpDownEdit_StreamingMedia_PlayFromPosition_MAX, duration);
  ShowTime(MouseUpDownEdit_StreamingMedia_PlayToPosition_MAX, duration);

  // Video page: while the project's settings rule, the copy shows and keeps them.
  if (m.VideoMultibufferEngine_UseProjectSettings) {
    // The pointer is loaded once, so the null tests and the reads concern the same manager. If the
    // manager, the project or its device settings are absent, the copy keeps its present
    // multibuffer values.
    TGlobalMediaManager* gm = GlobalMediaManager.load();
    const TLumaVISO_GlobalDeviceSettings* g =
        gm != nullptr && gm->ProjectSettings != nullptr ? gm->ProjectSettings->LumaVISOManagerSettings().GlobalDeviceSettings
                                                        : nullptr;
    if (g != nullptr) {
      // The values are really stored in the copy. When the user later unticks the project
      // settings, editing therefore starts from the project's last values.
      m.VideoMultibufferEnginge_ON = g->FVideo_Multibuffer_EnabledByDefault;
      m.VideoMultibufferEnginge_BufferLengthTotal = g->FVideo_Multibuffer_TotalLength;
      m.VideoMultibufferEnginge_BufferOffset = g->FVideo_Multibuffer_PositionOffset;
    }
  }
  SetCheckedQuiet(CheckBox_streamingMEDIA_Multibuffer_UseProjectSettings, m.VideoMultibufferEngine_UseProjectSettings);
  SetCheckedQuiet(CheckBox_streamingMEDIA_Multibuffer_Enable, m.VideoMultibufferEnginge_ON);
  // Turns 100 ns units into whole milliseconds, 5000000 into 500. The blocker matters because
  // valueChanged also fires for setValue and would write the truncated or clamped number back into
  // the media object.
  const auto spin = [](QSpinBox* S, int64_t Position) {
    if (S->hasFocus()) return;
    const QSignalBlocker block(S);
    S->setValue(int(Position / 10000));
  };
  spin(SpinEdit_VideoMultibufferEngine_BufferTotalLength, m.VideoMultibufferEnginge_BufferLengthTotal);
  spin(SpinEdit_VideoMultibufferEngine_BufferStepOffset, m.VideoMultibufferEnginge_BufferOffset);
  // While the project's settings rule, the values are for reading only; any edit would be
  // overwritten by the block above at the next display.
  const bool own = !m.VideoMultibufferEngine_UseProjectSettings;
  for (QWidget* w : {static_cast<QWidget*>(CheckBox_streamingMEDIA_Multibuffer_Enable),
                     static_cast<QWidget*>(SpinEdit_VideoMultibufferEngine_BufferTotalLength),
                     static_cast<QWidget*>(SpinEdit_VideoMultibufferEngine_BufferStepOffset),
                     static_cast<QWidget*>(ComboBox_VideoMultibufferEngine_Presets)})
    w->setEnabled(own);
  const auto select = [](QComboBox* C, int32_t I) {
    // A list the user is in keeps its selection, and an unchanged index is not set again.
    if (C->hasFocus() || C->currentIndex() == I) return;
    const QSignalBlocker block(C);
    C->setCurrentIndex(I);
  };
  select(ComboBox_streamingMEDIA_Video_FrameBlending_Technique, int32_t(m.Video_FrameBlendingTechnique));
  select(ComboBox_streamingMEDIA_Video_3DStereo, int32_t(m.Video_3DStereoTechnique));
  if (!MouseUpDownEdit_StreamingMedia_AudioMasterVolume->hasFocus()) {
    const QSignalBlocker block(MouseUpDownEdit_StreamingMedia_AudioMasterVolume);
    MouseUpDownEdit_StreamingMedia_AudioMasterVolume->setText(FloatToStrFixed(float(m.AudioMasterVolumeFactor()), false, 7, false));
  }
  ShowAudioGrids();
  QStringList audioStreams;
  // The list is fetched just to learn whether the source has sound at all; its texts are not used.
  // Without sound, or with sound switched off, there is nothing to draw a waveform from.
  m.PopulateStringsWithAudioStreamInfos(audioStreams);
  Button_AudioGraphicData_CreateOrRefresh->setEnabled(m.StreamAudio() && !audioStreams.isEmpty());
}

// Fits the mixer grid to the source and the output device and fills both audio grids.
// New_StreamingMediaData must exist; ShowMediaValues has returned before this call if it does not.
void TForm_LumaVISOObjectLoadObjectCommandEditor::ShowAudioGrids() {
  TQMT_StreamingMediaDataObject& m = *New_StreamingMediaData;
  int32_t inputs = 0;
  if (TQMT_MediaInformator* inf = m.MediaInformator()) {
    // If no audio stream is selected, the first one supplies the channel count. Without an
    // informator or such a stream, inputs stays 0 and the grid falls back to its smallest size.
    const int32_t a = m.AudioSourceIndex() >= 0 ? m.AudioSourceIndex() : 0;
    if (a < inf->AudioStreamCount()) inputs = inf->AudioStreamInfos(a)->AudioChannelCount();
  }
  // Stereo is assumed as long as there is no wave mixer to ask.
  int32_t outputs = 2;
  if (TGlobalMediaManager* gm = GlobalMediaManager.load(); gm != nullptr && gm->WaveMixer() != nullptr)
    outputs = gm->WaveMixer()->Settings().Channels;
  QTableWidget* g = StringGrid_AudioChannelMixer;
  // cellChanged also fires for cells filled by code. Unblocked, the formatted text could be read
  // back and replace the exact factor. The blocker lasts to the end of the method.
  const QSignalBlocker block(g);
  // One row and one column go to the captions. Six inputs and two outputs give 7 rows and 3
  // columns; no input at all still gives 3 rows. The upper limit shows at most ten channels each
  // way, which stays inside the 11 x 11 matrix.
  const int rows = std::clamp(inputs + 1, 3, 11), cols = std::clamp(outputs + 1, 2, 11);
  // The captions are set up again only when the size changes, so an ordinary refresh leaves the
  // existing cells and the selection in place.
  if (g->rowCount() != rows || g->columnCount() != cols) {
    g->setRowCount(rows);
    g->setColumnCount(cols);
    InitChannelMappingGrid(g);
  }
  const auto cell = [](QTableWidget* T, int R, int C, const QString& Text) {
    QTableWidgetItem* item = T->item(R, C);
    // A new table cell has no item until one is set, and the table then owns it. An existing item
    // is rewritten only if its text differs and it is not the current cell, so that a number being
    // edited is not replaced under the user's hands.
    if (item == nullptr) T->setItem(R, C, new QTableWidgetItem(Text));
    else if (item->text() != Text && T->currentItem() != item) item->setText(Text);
  };
  for (int k = 1; k < rows; ++k)
    for (int o = 1; o < cols; ++o) cell(g, k, o, FloatToStrFixed(m.AudioChannelMixer_Factor(k - 1, o - 1), true, 5, true));
  // The first blocker covers the mixer grid only; this grid has its own cellChanged handler and
  // needs one too.
  const QSignalBlocker blockPlayers(StringGrid_WaveplayerAssignment);
  // The four names match the four columns the grid is created with, and their index is the player
  // number passed to the volume getter.
  const char* players[4] = {"[A]-Main", "[B]", "[C]", "[D]"};
  for (int p = 0; p < 4; ++p) {
    cell(StringGrid_WaveplayerAssignment, 0, p, QString::fromLatin1(players[p]));
    cell(StringGrid_WaveplayerAssignment, 1, p, QString::number(double(m.AudioMasterVolumeForWavePlayerNr(p)), 'g', 7));
  }
}
