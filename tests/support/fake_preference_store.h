#pragma once

#include "platform/preference_store.h"

#include <QMap>

#include <atomic>
#include <mutex>

#include <variant>

// In-memory PreferenceStore. Writes can be made to fail (PreferenceStoreError,
// nothing changes), and so can reads.
class FakePreferenceStore : public PreferenceStore {
public:
    using Value = std::variant<QString, QStringList>;

    QString pluginName() const override { return QStringLiteral("FakePreferenceStore"); }

    std::optional<QString> getString(const QString& key) const override;
    std::optional<QStringList> getStringList(const QString& key) const override;
    bool contains(const QString& key) const override;
    void setString(const QString& key, const QString& value) override;
    void setStringList(const QString& key, const QStringList& value) override;
    void remove(const QString& key) override;
    // Documents share the values' map: a document reads as the text stored
    // under its key, and is written as a text.
    std::optional<QByteArray> readDocument(const QString& key) const override;
    void writeDocument(const QString& key, const QByteArray& utf8) override;

    void setFailWrites(bool fail) { failWrites_ = fail; }
    void setFailReads(bool fail) { failReads_ = fail; }
    // Holds each document write for that long (on the thread that writes),
    // as a slow disk would.
    void setDocumentWriteDelay(int ms) { documentWriteDelayMs_ = ms; }

    QStringList keys() const
    {
        const std::lock_guard lock(mutex_);
        return values_.keys();
    }
    // Not guarded: read it while no document call runs.
    const QMap<QString, Value>& values() const { return values_; }
    int writeCount() const { return writeCount_; }  // successful writes and removals
    int documentWriteCount(const QString& key) const
    {
        const std::lock_guard lock(mutex_);
        return documentWrites_.value(key);
    }
    void clear()
    {
        const std::lock_guard lock(mutex_);
        values_.clear();
    }

private:
    void checkRead() const;
    void checkWrite();

    QMap<QString, Value> values_;
    mutable std::mutex mutex_;
    QMap<QString, int> documentWrites_;
    std::atomic<bool> failWrites_ = false;
    std::atomic<bool> failReads_ = false;
    std::atomic<int> documentWriteDelayMs_ = 0;
    std::atomic<int> writeCount_ = 0;
};
