#include "platform/plugin_registry.h"

#include "platform/barcode_scanner.h"
#include "platform/file_picker.h"
#include "platform/file_selector.h"
#include "platform/preference_store.h"
#include "platform/url_launcher.h"

PluginRegistry& PluginRegistry::instance()
{
    static PluginRegistry registry;
    return registry;
}

void PluginRegistry::registerPlugin(std::shared_ptr<PlatformPlugin> plugin)
{
    if (!plugin)
        throw std::invalid_argument("null plug-in");
    const QString key = plugin->pluginName();
    for (auto& entry : plugins_) {
        if (entry.first == key) {
            entry.second = std::move(plugin);
            return;
        }
    }
    plugins_.emplace_back(key, std::move(plugin));
}

void PluginRegistry::clear()
{
    plugins_.clear();
}

QStringList PluginRegistry::keys() const
{
    QStringList out;
    for (const auto& entry : plugins_)
        out << entry.first;
    return out;
}

PlatformPlugin* PluginRegistry::find(const QString& key) const
{
    for (const auto& entry : plugins_)
        if (entry.first == key)
            return entry.second.get();
    return nullptr;
}

template <typename T>
T& PluginRegistry::require() const
{
    for (const auto& entry : plugins_)
        if (auto* p = dynamic_cast<T*>(entry.second.get()))
            return *p;
    throw std::logic_error("platform plug-in not registered");
}

FilePicker& PluginRegistry::filePicker() const { return require<FilePicker>(); }
FileSelector& PluginRegistry::fileSelector() const { return require<FileSelector>(); }
BarcodeScanner& PluginRegistry::barcodeScanner() const { return require<BarcodeScanner>(); }
PreferenceStore& PluginRegistry::preferenceStore() const { return require<PreferenceStore>(); }
std::shared_ptr<PreferenceStore> PluginRegistry::preferenceStoreShared() const
{
    PreferenceStore& store = preferenceStore();
    for (const auto& entry : plugins_)
        if (entry.second.get() == &store)
            return std::shared_ptr<PreferenceStore>(entry.second, &store);
    throw std::logic_error("platform plug-in not registered");
}

UrlLauncher& PluginRegistry::urlLauncher() const { return require<UrlLauncher>(); }
