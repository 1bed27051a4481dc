#pragma once
#include <QString>

#include "routes/route_file_check.h"

class QWidget;

namespace korvane::shell {

// Why the route database cannot be read (a missing file, something that is not a regular file,
// a file the program may not open) in the words the passenger is told it in. The program still
// starts, with the empty table.
struct RouteFileProblem {
    bool found = false;  // false: the file can be read
    QString english;     // the reason, for the line on standard error
    QString shown;       // the same in the interface's language, for the message box
};

RouteFileProblem routeFileProblem(const routes::RouteFileCheck& check);

// The line on standard error, e.g. "korvane: the route file Bus.tx2 in /home/a/city cannot be
// read (there is no such file); starting with no routes", without the line end.
QString routeFileProblemLine(const RouteFileProblem& problem, const QString& file,
                             const QString& directory);

// The message box owned by the map window that says the same; waits for OK.
void showRouteFileProblem(QWidget* owner, const RouteFileProblem& problem, const QString& file,
                          const QString& directory);

}  // namespace korvane::shell
