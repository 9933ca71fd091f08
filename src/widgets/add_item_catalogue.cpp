#include "widgets/add_item_catalogue.h"

#include "models/module_items.h"

#include <QHash>
#include <QSet>

namespace {

const QColor kDefaultColor(0xFF2C5D8A);

AddItemCategory mediaCategory()
{
    return {QStringLiteral("media"),
            QStringLiteral("perm_media_outlined"),
            QStringLiteral("Photos et vidéos"),
            {
                {AddItemChoice::media, QStringLiteral("perm_media_outlined"), QStringLiteral("Photos et vidéos"),
                 QStringLiteral("Depuis la galerie — plusieurs à la fois")},
                {AddItemChoice::canva, QStringLiteral("palette_outlined"), QStringLiteral("Design Canva"),
                 QStringLiteral("Vos créations Canva, mises à jour toutes seules")},
                {AddItemChoice::unsplash, QStringLiteral("photo_library_outlined"), QStringLiteral("Photo Unsplash"),
                 QStringLiteral("Rechercher et choisir une photo libre de droit")},
            }};
}

AddItemEntry roundEntry(AddItemChoice choice, const QString& type, const QString& icon, const QString& subtitle,
                        bool isNew = false)
{
    return {choice, icon, roundModuleTitle(type), subtitle, isNew};
}

}  // namespace

