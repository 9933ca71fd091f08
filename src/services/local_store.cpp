#include "services/local_store.h"

#include "platform/background_work.h"
#include "platform/plugin_registry.h"
#include "platform/preference_store.h"
#include "utils/async_mutex.h"
#include "utils/json_fields.h"

#include <QDeadlineTimer>
#include <QTimer>

#include <QCoro/QCoroTimer>
#include <nlohmann/json.hpp>

#include <chrono>
#include <memory>
#include <utility>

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

// One mutex per stored list, shared by every LocalStore: screens each make
// their own instance, and their changes of one list must still take turns.
template<class T>
AsyncMutex& mutexOf()
{
    static AsyncMutex mutex;
    return mutex;
}

// Reading and writing run on a worker thread: a large list takes a while to
// parse and to write, and the window must not wait for it.
template<class T>
QList<T> readList(const PreferenceStore& store)
{
    const QString& key = StoredList<T>::key();
    const std::optional<QByteArray> text = store.readDocument(key);
    QList<T> list;
    if (!text || text->isEmpty())
        return list;
    const Json json = Json::parse(text->cbegin(), text->cend());
    if (!json.is_array())
        throwJsonTypeError(json, key.toStdString(), "array");
    list.reserve(static_cast<qsizetype>(json.size()));
    for (const Json& element : json)
        list.append(T::fromJson(element));
    return list;
}

template<class T>
void writeList(PreferenceStore& store, const QList<T>& list)
{
    Json array = Json::array();
    array.get_ref<Json::array_t&>().reserve(static_cast<std::size_t>(list.size()));
    for (const T& record : list)
        array.push_back(record.toJson());
    const std::string text = array.dump();
    store.writeDocument(StoredList<T>::key(), QByteArray::fromRawData(text.data(), qsizetype(text.size())));
}

// Runs `work` on the list, in turn with the other operations on the same
// list, on a worker thread. `work` takes the list read (QList<T>&) and gives
// its result; it writes the list back itself when it changes it.
template<class T, class Work>
auto withList(Work work) -> QCoro::Task<std::invoke_result_t<Work&, PreferenceStore&, QList<T>&>>
{
    using Result = std::invoke_result_t<Work&, PreferenceStore&, QList<T>&>;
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
    const AsyncMutex::Guard guard = co_await mutexOf<T>().lock();
    const std::shared_ptr<PreferenceStore> store = preferences();
    auto job = runInBackground([store] { return readList<T>(*store); });
    co_return co_await std::move(job);
}

template<class T>
QCoro::Task<void> save(QList<T> list)
{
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
    return upsert(std::move(playlist));
}

QCoro::Task<void> LocalStore::removePlaylist(QString localId)
{
    return removeAll<SavedPlaylist>(std::move(localId));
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

QCoro::Task<bool> LocalStore::updateDeviceIfPresent(QString id, std::function<void(Device&)> change)
{
    // Not a coroutine itself: the coroutine below owns its arguments, and
    // nothing refers to this object once it runs.
    return [](QString id, std::function<void(Device&)> change) -> QCoro::Task<bool> {
        // Changes asked close together are written together: the first one
        // waits a moment for the others, and whoever gets the list next
        // writes every change still waiting, in the order asked. A check of
        // many players thus writes the list a few times, not once per answer.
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
