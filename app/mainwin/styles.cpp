/*
 * Builds Qt style sheet text for tabs, mode buttons and labels, and highlights. The functions keep
 * no state and apply nothing: the caller sets the returned string on a widget. Those with a lite
 * argument take their colours from one of two fixed palettes through colours(), while main_tabs()
 * and option_tabs() append their own rules to common_tabs(). Rule order matters, since among
 * equally specific rules the later one wins.
 */
#include "app/mainwin/styles.h"

namespace tovi::app::styles {
namespace {

struct ModeColours {
    const char* background;
    const char* text;
    const char* border;
    const char* hover_background;
    const char* hover_text;
    const char* pressed;
};

// Values are matched to fields by position, so both palettes must follow the struct's order. In
// both, border equals hover_background, so the outline blends into a hovered button.
constexpr ModeColours kLite{"#E8F5E8", "#006400", "#90EE90", "#90EE90", "#004000", "#7FDD7F"};
constexpr ModeColours kNormal{"#F0F8FF", "#000080", "#87CEEB", "#87CEEB", "#000040", "#6BB6FF"};

const ModeColours& colours(bool lite) { return lite ? kLite : kNormal; }

// Pane and tab rules both tab widgets share.
QString common_tabs(const char* widget) {
    // Each %1 becomes the widget type: "QTabWidget" gives QTabWidget > QTabBar::tab, which matches
    // only a tab bar that is a direct child.
    return QStringLiteral(
               "%1::pane { border: 1px solid #D0D0D0; background: #F8F8F8; border-radius: 8px; }"
               "%1 > QTabBar::tab { border: 1px solid #C0C0C0; border-bottom: none; border-top-left-radius: 8px;"
               " border-top-right-radius: 8px; padding: 4px 8px; margin-right: 2px; color: #555555;"
               " min-height: 24px; }"
               "%1 > QTabBar::tab:hover { color: #333333; border-color: #A0A0A0; }"
               "%1 > QTabBar::tab:!selected { margin-top: 2px; }")
        .arg(QLatin1String(widget));
}

}  // namespace

// Has no child selector, so its tab rules reach every QTabBar below the widget it is set on. The
// 2px top margin on unselected tabs makes the selected one stand higher.
QString tab_style() {
    return QStringLiteral(
        "QTabWidget::pane { border: 1px solid #D0D0D0; background: #F8F8F8; border-radius: 8px; }"
        "QTabBar::tab { border: 1px solid #C0C0C0; border-bottom: none; border-top-left-radius: 8px;"
        " border-top-right-radius: 8px; padding: 4px 8px; margin-right: 2px; color: #555555; min-width: 15px;"
        " min-height: 24px; }"
        "QTabBar::tab:hover { color: #333333; border-color: #A0A0A0; }"
        "QTabBar::tab:selected { color: #2C2C2C; border-color: #A0A0A0; background: #F8F8F8; font-weight: bold; }"
        "QTabBar::tab:!selected { margin-top: 2px; }"
        "QTabBar::tab:selected:hover { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #FFFFFF,"
        " stop:1 #F8F8F8); }");
}

// The :pressed rule must follow :hover, because a button pressed with the mouse is in both states.
// It sets only the background, so the hover text colour stays: in lite mode #004000 on #7FDD7F.
QString mode_button(bool lite) {
    const ModeColours& c = colours(lite);
    return QStringLiteral(
               "QPushButton { background-color: %1; color: %2; border: 2px solid %3; border-radius: 6px;"
               " padding: 8px 16px; font-weight: bold; font-size: 12px; }"
               "QPushButton:hover { background-color: %4; color: %5; }"
               "QPushButton:pressed { background-color: %6; }"
               "QPushButton:disabled { background-color: #F0F0F0; color: #A0A0A0; border: 2px solid #D0D0D0; }")
        .arg(c.background, c.text, c.border, c.hover_background, c.hover_text, c.pressed);
}

// Here %1 is the text colour and %2 the background, the reverse of mode_button(), so the argument
// order differs too.
QString mode_label(bool lite) {
    const ModeColours& c = colours(lite);
    return QStringLiteral(
               "QLabel { color: %1; background-color: %2; border: 2px solid %3; font-weight: bold;"
               " font-size: 11px; border-radius: 4px; padding: 4px 8px; }")
        .arg(c.text, c.background, c.border);
}

// arg() applies only to the second literal, as common_tabs() has already filled its own %1. The
// first tab shows the mode even when unselected: in normal mode #F0F8FF with a #87CEEB border.
// Once selected, any tab turns #87CEEB with #000040 text.
QString main_tabs(bool lite) {
    const ModeColours& c = colours(lite);
    return common_tabs("QTabWidget") +
           QStringLiteral(
               "QTabWidget > QTabBar::tab { min-width: 8px; background: transparent; }"
               "QTabWidget > QTabBar::tab:first { background: %1; border: 2px solid %2; color: %3;"
               " font-weight: bold; border-radius: 4px; padding: 8px 12px; margin: 2px; }"
               "QTabWidget > QTabBar::tab:first:selected, QTabWidget > QTabBar::tab:selected { background: %4;"
               " border-color: %4; color: %5; font-weight: bold; }")
               .arg(c.background, c.border, c.text, c.hover_background, c.hover_text);
}

// Looks the same in both modes. The selected tab takes the pane's own #F8F8F8 and has no bottom
// border, so it runs into the pane.
QString option_tabs() {
    return common_tabs("QTabWidget") +
           QStringLiteral(
               "QTabWidget > QTabBar::tab { min-width: 15px; }"
               "QTabWidget > QTabBar::tab:selected { color: #2C2C2C; border-color: #A0A0A0; background: #f8f8f8;"
               " font-weight: bold; }"
               "QTabWidget > QTabBar::tab:selected:hover { background: qlineargradient(x1:0, y1:0, x2:0, y2:1,"
               " stop:0 #FFFFFF, stop:1 #F8F8F8); }");
}

// The type selector limits this to check boxes, even when the sheet is set on a parent.
QString checkbox_highlight() {
    return QStringLiteral(
        "QCheckBox { background-color: #FFD700; border: 2px solid #FF4500; border-radius: 5px; padding: 2px;"
        " font-weight: bold; }"
        "QCheckBox::indicator { border: 2px solid #FF4500; border-radius: 3px; background-color: #FFD700; }");
}

// The * also matches every child widget, so the background and border appear on each of them and
// not just on the page.
QString tab_page_highlight() {
    return QStringLiteral("* { background-color: #E6F3FF; border: 3px solid #007ACC; border-radius: 8px; }");
}

}  // namespace tovi::app::styles
