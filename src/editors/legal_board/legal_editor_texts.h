#pragma once

#include <QString>

enum class TextRole;

class QColor;
class QLabel;
class QWidget;

// Texts and small views shared by the legal board editor's tabs and dialogs.

// A file size in French units: "2,4 Mo" from 0.1 MiB on, else whole Ko
// rounded up ("0 Ko", "103 Ko").
QString legalSizeLabel(qint64 bytes);

// The last element of a path, backslashes read as slashes.
QString legalBaseName(const QString& path);

// The title proposed for a deposited file: its name without the extension,
// "_" turned into spaces, trimmed; "Document" when nothing is left.
QString legalTitleFromFile(const QString& fileName);

// n followed by " document", with "s" from 2 on.
QString legalDocumentCount(int n);

// A section heading of the tabs: bold 15 pt in #2C638A, 18 px above, 8 below.
QWidget* legalSection(const QString& text, QWidget* parent = nullptr);

// A line of text of a row of a long list, as textLabel() makes it, whose
// height is measured once for each text and width.
QLabel* legalRowLabel(const QString& text, TextRole role, QWidget* parent = nullptr);

// A short plain text on a rounded fill of `radius` (a badge).
QLabel* legalPill(const QString& text, const QColor& background, const QColor& foreground, int radius,
                  QWidget* parent = nullptr);

// The small rounded chip of a document's display state ("scheduled",
// "shown", "removed" or "toRemove").
QLabel* legalStateChip(const QString& state, QWidget* parent = nullptr);
// Shows another state on a chip made by legalStateChip().
void legalSetChipState(QLabel* chip, const QString& state);
QString legalStateText(const QString& state);

// A grey note: black at 54 % opacity, 12 pt, word-wrapped plain text.
QLabel* legalNote(const QString& text, QWidget* parent = nullptr);

// A field under its caption (the caption is its buddy and its accessible
// name); the field is moved into the box and shown.
QWidget* legalLabelled(const QString& label, QWidget* field, QWidget* parent = nullptr);

// Parts of a view that are made anew at each refresh keep the keyboard focus
// through a "focusKey" property on their controls: the key of the control
// that has the focus inside `area` (empty when none has it) ...
QString legalFocusKey(const QWidget* area);
// ... and, once `area` is made anew, the focus given back to its control
// with that key.
void legalRestoreFocus(QWidget* area, const QString& key);
