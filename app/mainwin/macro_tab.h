#pragma once
// Tab 2 of the main window, the macro tools: the settings form kept as the
// per-user value "토비토비매크로" (macro_settings.h holds its table of keys
// and controls), the drop lists that take the form's lists' places at the
// tab's first showing, the outline settings window, and the start of a macro
// run with the thread's reports (macro_tab.cpp); the member's count of macro
// starts (macro_usage.cpp).
//
// It owns: the font list cache, the colour chosen for pushButton_20, the
// outline settings window, and the window flags kept while a run holds the
// window on top; the running thread's handle is the session's. The start
// buttons and the window flags come back when the thread has ended
// (QThread::finished), not on its reports. GUI thread only; the thread's
// reports arrive queued.

#include <QPointer>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <memory>
#include <optional>

#include "app/mainwin/area.h"

namespace tovi::macro {
class MacroProcessThread;
}

namespace tovi::app {

class OutlineSettingsWidget;

// What the macro tab asks of the rest of the window; an empty one is skipped.
struct MacroLinks {
    // The mode's tab settings, applied at every change of tab.
    std::function<void()> update_tab_settings;
};

class MacroTab : public WindowArea {
    Q_OBJECT
public:
    MacroTab(QWidget& form, Clients clients, Seams seams, SessionState& session, MacroLinks links,
             QObject* parent = nullptr);
    ~MacroTab() override;

    void on_tab_changed(int index);
    void load_macro_settings();
    QStringList get_hwp_available_fonts();
    void method();
    void method_save();
    void method_load();
    void method_end1();
    void method_end2();
    static QString get_text_color(const QString& colour);
    void select_color_for_pushButton_20();
    void clear_hwp_list2();
    void clear_hwp_lists();
    void open_outline_number_settings();
    void start_macro_process(const QString& kind);

    // Makes the thread of one start (mode, documents, settings text, answer
    // documents); tests put their own thread here.
    using MacroThreadMaker = std::function<macro::MacroProcessThread*(
        const QString&, const QStringList&, const QString&, const std::optional<QStringList>&)>;
    MacroThreadMaker macro_thread_maker;
    std::optional<QStringList> cached_hwp_fonts;
    std::optional<std::array<int, 3>> selected_color_20;
    QPointer<OutlineSettingsWidget> outline_settings_widget;

public slots:
    // The thread's reports.
    void macro_process_ing(const QString& message);
    void macro_process_ing2(const QString& message);
    void macro_process_finished(const QString& title, const QString& message);
    void macro_process_error(const QString& title, const QString& message, const QString& mode);

private:
    void set_macro_buttons(bool enabled, const QString& text);
    void macro_thread_ended();
    void raise_macro_counter();
    // The widget the settings form's controls are found under.
    QWidget& settings_form() const;

    MacroLinks links_;
    bool macro_tab_wired_ = false;
    bool macro_form_wired_ = false;
    bool macro_form_loading_ = false;
    std::optional<Qt::WindowFlags> macro_saved_flags_;
};

// The macro tab's designed operations on the main window, each a one-line
// forward (window_areas.cpp). `WindowClass` holds the area through this base.
class MacroForwards {
public:
    MacroTab& macro_tab() const { return *macro_tab_; }

    void on_tab_changed(int index);
    void load_macro_settings();
    QStringList get_hwp_available_fonts();
    void method();
    void method_save();
    void method_load();
    void method_end1();
    void method_end2();
    static QString get_text_color(const QString& colour);
    void select_color_for_pushButton_20();
    void clear_hwp_list2();
    void clear_hwp_lists();
    void open_outline_number_settings();
    void start_macro_process(const QString& kind);

protected:
    MacroForwards() = default;
    ~MacroForwards() = default;
    std::unique_ptr<MacroTab> macro_tab_;
};

}  // namespace tovi::app
