#include "host/qsettings_preference_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSettings>

#include <nlohmann/json.hpp>

namespace {
// Stored values carry their kind, so a text is never read back as a list of
// one element (nor an empty list as nothing).
const QString textTag = QStringLiteral("s:");
const QString listTag = QStringLiteral("l:");

bool keptAsIs(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-';
}

int hexValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

QString encodeList(const QStringList& list)
{
    nlohmann::json array = nlohmann::json::array();
    for (const QString& item : list)
        array.push_back(item.toStdString());
    return listTag + QString::fromStdString(array.dump());
}

std::optional<QStringList> decodeList(const QString& stored)
{
    try {
        const nlohmann::json array = nlohmann::json::parse(stored.mid(listTag.size()).toStdString());
        if (!array.is_array())
            return std::nullopt;
        QStringList out;
        for (const auto& item : array)
            out << QString::fromStdString(item.get<std::string>());
        return out;
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
}

[[noreturn]] void throwWriteFailure()
{
    throw PreferenceStoreError("Impossible d'enregistrer les préférences.");
}
}  // namespace

QSettingsPreferenceStore::QSettingsPreferenceStore(QString filePath) : path_(std::move(filePath))
{
    load();
}

QSettingsPreferenceStore::~QSettingsPreferenceStore() = default;

void QSettingsPreferenceStore::load() const
{
    settings_ = std::make_unique<QSettings>(path_, QSettings::IniFormat);
    settings_->setFallbacksEnabled(false);
}

QString QSettingsPreferenceStore::encodeKey(const QString& key)
{
    // Only lower-case letters, digits, ".", "_" and "-" stay as they are; every
    // other byte of the UTF-8 form becomes %XX. QSettings reads "/" as a group
    // separator and rewrites "\", and some systems compare INI keys without
    // regard to case: none of that can touch the encoded form.
    QString out;
    for (const char c : key.toUtf8()) {
        if (keptAsIs(c)) {
            out += QLatin1Char(c);
        } else {
            out += QStringLiteral("%%1").arg(static_cast<uchar>(c), 2, 16, QLatin1Char('0')).toUpper();
        }
    }
    return out;
}

QString QSettingsPreferenceStore::decodeKey(const QString& stored)
{
    QByteArray bytes;
    for (qsizetype i = 0; i < stored.size(); ++i) {
        if (stored[i] == QLatin1Char('%') && i + 2 < stored.size() && hexValue(stored[i + 1]) >= 0
            && hexValue(stored[i + 2]) >= 0) {
            bytes += static_cast<char>(hexValue(stored[i + 1]) * 16 + hexValue(stored[i + 2]));
            i += 2;
        } else {
            bytes += stored[i].toLatin1();
        }
    }
    return QString::fromUtf8(bytes);
}

void QSettingsPreferenceStore::checkReadable() const
{
    // A file that could not be read must not look like an empty store: the
    // next write would replace it with that empty store. The file is read
    // again at each call until it can be read.
    if (settings_->status() != QSettings::NoError)
        load();
    if (settings_->status() != QSettings::NoError)
        throw PreferenceStoreError("Impossible de lire les préférences.");
}

std::optional<QString> QSettingsPreferenceStore::getString(const QString& key) const
{
    const std::lock_guard lock(mutex_);
    checkReadable();
    const QVariant value = settings_->value(encodeKey(key));
    if (!value.isValid())
        return std::nullopt;
    const QString stored = value.toString();
    if (stored.startsWith(listTag))
        return std::nullopt;
    if (stored.startsWith(textTag))
        return stored.mid(textTag.size());
    return stored;
}

std::optional<QStringList> QSettingsPreferenceStore::getStringList(const QString& key) const
{
    const std::lock_guard lock(mutex_);
    checkReadable();
    const QVariant value = settings_->value(encodeKey(key));
    if (!value.isValid())
        return std::nullopt;
    const QString stored = value.toString();
    if (!stored.startsWith(listTag))
        return std::nullopt;
    return decodeList(stored);
}

bool QSettingsPreferenceStore::contains(const QString& key) const
{
    const std::lock_guard lock(mutex_);
    checkReadable();
    return settings_->contains(encodeKey(key));
}

QStringList QSettingsPreferenceStore::keys() const
{
    const std::lock_guard lock(mutex_);
    checkReadable();
    QStringList out;
    for (const QString& stored : settings_->allKeys())
        out << decodeKey(stored);
    return out;
}

void QSettingsPreferenceStore::setString(const QString& key, const QString& value)
{
    write(key, textTag + value);
}

void QSettingsPreferenceStore::setStringList(const QString& key, const QStringList& value)
{
    write(key, encodeList(value));
}

void QSettingsPreferenceStore::remove(const QString& key)
{
    write(key, QVariant());
}

void QSettingsPreferenceStore::write(const QString& key, const QVariant& value)
{
    const std::lock_guard lock(mutex_);
    checkReadable();
    const QString stored = encodeKey(key);
    const auto apply = [this, &stored](const QVariant& v) {
        if (v.isValid())
            settings_->setValue(stored, v);
        else
            settings_->remove(stored);
    };
    const QVariant before = settings_->value(stored);
    apply(value);
    try {
        commit();
    } catch (const PreferenceStoreError&) {
        // Take the change back: QSettings keeps unwritten changes (shared by
        // every QSettings on the same file) and would write them later.
        apply(before);
        throw;
    }
}

void QSettingsPreferenceStore::commit()
{
    const QFileInfo info(path_);
    // Create the file for its owner alone before QSettings writes into it:
    // QSettings replaces the file atomically and keeps the permissions it finds.
    if (!info.exists()) {
        QFile file(path_);
        if (!QDir().mkpath(info.absolutePath())
            || !file.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
            throwWriteFailure();
    }
    settings_->sync();
    if (settings_->status() != QSettings::NoError)
        throwWriteFailure();
    QFile::setPermissions(path_, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

QString QSettingsPreferenceStore::documentPath(const QString& key) const
{
    return QFileInfo(path_).absolutePath() + QLatin1Char('/') + encodeKey(key) + QStringLiteral(".json");
}

std::optional<QByteArray> QSettingsPreferenceStore::readDocument(const QString& key) const
{
    const QString path = documentPath(key);
    {
        const std::lock_guard lock(mutex_);
        if (!QFileInfo::exists(path)) {
            // Kept in the INI file by an earlier version, or absent.
            const std::optional<QString> old = getString(key);
            if (!old)
                return std::nullopt;
            return old->toUtf8();
        }
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw PreferenceStoreError("Impossible de lire les préférences.");
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw PreferenceStoreError("Impossible de lire les préférences.");
    return bytes;
}

void QSettingsPreferenceStore::writeDocument(const QString& key, const QByteArray& utf8)
{
    const QString path = documentPath(key);
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        throwWriteFailure();
    QSaveFile file(path);
    // The temporary file is made for its owner alone; the rename keeps that.
    if (!file.open(QIODevice::WriteOnly))
        throwWriteFailure();
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (file.write(utf8) != utf8.size()) {
        file.cancelWriting();
        throwWriteFailure();
    }
    // commit() flushes the data to disk before it renames the file.
    if (!file.commit())
        throwWriteFailure();
    const std::lock_guard lock(mutex_);
    // The earlier version's copy would otherwise be rewritten with every
    // other change. Failing to drop it costs only time: the file wins.
    try {
        if (settings_->contains(encodeKey(key)))
            write(key, QVariant());
    } catch (const PreferenceStoreError&) {
    }
}
