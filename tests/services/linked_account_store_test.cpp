/*
 * Checks how linked accounts are split between two stores: the record goes into the preferences as
 * JSON, its secret into the secure store under a name built from the preference key and the
 * record's id. Tests drive the API classes' own save and read calls to completion, then look
 * underneath at both fakes to see what was really kept. Some do the reverse, planting a text or an
 * entry by hand and reading it through the API. The cases cover single records, the Microsoft 365
 * list, pending links, unreadable data, a failing secure store and overlapping changes.
 */
#include "services/canva_api.h"
#include "services/linked_account_store.h"
#include "services/meta_api.h"
#include "services/ms365_api.h"
#include "services/tiktok_api.h"
#include "support/coro_test_helpers.h"
#include "support/test_platform.h"

#include <gtest/gtest.h>

#include <functional>

using Json = nlohmann::ordered_json;

namespace {

// The API functions take no store argument and work on the fakes held by the platform. GoogleTest
// builds a new fixture for each test, so no record or entry passes from one test to the next.
class LinkedAccountStoreTest : public ::testing::Test {
protected:
    FakePreferenceStore& prefs() { return platform.preferences(); }
    FakeSecureStore& secure() { return platform.secureStore(); }

    // The preference text as stored, secrets and all if there were any.
    std::optional<QString> raw(const QString& key) { return prefs().getString(key); }
    // A missing key is parsed as JSON null instead of failing here, so the caller's own check on
    // the value is what fails.
    Json rawJson(const QString& key) { return Json::parse(raw(key).value_or("null").toStdString()); }

    // An absent entry gives nullopt, which stays distinct from an entry that holds an empty text.
    std::optional<QString> entry(const QString& key, const QString& id)
    {
        const auto it = secure().entries().find(LinkedAccountStore::entryName(key, id));
        return it == secure().entries().end() ? std::nullopt : std::optional(*it);
    }

