/*
 * Checks how a photo or a video of a programme is published to Facebook, Instagram and TikTok.
 * Small tests first settle which items can be offered and how sizes are written; the rest drive
 * the sheet from outside, against a fake web service. A test saves the account links it needs,
 * sets the replies, calls open(), which waits until loading is over, and then publish(). From
 * there the sheet goes through sending to a result, or back to the form with an error. Links and
 * the status reply have to be in place before open(), since the sheet reads them while loading.
 * Time is controlled twice: polling is sped up, and the limit on following a job is reached by
 * moving the test clock.
 */
#include "screens/meta_publish_sheet.h"
#include "services/meta_api.h"
#include "services/publishable_items.h"
#include "services/tiktok_api.h"
#include "support/coro_test_helpers.h"
#include "support/fake_web_service.h"
#include "support/test_clock.h"
#include "support/test_platform.h"
#include "ui/material_button.h"
#include "ui/ui_test_helpers.h"

#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace std::chrono_literals;
using Json = nlohmann::ordered_json;

namespace {

// The id comes from the last part of the path, so a file photo.jpg gives i-photo.jpg. Two items
// made from the same file therefore share an id.
PlaylistItem media(PlaylistItemType type, const QString& path)
{
    PlaylistItem::Fields f;
    f.id = QStringLiteral("i-") + path.section(QLatin1Char('/'), -1);
    f.type = type;
    f.localFilePath = path;
    return PlaylistItem(f);
}

SavedPlaylist programmeOf(const QList<PlaylistItem>& items)
{
    return SavedPlaylist(SavedPlaylist::Fields{.localId = QStringLiteral("p"), .name = QStringLiteral("Accueil"),
                                               .items = items});
}

// Writes a file of exactly the given size. The bytes are no real picture or video, so these tests
// rest on name, kind and size alone. If the file cannot be opened the path is returned all the
// same, and the item then counts as one without a file.
QString writeFile(const QTemporaryDir& dir, const QString& name, qint64 size)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return path;
    file.write(QByteArray(size, 'x'));
    return path;
}

// Each refused row fails on a point of its own, so a dropped check shows up as one extra path in
// the result.
TEST(PublishableItemsTest, KeepsPhotosAndVideosWithAKnownExtensionAndAnExistingFile)
{
    QTemporaryDir dir;
    const QString jpg = writeFile(dir, QStringLiteral("a.JPG"), 3);
    const QString mov = writeFile(dir, QStringLiteral("b.mov"), 3);
    const QString gif = writeFile(dir, QStringLiteral("c.gif"), 3);
    const QString bare = writeFile(dir, QStringLiteral("noext"), 3);
    QDir(dir.path()).mkdir(QStringLiteral("folder.mp4"));
    const QString folder = dir.filePath(QStringLiteral("folder.mp4"));
    const QString missing = dir.filePath(QStringLiteral("gone.png"));
    const struct {
        PlaylistItem item;
        bool kept;
    } rows[] = {
        {media(PlaylistItemType::image, jpg), true},           // extension compared in lower case
        {media(PlaylistItemType::video, mov), true},
        {media(PlaylistItemType::image, gif), false},          // not a publishable extension
        {media(PlaylistItemType::image, bare), false},         // no extension
        {media(PlaylistItemType::video, folder), false},       // a folder, not a file
        {media(PlaylistItemType::image, missing), false},      // no file
        {media(PlaylistItemType::text, jpg), false},           // not a photo or video
        {PlaylistItem(QStringLiteral("n"), PlaylistItemType::image), false},  // no local path
        {media(PlaylistItemType::video, jpg), true},           // the kind decides, the extension filters
    };
    // The expected list is built in row order and comes out as a.JPG, b.mov, a.JPG. The comparison
    // thus also fixes that the order is kept and that a file used twice is offered twice.
    QList<PlaylistItem> items;
    QStringList expected;
    for (const auto& row : rows) {
        items.append(row.item);
        if (row.kept)
            expected.append(row.item.localFilePath().value_or(QString()));
    }
    QStringList kept;
    for (const PlaylistItem& item : publishableItems(programmeOf(items)))
        kept.append(item.localFilePath().value_or(QString()));
    EXPECT_EQ(kept, expected);
}

