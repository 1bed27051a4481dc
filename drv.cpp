/*
 * Times nothing, but runs 16 trip searches between pseudo-random points on one generated route
 * table and prints counters averaged per query.
 */
#include <cstdio>
#include <random>
#include "bench/worst_case_routes.h"
#include "planning/trip_search.h"
#include "planning/route_queries.h"
extern long g_scans, g_samples, g_floors, g_captures, g_jumps, g_noJump;
int main(){
  auto t = makeWorstCaseRoutes();
  SearchSettings s; s.K1=1500; s.K2=400;
  auto c = std::make_unique<CandidateTable>();
  std::mt19937_64 e(7); long cnt=0;
  for (int q=0;q<16;q++){
    // Braces evaluate left to right, so the fixed seed repeats the same points, coordinates 0 to
    // 3999.
    MapPoint a{int32_t(e()%4000),int32_t(e()%4000)}, b{int32_t(e()%4000),int32_t(e()%4000)};
    searchTrips(*t,s,*c,a,b); cnt+=c->count;
  }
  // Each 16 must match the loop's count; division truncates: 40 prints as 2.
  printf("per query: captures %ld scans %ld samples %ld floors %ld jumps %ld nojump %ld count %ld\n", g_captures/16, g_scans/16, g_samples/16, g_floors/16, g_jumps/16, g_noJump/16, cnt/16);
}
