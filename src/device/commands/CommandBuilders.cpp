/*
 * Turns scanner requests into command descriptor blocks and runs them through the one shared
 * request block, CmdSrb. A builder chooses the opcode and data type code, places its arguments
 * big-endian in the bytes that command expects, and passes the block, buffer and length to Send.
 * Send refuses what cannot go out, refills CmdSrb from zero and returns the status of CmdExecute.
 * As CmdSrb is shared, a caller must pick up the sense data and the received length before the
 * next command is sent.
 */
#include "device/commands/CommandBuilders.h"

#include <cstring>

#include "device/commands/CmdExecute.h"
#include "platform/BigEndian.h"

namespace {

// A 6- or 10-byte command descriptor block under construction. Blocks are
// built where they are declared, never returned by value: copying a block
// just written byte by byte stalls the processor for longer than the
// bytes take to write.
struct Cdb {
    // Starts as zeros, so a builder sets only the bytes its command uses. A 6-byte command leaves
    // the last four alone, and Send copies just the first `length` bytes.
    BYTE bytes[10] = {};
    BYTE length;
    explicit Cdb(BYTE opcode, BYTE cdbLength = 10) : length(cdbLength) { bytes[0] = opcode; }
};
constexpr BYTE kCdb6 = 6;

// Refuses a request that the wire cannot carry: nothing is sent.
DWORD Refuse() {
    // CmdExecute does not run for a refused request, so CmdSense and the transferred count still
    // belong to the command before it. The status is the same 0x104 that a transport failure
    // gives.
    std::memset(&CmdSrb, 0, sizeof(CmdSrb));
    CmdSrb.SRB_Status = SS_ERR;
    return CMD_STATUS_FAILED;
}

// Fills the whole block (everything not set is 0) and executes it.
// `direction` is SRB_DIR_IN or SRB_DIR_OUT.
DWORD Send(BYTE host, BYTE target, BYTE direction, const Cdb& cdb, const BYTE* buffer,
           DWORD length) {
    // Builders pack the length into their block without checking it, so the upper limit is
    // enforced here, before anything is executed.
    if (length > CMD_MAX_TRANSFER) return Refuse();
    // A null buffer passes only with length 0, the form used by commands that carry no data.
    if (length != 0 && buffer == nullptr) return Refuse();
    // Must come before the fields are set: without it a 6-byte command would leave bytes 6 to 9 of
    // an earlier 10-byte command in CDBByte.
    std::memset(&CmdSrb, 0, sizeof(CmdSrb));
    CmdSrb.SRB_HaId = host;
    CmdSrb.SRB_Target = target;
    CmdSrb.SRB_Flags = direction;
    CmdSrb.SRB_BufLen = length;
    // The block's pointer is not const: it also carries reads. Data sent to
    // the scanner is never written through it.
    CmdSrb.SRB_BufPointer = length != 0 ? const_cast<BYTE*>(buffer) : nullptr;
    CmdSrb.SRB_SenseLen = SENSE_LEN;
    CmdSrb.SRB_CDBLen = cdb.length;
    std::memcpy(CmdSrb.CDBByte, cdb.bytes, cdb.length);
    return CmdExecute();
}

// E0/E1/E8/E9 shape: op 00 code qual 00 00 len len len 00.
struct VendorCdb : Cdb {
    // Derived blocks add no members and only fill bytes, so Send can take them through a Cdb
    // reference. A length of 0x120 goes into bytes 6 to 8 as 00 01 20.
    VendorCdb(BYTE opcode, BYTE code, BYTE qualifier, DWORD length) : Cdb(opcode) {
        bytes[2] = code;
        bytes[3] = qualifier;
        be::Put24(bytes + 6, length);
    }
};

DWORD FixedRead(BYTE code, BYTE host, BYTE target, BYTE* buffer, DWORD length) {
    return Send(host, target, SRB_DIR_IN, VendorCdb(0xE0, code, 0, length), buffer, length);
}

DWORD FixedWrite(BYTE code, BYTE host, BYTE target, const BYTE* buffer, DWORD length) {
    return Send(host, target, SRB_DIR_OUT, VendorCdb(0xE1, code, 0, length), buffer, length);
}

constexpr DWORD MAX_24 = 0xFFFFFF;

}  // namespace

