/*
 * Derives the French title and subtitle of a playlist item, then shows them in a tile with the
 * controls that change it. The text functions start from titleOf() and subtitle(), which branch on
 * the item type and hand an unknown type to helpers that read its JSON settings. The tile keeps a
 * copy of the item, its row index and two screen flags; build() creates the widgets for the kind
 * of item and refresh() fills them, so build() must run first. A user's change to the item is not
 * stored here: it leaves through handlers_ with the current index, and the new state comes back
 * through setItem().
 */
#include "widgets/playlist_item_tile.h"

#include "models/legal_board_config.h"
#include "models/legal_board_item.h"
#include "models/module_items.h"
#include "utils/french_date.h"
#include "utils/iso_date_time.h"
#include "ui/card.h"
#include "ui/elided_label.h"
#include "ui/icon_button.h"
#include "ui/theme.h"
#include "widgets/duration_field.h"
#include "widgets/item_thumbnail.h"
#include "widgets/item_transitions.h"
#include "widgets/send_checks.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QStringList>
#include <QVBoxLayout>

#include <cmath>
#include <limits>

namespace {

using Json = nlohmann::ordered_json;

// Carries its own separator, so callers append the detail directly. The last case of
// roundSubtitle() spells the words without it because no detail follows there.
const QString kRoundPrefix = QStringLiteral("Pour écran rond · ");
// Starts with a space, so it is glued straight onto the text before it.
const QString kAuto = QStringLiteral(" (mise à jour automatique par l'écran)");

// Makes a missing text and an empty one look the same, for titles built by concatenation.
QString orEmpty(const std::optional<QString>& text)
{
    return text.value_or(QString());
}

// The text when it is set and not empty.
std::optional<QString> nonEmpty(const std::optional<QString>& text)
{
    // Returning an optional lets callers chain value_or(), so one fallback covers both a missing
    // and an empty text. A text of blanks still counts as set here, unlike in configuredText().
    if (text && !text->isEmpty())
        return text;
    return std::nullopt;
}

// Returns a pointer into `settings`, valid only while that object lives unchanged; callers
// therefore keep the settings in a local variable. Null means no object or no such key. A key
// holding JSON null gives a non-null pointer, so callers still have to check the kind of value.
const Json* entry(const Json& settings, const char* key)
{
    if (!settings.is_object())
        return nullptr;
    // find() reports a missing key through end(), where at() would throw.
    const auto it = settings.find(key);
    return it == settings.end() ? nullptr : &*it;
}

// Gives a copy that outlives the JSON. A value of another kind is treated as missing, not
// converted: the number 5 gives nothing, the text "5" gives "5".
std::optional<QString> textAt(const Json& settings, const char* key)
{
    const Json* value = entry(settings, key);
    if (!value || !value->is_string())
        return std::nullopt;
    return QString::fromStdString(value->get_ref<const std::string&>());
}

// The trimmed text under `key` when it is a text with something else than blanks.
std::optional<QString> configuredText(const Json& settings, const char* key)
{
    // Trimming both for the test and for the result means "  Accueil " gives "Accueil", while "
    // " falls back like a missing key.
    const std::optional<QString> text = textAt(settings, key);
    if (!text || text->trimmed().isEmpty())
        return std::nullopt;
    return text->trimmed();
}

// The value under `key` written as text: a text as it is, any other value in
// its JSON form, nothing when it is missing or null.
QString valueAsText(const Json& settings, const char* key)
{
    const Json* value = entry(settings, key);
    if (!value || value->is_null())
        return QString();
    // Texts are taken apart from the rest because dump() would keep the JSON quotes: Paris would
    // come out as "Paris" with its quotation marks, while 42 simply becomes 42.
    if (value->is_string())
        return QString::fromStdString(value->get_ref<const std::string&>());
    return QString::fromStdString(value->dump());
}

// False for a missing key or a value that is not a text. The comparison is exact, so "Digital"
// does not match "digital"; callers treat any such mismatch as their default choice.
bool textEquals(const Json& settings, const char* key, const char* expected)
{
    const std::optional<QString> text = textAt(settings, key);
    return text && *text == QLatin1String(expected);
}

// True only when the key holds the boolean `expected`.
bool boolIs(const Json& settings, const char* key, bool expected)
{
    // Missing and non-boolean values match neither true nor false. Callers use this to set
    // defaults: `!boolIs(settings, key, false)` is an option that is on unless switched off,
    // `boolIs(settings, key, true)` one that is off unless switched on.
    const Json* value = entry(settings, key);
    return value && value->is_boolean() && value->get<bool>() == expected;
}

// Counts the elements whatever they hold; a missing key or a value that is not a list counts as 0.
qint64 listSize(const Json& settings, const char* key)
{
    const Json* value = entry(settings, key);
    return value && value->is_array() ? static_cast<qint64>(value->size()) : 0;
}

// A number cut to a whole number (towards zero), held within the range of
// qint64 so that huge values convert safely.
std::optional<qint64> wholeNumber(const Json* value)
{
    if (!value || !value->is_number())
        return std::nullopt;
    if (value->is_number_integer()) {
        // Unsigned values are handled first because one above the qint64 maximum would turn
        // negative in the cast; it is held at the maximum instead.
        if (value->is_number_unsigned()) {
            const auto n = value->get<std::uint64_t>();
            return n > static_cast<std::uint64_t>(std::numeric_limits<qint64>::max())
                ? std::numeric_limits<qint64>::max()
                : static_cast<qint64>(n);
        }
        // A signed JSON integer already has 64 bits, so it needs no limit.
        return value->get<std::int64_t>();
    }
    // Cuts towards zero: 3.9 gives 3 and -3.9 gives -3. A NaN passes through trunc() unchanged and
    // is caught next, since converting it to an integer is undefined.
    const double real = std::trunc(value->get<double>());
    if (std::isnan(real))
        return 0;
    // The limit lies a little under 2^63, about 9.223e18, because casting a double beyond the
    // range of qint64 is undefined. Values from 9.2e18 up to that edge also jump to the maximum.
    if (real >= 9.2e18)
        return std::numeric_limits<qint64>::max();
    if (real <= -9.2e18)
        return std::numeric_limits<qint64>::min();
    return static_cast<qint64>(real);
}

// Nothing for a missing key or a value that is not a number, so callers can give their own default
// with value_or(). A number written as a text counts as missing.
std::optional<qint64> wholeNumberAt(const Json& settings, const char* key)
{
    return wholeNumber(entry(settings, key));
}

// "N word", with an "s" from 2 on.
QString counted(qint64 count, const QString& word)
{
    // Zero stays singular, as French has it: "0 document", "1 document", "2 documents". The "s"
    // goes at the very end, so `word` has to be one whose plural is formed that way.
    return QString::number(count) + u' ' + word + (count >= 2 ? QStringLiteral("s") : QString());
}

// A local path counts as soon as it is set; a file name must also be non-empty.
bool hasBgImage(const PlaylistItem& item)
{
    return item.localFilePath().has_value() || (item.fileName() && !item.fileName()->isEmpty());
}

QString withBgImage(const QString& text, const PlaylistItem& item)
{
    return hasBgImage(item) ? text + QStringLiteral(" — photo de fond") : text;
}

// A date-time text as "dd/MM/yyyy HH:mm"; a time written with a zone is shown
// in UTC, as read, never moved to the local zone. "?" for anything else.
QString roundDate(const Json* value)
{
    if (!value || !value->is_string())
        return QStringLiteral("?");
    const QString text = QString::fromStdString(value->get_ref<const std::string&>());
    const std::optional<QDateTime> parsed = parseIsoDateTime(text);
    if (!parsed)
        return QStringLiteral("?");
    // The leading "T" or space ties the match to the time part, so the hyphens of a bare date such
    // as 2025-03-01 are not taken for an offset. "2025-03-01T10:00+02:00" matches and is shown as
    // 08:00 in UTC; without the "+02:00" the hour stays 10:00. The pattern is static so that it is
    // built once.
    static const QRegularExpression zoned(QStringLiteral("[T ][0-9:.,]+ ?(?:[zZ]|[+-][0-9]{2}(?::?[0-9]{2})?)\\z"));
    const QDateTime shown = zoned.match(text).hasMatch() ? parsed->toUTC() : *parsed;
    return shown.toString(QStringLiteral("dd/MM/yyyy HH:mm"));
}

// Adds both lists under one word: two currencies and one crypto give "3 monnaies".
QString roundFinanceCount(const Json& settings)
{
    return counted(listSize(settings, "currencies") + listSize(settings, "crypto"), QStringLiteral("monnaie"));
}

// "name" of every map entry of the list under `listKey` holding a text under `nameKey`.
QStringList namesOf(const Json& settings, const char* listKey, const char* nameKey)
{
    QStringList names;
    const Json* list = entry(settings, listKey);
    if (!list || !list->is_array())
        return names;
    for (const Json& element : *list) {
        // An element that is not an object, or whose name is not a text, is passed over, since
        // textAt() gives nothing for it. Order and duplicates are kept.
        if (const std::optional<QString> name = textAt(element, nameKey))
            names.append(*name);
    }
    return names;
}

// Finds the person whose birthday comes soonest, counting from `today` inclusive, and returns
// "name, day month". An empty text means that no entry could be used, which tesmirSubtitle() words
// differently.
QString nextBirthday(const Json& settings, const QDate& today)
{
    const Json* people = entry(settings, "people");
    if (!people || !people->is_array())
        return QString();
    std::optional<qint64> bestDistance;
    QString bestText;
    for (const Json& person : *people) {
        const std::optional<QString> name = textAt(person, "name");
        const std::optional<qint64> day = wholeNumberAt(person, "day");
        const std::optional<qint64> month = wholeNumberAt(person, "month");
        // The range check comes before the casts to int and the QDate calls below, which rely on a
        // month from 1 to 12 and a day of at least 1. An entry that fails is skipped without
        // affecting the others.
        if (!name || !day || !month || *month < 1 || *month > 12 || *day < 1 || *day > 31)
            continue;
        const auto occurrenceIn = [&](int year) {
            // Holds the day within the month: 29 February becomes 28 February in 2025, and 31
            // April becomes 30 April. Without this QDate would be invalid and the distance
            // meaningless.
            const int last = QDate(year, static_cast<int>(*month), 1).daysInMonth();
            return QDate(year, static_cast<int>(*month), std::min(static_cast<int>(*day), last));
        };
        QDate occurrence = occurrenceIn(today.year());
        // Strictly earlier, so a birthday that falls today stays at distance 0. With today at 30
        // December 2025, 2 January is first placed in 2025, found to be past, then moved to 2026,
        // 3 days away.
        if (occurrence < today)
            occurrence = occurrenceIn(today.year() + 1);
        const qint64 distance = today.daysTo(occurrence);
        // Strictly nearer, so among birthdays on the same day the first in the list is kept.
        if (!bestDistance || distance < *bestDistance) {
            bestDistance = distance;
            // Shows the day as configured, not the one held within the month: a person born on 29
            // February is still announced for the 29th.
            bestText = *name + QStringLiteral(", ")
                + frenchShortDayMonth(static_cast<int>(*day), static_cast<int>(*month));
        }
    }
    return bestText;
}

// Returns the text itself, not the name of its key. Each raw type keeps its telling text under a
// different key; a type not listed here, or a blank text, gives an empty result and unknownTitle()
// then shows the base title alone.
QString roundModuleDetailKey(const QString& rawType, const Json& settings)
{
    std::optional<QString> detail;
    if (rawType == QLatin1String("round_countdown") || rawType == QLatin1String("round_kpi"))
        detail = configuredText(settings, "title");
    else if (rawType == QLatin1String("round_reviews"))
        detail = configuredText(settings, "name");
    else if (rawType == QLatin1String("round_qr"))
        detail = configuredText(settings, "top");
    else if (rawType == QLatin1String("round_message"))
        detail = configuredText(settings, "big");
    else if (rawType == QLatin1String("round_brand")) {
        // The "ring" text comes first; "label" is read only when it is missing or blank.
        detail = configuredText(settings, "ring");
        if (!detail)
            detail = configuredText(settings, "label");
    } else if (rawType == QLatin1String("round_stock")) {
        // The chosen label goes before the symbol, as in the title of an ordinary stock item.
        detail = configuredText(settings, "label");
        if (!detail)
            detail = configuredText(settings, "symbol");
    }
    return detail.value_or(QString());
}

// The order of the tests matters. A tesmir module can also be a round module, as tesmirSubtitle()
// shows, so it is tested before isRoundModule(); the round clock and weather have titles of their
// own and come before it too. unknownSubtitle() follows the same order, so that both lines
// describe the same kind of item.
QString unknownTitle(const PlaylistItem& item)
{
    if (LegalBoardItem::isLegalBoard(item)) {
        // Trimmed so that a name made of blanks gives the plain title instead of one ending in a
        // dash.
        const QString name = LegalBoardConfig::fromItem(item).communeName.trimmed();
        return name.isEmpty() ? QStringLiteral("Affichage légal") : QStringLiteral("Affichage légal — ") + name;
    }
    if (item.isTesmirModule())
        return tesmirTitle(item);
    if (item.isServiceModule())
        return serviceTitle(item);
    if (item.isRoundClock()) {
        // A missing or unrecognised style counts as hands, the same default as the world clock in
        // tesmirSubtitle().
        return textEquals(item.roundConfig(), "style", "digital") ? QStringLiteral("Horloge ronde — chiffres")
                                                                  : QStringLiteral("Horloge ronde — aiguilles");
    }
    if (item.isRoundWeather()) {
        // Keeps what stands before the first comma: "Lyon, Rhône, France" gives "Lyon". The trim
        // comes after the cut, so ", France" ends up empty and gives the title without a city.
        QString city = valueAsText(item.roundConfig(), "city");
        const qsizetype comma = city.indexOf(u',');
        if (comma >= 0)
            city.truncate(comma);
        city = city.trimmed();
        return city.isEmpty() ? QStringLiteral("Météo du jour (ronde)") : QStringLiteral("Météo du jour (ronde) — ") + city;
    }
    if (item.isRoundModule()) {
        // Relies on isRoundModule() being true only for an item that has a raw type, since the
        // optional is dereferenced without a check.
        const QString base = roundModuleTitle(*item.rawType());
        const QString detail = roundModuleDetailKey(*item.rawType(), item.roundConfig());
        return detail.isEmpty() ? base : base + QStringLiteral(" — ") + detail;
    }
    // Names the raw type, so that an item this program does not recognise can still be told from
    // others.
    return QStringLiteral("Élément (") + item.rawType().value_or(QStringLiteral("type inconnu")) + u')';
}

// Expects an item that has a raw type; unknownSubtitle() calls it only once isRoundModule() has
// been confirmed.
QString roundSubtitle(const PlaylistItem& item)
{
    const QString& rawType = *item.rawType();
    // A local copy of the settings keeps the pointers returned by entry() valid for the whole
    // function.
    const Json settings = item.roundConfig();
    if (rawType == QLatin1String("round_countdown")) {
        // In daily mode the target is a time of day, printed as stored. In any other mode it is
        // read as a date and time, and roundDate() puts "?" in place of one it cannot read.
        if (textEquals(settings, "mode", "daily"))
            return kRoundPrefix + QStringLiteral("chaque jour à ") + valueAsText(settings, "target");
        return kRoundPrefix + QStringLiteral("jusqu’au ") + roundDate(entry(settings, "target"));
    }
    if (rawType == QLatin1String("round_kpi") || rawType == QLatin1String("round_reviews")
        || rawType == QLatin1String("round_stock"))
        return kRoundPrefix + QStringLiteral("mis à jour automatiquement par l'écran");
    if (rawType == QLatin1String("round_finance"))
        return kRoundPrefix + roundFinanceCount(settings) + QStringLiteral(", une par page");
    if (rawType == QLatin1String("round_horoscope"))
        return kRoundPrefix + QStringLiteral("un signe par page, mis à jour chaque jour");
    if (rawType == QLatin1String("round_qr"))
        return kRoundPrefix + valueAsText(settings, "url");
    return QStringLiteral("Pour écran rond");
}

QString unknownSubtitle(const PlaylistItem& item)
{
    if (LegalBoardItem::isLegalBoard(item)) {
        const LegalBoardConfig board = LegalBoardConfig::fromItem(item);
        return counted(board.rubrics.size(), QStringLiteral("rubrique")) + QStringLiteral(" · ")
            + counted(board.documents.size(), QStringLiteral("document"));
    }
    if (item.isTesmirModule())
        return tesmirSubtitle(item);
    if (item.isServiceModule())
        return serviceSubtitle(item);
    if (item.isRoundClock())
        return QStringLiteral("Pour écran rond · heure de Paris en direct");
    if (item.isRoundWeather())
        return QStringLiteral("Pour écran rond · mise à jour automatique par l'écran");
    // Has to come before roundSubtitle(), which dereferences the raw type. What gets this far
    // without being a round module is unrecognised, and the user is told that it cannot be
    // changed.
    if (!item.isRoundModule())
        return QStringLiteral("Non modifiable dans cette version de l'appli");
    return roundSubtitle(item);
}

} // namespace

