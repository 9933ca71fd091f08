#pragma once

#include "models/playlist_item.h"
#include "widgets/add_item_choice.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

// The item editors, one per dialog (or page) that makes or changes an item.
enum class ItemEditor {
    unsplash,       // UnsplashItemDialog::show
    text,           // TextItemDialog::show
    clock,          // ClockItemDialog::show
    html,           // HtmlItemDialog::show
    weather,        // WeatherItemDialog::show
    googleReviews,  // GoogleReviewsItemDialog::show
    rss,            // RssItemDialog::show
    sncf,           // SncfItemDialog::show
    sncfArrivals,   // SncfArrivalsItemDialog::show
    stock,          // StockItemDialog::show
    calendar,       // CalendarItemDialog::show
    youtube,        // YoutubeItemDialog::show
    funeral,        // FuneralItemDialog::show
    countdown,      // CountdownItemDialog::show
    qrCode,         // QrCodeItemDialog::show
    kpi,            // KpiItemDialog::show
    menu,           // MenuItemDialog::show
    traffic,        // TrafficItemDialog::show
    horoscope,      // HoroscopeItemDialog::show
    meetingRoom,    // MeetingRoomItemDialog::show
    legalBoard,     // LegalBoardEditorScreen::open (a full page)
    availability,   // AvailabilityDialog::show
    doorSign,       // DoorSignDialog::show
    queue,          // QueueDialog::show
    queueKiosk,     // QueueKioskDialog::show
    canva,          // CanvaDialog::show
    socialFeed,     // SocialFeedDialog::show
    infoModule,     // showInfoModuleDialog (with the module type)
    roundItem,      // RoundItemDialog::show (round clock and round weather)
    roundModule,    // RoundModuleDialog::show (the other round modules)
};

// What editing tells items apart by, in the order it tries them: the kind
// first, then the module family of a module item's type.
enum class EditFamily {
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
    availability,
    doorSign,
    queueKiosk,
    canva,
    socialFeed,
    queue,  // every other service module
    infoModule,
    roundClock,
    roundWeather,
    roundModule,  // every other round module
    none,         // photos, videos, anything else: no editor
};

inline constexpr int editFamilyCount = 31;

// An editor and the module type it is opened for (empty for editors that
// make one kind only).
struct ItemEditorCall {
    ItemEditor editor;
    QString rawType;
    bool operator==(const ItemEditorCall&) const = default;
};

// The one table through which the programme editor adds and edits items: from
// each catalogue choice and each edit family to the editor that serves it,
// and from each editor to the function that opens it.
class ItemEditorTable {
public:
    // Opens an editor over `context` with the item to edit (none to make a
    // new one) and the module type; completes with the new or edited item, or
    // none when the operator cancelled.
    using Opener = std::function<QCoro::Task<std::optional<PlaylistItem>>(
        QWidget* context, std::optional<PlaylistItem> initial, QString rawType)>;

    ItemEditorTable() = delete;

    // The editor that adds an item for `choice`; none for the choices that
    // open no editor (media picking, the horoscope added at once).
    static std::optional<ItemEditorCall> forChoice(AddItemChoice choice);

    static EditFamily familyOf(const PlaylistItem& item);
    // The editor of an item of that family, opened for `rawType` where the
    // editor takes one; none for EditFamily::none.
    static std::optional<ItemEditorCall> forFamily(EditFamily family, const QString& rawType = {});
    // Both steps for one item.
    static std::optional<ItemEditorCall> forItem(const PlaylistItem& item);

    // The function that opens the editor. Every editor has one; it is empty
    // only for a module type that the editor has no form for (an information
    // module of no known family).
    static Opener opener(ItemEditor editor, const QString& rawType = {});

    // Tests put a stand-in in place of an editor (an empty one removes it).
    static void setOpenerForTesting(ItemEditor editor, Opener opener);
    static void clearTestOpeners();
};
