#pragma once

#include "config/app_config.h"
#include "editor_test_support.h"
#include "models/playlist_item.h"
#include "ui/material_button.h"
#include "ui/ui_test_helpers.h"

#include <QLineEdit>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <optional>

// What the tests of the round-screen editors share: a window, the dialog
// under test shown over it, and the stored items they open.
namespace roundtest {

using Json = nlohmann::ordered_json;

// A stored round module with a transition and an extra entry of its own, so
// that an edit can be seen to keep them; `files` becomes "_legalFiles".
inline PlaylistItem stored(const QString& rawType, const Json& settings, std::optional<qint64> duration = 25,
                           const Json& files = nullptr)
{
    Json extra = Json::object();
    extra["round"] = settings;
    extra["note"] = "kept";
    if (!files.is_null())
        extra["_legalFiles"] = files;
    return PlaylistItem(PlaylistItem::Fields{.id = "item-9", .type = PlaylistItemType::unknown, .rawType = rawType,
                                             .durationSec = duration, .transition = "iris", .extra = extra});
}

using editortest::type;

template<class Dialog>
class DialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window.resize(800, 900);
        window.show();
    }

    void TearDown() override
    {
        dialog_.reset();
        uitest::flushDeletes();
        AppConfig::clearOverrides();
    }

    Dialog* open(const QString& rawType, std::optional<PlaylistItem> initial = std::nullopt)
    {
        dialog_.reset();
        dialog_ = std::make_unique<Dialog>(rawType, std::move(initial), &window);
        dialog_->show();
        return dialog_.get();
    }

    // Presses "Enregistrer" and gives the item it closed the dialog with.
    static std::optional<PlaylistItem> save(Dialog* d)
    {
        QTest::mouseClick(d->saveButton(), Qt::LeftButton);
        return d->savedItem();
    }

    QWidget window;
    std::unique_ptr<Dialog> dialog_;
};

} // namespace roundtest
