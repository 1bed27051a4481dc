/*
 * Declares the search for trips between two map points over a candidate table.
 */
#pragma once
#include "planning/candidate_table.h"
void searchTrips(const RouteTable&, const SearchSettings&, CandidateTable&, MapPoint start, MapPoint destination);
