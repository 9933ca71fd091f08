#include "host/generated_plugin_registrant.h"

#include "host/camera_barcode_scanner.h"
#include "host/desktop_url_launcher.h"
#include "host/qsettings_preference_store.h"
#include "host/qt_file_picker.h"
#include "host/qt_file_selector.h"
#include "platform/plugin_registry.h"

void registerGeneratedPlugins(PluginRegistry& registry)
{
    registry.registerPlugin(std::make_shared<QtFilePicker>());
    registry.registerPlugin(std::make_shared<QtFileSelector>());
    registry.registerPlugin(std::make_shared<CameraBarcodeScanner>());
    registry.registerPlugin(std::make_shared<QSettingsPreferenceStore>());
    registry.registerPlugin(std::make_shared<DesktopUrlLauncher>());
}
