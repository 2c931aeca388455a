#include "backend/HttpServer.h"

#include <httplib.h>

#include "backend/BackendConfig.h"
#include "backend/BackendService.h"
#include "backend/Form.h"
#include "engine/Log.h"

namespace backend {

namespace {

void SendJson(httplib::Response& res, const engine::Json& body) {
    res.set_content(body.dump(), "application/json; charset=utf-8");
}

engine::Json Envelope(const std::string& message) {
    engine::Json j = engine::Json::object();
    j["success"] = false;
    j["message"] = message;
    return j;
}

// Route patterns are regular expressions; paths are matched literally.
std::string LiteralPattern(const std::string& path) {
    std::string out;
    for (char c : path) {
        if (std::string("\\^$.|?*+()[]{}").find(c) != std::string::npos) out += '\\';
        out += c;
    }
    return out;
}

}  // namespace

HttpServer::HttpServer(const BackendConfig& config, BackendService& service) : config_(config), service_(service) {
    if (!config_.tlsCert.empty() && !config_.tlsKey.empty())
        server_ = std::make_unique<httplib::SSLServer>(config_.tlsCert.c_str(), config_.tlsKey.c_str());
    else
        server_ = std::make_unique<httplib::Server>();
    int threads = config_.threads;
    server_->new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<size_t>(threads)); };
    server_->set_tcp_nodelay(true);
    server_->set_keep_alive_max_count(100000);
    server_->set_keep_alive_timeout(config_.keepAliveSeconds);
    server_->set_read_timeout(10, 0);
    server_->set_write_timeout(10, 0);
    server_->set_payload_max_length(Form::kMaxBody);
    Routes();
}

HttpServer::~HttpServer() { Stop(); }

void HttpServer::Routes() {
    std::string base = config_.basePath == "/" ? "" : config_.basePath;
    auto post = [this](const std::string& script) {
        return [this, script](const httplib::Request& req, httplib::Response& res) {
            Form form;
            if (!form.Parse(req.body)) {
                engine::Log::Warning("[Backend] " + script + ": malformed form body from " + req.remote_addr);
                SendJson(res, Envelope("invalid_input"));
                return;
            }
            engine::Json reply = service_.HandleClient(script, form);
            if (!reply.value("success", false))
                engine::Log::Info("[Backend] " + script + " refused: " + reply.value("message", std::string()));
            SendJson(res, reply);
        };
    };
    auto notPost = [](const httplib::Request&, httplib::Response& res) { SendJson(res, Envelope("post_required")); };
    for (const char* script : {"account_access.php", "player_start.php", "get_player_data.php",
                               "update_selected_items.php", "player_actions.php", "check_session.php",
                               "get_season_leaderboard.php"}) {
        std::string path = LiteralPattern(base + "/" + script);
        server_->Post(path, post(script));
        server_->Get(path, notPost);
        server_->Put(path, notPost);
        server_->Delete(path, notPost);
    }
    // Whatever httplib answers by itself (unknown path, body too large, ...)
    // still gets the JSON envelope.
    server_->set_error_handler([](const httplib::Request&, httplib::Response& res) {
        std::string message = res.status == 404   ? "not_found"
                              : res.status == 413 ? "request_too_large"
                              : res.status == 400 ? "invalid_input"
                                                  : "server_error";
        SendJson(res, Envelope(message));
    });
    server_->set_exception_handler([](const httplib::Request& req, httplib::Response& res, std::exception_ptr ep) {
        std::string what = "unknown";
        try {
            if (ep) std::rethrow_exception(ep);
        } catch (const std::exception& e) {
            what = e.what();
        } catch (...) {
        }
        engine::Log::Error("[Backend] " + req.path + " failed: " + what);
        res.status = 500;
        SendJson(res, Envelope("server_error"));
    });
}

bool HttpServer::Bind(std::string& error) {
    if (!server_->is_valid()) {
        error = "cannot set up the server (certificate or key unreadable?)";
        return false;
    }
    if (config_.port == 0) {
        port_ = server_->bind_to_any_port(config_.address);
        if (port_ <= 0) {
            error = "cannot bind " + config_.address;
            return false;
        }
    } else {
        if (!server_->bind_to_port(config_.address, config_.port)) {
            error = "cannot bind " + config_.address + ":" + std::to_string(config_.port);
            return false;
        }
        port_ = config_.port;
    }
    return true;
}

void HttpServer::Serve() { server_->listen_after_bind(); }

void HttpServer::Start() {
    thread_ = std::thread([this] { Serve(); });
    for (int i = 0; i < 5000 && !server_->is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void HttpServer::Stop() {
    server_->stop();
    if (thread_.joinable()) thread_.join();
}

}  // namespace backend
