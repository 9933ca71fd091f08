#include "screens/item_editor_table.h"

#include "editors/calendar_item_dialog.h"
#include "editors/countdown_item_dialog.h"
#include "editors/horoscope_item_dialog.h"
#include "editors/html_item_dialog.h"
#include "editors/kpi_item_dialog.h"
#include "editors/menu_item_dialog.h"
#include "editors/qr_code_item_dialog.h"
#include "editors/rss_item_dialog.h"
#include "editors/text_item_dialog.h"
#include "editors/weather_item_dialog.h"
#include "editors/youtube_item_dialog.h"
#include "editors/clock_item_dialog.h"
#include "editors/info_module_launcher.h"
#include "editors/legal_board/legal_board_editor_screen.h"
#include "editors/availability_dialog.h"
#include "editors/door_sign_dialog.h"
#include "editors/funeral_item_dialog.h"
#include "editors/meeting_room_item_dialog.h"
#include "editors/queue_dialog.h"
#include "editors/queue_kiosk_dialog.h"
#include "models/legal_board_item.h"
#include "models/module_items.h"
#include "editors/canva_dialog.h"
#include "editors/google_reviews_item_dialog.h"
#include "editors/sncf_arrivals_item_dialog.h"
#include "editors/sncf_item_dialog.h"
#include "editors/stock_item_dialog.h"
#include "editors/traffic_item_dialog.h"
#include "editors/unsplash_item_dialog.h"
#include "editors/social_feed_dialog.h"
#include "editors/round_item_dialog.h"
#include "editors/round_module_dialog.h"

#include <QHash>

namespace {

QHash<int, ItemEditorTable::Opener>& testOpeners()
{
    static QHash<int, ItemEditorTable::Opener> openers;
    return openers;
}

ItemEditorCall call(ItemEditor editor, const QString& rawType = {})
{
    return ItemEditorCall{editor, rawType};
}

}  // namespace

std::optional<ItemEditorCall> ItemEditorTable::forChoice(AddItemChoice choice)
{
    switch (choice) {
    case AddItemChoice::media:
    case AddItemChoice::horoscope:
        return std::nullopt;
    case AddItemChoice::unsplash: return call(ItemEditor::unsplash);
    case AddItemChoice::text: return call(ItemEditor::text);
    case AddItemChoice::clock: return call(ItemEditor::clock);
    case AddItemChoice::html: return call(ItemEditor::html);
    case AddItemChoice::weather: return call(ItemEditor::weather);
    case AddItemChoice::googleReviews: return call(ItemEditor::googleReviews);
    case AddItemChoice::rss: return call(ItemEditor::rss);
    case AddItemChoice::sncf: return call(ItemEditor::sncf);
    case AddItemChoice::sncfArrivals: return call(ItemEditor::sncfArrivals);
    case AddItemChoice::stock: return call(ItemEditor::stock);
    case AddItemChoice::calendar: return call(ItemEditor::calendar);
    case AddItemChoice::youtube: return call(ItemEditor::youtube);
    case AddItemChoice::funeral: return call(ItemEditor::funeral);
    case AddItemChoice::countdown: return call(ItemEditor::countdown);
    case AddItemChoice::qrCode: return call(ItemEditor::qrCode);
    case AddItemChoice::kpi: return call(ItemEditor::kpi);
    case AddItemChoice::menu: return call(ItemEditor::menu);
    case AddItemChoice::traffic: return call(ItemEditor::traffic);
    case AddItemChoice::meetingRoom: return call(ItemEditor::meetingRoom);
    case AddItemChoice::legalBoard: return call(ItemEditor::legalBoard);
    case AddItemChoice::roundClock: return call(ItemEditor::roundItem, QStringLiteral("round_clock"));
    case AddItemChoice::roundWeather: return call(ItemEditor::roundItem, QStringLiteral("round_weather"));
    case AddItemChoice::roundCountdown: return call(ItemEditor::roundModule, QStringLiteral("round_countdown"));
    case AddItemChoice::roundKpi: return call(ItemEditor::roundModule, QStringLiteral("round_kpi"));
    case AddItemChoice::roundReviews: return call(ItemEditor::roundModule, QStringLiteral("round_reviews"));
    case AddItemChoice::roundQr: return call(ItemEditor::roundModule, QStringLiteral("round_qr"));
    case AddItemChoice::roundMessage: return call(ItemEditor::roundModule, QStringLiteral("round_message"));
    case AddItemChoice::roundBrand: return call(ItemEditor::roundModule, QStringLiteral("round_brand"));
    case AddItemChoice::roundStock: return call(ItemEditor::roundModule, QStringLiteral("round_stock"));
    case AddItemChoice::worldClock: return call(ItemEditor::infoModule, QStringLiteral("world_clock"));
    case AddItemChoice::dayInfo: return call(ItemEditor::infoModule, QStringLiteral("day_info"));
    case AddItemChoice::birthdays: return call(ItemEditor::infoModule, QStringLiteral("birthdays"));
    case AddItemChoice::finance: return call(ItemEditor::infoModule, QStringLiteral("finance"));
    case AddItemChoice::roundWorldClock: return call(ItemEditor::infoModule, QStringLiteral("round_world_clock"));
    case AddItemChoice::roundDay: return call(ItemEditor::infoModule, QStringLiteral("round_day"));
    case AddItemChoice::roundBirthdays: return call(ItemEditor::infoModule, QStringLiteral("round_birthdays"));
    case AddItemChoice::roundFinance: return call(ItemEditor::roundModule, QStringLiteral("round_finance"));
    case AddItemChoice::roundHoroscope: return call(ItemEditor::roundModule, QStringLiteral("round_horoscope"));
    case AddItemChoice::availability: return call(ItemEditor::availability);
    case AddItemChoice::doorSign: return call(ItemEditor::doorSign);
    case AddItemChoice::queue: return call(ItemEditor::queue);
    case AddItemChoice::queueKiosk: return call(ItemEditor::queueKiosk);
    case AddItemChoice::canva: return call(ItemEditor::canva);
    case AddItemChoice::socialFeed: return call(ItemEditor::socialFeed);
    }
    return std::nullopt;
}

