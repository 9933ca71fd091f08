#include "services/device_api.h"
#include "services/device_api_exception.h"
#include "support/coro_test_helpers.h"
#include "support/fake_player.h"
#include "ui/material_button.h"
#include "ui/message_dialog.h"
#include "ui/snack_bar.h"
#include "ui/ui_test_helpers.h"
#include "widgets/screen_type_actions.h"

#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

DeviceInfo reportOf(int width, int height)
{
    DeviceInfo info;
    info.width = width;
    info.height = height;
    return info;
}

class ApplyScreenTypeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window = std::make_unique<QWidget>();
        page = new QWidget(window.get());
        (new QVBoxLayout(window.get()))->addWidget(page);
        window->resize(800, 600);
        window->show();
    }

    bool apply(std::optional<DeviceInfo> info, ScreenType type)
    {
        return runTask(applyScreenType(page, api, std::move(info), FakePlayer::address(), player.playerPort(), type),
                       std::chrono::seconds(10));
    }

    // The actions of the commands the player received, with their argument.
    QStringList commands() const
    {
        QStringList result;
        for (const auto& request : player.requests()) {
            if (request.path != "/command")
                continue;
            const auto body = request.json();
            QString line = QString::fromStdString(body["action"].get<std::string>());
            if (body.contains("screenType"))
                line += " " + QString::fromStdString(body["screenType"].get<std::string>());
            if (body.contains("orientation"))
                line += " " + QString::fromStdString(body["orientation"].get<std::string>());
            result << line;
        }
        return result;
    }

    // Answers the orientation question with `button`, keeping its title and text.
    void answerWith(const QString& button)
    {
        uitest::whenModal([this, button](QWidget* modal) {
            auto* dialog = qobject_cast<MessageDialog*>(modal);
            ASSERT_TRUE(dialog);
            title = dialog->titleLabel()->text();
            text = dialog->textLabel()->text();
            buttons.clear();
            for (auto* b : dialog->findChildren<QAbstractButton*>())
                buttons << b->text();
            QTest::mouseClick(dialog->button(button), Qt::LeftButton);
        });
    }

    FakePlayer player;
    DeviceApi api;
    std::unique_ptr<QWidget> window;
    QWidget* page = nullptr;
    QString title, text;
    QStringList buttons;
};

TEST_F(ApplyScreenTypeTest, SendsTheTypeWithoutAQuestionWhenTheOrientationFitsOrIsUnknown)
{
    struct Case {
        std::optional<DeviceInfo> info;
        ScreenType type;
    };
    const Case cases[] = {
        {reportOf(1920, 1080), ScreenType::round},
        {reportOf(1080, 1920), ScreenType::round},
        {reportOf(1920, 1080), ScreenType::landscape},
        {reportOf(1080, 1920), ScreenType::bannerVertical},
        {std::nullopt, ScreenType::portrait},
        {reportOf(0, 1080), ScreenType::portrait},
        {reportOf(1920, 0), ScreenType::portrait},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(ScreenTypeInfo::wire(c.type).toStdString());
        player.clearRequests();
        EXPECT_FALSE(apply(c.info, c.type));
        EXPECT_EQ(commands(), QStringList{"set_screen_type " + ScreenTypeInfo::wire(c.type)});
    }
}

TEST_F(ApplyScreenTypeTest, OffersToSwitchTheOrientationAndSwitchesOnYes)
{
    answerWith("Passer en portrait");
    EXPECT_TRUE(apply(reportOf(1920, 1080), ScreenType::portrait));
    EXPECT_EQ(title, "Passer l'écran en portrait ?");
    EXPECT_EQ(text, "L'écran affiche actuellement en paysage (1920 × 1080). Pour un écran « Portrait », l'image doit "
                    "être en portrait. L'affichage redémarre 1 à 2 secondes.");
    EXPECT_EQ(buttons, QStringList({"Laisser tel quel", "Passer en portrait"}));
    EXPECT_EQ(commands(), QStringList({"set_screen_type portrait", "set_orientation portrait"}));

    struct Case {
        DeviceInfo info;
        ScreenType type;
        const char* wanted;
        const char* textStart;
    };
    const Case cases[] = {
        // A square counts as landscape.
        {reportOf(1080, 1080), ScreenType::portrait, "portrait", "L'écran affiche actuellement en paysage (1080 × 1080)"},
        {reportOf(1920, 1080), ScreenType::doubleFace, "portrait", "L'écran affiche actuellement en paysage (1920 × 1080)"},
        {reportOf(1080, 3840), ScreenType::bannerHorizontal, "paysage",
         "L'écran affiche actuellement en portrait (1080 × 3840). Pour un écran « Bandeau horizontal »"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(ScreenTypeInfo::wire(c.type).toStdString());
        player.clearRequests();
        answerWith("Laisser tel quel");
        EXPECT_FALSE(apply(c.info, c.type));
        EXPECT_EQ(title, QString("Passer l'écran en %1 ?").arg(c.wanted));
        EXPECT_TRUE(text.startsWith(c.textStart)) << text.toStdString();
        EXPECT_EQ(commands(), QStringList{"set_screen_type " + ScreenTypeInfo::wire(c.type)});
    }
}

TEST_F(ApplyScreenTypeTest, AFailedSwitchShowsItsMessageAndGivesFalse)
{
    player.setReply("POST", "/command", FakeHttpServer::Reply::json({{"message", "Commande refusée"}}, 500));
    QString expected;
    try {
        runTask(api.setOrientation(FakePlayer::address(), player.playerPort(), ScreenOrientationMode::landscape));
    } catch (const DeviceApiException& e) {
        expected = e.message();
    }
    ASSERT_FALSE(expected.isEmpty());
    player.clearRequests();

    // The refused screen type does not stop the question.
    answerWith("Passer en paysage");
    EXPECT_FALSE(apply(reportOf(1080, 1920), ScreenType::landscape));
    EXPECT_EQ(commands(), QStringList({"set_screen_type landscape", "set_orientation landscape"}));
    SnackBar* bar = SnackBar::current(page);
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->text(), expected);
    bar->dismiss();
}

TEST_F(ApplyScreenTypeTest, AsksNothingWhenTheContextIsNoLongerShown)
{
    page->hide();
    EXPECT_FALSE(apply(reportOf(1920, 1080), ScreenType::portrait));
    EXPECT_EQ(commands(), QStringList{"set_screen_type portrait"});
}

} // namespace
