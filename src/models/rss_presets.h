#pragma once

#include <QList>
#include <QString>

// A news feed offered in the pickers instead of a bare address.
struct RssPreset {
    QString label;  // French name shown in the pickers
    QString url;    // the feed's address

    bool operator==(const RssPreset&) const = default;
};

// The general news feeds, in the order they are offered.
const QList<RssPreset>& rssPresets();
