#pragma once
// What the program takes of device control: the PJLink tool window, made once at start-up
// with the other tool windows, and the routing the ".PJLINK_" remote commands call.

#include "ui/Form_ORV.h"

#include <QString>

class QWidget;
class TFormORVPJLinkClient;

// Makes the window (logging "Created PJLink Client") owned by Main; its idle step belongs in
// the tool windows' idle chain.
TFormORVToolsWindow* CreateDevicesToolWindows(QWidget* Main);
// The program's PJLink window, nullptr before it is made or after it is gone.
TFormORVPJLinkClient* PJLinkClientWindow();
// Routes a ".PJLINK_" remote text to the window's clients; nothing without the window.
void PJLinkClient_SendData(const QString& Text);

// The device command classes into the command registry's slots and the D-AVE and DMX track
// classes into the timeline's (nothing to take back: both keep the program's classes for the
// whole run); the device-command editors are made here and freed by the remove.
void InstallDevicesHooks();
void RemoveDevicesHooks();
