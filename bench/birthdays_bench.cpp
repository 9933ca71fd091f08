// The birthdays editor with long lists, each flow measured by the longest gap
// between two turns of the window's event loop (target: under 50 ms).
//
// At 50,000 people (a tenth with a photo), next to the same flow on a short
// list of 50 and the ratio of the two: opening the editor, removing one
// person, the sort after a person's month is changed, importing a file of
// 50,000 rows over the list (half of them new, "Ajouter"; with the process's
// peak memory, target under 250 MB), and closing the editor.
//
// Also: scrolling through 5,000 people, saving 5,000 and 50,000, importing
// 2,000 or 5,000 pasted people over a list as long with each answer of the
// merge question, and importing a 50,000-row CSV file into an empty editor
// (time from the file's choice to the list shown, next to reading the file
// into a table alone, and the process's peak memory; targets: under 2 s
// after the file is read, and 250 MB).

#include "editors/birthday_import_dialog.h"
#include "editors/birthday_people_view.h"
#include "editors/birthday_person_dialog.h"
#include "editors/birthdays_dialog.h"
#include "models/module_items.h"
#include "ui/icon_button.h"
#include "ui/list_row.h"
#include "ui/material_button.h"
#include "ui/message_dialog.h"
#include "utils/table_file.h"

#include "support/test_platform.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <functional>
#include <malloc.h>
#include <memory>

#include "bench_support.h"
#include "event_loop_gap.h"

namespace {

using Json = nlohmann::ordered_json;

const char* const kFirstNames[] = {"Zoé", "Gaël", "René", "Ninon", "Gildas", "Océane", "Jérôme", "Maëlle", "Anne"};
const char* const kTeams[] = {"Comptabilité", "Atelier", "Accueil", "R&D", "Logistique"};

QString firstName(int i)
{
    return QString::fromUtf8(kFirstNames[i % 9]) + QString::number(i);
}

// Resident and peak memory of the process, in megabytes.
double memoryMb(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qsizetype(qstrlen(field))).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return 0;
}

