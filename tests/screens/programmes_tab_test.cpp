// The programmes tab on real widgets, against the fake platform, a fake
// player and the fake file selector.

#include "screens/programmes_tab.h"

#include "screens/meta_publish_sheet.h"
#include "screens/playlist_editor_screen.h"
#include "widgets/social_accounts_screen.h"

#include "models/meta_connection.h"
#include "models/tiktok_connection.h"
#include "services/local_store.h"
#include "services/meta_api.h"
#include "services/program_file_reader.h"
#include "services/program_transfer.h"
#include "services/tiktok_api.h"
#include "support/coro_test_helpers.h"
#include "support/fake_player.h"
#include "support/test_platform.h"
#include "ui/bottom_sheet.h"
#include "ui/busy_dialog.h"
#include "ui/card.h"
#include "ui/circular_progress.h"
#include "ui/floating_action_button.h"
#include "ui/icon_button.h"
#include "ui/lazy_row_list.h"
#include "ui/list_row.h"
#include "ui/material_button.h"
#include "ui/message_dialog.h"
#include "ui/page_stack.h"
#include "ui/snack_bar.h"
#include "ui/ui_test_helpers.h"
#include "ui/waiting_pane.h"
#include "widgets/icon_badge.h"
#include "widgets/item_thumbnail.h"

#include <QApplication>
#include <QAccessible>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPointer>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUuid>
#include <QVBoxLayout>
#include <QtEndian>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

using Json = nlohmann::ordered_json;
using namespace std::chrono_literals;

// The base from which the tests count their dates: two days later reads "04/03/2026 09:15" on a
// card. The rename and sending tests expect a fresh updatedAt to be later than such an offset.
const QDateTime kMonday(QDate(2026, 3, 2), QTime(9, 15));

// The path is only stored in the item. Nothing checks that a file is there, which the export test
// uses for a photo that is missing.
PlaylistItem photo(const QString& id, const QString& path)
{
    return PlaylistItem::image({.id = id, .durationSec = 5, .localFilePath = path});
}

// Filled in field by field, so the type, fit and transition have to be given here. No duration is
// set, unlike for a photo or a text.
PlaylistItem video(const QString& id, const QString& path)
{
    return PlaylistItem(PlaylistItem::Fields{.id = id,
                                             .type = PlaylistItemType::video,
                                             .fit = QStringLiteral("cover"),
                                             .transition = QStringLiteral("none"),
                                             .localFilePath = path});
}

// The id is part of the text, "t1" giving "Annonce t1", so items with different ids also differ in
// what they show.
PlaylistItem text(const QString& id)
{
    return PlaylistItem::text({.id = id, .durationSec = 10, .text = QStringLiteral("Annonce ") + id});
}

// Fills in the marks of an earlier sending, so that the duplicate test can see them cleared, the
// sending test can see them replaced and a failed sending can be seen to leave them alone. An
// empty `name` gives a programme without a name.
SavedPlaylist programme(const QString& id, const QString& name, QList<PlaylistItem> items,
                        QDateTime updatedAt = kMonday, bool round = false)
{
    return SavedPlaylist({.localId = id,
                          .name = name,
                          .loop = false,
                          .items = std::move(items),
                          .theme = QStringLiteral("blanc"),
                          .updatedAt = updatedAt,
                          .lastSentToDeviceId = QStringLiteral("old-player"),
                          .lastSentVersion = QStringLiteral("old-version"),
                          .roundScreen = round});
}

// The longest time between two turns of the event loop while it lives.
class LoopGapMeter {
public:
    // A timer with interval 0 fires on each turn of the event loop, and each firing measures the
    // time since the one before. Firings at 5, 905 and 910 ms give gaps of 5, 900 and 5, so the
    // longest is 900.
    LoopGapMeter()
    {
        timer_.setInterval(0);
        // restart() returns the elapsed milliseconds and begins the next gap in one step, so no
        // time falls between two gaps. The connection ends with timer_, a member, so the captured
        // `this` stays valid as long as the lambda can run.
        QObject::connect(&timer_, &QTimer::timeout, [this] { longest_ = std::max(longest_, clock_.restart()); });
        // The clock has to run before the first firing, because restart() needs a started clock.
        clock_.start();
        timer_.start();
    }
    // Counts finished gaps only: a block shows up once the loop has turned again. Time the test
    // itself spends without running the loop counts as well, so heavy preparation belongs before
    // the meter is made.
    qint64 longestMs() const { return longest_; }

private:
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 longest_ = 0;
};

