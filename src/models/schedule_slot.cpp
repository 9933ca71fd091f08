#include "models/schedule_slot.h"

#include "utils/iso_date_time.h"
#include "utils/json_fields.h"

#include <QStringList>

#include <chrono>

using Json = nlohmann::ordered_json;

namespace {

// A calendar date from any JSON value: the date written in a readable ISO 8601
// date or date-time text; none for anything else.
std::optional<QDate> parseDate(const Json& json, const char* key)
{
    const auto it = json.find(key);
    if (it == json.end() || !it->is_string())
        return std::nullopt;
    const QString text = QString::fromStdString(it->get_ref<const std::string&>()).trimmed();
    if (text.isEmpty())
        return std::nullopt;
    return parseIsoDateAsWritten(text);
}

QString formatDay(const QDate& date)
{
    return date.toString(QStringLiteral("dd/MM/yyyy"));
}

}  // namespace

ScheduleSlot::ScheduleSlot(QString id, QString programId, std::set<int> days, QString startTime, QString endTime,
                           std::optional<QDate> startDate, std::optional<QDate> endDate, QString label,
                           int priority, bool active)
    : id_(std::move(id)),
      programId_(std::move(programId)),
      days_(std::move(days)),
      startTime_(std::move(startTime)),
      endTime_(std::move(endTime)),
      startDate_(std::move(startDate)),
      endDate_(std::move(endDate)),
      label_(std::move(label)),
      priority_(priority),
      active_(active)
{
}

QString ScheduleSlot::newId()
{
    using namespace std::chrono;
    const auto micros = duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
    return QString::number(micros);
}

ScheduleSlot ScheduleSlot::fromJson(const Json& json)
{
    jsonRequireObject(json, "ScheduleSlot");
    std::set<int> days;
    if (const Json* list = jsonField(json, "days")) {
        if (!list->is_array())
            throwJsonTypeError(*list, "days", "array");
        for (const Json& day : *list)
            days.insert(jsonToInt(day, "days"));
    }
    return ScheduleSlot(jsonRequiredString(json, "id"),
                        jsonOptionalString(json, "programId").value_or(QString()),
                        std::move(days),
                        jsonOptionalString(json, "startTime").value_or(QStringLiteral("00:00")),
                        jsonOptionalString(json, "endTime").value_or(QStringLiteral("23:59")),
                        parseDate(json, "startDate"),
                        parseDate(json, "endDate"),
                        jsonOptionalString(json, "label").value_or(QString()),
                        jsonOptionalInt(json, "priority").value_or(0),
                        jsonOptionalBool(json, "active").value_or(true));
}

Json ScheduleSlot::toJson() const
{
    Json json = Json::object();
    json["id"] = id_.toStdString();
    json["label"] = label_.toStdString();
    json["programId"] = programId_.toStdString();
    Json days = Json::array();
    for (int day : days_)
        days.push_back(day);
    json["days"] = std::move(days);
    json["startTime"] = startTime_.toStdString();
    json["endTime"] = endTime_.toStdString();
    if (startDate_)
        json["startDate"] = formatIsoDate(*startDate_).toStdString();
    if (endDate_)
        json["endDate"] = formatIsoDate(*endDate_).toStdString();
    json["priority"] = priority_;
    json["active"] = active_;
    return json;
}

ScheduleSlot ScheduleSlot::copyWith(const ScheduleSlotChanges& c) const
{
    return ScheduleSlot(id_,
                        c.programId.value_or(programId_),
                        c.days.value_or(days_),
                        c.startTime.value_or(startTime_),
                        c.endTime.value_or(endTime_),
                        c.clearStartDate ? std::nullopt : c.startDate ? c.startDate : startDate_,
                        c.clearEndDate ? std::nullopt : c.endDate ? c.endDate : endDate_,
                        c.label.value_or(label_),
                        c.priority.value_or(priority_),
                        c.active.value_or(active_));
}

QString ScheduleSlot::formatDays() const
{
    if (days_.size() == 7)
        return QStringLiteral("Tous les jours");
    if (days_ == std::set<int>{1, 2, 3, 4, 5})
        return QStringLiteral("Semaine (L-V)");
    if (days_ == std::set<int>{6, 7})
        return QStringLiteral("Week-end");
    static const char* const letters[] = {"L", "M", "M", "J", "V", "S", "D"};
    QStringList parts;
    for (int day : days_)
        parts << QString::fromLatin1(day >= 1 && day <= 7 ? letters[day - 1] : "?");
    return parts.join(u' ');
}

QString ScheduleSlot::formatValidity() const
{
    if (startDate_ && endDate_)
        return QStringLiteral("Du ") + formatDay(*startDate_) + QStringLiteral(" au ") + formatDay(*endDate_);
    if (startDate_)
        return QStringLiteral("À partir du ") + formatDay(*startDate_);
    if (endDate_)
        return QStringLiteral("Jusqu'au ") + formatDay(*endDate_);
    return QString();
}
