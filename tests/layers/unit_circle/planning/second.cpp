/*
 * Recurses through first, giving 0 for odd positive n, else 1.
 */
#include "planning/second.h"

#include "planning/first.h"

int second(int n) {
    return n > 0 ? first(n - 1) : 1;
}
