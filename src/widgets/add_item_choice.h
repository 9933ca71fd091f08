#pragma once

#include <QList>
#include <QString>

// What the operator can choose to add to a programme, in this fixed order.
enum class AddItemChoice {
    media,
    unsplash,
    text,
    clock,
    html,
    weather,
    googleReviews,
    rss,
    sncf,
    sncfArrivals,
    stock,
    calendar,
    youtube,
    funeral,
    countdown,
    qrCode,
    kpi,
    menu,
    traffic,
    horoscope,
    meetingRoom,
    legalBoard,
    roundClock,
    roundWeather,
    roundCountdown,
    roundKpi,
    roundReviews,
    roundQr,
    roundMessage,
    roundBrand,
    roundStock,
    worldClock,
    dayInfo,
    birthdays,
    finance,
    roundWorldClock,
    roundDay,
    roundBirthdays,
    roundFinance,
    roundHoroscope,
    availability,
    doorSign,
    queue,
    queueKiosk,
    canva,
    socialFeed,
};

inline constexpr int addItemChoiceCount = 46;

// Every choice, in order.
const QList<AddItemChoice>& addItemChoices();

// The member's name ("googleReviews"), for messages and tests.
QString addItemChoiceName(AddItemChoice choice);
