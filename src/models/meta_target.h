#pragma once

#include <QString>

#include <nlohmann/json.hpp>

// Where one publication stands on one destination (Facebook, Instagram or
// TikTok), as the web service reports it.
struct MetaTarget {
    QString state = QStringLiteral("skip");  // "skip", "done", "error", or still in progress
    QString error;                            // the error code when state is "error"
    QString detail;                           // the service's own explanation
    QString url;                              // the published post, once done

    bool failed() const { return state == QLatin1String("error"); }
    bool done() const { return state == QLatin1String("done"); }
    bool skipped() const { return state == QLatin1String("skip"); }

    // A value that is not an object is a skipped target; members that are not
    // texts read as empty, and an empty state as "skip".
    static MetaTarget fromJson(const nlohmann::ordered_json& value);

    bool operator==(const MetaTarget&) const = default;
};
