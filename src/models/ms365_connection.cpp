#include "models/ms365_connection.h"

#include "utils/json_members.h"

using Json = nlohmann::ordered_json;

namespace {
// The text elements of `key` when it is a list, else none.
std::optional<QStringList> textElements(const Json& object, const char* key)
{
    if (!object.is_object())
        return std::nullopt;
    const auto it = object.find(key);
    if (it == object.end() || !it->is_array())
        return std::nullopt;
    QStringList texts;
    for (const Json& element : *it) {
        if (element.is_string())
            texts.append(QString::fromStdString(element.get_ref<const std::string&>()));
    }
    return texts;
}
}  // namespace

Json Ms365Connection::toJson() const
{
    Json domainList = Json::array();
    for (const QString& domain : domains)
        domainList.push_back(domain.toStdString());
    return Json{{"id", id.toStdString()},
                {"secret", secret.toStdString()},
                {"screenKey", screenKey.toStdString()},
                {"name", name.toStdString()},
                {"domains", std::move(domainList)}};
}

std::optional<Ms365Connection> Ms365Connection::fromJson(const Json& value)
{
    const std::optional<QString> id = jsonTextMember(value, "id");
    const std::optional<QString> secret = jsonTextMember(value, "secret");
    if (!id || !secret)
        return std::nullopt;
    return Ms365Connection{*id, *secret, jsonTextMember(value, "screenKey").value_or(QString()),
                           jsonTextMember(value, "name").value_or(QString()),
                           textElements(value, "domains").value_or(QStringList())};
}

Ms365Connection Ms365Connection::withStatus(const Json& reply) const
{
    Ms365Connection updated = *this;
    const QString newKey = jsonTextMember(reply, "screenKey").value_or(QString());
    if (!newKey.isEmpty())
        updated.screenKey = newKey;
    const QString newName = jsonTextMember(reply, "name").value_or(QString()).trimmed();
    if (!newName.isEmpty())
        updated.name = newName;
    const auto it = reply.is_object() ? reply.find("domains") : reply.end();
    if (it != reply.end() && it->is_array() && !it->empty()) {
        updated.domains.clear();
        for (const QString& domain : textElements(reply, "domains").value_or(QStringList()))
            updated.domains.append(domain.toLower());
    }
    return updated;
}

bool Ms365Connection::owns(const QString& mail) const
{
    const qsizetype at = mail.lastIndexOf(QLatin1Char('@'));
    if (at < 0)
        return false;
    const QString domain = mail.mid(at + 1).trimmed().toLower();
    return !domain.isEmpty() && domains.contains(domain);
}

QString Ms365Connection::label() const
{
    if (!name.isEmpty() && !domains.isEmpty())
        return name + QStringLiteral(" (") + domains.first() + QLatin1Char(')');
    if (!name.isEmpty())
        return name;
    if (!domains.isEmpty())
        return domains.first();
    return QStringLiteral("Organisation Microsoft 365");
}

QString Ms365Connection::credentials() const
{
    return QStringLiteral("ms365site:") + id;
}
