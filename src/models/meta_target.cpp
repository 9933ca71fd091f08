#include "models/meta_target.h"

#include "utils/json_members.h"

MetaTarget MetaTarget::fromJson(const nlohmann::ordered_json& value)
{
    MetaTarget target;
    if (!value.is_object())
        return target;
    const QString state = jsonTextMember(value, "state").value_or(QString());
    if (!state.isEmpty())
        target.state = state;
    target.error = jsonTextMember(value, "error").value_or(QString());
    target.detail = jsonTextMember(value, "detail").value_or(QString());
    target.url = jsonTextMember(value, "url").value_or(QString());
    return target;
}
