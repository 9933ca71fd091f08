#pragma once

#include "platform/platform_plugin.h"

#include <QByteArray>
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

    // Large texts (the application's stored lists), each kept whole under its
    // key apart from the small values, as UTF-8 bytes. Unlike the calls above,
    // these two may run on any thread, at the same time as the others: they
    // are made for work kept off the window's thread. An absent document reads
    // as none; a write that fails throws PreferenceStoreError and leaves the
    // earlier document as it was.
    virtual std::optional<QByteArray> readDocument(const QString& key) const = 0;
    virtual void writeDocument(const QString& key, const QByteArray& utf8) = 0;
};
