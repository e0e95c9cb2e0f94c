/*
 * Turns the editable properties of a GStreamer element into text and back, and keeps such texts
 * per element factory in an ini file. ListElementSettingsProperties decides which properties
 * count; the setters and the apply functions work from that list, so a stored name outside it is
 * skipped and logged. The file's content is cached in one static record guarded by StoreLock.
 * Builders refresh that cache first, and streaming threads then read it through
 * ApplyLastReadElementSettings without touching the file.
 */
#include "media/QMT_ElementSettings.h"

#include "core/Globale_Definitionen_Log.h"
#include "core/Globale_Definitionen_Setup.h"
#include "media_types/QMT_GStreamer_Owners.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QSettings>
#include <QStringList>

#include <cstring>
#include <utility>

namespace {
// Set per graph by the program: a page must not offer them.
constexpr const char* kProgramSet[] = {"name",  "parent", "location",    "uri",      "device",       "caps",
                                       "sync",  "async",  "max-buffers", "drop",     "emit-signals", "use-buffering",
                                       "max-size-time", "max-size-bytes", "max-size-buffers"};

// Set by the program on one element of its own: the older export's mpeg2enc always writes MPEG-2.
constexpr std::pair<const char*, const char*> kProgramSetOf[] = {{"mpeg2enc", "format"}};

// Matches a property against the general list first, then against the pairs that hold for one
// factory only. An element without a factory gets an empty name, which matches no pair.
bool ProgramSets(GstElement* E, const char* Name) {
  for (const char* n : kProgramSet)
    if (std::strcmp(n, Name) == 0) return true;
  GstElementFactory* f = gst_element_get_factory(E);
  const char* factory = f ? GST_OBJECT_NAME(f) : "";
  for (const auto& [of, name] : kProgramSetOf)
    if (std::strcmp(of, factory) == 0 && std::strcmp(name, Name) == 0) return true;
  return false;
}

// Enums and flags by their nicks, as the page lists them; everything else as GStreamer writes it.
QString Serialized(const GValue* V) {
  if (G_VALUE_HOLDS_ENUM(V)) {
    // The class reference keeps the enum's value table loaded while the nick is looked up; the
    // nick is copied into a QString before the reference is dropped. A number with no entry in the
    // table is written as digits.
    GEnumClass* c = G_ENUM_CLASS(g_type_class_ref(G_VALUE_TYPE(V)));
    const GEnumValue* e = g_enum_get_value(c, g_value_get_enum(V));
    const QString out = e ? QString::fromUtf8(e->value_nick) : QString::number(g_value_get_enum(V));
    g_type_class_unref(c);
    return out;
  }
  if (G_VALUE_HOLDS_FLAGS(V)) {
    GFlagsClass* c = G_FLAGS_CLASS(g_type_class_ref(G_VALUE_TYPE(V)));
    const guint set = g_value_get_flags(V);
    // Collects each nick whose bits are all set, so combined values appear beside their parts:
    // with a=1, b=2 and ab=3, the value 3 gives "a+b+ab", which reads back as 3. Zero-valued
    // entries are left out because they would match any value; an empty set is written as "0".
    QStringList nicks;
    for (guint i = 0; i < c->n_values; ++i)
      if (c->values[i].value && (set & c->values[i].value) == c->values[i].value)
        nicks << QString::fromUtf8(c->values[i].value_nick);
    g_type_class_unref(c);
    return nicks.isEmpty() ? QStringLiteral("0") : nicks.join(QLatin1Char('+'));
  }
  // Strings are returned raw, since gst_value_serialize may quote and escape them, while
  // SetElementPropertyText takes a string property's text literally. A null string becomes a null
  // QString.
  if (G_VALUE_HOLDS_STRING(V)) return QString::fromUtf8(g_value_get_string(V));
  const gstown::TText s(gstown::Adopt, gst_value_serialize(V));
  return s ? QString::fromUtf8(s.get()) : QString();
}

// Fills in kind, limits, choices and default from the property's spec. False means that no editor
// kind fits the type, and the caller drops the property. Limits are held as doubles, so 64-bit
// bounds beyond 2^53 may be rounded.
bool Describe(GParamSpec* S, TElementProperty& P) {
  auto range = [&P](double Lo, double Hi, TElementPropertyKind K) {
    P.Minimum = Lo;
    P.Maximum = Hi;
    P.Kind = K;
  };
  if (G_IS_PARAM_SPEC_INT(S)) range(G_PARAM_SPEC_INT(S)->minimum, G_PARAM_SPEC_INT(S)->maximum, TElementPropertyKind::Integer);
  else if (G_IS_PARAM_SPEC_UINT(S)) range(G_PARAM_SPEC_UINT(S)->minimum, G_PARAM_SPEC_UINT(S)->maximum, TElementPropertyKind::Integer);
  else if (G_IS_PARAM_SPEC_LONG(S)) range(G_PARAM_SPEC_LONG(S)->minimum, G_PARAM_SPEC_LONG(S)->maximum, TElementPropertyKind::Integer);
  else if (G_IS_PARAM_SPEC_ULONG(S)) range(G_PARAM_SPEC_ULONG(S)->minimum, G_PARAM_SPEC_ULONG(S)->maximum, TElementPropertyKind::Integer);
  else if (G_IS_PARAM_SPEC_INT64(S)) range(double(G_PARAM_SPEC_INT64(S)->minimum), double(G_PARAM_SPEC_INT64(S)->maximum), TElementPropertyKind::Integer);
  else if (G_IS_PARAM_SPEC_UINT64(S)) range(double(G_PARAM_SPEC_UINT64(S)->minimum), double(G_PARAM_SPEC_UINT64(S)->maximum), TElementPropertyKind::Integer);
  else if (G_IS_PARAM_SPEC_FLOAT(S)) range(G_PARAM_SPEC_FLOAT(S)->minimum, G_PARAM_SPEC_FLOAT(S)->maximum, TElementPropertyKind::Real);
  else if (G_IS_PARAM_SPEC_DOUBLE(S)) range(G_PARAM_SPEC_DOUBLE(S)->minimum, G_PARAM_SPEC_DOUBLE(S)->maximum, TElementPropertyKind::Real);
  else if (G_IS_PARAM_SPEC_BOOLEAN(S)) P.Kind = TElementPropertyKind::Boolean;
  else if (G_IS_PARAM_SPEC_STRING(S)) P.Kind = TElementPropertyKind::Text;
  else if (G_IS_PARAM_SPEC_ENUM(S)) {
    P.Kind = TElementPropertyKind::Enum;
    const GEnumClass* c = G_PARAM_SPEC_ENUM(S)->enum_class;
    for (guint i = 0; i < c->n_values; ++i) P.Choices.push_back(QString::fromUtf8(c->values[i].value_nick));
  } else if (G_IS_PARAM_SPEC_FLAGS(S)) {
    P.Kind = TElementPropertyKind::Flags;
    const GFlagsClass* c = G_PARAM_SPEC_FLAGS(S)->flags_class;
    for (guint i = 0; i < c->n_values; ++i) P.Choices.push_back(QString::fromUtf8(c->values[i].value_nick));
  } else {
    return false;  // boxed, object, pointer and the like
  }
  // The class default goes through the same serializer as live values, so the two texts can be
  // compared directly.
  GValue v = G_VALUE_INIT;
  g_value_init(&v, G_PARAM_SPEC_VALUE_TYPE(S));
  g_param_value_set_default(S, &v);
  P.Default = Serialized(&v);
  g_value_unset(&v);
  return true;
}

const TElementProperty* Find(const std::vector<TElementProperty>& L, const QString& Name) {
  for (const TElementProperty& p : L)
    if (p.Name == Name) return &p;
  return nullptr;
}

QString FactoryOf(GstElement* E) {
  GstElementFactory* f = E ? gst_element_get_factory(E) : nullptr;
  return f ? QString::fromUtf8(GST_OBJECT_NAME(f)) : QString();
}

// A function-local static is built at first use, safely even when several threads arrive together.
// The mutex is not recursive: functions named Locked expect the caller to hold it and must not
// take it themselves.
QMutex& StoreLock() {
  static QMutex m;
  return m;
}

// The stored file as last read, one map per factory section. Elements a streaming thread adds
// take their settings from here: reading the file takes Qt objects, which would tie Qt's data
// for that thread to a thread the program never ends.
struct TReadFile {
  QString Path;
  QDateTime Modified;
  qint64 Size = -1;
  bool Read = false;
  std::map<QString, TElementSettings> Sections;
};

TReadFile& LastRead() {
  static TReadFile f;
  return f;
}

// Under the store lock: reads the file again when its path, time or size changed.
void RefreshLocked() {
  TReadFile& f = LastRead();
  // A missing file or an unset folder is cached like any other state, with an invalid time and
  // size -1, so it costs no further reading until a file appears.
  const QString path = ElementSettingsFile();
  const QFileInfo info(path);
  const bool exists = !path.isEmpty() && info.exists();
  const QDateTime modified = exists ? info.lastModified() : QDateTime();
  const qint64 size = exists ? info.size() : -1;
  if (f.Read && f.Path == path && f.Modified == modified && f.Size == size) return;
  f.Sections.clear();
  if (exists) {
    QSettings s(path, QSettings::IniFormat);
    for (const QString& group : s.childGroups()) {
      s.beginGroup(group);
      TElementSettings& section = f.Sections[group];
      for (const QString& k : s.childKeys()) section[k] = s.value(k).toString();
      s.endGroup();
    }
  }
  f.Path = path;
  f.Modified = modified;
  f.Size = size;
  f.Read = true;
}

// Returns a copy, so the caller can go on using the settings after releasing the lock.
TElementSettings SectionLocked(const QString& Factory) {
  const auto& sections = LastRead().Sections;
  const auto it = sections.find(Factory);
  return it == sections.end() ? TElementSettings() : it->second;
}
}  // namespace

