/*
 * Dumps a reply as compact JSON, without indentation or line breaks.
 */
#include "backend/ReplyText.h"

namespace backend {

std::string ReplyText::Of(const engine::Json& reply) {
    return reply.dump(-1, ' ', false, engine::Json::error_handler_t::replace);
}

}  // namespace backend
