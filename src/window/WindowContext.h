#pragma once

#include "group/CExplorerPricelists.h"
#include "tree/ImageList.h"
#include "tree/NavTree.h"
#include "view/Browser.h"
#include "window/Shell.h"

#include <chrono>
#include <exception>
#include <string>
#include <vector>

namespace zv {

inline constexpr const char* kWindowTitle = "ORX Zavizedu";
inline constexpr const char* kNoCatalog = "No Catalog loaded";
inline constexpr const char* kCrLf = "\r\n";

// What the main window's parts share: the screen, the detail pane, the open catalogs and the
// tree, and the rules for messages, the pointer and nested event loops.
class WindowContext {
  public:
    // A page link's message is not shown again this soon after the same one was closed.
    static constexpr std::chrono::seconds kRepeatedLinkMessageGap{3};

    WindowContext(Shell& shell, Browser& detail, std::string tempDir);
    WindowContext(const WindowContext&) = delete;
    WindowContext& operator=(const WindowContext&) = delete;

    // Marks, for its lifetime, that events run inside a dialog's, a message box's or a
    // waiting loop's own event loop: page links are then not followed, and opens and removals
    // wait, so that nothing frees a catalog that the code below the loop still uses.
    class NestedLoop {
      public:
        explicit NestedLoop(WindowContext& context) : context_(context) { ++context_.nestedLoops_; }
        ~NestedLoop() { --context_.nestedLoops_; }
        NestedLoop(const NestedLoop&) = delete;
        NestedLoop& operator=(const NestedLoop&) = delete;

      private:
        WindowContext& context_;
    };

    // Shows the hourglass for its lifetime; nested uses keep it until the outermost ends.
    class BusyPointer {
      public:
        explicit BusyPointer(WindowContext& context);
        ~BusyPointer();
        BusyPointer(const BusyPointer&) = delete;
        BusyPointer& operator=(const BusyPointer&) = delete;

      private:
        WindowContext& context_;
    };

    // Marks, for its lifetime, that a page's link is being followed: its messages are not
    // repeated in a burst.
    class FollowingLink {
      public:
        explicit FollowingLink(WindowContext& context)
            : context_(context), outer_(!context.followingLink_) {
            context_.followingLink_ = true;
        }
        ~FollowingLink() {
            if (outer_)
                context_.followingLink_ = false;
        }
        FollowingLink(const FollowingLink&) = delete;
        FollowingLink& operator=(const FollowingLink&) = delete;

      private:
        WindowContext& context_;
        bool outer_;
    };

    // Collects what a catalog notes while it works (refused reads, failures it survives) and
    // passes it on as diagnostics when it goes, also when the work ended in an exception.
    class Notes {
      public:
        explicit Notes(WindowContext& context) : context_(context) {}
        ~Notes() { context_.Diagnose(list_); }
        Notes(const Notes&) = delete;
        Notes& operator=(const Notes&) = delete;
        std::vector<std::string>* List() { return &list_; }

      private:
        WindowContext& context_;
        std::vector<std::string> list_;
    };

    Shell& shell;
    Browser& detail;
    const std::string tempDir;
    CExplorerPricelists catalogs;
    NavTree tree;
    ImageList images;

    void ShowMessage(const std::string& text, MessageIcon icon,
                     const std::string& title = kWindowTitle);
    // Leaves a trace of a failure the person is not told of: what was being done, and why it
    // failed.
    void Diagnose(const std::string& doing, const std::exception& error);
    // Passes on what a catalog noted while it worked (refused reads, failures it survived).
    void Diagnose(const std::vector<std::string>& notes);
    void ShowStatus(const std::string& text) { shell.ShowStatus(text); }
    // The status bar names the node shown (or that no catalog is open).
    void ShowShown(const TreeNode* node);
    // The catalog of the selected node, or null.
    CExplorerPricelist* CurrentCatalog() const;
    // A dialog, a message box or a wait is open: opens and removals are refused meanwhile.
    bool InNestedLoop() const { return nestedLoops_ > 0; }

  private:
    int nestedLoops_ = 0;
    int busyDepth_ = 0;
    bool followingLink_ = false;
    std::string lastLinkMessage_;
    std::chrono::steady_clock::time_point lastLinkMessageEnd_;
};

} // namespace zv
