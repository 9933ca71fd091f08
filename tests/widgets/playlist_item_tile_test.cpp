/*
 * Builds playlist tiles for many kinds of item, reads back their labels, rows and buttons, and
 * works them with simulated clicks and keys. A tile reports what the user does through its
 * handlers, together with its position in the list, and the owner answers with setItem, which
 * updates the tile without a new report. Recorder only notes the reports, while the DurationTyping
 * fixture plays a real owner that stores accepted values and calls setItem from inside the
 * handler. The remaining tests cover the number reading, the video texts and the transition list
 * on their own.
 */
#include "widgets/playlist_item_tile.h"

#include "models/legal_board_config.h"
#include "ui/elided_label.h"
#include "ui/icon_button.h"
#include "widgets/duration_field.h"
#include "widgets/item_thumbnail.h"
#include "widgets/item_transitions.h"
#include "widgets/send_checks.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <variant>

namespace {

using T = PlaylistItemType;
using F = PlaylistItem::Fields;
using Json = nlohmann::ordered_json;

// Fills in an id when the test gives none, so that a row names only the fields it is about.
PlaylistItem item(F fields)
{
    if (fields.id.isEmpty())
        fields.id = QStringLiteral("item-1");
    return PlaylistItem(std::move(fields));
}

// A module is an item of unknown type that keeps its raw type name and its settings as JSON.
// Json::parse throws on malformed text, so a typing error in a row fails the test at once.
PlaylistItem module(const char* rawType, const char* extra = "{}")
{
    return item({.type = T::unknown, .rawType = rawType, .extra = Json::parse(extra)});
}

// What the owner of the list hears from a tile.
struct Call {
    std::string what;
    int index;
    // Edit and delete carry monostate, while a duration that can't be read carries an empty
    // optional. The two are different alternatives and never compare equal, so a lost value can't
    // pass for "no value".
    std::variant<std::monostate, bool, std::optional<qint64>, QString> value;
    bool operator==(const Call&) const = default;
};

// googletest finds this by the namespace of Call, so it has to stay beside the struct. It prints
// the name and position, not the value.
void PrintTo(const Call& call, std::ostream* out)
{
    *out << call.what << '(' << call.index << ')';
}

struct Recorder {
    std::vector<Call> calls;

