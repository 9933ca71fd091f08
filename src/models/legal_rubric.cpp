#include "models/legal_rubric.h"

#include "models/legal_json.h"

#include <QUuid>

LegalRubric LegalRubric::fromJson(const nlohmann::ordered_json& j)
{
    LegalRubric r;
    r.id = LegalJson::text(j, "id").value_or(QUuid::createUuid().toString(QUuid::WithoutBraces));
    r.name = LegalJson::text(j, "name").value_or(QStringLiteral("Rubrique"));
    r.subtitle = LegalJson::text(j, "subtitle");
    r.picto = LegalJson::text(j, "picto");
    r.iconFileName = LegalJson::text(j, "iconFileName");
    r.iconBg = LegalJson::text(j, "iconBg").value_or(QStringLiteral("color"));
    r.color = LegalJson::text(j, "color").value_or(QStringLiteral("#2C5D8A"));
    r.defaultDuration = LegalJson::text(j, "defaultDuration").value_or(QStringLiteral("2m"));
    r.parentId = LegalJson::text(j, "parentId");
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
