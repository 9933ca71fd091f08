#pragma once

#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

// A player's answer to its information path; read once, never changed.
struct DeviceInfo {
    QString id;                                     // empty when absent
    int width = 0;                                  // screen width in pixels
    int height = 0;                                 // screen height in pixels
    std::optional<QString> currentPlaylistVersion;
    std::optional<QString> currentPlaylistName;
    std::optional<int> batteryPercent;
    std::optional<QString> appVersion;              // the player software's version
    QString orientationMode = QStringLiteral("auto");  // an orientation wire name, as reported
    int faceCount = 1;
    std::optional<QString> screenType;              // a ScreenType wire name, as reported
    std::optional<QString> shortId;
    std::optional<QString> board;
    std::optional<bool> vorlaneBoard;

    // Absent or null keys take the defaults above. Integers accept any number
    // (truncated); texts must be text, the flag a boolean; "name" and
    // "faceBPlaylistName" must be text when present but are not kept. A value
    // of the wrong kind makes the whole answer unreadable (nlohmann's
    // type_error).
    static DeviceInfo fromJson(const nlohmann::ordered_json& json);

    bool operator==(const DeviceInfo&) const = default;
};
