#pragma once

#include <QString>

// The accent-insensitive form of a text used to search and compare names:
// lower case, the accented Latin letters of French and their neighbours
// reduced to their base letter (œ to o, æ to a), every run of blanks,
// apostrophes (' and ’) and hyphens made one space, and no blank at either
// end. "Pointe-à-Pitre" folds to "pointe a pitre", "Côte d’Ivoire" to
// "cote d ivoire". Blanks are taken widely: Unicode white space (no-break
// spaces included) and the byte order mark.
QString foldForSearch(const QString& text);
