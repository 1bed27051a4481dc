#include "tools/democity/city_model.h"

#include <string>
#include <utility>

#include "tools/democity/city_builder.h"

namespace korvane::democity {

namespace city_building {

// The parts in the order the city is laid out: every later part looks at what the earlier
// ones made, and they draw from the one random sequence in this order.
City CityBuilder::build() {
    placeFrameBoxes();
    traceRiverAndRailway();
    layOldSide();
    layRiverSide();
    layStation();
    layThroughRoads();
    cutLines();
    m_city.graph = buildStreetGraph(m_city.lines, kSnapRadius, kStubLength);
    addAreas();
    addBuildings();
    addLandmarks();
    addLabels();
    return std::move(m_city);
}

}  // namespace city_building

City buildDemoCity(int width, int height) {
    return city_building::CityBuilder(width, height).build();
}

Landmark findLandmark(const City& city, const std::string& name) {
    for (const Landmark& landmark : city.landmarks) {
        if (landmark.name == name) {
            return landmark;
        }
    }
    return {name, -1};
}

}  // namespace korvane::democity
