#include "models/tiktok_connection.h"

#include "utils/json_members.h"

using Json = nlohmann::ordered_json;

Json TikTokConnection::toJson() const
{
    return Json{{"id", id.toStdString()},
                {"secret", secret.toStdString()},
                {"name", name.toStdString()},
                {"canList", canList},
                {"canUpload", canUpload}};
}

std::optional<TikTokConnection> TikTokConnection::fromJson(const Json& value)
{
    const std::optional<QString> id = jsonTextMember(value, "id");
    const std::optional<QString> secret = jsonTextMember(value, "secret");
    if (!id || !secret)
        return std::nullopt;
    return TikTokConnection{*id, *secret, jsonTextMember(value, "name").value_or(QString()),
                            jsonBoolMember(value, "canList").value_or(true),
                            jsonBoolMember(value, "canUpload").value_or(true)};
}

TikTokConnection TikTokConnection::withStatus(const Json& reply) const
{
    TikTokConnection updated = *this;
    const QString newName = jsonTextMember(reply, "name").value_or(QString()).trimmed();
    if (!newName.isEmpty())
        updated.name = newName;
    updated.canList = jsonBoolMember(reply, "canList").value_or(canList);
    updated.canUpload = jsonBoolMember(reply, "canUpload").value_or(canUpload);
    return updated;
}
