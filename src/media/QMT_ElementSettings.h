#pragma once
// An element's own settings: the writable properties a settings page offers, their values as
// plain text (property name to serialized value, as a dialog keeps them), and the computer's
// stored settings of the catalogue's elements, one section per element factory in the
// Configuration folder, applied whenever the catalogue makes that element.

#include <gst/gst.h>

#include <QString>

#include <map>
#include <vector>

using TElementSettings = std::map<QString, QString>;

enum class TElementPropertyKind { Integer, Real, Boolean, Enum, Flags, Text };

struct TElementProperty {
  QString Name, Nick, Blurb;
  TElementPropertyKind Kind = TElementPropertyKind::Text;
  GParamSpec* Spec = nullptr;  // owned by the element's class
  double Minimum = 0, Maximum = 0;
  QString Default;               // serialized
  std::vector<QString> Choices;  // enum and flag nicks
};

// The properties a settings page offers, in the class's order: writable, not construct-only,
// of a type a page can edit, and none the program sets per graph.
std::vector<TElementProperty> ListElementSettingsProperties(GstElement* E);
bool ElementOffersSettings(GstElement* E);
// E's factory name when its page offers a property; else empty.
QString FactoryOfferingSettings(GstElement* E);

// The current value of a property as text.
QString ElementPropertyText(GstElement* E, const TElementProperty& P);
// Sets a property from text; false (nothing set) when the text does not parse, the value is
// outside the property's range or the element does not take it.
bool SetElementPropertyText(GstElement* E, const TElementProperty& P, const QString& Text);
// Applies every setting that fits; one log line per setting skipped. Returns the count applied.
int ApplyElementSettings(GstElement* E, const TElementSettings& Values, const QString& Context);

// The computer's stored settings of a catalogue element (by factory name).
QString ElementSettingsFile();
TElementSettings StoredElementSettings(const QString& Factory);
bool StoreElementSettings(const QString& Factory, const TElementSettings& Values);
// Applies the stored settings of E's factory; the graph builder sets its own properties after.
void ApplyStoredElementSettings(GstElement* E);
// The file read again if it changed since its last reading: a graph's builder reads it before
// its streaming threads add elements, which take their settings from that reading only
// (ApplyLastReadElementSettings) and never open the file themselves.
void RefreshStoredElementSettings();
void ApplyLastReadElementSettings(GstElement* E);

// True when the factory's element can be made and its page offers a property.
bool ReadPropertysFromFilter(const QString& Factory);
