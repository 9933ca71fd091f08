#pragma once

#include "platform/platform_plugin.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <stdexcept>

// Raised when the preference store cannot write (the change did not happen).
class PreferenceStoreError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Key-value store of text values and lists of texts. Keys are stored exactly as
// given, "/" and "\" included. Reads are synchronous; a write that fails throws
// PreferenceStoreError.
class PreferenceStore : public PlatformPlugin {
public:
    virtual std::optional<QString> getString(const QString& key) const = 0;
    virtual std::optional<QStringList> getStringList(const QString& key) const = 0;
    virtual bool contains(const QString& key) const = 0;
    virtual void setString(const QString& key, const QString& value) = 0;
    virtual void setStringList(const QString& key, const QStringList& value) = 0;
    virtual void remove(const QString& key) = 0;
};
