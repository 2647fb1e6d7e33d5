#pragma once

class QApplication;

namespace zv {

// Start-up: the version setting, the private temporary directory, the one-instance check,
// the splash, the main window, and the path named on the command line. Returns the exit
// status once the main window has closed.
int Main(QApplication& app);

} // namespace zv
