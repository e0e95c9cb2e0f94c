#pragma once
// The commands one edit of a command changes: the edited one alone in single mode, else every
// selected command of its class (the edited one among them even when it is not selected).

#include "project/CommandList_Manager_Hooks.h"
#include "project/CommandList_Manager_Store.h"

#include <algorithm>
#include <vector>

template <class TCmd>
std::vector<TCmd*> SelectedEditTargets(TCmd* Command) {
  TCommandListmanager* store = Command->ParentCommandListManager();
  if (store == nullptr || MainWindowHook().Action_Modes_SingleMode_Active()) return {Command};
  std::vector<TCmd*> out;
  for (int32_t i = 0; i < store->SelectedCommandsCount(); ++i)
    if (auto* c = dynamic_cast<TCmd*>(store->GetSelectedCommands(i))) out.push_back(c);
  if (std::find(out.begin(), out.end(), Command) == out.end()) out.push_back(Command);
  return out;
}
