/*
 * Records presentation calls instead of carrying them out. Each override builds a fresh
 * PresenterCall, sets its kind and the arguments that go with it, and appends it to m_calls, so
 * the vector's order is the order of the calls. transcript then turns that list into text without
 * changing it.
 */
#include "planning/recording_presenter.h"

namespace korvane::planning {

void RecordingPresenter::drawTrip(int32_t routeIndex, const CapturePoint& boarding,
                                  const CapturePoint& alighting, bool withWholeRoute) {
    PresenterCall call;
    call.kind = PresenterCall::Kind::drawTrip;
    call.routeIndex = routeIndex;
    // Both capture points are stored by value, so the record does not depend on the caller's
    // objects after the call returns.
    call.boarding = boarding;
    call.alighting = alighting;
    call.withWholeRoute = withWholeRoute;
    m_calls.push_back(call);
}

void RecordingPresenter::drawWholeRoute(int32_t routeIndex) {
    PresenterCall call;
    call.kind = PresenterCall::Kind::drawWholeRoute;
    call.routeIndex = routeIndex;
    m_calls.push_back(call);
}

void RecordingPresenter::openRouteList() {
    PresenterCall call;
    call.kind = PresenterCall::Kind::openRouteList;
    m_calls.push_back(call);
}

void RecordingPresenter::clearRouteList() {
    PresenterCall call;
    call.kind = PresenterCall::Kind::clearRouteList;
    m_calls.push_back(call);
}

void RecordingPresenter::addRouteLine(std::string_view text) {
    PresenterCall call;
    call.kind = PresenterCall::Kind::addRouteLine;
    // A string_view owns nothing, so the text is copied while the caller's characters are still
    // there.
    call.text = std::string(text);
    m_calls.push_back(call);
}

// A trip's boarding and alighting points do not appear in the text, so two trips that differ only
// there read the same; comparing them takes calls().
std::string RecordingPresenter::transcript() const {
    std::string out;
    for (const PresenterCall& call : m_calls) {
        switch (call.kind) {
            case PresenterCall::Kind::drawTrip:
                out += "drawTrip " + std::to_string(call.routeIndex) +
                       (call.withWholeRoute ? " true" : " false");
                break;
            case PresenterCall::Kind::drawWholeRoute:
                out += "drawWholeRoute " + std::to_string(call.routeIndex);
                break;
            case PresenterCall::Kind::openRouteList:
                out += "openRouteList";
                break;
            case PresenterCall::Kind::clearRouteList:
                out += "clearRouteList";
                break;
            case PresenterCall::Kind::addRouteLine:
                out += "addRouteLine " + call.text;
                break;
        }
        // Ends the last line too: drawWholeRoute(3) followed by openRouteList() gives
        // "drawWholeRoute 3\nopenRouteList\n", and no calls give an empty string.
        out += '\n';
    }
    return out;
}

}  // namespace korvane::planning
