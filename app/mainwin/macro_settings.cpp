/*
 * Turns the macro form's controls into JSON text and back, and decides which of them are on view.
 * Two tables drive it: kEntries ties a record key to a control and a way of reading it, and kRules
 * ties controls to the check box, and at times the combo box text, that brings them up. Saving
 * asks the rules before it takes a combo box or line edit. Loading goes by kEntries alone, so the
 * caller has to apply the visibility afterwards.
 */
#include "app/mainwin/macro_settings.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QRegularExpression>
#include <QWidget>

#include "engine/core/json.h"
#include "platform/error/error.h"

namespace tovi::app {
namespace {

enum class Kind { check, combo, line, colour };

// Key and control differ where the stored name is not the widget's: 해설저장 belongs to checkBox_33,
// and pushButton_20_color takes its value from the caller's colour, not from the button.
struct Entry {
    const char* key;
    const char* control;
    Kind kind;
};

// The record's keys in the order written.
constexpr Entry kEntries[] = {
    {"checkBox_31", "checkBox_31", Kind::check}, {"comboBox_10", "comboBox_10", Kind::combo},
    {"comboBox", "comboBox", Kind::combo},       {"checkBox_37", "checkBox_37", Kind::check},
    {"comboBox_8", "comboBox_8", Kind::combo},   {"lineEdit_2", "lineEdit_2", Kind::line},
    {"checkBox_30", "checkBox_30", Kind::check}, {"checkBox_38", "checkBox_38", Kind::check},
    {"comboBox_7", "comboBox_7", Kind::combo},   {"pushButton_20_color", "pushButton_20", Kind::colour},
    {"checkBox_28", "checkBox_28", Kind::check}, {"checkBox_29", "checkBox_29", Kind::check},
    {"comboBox_9", "comboBox_9", Kind::combo},   {"comboBox_11", "comboBox_11", Kind::combo},
    {"lineEdit", "lineEdit", Kind::line},        {"checkBox_32", "checkBox_32", Kind::check},
    {"comboBox_2", "comboBox_2", Kind::combo},   {"comboBox_6", "comboBox_6", Kind::combo},
    {"해설저장", "checkBox_33", Kind::check},    {"문서저장", "checkBox_35", Kind::check},
    {"해설종료", "checkBox_34", Kind::check},    {"문서종료", "checkBox_36", Kind::check},
};

// A rule shows its controls when its check box is ticked and, if it names a
// combo box, that combo shows the given text.
struct Rule {
    const char* check;
    const char* combo;
    const char* combo_text;
    std::initializer_list<const char*> controls;
};

// A control may stand in one rule only: with two, macro_control_shown would answer from the first
// while apply_macro_visibility let the last one win. The rules with a combo box name the check box
// again because a hidden combo box keeps its text. Without that, comboBox_11 would stay on view
// after checkBox_29 is unticked while comboBox_9 still reads "표 스타일".
const Rule kRules[] = {
    {"checkBox_31", nullptr, nullptr, {"comboBox_10", "comboBox"}},
    {"checkBox_37", nullptr, nullptr, {"comboBox_8", "lineEdit_2", "label_152", "label_150"}},
    {"checkBox_30", nullptr, nullptr, {"comboBox_7", "pushButton_20", "checkBox_38"}},
    {"checkBox_28", nullptr, nullptr, {"pushButton_21"}},
    {"checkBox_29", nullptr, nullptr, {"label_143", "label_145", "comboBox_9", "lineEdit"}},
    {"checkBox_29", "comboBox_9", "표 스타일", {"comboBox_11"}},
    {"checkBox_32", nullptr, nullptr, {"label_140", "comboBox_6"}},
    {"checkBox_32", "comboBox_6", "auto", {"label_139", "comboBox_2"}},
};

// Searches the whole tree below the form by object name and type, so a widget of that name but
// another class gives null, as a missing one does.
template <class T>
T* child(const QWidget& form, const char* name) {
    return form.findChild<T*>(QString::fromUtf8(name));
}

// Judges by the ticks and texts, not by isVisible(), which is also false for a control on a page
// that is not in front. A missing check box or combo box makes the rule fail, which hides its
// controls.
bool rule_holds(const QWidget& form, const Rule& rule) {
    auto* box = child<QAbstractButton>(form, rule.check);
    if (!box || !box->isChecked()) return false;
    if (!rule.combo) return true;
    auto* combo = child<QComboBox>(form, rule.combo);
    return combo && combo->currentText() == QString::fromUtf8(rule.combo_text);
}

// Writes lists with a space after the comma, which the compact dump() does not do: a colour comes
// out as [12, 200, 7] and an empty list as [].
std::string item_text(const Json& value) {
    if (!value.is_array()) return value.dump();
    std::string out = "[";
    for (std::size_t i = 0; i < value.size(); ++i) out += (i ? ", " : "") + item_text(value[i]);
    return out + "]";
}

[[noreturn]] void wrong_type(const char* key, const char* wanted) {
    throw tovi::Error(ErrorKind::outside_input, std::string(key) + ": " + wanted + " 값이 아닙니다");
}

}  // namespace

bool macro_control_shown(const QWidget& form, const QString& name) {
    for (const Rule& rule : kRules)
        for (const char* control : rule.controls)
            if (name == QString::fromUtf8(control)) return rule_holds(form, rule);
    return true;
}

void apply_macro_visibility(QWidget& form) {
    for (const Rule& rule : kRules) {
        const bool shown = rule_holds(form, rule);
        for (const char* control : rule.controls)
            if (auto* w = child<QWidget>(form, control)) w->setVisible(shown);
    }
}

// A check box is stored even while hidden, as checkBox_38 can be, and the colour even while its
// button is hidden. A control that the form lacks simply leaves its key out.
QString macro_settings_text(const QWidget& form, const std::optional<Rgb>& colour) {
    Json record = Json::object();
    for (const Entry& e : kEntries) {
        const QString control = QString::fromUtf8(e.control);
        switch (e.kind) {
            case Kind::check:
                if (auto* box = child<QAbstractButton>(form, e.control)) record[e.key] = box->isChecked();
                break;
            case Kind::combo:
                if (auto* combo = child<QComboBox>(form, e.control);
                    combo && macro_control_shown(form, control) && !combo->currentText().isEmpty())
                    record[e.key] = combo->currentText().toStdString();
                break;
            case Kind::line:
                if (auto* edit = child<QLineEdit>(form, e.control);
                    edit && macro_control_shown(form, control) && !edit->text().isEmpty())
                    record[e.key] = edit->text().toStdString();
                break;
            case Kind::colour:
                if (colour) record[e.key] = Json::array({(*colour)[0], (*colour)[1], (*colour)[2]});
                break;
        }
    }
    std::string out = "{";
    bool first = true;
    for (const auto& [key, value] : record.items()) {
        out += (first ? "" : ", ") + Json(key).dump() + ": " + item_text(value);
        first = false;
    }
    return QString::fromStdString(out + "}");
}

// An absent key means something different for each kind: a check box is unticked, a line edit
// emptied, a combo box left as it is. The setters can fire change signals, so load_macro_settings
// holds its loading flag meanwhile; otherwise a half-filled form would be saved over the record
// being read.
void fill_macro_form(QWidget& form, const QString& text, std::optional<Rgb>& colour) {
    const Json record = parse_json(text.toStdString());
    if (!record.is_object()) throw tovi::Error(ErrorKind::outside_input, "설정값이 JSON 객체가 아닙니다");
    for (const Entry& e : kEntries) {
        const auto found = record.find(e.key);
        const bool present = found != record.end();
        switch (e.kind) {
            case Kind::colour:
                // A colour of the wrong shape is passed over without an error, and the caller's
                // colour stays as it was.
                if (present && found->is_array() && found->size() == 3 &&
                    std::all_of(found->begin(), found->end(), [](const Json& v) { return v.is_number(); })) {
                    colour = Rgb{(*found)[0].get<int>(), (*found)[1].get<int>(), (*found)[2].get<int>()};
                    if (auto* button = child<QWidget>(form, e.control))
                        button->setStyleSheet(colour_style(*colour, false));
                }
                break;
            case Kind::check:
                // The type is checked before the control is looked up, so a bad value is reported
                // even if the form has no such control.
                if (present && !found->is_boolean()) wrong_type(e.key, "참/거짓");
                if (auto* box = child<QAbstractButton>(form, e.control)) box->setChecked(present && found->get<bool>());
                break;
            case Kind::combo:
                if (!present) break;
                if (!found->is_string()) wrong_type(e.key, "글자");
                if (auto* combo = child<QComboBox>(form, e.control)) {
                    // A stored text that is no longer among the items leaves the present choice
                    // standing.
                    const int at = combo->findText(QString::fromStdString(found->get<std::string>()), Qt::MatchExactly);
                    if (at >= 0) combo->setCurrentIndex(at);
                }
                break;
            case Kind::line:
                if (present && !found->is_string()) wrong_type(e.key, "글자");
                if (auto* edit = child<QLineEdit>(form, e.control))
                    edit->setText(present ? QString::fromStdString(found->get<std::string>()) : QString());
                break;
        }
    }
}

QString text_color_for(const QString& colour) {
    int r = 0, g = 0, b = 0;
    static const QRegularExpression hex(QStringLiteral("^#([0-9a-fA-F]{2})([0-9a-fA-F]{2})([0-9a-fA-F]{2})$"));
    static const QRegularExpression rgb(QStringLiteral("^rgb\\(\\s*(\\d+)\\s*,\\s*(\\d+)\\s*,\\s*(\\d+)\\s*\\)$"));
    const QString t = colour.trimmed();
    if (const auto m = hex.match(t); m.hasMatch()) {
        r = m.captured(1).toInt(nullptr, 16);
        g = m.captured(2).toInt(nullptr, 16);
        b = m.captured(3).toInt(nullptr, 16);
    } else if (const auto m2 = rgb.match(t); m2.hasMatch()) {
        // Numbers above 255 are taken as they are, and one too large for an int reads as 0.
        r = m2.captured(1).toInt();
        g = m2.captured(2).toInt();
        b = m2.captured(3).toInt();
    } else {
        return QStringLiteral("black");
    }
    // 0.299 r + 0.587 g + 0.114 b < 128, in thousandths so that grey 128 is
    // exactly 128 and not a rounding below it.
    const long luminance = 299L * r + 587L * g + 114L * b;
    // "#808080" gives 128 * 1000 = 128000, which is not below the limit, so black; "#7f7f7f" gives
    // 127000, so white.
    return luminance < 128000 ? QStringLiteral("white") : QStringLiteral("black");
}

// With the text colour, {0, 0, 128} has luminance 114 * 128 = 14592 and gives "background-color:
// rgb(0, 0, 128); color: white;".
QString colour_style(const Rgb& c, bool with_text_colour) {
    const QString rgb = QStringLiteral("rgb(%1, %2, %3)").arg(c[0]).arg(c[1]).arg(c[2]);
    QString style = QStringLiteral("background-color: ") + rgb;
    if (with_text_colour) style += QStringLiteral("; color: ") + text_color_for(rgb);
    return style + QStringLiteral(";");
}

}  // namespace tovi::app
