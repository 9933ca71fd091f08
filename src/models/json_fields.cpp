#include "models/json_fields.h"

#include <cmath>
#include <limits>

const JsonFields::Json* JsonFields::find(const Json& object, const char* key)
{
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

void JsonFields::wrongKind(const Json& value, const char* key, const char* expected)
{
    throw Json::type_error::create(
        302,
        std::string("type must be ") + expected + ", but is " + value.type_name() + " (key \"" + key + "\")",
        &value);
}

std::optional<QString> JsonFields::text(const Json& value, const char* key)
{
    if (value.is_null())
        return std::nullopt;
    if (!value.is_string())
        wrongKind(value, key, "string");
    return QString::fromStdString(value.get_ref<const std::string&>());
}

std::optional<bool> JsonFields::boolean(const Json& value, const char* key)
{
    if (value.is_null())
        return std::nullopt;
    if (!value.is_boolean())
        wrongKind(value, key, "boolean");
    return value.get<bool>();
}

std::optional<qint64> JsonFields::integer(const Json& value, const char* key)
{
    if (value.is_null())
        return std::nullopt;
    if (value.is_number_integer() && !value.is_number_unsigned())
        return value.get<std::int64_t>();
    if (value.is_number_unsigned()) {
        const auto v = value.get<std::uint64_t>();
        constexpr auto top = static_cast<std::uint64_t>(std::numeric_limits<qint64>::max());
        return v > top ? std::numeric_limits<qint64>::max() : static_cast<qint64>(v);
    }
    if (value.is_number_float()) {
        const double v = std::trunc(value.get<double>());
        // 2^63 is exactly representable; anything at or beyond it does not fit.
        constexpr double limit = 9223372036854775808.0;
        if (!(v < limit))
            return std::numeric_limits<qint64>::max();
        if (v < -limit)
            return std::numeric_limits<qint64>::min();
        return static_cast<qint64>(v);
    }
    wrongKind(value, key, "number");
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
    const Json* value = find(object, key);
    return value ? text(*value, key) : std::nullopt;
}

std::optional<bool> JsonFields::booleanAt(const Json& object, const char* key)
{
    const Json* value = find(object, key);
    return value ? boolean(*value, key) : std::nullopt;
}
