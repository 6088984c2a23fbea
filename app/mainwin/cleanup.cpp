// Tab 1, the scan clean-up: the window hands the tab's controller its
// controls and its own seams, and forwards the wired buttons to it.
#include <QCheckBox>
#include <QPushButton>
#include <QTableView>
#include <QTextEdit>

#include "app/cleanup/vision_client.h"
#include "app/cleanup_gui/cleanup_tab.h"
#include "app/cleanup_gui/handwriting_dialog.h"
#include "app/cleanup_gui/message_boxes.h"
#include "app/mainwin/gateway.h"
#include "app/mainwin/seams.h"
#include "app/mainwin/window.h"
#include "app/vault/config_secure.h"
#include "engine/services/image_host.h"

namespace tovi::app {

namespace {

// The tab's boxes through the window's box seam.
class WindowBoxes final : public cleanup::MessageBoxes {
public:
    // Shares ownership of the window's boxes, so they live at least as long as this adapter. Its
    // three overrides differ only in the icon, and the answer to a box is not passed back to the
    // tab.
    explicit WindowBoxes(std::shared_ptr<app::MessageBoxes> boxes) : boxes_(std::move(boxes)) {}
    void warning(QWidget* parent, const QString& title, const QString& text) override {
        boxes_->ask(parent, BoxIcon::warning, title, box_value(text));
    }
    void critical(QWidget* parent, const QString& title, const QString& text) override {
        boxes_->ask(parent, BoxIcon::critical, title, box_value(text));
    }
    void information(QWidget* parent, const QString& title, const QString& text) override {
        boxes_->ask(parent, BoxIcon::information, title, box_value(text));
    }

private:
    std::shared_ptr<app::MessageBoxes> boxes_;
};

// The detection service's settings, read anew for every use.
// The vision service is verified against the same CA bundle as the program's other peers.
cleanup::VisionSettings vision_from_vault(const Clients& clients) {
    cleanup::VisionSettings v =
        cleanup::vision_settings(vault::get_config_value("GLOOL"), vault::get_config_value("VISION_URL"));
    // Without an image host the bundle stays as vision_settings left it.
    if (clients.images) v.ca_bundle = clients.images->settings().ca_bundle;
    return v;
}

}  // namespace

// Can be called again to rebuild the tab. The controls are collected first, then the seams, and
// the controller is created last because it receives both.
void WindowClass::make_cleanup_tab() {
    // The old tab goes first, as it was given a bare pointer to the boxes that are replaced below.
    delete cleanup_tab;
    cleanup::CleanupTabControls c;
    c.tableutil = w<QTableView>("tableutil");
    c.pushButton_5 = w<QPushButton>("pushButton_5");
    c.pushButton_17 = w<QPushButton>("pushButton_17");
    c.pushButton_18 = w<QPushButton>("pushButton_18");
    c.pushButton_19 = w<QPushButton>("pushButton_19");
    c.checkBox_24 = w<QCheckBox>("checkBox_24");
    c.checkBox_25 = w<QCheckBox>("checkBox_25");
    c.checkBox_26 = w<QCheckBox>("checkBox_26");
    c.checkBox_27 = w<QCheckBox>("checkBox_27");
    c.textEdit_3 = w<QTextEdit>("textEdit_3");

    // The window owns the adapter, and the tab gets just the raw pointer, so the adapter must not
    // be reset while a tab is using it.
    cleanup_boxes_ = std::make_unique<WindowBoxes>(seams().boxes);
    cleanup::CleanupTabSeams s;
    s.window = this;
    s.boxes = cleanup_boxes_.get();
    s.query = [this](const std::string& sql, const Json& params) { return query(sql, params); };
    s.write = [this](const std::string& sql, const Json& params) { mysqll_any(sql, params); };
    // Read at each call, so the tab follows a change of member without being rebuilt.
    s.member = [] { return QPair<QString, long long>(session().id, session().고유번호); };
    // Builds a new context per call with the folder and vision settings of that moment; a later
    // change reaches the next context, not one already handed out.
    s.worker_context = [this] {
        cleanup::WorkerContext context;
        context.utility_folder = session().토비토비유틸;
        context.vision = vision_from_vault(clients());
        return context;
    };
    // A detector is made for each picture, so changed settings apply from the next page on.
    s.detector = [this](const cv::Mat& picture, int page) {
        return cleanup::vision_detector(vision_from_vault(clients()))(picture, page);
    };
    // The window's handle lets closing stop a running worker.
    s.on_worker = [this](cleanup::FileProcessWorker* worker) {
        // Cleared before the test, so a null worker leaves the handle empty and a new one never
        // mixes with the stop function of its predecessor.
        file_process_worker.clear();
        if (!worker) return;
        file_process_worker.thread = worker;
        // QPointer turns null when the worker is destroyed, so a stop that comes after that does
        // nothing instead of reaching a deleted object.
        QPointer<cleanup::FileProcessWorker> guard(worker);
        file_process_worker.stop = [guard] {
            if (guard) guard->stop();
        };
    };
    // The window is the parent, so Qt deletes the tab with it.
    cleanup_tab = new cleanup::CleanupTab(c, s, this);
}

// This and the forwarders below do nothing while there is no tab, so a button may be wired before
// make_cleanup_tab has run.
void WindowClass::update_settings_button_state() {
    if (cleanup_tab) cleanup_tab->update_settings_button_state();
}
void WindowClass::clear_tableutil() {
    if (cleanup_tab) cleanup_tab->clear_tableutil();
}
void WindowClass::move_tableutil_row_up() {
    if (cleanup_tab) cleanup_tab->move_tableutil_row_up();
}
void WindowClass::move_tableutil_row_down() {
    if (cleanup_tab) cleanup_tab->move_tableutil_row_down();
}
void WindowClass::show_shading_settings_dialog() {
    if (cleanup_tab) cleanup_tab->show_shading_settings_dialog();
}
void WindowClass::show_red_settings_dialog() {
    if (cleanup_tab) cleanup_tab->show_red_settings_dialog();
}
void WindowClass::show_handwriting_settings_dialog() {
    if (cleanup_tab) cleanup_tab->show_handwriting_settings_dialog();
}
void WindowClass::start_file_processing() {
    if (cleanup_tab) cleanup_tab->start_file_processing();
}

}  // namespace tovi::app
