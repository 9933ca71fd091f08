#include "models/legal_palette.h"
#include "models/legal_picto.h"

#include <QSet>

#include <gtest/gtest.h>

TEST(LegalPicto, SuggestTakesTheFirstMatchingRule)
{
    const std::pair<const char*, const char*> cases[] = {
        {"Arrêtés du maire", "marteau"},
        {"Conseil municipal", "bulles"},  // conseil comes before municipal
        {"Vie MUNICIPALE", "mairie"},
        {"Marchés publics", "marches"},
        {"État civil – mariages", "famille"},  // civil before mariage
        {"Publications de mariage", "alliances"},
        {"Décès", "tulipe"},
        {"Fête du village", "calendrier"},
        {"Eau potable", "goutte"},
        {"Réseau d'eau", "goutte"},
        {"Agriculture", "livre"},  // culture comes before agricul
        {"Agriculteurs", "epi"},
        {"Circulation", "cone"},
        {"Santé publique", "sante"},
        {"   ", nullptr},
        {"", nullptr},
        {"Divers", nullptr},
        {"Œuvres", nullptr},
    };
    for (const auto& [name, id] : cases) {
        SCOPED_TRACE(name);
        const auto picto = LegalPicto::suggest(QString::fromUtf8(name));
        if (!id)
            EXPECT_FALSE(picto.has_value());
        else
            EXPECT_EQ(picto.value_or(LegalPicto{}).id, QString::fromUtf8(id));
    }
}

TEST(LegalPicto, PlainRemovesOnlyFrenchAccents)
{
    EXPECT_EQ(LegalPicto::plain("ÉÈÊËàâäîïôöùûüÇ Œuvre æ ñ"), QString::fromUtf8("eeeeaaaiioouuuc œuvre æ ñ"));
}

TEST(LegalPicto, CatalogueIsConsistent)
{
    const auto& all = LegalPicto::all();
    ASSERT_EQ(all.size(), 30);
    EXPECT_EQ(all.first(), (LegalPicto{"famille", "État civil", "rose"}));
    EXPECT_EQ(all.last(), (LegalPicto{"cone", "Voirie", "orange"}));
    QSet<QString> ids;
    for (const LegalPicto& p : all) {
        ids.insert(p.id);
        EXPECT_FALSE(legalPaletteHex(p.colorName).isEmpty()) << p.id.toStdString();
        EXPECT_EQ(LegalPicto::byId(p.id), p);
    }
    EXPECT_EQ(ids.size(), 30);
    EXPECT_FALSE(LegalPicto::byId("inconnu").has_value());

    QStringList palette;
    for (const auto& c : legalPalette())
        palette << c.name + c.hex;
    EXPECT_EQ(palette, (QStringList{"rose#D4588A", "rouge#D6514C", "orange#E58A2A", "jaune#D39B16",
                                    "vert#2F9E62", "sarcelle#1D9A9C", "bleu#2F7FD1", "marine#2C5D8A",
                                    "violet#7C5CC8", "gris#5F7180"}));
}
