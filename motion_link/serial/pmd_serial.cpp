/*
 * Opens a serial line to a drive, synchronises with it and then carries command and reply frames
 * over it. Set-up fills a handle with a link state and a table of functions, resolves the device
 * path and runs the synchronisation; later exchanges go through the handle's SendCommand entry. An
 * exchange clears old input, writes the frame, reads a reply of known length, checks its sum and
 * returns the status byte as the result. The default timings and the path resolver are shared by
 * the links under one global lock, while each link's own lock covers a whole exchange.
 */
#include "motion_link/serial/pmd_serial.h"

#include <chrono>
#include <cstdio>
#include <thread>

#include "foundations/helpers/printf_text.h"
#include "foundations/settings/settings_registry.h"
#include "motion_link/link_trace.h"
#include "motion_link/pmd_texts.h"
#include "motion_link/serial/serial_frames.h"

namespace zarvik {
namespace {

constexpr std::uint8_t kResetOpcode = 0x39;
// With the default timings a silent drive costs 2000 + 100 ms a try, so the synchronisation gives
// up after about 31.5 seconds.
constexpr int kSyncTries = 15;

// Guards the two globals below. It is held just long enough to copy or replace them, never during
// port traffic.
platform::TRankedMutex gLock{platform::lock_rank::DriveSerialPorts};
PMDSerialTimings gTimings;
std::function<std::string(std::uint8_t)> gResolver;

std::string prefix(const TPMDSerialIOData& d, const std::string& head) {
    return head + ", Axe[" + d.AxisName + "] COM" + std::to_string(d.port);
}

std::string hex4(std::uint16_t w) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%04X", w);
    return buf;
}

// A reply of two words is 6 bytes, so the default limit is 2000 + 6 x 100 = 2600 ms.
int readTimeoutMs(const TPMDSerialIOData& d, std::size_t bytes) {
    return d.Timings.readBaseMs + d.Timings.readPerByteMs * static_cast<int>(bytes);
}

int writeTimeoutMs(const TPMDSerialIOData& d, std::size_t bytes) {
    return d.Timings.writeBaseMs + d.Timings.writePerByteMs * static_cast<int>(bytes);
}

// Copies the line into the link's message and traces it.
void setMessage(TPMDSerialIOData& d, const std::string& linePrefix, const std::string& text) {
    if (d.GetLastMessage) d.GetLastMessage->set(linePrefix + text);
    linkTrace(linePrefix + text);
}

// Whatever code the synchronisation fails with, the caller gets PMD_ERR_SerialNoAnswer; the
// precise cause is left to the trace.
std::uint16_t initPort(TPMDSerialIOData& d) {
    const std::string pre = prefix(d, "PMDSerial_InitPort") + " :";
    std::string error;
    if (!d.hPort.open(d.DevicePath, d.baud, d.stop != 0, error)) {
        if (linkTraceEnabled()) linkTrace(pre + PMDSerial_PortName(d.port) + " (" + d.DevicePath + ") : " + error);
        return PMD_ERR_InvalidSerialPort;
    }
    if (linkTraceEnabled()) linkTrace(pre + "Port ouvert");
    if (linkTraceEnabled()) linkTrace(pre + "Sync");
    if (PMDSerial_Sync(d) != 0) {
        if (linkTraceEnabled()) linkTrace(pre + "Sync error !");
        return PMD_ERR_SerialNoAnswer;
    }
    if (linkTraceEnabled()) linkTrace(pre + "Init Ok");
    return PMD_NOERROR;
}

// Fixed answers for the entries of the transport table that a serial link has no work for.
std::uint16_t zeroStatus(PMDTransportState*) { return 0; }
std::uint16_t oneStatus(PMDTransportState*) { return 1; }
std::uint16_t noHardReset(PMDTransportState*) { return 32720; }

}  // namespace

// Reaches only links set up afterwards, since each link copies the timings when it is created.
void PMDSerial_SetDefaultTimings(const PMDSerialTimings& timings) {
    std::lock_guard g(gLock);
    gTimings = timings;
}

PMDSerialTimings PMDSerial_DefaultTimings() {
    std::lock_guard g(gLock);
    return gTimings;
}

void PMDSerial_SetDevicePathResolver(std::function<std::string(std::uint8_t)> resolver) {
    std::lock_guard g(gLock);
    gResolver = std::move(resolver);
}

std::string PMDSerial_PortName(std::uint8_t port) {
    return port > 9 ? "\\\\.\\COM" + std::to_string(port) : "COM" + std::to_string(port);
}

