#include "support/coro_test_helpers.h"
#include "support/fake_player.h"
#include "ui/bottom_sheet.h"
#include "ui/material_button.h"
#include "ui/ui_test_helpers.h"
#include "widgets/device_confirm_sheet.h"
#include "widgets/screen_type_selector.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QUuid>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

DiscoveredDevice announcement(int width, int height, int faces, std::optional<QString> screenType)
{
    DiscoveredDevice d;
    d.id = "ab12";
    d.name = "Accueil";
    d.host = FakePlayer::address();
    d.width = width;
    d.height = height;
    d.faceCount = faces;
    d.screenType = std::move(screenType);
    return d;
}

class ConfirmSheetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window = std::make_unique<QWidget>();
        page = new QWidget(window.get());
        (new QVBoxLayout(window.get()))->addWidget(page);
        window->resize(700, 900);
        window->show();
    }

    QCoro::Task<std::optional<Device>> open(std::optional<DiscoveredDevice> announced, std::optional<QString> id,
                                            const QString& name = "Accueil")
    {
        auto task = showConfirmDeviceSheet(page, std::move(announced), std::move(id), FakePlayer::address(), name,
                                           player.playerPort());
        form = nullptr;
        for (ConfirmDeviceForm* f : window->findChildren<ConfirmDeviceForm*>()) {
            if (!f->isClosed())
                form = f;
        }
        return task;
    }

    bool loaded() const { return form && !form->loading(); }
    QString hint() const { return form->hintLabel()->text(); }
    int infoRequests() const
    {
        int n = 0;
        for (const auto& r : player.requests())
            n += r.path == "/info";
        return n;
    }
    QStringList commandBodies() const
    {
        QStringList result;
        for (const auto& r : player.requests()) {
            if (r.path == "/command")
                result << QString::fromStdString(r.json().dump());
        }
        return result;
    }
    void tap(ScreenType type) { QTest::mouseClick(form->selector()->tile(type), Qt::LeftButton); }
    void dismiss()
    {
        for (BottomSheet* sheet : window->findChildren<BottomSheet*>()) {
            if (sheet->isVisible())
                sheet->reject();
        }
    }

    FakePlayer player;
    std::unique_ptr<QWidget> window;
    QWidget* page = nullptr;
    QPointer<ConfirmDeviceForm> form;
};

TEST_F(ConfirmSheetTest, TheReportMovesTheAnnouncedShapeUnlessTheOperatorPickedOne)
{
    auto info = FakePlayer::defaultInfo();
    info["width"] = 1080;
    info["height"] = 1920;
    info["screenType"] = "portrait";
    FakeHttpServer::Reply late = FakeHttpServer::Reply::json(info);
    late.delay = std::chrono::milliseconds(300);
    player.setReply("GET", "/info", late);

    for (bool operatorPicks : {false, true}) {
        SCOPED_TRACE(operatorPicks);
        auto task = open(announcement(0, 0, 1, "round"), "ab12", "  Salle <b>1</b>  ");
        ASSERT_TRUE(form);
        EXPECT_EQ(form->selected(), ScreenType::round);
        EXPECT_EQ(form->detected(), ScreenType::round);
        EXPECT_TRUE(form->loading());
        EXPECT_EQ(form->findChild<QLabel*>("address")->text(),
                  QString("Adresse : 127.0.0.1:%1").arg(player.playerPort()));
        if (operatorPicks)
            tap(ScreenType::bannerVertical);
        ASSERT_TRUE(waitUntil([&] { return loaded(); }));
        EXPECT_EQ(form->detected(), ScreenType::portrait);
        EXPECT_EQ(form->selected(), operatorPicks ? ScreenType::bannerVertical : ScreenType::portrait);
        EXPECT_EQ(hint(), "Présélectionné d'après l'écran (1080 × 1920). Touchez un autre schéma pour corriger.");
        EXPECT_EQ(form->selector()->tile(ScreenType::portrait)->findChild<QLabel*>("detected")->text(), "Détecté");
        EXPECT_FALSE(form->warningBox()->isVisible());

        player.clearRequests();
        QTest::mouseClick(form->saveButton(), Qt::LeftButton);
        const std::optional<Device> device = runTask(std::move(task));
        ASSERT_TRUE(device);
        const QString wire = operatorPicks ? "banner_vertical" : "portrait";
        Device expected{.id = "ab12", .name = "Salle <b>1</b>", .ip = "127.0.0.1", .port = player.playerPort(),
                        .lastSeenAt = std::nullopt, .screenType = wire, .screenTypePending = false};
        EXPECT_EQ(*device, expected);
        EXPECT_EQ(commandBodies(), QStringList{R"({"action":"set_screen_type","screenType":")" + wire + R"("})"});
        uitest::flushDeletes();
    }
}