// Each test gets its own platform, player and folder, while the window can be opened several times
// within one test. The stored data lives in the platform and survives window.reset(), which is how
// a test closes the tab and opens it again on the same store. Most reactions to sheets and dialogs
// are armed first with uitest::when, and the click that brings them up follows.
class ProgrammesTabTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        // The window goes while the platform and the player, both members, still exist. Deletions
        // that were put off are then carried out before the members are destroyed.
        window.reset();
        uitest::flushDeletes();
    }

    // Stores the programmes, then opens the tab as the window's root page.
    void open(const QList<SavedPlaylist>& stored = {})
    {
        // The window, the stack and the tab are replaced here, so pointers a test took from an
        // earlier open() are no longer valid.
        openWithoutWaiting(stored);
        // Loaded, and the cards around the view made (a few per turn of the
        // event loop).
        ASSERT_TRUE(waitUntil(
            [&] {
                // Looked up again at each poll, because the body can change while loading. For a
                // list page of another kind the cast gives null, and then the end of the loading
                // is enough.
                const auto* list = qobject_cast<ScrollingRowList*>(tab->listPage());
                return !tab->isLoading() && !(list && list->isMaking());
            },
            30s));
    }

    // The same, returning as soon as the window is up.
    void openWithoutWaiting(const QList<SavedPlaylist>& stored = {})
    {
        // An empty list writes nothing, it does not clear the store. A second open() without
        // arguments therefore shows what the store already holds, which the tests for damaged data
        // and for the long name depend on.
        if (!stored.isEmpty())
            runTask(LocalStore().savePlaylists(stored), 120s);
        window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        stack = new PageStack(window.get());
        layout->addWidget(stack);
        // The tab has no parent here and is handed to the stack as its root page.
        tab = new ProgrammesTab;
        stack->setRoot(tab);
        // The height decides how many cards are in view, and so how many of a long list get made.
        window->resize(800, 900);
        window->show();
        window->activateWindow();
        // Clicks, keys and activeModalWidget() depend on an active window. A failed ASSERT leaves
        // only this helper, so the calling test carries on after it.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }

    // Reads the store itself and not the tab's copy. The order is that of the store, which differs
    // from the list on screen: an edited programme keeps its place here, while the tab moves it to
    // the top.
    QList<SavedPlaylist> stored() { return runTask(LocalStore().loadPlaylists()); }

    // Covers the cards that exist at the moment. In a long list these are the ones around the
    // view, not all the programmes.
    QStringList titles() const
    {
        QStringList result;
        for (const auto& view : tab->cardViews())
            result << view.title->text();
        return result;
    }

    // Puts the file in the test's temporary folder, outside the media folder, and replaces one of
    // the same name. The file is closed when the helper returns, so its bytes are written by then.
    QString makeFile(const QString& name, const QByteArray& bytes)
    {
        const QString path = files.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    // A photo or video the operator picked: the editors keep those in the
    // media folder (here in a folder of its own, apart from import copies).
    QString pickedFile(const QString& name, const QByteArray& bytes)
    {
        // A subfolder does not appear in a listing of the files directly in the media folder, so
        // the test of a failed import can expect that listing to be empty while the picked photo
        // stays.
        const QString folder = platform.mediaDir() + QStringLiteral("/picked");
        QDir().mkpath(folder);
        const QString path = folder + QLatin1Char('/') + name;
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    // All the players share the address and port of the one fake player, so whichever is chosen,
    // the requests arrive at the same place. They differ in id, name and screen type: "Hall" gets
    // the id "dev-Hall".
    Device player(const QString& name, std::optional<QString> screenType = {}) const
    {
        Device d;
        d.id = QStringLiteral("dev-") + name;
        d.name = name;
        d.ip = FakePlayer::address();
        d.port = fakePlayer.playerPort();
        d.screenType = std::move(screenType);
        return d;
    }

    // A bar that is closing counts as none, so a test that waits for the next message is not
    // satisfied by the one it has just dismissed.
    SnackBar* snack() const
    {
        SnackBar* bar = SnackBar::current(window.get());
        return bar && !bar->isClosed() ? bar : nullptr;
    }
    QString snackText() const { return snack() ? snack()->text() : QString(); }
    // Reads the interval of the first timer found below the bar, so it depends on the bar keeping
    // its timer as a child. Without one the result is 0, which matches none of the expected
    // durations.
    static int snackDuration(SnackBar* bar)
    {
        auto* timer = bar->findChild<QTimer*>();
        return timer ? timer->interval() : 0;
    }

    // Sheets that were closed can still be children of the window until they are deleted, so only
    // a visible one counts.
    BottomSheet* visibleSheet() const
    {
        for (BottomSheet* sheet : window->findChildren<BottomSheet*>())
            if (sheet->isVisible())
                return sheet;
        return nullptr;
    }

    // The visible sheet that offers a row with that title.
    BottomSheet* sheetWith(const QString& title) const
    {
        // One sheet can follow another, as the player picker follows the actions sheet. Looking
        // for a row tells the two apart, where visibleSheet() could still return the first.
        for (BottomSheet* sheet : window->findChildren<BottomSheet*>()) {
            if (!sheet->isVisible())
                continue;
            for (ListRow* row : sheet->findChildren<ListRow*>())
                if (row->title() == title)
                    return sheet;
        }
        return nullptr;
    }

    // Chooses the player `name` in the next player picker.
    void pickPlayer(const QString& name)
    {
        // Only arms the reaction, so it has to be called before the act() that leads to the
        // picker. The sheet is looked up again when the click is due instead of being kept from
        // the check.
        uitest::when([this, name] { return sheetWith(name) != nullptr; },
                     [this, name] { clickRow(sheetWith(name), name); });
    }

    // A hidden dialog that has not been deleted yet does not count as shown.
    bool busyShown() const
    {
        for (BusyDialog* dialog : window->findChildren<BusyDialog*>())
            if (dialog->isVisible())
                return true;
        return false;
    }

    // Taps the card and chooses `row` in the actions sheet.
    void act(int card, const QString& row)
    {
        // `card` is the position among the cards made, the newest programme being 0. The choice of
        // the row is armed before the click, so it is already waiting when the sheet opens.
        uitest::when([this] { return visibleSheet() != nullptr; },
                     [this, row] { clickRow(visibleSheet(), row); });
        QTest::mouseClick(tab->cardViews().at(card).card, Qt::LeftButton);
    }

    // `root` can be a sheet or a dialog that holds rows, as the choice of a face does.
    static void clickRow(QWidget* root, const QString& title)
    {
        for (ListRow* row : root->findChildren<ListRow*>()) {
            if (row->isVisible() && row->title() == title) {
                QTest::mouseClick(row, Qt::LeftButton);
                // Leaves at once, because the click can close the sheet and the other rows in this
                // list would then no longer be usable.
                return;
            }
        }
        // Does not stop the test: the sheet stays open, and the test then fails at its own wait as
        // well.
        ADD_FAILURE() << "no row " << title.toStdString();
    }

    // Runs `action` on the next message dialog shown.
    static void onDialog(std::function<void(MessageDialog*)> action)
    {
        // Gives null while no modal widget is active or when it is of another class, such as a
        // busy dialog, so the reaction keeps waiting for a real message dialog.
        const auto shown = [] {
            auto* dialog = qobject_cast<MessageDialog*>(QApplication::activeModalWidget());
            return dialog && dialog->isVisible() ? dialog : nullptr;
        };
        uitest::when([shown] { return shown() != nullptr; },
                     [shown, action = std::move(action)] { action(shown()); });
    }

    // Answers the next message dialog with the button `button`, noting its title and text.
    void answer(const QString& button, QString* title = nullptr, QString* body = nullptr)
    {
        // `title` and `body` are written when the dialog appears, after this method has returned,
        // so they must point to variables that live until then. The tests take a title that is no
        // longer empty as the sign that the dialog was answered.
        onDialog([button, title, body](MessageDialog* dialog) {
            // The texts are read before the click, since the dialog can be gone after it.
            if (title)
                *title = dialog->titleLabel()->text();
            if (body)
                *body = dialog->textLabel()->text();
            // A missing button ends only this lambda. The dialog then stays open, and the test
            // fails again when it waits for the dialog to close.
            ASSERT_TRUE(dialog->button(button)) << button.toStdString();
            QTest::mouseClick(dialog->button(button), Qt::LeftButton);
        });
    }

    // Keeps the requests to "/playlist", in order of arrival, and leaves out the others the player
    // receives, such as questions about its state. A refused upload is counted too.
    QList<FakeHttpServer::Request> uploads() const
    {
        QList<FakeHttpServer::Request> result;
        for (const auto& r : fakePlayer.requests())
            if (r.path == QStringLiteral("/playlist"))
                result << r;
        return result;
    }

    // The upload has several parts, and the version is in the JSON of the one named "manifest".
    // Without such a part the result is an empty string.
    static QString manifestVersion(const FakeHttpServer::Request& upload)
    {
        for (const auto& part : upload.parts)
            if (part.name == "manifest")
                return QString::fromStdString(Json::parse(part.data.toStdString())["version"].get<std::string>());
        return {};
    }

    // Declared first, so it is built before the other members and destroyed after them.
    TestPlatform platform;
    FakePlayer fakePlayer;
    QTemporaryDir files;
    std::unique_ptr<QWidget> window;
    // Belongs to the window and is not cleared with it: after window.reset() it must not be used
    // until the next open().
    PageStack* stack = nullptr;
    // Becomes null by itself when the window takes the tab with it.
    QPointer<ProgrammesTab> tab;
};

// ---- The list -------------------------------------------------------------------

TEST_F(ProgrammesTabTest, ListsNewestFirstWithCardTextsAndPreviewStrips)
{
    // Nine and eight items stand on either side of the limit of the strip, and the programme
    // without items has no strip at all.
    QList<PlaylistItem> nine, eight;
    for (int i = 0; i < 9; ++i)
        nine << text(QStringLiteral("n%1").arg(i));
    eight = nine.mid(0, 8);
    open({programme(QStringLiteral("a"), QStringLiteral("Accueil"), eight, kMonday),
          programme(QStringLiteral("b"), QString(), {}, kMonday.addDays(2), true),
          programme(QStringLiteral("c"), QStringLiteral("Vitrine"), nine, kMonday.addDays(1))});

    EXPECT_EQ(tab->currentBody(), tab->listPage());
    // The order comes from the dates, 4, 3 and 2 March, and not from the order of storing. The
    // empty name is replaced by a text of the tab's own.
    EXPECT_EQ(titles(), (QStringList{"Programme sans nom", "Vitrine", "Accueil"}));
    const QList<ProgrammesTab::CardView> cards = tab->cardViews();
    // The screen shape comes first, and only for a round screen: the next card, for an ordinary
    // one, begins with the number of items.
    EXPECT_EQ(cards.at(0).subtitle->text(), QStringLiteral("Écran rond · 0 élément(s) · modifié le 04/03/2026 09:15"));
    EXPECT_EQ(cards.at(1).subtitle->text(), QStringLiteral("9 élément(s) · modifié le 03/03/2026 09:15"));
    EXPECT_EQ(cards.at(0).badge->iconName(), QStringLiteral("radio_button_checked"));
    EXPECT_EQ(cards.at(2).badge->iconName(), QStringLiteral("slideshow"));
    // The colour is worked out from the programme's id, not from its name or its place in the
    // list.
    EXPECT_EQ(cards.at(2).badge->color(), colorFor(QStringLiteral("a")));

    // No items: no strip. Nine: eight thumbnails and "+1". Eight: no "+" cell.
    EXPECT_FALSE(cards.at(0).strip);
    ASSERT_TRUE(cards.at(1).strip && cards.at(2).strip);
    EXPECT_EQ(cards.at(1).strip->findChildren<ItemThumbnail*>().size(), 8);
    auto* more = cards.at(1).strip->findChild<QLabel*>(QStringLiteral("previewMore"));
    ASSERT_TRUE(more);
    EXPECT_EQ(more->text(), QStringLiteral("+1"));
    EXPECT_EQ(cards.at(2).strip->findChildren<ItemThumbnail*>().size(), 8);
    EXPECT_FALSE(cards.at(2).strip->findChild<QLabel*>(QStringLiteral("previewMore")));
    EXPECT_EQ(cards.at(1).strip->height(), 32);
}

TEST_F(ProgrammesTabTest, ALargeStoreShowsTheWindowFirstAndNeverHoldsTheEventLoop)
{
    QList<SavedPlaylist> many;
    // Makes 2000 programmes of 50 items, 100000 items in all. Each is one second newer than the
    // one before, so "Programme 1999" has to come first.
    for (int p = 0; p < 2000; ++p) {
        QList<PlaylistItem> items;
        for (int i = 0; i < 50; ++i)
            items << text(QStringLiteral("%1-%2").arg(p).arg(i));
        many << programme(QStringLiteral("p%1").arg(p), QStringLiteral("Programme %1").arg(p), items,
                          kMonday.addSecs(p));
    }
    // Made after the data is built, so that loop is not counted, but before the store is written
    // and the tab opened, so both of those are.
    LoopGapMeter gaps;
    openWithoutWaiting(many);
    // The window is up and the list not read yet: the loading state shows.
    EXPECT_TRUE(tab->isLoading());
    EXPECT_EQ(tab->currentBody(), tab->loadingPage());
    EXPECT_TRUE(tab->loadingPage()->progress()->isVisible());
    ASSERT_TRUE(waitUntil([&] { return !tab->isLoading(); }, 120s));
    // The list is known at this point but its cards are made over several turns of the loop, so
    // they get some time before they are counted.
    processEventsFor(200ms);
    ASSERT_EQ(tab->playlists().size(), 2000);
    EXPECT_EQ(tab->currentBody(), tab->listPage());
    // A screenful of cards, not two thousand; the newest first.
    const qsizetype made = tab->cardViews().size();
    EXPECT_GT(made, 0);
    EXPECT_LT(made, 100);
    EXPECT_EQ(tab->cardViews().first().title->text(), QStringLiteral("Programme 1999"));
    // The end of the list comes into view: its cards are made, those far
    // above go, and there is never more than a few screenfuls.
    QScrollBar* bar = tab->listPage()->verticalScrollBar();
    // Moves straight to the end, without passing the cards in between.
    bar->setValue(bar->maximum());
    ASSERT_TRUE(waitUntil([&] {
        const auto cards = tab->cardViews();
        return !cards.isEmpty() && cards.last().title->text() == QStringLiteral("Programme 0");
    }));
    processEventsFor(100ms);
    EXPECT_LT(tab->cardViews().size(), 100);
    EXPECT_NE(tab->cardViews().first().title->text(), QStringLiteral("Programme 1999"));
    const auto last = tab->cardViews();
    // The last card is "Programme 0" and the numbers rise towards the top. With 12 cards, index 1
    // has to be "Programme 10" and index 11 "Programme 0", so a gap or a card in the wrong place
    // shows.
    for (int i = 1; i < last.size(); ++i)
        EXPECT_EQ(last.at(i).title->text(), QStringLiteral("Programme %1").arg(last.size() - 1 - i)) << i;
    // Back at the top, the cards (those made again from cards scrolled away)
    // show their own programmes whole.
    bar->setValue(0);
    ASSERT_TRUE(waitUntil([&] {
        const auto cards = tab->cardViews();
        return !cards.isEmpty() && cards.first().title->text() == QStringLiteral("Programme 1999");
    }));
    const auto top = tab->cardViews();
    for (int i = 0; i < top.size(); ++i) {
        // At the top, the card at index i stands for the programme at index i, as both are ordered
        // newest first.
        const SavedPlaylist& shown = tab->playlists().at(i);
        EXPECT_EQ(top.at(i).title->text(), shown.name()) << i;
        EXPECT_EQ(top.at(i).card->accessibleName(), shown.name()) << i;
        EXPECT_EQ(top.at(i).subtitle->text(), ProgrammesTab::summaryOf(shown)) << i;
        ASSERT_TRUE(top.at(i).strip) << i;
        EXPECT_EQ(top.at(i).strip->findChildren<ItemThumbnail*>().size(), 8) << i;
        // 50 items less the 8 shown leave 42.
        EXPECT_EQ(top.at(i).strip->findChild<QLabel*>(QStringLiteral("previewMore"))->text(), QStringLiteral("+42")) << i;
    }

    // A change of one programme is read and written off the window's thread.
    SavedPlaylist renamed = tab->playlists().last().copyWith({.name = QStringLiteral("Renommé")});
    // The copy keeps its localId, so it replaces its programme and the store stays at 2000. The
    // meter is still running, so the time this holds the window's thread is counted.
    runTask(LocalStore().upsertPlaylist(renamed), 120s);
    EXPECT_EQ(stored().size(), 2000);
    // Generous: the whole list read or written on the window's thread takes
    // seconds here.
    RecordProperty("longestGapMs", int(gaps.longestMs()));
    EXPECT_LT(gaps.longestMs(), 1500);
}

TEST_F(ProgrammesTabTest, AVeryLongNameIsKeptWholeAndShownCut)
{
    // 3 * 1024 * 1024 is 3145728 characters, far more than a label can lay out quickly.
    const QString name(3 * 1024 * 1024, QLatin1Char('N'));
    const QString file = files.filePath(QStringLiteral("long.vtprog"));
    // The file is written by the transfer service directly, without a tab, so the long name first
    // meets the widgets on import.
    runTask(ProgramTransfer::prepare(programme(QStringLiteral("l"), name, {text(QStringLiteral("t"))})).writeTo(file));
    open();
    platform.fileSelector().enqueueOpenFile(file);
    QTest::mouseClick(tab->importButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return tab->playlists().size() == 1 && snack(); }, 30s));
    // The message and the title are cut; the stored name is whole.
    EXPECT_LT(snackText().size(), 1000);
    // Only the name in the middle is shortened. The opening quote and the counts at the end have
    // to stay readable.
    EXPECT_TRUE(snackText().startsWith(QStringLiteral("« NNN")));
    EXPECT_TRUE(snackText().endsWith(QStringLiteral("… » importé : 1 élément(s), 0 photo(s)/vidéo(s).")));
    EXPECT_EQ(stored().first().name(), name);

    // Opening the tab again lays out no megabytes.
    window.reset();
    // Starts once the first window is gone, so it measures only the second opening. That open()
    // stores nothing and shows the imported programme from the store.
    LoopGapMeter gaps;
    QElapsedTimer clock;
    clock.start();
    open();
    EXPECT_LT(clock.elapsed(), 5000);
    RecordProperty("longestGapMs", int(gaps.longestMs()));
    EXPECT_LT(gaps.longestMs(), 1500);
    ElidedLabel* title = tab->cardViews().first().title;
    // At most 300 characters and the ellipsis, 301 in all.
    EXPECT_LE(title->text().size(), 301);
    // There are two cuts: text() is already limited in length, and shownText() is what is left of
    // it after fitting the label's width.
    EXPECT_TRUE(title->shownText().endsWith(QStringLiteral("…")));
    EXPECT_LE(title->width(), tab->width());
    // The cut belongs to the label. The programme behind the card still has the whole name.
    EXPECT_EQ(tab->playlists().first().name(), name);
}

