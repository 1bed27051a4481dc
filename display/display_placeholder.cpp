// Replaced by the map image, surfaces, overlay drawing and printing.
