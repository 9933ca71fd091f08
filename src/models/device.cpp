#include "models/device.h"

#include "utils/iso_date_time.h"
#include "utils/json_fields.h"

using Json = nlohmann::ordered_json;

Device Device::fromJson(const Json& json)
{
    jsonRequireObject(json, "Device");
    Device d;
    d.id = jsonRequiredString(json, "id");
    d.name = jsonOptionalString(json, "name").value_or(QString());
    d.ip = jsonOptionalString(json, "ip").value_or(QString());
    d.port = jsonOptionalInt(json, "port").value_or(defaultPort);
    if (const auto lastSeen = jsonOptionalString(json, "lastSeenAt"))
        d.lastSeenAt = parseIsoDateTime(*lastSeen);
    d.screenType = jsonOptionalString(json, "screenType");
    const auto pending = json.find("screenTypePending");
    d.screenTypePending = pending != json.end() && pending->is_boolean() && pending->get<bool>();
    return d;
}

Json Device::toJson() const
{
    Json json = Json::object();
    json["id"] = id.toStdString();
    json["name"] = name.toStdString();
    json["ip"] = ip.toStdString();
    json["port"] = port;
    if (lastSeenAt)
        json["lastSeenAt"] = formatLocalIsoDateTime(*lastSeenAt).toStdString();
    if (screenType)
        json["screenType"] = screenType->toStdString();
    if (screenTypePending)
        json["screenTypePending"] = true;
    return json;
}
