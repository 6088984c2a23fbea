// The call journal, fault injection, the owning-thread rule and the factory.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

#include "platform/hwp/memory/memory_factory.h"
#include "platform/hwp/memory/memory_hwp.h"
#include "platform/hwp/recording_hwp.h"
#include "tests/support/golden.h"
#include "tests/support/hwp_support.h"

using namespace tovi::hwp;
using namespace tovi::test;
namespace fs = std::filesystem;

namespace {

// Each Probe gets a new journal and fault plan. Both are shared pointers, so a test can read the
// journal and plant further faults after the Probe has been handed to an object or a factory.
Probe probe() { return Probe{std::make_shared<Journal>(), std::make_shared<FaultPlan>()}; }

fs::path golden(const std::string& name) { return fs::path(TOVI_TEST_DATA) / "hwp" / name; }

}  // namespace

TEST(HwpJournal, EquationTableAndSaveCallsAsText) {
    const fs::path dir = fresh_dir("journal");
    Probe p = probe();
    MemoryHwp hwp(p);
    hwp.RegisterModule("FilePathCheckDLL", "FilePathCheckerModule");
    hwp.SetMessageBoxMode(1);
    hwp.XHwpWindows().Item(0).SetVisible(true);
    hwp.HAction().Run("ParagraphShapeAlignCenter");
    equation(hwp, "sqrt {2}", 10);
    create_table(hwp, 1, 2, 45);
    hwp.KeyIndicator();
    hwp.HAction().Run("CloseEx");
    hwp.GetPos();
    hwp.MovePos(0, 0, 1);
    hwp.MovePos(0, 5, 0);
    EXPECT_THROW(hwp.HAction().Run("Bogus"), HwpError);
    hwp.SaveAs((dir / "j.hwp").string(), "HWP", "");
    hwp.Quit();
    // Taken after Quit, so the text covers the object's whole life. The loop below searches from
    // the start on each pass and ends because <dir> does not contain the folder's path.
    std::string text = p.journal->text();
    // The temporary folder differs between machines.
    for (std::size_t at; (at = text.find(dir.string())) != std::string::npos;)
        text.replace(at, dir.string().size(), "<dir>");
    expect_golden(golden("journal_equation_table.txt"), text);
    EXPECT_TRUE(hwp.window_visible());
    EXPECT_EQ(hwp.message_box_mode(), 1);
    ASSERT_EQ(hwp.modules().size(), 1u);
}

