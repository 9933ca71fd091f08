#include "utils/json_fields.h"

#include <cmath>
#include <limits>
#include <string>

using Json = nlohmann::ordered_json;

void jsonRequireObject(const Json& value, std::string_view what)
{
    if (!value.is_object())
        throw Json::type_error::create(
            302, std::string(what) + ": type must be object, but is " + value.type_name(), &value);
}

const Json* jsonField(const Json& object, const char* key)
{
    if (!object.is_object())
        return nullptr;
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return nullptr;
    return &*it;
}

void throwJsonTypeError(const Json& value, std::string_view key, std::string_view expected)
{
    throw Json::type_error::create(302,
                                   "\"" + std::string(key) + "\": type must be " + std::string(expected)
                                       + ", but is " + value.type_name(),
                                   &value);
}

QString jsonToString(const Json& value, std::string_view key)
{
    if (!value.is_string())
        throwJsonTypeError(value, key, "string");
    return QString::fromStdString(value.get_ref<const std::string&>());
}

int jsonToInt(const Json& value, std::string_view key)
{
    constexpr int lo = std::numeric_limits<int>::min();
    constexpr int hi = std::numeric_limits<int>::max();
    if (value.is_number_unsigned()) {
        const auto v = value.get<std::uint64_t>();
        return v > static_cast<std::uint64_t>(hi) ? hi : static_cast<int>(v);
    }
    if (value.is_number_integer()) {
        const auto v = value.get<std::int64_t>();
        return v < lo ? lo : v > hi ? hi : static_cast<int>(v);
    }
    if (value.is_number_float()) {
        const double v = std::trunc(value.get<double>());
        if (std::isnan(v))
            return 0;
        return v <= lo ? lo : v >= hi ? hi : static_cast<int>(v);
    }
    throwJsonTypeError(value, key, "number");
}

bool jsonToBool(const Json& value, std::string_view key)
{
    if (!value.is_boolean())
        throwJsonTypeError(value, key, "boolean");
    return value.get<bool>();
}

std::optional<QString> jsonOptionalString(const Json& object, const char* key)
{
    if (const Json* v = jsonField(object, key))
        return jsonToString(*v, key);
    return std::nullopt;
}

std::optional<int> jsonOptionalInt(const Json& object, const char* key)
{
    if (const Json* v = jsonField(object, key))
        return jsonToInt(*v, key);
    return std::nullopt;
}

std::optional<bool> jsonOptionalBool(const Json& object, const char* key)
{
    if (const Json* v = jsonField(object, key))
        return jsonToBool(*v, key);
    return std::nullopt;
}

QString jsonRequiredString(const Json& object, const char* key)
{
    const Json* v = jsonField(object, key);
    if (!v) {
        static const Json null;
        throwJsonTypeError(null, key, "string");
    }
    return jsonToString(*v, key);
}
