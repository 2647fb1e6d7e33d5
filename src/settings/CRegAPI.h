#pragma once

#include <QSettings>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace zv {

// A stored value: nothing, a 32-bit number or a text (UTF-8).
using SettingValue = std::variant<std::monostate, int32_t, std::string>;

// The text of a value: a number in decimal, nothing as "".
std::string SettingText(const SettingValue& value);
// The number of a value: a number as it is, a numeric text rounded to the nearest integer
// (halves to even) when that fits 32 bits; nothing otherwise.
std::optional<int32_t> SettingNumber(const SettingValue& value);

// The program's settings store, in the shape of a registry key tree, over QSettings.
//
// Key paths are built as "Software\<app>\<section>" (an empty section adds nothing) and name
// QSettings locations like this: a leading "Software" part is dropped, empty parts are
// skipped, the first remaining part is the organisation, the second the application, and any
// further parts are nested groups inside that application's file. So the program's own
// application path "Tabulon Software Inc.\ORX Zavizedu" with the section "Startup" is the
// group "Startup" of ~/.config/Tabulon Software Inc./ORX Zavizedu.conf. An application path of
// one part names the organisation only, so its sections become application files of their
// own. A path with no parts addresses nothing: reads are empty and writes are dropped.
//
// Names are case-sensitive, and a value name holding '/' addresses a nested group, as
// QSettings has it. Value names must not be empty.
//
// User scope stands for the current user's hive, system scope (LocalMachine) for the
// machine's; neither falls back to the other. No operation reports a failure: a missing value
// reads as nothing, and failed writes and deletes are ignored. There is no platform-family
// query here, as the store does not depend on the platform's version.
class CRegAPI {
  public:
    // How SetKeyValue stores a value; the numbers are the registry's type codes.
    enum class ValueType : int32_t { Text = 1, Number = 4 };

    // true: the machine-wide settings (QSettings system scope); false: the current user's.
    void LocalMachine(bool machine);

    // The stored value, or `defaultValue` when it is missing or an empty text.
    SettingValue GetSetting(const std::string& app, const std::string& section,
                            const std::string& key, const SettingValue& defaultValue = {}) const;
    // Stores a number when `value` is a number or a numeric text (rounded to the nearest
    // integer, halves to even; nothing is written when that does not fit 32 bits), else a text.
    void SaveSetting(const std::string& app, const std::string& section, const std::string& key,
                     const SettingValue& value);
    // A non-empty `key` removes that value and leaves a group of the same name alone; an empty
    // `key` removes the whole section with everything below it. Both empty removes nothing.
    void DeleteSetting(const std::string& app, const std::string& section,
                       const std::string& key = {});

    // The value as stored under a full key path, or nothing. The INI files keep no types, so
    // a text in plain integer form that fits 32 bits reads as a number; SaveSetting never
    // stores such a text.
    SettingValue QueryValue(const std::string& keyPath, const std::string& valueName) const;
    // The (name, value) pairs of the section, sorted by name; empty when there are none.
    std::vector<std::pair<std::string, SettingValue>>
    GetAllSettings(const std::string& app, const std::string& section) const;
    // The names of the section's sub-sections, sorted; empty when there are none.
    std::vector<std::string> GetAllKeys(const std::string& app, const std::string& section) const;

    // Text stores the value's text; Number stores a number, or a numeric text rounded as in
    // SaveSetting, and writes nothing for anything else.
    void SetKeyValue(const std::string& keyPath, const std::string& valueName,
                     const SettingValue& value, ValueType type);
    // QSettings holds no group without a value: a key comes into being with its first value
    // and this has nothing to store. Kept so that callers written against the key tree build.
    void CreateKey(const std::string& keyPath);

  private:
    std::string KeyPath(const std::string& app, const std::string& section) const;

    std::string basePath_ = "Software\\";
    QSettings::Scope scope_ = QSettings::UserScope;
};

} // namespace zv