    // The handlers capture this, so the recorder has to outlive the tile and stay in place. The
    // tests declare it before the tile for that reason.
    PlaylistItemTile::Handlers handlers()
    {
        return {
            .onEdit = [this](int i) { calls.push_back({"edit", i, {}}); },
            .onDelete = [this](int i) { calls.push_back({"delete", i, {}}); },
            .onDurationChanged = [this](int i, std::optional<qint64> v) { calls.push_back({"duration", i, v}); },
            .onToggleTrimVideo = [this](int i, bool on) { calls.push_back({"trim", i, on}); },
            .onToggleKeepAspect = [this](int i, bool keep) { calls.push_back({"keep", i, keep}); },
            .onTransitionChanged = [this](int i, const QString& t) { calls.push_back({"transition", i, t}); },
        };
    }
};

TEST(PlaylistItemTile, ButtonsNoteAndRowsOfEachKind)
{
    LegalBoardConfig board = LegalBoardConfig::withDefaults();
    struct Case {
        const char* label;
        PlaylistItem item;
        bool roundScreen;
        bool edit, note;
        const char* duration;  // the field's text, or nullptr when there is no field
        bool fit, transition;
        const char* subtitle;
    };
    // An item without a duration shows "5", and the legal board has no duration field at all. The
    // fit row needs a photo on a screen that isn't round, while the transition row stays on both.
    // The note appears for the clock, the legal board and the queue on a round screen, but not for
    // the photo or the round module. Among the rows with a theme, only the light weather mentions
    // it.
    const Case cases[] = {
        {"photo", item({.type = T::image, .fileName = "a.jpg"}), false, false, false, "5", true, true, "a.jpg"},
        {"photo on a round screen", item({.type = T::image, .durationSec = 7}), true, false, false, "7", false, true, ""},
        {"clock on a round screen", item({.type = T::clock, .durationSec = 12}), true, true, true, "12", false, false,
         "Horloge"},
        {"text", item({.type = T::text, .text = "Salut"}), false, true, false, "5", false, false, "Texte"},
        {"light weather", item({.type = T::weather, .theme = "light"}), false, true, false, "5", false, false,
         "Météo (mise à jour automatique par l'écran) · thème clair"},
        {"dark stock", item({.type = T::stock, .stockSymbol = "AI", .theme = "dark"}), false, true, false, "5", false,
         false, "AI"},
        {"light text has no theme", item({.type = T::rss, .feedUrl = "u", .theme = "light"}), false, true, false, "5",
         false, false, "u"},
        {"legal board", board.toItem("l"), true, true, true, nullptr, false, false, "6 rubriques · 0 document"},
        {"round module", module("round_kpi"), true, true, false, "5", false, true,
         "Pour écran rond · mis à jour automatiquement par l'écran"},
        {"world clock", module("world_clock"), false, true, false, "5", false, true,
         "aiguilles · heure de chaque ville calculée par l'écran"},
        {"service module", module("queue"), true, true, true, "5", false, false,
         "0 guichet · appel depuis la fiche de l'écran"},
        {"unknown module", module("future"), false, false, false, "5", false, false,
         "Non modifiable dans cette version de l'appli"},
    };
    Recorder recorder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        PlaylistItemTile tile(c.item, 3, c.roundScreen, false, recorder.handlers());
        ASSERT_FALSE(tile.isVideoTile());
        EXPECT_EQ(tile.titleLabel()->text(), PlaylistItemTile::titleOf(c.item));
        EXPECT_EQ(tile.subtitleLabel()->text().toStdString(), std::string(c.subtitle));
        // The tile is never shown, so isVisible would be false for each part. isVisibleTo tells
        // whether the part would appear if the tile did.
        EXPECT_EQ(tile.editButton()->isVisibleTo(&tile), c.edit);
        EXPECT_TRUE(tile.deleteButton()->isVisibleTo(&tile));
        EXPECT_EQ(tile.unfitNote()->isVisibleTo(&tile), c.note);
        EXPECT_EQ(tile.thumbnail()->side(), 64);
        EXPECT_EQ(tile.thumbnail()->roundScreen(), c.roundScreen);
        if (c.duration) {
            ASSERT_NE(tile.durationField(), nullptr);
            EXPECT_EQ(tile.durationField()->text(), c.duration);
            EXPECT_EQ(tile.durationField()->width(), 60);
        } else {
            EXPECT_EQ(tile.durationField(), nullptr);
            const auto labels = tile.durationRow()->findChildren<QLabel*>();
            ASSERT_EQ(labels.size(), 1);
            EXPECT_EQ(labels.first()->text(), "Reste affiché (borne tactile)");
        }
        EXPECT_EQ(tile.fitRow()->isVisibleTo(&tile), c.fit);
        EXPECT_EQ(tile.transitionRow()->isVisibleTo(&tile), c.transition);
    }
    // Building and filling a tile sets its boxes and fields, and none of that may reach the owner
    // as a change.
    EXPECT_TRUE(recorder.calls.empty());
}

TEST(PlaylistItemTile, HandsEveryActionToTheOwnerWithThePosition)
{
    Recorder recorder;
    PlaylistItemTile tile(item({.type = T::image, .durationSec = 8, .fit = "contain", .transition = "iris"}), 4, false,
                          false, recorder.handlers());
    EXPECT_TRUE(tile.keepAspectBox()->isChecked());
    EXPECT_EQ(tile.transitionBox()->currentText(), "Iris (cercle qui s’ouvre)");
    ASSERT_EQ(tile.transitionBox()->count(), 10);
    EXPECT_EQ(tile.transitionBox()->itemText(0), "Immobile");

    // The owner moved the item: the tile reports its new position.
    tile.setItem(tile.item(), 6, false, false);
    // Hidden and disabled for a photo; shown here to check the wiring.
    tile.editButton()->show();
    tile.editButton()->setEnabled(true);
    QTest::mouseClick(tile.editButton(), Qt::LeftButton);
    QTest::mouseClick(tile.deleteButton(), Qt::LeftButton);
    QTest::mouseClick(tile.keepAspectBox(), Qt::LeftButton);
    QTest::keyClick(tile.transitionBox(), Qt::Key_Down);  // from "iris" to the next one
    tile.durationField()->selectAll();
    // Each keystroke is reported: "1" replaces the selected "8" and gives 1, then "1x" is no
    // number and gives an empty value. Hence two duration calls below.
    QTest::keyClicks(tile.durationField(), "1x");

    const std::vector<Call> expected{
        {"edit", 6, {}},
        {"delete", 6, {}},
        {"keep", 6, false},
        {"transition", 6, QStringLiteral("random")},
        {"duration", 6, std::optional<qint64>(1)},
        {"duration", 6, std::optional<qint64>()},
    };
    EXPECT_EQ(recorder.calls, expected);
}

