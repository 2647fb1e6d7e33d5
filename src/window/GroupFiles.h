#pragma once

#include "window/WindowContext.h"

#include <string>
#include <vector>

namespace zv {

class MainWindow;

// Group files: opening the catalogs one names, with one summary of those that failed, and
// saving the open catalogs as one.
class GroupFiles {
  public:
    GroupFiles(WindowContext& context, MainWindow& window) : context_(context), window_(window) {}
    GroupFiles(const GroupFiles&) = delete;
    GroupFiles& operator=(const GroupFiles&) = delete;

    // The catalogs a group file names, with one message for all that failed.
    void AddGroupCatalogs(const std::vector<std::string>& paths);
    // While a group opens, keeps a catalog that failed for the group's summary and returns
    // true; otherwise false, and the caller tells the person itself.
    bool CollectProblem(const std::string& path);

    void SaveGroup(); // File, Save Group
    void SaveGroupAs();
    std::string AskGroupSavePath();
    bool WriteGroupFile();

  private:
    WindowContext& context_;
    MainWindow& window_;
    // While a group file opens: the catalogs whose loads failed.
    std::vector<std::string>* problems_ = nullptr;
};

} // namespace zv