TEST_F(ConfirmSheetTest, AnAnnouncementWithoutTypeProposesItsResolutionUntilThreeTriesFail)
{
    player.setReply("GET", "/info", FakeHttpServer::Reply::json({{"message", "Erreur"}}, 500));

    auto task = open(announcement(3840, 1080, 1, std::nullopt), "ab12");
    EXPECT_EQ(form->selected(), ScreenType::bannerHorizontal);
    ASSERT_TRUE(waitUntil([&] { return loaded(); }, std::chrono::seconds(10)));
    EXPECT_EQ(infoRequests(), 3);
    EXPECT_TRUE(form->unreachable());
    EXPECT_TRUE(form->warningBox()->isVisible());
    EXPECT_EQ(form->selected(), ScreenType::bannerHorizontal);
    EXPECT_EQ(hint(), "Forme proposée d'après ce que l'écran annonce sur le réseau (3840 × 1080) : vérifiez-la.");
    dismiss();
    EXPECT_EQ(runTask(std::move(task)), std::nullopt);
    uitest::flushDeletes();

    // A face count without sizes decides nothing; after the tries landscape is selected.
    player.clearRequests();
    task = open(announcement(0, 0, 2, std::nullopt), "ab12");
    EXPECT_EQ(form->selected(), std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return loaded(); }, std::chrono::seconds(10)));
    EXPECT_EQ(hint(), "Choisissez la forme de l'écran.");
    EXPECT_EQ(form->selected(), ScreenType::landscape);
    EXPECT_EQ(form->detected(), std::nullopt);
    EXPECT_EQ(form->warningBox()->findChild<QLabel*>("warningText")->text(),
              "Cet écran ne répond pas pour l'instant. Vous pouvez l'enregistrer, mais il apparaîtra « Hors ligne » "
              "et ne recevra ni sa forme ni ses programmes tant qu'il ne répond pas. Vérifiez qu'il est allumé et sur "
              "le même réseau ; s'il affiche bien son adresse, redémarrez-le.");

    // "Réessayer" runs the tries again; this time the player answers.
    player.setInfo(FakePlayer::defaultInfo());
    QTest::mouseClick(form->retryButton(), Qt::LeftButton);
    EXPECT_TRUE(form->loading());
    EXPECT_FALSE(form->warningBox()->isVisible());
    ASSERT_TRUE(waitUntil([&] { return loaded(); }));
    EXPECT_FALSE(form->unreachable());
    EXPECT_EQ(form->selected(), ScreenType::landscape);
    EXPECT_EQ(hint(), "Présélectionné d'après l'écran (1920 × 1080). Touchez un autre schéma pour corriger.");
    dismiss();
    EXPECT_EQ(runTask(std::move(task)), std::nullopt);
}

TEST_F(ConfirmSheetTest, TheReportsTypeComesBeforeItsResolution)
{
    struct Case {
        int width, height, faces;
        std::optional<std::string> screenType;
        ScreenType expected;
        const char* hint;
    };
    const Case cases[] = {
        {1920, 1080, 2, std::nullopt, ScreenType::doubleFace,
         "Présélectionné d'après l'écran (1920 × 1080, 2 faces). Touchez un autre schéma pour corriger."},
        {1080, 1080, 1, std::nullopt, ScreenType::round, nullptr},
        {0, 0, 1, std::nullopt, ScreenType::landscape, nullptr},
        {1920, 1080, 1, "round", ScreenType::round, nullptr},
        {1920, 1080, 1, "Round", ScreenType::landscape, nullptr},  // not a wire name
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        auto info = FakePlayer::defaultInfo();
        info["width"] = c.width;
        info["height"] = c.height;
        info["faceCount"] = c.faces;
        if (c.screenType)
            info["screenType"] = *c.screenType;
        else
            info.erase("screenType");
        player.setInfo(info);
        auto task = open(std::nullopt, std::nullopt);
        ASSERT_TRUE(waitUntil([&] { return loaded(); }));
        EXPECT_EQ(form->selected(), c.expected);
        EXPECT_EQ(form->detected(), c.expected);
        if (c.hint)
            EXPECT_EQ(hint(), c.hint);
        dismiss();
        EXPECT_EQ(runTask(std::move(task)), std::nullopt);
        uitest::flushDeletes();
    }
}

TEST_F(ConfirmSheetTest, ATypedAddressGetsANewIdAndAnEmptyNameBecomesTheAddress)
{
    auto task = open(std::nullopt, std::nullopt, "Accueil");
    ASSERT_TRUE(waitUntil([&] { return loaded(); }));
    form->nameField()->setText("   ");
    QTest::mouseClick(form->saveButton(), Qt::LeftButton);
    EXPECT_FALSE(form->saveButton()->isEnabled());
    const std::optional<Device> device = runTask(std::move(task));
    ASSERT_TRUE(device);
    EXPECT_NE(device->id, "fake-player") << "the player's own id is not taken for a typed address";
    EXPECT_FALSE(QUuid::fromString(device->id).isNull());
    EXPECT_EQ(QUuid::fromString(device->id).version(), QUuid::Random);
    EXPECT_EQ(device->name, "127.0.0.1");
    EXPECT_EQ(device->screenType, "landscape");
    EXPECT_FALSE(device->screenTypePending);
}

TEST_F(ConfirmSheetTest, SavingWhileThePlayerStaysSilentKeepsTheTypePending)
{
    FakeHttpServer::Reply silent;
    silent.neverAnswer = true;
    player.setReply("GET", "/info", silent);
    for (const std::optional<DiscoveredDevice>& announced :
         {std::optional<DiscoveredDevice>(), std::optional(announcement(0, 0, 1, "round"))}) {
        auto task = open(announced, "ab12");
        EXPECT_TRUE(form->loading());
        EXPECT_TRUE(form->saveButton()->isEnabled());
        QTest::mouseClick(form->saveButton(), Qt::LeftButton);
        const std::optional<Device> device = runTask(std::move(task));
        ASSERT_TRUE(device);
        EXPECT_TRUE(device->screenTypePending);
        EXPECT_EQ(device->screenType, announced ? "round" : "landscape");
        uitest::flushDeletes();
        EXPECT_TRUE(form.isNull());
    }
}

} // namespace
