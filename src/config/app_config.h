#pragma once

#include <QString>

// Installation settings: built-in keys of outside services, the calendar
// service account, the web-service host and the outside base addresses.
//
// A value is looked up, in order, in: a test override, the environment
// variable "VT_" + name (upper case), then the settings file (the file named by
// VT_SETTINGS_FILE, else "settings.ini" in the application's configuration
// folder). Nothing here ever holds a real key in the source.
class AppConfig {
public:
    static QString value(const QString& name, const QString& fallback = QString());

    // Tests: force a value (an empty QString still counts as set).
    static void setOverride(const QString& name, const QString& value);
    static void clearOverrides();
};
