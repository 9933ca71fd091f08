#pragma once

class PluginRegistry;

// Registers the host's plug-ins, each under its class name, in this order:
// file picker, file selector, camera barcode scanner, preference store, URL
// launcher.
void registerGeneratedPlugins(PluginRegistry& registry);