// A Mo is 1048576 bytes here. Whether to show a decimal is decided before rounding: 10485759 bytes
// is one short of ten, keeps its decimal and reads 10.0, while 10485760 reads 10.
TEST(PublishSheetSizeTextTest, OneDecimalBelowTenMegabytes)
{
    const struct {
        qint64 bytes;
        const char* text;
    } rows[] = {{524288, "0.5 Mo"}, {4404019, "4.2 Mo"}, {10485759, "10.0 Mo"}, {10485760, "10 Mo"}, {12582912, "12 Mo"}};
    for (const auto& row : rows)
        EXPECT_EQ(MetaPublishSheet::sizeText(row.bytes), QString::fromUtf8(row.text)) << row.bytes;
}

// Serves both as an entry of the status reply and as the source of a saved link. With false the
// Page has no Instagram name, which the sheet treats as no linked account.
Json page(bool instagram)
{
    return Json{{"id", "p-1"}, {"name", "Mairie"}, {"instagram", instagram ? "mairie" : ""}};
}

// The sheet over a window, against the fake web service over TLS, with the
// job polling run 1000 times faster and a clock that the test moves.
class MetaPublishSheetTest : public ::testing::Test {
protected:
    MetaPublishSheetTest()
    {
        // The factor is shared by the whole class, which is why the destructor sets it back to 1.
        // With 1000, the polling period of 6 s becomes 6 ms.
        MetaPublishSheet::setSpeedupForTesting(1000);
        photo = writeFile(dir, QStringLiteral("photo.jpg"), 2000);
        video = writeFile(dir, QStringLiteral("clip.mp4"), 5000);
        // Default answers for linked accounts. A test that needs another status sets the same path
        // again before it opens the sheet.
        web.reply("/meta/status", Json{{"state", "connected"}, {"pages", Json::array({page(true)})}, {"page", "p-1"}});
        web.reply("/tiktok/status", Json{{"state", "connected"}, {"name", "Studio"}});
    }
    // The sheet is removed together with its window while the web service and the clock still
    // exist, since they are members and go later.
    ~MetaPublishSheetTest() override
    {
        window.reset();
        uitest::flushDeletes();
        MetaPublishSheet::setSpeedupForTesting(1);
    }

    // Stores a link as if the account had been connected before. runTask returns only when saving
    // is over, so a following open() finds it. The id m-1 comes back in the job requests.
    void linkMeta()
    {
        std::optional<MetaConnection> link = MetaConnection{"m-1", "meta-secret", MetaPage::fromJson(page(true))};
        runTask(MetaApi::save(link));
    }
    // The same for TikTok. Links add up within a test: one that calls both helpers has both
    // accounts.
    void linkTikTok()
    {
        std::optional<TikTokConnection> link = TikTokConnection{"t-1", "tk-secret", "Studio", true, true};
        runTask(TikTokApi::save(link));
    }

