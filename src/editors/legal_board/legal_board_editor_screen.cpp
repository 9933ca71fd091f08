/*
 * Runs the full-page editor of a legal board, from an optional playlist item to the edited item,
 * or none if the user leaves. open() reads the board off the window's thread, pushes the page and
 * waits for its pop; the outcome arrives through the finished signal. The tabs share the
 * configuration c_ and the text fields owned by the page. Edits go through changed(), which marks
 * the page dirty and refreshes only the tabs whose data differ. save() and leave() both end in
 * close(), while pickFile() and pickImage() copy chosen files into the application's storage.
 */
#include "editors/legal_board/legal_board_editor_screen.h"

#include "editors/legal_board/legal_documents_tab.h"
#include "editors/legal_board/legal_editor_texts.h"
#include "editors/legal_board/legal_layout_tab.h"
#include "editors/legal_board/legal_settings_tab.h"
#include "editors/legal_board/legal_rubrics_tab.h"
#include "models/legal_place.h"
#include "platform/background_work.h"
#include "platform/file_picker.h"
#include "platform/plugin_registry.h"
#include "services/media_store.h"
#include "ui/app_bar.h"
#include "ui/dialogs.h"
#include "ui/material_button.h"
#include "ui/page_stack.h"
#include "ui/snack_bar.h"
#include "utils/exception_text.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollArea>
#include <QTabBar>
#include <QTabWidget>
#include <QUuid>
#include <QVBoxLayout>

namespace {

// A random UUID without braces. It serves whole as a new item's id, and its first 8 characters
// help name copied files.
QString newId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// The field belongs to the page, not to a tab, so its text exists, and save() can read it, even if
// the tab that shows it was never made. Hidden meanwhile, because a child outside any layout would
// be drawn in the page's top left corner.
QLineEdit* makeLineEdit(const QString& text, const QString& name, QWidget* parent)
{
    auto* field = new QLineEdit(text, parent);
    field->setObjectName(name);
    field->hide();  // shown once a tab places it
    return field;
}

// A tab's page: its content (given now or later) in a scroll area.
QScrollArea* scrolling(QWidget* content = nullptr)
{
    auto* area = new QScrollArea;
    // The content follows the width of the area instead of staying at its own size; a vertical
    // scroll then suffices for contents that can shrink.
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    if (content)
        area->setWidget(content);
    return area;
}

}  // namespace

// Gives the edited item, or nothing when there is no page stack, when it goes away during the
// reading, or when the user leaves without saving.
QCoro::Task<std::optional<PlaylistItem>> LegalBoardEditorScreen::open(QWidget* context,
                                                                      std::optional<PlaylistItem> initial)
{
    QPointer<PageStack> stack(PageStack::of(context));
    if (!stack)
        co_return std::nullopt;
    // A board may hold thousands of documents: it is read away from the
    // window's thread, and the item comes back with it.
    LegalBoardConfig board = LegalBoardConfig::withDefaults();
    if (initial) {
        // The item is moved into the background job, so initial holds only a moved-from value
        // until the job returns it together with the board. It must not be read in between.
        auto reading = runInBackground([item = std::move(*initial)]() mutable {
            LegalBoardConfig read = LegalBoardConfig::fromItem(item);
            return std::make_pair(std::move(read), std::move(item));
        });
        auto [read, item] = co_await std::move(reading);
        if (!stack)
            co_return std::nullopt;
        board = std::move(read);
        initial = std::move(item);
    }
    auto* screen = new LegalBoardEditorScreen(std::move(initial), std::move(board));
    // Shared between the signal's handler and this coroutine: the value has to outlive the page,
    // which may be destroyed by the time it is read. It stays empty if the page goes without
    // emitting finished.
    auto result = std::make_shared<std::optional<PlaylistItem>>();
    connect(screen, &LegalBoardEditorScreen::finished, screen,
            [result](std::optional<PlaylistItem> item) { *result = std::move(item); });
    // The task starts at once, so the page is already pushed when the back handler is set below.
    // Awaiting it here would set the handler only after the page had gone.
    QCoro::Task<QVariant> popped = stack->pushForResult(screen);
    QPointer<LegalBoardEditorScreen> page(screen);
    // Back goes through leave(), which asks before dropping changes. The QPointer covers a handler
    // called after the page is destroyed.
    stack->setBackHandler(screen, [page] {
        if (page)
            page->leave();
    });
    co_await std::move(popped);
    co_return *result;
}

