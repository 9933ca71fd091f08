#include "models/saved_playlist.h"

#include "utils/json_fields.h"
#include "utils/json_text_writer.h"

#include <QRegularExpression>

#include <string_view>

SavedPlaylist::SavedPlaylist(Fields fields)
{
    updatedAt_ = fields.updatedAt.value_or(QDateTime::currentDateTime());
    fields.updatedAt.reset();
    d_ = std::make_shared<const Fields>(std::move(fields));
}

SavedPlaylist::SavedPlaylist(std::shared_ptr<const Fields> fields, QDateTime updatedAt)
    : d_(std::move(fields)), updatedAt_(std::move(updatedAt))
{
}

bool SavedPlaylist::sameContentAs(const SavedPlaylist& other) const
{
    // updatedAt lives apart: the shared fields hold everything else.
    return d_ == other.d_ || *d_ == *other.d_;
}

SavedPlaylist SavedPlaylist::copyWith(Changes changes) const
{
    QDateTime updatedAt = changes.updatedAt.value_or(updatedAt_);
    if (!changes.name && !changes.lastSentToDeviceId && !changes.lastSentVersion && !changes.roundScreen)
        return SavedPlaylist(d_, std::move(updatedAt));

    auto copy = std::make_shared<Fields>(*d_);
    if (changes.name)
        copy->name = std::move(*changes.name);
    if (changes.lastSentToDeviceId)
        copy->lastSentToDeviceId = std::move(changes.lastSentToDeviceId);
    if (changes.lastSentVersion)
        copy->lastSentVersion = std::move(changes.lastSentVersion);
    if (changes.roundScreen)
        copy->roundScreen = *changes.roundScreen;
    return SavedPlaylist(std::move(copy), std::move(updatedAt));
}

QString SavedPlaylist::formatStoredTime(const QDateTime& time)
{
    // Local times carry no zone designator, UTC times end in Z.
    return time.toString(Qt::ISODateWithMs);
}

std::optional<QDateTime> SavedPlaylist::parseStoredTime(const QString& text)
{
    // Qt reads at most milliseconds: a longer fraction (microseconds) is cut
    // to three digits before parsing.
    static const QRegularExpression longFraction(QStringLiteral("^(.*T\\d\\d:\\d\\d:\\d\\d\\.\\d{3})\\d+(.*)$"));
    QString input = text.trimmed();
    const QRegularExpressionMatch match = longFraction.match(input);
    if (match.hasMatch())
        input = match.captured(1) + match.captured(2);
    QDateTime time = QDateTime::fromString(input, Qt::ISODateWithMs);
    if (!time.isValid())
        return std::nullopt;
    // The reader takes "9999-12-31T24:00", which is in the year 10000: the
    // writer has no form for years past 9999, so such a time would be written
    // back empty. Only the years both can carry are read.
    if (const int year = time.date().year(); year < 1 || year > 9999)
        return std::nullopt;
    return time;
}

nlohmann::ordered_json SavedPlaylist::toJson() const
{
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    out["localId"] = d_->localId.toStdString();
    out["name"] = d_->name.toStdString();
    out["loop"] = d_->loop;
    nlohmann::ordered_json items = nlohmann::ordered_json::array();
    items.get_ref<nlohmann::ordered_json::array_t&>().reserve(static_cast<std::size_t>(d_->items.size()));
    for (const PlaylistItem& item : d_->items)
        items.push_back(item.toLocalJson());
    out["items"] = std::move(items);
    out["overlay"] = d_->overlay.toJson();
    out["theme"] = d_->theme.toStdString();
    out["updatedAt"] = formatStoredTime(updatedAt_).toStdString();
    if (d_->lastSentToDeviceId)
        out["lastSentToDeviceId"] = d_->lastSentToDeviceId->toStdString();
    if (d_->lastSentVersion)
        out["lastSentVersion"] = d_->lastSentVersion->toStdString();
    if (d_->roundScreen)
        out["roundScreen"] = true;
    return out;
}

void SavedPlaylist::writeJson(JsonTextWriter& writer) const
{
    // The keys of toJson(), in its order.
    const auto member = [&writer](std::string_view key) {
        writer.punctuation(',');
        writer.key(key);
    };
    const auto optionalText = [&](std::string_view key, const std::optional<QString>& value) {
        if (value) {
            member(key);
            writer.text(QStringView(*value));
        }
    };
    writer.punctuation('{');
    writer.key("localId");
    writer.text(QStringView(d_->localId));
    member("name");
    writer.text(QStringView(d_->name));
    member("loop");
    writer.boolean(d_->loop);
    member("items");
    writer.punctuation('[');
    for (qsizetype i = 0; i < d_->items.size(); ++i) {
        if (i > 0)
            writer.punctuation(',');
        d_->items[i].writeLocalJson(writer);
    }
    writer.punctuation(']');
    member("overlay");
    writer.value(d_->overlay.toJson());
    member("theme");
    writer.text(QStringView(d_->theme));
    member("updatedAt");
    writer.text(QStringView(formatStoredTime(updatedAt_)));
    optionalText("lastSentToDeviceId", d_->lastSentToDeviceId);
    optionalText("lastSentVersion", d_->lastSentVersion);
    if (d_->roundScreen) {
        member("roundScreen");
        writer.boolean(true);
    }
    writer.punctuation('}');
}

SavedPlaylist SavedPlaylist::fromJson(const nlohmann::ordered_json& json)
{
    if (!json.is_object())
        JsonFields::wrongKind(json, "programme", "object");

    Fields f;
    const auto* localId = JsonFields::find(json, "localId");
    if (!localId || !localId->is_string())
        JsonFields::wrongKind(localId ? *localId : nlohmann::ordered_json(), "localId", "string");
    f.localId = QString::fromStdString(localId->get_ref<const std::string&>());
    f.name = JsonFields::textAt(json, "name").value_or(QString());
    f.loop = JsonFields::booleanAt(json, "loop").value_or(true);

    if (const auto* items = JsonFields::find(json, "items"); items && !items->is_null()) {
        if (!items->is_array())
            JsonFields::wrongKind(*items, "items", "array");
        f.items.reserve(static_cast<qsizetype>(items->size()));
        for (const auto& item : *items)
            f.items.append(PlaylistItem::fromJson(item));
    }

    const auto* overlay = JsonFields::find(json, "overlay");
    f.overlay = overlay ? ProgramOverlay::fromJson(*overlay) : ProgramOverlay{};
    f.theme = JsonFields::textAt(json, "theme").value_or(QStringLiteral("noir"));

    // An unreadable time is not worth losing the programme over: it reads as now.
    if (const auto updatedAt = JsonFields::textAt(json, "updatedAt"))
        f.updatedAt = parseStoredTime(*updatedAt);

    f.lastSentToDeviceId = JsonFields::textAt(json, "lastSentToDeviceId");
    f.lastSentVersion = JsonFields::textAt(json, "lastSentVersion");
    f.roundScreen = JsonFields::booleanAt(json, "roundScreen").value_or(false);
    return SavedPlaylist(std::move(f));
}
