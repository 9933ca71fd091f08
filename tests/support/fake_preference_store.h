#pragma once

#include "platform/preference_store.h"

#include <QMap>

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

    void setFailWrites(bool fail) { failWrites_ = fail; }
    void setFailReads(bool fail) { failReads_ = fail; }

    QStringList keys() const { return values_.keys(); }
    const QMap<QString, Value>& values() const { return values_; }
    int writeCount() const { return writeCount_; }  // successful writes and removals
    void clear() { values_.clear(); }

private:
    void checkRead() const;
    void checkWrite();

    QMap<QString, Value> values_;
    bool failWrites_ = false;
    bool failReads_ = false;
    int writeCount_ = 0;
};
