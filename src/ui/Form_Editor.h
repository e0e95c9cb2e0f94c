#pragma once
// The base of the tabbed document editors: one TDateiSheet tab per open document in
// PageControl_Dateien, with opening, selecting, renaming and closing by document name and the
// window title of the active document.

#include "ui/Form_ORV.h"

#include <QMetaObject>

#include <functional>

class QTabWidget;

// A tab holding one document.
class TDateiSheet : public QWidget {
  Q_OBJECT
 public:
  explicit TDateiSheet(const QString& FileName, QWidget* Parent = nullptr);
  const QString& FileName() const { return FFileName; }
  void SetFileName(const QString& Value) { FFileName = Value; }
  // Asked before the tab closes; unset: it may close.
  std::function<bool(TDateiSheet* Sender)> OnCloseQuery;
  bool CanClose() { return !OnCloseQuery || OnCloseQuery(this); }

 private:
  QString FFileName;
};

class TForm_Editor : public TFormORV {
  Q_OBJECT
 public:
  explicit TForm_Editor(QWidget* AOwner = nullptr);
  ~TForm_Editor() override;

  void FormCreate(QObject* Sender) override;
  void FormClose(QObject* Sender, TCloseAction& Action) override;
  // Asks every document tab whether it may close.
  void FormCloseQuery(QObject* Sender, bool& CanClose) override;
  void FormWillBeClosed() override;
  virtual void FormDeactivate(QObject* /*Sender*/) {}
  virtual void FormMouseUp(QObject* /*Sender*/) {}

  // The new tab, or nullptr when a tab of that name exists (it is activated instead) or the
  // tab could not be made.
  virtual TDateiSheet* Sheet_Open(const QString& DName);
  virtual bool IsSheet_Open(const QString& DName) const;
  virtual void Sheet_Close(const QString& DName);
  // Asks the active tab, frees it and activates the last visible tab; true when closed.
  virtual bool Close_ActiveSheet();
  // Closes the active tab until none is left or one refuses; true when all closed.
  virtual bool Close_AllSheets();
  virtual bool SelectDatei(const QString& DName);
  // False when NewName is open already or DName is not.
  virtual bool Rename_Sheet(const QString& DName, const QString& NewName);
  // The last control of that class on the active tab.
  QWidget* GetActiveControl(const QMetaObject& ControlClass) const;
  template <class T>
  T* GetActiveControl() const {
    return static_cast<T*>(GetActiveControl(T::staticMetaObject));
  }
  TDateiSheet* ActiveSheet() const;
  TDateiSheet* FindSheet(const QString& DName) const;
  int SheetCount() const;

  // Tab caption: the file name without folder and from its first '.' on, a blank and the
  // suffix of FModifyTitelEvent; the tab bar's hint and the window's title "Active: [" file
  // "] " suffix. Without a document the title is the one the window had before its first.
  virtual void DisplayTitel();
  // Run by the tab change.
  virtual void Verbinde() {}
  // Asked before the operator changes the tab (click, wheel or keys on the tabs), while the
  // tab being left is still the active one; AllowChange false keeps it.
  virtual void PageControl_DateienChanging(QObject* /*Sender*/, bool& /*AllowChange*/) {}
  void PageControl_DateienChange();

  std::function<void(QObject* Sender, QString& Suffix)> FModifyTitelEvent;
  QTabWidget* PageControl_Dateien = nullptr;

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  bool CloseSheet(TDateiSheet* Sheet);

  // The window's title before its first document, shown again once no document is left.
  QString FTitleWithoutDocument;
};
