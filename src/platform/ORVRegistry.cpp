/*
 * Keeps a registry of keys and named text values in plain text files: one for the machine root and
 * one for the user, with the classes root as a subtree of the user's file. No parsed tree outlives
 * a call: a read loads and parses the root file again, and a change goes through Modify, which
 * locks the file, reads it afresh, applies a callback and replaces the file. TORVRegistry itself
 * remembers just the root, the path of the open key, its access and the last error. An open key is
 * therefore only a path, looked up again at each use, and it may have been deleted by another
 * process meanwhile. Value access needs a prior OpenKey or OpenKeyReadOnly, and writing needs one
 * opened with KEY_SET_VALUE.
 */
#include "platform/ORVRegistry.h"
#include "platform/HookSlot.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLockFile>
#include <QSaveFile>
#include <QStandardPaths>
#include <QtGlobal>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <functional>
#include <mutex>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

THookSlot<TRegistryLogHook> g_LogHook{"RegistryLogHook"};
std::mutex g_StateLock;  // the machine folder and the reported-problems memo
QString g_MachineFolder;
QHash<QString, QString> g_ReportedProblems;  // file -> signature of the problems last reported

// Can be reached from Load while Modify holds its writer mutex, so an installed hook must not
// write to this registry itself: the mutex is not recursive.
void Report(const QString& text) {
  if (TRegistryLogHook hook = g_LogHook.Installed()) {
    hook(text);
  } else {
    qWarning("%s", qUtf8Printable(text));
  }
}

const QString kClassesPrefix = QStringLiteral("Software\\Classes");

// ---- the tree of one root file ----

struct TRegValue {
  // Empty for the key's default value, which the file spells '@'.
  QString Name;
  // Kept undecoded, so data that DecodeText does not understand still passes unchanged through a
  // read and rewrite of the file.
  QString Raw;  // the data as it stands in the file after '='
};

struct TRegKey {
  QString Path;  // full path in the file, without leading '\'
  std::vector<TRegValue> Values;
};

// The tree is a flat list: parent and child are related only through their paths, so lookups walk
// the list and compare without regard to case.
struct TRegTree {
  std::vector<TRegKey> Keys;  // in file order
};

