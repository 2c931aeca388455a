#pragma once
// Form bodies (application/x-www-form-urlencoded) as RFC 3986 has them:
// letters, digits and -._~ stay as they are, every other byte becomes %XX
// (space as %20). Used by the HTTP client, the game server's CGI bodies and
// the backend's tests; pure functions, any thread.
#include <string>
#include <utility>
#include <vector>

namespace engine {

using FormFields = std::vector<std::pair<std::string, std::string>>;

std::string PercentEncode(const std::string& text);
// "name=value" pairs joined by '&', in the given order.
std::string EncodeForm(const FormFields& fields);

}  // namespace engine
