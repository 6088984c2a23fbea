/*
 * Turns one support mail into MIME text ready for sending and holds the text helpers used around
 * it. The build step makes a multipart message whose first part is the body, followed by the log
 * if one is given and then the attachments in their order. File contents are read only at that
 * point: text goes through the UTF-8 or code page 949 decoder, pictures through Qt's format
 * detection. Failures of single files are caught one by one and reported, so the mail still goes
 * out without them. GMime objects are reference counted, and each local reference is dropped once
 * the containing object holds its own.
 */
#include "app/mainwin/mail_message.h"

#include <gmime/gmime.h>
#include <unicode/ucnv.h>

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <stdexcept>

namespace tovi::app::mail {
namespace {

// GMime must be initialised before its first use. Several mail threads may build at the same
// moment, so call_once lets one of them do it while the others wait.
void init_gmime() {
    static std::once_flag once;
    std::call_once(once, [] { g_mime_init(); });
}

// The explicit length makes a NUL byte count as invalid, so text with NULs in it goes to the code
// page 949 decoder; empty text is valid.
bool valid_utf8(const std::string& s) { return g_utf8_validate(s.data(), static_cast<gssize>(s.size()), nullptr); }

// An empty file gives an empty string: copying nothing marks the output stream as failed, not the
// input, which is why only in.bad() is tested after the copy.
std::string read_bytes(const std::string& path) {
    std::ifstream in(std::filesystem::path(path), std::ios::binary);
    if (!in) throw std::runtime_error("파일을 열 수 없습니다: " + path);
    std::ostringstream out;
    out << in.rdbuf();
    if (in.bad()) throw std::runtime_error("파일을 읽을 수 없습니다: " + path);
    return out.str();
}

std::string lower(std::string s) {
    // The cast to unsigned char is required, since tolower is undefined for the negative values
    // that bytes of non-ASCII names have where char is signed.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string base_name(const std::string& path) { return std::filesystem::path(path).filename().string(); }

// A part holding `bytes` base64-encoded, offered as an attachment named `name`.
GMimePart* file_part(const char* type, const char* subtype, const std::string& bytes, const std::string& name) {
    GMimePart* part = g_mime_part_new_with_type(type, subtype);
    GMimeStream* stream = g_mime_stream_mem_new_with_buffer(bytes.data(), bytes.size());
    // DEFAULT says the stream holds plain bytes; the base64 set on the part below is applied when
    // the message is written. The part keeps its own references, so both local ones are released
    // and the caller owns only the returned part.
    GMimeDataWrapper* content = g_mime_data_wrapper_new_with_stream(stream, GMIME_CONTENT_ENCODING_DEFAULT);
    g_mime_part_set_content(part, content);
    g_object_unref(content);
    g_object_unref(stream);
    g_mime_part_set_content_encoding(part, GMIME_CONTENT_ENCODING_BASE64);
    g_mime_object_set_disposition(GMIME_OBJECT(part), GMIME_DISPOSITION_ATTACHMENT);
    g_mime_part_set_filename(part, name.c_str());
    return part;
}

GMimePart* text_file_part(const std::string& utf8, const std::string& name) {
    GMimePart* part = file_part("text", "plain", utf8, name);
    // The charset is true only because callers pass text that read_text_file has already turned
    // into UTF-8.
    g_mime_object_set_content_type_parameter(GMIME_OBJECT(part), "charset", "utf-8");
    return part;
}

void add_mailbox(GMimeMessage* msg, GMimeAddressType kind, const std::string& address) {
    g_mime_message_add_mailbox(msg, kind, nullptr, address.c_str());
}

}  // namespace

std::string decode_utf8_or_cp949(const std::string& bytes) {
    if (valid_utf8(bytes)) return bytes;
    UErrorCode status = U_ZERO_ERROR;
    UConverter* from = ucnv_open("windows-949-2000", &status);
    if (U_FAILURE(status)) throw std::runtime_error("code page 949 converter unavailable");
    // Three output bytes for each input byte are enough: a two-byte Hangul character becomes three
    // bytes of UTF-8, and a single bad byte becomes U+FFFD, also three. The unused rest is cut off
    // below.
    std::string out(bytes.size() * 3 + 16, '\0');
    UConverter* to = ucnv_open("UTF-8", &status);
    char* target = out.data();
    const char* source = bytes.data();
    // The default substitution turns undecodable bytes into U+FFFD.
    ucnv_convertEx(to, from, &target, out.data() + out.size(), &source, bytes.data() + bytes.size(), nullptr, nullptr,
                   nullptr, nullptr, true, true, &status);
    ucnv_close(to);
    ucnv_close(from);
    if (U_FAILURE(status))
        throw std::runtime_error(std::string("code page 949 decoding failed: ") + u_errorName(status));
    out.resize(static_cast<std::size_t>(target - out.data()));
    return out;
}

std::string read_text_file(const std::string& path) { return decode_utf8_or_cp949(read_bytes(path)); }

// One pass over the input, so the "&" of an entity just written is not escaped again: "a<b" gives
// "a&lt;b". Bytes of multi-byte UTF-8 characters never equal these ASCII signs and pass through
// unchanged.
std::string escape_html(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&#x27;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// Run this after escape_html, not before, or the added tags would themselves be escaped. A "\r"
// stays in the text.
std::string line_breaks_to_br(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\n')
            out += "<br>";
        else
            out += c;
    }
    return out;
}

std::string picture_type(const std::string& bytes) {
    // fromRawData does not copy, so data and buffer must not outlive bytes; here they end with the
    // function.
    QByteArray data = QByteArray::fromRawData(bytes.data(), static_cast<int>(bytes.size()));
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    const QByteArray format = QImageReader::imageFormat(&buffer).toLower();
    if (format.isEmpty()) return {};
    if (format == "jpg") return "image/jpeg";
    return "image/" + format.toStdString();
}

std::string build(const Message& m, const std::function<void(const std::string&)>& warn) {
    init_gmime();
    GMimeMessage* msg = g_mime_message_new(TRUE);
    add_mailbox(msg, GMIME_ADDRESS_TYPE_FROM, m.from);
    add_mailbox(msg, GMIME_ADDRESS_TYPE_TO, m.to);
    g_mime_message_set_subject(msg, m.subject.c_str(), "utf-8");

    GMimeMultipart* mixed = g_mime_multipart_new_with_subtype("mixed");
    GMimeTextPart* body = g_mime_text_part_new_with_subtype(m.html ? "html" : "plain");
    g_mime_text_part_set_text(body, m.body.c_str());
    g_mime_text_part_set_charset(body, "utf-8");
    g_mime_multipart_add(mixed, GMIME_OBJECT(body));
    g_object_unref(body);

    auto add = [&](GMimePart* part) {
        g_mime_multipart_add(mixed, GMIME_OBJECT(part));
        g_object_unref(part);
    };
    if (m.log_path) {
        try {
            add(text_file_part(read_text_file(*m.log_path), "토비app.log"));
        } catch (const std::exception& e) {
            warn(std::string("로그 파일 첨부 오류: ") + e.what());
        }
    }
    for (const Attachment& a : m.attachments) {
        std::error_code ec;
        // The error_code overload keeps a missing or unreachable path from throwing, so it is
        // skipped without a warning.
        if (a.path.empty() || !std::filesystem::is_regular_file(std::filesystem::path(a.path), ec)) continue;
        try {
            const std::string ext = lower(std::filesystem::path(a.path).extension().string());
            if (ext == ".txt" || ext == ".log") {
                add(text_file_part(read_text_file(a.path), base_name(a.path)));
                continue;
            }
            const std::string bytes = read_bytes(a.path);
            const std::string type = picture_type(bytes);
            if (type.empty()) throw std::runtime_error("이미지 형식을 알 수 없습니다");
            // Drops the six characters of "image/", so "image/png" passes "png" as the subtype.
            add(file_part("image", type.substr(6).c_str(), bytes, base_name(a.path)));
        } catch (const std::exception& e) {
            warn("첨부 파일 처리 오류 (" + a.path + "): " + e.what());
        }
    }
    g_mime_message_set_mime_part(msg, GMIME_OBJECT(mixed));
    g_object_unref(mixed);

    // Cloning null copies the default options, so the CRLF choice applies to this message alone.
    GMimeFormatOptions* options = g_mime_format_options_clone(nullptr);
    g_mime_format_options_set_newline_format(options, GMIME_NEWLINE_FORMAT_DOS);
    char* text = g_mime_object_to_string(GMIME_OBJECT(msg), options);
    std::string out = text ? text : "";
    g_free(text);
    g_mime_format_options_free(options);
    g_object_unref(msg);
    return out;
}

}  // namespace tovi::app::mail