void BuildSetWindowParameters(const SCAN_WINDOW& w, BYTE* p) {
    std::memset(p, 0, SET_WINDOW_PARAM_LEN);
    // Bytes 6-7 give the length of the window descriptor that starts at byte 8: 64 bytes, up to
    // byte 71, where Vendor7to14 ends. A field added here must stay inside that range; bytes not
    // assigned below go out as zeros from the memset.
    be::Put16(p + 6, 64);
    p[8] = w.WindowId;
    be::Put16(p + 10, w.XResolution);
    be::Put16(p + 12, w.YResolution);
    be::Put32(p + 14, w.UpperLeftX);
    be::Put32(p + 18, w.UpperLeftY);
    be::Put32(p + 22, w.Width);
    be::Put32(p + 26, w.Length);
    p[30] = w.Brightness;
    p[31] = w.Threshold;
    p[32] = w.Contrast;
    p[33] = w.ImageComposition;
    p[34] = w.BitsPerPixel;
    be::Put16(p + 35, w.HalftonePattern);
    p[37] = w.PaddingType;
    be::Put16(p + 38, w.BitOrdering);
    p[40] = w.CompressionType;
    p[41] = w.CompressionArgument;
    std::memcpy(p + 49, w.Vendor1to5, 5);
    p[55] = w.Vendor6;
    be::Put32(p + 56, w.VendorW1);
    be::Put32(p + 60, w.VendorW2);
    std::memcpy(p + 64, w.Vendor7to14, 8);
}

DWORD CmdVendorRead(BYTE code, BYTE host, BYTE target, BYTE* buffer, DWORD length, BYTE qualifier) {
    return Send(host, target, SRB_DIR_IN, VendorCdb(0xE0, code, qualifier, length), buffer, length);
}

DWORD CmdVendorWrite(BYTE code, BYTE host, BYTE target, const BYTE* buffer, DWORD length,
                     BYTE qualifier) {
    return Send(host, target, SRB_DIR_OUT, VendorCdb(0xE1, code, qualifier, length), buffer,
                length);
}

DWORD CmdVendorReadQ3(BYTE code, BYTE host, BYTE target, BYTE* buffer, BYTE qualifier,
                      WORD argument, DWORD length) {
    VendorCdb cdb(0xE0, code, qualifier, length);
    // The 16-bit argument fills the two bytes between the qualifier and the length, so 0x0102 goes
    // out as 01 02 in bytes 4 and 5.
    be::Put16(cdb.bytes + 4, argument);
    return Send(host, target, SRB_DIR_IN, cdb, buffer, length);
}

DWORD CmdVendorReadQ4(BYTE code, BYTE host, BYTE target, BYTE* buffer, BYTE argument,
                      DWORD length) {
    VendorCdb cdb(0xE0, code, 0, length);
    // Here the argument is a single byte; the qualifier before it and byte 5 after it stay 0.
    cdb.bytes[4] = argument;
    return Send(host, target, SRB_DIR_IN, cdb, buffer, length);
}

DWORD CmdVendorWriteArg(BYTE code, BYTE host, BYTE target, DWORD argument24) {
    // The argument has three bytes on the wire: 0xFFFFFF still fits, while 0x1000000 is refused
    // rather than cut down to 0.
    if (argument24 > MAX_24) return Refuse();
    Cdb cdb(0xE1);
    cdb.bytes[2] = code;
    // Covers the qualifier's place and the two bytes after it. The length in bytes 6-8 stays 0, as
    // the argument travels in the block itself and no data follows.
    be::Put24(cdb.bytes + 3, argument24);
    return Send(host, target, SRB_DIR_OUT, cdb, nullptr, 0);
}

// The option pair uses the same block layout as the vendor pair, with opcodes 0xE8 and 0xE9; its
// write sends qualifier 0.
DWORD CmdOptionRead(BYTE code, BYTE host, BYTE target, BYTE* buffer, DWORD length, BYTE qualifier) {
    return Send(host, target, SRB_DIR_IN, VendorCdb(0xE8, code, qualifier, length), buffer, length);
}

DWORD CmdOptionWrite(BYTE code, BYTE host, BYTE target, const BYTE* buffer, DWORD length) {
    return Send(host, target, SRB_DIR_OUT, VendorCdb(0xE9, code, 0, length), buffer, length);
}