// Starts counting the peak memory afresh, from what the process holds once
// the memory freed by earlier flows is given back.
void resetPeakMemory()
{
    malloc_trim(0);
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

// A stored birthdays item of `count` people; every tenth has a photo in the
// media folder (64 pictures, each shared by many photo names).
PlaylistItem storedItem(TestPlatform& platform, int count)
{
    QDir().mkpath(platform.mediaDir());
    Json people = Json::array();
    Json files = Json::object();
    QImage image(800, 600, QImage::Format_RGB32);
    for (int i = 0; i < count; ++i) {
        Json person = {{"name", firstName(i).toStdString()}, {"day", 1 + i % 28}, {"month", 1 + (i / 28) % 12}};
        if (i % 3 == 0)
            person["team"] = kTeams[i % 5];
        if (i % 10 == 0) {
            const QString name = QStringLiteral("person_%1.jpg").arg(i);
            const QString path = QDir(platform.mediaDir()).filePath(QStringLiteral("photo_%1.jpg").arg(i / 10 % 64));
            if (!QFile::exists(path)) {
                image.fill(QColor::fromHsv(i % 360, 200, 200));
                image.save(path, "JPG", 85);
            }
            person["photo"] = name.toStdString();
            files[name.toStdString()] = path.toStdString();
        }
        people.push_back(person);
    }
    Json extra = Json::object();
    extra["birthdays"] = {{"people", people}};
    if (!files.empty())
        extra["_legalFiles"] = files;
    return PlaylistItem(PlaylistItem::Fields{.id = "b", .type = PlaylistItemType::unknown,
                                             .rawType = QString("birthdays"), .durationSec = 15, .extra = extra});
}

// The person storedItem() gives at `n` (past `count`: a new one).
QByteArray csvRow(int n)
{
    return firstName(n).toUtf8() + ';' + QByteArray::number(1 + n % 28).rightJustified(2, '0') + '/'
        + QByteArray::number(1 + (n / 28) % 12).rightJustified(2, '0') + ';' + kTeams[n % 5] + "\r\n";
}

// A CSV file of `count` people, every other one from storedItem()'s list of
// `count`, the others new.
QString overlappingCsv(TestPlatform& platform, int count)
{
    const QString path = platform.documentsDir() + QStringLiteral("/liste-%1.csv").arg(count);
    if (QFile::exists(path))
        return path;
    QByteArray bytes = "\xEF\xBB\xBF" "Prénom;Date;Service\r\n";
    for (int i = 0; i < count; ++i)
        bytes += csvRow(i % 2 == 0 ? i : 100000 + i);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return {};
    return path;
}

// Pasted lines of `count` people, half of them from storedItem()'s list.
QString pastedPeople(int count)
{
    QString text;
    for (int i = 0; i < count; ++i) {
        const int n = i % 2 == 0 ? i : 100000 + i;
        text += firstName(n) + QStringLiteral(" ; ") + QString::fromUtf8(kTeams[i % 5]) + QStringLiteral(" ; ")
            + QString::number(1 + n % 28) + u'/' + QString::number(1 + (n / 28) % 12) + u'\n';
    }
    return text;
}

template<class T>
T* visibleChild(QWidget* parent, const QString& title = {})
{
    for (T* child : parent->findChildren<T*>()) {
        if (child->isVisible() && (title.isEmpty() || child->windowTitle() == title))
            return child;
    }
    return nullptr;
}

// The editor opened as the programme editor opens it, over a window.
struct Editor {
    QWidget window;
    std::optional<QCoro::Task<std::optional<PlaylistItem>>> task;
    QPointer<BirthdaysDialog> dialog;

    explicit Editor(std::optional<PlaylistItem> item)
    {
        window.resize(1440, 900);
        window.show();
        task.emplace(BirthdaysDialog::show(&window, std::move(item), false));
        EventLoopGapMeter::spinUntil([&] { return (dialog = visibleChild<BirthdaysDialog>(&window)) != nullptr; });
    }

    ~Editor()
    {
        if (dialog && dialog->isVisible())
            dialog->cancelButton()->click();
        EventLoopGapMeter::spinUntil([&] { return task->isReady(); }, 5000);
        EventLoopGapMeter::spinFor(20);
    }
};

// Opens the editor; gives the longest gap until its first screen is whole
// (the rows in view made and their photos shown).
double openGap(std::optional<PlaylistItem> item, std::unique_ptr<Editor>* kept = nullptr)
{
    EventLoopGapMeter meter;
    meter.start();
    auto editor = std::make_unique<Editor>(std::move(item));
    EventLoopGapMeter::spinUntil([&] {
        return !editor->dialog->personRows().isEmpty() && !editor->dialog->peopleView()->isLoadingPhotos();
    }, 10000);
    EventLoopGapMeter::spinFor(100);
    meter.stop();
    if (kept)
        *kept = std::move(editor);
    return meter.longestGapMs();
}

// The editor opened on `count` stored people, its first screen whole.
std::unique_ptr<Editor> openOn(TestPlatform& platform, int count)
{
    std::unique_ptr<Editor> editor;
    openGap(storedItem(platform, count), &editor);
    return editor;
}

// ---- Each flow at 50,000 people next to a short list ------------------------

constexpr int kLargeList = 50000;
constexpr int kShortList = 50;

// One flow on an editor opened on `count` stored people (its first screen
// whole): the longest gap it caused, or -1 when it did not end as expected.
using Flow = std::function<double(Editor& editor, TestPlatform& platform, int count)>;

// Runs `flow` on the long list then on the short one, each iteration; prints
// both worst gaps and their ratio. Without a flow, the opening itself is
// measured.
void runPaired(benchmark::State& state, const char* name, const Flow& flow)
{
    ensureBenchApplication();
    TestPlatform platform;
    const PlaylistItem large = storedItem(platform, kLargeList);
    const PlaylistItem small = storedItem(platform, kShortList);
    {
        // The first editor of the process loads fonts and styles: not measured.
        Editor warm(small);
        EventLoopGapMeter::spinFor(100);
    }
    const auto once = [&](const PlaylistItem& item, int count) {
        std::unique_ptr<Editor> editor;
        const double opening = openGap(item, &editor);
        if (!flow)
            return opening;
        return flow(*editor, platform, count);
    };
    double worst = 0, worstSmall = 0;
    for (auto _ : state) {
        const double gap = once(large, kLargeList);
        const double gapSmall = once(small, kShortList);
        if (gap < 0 || gapSmall < 0) {
            state.SkipWithError("the flow did not end as expected");
            return;
        }
        worst = std::max(worst, gap);
        worstSmall = std::max(worstSmall, gapSmall);
        state.SetIterationTime(gap / 1000.0);
    }
    state.counters["gap_ms"] = worst;  // target: under 50
    state.counters["short_gap_ms"] = worstSmall;
    state.counters["vs_short"] = worstSmall > 0 ? worst / worstSmall : 0;
    std::printf("%s: longest gap %.1f ms with %d people, %.1f ms with %d (ratio %.1f)\n", name, worst, kLargeList,
                worstSmall, kShortList, worstSmall > 0 ? worst / worstSmall : 0.0);
}

#define BIRTHDAYS_FLOW(name, label, ...) \
    void name(benchmark::State& state) { runPaired(state, label, __VA_ARGS__); }

BIRTHDAYS_FLOW(BM_BirthdaysOpen, "open", {})

// "Retirer" on the first row shown.
BIRTHDAYS_FLOW(BM_BirthdaysRemoveOne, "remove one", [](Editor& editor, TestPlatform&, int) {
    BirthdaysDialog* d = editor.dialog;
    const qsizetype before = d->people().size();
    IconButton* remove = BirthdayPeopleView::removeButtonOf(d->personRows().value(0));
    if (!remove)
        return -1.0;
    EventLoopGapMeter meter;
    meter.start();
    remove->click();
    const bool done = EventLoopGapMeter::spinUntil([&] { return d->people().size() == before - 1; });
    EventLoopGapMeter::spinFor(100);
    meter.stop();
    return done ? meter.longestGapMs() : -1.0;
})

// The first person's birthday moved to 28 December in the person editor: its
// row goes to the end of the list. Measured from "OK".
BIRTHDAYS_FLOW(BM_BirthdaysSortAfterEdit, "sort after an edit", [](Editor& editor, TestPlatform&, int) {
    BirthdaysDialog* d = editor.dialog;
    ListRow* row = d->personRows().value(0);
    if (!row)
        return -1.0;
    const BirthdayEntry first = d->people().front();
    row->click();
    BirthdayPersonDialog* person = nullptr;
    EventLoopGapMeter::spinUntil([&] { return (person = visibleChild<BirthdayPersonDialog>(d)) != nullptr; });
    if (!person)
        return -1.0;
    person->monthBox()->setCurrentIndex(11);
    person->dayBox()->setCurrentIndex(27);
    EventLoopGapMeter::spinFor(50);
    EventLoopGapMeter meter;
    meter.start();
    person->okButton()->click();
    const bool done = EventLoopGapMeter::spinUntil([&] {
        return d->people().front() != first && !visibleChild<BirthdayPersonDialog>(d);
    });
    EventLoopGapMeter::spinFor(100);
    meter.stop();
    BirthdayEntry moved = first;
    moved.day = 28;
    moved.month = 12;
    return done && d->people().contains(moved) ? meter.longestGapMs() : -1.0;
})

// A file of as many rows as the list, half of them new, imported with
// "Ajouter"; with 50,000 people, the process's peak memory is printed too.
BIRTHDAYS_FLOW(BM_BirthdaysImportOverList, "import over the list", [](Editor& editor, TestPlatform& platform, int count) {
    BirthdaysDialog* d = editor.dialog;
    const QString path = overlappingCsv(platform, count);
    if (path.isEmpty())
        return -1.0;
    const qsizetype expected = d->people().size() + count / 2;
    resetPeakMemory();
    const double startMb = memoryMb("VmRSS:");
    EventLoopGapMeter meter;
    meter.start();
    d->importButton()->click();
    BirthdayImportDialog* import = nullptr;
    EventLoopGapMeter::spinUntil([&] { return (import = visibleChild<BirthdayImportDialog>(d)) != nullptr; });
    if (!import)
        return -1.0;
    platform.filePicker().enqueuePaths({path});
    import->fileButton()->click();
    const QString title = QString::number(count) + QStringLiteral(" personne(s) trouvée(s)");
    MessageDialog* question = nullptr;
    EventLoopGapMeter::spinUntil([&] { return (question = visibleChild<MessageDialog>(d, title)) != nullptr; });
    if (!question)
        return -1.0;
    question->button(QStringLiteral("Ajouter"))->click();
    const bool done = EventLoopGapMeter::spinUntil([&] { return d->people().size() == expected && !d->isMerging(); });
    EventLoopGapMeter::spinFor(150);
    meter.stop();
    if (count == kLargeList)
        std::printf("import %d rows over %d people: peak %.0f MB (%.0f MB at the start)\n", count, count,
                    memoryMb("VmHWM:"), startMb);
    return done ? meter.longestGapMs() : -1.0;
})

// "Annuler": the editor closes and its list goes.
BIRTHDAYS_FLOW(BM_BirthdaysClose, "close", [](Editor& editor, TestPlatform&, int) {
    EventLoopGapMeter meter;
    meter.start();
    editor.dialog->cancelButton()->click();
    const bool done = EventLoopGapMeter::spinUntil([&] { return editor.task->isReady() && !editor.dialog; });
    EventLoopGapMeter::spinFor(100);
    meter.stop();
    return done ? meter.longestGapMs() : -1.0;
})

// ---- Other flows ---------------------------------------------------------------

// Scrolls the whole list a page at a time, as fast as the event loop goes.
void BM_BirthdaysScroll(benchmark::State& state)
{
    ensureBenchApplication();
    TestPlatform platform;
    const std::unique_ptr<Editor> editor = openOn(platform, int(state.range(0)));
    QScrollBar* bar = editor->dialog->scrollArea()->verticalScrollBar();
    double gap = 0;
    for (auto _ : state) {
        bar->setValue(0);
        EventLoopGapMeter::spinFor(50);
        EventLoopGapMeter meter;
        meter.start();
        while (bar->value() < bar->maximum()) {
            bar->setValue(bar->value() + bar->pageStep());
            QCoreApplication::processEvents();
        }
        EventLoopGapMeter::spinFor(100);
        meter.stop();
        gap = std::max(gap, meter.longestGapMs());
    }
    state.counters["gap_ms"] = gap;
    state.counters["rows_made"] = editor->dialog->peopleView()->rowsMade();
    std::printf("scroll through %lld people a page at a time: longest gap %.1f ms, %d rows made\n",
                static_cast<long long>(state.range(0)), gap, editor->dialog->peopleView()->rowsMade());
}

// "Enregistrer" on a long list: the item is built on the window's thread.
void BM_BirthdaysSave(benchmark::State& state)
{
    ensureBenchApplication();
    TestPlatform platform;
    const PlaylistItem item = storedItem(platform, int(state.range(0)));
    double gap = 0;
    for (auto _ : state) {
        std::unique_ptr<Editor> editor;
        openGap(item, &editor);
        EventLoopGapMeter meter;
        meter.start();
        editor->dialog->saveButton()->click();
        EventLoopGapMeter::spinUntil([&] { return editor->task->isReady(); });
        EventLoopGapMeter::spinFor(100);
        meter.stop();
        gap = std::max(gap, meter.longestGapMs());
    }
    state.counters["gap_ms"] = gap;
    std::printf("save %lld people: longest gap %.1f ms\n", static_cast<long long>(state.range(0)), gap);
}

// Imports pasted people over a list as long, answering the merge question
// with `answer` ("Annuler", "Ajouter" or "Remplacer").
double importGap(TestPlatform& platform, int count, const QString& answer)
{
    const std::unique_ptr<Editor> editor = openOn(platform, count);
    BirthdaysDialog* d = editor->dialog;
    const QString text = pastedPeople(count);
    const qsizetype before = d->people().size();

    EventLoopGapMeter meter;
    meter.start();
    d->importButton()->click();
    BirthdayImportDialog* import = nullptr;
    EventLoopGapMeter::spinUntil([&] { return (import = visibleChild<BirthdayImportDialog>(d)) != nullptr; });
    import->textField()->setPlainText(text);
    import->goButton()->click();
    const QString title = QString::number(count) + QStringLiteral(" personne(s) trouvée(s)");
    MessageDialog* question = nullptr;
    EventLoopGapMeter::spinUntil([&] { return (question = visibleChild<MessageDialog>(d, title)) != nullptr; });
    if (!question)
        return -1;
    question->button(answer)->click();
    const qsizetype expected = answer == QStringLiteral("Annuler") ? before
        : answer == QStringLiteral("Ajouter")                     ? before + count / 2
                                                                  : count;
    const bool done = EventLoopGapMeter::spinUntil([&] { return d->people().size() == expected && !d->isMerging(); });
    EventLoopGapMeter::spinFor(150);
    meter.stop();
    return done ? meter.longestGapMs() : -1;
}

void BM_BirthdaysImportPastedOverList(benchmark::State& state)
{
    ensureBenchApplication();
    TestPlatform platform;
    const int count = int(state.range(0));
    double gaps[3] = {0, 0, 0};
    const QString answers[3] = {QStringLiteral("Annuler"), QStringLiteral("Ajouter"), QStringLiteral("Remplacer")};
    for (auto _ : state) {
        for (int i = 0; i < 3; ++i) {
            const double gap = importGap(platform, count, answers[i]);
            if (gap < 0) {
                state.SkipWithError("the import did not end as expected");
                return;
            }
            gaps[i] = std::max(gaps[i], gap);
        }
    }
    state.counters["cancel_gap_ms"] = gaps[0];
    state.counters["add_gap_ms"] = gaps[1];
    state.counters["replace_gap_ms"] = gaps[2];
    std::printf("import %d pasted over %d: longest gap %.1f ms (Annuler), %.1f ms (Ajouter), %.1f ms (Remplacer)\n", count,
                count, gaps[0], gaps[1], gaps[2]);
}

void BM_BirthdaysImportCsvFile(benchmark::State& state)
{
    ensureBenchApplication();
    TestPlatform platform;
    const int count = int(state.range(0));
    const QString path = platform.documentsDir() + QStringLiteral("/anniversaires.csv");
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly)) {
            state.SkipWithError("cannot write the list");
            return;
        }
        QByteArray bytes = "\xEF\xBB\xBF" "Prénom;Nom;Date (jour/mois, année facultative);Service\r\n";
        for (int i = 0; i < count; ++i) {
            bytes += firstName(i).toUtf8() + ";Nom" + QByteArray::number(i % 977) + ';'
                + QByteArray::number(1 + i % 28).rightJustified(2, '0') + '/'
                + QByteArray::number(1 + (i / 28) % 12).rightJustified(2, '0')
                + (i % 2 ? "/19" + QByteArray::number(50 + i % 50) : QByteArray()) + ';' + kTeams[i % 5] + "\r\n";
        }
        file.write(bytes);
    }
    double seconds = 0;
    double readSeconds = 0;
    double gap = 0;
    double peakMb = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        {
            QFile file(path);
            file.open(QIODevice::ReadOnly);
            benchmark::DoNotOptimize(TableFile::read(file.readAll(), QStringLiteral("anniversaires.csv")));
        }
        readSeconds = std::max(readSeconds, double(timer.nsecsElapsed()) / 1e9);

        Editor editor(std::nullopt);
        BirthdaysDialog* d = editor.dialog;
        EventLoopGapMeter::spinFor(100);
        d->importButton()->click();
        BirthdayImportDialog* import = nullptr;
        EventLoopGapMeter::spinUntil([&] { return (import = visibleChild<BirthdayImportDialog>(d)) != nullptr; });
        platform.filePicker().enqueuePaths({path});
        resetPeakMemory();
        EventLoopGapMeter meter;
        meter.start();
        timer.restart();
        import->fileButton()->click();
        const bool done = EventLoopGapMeter::spinUntil([&] { return d->people().size() == count; });
        const double elapsed = double(timer.nsecsElapsed()) / 1e9;
        EventLoopGapMeter::spinFor(150);
        meter.stop();
        if (!done) {
            state.SkipWithError("the list was not imported");
            return;
        }
        seconds = std::max(seconds, elapsed);
        gap = std::max(gap, meter.longestGapMs());
        peakMb = std::max(peakMb, memoryMb("VmHWM:"));
    }
    state.counters["import_s"] = seconds;
    state.counters["read_s"] = readSeconds;
    state.counters["import_vs_read"] = seconds / readSeconds;
    state.counters["gap_ms"] = gap;
    state.counters["peak_MB"] = peakMb;
    std::printf("import a %d-row CSV: %.2f s (reading the file into a table alone: %.3f s, ratio %.1f), longest gap %.1f ms, "
                "peak %.0f MB\n",
                count, seconds, readSeconds, seconds / readSeconds, gap, peakMb);
}

}  // namespace

// The file import first: its peak memory is the process's own.
BENCHMARK(BM_BirthdaysImportCsvFile)->Arg(50000)->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BirthdaysOpen)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BirthdaysRemoveOne)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BirthdaysSortAfterEdit)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BirthdaysImportOverList)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BirthdaysClose)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BirthdaysScroll)->Arg(5000)->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BirthdaysSave)->Arg(5000)->Arg(50000)->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BirthdaysImportPastedOverList)->Arg(2000)->Arg(5000)->Iterations(1)->Unit(benchmark::kMillisecond);