    // By default the photo is item 0 and the video item 1, which the calls to select(1) rely on. A
    // test may call this several times; sheet points into the window, so it is stale from the
    // moment the window is reset until this sets it again.
    void open(QList<PlaylistItem> items = {})
    {
        if (items.isEmpty())
            items = {media(PlaylistItemType::image, photo), media(PlaylistItemType::video, video)};
        window = std::make_unique<QWidget>();
        window->resize(700, 900);
        window->show();
        showMetaPublishSheet(window.get(), programmeOf(items));
        // The sheet is looked for among the children of the window, as the call above hands back
        // no pointer that is used here.
        ASSERT_TRUE(waitUntil([&] { return window->findChild<MetaPublishSheet*>() != nullptr; }));
        sheet = window->findChild<MetaPublishSheet*>();
        // Loading may end in the form or in notConnected, so only leaving it is awaited, and the
        // tests check which of the two came.
        ASSERT_TRUE(waitUntil([&] { return sheet->step() != MetaPublishSheet::Step::loading; }));
    }
    bool shows(const QString& text) const { return uitest::showsText(sheet, text); }
    // The check box of that text in the current content (earlier contents
    // are hidden until deleted).
    QCheckBox* box(const QString& text) const
    {
        for (QCheckBox* b : sheet->findChildren<QCheckBox*>()) {
            if (b->text() == text && b->isVisibleTo(sheet))
                return b;
        }
        return nullptr;
    }
    // Goes by the object name and not by the label, which changes with the linked accounts. The
    // first button not hidden within the sheet is pressed, so one from an earlier content is
    // passed over.
    void publish()
    {
        for (QAbstractButton* button : sheet->findChildren<QAbstractButton*>(QStringLiteral("publishButton"))) {
            if (button->isVisibleTo(sheet)) {
                button->click();
                return;
            }
        }
        FAIL() << "no publish button";
    }
    // Gives false when the step is not reached within 10 s of real time; the test clock has no
    // part in this limit.
    bool waitStep(MetaPublishSheet::Step step)
    {
        return waitUntil([&] { return sheet->step() == step; }, 10s);
    }

    TestPlatform platform;
    TestClock clock;
    FakeWebService web;
    QTemporaryDir dir;
    QString photo;
    QString video;
    // Declared after the service and the clock, and so destroyed before them.
    std::unique_ptr<QWidget> window;
    MetaPublishSheet* sheet = nullptr;
};

// No link is saved, although the fake service would report both accounts as connected: it is the
// saved link that decides.
TEST_F(MetaPublishSheetTest, WithoutAccountsAsksToLinkThem)
{
    open();
    EXPECT_EQ(sheet->step(), MetaPublishSheet::Step::notConnected);
    EXPECT_TRUE(shows(QStringLiteral("Reliez d’abord la Page Facebook de votre établissement (et son Instagram) ou "
                                     "votre compte TikTok dans « Réseaux sociaux ».")));
    EXPECT_TRUE(uitest::buttonWithText(sheet, QStringLiteral("Ouvrir « Réseaux sociaux »")));
}

// The cases build on each other. The TikTok link saved at the start stays, so adding the Meta link
// later gives the case with both accounts.
TEST_F(MetaPublishSheetTest, FormByLinkedAccounts)
{
    // Only TikTok: videos only, no caption, "Envoyer vers TikTok".
    linkTikTok();
    open();
    ASSERT_EQ(sheet->step(), MetaPublishSheet::Step::form);
    // The default programme has a photo and a video, but with TikTok alone only the video is
    // offered.
    ASSERT_EQ(sheet->offeredItems().size(), 1);
    EXPECT_TRUE(shows(QStringLiteral("Choisissez la vidéo :")));
    EXPECT_FALSE(sheet->findChild<QPlainTextEdit*>());
    EXPECT_TRUE(uitest::buttonWithText(sheet, QStringLiteral("Envoyer vers TikTok")));
    ASSERT_TRUE(box(QStringLiteral("TikTok « Studio » (brouillon)")));
    EXPECT_TRUE(box(QStringLiteral("TikTok « Studio » (brouillon)"))->isChecked());

    // Only TikTok and a programme of photos.
    window.reset();
    open({media(PlaylistItemType::image, photo)});
    EXPECT_TRUE(shows(QStringLiteral("Ce programme ne contient pas de vidéo à envoyer vers TikTok.")));

    // Both: the photo selected first, TikTok for videos only.
    linkMeta();
    window.reset();
    open();
    ASSERT_EQ(sheet->offeredItems().size(), 2);
    EXPECT_TRUE(shows(QStringLiteral("Choisissez la photo ou la vidéo :")));
    EXPECT_TRUE(sheet->findChild<QPlainTextEdit*>());
    EXPECT_TRUE(box(QStringLiteral("Page Facebook « Mairie »"))->isChecked());
    EXPECT_TRUE(box(QStringLiteral("Instagram @mairie"))->isChecked());
    QCheckBox* tiktok = box(QStringLiteral("TikTok « Studio » (brouillon)"));
    // Item 0, the photo, is selected when the form opens, and TikTok takes videos only.
    EXPECT_FALSE(tiktok->isEnabled());
    EXPECT_FALSE(tiktok->isChecked());
    EXPECT_TRUE(shows(QStringLiteral("Vidéos seulement.")));
    EXPECT_TRUE(uitest::buttonWithText(sheet, QStringLiteral("Publier")));
    EXPECT_TRUE(shows(QStringLiteral("Sur Facebook et Instagram, la publication est visible tout de suite par vos "
                                     "abonnés.")));
    sheet->select(1);
    // Looked up again, because choosing another item may rebuild the content and leave the old
    // pointer on a hidden box.
    tiktok = box(QStringLiteral("TikTok « Studio » (brouillon)"));
    EXPECT_TRUE(tiktok->isEnabled());
    EXPECT_TRUE(shows(QStringLiteral("La vidéo arrive dans vos notifications TikTok : vous y ajoutez le texte et "
                                     "vous la publiez vous-même.")));
}