// The switch has no default label, so a compiler that warns about unhandled enumerators points out
// a type added later. The unknown type breaks out to unknownTitle().
QString PlaylistItemTile::titleOf(const PlaylistItem& item)
{
    switch (item.type()) {
    case PlaylistItemType::image:
        return QStringLiteral("Image");
    case PlaylistItemType::video:
        return QStringLiteral("Vidéo");
    case PlaylistItemType::text:
        return nonEmpty(item.text()).value_or(QStringLiteral("Texte"));
    case PlaylistItemType::clock:
        return QStringLiteral("Horloge (") + item.format().value_or(QStringLiteral("HH:mm")) + u')';
    case PlaylistItemType::html:
        // Comparing with true makes an unset flag count as off; testing an optional directly would
        // also be true when it holds false.
        return item.htmlInteractive() == true ? QStringLiteral("Page web tactile") : QStringLiteral("Page web");
    case PlaylistItemType::weather:
        return QStringLiteral("Météo (") + orEmpty(item.city()) + u')';
    case PlaylistItemType::googleReviews:
        return QStringLiteral("Avis Google — ") + orEmpty(item.businessName());
    case PlaylistItemType::rss:
        return QStringLiteral("Actualités — ") + nonEmpty(item.feedLabel()).value_or(QStringLiteral("RSS"));
    case PlaylistItemType::sncf:
        return QStringLiteral("Départs SNCF — ") + orEmpty(item.stationLabel());
    case PlaylistItemType::sncfArrivals:
        return QStringLiteral("Arrivées SNCF — ") + orEmpty(item.stationLabel());
    case PlaylistItemType::stock:
        // The label chosen by the user wins; without one the symbol identifies the item. Calendar,
        // YouTube and meeting room titles fall back to their identifier in the same way.
        return QStringLiteral("Bourse — ") + nonEmpty(item.stockLabel()).value_or(orEmpty(item.stockSymbol()));
    case PlaylistItemType::calendar:
        return QStringLiteral("Calendrier — ") + nonEmpty(item.calendarLabel()).value_or(orEmpty(item.calendarId()));
    case PlaylistItemType::youtube:
        return QStringLiteral("YouTube — ")
            + nonEmpty(item.youtubeChannelLabel()).value_or(orEmpty(item.youtubeChannelId()));
    case PlaylistItemType::funeral:
        // Missing names leave blanks at the end, which the trim removes; with neither name the
        // title is "Chambre funéraire —".
        return (QStringLiteral("Chambre funéraire — ") + orEmpty(item.funeralFirstName()) + u' '
                + orEmpty(item.funeralLastName()))
            .trimmed();
    case PlaylistItemType::countdown:
        return (QStringLiteral("Compte à rebours — ") + orEmpty(item.countdownLabel())).trimmed();
    case PlaylistItemType::qrCode:
        return (QStringLiteral("QR code — ") + orEmpty(item.qrLabel())).trimmed();
    case PlaylistItemType::kpi:
        return QStringLiteral("Chiffre-clé — ") + nonEmpty(item.kpiLabel()).value_or(QStringLiteral("Google Sheet"));
    case PlaylistItemType::menu:
        return QStringLiteral("Menu du jour — ") + nonEmpty(item.menuLabel()).value_or(QStringLiteral("Google Sheet"));
    case PlaylistItemType::traffic:
        return QStringLiteral("Trafic — ") + orEmpty(item.trafficOriginLabel()) + QStringLiteral(" → ")
            + orEmpty(item.trafficDestinationLabel());
    case PlaylistItemType::horoscope:
        return QStringLiteral("Horoscope");
    case PlaylistItemType::meetingRoom:
        return QStringLiteral("Salle de réunion — ")
            + nonEmpty(item.meetingRoomLabel()).value_or(orEmpty(item.meetingRoomCalendarId()));
    case PlaylistItemType::unknown:
        break;
    }
    return unknownTitle(item);
}

