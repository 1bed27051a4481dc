/*
 * Declares two cursors, returned by value, so each caller holds its own.
 */
#pragma once
#include <QCursor>
QCursor mapCursor();
QCursor destinationCursor();