EditFamily ItemEditorTable::familyOf(const PlaylistItem& item)
{
    switch (item.type()) {
    case PlaylistItemType::text: return EditFamily::text;
    case PlaylistItemType::clock: return EditFamily::clock;
    case PlaylistItemType::html: return EditFamily::html;
    case PlaylistItemType::weather: return EditFamily::weather;
    case PlaylistItemType::googleReviews: return EditFamily::googleReviews;
    case PlaylistItemType::rss: return EditFamily::rss;
    case PlaylistItemType::sncf: return EditFamily::sncf;
    case PlaylistItemType::sncfArrivals: return EditFamily::sncfArrivals;
    case PlaylistItemType::stock: return EditFamily::stock;
    case PlaylistItemType::calendar: return EditFamily::calendar;
    case PlaylistItemType::youtube: return EditFamily::youtube;
    case PlaylistItemType::funeral: return EditFamily::funeral;
    case PlaylistItemType::countdown: return EditFamily::countdown;
    case PlaylistItemType::qrCode: return EditFamily::qrCode;
    case PlaylistItemType::kpi: return EditFamily::kpi;
    case PlaylistItemType::menu: return EditFamily::menu;
    case PlaylistItemType::traffic: return EditFamily::traffic;
    case PlaylistItemType::horoscope: return EditFamily::horoscope;
    case PlaylistItemType::meetingRoom: return EditFamily::meetingRoom;
    case PlaylistItemType::image:
    case PlaylistItemType::video:
        return EditFamily::none;
    case PlaylistItemType::unknown:
        break;
    }
    if (LegalBoardItem::isLegalBoard(item))
        return EditFamily::legalBoard;
    if (item.isServiceModule()) {
        const QString raw = item.rawType().value_or(QString());
        if (raw == QLatin1String("availability"))
            return EditFamily::availability;
        if (raw == QLatin1String("door_sign"))
            return EditFamily::doorSign;
        if (raw == QLatin1String("queue_kiosk"))
            return EditFamily::queueKiosk;
        if (raw == QLatin1String("canva"))
            return EditFamily::canva;
        if (raw == QLatin1String("social_feed"))
            return EditFamily::socialFeed;
        return EditFamily::queue;
    }
    // The round variants of the information modules are information modules.
    if (item.isTesmirModule())
        return EditFamily::infoModule;
    if (item.isRoundClock())
        return EditFamily::roundClock;
    if (item.isRoundWeather())
        return EditFamily::roundWeather;
    if (item.isRoundModule())
        return EditFamily::roundModule;
    return EditFamily::none;
}

