#pragma once

#include <QString>

class QLabel;
class QWidget;

// A light-blue box with rounded corners holding a help text (where to find
// an identifier…), in 11.5-point type, plain text.
QLabel* makeHelpBox(const QString& text, QWidget* parent);
