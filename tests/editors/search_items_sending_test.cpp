// A programme holding one item of each kind found through an outside search
// (stock, stock photo, train boards, traffic, Google reviews, finance), each
// made in its own editor against fake search services, sent to a fake player:
// the manifest carries every item in the player's wire form, key for key and
// in order, and the stock photo travels with it.

#include "search_pick_editors_fixture.h"

#include "editors/finance_dialog.h"
#include "editors/google_reviews_item_dialog.h"
#include "editors/sncf_arrivals_item_dialog.h"
#include "editors/sncf_item_dialog.h"
#include "editors/stock_item_dialog.h"
#include "editors/traffic_item_dialog.h"
#include "editors/unsplash_item_dialog.h"
#include "models/saved_playlist.h"
#include "services/device_api.h"
#include "services/manifest_builder.h"
#include "support/fake_player.h"
#include "widgets/module_theme_picker.h"

#include <QBuffer>
#include <QImage>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

using namespace searchtest;

namespace {

// Combines the search fixture's server and window with helpers that take an editor from opening to
// a saved item.
class SearchItemsSendingTest : public EditorTest {
protected:
    // Shows the editor, lets `fill` work its widgets, submits and gives the
    // item with the id the programme editor would give it.
    template<class Dialog, class Fill>
    PlaylistItem make(Dialog* d, const QString& id, Fill fill)
    {
        // Takes over the dialog although it has a parent window. Deleting a child removes it from
        // its parent in Qt, so it is not deleted twice, and each editor is gone before the next
        // one opens.
        std::unique_ptr<Dialog> owner(d);
        d->show();
        fill(d);
        QTest::mouseClick(d->saveButton(), Qt::LeftButton);
        // Saving may finish after the click, so the item is awaited. EXPECT is used because the
        // function returns a value; the id in the message tells which editor got stuck.
        EXPECT_TRUE(waitUntil([d] { return d->savedItem().has_value(); })) << id.toStdString();
        // A failed save still gives an item with the right id, so the list keeps its length and
        // the later comparison fails at that entry only.
        return d->savedItem() ? d->savedItem()->copyWith({.id = id}) : PlaylistItem(id, PlaylistItemType::unknown);
    }

