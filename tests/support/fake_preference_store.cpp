#include "support/fake_preference_store.h"

#include <QThread>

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
    const std::lock_guard lock(mutex_);
    const auto it = values_.find(key);
    if (it == values_.end() || !std::holds_alternative<QString>(*it))
        return std::nullopt;
    return std::get<QString>(*it);
}

std::optional<QStringList> FakePreferenceStore::getStringList(const QString& key) const
{
    checkRead();
    const std::lock_guard lock(mutex_);
    const auto it = values_.find(key);
    if (it == values_.end() || !std::holds_alternative<QStringList>(*it))
        return std::nullopt;
    return std::get<QStringList>(*it);
}

bool FakePreferenceStore::contains(const QString& key) const
{
    checkRead();
    const std::lock_guard lock(mutex_);
    return values_.contains(key);
}

void FakePreferenceStore::setString(const QString& key, const QString& value)
{
    checkWrite();
    const std::lock_guard lock(mutex_);
    values_[key] = value;
}

void FakePreferenceStore::setStringList(const QString& key, const QStringList& value)
{
    checkWrite();
    const std::lock_guard lock(mutex_);
    values_[key] = value;
}

void FakePreferenceStore::remove(const QString& key)
{
    checkWrite();
    const std::lock_guard lock(mutex_);
    values_.remove(key);
}

std::optional<QByteArray> FakePreferenceStore::readDocument(const QString& key) const
{
    const std::optional<QString> text = getString(key);
    if (!text)
        return std::nullopt;
    return text->toUtf8();
}

void FakePreferenceStore::writeDocument(const QString& key, const QByteArray& utf8)
{
    if (documentWriteDelayMs_ > 0)
        QThread::msleep(static_cast<unsigned long>(documentWriteDelayMs_.load()));
    setString(key, QString::fromUtf8(utf8));
    const std::lock_guard lock(mutex_);
    ++documentWrites_[key];
}
