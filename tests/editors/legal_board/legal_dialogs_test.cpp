// The rubric and document dialogs on their own, and the size texts.

#include "legal_board_fixture.h"

#include "editors/legal_board/legal_editor_texts.h"
#include "ui/choice_chip.h"

#include <QComboBox>
#include <QLineEdit>

using namespace legaltest;

namespace {

// Fills in the three fields the dialogs are tested with and leaves the others at their defaults.
// The names go through UTF-8 because some carry accents.
LegalRubric rubric(const char* id, const char* name, const char* duration)
{
    LegalRubric r;
    r.id = QString::fromUtf8(id);
    r.name = QString::fromUtf8(name);
    r.defaultDuration = QString::fromUtf8(duration);
    return r;
}

// Collects the chip labels inside the child named `box`, in the order `findChildren` gives them.
// The box must exist, since the result of the lookup is used unchecked.
QStringList chipTexts(const QWidget* dialog, const QString& box)
{
    QStringList texts;
    for (ChoiceChip* chip : dialog->findChild<QWidget*>(box)->findChildren<ChoiceChip*>())
        texts << chip->text();
    return texts;
}

// Runs `action` on the small "Durée d'affichage" dialog once it is shown.
void onCustomDuration(std::function<void(MessageDialog*)> action)
{
    // Gives the small dialog once it is the active modal, visible and carries the expected name,
    // otherwise null. It serves twice: as the condition to wait for and to fetch the dialog for
    // `action`. Callers arm it before the click that opens the dialog.
    const auto shown = []() -> MessageDialog* {
        auto* dialog = qobject_cast<MessageDialog*>(QApplication::activeModalWidget());
        return dialog && dialog->isVisible() && dialog->objectName() == QLatin1String("customDuration") ? dialog
                                                                                                       : nullptr;
    };
    uitest::when([shown] { return shown() != nullptr; }, [shown, action = std::move(action)] { action(shown()); });
}

}  // namespace

TEST(LegalSizeLabelTest, FrenchUnits)
{
    // Kilobytes are rounded up: 1025 bytes is just over one block of 1024 and gives 2. Megabytes
    // begin at a tenth of 1048576, which is 104857.6, so 104857 is still "103 Ko" and 104858 is
    // "0,1 Mo". The decimal sign is a comma.
    const std::pair<qint64, const char*> rows[] = {
        {0, "0 Ko"}, {1025, "2 Ko"}, {104857, "103 Ko"}, {104858, "0,1 Mo"}, {2516582, "2,4 Mo"}, {8388608, "8,0 Mo"},
    };
    for (const auto& [bytes, text] : rows)
        EXPECT_EQ(legalSizeLabel(bytes), QString::fromUtf8(text)) << bytes;
    // Underscores become spaces and the extension goes. With nothing before the dot the name is
    // kept whole, and a name that turns out blank falls back to "Document".
    EXPECT_EQ(legalTitleFromFile(QStringLiteral("arrete_2026_014.pdf")), QStringLiteral("arrete 2026 014"));
    EXPECT_EQ(legalTitleFromFile(QStringLiteral(".pdf")), QStringLiteral(".pdf"));
    EXPECT_EQ(legalTitleFromFile(QStringLiteral("__.pdf")), QStringLiteral("Document"));
    // The directory part is cut at backslashes too, as in a Windows path.
    EXPECT_EQ(legalBaseName(QStringLiteral("C:\\Users\\a\\b.pdf")), QStringLiteral("b.pdf"));
}