TEST(PlaylistItemTile, UnlistedTransitionShowsImmobileAndShowsTheItemAsGiven)
{
    Recorder recorder;
    PlaylistItemTile tile(item({.type = T::image, .transition = "zoom_old"}), 0, false, false, recorder.handlers());
    EXPECT_EQ(tile.transitionBox()->currentText(), "Immobile");
    // The box falls back to its first entry, but the stored value is kept. Merely showing an item
    // must not rewrite a transition this list doesn't know.
    EXPECT_EQ(tile.item().transition(), "zoom_old");
    // Updates in place never report a change.
    tile.setItem(item({.type = T::image, .durationSec = 9, .fit = "contain", .transition = "fade"}), 0, false, false);
    EXPECT_EQ(tile.transitionBox()->currentText(), "Fondu");
    EXPECT_TRUE(tile.keepAspectBox()->isChecked());
    EXPECT_EQ(tile.durationField()->text(), "9");
    tile.setItem(tile.item(), 0, true, false);
    EXPECT_FALSE(tile.fitRow()->isVisibleTo(&tile));
    // Another kind in the same place gets the parts of its kind.
    tile.setItem(item({.type = T::video}), 0, false, false);
    EXPECT_TRUE(tile.isVideoTile());
    // Parts depend on the kind: a video tile has no edit button and a legal board no duration
    // field. Pointers taken from a tile have to be fetched again after a change of kind.
    EXPECT_EQ(tile.editButton(), nullptr);
    tile.setItem(LegalBoardConfig::withDefaults().toItem("l"), 0, false, false);
    EXPECT_FALSE(tile.isVideoTile());
    EXPECT_EQ(tile.durationField(), nullptr);
    EXPECT_TRUE(recorder.calls.empty());
}

// A list owner in a window: the tile and another field to move the focus to.
class DurationTyping : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto* layout = new QVBoxLayout(&window);
        tile = new PlaylistItemTile(current, 2, false, false,
                                    {.onDurationChanged =
                                         [this](int index, std::optional<qint64> seconds) {
                                             reported.push_back(seconds);
                                             // The owner's rule: only a whole number above 0 is taken.
                                             if (seconds && *seconds > 0)
                                                 current = current.copyWith({.durationSec = *seconds});
                                             // Runs while the field is still handling the
                                             // keystroke, so setItem must update it in place:
                                             // building a new field or rewriting the text here
                                             // would disturb the typing.
                                             tile->setItem(current, index, false, false);
                                         }},
                                    &window);
        other = new QLineEdit(&window);
        layout->addWidget(tile);
        layout->addWidget(other);
        window.show();
        window.activateWindow();
        // Focus is only given in an active window. If it doesn't become active, the failed
        // assertion in SetUp keeps the test body from running.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        field = tile->durationField();
        field->setFocus();
        ASSERT_TRUE(field->hasFocus());
    }

    PlaylistItem current = item({.type = T::text, .durationSec = 10});
    std::vector<std::optional<qint64>> reported;
    // Declared after current and reported, so it is destroyed before them, along with its child
    // tile, whose handler uses both.
    QWidget window;
    PlaylistItemTile* tile = nullptr;
    QLineEdit* other = nullptr;
    DurationField* field = nullptr;
};

