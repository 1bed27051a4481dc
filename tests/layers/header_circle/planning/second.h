#pragma once
#include "planning/first.h"

struct Second {
    int value = 0;
};
