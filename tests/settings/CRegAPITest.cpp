// The settings store: kinds of values, scopes, deleting, listing, and what reaches the disk.
#include "settings/CRegAPI.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdint>

namespace zv::test {
namespace {

const std::string kApp = "Tabulon Software Inc.\\ORX Zavizedu";
const QString kProgramFile = "Tabulon Software Inc./ORX Zavizedu.conf";

using Pairs = std::vector<std::pair<std::string, SettingValue>>;
using Names = std::vector<std::string>;

// Both scopes point into folders of their own, so the real settings are never touched.
class SettingsStoreTest : public ::testing::Test {
  protected:
    // Both scopes are redirected to this test's own temporary folders before any value is saved or
    // read; test mode keeps QStandardPaths away from the user's real locations.
    void SetUp() override {
        QStandardPaths::setTestModeEnabled(true);
        ASSERT_TRUE(user_.isValid() && machine_.isValid());
        PointUserScopeAt(user_.path());
        QSettings::setPath(QSettings::NativeFormat, QSettings::SystemScope, machine_.path());
    }

    // Static so that a test can repoint the user scope partway through; a store made afterwards,
    // like `fresh` below, then reads from the new folder.
    static void PointUserScopeAt(const QString& folder) {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder);
    }

    // Gives an empty string when the file cannot be opened, so a `contains` check fails and an
    // `EXPECT_FALSE(...contains...)` passes even when the file is missing.
    static QString FileText(const QString& path) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll());
    }

    // Creates the parent folder first, because QFile does not. A failing ASSERT here returns only
    // from this helper, not from the test.
    static void WriteFile(const QString& path, const QByteArray& bytes) {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    QTemporaryDir user_;
    QTemporaryDir machine_;
    // One store per test; LocalMachine switches it between the two redirected scopes.
    CRegAPI reg_;
};

// The default comes back with its own kind, so "3000" stays text. No default gives an empty value.
// An unknown section, an empty key path or an empty name all fall back to the default too.
TEST_F(SettingsStoreTest, MissingValuesGiveTheDefault) {
    EXPECT_EQ(reg_.GetSetting(kApp, "Startup", "Split", "3000"), SettingValue("3000"));
    EXPECT_EQ(reg_.GetSetting(kApp, "Startup", "Split"), SettingValue());
    reg_.SaveSetting(kApp, "Startup", "MainTop", "0");
    EXPECT_EQ(reg_.GetSetting(kApp, "Startup", "Split", 7), SettingValue(7));
    EXPECT_EQ(reg_.GetSetting(kApp, "Other", "MainTop", 7), SettingValue(7));
    EXPECT_EQ(reg_.GetSetting("", "", "MainTop", 7), SettingValue(7));
    EXPECT_EQ(reg_.GetSetting(kApp, "Startup", "", 7), SettingValue(7));
}

// Text that reads wholly as a number within 32 bits is stored as a number, rounded half to even:
// 1.5 and 2.5 give 2, 3.5 gives 4, -2.5 gives -2. Blanks around a number are dropped, but " x "
// and "12abc" stay text exactly as given.
TEST_F(SettingsStoreTest, NumbersAndTextsKeepTheirKindInMemoryAndOnDisk) {
    struct Case {
        const char* name;
        SettingValue saved;
        SettingValue read;
    };
    const std::vector<Case> cases = {
        {"Plain", "120", 120},
        {"Blanks", " -3 ", -3},
        {"Fraction", "1.5", 2},
        {"HalfDown", "2.5", 2},
        {"HalfUp", "3.5", 4},
        {"NegativeHalf", "-2.5", -2},
        {"Exponent", "1e3", 1000},
        {"Largest", "2147483647", 2147483647},
        {"Smallest", "-2147483648", INT32_MIN},
        {"Number", 42, 42},
        {"Folder", "C:\\Program Files\\ORX Zavizedu", "C:\\Program Files\\ORX Zavizedu"},
        {"Awkward", "@a, b; c=d #e", "@a, b; c=d #e"},
        {"Spaced", " x ", " x "},
        {"Mixed", "12abc", "12abc"},
        {"Unicode", "Z\xC3\xA1vit", "Z\xC3\xA1vit"},
    };
    for (const Case& c : cases)
        reg_.SaveSetting(kApp, "Startup", c.name, c.saved);

    // A copy in a fresh folder is parsed from the file, not served from QSettings' cache.
    QTemporaryDir copy;
    // Only the file is copied, so the second pass has to read the kinds back from what was written
    // to disk.
    ASSERT_TRUE(QDir().mkpath(copy.path() + "/Tabulon Software Inc."));
    ASSERT_TRUE(QFile::copy(user_.path() + "/" + kProgramFile, copy.path() + "/" + kProgramFile));

    for (const QString& folder : {user_.path(), copy.path()}) {
        PointUserScopeAt(folder);
        CRegAPI fresh;
        for (const Case& c : cases)
            EXPECT_EQ(fresh.GetSetting(kApp, "Startup", c.name, "default"), c.read)
                << c.name << " in " << folder.toStdString();
    }
}

