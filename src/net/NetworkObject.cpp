/*
 * Frames an object's outgoing sync data, targeted calls and commands on its connection; syncDirty_
 * merges field changes until the next targeted call or flush.
 */
#include "net/NetworkObject.h"

#include "net/Connection.h"

namespace net {

void NetworkObject::MarkSyncDirty() {
    if (!isServer_) return;
    syncDirty_ = true;
    if (connection_) connection_->RequestFlush();
}

void NetworkObject::WriteSyncFrame() {
    if (!syncDirty_ || !connection_) return;
    // A later change sets the flag again and requests another frame.
    syncDirty_ = false;
    ByteWriter w = connection_->BeginFrame(MessageKind::Sync);
    w.U32(objectId_);
    WriteSyncFields(w);
    connection_->EndFrame();
}

ByteWriter NetworkObject::BeginTarget(uint16_t callId) {
    // Field changes made before this call reach the client before it.
    WriteSyncFrame();
    ByteWriter w = connection_->BeginFrame(MessageKind::TargetCall);
    w.U32(objectId_);
    w.U16(callId);
    return w;
}

// Header order must match the reads in OnServerFrame: object id, then call id.
ByteWriter NetworkObject::BeginCommand(uint16_t callId) {
    ByteWriter w = connection_->BeginFrame(MessageKind::Command);
    w.U32(objectId_);
    w.U16(callId);
    return w;
}

void NetworkObject::EndCall() { connection_->EndFrame(); }

}  // namespace net