// Every case gets a new object and a fault planted before "x" is typed. The typing goes through
// HAction.GetDefault and HAction.Execute, so faults on HAction.Run or SaveAs are not used up by
// it, and each check starts from a document holding x.
TEST(HwpJournal, EachKindOfFault) {
    const fs::path dir = fresh_dir("faults");
    const std::string path = (dir / "f.hwp").string();
    struct Case {
        const char* what;
        // In order: the call, the argument it must have (empty where none is asked for), which use
        // is hit, the effect, and the error text. A 2 lets the first use through; 0 is given where
        // no particular use is singled out.
        Fault fault;
        std::function<void(MemoryHwp&)> check;
        // Must appear as one whole line of the journal; <path> stands for the case's file, whose
        // path is known only at run time.
        const char* journal_line;
    };
    const std::vector<Case> cases = {
        {"a named call fails with its text",
         {"HAction.Run", "BreakPara", 0, Fault::Effect::raise, "잠긴 문서"},
         [](MemoryHwp& h) {
             try {
                 h.HAction().Run("BreakPara");
                 ADD_FAILURE();
             } catch (const HwpError& e) {
                 EXPECT_STREQ(e.what(), "잠긴 문서");
             }
             EXPECT_TRUE(h.HAction().Run("BreakLine"));  // another action still runs
             EXPECT_EQ(dump(h.document()), "x⏎");
         },
         "HAction.Run(\"BreakPara\") !! 잠긴 문서"},
        {"only the n-th use fails",
         {"HAction.Run", "BreakPara", 2, Fault::Effect::raise, "두 번째"},
         [](MemoryHwp& h) {
             EXPECT_TRUE(h.HAction().Run("BreakPara"));
             EXPECT_THROW(h.HAction().Run("BreakPara"), HwpError);
             EXPECT_TRUE(h.HAction().Run("BreakPara"));
             // Uses one and three split the paragraph and use two did nothing: x and two empty
             // paragraphs, joined by " ¶ ", read "x ¶  ¶ ".
             EXPECT_EQ(dump(h.document()), "x ¶  ¶ ");
         },
         "HAction.Run(\"BreakPara\") !! 두 번째"},
        {"a missing member, and the window's form of the call",
         {"SetMessageBoxMode", "", 0, Fault::Effect::missing_member, "멤버 없음"},
         [](MemoryHwp& h) {
             // The fault names the object's own SetMessageBoxMode. The window's form is a
             // different call, so it passes and its mode 1 reaches the same object.
             EXPECT_THROW(h.SetMessageBoxMode(1), MissingMemberError);
             h.XHwpWindows().Item(0).SetMessageBoxMode(1);
             EXPECT_EQ(h.message_box_mode(), 1);
         },
         "SetMessageBoxMode(1) !! 멤버 없음"},
        {"SaveAs answers false and writes nothing",
         {"SaveAs", "", 0, Fault::Effect::return_false, ""},
         [&path](MemoryHwp& h) {
             EXPECT_FALSE(h.SaveAs(path));
             EXPECT_FALSE(fs::exists(path));
             EXPECT_EQ(h.Path(), "");
         },
         "SaveAs(\"<path>\", \"HWP\", \"\") -> false [fault]"},
        {"SaveAs answers true and writes nothing",
         {"SaveAs", "", 2, Fault::Effect::skip, ""},
         [&path](MemoryHwp& h) {
             ASSERT_TRUE(h.SaveAs(path));
             const auto before = fs::last_write_time(path);
             tovi::test::type(h, "more");
             EXPECT_TRUE(h.SaveAs(path));
             // The time shows that the second save left the file alone, and the read-back shows it
             // independently: the file still holds x, without the "more" typed since.
             EXPECT_EQ(fs::last_write_time(path), before);
             MemoryHwp back;
             back.Open(path);
             EXPECT_EQ(dump(back.document()), "x");
             fs::remove(path);
         },
         "SaveAs(\"<path>\", \"HWP\", \"\") -> true [fault]"},
        {"an item assignment fails and leaves the item unset",
         {"HEqEdit.EqFontName", "", 0, Fault::Effect::raise, "글꼴 실패"},
         [](MemoryHwp& h) {
             auto& eq = h.HParameterSet("HEqEdit");
             // GetDefault fills the font first. The failed assignment leaves that default in
             // place, the set stays usable, and the equation is created with HancomEQN.
             h.HAction().GetDefault("EquationCreate", eq);
             EXPECT_THROW(eq.SetItem("EqFontName", "HYhwpEQ"), HwpError);
             eq.SetItem("string", "x");
             h.HAction().Execute("EquationCreate", eq);
             EXPECT_EQ(nth<mem::Equation>(h.document()).font, "HancomEQN");
         },
         "HEqEdit.EqFontName = \"HYhwpEQ\" !! 글꼴 실패"},
    };
    for (const auto& c : cases) {
        Probe p = probe();
        p.faults->add(c.fault);
        MemoryHwp hwp(p);
        type(hwp, "x");
        c.check(hwp);
        std::string line = c.journal_line;
        if (auto at = line.find("<path>"); at != std::string::npos) line.replace(at, 6, path);
        const auto lines = p.journal->lines();
        EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << c.what << "\n" << p.journal->text();
    }
}

