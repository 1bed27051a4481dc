/*
 * Passes drawing requests straight to the overlay drawer and list requests to a window made on
 * demand. Lines added or cleared before openRouteList are dropped, so it has to be called first.
 * The drawer is held by reference and must outlive this object.
 */
#include "shell/shell_presenter.h"

#include <QString>

namespace korvane::shell {

using display::OverlayDrawer;
using planning::CapturePoint;

ShellPresenter::ShellPresenter(OverlayDrawer& drawer,
                               std::function<RouteListWindow*()> createRouteList)
    : m_drawer(drawer), m_createRouteList(std::move(createRouteList)) {}

void ShellPresenter::drawTrip(int32_t routeIndex, const CapturePoint& boarding,
                              const CapturePoint& alighting, bool withWholeRoute) {
    m_drawer.drawTrip(routeIndex, boarding, alighting, withWholeRoute);
}

void ShellPresenter::drawWholeRoute(int32_t routeIndex) {
    m_drawer.drawWholeRoute(routeIndex);
}

void ShellPresenter::openRouteList() {
    if (m_routeList == nullptr) {
        // The pointer is kept, so later openings reuse the window with its lines; a null result is
        // asked for again next time.
        m_routeList = m_createRouteList();
    }
}

void ShellPresenter::clearRouteList() {
    if (m_routeList != nullptr) {
        m_routeList->clearLines();
    }
}

void ShellPresenter::addRouteLine(std::string_view text) {
    if (m_routeList != nullptr) {
        m_routeList->addLine(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    }
}

}  // namespace korvane::shell
