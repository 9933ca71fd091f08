#include "editors/legal_board/legal_documents_tab.h"

#include "editors/legal_board/legal_board_editor_screen.h"
#include "editors/legal_board/legal_document_dialog.h"
#include "editors/legal_board/legal_editor_texts.h"
#include "editors/legal_board/legal_icon_tile.h"
#include "models/legal_duration.h"
#include "models/legal_picto.h"
#include "ui/retire_widget.h"
#include "ui/card.h"
#include "ui/dialogs.h"
#include "ui/icon_button.h"
#include "ui/material_button.h"
#include "ui/material_icons.h"
#include "ui/text_label.h"
#include "utils/app_clock.h"

#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QResizeEvent>
#include <QTextLayout>
#include <QUuid>
#include <QVBoxLayout>

namespace {

const QString kDocumentHint = QStringLiteral(
    "Il ne passerait pas par e-mail depuis la borne. Pour l'alléger :\n"
    "• Adobe Acrobat : Fichier › Enregistrer sous un autre › PDF de taille réduite\n"
    "• Mac (Aperçu) : Fichier › Exporter › Filtre Quartz « Reduce File Size »\n"
    "• Scanner : 150 ppp, niveaux de gris\n"
    "Puis déposez-le de nouveau.");

constexpr qint64 kDocumentMaxBytes = 8388608;

QString query(const QLineEdit* search)
{
    return LegalPicto::plain(search->text().trimmed());
}

bool matches(const LegalDocument& d, const QString& q)
{
    return q.isEmpty() || LegalPicto::plain(d.title).contains(q);
}

// A document's title on at most two lines, the rest cut with an ellipsis
// (laid out again at each width); assistive tools read the whole title.
class TwoLineTitle : public QLabel {
public:
    TwoLineTitle(const QString& title, QWidget* parent) : QLabel(parent), title_(title)
    {
        setTextFormat(Qt::PlainText);
        setWordWrap(true);
        setAlignment(Qt::AlignLeft | Qt::AlignTop);
        setAccessibleName(title);
        setMinimumWidth(60);
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        setText(title);
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QLabel::resizeEvent(event);
        const QString shown = fitted(contentsRect().width());
        if (shown != text())
            setText(shown);
    }

private:
    QString fitted(int width) const
    {
        if (width <= 0)
            return title_;
        QTextLayout layout(title_, font());
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        int lines = 0;
        int secondStart = -1;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            if (++lines == 2)
                secondStart = line.textStart();
        }
        layout.endLayout();
        if (lines <= 2)
            return title_;
        const QString rest = title_.mid(secondStart);
        return title_.left(secondStart) + fontMetrics().elidedText(rest, Qt::ElideRight, width);
    }

    QString title_;
};

QFrame* separator(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setStyleSheet(QStringLiteral("color: #E3E8EC;"));
    line->setFixedHeight(1);
    return line;
}

}  // namespace

