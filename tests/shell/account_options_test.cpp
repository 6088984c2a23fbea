// The option string and spacing table: applying, collecting, storing, the
// reset and the visibility rules.
#include "app/mainwin/account_options.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>

#include "app/mainwin/account_area.h"
#include "app/mainwin/statements.h"
#include "app/mainwin/window.h"
#include "tests/shell/account_rig.h"
#include "tests/support/clients.h"
#include "tests/support/form_rig.h"

using tovi::app::Json;
using tovi::app::session;
using tovi::app::WindowClass;
namespace options = tovi::app::options;

namespace {

const char* kStored = "2:2:2:0:X:0:2:0:2:0:2:1:1:12:3:2:0:2:0:0:0:2:200:2:HYhwpEQ:0:2:2:0:2:[수식글꼴제외]:좌측정렬:6";

class Options : public ::testing::Test {
protected:
    // session() is shared by the whole process, so a member left by an earlier test would leak in
    // here; TearDown clears it again for the next one.
    void SetUp() override { session().reset_member(); }
    void TearDown() override { session().reset_member(); }
    QCheckBox* box(const char* name) const { return area_.w<QCheckBox>(name); }
    QString combo(const char* name) const { return area_.w<QComboBox>(name)->currentText(); }

    // The account area alone, on a form of its own.
    tovi::test::FakeSeams seams_;
    const std::unique_ptr<QMainWindow> form_ = tovi::test::test_form();
    // Declared last because it is built from form_ and seams_: members are destroyed in reverse
    // order, so the area goes before the form it works on.
    tovi::app::AccountArea area_{*form_, tovi::test::offline_clients(), seams_.ui(), {}, session(), {}};
};

// Keys come out sorted whatever order they were inserted in, so ",1" precedes "m)2". The layout
// puts a space after each colon and comma, which a plain dump() does not, and Hangul stays as raw
// UTF-8. A value that is not text is dropped with its key, and a table that is no object is
// written as "{}".
TEST(SpacingText, WrittenByteForByteInTableOrder) {
    const struct {
        Json table;
        const char* text;
    } cases[] = {
        {Json::object(), "{}"},
        {Json{{"m)2", "`"}, {",1", ""}}, R"({",1": "", "m)2": "`"})"},
        {Json{{"여백", "`"}, {",2", "``"}}, "{\",2\": \"``\", \"여백\": \"`\"}"},
        {Json{{",1", "a\"b\\c\n\x01"}}, R"({",1": "a\"b\\c\n\u0001"})"},
        {Json{{",1", 3}, {",2", "`"}}, R"({",2": "`"})"},
        {Json::array(), "{}"},
    };
    for (const auto& c : cases) EXPECT_EQ(options::spacing_text(c.table), c.text) << c.table.dump();
}

// An unusable text gives nullopt, while "{}" gives an empty object; the two must stay distinct.
// Inside a valid object the entries that are not text are dropped one by one, so "x": 1 and "y":
// null vanish but the empty text of "(2" is kept.
TEST(SpacingText, StoredTableReadsBackOnlyAsAnObjectOfTexts) {
    const struct {
        const char* text;
        std::optional<Json> table;
    } cases[] = {
        {"", std::nullopt},
        {"null", std::nullopt},
        {"[\"`\"]", std::nullopt},
        {"{,1", std::nullopt},
        {"\"`\"", std::nullopt},
        {"{}", Json::object()},
        {R"({",1": "`", "x": 1, "y": null, "(2": ""})", Json{{",1", "`"}, {"(2", ""}}},
    };
    for (const auto& c : cases) EXPECT_EQ(options::parse_spacing(c.text), c.table) << c.text;
    // What is written is read back the same.
    const Json defaults = tovi::app::default_spacing();
    EXPECT_EQ(options::parse_spacing(options::spacing_text(defaults)), defaults);
}

TEST_F(Options, StoredStringIsAppliedAndCollectedTheSame) {
    // The table leaves out ",2" on purpose, and the marks for m)1 and m)2 differ so that a swap of
    // their two combo boxes would show.
    area_.loginset(QString::fromUtf8(kStored), Json{{",1", ""}, {"m)1", "``"}, {"m)2", "`"}});
    EXPECT_EQ(area_.option_string(), QString::fromUtf8(kStored));
    EXPECT_EQ(combo("ca1"), "");
    EXPECT_EQ(combo("ck2_2"), "``") << "m)1 belongs to ck2_2";
    EXPECT_EQ(combo("ck2"), "`") << "m)2 belongs to ck2";
    EXPECT_EQ(combo("ca2"), "``") << "a key the table lacks leaves its combo box";
    // Field 14 of the sample is 3, which must reach both the three-column button and the line
    // edit.
    EXPECT_TRUE(area_.w<QPushButton>("pushButton_10")->isChecked());
    EXPECT_EQ(area_.w<QLineEdit>("lineEdit_11")->text(), "3");

    // Applying a second, different string shows that the first round trip did not pass merely
    // because the widgets already stood that way.
    area_.loginset(QString::fromUtf8(options::kDefaultOptions), tovi::app::default_spacing());
    EXPECT_EQ(area_.option_string(), QString::fromUtf8(options::kDefaultOptions));
}

// The cases build on each other: the widgets are not reset between them, so each expected string
// is the one before it plus the valid fields of the new input. In the second case field 0 is "x"
// and field 1 is 7, so both keep the 0 from the first case, while field 3 takes its 2 and field 14
// changes the columns from 3 to 2.
TEST_F(Options, MalformedFieldsLeaveTheirWidgetsAlone) {
    area_.loginset(QString::fromUtf8(kStored), std::nullopt);
    const struct {
        const char* applied;
        const char* collected;
        const char* columns_shown;
    } cases[] = {
        // Only the fields present are applied.
        {"0:0", "0:0:2:0:X:0:2:0:2:0:2:1:1:12:3:2:0:2:0:0:0:2:200:2:HYhwpEQ:0:2:2:0:2:[수식글꼴제외]:좌측정렬:6", "3"},
        // Words and out-of-range check states are skipped one by one.
        {"x:7:-1:2:Q:2:2:0:0:0:0:z:2:abc:2",
         "0:0:2:2:X:2:2:0:0:0:0:1:2:12:2:2:0:2:0:0:0:2:200:2:HYhwpEQ:0:2:2:0:2:[수식글꼴제외]:좌측정렬:6", "2"},
        {"", "0:0:2:2:X:2:2:0:0:0:0:1:2:12:2:2:0:2:0:0:0:2:200:2:HYhwpEQ:0:2:2:0:2:[수식글꼴제외]:좌측정렬:6", "2"},
    };
    for (const auto& c : cases) {
        area_.loginset(QString::fromUtf8(c.applied), std::nullopt);
        EXPECT_EQ(area_.option_string(), QString::fromUtf8(c.collected)) << c.applied;
        EXPECT_EQ(area_.w<QLineEdit>("lineEdit_11")->text(), c.columns_shown) << c.applied;
    }
    // A combo text the list does not hold leaves the combo box as it was.
    area_.w<QComboBox>("comboBox_3")->setCurrentIndex(1);
    // Index 1 is set by hand first, so a lookup that fell back to the first entry or to no entry
    // would be noticed.
    area_.loginset(QString::fromUtf8(options::kDefaultOptions).replace("HYhwpEQ", "NoSuchFont"), std::nullopt);
    EXPECT_EQ(area_.w<QComboBox>("comboBox_3")->currentIndex(), 1);
    // Field 14 is the column count; "abc" there must keep the 2 that the defaults have just set.
    area_.loginset(QStringLiteral("0:2:0:0:X:2:2:0:0:0:0:2:2:10:abc"), std::nullopt);
    EXPECT_EQ(area_.w<QLineEdit>("lineEdit_11")->text(), "2") << "a column field that is no number";
}

// A box hidden by its parent option must not go on counting as checked. Clearing checkBox_20, for
// example, has to turn fields 26 and 27 from 2 into 0 in the collected string.
TEST_F(Options, HandlerClearsHiddenBoxesBeforeCollecting) {
    session().id = QStringLiteral("offline");
    area_.loginset(QString::fromUtf8(kStored), std::nullopt);
    const struct {
        const char* clear;
        std::vector<int> zero_fields;
        std::vector<const char*> hidden;
    } cases[] = {
        {"checkBox_2",
         {0, 8, 9, 29},
         {"checkBox_6", "checkBox_7", "checkBox_23", "label_15", "label_99", "label_100", "horizontalSlider_3",
          "label_136"}},
        {"checkBox_20", {26, 27}, {"checkBox_21"}},
        {"checkBox_19", {21}, {"horizontalSlider", "label_44"}},
    };
    for (const auto& c : cases) {
        // Starts each case from the full sample again, since the case before has cleared a box and
        // hidden widgets.
        area_.loginset(QString::fromUtf8(kStored), std::nullopt);
        box(c.clear)->setChecked(false);
        area_.seth();
        const QStringList fields = area_.option_string().split(':');
        for (int f : c.zero_fields) EXPECT_EQ(fields[f], "0") << c.clear << " field " << f;
        // isHidden() reports an explicit hide. isVisible() would not do, as it is also false while
        // the form itself is not on screen.
        for (const char* name : c.hidden) EXPECT_TRUE(area_.w<QWidget>(name)->isHidden()) << c.clear << " " << name;
    }
}

TEST_F(Options, EmptyTableFallsBackToTheDefaultsOnce) {
    session().id = QStringLiteral("offline");
    // The default for ",1" is "`", so an empty ca1 makes it visible whether seth() took the
    // defaults or read the combo boxes.
    area_.w<QComboBox>("ca1")->setCurrentText("");
    session().띄 = Json::object();
    area_.seth();
    EXPECT_EQ(session().띄, tovi::app::default_spacing()) << "the combo boxes are not read this time";
    // By now the session table is no longer empty, so the fallback does not apply and the empty
    // ca1 is read into ",1".
    area_.seth();
    EXPECT_EQ(session().띄[",1"], "") << "the next change reads them";
}

TEST_F(Options, ReadOutsAndColumnButtons) {
    area_.w<QSlider>("horizontalSlider_2")->setValue(14);
    area_.w<QSlider>("horizontalSlider")->setValue(450);
    area_.w<QSlider>("horizontalSlider_3")->setValue(7);
    area_.fontzz();
    area_.dpich();
    area_.rowcont();
    EXPECT_EQ(area_.w<QLabel>("label_3")->text(), "14");
    EXPECT_EQ(area_.w<QLabel>("label_44")->text(), "450dpi");
    EXPECT_EQ(area_.w<QLabel>("label_136")->text(), "7줄");
    // The counts are tried out of order and end on 2, so that the unknown "9" below has a definite
    // state to leave alone.
    for (const char* n : {"1", "4", "2"}) {
        area_.h단선택(n, 0);
        int checked = 0;
        // isChecked() adds as 0 or 1; a sum of 1 means the button chosen before was released.
        for (const char* b : options::kColumnButtons) checked += area_.w<QPushButton>(b)->isChecked();
        EXPECT_EQ(checked, 1) << n;
        EXPECT_EQ(area_.w<QLineEdit>("lineEdit_11")->text(), n);
        EXPECT_EQ(area_.w<QLabel>("label_17")->text(), QStringLiteral("작업할 한글 단 선택 : %1단").arg(n));
    }
    area_.h단선택("9", 0);
    EXPECT_EQ(area_.w<QLineEdit>("lineEdit_11")->text(), "2") << "an unknown count changes nothing";
}

TEST(OptionsStored, ChangeAndResetStoreBothValuesOfTheMember) {
    tovi::test::AccountRig rig;
    if (!rig.standins) GTEST_SKIP() << "stand-ins are not running";
    WindowClass window(nullptr, nullptr, rig.clients, rig.window());
    window.w<QLineEdit>("login_2")->setText("opts");
    window.w<QLineEdit>("pw")->setText("opts-pw-1602");
    window.loginb();
    ASSERT_TRUE(session().signed_in());
    // Drops the statements of the sign-in, so that those counted below come from the slider alone.
    rig.standins->reset();

    // The slider is wired by the sign-in, so moving it from 12 to 15 stores at once, and only
    // field 13 of the member's string changes.
    window.w<QSlider>("horizontalSlider_2")->setValue(15);
    EXPECT_EQ(window.w<QLabel>("label_3")->text(), "15");
    auto stored = tovi::test::params_of(rig.standins, tovi::app::sql::kStoreOptions);
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0][0],
              "2:2:2:0:X:0:2:0:2:0:2:1:1:15:3:2:0:2:0:0:0:2:200:2:HYhwpEQ:0:2:2:0:2:[수식글꼴제외]:좌측정렬:6");
    // The member's four keys: the 26 now all present, the extra Hangul key kept after them.
    const std::string table = stored[0][1];
    // rfind with position 0 is a starts-with test. The Hangul key sorts after the 26 ASCII ones
    // because its UTF-8 bytes are larger, which is why the next check expects it right before the
    // closing brace.
    EXPECT_EQ(table.rfind("{\",1\": \"\", \",2\": \"`\", \"#1\": \"`\"", 0), 0u) << table;
    EXPECT_NE(table.find("\"math1\": \"``\", \"math2\": \"\", \"여백\": \"`\"}"), std::string::npos) << table;
    EXPECT_EQ(stored[0][2], "opts");

    rig.standins->reset();
    window.w<QPushButton>("commandLinkButton_48")->click();
    stored = tovi::test::params_of(rig.standins, tovi::app::sql::kStoreOptions);
    // Setting wired widgets back may store along the way, so the number of stores is left open and
    // only the last one is compared.
    ASSERT_FALSE(stored.empty());
    EXPECT_EQ(stored.back()[0], options::kDefaultOptions) << "the reset's own store comes last";
    EXPECT_EQ(stored.back()[1], options::spacing_text(tovi::app::default_spacing()));
    EXPECT_EQ(window.account().option_string(), QString::fromUtf8(options::kDefaultOptions));
    EXPECT_EQ(window.w<QLineEdit>("lineEdit_11")->text(), "2");
    EXPECT_EQ(session().띄, tovi::app::default_spacing());
}

}  // namespace
