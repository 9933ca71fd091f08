#include "models/playlist_item.h"

#include "config/api_keys.h"
#include "utils/json_fields.h"
#include "utils/json_text_writer.h"

#include <stdexcept>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace {

using Json = PlaylistItem::Json;
using Fields = PlaylistItem::Fields;

// The value of one of an item's keys: a text (the item's own, pointed at, or
// one of its own), a word of this code, a whole or real number, true or
// false, or null. Goes into a JSON object as that JSON value, or is written
// straight as text.
class KeyValue {
public:
    KeyValue(std::nullptr_t) {}
    KeyValue(const char* word) : kind_(Kind::word), word_(word) {}
    KeyValue(bool value) : kind_(Kind::boolean), boolean_(value) {}
    KeyValue(double value) : kind_(Kind::real), real_(value) {}
    static KeyValue integer(std::int64_t value)
    {
        KeyValue v(nullptr);
        v.kind_ = Kind::integer;
        v.integer_ = value;
        return v;
    }
    // Points at `text`, which must outlive the value.
    static KeyValue textOf(const QString& text)
    {
        KeyValue v(nullptr);
        v.kind_ = Kind::text;
        v.text_ = &text;
        return v;
    }
    static KeyValue ownText(QString text)
    {
        KeyValue v(nullptr);
        v.kind_ = Kind::ownText;
        v.ownText_ = std::move(text);
        return v;
    }

    Json toJson() const
    {
        switch (kind_) {
        case Kind::null: return Json(nullptr);
        case Kind::word: return Json(word_);
        case Kind::boolean: return Json(boolean_);
        case Kind::integer: return Json(integer_);
        case Kind::real: return Json(real_);
        case Kind::text: return Json(text_->toStdString());
        case Kind::ownText: return Json(ownText_.toStdString());
        }
        return Json(nullptr);
    }
    void writeTo(JsonTextWriter& writer) const
    {
        switch (kind_) {
        case Kind::null: writer.null(); break;
        case Kind::word: writer.text(std::string_view(word_)); break;
        case Kind::boolean: writer.boolean(boolean_); break;
        case Kind::integer: writer.integer(integer_); break;
        case Kind::real: writer.value(Json(real_)); break;
        case Kind::text: writer.text(QStringView(*text_)); break;
        case Kind::ownText: writer.text(QStringView(ownText_)); break;
        }
    }

private:
    enum class Kind : std::uint8_t { null, word, boolean, integer, real, text, ownText };
    Kind kind_ = Kind::null;
    union {
        const char* word_ = nullptr;
        bool boolean_;
        std::int64_t integer_;
        double real_;
        const QString* text_;
    };
    QString ownText_;
};

void to_json(Json& json, const KeyValue& value)
{
    json = value.toJson();
}

KeyValue str(const QString& text)
{
    return KeyValue::textOf(text);
}

// A text made for the occasion, kept by the value.
KeyValue str(QString&& text)
{
    return KeyValue::ownText(std::move(text));
}

KeyValue textOr(const std::optional<QString>& value, const char* fallback)
{
    return value ? str(*value) : KeyValue(fallback);
}

KeyValue textOrNull(const std::optional<QString>& value)
{
    return value ? str(*value) : KeyValue(nullptr);
}

KeyValue integerOrNull(const std::optional<qint64>& value)
{
    return value ? KeyValue::integer(static_cast<std::int64_t>(*value)) : KeyValue(nullptr);
}

KeyValue integerOr(const std::optional<qint64>& value, std::int64_t fallback)
{
    return KeyValue::integer(value ? static_cast<std::int64_t>(*value) : fallback);
}

template<class Out>
void putIfNotEmpty(Out& out, const char* key, const std::optional<QString>& value)
{
    if (value && !value->isEmpty())
        out[key] = str(*value);
}

template<class Out>
void putIfSet(Out& out, const char* key, const std::optional<QString>& value)
{
    if (value)
        out[key] = str(*value);
}

// The background, text colour and picture keys shared by the kinds that draw
// on a plain background (countdown, qr_code, kpi, menu).
template<class Out>
void putColoursAndPicture(Out& out, const PlaylistItem& f)
{
    out["bgColor"] = textOr(f.bgColor(), "#000000");
    out["textColor"] = textOr(f.textColor(), "#FFFFFF");
    putIfNotEmpty(out, "fileName", f.fileName());
}

