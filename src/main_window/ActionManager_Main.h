#pragma once
// ActionManager_Main: every user command of the main window as a Qt action in its menu category,
// in the order the key search walks them. An action made without a handler runs the empty
// handler; a key held by several actions belongs to the first one with a real handler. The keys
// sit on a hidden twin of each action, so a key runs the handler also while menus and buttons
// show the action disabled. Main thread only.

#include <QHash>
#include <QKeySequence>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QAction;
class QWidget;

class TActionManager_Main {
 public:
  // The actions are children of Owner and take their keys in Owner's window.
  explicit TActionManager_Main(QWidget* Owner);

  // Name is the action's object name; Keys[0] is the primary shortcut.
  QAction* Add(const QString& Category, const QString& Name, const QString& Caption,
               const QList<QKeySequence>& Keys = {}, std::function<void()> Handler = {});
  // Gives Action a handler (it was added without one).
  void SetHandler(QAction* Action, std::function<void()> Handler);

  // More keys for Action (after those it has).
  void AddKeys(QAction* Action, const QList<QKeySequence>& Keys);

  QAction* Find(const QString& Name) const;
  // The keys that run Action (after the start-up step: only those it kept).
  QList<QKeySequence> Keys(const QAction* Action) const;
  QString Category(const QAction* Action) const;
  const QList<QAction*>& Actions() const { return FActions; }
  // The action runs Action_AAA_Execute_Nil.
  bool IsNil(const QAction* Action) const;

  // The last start-up step: handlers and captions for the actions without, and each key left
  // only with the first action that really does something (else the first one, which then
  // swallows the key).
  void Initialize_AfterStartup();

  // Runs the first action with a real handler whose keys hold Key, as its key would (for keys
  // pressed in the program's other windows); false when none does.
  bool ExecuteShortCut(const QKeySequence& Key);
  // True while a handler runs that its key started (not a menu, a button or code).
  static bool ExecutingByShortCut();

  // The program's no-operation handler.
  static void Action_AAA_Execute_Nil() {}

 private:
  struct TEntry {
    QAction* Action;
    QAction* Key;
    QString Category;
    std::function<void()> Handler;
  };
  static void Run(const TEntry& E);
  const TEntry* EntryOf(const QAction* Action) const;

  QWidget* FOwner;
  QList<QAction*> FActions;
  QHash<QString, QAction*> FByName;
  std::vector<std::unique_ptr<TEntry>> FEntries;
};

// The key left of "1" under each keyboard layout, with Modifiers held; Shift adds its shifted
// symbols.
QList<QKeySequence> LayoutKeySequences(bool Shift, Qt::KeyboardModifiers Modifiers = Qt::NoModifier);