TEST_F(ProgrammesTabTest, ACardOpensItsActionsByClickEnterPressActionAndItsMoreButton)
{
    open({programme(QStringLiteral("a"), QStringLiteral("Accueil"), {})});
    const ProgrammesTab::CardView view = tab->cardViews().first();
    ASSERT_TRUE(view.more);
    EXPECT_EQ(view.more->accessibleName(), QStringLiteral("Plus d'actions"));
    // Asks for the card through Qt's accessibility layer, the way a screen reader does.
    QAccessibleInterface* card = QAccessible::queryAccessibleInterface(view.card);
    ASSERT_TRUE(card && card->actionInterface());
    EXPECT_TRUE(card->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
    EXPECT_EQ(card->text(QAccessible::Name), QStringLiteral("Accueil"));

    const std::vector<std::pair<const char*, std::function<void()>>> ways{
        {"click", [&] { QTest::mouseClick(view.card, Qt::LeftButton); }},
        {"Enter",
         [&] {
             // The key goes to the card through its focus, as it would for someone using the
             // keyboard.
             view.card->setFocus();
             QTest::keyClick(view.card, Qt::Key_Return);
         }},
        {"press action", [&] { card->actionInterface()->doAction(QAccessibleActionInterface::pressAction()); }},
        {"more button", [&] { QTest::mouseClick(view.more, Qt::LeftButton); }},
    };
    // Inside this loop `open` is the way to open the sheet, taken from the pair, and hides the
    // fixture's open().
    for (const auto& [way, open] : ways) {
        bool shown = false;
        uitest::when([this] { return visibleSheet() != nullptr; },
                     [&] {
                         // The flag shows that the sheet did open. Without it, the wait below
                         // would also pass if nothing had appeared.
                         shown = true;
                         visibleSheet()->reject();
                     });
        open();
        // Waits for both, the sheet seen and closed again, so the next way starts without a sheet.
        // The reaction refers to `shown`, which lives for this round only.
        EXPECT_TRUE(waitUntil([&] { return shown && !visibleSheet(); })) << way;
        uitest::flushDeletes();
    }
    // None of the ways may open a page: the tab is still the only one on the stack.
    EXPECT_EQ(stack->depth(), 1);
}

TEST_F(ProgrammesTabTest, EmptyListAndUnreadableListEndTheLoading)
{
    open();
    EXPECT_EQ(tab->currentBody(), tab->emptyPage());
    EXPECT_TRUE(uitest::showsText(tab->emptyPage(),
                                  QStringLiteral("Aucun programme enregistré.\nAppuyez sur + pour en créer un, ou "
                                                 "importez un programme exporté depuis un autre appareil (icône en "
                                                 "haut).")));
    window.reset();

    // Set before open(), which writes nothing here, so the reading that fails is the tab's own.
    platform.preferences().setFailReads(true);
    open();
    // The loading page also serves for errors: the progress ring is hidden and a text takes its
    // place, so a failure never looks like an empty list.
    EXPECT_EQ(tab->currentBody(), tab->loadingPage());
    EXPECT_FALSE(tab->loadingPage()->progress()->isVisible());
    EXPECT_TRUE(tab->loadingPage()->textLabel()->isVisible());
    EXPECT_FALSE(tab->loadingPage()->textLabel()->text().isEmpty());
    window.reset();

    // A damaged stored list says so in French and is left as it is.
    platform.preferences().setFailReads(false);
    // JSON that breaks off in the middle of an object.
    const QByteArray damaged = QByteArrayLiteral("[{\"localId\": ");
    // Written past LocalStore. The open() that follows has to be the one without programmes, since
    // storing any would replace these bytes.
    platform.preferences().writeDocument(LocalStore::playlistsKey, damaged);
    open();
    EXPECT_EQ(tab->currentBody(), tab->loadingPage());
    EXPECT_EQ(tab->loadingPage()->textLabel()->text(),
              QStringLiteral("Données illisibles : leur forme n'est pas celle attendue."));
    // Compared byte for byte: the tab must not put an empty list over data it could not read.
    EXPECT_EQ(platform.preferences().readDocument(LocalStore::playlistsKey), damaged);
}

TEST_F(ProgrammesTabTest, ActionsSheetListsSevenRowsAndDismissingItDoesNothing)
{
    open({programme(QStringLiteral("a"), QStringLiteral("Accueil"), {})});
    QStringList rows, subtitles;
    uitest::when([this] { return visibleSheet() != nullptr; },
                 [&] {
                     // The rows are read inside the reaction, because the sheet is rejected right
                     // after and its rows go with it.
                     for (ListRow* row : visibleSheet()->findChildren<ListRow*>()) {
                         rows << row->title();
                         subtitles << row->subtitle();
                     }
                     visibleSheet()->reject();
                 });
    QTest::mouseClick(tab->cardViews().first().card, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return rows.size() == 7 && !visibleSheet(); }));
    EXPECT_EQ(rows, (QStringList{"Modifier", "Renommer", "Dupliquer", "Envoyer à un écran",
                                 "Publier sur les réseaux sociaux", "Exporter dans un fichier", "Supprimer"}));
    EXPECT_EQ(subtitles.at(4), QStringLiteral("Facebook, Instagram ou TikTok : une photo ou une vidéo de ce programme"));
    EXPECT_EQ(subtitles.at(5), QStringLiteral("Pour le reprendre sur un autre PC ou téléphone"));
    // Gives an action started by mistake the time to show a page or a dialog before the checks
    // that there is none.
    processEventsFor(100ms);
    EXPECT_EQ(stack->depth(), 1);
    EXPECT_FALSE(QApplication::activeModalWidget());
    EXPECT_EQ(stored().size(), 1);
}

