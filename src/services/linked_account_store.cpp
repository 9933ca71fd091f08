/*
 * Splits each link document between two stores: the JSON text goes to the preference store, and
 * each record's secret to the secure store under a name made of key and id. The public calls take
 * the key's mutex, then run load, store or both; those helpers take no lock and count on the
 * caller holding it. recordsOf alone knows the layouts. It hands out pointers into the document,
 * so load adds secrets and store strips them in place.
 */
#include "services/linked_account_store.h"

#include "platform/platform_services.h"
#include "platform/plugin_registry.h"
#include "platform/preference_store.h"
#include "platform/secure_store.h"
#include "utils/async_mutex.h"
#include "utils/json_members.h"

#include <QSet>

#include <map>
#include <memory>
#include <vector>

using Json = nlohmann::ordered_json;
using Layout = LinkedAccountStore::Layout;

namespace {

PreferenceStore& preferences()
{
    return PluginRegistry::instance().preferenceStore();
}

// One mutex per key, shared by every caller.
AsyncMutex& mutexOf(const QString& key)
{
    static std::map<QString, std::unique_ptr<AsyncMutex>> mutexes;
    // The first use of a key inserts an empty pointer, filled just below. Entries are never
    // erased, so the returned reference stays valid while coroutines wait on it.
    std::unique_ptr<AsyncMutex>& mutex = mutexes[key];
    if (!mutex)
        mutex = std::make_unique<AsyncMutex>();
    return *mutex;
}

// The record objects of a document.
std::vector<Json*> recordsOf(Json& document, Layout layout)
{
    // The pointers lead into `document` itself: they hold only while it is neither moved nor given
    // or stripped of elements.
    std::vector<Json*> records;
    switch (layout) {
    case Layout::Record:
        if (document.is_object())
            records.push_back(&document);
        break;
    case Layout::Connection:
        if (document.is_object()) {
            const auto it = document.find("connection");
            if (it != document.end() && it->is_object())
                records.push_back(&*it);
        }
        break;
    case Layout::List:
        if (document.is_array()) {
            for (Json& element : document) {
                if (element.is_object())
                    records.push_back(&element);
            }
        }
        break;
    }
    return records;
}

QSet<QString> idsOf(Json& document, Layout layout)
{
    QSet<QString> ids;
    for (Json* record : recordsOf(document, layout)) {
        if (const std::optional<QString> id = jsonTextMember(*record, "id"))
            ids.insert(*id);
    }
    return ids;
}

std::optional<Json> parse(const std::optional<QString>& text)
{
    if (!text)
        return std::nullopt;
    const std::string utf8 = text->toStdString();
    // With exceptions off, bad text comes back as a discarded value instead of a throw, so it ends
    // up as none, like an absent key.
    Json document = Json::parse(utf8, nullptr, false);
    if (document.is_discarded())
        return std::nullopt;
    return document;
}

// The ids of the records stored under `key` now.
QSet<QString> storedIds(const QString& key, Layout layout)
{
    std::optional<Json> document = parse(preferences().getString(key));
    return document ? idsOf(*document, layout) : QSet<QString>();
}

// Reads the document and joins the secrets; `strict`: a failing secure store
// throws instead of leaving records without their secret.
QCoro::Task<std::optional<Json>> load(QString key, Layout layout, bool strict)
{
    std::optional<Json> document = parse(preferences().getString(key));
    if (!document)
        co_return std::nullopt;
    const std::vector<Json*> records = recordsOf(*document, layout);
    for (Json* record : records) {
        if (record->contains("secret"))
            continue;  // written by an earlier version, secret and all
        const std::optional<QString> id = jsonTextMember(*record, "id");
        if (!id)
            continue;
        const QString entry = LinkedAccountStore::entryName(key, *id);
        std::optional<QString> secret;
        try {
            secret = co_await PlatformServices::secureStore().read(entry);
        } catch (const SecureStoreError&) {
            // Strict loading ends here, before update calls its change function. Otherwise this
            // record stays without "secret" and the loop goes on to the next.
            if (strict)
                throw;
        }
        if (secret)
            (*record)["secret"] = secret->toStdString();
    }
    co_return document;
}

// Removes the secure entries of `ids`. The records are already gone from the
// preference text, so a store that cannot be reached leaves a stray entry
// at worst, never a readable record.
QCoro::Task<void> removeEntries(QString key, QSet<QString> ids)
{
    for (const QString& id : ids) {
        const QString entry = LinkedAccountStore::entryName(key, id);
        // Caught per entry, so one failed removal does not keep the remaining ids from being
        // tried.
        try {
            co_await PlatformServices::secureStore().remove(entry);
        } catch (const SecureStoreError&) {
        }
    }
}

QCoro::Task<void> store(QString key, Layout layout, std::optional<Json> document)
{
    // Read before the text is replaced or removed: the old text is the only list of which secure
    // entries exist for this key.
    const QSet<QString> before = storedIds(key, layout);
    if (!document) {
        preferences().remove(key);
        co_await removeEntries(key, before);
        co_return;
    }
    const std::vector<Json*> records = recordsOf(*document, layout);
    for (Json* record : records) {
        const std::optional<QString> id = jsonTextMember(*record, "id");
        const std::optional<QString> secret = jsonTextMember(*record, "secret");
        if (id && secret) {
            const QString entry = LinkedAccountStore::entryName(key, *id);
            // A throw here leaves the coroutine before setString, so the old preference text stays
            // in place.
            co_await PlatformServices::secureStore().write(entry, *secret);
        }
        record->erase("secret");
    }
    preferences().setString(key, QString::fromStdString(document->dump()));
    // With ids a and b stored before and b and c in the new document, only a is gone. The entry of
    // b must stay, since its record still refers to it.
    const QSet<QString> gone = before - idsOf(*document, layout);
    co_await removeEntries(key, gone);
}

}  // namespace

QString LinkedAccountStore::entryName(const QString& key, const QString& id)
{
    // Key "links" and id "42" give "links/42". Reading, writing and removing all build the name
    // here, so another form would no longer find entries already stored.
    return key + QLatin1Char('/') + id;
}

QCoro::Task<std::optional<Json>> LinkedAccountStore::read(QString key, Layout layout)
{
    const AsyncMutex::Guard guard = co_await mutexOf(key).lock();
    co_return co_await load(key, layout, false);
}

QCoro::Task<void> LinkedAccountStore::write(QString key, Layout layout, std::optional<Json> document)
{
    const AsyncMutex::Guard guard = co_await mutexOf(key).lock();
    co_await store(key, layout, std::move(document));
}

QCoro::Task<void> LinkedAccountStore::update(QString key, Layout layout, Change change)
{
    // One guard spans load, change and store. The helpers are called directly because read and
    // write would ask for this same mutex again.
    const AsyncMutex::Guard guard = co_await mutexOf(key).lock();
    std::optional<Json> document = co_await load(key, layout, true);
    // `change` gets none for an absent or unreadable document, and returning none removes the key.
    // If it throws, nothing is written.
    std::optional<Json> changed = change(std::move(document));
    co_await store(key, layout, std::move(changed));
}
