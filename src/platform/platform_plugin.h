#pragma once

#include <QString>

// Base of every platform plug-in the host registers. Each plug-in is keyed in
// the registry by its class name.
class PlatformPlugin {
public:
    virtual ~PlatformPlugin() = default;
    virtual QString pluginName() const = 0;
};
