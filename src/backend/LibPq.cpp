/*
 * Looks up each libpq function by name and gathers the pointers in one LibPq table, so the program
 * needs no link to the library. The first LibPq::Get runs Load, which opens the library and calls
 * Bind per function; the result stays in a static that later calls read.
 */
#include "backend/LibPq.h"

#include <dlfcn.h>

namespace backend {

namespace {

struct Loaded {
    LibPq api{};
    bool ok = false;
    std::string error;
};

template <class F>
bool Bind(void* lib, const char* name, F& out, std::string& error) {
    // dlsym returns an untyped address; F comes from the field passed in, so each pointer gets the
    // signature its field declares.
    out = reinterpret_cast<F>(dlsym(lib, name));
    if (!out) error = std::string("libpq has no ") + name;
    return out != nullptr;
}

Loaded Load() {
    Loaded l;
    // RTLD_NOW resolves the library's undefined symbols here, so a broken installation fails at
    // load and not in a later query.
    void* lib = dlopen("libpq.so.5", RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
        const char* why = dlerror();
        l.error = std::string("cannot load the PostgreSQL client library libpq.so.5: ") + (why ? why : "unknown");
        return l;
    }
    LibPq& a = l.api;
    std::string& e = l.error;
    // The chain stops at the first missing name, so the error names that function and ok stays
    // false.
    l.ok = Bind(lib, "PQconnectdb", a.connectdb, e) && Bind(lib, "PQstatus", a.status, e) &&
           Bind(lib, "PQfinish", a.finish, e) && Bind(lib, "PQerrorMessage", a.errorMessage, e) &&
           Bind(lib, "PQsetNoticeProcessor", a.setNoticeProcessor, e) && Bind(lib, "PQprepare", a.prepare, e) &&
           Bind(lib, "PQexecPrepared", a.execPrepared, e) && Bind(lib, "PQexec", a.exec, e) &&
           Bind(lib, "PQresultStatus", a.resultStatus, e) &&
           Bind(lib, "PQresultErrorMessage", a.resultErrorMessage, e) && Bind(lib, "PQntuples", a.ntuples, e) &&
           Bind(lib, "PQnfields", a.nfields, e) && Bind(lib, "PQgetisnull", a.getisnull, e) &&
           Bind(lib, "PQgetvalue", a.getvalue, e) && Bind(lib, "PQgetlength", a.getlength, e) &&
           Bind(lib, "PQcmdTuples", a.cmdTuples, e) && Bind(lib, "PQclear", a.clear, e) &&
           Bind(lib, "PQtransactionStatus", a.transactionStatus, e);
    return l;  // the library stays mapped for the life of the process
}

}  // namespace

const LibPq* LibPq::Get(std::string& error) {
    // A failed load is kept too: later calls return the same error without trying again.
    static const Loaded loaded = Load();  // once, thread-safe
    if (!loaded.ok) error = loaded.error;
    return loaded.ok ? &loaded.api : nullptr;
}

}  // namespace backend
