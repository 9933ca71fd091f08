/*
 * Checks the title and subtitle texts of playlist items without building a tile. Tables of rows go
 * through check, which compares both texts exactly, blanks included. The plain kinds take their
 * texts from the item's typed fields, while modules take them from the JSON in extra, under a key
 * that depends on the module. The next birthday depends on the current day, so those rows call
 * tesmirSubtitle with a fixed date; the birthday rows in the tables have no people and give the
 * same text on any day.
 */
#include "widgets/playlist_item_tile.h"

#include "models/legal_board_config.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

using T = PlaylistItemType;
using Json = nlohmann::ordered_json;
using F = PlaylistItem::Fields;

PlaylistItem item(F fields)
{
    return PlaylistItem(std::move(fields));
}

// The JSON is parsed when the row is built, and malformed text throws there. Without extra the
// module gets an empty object, which is how the rows test the defaults for missing settings.
PlaylistItem module(const char* rawType, const char* extra = "{}")
{
    return item({.id = "m", .type = T::unknown, .rawType = rawType, .extra = Json::parse(extra)});
}

struct Case {
    const char* label;
    PlaylistItem item;
    const char* title;
    const char* subtitle;
};

// Uses EXPECT for both texts, so a wrong title doesn't hide a wrong subtitle and the caller's loop
// goes on to the next row. The label names the row in the failure message.
void check(const Case& c)
{
    SCOPED_TRACE(c.label);
    // Compared as UTF-8 strings, so that a failure prints readable accents.
    EXPECT_EQ(PlaylistItemTile::titleOf(c.item).toStdString(), std::string(c.title));
    EXPECT_EQ(PlaylistItemTile::subtitle(c.item).toStdString(), std::string(c.subtitle));
}

