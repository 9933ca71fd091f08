#pragma once

#include "models/playlist_item_type.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <bit>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class JsonTextWriter;

// The text fields of PlaylistItem::Fields, in their order there.
#define VT_PLAYLIST_ITEM_TEXT_FIELDS(X) \
    X(rawType) \
    X(fileName) \
    X(fit) \
    X(transition) \
    X(text) \
    X(bgColor) \
    X(textColor) \
    X(fontFamily) \
    X(textAlign) \
    X(format) \
    X(clockStyle) \
    X(url) \
    X(city) \
    X(units) \
    X(placeId) \
    X(businessName) \
    X(feedUrl) \
    X(feedLabel) \
    X(stopAreaId) \
    X(stationLabel) \
    X(stockSymbol) \
    X(stockLabel) \
    X(calendarId) \
    X(calendarLabel) \
    X(youtubeChannelId) \
    X(youtubeChannelLabel) \
    X(funeralFirstName) \
    X(funeralLastName) \
    X(funeralBirthDate) \
    X(funeralDeathDate) \
    X(funeralHeaderText) \
    X(funeralSecondaryText) \
    X(funeralCeremonyDateTime) \
    X(funeralCeremonyLocation) \
    X(funeralQrLabel) \
    X(funeralQrUrl) \
    X(funeralOccupiedMessage) \
    X(countdownLabel) \
    X(countdownMode) \
    X(countdownTarget) \
    X(qrLabel) \
    X(qrUrl) \
    X(kpiSheetCsvUrl) \
    X(kpiLabel) \
    X(menuSheetCsvUrl) \
    X(menuLabel) \
    X(trafficOriginPlaceId) \
    X(trafficOriginLabel) \
    X(trafficDestinationPlaceId) \
    X(trafficDestinationLabel) \
    X(meetingRoomCalendarId) \
    X(meetingRoomLabel) \
    X(meetingRoomServiceAccountEmail) \
    X(meetingRoomServiceAccountKey) \
    X(meetingRoomBgImagePath) \
    X(meetingRoomBgImageFileName) \
    X(apiKey) \
    X(photoApiKey) \
    X(localFilePath) \
    X(batchGroupId) \
    X(theme)

// One element of a programme: a photo, a video, a text, a clock, a live
// information module, a service module or the legal board. A single flat,
// immutable record with one field per setting of every kind; the kind says
// which fields mean something, the others stay none (std::nullopt).
//
// Module items have the kind `unknown`, name themselves in rawType() and keep
// their settings in extra() (see module_items.h).
//
// Building:
//     PlaylistItem item({.id = "", .type = PlaylistItemType::text, .durationSec = 10, .text = "Bonjour"});
// (designated initialisers must follow the declaration order of Fields).
//
// Changing: copyWith() with the few fields that may change, each none keeping
// the current value; clearDurationSec is the only way to empty a field:
//     item.copyWith({.id = newId});
//     item.copyWith({.durationSec = 20});
//     item.copyWith({.clearDurationSec = true});
//     item.copyWith({.extra = newExtra});   // the given object becomes the copy's extra
//
// Copies are cheap: a copy shares the record's storage, and a copyWith()
// without a new extra shares the extra object of the record it was made from.
// Records have no value equality of their own; fields() gives every field for
// comparisons.
class PlaylistItem {
public:
    using Json = nlohmann::ordered_json;

