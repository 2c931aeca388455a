// hokm-backend-cgi: the backend's match scripts (entry fee, rewards) as a CGI
// program, run by the game server as its CGI interpreter.
#include <cstdlib>
#include <iostream>

#include "backend/CgiProgram.h"

int main() {
    auto env = [](const std::string& name) {
        const char* v = std::getenv(name.c_str());
        return std::string(v ? v : "");
    };
    return backend::CgiProgram::Main(env, std::cin, std::cout, std::cerr);
}
