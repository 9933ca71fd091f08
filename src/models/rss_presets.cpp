#include "models/rss_presets.h"

const QList<RssPreset>& rssPresets()
{
    static const QList<RssPreset> presets = {
        {QStringLiteral("Actualités France (Google News)"),
         QStringLiteral("https://news.google.com/rss?hl=fr&gl=FR&ceid=FR:fr")},
        {QStringLiteral("Sport (Google News)"),
         QStringLiteral("https://news.google.com/rss/search?q=sport&hl=fr&gl=FR&ceid=FR:fr")},
        {QStringLiteral("BFM TV - Toute l'actualité"), QStringLiteral("https://www.bfmtv.com/rss/news-24-7/")},
        {QStringLiteral("BFM TV - Santé"), QStringLiteral("https://www.bfmtv.com/rss/sante/")},
        {QStringLiteral("BFM TV - Auto"), QStringLiteral("https://www.bfmtv.com/rss/auto/")},
        {QStringLiteral("BFM TV - Culture"), QStringLiteral("https://www.bfmtv.com/rss/culture/")},
        {QStringLiteral("BFM TV - International"), QStringLiteral("https://www.bfmtv.com/rss/international/")},
        {QStringLiteral("BFM TV - Politique"), QStringLiteral("https://www.bfmtv.com/rss/politique/")},
        {QStringLiteral("BFM TV - Sciences"), QStringLiteral("https://www.bfmtv.com/rss/sciences/")},
        {QStringLiteral("BFM TV - Environnement"), QStringLiteral("https://www.bfmtv.com/rss/environnement/")},
        {QStringLiteral("BFM TV - Climat"), QStringLiteral("https://www.bfmtv.com/rss/environnement/climat/")},
        {QStringLiteral("BFM TV - Société"), QStringLiteral("https://www.bfmtv.com/rss/societe/")},
        {QStringLiteral("BFM TV - Voyage"), QStringLiteral("https://www.bfmtv.com/rss/voyage/")},
        {QStringLiteral("BFM TV - Animaux"), QStringLiteral("https://www.bfmtv.com/rss/animaux/")},
        {QStringLiteral("France Info - Les Titres"), QStringLiteral("https://www.francetvinfo.fr/titres.rss")},
        {QStringLiteral("France Info - Actualités françaises"), QStringLiteral("https://www.francetvinfo.fr/france.rss")},
        {QStringLiteral("France Info - Actualités mondiales"), QStringLiteral("https://www.francetvinfo.fr/monde.rss")},
        {QStringLiteral("France Info - Economie"), QStringLiteral("https://www.francetvinfo.fr/economie.rss")},
        {QStringLiteral("France Info - Sports"), QStringLiteral("https://www.francetvinfo.fr/sports.rss")},
        {QStringLiteral("France Info - Découvertes"), QStringLiteral("https://www.francetvinfo.fr/decouverte.rss")},
        {QStringLiteral("France Info - Culture"), QStringLiteral("https://www.francetvinfo.fr/culture.rss")},
        {QStringLiteral("L'Équipe - Actualité du sport"), QStringLiteral("https://dwh.lequipe.fr/api/edito/rss?path=/")},
        {QStringLiteral("Le Monde - International"), QStringLiteral("https://www.lemonde.fr/international/rss_full.xml")},
        {QStringLiteral("Le Monde - Europe"), QStringLiteral("https://www.lemonde.fr/europe/rss_full.xml")},
        {QStringLiteral("Le Monde - France"), QStringLiteral("https://www.lemonde.fr/france/rss_full.xml")},
        {QStringLiteral("Le Monde - Economie"), QStringLiteral("https://www.lemonde.fr/economie/rss_full.xml")},
        {QStringLiteral("Le Monde - Culture"), QStringLiteral("https://www.lemonde.fr/culture/rss_full.xml")},
        {QStringLiteral("Le Monde - Sports"), QStringLiteral("https://www.lemonde.fr/sport/rss_full.xml")},
        {QStringLiteral("Le Monde - Planète"), QStringLiteral("https://www.lemonde.fr/planete/rss_full.xml")},
        {QStringLiteral("Le Monde - Sciences"), QStringLiteral("https://www.lemonde.fr/sciences/rss_full.xml")},
        {QStringLiteral("Films Actu - Actualités cinéma"), QStringLiteral("https://www.filmsactu.com/rss/fa.rss")},
        {QStringLiteral("Jeux Actu - Actualité jeux vidéo"), QStringLiteral("https://www.jeuxactu.com/rss/ja.rss")},
        {QStringLiteral("Le Figaro — Actualités"), QStringLiteral("https://www.lefigaro.fr/rss/figaro_actualites.xml")},
    };
    return presets;
}
