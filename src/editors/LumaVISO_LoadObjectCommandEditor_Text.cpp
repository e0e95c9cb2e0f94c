// The load-object editor's text font: the font dialog, the font's character list and the
// display size of the two text memos.

#include "editors/LumaVISO_LoadObjectCommandEditor.h"

#include "core/Globale_Definitionen_Text.h"
#include "ui/QMT_Components.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRawFont>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Limits in points for the "-" and "+" buttons under the memos.
constexpr int32_t kMemoFontMin = 4, kMemoFontMax = 200;

// The font's characters as runs of consecutive code points (the basic plane).
std::vector<std::pair<char32_t, char32_t>> CharacterRuns(const QRawFont& Font) {
  // A character either extends the last run or opens a new one: 65, 66, 67 and 97 give the runs 65
  // to 67 and 97 to 97. An invalid font gives no runs.
  std::vector<std::pair<char32_t, char32_t>> runs;
  if (!Font.isValid()) return runs;
  for (char32_t c = 1; c < 0x10000; ++c) {
    // Surrogates are halves of UTF-16 pairs and no characters of their own. Skipping them also
    // splits a run there, since 0xE000 does not follow directly on 0xD7FF.
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    if (!Font.supportsCharacter(uint(c))) continue;
    if (!runs.empty() && runs.back().second + 1 == c)
      runs.back().second = c;
    else
      runs.emplace_back(c, c);
  }
  return runs;
}

// Packs the font's style flags into the bit set stored with the command. SelectTextFont unpacks
// the same four bits, so a further style has to be added in both places.
TFontStyles StylesOf(const QFont& F) {
  TFontStyles s = 0;
  if (F.bold()) s |= fsBold;
  if (F.italic()) s |= fsItalic;
  if (F.underline()) s |= fsUnderline;
  if (F.strikeOut()) s |= fsStrikeOut;
  return s;
}

}  // namespace

QString LoadObjectFontCharactersCaption(int32_t Glyphs, int32_t Ranges) {
  return QStringLiteral("Font-characters: %1 total (in %2 ranges)").arg(Glyphs).arg(Ranges);
}

// Adds the font row, the character list, the size buttons and the font dialog to the finished
// page. The named group boxes, the form layout of the font group and Memo_Text_Content must exist
// beforehand, and ConnectTextHandlers may run only afterwards, as it uses the controls made here.
void TForm_LumaVISOObjectLoadObjectCommandEditor::CreateTextControls() {
  auto* font = TabSheet_ObjectParameters->findChild<QGroupBox*>(QStringLiteral("GroupBox_Text_Font"));
  auto* fl = static_cast<QFormLayout*>(font->layout());
  auto* row = new QWidget(font);
  auto* rl = new QHBoxLayout(row);
  rl->setContentsMargins(0, 0, 0, 0);
  Edit_Text_Font = new TMouseUpDownEdit(row);
  Edit_Text_Font->setObjectName(QStringLiteral("Edit_Text_Font"));
  // The edit only displays the description; the font itself changes through the dialog.
  Edit_Text_Font->setReadOnly(true);
  Button_Text_Font = new QPushButton(QStringLiteral("select..."), row);
  Button_Text_Font->setObjectName(QStringLiteral("Button_Text_Font"));
  rl->addWidget(Edit_Text_Font, 1);
  rl->addWidget(Button_Text_Font);
  fl->insertRow(0, QStringLiteral("Font:"), row);

  QWidget* textPage = PageControl_LayoutType->widget(1);
  GroupBox_Text_Characters = new QGroupBox(QStringLiteral("Font-characters"), textPage);
  GroupBox_Text_Characters->setObjectName(QStringLiteral("GroupBox_Text_Characters"));
  auto* cl = new QVBoxLayout(GroupBox_Text_Characters);
  Memo_TextCharacters = new QPlainTextEdit(GroupBox_Text_Characters);
  Memo_TextCharacters->setObjectName(QStringLiteral("Memo_TextCharacters"));
  Memo_TextCharacters->setReadOnly(true);
  cl->addWidget(Memo_TextCharacters);
  textPage->layout()->addWidget(GroupBox_Text_Characters);

  // "-" and "+" change only how a memo shows its text.
  const auto sizeButtons = [](QGroupBox* Group, QPlainTextEdit* Memo, const char* Name) {
    auto* w = new QWidget(Group);
    auto* l = new QHBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    for (int32_t step : {-1, 1}) {
      auto* b = new QPushButton(step < 0 ? QStringLiteral("-") : QStringLiteral("+"), w);
      b->setObjectName(QString::fromLatin1(Name) + (step < 0 ? QStringLiteral("_Minus") : QStringLiteral("_Plus")));
      // The memo is the connection's context object, so the connection ends with the memo and the
      // captured pointer is not used after that.
      QObject::connect(b, &QPushButton::clicked, Memo, [Memo, step] {
        QFont f = Memo->font();
        // At the limits a click has no effect: "-" at 4 stays at 4 and "+" at 200 stays at 200.
        f.setPointSize(std::clamp(f.pointSize() + step, kMemoFontMin, kMemoFontMax));
        Memo->setFont(f);
      });
      l->addWidget(b);
    }
    l->addStretch(1);
    Group->layout()->addWidget(w);
  };
  sizeButtons(TabSheet_ObjectParameters->findChild<QGroupBox*>(QStringLiteral("GroupBox_Text_Content")), Memo_Text_Content,
              "Button_Font_Content_Size");
  sizeButtons(GroupBox_Text_Characters, Memo_TextCharacters, "Button_Font_Characters_Size");

  FontDialog_Text = new TQMTFontDialog(this);
  FontDialog_Text->MaxFontSize = 200;
  FontDialog_Text->Font = QFont(QStringLiteral("Arial"));
}