TEST(HwpJournal, OnlyTheCreatingThreadMayCallAndNothingAfterQuit) {
    Probe p = probe();
    MemoryHwp hwp(p);
    type(hwp, "x");
    std::string error;
    // The error text is written on the other thread and read here only after join, so the two
    // never touch it at once.
    std::thread other([&] {
        try {
            // HAction() itself is refused, so Run is never reached; this is why the message names
            // HAction and the document stays "x".
            hwp.HAction().Run("BreakPara");
        } catch (const HwpError& e) {
            error = e.what();
        }
        try {
            hwp.GetPos();
        } catch (const HwpError& e) {
            error += "|" + std::string(e.what());
        }
    });
    other.join();
    EXPECT_EQ(error,
              "한글 객체를 만든 스레드가 아닌 곳에서 호출함: HAction|"
              "한글 객체를 만든 스레드가 아닌 곳에서 호출함: GetPos");
    EXPECT_EQ(dump(hwp.document()), "x");
    EXPECT_EQ(p.journal->lines().back(), "GetPos() !! 한글 객체를 만든 스레드가 아닌 곳에서 호출함: GetPos");

    // Item assignments on the object's sets follow the same rule, with or
    // without a journal.
    MemoryHwp bare;
    for (MemoryHwp* o : {&hwp, &bare}) {
        // The set is fetched on the creating thread, which is allowed; only the assignment happens
        // elsewhere. No GetDefault has filled the set, so a missing "string" afterwards proves
        // that nothing was written.
        ParameterSet& eq = o->HParameterSet("HEqEdit");
        std::string set_error;
        std::thread t([&] {
            try {
                eq.SetItem("string", "x");
            } catch (const HwpError& e) {
                set_error = e.what();
            }
        });
        t.join();
        EXPECT_EQ(set_error, "한글 객체를 만든 스레드가 아닌 곳에서 호출함: HEqEdit.string");
        EXPECT_FALSE(eq.ItemExist("string"));
    }
    bare.Quit();
    EXPECT_THROW(bare.HAction(), HwpError);
    hwp.Quit();
    EXPECT_THROW(hwp.Run("BreakPara"), HwpError);
    EXPECT_THROW(hwp.SaveAs("/tmp/never.hwp"), HwpError);
    // The refused call is journalled with all three arguments, the defaults "HWP" and "" included,
    // though only the path was passed.
    EXPECT_EQ(p.journal->lines().back(),
              "SaveAs(\"/tmp/never.hwp\", \"HWP\", \"\") !! 한글 객체가 이미 종료됨: SaveAs");
}

