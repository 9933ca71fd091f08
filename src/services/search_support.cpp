#include "services/search_support.h"

#include <nlohmann/json.hpp>

using nlohmann::ordered_json;

QString SearchSupport::text(const ordered_json& object, const char* key)
{
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return {};
    return QString::fromStdString(it->get_ref<const std::string&>());
}

const ordered_json& SearchSupport::object(const ordered_json& object, const char* key)
{
    static const ordered_json empty = ordered_json::object();
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return empty;
    it->get_ref<const ordered_json::object_t&>();  // throws unless an object
    return *it;
}

const ordered_json* SearchSupport::list(const ordered_json& reply, const char* key)
{
    if (!reply.is_object())
        return nullptr;
    const auto it = reply.find(key);
    if (it == reply.end() || it->is_null())
        return nullptr;
    it->get_ref<const ordered_json::array_t&>();  // throws unless a list
    return &*it;
}

QString SearchSupport::statusPart(std::optional<int> status)
{
    if (!status)
        return {};
    return QStringLiteral(" (code %1)").arg(*status);
}

QString SearchSupport::keysLocation() { return QStringLiteral("les réglages de l'application (VT_SETTINGS_FILE)"); }
