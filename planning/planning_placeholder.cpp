// Replaced by the capture geometry, trip search and route queries.
