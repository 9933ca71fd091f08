#include "services/local_store.h"

#include "services/programme_notices.h"

#include "platform/background_work.h"
#include "platform/plugin_registry.h"
#include "platform/preference_store.h"
#include "utils/async_mutex.h"
#include "utils/exception_text.h"
#include "utils/json_fields.h"
#include "utils/json_text_writer.h"
#include "utils/json_text_walker.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

#include <QCoro/QCoroTimer>
#include <nlohmann/json.hpp>

#include <QThread>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

const QString LocalStore::playlistsKey = QStringLiteral("vorlane_tamblorin.playlists.v1");
const QString LocalStore::devicesKey = QStringLiteral("vorlane_tamblorin.devices.v1");
const QString LocalStore::schedulesKey = QStringLiteral("vorlane_tamblorin.schedules.v1");

namespace {
using Json = nlohmann::ordered_json;
using namespace std::chrono_literals;

// How long the first of several changes of stored players waits for the
// others to join it in one write (the answers of a check of many players).
constexpr auto kGatheringTime = 200ms;

// Where each kind of record is kept and what identifies it in its list.
template<class T>
struct StoredList;

template<>
struct StoredList<SavedPlaylist> {
    static const QString& key() { return LocalStore::playlistsKey; }
    static QString idOf(const SavedPlaylist& p) { return p.localId(); }
};

template<>
struct StoredList<Device> {
    static const QString& key() { return LocalStore::devicesKey; }
    static QString idOf(const Device& d) { return d.id; }
};

template<>
struct StoredList<DeviceSchedule> {
    static const QString& key() { return LocalStore::schedulesKey; }
    static QString idOf(const DeviceSchedule& s) { return s.deviceId; }
};

// The store is reached on the window's thread; the work given to a worker
// thread holds it by a shared pointer of its own, so that it outlives a
// registry cleared meanwhile.
std::shared_ptr<PreferenceStore> preferences()
{
    return PluginRegistry::instance().preferenceStoreShared();
}

// The operations of the store started and not yet done, whatever their list.
int& pendingOperations()
{
    static int count = 0;
    return count;
}

// Counts one operation for as long as its coroutine runs.
class PendingOperation {
public:
    PendingOperation() { ++pendingOperations(); }
    ~PendingOperation() { --pendingOperations(); }
    PendingOperation(const PendingOperation&) = delete;
    PendingOperation& operator=(const PendingOperation&) = delete;
};

// One mutex per stored list, shared by every LocalStore: screens each make
// their own instance, and their changes of one list must still take turns.
template<class T>
AsyncMutex& mutexOf()
{
    static AsyncMutex mutex;
    return mutex;
}

// Runs body(0) .. body(count - 1) at once, each on a thread of its own (the
// first on the calling one), and rethrows the failure of the lowest slice.
void inSlices(int count, const std::function<void(int)>& body)
{
    std::vector<std::exception_ptr> failures(static_cast<std::size_t>(count));
    const auto run = [&](int slice) {
        try {
            body(slice);
        } catch (...) {
            failures[static_cast<std::size_t>(slice)] = std::current_exception();
        }
    };
    std::vector<std::thread> threads;
    for (int slice = 1; slice < count; ++slice)
        threads.emplace_back(run, slice);
    run(0);
    for (std::thread& thread : threads)
        thread.join();
    for (const std::exception_ptr& failure : failures) {
        if (failure)
            std::rethrow_exception(failure);
    }
}

// How many slices a list of `size` records is turned into or read from at
// once: a large list takes seconds on one thread.
int sliceCount(std::size_t size)
{
    constexpr std::size_t kRecordsPerSlice = 64;
    const int threads = std::clamp(QThread::idealThreadCount(), 1, 8);
    return int(std::min<std::size_t>(std::size_t(threads), size / kRecordsPerSlice + 1));
}

// The byte ranges of the elements of a JSON array text, found without
// parsing them (strings and nesting followed), so that they can be parsed on
// several threads; none when the text is anything else (a whole parse then
// gives the failure).
std::optional<std::vector<std::pair<qsizetype, qsizetype>>> arrayElements(const QByteArray& text)
{
    const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    const qsizetype size = text.size();
    const char* data = text.constData();
    qsizetype i = 0;
    while (i < size && isSpace(data[i]))
        ++i;
    if (i == size || data[i] != '[')
        return std::nullopt;
    ++i;
    std::vector<std::pair<qsizetype, qsizetype>> elements;
    qsizetype start = i;
    int depth = 0;
    JsonTextWalker walker;
    bool closed = false;
    for (; i < size; ++i) {
        const char c = data[i];
        if (!walker.structural(c))
            continue;
        if (c == '[' || c == '{') {
            ++depth;
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        } else if (depth == 0 && (c == ',' || c == ']')) {
            qsizetype begin = start;
            while (begin < i && isSpace(data[begin]))
                ++begin;
            if (begin == i) {
                // Nothing between: only "[]" is an array.
                if (c == ',' || !elements.empty())
                    return std::nullopt;
            } else {
                elements.emplace_back(begin, i);
            }
            start = i + 1;
            if (c == ']') {
                closed = true;
                ++i;
                break;
            }
        }
    }
    while (i < size && isSpace(data[i]))
        ++i;
    if (!closed || i != size)
        return std::nullopt;
    return elements;
}

// Reading and writing run on a worker thread: a large list takes a while to
// parse and to write, and the window must not wait for it.
template<class T>
QList<T> readList(const PreferenceStore& store)
{
    const QString& key = StoredList<T>::key();
    const std::optional<QByteArray> text = store.readDocument(key);
    if (!text || text->isEmpty())
        return {};
    const auto elements = arrayElements(*text);
    if (!elements) {
        const Json json = Json::parse(text->cbegin(), text->cend());
        if (!json.is_array())
            throwJsonTypeError(json, key.toStdString(), "array");
        // Unreachable in practice: an array is found by arrayElements().
        QList<T> list;
        for (const Json& element : json)
            list.append(T::fromJson(element));
        return list;
    }
    const std::size_t size = elements->size();
    const int slices = sliceCount(size);
    std::vector<QList<T>> parts(static_cast<std::size_t>(slices));
    inSlices(slices, [&](int slice) {
        const std::size_t begin = size * std::size_t(slice) / std::size_t(slices);
        const std::size_t end = size * std::size_t(slice + 1) / std::size_t(slices);
        QList<T>& part = parts[std::size_t(slice)];
        part.reserve(qsizetype(end - begin));
        for (std::size_t i = begin; i < end; ++i) {
            const auto [from, to] = (*elements)[i];
            part.append(T::fromJson(Json::parse(text->constData() + from, text->constData() + to)));
        }
    });
    QList<T> list;
    list.reserve(qsizetype(size));
    for (QList<T>& part : parts)
        list.append(std::move(part));
    return list;
}

// A record's stored form, written as its JSON value's dump would write it.
// Programmes are written straight as text: building each one as a JSON value
// first costs several times the writing.
template<class T>
void writeRecord(JsonTextWriter& writer, const T& record)
{
    writer.value(record.toJson());
}

void writeRecord(JsonTextWriter& writer, const SavedPlaylist& programme)
{
    programme.writeJson(writer);
}

// The list's stored text: the JSON array of the records' stored forms, as a
// single dump of that array would write it.
template<class T>
std::string listText(const QList<T>& list)
{
    const std::size_t size = std::size_t(list.size());
    const int slices = sliceCount(size);
    std::vector<std::string> parts(static_cast<std::size_t>(slices));
    inSlices(slices, [&](int slice) {
        const std::size_t begin = size * std::size_t(slice) / std::size_t(slices);
        const std::size_t end = size * std::size_t(slice + 1) / std::size_t(slices);
        JsonTextWriter writer(parts[std::size_t(slice)]);
        for (std::size_t i = begin; i < end; ++i) {
            if (i > begin)
                writer.punctuation(',');
            writeRecord(writer, list.at(qsizetype(i)));
        }
    });
    std::size_t length = 2 + size;
    for (const std::string& part : parts)
        length += part.size();
    std::string text;
    text.reserve(length);
    text += '[';
    bool first = true;
    for (const std::string& part : parts) {
        if (part.empty())
            continue;
        if (!first)
            text += ',';
        text += part;
        first = false;
    }
    text += ']';
    return text;
}

template<class T>
void writeList(PreferenceStore& store, const QList<T>& list)
{
    const std::string text = listText(list);
    store.writeDocument(StoredList<T>::key(), QByteArray::fromRawData(text.data(), qsizetype(text.size())));
}

// Runs `work` on the list, in turn with the other operations on the same
// list, on a worker thread. `work` takes the list read (QList<T>&) and gives
// its result; it writes the list back itself when it changes it.
template<class T, class Work>
auto withList(Work work) -> QCoro::Task<std::invoke_result_t<Work&, PreferenceStore&, QList<T>&>>
{
    using Result = std::invoke_result_t<Work&, PreferenceStore&, QList<T>&>;
    const PendingOperation pending;
    const AsyncMutex::Guard guard = co_await mutexOf<T>().lock();
    const std::shared_ptr<PreferenceStore> store = preferences();
    auto job = runInBackground([store, work = std::move(work)]() mutable -> Result {
        QList<T> list = readList<T>(*store);
        return work(*store, list);
    });
    if constexpr (std::is_void_v<Result>)
        co_await std::move(job);
    else
        co_return co_await std::move(job);
}

template<class T>
QCoro::Task<QList<T>> load()
{
    // The guard is taken as for a change: a load never sees half of one.
    const PendingOperation pending;
    const AsyncMutex::Guard guard = co_await mutexOf<T>().lock();
    const std::shared_ptr<PreferenceStore> store = preferences();
    auto job = runInBackground([store] { return readList<T>(*store); });
    co_return co_await std::move(job);
}

template<class T>
QCoro::Task<void> save(QList<T> list)
{
    const PendingOperation pending;
    const AsyncMutex::Guard guard = co_await mutexOf<T>().lock();
    const std::shared_ptr<PreferenceStore> store = preferences();
    auto job = runInBackground([store, list = std::move(list)] { writeList(*store, list); });
    co_await std::move(job);
}

template<class T>
QCoro::Task<void> upsert(T record)
{
    // Named, not temporaries of the co_await expression: GCC 12 destroys
    // those twice.
    auto change = [record = std::move(record)](PreferenceStore& store, QList<T>& list) mutable {
        const QString id = StoredList<T>::idOf(record);
        bool replaced = false;
        for (T& stored : list) {
            if (StoredList<T>::idOf(stored) == id) {
                stored = std::move(record);
                replaced = true;
                break;
            }
        }
        if (!replaced)
            list.append(std::move(record));
        writeList(store, list);
    };
    auto task = withList<T>(std::move(change));
    co_await std::move(task);
}

template<class T>
QCoro::Task<void> removeAll(QString id)
{
    auto change = [id = std::move(id)](PreferenceStore& store, QList<T>& list) {
        list.removeIf([&id](const T& stored) { return StoredList<T>::idOf(stored) == id; });
        writeList(store, list);
    };
    auto task = withList<T>(std::move(change));
    co_await std::move(task);
}

// The changes of stored players waiting to be written, in the order asked.
struct DeviceChange {
    QString id;
    std::function<void(Device&)> change;
    // Filled once the change is written (or has failed).
    struct Outcome {
        bool done = false;
        bool found = false;
        std::exception_ptr failure;
    };
    std::shared_ptr<Outcome> outcome;
};

QList<DeviceChange>& waitingDeviceChanges()
{
    static QList<DeviceChange> changes;
    return changes;
}

// When the changes now waiting are written at the earliest.
QDeadlineTimer& gatheringEnd()
{
    static QDeadlineTimer end;
    return end;
}

// Applies every change in order and writes the list once when any applied.
// Worker thread.
void applyDeviceChanges(PreferenceStore& store, QList<Device>& list, const QList<DeviceChange>& changes)
{
    bool changed = false;
    for (const DeviceChange& change : changes) {
        for (Device& stored : list) {
            if (stored.id == change.id) {
                change.change(stored);
                change.outcome->found = true;
                changed = true;
                break;
            }
        }
    }
    if (changed)
        writeList(store, list);
}
}  // namespace

