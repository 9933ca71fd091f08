/*
 * Tests the store that keeps programmes, players and schedules as three JSON lists in the
 * preferences. Each change reads a whole list, alters it and writes it back, so much of the
 * testing is about what happens when changes overlap, fail or meet a list that cannot be read.
 * Tests call the store's tasks, then look at the raw preference text and at the number of writes.
 * The last part pins the exact bytes of the stored programmes against a fixture.
 */
#include "services/local_store.h"

#include "models/playlist_item_type.h"
#include "support/coro_test_helpers.h"
#include "support/fixture_path.h"
#include "support/test_platform.h"

#include <QCoro/QCoroTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <functional>
#include <vector>

namespace {

using Json = nlohmann::ordered_json;

// Sets no more than the tests look at; lastSeenAt stays empty until a test stores a time.
Device player(const QString& id, const QString& name = {})
{
    Device d;
    d.id = id;
    d.name = name;
    d.ip = QStringLiteral("192.168.1.20");
    return d;
}

SavedPlaylist programme(const QString& localId, const QString& name)
{
    return SavedPlaylist({.localId = localId, .name = name});
}

// The platform is declared before the store, so it is built first and destroyed last.
class LocalStoreTest : public ::testing::Test {
protected:
    FakePreferenceStore& prefs() { return platform_.preferences(); }

    // Looks straight into the fake's values and not through its read call. A value that is not
    // text makes std::get throw, which fails the test.
    std::optional<QString> stored(const QString& key)
    {
        const auto it = platform_.preferences().values().find(key);
        if (it == platform_.preferences().values().end())
            return std::nullopt;
        return std::get<QString>(*it);
    }

    void store(const QString& key, const char* text) { prefs().setString(key, QString::fromUtf8(text)); }

    // Reads the order from the stored text itself, without the store's own parsing. The name of
    // the id field is passed in because each list uses another one: localId, id or deviceId.
    QStringList storedIds(const QString& key, const char* idKey)
    {
        QStringList ids;
        for (const Json& record : Json::parse(stored(key).value().toStdString()))
            ids << QString::fromStdString(record.at(idKey).get<std::string>());
        return ids;
    }

    QStringList deviceNames()
    {
        QStringList names;
        for (const Device& d : runTask(store_.loadDevices()))
            names << d.id + QLatin1Char('=') + d.name;
        return names;
    }

