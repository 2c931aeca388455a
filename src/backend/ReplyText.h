#pragma once
// The text of a JSON reply. Never throws: bytes of stored text that are not
// valid UTF-8 come out as U+FFFD, so no stored value can make a reply fail.
#include <string>

#include "engine/Json.h"

namespace backend {

class ReplyText {
public:
    static std::string Of(const engine::Json& reply);
};

}  // namespace backend
