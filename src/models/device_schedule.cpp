#include "models/device_schedule.h"

#include "utils/iso_date_time.h"
#include "utils/json_fields.h"

using Json = nlohmann::ordered_json;

namespace {

const Json* arrayField(const Json& json, const char* key)
{
    const Json* list = jsonField(json, key);
    if (list && !list->is_array())
        throwJsonTypeError(*list, key, "array");
    return list;
}

}  // namespace

DeviceSchedule::DeviceSchedule(QString deviceId, QStringList programIds, QList<ScheduleSlot> slotList,
                               std::optional<QString> defaultProgramId, std::optional<QDateTime> updatedAt)
    : deviceId(std::move(deviceId)),
      programIds(std::move(programIds)),
      slotList(std::move(slotList)),
      defaultProgramId(std::move(defaultProgramId)),
      updatedAt(updatedAt ? *updatedAt : QDateTime::currentDateTime())
{
}

DeviceSchedule DeviceSchedule::fromJson(const Json& json)
{
    jsonRequireObject(json, "DeviceSchedule");
    QString deviceId = jsonRequiredString(json, "deviceId");

    QStringList programIds;
    if (const Json* list = arrayField(json, "programIds")) {
        for (const Json& id : *list)
            programIds << jsonToString(id, "programIds");
    }

    QList<ScheduleSlot> slotList;
    if (const Json* list = arrayField(json, "slots")) {
        for (const Json& slot : *list)
            slotList << ScheduleSlot::fromJson(slot);
    }

    std::optional<QString> defaultProgramId = jsonOptionalString(json, "defaultProgramId");

    std::optional<QDateTime> updatedAt;
    if (const auto text = jsonOptionalString(json, "updatedAt"))
        updatedAt = parseIsoDateTime(*text);

    return DeviceSchedule(std::move(deviceId), std::move(programIds), std::move(slotList),
                          std::move(defaultProgramId), updatedAt);
}

Json DeviceSchedule::toJson() const
{
    Json json = Json::object();
    json["deviceId"] = deviceId.toStdString();
    Json ids = Json::array();
    for (const QString& id : programIds)
        ids.push_back(id.toStdString());
    json["programIds"] = std::move(ids);
    Json slotArray = Json::array();
    for (const ScheduleSlot& slot : slotList)
        slotArray.push_back(slot.toJson());
    json["slots"] = std::move(slotArray);
    if (defaultProgramId)
        json["defaultProgramId"] = defaultProgramId->toStdString();
    json["updatedAt"] = formatLocalIsoDateTime(updatedAt).toStdString();
    return json;
}
