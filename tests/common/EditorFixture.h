#pragma once
// A command store whose owner records the undo names an editor notes before each change, and
// whose tear-down closes the editor a test left open.

#include "common/StoreFixture.h"
#include "timeline/CustomCommand_Editor.h"

#include <QLineEdit>
#include <QStringList>

namespace lvtest {

class EditorFixture : public StoreFixture {
 protected:
  struct TEditUndo : ICommandListManagerOwner {
    QStringList Before;
    void Undo_Merken(const QString& D, bool IsBefore, bool, bool) override {
      if (IsBefore) Before << D;
    }
  };
  void TearDown() override {
    CustomCommandEditor_CloseActive();
    StoreFixture::TearDown();
  }
  ICommandListManagerOwner* Owner() override { return &Undo; }
  // What the operator does in a field: type, then leave it.
  static void Type(QLineEdit* Edit, const QString& Text) {
    Edit->setText(Text);
    emit Edit->editingFinished();
  }
  TEditUndo Undo;
};

}  // namespace lvtest