TEST(HwpFactory, CreationAsTheJobPipelineMeetsIt) {
    Probe p = probe();
    MemoryHwpFactory factory(p, true);
    EXPECT_THROW(factory.create_typed(kProgId), HwpError);  // no per-thread initialisation yet
    // Initialisations are counted: two less one leaves 1, and the thread may still create objects.
    // The last uninitialize_thread on this thread, further down, brings the count to 0, and
    // creation is refused again.
    factory.initialize_thread();
    factory.initialize_thread();
    factory.uninitialize_thread();
    EXPECT_EQ(factory.thread_initialisations(), 1);

    // A damaged wrapper cache, then an unregistered class, then success.
    p.faults->add({"create_typed", "", 1, Fault::Effect::wrapper_cache, "module has no attribute 'CLSIDToClassMap'"});
    p.faults->add({"create_typed", "", 2, Fault::Effect::raise, kClassNotRegisteredText});
    EXPECT_THROW(factory.create_typed(kProgId), WrapperCacheError);
    // The two kinds of failure must stay apart: an unregistered class may not arrive as
    // WrapperCacheError, and its text must contain both markers.
    try {
        factory.create_typed(kProgId);
        ADD_FAILURE();
    } catch (const WrapperCacheError&) {
        ADD_FAILURE() << "not a cache failure";
    } catch (const HwpError& e) {
        for (const char* marker : {"-2147221005", "잘못된 클래스 문자열"})
            EXPECT_NE(std::string(e.what()).find(marker), std::string::npos) << marker;
    }
    std::unique_ptr<HwpObject> hwp = factory.create_typed(kProgId);
    ASSERT_TRUE(hwp);
    type(*hwp, "typed");
    // The object is destroyed first: the factory keeps the document, so a test can look at it
    // after its owner is gone.
    hwp.reset();
    ASSERT_EQ(factory.documents().size(), 1u);
    EXPECT_EQ(dump(*factory.documents()[0]), "typed");

    // Late-bound creation and its own failure; a wrong class name.
    p.faults->add({"create_late_bound", "", 1, Fault::Effect::raise, "late failure"});
    EXPECT_THROW(factory.create_late_bound(kProgId), HwpError);
    EXPECT_TRUE(factory.create_late_bound(kProgId));
    try {
        // Both planted faults are spent by now; an unknown class name by itself gives the same
        // text as the planted failure did.
        factory.create_typed("HWPFrame.Nothing");
        ADD_FAILURE();
    } catch (const HwpError& e) {
        EXPECT_STREQ(e.what(), kClassNotRegisteredText);
    }
    factory.rebuild_wrapper_cache();
    EXPECT_EQ(factory.wrapper_cache_dir("/home/u"), fs::path("/home/u/AppData/Local/temp/tovi_hwp_wrappers"));

    // Objects belong to the thread that made them.
    std::unique_ptr<HwpObject> made_elsewhere;
    // The worker initialises its own thread, creates the object and hands it over through the
    // captured pointer, which is read only after join. The call below fails although this thread
    // is initialised too: what counts is where the object was made.
    std::thread worker([&] {
        factory.initialize_thread();
        made_elsewhere = factory.create_typed(kProgId);
        factory.uninitialize_thread();
    });
    worker.join();
    EXPECT_THROW(made_elsewhere->HAction(), HwpError);

    factory.uninitialize_thread();
    EXPECT_THROW(factory.create_typed(kProgId), HwpError);
    // A failed initialisation must not count, hence 0 and not 1 afterwards.
    p.faults->add({"initialize_thread", "", 0, Fault::Effect::raise, "init failed"});
    EXPECT_THROW(factory.initialize_thread(), HwpError);
    EXPECT_EQ(factory.thread_initialisations(), 0);

    const auto lines = p.journal->lines();
    // The six lines run from the first refused creation to the second planted failure. Later lines
    // are left out of the comparison.
    const std::vector<std::string> head(lines.begin(), lines.begin() + 6);
    EXPECT_EQ(head, (std::vector<std::string>{
                        "create_typed(\"HWPFrame.HwpObject\") !! 스레드 초기화 없이 한글 객체를 만들 수 없음",
                        "initialize_thread()", "initialize_thread()", "uninitialize_thread()",
                        "create_typed(\"HWPFrame.HwpObject\") !! module has no attribute 'CLSIDToClassMap'",
                        std::string("create_typed(\"HWPFrame.HwpObject\") !! ") + kClassNotRegisteredText}));
}

TEST(HwpFactory, DefaultFactoryMakesWorkingObjects) {
    HwpFactory& f = default_factory();
    f.initialize_thread();
    auto hwp = f.create_typed(kProgId);
    type(*hwp, "ok");
    EXPECT_EQ(hwp->GetPos(), (Pos{0, 0, 2}));
    f.uninitialize_thread();
}

// The recorder knows nothing of the object it wraps: around a plain
// in-memory object (and a plain factory) it writes the same lines and
// applies the same faults as MemoryHwp does.
TEST(HwpRecorder, WrapsAnyObjectAndFactory) {
    const fs::path dir = fresh_dir("recorder");
    // Declared before the recorder, so it is destroyed after it. The recorder passes calls on to
    // this very object, which is why plain.document() holds "ab" at the end.
    mem::MemoryObject plain;
    Probe p = probe();
    RecordingHwp hwp(plain, p);
    p.faults->add({"SaveAs", "", 1, Fault::Effect::skip, ""});
    type(hwp, "ab");
    hwp.GetPos();
    EXPECT_TRUE(hwp.SaveAs((dir / "never.hwp").string()));
    EXPECT_FALSE(fs::exists(dir / "never.hwp"));
    EXPECT_THROW(hwp.HParameterSet("HNothing"), MissingMemberError);
    EXPECT_EQ(p.journal->lines(), (std::vector<std::string>{
                                      "HAction.GetDefault(\"InsertText\", HInsertText) -> true",
                                      "HInsertText.Text = \"ab\"",
                                      "HAction.Execute(\"InsertText\", HInsertText{Text=\"ab\"}) -> true",
                                      "GetPos() -> (0, 0, 2)",
                                      "SaveAs(\"" + (dir / "never.hwp").string() + "\", \"HWP\", \"\") -> true [fault]",
                                      "HParameterSet.HNothing !! HParameterSet에 없는 이름: HNothing",
                                  }));
    EXPECT_EQ(dump(plain.document()), "ab");

    Probe fp = probe();
    // The factory takes ownership of the one it wraps. The object it creates reports to the same
    // journal, so its Run stands between the factory's own lines.
    RecordingFactory factory(std::make_unique<mem::MemoryFactory>(), fp);
    factory.initialize_thread();
    std::unique_ptr<HwpObject> made = factory.create_late_bound(kProgId);
    made->Run("BreakPara");
    factory.uninitialize_thread();
    EXPECT_EQ(fp.journal->lines(),
              (std::vector<std::string>{"initialize_thread()", "create_late_bound(\"HWPFrame.HwpObject\")",
                                        "Run(\"BreakPara\") -> true", "uninitialize_thread()"}));
}

