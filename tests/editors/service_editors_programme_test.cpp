// The queue display, ticket kiosk and door sign editors opened through the
// editor table, their items sent in one programme to a fake player, and the
// desks written by the queue editor offered by the queue counter screen.

#include "editors/door_sign_dialog.h"
#include "editors/editor_test_support.h"
#include "editors/queue_dialog.h"
#include "editors/queue_kiosk_dialog.h"
#include "models/saved_playlist.h"
#include "screens/item_editor_table.h"
#include "screens/queue_agent_screen.h"
#include "services/device_api.h"
#include "services/manifest_builder.h"
#include "support/fake_player.h"
#include "support/test_platform.h"
#include "ui/material_button.h"
#include "ui/page_stack.h"

#include <QComboBox>
#include <QLineEdit>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

using Json = nlohmann::ordered_json;
using Reply = FakeHttpServer::Reply;
using namespace editortest;

namespace {

class ServiceEditorsProgrammeTest : public ::testing::Test {
protected:
    ServiceEditorsProgrammeTest()
    {
        window.resize(600, 900);
        window.show();
    }
    ~ServiceEditorsProgrammeTest() override
    {
        stackWindow.reset();
        uitest::flushDeletes();
    }

    // Opens the editor that adds an item of `choice`, lets `fill` work on the
    // dialog, and presses "Enregistrer" once `ready` holds.
    template <class Dialog>
    PlaylistItem add(AddItemChoice choice, std::function<void(Dialog*)> fill, std::function<bool(Dialog*)> ready)
    {
        const std::optional<ItemEditorCall> call = ItemEditorTable::forChoice(choice);
        EXPECT_TRUE(call);
        const ItemEditorTable::Opener opener = ItemEditorTable::opener(call->editor);
        EXPECT_TRUE(opener);
        uitest::whenModal([fill, ready](QWidget* modal) {
            auto* dialog = qobject_cast<Dialog*>(modal);
            ASSERT_TRUE(dialog);
            fill(dialog);
            uitest::when([dialog, ready] { return ready(dialog); },
                         [dialog] { QTest::mouseClick(dialog->saveButton(), Qt::LeftButton); });
        });
        const std::optional<PlaylistItem> item = runTask(opener(&window, std::nullopt, call->rawType));
        EXPECT_TRUE(item);
        return item ? *item : PlaylistItem(QString(), PlaylistItemType::unknown);
    }

    QWidget window;
    TestPlatform platform;
    FakePlayer player;
    std::unique_ptr<QWidget> stackWindow;
};

TEST_F(ServiceEditorsProgrammeTest, TheItemsTravelInTheManifestAndTheDesksReachTheQueueCounter)
{
    const PlaylistItem queue = add<QueueDialog>(
        AddItemChoice::queue,
        [](QueueDialog* dialog) {
            // A third desk through its sub-dialog.
            uitest::whenModal([](QWidget* sub) {
                typeInto(sub, "Caisse");
                QTest::mouseClick(dialogButton(sub, "OK"), Qt::LeftButton);
            });
            QTest::mouseClick(dialog->addDeskButton(), Qt::LeftButton);
        },
        [](QueueDialog* dialog) { return dialog->desks().size() == 3; });
    const PlaylistItem kiosk = add<QueueKioskDialog>(
        AddItemChoice::queueKiosk, [](QueueKioskDialog* dialog) { dialog->textField("Titre de l’accueil")->setText("Bienvenue"); },
        [](QueueKioskDialog* dialog) { return !dialog->isLoadingDevices(); });
    const PlaylistItem door = add<DoorSignDialog>(
        AddItemChoice::doorSign, [](DoorSignDialog* dialog) { dialog->nameField()->setText("Lina Beaurel"); },
        [](DoorSignDialog*) { return true; });

    // The programme editor gives new items their ids.
    SavedPlaylist programme({.localId = "p-1",
                             .name = "Accueil",
                             .items = {queue.copyWith({.id = QStringLiteral("i-queue")}),
                                       kiosk.copyWith({.id = QStringLiteral("i-kiosk")}),
                                       door.copyWith({.id = QStringLiteral("i-door")})}});
    const ManifestBuildResult built = ManifestBuilder::build(programme, "v-1");
    DeviceApi api;
    runTask(api.sendManifest(FakePlayer::address(), player.playerPort(), built.playlist.toJson(), built.files));

    Json manifest;
    for (const auto& request : player.requests()) {
        if (request.path == "/playlist") {
            for (const auto& part : request.parts) {
                if (part.name == "manifest")
                    manifest = Json::parse(part.data.toStdString());
            }
        }
    }
    ASSERT_TRUE(manifest.contains("items"));
    const Json queueSettings = {
        {"queues", Json::array({{{"letter", "A"}, {"name", "Accueil"}}})},
        {"desks", Json::array({{{"name", "Guichet 1"}}, {{"name", "Guichet 2"}}, {{"name", "Caisse"}}})},
        {"theme", "light"},
        {"sound", true},
        {"band", true},
        {"callSeconds", 15},
    };
    const Json kioskSettings = {{"askName", true}, {"print", true},           {"qr", true},
                                {"askService", false}, {"services", Json::array()}, {"theme", "light"},
                                {"title", "Bienvenue"}};
    const Json doorSettings = {
        {"name", "Lina Beaurel"}, {"showLogo", true}, {"buttons", true}, {"busyLabel", "Occupée"}, {"theme", "light"}};
    const Json expected = Json::array({
        {{"id", "i-queue"}, {"type", "queue"}, {"queue", queueSettings}, {"durationSec", 3600}},
        {{"id", "i-kiosk"}, {"type", "queue_kiosk"}, {"kiosk", kioskSettings}, {"durationSec", 3600}},
        {{"id", "i-door"}, {"type", "door_sign"}, {"door", doorSettings}, {"durationSec", 3600}},
    });
    EXPECT_EQ(manifest["items"].dump(2), expected.dump(2));

    // The player serves its queue with the settings it received; the queue
    // counter offers their desks.
    player.setReply("GET", "/queue",
                    Reply::json(Json{{"config", manifest["items"][0]["queue"]}, {"waiting", Json::object()},
                                     {"last", Json::object()}, {"history", Json::array()}}));
    Device device;
    device.id = "salle";
    device.name = "Salle d'attente";
    device.ip = FakePlayer::address();
    device.port = player.playerPort();
    stackWindow = std::make_unique<QWidget>();
    auto* layout = new QVBoxLayout(stackWindow.get());
    auto* stack = new PageStack(stackWindow.get());
    layout->addWidget(stack);
    stackWindow->resize(600, 900);
    stackWindow->show();
    stack->setRoot(new QWidget);
    auto* screen = new QueueAgentScreen(device, false);
    stack->push(screen);
    ASSERT_TRUE(waitUntil([&] { return !screen->isBusy() && screen->deskBox()->count() > 0; }));
    QStringList offered;
    for (int i = 0; i < screen->deskBox()->count(); ++i)
        offered << screen->deskBox()->itemText(i);
    EXPECT_EQ(offered, (QStringList{"Guichet 1", "Guichet 2", "Caisse"}));
}

}  // namespace
