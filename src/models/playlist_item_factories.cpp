// The named factories of PlaylistItem: one per kind that has its own editor.
#include "models/playlist_item.h"

#include "config/api_keys.h"

namespace {

// A factory that takes a theme keeps only the light one.
std::optional<QString> themeOrNull(const std::optional<QString>& theme)
{
    if (theme == QStringLiteral("light"))
        return QStringLiteral("light");
    return std::nullopt;
}

} // namespace

PlaylistItem PlaylistItem::image(ImageArgs a)
{
    return PlaylistItem(Fields{
        .id = std::move(a.id),
        .type = PlaylistItemType::image,
        .durationSec = a.durationSec,
        .fit = QStringLiteral("cover"),
        .transition = QStringLiteral("fade"),
        .localFilePath = std::move(a.localFilePath),
        .batchGroupId = std::move(a.batchGroupId),
    });
}

PlaylistItem PlaylistItem::text(TextArgs a)
{
    return PlaylistItem(Fields{
        .id = std::move(a.id),
        .type = PlaylistItemType::text,
        .durationSec = a.durationSec,
        .text = std::move(a.text),
        .bgColor = std::move(a.bgColor),
        .textColor = std::move(a.textColor),
        .fontSize = a.fontSize,
        .fontFamily = std::move(a.fontFamily),
        .textAlign = std::move(a.textAlign),
        .localFilePath = std::move(a.localFilePath),
    });
}

PlaylistItem PlaylistItem::clock(ClockArgs a)
{
    return PlaylistItem(Fields{
        .id = std::move(a.id),
        .type = PlaylistItemType::clock,
        .durationSec = a.durationSec,
        .bgColor = std::move(a.bgColor),
        .textColor = std::move(a.textColor),
        .format = std::move(a.format),
        .clockStyle = std::move(a.clockStyle),
        .localFilePath = std::move(a.localFilePath),
    });
}

PlaylistItem PlaylistItem::countdown(CountdownArgs a)
{
    const bool daily = a.countdownMode == QStringLiteral("daily");
    return PlaylistItem(Fields{
        .id = std::move(a.id),
        .type = PlaylistItemType::countdown,
        .durationSec = a.durationSec,
        .bgColor = std::move(a.bgColor),
        .textColor = std::move(a.textColor),
        .countdownLabel = std::move(a.countdownLabel),
        .countdownMode = daily ? QStringLiteral("daily") : QStringLiteral("once"),
        .countdownTarget = std::move(a.countdownTarget),
        .localFilePath = std::move(a.localFilePath),
    });
}

PlaylistItem PlaylistItem::qrCode(QrCodeArgs a)
{
    return PlaylistItem(Fields{
        .id = std::move(a.id),
        .type = PlaylistItemType::qrCode,
        .durationSec = a.durationSec,
        .bgColor = std::move(a.bgColor),
        .textColor = std::move(a.textColor),
        .qrLabel = std::move(a.qrLabel),
        .qrUrl = std::move(a.qrUrl),
        .localFilePath = std::move(a.localFilePath),
    });
}

PlaylistItem PlaylistItem::kpi(KpiArgs a)
{
    return PlaylistItem(Fields{
        .id = std::move(a.id),
        .type = PlaylistItemType::kpi,
        .durationSec = a.durationSec,
        .bgColor = std::move(a.bgColor),
        .textColor = std::move(a.textColor),
        .kpiSheetCsvUrl = std::move(a.kpiSheetCsvUrl),
        .kpiLabel = std::move(a.kpiLabel),
        .localFilePath = std::move(a.localFilePath),
    });
}

PlaylistItem PlaylistItem::menu(MenuArgs a)
{
    return PlaylistItem(Fields{
        .id = std::move(a.id),
        .type = PlaylistItemType::menu,
        .durationSec = a.durationSec,
        .bgColor = std::move(a.bgColor),
        .textColor = std::move(a.textColor),
        .menuSheetCsvUrl = std::move(a.menuSheetCsvUrl),
        .menuLabel = std::move(a.menuLabel),
        .localFilePath = std::move(a.localFilePath),
    });
}

