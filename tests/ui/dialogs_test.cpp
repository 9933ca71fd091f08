#include "ui/bottom_sheet.h"
#include "ui/busy_dialog.h"
#include "ui/dialogs.h"
#include "ui/list_row.h"
#include "ui/material_button.h"
#include "ui/message_dialog.h"
#include "ui/progress_dialog.h"
#include "ui/ui_test_helpers.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

class DialogsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window.get());
        page = new QWidget(window.get());
        pageButton = new QPushButton("Page", page);
        layout->addWidget(page);
        window->resize(800, 600);
        window->show();
    }

    std::unique_ptr<QWidget> window;
    QWidget* page = nullptr;
    QPushButton* pageButton = nullptr;
};

TEST_F(DialogsTest, ConfirmAnswersByItsButtons)
{
    struct Case {
        const char* how;
        bool expected;
    };
    const Case cases[] = {{"Supprimer", true}, {"Annuler", false}, {"Escape", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        QString shownText;
        uitest::whenModal([&](QWidget* modal) {
            auto* dialog = qobject_cast<MessageDialog*>(modal);
            ASSERT_TRUE(dialog);
            shownText = dialog->textLabel()->text();
            EXPECT_EQ(dialog->titleLabel()->text(), "Supprimer cet écran ?");
            EXPECT_EQ(dialog->textLabel()->textFormat(), Qt::PlainText);
            if (QString(c.how) == "Escape")
                QTest::keyClick(dialog, Qt::Key_Escape);
            else
                QTest::mouseClick(dialog->button(c.how), Qt::LeftButton);
        });
        const bool answer = QCoro::waitFor(confirm(page, "Supprimer cet écran ?", "« <i>Salle</i> » sera retiré.",
                                                   "Annuler", "Supprimer"));
        EXPECT_EQ(answer, c.expected);
        EXPECT_EQ(shownText, "« <i>Salle</i> » sera retiré.");
        uitest::flushDeletes();
        EXPECT_TRUE(window->findChildren<MessageDialog*>().isEmpty()) << "the dialog is deleted after the await";
    }
}

TEST_F(DialogsTest, ShowMessageCompletesWhenClosed)
{
    uitest::whenModal([](QWidget* modal) {
        auto* dialog = qobject_cast<MessageDialog*>(modal);
        ASSERT_TRUE(dialog);
        QTest::mouseClick(dialog->button("Fermer"), Qt::LeftButton);
    });
    QCoro::waitFor(showMessage(page, "Échec de l'envoi", "Délai dépassé."));
    SUCCEED();
}

TEST_F(DialogsTest, AskTextGivesTheFieldTextOnlyWhenValidated)
{
    uitest::whenModal([](QWidget* modal) {
        auto* field = modal->findChild<QLineEdit*>();
        ASSERT_TRUE(field);
        EXPECT_EQ(field->text(), "Accueil");
        field->clear();
        QTest::keyClicks(field, "  Hall  ");
        QTest::mouseClick(qobject_cast<MessageDialog*>(modal)->button("Enregistrer"), Qt::LeftButton);
    });
    const auto saved = QCoro::waitFor(askText(page, "Renommer ce programme", "Accueil", "Annuler", "Enregistrer"));
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(*saved, "  Hall  ");

    uitest::whenModal([](QWidget* modal) { QTest::mouseClick(qobject_cast<MessageDialog*>(modal)->button("Annuler"), Qt::LeftButton); });
    const auto cancelled = QCoro::waitFor(askText(page, "Renommer ce programme", "Accueil", "Annuler", "Enregistrer"));
    EXPECT_FALSE(cancelled.has_value());
}

TEST_F(DialogsTest, BottomSheetGivesTheChosenOptionAndCoversTheWindowMeanwhile)
{
    auto* sheet = new BottomSheet(pageButton);
    sheet->addHeading("Écran de la salle d'attente", "Celui qui affiche les numéros appelés.");
    sheet->addOption("tv", "Salle 1", {}, QVariant("a"));
    ListRow* second = sheet->addOption("tv", "Salle 2", "192.168.1.20", QVariant("b"));

    uitest::when([&] { return sheet->isVisible(); }, [&] {
        EXPECT_EQ(sheet->parentWidget(), window.get());
        EXPECT_FALSE(page->isEnabled()) << "the window under the sheet is disabled";
        EXPECT_EQ(sheet->geometry().bottom(), window->height() - 1);
        EXPECT_NEAR(sheet->geometry().center().x(), window->width() / 2, 2);
        EXPECT_LE(sheet->width(), 640);
        QTest::mouseClick(second, Qt::LeftButton);
    });
    const std::optional<QVariant> choice = QCoro::waitFor(sheet->awaitResult());
    ASSERT_TRUE(choice.has_value());
    EXPECT_EQ(*choice, QVariant("b"));
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_TRUE(page->isEnabled());
    delete sheet;
}

TEST_F(DialogsTest, BottomSheetDismissedByScrimOrEscapeGivesNothing)
{
    for (const bool byEscape : {false, true}) {
        SCOPED_TRACE(byEscape ? "Escape" : "scrim");
        auto* sheet = new BottomSheet(pageButton);
        sheet->addOption("tv", "Salle 1", {}, QVariant(1));
        uitest::when([&] { return sheet->isVisible(); }, [&] {
            if (byEscape) {
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            } else {
                QWidget* scrim = window->childAt(QPoint(window->width() / 2, 5));
                ASSERT_TRUE(scrim);
                QTest::mouseClick(scrim, Qt::LeftButton, {}, QPoint(5, 5));
            }
        });
        EXPECT_FALSE(QCoro::waitFor(sheet->awaitResult()).has_value());
        EXPECT_TRUE(page->isEnabled());
        sheet->deleteLater();
        uitest::flushDeletes();
    }
}

TEST_F(DialogsTest, TallBottomSheetIsCappedAndScrolls)
{
    auto* sheet = new BottomSheet(pageButton);
    sheet->setMaximumHeightFraction(0.8);
    for (int i = 0; i < 40; ++i)
        sheet->addOption("tv", QStringLiteral("Écran %1").arg(i), {}, QVariant(i));
    sheet->open();
    QCoreApplication::processEvents();
    EXPECT_LE(sheet->height(), int(600 * 0.8));
    EXPECT_GE(sheet->height(), int(600 * 0.8) - 1);
    sheet->reject();
    delete sheet;
    EXPECT_TRUE(page->isEnabled());
}

TEST_F(DialogsTest, ProgressDialogShowsTheShareAndOnlyItsOwnerClosesIt)
{
    ProgressDialog dialog(page, "Envoi à « Salle »…", true);
    QSignalSpy cancel(&dialog, &ProgressDialog::cancelRequested);
    dialog.open();
    ASSERT_TRUE(dialog.isVisible());

    EXPECT_EQ(dialog.bar()->maximum(), 0) << "no value while the share is 0";
    EXPECT_EQ(dialog.percentLabel()->text(), "0 %");
    const std::pair<double, QString> shares[] = {{0.424, "42 %"}, {0.005, "1 %"}, {1.7, "100 %"}, {1.0, "100 %"}};
    for (const auto& [share, text] : shares) {
        dialog.setProgress(share);
        EXPECT_EQ(dialog.percentLabel()->text(), text);
        EXPECT_GT(dialog.bar()->maximum(), 0);
    }

    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_TRUE(dialog.isVisible()) << "Escape does not close it";
    dialog.close();
    EXPECT_TRUE(dialog.isVisible()) << "nor does the window's close request";

    ASSERT_TRUE(dialog.cancelButton());
    EXPECT_EQ(dialog.cancelButton()->text(), "Annuler");
    QTest::mouseClick(dialog.cancelButton(), Qt::LeftButton);
    EXPECT_EQ(cancel.count(), 1);
    EXPECT_FALSE(dialog.isVisible());

    ProgressDialog plain(page, "Envoi du planning à « Salle »…");
    EXPECT_EQ(plain.cancelButton(), nullptr);
    plain.open();
    plain.finish();
    EXPECT_FALSE(plain.isVisible());
}

TEST_F(DialogsTest, BusyDialogIgnoresEscape)
{
    BusyDialog busy(page, "Import du programme…");
    busy.open();
    QTest::keyClick(&busy, Qt::Key_Escape);
    EXPECT_TRUE(busy.isVisible());
    EXPECT_EQ(busy.textLabel()->text(), "Import du programme…");
    busy.finish();
    EXPECT_FALSE(busy.isVisible());
}

} // namespace
