#include "models/legal_rubric.h"

#include "utils/json_fields.h"

#include <QUuid>

LegalRubric LegalRubric::fromJson(const nlohmann::ordered_json& j)
{
    LegalRubric r;
    r.id = JsonFields::textAt(j, "id").value_or(QUuid::createUuid().toString(QUuid::WithoutBraces));
    r.name = JsonFields::textAt(j, "name").value_or(QStringLiteral("Rubrique"));
    r.subtitle = JsonFields::textAt(j, "subtitle");
    r.picto = JsonFields::textAt(j, "picto");
    r.iconFileName = JsonFields::textAt(j, "iconFileName");
    r.iconBg = JsonFields::textAt(j, "iconBg").value_or(QStringLiteral("color"));
    r.color = JsonFields::textAt(j, "color").value_or(QStringLiteral("#2C5D8A"));
    r.defaultDuration = JsonFields::textAt(j, "defaultDuration").value_or(QStringLiteral("2m"));
    r.parentId = JsonFields::textAt(j, "parentId");
    return r;
}

nlohmann::ordered_json LegalRubric::toJson() const
{
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    j["id"] = id.toStdString();
    j["name"] = name.toStdString();
    if (subtitle && !subtitle->trimmed().isEmpty())
        j["subtitle"] = subtitle->trimmed().toStdString();
    // The rubric's own picture replaces its pictogram: never both.
    if (iconFileName)
        j["iconFileName"] = iconFileName->toStdString();
    else if (picto)
        j["picto"] = picto->toStdString();
    j["iconBg"] = iconBg.toStdString();
    j["color"] = color.toStdString();
    j["defaultDuration"] = defaultDuration.toStdString();
    if (parentId)
        j["parentId"] = parentId->toStdString();
    return j;
}
