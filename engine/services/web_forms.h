#pragma once
// HEAD requests and form posts over the same verified HTTPS as web_client.h.

#include <string>
#include <utility>
#include <vector>

#include "engine/services/web_client.h"

namespace tovi::web {

struct HeadResponse {
    bool ok = false;           // transport succeeded (any status)
    long status = 0;           // status of the last reply
    std::string content_type;  // its Content-Type as sent, "" when none
    std::string error;
};

// HEAD of `url`, redirects followed only to https on the same host (at most
// five), the whole exchange within `timeout_ms`.
HeadResponse head(const std::string& url, const std::string& ca_bundle, long timeout_ms);

// POST of `fields` as application/x-www-form-urlencoded (UTF-8), in order.
Response post_form(const std::string& url, const std::vector<std::pair<std::string, std::string>>& fields,
                   const std::string& ca_bundle, long timeout_ms);

}  // namespace tovi::web