TEST_F(ProgrammesTabTest, NewAndEditOpenTheEditorAndWhatItStoresTakesItsPlaceInTheList)
{
    open({programme(QStringLiteral("a"), QStringLiteral("Accueil"), {text(QStringLiteral("t1"))}),
          programme(QStringLiteral("b"), QStringLiteral("Vitrine"), {}, kMonday.addDays(1))});
    QTest::mouseClick(tab->newButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return qobject_cast<PlaylistEditorScreen*>(stack->top()) != nullptr; }));
    auto* editor = qobject_cast<PlaylistEditorScreen*>(stack->top());
    EXPECT_TRUE(editor->items().isEmpty());
    // A new programme starts with an id of its own, otherwise saving it would replace a stored
    // one.
    EXPECT_NE(editor->localId(), QStringLiteral("a"));
    editor->nameField()->setText(QStringLiteral("Nouveau"));
    QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
    // Both are awaited: the editor has to finish its saving, and the programme has to be in the
    // store, before the page is left.
    ASSERT_TRUE(waitUntil([&] { return !editor->isSaving() && stored().size() == 3; }));
    stack->back();
    // The list is brought up to date after the editor closes, so its size is awaited along with
    // the depth of the stack.
    ASSERT_TRUE(waitUntil([&] { return tab->playlists().size() == 3 && stack->depth() == 1; }));
    EXPECT_EQ(titles(), (QStringList{"Nouveau", "Vitrine", "Accueil"}));

    // Edited and left without saving: the list stays as it was.
    act(2, QStringLiteral("Modifier"));
    ASSERT_TRUE(waitUntil([&] { return qobject_cast<PlaylistEditorScreen*>(stack->top()) != nullptr; }));
    editor = qobject_cast<PlaylistEditorScreen*>(stack->top());
    EXPECT_EQ(editor->localId(), QStringLiteral("a"));
    EXPECT_EQ(editor->items().size(), 1);
    stack->back();
    ASSERT_TRUE(waitUntil([&] { return stack->depth() == 1; }));
    EXPECT_EQ(titles(), (QStringList{"Nouveau", "Vitrine", "Accueil"}));

    // Edited and saved: its card shows the change, first.
    act(2, QStringLiteral("Modifier"));
    ASSERT_TRUE(waitUntil([&] { return qobject_cast<PlaylistEditorScreen*>(stack->top()) != nullptr; }));
    editor = qobject_cast<PlaylistEditorScreen*>(stack->top());
    editor->nameField()->setText(QStringLiteral("Accueil modifié"));
    QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
    // "Accueil" was stored first and keeps that place in the store, whatever its date, so first()
    // finds it both before and after the change.
    ASSERT_TRUE(waitUntil([&] { return !editor->isSaving() && stored().first().name() == QStringLiteral("Accueil modifié"); }));
    stack->back();
    ASSERT_TRUE(waitUntil([&] { return stack->depth() == 1; }));
    // Saving gives it a new date, which takes it from the third place to the first. It replaces
    // its old card, so there are still three.
    EXPECT_EQ(titles(), (QStringList{"Accueil modifié", "Nouveau", "Vitrine"}));
    EXPECT_EQ(tab->cardViews().first().subtitle->text(), ProgrammesTab::summaryOf(tab->playlists().first()));
    EXPECT_EQ(tab->playlists().size(), 3);
}

// ---- Duplicate, rename, delete ---------------------------------------------------------