// Each kind is tried with its details and without, because the fallbacks differ. A stock goes from
// label to symbol to nothing, a calendar from label to id, a key figure or a menu to "Google
// Sheet". An empty label counts as a missing one. Blanks after the dash differ too: funeral,
// countdown and QR code titles end at the dash, while stock, departures and traffic titles keep
// the blank.
TEST(PlaylistItemTileTitles, EveryKindWithAndWithoutItsDetails)
{
    // Missing numbers have defaults that show in the text: 15 s for a touch page, 5 events for a
    // calendar, and one video for YouTube, which switches to the singular wording. The picture
    // note is added for a local path or for an upload name alone, but not for an empty file name.
    const Case cases[] = {
        {"image from a local path", item({.type = T::image, .fileName = "up.jpg", .localFilePath = "/m/dir.v2/photo.jpg"}),
         "Image", "photo.jpg"},
        {"image known by its upload name", item({.type = T::image, .fileName = "up.jpg"}), "Image", "up.jpg"},
        {"bare video", item({.type = T::video}), "Vidéo", ""},
        {"text", item({.type = T::text, .text = "Bonjour"}), "Bonjour", "Texte"},
        {"empty text on a picture", item({.type = T::text, .text = "", .localFilePath = "/m/bg.jpg"}), "Texte",
         "Texte — photo de fond"},
        {"text with an empty file name", item({.type = T::text, .fileName = ""}), "Texte", "Texte"},
        {"clock", item({.type = T::clock, .format = "EEEE d MMMM"}), "Horloge (EEEE d MMMM)", "Horloge"},
        {"clock without format", item({.type = T::clock}), "Horloge (HH:mm)", "Horloge"},
        {"web page", item({.type = T::html, .url = "https://a.test"}), "Page web", "https://a.test"},
        {"touch web page", item({.type = T::html, .durationSec = 40, .url = "https://a.test", .htmlInteractive = true}),
         "Page web tactile", "https://a.test — navigation libre, 40s sans contact"},
        {"touch web page without duration", item({.type = T::html, .htmlInteractive = true}), "Page web tactile",
         " — navigation libre, 15s sans contact"},
        {"weather", item({.type = T::weather, .city = "Nîmes"}), "Météo (Nîmes)",
         "Météo (mise à jour automatique par l'écran)"},
        {"weather without city", item({.type = T::weather}), "Météo ()",
         "Météo (mise à jour automatique par l'écran)"},
        {"reviews", item({.type = T::googleReviews, .businessName = "Chez Paul"}), "Avis Google — Chez Paul",
         "Avis Google (mise à jour automatique par l'écran)"},
        {"news", item({.type = T::rss, .feedUrl = "https://f.test/rss", .feedLabel = "Le Monde"}),
         "Actualités — Le Monde", "https://f.test/rss"},
        {"news without label", item({.type = T::rss, .feedLabel = ""}), "Actualités — RSS", ""},
        {"departures", item({.type = T::sncf, .stationLabel = "Lyon"}), "Départs SNCF — Lyon",
         "Départs en direct (mise à jour automatique par l'écran)"},
        {"arrivals", item({.type = T::sncfArrivals}), "Arrivées SNCF — ",
         "Arrivées en direct (mise à jour automatique par l'écran)"},
        {"stock", item({.type = T::stock, .stockSymbol = "AIR.PA", .stockLabel = "Airbus"}), "Bourse — Airbus",
         "AIR.PA"},
        {"stock by symbol", item({.type = T::stock, .stockSymbol = "AIR.PA", .stockLabel = ""}), "Bourse — AIR.PA",
         "AIR.PA"},
        {"bare stock keeps its blank", item({.type = T::stock}), "Bourse — ", ""},
        {"calendar", item({.type = T::calendar, .calendarId = "c@x", .calendarLabel = "Équipe", .maxEvents = 8}),
         "Calendrier — Équipe", "8 événement(s) (mise à jour automatique par l'écran)"},
        {"calendar by id", item({.type = T::calendar, .calendarId = "c@x"}), "Calendrier — c@x",
         "5 événement(s) (mise à jour automatique par l'écran)"},
        {"youtube", item({.type = T::youtube, .youtubeChannelId = "UC1", .youtubeChannelLabel = "Chaîne", .youtubeVideoCount = 3}),
         "YouTube — Chaîne", "3 dernières vidéos, en rotation (mise à jour automatique par l'écran)"},
        {"youtube one video", item({.type = T::youtube, .youtubeChannelId = "UC1", .youtubeVideoCount = 1}),
         "YouTube — UC1", "Dernière vidéo (mise à jour automatique par l'écran)"},
        {"youtube without count", item({.type = T::youtube}), "YouTube — ",
         "Dernière vidéo (mise à jour automatique par l'écran)"},
        {"funeral", item({.type = T::funeral, .funeralFirstName = "Jean", .funeralLastName = "Dupont",
                          .funeralHeaderText = "En mémoire", .funeralOccupancyEnabled = true}),
         "Chambre funéraire — Jean Dupont", "En mémoire · libre / occupé"},
        {"funeral without names", item({.type = T::funeral, .funeralHeaderText = ""}), "Chambre funéraire —",
         "Hommage"},
        {"countdown once", item({.type = T::countdown, .countdownLabel = "Soldes", .countdownTarget = "2026-07-01T08:00"}),
         "Compte à rebours — Soldes", "Vers le 2026-07-01T08:00"},
        {"daily countdown on a picture",
         item({.type = T::countdown, .fileName = "bg.jpg", .countdownMode = "daily", .countdownTarget = "18:30"}),
         "Compte à rebours —", "Chaque jour à 18:30 — photo de fond"},
        {"countdown without target", item({.type = T::countdown}), "Compte à rebours —", "Vers le "},
        {"qr code", item({.type = T::qrCode, .qrLabel = "Menu", .qrUrl = "https://q.test"}), "QR code — Menu",
         "https://q.test"},
        {"qr code on a picture", item({.type = T::qrCode, .localFilePath = "/m/bg.png"}), "QR code —",
         " — photo de fond"},
        {"key figure", item({.type = T::kpi, .kpiLabel = "Ventes"}), "Chiffre-clé — Ventes",
         "Mise à jour automatique par l'écran"},
        {"key figure without label", item({.type = T::kpi}), "Chiffre-clé — Google Sheet",
         "Mise à jour automatique par l'écran"},
        {"menu", item({.type = T::menu, .menuLabel = "Cantine"}), "Menu du jour — Cantine",
         "Jour (et service) actuel choisi automatiquement par l'écran"},
        {"menu without label", item({.type = T::menu, .menuLabel = ""}), "Menu du jour — Google Sheet",
         "Jour (et service) actuel choisi automatiquement par l'écran"},
        {"traffic", item({.type = T::traffic, .trafficOriginLabel = "Gare", .trafficDestinationLabel = "Aéroport"}),
         "Trafic — Gare → Aéroport", "Mise à jour automatique par l'écran (~30 min)"},
        {"traffic without places", item({.type = T::traffic}), "Trafic —  → ",
         "Mise à jour automatique par l'écran (~30 min)"},
        {"horoscope", item({.type = T::horoscope}), "Horoscope",
         "Les 12 signes, mis à jour automatiquement par l'écran"},
        {"meeting room", item({.type = T::meetingRoom, .meetingRoomCalendarId = "room@x", .meetingRoomLabel = "Salle A"}),
         "Salle de réunion — Salle A", "Statut + réservation en direct (mise à jour automatique par l'écran)"},
        {"meeting room by calendar", item({.type = T::meetingRoom, .meetingRoomCalendarId = "room@x"}),
         "Salle de réunion — room@x", "Statut + réservation en direct (mise à jour automatique par l'écran)"},
    };
    for (const Case& c : cases)
        check(c);
}

