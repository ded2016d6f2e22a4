// The system bus's address as the environment gives it: whatever the text,
// an address is a unix socket whose length connect() can take, and a path
// is given with its end mark inside the socket address.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>

#include "PropertyFailed.h"
#include "platform/power/BusAddress.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string list(reinterpret_cast<const char*>(data), size);
    const std::optional<UnixSocketAddress> socket = FirstUnixSocket(list);
    if (!socket) return 0;
    if (list.compare(0, 5, "unix:") != 0) PropertyFailed("a socket from an address of another transport");
    if (socket->address.sun_family != AF_UNIX) PropertyFailed("a socket of another family");
    if (socket->length <= offsetof(sockaddr_un, sun_path) || socket->length > sizeof(sockaddr_un))
        PropertyFailed("a socket length connect() cannot take");
    const std::size_t name = socket->length - offsetof(sockaddr_un, sun_path);
    const bool abstract = socket->address.sun_path[0] == '\0';
    if (!abstract && socket->address.sun_path[name - 1] != '\0') PropertyFailed("a path without its end mark");
    return 0;
}