// Pairs with titleOf(): the same switch, with unknown items going on to unknownSubtitle(). An
// empty result is allowed, and refresh() then hides the line.
QString PlaylistItemTile::subtitle(const PlaylistItem& item)
{
    switch (item.type()) {
    case PlaylistItemType::image:
    case PlaylistItemType::video:
        // The local path goes first and only its last part is shown: "/home/medias/clip.mp4" gives
        // "clip.mp4".
        if (item.localFilePath())
            return item.localFilePath()->section(u'/', -1);
        return orEmpty(item.fileName());
    case PlaylistItemType::text:
        return hasBgImage(item) ? QStringLiteral("Texte — photo de fond") : QStringLiteral("Texte");
    case PlaylistItemType::clock:
        return QStringLiteral("Horloge");
    case PlaylistItemType::html:
        if (item.htmlInteractive() == true) {
            return orEmpty(item.url()) + QStringLiteral(" — navigation libre, ")
                + QString::number(item.durationSec().value_or(15)) + QStringLiteral("s sans contact");
        }
        return orEmpty(item.url());
    case PlaylistItemType::weather:
        return QStringLiteral("Météo") + kAuto;
    case PlaylistItemType::googleReviews:
        return QStringLiteral("Avis Google") + kAuto;
    case PlaylistItemType::rss:
        return orEmpty(item.feedUrl());
    case PlaylistItemType::sncf:
        return QStringLiteral("Départs en direct") + kAuto;
    case PlaylistItemType::sncfArrivals:
        return QStringLiteral("Arrivées en direct") + kAuto;
    case PlaylistItemType::stock:
        return orEmpty(item.stockSymbol());
    case PlaylistItemType::calendar:
        return QString::number(item.maxEvents().value_or(5)) + QStringLiteral(" événement(s)") + kAuto;
    case PlaylistItemType::youtube: {
        // An unset count means one video; 0 and 1 both take the singular wording, and from 2 on
        // the number is shown.
        const qint64 videos = item.youtubeVideoCount().value_or(1);
        if (videos >= 2)
            return QString::number(videos) + QStringLiteral(" dernières vidéos, en rotation") + kAuto;
        return QStringLiteral("Dernière vidéo") + kAuto;
    }
    case PlaylistItemType::funeral: {
        // The header text stands in front, with "Hommage" for a missing or empty one; the
        // occupancy note is added only when that option is set to true.
        QString text = nonEmpty(item.funeralHeaderText()).value_or(QStringLiteral("Hommage"));
        if (item.funeralOccupancyEnabled() == true)
            text += QStringLiteral(" · libre / occupé");
        return text;
    }
    case PlaylistItemType::countdown:
        // The daily mode expects a time, the other a date. Both are printed as stored, without the
        // reformatting that roundSubtitle() applies.
        if (item.countdownMode() == QStringLiteral("daily"))
            return withBgImage(QStringLiteral("Chaque jour à ") + orEmpty(item.countdownTarget()), item);
        return withBgImage(QStringLiteral("Vers le ") + orEmpty(item.countdownTarget()), item);
    case PlaylistItemType::qrCode:
        return withBgImage(orEmpty(item.qrUrl()), item);
    case PlaylistItemType::kpi:
        return QStringLiteral("Mise à jour automatique par l'écran");
    case PlaylistItemType::menu:
        return QStringLiteral("Jour (et service) actuel choisi automatiquement par l'écran");
    case PlaylistItemType::traffic:
        return QStringLiteral("Mise à jour automatique par l'écran (~30 min)");
    case PlaylistItemType::horoscope:
        return QStringLiteral("Les 12 signes, mis à jour automatiquement par l'écran");
    case PlaylistItemType::meetingRoom:
        return QStringLiteral("Statut + réservation en direct") + kAuto;
    case PlaylistItemType::unknown:
        break;
    }
    return unknownSubtitle(item);
}

