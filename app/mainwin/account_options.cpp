// The option widgets: applying a stored option string and spacing table,
// collecting and storing them on every change, the reset, the visibility
// rules, the slider read-outs and the column buttons.
#include "app/mainwin/account_options.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QStringList>

#include "app/mainwin/account_area.h"
#include "app/mainwin/gateway.h"
#include "app/mainwin/statements.h"
#include "platform/log/process_log.h"

namespace tovi::app {

using options::Kind;

// Spacing combos are set first, then the option fields by position. Setting a slider or combo
// emits its change signal, so once connect_option_handlers has run, seth can be entered and store
// a half-applied state; seth_ch therefore stores again after this returns. Check boxes are wired
// to clicked, which setting them from code does not emit.
void AccountArea::apply_options(const QString& 설정, const std::optional<Json>& 띄) {
    if (띄 && 띄->is_object() && !띄->empty()) {
        for (const auto& sc : options::kSpacingCombos) {
            const auto it = 띄->find(sc.key);
            if (it == 띄->end() || !it->is_string()) continue;
            if (auto* combo = w<QComboBox>(sc.combo))
                combo->setCurrentText(QString::fromStdString(it->get<std::string>()));
        }
    }
    const QStringList fields = 설정.split(QLatin1Char(':'));
    for (std::size_t i = 0; i < options::kFields.size(); ++i) {
        // A shorter string leaves the widgets of the remaining fields as they are; surplus fields
        // are ignored.
        if (static_cast<int>(i) >= fields.size()) break;
        const options::Field& f = options::kFields[i];
        const QString& value = fields[static_cast<int>(i)];
        bool ok = false;
        switch (f.kind) {
            case Kind::check: {
                const int state = value.toInt(&ok);
                // The values are Qt's check states: 0 unchecked, 1 partially checked, 2 checked.
                // This break leaves only the switch, so a bad field is skipped and the next one is
                // still applied.
                if (!ok || state < 0 || state > 2) break;
                if (auto* box = w<QCheckBox>(f.widget)) box->setCheckState(static_cast<Qt::CheckState>(state));
                break;
            }
            case Kind::slider: {
                const int v = value.toInt(&ok);
                if (!ok) break;
                if (auto* slider = w<QSlider>(f.widget)) slider->setValue(v);
                break;
            }
            case Kind::combo:
                if (auto* combo = w<QComboBox>(f.widget)) combo->setCurrentText(value);
                break;
            case Kind::columns: {
                const int n = value.toInt(&ok);
                // Passing 0 for ch keeps h단선택 from calling seth while later fields are still
                // unapplied. A field of "3" checks the third button, pushButton_10.
                if (ok && n >= 1 && n <= 4) h단선택(QString::number(n), 0);
                if (auto* edit = w<QLineEdit>("lineEdit_11")) edit->setText(ok ? value : QStringLiteral("2"));
                break;
            }
            case Kind::fixed:
                break;
        }
    }
}

void AccountArea::loginset(const QString& 설정, const std::optional<Json>& 띄) { apply_options(설정, 띄); }

// The inverse of apply_options: it walks kFields in the same order and writes one entry per field,
// even when a widget is missing. Skipping an entry would shift every later field when the string
// is applied again.
QString AccountArea::option_string() const {
    QStringList out;
    for (const options::Field& f : options::kFields) {
        switch (f.kind) {
            case Kind::check: {
                const auto* box = w<QCheckBox>(f.widget);
                out << QString::number(box ? static_cast<int>(box->checkState()) : 0);
                break;
            }
            case Kind::slider: {
                const auto* slider = w<QSlider>(f.widget);
                out << QString::number(slider ? slider->value() : 0);
                break;
            }
            case Kind::combo: {
                const auto* combo = w<QComboBox>(f.widget);
                out << (combo ? combo->currentText() : QString());
                break;
            }
            case Kind::columns: {
                // With no column button checked the field falls back to 2; otherwise it is the
                // button's index plus one.
                QString n = QStringLiteral("2");
                for (std::size_t b = 0; b < options::kColumnButtons.size(); ++b)
                    if (const auto* button = w<QPushButton>(options::kColumnButtons[b]); button && button->isChecked())
                        n = QString::number(b + 1);
                out << n;
                break;
            }
            case Kind::fixed:
                out << QString::fromUtf8(f.fixed);
                break;
        }
    }
    return out.join(QLatin1Char(':'));
}

void AccountArea::apply_option_visibility() {
    const auto checked = [this](const char* name) {
        const auto* box = w<QCheckBox>(name);
        return box && box->isChecked();
    };
    const auto show = [this](const char* name, bool visible) {
        if (auto* widget = w<QWidget>(name)) widget->setVisible(visible);
    };
    // A dependent box is unticked as well as hidden, so option_string cannot report an option the
    // member no longer sees. setChecked does not emit clicked, so this does not lead back into
    // seth.
    const auto clear_and_show = [this](const char* name, bool visible) {
        auto* box = w<QCheckBox>(name);
        if (!box) return;
        if (!visible) box->setChecked(false);
        box->setVisible(visible);
    };
    const bool endnotes = checked("checkBox_2");
    for (const char* name : {"checkBox_6", "checkBox_7", "checkBox_23"}) clear_and_show(name, endnotes);
    for (const char* name : {"label_15", "label_99", "label_100"}) show(name, endnotes);
    // Must be read after the loop above, which may have just unticked checkBox_23. With checkBox_2
    // off, gap is then false and the slider and its label are hidden too.
    const bool gap = checked("checkBox_23");
    show("horizontalSlider_3", gap);
    show("label_136", gap);
    const bool cut = checked("checkBox_19");
    show("horizontalSlider", cut);
    show("label_44", cut);
    clear_and_show("checkBox_21", checked("checkBox_20"));
}

void AccountArea::store_options(const QString& 설정, const Json& 띄) {
    const SessionState& s = session();
    // Without a member id there is no row to address, so changes made while nobody is signed in
    // stay in the widgets.
    if (s.id.isEmpty()) return;
    // The reply is not looked at: the next change stores everything again.
    mysqll_any(sql::kStoreOptions, Json::array({설정.toStdString(), options::spacing_text(띄), s.id.toStdString()}));
}

void AccountArea::seth() {
    SessionState& s = session();
    // An empty or missing table is replaced by the defaults as a whole, without reading the
    // combos. Otherwise each combo overwrites its own key, and other keys in the table stay.
    if (!s.띄.is_object() || s.띄.empty()) {
        s.띄 = default_spacing();
    } else {
        for (const auto& sc : options::kSpacingCombos)
            if (const auto* combo = w<QComboBox>(sc.combo)) s.띄[sc.key] = combo->currentText().toStdString();
    }
    // Comes before option_string because it can untick boxes, and the stored string must show the
    // result.
    apply_option_visibility();
    store_options(option_string(), s.띄);
}

// The default string and table are stored directly, not collected from the widgets. The default
// string has 0 for the boxes that apply_option_visibility may untick (fields 8, 9, 27 and 29), so
// that call does not make the widgets differ from what is stored. The session's table is set last,
// replacing anything seth wrote into it during the apply.
void AccountArea::seth_ch() {
    const Json defaults = default_spacing();
    apply_options(QString::fromUtf8(options::kDefaultOptions), defaults);
    apply_option_visibility();
    store_options(QString::fromUtf8(options::kDefaultOptions), defaults);
    session().띄 = defaults;
}

void AccountArea::fontzz() {
    if (auto* label = w<QLabel>("label_3"); label && w<QSlider>("horizontalSlider_2"))
        label->setText(QString::number(w<QSlider>("horizontalSlider_2")->value()));
}

// A slider at 300 reads "300dpi"; if either widget is missing, nothing changes.
void AccountArea::dpich() {
    if (auto* label = w<QLabel>("label_44"); label && w<QSlider>("horizontalSlider"))
        label->setText(QString::number(w<QSlider>("horizontalSlider")->value()) + QStringLiteral("dpi"));
}

void AccountArea::rowcont() {
    if (auto* label = w<QLabel>("label_136"); label && w<QSlider>("horizontalSlider_3"))
        label->setText(QString::number(w<QSlider>("horizontalSlider_3")->value()) + QStringLiteral("줄"));
}

// Checks the button for n columns and updates the label and the edit field. Only ch equal to 1
// also stores the options. A text that is no number from 1 to 4 is logged, cut to 8 characters,
// and changes nothing.
void AccountArea::h단선택(const QString& n, int ch) {
    bool ok = false;
    const int count = n.toInt(&ok);
    if (!ok || count < 1 || count > 4) {
        log::warning("단 선택 값이 1에서 4 사이가 아닙니다: " + n.left(8).toStdString());
        return;
    }
    // Exclusive buttons refuse to be all unset; lift it while they change.
    for (std::size_t b = 0; b < options::kColumnButtons.size(); ++b) {
        auto* button = w<QPushButton>(options::kColumnButtons[b]);
        if (!button) continue;
        const bool exclusive = button->autoExclusive();
        button->setAutoExclusive(false);
        button->setChecked(static_cast<int>(b) + 1 == count);
        button->setAutoExclusive(exclusive);
    }
    if (auto* label = w<QLabel>("label_17")) label->setText(QStringLiteral("작업할 한글 단 선택 : %1단").arg(count));
    if (auto* edit = w<QLineEdit>("lineEdit_11")) edit->setText(QString::number(count));
    // Has to come last, since seth collects the column count from the buttons set above.
    if (ch == 1) seth();
}

// Call once: a second call would connect the combo lambdas again and run seth twice per change.
// The range 2 to 23 matches the check boxes named in kFields. The column buttons are not connected
// here; their choice is stored through h단선택 with ch 1.
void AccountArea::connect_option_handlers() {
    for (int i = 2; i <= 23; ++i)
        wire<QCheckBox>(QStringLiteral("checkBox_%1").arg(i), &QAbstractButton::clicked, [this] { seth(); });
    const auto on_index = [this](const char* name) {
        if (auto* combo = w<QComboBox>(QString::fromUtf8(name)))
            connect(combo, qOverload<int>(&QComboBox::currentIndexChanged), this, [this] { seth(); });
    };
    for (const char* name : {"comboBox_3", "comboBox_4", "comboBox_5"}) on_index(name);
    for (const auto& sc : options::kSpacingCombos) on_index(sc.combo);
    for (const char* name :
         {"verticalSlider", "verticalSlider_2", "horizontalSlider", "horizontalSlider_2", "horizontalSlider_3"})
        wire<QSlider>(QString::fromUtf8(name), &QSlider::valueChanged, [this] { seth(); });
}

}  // namespace tovi::app
