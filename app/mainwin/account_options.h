#pragma once
// The member's option string `설정` and spacing table `띄`: which widget
// each of the 33 fields belongs to, the defaults, and the stored form of the
// spacing table. Pure data and text functions; the window applies and
// collects them (account_options.cpp).

#include <QString>
#include <array>
#include <optional>
#include <string>

#include "app/mainwin/session_state.h"

namespace tovi::app::options {

enum class Kind { check, slider, combo, fixed, columns };

struct Field {
    Kind kind;
    const char* widget;  // nullptr for the fixed fields and the column buttons
    const char* fixed;   // the value of a fixed field
};

// Field 0 first.
extern const std::array<Field, 33> kFields;

inline constexpr const char* kDefaultOptions =
    "0:2:0:0:X:2:2:0:0:0:0:2:2:10:2:2:2:0:0:0:0:0:300:2:HYhwpEQ:2:0:0:2:0:[문서기준]:중앙정렬:4";

// The column buttons for 1 to 4 columns.
inline constexpr std::array<const char*, 4> kColumnButtons = {"pushButton_8", "pushButton_9", "pushButton_10",
                                                              "pushButton_11"};

struct SpacingCombo {
    const char* key;
    const char* combo;
};

// The 26 spacing keys in the table's own order, each with its combo box.
extern const std::array<SpacingCombo, 26> kSpacingCombos;

// The table a manual sign-in gives a member without a stored one.
Json signin_default_spacing();

// `띄어쓰기` as stored: the table's keys first, in their order, then any other
// key as held; ", " and ": " between; characters outside ASCII kept as they
// are. Only text values are written.
std::string spacing_text(const Json& table);

// A stored `띄어쓰기` read back: its text values, in their order; nothing when
// the text is empty, no JSON, or not an object (values that are not texts are
// left out).
std::optional<Json> parse_spacing(const std::string& text);

}  // namespace tovi::app::options
