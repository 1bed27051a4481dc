/*
 * Declares the queries that share a candidate table and a presenter; both flags are plain integers
 * that start at zero.
 */
#pragma once
#include "planning/candidate_table.h"
#include "planning/presenter.h"
struct ListFlags { int32_t awaitingDestination = 0; int32_t listShowsWholeRoutes = 0; };
void rankAndShowTrips(CandidateTable&, const SearchSettings&, Presenter&);
void zoneQuery(const RouteTable&, const SearchSettings&, CandidateTable&, Presenter&, MapPoint point);
void listAllRoutes(const RouteTable&, CandidateTable&, Presenter&, ListFlags&);
