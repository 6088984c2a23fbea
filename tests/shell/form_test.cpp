// The form file holds every widget of the manifest under its name and class,
// inside the page or tab the manifest puts it in, with the page and tab
// counts the window relies on.
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QMenuBar>
#include <QSlider>
#include <QStackedWidget>
#include <QTabWidget>
#include <fstream>
#include <nlohmann/json.hpp>

#include "app/mainwin/window.h"
#include "tests/support/clients.h"
#include "tests/support/shell_fakes.h"

namespace {

// Checks the window's widgets against the JSON manifest and against counts, page indexes and
// starting values written out in the tests. collect flattens the nested manifest into Expected
// rows, and the first test looks each row up by name in a freshly built window. The other tests
// name their widgets directly, because the program reaches pages and tabs by number. Page and tab
// indexes count from 0.
struct Expected {
    std::string name;
    std::string cls;
    std::string container;  // the page or tab that holds it
};

// Rows and boxes are walked through without changing the container, so a button in a group box on
// page p is recorded under p, not under the box. A tab or page does become the container for what
// it holds: tab t of tabWidget gives t inside tabWidget, and a label on t gives that label inside
// t.
void collect(const nlohmann::json& items, const std::string& container, std::vector<Expected>& out) {
    for (const auto& item : items) {
        if (item.contains("row")) collect(item["row"], container, out);
        if (item.contains("items")) collect(item["items"], container, out);
        if (item.contains("box") && item.contains("name")) out.push_back({item["name"], "QGroupBox", container});
        if (!item.contains("class")) continue;
        out.push_back({item["name"], item["class"], container});
        for (const char* key : {"tabs", "pages"})
            if (item.contains(key))
                for (const auto& sub : item[key]) {
                    out.push_back({sub["name"], "QWidget", item["name"]});
                    // The JSON is const here, and a const lookup of an absent key is undefined, so
                    // a tab or page needs an items key even when it holds nothing.
                    collect(sub["items"], sub["name"], out);
                }
    }
}

nlohmann::json manifest() {
    std::ifstream in(TOVI_SOURCE_DIR "/app/mainwin/form/manifest.json");
    return nlohmann::json::parse(in);
}

class Form : public ::testing::Test {
protected:
    tovi::test::FakeSeams seams_;
    // Must stay below seams_, which is built first and handed to the window, and which outlives it
    // on destruction.
    tovi::app::WindowClass window_{nullptr, nullptr, tovi::test::offline_clients(), seams_.window()};
};

TEST_F(Form, EveryManifestWidgetIsThereWithItsClassAndPlace) {
    std::vector<Expected> expected;
    collect(manifest()["central"], "centralwidget", expected);
    // A manifest without a central part would give an empty list, and the loop below would then
    // pass without checking anything.
    ASSERT_GT(expected.size(), 250u);
    for (const auto& e : expected) {
        QWidget* widget = window_.w<QWidget>(QString::fromStdString(e.name));
        ASSERT_NE(widget, nullptr) << e.name;
        EXPECT_STREQ(widget->metaObject()->className(), e.cls.c_str()) << e.name;
        QWidget* container = window_.w<QWidget>(QString::fromStdString(e.container));
        ASSERT_NE(container, nullptr) << e.container;
        // Ancestry at any depth is accepted, since group boxes and Qt's own inner stack of a tab
        // widget lie between a widget and its container.
        EXPECT_TRUE(container->isAncestorOf(widget)) << e.name << " is not inside " << e.container;
    }
}

TEST_F(Form, PagesTabsAndActionsAsTheWindowUsesThem) {
    auto* stack = window_.w<QStackedWidget>("stackedWidget");
    ASSERT_NE(stack, nullptr);
    EXPECT_EQ(stack->count(), 11);
    EXPECT_EQ(stack->widget(5)->findChildren<QWidget*>().size(), 0) << "page 5 is empty";
    EXPECT_TRUE(stack->widget(4)->isAncestorOf(window_.w<QWidget>("pushButton_26"))) << "page 4: password search";
    EXPECT_TRUE(stack->widget(7)->isAncestorOf(window_.w<QWidget>("btn_4"))) << "page 7: login";
    EXPECT_TRUE(stack->widget(1)->isAncestorOf(window_.w<QWidget>("checkBox_20")));
    EXPECT_EQ(window_.w<QTabWidget>("tabWidget")->count(), 3);
    EXPECT_TRUE(window_.w<QTabWidget>("tabWidget")->widget(1)->isAncestorOf(window_.w<QWidget>("tableutil")));
    EXPECT_EQ(window_.w<QTabWidget>("tabWidget_2")->count(), 4);
    EXPECT_TRUE(stack->widget(2)->isAncestorOf(window_.w<QWidget>("tabWidget_2")));
    EXPECT_EQ(window_.w<QStackedWidget>("stackedWidget_2")->count(), 4);
    EXPECT_TRUE(window_.w<QTabWidget>("tabWidget")->widget(2)->isAncestorOf(window_.w<QWidget>("stackedWidget_2")));

    const auto m = manifest();
    ASSERT_EQ(m["actions"].size(), 32u);
    const QList<QAction*> in_menus = window_.menuBar()->findChildren<QAction*>();
    for (const auto& a : m["actions"]) {
        auto* action = window_.w<QAction>(QString::fromStdString(a["name"]));
        ASSERT_NE(action, nullptr) << a["name"];
        bool reachable = false;
        // Looks at the actions a menu shows, not at who owns them, and findChildren also reaches
        // submenus.
        for (QMenu* menu : window_.menuBar()->findChildren<QMenu*>()) reachable |= menu->actions().contains(action);
        EXPECT_TRUE(reachable) << a["name"] << " is in no menu";
    }
}

TEST_F(Form, InitialValuesIncludeTheOptionDefaults) {
    EXPECT_EQ(window_.w<QLabel>("label_55")->text(), "1");
    const struct {
        const char* slider;
        int value;
    } sliders[] = {{"verticalSlider", 2},
                   {"verticalSlider_2", 2},
                   {"horizontalSlider_2", 10},
                   {"horizontalSlider", 300},
                   {"horizontalSlider_3", 4}};
    for (const auto& s : sliders) {
        auto* slider = window_.w<QSlider>(s.slider);
        ASSERT_NE(slider, nullptr) << s.slider;
        // QSlider bounds a value to its range, 0 to 99 unless set, so 300 shows up only when the
        // maximum was raised before the value was set.
        EXPECT_EQ(slider->value(), s.value) << s.slider;
        EXPECT_LE(slider->minimum(), s.value);
        EXPECT_GE(slider->maximum(), s.value);
    }
    const struct {
        const char* combo;
        const char* text;
    } combos[] = {{"comboBox_3", "HYhwpEQ"},
                  {"comboBox_4", "[문서기준]"},
                  {"comboBox_5", "중앙정렬"},
                  {"ca1", "`"},
                  {"ca2", "``"},
                  {"cba1", "``"},
                  {"ck1_2", "``"},
                  {"cl1", ""}};
    for (const auto& c : combos) EXPECT_EQ(window_.w<QComboBox>(c.combo)->currentText(), QString::fromUtf8(c.text));
    // findText gives -1 for a missing entry, so this asks that the second choice is offered
    // although it isn't the selected one.
    EXPECT_GE(window_.w<QComboBox>("comboBox_3")->findText("HancomEQN"), 0);
}

}  // namespace
