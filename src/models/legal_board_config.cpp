#include "models/legal_board_config.h"

#include "config/api_keys.h"
#include "utils/json_fields.h"
#include "models/legal_palette.h"
#include "models/playlist_item.h"

#include <QSet>
#include <QUuid>

#include <cmath>
#include <limits>

namespace {

QString newId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// Appends an entry whose key the map does not hold yet. The maps' own
// insertion looks for the key first, entry after entry, which makes filling
// a map of thousands of files quadratic.
template <typename Map, typename Key, typename Value>
void appendNew(Map& map, Key&& key, Value&& value)
{
    static_cast<typename Map::Container&>(map).emplace_back(std::forward<Key>(key), std::forward<Value>(value));
}

LegalRubric defaultRubric(const char* name, std::optional<QString> subtitle, const char* picto,
                          const char* colorName, const char* duration)
{
    LegalRubric r;
    r.id = newId();
    r.name = QString::fromUtf8(name);
    r.subtitle = std::move(subtitle);
    r.picto = QString::fromUtf8(picto);
    r.iconBg = QStringLiteral("color");
    r.color = legalPaletteHex(QString::fromUtf8(colorName));
    r.defaultDuration = QString::fromUtf8(duration);
    return r;
}

const nlohmann::ordered_json& objectOrEmpty(const nlohmann::ordered_json& v)
{
    static const nlohmann::ordered_json empty = nlohmann::ordered_json::object();
    return v.is_object() ? v : empty;
}

// A text under `key`, none when it is missing or of another kind: a stored
// or imported board always opens, whatever odd values it holds.
std::optional<QString> textOrNone(const nlohmann::ordered_json& object, const char* key)
{
    const nlohmann::ordered_json& v = JsonFields::valueOrNull(object, key);
    if (!v.is_string())
        return std::nullopt;
    return QString::fromStdString(v.get<std::string>());
}

// A copy of a rubric or document object without the keys whose value is not
// of the kind its reader expects, so that such a value reads as absent.
nlohmann::ordered_json withoutWrongKinds(const nlohmann::ordered_json& object,
                                         std::initializer_list<const char*> textKeys,
                                         std::initializer_list<const char*> numberKeys = {})
{
    nlohmann::ordered_json copy = object;
    for (const char* key : textKeys) {
        const auto it = copy.find(key);
        if (it != copy.end() && !it->is_string() && !it->is_null())
            copy.erase(it);
    }
    for (const char* key : numberKeys) {
        const auto it = copy.find(key);
        if (it != copy.end() && !it->is_number() && !it->is_null())
            copy.erase(it);
    }
    return copy;
}

// The board held by an item's extra map: "legal" and "_legalFiles".
LegalBoardConfig readBoard(const nlohmann::ordered_json& extra)
{
    constexpr qint64 intMin = std::numeric_limits<int>::min();
    constexpr qint64 intMax = std::numeric_limits<int>::max();

    LegalBoardConfig b;
    const nlohmann::ordered_json& fileMap = JsonFields::valueOrNull(extra, "_legalFiles");
    if (fileMap.is_object()) {
        // The keys of a JSON object are distinct.
        for (const auto& [name, path] : fileMap.items()) {
            if (path.is_string())
                appendNew(b.files, QString::fromStdString(name), QString::fromStdString(path.get<std::string>()));
        }
    }

    const nlohmann::ordered_json& legal = JsonFields::valueOrNull(extra, "legal");
    if (!legal.is_object())
        return b;
    const nlohmann::ordered_json& ticker = objectOrEmpty(JsonFields::valueOrNull(legal, "ticker"));
    const nlohmann::ordered_json& background = objectOrEmpty(JsonFields::valueOrNull(legal, "background"));
    const nlohmann::ordered_json& weather = objectOrEmpty(JsonFields::valueOrNull(legal, "weather"));

    b.communeName = textOrNone(legal, "communeName").value_or(QString());
    b.subtitle = textOrNone(legal, "subtitle").value_or(QStringLiteral("Affichage légal"));
    b.logoFileName = textOrNone(legal, "logoFileName");
    b.showClock = JsonFields::valueOrNull(legal, "showClock") != false;
    b.tickerMode = textOrNone(ticker, "mode").value_or(QStringLiteral("none"));
    b.tickerFeedUrl = textOrNone(ticker, "feedUrl");
    b.tickerText = textOrNone(ticker, "text");
    b.backgroundFileName = textOrNone(background, "fileName");
    b.backgroundColor = textOrNone(background, "color").value_or(QStringLiteral("#163049"));
    if (JsonFields::valueOrNull(legal, "inactivitySec").is_number())
        b.inactivitySec = static_cast<int>(JsonFields::wholeNumberAt(legal, "inactivitySec", intMin, intMax).value_or(90));
    b.emailEnabled = JsonFields::valueOrNull(legal, "emailEnabled") != false;
    b.weatherCity = textOrNone(weather, "city").value_or(QString()).trimmed();
    b.weatherEnabled = !b.weatherCity.isEmpty();
    b.keepExpired = JsonFields::valueOrNull(legal, "expiry") == "manual";

    const nlohmann::ordered_json& idleSwitch = JsonFields::valueOrNull(legal, "idleSwitchMin");
    if (idleSwitch.is_number()) {
        const double rounded = std::round(idleSwitch.get<double>());  // halves away from zero
        b.idleSwitchMin = rounded <= intMin ? int(intMin) : rounded >= intMax ? int(intMax) : int(rounded);
    }
    b.idleLoop = JsonFields::valueOrNull(legal, "idleLoop") == true;
    const nlohmann::ordered_json& idleMessage = JsonFields::valueOrNull(legal, "idleMessage");
    if (idleMessage.is_string())
        b.idleMessage = QString::fromStdString(idleMessage.get<std::string>());

    const nlohmann::ordered_json& rubricList = JsonFields::valueOrNull(legal, "rubrics");
    if (rubricList.is_array()) {
        for (const auto& r : rubricList) {
            if (r.is_object()) {
                b.rubrics.append(LegalRubric::fromJson(withoutWrongKinds(
                    r, {"id", "name", "subtitle", "picto", "iconFileName", "iconBg", "color", "defaultDuration",
                        "parentId"})));
            }
        }
    }
    const nlohmann::ordered_json& documentList = JsonFields::valueOrNull(legal, "documents");
    if (documentList.is_array()) {
        for (const auto& d : documentList) {
            if (!d.is_object())
                continue;
            const nlohmann::ordered_json clean = withoutWrongKinds(
                d, {"id", "rubricId", "title", "publishedAt", "lastDay", "fileName", "kind"}, {"sizeBytes"});
            if (auto doc = LegalDocument::fromJson(clean))
                b.documents.append(std::move(*doc));
        }
    }
    return b;
}

}  // namespace

