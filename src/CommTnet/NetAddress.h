#pragma once
// The transport's address record (IP or IPX), also the form in which addresses travel inside
// handshake frames (14 bytes, little-endian).
#include <cstdint>
#include <cstring>

struct NetAddress {
    uint16_t kind = 0;   // 1 IP, 2 IPX, 0 ends a list
    uint16_t port = 0;   // host order; the IPX socket number for kind 2
    uint32_t ip = 0;     // IPv4 in host order; for kind 2 the network number's 4 bytes
    uint8_t node[6] = {};

    static constexpr int kSize = 14;

    static NetAddress ipv4(uint32_t hostOrder, uint16_t port = 0) {
        NetAddress a;
        a.kind = 1;
        a.ip = hostOrder;
        a.port = port;
        return a;
    }
    // Kinds match and the IPv4 address (kind 1) or the node (kind 2) is the same.
    bool sameAs(const NetAddress& o) const {
        if (kind != o.kind) return false;
        if (kind == 1) return ip == o.ip;
        if (kind == 2) return std::memcmp(node, o.node, 6) == 0;
        return false;
    }
    void write(uint8_t* p) const {
        p[0] = uint8_t(kind), p[1] = uint8_t(kind >> 8), p[2] = uint8_t(port), p[3] = uint8_t(port >> 8);
        if (kind == 2) {
            std::memcpy(p + 4, &ip, 4);
        } else {
            for (int i = 0; i < 4; ++i) p[4 + i] = uint8_t(ip >> (8 * i));
        }
        std::memcpy(p + 8, node, 6);
    }
    static NetAddress read(const uint8_t* p) {
        NetAddress a;
        a.kind = uint16_t(p[0] | p[1] << 8);
        a.port = uint16_t(p[2] | p[3] << 8);
        if (a.kind == 2) {
            std::memcpy(&a.ip, p + 4, 4);
        } else {
            a.ip = uint32_t(p[4]) | uint32_t(p[5]) << 8 | uint32_t(p[6]) << 16 | uint32_t(p[7]) << 24;
        }
        std::memcpy(a.node, p + 8, 6);
        return a;
    }
};
