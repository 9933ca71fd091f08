#pragma once

class QWidget;

// Entry point of the App library. The host calls it once, after registering
// the platform plug-ins, with the main window's (empty) central container.
// It sets up the French locale, the accessible interfaces and the theme, then
// builds the root view into the container. Nothing is awaited.
void appMain(QWidget* container);