    struct Fields {
        QString id{};
        PlaylistItemType type = PlaylistItemType::unknown;
        std::optional<QString> rawType{};
        std::optional<qint64> durationSec{};
        std::optional<QString> fileName{};
        std::optional<QString> fit{};
        std::optional<QString> transition{};
        std::optional<bool> mute{};
        std::optional<QString> text{};
        std::optional<QString> bgColor{};
        std::optional<QString> textColor{};
        std::optional<double> fontSize{};
        std::optional<QString> fontFamily{};
        std::optional<QString> textAlign{};
        std::optional<QString> format{};
        std::optional<QString> clockStyle{};
        std::optional<QString> url{};
        std::optional<bool> htmlInteractive{};
        std::optional<QString> city{};
        std::optional<QString> units{};
        std::optional<QString> placeId{};
        std::optional<QString> businessName{};
        std::optional<qint64> reviewsPerPage{};
        std::optional<QString> feedUrl{};
        std::optional<QString> feedLabel{};
        std::optional<QString> stopAreaId{};
        std::optional<QString> stationLabel{};
        std::optional<QString> stockSymbol{};
        std::optional<QString> stockLabel{};
        std::optional<QString> calendarId{};
        std::optional<QString> calendarLabel{};
        std::optional<qint64> maxEvents{};
        std::optional<QString> youtubeChannelId{};
        std::optional<QString> youtubeChannelLabel{};
        std::optional<qint64> youtubeVideoCount{};
        std::optional<QString> funeralFirstName{};
        std::optional<QString> funeralLastName{};
        std::optional<QString> funeralBirthDate{};
        std::optional<QString> funeralDeathDate{};
        std::optional<QString> funeralHeaderText{};
        std::optional<QString> funeralSecondaryText{};
        std::optional<bool> funeralCeremonyEnabled{};
        std::optional<QString> funeralCeremonyDateTime{};
        std::optional<QString> funeralCeremonyLocation{};
        std::optional<bool> funeralQrEnabled{};
        std::optional<QString> funeralQrLabel{};
        std::optional<QString> funeralQrUrl{};
        std::optional<bool> funeralOccupancyEnabled{};
        std::optional<QString> funeralOccupiedMessage{};
        std::optional<QString> countdownLabel{};
        std::optional<QString> countdownMode{};
        std::optional<QString> countdownTarget{};
        std::optional<QString> qrLabel{};
        std::optional<QString> qrUrl{};
        std::optional<QString> kpiSheetCsvUrl{};
        std::optional<QString> kpiLabel{};
        std::optional<QString> menuSheetCsvUrl{};
        std::optional<QString> menuLabel{};
        std::optional<QString> trafficOriginPlaceId{};
        std::optional<QString> trafficOriginLabel{};
        std::optional<QString> trafficDestinationPlaceId{};
        std::optional<QString> trafficDestinationLabel{};
        std::optional<QString> meetingRoomCalendarId{};
        std::optional<QString> meetingRoomLabel{};
        std::optional<QString> meetingRoomServiceAccountEmail{};
        std::optional<QString> meetingRoomServiceAccountKey{};
        std::optional<QString> meetingRoomBgImagePath{};      // local only
        std::optional<QString> meetingRoomBgImageFileName{};
        std::optional<QString> apiKey{};
        std::optional<QString> photoApiKey{};
        std::optional<QString> localFilePath{};               // local only
        std::optional<QString> batchGroupId{};                // local only
        std::optional<QString> theme{};
        // Module settings and every key read from JSON that no field takes.
        // Always an object (null is taken as the empty object).
        Json extra = Json::object();

        bool operator==(const Fields&) const = default;
    };

    // What copyWith() may change. A none value keeps the current one.
    struct Changes {
        std::optional<QString> id{};
        std::optional<qint64> durationSec{};
        bool clearDurationSec = false;  // wins over durationSec
        std::optional<QString> fileName{};
        std::optional<QString> fit{};
        std::optional<QString> transition{};
        std::optional<QString> meetingRoomBgImageFileName{};
        std::optional<Json> extra{};
    };

    // Throws std::invalid_argument when fields.extra is neither an object nor null.
    explicit PlaylistItem(Fields fields);
    PlaylistItem(QString id, PlaylistItemType type);

    PlaylistItem copyWith(Changes changes) const;

    // Every field, extra included (a copy).
    Fields fields() const;

    // Same fields and extra (copies sharing their storage compare at once).
    bool operator==(const PlaylistItem& other) const;

    // ---- Wire and local forms --------------------------------------------
    // The wire form a player reads (defaults of the kind filled in).
    Json toJson() const;
    // The wire form plus the keys only this application needs.
    Json toLocalJson() const;
    // Writes toLocalJson().dump() without building the JSON value.
    void writeLocalJson(JsonTextWriter& writer) const;
    // Reads either form; applies no default. A known key holding a value of the
    // wrong kind throws nlohmann::ordered_json::type_error (so does a value
    // that is not an object).
    static PlaylistItem fromJson(const Json& object);

    // ---- Kind rules -------------------------------------------------------
    bool isMedia() const;
    bool supportsTheme() const;
    bool isMicrosoft365MeetingRoom() const;

