// The video channel editor on real widgets.

#include "editors/youtube_item_dialog.h"
#include "everyday_dialog_test_support.h"

#include <QComboBox>

namespace {

using namespace everydaytest;

class YoutubeItemDialogTest : public DialogTest<YoutubeItemDialog> {
protected:
    static PlaylistItem stored(std::optional<qint64> count)
    {
        return PlaylistItem(PlaylistItem::Fields{.id = "yt-1",
                                                 .type = PlaylistItemType::youtube,
                                                 .durationSec = 40,
                                                 .youtubeChannelId = "UC123",
                                                 .youtubeChannelLabel = "Notre chaîne",
                                                 .youtubeVideoCount = count,
                                                 .theme = "light"});
    }
};

const QString kSingle = QStringLiteral("Affiche la dernière vidéo publiée par la chaîne, mise à jour automatiquement "
                                       "par l'écran — pas besoin de renvoyer le programme pour la garder à jour.");

TEST_F(YoutubeItemDialogTest, ANewChannel)
{
    YoutubeItemDialog* d = open(std::nullopt);
    EXPECT_EQ(d->titleLabel()->text(), "Ajouter une chaîne YouTube");
    EXPECT_EQ(d->channelIdField()->placeholderText(), "ex. UCxxxxxxxxxxxxxxxxxxxxxx");
    EXPECT_EQ(d->videoCountBox()->currentText(), "1 (la plus récente)");
    EXPECT_EQ(d->durationField()->text(), "20");
    EXPECT_EQ(d->countNote()->text(), kSingle);
    EXPECT_FALSE(d->saveButton()->isEnabled());
    EXPECT_TRUE(uitest::showsText(d, "Où le trouver : sur la page de la chaîne YouTube (site ou appli), onglet \"À "
                                     "propos\" → icône de partage → \"Copier l'ID de la chaîne\" (commence toujours "
                                     "par \"UC\")."));
    QStringList offered;
    for (int i = 0; i < d->videoCountBox()->count(); ++i)
        offered << d->videoCountBox()->itemText(i);
    EXPECT_EQ(offered, (QStringList{"1 (la plus récente)", "2 dernières vidéos", "3 dernières vidéos",
                                    "4 dernières vidéos", "5 dernières vidéos"}));

    type(d->channelIdField(), "   ");
    EXPECT_FALSE(d->saveButton()->isEnabled());
    type(d->channelIdField(), "  XY-channel  ");
    EXPECT_TRUE(d->saveButton()->isEnabled()) << "an id not beginning with UC is accepted";
    type(d->labelField(), "  ");
    const std::optional<PlaylistItem> item = submit(d);
    ASSERT_TRUE(item);
    EXPECT_EQ(wire(*item), Json::parse(R"({"id":"","type":"youtube","durationSec":20,
        "youtubeChannelId":"XY-channel","youtubeChannelLabel":"","youtubeVideoCount":1,
        "apiKey":"AIzaFakeGoogleKey0123456789abcdefghijk"})")
                               .dump());
}

TEST_F(YoutubeItemDialogTest, VideoCountAndItsNote)
{
    YoutubeItemDialog* d = open(stored(2));
    EXPECT_EQ(d->titleLabel()->text(), "Modifier la chaîne YouTube");
    d->videoCountBox()->setCurrentIndex(2);
    EXPECT_EQ(d->videoCount(), 3);
    EXPECT_EQ(d->countNote()->text(), "Fait tourner l'affichage parmi les 3 dernières vidéos de la chaîne (une "
                                      "différente à chaque passage), mises à jour automatiquement par l'écran.");
    d->videoCountBox()->setCurrentIndex(0);
    EXPECT_EQ(d->countNote()->text(), kSingle);
    d->videoCountBox()->setCurrentIndex(4);
    const std::optional<PlaylistItem> item = submit(d);
    ASSERT_TRUE(item);
    EXPECT_EQ(wire(*item), Json::parse(R"({"id":"yt-1","type":"youtube","durationSec":40,
        "youtubeChannelId":"UC123","youtubeChannelLabel":"Notre chaîne","youtubeVideoCount":5,
        "apiKey":"AIzaFakeGoogleKey0123456789abcdefghijk"})")
                               .dump())
        << "never a theme";

    const std::pair<std::optional<qint64>, int> stored_counts[] = {
        {0, 1}, {-2, 1}, {std::nullopt, 1}, {9, 5}, {4, 4}};
    for (const auto& [count, shown] : stored_counts) {
        d = open(stored(count));
        EXPECT_EQ(d->videoCount(), shown);
        EXPECT_EQ(d->videoCountBox()->currentIndex(), shown - 1);
        const std::optional<PlaylistItem> saved = submit(d);
        ASSERT_TRUE(saved);
        EXPECT_EQ(saved->youtubeVideoCount(), shown);
    }
}

TEST_F(YoutubeItemDialogTest, DurationRule)
{
    checkDurationRule([this] { return open(stored(1)); }, YoutubeItemDialog::kDefaultDuration);
}

} // namespace
