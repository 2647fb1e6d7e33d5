/*
 * Stands in for the user-data window: its pane loads about:blank only once, on first use, and
 * showing the window prints a frmUser event with its size and caption.
 */
#include "cli/ScriptUserWindow.h"

namespace zv::cli {

Browser& ScriptUserWindow::Pane() {
    if (!loaded_) {
        loaded_ = true;
        pane_.Navigate("about:blank", nullptr);
    }
    return pane_;
}

void ScriptUserWindow::Show(int width, int height, const std::string& caption) {
    events_.Print({{"event", "window"},
                   {"name", "frmUser"},
                   {"shown", true},
                   {"width", width},
                   {"height", height},
                   {"caption", caption}});
}

} // namespace zv::cli
