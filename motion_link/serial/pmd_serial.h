#pragma once
// Serial transport: one drive on a serial line at 57600 baud, point to point;
// one command frame out, one reply frame back, each with a checksum byte. The
// drive's status byte becomes the exchange's result code. One lock per link is
// held for a whole exchange. No routine raises.
//
// The settings name the line by a port number, as the drive set-up always
// has; texts and traces keep the "COMn" name while the device opened is the
// path the settings map that number to (see PMDSerial_DevicePath).
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "foundations/records/drive_records.h"
#include "motion_link/pmd_handle.h"
#include "platform/serial_port.h"

namespace zarvik {

// Time limits of a serial link, in milliseconds.
struct PMDSerialTimings {
    int readBaseMs = 2000;    // a read waits this plus readPerByteMs per expected byte
    int readPerByteMs = 100;
    int writeBaseMs = 500;    // a write waits this plus writePerByteMs per byte
    int writePerByteMs = 100;
    int resetWaitMs = 200;    // pause between a Reset's frame and its reply
};

void PMDSerial_SetDefaultTimings(const PMDSerialTimings& timings);
PMDSerialTimings PMDSerial_DefaultTimings();

// The device path of serial port `port`: the text value "COM<port>" of the
// settings section "\SerialPorts\", else /dev/ttyS<port-1>. A resolver may be
// installed instead (tests; nullptr restores the settings).
std::string PMDSerial_DevicePath(std::uint8_t port);
void PMDSerial_SetDevicePathResolver(std::function<std::string(std::uint8_t)> resolver);

// "COM9", or "\\.\COM12" above 9: the name texts and traces show.
std::string PMDSerial_PortName(std::uint8_t port);

struct TPMDSerialIOData final : PMDTransportState {
    std::uint16_t multiDropAddress = 0;
    PMDSerialProtocol protocol = PMDSerialProtocolPoint2Point;
    std::uint8_t port = 1;
    platform::SerialPort hPort;
    std::uint32_t baud = 57600;
    std::uint8_t parity = 0;  // none
    std::uint8_t stop = 0;    // one stop bit
    std::uint16_t bVerifyChecksum = 1;
    std::uint16_t bDiagnostics = 1;
    std::shared_ptr<PMDMessageBuffer> GetLastMessage;
    std::string AxisName;
    platform::TRankedMutex CriticalSection{platform::lock_rank::DriveSerial};
    PMDSerialTimings Timings;
    std::string DevicePath;
};

// Fills the handle for a serial link on port `port` (0 for port 1), opens and
// synchronises it. 0 ready; 32731 the port cannot be opened or configured;
// 5494 the drive never answered the synchronisation (the port stays open).
std::uint16_t PMDSetupAxisInterface_Serial(PMDAxisHandle& handle, std::uint16_t axis, std::uint8_t port,
                                           const std::string& axisName);
std::uint16_t PMDSerial_Send(PMDTransportState* InterfaceP, std::uint8_t xCt, const std::uint16_t* xDat,
                             std::uint8_t rCt, std::uint16_t* rDat);
void PMDSerial_Close(PMDTransportState* InterfaceP);
// Closes the link and lets go of the handle's state and message; returns 0.
std::uint16_t PMDCloseAxisInterface_Serial(PMDAxisHandle& handle);

// The opening synchronisation: zero bytes until the drive answers one (15
// tries). 0, 32721 port not open, 32720 not point to point, 32724 write
// failure, 32765 no answer.
std::uint16_t PMDSerial_Sync(TPMDSerialIOData& d);

}  // namespace zarvik
