#include "sim/Scenarios.h"

#include <functional>
#include <utility>

#include "comm/BusCommands.h"
#include "platform/Bluetooth.h"
#include "platform/BuiltInDefaults.h"
#include "sim/SimBluetooth.h"
#include "sim/SimBootLoader.h"
#include "sim/SimGatelData.h"
#include "sim/SimGatelUsb.h"
#include "sim/SimGatel2015.h"
#include "sim/SimUnit.h"

namespace sim {

namespace {

struct Scenario {
  const char* name;
  std::function<void(SimFtdiDriver&, SimBluetooth&)> build;
};

void BuildDefault(SimFtdiDriver& driver, SimBluetooth& radio) {
  auto configurator = std::make_shared<SimConfigurator>();
  // One unit of every kind the program handles.
  // First-generation units: a plain one and an enciphered one on the bus,
  // with the program's default password and code table.
  auto gatel = MakeUnit(dtGatel, 3);
  LoadGen1Sample(*gatel, "Brana sever", platform::DefaultPassword());
  gatel->SetCodeTable(platform::DefaultCodeTableBytes());
  configurator->AddUnit(gatel);
  auto gatelCoded = MakeUnit(dtGatel, 4);
  LoadGen1Sample(*gatelCoded, "Brana jih", platform::DefaultPassword());
  gatelCoded->SetCodeTable(platform::DefaultCodeTableBytes());
  gatelCoded->SetEncipheredSession(true);
  configurator->AddUnit(gatelCoded);
  auto gatel2015 = MakeUnit(dtGatel2015, 12);
  gatel2015->SetName("Vstup A");
  configurator->AddUnit(gatel2015);
  auto rozhrani = MakeUnit(dtRozhraniCtecky, 40);
  rozhrani->SetName("Rozhrani 1");
  configurator->AddUnit(rozhrani);
  auto quibo = MakeUnit(dtCteckaQuibo, 41);
  const std::uint8_t quiboSettings[] = {41, 1, 50, 0, 0, 30, 17, 4, 0};
  quibo->Memory().Write(MemorySpace::Eeprom, 0, quiboSettings);
  configurator->AddUnit(quibo);
  // Enciphered session.
  auto pn512 = MakeUnit(dtCteckaPN512, 42);
  pn512->SetEncipheredSession(true);
  configurator->AddUnit(pn512);
  auto bluetooth = MakeUnit(dtCteckaBluetooth, 43);
  bluetooth->SetPassword("jine-heslo");  // not the default one
  configurator->AddUnit(bluetooth);
  configurator->AddUnit(MakeUnit(dtCteckaRFID, 44));
  auto halvo = MakeUnit(dtHalvo, 61);
  halvo->SetFault(SimBusUnit::Fault::SilentAfterSearch);
  configurator->AddUnit(halvo);
  driver.AddDevice("Vorlen configurator v2", 0x2011, std::move(configurator));

  // A first-generation unit on USB.
  auto gatelUsb = MakeUnit(dtGatel, 5);
  LoadGen1Sample(*gatelUsb, "Brana USB", "");
  driver.AddDevice(kGatelUsbDescription, 0x2013, std::make_shared<SimGatelUsb>(std::move(gatelUsb)));

  // Gatel 2015 units reached directly: one on USB, one over Bluetooth.
  auto usbUnit = MakeGatel2015(20);
  usbUnit->SetDescription("Vstup USB");
  // It carries its boot loader, so that "Firmware" can be tried on it.
  driver.AddDevice(kGatel2015UsbDescription, 0x2012,
                   std::make_shared<SimBootableUnit>(
                       std::make_shared<SimGatel2015Usb>(std::move(usbUnit)),
                       SimBootLoader::Gatel2015()));
  auto btUnit = MakeGatel2015(21);
  btUnit->SetDescription("Vstup Bluetooth");
  radio.AddDevice(0x0012F3A1B2C3, "Gatel 2015", kGatel2015BluetoothClass,
                  std::make_shared<SimGatel2015Bluetooth>(std::move(btUnit)));

  // Devices of other classes that a Bluetooth search also finds; neither offers
  // a serial port.
  for (SimBluetoothDevice* device :
       {&radio.AddDevice(0x5C0A3E112233, "Telefon", kSimPhoneClass),
        &radio.AddDevice(0x3C9D4A445566, "Notebook", kSimComputerClass)}) {
    device->SetSdpChannel(0);
    device->SetListeningChannel(0);
  }
}

const std::vector<Scenario>& Scenarios() {
  static const std::vector<Scenario> scenarios{
      {"default", BuildDefault},
      {"empty", [](SimFtdiDriver&, SimBluetooth&) {}},
  };
  return scenarios;
}

struct InstalledScenario {
  std::unique_ptr<SimFtdiDriver> driver;
  std::unique_ptr<SimBluetooth> radio;
};

InstalledScenario& Installed() {
  static InstalledScenario installed;
  return installed;
}

}  // namespace

bool InstallScenario(const std::string& name, std::string* error) {
  for (const Scenario& scenario : Scenarios()) {
    if (name != scenario.name) continue;
    auto driver = std::make_unique<SimFtdiDriver>();
    auto radio = std::make_unique<SimBluetooth>();
    // The program runs on the real clock here: let a search take its time.
    radio->SetInquiryUnitMs(platform::kInquiryUnitMs);
    scenario.build(*driver, *radio);
    platform::SetFtdiDriver(driver.get());
    platform::SetBluetooth(radio.get());
    Installed().driver = std::move(driver);
    Installed().radio = std::move(radio);
    return true;
  }
  if (error) {
    *error = "Unknown simulator scenario \"" + name + "\"; known:";
    for (const std::string& known : ScenarioNames()) *error += " " + known;
  }
  return false;
}

std::vector<std::string> ScenarioNames() {
  std::vector<std::string> names;
  for (const Scenario& scenario : Scenarios()) names.emplace_back(scenario.name);
  return names;
}

ConfiguratorRig::ConfiguratorRig()
    : configurator(std::make_shared<SimConfigurator>()),
      device(ftdi->AddDevice(kDescription, kLocation, configurator)) {}

}  // namespace sim
