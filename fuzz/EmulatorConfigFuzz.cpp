// The emulator configuration file (Emulator.ini, or the file
// HARROWFELD_EMULATOR names): the fuzzer's bytes are the file, loaded as
// the still-image service loads it. Every scanner it lists must then open by
// the name the device list gives, and answer its driver's questions and an
// INQUIRY.
//
// A state file it names is made in the configuration's folder (a fresh one
// for every input); an input holding a '/' could name a file anywhere, so it
// is passed over.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "PropertyFailed.h"
#include "ScratchFolder.h"
#include "platform/sti/EmulatedDevices.h"
#include "platform/sti/EmulatedProvider.h"
#include "platform/sti/StillImage.h"

namespace {

const ScratchFolder& Scratch() {
    static const ScratchFolder folder;
    return folder;
}

// Opens every listed device and asks it what the connection library asks.
void OpenEveryDevice() {
    IStillImage* service = nullptr;
    if (StiCreateInstance(nullptr, STI_VERSION, &service, nullptr) != S_OK) PropertyFailed("the service did not start");
    DWORD count = 0;
    void* buffer = nullptr;
    if (service->GetDeviceList(StiDeviceTypeScanner, 0, &count, &buffer) != S_OK)
        PropertyFailed("the device list could not be had");
    const auto* entries = static_cast<const STI_DEVICE_INFORMATION*>(buffer);
    for (DWORD i = 0; i < count; ++i) {
        IStiDevice* device = nullptr;
        // A device the list shows is opened by the name the list shows.
        if (service->CreateDevice(entries[i].szDeviceInternalName, 0, &device, nullptr) != S_OK)
            PropertyFailed("a device of the list does not open by the name the list gives");
        BYTE mode = 0;
        DWORD got = 0;
        device->Escape(STI_ESCAPE_REQUEST_MODE, nullptr, 0, &mode, sizeof mode, &got);
        BYTE inquiry[96] = {};
        DWORD status = 0, transferred = 0;
        StiPackedRequest request{};
        request.direction = STI_DIRECTION_IN;
        request.cdb[0] = 0x12;
        request.cdb[4] = sizeof inquiry;
        request.cdbLength = 6;
        request.dataLength = sizeof inquiry;
        request.data = inquiry;
        request.status = &status;
        request.transferred = &transferred;
        if (device->LockDevice(1000) == S_OK) {
            device->Escape(STI_ESCAPE_EXECUTE, &request, sizeof request, nullptr, 0, nullptr);
            device->UnLockDevice();
        }
        device->Release();
    }
    LocalFree(buffer);
    service->Release();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::filesystem::path folder = Scratch().Path() / "run";
    const std::string config = (folder / "Emulator.ini").string();
    static const bool setUp = [&config] {
        setenv("HARROWFELD_EMULATOR", config.c_str(), 1);
        // The service reads the configuration once, when it first starts:
        // let that be now, with no file, so that every input is loaded the
        // same way below.
        IStillImage* service = nullptr;
        if (StiCreateInstance(nullptr, STI_VERSION, &service, nullptr) == S_OK) service->Release();
        return true;
    }();
    (void)setUp;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    if (bytes.find('/') != std::string_view::npos) return 0;

    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    Scratch().Write("run/Emulator.ini", bytes);
    std::vector<std::string> problems;
    sti::emulated::LoadConfiguration(&problems);
    OpenEveryDevice();
    sti::ClearEmulatedDevices();
    return 0;
}
