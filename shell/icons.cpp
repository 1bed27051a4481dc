#include "shell/icons.h"

#include <QSize>
#include <QString>

namespace korvane::shell {

QIcon mapWindowIcon() {
    QIcon icon;
    icon.addFile(QStringLiteral(":/pictures/icon107-32.png"), QSize(32, 32));
    icon.addFile(QStringLiteral(":/pictures/icon108-16.png"), QSize(16, 16));
    return icon;
}

QIcon programIcon() {
    QIcon icon;
    icon.addFile(QStringLiteral(":/pictures/icon107-32.png"), QSize(32, 32));
    icon.addFile(QStringLiteral(":/pictures/icon107-16.png"), QSize(16, 16));
    return icon;
}

}  // namespace korvane::shell