TEST(PlaylistItemTileTitles, ModulesAndUnknownItems)
{
    LegalBoardConfig board = LegalBoardConfig::withDefaults();
    // The blanks around the name must not show in the title, nor make an empty name look filled.
    board.communeName = QStringLiteral("  Uzès ");
    // Starts without the default rubrics, so the one added below gives the singular "1 rubrique",
    // and the missing commune name leaves the title without a dash.
    LegalBoardConfig small;
    small.rubrics.append(LegalRubric{.id = "r1", .name = "Arrêtés"});

    // Settings of the round modules sit under "round". The weather city is cut at the comma and
    // trimmed, so ", FR" leaves no city and no dash. A countdown target is shown with the clock
    // time as written: the one ending in Z also gives 18:30, with no shift to local time. Text
    // that is no date, or a number, gives "?". The finance count adds both lists, 2 currencies + 1
    // crypto = 3, and a value that isn't a list counts as 0.
    const Case cases[] = {
        {"legal board", board.toItem("l"), "Affichage légal — Uzès", "6 rubriques · 0 document"},
        {"unnamed legal board with one rubric", small.toItem("l"), "Affichage légal", "1 rubrique · 0 document"},
        {"round clock", module("round_clock", R"({"round":{"style":"digital"}})"), "Horloge ronde — chiffres",
         "Pour écran rond · heure de Paris en direct"},
        {"round clock with hands", module("round_clock"), "Horloge ronde — aiguilles",
         "Pour écran rond · heure de Paris en direct"},
        {"round weather", module("round_weather", R"({"round":{"city":" Nîmes , FR"}})"),
         "Météo du jour (ronde) — Nîmes", "Pour écran rond · mise à jour automatique par l'écran"},
        {"round weather without city", module("round_weather", R"({"round":{"city":", FR"}})"),
         "Météo du jour (ronde)", "Pour écran rond · mise à jour automatique par l'écran"},
        {"daily round countdown", module("round_countdown", R"({"round":{"title":" Apéro ","mode":"daily","target":"18:00"}})"),
         "Compte à rebours rond — Apéro", "Pour écran rond · chaque jour à 18:00"},
        {"round countdown to a date", module("round_countdown", R"({"round":{"title":"  ","target":"2026-12-24T18:30:00"}})"),
         "Compte à rebours rond", "Pour écran rond · jusqu’au 24/12/2026 18:30"},
        {"round countdown to a UTC time", module("round_countdown", R"({"round":{"target":"2026-12-24T18:30:00Z"}})"),
         "Compte à rebours rond", "Pour écran rond · jusqu’au 24/12/2026 18:30"},
        {"round countdown to no date", module("round_countdown", R"({"round":{"target":"Noël"}})"),
         "Compte à rebours rond", "Pour écran rond · jusqu’au ?"},
        {"round countdown to a number", module("round_countdown", R"({"round":{"target":12}})"),
         "Compte à rebours rond", "Pour écran rond · jusqu’au ?"},
        {"round gauge", module("round_kpi", R"({"round":{"title":"CA"}})"), "Chiffre-clé en jauge — CA",
         "Pour écran rond · mis à jour automatiquement par l'écran"},
        {"round reviews", module("round_reviews", R"({"round":{"name":"Chez Paul"}})"),
         "Avis Google en étoiles — Chez Paul", "Pour écran rond · mis à jour automatiquement par l'écran"},
        {"round qr", module("round_qr", R"({"round":{"top":"Scannez","url":"https://q.test"}})"),
         "QR code rond — Scannez", "Pour écran rond · https://q.test"},
        {"round qr without url", module("round_qr"), "QR code rond", "Pour écran rond · "},
        {"round message", module("round_message", R"({"round":{"big":"Ouvert"}})"), "Message court — Ouvert",
         "Pour écran rond"},
        {"round brand ring", module("round_brand", R"({"round":{"ring":"Boulangerie","label":"B"}})"),
         "Écran de marque — Boulangerie", "Pour écran rond"},
        {"round brand label", module("round_brand", R"({"round":{"ring":" ","label":"B"}})"),
         "Écran de marque — B", "Pour écran rond"},
        {"round stock symbol", module("round_stock", R"({"round":{"label":"","symbol":"AIR"}})"),
         "Cadran Bourse — AIR", "Pour écran rond · mis à jour automatiquement par l'écran"},
        {"round finance, one currency", module("round_finance", R"({"round":{"title":"X","currencies":["USD"]}})"),
         "Cours des monnaies (rond)", "Pour écran rond · 1 monnaie, une par page"},
        {"round finance, none", module("round_finance", R"({"round":{"currencies":"USD"}})"),
         "Cours des monnaies (rond)", "Pour écran rond · 0 monnaie, une par page"},
        {"round finance, three", module("round_finance", R"({"round":{"currencies":["USD","GBP"],"crypto":["BTC"]}})"),
         "Cours des monnaies (rond)", "Pour écran rond · 3 monnaies, une par page"},
        {"round horoscope", module("round_horoscope"), "Horoscope (rond)",
         "Pour écran rond · un signe par page, mis à jour chaque jour"},
        {"module of another version", module("future_thing"), "Élément (future_thing)",
         "Non modifiable dans cette version de l'appli"},
        {"no module type", item({.type = T::unknown}), "Élément (type inconnu)",
         "Non modifiable dans cette version de l'appli"},
    };
    for (const Case& c : cases)
        check(c);
}

// Settings come from users' stored JSON, so values of the wrong type have to be passed over
// without upsetting the rest of the text. The round variants read their settings under "round" and
// put the round screen prefix in front, which stays even when nothing follows it.
TEST(PlaylistItemTileTitles, InformationModules)
{
    // Of the four world clock entries only Paris and Tokyo are objects with a text as name, so
    // only they are listed. For the day modules just the JSON value false switches a part off: a
    // missing key, "no" and 1 all leave it on. Finance leaves out empty lists, so 2 stocks, 1
    // currency and no crypto give two parts, and no lists at all give an empty subtitle.
    const Case cases[] = {
        {"world clock", module("world_clock", R"({"world":{"cities":[{"name":"Paris"},"x",{"name":3},{"name":"Tokyo"}],"style":"digital"}})"),
         "Horloge mondiale — Paris, Tokyo", "heure en chiffres · heure de chaque ville calculée par l'écran"},
        {"world clock without cities", module("world_clock", R"({"world":{"cities":{"name":"Paris"}}})"),
         "Horloge mondiale", "aiguilles · heure de chaque ville calculée par l'écran"},
        {"round world clock", module("round_world_clock", R"({"round":{"cities":[{"name":"Rome"}]}})"),
         "Horloge mondiale ronde — Rome", "Pour écran rond · aiguilles · heure de chaque ville calculée par l'écran"},
        {"day, every part", module("day_info"), "Le jour", "fête du jour · éphéméride · citation · le saviez-vous ?"},
        {"day, odd values shown, false left out", module("day_info", R"({"day":{"fete":false,"ephemeride":"no","quote":1,"fact":true}})"),
         "Le jour", "éphéméride · citation · le saviez-vous ?"},
        {"day, nothing", module("day_info", R"({"day":{"fete":false,"ephemeride":false,"quote":false,"fact":false}})"),
         "Le jour", ""},
        {"round day never shows the ephemeris", module("round_day"), "Le jour (rond)",
         "Pour écran rond · fête du jour · citation · le saviez-vous ?"},
        {"round day, nothing", module("round_day", R"({"round":{"fete":false,"quote":false,"fact":false}})"),
         "Le jour (rond)", "Pour écran rond · "},
        {"birthdays, nobody", module("birthdays", R"({"birthdays":{"people":[]}})"), "Anniversaires — 0 personne",
         "affiché le jour J seulement"},
        {"round birthdays, no list", module("round_birthdays"), "Anniversaires (rond) — 0 personne",
         "Pour écran rond · affiché le jour J seulement"},
        {"finance", module("finance", R"({"finance":{"title":" Marchés ","stocks":["A","B"],"currencies":["USD"],"crypto":[]}})"),
         "Finance — Marchés", "2 titres · 1 devise"},
        {"empty finance", module("finance"), "Finance", ""},
        {"finance crypto only", module("finance", R"({"finance":{"crypto":["BTC","ETH"]}})"), "Finance", "2 cryptos"},
    };
    for (const Case& c : cases)
        check(c);
}

// The distance is counted in days from the given date to each person's next birthday, today
// included as 0, and the smallest wins.
TEST(PlaylistItemTileTitles, NextBirthdayCountsFromToday)
{
    // The title counts all 7 entries, but only Zoé, Marc and Léa can be next. Marc's 29.9 and 2.2
    // are cut to 29 and 2. Month 13, day 32, the missing name and the day given as text are passed
    // over. The last two would fall on 1 March and beat Zoé on that date if they were let in.
    const PlaylistItem people = module("birthdays", R"({"birthdays":{"people":[
        {"name":"Zoé","day":2,"month":3},
        {"name":"Marc","day":29.9,"month":2.2},
        {"name":"Hors mois","day":1,"month":13},
        {"name":"Hors jour","day":32,"month":1},
        {"day":1,"month":3},
        {"name":"Ana","day":"1","month":3},
        {"name":" Léa ","day":31,"month":4}
    ]}})");
    EXPECT_EQ(PlaylistItemTile::titleOf(people), "Anniversaires — 7 personnes");

    struct When {
        QDate today;
        const char* subtitle;
    };
    // On 10 February Marc is 18 days away, on the 28th, and Zoé 20. On 1 March Marc has passed and
    // Zoé is 1 day away. On 1 May Marc comes first again, 303 days ahead against 305 for Zoé and
    // 364 for Léa. The text shows the stored day, 29 or 31, and not the moved date used for
    // counting.
    const When whens[] = {
        // 29 February falls on 28 February in a common year, and wins over 2 March.
        {QDate(2026, 2, 10), "prochain : Marc, 29 févr. · sauté les autres jours"},
        {QDate(2026, 2, 28), "prochain : Marc, 29 févr. · sauté les autres jours"},
        {QDate(2026, 3, 1), "prochain : Zoé, 2 mars · sauté les autres jours"},
        {QDate(2026, 3, 2), "prochain : Zoé, 2 mars · sauté les autres jours"},
        // 31 April is 30 April; the name is kept as stored.
        {QDate(2026, 4, 30), "prochain :  Léa , 31 avr. · sauté les autres jours"},
        // After the last one of the year, the first of the next year.
        {QDate(2026, 5, 1), "prochain : Marc, 29 févr. · sauté les autres jours"},
    };
    for (const When& w : whens) {
        SCOPED_TRACE(w.today.toString(Qt::ISODate).toStdString());
        // Takes the day as an argument, so the result doesn't depend on when the test runs.
        EXPECT_EQ(tesmirSubtitle(people, w.today).toStdString(), std::string(w.subtitle));
    }

    // Equal distances: the first in the list wins.
    const PlaylistItem twins = module("round_birthdays", R"({"round":{"people":[
        {"name":"Un","day":5,"month":6},{"name":"Deux","day":5,"month":6}]}})");
    // Both are 4 days away, so a later entry has to be strictly nearer to replace the one already
    // found.
    EXPECT_EQ(tesmirSubtitle(twins, QDate(2026, 6, 1)), "Pour écran rond · prochain : Un, 5 juin · sauté les autres jours");
}

