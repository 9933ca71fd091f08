// A message dialog is as wide as its sentences need, up to its maximum width.

#include "ui/message_dialog.h"
#include "ui/ui_test_helpers.h"

#include <QLabel>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

int lines(const QLabel* label)
{
    return label->height() / label->fontMetrics().lineSpacing();
}

TEST(MessageDialogSize, AShortSentenceStaysOnOneLineALongTextWrapsAtTheFullWidth)
{
    QWidget window;
    window.resize(1200, 800);
    window.show();
    struct Case {
        const char* text;
        int lines;
        bool fullWidth;
    };
    const Case cases[] = {
        {"Cette action est définitive.", 1, false},
        {"« Accueil » sera retiré de la liste des écrans de cette appli.", 1, false},
        {"Le programme a été envoyé à l'écran, mais l'envoi n'a pas pu être enregistré dans l'appli : "
         "le dossier des documents est plein ou n'est pas accessible en écriture.",
         2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto dialog = std::make_unique<MessageDialog>(&window, QStringLiteral("Supprimer cet écran ?"),
                                                      QString::fromUtf8(c.text));
        dialog->addButton(QStringLiteral("Annuler"), QDialog::Rejected);
        dialog->addButton(QStringLiteral("Supprimer"), QDialog::Accepted, true);
        dialog->open();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
        EXPECT_EQ(lines(dialog->textLabel()), c.lines) << dialog->width();
        EXPECT_EQ(lines(dialog->titleLabel()), 1);
        EXPECT_LE(dialog->width(), 560);
        EXPECT_GE(dialog->width(), 320);
        // A window never opens wider than two thirds of its screen.
        if (c.fullWidth)
            EXPECT_EQ(dialog->width(), std::min(560, dialog->screen()->availableGeometry().width() * 2 / 3));
        dialog->reject();
    }
}

}  // namespace