    // Searches and picks the first result.
    static void pickFirst(SearchPickPanel* panel, const QString& query)
    {
        search(panel, query);
        // Protects first() from an empty list. The failure leaves this helper only; make() then
        // goes on to its click on Save.
        ASSERT_FALSE(panel->resultRows().isEmpty());
        QTest::mouseClick(panel->resultRows().first(), Qt::LeftButton);
    }
};

TEST_F(SearchItemsSendingTest, EveryKindReachesThePlayerInItsWireForm)
{
    // Prepares one answer for each service and gives the photo's bytes, which are compared with
    // the uploaded file further down.
    const QByteArray photo = answerOneOfEach(server);

    // The order here is the order expected in the manifest.
    QList<PlaylistItem> items;
    items << make(new StockItemDialog(std::nullopt, &window), "i-stock",
                  [](StockItemDialog* d) { pickFirst(d->searchPanel(), "airbus"); });
    // Photos are shown as cells in a grid, not as result rows, so pickFirst does not fit here.
    items << make(new UnsplashItemDialog(&window), "i-photo", [](UnsplashItemDialog* d) {
        search(d->searchPanel(), "soleil");
        QTest::mouseClick(d->cells().first(), Qt::LeftButton);
    });
    items << make(new SncfItemDialog(std::nullopt, &window), "i-sncf",
                  [](SncfItemDialog* d) { pickFirst(d->searchPanel(), "Rennes"); });
    // The lambda takes a SncfItemDialog because the arrivals editor converts to it; it uses only
    // members reachable through that type.
    items << make(new SncfArrivalsItemDialog(std::nullopt, &window), "i-arrivals", [](SncfItemDialog* d) {
        pickFirst(d->searchPanel(), "Rennes");
        // Shows a theme reaching the manifest: the arrivals entry has "theme":"light", while the
        // departures entry, left untouched, has no such key.
        QTest::mouseClick(d->themePicker()->segment("light"), Qt::LeftButton);
    });
    // Both ends are picked on the same panel, the start first and then the destination. Both
    // searches get the same answer, hence "place-1" twice in the expected item.
    items << make(new TrafficItemDialog(std::nullopt, &window), "i-traffic", [](TrafficItemDialog* d) {
        pickFirst(d->searchPanel(), "Départ");
        pickFirst(d->searchPanel(), "Arrivée");
    });
    items << make(new GoogleReviewsItemDialog(std::nullopt, &window), "i-reviews",
                  [](GoogleReviewsItemDialog* d) { pickFirst(d->searchPanel(), "Boulangerie"); });
    // Only the stock is picked; the title, currencies and cryptos in the expected entry are the
    // editor's starting values.
    items << make(new FinanceDialog(std::nullopt, &window), "i-finance",
                  [](FinanceDialog* d) { pickFirst(d->searchPanel(), "airbus"); });

    const SavedPlaylist programme(SavedPlaylist::Fields{.localId = "p-1", .name = "Tout", .items = items});
    // Gives two things that must be sent together: the playlist, and the files its entries refer
    // to by name.
    const ManifestBuildResult built = ManifestBuilder::build(programme, QStringLiteral("v-1"));
    FakePlayer player;
    DeviceApi api;
    runTask(api.sendManifest(FakePlayer::address(), player.playerPort(), built.playlist.toJson(), built.files));

    // The manifest and the photo travel in one request. The test stops on any other count, since
    // the first request is read next.
    ASSERT_EQ(player.requestCount(), 1);
    const FakeHttpServer::Request upload = player.requests().front();
    // Stays null if no part is called "manifest". A null value contains no key, so the check for
    // "items" below then stops the test.
    Json manifest;
    QList<QByteArray> files;
    for (const FakeHttpServer::Part& part : upload.parts) {
        // Any part with another name counts as a file, so an unexpected one breaks the comparison
        // with the single photo.
        if (part.name == "manifest")
            manifest = Json::parse(part.data.toStdString());
        else
            files << part.data;
    }
    EXPECT_EQ(files, (QList<QByteArray>{photo}));

    // The custom delimiter is needed because "Rennes (Rennes)" puts a closing bracket right before
    // a quote, which would end a plain raw string. The photo is the second item but its file is
    // "media_0.jpg", so that number is not the item's position. The finance entry nests its
    // settings in an object that comes before the duration.
    const Json expected = Json::parse(R"j([
      {"id":"i-stock","type":"stock","durationSec":10,"stockSymbol":"AIR","stockLabel":"Airbus SE",
       "apiKey":"tdkey0123456789abcdef0123456789ab","photoApiKey":"photokey-0123"},
      {"id":"i-photo","type":"image","source":"unsplash","fileName":"media_0.jpg","durationSec":5,"fit":"cover",
       "transition":"fade"},
      {"id":"i-sncf","type":"sncf","durationSec":15,"stopAreaId":"stop_area:SNCF:87471003",
       "stationLabel":"Rennes (Rennes)","apiKey":"5e2d7c10-aaaa-4bbb-8ccc-0123456789ab"},
      {"id":"i-arrivals","type":"sncf_arrivals","durationSec":15,"stopAreaId":"stop_area:SNCF:87471003",
       "stationLabel":"Rennes (Rennes)","apiKey":"5e2d7c10-aaaa-4bbb-8ccc-0123456789ab","theme":"light"},
      {"id":"i-traffic","type":"traffic","durationSec":12,"trafficOriginPlaceId":"place-1",
       "trafficOriginLabel":"Boulangerie","trafficDestinationPlaceId":"place-1",
       "trafficDestinationLabel":"Boulangerie","apiKey":"AIzaFakeGoogleKey0123456789abcdefghijk"},
      {"id":"i-reviews","type":"google_reviews","durationSec":12,"placeId":"place-1","businessName":"Boulangerie",
       "reviewsPerPage":1,"apiKey":"AIzaFakeGoogleKey0123456789abcdefghijk"},
      {"id":"i-finance","type":"finance","finance":{"title":"Marchés du jour",
       "stocks":[{"symbol":"AIR","label":"Airbus SE"}],"currencies":["USD","GBP","CHF","JPY"],
       "crypto":["BTC","ETH","SOL"],"theme":"dark","apiKey":"tdkey0123456789abcdef0123456789ab"},"durationSec":20}
    ])j");
    ASSERT_TRUE(manifest.contains("items"));
    // Checked before the loop, which indexes both lists with the same counter.
    ASSERT_EQ(manifest["items"].size(), expected.size());
    // Comparing the dumped text makes the order of keys count as well as their values, and going
    // item by item shows which one differs.
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(manifest["items"][i].dump(), expected[i].dump());
}

