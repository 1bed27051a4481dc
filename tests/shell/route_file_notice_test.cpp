/*
 * Checks how a route file that cannot be read is told to the user. checkRouteFile looks at a path
 * and gives a fault, routeFileProblem turns that check into an English reason and a Russian one,
 * and the last step puts the English into a single line of output and the Russian into a message
 * box. The first test makes real files in a temporary folder, the second builds checks by hand for
 * faults a folder cannot supply, and the third starts from a finished problem, so a failure points
 * to one stage of that path.
 */
#include "shell/route_file_notice.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>

#include "tests/settings/temp_config.h"

using namespace korvane::routes;
using namespace korvane::shell;

namespace {

TEST(RouteFileProblem, NamesWhyTheFileCannotBeRead) {
    TempConfig folder;
    const auto file = folder.file("Bus.tx2");
    struct Case {
        const char* name;
        // A plain function pointer, so the lambdas below capture nothing and get the folder and
        // the path as arguments.
        void (*make)(const TempConfig&, const std::filesystem::path&);
        RouteFileFault fault;
        bool found;
        const char* english;
    };
    const Case cases[] = {
        {"missing", [](const TempConfig&, const std::filesystem::path&) {}, RouteFileFault::missing,
         true, "there is no such file"},
        {"a link to nothing",
         [](const TempConfig& t, const std::filesystem::path& f) {
             std::filesystem::create_symlink(t.file("nowhere"), f);
         },
         RouteFileFault::missing, true, "there is no such file"},
        {"a folder",
         [](const TempConfig&, const std::filesystem::path& f) {
             std::filesystem::create_directory(f);
         },
         RouteFileFault::folder, true, "it is a folder, not a regular file"},
        {"a FIFO",
         [](const TempConfig&, const std::filesystem::path& f) {
             // ASSERT_EQ returns from this lambda only, so after a failed mkfifo the test goes on
             // and the fault check below fails too. A blocking open of a FIFO that has no writer
             // would wait forever, so the check must recognise the FIFO without such an open.
             ASSERT_EQ(::mkfifo(f.c_str(), 0600), 0);
         },
         RouteFileFault::fifo, true, "it is a FIFO, not a regular file"},
        {"a link to a device",
         [](const TempConfig&, const std::filesystem::path& f) {
             std::filesystem::create_symlink("/dev/null", f);
         },
         RouteFileFault::device, true, "it is a device, not a regular file"},
        {"an empty file",
         [](const TempConfig& t, const std::filesystem::path& f) { t.write(f, ""); },
         RouteFileFault::none, false, ""},
        {"a file", [](const TempConfig& t, const std::filesystem::path& f) { t.write(f, "ab"); },
         RouteFileFault::none, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share one path, and create_symlink and mkfifo fail on a name that is taken.
        // remove_all accepts a missing file, a folder or a link, and removes a link itself, not
        // its target, so /dev/null is untouched.
        std::filesystem::remove_all(file);
        c.make(folder, file);
        const RouteFileCheck check = checkRouteFile(file);
        EXPECT_EQ(check.fault, c.fault);
        const RouteFileProblem problem = routeFileProblem(check);
        EXPECT_EQ(problem.found, c.found);
        EXPECT_EQ(problem.english.toStdString(), c.english);
        EXPECT_EQ(problem.shown.isEmpty(), !c.found);
    }
    // A file the program may not open (root opens it anyway).
    std::filesystem::remove_all(file);
    folder.write(file, "ab");
    std::filesystem::permissions(file, std::filesystem::perms::none);
    // access tells whether the mode just set really keeps this user out; where it does not, there
    // is no refusal to test.
    if (::access(file.c_str(), R_OK) != 0) {
        const RouteFileProblem problem = routeFileProblem(checkRouteFile(file));
        EXPECT_TRUE(problem.found);
        EXPECT_EQ(problem.english.toStdString(), "permission denied");
    }
}

TEST(RouteFileProblem, TellsTheSystemsReasonAsItIs) {
    // Faults no test folder can make: the words for each, and the system's own for the rest.
    struct Case {
        // The fault, then the system's text, filled in only for openFailed. There the English is
        // that text unchanged, while the Russian puts "ошибка чтения: " before it.
        RouteFileCheck check;
        const char* english;
        const char* russian;
    };
    const Case cases[] = {
        {{RouteFileFault::socket, {}},
         "it is a socket, not a regular file",
         "это сокет, а не обычный файл"},
        {{RouteFileFault::notRegular, {}}, "it is not a regular file", "это не обычный файл"},
        {{RouteFileFault::openFailed, "Input/output error"},
         "Input/output error",
         "ошибка чтения: Input/output error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.english);
        const RouteFileProblem problem = routeFileProblem(c.check);
        EXPECT_TRUE(problem.found);
        EXPECT_EQ(problem.english.toStdString(), c.english);
        EXPECT_EQ(problem.shown.toStdString(), c.russian);
    }
}

TEST(RouteFileProblem, SaysSoOnOneLineAndInAMessageBox) {
    const RouteFileProblem problem{true, QStringLiteral("there is no such file"),
                                   QStringLiteral("файла нет")};
    EXPECT_EQ(routeFileProblemLine(problem, QStringLiteral("Bus.tx2"), QStringLiteral("/home/a"))
                  .toStdString(),
              "korvane: the route file Bus.tx2 in /home/a cannot be read (there is no such "
              "file); starting with no routes");

    QWidget owner;
    QString text;
    QWidget* parent = nullptr;
    // Must be set before the call below, which stays in the message box's own event loop until the
    // box is closed. That loop runs this callback, which reads the box and accepts it so that the
    // call can return. If no message box is the active modal widget, text and parent keep their
    // initial values and the checks fail.
    QTimer::singleShot(0, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            text = box->text();
            parent = box->parentWidget();
            box->accept();
        }
    });
    showRouteFileProblem(&owner, problem, QStringLiteral("Bus.tx2"), QStringLiteral("/home/a"));
    EXPECT_EQ(parent, &owner);
    EXPECT_TRUE(text.contains(QStringLiteral("«Bus.tx2»"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("«/home/a»"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("файла нет"))) << text.toStdString();
}

}  // namespace
