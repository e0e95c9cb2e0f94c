#pragma once
// "Select and configurate filter": picks any filter of any category into a working
// configuration. One dialog serves every caller; without a configuration it keeps the last
// choice, which the load-object editor then adds to a description's list.

#include "media/QMT_StreamingMEDIA_BaseClasses_DevEnum.h"
#include "media_types/QMT_StreamingMEDIA_BaseClasses_FilterConfiguration.h"
#include "ui/Form_ORVDialog.h"

class QComboBox;
class QPushButton;

class TForm_DododizeDLG_DSFilterConfigurator final : public TForm_DododizeDLG {
 public:
  explicit TForm_DododizeDLG_DSFilterConfigurator(QWidget* AOwner = nullptr);
  ~TForm_DododizeDLG_DSFilterConfigurator() override;

  // The shared dialog, made by its first user unless the main window made it (main thread).
  static TForm_DododizeDLG_DSFilterConfigurator* Shared();
  // Makes the shared dialog Owner's (it goes with Owner); one made before is freed.
  static void CreateShared(QWidget* Owner);
  static void FreeShared();
  // Shows the dialog with a copy of Config (none: the last choice); true on OK, when Config
  // gets the choice back.
  static bool Execute(TQMT_DShowFilterConfiguration* Config);

  TQMT_DShowFilterConfiguration& FilterConfigurator() { return FFilterConfigurator; }
  void SetCategoryIndex(int32_t Value);
  void SetFilterIndex(int32_t Value);

  QComboBox* ComboBox_Category = nullptr;
  QComboBox* ComboBox_Filter = nullptr;
  QPushButton* Button_Configurate_Filter = nullptr;
  QPushButton* Button_Configurate_Pins = nullptr;

 private:
  void UpdateFilterList();
  // The chosen filter's factory when its page offers a property; else empty.
  QString SettingsFactory() const;

  TQMT_DShowFilterConfiguration FFilterConfigurator;
  TSysDevEnum FDevEnum;
  bool Needs_RebuildFilterList = false;
  bool Needs_UpdateCurrentFilter = false;
  bool FFilling = false;
};