PlaylistItem PlaylistItem::html(HtmlArgs a)
{
    return PlaylistItem(Fields{
        .id = std::move(a.id),
        .type = PlaylistItemType::html,
        .durationSec = a.durationSec,
        .url = std::move(a.url),
        .htmlInteractive = a.htmlInteractive ? std::optional<bool>(true) : std::nullopt,
    });
}

PlaylistItem PlaylistItem::rss(RssArgs a)
{
    return PlaylistItem(Fields{
        .id = std::move(a.id),
        .type = PlaylistItemType::rss,
        .durationSec = a.durationSec,
        .feedUrl = std::move(a.feedUrl),
        .feedLabel = std::move(a.feedLabel),
    });
}

PlaylistItem PlaylistItem::weather(WeatherArgs a)
{
    const bool imperial = a.units == QStringLiteral("imperial");
    return PlaylistItem(Fields{
        .id = std::move(a.id),
        .type = PlaylistItemType::weather,
        .durationSec = a.durationSec,
        .bgColor = std::move(a.bgColor),
        .city = std::move(a.city),
        .units = imperial ? QStringLiteral("imperial") : QStringLiteral("metric"),
        .apiKey = ApiKeys::openWeatherMapKey(),
        .photoApiKey = ApiKeys::photoServiceKey(),
        .theme = themeOrNull(a.theme),
    });
}

PlaylistItem PlaylistItem::googleReviews(GoogleReviewsArgs a)
{
    return PlaylistItem(Fields{
        .id = std::move(a.id),
        .type = PlaylistItemType::googleReviews,
        .durationSec = a.durationSec,
        .placeId = std::move(a.placeId),
        .businessName = std::move(a.businessName),
        .reviewsPerPage = a.reviewsPerPage,
        .apiKey = ApiKeys::googleApiKey(),
        .theme = themeOrNull(a.theme),
    });
}

namespace {

PlaylistItem railwayItem(PlaylistItem::SncfArgs a, PlaylistItemType type)
{
    return PlaylistItem(PlaylistItem::Fields{
        .id = std::move(a.id),
        .type = type,
        .durationSec = a.durationSec,
        .stopAreaId = std::move(a.stopAreaId),
        .stationLabel = std::move(a.stationLabel),
        .apiKey = ApiKeys::sncfToken(),
        .theme = themeOrNull(a.theme),
    });
}

} // namespace

PlaylistItem PlaylistItem::sncf(SncfArgs a)
{
    return railwayItem(std::move(a), PlaylistItemType::sncf);
}

PlaylistItem PlaylistItem::sncfArrivals(SncfArgs a)
{
    return railwayItem(std::move(a), PlaylistItemType::sncfArrivals);
}

PlaylistItem PlaylistItem::stock(StockArgs a)
{
    return PlaylistItem(Fields{
        .id = std::move(a.id),
        .type = PlaylistItemType::stock,
        .durationSec = a.durationSec,
        .bgColor = std::move(a.bgColor),
        .textColor = std::move(a.textColor),
        .stockSymbol = std::move(a.stockSymbol),
        .stockLabel = std::move(a.stockLabel),
        .apiKey = ApiKeys::twelveDataKey(),
        .photoApiKey = ApiKeys::photoServiceKey(),
        .theme = themeOrNull(a.theme),
    });
}

PlaylistItem PlaylistItem::calendar(CalendarArgs a)
{
    return PlaylistItem(Fields{
        .id = std::move(a.id),
        .type = PlaylistItemType::calendar,
        .durationSec = a.durationSec,
        .calendarId = std::move(a.calendarId),
        .calendarLabel = std::move(a.calendarLabel),
        .maxEvents = a.maxEvents,
        .apiKey = ApiKeys::googleApiKey(),
        .theme = themeOrNull(a.theme),
    });
}

