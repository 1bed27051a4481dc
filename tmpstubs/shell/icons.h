/*
 * Declares the map window's icon, returned by value to the caller.
 */
#pragma once
#include <QIcon>
QIcon mapWindowIcon();
