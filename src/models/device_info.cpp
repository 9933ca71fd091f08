#include "models/device_info.h"

#include "utils/json_fields.h"

using Json = nlohmann::ordered_json;

DeviceInfo DeviceInfo::fromJson(const Json& json)
{
    jsonRequireObject(json, "DeviceInfo");
    DeviceInfo info;
    info.id = jsonOptionalString(json, "id").value_or(QString());
    (void)jsonOptionalString(json, "name");
    info.width = jsonOptionalInt(json, "width").value_or(0);
    info.height = jsonOptionalInt(json, "height").value_or(0);
    info.currentPlaylistVersion = jsonOptionalString(json, "currentPlaylistVersion");
    info.currentPlaylistName = jsonOptionalString(json, "currentPlaylistName");
    (void)jsonOptionalString(json, "faceBPlaylistName");
    info.batteryPercent = jsonOptionalInt(json, "batteryPercent");
    info.appVersion = jsonOptionalString(json, "appVersion");
    info.orientationMode = jsonOptionalString(json, "orientationMode").value_or(QStringLiteral("auto"));
    info.faceCount = jsonOptionalInt(json, "faceCount").value_or(1);
    info.screenType = jsonOptionalString(json, "screenType");
    info.shortId = jsonOptionalString(json, "shortId");
    info.board = jsonOptionalString(json, "board");
    info.vorlaneBoard = jsonOptionalBool(json, "vorlaneBoard");
    return info;
}
