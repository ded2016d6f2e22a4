#pragma once
// The socket of a D-Bus address list, as the environment gives it
// ("unix:path=/run/dbus/system_bus_socket,guid=..." or "unix:abstract=name",
// several separated by ';').
#include <sys/socket.h>
#include <sys/un.h>

#include <optional>
#include <string>

struct UnixSocketAddress {
    sockaddr_un address{};
    socklen_t length = 0;  // what connect() is given: the family and the name
};

// The unix socket of the list's first address, its %xx escapes undone;
// none for any other transport, a broken escape, or a name the socket
// address cannot hold.
std::optional<UnixSocketAddress> FirstUnixSocket(const std::string& list);
