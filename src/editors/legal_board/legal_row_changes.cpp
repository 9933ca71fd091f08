#include "editors/legal_board/legal_row_changes.h"

#include "ui/lazy_row_list.h"

#include <QSet>

#include <algorithm>

namespace {

struct Step {
    enum Kind { Insert, Remove, Move } kind;
    int first;
    int count;
    int to;  // a move: where the rows start after it
};

// The steps from `before` to `after`, top to bottom, or none when there are
// more than `maxSteps`. Above the place reached, the rows are those of
// `after`; the rest of `current` is what is left of `before`.
bool planSteps(const QList<QString>& before, const QList<QString>& after, int maxSteps, QList<Step>* steps)
{
    const QSet<QString> was(before.cbegin(), before.cend());
    const QSet<QString> is(after.cbegin(), after.cend());
    QList<QString> current = before;
    int at = 0;
    const auto tooMany = [&] { return steps->size() > maxSteps; };
    while (at < after.size() || at < current.size()) {
        if (at < after.size() && at < current.size() && current.at(at) == after.at(at)) {
            ++at;
            continue;
        }
        if (at < current.size() && !is.contains(current.at(at))) {
            int run = 1;
            while (at + run < current.size() && !is.contains(current.at(at + run)))
                ++run;
            steps->append({Step::Remove, at, run, 0});
            current.remove(at, run);
        } else if (at < after.size() && !was.contains(after.at(at))) {
            int run = 1;
            while (at + run < after.size() && !was.contains(after.at(at + run)))
                ++run;
            steps->append({Step::Insert, at, run, 0});
            current.insert(at, run, QString());
            std::copy(after.cbegin() + at, after.cbegin() + at + run, current.begin() + at);
        } else {
            // The row wanted here is further down: the block that starts with
            // it comes up.
            const int from = int(current.indexOf(after.at(at), at + 1));
            if (from < 0)
                return false;  // keys given twice
            int run = 1;
            while (from + run < current.size() && at + run < after.size() &&
                   current.at(from + run) == after.at(at + run))
                ++run;
            steps->append({Step::Move, from, run, at});
            const QList<QString> moved = current.mid(from, run);
            current.remove(from, run);
            current.insert(at, run, QString());
            std::copy(moved.cbegin(), moved.cend(), current.begin() + at);
        }
        if (tooMany())
            return false;
    }
    return true;
}

}  // namespace

void legalApplyRowChanges(LazyRowList* list, const QList<QString>& before, const QList<QString>& after, int maxSteps)
{
    QList<Step> steps;
    if (before.isEmpty() || !planSteps(before, after, maxSteps, &steps)) {
        list->reset();
        return;
    }
    for (const Step& step : std::as_const(steps)) {
        switch (step.kind) {
        case Step::Insert: list->insertRows(step.first, step.count); break;
        case Step::Remove: list->removeRows(step.first, step.count); break;
        case Step::Move: list->moveRows(step.first, step.count, step.to); break;
        }
    }
    // The made rows read their content again; the others are made from the
    // source when they come into view.
    QList<int> made;
    for (QWidget* widget : list->builtRows())
        made.append(list->rowOfWidget(widget));
    std::sort(made.begin(), made.end());
    for (int i = 0; i < made.size();) {
        int run = 1;
        while (i + run < made.size() && made.at(i + run) == made.at(i) + run)
            ++run;
        if (made.at(i) >= 0)
            list->changeRows(made.at(i), run);
        i += run;
    }
}