// Each of these lies outside the 32-bit range, including 2147483647.5, which rounds to 2147483648.
// None of them replaces the stored 3000. Text given as a Number through SetKeyValue is not written
// either.
TEST_F(SettingsStoreTest, NumbersOutside32BitsAreNotWritten) {
    reg_.SaveSetting(kApp, "Startup", "Split", "3000");
    for (const char* text : {"2147483648", "-2147483649", "1e10", "2147483647.5"})
        reg_.SaveSetting(kApp, "Startup", "Split", text);
    EXPECT_EQ(reg_.GetSetting(kApp, "Startup", "Split"), SettingValue(3000));
    // The full key path form, "Software\" plus the program key plus the section, addresses the
    // same Split value that SaveSetting wrote.
    reg_.SetKeyValue("Software\\" + kApp + "\\Startup", "Split", "abc", CRegAPI::ValueType::Number);
    EXPECT_EQ(reg_.GetSetting(kApp, "Startup", "Split"), SettingValue(3000));
}

// Empty text is kept: it is listed and appears as "LastPath=" in the file. GetSetting still treats
// it as missing and returns the default.
TEST_F(SettingsStoreTest, EmptyTextIsStoredButReadsAsTheDefault) {
    reg_.SaveSetting(kApp, "Startup", "LastPath", "/home/u/catalogs");
    reg_.SaveSetting(kApp, "Startup", "LastPath", "");
    EXPECT_EQ(reg_.GetSetting(kApp, "Startup", "LastPath", "none"), SettingValue("none"));
    EXPECT_EQ(reg_.GetAllSettings(kApp, "Startup"), (Pairs{{"LastPath", ""}}));
    EXPECT_TRUE(FileText(user_.path() + "/" + kProgramFile).contains("LastPath=\n"));
}

// Each section becomes a [group]. Names inside a group come out sorted, so LastPath precedes Split
// even though it was saved second. Nothing is written to the system scope.
TEST_F(SettingsStoreTest, TheProgramsValuesLandInItsFileOnDisk) {
    reg_.SaveSetting(kApp, "Startup", "Split", "3000");
    reg_.SaveSetting(kApp, "Startup", "LastPath", "/home/u/a.tbe");
    reg_.SaveSetting(kApp, "Version", "Version", "3.6.0");
    QString text = FileText(user_.path() + "/" + kProgramFile);
    EXPECT_TRUE(text.contains("[Startup]\nLastPath=/home/u/a.tbe\nSplit=3000\n"))
        << text.toStdString();
    EXPECT_TRUE(text.contains("[Version]\nVersion=3.6.0\n")) << text.toStdString();
    EXPECT_FALSE(QFileInfo::exists(machine_.path() + "/" + kProgramFile));
}

