/*
 * Stores settings addressed like registry keys in QSettings: a backslash key path names an
 * organisation, an application and a group, and each call opens a new QSettings object for that
 * location in the scope LocalMachine chose. Values travel as SettingValue, which is empty, a
 * 32-bit integer or a text. SaveSetting picks the number form for anything that reads as a number,
 * and reading turns stored integers and all-digit texts back into integers. Writes and deletes
 * sync before the object goes.
 */
#include "settings/CRegAPI.h"

#include "catalog/IsTrue.h"

#include <QByteArray>
#include <QStringList>
#include <QVariant>

#include <cmath>

namespace zv {

namespace {

// Where a key path lives: one QSettings file and a group inside it.
struct Location {
    QString organisation;
    QString application;
    QString group;
};

// Splits on backslashes, skipping empty parts, and drops a leading Software in any case:
// Software\Org\App\Sec\Sub gives organisation Org, application App and group Sec/Sub. A path with
// nothing after Software has no location.
std::optional<Location> LocationOf(const std::string& keyPath) {
    QStringList parts =
        QString::fromStdString(keyPath).split(QLatin1Char('\\'), Qt::SkipEmptyParts);
    if (!parts.isEmpty() &&
        parts.front().compare(QLatin1String("Software"), Qt::CaseInsensitive) == 0)
        parts.removeFirst();
    if (parts.isEmpty())
        return std::nullopt;
    Location location;
    location.organisation = parts.takeFirst();
    if (!parts.isEmpty())
        location.application = parts.takeFirst();
    location.group = parts.join(QLatin1Char('/'));
    return location;
}

// The settings file of a location, not yet inside its group.
class SettingsFile {
  public:
    SettingsFile(const Location& location, QSettings::Scope scope)
        : settings_(QSettings::NativeFormat, scope, location.organisation, location.application) {
        // The user's hive does not show the machine's values, nor one application another's.
        settings_.setFallbacksEnabled(false);
    }
    QSettings& operator*() { return settings_; }
    QSettings* operator->() { return &settings_; }

