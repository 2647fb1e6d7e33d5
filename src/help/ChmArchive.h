#pragma once

#include "help/HelpSource.h"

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
    std::optional<size_t> Size(const std::string& path) override;
    std::string StartPage() const override { return startPage_; }
    std::string Title() const override { return title_; }
    std::string ContentsFile() const override { return contentsFile_; }
    std::string IndexFile() const override { return indexFile_; }
    std::string Encoding() const override { return encoding_; }
    std::vector<std::string> Pages(size_t most) override;

  private:
    struct Closer {
        void operator()(chmFile* file) const;
    };

    ChmArchive() = default;
    bool Has(const std::string& path);
    // The default topic from the file's system data, its default window or its first page; the
    // contents and index files it names, else the first of each kind; its language's code page.
    void ReadSettings();

    std::unique_ptr<chmFile, Closer> file_;
    std::string startPage_;
    std::string title_;
    std::string contentsFile_;
    std::string indexFile_;
    std::string encoding_ = "windows-1252";
};

} // namespace zv