// Reads the board on the calling thread, unlike open(). The item is copied rather than moved,
// because the next argument reads it too and the order in which arguments are evaluated is not
// fixed.
LegalBoardEditorScreen::LegalBoardEditorScreen(std::optional<PlaylistItem> initial, QWidget* parent)
    : LegalBoardEditorScreen(initial, initial ? LegalBoardConfig::fromItem(*initial) : LegalBoardConfig::withDefaults(),
                             parent)
{
}

// Fills the page from a board already read. Only the rubrics tab is made here; the others get an
// empty scroll area that stays bare until their accessor is called.
LegalBoardEditorScreen::LegalBoardEditorScreen(std::optional<PlaylistItem> initial, LegalBoardConfig board,
                                               QWidget* parent)
    : QWidget(parent), initial_(std::move(initial)), c_(std::move(board))
{
    setObjectName(QStringLiteral("legalBoardEditor"));
    commune_ = makeLineEdit(c_.communeName, QStringLiteral("commune"), this);
    subtitle_ = makeLineEdit(c_.subtitle, QStringLiteral("subtitle"), this);
    feed_ = makeLineEdit(c_.tickerFeedUrl.value_or(QString()), QStringLiteral("feed"), this);
    tickerText_ = new QPlainTextEdit(c_.tickerText.value_or(QString()), this);
    tickerText_->setObjectName(QStringLiteral("tickerText"));
    tickerText_->hide();
    weatherCity_ = makeLineEdit(c_.weatherCity, QStringLiteral("weatherCity"), this);
    idleMessage_ = makeLineEdit(c_.idleMessage, QStringLiteral("idleMessage"), this);
    documentSearch_ = makeLineEdit(QString(), QStringLiteral("documentSearch"), this);

    // An address counts as custom when it is neither empty nor among the presets offered for this
    // commune. An empty one therefore starts as not custom.
    const QString feed = feed_->text().trimmed();
    customFeed_ = false;
    if (!feed.isEmpty()) {
        customFeed_ = true;
        for (const RssPreset& preset : LegalPlace::feeds(c_.communeName)) {
            if (preset.url == feed) {
                customFeed_ = false;
                break;
            }
        }
    }
    // A new board starts dirty: leaving it asks for confirmation even if nothing was typed. An
    // existing one is dirty only after a change.
    dirty_ = !initial_.has_value();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    appBar_ = new AppBar(QStringLiteral("Affichage légal"), this);
    saveButton_ = new MaterialButton(QStringLiteral("Enregistrer"), MaterialButton::Kind::Text, appBar_);
    saveButton_->setIconName(QStringLiteral("check"));
    saveButton_->setAccessibleName(QStringLiteral("Enregistrer"));
    appBar_->addAction(saveButton_);
    connect(saveButton_, &QPushButton::clicked, this, [this] { save(); });
    layout->addWidget(appBar_);

    tabs_ = new QTabWidget(this);
    tabs_->setDocumentMode(true);
    tabs_->tabBar()->setExpanding(true);
    tabs_->tabBar()->setElideMode(Qt::ElideNone);
    tabs_->tabBar()->setUsesScrollButtons(false);
    tabs_->tabBar()->setDrawBase(false);
    // On the tab bar alone: a style sheet on the tab widget would style every
    // widget of every tab, and make each of them slower to make and lay out.
    tabs_->tabBar()->setStyleSheet(QStringLiteral(
        "QTabBar::tab { background: transparent; border: none; border-bottom: 2px solid #D5DEE5; padding: 10px 6px;"
        " color: #3D4C58; }"
        "QTabBar::tab:selected { border-bottom: 3px solid #2C638A; color: #2C638A; font-weight: 600; }"
        "QTabBar::tab:hover { background: rgba(44, 99, 138, 20); }"));
    rubricsTab_ = new LegalRubricsTab(this);
    documentsPage_ = scrolling();
    tabs_->addTab(rubricsTab_, QStringLiteral("Rubriques"));
    tabs_->addTab(documentsPage_, QStringLiteral("Documents"));
    layoutPage_ = scrolling();
    settingsPage_ = scrolling();
    tabs_->addTab(layoutPage_, QStringLiteral("Mise en page"));
    tabs_->addTab(settingsPage_, QStringLiteral("Réglages"));
    tabs_->setCurrentIndex(0);
    layout->addWidget(tabs_, 1);
    // Compares pages and not indexes, so the tabs can be reordered without touching this handler.
    // Calling the accessor is enough: the first call builds the tab and later ones return it.
    connect(tabs_, &QTabWidget::currentChanged, this, [this](int index) {
        if (tabs_->widget(index) == documentsPage_)
            documentsTab();
        else if (tabs_->widget(index) == layoutPage_)
            layoutTab();
        else if (tabs_->widget(index) == settingsPage_)
            settingsTab();
    });

    // Fills the rubrics tab; the tabs not made yet are passed over.
    refresh();
}

