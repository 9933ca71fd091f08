#include "models/meta_page.h"

#include "utils/json_members.h"

using Json = nlohmann::ordered_json;

Json MetaPage::toJson() const
{
    return Json{{"id", id.toStdString()},
                {"name", name.toStdString()},
                {"instagram", instagram.toStdString()},
                {"hasInstagram", hasInstagram}};
}

std::optional<MetaPage> MetaPage::fromJson(const Json& value)
{
    const std::optional<QString> id = jsonTextMember(value, "id");
    if (!id)
        return std::nullopt;
    MetaPage page;
    page.id = *id;
    const QString name = jsonTextMember(value, "name").value_or(QString()).trimmed();
    page.name = name.isEmpty() ? QStringLiteral("Page Facebook") : name;
    page.instagram = jsonTextMember(value, "instagram").value_or(QString());
    page.hasInstagram = jsonBoolMember(value, "hasInstagram").value_or(false) || !page.instagram.isEmpty();
    return page;
}
