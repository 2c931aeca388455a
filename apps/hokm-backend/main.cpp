// hokm-backend: the backend web service (accounts, sessions, currencies,
// items, season leaderboard) over HTTP(S).
//   hokm-backend [--config FILE] [--port P] [--data-dir D] [--api-key K]
//                [--store sqlite|postgres] [--pg DSN]
#include <fstream>
#include <iostream>

#include "backend/BackendConfig.h"
#include "backend/BackendService.h"
#include "backend/HttpServer.h"
#include "backend/OverdueRefunds.h"
#include "backend/Store.h"
#include "engine/Log.h"
#include "engine/Settings.h"

int main(int argc, char** argv) {
    engine::Settings settings;
    backend::BackendConfig::Define(settings);
    backend::BackendConfig config;
    if (int status = engine::ParseProgramArguments(settings, argc, argv, "hokm-backend"); status >= 0) return status;
    std::string error;
    if (!config.Read(settings, error)) {
        std::cerr << "hokm-backend: " << error << "\n";
        return 2;
    }
    if (config.apiKey.empty()) {
        std::cerr << "hokm-backend: keys.api_key (--api-key) must be set\n";
        return 2;
    }
    engine::Log::Info("[Backend] settings:\n" + settings.Describe());
    backend::Outcome<std::unique_ptr<backend::Store>> opened = backend::Store::Open(config);
    if (!opened.Done()) {
        engine::Log::Error("[Backend] " + opened.message);
        return 1;
    }
    std::unique_ptr<backend::Store> store = std::move(opened.value);
    backend::BackendService service(config, *store);
    backend::HttpServer server(config, service);
    if (backend::Status bound = server.Bind(); !bound.Done()) {
        engine::Log::Error("[Backend] " + bound.message);
        return 1;
    }
    if (!config.portFile.empty()) {
        // Written to a temporary name and renamed, so a reader never sees half a number.
        std::string tmp = config.portFile + ".tmp";
        std::ofstream(tmp) << server.Port() << "\n";
        std::rename(tmp.c_str(), config.portFile.c_str());
    }
    engine::Log::Info("[Backend] serving " + config.basePath + " on " + config.address + ":" +
                      std::to_string(server.Port()) + " (" + store->Kind() + ")" +
                      (config.tlsCert.empty() ? "" : " over HTTPS"));
    // Charges no game server settled in time are refunded here, once.
    backend::OverdueRefunds overdue(service, static_cast<double>(config.settleSweepSeconds));
    overdue.Start();
    server.StopOnSignals();
    server.Serve();
    overdue.Stop();
    engine::Log::Info("[Backend] stopped");
    return 0;
}
