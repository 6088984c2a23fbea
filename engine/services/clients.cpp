#include "engine/services/clients.h"

#include <mutex>

#include "engine/services/engine_settings.h"
#include "engine/services/files.h"

namespace tovi {

Clients Clients::from_settings(const settings::Constants& c, const std::string& ca_bundle,
                               const std::filesystem::path& data_folder) {
    Clients out;
    out.gateway = std::make_shared<SqlGateway>(
        GatewaySettings{.url = c.API_URL, .key = c.API_KEY, .timeout_s = c.REQUEST_TIMEOUT, .ca_bundle = ca_bundle});
    out.web =
        std::make_shared<WebHost>(WebHostSettings{.host = c.FTPUR, .picture_prefix = c.MATHPI, .ca_bundle = ca_bundle});
    out.sftp = std::make_shared<SftpStore>(SftpSettings{.host_key = c.SFTP_HOST_KEY});
    out.images = std::make_shared<ImageHost>(ImageHostSettings{.ca_bundle = ca_bundle});
    out.ocr = std::make_shared<OcrService>(
        OcrSettings{.url = c.MATH_AP, .app_id = c.APID, .app_key = c.APPKEY, .ca_bundle = ca_bundle});
    out.data_folder = data_folder;
    return out;
}

Clients Clients::offline() { return from_settings(settings::Constants{}, "", tovi::data_folder()); }

Clients Clients::process_default() {
    // Built once per load of the settings and shared, so that every worker
    // and designed call uses the same clients. Never destroyed: a thread may
    // still ask while the process exits.
    struct Built {
        std::mutex mutex;
        unsigned long load = 0;
        Clients clients;
    };
    static Built* const built = new Built;
    std::lock_guard lock(built->mutex);
    const settings::Loaded now = settings::loaded();
    if (!built->clients.gateway || built->load != now.number) {
        built->clients = from_settings(now.constants, now.ca_bundle, tovi::data_folder());
        built->load = now.number;
    }
    return built->clients;
}

}  // namespace tovi