TEST_F(MetaPublishSheetTest, NoDestinationTicked)
{
    // The saved link below names an Instagram account and this reply does not. The form must
    // follow the reply, so the current status wins over what was stored.
    web.reply("/meta/status", Json{{"state", "connected"}, {"pages", Json::array({page(false)})}, {"page", "p-1"}});
    linkMeta();
    open();
    QCheckBox* instagram = box(QStringLiteral("Instagram (aucun compte relié à cette Page)"));
    ASSERT_TRUE(instagram);
    EXPECT_FALSE(instagram->isEnabled());
    EXPECT_FALSE(instagram->isChecked());
    // Unticks the Page, the only destination that was on, so nothing is left to publish to.
    box(QStringLiteral("Page Facebook « Mairie »"))->click();
    publish();
    EXPECT_EQ(sheet->errorText(), QStringLiteral("Cochez au moins une destination."));
    EXPECT_TRUE(shows(QStringLiteral("Cochez au moins une destination.")));
    // The refusal comes before any upload: no request may have reached the service.
    EXPECT_EQ(web.count("/meta/publish"), 0);
}

// The photo is 2000 bytes. A limit of 2000 lets it through, so the limit itself is allowed; 1999
// refuses it; 0 stands for no limit.
TEST_F(MetaPublishSheetTest, UploadSizeLimit)
{
    const struct {
        qint64 maxUpload;
        bool sent;
    } rows[] = {{2000, true}, {1999, false}, {0, true}};
    linkMeta();
    web.reply("/meta/publish", Json{{"done", true}, {"facebook", {{"state", "done"}}}});
    // The service counts requests over all rows, so the expected number grows only with the rows
    // that send: 1 after the first and 2 after the third.
    int published = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.maxUpload);
        web.reply("/meta/status", Json{{"state", "connected"}, {"pages", Json::array({page(true)})}, {"page", "p-1"},
                                       {"maxUpload", row.maxUpload}});
        window.reset();
        open();
        publish();
        if (row.sent) {
            ++published;
            ASSERT_TRUE(waitStep(MetaPublishSheet::Step::result));
            EXPECT_EQ(web.count("/meta/publish"), published);
        } else {
            // Checked without waiting, since the size is compared before anything is sent. Both
            // sizes read 0.0 Mo because 2000 bytes is about 0.002 Mo.
            EXPECT_EQ(sheet->step(), MetaPublishSheet::Step::form);
            EXPECT_EQ(sheet->errorText(), QStringLiteral("Fichier trop lourd pour le site (0.0 Mo ; 0.0 Mo au plus) : "
                                                         "choisissez un fichier plus léger."));
        }
    }
}

