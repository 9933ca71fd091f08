#include "editors/legal_board/legal_rubrics_tab.h"

#include "editors/legal_board/legal_board_editor_screen.h"
#include "editors/legal_board/legal_editor_texts.h"
#include "editors/legal_board/legal_icon_tile.h"
#include "editors/legal_board/legal_rubric_dialog.h"
#include "models/legal_duration.h"
#include "ui/retire_widget.h"
#include "ui/card.h"
#include "ui/dialogs.h"
#include "ui/icon_button.h"
#include "ui/material_button.h"
#include "ui/text_label.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

const char* const kEntryMime = "application/x-vorlane-legal-rubric-entry";

// The handle at the end of a top entry: dragged with the pointer, or moved
// one place up or down with the arrow keys.
class DragHandle : public IconButton {
public:
    DragHandle(int index, std::function<void(int delta)> move, QWidget* parent)
        : IconButton(QStringLiteral("drag_indicator"), QStringLiteral("Déplacer (glisser, ou flèches haut et bas)"),
                     parent),
          index_(index),
          move_(std::move(move))
    {
        setCursor(Qt::OpenHandCursor);
        setFixedSize(24, 32);
    }

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        pressAt_ = event->position().toPoint();
        IconButton::mousePressEvent(event);
    }
    void mouseMoveEvent(QMouseEvent* event) override
    {
        if (!(event->buttons() & Qt::LeftButton) ||
            (event->position().toPoint() - pressAt_).manhattanLength() < QApplication::startDragDistance()) {
            IconButton::mouseMoveEvent(event);
            return;
        }
        setDown(false);
        auto* drag = new QDrag(this);
        auto* mime = new QMimeData;
        mime->setData(kEntryMime, QByteArray::number(index_));
        drag->setMimeData(mime);
        if (QWidget* entry = parentWidget())
            drag->setPixmap(entry->grab());
        drag->exec(Qt::MoveAction);
    }
    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->key() == Qt::Key_Up) {
            move_(-1);
            return;
        }
        if (event->key() == Qt::Key_Down) {
            move_(+1);
            return;
        }
        IconButton::keyPressEvent(event);
    }

private:
    int index_;
    std::function<void(int)> move_;
    QPoint pressAt_;
};

// The column of top entries; a drop between entries reorders them.
class EntryList : public QWidget {
public:
    explicit EntryList(std::function<void(int from, int to)> drop) : drop_(std::move(drop))
    {
        setAcceptDrops(true);
        layout_ = new QVBoxLayout(this);
        layout_->setContentsMargins(0, 0, 0, 0);
        layout_->setSpacing(6);
    }
    void addEntry(QWidget* entry)
    {
        entries_.append(entry);
        layout_->addWidget(entry);
    }
    QVBoxLayout* layout() const { return layout_; }

protected:
    void dragEnterEvent(QDragEnterEvent* event) override
    {
        if (event->mimeData()->hasFormat(kEntryMime))
            event->acceptProposedAction();
    }
    void dragMoveEvent(QDragMoveEvent* event) override
    {
        if (event->mimeData()->hasFormat(kEntryMime))
            event->acceptProposedAction();
    }
    void dropEvent(QDropEvent* event) override
    {
        bool ok = false;
        const int from = event->mimeData()->data(kEntryMime).toInt(&ok);
        if (!ok)
            return;
        const int y = event->position().toPoint().y();
        int to = 0;
        for (QWidget* entry : std::as_const(entries_)) {
            if (entry->geometry().center().y() < y)
                ++to;
        }
        event->acceptProposedAction();
        drop_(from, to);
    }

private:
    std::function<void(int, int)> drop_;
    QVBoxLayout* layout_;
    QList<QWidget*> entries_;
};

}  // namespace