LegalBoardEditorScreen::~LegalBoardEditorScreen() = default;

// Never returns null: the tab is made on the first call, whether by showing it or by asking for
// it. The constness is cast away since the tab needs a page it can change. The pointer is stored
// before refresh() runs, so a call made from within finds the tab instead of making a second one.
LegalDocumentsTab* LegalBoardEditorScreen::documentsTab() const
{
    if (!documentsTab_) {
        // Made when first shown or asked for: its folders follow the board's
        // documents, which the page does not need before.
        auto* self = const_cast<LegalBoardEditorScreen*>(this);
        documentsTab_ = new LegalDocumentsTab(self);
        documentsPage_->setWidget(documentsTab_);
        // Needed here because refresh(Tabs) skips a tab that does not exist: earlier changes reach
        // it only through this first filling.
        documentsTab_->refresh();
    }
    return documentsTab_;
}

LegalLayoutTab* LegalBoardEditorScreen::layoutTab() const
{
    if (!layoutTab_) {
        // Made when first shown or asked for, as the settings tab: their
        // long texts take time to lay out, which opening the page does not
        // need.
        auto* self = const_cast<LegalBoardEditorScreen*>(this);
        layoutTab_ = new LegalLayoutTab(self);
        layoutPage_->setWidget(layoutTab_);
        layoutTab_->refresh();
    }
    return layoutTab_;
}

LegalSettingsTab* LegalBoardEditorScreen::settingsTab() const
{
    if (!settingsTab_) {
        auto* self = const_cast<LegalBoardEditorScreen*>(this);
        settingsTab_ = new LegalSettingsTab(self);
        settingsPage_->setWidget(settingsTab_);
        settingsTab_->refresh();
    }
    return settingsTab_;
}

// The way for edits to reach the board: it compares the state before and after the callback. Both
// c_ and the view state have to be altered inside the callback, since whatever was altered before
// the call is already in the "before" copy and refreshes nothing. An empty callback still marks
// the page dirty and emits refreshed.
void LegalBoardEditorScreen::changed(const std::function<void(LegalBoardConfig&)>& change)
{
    // The lists are shared until written: keeping the state before costs
    // little, and comparing an untouched list is immediate.
    const LegalBoardConfig before = c_;
    const ViewState viewBefore = viewState();
    if (change)
        change(c_);
    dirty_ = true;
    refresh(tabsShowing(before, viewBefore));
}

// Gathers what the tabs show but c_ does not hold, or not yet: notes, open folders and the text
// being typed, which reaches c_ only in save(). The values are given by position, so their order
// has to follow the fields of ViewState.
LegalBoardEditorScreen::ViewState LegalBoardEditorScreen::viewState() const
{
    return ViewState{customFeed_,       weatherNote_,    checkingWeather_,      openFolders_,
                     commune_->text(), feed_->text(),   weatherCity_->text(), idleMessage_->text()};
}

// Tells which tabs show something that differs from the given earlier state. Toggling keepExpired,
// for example, yields Documents and Settings, and opening a folder yields Documents alone. A field
// that a tab starts to display has to be added to that tab's condition, or a change to it will
// leave the tab stale.
LegalBoardEditorScreen::Tabs LegalBoardEditorScreen::tabsShowing(const LegalBoardConfig& b,
                                                                 const ViewState& v) const
{
    const ViewState now = viewState();
    Tabs tabs;
    // Rubrics, documents and files feed both the rubrics and the documents tab, so one test serves
    // the two.
    const bool tree = c_.rubrics != b.rubrics || c_.documents != b.documents || c_.files != b.files;
    if (tree)
        tabs |= Tab::Rubrics;
    if (tree || c_.keepExpired != b.keepExpired || now.openFolders != v.openFolders)
        tabs |= Tab::Documents;
    if (c_.files != b.files || c_.logoFileName != b.logoFileName || c_.showClock != b.showClock ||
        c_.weatherEnabled != b.weatherEnabled || c_.tickerMode != b.tickerMode ||
        c_.backgroundColor != b.backgroundColor || c_.backgroundFileName != b.backgroundFileName ||
        now.customFeed != v.customFeed || now.weatherNote != v.weatherNote ||
        now.checkingWeather != v.checkingWeather || now.commune != v.commune || now.feed != v.feed ||
        now.weatherCity != v.weatherCity)
        tabs |= Tab::Layout;
    if (c_.inactivitySec != b.inactivitySec || c_.idleSwitchMin != b.idleSwitchMin || c_.idleLoop != b.idleLoop ||
        c_.keepExpired != b.keepExpired || c_.emailEnabled != b.emailEnabled || now.idleMessage != v.idleMessage)
        tabs |= Tab::Settings;
    return tabs;
}

