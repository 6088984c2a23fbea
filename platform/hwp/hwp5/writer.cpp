// 본 제품은 한글과컴퓨터의 한글 문서 파일(.hwp) 공개 문서를 참고하여 개발하였습니다.
#include "platform/hwp/hwp5/writer.h"

#include <openssl/evp.h>

#include <memory>

#include "platform/hwp/hwp5/body_writer.h"
#include "platform/hwp/hwp5/container.h"
#include "platform/hwp/hwp5/doc_info_writer.h"
#include "platform/hwp/hwp5/records.h"

namespace tovi::hwp::hwp5 {

using namespace tovi::hwp::mem;

namespace {

// Turns a model document into the bytes of a compound file. write_hwp5 checks the shape and style
// counts, builds the body section and DocInfo, and gathers them in a Streams map with the fixed
// header, scripts, preview and summary. Streams kept from an opened file follow, except where the
// model's own take the path. The extras stream comes last because streams_digest hashes the
// DocInfo and section already stored in the map; write_compound then packs the whole.
std::string file_header() {
    ByteWriter w;
    w.bytes(kSignature);
    w.zeros(32 - kSignature.size());
    w.u32(kVersion);
    w.u32(kCompressedFlag);
    w.zeros(256 - w.size());
    return w.take();
}

std::string default_script() {
    ByteWriter w;
    for (const char* s : {"var Documents = XHwpDocuments;\r\nvar Document = Documents.Active_XHwpDocument;\r\n",
                          "function OnDocument_New()\r\n{\r\n\t//todo : \r\n}\r\n\r\n"}) {
        const std::u16string u = to_utf16(s);
        // The count is in UTF-16 code units, not bytes, so it has to come from the converted
        // string.
        w.u32(static_cast<std::uint32_t>(u.size()));
        w.utf16(u);
    }
    w.zeros(8);
    w.i32(-1);
    return w.take();
}

// The body's text, as the word processor shows it without opening the file.
std::string preview(const Document& doc) {
    std::u16string text;
    for (const Paragraph& p : doc.body.paras) {
        for (const Item& it : p.items) {
            if (is_control(it)) continue;
            // Remaining control codes, such as a tab (0x09), become spaces so that the preview
            // stays plain text.
            const std::uint32_t c = it.code < 0x20 ? U' ' : it.code;
            if (c < 0x10000) {
                text.push_back(static_cast<char16_t>(c));
            } else {
                // Splits a code above 0xFFFF into a surrogate pair: U+1F600 leaves 0xF600, which
                // gives 0xD83D and 0xDE00.
                text.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
                text.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
            }
        }
        text += u"\r\n";
        if (text.size() >= 1024) break;
    }
    if (text.size() > 1024) text.resize(1024);
    ByteWriter w;
    w.utf16(text);
    return w.take();
}

// A property set with empty title, subject, author, keywords and comments.
static std::string summary() {
    static constexpr unsigned char fmtid[16] = {0x60, 0xb6, 0xa2, 0x9f, 0x61, 0x10, 0xd4, 0x11,
                                                0xb4, 0xc6, 0x00, 0x60, 0x97, 0xc0, 0x9d, 0x8c};
    const std::string id(reinterpret_cast<const char*>(fmtid), 16);
    const std::uint32_t props[] = {2, 3, 4, 5, 6};
    ByteWriter section;
    const std::size_t n = std::size(props);
    // Offsets count from the start of the section: 8 bytes of size and count plus five 8-byte
    // entries put the first value at 48, the next at 60, and the section ends at 108.
    const std::uint32_t first = static_cast<std::uint32_t>(8 + 8 * n);
    const std::uint32_t each = 4 + 4 + 4;  // type, length 1, the terminator padded
    section.u32(first + each * static_cast<std::uint32_t>(n));
    section.u32(static_cast<std::uint32_t>(n));
    for (std::size_t i = 0; i < n; ++i) {
        section.u32(props[i]);
        section.u32(first + each * static_cast<std::uint32_t>(i));
    }
    for (std::size_t i = 0; i < n; ++i) {
        section.u32(0x1F);  // a UTF-16 string
        section.u32(1);
        section.zeros(4);
    }
    ByteWriter w;
    w.u16(0xFFFE);
    w.u16(0);
    w.u32(0x00020106);
    w.bytes(id);
    w.u32(1);
    w.bytes(id);
    // The section's offset in the stream: 2 + 2 + 4 + 16 + 4 bytes, then this 16-byte id and
    // 4-byte offset, make 48. A field added above must change it.
    w.u32(0x30);
    w.bytes(section.data());
    return w.take();
}

// What the model holds that the format has no field for.
std::string extras(const Document& doc, const std::vector<int>& style_ids,
                   const std::vector<std::pair<int, int>>& tables, const std::string& digest) {
    ByteWriter w;
    w.bytes("TOVI");
    w.u16(3);
    // Written without a length, since streams_digest returns exactly kDigestSize bytes or throws.
    w.bytes(digest);
    w.u16(static_cast<unsigned>(style_ids.size()));
    for (int id : style_ids) w.u16(static_cast<unsigned>(id));
    w.u16(static_cast<unsigned>(doc.style_shortcuts.size()));
    for (int s : doc.style_shortcuts) w.i16(s);
    w.u32(static_cast<std::uint32_t>(tables.size()));
    for (const auto& [wt, ht] : tables) {
        w.i32(wt);
        w.i32(ht);
    }
    // Since 2: the shape pool's size and each shape's font types (the
    // format has no place for them), the outline number's shape last.
    w.u32(static_cast<std::uint32_t>(doc.shapes.size()));
    auto types = [&w](const CharShape& c) {
        for (int t : c.font_types) w.u8(static_cast<unsigned>(t));
    };
    for (const CharShape& c : doc.shapes) types(c);
    // No flag marks whether these last bytes are present; a reader has to know from DocInfo
    // whether the outline number has a shape.
    if (doc.outline.has_shape) types(doc.outline.shape);
    return w.take();
}

}  // namespace

std::string streams_digest(const Streams& streams) {
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    bool ok = ctx && EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) == 1;
    for (const char* name : {"DocInfo", "BodyText/Section0"}) {
        // A stream that is absent hashes like an empty one. The static string lets data be a
        // reference in both cases, without a copy.
        static const std::string none;
        const auto it = streams.find(name);
        const std::string& data = it == streams.end() ? none : it->second;
        // Hashing each length before its data keeps the border between the two streams in the
        // digest, so bytes moved from one to the other change it.
        ByteWriter length;
        length.u32(static_cast<std::uint32_t>(data.size()));
        ok = ok && EVP_DigestUpdate(ctx.get(), length.data().data(), 4) == 1 &&
             EVP_DigestUpdate(ctx.get(), data.data(), data.size()) == 1;
    }
    // Each step runs only while ok holds, so a null context or a failed call skips the rest and
    // ends in the throw below.
    ok = ok && EVP_DigestFinal_ex(ctx.get(), out, &size) == 1 && size == kDigestSize;
    if (!ok) throw HwpError("문서 요약값을 만들 수 없음");
    return std::string(reinterpret_cast<const char*>(out), size);
}

