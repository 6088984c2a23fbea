/*
 * Turns gateway values, typed page ranges and file figures into the numbers and texts of the jobs
 * area, keeping no state between calls but two constant patterns. The JSON readers answer unusable
 * values with empty results, except that a bad port throws. check_page_range reports through one
 * struct, and estimate_text scales the length found by estimate_length to the chosen pages. Both
 * web pages are built from literals, with outside text passing through html_escaped.
 */
#include "app/mainwin/jobs_text.h"

#include <QRegularExpression>
#include <set>

namespace tovi::app::jobs {

// Puts a comma wherever the digits still to come are a multiple of three. For -1200 the digits are
// 1200, so the comma lands before index 1 and the sign goes on last.
QString thousands(long long n) {
    const bool negative = n < 0;
    // Built from the unsigned magnitude so the smallest value has one too.
    unsigned long long m = negative ? 0ULL - static_cast<unsigned long long>(n) : static_cast<unsigned long long>(n);
    QString digits = QString::number(m);
    QString out;
    const int len = static_cast<int>(digits.size());
    for (int i = 0; i < len; ++i) {
        if (i > 0 && (len - i) % 3 == 0) out += QLatin1Char(',');
        out += digits[i];
    }
    return negative ? QStringLiteral("-") + out : out;
}

// Null, booleans, arrays and objects come back empty, so a caller can't tell them from an empty
// text.
QString text_of(const Json& v) {
    if (v.is_string()) return QString::fromStdString(v.get<std::string>());
    if (v.is_number_integer()) return QString::number(v.get<long long>());
    if (v.is_number_float()) return QString::number(v.get<double>());
    return {};
}

SftpPlace sftp_place(const Json& config) {
    auto get = [&](const char* key) {
        const auto it = config.find(key);
        return it != config.end() && it->is_string() ? it->get<std::string>() : std::string();
    };
    SftpPlace p{get("SFTPUR"), 22, get("SFTPUSER"), get("SFTPPASS"), get("SFTPPH2")};
    // Only an absent key keeps 22. An FTPPR stored as a JSON number reads as empty text through
    // get and throws like any other bad value.
    if (config.contains("FTPPR")) {
        const std::string text = get("FTPPR");
        size_t used = 0;
        int port = 0;
        try {
            port = std::stoi(text, &used);
        } catch (const std::exception&) {
            used = 0;
        }
        // used counts the characters stoi consumed: 22x gives 2 against a size of 3 and is
        // refused, and 0 marks text that didn't parse or overflowed int.
        if (used == 0 || used != text.size() || port <= 0 || port > 65535)
            throw std::runtime_error("FTPPR이 포트 번호가 아닙니다");
        p.port = port;
    }
    return p;
}

// The number 3.0 gives 3 and 3.5 gives nothing. Text is trimmed and must then be an integer in
// full, so the text 3.0 gives nothing.
std::optional<long long> whole(const Json& value) {
    if (value.is_number_integer()) return value.get<long long>();
    if (value.is_number_float()) {
        const double d = value.get<double>();
        if (d == static_cast<double>(static_cast<long long>(d))) return static_cast<long long>(d);
        return std::nullopt;
    }
    if (value.is_string()) {
        bool ok = false;
        const long long n = QString::fromStdString(value.get<std::string>()).trimmed().toLongLong(&ok);
        if (ok) return n;
    }
    return std::nullopt;
}

QString Tariffs::comparison() const { return thousands(ordinary) + QStringLiteral(" vs ") + thousands(member); }
QString Tariffs::saving() const { return thousands(ordinary - member) + QStringLiteral("P"); }

namespace {
// Needs a at 0 or above and b above 0, which both callers see to first. 16 over 15 gives 30 / 15 =
// 2, and 15 over 15 gives 29 / 15 = 1.
long long ceil_div(long long a, long long b) { return (a + b - 1) / b; }
}  // namespace

// The discount touches the ordinary tariff only. For 3 pages, 10001 bytes and 10 percent, ordinary
// is (131 + 240) * 90 / 100 = 333 and member is 21 + 60 = 81.
std::optional<Tariffs> tariffs(long long pages, long long bytes, long long discount_rate) {
    if (bytes <= 0) return std::nullopt;
    Tariffs t;
    // Cut toward zero, as the comparison always showed it.
    t.ordinary = (ceil_div(13 * bytes, 1000) + pages * 80) * (100 - discount_rate) / 100;
    t.member = ceil_div(2 * bytes, 1000) + pages * 20;
    return t;
}

int last_page(long long count) { return count <= 0 ? 1 : static_cast<int>(ceil_div(count, 15)); }

std::pair<QString, bool> range_characters_only(const QString& typed) {
    QString kept;
    for (const QChar c : typed)
        if ((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char(',') || c == QLatin1Char('-'))
            kept += c;
    return {kept, kept.size() != typed.size()};
}

// Rewrites the comma-separated pieces one by one into the text to store. An error returns at once
// with ok false and text and total at their defaults. A cut to the page count only leaves a notice
// in message, which a later notice or error replaces. An empty cell ends with ok true, empty text
// and total 0.
PageRange check_page_range(const QString& typed, long long P, int row_number) {
    static const QRegularExpression range(QStringLiteral("^(\\d+)\\s*-\\s*(\\d+)$"));
    static const QRegularExpression digits(QStringLiteral("^\\d+$"));
    const QString row = QString::number(row_number) + QStringLiteral("행의 파일 : ");
    PageRange out;
    QStringList kept;
    std::set<long long> pages;  // each page counts once, however often it is named
    auto add = [&](long long from, long long to) {
        for (long long p = from; p <= to; ++p) pages.insert(p);
    };
    auto clamp = [&](long long n) { return P > 0 && n > P ? P : n; };
    for (const QString& raw : typed.split(QLatin1Char(','))) {
        QString part = raw.trimmed();
        if (part.isEmpty()) continue;
        if (part.contains(QLatin1Char('-'))) {
            part.remove(QLatin1Char(' '));
            // Fills in open ends. With P = 10, -5 becomes 1-5 and 8- becomes 8-10; a lone -
            // becomes 1- here and 1-10 on the next line.
            if (part.startsWith(QLatin1Char('-'))) part.prepend(QLatin1Char('1'));
            if (part.endsWith(QLatin1Char('-'))) part += QString::number(P);
            const auto m = range.match(part);
            if (!m.hasMatch()) {
                out.message = row + QStringLiteral("잘못된 범위 형식 '%1'.").arg(part);
                return out;
            }
            bool ok1 = false, ok2 = false;
            const long long a = m.captured(1).toLongLong(&ok1), b = m.captured(2).toLongLong(&ok2);
            // Numbers too large for long long fail the conversion, and zero is no page. With P at
            // 0, an open 8- has become 8-0 and stops here too.
            if (!ok1 || !ok2 || a == 0 || b == 0) {
                out.message = row + QStringLiteral("유효하지 않은 항목 '%1'.").arg(part);
                return out;
            }
            // Cutting before add keeps its loop within P pages when P is above 0. With P = 10,
            // 8-20 becomes 8-10, and 20-5 becomes 10-5, which the order test below refuses.
            const long long start = clamp(a), end = clamp(b);
            if (start != a || end != b) {
                part = QStringLiteral("%1-%2").arg(start).arg(end);
                out.message = row + QStringLiteral("총 페이지 수에 맞게 %1로 수정하였습니다.").arg(part);
            }
            if (start > end) {
                out.message =
                    row + QStringLiteral("잘못된 범위 '%1-%2' (시작 값이 끝 값보다 큽니다).").arg(start).arg(end);
                return out;
            }
            add(start, end);
        } else {
            bool ok = false;
            const long long n = digits.match(part).hasMatch() ? part.toLongLong(&ok) : 0;
            if (!ok || n == 0) {
                out.message = row + QStringLiteral("유효하지 않은 항목 '%1'.").arg(part);
                return out;
            }
            if (clamp(n) != n) {
                part = QString::number(clamp(n));
                out.message = row + QStringLiteral("최대 페이지로 수정하였습니다. '%1'.").arg(part);
            }
            add(clamp(n), clamp(n));
        }
        // Overlaps stay in the text but count once in the total: 1-3,2-5 is stored as typed and
        // totals 5.
        kept << part;
    }
    out.ok = true;
    out.text = kept.join(QLatin1Char(','));
    out.total = static_cast<long long>(pages.size());
    return out;
}

namespace {

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return 0;
}

// Characters a code point takes when written out again.
long long written(unsigned cp) {
    if (cp == '"' || cp == '\\' || cp == '\n' || cp == '\r' || cp == '\t' || cp == '\b' || cp == '\f') return 2;
    return cp < 0x20 ? 6 : 1;
}

}  // namespace

// One flag tells inside from outside a string. Outside, whitespace is dropped and a comma or colon
// counts 2 for the space written after it; inside, escapes count as what they become. {"a":[1,2]}
// comes to 13, the length of {"a": [1, 2]}.
long long estimate_length(std::string_view raw) {
    long long n = 0;
    bool in_string = false;
    const size_t size = raw.size();
    for (size_t i = 0; i < size; ++i) {
        const unsigned char c = static_cast<unsigned char>(raw[i]);
        if (!in_string) {
            if (c == ' ' || c == '\n' || c == '\r' || c == '\t') continue;
            if (c == '"') in_string = true;
            n += (c == ',' || c == ':') ? 2 : 1;
            continue;
        }
        if (c == '"') {
            in_string = false;
            n += 1;
        } else if (c == '\\' && i + 1 < size) {
            // Stepping over the escaped character keeps an escaped quote from ending the string.
            const char e = raw[++i];
            if (e == 'u' && i + 4 < size) {
                unsigned cp = 0;
                for (int k = 1; k <= 4; ++k) cp = cp * 16 + static_cast<unsigned>(hex_value(raw[i + k]));
                i += 4;
                // A surrogate pair is one character.
                if (cp >= 0xD800 && cp < 0xDC00 && i + 6 < size && raw[i + 1] == '\\' && raw[i + 2] == 'u') {
                    // The second escape is skipped only if it is a low surrogate; otherwise i
                    // stays put and the next pass counts it by itself.
                    unsigned low = 0;
                    for (int k = 3; k <= 6; ++k) low = low * 16 + static_cast<unsigned>(hex_value(raw[i + k]));
                    if (low >= 0xDC00 && low < 0xE000) i += 6;
                }
                n += written(cp);
            } else {
                n += e == '/' ? 1 : 2;
            }
        } else if ((c & 0xC0) != 0x80) {
            n += 1;  // continuation bytes add no character
        }
    }
    return n;
}

// Takes the whole document's time and scales it by the share of pages. A length of 130000 gives
// 100 seconds for all 10 pages and 50 for pages 1 to 5.
std::optional<QString> estimate_text(const Json& result, std::string_view raw, long long start, long long end) {
    if (!result.is_object() || !result.contains("pages") || !result["pages"].is_array()) return std::nullopt;
    const long long T = static_cast<long long>(result["pages"].size());
    if (T == 0) return std::nullopt;
    if (start < 1) start = 1;
    if (end == 0 || end > T) end = T;
    if (start > end) return std::nullopt;
    const double seconds =
        static_cast<double>(estimate_length(raw)) / 1300.0 * static_cast<double>(end - start + 1) / T;
    const QString tail = QStringLiteral(" 정도 작업시간 소요 예정 입니다. 컴퓨터 환경에 따라 달라질 수 있습니다.");
    // Both units are cut, not rounded: 100 seconds shows as 1 minute, and exactly 60 stays in
    // seconds.
    if (seconds > 60)
        return QStringLiteral("약 ") + QString::number(static_cast<long long>(seconds / 60)) + QStringLiteral("분") +
               tail;
    return QStringLiteral("약 ") + QString::number(static_cast<long long>(seconds)) + QStringLiteral("초") + tail;
}

namespace {
QString first_five(const QStringList& names) {
    QString out = names.mid(0, 5).join(QLatin1Char('\n'));
    if (names.size() > 5) out += QStringLiteral("\n... 외 %1개").arg(names.size() - 5);
    return out;
}
}  // namespace

// The headings count the full lists though at most five names follow, and the failure part appears
// even when its list is empty.
QString summary_text(const QStringList& successes, const QStringList& failures) {
    QString text;
    if (!successes.isEmpty())
        text += QStringLiteral("성공적으로 처리된 파일 (%1개):\n").arg(successes.size()) + first_five(successes) +
                QStringLiteral("\n\n");
    text += QStringLiteral("처리 실패한 파일 (%1개):\n").arg(failures.size()) + first_five(failures);
    return text;
}

// Goes through the source once, so the ampersands it adds are not escaped again.
QString html_escaped(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
            case '&':
                out += QStringLiteral("&amp;");
                break;
            case '<':
                out += QStringLiteral("&lt;");
                break;
            case '>':
                out += QStringLiteral("&gt;");
                break;
            case '"':
                out += QStringLiteral("&quot;");
                break;
            case '\'':
                out += QStringLiteral("&#x27;");
                break;
            default:
                out += c;
        }
    }
    return out;
}

