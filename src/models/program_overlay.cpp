#include "models/program_overlay.h"

#include "utils/json_fields.h"

bool ProgramOverlay::hasLogo() const
{
    return logoLocalPath && !logoLocalPath->isEmpty();
}

bool ProgramOverlay::hasNewsTicker() const
{
    return newsTickerEnabled && newsTickerFeedUrl && !newsTickerFeedUrl->isEmpty();
}

nlohmann::ordered_json ProgramOverlay::toJson() const
{
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    out["enabled"] = enabled;
    if (logoLocalPath)
        out["logoLocalPath"] = logoLocalPath->toStdString();
    out["showClock"] = showClock;
    out["clockFormat"] = clockFormat.toStdString();
    out["newsTickerEnabled"] = newsTickerEnabled;
    if (newsTickerFeedUrl)
        out["newsTickerFeedUrl"] = newsTickerFeedUrl->toStdString();
    return out;
}

ProgramOverlay ProgramOverlay::fromJson(const nlohmann::ordered_json& json)
{
    if (json.is_null())
        return ProgramOverlay{};
    if (!json.is_object())
        JsonFields::wrongKind(json, "overlay", "object");
    ProgramOverlay overlay;
    overlay.enabled = JsonFields::booleanAt(json, "enabled").value_or(false);
    overlay.logoLocalPath = JsonFields::textAt(json, "logoLocalPath");
    overlay.showClock = JsonFields::booleanAt(json, "showClock").value_or(true);
    overlay.clockFormat = JsonFields::textAt(json, "clockFormat").value_or(QStringLiteral("HH:mm"));
    overlay.newsTickerEnabled = JsonFields::booleanAt(json, "newsTickerEnabled").value_or(false);
    overlay.newsTickerFeedUrl = JsonFields::textAt(json, "newsTickerFeedUrl");
    return overlay;
}