TEST_F(ProgrammesTabTest, DuplicateMakesANewestCopyWithNewIdsAndTheSameMedia)
{
    // A file in the media folder, named by the first item and, after duplicating, by the copy's
    // first item too.
    const QString picture = pickedFile(QStringLiteral("p.jpg"), QByteArray("p"));
    const SavedPlaylist source = programme(QStringLiteral("a"), QStringLiteral("Accueil"),
                                           {photo(QStringLiteral("i1"), picture), text(QStringLiteral("i2"))},
                                           kMonday, true);
    open({source});
    act(0, QStringLiteral("Dupliquer"));
    ASSERT_TRUE(waitUntil([&] { return tab->playlists().size() == 2; }));
    EXPECT_EQ(titles(), (QStringList{"Accueil (copie)", "Accueil"}));
    EXPECT_EQ(snackText(), QStringLiteral("« Accueil » dupliqué."));
    EXPECT_EQ(snackDuration(snack()), 4000);

    const QList<SavedPlaylist> all = stored();
    ASSERT_EQ(all.size(), 2);
    // The copy is added at the end of the store, although its date puts it first on screen.
    const SavedPlaylist& copy = all.at(1);
    EXPECT_NE(copy.localId(), source.localId());
    EXPECT_FALSE(QUuid::fromString(copy.localId()).isNull());
    EXPECT_EQ(copy.theme(), QStringLiteral("noir"));
    // The copy has not been sent to any player, so it must not take over the marks of the
    // programme it comes from.
    EXPECT_FALSE(copy.lastSentToDeviceId());
    EXPECT_FALSE(copy.lastSentVersion());
    EXPECT_TRUE(copy.roundScreen());
    EXPECT_EQ(copy.loop(), false);
    ASSERT_EQ(copy.items().size(), 2);
    // The items get ids of their own, so the two programmes can be edited apart.
    EXPECT_NE(copy.items().at(0).id(), QStringLiteral("i1"));
    EXPECT_NE(copy.items().at(1).id(), QStringLiteral("i2"));
    // The path is the same, the file is not copied. Both programmes now depend on it, so removing
    // the file with one of them would break the other.
    EXPECT_EQ(copy.items().at(0).localFilePath(), picture);
    EXPECT_EQ(copy.items().at(1).text(), source.items().at(1).text());
}