bool SameName(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// Strictly below: a path is not below itself. The separator test keeps siblings with a common
// start apart: "Software2" is longer than "Software", but its character 8 is '2' and not '\', so
// it is not below it. The size test must come first, since it keeps at() inside the text.
bool IsBelow(const QString& path, const QString& parent) {
  if (parent.isEmpty()) return true;
  return path.size() > parent.size() && path.at(parent.size()) == QLatin1Char('\\') &&
         path.startsWith(parent, Qt::CaseInsensitive);
}

// Brings a path to the one form the tree compares: '\' between parts, none at the ends, no empty
// parts. "/Software//A/" becomes "Software\A"; a path of separators alone becomes empty, which
// means the root.
QString NormalizePath(const QString& key) {
  QString p = key;
  p.replace(QLatin1Char('/'), QLatin1Char('\\'));
  const QStringList parts = p.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
  return parts.join(QLatin1Char('\\'));
}

// An empty side adds no separator, so a root without a prefix and the root path itself both join
// to a valid path.
QString JoinPath(const QString& a, const QString& b) {
  if (a.isEmpty()) return b;
  if (b.isEmpty()) return a;
  return a + QLatin1Char('\\') + b;
}

bool HasControlChars(const QString& s) {
  for (QChar c : s) {
    if (c.unicode() < 0x20 || c.unicode() == 0x7F) return true;
  }
  return false;
}

int FindKey(const TRegTree& tree, const QString& path) {
  for (size_t i = 0; i < tree.Keys.size(); ++i) {
    if (SameName(tree.Keys[i].Path, path)) return static_cast<int>(i);
  }
  return -1;
}

// A key exists when it has a section or a section lies below it.
bool KeyExistsIn(const TRegTree& tree, const QString& path) {
  // The root exists even in an empty tree, although it has no section of its own.
  if (path.isEmpty()) return true;
  for (const TRegKey& k : tree.Keys) {
    if (SameName(k.Path, path) || IsBelow(k.Path, path)) return true;
  }
  return false;
}

// Index of the key's section, made (with its parents) when missing.
int EnsureKey(TRegTree& tree, const QString& path) {
  // Walks down level by level and appends what is missing. With only "A" present, "A\B\C" appends
  // "A\B" and then "A\B\C" and returns the index of the last. An empty path has no levels and
  // gives -1, so callers must rule it out before indexing. Appending may move the sections in
  // memory, so references into Keys taken earlier do not survive this call.
  const QStringList parts = path.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
  QString level;
  int index = -1;
  for (const QString& part : parts) {
    level = JoinPath(level, part);
    index = FindKey(tree, level);
    if (index < 0) {
      tree.Keys.push_back(TRegKey{level, {}});
      index = static_cast<int>(tree.Keys.size()) - 1;
    }
  }
  return index;
}

QStringList ChildNames(const TRegTree& tree, const QString& path) {
  QStringList names;
  for (const TRegKey& k : tree.Keys) {
    if (!IsBelow(k.Path, path)) continue;
    // Cuts off the parent and its separator, then keeps the first part: for "Software" the section
    // "Software\A\B" leaves "A\B" and yields "A". Deeper sections yield the same child again,
    // hence the test for known names; the first spelling in the file wins.
    const QString rest = path.isEmpty() ? k.Path : k.Path.mid(path.size() + 1);
    const QString child = rest.section(QLatin1Char('\\'), 0, 0);
    bool known = false;
    for (const QString& n : names) known = known || SameName(n, child);
    if (!known) names.append(child);
  }
  return names;
}

int FindValue(const TRegKey& key, const QString& name) {
  for (size_t i = 0; i < key.Values.size(); ++i) {
    if (SameName(key.Values[i].Name, name)) return static_cast<int>(i);
  }
  return -1;
}

// ---- text form ----

QString EncodeText(const QString& s) {
  QString out;
  out.reserve(s.size() + 2);
  out += QLatin1Char('"');
  for (QChar c : s) {
    const char16_t u = c.unicode();
    switch (u) {
      case '\\': out += QStringLiteral("\\\\"); break;
      case '"': out += QStringLiteral("\\\""); break;
      case '\n': out += QStringLiteral("\\n"); break;
      case '\r': out += QStringLiteral("\\r"); break;
      case '\t': out += QStringLiteral("\\t"); break;
      default:
        if (u < 0x20 || u == 0x7F) {
          out += QStringLiteral("\\u") + QStringLiteral("%1").arg(uint(u), 4, 16, QLatin1Char('0'));
        } else {
          out += c;
        }
    }
  }
  out += QLatin1Char('"');
  return out;
}

// Decodes a quoted text starting at `from`; `end` receives the index after the closing quote.
bool DecodeQuoted(const QString& s, int from, QString& out, int& end) {
  out.clear();
  if (from >= s.size() || s.at(from) != QLatin1Char('"')) return false;
  for (int i = from + 1; i < s.size(); ++i) {
    const QChar c = s.at(i);
    if (c == QLatin1Char('"')) {
      end = i + 1;
      return true;
    }
    if (c != QLatin1Char('\\')) {
      out += c;
      continue;
    }
    // Steps onto the escaped character; a backslash at the very end of the line has none and marks
    // the text as cut.
    if (++i >= s.size()) return false;
    switch (s.at(i).unicode()) {
      case '\\': out += QLatin1Char('\\'); break;
      case '"': out += QLatin1Char('"'); break;
      case 'n': out += QLatin1Char('\n'); break;
      case 'r': out += QLatin1Char('\r'); break;
      case 't': out += QLatin1Char('\t'); break;
      case 'u': {
        bool ok = false;
        const uint code = s.mid(i + 1, 4).toUInt(&ok, 16);
        if (!ok || i + 4 >= s.size()) return false;
        out += QChar(char16_t(code));
        i += 4;
        break;
      }
      default: return false;
    }
  }
  return false;  // no closing quote: a cut line
}

bool DecodeText(const QString& raw, QString& out) {
  int end = 0;
  // The quoted text must fill the whole data: anything after the closing quote, even a blank, or
  // data without quotes is refused.
  return DecodeQuoted(raw, 0, out, end) && end == raw.size();
}

// Never fails as a whole: a line that is not understood is noted in `problems` and skipped, and
// the rest is still read. Skipped lines and comment lines do not enter the tree, so Serialize does
// not write them back.
TRegTree Parse(const QString& text, QStringList& problems) {
  TRegTree tree;
  // Index of the section that receives the values, -1 while there is none.
  int current = -1;
  const QStringList lines = text.split(QLatin1Char('\n'));
  for (int n = 0; n < lines.size(); ++n) {
    QString line = lines.at(n);
    // Accepts files with CR LF line ends, since the split leaves the CR on the line.
    if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
    int start = 0;
    while (start < line.size() && (line.at(start) == QLatin1Char(' ') || line.at(start) == QLatin1Char('\t'))) {
      ++start;
    }
    if (start) line = line.mid(start);
    if (line.isEmpty() || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#'))) continue;
    const QString where = QStringLiteral("line ") + QString::number(n + 1);
    if (line.startsWith(QLatin1Char('['))) {
      const QString path = line.endsWith(QLatin1Char(']')) ? NormalizePath(line.mid(1, line.size() - 2)) : QString();
      if (path.isEmpty()) {
        problems.append(where + QStringLiteral(": key name not understood"));
        // Forgets the previous section, so that the values under an unreadable header are reported
        // as outside any key instead of landing in the key before it.
        current = -1;
        continue;
      }
      // A header repeated later in the file, in any case, leads back to the first section, so
      // their values merge. Parents without a header get sections here too.
      current = EnsureKey(tree, path);
      continue;
    }
    QString name;
    int afterName = 0;
    if (line.startsWith(QStringLiteral("@="))) {
      // Index of the '=' in "@=", where DecodeQuoted would also have left it. The name stays
      // empty, and for that reason a quoted empty name is refused below: the default value has one
      // spelling only.
      afterName = 1;
    } else if (!DecodeQuoted(line, 0, name, afterName) || name.isEmpty()) {
      problems.append(where + QStringLiteral(": not a value"));
      continue;
    }
    if (afterName >= line.size() || line.at(afterName) != QLatin1Char('=')) {
      problems.append(where + QStringLiteral(": value without '='"));
      continue;
    }
    if (current < 0) {
      problems.append(where + QStringLiteral(": value outside any key"));
      continue;
    }
    TRegKey& key = tree.Keys[current];
    // Names match without regard to case, so "Size" and "SIZE" count as the same value.
    if (FindValue(key, name) >= 0) {
      problems.append(where + QStringLiteral(": value \"") + name + QStringLiteral("\" given twice, first kept"));
      continue;
    }
    key.Values.push_back(TRegValue{name, line.mid(afterName + 1)});
  }
  return tree;
}

QByteArray Serialize(const TRegTree& tree) {
  QString out;
  for (const TRegKey& k : tree.Keys) {
    if (!out.isEmpty()) out += QLatin1Char('\n');
    out += QLatin1Char('[') + k.Path + QStringLiteral("]\n");
    for (const TRegValue& v : k.Values) {
      // Raw goes out as it was read or encoded, never encoded a second time.
      out += (v.Name.isEmpty() ? QStringLiteral("@") : EncodeText(v.Name)) + QLatin1Char('=') + v.Raw +
             QLatin1Char('\n');
    }
  }
  return out.toUtf8();
}

// ---- root files ----

struct TRootPlace {
  QString Folder;
  QString File;
  QString Prefix;      // path of the root inside the file
  bool UserPrivate;    // the current user's: owner-only
};

QString UserFolder() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/lumaVISO/registry");
}

// A folder set by SetMachineRegistryFolder comes first, then the environment variable, then the
// system default. Setting an empty folder brings the later two back.
QString MachineFolder() {
  {
    std::scoped_lock lock(g_StateLock);
    if (!g_MachineFolder.isEmpty()) return g_MachineFolder;
  }
  const QString env = qEnvironmentVariable("LV_MACHINE_CONFIG_DIR");
  return env.isEmpty() ? QStringLiteral("/etc/xdg/lumaVISO/registry") : env;
}

TRootPlace PlaceOf(TRegRootKey root) {
  switch (root) {
    case TRegRootKey::HKEY_LOCAL_MACHINE: {
      const QString folder = MachineFolder();
      return {folder, folder + QStringLiteral("/HKEY_LOCAL_MACHINE.ini"), QString(), false};
    }
    case TRegRootKey::HKEY_CLASSES_ROOT: {
      const QString folder = UserFolder();
      // The classes root is a view into the user's file: its key ".abc" is stored as
      // "Software\Classes\.abc", and the current user's root sees it under that path. Both roots
      // therefore share one file and one lock file.
      return {folder, folder + QStringLiteral("/HKEY_CURRENT_USER.ini"), kClassesPrefix, true};
    }
    case TRegRootKey::HKEY_CURRENT_USER:
    default: {
      const QString folder = UserFolder();
      return {folder, folder + QStringLiteral("/HKEY_CURRENT_USER.ini"), QString(), true};
    }
  }
}

// The current user's folder holds the hand-over queue, whose entries run as commands: it
// must be the user's own and closed to others. Missing levels are made 0700; a folder of the
// user's that is open to others is closed; one of another user is refused.
bool CheckUserFolder(const QString& folder, bool create, QString& error) {
  const QByteArray native = QFile::encodeName(folder);
  if (create) {
    // Builds the path from the top, "/a", then "/a/b", so each level gets mode 0700 if it is made
    // here. EEXIST is the normal case for the upper levels, which keep their mode.
    QString level;
    for (const QString& part : folder.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
      level += QLatin1Char('/') + part;
      if (::mkdir(QFile::encodeName(level).constData(), 0700) != 0 && errno != EEXIST) {
        error = QStringLiteral("folder [") + level + QStringLiteral("] cannot be created: ") +
                QString::fromLocal8Bit(std::strerror(errno));
        return false;
      }
    }
  }
  struct stat st {};
  // lstat does not follow a link, so a symbolic link in place of the folder fails the folder test
  // below even when it points to a folder.
  if (::lstat(native.constData(), &st) != 0) {
    error = QStringLiteral("folder [") + folder + QStringLiteral("] does not exist");
    return false;
  }
  if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) {
    error = QStringLiteral("folder [") + folder + QStringLiteral("] refused: not a folder of the user's own");
    Report(QStringLiteral("Registry ") + error);
    return false;
  }
  // Any right for group or others triggers the chmod: 0755 & 077 leaves 055, so the folder becomes
  // 0700, while 0700 leaves 0 and is not touched. Load comes through here as well, so a mere read
  // can change the mode.
  if ((st.st_mode & 077) != 0 && ::chmod(native.constData(), 0700) != 0) {
    error = QStringLiteral("folder [") + folder + QStringLiteral("] cannot be closed to others");
    Report(QStringLiteral("Registry ") + error);
    return false;
  }
  return true;
}

