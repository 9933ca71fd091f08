#pragma once

#include "editors/item_editor_dialog.h"
#include "support/test_platform.h"
#include "ui/material_button.h"
#include "ui/ui_test_helpers.h"

#include <QColor>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

// What the tests of the item editors share: the fake platform (its image
// picker, a media folder of its own), a window, and the editor under test
// built over it.
//
//     class ClockItemDialogTest : public editortest::EditorTest<ClockItemDialog> {};
//     TEST_F(ClockItemDialogTest, …) {
//         ClockItemDialog* d = open(std::nullopt);          // the constructor's arguments, less the parent
//         editortest::type(d->durationField(), " 12 ");
//         const std::optional<PlaylistItem> item = save(d);  // presses the submit button
//     }
namespace editortest {

// Replaces the field's text as the operator would (QTest::keyClicks knows
// ASCII only).
inline void type(QLineEdit* field, const QString& text)
{
    field->selectAll();
    field->del();
    field->insert(text);
}

// Writes a small picture of one colour at `path` (its format from the name,
// PNG for a name without an extension).
inline void writePicture(const QString& path, const QColor& color = Qt::red)
{
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(color);
    ASSERT_TRUE(image.save(path, QFileInfo(path).suffix().isEmpty() ? "PNG" : nullptr)) << path.toStdString();
}

template<class Dialog>
class EditorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window.resize(800, 900);
        window.show();
    }

    void TearDown() override
    {
        dialog.reset();
        uitest::flushDeletes();
    }

    // Builds the editor with these arguments and the window as its parent,
    // and shows it (the one before is closed).
    template<class... Args>
    Dialog* open(Args&&... args)
    {
        dialog.reset();
        dialog = std::make_unique<Dialog>(std::forward<Args>(args)..., &window);
        dialog->show();
        return dialog.get();
    }

    // Presses the submit button and gives the item it closed the dialog with.
    static std::optional<PlaylistItem> save(ItemEditorDialog* d)
    {
        QTest::mouseClick(d->saveButton(), Qt::LeftButton);
        return d->savedItem();
    }

    TestPlatform platform;
    QWidget window;
    std::unique_ptr<Dialog> dialog;
};

} // namespace editortest
