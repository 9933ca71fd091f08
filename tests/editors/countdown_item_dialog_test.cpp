// The countdown editor on real widgets, with the shared date and time
// pickers driven as the operator would.

#include "editors/countdown_item_dialog.h"
#include "ui/segmented_choice.h"
#include "utils/app_clock.h"
#include "everyday_dialog_test_support.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QPushButton>
#include <QTimeEdit>

namespace {

using namespace everydaytest;

// Every date expectation below hangs on this fixed instant. The date picker starts one day
// earlier, on 17 December 2026, and a countdown without a target opens it on the 18th, so moving
// this value means moving those literals too.
const QDateTime kNow(QDate(2026, 12, 18), QTime(10, 0));

class CountdownItemDialogTest : public DialogTest<CountdownItemDialog> {
protected:
    void SetUp() override
    {
        // The base is prepared first, then the clock is replaced. Both happen before a test opens
        // its dialog, so the dialog finds the fixed time from the start.
        DialogTest::SetUp();
        AppClock::setForTesting([] { return kNow; });
    }
    void TearDown() override
    {
        // The clock function belongs to the whole process, so it is replaced by an empty one here;
        // otherwise the fixed time would outlast the test.
        AppClock::setForTesting({});
        DialogTest::TearDown();
    }

    // Builds an existing countdown. Its duration, colour and label differ on purpose from those of
    // a new one (30 against 10, #102030 against #000000, "Soldes" against "Happy Hour"), so a
    // dialog that fell back to defaults instead of reading the item would be caught. An empty mode
    // or target stands for a field that was never stored.
    static PlaylistItem stored(std::optional<QString> mode, std::optional<QString> target)
    {
        return PlaylistItem(PlaylistItem::Fields{.id = "cd-1",
                                                 .type = PlaylistItemType::countdown,
                                                 .durationSec = 30,
                                                 .bgColor = "#102030",
                                                 .countdownLabel = "Soldes",
                                                 .countdownMode = mode,
                                                 .countdownTarget = target});
    }

    // What the date picker showed when it opened.
    struct DateSeen {
        // The selected day is the one before the answer is given; the other two are the limits of
        // the selectable range.
        QDate selected, first, last;
    };

    // Answers the date picker with `day` (none: "Annuler") and then, when a
    // day was chosen, the time picker with `time` (none: "Annuler").
    static void answerPickers(std::optional<QDate> day, std::optional<QTime> time, DateSeen* seen,
                              QTime* timeSeen)
    {
        // This only arms the answer and returns at once, so it has to be called before the action
        // that opens the picker. The callback runs later with copies of the day, the time and the
        // two pointers, which means the variables behind the pointers must still exist by then.
        uitest::whenModal([=](QWidget* modal) {
            auto* calendar = modal->findChild<QCalendarWidget*>();
            // A failed assertion leaves this lambda only, not the test that armed it.
            ASSERT_TRUE(calendar);
            *seen = {calendar->selectedDate(), calendar->minimumDate(), calendar->maximumDate()};
            // Without a day no wait for the time picker is armed, so the time from an earlier call
            // stays in the caller's variable.
            if (!day) {
                uitest::buttonWithText(modal, "Annuler")->click();
                return;
            }
            calendar->setSelectedDate(*day);
            // The time picker follows once the date picker is gone.
            uitest::when(
                [] {
                    // The date picker may still be the active modal when this is polled. Looking
                    // for a time editor tells the two apart, and the visibility test avoids
                    // clicking in a window that is not shown yet.
                    QWidget* next = QApplication::activeModalWidget();
                    return next && next->isVisible() && next->findChild<QTimeEdit*>();
                },
                [=] {
                    QWidget* next = QApplication::activeModalWidget();
                    auto* editor = next->findChild<QTimeEdit*>();
                    *timeSeen = editor->time();
                    // The opening time has already been recorded above, so even a cancelled time
                    // picker reports what it offered.
                    if (time)
                        editor->setTime(*time);
                    uitest::buttonWithText(next, time ? "OK" : "Annuler")->click();
                });
            // This click comes last because it closes the date picker and lets the time picker
            // follow; the wait for the latter is already in place.
            uitest::buttonWithText(modal, "OK")->click();
        });
    }
};

TEST_F(CountdownItemDialogTest, ANewCountdown)
{
    CountdownItemDialog* d = open(std::nullopt);
    EXPECT_EQ(d->titleLabel()->text(), "Ajouter un compte à rebours");
    EXPECT_EQ(d->labelField()->text(), "Happy Hour");
    EXPECT_EQ(d->labelField()->placeholderText(), "Ex. Happy Hour, Ouverture des soldes");
    EXPECT_TRUE(d->modeChoice()->segment("once")->isChecked());
    EXPECT_FALSE(d->modeChoice()->segment("daily")->isChecked());
    EXPECT_TRUE(d->onceButton()->isVisible());
    EXPECT_EQ(d->onceButton()->text(), "Choisir une date et une heure");
    EXPECT_FALSE(d->dailyButton()->isVisible());
    // A new countdown starts in "once" mode, which has no default target, so there is nothing
    // valid to save yet.
    EXPECT_FALSE(d->saveButton()->isEnabled());
    EXPECT_EQ(d->durationField()->text(), "10");
    EXPECT_EQ(submit(d), std::nullopt) << "a disabled button does nothing";

    // Daily mode has a default time, so the change of mode alone is enough to make the countdown
    // valid.
    QTest::mouseClick(d->modeChoice()->segment("daily"), Qt::LeftButton);
    EXPECT_TRUE(d->saveButton()->isEnabled());
    EXPECT_EQ(d->dailyButton()->text(), "17:00");
    EXPECT_TRUE(d->dailyNote()->isVisible());
    EXPECT_EQ(d->dailyNote()->text(), "Compte à rebours vers cette heure chaque jour — bascule automatiquement sur "
                                      "demain une fois l'heure passée, sans rien à refaire.");
    const std::optional<PlaylistItem> item = submit(d);
    ASSERT_TRUE(item);
    // The comparison is on the serialised text, so an extra or missing key fails it as well as a
    // wrong value. The id is the empty text because the item is new.
    EXPECT_EQ(wire(*item), Json::parse(R"({"id":"","type":"countdown","durationSec":10,
        "countdownLabel":"Happy Hour","countdownMode":"daily","countdownTarget":"17:00",
        "bgColor":"#000000","textColor":"#FFFFFF"})")
                               .dump());
}