DWORD CmdReadShadingPlane(BYTE /*code*/, BYTE host, BYTE target, BYTE* buffer, DWORD length,
                          WORD argument) {
    // The data type sent is 0xBE whatever code the caller passes in.
    VendorCdb cdb(0xE0, 0xBE, 0, length);
    be::Put16(cdb.bytes + 4, argument);
    return Send(host, target, SRB_DIR_IN, cdb, buffer, length);
}

// These short forms bind one data type code each and send qualifier 0. CmdReadC5 with length 16
// sends E0 00 C5 00 00 00 00 00 10 00.
DWORD CmdRead9D(BYTE h, BYTE t, BYTE* b, DWORD l) { return FixedRead(0x9D, h, t, b, l); }
DWORD CmdRead94(BYTE h, BYTE t, BYTE* b, DWORD l) { return FixedRead(0x94, h, t, b, l); }
DWORD CmdReadC5(BYTE h, BYTE t, BYTE* b, DWORD l) { return FixedRead(0xC5, h, t, b, l); }
DWORD CmdReadB3(BYTE h, BYTE t, BYTE* b, DWORD l) { return FixedRead(0xB3, h, t, b, l); }
DWORD CmdReadA9(BYTE h, BYTE t, BYTE* b, DWORD l) { return FixedRead(0xA9, h, t, b, l); }
DWORD CmdReadC0(BYTE h, BYTE t, BYTE* b, DWORD l) { return FixedRead(0xC0, h, t, b, l); }
DWORD CmdRead97(BYTE h, BYTE t, BYTE* b, DWORD l) { return FixedRead(0x97, h, t, b, l); }
DWORD CmdReadC1(BYTE h, BYTE t, BYTE* b, DWORD l) { return FixedRead(0xC1, h, t, b, l); }
DWORD CmdReadC8(BYTE h, BYTE t, BYTE* b, DWORD l) { return FixedRead(0xC8, h, t, b, l); }
DWORD CmdRead95(BYTE h, BYTE t, BYTE* b, DWORD l) { return FixedRead(0x95, h, t, b, l); }
DWORD CmdRead85(BYTE h, BYTE t, BYTE* b, DWORD l) { return FixedRead(0x85, h, t, b, l); }
DWORD CmdRead7D(BYTE h, BYTE t, BYTE* b, DWORD l) { return FixedRead(0x7D, h, t, b, l); }
DWORD CmdReadC6(BYTE h, BYTE t, BYTE* b, DWORD l) { return FixedRead(0xC6, h, t, b, l); }
DWORD CmdReadC9(BYTE h, BYTE t, BYTE* b, DWORD l) { return FixedRead(0xC9, h, t, b, l); }
DWORD CmdWriteAB(BYTE h, BYTE t, const BYTE* b, DWORD l) { return FixedWrite(0xAB, h, t, b, l); }
DWORD CmdWrite9E(BYTE h, BYTE t, const BYTE* b, DWORD l) { return FixedWrite(0x9E, h, t, b, l); }
DWORD CmdWrite94(BYTE h, BYTE t, const BYTE* b, DWORD l) { return FixedWrite(0x94, h, t, b, l); }
DWORD CmdWriteB3(BYTE h, BYTE t, const BYTE* b, DWORD l) { return FixedWrite(0xB3, h, t, b, l); }
DWORD CmdWriteB7(BYTE h, BYTE t, const BYTE* b, DWORD l) { return FixedWrite(0xB7, h, t, b, l); }
DWORD CmdWrite95(BYTE h, BYTE t, const BYTE* b, DWORD l) { return FixedWrite(0x95, h, t, b, l); }
DWORD CmdWriteC9(BYTE h, BYTE t, const BYTE* b, DWORD l) { return FixedWrite(0xC9, h, t, b, l); }
DWORD CmdWriteC8(BYTE h, BYTE t, const BYTE* b, DWORD l) { return FixedWrite(0xC8, h, t, b, l); }

DWORD CmdReadC4(BYTE host, BYTE target, BYTE qualifier, BYTE* buffer, DWORD length) {
    VendorCdb cdb(0xE0, 0xC4, 0, length);
    // This command carries its qualifier in byte 5, so the usual place, byte 3, is sent as 0.
    cdb.bytes[5] = qualifier;
    return Send(host, target, SRB_DIR_IN, cdb, buffer, length);
}