namespace {

// A store that writes through to a "live" set elsewhere, as an adapter over
// the automation object's own set would.
class ThroughStore final : public ItemStore {
public:
    // Holds a reference: the vector has to outlive the store and the set that owns it.
    explicit ThroughStore(std::vector<std::string>& writes) : writes_(writes) {}
    Entry* find(std::string_view name) override { return local_.find(name); }
    const Entry* find(std::string_view name) const override { return local_.find(name); }
    // The value is turned into text before it is moved on; the other way round the line would
    // describe a moved-from value. Items put with assigned false are marked (filled).
    Entry& put(std::string_view name, Value value, bool assigned) override {
        writes_.push_back(std::string(name) + "=" + value.to_string() + (assigned ? "" : " (filled)"));
        return local_.put(name, std::move(value), assigned);
    }
    void remove(std::string_view name) override {
        writes_.push_back("-" + std::string(name));
        local_.remove(name);
    }
    void clear() override {
        writes_.push_back("clear");
        local_.clear();
    }
    const std::vector<Entry>& entries() const override { return local_.entries(); }

private:
    std::vector<std::string>& writes_;
    LocalItemStore local_;
};

}  // namespace

TEST(HwpParameterSet, ItemsLiveInTheSetsStore) {
    std::vector<std::string> writes;
    ParameterSet live("CharShape", std::make_unique<ThroughStore>(writes));
    // fill stores without marking the item as assigned, SetItem marks it; to_string(true)
    // therefore leaves Height out below.
    live.fill("Height", 1000);
    live.SetItem("Bold", 1);
    // The array is put into the store while its elements are still empty. SetItem(1, 5) then
    // changes the second element in place, so the store sees [<empty>, <empty>] and no further
    // write.
    live.CreateItemArray("Widths", 2).SetItem(1, 5);
    EXPECT_EQ(live.to_string(true), "{Bold=1, Widths=[<empty>, 5]}");

    // A copy is a plain set: writing to it reaches nothing live.
    ParameterSet copy = live;
    copy.SetItem("Height", 2000);
    EXPECT_EQ(live.get_int("Height"), 1000);

    // Assigning a set writes its items into the target's own store.
    live = copy;
    live.RemoveItem("Widths");
    EXPECT_EQ(writes, (std::vector<std::string>{"Height=1000 (filled)", "Bold=1", "Widths=[<empty>, <empty>]", "clear",
                                                "Height=2000", "Bold=1", "Widths=[<empty>, 5]", "-Widths"}));
    EXPECT_EQ(live.get_int("Height"), 2000);
    EXPECT_TRUE(live.assigned("Height"));
}

