/*
 * Declared apart from its body so second.cpp can call it.
 */
#pragma once

int first(int n);