TEST_F(ProgrammesTabTest, RenameStoresOnlyANewNonBlankName)
{
    // `typed` goes into the field, `button` closes the dialog and `expected` is the name in the
    // store afterwards.
    struct Case {
        const char* label;
        QString typed;
        QString button;
        QString expected;
    };
    // The spaces around a new name are removed before storing. A name of spaces only and an
    // unchanged one store nothing, even with "Enregistrer".
    const QList<Case> cases{
        {"new name", QStringLiteral("  Hall d'entrée "), QStringLiteral("Enregistrer"), QStringLiteral("Hall d'entrée")},
        {"blank", QStringLiteral("   "), QStringLiteral("Enregistrer"), QStringLiteral("Accueil")},
        {"same name", QStringLiteral("Accueil"), QStringLiteral("Enregistrer"), QStringLiteral("Accueil")},
        {"cancelled", QStringLiteral("Autre"), QStringLiteral("Annuler"), QStringLiteral("Accueil")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // "Accueil" is a minute older than "Autre", so it is the second card. It can only reach
        // the top if the renaming gives it a new date.
        open({programme(QStringLiteral("a"), QStringLiteral("Accueil"), {}),
              programme(QStringLiteral("b"), QStringLiteral("Autre"), {}, kMonday.addSecs(60))});
        QString title, initial;
        onDialog([&](MessageDialog* dialog) {
            title = dialog->titleLabel()->text();
            auto* field = dialog->findChild<QLineEdit*>();
            ASSERT_TRUE(field);
            initial = field->text();
            field->setText(c.typed);
            QTest::mouseClick(dialog->button(c.button), Qt::LeftButton);
        });
        // A right click is the card's long press: it renames at once.
        QTest::mouseClick(tab->cardViews().at(1).card, Qt::RightButton);
        // The title is set before the button is clicked, so the end of the modal dialog has to be
        // awaited as well.
        ASSERT_TRUE(waitUntil([&] { return !title.isEmpty() && !QApplication::activeModalWidget(); }));
        processEventsFor(100ms);
        EXPECT_EQ(title, QStringLiteral("Renommer ce programme"));
        EXPECT_EQ(initial, QStringLiteral("Accueil"));
        const SavedPlaylist first = stored().first();
        EXPECT_EQ(first.name(), c.expected);
        const bool renamed = c.expected != QStringLiteral("Accueil");
        // Checks both directions: a renamed programme is newer than the other one, and a programme
        // left as it was keeps its old date.
        EXPECT_EQ(first.updatedAt() > kMonday.addSecs(60), renamed);
        EXPECT_EQ(titles().first(), renamed ? c.expected : QStringLiteral("Autre"));
        window.reset();
        uitest::flushDeletes();
    }
}

TEST_F(ProgrammesTabTest, DeleteAsksAndRemovesOnlyWhenConfirmed)
{
    for (const QString button : {QStringLiteral("Annuler"), QStringLiteral("Supprimer")}) {
        SCOPED_TRACE(button.toStdString());
        open({programme(QStringLiteral("a"), QStringLiteral("Accueil"), {})});
        QString title, body;
        // Both reactions are armed together and do not get in each other's way: this one waits for
        // a message dialog, the one in act() for a sheet.
        answer(button, &title, &body);
        act(0, QStringLiteral("Supprimer"));
        ASSERT_TRUE(waitUntil([&] { return !title.isEmpty() && !QApplication::activeModalWidget(); }));
        processEventsFor(100ms);
        EXPECT_EQ(title, QStringLiteral("Supprimer ce programme ?"));
        EXPECT_EQ(body, QStringLiteral("« Accueil » sera supprimé de cette appli (les écrans qui le jouent déjà ne "
                                       "sont pas affectés)."));
        const bool removed = button == QStringLiteral("Supprimer");
        // After "Annuler" the programme has to be there still, after "Supprimer" the store is
        // empty and the tab shows its empty page.
        EXPECT_EQ(stored().size(), removed ? 0 : 1);
        EXPECT_EQ(tab->currentBody(), removed ? tab->emptyPage() : tab->listPage());
        // Deleting concerns this application only, so the player must not have received any
        // request at all.
        EXPECT_TRUE(fakePlayer.requests().empty());
        window.reset();
        uitest::flushDeletes();
    }
}

// ---- Sending --------------------------------------------------------------------

TEST_F(ProgrammesTabTest, SendingRecordsTheSentVersionAndRetryAsksTheChecksAgain)
{
    Json info = FakePlayer::defaultInfo();
    // A player that reports two faces makes the application ask which one is meant.
    info["faceCount"] = 2;
    fakePlayer.setInfo(info);
    int attempt = 0;
    // The first upload is refused with status 500 and a message, the second is accepted. `attempt`
    // is captured by reference and has to live as long as the handler is used.
    fakePlayer.setHandler("POST", "/playlist", [&attempt](const FakeHttpServer::Request&) {
        return ++attempt == 1 ? FakeHttpServer::Reply::json(Json{{"message", "Disque plein"}}, 500)
                              : FakeHttpServer::Reply::json(Json{{"status", "ok"}});
    });
    const Device round = player(QStringLiteral("Hall"), QStringLiteral("round"));
    runTask(LocalStore().saveDevices({player(QStringLiteral("Salon")), round}));
    open({programme(QStringLiteral("a"), QStringLiteral("Accueil"), {text(QStringLiteral("t1"))}),
          programme(QStringLiteral("b"), QStringLiteral("Récent"), {}, kMonday.addDays(1))});

    // Player picker → round guard → faces → failure "Réessayer" → round guard → faces → sent.
    QStringList seen;
    std::function<void()> next;
    // Each reaction arms the next one, so a chain of sheets and dialogs is answered in the order
    // in which it appears. The function refers to itself and to `seen`, and both live until the
    // end of the test.
    next = [&] {
        uitest::when(
            [&] {
                // The picker is a sheet and the other steps are message dialogs, so either of them
                // wakes the reaction.
                return sheetWith(QStringLiteral("Hall")) ||
                       qobject_cast<MessageDialog*>(QApplication::activeModalWidget());
            },
            [&] {
                if (BottomSheet* sheet = sheetWith(QStringLiteral("Hall"))) {
                    seen << QStringLiteral("picker");
                    clickRow(sheet, QStringLiteral("Hall"));
                } else {
                    auto* dialog = qobject_cast<MessageDialog*>(QApplication::activeModalWidget());
                    const QString title = dialog->titleLabel()->text();
                    seen << title;
                    if (title == QStringLiteral("Éléments pas adaptés à cet écran rond"))
                        QTest::mouseClick(dialog->button(QStringLiteral("Envoyer quand même")), Qt::LeftButton);
                    else if (title == QStringLiteral("Écran double face"))
                        clickRow(dialog, QStringLiteral("Face A"));
                    else if (title == QStringLiteral("Échec de l'envoi"))
                        QTest::mouseClick(dialog->button(QStringLiteral("Réessayer")), Qt::LeftButton);
                    else
                        ADD_FAILURE() << title.toStdString();
                }
                // One picker, twice the two questions and one failure between them make six steps.
                // After the sixth nothing is armed, so a further dialog would stay open and the
                // wait for the message would fail.
                if (seen.size() < 6)
                    next();
            });
    };
    next();
    act(1, QStringLiteral("Envoyer à un écran"));
    ASSERT_TRUE(waitUntil([&] { return !snackText().isEmpty(); }, 10s));
    // The retry goes through the round screen and face questions again but not through the picker:
    // the player chosen is kept.
    EXPECT_EQ(seen, (QStringList{"picker", "Éléments pas adaptés à cet écran rond", "Écran double face",
                                 "Échec de l'envoi", "Éléments pas adaptés à cet écran rond", "Écran double face"}));
    ASSERT_EQ(uploads().size(), 2);
    EXPECT_EQ(snackText(), QStringLiteral("Programme envoyé à « Hall »."));
    EXPECT_EQ(snackDuration(snack()), 4000);
    EXPECT_FALSE(snack()->actionButton());

    const QList<SavedPlaylist> all = stored();
    const SavedPlaylist sent = all.first();
    EXPECT_EQ(sent.localId(), QStringLiteral("a"));
    EXPECT_EQ(sent.lastSentToDeviceId(), round.id);
    // The recorded version is that of the accepted upload, the last one, and no longer the
    // "old-version" the programme started with.
    EXPECT_EQ(sent.lastSentVersion(), manifestVersion(uploads().last()));
    EXPECT_GT(sent.updatedAt(), kMonday.addDays(1));
    // Sending to a round player does not turn the programme into one made for a round screen.
    EXPECT_FALSE(sent.roundScreen());
    EXPECT_EQ(sent.theme(), QStringLiteral("blanc"));
    // The list was loaded again: the programme sent is now the newest.
    EXPECT_EQ(titles(), (QStringList{"Accueil", "Récent"}));
    EXPECT_EQ(tab->playlists().first().lastSentVersion(), sent.lastSentVersion());
}

TEST_F(ProgrammesTabTest, TheMessageAfterSendingOffersPublishingByTheLinkedAccounts)
{
    const QString picture = pickedFile(QStringLiteral("p.jpg"), QByteArray("p"));
    const QString clip = pickedFile(QStringLiteral("c.mp4"), QByteArray("v"));
    const QList<PlaylistItem> photos{photo(QStringLiteral("p1"), picture)};
    const QList<PlaylistItem> withVideo{photo(QStringLiteral("p1"), picture), video(QStringLiteral("v1"), clip)};
    const QList<PlaylistItem> textsOnly{text(QStringLiteral("t1"))};
    const MetaPage page{.id = QStringLiteral("page-1"), .name = QStringLiteral("Mairie")};
    // `meta` and `tiktok` say whether an account is linked, `metaPage` and `tiktokUpload` whether
    // it can be used to publish. `offer` is what the message after sending should do.
    struct Case {
        const char* label;
        bool meta;
        bool metaPage;
        bool tiktok;
        bool tiktokUpload;
        QList<PlaylistItem> items;
        bool offer;
    };
    // A Meta account needs a page, and the programme a photo or a video. TikTok needs the right to
    // upload and a video. In the second case both accounts are linked and still nothing can be
    // published: one has no page and the other finds only photos.
    const QList<Case> cases{
        {"meta page, photos", true, true, false, false, photos, true},
        {"meta without page, tiktok may upload, photos only", true, false, true, true, photos, false},
        {"tiktok may upload, a video", false, false, true, true, withVideo, true},
        {"tiktok may not upload, a video", false, false, true, false, withVideo, false},
        {"meta page, texts only", true, true, false, false, textsOnly, false},
        {"no account", false, false, false, false, withVideo, false},
    };
    runTask(LocalStore().saveDevices({player(QStringLiteral("Salon"))}));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::optional<MetaConnection> meta;
        if (c.meta)
            meta = MetaConnection{.id = QStringLiteral("m1"), .secret = QStringLiteral("s1"),
                                  .page = c.metaPage ? std::optional<MetaPage>(page) : std::nullopt};
        // Saved in each round, also when empty, because the platform outlives the round and would
        // keep the account of the case before.
        runTask(MetaApi::save(meta));
        std::optional<TikTokConnection> tiktok;
        if (c.tiktok)
            tiktok = TikTokConnection{.id = QStringLiteral("t1"), .secret = QStringLiteral("s2"),
                                      .name = QStringLiteral("Mairie"), .canUpload = c.tiktokUpload};
        runTask(TikTokApi::save(tiktok));

        open({programme(QStringLiteral("a"), QStringLiteral("Accueil"), c.items)});
        pickPlayer(QStringLiteral("Salon"));
        act(0, QStringLiteral("Envoyer à un écran"));
        ASSERT_TRUE(waitUntil([&] { return !snackText().isEmpty(); }, 10s));
        EXPECT_EQ(snackText(), QStringLiteral("Programme envoyé à « Salon »."));
        // With an action to tap, the message stays twice as long: 8 seconds instead of 4.
        EXPECT_EQ(snackDuration(snack()), c.offer ? 8000 : 4000);
        EXPECT_EQ(snack()->actionButton() != nullptr, c.offer);
        if (c.offer)
            EXPECT_EQ(snack()->actionButton()->text(), QStringLiteral("Publier aussi sur les réseaux sociaux"));
        // The message is closed and the window destroyed, so that the next round waits for a
        // message of its own.
        snack()->dismiss();
        window.reset();
        uitest::flushDeletes();
    }
}

TEST_F(ProgrammesTabTest, PublishingOpensTheSheetFromTheOfferAndFromTheActions)
{
    const QString picture = pickedFile(QStringLiteral("p.jpg"), QByteArray("p"));
    runTask(MetaApi::save(MetaConnection{.id = QStringLiteral("m1"), .secret = QStringLiteral("s1"),
                                         .page = MetaPage{.id = QStringLiteral("page-1"), .name = QStringLiteral("Mairie")}}));
    runTask(LocalStore().saveDevices({player(QStringLiteral("Salon"))}));
    open({programme(QStringLiteral("a"), QStringLiteral("Accueil"), {photo(QStringLiteral("p1"), picture)})});
    // Looks for the publishing content inside the sheet, which tells it from the actions sheet
    // that can be visible just before.
    const auto publishSheet = [this]() -> BottomSheet* {
        for (BottomSheet* sheet : window->findChildren<BottomSheet*>())
            if (sheet->isVisible() && sheet->findChild<MetaPublishSheet*>())
                return sheet;
        return nullptr;
    };

    pickPlayer(QStringLiteral("Salon"));
    act(0, QStringLiteral("Envoyer à un écran"));
    ASSERT_TRUE(waitUntil([&] { return snack() && snack()->actionButton(); }, 10s));
    QTest::mouseClick(snack()->actionButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return publishSheet() != nullptr; }));
    // Taking up the offer also closes the message.
    EXPECT_FALSE(snack());
    publishSheet()->reject();
    ASSERT_TRUE(waitUntil([&] { return publishSheet() == nullptr; }));

    // The same sheet is reached from the actions of the card, without a sending first.
    act(0, QStringLiteral("Publier sur les réseaux sociaux"));
    ASSERT_TRUE(waitUntil([&] { return publishSheet() != nullptr; }));
    publishSheet()->reject();
    ASSERT_TRUE(waitUntil([&] { return publishSheet() == nullptr; }));

    QTest::mouseClick(tab->socialButton(), Qt::LeftButton);
    // The accounts open as a page on the stack, not as a sheet, so the way out is back() and not
    // reject().
    ASSERT_TRUE(waitUntil([&] { return qobject_cast<SocialAccountsScreen*>(stack->top()) != nullptr; }));
    EXPECT_EQ(tab->socialButton()->accessibleName(), QStringLiteral("Réseaux sociaux"));
    EXPECT_EQ(tab->importButton()->accessibleName(), QStringLiteral("Importer un programme"));
    stack->back();
    ASSERT_TRUE(waitUntil([&] { return stack->depth() == 1; }));
}

