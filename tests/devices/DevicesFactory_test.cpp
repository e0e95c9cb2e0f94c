// The devices' factory: the transport's sub-manager factory makes the projector and DMX
// managers through it, the command classes see them until they go, and the emergency stop
// reaches the transport.

#include "devices/DMX_Commands.h"
#include "devices/DMX_Device.h"
#include "devices/Devices_Install.h"
#include "devices/PCOM_Commands.h"
#include "devices/PCom_Manager.h"
#include "playback/GlobalMedia_Manager_TimelineAdapter.h"
#include "core/Datei_SectionItem.h"
#include "common/TestEnv.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Runs the transport's manager factory from before the devices' hooks are installed until after
// they are removed. A first pair of managers takes changed settings and writes them to a project
// file, and a second pair made by the same factory loads them back. The manager made last is the
// one the commands see, so both pairs are alive together and the second is freed first.
TEST(DevicesFactory, TheTransportFactoryMakesBothManagers) {
  TGMMSubManagerFactory transport;
  EXPECT_EQ(transport.CreatePComManager(nullptr), nullptr) << "nothing before the devices install";
  InstallDevicesHooks();
  int stops = 0;
  std::unique_ptr<IGMM_PComManager> pcom(transport.CreatePComManager([&] { ++stops; }));
  std::unique_ptr<IGMM_DMXManager> dmx(transport.CreateDMXManager());
  ASSERT_NE(pcom, nullptr);
  ASSERT_NE(dmx, nullptr);
  auto* p = dynamic_cast<TPComManager*>(pcom.get());
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(PCOMCommandsManager(), p);
  EXPECT_EQ(DMXCommandsManager(), dmx.get());
  // The call goes through the callback given to CreatePComManager, so the counter rises from 0 to
  // 1.
  p->OnEmergencyStop(p);
  EXPECT_EQ(stops, 1);

  // Changed settings travel through the project file's sections.
  p->SetNumBuffers(7);
  p->GetPCOMDevive(0)->SetTraySize(50);
  dynamic_cast<TDMXManager*>(dmx.get())->SetvDMXAddressForDevNr(0, 7);
  const QString path = lvtest::NewTempDir(QStringLiteral("devices-factory")) + QStringLiteral("/p.ini");
  {
    TSectionItemDatei f;
    f.SetDateiName(path);
    f.SetMode(pdmWriting);
    pcom->SaveValues(f);
    dmx->SaveValues(f);
    // Writing ends here, before another section file opens the same path for reading.
    f.SetMode(pdmIdle);
  }
  std::unique_ptr<IGMM_PComManager> pcom2(transport.CreatePComManager(nullptr));
  std::unique_ptr<IGMM_DMXManager> dmx2(transport.CreateDMXManager());
  TSectionItemDatei f;
  f.SetDateiName(path);
  f.SetMode(pdmReading);
  pcom2->LoadValues(f);
  dmx2->LoadValues(f);
  EXPECT_EQ(dynamic_cast<TPComManager*>(pcom2.get())->NumBuffers(), 7);
  EXPECT_EQ(dynamic_cast<TPComManager*>(pcom2.get())->GetPCOMDevive(0)->TraySize(), 50);
  EXPECT_EQ(dynamic_cast<TDMXManager*>(dmx2.get())->GetvDMXAddressForDevNr(0), 7);

  // The first pair is still alive at this point, so the null results below also show that the
  // commands do not fall back to an older manager.
  pcom2.reset();
  dmx2.reset();
  EXPECT_EQ(PCOMCommandsManager(), nullptr) << "a freed manager is no longer the commands'";
  EXPECT_EQ(DMXCommandsManager(), nullptr);
  RemoveDevicesHooks();
  EXPECT_EQ(transport.CreateDMXManager(), nullptr);
}

}  // namespace