// For a user root this also creates the folder, which Modify relies on: its lock file is placed
// there.
bool RootWritable(const TRootPlace& place, QString& error) {
  if (place.UserPrivate) return CheckUserFolder(place.Folder, true, error);
  // The result of mkpath is not needed: if the folder could not be made, access() fails on it and
  // the root counts as read-only.
  if (!QFileInfo::exists(place.Folder)) QDir().mkpath(place.Folder);
  const QByteArray folder = QFile::encodeName(place.Folder);
  const QByteArray file = QFile::encodeName(place.File);
  if (::access(folder.constData(), W_OK) != 0 || (QFileInfo::exists(place.File) && ::access(file.constData(), W_OK) != 0)) {
    error = QStringLiteral("root [") + place.Folder + QStringLiteral("] is read-only");
    return false;
  }
  return true;
}

void ReportProblems(const QString& file, const QStringList& problems) {
  if (problems.isEmpty()) return;
  const QFileInfo info(file);
  // Size, time of change and first problem identify a state of the file. Since each call parses
  // the file anew, a damaged file would otherwise be logged at every read; it is reported again
  // once it has changed.
  const QString signature = QString::number(info.size()) + QLatin1Char('@') +
                            QString::number(info.lastModified().toMSecsSinceEpoch()) + problems.first();
  {
    std::scoped_lock lock(g_StateLock);
    if (g_ReportedProblems.value(file) == signature) return;  // once per state of the file
    g_ReportedProblems.insert(file, signature);
  }
  // Runs after g_StateLock is released, because the hook is foreign code and may itself read the
  // registry. At most the first five problems are listed.
  Report(QStringLiteral("Registry file [") + file + QStringLiteral("] damaged, ") + problems.mid(0, 5).join(QStringLiteral("; ")));
}