void LegalBoardEditorScreen::refresh()
{
    refresh(Tab::Rubrics | Tab::Documents | Tab::Layout | Tab::Settings);
}

// Refreshes the named tabs that exist; one not made yet reads the current state when it is made.
// The signal is emitted even when the set is empty.
void LegalBoardEditorScreen::refresh(Tabs tabs)
{
    if (tabs & Tab::Rubrics)
        rubricsTab_->refresh();
    if ((tabs & Tab::Documents) && documentsTab_)
        documentsTab_->refresh();
    if ((tabs & Tab::Layout) && layoutTab_)
        layoutTab_->refresh();
    if ((tabs & Tab::Settings) && settingsTab_)
        settingsTab_->refresh();
    emit refreshed();
}

void LegalBoardEditorScreen::snack(const QString& text)
{
    SnackBar::show(this, text, 4000);
}

// Copies the text fields into c_, checks them, then closes with the resulting item. When a check
// fails the page stays open, with the copied values already in c_ and dirty_ unchanged.
void LegalBoardEditorScreen::save()
{
    if (closing_)
        return;
    c_.communeName = commune_->text();
    c_.subtitle = subtitle_->text();
    c_.tickerFeedUrl = feed_->text();
    c_.tickerText = tickerText_->toPlainText();
    c_.weatherCity = weatherCity_->text().trimmed();
    c_.idleMessage = idleMessage_->text().trimmed();

    const QString feed = c_.tickerFeedUrl->trimmed();
    if (c_.tickerMode == QLatin1String("rss") && !feed.isEmpty() && !feed.startsWith(QLatin1String("http://")) &&
        !feed.startsWith(QLatin1String("https://"))) {
        snack(QStringLiteral("L'adresse du flux d'actualités doit commencer par https://"));
        return;
    }
    if (c_.weatherEnabled && c_.weatherCity.isEmpty()) {
        snack(QStringLiteral("Indiquez la ville pour la météo, ou coupez la météo."));
        return;
    }
    dirty_ = false;
    // An edited item keeps its id; only a new board gets a fresh one.
    close(c_.toItem(initial_ ? initial_->id() : newId()));
}

// Closes without a result, after a confirmation if the page is dirty. Nothing happens when the
// page is already closing.
QCoro::Task<void> LegalBoardEditorScreen::leave()
{
    if (closing_)
        co_return;
    if (!dirty_) {
        close(std::nullopt);
        co_return;
    }
    // Back can be pressed again while the question is shown; without this test a second one would
    // open on top of it.
    if (QWidget* modal = QApplication::activeModalWidget(); modal && modal->isVisible())
        co_return;  // the question (or another dialog) is already open
    // The page may be destroyed while the question waits for an answer, so self is tested before
    // any member is used.
    QPointer<LegalBoardEditorScreen> self(this);
    const bool quit = co_await confirm(this, leaveTitle(), unsavedChangesText(), stayText(), leaveText());
    if (!self || !quit)
        co_return;
    dirty_ = false;
    close(std::nullopt);
}

QString LegalBoardEditorScreen::unsavedChangesText() const
{
    return QStringLiteral("Les modifications de l'Affichage légal seront perdues.");
}

// The common end of save() and leave(), with an item or with none. closing_ is set first, so that
// a save() or leave() triggered by the signal or the pop returns at once.
void LegalBoardEditorScreen::close(std::optional<PlaylistItem> item)
{
    closing_ = true;
    // Has to precede the pop: open() wakes up when the page is popped and reads the result then,
    // which would still be empty.
    emit finished(std::move(item));
    if (PageStack* stack = PageStack::of(this); stack && stack->contains(this))
        stack->popPage(this);
}