TEST_F(DurationTyping, TypedTextStaysWhileFocusedAndTheStoredValueComesBackAfter)
{
    struct Step {
        const char* typed;  // replaces the whole text
        std::optional<qint64> reported;
        qint64 stored;
        const char* shownAfterLeaving;
    };
    // The steps build on each other. 25 is stored by the first and survives the five that follow,
    // because 0 and -3 are reported but refused and the others give no number; 7 then replaces it.
    // Only the last report of a step is compared: "-3" first reports an empty value for "-" and
    // then -3.
    const Step steps[] = {
        {"25", 25, 25, "25"},
        {"0", 0, 25, "25"},
        {"-3", -3, 25, "25"},
        {"abc", std::nullopt, 25, "25"},
        {".5", std::nullopt, 25, "25"},
        {"", std::nullopt, 25, "25"},
        {"7", 7, 7, "7"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.typed);
        field->setFocus();
        field->selectAll();
        // Typing an empty text would send no key at all, so the selected text is deleted instead.
        if (*s.typed)
            QTest::keyClicks(field, s.typed);
        else
            QTest::keyClick(field, Qt::Key_Delete);
        ASSERT_FALSE(reported.empty());
        EXPECT_EQ(reported.back(), s.reported);
        EXPECT_EQ(current.durationSec(), s.stored);
        EXPECT_TRUE(field->hasFocus());
        EXPECT_EQ(field->text(), s.typed) << "the text being typed is left alone";
        other->setFocus();
        EXPECT_EQ(field->text(), s.shownAfterLeaving);
    }
}

TEST_F(DurationTyping, AnotherValueReplacesTheTextOnlyWithoutTheFocus)
{
    QTest::keyClick(field, Qt::Key_End);
    QTest::keyClicks(field, "5");  // "105"
    EXPECT_EQ(current.durationSec(), 105);
    // The list changes under the field (another item added, this one moved).
    tile->setItem(current.copyWith({.durationSec = 30}), 3, false, false);
    EXPECT_EQ(field->text(), "105");
    EXPECT_TRUE(field->hasFocus());
    EXPECT_EQ(tile->durationField(), field) << "the same field, updated in place";

    other->setFocus();
    EXPECT_EQ(field->text(), "30");
    tile->setItem(current.copyWith({.durationSec = 40}), 3, false, false);
    EXPECT_EQ(field->text(), "40");
}

TEST(DurationField, ReadsWholeNumbersOnly)
{
    // A sign, blanks around the number and leading zeros are accepted. Only the digits 0 to 9
    // count, and a number beyond the 64-bit range gives no value rather than a cut one. Zero and
    // negative numbers are left for the owner to refuse.
    const std::pair<const char*, std::optional<qint64>> table[] = {
        {"12", 12}, {"+3", 3}, {"-2", -2}, {" 8 ", 8}, {"007", 7}, {"", std::nullopt}, {"+", std::nullopt},
        {"1.5", std::nullopt}, {"1e3", std::nullopt}, {"0x10", std::nullopt}, {"١٢", std::nullopt},
        {"99999999999999999999", std::nullopt},
    };
    for (const auto& [text, expected] : table)
        EXPECT_EQ(DurationField::readWholeNumber(QString::fromUtf8(text)), expected) << text;
}