// `Out` is a JSON object, or a KeyList that collects the same keys to write
// them as text.
template<class Out>
void writeKindKeys(Out& out, const PlaylistItem& f)
{
    switch (f.type()) {
    case PlaylistItemType::image:
        out["fileName"] = textOrNull(f.fileName());
        out["durationSec"] = integerOrNull(f.durationSec());
        out["fit"] = textOr(f.fit(), "cover");
        out["transition"] = textOr(f.transition(), "fade");
        break;
    case PlaylistItemType::video:
        out["fileName"] = textOrNull(f.fileName());
        out["durationSec"] = integerOrNull(f.durationSec());
        out["mute"] = f.mute().value_or(false);
        out["fit"] = textOr(f.fit(), "cover");
        out["transition"] = textOr(f.transition(), "none");
        break;
    case PlaylistItemType::text:
        out["durationSec"] = integerOrNull(f.durationSec());
        out["text"] = textOr(f.text(), "");
        out["bgColor"] = textOr(f.bgColor(), "#000000");
        out["textColor"] = textOr(f.textColor(), "#FFFFFF");
        out["fontSize"] = f.fontSize().value_or(48.0);
        out["textAlign"] = textOr(f.textAlign(), "center");
        putIfNotEmpty(out, "fontFamily", f.fontFamily());
        putIfNotEmpty(out, "fileName", f.fileName());
        break;
    case PlaylistItemType::clock:
        out["durationSec"] = integerOrNull(f.durationSec());
        out["format"] = textOr(f.format(), "HH:mm");
        out["bgColor"] = textOr(f.bgColor(), "#000000");
        out["textColor"] = textOr(f.textColor(), "#FFFFFF");
        if (f.clockStyle() == QStringLiteral("analog"))
            out["clockStyle"] = "analog";
        putIfNotEmpty(out, "fileName", f.fileName());
        break;
    case PlaylistItemType::html:
        out["durationSec"] = integerOrNull(f.durationSec());
        out["url"] = textOr(f.url(), "");
        if (f.htmlInteractive() == true)
            out["htmlInteractive"] = true;
        break;
    case PlaylistItemType::weather:
        out["durationSec"] = integerOrNull(f.durationSec());
        out["city"] = textOr(f.city(), "");
        out["units"] = textOr(f.units(), "metric");
        out["apiKey"] = textOr(f.apiKey(), "");
        putIfNotEmpty(out, "photoApiKey", f.photoApiKey());
        putIfSet(out, "bgColor", f.bgColor());
        break;
    case PlaylistItemType::googleReviews:
        out["durationSec"] = integerOrNull(f.durationSec());
        out["placeId"] = textOr(f.placeId(), "");
        out["businessName"] = textOr(f.businessName(), "");
        out["reviewsPerPage"] = integerOr(f.reviewsPerPage(), 1);
        out["apiKey"] = textOr(f.apiKey(), "");
        break;
    case PlaylistItemType::rss:
        out["durationSec"] = integerOrNull(f.durationSec());
        out["feedUrl"] = textOr(f.feedUrl(), "");
        out["feedLabel"] = textOr(f.feedLabel(), "");
        break;
    case PlaylistItemType::sncf:
    case PlaylistItemType::sncfArrivals:
        out["durationSec"] = integerOrNull(f.durationSec());
        out["stopAreaId"] = textOr(f.stopAreaId(), "");
        out["stationLabel"] = textOr(f.stationLabel(), "");
        out["apiKey"] = textOr(f.apiKey(), "");
        break;
    case PlaylistItemType::stock:
        out["durationSec"] = integerOrNull(f.durationSec());
        out["stockSymbol"] = textOr(f.stockSymbol(), "");
        out["stockLabel"] = textOr(f.stockLabel(), "");
        out["apiKey"] = textOr(f.apiKey(), "");
        putIfNotEmpty(out, "photoApiKey", f.photoApiKey());
        putIfSet(out, "bgColor", f.bgColor());
        putIfSet(out, "textColor", f.textColor());
        break;
    case PlaylistItemType::calendar:
        out["durationSec"] = integerOrNull(f.durationSec());
        out["calendarId"] = textOr(f.calendarId(), "");
        out["calendarLabel"] = textOr(f.calendarLabel(), "");
        out["maxEvents"] = integerOr(f.maxEvents(), 5);
        out["apiKey"] = textOr(f.apiKey(), "");
        break;
    case PlaylistItemType::youtube:
        out["durationSec"] = integerOrNull(f.durationSec());
        out["youtubeChannelId"] = textOr(f.youtubeChannelId(), "");
        out["youtubeChannelLabel"] = textOr(f.youtubeChannelLabel(), "");
        out["youtubeVideoCount"] = integerOr(f.youtubeVideoCount(), 1);
        out["apiKey"] = textOr(f.apiKey(), "");
        break;
    case PlaylistItemType::funeral: {
        out["fileName"] = textOrNull(f.fileName());
        out["durationSec"] = integerOrNull(f.durationSec());
        out["funeralFirstName"] = textOr(f.funeralFirstName(), "");
        out["funeralLastName"] = textOr(f.funeralLastName(), "");
        out["funeralBirthDate"] = textOr(f.funeralBirthDate(), "");
        out["funeralDeathDate"] = textOr(f.funeralDeathDate(), "");
        out["funeralHeaderText"] = textOr(f.funeralHeaderText(), "");
        out["funeralSecondaryText"] = textOr(f.funeralSecondaryText(), "");
        const bool ceremony = f.funeralCeremonyEnabled().value_or(false);
        out["funeralCeremonyEnabled"] = ceremony;
        if (ceremony) {
            out["funeralCeremonyDateTime"] = textOr(f.funeralCeremonyDateTime(), "");
            out["funeralCeremonyLocation"] = textOr(f.funeralCeremonyLocation(), "");
        }
        const bool qr = f.funeralQrEnabled().value_or(false);
        out["funeralQrEnabled"] = qr;
        if (qr) {
            out["funeralQrLabel"] = textOr(f.funeralQrLabel(), "");
            out["funeralQrUrl"] = textOr(f.funeralQrUrl(), "");
        }
        if (f.funeralOccupancyEnabled() == true) {
            out["funeralOccupancyEnabled"] = true;
            const QString message = f.funeralOccupiedMessage().value_or(QString()).trimmed();
            if (!message.isEmpty())
                out["funeralOccupiedMessage"] = KeyValue::ownText(message);
        }
        break;
    }
    case PlaylistItemType::countdown:
        out["durationSec"] = integerOrNull(f.durationSec());
        out["countdownLabel"] = textOr(f.countdownLabel(), "");
        out["countdownMode"] = textOr(f.countdownMode(), "once");
        out["countdownTarget"] = textOr(f.countdownTarget(), "");
        putColoursAndPicture(out, f);
        break;
    case PlaylistItemType::qrCode:
        out["durationSec"] = integerOrNull(f.durationSec());
        out["qrLabel"] = textOr(f.qrLabel(), "");
        out["qrUrl"] = textOr(f.qrUrl(), "");
        putColoursAndPicture(out, f);
        break;
    case PlaylistItemType::kpi:
        out["durationSec"] = integerOrNull(f.durationSec());
        out["kpiSheetCsvUrl"] = textOr(f.kpiSheetCsvUrl(), "");
        out["kpiLabel"] = textOr(f.kpiLabel(), "");
        putColoursAndPicture(out, f);
        break;
    case PlaylistItemType::menu:
        out["durationSec"] = integerOrNull(f.durationSec());
        out["menuSheetCsvUrl"] = textOr(f.menuSheetCsvUrl(), "");
        out["menuLabel"] = textOr(f.menuLabel(), "");
        putColoursAndPicture(out, f);
        break;
    case PlaylistItemType::traffic:
        out["durationSec"] = integerOrNull(f.durationSec());
        out["trafficOriginPlaceId"] = textOr(f.trafficOriginPlaceId(), "");
        out["trafficOriginLabel"] = textOr(f.trafficOriginLabel(), "");
        out["trafficDestinationPlaceId"] = textOr(f.trafficDestinationPlaceId(), "");
        out["trafficDestinationLabel"] = textOr(f.trafficDestinationLabel(), "");
        // The player always gets the application's own key, whatever the item holds.
        out["apiKey"] = str(ApiKeys::googleApiKey());
        break;
    case PlaylistItemType::horoscope:
        out["durationSec"] = integerOrNull(f.durationSec());
        out["apiKey"] = str(ApiKeys::horoscopeKey());
        break;
    case PlaylistItemType::meetingRoom:
        out["durationSec"] = integerOrNull(f.durationSec());
        out["meetingRoomCalendarId"] = textOr(f.meetingRoomCalendarId(), "");
        out["meetingRoomLabel"] = textOr(f.meetingRoomLabel(), "");
        out["bgColor"] = textOr(f.bgColor(), "#0B1D3A");
        out["meetingRoomServiceAccountEmail"] = textOr(f.meetingRoomServiceAccountEmail(), "");
        out["meetingRoomServiceAccountKey"] = textOr(f.meetingRoomServiceAccountKey(), "");
        putIfNotEmpty(out, "fileName", f.fileName());
        putIfNotEmpty(out, "meetingRoomBgImageFileName", f.meetingRoomBgImageFileName());
        break;
    case PlaylistItemType::unknown:
        out["durationSec"] = integerOrNull(f.durationSec());
        putIfSet(out, "transition", f.transition());
        break;
    }
}

