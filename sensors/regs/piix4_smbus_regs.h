// Register map of the Intel PIIX4 SMBus host controller (I/O space, offsets
// from its SMBus base). Shared by the LM75 driver, the host model in sim/ and
// the tests; header-only.
#pragma once

namespace piix4 {

constexpr int kDefaultSmbusBase = 0xE800;

constexpr int kHostStatus = 0;    // SMBHSTSTS
constexpr int kSlaveStatus = 1;   // SMBSLVSTS
constexpr int kHostControl = 2;   // SMBHSTCNT
constexpr int kHostCommand = 3;   // SMBHSTCMD
constexpr int kHostAddress = 4;   // SMBHSTADD
constexpr int kHostData0 = 5;     // SMBHSTDAT0
constexpr int kHostData1 = 6;     // SMBHSTDAT1
constexpr int kBlockData = 7;     // SMBBLKDAT
constexpr int kRegisterCount = 8;

// Host status bits; each is cleared by writing it back as 1.
constexpr unsigned char kStatusBusy = 0x01;       // read-only: transaction running
constexpr unsigned char kStatusComplete = 0x02;   // INTR: transaction completed
constexpr unsigned char kStatusDeviceError = 0x04;  // no acknowledge from the slave
constexpr unsigned char kStatusBusCollision = 0x08;
constexpr unsigned char kStatusFailed = 0x10;     // killed
constexpr unsigned char kStatusClearable =
    kStatusComplete | kStatusDeviceError | kStatusBusCollision | kStatusFailed;

// Host control: the start bit (self-clearing) and the protocol in bits 2-4.
constexpr unsigned char kControlInterruptEnable = 0x01;
constexpr unsigned char kControlKill = 0x02;
constexpr unsigned char kControlProtocolMask = 0x1C;
constexpr unsigned char kProtocolQuick = 0x00;
constexpr unsigned char kProtocolByte = 0x04;
constexpr unsigned char kProtocolByteData = 0x08;
constexpr unsigned char kProtocolWordData = 0x0C;
constexpr unsigned char kProtocolBlock = 0x14;
constexpr unsigned char kControlStart = 0x40;
constexpr unsigned char kStartReadWordData = kControlStart | kProtocolWordData;  // 0x4C

// Host address: the 7-bit slave address in bits 1-7, the direction in bit 0.
constexpr unsigned char kAddressRead = 0x01;
constexpr unsigned char HostAddressByte(unsigned char slave, bool read) {
  return static_cast<unsigned char>((slave << 1) | (read ? kAddressRead : 0));
}

}  // namespace piix4