// One rubric dialog stays open throughout while the small dialog is opened anew for each row. The
// rows sit on both sides of the upper limits of 365 days and 52 weeks, with 25 months just over
// the third; the 24 that is accepted comes after the loop.
TEST_F(LegalEditorFixture, ACustomDurationIsAcceptedOnlyWithinItsLimits)
{
    const LegalFileMap files;
    auto* dialog = new LegalRubricDialog(window.get(), std::nullopt, &files, {}, {}, false, std::nullopt);
    dialog->open();
    struct Row {
        const char* number;
        int unit;  // 0 days, 1 weeks, 2 months
        bool accepted;
    };
    // Zero and text that is no number are refused, while leading zeros do no harm: "007" counts as
    // 7.
    const Row rows[] = {{"0", 0, false}, {"366", 0, false}, {"365", 0, true}, {"53", 1, false},
                        {"52", 1, true}, {"25", 2, false},  {"abc", 2, false}, {"007", 0, true}};
    for (const Row& row : rows) {
        // The callback writes to this local by reference, so the row must not end before the
        // callback has run; the wait at the end of the loop sees to that.
        bool checked = false;
        onCustomDuration([&](MessageDialog* small) {
            small->findChild<QLineEdit*>(QStringLiteral("number"))->setText(QString::fromUtf8(row.number));
            small->findChild<QComboBox*>(QStringLiteral("unit"))->setCurrentIndex(row.unit);
            EXPECT_EQ(small->button(QStringLiteral("Valider"))->isEnabled(), row.accepted) << row.number;
            checked = true;
            // Rejecting means that no row changes the rubric's duration. The rubric dialog must
            // then be the active modal again before the next row clicks on it.
            small->reject();
        });
        QTest::mouseClick(dialog->findChild<QAbstractButton*>(QStringLiteral("otherDuration")), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return checked && QApplication::activeModalWidget() == dialog; }));
    }
    // The one run that is confirmed: 24 with the unit at index 2 comes back from the rubric dialog
    // as "24m".
    onCustomDuration([&](MessageDialog* small) {
        small->findChild<QLineEdit*>(QStringLiteral("number"))->setText(QStringLiteral("24"));
        small->findChild<QComboBox*>(QStringLiteral("unit"))->setCurrentIndex(2);
        QTest::mouseClick(small->button(QStringLiteral("Valider")), Qt::LeftButton);
    });
    QTest::mouseClick(dialog->findChild<QAbstractButton*>(QStringLiteral("otherDuration")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return dialog->duration() == QStringLiteral("24m"); }));
    // The chips made before the change go at the next deferred deletion.
    uitest::flushDeletes();
    EXPECT_EQ(dialog->findChild<QAbstractButton*>(QStringLiteral("otherDuration"))->text(),
              QStringLiteral("Autre : 24 mois"));
    dialog->reject();
    dialog->deleteLater();
}

TEST_F(LegalEditorFixture, TheDocumentDialogOffersTheRubricsOwnDurationAndFollowsItsRubric)
{
    // The order matters, as the rubric list is later set by index: 1 is the one whose default is
    // "until".
    const QList<LegalRubric> rubrics{rubric("a", "Avis", "3w"), rubric("m", "Marchés publics", "until"),
                                     rubric("u", "Urbanisme", "15d")};
    LegalDocument d;
    d.id = QStringLiteral("d");
    d.rubricId = QStringLiteral("a");
    d.title = QStringLiteral("Avis");
    d.publishedAt = QDateTime(QDate(2026, 1, 31), QTime(9, 0));
    // Three weeks after 31 January is 21 February, so these dates agree with the rubric's "3w" and
    // the dialog opens with that duration chosen.
    d.lastDay = QDate(2026, 2, 21);
    d.fileName = QStringLiteral("legal_doc_1.pdf");
    d.kind = QStringLiteral("pdf");
    d.sizeBytes = 1000;
    auto* dialog = new LegalDocumentDialog(window.get(), d, rubrics, {}, true);
    dialog->open();
    // "3 semaines" comes from the rubric's own default and stands between the fixed lengths and
    // the two choices without a length.
    EXPECT_EQ(chipTexts(dialog, QStringLiteral("durations")),
              QStringList({"10 jours", "15 jours", "1 mois", "2 mois", "3 semaines", "Jusqu'au… (date)",
                           "Sans date de fin"}));
    EXPECT_EQ(dialog->duration(), QStringLiteral("3w"));

    // A rubric whose default is "until" keeps the last day already set.
    dialog->rubricList()->setCurrentIndex(1);
    EXPECT_EQ(dialog->duration(), QStringLiteral("until"));
    EXPECT_EQ(dialog->lastDay(), QDate(2026, 2, 21));
    // A month from 31 January ends on the last day of February.
    dialog->applyDuration(QStringLiteral("1m"));
    EXPECT_EQ(dialog->lastDay(), QDate(2026, 2, 28));
    // Clearing the last day first matters for the next step: "until" now has no date to keep,
    // unlike above, and has to propose one.
    dialog->applyDuration(QStringLiteral("none"));
    EXPECT_FALSE(dialog->lastDay());
    dialog->applyDuration(QStringLiteral("until"));
    EXPECT_EQ(dialog->lastDay(), QDate(2026, 3, 31));  // two months after the start
    dialog->titleField()->setText(QStringLiteral("   "));
    // A title of blanks alone is replaced when the result is read.
    EXPECT_EQ(dialog->result().title, QStringLiteral("Document"));
    dialog->reject();
    dialog->deleteLater();
}
