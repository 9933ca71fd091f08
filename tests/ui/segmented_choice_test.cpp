// The segmented button: one segment selected, by pointer, keyboard and
// accessible action alike.

#include "ui/segmented_choice.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

TEST(SegmentedChoiceTest, OneSegmentSelectedWhateverChoosesIt)
{
    QWidget window;
    auto* choice = new SegmentedChoice({{"Gauche", "left", "format_align_left"},
                                        {"Centré", "center", "format_align_center"},
                                        {"Droite", "right", "format_align_right"}},
                                       &window);
    window.show();
    QSignalSpy chosen(choice, &SegmentedChoice::chosen);
    EXPECT_EQ(choice->value(), "left") << "the first segment until told otherwise";

    auto selected = [choice] {
        QStringList on;
        for (const char* v : {"left", "center", "right"}) {
            if (choice->segment(v)->isChecked())
                on << v;
        }
        return on;
    };

    choice->setValue("center");
    EXPECT_EQ(selected(), QStringList{"center"});
    EXPECT_EQ(chosen.count(), 0) << "setValue() says nothing";

    QTest::mouseClick(choice->segment("right"), Qt::LeftButton);
    EXPECT_EQ(selected(), QStringList{"right"});
    // Clicking the selected segment keeps it selected.
    QTest::mouseClick(choice->segment("right"), Qt::LeftButton);
    EXPECT_EQ(selected(), QStringList{"right"});

    choice->segment("left")->setFocus();
    QTest::keyClick(choice->segment("left"), Qt::Key_Space);
    EXPECT_EQ(choice->value(), "left");
    EXPECT_EQ(selected(), QStringList{"left"});

    // What an accessible "press" does.
    choice->segment("center")->click();
    EXPECT_EQ(choice->value(), "center");
    ASSERT_EQ(chosen.count(), 4);
    EXPECT_EQ(chosen.at(3).at(0).toString(), "center");

    // What the accessible "Toggle" action does: the state changes, no click.
    choice->segment("right")->toggle();
    EXPECT_EQ(choice->value(), "right");
    EXPECT_EQ(selected(), QStringList{"right"});
    ASSERT_EQ(chosen.count(), 5);
    EXPECT_EQ(chosen.at(4).at(0).toString(), "right");

    for (const char* label : {"Gauche", "Centré", "Droite"}) {
        bool found = false;
        for (QPushButton* b : choice->findChildren<QPushButton*>())
            found = found || b->accessibleName() == QString::fromUtf8(label);
        EXPECT_TRUE(found) << label;
    }
    EXPECT_EQ(choice->segment("justify"), nullptr);
    choice->setValue("justify");
    EXPECT_TRUE(selected().isEmpty());
}

} // namespace