// A missing folder or file is an empty tree and a success, so a first start needs no setup and
// reading creates nothing. False means that the data may exist but could not be reached.
bool Load(const TRootPlace& place, TRegTree& tree, QString& error) {
  tree = TRegTree();
  if (place.UserPrivate) {
    if (!QFileInfo::exists(place.Folder)) return true;
    if (!CheckUserFolder(place.Folder, false, error)) return false;
  }
  QFile f(place.File);
  if (!f.exists()) return true;
  if (!f.open(QIODevice::ReadOnly)) {
    error = QStringLiteral("file [") + place.File + QStringLiteral("] cannot be read: ") + f.errorString();
    return false;
  }
  QStringList problems;
  tree = Parse(QString::fromUtf8(f.readAll()), problems);
  ReportProblems(place.File, problems);
  return true;
}

bool Save(const TRootPlace& place, const TRegTree& tree, QString& error) {
  // Writes to a temporary file that commit() renames over the old one. Readers take no lock and
  // depend on this: they see either the whole old file or the whole new one, and a failed write
  // leaves the old one in place.
  QSaveFile f(place.File);
  if (!f.open(QIODevice::WriteOnly)) {
    error = QStringLiteral("file [") + place.File + QStringLiteral("] cannot be written: ") + f.errorString();
    return false;
  }
  // Set before the content is written, so that the values are at no time readable by others under
  // the temporary name.
  if (place.UserPrivate) f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  const QByteArray bytes = Serialize(tree);
  if (f.write(bytes) != bytes.size() || !f.commit()) {
    error = QStringLiteral("file [") + place.File + QStringLiteral("] cannot be written: ") + f.errorString();
    return false;
  }
  if (place.UserPrivate) QFile::setPermissions(place.File, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  return true;
}

// One change: the root file is locked, read, changed by `change` and written when it says so.
bool Modify(const TRootPlace& place, QString& error, const std::function<bool(TRegTree&, bool&)>& change) {
  // Must come before the lock: a missing user folder is created here, and the lock file cannot be
  // made without it.
  if (!RootWritable(place, error)) return false;
  // Threads of this process queue here; the lock file only has to keep other processes out
  // (its own wait sleeps in steps of 100 ms and more).
  static std::mutex processWriters;
  std::scoped_lock writers(processWriters);
  QLockFile lock(place.File + QStringLiteral(".lock"));
  // A lock never goes stale by age alone, so a slow writer keeps it; the lock of an ended process
  // can still be taken over.
  lock.setStaleLockTime(0);
  if (!lock.tryLock(10000)) {
    error = QStringLiteral("file [") + place.File + QStringLiteral("] is locked by another process");
    return false;
  }
  TRegTree tree;
  // Read under the lock, not handed in by the caller: a tree loaded earlier could lack another
  // process's change, and saving it would undo that change.
  if (!Load(place, tree, error)) return false;
  bool changed = false;
  // The callback returns false to refuse, having put the reason in the caller's `error`; nothing
  // is then written. True with `changed` left false is a success without a write. The callback
  // must not call Modify, as the writer mutex is already held.
  if (!change(tree, changed)) return false;
  return !changed || Save(place, tree, error);
}

}  // namespace

