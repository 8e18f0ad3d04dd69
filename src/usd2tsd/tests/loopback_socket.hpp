#pragma once

// A listening TCP socket on 127.0.0.1 at a port the system picks, for the
// loopback servers of the download tests.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace usd2tsd::testing {

struct LoopbackListener {
    int fd = -1;
    int port = 0;
};

inline LoopbackListener listen_on_loopback(int backlog) {
    LoopbackListener out;
    out.fd = ::socket(AF_INET, SOCK_STREAM, 0);
    const int yes = 1;
    ::setsockopt(out.fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(out.fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(out.fd, backlog);
    socklen_t size = sizeof address;
    ::getsockname(out.fd, reinterpret_cast<sockaddr*>(&address), &size);
    out.port = ntohs(address.sin_port);
    return out;
}

}  // namespace usd2tsd::testing
