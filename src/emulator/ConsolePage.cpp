// The firmware's text console (vendor write and read 0x80). A command line
// is answered at once; the answer is read back with its own length (the
// whole reply, these four bytes included) as a big-endian 32-bit number in
// front. It stays readable until the next command.
#include <cstdlib>
#include <string>

#include "emulator/SettingsPages.h"
#include "platform/BigEndian.h"

namespace emu {

namespace {

constexpr const char* kConsoleBlock = "console";
constexpr std::size_t kHeaderLength = 4;
constexpr std::size_t kMaxCommandLength = 256;

std::string Answer(VendorContext& context, const std::string& line) {
    const std::size_t space = line.find(' ');
    const std::string command = line.substr(0, space);
    const std::string argument = space == std::string::npos ? std::string() : line.substr(space + 1);
    if (command == "linecycle") {
        char* end = nullptr;
        const long value = std::strtol(argument.c_str(), &end, 10);
        if (argument.empty() || *end != '\0' || value <= 0 || value > 0xFFFF)
            return "linecycle: invalid value\r\n";
        context.state.Set("linecycle", {static_cast<std::uint8_t>(value >> 8),
                                        static_cast<std::uint8_t>(value)});
        return "linecycle=" + std::to_string(value) + "\r\n";
    }
    if (command == "ver") return "firmware " + context.profile.revision + "\r\n";
    if (command == "help") return "help linecycle ver\r\n";
    return "unknown command: " + command + "\r\n";
}

}  // namespace

PageResult WriteConsoleCommandPage(VendorContext& context, const VendorRequest& request) {
    if (request.length == 0 || request.length > kMaxCommandLength ||
        request.data.size() != request.length)
        return WrongLength();
    std::string line(request.data.begin(), request.data.end());
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
    const std::string text = Answer(context, line);
    std::vector<std::uint8_t> reply(kHeaderLength + text.size());
    be::Put32(reply.data(), static_cast<std::uint32_t>(reply.size()));
    std::copy(text.begin(), text.end(), reply.begin() + kHeaderLength);
    context.state.Set(kConsoleBlock, std::move(reply));
    return Took(request.data.size());
}

PageResult ReadConsoleReplyPage(VendorContext& context, const VendorRequest& request) {
    auto reply = context.state.Get(kConsoleBlock);
    if (!reply || reply->size() < kHeaderLength) {
        const std::uint8_t empty[kHeaderLength] = {0, 0, 0, kHeaderLength};
        return ReplyWith(request, empty);
    }
    return ReplyWith(request, *reply);
}

}  // namespace emu
