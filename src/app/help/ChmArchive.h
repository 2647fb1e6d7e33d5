#pragma once

#include "app/help/HelpSource.h"

#include <memory>
#include <string>
#include <vector>

struct chmFile;

namespace zv {

// A compiled HTML help file read through chmlib. Entry names come from the request and are
// only ever looked up inside the archive.
class ChmArchive : public HelpSource {
  public:
    // Opens `file`; on failure returns null and says why in `error`.
    static std::unique_ptr<ChmArchive> Open(const std::string& file, std::string& error);

    std::optional<std::string> Read(const std::string& path) override;
    std::string StartPage() const override { return startPage_; }
    std::string Title() const override { return title_; }

  private:
    struct Closer {
        void operator()(chmFile* file) const;
    };

    ChmArchive() = default;
    bool Has(const std::string& path);
    // The default topic from the file's system data, its default window or its first page.
    void ReadSettings();

    std::unique_ptr<chmFile, Closer> file_;
    std::string startPage_;
    std::string title_;
};

} // namespace zv