// Tests the service types one by one; whatever matches none of them is titled as a queue. A new
// service type therefore needs its own branch here and in serviceSubtitle(), or it will read as a
// queue.
QString serviceTitle(const PlaylistItem& item)
{
    const QString rawType = item.rawType().value_or(QString());
    const Json settings = item.serviceConfig();
    if (rawType == QLatin1String("availability")) {
        QString name;
        // A configured title wins, then the wording for the kind. With the title "Étage 2" and
        // three rooms the result is "Synthèse de disponibilité — Étage 2 (3)".
        if (const auto title = configuredText(settings, "title"))
            name = *title;
        else if (textEquals(settings, "kind", "funeral"))
            name = QStringLiteral("Nos salons");
        else
            name = QStringLiteral("Disponibilité des salles");
        return QStringLiteral("Synthèse de disponibilité — ") + name + QStringLiteral(" (")
            + QString::number(listSize(settings, "rooms")) + u')';
    }
    if (rawType == QLatin1String("door_sign")) {
        const auto name = configuredText(settings, "name");
        return name ? QStringLiteral("Plaque de porte — ") + *name : QStringLiteral("Plaque de porte");
    }
    if (rawType == QLatin1String("canva")) {
        const auto title = configuredText(settings, "title");
        return title ? QStringLiteral("Canva · ") + *title : QStringLiteral("Design Canva");
    }
    if (rawType == QLatin1String("social_feed")) {
        const auto page = configuredText(settings, "pageName");
        return page ? QStringLiteral("Mes publications — ") + *page : QStringLiteral("Mes publications");
    }
    if (rawType == QLatin1String("queue_kiosk")) {
        const Json* server = entry(settings, "server");
        // The name sits one level down, inside the "server" object. textAt() accepts a value that
        // is not an object, so a malformed "server" simply gives the title without a name.
        const std::optional<QString> name = server ? textAt(*server, "name") : std::nullopt;
        if (name && !name->isEmpty())
            return QStringLiteral("Borne à tickets — salle d’attente : ") + *name;
        return QStringLiteral("Borne à tickets");
    }
    // The queue case. The letters of all queues are joined in list order, such as "A, B"; queues
    // without a letter are left out.
    const QStringList letters = namesOf(settings, "queues", "letter");
    if (letters.isEmpty())
        return QStringLiteral("File d'attente");
    return QStringLiteral("File d'attente — ") + letters.join(QStringLiteral(", "));
}

