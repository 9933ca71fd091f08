#pragma once

#include <QString>

// The accent-insensitive form of a text that the city and name searches
// compare: lower case; à â ä á ã å ç é è ê ë í ì î ï ñ ó ò ô ö õ ú ù û ü ý ÿ œ æ
// become a a a a a a c e e e e i i i i n o o o o o u u u u y y o a (œ and æ one
// letter each); every run of white space, straight or typographic apostrophes
// and hyphens becomes one space; blanks at both ends are dropped.
//   foldForSearch("Pointe-à-Pitre") == "pointe a pitre"
//   foldForSearch("Côte d’Ivoire") == "cote d ivoire"
QString foldForSearch(const QString& text);
