// The sockets interface Linux and Windows share (getaddrinfo, the socket address structures,
// inet_ntop): the system's headers for it.
#pragma once

#if defined(_WIN32)
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#endif