void SetRegistryLogHook(TRegistryLogHook hook) { g_LogHook.Set(hook); }

void SetMachineRegistryFolder(const QString& Folder) {
  std::scoped_lock lock(g_StateLock);
  g_MachineFolder = Folder;
}

QString RegistryRootFolder(TRegRootKey Root) { return PlaceOf(Root).Folder; }
QString RegistryRootFile(TRegRootKey Root) { return PlaceOf(Root).File; }

// ---- TORVRegistry ----

TORVRegistry::TORVRegistry(uint32_t AAccess) : FAccess(AAccess) {}

TORVRegistry::~TORVRegistry() = default;

void TORVRegistry::SetRootKey(TRegRootKey Root) {
  // The open path belongs to the old root and would name some other key, or none, under the new
  // one.
  CloseKey();
  FRootKey = Root;
}

// Returns false so that a caller can record the reason and leave in one statement. A message stays
// until the next failure or the next successful open; other successful calls do not clear it.
bool TORVRegistry::Fail(const QString& Why) const {
  FLastError = Why;
  return false;
}

// A leading separator makes the path start at the root; otherwise it continues from the open key.
// With "Software\A" open, "B" gives "Software\A\B" and "\B" gives "B". The result lacks the root's
// prefix, which callers join on before they search the tree.
QString TORVRegistry::ResolvePath(const QString& Key) const {
  const bool absolute = Key.startsWith(QLatin1Char('\\')) || Key.startsWith(QLatin1Char('/'));
  const QString path = NormalizePath(Key);
  if (absolute || !FKeyOpen) return path;
  return JoinPath(FCurrentPath, path);
}