TEST_F(MetaPublishSheetTest, JobsFollowedToTheirResult)
{
    // These are the real values, before the speedup. The tests below depend on them: the clock is
    // moved just past the 720 s.
    EXPECT_EQ(MetaPublishSheet::jobPollPeriod, 6s);
    EXPECT_EQ(MetaPublishSheet::jobFollowLimit, 720s);
    linkMeta();
    // A reply with a job id and pending targets makes the sheet ask for the job until it is
    // finished.
    web.reply("/meta/publish",
              Json{{"job", "j-1"}, {"facebook", {{"state", "pending"}}}, {"instagram", {{"state", "pending"}}}});
    int polls = 0;
    // The first two polls answer pending and the third closes the job with one success and one
    // doubtful error, so both outcomes end up in a single result.
    web.handle("/meta/job", [&](const FakeHttpServer::Request&) {
        ++polls;
        if (polls < 3)
            return FakeHttpServer::Reply::json(Json{{"facebook", {{"state", "pending"}}}});
        return FakeHttpServer::Reply::json(
            Json{{"done", true},
                 {"facebook", {{"state", "done"}, {"url", "https://facebook.example/post/1"}}},
                 {"instagram", {{"state", "error"}, {"error", "uncertain"}}}});
    });
    open();
    auto* caption = sheet->findChild<QPlainTextEdit*>();
    // The blanks around the word are there to be trimmed; the upload is expected to carry the bare
    // word.
    QTest::keyClicks(caption, QStringLiteral("  Bonjour  "));
    publish();
    // Full progress while still sending means that the file has gone up but the job is still being
    // followed.
    ASSERT_TRUE(waitUntil([&] { return sheet->step() == MetaPublishSheet::Step::sending && sheet->progress() >= 1; }));
    ASSERT_TRUE(waitStep(MetaPublishSheet::Step::result));
    // Exactly three: polling stops as soon as a reply says done.
    EXPECT_EQ(polls, 3);
    const auto publishRequest = web.requests("/meta/publish").front();
    const auto captionPart = std::find_if(publishRequest.parts.begin(), publishRequest.parts.end(),
                                          [](const FakeHttpServer::Part& p) { return p.name == "caption"; });
    // The iterator is read on the next line, so a request without a caption has to stop the test
    // here.
    ASSERT_NE(captionPart, publishRequest.parts.end());
    EXPECT_EQ(captionPart->data, QByteArray("Bonjour"));
    // The poll identifies itself with the values of the saved link and repeats the job id given by
    // the publish reply.
    EXPECT_EQ(web.bodies("/meta/job").front(), (Json{{"connection", "m-1"}, {"secret", "meta-secret"}, {"job", "j-1"}}));
    EXPECT_TRUE(shows(QStringLiteral("Publié")));
    EXPECT_TRUE(uitest::buttonWithText(sheet, QStringLiteral("Voir")));
    EXPECT_TRUE(shows(QStringLiteral("Peut-être publié : la réponse de Facebook s’est perdue. Vérifiez la Page avant "
                                     "de republier.")));
    uitest::buttonWithText(sheet, QStringLiteral("Voir"))->click();
    // The launcher of the test platform records the address. value(0) gives an empty URL if
    // nothing was opened, so the comparison fails without reading past the end of the list.
    EXPECT_EQ(platform.urlLauncher().openedUrls().value(0), QUrl(QStringLiteral("https://facebook.example/post/1")));
}

