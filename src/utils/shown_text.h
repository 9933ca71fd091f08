#pragma once

#include <QString>

// Outside text (a programme's name, a player's name) cut to at most
// `maxLength` UTF-16 units before a label lays it out, followed by "…" when it
// was cut; never cut between the two halves of a surrogate pair. A label
// given megabytes of text freezes the window while it measures them.
QString shownText(const QString& text, qsizetype maxLength = 300);
