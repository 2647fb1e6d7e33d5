#pragma once

#include "help/HelpSource.h"

#include <filesystem>
#include <memory>
#include <string>

namespace zv {

// An HTML help page with the files beside it (style sheets, pictures, further pages). Only
// files inside the page's folder are served.
class HelpFolder : public HelpSource {
  public:
    // Null, with the reason in `error`, when `page` cannot be read.
    static std::unique_ptr<HelpFolder> Open(const std::filesystem::path& page, std::string& error);

    std::optional<std::string> Read(const std::string& path) override;
    std::string StartPage() const override { return startPage_; }
    std::string Title() const override { return {}; }

  private:
    HelpFolder() = default;

    std::filesystem::path root_;
    std::string startPage_;
};

} // namespace zv
