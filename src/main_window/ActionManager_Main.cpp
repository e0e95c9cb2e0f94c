/*
 * Builds each command as two Qt actions that share one heap-held entry: the one handed to the
 * caller, for menus and buttons, and a key twin that holds the shortcuts. Both triggers end in
 * Run, which looks up the entry's handler at that moment, so SetHandler takes effect without a new
 * connection. Lookups by action walk the entries in the order they were added.
 * Initialize_AfterStartup belongs after the adding, since it settles who owns a key from the
 * entries present at that time.
 */
#include "main_window/ActionManager_Main.h"

#include <QAction>
#include <QWidget>

#include <map>

TActionManager_Main::TActionManager_Main(QWidget* Owner) : FOwner(Owner) {}

namespace {
bool g_ExecutingByShortCut = false;
}

bool TActionManager_Main::ExecutingByShortCut() { return g_ExecutingByShortCut; }

void TActionManager_Main::Run(const TEntry& E) {
  if (E.Handler)
    E.Handler();
  else
    Action_AAA_Execute_Nil();
}

QAction* TActionManager_Main::Add(const QString& Category, const QString& Name, const QString& Caption,
                                  const QList<QKeySequence>& Keys, std::function<void()> Handler) {
  auto entry = std::make_unique<TEntry>();
  entry->Action = new QAction(Caption, FOwner);
  entry->Action->setObjectName(Name);
  entry->Key = new QAction(FOwner);
  entry->Key->setObjectName(Name + QStringLiteral("_Key"));
  entry->Key->setShortcuts(Keys);
  entry->Category = Category;
  entry->Handler = std::move(Handler);
  // Both connections keep this raw pointer. It stays good while FEntries grows, because the vector
  // moves the unique_ptr and not the entry itself.
  const TEntry* e = entry.get();
  QObject::connect(entry->Action, &QAction::triggered, FOwner, [e] { Run(*e); });
  QObject::connect(entry->Key, &QAction::triggered, FOwner, [e] {
    // Putting back the old value instead of false keeps the flag right for an outer key handler
    // that triggers another key.
    struct TByKey {
      bool Old = g_ExecutingByShortCut;
      TByKey() { g_ExecutingByShortCut = true; }
      ~TByKey() { g_ExecutingByShortCut = Old; }
    } byKey;
    Run(*e);
  });
  FOwner->addAction(entry->Key);
  FActions << entry->Action;
  FByName.insert(Name, entry->Action);
  FEntries.push_back(std::move(entry));
  return e->Action;
}

// Entries without a handler are passed over, so a key they hold can still reach a later entry.
// Triggering the key twin instead of calling Run makes ExecutingByShortCut true for the handler.
bool TActionManager_Main::ExecuteShortCut(const QKeySequence& Key) {
  if (Key.isEmpty()) return false;
  for (const auto& e : FEntries)
    if (e->Handler && e->Key->shortcuts().contains(Key)) {
      e->Key->trigger();
      return true;
    }
  return false;
}

void TActionManager_Main::SetHandler(QAction* Action, std::function<void()> Handler) {
  for (auto& e : FEntries)
    if (e->Action == Action) e->Handler = std::move(Handler);
}

void TActionManager_Main::AddKeys(QAction* Action, const QList<QKeySequence>& Keys) {
  for (auto& e : FEntries)
    if (e->Action == Action) e->Key->setShortcuts(e->Key->shortcuts() + Keys);
}

const TActionManager_Main::TEntry* TActionManager_Main::EntryOf(const QAction* Action) const {
  for (const auto& e : FEntries)
    if (e->Action == Action) return e.get();
  return nullptr;
}

// A name added twice gives the later action from the hash, but the first one from the walk.
QAction* TActionManager_Main::Find(const QString& Name) const {
  // Editing asks for mode actions by name per command; the walk is for a renamed action.
  if (QAction* a = FByName.value(Name); a && a->objectName() == Name) return a;
  for (QAction* a : FActions)
    if (a->objectName() == Name) return a;
  return nullptr;
}

QList<QKeySequence> TActionManager_Main::Keys(const QAction* Action) const {
  const TEntry* e = EntryOf(Action);
  return e ? e->Key->shortcuts() : QList<QKeySequence>();
}

QString TActionManager_Main::Category(const QAction* Action) const {
  const TEntry* e = EntryOf(Action);
  return e ? e->Category : QString();
}

bool TActionManager_Main::IsNil(const QAction* Action) const {
  const TEntry* e = EntryOf(Action);
  return e && !e->Handler;
}

void TActionManager_Main::Initialize_AfterStartup() {
  // Which action keeps each key: the first real one, else the first one at all.
  std::map<QString, const TEntry*> owner;
  // Say F5 sits on A without a handler, then on B and C with one: A is entered first, B takes it
  // over, and C meets a real owner and loses the key.
  for (const auto& e : FEntries)
    for (const QKeySequence& key : e->Key->shortcuts()) {
      auto [it, fresh] = owner.emplace(key.toString(QKeySequence::PortableText), e.get());
      if (!fresh && !it->second->Handler && e->Handler) it->second = e.get();
    }
  for (const auto& e : FEntries) {
    if (e->Action->text().isEmpty()) e->Action->setText(QStringLiteral("unnamed Action"));
    QList<QKeySequence> kept;
    for (const QKeySequence& key : e->Key->shortcuts())
      if (owner[key.toString(QKeySequence::PortableText)] == e.get()) kept << key;
    if (kept != e->Key->shortcuts()) e->Key->setShortcuts(kept);
  }
}
