#include "editors/birthday_people_model.h"

#include "utils/french_date.h"

#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <utility>

namespace {

// From this many people on, a list let go is freed on a worker thread:
// freeing 50,000 records takes the window's thread some 20 ms.
constexpr qsizetype kFreedInBackground = 2000;

void letGo(QList<BirthdayEntry>&& people)
{
    if (people.size() < kFreedInBackground)
        return;  // freed here, by the caller
    (void)QtConcurrent::run([people = std::move(people)]() mutable { people = {}; });
}

}  // namespace

BirthdayPeopleModel::BirthdayPeopleModel(QObject* parent) : QAbstractListModel(parent) {}

BirthdayPeopleModel::~BirthdayPeopleModel()
{
    letGo(std::move(people_));
}

void BirthdayPeopleModel::setPeople(QList<BirthdayEntry> people)
{
    beginResetModel();
    QList<BirthdayEntry> old = std::exchange(people_, std::move(people));
    endResetModel();
    letGo(std::move(old));
}

void BirthdayPeopleModel::removeAt(qsizetype position)
{
    if (position < 0 || position >= people_.size())
        return;
    beginRemoveRows({}, int(position), int(position));
    people_.removeAt(position);
    endRemoveRows();
}

qsizetype BirthdayPeopleModel::put(std::optional<qsizetype> position, const BirthdayEntry& person)
{
    if (position && (*position < 0 || *position >= people_.size()))
        position.reset();
    // The place among the others, the changed person left out: among those
    // equal to it on the keys, where it was (or last when new).
    const qsizetype others = position ? people_.size() - 1 : people_.size();
    const auto keyAt = [&](qsizetype i) {
        return people_[position && i >= *position ? i + 1 : i].sortKey();
    };
    const BirthdayEntry::SortKey key = person.sortKey();
    qsizetype low = 0;
    qsizetype high = others;
    while (low < high) {  // the first one not before the person
        const qsizetype mid = (low + high) / 2;
        if (keyAt(mid) < key)
            low = mid + 1;
        else
            high = mid;
    }
    const qsizetype first = low;
    high = others;
    while (low < high) {  // the first one after the person
        const qsizetype mid = (low + high) / 2;
        if (key < keyAt(mid))
            high = mid;
        else
            low = mid + 1;
    }
    const qsizetype at = position ? std::clamp(*position, first, low) : low;
    if (!position) {
        beginInsertRows({}, int(at), int(at));
        people_.insert(at, person);
        endInsertRows();
        return at;
    }
    // A changed person: its row moves to its new place (the rows between
    // shift by one), then shows the change.
    if (at != *position) {
        beginMoveRows({}, int(*position), int(*position), {}, int(at > *position ? at + 1 : at));
        people_.move(*position, at);
        endMoveRows();
    }
    people_[at] = person;
    const QModelIndex changed = index(int(at));
    emit dataChanged(changed, changed);
    return at;
}

QString BirthdayPeopleModel::describe(const BirthdayEntry& person)
{
    QString text = person.fullName();
    if (!person.team.isEmpty())
        text += QStringLiteral(" · ") + person.team;
    if (person.year)
        text += QStringLiteral(" · ") + QString::number(*person.year);
    return text + QStringLiteral(", ") + frenchShortDayMonth(person.day, person.month);
}

int BirthdayPeopleModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(people_.size());
}

QVariant BirthdayPeopleModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= people_.size())
        return {};
    const BirthdayEntry& person = people_[index.row()];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return describe(person);
    case NameRole:
        return person.name;
    case FullNameRole:
        return person.fullName();
    case TeamRole:
        return person.team;
    case YearRole:
        return person.year ? QVariant(*person.year) : QVariant();
    case DateRole:
        return frenchShortDayMonth(person.day, person.month);
    case PhotoPathRole:
        return person.photoPath ? QVariant(*person.photoPath) : QVariant();
    default:
        return {};
    }
}

QHash<int, QByteArray> BirthdayPeopleModel::roleNames() const
{
    QHash<int, QByteArray> names = QAbstractListModel::roleNames();
    names.insert(NameRole, "name");
    names.insert(FullNameRole, "fullName");
    names.insert(TeamRole, "team");
    names.insert(YearRole, "year");
    names.insert(DateRole, "date");
    names.insert(PhotoPathRole, "photoPath");
    return names;
}
