/*
 * Tests the BlueZ-backed Bluetooth layer: that it is the default stack, how it fails without a
 * radio or on sockets it never made, and how it reads the devices bluetoothd has stored on disk.
 * Tests that need a machine with no radio skip themselves when hci_get_route finds an adapter.
 * Socket tests branch on whether the kernel can open RFCOMM sockets at all, so the same
 * expectations hold on hosts with and without Bluetooth support.
 */
#include <bluetooth/bluetooth.h>
#include <bluetooth/hci.h>
#include <bluetooth/hci_lib.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "comm/BluetoothLink.h"
#include "platform/BluezBluetooth.h"
#include "support/TempFolder.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

bool MachineHasRadio() {
  // With no target, hci_get_route returns the first adapter's id, or a negative value when no
  // adapter is up.
  return hci_get_route(nullptr) >= 0;
}

bool KernelMakesRfcommSockets() {
  // This fails when the kernel lacks Bluetooth or RFCOMM support, which changes the error text a
  // connect reports.
  const int fd = ::socket(AF_BLUETOOTH, SOCK_STREAM, BTPROTO_RFCOMM);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

TEST(BluezBluetoothTest, IsTheStackUntilAnotherIsInstalled) {
  // TheBluetooth() must hand back a BluezBluetooth until another stack is installed.
  EXPECT_NE(dynamic_cast<BluezBluetooth*>(&TheBluetooth()), nullptr);
}

TEST(BluezBluetoothTest, WithoutARadioReportsNoneAndFindsNothing) {
  if (MachineHasRadio()) GTEST_SKIP() << "this machine has a Bluetooth radio";
  BluezBluetooth bluez;
  EXPECT_FALSE(bluez.RadioPresent());
  // The two pre-filled slots show that a failed inquiry clears the output list.
  std::vector<BluetoothDeviceRecord> devices(2);
  EXPECT_FALSE(bluez.Inquire(1, devices));
  EXPECT_TRUE(devices.empty());

  EXPECT_FALSE(IsBluetoothRadioPresent());
  TDeviceINQ inquiry;
  inquiry.Devices.emplace_back();
  inquiry.Devices[0].Address = "00:11:22:33:44:55";
  // The older inquiry wrapper reports the missing radio through ErrorText and leaves its
  // pre-filled device list as it was.
  inquiry.Inquire();
  EXPECT_EQ(inquiry.ErrorText, kBtNoRadioText);
  ASSERT_EQ(inquiry.Devices.size(), 1u);
  EXPECT_EQ(inquiry.Devices[0].Address, "00:11:22:33:44:55");
}

TEST(BluezBluetoothTest, ConnectingToTheNullAddressFailsCleanly) {
  if (MachineHasRadio()) GTEST_SKIP() << "this machine has a Bluetooth radio";
  // Without RFCOMM sockets the connect fails earlier, at socket creation, and reports that error
  // instead.
  const std::string expected =
      KernelMakesRfcommSockets() ? kBtCannotConnectText : kBtCannotCreateSocketText;
  BTSerialPortBinding link("00:00:00:00:00:00", 1);
  EXPECT_EQ(link.ErrorText(), "");
  // A second Connect after a failed one must fail the same way and leave the socket at 0.
  for (int attempt = 0; attempt < 2; ++attempt) {
    link.Connect();
    EXPECT_EQ(link.Socket(), 0);
    EXPECT_EQ(link.ErrorText(), expected);
  }
  const std::uint8_t byte = 0x55;
  EXPECT_EQ(link.Write(&byte, 1), -1);
  link.Close();
}

TEST(BluezBluetoothTest, CallsOnUnknownSocketsFailWithoutTouchingAnything) {
  BluezBluetooth bluez;
  std::uint8_t buffer[4] = {1, 2, 3, 4};
  // Socket 7 was never created, so every call on it must fail, and Close on it must simply return.
  EXPECT_EQ(bluez.Receive(7, buffer, sizeof buffer, 10), -1);
  EXPECT_EQ(bluez.Send(7, buffer, sizeof buffer), -1);
  EXPECT_FALSE(bluez.Connect(7, 0x001122334455, 1));
  bluez.Close(7);
  if (!KernelMakesRfcommSockets()) {
    // A return of 0 here means no socket could be made.
    EXPECT_EQ(bluez.CreateRfcommSocket(), 0);
  } else {
    const BtSocket socket = bluez.CreateRfcommSocket();
    ASSERT_NE(socket, 0);
    // Not connected: nothing to receive and nothing sent.
    EXPECT_EQ(bluez.Receive(socket, buffer, sizeof buffer, 10), -1);
    EXPECT_EQ(bluez.Send(socket, buffer, sizeof buffer), -1);
    bluez.Close(socket);
    // Once closed, the socket is treated as unknown again.
    EXPECT_EQ(bluez.Send(socket, buffer, sizeof buffer), -1);
  }
}

// What bluetoothd keeps per adapter, one folder per device.
class BluezStorageTest : public ::testing::Test {
 protected:
  static constexpr const char* kAdapter = "00:1A:7D:DA:71:13";

  // Writes root/adapter/device/info, the layout the reader walks.
  void PutInfo(const std::string& device, const std::string& text) {
    const fs::path folder = folder_.Dir() / kAdapter / device;
    fs::create_directories(folder);
    std::ofstream(folder / "info", std::ios::binary) << text;
  }

  testing_support::TempFolder folder_{"bluez"};
};

TEST_F(BluezStorageTest, ReadsRememberedDevicesWithNameClassAndPairing) {
  PutInfo("F0:99:B6:01:02:03",
          "[General]\nName=Gatel 2015\nClass=0x001f00\nTrusted=false\n\n"
          "[LinkKey]\nKey=0123456789ABCDEF0123456789ABCDEF\nType=4\nPINLength=4\n");
  PutInfo("5C:0A:3E:11:22:33", "[General]\nName=Telefon\nClass=0x5a020c\n");
  PutInfo("cache", "[General]\nName=not a device\n");
  fs::create_directories(folder_.Dir() / kAdapter / "11:22:33:44:55:66");  // no info file

  const std::vector<BluetoothDeviceRecord> devices =
      ReadBluezStoredDevices(folder_.Dir().string(), kAdapter);
  ASSERT_EQ(devices.size(), 2u);
  // In address order, whatever order the folder lists them in.
  EXPECT_EQ(devices[0].address, 0x5C0A3E112233u);
  EXPECT_EQ(devices[0].name, "Telefon");
  EXPECT_EQ(devices[0].classOfDevice, 0x5A020Cu);
  EXPECT_TRUE(devices[0].remembered);
  EXPECT_FALSE(devices[0].authenticated);
  EXPECT_EQ(devices[1].address, 0xF099B6010203u);
  EXPECT_EQ(devices[1].name, "Gatel 2015");
  // Class is read as hex, so 0x001f00 gives 0x1F00.
  EXPECT_EQ(devices[1].classOfDevice, 0x1F00u);
  EXPECT_TRUE(devices[1].remembered);
  // Its [LinkKey] section marks the device authenticated even though its Trusted line says false.
  // The other device has no such section and is not authenticated.
  EXPECT_TRUE(devices[1].authenticated);
  EXPECT_FALSE(devices[1].connected);
}

TEST_F(BluezStorageTest, AMissingAdapterFolderGivesNoDevices) {
  PutInfo("F0:99:B6:01:02:03", "[General]\nName=Gatel 2015\n");
  EXPECT_TRUE(ReadBluezStoredDevices(folder_.Dir().string(), "AA:BB:CC:DD:EE:FF").empty());
  // A wrong adapter name and a missing root folder both give an empty list rather than an error.
  EXPECT_TRUE(ReadBluezStoredDevices((folder_.Dir() / "nowhere").string(), kAdapter).empty());
}

}  // namespace
}  // namespace platform
