#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>

// Keeps the link records of the maker's web service: each preference key holds
// one JSON document, and the "secret" of every record in it lives in the
// secure store instead, under an entry named after the key and the record's
// id. The preference text never holds a secret: the document is stored
// without them and gets them back when read.
//
// A document written by an earlier version with its secrets in the text is
// read with them; they move to the secure store the next time the key is
// written. Secure entries of records that leave a key (the key removed, a
// record replaced by another id, an element dropped from a list) are removed.
//
// Changes of one key take turns (a read-change-write of one key never
// interleaves with another), so concurrent changes are all kept.
class LinkedAccountStore {
public:
    using Json = nlohmann::ordered_json;

    // Where the records sit in a key's document.
    enum class Layout {
        Record,     // the document is one record
        Connection, // the record is the document's "connection" member
        List,       // the document is an array of records
    };

    // The document under `key` with the secrets joined back, or none when the
    // key is absent or its text is not JSON. A record whose secret cannot be
    // found (no entry, or the secure store fails) is left without "secret",
    // so reading it as a record gives none. A failure of the preference store
    // reaches the caller.
    static QCoro::Task<std::optional<Json>> read(QString key, Layout layout);

    // Stores `document` (none: removes the key). Secrets are written to the
    // secure store first: when it cannot keep them (SecureStoreError, whose
    // message is French), nothing changes.
    static QCoro::Task<void> write(QString key, Layout layout, std::optional<Json> document);

    // Reads the document, gives it to `change` and writes what it returns, as
    // one change of the key. A failure of the secure store while reading stops
    // it (SecureStoreError) rather than dropping records.
    using Change = std::function<std::optional<Json>(std::optional<Json>)>;
    static QCoro::Task<void> update(QString key, Layout layout, Change change);

    // The name of the secure entry of the record `id` under `key`.
    static QString entryName(const QString& key, const QString& id);

    // One record of type `Record` (with toJson() and fromJson()) stored alone
    // under `key`: none when absent or unreadable (an unreadable text stays).
    template<class Record>
    static QCoro::Task<std::optional<Record>> readRecord(QString key)
    {
        const std::optional<Json> document = co_await read(key, Layout::Record);
        co_return document ? Record::fromJson(*document) : std::nullopt;
    }

    // Stores `record` alone under `key`; none removes the key.
    template<class Record>
    static QCoro::Task<void> writeRecord(QString key, std::optional<Record> record)
    {
        std::optional<Json> document;
        if (record)
            document = record->toJson();
        co_await write(key, Layout::Record, std::move(document));
    }
};
