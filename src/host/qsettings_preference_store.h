#pragma once

#include "platform/app_paths.h"
#include "platform/preference_store.h"

#include <memory>

class QSettings;

// PreferenceStore over an INI file read and written by QSettings. Keys are
// stored exactly as given, "/" and "\" included; the file is readable by its
// owner only. A failed write leaves the store as it was and throws.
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
    mutable std::unique_ptr<QSettings> settings_;
};
