/*
 * Turns the outcome of a route file check into words for two outputs, a line of English text and a
 * translated message box. Both reasons are filled in from the same fault, so the two outputs agree
 * on the cause. The functions that build the line and the box do not look at the found flag: the
 * caller must test it before using them.
 */
#include "shell/route_file_notice.h"

#include <QCoreApplication>
#include <QMessageBox>

namespace korvane::shell {

using routes::RouteFileCheck;
using routes::RouteFileFault;

RouteFileProblem routeFileProblem(const RouteFileCheck& check) {
    // What is there instead, in the words the other readers use, so that the passenger learns
    // why the file was passed over, not only that it was.
    switch (check.fault) {
        // The switch has no default, so a compiler that warns about unhandled enum values can
        // point at a newly added fault. Without a case of its own, such a fault would end in the
        // result that says the file can be read.
        case RouteFileFault::none:
            break;
        case RouteFileFault::missing:
            // The fields are set by position: found, english, shown. Both texts are QString, so
            // swapping them would compile and send each language to the wrong output.
            return {true, QStringLiteral("there is no such file"),
                    QCoreApplication::translate("RouteFileNotice", "файла нет")};
        case RouteFileFault::folder:
            return {true, QStringLiteral("it is a folder, not a regular file"),
                    QCoreApplication::translate("RouteFileNotice", "это папка, а не обычный файл")};
        case RouteFileFault::fifo:
            return {true, QStringLiteral("it is a FIFO, not a regular file"),
                    QCoreApplication::translate("RouteFileNotice",
                                                "это канал (FIFO), а не обычный файл")};
        case RouteFileFault::device:
            return {true, QStringLiteral("it is a device, not a regular file"),
                    QCoreApplication::translate("RouteFileNotice",
                                                "это устройство, а не обычный файл")};
        case RouteFileFault::socket:
            return {true, QStringLiteral("it is a socket, not a regular file"),
                    QCoreApplication::translate("RouteFileNotice", "это сокет, а не обычный файл")};
        case RouteFileFault::notRegular:
            return {true, QStringLiteral("it is not a regular file"),
                    QCoreApplication::translate("RouteFileNotice", "это не обычный файл")};
        case RouteFileFault::permissionDenied:
            return {true, QStringLiteral("permission denied"),
                    QCoreApplication::translate("RouteFileNotice", "нет права его читать")};
        case RouteFileFault::openFailed: {
            // The one reason not worded here: the system's own text, which goes unchanged into
            // both fields, after a translated lead-in in the shown one.
            const QString text = QString::fromLocal8Bit(check.systemReason);
            return {true, text,
                    QCoreApplication::translate("RouteFileNotice", "ошибка чтения: %1").arg(text)};
        }
    }
    return {};
}

QString routeFileProblemLine(const RouteFileProblem& problem, const QString& file,
                             const QString& directory) {
    // One arg call fills all three places in a single pass, so a file name that itself contains
    // "%2" is kept as it is; chained calls would put the folder into it.
    return QStringLiteral(
               "korvane: the route file %1 in %2 cannot be read (%3); starting with no "
               "routes")
        .arg(file, directory, problem.english);
}

void showRouteFileProblem(QWidget* owner, const RouteFileProblem& problem, const QString& file,
                          const QString& directory) {
    QMessageBox box(
        QMessageBox::Warning, QStringLiteral("Bus"),
        QCoreApplication::translate("RouteFileNotice",
                                    "Не удалось прочитать файл маршрутов «%1» в папке «%2»: %3.\n"
                                    "Программа работает без маршрутов: поиск не найдёт ни одного.")
            .arg(file, directory, problem.shown),
        QMessageBox::Ok, owner);
    // Runs an event loop of its own and returns only once the box is closed, so the local box
    // outlives its use.
    box.exec();
}

}  // namespace korvane::shell