// On failure the key opened before stays open, since the members change only at the end. The root
// path opens without a lookup.
bool TORVRegistry::OpenKey(const QString& Key, bool CanCreate) {
  const TRootPlace place = PlaceOf(FRootKey);
  const QString path = ResolvePath(Key);
  const QString full = JoinPath(place.Prefix, path);
  QString error;
  const bool wantsWrite = (FAccess & (KEY_SET_VALUE | KEY_CREATE_SUB_KEY)) != 0;
  // Asked at open time, so that a read-only root is refused here and not at the first write.
  if (wantsWrite && !RootWritable(place, error)) return Fail(QStringLiteral("Access denied: ") + error);
  TRegTree tree;
  if (!Load(place, tree, error)) return Fail(error);
  if (!path.isEmpty() && !KeyExistsIn(tree, full)) {
    if (!CanCreate) return Fail(QStringLiteral("Key [") + path + QStringLiteral("] does not exist"));
    if ((FAccess & KEY_CREATE_SUB_KEY) == 0) return Fail(QStringLiteral("Access denied: cannot create keys"));
    // A line break in a key name would split its section header in the file, and key names, unlike
    // value names, are written without escapes.
    if (HasControlChars(full)) return Fail(QStringLiteral("Key [") + path + QStringLiteral("] has an invalid name"));
    const bool made = Modify(place, error, [&full](TRegTree& t, bool& changed) {
      // Looked up again under the lock: another process may have made the key since the first
      // load, and then nothing needs writing.
      if (!KeyExistsIn(t, full)) {
        EnsureKey(t, full);
        changed = true;
      }
      return true;
    });
    if (!made) return Fail(error);
  }
  FKeyOpen = true;
  FKeyWritable = (FAccess & KEY_SET_VALUE) != 0;
  FCurrentPath = path;
  FLastError.clear();
  return true;
}

