#include "platform/plugin_registry.h"
#include "platform/url_launcher.h"

#include <gtest/gtest.h>

namespace {
class NamedLauncher : public UrlLauncher {
public:
    explicit NamedLauncher(QString name) : name_(std::move(name)) {}
    QString pluginName() const override { return name_; }
    bool openUrl(const QUrl&) override { return true; }
    QString name_;
};
}  // namespace

TEST(PluginRegistry, KeepsRegistrationOrderAndReplacesInPlace)
{
    PluginRegistry& r = PluginRegistry::instance();
    r.clear();
    EXPECT_THROW(r.urlLauncher(), std::logic_error);
    r.registerPlugin(std::make_shared<NamedLauncher>("B"));
    r.registerPlugin(std::make_shared<NamedLauncher>("A"));
    auto replacement = std::make_shared<NamedLauncher>("B");
    r.registerPlugin(replacement);
    EXPECT_EQ(r.keys(), (QStringList{"B", "A"}));
    EXPECT_EQ(r.find("B"), replacement.get());
    EXPECT_EQ(&r.urlLauncher(), replacement.get());
    r.clear();
}
