/*
 * Builds a word-wrapped label that belongs to the given parent and also exposes its text as the
 * accessible name.
 */
#include "editors/help_box.h"

#include <QLabel>

QLabel* makeHelpBox(const QString& text, QWidget* parent)
{
    auto* box = new QLabel(text, parent);
    box->setTextFormat(Qt::PlainText);
    box->setWordWrap(true);
    box->setObjectName(QStringLiteral("helpBox"));
    // The selector must match the object name set above, or the colours and padding are lost.
    box->setStyleSheet(QStringLiteral("QLabel#helpBox { background: #E3F2FD; color: #0D2A40; border-radius: 8px;"
                                      " padding: 10px; }"));
    QFont font = box->font();
    font.setPixelSize(12);  // 11.5 rounded: fonts here are sized in whole pixels
    box->setFont(font);
    box->setAccessibleName(text);
    return box;
}
