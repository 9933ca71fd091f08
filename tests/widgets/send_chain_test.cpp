#include "services/device_api.h"
#include "services/device_api_exception.h"
#include "support/coro_test_helpers.h"
#include "support/fake_player.h"
#include "ui/bottom_sheet.h"
#include "ui/list_row.h"
#include "ui/material_button.h"
#include "ui/message_dialog.h"
#include "ui/progress_dialog.h"
#include "ui/ui_test_helpers.h"
#include "widgets/playlist_item_tile.h"
#include "widgets/send_chain.h"
#include "widgets/send_checks.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

using Json = nlohmann::ordered_json;

class Page : public ::testing::Test {
protected:
    void SetUp() override
    {
        window = std::make_unique<QWidget>();
        page = new QWidget(window.get());
        (new QVBoxLayout(window.get()))->addWidget(page);
        window->resize(900, 700);
        window->show();
    }
    void TearDown() override
    {
        window.reset();
        uitest::flushDeletes();
    }

    Device device(const QString& name = QStringLiteral("Accueil"), std::optional<QString> screenType = {}) const
    {
        Device d;
        d.id = QStringLiteral("dev-1");
        d.name = name;
        d.ip = FakePlayer::address();
        d.port = player.playerPort();
        d.screenType = std::move(screenType);
        return d;
    }

    void makeDoubleSided()
    {
        Json info = FakePlayer::defaultInfo();
        info["faceCount"] = 2;
        player.setInfo(info);
    }

    // The dialog that is shown, as a MessageDialog, once it is.
    static void onDialog(std::function<void(MessageDialog*)> action)
    {
        uitest::whenModal([action = std::move(action)](QWidget* modal) {
            auto* dialog = qobject_cast<MessageDialog*>(modal);
            ASSERT_TRUE(dialog) << modal->metaObject()->className();
            action(dialog);
        });
    }

    // The bottom sheet shown in the window, once it is.
    void onSheet(std::function<void(BottomSheet*)> action)
    {
        auto visibleSheet = [this]() -> BottomSheet* {
            for (BottomSheet* sheet : window->findChildren<BottomSheet*>())
                if (sheet->isVisible())
                    return sheet;
            return nullptr;
        };
        uitest::when([visibleSheet] { return visibleSheet() != nullptr; },
                     [visibleSheet, action = std::move(action)] { action(visibleSheet()); });
    }

    static void clickRow(QWidget* root, const QString& title)
    {
        for (ListRow* row : root->findChildren<ListRow*>()) {
            if (row->title() == title) {
                QTest::mouseClick(row, Qt::LeftButton);
                return;
            }
        }
        ADD_FAILURE() << "no row " << title.toStdString();
    }

    QList<std::vector<FakeHttpServer::Request>::value_type> uploads() const
    {
        QList<FakeHttpServer::Request> result;
        for (const auto& r : player.requests())
            if (r.path == QStringLiteral("/playlist"))
                result << r;
        return result;
    }

    FakePlayer player;
    DeviceApi api;
    std::unique_ptr<QWidget> window;
    QWidget* page = nullptr;
};

PlaylistItem textItem(int n)
{
    PlaylistItem::TextArgs args;
    args.id = QStringLiteral("t%1").arg(n);
    args.durationSec = 10;
    args.text = QStringLiteral("Annonce numéro %1").arg(n);
    return PlaylistItem::text(args);
}

PlaylistItem photo(int n)
{
    PlaylistItem::ImageArgs args;
    args.id = QStringLiteral("p%1").arg(n);
    args.durationSec = 10;
    args.localFilePath = QStringLiteral("/tmp/photo%1.jpg").arg(n);
    return PlaylistItem::image(args);
}

// ---- Round-screen guard ------------------------------------------------------

using RoundGuardTest = Page;

