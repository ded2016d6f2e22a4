#pragma once
// A scanner in software. It answers the SCSI commands the program sends
// (TEST UNIT READY, INQUIRY, RESERVE/RELEASE UNIT, REQUEST SENSE and the
// vendor pages of VendorPages.h) for one model profile, keeps per-initiator
// sense data and one reservation, stores its settings in EmulatorState and
// fails on demand through its FaultInjector.
//
// Thread-safe: commands may come from any thread; faults may be injected
// while a command runs.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "emulator/DeviceRuntime.h"
#include "emulator/EmulatorState.h"
#include "emulator/FaultInjector.h"
#include "emulator/ModelProfile.h"
#include "emulator/ScsiTypes.h"
#include "emulator/VendorPages.h"

namespace emu {

class ScannerEmulator {
public:
    using Initiator = std::uint32_t;

    // stateFile: where the settings persist; empty keeps them in memory only.
    explicit ScannerEmulator(const ModelProfile& profile, std::string stateFile = {});
    // The emulator of a built-in model code, or null when there is no such profile.
    static std::shared_ptr<ScannerEmulator> ForModel(int modelCode, std::string stateFile = {});

    ScannerEmulator(const ScannerEmulator&) = delete;
    ScannerEmulator& operator=(const ScannerEmulator&) = delete;

    const ModelProfile& Profile() const { return m_profile; }
    FaultInjector& Faults() { return m_faults; }

    // Each device object that talks to the scanner is one initiator. A new
    // one wakes the scanner from standby, as reopening the real one does.
    Initiator Connect();
    // Forgets the initiator's sense data and drops its reservation.
    void Disconnect(Initiator initiator);

    // Executes one command. `data` is the whole buffer the initiator gave:
    // the reply of a data-in command goes there (never more than it holds,
    // nor more than the CDB's allocation length); a data-out command takes
    // its bytes from it. The CDB must hold 6 or more bytes for a 6-byte
    // command and 10 for a 10-byte one, else ILLEGAL REQUEST.
    CommandOutcome Execute(Initiator initiator, std::span<const std::uint8_t> cdb,
                           DataDirection direction, std::span<std::uint8_t> data);

    // Transport-level presence, asked by the driver before locking.
    bool IsVanished() const { return m_faults.IsVanished(); }
    // Offline also while a restart keeps the scanner away.
    bool IsOffline() const { return m_faults.IsOffline() || IsRestarting(); }
    bool IsRestarting() const;

    // The status page the scanner reports, with a timed run brought up to
    // the clock first, as a command would see it (so not const: a run that
    // ends here ends as it would before a command, its shading written).
    StatusPage Status();
    // Replaces the page after any timed run due by now has ended, so that
    // the next command does not overwrite it with that run's end.
    void SetStatus(const StatusPage& status);

    // The initiator holding the reservation, if any.
    std::optional<Initiator> ReservedBy() const;

    // Stored settings (for tests and later pages). Block names are the
    // vendor pages' own.
    std::optional<std::vector<std::uint8_t>> StoredBlock(const std::string& name) const;
    // A copy of every stored block, by name.
    std::map<std::string, std::vector<std::uint8_t>> StoredBlocks() const;
    // How many commands came while no initiator held the reservation, and
    // the command blocks of the last kUnreservedKept of them, oldest first:
    // every command but TEST UNIT READY, INQUIRY, REQUEST SENSE, RESERVE and
    // RELEASE, which need none, counted whether answered GOOD or not (the
    // scanner itself does not refuse them).
    static constexpr std::size_t kUnreservedKept = 64;
    std::size_t UnreservedCount() const;
    std::vector<std::vector<std::uint8_t>> UnreservedCommands() const;
    const std::string& StateLoadError() const { return m_state.LoadError(); }

    // What the scanner holds while powered (operation mode and runs, image
    // memory, scan and image source, option unit): looked at or set up
    // under the emulator's lock. `use` must not call back into the emulator.
    void WithRuntime(const std::function<void(DeviceRuntime&)>& use);

private:
    // `transferLimit`: the most bytes a read may deliver (a short transfer).
    CommandOutcome Dispatch(Initiator initiator, std::span<const std::uint8_t> cdb,
                            DataDirection direction, std::span<std::uint8_t> data,
                            std::size_t transferLimit);
    CommandOutcome RequestSense(Initiator initiator, std::span<const std::uint8_t> cdb,
                                std::span<std::uint8_t> data);
    CommandOutcome Fail(Initiator initiator, const SenseData& sense);
    // Ends a timed run whose time on the clock is up; under m_mutex.
    void AdvanceClockLocked();

    const ModelProfile m_profile;
    FaultInjector m_faults;
    mutable std::mutex m_mutex;
    EmulatorState m_state;
    StatusPage m_status;
    DeviceRuntime m_runtime;
    Initiator m_nextInitiator = 1;
    std::map<Initiator, SenseData> m_sense;  // pending sense per initiator
    std::optional<Initiator> m_reservedBy;
    std::size_t m_unreservedCount = 0;
    std::deque<std::vector<std::uint8_t>> m_unreserved;
};

}  // namespace emu
