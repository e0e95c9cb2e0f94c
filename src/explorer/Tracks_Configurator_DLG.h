#pragma once
// The track configurator: a small modeless window in which the operator picks a track type
// and adds or removes tracks of that type in the active timeline. Main thread only.

#include "ui/Form_ORVDialog.h"

#include <QPointer>
#include <QString>

#include <functional>
#include <vector>

class QCheckBox;
class QGroupBox;
class QPushButton;
class TMehrSpurControl;
class TSpurControlClassInfo;

class TForm_ConfigurateTracks : public TFormORVDialog {
  Q_OBJECT
 public:
  struct TTypeBox {
    QString ClassName;
    QGroupBox* Group = nullptr;
    QCheckBox* Box = nullptr;
    const TSpurControlClassInfo* Class = nullptr;  // nullptr: the track kind is not in the program
  };

  TForm_ConfigurateTracks(std::function<TMehrSpurControl*()> ActiveTimeline, QWidget* AOwner = nullptr);

  // At most one type checked: the clicked one, unless it was checked already.
  void Switch_Tracktype(QCheckBox* Clicked);
  void SelectTypeOfTrackClass(const QString& ClassName);
  void Add_Track();
  void Remove_Track();

  QCheckBox* TypeBox(const QString& Caption) const;
  const TSpurControlClassInfo* CurrentSpurControlClass = nullptr;
  std::vector<TTypeBox> Types;  // in the order Locator, Wave, D-AVE, DMX, Control, Object, Global
  QPushButton* Button_Add = nullptr;
  QPushButton* Button_Remove = nullptr;
  QPushButton* Button_OK = nullptr;

 private:
  std::function<TMehrSpurControl*()> FActiveTimeline;
  bool FSwitching = false;
};

class TConfigurateTracksDLG {
 public:
  TConfigurateTracksDLG() = default;
  ~TConfigurateTracksDLG() { delete Form_ConfigurateTracks.data(); }
  TConfigurateTracksDLG(const TConfigurateTracksDLG&) = delete;
  TConfigurateTracksDLG& operator=(const TConfigurateTracksDLG&) = delete;
  // Does nothing while the active timeline is locked; reuses a shown window.
  void Execute();
  bool FormShowing() const { return !Form_ConfigurateTracks.isNull(); }
  TForm_ConfigurateTracks* Form() const { return Form_ConfigurateTracks.data(); }

  // The main window's active timeline; nullptr while no project is open.
  std::function<TMehrSpurControl*()> ActiveTimeline;

 private:
  QPointer<TForm_ConfigurateTracks> Form_ConfigurateTracks;
};

TConfigurateTracksDLG* ConfigurateTracksDLG();
