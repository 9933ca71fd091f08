#pragma once

#include <QColor>
#include <QString>

class QLabel;
class QWidget;

// The kinds of text line that screens show.
enum class TextRole {
    Body,      // the default text
    Small,     // smaller type, normal colour
    Muted,     // smaller type, on-surface-variant colour
    Bold,      // bold body text
    Semibold,  // semibold body text (card titles)
    Error,     // the theme's error colour
};

// A word-wrapped plain-text label (outside text is never read as rich text).
QLabel* textLabel(const QString& text, TextRole role, QWidget* parent = nullptr);
// Gives `label` the look of `role` (an invalid colour keeps the role's own).
void applyTextRole(QLabel* label, TextRole role, const QColor& color = {});

// A label that shows one Material icon, as a decoration that assistive
// technology does not read (see exposeAsDecoration): give it a French
// accessible name where the icon alone shows a state or an action.
QLabel* iconLabel(const QString& name, int size, const QColor& color, QWidget* parent = nullptr);
