#pragma once

// Scrolls a recipe grid of 10,000 cards with generated covers through an offscreen window and
// a GridView of as many plain rectangles in the same run, in three passes; prints the median
// and 99th percentile frame times of both in each pass, and the median of the passes' ratios.
// Needs a QGuiApplication. Returns false when a grid fails
// to load.
bool runGridFrameBenchmark();
