/*
 * Builds the form for the outline number's style and moves its values between the controls and a
 * JSON text stored under one per-user name. The constructor creates the controls first and loads
 * second, because loading writes straight into them. Loading either sets start values, when
 * nothing is stored, or parses the text and fills the controls key by key. Saving goes the other
 * way, from controls to text to storage. The two colours have no input of their own that holds a
 * value, so they live in font_color and shade_color while their buttons only display them.
 */
#include "app/mainwin/outline_settings.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFontDatabase>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "app/macro/user_values.h"
#include "app/mainwin/pictures.h"
#include "app/mainwin/seams.h"
#include "app/mainwin/user_values.h"
#include "engine/core/json.h"
#include "engine/services/files.h"
#include "platform/error/error.h"

namespace tovi::app {
namespace {

// Every input, combo and toggle; rows keep their items at the left.
constexpr int kRowHeight = 28;
// Loading and saving share this name; changing it would leave records already stored under the old
// name unread.
const QString kValueName = QStringLiteral("개요설정");

QLabel* label(const QString& text) { return new QLabel(text); }

// Returns the widget with its own type, so a control can be created, sized and assigned to its
// typed member in one expression.
template <class W>
W* sized(W* widget) {
    widget->setFixedHeight(kRowHeight);
    return widget;
}

// A text that is not in the list selects the first entry. A stored font that is not installed here
// thus turns into the first font of the list, and the next save writes that one.
void select_exact(QComboBox* combo, const QString& text) {
    const int at = combo->findText(text, Qt::MatchExactly);
    combo->setCurrentIndex(at >= 0 ? at : 0);
}

// Ends a load at the first value of the wrong type; the throw leaves fill_from() and
// load_settings() shows the message.
[[noreturn]] void wrong_type(const std::string& key) {
    throw tovi::Error(ErrorKind::outside_input, "'" + key + "' 값의 형식이 맞지 않습니다");
}

}  // namespace

// seams_ has to be set before load_settings(), which reports a failed load through its boxes, and
// build() has to come first because the control pointers are null until then.
OutlineSettingsWidget::OutlineSettingsWidget(Seams seams) : QWidget(nullptr), seams_(std::move(seams)) {
    build();
    load_settings();
}

// Controls and inner layouts are created without a parent; adding them to the layouts of this
// window hands them over to it, so nothing here is deleted by hand.
void OutlineSettingsWidget::build() {
    setWindowTitle(QStringLiteral("개요설정"));
    setWindowIcon(ui_icon(QStringLiteral("ui_img/xhql.ico")));
    auto* column = new QVBoxLayout(this);

    auto* size_row = new QHBoxLayout;
    font_size_spin = sized(new QDoubleSpinBox);
    // The range also guards loaded values: a stored size of 80 ends up as 72.0. One decimal place
    // is enough for the half-point steps.
    font_size_spin->setRange(6, 72);
    font_size_spin->setSingleStep(0.5);
    font_size_spin->setDecimals(1);
    outline_format_edit = sized(new QLineEdit);
    outline_format_edit->setFixedWidth(100);
    size_row->addWidget(label(QStringLiteral("기준 크기")));
    size_row->addWidget(font_size_spin);
    size_row->addWidget(label(QStringLiteral("pt")));
    size_row->addSpacing(20);
    size_row->addWidget(label(QStringLiteral("번호 서식")));
    size_row->addWidget(outline_format_edit);
    size_row->addStretch();
    column->addLayout(size_row);

    auto* group = new QGroupBox(QStringLiteral("언어별 설정"));
    auto* lang_row = new QHBoxLayout(group);
    lang_combo = sized(new QComboBox);
    // The only language offered, so whatever "lang" a stored record holds, select_exact() ends on
    // this entry.
    lang_combo->addItem(QStringLiteral("대표"));
    font_combo = sized(new QComboBox);
    // The list holds the fonts installed on this machine, so the same record can select different
    // fonts on different machines.
    font_combo->addItems(QFontDatabase().families());
    lang_row->addWidget(label(QStringLiteral("언어")));
    lang_row->addWidget(lang_combo);
    lang_row->addWidget(label(QStringLiteral("글꼴")));
    lang_row->addWidget(font_combo);
    lang_row->addStretch();
    column->addWidget(group);

    auto* grid = new QGridLayout;
    const auto spin = [](int low, int high) {
        auto* s = sized(new QSpinBox);
        s->setRange(low, high);
        return s;
    };
    rel_size_spin = spin(50, 200);
    char_width_spin = spin(50, 200);
    char_position_spin = spin(-100, 100);
    char_spacing_spin = spin(-100, 100);
    const struct {
        const char* caption;
        QSpinBox* box;
    } cells[] = {{"상대크기", rel_size_spin},
                 {"장평", char_width_spin},
                 {"글자 위치", char_position_spin},
                 {"자간", char_spacing_spin}};
    // Each cell takes three grid columns: caption, box and percent sign. Cell 1 lands at row 0,
    // column 3, and cell 2 at row 1, column 0.
    for (int i = 0; i < 4; ++i) {
        const int row = i / 2, col = (i % 2) * 3;
        grid->addWidget(label(QString::fromUtf8(cells[i].caption)), row, col);
        grid->addWidget(cells[i].box, row, col + 1);
        grid->addWidget(label(QStringLiteral("%")), row, col + 2);
    }
    // Column 6 lies just past the two cells, which use columns 0 to 5, and takes the spare width
    // so that they stay at the left.
    grid->setColumnStretch(6, 1);
    column->addLayout(grid);

    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    column->addWidget(line);

    auto* toggles = new QHBoxLayout;
    // The table holds the addresses of the member pointers, so the loop can create each button and
    // store it in its member.
    const struct {
        const char* text;
        QPushButton** button;
    } toggle_list[] = {{"굵게", &bold_btn},    {"기울임", &italic_btn},      {"양각", &emboss_btn},
                       {"음각", &engrave_btn}, {"위첨자", &superscript_btn}, {"아래첨자", &subscript_btn},
                       {"그림자", &shadow_btn}};
    for (const auto& t : toggle_list) {
        *t.button = sized(new QPushButton(QString::fromUtf8(t.text)));
        (*t.button)->setCheckable(true);
        toggles->addWidget(*t.button);
    }
    toggles->addStretch();
    column->addLayout(toggles);

    auto* colours = new QHBoxLayout;
    font_color_btn = new QPushButton;
    font_color_btn->setFixedSize(40, kRowHeight);
    // Both button colours agree with what settings_text() would write before any colour is set:
    // the initial font_color, and white for an empty shade_color.
    font_color_btn->setStyleSheet(QStringLiteral("background-color: #000000"));
    shade_color_btn = new QPushButton;
    shade_color_btn->setFixedSize(40, kRowHeight);
    shade_color_btn->setStyleSheet(QStringLiteral("background-color: #ffffff"));
    colours->addWidget(label(QStringLiteral("글자 색")));
    colours->addWidget(font_color_btn);
    colours->addWidget(label(QStringLiteral("음영 색")));
    colours->addWidget(shade_color_btn);
    colours->addStretch();
    column->addLayout(colours);
    connect(font_color_btn, &QPushButton::clicked, this, &OutlineSettingsWidget::choose_font_color);
    connect(shade_color_btn, &QPushButton::clicked, this, &OutlineSettingsWidget::choose_shade_color);

    save_btn = new QPushButton(QStringLiteral("저장"));
    save_btn->setFixedHeight(40);
    column->addWidget(save_btn);
    connect(save_btn, &QPushButton::clicked, this, &OutlineSettingsWidget::save_settings);
}

// Colours should change only through here, since the member that is saved and the button that is
// seen must stay the same. The text goes into the style sheet unchanged, for example
// "background-color: #564b27".
void OutlineSettingsWidget::set_colour(bool shade, const QString& colour) {
    if (shade)
        shade_color = colour;
    else
        font_color = colour;
    (shade ? shade_color_btn : font_color_btn)->setStyleSheet(QStringLiteral("background-color: ") + colour);
}

void OutlineSettingsWidget::load_settings() {
    std::optional<QString> stored;
    try {
        stored = macro::load_folder_from_registry(kValueName);
        // No stored value is not an error: the window opens with its start values and without a
        // box.
        if (!stored) {
            set_defaults_for_nothing_stored();
            return;
        }
        fill_from(*stored);
    } catch (const std::exception& e) {
        seams_.boxes->ask(this, BoxIcon::warning, QStringLiteral("설정 불러오기 오류"),
                          QStringLiteral("설정값을 불러오는 중 오류 발생: ") + box_value(QString::fromUtf8(e.what())));
    }
}

// The window's own start values; they differ from the thread's on purpose
// (a macro run with nothing stored uses "^1." and 장평 95).
void OutlineSettingsWidget::set_defaults_for_nothing_stored() {
    select_exact(font_combo, QStringLiteral("한컴 윤체 B"));
    lang_combo->setCurrentIndex(0);
    rel_size_spin->setValue(100);
    char_width_spin->setValue(95);
    char_spacing_spin->setValue(0);
    char_position_spin->setValue(0);
    for (QPushButton* b : {bold_btn, italic_btn, emboss_btn, engrave_btn, superscript_btn, subscript_btn, shadow_btn})
        b->setChecked(false);
    font_size_spin->setValue(12.0);
    set_colour(false, QStringLiteral("#564b27"));
    set_colour(true, QStringLiteral("#ffffff"));
    outline_format_edit->setText(QStringLiteral("^1"));
}

// A missing key takes the fallback given here, but a key that is present with another type throws,
// null included. These fallbacks differ from the start values: a record without "char_width" gives
// 100, while nothing stored at all gives 95. Controls set before a throw keep their new values.
void OutlineSettingsWidget::fill_from(const QString& text) {
    const Json record = parse_json(text.toStdString());
    if (!record.is_object()) throw tovi::Error(ErrorKind::outside_input, "설정값이 JSON 객체가 아닙니다");
    const auto text_of = [&](const std::string& key, const char* fallback) {
        const auto it = record.find(key);
        if (it == record.end()) return QString::fromUtf8(fallback);
        if (!it->is_string()) wrong_type(key);
        return QString::fromStdString(it->get<std::string>());
    };
    const auto number_of = [&](const std::string& key, double fallback) {
        const auto it = record.find(key);
        if (it == record.end()) return fallback;
        // Integers and fractions both pass, so 12 and 12.0 load alike.
        if (!it->is_number()) wrong_type(key);
        return it->get<double>();
    };
    const auto flag_of = [&](const std::string& key) {
        const auto it = record.find(key);
        if (it == record.end()) return false;
        // Only true and false are accepted; a stored 1 or "true" throws.
        if (!it->is_boolean()) wrong_type(key);
        return it->get<bool>();
    };
    select_exact(font_combo, text_of("font", "함초롬바탕"));
    select_exact(lang_combo, text_of("lang", "대표"));
    // Out-of-range values are clamped by the spin boxes.
    rel_size_spin->setValue(qRound(number_of("rel_size", 100)));
    // The box takes whole numbers, so the value is rounded before it is clamped: 97.6 becomes 98,
    // and 250 becomes 200.
    char_width_spin->setValue(qRound(number_of("char_width", 100)));
    char_spacing_spin->setValue(qRound(number_of("char_spacing", 0)));
    char_position_spin->setValue(qRound(number_of("char_position", 0)));
    bold_btn->setChecked(flag_of("bold"));
    italic_btn->setChecked(flag_of("italic"));
    emboss_btn->setChecked(flag_of("emboss"));
    engrave_btn->setChecked(flag_of("engrave"));
    superscript_btn->setChecked(flag_of("superscript"));
    subscript_btn->setChecked(flag_of("subscript"));
    shadow_btn->setChecked(flag_of("shadow"));
    // Not rounded to a whole number like the values above, because half sizes such as 10.5 are
    // valid here.
    font_size_spin->setValue(number_of("font_size", 10.0));
    set_colour(false, text_of("font_color", "#000000"));
    set_colour(true, text_of("shade_color", "#ffffff"));
    outline_format_edit->setText(text_of("outline_format", "^1."));
}

// Reads the controls and the two colour members only, never the stored record, so keys the form
// does not know are dropped by a save.
QString OutlineSettingsWidget::settings_text() const {
    Json record = Json::object();
    record["font"] = font_combo->currentText().toStdString();
    record["lang"] = lang_combo->currentText().toStdString();
    record["rel_size"] = rel_size_spin->value();
    record["char_width"] = char_width_spin->value();
    record["char_spacing"] = char_spacing_spin->value();
    record["char_position"] = char_position_spin->value();
    record["bold"] = bold_btn->isChecked();
    record["italic"] = italic_btn->isChecked();
    record["emboss"] = emboss_btn->isChecked();
    record["engrave"] = engrave_btn->isChecked();
    record["superscript"] = superscript_btn->isChecked();
    record["subscript"] = subscript_btn->isChecked();
    record["shadow"] = shadow_btn->isChecked();
    // A double is always written with a fraction ("12.0").
    record["font_size"] = static_cast<double>(font_size_spin->value());
    record["font_color"] = font_color.toStdString();
    // shade_color is empty until a load or a choice sets it, for instance after a load that failed
    // early; white is written then.
    record["shade_color"] = shade_color.value_or(QStringLiteral("#ffffff")).toStdString();
    record["outline_format"] = outline_format_edit->text().toStdString();
    return QString::fromStdString(record.dump(2, ' ', false));
}

// The whole text is made before storage is touched, so a failure while making it leaves the stored
// record as it was.
void OutlineSettingsWidget::save_settings() {
    QString text;
    try {
        text = settings_text();
    } catch (const std::exception& e) {
        seams_.boxes->ask(this, BoxIcon::critical, QStringLiteral("저장 실패"),
                          QStringLiteral("설정 저장 중 오류 발생: ") + box_value(QString::fromUtf8(e.what())));
        return;
    }
    if (!macro_save_to_registry(*seams_.boxes, kValueName, text)) return;
    seams_.boxes->ask(this, BoxIcon::information, QStringLiteral("저장 완료"),
                      QStringLiteral("설정이 저장되었습니다."));
    close();
}

// An empty result from the dialog changes nothing. name() gives the "#rrggbb" form, so any
// transparency of the chosen colour is not kept. The choice reaches storage only with the next
// save.
void OutlineSettingsWidget::choose_font_color() {
    if (const auto c = seams_.colours->pick(this, QColor(font_color), QStringLiteral("글자색 선택")))
        set_colour(false, c->name());
}

void OutlineSettingsWidget::choose_shade_color() {
    // The dialog needs a colour to start from, so an unset shade begins at white, as the button
    // shows.
    const QColor start = shade_color ? QColor(*shade_color) : QColor(Qt::white);
    if (const auto c = seams_.colours->pick(this, start, QStringLiteral("음영색 선택"))) set_colour(true, c->name());
}

}  // namespace tovi::app
