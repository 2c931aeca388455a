#include "protocol/HokmCalls.h"

namespace protocol {

// A switch over every listed id: two records with the same id do not compile.
const char* HokmCallName(uint16_t callId) {
    switch (callId) {
#define HOKM_CALL_NAME_CASE(Call) \
    case Call::kId:               \
        return Call::kName;
        HOKM_COMMANDS(HOKM_CALL_NAME_CASE)
        HOKM_TARGET_CALLS(HOKM_CALL_NAME_CASE)
#undef HOKM_CALL_NAME_CASE
    }
    return "unknown call";
}

}  // namespace protocol