LegalBoardConfig LegalBoardConfig::withDefaults()
{
    LegalBoardConfig board;
    board.rubrics = {
        defaultRubric("État civil", QStringLiteral("Publications de mariage"), "famille", "rose", "10d"),
        defaultRubric("Urbanisme", QStringLiteral("Permis, déclarations"), "maison", "vert", "2m"),
        defaultRubric("Marchés publics", QStringLiteral("Avis, attributions"), "marches", "marine", "until"),
        defaultRubric("Arrêtés et délibérations", std::nullopt, "marteau", "violet", "2m"),
        defaultRubric("Enquêtes publiques", std::nullopt, "loupe", "orange", "until"),
        defaultRubric("Avis divers", std::nullopt, "megaphone", "gris", "1m"),
    };
    return board;
}

QList<LegalRubric> LegalBoardConfig::topRubrics() const
{
    QList<LegalRubric> out;
    for (const LegalRubric& r : rubrics) {
        if (!r.parentId)
            out.append(r);
    }
    return out;
}

QList<LegalRubric> LegalBoardConfig::childrenOf(const QString& rubricId) const
{
    QList<LegalRubric> out;
    for (const LegalRubric& r : rubrics) {
        if (r.parentId == rubricId)
            out.append(r);
    }
    return out;
}

QList<LegalRubric> LegalBoardConfig::ordered() const
{
    // Positions rather than ids decide what was taken, so two rubrics that
    // share an id are still each listed once.
    const qsizetype n = rubrics.size();
    QList<bool> taken(n, false);
    QList<LegalRubric> out;
    out.reserve(n);
    auto take = [&](qsizetype i) {
        if (!taken[i]) {
            taken[i] = true;
            out.append(rubrics[i]);
        }
    };
    for (qsizetype i = 0; i < n; ++i) {
        if (rubrics[i].parentId)
            continue;
        take(i);
        for (qsizetype c = 0; c < n; ++c) {
            if (rubrics[c].parentId == rubrics[i].id)
                take(c);
        }
    }
    for (qsizetype i = 0; i < n; ++i)
        take(i);
    return out;
}

const LegalRubric* LegalBoardConfig::rubricById(const std::optional<QString>& id) const
{
    if (!id)
        return nullptr;
    for (const LegalRubric& r : rubrics) {
        if (r.id == *id)
            return &r;
    }
    return nullptr;
}

LegalRubric* LegalBoardConfig::rubricById(const std::optional<QString>& id)
{
    // Through the list's own non-const access, so that a list shared with a
    // copy of the board is detached before it is written.
    if (!id)
        return nullptr;
    for (LegalRubric& r : rubrics) {
        if (r.id == *id)
            return &r;
    }
    return nullptr;
}

QString LegalBoardConfig::pathOf(const LegalRubric& rubric) const
{
    const LegalRubric* parent = rubricById(rubric.parentId);
    if (!parent)
        return rubric.name;
    return parent->name + QStringLiteral(" \u203A ") + rubric.name;
}