// Following ends in one of two ways, by the clock passing the limit or by the service refusing the
// job. Both show the same message, which says the publication will still happen and does not
// report a failure.
TEST_F(MetaPublishSheetTest, FollowingEndsAfterTheTimeLimitOrAGoneJob)
{
    const struct {
        int jobStatus;
        bool moveClock;
    } rows[] = {{200, true}, {404, false}, {403, false}};
    linkMeta();
    web.reply("/meta/publish", Json{{"job", "j-1"}, {"facebook", {{"state", "pending"}}}});
    for (const auto& row : rows) {
        SCOPED_TRACE(row.jobStatus);
        web.reply("/meta/job", Json{{"facebook", {{"state", "pending"}}}}, row.jobStatus);
        window.reset();
        open();
        // Unticks Instagram, which the end of the loop expects to see as a skipped target.
        box(QStringLiteral("Instagram @mairie"))->click();
        // Requests add up over the rows, so each row waits for one more than it started with.
        const int before = web.count("/meta/job");
        publish();
        ASSERT_TRUE(web.waitForCount("/meta/job", before + 1));
        if (row.moveClock) {
            // At one poll every 6 ms this leaves room for about eight of them. The step must still
            // be sending, since only the test clock counts towards the limit.
            processEventsFor(50ms);
            EXPECT_EQ(sheet->step(), MetaPublishSheet::Step::sending);
            // One second more than the limit of 720 s, so the next check of the time ends the
            // following.
            clock.advance(721s);
        }
        ASSERT_TRUE(waitStep(MetaPublishSheet::Step::result));
        EXPECT_TRUE(shows(QStringLiteral("Toujours en préparation chez Meta : la publication se fera d’elle-même dans "
                                         "quelques minutes.")));
        EXPECT_TRUE(sheet->instagramTarget().skipped());
    }
}

// The two failures differ in what happens to the saved link: a lost reply keeps it, because the
// account is still good, while a revoked one is forgotten.
TEST_F(MetaPublishSheetTest, FailedPublishingReturnsToTheForm)
{
    const struct {
        FakeHttpServer::Reply reply;
        QString error;
        bool forgotten;
    } rows[] = {
        {FakeHttpServer::Reply::text("", 502),
         QStringLiteral("La réponse du site s’est perdue : la publication a peut-être été faite. Vérifiez votre Page "
                        "et votre Instagram avant de republier."),
         false},
        {FakeHttpServer::Reply::json(Json{{"error", "revoked"}}, 403), QString(), true},
    };
    for (const auto& row : rows) {
        // Saved anew for each row, so that a link forgotten in one row is there again for the
        // next.
        linkMeta();
        web.reply("/meta/publish", row.reply);
        window.reset();
        open();
        publish();
        // The sheet is in the form step before the click as well, so the step alone would prove
        // nothing; the error text shows that the attempt has ended.
        ASSERT_TRUE(waitUntil([&] { return sheet->step() == MetaPublishSheet::Step::form && sheet->errorText(); }));
        if (!row.error.isEmpty())
            EXPECT_EQ(sheet->errorText(), row.error);
        else
            EXPECT_EQ(sheet->errorText(), MetaApi::message(MetaResult(403, Json{{"error", "revoked"}})));
        // Reads the store and not the sheet, to see whether the link itself was kept.
        EXPECT_EQ(runTask(MetaApi::saved()).has_value(), !row.forgotten);
    }
}