TEST_F(ProgrammesTabTest, AStoredPathOutsideTheMediaFolderIsSentAsAMissingFile)
{
    // A damaged or tampered store names a file elsewhere on this machine:
    // directly, through a link in the media folder, or climbing out of it.
    const QByteArray secret = "root:x:0:0:secret-of-this-machine";
    const QString outside = makeFile(QStringLiteral("passwd"), secret);
    const QString picture = pickedFile(QStringLiteral("p.jpg"), QByteArray("p"));
    const QString folder = QFileInfo(picture).absolutePath();
    const QString link = folder + QStringLiteral("/lien.jpg");
    ASSERT_TRUE(QFile::link(outside, link));
    // relativeFilePath() gives a path with ".." steps. The result begins with the media folder's
    // own path and still leads to the file outside it.
    const QString climbing = folder + QLatin1Char('/') + QDir(folder).relativeFilePath(outside);
    runTask(LocalStore().saveDevices({player(QStringLiteral("Salon"))}));
    for (const QString& path : {outside, link, climbing}) {
        SCOPED_TRACE(path.toStdString());
        // The first photo is a proper one, so the sending has to fail because of the second.
        open({programme(QStringLiteral("a"), QStringLiteral("Accueil"),
                        {photo(QStringLiteral("p0"), picture), photo(QStringLiteral("p1"), path)})});
        // The mark set by programme(), compared again after the failure.
        const std::optional<QString> sentBefore = stored().first().lastSentVersion();
        pickPlayer(QStringLiteral("Salon"));
        QString title, body;
        answer(QStringLiteral("Fermer"), &title, &body);
        act(0, QStringLiteral("Envoyer à un écran"));
        ASSERT_TRUE(waitUntil([&] { return !title.isEmpty() && !QApplication::activeModalWidget(); }, 10s));
        EXPECT_EQ(title, QStringLiteral("Échec de l'envoi"));
        // The message calls the item "media_1.jpg" although the paths end in "passwd" or
        // "lien.jpg", so the name shown does not come from the stored path.
        EXPECT_TRUE(body.contains(QStringLiteral("Le fichier local de « media_1.jpg » est introuvable")))
            << body.toStdString();
        // Sending stops before any upload, so the proper photo is not sent alone either.
        EXPECT_TRUE(uploads().isEmpty());
        for (const auto& request : fakePlayer.requests())
            EXPECT_FALSE(request.body.contains("secret-of-this-machine"));
        EXPECT_EQ(stored().first().lastSentVersion(), sentBefore);  // nothing recorded as sent
        window.reset();
        uitest::flushDeletes();
    }
}

// ---- Export and import ---------------------------------------------------------------

TEST_F(ProgrammesTabTest, ExportThenImportTwiceGivesUniqueNamesAndCopiedMedia)
{
    const QString first = pickedFile(QStringLiteral("un.jpg"), QByteArray("photo one"));
    const QString second = pickedFile(QStringLiteral("deux.mp4"), QByteArray("a video"));
    // This file is never created, so the export finds nothing at the path.
    const QString missing = files.filePath(QStringLiteral("parti.jpg"));
    // Four items but three different paths: the first and the last photo share one file.
    open({programme(QStringLiteral("a"), QStringLiteral("Affiches"),
                    {photo(QStringLiteral("i1"), first), video(QStringLiteral("i2"), second),
                     photo(QStringLiteral("i3"), missing), photo(QStringLiteral("i4"), first)})});

    // A name without the ending gets it.
    const QString target = files.filePath(QStringLiteral("sauvegarde"));
    platform.fileSelector().enqueueSaveFile(target);
    act(0, QStringLiteral("Exporter dans un fichier"));
    ASSERT_TRUE(waitUntil([&] { return !snackText().isEmpty(); }));
    ASSERT_EQ(platform.fileSelector().requests().size(), 1);
    const FileSelectorRequest request = platform.fileSelector().requests().first();
    EXPECT_EQ(request.title, QStringLiteral("Exporter « Affiches »"));
    EXPECT_EQ(request.suggestedName, QStringLiteral("Affiches.vtprog"));
    EXPECT_EQ(request.defaultSuffix, QStringLiteral("vtprog"));
    ASSERT_EQ(request.groups.size(), 1);
    EXPECT_EQ(request.groups.first().extensions, QStringList{"vtprog"});
    const QString written = target + QStringLiteral(".vtprog");
    EXPECT_TRUE(QFileInfo::exists(written));
    // Files are counted once each, so the shared photo and the video make 2 and the missing one is
    // reported apart. On import the same file gives 4 items and 2 media.
    EXPECT_EQ(snackText(), QStringLiteral("« Affiches » exporté (2 photo(s)/vidéo(s)) : ") + written +
                               QStringLiteral(" — 1 photo(s)/vidéo(s) introuvable(s) sur cet appareil, non "
                                              "incluse(s)"));
    // The message about missing media stays for 8 seconds, an import without such a remark for 4.
    EXPECT_EQ(snackDuration(snack()), 8000);
    EXPECT_FALSE(busyShown());
    snack()->dismiss();

    // "Affiches" is taken by the programme exported, so the first import adds "(importé)". The
    // second finds that name taken too and counts on with 2.
    for (const QString expected : {QStringLiteral("Affiches (importé)"), QStringLiteral("Affiches (importé 2)")}) {
        platform.fileSelector().enqueueOpenFile(written);
        const int before = tab->playlists().size();
        QTest::mouseClick(tab->importButton(), Qt::LeftButton);
        // The list has to grow and the message to appear. Checking only the message could pass
        // before the new card exists.
        ASSERT_TRUE(waitUntil([&] { return tab->playlists().size() == before + 1 && snack(); }));
        EXPECT_EQ(titles().first(), expected);
        EXPECT_EQ(snackText(), QStringLiteral("« ") + expected +
                                   QStringLiteral(" » importé : 4 élément(s), 2 photo(s)/vidéo(s)."));
        EXPECT_EQ(snackDuration(snack()), 4000);
        snack()->dismiss();
    }
    const SavedPlaylist imported = tab->playlists().first();
    ASSERT_EQ(imported.items().size(), 4);
    // The item whose file was missing is kept in its place but has no path any more.
    EXPECT_FALSE(imported.items().at(2).localFilePath());
    ASSERT_TRUE(imported.items().at(0).localFilePath());
    // The photo shared by two items is copied once, and both items of the import point to that
    // copy.
    EXPECT_EQ(imported.items().at(0).localFilePath(), imported.items().at(3).localFilePath());
    // The copies go directly into the media folder, not into the subfolder the originals are in,
    // so the import does not depend on those.
    EXPECT_EQ(QDir(QFileInfo(*imported.items().at(0).localFilePath()).absolutePath()), QDir(platform.mediaDir()));
    QFile copy(*imported.items().at(1).localFilePath());
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), QByteArray("a video"));
    EXPECT_FALSE(imported.lastSentToDeviceId());
    EXPECT_FALSE(busyShown());
}