int LegalBoardConfig::documentCount(const QString& rubricId) const
{
    int count = 0;
    for (const LegalDocument& d : documents) {
        if (d.rubricId == rubricId)
            ++count;
    }
    return count;
}

int LegalBoardConfig::documentCountWithChildren(const QString& rubricId) const
{
    int count = documentCount(rubricId);
    for (const LegalRubric& child : childrenOf(rubricId))
        count += documentCount(child.id);
    return count;
}

QList<LegalDocument> LegalBoardConfig::expiredDocuments(const QDateTime& now) const
{
    QList<LegalDocument> out;
    for (const LegalDocument& d : documents) {
        if (d.stateAt(now) == QLatin1String("removed"))
            out.append(d);
    }
    return out;
}

nlohmann::ordered_json LegalBoardConfig::toWire() const
{
    using json = nlohmann::ordered_json;
    json j = json::object();
    j["communeName"] = communeName.trimmed().toStdString();
    const QString sub = subtitle.trimmed();
    j["subtitle"] = (sub.isEmpty() ? QStringLiteral("Affichage légal") : sub).toStdString();
    if (logoFileName)
        j["logoFileName"] = logoFileName->toStdString();
    j["showClock"] = showClock;

    json ticker = json::object();
    ticker["mode"] = tickerMode.toStdString();
    const QString feed = tickerFeedUrl.value_or(QString()).trimmed();
    if (tickerMode == QLatin1String("rss") && !feed.isEmpty())
        ticker["feedUrl"] = feed.toStdString();
    const QString text = tickerText.value_or(QString()).trimmed();
    if (tickerMode == QLatin1String("text") && !text.isEmpty())
        ticker["text"] = text.toStdString();
    j["ticker"] = std::move(ticker);

    json background = json::object();
    if (backgroundFileName)
        background["fileName"] = backgroundFileName->toStdString();
    background["color"] = backgroundColor.toStdString();
    j["background"] = std::move(background);

    j["inactivitySec"] = inactivitySec;
    j["emailEnabled"] = emailEnabled;
    const QString city = weatherCity.trimmed();
    if (weatherEnabled && !city.isEmpty()) {
        j["weather"] = json{{"city", city.toStdString()},
                            {"apiKey", ApiKeys::openWeatherMapKey().toStdString()}};
    }
    j["expiry"] = keepExpired ? "manual" : "auto";
    j["idleSwitchMin"] = idleSwitchMin;
    j["idleLoop"] = idleLoop;
    j["idleMessage"] = idleMessage.simplified().toStdString();

    json rubricList = json::array();
    for (const LegalRubric& r : ordered())
        rubricList.push_back(r.toJson());
    j["rubrics"] = std::move(rubricList);

    json documentList = json::array();
    const QSet<QString> ids = rubricIds();
    for (const LegalDocument& d : documents) {
        if (ids.contains(d.rubricId))
            documentList.push_back(d.toJson());
    }
    j["documents"] = std::move(documentList);
    return j;
}

LegalFileMap LegalBoardConfig::usedFiles() const
{
    QSet<QString> used;
    if (logoFileName)
        used.insert(*logoFileName);
    if (backgroundFileName)
        used.insert(*backgroundFileName);
    for (const LegalRubric& r : rubrics) {
        if (r.iconFileName)
            used.insert(*r.iconFileName);
    }
    const QSet<QString> ids = rubricIds();
    for (const LegalDocument& d : documents) {
        if (ids.contains(d.rubricId))
            used.insert(d.fileName);
    }
    LegalFileMap out;
    for (const auto& [name, path] : files) {
        if (used.contains(name))
            appendNew(out, name, path);  // the keys of `files` are distinct
    }
    return out;
}

QSet<QString> LegalBoardConfig::rubricIds() const
{
    QSet<QString> ids;
    ids.reserve(rubrics.size());
    for (const LegalRubric& r : rubrics)
        ids.insert(r.id);
    return ids;
}

PlaylistItem LegalBoardConfig::toItem(const QString& id) const
{
    nlohmann::ordered_json::object_t files;
    for (const auto& [name, path] : usedFiles())
        appendNew(files, name.toStdString(), path.toStdString());  // distinct, as in the map
    nlohmann::ordered_json fileMap(std::move(files));
    nlohmann::ordered_json extra = nlohmann::ordered_json::object();
    extra["legal"] = toWire();
    extra["_legalFiles"] = std::move(fileMap);
    return PlaylistItem({.id = id,
                         .type = PlaylistItemType::unknown,
                         .rawType = QStringLiteral("legal_board"),
                         .extra = std::move(extra)});
}

LegalBoardConfig LegalBoardConfig::fromItem(const PlaylistItem& item)
{
    return readBoard(item.extra());
}
