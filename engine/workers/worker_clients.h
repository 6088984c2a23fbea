#pragma once
// What the upload worker and the result poller reach outside the process, and
// their clock, handed in at construction so that tests can point them at the
// stand-ins, stand in for one service, and run the poller's waits in
// milliseconds. The defaults are the production ones.

#include <functional>
#include <map>
#include <optional>
#include <string>

#include "engine/services/ocr_client.h"
#include "engine/services/sql_gateway.h"
#include "engine/services/web_client.h"

namespace tovi {

struct WorkerClients {
    // The SQL gateway (mysqll).
    std::function<std::optional<Json>(const std::string& sql, const Json& params)> sql;
    // The math OCR service.
    ocr::Client ocr;
    // HTTPS exchanges with the product's web host (the result store).
    std::function<web::Response(const web::Request&)> web;
    // sftp_upload_file.
    std::function<void(const std::string& local_path, const std::string& remote_path, const std::string& host, int port,
                       const std::string& user, const std::string& password, const std::string& dir)>
        sftp_upload;
    // The settings vault's table, read at the moment of use.
    std::function<std::map<std::string, std::string>()> vault;

    // The production clients.
    WorkerClients();
};

struct WorkerClock {
    std::function<void(double seconds)> sleep;
    // A uniform random number in [0, 1).
    std::function<double()> random;
    // Today's local date as "%Y-%m-%d".
    std::function<std::string()> today;
    // Monotonic seconds.
    std::function<double()> now;

    // The system clock, a real sleep and a random generator of the thread.
    WorkerClock();
};

}  // namespace tovi
