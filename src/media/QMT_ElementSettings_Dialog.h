#pragma once
// The settings page of one element: a row per property the element offers (a spin box for a
// number, a check box, a list of nicks for an enum or flags, an edit for text) with its blurb
// as hint and its default beside it; OK, CANCEL and "Defaults". Each value is tried on a copy
// of the element as it is entered: one the element refuses is marked so and never kept.

#include "media/QMT_ElementSettings.h"
#include "media_types/QMT_GStreamer_Owners.h"
#include "ui/Form_ORVDialog.h"

#include <vector>

class QLabel;
class QScrollArea;

class TForm_ElementSettingsPage final : public TForm_DododizeDLG {
  Q_OBJECT
 public:
  struct TRow {
    TElementProperty Property;
    QLabel* Label = nullptr;  // the name and the default
    QWidget* Editor = nullptr;
    QLabel* State = nullptr;  // "refused" when the element did not take the entered value (made then)
    bool Refused = false;
    QString Shown;  // the editor's text as last shown or taken
  };

  // Shows the values of E's factory with Values applied over its defaults.
  TForm_ElementSettingsPage(GstElement* E, const QString& Title, const TElementSettings& Values, QWidget* Owner = nullptr);

  const std::vector<TRow>& Rows() const { return FRows; }
  TRow* Row(const QString& Property);
  // The values the element took that differ from its defaults.
  TElementSettings AcceptedValues() const;
  void ResetToDefaults();
  // Tries the editor's value of one row on the copy and marks the row.
  void TryRow(TRow& R);

  QPushButton* Button_Defaults = nullptr;
  QScrollArea* ScrollBox = nullptr;

  // One page class shows every element, each fitted to its own rows: each element's page
  // keeps its own bounds, or a page of three rows would open the next one of fifty.
  QString BoundsKey() const override;

 private:
  QString EditorText(const TRow& R) const;
  void ShowText(TRow& R, const QString& Text);

  gstown::TElement FCopy;
  QString FFactory;
  std::vector<TRow> FRows;
  bool FFilling = false;
};

// Opens the page for a made element; OK applies the accepted values to E and returns them in
// Values (a plain map its caller keeps). Cancel, or a page that cannot open, changes nothing.
bool ExecuteElementSettingsPage(GstElement* E, const QString& Title, TElementSettings& Values, QWidget* Owner = nullptr);
// The same for a new element of that factory (an export's encoder, muxer or writer): Values is
// what its caller keeps with its own settings and applies to the element it makes.
bool ExecuteElementSettingsPage(const QString& Factory, const QString& Title, TElementSettings& Values,
                                QWidget* Owner = nullptr);
// The same for a catalogue element by factory name, with the computer's stored settings:
// true when OK stored new settings.
bool ExecuteCatalogueElementSettings(const QString& Factory, const QString& Title, QWidget* Owner = nullptr);

// A catalogue filter by the name its lists show ("- Used: name", "12.  name" and the like).
QString CatalogueFilterNameOfLine(const QString& Line);
// The factory of the catalogue's filter of that name; empty when it cannot be made.
QString CatalogueFilterFactory(const QString& FilterName);
bool CatalogueFilterOffersSettings(const QString& FilterName);
// The page of the catalogue's filter of that name; true when OK stored new settings.
bool ExecuteCatalogueFilterSettings(const QString& FilterName, const QString& Title, QWidget* Owner = nullptr);
