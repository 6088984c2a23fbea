#pragma once
// Column values of a gateway row, read forgivingly: a missing column or null
// reads as "" (or 0), a number as its text, a numeric text as its number.

#include <QString>
#include <optional>

#include "app/mainwin/session_state.h"

namespace tovi::app {

QString text_of(const Json& row, const char* column);
double number_of(const Json& row, const char* column);
// The column as a whole number; nothing when it is missing, null or not one.
std::optional<long long> whole_number_of(const Json& row, const char* column);

}  // namespace tovi::app
