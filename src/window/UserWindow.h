#pragma once

#include "view/Browser.h"

#include <string>

namespace zv {

// The window that shows a catalog's user data in a browser of its own.
class UserWindow {
  public:
    virtual ~UserWindow() = default;

    // The window's browser (loaded with the blank page the first time it is asked for).
    virtual Browser& Pane() = 0;
    // Shows the window modeless over the main window at this size, in pixels.
    virtual void Show(int width, int height, const std::string& caption) = 0;
};

} // namespace zv
