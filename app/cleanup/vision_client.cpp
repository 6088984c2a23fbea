/*
 * Finds the text blocks of one page by asking the annotation service, turning failures along the
 * way into a failed Detection with a reason. Control runs in a fixed order: the key is parsed, the
 * page is shrunk if needed and encoded, a signed assertion is traded for a token, and the token
 * authorises the annotate request. The scale used for shrinking travels on to the reply parser,
 * which divides the coordinates by it. Helpers signal failure by throwing DetectionFailure, except
 * the JPEG encoder, which returns an empty vector.
 */
#include "app/cleanup/vision_client.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <nlohmann/json.hpp>
#include <opencv2/imgproc.hpp>
#include <stdexcept>

#include "app/cleanup/pdf_pixels.h"
#include "app/cleanup/text.h"
#include "app/cleanup/vision_reply.h"
#include "engine/pdf/pdf_error.h"
#include "engine/pdf/picture_io.h"
#include "engine/services/web_client.h"
#include "platform/error/error.h"
#include "platform/log/process_log.h"

namespace tovi::cleanup {

namespace {

constexpr int kLongestSide = 4096;
constexpr const char* kScope = "https://www.googleapis.com/auth/cloud-platform";

// A failure whose text may be logged and handed back: it never holds a secret.
class DetectionFailure : public Error {
public:
    explicit DetectionFailure(const std::string& text) : Error(ErrorKind::peer, text) {}
};

std::string base64(const unsigned char* data, size_t size) {
    // Four characters for each three bytes begun, plus one for the terminating zero
    // EVP_EncodeBlock() writes: 4 bytes need 9, and the resize then leaves 8.
    std::string out(4 * ((size + 2) / 3) + 1, '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), data, static_cast<int>(size));
    out.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return out;
}

// JWT parts use the URL alphabet without padding, so '+', '/' and '=' must not remain.
std::string base64url(const std::string& data) {
    std::string s = base64(reinterpret_cast<const unsigned char*>(data.data()), data.size());
    for (char& c : s) {
        if (c == '+') c = '-';
        if (c == '/') c = '_';
    }
    while (!s.empty() && s.back() == '=') s.pop_back();
    return s;
}

// The RS256 signature of `input` with the PEM key.
std::string sign_rs256(const std::string& pem, const std::string& input) {
    // Frees the OpenSSL objects on each way out, including the throws below; the free functions
    // accept null for those not yet made.
    struct Cleanup {
        BIO* bio = nullptr;
        EVP_PKEY* key = nullptr;
        EVP_MD_CTX* md = nullptr;
        ~Cleanup() {
            EVP_MD_CTX_free(md);
            EVP_PKEY_free(key);
            BIO_free(bio);
            ERR_clear_error();  // nothing of the key stays in the error queue
        }
    } c;
    // The BIO reads pem in place without copying, so the string must outlive it.
    c.bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
    if (c.bio) c.key = PEM_read_bio_PrivateKey(c.bio, nullptr, nullptr, nullptr);
    // RS256 means RSA with SHA-256. A key of another type, such as an elliptic-curve one, could
    // load but would sign with a different algorithm.
    if (!c.key || EVP_PKEY_get_base_id(c.key) != EVP_PKEY_RSA)
        throw DetectionFailure("서비스 계정 키의 private_key가 RSA 개인 키가 아닙니다");
    c.md = EVP_MD_CTX_new();
    size_t length = 0;
    const auto* data = reinterpret_cast<const unsigned char*>(input.data());
    // With a null buffer, EVP_DigestSign() reports only the largest possible length. The second
    // call signs and sets the real length, hence the final resize.
    if (!c.md || EVP_DigestSignInit(c.md, nullptr, EVP_sha256(), nullptr, c.key) != 1 ||
        EVP_DigestSign(c.md, nullptr, &length, data, input.size()) != 1)
        throw DetectionFailure("JWT 서명 실패");
    std::string sig(length, '\0');
    if (EVP_DigestSign(c.md, reinterpret_cast<unsigned char*>(sig.data()), &length, data, input.size()) != 1)
        throw DetectionFailure("JWT 서명 실패");
    sig.resize(length);
    return sig;
}

std::string make_assertion(const ServiceAccountKey& key) {
    const auto now =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    const nlohmann::json header{{"alg", "RS256"}, {"typ", "JWT"}};
    // Times are whole seconds since the epoch, and the assertion expires an hour after it is
    // issued. The audience is the same token_uri the assertion is posted to.
    const nlohmann::json claims{
        {"iss", key.client_email}, {"scope", kScope}, {"aud", key.token_uri}, {"iat", now}, {"exp", now + 3600}};
    // The signature covers the encoded text, so the very string that was signed must be the one
    // sent.
    const std::string input = base64url(header.dump()) + "." + base64url(claims.dump());
    return input + "." + base64url(sign_rs256(key.private_key, input));
}

// Throws only when the transport fails. A response with an HTTP error status is returned, and the
// callers judge it.
web::Response exchange(const VisionSettings& settings, const std::string& url, std::string body,
                       std::vector<std::string> headers) {
    web::Request req;
    req.url = url;
    req.method = "POST";
    req.body = std::move(body);
    req.headers = std::move(headers);
    req.timeout_ms = settings.timeout_ms;
    req.connect_timeout_ms = settings.connect_timeout_ms;
    // When empty, the request's own default is left in place.
    if (!settings.ca_bundle.empty()) req.ca_bundle = settings.ca_bundle;
    web::Response res = web::perform(req);
    // The transport's own text may name the address; the kind never does.
    if (!res.ok) throw DetectionFailure("통신 실패: " + (res.kind.empty() ? std::string("알 수 없음") : res.kind));
    return res;
}

std::string fetch_token(const VisionSettings& settings, const ServiceAccountKey& key) {
    // The colons of the grant type are percent-encoded for the form body. The assertion needs no
    // escaping, as it holds only base64url characters and dots.
    const std::string body =
        "grant_type=urn%3Aietf%3Aparams%3Aoauth%3Agrant-type%3Ajwt-bearer&assertion=" + make_assertion(key);
    const web::Response res =
        exchange(settings, key.token_uri, body, {"Content-Type: application/x-www-form-urlencoded"});
    // Only the status goes into the text, not the reply body.
    if (res.status != 200) throw DetectionFailure("토큰 발급 거부: HTTP " + std::to_string(res.status));
    try {
        return parse_token_reply(res.body);
    } catch (const VisionFormatError& e) {
        throw DetectionFailure(e.what());
    }
}

// An empty result stands for both an unusable picture and an encoder error, so the caller can tell
// a failed first attempt from a failed second one and treat them differently.
std::vector<unsigned char> encode_jpeg(const cv::Mat& picture, int quality) {
    const cv::Mat bgr = as_bgr(picture);
    if (bgr.empty()) return {};
    try {
        return pdf::encode_jpeg(pixel_view(bgr), quality);
    } catch (const pdf::PdfError&) {
        return {};
    }
}

// "[Vision API Worker]" -> "Vision API Worker".
std::string bare(const std::string& prefix) {
    std::string s = prefix;
    if (!s.empty() && s.front() == '[') s.erase(0, 1);
    if (!s.empty() && s.back() == ']') s.pop_back();
    return s;
}

}  // namespace

std::string default_vision_url() { return "https://vision.googleapis.com/v1/images:annotate"; }

VisionSettings vision_settings(const std::string& glool, const std::string& vision_url) {
    VisionSettings s;
    s.service_account_json = glool;
    s.annotate_url = vision_url;
    return s;
}

Detection detect_handwriting_blocks_vision_api(const cv::Mat& page, const VisionSettings& settings,
                                               const VisionLog& vlog) {
    const std::string& p = vlog.prefix;
    const std::string page_text = vlog.page ? std::to_string(*vlog.page) : std::string();
    if (vlog.page) log::info(p + " 블록 감지 시작 (페이지 " + page_text + ")");
    Detection out;
    // Clears the blocks as well, so a failed result carries none. It returns a copy of out, which
    // lets callers write return fail(...).
    auto fail = [&](const std::string& reason) {
        log::error(bare(p) + " 블록 감지 오류" + (vlog.page ? " (page " + page_text + ")" : std::string()) + ": " +
                   reason);
        out.blocks.clear();
        out.status = DetectionStatus::failed;
        out.reason = reason;
        return out;
    };
    try {
        ServiceAccountKey key;
        try {
            // Parsed first, so an unusable key ends the call before any encoding or network
            // traffic.
            key = parse_service_account_key(settings.service_account_json);
        } catch (const VisionFormatError& e) {
            return fail(e.what());
        }
        if (page.empty()) return fail("빈 그림");

        // This shares the page's pixels. The resize below has a different target size and so
        // allocates anew, leaving the caller's image untouched.
        cv::Mat picture = page;
        double scale = 1.0;
        const int w = page.cols;
        const int h = page.rows;
        if (h > kLongestSide || w > kLongestSide) {
            // For 8192 x 6000 the scale is 0.5 and 4096 x 3000 is sent. On a very thin page the
            // short side can truncate to 0, so it is raised to 1.
            scale = static_cast<double>(kLongestSide) / std::max(h, w);
            const int new_w = static_cast<int>(w * scale);
            const int new_h = static_cast<int>(h * scale);
            cv::resize(page, picture, cv::Size(std::max(1, new_w), std::max(1, new_h)), 0, 0, cv::INTER_AREA);
            log::info(p + " 이미지 리사이즈: " + std::to_string(w) + "x" + std::to_string(h) + " -> " +
                      std::to_string(new_w) + "x" + std::to_string(new_h) + " (scale: " + fixed(scale, 3) + ")");
        }

        std::vector<unsigned char> jpeg = encode_jpeg(picture, 95);
        if (jpeg.empty()) {
            log::error(p + " JPEG 인코딩 실패");
            out.status = DetectionStatus::failed;
            out.reason = "JPEG 인코딩 실패";
            return out;
        }
        // The limit applies to the JPEG bytes; base64 makes them a third longer in the request. If
        // the second encoding yields nothing, the first is sent.
        if (jpeg.size() > settings.max_jpeg_bytes) {
            log::warning(p + " 이미지가 너무 큼, 품질 낮춤...");
            std::vector<unsigned char> smaller = encode_jpeg(picture, 85);
            if (!smaller.empty()) jpeg = std::move(smaller);
        }

        // Fetched after encoding, so a page that cannot be encoded costs no token exchange.
        const std::string token = fetch_token(settings, key);
        const nlohmann::json request{
            {"requests",
             nlohmann::json::array({{{"image", {{"content", base64(jpeg.data(), jpeg.size())}}},
                                     {"features", nlohmann::json::array({{{"type", "DOCUMENT_TEXT_DETECTION"}}})}}})}};
        const std::string url = settings.annotate_url.empty() ? default_vision_url() : settings.annotate_url;
        const web::Response res = exchange(settings, url, request.dump(),
                                           {"Content-Type: application/json", "Authorization: Bearer " + token});

        AnnotateReply reply;
        try {
            // Parsed before the status is judged, because an error status may come with a JSON
            // message that says more than the number. A 502 with an HTML body fails to parse and
            // is reported as "HTTP 502".
            reply = parse_annotate_reply(res.body, scale);
        } catch (const VisionFormatError& e) {
            if (res.status != 200) return fail("HTTP " + std::to_string(res.status));
            return fail(e.what());
        }
        if (!reply.error_message.empty()) {
            log::error(p + " API 오류: " + reply.error_message);
            out.status = DetectionStatus::failed;
            out.reason = "API 오류: " + reply.error_message;
            return out;
        }
        // Reached with an error status when the body was valid JSON but held no message.
        if (res.status != 200) return fail("HTTP " + std::to_string(res.status));
        // No annotation is a valid answer for a page without text, so the status is none, not
        // failed.
        if (!reply.has_annotation) {
            log::warning(p + " full_text_annotation이 없음 (텍스트가 감지되지 않음)");
            out.status = DetectionStatus::none;
            return out;
        }
        out.blocks = std::move(reply.blocks);
        // An annotation can be present and still list no blocks, which also counts as none.
        out.status = out.blocks.empty() ? DetectionStatus::none : DetectionStatus::found;
        log::info(p + " 최종 블록 " + std::to_string(out.blocks.size()) + "개 감지 완료" +
                  (vlog.page ? " (page " + page_text + ")" : std::string()));
        return out;
    } catch (const DetectionFailure& e) {
        return fail(e.what());
    } catch (const std::exception& e) {
        // Catches what the helpers do not translate, such as OpenCV and JSON exceptions, both
        // derived from std::exception.
        return fail(e.what());
    }
}

}  // namespace tovi::cleanup