TEST_F(ProgrammesTabTest, AnotherEndingIsKeptAndAnExistingFileIsReplacedOnlyWhenAsked)
{
    open({programme(QStringLiteral("a"), QString(), {})});
    const QString chosen = files.filePath(QStringLiteral("liste.txt"));
    const QString target = chosen + QStringLiteral(".vtprog");
    // The file that is in the way has the name with the ending added, while the file selector was
    // told only "liste.txt". The question about replacing therefore has to come after the ending
    // is added.
    makeFile(QStringLiteral("liste.txt.vtprog"), QByteArray("earlier"));
    for (const QString button : {QStringLiteral("Annuler"), QStringLiteral("Remplacer")}) {
        SCOPED_TRACE(button.toStdString());
        platform.fileSelector().enqueueSaveFile(chosen);
        QString title, body;
        answer(button, &title, &body);
        act(0, QStringLiteral("Exporter dans un fichier"));
        ASSERT_TRUE(waitUntil([&] { return !title.isEmpty() && !QApplication::activeModalWidget(); }));
        // After "Annuler" no message will appear that could be awaited, so a fixed time passes
        // instead.
        if (button == QStringLiteral("Annuler"))
            processEventsFor(200ms);  // nothing is to come
        else
            ASSERT_TRUE(waitUntil([&] { return !snackText().isEmpty(); }, 30s));
        EXPECT_EQ(title, QStringLiteral("Remplacer le fichier ?"));
        EXPECT_TRUE(body.contains(QStringLiteral("liste.txt.vtprog")));
        QFile file(target);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        if (button == QStringLiteral("Annuler")) {
            EXPECT_EQ(bytes, QByteArray("earlier"));
            EXPECT_TRUE(snackText().isEmpty());
        } else {
            // The beginning of a programme file shows that the old content was replaced.
            EXPECT_TRUE(bytes.startsWith(ProgramFileReader::kMagic));
            EXPECT_EQ(snackText(), QStringLiteral("« Programme sans nom » exporté (0 photo(s)/vidéo(s)) : ") + target);
        }
    }
    EXPECT_EQ(platform.fileSelector().requests().last().title, QStringLiteral("Exporter « Programme sans nom »"));
    // The name without the added ending was never written to.
    EXPECT_FALSE(QFileInfo::exists(chosen));

    // The ending in any case is kept as it is.
    const QString upper = files.filePath(QStringLiteral("Liste.VTPROG"));
    platform.fileSelector().enqueueSaveFile(upper);
    act(0, QStringLiteral("Exporter dans un fichier"));
    // The message of the earlier export may still be on screen, so the wait is for the one that
    // ends with the new path.
    ASSERT_TRUE(waitUntil([&] { return snackText().endsWith(upper); }));
    EXPECT_TRUE(QFileInfo::exists(upper));
    EXPECT_FALSE(QFileInfo::exists(upper + QStringLiteral(".vtprog")));
}

TEST_F(ProgrammesTabTest, AFailedWriteIsShownAndLeavesNoBusyDialog)
{
    open({programme(QStringLiteral("a"), QStringLiteral("Accueil"), {})});
    // The folders in this path do not exist, so the file cannot be opened for writing.
    platform.fileSelector().enqueueSaveFile(files.filePath(QStringLiteral("absent/dossier/liste.vtprog")));
    QString title, body;
    answer(QStringLiteral("Fermer"), &title, &body);
    act(0, QStringLiteral("Exporter dans un fichier"));
    ASSERT_TRUE(waitUntil([&] { return !title.isEmpty() && !QApplication::activeModalWidget(); }));
    EXPECT_EQ(title, QStringLiteral("Échec de l'export"));
    EXPECT_FALSE(body.isEmpty());
    // The busy dialog has to go on the way out of a failure too, not only after a success.
    EXPECT_FALSE(busyShown());
    EXPECT_TRUE(snackText().isEmpty());
}

// A programme file: the magic line, the header length and the header, then `tail`.
QByteArray programmeFile(const Json& header, const QByteArray& tail = {}, std::optional<quint64> length = {})
{
    const QByteArray json = QByteArray::fromStdString(header.dump());
    // The length is passed along, so exactly kMagicLength bytes are taken.
    QByteArray bytes(ProgramFileReader::kMagic, ProgramFileReader::kMagicLength);
    // Eight bytes, the size of the number that qToBigEndian writes into them.
    QByteArray size(8, '\0');
    // The length normally matches the JSON. A caller can state another one to make a damaged file:
    // with 0 the two bytes of "{}" are there but not announced.
    qToBigEndian<quint64>(length.value_or(quint64(json.size())), size.data());
    return bytes + size + json + tail;
}

TEST_F(ProgrammesTabTest, ImportErrorsOfCraftedFilesAreShownAndNothingIsStored)
{
    const Json program{{"localId", "x"}, {"name", "Affiches"}, {"items", Json::array()}};
    // A valid header that announces two media of 4 and 10 bytes, so 14 bytes have to follow it.
    const Json good{{"format", "vorlane-tamblorin-programme"}, {"formatVersion", 1}, {"program", program},
                    {"files", Json::array({Json{{"id", "f0"}, {"name", "a.jpg"}, {"size", 4}},
                                           Json{{"id", "f1"}, {"name", "b.jpg"}, {"size", 10}}})}};
    // Differs from the good header in its version only, and its media are complete, so nothing
    // else can be the cause of the refusal.
    Json newer = good;
    newer["formatVersion"] = 2;
    struct Case {
        const char* label;
        QByteArray bytes;
        QString message;
    };
    // The first file has no magic line at all. The last one carries 9 of the 14 bytes announced:
    // the first medium is whole and the second has 5 of its 10.
    const QList<Case> cases{
        {"35 bytes", QByteArray(35, 'V'), ProgramFileReader::kNotAProgrammeMessage},
        {"empty header", programmeFile(Json::object(), {}, 0), ProgramFileReader::kUnreadableHeaderMessage},
        {"newer version", programmeFile(newer, "abcd0123456789"), ProgramFileReader::kNewerVersionMessage},
        {"media cut short", programmeFile(good, "abcd01234"), ProgramFileReader::kMissingMediaMessage},
    };
    open({programme(QStringLiteral("a"), QStringLiteral("Accueil"), {})});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Each round overwrites the same file with the bytes of its case.
        const QString path = makeFile(QStringLiteral("crafted.vtprog"), c.bytes);
        platform.fileSelector().enqueueOpenFile(path);
        QString title, body;
        answer(QStringLiteral("Fermer"), &title, &body);
        QTest::mouseClick(tab->importButton(), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return !title.isEmpty() && !QApplication::activeModalWidget(); }));
        EXPECT_EQ(title, QStringLiteral("Échec de l'import"));
        EXPECT_EQ(body, c.message);
        EXPECT_EQ(stored().size(), 1);
        // The folder may be missing or be there and empty. No photo is picked in this test, so a
        // file in it could only be left over from the import.
        EXPECT_TRUE(!QDir(platform.mediaDir()).exists() || QDir(platform.mediaDir()).isEmpty());
        // Dialogs closed in this round are really deleted before the next case looks for its own.
        uitest::flushDeletes();
        EXPECT_FALSE(busyShown());
    }
}

TEST_F(ProgrammesTabTest, AnImportThatCannotBeStoredRemovesItsCopies)
{
    const QString picture = pickedFile(QStringLiteral("un.jpg"), QByteArray("photo one"));
    open({programme(QStringLiteral("a"), QStringLiteral("Affiches"), {photo(QStringLiteral("i1"), picture)})});
    const QString target = files.filePath(QStringLiteral("affiches.vtprog"));
    platform.fileSelector().enqueueSaveFile(target);
    act(0, QStringLiteral("Exporter dans un fichier"));
    ASSERT_TRUE(waitUntil([&] { return snack() != nullptr; }));
    snack()->dismiss();

    // Set only now, because the programme and the export file had to be written first. Reading
    // still works, so the import gets as far as storing.
    platform.preferences().setFailWrites(true);
    platform.fileSelector().enqueueOpenFile(target);
    QString title;
    answer(QStringLiteral("Fermer"), &title);
    QTest::mouseClick(tab->importButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !title.isEmpty() && !QApplication::activeModalWidget(); }));
    EXPECT_EQ(title, QStringLiteral("Échec de l'import"));
    // Counts only files directly in the media folder, where imports put their copies. The picked
    // photo is in a subfolder and is not part of this check.
    EXPECT_TRUE(QDir(platform.mediaDir()).entryList(QDir::Files).isEmpty());
    // The tab must not show a programme that did not reach the store.
    EXPECT_EQ(tab->playlists().size(), 1);
}

}  // namespace
