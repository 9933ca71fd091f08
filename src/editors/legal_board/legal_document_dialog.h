#pragma once

#include "models/legal_document.h"
#include "models/legal_rubric.h"
#include "ui/message_dialog.h"
#include "ui/pending_work.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

class ChoiceChip;
class MaterialButton;
class QComboBox;
class QLabel;
class QLineEdit;
class QVBoxLayout;

// The dialog that sets a document's title, rubric and display period, for a
// new deposit or an existing document. It works on a copy and gives back a
// new document, or none when cancelled. A last day before the first day is
// refused with a message: such a document could never be shown.
// What the operator types in it is unsaved work of the page that opened it.
class LegalDocumentDialog : public MessageDialog, public TypedInputWork {
    Q_OBJECT
public:
    using PathOf = std::function<QString(const LegalRubric&)>;

    LegalDocumentDialog(QWidget* parent, LegalDocument document, QList<LegalRubric> rubrics, PathOf pathOf,
                        bool isNew);

    static QCoro::Task<std::optional<LegalDocument>> show(QWidget* parent, LegalDocument document,
                                                          QList<LegalRubric> rubrics, PathOf pathOf, bool isNew);

    // The duration chips offered: the presets before "until", the rubric's
    // own custom default and the current custom code, then "until", "none".
    QList<std::pair<QString, QString>> durationChoices() const;
    // Sets the duration and recomputes the last day from the start.
    void applyDuration(const QString& code);
    QCoro::Task<void> pickLastDay();
    QCoro::Task<void> pickStart();

    LegalDocument result() const;

    QLineEdit* titleField() const { return title_; }
    QComboBox* rubricList() const { return rubric_; }
    QString duration() const { return duration_; }
    std::optional<QDate> lastDay() const { return lastDay_; }
    QDateTime start() const { return start_; }
    bool publishesNow() const { return now_; }
    QLabel* errorLabel() const { return error_; }

    void done(int result) override;

private:
    void refresh();
    const LegalRubric* chosenRubric() const;

    LegalDocument document_;
    QList<LegalRubric> rubrics_;
    PathOf pathOf_;
    bool isNew_;
    QString rubricId_;
    QDateTime start_;
    bool now_;
    QString duration_;
    std::optional<QDate> lastDay_;

    QLineEdit* title_;
    QComboBox* rubric_;
    QLabel* error_;
    QVBoxLayout* dynamicHost_;
    QWidget* dynamic_ = nullptr;
};
