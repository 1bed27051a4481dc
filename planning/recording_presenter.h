#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "planning/capture_point.h"
#include "planning/presenter.h"

namespace korvane::planning {

// One presentation operation as the planning code called it. Only the fields of its kind are set.
struct PresenterCall {
    enum class Kind { drawTrip, drawWholeRoute, openRouteList, clearRouteList, addRouteLine };

    Kind kind = Kind::openRouteList;
    int32_t routeIndex = 0;       // drawTrip, drawWholeRoute
    CapturePoint boarding;        // drawTrip
    CapturePoint alighting;       // drawTrip
    bool withWholeRoute = false;  // drawTrip
    std::string text;             // addRouteLine
};

// A Presenter that draws nothing and keeps every call in order, for the tests and the command
// line: the planning computes the same tables with it as with the real screen.
class RecordingPresenter final : public Presenter {
public:
    void drawTrip(int32_t routeIndex, const CapturePoint& boarding, const CapturePoint& alighting,
                  bool withWholeRoute) override;
    void drawWholeRoute(int32_t routeIndex) override;
    void openRouteList() override;
    void clearRouteList() override;
    void addRouteLine(std::string_view text) override;

    const std::vector<PresenterCall>& calls() const { return m_calls; }
    void clear() { m_calls.clear(); }

    // The calls one a line, for comparing with an expected text: "drawTrip 3 false",
    // "drawWholeRoute 3", "openRouteList", "clearRouteList", "addRouteLine 27".
    std::string transcript() const;

private:
    std::vector<PresenterCall> m_calls;
};

}  // namespace korvane::planning