LegalRubricsTab::LegalRubricsTab(LegalBoardEditorScreen* editor) : editor_(editor)
{
    setObjectName(QStringLiteral("rubricsTab"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* area = new QScrollArea(this);
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    auto* scrolled = new QWidget;
    listHost_ = new QVBoxLayout(scrolled);
    listHost_->setContentsMargins(16, 12, 16, 12);
    listHost_->addStretch(1);
    area->setWidget(scrolled);
    layout->addWidget(area, 1);

    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("rubricsBar"));
    auto* barLayout = new QVBoxLayout(bar);
    barLayout->setContentsMargins(16, 8, 16, 12);
    barLayout->addWidget(legalNote(QStringLiteral("Glissez pour changer l'ordre sur la borne. Le bouton dossier ajoute "
                                                  "un sous-dossier (ex. État civil › Décès)."),
                                   bar));
    newRubric_ = new MaterialButton(QStringLiteral("Nouvelle rubrique"), MaterialButton::Kind::Filled, bar);
    newRubric_->setIconName(QStringLiteral("add"));
    connect(newRubric_, &QPushButton::clicked, this, [this] { editRubric(std::nullopt); });
    barLayout->addWidget(newRubric_);
    layout->addWidget(bar);
}

QWidget* LegalRubricsTab::rowOf(const QString& rubricId) const
{
    if (!list_)
        return nullptr;
    for (QWidget* row : list_->findChildren<QWidget*>(QStringLiteral("rubricRow"))) {
        if (row->property("rubricId").toString() == rubricId)
            return row;
    }
    return nullptr;
}

void LegalRubricsTab::refresh()
{
    const LegalBoardConfig& board = editor_->board();
    // The list is made anew below: the line or button that had the keyboard
    // focus gets it back.
    const QString focusKey = legalFocusKey(list_);
    retireWidget(list_);
    list_ = new QWidget;
    list_->setObjectName(QStringLiteral("rubricList"));
    auto* column = new QVBoxLayout(list_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);

    const auto makeRow = [this, &board](const LegalRubric& rubric, bool subFolder, bool topRubric,
                                        QWidget* handle) -> QWidget* {
        auto* row = new Card;
        row->setObjectName(QStringLiteral("rubricRow"));
        row->setProperty("rubricId", rubric.id);
        row->setClickable(true);
        row->setAccessibleName(rubric.name);
        row->setProperty("focusKey", QStringLiteral("row:") + rubric.id);
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(10, 8, 6, 8);
        h->setSpacing(10);
        h->addWidget(LegalIconTile::forRubric(rubric, board.files, subFolder ? 32 : 40, row));
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        QLabel* name = textLabel(rubric.name, TextRole::Semibold, row);
        name->setObjectName(QStringLiteral("name"));
        texts->addWidget(name);
        QStringList parts;
        if (subFolder)
            parts << QStringLiteral("Sous-dossier");
        parts << QStringLiteral("Durée par défaut : ") + LegalDuration::label(rubric.defaultDuration);
        parts << legalDocumentCount(subFolder ? board.documentCount(rubric.id)
                                              : board.documentCountWithChildren(rubric.id));
        if (!subFolder) {
            const int m = int(board.childrenOf(rubric.id).size());
            if (m >= 1)
                parts << QString::number(m) + (m >= 2 ? QStringLiteral(" sous-dossiers") : QStringLiteral(" sous-dossier"));
        }
        QLabel* summary = textLabel(parts.join(QStringLiteral(" · ")), TextRole::Muted, row);
        summary->setObjectName(QStringLiteral("summary"));
        texts->addWidget(summary);
        h->addLayout(texts, 1);
        if (topRubric) {
            auto* add = new IconButton(QStringLiteral("create_new_folder"), QStringLiteral("Ajouter un sous-dossier"), row);
            add->setProperty("focusKey", QStringLiteral("add:") + rubric.id);
            connect(add, &QToolButton::clicked, this, [this, id = rubric.id] { editRubric(std::nullopt, id); });
            h->addWidget(add);
        }
        auto* edit = new IconButton(QStringLiteral("edit"), QStringLiteral("Modifier"), row);
        edit->setProperty("focusKey", QStringLiteral("edit:") + rubric.id);
        connect(edit, &QToolButton::clicked, this, [this, rubric] { editRubric(rubric); });
        h->addWidget(edit);
        auto* remove = new IconButton(QStringLiteral("delete_outline"), QStringLiteral("Supprimer"), row);
        remove->setProperty("focusKey", QStringLiteral("remove:") + rubric.id);
        connect(remove, &QToolButton::clicked, this, [this, rubric] { deleteRubric(rubric); });
        h->addWidget(remove);
        if (handle) {
            handle->setParent(row);
            h->addWidget(handle);
        } else {
            h->addSpacing(24);
        }
        connect(row, &Card::clicked, this, [this, rubric] { editRubric(rubric); });
        return row;
    };

    auto* entries = new EntryList([this](int from, int to) { reorderTop(from, to); });
    const QList<LegalRubric> tops = board.topRubrics();
    for (int i = 0; i < tops.size(); ++i) {
        const LegalRubric& top = tops.at(i);
        auto* entry = new QWidget(entries);
        entry->setObjectName(QStringLiteral("rubricEntry"));
        auto* v = new QVBoxLayout(entry);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(4);
        const int count = int(tops.size());
        auto* handle = new DragHandle(
            i,
            [this, i, count, id = top.id](int delta) {
                if (delta < 0 && i > 0) {
                    focusAfterRefresh_ = id;
                    reorderTop(i, i - 1);
                } else if (delta > 0 && i + 1 < count) {
                    focusAfterRefresh_ = id;
                    reorderTop(i, i + 2);
                }
            },
            nullptr);
        handle->setObjectName(QStringLiteral("handle"));
        handle->setProperty("rubricId", top.id);
        v->addWidget(makeRow(top, false, true, handle));
        for (const LegalRubric& child : board.childrenOf(top.id)) {
            auto* indented = new QHBoxLayout;
            indented->setContentsMargins(40, 0, 0, 0);
            indented->addWidget(makeRow(child, true, false, nullptr));
            v->addLayout(indented);
        }
        entries->addEntry(entry);
    }
    column->addWidget(entries);

    // Orphans: a parent that is missing or is itself a sub-folder.
    for (const LegalRubric& rubric : board.rubrics) {
        if (!rubric.parentId)
            continue;
        const LegalRubric* parent = board.rubricById(rubric.parentId);
        if (parent && !parent->parentId)
            continue;
        column->addWidget(makeRow(rubric, false, false, nullptr));
    }
    listHost_->insertWidget(0, list_);
    list_->show();
    legalRestoreFocus(list_, focusKey);

    if (!focusAfterRefresh_.isEmpty()) {
        for (QWidget* handle : list_->findChildren<QWidget*>(QStringLiteral("handle"))) {
            if (handle->property("rubricId").toString() == focusAfterRefresh_)
                handle->setFocus();
        }
        focusAfterRefresh_.clear();
    }
}

void LegalRubricsTab::reorderTop(int from, int to)
{
    editor_->changed([from, to](LegalBoardConfig& board) {
        int target = to;
        if (from < target)
            target -= 1;
        QList<LegalRubric> tops = board.topRubrics();
        QList<QList<LegalRubric>> children;
        for (const LegalRubric& top : std::as_const(tops))
            children.append(board.childrenOf(top.id));
        QList<LegalRubric> orphans;
        for (const LegalRubric& r : std::as_const(board.rubrics)) {
            if (!r.parentId)
                continue;
            const LegalRubric* parent = board.rubricById(r.parentId);
            if (!parent || parent->parentId)
                orphans.append(r);
        }
        if (from >= 0 && from < tops.size()) {
            target = std::clamp(target, 0, int(tops.size()) - 1);
            tops.move(from, target);
            children.move(from, target);
        }
        QList<LegalRubric> rewritten;
        for (int i = 0; i < tops.size(); ++i) {
            rewritten.append(tops.at(i));
            rewritten.append(children.at(i));
        }
        rewritten.append(orphans);
        board.rubrics = rewritten;
    });
}

QCoro::Task<void> LegalRubricsTab::editRubric(std::optional<LegalRubric> rubric, std::optional<QString> parentId)
{
    QPointer<LegalRubricsTab> self(this);
    LegalBoardEditorScreen* editor = editor_;
    QPointer<LegalBoardEditorScreen> screen(editor);
    const LegalBoardConfig& board = editor->board();
    QList<LegalRubric> candidates;
    for (const LegalRubric& top : board.topRubrics()) {
        if (!rubric || top.id != rubric->id)
            candidates.append(top);
    }
    const bool hasChildren = rubric && !board.childrenOf(rubric->id).isEmpty();
    const std::optional<QString> proposed = rubric && rubric->parentId ? rubric->parentId : parentId;
    const std::optional<LegalRubric> old = rubric;
    // Made before the co_await: no temporary holding a QPointer may live in
    // an awaited expression (g++ 12 destroys such temporaries twice).
    LegalRubricDialog::PickImage pick = [screen]() -> QCoro::Task<std::optional<QString>> {
        LegalBoardEditorScreen* target = screen;
        if (!target)
            return []() -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; }();
        return target->pickImage(QStringLiteral("legal_icon"));
    };
    QCoro::Task<std::optional<LegalRubric>> dialog =
        LegalRubricDialog::show(editor, rubric, &board.files, std::move(pick), candidates, hasChildren, proposed);
    const std::optional<LegalRubric> result = co_await std::move(dialog);
    if (!self || !screen || !result)
        co_return;

    editor->changed([&result](LegalBoardConfig& b) {
        if (LegalRubric* existing = b.rubricById(result->id))
            *existing = *result;
        else
            b.rubrics.append(*result);
    });
    QStringList collected;
    for (const LegalDocument& d : editor->board().documents) {
        if (d.rubricId == result->id)
            collected.append(d.id);
    }
    const QString code = result->defaultDuration;
    if (!old || old->defaultDuration == code || code == QLatin1String("until") || collected.isEmpty())
        co_return;
    const int n = int(collected.size());
    const QString label = LegalDuration::label(code);
    const bool yes = co_await confirm(
        editor, QStringLiteral("Appliquer la nouvelle durée ?"),
        QStringLiteral("« ") + result->name + QStringLiteral(" » contient ") + legalDocumentCount(n) +
            QStringLiteral(". Leur donner aussi la durée « ") + label +
            QStringLiteral(" », comptée à partir de leur date de publication ?\n\nSinon, la nouvelle durée ne vaudra "
                           "que pour les prochains documents."),
        QStringLiteral("Seulement les prochains"), QStringLiteral("Appliquer aux documents"));
    if (!yes || !screen)
        co_return;
    screen->changed([&collected, &code](LegalBoardConfig& b) {
        for (LegalDocument& d : b.documents) {
            if (!collected.contains(d.id))
                continue;
            if (code == QLatin1String("none"))
                d.lastDay.reset();
            else
                d.lastDay = LegalDuration::lastDay(d.publishedAt, code);
        }
    });
    screen->snack(QStringLiteral("Durée « ") + label + QStringLiteral(" » appliquée à ") + legalDocumentCount(n) +
                  QStringLiteral("."));
}

