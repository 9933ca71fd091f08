#include "support/fake_preference_store.h"

void FakePreferenceStore::checkRead() const
{
    if (failReads_)
        throw PreferenceStoreError("Impossible de lire les préférences.");
}

void FakePreferenceStore::checkWrite()
{
    if (failWrites_)
        throw PreferenceStoreError("Impossible d'enregistrer les préférences.");
    ++writeCount_;
}

std::optional<QString> FakePreferenceStore::getString(const QString& key) const
{
    checkRead();
    const auto it = values_.find(key);
    if (it == values_.end() || !std::holds_alternative<QString>(*it))
        return std::nullopt;
    return std::get<QString>(*it);
}

std::optional<QStringList> FakePreferenceStore::getStringList(const QString& key) const
{
    checkRead();
    const auto it = values_.find(key);
    if (it == values_.end() || !std::holds_alternative<QStringList>(*it))
        return std::nullopt;
    return std::get<QStringList>(*it);
}

bool FakePreferenceStore::contains(const QString& key) const
{
    checkRead();
    return values_.contains(key);
}

void FakePreferenceStore::setString(const QString& key, const QString& value)
{
    checkWrite();
    values_[key] = value;
}

void FakePreferenceStore::setStringList(const QString& key, const QStringList& value)
{
    checkWrite();
    values_[key] = value;
}

void FakePreferenceStore::remove(const QString& key)
{
    checkWrite();
    values_.remove(key);
}
