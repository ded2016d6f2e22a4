/*
 * Turns the first entry of a bus address list into a socket address ready for connect().
 * FirstUnixSocket walks the entry's comma-separated pairs to the first path or abstract key, and
 * Unescape decodes that value before it is copied. Every failure comes back as an empty optional.
 */
#include "platform/power/BusAddress.h"

#include <cstddef>
#include <cstring>

namespace {

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A value with its %xx escapes undone; none when an escape is broken.
std::optional<std::string> Unescape(const std::string& value) {
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '%') {
            out += value[i];
            continue;
        }
        // Both hex digits must lie inside the value: in "a%2" the escape starts at 1, and 1 + 2
        // reaches the size 3, so it is broken.
        if (i + 2 >= value.size()) return std::nullopt;
        const int high = HexDigit(value[i + 1]);
        const int low = HexDigit(value[i + 2]);
        if (high < 0 || low < 0) return std::nullopt;
        out += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return out;
}

}  // namespace

std::optional<UnixSocketAddress> FirstUnixSocket(const std::string& list) {
    const std::string entry = list.substr(0, list.find(';'));
    const std::string kUnix = "unix:";
    if (entry.compare(0, kUnix.size(), kUnix) != 0) return std::nullopt;
    std::size_t begin = kUnix.size();
    while (begin <= entry.size()) {
        std::size_t end = entry.find(',', begin);
        if (end == std::string::npos) end = entry.size();
        const std::string pair = entry.substr(begin, end - begin);
        // After the last pair this is one past the size, which ends the loop.
        begin = end + 1;
        const std::size_t equals = pair.find('=');
        if (equals == std::string::npos) continue;
        const std::string key = pair.substr(0, equals);
        if (key != "path" && key != "abstract") continue;
        const std::optional<std::string> name = Unescape(pair.substr(equals + 1));
        UnixSocketAddress socket;
        socket.address.sun_family = AF_UNIX;
        // An abstract name begins with a zero byte and has no end mark.
        const std::size_t offset = key == "abstract" ? 1 : 0;
        // The >= keeps at least one byte of the zeroed sun_path free, which ends a path.
        if (!name || name->empty() || offset + name->size() >= sizeof socket.address.sun_path) return std::nullopt;
        std::memcpy(socket.address.sun_path + offset, name->data(), name->size());
        // The path "/ab" counts 3 bytes and its end mark, the abstract name "abc" its leading zero
        // and 3 bytes.
        socket.length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset + name->size() +
                                               (key == "path" ? 1 : 0));
        return socket;
    }
    return std::nullopt;
}
