#include "models/canva_connection.h"

#include "utils/json_members.h"

using Json = nlohmann::ordered_json;

Json CanvaConnection::toJson() const
{
    return Json{{"id", id.toStdString()}, {"secret", secret.toStdString()}, {"name", name.toStdString()}};
}

std::optional<CanvaConnection> CanvaConnection::fromJson(const Json& value)
{
    const std::optional<QString> id = jsonTextMember(value, "id");
    const std::optional<QString> secret = jsonTextMember(value, "secret");
    if (!id || !secret)
        return std::nullopt;
    return CanvaConnection{*id, *secret, jsonTextMember(value, "name").value_or(QString())};
}

CanvaConnection CanvaConnection::withName(const QString& newName) const
{
    return CanvaConnection{id, secret, newName};
}