const QList<AddItemCategory>& AddItemCatalogue::ordinary()
{
    static const QList<AddItemCategory> categories{
        mediaCategory(),
        {QStringLiteral("info"),
         QStringLiteral("wb_sunny_outlined"),
         QStringLiteral("Infos pratiques"),
         {
             {AddItemChoice::clock, QStringLiteral("access_time"), QStringLiteral("Horloge"),
              QStringLiteral("Heure, date, ou cadran à aiguilles avec chiffres")},
             {AddItemChoice::worldClock, QStringLiteral("public_outlined"), QStringLiteral("Horloge mondiale"),
              QStringLiteral("L'heure de 1 à 6 villes du monde")},
             {AddItemChoice::weather, QStringLiteral("wb_sunny"), QStringLiteral("Météo"),
              QStringLiteral("Mise à jour automatique par l'écran")},
             {AddItemChoice::dayInfo, QStringLiteral("today_outlined"), QStringLiteral("Le jour"),
              QStringLiteral("Fête du jour, éphéméride, citation, le saviez-vous ?")},
             {AddItemChoice::countdown, QStringLiteral("hourglass_bottom"), QStringLiteral("Compte à rebours"),
              QStringLiteral("Vers une date précise, ou chaque jour (Happy Hour...)")},
             {AddItemChoice::birthdays, QStringLiteral("cake_outlined"), QStringLiteral("Anniversaires"),
              QStringLiteral("Prénom et petit mot le jour J")},
             {AddItemChoice::horoscope, QStringLiteral("auto_awesome"), QStringLiteral("Horoscope"),
              QStringLiteral("Les 12 signes, mis à jour chaque jour")},
         }},
        {QStringLiteral("business"),
         QStringLiteral("business_outlined"),
         QStringLiteral("Entreprise et divers"),
         {
             {AddItemChoice::meetingRoom, QStringLiteral("meeting_room_outlined"), QStringLiteral("Salle de réunion"),
              QStringLiteral("Statut en direct + réservation tactile depuis un agenda")},
             {AddItemChoice::doorSign, QStringLiteral("badge_outlined"), QStringLiteral("Plaque de porte"),
              QStringLiteral("Nom, fonction et Disponible / Occupée sur tablette")},
             {AddItemChoice::availability, QStringLiteral("fact_check_outlined"),
              QStringLiteral("Synthèse de disponibilité"),
              QStringLiteral("Salles ou salons libres et occupés, avec une flèche")},
             {AddItemChoice::queue, QStringLiteral("confirmation_num_outlined"), QStringLiteral("File d'attente"),
              QStringLiteral("Écran de la salle d’attente : numéro appelé, ding, guichet")},
             {AddItemChoice::queueKiosk, QStringLiteral("touch_app_outlined"), QStringLiteral("Borne à tickets"),
              QStringLiteral("Le client tape son nom, reçoit et imprime son ticket")},
             {AddItemChoice::calendar, QStringLiteral("calendar_month"), QStringLiteral("Calendrier Google"),
              QStringLiteral("Prochains événements d'un agenda public")},
             {AddItemChoice::kpi, QStringLiteral("leaderboard_outlined"), QStringLiteral("Chiffre-clé"),
              QStringLiteral("Une statistique maison depuis un Google Sheet")},
             {AddItemChoice::text, QStringLiteral("text_fields"), QStringLiteral("Texte"),
              QStringLiteral("Message avec couleurs personnalisées")},
             {AddItemChoice::qrCode, QStringLiteral("qr_code_2"), QStringLiteral("QR code"),
              QStringLiteral("Lien vers un site, un menu, un formulaire d'avis...")},
             {AddItemChoice::html, QStringLiteral("public"), QStringLiteral("Page web (lien HTML)"),
              QStringLiteral("Affiche un site à une adresse donnée")},
         }},
        {QStringLiteral("news"),
         QStringLiteral("newspaper_outlined"),
         QStringLiteral("Actualités et finance"),
         {
             {AddItemChoice::rss, QStringLiteral("rss_feed"), QStringLiteral("Actualités (RSS)"),
              QStringLiteral("Derniers titres, mis à jour automatiquement")},
             {AddItemChoice::finance, QStringLiteral("account_balance_wallet_outlined"), QStringLiteral("Finance"),
              QStringLiteral("Bourse, devises du jour et cryptomonnaies")},
             {AddItemChoice::stock, QStringLiteral("show_chart"), QStringLiteral("Bourse"),
              QStringLiteral("Cours en direct (différé) d'un titre")},
         }},
        {QStringLiteral("social"),
         QStringLiteral("star_outline"),
         QStringLiteral("Avis et réseaux sociaux"),
         {
             {AddItemChoice::socialFeed, QStringLiteral("dynamic_feed_outlined"),
              QStringLiteral("Mes publications Facebook / Instagram / TikTok"),
              QStringLiteral("Vos derniers posts et vidéos à l’écran, mis à jour toutes les heures"), true},
             {AddItemChoice::googleReviews, QStringLiteral("rate_review"), QStringLiteral("Avis Google"),
              QStringLiteral("Note et avis de votre entreprise")},
             {AddItemChoice::youtube, QStringLiteral("smart_display_outlined"), QStringLiteral("Chaîne YouTube"),
              QStringLiteral("Dernière vidéo publiée, mise à jour automatique")},
         }},
        {QStringLiteral("transport"),
         QStringLiteral("directions_transit_outlined"),
         QStringLiteral("Transports"),
         {
             {AddItemChoice::sncf, QStringLiteral("train"), QStringLiteral("Départs SNCF"),
              QStringLiteral("Prochains trains au départ d'une gare")},
             {AddItemChoice::sncfArrivals, QStringLiteral("train_outlined"), QStringLiteral("Arrivées SNCF"),
              QStringLiteral("Prochains trains à l'arrivée d'une gare")},
         }},
        {QStringLiteral("shop"),
         QStringLiteral("restaurant_outlined"),
         QStringLiteral("Restauration"),
         {
             {AddItemChoice::menu, QStringLiteral("restaurant_menu_outlined"), QStringLiteral("Menu du jour"),
              QStringLiteral("Depuis un Google Sheet, le bon jour affiché automatiquement")},
         }},
        {QStringLiteral("public"),
         QStringLiteral("account_balance_outlined"),
         QStringLiteral("Collectivités et services"),
         {
             {AddItemChoice::legalBoard, QStringLiteral("account_balance_outlined"), QStringLiteral("Affichage légal"),
              QStringLiteral("Borne de mairie : rubriques et documents officiels, retrait automatique")},
         }},
        {QStringLiteral("funeral"),
         QStringLiteral("local_florist_outlined"),
         QStringLiteral("Funéraire"),
         {
             {AddItemChoice::funeral, QStringLiteral("local_florist_outlined"), QStringLiteral("Chambre funéraire"),
              QStringLiteral("Hommage : défunt, cérémonie, livre d'or")},
         }},
    };
    return categories;
}