// Takes no link lock itself, so it must not run alongside an exchange on the same link. Set-up
// calls it before returning to its caller.
std::uint16_t PMDSerial_Sync(TPMDSerialIOData& d) {
    const std::string pre = prefix(d, "PMDSerial_Sync") + " :";
    const bool tracing = linkTraceEnabled();
    if (tracing) linkTrace(pre + "Sync. entrée");
    if (!d.hPort.isOpen()) return PMD_ERR_NotConnected;
    if (d.protocol != PMDSerialProtocolPoint2Point) return 32720;
    // Bytes left from earlier traffic would otherwise pass for an answer to the first zero.
    d.hPort.discardInput();
    bool answered = false;
    for (int attempt = 1; attempt <= kSyncTries && !answered; ++attempt) {
        if (tracing) linkTrace(pre + PrintfText("Ecrit char zero : %d", attempt));
        const std::uint8_t zero = 0;
        if (d.hPort.write(&zero, 1, writeTimeoutMs(d, 1)) != 1) return PMD_ERR_CommPortWrite;
        std::uint8_t reply = 0;
        // One byte of whatever value counts as the answer; a read that yields none leads to the
        // next try.
        if (d.hPort.read(&reply, 1, readTimeoutMs(d, 1)) == 1) {
            if (tracing) linkTrace(pre + "Ok char recu");
            answered = true;
        } else if (tracing) {
            linkTrace(pre + "Pas de réception");
        }
    }
    if (!answered) {
        if (tracing) linkTrace(pre + "Pas de réponse : Fatal");
        return PMD_ERR_CommTimeoutError;
    }
    // Drops whatever else has arrived, so that the next exchange does not take it for the start of
    // its reply.
    d.hPort.discardInput();
    if (tracing) linkTrace(pre + "Sync. sortie");
    return PMD_NOERROR;
}

// Runs one exchange under the link's lock. xDat must hold at least one word, since the opcode is
// taken from it before xCt is used, and rDat must have room for rCt words.
std::uint16_t PMDSerial_Send(PMDTransportState* InterfaceP, std::uint8_t xCt, const std::uint16_t* xDat,
                             std::uint8_t rCt, std::uint16_t* rDat) {
    // The cast gives null both for a null pointer and for the state of another kind of transport.
    auto* d = dynamic_cast<TPMDSerialIOData*>(InterfaceP);
    if (!d) return PMD_ERR_InterfaceNotInitialized;
    std::lock_guard guard(d->CriticalSection);
    const std::uint8_t opcode = static_cast<std::uint8_t>(xDat[0] & 0xFF);
    const std::string pre = prefix(*d, "PMDSerial_Send") + " {" + PMDOpcodeText(opcode) + "}: ";
    const bool tracing = linkTraceEnabled();
    // Cleared first, so that a message found after the call belongs to this exchange.
    if (d->GetLastMessage) d->GetLastMessage->clear();
    const std::size_t expected = SerialReplyLength(rCt);

    if (!d->hPort.isOpen()) {
        setMessage(*d, pre, "Non connecté !");
        return PMD_ERR_NotConnected;
    }
    const auto frame = BuildSerialCommandFrame(d->multiDropAddress, xDat, xCt);
    if (tracing) linkTrace(pre + "Avant flush");
    d->hPort.discardInput();
    if (tracing) linkTrace(pre + "Aprés flush");
    if (tracing) linkTrace(pre + "Octets écrits : " + SerialByteDump(frame.data(), frame.size()));
    // A partial write is a failure too, because the drive would be left with an incomplete frame.
    if (d->hPort.write(frame.data(), frame.size(), writeTimeoutMs(*d, frame.size())) !=
        static_cast<long>(frame.size())) {
        setMessage(*d, pre, "Impossible d'écrire !");
        return PMD_ERR_CommPortWrite;
    }
    if (tracing) linkTrace(pre + "Ok, octets écrits");
    // The pause falls between writing the reset and waiting for its reply, so the read timeout
    // starts only afterwards.
    if (opcode == kResetOpcode) std::this_thread::sleep_for(std::chrono::milliseconds(d->Timings.resetWaitMs));

    // Sized for the largest reply: rCt is at most 255, giving 2 + 510 = 512 bytes.
    std::uint8_t reply[2 + 2 * 255];
    const long got = d->hPort.read(reply, expected, readTimeoutMs(*d, expected));
    if (got <= 0) {
        setMessage(*d, pre, PrintfText("Impossible de lire %d/%d !", 0, static_cast<int>(expected)));
        return PMD_ERR_CommTimeoutError;
    }
    if (tracing)
        linkTrace(pre + PrintfText("Octets lus, %d/", static_cast<int>(expected)) +
                  SerialByteDump(reply, static_cast<std::size_t>(got)));
    // Some bytes came but not all. This has its own code, distinct from the timeout above where
    // nothing arrived.
    if (static_cast<std::size_t>(got) != expected) {
        setMessage(*d, pre, PrintfText("Octets manquants, attendus->%d lus->%d", static_cast<int>(expected),
                                    static_cast<int>(got)));
        return PMD_ERR_CommPortRead;
    }
    if (!SerialChecksumOk(reply, expected)) {
        setMessage(*d, pre, "Erreur de checksum !");
        return PMD_ERR_ChecksumError;
    }
    // The words are stored before the status is looked at, so rDat is filled even when the drive
    // reports an error. The failures above return with rDat untouched.
    for (std::size_t i = 0; i < rCt; ++i) rDat[i] = SerialReplyWord(reply, i);
    const std::uint8_t status = reply[0];
    if (status != 0) {
        if (tracing) linkTrace(pre + "erreur de processeur !");
        if (d->bDiagnostics != 0) {
            // Building the text allocates and may throw; the exception is dropped so that the
            // caller still gets the drive's status.
            try {
                std::string text = "Etat du processeur: " + PMDErrorText(status) + "Commande: $" + hex4(xDat[0]) +
                                   " TXdata";
                for (std::uint8_t i = 1; i < xCt; ++i) text += " $" + hex4(xDat[i]);
                if (rCt > 0) {
                    text += " RXData ";
                    for (std::uint8_t i = 0; i < rCt; ++i) text += " $" + hex4(rDat[i]);
                }
                setMessage(*d, pre, text);
            } catch (...) {
            }
        }
    }
    return status;
}