std::optional<std::string> standard_stream(std::string_view path) {
    if (path == "Scripts/DefaultJScript") return default_script();
    // The explicit length is needed: without it the string would stop at the first zero byte.
    if (path == "Scripts/JScriptVersion") return std::string("\x01\0\0\0\0\0\0\0", 8);
    if (path == "\005HwpSummaryInformation") return summary();
    if (path == "DocOptions/" || path == "Scripts/") return std::string();
    return std::nullopt;
}

bool model_stream(std::string_view path) {
    return path.substr(0, 9) == "BodyText/" || path == "BinData/" || path == "FileHeader" || path == "DocInfo" ||
           path == "PrvText" || path == kExtrasStream;
}

std::string write_hwp5(const Document& doc) {
    // The defaults take the first character shape ids, so they count towards the 16-bit limit
    // along with the document's own shapes.
    if (doc.shapes.empty() || doc.shapes.size() + kDefaultCharShapes > 0xFFFF)
        throw HwpError("글자 모양 수가 맞지 않음");
    if (doc.styles.empty()) throw HwpError("스타일이 없음");
    DocInfoWriter info(doc);
    BodyWriter body(doc, info);
    // The body writer shares info, so the section is built before info.stream() is called; DocInfo
    // can then hold whatever the body added.
    const std::string section = body.section();
    Streams s;
    s["FileHeader"] = file_header();
    s["DocInfo"] = deflate_raw(info.stream());
    s["BodyText/Section0"] = deflate_raw(section);
    for (const auto& [name, bytes] : body.bin_streams()) s["BinData/" + name] = deflate_raw(bytes);
    // Indexing alone inserts the key with empty data; the trailing slash marks a storage, not a
    // stream.
    s["DocOptions/"];
    // The scripts are deflated like the document's other record streams.
    s["Scripts/DefaultJScript"] = deflate_raw(default_script());
    s["Scripts/JScriptVersion"] = deflate_raw(*standard_stream("Scripts/JScriptVersion"));
    s["PrvText"] = preview(doc);
    s["\005HwpSummaryInformation"] = summary();
    // What an opened file held beside the model goes back as it came.
    // (A picture stream no entry named keeps its name unless a picture of ours takes it.)
    for (const auto& [path, kept] : doc.kept.streams)
        if (!model_stream(path) && !(path.rfind("BinData/", 0) == 0 && s.count(path)))
            s[path] = kept.content ? deflate_raw(kept.bytes) : kept.bytes;
    // Must follow the DocInfo and section entries, as the digest covers their stored, deflated
    // bytes.
    s[std::string(kExtrasStream)] = extras(doc, info.style_ids(), body.table_types(), streams_digest(s));
    return write_compound(s);
}

}  // namespace tovi::hwp::hwp5