TEST(VideoTile, FoldsAndSummarisesItsSettings)
{
    Recorder recorder;
    // The title has to come out as "clip-1.mp4", so a backslash separates folders here whatever
    // system runs the test.
    PlaylistItem video = item({.type = T::video, .fit = "cover", .transition = "none",
                               .localFilePath = "C:\\media\\clip-1.mp4"});
    PlaylistItemTile tile(video, 1, false, false, recorder.handlers());
    ASSERT_TRUE(tile.isVideoTile());
    EXPECT_EQ(tile.editButton(), nullptr);
    EXPECT_EQ(tile.thumbnail()->side(), 40);
    EXPECT_EQ(tile.titleLabel()->text(), "clip-1.mp4");
    EXPECT_EQ(tile.subtitleLabel()->text(), "lue en entier · Immobile");
    EXPECT_FALSE(tile.isUnfolded());
    EXPECT_EQ(tile.foldButton()->toolTip(), "Déplier les réglages");
    EXPECT_FALSE(tile.durationRow()->isVisibleTo(&tile));

    QTest::mouseClick(tile.foldButton(), Qt::LeftButton);
    EXPECT_TRUE(tile.isUnfolded());
    EXPECT_EQ(tile.foldButton()->toolTip(), "Replier les réglages");
    EXPECT_TRUE(tile.durationRow()->isVisibleTo(&tile));
    EXPECT_TRUE(tile.fitRow()->isVisibleTo(&tile));
    EXPECT_TRUE(tile.transitionRow()->isVisibleTo(&tile));
    EXPECT_FALSE(tile.trimBox()->isChecked());
    EXPECT_FALSE(tile.durationField()->isVisibleTo(&tile));

    // Trimming on: the owner gives the video 10 s.
    QTest::mouseClick(tile.trimBox(), Qt::LeftButton);
    // The click only reports. The duration field appears once the owner answers with setItem and
    // the trim flag set, its last argument.
    ASSERT_EQ(recorder.calls.size(), 1u);
    EXPECT_EQ(recorder.calls.back(), (Call{"trim", 1, true}));
    video = video.copyWith({.durationSec = 10, .fit = "contain", .transition = "fade"});
    tile.setItem(video, 1, false, true);
    EXPECT_TRUE(tile.isUnfolded()) << "unfolded across updates";
    EXPECT_TRUE(tile.trimBox()->isChecked());
    EXPECT_TRUE(tile.durationField()->isVisibleTo(&tile));
    EXPECT_EQ(tile.durationField()->text(), "10");
    EXPECT_EQ(tile.durationField()->width(), 70);
    EXPECT_EQ(tile.subtitleLabel()->text(), "10 s · proportions conservées · Fondu");

    // On a round screen there is no fit row; folding changes nothing of the item.
    tile.setItem(video, 1, true, true);
    EXPECT_FALSE(tile.fitRow()->isVisibleTo(&tile));
    // A click on the title's surroundings folds the tile like the fold button does. The final
    // count of two calls shows that folding is never reported.
    QTest::mouseClick(tile.titleLabel()->parentWidget(), Qt::LeftButton);
    EXPECT_FALSE(tile.isUnfolded());
    QTest::mouseClick(tile.deleteButton(), Qt::LeftButton);
    EXPECT_EQ(recorder.calls.back(), (Call{"delete", 1, {}}));
    EXPECT_EQ(recorder.calls.size(), 2u);
}

TEST(VideoTile, TitlesAndSummaries)
{
    struct Case {
        PlaylistItem item;
        bool trim;
        const char* title;
        const char* summary;
    };
    // The local file's name wins over the upload name, and the dot in the folder "a.b" does no
    // harm. A trimmed video without a duration counts as 10 s, a duration matters only when
    // trimming is on, and the unlisted "wipe" reads as "Immobile".
    const Case cases[] = {
        {item({.type = T::video, .fileName = "up.mp4", .localFilePath = "/m/a.b/v.mov"}), false, "v.mov",
         "lue en entier · Immobile"},
        {item({.type = T::video, .fileName = "up.mp4"}), true, "up.mp4", "10 s · Immobile"},
        {item({.type = T::video, .durationSec = 33, .transition = "random"}), true, "Vidéo", "33 s · Aléatoire"},
        {item({.type = T::video, .fit = "contain", .transition = "wipe"}), false, "Vidéo",
         "lue en entier · proportions conservées · Immobile"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PlaylistItemTile::videoTitle(c.item), c.title);
        EXPECT_EQ(PlaylistItemTile::videoSummary(c.item, c.trim), c.summary);
    }
}

TEST(ItemTransitions, ValuesLabelsAndFallback)
{
    QStringList values;
    for (const ItemTransition& t : itemTransitions())
        values << t.value;
    // The order matters as well as the content: a value's index is its place in the tile's box,
    // and index 0 is the fallback for unknown values, including "Fade" with its capital.
    EXPECT_EQ(values, QStringList({"none", "fade", "slide_left", "slide_right", "slide_up", "slide_down",
                                   "cover_left", "cover_right", "iris", "random"}));
    EXPECT_EQ(itemTransitionLabel(QStringLiteral("cover_right")), "Recouvrement vers la droite");
    EXPECT_EQ(itemTransitionLabel(std::nullopt), "Immobile");
    EXPECT_EQ(itemTransitionIndex(QStringLiteral("Fade")), 0);
}

} // namespace
