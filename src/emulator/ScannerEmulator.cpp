/*
 * Carries each SCSI command through a fixed series of stages. Execute asks the fault injector
 * first, without the lock, then under m_mutex ends timed runs, checks standby and the reservation,
 * applies injected answers, and only then lets Dispatch find a handler and turn its PageResult
 * into a CommandOutcome. Public methods that touch shared state lock m_mutex themselves, while
 * Dispatch, RequestSense, Fail and AdvanceClockLocked expect it held, as the mutex is not
 * recursive. A failure goes through Fail, which leaves sense data for the same initiator's next
 * REQUEST SENSE.
 */
#include "emulator/ScannerEmulator.h"

#include <algorithm>
#include <cstring>

#include "emulator/CommandPages.h"
#include "platform/BigEndian.h"

namespace emu {

namespace {

// CDB length by operation-code group: 6 bytes for group 0, 10 for groups 1,
// 2 and the vendor-specific groups 6 and 7.
std::size_t CdbLengthOf(std::uint8_t opcode) {
    // The top three bits are the group: 0x12 gives 0 and so 6 bytes, 0xE0 gives 7 and so 10.
    // Dispatch takes the 0 of the default case as an unknown operation code.
    switch (opcode >> 5) {
        case 0: return 6;
        case 1:
        case 2:
        case 6:
        case 7: return 10;
        default: return 0;  // groups the scanner does not implement
    }
}

SenseData Illegal(std::uint8_t asc) { return {.key = kSenseIllegalRequest, .asc = asc}; }

constexpr std::uint8_t kAscInvalidOpcode = 0x20;
// Also reported for a CDB that is too short and for a vendor page asked for in the wrong data
// direction.
constexpr std::uint8_t kAscInvalidFieldInCdb = 0x24;

}  // namespace

ScannerEmulator::ScannerEmulator(const ModelProfile& profile, std::string stateFile)
    : m_profile(profile), m_state(std::move(stateFile)) {
    // Only the starting state: WithRuntime hands out the runtime for change, so a caller can set
    // the unit differently later.
    m_runtime.optionUnit.attached = profile.optionUnitKind != 0;
}

std::shared_ptr<ScannerEmulator> ScannerEmulator::ForModel(int modelCode, std::string stateFile) {
    const ModelProfile* profile = ModelProfile::FindByModelCode(modelCode);
    if (!profile) return nullptr;
    return std::make_shared<ScannerEmulator>(*profile, std::move(stateFile));
}

ScannerEmulator::Initiator ScannerEmulator::Connect() {
    std::lock_guard lock(m_mutex);
    // Opening the scanner anew wakes it from standby.
    StartStopTestScript& standby = m_runtime.startStop;
    // Only a real change from asleep to awake counts as a wake; connecting to a scanner that is
    // awake leaves the counter alone.
    if (standby.asleep) {
        standby.asleep = false;
        ++standby.wakes;
    }
    // Numbers start at 1 and count up, so a new initiator does not pick up sense data or a
    // reservation belonging to an earlier one.
    return m_nextInitiator++;
}

void ScannerEmulator::Disconnect(Initiator initiator) {
    std::lock_guard lock(m_mutex);
    m_sense.erase(initiator);
    // A program that goes away must not leave the scanner reserved for ever.
    if (m_reservedBy == initiator) m_reservedBy.reset();
}

StatusPage ScannerEmulator::Status() {
    std::lock_guard lock(m_mutex);
    AdvanceClockLocked();
    return m_status;
}

void ScannerEmulator::SetStatus(const StatusPage& status) {
    std::lock_guard lock(m_mutex);
    AdvanceClockLocked();
    m_status = status;
}

// Needs m_mutex held. It builds the same context Dispatch gives the page handlers, so a run that
// ends here works on the same profile, stored settings, status and runtime.
void ScannerEmulator::AdvanceClockLocked() {
    VendorContext context{m_profile, m_state, m_status, m_runtime};
    AdvanceTimedRuns(context);
}

void ScannerEmulator::WithRuntime(const std::function<void(DeviceRuntime&)>& use) {
    std::lock_guard lock(m_mutex);
    // Other threads' commands wait at the lock until `use` returns, so it should be short, and a
    // reference to the runtime kept beyond it is no longer protected.
    use(m_runtime);
}

// Takes the lock itself, which is why Execute calls it before locking: from inside the locked part
// it would lock m_mutex twice.
bool ScannerEmulator::IsRestarting() const {
    std::lock_guard lock(m_mutex);
    return m_runtime.restart.AwayAt(m_runtime.clock.Now());
}

std::optional<ScannerEmulator::Initiator> ScannerEmulator::ReservedBy() const {
    std::lock_guard lock(m_mutex);
    return m_reservedBy;
}

std::optional<std::vector<std::uint8_t>> ScannerEmulator::StoredBlock(const std::string& name) const {
    std::lock_guard lock(m_mutex);
    return m_state.Get(name);
}

std::map<std::string, std::vector<std::uint8_t>> ScannerEmulator::StoredBlocks() const {
    std::lock_guard lock(m_mutex);
    return m_state.Blocks();
}

std::size_t ScannerEmulator::UnreservedCount() const {
    std::lock_guard lock(m_mutex);
    return m_unreservedCount;
}

std::vector<std::vector<std::uint8_t>> ScannerEmulator::UnreservedCommands() const {
    std::lock_guard lock(m_mutex);
    // Copied out under the lock, so the caller's list stays as it is while further commands push
    // old entries out.
    return {m_unreserved.begin(), m_unreserved.end()};
}

CommandOutcome ScannerEmulator::Execute(Initiator initiator, std::span<const std::uint8_t> cdb,
                                        DataDirection direction, std::span<std::uint8_t> data) {
    // An empty CDB becomes 0xFF, which matches none of the operation codes tested below; it runs
    // on to Dispatch, which refuses it as an invalid operation code.
    const std::uint8_t opcode = cdb.empty() ? 0xFF : cdb[0];
    // Transport faults first, outside the lock: a stalled command must not
    // hold up the fault injection that ends it.
    const FaultInjector::Decision decision = m_faults.Next(cdb);
    // A command that ends here or at the restart check leaves pending sense data, timed runs and
    // the unreserved log untouched.
    if (decision.transport) return {.transport = *decision.transport};
    // A restarting scanner answers nothing until it is back.
    if (IsRestarting()) return {.transport = Transport::Offline};

    std::size_t transferLimit = data.size();
    // REQUEST SENSE is left out so that an injected short transfer cannot cut the sense data that
    // explains an earlier failure.
    if (direction == DataDirection::In && opcode != kOpRequestSense && !data.empty())
        transferLimit = m_faults.TakeTransferLimit(transferLimit);

    CommandOutcome outcome;
    {
        std::lock_guard lock(m_mutex);
        // Runs timed on the clock end before the command that may look at them.
        AdvanceClockLocked();
        // In standby the scanner has dropped its connection: nothing answers,
        // as for a scanner gone, until it is opened anew or woken.
        if (m_runtime.startStop.asleep) {
            // The holder loses its reservation for good: after waking, an initiator has to reserve
            // the scanner again.
            m_reservedBy.reset();
            return {.transport = Transport::Vanished};
        }
        // Comes before the erase below, which would destroy the very data asked for, and before
        // the reservation check and injected answers, so an initiator can collect its sense even
        // while another holds the scanner.
        if (opcode == kOpRequestSense) {
            outcome = RequestSense(initiator, cdb, data);
        } else {
            // Sense data lives until the initiator's next command.
            m_sense.erase(initiator);
            // These two pass another initiator's reservation. TEST UNIT READY and RESERVE UNIT do
            // not: they are merely left out of the unreserved count, and meet the conflict below.
            const bool exempt = opcode == kOpInquiry || opcode == kOpReleaseUnit;
            if (!m_reservedBy && !exempt && opcode != kOpTestUnitReady && opcode != kOpReserveUnit) {
                ++m_unreservedCount;
                m_unreserved.emplace_back(cdb.begin(), cdb.end());
                // The counter goes on while the list is cut: after 70 such commands the count is
                // 70 and the list holds the 7th to the 70th.
                if (m_unreserved.size() > kUnreservedKept) m_unreserved.pop_front();
            }
            // The order is a ranking: a conflict hides an injected busy, busy hides an injected
            // check condition, and that hides an injected reply. Conflict and busy leave no sense
            // data.
            if (m_reservedBy && *m_reservedBy != initiator && !exempt) {
                outcome.status = kStatusReservationConflict;
            } else if (decision.busy) {
                outcome.status = kStatusBusy;
            } else if (decision.checkCondition) {
                outcome = Fail(initiator, *decision.checkCondition);
            } else if (decision.reply && direction == DataDirection::In) {
                // The smallest of the three wins: a 96-byte reply into a 64-byte buffer with a
                // limit of 36 moves 36 bytes.
                const std::size_t n = std::min({decision.reply->size(), data.size(), transferLimit});
                if (n != 0) std::memcpy(data.data(), decision.reply->data(), n);
                outcome.transferred = n;
            } else {
                outcome = Dispatch(initiator, cdb, direction, data, transferLimit);
            }
            // Runs of the scanner's own advance with every command it answers.
            m_runtime.modes.Tick(m_status);
        }
    }
    // Called once the lock is released, and only for commands that got a target status; the early
    // returns above skip it.
    m_faults.Answered();
    return outcome;
}

CommandOutcome ScannerEmulator::Fail(Initiator initiator, const SenseData& sense) {
    // Replaces any sense still pending for this initiator. The outcome reports 0 bytes, so a
    // caller that did move data must set the count afterwards.
    m_sense[initiator] = sense;
    return {.status = kStatusCheckCondition};
}

CommandOutcome ScannerEmulator::RequestSense(Initiator initiator, std::span<const std::uint8_t> cdb,
                                             std::span<std::uint8_t> data) {
    if (cdb.size() < 6) return Fail(initiator, Illegal(kAscInvalidFieldInCdb));
    SenseData sense;
    if (auto it = m_sense.find(initiator); it != m_sense.end()) {
        sense = it->second;
        // Sense is handed out once: a second request finds none and reports no sense. It is erased
        // before the allocation length is looked at, so a request for 0 bytes discards it as well.
        m_sense.erase(it);
    }
    std::uint8_t bytes[kSenseDataLength];
    EncodeSense(sense, bytes);
    // Allocation length 0 transfers nothing; more than 18 gets 18.
    const std::size_t n = std::min({std::size_t{cdb[4]}, kSenseDataLength, data.size()});
    if (n != 0) std::memcpy(data.data(), bytes, n);
    return {.transferred = n};
}

CommandOutcome ScannerEmulator::Dispatch(Initiator initiator, std::span<const std::uint8_t> cdb,
                                         DataDirection direction, std::span<std::uint8_t> data,
                                         std::size_t transferLimit) {
    if (cdb.empty()) return Fail(initiator, Illegal(kAscInvalidOpcode));
    const std::uint8_t opcode = cdb[0];
    const std::size_t needed = CdbLengthOf(opcode);
    if (needed == 0) return Fail(initiator, Illegal(kAscInvalidOpcode));
    // Every CDB index below rests on this check: INQUIRY reads up to byte 4, the vendor pages up
    // to byte 8.
    if (cdb.size() < needed) return Fail(initiator, Illegal(kAscInvalidFieldInCdb));

    // A read never delivers more than the buffer holds nor than a short
    // transfer allows.
    std::span<std::uint8_t> in = direction == DataDirection::In ? data : std::span<std::uint8_t>{};
    // Without a data-in direction `in` is empty, so an INQUIRY sent that way ends GOOD with 0
    // bytes.
    if (transferLimit < in.size()) in = in.first(transferLimit);

    switch (opcode) {
        case kOpTestUnitReady:
            return {};
        case kOpInquiry: {
            // Only the standard inquiry data is served; a request for a vital product data page,
            // or a page code without that bit, is refused.
            if ((cdb[1] & 0x01) != 0 || cdb[2] != 0) return Fail(initiator, Illegal(kAscInvalidFieldInCdb));
            std::uint8_t inquiry[96];
            m_profile.BuildInquiry(inquiry);
            const std::size_t n = std::min({std::size_t{cdb[4]}, sizeof(inquiry), in.size()});
            if (n != 0) std::memcpy(in.data(), inquiry, n);
            return {.transferred = n};
        }
        case kOpReserveUnit:
            // A plain assignment is enough, since Execute has already turned away any initiator
            // other than the holder; reserving twice changes nothing.
            m_reservedBy = initiator;
            return {};
        case kOpReleaseUnit:
            // Releasing another initiator's reservation is no error and
            // changes nothing.
            if (m_reservedBy == initiator) m_reservedBy.reset();
            return {};
        case kOpVendorRead:
        case kOpVendorWrite: {
            const DataDirection pageDirection =
                opcode == kOpVendorRead ? DataDirection::In : DataDirection::Out;
            VendorRequest request;
            request.opcode = opcode;
            request.code = cdb[2];
            request.qualifier = cdb[3];
            request.cdb = cdb.first(needed);
            // Big-endian in bytes 6 to 8: 00 01 00 is 256 bytes. With length 0 the direction is
            // not checked, as nothing moves.
            request.length = be::Get24(cdb.data() + 6);
            if (request.length != 0 && direction != pageDirection)
                return Fail(initiator, Illegal(kAscInvalidFieldInCdb));
            const VendorHandler handler = FindVendorPage(pageDirection, request.code);
            if (!handler) return Fail(initiator, Illegal(kAscInvalidFieldInCdb));
            // The handler sees a span cut to both the CDB's length and the buffer: 256 bytes asked
            // for with a 64-byte buffer gives it 64.
            if (pageDirection == DataDirection::In)
                request.reply = in.first(std::min<std::size_t>(request.length, in.size()));
            else
                request.data = std::span<const std::uint8_t>(data).first(
                    std::min<std::size_t>(request.length, data.size()));
            VendorContext context{m_profile, m_state, m_status, m_runtime};
            const PageResult result = handler(context, request);
            // Unlike the other command families below, a vendor page that fails reports no bytes
            // moved.
            if (result.checkCondition) return Fail(initiator, *result.checkCondition);
            const std::size_t limit =
                pageDirection == DataDirection::In ? request.reply.size() : request.data.size();
            return {.transferred = std::min(result.transferred, limit)};
        }
        default: {
            // The other command families (CommandPages.h).
            const CommandHandler handler = FindCommandPage(opcode);
            if (!handler) return Fail(initiator, Illegal(kAscInvalidOpcode));
            CommandRequest request;
            request.opcode = opcode;
            request.cdb = cdb.first(needed);
            request.direction = direction;
            // No length is read from the CDB here: the handler gets the whole usable buffer and
            // has to apply its command's own length.
            request.reply = in;
            if (direction == DataDirection::Out) request.data = data;
            VendorContext context{m_profile, m_state, m_status, m_runtime};
            const PageResult result = handler(context, request);
            const std::size_t moved = std::min(
                result.transferred, direction == DataDirection::Out ? data.size() : in.size());
            if (!result.checkCondition) return {.transferred = moved};
            // A command may end with CHECK CONDITION after moving data (a
            // read that meets the end of the page).
            CommandOutcome outcome = Fail(initiator, *result.checkCondition);
            outcome.transferred = moved;
            return outcome;
        }
    }
}

}  // namespace emu
