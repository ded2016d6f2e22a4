// The socket the sleep monitor knocks on, read from the bus address the
// environment gives: only a unix socket is knocked on, and a name the
// socket address cannot hold is no address at all.
#include <gtest/gtest.h>

#include <cstddef>
#include <optional>
#include <string>

#include "platform/power/BusAddress.h"

namespace bus_address_test {
namespace {

TEST(BusAddress, TheFirstUnixSocketOfTheList) {
    const std::string longest(sizeof(sockaddr_un::sun_path) - 1, 'a');
    struct Case {
        const char* name;
        std::string list;
        std::optional<std::string> path;  // the bytes of sun_path connect() is given; none: not knocked on
    };
    const Case cases[] = {
        {"a path with the daemon's id", "unix:path=/run/dbus/system_bus_socket,guid=0123",
         std::string("/run/dbus/system_bus_socket\0", 28)},
        {"the path after other keys", "unix:guid=1,path=/tmp/bus", std::string("/tmp/bus\0", 9)},
        {"an abstract name: a zero byte first, no end mark", "unix:abstract=/tmp/dbus-x", std::string("\0/tmp/dbus-x", 12)},
        {"escapes undone", "unix:path=/tmp/a%20b%2c", std::string("/tmp/a b,\0", 10)},
        {"only the first of the list", "unix:path=/a;unix:path=/b", std::string("/a\0", 3)},
        {"the longest path that fits", "unix:path=" + longest, longest + '\0'},
        {"a path one byte too long", "unix:path=" + longest + "a", std::nullopt},
        {"an abstract name one byte too long", "unix:abstract=" + longest, std::nullopt},
        {"another transport", "tcp:host=localhost,port=1234", std::nullopt},
        {"a unix socket only second in the list", "tcp:host=h,port=1;unix:path=/b", std::nullopt},
        {"a broken escape", "unix:path=/tmp/a%2", std::nullopt},
        {"an escape of no hex digits", "unix:path=/tmp/a%zz", std::nullopt},
        {"an empty path", "unix:path=", std::nullopt},
        {"no path at all", "unix:tmpdir=/tmp", std::nullopt},
        {"nothing", "", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<UnixSocketAddress> socket = FirstUnixSocket(c.list);
        ASSERT_EQ(socket.has_value(), c.path.has_value());
        if (!socket) continue;
        EXPECT_EQ(socket->address.sun_family, AF_UNIX);
        ASSERT_EQ(socket->length, offsetof(sockaddr_un, sun_path) + c.path->size());
        EXPECT_EQ(std::string(socket->address.sun_path, c.path->size()), *c.path);
    }
}

}  // namespace
}  // namespace bus_address_test