QCoro::Task<void> LegalRubricsTab::deleteRubric(LegalRubric rubric)
{
    QPointer<LegalBoardEditorScreen> screen(editor_);
    const LegalBoardConfig& board = editor_->board();
    const int n = board.documentCount(rubric.id);
    const int m = int(board.childrenOf(rubric.id).size());
    QString text = n >= 1 ? QStringLiteral("Ses ") + legalDocumentCount(n) +
                                QStringLiteral(" seront aussi retirés de la borne au prochain envoi.")
                          : QStringLiteral("La rubrique disparaîtra de la borne au prochain envoi.");
    if (m >= 1) {
        text += QStringLiteral("\n\nSes ") + QString::number(m) +
                (m >= 2 ? QStringLiteral(" sous-dossiers") : QStringLiteral(" sous-dossier")) +
                QStringLiteral(" (et leurs documents) remonteront à l'accueil de la borne.");
    }
    const bool yes = co_await confirm(editor_, QStringLiteral("Supprimer « ") + rubric.name + QStringLiteral(" » ?"),
                                      text, QStringLiteral("Annuler"), QStringLiteral("Supprimer"));
    if (!yes || !screen)
        co_return;
    const QString id = rubric.id;
    screen->changed([&id](LegalBoardConfig& b) {
        for (LegalRubric& r : b.rubrics) {
            if (r.parentId == id)
                r.parentId.reset();
        }
        b.rubrics.removeIf([&id](const LegalRubric& r) { return r.id == id; });
        b.documents.removeIf([&id](const LegalDocument& d) { return d.rubricId == id; });
    });
}
