#include "ui/limited_text_edit.h"

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QTextCursor>

#include <algorithm>

namespace {

// The text a key press would type into a plain text field: its text, or a
// line break for Return and Enter; empty for an editing or moving key.
QString typedText(const QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        return QStringLiteral("\n");
    if (event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier))
        return {};
    const QString text = event->text();
    if (text.isEmpty() || std::any_of(text.begin(), text.end(), [](QChar c) { return !c.isPrint() && c != u'\t'; }))
        return {};
    return text;
}

}  // namespace

LimitedTextEdit::LimitedTextEdit(const QString& text, int maxLength, QWidget* parent)
    : QPlainTextEdit(text, parent), maxLength_(maxLength)
{
}

int LimitedTextEdit::room() const
{
    const QTextCursor cursor = textCursor();
    const int selected = cursor.selectionEnd() - cursor.selectionStart();
    return std::max(0, maxLength_ - (int(toPlainText().size()) - selected));
}

void LimitedTextEdit::keyPressEvent(QKeyEvent* event)
{
    // Tab moves the focus when the field is set to; it types nothing then.
    const bool focusKey = tabChangesFocus() && (event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab);
    const QString typed = focusKey ? QString() : typedText(event);
    if (!typed.isEmpty() && typed.size() > room()) {
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void LimitedTextEdit::inputMethodEvent(QInputMethodEvent* event)
{
    const QString commit = event->commitString();
    if (!commit.isEmpty() && commit.size() > room() + event->replacementLength()) {
        QInputMethodEvent cut(event->preeditString(), event->attributes());
        cut.setCommitString(commit.left(std::max(0, room() + event->replacementLength())),
                            event->replacementStart(), event->replacementLength());
        QPlainTextEdit::inputMethodEvent(&cut);
        return;
    }
    QPlainTextEdit::inputMethodEvent(event);
}

void LimitedTextEdit::insertFromMimeData(const QMimeData* source)
{
    if (!source || !source->hasText())
        return;
    const QString text = source->text().left(room());
    if (text.isEmpty())
        return;
    QMimeData cut;
    cut.setText(text);
    QPlainTextEdit::insertFromMimeData(&cut);
}
