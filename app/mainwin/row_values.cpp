/*
 * Turns one column of a JSON row into text, a double or a whole number; a row that is not an
 * object reads like a missing column. Both number readers fall back on parsing the output of
 * text_of() when the value is not already a number.
 */
#include "app/mainwin/row_values.h"

#include <cmath>

namespace tovi::app {

QString text_of(const Json& row, const char* column) {
    if (!row.is_object()) return {};
    const auto it = row.find(column);
    if (it == row.end() || it->is_null()) return {};
    if (it->is_string()) return QString::fromStdString(it->get<std::string>());
    return QString::fromStdString(it->dump());
}

double number_of(const Json& row, const char* column) {
    const auto it = row.is_object() ? row.find(column) : row.end();
    if (it == row.end() || it->is_null()) return 0;
    if (it->is_number()) return it->get<double>();
    bool ok = false;
    const double v = text_of(row, column).toDouble(&ok);
    return ok ? v : 0;
}

std::optional<long long> whole_number_of(const Json& row, const char* column) {
    const auto it = row.is_object() ? row.find(column) : row.end();
    if (it == row.end() || it->is_null() || it->is_boolean()) return std::nullopt;
    if (it->is_number_integer()) return it->get<long long>();
    if (it->is_number_float()) {
        const double v = it->get<double>();
        // Up to 9.0e15, just under 2^53, a double holds whole numbers exactly: 12.0 gives 12,
        // while 12.5, infinity and 1e16 give nothing.
        if (!std::isfinite(v) || v != std::floor(v) || std::fabs(v) > 9.0e15) return std::nullopt;
        return static_cast<long long>(v);
    }
    bool ok = false;
    const long long v = text_of(row, column).trimmed().toLongLong(&ok);
    if (!ok) return std::nullopt;
    return v;
}

}  // namespace tovi::app