QCoro::Task<QList<SavedPlaylist>> LocalStore::loadPlaylists()
{
    return load<SavedPlaylist>();
}

QCoro::Task<void> LocalStore::savePlaylists(QList<SavedPlaylist> playlists)
{
    return save(std::move(playlists));
}

QCoro::Task<void> LocalStore::upsertPlaylist(SavedPlaylist playlist)
{
    const SavedPlaylist stored = playlist;
    co_await upsert(std::move(playlist));
    emit ProgrammeNotices::instance()->stored(stored);
}

QCoro::Task<void> LocalStore::removePlaylist(QString localId)
{
    const QString removed = localId;
    co_await removeAll<SavedPlaylist>(std::move(localId));
    emit ProgrammeNotices::instance()->removed(removed);
}

QCoro::Task<QList<Device>> LocalStore::loadDevices()
{
    return load<Device>();
}

QCoro::Task<void> LocalStore::saveDevices(QList<Device> devices)
{
    return save(std::move(devices));
}

QCoro::Task<void> LocalStore::upsertDevice(Device device)
{
    return upsert(std::move(device));
}

QCoro::Task<void> LocalStore::removeDevice(QString id)
{
    return removeAll<Device>(std::move(id));
}

QString LocalStore::devicesFailureText(std::exception_ptr failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const nlohmann::json::exception&) {
        return QStringLiteral("Liste des écrans enregistrés illisible : les bornes ne peuvent pas être affichées.");
    } catch (...) {
        return exceptionText(std::current_exception());
    }
}