// A set of many items, changed at random, keeps them in the order they
// were first set and finds each by its name, as a plain list of them does.
TEST(HwpParameterSet, ManyItemsAgainstAListOfThem) {
    struct Case {
        unsigned seed;
        int names;  // how many different names the steps use
        int steps;
    };
    const Case cases[] = {{1, 5, 300}, {2, 12, 600}, {3, 60, 2000}, {4, 300, 4000}};
    for (const Case& c : cases) {
        std::mt19937 rng(c.seed);
        auto pick = [&rng](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
        ParameterSet set("CharShape");
        std::vector<std::pair<std::string, int>> model;
        for (int step = 0; step < c.steps; ++step) {
            const std::string name = "Item" + std::to_string(pick(c.names));
            // Valid only until the model changes: the clearing branch empties the model and must
            // not use it afterwards.
            const auto it = std::find_if(model.begin(), model.end(), [&](const auto& e) { return e.first == name; });
            // Of 20 values, 0 clears, 1 to 3 remove and the other 16 fill.
            const int op = pick(20);
            if (op == 0) {
                // Cleared and filled again as GetDefault does: the old names
                // in their order, or only their start, or none of them.
                const auto old = model;
                set.clear();
                model.clear();
                // The + 1 lets the whole old list be chosen and keeps the range valid when it is
                // empty: 3 old items give 0 to 3.
                const auto again = static_cast<std::size_t>(pick(static_cast<int>(old.size()) + 1));
                for (std::size_t i = 0; i < again; ++i) {
                    set.fill(old[i].first, old[i].second + 1);
                    model.emplace_back(old[i].first, old[i].second + 1);
                }
            } else if (op < 4) {
                // Removing a name the set does not hold must do nothing, just as in the model. A
                // name removed and filled again later goes to the end.
                set.RemoveItem(name);
                if (it != model.end()) model.erase(it);
            } else {
                set.fill(name, step);
                if (it == model.end())
                    model.emplace_back(name, step);
                else
                    it->second = step;
            }
            // Drawn separately from the name just changed, so damage to other items shows up as
            // well, and so do names that should be missing.
            const std::string probe = "Item" + std::to_string(pick(c.names));
            const auto want = std::find_if(model.begin(), model.end(), [&](const auto& e) { return e.first == probe; });
            ASSERT_EQ(set.ItemExist(probe), want != model.end()) << "seed " << c.seed << ", step " << step;
            if (want != model.end()) {
                ASSERT_EQ(set.get_int(probe), want->second);
            }
        }
        ASSERT_EQ(set.entries().size(), model.size()) << "seed " << c.seed;
        for (std::size_t i = 0; i < model.size(); ++i) {
            EXPECT_EQ(set.entries()[i].name, model[i].first);
            EXPECT_EQ(set.entries()[i].value.as_int(), model[i].second);
        }
    }
}

// A set filled again and again from stamped lists of items (GetDefault of
// the same shape) holds exactly the list after every fill, whatever was
// written, removed or added between the fills.
TEST(HwpParameterSet, StampedFillsGiveTheListWhateverCameBetween) {
    using Entries = std::vector<ItemStore::Entry>;
    struct List {
        Entries items;
        std::uint64_t stamp;
    };
    // Every third item is text and the others are numbers: list(5, 7) gives t7, 8, 9, t10, 11.
    // Each call draws a stamp of its own, which goes with these items from then on.
    const auto list = [](int names, int base) {
        Entries items;
        for (int i = 0; i < names; ++i)
            items.push_back(
                {"Item" + std::to_string(i), i % 3 ? Value(base + i) : Value("t" + std::to_string(base + i)), false});
        return List{items, ItemStore::new_stamp()};
    };
    // Two lists of the same names (only the stamp tells them apart), a
    // shorter one, and a few items in one.
    const List lists[] = {list(60, 0), list(60, 1000), list(30, 0), list(5, 7)};
    struct Case {
        unsigned seed;
        int steps;
    };
    const Case cases[] = {{1, 400}, {2, 400}, {3, 1500}};
    for (const Case& c : cases) {
        std::mt19937 rng(c.seed);
        auto pick = [&rng](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
        ParameterSet set("CharShape");
        for (int step = 0; step < c.steps; ++step) {
            // Mostly the same list again, as a run of one shape gives it.
            const List& l = lists[pick(4) == 0 ? pick(4) : 0];
            // List 0 is used about 13 times in 16 (3/4 + 1/4 x 1/4), so a fill often repeats the
            // stamp of the one before. Such a fill still has to undo all changes made below in the
            // meantime.
            set.fill_all(l.items, l.stamp);
            ASSERT_EQ(set.entries().size(), l.items.size()) << "seed " << c.seed << ", step " << step;
            for (std::size_t i = 0; i < l.items.size(); ++i) {
                ASSERT_EQ(set.entries()[i].name, l.items[i].name) << "seed " << c.seed << ", step " << step;
                ASSERT_EQ(set.entries()[i].value, l.items[i].value) << "seed " << c.seed << ", step " << step;
                // SetItem in an earlier step marked its item as assigned; the fill has to take
                // that mark off again.
                ASSERT_FALSE(set.entries()[i].assigned) << "seed " << c.seed << ", step " << step;
            }
            for (int n = pick(4); n > 0; --n) {
                // Item60 to Item69 are in none of the lists, so these can be added and must be
                // gone after the next fill.
                const std::string name = "Item" + std::to_string(pick(70));
                switch (pick(7)) {
                    case 0:
                        set.RemoveItem(name);
                        break;
                    case 1:
                        set.CreateItemArray(name, 2).SetItem(1, step);
                        break;
                    case 2:
                        set.CreateItemSet(name, "Inner").SetItem("Depth", step);
                        break;
                    case 3:
                        // Changes a value without marking it as assigned, so the mark alone cannot
                        // tell that the item differs from the list.
                        set.fill(name, -step);
                        break;
                    case 4:
                        if (pick(10) == 0) set.clear();
                        break;
                    default:
                        set.SetItem(name, step);
                        break;
                }
                // Reads change nothing.
                (void)set.value("Item" + std::to_string(pick(70)));
            }
        }
    }
}

// The macro calls journal and take faults like every other call.
TEST(HwpJournal, ControlChainAndValuesAsText) {
    Probe p = probe();
    MemoryHwp hwp(p);
    equation(hwp, "x", 10);
    // Creating the equation was journalled as well; clearing lets the expected text start at
    // HeadCtrl.
    p.journal->clear();
    // The first Properties call succeeds and delivers props; the second one, after SetProperties,
    // fails.
    p.faults->add({"Ctrl.Properties", "", 2, Fault::Effect::raise, "속성 실패"});
    p.faults->add({"ClipboardText", "", 0, Fault::Effect::skip, ""});
    Ctrl c = hwp.HeadCtrl();
    c.CtrlID();
    ParameterSet props = c.Properties();
    // props is a copy: this assignment leaves no journal line and does not touch the equation
    // until SetProperties passes it back.
    props.SetItem("BaseUnit", 1100);
    c.SetProperties(props);
    EXPECT_THROW(c.Properties(), HwpError);
    hwp.SetPosBySet(c.GetAnchorPos(0));
    hwp.FindCtrl();
    EXPECT_FALSE(c.Next());
    // Red goes into the lowest byte: 1 + 2 x 256 + 3 x 65536 = 197121.
    hwp.RGBColor(1, 2, 3);
    EXPECT_EQ(hwp.ClipboardText(), "");
    EXPECT_EQ(p.journal->lines(),
              (std::vector<std::string>{
                  "HeadCtrl() -> Ctrl(0)",
                  "Ctrl(0).CtrlID() -> \"eqed\"",
                  "Ctrl(0).Properties() -> EqEdit{String=\"x\", BaseUnit=1000, Version=\"Equation Version 60\", "
                  "EqFontName=\"HancomEQN\", TreatAsChar=1}",
                  "Ctrl(0).SetProperties(EqEdit{String=\"x\", BaseUnit=1100, Version=\"Equation Version 60\", "
                  "EqFontName=\"HancomEQN\", TreatAsChar=1})",
                  "Ctrl(0).Properties() !! 속성 실패",
                  "Ctrl(0).GetAnchorPos(0) -> ListParaPos{List=0, Para=0, Pos=0}",
                  "SetPosBySet(ListParaPos{List=0, Para=0, Pos=0}) -> true",
                  "FindCtrl() -> true",
                  "Ctrl(0).Next() -> Ctrl()",
                  "RGBColor(1, 2, 3) -> 197121",
                  "ClipboardText() -> \"\" [fault]",
              }));
    // The unit went from 1000 to 1100 in the document itself, not just in the journal's text.
    EXPECT_EQ(nth<mem::Equation>(hwp.document()).base_unit, 1100);
}
