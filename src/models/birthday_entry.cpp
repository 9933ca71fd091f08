#include "models/birthday_entry.h"

#include "utils/fold_for_search.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numeric>
#include <vector>

namespace {

constexpr std::array<int, 12> kMonthLengths{31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

// The integer part of a JSON number that fits an int; none otherwise.
std::optional<int> integerPart(const nlohmann::ordered_json& value)
{
    if (!value.is_number())
        return std::nullopt;
    if (value.is_number_integer()) {
        if (value.is_number_unsigned()) {
            const auto n = value.get<std::uint64_t>();
            return n > std::uint64_t(std::numeric_limits<int>::max()) ? std::nullopt : std::optional<int>(int(n));
        }
        const auto n = value.get<std::int64_t>();
        if (n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max())
            return std::nullopt;
        return int(n);
    }
    const double whole = std::trunc(value.get<double>());
    if (!std::isfinite(whole) || whole < std::numeric_limits<int>::min() || whole > std::numeric_limits<int>::max())
        return std::nullopt;
    return int(whole);
}

QString trimmedText(const nlohmann::ordered_json& object, const char* key)
{
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string())
        return {};
    return QString::fromStdString(found->get<std::string>()).trimmed();
}

}  // namespace

QString BirthdayEntry::fullName() const
{
    return last.isEmpty() ? name : name + u' ' + last;
}

QString BirthdayEntry::identityKey() const
{
    return foldForSearch(name) + u'|' + foldForSearch(last) + u'|' + QString::number(day) + u'|'
        + QString::number(month);
}

BirthdayEntry::Json BirthdayEntry::toJson() const
{
    Json json = Json::object();
    json["name"] = name.toStdString();
    if (!last.isEmpty())
        json["last"] = last.toStdString();
    if (!team.isEmpty())
        json["team"] = team.toStdString();
    json["day"] = day;
    json["month"] = month;
    if (year)
        json["year"] = *year;
    if (photo)
        json["photo"] = photo->toStdString();
    return json;
}

std::optional<BirthdayEntry> BirthdayEntry::fromJson(const Json& value, const QHash<QString, QString>& photos)
{
    if (!value.is_object())
        return std::nullopt;
    const auto numberAt = [&value](const char* key) -> std::optional<int> {
        const auto found = value.find(key);
        return found == value.end() ? std::nullopt : integerPart(*found);
    };

    BirthdayEntry entry;
    entry.day = numberAt("day").value_or(0);
    entry.month = numberAt("month").value_or(0);
    entry.name = trimmedText(value, "name");
    if (entry.name.isEmpty() || !isPossibleDate(entry.day, entry.month))
        return std::nullopt;
    if (const std::optional<int> year = numberAt("year"); year && *year > 1900)
        entry.year = year;
    const QString photo = trimmedText(value, "photo");
    if (const auto path = photos.constFind(photo); !photo.isEmpty() && path != photos.cend()) {
        entry.photo = photo;
        entry.photoPath = *path;
    }
    entry.last = trimmedText(value, "last");
    entry.team = trimmedText(value, "team");
    return entry;
}

int BirthdayEntry::monthLength(int month)
{
    return month >= 1 && month <= 12 ? kMonthLengths[std::size_t(month - 1)] : 0;
}

bool BirthdayEntry::isPossibleDate(int day, int month)
{
    return day >= 1 && day <= monthLength(month);
}

bool BirthdayEntry::SortKey::operator<(const SortKey& other) const
{
    if (month != other.month)
        return month < other.month;
    if (day != other.day)
        return day < other.day;
    // QString's operator< compares UTF-16 code units.
    return folded < other.folded;
}

BirthdayEntry::SortKey BirthdayEntry::sortKey() const
{
    return SortKey{month, day, foldForSearch(fullName())};
}

void BirthdayEntry::sort(QList<BirthdayEntry>& people)
{
    // Each key once, the order sorted as positions, then each record moved
    // once to its place: no second list of records, so that a long list
    // takes little more memory to sort than it holds.
    const qsizetype n = people.size();
    std::vector<SortKey> keys;
    keys.reserve(std::size_t(n));
    for (const BirthdayEntry& person : std::as_const(people))
        keys.push_back(person.sortKey());
    std::vector<qsizetype> order(static_cast<std::size_t>(n));
    std::iota(order.begin(), order.end(), qsizetype(0));
    std::stable_sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) { return keys[a] < keys[b]; });
    keys = {};
    // Position i takes the record at order[i], cycle by cycle.
    BirthdayEntry* data = people.data();
    for (qsizetype i = 0; i < n; ++i) {
        if (order[i] == i)
            continue;
        BirthdayEntry held = std::move(data[i]);
        qsizetype j = i;
        while (order[j] != i) {
            const qsizetype next = order[j];
            data[j] = std::move(data[next]);
            order[j] = j;
            j = next;
        }
        data[j] = std::move(held);
        order[j] = j;
    }
}