std::optional<ItemEditorCall> ItemEditorTable::forFamily(EditFamily family, const QString& rawType)
{
    switch (family) {
    case EditFamily::text: return call(ItemEditor::text);
    case EditFamily::clock: return call(ItemEditor::clock);
    case EditFamily::html: return call(ItemEditor::html);
    case EditFamily::weather: return call(ItemEditor::weather);
    case EditFamily::googleReviews: return call(ItemEditor::googleReviews);
    case EditFamily::rss: return call(ItemEditor::rss);
    case EditFamily::sncf: return call(ItemEditor::sncf);
    case EditFamily::sncfArrivals: return call(ItemEditor::sncfArrivals);
    case EditFamily::stock: return call(ItemEditor::stock);
    case EditFamily::calendar: return call(ItemEditor::calendar);
    case EditFamily::youtube: return call(ItemEditor::youtube);
    case EditFamily::funeral: return call(ItemEditor::funeral);
    case EditFamily::countdown: return call(ItemEditor::countdown);
    case EditFamily::qrCode: return call(ItemEditor::qrCode);
    case EditFamily::kpi: return call(ItemEditor::kpi);
    case EditFamily::menu: return call(ItemEditor::menu);
    case EditFamily::traffic: return call(ItemEditor::traffic);
    case EditFamily::horoscope: return call(ItemEditor::horoscope);
    case EditFamily::meetingRoom: return call(ItemEditor::meetingRoom);
    case EditFamily::legalBoard: return call(ItemEditor::legalBoard);
    case EditFamily::availability: return call(ItemEditor::availability);
    case EditFamily::doorSign: return call(ItemEditor::doorSign);
    case EditFamily::queueKiosk: return call(ItemEditor::queueKiosk);
    case EditFamily::canva: return call(ItemEditor::canva);
    case EditFamily::socialFeed: return call(ItemEditor::socialFeed);
    case EditFamily::queue: return call(ItemEditor::queue);
    case EditFamily::infoModule: return call(ItemEditor::infoModule, rawType);
    case EditFamily::roundClock:
    case EditFamily::roundWeather:
        return call(ItemEditor::roundItem, rawType);
    case EditFamily::roundModule: return call(ItemEditor::roundModule, rawType);
    case EditFamily::none: return std::nullopt;
    }
    return std::nullopt;
}

std::optional<ItemEditorCall> ItemEditorTable::forItem(const PlaylistItem& item)
{
    return forFamily(familyOf(item), item.rawType().value_or(QString()));
}

