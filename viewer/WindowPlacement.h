#pragma once
// Where the main window goes on the screens. The settings file may come from another arrangement of
// screens, or be edited by hand: what it says is brought onto a screen before the window takes it,
// and what the window covers is brought onto one before it is written, so that no start makes a
// window off every screen or larger than them.

#include <QPoint>
#include <QRect>
#include <QSize>

#include <vector>

// The window at TopLeft with Size (any values, as read), placed on one of Screens (the areas a window
// may cover, panels left out; the primary first): on the one it overlaps most, or, overlapping none,
// the nearest. It is cut to that screen's size; along an axis where it stands out of the screen it
// goes 50 pixels in from the screen's left or top edge, or less when the screen leaves no room for
// 50. A window that lies on its screen keeps its place. A size below 1 counts as 1. Without screens
// the window stays as it is.
QRect PlacedOnScreens(QPoint TopLeft, QSize Size, const std::vector<QRect>& Screens);
