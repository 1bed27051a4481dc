#include "shell/route_file_notice.h"

#include <QMessageBox>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <system_error>

RouteFileProblem routeFileProblem(const std::filesystem::path& file) {
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::file_status status = fs::status(file, error);
    if (!fs::exists(status)) {
        return {true, QStringLiteral("there is no such file"), QStringLiteral("файла нет")};
    }
    // What is there instead, in the words the other readers use, so that the passenger learns
    // why the file was passed over, not only that it was.
    switch (status.type()) {
        case fs::file_type::regular:
            break;
        case fs::file_type::directory:
            return {true, QStringLiteral("it is a folder, not a regular file"),
                    QStringLiteral("это папка, а не обычный файл")};
        case fs::file_type::fifo:
            return {true, QStringLiteral("it is a FIFO, not a regular file"),
                    QStringLiteral("это канал (FIFO), а не обычный файл")};
        case fs::file_type::character:
        case fs::file_type::block:
            return {true, QStringLiteral("it is a device, not a regular file"),
                    QStringLiteral("это устройство, а не обычный файл")};
        case fs::file_type::socket:
            return {true, QStringLiteral("it is a socket, not a regular file"),
                    QStringLiteral("это сокет, а не обычный файл")};
        default:
            return {true, QStringLiteral("it is not a regular file"),
                    QStringLiteral("это не обычный файл")};
    }
    errno = 0;
    std::ifstream in(file, std::ios::binary);
    if (!in.is_open()) {
        const int why = errno;
        if (why == EACCES || why == EPERM) {
            return {true, QStringLiteral("permission denied"),
                    QStringLiteral("нет права его читать")};
        }
        const QString text = QString::fromLocal8Bit(std::strerror(why));
        return {true, text, QStringLiteral("ошибка чтения: ") + text};
    }
    return {};
}

QString routeFileProblemLine(const RouteFileProblem& problem, const QString& file,
                             const QString& directory) {
    return QStringLiteral(
               "korvane: the route file %1 in %2 cannot be read (%3); starting with no "
               "routes")
        .arg(file, directory, problem.english);
}

void showRouteFileProblem(QWidget* owner, const RouteFileProblem& problem, const QString& file,
                          const QString& directory) {
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Bus"),
                    QStringLiteral("Не удалось прочитать файл маршрутов «%1» в папке «%2»: %3.\n"
                                   "Программа работает без маршрутов: поиск не найдёт ни одного.")
                        .arg(file, directory, problem.russian),
                    QMessageBox::Ok, owner);
    box.exec();
}