// ---- Reading ----------------------------------------------------------------

using Reader = void (*)(Fields&, const Json&);

#define VT_TEXT(name) {#name, [](Fields& f, const Json& v) { f.name = JsonFields::text(v, #name); }}
#define VT_INT(name) {#name, [](Fields& f, const Json& v) { f.name = JsonFields::integer(v, #name); }}
#define VT_BOOL(name) {#name, [](Fields& f, const Json& v) { f.name = JsonFields::boolean(v, #name); }}
#define VT_LOCAL(key, name) {key, [](Fields& f, const Json& v) { f.name = JsonFields::text(v, key); }}

// The keys that fromJson takes into fields; every other key goes to extra.
// "type" is read on its own.
const std::unordered_map<std::string_view, Reader>& fieldReaders()
{
    static const std::unordered_map<std::string_view, Reader> readers{
        {"id", [](Fields& f, const Json& v) { f.id = JsonFields::text(v, "id").value_or(QString()); }},
        {"type", [](Fields&, const Json&) {}},
        VT_INT(durationSec),
        VT_TEXT(fileName),
        VT_TEXT(fit),
        VT_TEXT(transition),
        VT_BOOL(mute),
        VT_TEXT(text),
        VT_TEXT(bgColor),
        VT_TEXT(textColor),
        {"fontSize", [](Fields& f, const Json& v) { f.fontSize = JsonFields::real(v, "fontSize"); }},
        VT_TEXT(fontFamily),
        VT_TEXT(textAlign),
        VT_TEXT(format),
        VT_TEXT(clockStyle),
        VT_TEXT(url),
        VT_BOOL(htmlInteractive),
        VT_TEXT(city),
        VT_TEXT(units),
        VT_TEXT(placeId),
        VT_TEXT(businessName),
        VT_INT(reviewsPerPage),
        VT_TEXT(feedUrl),
        VT_TEXT(feedLabel),
        VT_TEXT(stopAreaId),
        VT_TEXT(stationLabel),
        VT_TEXT(stockSymbol),
        VT_TEXT(stockLabel),
        VT_TEXT(calendarId),
        VT_TEXT(calendarLabel),
        VT_INT(maxEvents),
        VT_TEXT(youtubeChannelId),
        VT_TEXT(youtubeChannelLabel),
        VT_INT(youtubeVideoCount),
        VT_TEXT(funeralFirstName),
        VT_TEXT(funeralLastName),
        VT_TEXT(funeralBirthDate),
        VT_TEXT(funeralDeathDate),
        VT_TEXT(funeralHeaderText),
        VT_TEXT(funeralSecondaryText),
        VT_BOOL(funeralCeremonyEnabled),
        VT_TEXT(funeralCeremonyDateTime),
        VT_TEXT(funeralCeremonyLocation),
        VT_BOOL(funeralQrEnabled),
        VT_TEXT(funeralQrLabel),
        VT_TEXT(funeralQrUrl),
        VT_BOOL(funeralOccupancyEnabled),
        VT_TEXT(funeralOccupiedMessage),
        VT_TEXT(countdownLabel),
        VT_TEXT(countdownMode),
        VT_TEXT(countdownTarget),
        VT_TEXT(qrLabel),
        VT_TEXT(qrUrl),
        VT_TEXT(kpiSheetCsvUrl),
        VT_TEXT(kpiLabel),
        VT_TEXT(menuSheetCsvUrl),
        VT_TEXT(menuLabel),
        VT_TEXT(trafficOriginPlaceId),
        VT_TEXT(trafficOriginLabel),
        VT_TEXT(trafficDestinationPlaceId),
        VT_TEXT(trafficDestinationLabel),
        VT_TEXT(meetingRoomCalendarId),
        VT_TEXT(meetingRoomLabel),
        VT_TEXT(meetingRoomServiceAccountEmail),
        VT_TEXT(meetingRoomServiceAccountKey),
        VT_TEXT(meetingRoomBgImageFileName),
        VT_TEXT(apiKey),
        VT_TEXT(photoApiKey),
        VT_LOCAL("_localFilePath", localFilePath),
        VT_LOCAL("_batchGroupId", batchGroupId),
        VT_LOCAL("_meetingRoomBgImagePath", meetingRoomBgImagePath),
        VT_TEXT(theme),
    };
    return readers;
}

