#pragma once
// Building one support mail as MIME text (GMime underneath), and the text
// helpers the mail ways share. No Qt widgets; safe on any thread.
//
// Header texts that are not plain ASCII go as UTF-8 encoded words; text
// files (the log, ".txt" and ".log" attachments) are read as UTF-8 or, when
// that fails, as code page 949 with undecodable bytes replaced, and attached
// as UTF-8; any other attachment is a picture whose type is taken from its
// content.

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tovi::app::mail {

struct Attachment {
    std::string path;  // read when the message is built
};

struct Message {
    std::string from;
    std::string to;
    std::string subject;
    std::string body;
    bool html = false;
    // The log, attached as "토비app.log" when set.
    std::optional<std::string> log_path;
    std::vector<Attachment> attachments;
};

// The text of a file decoded as above; throws std::runtime_error when it
// cannot be read.
std::string read_text_file(const std::string& path);

// UTF-8 text of `bytes`: as they are when valid UTF-8, otherwise decoded from
// code page 949 with replacement characters.
std::string decode_utf8_or_cp949(const std::string& bytes);

// "&", "<", ">", '"' and "'" as "&amp;", "&lt;", "&gt;", "&quot;", "&#x27;".
std::string escape_html(const std::string& text);

// Every line break ("\n") as "<br>".
std::string line_breaks_to_br(const std::string& text);

// The MIME type ("image/png", ...) of picture bytes, "" when not recognised.
std::string picture_type(const std::string& bytes);

// The whole message (headers and body, CRLF line ends). A log that cannot be
// read is left out and reported through `warn` ("로그 파일 첨부 오류: ..."),
// as is an attachment that fails ("첨부 파일 처리 오류 (path): ..."); missing
// attachment files are skipped silently.
std::string build(const Message& message, const std::function<void(const std::string&)>& warn);

}  // namespace tovi::app::mail
