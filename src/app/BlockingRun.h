#pragma once

#include <functional>

class QWidget;

namespace zv {

// Runs `work` (a transformation over the open catalogs) on a thread of its own and returns when
// it is done, rethrowing what it threw. Meanwhile the program keeps painting and its timers
// run, but no input and no close reaches its windows; when the work takes longer than a
// moment a small window offers to stop it (Esc does too). `hold(true)` is called before the
// work starts and `hold(false)` after it ended: whatever else reads the catalogs' documents
// waits in between.
void RunBlocking(QWidget* owner, const std::function<void()>& work,
                 const std::function<void(bool)>& hold);

} // namespace zv
