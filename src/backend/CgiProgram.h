#pragma once
// The match scripts as a CGI program. The script is chosen by the basename
// of SCRIPT_FILENAME; the form body (CONTENT_LENGTH bytes) comes on standard
// input; the answer is CGI headers, a blank line (CR LF CR LF) and the JSON
// body. Standard error stays silent unless the program itself failed.
//
// Configuration: the file named by HOKM_BACKEND_CONFIG, else
// /etc/hokm/backend.toml (the same file the web service reads).
#include <functional>
#include <iosfwd>
#include <string>

namespace backend {

class BackendService;

class CgiProgram {
public:
    using Env = std::function<std::string(const std::string& name)>;

    static constexpr const char* kConfigVariable = "HOKM_BACKEND_CONFIG";
    static constexpr const char* kDefaultConfig = "/etc/hokm/backend.toml";

    // The whole program: settings, store, one request. Returns the exit status.
    static int Main(const Env& env, std::istream& in, std::ostream& out, std::ostream& err);

    // One request against a running service: the CGI response text. Sets
    // failure to a line for standard error when the request itself is unusable.
    static std::string Respond(BackendService& service, const Env& env, std::istream& in, std::string& failure);

    static std::string Basename(const std::string& path);
};

}  // namespace backend
