#pragma once

#include "config/app_config.h"
#include "editors/item_editor_dialog.h"
#include "models/playlist_item.h"
#include "support/coro_test_helpers.h"
#include "support/test_platform.h"
#include "ui/material_button.h"
#include "ui/ui_test_helpers.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <optional>

// What the tests of the everyday editors share: a window, the dialog under
// test shown over it, fake platform plug-ins, known built-in keys, and the
// wire form of the item a dialog yields.
namespace everydaytest {

using Json = nlohmann::ordered_json;

inline const char* const kGoogleKey = "AIzaFakeGoogleKey0123456789abcdefghijk";
inline const char* const kWeatherKey = "owmkey0123456789abcdef0123456789ab";
inline const char* const kPhotoKey = "photokey0123456789";
inline const char* const kHoroscopeKey = "horokey0123456789";

// Replaces the field's text as the operator would (QTest::keyClicks knows
// ASCII only).
inline void type(QLineEdit* field, const QString& text)
{
    field->selectAll();
    field->del();
    field->insert(text);
}

// The wire form, as text, for readable failures that show key order.
inline std::string wire(const PlaylistItem& item)
{
    return item.toJson().dump();
}

// The duration rule shared by the ordinary editors: what is typed, what is
// saved (the editor's default where the text is no positive whole number).
struct DurationCase {
    QString typed;
    std::optional<qint64> saved;  // none: the editor's default
};
inline const DurationCase kDurationCases[] = {{" 12 ", 12}, {"abc", std::nullopt}, {"0", std::nullopt},
                                              {"-5", std::nullopt}, {"40", 40}};

template<class Dialog>
class DialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        AppConfig::setOverride("google_api_key", kGoogleKey);
        AppConfig::setOverride("openweathermap_key", kWeatherKey);
        AppConfig::setOverride("photo_service_key", kPhotoKey);
        AppConfig::setOverride("horoscope_key", kHoroscopeKey);
        window.resize(800, 900);
        window.show();
    }

    void TearDown() override
    {
        dialog_.reset();
        uitest::flushDeletes();
        AppConfig::clearOverrides();
    }

    template<class... Args>
    Dialog* open(Args&&... args)
    {
        dialog_.reset();
        dialog_ = std::make_unique<Dialog>(std::forward<Args>(args)..., &window);
        dialog_->show();
        return dialog_.get();
    }

    // Presses the submit button and gives the item the dialog closed with
    // (none when the button did nothing).
    static std::optional<PlaylistItem> submit(Dialog* d)
    {
        QTest::mouseClick(d->saveButton(), Qt::LeftButton);
        return d->savedItem();
    }

    // Each case of the duration rule, typed into a fresh dialog made by
    // `make`, gives what the rule says.
    template<class Make>
    void checkDurationRule(Make make, qint64 fallback)
    {
        for (const DurationCase& c : kDurationCases) {
            SCOPED_TRACE(c.typed.toStdString());
            Dialog* d = make();
            type(d->durationField(), c.typed);
            const std::optional<PlaylistItem> item = submit(d);
            ASSERT_TRUE(item);
            EXPECT_EQ(item->durationSec(), c.saved.value_or(fallback));
        }
    }

    TestPlatform platform;
    QWidget window;
    std::unique_ptr<Dialog> dialog_;
};

} // namespace everydaytest