// Follows the same raw types as serviceTitle() and likewise treats what remains as a queue.
// Missing settings are replaced by defaults, so an incomplete item still gets a sensible line.
QString serviceSubtitle(const PlaylistItem& item)
{
    const QString rawType = item.rawType().value_or(QString());
    const Json settings = item.serviceConfig();
    if (rawType == QLatin1String("availability")) {
        return textEquals(settings, "kind", "funeral")
            ? QStringLiteral("Salons funéraires · lus sur les écrans des salons, chaque minute")
            : QStringLiteral("Salles de réunion · agendas lus par l'écran, chaque minute");
    }
    if (rawType == QLatin1String("social_feed")) {
        // Both networks are the default: a missing or unrecognised source keeps this text.
        QString source = QStringLiteral("Facebook et Instagram");
        if (textEquals(settings, "source", "facebook"))
            source = QStringLiteral("Facebook");
        else if (textEquals(settings, "source", "instagram"))
            source = QStringLiteral("Instagram");
        else if (textEquals(settings, "source", "tiktok"))
            source = QStringLiteral("TikTok");
        // An unset count reads as 3 and an unset time per post as 10 seconds. These figures are
        // only displayed here; nothing is written back to the item.
        const qint64 count = wholeNumberAt(settings, "count").value_or(3);
        const qint64 perPost = wholeNumberAt(settings, "perPost").value_or(10);
        // One "s" serves two words, so they agree together: "1 dernière publication", "3 dernières
        // publications".
        const QString s = count >= 2 ? QStringLiteral("s") : QString();
        QString videos = QStringLiteral("vidéos en image");
        // Videos play unless the setting is false, whereas sound must be set to true. Sound is
        // looked at only inside this branch because still images have none.
        if (!boolIs(settings, "video", false)) {
            videos = QStringLiteral("vidéos lues");
            if (boolIs(settings, "sound", true))
                videos += QStringLiteral(" avec le son");
        }
        return source + QStringLiteral(" · ") + QString::number(count) + QStringLiteral(" dernière") + s
            + QStringLiteral(" publication") + s + QStringLiteral(" · ") + QString::number(perPost)
            + QStringLiteral(" s chacune · ") + videos + QStringLiteral(" · mise à jour toutes les heures");
    }
    if (rawType == QLatin1String("canva")) {
        QString first;
        if (textEquals(settings, "kind", "video")) {
            first = QStringLiteral("vidéo");
        } else {
            // An actual list of pages wins over "pageCount", even when it is empty. Four pages
            // with no "perPage" give "4 pages · 10 s chacune"; a count of 0 or 1 is worded as a
            // single image.
            const Json* pages = entry(settings, "pages");
            const qint64 count = pages && pages->is_array() ? static_cast<qint64>(pages->size())
                                                            : wholeNumberAt(settings, "pageCount").value_or(0);
            first = count >= 2 ? QString::number(count) + QStringLiteral(" pages · ")
                    + QString::number(wholeNumberAt(settings, "perPage").value_or(10)) + QStringLiteral(" s chacune")
                               : QStringLiteral("image");
        }
        // Automatic update is on unless "auto" is the boolean false.
        const QString second = boolIs(settings, "auto", false) ? QStringLiteral("sans mise à jour automatique")
                                                               : QStringLiteral("mise à jour toutes les heures");
        return first + QStringLiteral(" · ") + second;
    }
    if (rawType == QLatin1String("queue_kiosk")) {
        // Both options are on unless set to false. With both off the text is empty.
        QStringList parts;
        if (!boolIs(settings, "askName", false))
            parts.append(QStringLiteral("prénom et nom demandés"));
        if (!boolIs(settings, "print", false))
            parts.append(QStringLiteral("impression du ticket"));
        return parts.join(QStringLiteral(" · "));
    }
    if (rawType == QLatin1String("door_sign")) {
        // The role takes the first place, with a general wording when none is configured, so the
        // list is never empty.
        QStringList parts{configuredText(settings, "role").value_or(QStringLiteral("Tablette tactile"))};
        // The provider matters only once a calendar is chosen. Any provider other than "ms365", a
        // missing one included, is named as Google.
        if (configuredText(settings, "calendarId")) {
            parts.append(textEquals(settings, "provider", "ms365") ? QStringLiteral("agenda Microsoft 365")
                                                                   : QStringLiteral("agenda Google"));
        }
        // Announced only when explicitly on, unlike the kiosk options, which are on by default.
        if (boolIs(settings, "presence", true))
            parts.append(QStringLiteral("statut Teams"));
        // Says that a code exists without showing it; keep the code itself out of this text, which
        // anyone looking at the list can read.
        if (configuredText(settings, "code"))
            parts.append(QStringLiteral("code pour changer l'état"));
        return parts.join(QStringLiteral(" · "));
    }
    // The queue case again, such as "3 guichets · appel depuis la fiche de l'écran".
    return counted(listSize(settings, "desks"), QStringLiteral("guichet")) + QStringLiteral(" · appel depuis la fiche de l'écran");
}

// Takes the base title from the full raw type but chooses the detail by family, the base type that
// infoBaseType() derives from it. A family without a case here keeps the base title alone.
QString tesmirTitle(const PlaylistItem& item)
{
    const QString rawType = item.rawType().value_or(QString());
    const QString base = infoModuleTitle(rawType);
    const QString family = infoBaseType(rawType).value_or(QString());
    const Json settings = item.moduleConfig();
    std::optional<QString> detail;
    if (family == QLatin1String("world_clock")) {
        // Without any city name the detail stays unset, so the title does not end in a bare dash.
        const QStringList cities = namesOf(settings, "cities", "name");
        if (!cities.isEmpty())
            detail = cities.join(QStringLiteral(", "));
    } else if (family == QLatin1String("birthdays")) {
        // The count is given even for an empty list, which reads "0 personne".
        detail = counted(listSize(settings, "people"), QStringLiteral("personne"));
    } else if (family == QLatin1String("finance")) {
        detail = configuredText(settings, "title");
    }
    return detail ? base + QStringLiteral(" — ") + *detail : base;
}

// `today` is a parameter so that the next birthday can be worked out for a given day;
// unknownSubtitle() leaves it to the default of the declaration.
QString tesmirSubtitle(const PlaylistItem& item, const QDate& today)
{
    const QString rawType = item.rawType().value_or(QString());
    const QString family = infoBaseType(rawType).value_or(QString());
    const Json settings = item.moduleConfig();
    const bool round = item.isRoundModule();
    const QString prefix = round ? kRoundPrefix : QString();

    if (family == QLatin1String("world_clock")) {
        return prefix
            + (textEquals(settings, "style", "digital") ? QStringLiteral("heure en chiffres")
                                                        : QStringLiteral("aiguilles"))
            + QStringLiteral(" · heure de chaque ville calculée par l'écran");
    }
    if (family == QLatin1String("day_info")) {
        // Each part is shown unless its setting is false, so empty settings list them all. The
        // "éphéméride" is left out on a round module whatever its setting.
        QStringList parts;
        if (!boolIs(settings, "fete", false))
            parts.append(QStringLiteral("fête du jour"));
        if (!round && !boolIs(settings, "ephemeride", false))
            parts.append(QStringLiteral("éphéméride"));
        if (!boolIs(settings, "quote", false))
            parts.append(QStringLiteral("citation"));
        if (!boolIs(settings, "fact", false))
            parts.append(QStringLiteral("le saviez-vous ?"));
        return prefix + parts.join(QStringLiteral(" · "));
    }
    if (family == QLatin1String("birthdays")) {
        // An empty answer means that no person has a usable name and date, so only the general
        // rule of display can be stated.
        const QString next = nextBirthday(settings, today);
        if (next.isEmpty())
            return prefix + QStringLiteral("affiché le jour J seulement");
        return prefix + QStringLiteral("prochain : ") + next + QStringLiteral(" · sauté les autres jours");
    }
    if (family == QLatin1String("finance")) {
        QStringList parts;
        const qint64 stocks = listSize(settings, "stocks");
        const qint64 currencies = listSize(settings, "currencies");
        const qint64 crypto = listSize(settings, "crypto");
        // Empty categories are left out rather than shown as zero: two stocks and one crypto give
        // "2 titres · 1 crypto".
        if (stocks > 0)
            parts.append(counted(stocks, QStringLiteral("titre")));
        if (currencies > 0)
            parts.append(counted(currencies, QStringLiteral("devise")));
        if (crypto > 0)
            parts.append(counted(crypto, QStringLiteral("crypto")));
        return parts.join(QStringLiteral(" · "));
    }
    return prefix;
}