// Copies the dialog's font into the New_ fields. It serves both the dialog's OK and its Apply, so
// values taken by Apply stay when the dialog is cancelled later; SelectTextFont does not put the
// old ones back.
void TForm_LumaVISOObjectLoadObjectCommandEditor::TakeDialogFont() {
  const QFont& f = FontDialog_Text->Font;
  New_SurfaceFontName = f.family();
  New_SurfaceFontHeight = f.pointSize();
  New_SurfaceFontPitch = uint8_t(f.fixedPitch() ? fpFixed : fpVariable);
  New_SurfaceFontStyle = StylesOf(f);
  FlagRefresh();
}

// Rebuilds a font from the New_ fields so that the dialog opens on the current choice. An empty
// name becomes Arial, and a height of 0 or less leaves the default size.
void TForm_LumaVISOObjectLoadObjectCommandEditor::SelectTextFont() {
  QFont f(New_SurfaceFontName.isEmpty() ? QStringLiteral("Arial") : New_SurfaceFontName);
  if (New_SurfaceFontHeight > 0) f.setPointSize(New_SurfaceFontHeight);
  f.setFixedPitch(New_SurfaceFontPitch == fpFixed);
  f.setBold(New_SurfaceFontStyle & fsBold);
  f.setItalic(New_SurfaceFontStyle & fsItalic);
  f.setUnderline(New_SurfaceFontStyle & fsUnderline);
  f.setStrikeOut(New_SurfaceFontStyle & fsStrikeOut);
  FontDialog_Text->Font = f;
  // The dialog must come up above the stay-on-top editor; resumed on every way out.
  const TStayOnTopSuspension suspended(this);
  if (FontDialog_Text->Execute()) TakeDialogFont();
}

void TForm_LumaVISOObjectLoadObjectCommandEditor::ConnectTextHandlers() {
  connect(Button_Text_Font, &QPushButton::clicked, this, [this] {
    if (!Within_Alles_Anzeigen()) SelectTextFont();
  });
  Edit_Text_Font->OnDblClick = [this](QObject*) {
    if (!Within_Alles_Anzeigen()) SelectTextFont();
  };
  FontDialog_Text->OnApply = [this](QObject*) { TakeDialogFont(); };
}

void TForm_LumaVISOObjectLoadObjectCommandEditor::ShowFontPreview() {
  const QString description = FontDescription(New_SurfaceFontName, New_SurfaceFontHeight, New_SurfaceFontStyle);
  // The text is left alone while the edit has the focus, and an unchanged description is not
  // written again.
  if (!Edit_Text_Font->hasFocus() && !SameTextCI(Edit_Text_Font->text(), description)) Edit_Text_Font->setText(description);
  // The memo's own font family serves as the record of what was shown last. Listing the characters
  // tests more than 60,000 code points, so a display with the same family stops here; the flag
  // lets the first call through even if the family already matches.
  if (Memo_Text_Content->font().family() == New_SurfaceFontName && FFontPreviewShown) return;
  FFontPreviewShown = true;
  // Starts from the memo's present font and replaces just the family, so the size chosen with "-"
  // and "+" is kept.
  QFont content = Memo_Text_Content->font();
  content.setFamily(New_SurfaceFontName);
  Memo_Text_Content->setFont(content);
  QFont chars(New_SurfaceFontName, 10);
  chars.setBold(New_SurfaceFontStyle & fsBold);
  chars.setItalic(New_SurfaceFontStyle & fsItalic);
  Memo_TextCharacters->setFont(chars);
  Memo_TextCharacters->clear();
  QFont system(New_SurfaceFontName);
  // A pixel size must be greater than 0, so a height not set yet counts as 1.
  system.setPixelSize(std::max(New_SurfaceFontHeight, 1));
  const auto runs = CharacterRuns(QRawFont::fromFont(system));
  int32_t glyphs = 0;
  QStringList lines;
  for (const auto& [first, last] : runs) {
    // Both ends belong to the run: 65 to 67 counts 3.
    glyphs += int32_t(last - first + 1);
    QString line;
    for (char32_t c = first; c <= last; ++c) {
      // Line feed and carriage return count as characters but would break the run's line in the
      // memo, so they are not written out.
      if (c == 10 || c == 13) continue;
      line += QString::fromUcs4(&c, 1) + QLatin1Char(' ');
    }
    lines << line;
  }
  GroupBox_Text_Characters->setTitle(LoadObjectFontCharactersCaption(glyphs, int32_t(runs.size())));
  Memo_TextCharacters->setPlainText(lines.join(QLatin1Char('\n')));
}