void PMDSerial_Close(PMDTransportState* InterfaceP) {
    auto* d = dynamic_cast<TPMDSerialIOData*>(InterfaceP);
    if (!d) return;
    std::lock_guard guard(d->CriticalSection);
    d->hPort.close();
}

// The handle is filled completely before the port is opened, so after a failure it still owns a
// state that can be closed.
std::uint16_t PMDSetupAxisInterface_Serial(PMDAxisHandle& handle, std::uint16_t axis, std::uint8_t port,
                                           const std::string& axisName) {
    auto d = std::make_shared<TPMDSerialIOData>();
    d->port = port != 0 ? port : 1;
    d->AxisName = axisName;
    d->Timings = PMDSerial_DefaultTimings();
    d->DevicePath = PMDSerial_DevicePath(d->port);
    d->GetLastMessage = std::make_shared<PMDMessageBuffer>();
    handle.axis = axis;
    handle.InterfaceType = PMDInterfaceType::InterfaceSerial;
    handle.transport = PMDIOTransport{};
    handle.transport.SendCommand = PMDSerial_Send;
    handle.transport.Close = PMDSerial_Close;
    handle.transport.GetStatus = zeroStatus;
    handle.transport.IsReady = oneStatus;
    handle.transport.HasInterrupt = zeroStatus;
    handle.transport.HasError = zeroStatus;
    handle.transport.HardReset = noHardReset;
    handle.transport.bHasDPRAM = false;
    handle.transport_data = d;
    // The handle and the link share one message buffer, so texts set during an exchange are
    // visible through the handle.
    handle.GetLastMessage = d->GetLastMessage;
    return initPort(*d);
}

// A failure while closing is swallowed so that the state is released all the same. A second call
// finds no state and skips the close.
std::uint16_t PMDCloseAxisInterface_Serial(PMDAxisHandle& handle) {
    try {
        if (handle.transport.Close && handle.transport_data) handle.transport.Close(handle.transport_data.get());
    } catch (...) {
    }
    handle.transport_data.reset();
    handle.GetLastMessage.reset();
    return 0;
}

}  // namespace zarvik

namespace zarvik {

std::string PMDSerial_DevicePath(std::uint8_t port) {
    // The resolver is copied under the lock and called outside it, so it may itself use the
    // functions that take gLock.
    std::function<std::string(std::uint8_t)> resolver;
    {
        std::lock_guard g(gLock);
        resolver = gResolver;
    }
    if (resolver) return resolver(port);
    std::string path;
    // The fallback shifts the number by one: port 3 gives /dev/ttyS2, while ports 0 and 1 both
    // give /dev/ttyS0.
    ReadRegistryString("\\SerialPorts\\", "COM" + std::to_string(port),
                       path, "/dev/ttyS" + std::to_string(port > 0 ? port - 1 : 0));
    return path;
}

}  // namespace zarvik
