/*
 * Turns three kinds of JSON text into plain structs and strings: the service-account key, the
 * token reply and the annotate reply. The first two are strict, and a missing field throws
 * VisionFormatError. The annotate reply is read leniently: absent or wrongly typed containers
 * count as empty, while malformed coordinates still throw. Its parser stops early when it meets an
 * error message or no annotation, so the caller must look at error_message and has_annotation
 * before the blocks.
 */
#include "app/cleanup/vision_reply.h"

#include <algorithm>
#include <limits>

#include "engine/core/json.h"

namespace tovi::cleanup {

namespace {

using tovi::Json;

// Outside text, read through the engine's depth-limited reader. Its error may
// quote the input, which for the key is secret: only `what` is said.
Json parse(const std::string& text, const char* what) {
    try {
        return parse_json(text);
    } catch (const JsonError&) {
        throw VisionFormatError(std::string(what) + ": JSON 형식이 아닙니다");
    } catch (const Json::exception&) {
        throw VisionFormatError(std::string(what) + ": JSON 형식이 아닙니다");
    }
}

// An empty string is refused just like a missing field or one of another type. The message names
// the field and never its value.
std::string text_field(const Json& obj, const char* name, const char* what) {
    auto it = obj.find(name);
    if (it == obj.end() || !it->is_string() || it->get_ref<const std::string&>().empty())
        throw VisionFormatError(std::string(what) + ": '" + name + "' 항목이 없습니다");
    return it->get<std::string>();
}

// Null means either no such member or that obj is no object, so lookups can be chained without
// type checks. The pointer is into obj and lives no longer than it does.
const Json* member(const Json& obj, const char* name) {
    if (!obj.is_object()) return nullptr;
    auto it = obj.find(name);
    return it == obj.end() ? nullptr : &*it;
}

// Lives at namespace scope because array_member() returns a reference, which must not point at a
// temporary.
const Json kEmptyArray = Json::array();

const Json& array_member(const Json& obj, const char* name) {
    const Json* m = member(obj, name);
    return m && m->is_array() ? *m : kEmptyArray;
}

// A coordinate as the service gives it: a number, omitted (0).
double coordinate(const Json& vertex, const char* name) {
    const Json* v = member(vertex, name);
    if (!v || v->is_null()) return 0.0;
    if (!v->is_number()) throw VisionFormatError("annotate 응답: 꼭짓점 좌표가 숫자가 아닙니다");
    return v->get<double>();
}

int truncate(double v) {
    // Written as negated comparisons so that NaN, for which both are false, is refused too;
    // casting it to int would be undefined. The cast drops the fraction towards zero: 12.9 gives
    // 12 and -3.7 gives -3.
    if (!(v > std::numeric_limits<int>::min()) || !(v < std::numeric_limits<int>::max()))
        throw VisionFormatError("annotate 응답: 좌표가 범위를 벗어났습니다");
    return static_cast<int>(v);
}

// An error without a text message yields an empty string, the same as no error at all.
std::string error_message(const Json& obj) {
    const Json* err = member(obj, "error");
    if (!err) return {};
    const Json* msg = member(*err, "message");
    return msg && msg->is_string() ? msg->get<std::string>() : std::string();
}

}  // namespace

ServiceAccountKey parse_service_account_key(const std::string& json_text) {
    if (json_text.empty()) throw VisionFormatError("서비스 계정 키가 비어 있습니다", ErrorKind::outside_input);
    const Json key = parse(json_text, "서비스 계정 키");
    if (!key.is_object()) throw VisionFormatError("서비스 계정 키: JSON 객체가 아닙니다", ErrorKind::outside_input);
    ServiceAccountKey out;
    out.client_email = text_field(key, "client_email", "서비스 계정 키");
    out.private_key = text_field(key, "private_key", "서비스 계정 키");
    out.token_uri = text_field(key, "token_uri", "서비스 계정 키");
    return out;
}

std::string parse_token_reply(const std::string& json_text) {
    const Json reply = parse(json_text, "토큰 응답");
    if (!reply.is_object()) throw VisionFormatError("토큰 응답: JSON 객체가 아닙니다");
    return text_field(reply, "access_token", "토큰 응답");
}

AnnotateReply parse_annotate_reply(const std::string& json_text, double scale) {
    const Json reply = parse(json_text, "annotate 응답");
    if (!reply.is_object()) throw VisionFormatError("annotate 응답: JSON 객체가 아닙니다");
    AnnotateReply out;
    out.error_message = error_message(reply);
    // An error can stand at the top level, for the whole request, or inside the response for one
    // image. Either ends the parsing with no blocks.
    if (!out.error_message.empty()) return out;
    const Json& responses = array_member(reply, "responses");
    if (responses.empty()) return out;
    // The request carries a single image, so the first response is the one that belongs to it.
    const Json& first = responses[0];
    if (!first.is_object()) throw VisionFormatError("annotate 응답: responses 항목이 객체가 아닙니다");
    out.error_message = error_message(first);
    if (!out.error_message.empty()) return out;
    const Json* annotation = member(first, "fullTextAnnotation");
    if (!annotation || !annotation->is_object()) return out;
    // Set before the blocks are walked, so an annotation without blocks stays distinct from no
    // annotation.
    out.has_annotation = true;
    // Guards the divisions below: a scale of zero, a negative one or NaN counts as unscaled.
    const double s = scale > 0 ? scale : 1.0;
    for (const Json& page : array_member(*annotation, "pages")) {
        for (const Json& block : array_member(page, "blocks")) {
            const Json* box = member(block, "boundingBox");
            const Json& vertices = box ? array_member(*box, "vertices") : kEmptyArray;
            // A block without vertices keeps this zero box and is still listed.
            double min_x = 0, min_y = 0, max_x = 0, max_y = 0;
            bool first_vertex = true;
            for (const Json& v : vertices) {
                const double x = coordinate(v, "x");
                const double y = coordinate(v, "y");
                // The first vertex sets both ends. Starting from 0 would hold the minimum there:
                // for x values 40 and 90 it must be 40.
                if (first_vertex) {
                    min_x = max_x = x;
                    min_y = max_y = y;
                    first_vertex = false;
                } else {
                    min_x = std::min(min_x, x);
                    max_x = std::max(max_x, x);
                    min_y = std::min(min_y, y);
                    max_y = std::max(max_y, y);
                }
            }
            double sum = 0;
            int words = 0;
            for (const Json& paragraph : array_member(block, "paragraphs")) {
                for (const Json& word : array_member(paragraph, "words")) {
                    const Json* c = member(word, "confidence");
                    // A word without a confidence counts as 0 and pulls the mean down: 0.9 and a
                    // missing value give 0.45.
                    sum += c && c->is_number() ? c->get<double>() : 0.0;
                    ++words;
                }
            }
            double x = min_x, y = min_y, w = max_x - min_x, h = max_y - min_y;
            // At scale 0.5, an x range of 100 to 300 becomes x 200 and width 400 on the original
            // page. Dividing before truncation keeps the lost fraction below one page pixel.
            if (s != 1.0) {
                x /= s;
                y /= s;
                w /= s;
                h /= s;
            }
            TextBlock b;
            // The count so far serves as the identifier, so numbering continues from one page of
            // the reply to the next.
            b.id = static_cast<int>(out.blocks.size());
            b.x = truncate(x);
            b.y = truncate(y);
            b.w = truncate(w);
            b.h = truncate(h);
            b.confidence = words > 0 ? sum / words : 0.0;
            out.blocks.push_back(b);
        }
    }
    return out;
}

}  // namespace tovi::cleanup