// Values in a hand-written file are read by their form. In-range integers become numbers, while
// "1.5" and "99999999999" stay text, unlike the rounding SaveSetting applies. The listing is
// ordered by name.
TEST_F(SettingsStoreTest, HandWrittenFileReadsByTheForm) {
    WriteFile(user_.path() + "/" + kProgramFile, "[Startup]\n"
                                                 "Split=3000\n"
                                                 "Negative=-12\n"
                                                 "Fraction=1.5\n"
                                                 "Huge=99999999999\n"
                                                 "Path=/home/a, b\n");
    EXPECT_EQ(reg_.GetAllSettings(kApp, "Startup"), (Pairs{{"Fraction", "1.5"},
                                                           {"Huge", "99999999999"},
                                                           {"Negative", -12},
                                                           {"Path", "/home/a, b"},
                                                           {"Split", 3000}}));
}

// Each scope keeps its own Split: user 5000, system 4000. Deleting the value in the system scope
// leaves the user's value untouched.
TEST_F(SettingsStoreTest, LocalMachineAddressesTheSystemScope) {
    reg_.LocalMachine(true);
    reg_.SaveSetting(kApp, "Startup", "Split", "4000");
    EXPECT_EQ(reg_.GetSetting(kApp, "Startup", "Split"), SettingValue(4000));
    EXPECT_TRUE(FileText(machine_.path() + "/" + kProgramFile).contains("Split=4000"));

    reg_.LocalMachine(false);
    EXPECT_EQ(reg_.GetSetting(kApp, "Startup", "Split", "3000"), SettingValue("3000"));
    reg_.SaveSetting(kApp, "Startup", "Split", "5000");
    reg_.LocalMachine(true);
    EXPECT_EQ(reg_.GetSetting(kApp, "Startup", "Split"), SettingValue(4000));
    reg_.DeleteSetting(kApp, "Startup", "Split");
    reg_.LocalMachine(false);
    EXPECT_EQ(reg_.GetSetting(kApp, "Startup", "Split"), SettingValue(5000));
}

// Deleting a missing name changes nothing. A sub-section named like a deleted value
// ("Startup\Split") survives.
TEST_F(SettingsStoreTest, DeleteSettingRemovesOneValueOrAWholeSection) {
    reg_.SaveSetting(kApp, "Startup", "Split", "3000");
    reg_.SaveSetting(kApp, "Startup", "MainTop", "10");
    reg_.SaveSetting(kApp, "Startup\\Split", "Inner", "1");
    reg_.SaveSetting(kApp, "Startup\\Deeper\\Down", "Inner", "2");
    reg_.SaveSetting(kApp, "Version", "Version", "3.6.0");

    reg_.DeleteSetting(kApp, "Startup", "Split");
    reg_.DeleteSetting(kApp, "Startup", "Missing");
    EXPECT_EQ(reg_.GetAllSettings(kApp, "Startup"), (Pairs{{"MainTop", 10}}));
    // A sub-section of the same name as the value stays.
    EXPECT_EQ(reg_.GetSetting(kApp, "Startup\\Split", "Inner"), SettingValue(1));

    // With an empty section and an empty name, nothing is removed: both sections are still listed.
    reg_.DeleteSetting(kApp, "", "");
    EXPECT_EQ(reg_.GetAllKeys(kApp, ""), (Names{"Startup", "Version"}));

    // An empty name removes the whole section, including nested sub-sections such as Deeper\Down,
    // and the other sections are left in place.
    reg_.DeleteSetting(kApp, "Startup", "");
    EXPECT_TRUE(reg_.GetAllSettings(kApp, "Startup").empty());
    EXPECT_TRUE(reg_.GetAllKeys(kApp, "Startup").empty());
    EXPECT_EQ(reg_.GetSetting(kApp, "Startup\\Deeper\\Down", "Inner"), SettingValue());
    EXPECT_EQ(reg_.GetAllKeys(kApp, ""), (Names{"Version"}));
    EXPECT_EQ(reg_.GetSetting(kApp, "Version", "Version"), SettingValue("3.6.0"));

    // Gone from the file too, not only from the cache.
    QString text = FileText(user_.path() + "/" + kProgramFile);
    EXPECT_FALSE(text.contains("Startup")) << text.toStdString();
}

