#pragma once

class QApplication;

namespace zv {

// `zavizedu --probe-pages CATALOG KEY...`, run by `zavizedu-cli check --pages`: opens the
// catalog in a main window (offscreen when the caller says so), shows each object whose node
// key ends in KEY (the part after the catalog's own key), and prints a JSON line for every
// script error of its page and every request the browser pane refused:
// {"key": KEY, "kind": "script"|"request"|"dialog", "text": ...}; a dialog the page or the
// window opens is closed unanswered. The person's settings are neither
// read nor written by the caller's choice of configuration folder; no other viewer is looked
// for. Returns 0, or 1 when the catalog does not open.
int ProbePages(QApplication& app);
// Turns on the log the probe listens to. Called before the application object exists: rules
// set once the window was up did not reach the browser pane's categories.
void PrepareProbeLogging();

} // namespace zv