TEST_F(RoundGuardTest, OnlyAnExactlyRoundPlayerWithUnfitItemsIsWarned)
{
    // A warning would wait for an answer: these answer at once.
    const QList<PlaylistItem> unfit{textItem(1), photo(1)};
    const auto atOnce = std::chrono::seconds(3);
    EXPECT_TRUE(runTask(confirmRoundScreenSend(page, device(QStringLiteral("A"), QStringLiteral("Round")), unfit),
                        atOnce));
    EXPECT_TRUE(runTask(confirmRoundScreenSend(page, device(QStringLiteral("A"), std::nullopt), unfit), atOnce));
    EXPECT_TRUE(runTask(confirmRoundScreenSend(page, device(QStringLiteral("A"), QStringLiteral("round")),
                                               QList<PlaylistItem>{photo(1), photo(2)}),
                        atOnce));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(RoundGuardTest, WarningTextsFollowTheNumberOfUnfitItems)
{
    struct Case {
        int unfit;
        QString text;
        int listed;
        QString more;
    };
    const QList<Case> cases{
        {1, QStringLiteral("« Hall » est un écran rond. Cet élément est pensé pour un écran rectangulaire : ses bords "
                           "seraient coupés."),
         1, QString()},
        {6, QStringLiteral("« Hall » est un écran rond. Ces 6 éléments sont pensés pour un écran rectangulaire : "
                           "leurs bords seraient coupés."),
         5, QStringLiteral("… et 1 autre")},
        {7, QStringLiteral("« Hall » est un écran rond. Ces 7 éléments sont pensés pour un écran rectangulaire : "
                           "leurs bords seraient coupés."),
         5, QStringLiteral("… et 2 autres")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.unfit);
        QList<PlaylistItem> items{photo(0)};
        for (int i = 0; i < c.unfit; ++i)
            items << textItem(i);
        QString text, more, hint, title;
        QStringList lines;
        onDialog([&](MessageDialog* dialog) {
            title = dialog->titleLabel()->text();
            text = dialog->findChild<QLabel*>(QStringLiteral("roundWarningText"))->text();
            for (auto* l : dialog->findChildren<QLabel*>(QStringLiteral("roundWarningItem")))
                lines << l->text();
            if (auto* m = dialog->findChild<QLabel*>(QStringLiteral("roundWarningMore")))
                more = m->text();
            hint = dialog->findChild<QLabel*>(QStringLiteral("roundWarningHint"))->text();
            QTest::mouseClick(dialog->button(QStringLiteral("Modifier le programme")), Qt::LeftButton);
        });
        EXPECT_FALSE(runTask(confirmRoundScreenSend(page, device(QStringLiteral("Hall"), QStringLiteral("round")),
                                                    items)));
        EXPECT_EQ(title, QStringLiteral("Éléments pas adaptés à cet écran rond"));
        EXPECT_EQ(text, c.text);
        ASSERT_EQ(lines.size(), c.listed);
        EXPECT_EQ(lines.first(), QStringLiteral("•  ") + PlaylistItemTile::titleOf(textItem(0)));
        EXPECT_EQ(more, c.more);
        EXPECT_EQ(hint, QStringLiteral("Conseil : gardez les photos, les vidéos et les modules « Faits pour cet "
                                       "écran rond » (bouton +)."));
    }
}

TEST_F(RoundGuardTest, OnlySendAnywayGoesOn)
{
    const Device round = device(QStringLiteral("Hall"), QStringLiteral("round"));
    onDialog([](MessageDialog* d) { QTest::mouseClick(d->button(QStringLiteral("Envoyer quand même")), Qt::LeftButton); });
    EXPECT_TRUE(runTask(confirmRoundScreenSend(page, round, QList<PlaylistItem>{textItem(1)})));
    onDialog([](MessageDialog* d) { d->reject(); });
    EXPECT_FALSE(runTask(confirmRoundScreenSend(page, round, QList<PlaylistItem>{textItem(1)})));
}

// ---- Face choice -----------------------------------------------------------

using FacePickerTest = Page;

TEST_F(FacePickerTest, SingleFacedOrSilentPlayersGetOneSendingWithoutAFace)
{
    // A face dialog would wait for an answer: these answer without one.
    const auto atOnce = std::chrono::seconds(10);
    const auto single = runTask(pickFacesForSend(page, api, FakePlayer::address(), player.playerPort()), atOnce);
    ASSERT_TRUE(single);
    EXPECT_EQ(*single, FaceList{std::nullopt});

    player.setReply("GET", "/info", FakeHttpServer::Reply::text("pas du JSON"));
    const auto unreadable =
        runTask(pickFacesForSend(page, api, FakePlayer::address(), player.playerPort()), atOnce);
    ASSERT_TRUE(unreadable);
    EXPECT_EQ(*unreadable, FaceList{std::nullopt});
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(FacePickerTest, DoubleSidedPlayerAsksWhichFace)
{
    makeDoubleSided();
    const QList<std::pair<QString, std::optional<FaceList>>> cases{
        {QStringLiteral("Face A"), FaceList{QStringLiteral("A")}},
        {QStringLiteral("Face B"), FaceList{QStringLiteral("B")}},
        {QStringLiteral("Les 2 faces"), FaceList{QStringLiteral("A"), QStringLiteral("B")}},
        {QString(), std::nullopt},
    };
    for (const auto& [choice, expected] : cases) {
        SCOPED_TRACE(choice.toStdString());
        QString title, text;
        onDialog([&, choice](MessageDialog* d) {
            title = d->titleLabel()->text();
            text = d->textLabel()->text();
            if (choice.isEmpty())
                d->reject();
            else
                clickRow(d, choice);
        });
        EXPECT_EQ(runTask(pickFacesForSend(page, api, FakePlayer::address(), player.playerPort())), expected);
        EXPECT_EQ(title, QStringLiteral("Écran double face"));
        EXPECT_EQ(text, QStringLiteral("Sur quelle face envoyer ce programme ?"));
    }
}

// ---- Player picker ---------------------------------------------------------

using DevicePickerTest = Page;

TEST_F(DevicePickerTest, EmptyListOnlyExplainsAndGivesNone)
{
    QStringList texts;
    int rows = -1;
    onSheet([&](BottomSheet* sheet) {
        for (auto* l : sheet->findChildren<QLabel*>())
            if (!l->text().isEmpty())
                texts << l->text();
        rows = int(sheet->findChildren<ListRow*>().size());
        sheet->reject();
    });
    EXPECT_FALSE(runTask(showDevicePickerSheet(page, {})));
    EXPECT_EQ(rows, 0);
    EXPECT_TRUE(texts.contains(QStringLiteral("Envoyer à quel écran ?")));
    EXPECT_TRUE(texts.contains(QStringLiteral(
        "Aucun écran enregistré pour l'instant. Ajoutez d'abord un écran depuis l'onglet « Écrans »."))) << texts.join('|').toStdString();
}

TEST_F(DevicePickerTest, ChoosingALineGivesThatPlayer)
{
    Device unnamed = device(QString());
    unnamed.id = QStringLiteral("dev-2");
    unnamed.ip = QStringLiteral("192.168.1.20");
    unnamed.port = 8091;
    QStringList subtitles;
    onSheet([&](BottomSheet* sheet) {
        for (auto* row : sheet->findChildren<ListRow*>())
            subtitles << row->title() + QStringLiteral(" / ") + row->subtitle();
        clickRow(sheet, QStringLiteral("Écran sans nom"));
    });
    const auto chosen = runTask(showDevicePickerSheet(page, {device(), unnamed}));
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->id, QStringLiteral("dev-2"));
    EXPECT_EQ(subtitles, (QStringList{QStringLiteral("Accueil / 127.0.0.1:%1").arg(player.playerPort()),
                                      QStringLiteral("Écran sans nom / 192.168.1.20:8091")}));
}

// ---- The chain -------------------------------------------------------------

class SendChainTest : public Page {
protected:
    SendChainOptions detailOptions() const
    {
        SendChainOptions o;
        o.progressTitle = QStringLiteral("Envoi de « Matin »…");
        o.cancellable = true;
        o.roundGuard = true;
        o.roundGuardItems = {photo(1)};
        o.offerRetry = true;
        o.resetShareEachFace = true;
        return o;
    }

    SendOutcome send(SendChainOptions options, std::function<void()> recordHook = {})
    {
        SendChain::BuildPayload build = [this] {
            ++builds;
            SendPayload p;
            p.version = QStringLiteral("v%1").arg(builds);
            p.manifest = Json{{"version", p.version.toStdString()}, {"items", Json::array()}};
            p.files = {PlaylistUploadFile{QStringLiteral("media_0.jpg"), mediaFile}};
            return p;
        };
        SendChain::Record record = [this, recordHook](SendPayload payload) -> QCoro::Task<void> {
            if (recordHook)
                recordHook();
            recorded << payload.version;
            co_return;
        };
        return runTask(SendChain::run(page, api, device(), std::move(options), build, record, [this] { ++starts; }),
                       std::chrono::seconds(20));
    }

    void SetUp() override
    {
        Page::SetUp();
        ASSERT_TRUE(dir.isValid());
        mediaFile = dir.filePath(QStringLiteral("photo.jpg"));
        QFile f(mediaFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(300 * 1024, 'x'));
    }

    QTemporaryDir dir;
    QString mediaFile;
    int builds = 0;
    int starts = 0;
    QStringList recorded;
};

TEST_F(SendChainTest, BothFacesAreSentInTurnThenRecordedOnce)
{
    makeDoubleSided();
    onDialog([](MessageDialog* d) { clickRow(d, QStringLiteral("Les 2 faces")); });
    QString progressTitle;
    bool cancelShown = false;
    uitest::when([] { return qobject_cast<ProgressDialog*>(QApplication::activeModalWidget()) != nullptr; }, [&] {
        auto* dialog = qobject_cast<ProgressDialog*>(QApplication::activeModalWidget());
        progressTitle = dialog->titleLabel()->text();
        cancelShown = dialog->cancelButton() != nullptr;
    });
    EXPECT_EQ(send(detailOptions()), SendOutcome::Sent);
    const auto sent = uploads();
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(sent[0].queryValue(QStringLiteral("face")), QStringLiteral("A"));
    EXPECT_EQ(sent[1].queryValue(QStringLiteral("face")), QStringLiteral("B"));
    EXPECT_EQ(recorded, QStringList{QStringLiteral("v1")});
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(progressTitle, QStringLiteral("Envoi de « Matin »…"));
    EXPECT_TRUE(cancelShown);
    uitest::flushDeletes();
    EXPECT_TRUE(page->window()->findChildren<ProgressDialog*>().isEmpty());
}

TEST_F(SendChainTest, SingleFacedPlayerGetsOneUploadWithoutFace)
{
    SendChainOptions options = detailOptions();
    options.cancellable = false;
    EXPECT_EQ(send(options), SendOutcome::Sent);
    const auto sent = uploads();
    ASSERT_EQ(sent.size(), 1);
    EXPECT_FALSE(sent[0].queryValue(QStringLiteral("face")));
    EXPECT_EQ(sent[0].parts.size(), 2u);
}

TEST_F(SendChainTest, FailureOnTheSecondFaceRecordsNothingAndRetryBuildsANewManifest)
{
    makeDoubleSided();
    int playlistRequests = 0;
    player.setHandler("POST", "/playlist", [&](const FakeHttpServer::Request&) {
        ++playlistRequests;
        if (playlistRequests == 2)
            return FakeHttpServer::Reply::json(Json{{"message", "Espace disque insuffisant"}}, 500);
        return FakeHttpServer::Reply::json(Json{{"status", "ok"}});
    });
    // First attempt: both faces, B fails; retry; second attempt: both faces.
    onDialog([](MessageDialog* d) { clickRow(d, QStringLiteral("Les 2 faces")); });
    QString failureTitle, failureText;
    QStringList failureButtons;
    uitest::when(
        [] {
            auto* d = qobject_cast<MessageDialog*>(QApplication::activeModalWidget());
            return d && d->titleLabel()->text() == QStringLiteral("Échec de l'envoi");
        },
        [&] {
            auto* d = qobject_cast<MessageDialog*>(QApplication::activeModalWidget());
            failureTitle = d->titleLabel()->text();
            failureText = d->textLabel()->text();
            for (auto* b : d->findChildren<MaterialButton*>())
                failureButtons << b->text();
            onDialog([](MessageDialog* faces) { clickRow(faces, QStringLiteral("Les 2 faces")); });
            QTest::mouseClick(d->button(QStringLiteral("Réessayer")), Qt::LeftButton);
        },
        1000);
    EXPECT_EQ(send(detailOptions()), SendOutcome::Sent);
    EXPECT_EQ(failureTitle, QStringLiteral("Échec de l'envoi"));
    EXPECT_FALSE(failureText.isEmpty());
    EXPECT_EQ(failureButtons, (QStringList{QStringLiteral("Fermer"), QStringLiteral("Réessayer")}));
    const auto sent = uploads();
    ASSERT_EQ(sent.size(), 4);
    EXPECT_EQ(builds, 2);
    EXPECT_EQ(recorded, QStringList{QStringLiteral("v2")});
}

TEST_F(SendChainTest, WithoutRetryTheFailureOnlyCloses)
{
    player.setReply("POST", "/playlist", FakeHttpServer::Reply::json(Json{{"status", "error"}}, 500));
    SendChainOptions options;
    options.progressTitle = QStringLiteral("Envoi du planning à « Accueil »…");
    options.roundGuard = false;
    options.offerRetry = false;
    QStringList buttons;
    uitest::when(
        [] {
            auto* d = qobject_cast<MessageDialog*>(QApplication::activeModalWidget());
            return d && d->titleLabel()->text() == QStringLiteral("Échec de l'envoi");
        },
        [&] {
            auto* d = qobject_cast<MessageDialog*>(QApplication::activeModalWidget());
            for (auto* b : d->findChildren<MaterialButton*>())
                buttons << b->text();
            QTest::mouseClick(d->button(QStringLiteral("Fermer")), Qt::LeftButton);
        },
        1000);
    EXPECT_EQ(send(options), SendOutcome::Failed);
    EXPECT_EQ(buttons, QStringList{QStringLiteral("Fermer")});
    EXPECT_TRUE(recorded.isEmpty());
}

TEST_F(SendChainTest, CancellingAbortsTheUploadSilently)
{
    makeDoubleSided();
    FakeHttpServer::Reply slow = FakeHttpServer::Reply::json(Json{{"status", "ok"}});
    slow.neverAnswer = true;
    player.setReply("POST", "/playlist", slow);
    onDialog([](MessageDialog* d) { clickRow(d, QStringLiteral("Les 2 faces")); });
    uitest::when([this] { return !uploads().isEmpty(); }, [] {
        auto* dialog = qobject_cast<ProgressDialog*>(QApplication::activeModalWidget());
        ASSERT_TRUE(dialog);
        QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
    }, 1000);
    bool otherDialog = false;
    EXPECT_EQ(send(detailOptions()), SendOutcome::Cancelled);
    processEventsFor(std::chrono::milliseconds(200));
    otherDialog = QApplication::activeModalWidget() != nullptr;
    EXPECT_FALSE(otherDialog);
    EXPECT_EQ(uploads().size(), 1);
    EXPECT_TRUE(recorded.isEmpty());
}

TEST_F(SendChainTest, AFailedRecordIsReportedAsSentButNotRecorded)
{
    QString title, text;
    uitest::when([] { return qobject_cast<MessageDialog*>(QApplication::activeModalWidget()) != nullptr; }, [&] {
        auto* d = qobject_cast<MessageDialog*>(QApplication::activeModalWidget());
        title = d->titleLabel()->text();
        text = d->textLabel()->text();
        d->accept();
    }, 1000);
    EXPECT_EQ(send(detailOptions(), [] { throw std::runtime_error("Le stockage est plein."); }),
              SendOutcome::NotRecorded);
    EXPECT_NE(title, QStringLiteral("Échec de l'envoi"));
    EXPECT_EQ(text, SendChain::notRecordedText(QStringLiteral("Le stockage est plein.")));
    EXPECT_EQ(uploads().size(), 1);
}

TEST_F(SendChainTest, ProgressShareFollowsTheUploadAndRestartsPerFaceWhenAsked)
{
    makeDoubleSided();
    FakeHttpServer::Reply late = FakeHttpServer::Reply::json(Json{{"status", "ok"}});
    late.delay = std::chrono::milliseconds(300);
    player.setReply("POST", "/playlist", late);
    onDialog([](MessageDialog* d) { clickRow(d, QStringLiteral("Les 2 faces")); });
    QList<double> shares;
    QStringList percents;
    QTimer sampler;
    sampler.setInterval(5);
    QPointer<ProgressDialog> seen;
    // Every share the dialog is given (an upload on loopback can go from 0 to
    // the whole body between two samples).
    QObject::connect(&sampler, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<ProgressDialog*>(QApplication::activeModalWidget());
        if (!dialog || dialog == seen)
            return;
        seen = dialog;
        shares << dialog->progress();
        percents << dialog->percentLabel()->text();
        QObject::connect(dialog, &ProgressDialog::progressChanged, dialog, [&, dialog](double share) {
            shares << share;
            percents << dialog->percentLabel()->text();
        });
    });
    sampler.start();
    EXPECT_EQ(send(detailOptions()), SendOutcome::Sent);
    ASSERT_FALSE(shares.isEmpty());
    EXPECT_TRUE(percents.contains(QStringLiteral("100 %")));
    // The share went back down to 0 between the faces.
    const auto full = shares.indexOf(1.0);
    ASSERT_GE(full, 0);
    EXPECT_TRUE(std::any_of(shares.begin() + full, shares.end(), [](double s) { return s < 1.0; }));
}

TEST_F(SendChainTest, PageGoneAfterTheUploadRecordsNothing)
{
    FakeHttpServer::Reply late = FakeHttpServer::Reply::json(Json{{"status", "ok"}});
    late.delay = std::chrono::milliseconds(200);
    player.setReply("POST", "/playlist", late);
    uitest::when([this] { return !uploads().isEmpty(); }, [this] { delete page; page = nullptr; }, 1000);
    QWidget* target = page;
    SendChain::BuildPayload build = [this] {
        SendPayload p;
        p.version = QStringLiteral("v");
        p.manifest = Json{{"version", "v"}};
        p.files = {PlaylistUploadFile{QStringLiteral("media_0.jpg"), mediaFile}};
        return p;
    };
    SendChain::Record record = [this](SendPayload payload) -> QCoro::Task<void> {
        recorded << payload.version;
        co_return;
    };
    EXPECT_EQ(runTask(SendChain::run(target, api, device(), detailOptions(), build, record)), SendOutcome::Gone);
    EXPECT_TRUE(recorded.isEmpty());
}

}  // namespace
