#include "models/legal_json.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

namespace {

const nlohmann::ordered_json& nullJson()
{
    static const nlohmann::ordered_json null;
    return null;
}

[[noreturn]] void wrongKind(const char* key, const char* wanted, const nlohmann::ordered_json& v)
{
    throw nlohmann::ordered_json::type_error::create(
        302, std::string("type must be ") + wanted + ", but is " + v.type_name() + " (key \"" + key + "\")",
        nullptr);
}

}  // namespace

const nlohmann::ordered_json& LegalJson::value(const nlohmann::ordered_json& j, const char* key)
{
    if (!j.is_object())
        return nullJson();
    const auto it = j.find(key);
    return it == j.end() ? nullJson() : *it;
}

std::optional<QString> LegalJson::text(const nlohmann::ordered_json& j, const char* key)
{
    const nlohmann::ordered_json& v = value(j, key);
    if (v.is_null())
        return std::nullopt;
    if (!v.is_string())
        wrongKind(key, "string", v);
    return QString::fromStdString(v.get_ref<const std::string&>());
}

std::optional<qint64> LegalJson::wholeNumber(const nlohmann::ordered_json& j, const char* key,
                                             qint64 min, qint64 max)
{
    const nlohmann::ordered_json& v = value(j, key);
    if (v.is_null())
        return std::nullopt;
    if (v.is_number_unsigned()) {
        const auto u = v.get<std::uint64_t>();
        return u > static_cast<std::uint64_t>(max) ? max : std::max(min, static_cast<qint64>(u));
    }
    if (v.is_number_integer())
        return std::clamp(static_cast<qint64>(v.get<std::int64_t>()), min, max);
    if (v.is_number_float()) {
        // Clamp before converting: a double beyond the integer range would
        // otherwise be undefined behaviour.
        const double d = std::trunc(v.get<double>());
        if (std::isnan(d))
            return 0;
        if (d <= static_cast<double>(min))
            return min;
        if (d >= static_cast<double>(max))
            return max;
        return static_cast<qint64>(d);
    }
    wrongKind(key, "number", v);
}
