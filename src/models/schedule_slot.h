#pragma once

#include <QDate>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>
#include <set>

// The values that ScheduleSlot::copyWith replaces; a value left unset keeps
// the slot's own. A clear flag removes its date, whatever date is given.
struct ScheduleSlotChanges {
    std::optional<QString> programId;
    std::optional<std::set<int>> days;
    std::optional<QString> startTime;
    std::optional<QString> endTime;
    std::optional<QDate> startDate;
    std::optional<QDate> endDate;
    std::optional<QString> label;
    std::optional<int> priority;
    std::optional<bool> active;
    bool clearStartDate = false;
    bool clearEndDate = false;
};

// One time slot of a player's schedule. Immutable: changes make a new slot
// through copyWith.
class ScheduleSlot {
public:
    ScheduleSlot(QString id, QString programId, std::set<int> days, QString startTime, QString endTime,
                 std::optional<QDate> startDate, std::optional<QDate> endDate, QString label, int priority,
                 bool active);

    // A new slot id: the current time in microseconds since the Unix epoch, as
    // decimal text.
    static QString newId();

    const QString& id() const { return id_; }
    const QString& programId() const { return programId_; }
    const std::set<int>& days() const { return days_; }  // ISO weekdays, 1 = Monday
    const QString& startTime() const { return startTime_; }  // "HH:mm"
    const QString& endTime() const { return endTime_; }      // "HH:mm"
    const std::optional<QDate>& startDate() const { return startDate_; }
    const std::optional<QDate>& endDate() const { return endDate_; }
    const QString& label() const { return label_; }
    int priority() const { return priority_; }
    bool active() const { return active_; }

    // "id" must be text. Absent or null keys: programId "", days {},
    // startTime "00:00", endTime "23:59", label "", priority 0, active true.
    // Days and priority accept any number (truncated). Dates that are not
    // readable date texts give none. Other wrong kinds throw type_error.
    static ScheduleSlot fromJson(const nlohmann::ordered_json& json);

    // Keys in order: id, label, programId, days (ascending), startTime,
    // endTime, startDate and endDate (year-month-day, when set), priority,
    // active. This is also the slot's form in a schedule bundle.
    nlohmann::ordered_json toJson() const;

    ScheduleSlot copyWith(const ScheduleSlotChanges& changes) const;

    // "Tous les jours", "Semaine (L-V)", "Week-end", or the day letters.
    QString formatDays() const;
    // "Du 01/03/2026 au 15/03/2026", "À partir du …", "Jusqu'au …" or "".
    QString formatValidity() const;

    bool operator==(const ScheduleSlot&) const = default;

private:
    QString id_;
    QString programId_;
    std::set<int> days_;
    QString startTime_;
    QString endTime_;
    std::optional<QDate> startDate_;
    std::optional<QDate> endDate_;
    QString label_;
    int priority_;
    bool active_;
};