ItemEditorTable::Opener ItemEditorTable::opener(ItemEditor editor, const QString& rawType)
{
    if (const auto found = testOpeners().constFind(int(editor)); found != testOpeners().cend())
        return *found;
    // One line per editor.
    switch (editor) {
    case ItemEditor::unsplash:
        return [](QWidget* context, std::optional<PlaylistItem>, QString) { return UnsplashItemDialog::show(context); };
    case ItemEditor::text:
        return [](QWidget* context, std::optional<PlaylistItem> initial, QString) {
            return TextItemDialog::show(context, std::move(initial));
        };
    case ItemEditor::clock:
        return [](QWidget* context, std::optional<PlaylistItem> initial, QString) {
            return ClockItemDialog::show(context, std::move(initial));
        };
    case ItemEditor::html:
        return [](QWidget* context, std::optional<PlaylistItem> initial, QString) {
            return HtmlItemDialog::show(context, std::move(initial));
        };
    case ItemEditor::weather:
        return [](QWidget* context, std::optional<PlaylistItem> initial, QString) {
            return WeatherItemDialog::show(context, std::move(initial));
        };
    case ItemEditor::googleReviews:
        return [](QWidget* context, std::optional<PlaylistItem> initial, QString) {
            return GoogleReviewsItemDialog::show(context, std::move(initial));
        };
    case ItemEditor::rss:
        return [](QWidget* context, std::optional<PlaylistItem> initial, QString) {
            return RssItemDialog::show(context, std::move(initial));
        };
    case ItemEditor::sncf:
        return [](QWidget* context, std::optional<PlaylistItem> initial, QString) {
            return SncfItemDialog::show(context, std::move(initial));
        };
    case ItemEditor::sncfArrivals:
        return [](QWidget* context, std::optional<PlaylistItem> initial, QString) {
            return SncfArrivalsItemDialog::show(context, std::move(initial));
        };
    case ItemEditor::stock:
        return [](QWidget* context, std::optional<PlaylistItem> initial, QString) {
            return StockItemDialog::show(context, std::move(initial));
        };
    case ItemEditor::calendar:
        return [](QWidget* context, std::optional<PlaylistItem> initial, QString) {
            return CalendarItemDialog::show(context, std::move(initial));
        };
    case ItemEditor::youtube:
        return [](QWidget* context, std::optional<PlaylistItem> initial, QString) {
            return YoutubeItemDialog::show(context, std::move(initial));
        };
    case ItemEditor::funeral:
        return [](QWidget* context, std::optional<PlaylistItem> initial, QString) {
            return FuneralItemDialog::show(context, std::move(initial));
        };
    case ItemEditor::countdown:
        return [](QWidget* context, std::optional<PlaylistItem> initial, QString) {
            return CountdownItemDialog::show(context, std::move(initial));
        };
    case ItemEditor::qrCode:
        return [](QWidget* context, std::optional<PlaylistItem> initial, QString) {
            return QrCodeItemDialog::show(context, std::move(initial));
        };
    case ItemEditor::kpi:
        return [](QWidget* context, std::optional<PlaylistItem> initial, QString) {
            return KpiItemDialog::show(context, std::move(initial));
        };
    case ItemEditor::menu:
        return [](QWidget* context, std::optional<PlaylistItem> initial, QString) {
            return MenuItemDialog::show(context, std::move(initial));
        };
    case ItemEditor::traffic:
        return [](QWidget* context, std::optional<PlaylistItem> initial, QString) {
            return TrafficItemDialog::show(context, std::move(initial));
        };
    case ItemEditor::horoscope:
        // Edit only: the catalogue adds a horoscope item at once.
        return [](QWidget* context, std::optional<PlaylistItem> initial,
                  QString) -> QCoro::Task<std::optional<PlaylistItem>> {
            if (!initial)
                co_return std::nullopt;
            co_return co_await HoroscopeItemDialog::show(context, std::move(*initial));
        };
    case ItemEditor::meetingRoom:
        return [](QWidget* context, std::optional<PlaylistItem> initial, QString) {
            return MeetingRoomItemDialog::show(context, std::move(initial));
        };
    case ItemEditor::legalBoard:
        return [](QWidget* context, std::optional<PlaylistItem> initial, QString) {
            return LegalBoardEditorScreen::open(context, std::move(initial));
        };
    case ItemEditor::availability:
        return [](QWidget* context, std::optional<PlaylistItem> initial, QString) {
            return AvailabilityDialog::show(context, std::move(initial));
        };
    case ItemEditor::doorSign:
        return [](QWidget* context, std::optional<PlaylistItem> initial, QString) {
            return DoorSignDialog::show(context, std::move(initial));
        };
    case ItemEditor::queue:
        return [](QWidget* context, std::optional<PlaylistItem> initial, QString) {
            return QueueDialog::show(context, std::move(initial));
        };
    case ItemEditor::queueKiosk:
        return [](QWidget* context, std::optional<PlaylistItem> initial, QString) {
            return QueueKioskDialog::show(context, std::move(initial));
        };
    case ItemEditor::canva:
        return [](QWidget* context, std::optional<PlaylistItem> initial, QString) {
            return CanvaDialog::show(context, std::move(initial));
        };
    case ItemEditor::socialFeed:
        return [](QWidget* context, std::optional<PlaylistItem> initial, QString) {
            return SocialFeedDialog::show(context, std::move(initial));
        };
    case ItemEditor::infoModule:
        if (!rawType.isEmpty() && !hasInfoModuleEditor(rawType))
            return {};
        return [](QWidget* context, std::optional<PlaylistItem> initial, QString type) {
            return showInfoModuleDialog(context, std::move(type), std::move(initial));
        };
    case ItemEditor::roundItem:
        return [](QWidget* context, std::optional<PlaylistItem> initial, QString rawType) {
            return RoundItemDialog::show(context, std::move(rawType), std::move(initial));
        };
    case ItemEditor::roundModule:
        return [](QWidget* context, std::optional<PlaylistItem> initial, QString rawType) {
            return RoundModuleDialog::show(context, std::move(rawType), std::move(initial));
        };
    }
    return {};
}

void ItemEditorTable::setOpenerForTesting(ItemEditor editor, Opener opener)
{
    if (opener)
        testOpeners().insert(int(editor), std::move(opener));
    else
        testOpeners().remove(int(editor));
}

void ItemEditorTable::clearTestOpeners()
{
    testOpeners().clear();
}