#ifdef VT_SCREENSHOT_TOOL
// Pictures of the editors for a person to look at (scripts/screenshot.sh
// search).
TEST_F(SearchItemsSendingTest, Screenshots)
{
    // The folder has to exist already, since saving a picture does not create folders.
    const QString folder = qEnvironmentVariable("VT_SCREENSHOT_DIR");
    // The photo list carries full addresses for its pictures, so they need the port that this
    // run's server was given.
    const std::string base = QStringLiteral("http://127.0.0.1:%1").arg(server.port()).toStdString();
    // The last entry has no country, so the picture shows rows with and without one.
    server.setReply("GET", "/symbol_search", Reply::json(Json::parse(R"({"status": "ok", "data": [
        {"symbol": "AIR", "instrument_name": "Airbus SE", "exchange": "Euronext", "country": "France"},
        {"symbol": "AIR.DE", "instrument_name": "Airbus SE", "exchange": "XETR", "country": "Germany"},
        {"symbol": "AIRI", "instrument_name": "Air Industries Group", "exchange": "NYSE"}]})")));
    // Same reason for the delimiter as above: the station names end in a bracket followed by a
    // quote.
    server.setReply("GET", "/v1/coverage/sncf/places", Reply::json(Json::parse(R"j({"places": [
        {"id": "stop_area:SNCF:87471003", "name": "Rennes (Rennes)", "embedded_type": "stop_area"},
        {"id": "stop_area:SNCF:87686006", "name": "Paris Gare de Lyon (Paris)", "embedded_type": "stop_area"}]})j")));
    server.setReply("POST", "/v1/places:searchText", Reply::json(Json::parse(R"({"places": [
        {"id": "p-1", "displayName": {"text": "Boulangerie Voubrelle"}, "formattedAddress": "12 rue Mercière, 69002 Lyon"},
        {"id": "p-2", "displayName": {"text": "Gare Part-Dieu"}, "formattedAddress": "5 place Béraudier, 69003 Lyon"}]})")));
    Json photos = Json::array();
    const QColor colours[] = {Qt::darkCyan, Qt::darkYellow, Qt::darkMagenta, Qt::darkGreen, Qt::darkBlue, Qt::darkRed};
    for (int i = 0; i < 24; ++i) {
        const std::string id = "p" + std::to_string(i);
        // The photo with index 1 gets an empty description, so the grid also shows a cell without
        // one.
        photos.push_back({{"id", id},
                          {"urls", {{"thumb", base + "/t/" + id}, {"regular", base + "/r/" + id}}},
                          {"alt_description", i == 1 ? "" : "Montagne enneigée au lever du soleil, vue " + std::to_string(i)}});
        QImage image(QSize(200, 130), QImage::Format_RGB32);
        // Six colours repeat over the 24 photos: index 7 gives 7 % 6 = 1, dark yellow again.
        image.fill(colours[i % 6]);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        // Every thumbnail has its own path, matching the "thumb" address given above for the same
        // id.
        server.setReply("GET", QString::fromStdString("/t/" + id), Reply::text(bytes, 200, "image/png"));
    }
    server.setReply("GET", "/search/photos", Reply::json({{"results", photos}}));

    // Takes ownership and deletes the dialog when the picture is done. The pointer passed in is
    // dead after the call, which is why each picture needs a new dialog.
    auto shoot = [&](ItemEditorDialog* d, const QString& name, auto fill) {
        std::unique_ptr<ItemEditorDialog> owner(d);
        d->show();
        // The width is the one the dialog asks for; the fixed height leaves room for the longer
        // forms.
        d->resize(d->sizeHint().width(), 1000);
        // Runs after the dialog is shown, because the clicks and searches work on visible widgets.
        fill();
        // Gives layout, painting and late replies time to finish before the grab.
        processEventsFor(std::chrono::milliseconds(300));
        EXPECT_TRUE(d->grab().save(folder + "/" + name + ".png"));
    };
    auto* stock = new StockItemDialog(std::nullopt, &window);
    // The lambda refers to the variable and not to the dialog. That works because it runs inside
    // this call, before the variable is given the next dialog.
    shoot(stock, "stock_results", [&] { search(stock->searchPanel(), "airbus"); });
    stock = new StockItemDialog(PlaylistItem::stock({.id = "s", .durationSec = 30, .bgColor = "#123456",
                                                     .stockSymbol = "MC.PA", .stockLabel = "LVMH", .theme = "light"}),
                                &window);
    shoot(stock, "stock_picked", [] {});
    // Replaces the symbol reply for the empty picture and stays in force until it is set again
    // before the finance search.
    server.setReply("GET", "/symbol_search", Reply::json({{"status", "ok"}, {"data", Json::array()}}));
    stock = new StockItemDialog(std::nullopt, &window);
    shoot(stock, "stock_empty", [&] { search(stock->searchPanel(), "zzz"); });

    auto* fin = new FinanceDialog(std::nullopt, &window);
    shoot(fin, "finance_new", [] {});
    // Finance has no type of its own in this item: the type is unknown, the raw type names it, and
    // the settings sit in the extra data. XYZ is not an ISO currency code, so the pictures also
    // show how the editor treats such an entry.
    const PlaylistItem finance(PlaylistItem::Fields{
        .id = "f", .type = PlaylistItemType::unknown, .rawType = "finance", .durationSec = 30,
        .extra = Json::parse(R"({"finance": {"title": "Bourse", "stocks": [{"symbol": "AIR", "label": "Airbus"},
            {"symbol": "MC", "label": "LVMH"}], "currencies": ["EUR", "GBP", "XYZ"], "base": "USD",
            "crypto": ["BTC"], "bg": "#224466"}})")});
    fin = new FinanceDialog(finance, &window);
    shoot(fin, "finance_edit", [] {});
    fin = new FinanceDialog(finance, &window);
    shoot(fin, "finance_edit_end", [&] {
        // The scroll bar has its full range only once the layout is done; before that, its maximum
        // could still be zero.
        processEventsFor(std::chrono::milliseconds(100));
        QScrollBar* bar = fin->scrollArea()->verticalScrollBar();
        bar->setValue(bar->maximum());
    });
    // Puts a result back, as the reply set before is the empty one.
    server.setReply("GET", "/symbol_search", Reply::json(Json::parse(R"({"status": "ok", "data": [
        {"symbol": "AIR", "instrument_name": "Airbus SE", "exchange": "Euronext", "country": "France"}]})")));
    fin = new FinanceDialog(finance, &window);
    shoot(fin, "finance_results", [&] { search(fin->searchPanel(), "airbus"); });

    auto* photo = new UnsplashItemDialog(&window);
    shoot(photo, "unsplash_grid", [&] {
        search(photo->searchPanel(), "montagne");
        // The server counts requests from the start of the test, so searches made for earlier
        // pictures are part of the ten. The result is ignored: after a timeout the picture is
        // still taken.
        waitUntil([&] { return server.requestCount() >= 10; });
    });
    photo = new UnsplashItemDialog(&window);
    shoot(photo, "unsplash_picked", [&] {
        search(photo->searchPanel(), "montagne");
        // Lets the thumbnails arrive, so that the first cell is filled when it is clicked.
        processEventsFor(std::chrono::milliseconds(300));
        QTest::mouseClick(photo->cells().first(), Qt::LeftButton);
    });

    auto* sncf = new SncfItemDialog(std::nullopt, &window);
    shoot(sncf, "sncf_results", [&] { search(sncf->searchPanel(), "gare"); });
    auto* arrivals = new SncfArrivalsItemDialog(PlaylistItem::sncfArrivals({.id = "a", .durationSec = 20,
                                                                           .stopAreaId = "stop_area:1",
                                                                           .stationLabel = "Rennes (Rennes)"}),
                                                &window);
    shoot(arrivals, "sncf_arrivals_picked", [] {});

    // Only the destination is stored, so the search in this picture is for the start.
    auto* traffic = new TrafficItemDialog(PlaylistItem::traffic({.id = "t", .durationSec = 12,
                                                                 .trafficDestinationPlaceId = "d",
                                                                 .trafficDestinationLabel = "Gare Part-Dieu"}),
                                          &window);
    shoot(traffic, "traffic_start_search", [&] { search(traffic->searchPanel(), "lyon"); });
    // With both ends stored there is nothing left to search for, and the picture shows the
    // finished state.
    traffic = new TrafficItemDialog(PlaylistItem::traffic({.id = "t", .durationSec = 12,
                                                           .trafficOriginPlaceId = "o",
                                                           .trafficOriginLabel = "Boulangerie Voubrelle",
                                                           .trafficDestinationPlaceId = "d",
                                                           .trafficDestinationLabel = "Gare Part-Dieu"}),
                                    &window);
    shoot(traffic, "traffic_both", [] {});

    auto* reviews = new GoogleReviewsItemDialog(std::nullopt, &window);
    shoot(reviews, "reviews_new", [] {});
    reviews = new GoogleReviewsItemDialog(std::nullopt, &window);
    shoot(reviews, "reviews_picked", [&] {
        search(reviews->searchPanel(), "boulangerie");
        QTest::mouseClick(reviews->searchPanel()->resultRows().first(), Qt::LeftButton);
    });
}
#endif

}  // namespace
