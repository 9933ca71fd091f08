// What one change costs a long list built on demand: removing a row, moving a
// row and inserting one in the middle of 50,000 rows, each next to the same
// change on 500 rows (their ratio shows how the cost grows with the list), and
// a whole reset of the 50,000 rows for scale. Times are the change's own call
// plus the making of the rows it brings into view, alternated between the two
// lists, the median of the runs.

#include "ui/lazy_row_list.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFrame>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>

#include "bench_support.h"
#include "event_loop_gap.h"

namespace {

// Rows named "person-N" of three heights, each a frame as plain as a row gets.
class Rows : public LazyRowList::Source {
public:
    explicit Rows(int count)
    {
        keys.reserve(count);
        for (int i = 0; i < count; ++i)
            keys.append(QStringLiteral("person-%1").arg(i));
    }
    int rowCount() const override { return int(keys.size()); }
    QString rowKey(int row) const override { return keys.at(row); }
    QString rowSignature(int row) const override { return keys.at(row); }
    int estimatedRowHeight(int, int) const override { return 56; }
    QWidget* buildRow(int row, QWidget* parent) override
    {
        auto* frame = new QFrame(parent);
        frame->setFixedHeight(48 + (row % 3) * 8);
        return frame;
    }
    bool updateRow(int row, QWidget* widget) override
    {
        widget->setFixedHeight(48 + (row % 3) * 8);
        return true;
    }
    QList<QString> keys;
};

// A window with a list of `count` rows, scrolled to its middle.
struct Shown {
    explicit Shown(int count) : rows(count)
    {
        area = new QScrollArea(&window);
        area->setWidgetResizable(true);
        list = new LazyRowList(&rows);
        list->setRecycling(true);
        list->setMakingBudget(12);
        area->setWidget(list);
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(area);
        window.resize(900, 800);
        list->reset();
        window.show();
        EventLoopGapMeter::spinUntil([&] { return !list->isMaking() && list->width() > 0; });
        area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum() / 2);
        EventLoopGapMeter::spinUntil([&] { return !list->isMaking(); });
        bar = area->verticalScrollBar();
    }
    // A row at the top of the view.
    int middle() const { return list->rowAt(list->mapFrom(area->viewport(), QPoint(0, 0)).y() + 60); }

    Rows rows;
    QWidget window;
    QScrollArea* area = nullptr;
    LazyRowList* list = nullptr;
    QScrollBar* bar = nullptr;
};

// Milliseconds for `change` and the making it brings.
double timed(Shown& shown, const std::function<void(Shown&)>& change)
{
    QElapsedTimer clock;
    clock.start();
    change(shown);
    EventLoopGapMeter::spinUntil([&] { return !shown.list->isMaking(); });
    return clock.nsecsElapsed() / 1e6;
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values.at(values.size() / 2);
}

void removeOne(Shown& s)
{
    const int row = s.middle() + 2;
    s.rows.keys.removeAt(row);
    s.list->removeRows(row, 1);
}

void insertOne(Shown& s)
{
    static int serial = 0;
    const int row = s.middle() + 2;
    s.rows.keys.insert(row, QStringLiteral("new-%1").arg(++serial));
    s.list->insertRows(row, 1);
}

void moveOne(Shown& s)
{
    const int row = s.middle() + 1;
    const QString key = s.rows.keys.takeAt(row);
    s.rows.keys.insert(row + 4, key);
    s.list->moveRows(row, 1, row + 4);
}

void BM_LazyRowListChange(benchmark::State& state)
{
    ensureBenchApplication();
    Shown large(50000);
    Shown small(500);
    const struct {
        const char* name;
        void (*change)(Shown&);
    } flows[] = {{"remove", removeOne}, {"insert", insertOne}, {"move", moveOne}};
    for (const auto& flow : flows) {
        timed(small, flow.change);  // the first of each: not measured
        timed(large, flow.change);
    }
    QList<QList<double>> largeTimes(std::size(flows)), smallTimes(std::size(flows));
    QList<double> resets;
    for (auto _ : state) {
        double total = 0;
        for (int i = 0; i < int(std::size(flows)); ++i) {
            for (int run = 0; run < 10; ++run) {
                smallTimes[i].append(timed(small, flows[i].change));
                const double l = timed(large, flows[i].change);
                largeTimes[i].append(l);
                total += l;
            }
        }
        resets.append(timed(large, [](Shown& s) { s.list->reset(); }));
        state.SetIterationTime(total / 1000.0);
    }
    for (int i = 0; i < int(std::size(flows)); ++i) {
        const double l = median(largeTimes[i]);
        const double s = median(smallTimes[i]);
        const std::string name = flows[i].name;
        state.counters[name + "_50000_ms"] = l;
        state.counters[name + "_500_ms"] = s;
        state.counters[name + "_vs_500"] = l / std::max(s, 0.001);
    }
    state.counters["reset_50000_ms"] = median(resets);
}
BENCHMARK(BM_LazyRowListChange)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
