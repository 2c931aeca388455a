#pragma once
// A test client speaking raw frames over a real loopback socket with blocking
// Asio calls on its own context, plus helpers that build frames by hand.
#include <asio.hpp>
#include <cstdint>
#include <string>
#include <vector>

#include "net/WireFormat.h"
#include "ServerFixture.h"

namespace servertest {

// A client speaking raw bytes with blocking Asio calls on its own context.
class RawClient {
public:
    // `from` picks the local address (any of 127.0.0.0/8 works on loopback).
    explicit RawClient(int port, const std::string& from = "") : socket_(context_) {
        if (!from.empty()) {
            socket_.open(asio::ip::tcp::v4());
            socket_.bind(asio::ip::tcp::endpoint(asio::ip::make_address(from), 0));
        }
        socket_.connect(asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), static_cast<uint16_t>(port)));
        socket_.non_blocking(true);
    }
    void Send(const std::vector<uint8_t>& bytes) {
        std::error_code ec;
        asio::write(socket_, asio::buffer(bytes), ec);
    }
    static std::vector<uint8_t> Frame(std::vector<uint8_t> payload) {
        std::vector<uint8_t> out;
        uint32_t n = static_cast<uint32_t>(payload.size());
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(n >> (8 * i)));
        out.insert(out.end(), payload.begin(), payload.end());
        return out;
    }
    // Reads what has arrived; false once the server closed the connection.
    bool Drain() {
        uint8_t buffer[4096];
        while (true) {
            std::error_code ec;
            size_t n = socket_.read_some(asio::buffer(buffer), ec);
            if (ec == asio::error::would_block) return true;
            if (ec) return false;
            received.insert(received.end(), buffer, buffer + n);
        }
    }
    std::vector<uint8_t> received;

private:
    asio::io_context context_;
    asio::ip::tcp::socket socket_;
};

inline std::vector<uint8_t> Le32(uint32_t v) {
    return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
}

inline std::vector<uint8_t> Command(uint32_t objectId, uint16_t callId, std::vector<uint8_t> args) {
    std::vector<uint8_t> p{static_cast<uint8_t>(net::MessageKind::Command)};
    auto id = Le32(objectId);
    p.insert(p.end(), id.begin(), id.end());
    p.push_back(uint8_t(callId));
    p.push_back(uint8_t(callId >> 8));
    p.insert(p.end(), args.begin(), args.end());
    return RawClient::Frame(p);
}

inline const std::vector<uint8_t> AddPlayerFrame = RawClient::Frame({static_cast<uint8_t>(net::MessageKind::AddPlayer)});

// A server fixture whose tests also speak raw frames.
class RawClientTest : public ServerFixture {
protected:
    // Frames until the raw client's connection is closed by the server.
    bool ClosedByServer(RawClient& raw) {
        for (int i = 0; i < 2000; ++i) {
            loop.RunFrame();
            transport.WaitForTraffic(0.001);
            if (!raw.Drain()) return true;
        }
        return false;
    }
    // The object id of a raw client's player, read off its spawn frame.
    uint32_t SpawnedObjectId(RawClient& raw) {
        raw.Send(AddPlayerFrame);
        for (int i = 0; i < 2000 && raw.received.size() < 9; ++i) {
            loop.RunFrame();
            transport.WaitForTraffic(0.001);
            raw.Drain();
        }
        if (raw.received.size() < 9 || raw.received[4] != static_cast<uint8_t>(net::MessageKind::Spawn)) return 0;
        const uint8_t* p = raw.received.data() + 5;
        return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    }
};

}  // namespace servertest
