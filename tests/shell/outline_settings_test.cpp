// The outline settings window: its start values, loading with clamping, the
// colour dialogs and the record it writes.
#include "app/mainwin/outline_settings.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFontDatabase>
#include <QJsonObject>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include "app/macro/MacroProcessThread.h"
#include "tests/shell/macro_fixture.h"

namespace {

using tovi::app::OutlineSettingsWidget;

// Opens the outline settings window on fake seams and follows a record from the store into the
// widgets and back. The window loads the "개요설정" value while it is being built, so a test must call
// seed() before open(); edits reach the store only on saving, where stored() reads them. Message
// boxes and colour choices go through fakes that record what was asked and give scripted answers.
// Start values, defaults for missing keys, clamping, unreadable records and failed writes are each
// checked along this path.
class Outline : public tovi::test::MacroWindow {
protected:
    std::unique_ptr<OutlineSettingsWidget> open() { return std::make_unique<OutlineSettingsWidget>(seams_.ui()); }
    // Gives the states in a fixed order, from bold to shadow, so one comparison covers all seven
    // buttons.
    std::vector<bool> toggles(const OutlineSettingsWidget& o) const {
        std::vector<bool> out;
        for (auto* b :
             {o.bold_btn, o.italic_btn, o.emboss_btn, o.engrave_btn, o.superscript_btn, o.subscript_btn, o.shadow_btn})
            out.push_back(b->isChecked());
        return out;
    }
};

// Builds the expected JSON as text, so key order, the two-space indent and number formatting are
// checked too; comparing parsed objects would hide them. The size is passed as text because it
// must read "12.0" and not "12". Toggles other than bold are fixed at false, and strings are
// inserted unescaped, so neither a record with another toggle on nor a font name with a quote fits
// here.
std::string expected_record(const QString& font, int rel, int width, int spacing, int position, bool bold,
                            const char* size, const char* colour, const char* shade, const char* format) {
    const std::string f = font.toStdString();
    return std::string("{\n  \"font\": \"") + f + "\",\n  \"lang\": \"대표\",\n  \"rel_size\": " + std::to_string(rel) +
           ",\n  \"char_width\": " + std::to_string(width) + ",\n  \"char_spacing\": " + std::to_string(spacing) +
           ",\n  \"char_position\": " + std::to_string(position) + ",\n  \"bold\": " + (bold ? "true" : "false") +
           ",\n  \"italic\": false,\n  \"emboss\": false,\n  \"engrave\": false,\n  \"superscript\": false,\n"
           "  \"subscript\": false,\n  \"shadow\": false,\n  \"font_size\": " +
           size + ",\n  \"font_color\": \"" + colour + "\",\n  \"shade_color\": \"" + shade +
           "\",\n  \"outline_format\": \"" + format + "\"\n}";
}

TEST_F(Outline, NothingStoredOpensOnTheWindowsOwnStartValuesAndSavesThem) {
    auto o = open();
    EXPECT_EQ(o->windowTitle(), "개요설정");
    EXPECT_EQ(o->parentWidget(), nullptr);
    EXPECT_FALSE(o->isModal());
    EXPECT_EQ(o->font_size_spin->value(), 12.0);
    EXPECT_EQ(o->outline_format_edit->text(), "^1");
    // "한컴 윤체 B" is not installed here: the list's first font.
    ASSERT_EQ(o->font_combo->findText(QStringLiteral("한컴 윤체 B")), -1);
    EXPECT_EQ(o->font_combo->currentIndex(), 0);
    EXPECT_EQ(o->lang_combo->currentText(), "대표");
    EXPECT_EQ(o->rel_size_spin->value(), 100);
    // The start value with nothing stored is 95, whereas a stored record that lacks char_width
    // loads as 100. The two sets of defaults also differ in size, font colour and outline format,
    // so they must not be merged.
    EXPECT_EQ(o->char_width_spin->value(), 95);
    EXPECT_EQ(o->char_spacing_spin->value(), 0);
    EXPECT_EQ(o->char_position_spin->value(), 0);
    EXPECT_EQ(toggles(*o), std::vector<bool>(7, false));
    EXPECT_EQ(o->font_color, "#564b27");
    EXPECT_EQ(o->shade_color, QString("#ffffff"));
    EXPECT_EQ(o->font_color_btn->styleSheet(), "background-color: #564b27");
    EXPECT_EQ(o->font_combo->count(), QFontDatabase().families().size()) << "every family, unfiltered";

    // Shown first, because the later check that saving closes the window would also pass for one
    // that was never visible.
    o->show();
    o->save_btn->click();
    // The font written is the one selected in the list, not the preferred font that is missing.
    EXPECT_EQ(stored("개요설정")->toStdString(),
              expected_record(o->font_combo->itemText(0), 100, 95, 0, 0, false, "12.0", "#564b27", "#ffffff", "^1"));
    ASSERT_EQ(seams_.boxes->shown.size(), 1u);
    EXPECT_EQ(seams_.boxes->shown[0].title, "저장 완료");
    EXPECT_EQ(seams_.boxes->shown[0].text, "설정이 저장되었습니다.");
    EXPECT_FALSE(o->isVisible()) << "the window closes after saving";

    // The thread's own set for nothing stored differs on purpose.
    const QJsonObject thread = tovi::macro::outline_defaults();
    // The thread falls back to "^1." with a dot, while the window starts at "^1" without one.
    EXPECT_EQ(thread["outline_format"].toString(), "^1.");
    EXPECT_EQ(thread["font"].toString(), "한컴 윤체 B");
    EXPECT_EQ(thread["char_width"].toInt(), 95);
    EXPECT_EQ(thread["font_size"].toDouble(), 12.0);
}

TEST_F(Outline, StoredRecordsLoadWithTheirOwnDefaultsAndClamping) {
    const QString first_font = QFontDatabase().families().value(0);
    // Out-of-range numbers move to the nearest limit: 250 becomes 200, 10 becomes 50, -300 becomes
    // -100, 101 becomes 100 and the size 100 becomes 72. Keys that are missing take the loader's
    // defaults, such as width 100 and black text. The last literal needs the x delimiter, since
    // its format ends in a bracket followed by a quote, which would close a plain raw string.
    const struct {
        const char* what;
        std::string record;
        int rel, width, spacing, position;
        bool bold;
        double size;
        const char* colour;
        const char* format;
    } cases[] = {
        {"lacking char_width and outline_format", R"({"rel_size": 120, "font_size": 14.5})", 120, 100, 0, 0, false,
         14.5, "#000000", "^1."},
        {"out of range",
         R"({"rel_size": 250, "char_width": 10, "char_spacing": -300, "char_position": 101, )"
         R"("font_size": 100})",
         200, 50, -100, 100, false, 72.0, "#000000", "^1."},
        {"full",
         R"({"font": "없는 글꼴", "lang": "영어", "rel_size": 90, "char_width": 110, "char_spacing": -5, )"
         R"("char_position": 3, "bold": true, "font_size": 9.5, "font_color": "#112233", )"
         R"x("shade_color": "#ddeeff", "outline_format": "^1)"})x",
         90, 110, -5, 3, true, 9.5, "#112233", "^1)"},
    };
    for (const auto& c : cases) {
        // Seeding comes before open(), since a window that is already open would not show the new
        // record.
        seed({{"개요설정", c.record}});
        auto o = open();
        EXPECT_EQ(o->rel_size_spin->value(), c.rel) << c.what;
        EXPECT_EQ(o->char_width_spin->value(), c.width) << c.what;
        EXPECT_EQ(o->char_spacing_spin->value(), c.spacing) << c.what;
        EXPECT_EQ(o->char_position_spin->value(), c.position) << c.what;
        EXPECT_EQ(o->bold_btn->isChecked(), c.bold) << c.what;
        EXPECT_EQ(o->font_size_spin->value(), c.size) << c.what;
        EXPECT_EQ(o->font_color, c.colour) << c.what;
        EXPECT_EQ(o->outline_format_edit->text(), c.format) << c.what;
        EXPECT_EQ(o->font_combo->currentIndex(), 0) << c.what << ": a font not installed leaves the first entry";
        // The last record stores "영어" and the list still stands at "대표", so a stored language does
        // not always change the selection.
        EXPECT_EQ(o->lang_combo->currentText(), "대표") << c.what;
        // Clamping and falling back are silent; a box appears only when a record cannot be read.
        EXPECT_TRUE(seams_.boxes->shown.empty()) << c.what;
    }
    // A stored 250 is saved as 200, the first font as the font.
    seed({{"개요설정", R"({"rel_size": 250})"}});
    auto o = open();
    // Saving without an edit still rewrites the record from the widgets. One stored key therefore
    // becomes a full set, with the clamped 200 and the loader's defaults, such as size 10.0.
    o->save_settings();
    const auto saved = nlohmann::ordered_json::parse(stored("개요설정")->toStdString());
    EXPECT_EQ(saved["rel_size"], 200);
    EXPECT_EQ(saved["font"], first_font.toStdString());
    EXPECT_EQ(saved["lang"], "대표");
    EXPECT_EQ(stored("개요설정")->toStdString(),
              expected_record(first_font, 200, 100, 0, 0, false, "10.0", "#000000", "#ffffff", "^1."));
}

TEST_F(Outline, ARecordThatCannotBeReadWarnsAndKeepsWhatWasSet) {
    // Three ways to fail: text that does not parse, valid JSON that is not an object, and an
    // object with a string where a number belongs. A rel of 0 means that the field is not checked.
    const struct {
        std::string record;
        int rel;
        const char* reason;
    } cases[] = {
        {"{not json", 0, ""},
        {R"([1, 2])", 0, ""},
        {R"({"rel_size": 150, "char_width": "넓게"})", 150, "char_width"},
    };
    for (const auto& c : cases) {
        seed({{"개요설정", c.record}});
        // The fake keeps its boxes between cases, and each opening must add exactly one.
        seams_.boxes->shown.clear();
        auto o = open();
        ASSERT_EQ(seams_.boxes->shown.size(), 1u) << c.record;
        EXPECT_EQ(seams_.boxes->shown[0].title, "설정 불러오기 오류");
        EXPECT_TRUE(seams_.boxes->shown[0].text.startsWith("설정값을 불러오는 중 오류 발생: "));
        EXPECT_TRUE(seams_.boxes->shown[0].text.contains(c.reason)) << seams_.boxes->shown[0].text.toStdString();
        if (c.rel) {
            // Fields are applied one after another and not rolled back: rel_size is already 150
            // when char_width turns out to be text.
            EXPECT_EQ(o->rel_size_spin->value(), c.rel) << "set before the failure";
        }
        o->show();
        EXPECT_TRUE(o->isVisible()) << "the window is still usable";
    }
}

TEST_F(Outline, ColourDialogsStartAtTheFieldAndCancelKeepsIt) {
    auto o = open();
    // Used up one per click, in order: the font colour is chosen, then cancelled, and the shade is
    // cancelled, then chosen. An empty optional stands for cancel.
    seams_.colours->answers = {QColor(0xAB, 0xCD, 0xEF), std::nullopt, std::nullopt, QColor(Qt::red)};
    o->font_color_btn->click();
    EXPECT_EQ(o->font_color, "#abcdef");
    EXPECT_EQ(o->font_color_btn->styleSheet(), "background-color: #abcdef");
    o->font_color_btn->click();
    EXPECT_EQ(o->font_color, "#abcdef") << "cancelled";
    o->shade_color_btn->click();
    EXPECT_EQ(o->shade_color, QString("#ffffff"));
    o->shade_color_btn->click();
    EXPECT_EQ(o->shade_color, QString("#ff0000"));
    ASSERT_EQ(seams_.colours->asked.size(), 4u);
    EXPECT_EQ(seams_.colours->asked[0].title, "글자색 선택");
    EXPECT_EQ(seams_.colours->asked[0].start, QColor("#564b27"));
    // The second dialog starts from the colour picked in the first, so the start follows the field
    // and not the stored or initial value.
    EXPECT_EQ(seams_.colours->asked[1].start, QColor("#abcdef"));
    EXPECT_EQ(seams_.colours->asked[2].title, "음영색 선택");
    EXPECT_EQ(seams_.colours->asked[2].start, QColor("#ffffff"));
    EXPECT_FALSE(stored("개요설정").has_value()) << "nothing is written before 저장";
}

TEST_F(Outline, SaveThenReopenShowsTheEditsAndKeepsTheRest) {
    seed({{"토비토비매크로", R"({"checkBox_31": false})"},
          {"개요설정", R"x({"rel_size": 80, "italic": true, "outline_format": "(^1)"})x"}});
    {
        // This window is destroyed at the end of the block, so whatever the next one shows must
        // have come through the store.
        auto o = open();
        o->char_spacing_spin->setValue(-7);
        o->shadow_btn->click();
        o->font_size_spin->setValue(13.5);
        o->save_settings();
    }
    auto o = open();
    EXPECT_EQ(o->char_spacing_spin->value(), -7);
    EXPECT_TRUE(o->shadow_btn->isChecked());
    EXPECT_EQ(o->font_size_spin->value(), 13.5);
    // The size ratio, the italic toggle and the format were seeded and not edited. They must
    // survive the save, which writes the whole record again.
    EXPECT_EQ(o->rel_size_spin->value(), 80);
    EXPECT_TRUE(o->italic_btn->isChecked());
    EXPECT_EQ(o->outline_format_edit->text(), "(^1)");
    EXPECT_EQ(stored("토비토비매크로"), QString(R"({"checkBox_31": false})")) << "other values stay";
}

TEST_F(Outline, AFailedWriteShowsItsBoxAndNoSuccess) {
    const struct {
        bool denied;
        const char* title;
    } cases[] = {{true, "권한 오류"}, {false, "오류"}};
    for (const auto& c : cases) {
        auto o = open();
        // The store is spoilt only after open(), so loading succeeds and the failure belongs to
        // the save. Denied access and broken content must give different titles; the second fails
        // because saving has to read the existing store to keep its other values.
        if (c.denied)
            deny();
        else
            std::ofstream(store_file(), std::ios::binary) << "[broken";
        o->show();
        // Drops anything recorded so far, so that the single box counted below comes from the
        // save. A success message on top of the warning would make it two.
        seams_.boxes->shown.clear();
        o->save_settings();
        ASSERT_EQ(seams_.boxes->shown.size(), 1u) << c.title;
        EXPECT_EQ(seams_.boxes->shown[0].title, QString::fromUtf8(c.title));
        EXPECT_EQ(seams_.boxes->shown[0].icon, tovi::app::BoxIcon::warning);
        EXPECT_EQ(seams_.boxes->shown[0].parent, nullptr);
        EXPECT_TRUE(o->isVisible()) << "the window stays open after a failed write";
        // Takes the spoilt store away, so that the next case opens its window with nothing stored.
        std::filesystem::remove(store_file());
    }
}

}  // namespace