TEST_F(CountdownItemDialogTest, PickingADateAndATime)
{
    CountdownItemDialog* d = open(std::nullopt);
    DateSeen seen;
    QTime timeSeen;
    answerPickers(QDate(2026, 12, 24), QTime(18, 0), &seen, &timeSeen);
    // The task is run to its end here, both pickers included, so the target can be checked on the
    // next lines without waiting.
    runTask(d->pickOnceTarget());
    EXPECT_EQ(seen.selected, kNow.date()) << "no target: today";
    EXPECT_EQ(seen.first, QDate(2026, 12, 17)) << "from yesterday";
    EXPECT_EQ(seen.last, QDate(2100, 1, 1));
    // This is the time the picker opened on, noted before the answer was typed. It equals the
    // answer, 18:00, because the default offered without a target happens to be the same.
    EXPECT_EQ(timeSeen, QTime(18, 0));
    EXPECT_EQ(d->onceButton()->text(), "24/12/2026 18:00");
    EXPECT_TRUE(d->saveButton()->isEnabled());

    // Cancelling the time picker the second time leaves the target.
    answerPickers(QDate(2026, 12, 31), std::nullopt, &seen, &timeSeen);
    // The 31st is accepted in the date picker and then the time is cancelled. The two answers
    // count only together, so the day must not replace the 24th by itself.
    runTask(d->pickOnceTarget());
    EXPECT_EQ(seen.selected, QDate(2026, 12, 24)) << "opens on the target's day";
    EXPECT_EQ(timeSeen, QTime(18, 0)) << "and its time";
    EXPECT_EQ(d->onceTarget(), "2026-12-24T18:00");
    // Cancelling the date picker too.
    answerPickers(std::nullopt, std::nullopt, &seen, &timeSeen);
    // Only the date picker opens in this round, and its cancel ends the task before a time is
    // asked for.
    runTask(d->pickOnceTarget());
    EXPECT_EQ(d->onceTarget(), "2026-12-24T18:00");

    const std::optional<PlaylistItem> item = submit(d);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->countdownMode(), "once");
    EXPECT_EQ(item->countdownTarget(), "2026-12-24T18:00");
}

