#pragma once

#include "models/legal_board_config.h"
#include "models/playlist_item.h"
#include "ui/pending_work.h"

#include <QCoro/QCoroTask>
#include <QSet>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class AppBar;
class LegalDocumentsTab;
class LegalLayoutTab;
class LegalRubricsTab;
class LegalSettingsTab;
class MaterialButton;
class QLineEdit;
class QPlainTextEdit;
class QScrollArea;
class QTabWidget;

// A copy of a picked file kept in the media folder.
struct LegalStoredFile {
    QString name;        // the copy's file name, a key of the board's files
    QString path;        // the copy's full path
    qint64 sizeBytes = 0;
    QString pickedName;  // the name of the file the operator picked
};

// "Affichage légal": the full-page editor of a town hall's legal notice board
// item, over the programme editor. It holds one board for as long as it is
// shown; its four tabs ("Rubriques", "Documents", "Mise en page", "Réglages")
// change that board only through changed(), which marks the board as changed
// and refreshes the tabs that show what the change touched. The board's text
// fields and the document search are made once and live as long as the page,
// so typing never loses the focus or the cursor while the lists around them
// are refreshed.
class LegalBoardEditorScreen : public QWidget, public PendingWork {
    Q_OBJECT
public:
    // Pushes the editor over the page of `context`; completes with the new or
    // edited item, or none when the operator leaves without saving.
    static QCoro::Task<std::optional<PlaylistItem>> open(QWidget* context,
                                                         std::optional<PlaylistItem> initial = std::nullopt);

    explicit LegalBoardEditorScreen(std::optional<PlaylistItem> initial, QWidget* parent = nullptr);
    // The same, with the board already read from `initial` (or the new board).
    LegalBoardEditorScreen(std::optional<PlaylistItem> initial, LegalBoardConfig board, QWidget* parent = nullptr);
    ~LegalBoardEditorScreen() override;

    // The tabs, for a refresh of some of them.
    enum class Tab { Rubrics = 1, Documents = 2, Layout = 4, Settings = 8 };
    Q_DECLARE_FLAGS(Tabs, Tab)

    // ---- State shared by the tabs -----------------------------------------
    const LegalBoardConfig& board() const { return c_; }
    // Runs `change` on the board (and on the view state it may touch), marks
    // the board as changed and refreshes the tabs that show what changed.
    // Every change of the board goes through here.
    void changed(const std::function<void(LegalBoardConfig&)>& change);
    // Marks the board as changed without a refresh (typing in some fields).
    void markDirty() { dirty_ = true; }
    bool isDirty() const { return dirty_; }
    // The window's close asks, as the back action does, while the board holds
    // changes.
    bool hasUnsavedChanges() const override { return dirty_ && !closing_; }
    QString unsavedChangesText() const override;
    // Refreshes every tab from the state, without marking anything.
    void refresh();
    // Refreshes those tabs only.
    void refresh(Tabs tabs);
    // A message at the bottom of the window for 4 s.
    void snack(const QString& text);

    // Lets the operator pick one file with one of `extensions`, refuses it when
    // larger than `maxBytes` (dialog `tooLargeTitle` ending with `hint`), and
    // copies it into the media folder as `prefix`_xxxxxxxx.ext. The board's
    // files are not changed. None when cancelled, refused, or the page closed.
    QCoro::Task<std::optional<LegalStoredFile>> pickFile(QStringList extensions, qint64 maxBytes, QString prefix,
                                                         QString hint, QString tooLargeTitle);
    // Picks an image of at most 2 MiB and enters its copy in the board's
    // files at once (without marking the board as changed); gives its name.
    QCoro::Task<std::optional<QString>> pickImage(QString prefix);

    // The long-lived fields.
    QLineEdit* communeField() const { return commune_; }
    QLineEdit* subtitleField() const { return subtitle_; }
    QLineEdit* feedField() const { return feed_; }
    QPlainTextEdit* tickerTextField() const { return tickerText_; }
    QLineEdit* weatherCityField() const { return weatherCity_; }
    QLineEdit* idleMessageField() const { return idleMessage_; }
    QLineEdit* documentSearchField() const { return documentSearch_; }

    // View state of the tabs (never marks the board as changed).
    QSet<QString>& openFolders() { return openFolders_; }
    bool customFeed() const { return customFeed_; }
    void setCustomFeed(bool on) { customFeed_ = on; }
    const std::optional<QString>& weatherNote() const { return weatherNote_; }
    void setWeatherNote(std::optional<QString> note) { weatherNote_ = std::move(note); }
    bool isCheckingWeather() const { return checkingWeather_; }
    void setCheckingWeather(bool on) { checkingWeather_ = on; }

    // ---- Frame ---------------------------------------------------------------
    AppBar* appBar() const { return appBar_; }
    MaterialButton* saveButton() const { return saveButton_; }
    QTabWidget* tabs() const { return tabs_; }
    LegalRubricsTab* rubricsTab() const { return rubricsTab_; }
    // Made when first shown or asked for.
    LegalDocumentsTab* documentsTab() const;
    LegalLayoutTab* layoutTab() const;
    LegalSettingsTab* settingsTab() const;

    // Checks the board and, when it passes, closes the page with the item.
    void save();
    // The back action: closes at once when nothing changed, otherwise asks.
    QCoro::Task<void> leave();

signals:
    // After every refresh of the tabs.
    void refreshed();
    // The page closes with this result (none: left without saving).
    void finished(std::optional<PlaylistItem> item);

private:
    // What the tabs show besides the board.
    struct ViewState {
        bool customFeed = false;
        std::optional<QString> weatherNote;
        bool checkingWeather = false;
        QSet<QString> openFolders;
        QString commune;
        QString feed;
        QString weatherCity;
        QString idleMessage;
        bool operator==(const ViewState&) const = default;
    };
    ViewState viewState() const;
    // The tabs that show something that differs between the two states.
    Tabs tabsShowing(const LegalBoardConfig& before, const ViewState& viewBefore) const;
    void close(std::optional<PlaylistItem> item);

    std::optional<PlaylistItem> initial_;
    LegalBoardConfig c_;
    bool dirty_ = false;
    bool closing_ = false;

    QLineEdit* commune_;
    QLineEdit* subtitle_;
    QLineEdit* feed_;
    QPlainTextEdit* tickerText_;
    QLineEdit* weatherCity_;
    QLineEdit* idleMessage_;
    QLineEdit* documentSearch_;

    bool customFeed_ = false;
    std::optional<QString> weatherNote_;
    bool checkingWeather_ = false;
    QSet<QString> openFolders_;

    AppBar* appBar_;
    MaterialButton* saveButton_;
    QTabWidget* tabs_;
    LegalRubricsTab* rubricsTab_;
    QScrollArea* documentsPage_;
    mutable LegalDocumentsTab* documentsTab_ = nullptr;
    QScrollArea* layoutPage_;
    mutable LegalLayoutTab* layoutTab_ = nullptr;
    QScrollArea* settingsPage_;
    mutable LegalSettingsTab* settingsTab_ = nullptr;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(LegalBoardEditorScreen::Tabs)
