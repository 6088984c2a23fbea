#pragma once
// The outline settings window "개요설정": how the outline number that the
// macro thread puts at each problem looks. The style is one JSON record in
// the per-user value "개요설정", read when the window opens and written only
// by "저장"; the macro thread reads it anew for every number it sets.

#include <QString>
#include <QWidget>
#include <optional>

#include "app/mainwin/seams.h"

class QComboBox;
class QDoubleSpinBox;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace tovi::app {

class OutlineSettingsWidget : public QWidget {
    Q_OBJECT
public:
    // Builds the window (no parent, not modal) and loads the stored record;
    // its boxes and colour dialogs come from `seams`.
    explicit OutlineSettingsWidget(Seams seams = default_seams());

    // The record as written: 17 keys in their order, indent 2, non-ASCII
    // characters as they are, "font_size" always with a fraction.
    QString settings_text() const;
    // Writes the record; "저장 완료" and closing follow only a write that
    // succeeded (a failed one has shown its own box and the window stays).
    void save_settings();
    void choose_font_color();
    void choose_shade_color();

    QDoubleSpinBox* font_size_spin = nullptr;
    QLineEdit* outline_format_edit = nullptr;
    QComboBox* lang_combo = nullptr;
    QComboBox* font_combo = nullptr;
    QSpinBox* rel_size_spin = nullptr;
    QSpinBox* char_width_spin = nullptr;
    QSpinBox* char_position_spin = nullptr;
    QSpinBox* char_spacing_spin = nullptr;
    QPushButton* bold_btn = nullptr;
    QPushButton* italic_btn = nullptr;
    QPushButton* emboss_btn = nullptr;
    QPushButton* engrave_btn = nullptr;
    QPushButton* superscript_btn = nullptr;
    QPushButton* subscript_btn = nullptr;
    QPushButton* shadow_btn = nullptr;
    QPushButton* font_color_btn = nullptr;
    QPushButton* shade_color_btn = nullptr;
    QPushButton* save_btn = nullptr;

    QString font_color = QStringLiteral("#000000");
    std::optional<QString> shade_color;

private:
    void build();
    void load_settings();
    void set_defaults_for_nothing_stored();
    void fill_from(const QString& text);
    void set_colour(bool shade, const QString& colour);

    Seams seams_;
};

}  // namespace tovi::app
