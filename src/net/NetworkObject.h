#pragma once
// A networked object: made by the server for one connection (its player
// object) and mirrored on that client. The server writes its synchronized
// fields and sends it targeted calls; the owning client sends it commands.
// Derived classes give the call tables; this base does the framing.
#include <cstdint>

#include "net/ByteReader.h"
#include "net/ByteWriter.h"

namespace net {

class Connection;
class NetworkManager;

class NetworkObject {
public:
    virtual ~NetworkObject() = default;

    uint32_t ObjectId() const { return objectId_; }
    bool IsServer() const { return isServer_; }
    // Client side: this is the object the server made for this client.
    bool IsLocalPlayer() const { return isLocalPlayer_; }
    // Server: the owning client's connection. Client: the server connection.
    Connection* OwnerConnection() const { return connection_; }
    NetworkManager* Manager() const { return manager_; }

    // Server side: one command from the owning client. Returns false when the
    // call id is unknown or the arguments do not decode.
    virtual bool HandleCommand(uint16_t callId, ByteReader& args) = 0;
    // Server side: every synchronized field, in a fixed order.
    virtual void WriteSyncFields(ByteWriter& out) const = 0;

    // Client side: one targeted call; false when unknown or malformed.
    virtual bool HandleTargetCall(uint16_t callId, ByteReader& args) = 0;
    virtual bool ReadSyncFields(ByteReader& in) = 0;
    // Client side: this object just became the local player.
    virtual void OnStartLocalPlayer() {}

    bool SyncDirty() const { return syncDirty_; }

protected:
    // Server: a synchronized field changed; it reaches the owner before the
    // next targeted call or at the end of the frame, whichever is first.
    void MarkSyncDirty();
    // Server: true when targeted calls can go out (a server object with a connection).
    bool CanSendTargets() const { return isServer_ && connection_ != nullptr; }
    // Client: true when commands can go out (the local player, connected).
    bool CanSendCommands() const { return !isServer_ && isLocalPlayer_ && connection_ != nullptr; }
    // Frames a targeted call (server) or a command (client); write the
    // arguments into the returned writer, then EndCall(). Check CanSend* first.
    ByteWriter BeginTarget(uint16_t callId);
    ByteWriter BeginCommand(uint16_t callId);
    void EndCall();

private:
    friend class NetworkManager;
    void WriteSyncFrame();

    NetworkManager* manager_ = nullptr;
    Connection* connection_ = nullptr;
    uint32_t objectId_ = 0;
    bool isServer_ = false;
    bool isLocalPlayer_ = false;
    bool syncDirty_ = false;
};

}  // namespace net