// ---- The tile ---------------------------------------------------------------

namespace {

// The title and summary of a video tile: a click or Space/Enter folds or
// unfolds the tile.
class TapArea : public QWidget {
public:
    // Takes a callback instead of declaring a signal, so the class needs no Q_OBJECT. The callback
    // is called without a check, so it must not be empty.
    TapArea(std::function<void()> onTap, QWidget* parent) : QWidget(parent), onTap_(std::move(onTap))
    {
        // Strong focus lets the area be reached with Tab as well as by a click; without focus
        // keyPressEvent() would not receive Space or Enter.
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // A press that began here still delivers its release here after the pointer has left, so
        // the position check lets the user cancel by dragging away.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            onTap_();
    }
    void keyPressEvent(QKeyEvent* event) override
    {
        // Other keys go to the base class, which leaves them unaccepted so that the parent widgets
        // can handle them.
        if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
            onTap_();
        else
            QWidget::keyPressEvent(event);
    }

private:
    std::function<void()> onTap_;
};

// Starts from the widget's own font so that its family and other traits stay; the weight is always
// set, and is normal when the caller gives none.
void setPixelSize(QWidget* widget, int size, QFont::Weight weight = QFont::Normal)
{
    QFont font = widget->font();
    font.setPixelSize(size);
    font.setWeight(weight);
    widget->setFont(font);
}

// Changes one role in a copy of the palette and keeps the others. The grey is read from the theme
// at the moment of the call.
void makeGrey(QWidget* widget)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, Theme::scheme().onSurfaceVariant);
    widget->setPalette(palette);
}

// By default QLabel guesses the format and would render text that looks like markup; plain text
// shows it literally.
QLabel* plainLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

// The constructor installs the layout on `row`. Margins and spacing are zeroed because the style's
// defaults would push the rows out of line with the texts above.
QHBoxLayout* rowLayout(QWidget* row)
{
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return layout;
}

// Shows or hides a part of the tile. A hidden part is disabled as well:
// assistive technology can still press a control that is not shown.
void showPart(QWidget* part, bool shown)
{
    part->setVisible(shown);
    part->setEnabled(shown);
}

void setCheckedQuietly(QCheckBox* box, bool checked)
{
    // setChecked() emits toggled(), which buildRows() connects to the owner's handlers; unblocked,
    // a mere refresh would be reported as a change by the user. The blocker restores the signals
    // on leaving the function.
    const QSignalBlocker blocker(box);
    box->setChecked(checked);
}

} // namespace

// The outer layout has to exist before build() runs, as build() adds the card to layout(). The
// item is copied, so the tile does not depend on the caller's object.
PlaylistItemTile::PlaylistItemTile(const PlaylistItem& item, int index, bool roundScreen, bool trimVideo,
                                   Handlers handlers, QWidget* parent)
    : QWidget(parent), item_(item), index_(index), roundScreen_(roundScreen), trimVideo_(trimVideo),
      handlers_(std::move(handlers))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    build();
}

void PlaylistItemTile::setItem(const PlaylistItem& item, int index, bool roundScreen, bool trimVideo)
{
    const bool wasVideo = video_;
    const bool wasLegalBoard = legalBoard_;
    item_ = item;
    index_ = index;
    roundScreen_ = roundScreen;
    trimVideo_ = trimVideo;
    // Only a change to or from a video or a legal board needs other widgets; any other change
    // keeps them and updates what they show. video_ and legalBoard_ describe the card as built,
    // hence the comparison with the new item. The fold state is not reset in either case.
    if ((item.type() == PlaylistItemType::video) != wasVideo || LegalBoardItem::isLegalBoard(item) != wasLegalBoard)
        build();
    else
        refresh();
}

// Detaches the tile from its row. An index of -1 stands for no row, for which refresh() leaves the
// descriptions empty too; setItem() gives the tile a row again.
void PlaylistItemTile::release()
{
    index_ = -1;
    describeControls(QString());
}

// Indexes start at 0 and the spoken number at 1: index 0 with the title "Image" gives "Élément 1 :
// Image".
QString PlaylistItemTile::rowDescription(int index, const QString& title)
{
    return QStringLiteral("Élément ") + QString::number(index + 1) + QStringLiteral(" : ") + title;
}

void PlaylistItemTile::describeControls(const QString& description)
{
    // The name says what a control does, the description which item it does
    // it to.
    const QList<QWidget*> controls{edit_, delete_, fold_, trimBox_, keepAspectBox_, transitionBox_, durationField_};
    // Controls that the current card lacks are null, such as fold_ on an ordinary card or
    // durationField_ on a legal board. Unchanged descriptions are not set again, which spares
    // assistive technology needless change notices.
    for (QWidget* control : controls) {
        if (control && control->accessibleDescription() != description)
            control->setAccessibleDescription(description);
    }
}

// Decides whether refresh() shows the edit button. Images and videos have only the settings in
// their rows, and an unknown item needs a recognised kind. A type added later is editable by
// default and must be listed here if it is not.
bool PlaylistItemTile::isEditable(const PlaylistItem& item)
{
    switch (item.type()) {
    case PlaylistItemType::image:
    case PlaylistItemType::video:
        return false;
    case PlaylistItemType::unknown:
        return LegalBoardItem::isLegalBoard(item) || item.isRoundModule() || item.isInfoModule()
            || item.isServiceModule();
    default:
        return true;
    }
}

// Adds the theme only when it is "light"; another theme or none leaves the subtitle as it is.
// Ordinary cards use this line, video cards use videoSummary().
QString PlaylistItemTile::subtitleLine(const PlaylistItem& item)
{
    const QString text = subtitle(item);
    if (item.supportsTheme() && item.theme() == QStringLiteral("light"))
        return text + QStringLiteral(" · thème clair");
    return text;
}

QString PlaylistItemTile::videoTitle(const PlaylistItem& item)
{
    QString name;
    if (item.localFilePath()) {
        // Splits on both kinds of slash, so a Windows path works as well: "C:\Videos\clip.mp4"
        // gives "clip.mp4". The split yields at least one part even for an empty path, so
        // constLast() has an element to return.
        static const QRegularExpression separators(QStringLiteral("[/\\\\]"));
        name = item.localFilePath()->split(separators).constLast();
    } else {
        name = orEmpty(item.fileName());
    }
    // An empty name, from a missing file name or a path ending in a slash, falls back to the
    // general title of the type.
    return name.isEmpty() ? titleOf(item) : name;
}

