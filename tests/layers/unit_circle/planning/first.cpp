/*
 * Recurses through second, giving 1 for odd positive n, else 0.
 */
#include "planning/first.h"

#include "planning/second.h"

int first(int n) {
    return n > 0 ? second(n - 1) : 0;
}