// Escaping has to come first, or the restored breaks would be escaped too. Only this exact
// lowercase spelling without a slash is restored.
QString rich_keeping_breaks(const QString& text) {
    return html_escaped(text).replace(QStringLiteral("&lt;br&gt;"), QStringLiteral("<br>"));
}

namespace {
// The name goes in unescaped, so callers pass plain literals. One arg call for both keeps a %1
// inside the value from being taken as a placeholder.
QString hidden(const QString& name, const QString& value) {
    return QStringLiteral("<input type=\"hidden\" name=\"%1\" value=\"%2\">\n").arg(name, html_escaped(value));
}
}  // namespace

// Each arg call belongs to the literal right before it, so both can use %1. The catch lets the
// two-second move to the login page be set up even when submit throws. The script reads that
// address from the link, so it needs HTML escaping only.
QString payment_page(const QString& site_url, const QString& page_name, const QString& id, long long member_no) {
    const QString action = site_url + QStringLiteral("/usr/?page=") + page_name;
    const QString login = site_url + QStringLiteral("/login.php");
    return QStringLiteral(
               "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"UTF-8\">\n<title>포인트 구매 페이지로 이동</title>\n"
               "</head>\n<body>\n<form id=\"payForm\" method=\"POST\" action=\"%1\" style=\"display:none\">\n")
               .arg(html_escaped(action)) +
           hidden(QStringLiteral("id"), id) + hidden(QStringLiteral("member_id"), QString::number(member_no)) +
           QStringLiteral(
               "</form>\n<div style=\"font-family: Malgun Gothic, sans-serif; padding: 16px;\">이동 중입니다. "
               "자동 이동이 되지 않으면 <a id=\"login\" href=\"%1\">로그인 페이지</a>를 눌러주세요.</div>\n"
               "<script>\nwindow.onload = function () {\n"
               "  try { document.getElementById('payForm').submit(); } catch (e) {}\n"
               "  setTimeout(function () { window.location.href = document.getElementById('login').href; }, 2000);\n"
               "};\n</script>\n</body>\n</html>\n")
               .arg(html_escaped(login));
}

// Has no timer or login link like payment_page, so the waiting text stays until the post is
// answered.
QString scan_page(const QString& site_url, const QString& id, long long member_no, const QString& pw) {
    const QString action = site_url + QStringLiteral("/pwah/index.php");
    return QStringLiteral(
               "<!DOCTYPE html>\n<html lang=\"ko\">\n<head>\n<meta charset=\"UTF-8\">\n<title>토비토비스캔 "
               "열기</title>\n"
               "</head>\n<body>\n<p>토비토비스캔 페이지로 이동 중입니다. 잠시만 기다려주세요...</p>\n"
               "<form id=\"postForm\" method=\"POST\" action=\"%1\">\n")
               .arg(html_escaped(action)) +
           hidden(QStringLiteral("id"), id) + hidden(QStringLiteral("회원고유번호"), QString::number(member_no)) +
           hidden(QStringLiteral("pw"), pw) +
           QStringLiteral(
               "</form>\n<script>\nwindow.onload = function () { document.getElementById('postForm').submit(); };\n"
               "</script>\n</body>\n</html>\n");
}

}  // namespace tovi::app::jobs
