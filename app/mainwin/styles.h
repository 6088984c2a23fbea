#pragma once
// The window's style sheets: the start-up tab style, the colours of the two
// modes (green for lite, blue for normal) and the highlight blinks.

#include <QString>

namespace tovi::app::styles {

// Both tab widgets at start-up.
QString tab_style();
// `pushButton_2` and `pushButton_7` in the mode.
QString mode_button(bool lite);
// `label_123` in the mode.
QString mode_label(bool lite);
// `tabWidget` in the mode (first tab in the mode's colours).
QString main_tabs(bool lite);
// `tabWidget_2`, the same in both modes.
QString option_tabs();
// The check box blink of the upload-page jump.
QString checkbox_highlight();
// The blink of a tab page and every widget on it.
QString tab_page_highlight();

}  // namespace tovi::app::styles
