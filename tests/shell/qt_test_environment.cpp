// The widget tests need one QApplication for the whole run, and a configuration folder of their
// own so that nothing they do reaches the real home folder. A test main that makes the
// application itself may stand beside this; then only the folder is set up here.

#include <gtest/gtest.h>

#include <QApplication>
#include <memory>

#include "tests/settings/temp_config.h"

namespace {

class QtTestEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
            qputenv("QT_QPA_PLATFORM", "offscreen");
        }
        m_config = std::make_unique<TempConfig>();
        qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString(m_config->dir().string()));
        if (QCoreApplication::instance() == nullptr) {
            m_application = std::make_unique<QApplication>(m_argc, m_argv);
        }
    }
    void TearDown() override {
        m_application.reset();
        m_config.reset();
    }

private:
    int m_argc = 1;
    char m_name[12] = "shell_tests";
    char* m_argv[2] = {m_name, nullptr};
    std::unique_ptr<TempConfig> m_config;
    std::unique_ptr<QApplication> m_application;
};

[[maybe_unused]] ::testing::Environment* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new QtTestEnvironment);

}  // namespace