    TestPlatform platform_;
    LocalStore store_;
};

TEST_F(LocalStoreTest, MissingOrEmptyListsReadAsEmptyAndWriteNothing)
{
    // The first round has no keys at all, the second has keys holding an empty text, which is not
    // valid JSON and must still read as an empty list.
    for (const bool present : {false, true}) {
        if (present) {
            for (const QString& key : {LocalStore::playlistsKey, LocalStore::devicesKey, LocalStore::schedulesKey})
                store(key, "");
        }
        // Taken after the keys are filled, since filling them counts as writing too.
        const int writes = prefs().writeCount();
        EXPECT_TRUE(runTask(store_.loadPlaylists()).isEmpty());
        EXPECT_TRUE(runTask(store_.loadDevices()).isEmpty());
        EXPECT_TRUE(runTask(store_.loadSchedules()).isEmpty());
        EXPECT_FALSE(runTask(store_.loadScheduleForDevice(QStringLiteral("a"))).has_value());
        EXPECT_EQ(prefs().writeCount(), writes) << "present: " << present;
    }
}

TEST_F(LocalStoreTest, UpsertReplacesInPlaceOrAppendsAndRemoveDropsEveryMatch)
{
    runTask(store_.saveDevices({player("a", "A"), player("b", "B"), player("c", "C")}));
    EXPECT_EQ(storedIds(LocalStore::devicesKey, "id"), (QStringList{"a", "b", "c"}));

    runTask(store_.upsertDevice(player("b", "B2")));
    runTask(store_.upsertDevice(player("d", "D")));
    // Another instance sees the same stored list.
    LocalStore other;
    // Collected by hand because deviceNames reads through store_, and the point here is that a
    // second instance finds the same list.
    QStringList names;
    for (const Device& d : runTask(other.loadDevices()))
        names << d.id + QLatin1Char('=') + d.name;
    EXPECT_EQ(names, (QStringList{"a=A", "b=B2", "c=C", "d=D"}));

    // Two records with one id: upsert replaces the first, remove drops both.
    store(LocalStore::devicesKey, R"([{"id":"x","name":"1"},{"id":"y"},{"id":"x","name":"2"}])");
    runTask(store_.upsertDevice(player("x", "new")));
    // A record stored without a name reads with an empty one, hence "y=".
    EXPECT_EQ(deviceNames(), (QStringList{"x=new", "y=", "x=2"}));
    runTask(store_.removeDevice(QStringLiteral("x")));
    EXPECT_EQ(deviceNames(), (QStringList{"y="}));

    // Removing an unknown id writes the list back unchanged.
    const QString before = stored(LocalStore::devicesKey).value();
    // A removal costs exactly one write even when nothing matches, so the number of writes does
    // not tell whether an id was found.
    const int writes = prefs().writeCount();
    runTask(store_.removeDevice(QStringLiteral("inconnu")));
    EXPECT_EQ(prefs().writeCount(), writes + 1);
    EXPECT_EQ(stored(LocalStore::devicesKey), before);
}

TEST_F(LocalStoreTest, ProgrammesAndSchedulesUseTheirOwnKeysAndIds)
{
    runTask(store_.upsertPlaylist(programme("p1", "Accueil")));
    runTask(store_.upsertPlaylist(programme("p2", "Hall")));
    runTask(store_.upsertPlaylist(programme("p1", "Accueil 2")));
    runTask(store_.removePlaylist(QStringLiteral("p2")));
    const QList<SavedPlaylist> programmes = runTask(store_.loadPlaylists());
    ASSERT_EQ(programmes.size(), 1);
    EXPECT_EQ(programmes[0].name(), QStringLiteral("Accueil 2"));
    EXPECT_EQ(storedIds(LocalStore::playlistsKey, "localId"), (QStringList{"p1"}));

    runTask(store_.upsertSchedule(DeviceSchedule(QStringLiteral("a"), {QStringLiteral("p1")})));
    runTask(store_.upsertSchedule(DeviceSchedule(QStringLiteral("b"))));
    // The second schedule for "a" replaces the first one whole and in its place: the order stays
    // a, b, and p2 takes over from p1 instead of joining it.
    runTask(store_.upsertSchedule(DeviceSchedule(QStringLiteral("a"), {QStringLiteral("p2")})));
    EXPECT_EQ(storedIds(LocalStore::schedulesKey, "deviceId"), (QStringList{"a", "b"}));
    const auto schedule = runTask(store_.loadScheduleForDevice(QStringLiteral("a")));
    ASSERT_TRUE(schedule.has_value());
    EXPECT_EQ(schedule->programIds, QStringList{QStringLiteral("p2")});
    EXPECT_FALSE(runTask(store_.loadScheduleForDevice(QStringLiteral("c"))).has_value());

    // Removing a player keeps its schedule.
    runTask(store_.upsertDevice(player("a")));
    runTask(store_.removeDevice(QStringLiteral("a")));
    EXPECT_TRUE(runTask(store_.loadScheduleForDevice(QStringLiteral("a"))).has_value());
    EXPECT_TRUE(runTask(store_.loadDevices()).isEmpty());
}

TEST_F(LocalStoreTest, UnreadableListFailsEveryUseAndStaysAsStored)
{
    // Two texts that do not parse, then valid JSON of the wrong shape: an object, a string that
    // merely contains a list, a list of numbers, and records whose id or port is of the wrong
    // kind. One bad record fails the whole list; it is not skipped.
    const char* const texts[] = {
        "pas du json",
        "[{\"id\":\"a\"},",
        "{}",
        "\"[]\"",
        "[1]",
        "[{\"id\":5}]",
        "[{\"id\":\"a\",\"port\":\"8090\"}]",
    };
    using Operation = std::function<void(LocalStore&)>;
    // The update's change does nothing, so a failure can come from reading the list and from
    // nothing else.
    const std::vector<std::pair<const char*, Operation>> operations = {
        {"load", [](LocalStore& s) { runTask(s.loadDevices()); }},
        {"upsert", [](LocalStore& s) { runTask(s.upsertDevice(player("a"))); }},
        {"remove", [](LocalStore& s) { runTask(s.removeDevice(QStringLiteral("a"))); }},
        {"update", [](LocalStore& s) { runTask(s.updateDeviceIfPresent(QStringLiteral("a"), [](Device&) {})); }},
    };
    for (const char* text : texts) {
        store(LocalStore::devicesKey, text);
        const int writes = prefs().writeCount();
        for (const auto& [name, operation] : operations) {
            // Parse errors and type errors share this base class, so one expectation covers every
            // text.
            EXPECT_THROW(operation(store_), nlohmann::ordered_json::exception) << name << " on " << text;
            // Checked after each operation: had an upsert taken the list for empty, it would have
            // replaced the text with one player and lost the rest.
            EXPECT_EQ(stored(LocalStore::devicesKey), QString::fromUtf8(text)) << name;
        }
        EXPECT_EQ(prefs().writeCount(), writes) << text;
    }

    // The other lists fail the same way, each alone.
    store(LocalStore::playlistsKey, "[{\"localId\":3}]");
    store(LocalStore::schedulesKey, "[\"a\"]");
    EXPECT_THROW(runTask(store_.loadPlaylists()), nlohmann::ordered_json::exception);
    EXPECT_THROW(runTask(store_.upsertPlaylist(programme("p", "P"))), nlohmann::ordered_json::exception);
    EXPECT_THROW(runTask(store_.removePlaylist(QStringLiteral("p"))), nlohmann::ordered_json::exception);
    EXPECT_THROW(runTask(store_.upsertSchedule(DeviceSchedule(QStringLiteral("a")))), nlohmann::ordered_json::exception);
    EXPECT_THROW(runTask(store_.loadScheduleForDevice(QStringLiteral("a"))), nlohmann::ordered_json::exception);
    EXPECT_EQ(stored(LocalStore::playlistsKey), QStringLiteral("[{\"localId\":3}]"));
    EXPECT_EQ(stored(LocalStore::schedulesKey), QStringLiteral("[\"a\"]"));
}

TEST_F(LocalStoreTest, PreferenceStoreFailuresReachTheCaller)
{
    prefs().setFailWrites(true);
    EXPECT_THROW(runTask(store_.upsertDevice(player("a"))), PreferenceStoreError);
    EXPECT_THROW(runTask(store_.savePlaylists({})), PreferenceStoreError);
    prefs().setFailWrites(false);
    // The failed writes left no trace, not even an empty list.
    EXPECT_FALSE(stored(LocalStore::devicesKey).has_value());

    // A failed change gives the list back to the next one.
    prefs().setFailReads(true);
    EXPECT_THROW(runTask(store_.loadDevices()), PreferenceStoreError);
    prefs().setFailReads(false);
    // Changes to a list wait for one another, so a failure that kept its turn would leave this
    // upsert waiting until the task's time limit.
    runTask(store_.upsertDevice(player("a")));
    EXPECT_EQ(deviceNames(), QStringList{QStringLiteral("a=")});
}

// The players tab checks every player at once and stores each one as soon as
// its check answers.
QCoro::Task<void> checkThenStore(LocalStore& store, Device device, int delayMs)
{
    if (delayMs >= 0) {
        QTimer timer;
        timer.start(delayMs);
        co_await timer;
    }
    device.lastSeenAt = QDateTime::currentDateTime();
    co_await store.upsertDevice(device);
}

TEST_F(LocalStoreTest, TwentyConcurrentUpsertsAreAllStored)
{
    std::vector<QCoro::Task<void>> checks;
    std::vector<std::unique_ptr<LocalStore>> stores;
    for (int i = 0; i < 20; ++i) {
        // Each check has a store of its own, so the changes must queue across instances; a queue
        // inside each object would not be enough.
        stores.push_back(std::make_unique<LocalStore>());
        // Some start at once, the others answer in scrambled order.
        const int delay = i % 4 == 0 ? -1 : (i * 7) % 13;
        checks.push_back(checkThenStore(*stores.back(), player(QStringLiteral("p%1").arg(i)), delay));
    }
    // All checks are already running. This collects them one by one, and the order of waiting does
    // not decide the order of storing.
    for (auto& check : checks)
        runTask(std::move(check));

    const QList<Device> devices = runTask(store_.loadDevices());
    ASSERT_EQ(devices.size(), 20);
    QStringList ids;
    for (const Device& d : devices) {
        ids << d.id;
        EXPECT_TRUE(d.lastSeenAt.has_value());
    }
    // Sorting and dropping duplicates shows that the 20 records are 20 different players, not one
    // stored twice in place of another.
    ids.sort();
    ids.removeDuplicates();
    EXPECT_EQ(ids.size(), 20);
}

TEST_F(LocalStoreTest, ConditionalUpdateNeverBringsBackARemovedPlayer)
{
    runTask(store_.saveDevices({player("a", "A"), player("b", "B")}));

    // The removal is asked for before the late check stores its result.
    auto removal = store_.removeDevice(QStringLiteral("a"));
    // Started before the removal has been awaited, so the two overlap. An upsert at this point
    // would append the player again.
    auto update = store_.updateDeviceIfPresent(QStringLiteral("a"), [](Device& d) { d.name = QStringLiteral("revenu"); });
    runTask(std::move(removal));
    // False tells the caller that the player was gone and nothing was changed.
    EXPECT_FALSE(runTask(std::move(update)));
    EXPECT_EQ(deviceNames(), QStringList{QStringLiteral("b=B")});

    const int writes = prefs().writeCount();
    // The change is applied to the record as stored at that moment, so it sets the time and leaves
    // the other fields alone.
    EXPECT_TRUE(runTask(store_.updateDeviceIfPresent(QStringLiteral("b"), [](Device& d) {
        d.lastSeenAt = QDateTime::currentDateTime();
    })));
    EXPECT_EQ(prefs().writeCount(), writes + 1);
    const QList<Device> devices = runTask(store_.loadDevices());
    ASSERT_EQ(devices.size(), 1);
    EXPECT_EQ(devices[0].name, QStringLiteral("B"));  // the stored record, not a stale copy
    EXPECT_TRUE(devices[0].lastSeenAt.has_value());
}

// The answers of a check of many players: each asks to store its player's
// time last seen after its own delay.
QCoro::Task<bool> answerThenMark(Device device, int delayMs)
{
    QTimer timer;
    timer.start(delayMs);
    co_await timer;
    const QDateTime seen = QDateTime::currentDateTime();
    std::function<void(Device&)> mark = [seen](Device& stored) { stored.lastSeenAt = seen; };
    co_return co_await LocalStore().updateDeviceIfPresent(device.id, std::move(mark));
}

TEST_F(LocalStoreTest, ACheckOfManyPlayersWritesTheListAFewTimes)
{
    QList<Device> stored;
    for (int i = 0; i < 100; ++i)
        stored << player(QStringLiteral("p%1").arg(i));
    runTask(store_.saveDevices(stored));

    // The same crowd of answers runs twice, first with working writes and then with failing ones,
    // on the list the first round left.
    for (const bool failing : {false, true}) {
        const int writes = prefs().documentWriteCount(LocalStore::devicesKey);
        prefs().setFailWrites(failing);
        // The delays i * 37 % 150 begin 0, 37, 74, 111, 148, 35. As 37 and 150 share no factor,
        // all 110 are different and spread over 150 ms.
        std::vector<QCoro::Task<bool>> answers;
        // 100 stored players and 10 removed meanwhile answer in scrambled order.
        for (int i = 0; i < 110; ++i)
            answers.push_back(answerThenMark(player(QStringLiteral("p%1").arg(i)), (i * 37) % 150));
        int found = 0, failed = 0;
        // Each answer is awaited in its own try block, so one failure does not keep the others
        // from being counted.
        for (auto& answer : answers) {
            try {
                found += runTask(std::move(answer)) ? 1 : 0;
            } catch (const PreferenceStoreError&) {
                ++failed;
            }
        }
        prefs().setFailWrites(false);
        const int written = prefs().documentWriteCount(LocalStore::devicesKey) - writes;
        if (failing) {
            // Every change waiting on the failed write learns of it.
            EXPECT_EQ(failed, 110);
            EXPECT_EQ(written, 0);
        } else {
            // The ten answers from p100 on find no record and return false without failing.
            EXPECT_EQ(found, 100);
            EXPECT_EQ(failed, 0);
            EXPECT_GE(written, 1);
            // One write for each answer would make about a hundred. The small bound shows that
            // changes arriving close together are gathered into one.
            EXPECT_LE(written, 3);
            for (const Device& d : runTask(store_.loadDevices()))
                EXPECT_TRUE(d.lastSeenAt.has_value()) << d.id.toStdString();
        }
    }
}

TEST_F(LocalStoreTest, ASlowWriteLeavesTheEventLoopRunning)
{
    // Makes each write of a list take 600 ms, long enough for a blocked event loop to stand out
    // from ordinary delays.
    prefs().setDocumentWriteDelay(600);
    QElapsedTimer clock;
    qint64 longest = 0;
    QTimer turns;
    // With an interval of zero the timer fires on every turn of the loop, so the longest gap
    // between two firings is the longest time the loop stood still.
    turns.setInterval(0);
    QObject::connect(&turns, &QTimer::timeout, [&] { longest = std::max(longest, clock.restart()); });
    clock.start();
    turns.start();
    QElapsedTimer total;
    total.start();
    runTask(store_.upsertPlaylist(programme(QStringLiteral("p1"), QStringLiteral("Accueil"))));
    turns.stop();
    // Makes sure the slow write really took place and was awaited; without it, a short gap would
    // prove nothing.
    EXPECT_GE(total.elapsed(), 600);
    // Generous: the write itself takes 600 ms.
    EXPECT_LT(longest, 300);
    EXPECT_EQ(storedIds(LocalStore::playlistsKey, "localId"), QStringList{"p1"});
}

// ---- Stored form ---------------------------------------------------------------

// Programmes holding an item of every kind (and of a kind this version does
// not know) with every sort of value: texts to escape, accents, whole and
// real numbers, nested extra keys, local paths and a legal board's files.
QList<SavedPlaylist> everyKindOfProgramme()
{
    // Three programmes, each with one item for every kind plus one. Every item carries the same
    // full set of fields whatever its kind, so each kind meets values it has no use for.
    QList<SavedPlaylist> list;
    for (int p = 0; p < 3; ++p) {
        Json items = Json::array();
        // The bound is inclusive on purpose: the last turn lies one past the known kinds and takes
        // the unknown name.
        for (int t = 0; t <= playlistItemTypeCount; ++t) {
            const std::string type = t < playlistItemTypeCount
                                         ? playlistItemTypeWireNameUtf8(PlaylistItemType(t))
                                         : "panneau_futur";
            Json item = Json::parse(R"({"id":"","type":"","durationSec":7,"fileName":"vacances été.JPG",
                "text":"Réunion « équipe » \"B\" \\ à 9 h\n\ttab \u0001 😀","bgColor":"#0B3D5C",
                "textColor":"#FFFFFF","fontSize":52.5,"fontFamily":"Inter","textAlign":"left","mute":true,
                "fit":"contain","transition":"none","theme":"light","url":"https://exemple.fr/a?b=1&c=2",
                "city":"Saint-Étienne,FR","units":"metric","module":{"hands":true,"ratio":0.1,"big":12345678901234,
                "list":[1,-2,3.25,null,"x",{"k":[]}]},"zeta":1e300,"alpha":-0.0,
                "_localFilePath":"/home/op/Documents/vorlane_media/a b.jpg","_batchGroupId":"lot-1",
                "_meetingRoomBgImagePath":"/home/op/Documents/vorlane_media/fond.png",
                "_legalFiles":{"arrêté n°1.pdf":"/home/op/Documents/vorlane_media/x.pdf"},"_note":"à garder"})");
            // The id and the type are already in the template as empty texts. Filling them in
            // keeps their place at the front, whereas ordered_json would add a new key at the end.
            item["id"] = "item-" + std::to_string(p) + "-" + std::to_string(t);
            item["type"] = type;
            items.push_back(std::move(item));
        }
        Json programme = Json{{"localId", "prog-" + std::to_string(p)},
                              {"name", "Programme n°" + std::to_string(p) + " « accueil »"},
                              {"loop", p != 1},
                              {"items", std::move(items)},
                              {"overlay", Json::parse(R"({"enabled":true,"logoLocalPath":"/m/logo.png","position":"top-left"})")},
                              {"theme", "dark"},
                              {"updatedAt", "2026-03-05T14:07:09.123"}};
        // Only the last programme has these fields, so the fixture covers both their presence and
        // their absence. In the same way, programme 1 alone has loop set to false.
        if (p == 2) {
            programme["lastSentToDeviceId"] = "écran-1";
            programme["lastSentVersion"] = "v-42";
            programme["roundScreen"] = true;
        }
        list.append(SavedPlaylist::fromJson(programme));
    }
    return list;
}