QString PlaylistItemTile::videoSummary(const PlaylistItem& item, bool trimVideo)
{
    QStringList parts;
    // The fallback of 10 seconds matches the one buildRows() and refreshRows() give to the
    // duration field of a video; change them together, or the folded summary will disagree with
    // the field.
    parts.append(trimVideo ? QString::number(item.durationSec().value_or(10)) + QStringLiteral(" s")
                           : QStringLiteral("lue en entier"));
    if (item.fit() == QStringLiteral("contain"))
        parts.append(QStringLiteral("proportions conservées"));
    parts.append(itemTransitionLabel(item.transition()));
    return parts.join(QStringLiteral(" · "));
}

// Replaces the whole card, first retiring the old one, then choosing a builder and filling the
// result. Each builder must leave its card in content_ and create the parts that refresh() expects
// for that kind.
void PlaylistItemTile::build()
{
    if (content_) {
        // The old parts may be in the middle of a signal: they go once it is
        // over, and act on nothing meanwhile.
        content_->setEnabled(false);
        content_->hide();
        content_->deleteLater();
    }
    // The old widgets live until the event loop deletes them, so no pointer may keep leading to
    // them. Null also has a meaning: describeControls() and refreshRows() skip a part that the new
    // card does not create.
    content_ = nullptr;
    thumbnail_ = nullptr;
    title_ = subtitle_ = nullptr;
    edit_ = delete_ = fold_ = nullptr;
    unfitNote_ = nullptr;
    rows_ = durationRow_ = fitRow_ = transitionRow_ = nullptr;
    durationField_ = nullptr;
    trimBox_ = keepAspectBox_ = nullptr;
    secondsLabel_ = wholeLabel_ = nullptr;
    transitionBox_ = nullptr;

    // Set before the builders run, because buildRows() reads both flags to choose the duration
    // row.
    video_ = item_.type() == PlaylistItemType::video;
    legalBoard_ = LegalBoardItem::isLegalBoard(item_);
    if (video_)
        buildVideoCard();
    else
        buildCard();
    // The labels were created empty, so refresh() has to follow before the card shows anything
    // useful.
    layout()->addWidget(content_);
    refresh();
}

// Builds the card of everything but a video: thumbnail, title with its buttons, subtitle,
// round-screen note and setting rows. fold_ and the trim controls stay null.
void PlaylistItemTile::buildCard()
{
    auto* card = new Card(this);
    card->setRadius(12);
    content_ = card;

    thumbnail_ = new ItemThumbnail(item_, 64, roundScreen_, card);
    title_ = new ElidedLabel(QString(), card);
    setPixelSize(title_, 15, QFont::DemiBold);
    title_->setObjectName(QStringLiteral("title"));
    edit_ = new IconButton(QStringLiteral("edit"), QStringLiteral("Modifier"), card);
    delete_ = new IconButton(QStringLiteral("delete_outline"), QStringLiteral("Supprimer"), card);
    subtitle_ = new ElidedLabel(QString(), card);
    subtitle_->setObjectName(QStringLiteral("subtitle"));
    setPixelSize(subtitle_, 12);
    makeGrey(subtitle_);
    unfitNote_ = new RoundUnfitNote(card);

    auto* titleRow = new QHBoxLayout;
    titleRow->setContentsMargins(0, 0, 0, 0);
    titleRow->setSpacing(0);
    // The stretch gives the title all the spare width and keeps the buttons at the right edge.
    titleRow->addWidget(title_, 1);
    titleRow->addWidget(edit_);
    titleRow->addWidget(delete_);

    auto* texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(2);
    texts->addLayout(titleRow);
    texts->addWidget(subtitle_);
    texts->addWidget(unfitNote_);
    texts->addSpacing(4);
    rows_ = new QWidget(card);
    texts->addWidget(rows_);
    buildRows(rows_);

    auto* line = new QHBoxLayout(card);
    line->setContentsMargins(12, 10, 4, 10);
    line->setSpacing(12);
    // Aligned to the top, since the rows make the card taller than the thumbnail and it would
    // otherwise be centred.
    line->addWidget(thumbnail_, 0, Qt::AlignTop);
    line->addLayout(texts, 1);

    // The index is read when the click comes, not captured, so the handler gets the right row
    // after setItem() has moved the tile. Each handler is optional and is tested before the call.
    connect(edit_, &QAbstractButton::clicked, this, [this] {
        if (handlers_.onEdit)
            handlers_.onEdit(index_);
    });
    connect(delete_, &QAbstractButton::clicked, this, [this] {
        if (handlers_.onDelete)
            handlers_.onDelete(index_);
    });
}

// Builds the foldable card of a video. edit_ and unfitNote_ stay null here, which is why refresh()
// touches them only in its other branch.
void PlaylistItemTile::buildVideoCard()
{
    auto* card = new Card(this);
    card->setRadius(12);
    content_ = card;

    thumbnail_ = new ItemThumbnail(item_, 40, roundScreen_, card);
    auto* tap = new TapArea([this] { toggleUnfolded(); }, card);
    // Title and summary are children of the tap area, and refresh() depends on it: it names that
    // area through title_->parentWidget().
    title_ = new ElidedLabel(QString(), tap);
    title_->setObjectName(QStringLiteral("title"));
    setPixelSize(title_, 14, QFont::DemiBold);
    subtitle_ = new ElidedLabel(QString(), tap);
    subtitle_->setObjectName(QStringLiteral("summary"));
    setPixelSize(subtitle_, 12);
    makeGrey(subtitle_);
    auto* texts = new QVBoxLayout(tap);
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(2);
    texts->addWidget(title_);
    texts->addWidget(subtitle_);

    fold_ = new IconButton(QStringLiteral("keyboard_arrow_down"), QStringLiteral("Déplier les réglages"), card);
    delete_ = new IconButton(QStringLiteral("delete_outline"), QStringLiteral("Supprimer"), card);

    auto* line = new QHBoxLayout;
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(12);
    line->addWidget(thumbnail_);
    line->addWidget(tap, 1);
    line->addWidget(fold_);
    line->addWidget(delete_);

    rows_ = new QWidget(card);
    QVBoxLayout* rows = buildRows(rows_);
    // Replaces the zero margins set by buildRows(). The left one is 52, the 40 of the thumbnail
    // plus the 12 of spacing, so the settings line up under the title.
    rows->setContentsMargins(40 + 12, 4, 0, 0);

    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(12, 8, 4, 8);
    column->setSpacing(0);
    column->addLayout(line);
    column->addWidget(rows_);

    connect(fold_, &QAbstractButton::clicked, this, [this] { toggleUnfolded(); });
    connect(delete_, &QAbstractButton::clicked, this, [this] {
        if (handlers_.onDelete)
            handlers_.onDelete(index_);
    });
}

