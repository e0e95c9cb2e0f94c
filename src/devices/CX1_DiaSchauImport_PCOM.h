/*
 * Builds ready-set projector commands for the slide-show import: transport, lamp, flash and
 * shutter. Each of the four methods goes through Place, which creates the command with the
 * caller's store and sets its address and start time; the method then fills in what is special to
 * its kind and returns the command. The class holds no state, so one call never depends on an
 * earlier one.
 */
#pragma once
// The projector commands of the slide-show import, made from the PCOM classes; the wiring
// hands them to the import of the main window's folder, which sits below this one.

#include "devices/PCOM_Commands.h"
#include "devices/PCOM_SpurControl.h"
#include "main_window/CX1_DiaSchauImport.h"

class TCX1SlideShowPCOMCommands final : public ICX1SlideShowCommands {
 public:
  // MAXAddress is the last usable address, so the count from 0 is one more: a last address of 7
  // would give 8.
  int32_t AddressCount() override { return TPCOMLampCommand::StaticClass()->MAXAddress() + 1; }
  const TSpurControlClassInfo* TrackClass() override { return TPCOMSpurControl::StaticClass(); }
  const TCommandClassInfo* ShutterClass() override { return TPCOMShutterCommand::StaticClass(); }
  TCustomCommand* Transport(TCommandListmanager* Store, int32_t Address, int64_t Start, bool Relative,
                            int32_t Value) override {
    auto* c = Place<TPCOMTransportCommand>(Store, Address, Start);
    c->SetIsRelativeTransport(Relative);
    // Value has two meanings: a number of steps for a relative move, a slide number for an
    // absolute one.
    if (Relative)
      c->SetSlideSteps(Value);
    else
      c->SetSlideNr(Value);
    return c;
  }
  TCustomCommand* Lamp(TCommandListmanager* Store, int32_t Address, int64_t Start, int64_t Dauer, int32_t Percent,
                       const QString& Curve) override {
    auto* c = Place<TPCOMLampCommand>(Store, Address, Start);
    c->SetDauer(Dauer);
    c->SetEndHelligkeit(Percent);
    // An empty name leaves the command with the curve it was created with.
    if (!Curve.isEmpty()) c->SetCurveName(Curve);
    return c;
  }
  TCustomCommand* Flash(TCommandListmanager* Store, int32_t Address, int64_t Start, int64_t Dauer, int64_t Period,
                        int32_t Percent, const QString& UpCurve, const QString& DownCurve) override {
    auto* c = Place<TPCOMFlashCommand>(Store, Address, Start);
    c->SetDauer(Dauer);
    c->SetPeriod(Period);
    c->SetEndHelligkeit(Percent);
    if (!UpCurve.isEmpty()) c->SetFlashUpCurveName(UpCurve);
    if (!DownCurve.isEmpty()) c->SetFlashDownCurveName(DownCurve);
    return c;
  }
  TCustomCommand* Shutter(TCommandListmanager* Store, int32_t Address, int64_t Start, int64_t Dauer) override {
    auto* c = Place<TPCOMShutterCommand>(Store, Address, Start);
    c->SetDauer(Dauer);
    return c;
  }

 private:
  template <class T>
  static T* Place(TCommandListmanager* Store, int32_t Address, int64_t Start) {
    T* c = TCustomCommand::CreateCommand<T>(Store);
    c->SetAddress(Address);
    c->SetStartZeit(Start);
    return c;
  }
};
