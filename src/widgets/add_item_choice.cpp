/*
 * Lists the choices and names them, both by walking the integer values 0 to addItemChoiceCount -
 * 1, so the enum has to stay without gaps.
 */
#include "widgets/add_item_choice.h"

namespace {

// Indexed by the enum's integer value, so the order must match the enum: clock is 3 and reads the
// fourth name. A missing name at the end still compiles and leaves a null pointer.
const char* const kNames[addItemChoiceCount] = {
    "media",          "unsplash",     "text",         "clock",          "html",          "weather",
    "googleReviews",  "rss",          "sncf",         "sncfArrivals",   "stock",         "calendar",
    "youtube",        "funeral",      "countdown",    "qrCode",         "kpi",           "menu",
    "traffic",        "horoscope",    "meetingRoom",  "legalBoard",     "roundClock",    "roundWeather",
    "roundCountdown", "roundKpi",     "roundReviews", "roundQr",        "roundMessage",  "roundBrand",
    "roundStock",     "worldClock",   "dayInfo",      "birthdays",      "finance",       "roundWorldClock",
    "roundDay",       "roundBirthdays", "roundFinance", "roundHoroscope", "availability", "doorSign",
    "queue",          "queueKiosk",   "canva",        "socialFeed",
};

}  // namespace

const QList<AddItemChoice>& addItemChoices()
{
    static const QList<AddItemChoice> all = [] {
        QList<AddItemChoice> result;
        for (int i = 0; i < addItemChoiceCount; ++i)
            result.append(AddItemChoice(i));
        return result;
    }();
    return all;
}

QString addItemChoiceName(AddItemChoice choice)
{
    const int index = int(choice);
    // An int cast to the enum can lie outside the table; such a value gets a null string.
    if (index < 0 || index >= addItemChoiceCount)
        return QString();
    return QString::fromLatin1(kNames[index]);
}