// GetAllSettings lists only a section's direct values, never those of its sub-sections. GetAllKeys
// lists sub-section names, and an empty section name lists the top-level sections, which hold no
// values of their own.
TEST_F(SettingsStoreTest, ListingsShowValuesAndSubSections) {
    EXPECT_TRUE(reg_.GetAllSettings(kApp, "Startup").empty());
    EXPECT_TRUE(reg_.GetAllKeys(kApp, "").empty());

    reg_.SaveSetting(kApp, "Startup", "StatusVis", 1);
    reg_.SaveSetting(kApp, "Startup", "LastPath", "/data/x.tbe");
    reg_.SaveSetting(kApp, "Startup\\Recent", "1", "/data/y.tbe");
    reg_.SaveSetting(kApp, "Version", "Version", "3.6.0");
    EXPECT_EQ(reg_.GetAllSettings(kApp, "Startup"),
              (Pairs{{"LastPath", "/data/x.tbe"}, {"StatusVis", 1}}));
    EXPECT_EQ(reg_.GetAllKeys(kApp, ""), (Names{"Startup", "Version"}));
    EXPECT_EQ(reg_.GetAllKeys(kApp, "Startup"), (Names{"Recent"}));
    EXPECT_TRUE(reg_.GetAllSettings(kApp, "").empty());
    EXPECT_TRUE(reg_.GetAllKeys(kApp, "Version").empty());
}

// The last part of the key path becomes a group, the part before it the file name and the rest
// folders: "Acme\Tool\Deep" lands in Acme/Tool.conf under [Deep], with the section joined to the
// name.
TEST_F(SettingsStoreTest, KeyPathsMapToFilesAndGroups) {
    reg_.SaveSetting("Acme\\Tool\\Deep", "Section", "Name", "value");
    QString text = FileText(user_.path() + "/Acme/Tool.conf");
    EXPECT_TRUE(text.contains("[Deep]\nSection\\Name=value\n")) << text.toStdString();
    EXPECT_EQ(reg_.GetAllKeys("Acme\\Tool", ""), (Names{"Deep"}));

    // The full key path forms address the same value, with or without the base part.
    for (const char* path :
         {"Software\\Acme\\Tool\\Deep\\Section", "SOFTWARE\\Acme\\Tool\\Deep\\Section",
          "Acme\\\\Tool\\Deep\\Section\\"})
        EXPECT_EQ(reg_.QueryValue(path, "Name"), SettingValue("value")) << path;

    // A key path with no section part writes straight into the program's top level, where
    // GetSetting finds it with an empty section.
    reg_.SetKeyValue("Software\\Acme\\Tool", "Count", "12", CRegAPI::ValueType::Number);
    EXPECT_EQ(reg_.GetSetting("Acme\\Tool", "", "Count"), SettingValue(12));

    // Nothing to name a file with: nothing is written anywhere.
    reg_.SaveSetting("", "", "Lost", "1");
    // Neither call can name a file, so the temporary folder still holds only "Acme".
    reg_.SetKeyValue("Software\\", "Lost", "1", CRegAPI::ValueType::Text);
    EXPECT_EQ(QDir(user_.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              (QStringList{"Acme"}));
}

// SettingNumber rounds text half to even (" 0.5 " gives 0, "-1.5" gives -2). It yields nullopt for
// empty, non-numeric or beyond-32-bit text such as "3000000000".
TEST(SettingValueTest, TextAndNumberOfAValue) {
    EXPECT_EQ(SettingText(SettingValue()), "");
    EXPECT_EQ(SettingText(-17), "-17");
    EXPECT_EQ(SettingText("abc"), "abc");
    EXPECT_EQ(SettingNumber(SettingValue()), std::nullopt);
    EXPECT_EQ(SettingNumber(9630), 9630);
    EXPECT_EQ(SettingNumber(" 0.5 "), 0);
    EXPECT_EQ(SettingNumber("-1.5"), -2);
    EXPECT_EQ(SettingNumber(""), std::nullopt);
    EXPECT_EQ(SettingNumber("abc"), std::nullopt);
    EXPECT_EQ(SettingNumber("3000000000"), std::nullopt);
}

} // namespace
} // namespace zv::test
