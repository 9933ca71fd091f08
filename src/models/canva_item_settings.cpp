#include "models/canva_item_settings.h"

#include "models/module_items.h"

#include <algorithm>
#include <cmath>

namespace {

using Json = nlohmann::ordered_json;

const Json* member(const Json& object, const char* key)
{
    if (!object.is_object())
        return nullptr;
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

std::optional<QString> nonEmptyText(const Json& object, const char* key)
{
    const Json* value = member(object, key);
    if (!value || !value->is_string())
        return std::nullopt;
    QString text = QString::fromStdString(value->get<std::string>());
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

std::optional<qint64> truncated(const Json& object, const char* key)
{
    const Json* value = member(object, key);
    if (!value || !value->is_number())
        return std::nullopt;
    if (value->is_number_float()) {
        const double d = value->get<double>();
        if (!std::isfinite(d))
            return std::nullopt;
        return qint64(std::clamp(std::trunc(d), -9.0e15, 9.0e15));
    }
    if (value->is_number_unsigned())
        return qint64(std::min<std::uint64_t>(value->get<std::uint64_t>(), std::uint64_t(9.0e15)));
    return value->get<qint64>();
}

}  // namespace

CanvaItemSettings CanvaItemSettings::read(const std::optional<PlaylistItem>& initial)
{
    CanvaItemSettings s;
    s.cfg = initial ? initial->serviceConfig() : Json::object();
    s.design = nonEmptyText(s.cfg, "design");
    s.title = nonEmptyText(s.cfg, "title").value_or(QString());
    s.pageCount = truncated(s.cfg, "pageCount").value_or(0);
    const Json* kind = member(s.cfg, "kind");
    s.kind = kind && kind->is_string() && kind->get<std::string>() == "video" ? QStringLiteral("video")
                                                                              : QStringLiteral("images");
    if (const Json* pages = member(s.cfg, "pages"); pages && pages->is_array() && !pages->empty()) {
        QSet<qint64> set;
        for (const Json& page : *pages) {
            if (!page.is_number())
                continue;
            const Json wrapper{{"p", page}};
            if (const auto n = truncated(wrapper, "p"))
                set.insert(*n);
        }
        s.pages = set;
    }
    s.perPage = std::clamp<qint64>(truncated(s.cfg, "perPage").value_or(10), 3, 600);
    const Json* autoValue = member(s.cfg, "auto");
    s.autoUpdate = autoValue && autoValue->is_boolean() ? autoValue->get<bool>() : true;
    const Json* quality = member(s.cfg, "quality");
    s.orientation = quality && quality->is_string() && QString::fromStdString(quality->get<std::string>())
                                                           .startsWith(QLatin1String("vertical"))
                        ? QStringLiteral("vertical")
                        : QStringLiteral("horizontal");
    const Json* portrait = member(s.cfg, "portrait");
    s.portrait = portrait && portrait->is_boolean() && portrait->get<bool>();
    if (s.isVideo() && initial && initial->durationSec())
        s.durationText = QString::number(*initial->durationSec());
    else
        s.durationText = QStringLiteral("30");
    return s;
}

void CanvaItemSettings::choose(const CanvaDesign& chosen)
{
    if (design != chosen.id)
        pages.reset();
    design = chosen.id;
    title = chosen.title;
    pageCount = chosen.pages;
    portrait = chosen.width < chosen.height;
    orientation = portrait ? QStringLiteral("vertical") : QStringLiteral("horizontal");
    pickedHere = true;
}

void CanvaItemSettings::togglePage(qint64 page)
{
    if (!pages)
        return;
    if (pages->contains(page)) {
        if (pages->size() > 1)
            pages->remove(page);
    } else {
        pages->insert(page);
    }
}

void CanvaItemSettings::selectAllPages()
{
    QSet<qint64> all;
    for (qint64 page = 1; page <= pageCount; ++page)
        all.insert(page);
    pages = all;
}

qint64 CanvaItemSettings::shownPages() const
{
    if (pages && !pages->isEmpty())
        return pages->size();
    return std::max<qint64>(pageCount, 1);
}

qint64 CanvaItemSettings::durationSec() const
{
    if (isVideo()) {
        bool ok = false;
        const qint64 seconds = durationText.trimmed().toLongLong(&ok, 10);
        return ok && seconds >= 5 ? seconds : 30;
    }
    return std::clamp<qint64>(shownPages() * perPage, 3, 3600);
}

bool CanvaItemSettings::canSave(bool linked) const
{
    const Json* connection = member(cfg, "connection");
    return design.has_value() && (linked || (connection && connection->is_string()));
}

CanvaItemSettings::Json CanvaItemSettings::toConfig(const std::optional<QString>& linkedId, qint64 nowMs) const
{
    Json out = Json::object();
    const Json* stored = member(cfg, "connection");
    if (!pickedHere && stored && stored->is_string())
        out["connection"] = *stored;
    else if (linkedId)
        out["connection"] = linkedId->toStdString();
    else
        out["connection"] = nullptr;
    out["portrait"] = portrait;
    out["design"] = design.value_or(QString()).toStdString();
    out["title"] = title.toStdString();
    out["kind"] = kind.toStdString();
    if (pages && !pages->isEmpty() && pages->size() != pageCount) {
        QList<qint64> sorted(pages->cbegin(), pages->cend());
        std::sort(sorted.begin(), sorted.end());
        Json list = Json::array();
        for (const qint64 page : sorted)
            list.push_back(page);
        out["pages"] = list;
    }
    out["pageCount"] = pageCount;
    out["perPage"] = perPage;
    if (isVideo())
        out["quality"] = (orientation + QStringLiteral("_1080p")).toStdString();
    out["auto"] = autoUpdate;
    if (syncNow) {
        out["sync"] = nowMs;
    } else if (const Json* sync = member(cfg, "sync"); sync && sync->is_number()) {
        out["sync"] = *sync;
    }
    return out;
}

PlaylistItem CanvaItemSettings::toItem(const std::optional<PlaylistItem>& initial,
                                       const std::optional<QString>& linkedId, qint64 nowMs) const
{
    return serviceModuleItem(toConfig(linkedId, nowMs), durationSec(), initial, QStringLiteral("canva"));
}
