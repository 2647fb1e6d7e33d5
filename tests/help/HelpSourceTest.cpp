// Reading help files: the compiled program help, damaged files, hostile entry names, and the
// folder of an HTML page.
#include "help/ChmArchive.h"
#include "help/HelpFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

namespace zv {
namespace {

namespace fs = std::filesystem;

// Path of the compiled program help, given to the build as PROGRAM_HELP; the first two tests read
// it and need it to exist.
const std::string kProgramHelp = PROGRAM_HELP;

// The parent folders are made first so nested names such as "sub dir/alpha page.htm" can be
// written. Binary mode keeps the bytes exactly as given, and the temporary stream closes at the
// end of the statement.
void Write(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

// Gives each test its own folder under /tmp and removes the whole tree when the test ends,
// whatever it made there.
class TempFolder {
  public:
    TempFolder() {
        // This must be a writable array, because mkdtemp replaces the six X's in place and the
        // path is taken from the result.
        char name[] = "/tmp/zv-help-XXXXXX";
        path_ = ::mkdtemp(name);
    }
    ~TempFolder() { fs::remove_all(path_); }
    const fs::path& Path() const { return path_; }

  private:
    fs::path path_;
};

TEST(ChmArchive, ProgramHelpHasItsTitleStartPageAndEntries) {
    std::string error;
    auto archive = ChmArchive::Open(kProgramHelp, error);
    ASSERT_NE(archive, nullptr) << error;
    EXPECT_EQ(archive->Title(), "Tabulon Zavizedu Help");
    EXPECT_EQ(archive->StartPage(), "/index.html");
    const auto css = archive->Read("/style.css");
    ASSERT_TRUE(css.has_value());
    EXPECT_NE(css->find("font-family"), std::string::npos);
    // Names are looked up in the archive only, whatever they look like.
    for (const std::string& name : std::vector<std::string>{
             "/../../../../etc/passwd", "/etc/passwd", "", "/", std::string("/index.html\0x", 13),
             "/" + std::string(600, 'a'), "/missing.html"}) {
        SCOPED_TRACE(name);
        // The list includes a real page name followed by a NUL and an "x" (13 bytes in all). A
        // lookup that stopped at the NUL would wrongly return /index.html.
        EXPECT_FALSE(archive->Read(name).has_value());
    }
}

TEST(ChmArchive, DamagedFilesAreRefusedOrYieldNothing) {
    TempFolder folder;
    std::ifstream whole(kProgramHelp, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(whole)), {});
    // The cut copy keeps 4000 bytes, so the source must be longer for that copy to be truly cut.
    ASSERT_GT(bytes.size(), 4000u);
    Write(folder.Path() / "text.chm", "<html>not compiled</html>");
    Write(folder.Path() / "empty.chm", "");
    Write(folder.Path() / "cut.chm", bytes.substr(0, 4000));
    std::string flipped = bytes;
    // Bytes are inverted at offsets 200, 297, 394 and on every 97 bytes to the end, while the
    // first 200 bytes are left unchanged.
    for (size_t at = 200; at < flipped.size(); at += 97)
        flipped[at] = static_cast<char>(~flipped[at]);
    Write(folder.Path() / "flipped.chm", flipped);
    // missing.chm is never written, so this run also covers a path with no file behind it.
    for (const char* name : {"text.chm", "empty.chm", "missing.chm", "cut.chm", "flipped.chm"}) {
        SCOPED_TRACE(name);
        std::string error;
        auto archive = ChmArchive::Open((folder.Path() / name).string(), error);
        if (archive == nullptr) {
            // A refused file must always come with a reason in error.
            EXPECT_FALSE(error.empty());
            continue;
        }
        // What opens despite the damage answers without crashing, and never with a cut page.
        const auto page = archive->Read(archive->StartPage());
        if (page) {
            // Any start page that can still be read must reach its closing tag.
            EXPECT_NE(page->find("</html>"), std::string::npos);
        }
    }
}

#ifdef CHMCMD
TEST(ChmArchive, WithoutDefaultTopicOrTitleTheFirstPageOpens) {
    TempFolder folder;
    // The project names no title and no default topic. notes.txt is listed first but is not a
    // page.
    Write(folder.Path() / "plain.hhp", "[OPTIONS]\nCompiled file=plain.chm\n\n[FILES]\n"
                                       "notes.txt\nzeta.html\nsub dir/alpha page.htm\n");
    Write(folder.Path() / "notes.txt", "text");
    Write(folder.Path() / "zeta.html", "<html><body>zeta</body></html>");
    Write(folder.Path() / "sub dir" / "alpha page.htm", "<html><body>alpha</body></html>");
    // The build runs inside the folder so that the relative names in the project resolve there.
    const std::string command = "cd '" + folder.Path().string() +
                                "' && " CHMCMD
                                " --verbosity 0 --no-html-scan plain.hhp >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::string error;
    auto archive = ChmArchive::Open((folder.Path() / "plain.chm").string(), error);
    ASSERT_NE(archive, nullptr) << error;
    EXPECT_EQ(archive->Title(), "");
    // The expected start is the alpha page, not zeta.html, even though zeta.html is listed before
    // it.
    EXPECT_EQ(archive->StartPage(), "/sub dir/alpha page.htm");
    // A name written in other letter case still finds the page.
    EXPECT_EQ(archive->Read("/SUB DIR/Alpha Page.htm").value_or(""),
              "<html><body>alpha</body></html>");
    EXPECT_EQ(archive->ContentsFile(), "");
    EXPECT_EQ(archive->IndexFile(), "");
}

TEST(ChmArchive, FindsContentsIndexPagesAndCodePage) {
    TempFolder folder;
    const std::string sitemap = "<UL><LI><OBJECT type=\"text/sitemap\"><param name=\"Name\" "
                                "value=\"A\"><param name=\"Local\" value=\"a.htm\"></OBJECT></UL>";
    for (const char* name : {"a.htm", "b.html", "c/d.HTM"})
        Write(folder.Path() / name, "<html><body>page</body></html>");
    Write(folder.Path() / "toc.hhc", sitemap);
    Write(folder.Path() / "words.hhk", sitemap);
    Write(folder.Path() / "other.hhc", sitemap);
    struct Case {
        const char* what;
        std::string options;
        std::string files;
        std::string contents;
        std::string index;
        std::string encoding;
    };
    // The codes 0x405 and 0x407 are expected to give windows-1250 and windows-1252.
    const Case cases[] = {
        {"named by the project",
         "Contents file=toc.hhc\nIndex file=words.hhk\n"
         "Language=0x405 Czech\n",
         "", "/toc.hhc", "/words.hhk", "windows-1250"},
        // Only listed among the files: the first of each kind stands in.
        {"found by kind", "Language=0x407 German\n", "other.hhc\nwords.hhk\n", "/other.hhc",
         "/words.hhk", "windows-1252"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.what);
        Write(folder.Path() / "p.hhp", "[OPTIONS]\nCompiled file=p.chm\nDefault topic=a.htm\n" +
                                           row.options + "\n[FILES]\na.htm\nb.html\nc/d.HTM\n" +
                                           row.files);
        // The previous case's archive is removed, so a failed build cannot leave an old p.chm
        // behind to be opened.
        fs::remove(folder.Path() / "p.chm");
        const std::string command =
            "cd '" + folder.Path().string() + "' && " CHMCMD " --verbosity 0 p.hhp >/dev/null 2>&1";
        ASSERT_EQ(std::system(command.c_str()), 0);
        std::string error;
        auto archive = ChmArchive::Open((folder.Path() / "p.chm").string(), error);
        ASSERT_NE(archive, nullptr) << error;
        EXPECT_EQ(archive->ContentsFile(), row.contents);
        EXPECT_EQ(archive->IndexFile(), row.index);
        EXPECT_EQ(archive->Encoding(), row.encoding);
        // Size reports the stored byte count of the contents file, which must equal the sitemap
        // written.
        EXPECT_EQ(archive->Size(row.contents), sitemap.size());
        // Pages lists .htm and .html files in any letter case and leaves out the .hhc and .hhk
        // files. The argument caps how many are returned.
        EXPECT_EQ(archive->Pages(100), (std::vector<std::string>{"/a.htm", "/b.html", "/c/d.HTM"}));
        EXPECT_EQ(archive->Pages(2).size(), 2u);
    }
}
#endif

TEST(HelpFolder, ServesOnlyTheFilesOfThePagesFolder) {
    TempFolder folder;
    const fs::path root = folder.Path() / "my help";
    Write(root / "page one.html", "<html>one</html>");
    Write(root / "css" / "look.css", "body{}");
    Write(folder.Path() / "secret.txt", "secret");
    // The link lies inside the served folder but points at a file outside it, so reading it must
    // fail.
    fs::create_symlink(folder.Path() / "secret.txt", root / "link.txt");
    std::string error;
    auto source = HelpFolder::Open(root / "page one.html", error);
    ASSERT_NE(source, nullptr) << error;
    EXPECT_EQ(source->StartPage(), "/page one.html");
    EXPECT_EQ(source->Read("/css/look.css").value_or(""), "body{}");
    // Parent steps, the link, a folder, a name without a leading slash and a missing file are each
    // refused.
    for (const char* name : {"/../secret.txt", "/css/../../secret.txt", "/link.txt", "/css",
                             "css/look.css", "/missing.html"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(source->Read(name).has_value());
    }
    // Opening a page that does not exist gives no source and sets error.
    EXPECT_EQ(HelpFolder::Open(root / "missing.html", error), nullptr);
    EXPECT_FALSE(error.empty());
}

} // namespace
} // namespace zv