    // ---- Module items (module_items.cpp) ----------------------------------
    bool isRoundModule() const;
    bool isRoundWeather() const;
    bool isRoundClock() const;
    Json roundConfig() const;
    bool isInfoModule() const;
    bool isTesmirModule() const;
    Json moduleConfig() const;
    bool isServiceModule() const;
    Json serviceConfig() const;

    // ---- Factories (playlist_item_factories.cpp) --------------------------
    // Each takes the editor's values by name; designated initialisers follow
    // the declaration order below. Every field not named stays none, extra is
    // empty, rawType none. Built-in keys come from ApiKeys.
    struct ImageArgs {
        QString id{};
        qint64 durationSec = 0;
        std::optional<QString> localFilePath{};
        std::optional<QString> batchGroupId{};
    };
    struct TextArgs {
        QString id{};
        qint64 durationSec = 0;
        std::optional<QString> text{};
        std::optional<QString> bgColor{};
        std::optional<QString> textColor{};
        std::optional<double> fontSize{};
        std::optional<QString> fontFamily{};
        std::optional<QString> textAlign{};
        std::optional<QString> localFilePath{};
    };
    struct ClockArgs {
        QString id{};
        qint64 durationSec = 0;
        std::optional<QString> bgColor{};
        std::optional<QString> textColor{};
        std::optional<QString> format{};
        std::optional<QString> clockStyle{};
        std::optional<QString> localFilePath{};
    };
    struct CountdownArgs {
        QString id{};
        qint64 durationSec = 0;
        std::optional<QString> bgColor{};
        std::optional<QString> textColor{};
        std::optional<QString> countdownLabel{};
        std::optional<QString> countdownMode{};  // "daily" when exactly "daily", else "once"
        std::optional<QString> countdownTarget{};
        std::optional<QString> localFilePath{};
    };
    struct QrCodeArgs {
        QString id{};
        qint64 durationSec = 0;
        std::optional<QString> bgColor{};
        std::optional<QString> textColor{};
        std::optional<QString> qrLabel{};
        std::optional<QString> qrUrl{};
        std::optional<QString> localFilePath{};
    };
    struct KpiArgs {
        QString id{};
        qint64 durationSec = 0;
        std::optional<QString> bgColor{};
        std::optional<QString> textColor{};
        std::optional<QString> kpiSheetCsvUrl{};
        std::optional<QString> kpiLabel{};
        std::optional<QString> localFilePath{};
    };
    struct MenuArgs {
        QString id{};
        qint64 durationSec = 0;
        std::optional<QString> bgColor{};
        std::optional<QString> textColor{};
        std::optional<QString> menuSheetCsvUrl{};
        std::optional<QString> menuLabel{};
        std::optional<QString> localFilePath{};
    };
    struct HtmlArgs {
        QString id{};
        qint64 durationSec = 0;
        std::optional<QString> url{};
        bool htmlInteractive = false;  // stored as true, or none
    };
    struct RssArgs {
        QString id{};
        qint64 durationSec = 0;
        std::optional<QString> feedUrl{};
        std::optional<QString> feedLabel{};
    };
    struct WeatherArgs {
        QString id{};
        qint64 durationSec = 0;
        std::optional<QString> bgColor{};  // none: no background colour of its own
        std::optional<QString> city{};
        std::optional<QString> units{};    // "imperial" when exactly "imperial", else "metric"
        std::optional<QString> theme{};    // kept only when exactly "light"
    };
    struct GoogleReviewsArgs {
        QString id{};
        qint64 durationSec = 0;
        std::optional<QString> placeId{};
        std::optional<QString> businessName{};
        std::optional<qint64> reviewsPerPage{};
        std::optional<QString> theme{};
    };
    struct SncfArgs {  // sncf and sncfArrivals
        QString id{};
        qint64 durationSec = 0;
        std::optional<QString> stopAreaId{};
        std::optional<QString> stationLabel{};
        std::optional<QString> theme{};
    };
    struct StockArgs {
        QString id{};
        qint64 durationSec = 0;
        std::optional<QString> bgColor{};
        std::optional<QString> textColor{};
        std::optional<QString> stockSymbol{};
        std::optional<QString> stockLabel{};
        std::optional<QString> theme{};
    };
    struct CalendarArgs {
        QString id{};
        qint64 durationSec = 0;
        std::optional<QString> calendarId{};
        std::optional<QString> calendarLabel{};
        std::optional<qint64> maxEvents{};
        std::optional<QString> theme{};
    };
    struct TrafficArgs {
        QString id{};
        qint64 durationSec = 0;
        std::optional<QString> trafficOriginPlaceId{};
        std::optional<QString> trafficOriginLabel{};
        std::optional<QString> trafficDestinationPlaceId{};
        std::optional<QString> trafficDestinationLabel{};
        std::optional<QString> theme{};
    };
    struct YoutubeArgs {  // never a theme
        QString id{};
        qint64 durationSec = 0;
        std::optional<QString> youtubeChannelId{};
        std::optional<QString> youtubeChannelLabel{};
        std::optional<qint64> youtubeVideoCount{};
    };
    struct HoroscopeArgs {
        QString id{};
        qint64 durationSec = 15;
        std::optional<QString> theme{};
    };
    struct FuneralArgs {
        QString id{};
        qint64 durationSec = 0;
        std::optional<QString> funeralFirstName{};
        std::optional<QString> funeralLastName{};
        std::optional<QString> funeralBirthDate{};
        std::optional<QString> funeralDeathDate{};
        std::optional<QString> funeralHeaderText{};
        std::optional<QString> funeralSecondaryText{};
        std::optional<QString> localFilePath{};  // photo of the deceased
        bool funeralCeremonyEnabled = false;
        std::optional<QString> funeralCeremonyDateTime{};  // kept only with the ceremony
        std::optional<QString> funeralCeremonyLocation{};
        bool funeralQrEnabled = false;
        std::optional<QString> funeralQrLabel{};  // kept only with the QR code
        std::optional<QString> funeralQrUrl{};
        bool funeralOccupancyEnabled = false;
        std::optional<QString> funeralOccupiedMessage{};  // kept only with occupancy on
    };
    struct MeetingRoomArgs {  // always 3600 s
        QString id{};
        std::optional<QString> bgColor{};
        std::optional<QString> meetingRoomCalendarId{};
        std::optional<QString> meetingRoomLabel{};
        std::optional<QString> meetingRoomBgImagePath{};  // background picture
        std::optional<QString> localFilePath{};           // logo
        bool useMicrosoft365 = false;  // false: the calendar service account is used
        std::optional<QString> meetingRoomServiceAccountEmail{};
        std::optional<QString> meetingRoomServiceAccountKey{};
    };

