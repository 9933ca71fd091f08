// The queue display, ticket kiosk and door sign editors opened through the
// editor table, their items sent in one programme to a fake player, and the
// desks written by the queue editor offered by the queue counter screen.

#include "editors/availability_dialog.h"
#include "editors/door_sign_dialog.h"
#include "editors/funeral_item_dialog.h"
#include "editors/meeting_room_item_dialog.h"
#include "editors/service_editor_test_support.h"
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
#include <QFile>
#include <QMenu>
#include <QLineEdit>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

using Json = nlohmann::ordered_json;
using Reply = FakeHttpServer::Reply;
using namespace servicetest;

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

// Writes a small picture file with its own bytes and returns its path.
QString pictureFile(const QString& folder, const QString& name)
{
    const QString path = folder + QLatin1Char('/') + name;
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(("bytes of " + name).toUtf8());
    return path;
}

TEST_F(ServiceEditorsProgrammeTest, EveryPictureTheRoomItemsNameTravelsWithTheProgramme)
{
    ServiceAccountSettings serviceAccount;
    const QString folder = platform.documentsDir();
    // A meeting room with its logo and background photo.
    auto meeting = std::make_unique<MeetingRoomItemDialog>(std::nullopt);
    meeting->show();
    meeting->calendarField()->setText("salle@group.calendar.example");
    platform.filePicker().enqueueImagePath(pictureFile(folder, "logo.png"));
    QTest::mouseClick(meeting->logoButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return meeting->logoPath().has_value(); }));
    platform.filePicker().enqueueImagePath(pictureFile(folder, "fond.jpg"));
    runTask(meeting->backgroundRow()->pick());
    QTest::mouseClick(meeting->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(meeting->savedItem());
    // A funeral room with its photo.
    auto funeral = std::make_unique<FuneralItemDialog>(std::nullopt);
    funeral->show();
    funeral->firstNameField()->setText("Jeanne");
    funeral->lastNameField()->setText("Martin");
    platform.filePicker().enqueueImagePath(pictureFile(folder, "portrait.jpeg"));
    QTest::mouseClick(funeral->photoButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return funeral->photoPath().has_value(); }));
    QTest::mouseClick(funeral->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(funeral->savedItem());
    // A summary whose room has an occupant's logo.
    PlaylistItem::Fields f;
    f.rawType = QStringLiteral("availability");
    f.extra = Json{{"availability", {{"rooms", Json::array({{{"label", "A"}, {"calendarId", "a@group"}}})}}}};
    auto summary = std::make_unique<AvailabilityDialog>(PlaylistItem(f));
    summary->show();
    platform.filePicker().enqueueImagePath(pictureFile(folder, "occupant.webp"));
    for (QAction* action : summary->roomMenu(0)->actions()) {
        if (action->text() == "Logo de l’occupant…")
            action->trigger();
    }
    ASSERT_TRUE(waitUntil([&] { return summary->rooms().first().contains("logo"); }));
    QTest::mouseClick(summary->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(summary->savedItem());

    SavedPlaylist programme({.localId = "p-2",
                             .name = "Salons",
                             .items = {meeting->savedItem()->copyWith({.id = QStringLiteral("i-room")}),
                                       funeral->savedItem()->copyWith({.id = QStringLiteral("i-funeral")}),
                                       summary->savedItem()->copyWith({.id = QStringLiteral("i-summary")})}});
    const ManifestBuildResult built = ManifestBuilder::build(programme, "v-2");
    DeviceApi api;
    runTask(api.sendManifest(FakePlayer::address(), player.playerPort(), built.playlist.toJson(), built.files));

    Json manifest;
    QMap<QString, QByteArray> uploaded;
    for (const auto& request : player.requests()) {
        for (const auto& part : request.parts) {
            if (part.name == "manifest")
                manifest = Json::parse(part.data.toStdString());
            else
                uploaded.insert(QString::fromUtf8(part.fileName), part.data);
        }
    }
    ASSERT_EQ(manifest["items"].size(), 3u);
    const Json& room = manifest["items"][0];
    const Json& deceased = manifest["items"][1];
    const Json& reception = manifest["items"][2];
    const QMap<QString, QByteArray> expected{
        {QString::fromStdString(room["fileName"].get<std::string>()), "bytes of logo.png"},
        {QString::fromStdString(room["meetingRoomBgImageFileName"].get<std::string>()), "bytes of fond.jpg"},
        {QString::fromStdString(deceased["fileName"].get<std::string>()), "bytes of portrait.jpeg"},
        {QString::fromStdString(reception["availability"]["rooms"][0]["logo"].get<std::string>()),
         "bytes of occupant.webp"},
    };
    EXPECT_EQ(uploaded, expected);
    EXPECT_TRUE(reception["availability"]["rooms"][0]["logo"].get<std::string>().ends_with(".webp"));
}

}  // namespace
