#include "sim/Scenarios.h"

#include <algorithm>
#include <array>
#include <functional>
#include <utility>

#include "comm/BusCommands.h"
#include "platform/Bluetooth.h"
#include "platform/BuiltInDefaults.h"
#include "sim/SimBluetooth.h"
#include "sim/SimBootLoader.h"
#include "sim/SimCardReaders.h"
#include "sim/SimGatelData.h"
#include "sim/SimGatelUsb.h"
#include "sim/SimGatel2015.h"
#include "sim/SimUnit.h"

namespace sim {

namespace {

// A card record of a Gatel 2015 unit: role, days, valid from and to (minutes),
// card type, seven ID bytes, two option bytes, the owner's name filled up with 0xFF.
SimGatel2015::Record Card2015(std::uint8_t role, std::uint8_t days, std::uint16_t from,
                              std::uint16_t to, std::uint8_t type,
                              std::array<std::uint8_t, 7> id, const std::string& name) {
  SimGatel2015::Record r;
  r.fill(kErasedByte);
  r[0] = role;
  r[1] = days;
  r[2] = static_cast<std::uint8_t>(from);
  r[3] = static_cast<std::uint8_t>(from >> 8);
  r[4] = static_cast<std::uint8_t>(to);
  r[5] = static_cast<std::uint8_t>(to >> 8);
  r[6] = type;
  std::copy(id.begin(), id.end(), r.begin() + 7);
  r[14] = 0;
  r[15] = 0;
  std::copy_n(name.begin(), std::min<std::size_t>(name.size(), 16), r.begin() + 16);
  return r;
}

// An event record: type, reader, the time in packed BCD (year, month, day,
// hour, minute, second), card type, seven ID bytes, the name filled up with 0.
SimGatel2015::Record Event2015(std::uint8_t type, std::uint8_t reader,
                               std::array<std::uint8_t, 6> bcdTime, std::uint8_t cardType,
                               std::array<std::uint8_t, 7> id, const std::string& name) {
  SimGatel2015::Record r{};
  r[0] = type;
  r[1] = reader;
  std::copy(bcdTime.begin(), bcdTime.end(), r.begin() + 2);
  r[8] = cardType;
  std::copy(id.begin(), id.end(), r.begin() + 9);
  std::copy_n(name.begin(), std::min<std::size_t>(name.size(), 16), r.begin() + 16);
  return r;
}

// A 2015 unit with a block, a few cards and records.
void FillGatel2015(SimGatel2015& unit, const std::string& description, const std::string& password,
                   std::uint8_t memSize) {
  SimConfig2015 config;
  config.devId = unit.Address();
  config.description = description;
  config.password = password;
  config.lockTenths = 35;
  config.flags = 0x0178;  // open the door, remote access, save IDs and accesses, Bluetooth on
  config.innerReader = 1;
  config.outerReader = 3;
  config.btPin = "1234";
  config.btDisconnectSeconds = 600;
  config.compareCount = 4;
  config.openFrom = 7 * 60;
  config.openTo = 17 * 60 + 30;
  config.openDays = 0x1F;
  config.innerOrder = {1, 2, 3, 4, 0, 0, 0, 0};
  config.mask = 0x0F;
  config.memSize = memSize;
  config.groups = {480, 600, 0, 0};
  config.groupFrom = {420, 360, 0, 0};
  config.groupTo = {1080, 1320, 0, 0};
  unit.SetConfiguration(config);
  unit.SetCards({
      Card2015(1, 0x7F, 0, 1440, 1, {0x04, 0xA2, 0x19, 0x3C, 0x00, 0x00, 0x00}, "Správce"),
      Card2015(0, 0x1F, 420, 1080, 1, {0x04, 0x7B, 0x55, 0x21, 0x00, 0x00, 0x00}, "Jana Nováková"),
      Card2015(0, 0x7F, 0, 1440, 2, {0x1A, 0x00, 0x3F, 0x77, 0x12, 0x00, 0x00}, "Petr Dvořák"),
  });
  unit.SetRecordMemory(memSize);
  unit.SetRecord(0, Event2015(1, 1, {0x24, 0x05, 0x17, 0x08, 0x02, 0x11}, 1,
                              {0x04, 0x7B, 0x55, 0x21, 0x00, 0x00, 0x00}, "Jana Nováková"));
  unit.SetRecord(1, Event2015(2, 1, {0x24, 0x05, 0x17, 0x08, 0x15, 0x40}, 1,
                              {0x04, 0x99, 0x10, 0x01, 0x00, 0x00, 0x00}, ""));
  unit.SetRecord(2, Event2015(1, 2, {0x24, 0x03, 0x10, 0x07, 0x45, 0x03}, 2,
                              {0x1A, 0x00, 0x3F, 0x77, 0x12, 0x00, 0x00}, "Petr Dvořák"));
  unit.SetRecord(3, Event2015(1, 1, {0x24, 0x03, 0x09, 0x16, 0x30, 0x00}, 1,
                              {0x04, 0xA2, 0x19, 0x3C, 0x00, 0x00, 0x00}, "Správce"));
  // A large record memory holds records beyond the first 64 KB too.
  if (unit.RecordCapacity() > 2048) {
    unit.SetRecord(unit.RecordCapacity() - 1,
                   Event2015(1, 1, {0x24, 0x06, 0x01, 0x06, 0x00, 0x05}, 1,
                             {0x04, 0x7B, 0x55, 0x21, 0x00, 0x00, 0x00}, "Jana Nováková"));
  }
}

struct Scenario {
  const char* name;
  std::function<void(SimFtdiDriver&, SimBluetooth&)> build;
};

// A text as a unit keeps it: its bytes in a field of `width`, zero-padded.
void AppendText(std::vector<std::uint8_t>& image, const std::string& text, std::size_t width) {
  std::vector<std::uint8_t> field(text.begin(), text.end());
  field.resize(width, 0);
  image.insert(image.end(), field.begin(), field.end());
}

// A reader interface as a site sets one up: a Wiegand reader on the door,
// the site's default password and code table.
void SetUpReaderInterface(SimUnit& unit) {
  std::vector<std::uint8_t> eeprom = {
      40,                                            // bus address
      1,  1,  0,  0,  30, 17, 21, 22, 2,             // target .. default LED
      3,  0,  5,  30, 0,  0,  0,  0,  136,           // data lines .. message type
      96, 0,                                         // 9600 bit/s in hundreds
      4,  30, 30,                                    // keypad digits, keypad time, LED time
      0,  0,  0,  0,  0,  0,  0,  0,                 // reserved
  };
  for (std::uint8_t position = 1; position <= 32; ++position) eeprom.push_back(position);
  const std::string password = platform::DefaultPassword();
  const std::string description = "Vchod A";
  for (const std::string& text : {password, description}) {
    AppendText(eeprom, text, 16);
  }
  unit.Memory().Write(MemorySpace::Eeprom, 0, eeprom);
  const auto table = platform::DefaultCodeTableBytes();
  unit.Memory().Write(MemorySpace::Flash, 0, std::vector<std::uint8_t>(table.begin(), table.end()));
}

// A Halvo as a site sets one up: relay A opens for a code or a call, relay B
// drives a siren; the site's default password and code table, enciphered
// sessions.
void SetUpHalvo(SimUnit& unit) {
  std::vector<std::uint8_t> eeprom = {
      61,                                        // bus address
      1,    30,   0,  50, 0,    50,   0,         // report to, relay times 3.0 s and 5.0 s, debounce
      0,    0,    1,  1,  0,    0x01, 0,    0,   // plain bus, relay A for a code or a call
      20,   0,    5,  10, 0xCE, 0x00,            // change period 2.0 s, repeats, options
      0x30, 0x20, 10, 61, 30,   1,    2,    70,  // alarm relays B, max alarms .. siren 70
      0,    0,    0,  0,  0,    0,    0,    0,   // messages on inputs, byte action, targets
      0x01, 0,    10, 0,  10,   0,    0x01, 0x03,  // open command, timers 10 s, parameters
      3,    10,   0,  0,  0,    0,    60,          // actions A, B, off, emergency; forget 60 min
      0,    0,    0,                               // reserved
      201,  0,    0,  0,                           // extra IDs
      0x01, 0,    0,  0,                           // their relays
      0xE9, 0x03, 0,  0,  0,    0,    0,    0,     // virtual number 1001
      12,   40,   0,  0,  0,    0,    0,    0,     // IDs allowed to call
      1,    2,    3,  4,  5,    6,                 // code 123456
      0,    0,                                     // reserved
  };
  eeprom.resize(120, 0);  // no messages
  for (const std::string& text :
       {platform::DefaultPassword(), std::string("Halvo sklad"), std::string("Poplach sklad")}) {
    AppendText(eeprom, text, 16);
  }
  unit.Memory().Write(MemorySpace::Eeprom, 0, eeprom);
  const auto table = platform::DefaultCodeTableBytes();
  unit.Memory().Write(MemorySpace::Flash, 0, std::vector<std::uint8_t>(table.begin(), table.end()));
  unit.SetEncipheredSession(true);
}

// An RFID reader as a site sets one up: the reader's usual settings, a
// card opens the Gatel 2015 unit at 12 too, the site's default password and
// code table.
void SetUpRfidReader(SimUnit& unit) {
  std::vector<std::uint8_t> eeprom = {
      44,                                      // bus address
      1,  153, 30, 0,  68, 0,  16, 0, 0, 0,    // target .. data length
      0,  17,  21, 22, 20, 10, 0,  3, 1, 255,  // substitution .. blue LED
      0,  0,   0,                              // emergency device, reserved
      1,  2,   3,  4,  5,  6,  7,  8,          // arrangement
  };
  eeprom.resize(64, 0);  // no opening or closing message
  for (const std::uint8_t pair : {12, 8}) eeprom.push_back(pair);  // target 1: cmdOpen
  eeprom.resize(80, 0);
  for (const std::string& text : {platform::DefaultPassword(), std::string("Vchod B")}) {
    AppendText(eeprom, text, 16);
  }
  for (const std::uint8_t led : {1, 2, 3}) eeprom.push_back(led);  // the LEDs as they are
  unit.Memory().Write(MemorySpace::Eeprom, 0, eeprom);
  const auto table = platform::DefaultCodeTableBytes();
  unit.Memory().Write(MemorySpace::Flash, 0, std::vector<std::uint8_t>(table.begin(), table.end()));
}
}  // namespace

// A PN512 reader's 480-byte FLASH image, written out field by field from its
// layout: the site's code table, its bus address, its settings, the site's
// password and a description.
std::vector<std::uint8_t> Pn512Image(std::uint8_t address, const std::string& password,
                                     const CodeTableArray& table, const std::string& description) {
  std::vector<std::uint8_t> image(table.begin(), table.end());
  const std::uint8_t settings[] = {
      address,                         // 256 bus address
      7, 2, 153,                       // 257 report to 7, kind "Data", message "Data pro potvrzení"
      50, 0,                           // 260 relay 5.0 s
      0, 255, 0, 0, 0, 0, 0,           // 262 lock access .. encrypted open target
      4,                               // 269 green LED
      17, 21, 22,                      // 270 sounds
      1, 2, 3, 4, 5, 6, 7, 8,          // 273 arrangement
      1, 0, 0, 0,                      // 281 options (send ID), reserved
  };
  image.insert(image.end(), std::begin(settings), std::end(settings));
  image.resize(285 + 32, 0);           // 285, 301: no open or close message
  const std::uint8_t card[] = {
      0,                               // 317 read address
      0, 0, 1,                         // 318 application 1, high byte first
      1, 170, 4, 0, 16,                // 321 file, AES scheme, AES key, key 0, data length
  };
  image.insert(image.end(), std::begin(card), std::end(card));
  image.resize(326 + 24, 0);           // 326 card key: none
  const std::string fixedPart = "Prumyslova";
  image.insert(image.end(), fixedPart.begin(), fixedPart.end());
  image.resize(350 + 24, 0);
  image.insert(image.end(), 15, 0xFF); // 374 every permission
  const std::uint8_t tail[] = {0, 12, 0};  // 389 reserved, 390 comparison number 12
  image.insert(image.end(), std::begin(tail), std::end(tail));
  for (const auto& [text, width] : {std::pair{password, 16}, std::pair{description, 32}}) {
    AppendText(image, text, static_cast<std::size_t>(width));
  }
  const std::uint8_t targets[] = {
      12, 2, 0, 2, 0, 2, 0, 2, 0, 2, 0, 2, 0, 2, 0, 2,  // 440 target 1: Gatel 12, brControl (1)
      3, 1,                                             // 456 open byte ID and value
      1, 2, 3,                                          // 458 LED order unchanged
      0,                                                // 461 no automatic opening
  };
  image.insert(image.end(), std::begin(targets), std::end(targets));
  image.resize(480, 0xFF);             // 462 no setting, erased
  return image;
}

namespace {

// A Bluetooth reader as a site sets one up: the site's default password and
// code table, three phones in its list, the last one seen ready to add.
void SetUpBluetoothReader(SimUnit& unit) {
  std::vector<std::uint8_t> eeprom = {
      43,                           // bus address
      7,  0, 0x0C, 0,    0, 50, 2,  // target, ciphering, options, options 2, auto open, relay, LED
      0,  0, 0,    0x80, 0,         // authentication, features (2), services, power
      0,  0, 153,  0,    1, 0,      // replacement, lock access, message type, targets
      3,  1, 0,    5,    0,         // open command and parameter, length change, BT time
  };
  eeprom.resize(56, 0);  // no messages
  const std::string password = platform::DefaultPassword();
  for (const auto& [text, width] :
       {std::pair{password, 16}, {std::string("Vrátnice BT"), 24}, {std::string("123456"), 8}}) {
    AppendText(eeprom, text, static_cast<std::size_t>(width));
  }
  for (std::uint8_t target : {7, 12, 0, 0, 0, 0, 0, 0, 7, 0, 0, 0, 0, 0, 0, 0}) {
    eeprom.push_back(target);
  }
  eeprom.resize(136, 0);
  unit.Memory().Write(MemorySpace::Eeprom, 0, eeprom);
  const auto table = platform::DefaultCodeTableBytes();
  std::vector<std::uint8_t> flash(table.begin(), table.end());
  const std::uint8_t devices[3][16] = {
      {1, 0x01, 0x01, 0x01, 0, 0, 0, 0, 33, 0xA1, 0xB2, 0xC3, 0xD4, 0xE5, 0xF6, 0xFF},
      {2, 0x03, 0x00, 0x05, 0, 0, 0, 0, 33, 0x00, 0x1A, 0x7D, 0xDA, 0x71, 0x13, 0xFF},
      {1, 0x00, 0x02, 0x21, 0, 0, 0, 0, 33, 0x5C, 0xF3, 0x70, 0x8B, 0x2E, 0x01, 0xFF},
  };
  for (const auto& device : devices) flash.insert(flash.end(), device, device + 16);
  flash.resize(flash.size() + 16, 0xFF);  // the end mark
  unit.Memory().Write(MemorySpace::Flash, 0, flash);
  unit.SetEncipheredSession(true);
  unit.PresentBTDevice(0x88, 33, {0x48, 0x5A, 0x11, 0x22, 0x33, 0x44});
}

void BuildDefault(SimFtdiDriver& driver, SimBluetooth& radio) {
  auto configurator = std::make_shared<SimConfigurator>();
  // As a configurator on a site's bus works: the units confirm what they get
  // and their answers wait for the PC's ready. Its line setting (0) does not
  // suit its line until the settings window stores one.
  configurator->SetDeliveryConfirmation(true);
  configurator->SetReadyHandshake(true);
  // One unit of every kind the program handles.
  // First-generation units: a plain one and an enciphered one on the bus,
  // with the program's default password and code table.
  auto gatel = MakeUnit(dtGatel, 3);
  LoadGen1Sample(*gatel, "Brana sever", platform::DefaultPassword());
  gatel->SetCodeTable(platform::DefaultCodeTableBytes());
  // A card presented at the unit, and an iButton at the enciphered one and at
  // the configurator's own reader ("Přidat poslední", Auto iButton).
  gatel->PresentCard(0, {0x0A, 0x1B, 0x2C, 0x3D, 0x4E});
  configurator->SetLastCard(64, {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC});
  configurator->AddUnit(gatel);
  auto gatelCoded = MakeUnit(dtGatel, 4);
  LoadGen1Sample(*gatelCoded, "Brana jih", platform::DefaultPassword());
  gatelCoded->SetCodeTable(platform::DefaultCodeTableBytes());
  gatelCoded->SetEncipheredSession(true);
  gatelCoded->PresentCard(2, {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB});
  configurator->AddUnit(gatelCoded);
  auto gatel2015 = MakeGatel2015(12);
  FillGatel2015(*gatel2015, "Vstup A", "", 3);
  // "Ping" through it finds the reader interface on the same bus.
  gatel2015->SetNeighbour(40, dtRozhraniCtecky);
  gatel2015->PresentCard(1, {0xA1, 0xB2, 0xC3, 0xD4});
  configurator->AddUnit(gatel2015);
  auto rozhrani = MakeUnit(dtRozhraniCtecky, 40);
  rozhrani->SetName("Rozhrani 1");
  SetUpReaderInterface(*rozhrani);
  configurator->AddUnit(rozhrani);
  auto quibo = MakeUnit(dtCteckaQuibo, 41);
  const std::uint8_t quiboSettings[] = {41, 1, 50, 0, 0, 30, 17, 4, 0};
  quibo->Memory().Write(MemorySpace::Eeprom, 0, quiboSettings);
  configurator->AddUnit(quibo);
  // Enciphered session.
  auto pn512 = MakeUnit(dtCteckaPN512, 42);
  pn512->SetEncipheredSession(true);
  pn512->Memory().Write(MemorySpace::Flash, 0,
                        Pn512Image(42, platform::DefaultPassword(),
                                   platform::DefaultCodeTableBytes(), "Vchod PN512"));
  // A blank DESFire chip in its field (the factory DES card key of zeros),
  // which command 14 reports plain.
  pn512->CardReader()->LayChip(SimChip::Desfire({0x04, 0x5A, 0x31, 0x82, 0xC2, 0x6B, 0x80}, {}, 1));
  configurator->AddUnit(pn512);
  auto bluetooth = MakeUnit(dtCteckaBluetooth, 43);
  SetUpBluetoothReader(*bluetooth);
  configurator->AddUnit(bluetooth);
  // Enciphered session.
  auto rfid = MakeUnit(dtCteckaRFID, 44);
  SetUpRfidReader(*rfid);
  rfid->SetEncipheredSession(true);
  configurator->AddUnit(rfid);
  auto halvo = MakeUnit(dtHalvo, 61);
  SetUpHalvo(*halvo);
  configurator->AddUnit(halvo);
  driver.AddDevice("Vorlen configurator v2", 0x2011, std::move(configurator));

  // A first-generation unit on USB.
  auto gatelUsb = MakeUnit(dtGatel, 5);
  LoadGen1Sample(*gatelUsb, "Brana USB", "");
  gatelUsb->PresentCard(2, {0x10, 0x20, 0x30, 0x40, 0x50, 0x60});
  auto gatelUsbEnd = std::make_shared<SimGatelUsb>(std::move(gatelUsb));
  // A hand near the keypad, for the backlight dialog's gauge.
  gatelUsbEnd->SetProximity(20, 13);
  driver.AddDevice(kGatelUsbDescription, 0x2013, std::move(gatelUsbEnd));

  // Gatel 2015 units reached directly: one on USB, one over Bluetooth.
  auto usbUnit = MakeGatel2015(20);
  FillGatel2015(*usbUnit, "Vstup USB", "", 0);
  // On its own bus: a reader interface at 1, where "Ping" looks first.
  usbUnit->SetNeighbour(1, dtRozhraniCtecky);
  usbUnit->PresentCard(32, {0x0B, 0x0C, 0x0D, 0x0E, 0x0F});
  // It carries its boot loader, so that "Firmware" can be tried on it.
  driver.AddDevice(kGatel2015UsbDescription, 0x2012,
                   std::make_shared<SimBootableUnit>(
                       std::make_shared<SimGatel2015Usb>(std::move(usbUnit)),
                       SimBootLoader::Gatel2015()));
  // Card readers attached to the PC, each with a card on it.
  auto rfidReader = std::make_shared<SimUsbRfidReader>();
  driver.AddDevice(kUsbRfidReaderDescription, 0x2014, rfidReader);
  rfidReader->Present("04F2A3B4C5");
  auto pn512Reader = std::make_shared<SimPn512Usb>();
  pn512Reader->PresentCard(1, {0xDE, 0xAD, 0xBE, 0xEF});
  driver.AddDevice(kPn512UsbDescription, 0x2015, pn512Reader);

  auto btUnit = MakeGatel2015(21);
  FillGatel2015(*btUnit, "Vstup Bluetooth", "", 0);
  btUnit->SetNeighbour(1, dtRozhraniCtecky);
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
