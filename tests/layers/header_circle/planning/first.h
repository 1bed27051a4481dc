/*
 * Holds a Second by value, so Second must be complete first.
 */
#pragma once
#include "planning/second.h"

struct First {
    Second second;
};
