/*
 * Builds two icons from resource pictures; they share the 32 x 32 image and differ only in the 16
 * x 16 one, so changing the large picture alters both.
 */
#include "shell/icons.h"

#include <QSize>
#include <QString>

namespace korvane::shell {

QIcon mapWindowIcon() {
    QIcon icon;
    icon.addFile(QStringLiteral(":/pictures/program-icon-32.png"), QSize(32, 32));
    icon.addFile(QStringLiteral(":/pictures/minibus-icon-16.png"), QSize(16, 16));
    return icon;
}

QIcon programIcon() {
    QIcon icon;
    icon.addFile(QStringLiteral(":/pictures/program-icon-32.png"), QSize(32, 32));
    icon.addFile(QStringLiteral(":/pictures/program-icon-16.png"), QSize(16, 16));
    return icon;
}

}  // namespace korvane::shell
