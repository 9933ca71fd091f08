#pragma once

#include <QString>

#include <iosfwd>

// The kind of a programme item. The order is the index order of the kinds;
// `unknown` covers every module item, which carries its own wire type name
// in PlaylistItem::rawType().
enum class PlaylistItemType {
    image,
    video,
    text,
    clock,
    html,
    weather,
    googleReviews,
    rss,
    sncf,
    sncfArrivals,
    stock,
    calendar,
    youtube,
    funeral,
    countdown,
    qrCode,
    kpi,
    menu,
    traffic,
    horoscope,
    meetingRoom,
    unknown,
};

inline constexpr int playlistItemTypeCount = 22;

// The text an item's "type" key holds for a kind ("google_reviews" for
// googleReviews...). For `unknown` it is "unknown"; an item writes its rawType
// instead when it has one.
QString playlistItemTypeWireName(PlaylistItemType type);
const char* playlistItemTypeWireNameUtf8(PlaylistItemType type);

// Exact, case-sensitive match against the 21 known wire names; any other text,
// the empty text included, gives `unknown`.
PlaylistItemType playlistItemTypeFromWire(const QString& wireName);
PlaylistItemType playlistItemTypeFromWire(const std::string& wireName);

// Diagnostic text form: "PlaylistItemType." followed by the member name.
QString playlistItemTypeText(PlaylistItemType type);
std::ostream& operator<<(std::ostream& out, PlaylistItemType type);
