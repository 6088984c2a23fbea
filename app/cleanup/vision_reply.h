#pragma once
// Pure readers of the texts the text-block detection handles: the
// service-account key, the token endpoint's reply and the image-annotation
// reply. No network and no OpenCV here, so they can be fuzzed on their own.
//
// Every reader throws VisionFormatError on malformed input. Its text never
// holds the key, an assertion or a token.

#include <optional>
#include <string>
#include <vector>

#include "app/cleanup/text_block.h"
#include "platform/error/error.h"

namespace tovi::cleanup {

// A reply of the service, or the service-account key, that is not what it must be.
class VisionFormatError : public Error {
public:
    explicit VisionFormatError(const std::string& text, ErrorKind kind = ErrorKind::peer) : Error(kind, text) {}
};

// The fields of a service-account key ("GLOOL") that the detection needs.
struct ServiceAccountKey {
    std::string client_email;
    std::string private_key;  // PEM text
    std::string token_uri;
};

ServiceAccountKey parse_service_account_key(const std::string& json_text);

// The access token of a token-endpoint reply.
std::string parse_token_reply(const std::string& json_text);

// What one image-annotation reply says.
struct AnnotateReply {
    std::string error_message;      // error.message of the first response (or of the reply), "" when none
    bool has_annotation = false;    // fullTextAnnotation present
    std::vector<TextBlock> blocks;  // numbered over all pages, coordinates divided by `scale`
};

// Reads {"responses": [{...}]}; an omitted vertex x or y is 0. `scale` is the
// factor the picture was shrunk by before sending (1.0 when it was not).
AnnotateReply parse_annotate_reply(const std::string& json_text, double scale);

}  // namespace tovi::cleanup
