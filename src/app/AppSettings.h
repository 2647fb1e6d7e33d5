#pragma once

#include <QString>
#include <QVariant>

#include <string>

namespace zv {

// The program's own settings, sections "Startup" and "Version" under the program's settings
// path, over the settings store.
class AppSettings {
  public:
    static constexpr const char* kApplication = "Tabulon Software Inc.\\ORX Zavizedu";

    AppSettings();
    ~AppSettings();
    AppSettings(const AppSettings&) = delete;
    AppSettings& operator=(const AppSettings&) = delete;

    // A number reads back as a number (QVariant int), a text as a text; `fallback` when the
    // value is missing or empty.
    QVariant Get(const QString& section, const QString& name, const QVariant& fallback) const;
    // Numeric texts are stored as numbers, anything else as text.
    void Save(const QString& section, const QString& name, const QString& value);

  private:
    struct Impl;
    Impl* impl_; // owned
};

} // namespace zv
