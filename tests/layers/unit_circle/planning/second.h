/*
 * Needs no include of first.h; only the definitions are circular.
 */
#pragma once

int second(int n);
