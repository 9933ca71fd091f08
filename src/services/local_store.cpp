#include "services/local_store.h"

#include "platform/plugin_registry.h"
#include "platform/preference_store.h"
#include "utils/async_mutex.h"
#include "utils/json_fields.h"

#include <nlohmann/json.hpp>

#include <map>
#include <utility>

const QString LocalStore::playlistsKey = QStringLiteral("vorlane_tamblorin.playlists.v1");
const QString LocalStore::devicesKey = QStringLiteral("vorlane_tamblorin.devices.v1");
const QString LocalStore::schedulesKey = QStringLiteral("vorlane_tamblorin.schedules.v1");

namespace {
using Json = nlohmann::ordered_json;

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

PreferenceStore& preferences()
{
    return PluginRegistry::instance().preferenceStore();
}

// One mutex per stored list, shared by every LocalStore: screens each make
// their own instance, and their changes of one list must still take turns.
template<class T>
AsyncMutex& mutexOf()
{
    static AsyncMutex mutex;
    return mutex;
}

template<class T>
QList<T> readList()
{
    const QString& key = StoredList<T>::key();
    const std::optional<QString> text = preferences().getString(key);
    QList<T> list;
    if (!text || text->isEmpty())
        return list;
    const Json json = Json::parse(text->toStdString());
    if (!json.is_array())
        throwJsonTypeError(json, key.toStdString(), "array");
    list.reserve(static_cast<qsizetype>(json.size()));
    for (const Json& element : json)
        list.append(T::fromJson(element));
    return list;
}

template<class T>
void writeList(const QList<T>& list)
{
    Json array = Json::array();
    for (const T& record : list)
        array.push_back(record.toJson());
    preferences().setString(StoredList<T>::key(), QString::fromStdString(array.dump()));
}

template<class T>
QCoro::Task<QList<T>> load()
{
    const AsyncMutex::Guard guard = co_await mutexOf<T>().lock();
    co_return readList<T>();
}

template<class T>
QCoro::Task<void> save(QList<T> list)
{
    const AsyncMutex::Guard guard = co_await mutexOf<T>().lock();
    writeList(list);
}

template<class T>
QCoro::Task<void> upsert(T record)
{
    const AsyncMutex::Guard guard = co_await mutexOf<T>().lock();
    QList<T> list = readList<T>();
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
    writeList(list);
}

template<class T>
QCoro::Task<void> removeAll(QString id)
{
    const AsyncMutex::Guard guard = co_await mutexOf<T>().lock();
    QList<T> list = readList<T>();
    list.removeIf([&id](const T& stored) { return StoredList<T>::idOf(stored) == id; });
    writeList(list);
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
        const AsyncMutex::Guard guard = co_await mutexOf<Device>().lock();
        QList<Device> list = readList<Device>();
        for (Device& stored : list) {
            if (stored.id == id) {
                change(stored);
                writeList(list);
                co_return true;
            }
        }
        co_return false;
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
        const AsyncMutex::Guard guard = co_await mutexOf<DeviceSchedule>().lock();
        for (const DeviceSchedule& schedule : readList<DeviceSchedule>()) {
            if (schedule.deviceId == deviceId)
                co_return schedule;
        }
        co_return std::nullopt;
    }(std::move(deviceId));
}