// Creates the duration, proportions and transition rows for every kind of item; refreshRows() then
// decides which are shown. The layout is returned so that the caller can adjust its margins.
QVBoxLayout* PlaylistItemTile::buildRows(QWidget* owner)
{
    auto* rows = new QVBoxLayout(owner);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(4);

    // Duration.
    durationRow_ = new QWidget(owner);
    durationRow_->setObjectName(QStringLiteral("durationRow"));
    QHBoxLayout* duration = rowLayout(durationRow_);
    // Shared by both duration fields below. An empty value is passed on as it is, leaving the
    // owner to decide what no duration means.
    const auto reportDuration = [this](std::optional<qint64> seconds) {
        if (handlers_.onDurationChanged)
            handlers_.onDurationChanged(index_, seconds);
    };
    // A legal board stays on screen, so it gets a sentence instead of a field; durationField_
    // remains null and refreshRows() checks for that.
    if (legalBoard_) {
        auto* stays = plainLabel(QStringLiteral("Reste affiché (borne tactile)"), durationRow_);
        makeGrey(stays);
        duration->addWidget(stays);
    } else if (video_) {
        // The field with its unit and the "lue en entier" note are alternatives: refreshRows()
        // shows one or the other according to trimVideo_.
        trimBox_ = new QCheckBox(QStringLiteral("Rogner la durée"), durationRow_);
        connect(trimBox_, &QCheckBox::toggled, this, [this](bool checked) {
            if (handlers_.onToggleTrimVideo)
                handlers_.onToggleTrimVideo(index_, checked);
        });
        durationField_ = new DurationField(item_.durationSec().value_or(10), reportDuration, durationRow_);
        durationField_->setFixedWidth(70);
        secondsLabel_ = plainLabel(QStringLiteral(" s"), durationRow_);
        wholeLabel_ = plainLabel(QStringLiteral("  (lue en entier)"), durationRow_);
        makeGrey(wholeLabel_);
        duration->addWidget(trimBox_);
        duration->addSpacing(8);
        duration->addWidget(durationField_);
        duration->addWidget(secondsLabel_);
        duration->addWidget(wholeLabel_);
    } else {
        // Items other than videos start from 5 seconds when none is set, the same fallback as in
        // refreshRows().
        durationField_ = new DurationField(item_.durationSec().value_or(5), reportDuration, durationRow_);
        durationField_->setFixedWidth(60);
        duration->addWidget(plainLabel(QStringLiteral("Durée : "), durationRow_));
        duration->addWidget(durationField_);
        duration->addWidget(plainLabel(QStringLiteral(" s"), durationRow_));
    }
    duration->addStretch(1);
    rows->addWidget(durationRow_);

    // Proportions.
    fitRow_ = new QWidget(owner);
    fitRow_->setObjectName(QStringLiteral("fitRow"));
    keepAspectBox_ = new QCheckBox(QStringLiteral("Conserver les proportions (pas de zoom/recadrage)"), fitRow_);
    setPixelSize(keepAspectBox_, 12);
    rowLayout(fitRow_)->addWidget(keepAspectBox_, 1);
    // toggled() also fires when the program changes the box, so refreshRows() sets it through
    // setCheckedQuietly().
    connect(keepAspectBox_, &QCheckBox::toggled, this, [this](bool checked) {
        if (handlers_.onToggleKeepAspect)
            handlers_.onToggleKeepAspect(index_, checked);
    });
    rows->addWidget(fitRow_);

    // Transition.
    transitionRow_ = new QWidget(owner);
    transitionRow_->setObjectName(QStringLiteral("transitionRow"));
    transitionBox_ = new QComboBox(transitionRow_);
    transitionBox_->setAccessibleName(QStringLiteral("Effet"));
    setPixelSize(transitionBox_, 12);
    // The label is what the user sees, the value what is reported. The entries must keep the order
    // of itemTransitions(), because refreshRows() selects one by the position from
    // itemTransitionIndex().
    for (const ItemTransition& transition : itemTransitions())
        transitionBox_->addItem(transition.label, transition.value);
    QHBoxLayout* transition = rowLayout(transitionRow_);
    transition->addWidget(plainLabel(QStringLiteral("Effet : "), transitionRow_));
    // As wide as its longest label, not the whole card.
    transition->addWidget(transitionBox_);
    transition->addStretch(1);
    // activated() comes from a choice by the user, not from setCurrentIndex(). The box is captured
    // itself because build() clears transitionBox_ and gives it a new one, while the position
    // belongs to the box that sent the signal.
    connect(transitionBox_, &QComboBox::activated, this, [this, box = transitionBox_](int position) {
        if (handlers_.onTransitionChanged)
            handlers_.onTransitionChanged(index_, box->itemData(position).toString());
    });
    rows->addWidget(transitionRow_);
    return rows;
}

// Copies the current state into the existing widgets and creates none. It expects the card to
// match video_, since each branch uses parts that only its own builder makes.
void PlaylistItemTile::refresh()
{
    thumbnail_->setItem(item_, roundScreen_);
    if (video_) {
        title_->setText(videoTitle(item_));
        subtitle_->setText(videoSummary(item_, trimVideo_));
        // The parent is the tap area, which has no text of its own; without this name a screen
        // reader would have nothing to announce for it.
        title_->parentWidget()->setAccessibleName(title_->text());
        fold_->setIconName(unfolded_ ? QStringLiteral("keyboard_arrow_up") : QStringLiteral("keyboard_arrow_down"));
        fold_->setTip(unfolded_ ? QStringLiteral("Replier les réglages") : QStringLiteral("Déplier les réglages"));
        // Folding hides and disables all the settings at once; the individual rows keep their own
        // state underneath.
        showPart(rows_, unfolded_);
    } else {
        title_->setText(titleOf(item_));
        subtitle_->setText(subtitleLine(item_));
        // Hidden when empty so that it leaves no blank line under the title.
        subtitle_->setVisible(!subtitle_->text().isEmpty());
        showPart(edit_, isEditable(item_));
        unfitNote_->setVisible(roundScreen_ && !fitsRoundScreen(item_));
    }
    // Comes after the title has been set, because the description quotes it.
    describeControls(index_ >= 0 ? rowDescription(index_, title_->text()) : QString());
    refreshRows();
}

// Brings the setting rows in line with the item. The values are set here by the program, so they
// must not reach the owner as if the user had entered them.
void PlaylistItemTile::refreshRows()
{
    const bool picture = item_.type() == PlaylistItemType::image || video_;
    if (video_) {
        setCheckedQuietly(trimBox_, trimVideo_);
        showPart(durationField_, trimVideo_);
        secondsLabel_->setVisible(trimVideo_);
        wholeLabel_->setVisible(!trimVideo_);
        durationField_->setValue(item_.durationSec().value_or(10));
    } else if (durationField_) {
        durationField_->setValue(item_.durationSec().value_or(5));
    }

    // Proportions concern images and videos, and the choice is not offered on a round screen.
    showPart(fitRow_, picture && !roundScreen_);
    setCheckedQuietly(keepAspectBox_, item_.fit() == QStringLiteral("contain"));

    showPart(transitionRow_, picture || item_.isRoundModule() || item_.isInfoModule());
    // Stays in force to the end of the function, so selecting the stored transition below sends no
    // signal from the box.
    const QSignalBlocker blocker(transitionBox_);
    transitionBox_->setCurrentIndex(itemTransitionIndex(item_.transition()));
}

// Called by both the arrow button and the tap area. It refreshes instead of rebuilding, so the
// widget whose event is being handled stays in place. The fold state belongs to the tile alone and
// is not reported to the owner.
void PlaylistItemTile::toggleUnfolded()
{
    unfolded_ = !unfolded_;
    refresh();
}
