#include "models/canva_design.h"

#include "utils/json_members.h"

using Json = nlohmann::ordered_json;

std::optional<CanvaDesign> CanvaDesign::fromJson(const Json& value)
{
    const std::optional<QString> id = jsonTextMember(value, "id");
    if (!id)
        return std::nullopt;
    CanvaDesign design;
    design.id = *id;
    const QString title = jsonTextMember(value, "title").value_or(QString()).trimmed();
    design.title = title.isEmpty() ? QStringLiteral("Sans titre") : title;
    design.thumbnail = jsonTextMember(value, "thumbnail").value_or(QString());
    design.width = jsonNumberMember(value, "width").value_or(0);
    design.height = jsonNumberMember(value, "height").value_or(0);
    design.pages = jsonNumberMember(value, "pages").value_or(0);
    design.updatedAt = jsonNumberMember(value, "updatedAt").value_or(0);
    return design;
}

QList<CanvaDesign> CanvaDesign::listFromJson(const Json& items)
{
    QList<CanvaDesign> designs;
    if (!items.is_array())
        return designs;
    for (const Json& element : items) {
        if (std::optional<CanvaDesign> design = fromJson(element))
            designs.append(std::move(*design));
    }
    return designs;
}
