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
    events_.Print(ScriptEvents::Event("window")
                      .Add("name", "frmUser")
                      .Add("shown", true)
                      .Add("width", width)
                      .Add("height", height)
                      .Add("caption", caption));
}

} // namespace zv::cli
