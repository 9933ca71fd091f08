#pragma once

#include "models/birthday_entry.h"

#include <QAbstractListModel>
#include <QList>

#include <optional>

// The people of the birthdays editor as a list model, in the list's order
// (month, day, folded full name). A change tells the views which rows it
// touches: removing or placing one person moves no other row's data.
class BirthdayPeopleModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        NameRole = Qt::UserRole + 1,  // the first name (for the avatar's letter)
        FullNameRole,                 // the first name and surname
        TeamRole,                     // the department, may be empty
        YearRole,                     // the birth year, or no value
        DateRole,                     // "7 nov."
        PhotoPathRole,                // the photo's local path, or no value
    };

    explicit BirthdayPeopleModel(QObject* parent = nullptr);
    // A long list goes on a worker thread (see setPeople()).
    ~BirthdayPeopleModel() override;

    const QList<BirthdayEntry>& people() const { return people_; }
    qsizetype size() const { return people_.size(); }
    bool isEmpty() const { return people_.isEmpty(); }

    // Replaces the whole list (already in the list's order). A long list
    // replaced is freed on a worker thread, away from the window's.
    void setPeople(QList<BirthdayEntry> people);
    void removeAt(qsizetype position);
    // Puts `person` in place of the one at `position`, or adds it when no
    // position is given, then keeps the list in order as a stable sort of
    // the whole list would: among people equal on the three keys, a changed
    // person keeps its place and a new one comes last. Gives its position.
    // A changed person's row is moved (when its place changes) and changed;
    // a new one is inserted: no other row is touched.
    qsizetype put(std::optional<qsizetype> position, const BirthdayEntry& person);

    // The row's text for assistive technology: "Ninon De La Côte · Atelier ·
    // 1990, 7 nov.".
    static QString describe(const BirthdayEntry& person);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    QList<BirthdayEntry> people_;
};
