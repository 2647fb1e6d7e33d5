/*
 * Maps the program's settings onto a CRegAPI store kept in a heap-allocated Impl, always under the
 * kApplication path. Get converts the store's number or text into a QVariant, and Save passes the
 * value on as text.
 */
#include "app/AppSettings.h"

#include "settings/CRegAPI.h"

namespace zv {

struct AppSettings::Impl {
    CRegAPI store;
};

AppSettings::AppSettings() : impl_(new Impl) {}

AppSettings::~AppSettings() {
    delete impl_;
}

QVariant AppSettings::Get(const QString& section, const QString& name,
                          const QVariant& fallback) const {
    SettingValue value =
        impl_->store.GetSetting(kApplication, section.toStdString(), name.toStdString());
    if (const int32_t* number = std::get_if<int32_t>(&value))
        return *number;
    if (const std::string* text = std::get_if<std::string>(&value))
        return QString::fromStdString(*text);
    // Any other kind of stored value yields the fallback.
    return fallback;
}

void AppSettings::Save(const QString& section, const QString& name, const QString& value) {
    impl_->store.SaveSetting(kApplication, section.toStdString(), name.toStdString(),
                             value.toStdString());
}

} // namespace zv
