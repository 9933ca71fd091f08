#include "models/meta_connection.h"

#include "utils/json_members.h"

using Json = nlohmann::ordered_json;

Json MetaConnection::toJson() const
{
    Json json{{"id", id.toStdString()}, {"secret", secret.toStdString()}};
    if (page)
        json["page"] = page->toJson();
    return json;
}

std::optional<MetaConnection> MetaConnection::fromJson(const Json& value)
{
    const std::optional<QString> id = jsonTextMember(value, "id");
    const std::optional<QString> secret = jsonTextMember(value, "secret");
    if (!id || !secret)
        return std::nullopt;
    const auto page = value.find("page");
    return MetaConnection{*id, *secret, page == value.end() ? std::nullopt : MetaPage::fromJson(*page)};
}

MetaConnection MetaConnection::withPage(std::optional<MetaPage> newPage) const
{
    return MetaConnection{id, secret, std::move(newPage)};
}