// The first refusal deletes the stored link, but the open sheet goes on with what it had loaded. A
// second press must therefore send again and give the same reason, instead of dropping to the
// request to link accounts.
TEST_F(MetaPublishSheetTest, RevokedLinkKeepsTheFormAndPublishingAgainSaysWhy)
{
    const QString revoked = MetaApi::message(MetaResult(403, Json{{"error", "revoked"}}));
    linkMeta();
    web.reply("/meta/publish", FakeHttpServer::Reply::json(Json{{"error", "revoked"}}, 403));
    open();
    for (int attempt = 1; attempt <= 2; ++attempt) {
        publish();
        ASSERT_TRUE(waitUntil([&] { return sheet->step() == MetaPublishSheet::Step::form && sheet->errorText(); }));
        EXPECT_EQ(sheet->errorText(), revoked) << attempt;
        EXPECT_TRUE(shows(revoked)) << attempt;
        // The same offers and destinations as before the failure.
        EXPECT_EQ(sheet->offeredItems().size(), 2);
        EXPECT_TRUE(shows(QStringLiteral("Choisissez la photo ou la vidéo :")));
        ASSERT_TRUE(box(QStringLiteral("Page Facebook « Mairie »")));
        EXPECT_TRUE(box(QStringLiteral("Page Facebook « Mairie »"))->isChecked());
        // The number of requests equals the attempt, which shows that the second press reached the
        // service and did not merely repeat the old message.
        EXPECT_EQ(web.count("/meta/publish"), attempt);
        EXPECT_FALSE(runTask(MetaApi::saved()).has_value());
    }
}

TEST_F(MetaPublishSheetTest, FileGoneSinceTheProgrammeWasMade)
{
    linkMeta();
    open();
    // Removed only after opening: the file was there when the items were chosen, so the sheet has
    // to check it again on publishing.
    QFile::remove(photo);
    publish();
    // No waiting is needed, as the missing file is noticed during the click itself.
    EXPECT_EQ(sheet->step(), MetaPublishSheet::Step::form);
    EXPECT_EQ(sheet->errorText(),
              QStringLiteral("Fichier introuvable sur cet appareil : rechoisissez-le dans le programme."));
    EXPECT_EQ(web.count("/meta/publish"), 0);
    // Not busy: the operator may try again.
    QFile restored(photo);
    // Puts a file back under the same path; its two bytes are enough, as the content is not
    // examined.
    ASSERT_TRUE(restored.open(QIODevice::WriteOnly));
    restored.write("xx");
    restored.close();
    web.reply("/meta/publish", Json{{"done", true}, {"facebook", {{"state", "done"}}}});
    publish();
    EXPECT_TRUE(waitStep(MetaPublishSheet::Step::result));
}

// Meta is sent first and TikTok after it, so a failure of the second must not hide that the first
// has succeeded.
TEST_F(MetaPublishSheetTest, TikTokFailureAfterMetaShowsTheClientsMessage)
{
    linkMeta();
    linkTikTok();
    // The delay holds the sheet in the sending step for 300 ms, long enough to try closing it. An
    // immediate reply could end the step before those checks.
    web.replyLate("/meta/publish", Json{{"done", true}, {"facebook", {{"state", "done"}}}}, 300ms);
    web.reply("/tiktok/upload", Json{{"error", "too_many_attempts"}}, 429);
    open();
    sheet->select(1);
    // Selecting the video makes this box available but does not tick it, so the click is what adds
    // TikTok as a destination.
    box(QStringLiteral("TikTok « Studio » (brouillon)"))->click();
    publish();
    ASSERT_EQ(sheet->step(), MetaPublishSheet::Step::sending);
    // While TikTok is still to be sent the sheet refuses to be dismissed.
    EXPECT_FALSE(sheet->canDismiss());
    // The key goes to the dialog that holds the sheet, because that is where Escape would normally
    // close it.
    QTest::keyClick(window->findChild<QDialog*>(QStringLiteral("metaPublishSheet")), Qt::Key_Escape);
    EXPECT_TRUE(sheet->isVisible());
    ASSERT_TRUE(waitStep(MetaPublishSheet::Step::result));
    // Built by the same function as the sheet's own text, from the same status and body as the
    // reply above, so the wording is not repeated here.
    const QString message = TikTokApi::message(MetaResult(429, Json{{"error", "too_many_attempts"}}));
    EXPECT_TRUE(shows(message));
    EXPECT_TRUE(shows(QStringLiteral("Publié")));
    // The target keeps a short code for the kind of failure, apart from the message shown to the
    // operator.
    EXPECT_EQ(sheet->tiktokTarget().error, QStringLiteral("request"));
}

}  // namespace
