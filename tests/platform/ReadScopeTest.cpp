// What a catalog's content may read: its folder and support files, nothing hidden, no run
// directory, nothing above, and only the top of folders that hold far more than a catalog.
#include "platform/ReadScope.h"
#include "platform/Files.h"
#include "platform/PrivateTempDir.h"

#include "support/ScopedEnv.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace zv {
namespace {

namespace fs = std::filesystem;

using test::ScopedEnv;

TEST(ReadScopeTest, CatalogContentReadsOnlyWhatItsCatalogOwns) {
    PrivateTempDir base;
    const std::string home = base.Path() + "/home";
    const std::string shop = home + "/shop";
    const std::string tmp = base.Path() + "/tmp";
    const std::string run = tmp + "/zavizedu-abc123";
    const std::string support = run + "/TMP0-";
    for (const std::string& dir : {home + "/.ssh", home + "/Documents", shop + "/sub",
                                   shop + "/.git", shop + "/zavizedu-qwerty", support})
        fs::create_directories(dir);
    for (const std::string& file :
         {home + "/.ssh/id_rsa", home + "/.bash_history", home + "/Documents/tax.xml",
          home + "/beside-home.xml", home + "/above.txt", shop + "/page.png", shop + "/sub/pic.png",
          shop + "/.git/config", shop + "/.hidden.png", shop + "/zavizedu-qwerty/x.js",
          tmp + "/near.xml", support + "/dealer.js"})
        WriteNewFile(file, "x");
    fs::create_symlink(home + "/.ssh/id_rsa", shop + "/key.png");
    fs::create_symlink(shop + "/page.png", shop + "/alias.png");
    fs::create_symlink(home + "/.ssh", shop + "/keys");
    ScopedEnv homeEnv("HOME", home);
    ScopedEnv tmpEnv("TMPDIR", tmp);

    struct Case {
        std::vector<std::string> folders;
        std::string requested;
        bool allowed;
    };
    const std::vector<std::string> inShop = {shop, support};
    const Case cases[] = {
        {inShop, shop + "/page.png", true},
        {inShop, shop + "/sub/pic.png", true},
        {inShop, shop + "/sub/../page.png", true},
        {inShop, shop + "/alias.png", true}, // a link to a file it may read
        {inShop, support + "/dealer.js", true},
        {inShop, shop + "/.hidden.png", false},
        {inShop, shop + "/.git/config", false},
        {inShop, shop + "/key.png", false}, // a link out to a key
        {inShop, shop + "/keys/id_rsa", false},
        {inShop, shop + "/../above.txt", false},
        {inShop, shop + "/zavizedu-qwerty/x.js", false}, // a run directory below the folder
        {inShop, shop + "/sub", false},
        {inShop, shop + "/missing.png", false},
        {inShop, "sub/pic.png", false},
        {inShop, "/etc/passwd", false},
        // A catalog saved in the home folder: the files beside it, nothing below.
        {{home}, home + "/beside-home.xml", true},
        {{home}, home + "/.bash_history", false},
        {{home}, home + "/.ssh/id_rsa", false},
        {{home}, home + "/Documents/tax.xml", false},
        // A catalog saved in the temporary folder: never into the runs' directories.
        {{tmp}, tmp + "/near.xml", true},
        {{tmp}, support + "/dealer.js", false},
        {{"/"}, "/etc/passwd", false},
        {{}, shop + "/page.png", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ScopedFile(c.requested, c.folders).has_value(), c.allowed) << c.requested;
    EXPECT_EQ(ScopedFile(shop + "/sub/../alias.png", inShop), fs::canonical(shop + "/page.png"));
}

} // namespace
} // namespace zv
