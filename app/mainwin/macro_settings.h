#pragma once
// The macro tab's settings record: the form's controls written as one JSON
// object (registry value "토비토비매크로") and read back into them, and which
// controls the form shows for the jobs switched on.
//
// The record's keys come in one fixed order, each from one control. A
// check box is always written; a combo box or line edit only when the form
// shows it and its text is not empty; the endnote colour only when one was
// chosen. So a job that is switched off stores nothing for its hidden
// controls and the macro thread uses its own defaults for them.

#include <QString>
#include <QStringList>
#include <array>
#include <optional>

class QWidget;

namespace tovi::app {

using Rgb = std::array<int, 3>;

// Whether the form's visibility rules show the control named `name` (a
// control no rule names is always shown).
bool macro_control_shown(const QWidget& form, const QString& name);
// Shows and hides the controls by those rules.
void apply_macro_visibility(QWidget& form);

// The record's text: keys in their fixed order, no indent, ", " and ": "
// between items, non-ASCII characters as they are.
QString macro_settings_text(const QWidget& form, const std::optional<Rgb>& colour);

// Fills the form from a stored record without writing it. Sets `colour` when
// the record holds a list of three numbers. Throws tovi::Error for text that
// is not a JSON object or a value of the wrong type; the controls then keep
// what was set before the failing key.
void fill_macro_form(QWidget& form, const QString& text, std::optional<Rgb>& colour);

// "white" for a dark colour, "black" for a light one; the colour is "#rrggbb"
// or "rgb(r, g, b)" (anything else reads as black).
QString text_color_for(const QString& colour);

// The style sheet of the endnote-colour button for a chosen colour.
QString colour_style(const Rgb& c, bool with_text_colour);

}  // namespace tovi::app
