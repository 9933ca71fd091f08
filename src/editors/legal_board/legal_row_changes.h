#pragma once

#include <QList>
#include <QString>

class LazyRowList;

// Tells `list` how its source's rows went from the keys `before` to the keys
// `after` (each unique, in row order; the source already shows `after`):
// rows that came or went as insertions and removals, blocks that moved as
// moves, and the made rows as rows that may show something else. A change
// that takes more than `maxSteps` such steps (opening every folder, a search)
// resets the list instead.
void legalApplyRowChanges(LazyRowList* list, const QList<QString>& before, const QList<QString>& after,
                          int maxSteps = 16);

// The keys of lines that name themselves by a `key` member, in order.
template <typename Lines>
QList<QString> legalLineKeys(const Lines& lines)
{
    QList<QString> keys;
    keys.reserve(lines.size());
    for (const auto& line : lines)
        keys.append(line.key);
    return keys;
}
