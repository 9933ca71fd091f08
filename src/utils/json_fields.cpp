#include "utils/json_fields.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

using Json = nlohmann::ordered_json;

namespace {
const Json& nullJson()
{
    static const Json null;
    return null;
}
}  // namespace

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

qint64 jsonToWholeNumber(const Json& value, std::string_view key, qint64 min, qint64 max)
{
    if (value.is_number_unsigned()) {
        const auto v = value.get<std::uint64_t>();
        if (max < 0 || v > static_cast<std::uint64_t>(max))
            return max;
        return std::max(min, static_cast<qint64>(v));
    }
    if (value.is_number_integer())
        return std::clamp(static_cast<qint64>(value.get<std::int64_t>()), min, max);
    if (value.is_number_float()) {
        // Held within range before converting: a double beyond the integer
        // range would otherwise be undefined behaviour.
        const double v = std::trunc(value.get<double>());
        if (std::isnan(v))
            return std::clamp<qint64>(0, min, max);
        if (v <= static_cast<double>(min))
            return min;
        if (v >= static_cast<double>(max))
            return max;
        return static_cast<qint64>(v);
    }
    throwJsonTypeError(value, key, "number");
}

int jsonToInt(const Json& value, std::string_view key)
{
    return static_cast<int>(
        jsonToWholeNumber(value, key, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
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
    if (!v)
        throwJsonTypeError(nullJson(), key, "string");
    return jsonToString(*v, key);
}

// ---- JsonFields -------------------------------------------------------------

const Json* JsonFields::find(const Json& object, const char* key)
{
    if (!object.is_object())
        return nullptr;
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

const Json& JsonFields::valueOrNull(const Json& object, const char* key)
{
    const Json* v = find(object, key);
    return v ? *v : nullJson();
}

void JsonFields::wrongKind(const Json& value, const char* key, const char* expected)
{
    throwJsonTypeError(value, key, expected);
}

std::optional<QString> JsonFields::text(const Json& value, const char* key)
{
    if (value.is_null())
        return std::nullopt;
    return jsonToString(value, key);
}

std::optional<bool> JsonFields::boolean(const Json& value, const char* key)
{
    if (value.is_null())
        return std::nullopt;
    return jsonToBool(value, key);
}

std::optional<qint64> JsonFields::integer(const Json& value, const char* key)
{
    if (value.is_null())
        return std::nullopt;
    return jsonToWholeNumber(value, key, std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max());
}

std::optional<double> JsonFields::real(const Json& value, const char* key)
{
    if (value.is_null())
        return std::nullopt;
    if (!value.is_number())
        wrongKind(value, key, "number");
    return value.get<double>();
}

std::optional<QString> JsonFields::textAt(const Json& object, const char* key)
{
    return text(valueOrNull(object, key), key);
}

std::optional<bool> JsonFields::booleanAt(const Json& object, const char* key)
{
    return boolean(valueOrNull(object, key), key);
}

std::optional<qint64> JsonFields::wholeNumberAt(const Json& object, const char* key, qint64 min, qint64 max)
{
    const Json& v = valueOrNull(object, key);
    if (v.is_null())
        return std::nullopt;
    return jsonToWholeNumber(v, key, min, max);
}