PlaylistItem PlaylistItem::traffic(TrafficArgs a)
{
    return PlaylistItem(Fields{
        .id = std::move(a.id),
        .type = PlaylistItemType::traffic,
        .durationSec = a.durationSec,
        .trafficOriginPlaceId = std::move(a.trafficOriginPlaceId),
        .trafficOriginLabel = std::move(a.trafficOriginLabel),
        .trafficDestinationPlaceId = std::move(a.trafficDestinationPlaceId),
        .trafficDestinationLabel = std::move(a.trafficDestinationLabel),
        .apiKey = ApiKeys::googleApiKey(),
        .theme = themeOrNull(a.theme),
    });
}

PlaylistItem PlaylistItem::youtube(YoutubeArgs a)
{
    return PlaylistItem(Fields{
        .id = std::move(a.id),
        .type = PlaylistItemType::youtube,
        .durationSec = a.durationSec,
        .youtubeChannelId = std::move(a.youtubeChannelId),
        .youtubeChannelLabel = std::move(a.youtubeChannelLabel),
        .youtubeVideoCount = a.youtubeVideoCount,
        .apiKey = ApiKeys::googleApiKey(),
    });
}

PlaylistItem PlaylistItem::horoscope(HoroscopeArgs a)
{
    return PlaylistItem(Fields{
        .id = std::move(a.id),
        .type = PlaylistItemType::horoscope,
        .durationSec = a.durationSec,
        .apiKey = ApiKeys::horoscopeKey(),
        .theme = themeOrNull(a.theme),
    });
}

PlaylistItem PlaylistItem::funeral(FuneralArgs a)
{
    const bool ceremony = a.funeralCeremonyEnabled;
    const bool qr = a.funeralQrEnabled;
    const bool occupancy = a.funeralOccupancyEnabled;
    return PlaylistItem(Fields{
        .id = std::move(a.id),
        .type = PlaylistItemType::funeral,
        .durationSec = a.durationSec,
        .funeralFirstName = std::move(a.funeralFirstName),
        .funeralLastName = std::move(a.funeralLastName),
        .funeralBirthDate = std::move(a.funeralBirthDate),
        .funeralDeathDate = std::move(a.funeralDeathDate),
        .funeralHeaderText = std::move(a.funeralHeaderText),
        .funeralSecondaryText = std::move(a.funeralSecondaryText),
        .funeralCeremonyEnabled = ceremony,
        .funeralCeremonyDateTime = ceremony ? std::move(a.funeralCeremonyDateTime) : std::nullopt,
        .funeralCeremonyLocation = ceremony ? std::move(a.funeralCeremonyLocation) : std::nullopt,
        .funeralQrEnabled = qr,
        .funeralQrLabel = qr ? std::move(a.funeralQrLabel) : std::nullopt,
        .funeralQrUrl = qr ? std::move(a.funeralQrUrl) : std::nullopt,
        .funeralOccupancyEnabled = occupancy ? std::optional<bool>(true) : std::nullopt,
        .funeralOccupiedMessage = occupancy ? std::move(a.funeralOccupiedMessage) : std::nullopt,
        .localFilePath = std::move(a.localFilePath),
    });
}

PlaylistItem PlaylistItem::meetingRoom(MeetingRoomArgs a)
{
    // The room's own credential (a linked Microsoft 365 organisation) only when
    // asked for; otherwise the calendar service account reads the room.
    std::optional<QString> email = a.useMicrosoft365 ? std::move(a.meetingRoomServiceAccountEmail)
                                                     : ApiKeys::calendarServiceAccountEmail();
    std::optional<QString> key = a.useMicrosoft365 ? std::move(a.meetingRoomServiceAccountKey)
                                                   : ApiKeys::calendarServiceAccountKey();
    return PlaylistItem(Fields{
        .id = std::move(a.id),
        .type = PlaylistItemType::meetingRoom,
        .durationSec = 3600,
        .bgColor = std::move(a.bgColor),
        .meetingRoomCalendarId = std::move(a.meetingRoomCalendarId),
        .meetingRoomLabel = std::move(a.meetingRoomLabel),
        .meetingRoomServiceAccountEmail = std::move(email),
        .meetingRoomServiceAccountKey = std::move(key),
        .meetingRoomBgImagePath = std::move(a.meetingRoomBgImagePath),
        .localFilePath = std::move(a.localFilePath),
    });
}