DWORD CmdTestUnitReady(BYTE host, BYTE target) {
    // Commands without data also go out as SRB_DIR_OUT, so that simulation mode counts no received
    // bytes for them.
    return Send(host, target, SRB_DIR_OUT, Cdb(0x00, kCdb6), nullptr, 0);
}

DWORD CmdReserveUnit(BYTE host, BYTE target, DWORD argument) {
    Cdb cdb(0x16, kCdb6);
    // The 32-bit argument takes bytes 2 to 5, which fills the 6-byte block exactly to its end.
    be::Put32(cdb.bytes + 2, argument);
    return Send(host, target, SRB_DIR_OUT, cdb, nullptr, 0);
}

DWORD CmdReleaseUnit(BYTE host, BYTE target) {
    return Send(host, target, SRB_DIR_OUT, Cdb(0x17, kCdb6), nullptr, 0);
}

DWORD CmdScan(BYTE host, BYTE target) {
    return Send(host, target, SRB_DIR_OUT, Cdb(0x1B, kCdb6), nullptr, 0);
}

DWORD CmdSetWindow(BYTE host, BYTE target, const SCAN_WINDOW* window) {
    Cdb cdb(0x24);
    // A null window still sends the command, with length 0 in the block and no parameter data.
    if (window == nullptr) return Send(host, target, SRB_DIR_OUT, cdb, nullptr, 0);
    BYTE parameters[SET_WINDOW_PARAM_LEN];
    BuildSetWindowParameters(*window, parameters);
    // Only the lowest byte of the length field is set, so the parameter length has to stay below
    // 256.
    cdb.bytes[8] = static_cast<BYTE>(SET_WINDOW_PARAM_LEN);
    return Send(host, target, SRB_DIR_OUT, cdb, parameters, SET_WINDOW_PARAM_LEN);
}

DWORD CmdReadImage(BYTE host, BYTE target, DWORD length, BYTE* buffer, BYTE byte4, BYTE byte5) {
    // Byte 2, the data type, stays 0 for image data; the reads below use the same opcode and
    // choose other data by setting that byte.
    Cdb cdb(0x28);
    cdb.bytes[4] = byte4;
    cdb.bytes[5] = byte5;
    be::Put24(cdb.bytes + 6, length);
    return Send(host, target, SRB_DIR_IN, cdb, buffer, length);
}

DWORD CmdReadDeskewInfo(BYTE host, BYTE target, DWORD length, BYTE* buffer, BYTE byte4) {
    Cdb cdb(0x28);
    cdb.bytes[2] = 0x98;
    cdb.bytes[4] = byte4;
    be::Put24(cdb.bytes + 6, length);
    return Send(host, target, SRB_DIR_IN, cdb, buffer, length);
}

DWORD CmdReadPixelSize(BYTE host, BYTE target, PIXEL_SIZE* size, BYTE qualifier) {
    BYTE reply[16] = {};
    Cdb cdb(0x28);
    cdb.bytes[2] = 0x80;
    cdb.bytes[5] = qualifier;
    be::Put24(cdb.bytes + 6, sizeof(reply));
    const DWORD status = Send(host, target, SRB_DIR_IN, cdb, reply, sizeof(reply)) & 0xFFFF;
    // In simulation mode the command succeeds but the reply is still all zeros, so the caller's
    // sizes are left as they were. The same holds for a failed command.
    if (status == 0 && size != nullptr && SimulationMode != 1) {
        size->PixelsPerLine = be::Get32(reply);
        size->Lines = be::Get32(reply + 4);
        size->PagePixels = be::Get32(reply + 8);
    }
    return status;
}

DWORD CmdReadConfigPage(BYTE host, BYTE target, BYTE* buffer) {
    Cdb cdb(0x28);
    cdb.bytes[2] = 0x93;
    // The length is fixed, so the caller's buffer must have room for 32 bytes; Send refuses a null
    // one.
    be::Put24(cdb.bytes + 6, 32);
    return Send(host, target, SRB_DIR_IN, cdb, buffer, 32);
}