std::vector<TElementProperty> ListElementSettingsProperties(GstElement* E) {
  std::vector<TElementProperty> out;
  if (!E) return out;
  guint n = 0;
  // GLib allocates the array for the caller, who must free it, while the specs in it belong to the
  // element's class. That is why the Spec pointer kept in each entry outlives this array.
  const gstown::TParamSpecs specs(gstown::Adopt, g_object_class_list_properties(G_OBJECT_GET_CLASS(E), &n));
  for (guint i = 0; i < n; ++i) {
    GParamSpec* s = specs.get()[i];
    // Construct-only properties are left out because they can no longer be set once the element
    // exists.
    if (!(s->flags & G_PARAM_WRITABLE) || (s->flags & G_PARAM_CONSTRUCT_ONLY) || ProgramSets(E, s->name)) continue;
    TElementProperty p;
    p.Name = QString::fromUtf8(s->name);
    p.Nick = QString::fromUtf8(g_param_spec_get_nick(s));
    p.Blurb = QString::fromUtf8(g_param_spec_get_blurb(s));
    p.Spec = s;
    if (Describe(s, p)) out.push_back(std::move(p));
  }
  return out;
}

bool ElementOffersSettings(GstElement* E) { return !ListElementSettingsProperties(E).empty(); }

QString FactoryOfferingSettings(GstElement* E) { return ElementOffersSettings(E) ? FactoryOf(E) : QString(); }