// Works on a root the user may not write to: it skips RootWritable and ignores FAccess, and the
// key refuses writes whatever access the object was created with.
bool TORVRegistry::OpenKeyReadOnly(const QString& Key) {
  const TRootPlace place = PlaceOf(FRootKey);
  const QString path = ResolvePath(Key);
  QString error;
  TRegTree tree;
  if (!Load(place, tree, error)) return Fail(error);
  if (!path.isEmpty() && !KeyExistsIn(tree, JoinPath(place.Prefix, path))) {
    return Fail(QStringLiteral("Key [") + path + QStringLiteral("] does not exist"));
  }
  FKeyOpen = true;
  FKeyWritable = false;
  FCurrentPath = path;
  FLastError.clear();
  return true;
}

void TORVRegistry::CloseKey() {
  FKeyOpen = false;
  FKeyWritable = false;
  FCurrentPath.clear();
}

bool TORVRegistry::KeyExists(const QString& Key) const {
  const TRootPlace place = PlaceOf(FRootKey);
  QString error;
  TRegTree tree;
  if (!Load(place, tree, error)) return Fail(error);
  return KeyExistsIn(tree, JoinPath(place.Prefix, ResolvePath(Key)));
}

bool TORVRegistry::DeleteKey(const QString& Key) {
  const TRootPlace place = PlaceOf(FRootKey);
  const QString path = ResolvePath(Key);
  // Tested before the prefix is joined, so for the classes root this also protects
  // "Software\Classes" as a whole.
  if (path.isEmpty()) return Fail(QStringLiteral("The root cannot be deleted"));
  const QString full = JoinPath(place.Prefix, path);
  QString error;
  const bool done = Modify(place, error, [&full, &error](TRegTree& t, bool& changed) {
    if (!KeyExistsIn(t, full)) {
      error = QStringLiteral("Key [") + full + QStringLiteral("] does not exist");
      return false;
    }
    // Takes the subkeys along, since a section left below would keep the key existing. Parents
    // stay: EnsureKey gave them sections of their own, so deleting "A\B" leaves "A".
    std::erase_if(t.Keys, [&full](const TRegKey& k) { return SameName(k.Path, full) || IsBelow(k.Path, full); });
    changed = true;
    return true;
  });
  return done || Fail(error);
}

QStringList TORVRegistry::GetKeyNames() const {
  const TRootPlace place = PlaceOf(FRootKey);
  QString error;
  TRegTree tree;
  if (!Load(place, tree, error)) {
    Fail(error);
    return {};
  }
  // Without an open key the top level of the root is listed, unlike GetValueNames, which then
  // returns nothing.
  return ChildNames(tree, JoinPath(place.Prefix, FKeyOpen ? FCurrentPath : QString()));
}

bool TORVRegistry::HasSubKeys() const { return !GetKeyNames().isEmpty(); }

namespace {

// The open key's section in a freshly read tree, or nullptr.
const TRegKey* SectionOf(const TRegTree& tree, const QString& full) {
  const int index = FindKey(tree, full);
  return index < 0 ? nullptr : &tree.Keys[index];
}

}  // namespace

bool TORVRegistry::ValueExists(const QString& Name) const {
  if (!FKeyOpen) return Fail(QStringLiteral("No key open"));
  const TRootPlace place = PlaceOf(FRootKey);
  QString error;
  TRegTree tree;
  if (!Load(place, tree, error)) return Fail(error);
  const TRegKey* key = SectionOf(tree, JoinPath(place.Prefix, FCurrentPath));
  return key && FindValue(*key, Name) >= 0;
}

