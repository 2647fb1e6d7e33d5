/*
 * Unit tests for ScopedFile, MimeTypeOf and PageAddress that need no browser. The ScopedFile test
 * builds a folder tree with symbolic links leading into and out of two roots. It checks that a
 * path is allowed only by where it finally resolves, not by how it is spelled. The PageAddress
 * test encodes addresses and parses them back, and rejects malformed hosts and foreign schemes.
 */
#include "app/browser/SupportFiles.h"
#include "app/browser/PageAddress.h"
#include "platform/Files.h"
#include "platform/PrivateTempDir.h"
#include "platform/ReadScope.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace zv::test {
namespace {

namespace fs = std::filesystem;

TEST(ScopedFileTest, ServesOnlyRegularFilesInsideTheRootsAfterResolvingLinks) {
    PrivateTempDir base;
    const std::string support = base.Path() + "/support";
    const std::string folder = base.Path() + "/catalogs";
    const std::string outside = base.Path() + "/outside";
    for (const std::string& dir : {support, folder, outside, support + "/sub"})
        fs::create_directories(dir);
    WriteNewFile(support + "/logo.png", "png");
    WriteNewFile(support + "/sub/inner.htm", "html");
    WriteNewFile(folder + "/beside.png", "png");
    WriteNewFile(outside + "/secret.txt", "secret");
    // link.txt and away lie inside support but point outside it; back.png lies outside but points
    // to an allowed file.
    fs::create_symlink(outside + "/secret.txt", support + "/link.txt");
    fs::create_symlink(outside, support + "/away");
    fs::create_symlink(support + "/logo.png", outside + "/back.png");
    // A folder whose name starts like the support folder's is not inside it.
    fs::create_directories(support + "-x");
    WriteNewFile(support + "-x/near.txt", "near");

    // One root is given with a trailing slash, so both spellings of a root must work.
    const std::vector<std::string> roots = {support, folder + "/"};
    struct Case {
        std::string requested;
        bool allowed;
    };
    const Case cases[] = {
        {support + "/logo.png", true},
        {support + "/sub/inner.htm", true},
        {support + "/sub/../logo.png", true},
        {folder + "/beside.png", true},
        {outside + "/back.png", true}, // a link from elsewhere to an allowed file
        {outside + "/secret.txt", false},
        {support + "/link.txt", false},
        {support + "/away/secret.txt", false},
        {support + "/../outside/secret.txt", false},
        {support + "-x/near.txt", false},
        {support + "/sub", false},
        {support + "/missing.png", false},
        {"/etc/passwd", false},
        {"logo.png", false},
        {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ScopedFile(c.requested, roots).has_value(), c.allowed) << c.requested;
    // The allowed value is the canonical path, with ".." resolved.
    EXPECT_EQ(ScopedFile(support + "/sub/../logo.png", roots),
              fs::canonical(support + "/logo.png").string());
    // With no roots, nothing is allowed.
    EXPECT_FALSE(ScopedFile(support + "/logo.png", {}).has_value());
}

TEST(MimeTypeTest, NamesTheTypesTheEngineIsStrictAbout) {
    // The extension is matched without regard to case.
    EXPECT_EQ(MimeTypeOf("/a/Style.CSS"), "text/css");
    EXPECT_EQ(MimeTypeOf("/a/x.js"), "text/javascript");
    EXPECT_EQ(MimeTypeOf("/a/page.htm"), "text/html");
    EXPECT_EQ(MimeTypeOf("/a/logo.svg"), "image/svg+xml");
    // A dot in a folder name does not count as an extension.
    EXPECT_EQ(MimeTypeOf("/a.dir/noextension"), "application/octet-stream");
}

TEST(PageAddressTest, FileAndPageAddressesReadBackAsWritten) {
    // The path holds a space, a literal "%20", "#" and "?", which a URL would otherwise read as
    // escape, fragment or query, so the round trip must keep them as written.
    const QString path = QStringLiteral("/tmp/zv dir/TMP0-/a%20b#c?.png");
    const auto file = PageAddress::Parse(PageAddress::FileUrl(3, 12, path));
    ASSERT_TRUE(file);
    EXPECT_EQ(file->kind, PageAddress::Kind::File);
    EXPECT_EQ(file->pane, 3);
    EXPECT_EQ(file->catalog, 12);
    EXPECT_EQ(file->path, path);

    const auto page = PageAddress::Parse(PageAddress::PageUrl(1, 0, 77));
    ASSERT_TRUE(page);
    EXPECT_EQ(page->kind, PageAddress::Kind::Page);
    EXPECT_EQ(page->page, 77u);

    // A query after a file path is not the bridge's.
    const auto query = PageAddress::Parse(QUrl(QStringLiteral("zvpage://p1c2/a/b.css?v=2")));
    ASSERT_TRUE(query);
    EXPECT_EQ(query->kind, PageAddress::Kind::File);
    EXPECT_EQ(query->path, QStringLiteral("/a/b.css"));
    EXPECT_EQ(PageAddress::Parse(QUrl(QStringLiteral("zvpage://p1c2/?zv=data")))->kind,
              PageAddress::Kind::Data);
    // The rejected hosts have the wrong leading letter, no "c" part, or trailing characters, or
    // they use a scheme other than zvpage.
    for (const char* bad :
         {"zvpage://x1c2/a", "zvpage://p1/a", "zvpage://p1c2x/a", "http://p1c2/a"})
        EXPECT_FALSE(PageAddress::Parse(QUrl(QString::fromLatin1(bad)))) << bad;
}

} // namespace
} // namespace zv::test