    static PlaylistItem image(ImageArgs args);
    static PlaylistItem text(TextArgs args);
    static PlaylistItem clock(ClockArgs args);
    static PlaylistItem countdown(CountdownArgs args);
    static PlaylistItem qrCode(QrCodeArgs args);
    static PlaylistItem kpi(KpiArgs args);
    static PlaylistItem menu(MenuArgs args);
    static PlaylistItem html(HtmlArgs args);
    static PlaylistItem rss(RssArgs args);
    static PlaylistItem weather(WeatherArgs args);
    static PlaylistItem googleReviews(GoogleReviewsArgs args);
    static PlaylistItem sncf(SncfArgs args);
    static PlaylistItem sncfArrivals(SncfArgs args);
    static PlaylistItem stock(StockArgs args);
    static PlaylistItem calendar(CalendarArgs args);
    static PlaylistItem traffic(TrafficArgs args);
    static PlaylistItem youtube(YoutubeArgs args);
    static PlaylistItem horoscope(HoroscopeArgs args);
    static PlaylistItem funeral(FuneralArgs args);
    static PlaylistItem meetingRoom(MeetingRoomArgs args);

    // ---- Fields -------------------------------------------------------------
    const QString& id() const { return d_->id; }
    PlaylistItemType type() const { return d_->type; }
    const std::optional<QString>& rawType() const { return d_->text(TextField::rawType); }
    const std::optional<qint64>& durationSec() const { return d_->durationSec; }
    const std::optional<QString>& fileName() const { return d_->text(TextField::fileName); }
    const std::optional<QString>& fit() const { return d_->text(TextField::fit); }
    const std::optional<QString>& transition() const { return d_->text(TextField::transition); }
    const std::optional<bool>& mute() const { return d_->mute; }
    const std::optional<QString>& text() const { return d_->text(TextField::text); }
    const std::optional<QString>& bgColor() const { return d_->text(TextField::bgColor); }
    const std::optional<QString>& textColor() const { return d_->text(TextField::textColor); }
    const std::optional<double>& fontSize() const { return d_->fontSize; }
    const std::optional<QString>& fontFamily() const { return d_->text(TextField::fontFamily); }
    const std::optional<QString>& textAlign() const { return d_->text(TextField::textAlign); }
    const std::optional<QString>& format() const { return d_->text(TextField::format); }
    const std::optional<QString>& clockStyle() const { return d_->text(TextField::clockStyle); }
    const std::optional<QString>& url() const { return d_->text(TextField::url); }
    const std::optional<bool>& htmlInteractive() const { return d_->htmlInteractive; }
    const std::optional<QString>& city() const { return d_->text(TextField::city); }
    const std::optional<QString>& units() const { return d_->text(TextField::units); }
    const std::optional<QString>& placeId() const { return d_->text(TextField::placeId); }
    const std::optional<QString>& businessName() const { return d_->text(TextField::businessName); }
    const std::optional<qint64>& reviewsPerPage() const { return d_->reviewsPerPage; }
    const std::optional<QString>& feedUrl() const { return d_->text(TextField::feedUrl); }
    const std::optional<QString>& feedLabel() const { return d_->text(TextField::feedLabel); }
    const std::optional<QString>& stopAreaId() const { return d_->text(TextField::stopAreaId); }
    const std::optional<QString>& stationLabel() const { return d_->text(TextField::stationLabel); }
    const std::optional<QString>& stockSymbol() const { return d_->text(TextField::stockSymbol); }
    const std::optional<QString>& stockLabel() const { return d_->text(TextField::stockLabel); }
    const std::optional<QString>& calendarId() const { return d_->text(TextField::calendarId); }
    const std::optional<QString>& calendarLabel() const { return d_->text(TextField::calendarLabel); }
    const std::optional<qint64>& maxEvents() const { return d_->maxEvents; }
    const std::optional<QString>& youtubeChannelId() const { return d_->text(TextField::youtubeChannelId); }
    const std::optional<QString>& youtubeChannelLabel() const { return d_->text(TextField::youtubeChannelLabel); }
    const std::optional<qint64>& youtubeVideoCount() const { return d_->youtubeVideoCount; }
    const std::optional<QString>& funeralFirstName() const { return d_->text(TextField::funeralFirstName); }
    const std::optional<QString>& funeralLastName() const { return d_->text(TextField::funeralLastName); }
    const std::optional<QString>& funeralBirthDate() const { return d_->text(TextField::funeralBirthDate); }
    const std::optional<QString>& funeralDeathDate() const { return d_->text(TextField::funeralDeathDate); }
    const std::optional<QString>& funeralHeaderText() const { return d_->text(TextField::funeralHeaderText); }
    const std::optional<QString>& funeralSecondaryText() const { return d_->text(TextField::funeralSecondaryText); }
    const std::optional<bool>& funeralCeremonyEnabled() const { return d_->funeralCeremonyEnabled; }
    const std::optional<QString>& funeralCeremonyDateTime() const { return d_->text(TextField::funeralCeremonyDateTime); }
    const std::optional<QString>& funeralCeremonyLocation() const { return d_->text(TextField::funeralCeremonyLocation); }
    const std::optional<bool>& funeralQrEnabled() const { return d_->funeralQrEnabled; }
    const std::optional<QString>& funeralQrLabel() const { return d_->text(TextField::funeralQrLabel); }
    const std::optional<QString>& funeralQrUrl() const { return d_->text(TextField::funeralQrUrl); }
    const std::optional<bool>& funeralOccupancyEnabled() const { return d_->funeralOccupancyEnabled; }
    const std::optional<QString>& funeralOccupiedMessage() const { return d_->text(TextField::funeralOccupiedMessage); }
    const std::optional<QString>& countdownLabel() const { return d_->text(TextField::countdownLabel); }
    const std::optional<QString>& countdownMode() const { return d_->text(TextField::countdownMode); }
    const std::optional<QString>& countdownTarget() const { return d_->text(TextField::countdownTarget); }
    const std::optional<QString>& qrLabel() const { return d_->text(TextField::qrLabel); }
    const std::optional<QString>& qrUrl() const { return d_->text(TextField::qrUrl); }
    const std::optional<QString>& kpiSheetCsvUrl() const { return d_->text(TextField::kpiSheetCsvUrl); }
    const std::optional<QString>& kpiLabel() const { return d_->text(TextField::kpiLabel); }
    const std::optional<QString>& menuSheetCsvUrl() const { return d_->text(TextField::menuSheetCsvUrl); }
    const std::optional<QString>& menuLabel() const { return d_->text(TextField::menuLabel); }
    const std::optional<QString>& trafficOriginPlaceId() const { return d_->text(TextField::trafficOriginPlaceId); }
    const std::optional<QString>& trafficOriginLabel() const { return d_->text(TextField::trafficOriginLabel); }
    const std::optional<QString>& trafficDestinationPlaceId() const { return d_->text(TextField::trafficDestinationPlaceId); }
    const std::optional<QString>& trafficDestinationLabel() const { return d_->text(TextField::trafficDestinationLabel); }
    const std::optional<QString>& meetingRoomCalendarId() const { return d_->text(TextField::meetingRoomCalendarId); }
    const std::optional<QString>& meetingRoomLabel() const { return d_->text(TextField::meetingRoomLabel); }
    const std::optional<QString>& meetingRoomServiceAccountEmail() const { return d_->text(TextField::meetingRoomServiceAccountEmail); }
    const std::optional<QString>& meetingRoomServiceAccountKey() const { return d_->text(TextField::meetingRoomServiceAccountKey); }
    const std::optional<QString>& meetingRoomBgImagePath() const { return d_->text(TextField::meetingRoomBgImagePath); }
    const std::optional<QString>& meetingRoomBgImageFileName() const { return d_->text(TextField::meetingRoomBgImageFileName); }
    const std::optional<QString>& apiKey() const { return d_->text(TextField::apiKey); }
    const std::optional<QString>& photoApiKey() const { return d_->text(TextField::photoApiKey); }
    const std::optional<QString>& localFilePath() const { return d_->text(TextField::localFilePath); }
    const std::optional<QString>& batchGroupId() const { return d_->text(TextField::batchGroupId); }
    const std::optional<QString>& theme() const { return d_->text(TextField::theme); }
    const Json& extra() const { return *extra_; }

private:
    // The text fields by number, for the record's storage.
    enum class TextField : std::uint8_t {
#define VT_ENUMERATOR(name) name,
        VT_PLAYLIST_ITEM_TEXT_FIELDS(VT_ENUMERATOR)
#undef VT_ENUMERATOR
        count
    };
    static_assert(std::size_t(TextField::count) <= 64);