#undef VT_TEXT
#undef VT_INT
#undef VT_BOOL
#undef VT_LOCAL

bool isThemable(PlaylistItemType type)
{
    switch (type) {
    case PlaylistItemType::weather:
    case PlaylistItemType::googleReviews:
    case PlaylistItemType::sncf:
    case PlaylistItemType::sncfArrivals:
    case PlaylistItemType::stock:
    case PlaylistItemType::calendar:
    case PlaylistItemType::traffic:
    case PlaylistItemType::horoscope:
        return true;
    default:
        return false;
    }
}

// The keys of an object in the making, in order, as Json::operator[] leaves
// them (a key given again keeps its place and takes the new value), written
// out as text at the end. Values of the item's extra keys are only pointed
// at, not copied; the item must outlive the list.
class KeyList {
public:
    // One list per thread, used again by each item: its entries keep their
    // room from one item to the next.
    static KeyList& cleared()
    {
        thread_local KeyList list;
        list.entries_.clear();
        return list;
    }

    KeyValue& operator[](std::string_view key)
    {
        Entry& entry = find(key);
        entry.borrowed = nullptr;
        return entry.value;
    }
    void borrow(std::string_view key, const Json& value)
    {
        Entry& entry = find(key);
        entry.borrowed = &value;
        entry.value = nullptr;
    }
    void writeTo(JsonTextWriter& writer) const
    {
        writer.punctuation('{');
        bool first = true;
        for (const Entry& entry : entries_) {
            if (!first)
                writer.punctuation(',');
            first = false;
            writer.key(entry.key);
            if (entry.borrowed)
                writer.value(*entry.borrowed);
            else
                entry.value.writeTo(writer);
        }
        writer.punctuation('}');
    }

private:
    KeyList() { entries_.reserve(32); }  // more than any kind writes

