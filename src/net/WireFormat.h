#pragma once
// The wire format shared by both ends. A frame is a 32-bit little-endian
// payload length followed by the payload; the payload starts with one
// MessageKind byte. Every size read off the wire is checked against these
// limits before anything is allocated.
#include <cstddef>
#include <cstdint>

namespace net {

enum class MessageKind : uint8_t {
    AddPlayer = 1,   // client -> server: make my player object
    Spawn = 2,       // server -> client: u32 objectId of the client's own player object
    Sync = 3,        // server -> client: u32 objectId, the object's synchronized fields
    Command = 4,     // client -> server: u32 objectId, u16 callId, arguments
    TargetCall = 5,  // server -> client: u32 objectId, u16 callId, arguments
    Stamp = 6,       // server -> client: i64 steady-clock nanoseconds the batch was started (measurement)
};

constexpr size_t FrameHeaderBytes = 4;
constexpr size_t MaxFrameBytes = 16 * 1024;       // payload limit of one frame
constexpr size_t MaxStringBytes = 1024;           // one string's UTF-8 bytes
constexpr size_t MaxArrayCount = 64;              // elements of one array
constexpr size_t MaxPendingInputBytes = 64 * 1024;   // unread input before reading pauses
constexpr size_t MaxPendingOutputBytes = 512 * 1024; // unsent output before the peer is dropped

}  // namespace net