LegalDocumentsTab::LegalDocumentsTab(LegalBoardEditorScreen* editor) : editor_(editor)
{
    setObjectName(QStringLiteral("documentsTab"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 12, 16, 16);
    column->setSpacing(10);

    auto* intro = new Card(this);
    intro->setColor(QColor(0xEE, 0xF5, 0xFB));
    auto* introRow = new QHBoxLayout(intro);
    introRow->setContentsMargins(14, 12, 14, 12);
    introRow->setSpacing(12);
    introRow->addWidget(iconLabel(QStringLiteral("upload_file"), 28, QColor(0x2C, 0x63, 0x8A), intro));
    auto* introTexts = new QVBoxLayout;
    introTexts->addWidget(textLabel(QStringLiteral("PDF, ou photo d'un document · 8 Mo au plus (il doit pouvoir partir "
                                                   "par e-mail depuis la borne)."),
                                    TextRole::Body, intro));
    deposit_ = new MaterialButton(QStringLiteral("Déposer un document"), MaterialButton::Kind::Filled, intro);
    deposit_->setIconName(QStringLiteral("upload"));
    connect(deposit_, &QPushButton::clicked, this, [this] { addDocument(); });
    introTexts->addWidget(deposit_, 0, Qt::AlignLeft);
    introRow->addLayout(introTexts, 1);
    column->addWidget(intro);

    auto* searchRow = new QHBoxLayout;
    QLineEdit* search = editor_->documentSearchField();
    search->setPlaceholderText(QStringLiteral("Rechercher un document…"));
    search->setAccessibleName(QStringLiteral("Rechercher un document"));
    search->addAction(MaterialIcons::icon(QStringLiteral("search")), QLineEdit::LeadingPosition);
    search->setParent(this);
    search->show();
    searchRow->addWidget(search, 1);
    auto* clear = new IconButton(QStringLiteral("close"), QStringLiteral("Effacer"), this);
    clear->setObjectName(QStringLiteral("clearSearch"));
    connect(clear, &QToolButton::clicked, search, [search] {
        search->clear();
        search->setFocus();
    });
    connect(search, &QLineEdit::textChanged, clear, [clear](const QString& text) { clear->setVisible(!text.isEmpty()); });
    clear->setVisible(!search->text().isEmpty());
    searchRow->addWidget(clear);
    toggleAll_ = new MaterialButton(QStringLiteral("Tout ouvrir"), MaterialButton::Kind::Text, this);
    toggleAll_->setObjectName(QStringLiteral("toggleAll"));
    connect(toggleAll_, &QPushButton::clicked, this, [this] {
        const LegalBoardConfig& board = editor_->board();
        QSet<QString>& open = editor_->openFolders();
        if (toggleAll_->text() == QLatin1String("Tout fermer")) {
            open.clear();
        } else {
            for (const LegalRubric& r : board.rubrics)
                open.insert(r.id);
        }
        editor_->refresh();
    });
    searchRow->addWidget(toggleAll_);
    column->addLayout(searchRow);

    purge_ = new MaterialButton(QString(), MaterialButton::Kind::Outlined, this);
    purge_->setObjectName(QStringLiteral("purge"));
    purge_->setIconName(QStringLiteral("delete_sweep"));
    connect(purge_, &QPushButton::clicked, this, [this] { deleteExpired(); });
    column->addWidget(purge_, 0, Qt::AlignLeft);

    noMatch_ = legalNote(QString(), this);
    noMatch_->setObjectName(QStringLiteral("noMatch"));
    column->addWidget(noMatch_);

    foldersHost_ = new QVBoxLayout;
    foldersHost_->setContentsMargins(0, 0, 0, 0);
    column->addLayout(foldersHost_);
    column->addStretch(1);
}

void LegalDocumentsTab::refresh()
{
    const LegalBoardConfig& board = editor_->board();
    const QDateTime now = AppClock::now();
    const QString q = query(editor_->documentSearchField());
    const bool searching = !q.isEmpty();
    QSet<QString>& open = editor_->openFolders();

    bool allOpen = !board.rubrics.isEmpty();
    for (const LegalRubric& r : board.rubrics)
        allOpen = allOpen && open.contains(r.id);
    toggleAll_->setText(allOpen ? QStringLiteral("Tout fermer") : QStringLiteral("Tout ouvrir"));
    toggleAll_->setEnabled(!searching);

    const qsizetype expired = board.expiredDocuments(now).size();
    purge_->setVisible(!searching && expired > 0);
    purge_->setText((board.keepExpired ? QStringLiteral("Supprimer les documents à retirer (")
                                       : QStringLiteral("Supprimer les documents retirés (")) +
                    QString::number(expired) + u')');

    bool anyMatch = false;
    for (const LegalDocument& d : board.documents)
        anyMatch = anyMatch || matches(d, q);
    const QString noMatch = QStringLiteral("Aucun document ne contient « ") +
                            editor_->documentSearchField()->text().trimmed() + QStringLiteral(" ».");
    noMatch_->setText(noMatch);
    noMatch_->setAccessibleName(noMatch);
    noMatch_->setVisible(searching && !anyMatch);

    // The folders are made anew below: the control that had the keyboard
    // focus gets it back.
    const QString focusKey = legalFocusKey(folders_);
    retireWidget(folders_);
    folders_ = new QWidget;
    folders_->setObjectName(QStringLiteral("folders"));
    auto* column = new QVBoxLayout(folders_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    const auto docsOf = [&board, &q](const LegalRubric& rubric) {
        QList<LegalDocument> out;
        for (const LegalDocument& d : board.documents) {
            if (d.rubricId == rubric.id && matches(d, q))
                out.append(d);
        }
        return out;
    };
    const auto folderCount = [&board, &docsOf](const LegalRubric& rubric) {
        qsizetype n = docsOf(rubric).size();
        for (const LegalRubric& r : board.rubrics) {
            if (r.parentId == rubric.id)
                n += docsOf(r).size();
        }
        return int(n);
    };
    const auto shownState = [&board, &now](const LegalDocument& d) {
        const QString state = d.stateAt(now);
        return state == QLatin1String("removed") && board.keepExpired ? QStringLiteral("toRemove") : state;
    };

    const auto documentRow = [this, &shownState](const LegalDocument& d, QWidget* parent) {
        auto* row = new Card(parent);
        row->setObjectName(QStringLiteral("documentRow"));
        row->setProperty("documentId", d.id);
        row->setClickable(true);
        row->setColor(Qt::white);
        row->setAccessibleName(d.title);
        row->setProperty("focusKey", QStringLiteral("document:") + d.id);
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(10, 6, 4, 6);
        h->setSpacing(10);
        h->addWidget(iconLabel(d.kind == QLatin1String("pdf") ? QStringLiteral("picture_as_pdf") : QStringLiteral("image"),
                               24, QColor(0x5F, 0x71, 0x80), row));
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto* title = new TwoLineTitle(d.title, row);
        QFont titleFont = title->font();
        titleFont.setWeight(QFont::DemiBold);
        title->setFont(titleFont);
        title->setObjectName(QStringLiteral("title"));
        texts->addWidget(title);
        const QString period =
            d.lastDay ? QStringLiteral("Affiché du ") + LegalDocument::frDay(d.publishedAt.date()) + QStringLiteral(" au ") +
                            LegalDocument::frDay(*d.lastDay)
                      : QStringLiteral("Affiché depuis le ") + LegalDocument::frDay(d.publishedAt.date());
        QLabel* line = textLabel(period + QStringLiteral(" · ") + legalSizeLabel(d.sizeBytes), TextRole::Muted, row);
        line->setObjectName(QStringLiteral("period"));
        texts->addWidget(line);
        h->addLayout(texts, 1);
        h->addWidget(legalStateChip(shownState(d), row));
        auto* remove = new IconButton(QStringLiteral("delete_outline"), QStringLiteral("Retirer"), row);
        remove->setProperty("focusKey", QStringLiteral("remove:") + d.id);
        connect(remove, &QToolButton::clicked, this, [this, d] { deleteDocument(d); });
        h->addWidget(remove);
        connect(row, &Card::clicked, this, [this, d] { editDocument(d); });
        return row;
    };

    std::function<QWidget*(const LegalRubric&, bool)> folderCard;
    folderCard = [&](const LegalRubric& rubric, bool subFolder) -> QWidget* {
        const bool isOpen = searching || open.contains(rubric.id);
        const QList<LegalDocument> docs = docsOf(rubric);
        const QList<LegalRubric> children = subFolder ? QList<LegalRubric>() : board.childrenOf(rubric.id);
        auto* card = new Card;
        card->setObjectName(QStringLiteral("folder"));
        card->setProperty("rubricId", rubric.id);
        auto* v = new QVBoxLayout(card);
        v->setContentsMargins(4, 4, 4, 4);
        v->setSpacing(0);

        auto* header = new Card(card);
        header->setObjectName(QStringLiteral("folderHeader"));
        header->setProperty("rubricId", rubric.id);
        header->setClickable(!searching);
        header->setColor(Qt::transparent);
        header->setStyleSheet(QStringLiteral("#folderHeader { border: none; }"));
        header->setAccessibleName(rubric.name);
        header->setProperty("focusKey", QStringLiteral("folder:") + rubric.id);
        auto* h = new QHBoxLayout(header);
        h->setContentsMargins(8, 6, 6, 6);
        h->setSpacing(10);
        h->addWidget(LegalIconTile::forRubric(rubric, board.files, subFolder ? 26 : 30, header));
        auto* texts = new QVBoxLayout;
        texts->setSpacing(0);
        QLabel* name = textLabel(rubric.name, TextRole::Bold, header);
        name->setObjectName(QStringLiteral("name"));
        QFont font = name->font();
        font.setPixelSize(subFolder ? 14 : 15);  // logical pixels
        name->setFont(font);
        texts->addWidget(name);
        int toRemove = 0;
        QList<LegalDocument> counted = docs;
        for (const LegalRubric& child : children)
            counted += docsOf(child);
        for (const LegalDocument& d : std::as_const(counted)) {
            if (d.stateAt(now) == QLatin1String("removed"))
                ++toRemove;
        }
        if (board.keepExpired && toRemove > 0) {
            QLabel* pending = textLabel(QString::number(toRemove) + QStringLiteral(" à retirer"), TextRole::Small, header);
            pending->setObjectName(QStringLiteral("toRemove"));
            pending->setStyleSheet(QStringLiteral("color: #9A4A00;"));
            texts->addWidget(pending);
        }
        h->addLayout(texts, 1);
        QLabel* badge = new QLabel(legalDocumentCount(folderCount(rubric)), header);
        badge->setObjectName(QStringLiteral("badge"));
        badge->setTextFormat(Qt::PlainText);
        badge->setStyleSheet(QStringLiteral("QLabel { background: #E3EAF0; color: #3D4C58; border-radius: 9px; "
                                            "padding: 2px 8px; }"));
        h->addWidget(badge);
        auto* deposit = new MaterialButton(QStringLiteral("Déposer"), MaterialButton::Kind::Text, header);
        deposit->setObjectName(QStringLiteral("folderDeposit"));
        deposit->setIconName(QStringLiteral("add"));
        deposit->setProperty("focusKey", QStringLiteral("deposit:") + rubric.id);
        deposit->setAccessibleName(QStringLiteral("Déposer dans « ") + rubric.name + QStringLiteral(" »"));
        connect(deposit, &QPushButton::clicked, this, [this, id = rubric.id] { addDocument(id); });
        h->addWidget(deposit);
        h->addWidget(iconLabel(isOpen ? QStringLiteral("expand_less") : QStringLiteral("expand_more"), 24,
                               QColor(0x5F, 0x71, 0x80), header));
        header->setAccessibleDescription(isOpen ? QStringLiteral("ouvert") : QStringLiteral("fermé"));
        connect(header, &Card::clicked, this, [this, id = rubric.id] {
            QSet<QString>& folders = editor_->openFolders();
            if (!folders.remove(id))
                folders.insert(id);
            editor_->refresh();
        });
        v->addWidget(header);

        if (isOpen) {
            auto* body = new QWidget(card);
            body->setObjectName(QStringLiteral("folderBody"));
            auto* b = new QVBoxLayout(body);
            b->setContentsMargins(8, 0, 8, 6);
            b->setSpacing(2);
            for (const LegalDocument& d : docs) {
                b->addWidget(separator(body));
                b->addWidget(documentRow(d, body));
            }
            if (docs.isEmpty() && children.isEmpty()) {
                QLabel* none = legalNote(QStringLiteral("Aucun document"), body);
                none->setObjectName(QStringLiteral("empty"));
                b->addWidget(none);
            }
            for (const LegalRubric& child : children) {
                if (searching && docsOf(child).isEmpty())
                    continue;
                auto* indented = new QHBoxLayout;
                indented->setContentsMargins(24, 6, 0, 0);
                indented->addWidget(folderCard(child, true));
                b->addLayout(indented);
            }
            v->addWidget(body);
        }
        return card;
    };

    QList<LegalRubric> roots = board.topRubrics();
    for (const LegalRubric& r : board.rubrics) {
        if (!r.parentId)
            continue;
        const LegalRubric* parent = board.rubricById(r.parentId);
        if (!parent || parent->parentId)
            roots.append(r);
    }
    for (const LegalRubric& root : std::as_const(roots)) {
        if (searching && folderCount(root) == 0)
            continue;
        column->addWidget(folderCard(root, false));
    }
    foldersHost_->addWidget(folders_);
    folders_->show();
    legalRestoreFocus(folders_, focusKey);
}

QCoro::Task<void> LegalDocumentsTab::addDocument(std::optional<QString> rubricId)
{
    QPointer<LegalBoardEditorScreen> screen(editor_);
    if (editor_->board().rubrics.isEmpty()) {
        editor_->snack(QStringLiteral("Créez d'abord une rubrique."));
        co_return;
    }
    const QStringList extensions{QStringLiteral("pdf"), QStringLiteral("jpg"), QStringLiteral("jpeg"),
                                 QStringLiteral("png")};
    const std::optional<LegalStoredFile> stored = co_await editor_->pickFile(
        extensions, kDocumentMaxBytes, QStringLiteral("legal_doc"), kDocumentHint, QStringLiteral("Fichier trop lourd"));
    if (!stored)
        co_return;
    if (!screen) {
        QFile::remove(stored->path);
        co_return;
    }
    LegalBoardEditorScreen* editor = screen;
    const LegalBoardConfig& board = editor->board();
    const QList<LegalRubric> ordered = board.ordered();
    const LegalRubric* rubric = rubricId ? board.rubricById(rubricId) : nullptr;
    if (!rubric) {
        if (ordered.isEmpty()) {
            QFile::remove(stored->path);
            co_return;
        }
        rubric = board.rubricById(ordered.first().id);
    }
    const QDateTime now = AppClock::now();
    LegalDocument d;
    d.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    d.rubricId = rubric->id;
    d.title = legalTitleFromFile(stored->pickedName);
    d.publishedAt = QDateTime(now.date(), QTime(now.time().hour(), now.time().minute()));
    d.lastDay = LegalDuration::lastDay(now, rubric->defaultDuration);
    d.fileName = stored->name;
    d.kind = stored->name.toLower().endsWith(QLatin1String(".pdf")) ? QStringLiteral("pdf") : QStringLiteral("image");
    d.sizeBytes = stored->sizeBytes;

    const LegalBoardConfig* boardPtr = &board;
    LegalDocumentDialog::PathOf pathOf = [boardPtr](const LegalRubric& r) { return boardPtr->pathOf(r); };
    QCoro::Task<std::optional<LegalDocument>> dialog = LegalDocumentDialog::show(editor, d, ordered, pathOf, true);
    const std::optional<LegalDocument> result = co_await std::move(dialog);
    if (!result || !screen) {
        QFile::remove(stored->path);  // a failure to delete leaves the copy: nothing else to do
        co_return;
    }
    screen->changed([&](LegalBoardConfig& b) {
        b.files[stored->name] = stored->path;
        b.documents.append(*result);
        QSet<QString>& open = screen->openFolders();
        open.insert(result->rubricId);
        if (const LegalRubric* r = b.rubricById(result->rubricId); r && r->parentId)
            open.insert(*r->parentId);
    });
}

QCoro::Task<void> LegalDocumentsTab::editDocument(LegalDocument document)
{
    QPointer<LegalBoardEditorScreen> screen(editor_);
    const LegalBoardConfig* board = &editor_->board();
    LegalDocumentDialog::PathOf pathOf = [board](const LegalRubric& r) { return board->pathOf(r); };
    QCoro::Task<std::optional<LegalDocument>> dialog =
        LegalDocumentDialog::show(editor_, document, board->ordered(), pathOf, false);
    const std::optional<LegalDocument> result = co_await std::move(dialog);
    if (!result || !screen)
        co_return;
    screen->changed([&result](LegalBoardConfig& b) {
        for (LegalDocument& d : b.documents) {
            if (d.id == result->id) {
                d = *result;
                break;
            }
        }
    });
}

QCoro::Task<void> LegalDocumentsTab::deleteDocument(LegalDocument document)
{
    QPointer<LegalBoardEditorScreen> screen(editor_);
    const bool yes = co_await confirm(editor_, QStringLiteral("Retirer ce document ?"),
                                      QStringLiteral("« ") + document.title +
                                          QStringLiteral(" » disparaîtra de la borne au prochain envoi."),
                                      QStringLiteral("Annuler"), QStringLiteral("Retirer"));
    if (!yes || !screen)
        co_return;
    screen->changed([id = document.id](LegalBoardConfig& b) {
        b.documents.removeIf([&id](const LegalDocument& d) { return d.id == id; });
    });
}

QCoro::Task<void> LegalDocumentsTab::deleteExpired()
{
    QPointer<LegalBoardEditorScreen> screen(editor_);
    const LegalBoardConfig& board = editor_->board();
    const QList<LegalDocument> expired = board.expiredDocuments(AppClock::now());
    if (expired.isEmpty())
        co_return;
    const int n = int(expired.size());
    const bool keep = board.keepExpired;
    QString text;
    if (!keep) {
        text = n >= 2 ? QString::number(n) + QStringLiteral(" documents dont la date de fin est passée seront effacés de "
                                                             "cette liste.")
                      : QStringLiteral("1 document dont la date de fin est passée sera effacé de cette liste.");
    } else {
        text = n >= 2 ? QString::number(n) + QStringLiteral(" documents dont la date de fin est passée disparaîtront de "
                                                             "la borne au prochain envoi et seront effacés de cette "
                                                             "liste.")
                      : QStringLiteral("1 document dont la date de fin est passée disparaîtra de la borne au prochain "
                                       "envoi et sera effacé de cette liste.");
    }
    QStringList ids;
    for (const LegalDocument& d : expired)
        ids.append(d.id);
    const bool yes = co_await confirm(editor_,
                                      keep ? QStringLiteral("Supprimer les documents à retirer ?")
                                           : QStringLiteral("Supprimer les documents retirés ?"),
                                      text, QStringLiteral("Annuler"), QStringLiteral("Supprimer"));
    if (!yes || !screen)
        co_return;
    screen->changed([&ids](LegalBoardConfig& b) {
        b.documents.removeIf([&ids](const LegalDocument& d) { return ids.contains(d.id); });
    });
}