  private:
    QSettings settings_;
};

// Runs `use` on the settings opened at the key path's group; nothing for an empty path.
template <typename Use> void AtKey(const std::string& keyPath, QSettings::Scope scope, Use use) {
    std::optional<Location> location = LocationOf(keyPath);
    if (!location)
        return;
    SettingsFile file(*location, scope);
    // An empty group means the application's top level, so no group is opened.
    if (!location->group.isEmpty())
        file->beginGroup(location->group);
    use(*file);
}

std::optional<int32_t> RoundedInt32(double number) {
    double rounded = std::nearbyint(number); // the default rounding mode sends halves to even
    // Converting a double outside the int32 range would be undefined, so such values give no
    // number; 2.5 has already become 2 and 3.5 become 4 here.
    if (rounded < -2147483648.0 || rounded > 2147483647.0)
        return std::nullopt;
    return static_cast<int32_t>(rounded);
}

// A text counts when NumericValue accepts it, so SaveSetting stores such a text in number form.
bool IsNumeric(const SettingValue& value) {
    if (std::holds_alternative<int32_t>(value))
        return true;
    const std::string* text = std::get_if<std::string>(&value);
    return text && NumericValue(*text).has_value();
}

// Only numbers are ever written in this form, so a text in it was a number.
std::optional<int32_t> PlainInteger(const QString& text) {
    // An optional minus, then only ASCII digits: -12 and 007 give -12 and 7, while an empty text,
    // a lone minus, +5 or 1.5 stay texts.
    qsizetype digits = text.startsWith(QLatin1Char('-')) ? 1 : 0;
    if (digits == text.size())
        return std::nullopt;
    for (qsizetype i = digits; i < text.size(); ++i) {
        if (text[i] < QLatin1Char('0') || text[i] > QLatin1Char('9'))
            return std::nullopt;
    }
    bool ok = false;
    // toLongLong fails on digit runs too long for 64 bits; values outside int32 also stay texts.
    qlonglong number = text.toLongLong(&ok);
    if (!ok || number < INT32_MIN || number > INT32_MAX)
        return std::nullopt;
    return static_cast<int32_t>(number);
}

SettingValue FromStored(const QVariant& stored) {
    // A missing value reads as empty, which GetSetting turns into its default.
    if (!stored.isValid())
        return {};
    switch (stored.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong: {
        // Values written in this session come back from QSettings' cache with their type.
        bool ok = false;
        qlonglong number = stored.toLongLong(&ok);
        // Integers beyond the int32 range come back as their text.
        if (ok && number >= INT32_MIN && number <= INT32_MAX)
            return static_cast<int32_t>(number);
        return stored.toString().toStdString();
    }
    case QMetaType::QString: {
        QString text = stored.toString();
        if (std::optional<int32_t> number = PlainInteger(text))
            return *number;
        return text.toStdString();
    }
    case QMetaType::QStringList:
        // An unquoted text with commas, as typed into the file by hand.
        return stored.toStringList().join(QLatin1String(", ")).toStdString();
    case QMetaType::QByteArray:
        return stored.toByteArray().toStdString();
    default:
        return stored.toString().toStdString();
    }
}

std::optional<QVariant> ToStored(const SettingValue& value, CRegAPI::ValueType type) {
    // Text form stores an integer as its decimal digits. Number form rounds a numeric text to
    // int32, so a text reading as 3.7 is stored as 4; a non-numeric or out-of-range value gives
    // nothing, and SetKeyValue then writes nothing.
    if (type == CRegAPI::ValueType::Text)
        return QVariant(QString::fromStdString(SettingText(value)));
    std::optional<int32_t> number = SettingNumber(value);
    if (!number)
        return std::nullopt;
    return QVariant(static_cast<int>(*number));
}

} // namespace

std::string SettingText(const SettingValue& value) {
    if (const int32_t* number = std::get_if<int32_t>(&value))
        return std::to_string(*number);
    if (const std::string* text = std::get_if<std::string>(&value))
        return *text;
    return {};
}

std::optional<int32_t> SettingNumber(const SettingValue& value) {
    if (const int32_t* number = std::get_if<int32_t>(&value))
        return *number;
    if (const std::string* text = std::get_if<std::string>(&value)) {
        if (std::optional<double> number = NumericValue(*text))
            return RoundedInt32(*number);
    }
    return std::nullopt;
}

void CRegAPI::LocalMachine(bool machine) {
    // Chooses the scope that every later call opens its settings in.
    scope_ = machine ? QSettings::SystemScope : QSettings::UserScope;
}

SettingValue CRegAPI::GetSetting(const std::string& app, const std::string& section,
                                 const std::string& key, const SettingValue& defaultValue) const {
    SettingValue value = QueryValue(KeyPath(app, section), key);
    const std::string* text = std::get_if<std::string>(&value);
    // An integer 0 is a real value; only an absent value or an empty text falls back to the
    // default.
    if (std::holds_alternative<std::monostate>(value) || (text && text->empty()))
        return defaultValue;
    return value;
}

void CRegAPI::SaveSetting(const std::string& app, const std::string& section,
                          const std::string& key, const SettingValue& value) {
    ValueType type = IsNumeric(value) ? ValueType::Number : ValueType::Text;
    SetKeyValue(KeyPath(app, section), key, value, type);
}

void CRegAPI::DeleteSetting(const std::string& app, const std::string& section,
                            const std::string& key) {
    if (!key.empty()) {
        AtKey(KeyPath(app, section), scope_, [&](QSettings& settings) {
            QString name = QString::fromStdString(key);
            // Nothing happens when no value of that name exists.
            if (!settings.contains(name))
                return;
            // QSettings::remove also takes a group of that name; the key tree keeps it.
            settings.beginGroup(name);
            // Entries under the same-named group are copied before remove and written back after
            // it, so only the value itself disappears.
            QStringList below = settings.allKeys();
            std::vector<QVariant> values;
            for (const QString& each : below)
                values.push_back(settings.value(each));
            settings.endGroup();
            settings.remove(name);
            for (qsizetype i = 0; i < below.size(); ++i)
                settings.setValue(name + QLatin1Char('/') + below[i], values[size_t(i)]);
            settings.sync();
        });
        return;
    }
    if (section.empty())
        return;
    // A section without a key removes its whole group, from the parent level so that remove can
    // take it.
    std::optional<Location> location = LocationOf(KeyPath(app, section));
    if (!location)
        return;
    // An empty group is the whole file: the section named the application itself.
    SettingsFile file(*location, scope_);
    file->remove(location->group);
    file->sync();
}

SettingValue CRegAPI::QueryValue(const std::string& keyPath, const std::string& valueName) const {
    SettingValue value;
    // An empty value name reads as empty without opening the settings.
    if (valueName.empty())
        return value;
    AtKey(keyPath, scope_, [&](QSettings& settings) {
        value = FromStored(settings.value(QString::fromStdString(valueName)));
    });
    return value;
}

std::vector<std::pair<std::string, SettingValue>>
CRegAPI::GetAllSettings(const std::string& app, const std::string& section) const {
    std::vector<std::pair<std::string, SettingValue>> all;
    AtKey(KeyPath(app, section), scope_, [&](QSettings& settings) {
        // childKeys lists only the values directly in the group, not those of subgroups.
        for (const QString& name : settings.childKeys())
            all.emplace_back(name.toStdString(), FromStored(settings.value(name)));
    });
    return all;
}

std::vector<std::string> CRegAPI::GetAllKeys(const std::string& app,
                                             const std::string& section) const {
    std::vector<std::string> keys;
    AtKey(KeyPath(app, section), scope_, [&](QSettings& settings) {
        // Subkeys are the child groups; their values are not read.
        for (const QString& name : settings.childGroups())
            keys.push_back(name.toStdString());
    });
    return keys;
}

void CRegAPI::SetKeyValue(const std::string& keyPath, const std::string& valueName,
                          const SettingValue& value, ValueType type) {
    std::optional<QVariant> stored = ToStored(value, type);
    // Nothing is written when the value cannot take the requested form or the name is empty.
    if (!stored || valueName.empty())
        return;
    AtKey(keyPath, scope_, [&](QSettings& settings) {
        settings.setValue(QString::fromStdString(valueName), *stored);
        // sync writes the value out at once, since the QSettings object is dropped when the call
        // returns.
        settings.sync();
    });
}

void CRegAPI::CreateKey(const std::string& keyPath) {
    (void)keyPath;
}

std::string CRegAPI::KeyPath(const std::string& app, const std::string& section) const {
    // Appends app and, when given, a backslash and the section: app A with section S gives
    // basePath_ followed by A\S.
    std::string path = basePath_ + app;
    if (!section.empty())
        path += "\\" + section;
    return path;
}

} // namespace zv