    // What a record holds: the fields that are not texts as they are, and of
    // the text fields only those that are set, one after the other in field
    // order, with a bit each in `present`. Most items set a handful of the
    // sixty text fields: a list of a hundred thousand items would otherwise
    // hold megabytes of empty ones.
    struct Record {
        QString id;
        PlaylistItemType type = PlaylistItemType::unknown;
        std::optional<bool> mute;
        std::optional<bool> htmlInteractive;
        std::optional<bool> funeralCeremonyEnabled;
        std::optional<bool> funeralQrEnabled;
        std::optional<bool> funeralOccupancyEnabled;
        std::optional<double> fontSize;
        std::optional<qint64> durationSec;
        std::optional<qint64> reviewsPerPage;
        std::optional<qint64> maxEvents;
        std::optional<qint64> youtubeVideoCount;
        std::uint64_t present = 0;
        std::vector<std::optional<QString>> texts;

        // The texts are kept in field order, so equal records are equal member by member.
        bool operator==(const Record&) const = default;

        const std::optional<QString>& text(TextField field) const
        {
            static const std::optional<QString> none;
            const std::uint64_t bit = std::uint64_t(1) << unsigned(field);
            if ((present & bit) == 0)
                return none;
            return texts[std::size_t(std::popcount(present & (bit - 1)))];
        }
    };

    PlaylistItem(std::shared_ptr<const Record> record, std::shared_ptr<const Json> extra);

    // Every field but extra; extra apart so that copies can share it.
    std::shared_ptr<const Record> d_;
    std::shared_ptr<const Json> extra_;
};
