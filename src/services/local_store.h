#pragma once

#include "models/device.h"
#include "models/device_schedule.h"
#include "models/saved_playlist.h"

#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

#include <chrono>
#include <exception>
#include <functional>
#include <optional>

// The application's three stored lists (programmes, players, schedules), each
// kept as one JSON array text in the preference store. Holds nothing between
// calls: every instance reads and writes the same stored values, and screens
// make their own.
//
// An absent or empty value reads as an empty list. A value that cannot be read
// (not JSON, not an array, an element that is not a readable record) makes the
// load fail with nlohmann's parse_error or type_error, and so do the changes
// of that list, before anything is written: the stored text stays as it was.
// A failure of the preference store (PreferenceStoreError) reaches the caller.
//
// Every operation on one list waits for the operations on the same list that
// were started before it, so a change (load, change, save) never interleaves
// with another change of that list. The calls take their arguments by value:
// the caller's objects may go away while a call waits.
class LocalStore {
public:
    static const QString playlistsKey;  // "vorlane_tamblorin.playlists.v1"
    static const QString devicesKey;    // "vorlane_tamblorin.devices.v1"
    static const QString schedulesKey;  // "vorlane_tamblorin.schedules.v1"

    // Programmes, by localId.
    QCoro::Task<QList<SavedPlaylist>> loadPlaylists();
    QCoro::Task<void> savePlaylists(QList<SavedPlaylist> playlists);
    // Replaces the first stored programme with the same localId where it
    // stands, or appends the programme.
    QCoro::Task<void> upsertPlaylist(SavedPlaylist playlist);
    // Drops every programme with that localId and writes the list back, also
    // when nothing was dropped.
    QCoro::Task<void> removePlaylist(QString localId);

    // Players, by id.
    QCoro::Task<QList<Device>> loadDevices();
    QCoro::Task<void> saveDevices(QList<Device> devices);
    QCoro::Task<void> upsertDevice(Device device);
    QCoro::Task<void> removeDevice(QString id);
    // Applies `change` to the first stored player with that id and writes the
    // list back; false, and nothing written, when no such player is stored (a
    // player removed meanwhile stays removed). `change` must keep the id.
    QCoro::Task<bool> updateDeviceIfPresent(QString id, std::function<void(Device&)> change);
    // Why a load or change of the stored players failed, for the operator:
    // "Liste des écrans enregistrés illisible : les bornes ne peuvent pas
    // être affichées." when the stored list is damaged, else the failure's
    // own message (the preference store's, in French).
    static QString devicesFailureText(std::exception_ptr failure);

    // Schedules, by deviceId. Removing a player leaves its schedule stored.
    QCoro::Task<QList<DeviceSchedule>> loadSchedules();
    QCoro::Task<void> saveSchedules(QList<DeviceSchedule> schedules);
    QCoro::Task<void> upsertSchedule(DeviceSchedule schedule);
    // The first stored schedule of that player, or none.
    QCoro::Task<std::optional<DeviceSchedule>> loadScheduleForDevice(QString deviceId);

    // Runs the event loop until every operation asked of the store so far
    // (player changes still gathered for one write included) is done, or
    // `limit` has passed; true when nothing is left. For the end of the
    // application, once its own event loop has returned: what was asked just
    // before quitting is still written. Window's thread only.
    static bool finishPendingWork(std::chrono::milliseconds limit);
};
