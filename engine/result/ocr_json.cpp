/*
 * Reads the OCR result's JSON strictly and reports what does not fit as a ConversionError. The
 * typed readers build on member, which demands an object that has the named entry, and they use
 * Where to say in the message which page, line and part was at fault. whole_number and
 * truncate_checked bring numbers into long long without overflow.
 */
#include "engine/result/ocr_json.h"

#include <cmath>
#include <limits>

namespace tovi::result {

Json parse_result_json(std::string_view body) {
    try {
        return parse_json(body);
    } catch (const JsonError& e) {
        throw ConversionError(std::string("결과 파일이 JSON 형식이 아닙니다: ") + e.what());
    }
}

void check_result_depth(const Json& document) {
    if (json_depth(document) > kMaxJsonDepth) {
        throw ConversionError("결과 파일이 너무 깊게 중첩되어 있습니다 (" + std::to_string(kMaxJsonDepth) +
                              "단계 초과)");
    }
}

std::string number_text(const Json& number) {
    // The writer gives integers as digits and floats with ".0" or an exponent.
    return number.dump();
}

// Takes blanks around the number and one sign, so " -7 " gives -7, while "40.0", "4 0" and an
// empty text give nothing.
std::optional<long long> whole_number(std::string_view t) {
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
    while (!t.empty() && blank(t.front())) t.remove_prefix(1);
    while (!t.empty() && blank(t.back())) t.remove_suffix(1);
    bool negative = false;
    if (!t.empty() && (t.front() == '+' || t.front() == '-')) {
        negative = t.front() == '-';
        t.remove_prefix(1);
    }
    if (t.empty()) return std::nullopt;
    long long v = 0;
    for (char c : t) {
        if (c < '0' || c > '9') return std::nullopt;
        // Tested before the multiplication, so v * 10 plus the digit stays in range. As v is never
        // negative, negating it at the end cannot overflow either.
        if (v > (std::numeric_limits<long long>::max() - (c - '0')) / 10) return std::nullopt;
        v = v * 10 + (c - '0');
    }
    return negative ? -v : v;
}

long long truncate_checked(double value, std::string_view what) {
    // Keeps every derived count and width far from overflow.
    constexpr double kLimit = 1e15;
    // Must come before the cast, since converting NaN, an infinity or an out-of-range value to
    // long long is undefined behaviour.
    if (!std::isfinite(value) || value >= kLimit || value <= -kLimit) {
        throw ConversionError(std::string(what) + " 값이 너무 큽니다: " + Json(value).dump());
    }
    // Cuts toward zero: 2.9 gives 2 and -2.9 gives -2.
    return static_cast<long long>(std::trunc(value));
}

const Json& member(const Json& object, const char* name, const Where& where) {
    if (!object.is_object()) throw ConversionError(where.text() + "이(가) JSON 객체가 아닙니다");
    const auto it = object.find(name);
    if (it == object.end()) throw ConversionError(where.text() + "에 '" + name + "' 항목이 없습니다");
    // The reference points into object, so it is valid only while the document lives unchanged.
    return *it;
}

const Json& array_member(const Json& object, const char* name, const Where& where) {
    const Json& v = member(object, name, where);
    if (!v.is_array()) throw ConversionError(where.text() + "의 '" + name + "' 항목이 목록이 아닙니다");
    return v;
}

const Json& number_member(const Json& object, const char* name, const Where& where) {
    const Json& v = member(object, name, where);
    if (!v.is_number())
        throw ConversionError(where.text() + "의 '" + name + "' 항목이 숫자가 아닙니다: " + json_value_excerpt(v));
    return v;
}

Text text_member(const Json& object, const char* name, const Where& where) {
    const Json& v = member(object, name, where);
    // A null counts as an empty text, but a missing entry has already thrown in member.
    if (v.is_null()) return Text();
    if (!v.is_string())
        throw ConversionError(where.text() + "의 '" + name + "' 항목이 글이 아닙니다: " + json_value_excerpt(v));
    return u32(v.get_ref<const std::string&>());
}

std::string Where::text() const {
    std::string s = "결과 파일";
    // Positions count from 0 in the code and from 1 in messages; a negative one is left out.
    if (page >= 0) s.append(" ").append(std::to_string(page + 1)).append("번째 쪽");
    if (line >= 0) s.append(" ").append(std::to_string(line + 1)).append("번째 줄");
    if (part) s.append("의 ").append(part);
    return s;
}

}  // namespace tovi::result
