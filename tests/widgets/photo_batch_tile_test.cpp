/*
 * Checks the tile that groups a batch of photos: the summary of their durations, the header that
 * opens and closes it, and the actions of its pictures. The fixture plays the owner of the data. A
 * click or key in the tile calls a handler, which writes to `log` and, where the state changes,
 * updates `items` or `expanded` and hands them back through setItems(). The tests then compare
 * both the widgets and the order of the log.
 */
#include "widgets/photo_batch_tile.h"

#include "ui/icon_button.h"
#include "widgets/duration_field.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using T = PlaylistItemType;

// Pictures of one batch, told apart by `id`. Passing std::nullopt gives a picture with no
// duration, which is not the same as leaving the argument out: that gives 5 s.
PlaylistItem photo(const char* id, std::optional<qint64> seconds = 5)
{
    return PlaylistItem(PlaylistItem::Fields{.id = id, .type = T::image, .durationSec = seconds,
                                             .localFilePath = QStringLiteral("/m/") + id + ".jpg",
                                             .batchGroupId = "g1"});
}

TEST(BatchDurationSummary, OneSharedDurationOrNot)
{
    EXPECT_EQ(batchDurationSummary({photo("a"), photo("b"), photo("c")}), "5 s chacune");
    EXPECT_EQ(batchDurationSummary({photo("a", 12), photo("b", 12)}), "12 s chacune");
    // One differing picture is enough, wherever it stands in the batch.
    EXPECT_EQ(batchDurationSummary({photo("a"), photo("b", 8), photo("c")}), "durées différentes");
    // Without a duration a picture shows 5 s, and counts so.
    EXPECT_EQ(batchDurationSummary({photo("a", std::nullopt), photo("b", 5)}), "5 s chacune");
    EXPECT_EQ(batchDurationSummary({photo("a", std::nullopt), photo("b", 6)}), "durées différentes");
}

// The editor's part: it keeps the open flag and answers every action with setItems().
class PhotoBatch : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The handlers capture the fixture, which owns the tile and so outlives it. Deleting the
        // batch, trimming, aspect and transition are logged without a redraw, as the tests check
        // just what is reported.
        PhotoBatchTile::Handlers handlers{
            .onToggleExpanded = [this] { log.push_back("toggle"); expanded = !expanded; redraw(); },
            .onDeleteBatch = [this] { log.push_back("delete batch"); },
            .item = {
                .onEdit = [this](int i) { log.push_back("edit " + std::to_string(i)); },
                .onDelete = [this](int i) {
                    log.push_back("delete " + std::to_string(i));
                    // Handlers receive the place in the whole list, so `start` is subtracted to
                    // find the picture here: with start = 4, "delete 4" removes items[0].
                    items.removeAt(i - start);
                    redraw();
                },
                .onDurationChanged = [this](int i, std::optional<qint64> v) {
                    log.push_back("duration " + std::to_string(i));
                    // An absent or non-positive duration is logged but leaves the picture as it
                    // was.
                    if (v && *v > 0)
                        items[i - start] = items[i - start].copyWith({.durationSec = *v});
                    redraw();
                },
                .onToggleTrimVideo = [this](int, bool) { log.push_back("trim"); },
                .onToggleKeepAspect = [this](int i, bool keep) {
                    log.push_back("keep " + std::to_string(i) + (keep ? " on" : " off"));
                },
                .onTransitionChanged = [this](int i, const QString& t) {
                    log.push_back("transition " + std::to_string(i) + " " + t.toStdString());
                },
            },
        };
        tile = std::make_unique<PhotoBatchTile>(items, start, false, expanded, handlers);
    }

    // Runs inside a handler, while a child of the tile is still dealing with its click or key, so
    // setItems() has to cope with being called from the tile's own events.
    void redraw() { tile->setItems(items, start, false, expanded); }

    QList<PlaylistItem> items{photo("a"), photo("b"), photo("c")};
    // Not zero, so that a place counted within the batch cannot pass for one in the whole list.
    int start = 4;
    bool expanded = false;
    std::vector<std::string> log;
    // Declared last and so destroyed first, while the data its handlers use still exists.
    std::unique_ptr<PhotoBatchTile> tile;
};