const QList<AddItemCategory>& AddItemCatalogue::round()
{
    // Made at its first use, and kept.
    static const QList<AddItemCategory> categories = [] {
        AddItemCategory roundModules{
            QStringLiteral("round"),
            QStringLiteral("radio_button_off"),
            QStringLiteral("Écran rond"),
            {
                roundEntry(AddItemChoice::roundClock, QStringLiteral("round_clock"), QStringLiteral("watch_later_outlined"),
                           QStringLiteral("Cadran à aiguilles ou heure en chiffres, comme une montre")),
                roundEntry(AddItemChoice::roundWorldClock, QStringLiteral("round_world_clock"),
                           QStringLiteral("public_outlined"), QStringLiteral("Une ville à la fois, les villes défilent")),
                roundEntry(AddItemChoice::roundWeather, QStringLiteral("round_weather"),
                           QStringLiteral("wb_sunny_outlined"),
                           QStringLiteral("Picto, température, mini et maxi, dans le cercle")),
                roundEntry(AddItemChoice::roundDay, QStringLiteral("round_day"), QStringLiteral("today_outlined"),
                           QStringLiteral("Date, fête du jour et une citation")),
                roundEntry(AddItemChoice::roundHoroscope, QStringLiteral("round_horoscope"),
                           QStringLiteral("auto_awesome"), QStringLiteral("Un signe par page, les 12 signes défilent"),
                           true),
                roundEntry(AddItemChoice::roundBirthdays, QStringLiteral("round_birthdays"),
                           QStringLiteral("cake_outlined"), QStringLiteral("Prénom et petit mot le jour J")),
                roundEntry(AddItemChoice::roundCountdown, QStringLiteral("round_countdown"),
                           QStringLiteral("hourglass_bottom_outlined"),
                           QStringLiteral("Les graduations du bord s’éteignent jusqu’à la date")),
                roundEntry(AddItemChoice::roundKpi, QStringLiteral("round_kpi"), QStringLiteral("speed_outlined"),
                           QStringLiteral("Votre chiffre (Google Sheet) et une jauge vers l’objectif")),
                roundEntry(AddItemChoice::roundReviews, QStringLiteral("round_reviews"), QStringLiteral("star_outline"),
                           QStringLiteral("Note, nombre d’avis et un avis récent")),
                roundEntry(AddItemChoice::roundQr, QStringLiteral("round_qr"), QStringLiteral("qr_code_2"),
                           QStringLiteral("QR code au centre, textes le long du bord")),
                roundEntry(AddItemChoice::roundMessage, QStringLiteral("round_message"),
                           QStringLiteral("campaign_outlined"),
                           QStringLiteral("Un gros chiffre ou mot, une phrase qui tourne autour")),
                roundEntry(AddItemChoice::roundBrand, QStringLiteral("round_brand"),
                           QStringLiteral("storefront_outlined"),
                           QStringLiteral("Votre logo au centre, votre slogan qui tourne")),
                roundEntry(AddItemChoice::roundStock, QStringLiteral("round_stock"), QStringLiteral("show_chart"),
                           QStringLiteral("Cours, variation du jour en couleur")),
                roundEntry(AddItemChoice::roundFinance, QStringLiteral("round_finance"),
                           QStringLiteral("currency_exchange"),
                           QStringLiteral("Une monnaie par page : cours, variation et courbe"), true),
            }};
        AddItemCategory media = mediaCategory();
        QList<AddItemEntry> kept;
        for (const AddItemEntry& entry : std::as_const(media.entries)) {
            if (entry.choice != AddItemChoice::canva)
                kept.append(entry);
        }
        media.entries = kept;
        return QList<AddItemCategory>{roundModules, media};
    }();
    return categories;
}

QString AddItemCatalogue::fold(const QString& text)
{
    static const QString from = QStringLiteral("àâäáçéèêëîïíôöóùûüúœ");
    static const QString to = QStringLiteral("aaaaceeeeiiiooouuuuo");
    QString result = text.toLower();
    for (QChar& c : result) {
        const qsizetype at = from.indexOf(c);
        if (at >= 0)
            c = to.at(at);
    }
    return result;
}

QList<AddItemEntry> AddItemCatalogue::matches(const QList<AddItemCategory>& categories, const QString& search)
{
    const QString wanted = fold(search.trimmed());
    QList<AddItemEntry> result;
    QSet<int> listed;
    for (const AddItemCategory& category : categories) {
        const bool categoryMatches = fold(category.title).contains(wanted);
        for (const AddItemEntry& entry : category.entries) {
            if (listed.contains(int(entry.choice)))
                continue;
            if (categoryMatches || fold(entry.title).contains(wanted) || fold(entry.subtitle).contains(wanted)) {
                listed.insert(int(entry.choice));
                result.append(entry);
            }
        }
    }
    return result;
}

QColor AddItemCatalogue::categoryColor(const QString& key)
{
    static const QHash<QString, QColor> colors{
        {QStringLiteral("media"), QColor(0xFFE85D75)},    {QStringLiteral("info"), QColor(0xFFF29D38)},
        {QStringLiteral("news"), QColor(0xFF2E9E6A)},     {QStringLiteral("social"), QColor(0xFFE0A100)},
        {QStringLiteral("transport"), QColor(0xFF2F8FD8)}, {QStringLiteral("business"), QColor(0xFF6B5CE7)},
        {QStringLiteral("shop"), QColor(0xFFE8673B)},     {QStringLiteral("public"), QColor(0xFF2C5D8A)},
        {QStringLiteral("round"), QColor(0xFF14324F)},    {QStringLiteral("funeral"), QColor(0xFF7A6A8E)},
    };
    return colors.value(key, kDefaultColor);
}

QColor AddItemCatalogue::colorOf(const QList<AddItemCategory>& categories, AddItemChoice choice)
{
    for (const AddItemCategory& category : categories) {
        for (const AddItemEntry& entry : category.entries) {
            if (entry.choice == choice)
                return categoryColor(category.key);
        }
    }
    return kDefaultColor;
}