// The stored list keeps exactly the text it has always had: a change of how
// it is written leaves the stored bytes as they were.
// VT_WRITE_STORE_FIXTURE=1 writes the fixture again.
TEST_F(LocalStoreTest, TheStoredFormOfProgrammesIsKeptByteForByte)
{
    const QString fixture = fixturePath(QStringLiteral("store/programmes.json"));
    runTask(store_.savePlaylists(everyKindOfProgramme()));
    const QByteArray written = stored(LocalStore::playlistsKey).value().toUtf8();
    // In this mode the test compares nothing: it replaces the fixture with what was just written
    // and ends, so any change shows up in the file and not as a failure.
    if (qEnvironmentVariableIsSet("VT_WRITE_STORE_FIXTURE")) {
        QFile out(fixture);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(written);
        return;
    }
    QFile in(fixture);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly)) << fixture.toStdString();
    const QByteArray expected = in.readAll();
    // Compared as standard strings so that GoogleTest prints the two texts when they differ.
    EXPECT_EQ(written.toStdString(), expected.toStdString());

    // Read back and written again, the list gives the same bytes.
    prefs().setString(LocalStore::playlistsKey, QString::fromUtf8(expected));
    const QList<SavedPlaylist> read = runTask(store_.loadPlaylists());
    ASSERT_EQ(read.size(), 3);
    runTask(store_.savePlaylists(read));
    EXPECT_EQ(stored(LocalStore::playlistsKey).value().toUtf8().toStdString(), expected.toStdString());
}

}  // namespace