QCoro::Task<bool> LocalStore::updateDeviceIfPresent(QString id, std::function<void(Device&)> change)
{
    // Not a coroutine itself: the coroutine below owns its arguments, and
    // nothing refers to this object once it runs.
    return [](QString id, std::function<void(Device&)> change) -> QCoro::Task<bool> {
        // Changes asked close together are written together: the first one
        // waits a moment for the others, and whoever gets the list next
        // writes every change still waiting, in the order asked. A check of
        // many players thus writes the list a few times, not once per answer.
        const PendingOperation pending;
        const auto outcome = std::make_shared<DeviceChange::Outcome>();
        QList<DeviceChange>& waiting = waitingDeviceChanges();
        if (waiting.isEmpty())
            gatheringEnd() = QDeadlineTimer(kGatheringTime, Qt::PreciseTimer);
        waiting.append(DeviceChange{std::move(id), std::move(change), outcome});
        if (const qint64 left = gatheringEnd().remainingTime(); left > 0) {
            QTimer gathering;
            gathering.setSingleShot(true);
            gathering.start(std::chrono::milliseconds(left));
            co_await gathering;
        }
        {
            const AsyncMutex::Guard guard = co_await mutexOf<Device>().lock();
            if (!outcome->done) {
                const QList<DeviceChange> batch = std::exchange(waitingDeviceChanges(), {});
                const std::shared_ptr<PreferenceStore> store = preferences();
                auto job = runInBackground([store, batch] {
                    QList<Device> list = readList<Device>(*store);
                    applyDeviceChanges(*store, list, batch);
                });
                std::exception_ptr failure;
                try {
                    co_await std::move(job);
                } catch (...) {
                    failure = std::current_exception();
                }
                for (const DeviceChange& done : batch) {
                    done.outcome->done = true;
                    done.outcome->failure = failure;
                }
            }
        }
        if (outcome->failure)
            std::rethrow_exception(outcome->failure);
        co_return outcome->found;
    }(std::move(id), std::move(change));
}