    TestPlatform platform;
};

// What the single-record keys have in common, whatever the record type.
struct SingleKey {
    const char* name;
    QString key;
    std::function<void(const QString& id, const QString& secret)> save;
    std::function<void()> remove;
    std::function<std::optional<std::pair<QString, QString>>()> read;  // id and secret
};

// Works for any record type with id and secret members, which lets one test compare Canva, Meta
// and TikTok records in the same form.
template<class Record>
std::optional<std::pair<QString, QString>> idAndSecret(const std::optional<Record>& record)
{
    if (!record)
        return std::nullopt;
    return std::pair(record->id, record->secret);
}

// Established and pending links of one service have a row each, because they are stored under
// different keys. For all of these keys, removing is saving nullopt. The lambdas run each task to
// its end, so the test body can stay sequential.
std::vector<SingleKey> singleKeys()
{
    return {
        {"canva", CanvaApi::connectionKey,
         [](const QString& id, const QString& s) { runTask(CanvaApi::save(CanvaConnection{id, s, "Atelier"})); },
         [] { runTask(CanvaApi::save(std::nullopt)); }, [] { return idAndSecret(runTask(CanvaApi::saved())); }},
        {"canva pending", CanvaApi::pendingKey,
         [](const QString& id, const QString& s) { runTask(CanvaApi::savePending(CanvaConnection{id, s, ""})); },
         [] { runTask(CanvaApi::savePending(std::nullopt)); },
         [] { return idAndSecret(runTask(CanvaApi::pending())); }},
        {"meta", MetaApi::connectionKey,
         [](const QString& id, const QString& s) {
             runTask(MetaApi::save(MetaConnection{id, s, MetaPage{"p", "Mairie", "", false}}));
         },
         [] { runTask(MetaApi::save(std::nullopt)); }, [] { return idAndSecret(runTask(MetaApi::saved())); }},
        {"meta pending", MetaApi::pendingKey,
         [](const QString& id, const QString& s) { runTask(MetaApi::savePending(MetaConnection{id, s, {}})); },
         [] { runTask(MetaApi::savePending(std::nullopt)); },
         [] { return idAndSecret(runTask(MetaApi::pending())); }},
        {"tiktok", TikTokApi::connectionKey,
         [](const QString& id, const QString& s) {
             runTask(TikTokApi::save(TikTokConnection{id, s, "Mairie", true, false}));
         },
         [] { runTask(TikTokApi::save(std::nullopt)); }, [] { return idAndSecret(runTask(TikTokApi::saved())); }},
        {"tiktok pending", TikTokApi::pendingKey,
         [](const QString& id, const QString& s) {
             runTask(TikTokApi::savePending(TikTokConnection{id, s, "", true, true}));
         },
         [] { runTask(TikTokApi::savePending(std::nullopt)); },
         [] { return idAndSecret(runTask(TikTokApi::pending())); }},
    };
}

TEST_F(LinkedAccountStoreTest, SecretsLiveInTheSecureStoreOnly)
{
    // All rows share one platform, so each must remove what it saved; the check after the loop
    // would show an entry that any of them left behind.
    for (const SingleKey& k : singleKeys()) {
        SCOPED_TRACE(k.name);
        k.save("link-1", "secret-one");
        const Json stored = rawJson(k.key);
        EXPECT_EQ(stored.at("id"), "link-1");
        // The first check rules out a secret field at the top of the record, the second looks for
        // the value itself anywhere in the text, nested fields included.
        EXPECT_FALSE(stored.contains("secret"));
        EXPECT_FALSE(raw(k.key)->contains("secret-one"));
        EXPECT_EQ(entry(k.key, "link-1"), "secret-one");
        EXPECT_EQ(k.read(), std::pair(QStringLiteral("link-1"), QStringLiteral("secret-one")));

        // Another link in its place: the former secret goes.
        k.save("link-2", "secret-two");
        // The entry name contains the id, so saving link-2 does not overwrite link-1's entry. It
        // has to be deleted as such, or it would stay with no record pointing to it.
        EXPECT_FALSE(entry(k.key, "link-1"));
        EXPECT_EQ(entry(k.key, "link-2"), "secret-two");

        k.remove();
        EXPECT_FALSE(raw(k.key));
        EXPECT_FALSE(entry(k.key, "link-2"));
        EXPECT_FALSE(k.read());
    }
    EXPECT_TRUE(secure().entries().isEmpty());
}

TEST_F(LinkedAccountStoreTest, OlderTextWithItsSecretMovesOnTheNextWrite)
{
    // No secure entry exists for "m" at this point, so the secret that is read can come from
    // nowhere but the record's own text.
    prefs().setString(MetaApi::connectionKey, R"({"id":"m","secret":"old-secret"})");
    const auto meta = runTask(MetaApi::saved());
    ASSERT_TRUE(meta);
    EXPECT_EQ(meta->secret, "old-secret");
    EXPECT_FALSE(meta->page);

    // The copy made by withPage carries the id and the secret along, so this ordinary save is what
    // takes the secret out of the text and creates the entry.
    runTask(MetaApi::save(meta->withPage(MetaPage{"p", "Mairie", "", false})));
    EXPECT_FALSE(raw(MetaApi::connectionKey)->contains("old-secret"));
    EXPECT_EQ(entry(MetaApi::connectionKey, "m"), "old-secret");
    EXPECT_EQ(runTask(MetaApi::saved())->secret, "old-secret");

    prefs().setString(Ms365Api::connectionsKey,
                      R"([{"id":"a","secret":"sa","name":"A"},{"id":"b","secret":"sb","domains":["b.fr"]}])");
    ASSERT_EQ(runTask(Ms365Api::saved()).size(), 2);
    // Keeping "c" rewrites the whole list, so the secrets of "a" and "b" move as well although
    // neither record was changed.
    runTask(Ms365Api::keep(Ms365Connection{"c", "sc", "", "", {}}));
    EXPECT_FALSE(raw(Ms365Api::connectionsKey)->contains("secret"));
    // The planted secrets are the letter s followed by the id: "a" must give "sa", and so on.
    for (const char* id : {"a", "b", "c"})
        EXPECT_EQ(entry(Ms365Api::connectionsKey, id), QStringLiteral("s") + id);
    QStringList ids;
    for (const Ms365Connection& org : runTask(Ms365Api::saved()))
        ids << org.id + "=" + org.secret;
    EXPECT_EQ(ids, QStringList({"a=sa", "b=sb", "c=sc"}));
}

TEST_F(LinkedAccountStoreTest, UnreadableRecordsReadAsNoneAndStay)
{
    // Where withEntry is true, a secret for "m" is ready in the secure store, so the text alone
    // makes the record unreadable. In the last case a secret that is a number is refused outright,
    // without falling back on that entry.
    const struct {
        const char* what;
        const char* text;
        bool withEntry;
    } cases[] = {
        {"secure entry missing", R"({"id":"m"})", false},
        {"no id", R"({"secret":"s"})", false},
        {"not JSON", "{oops", true},
        {"a number", "42", true},
        {"secret of another kind", R"({"id":"m","secret":7})", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears the entry of the case before, which would otherwise make a record readable that
        // is meant to lack its secret.
        secure().clear();
        if (c.withEntry)
            secure().setEntry(LinkedAccountStore::entryName(MetaApi::connectionKey, "m"), "s");
        prefs().setString(MetaApi::connectionKey, c.text);
        EXPECT_FALSE(runTask(MetaApi::saved()));
        // Reading must not tidy up: the text stays as it was, even when nothing could be made of
        // it.
        EXPECT_EQ(raw(MetaApi::connectionKey), c.text);
    }

    // An object where a list is expected reads as an empty list, not as a list of one.
    prefs().setString(Ms365Api::connectionsKey, R"({"id":"a"})");
    EXPECT_TRUE(runTask(Ms365Api::saved()).isEmpty());
    secure().setEntry(LinkedAccountStore::entryName(Ms365Api::connectionsKey, "b"), "sb");
    // List elements are judged one by one. "a" has no entry and 7 is no record, so both are passed
    // over, while "b" between them is still read.
    prefs().setString(Ms365Api::connectionsKey, R"([{"id":"a"},{"id":"b"},7])");
    const QList<Ms365Connection> orgs = runTask(Ms365Api::saved());
    ASSERT_EQ(orgs.size(), 1);
    EXPECT_EQ(orgs[0].secret, "sb");
}

TEST_F(LinkedAccountStoreTest, Ms365OrganisationList)
{
    runTask(Ms365Api::keep(Ms365Connection{"a", "sa", "KA", "A", {"a.fr"}}));
    runTask(Ms365Api::keep(Ms365Connection{"b", "sb", "KB", "B", {"b.fr"}}));
    // Comparing the dumped text also pins the order of the fields, which ordered_json keeps as
    // inserted, and shows that no secret field is written.
    EXPECT_EQ(rawJson(Ms365Api::connectionsKey).dump(),
              R"([{"id":"a","screenKey":"KA","name":"A","domains":["a.fr"]},)"
              R"({"id":"b","screenKey":"KB","name":"B","domains":["b.fr"]}])");

    // Kept again: new fields, moved to the end.
    runTask(Ms365Api::keep(Ms365Connection{"a", "sa", "KA2", "A", {"a.fr"}}));
    QList<Ms365Connection> orgs = runTask(Ms365Api::saved());
    ASSERT_EQ(orgs.size(), 2);
    EXPECT_EQ(orgs[0].id, "b");
    // The extra parentheses are needed because braces do not shield commas from the preprocessor,
    // which would split the value into several macro arguments.
    EXPECT_EQ(orgs[1], (Ms365Connection{"a", "sa", "KA2", "A", {"a.fr"}}));

    runTask(Ms365Api::remove("a"));
    EXPECT_FALSE(entry(Ms365Api::connectionsKey, "a"));
    EXPECT_EQ(entry(Ms365Api::connectionsKey, "b"), "sb");
    runTask(Ms365Api::remove("b"));
    // An emptied list stays stored as "[]", unlike the single records, whose key disappears when
    // they are removed.
    EXPECT_EQ(raw(Ms365Api::connectionsKey), "[]");
    EXPECT_TRUE(secure().entries().isEmpty());
}

TEST_F(LinkedAccountStoreTest, Ms365PendingLink)
{
    // The 123 milliseconds and the late hour are there for the round trip: the text holds local
    // time without an offset and must give back the same instant, to the millisecond.
    const QDateTime started(QDate(2026, 3, 5), QTime(23, 30, 5, 123));
    const Ms365Connection org{"p", "sp", "", "", {}};
    runTask(Ms365Api::savePending(org, "https://login.example/authorize?x=1", started));
    EXPECT_EQ(rawJson(Ms365Api::pendingKey).dump(),
              R"({"connection":{"id":"p","screenKey":"","name":"","domains":[]},)"
              R"("link":"https://login.example/authorize?x=1","started":"2026-03-05T23:30:05.123"})");
    EXPECT_EQ(entry(Ms365Api::pendingKey, "p"), "sp");
    EXPECT_EQ(runTask(Ms365Api::pending()),
              (Ms365PendingLink{org, "https://login.example/authorize?x=1", started}));

    // Without a start time: now.
    const QDateTime before = QDateTime::currentDateTime().addMSecs(-1);
    runTask(Ms365Api::savePending(org));
    const auto now = runTask(Ms365Api::pending());
    ASSERT_TRUE(now);
    // An empty link is a valid value here, whereas a text with no link field at all is refused
    // below.
    EXPECT_EQ(now->link, "");
    EXPECT_GE(now->started, before);

    // The entry for "p" still exists, so each text fails for its own flaw: no connection, no link,
    // a start time that is a number, a start time that is no date.
    for (const char* text : {R"({"link":"l","started":"2026-03-05T23:30:05.123"})",
                             R"({"connection":{"id":"p"},"started":"2026-03-05T23:30:05.123"})",
                             R"({"connection":{"id":"p"},"link":"l","started":5})",
                             R"({"connection":{"id":"p"},"link":"l","started":"hier"})"}) {
        prefs().setString(Ms365Api::pendingKey, text);
        EXPECT_FALSE(runTask(Ms365Api::pending())) << text;
    }

    // The text left by the loop reads as no pending link, yet removing it must still delete the
    // secret of "p".
    runTask(Ms365Api::savePending(std::nullopt));
    EXPECT_FALSE(raw(Ms365Api::pendingKey));
    EXPECT_FALSE(entry(Ms365Api::pendingKey, "p"));
}

TEST_F(LinkedAccountStoreTest, PendingAndEstablishedLinksKeepTheirOwnEntries)
{
    const TikTokConnection link{"t", "st", "", true, true};
    runTask(TikTokApi::savePending(link));
    // The link is established before the pending one is dropped. Both have the id "t", so with one
    // shared entry name, dropping the pending link would delete the secret just saved.
    runTask(TikTokApi::save(link.withStatus(Json{{"name", "Mairie"}})));
    runTask(TikTokApi::savePending(std::nullopt));
    EXPECT_FALSE(entry(TikTokApi::pendingKey, "t"));
    const auto saved = runTask(TikTokApi::saved());
    ASSERT_TRUE(saved);
    EXPECT_EQ(*saved, (TikTokConnection{"t", "st", "Mairie", true, true}));
}

TEST_F(LinkedAccountStoreTest, WithoutASecureStoreNothingIsStoredInTheClear)
{
    // Both records are put in place while the secure store still works, so the loop can show that
    // failing calls leave them alone.
    prefs().setString(CanvaApi::connectionKey, R"({"id":"c","name":"x"})");
    secure().setEntry(LinkedAccountStore::entryName(CanvaApi::connectionKey, "c"), "sc");
    runTask(Ms365Api::keep(Ms365Connection{"a", "sa", "", "", {}}));
    const std::optional<QString> list = raw(Ms365Api::connectionsKey);

    for (const auto kind : {SecureStoreError::Kind::Unavailable, SecureStoreError::Kind::AccessDenied}) {
        secure().setFailure(kind);
        try {
            // A try block instead of EXPECT_THROW, because the kind and the message of the
            // exception are checked too.
            runTask(CanvaApi::save(CanvaConnection{"c2", "sc2", ""}));
            ADD_FAILURE() << "saving without a secure store should fail";
        } catch (const SecureStoreError& e) {
            EXPECT_EQ(e.kind(), kind);
            EXPECT_FALSE(QString::fromUtf8(e.what()).isEmpty());
        }
        EXPECT_EQ(raw(CanvaApi::connectionKey), R"({"id":"c","name":"x"})");
        // Reading a single record gives none when the secure store fails, whereas changing one
        // throws.
        EXPECT_FALSE(runTask(CanvaApi::saved()));

        // A list is never written back from what could not be read.
        EXPECT_THROW(runTask(Ms365Api::keep(Ms365Connection{"b", "sb", "", "", {}})), SecureStoreError);
        // Even an id that is not in the list fails, since the list has to be read before anything
        // can be removed from it.
        EXPECT_THROW(runTask(Ms365Api::remove("zzz")), SecureStoreError);
        EXPECT_EQ(raw(Ms365Api::connectionsKey), list);
    }
    secure().setFailure(std::nullopt);
    // The former secret is still there once the store answers again, so the failed saves of "c2"
    // neither replaced nor deleted it.
    EXPECT_EQ(runTask(CanvaApi::saved())->secret, "sc");
    EXPECT_EQ(runTask(Ms365Api::saved()).size(), 1);
}

TEST_F(LinkedAccountStoreTest, ConcurrentChangesOfOneListAreAllKept)
{
    runTask(Ms365Api::keep(Ms365Connection{"x", "sx", "", "", {}}));
    // All started before any finishes: each waits for the secure store.
    auto first = Ms365Api::keep(Ms365Connection{"a", "sa", "", "", {}});
    // QCoro tasks start running when called, not when awaited, so all four changes overlap. If
    // each read the list straight away, all would see just "x" and the last write would win. The
    // expected order a, b, c shows that they are applied one after another as started.
    auto second = Ms365Api::keep(Ms365Connection{"b", "sb", "", "", {}});
    auto third = Ms365Api::remove("x");
    auto fourth = Ms365Api::keep(Ms365Connection{"c", "sc", "", "", {}});
    runTask(std::move(first));
    runTask(std::move(second));
    runTask(std::move(third));
    runTask(std::move(fourth));
    QStringList ids;
    for (const Ms365Connection& org : runTask(Ms365Api::saved()))
        ids << org.id;
    EXPECT_EQ(ids, QStringList({"a", "b", "c"}));
    EXPECT_FALSE(entry(Ms365Api::connectionsKey, "x"));
}

TEST(Ms365ConnectionIdOf, ReadsOnlySiteCredentials)
{
    // The prefix must match exactly, capitals included, and spaces around the value and after the
    // colon are dropped. An id that is empty after that counts as none.
    const struct {
        std::optional<QString> value;
        std::optional<QString> id;
    } cases[] = {
        {"  ms365site:   org-42   ", "org-42"},
        {"ms365site:abc", "abc"},
        {"ms365site:", std::nullopt},
        {"ms365site:    ", std::nullopt},
        {"ms365:abc", std::nullopt},
        {"MS365SITE:abc", std::nullopt},
        {"salle@mairie.fr", std::nullopt},
        {std::nullopt, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ms365ConnectionIdOf(c.value), c.id) << c.value.value_or("<none>").toStdString();
}

}  // namespace
