/*
 * Drives the photo search dialog against a local HTTP server: a search fills a grid, a click picks
 * a photo, and saving downloads it into the media folder and yields an image item. The fixture
 * prepares the search results, the thumbnails and two of the usage addresses, while tests that
 * download supply the full-size reply themselves. Replies have to be set before the action that
 * requests them. Delayed replies hold a download or a thumbnail open long enough to look at the
 * dialog in between, and the server's request log shows what was asked for and with which headers.
 */
#include "search_pick_editors_fixture.h"

#include "editors/unsplash_item_dialog.h"
#include "services/media_store.h"
#include "ui/circular_progress.h"

#include <QAbstractButton>
#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPushButton>
#include <QScrollArea>

using namespace searchtest;

namespace {

// Encodes an 8 by 8 single-colour picture in memory. The buffer writes straight into the byte
// array and must be open before the save. The colour lets a test recognise which picture it got
// back.
QByteArray png(const QColor& color)
{
    QImage image(QSize(8, 8), QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

class UnsplashDialogTest : public EditorTest {
protected:
    // The base set-up runs first because the server's port is needed at once: it goes into the
    // addresses placed in the search results.
    void SetUp() override
    {
        EditorTest::SetUp();
        const std::string base = QStringLiteral("http://127.0.0.1:%1").arg(server.port()).toStdString();
        Json results = Json::array();
        for (const char* id : {"a", "b", "c", "d"}) {
            // Photo "b" has an empty description, which makes the grid name it by position: the
            // second cell becomes "Photo 2".
            results.push_back({{"id", id},
                               {"urls", {{"thumb", base + "/t/" + id}, {"regular", base + "/r/" + id}}},
                               {"links", {{"download_location", base + "/d/" + id}}},
                               {"alt_description", std::string(id) == "b" ? "" : "un chat " + std::string(id)}});
        }
        server.setReply("GET", "/search/photos", Reply::json({{"results", results}}));
        for (const char* id : {"a", "b", "c", "d"})
            server.setReply("GET", QStringLiteral("/t/%1").arg(id), Reply::text(png(Qt::red), 200, "image/png"));
        // The full-size addresses under /r/ get no reply here; a test that saves a photo sets its
        // own, since that reply is what differs between them.
        server.setReply("GET", "/d/a", Reply::json(Json::object()));
        server.setReply("GET", "/d/b", Reply::json(Json::object()));
    }

    // Names in the media folder, sorted by name as QDir does by default, so lists taken before and
    // after an action can be compared directly.
    static QStringList mediaFiles()
    {
        return QDir(MediaStore::ensureFolder()).entryList(QDir::Files);
    }

    // Counts requests whose path matches exactly, whatever their method or headers.
    int requestsTo(const QString& path) const
    {
        int count = 0;
        for (const auto& r : server.requests())
            count += r.path == path ? 1 : 0;
        return count;
    }

    // Brings a dialog to the state where a photo is picked and can be saved; cell 0 is photo "a".
    // It uses EXPECT because ASSERT does not compile in a function that returns a value.
    UnsplashItemDialog* pickFirst(int cell = 0)
    {
        auto* d = open<UnsplashItemDialog>();
        search(d->searchPanel(), "chat");
        EXPECT_EQ(d->cells().size(), 4);
        QTest::mouseClick(d->cells()[cell], Qt::LeftButton);
        return d;
    }
};

TEST_F(UnsplashDialogTest, SearchGridChoiceAndChange)
{
    auto* d = open<UnsplashItemDialog>();
    EXPECT_EQ(d->windowTitle(), "Photo Unsplash");
    EXPECT_EQ(d->saveButton()->text(), "Ajouter");
    EXPECT_FALSE(d->saveButton()->isEnabled());
    EXPECT_EQ(d->searchPanel()->fieldLabel()->text(), "Rechercher");
    // A query of blanks sends no request at all.
    search(d->searchPanel(), "   ");
    EXPECT_EQ(server.requestCount(), 0);

    search(d->searchPanel(), " chat ");
    ASSERT_EQ(d->cells().size(), 4);
    EXPECT_TRUE(d->grid()->isVisible());
    EXPECT_EQ(d->cells()[0]->accessibleName(), "un chat a");
    EXPECT_EQ(d->cells()[1]->accessibleName(), "Photo 2");
    // Thumbnails come from their own addresses, as the grid shows them.
    EXPECT_TRUE(waitUntil([&] { return requestsTo("/t/a") == 1 && requestsTo("/t/d") == 1; }));

    QTest::mouseClick(d->cells()[1], Qt::LeftButton);
    EXPECT_FALSE(d->grid()->isVisible());
    EXPECT_TRUE(d->pickedCard()->isVisible());
    EXPECT_EQ(d->pickedCard()->titleLabel()->text(), "Photo sélectionnée");
    EXPECT_EQ(d->durationField()->text(), "5");
    EXPECT_TRUE(d->saveButton()->isEnabled());

    QTest::mouseClick(qobject_cast<QPushButton*>(d->pickedCard()->changeButton()), Qt::LeftButton);
    EXPECT_TRUE(d->searchPanel()->isVisible());
    // Going back drops the results but keeps the query exactly as typed, spaces included. With
    // nothing picked any more, saving is off again.
    EXPECT_TRUE(d->cells().isEmpty());
    EXPECT_EQ(d->searchPanel()->field()->text(), " chat ");
    EXPECT_FALSE(d->saveButton()->isEnabled());

    // Replaces the fixture's four results, so the next search succeeds with an empty list and
    // reports that as a message.
    server.setReply("GET", "/search/photos", Reply::json({{"results", Json::array()}}));
    search(d->searchPanel(), "rien");
    EXPECT_EQ(d->errorLabel()->text(), "Aucune photo trouvée pour cette recherche.");
    EXPECT_TRUE(d->errorLabel()->isVisible());
    EXPECT_FALSE(d->grid()->isVisible());
}

TEST_F(UnsplashDialogTest, AddingDownloadsOnceAndGivesAnImageItem)
{
    const QByteArray photo = png(Qt::blue);
    Reply slow = Reply::text(photo, 200, "image/png");
    // Keeps the download running while the checks below look at the locked dialog; an immediate
    // reply could end it first.
    slow.delay = std::chrono::milliseconds(300);
    server.setReply("GET", "/r/a", slow);
    auto* d = pickFirst();
    type(d->durationField(), " 12 ");
    // Taken after the pick and before saving, so the difference is what saving itself adds.
    const QStringList before = mediaFiles();
    QTest::mouseClick(d->saveButton(), Qt::LeftButton);

    // While the photo is fetched nothing can change and the dialog stays.
    ASSERT_TRUE(d->isDownloading());
    EXPECT_FALSE(d->cancelButton()->isEnabled());
    EXPECT_FALSE(d->saveButton()->isEnabled());
    EXPECT_FALSE(d->pickedCard()->changeButton()->isEnabled());
    EXPECT_FALSE(d->durationField()->isEnabled());
    EXPECT_TRUE(d->saveButton()->findChild<CircularProgress*>()->isVisible());
    // Closing is refused during the download, even when reject() is called directly and not
    // through the disabled button.
    d->reject();
    EXPECT_TRUE(d->isVisible());

    ASSERT_TRUE(waitUntil([d] { return d->savedItem().has_value(); }));
    const PlaylistItem item = *d->savedItem();
    EXPECT_EQ(item.type(), PlaylistItemType::image);
    EXPECT_EQ(item.fit(), "cover");
    EXPECT_EQ(item.transition(), "fade");
    EXPECT_EQ(item.durationSec(), 12);
    EXPECT_EQ(item.batchGroupId(), std::nullopt);
    EXPECT_EQ(item.extra(), Json({{"source", "unsplash"}}));
    ASSERT_TRUE(item.localFilePath());
    const QFileInfo stored(*item.localFilePath());
    // The suffix is jpg although the reply was declared as image/png, and the content is PNG: the
    // name follows a fixed rule and the bytes are stored unchanged. The base name is the item's
    // id, which ties the file to its item.
    EXPECT_EQ(stored.suffix(), "jpg");
    EXPECT_EQ(stored.completeBaseName(), item.id());
    QFile file(stored.filePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), photo);
    EXPECT_EQ(mediaFiles().size(), before.size() + 1);

    // The service was told of the use, with the key; the photo itself was
    // fetched once, without it.
    EXPECT_EQ(requestsTo("/d/a"), 1);
    EXPECT_EQ(requestsTo("/r/a"), 1);
    for (const auto& r : server.requests()) {
        if (r.path == "/d/a")
            EXPECT_EQ(r.header("Authorization"), "Client-ID " + kKeys[3].toUtf8());
        // The header is absent, not merely empty.
        if (r.path == "/r/a")
            EXPECT_FALSE(r.header("Authorization"));
    }
}

TEST_F(UnsplashDialogTest, FailedOrEmptyDownloadsStoreNothingAndKeepTheChoice)
{
    // An empty body counts as a failure even with status 200. The second message is a prefix, as
    // the dialog adds details after the colon.
    const struct {
        Reply reply;
        QString message;
    } cases[] = {
        {Reply::text("", 200, "image/jpeg"), "Téléchargement impossible : réponse vide."},
        {Reply::text("oops", 500), "Téléchargement de la photo impossible : "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        server.setReply("GET", "/r/a", c.reply);
        auto* d = pickFirst();
        const QStringList before = mediaFiles();
        QTest::mouseClick(d->saveButton(), Qt::LeftButton);
        // The dialog is already downloading when the click returns, as the test above shows, so
        // this waits for the end and cannot pass before the start.
        ASSERT_TRUE(waitUntil([d] { return !d->isDownloading(); }));
        EXPECT_TRUE(d->errorLabel()->text().startsWith(c.message)) << d->errorLabel()->text().toStdString();
        expectNoKey(d->errorLabel()->text());
        EXPECT_TRUE(d->isVisible());
        EXPECT_FALSE(d->savedItem());
        // A failed download must leave no file behind, not even an empty one.
        EXPECT_EQ(mediaFiles(), before);
        // The pick survives the failure and saving is possible again, so the user can retry
        // without a new search.
        EXPECT_EQ(d->selected()->id(), "a");
        EXPECT_TRUE(d->saveButton()->isEnabled());
        EXPECT_TRUE(d->cancelButton()->isEnabled());
    }

    // A zero, a word or an empty field does not block saving: the duration falls back to the
    // default 5.
    for (const auto& [text, duration] : {std::pair<const char*, qint64>{"0", 5}, {"abc", 5}, {"", 5}}) {
        server.setReply("GET", "/r/a", Reply::text(png(Qt::green), 200, "image/png"));
        auto* d = pickFirst();
        type(d->durationField(), text);
        QTest::mouseClick(d->saveButton(), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([d] { return d->savedItem().has_value(); }));
        EXPECT_EQ(d->savedItem()->durationSec(), duration) << text;
    }
}

TEST_F(UnsplashDialogTest, AGridTallerThanItsAreaKeepsItsThreeColumnsInView)
{
    const std::string base = QStringLiteral("http://127.0.0.1:%1").arg(server.port()).toStdString();
    Json results = Json::array();
    // Twelve photos in three columns make four rows, more than the grid's height holds. These
    // results carry no description, and they share one thumbnail address.
    for (int i = 0; i < 12; ++i)
        results.push_back({{"id", "p" + std::to_string(i)},
                           {"urls", {{"thumb", base + "/t/a"}, {"regular", base + "/r/a"}}}});
    server.setReply("GET", "/search/photos", Reply::json({{"results", results}}));
    auto* d = open<UnsplashItemDialog>();
    search(d->searchPanel(), "chat");
    ASSERT_EQ(d->cells().size(), 12);
    // Gives the layout time to settle before sizes are read.
    processEventsFor(std::chrono::milliseconds(50));
    EXPECT_LE(d->grid()->height(), 300);
    QWidget* viewport = d->grid()->viewport();
    for (QAbstractButton* cell : d->cells()) {
        EXPECT_EQ(cell->width(), cell->height());
        // The cell's right edge is converted to viewport coordinates, so a column partly hidden,
        // for instance behind the scroll bar, fails here.
        EXPECT_LE(cell->mapTo(viewport, QPoint(cell->width(), 0)).x(), viewport->width());
    }
}

TEST_F(UnsplashDialogTest, TheChosenPhotoShowsItsSmallImageAndOneLine)
{
    const std::string base = QStringLiteral("http://127.0.0.1:%1").arg(server.port()).toStdString();
    Reply late = Reply::text(png(Qt::red), 200, "image/png");
    // Holds the thumbnail back so that the click below comes before the picture does.
    late.delay = std::chrono::milliseconds(200);
    server.setReply("GET", "/t/long", late);
    const std::string description = "Une très longue description de photo de montagne enneigée au lever du soleil "
                                    "sur les crêtes, avec des nuages et un lac gelé au premier plan";
    server.setReply("GET", "/search/photos",
                    Reply::json({{"results",
                                  {{{"id", "long"},
                                    {"urls", {{"thumb", base + "/t/long"}, {"regular", base + "/r/a"}}},
                                    {"alt_description", description}}}}}));
    auto* d = open<UnsplashItemDialog>();
    search(d->searchPanel(), "montagne");
    ASSERT_EQ(d->cells().size(), 1);
    // Chosen before its thumbnail came: the card fetches it.
    QTest::mouseClick(d->cells()[0], Qt::LeftButton);
    QLabel* thumbnail = d->pickedCard()->iconLabel();
    EXPECT_EQ(thumbnail->size(), QSize(40, 40));
    EXPECT_TRUE(waitUntil([thumbnail] {
        const QImage image = thumbnail->pixmap().toImage();
        // The label may have no picture yet, so the null test comes before the pixel is read. Red
        // in the middle tells the thumbnail from anything shown before it.
        return !image.isNull() && image.pixelColor(image.width() / 2, image.height() / 2) == QColor(Qt::red);
    }));
    const QPixmap shown = thumbnail->pixmap();
    // Measured in device-independent units: on a screen with ratio 2 the pixmap is 80 by 80 pixels
    // and still counts as 40 by 40.
    EXPECT_EQ(shown.deviceIndependentSize().toSize(), QSize(40, 40));

    QLabel* title = d->pickedCard()->titleLabel();
    EXPECT_EQ(title->text(), QString::fromStdString(description));
    processEventsFor(std::chrono::milliseconds(50));
    // The title keeps the whole description and does not wrap, so the width checks below make sure
    // that such a long line does not stretch the dialog.
    EXPECT_FALSE(title->wordWrap());
    EXPECT_EQ(d->content()->width(), 420);
    EXPECT_LE(d->pickedCard()->width(), 420);
}

}  // namespace
