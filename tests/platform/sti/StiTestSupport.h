#pragma once
// Small helpers of the still-image tests: owning pointers for the service's
// objects and the three ways of sending one SCSI command through Escape.
#include <memory>
#include <ostream>
#include <vector>

#include "platform/sti/StillImage.h"

namespace sti_test {

using Bytes = std::vector<BYTE>;

struct ReleaseObject {
    template <typename T>
    void operator()(T* p) const {
        if (p) p->Release();
    }
};
using StillImagePtr = std::unique_ptr<IStillImage, ReleaseObject>;
using DevicePtr = std::unique_ptr<IStiDevice, ReleaseObject>;

StillImagePtr CreateService();
DevicePtr Open(IStillImage& sti, const std::u16string& name);
std::vector<STI_DEVICE_INFORMATION> List(IStillImage& sti);

enum class Layout { Packed, Raw, Wow64 };
const char* LayoutName(Layout layout);
inline void PrintTo(Layout layout, std::ostream* os) { *os << LayoutName(layout); }

struct Sent {
    HRESULT hr = S_OK;
    DWORD statusWord = 0;        // the driver's status word (raw layout: 1 when the escape succeeded)
    DWORD transferred = 0;       // the count the driver reported (WOW64: 68 + bytes)
};

// Sends one command. `data` is the data buffer: read into for direction IN,
// written from for OUT; the request's data length is its size, or `length`
// when that is smaller (the bytes beyond stay as guards).
Sent Send(IStiDevice& device, Layout layout, const Bytes& cdb, DWORD direction, Bytes& data,
          DWORD length = 0xFFFFFFFF);

Bytes VendorCdb(BYTE opcode, BYTE code, DWORD length);

}  // namespace sti_test