QString ElementPropertyText(GstElement* E, const TElementProperty& P) {
  GValue v = G_VALUE_INIT;
  g_value_init(&v, G_PARAM_SPEC_VALUE_TYPE(P.Spec));
  // A write-only property cannot be asked for its value, so its class default is reported instead,
  // whatever was set before.
  if (P.Spec->flags & G_PARAM_READABLE) g_object_get_property(G_OBJECT(E), P.Spec->name, &v);
  else g_param_value_set_default(P.Spec, &v);
  const QString out = Serialized(&v);
  g_value_unset(&v);
  return out;
}

bool SetElementPropertyText(GstElement* E, const TElementProperty& P, const QString& Text) {
  if (!E || !P.Spec) return false;
  GValue v = G_VALUE_INIT;
  g_value_init(&v, G_PARAM_SPEC_VALUE_TYPE(P.Spec));
  const QByteArray text = Text.toUtf8();
  // A string property takes the text as it is; every other type must parse whole.
  bool ok = true;
  if (G_IS_PARAM_SPEC_STRING(P.Spec)) g_value_set_string(&v, text.constData());
  else ok = gst_value_deserialize(&v, text.constData());
  // The range check modifies a value outside it: such a value is refused, never clamped.
  if (ok) ok = !g_param_value_validate(P.Spec, &v);
  // A readable property is read back and compared, so true means the element really holds the
  // value. A write-only one cannot be checked, and true then says only that the text parsed, was
  // in range and was passed on.
  if (ok && (P.Spec->flags & G_PARAM_READABLE)) {
    g_object_set_property(G_OBJECT(E), P.Spec->name, &v);
    // An element may ignore a value in its current state or for its own reasons.
    GValue now = G_VALUE_INIT;
    g_value_init(&now, G_PARAM_SPEC_VALUE_TYPE(P.Spec));
    g_object_get_property(G_OBJECT(E), P.Spec->name, &now);
    ok = g_param_values_cmp(P.Spec, &v, &now) == 0;
    g_value_unset(&now);
  } else if (ok) {
    g_object_set_property(G_OBJECT(E), P.Spec->name, &v);
  }
  g_value_unset(&v);
  return ok;
}

