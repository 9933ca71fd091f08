#pragma once

#include "platform/app_paths.h"
#include "platform/preference_store.h"

#include <memory>
#include <mutex>

class QSettings;

// PreferenceStore over an INI file read and written by QSettings. Keys are
// stored exactly as given, "/" and "\" included; the file is readable by its
// owner only. A failed write leaves the store as it was and throws.
//
// Documents live beside the INI file, one file each (the encoded key followed
// by ".json"), written whole through a temporary file flushed to disk: QSettings
// rewrites its whole file at every change, which costs seconds once it holds
// large lists. A document first stored by an earlier version as an INI value is
// read from there until it is written again, which takes it out of the INI
// file.
class QSettingsPreferenceStore : public PreferenceStore {
public:
    explicit QSettingsPreferenceStore(QString filePath = AppPaths::preferencesFile());
    ~QSettingsPreferenceStore() override;

    QString pluginName() const override { return QStringLiteral("QSettingsPreferenceStore"); }
    QString filePath() const { return path_; }

    std::optional<QString> getString(const QString& key) const override;
    std::optional<QStringList> getStringList(const QString& key) const override;
    bool contains(const QString& key) const override;
    void setString(const QString& key, const QString& value) override;
    void setStringList(const QString& key, const QStringList& value) override;
    void remove(const QString& key) override;
    std::optional<QByteArray> readDocument(const QString& key) const override;
    void writeDocument(const QString& key, const QByteArray& utf8) override;

    // The file of the document kept under that key.
    QString documentPath(const QString& key) const;

    // Every stored key, as it was given.
    QStringList keys() const;

    // The form a key takes in the file, and back.
    static QString encodeKey(const QString& key);
    static QString decodeKey(const QString& stored);

private:
    void load() const;
    void checkReadable() const;
    void write(const QString& key, const QVariant& value);
    void commit();

    QString path_;
    // Documents are read and written from worker threads: every call takes it.
    mutable std::recursive_mutex mutex_;
    mutable std::unique_ptr<QSettings> settings_;
};
