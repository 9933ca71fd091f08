#pragma once

#include "platform/platform_plugin.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

class FilePicker;
class FileSelector;
class BarcodeScanner;
class PreferenceStore;
class UrlLauncher;

// The plug-ins registered by the host (or by a test), in registration order.
// Application code reaches the platform only through this registry.
class PluginRegistry {
public:
    static PluginRegistry& instance();

    // Registers a plug-in under its class name. A second registration under the
    // same key replaces the first, keeping its place in the order.
    void registerPlugin(std::shared_ptr<PlatformPlugin> plugin);
    void clear();

    QStringList keys() const;  // in registration order
    PlatformPlugin* find(const QString& key) const;

    // The five plug-ins the application needs; throws std::logic_error when
    // the host did not register one.
    FilePicker& filePicker() const;
    FileSelector& fileSelector() const;
    BarcodeScanner& barcodeScanner() const;
    PreferenceStore& preferenceStore() const;
    UrlLauncher& urlLauncher() const;
    // The preference store kept alive by its holder, for work that may end
    // after the registry is cleared (a worker thread).
    std::shared_ptr<PreferenceStore> preferenceStoreShared() const;

private:
    template <typename T>
    T& require() const;

    std::vector<std::pair<QString, std::shared_ptr<PlatformPlugin>>> plugins_;
};