TEST_F(CountdownItemDialogTest, TheOnceButtonOpensThePickers)
{
    CountdownItemDialog* d = open(std::nullopt);
    DateSeen seen;
    QTime timeSeen;
    // Single-digit day, month, hour and minute check the zero padding in both forms: 2 January
    // 2027 at 7:05 is stored as "2027-01-02T07:05" and shown as "02/01/2027 07:05".
    answerPickers(QDate(2027, 1, 2), QTime(7, 5), &seen, &timeSeen);
    QTest::mouseClick(d->onceButton(), Qt::LeftButton);
    // The click starts the pickers without giving the test a task to run, so the result is polled
    // for instead.
    ASSERT_TRUE(waitUntil([d] { return d->onceTarget().has_value(); }));
    EXPECT_EQ(d->onceTarget(), "2027-01-02T07:05");
    EXPECT_EQ(d->onceButton()->text(), "02/01/2027 07:05");
}

TEST_F(CountdownItemDialogTest, ATargetBeforeYesterdayOpensOnTheFirstSelectableDay)
{
    // The stored day is far below the picker's lower limit. The button still shows it as stored;
    // only the picker has to move it into range.
    CountdownItemDialog* d = open(stored("once", "2020-01-01T10:30"));
    EXPECT_EQ(d->onceButton()->text(), "01/01/2020 10:30");
    DateSeen seen;
    QTime timeSeen;
    answerPickers(QDate(2026, 12, 20), QTime(10, 30), &seen, &timeSeen);
    runTask(d->pickOnceTarget());
    // 1 January 2020 becomes 17 December 2026, the first selectable day, while the stored time of
    // 10:30 is offered unchanged.
    EXPECT_EQ(seen.selected, QDate(2026, 12, 17));
    EXPECT_EQ(timeSeen, QTime(10, 30));
    EXPECT_EQ(d->onceTarget(), "2026-12-20T10:30");
}

TEST_F(CountdownItemDialogTest, DailyTimeAndItsPicker)
{
    CountdownItemDialog* d = open(stored("daily", "18:30"));
    QTime seen;
    // Daily mode asks for a time only, so one modal is answered here and no calendar is expected.
    uitest::whenModal([&seen](QWidget* modal) {
        auto* editor = modal->findChild<QTimeEdit*>();
        ASSERT_TRUE(editor);
        seen = editor->time();
        editor->setTime(QTime(6, 45));
        uitest::buttonWithText(modal, "OK")->click();
    });
    QTest::mouseClick(d->dailyButton(), Qt::LeftButton);
    // The dialog takes the new time after the picker has closed, so the test waits for the value
    // rather than reading it straight after the click.
    ASSERT_TRUE(waitUntil([d] { return d->dailyTime() == QTime(6, 45); }));
    EXPECT_EQ(seen, QTime(18, 30));
    EXPECT_EQ(d->dailyButton()->text(), "06:45");

    uitest::whenModal([](QWidget* modal) { uitest::buttonWithText(modal, "Annuler")->click(); });
    runTask(d->pickDailyTime());
    EXPECT_EQ(d->dailyTime(), QTime(6, 45)) << "cancelled: no change";
    const std::optional<PlaylistItem> item = submit(d);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->countdownTarget(), "06:45");
}