    struct Entry {
        std::string_view key;
        const Json* borrowed = nullptr;
        KeyValue value = nullptr;
    };
    Entry& find(std::string_view key)
    {
        for (Entry& entry : entries_) {
            if (entry.key == key)
                return entry;
        }
        entries_.push_back(Entry{key, nullptr, nullptr});
        return entries_.back();
    }

    std::vector<Entry> entries_;
};

void putExtra(Json& out, const std::string& key, const Json& value)
{
    out[key] = value;
}

void putExtra(KeyList& out, const std::string& key, const Json& value)
{
    out.borrow(key, value);
}

// The wire form's keys: id, type, the extra keys that do not start with "_",
// the kind's own keys and the theme.
template<class Out>
void writeWireKeys(Out& out, const PlaylistItem& f)
{
    out["id"] = str(f.id());
    if (f.type() == PlaylistItemType::unknown)
        out["type"] = f.rawType() ? str(*f.rawType()) : KeyValue("unknown");
    else
        out["type"] = playlistItemTypeWireNameUtf8(f.type());

    for (auto it = f.extra().begin(); it != f.extra().end(); ++it) {
        if (!it.key().starts_with('_'))
            putExtra(out, it.key(), it.value());
    }

    writeKindKeys(out, f);

    if (f.type() == PlaylistItemType::unknown) {
        putIfSet(out, "theme", f.theme());
    } else if (isThemable(f.type()) && f.theme() == QStringLiteral("light")) {
        out["theme"] = "light";
    }
}

