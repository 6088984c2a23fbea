#pragma once
// The engine's outside services as one bundle, handed to every worker.
//
// Each client is built from a settings value; the process default is built
// from the engine settings fixed at load (engine_settings.h), and the
// designed free functions (mysqll, inflo, sftp_upload_file) use it. A test
// builds its own bundle, pointed at the stand-ins or at nothing at all:
//
//     Clients c = Clients::offline();                    // no address anywhere
//     c.web = std::make_shared<WebHost>(WebHostSettings{.host = "127.0.0.1:18443", .ca_bundle = ca});
//     hwpwork w(nullptr, options, c);
//
// Clients are immutable and shared; every call is safe from several threads.

#include <filesystem>
#include <memory>

#include "engine/services/image_host.h"
#include "engine/services/ocr_service.h"
#include "engine/services/sftp_store.h"
#include "engine/services/sql_gateway.h"
#include "engine/services/web_host.h"

namespace tovi {

namespace settings {
struct Constants;
}

struct Clients {
    std::shared_ptr<const SqlGateway> gateway;
    std::shared_ptr<const WebHost> web;
    std::shared_ptr<const SftpStore> sftp;
    // The image host of the OCR service's page pictures; its address prefix
    // comes with the picture links (web->settings().picture_prefix).
    std::shared_ptr<const ImageHost> images;
    std::shared_ptr<const OcrService> ocr;
    // Where the shipped data files lie (the rule set's fall-back copy).
    std::filesystem::path data_folder;

    // Clients for `constants`, verifying against `ca_bundle` ("" for the
    // default store).
    static Clients from_settings(const settings::Constants& constants, const std::string& ca_bundle,
                                 const std::filesystem::path& data_folder);
    // Every address empty: each request fails at once without touching the
    // network. The data folder is the engine's.
    static Clients offline();
    // The process default, from the engine settings and the CA bundle fixed
    // at load: built on first use and shared by every later call (from any
    // thread), built anew only after the settings were loaded again.
    static Clients process_default();
};

}  // namespace tovi