// Lets the user choose one file and copies it into the application's storage. Gives nothing if the
// user cancels, the file is refused, the copy fails or the page goes away. The parameters are
// taken by value because they must live on in the coroutine while it waits. The copy is not
// recorded in c_; that is up to the caller.
QCoro::Task<std::optional<LegalStoredFile>> LegalBoardEditorScreen::pickFile(QStringList extensions,
                                                                             qint64 maxBytes, QString prefix,
                                                                             QString hint, QString tooLargeTitle)
{
    QPointer<LegalBoardEditorScreen> self(this);
    PickFilesOptions options;
    options.type = PickFileType::Custom;
    options.allowedExtensions = extensions;
    QList<PickedFile> picked;
    std::optional<QString> failure;
    try {
        picked = co_await PluginRegistry::instance().filePicker().pickFiles(options);
    } catch (...) {
        // Kept as text and shown later: the page may be gone by now, and self has to be tested
        // before snack() is called.
        failure = exceptionText(std::current_exception());
    }
    if (!self)
        co_return std::nullopt;
    if (failure) {
        snack(*failure);
        co_return std::nullopt;
    }
    if (picked.isEmpty() || picked.first().path.isEmpty())
        co_return std::nullopt;
    const PickedFile file = picked.first();
    // The name to display. It may differ from the copy's own name, which is built further down.
    const QString pickedName = file.name.isEmpty() ? legalBaseName(file.path) : file.name;

    // The dialog's filter is only a suggestion: the copy's extension must be
    // one of the allowed ones, which also keeps every separator out of the
    // stored name.
    const QString extension = MediaStore::extensionOf(file.path);
    // The extension comes with its dot, which mid(1) removes: ".pdf" is looked up as "pdf". An
    // empty one, or a dot alone, fails the length test.
    if (extension.size() < 2 || !extensions.contains(extension.mid(1))) {
        snack(QStringLiteral("« ") + legalBaseName(file.path) + QStringLiteral(" » n'est pas accepté : choisissez un fichier ") +
              extensions.join(QStringLiteral(", ")).toUpper() + QStringLiteral("."));
        co_return std::nullopt;
    }

    // The picker may give no size; it is then read from the disk. A file of exactly maxBytes is
    // accepted.
    qint64 size = file.size;
    if (size <= 0)
        size = QFileInfo(file.path).size();
    if (size > maxBytes) {
        co_await showMessage(this, tooLargeTitle,
                             QStringLiteral("« ") + legalBaseName(file.path) + QStringLiteral(" » fait ") +
                                 legalSizeLabel(size) + QStringLiteral(", au-delà de ") + legalSizeLabel(maxBytes) +
                                 QStringLiteral(".\n\n") + hint,
                             QStringLiteral("Compris"));
        co_return std::nullopt;
    }

    // Gives names such as "logo_3f2a9c1e" for the prefix "logo". The random part keeps two copies
    // apart even when the same file is chosen twice.
    const QString base = prefix + u'_' + newId().left(8);
    QString copy;
    try {
        copy = co_await MediaStore::persist(file.path, base);
    } catch (...) {
        failure = exceptionText(std::current_exception());
    }
    if (!self) {
        // The page is gone: nobody will ever use the copy.
        if (!copy.isEmpty())
            QFile::remove(copy);
        co_return std::nullopt;
    }
    if (failure) {
        snack(QStringLiteral("Copie du fichier impossible : ") + *failure);
        co_return std::nullopt;
    }
    co_return LegalStoredFile{legalBaseName(copy), copy, size, pickedName};
}

// Picks a JPEG or PNG image of at most 2 MB (2097152 = 2 × 1024 × 1024 bytes) and returns its
// stored name, the key under which c_.files holds its path.
QCoro::Task<std::optional<QString>> LegalBoardEditorScreen::pickImage(QString prefix)
{
    QPointer<LegalBoardEditorScreen> self(this);
    const QStringList extensions{QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png")};
    const std::optional<LegalStoredFile> stored = co_await pickFile(
        extensions, 2097152, prefix,
        QStringLiteral("Choisissez une image plus légère (2 Mo au plus) : l'appli Photos ou Aperçu peut la réduire."),
        QStringLiteral("Image trop lourde"));
    if (!stored)
        co_return std::nullopt;
    // Tested again after the wait: with the page gone, no board would refer to the copy, so it is
    // deleted.
    if (!self) {
        QFile::remove(stored->path);
        co_return std::nullopt;
    }
    // Recorded directly and not through changed(), so this neither marks the page dirty nor
    // refreshes a tab. The caller has to put the returned name into the board through changed()
    // for both to happen.
    c_.files[stored->name] = stored->path;
    co_return stored->name;
}