// The keys only this application needs, after the wire form's.
template<class Out>
void writeLocalKeys(Out& out, const PlaylistItem& f)
{
    putIfSet(out, "_localFilePath", f.localFilePath());
    putIfSet(out, "_batchGroupId", f.batchGroupId());
    putIfSet(out, "_meetingRoomBgImagePath", f.meetingRoomBgImagePath());
    for (auto it = f.extra().begin(); it != f.extra().end(); ++it) {
        if (it.key().starts_with('_'))
            putExtra(out, it.key(), it.value());
    }
}

std::shared_ptr<const Json> takeExtra(Json& extra)
{
    // Most items have no extra key: they share one empty object, which a
    // list of a hundred thousand items would otherwise hold as many times.
    static const std::shared_ptr<const Json> none = std::make_shared<const Json>(Json::object());
    if (extra.is_null() || (extra.is_object() && extra.empty()))
        return none;
    if (!extra.is_object())
        throw std::invalid_argument("PlaylistItem: extra must be a JSON object");
    return std::make_shared<const Json>(std::move(extra));
}

} // namespace

// ---- Record -------------------------------------------------------------------

namespace {

using TextMember = std::optional<QString> Fields::*;

// Fields' text members by TextField number.
constexpr TextMember kTextMembers[] = {
#define VT_MEMBER(name) &Fields::name,
    VT_PLAYLIST_ITEM_TEXT_FIELDS(VT_MEMBER)
#undef VT_MEMBER
};

} // namespace

PlaylistItem::PlaylistItem(Fields fields)
{
    extra_ = takeExtra(fields.extra);
    auto record = std::make_shared<Record>();
    record->id = std::move(fields.id);
    record->type = fields.type;
    record->mute = fields.mute;
    record->htmlInteractive = fields.htmlInteractive;
    record->funeralCeremonyEnabled = fields.funeralCeremonyEnabled;
    record->funeralQrEnabled = fields.funeralQrEnabled;
    record->funeralOccupancyEnabled = fields.funeralOccupancyEnabled;
    record->fontSize = fields.fontSize;
    record->durationSec = fields.durationSec;
    record->reviewsPerPage = fields.reviewsPerPage;
    record->maxEvents = fields.maxEvents;
    record->youtubeVideoCount = fields.youtubeVideoCount;
    std::size_t count = 0;
    for (const TextMember member : kTextMembers)
        count += (fields.*member).has_value() ? 1 : 0;
    record->texts.reserve(count);
    for (std::size_t i = 0; i < std::size(kTextMembers); ++i) {
        std::optional<QString>& value = fields.*kTextMembers[i];
        if (value) {
            record->present |= std::uint64_t(1) << i;
            record->texts.push_back(std::move(value));
        }
    }
    d_ = std::move(record);
}

PlaylistItem::PlaylistItem(QString id, PlaylistItemType type)
    : PlaylistItem(Fields{.id = std::move(id), .type = type})
{
}

PlaylistItem::PlaylistItem(std::shared_ptr<const Record> record, std::shared_ptr<const Json> extra)
    : d_(std::move(record)), extra_(std::move(extra))
{
}

bool PlaylistItem::operator==(const PlaylistItem& other) const
{
    return (d_ == other.d_ || *d_ == *other.d_) && (extra_ == other.extra_ || *extra_ == *other.extra_);
}

