#pragma once

#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

// The programme-wide layer shown over photos and videos: a logo, a clock and a
// news ticker. A plain value; a default-constructed overlay is the default
// overlay a new programme starts with (off, clock shown as "HH:mm", no logo,
// no ticker).
//     ProgramOverlay overlay{.enabled = true, .logoLocalPath = path};
struct ProgramOverlay {
    bool enabled = false;
    std::optional<QString> logoLocalPath{};
    bool showClock = true;
    QString clockFormat = QStringLiteral("HH:mm");
    bool newsTickerEnabled = false;
    std::optional<QString> newsTickerFeedUrl{};

    bool operator==(const ProgramOverlay&) const = default;

    bool hasLogo() const;
    // The ticker runs when it is on and has a feed address (enabled is not consulted).
    bool hasNewsTicker() const;

    nlohmann::ordered_json toJson() const;
    // Null gives the default overlay; missing or null keys take their defaults;
    // a value of the wrong kind throws nlohmann's type_error.
    static ProgramOverlay fromJson(const nlohmann::ordered_json& json);
};