TEST_F(CountdownItemDialogTest, StoredTargetsAreReadBack)
{
    // One stored mode and target, with what the dialog must show and what it must write back. The
    // saved target is not looked at when saving is impossible.
    struct Case {
        std::optional<QString> mode;
        std::optional<QString> target;
        bool daily;
        QString button;  // the text of the shown target's button
        bool canSave;
        std::optional<QString> saved;
    };
    // Only the exact text "daily" selects daily mode; "weekly", "Daily" and a missing mode all
    // give "once". A daily time may lack padding or minutes, so "7:5" reads as 07:05 and "9" as
    // 09:00, while text that is no time falls back to 17:00. A "once" target may lie in the past
    // and still be saved, as 1 May 2026 does against the fixed clock.
    const Case cases[] = {
        {"daily", "7:5", true, "07:05", true, "07:05"},
        {"daily", "07:30", true, "07:30", true, "07:30"},
        {"daily", "9", true, "09:00", true, "09:00"},
        {"daily", "midi", true, "17:00", true, "17:00"},
        {"daily", std::nullopt, true, "17:00", true, "17:00"},
        // Outside a day: the default time, not an impossible one.
        {"daily", "25:70", true, "17:00", true, "17:00"},
        {"daily", "12:75", true, "17:00", true, "17:00"},
        {"once", "2026-05-01T09:30", false, "01/05/2026 09:30", true, "2026-05-01T09:30"},
        {"weekly", "2026-05-01T09:30", false, "01/05/2026 09:30", true, "2026-05-01T09:30"},
        {std::nullopt, "2026-05-01T09:30", false, "01/05/2026 09:30", true, "2026-05-01T09:30"},
        {"Daily", "18:00", false, "Choisir une date et une heure", true, "18:00"},
        // Unreadable: kept and written back unchanged.
        {"once", "demain", false, "Choisir une date et une heure", true, "demain"},
        {"once", std::nullopt, false, "Choisir une date et une heure", false, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.mode.value_or("none") + " " + c.target.value_or("none")).toStdString());
        CountdownItemDialog* d = open(stored(c.mode, c.target));
        EXPECT_EQ(d->titleLabel()->text(), "Modifier le compte à rebours");
        EXPECT_EQ(d->isDaily(), c.daily);
        EXPECT_EQ((c.daily ? d->dailyButton() : d->onceButton())->text(), c.button);
        EXPECT_EQ(d->saveButton()->isEnabled(), c.canSave);
        // The remaining checks need a saved item, which a disabled button cannot give.
        if (!c.canSave)
            continue;
        const std::optional<PlaylistItem> item = submit(d);
        ASSERT_TRUE(item);
        EXPECT_EQ(item->id(), "cd-1");
        // The mode is written in its recognised form, so an item stored as "weekly" or without a
        // mode comes back as "once".
        EXPECT_EQ(item->countdownMode(), c.daily ? "daily" : "once");
        EXPECT_EQ(item->countdownTarget(), c.saved);
        EXPECT_EQ(item->countdownLabel(), "Soldes");
        EXPECT_EQ(item->bgColor(), "#102030");
        EXPECT_EQ(item->durationSec(), 30);
    }
}

TEST_F(CountdownItemDialogTest, SwitchingModesKeepsBothTargets)
{
    CountdownItemDialog* d = open(stored("daily", "08:15"));
    EXPECT_TRUE(d->saveButton()->isEnabled());
    // The stored 08:15 belongs to daily mode only and is not turned into a "once" target, hence
    // the disabled button.
    QTest::mouseClick(d->modeChoice()->segment("once"), Qt::LeftButton);
    EXPECT_FALSE(d->isDaily());
    EXPECT_FALSE(d->saveButton()->isEnabled()) << "until a date and a time are picked";
    EXPECT_FALSE(d->dailyNote()->isVisible());

    DateSeen seen;
    QTime timeSeen;
    answerPickers(QDate(2026, 12, 25), QTime(12, 0), &seen, &timeSeen);
    runTask(d->pickOnceTarget());
    EXPECT_TRUE(d->saveButton()->isEnabled());

    // Going back and forth shows that each mode has a target of its own: 08:15 survives the
    // picking of a date, and the date survives the return to daily.
    QTest::mouseClick(d->modeChoice()->segment("daily"), Qt::LeftButton);
    EXPECT_EQ(d->dailyButton()->text(), "08:15");
    QTest::mouseClick(d->modeChoice()->segment("once"), Qt::LeftButton);
    EXPECT_EQ(d->onceButton()->text(), "25/12/2026 12:00");
    const std::optional<PlaylistItem> item = submit(d);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->countdownMode(), "once");
    EXPECT_EQ(item->countdownTarget(), "2026-12-25T12:00") << "only the chosen mode's target";
}

TEST_F(CountdownItemDialogTest, LabelAndDuration)
{
    // A label that is empty after trimming is saved as "Compte à rebours", not as the "Happy Hour"
    // offered for a new countdown nor as the stored "Soldes".
    for (const auto& [typed, saved] : {std::pair<QString, QString>{"   ", "Compte à rebours"},
                                       {"", "Compte à rebours"},
                                       {"  Noël  ", "Noël"}}) {
        CountdownItemDialog* d = open(stored("daily", "10:00"));
        type(d->labelField(), typed);
        const std::optional<PlaylistItem> item = submit(d);
        ASSERT_TRUE(item);
        EXPECT_EQ(item->countdownLabel(), saved);
    }
    // A stored empty label stays empty in the field.
    PlaylistItem empty(PlaylistItem::Fields{.type = PlaylistItemType::countdown, .countdownLabel = ""});
    // The fallback label applies on saving only; the field shows what was stored.
    EXPECT_EQ(open(empty)->labelField()->text(), "");

    // The shared check receives a function rather than a dialog, so it can open one whenever it
    // needs to.
    checkDurationRule([this] { return open(stored("daily", "10:00")); }, CountdownItemDialog::kDefaultDuration);
}

} // namespace