// Works through the settings in name order, as the map keeps them, not in the class's order. A
// setting that fails is logged with Context and does not stop the rest.
int ApplyElementSettings(GstElement* E, const TElementSettings& Values, const QString& Context) {
  if (!E || Values.empty()) return 0;
  const std::vector<TElementProperty> props = ListElementSettingsProperties(E);
  int applied = 0;
  for (const auto& [name, text] : Values) {
    const TElementProperty* p = Find(props, name);
    if (!p) {
      LogEntry(Context + QStringLiteral(": stored setting \"") + name + QStringLiteral("\" skipped, the element has no such property"));
    } else if (!SetElementPropertyText(E, *p, text)) {
      LogEntry(Context + QStringLiteral(": stored setting \"") + name + QStringLiteral("\" = \"") + text +
             QStringLiteral("\" skipped, the element does not take it"));
    } else {
      ++applied;
    }
  }
  return applied;
}

QString ElementSettingsFile() {
  // An empty path tells the callers that there is no store: reading then yields no settings and
  // writing returns false.
  if (ConfigurationFolder.isEmpty()) return QString();
  return QDir(ConfigurationFolder).filePath(QStringLiteral("ElementSettings.ini"));
}

void RefreshStoredElementSettings() {
  QMutexLocker l(&StoreLock());
  RefreshLocked();
}

TElementSettings StoredElementSettings(const QString& Factory) {
  if (Factory.isEmpty()) return {};
  QMutexLocker l(&StoreLock());
  // Looks at the file's time and size on each call, so an edit made outside the program is picked
  // up here.
  RefreshLocked();
  return SectionLocked(Factory);
}

bool StoreElementSettings(const QString& Factory, const TElementSettings& Values) {
  const QString file = ElementSettingsFile();
  if (file.isEmpty() || Factory.isEmpty()) return false;
  QMutexLocker l(&StoreLock());
  QSettings s(file, QSettings::IniFormat);
  // The old section goes first, so a setting missing from Values does not survive. Storing an
  // empty map therefore removes the factory's settings altogether.
  s.remove(Factory);
  s.beginGroup(Factory);
  for (const auto& [k, v] : Values) s.setValue(k, v);
  s.endGroup();
  // Writes now rather than when the object is destroyed, so that status() below reports the result
  // of this write.
  s.sync();
  LastRead().Read = false;  // a write within the file time's resolution keeps time and size
  if (s.status() != QSettings::NoError) {
    LogEntry(QStringLiteral("Element settings could not be written: ") + file);
    return false;
  }
  return true;
}

// May read the file, so it is meant for the thread that builds the graph. The element is set only
// after the store lock has been released, as StoredElementSettings returns a copy.
void ApplyStoredElementSettings(GstElement* E) {
  const QString factory = FactoryOf(E);
  if (factory.isEmpty()) return;
  const TElementSettings stored = StoredElementSettings(factory);
  if (!stored.empty()) ApplyElementSettings(E, stored, factory);
}

void ApplyLastReadElementSettings(GstElement* E) {
  const QString factory = FactoryOf(E);
  if (factory.isEmpty()) return;
  TElementSettings stored;
  {
    QMutexLocker l(&StoreLock());
    // No refresh here: the result is whatever the last reading left. Before a first reading that
    // is nothing, and after StoreElementSettings it is still the earlier content until something
    // refreshes the cache.
    stored = SectionLocked(factory);
  }
  if (!stored.empty()) ApplyElementSettings(E, stored, factory);
}

bool ReadPropertysFromFilter(const QString& Factory) {
  if (Factory.isEmpty()) return false;
  // The element is made only to be asked for its properties and is released on return. When it
  // cannot be made, the answer is false.
  const gstown::TElement e = gstown::MakeElement(Factory.toUtf8().constData());
  return e && ElementOffersSettings(e.get());
}
