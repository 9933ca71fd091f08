#pragma once

#include <QString>

// A text for a push button or chip that shows exactly as given: a button
// reads "&" as the mark of a keyboard shortcut, so each one is doubled.
QString plainButtonText(const QString& text);