TEST_F(PhotoBatch, ClosedHeaderOpensAndCloses)
{
    EXPECT_EQ(tile->titleLabel()->text(), "3 photos");
    EXPECT_EQ(tile->summaryLabel()->text(), "5 s chacune");
    EXPECT_EQ(tile->toggleButton()->toolTip(), "Déplier le lot");
    EXPECT_EQ(tile->deleteButton()->toolTip(), "Supprimer tout le lot");
    // A closed batch has no picture tiles at all, not hidden ones.
    EXPECT_TRUE(tile->tiles().isEmpty());

    // The tile does not open by itself: the handler flips `expanded` and the redraw creates the
    // tiles, with indexes 4, 5 and 6.
    QTest::mouseClick(tile->toggleButton(), Qt::LeftButton);
    EXPECT_EQ(tile->toggleButton()->toolTip(), "Replier le lot");
    ASSERT_EQ(tile->tiles().size(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(tile->tiles().at(i)->index(), start + i);
        EXPECT_EQ(tile->tiles().at(i)->item().id(), items.at(i).id());
        EXPECT_FALSE(tile->tiles().at(i)->trimVideo());
    }

    QTest::mouseClick(tile->toggleButton(), Qt::LeftButton);
    EXPECT_TRUE(tile->tiles().isEmpty());
    QTest::mouseClick(tile->deleteButton(), Qt::LeftButton);
    EXPECT_EQ(log, (std::vector<std::string>{"toggle", "toggle", "delete batch"}));
}

TEST_F(PhotoBatch, PicturesReportTheirPlaceInTheWholeList)
{
    QTest::mouseClick(tile->toggleButton(), Qt::LeftButton);
    // Kept to compare the pointers later and see whether tiles were reused.
    const QList<PlaylistItemTile*> tiles = tile->tiles();
    // The box reports the next choice, "fade", for the second picture, at place 4 + 1 = 5.
    QTest::keyClick(tiles.at(1)->transitionBox(), Qt::Key_Down);
    QTest::mouseClick(tiles.at(2)->keepAspectBox(), Qt::LeftButton);

    // A new duration for the second picture: the same tiles, a new summary.
    tiles.at(1)->durationField()->selectAll();
    // With the old text selected, "8" replaces "5" instead of making "58". The change is reported
    // while typing, without Return or a loss of focus.
    QTest::keyClicks(tiles.at(1)->durationField(), "8");
    EXPECT_EQ(tile->summaryLabel()->text(), "durées différentes");
    // The very same widgets must remain: rebuilding them here would take the focus from the field
    // being typed in.
    EXPECT_EQ(tile->tiles(), tiles);
    EXPECT_EQ(tile->items().at(1).durationSec(), 8);

    // Deleting the first picture leaves an open batch of two, whose tiles move up.
    QTest::mouseClick(tiles.at(0)->deleteButton(), Qt::LeftButton);
    EXPECT_EQ(tile->titleLabel()->text(), "2 photos");
    ASSERT_EQ(tile->tiles().size(), 2);
    // The remaining tiles follow their pictures: the former second tile is now first, and its
    // index drops from 5 to 4.
    EXPECT_EQ(tile->tiles().at(0), tiles.at(1));
    EXPECT_EQ(tile->tiles().at(0)->index(), 4);
    EXPECT_EQ(tile->tiles().at(1)->index(), 5);

    // The whole log in order, which also shows that no action was reported twice and that the
    // redraws triggered no handler.
    EXPECT_EQ(log, (std::vector<std::string>{"toggle", "transition 5 fade", "keep 6 on", "duration 5", "delete 4"}));
}

} // namespace
