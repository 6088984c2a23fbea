// Times the first and a later entry into the macro tab for a member: the
// first builds the Korean font list from the font database, a later one
// takes it from the window's cache. Run it with FONTCONFIG_FILE naming the
// fonts.conf of make_families.py to time several hundred families.
// Gates: the first entry under 200 ms, a later one under 100 ms (the GUI
// thread stays responsive), and the cached list no slower than a new one.
#include <QApplication>
#include <QDate>
#include <QFontDatabase>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>

#include "app/mainwin/load_steps.h"
#include "app/mainwin/window.h"
#include "engine/services/files.h"
#include "tests/bench_support/gate.h"
#include "tests/support/clients.h"

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir store;
    qputenv("TOVI_REGISTRY_FILE", store.filePath("registry.json").toUtf8());
    QApplication app(argc, argv);
    tovi::app::SessionState& s = tovi::app::session();
    s.id = "bench";
    s.고유번호 = 1;
    s.할인종료 = QDate::currentDate().addDays(1).toString(Qt::ISODate);
    tovi::app::WindowClass window(nullptr, nullptr, tovi::test::offline_clients());
    using clock = std::chrono::steady_clock;
    const auto ms = [](clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
    const auto t0 = clock::now();
    window.on_tab_changed(2);
    const auto t1 = clock::now();
    window.on_tab_changed(0);
    const auto t2 = clock::now();
    window.on_tab_changed(2);
    const auto t3 = clock::now();
    // The list alone, built afresh and then from the cache.
    window.cached_hwp_fonts.reset();
    const auto t4 = clock::now();
    window.get_hwp_available_fonts();
    const auto t5 = clock::now();
    window.get_hwp_available_fonts();
    const auto t6 = clock::now();
    std::printf(
        "families %d, Korean families %d\nfirst entry %.1f ms\nlater entry %.1f ms\n"
        "font list built %.2f ms, from the cache %.3f ms\n",
        static_cast<int>(QFontDatabase().families().size()),
        static_cast<int>(window.cached_hwp_fonts ? window.cached_hwp_fonts->size() : 0), ms(t1 - t0), ms(t3 - t2),
        ms(t5 - t4), ms(t6 - t5));
    tovi::bench::Gates gates;
    gates.at_most("first entry into the macro tab", ms(t1 - t0), 200);
    gates.at_most("later entry into the macro tab", ms(t3 - t2), 100);
    gates.at_most("font list from the cache", ms(t6 - t5), ms(t5 - t4));
    return gates.exit_code();
}
