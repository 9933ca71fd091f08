#pragma once

#include "models/schedule_slot.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <optional>

// One player's schedule: the programmes it may show, the default programme and
// the time slots. Changed in place by the schedule screen, which sets
// updatedAt before every save.
//
// The slots are held in slotList ("slots" in the JSON form): Qt reserves the
// word slots as a macro.
struct DeviceSchedule {
    explicit DeviceSchedule(QString deviceId, QStringList programIds = {}, QList<ScheduleSlot> slotList = {},
                            std::optional<QString> defaultProgramId = std::nullopt,
                            std::optional<QDateTime> updatedAt = std::nullopt);

    QString deviceId;
    QStringList programIds;                   // SavedPlaylist localIds, in order added
    QList<ScheduleSlot> slotList;             // in stored order
    std::optional<QString> defaultProgramId;  // plays when no slot applies
    QDateTime updatedAt;                      // local time of the last change

    // "deviceId" must be text; "programIds" (texts) and "slots" (objects) are
    // arrays or absent; "defaultProgramId" text or absent; "updatedAt" text,
    // the current time when absent, empty or not a date-time. Wrong kinds
    // throw nlohmann's type_error.
    static DeviceSchedule fromJson(const nlohmann::ordered_json& json);

    // Keys in order: deviceId, programIds, slots, defaultProgramId (when set),
    // updatedAt (local ISO 8601 without zone designator).
    nlohmann::ordered_json toJson() const;

    bool operator==(const DeviceSchedule&) const = default;
};
