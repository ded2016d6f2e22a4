/*
 * Wraps the still-image calls that the tests repeat and sends one command through `Escape` in a
 * choice of three request layouts. Tests call `CreateService` first, pass its object to `Open` or
 * `List`, and hand the opened device to `Send`. The differing ways of reporting status and byte
 * count end up in one `Sent`, so a test can compare layouts. A failed call is recorded as a test
 * failure without ending the test.
 */
#include "platform/sti/StiTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace sti_test {

StillImagePtr CreateService() {
    IStillImage* sti = nullptr;
    EXPECT_EQ(StiCreateInstance(nullptr, STI_VERSION, &sti, nullptr), S_OK);
    return StillImagePtr(sti);
}

DevicePtr Open(IStillImage& sti, const std::u16string& name) {
    IStiDevice* device = nullptr;
    EXPECT_EQ(sti.CreateDevice(name.c_str(), STI_DEVICE_CREATE_STATUS, &device, nullptr), S_OK);
    return DevicePtr(device);
}

std::vector<STI_DEVICE_INFORMATION> List(IStillImage& sti) {
    DWORD count = 0;
    void* buffer = nullptr;
    EXPECT_EQ(sti.GetDeviceList(StiDeviceTypeDefault, 0, &count, &buffer), S_OK);
    const auto* entries = static_cast<const STI_DEVICE_INFORMATION*>(buffer);
    // With no devices, count 0 and a null buffer give an empty vector. The entries are copied out
    // because the buffer is freed right after.
    std::vector<STI_DEVICE_INFORMATION> list(entries, entries + count);
    LocalFree(buffer);
    return list;
}

const char* LayoutName(Layout layout) {
    switch (layout) {
        case Layout::Packed: return "packed";
        case Layout::Raw: return "raw";
        case Layout::Wow64: return "wow64";
    }
    return "?";
}

Sent Send(IStiDevice& device, Layout layout, const Bytes& cdb, DWORD direction, Bytes& data,
          DWORD length) {
    Sent sent;
    // The default length of 0xFFFFFFFF thus becomes the size of `data`.
    length = std::min(length, static_cast<DWORD>(data.size()));
    switch (layout) {
        case Layout::Packed: {
            // The preset shows up in the result if the driver leaves the word unwritten.
            DWORD status = 0xDEAD;
            DWORD moved = 0xDEAD;
            StiPackedRequest request{};
            request.direction = direction;
            std::copy_n(cdb.begin(), std::min<std::size_t>(cdb.size(), STI_MAX_CDB_LENGTH), request.cdb);
            request.cdbLength = static_cast<WORD>(cdb.size());
            request.dataLength = length;
            request.data = length == 0 ? nullptr : data.data();
            request.status = &status;
            request.transferred = &moved;
            // The request goes in by its address with size 0; results come back through the
            // pointers inside it, not through the output arguments.
            sent.hr = device.Escape(STI_ESCAPE_EXECUTE, &request, 0, nullptr, 0, nullptr);
            sent.statusWord = status;
            sent.transferred = moved;
            break;
        }
        case Layout::Raw: {
            DWORD returned = 0xDEAD;
            Bytes cdbCopy = cdb;
            sent.hr = device.Escape(direction == STI_DIRECTION_OUT ? STI_ESCAPE_RAW_WRITE : STI_ESCAPE_RAW_READ,
                                    cdbCopy.data(), static_cast<DWORD>(cdbCopy.size()),
                                    length == 0 ? nullptr : data.data(), length, &returned);
            // This layout carries no status word, so one is derived from the HRESULT.
            sent.statusWord = SUCCEEDED(sent.hr) ? STI_STATUS_COMPLETED : 0;
            sent.transferred = returned;
            break;
        }
        case Layout::Wow64: {
            // A command without data goes the same way as OUT and gets no room for incoming data.
            const bool out = direction == STI_DIRECTION_OUT || direction == STI_DIRECTION_NONE;
            const bool in = direction == STI_DIRECTION_IN;
            Bytes input = sti_wow64::BuildInput(direction, cdb.data(), static_cast<WORD>(cdb.size()),
                                                length, data.data(), out);
            Bytes output(sti_wow64::OutputSize(length, in), 0);
            DWORD returned = 0;
            sent.hr = device.Escape(STI_ESCAPE_EXECUTE, input.data(), static_cast<DWORD>(input.size()),
                                    output.data(), static_cast<DWORD>(output.size()), &returned);
            sent.statusWord = sti_le::Get32(output.data());
            sent.transferred = returned;
            if (in) std::copy_n(output.begin() + sti_wow64::kOutData, length, data.begin());
            break;
        }
    }
    return sent;
}

// Builds a ten-byte command with the length in bytes 6 to 8, high byte first: 0x012345 is stored
// as 01 23 45. Bits above the low 24 are dropped.
Bytes VendorCdb(BYTE opcode, BYTE code, DWORD length) {
    return {opcode, 0, code, 0, 0, 0, static_cast<BYTE>(length >> 16), static_cast<BYTE>(length >> 8),
            static_cast<BYTE>(length), 0};
}

}  // namespace sti_test
