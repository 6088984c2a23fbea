#pragma once
// The jobs area's texts and rules that need no widget: number formats, the
// tariff comparison, the page-range grammar, the time estimate, the summary
// box text and the auto-posting web page. Pure functions, any thread.

#include <QString>
#include <QStringList>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "app/mainwin/session_state.h"
#include "engine/services/sftp_store.h"

namespace tovi::app::jobs {

// 1234567 -> "1,234,567", -1200 -> "-1,200", whatever the locale.
QString thousands(long long n);

// A gateway value as text: texts as they are, numbers written out, anything else "".
QString text_of(const Json& value);

// Where the service's SFTP store is, from the settings vault's table: host
// SFTPUR, port FTPPR (22 when absent), user, password, result folder SFTPPH2.
// Throws when FTPPR is no port number.
using SftpPlace = tovi::SftpPlace;
SftpPlace sftp_place(const Json& config);

// Whole number from a gateway value (a number or a text of digits), else nothing.
std::optional<long long> whole(const Json& value);

// The ordinary tariff against the member tariff for P pages and B bytes at a
// discount rate of R percent; nothing when B is 0 or below. Integer arithmetic:
// ceil(13B / 1000), ceil(2B / 1000).
struct Tariffs {
    long long ordinary = 0;
    long long member = 0;
    QString comparison() const;  // "370 vs 80"
    QString saving() const;      // "290P"
};
std::optional<Tariffs> tariffs(long long pages, long long bytes, long long discount_rate);

// The last page of a list of `count` jobs, 15 a page, at least 1.
int last_page(long long count);

// One page-range cell checked against a file of P pages.
struct PageRange {
    bool ok = false;
    QString text;         // the normalised text to store (ok only)
    long long total = 0;  // pages to upload; 0 means all pages (ok only)
    QString message;      // the label_37 text: an error, a notice or ""
};
PageRange check_page_range(const QString& typed, long long P, int row_number);

// The text with everything but digits, "," and "-" removed, and whether anything was.
std::pair<QString, bool> range_characters_only(const QString& typed);

// The time estimate of a result document for pages start..end (end 0 = to the
// last page), from its text `raw` as received and the parsed `result`;
// nothing without a list "pages", or when the range is empty.
std::optional<QString> estimate_text(const Json& result, std::string_view raw, long long start, long long end);
// Characters of the JSON text `raw` written out again with ", " and ": ",
// non-ASCII characters as themselves and numbers as written. One pass over
// the bytes; `raw` must be JSON.
long long estimate_length(std::string_view raw);

// The summary box text of a multi-row start.
QString summary_text(const QStringList& successes, const QStringList& failures);

// Text made safe inside HTML text and double-quoted attributes.
QString html_escaped(const QString& text);

// A message built with "<br>" line breaks around outside text: everything
// escaped but those breaks.
QString rich_keeping_breaks(const QString& text);

// The two auto-posting pages.
QString payment_page(const QString& site_url, const QString& page_name, const QString& id, long long member_no);
QString scan_page(const QString& site_url, const QString& id, long long member_no, const QString& pw);

}  // namespace tovi::app::jobs