// Covers modules whose texts are put together from optional parts. Switches that are on by
// default, such as the kiosk's name and print, go off only with false, while door sign parts have
// to be set: a calendar needs its id, and a code of blanks counts as none. Names are trimmed for
// the door sign and the availability title, but the kiosk shows the server name as stored.
TEST(PlaylistItemTileTitles, ServiceModules)
{
    // Numbers are cut, not rounded: 7.8 s gives 7, 2.5 pages give 2 and a count of 1.9 gives the
    // singular wording. A count given as text falls back to 3. The Canva page list wins over
    // pageCount, 3 against 9, and a video ignores its pages. Sound is mentioned only when videos
    // play, so it disappears with still videos. Queue entries without a text as letter are left
    // out of the title, which leaves A and B.
    const Case cases[] = {
        {"meeting rooms", module("availability", R"({"availability":{"rooms":[{},{}]}})"),
         "Synthèse de disponibilité — Disponibilité des salles (2)",
         "Salles de réunion · agendas lus par l'écran, chaque minute"},
        {"funeral rooms", module("availability", R"({"availability":{"kind":"funeral","title":" ","rooms":"x"}})"),
         "Synthèse de disponibilité — Nos salons (0)", "Salons funéraires · lus sur les écrans des salons, chaque minute"},
        {"named availability", module("availability", R"({"availability":{"kind":"funeral","title":" Étage 2 ","rooms":[{}]}})"),
         "Synthèse de disponibilité — Étage 2 (1)", "Salons funéraires · lus sur les écrans des salons, chaque minute"},
        {"bare door sign", module("door_sign"), "Plaque de porte", "Tablette tactile"},
        {"door sign, Google calendar and code",
         module("door_sign", R"({"door":{"name":" Bureau 12 ","role":" Direction ","calendarId":"c@x","presence":false,"code":"1234"}})"),
         "Plaque de porte — Bureau 12", "Direction · agenda Google · code pour changer l'état"},
        {"door sign, Microsoft and Teams",
         module("door_sign", R"({"door":{"calendarId":"c@x","provider":"ms365","presence":true,"code":" "}})"),
         "Plaque de porte", "Tablette tactile · agenda Microsoft 365 · statut Teams"},
        {"Canva image", module("canva"), "Design Canva", "image · mise à jour toutes les heures"},
        {"Canva pages", module("canva", R"({"canva":{"title":"Promo","pages":[1,2,3],"pageCount":9,"perPage":7.8,"auto":false}})"),
         "Canva · Promo", "3 pages · 7 s chacune · sans mise à jour automatique"},
        {"Canva page count", module("canva", R"({"canva":{"pageCount":2.5}})"), "Design Canva",
         "2 pages · 10 s chacune · mise à jour toutes les heures"},
        {"Canva video", module("canva", R"({"canva":{"kind":"video","pages":[1,2],"auto":"no"}})"), "Design Canva",
         "vidéo · mise à jour toutes les heures"},
        {"social feed defaults", module("social_feed"), "Mes publications",
         "Facebook et Instagram · 3 dernières publications · 10 s chacune · vidéos lues · mise à jour toutes les heures"},
        {"social feed, one post, sound",
         module("social_feed", R"({"social":{"pageName":"Ma page","source":"tiktok","count":1.9,"perPost":5,"sound":true}})"),
         "Mes publications — Ma page",
         "TikTok · 1 dernière publication · 5 s chacune · vidéos lues avec le son · mise à jour toutes les heures"},
        {"social feed, still videos",
         module("social_feed", R"({"social":{"source":"instagram","count":"4","video":false,"sound":true}})"),
         "Mes publications",
         "Instagram · 3 dernières publications · 10 s chacune · vidéos en image · mise à jour toutes les heures"},
        {"social feed from Facebook", module("social_feed", R"({"social":{"source":"facebook","count":2}})"),
         "Mes publications",
         "Facebook · 2 dernières publications · 10 s chacune · vidéos lues · mise à jour toutes les heures"},
        {"ticket kiosk", module("queue_kiosk", R"({"kiosk":{"server":{"name":" Accueil "}}})"),
         "Borne à tickets — salle d’attente :  Accueil ", "prénom et nom demandés · impression du ticket"},
        {"ticket kiosk, print only", module("queue_kiosk", R"({"kiosk":{"server":{"name":""},"askName":false}})"),
         "Borne à tickets", "impression du ticket"},
        {"ticket kiosk, nothing asked", module("queue_kiosk", R"({"kiosk":{"askName":false,"print":false}})"),
         "Borne à tickets", ""},
        {"queue", module("queue", R"({"queue":{"queues":[{"letter":"A"},{"letter":1},{"name":"x"},{"letter":"B"}],"desks":[{},{}]}})"),
         "File d'attente — A, B", "2 guichets · appel depuis la fiche de l'écran"},
        {"bare queue", module("queue", R"({"queue":{"desks":[{}]}})"), "File d'attente",
         "1 guichet · appel depuis la fiche de l'écran"},
    };
    for (const Case& c : cases)
        check(c);
}

} // namespace