DWORD CmdGetDataBufferStatus(BYTE host, BYTE target, DATA_BUFFER_STATUS* status) {
    BYTE reply[12] = {};
    Cdb cdb(0x34);
    be::Put24(cdb.bytes + 6, sizeof(reply));
    const DWORD result = Send(host, target, SRB_DIR_IN, cdb, reply, sizeof(reply)) & 0xFFFF;
    if (result == 0 && status != nullptr && SimulationMode != 1) {
        // The 12-byte reply mixes widths: three bytes of length, one skipped, the block byte, one
        // skipped, then two more 3-byte counts. A reply starting 00 10 00 gives a DataLength of
        // 4096.
        status->DataLength = be::Get24(reply);
        status->Block = reply[4];
        status->AvailableBuffer = be::Get24(reply + 6);
        status->FilledData = be::Get24(reply + 9);
    }
    return result;
}

DWORD CmdReadFlash(BYTE host, BYTE target, DWORD address24, BYTE* buffer, DWORD length) {
    if (address24 > MAX_24) return Refuse();
    VendorCdb cdb(0xE0, 0x96, 0, length);
    // The address is written after the constructor has run, because it replaces the qualifier in
    // byte 3 and ends at byte 5, right before the length.
    be::Put24(cdb.bytes + 3, address24);
    return Send(host, target, SRB_DIR_IN, cdb, buffer, length);
}

DWORD CmdWriteFlash(BYTE host, BYTE target, DWORD address24, const BYTE* buffer, DWORD length) {
    // A wrapped flash address would overwrite the wrong area: refuse it.
    if (address24 > MAX_24) return Refuse();
    // Code 0xA9 means a flash write only under opcode 0xE1; CmdReadA9 sends the same code under
    // 0xE0.
    VendorCdb cdb(0xE1, 0xA9, 0, length);
    be::Put24(cdb.bytes + 3, address24);
    return Send(host, target, SRB_DIR_OUT, cdb, buffer, length);
}

namespace {

struct Flash32Cdb : Cdb {
    Flash32Cdb(BYTE opcode, DWORD address, DWORD length) : Cdb(opcode) {
        // A full 32-bit address takes bytes 3 to 6 and pushes the length to bytes 7 to 9, one
        // later than in the vendor layout. Address 0x00123456 with length 0x100 gives 00 12 34 56
        // 00 01 00. No range check is needed, as each DWORD address fits.
        be::Put32(bytes + 3, address);
        be::Put24(bytes + 7, length);
    }
};

struct MemoryCdb : Cdb {
    MemoryCdb(BYTE opcode, DWORD address, DWORD length, BYTE bank) : Cdb(opcode) {
        // Only the lowest bit of the bank is sent, so bank 3 goes out as 1 and bank 2 as 0.
        bytes[1] = bank & 1;
        // There is no data type code here: the address begins at byte 2, and the length keeps its
        // usual place in bytes 6 to 8.
        be::Put32(bytes + 2, address);
        be::Put24(bytes + 6, length);
    }
};

}  // namespace

DWORD CmdReadFlash32(BYTE host, BYTE target, BYTE* buffer, DWORD address, DWORD length) {
    return Send(host, target, SRB_DIR_IN, Flash32Cdb(0xF0, address, length), buffer, length);
}

DWORD CmdWriteFlash32(BYTE host, BYTE target, const BYTE* buffer, DWORD address, DWORD length) {
    return Send(host, target, SRB_DIR_OUT, Flash32Cdb(0xF1, address, length), buffer, length);
}

DWORD CmdReadMemory(BYTE host, BYTE target, DWORD address, BYTE* buffer, DWORD length, BYTE bank) {
    return Send(host, target, SRB_DIR_IN, MemoryCdb(0xE2, address, length, bank), buffer, length);
}

DWORD CmdWriteMemory(BYTE host, BYTE target, DWORD address, const BYTE* buffer, DWORD length,
                     BYTE bank) {
    return Send(host, target, SRB_DIR_OUT, MemoryCdb(0xE3, address, length, bank), buffer, length);
}

DWORD CmdWriteE4(BYTE host, BYTE target, const BYTE* buffer, DWORD length) {
    Cdb cdb(0xE4);
    be::Put24(cdb.bytes + 6, length);
    return Send(host, target, SRB_DIR_OUT, cdb, buffer, length);
}

DWORD CmdReboot(BYTE host, BYTE target, BYTE argument) {
    // Built from a plain Cdb because there is no data: the length bytes stay 0 and the argument
    // goes into byte 4, not into the qualifier.
    Cdb cdb(0xE1);
    cdb.bytes[2] = 0xEF;
    cdb.bytes[4] = argument;
    return Send(host, target, SRB_DIR_OUT, cdb, nullptr, 0);
}
