#include "utils/json_members.h"

#include "utils/json_fields.h"

#include <limits>

using Json = nlohmann::ordered_json;

namespace {
const Json* member(const Json& object, const char* key)
{
    if (!object.is_object())
        return nullptr;
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}
}  // namespace

std::optional<QString> jsonTextMember(const Json& object, const char* key)
{
    const Json* value = member(object, key);
    if (!value || !value->is_string())
        return std::nullopt;
    return QString::fromStdString(value->get_ref<const std::string&>());
}

std::optional<bool> jsonBoolMember(const Json& object, const char* key)
{
    const Json* value = member(object, key);
    if (!value || !value->is_boolean())
        return std::nullopt;
    return value->get<bool>();
}

std::optional<qint64> jsonNumberMember(const Json& object, const char* key)
{
    const Json* value = member(object, key);
    if (!value || !value->is_number())
        return std::nullopt;
    return jsonToWholeNumber(*value, key, std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max());
}