PlaylistItem PlaylistItem::copyWith(Changes changes) const
{
    const bool changesFields = changes.id || changes.durationSec || changes.clearDurationSec || changes.fileName
        || changes.fit || changes.transition || changes.meetingRoomBgImageFileName;

    std::shared_ptr<const Json> extra = extra_;
    if (changes.extra)
        extra = takeExtra(*changes.extra);
    if (!changesFields)
        return PlaylistItem(d_, std::move(extra));

    Fields copy = fields();
    if (changes.id)
        copy.id = std::move(*changes.id);
    if (changes.clearDurationSec)
        copy.durationSec.reset();
    else if (changes.durationSec)
        copy.durationSec = changes.durationSec;
    if (changes.fileName)
        copy.fileName = std::move(changes.fileName);
    if (changes.fit)
        copy.fit = std::move(changes.fit);
    if (changes.transition)
        copy.transition = std::move(changes.transition);
    if (changes.meetingRoomBgImageFileName)
        copy.meetingRoomBgImageFileName = std::move(changes.meetingRoomBgImageFileName);
    copy.extra = nullptr;
    PlaylistItem changed(std::move(copy));
    changed.extra_ = std::move(extra);
    return changed;
}

PlaylistItem::Fields PlaylistItem::fields() const
{
    Fields copy;
    copy.id = d_->id;
    copy.type = d_->type;
    copy.mute = d_->mute;
    copy.htmlInteractive = d_->htmlInteractive;
    copy.funeralCeremonyEnabled = d_->funeralCeremonyEnabled;
    copy.funeralQrEnabled = d_->funeralQrEnabled;
    copy.funeralOccupancyEnabled = d_->funeralOccupancyEnabled;
    copy.fontSize = d_->fontSize;
    copy.durationSec = d_->durationSec;
    copy.reviewsPerPage = d_->reviewsPerPage;
    copy.maxEvents = d_->maxEvents;
    copy.youtubeVideoCount = d_->youtubeVideoCount;
    std::size_t next = 0;
    for (std::size_t i = 0; i < std::size(kTextMembers); ++i) {
        if (d_->present & (std::uint64_t(1) << i))
            copy.*kTextMembers[i] = d_->texts[next++];
    }
    copy.extra = *extra_;
    return copy;
}

// ---- Kind rules -------------------------------------------------------------

bool PlaylistItem::isMedia() const
{
    switch (d_->type) {
    case PlaylistItemType::image:
    case PlaylistItemType::video:
    case PlaylistItemType::funeral:
        return true;
    case PlaylistItemType::text:
    case PlaylistItemType::countdown:
    case PlaylistItemType::qrCode:
    case PlaylistItemType::clock:
    case PlaylistItemType::menu:
    case PlaylistItemType::kpi:
    case PlaylistItemType::meetingRoom:
        return localFilePath().has_value();
    default:
        return false;
    }
}

bool PlaylistItem::supportsTheme() const
{
    return isThemable(d_->type);
}

bool PlaylistItem::isMicrosoft365MeetingRoom() const
{
    const QString email = meetingRoomServiceAccountEmail().value_or(QString());
    return email.startsWith(QStringLiteral("ms365:")) || email.startsWith(QStringLiteral("ms365site:"));
}

// ---- Wire and local forms -------------------------------------------------------

PlaylistItem::Json PlaylistItem::toJson() const
{
    Json out = Json::object();
    writeWireKeys(out, *this);
    return out;
}

PlaylistItem::Json PlaylistItem::toLocalJson() const
{
    Json out = Json::object();
    writeWireKeys(out, *this);
    writeLocalKeys(out, *this);
    return out;
}

void PlaylistItem::writeLocalJson(JsonTextWriter& writer) const
{
    KeyList& out = KeyList::cleared();
    writeWireKeys(out, *this);
    writeLocalKeys(out, *this);
    out.writeTo(writer);
}

PlaylistItem PlaylistItem::fromJson(const Json& object)
{
    if (!object.is_object())
        JsonFields::wrongKind(object, "item", "object");

    const auto& readers = fieldReaders();
    Fields f;
    std::string typeText;
    for (auto it = object.begin(); it != object.end(); ++it) {
        const std::string& key = it.key();
        if (key == "type") {
            if (!it.value().is_null()) {
                if (!it.value().is_string())
                    JsonFields::wrongKind(it.value(), "type", "string");
                typeText = it.value().get_ref<const std::string&>();
            }
            continue;
        }
        const auto reader = readers.find(key);
        if (reader != readers.end())
            reader->second(f, it.value());
        else
            f.extra[key] = it.value();
    }
    f.type = playlistItemTypeFromWire(typeText);
    if (f.type == PlaylistItemType::unknown)
        f.rawType = QString::fromStdString(typeText);
    return PlaylistItem(std::move(f));
}
