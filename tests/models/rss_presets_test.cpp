#include "models/rss_presets.h"

#include <QSet>
#include <QUrl>

#include <gtest/gtest.h>

TEST(RssPresets, ListInOrderWithDistinctPublicAddresses)
{
    const QList<RssPreset>& presets = rssPresets();
    ASSERT_EQ(presets.size(), 33);
    QStringList labels;
    QSet<QString> urls;
    for (const RssPreset& p : presets) {
        labels << p.label;
        urls.insert(p.url);
        const QUrl url(p.url, QUrl::StrictMode);
        EXPECT_TRUE(url.isValid() && url.scheme() == "https" && !url.host().isEmpty()) << p.url.toStdString();
    }
    EXPECT_EQ(urls.size(), 33);
    EXPECT_EQ(labels, (QStringList{
                          "Actualités France (Google News)", "Sport (Google News)",
                          "BFM TV - Toute l'actualité", "BFM TV - Santé", "BFM TV - Auto", "BFM TV - Culture",
                          "BFM TV - International", "BFM TV - Politique", "BFM TV - Sciences",
                          "BFM TV - Environnement", "BFM TV - Climat", "BFM TV - Société", "BFM TV - Voyage",
                          "BFM TV - Animaux", "France Info - Les Titres", "France Info - Actualités françaises",
                          "France Info - Actualités mondiales", "France Info - Economie", "France Info - Sports",
                          "France Info - Découvertes", "France Info - Culture", "L'Équipe - Actualité du sport",
                          "Le Monde - International", "Le Monde - Europe", "Le Monde - France",
                          "Le Monde - Economie", "Le Monde - Culture", "Le Monde - Sports", "Le Monde - Planète",
                          "Le Monde - Sciences", "Films Actu - Actualités cinéma",
                          "Jeux Actu - Actualité jeux vidéo", "Le Figaro — Actualités"}));
}