// An empty result can mean no open key, a missing value or a stored empty text; ValueExists tells
// the last two apart. It throws when the file cannot be read or the data is not one quoted text.
QString TORVRegistry::ReadString(const QString& Name) const {
  if (!FKeyOpen) return QString();
  const TRootPlace place = PlaceOf(FRootKey);
  QString error;
  TRegTree tree;
  if (!Load(place, tree, error)) {
    Fail(error);
    throw ERegistryException(("Failed to get data for '" + Name + "': " + error).toStdString());
  }
  const TRegKey* key = SectionOf(tree, JoinPath(place.Prefix, FCurrentPath));
  const int index = key ? FindValue(*key, Name) : -1;
  if (index < 0) return QString();
  QString text;
  if (!DecodeText(key->Values[index].Raw, text)) {
    Fail(QStringLiteral("Invalid data type for '") + Name + QLatin1Char('\''));
    throw ERegistryException(FLastError.toStdString());
  }
  return text;
}

void TORVRegistry::WriteString(const QString& Name, const QString& Value) {
  if (!FKeyOpen || !FKeyWritable) {
    Fail(QStringLiteral("Failed to set data for '") + Name + QStringLiteral("': key not open for writing"));
    throw ERegistryException(FLastError.toStdString());
  }
  const TRootPlace place = PlaceOf(FRootKey);
  const QString full = JoinPath(place.Prefix, FCurrentPath);
  const QString raw = EncodeText(Value);
  QString error;
  const bool done = Modify(place, error, [&](TRegTree& t, bool& changed) {
    // Can only be a root without a prefix. EnsureKey would return -1 for it, which must not reach
    // the index below. The classes root has its prefix as path and can hold values.
    if (full.isEmpty()) {
      error = QStringLiteral("the root holds no values");
      return false;
    }
    // A key deleted after it was opened is not brought back by a write. The root of the classes is
    // exempt, so its section is made by the first write.
    if (!FCurrentPath.isEmpty() && !KeyExistsIn(t, full)) {
      error = QStringLiteral("key [") + FCurrentPath + QStringLiteral("] was deleted");
      return false;
    }
    TRegKey& key = t.Keys[EnsureKey(t, full)];
    const int index = FindValue(key, Name);
    if (index >= 0) {
      key.Values[index].Raw = raw;  // in place: the listing order stays
    } else {
      key.Values.push_back(TRegValue{Name, raw});
    }
    changed = true;
    return true;
  });
  if (!done) {
    Fail(QStringLiteral("Failed to set data for '") + Name + QStringLiteral("': ") + error);
    throw ERegistryException(FLastError.toStdString());
  }
}

// Reports failure through the result and the last error, where WriteString throws. A value that
// does not exist counts as a failure.
bool TORVRegistry::DeleteValue(const QString& Name) {
  if (!FKeyOpen || !FKeyWritable) return Fail(QStringLiteral("Key not open for writing"));
  const TRootPlace place = PlaceOf(FRootKey);
  const QString full = JoinPath(place.Prefix, FCurrentPath);
  QString error;
  const bool done = Modify(place, error, [&](TRegTree& t, bool& changed) {
    const int k = FindKey(t, full);
    const int index = k < 0 ? -1 : FindValue(t.Keys[k], Name);
    if (index < 0) {
      error = QStringLiteral("Value '") + Name + QStringLiteral("' does not exist");
      return false;
    }
    t.Keys[k].Values.erase(t.Keys[k].Values.begin() + index);
    changed = true;
    return true;
  });
  return done || Fail(error);
}

QStringList TORVRegistry::GetValueNames() const {
  if (!FKeyOpen) return {};
  const TRootPlace place = PlaceOf(FRootKey);
  QString error;
  TRegTree tree;
  // An unreadable file gives an empty list just as a key without values does; only the last error
  // tells them apart.
  if (!Load(place, tree, error)) {
    Fail(error);
    return {};
  }
  QStringList names;
  if (const TRegKey* key = SectionOf(tree, JoinPath(place.Prefix, FCurrentPath))) {
    // In file order; the default value appears as an empty name.
    for (const TRegValue& v : key->Values) names.append(v.Name);
  }
  return names;
}