QCoro::Task<QList<DeviceSchedule>> LocalStore::loadSchedules()
{
    return load<DeviceSchedule>();
}

QCoro::Task<void> LocalStore::saveSchedules(QList<DeviceSchedule> schedules)
{
    return save(std::move(schedules));
}

QCoro::Task<void> LocalStore::upsertSchedule(DeviceSchedule schedule)
{
    return upsert(std::move(schedule));
}

QCoro::Task<std::optional<DeviceSchedule>> LocalStore::loadScheduleForDevice(QString deviceId)
{
    return [](QString deviceId) -> QCoro::Task<std::optional<DeviceSchedule>> {
        const QList<DeviceSchedule> schedules = co_await load<DeviceSchedule>();
        for (const DeviceSchedule& schedule : schedules) {
            if (schedule.deviceId == deviceId)
                co_return schedule;
        }
        co_return std::nullopt;
    }(std::move(deviceId));
}

bool LocalStore::finishPendingWork(std::chrono::milliseconds limit)
{
    if (pendingOperations() == 0)
        return true;
    // The operations resume from the event loop: timers (the gathering of
    // player changes) and the ends of the workers' jobs.
    const QDeadlineTimer deadline(limit);
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (pendingOperations() == 0 || deadline.hasExpired())
            loop.quit();
    });
    check.start(5);
    loop.exec();
    return pendingOperations() == 0;
}
