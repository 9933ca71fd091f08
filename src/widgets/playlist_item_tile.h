#pragma once

#include "models/playlist_item.h"

#include <QDate>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class DurationField;
class ElidedLabel;
class IconButton;
class ItemThumbnail;
class RoundUnfitNote;
class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QVBoxLayout;

// One item of the programme editor's list: a card with the item's thumbnail,
// title and subtitle, its edit and delete buttons, a note when it does not
// fit a round screen, and the rows of settings changed in place (duration,
// proportions, transition). A video is a compact card instead, which unfolds
// to show its rows.
//
// The tile changes nothing itself: every action goes to the owner of the list
// through the handlers, with the item's position in the list. The owner keeps
// the tile across list changes and updates it with setItem(), so that a
// duration being typed keeps the focus and its text. A handler must not
// delete the tile at once (deleteLater() is fine).
class PlaylistItemTile : public QWidget {
    Q_OBJECT
public:
    struct Handlers {
        std::function<void(int index)> onEdit;
        std::function<void(int index)> onDelete;
        // The typed duration as a whole number, none when the text is not one.
        std::function<void(int index, std::optional<qint64> seconds)> onDurationChanged;
        std::function<void(int index, bool on)> onToggleTrimVideo;
        // true: the picture keeps its proportions ("contain"), false: "cover".
        std::function<void(int index, bool keep)> onToggleKeepAspect;
        std::function<void(int index, const QString& transition)> onTransitionChanged;
    };

    PlaylistItemTile(const PlaylistItem& item, int index, bool roundScreen, bool trimVideo, Handlers handlers,
                     QWidget* parent = nullptr);

    // Shows another state of the item (or another item) in place.
    void setItem(const PlaylistItem& item, int index, bool roundScreen, bool trimVideo);
    // The tile leaves its item (kept hidden for another one): its controls
    // report no position (-1) until setItem() gives it an item again.
    void release();

    // What the buttons repeated on every tile add to their name: the item
    // they act on ("Élément 3 : Annonce").
    static QString rowDescription(int index, const QString& title);

    const PlaylistItem& item() const { return item_; }
    int index() const { return index_; }
    bool roundScreen() const { return roundScreen_; }
    bool trimVideo() const { return trimVideo_; }

    // The item's one-line title (never empty), as the tile, the move sheet and
    // the round-screen warning show it.
    static QString titleOf(const PlaylistItem& item);
    // The tile's second line (may be empty), before the theme suffix.
    static QString subtitle(const PlaylistItem& item);
    // The subtitle followed by " · thème clair" for a live module in the light theme.
    static QString subtitleLine(const PlaylistItem& item);
    // Items with an editor of their own get a "Modifier" button.
    static bool isEditable(const PlaylistItem& item);
    // The video tile's first line and its summary of the settings.
    static QString videoTitle(const PlaylistItem& item);
    static QString videoSummary(const PlaylistItem& item, bool trimVideo);

    // ---- Parts, for the owner and tests --------------------------------------
    bool isVideoTile() const { return video_; }
    bool isUnfolded() const { return unfolded_; }  // video tile only
    ItemThumbnail* thumbnail() const { return thumbnail_; }
    ElidedLabel* titleLabel() const { return title_; }
    ElidedLabel* subtitleLabel() const { return subtitle_; }  // the summary on a video tile
    IconButton* editButton() const { return edit_; }          // null on a video tile
    IconButton* deleteButton() const { return delete_; }
    IconButton* foldButton() const { return fold_; }          // null but on a video tile
    RoundUnfitNote* unfitNote() const { return unfitNote_; }  // null on a video tile
    QWidget* durationRow() const { return durationRow_; }
    QWidget* fitRow() const { return fitRow_; }
    QWidget* transitionRow() const { return transitionRow_; }
    DurationField* durationField() const { return durationField_; }  // null for a legal board
    QCheckBox* trimBox() const { return trimBox_; }                  // video only
    QCheckBox* keepAspectBox() const { return keepAspectBox_; }
    QComboBox* transitionBox() const { return transitionBox_; }

private:
    void build();
    void buildCard();
    void buildVideoCard();
    QVBoxLayout* buildRows(QWidget* owner);
    void refresh();
    void refreshRows();
    void toggleUnfolded();
    void describeControls(const QString& description);

    PlaylistItem item_;
    int index_;
    bool roundScreen_;
    bool trimVideo_;
    Handlers handlers_;

    bool video_ = false;
    bool legalBoard_ = false;
    bool unfolded_ = false;

    QWidget* content_ = nullptr;
    ItemThumbnail* thumbnail_ = nullptr;
    ElidedLabel* title_ = nullptr;
    ElidedLabel* subtitle_ = nullptr;
    IconButton* edit_ = nullptr;
    IconButton* delete_ = nullptr;
    IconButton* fold_ = nullptr;
    RoundUnfitNote* unfitNote_ = nullptr;
    QWidget* rows_ = nullptr;
    QWidget* durationRow_ = nullptr;
    QWidget* fitRow_ = nullptr;
    QWidget* transitionRow_ = nullptr;
    DurationField* durationField_ = nullptr;
    QCheckBox* trimBox_ = nullptr;
    QLabel* secondsLabel_ = nullptr;
    QLabel* wholeLabel_ = nullptr;
    QCheckBox* keepAspectBox_ = nullptr;
    QComboBox* transitionBox_ = nullptr;
};

// Titles and subtitles of the service modules (availability, door sign,
// queue, ticket kiosk, Canva, social feed).
QString serviceTitle(const PlaylistItem& item);
QString serviceSubtitle(const PlaylistItem& item);

// Titles and subtitles of the information modules (world clock, day,
// birthdays, finance, and the round variants of the first three). The
// birthdays subtitle names the next birthday counted from `today`.
QString tesmirTitle(const PlaylistItem& item);
QString tesmirSubtitle(const PlaylistItem& item, const QDate& today = QDate::currentDate());
