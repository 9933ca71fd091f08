#pragma once

#include <QDateTime>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

// A paired player as the application stores it. A plain mutable record: each
// screen loads its own copies and writes a changed record back whole.
struct Device {
    static constexpr int defaultPort = 8090;

    QString id;
    QString name;  // may be empty
    QString ip;    // kept as stored
    int port = defaultPort;
    std::optional<QDateTime> lastSeenAt;  // local time of the last successful contact
    std::optional<QString> screenType;    // a ScreenType wire name, held as text
    bool screenTypePending = false;       // chosen type not yet sent to the player

    // "id" must be text. "name"/"ip": text, absent or null (empty text).
    // "port": any number, truncated; absent or null gives 8090. "lastSeenAt":
    // ISO 8601 text, absent/null/unreadable gives none. "screenType": text
    // kept as is. "screenTypePending": only the JSON value true sets it.
    // A value of the wrong kind throws nlohmann's type_error.
    static Device fromJson(const nlohmann::ordered_json& json);

    // Keys in order: id, name, ip, port, lastSeenAt (when set), screenType
    // (when set), screenTypePending (only when true).
    nlohmann::ordered_json toJson() const;

    bool operator==(const Device&) const = default;
};

// Reachability of a player as the lists show it; never stored.
enum class DeviceStatus { unknown, checking, online, offline };
