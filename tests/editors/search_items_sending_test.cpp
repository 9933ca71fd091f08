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

using namespace searchtest;

namespace {

class SearchItemsSendingTest : public EditorTest {
protected:
    // Shows the editor, lets `fill` work its widgets, submits and gives the
    // item with the id the programme editor would give it.
    template<class Dialog, class Fill>
    PlaylistItem make(Dialog* d, const QString& id, Fill fill)
    {
        std::unique_ptr<Dialog> owner(d);
        d->show();
        fill(d);
        QTest::mouseClick(d->saveButton(), Qt::LeftButton);
        EXPECT_TRUE(waitUntil([d] { return d->savedItem().has_value(); })) << id.toStdString();
        return d->savedItem() ? d->savedItem()->copyWith({.id = id}) : PlaylistItem(id, PlaylistItemType::unknown);
    }

    // Searches and picks the first result.
    static void pickFirst(SearchPickPanel* panel, const QString& query)
    {
        search(panel, query);
        ASSERT_FALSE(panel->resultRows().isEmpty());
        QTest::mouseClick(panel->resultRows().first(), Qt::LeftButton);
    }
};

TEST_F(SearchItemsSendingTest, EveryKindReachesThePlayerInItsWireForm)
{
    const QByteArray photo = answerOneOfEach(server);

    QList<PlaylistItem> items;
    items << make(new StockItemDialog(std::nullopt, &window), "i-stock",
                  [](StockItemDialog* d) { pickFirst(d->searchPanel(), "airbus"); });
    items << make(new UnsplashItemDialog(&window), "i-photo", [](UnsplashItemDialog* d) {
        search(d->searchPanel(), "soleil");
        QTest::mouseClick(d->cells().first(), Qt::LeftButton);
    });
    items << make(new SncfItemDialog(std::nullopt, &window), "i-sncf",
                  [](SncfItemDialog* d) { pickFirst(d->searchPanel(), "Rennes"); });
    items << make(new SncfArrivalsItemDialog(std::nullopt, &window), "i-arrivals", [](SncfItemDialog* d) {
        pickFirst(d->searchPanel(), "Rennes");
        QTest::mouseClick(d->themePicker()->segment("light"), Qt::LeftButton);
    });
    items << make(new TrafficItemDialog(std::nullopt, &window), "i-traffic", [](TrafficItemDialog* d) {
        pickFirst(d->searchPanel(), "Départ");
        pickFirst(d->searchPanel(), "Arrivée");
    });
    items << make(new GoogleReviewsItemDialog(std::nullopt, &window), "i-reviews",
                  [](GoogleReviewsItemDialog* d) { pickFirst(d->searchPanel(), "Boulangerie"); });
    items << make(new FinanceDialog(std::nullopt, &window), "i-finance",
                  [](FinanceDialog* d) { pickFirst(d->searchPanel(), "airbus"); });

    const SavedPlaylist programme(SavedPlaylist::Fields{.localId = "p-1", .name = "Tout", .items = items});
    const ManifestBuildResult built = ManifestBuilder::build(programme, QStringLiteral("v-1"));
    FakePlayer player;
    DeviceApi api;
    runTask(api.sendManifest(FakePlayer::address(), player.playerPort(), built.playlist.toJson(), built.files));

    ASSERT_EQ(player.requestCount(), 1);
    const FakeHttpServer::Request upload = player.requests().front();
    Json manifest;
    QList<QByteArray> files;
    for (const FakeHttpServer::Part& part : upload.parts) {
        if (part.name == "manifest")
            manifest = Json::parse(part.data.toStdString());
        else
            files << part.data;
    }
    EXPECT_EQ(files, (QList<QByteArray>{photo}));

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
    ASSERT_EQ(manifest["items"].size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(manifest["items"][i].dump(), expected[i].dump());
}

}  // namespace
