#include "models/playlist_item_type.h"

#include <array>
#include <ostream>
#include <string>
#include <string_view>

namespace {

struct KindNames {
    const char* wire;
    const char* member;
};

constexpr std::array<KindNames, playlistItemTypeCount> kNames{{
    {"image", "image"},
    {"video", "video"},
    {"text", "text"},
    {"clock", "clock"},
    {"html", "html"},
    {"weather", "weather"},
    {"google_reviews", "googleReviews"},
    {"rss", "rss"},
    {"sncf", "sncf"},
    {"sncf_arrivals", "sncfArrivals"},
    {"stock", "stock"},
    {"calendar", "calendar"},
    {"youtube", "youtube"},
    {"funeral", "funeral"},
    {"countdown", "countdown"},
    {"qr_code", "qrCode"},
    {"kpi", "kpi"},
    {"menu", "menu"},
    {"traffic", "traffic"},
    {"horoscope", "horoscope"},
    {"meeting_room", "meetingRoom"},
    {"unknown", "unknown"},
}};

const KindNames& namesOf(PlaylistItemType type)
{
    const auto index = static_cast<std::size_t>(type);
    return kNames[index < kNames.size() ? index : kNames.size() - 1];
}

} // namespace

const char* playlistItemTypeWireNameUtf8(PlaylistItemType type)
{
    return namesOf(type).wire;
}

QString playlistItemTypeWireName(PlaylistItemType type)
{
    return QString::fromLatin1(namesOf(type).wire);
}

PlaylistItemType playlistItemTypeFromWire(const std::string& wireName)
{
    // The last entry is `unknown` itself: the text "unknown" is no known kind.
    for (std::size_t i = 0; i + 1 < kNames.size(); ++i) {
        if (std::string_view(kNames[i].wire) == wireName)
            return static_cast<PlaylistItemType>(i);
    }
    return PlaylistItemType::unknown;
}

PlaylistItemType playlistItemTypeFromWire(const QString& wireName)
{
    return playlistItemTypeFromWire(wireName.toStdString());
}

QString playlistItemTypeText(PlaylistItemType type)
{
    return QStringLiteral("PlaylistItemType.") + QString::fromLatin1(namesOf(type).member);
}

std::ostream& operator<<(std::ostream& out, PlaylistItemType type)
{
    return out << "PlaylistItemType." << namesOf(type).member;
}
