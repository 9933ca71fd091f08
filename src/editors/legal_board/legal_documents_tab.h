#pragma once

#include "models/legal_document.h"
#include "models/legal_rubric.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class LazyRowList;
class LegalBoardEditorScreen;
class MaterialButton;
class QLabel;

// "Documents": one folder per rubric with its documents, their display
// periods, sizes and states at the current time; depositing, editing,
// withdrawing and purging documents, and a search by title that ignores case
// and French accents. The search field belongs to the editor and outlives
// every refresh. The folders are a column of lines (a folder's header, its
// documents, its sub-folders' headers and documents) made only while they are
// in view; a refresh makes again only the lines whose content changed, and
// typing in the search filters the lines again only when what it looks for
// changed.
class LegalDocumentsTab : public QWidget {
    Q_OBJECT
public:
    explicit LegalDocumentsTab(LegalBoardEditorScreen* editor);
    ~LegalDocumentsTab() override;

    void refresh();

    QCoro::Task<void> addDocument(std::optional<QString> rubricId = std::nullopt);
    QCoro::Task<void> editDocument(LegalDocument document);
    QCoro::Task<void> deleteDocument(LegalDocument document);
    QCoro::Task<void> deleteExpired();

    MaterialButton* depositButton() const { return deposit_; }
    MaterialButton* toggleAllButton() const { return toggleAll_; }
    MaterialButton* purgeButton() const { return purge_; }
    QLabel* noMatchLabel() const { return noMatch_; }
    // The column of the folders' lines.
    LazyRowList* folders() const { return folders_; }

private:
    class Lines;

    // The search changed: the lines are filtered again when what it looks
    // for changed, only the message follows its letters otherwise.
    void searchChanged();
    void showNoMatch();
    void toggleFolder(const QString& rubricId);
    std::optional<LegalDocument> current(const QString& documentId) const;

    LegalBoardEditorScreen* editor_;
    std::unique_ptr<Lines> lines_;
    MaterialButton* deposit_;
    MaterialButton* toggleAll_;
    MaterialButton* purge_;
    QLabel* noMatch_;
    LazyRowList* folders_;
    // The search as typed (trimmed) and as compared, at the last refresh.
    QString typed_;
    QString query_;
    bool anyMatch_ = true;
};
