#include "models/legal_place.h"

#include <gtest/gtest.h>

namespace {

QStringList labels(const QList<RssPreset>& feeds)
{
    QStringList out;
    for (const RssPreset& p : feeds)
        out << p.label;
    return out;
}

const QStringList kFixed = {
    QStringLiteral("Midi Libre – Gard"),
    QStringLiteral("Midi Libre – Nîmes"),
    QStringLiteral("Midi Libre – À la une"),
    QStringLiteral("Vie publique – Actualités (lois, institutions)"),
    QStringLiteral("Service Public – Actualités des professionnels"),
    QStringLiteral("Le Monde – À la une"),
};

}  // namespace

TEST(LegalPlace, NameSlugAndWeatherQuery)
{
    struct Case {
        const char* commune;
        const char* name;
        const char* weather;
    };
    const Case cases[] = {
        {"Mairie de Nîmes", "Nîmes", "Nîmes,FR"},
        {"  Ville d'Alès ", "Alès", "Alès,FR"},
        {"VILLAGE d’Uzès", "Uzès", "Uzès,FR"},
        {"Commune des Angles", "Angles", "Angles,FR"},
        {"Commune du   Cailar", "Cailar", "Cailar,FR"},
        {"Ville de", "Ville de", "Ville de,FR"},
        {"Uzès", "Uzès", "Uzès,FR"},
        {"Villeneuve-lès-Avignon", "Villeneuve-lès-Avignon", "Villeneuve-lès-Avignon,FR"},
        {"   ", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.commune);
        EXPECT_EQ(LegalPlace::name(QString::fromUtf8(c.commune)), QString::fromUtf8(c.name));
        EXPECT_EQ(LegalPlace::weatherCity(QString::fromUtf8(c.commune)), QString::fromUtf8(c.weather));
    }

    const std::pair<const char*, const char*> slugs[] = {
        {"Saint-Gilles", "saint-gilles"},
        {"L'Isle-sur-la-Sorgue", "l-isle-sur-la-sorgue"},
        {" Nîmes ", "nimes"},
        {"Œuilly & Cæsar", "oeuilly-caesar"},
        {"--!!--", ""},
    };
    for (const auto& [name, slug] : slugs)
        EXPECT_EQ(LegalPlace::slug(QString::fromUtf8(name)), QString::fromUtf8(slug)) << name;
}

TEST(LegalPlace, FeedsForABlankName)
{
    const QList<RssPreset> feeds = LegalPlace::feeds("  ");
    ASSERT_EQ(feeds.size(), 39);
    EXPECT_EQ(labels(feeds.mid(0, 6)), kFixed);
    EXPECT_EQ(feeds.mid(6), rssPresets());
}

TEST(LegalPlace, CommuneFeedReplacesTheFixedPresetWithTheSameAddress)
{
    const QList<RssPreset> feeds = LegalPlace::feeds("Mairie de Nîmes");
    ASSERT_EQ(feeds.size(), 40);
    EXPECT_EQ(feeds[0], (RssPreset{"Actualités de Nîmes (Google Actualités)",
                                   "https://news.google.com/rss/search?q=%22N%C3%AEmes%22&hl=fr&gl=FR&ceid=FR:fr"}));
    EXPECT_EQ(feeds[1], (RssPreset{"Midi Libre – Nîmes (Gard)", "https://www.midilibre.fr/gard/nimes/rss.xml"}));
    QStringList fixedWithoutNimes = kFixed;
    fixedWithoutNimes.removeAt(1);
    EXPECT_EQ(labels(feeds.mid(2, 5)), fixedWithoutNimes);
    EXPECT_EQ(feeds.mid(7), rssPresets());

    // Another commune keeps every fixed preset; its search query is
    // form-encoded.
    const QList<RssPreset> other = LegalPlace::feeds("Ville de Saint-Gilles du Gard");
    ASSERT_EQ(other.size(), 41);
    EXPECT_EQ(other[0].url,
              "https://news.google.com/rss/search?q=%22Saint-Gilles+du+Gard%22&hl=fr&gl=FR&ceid=FR:fr");
    EXPECT_EQ(other[1].url, "https://www.midilibre.fr/gard/saint-gilles-du-gard/rss.xml");

    // Punctuation only: a search feed but no commune feed (empty slug).
    const QList<RssPreset> punct = LegalPlace::feeds("?!");
    ASSERT_EQ(punct.size(), 40);
    EXPECT_EQ(punct[0].label, "Actualités de ?! (Google Actualités)");
    EXPECT_EQ(punct[1].label, kFixed[0]);
}
